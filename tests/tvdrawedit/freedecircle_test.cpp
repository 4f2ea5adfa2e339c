// Tests of the free circle and sector: forms, drags, snapping and moves.
#include "freedecircle.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::Packed;
using qnvec::DVec2;

constexpr double pi = std::numbers::pi;

// Packs centre, radius, sweep and start angle as five doubles, angles in radians. The sweep comes
// before the start angle, so swapping the two gives a different sector without any error.
std::vector<unsigned char> circleBlock(DVec2 c, double r, double sweep, double start) {
    return Packed().d(c.x).d(c.y).d(r).d(sweep).d(start).bytes;
}

// For coordinates computed through sines and cosines, where a value such as cos(pi / 2) is not
// exactly zero.
void expectNear(const DVec2& a, const DVec2& b) { detest::expectPoint(a, b, 1e-12); }

TEST(FreeDECircle, BlockLayout) {
    Managers m;
    FreeDECircle f(m.impl, 1);
    // The five values all differ, so two fields read in the wrong order would show in the getters
    // below.
    const auto block = circleBlock({1, 2}, 3, 1, 0.5);
    ASSERT_EQ(block.size(), 40u);
    detest::buildFeature(f, block, {1});
    detest::expectPoint(f.getCentre(), {1, 2});
    EXPECT_EQ(f.getRadius(), 3);
    EXPECT_EQ(f.getSweep(), 1);
    EXPECT_EQ(f.getStartAngle(), 0.5);
    const auto out = f.writePropertyBlock();
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end()), block);
    detest::expectPrefixesFail<FreeDECircle>(block);
}

TEST(FreeDECircle, FullCircleAndSectorForms) {
    Managers m;
    FreeDECircle full(m.impl, 1);
    // A sweep of 2 pi selects the full circle: four rim vertices, the centre as auxiliary vertex
    // 4, and four arcs.
    detest::buildFeature(full, circleBlock({0, 0}, 2, 2 * pi, 0), {1});
    const FreeDERenderObject* o = full.getObjectByIndex(0);
    ASSERT_EQ(o->getNumberOfDrawVertices(), 5);
    ASSERT_EQ(o->getNumberOfDrawEdges(), 4);
    EXPECT_TRUE(o->getDrawVertex(4).isAuxiliary());
    // With start angle 0 the rim vertices go counter-clockwise from the point opposite the start:
    // 180, 270, 0 and 90 degrees. Vertex 2 is therefore the one at the start angle.
    expectNear(o->getDrawVertex(0).getCoord(), {-2, 0});
    expectNear(o->getDrawVertex(1).getCoord(), {0, -2});
    expectNear(o->getDrawVertex(2).getCoord(), {2, 0});
    expectNear(o->getDrawVertex(3).getCoord(), {0, 2});
    // Clockwise quarter arcs: edge 0 runs from vertex 1 to vertex 0, and so on.
    const int ends[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    for (int e = 0; e < 4; ++e) {
        SCOPED_TRACE(e);
        const FreeDEEdge& edge = o->getDrawEdge(e);
        EXPECT_TRUE(edge.isCircular());
        EXPECT_EQ(edge.getStartVertex(), ends[e][0]);
        EXPECT_EQ(edge.getEndVertex(), ends[e][1]);
        DVec2 p, d;
        // The circle is centred on the origin, so the norm of an arc's middle point is its radius.
        edge.evalPosDir(0.5 * (edge.getStartParam() + edge.getEndParam()), p, d);
        EXPECT_NEAR(p.norm(), 2, 1e-12);
    }
    EXPECT_FALSE(full.allowsVertexXYSnapping());

    FreeDECircle sector(m.impl, 2);
    // 6.28 is only about 0.003 short of 2 pi and still makes a sector, with start, end and centre
    // as vertices and the arc and two radii as edges.
    detest::buildFeature(sector, circleBlock({1, 1}, 1, 6.28, 0), {3});
    const FreeDERenderObject* s = sector.getObjectByIndex(0);
    EXPECT_EQ(s->getNumberOfDrawVertices(), 3);
    EXPECT_EQ(s->getNumberOfDrawEdges(), 3);
    expectNear(s->getDrawVertex(0).getCoord(), {2, 1});
    expectNear(s->getDrawVertex(2).getCoord(), {1, 1});
    EXPECT_TRUE(s->getDrawEdge(0).isCircular());
    EXPECT_TRUE(s->getDrawEdge(1).isStraight());
    EXPECT_TRUE(sector.allowsVertexXYSnapping());
}

TEST(FreeDECircle, SectorEndDragsKeepTheOtherEnd) {
    Managers m;
    FreeDECircle f(m.impl, 1);
    detest::buildFeature(f, circleBlock({0, 0}, 1, pi / 2, 0), {1});
    FreeDERenderObject* o = f.getObjectByIndex(0);
    f.setPropertiesPreTransformation();
    // The start point to 45 degrees at radius 2: the end stays at 90 degrees.
    f.dragEntity(0, &o->getDrawVertex(0), {std::sqrt(2.0), std::sqrt(2.0)}, {1, 0}, false, false);
    // The pointer is at distance 2 and 45 degrees. The end keeps its angle of 90 degrees, so the
    // sweep shrinks to 45, but it shares the radius and moves out to (0, 2).
    EXPECT_NEAR(f.getRadius(), 2, 1e-12);
    EXPECT_NEAR(f.getStartAngle(), pi / 4, 1e-12);
    EXPECT_NEAR(f.getSweep(), pi / 4, 1e-12);
    expectNear(o->getDrawVertex(1).getCoord(), {0, 2});
    // The end point to 180 degrees: the start angle stays.
    f.restorePropertiesPreTransformation();
    // After the restore the sector is again the quarter of radius 1 from angle 0, so an end at 180
    // degrees gives a sweep of pi.
    f.dragEntity(0, &o->getDrawVertex(1), {-1, 0}, {0, 1}, false, false);
    EXPECT_NEAR(f.getStartAngle(), 0, 1e-12);
    EXPECT_NEAR(f.getSweep(), pi, 1e-12);
    // The arc changes the radius only; the centre moves the whole sector.
    f.dragEntity(0, &o->getDrawEdge(0), {0, 3}, {0, 1}, false, false);
    EXPECT_NEAR(f.getRadius(), 3, 1e-12);
    EXPECT_NEAR(f.getSweep(), pi, 1e-12);
    f.dragEntity(0, &o->getDrawVertex(2), {5, 5}, {0, 0}, false, false);
    detest::expectPoint(f.getCentre(), {5, 5});
    // The radius is 3 from the arc drag and the start angle 0, so the start point is (5 + 3, 5).
    expectNear(o->getDrawVertex(0).getCoord(), {8, 5});
}

TEST(FreeDECircle, FullCircleDragsAndSnapping) {
    Managers m;
    FreeDECircle f(m.impl, 1);
    detest::buildFeature(f, circleBlock({0, 0}, 1, 2 * pi, 0), {1});
    FreeDERenderObject* o = f.getObjectByIndex(0);
    // A quadrant vertex takes the pointer's projection on its direction.
    f.dragEntity(0, &o->getDrawVertex(3), {5, -3}, {0, 1}, false, false);
    // Vertex 3 lies in direction (0, 1), on which (5, -3) projects to -3. The radius takes the
    // absolute value, and the sideways 5 has no effect.
    EXPECT_NEAR(f.getRadius(), 3, 1e-12);
    // An arc takes the pointer's full distance from the centre instead: (3, 4) gives 5.
    f.dragEntity(0, &o->getDrawEdge(2), {3, 4}, {0, 3}, false, false);
    EXPECT_NEAR(f.getRadius(), 5, 1e-12);
    f.dragEntity(0, &o->getDrawVertex(4), {1, 1}, {0, 0}, false, false);
    expectNear(o->getDrawVertex(2).getCoord(), {6, 1});

    struct Case {
        double start;
        bool rimSnaps;
    };
    // Start angles 0 and pi / 2 put the rim vertices on the axes through the centre, while 0.3
    // turns them off the axes. Rim vertices and arcs then stop snapping, but the centre still
    // does.
    for (const Case& c : {Case{0, true}, Case{pi / 2, true}, Case{0.3, false}}) {
        SCOPED_TRACE(c.start);
        FreeDECircle g(m.impl, 2);
        detest::buildFeature(g, circleBlock({0, 0}, 1, 2 * pi, c.start), {3});
        const FreeDERenderObject* go = g.getObjectByIndex(0);
        EXPECT_TRUE(g.allowSnapping(&go->getDrawVertex(4), false, false));
        EXPECT_EQ(g.allowSnapping(&go->getDrawVertex(0), false, false), c.rimSnaps);
        EXPECT_EQ(g.allowSnapping(&go->getDrawEdge(1), false, false), c.rimSnaps);
    }
}

TEST(FreeDECircle, MovesWholeByTheSnapshot) {
    Managers m;
    FreeDECircle f(m.impl, 1);
    detest::buildFeature(f, circleBlock({1, 1}, 1, 1, 0), {1});
    MoveState ms;
    // Vertex 0 is entered beforehand to show that registering the circle as a whole also clears
    // vertex ids already in the entry.
    ms.getEntry(&f).vertexIds.insert(0);
    f.addEntitiesToMove(0, {}, {0}, ms);
    EXPECT_EQ(ms.getEntry(&f).objectIndices, (qnvec::Vector<int>{0}));
    EXPECT_TRUE(ms.getEntry(&f).vertexIds.empty());
    f.setPropertiesPreTransformation();
    f.moveObject(0, {2, 3});
    // The same offset twice gives (1, 1) + (2, 3) = (3, 4), not (5, 7): an offset counts from the
    // snapshot, not from the last step.
    f.moveObject(0, {2, 3});
    detest::expectPoint(f.getCentre(), {3, 4});
    EXPECT_EQ(f.getRadius(), 1);
}

}  // namespace
