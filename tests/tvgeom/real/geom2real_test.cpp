// Tests of Geom2Real and Geom2Part through the 2-D test part: evaluation and projection of
// edges, parameters, missing entities, the edge wrappers and the casts.
#include "geom2real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "edgewrapper.h"
#include "geom2part.h"
#include "prop.h"
#include "real/geom2parts.h"

namespace {

using namespace geom2test;
using adjtest::thrown;
constexpr double pi = std::numbers::pi;

// The square [0, 4]^2, the hole's circle (edge 4) and a quarter arc of radius 2 about the
// origin run against its curve: edge 5 from (0, 2) at vertex 5 to (2, 0) at vertex 4.
Table arcs() {
    Table t = squareWithHole();
    // The square brings four vertices and edges 0 to 4, so the two vertices pushed here get the
    // indices 4 and 5 that q.start and q.end name. Swapping the pushes would put the arc's ends at
    // the wrong points.
    t.vertices.push_back({2, 0});
    t.vertices.push_back({0, 2});
    Edg q;
    // The curve itself runs from (2, 0) at 0 to (0, 2) at pi/2. With sense -1 the edge starts
    // where the curve ends, so t0 and t1 stay the curve's bounds and only start and end are
    // exchanged.
    q.curve = arc({0, 0}, 2.0, 0, pi / 2);
    q.t0 = 0, q.t1 = pi / 2;
    q.start = 5, q.end = 4;
    q.sense = -1;
    t.edges.push_back(q);
    return t;
}

// The expected values are worked out by hand. Edge 4 at pi/2 is the top of the unit circle about
// (2, 2), so the point is (2, 3) and the tangent (-1, 0). Edge 5 at pi/4 has the tangent (-2 sin
// t, 2 cos t) = (-sqrt 2, sqrt 2): derivatives follow the curve even though the edge runs against
// it.
TEST(Geom2Real, EdgeEvaluationInClosedForm) {
    auto p = part(arcs());
    struct Case {
        int edge;
        double t;
        DVec2 p, d1, d2;
    } cases[] = {
        {0, 0.25, {1, 0}, {4, 0}, {0, 0}},
        {4, pi / 2, {2, 3}, {-1, 0}, {0, -1}},
        {5, pi / 4, {std::sqrt(2.0), std::sqrt(2.0)}, {-std::sqrt(2.0), std::sqrt(2.0)}, {-std::sqrt(2.0), -std::sqrt(2.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        DVec2 q, d1, d2, d3;
        p->edgeEval2(c.edge, c.t, q, d1, d2);
        EXPECT_NEAR(q.x, c.p.x, 1e-12);
        EXPECT_NEAR(q.y, c.p.y, 1e-12);
        EXPECT_NEAR(d1.x, c.d1.x, 1e-12);
        EXPECT_NEAR(d1.y, c.d1.y, 1e-12);
        EXPECT_NEAR(d2.x, c.d2.x, 1e-12);
        EXPECT_NEAR(d2.y, c.d2.y, 1e-12);
        // The evaluations of other orders must give the very same point, hence exact comparison.
        // edgeEval3 writes d1 and d2 again, so their checks against the closed form have to come
        // before it.
        DVec2 q0, q1, q3;
        p->edgeEval0(c.edge, c.t, q0);
        p->edgeEval3(c.edge, c.t, q3, d1, d2, d3);
        EXPECT_EQ(q0.x, q.x);
        EXPECT_EQ(q3.y, q.y);
        DVec2 dd;
        p->getEdg(c.edge)->edgeEval1(c.t, q1, dd);
        EXPECT_EQ(q1.x, q.x);
    }
    // The reversed arc reports the curve parameters at its start and end vertex.
    Array<double, 2> par;
    p->getEdgParam(par);
    EXPECT_EQ(par(0, 5), pi / 2);
    EXPECT_EQ(par(1, 5), 0.0);
}

TEST(Geom2Real, EdgeProjectionInClosedForm) {
    auto p = part(arcs());
    // The first two points lie on the 45 degree ray on either side of the arc of radius 2: (3, 3)
    // is sqrt 18 - 2 = 2.243 outside it and (0.5, 0.5) is 2 - 0.707 = 1.293 inside. Both distances
    // come out positive.
    const DVec2 pts[3] = {{3, 3}, {0.5, 0.5}, {1, 1}};
    double t[3], d[3];
    p->edgeProject(5, 2, pts, t, d);
    EXPECT_NEAR(t[0], pi / 4, 1e-9);
    EXPECT_NEAR(d[0], std::hypot(3, 3) - 2, 1e-9);
    EXPECT_NEAR(d[1], 2 - std::hypot(0.5, 0.5), 1e-9);
    // Only the third point is handed on, so the call overwrites just t[0] and d[0]. From the
    // centre (2, 2) the point (1, 1) lies in direction (-1, -1), which is the angle 5 pi/4 at
    // distance sqrt 2 from the centre.
    p->edgeProject(4, 1, pts + 2, t, d);
    EXPECT_NEAR(t[0], 5 * pi / 4, 1e-9);
    EXPECT_NEAR(d[0], std::hypot(1, 1) - 1, 1e-9);
    // The chain follows the edge from its start vertex (0, 2), so the start parameter is pi/2 and
    // the parameters fall along the chain, here to about 0.05 at the last point.
    const DVec2 chain[3] = {{0.1, 2.1}, {1.5, 1.5}, {2.1, 0.1}};
    p->edgeChainProject(5, 3, chain, pi / 2, t, d);
    EXPECT_NEAR(t[1], pi / 4, 1e-9);
    EXPECT_LT(t[2], t[1]);
}

// An elliptic arc with conjugate, not orthogonal semi-diameters, run with and against its
// curve: points and derivatives in closed form, points off the arc along its normal projecting
// back to their foot, and no circle.
TEST(Geom2Real, EllipseEdgesInClosedForm) {
    const DVec2 c(1, 2), u(3, 0.5), v(-0.4, 1.5);
    // The k-th derivative of c + cos t u + sin t v, with k = 0 for the point. The centre drops out
    // from k = 1 on, and the default branch serves k = 3.
    auto at = [&](double t, int k) {
        const double cs = std::cos(t), sn = std::sin(t);
        switch (k) {
        case 0: return DVec2(c.x + cs * u.x + sn * v.x, c.y + cs * u.y + sn * v.y);
        case 1: return DVec2(-sn * u.x + cs * v.x, -sn * u.y + cs * v.y);
        case 2: return DVec2(-cs * u.x - sn * v.x, -cs * u.y - sn * v.y);
        default: return DVec2(sn * u.x - cs * v.x, sn * u.y - cs * v.y);
        }
    };
    const double t0 = 0.3, t1 = 2.5;
    for (int sense : {1, -1}) {
        SCOPED_TRACE(sense);
        Table t;
        const DVec2 a = at(t0, 0), b = at(t1, 0);
        t.vertices = {{a.x, a.y}, {b.x, b.y}};
        Edg e;
        e.curve = std::make_shared<qntavrel::TavrelEllipse2>(c, u, v, t0, t1);
        e.t0 = t0, e.t1 = t1, e.sense = sense;
        // Vertex 0 is the point at t0 and vertex 1 the point at t1 for both senses; the reversed
        // edge therefore starts at vertex 1.
        e.start = sense > 0 ? 0 : 1, e.end = sense > 0 ? 1 : 0;
        t.edges.push_back(e);
        auto p = part(t);
        for (double s : {t0, 1.0, 2.2, t1}) {
            DVec2 q, d[3];
            p->edgeEval3(0, s, q, d[0], d[1], d[2]);
            EXPECT_NEAR((q - at(s, 0)).norm(), 0, 1e-12) << s;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR((d[k] - at(s, k + 1)).norm(), 0, 1e-12) << s << " d" << k + 1;
        }
        Array<double, 2> par;
        p->getEdgParam(par);
        // Row 0 belongs to the start vertex, so the reversed edge reports 2.5 first and 0.3
        // second.
        EXPECT_EQ(par(0, 0), sense > 0 ? t0 : t1);
        EXPECT_EQ(par(1, 0), sense > 0 ? t1 : t0);
        const double feet[3] = {0.5, 1.4, 2.3}, offsets[3] = {0.2, -0.3, 0.1};
        DVec2 pts[3];
        for (int i = 0; i < 3; ++i) {
            const DVec2 d = at(feet[i], 1);
            // The tangent turned clockwise, which points outward here as the curve runs
            // counter-clockwise. The smallest radius of curvature of this ellipse is about 0.78,
            // so even the inward offset of 0.3 leaves the chosen foot the nearest point.
            const DVec2 n = DVec2(d.y, -d.x) * (1 / d.norm());
            pts[i] = at(feet[i], 0) + n * offsets[i];
        }
        double s[3], dist[3];
        p->edgeProject(0, 3, pts, s, dist);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s[i], feet[i], 1e-8) << i;
            EXPECT_NEAR(dist[i], std::abs(offsets[i]), 1e-8) << i;
        }
        // A chain runs along the edge: against the curve for the reversed edge.
        if (sense < 0) std::swap(pts[0], pts[2]);
        p->edgeChainProject(0, 3, pts, sense > 0 ? t0 : t1, s, dist);
        // After the exchange the reversed chain visits the feet 2.3, 1.4, 0.5, which is feet[2 -
        // i].
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], feet[sense > 0 ? i : 2 - i], 1e-8) << i;
        qngeom::Direction dir;
        EXPECT_FALSE(p->getCircularData(0, dir, 1e-3));
        EXPECT_EQ(p->isEdgeCircular(), std::vector<int>{0});
    }
}

TEST(Geom2Real, IndexAndEvaluationFailures) {
    Table t = square();
    // Edge 2 keeps a valid index but loses its curve, so the last check reaches the evaluation
    // failure instead of the index failure.
    t.edges[2].curve.reset();
    auto p = part(t);
    const int n = p->getNumEdg();
    DVec2 q;
    // The two indices just outside the valid range 0 to n - 1.
    for (int bad : {-1, n}) {
        SCOPED_TRACE(bad);
        auto e = thrown("Edge_index_not_valid", "geom2real", [&] { p->edgeEval0(bad, 0.5, q); });
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(bad));
        double tt, dd;
        thrown("Edge_index_not_valid", "geom2real", [&] { p->edgeProject(bad, 1, &q, &tt, &dd); });
        thrown("Edge_index_not_valid", "geom2real", [&] { p->edgeChainProject(bad, 1, &q, 0, &tt, &dd); });
    }
    // The failure has two levels: the outer one names the edge by its index, the inner one holds
    // the cause.
    auto e = thrown("Failed_evaluate_derivative_edge", "geom2real", [&] { p->edgeEval0(2, 0.5, q); });
    EXPECT_EQ(e.getParamFirst(0, 0), "Edge");
    EXPECT_EQ(e.getParamSecond(0, 0), "2");
    EXPECT_EQ(e.getMessage(1), "Internal_geometry_error");  // the edge's own failure below
}

// Missing entities: NaN columns where the queries allow it, failures where they do not.
TEST(Geom2Real, MissingEntities) {
    Table t = square();
    t.emptyEdges = {2};
    t.emptyVertices = {1};
    auto p = part(t);
    Array<double, 2> par;
    p->getEdgParam(par);
    for (int e = 0; e < 4; ++e)
        for (int r = 0; r < 2; ++r) EXPECT_EQ(std::isnan(par(r, e)), e == 2);
    thrown("Internal_geometry_error", "geom2real", [&] { p->getAltEdgParam(par); });
    // Asking for the polygon of a missing edge is a failed assertion, while computing it is
    // accepted and does nothing visible, so that a loop over the edges need not skip gaps.
    thrown("Tavrel_assertion_failure", "geom2real", [&] { p->getEdgePolygon(2, false); });
    EXPECT_NO_THROW(p->computeEdgePolygon(2));
    Array<double, 2> xy;
    p->getVtxCoord(xy);
    ASSERT_EQ(xy.extent(0), 2u);
    EXPECT_TRUE(std::isnan(xy(0, 1)) && std::isnan(xy(1, 1)));
    EXPECT_EQ(xy(0, 2), 1.0);
    DVec2 q;
    // Index 4 is out of range for four vertices, whereas vertex 1 further down is in range but
    // missing; the two cases raise different errors.
    auto e = thrown("Vertex_index_not_valid", "geom2real", [&] { p->getVertexCoord(4, q); });
    EXPECT_EQ(e.getParamFirst(0, 0), "Vertex");
    thrown("Vertex_index_not_valid", "geom2real", [&] { p->getVertexCoord(-1, q); });
    thrown("Internal_geometry_error", "geom2real", [&] { p->getVertexCoord(1, q); });
    EXPECT_FALSE(p->isEntityLinear(1, 2));
}

TEST(Geom2Real, AlternativeParametersFollowSwaps) {
    auto p = part(square());
    p->edge(0).setAlt(3, 7);
    Array<double, 2> alt;
    p->getAltEdgParam(alt);
    EXPECT_EQ(alt(0, 0), 3.0);
    EXPECT_EQ(alt(1, 0), 7.0);
    p->swapEdgOrient(0);
    p->getAltEdgParam(alt);
    EXPECT_EQ(alt(0, 0), 7.0);
    EXPECT_EQ(alt(1, 0), 3.0);
}

// An edge without curve: not linear, no circle, and a polygon wrapper whose chain projection
// ignores its start.
TEST(Geom2Real, EdgeWithoutCurve) {
    Table t = square();
    // The curve moves into the edge's shape before it is cleared, so the edge still has a form to
    // build a polygon from.
    t.edges[1].shape = t.edges[1].curve;
    t.edges[1].curve.reset();
    auto p = part(t);
    for (int d : {0, 2})
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(p->isEntityLinear(d, i));
    EXPECT_TRUE(p->isEntityLinear(1, 0));
    EXPECT_FALSE(p->isEntityLinear(1, 1));
    qngeom::Direction dir;
    EXPECT_FALSE(p->getCircularData(1, dir, 1e-10));
    auto w = p->getEdgeWrapper(1);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->hasCurve());
    EXPECT_TRUE(p->getEdgeWrapper(0)->hasCurve());
    const DVec2 pts[3] = {{1.5, 0.25}, {1.2, 0.75}, {0.9, 0.5}};
    double s[3], d[3], s2[3], d2[3];
    w->edgeProject(3, pts, s, d, 1e-10);
    // The NaN start is the sharpest of the three: if the start entered the computation, the exact
    // comparison with edgeProject would fail.
    for (double start : {0.0, 0.9, std::nan("")}) {
        w->edgeChainProject(3, pts, start, s2, d2, 1e-10);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s2[i], s[i]);
            EXPECT_EQ(d2[i], d[i]);
        }
    }
    // Edge 1 is the side x = 1 from y = 0 up, so (1.5, 0.25) has the arc length 0.25 and the
    // distance 0.5.
    EXPECT_NEAR(s[0], 0.25, 1e-9);
    EXPECT_NEAR(d[0], 0.5, 1e-9);
}

TEST(Geom2Real, CircularDirectionFollowsTheSense) {
    auto p = part(arcs());
    // The direction is preset to the opposite of the expected answer, so a call that returns true
    // without writing it would be noticed. The second query starts from Reverse for the same
    // effect.
    qngeom::Direction dir = qngeom::Forward;
    ASSERT_TRUE(p->getCircularData(5, dir, 1e-10));
    EXPECT_EQ(dir, qngeom::Reverse);
    p->swapEdgOrient(5);
    ASSERT_TRUE(p->getCircularData(5, dir, 1e-10));
    EXPECT_EQ(dir, qngeom::Forward);
}

TEST(Geom2Real, PolygonBuiltOnceAndDroppedByRegeneration) {
    auto p = part(squareWithHole());
    // A borrowed pointer for comparing identity. The part holds the polygon, so the pointer must
    // not be used once regenerateMfds has dropped it.
    const EdgePolygon* first = p->getEdgePolygon(4, false).get();
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->getTotArcLen(), 2 * pi, 1e-6);
    EXPECT_EQ(p->getEdgePolygon(4, true).get(), first);
    EXPECT_EQ(p->polygonBuilds(), 1);
    // The polygon of edge 4 already exists, so the loop adds the four missing ones: 1 + 4 = 5
    // builds.
    p->computeEdgePolygons();
    EXPECT_EQ(p->polygonBuilds(), 5);
    p->regenerateMfds();
    EXPECT_FALSE(p->getEdg(4)->getEdgePolygon());
    EXPECT_NEAR(p->getEdg(4)->getApproxCurve(p->getResTol(), p->getGScale(GeomMesh::BOX0))->getParMax(0), 2 * pi, 1e-6);
}

TEST(Geom2Real, CastsAndPartMixin) {
    std::shared_ptr<Geom> g = part(square());
    auto real = geom2real_cast(g);
    EXPECT_EQ(real.get(), dynamic_cast<Geom2Real*>(g.get()));
    EXPECT_EQ(geom2real_cast(std::shared_ptr<Geom2>(geom2_cast(g))), real);
    EXPECT_EQ(geom2real_cast(std::shared_ptr<GeomReal>(real)), real);
    EXPECT_EQ(&geom2real_cast(*g), real.get());
    EXPECT_EQ(geom2real_const_ptr_cast(std::shared_ptr<const Geom>(g)), real);
    EXPECT_EQ(&geomreal_cast(*real).geomReal(), g.get());
    auto asPart = geom2part_cast(g);
    EXPECT_EQ(&geompart_cast(*asPart).geomPart(), g.get());
    EXPECT_EQ(&geom2part_cast(*g), asPart.get());
    EXPECT_EQ(geompart_cast(g).get(), static_cast<GeomPart*>(asPart.get()));

    struct Virtual : Part {
        using Part::Part;
        bool isVirtual() const override { return true; }
    };
    // An assembly still passes as a Geom2Real but not as a Geom2Part, whereas the virtual double
    // above is refused by the Geom2Real casts already.
    struct Assembly : Part {
        using Part::Part;
        bool isAssembly() const override { return true; }
    };
    std::shared_ptr<Geom> v = std::make_shared<Virtual>(square());
    std::shared_ptr<Geom> a = std::make_shared<Assembly>(square());
    // One call for each form of the cast: shared pointer, reference, const pointer and the pointer
    // to Geom2.
    for (auto f : std::vector<std::function<void()>>{[&] { geom2real_cast(v); }, [&] { geom2real_cast(*v); },
                                                     [&] { geom2real_const_ptr_cast(v); },
                                                     [&] { geom2real_cast(std::shared_ptr<Geom2>(geom2_cast(v))); }}) {
        auto e = thrown("Internal_geometry_error", "geom2real", f);
        EXPECT_EQ(e.getDetail(0), "Geom2Real object expected");
    }
    EXPECT_NO_THROW(geom2real_cast(a));
    auto e = thrown("Internal_geometry_error", "geom2part", [&] { geom2part_cast(*a); });
    EXPECT_EQ(e.getDetail(0), "Geom2Part object expected");
    // The property set is empty, so partitionEdges fails at the first value it requires.
    thrown("Property_not_given", "prop", [&] {
        qnbase::Prop prop;
        asPart->partitionEdges({0}, prop);
    });
}

}  // namespace
