// Tests of the free Bezier polygon: blocks against Python's struct, refused blocks, the
// composite's children, joint and edge drags over two drag sessions, and the refused move.
#include "freedebezierpolygon.h"

#include <gtest/gtest.h>

#include "drawedittestutil.h"
#include "freedecompositecurve.h"

namespace {

using detest::Managers;
using detest::blockOf;
using detest::Packed;
using qnvec::DVec2;

struct Control {
    DVec2 p;
    double w;
};

// Packs an inbound block: closed, suppress, the number of segments, their degrees, the number of
// points, then x, y and weight per point. A count of zero or more replaces the point count without
// adding points, so a block can announce more points than it holds.
std::vector<unsigned char> chainBlock(int closed, int suppress, const std::vector<int>& degrees,
                                      const std::vector<Control>& points, int count = -1) {
    Packed b;
    b.i(closed).i(suppress).i(static_cast<int>(degrees.size()));
    for (int d : degrees) b.i(d);
    b.i(count >= 0 ? count : static_cast<int>(points.size()));
    for (const Control& c : points) b.d(c.p.x).d(c.p.y).d(c.w);
    return b.bytes;
}

// A cubic then a quadratic segment, joined at (4, 0).
const std::vector<Control> cubicThenQuadratic = {{{0, 0}, 1},  {{1, 2}, 0.5}, {{3, 2}, 2}, {{4, 0}, 1},
                                                 {{4, 0}, 1},  {{5, -1}, 1},  {{6, 0}, 1}};

// Gives the values of an outbound block: the number of points, then x and y of each, without
// weights. The count is a double here because pyStruct takes integers and reals in one list.
std::vector<double> flat(const std::vector<DVec2>& points) {
    std::vector<double> v = {static_cast<double>(points.size())};
    for (const DVec2& p : points) v.insert(v.end(), {p.x, p.y});
    return v;
}

TEST(FreeDEBezierPolygon, BlocksInAndOutMatchPythonStruct) {
    // The six integers are closed, suppress, two segments, degrees 3 and 2, and 7 points: a
    // segment of degree n takes n + 1 points, so 4 + 3. The 21 doubles are x, y and weight for
    // each point.
    std::vector<double> in = {0, 0, 2, 3, 2, 7};
    for (const Control& c : cubicThenQuadratic) in.insert(in.end(), {c.p.x, c.p.y, c.w});
    const auto inbound = detest::pyStruct("6i21d", in);
    // Ties chainBlock to Python's layout, which the later tests rely on when they build their
    // input with it.
    ASSERT_EQ(inbound, chainBlock(0, 0, {3, 2}, cubicThenQuadratic));
    detest::expectPrefixesFail<FreeDEBezierPolygon>(inbound);

    Managers m;
    FreeDEBezierPolygon f(m.impl, 1);
    detest::buildFeature(f, inbound, {1});
    // 4 bytes of count plus 6 points of 16 bytes: the joint (4, 0) comes in twice but goes out
    // once.
    EXPECT_EQ(f.getPropertiesStreamSize(), 100u);
    EXPECT_EQ(blockOf(f), detest::pyStruct("i12d", flat({{0, 0}, {1, 2}, {3, 2}, {4, 0}, {5, -1}, {6, 0}})));

    FreeDEBezierPolygon single(m.impl, 2);
    const std::vector<Control> four(cubicThenQuadratic.begin(), cubicThenQuadratic.begin() + 4);
    detest::buildFeature(single, chainBlock(1, 1, {3}, four), {3});
    EXPECT_EQ(single.getPropertiesStreamSize(), 68u);
    EXPECT_EQ(blockOf(single), detest::pyStruct("i8d", flat({{0, 0}, {1, 2}, {3, 2}, {4, 0}})));

    FreeDEBezierPolygon empty(m.impl, 3);
    // Closed and not suppressed, yet without segments there is no closing segment either, so the
    // block out is a bare zero count.
    detest::buildFeature(empty, chainBlock(1, 0, {}, {}), {5});
    EXPECT_EQ(empty.getCompositeCurve()->getNumChildren(), 0);
    EXPECT_EQ(blockOf(empty), Packed().i(0).bytes);
}

TEST(FreeDEBezierPolygon, RefusedBlocksKeepTheChain) {
    // count is the number in the block that makes it wrong, written as text.
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        const char* count;
    };
    const std::vector<Control> six(cubicThenQuadratic.begin(), cubicThenQuadratic.begin() + 6);
    // Degrees 3 and 2 need 7 points, degrees 3 and 1 need 6. The last block announces 2^28 points,
    // 6 GiB at 24 bytes each, and holds none of them.
    const Case cases[] = {
        {"points short of the degrees", chainBlock(0, 0, {3, 2}, six), "6"},
        {"points beyond the degrees", chainBlock(0, 0, {3, 1}, cubicThenQuadratic), "7"},
        {"negative degree", chainBlock(0, 0, {-2, 3}, six), "-2"},
        {"negative segment count", Packed().i(0).i(0).i(-1).bytes, "-1"},
        {"huge point count", chainBlock(0, 0, {3}, {}, 1 << 28), "268435456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEBezierPolygon f(m.impl, 1);
        detest::expectRereadFails(f, chainBlock(0, 0, {3, 2}, cubicThenQuadratic), c.block, c.count);
        // These are the points and degrees of the good block read first: a refused block must
        // leave nothing of itself behind.
        EXPECT_EQ(f.getPoints().size(), 7u);
        EXPECT_EQ(f.getSegmentDegrees(), (qnvec::Vector<int>{3, 2}));
    }
}

TEST(FreeDEBezierPolygon, ChildrenAndObjects) {
    struct Case {
        const char* name;
        int closed, suppress;
        int children;
    };
    const Case cases[] = {
        {"open", 0, 0, 2},
        {"closed with a closing segment", 1, 0, 3},
        {"closed, closing segment suppressed", 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEBezierPolygon f(m.impl, 1);
        // Before the feature is built it has no object, and asking for one by index throws instead
        // of returning null.
        EXPECT_EQ(f.getNumObjects(), 0);
        EXPECT_EQ(catchException([&] { f.getObjectByIndex(0); }).getMessage(0), "Tavrel_assertion_failure");
        detest::buildFeature(f, chainBlock(c.closed, c.suppress, {3, 2}, cubicThenQuadratic), {7});
        const FreeDECompositeCurve* curve = f.getCompositeCurve();
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->getNumChildren(), c.children);
        EXPECT_EQ(f.getNumObjects(), 1);
        EXPECT_EQ(f.getObjectIds(), (qnvec::Vector<int>{7}));
        ASSERT_NE(f.getObjectByIndex(0), nullptr);
        EXPECT_EQ(f.getObjectByIndex(0)->getPrimaryEdgeCount(), c.children);
        if (c.children == 3) {
            // The closing segment is the last child and runs from the chain's last point to its
            // first, so its vertex 0 is (6, 0).
            const FreeDERenderObject* closing = curve->getChildFeatureByIndex(2)->getObjectByIndex(0);
            detest::expectPoint(closing->getDrawVertex(0).getCoord(), {6, 0});
            detest::expectPoint(closing->getDrawVertex(1).getCoord(), {0, 0});
        }
    }
}

TEST(FreeDEBezierPolygon, DragsCopyTheSegmentsBack) {
    Managers m;
    FreeDEBezierPolygon f(m.impl, 1);
    detest::buildFeature(f, chainBlock(0, 0, {3, 2}, cubicThenQuadratic), {1});
    FreeDERenderObject* o = f.getObjectByIndex(0);
    // Composite vertex 1 is the joint: the cubic's end and the quadratic's start.
    detest::expectPoint(o->getDrawVertex(1).getCoord(), {4, 0});
    EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(1), false, false));
    EXPECT_FALSE(f.allowSnapping(&o->getDrawEdge(0), false, false));
    f.setPropertiesPreTransformation();
    // The joint is stored as points 3 and 4, one for each segment, and both have to follow the
    // drag or the chain would come apart.
    f.dragEntity(0, &o->getDrawVertex(1), {4, 1}, {4, 0}, false, false);
    detest::expectPoint(f.getPoints()[3], {4, 1});
    detest::expectPoint(f.getPoints()[4], {4, 1});
    EXPECT_EQ(blockOf(f), detest::pyStruct("i12d", flat({{0, 0}, {1, 2}, {3, 2}, {4, 1}, {5, -1}, {6, 0}})));

    // Two drag sessions of the cubic's edge add up: each starts from the segments as they are.
    for (double y : {1.0, 2.0}) {
        SCOPED_TRACE(y);
        // Each pass drags by (0, 1), from (2, 1) to (2, 2) and then from (2, 2) to (2, 3). The
        // start goes from (0, 0) to (0, 2) and the joint from (4, 1) to (4, 3).
        f.setPropertiesPreTransformation();
        f.dragEntity(0, &o->getDrawEdge(0), {2, y + 1}, {2, y}, false, false);
    }
    detest::expectPoint(f.getPoints()[0], {0, 2});
    detest::expectPoint(f.getPoints()[3], {4, 3});
    detest::expectPoint(f.getPoints()[4], {4, 3});
    // The quadratic's far end is not on the dragged edge and stays.
    detest::expectPoint(f.getPoints()[6], {6, 0});
    detest::expectPoint(o->getDrawVertex(0).getCoord(), {0, 2});
}

TEST(FreeDEBezierPolygon, IsNotMovedAsASelection) {
    Managers m;
    FreeDEBezierPolygon f(m.impl, 1);
    detest::buildFeature(f, chainBlock(0, 0, {3, 2}, cubicThenQuadratic), {1});
    MoveState ms;
    // Edge 0 and vertices 0 and 1 are offered for the move, and none of them is registered.
    f.addEntitiesToMove(0, {0}, {0, 1}, ms);
    EXPECT_TRUE(ms.getEntries().empty());
    const qnbase::Exception e = catchException([&] { f.moveObject(0, {1, 1}); });
    EXPECT_EQ(e.getMessage(0), "Internal_error");
    EXPECT_EQ(e.getFile(0), "freedebezierpolygon");
}

}  // namespace
