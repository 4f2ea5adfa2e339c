// Tests of the free circular arc: block against Python's struct, parts and sense, the drag
// table with and without the first modifier, degenerate steps, moves and the manager's report.
#include "freedecirculararc.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::Packed;
using detest::part;
using qnvec::DVec2;

constexpr double pi = std::numbers::pi;

// Packs centre, radius, start angle, end angle and the sense: five doubles and an integer, 44
// bytes. Unlike the circle's block it holds the end angle, not a sweep, so the sense decides which
// of the two arcs between the ends is meant.
std::vector<unsigned char> arcBlock(DVec2 c, double r, double start, double end, int clockwise) {
    return Packed().d(c.x).d(c.y).d(r).d(start).d(end).i(clockwise).bytes;
}

// The unit quarter from angle 0 to pi / 2, counter-clockwise.
const std::vector<unsigned char> quarter = arcBlock({0, 0}, 1, 0, pi / 2, 0);

// The point of a circle at an angle, worked out apart from the feature so that the drawing can be
// checked against it.
DVec2 at(DVec2 c, double r, double angle) { return c + DVec2(std::cos(angle), std::sin(angle)) * r; }

TEST(FreeDECircularArc, BlockAndParts) {
    const auto block = detest::pyStruct("5di", {1, 2, 3, 0.5, 2, 1});
    ASSERT_EQ(block, arcBlock({1, 2}, 3, 0.5, 2, 1));
    ASSERT_EQ(block.size(), 44u);
    detest::expectPrefixesFail<FreeDECircularArc>(block);

    // Both passes use the same end points, so only the sense tells the two arcs apart.
    for (int clockwise : {0, 1}) {
        SCOPED_TRACE(clockwise);
        Managers m;
        FreeDECircularArc f(m.impl, 1);
        const auto b = arcBlock({1, 2}, 3, 0.5, 2, clockwise);
        detest::buildFeature(f, b, {1});
        const auto out = f.writePropertyBlock();
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end()), b);
        const FreeDERenderObject* o = f.getObjectByIndex(0);
        // The vertices are start, end and the auxiliary centre. Edge 0 is the arc, and edges 1 and
        // 2 are the radii from the centre to the start and the end; only the arc counts as
        // primary.
        ASSERT_EQ(o->getNumberOfDrawVertices(), 3);
        ASSERT_EQ(o->getNumberOfDrawEdges(), 3);
        EXPECT_EQ(o->getPrimaryVertexCount(), 2);
        EXPECT_EQ(o->getPrimaryEdgeCount(), 1);
        EXPECT_TRUE(o->getDrawVertex(2).isAuxiliary());
        detest::expectPoint(o->getDrawVertex(0).getCoord(), at({1, 2}, 3, 0.5), 1e-15);
        detest::expectPoint(o->getDrawVertex(1).getCoord(), at({1, 2}, 3, 2), 1e-15);
        detest::expectPoint(o->getDrawVertex(2).getCoord(), {1, 2});
        EXPECT_EQ(o->getDrawEdge(1).getStartVertex(), 2);
        EXPECT_EQ(o->getDrawEdge(1).getEndVertex(), 0);
        EXPECT_EQ(o->getDrawEdge(2).getEndVertex(), 1);
        ASSERT_TRUE(o->getDrawEdge(0).isCircular());
        // The middle of the arc lies on the side its sense gives.
        DVec2 mid, dir;
        o->getDrawEdge(0).evalPosDir(0.5, mid, dir);
        // Halfway between 0.5 and 2 is 1.25. The clockwise arc goes round the other way, so its
        // middle is half a turn further on.
        detest::expectPoint(mid, at({1, 2}, 3, clockwise ? 1.25 + pi : 1.25), 1e-9);
        EXPECT_EQ(f.getStartVertex(), &o->getDrawVertex(0));
        EXPECT_EQ(f.getEndVertex(), &o->getDrawVertex(1));
        EXPECT_TRUE(f.isCircularArc());
        f.setPropertiesPreTransformation();
        f.moveObject(0, {1, 1});
        // The feature has moved by (1, 1), but the original end points stay those of the snapshot.
        detest::expectPoint(f.getOrigStartVertexCoord(), at({1, 2}, 3, 0.5), 1e-15);
        detest::expectPoint(f.getOrigEndVertexCoord(), at({1, 2}, 3, 2), 1e-15);
    }
}

TEST(FreeDECircularArc, DragTable) {
    // One drag of the unit quarter and the arc expected after it. edge and id pick the dragged
    // part, and first is the first modifier.
    struct Case {
        const char* name;
        bool edge;
        int id;
        DVec2 pointer;
        bool first;
        DVec2 centre;
        double radius, start, end;
        int clockwise;
    };
    // The radius when the centre goes to (2, 2) and the arc still passes through (1, 0) and (0,
    // 1): the square root of 1 + 4.
    const double s5 = std::sqrt(5.0);
    // Past the pivot, the end (0, 1) and its vertical radius stay, so the centre is (0, k) with 1
    // + (3 - k)^2 = (k - 1)^2. That gives k = 2.25 and radius 1.25, and the end now lies below the
    // centre, at -pi / 2. An angle of 180 degrees is expected as -pi, not pi. Along the bisector,
    // the end radius dragged to (1, 0) projects onto the line y = x and puts the centre at (0.5,
    // 0.5).
    const Case cases[] = {
        {"start vertex", false, 0, {0, -2}, false, {0, 0}, 2, -pi / 2, pi / 2, 0},
        {"end vertex", false, 1, {-3, 0}, false, {0, 0}, 3, 0, -pi, 0},
        {"centre", false, 2, {1, 1}, false, {1, 1}, 1, 0, pi / 2, 0},
        {"arc inside the sweep", true, 0, {2, 2}, false, {0, 0}, std::sqrt(8.0), 0, pi / 2, 0},
        {"arc outside the sweep turns clockwise", true, 0, {-1, -1}, false, {0, 0}, std::sqrt(2.0), 0, pi / 2, 1},
        {"start radius", true, 1, {0, -1}, false, {0, 0}, 1, -pi / 2, pi / 2, 0},
        {"end radius", true, 2, {-1, 0}, false, {0, 0}, 1, 0, -pi, 0},
        // With the first modifier the other end point and its radius direction stay.
        {"start vertex on the circle", false, 0, {0, -1}, true, {0, 0}, 1, -pi / 2, pi / 2, 0},
        {"start vertex past the pivot", false, 0, {1, 3}, true, {0, 2.25}, 1.25, std::atan2(0.75, 1), -pi / 2, 0},
        {"end vertex on the circle", false, 1, {-1, 0}, true, {0, 0}, 1, 0, -pi, 0},
        {"centre along the bisector", false, 2, {2, 2}, true, {2, 2}, s5, std::atan2(-2, -1), std::atan2(-1, -2), 0},
        {"start radius along the bisector", true, 1, {2, 2}, true, {2, 2}, s5, std::atan2(-2, -1), std::atan2(-1, -2),
         0},
        {"end radius along the bisector", true, 2, {1, 0}, true, {0.5, 0.5}, std::sqrt(0.5), -pi / 4, 3 * pi / 4, 0},
        {"arc through three points", true, 0, {-1, 0}, true, {0, 0}, 1, 0, pi / 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDECircularArc f(m.impl, 1);
        detest::buildFeature(f, quarter, {1});
        FreeDERenderObject* o = f.getObjectByIndex(0);
        f.setPropertiesPreTransformation();
        // The drag starts at (0, 0), the quarter's centre, so for the centre and the radii the
        // pointer is also the offset.
        f.dragEntity(0, part(o, c.edge, c.id), c.pointer, {0, 0}, c.first, false);
        detest::expectPoint(f.getCentre(), c.centre, 1e-12);
        EXPECT_NEAR(f.getRadius(), c.radius, 1e-12);
        EXPECT_NEAR(f.getStartAngle(), c.start, 1e-12);
        EXPECT_NEAR(f.getEndAngle(), c.end, 1e-12);
        EXPECT_EQ(f.isClockwise(), c.clockwise);
        // The drawing agrees with the values.
        detest::expectPoint(o->getDrawVertex(2).getCoord(), c.centre, 1e-12);
        detest::expectPoint(o->getDrawVertex(0).getCoord(), at(c.centre, c.radius, c.start), 1e-12);
        detest::expectPoint(o->getDrawVertex(1).getCoord(), at(c.centre, c.radius, c.end), 1e-12);
        // With the modifier a dragged end point has to land on the pointer itself, so no tolerance
        // is passed here. The centre is left out because it may only slide along the bisector.
        if (c.first && !c.edge && c.id < 2) detest::expectPoint(o->getDrawVertex(c.id).getCoord(), c.pointer);
    }
}

TEST(FreeDECircularArc, DegenerateStepsKeepTheOldArc) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Its end point (1, 0) and the tangent there are exact.
    const auto lower = arcBlock({0, 0}, 1, -pi / 2, 0, 0);
    // Each row is a drag for which no arc exists; block is both the arc before it and the one
    // expected after it.
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        bool edge;
        int id;
        DVec2 pointer;
        bool first;
    };
    // With one end and its tangent fixed, the centre lies on the normal there. For a pointer on
    // the tangent, as (1, 2) is for the end (1, 0), no point of that normal is equally far from
    // both. A pointer on an end point leaves two points where three are needed for a circle. The
    // centre dragged to (1, 0) is refused, though DragTable's end radius accepts the same pointer.
    const Case cases[] = {
        {"start vertex on the tangent at the end point", lower, false, 0, {1, 2}, true},
        {"end vertex on the tangent at the start point", quarter, false, 1, {1, -4}, true},
        {"arc pointer on an end point", quarter, true, 0, {1, 0}, true},
        {"centre dragged onto the start point", quarter, false, 2, {1, 0}, true},
        {"NaN pointer", quarter, false, 0, {nan, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDECircularArc f(m.impl, 1);
        detest::buildFeature(f, c.block, {1});
        FreeDERenderObject* o = f.getObjectByIndex(0);
        // The drawn vertices are kept as well, because a refused step must leave both the values
        // and the drawing as they were.
        std::vector<DVec2> drawn;
        for (int v = 0; v < 3; ++v) drawn.push_back(o->getDrawVertex(v).getCoord());
        f.setPropertiesPreTransformation();
        f.dragEntity(0, part(o, c.edge, c.id), c.pointer, {0, 0}, c.first, false);
        const auto got = f.writePropertyBlock();
        EXPECT_EQ(std::vector<unsigned char>(got.begin(), got.end()), c.block);
        for (int v = 0; v < 3; ++v) detest::expectPoint(o->getDrawVertex(v).getCoord(), drawn[v]);
    }
}

TEST(FreeDECircularArc, MovesAndSnapping) {
    struct Case {
        const char* name;
        std::vector<int> edges, vertices;
        bool whole;
    };
    // A single end can move alone. Both ends, the centre or any edge select the arc as a whole.
    const Case cases[] = {
        {"one end", {}, {0}, false},
        {"both ends", {}, {0, 1}, true},
        {"the centre alone", {}, {2}, true},
        {"an edge", {1}, {}, true},
    };
    Managers m;
    FreeDECircularArc f(m.impl, 1);
    detest::buildFeature(f, quarter, {1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The feature is shared by all rows, so each needs a fresh MoveState or it would see the
        // entries of the row before.
        MoveState ms;
        f.addEntitiesToMove(0, {c.edges.begin(), c.edges.end()}, {c.vertices.begin(), c.vertices.end()}, ms);
        // The two forms exclude each other: a whole move has the object index and no vertex ids, a
        // partial one has vertex ids and no index.
        EXPECT_EQ(ms.getEntry(&f).objectIndices.size(), c.whole ? 1u : 0u);
        EXPECT_EQ(ms.getEntry(&f).vertexIds.empty(), c.whole);
    }
    const FreeDERenderObject* o = f.getObjectByIndex(0);
    EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(2), false, true));
    // The first flag stops the centre from snapping but not the end points; the second does not
    // stop the centre.
    EXPECT_FALSE(f.allowSnapping(&o->getDrawVertex(2), true, false));
    EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(0), true, false));
    EXPECT_FALSE(f.allowSnapping(&o->getDrawEdge(0), false, false));

    f.setPropertiesPreTransformation();
    f.moveObject(0, {2, 3});
    // Repeating the offset leaves the centre at (2, 3) and not (4, 6), since it is applied to the
    // snapshot.
    f.moveObject(0, {2, 3});
    detest::expectPoint(f.getCentre(), {2, 3});
    EXPECT_EQ(f.getRadius(), 1);
    // An offset that is not finite is ignored, and the arc stays where the last valid move put it.
    f.moveObject(0, {std::numeric_limits<double>::infinity(), 0});
    detest::expectPoint(f.getCentre(), {2, 3});
}

TEST(FreeDECircularArc, ManagerReportsTheBlock) {
    // The same drag as the first row of DragTable, now through the manager: the start goes to (0,
    // -2), so the radius becomes 2 and the start angle -pi / 2.
    const auto reported = detest::reportAfterVertexDrag(CircularArc, quarter, {0, -2});
    EXPECT_EQ(reported, detest::pyStruct("5di", {0, 0, 2, -pi / 2, pi / 2, 0}));
}

}  // namespace
