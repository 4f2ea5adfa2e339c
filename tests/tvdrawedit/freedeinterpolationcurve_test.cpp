// Tests of the free interpolation curve: blocks, the open and the periodic spline against
// scipy, vertices and locks, drags, refused points and the move policy.
#include "freedeinterpolationcurve.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "catchexception.h"
#include "drawedittestutil.h"
#include "pyoracle.h"

namespace {

using detest::Managers;
using detest::Packed;
using detest::blockOf;
using qnvec::DVec2;
using Points = std::vector<DVec2>;

// A condition at one end of an open curve. Kind 0 leaves the end free, kind 1 fixes the tangent,
// and kind 2 asks for zero curvature, with the tangent left at zero in these tests. The block
// stores both ends whatever their kind, so an unused condition still takes its 20 bytes.
struct Condition {
    int kind = 0;
    DVec2 tangent{0, 0};
};

// Packs the inbound block: closed flag, count, points, interior lock, then the two end conditions.
// The points go in as given, so a caller that wants a closed list to repeat its first point must
// write it twice.
std::vector<unsigned char> curveBlock(int closed, const Points& points, double lock = 0, Condition start = {},
                                      Condition end = {}) {
    Packed b;
    b.i(closed).i(static_cast<int>(points.size()));
    for (const DVec2& p : points) b.d(p.x).d(p.y);
    b.d(lock).i(start.kind).d(start.tangent.x).d(start.tangent.y).i(end.kind).d(end.tangent.x).d(end.tangent.y);
    return b.bytes;
}

// Packs the outbound block, which differs from the inbound one: it holds the count and the points
// but no closed flag, lock or conditions. An outbound block therefore cannot be fed back as an
// inbound one.
std::vector<unsigned char> pointsBlock(const Points& points) {
    Packed b;
    b.i(static_cast<int>(points.size()));
    for (const DVec2& p : points) b.d(p.x).d(p.y);
    return b.bytes;
}

// The curve is the single edge 0 of object 0. The feature must have been built with a nonzero id,
// because a placeholder has a null object here.
const FreeDEEdge& spline(const FreeDEInterpolationCurve& f) { return f.getObjectByIndex(0)->getDrawEdge(0); }

// The edge at parameters 0, 1/20, ..., 1 against the oracle's spline at the same chord-length
// parameters.
void expectOracle(const FreeDEEdge& e, const Points& points, bool closed, Condition start = {}, Condition end = {}) {
    std::ostringstream in;
    // Seventeen significant digits carry a double through text unchanged. The stream's default of
    // six would introduce errors far above the 1e-10 tolerance below.
    in.precision(17);
    in << (closed ? 1 : 0) << ' ' << points.size();
    for (const DVec2& p : points) in << ' ' << p.x << ' ' << p.y;
    // An open curve also sends its end conditions and the edge's own knots, so the oracle works
    // with the same knot vector. For a closed curve the script gets just the flag, the points and
    // the parameters. The script reads by position, so this order has to match it.
    if (!closed) {
        in << ' ' << start.kind << ' ' << start.tangent.x << ' ' << start.tangent.y << ' ' << end.kind << ' '
           << end.tangent.x << ' ' << end.tangent.y << ' ' << e.getKnots().size();
        for (double k : e.getKnots()) in << ' ' << k;
    }
    // Dividing by m - 1 = 20 gives steps of 0.05 and puts the first and last samples exactly on 0
    // and 1, so both ends of the curve are compared.
    const int m = 21;
    in << ' ' << m;
    for (int i = 0; i < m; ++i) in << ' ' << i / double(m - 1);
    const std::vector<double> want = pyoracle::run("interpspline.py", in.str());
    // Two numbers come back per sample, 42 in all. The assertion guards the indexing below, but on
    // failure it returns from this helper alone, and the calling test goes on.
    ASSERT_EQ(want.size(), 2u * m);
    for (int i = 0; i < m; ++i) {
        SCOPED_TRACE(i);
        DVec2 p, d;
        e.evalPosDir(i / double(m - 1), p, d);
        detest::expectPoint(p, {want[2 * i], want[2 * i + 1]}, 1e-10);
    }
}

TEST(FreeDEInterpolationCurve, BlocksInAndOut) {
    Managers m;
    FreeDEInterpolationCurve f(m.impl, 1);
    const Points pts{{0, 0}, {1, 1}, {2, 0}};
    const auto in = curveBlock(0, pts, 0, {1, {1, 0}}, {2, {0, 0}});
    // Fixed part: 4 + 4 for flag and count, 8 for the lock and 20 for each end condition make 56
    // bytes. Three points add 48, so the block has 104.
    ASSERT_EQ(in.size(), 56u + 16 * 3);
    detest::buildFeature(f, in, {1});
    EXPECT_FALSE(f.isClosed());
    // Outbound: the points only, as many bytes as reported.
    EXPECT_EQ(f.getPropertiesStreamSize(), 4u + 16 * 3);
    EXPECT_EQ(blockOf(f), pointsBlock(pts));
    detest::expectPrefixesFail<FreeDEInterpolationCurve>(in);
}

// The count is checked while the block is read, before anything is built. A closed curve needs at
// least three points here, whether or not the first is repeated. An open list with one point or
// none is missing from this table because it fails later, in the build, with another message.
TEST(FreeDEInterpolationCurve, RefusedBlocks) {
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
    };
    // The last two blocks stop early on purpose. The count of 1000 would need 16000 bytes of
    // coordinates where 16 remain, so it must be refused from the length left and not by reading
    // on.
    const Case cases[] = {
        {"closed with two points repeating", curveBlock(1, {{0, 0}, {0, 0}})},
        {"closed with two points", curveBlock(1, {{0, 0}, {1, 0}})},
        {"closed with one point", curveBlock(1, {{0, 0}})},
        {"closed without points", curveBlock(1, {})},
        {"negative count", Packed().i(0).i(-1).bytes},
        {"count beyond the block", Packed().i(0).i(1000).d(0).d(0).bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEInterpolationCurve f(m.impl, 1);
        ISerialBinaryByteStream is(c.block.data(), static_cast<int>(c.block.size()));
        const qnbase::Exception e = catchException([&] { f.setProperties(is); });
        EXPECT_EQ(e.getMessage(0), "Error_reading_file");
        EXPECT_EQ(e.getParamFirst(0, 0), "Count");
    }
}

TEST(FreeDEInterpolationCurve, OpenCurveVerticesAndSpline) {
    Managers m;
    FreeDEInterpolationCurve f(m.impl, 1);
    detest::buildFeature(f, curveBlock(0, {{0, 0}, {1, 1}, {2, 0}}), {1});
    const FreeDERenderObject* o = f.getObjectByIndex(0);
    ASSERT_EQ(o->getNumberOfDrawVertices(), 3);
    // Draw vertices are numbered ends first, then the interior: vertex 0 is point 0, vertex 1 is
    // point 2 and vertex 2 is point 1. Code that goes from a vertex to the point list has to
    // convert the index.
    const DVec2 at[3] = {{0, 0}, {2, 0}, {1, 1}};
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        detest::expectPoint(o->getDrawVertex(v).getCoord(), at[v]);
        EXPECT_EQ(o->getDrawVertex(v).isAuxiliary(), v == 2);
        EXPECT_TRUE(o->getDrawVertex(v).isDraggable());
    }
    const FreeDEEdge& e = spline(f);
    EXPECT_EQ(e.getStartVertex(), 0);
    EXPECT_EQ(e.getEndVertex(), 1);
    // Three points without end conditions are three constraints, which give three control points
    // and degree 2. The curves below show the count moving the degree: four constraints give 3,
    // two give 1.
    EXPECT_EQ(e.getDegree(), 2);
    EXPECT_EQ(e.getControlPoints().size(), 3u);
    EXPECT_EQ(e.getStartParam(), 0);
    EXPECT_EQ(e.getEndParam(), 1);
    // Addresses are compared, not coordinates: the feature hands out the vertices of its render
    // object itself.
    EXPECT_EQ(f.getStartVertex(), &o->getDrawVertex(0));
    EXPECT_EQ(f.getEndVertex(), &o->getDrawVertex(1));
    EXPECT_EQ(o->getPrimaryVertexCount(), 2);

    // A start tangent adds a control point and raises the degree; the curve leaves (0, 0)
    // horizontally.
    FreeDEInterpolationCurve g(m.impl, 2);
    detest::buildFeature(g, curveBlock(0, {{0, 0}, {1, 1}, {2, 0}}, 0, {1, {1, 0}}), {3});
    EXPECT_EQ(spline(g).getDegree(), 3);
    EXPECT_EQ(spline(g).getControlPoints().size(), 4u);
    DVec2 p, d;
    spline(g).evalPosDir(0, p, d);
    detest::expectPoint(d, {1, 0}, 1e-12);

    // Two points: a straight spline of degree 1, whose second derivative is zero.
    FreeDEInterpolationCurve h(m.impl, 3);
    detest::buildFeature(h, curveBlock(0, {{0, 0}, {2, 2}}), {5});
    EXPECT_EQ(spline(h).getDegree(), 1);
    DVec2 d1, d2;
    // A quarter of the way from (0, 0) to (2, 2) is (0.5, 0.5).
    spline(h).evalEdge2(0.25, p, d1, d2);
    detest::expectPoint(p, {0.5, 0.5}, 1e-12);
    detest::expectPoint(d2, {0, 0});
}

TEST(FreeDEInterpolationCurve, OpenSplinesMatchScipy) {
    struct Case {
        const char* name;
        Points points;
        Condition start, end;
    };
    // The chords of the wave differ in length, so parameters spaced by chord length differ from
    // evenly spaced ones. The symmetric three points cannot tell the two apart: both chords are
    // the square root of 2, and the middle point falls on 0.5 either way.
    const Points wave{{0, 0}, {1, 2}, {2.5, 2.2}, {3, 0.5}, {4.5, -1}, {6, 0}, {6.2, 1.5}, {7, 3}};
    const Case cases[] = {
        {"three points", {{0, 0}, {1, 1}, {2, 0}}, {}, {}},
        {"start tangent", {{0, 0}, {1, 1}, {2, 0}}, {1, {1, 0}}, {}},
        {"zero end curvature", {{0, 0}, {1, 1}, {2, 0}, {4, 1}}, {}, {2, {}}},
        {"wave", wave, {}, {}},
        {"wave with both tangents", wave, {1, {0, 3}}, {1, {1, -1}}},
        {"wave with tangent and zero curvature", wave, {1, {-1, 1}}, {2, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEInterpolationCurve f(m.impl, 1);
        detest::buildFeature(f, curveBlock(0, c.points, 0, c.start, c.end), {1});
        expectOracle(spline(f), c.points, false, c.start, c.end);
    }
}

TEST(FreeDEInterpolationCurve, ClosedCurveIsThePeriodicSpline) {
    Managers m;
    FreeDEInterpolationCurve f(m.impl, 1);
    // The last point repeats the first. It gets no vertex of its own, so five points give four
    // vertices, and one of them is primary where an open curve has two.
    const Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    detest::buildFeature(f, curveBlock(1, square), {1});
    FreeDERenderObject* o = f.getObjectByIndex(0);
    ASSERT_EQ(o->getNumberOfDrawVertices(), 4);
    EXPECT_EQ(o->getPrimaryVertexCount(), 1);
    for (int v = 0; v < 4; ++v) detest::expectPoint(o->getDrawVertex(v).getCoord(), square[v]);
    const FreeDEEdge& e = spline(f);
    EXPECT_EQ(e.getDegree(), 3);
    EXPECT_EQ(e.getControlPoints().size(), 7u);
    // Seven control points of degree 3 need 7 + 3 + 1 = 11 knots. The loop finds four at 0 and
    // four at 1, which clamps the curve to its end points and leaves three knots inside.
    ASSERT_EQ(e.getKnots().size(), 11u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e.getKnots()[i], 0);
        EXPECT_EQ(e.getKnots()[10 - i], 1);
    }
    EXPECT_EQ(e.getStartVertex(), 0);
    // The edge names vertex 1 as its end, as on an open curve, but on this closed one vertex 1 is
    // the second point, (1, 0). The index must not be taken for the place where the curve ends,
    // and asking the feature for its end vertex raises an assertion failure.
    EXPECT_EQ(e.getEndVertex(), 1);
    expectOracle(e, square, true);
    EXPECT_EQ(catchException([&] { f.getEndVertex(); }).getMessage(0), "Tavrel_assertion_failure");
    // The original end coordinate comes from this snapshot, not from a vertex, so it is available
    // for a closed curve too and gives the repeated point (0, 0).
    f.setPropertiesPreTransformation();
    detest::expectPoint(f.getOrigEndVertexCoord(), {0, 0});

    // Vertex 0 carries the repeated last point with it.
    f.dragEntity(0, &o->getDrawVertex(0), {-1, -1}, {0, 0}, false, false);
    EXPECT_EQ(blockOf(f), pointsBlock({{-1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, -1}}));
    // The reference e was taken before the drag and is read again here, so the drag has to update
    // the edge in place.
    expectOracle(e, {f.getPoints().begin(), f.getPoints().end()}, true);

    // An irregular loop with distinct chord lengths.
    FreeDEInterpolationCurve g(m.impl, 2);
    const Points loop{{0, 0}, {3, 0.5}, {4, 2}, {2, 4}, {-1, 3}, {-1.5, 1}, {0, 0}};
    detest::buildFeature(g, curveBlock(1, loop), {3});
    expectOracle(spline(g), loop, true);

    // A closed list that does not repeat its first point: every point has a vertex, and the
    // spline still returns to the first one.
    FreeDEInterpolationCurve h(m.impl, 3);
    detest::buildFeature(h, curveBlock(1, {{0, 0}, {2, 0}, {1, 2}}), {5});
    EXPECT_EQ(h.getObjectByIndex(0)->getNumberOfDrawVertices(), 3);
    DVec2 p, d;
    spline(h).evalPosDir(1, p, d);
    detest::expectPoint(p, {0, 0}, 1e-12);
}

// The lock is stored as a double, and any nonzero value tried here freezes the interior: 0.5 must
// not be cut to an integer zero on the way in. The end points, vertices 0 and 1, stay free in both
// runs.
TEST(FreeDEInterpolationCurve, InteriorLockFreezesTheInteriorPoints) {
    for (const double lock : {0.0, 0.5}) {
        SCOPED_TRACE(lock);
        Managers m;
        FreeDEInterpolationCurve f(m.impl, 1);
        detest::buildFeature(f, curveBlock(0, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, lock), {1});
        const FreeDERenderObject* o = f.getObjectByIndex(0);
        for (int v = 0; v < 4; ++v) {
            SCOPED_TRACE(v);
            const bool free = v < 2 || lock == 0;
            EXPECT_EQ(o->getDrawVertex(v).isDraggable(), free);
            EXPECT_EQ(o->getDrawVertex(v).isPickable(), free);
        }
    }
}

TEST(FreeDEInterpolationCurve, DragsAndMoves) {
    Managers m;
    FreeDEInterpolationCurve f(m.impl, 1);
    const Points pts{{0, 0}, {1, 1}, {2, 0}};
    detest::buildFeature(f, curveBlock(0, pts), {1});
    FreeDERenderObject* o = f.getObjectByIndex(0);
    f.setPropertiesPreTransformation();
    // Vertex 1 is the last point, vertex 2 the interior one.
    f.dragEntity(0, &o->getDrawVertex(1), {3, 0}, {2, 0}, false, false);
    // A vertex drag replaces its own point in the current list. The end point set to (3, 0) by the
    // previous drag survives this one.
    f.dragEntity(0, &o->getDrawVertex(2), {1, 2}, {1, 1}, false, false);
    EXPECT_EQ(blockOf(f), pointsBlock({{0, 0}, {1, 2}, {3, 0}}));
    detest::expectPoint(o->getDrawVertex(2).getCoord(), {1, 2});
    // The edge moves every point by the pointer's offset from the snapshot.
    f.dragEntity(0, &o->getDrawEdge(0), {1.5, 2.5}, {0.5, 0.5}, false, false);
    EXPECT_EQ(blockOf(f), pointsBlock({{1, 2}, {2, 3}, {3, 2}}));
    f.moveObject(0, {1, 2});
    // The repeated call must change nothing, since the offset is measured from the snapshot and
    // does not add up.
    f.moveObject(0, {1, 2});
    EXPECT_EQ(blockOf(f), pointsBlock({{1, 2}, {2, 3}, {3, 2}}));
    EXPECT_TRUE(f.allowSnapping(&o->getDrawVertex(2), false, false));
    EXPECT_FALSE(f.allowSnapping(&o->getDrawEdge(0), false, false));
}

// A step onto a neighbouring point would make the interpolator refuse the points: the curve
// keeps its block and its drawing.
TEST(FreeDEInterpolationCurve, StepsTheSplineRefusesAreTakenBack) {
    // The vertex is a draw vertex number, while the points are in list order. On the open curves
    // vertex 1 is therefore the last point and vertex 2 the middle one. On the closed curve,
    // moving vertex 0 would also move the repeated last point.
    struct Case {
        const char* name;
        int closed;
        Points points;
        int vertex;
        DVec2 pointer;
    };
    const Case cases[] = {
        {"interior onto the start", 0, {{0, 0}, {1, 1}, {2, 0}}, 2, {0, 0}},
        {"end onto the interior", 0, {{0, 0}, {1, 1}, {2, 0}}, 1, {1, 1}},
        {"closed start onto its neighbour", 1, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 0, {1, 0}},
        {"not finite", 0, {{0, 0}, {1, 1}, {2, 0}}, 2, {std::nan(""), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEInterpolationCurve f(m.impl, 1);
        detest::buildFeature(f, curveBlock(c.closed, c.points), {1});
        FreeDERenderObject* o = f.getObjectByIndex(0);
        // Taken before the drag, so that the comparison at the end is against the drawing as it
        // was before the refused step.
        const auto controls = spline(f).getControlPoints();
        f.setPropertiesPreTransformation();
        f.dragEntity(0, &o->getDrawVertex(c.vertex), c.pointer, c.points[1], false, false);
        EXPECT_EQ(blockOf(f), pointsBlock(c.points));
        // The conversion is needed on the open curves, where vertex 2 shows point 1. The vertex
        // must be back in its old place, not just the stored point.
        detest::expectPoint(o->getDrawVertex(c.vertex).getCoord(), c.points[f.convertVertexIndexToTableIndex(c.vertex)]);
        ASSERT_EQ(spline(f).getControlPoints().size(), controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) detest::expectPoint(spline(f).getControlPoints()[i], controls[i]);
    }
}

// These blocks pass the count check and fail when the spline is made, so the key names the
// geometric reason instead of a reading error. The equal first and last points of a closed list
// are not what counts as coincident; the two equal points in the middle are.
TEST(FreeDEInterpolationCurve, PointsTheSplineRefusesFailTheBuild) {
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        const char* key;
    };
    const Case cases[] = {
        {"equal neighbours", curveBlock(0, {{0, 0}, {0, 0}, {1, 0}}), "Coincident_interpolation_points"},
        {"closed equal neighbours", curveBlock(1, {{0, 0}, {1, 0}, {1, 0}, {0, 0}}), "Coincident_interpolation_points"},
        {"zero tangent", curveBlock(0, {{0, 0}, {1, 0}}, 0, {1, {0, 0}}), "Zero_tangent_vector"},
        {"one point", curveBlock(0, {{0, 0}}), "Tavrel_assertion_failure"},
        {"no point", curveBlock(0, {}), "Tavrel_assertion_failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEInterpolationCurve f(m.impl, 1);
        EXPECT_EQ(catchException([&] { detest::buildFeature(f, c.block, {1}); }).getMessage(0), c.key);
    }
}

// Calls on one move state add up. Vertices are collected by number, and even all three of them do
// not turn into a move of the whole curve. An edge does: the object index is recorded and the
// vertex numbers gathered so far are dropped.
TEST(FreeDEInterpolationCurve, MovePolicy) {
    struct Case {
        const char* name;
        std::vector<int> edges, vertices;
        bool whole;
    };
    const Case cases[] = {
        {"points alone are dragged one by one", {}, {0, 1, 2}, false},
        {"an edge moves the whole curve", {0}, {1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Managers m;
        FreeDEInterpolationCurve f(m.impl, 1);
        detest::buildFeature(f, curveBlock(0, {{0, 0}, {1, 1}, {2, 0}}), {1});
        MoveState ms;
        f.addEntitiesToMove(0, {}, {1}, ms);
        f.addEntitiesToMove(0, {c.edges.begin(), c.edges.end()}, {c.vertices.begin(), c.vertices.end()}, ms);
        // Once whole, nothing more is recorded.
        f.addEntitiesToMove(0, {}, {2}, ms);
        const MoveState::Entry& e = ms.getEntry(&f);
        EXPECT_EQ(e.objectIndices.empty(), !c.whole);
        EXPECT_EQ(e.vertexIds, (c.whole ? std::set<int>() : std::set<int>{0, 1, 2}));
    }
}

// Id 0 keeps the object's slot but leaves it null, so the count is still 1. Callers have to test
// the object and the start vertex for null before using them.
TEST(FreeDEInterpolationCurve, PlaceholderDrawsNothing) {
    Managers m;
    FreeDEInterpolationCurve f(m.impl, 1);
    detest::buildFeature(f, curveBlock(0, {{0, 0}, {1, 1}}), {0});
    EXPECT_EQ(f.getNumObjects(), 1);
    EXPECT_EQ(f.getObjectByIndex(0), nullptr);
    EXPECT_EQ(f.getStartVertex(), nullptr);
}

}  // namespace
