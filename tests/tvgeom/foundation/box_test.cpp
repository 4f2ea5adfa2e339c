// Tests of qngeom::Box and qngeom::Box3: tolerance rules, empty boxes, text forms, failures.
#include "box.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "catchexception.h"
#include "geomtestutil.h"
#include "tvboolvector.h"

using qngeom::Box;
using qngeom::Box3;
using qnvec::DVec2;
using qnvec::DVec3;

namespace {

using geomtest::box3;
// Each inner list is one point and becomes one column, so points({{1, 5}, {-2, 7}}) is two planar
// points, not two rows.
const auto points = geomtest::columns;

// The text forms compared with this end in a space after the last axis, so expected strings must
// keep it.
template <class B>
std::string text(const B& b) {
    std::ostringstream os;
    b.toStream(os);
    return os.str();
}

// Checking the dimension first keeps the loops off axes the box lacks, where getMinCoord throws.
// ASSERT_EQ leaves only this helper, so the calling test runs on after a mismatch. The messages
// print j - 1 because j++ has already moved on.
void expectBox(const Box& b, std::initializer_list<double> lo, std::initializer_list<double> hi) {
    ASSERT_EQ(b.getSdim(), static_cast<int>(lo.size()));
    int j = 0;
    for (double v : lo) EXPECT_DOUBLE_EQ(b.getMinCoord(j++), v) << "lower " << j - 1;
    j = 0;
    for (double v : hi) EXPECT_DOUBLE_EQ(b.getMaxCoord(j++), v) << "upper " << j - 1;
}

}  // namespace

TEST(Box, RelativeToleranceIsScaledByTheLargestSide) {
    // Largest side 10: relTol 1e-4 gives the margin 1e-3.
    const Box b(DVec2(0, 0), DVec2(10, 2));
    // The sides are 10, 2 and 1, so a margin taken from each axis's own side would differ from one
    // taken from the largest.
    const Box3 b3 = box3({0, 0, 0}, {10, 2, 1});
    struct Case {
        double outside;
        int inside;
    } cases[] = {{0.0, 1}, {0.9e-3, 1}, {1.1e-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outside);
        // The third argument picks the overload: a double is a relative tolerance, a bool switches
        // the built-in one on or off, and a TvBoolVector receives a mark per point. Array forms
        // return a count, single-point forms a bool.
        EXPECT_EQ(b.contains(points({{10 + c.outside, 1}}), 1e-4), c.inside);
        EXPECT_EQ(b.contains(points({{10 + c.outside, 1}}), true), c.inside);
        // The point leaves through the y side, which is only 2 long. Scaled by that side the
        // margin would be 2e-4 and 0.9e-3 would fall outside; it counts as inside because the side
        // of 10 sets the margin.
        EXPECT_EQ(b.contains(DVec2(1, -c.outside), 1e-4), c.inside == 1);
        EXPECT_EQ(b3.contains(points({{5, 1, 1 + c.outside}}), 1e-4), c.inside);
        EXPECT_EQ(b3.contains(points({{5, 1, 1 + c.outside}}), true), c.inside);
    }
    // Without tolerance a point on a face is in, any point beyond is out.
    EXPECT_EQ(b.contains(points({{10, 2}, {10.0000001, 2}}), false), 1);
    // An absolute tolerance is not multiplied by a side: with 1.0 the x limit is 11, so 10.5 is in
    // and 11.5 is out.
    EXPECT_EQ(b.containsWithAbsTol(points({{10.5, 2}, {11.5, 2}}), 1.0), 1);
    // Both coordinates lie exactly on the widened limits, -0.5 and 2.5. These values are exact in
    // binary, so the check shows that the limit itself counts as inside.
    EXPECT_TRUE(b.containsWithAbsTol(DVec2(-0.5, 2.5), 0.5));
    EXPECT_FALSE(b.containsWithAbsTol(DVec2(-0.6, 2), 0.5));
}

TEST(Box, ContainsMarksPointsAndRefusesOtherDimensions) {
    const Box b(DVec3(0, 0, 0), DVec3(1, 1, 1));
    qnvec::TvBoolVector in;
    // The vector arrives empty and is resized to one mark per point. (1, 1, 1) counts because a
    // corner belongs to the box.
    EXPECT_EQ(b.contains(points({{0.5, 0.5, 0.5}, {2, 0, 0}, {1, 1, 1}}), in), 2);
    ASSERT_EQ(in.size(), 3u);
    EXPECT_TRUE(in(0));
    EXPECT_FALSE(in(1));
    EXPECT_TRUE(in(2));

    // The first index is the coordinate and the second the point: point 0 is (0.25, 0.25, 0.25),
    // point 1 is (-1, 0, 0).
    Array<double, 3> p3(3, 2, 1);
    p3(0, 0, 0) = p3(1, 0, 0) = p3(2, 0, 0) = 0.25;
    p3(0, 1, 0) = -1, p3(1, 1, 0) = p3(2, 1, 0) = 0;
    EXPECT_EQ(b.contains(p3, in), 1);
    EXPECT_TRUE(in(0));
    EXPECT_FALSE(in(1));

    const DVec3 v3[] = {{1, 0, 0}, {0, 1.5, 0}};
    EXPECT_EQ(b.contains(2, v3, in), 1);
    const DVec2 v2[] = {{0.5, 0.5}};
    EXPECT_EQ(b.contains(1, v2, in), 0);  // planar points need a planar box
    ASSERT_EQ(in.size(), 1u);
    EXPECT_FALSE(in(0));

    // Points of another dimension: every bit cleared, count 0.
    in.resize(4, true);
    EXPECT_EQ(b.contains(points({{0.5, 0.5}, {0.2, 0.2}}), in), 0);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_FALSE(in(0) || in(1));
    // Arrays of the wrong dimension give 0 in both tolerance forms, and contains gives false for a
    // single point. containsWithAbsTol with a single point is the exception: it throws, as the
    // last test of this file expects.
    EXPECT_EQ(b.contains(points({{0.5, 0.5}}), 1e-4), 0);
    EXPECT_EQ(b.containsWithAbsTol(points({{0.5, 0.5}}), 1.0), 0);
    EXPECT_FALSE(b.contains(DVec2(0.5, 0.5), 0.0));
}

TEST(Box, EmptyBoxRules) {
    const Box empty;
    const Box unit(DVec2(0, 0), DVec2(1, 1));
    qnvec::TvBoolVector in;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.contains(points({{0.0}}), in), 0);
    EXPECT_EQ(empty.contains(points({{0.0}}), 1.0), 0);
    // An empty box lies inside any box, even another empty one, but contains no box that has
    // points, whatever the tolerance.
    EXPECT_TRUE(unit.contains(empty, 0.0));
    EXPECT_TRUE(empty.contains(empty, 0.0));
    EXPECT_FALSE(empty.contains(unit, 1.0));
    EXPECT_FALSE(empty.intersects(unit));
    EXPECT_FALSE(unit.intersects(empty));
    EXPECT_EQ(empty.getMaxLength(), 0);
    EXPECT_EQ(empty.getScale(), 0);
    EXPECT_EQ(text(empty), "Box (empty) ");

    // A default box has no dimension, so the first extend takes over dimension and bounds of the
    // argument. Extending by an empty box changes nothing.
    Box grown;
    grown.extend(unit);
    expectBox(grown, {0, 0}, {1, 1});
    grown.extend(Box());
    expectBox(grown, {0, 0}, {1, 1});
    Box e2;
    EXPECT_TRUE(e2.extend(0.5).isEmpty());
    // intersect changes the box it is called on, so the tests work on temporary copies and keep
    // unit and empty intact.
    EXPECT_TRUE(Box(unit).intersect(empty, 0.0).isEmpty());
    EXPECT_TRUE(Box().intersect(unit, 0.0).isEmpty());

    // Starting from 5 by 5 shows that getCorners shrinks the array and leaves no stale columns
    // behind.
    Array<double, 2> corners(5, 5);
    empty.getCorners(corners);
    EXPECT_EQ(corners.extent(0), 0u);
    EXPECT_EQ(corners.extent(1), 0u);
}

TEST(Box, IntersectWithMargins) {
    const Box a(DVec2(0, 0), DVec2(1, 1));
    const Box b(DVec2(2, 0), DVec2(3, 1));
    EXPECT_TRUE(Box(a).intersect(b, 0.0).isEmpty());
    // The margin widens both boxes: a reaches 1.6 in x and b starts at 1.4, so a gap of 1 is
    // bridged by 2 * 0.6. In y both become -0.6 to 1.6.
    expectBox(Box(a).intersect(b, 0.6), {1.4, -0.6}, {1.6, 1.6});
    expectBox(Box(a).intersect(Box(DVec2(0.5, -1), DVec2(2, 0.5)), 0.0), {0.5, 0}, {1, 0.5});

    Box3 a3 = box3({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(Box3(a3).intersect(box3({2, 0, 0}, {3, 1, 1}), 0.0).isEmpty());
    const Box3 m = Box3(a3).intersect(box3({2, 0, 0}, {3, 1, 1}), 0.6);
    EXPECT_DOUBLE_EQ(m.getMinCoord(0), 1.4);
    EXPECT_DOUBLE_EQ(m.getMaxCoord(0), 1.6);
    EXPECT_DOUBLE_EQ(m.getMinCoord(2), -0.6);
    EXPECT_TRUE(Box3(a3).intersect(Box3(), 0.0).isEmpty());
}

TEST(Box, IntersectsTouchingCounts) {
    const Box a(DVec2(0, 0), DVec2(1, 1));
    EXPECT_TRUE(a.intersects(Box(DVec2(1, 0), DVec2(2, 1))));
    EXPECT_TRUE(a.intersects(Box(DVec2(1, 1), DVec2(2, 2))));
    EXPECT_FALSE(a.intersects(Box(DVec2(1.0000001, 0), DVec2(2, 1))));
    EXPECT_TRUE(box3({0, 0, 0}, {1, 1, 1}).intersects(box3({1, 1, 1}, {2, 2, 2})));
    EXPECT_FALSE(box3({0, 0, 0}, {1, 1, 1}).intersects(box3({0, 0, 1.5}, {2, 2, 2})));
    // The empty box stores 0 and -1 on each axis. Compared as plain intervals with -5 to 5 these
    // would overlap, since 0 <= 5 and -5 <= -1, so emptiness has to be tested on its own.
    EXPECT_FALSE(Box3().intersects(box3({-5, -5, -5}, {5, 5, 5})));
}

TEST(Box, ProjectToCollapsesOntoTheNearerEnd) {
    struct Case {
        double lo, hi, expLo, expHi;
    } cases[] = {{5, 6, 1, 1}, {-3, -2, 0, 0}, {-1, 0.5, 0, 0.5}, {0.2, 0.4, 0.2, 0.4}, {-1, 2, 0, 1}};
    // Each end is clamped to 0..1 separately: 5 and 6 both become 1, -3 and -2 both become 0, and
    // -1 to 0.5 keeps its upper end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lo);
        expectBox(Box(c.lo, c.hi).projectTo(Box(0, 1)), {c.expLo}, {c.expHi});
    }
}

TEST(Box, CornersScaleAndText) {
    Array<double, 2> c;
    Box(DVec2(1, 2), DVec2(3, 4)).getCorners(c);
    ASSERT_EQ(c.extent(0), 2u);
    ASSERT_EQ(c.extent(1), 4u);
    // The first axis varies fastest: bit i of the corner number selects the upper bound on axis i.
    const double want[4][2] = {{1, 2}, {3, 2}, {1, 4}, {3, 4}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(c(0, j), want[j][0]) << j;
        EXPECT_EQ(c(1, j), want[j][1]) << j;
    }
    box3({0, 1, 2}, {3, 4, 5}).getCorners(c);
    ASSERT_EQ(c.extent(1), 8u);
    // Corner 5 is binary 101, so x and z take their upper bounds 3 and 5 while y keeps its lower
    // bound 1.
    EXPECT_EQ(c(0, 5), 3);
    EXPECT_EQ(c(1, 5), 1);
    EXPECT_EQ(c(2, 5), 5);

    struct ScaleCase {
        double lo, hi, scale;
    } scales[] = {{-3, 1, 3}, {2, 5, 5}, {-7, -6, 7}};
    // The scale is the largest absolute coordinate, not a length: -7 to -6 is only 1 long but has
    // scale 7.
    for (const auto& s : scales) {
        SCOPED_TRACE(s.lo);
        EXPECT_EQ(Box(s.lo, s.hi).getScale(), s.scale);
    }
    EXPECT_EQ(box3({-3, 0, 0}, {1, 2, 2}).getScale(), 3);
    EXPECT_EQ(box3({-1, -2, -1}, {-1, -1, -1}).getScale(), 2);
    EXPECT_EQ(Box3().getScale(), 0);
    EXPECT_EQ(Box3().getMaxLength(), 0);

    EXPECT_EQ(text(Box(DVec2(1, 2), DVec2(3.5, 4))), "Box (1,3.5) (2,4) ");
    // An empty Box3 prints its marker and then the stored inverted bounds, whereas an empty Box
    // has no axes to print.
    EXPECT_EQ(text(Box3()), "Box3 (empty) (0,-1) (0,-1) (0,-1) ");
    EXPECT_EQ(text(box3({0, 1, 2}, {3, 4, 5})), "Box3 (0,3) (1,4) (2,5) ");
}

TEST(Box, ConstructionAndChanges) {
    expectBox(Box(points({{1, 5}, {-2, 7}, {3, 6}})), {-2, 5}, {3, 7});
    expectBox(Box(DVec3(3, 2, 1), DVec3(0, 0, 0)), {3, 2, 1}, {0, 0, 0});  // not sorted
    expectBox(Box(points({{1, 2}}), points({{3, 4}})), {1, 2}, {3, 4});

    Box b(0, 1);
    // The second argument is the axis: -2 lowers the minimum, 4 raises the maximum, and 0.5 lies
    // between them and changes nothing.
    b.extend(-2.0, 0);
    b.extend(4.0, 0);
    b.extend(0.5, 0);
    expectBox(b, {-2}, {4});
    expectBox(Box(DVec2(0, 0), DVec2(1, 1)).extend(0.5), {-0.5, -0.5}, {1.5, 1.5});
    expectBox(Box(DVec2(0, 0), DVec2(1, 1)).extend(Box(DVec2(-1, 0.5), DVec2(0.5, 3))), {-1, 0}, {1, 3});
    expectBox(Box(DVec2(1, -1), DVec2(2, 3)).scale(2), {2, -2}, {4, 6});
    // The point exceeds the box by 3 in x, 4 in y and nothing in z, which gives the distance 5.
    EXPECT_DOUBLE_EQ(Box(DVec3(0, 0, 0), DVec3(1, 1, 1)).getDistanceTo(DVec3(4, 5, 0.5)), 5);
    EXPECT_EQ(Box(DVec3(0, 0, 0), DVec3(1, 1, 1)).getDistanceTo(DVec3(0.5, 1, 0)), 0);
    EXPECT_DOUBLE_EQ(Box(DVec2(0, 0), DVec2(1, 3)).getMaxLength(), 3);

    // Box3: construction from arrays and points, growth, an empty box stays empty.
    const Box3 fromArrays(points({{1, 2, 3, 99}}), points({{4, 5, 6}}));
    // Only the first three rows are read; the fourth coordinate, 99, is ignored.
    EXPECT_EQ(fromArrays.getMinCoord(2), 3);
    EXPECT_EQ(fromArrays.getMaxCoord(0), 4);
    // Zero points do not make an empty box here, unlike the default constructor: isEmpty is false
    // and the bound read below is 0.
    const Box3 none(0, nullptr);
    EXPECT_FALSE(none.isEmpty());
    EXPECT_EQ(none.getMaxCoord(1), 0);
    Box3 e;
    // Growing the stored bounds 0 and -1 by 0.5 would give -0.5 and -0.5, which is no longer
    // inverted. The margin must therefore be skipped for an empty box.
    EXPECT_TRUE(e.extend(0.5).isEmpty());
    EXPECT_TRUE(e.extend(1.0e6).isEmpty());
    e.extend(box3({1, 1, 1}, {2, 2, 2}));
    EXPECT_EQ(e.getMinCoord(0), 1);
    e.extend(0.5);
    EXPECT_EQ(e.getMinCoord(1), 0.5);
    // The adopted sides 1 to 2 grow at both ends to 0.5 to 2.5, so the length is 2.
    EXPECT_EQ(e.getLength(2), 2);
    EXPECT_TRUE(e.contains(box3({0.5, 0.5, 0.5}, {1, 1, 1}), 0.0));
    EXPECT_FALSE(e.contains(box3({0.4, 0.5, 0.5}, {1, 1, 1}), 0.0));
    EXPECT_TRUE(e.contains(Box3(), 0.0));
    Box3 fromPts(points({{3, 0, 1}, {-1, 2, 5}}));
    EXPECT_EQ(fromPts.getMinCoord(0), -1);
    EXPECT_EQ(fromPts.getMaxCoord(2), 5);
    EXPECT_DOUBLE_EQ(fromPts.getDistanceTo(DVec3(3, 2, 9)), 4);
}

TEST(Box, UndefinedCasesThrowTheDecompositionKey) {
    const Box b2(DVec2(0, 0), DVec2(1, 1));
    const Box b3(DVec3(0, 0, 0), DVec3(1, 1, 1));
    // The calls mix dimensions, pass fewer than three rows to Box3, build a Box from no points,
    // use an axis past the end, or extend an empty box along an axis. That last case throws,
    // although extending an empty box by a margin on all axes is a silent no-op.
    const std::function<void()> calls[] = {
        [&] { (void)b2.intersects(b3); },
        [&] { Box(b2).projectTo(b3); },
        [&] { Box(b2).extend(b3); },
        [&] { Box(b2).intersect(b3, 0.0); },
        [&] { (void)b2.getDistanceTo(DVec3(0, 0, 0)); },
        [&] { (void)b3.containsWithAbsTol(DVec2(0, 0), 0.0); },
        [&] { (void)Box3(points({{1, 2}}), points({{3, 4, 5}})); },
        [&] { (void)Box3(points({{1, 2, 3}}), points({{3, 4}})); },
        [&] { (void)Box(Array<double, 2>(2, 0)); },
        [&] { (void)Box(points({{1, 2}}), points({{1, 2, 3}})); },
        [&] { (void)b2.getMinCoord(2); },
        [&] { Box().extend(1.0, 0); },
    };
    int i = 0;
    for (const auto& call : calls) {
        // The trace number is the zero-based place of the lambda in calls, the only hint to which
        // one failed. Box3 failures report the file name box too.
        SCOPED_TRACE(i++);
        const auto e = expectException(call);
        EXPECT_EQ(e.getMessage(0), "Internal_error_geometry_decomposition");
        EXPECT_EQ(e.getFile(0), "box");
    }
}
