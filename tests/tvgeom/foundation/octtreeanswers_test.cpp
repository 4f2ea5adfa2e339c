// The octree's answers on the fixed inputs of octtreescenarios.h against those recorded in
// data/octtree_answers.bin by octtree_recorder: every query and every structure bit for bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "octtreescenarios.h"

TEST(OctTreeRecordedAnswers, EveryQueryAndStructureAsRecorded) {
    const std::vector<std::uint64_t> want = octtreeanswers::readAnswers(TV_OCTTREE_ANSWERS);
    ASSERT_FALSE(want.empty()) << "no answers in " << TV_OCTTREE_ANSWERS;
    std::size_t n = 0;
    std::string firstDiffering, last;
    octtreeanswers::Runner([&](const std::string& name, std::uint64_t d) {
        if (firstDiffering.empty() && (n >= want.size() || want[n] != d)) firstDiffering = name;
        last = name;
        ++n;
    }).run();
    EXPECT_EQ(firstDiffering, "") << "the first answer that differs from the recorded one";
    EXPECT_EQ(n, want.size()) << "answers replayed up to " << last;
}
