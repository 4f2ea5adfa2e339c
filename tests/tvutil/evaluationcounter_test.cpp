// Tests of the evaluation counters and their report per operator.
#include "evaluationcounter.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <sstream>

#include "threadcount.h"

namespace {

// Checks how counted evaluations become the printed report, for a plain counter and for one shared
// by OpenMP threads. The tests record calls with countEval, close blocks with finishBlock and
// compare the whole text that the stream operator writes. The average depends on the closed
// blocks, so finishBlock has to come between counting and printing.
template <class C> std::string report(const C& c) {
    std::ostringstream out;
    out << c;
    return out.str();
}

TEST(EvaluationCounter, AverageOverBlocks) {
    EvaluationCounter c;
    for (int i = 0; i < 4; ++i)
        c.countEval("op", "A", 10, false);
    c.finishBlock();
    c.countEval("op", "A", 1.5, true);
    c.countEval("op", "A", 1.5, true);
    c.finishBlock();
    // Two blocks count here, with four and two evaluations, so the average is 6 / 2 = 3; dividing
    // by three blocks would give 2.
    c.finishBlock(); // an empty block is not counted
    EXPECT_EQ(report(c), "Operator op was evaluated on average 3 times on identical arguments.\n"
                         "Total number of evaluation points: 40 real and 3 complex.\n");
}

TEST(EvaluationCounter, KeysOfOneOperatorAreMergedByName) {
    EvaluationCounter c;
    c.countEval("op", "A", 1, false);
    c.countEval("op", "B", 1, false);
    c.countEval("other", "C", 2, false);
    c.countEval("renamed", "C", 2, false); // the key keeps its first name
    c.finishBlock();
    // For op the keys A and B have one evaluation each, and (1 + 1) / 2 keys gives 1, not 2.
    EXPECT_EQ(report(c), "Operator op was evaluated on average 1 times on identical arguments.\n"
                         "Total number of evaluation points: 2 real and 0 complex.\n"
                         "Operator other was evaluated on average 2 times on identical arguments.\n"
                         "Total number of evaluation points: 4 real and 0 complex.\n");

    EvaluationCounter sum;
    sum.add(c);
    sum.add(c);
    // Only the operator other can reach 8, as 4 + 4; op stands at 2 + 2 = 4 points.
    EXPECT_NE(report(sum).find("Total number of evaluation points: 8 real"), std::string::npos);
    c.reset();
    EXPECT_EQ(report(c), "");
}

TEST(EvaluationCounter, UnclosedBlockGivesAnInfiniteAverage) {
    EvaluationCounter c;
    c.countEval("op", "A", 1, false);
    // One evaluation over zero closed blocks is a floating-point division, which prints inf.
    EXPECT_EQ(report(c), "Operator op was evaluated on average inf times on identical arguments.\n"
                         "Total number of evaluation points: 1 real and 0 complex.\n");
}

TEST(EvaluationCounterParallel, ThreadsAreSummed) {
    if (AVAILABLETHREADS() < 2)
        GTEST_SKIP() << "one processor";
    EvaluationCounterParallel c;
    int team = 0;
#pragma omp parallel num_threads(2)
    {
        team = omp_get_num_threads();
        c.countEval("op", "A", 1, false);
        c.countEval("op", "A", 1, false);
        c.finishBlock();
    }
    // The runtime may grant fewer threads than requested, and the totals below hold for exactly
    // two.
    ASSERT_EQ(team, 2);
    // Four evaluations over two blocks, one per thread, average 2.
    EXPECT_EQ(report(c), "Operator op was evaluated on average 2 times on identical arguments.\n"
                         "Total number of evaluation points: 4 real and 0 complex.\n");
    c.reset();
    EXPECT_EQ(report(c), "");
}

} // namespace
