// Tests of the geometry utility functions: generator, binomials, periods, spline conversions and
// renumbering.
#include "geomutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include "kerneltestutil.h"
#include "assoc/adjfixture.h"
#include "domadj.h"
#include "prop.h"
#include "commongeomutil.h"
#include "geomtestutil.h"
#include "model/tablegeom.h"

namespace {

using kerneltest::keyOf;

// The LCG step from seed 1 gives 1103515245 + 12345 = 1103527590. Divided by 65536 that is 16838,
// which is the numerator expected for the first draw.
TEST(GeomRandTest, SequenceFromSeedAndPrivateCopy) {
    geomSRand(1);
    EXPECT_EQ(geomRand(), 16838.0 / 32767.0);
    const unsigned seed = geomGetRandSeed();
    EXPECT_EQ(seed, 1u * 1103515245u + 12345u);
    // Starting from the current process-wide seed, the copy must draw the same number geomRand()
    // gives next. The seed is compared before that geomRand() call, because the call itself
    // advances it.
    qngeom::GeomRandSequence copy(seed);
    const double a = copy.next();
    EXPECT_EQ(geomGetRandSeed(), seed) << "a private sequence leaves the process-wide seed alone";
    EXPECT_EQ(geomRand(), a);
}

// The final seed depends on the number of steps and not on which thread took them, so the expected
// value can be computed serially. A lost update would leave the sequence short of 40000 steps and
// end on another seed. The unsigned arithmetic wraps by definition.
TEST(GeomRandTest, ConcurrentCallsAdvanceTheSeedOncePerCall) {
    geomSRand(7);
    unsigned expected = 7;
    constexpr int perThread = 10000;
    for (int i = 0; i < 4 * perThread; ++i)
        expected = expected * 1103515245u + 12345u;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // perThread is a constexpr local, so the lambda can read it without a capture.
            for (int i = 0; i < perThread; ++i)
                geomRand();
        });
    // Joining before the seed is read ensures that all 40000 calls have finished.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(geomGetRandSeed(), expected);
}

TEST(BinomTest, TableProductsAndDomain) {
    struct Case {
        int n, k, expected;
    };
    // Negative n, negative k and k > n give 0. The pair around 34 marks the int limit: 33 over 16
    // is 1166803110 and still fits, while 34 over 17 is twice that, 2333606220, above 2147483647.
    const Case cases[] = {{4, 2, 6},   {10, 3, 120}, {3, 5, 0},          {5, 5, 1},  {0, 0, 1},
                          {-1, 0, 0},  {4, -1, 0},   {7, 8, 0},          {6, 0, 1},  {13, 6, 1716},
                          {30, 15, 155117520},       {34, 17, -1},       {33, 16, 1166803110}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " over " + std::to_string(c.k));
        // A negative expected value is a marker for a thrown assertion, not a coefficient, since a
        // binomial is at least 0.
        if (c.expected < 0)
            EXPECT_EQ(keyOf([&] { qngeom::binom(c.n, c.k); }), "Tavrel_assertion_failure@geomutil");
        else
            EXPECT_EQ(qngeom::binom(c.n, c.k), c.expected);
    }
    // Pascal's rule holds wherever the coefficients fit.
    for (int n = 1; n <= 33; ++n)
        for (int k = 1; k < n; ++k)
            ASSERT_EQ(qngeom::binom(n, k), qngeom::binom(n - 1, k - 1) + qngeom::binom(n - 1, k)) << n << " " << k;
}

// The reduced value lies in [lower end, lower end + period). An infinite lower end, a period that
// is zero, negative or infinite, and a value that is itself infinite or NaN all return the value
// unchanged.
TEST(GetInPeriodTest, ReducesAndLeavesDegenerateInputs) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 7.5 loses three periods of 2 and -0.5 gains one, so both end at 1.5.
    EXPECT_EQ(qngeom::getInPeriod(7.5, 2.0, 0.0), 1.5);
    EXPECT_EQ(qngeom::getInPeriod(-0.5, 2.0, 0.0), 1.5);
    EXPECT_EQ(qngeom::getInPeriod(0.3, 2.0, inf), 0.3);
    EXPECT_EQ(qngeom::getInPeriod(0.3, 2.0, -inf), 0.3);
    EXPECT_EQ(qngeom::getInPeriod(5.0, 0.0, 0.0), 5.0);
    EXPECT_EQ(qngeom::getInPeriod(5.0, -1.0, 0.0), 5.0);
    EXPECT_EQ(qngeom::getInPeriod(5.0, inf, 0.0), 5.0);
    EXPECT_EQ(qngeom::getInPeriod(inf, 1.0, 0.0), inf);
    EXPECT_TRUE(std::isnan(qngeom::getInPeriod(nan, 1.0, 0.0)));
    // Far away in one step, and a period below the rounding of lower ends too.
    const double far = qngeom::getInPeriod(1e300, 2 * M_PI, 0.0);
    // Near 1e300 one period is far below the spacing of doubles, so subtracting it repeatedly
    // would not move the value. Just the range is checked, because the exact remainder carries no
    // meaning at that size.
    EXPECT_GE(far, 0.0);
    EXPECT_LT(far, 2 * M_PI);
    // Doubles near 1e6 are about 1e-10 apart, so adding the period 1e-12 to the lower end gives
    // the lower end again. No range can be asked for here, only a finite result.
    const double r = qngeom::getInPeriod(1e6 + 0.25, 1e-12, 1e6);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_EQ(qngeom::getCircularEdgeRelTol(), 0.001);
}

// Two breaks bound one cubic piece, which has four points. The expected knots are the breaks with
// three zeros before and three ones after: 8 knots, equal to 4 controls + degree 3 + 1.
TEST(BezierBSplineTest, OnePieceKeepsItsPoints) {
    const qnvec::Vector<double> breaks{0.2, 0.7};
    const Array<double, 2> P = geomtest::columns({{0, 0}, {1, 2}, {3, 2}, {4, 0}});
    Array<double, 2> D(4, 2);
    qnvec::Vector<double> knots;
    qngeom::convertBezierRepToBsplineRep(2, breaks, knots, P, D, false);
    EXPECT_EQ(knots, (qnvec::Vector<double>{0, 0, 0, 0.2, 0.7, 1, 1, 1}));
    // P holds one point per column and D one control per row, hence the swapped indices.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(D(r, c), P(c, r));
    // With the last argument true, the final control gets x = 0, the x of the first point, instead
    // of its own 4.
    qngeom::convertBezierRepToBsplineRep(2, breaks, knots, P, D, true);
    EXPECT_EQ(D(3, 0), 0.0);
}

// Each call breaks one size rule. One break bounds no piece; three breaks bound two pieces, which
// need 3 * 2 + 1 = 7 points where P has 4; and one piece needs 1 + 3 = 4 control rows where wrongD
// has 3.
TEST(BezierBSplineTest, RefusesWrongShapes) {
    const Array<double, 2> P = geomtest::columns({{0, 0}, {1, 2}, {3, 2}, {4, 0}});
    qnvec::Vector<double> knots;
    Array<double, 2> D(4, 2), wrongD(3, 2);
    EXPECT_EQ(keyOf([&] { qngeom::convertBezierRepToBsplineRep(2, {0.5}, knots, P, D, false); }),
              "Internal_geometry_error@geomutil");
    EXPECT_EQ(keyOf([&] { qngeom::convertBezierRepToBsplineRep(2, {0, 0.5, 1}, knots, P, D, false); }),
              "Internal_geometry_error@geomutil");
    EXPECT_EQ(keyOf([&] { qngeom::convertBezierRepToBsplineRep(2, {0, 1}, knots, P, wrongD, false); }),
              "Internal_geometry_error@geomutil");
}

// A clamped cubic B-spline with interior knots, split into Bezier segments, each checked
// against the spline at samples, then joined back into the original control points.
TEST(BezierBSplineTest, NurbsToBezierAndBackGivesTheControlPoints) {
    // Ten knots fit six controls of degree 3 (6 + 3 + 1). The simple interior knots 0.3 and 0.6
    // cut the range into three spans, so three segments are expected.
    const qnvec::Vector<double> U{0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
    const double ctrl[6][2] = {{0, 0}, {1, 2}, {2, -1}, {3, 3}, {4, 0}, {5, 1}};
    Array<double, 2> W(6, 3);
    for (int j = 0; j < 6; ++j) {
        W(j, 0) = ctrl[j][0];
        W(j, 1) = ctrl[j][1];
        // With weight 1 the homogeneous rows equal the plain points, so the segments can be
        // compared without dividing by a weight.
        W(j, 2) = 1.0;
    }
    std::vector<Array<double, 2>> segs;
    ASSERT_TRUE(qngeom::nurbsToBezier(W, U, 3, segs));
    ASSERT_EQ(segs.size(), 3u);
    qnvec::Vector<qnvec::DVec2> controls;
    for (auto& c : ctrl)
        controls.push_back({c[0], c[1]});
    BSplineEvaluator ev;
    const double breaks[4] = {0, 0.3, 0.6, 1};
    for (int s = 0; s < 3; ++s)
        for (double x : {0.0, 0.25, 0.5, 0.9}) {
            // Maps the segment's own parameter x to the spline's u: segment 1 at x = 0.5 gives 0.3
            // + 0.5 * 0.3 = 0.45. At x = 0 the later segments are tested right on an interior
            // knot.
            const double u = breaks[s] + x * (breaks[s + 1] - breaks[s]);
            qnvec::DVec2 ref;
            ev.evalCurvePol2(3, U, controls, -1, u, 0, &ref, nullptr, nullptr);
            qnvec::DVec2 bez;
            for (int i = 0; i <= 3; ++i) {
                // Bernstein weight of control i. At x = 0 the term for i = 0 relies on pow(0, 0)
                // being 1, so the sum gives the segment's first control.
                const double b = qngeom::binom(3, i) * std::pow(x, i) * std::pow(1 - x, 3 - i);
                bez += qnvec::DVec2(segs[s](i, 0), segs[s](i, 1)) * b;
            }
            EXPECT_NEAR(bez.x, ref.x, 1e-12);
            EXPECT_NEAR(bez.y, ref.y, 1e-12);
        }
    // Neighbouring segments share their end point, so three cubics need 3 * 3 + 1 = 10 columns.
    // Column 3 is written as point 3 of segment 0 and again as point 0 of segment 1.
    Array<double, 2> P(2, 10);
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i <= 3; ++i)
            for (int c = 0; c < 2; ++c)
                P(c, 3 * s + i) = segs[s](i, c);
    // Joining three pieces gives 3 + 3 = 6 controls. That is enough because the spline has two
    // continuous derivatives at its simple interior knots.
    Array<double, 2> D(6, 2);
    qnvec::Vector<double> knots;
    qngeom::convertBezierRepToBsplineRep(2, {0, 0.3, 0.6, 1}, knots, P, D, false);
    for (int j = 0; j < 6; ++j)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(D(j, c), ctrl[j][c], 1e-12) << j << " " << c;
}

TEST(BezierBSplineTest, RationalSegmentsAreDividedAndMismatchesFail) {
    // A quarter circle as one rational quadratic: its single segment is the input divided by w.
    const double w = std::sqrt(0.5);
    Array<double, 2> W(3, 3);
    const double pts[3][2] = {{1, 0}, {1, 1}, {0, 1}};
    const double ws[3] = {1, w, 1};
    for (int j = 0; j < 3; ++j) {
        // The input rows are homogeneous, (x w, y w, w). The middle control (1, 1) is stored as
        // about (0.707, 0.707, 0.707).
        W(j, 0) = pts[j][0] * ws[j];
        W(j, 1) = pts[j][1] * ws[j];
        W(j, 2) = ws[j];
    }
    std::vector<Array<double, 2>> segs;
    ASSERT_TRUE(qngeom::nurbsToBezier(W, {0, 0, 0, 1, 1, 1}, 2, segs));
    ASSERT_EQ(segs.size(), 1u);
    // The coordinates come back divided, 0.707 / 0.707 = 1, while the third column still holds the
    // weight itself.
    EXPECT_NEAR(segs[0](1, 0), 1.0, 1e-15);
    EXPECT_NEAR(segs[0](1, 2), w, 1e-15);
    segs.clear();
    // Three controls of degree 2 need 3 + 2 + 1 = 6 knots. Seven knots, and then two, are answered
    // with false and not with an exception.
    EXPECT_FALSE(qngeom::nurbsToBezier(W, {0, 0, 0, 0.5, 1, 1, 1}, 2, segs)) << "four knots spans for three controls";
    EXPECT_FALSE(qngeom::nurbsToBezier(W, {0, 1}, 2, segs));
}

// Position i of the result stands for old domain i - voids, so it has voids + domains + 1 entries.
// Voids are negative, 0 is the exterior and positive numbers are domains. The new numbers close up
// after a merge: joining 0 and 2 sends 2 to 0, and old domain 3 moves down to 2.
TEST(FindDomainMappingTest, RenumbersComponents) {
    struct Case {
        const char* name;
        qnvec::Vector<std::pair<int, int>> pairs;
        std::vector<bool> flags;
        int voids, domains;
        qnvec::Vector<int> expected;
    };
    const Case cases[] = {
        {"identity", {}, {}, 0, 3, {0, 1, 2, 3}},
        {"one void", {}, {}, 1, 3, {-1, 0, 1, 2, 3}},
        {"merge 1 and 3", {{1, 3}}, {}, 0, 3, {0, 1, 2, 1}},
        {"merge into exterior", {{0, 2}}, {}, 0, 3, {0, 1, 0, 2}},
        {"flagged domain becomes a void", {}, {false, false, true}, 0, 3, {0, 1, -1, 2}},
        {"void joined to a domain", {{-1, 2}}, {}, 1, 3, {-1, 0, 1, -1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call empties its pair list, so it works on a copy of the constant table row.
        auto pairs = c.pairs;
        qnvec::Vector<int> map;
        qngeom::findDomainMapping(pairs, c.flags, c.voids, c.domains, map);
        EXPECT_EQ(map, c.expected);
        EXPECT_TRUE(pairs.empty());
    }
    // Domain 4 does not exist among 0 .. 3. The list keeping its pair shows that the range check
    // comes before the step that empties it.
    qnvec::Vector<std::pair<int, int>> bad{{1, 4}};
    qnvec::Vector<int> map;
    EXPECT_EQ(keyOf([&] { qngeom::findDomainMapping(bad, {}, 0, 3, map); }), "Internal_geometry_error@geomutil");
    EXPECT_EQ(bad.size(), 1u) << "nothing changed before the check";
}

TEST(InitAss2partIxTest, InvertsThePartMapsAndRefusesOutsideIndices) {
    // Two parts: vertices 0, 1 and 2, 3; domains of part 0 (one void): -1, 0, 1; part 1: 0, 1.
    qngeom::PartToAssemblyMap part2ass{
        {{0, 1}, {2, 3}},
        {{-1, 0, 1}, {0, 2}},
    };
    qngeom::AssemblyToPartMap ass2part;
    // part2ass is indexed by dimension, part and local entity, and ass2part by dimension and
    // assembly entity. In the last dimension both local and assembly numbers are shifted by their
    // void counts: part 1 has no void, so its position 1 is domain 1, which maps to assembly
    // domain 2 at position 3.
    qngeom::initAss2partIx({1, 0}, 1, part2ass, ass2part);
    ASSERT_EQ(ass2part.size(), 2u);
    EXPECT_EQ(ass2part[0], (qnvec::Vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    // Domains -1 .. 2 at positions 0 .. 3; the exterior keeps the last part's pair.
    EXPECT_EQ(ass2part[1], (qnvec::Vector<std::pair<int, int>>{{0, -1}, {1, 0}, {0, 1}, {1, 1}}));
    // Index 7 has no place in an assembly built from two entities. The second call gives no void
    // counts for a map of two parts.
    qngeom::PartToAssemblyMap bad{{{0, 7}}};
    EXPECT_EQ(keyOf([&] { qngeom::initAss2partIx({0}, 0, bad, ass2part); }), "Internal_geometry_error@geomutil");
    EXPECT_EQ(keyOf([&] { qngeom::initAss2partIx({}, 0, part2ass, ass2part); }), "Internal_geometry_error@geomutil");
}

TEST(CheckAss2partIxTest, InverseMapsPassAndEveryMismatchFails) {
    // An assembly of 4 vertices, 4 edges (2-D) and domains -1 .. 2 from two parts.
    modeltest::GeomTable t = modeltest::rect2();
    // Two domains, one void and the exterior make the four entries -1 .. 2 that the last dimension
    // of the maps must cover.
    t.nDom = 2;
    t.nVoids = 1;
    const modeltest::TableGeom geom(t);
    qngeom::PartToAssemblyMap part2ass{{{0, 1}, {2, 3}}, {{2, 0}, {1, 3}}, {{-1, 0, 1}, {0, 2}}};
    const qnvec::Vector<int> partVoids{1, 0};
    qngeom::AssemblyToPartMap ass2part;
    qngeom::initAss2partIx(partVoids, 1, part2ass, ass2part);
    EXPECT_TRUE(qngeom::checkAss2partIx(geom, partVoids, 1, part2ass, ass2part));

    // Each row damages one of the two maps and leaves the other intact. For example, after the
    // vertex swap part 0's vertex 0 says assembly vertex 1, while the inverse map still sends
    // assembly vertex 0 to it. A negative local index is wrong for a vertex, though the domain
    // dimension uses them for voids.
    const struct {
        const char* name;
        std::function<void(qngeom::PartToAssemblyMap&, qngeom::AssemblyToPartMap&)> change;
    } cases[] = {
        {"vertex swapped", [](auto& p, auto&) { std::swap(p[0][0][0], p[0][0][1]); }},
        {"edge pointing at another part", [](auto&, auto& a) { a[1][0] = {1, 1}; }},
        {"domain moved", [](auto& p, auto&) { p[2][1][1] = 1; }},
        {"part outside", [](auto&, auto& a) { a[0][3] = {5, 0}; }},
        {"index outside", [](auto&, auto& a) { a[2][3] = {1, 9}; }},
        {"negative index", [](auto&, auto& a) { a[0][2] = {1, -3}; }},
        {"map too short", [](auto&, auto& a) { a[1].pop_back(); }},
        {"dimension missing", [](auto&, auto& a) { a.pop_back(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies keep one row's damage from making the next row fail for the wrong reason.
        qngeom::PartToAssemblyMap p = part2ass;
        qngeom::AssemblyToPartMap a = ass2part;
        c.change(p, a);
        EXPECT_FALSE(qngeom::checkAss2partIx(geom, partVoids, 1, p, a));
    }
    // The maps are intact here; one void count for two parts is enough to fail the check.
    EXPECT_FALSE(qngeom::checkAss2partIx(geom, {1}, 1, part2ass, ass2part));
}

} // namespace

namespace {

// The progress of the runner's level, as the run reports it to Java (-1 without a level).
double levelProgress(qnutil::RunInfo& info) {
    qnvec::Vector<double> values;
    info.getRunInfoValues(values);
    // The size is tested first because a run without a level reports fewer than two values.
    return values.size() > 1 ? values[1] : -1.0;
}

std::string progressMessage(qnutil::RunInfo& info) {
    qnvec::Vector<std::string> descr;
    info.getRunInfoDescr(descr);
    return descr.empty() ? std::string() : descr[0];
}

// The weights add up to 9, including the 5 of the second "split", which cannot be entered by name.
// Entering "merge" therefore starts at 1/9, and half of it adds 1.5/9.
TEST(CsgRunnerTest, WeightedSubTasksGiveOneGrowingProgress) {
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, false);
    CsgRunner runner(info, "Union", true);
    runner.defineTask("split", "Splitting faces", 1.0);
    runner.defineTask("merge", "Merging", 3.0);
    runner.defineTask("split", "Never entered", 5.0);
    EXPECT_EQ(&runner.getRunInfo(), &info);
    struct Step {
        const char* what;
        std::function<void()> run;
        double progress;
    };
    // The steps share one runner, so their order matters: each expected value builds on the
    // progress left by the rows above. The last row goes back to a task that starts at 0, and the
    // reported value stays at 4/9.
    const Step steps[] = {
        {"enter merge", [&] { runner.setSubTask("merge"); }, 0.25 * 4 / 9},
        {"1 of 2", [&] { runner.setProgress(1, 2); }, (1 + 1.5) / 9.0},
        {"0 of 2 writes nothing", [&] { runner.setProgress(0, 2); }, (1 + 1.5) / 9.0},
        {"total 0 is no progress", [&] { runner.setProgress(5, 0); }, (1 + 1.5) / 9.0},
        {"3 of 2 is all", [&] { runner.setProgress(3, 2); }, 4.0 / 9},
        {"a duplicate name enters the first", [&] { runner.setSubTask("split"); }, 4.0 / 9},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_NEAR(levelProgress(info), s.progress, 1e-15);
    }
    // The message tells which "split" was entered, as progress alone could not: it did not move on
    // the last step.
    EXPECT_EQ(progressMessage(info), "Splitting faces");
    EXPECT_EQ(keyOf([&] { runner.setSubTask("fillet"); }), "Internal_geometry_error@geomutil");
}

TEST(CsgRunnerTest, TheWeightsOneAndThreeTable) {
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, false);
    CsgRunner runner(info, "Difference", true);
    runner.defineTask("a", "A", 1.0);
    runner.defineTask("b", "B", 3.0);
    runner.setSubTask("b");
    EXPECT_DOUBLE_EQ(levelProgress(info), 0.25);
    runner.setProgress(1, 2);
    EXPECT_DOUBLE_EQ(levelProgress(info), 0.625);
    runner.setProgress(0, 2);
    EXPECT_DOUBLE_EQ(levelProgress(info), 0.625);

    // A second run is needed because the first already stands at 0.625, and a lower value would
    // not show.
    qnutil::RunInfo again;
    again.initRun(nullptr, nullptr, false, false);
    CsgRunner offset(again, "Difference", true);
    offset.defineTask("a", "A", 1.0);
    offset.defineTask("b", "B", 3.0);
    offset.setSubTask("b");
    offset.setSubTaskProgressOffset(0.5);
    EXPECT_DOUBLE_EQ(levelProgress(again), 0.625);
    // After an offset of 0.5, setProgress covers just the remaining half of the task: 0.5 + 0.5 *
    // 0.5 = 0.75 of "b", so 0.25 + 0.75 * 0.75 = 0.8125 in all.
    offset.setProgress(1, 2);
    EXPECT_DOUBLE_EQ(levelProgress(again), 0.8125);
}

TEST(CsgRunnerTest, WeightsSummingToZeroReportNoProgress) {
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, false);
    CsgRunner runner(info, "Union", true);
    // A total weight of 0 would turn the share into 0 / 0. The expected 0.0 is neither NaN nor the
    // -1 that stands for no level.
    runner.defineTask("a", "A", 0.0);
    runner.setSubTask("a");
    runner.setProgress(1, 2);
    EXPECT_EQ(levelProgress(info), 0.0);
}

// With the last constructor argument false no level is opened, so progress reads -1, and even an
// undeclared task name passes without an exception. Cancelling still has to work.
TEST(CsgRunnerTest, WithoutReportNothingIsWrittenButCancelIsThrown) {
    qnutil::RunInfo info;
    info.initRun(nullptr, nullptr, false, false);
    CsgRunner runner(info, "Union", false);
    runner.defineTask("a", "A", 1.0);
    EXPECT_EQ(keyOf([&] { runner.setSubTask("undeclared"); }), "none");
    runner.setProgress(1, 2);
    EXPECT_EQ(levelProgress(info), -1.0);
    EXPECT_FALSE(runner.shouldCancel());
    info.cancel();
    EXPECT_TRUE(runner.shouldCancel());
    // After info.cancel() all four calls must throw, including those that would otherwise just
    // report. Reaching ADD_FAILURE means that a call returned.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { runner.checkCancel(); }, [&] { runner.setSubTask("a"); }, [&] { runner.setProgress(1, 1); },
             [&] { runner.setSubTaskProgressOffset(0.5); }}) {
        try {
            call();
            ADD_FAILURE();
        } catch (const qnbase::CancelException& e) {
            EXPECT_TRUE(e.isCancel());
            EXPECT_EQ(e.getFile(0), "geomutil");
            EXPECT_NE(e.getMessage(0).find("CSG_operation_cancelled"), std::string::npos);
        }
    }
}

// --- Pair candidates and pair records ---

TEST(PairCandidatesTest, StringsAndNameLists) {
    const struct {
        const char* name;
        std::function<void(qnbase::Prop&)> set;
        std::vector<bool> want;
    } rows[] = {
        {"all", [](qnbase::Prop& p) { p.setString("paircand", "all"); }, {true, true, true}},
        {"none", [](qnbase::Prop& p) { p.setString("paircand", "none"); }, {false, false, false}},
        {"names, exact case",
         [](qnbase::Prop& p) {
             // "ns" names the objects by position, so "blk2" selects the second one. "Blk1"
             // differs in case and "gone" names no object; both select nothing and raise no error.
             p.setVectorString("paircand", {"blk2", "Blk1", "gone"});
             p.setVectorString("ns", {"blk1", "blk2", "blk3"});
         },
         {false, true, false}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        qnbase::Prop p;
        r.set(p);
        // The mixed start values show that old entries are overwritten: "all" must set the second
        // and "none" must clear the other two.
        std::vector<bool> c = {true, false, true};
        qngeom::getPairCandidates(p, c);
        EXPECT_EQ(c, r.want);
    }
    // Three candidates need three names in "ns"; a missing property and one with two names both
    // fail. The first 50 characters are the bare key without its "@file" part.
    for (const qnbase::VecStr& ns : {qnbase::VecStr{}, qnbase::VecStr{"a", "b"}}) {
        qnbase::Prop p;
        p.setVectorString("paircand", {"a"});
        if (!ns.empty()) p.setVectorString("ns", ns);
        std::vector<bool> c(3);
        EXPECT_EQ(keyOf([&] { qngeom::getPairCandidates(p, c); }).substr(0, 50),
                  "Number_of_objects_must_match_length_of_property_ns");
    }
}

using PairList = std::vector<std::pair<int, int>>;

// The records stored under "pairs" + d as (sources, destinations) per record.
std::vector<std::pair<std::vector<int>, std::vector<int>>> records(const qnbase::Prop& out, int d) {
    const qnbase::Vec2Int lists = out.getVector2Int("pairs" + std::to_string(d));
    EXPECT_EQ(lists.size(), 4u);
    std::vector<std::pair<std::vector<int>, std::vector<int>>> r;
    // Lists 0 and 2 are offsets into lists 1 and 3, with one more offset than records. Sources {0,
    // 1}, {0}, {2} are stored as offsets 0 2 3 4 over 0 1 0 2. A lone offset 0 means no record.
    for (std::size_t k = 0; k + 1 < lists[0].size(); ++k)
        r.emplace_back(std::vector<int>(lists[1].begin() + lists[0][k], lists[1].begin() + lists[0][k + 1]),
                       std::vector<int>(lists[3].begin() + lists[2][k], lists[3].begin() + lists[2][k + 1]));
    return r;
}

TEST(SetPairsInPropTest, SwapsToThePartOrderAndGroupsPerPartPair) {
    // Edges 0..5 of a chain 0-1-2-3-4-5-6; parts 0 0 1 1 2 2.
    const auto adj = adjtest::makeAdj(adjtest::edges2(7, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}));
    const PairList ass2part = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    // {5, 0} joins part 2 to part 0 and is turned into {0, 5}. After turning, the pairs are
    // ordered by part pair first, so {1, 2} of parts 0 and 1 precedes {0, 5} of parts 0 and 2.
    PairList pairs = {{5, 0}, {2, 1}, {3, 0}, {4, 2}};
    PairList noAdj = pairs;
    qnbase::Prop out;
    qngeom::setPairsInProp(1, noAdj, ass2part, nullptr, out);
    EXPECT_EQ(noAdj, (PairList{{0, 3}, {1, 2}, {0, 5}, {2, 4}}));
    using R = std::vector<std::pair<std::vector<int>, std::vector<int>>>;
    EXPECT_EQ(records(out, 1), (R{{{0, 1}, {2, 3}}, {{0}, {5}}, {{2}, {4}}}));
    // With adjacency edges 0 and 1 share vertex 1, edges 2 and 3 vertex 3: still one patch.
    qngeom::setPairsInProp(1, pairs, ass2part, adj, out);
    EXPECT_EQ(records(out, 1), (R{{{0, 1}, {2, 3}}, {{0}, {5}}, {{2}, {4}}}));
    // Two patches that share no vertex on the source side.
    PairList apart = {{0, 2}, {5, 3}};
    const PairList parts2 = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {0, 3}};
    // Both pairs belong to parts 0 and 1, and destinations 2 and 3 meet at vertex 3, but sources 0
    // and 5 do not touch. Pairs need contact on both sides to share a record.
    qngeom::setPairsInProp(1, apart, parts2, adj, out);
    EXPECT_EQ(records(out, 1), (R{{{0}, {2}}, {{5}, {3}}}));
    PairList empty;
    // An empty list still writes the property, so a reader finds four lists instead of a missing
    // entry.
    qngeom::setPairsInProp(2, empty, ass2part, adj, out);
    EXPECT_EQ(out.getVector2Int("pairs2"), (qnbase::Vec2Int{{0}, {}, {0}, {}}));
}

TEST(SetPairsInPropTest, EntitiesOutsideTheMapAreRefusedBeforeAnyChange) {
    const PairList ass2part = {{0, 0}, {1, 0}};
    // The valid pair {1, 0} comes first and would be swapped. Finding it unswapped afterwards
    // shows that all pairs are checked before the first one is changed.
    for (const PairList& bad : {PairList{{1, 0}, {0, 2}}, PairList{{1, 0}, {-1, 0}}}) {
        PairList pairs = bad;
        qnbase::Prop out;
        EXPECT_EQ(keyOf([&] { qngeom::setPairsInProp(1, pairs, ass2part, nullptr, out); }).substr(0, 23),
                  "Internal_geometry_error");
        EXPECT_EQ(pairs, bad);
    }
}

TEST(SetPairsInPropTest, RegionsAgainstBoostConnectedComponents) {
    // The fixed seed makes the 20 random graphs repeatable, so a failing round can be run again.
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // A random graph of nE edges over nV vertices, each edge in one of three parts.
        const int nV = 30, nE = 60;
        std::vector<std::array<int, 2>> edges;
        PairList ass2part;
        for (int e = 0; e < nE; ++e) {
            const int a = static_cast<int>(rng() % nV);
            int b = static_cast<int>(rng() % nV);
            // Keeps an edge from starting and ending at the same vertex.
            if (b == a) b = (a + 1) % nV;
            edges.push_back({a, b});
            ass2part.emplace_back(static_cast<int>(rng() % 3), e);
        }
        PairList pairs;
        std::set<std::pair<int, int>> seen;
        while (pairs.size() < 40) {
            const int a = static_cast<int>(rng() % nE), b = static_cast<int>(rng() % nE);
            // The set holds ordered pairs, so {a, b} and {b, a} can both be drawn. They become
            // equal once turned to the part order, and the reference has to merge them too.
            if (ass2part[a].first != ass2part[b].first && seen.insert({a, b}).second) pairs.emplace_back(a, b);
        }
        PairList work = pairs;
        qnbase::Prop out;
        qngeom::setPairsInProp(1, work, ass2part, adjtest::makeAdj(adjtest::edges2(nV, edges)), out);

        // Reference: per part pair, the pairs ordered, linked by brute force, labelled by Boost.
        const auto near = [&](int x, int y) {
            for (int u : edges[x])
                for (int v : edges[y])
                    if (u == v) return true;
            return x == y;
        };
        // The map's key order gives the part pairs in the order in which the records are expected.
        std::map<std::pair<int, int>, PairList> groups;
        for (auto [a, b] : pairs) {
            if (ass2part[b].first < ass2part[a].first) std::swap(a, b);
            groups[{ass2part[a].first, ass2part[b].first}].emplace_back(a, b);
        }
        std::vector<std::pair<std::vector<int>, std::vector<int>>> want;
        for (auto& [key, g] : groups) {
            // Boost labels components in the order of their lowest graph vertex. With the pairs
            // sorted, region 0 holds the smallest pair, which lets the records be compared in
            // order.
            std::sort(g.begin(), g.end());
            boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> graph(g.size());
            for (std::size_t i = 0; i < g.size(); ++i)
                for (std::size_t j = i + 1; j < g.size(); ++j)
                    if (near(g[i].first, g[j].first) && near(g[i].second, g[j].second)) boost::add_edge(i, j, graph);
            std::vector<int> comp(g.size());
            const int n = boost::connected_components(graph, comp.data());
            // Sets drop an entity that occurs in several pairs of a region and list the rest in
            // ascending order.
            std::vector<std::pair<std::set<int>, std::set<int>>> regions(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < g.size(); ++i) {
                regions[static_cast<std::size_t>(comp[i])].first.insert(g[i].first);
                regions[static_cast<std::size_t>(comp[i])].second.insert(g[i].second);
            }
            for (const auto& [s, t] : regions) want.emplace_back(std::vector<int>(s.begin(), s.end()), std::vector<int>(t.begin(), t.end()));
        }
        EXPECT_EQ(records(out, 1), want);
    }
}

} // namespace
