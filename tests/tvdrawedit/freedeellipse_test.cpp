// Tests of the free ellipse and elliptic sector: the block, exact conic arcs, drags, the
// rejected degenerate steps, snapping and moves.
#include "freedeellipse.h"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "drawedittestutil.h"

namespace {

using detest::Managers;
using detest::Packed;
using detest::blockOf;
using qnvec::DVec2;

constexpr double pi = std::numbers::pi;

// Packs the six doubles in the order centre x, centre y, first semi-axis, second semi-axis, sweep,
// rotation, which makes 48 bytes. Angles are in radians. BlockLayout checks this order, and the
// other tests of the ellipse build their input through it.
std::vector<unsigned char> ellipseBlock(DVec2 c, double a, double b, double sweep, double rotation) {
    return Packed().d(c.x).d(c.y).d(a).d(b).d(sweep).d(rotation).bytes;
}

void expectNear(const DVec2& a, const DVec2& b, double tol = 1e-12) { detest::expectPoint(a, b, tol); }

// The point in the ellipse's own frame (first axis along x).
DVec2 toFrame(const DVec2& p, DVec2 c, double rotation) {
    // Shifts to the centre first and then turns by minus the rotation. With the centre at (0, 0)
    // and a rotation of pi / 2, the point (0, 2) becomes (2, 0).
    const DVec2 d = p - c;
    return {std::cos(rotation) * d.x + std::sin(rotation) * d.y, -std::sin(rotation) * d.x + std::cos(rotation) * d.y};
}

// Zero on the ellipse, negative inside and positive outside, relative to the axes rather than a
// distance: with semi-axes 2 and 1 the point (2, 1) gives 1 + 1 - 1 = 1. Both semi-axes must be
// nonzero.
double conicResidual(const DVec2& p, DVec2 c, double a, double b, double rotation) {
    const DVec2 q = toFrame(p, c, rotation);
    return q.x * q.x / (a * a) + q.y * q.y / (b * b) - 1;
}

// The unit tangent of the ellipse at a point of it, counter-clockwise.
DVec2 ellipseTangent(const DVec2& p, DVec2 c, double a, double b, double rotation) {
    const DVec2 q = toFrame(p, c, rotation);
    // The derivative of (a cos u, b sin u) is (-a sin u, b cos u); with cos u = q.x / a and sin u
    // = q.y / b it needs no angle. At (2, 0) with semi-axes 2 and 1 it gives (0, 1), so it points
    // counter-clockwise.
    const DVec2 t(-q.y * a / b, q.x * b / a);
    // Turns the tangent back out of the ellipse's frame, the inverse of the rotation in toFrame. A
    // direction has no position, so the centre is not added.
    const DVec2 w(std::cos(rotation) * t.x - std::sin(rotation) * t.y, std::sin(rotation) * t.x + std::cos(rotation) * t.y);
    return w / w.norm();
}

// All six values differ, so two swapped fields cannot go unnoticed. The comparisons are exact
// because the doubles are only stored and read back, and writing the feature out must give the
// same bytes again.
TEST(FreeDEEllipse, BlockLayout) {
    Managers m;
    FreeDEEllipse f(m.impl, 1);
    const auto block = ellipseBlock({1, 2}, 3, 4, 5, 6);
    ASSERT_EQ(block.size(), 48u);
    detest::buildFeature(f, block, {1});
    detest::expectPoint(f.getCentre(), {1, 2});
    EXPECT_EQ(f.getSemiAxis1(), 3);
    EXPECT_EQ(f.getSemiAxis2(), 4);
    EXPECT_EQ(f.getSweep(), 5);
    EXPECT_EQ(f.getRotation(), 6);
    EXPECT_EQ(f.getPropertiesStreamSize(), 48u);
    EXPECT_EQ(blockOf(f), block);
    detest::expectPrefixesFail<FreeDEEllipse>(block);
}

// A sweep of exactly 2 pi already counts as a full ellipse: five vertices and four quarter arcs
// instead of the three vertices of a sector.
TEST(FreeDEEllipse, FullEllipseIsFourExactQuarters) {
    Managers m;
    FreeDEEllipse f(m.impl, 1);
    detest::buildFeature(f, ellipseBlock({0, 0}, 2, 1, 2 * pi, 0), {1});
    const FreeDERenderObject* o = f.getObjectByIndex(0);
    ASSERT_EQ(o->getNumberOfDrawVertices(), 5);
    ASSERT_EQ(o->getNumberOfDrawEdges(), 4);
    // The axis ends come in the order -first, -second, +first, +second, with the centre last. The
    // drag tests use the same vertex ids.
    const DVec2 ends[5] = {{-2, 0}, {0, -1}, {2, 0}, {0, 1}, {0, 0}};
    for (int v = 0; v < 5; ++v) expectNear(o->getDrawVertex(v).getCoord(), ends[v]);
    EXPECT_TRUE(o->getDrawVertex(4).isAuxiliary());
    EXPECT_FALSE(f.allowsVertexXYSnapping());
    // Edge 0 from vertex 1 to 0 about the corner (-2, -1) with weight 1/sqrt 2: the start
    // derivative of a rational quadratic is 2 w (Q - P0).
    const FreeDEEdge& e0 = o->getDrawEdge(0);
    EXPECT_EQ(e0.getStartVertex(), 1);
    EXPECT_EQ(e0.getEndVertex(), 0);
    DVec2 p, d1, d2;
    // Here P0 is vertex 1 at (0, -1), so Q - P0 = (-2, 0), and 2 w = sqrt 2 gives the expected (-2
    // sqrt 2, 0). A wrong weight would change this length even where the direction stays right.
    e0.evalEdge2(0, p, d1, d2);
    expectNear(d1, DVec2(-2, 0) * std::numbers::sqrt2);

    // Rotated and shifted: every quarter lies on the ellipse and leaves its vertices along
    // the analytic tangents.
    const DVec2 c(1, -2);
    const double a = 3, b = 1.25, r = 0.7;
    FreeDEEllipse g(m.impl, 2);
    // The sweep of 7 lies beyond 2 pi (about 6.283) and must draw a full ellipse as well.
    detest::buildFeature(g, ellipseBlock(c, a, b, 7, r), {3});
    const FreeDERenderObject* go = g.getObjectByIndex(0);
    // The fixed seed repeats the same parameters on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    // Start and end vertex of each quarter. Edge 0 goes from the negative second axis end to the
    // negative first one, from 270 to 180 degrees in the ellipse's frame, and the other three
    // continue around the ellipse in the same sense.
    const int quarter[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FreeDEEdge& e = go->getDrawEdge(i);
        EXPECT_EQ(e.getStartVertex(), quarter[i][0]);
        EXPECT_EQ(e.getEndVertex(), quarter[i][1]);
        for (int k = 0; k < 20; ++k) {
            DVec2 q, dir;
            e.evalPosDir(unit(rng), q, dir);
            EXPECT_NEAR(conicResidual(q, c, a, b, r), 0, 1e-12);
        }
        // The quarters run clockwise.
        for (double t : {0.0, 1.0}) {
            DVec2 q, dir;
            e.evalPosDir(t, q, dir);
            expectNear(q, go->getDrawVertex(quarter[i][t == 0 ? 0 : 1]).getCoord(), 1e-12);
            // ellipseTangent points counter-clockwise, hence the sign. The comparison with a unit
            // vector also checks that evalPosDir returns a normalised direction.
            expectNear(dir, ellipseTangent(q, c, a, b, r) * -1.0, 1e-12);
        }
    }
}

// A sector has three vertices, namely arc start, arc end and centre, and its edge 0 is the whole
// arc as one rational quadratic, even for sweeps above pi. That takes a negative weight, so the
// cases cover sweeps on both sides of pi and at pi itself.
TEST(FreeDEEllipse, SectorArcsAreExactConics) {
    struct Case {
        double a, b, sweep;
        // The start derivative 2 w (Q - P0) and the middle-parameter point, unrotated about
        // (0, 0); NaN where only the conic is checked.
        DVec2 startDerivative, middle;
    };
    const double nan = std::nan("");
    const double h = std::numbers::sqrt2 / 2;
    // The middle points follow from (P0 + 2 w Q + P2) / (2 + 2 w). For the sweep 3 pi / 2, P0 =
    // (1, 0), P2 = (0, -1), Q = (1, -1) and 2 w = -1.4142 give (-0.4142, 0.4142) / 0.5858 =
    // (-0.7071, 0.7071). The start derivative is -1.4142 * (0, -1) = (0, 1.4142): the two minus
    // signs cancel and the arc still leaves counter-clockwise.
    const Case cases[] = {
        // Q (1, 1), w 1/sqrt 2.
        {1, 1, pi / 2, {0, std::numbers::sqrt2}, {h, h}},
        // Q (1, -1), w -1/sqrt 2: the middle parameter lands at 135 degrees.
        {1, 1, 3 * pi / 2, {0, std::numbers::sqrt2}, {-h, h}},
        // The end tangents are parallel up to rounding: a far Q with a tiny weight still
        // traces the half ellipse.
        {2, 1, pi, {nan, nan}, {0, 1}},
        {3, 1.5, 0.3, {nan, nan}, {nan, nan}},
        {3, 1.5, 2, {nan, nan}, {nan, nan}},
        {0.5, 2, 4.9, {nan, nan}, {nan, nan}},
        {3, 1.5, 6.2, {nan, nan}, {nan, nan}},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sweep);
        for (const double r : {0.0, 0.9}) {
            SCOPED_TRACE(r);
            // The rotated pass also shifts the centre, so that an error in combining the two shows
            // up. Comparing r exactly is fine because it is one of the two literals above.
            const DVec2 c = r == 0 ? DVec2(0, 0) : DVec2(-1, 2);
            Managers m;
            FreeDEEllipse f(m.impl, 1);
            detest::buildFeature(f, ellipseBlock(c, k.a, k.b, k.sweep, r), {1});
            const FreeDERenderObject* o = f.getObjectByIndex(0);
            ASSERT_EQ(o->getNumberOfDrawVertices(), 3);
            const FreeDEEdge& arc = o->getDrawEdge(0);
            EXPECT_EQ(arc.getCurveType(), FreeDEEdge::Spline);
            for (int n = 0; n < 20; ++n) {
                DVec2 q, dir;
                arc.evalPosDir(unit(rng), q, dir);
                EXPECT_NEAR(conicResidual(q, c, k.a, k.b, r), 0, 1e-12);
            }
            // The arc starts on the first axis and ends at geometric angle sweep.
            const DVec2 s = toFrame(o->getDrawVertex(0).getCoord(), c, r);
            const DVec2 e = toFrame(o->getDrawVertex(1).getCoord(), c, r);
            expectNear(s, {k.a, 0});
            // The cross product puts the end on the line at angle sweep, and the positive dot
            // product below rules out the opposite side. The sweep is the angle seen from the
            // centre, not the ellipse parameter: for semi-axes 3 and 1.5 and sweep 2 the end is
            // near (-0.669, 1.462), while the parameter 2 would give (-1.248, 1.364).
            EXPECT_NEAR(std::cos(k.sweep) * e.y - std::sin(k.sweep) * e.x, 0, 1e-12);
            EXPECT_GT(std::cos(k.sweep) * e.x + std::sin(k.sweep) * e.y, 0);
            expectNear(o->getDrawVertex(2).getCoord(), c);
            for (double t : {0.0, 1.0}) {
                DVec2 q, dir;
                arc.evalPosDir(t, q, dir);
                // No sign change here: the sector's arc runs counter-clockwise, against the sense
                // of the full ellipse's quarters.
                expectNear(dir, ellipseTangent(q, c, k.a, k.b, r), 1e-9);
            }
            // Both radii start at the centre: edge 1 leads to the arc end and edge 2 to the arc
            // start. SectorDrags relies on these ids.
            EXPECT_EQ(o->getDrawEdge(1).getStartVertex(), 2);
            EXPECT_EQ(o->getDrawEdge(1).getEndVertex(), 1);
            EXPECT_EQ(o->getDrawEdge(2).getStartVertex(), 2);
            EXPECT_EQ(o->getDrawEdge(2).getEndVertex(), 0);
            // The table holds the derivative and the middle point for the unrotated ellipse about
            // (0, 0) only.
            if (r != 0) continue;
            DVec2 p, d1, d2;
            if (!std::isnan(k.startDerivative.x)) {
                arc.evalEdge2(0, p, d1, d2);
                expectNear(d1, k.startDerivative);
            }
            if (!std::isnan(k.middle.x)) {
                arc.evalPosDir(0.5, p, d1);
                expectNear(p, k.middle);
            }
        }
    }
}

// Drags of a full ellipse of semi-axes 2 and 1 about (0, 0), rotation 0.
TEST(FreeDEEllipse, FullEllipseDrags) {
    struct Case {
        const char* name;
        bool vertex;
        int id;
        DVec2 start, pointer;
        bool keepRatio;
        double a, b;
        DVec2 centre;
    };
    // The point at parameter 3.5, about (-1.873, -0.351). It lies on edge 0, close to its end at
    // (-2, 0) and far from the one at (0, -1), which selects the first axis for scaling.
    const DVec2 rim(2 * std::cos(3.5), std::sin(3.5));
    // An axis end takes the absolute value of the pointer's projection on its axis: (5, 3) on axis
    // end 1 gives 3, although that end lies at negative y. An edge multiplies instead: rim * 2
    // gives the factor 2 and 2 * 2 = 4. Keeping the ratio scales the other semi-axis by the same
    // quotient, so 2 to 4 takes 1 to 2.
    const Case cases[] = {
        {"axis end 2 out to 4", true, 2, {2, 0}, {4, 0.5}, false, 4, 1, {0, 0}},
        {"the same keeping the ratio", true, 2, {2, 0}, {4, 0.5}, true, 4, 2, {0, 0}},
        {"axis end 1 takes the projection", true, 1, {0, -1}, {5, 3}, false, 2, 3, {0, 0}},
        {"axis end 3 keeping the ratio", true, 3, {0, 1}, {0, -0.5}, true, 1, 0.5, {0, 0}},
        {"centre", true, 4, {0, 0}, {1, 2}, false, 2, 1, {1, 2}},
        // Grabbed near the first axis' negative end: the first axis scales, by the pointer's
        // distance along it over the start's.
        {"edge near axis end 0", false, 0, rim, rim * 2.0, false, 4, 1, {0, 0}},
        {"the same keeping the ratio", false, 0, rim, rim * 2.0, true, 4, 2, {0, 0}},
        {"edge across the centre takes the absolute value", false, 0, rim, rim * -1.0, false, 2, 1, {0, 0}},
        {"edge near axis end 3", false, 2, {0.2, 0.99}, {0.2, 3}, false, 2, 3.0 / 0.99, {0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Managers m;
        FreeDEEllipse f(m.impl, 1);
        detest::buildFeature(f, ellipseBlock({0, 0}, 2, 1, 2 * pi, 0), {1});
        // Fetched before the drag and read again after it, so the checks of the coordinates at the
        // end need the drawing to be updated in the same object.
        FreeDERenderObject* o = f.getObjectByIndex(0);
        const DEEntity* part = k.vertex ? static_cast<const DEEntity*>(&o->getDrawVertex(k.id)) : &o->getDrawEdge(k.id);
        // The order matters: first the properties are put aside, then the start point is
        // announced, and then the drag step works out its values against that snapshot.
        f.setPropertiesPreTransformation();
        f.preDragEntity(k.start);
        f.dragEntity(0, part, k.pointer, k.start, false, k.keepRatio);
        EXPECT_NEAR(f.getSemiAxis1(), k.a, 1e-12);
        EXPECT_NEAR(f.getSemiAxis2(), k.b, 1e-12);
        expectNear(f.getCentre(), k.centre);
        // Redrawn.
        expectNear(o->getDrawVertex(2).getCoord(), k.centre + DVec2(k.a, 0));
        expectNear(o->getDrawVertex(3).getCoord(), k.centre + DVec2(0, k.b));
    }
}

// Drags of a sector of semi-axes 2 and 1 about (0, 0) with sweep pi / 2 and rotation 0.
TEST(FreeDEEllipse, SectorDrags) {
    Managers m;
    FreeDEEllipse f(m.impl, 1);
    detest::buildFeature(f, ellipseBlock({0, 0}, 2, 1, pi / 2, 0), {1});
    FreeDERenderObject* o = f.getObjectByIndex(0);
    auto drag = [&](const DEEntity* part, DVec2 start, DVec2 pointer) {
        f.setPropertiesPreTransformation();
        f.preDragEntity(start);
        f.dragEntity(0, part, pointer, start, false, true);
    };
    // The arc start scales the first axis; a pointer behind the centre stops at 0.
    drag(&o->getDrawVertex(0), {2, 0}, {3, 0.5});
    EXPECT_NEAR(f.getSemiAxis1(), 3, 1e-12);
    EXPECT_EQ(f.getSemiAxis2(), 1);
    // Grabbed next to the arc end, the arc scales the second axis by the quotient of the
    // projections, 2.5 / 0.999.
    drag(&o->getDrawEdge(0), {0.1, 0.999}, {0.1, 2.5});
    EXPECT_NEAR(f.getSemiAxis2(), 2.5 / 0.999, 1e-12);
    // The projection is -4 and the sector clamps it to exactly 0, where a full ellipse would take
    // the absolute value 4.
    drag(&o->getDrawVertex(1), {0, 2.5 / 0.999}, {0, -4});
    EXPECT_EQ(f.getSemiAxis2(), 0);
    EXPECT_NEAR(f.getSemiAxis1(), 3, 1e-12);

    // The start radius turns the whole sector; its sweep stays and the arc end follows.
    FreeDEEllipse g(m.impl, 2);
    detest::buildFeature(g, ellipseBlock({1, 1}, 1, 1, pi / 2, 0), {3});
    FreeDERenderObject* go = g.getObjectByIndex(0);
    g.setPropertiesPreTransformation();
    g.preDragEntity({1.5, 1});
    // Seen from the centre (1, 1), the start (1.5, 1) is at angle 0 and the pointer (1, 3) at pi /
    // 2, so the rotation grows by a quarter turn. The arc end then lies at angle pi, which is (0,
    // 1).
    g.dragEntity(0, &go->getDrawEdge(2), {1, 3}, {1.5, 1}, false, false);
    EXPECT_NEAR(g.getRotation(), pi / 2, 1e-12);
    EXPECT_NEAR(g.getSweep(), pi / 2, 1e-12);
    expectNear(go->getDrawVertex(1).getCoord(), {0, 1});
    // Dragging the centre without a new snapshot must keep the rotation of the step before. The
    // arc start is then at (0, 0) + (0, 1); with the snapshot's rotation of 0 it would be at (1,
    // 0).
    g.dragEntity(0, &go->getDrawVertex(2), {0, 0}, {1, 1}, false, false);
    expectNear(go->getDrawVertex(0).getCoord(), {0, 1});

    // The end radius against a snapshot rotation of -pi / 2: a pointer at angle 0 gives a
    // quarter turn of sweep.
    FreeDEEllipse h(m.impl, 3);
    detest::buildFeature(h, ellipseBlock({0, 0}, 2, 1, 1, -pi / 2), {5});
    FreeDERenderObject* ho = h.getObjectByIndex(0);
    h.setPropertiesPreTransformation();
    h.preDragEntity({0, -1.5});
    // The new sweep is the pointer's angle less the rotation, 0 - (-pi / 2). The end then lies on
    // the second axis, which this rotation turns onto positive x, so it is at distance 1 and not
    // 2.
    h.dragEntity(0, &ho->getDrawEdge(1), {3, 0}, {0, -1.5}, false, false);
    EXPECT_NEAR(h.getSweep(), pi / 2, 1e-12);
    EXPECT_NEAR(h.getRotation(), -pi / 2, 1e-12);
    expectNear(ho->getDrawVertex(1).getCoord(), {1, 0});
}

// Steps whose values would not be finite keep the block and the drawing of before.
TEST(FreeDEEllipse, DegenerateDragStepsAreRejected) {
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        bool vertex;
        int id;
        DVec2 start, pointer;
        bool keepRatio;
    };
    // The first two cases would divide by the start's zero distance from the centre. In the third
    // the first semi-axis goes from 0 to 1, so the ratio for the second would be 1 / 0. In the
    // fourth the factor 2 leaves the axis at 0 and the ratio would be 0 / 0.
    const Case cases[] = {
        {"sector drag starting on the centre", ellipseBlock({0, 0}, 2, 1, 1, 0), true, 0, {0, 0}, {3, 0}, false},
        {"full edge drag starting on the centre", ellipseBlock({0, 0}, 2, 1, 7, 0), false, 1, {0, 0}, {3, 0}, false},
        {"ratio of a zero snapshot axis", ellipseBlock({0, 0}, 0, 1, 7, 0), true, 0, {0, 0}, {-1, 0.3}, true},
        {"zero snapshot axis scaled keeping the ratio", ellipseBlock({0, 0}, 0, 1, 7, 0), false, 0, {-0.5, -0.1},
         {-1, 0}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Managers m;
        FreeDEEllipse f(m.impl, 1);
        detest::buildFeature(f, k.block, {1});
        FreeDERenderObject* o = f.getObjectByIndex(0);
        // The coordinates are copied because a drag redraws the object in place.
        std::vector<DVec2> before;
        for (int v = 0; v < o->getNumberOfDrawVertices(); ++v) before.push_back(o->getDrawVertex(v).getCoord());
        const DEEntity* part = k.vertex ? static_cast<const DEEntity*>(&o->getDrawVertex(k.id)) : &o->getDrawEdge(k.id);
        f.setPropertiesPreTransformation();
        f.preDragEntity(k.start);
        f.dragEntity(0, part, k.pointer, k.start, false, k.keepRatio);
        // Comparing the whole block also catches a step that stores one semi-axis before it finds
        // the other one not finite.
        EXPECT_EQ(blockOf(f), k.block);
        for (int v = 0; v < o->getNumberOfDrawVertices(); ++v) detest::expectPoint(o->getDrawVertex(v).getCoord(), before[v]);
    }
}

TEST(FreeDEEllipse, SnappingFollowsTheAxes) {
    struct Case {
        double sweep, rotation;
        bool rimSnaps;
    };
    // The rim snaps only if its radii lie along the coordinate axes. A rotation of pi / 6 fails
    // for the full ellipse, and a sweep of 1 fails for a sector even at rotation 0, because its
    // end radius is oblique. The centre snaps in all four cases.
    const Case cases[] = {{7, pi / 6, false}, {7, pi, true}, {1, 0, false}, {pi / 2, pi / 2, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sweep);
        SCOPED_TRACE(k.rotation);
        Managers m;
        FreeDEEllipse f(m.impl, 1);
        detest::buildFeature(f, ellipseBlock({0, 0}, 2, 1, k.sweep, k.rotation), {1});
        const FreeDERenderObject* o = f.getObjectByIndex(0);
        // The centre is the last vertex in both forms, 4 for a full ellipse and 2 for a sector.
        const int centre = o->getNumberOfDrawVertices() - 1;
        EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(centre), false, false));
        EXPECT_EQ(f.allowSnapping(&o->getDrawVertex(0), false, false), k.rimSnaps);
        EXPECT_EQ(f.allowSnapping(&o->getDrawEdge(0), false, false), k.rimSnaps);
    }
}

TEST(FreeDEEllipse, MovesWholeByTheSnapshot) {
    Managers m;
    FreeDEEllipse f(m.impl, 1);
    detest::buildFeature(f, ellipseBlock({1, 1}, 2, 1, 1, 0.5), {1});
    MoveState ms;
    f.addEntitiesToMove(0, {}, {1}, ms);
    // Although one single part was named, the entry lists the object as a whole and no separate
    // vertices.
    EXPECT_EQ(ms.getEntry(&f).objectIndices, (qnvec::Vector<int>{0}));
    EXPECT_TRUE(ms.getEntry(&f).vertexIds.empty());
    f.setPropertiesPreTransformation();
    f.moveObject(0, {2, 3});
    // The repeated call must not add up: the offset counts from the snapshot, so the centre ends
    // at (1, 1) + (2, 3) = (3, 4) and not at (5, 7).
    f.moveObject(0, {2, 3});
    detest::expectPoint(f.getCentre(), {3, 4});
    EXPECT_EQ(blockOf(f), ellipseBlock({3, 4}, 2, 1, 1, 0.5));
}

// An object id of 0 marks a placeholder: it keeps its place in the object count, but has no render
// object and is left out of the ids.
TEST(FreeDEEllipse, PlaceholderDrawsNothing) {
    Managers m;
    FreeDEEllipse f(m.impl, 1);
    detest::buildFeature(f, ellipseBlock({0, 0}, 1, 1, 1, 0), {0});
    EXPECT_EQ(f.getNumObjects(), 1);
    EXPECT_EQ(f.getObjectByIndex(0), nullptr);
    EXPECT_TRUE(f.getObjectIds().empty());
}

}  // namespace
