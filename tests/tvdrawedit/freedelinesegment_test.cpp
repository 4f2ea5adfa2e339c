// Tests of the free line segment: block layout, editable ends, drags and moves.
#include "freedelinesegment.h"

#include <gtest/gtest.h>

#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::Packed;
using qnvec::DVec2;

// Each end is a flag followed by its point, 4 + 16 bytes, so a segment takes 40. The same layout
// is used in both directions, which lets the test below compare the written block with the one
// read.
std::vector<unsigned char> segmentBlock(int startEditable, DVec2 a, int endEditable, DVec2 b) {
    return Packed().i(startEditable).d(a.x).d(a.y).i(endEditable).d(b.x).d(b.y).bytes;
}

TEST(FreeDELineSegment, BlockLayoutInAndOut) {
    Managers m;
    FreeDELineSegment f(m.impl, 4);
    const auto block = segmentBlock(1, {1, 2}, 0, {3, 4});
    ASSERT_EQ(block.size(), 40u);
    detest::buildFeature(f, block, {1});
    detest::expectPoint(f.getStartPoint(), {1, 2});
    detest::expectPoint(f.getEndPoint(), {3, 4});
    EXPECT_EQ(f.getPropertiesStreamSize(), 40u);
    const auto out = f.writePropertyBlock();
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end()), block);
    detest::expectPrefixesFail<FreeDELineSegment>(block);
}

TEST(FreeDELineSegment, EditableFlagsMarkTheParts) {
    Managers m;
    FreeDELineSegment f(m.impl, 4);
    // The start is locked and the end is free. One locked end is enough to stop the edge from
    // being dragged, since that would move both ends, yet the edge can still be picked.
    detest::buildFeature(f, segmentBlock(0, {0, 0}, 1, {1, 0}), {1});
    const FreeDERenderObject* o = f.getObjectByIndex(0);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->getNumberOfDrawVertices(), 2);
    ASSERT_EQ(o->getNumberOfDrawEdges(), 1);
    EXPECT_FALSE(o->getDrawVertex(0).isDraggable());
    EXPECT_FALSE(o->getDrawVertex(0).isPickable());
    EXPECT_TRUE(o->getDrawVertex(1).isDraggable());
    EXPECT_TRUE(o->getDrawVertex(1).isPickable());
    EXPECT_FALSE(o->getDrawEdge(0).isDraggable());
    EXPECT_TRUE(o->getDrawEdge(0).isPickable());
    EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(1), false, false));
    EXPECT_FALSE(f.allowSnapping(&o->getDrawEdge(0), false, false));

    FreeDELineSegment placeholder(m.impl, 5);
    // Id 0 makes a placeholder: the slot counts as an object, but its pointer is null.
    detest::buildFeature(placeholder, segmentBlock(1, {0, 0}, 1, {1, 0}), {0});
    EXPECT_EQ(placeholder.getNumObjects(), 1);
    EXPECT_EQ(placeholder.getObjectByIndex(0), nullptr);
}

TEST(FreeDELineSegment, DragsAndMoves) {
    Managers m;
    FreeDELineSegment f(m.impl, 4);
    detest::buildFeature(f, segmentBlock(1, {0, 0}, 1, {2, 0}), {1});
    FreeDERenderObject* o = f.getObjectByIndex(0);
    // The snapshot holds (0, 0) and (2, 0). The restore, the edge drag and the moves further down
    // all go back to it, so it has to be taken before the first drag.
    f.setPropertiesPreTransformation();
    f.dragEntity(0, &o->getDrawVertex(1), {3, 3}, {2, 0}, false, false);
    detest::expectPoint(f.getEndPoint(), {3, 3});
    detest::expectPoint(o->getDrawVertex(1).getCoord(), {3, 3});
    detest::expectPoint(f.getStartPoint(), {0, 0});
    // An edge drag translates the snapshot by the pointer's travel.
    f.restorePropertiesPreTransformation();
    // The pointer travels (1, 5) - (1, 0) = (0, 5), which takes the ends to (0, 5) and (2, 5). The
    // end point dragged to (3, 3) before has no influence.
    f.dragEntity(0, &o->getDrawEdge(0), {1, 5}, {1, 0}, false, false);
    detest::expectPoint(f.getStartPoint(), {0, 5});
    detest::expectPoint(f.getEndPoint(), {2, 5});
    detest::expectPoint(o->getDrawVertex(0).getCoord(), {0, 5});
    // Moving twice by one offset is moving once.
    f.moveObject(0, {1, 1});
    // Both calls start from the snapshot, so the end is (2, 0) + (1, 1) = (3, 1), whatever the
    // edge drag left behind.
    f.moveObject(0, {1, 1});
    detest::expectPoint(f.getStartPoint(), {1, 1});
    detest::expectPoint(f.getEndPoint(), {3, 1});
}

// One vertex is recorded by its number. Once both ends are in, the entry changes to the whole
// object and the vertex numbers are cleared, so that the same point is not listed twice. An edge
// covers both ends and gives the whole object at once.
TEST(FreeDELineSegment, MovesWholeWhenComplete) {
    Managers m;
    FreeDELineSegment f(m.impl, 4);
    detest::buildFeature(f, segmentBlock(1, {0, 0}, 1, {2, 0}), {1});
    MoveState byVertices;
    f.addEntitiesToMove(0, {}, {0}, byVertices);
    EXPECT_TRUE(byVertices.getEntry(&f).objectIndices.empty());
    EXPECT_EQ(byVertices.getEntry(&f).vertexIds, (std::set<int>{0}));
    f.addEntitiesToMove(0, {}, {1}, byVertices);
    EXPECT_EQ(byVertices.getEntry(&f).objectIndices, (qnvec::Vector<int>{0}));
    EXPECT_TRUE(byVertices.getEntry(&f).vertexIds.empty());
    f.addEntitiesToMove(0, {0}, {}, byVertices);  // already whole
    EXPECT_EQ(byVertices.getEntry(&f).objectIndices.size(), 1u);
    MoveState byEdge;
    f.addEntitiesToMove(0, {0}, {}, byEdge);
    EXPECT_EQ(byEdge.getEntry(&f).objectIndices, (qnvec::Vector<int>{0}));
}

}  // namespace
