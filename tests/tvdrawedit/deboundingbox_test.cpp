// Tests of DEBoundingBox.
#include "deboundingbox.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Exact comparison is right here because every expected bound is one of the input numbers,
// selected and not calculated.
void expectBox(const DEBoundingBox& b, double x0, double x1, double y0, double y1) {
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b.getMinX(), x0);
    EXPECT_EQ(b.getMaxX(), x1);
    EXPECT_EQ(b.getMinY(), y0);
    EXPECT_EQ(b.getMaxY(), y1);
}

TEST(DEBoundingBox, ConstructionOrdersTheBounds) {
    // The arguments are two x values and then two y values, each pair in either order: 3, 1
    // becomes 1 to 3 and 5, 2 becomes 2 to 5.
    expectBox(DEBoundingBox(3, 1, 5, 2), 1, 3, 2, 5);
    EXPECT_FALSE(DEBoundingBox().isValid());
}

TEST(DEBoundingBox, ExpandWithPoints) {
    DEBoundingBox b;
    b.expandWithPoint({1, 2});
    // A single point gives a box of zero width and height, and that box is valid.
    expectBox(b, 1, 1, 2, 2);
    b.expandWithPoint({-1, 3});
    expectBox(b, -1, 1, 2, 3);
}

TEST(DEBoundingBox, ExpandSkipsNonFinitePoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One bad coordinate rejects the whole point. In the first case the finite y of 0 must not
    // reach the box either.
    const struct {
        const char* name;
        qnvec::DVec2 p;
    } cases[] = {{"NaN x", {nan, 0}}, {"NaN y", {0, nan}},   {"+inf x", {inf, 0}}, {"-inf x", {-inf, 0}},
                 {"+inf y", {0, inf}}, {"-inf y", {0, -inf}}, {"NaN and inf", {nan, -inf}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DEBoundingBox empty;
        empty.expandWithPoint(c.p);
        EXPECT_FALSE(empty.isValid());
        // The next finite point starts the box as if the other had never come.
        empty.expandWithPoint({5, 3});
        expectBox(empty, 5, 5, 3, 3);
        DEBoundingBox valid(0, 2, 0, 2);
        valid.expandWithPoint(c.p);
        expectBox(valid, 0, 2, 0, 2);
    }
}

TEST(DEBoundingBox, MergeWithInvalidBoxes) {
    DEBoundingBox valid(0, 1, 0, 1);
    // Merging an invalid box changes nothing, while an invalid receiver takes over the other box's
    // bounds.
    valid.merge(DEBoundingBox());
    expectBox(valid, 0, 1, 0, 1);
    DEBoundingBox empty;
    empty.merge(DEBoundingBox(4, 2, 3, 1));
    expectBox(empty, 2, 4, 1, 3);
    valid.merge(DEBoundingBox(-1, 0.5, 0.5, 3));
    // x joins 0..1 with -1..0.5 to -1..1, and y joins 0..1 with 0.5..3 to 0..3.
    expectBox(valid, -1, 1, 0, 3);
}

TEST(DEBoundingBox, MergeIgnoresNonFiniteBoxes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One non-finite bound out of four is enough for the whole box to be ignored.
    const struct {
        const char* name;
        DEBoundingBox box;
    } nonFinite[] = {{"NaN lower x", {nan, 1, 0, 1}}, {"NaN upper y", {0, 1, 0, nan}},
                     {"infinite upper x", {0, inf, 0, 1}}, {"infinite lower y", {0, 1, -inf, 1}}};
    for (const auto& c : nonFinite) {
        SCOPED_TRACE(c.name);
        DEBoundingBox valid(0, 2, 0, 2);
        valid.merge(c.box);
        expectBox(valid, 0, 2, 0, 2);
        DEBoundingBox empty;
        empty.merge(c.box);
        EXPECT_FALSE(empty.isValid());
        // A finite box merged into a poisoned one replaces it, so that later merges count.
        DEBoundingBox poisoned = c.box;
        poisoned.merge(DEBoundingBox(4, 5, 6, 7));
        expectBox(poisoned, 4, 5, 6, 7);
        // The second merge shows that nothing non-finite stayed behind: x 4..5 with 3..4 gives
        // 3..5, and y 6..7 with 7..8 gives 6..8.
        poisoned.merge(DEBoundingBox(3, 4, 7, 8));
        expectBox(poisoned, 3, 5, 6, 8);
    }
}

TEST(DEBoundingBox, ContainsAndIntersects) {
    const DEBoundingBox a(0, 2, 0, 2);
    const DEBoundingBox invalid;
    struct Case {
        const char* name;
        DEBoundingBox other;
        bool contains;
        bool intersects;
    };
    // Shared borders count as intersecting. The invalid box acts as an empty set: a valid box
    // contains it but does not intersect it.
    const Case cases[] = {{"inside", {0.5, 1, 0.5, 1}, true, true},
                          {"same", {0, 2, 0, 2}, true, true},
                          {"sharing an edge", {2, 3, 0, 2}, false, true},
                          {"sharing a corner", {2, 3, 2, 3}, false, true},
                          {"apart", {2.1, 3, 0, 2}, false, false},
                          {"invalid", invalid, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.contains(c.other), c.contains);
        EXPECT_EQ(a.intersects(c.other), c.intersects);
        // An invalid receiver contains nothing, not even another invalid box, which the last case
        // covers.
        EXPECT_FALSE(invalid.contains(c.other));
        EXPECT_FALSE(invalid.intersects(c.other));
    }
}

}  // namespace
