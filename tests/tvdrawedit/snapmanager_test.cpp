// Tests of SnapManager: point snapping against a brute-force oracle on random scenes, the
// solving of two constraints, and the shape modes by closed forms.
#include "snapmanager.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "catchexception.h"
#include "deedge.h"
#include "derenderobject.h"
#include "drawedittestutil.h"

using qnvec::DVec2;
using namespace detest;

namespace {

// Drives a SnapManager through small scenes of points, segments and arcs and compares what it
// records with hand-computed points or a brute-force search. A typical test builds a SnapScene,
// applies mode, distance and the geometry and grid switches, gives the manager its context
// (previous point, start point or dragged entity), calls snapPos, and then reads getSnapResult and
// getSnappedPos. The manager keeps context and settings between calls, so several tests snap twice
// on one scene and change a single thing in between. Expected results are written as integer
// triples whose order counts.
constexpr double pi = 3.14159265358979323846;

// The kinds of the results in order, as (constraint, shapeIndex, source) triples.
std::vector<std::array<int, 3>> kinds(const SnapManager& s) {
    // Keeps the manager's order, so comparing with an expected list also checks which constraint
    // came first. Vertex and edge pointers, reference ids and positions are dropped; tests that
    // care about them look at the results directly.
    std::vector<std::array<int, 3>> out;
    for (const SnapResult& r : s.getSnapResult()) out.push_back({r.constraint, r.shapeIndex, r.source});
    return out;
}

// Distance of p from the edge's line or whole circle.
double carrierDistance(const DEEdge& e, const DVec2& p) {
    // The cross product is the parallelogram area over the edge, so dividing by the edge length
    // gives the distance to the infinite line. For a = (0, 0), b = (10, 0), p = (12, 0.1) that is
    // 1 / 10 = 0.1, although p lies past the end. The edge must have a non-zero length.
    if (e.isStraight()) {
        DVec2 a, b;
        e.getStartEnd(a, b);
        return std::fabs(qnvec::cross(p - a, b - a)) / (b - a).norm();
    }
    // The sweep of an arc is ignored: a point on the missing part of the circle still has distance
    // 0.
    DVec2 c;
    double r = 0;
    e.getCircleData(c, r);
    return std::fabs((p - c).norm() - r);
}

double gridGap(double v, double g) { return std::fabs(v - std::round(v / g) * g); }

}  // namespace

TEST(SnapManager, ANewManagerSnapsNothingAndModesAboveNineAreIgnored) {
    SnapScene scene({pointRep({1, 1})});
    // The vertex is only 0.01 away and setUp has not run yet, so only the initial state of the
    // manager can keep it from snapping.
    EXPECT_FALSE(scene.snap.snapPos({1.01, 1}));
    expectPoint(scene.snap.getSnappedPos(), {1.01, 1});
    scene.setUp(static_cast<SnapMode>(10), 1);
    EXPECT_FALSE(scene.snap.snapPos({1.01, 1}));
    EXPECT_TRUE(scene.snap.getSnapResult().empty());
    expectPoint(scene.snap.getSnappedPos(), {1.01, 1});
    EXPECT_EQ(&scene.snap.getDrawEditManager(), &scene.manager);
}

// Index and id fields that a constructor does not take hold -1 and the pointers null, so 0 stays
// usable as a real index or id.
TEST(SnapManager, ResultConstructorsLeaveTheFieldsTheyDoNotTake) {
    const SnapResult d;
    EXPECT_EQ(d.constraint, SnapOnSource);
    EXPECT_EQ(d.source, SnapSourceGridX);
    EXPECT_EQ(d.shapeIndex, -1);
    EXPECT_EQ(d.refId, -1);
    EXPECT_EQ(d.refIndex, -1);
    EXPECT_EQ(d.vertex, nullptr);
    EXPECT_EQ(d.edge, nullptr);
    expectPoint(d.position, {0, 0});
    const SnapResult r(SnapTangent, SnapSourcePreviousDirection, 4, 5, nullptr, nullptr);
    EXPECT_EQ(r.shapeIndex, -1);
    EXPECT_EQ(r.refId, 4);
    EXPECT_EQ(r.refIndex, 5);
    const SnapResult s(SnapSideTangent, 3, SnapSourceEdge);
    EXPECT_EQ(s.shapeIndex, 3);
    EXPECT_EQ(s.refId, -1);
}

TEST(SnapManager, BadArgumentsThrowAndChangeNothing) {
    SnapScene scene({polylineRep({{0, 0}, {1, 0}, {1, 1}}), pointRep({5, 5})});
    auto expectAssertion = [](const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "snapmanager");
    };
    expectAssertion(catchException([&] { scene.snap.setPreviousNewVertex({1, 1}, {1, 0}, 0, -1); }));
    // Vertex 0 of object 1 is dragged: its own vertices are skipped. Refused calls keep that.
    scene.snap.setDraggedVertex(1, 0);
    // The four index checks stand right at the bounds: object 1 has vertices 0 to 2 and edges 0
    // and 1, so vertex 3 and edge 2 are one past the end and -1 is one before the start. Ids 7 and
    // -1 name no object.
    expectAssertion(catchException([&] { scene.snap.setDraggedVertex(7, 0); }));
    expectAssertion(catchException([&] { scene.snap.setDraggedVertex(1, 3); }));
    expectAssertion(catchException([&] { scene.snap.setDraggedVertex(1, -1); }));
    expectAssertion(catchException([&] { scene.snap.setDraggedEdge(1, 2); }));
    expectAssertion(catchException([&] { scene.snap.setDraggedEdge(-1, 0); }));
    scene.snap.setSnapToGeom(true);
    scene.snap.setSnapDistance(0.3);
    // The pointer is about 0.07 from vertex (1, 0) of object 1, well inside 0.3. A vertex result
    // here would mean that one of the refused calls had replaced the dragged object.
    scene.snap.snapPos({1.05, 0.05});
    for (const SnapResult& r : scene.snap.getSnapResult()) EXPECT_NE(r.source, SnapSourceVertex);
}

TEST(SnapManager, PointSnapChoices) {
    struct Case {
        const char* name;
        std::vector<qnutil::FreeDrawEditGenericRep> reps;
        DVec2 pos;
        double d;
        std::vector<std::array<int, 3>> kinds;
        DVec2 snapped;
    };
    // In the crossing case the edge y = 0 and the alignment x = 3 meet 0.22 from the pointer,
    // inside d = 0.5, so both are kept. From (3.45, 0.3) each line alone is still within 0.5, but
    // their intersection is 0.54 away, so only the edge remains and x stays 3.45. The two parallel
    // edges are both 0.1 away, and the first listed one is taken. The line y = 1 cuts the circle
    // of radius 1.2 at x = sqrt(1.44 - 1), about 0.66.
    const std::vector<Case> cases = {
        {"the first of two equally near vertices", {pointRep({1, 0}), pointRep({-1, 0})}, {0, 0}, 2,
         {{0, -1, SnapSourceVertex}}, {1, 0}},
        {"an edge and a crossing alignment meet at their intersection",
         {segmentRep({0, 0}, {10, 0}), pointRep({3, 5})}, {3.2, 0.1}, 0.5,
         {{0, -1, SnapSourceEdge}, {0, -1, SnapSourceVertexX}}, {3, 0}},
        {"an intersection d or farther away leaves the edge alone",
         {segmentRep({0, 0}, {10, 0}), pointRep({3, 5})}, {3.45, 0.3}, 0.5, {{0, -1, SnapSourceEdge}}, {3.45, 0}},
        {"parallel candidates never pair", {segmentRep({0, 0}, {10, 0}), segmentRep({0, 0.2}, {10, 0.2})},
         {5, 0.1}, 0.5, {{0, -1, SnapSourceEdge}}, {5, 0}},
        {"an alignment alone sets one coordinate", {pointRep({3, 5})}, {3.2, 1.3}, 0.5,
         {{0, -1, SnapSourceVertexX}}, {3, 1.3}},
        {"an arc as second candidate is intersected as a circle",
         {segmentRep({-5, 1}, {5, 1}), arcRep({0, 0}, 1.2, 0.1, 3)}, {0.65, 1.05}, 0.3,
         {{0, -1, SnapSourceEdge}, {0, -1, SnapSourceEdge}}, {std::sqrt(1.44 - 1), 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapScene scene(c.reps);
        scene.setUp(SnapModeFreePoint, c.d);
        EXPECT_EQ(scene.snap.snapPos(c.pos), !c.kinds.empty());
        EXPECT_EQ(kinds(scene.snap), c.kinds);
        expectPoint(scene.snap.getSnappedPos(), c.snapped, 1e-12);
        // In free point mode each result carries the final point. With two constraints both hold
        // the intersection, not their own foot points.
        for (const SnapResult& r : scene.snap.getSnapResult()) expectPoint(r.position, c.snapped, 1e-12);
    }
}

// The pointer is 0.4 from the vertex and 0.6 from the start point, both within 1. Setting the
// start point alone changes nothing; once enabled it wins although the vertex is nearer.
TEST(SnapManager, StartPointWinsOnlyWhenEnabled) {
    SnapScene scene({pointRep({1, 0})});
    scene.setUp(SnapModeFreePoint, 1);
    scene.snap.setStartPoint({0, 0});
    scene.snap.snapPos({0.6, 0});
    EXPECT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{0, -1, SnapSourceVertex}}));
    scene.snap.enableStartPoint();
    scene.snap.snapPos({0.6, 0});
    EXPECT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{0, -1, SnapSourceStartPoint}}));
    expectPoint(scene.snap.getSnappedPos(), {0, 0});
    // reset forgets the start point.
    scene.snap.reset();
    // No setUp follows the reset and the vertex is still found, so mode, distance and the geometry
    // switch outlive reset.
    scene.snap.snapPos({0.6, 0});
    EXPECT_EQ(kinds(scene.snap)[0][2], SnapSourceVertex);
}

TEST(SnapManager, GridTriesOnlyTheCoordinatesThatCrossTheFirstConstraint) {
    SnapScene scene({pointRep({3, 5})});
    scene.setUp(SnapModeFreePoint, 0.3, true, true);
    // The x alignment is vertical: only y goes to the grid.
    scene.snap.snapPos({3.2, 0.95});
    EXPECT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{0, -1, SnapSourceVertexX}, {0, -1, SnapSourceGridY}}));
    expectPoint(scene.snap.getSnappedPos(), {3, 1}, 1e-12);
    // With geometry off the same pointer reaches the same point (3, 1), but now x comes from the
    // grid too. Only the recorded sources tell the two ways apart.
    scene.setUp(SnapModeFreePoint, 0.3, false, true);
    scene.snap.snapPos({3.2, 0.95});
    EXPECT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{0, -1, SnapSourceGridX}, {0, -1, SnapSourceGridY}}));
    expectPoint(scene.snap.getSnappedPos(), {3, 1}, 1e-12);
}

TEST(SnapManager, ClientPointsComeAfterVertices) {
    SnapScene scene({pointRep({0, 0})});
    scene.points.points = {{0.1, 0}, {4, 4}};
    scene.setUp(SnapModeFreePoint, 0.3);
    // The client point is 0.05 away and the vertex 0.15, so the vertex wins by rank and not by
    // distance.
    scene.snap.snapPos({0.15, 0});
    EXPECT_EQ(kinds(scene.snap)[0][2], SnapSourceVertex);
    // Here the vertex at the origin and its alignments are about 4 away, which leaves the client
    // point as the only candidate.
    scene.snap.snapPos({4.1, 4});
    EXPECT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{0, -1, SnapSourceClientPoint}}));
    expectPoint(scene.snap.getSnappedPos(), {4, 4});
}

TEST(SnapManager, DraggedObjectSnapsOnlyToCloseItsChain) {
    // Open chains of five and of three vertices; vertex 4 (5 points) is dragged near vertex 0.
    SnapScene scene({polylineRep({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0.3}}), polylineRep({{10, 0}, {12, 0}, {12, 2}})});
    scene.setUp(SnapModeFreePoint, 0.3);
    scene.snap.setDraggedVertex(1, 4);
    // Vertex 0 is about 0.11 away. Dragging one end of the five-point chain onto the other end is
    // the one vertex snap within the dragged object that this test expects.
    scene.snap.snapPos({0.05, 0.1});
    ASSERT_EQ(scene.snap.getSnapResult().size(), 1u);
    EXPECT_EQ(scene.snap.getSnapResult()[0].vertex, &scene.vertex(1, 0));
    // Inner vertices of the own object and its edges give nothing; alignments with them count.
    scene.snap.snapPos({2.05, 0.1});
    for (const SnapResult& r : scene.snap.getSnapResult()) {
        EXPECT_NE(r.source, SnapSourceVertex);
        EXPECT_NE(r.source, SnapSourceEdge);
    }
    // Vertices 1 and 2 both lie on x = 2, 0.1 from the pointer. The result names vertex 2, which
    // is 3 away along the line while vertex 1 is 5 away.
    scene.snap.snapPos({2.1, 5});
    EXPECT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{0, -1, SnapSourceVertexX}}));
    EXPECT_EQ(scene.snap.getSnapResult()[0].vertex, &scene.vertex(1, 2));
    // Three vertices are no chain to close.
    scene.snap.setDraggedVertex(3, 2);
    // Vertex (10, 0) is as near as vertex 0 was in the first chain, so only the length of the
    // chain can make the difference. The second polyline has id 3, not 2.
    scene.snap.snapPos({10.05, 0.1});
    for (const SnapResult& r : scene.snap.getSnapResult()) EXPECT_NE(r.source, SnapSourceVertex);
    // The same position snaps when nothing is dragged.
    scene.snap.reset();
    scene.snap.snapPos({10.05, 0.1});
    EXPECT_EQ(scene.snap.getSnapResult()[0].vertex, &scene.vertex(3, 0));
}

// Every relation a result claims holds at the snapped position, the vertex found is the one a
// brute-force search finds, and the point stays within 2d of the pointer.
TEST(SnapManager, RandomScenesAgreeWithBruteForce) {
    // The constant seed repeats the scenes from run to run of the same build, so the iteration
    // number in the trace is enough to find a failing scene again.
    std::mt19937 rng(20261227);
    std::uniform_real_distribution<double> u(0, 10);
    std::uniform_real_distribution<double> unit(0, 1);
    // Counts the iterations that snapped. The checks inside the loop would also hold for a manager
    // that rarely finds anything, so the total is checked at the end.
    int snapped = 0;
    for (int iteration = 0; iteration < 400; ++iteration) {
        SCOPED_TRACE(iteration);
        std::vector<qnutil::FreeDrawEditGenericRep> reps;
        // unit stays below 1, so a scene has 1 to 12 objects: on average 40% segments, 40% arcs
        // and 20% points.
        const int n = 1 + static_cast<int>(unit(rng) * 12);
        for (int i = 0; i < n; ++i) {
            const double kind = unit(rng);
            if (kind < 0.4) {
                reps.push_back(segmentRep({u(rng), u(rng)}, {u(rng), u(rng)}));
            } else if (kind < 0.8) {
                // Radii run from 0.5 to 3.5 and sweeps from 0.3 to 5.8 rad. That is below 2 pi, so
                // no arc closes into a full circle.
                const double a0 = unit(rng) * 2 * pi;
                reps.push_back(arcRep({u(rng), u(rng)}, 0.5 + unit(rng) * 3, a0, a0 + 0.3 + unit(rng) * 5.5));
            } else {
                reps.push_back(pointRep({u(rng), u(rng)}));
            }
        }
        SnapScene scene(reps);
        scene.grid.g = 0.25 + unit(rng) * 2;
        scene.points.points = {{u(rng), u(rng)}};
        const double d = 0.05 + unit(rng) * 0.6;
        const bool geom = unit(rng) < 0.8;
        const bool grid = unit(rng) < 0.5;
        const SnapMode mode = unit(rng) < 0.7 ? SnapModeFreePoint : SnapModeAlignedPoint;
        scene.setUp(mode, d, geom, grid);
        scene.snap.setPreviousPoint({u(rng), u(rng)});
        const bool start = unit(rng) < 0.2;
        const DVec2 startPoint(u(rng), u(rng));
        if (start) {
            scene.snap.setStartPoint(startPoint);
            scene.snap.enableStartPoint();
        }
        const DVec2 pos(u(rng), u(rng));
        const bool any = scene.snap.snapPos(pos);
        const DVec2 s = scene.snap.getSnappedPos();
        const auto& results = scene.snap.getSnapResult();
        ASSERT_EQ(any, !results.empty());
        ASSERT_LE(results.size(), 2u);
        snapped += any;
        if (!any) expectPoint(s, pos);
        // The bound is 2d and not d because two constraints can add up: if x and y each move by
        // just under d, the point moves by nearly 1.41 d.
        EXPECT_LT((s - pos).norm(), 2 * d);
        // Each relation is tested at the final point s, not at a position of its own, so with two
        // results both have to hold there at once.
        for (const SnapResult& r : results) {
            SCOPED_TRACE(r.source);
            switch (r.source) {
            case SnapSourceStartPoint:
                expectPoint(s, startPoint, 1e-9);
                break;
            case SnapSourceVertex:
                expectPoint(s, r.vertex->getCoord(), 1e-9);
                break;
            case SnapSourceVertexX:
                EXPECT_NEAR(s.x, r.vertex->getXCoord(), 1e-9);
                break;
            case SnapSourceVertexY:
                EXPECT_NEAR(s.y, r.vertex->getYCoord(), 1e-9);
                break;
            case SnapSourceClientPoint:
                expectPoint(s, scene.points.points[0], 1e-9);
                break;
            case SnapSourceEdge:
                // Edges are checked as whole lines and circles, because a snapped point may lie
                // past the end of the segment or arc it is aligned with.
                EXPECT_LT(carrierDistance(*r.edge, s), 1e-9);
                break;
            case SnapSourceGridX:
                EXPECT_LT(gridGap(s.x, scene.grid.g), 1e-9);
                break;
            case SnapSourceGridY:
                EXPECT_LT(gridGap(s.y, scene.grid.g), 1e-9);
                break;
            default:
                ADD_FAILURE() << "unexpected source";
            }
        }
        // Brute force over the canvas vertices: the nearest strictly within d, first of equals.
        const bool startWins = start && (pos - startPoint).norm2() < d * d;
        // The search starts at d squared and replaces only on a strictly smaller distance, so null
        // at the end means that no vertex lies within d.
        const DEVertex* nearest = nullptr;
        double best = d * d;
        for (const DERenderObject& o : scene.manager.getExistingObjects())
            for (int i = 0; i < o.getNumberOfDrawVertices(); ++i) {
                const double dist2 = (o.getDrawVertex(i).getCoord() - pos).norm2();
                if (dist2 < best) {
                    best = dist2;
                    nearest = &o.getDrawVertex(i);
                }
            }
        // A vertex is expected only with geometry on and no enabled start point within d. It
        // determines both coordinates, so it must stand alone. In the other branch alignments with
        // a vertex's x or y remain allowed; only the vertex itself is ruled out.
        if (geom && !startWins && nearest != nullptr) {
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].source, SnapSourceVertex);
            EXPECT_EQ(results[0].vertex, nearest);
        } else {
            for (const SnapResult& r : results) EXPECT_NE(r.source, SnapSourceVertex);
        }
    }
    // The scenes are dense enough that most pointers snap to something.
    EXPECT_GT(snapped, 100);
}

TEST(SnapManager, LineSegmentContinuationsAndAxes) {
    struct Case {
        const char* name;
        SnapMode mode;
        DVec2 direction;  // of the previous segment; zero: no previous direction
        DVec2 pos;
        std::vector<std::array<int, 3>> kinds;
        DVec2 snapped;
    };
    // The previous point is (0, 0) and d is 0.3. The pointer (5, 0.1) is near both the
    // continuation and the horizontal axis, and the continuation is reported. At (-5, 0.1) it lies
    // on the same line but behind the previous segment, so only the axis is left. From (3, 2) the
    // nearer axis is 2 away. A pointer on the previous point gives a segment without direction,
    // hence no relation.
    const std::vector<Case> cases = {
        {"continuation", SnapModeLineSegment, {1, 0}, {5, 0.1}, {{SnapTangent, -1, SnapSourcePreviousDirection}}, {5, 0}},
        {"going back is no continuation", SnapModeLineSegment, {1, 0}, {-5, 0.1},
         {{SnapParallel, -1, SnapSourceHorizontalAxis}}, {-5, 0}},
        {"perpendicular", SnapModeLineSegment, {1, 0}, {0.1, 5}, {{SnapPerpendicular, -1, SnapSourcePreviousDirection}},
         {0, 5}},
        {"vertical axis", SnapModeLineSegmentPlain, {0, 0}, {0.05, 3}, {{SnapParallel, -1, SnapSourceVerticalAxis}}, {0, 3}},
        {"no relation", SnapModeLineSegment, {0, 0}, {3, 2}, {}, {3, 2}},
        {"the pointer on the previous point", SnapModeLineSegment, {1, 0}, {0, 0}, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The far point keeps the scene populated while its alignments x = 50 and y = 50 stay out
        // of reach, so only relations to the previous point can appear.
        SnapScene scene({pointRep({50, 50})});
        scene.setUp(c.mode, 0.3);
        // A zero direction in the table means that none is given. It must not be passed on as a
        // direction, because a zero vector is a case of its own, tested with the degenerate
        // directions.
        if (c.direction.norm2() > 0)
            scene.snap.setPreviousNewVertex({0, 0}, c.direction, 7, 2);
        else
            scene.snap.setPreviousPoint({0, 0});
        scene.snap.snapPos(c.pos);
        EXPECT_EQ(kinds(scene.snap), c.kinds);
        expectPoint(scene.snap.getSnappedPos(), c.snapped, 1e-12);
        for (const SnapResult& r : scene.snap.getSnapResult())
            if (r.source == SnapSourcePreviousDirection) {
                // The id and index given to setPreviousNewVertex come back unchanged, so a client
                // can tell which vertex the relation refers to.
                EXPECT_EQ(r.refId, 7);
                EXPECT_EQ(r.refIndex, 2);
                expectPoint(r.position, {0, 0});
            }
    }
}

TEST(SnapManager, DegenerateDirectionsLeaveTheSnappedPointFinite) {
    SnapScene scene({pointRep({50, 50})});
    scene.setUp(SnapModeLineSegment, 0.3);
    // A zero previous direction turns into a zero perpendicular line.
    scene.snap.setPreviousNewVertex({0, 0}, {0, 0}, 1, 0);
    // The pointer is just 0.05 from the horizontal axis, yet with a zero previous direction
    // nothing is recorded and the pointer is returned as it was.
    EXPECT_FALSE(scene.snap.snapPos({1, 0.05}));
    expectPoint(scene.snap.getSnappedPos(), {1, 0.05});
    // With the pointer on the previous point each shape has size zero, where normalising a
    // direction would divide by zero. Only finiteness is asked for, since what gets recorded may
    // differ between the modes.
    for (int mode : {1, 2, 3, 4, 5, 6, 8}) {
        SCOPED_TRACE(mode);
        scene.setUp(static_cast<SnapMode>(mode), 0.3, true, true);
        scene.snap.setPreviousPoint({2, 2});
        scene.snap.snapPos({2, 2});
        EXPECT_TRUE(std::isfinite(scene.snap.getSnappedPos().x) && std::isfinite(scene.snap.getSnappedPos().y));
    }
    // Mode 8 with the pointer on the centre records nothing.
    scene.setUp(SnapModeCenterCircle, 0.3, true, true);
    scene.snap.setPreviousPoint({2, 2});
    EXPECT_FALSE(scene.snap.snapPos({2, 2}));
    expectPoint(scene.snap.getSnappedPos(), {2, 2});
}

TEST(SnapManager, LineSegmentTangentTouchesTheArc) {
    const DVec2 c(5, 0);
    // The tangent from the origin touches the unit circle about c at T.
    const double l = std::sqrt(24.0);
    // T is (4.8, 0.98). The tangent length is sqrt(5 * 5 - 1) = sqrt(24), and T - c = (-0.2, 0.98)
    // has length 1 and is perpendicular to T.
    const DVec2 t = DVec2(l * l / 5, l / 5);
    const double a = 0.01;
    // Turns T by 0.01 rad about the origin and stretches it by 1.2. The pointer then lies beyond
    // the touch point and about 0.06 off the tangent, so it is moved by the snap but within 0.3.
    const DVec2 q = DVec2(t.x * std::cos(a) - t.y * std::sin(a), t.x * std::sin(a) + t.y * std::cos(a)) * 1.2;
    for (SnapMode mode : {SnapModeLineSegment, SnapModeLineSegmentPlain}) {
        SCOPED_TRACE(mode);
        SnapScene scene({arcRep(c, 1, -pi / 2 - 0.2, pi + 1)});
        scene.setUp(mode, 0.3);
        scene.snap.setPreviousPoint({0, 0});
        scene.snap.snapPos(q);
        if (mode == SnapModeLineSegmentPlain) {
            for (const SnapResult& r : scene.snap.getSnapResult()) EXPECT_NE(r.constraint, SnapTangent);
            continue;
        }
        ASSERT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{SnapTangent, -1, SnapSourceEdge}}));
        const DVec2 touch = scene.snap.getSnapResult()[0].position;
        // The first check says that the segment meets the radius at a right angle, the second that
        // the snapped point lies on the line from the previous point through the touch point.
        EXPECT_NEAR((touch - DVec2(0, 0)) * (touch - c), 0, 1e-9);
        EXPECT_NEAR(qnvec::cross(scene.snap.getSnappedPos(), touch), 0, 1e-9);
    }
}

TEST(SnapManager, LineSegmentParallelToTheClosestEdge) {
    SnapScene scene({segmentRep({0, 5}, {10, 5.4}), segmentRep({0, -3}, {10, -3})});
    scene.setUp(SnapModeLineSegment, 0.3);
    scene.snap.setPreviousPoint({0, 0});
    // Both edge directions fit: a parallel through the origin passes about 0.1 from the pointer
    // for either edge. The horizontal edge is 3.1 away and the slanted one about 5.1, so the
    // closer one, object 3, is named, and it is also preferred to the horizontal axis.
    scene.snap.snapPos({5, 0.1});
    ASSERT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{SnapParallel, -1, SnapSourceEdge}}));
    EXPECT_EQ(scene.snap.getSnapResult()[0].edge, &scene.edge(3, 0));
    expectPoint(scene.snap.getSnappedPos(), {5, 0}, 1e-12);
}

TEST(SnapManager, RectangleSidesTouchCircles) {
    struct Case {
        const char* name;
        SnapMode mode;
        DVec2 c;
        double r;
        double gapAngle;  // the arc leaves out a small gap here, away from its extremes
        DVec2 p, q;
        std::vector<std::array<int, 3>> kinds;
        DVec2 snapped;
    };
    // A side snaps to the extreme of a circle. The circle about (5, 5) ends at x = 7 and y = 7,
    // which pulls (7.1, 7.2) to (7, 7). In centre mode the opposite side counts as well: with the
    // pointer at x = 3 the mirrored side is x = -3, the circle about (-5, 0) ends at x = -2.9, and
    // so the corner moves to 2.9.
    const std::vector<Case> cases = {
        {"corner: both sides", SnapModeCornerRectangle, {5, 5}, 2, 3.3, {0, 0}, {7.1, 7.2},
         {{SnapSideTangent, 0, SnapSourceEdge}, {SnapSideTangent, 2, SnapSourceEdge}}, {7, 7}},
        {"corner: the far side", SnapModeCornerRectangle, {10, 0}, 2, 4.0, {0, -5}, {7.9, 1.5},
         {{SnapSideTangent, 0, SnapSourceEdge}}, {8, 1.5}},
        {"centre: the mirrored side", SnapModeCenterRectangle, {-5, 0}, 2.1, 1.6, {0, 0}, {3, 1},
         {{SnapSideTangent, 1, SnapSourceEdge}}, {2.9, 1}},
        {"centre: the mirrored bottom", SnapModeCenterRectangle, {0, 5}, 2, 0.5, {0, 0}, {1, -2.9},
         {{SnapSideTangent, 3, SnapSourceEdge}}, {1, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves an opening of 0.2 rad centred on gapAngle. The angle has to be chosen so that the
        // extreme being touched stays on the arc.
        SnapScene scene({arcRep(c.c, c.r, c.gapAngle + 0.1, c.gapAngle + 2 * pi - 0.1)});
        scene.setUp(c.mode, 0.3);
        scene.snap.setPreviousPoint(c.p);
        scene.snap.snapPos(c.q);
        EXPECT_EQ(kinds(scene.snap), c.kinds);
        const DVec2 s = scene.snap.getSnappedPos();
        expectPoint(s, c.snapped, 1e-12);
        // The side through the corner or its mirror lies at the radius from the centre.
        for (const SnapResult& r : scene.snap.getSnapResult()) {
            const int side = r.shapeIndex;
            // shapeIndex 0 and 2 are the sides through the snapped corner, 1 and 3 their mirrors
            // about p. For the mirrored side above this is 2 * 0 - 2.9 = -2.9, which is 2.1 from
            // the centre at x = -5.
            const double line = side == 0 ? s.x : side == 1 ? 2 * c.p.x - s.x : side == 2 ? s.y : 2 * c.p.y - s.y;
            EXPECT_NEAR(std::fabs(line - (side < 2 ? c.c.x : c.c.y)), c.r, 1e-12);
            EXPECT_NEAR((r.position - c.c).norm(), c.r, 1e-12);
        }
    }
}

// The larger of the two pointer offsets from p sets the size of the square. A snap changes that
// coordinate and, as long as the size stays larger, leaves the other one alone.
TEST(SnapManager, SquareSides) {
    struct Case {
        const char* name;
        SnapMode mode;
        std::vector<qnutil::FreeDrawEditGenericRep> reps;
        bool grid;
        DVec2 p, q;
        std::vector<std::array<int, 3>> kinds;
        DVec2 snapped;
    };
    // From (0, 0) to (4, 3) the size is 4, so the top side is y = 4: the vertex at y = 4.2 makes
    // the size 4.2 and the result (4.2, 3). With (2, 3) the size is 3 and the side x = 3 moves to
    // 3.2, which shows up in y: (2, 3.2). For the centred grid case the half size is 2.5 - 0.65 =
    // 1.85, the mirrored side -1.2 goes to the grid line -1, and the half size 1.65 puts x at 2.3.
    const std::vector<Case> cases = {
        {"a vertex far along the side's extension", SnapModeCornerSquare, {pointRep({4.1, 10})}, false, {0, 0},
         {4, 3}, {{SnapSideThrough, 0, SnapSourceVertex}}, {4.1, 3}},
        {"a vertex near the top side", SnapModeCornerSquare, {pointRep({2, 4.2})}, false, {0, 0}, {4, 3},
         {{SnapSideThrough, 2, SnapSourceVertex}}, {4.2, 3}},
        {"a circle at the side", SnapModeCornerSquare, {arcRep({6, 2}, 1.9, 0.1, 2 * pi - 0.1)}, false, {0, 0},
         {4, 3}, {{SnapSideTangent, 0, SnapSourceEdge}}, {4.1, 3}},
        {"the grid", SnapModeCornerSquare, {}, true, {0, 0}, {3.9, 2}, {{SnapSideThrough, 0, SnapSourceGridX}}, {4, 2}},
        {"y dominant, x fixed", SnapModeCornerSquare, {pointRep({3.2, -10})}, false, {0, 0}, {2, 3},
         {{SnapSideThrough, 0, SnapSourceVertex}}, {2, 3.2}},
        {"centre: a vertex near the mirrored side", SnapModeCenterSquare, {pointRep({-3.1, 0.5})}, false, {0, 0},
         {3, 1}, {{SnapSideThrough, 1, SnapSourceVertex}}, {3.1, 1}},
        {"centre: a vertex near both lines of a pair", SnapModeCenterSquare, {pointRep({0, 0.05})}, false, {0, 0},
         {0.1, 0.05}, {{SnapSideThrough, 0, SnapSourceVertex}}, {0, 0}},
        {"centre: a circle at the mirrored bottom", SnapModeCenterSquare, {arcRep({0, -6}, 2.9, 0.1, 2 * pi - 0.1)},
         false, {0, 0}, {1, 3}, {{SnapSideTangent, 3, SnapSourceEdge}}, {1, 3.1}},
        {"centre: the grid on the mirrored side", SnapModeCenterSquare, {}, true, {0.65, 0.65}, {2.5, 1},
         {{SnapSideThrough, 1, SnapSourceGridX}}, {2.3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case without objects gets one point far from all sides, so the grid alone decides.
        SnapScene scene(c.reps.empty() ? std::vector<qnutil::FreeDrawEditGenericRep>{pointRep({50, 50})} : c.reps);
        scene.setUp(c.mode, 0.3, true, c.grid);
        scene.snap.setPreviousPoint(c.p);
        scene.snap.snapPos(c.q);
        EXPECT_EQ(kinds(scene.snap), c.kinds);
        expectPoint(scene.snap.getSnappedPos(), c.snapped, 1e-12);
    }
}

TEST(SnapManager, CircleRimSnaps) {
    // A vertex at r + d / 2 scales the rim point and names the vertex's quadrant.
    SnapScene vertex({pointRep({0, 2.2})});
    vertex.setUp(SnapModeCenterCircle, 0.4);
    vertex.snap.setPreviousPoint({0, 0});
    // The pointer sets radius 2 and the vertex asks for 2.2, 0.2 away and within 0.4. Only the
    // radius changes: the rim point stays in the pointer's direction, although the vertex lies a
    // quarter turn away.
    vertex.snap.snapPos({2, 0});
    EXPECT_EQ(kinds(vertex.snap), (std::vector<std::array<int, 3>>{{SnapSourceOnCurve, 3, SnapSourceVertex}}));
    expectPoint(vertex.snap.getSnappedPos(), {2.2, 0}, 1e-12);
    expectPoint(vertex.snap.getSnapResult()[0].position, {0, 2.2});

    // Tangent radii to a circle about c: |P - c| - r outside, |P - c| + r inside.
    for (double want : {4.0, 6.0}) {
        SCOPED_TRACE(want);
        SnapScene scene({arcRep({5, 0}, 1, pi / 2 + 0.1, pi / 2 + 2 * pi - 0.1)});
        scene.setUp(SnapModeCenterCircle, 0.2);
        scene.snap.setPreviousPoint({0, 0});
        // A pointer 0.05 outside the wanted radius (4.05 or 6.05), slightly off the axis so that
        // it does not sit on the touch point itself.
        const DVec2 q = DVec2(0.99, 0.141) * (want / DVec2(0.99, 0.141).norm() + 0.05);
        scene.snap.snapPos(q);
        ASSERT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{SnapTangent, 1, SnapSourceEdge}}));
        EXPECT_NEAR(scene.snap.getSnappedPos().norm(), want, 1e-12);
        EXPECT_NEAR(qnvec::cross(scene.snap.getSnappedPos(), q), 0, 1e-12);
    }

    // Grid lines at P.x + r.
    SnapScene grid({pointRep({50, 50})});
    grid.setUp(SnapModeCenterCircle, 0.1, true, true);
    grid.snap.setPreviousPoint({0.3, 0});
    const DVec2 q(2.0, 0.1);
    // The radius is sqrt(1.7 * 1.7 + 0.1 * 0.1), about 1.703, so the rightmost point of the circle
    // is at x = 2.003. It goes to the grid line x = 2, which leaves the radius 1.7.
    grid.snap.snapPos(q);
    EXPECT_EQ(kinds(grid.snap), (std::vector<std::array<int, 3>>{{SnapTangent, -1, SnapSourceGridX}}));
    EXPECT_NEAR((grid.snap.getSnappedPos() - DVec2(0.3, 0)).norm(), 1.7, 1e-12);
}

TEST(SnapManager, CircleQuadrants) {
    struct Case {
        DVec2 vertex;
        int quadrant;
    };
    const double k = 1.5;
    const double w = std::sqrt(2 * k * k);
    // All eight vertices are w from the centre, so each gives the same radius and only the
    // quadrant differs. On the axes a zero coordinate counts with the negative side: (0, w)
    // belongs to (-, +) and gives 3, (w, 0) to (+, -) and gives 1.
    const std::vector<Case> cases = {{{-k, -k}, 0}, {{k, -k}, 1}, {{k, k}, 2}, {{-k, k}, 3},
                                     {{0, -w}, 0},  {{w, 0}, 1},  {{0, w}, 3},  {{-w, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertex.x << " " << c.vertex.y);
        SnapScene scene({pointRep(c.vertex)});
        scene.setUp(SnapModeCenterCircle, 0.1);
        scene.snap.setPreviousPoint({0, 0});
        scene.snap.snapPos({w + 0.05, 0.0});
        EXPECT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{SnapSourceOnCurve, c.quadrant, SnapSourceVertex}}));
    }
}

TEST(SnapManager, DraggedEdgeReportsOneRelationAndNeverMoves) {
    struct Case {
        const char* name;
        std::vector<qnutil::FreeDrawEditGenericRep> reps;
        std::vector<std::array<int, 3>> kinds;
    };
    // Each close neighbour is 0.1 from the dragged edge: the circle about (5, 1.1) reaches down to
    // y = 0.1, and the segment at y = 1.1 clears the unit circle by as much. With a vertex and a
    // circle equally near, only the vertex is reported.
    const std::vector<Case> cases = {
        {"a vertex on the dragged segment", {segmentRep({0, 0}, {10, 0}), pointRep({5, 0.1})},
         {{SnapSourceOnCurve, -1, SnapSourceVertex}}},
        {"a circle touching it", {segmentRep({0, 0}, {10, 0}), arcRep({5, 1.1}, 1, pi / 2 + 0.1, pi / 2 + 6.1)},
         {{SnapTangent, -1, SnapSourceEdge}}},
        {"a vertex wins over a circle",
         {segmentRep({0, 0}, {10, 0}), arcRep({5, 1.1}, 1, pi / 2 + 0.1, pi / 2 + 6.1), pointRep({2, -0.1})},
         {{SnapSourceOnCurve, -1, SnapSourceVertex}}},
        {"a dragged arc touching a segment", {arcRep({0, 0}, 1, -pi / 2 + 0.1, -pi / 2 + 6.1), segmentRep({-5, 1.1}, {5, 1.1})},
         {{SnapTangent, -1, SnapSourceEdge}}},
        {"nothing near", {segmentRep({0, 0}, {10, 0}), pointRep({5, 3})}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapScene scene(c.reps);
        scene.setUp(SnapModeDraggedEdge, 0.3);
        scene.snap.setDraggedEdge(1, 0);
        // The pointer is far from everything because relations are sought between the dragged edge
        // and the other objects, not at the pointer.
        scene.snap.snapPos({4, 4});
        EXPECT_EQ(kinds(scene.snap), c.kinds);
        expectPoint(scene.snap.getSnappedPos(), {4, 4});
    }
}

TEST(SnapManager, ThePreviousVertexContinuesItsEdges) {
    // A quarter arc and more ending at 45 degrees: it continues along (-1, 1) / sqrt 2.
    SnapScene scene({arcRep({0, 0}, 2, -pi / 2, pi / 4)});
    scene.setUp(SnapModeLineSegment, 0.3);
    scene.snap.setPreviousVertex(scene.vertex(1, 1));
    const DVec2 p = scene.vertex(1, 1).getCoord();
    const DVec2 t(-std::sqrt(0.5), std::sqrt(0.5));
    // Four units along the tangent and 0.1 to its right, away from the circle. Since t runs at 45
    // degrees, neither axis is near enough to explain a snap.
    const DVec2 q = p + t * 4 + DVec2(t.y, -t.x) * 0.1;
    scene.snap.snapPos(q);
    ASSERT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{SnapTangent, -1, SnapSourceEdge}}));
    EXPECT_EQ(scene.snap.getSnapResult()[0].edge, &scene.edge(1, 0));
    // The relation comes from an edge of the scene and not from a vertex announced with
    // setPreviousNewVertex, so there is no reference index.
    EXPECT_EQ(scene.snap.getSnapResult()[0].refIndex, -1);
    expectPoint(scene.snap.getSnapResult()[0].position, p);
    expectPoint(scene.snap.getSnappedPos(), p + t * 4, 1e-9);
    // setPreviousPoint forgets the directions.
    scene.snap.setPreviousPoint(p);
    scene.snap.snapPos(q);
    EXPECT_TRUE(scene.snap.getSnapResult().empty());
}

TEST(SnapManager, PlainSegmentsAndNoGeometryLeaveOutInferences) {
    // Mode 2 takes no edge or alignment candidates: only the axis remains.
    SnapScene scene({segmentRep({0, 0}, {10, 0}), pointRep({3, 5})});
    scene.setUp(SnapModeLineSegmentPlain, 0.5);
    scene.snap.setPreviousPoint({3.2, -6});
    // The edge y = 0 is 0.1 away and the alignment x = 3 is 0.2 away, both within 0.5, so their
    // absence is due to the mode and not to distance.
    scene.snap.snapPos({3.2, 0.1});
    EXPECT_EQ(kinds(scene.snap), (std::vector<std::array<int, 3>>{{SnapParallel, -1, SnapSourceVerticalAxis}}));
    // Without geometry snapping there is no axis either.
    scene.setUp(SnapModeLineSegment, 0.5, false);
    scene.snap.setPreviousPoint({3.2, -6});
    scene.snap.snapPos({3.2, 0.1});
    EXPECT_TRUE(scene.snap.getSnapResult().empty());
}
