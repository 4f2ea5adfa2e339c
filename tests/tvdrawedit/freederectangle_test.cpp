// Tests of the free rectangle and square: blocks, corner and side drags with both modifiers,
// snapping and moves.
#include "freederectangle.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::Packed;
using qnvec::DVec2;

constexpr double pi = std::numbers::pi;

// Packs a rectangle as five doubles, centre x and y, width, height and angle in radians: 5 times 8
// gives the 40 bytes checked below. The order matters, since the feature reads the bytes back in
// this sequence.
std::vector<unsigned char> rectBlock(DVec2 c, double w, double h, double angle) {
    return Packed().d(c.x).d(c.y).d(w).d(h).d(angle).bytes;
}

// A square stores a single side where the rectangle has width and height, so its block is four
// doubles, 32 bytes.
std::vector<unsigned char> squareBlock(DVec2 c, double side, double angle) {
    return Packed().d(c.x).d(c.y).d(side).d(angle).bytes;
}

TEST(FreeDERectangle, BlocksAndParts) {
    Managers m;
    FreeDERectangle r(m.impl, 1);
    const auto block = rectBlock({1, 2}, 4, 2, 0);
    ASSERT_EQ(block.size(), 40u);
    detest::buildFeature(r, block, {1});
    const FreeDERenderObject* o = r.getObjectByIndex(0);
    ASSERT_EQ(o->getNumberOfDrawVertices(), 5);
    ASSERT_EQ(o->getNumberOfDrawEdges(), 4);
    EXPECT_TRUE(o->getDrawVertex(4).isAuxiliary());
    // The centre (1, 2) less half of 4 by 2 puts corner 0 at (-1, 1), and adding the halves puts
    // corner 2 at (3, 3). Vertex 4 is the centre.
    detest::expectPoint(o->getDrawVertex(0).getCoord(), {-1, 1});
    detest::expectPoint(o->getDrawVertex(2).getCoord(), {3, 3});
    EXPECT_EQ(o->getDrawEdge(0).getStartVertex(), 1);
    EXPECT_EQ(o->getDrawEdge(3).getEndVertex(), 3);
    auto out = r.writePropertyBlock();
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end()), block);
    detest::expectPrefixesFail<FreeDERectangle>(block);

    FreeDESquare s(m.impl, 2);
    const auto sq = squareBlock({0, 0}, 2, pi / 4);
    ASSERT_EQ(sq.size(), 32u);
    detest::buildFeature(s, sq, {3});
    EXPECT_EQ(s.getWidth(), 2);
    EXPECT_EQ(s.getAngle(), pi / 4);
    // Before turning, corner 1 of this square lies at (1, -1). A turn of 45 degrees brings it onto
    // the x axis at distance sqrt(2).
    detest::expectPoint(s.getObjectByIndex(0)->getDrawVertex(1).getCoord(), {std::sqrt(2.0), 0}, 1e-12);
    out = s.writePropertyBlock();
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end()), sq);
    detest::expectPrefixesFail<FreeDESquare>(sq);
}

// Checks the size and centre after one drag. The first modifier keeps the centre fixed and the
// second keeps the proportions of the snapshot; without them the opposite corner or side stays
// where it was.
TEST(FreeDERectangle, DragTable) {
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        // Selects whether id is an index into the edges or into the vertices.
        bool edge;
        int id;
        DVec2 pointer;
        bool first, second;
        double width, height;
        DVec2 centre;
    };
    // When proportions are kept, the larger scale factor wins. A 4 by 2 rectangle with corner 0
    // pulled to (-2, -2) would plainly become 4 by 3, factors 1 and 1.5, so it becomes 6 by 3.
    // With a fixed centre the pointer sets half the size: (3, 2) gives 6 by 4. A side drag ignores
    // the pointer's position along the side, hence the stray 9 and 7. For a turned rectangle the
    // pointer is measured along its own axes.
    const Case cases[] = {
        {"corner 0", rectBlock({0, 0}, 2, 2, 0), false, 0, {-3, -2}, false, false, 4, 3, {-1, -0.5}},
        {"corner keeping 4 by 2", rectBlock({0, 0}, 4, 2, 0), false, 0, {-2, -2}, false, true, 6, 3, {-1, -0.5}},
        {"corner keeping, width wins", rectBlock({0, 0}, 4, 2, 0), false, 2, {5, 1.5}, false, true, 7, 3.5, {1.5, 0.75}},
        {"corner symmetric", rectBlock({0, 0}, 2, 2, 0), false, 2, {3, 2}, true, false, 6, 4, {0, 0}},
        {"corner symmetric keeping", rectBlock({0, 0}, 4, 2, 0), false, 2, {3, 3}, true, true, 12, 6, {0, 0}},
        {"side 1", rectBlock({0, 0}, 2, 2, 0), true, 1, {4, 9}, false, false, 5, 2, {1.5, 0}},
        {"side 1 keeping", rectBlock({0, 0}, 4, 2, 0), true, 1, {6, 9}, false, true, 8, 4, {2, 0}},
        {"side 0 symmetric", rectBlock({0, 0}, 2, 2, 0), true, 0, {7, -3}, true, false, 2, 6, {0, 0}},
        {"rotated corner", rectBlock({0, 0}, 2, 2, pi / 2), false, 2, {-2, 3}, false, false, 4, 3, {-0.5, 1}},
        // A zero snapshot size leaves no ratio to keep: the plain drag.
        {"zero width keeping", rectBlock({0, 0}, 0, 2, 0), false, 0, {-3, -2}, false, true, 3, 3, {-1.5, -0.5}},
        {"zero width symmetric keeping", rectBlock({0, 0}, 0, 2, 0), false, 2, {1, 2}, true, true, 2, 4, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDERectangle r(m.impl, 1);
        detest::buildFeature(r, c.block, {1});
        // The drag works from the size and centre saved here, so the snapshot has to come before
        // dragEntity.
        r.setPropertiesPreTransformation();
        FreeDERenderObject* o = r.getObjectByIndex(0);
        // Edge and vertex pointers have no common type for the conditional operator, so one branch
        // is cast to the shared base.
        const DEEntity* e = c.edge ? static_cast<const DEEntity*>(&o->getDrawEdge(c.id)) : &o->getDrawVertex(c.id);
        r.dragEntity(0, e, c.pointer, {0, 0}, c.first, c.second);
        EXPECT_NEAR(r.getWidth(), c.width, 1e-12);
        EXPECT_NEAR(r.getHeight(), c.height, 1e-12);
        detest::expectPoint(r.getCentre(), c.centre, 1e-12);
        // The drawing and the values agree.
        EXPECT_NEAR((o->getDrawVertex(0).getCoord() - o->getDrawVertex(2).getCoord()).norm(),
                    std::hypot(c.width, c.height), 1e-12);
        // There is no updateObjects call after the drag, so dragEntity itself must have refreshed
        // the corners and the centre vertex.
        detest::expectPoint(o->getDrawVertex(4).getCoord(), c.centre, 1e-12);
    }
}

TEST(FreeDERectangle, SquareDrags) {
    struct Case {
        const char* name;
        bool edge;
        int id;
        DVec2 pointer;
        bool first;
        double side;
        DVec2 centre;
    };
    // The larger of the two extents sets the side: corner 2 at (2, 4) is 3 and 5 away from the
    // fixed corner (-1, -1), giving side 5 and centre (1.5, 1.5). Pulling side 1 to x = 3 gives
    // side 4 with the left side fixed, while top and bottom each move out by 1. Dragging vertex 4
    // moves the square without resizing it.
    const Case cases[] = {
        {"corner", false, 2, {2, 4}, false, 5, {1.5, 1.5}},
        {"corner symmetric", false, 2, {1, 3}, true, 6, {0, 0}},
        {"side", true, 1, {3, 0.3}, false, 4, {1, 0}},
        {"side symmetric", true, 2, {0.2, 2}, true, 4, {0, 0}},
        {"centre", false, 4, {5, 5}, false, 2, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDESquare s(m.impl, 1);
        detest::buildFeature(s, squareBlock({0, 0}, 2, 0), {1});
        s.setPropertiesPreTransformation();
        FreeDERenderObject* o = s.getObjectByIndex(0);
        const DEEntity* e = c.edge ? static_cast<const DEEntity*>(&o->getDrawEdge(c.id)) : &o->getDrawVertex(c.id);
        s.dragEntity(0, e, c.pointer, {0, 0}, c.first, false);
        EXPECT_NEAR(s.getWidth(), c.side, 1e-12);
        detest::expectPoint(s.getCentre(), c.centre, 1e-12);
        EXPECT_NEAR((o->getDrawVertex(0).getCoord() - o->getDrawVertex(3).getCoord()).norm(), c.side, 1e-12);
    }
}

TEST(FreeDERectangle, SnappingAndMoves) {
    Managers m;
    FreeDERectangle r(m.impl, 1);
    detest::buildFeature(r, rectBlock({0, 0}, 2, 2, 0.3), {1});
    const FreeDERenderObject* o = r.getObjectByIndex(0);
    EXPECT_TRUE(r.allowSnapping(&o->getDrawVertex(4), false, true));
    EXPECT_FALSE(r.allowSnapping(&o->getDrawVertex(0), false, true));
    EXPECT_TRUE(r.allowSnapping(&o->getDrawEdge(0), true, false));
    EXPECT_FALSE(r.allowsVertexXYSnapping());
    r.setPropertiesPreTransformation();
    r.moveObject(0, {1, 2});
    // Repeating the same offset must not add up: the centre ends at (1, 2), not (2, 4), because
    // both moves start from the snapshot.
    r.moveObject(0, {1, 2});
    detest::expectPoint(r.getCentre(), {1, 2});
    EXPECT_EQ(r.getWidth(), 2);

    for (double angle : {pi / 4, pi / 6}) {
        SCOPED_TRACE(angle);
        FreeDESquare s(m.impl, 2);
        detest::buildFeature(s, squareBlock({0, 0}, 1, angle), {3});
        const FreeDERenderObject* so = s.getObjectByIndex(0);
        EXPECT_TRUE(s.allowSnapping(&so->getDrawVertex(4), false, false));
        // The centre may snap at either angle, but a corner or side of the square only at 45
        // degrees here. Exact comparison works because angle holds the very value pi / 4 from the
        // list.
        EXPECT_EQ(s.allowSnapping(&so->getDrawVertex(1), false, false), angle == pi / 4);
        EXPECT_EQ(s.allowSnapping(&so->getDrawEdge(1), false, false), angle == pi / 4);
    }
}

}  // namespace
