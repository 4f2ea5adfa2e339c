// Tests of the edge splits of the kernel's 2-D table part: order along the edge, both senses,
// closed edges, ellipse pieces with their own ranges, alternative values and the refusals.
#include "tavrel2part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "domadj.h"
#include "draweditmanagerupdatedata.h"
#include "edgepolygon.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "transform.h"

namespace {

using namespace table2test;
using adjtest::thrown;
using qntavrel::TavrelEllipse2;

constexpr double pi = std::numbers::pi;

double distance(const DVec2& a, const DVec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

DVec2 at(const GeomCurve2& c, double t) {
    DVec2 p;
    c.curveEval0(t, p);
    return p;
}

// The cached adjacency of p is the brute-force adjacency of its current table.
void expectAdjacencyOfTable(const Tavrel2Part& p) {
    const auto expected = adjtest::makeAdj(topoOf(p.table()));
    const auto got = p.getDomAdj();
    for (int d1 = 0; d1 <= 2; ++d1)
        for (int d2 = d1; d2 <= 2; ++d2) {
            SCOPED_TRACE(testing::Message() << "pair (" << d1 << "," << d2 << ")");
            for (int k = 0; k < p.getNumEnt(d1); ++k)
                EXPECT_EQ(adjtest::items(got->getAdjForDimPair(d1, d2, qngeom::KeepVoids)[static_cast<std::size_t>(k)]),
                          adjtest::items(expected->getAdjForDimPair(d1, d2, qngeom::KeepVoids)[static_cast<std::size_t>(k)]));
        }
}

// Each piece's ends lie on its vertices and the pieces' arc lengths add up to total.
void expectPiecesOnCurve(const Tavrel2Part& p, const std::vector<int>& edges, double total) {
    double sum = 0.0;
    for (int e : edges) {
        const auto& poly = p.getEdgePolygon(e, false);
        poly->checkError();
        sum += poly->getTotArcLen();
    }
    EXPECT_NEAR(sum, total, 1e-6 * total);
    EXPECT_NO_THROW(p.checkValidity());
}

// The upper half of the ellipse about (2, 0) with semi-axes 2 and 1 over the x axis.
Part2Table halfEllipseBounded() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{0, 0}}, {{4, 0}}};
    t.edges = {segment(t, 0, 1, 1, 0)};
    Part2Table::Edge arc;
    arc.start = 1, arc.end = 0, arc.up = 1, arc.down = 0, arc.t0 = 0, arc.t1 = pi;
    arc.curve = std::make_shared<TavrelEllipse2>(DVec2(2, 0), DVec2(2, 0), DVec2(0, 1), 0.0, pi);
    t.edges.push_back(arc);
    return t;
}

TEST(Tavrel2PartSplit, NewEntitiesFollowTheEdgeFromItsStart) {
    auto p = part(square());
    p->getDomAdj();
    std::vector<int> nv, ne;
    p->partitionEdgeFromParam(0, {0.75, 0.25, 0.25 + 1e-9, 0.0, 1.0}, false, nv, ne);
    EXPECT_EQ(nv, (std::vector<int>{4, 5}));
    EXPECT_EQ(ne, (std::vector<int>{0, 4, 5}));
    const Part2Table& t = p->table();
    EXPECT_NEAR(distance(t.vertices[4].point, {0.25, 0}), 0, 1e-12);
    EXPECT_NEAR(distance(t.vertices[5].point, {0.75, 0}), 0, 1e-12);
    const std::vector<std::array<int, 2>> ends = {{0, 4}, {4, 5}, {5, 1}};
    for (std::size_t j = 0; j < ends.size(); ++j) {
        const auto& e = t.edges[static_cast<std::size_t>(ne[j])];
        EXPECT_EQ(e.start, ends[j][0]);
        EXPECT_EQ(e.end, ends[j][1]);
        EXPECT_EQ(e.up, 1);
        EXPECT_EQ(e.down, 0);
        EXPECT_EQ(e.curve, t.edges[0].curve);
    }
    expectAdjacencyOfTable(*p);
    expectPiecesOnCurve(*p, ne, 1.0);
    // The base's forwarding reaches the same split.
    GeomReal& real = *p;
    real.partitionEdgeFromParamReal(5, {0.5}, true, nv, ne);
    EXPECT_EQ(nv, (std::vector<int>{6}));
    EXPECT_EQ(ne, (std::vector<int>{5, 6}));
    EXPECT_NEAR(distance(p->table().vertices[6].point, {0.875, 0}), 0, 1e-12);
}

TEST(Tavrel2PartSplit, ArcsSplitAlongTheEdgeInBothSenses) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        // Edge 1 is the half circle from (4, 0) over (2, 2) to (0, 0).
        auto p = part(splineBounded());
        if (reversed) p->swapEdgOrient(1);
        const DVec2 start = p->table().vertices[static_cast<std::size_t>(p->table().edges[1].start)].point;
        std::vector<int> nv, ne;
        p->partitionEdgeFromParam(1, {0.25, 0.5}, false, nv, ne);
        ASSERT_EQ(nv.size(), 2u);
        // A quarter of the arc length from the start is an eighth turn from it.
        const DVec2 q = reversed ? DVec2(2 - std::sqrt(2.0), std::sqrt(2.0)) : DVec2(2 + std::sqrt(2.0), std::sqrt(2.0));
        EXPECT_NEAR(distance(p->table().vertices[static_cast<std::size_t>(nv[0])].point, q), 0, 1e-9);
        EXPECT_NEAR(distance(p->table().vertices[static_cast<std::size_t>(nv[1])].point, {2, 2}), 0, 1e-9);
        const auto& first = p->table().edges[1];
        EXPECT_EQ(distance(p->table().vertices[static_cast<std::size_t>(first.start)].point, start), 0.0);
        EXPECT_EQ(first.sense, reversed ? -1 : 1);
        EXPECT_NEAR(first.t1 - first.t0, pi / 4, 1e-9);
        ASSERT_EQ(ne.size(), 3u);
        EXPECT_EQ(ne[0], 1);
        EXPECT_EQ(p->table().edges[static_cast<std::size_t>(ne[2])].end, reversed ? 1 : 0);
        expectPiecesOnCurve(*p, ne, 2 * pi);
        expectAdjacencyOfTable(*p);
        // The spline edge splits at a point given by its coordinates, found again through the
        // polygon's arc length (within the polygon's tolerance).
        DVec2 mid = at(*p->table().edges[0].curve, 0.7);
        p->partitionEdgeFromCoord(0, {mid.x, mid.y}, false, nv, ne);
        EXPECT_NEAR(distance(p->table().vertices[static_cast<std::size_t>(nv[0])].point, mid), 0, 1e-6);
        EXPECT_NEAR(p->table().edges[0].t1, 0.7, 1e-6);
        EXPECT_NO_THROW(p->checkValidity());
    }
}

TEST(Tavrel2PartSplit, EllipsePiecesGetTheirOwnRanges) {
    auto p = part(halfEllipseBounded());
    const auto whole = p->table().edges[1].curve;
    std::vector<int> nv, ne;
    p->partitionEdgeFromParam(1, {1.0 / 3, 2.0 / 3}, false, nv, ne);
    ASSERT_EQ(ne.size(), 3u);
    for (int e : ne) {
        SCOPED_TRACE(e);
        const auto& row = p->table().edges[static_cast<std::size_t>(e)];
        auto ellipse = std::dynamic_pointer_cast<TavrelEllipse2>(row.curve);
        ASSERT_TRUE(ellipse);
        EXPECT_NE(row.curve, whole);
        EXPECT_EQ(ellipse->getParMin(0), row.t0);
        EXPECT_EQ(ellipse->getParMax(0), row.t1);
        // The spline form's end knots are the piece's ends, so it ends on the piece's vertices.
        auto spline = std::dynamic_pointer_cast<qntavrel::TavrelBSplineCurve2>(ellipse->getSplineForm());
        ASSERT_TRUE(spline);
        const DVec2 lo = p->table().vertices[static_cast<std::size_t>(row.sense > 0 ? row.start : row.end)].point;
        const DVec2 hi = p->table().vertices[static_cast<std::size_t>(row.sense > 0 ? row.end : row.start)].point;
        EXPECT_NEAR(distance(at(*spline, spline->getParMin(0)), lo), 0, 1e-12);
        EXPECT_NEAR(distance(at(*spline, spline->getParMax(0)), hi), 0, 1e-12);
    }
    EXPECT_NO_THROW(p->checkValidity());
}

// The drawn form of every ellipse edge ends on the edge's own interval: its ellipse runs over
// just that interval, whether the table gave it so, a split made it or a shear turned a shared
// circle into one.
void expectOwnEllipseRanges(const Tavrel2Part& p) {
    qnutil::FreeDrawEditGenericRep rep;
    p.generateDrawEditRep(rep);
    int ellipses = 0;
    for (std::size_t e = 0; e < p.table().edges.size(); ++e) {
        SCOPED_TRACE(testing::Message() << "edge " << e);
        const auto& row = p.table().edges[e];
        auto ellipse = std::dynamic_pointer_cast<TavrelEllipse2>(row.curve);
        if (!ellipse) continue;
        ++ellipses;
        EXPECT_EQ(ellipse->getParMin(0), row.t0);
        EXPECT_EQ(ellipse->getParMax(0), row.t1);
        const auto& r = rep.edges[e];
        ASSERT_EQ(r.kind, 2);
        EXPECT_NEAR(r.knots.front(), row.t0, 1e-12);
        EXPECT_NEAR(r.knots.back(), row.t1, 1e-12);
    }
    EXPECT_GT(ellipses, 0);
}

TEST(Tavrel2PartSplit, EllipseEdgesOverPartOfTheirCurveGetTheirOwn) {
    // A table edge over [0, 1] of a full ellipse, and another on the same ellipse.
    Part2Table t;
    t.type = 1;
    const auto whole = std::make_shared<TavrelEllipse2>(DVec2(0, 0), DVec2(2, 0), DVec2(0.5, 1));
    t.vertices = {{at(*whole, 0)}, {at(*whole, 1)}, {at(*whole, 2)}, {at(*whole, 3)}};
    Part2Table::Edge a, b;
    a.start = 0, a.end = 1, a.curve = whole, a.t0 = 0, a.t1 = 1;
    b.start = 3, b.end = 2, b.curve = whole, b.t0 = 2, b.t1 = 3, b.sense = -1;
    t.edges = {a, b};
    auto p = part(t);
    EXPECT_NE(p->table().edges[0].curve, p->table().edges[1].curve);
    expectOwnEllipseRanges(*p);
    EXPECT_NO_THROW(p->checkValidity());
    // The hole's circle split at three points, then sheared: the arcs that share the circle become
    // ellipses of their own.
    auto hole = part(squareWithHole());
    std::vector<int> nv, ne;
    hole->partitionEdgeFromParam(4, {0.2, 0.5, 0.8}, false, nv, ne);
    EXPECT_EQ(hole->table().edges[5].curve, hole->table().edges[6].curve);
    Array<double, 2> h(3, 3);
    const double m[3][3] = {{1, 0.5, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) h(r, c) = m[r][c];
    qnbase::Prop in, out;
    hole->transform(qngeom::Transform(h, false), in, out);
    expectOwnEllipseRanges(*hole);
    EXPECT_NO_THROW(hole->checkValidity());
}

TEST(Tavrel2PartSplit, ClosedEdgesWithoutVertexJoinAcrossTheirEnds) {
    struct Case {
        const char* name;
        std::shared_ptr<GeomCurve2> curve;
        double length;
    };
    const double r = 1.0;
    const std::vector<Case> cases = {
        {"circle", std::make_shared<qntavrel::TavrelCircle2>(DVec2(2, 2), DVec2(1, 0), DVec2(0, 1), r), 2 * pi * r},
        // Semi-axes 1 and 0.5: the perimeter by Ramanujan's second formula.
        {"ellipse", std::make_shared<TavrelEllipse2>(DVec2(2, 2), DVec2(1, 0), DVec2(0, 0.5)),
         [] {
             const double a = 1, b = 0.5, h = (a - b) * (a - b) / ((a + b) * (a + b));
             return pi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
         }()},
    };
    for (const Case& c : cases) {
        for (int sense : {1, -1}) {
            SCOPED_TRACE(testing::Message() << c.name << " sense " << sense);
            Part2Table t = squareWithHole();
            t.edges[4].curve = c.curve;
            t.edges[4].sense = sense;
            if (sense < 0) std::swap(t.edges[4].up, t.edges[4].down);
            auto p = part(t);
            std::vector<int> nv, ne;
            p->partitionEdgeFromParam(4, {0.75, 0.25, 0.5}, false, nv, ne);
            EXPECT_EQ(nv, (std::vector<int>{4, 5, 6}));
            EXPECT_EQ(ne, (std::vector<int>{4, 5, 6}));
            // The edge keeps the piece from the last new vertex to the first; the others follow.
            EXPECT_EQ(p->table().edges[4].start, 6);
            EXPECT_EQ(p->table().edges[4].end, 4);
            EXPECT_EQ(p->table().edges[5].start, 4);
            EXPECT_EQ(p->table().edges[6].end, 6);
            for (int e : {4, 5, 6}) EXPECT_NEAR(p->getEdgePolygon(e, false)->getTotArcLen(), c.length / 4 * (e == 4 ? 2 : 1), 1e-6);
            expectPiecesOnCurve(*p, {4, 5, 6}, c.length);
            expectAdjacencyOfTable(*p);
        }
    }
    // A single split leaves one closed edge on its one vertex.
    auto p = part(squareWithHole());
    std::vector<int> nv, ne;
    p->partitionEdgeFromParam(4, {0.5}, false, nv, ne);
    EXPECT_EQ(nv, (std::vector<int>{4}));
    EXPECT_EQ(ne, (std::vector<int>{4}));
    EXPECT_EQ(p->table().edges[4].start, 4);
    EXPECT_EQ(p->table().edges[4].end, 4);
    expectPiecesOnCurve(*p, {4}, 2 * pi);
}

TEST(Tavrel2PartSplit, AlternativeValuesStayAtTheEdgeEnds) {
    Part2Table t = square();
    t.edges[0].alt0 = 10, t.edges[0].alt1 = 20;
    auto p = part(t);
    std::vector<int> nv, ne;
    p->partitionEdgeFromParam(0, {0.5, 0.25}, false, nv, ne);
    EXPECT_EQ(p->getEdg(0)->getAltStartParam(), 10);
    EXPECT_EQ(p->getEdg(0)->getAltEndParam(), p->getEdg(0)->getEndParam());
    EXPECT_EQ(p->getEdg(ne[1])->getAltStartParam(), p->getEdg(ne[1])->getStartParam());
    EXPECT_EQ(p->getEdg(ne[2])->getAltEndParam(), 20);
}

TEST(Tavrel2PartSplit, RefusalsLeaveThePartAsItWas) {
    // A closed loop of a spline without vertex: no period to join its pieces across.
    Part2Table loop;
    loop.type = 1;
    const std::vector<DVec2> ctrl = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    Part2Table::Edge e;
    e.curve = std::make_shared<qntavrel::TavrelBSplineCurve2>(2, qnvec::Vector<double>{0, 0, 0, 0.5, 1, 1, 1},
                                                              qnvec::Vector<DVec2>(ctrl.begin(), ctrl.end()),
                                                              qnvec::Vector<double>());
    loop.edges = {e};
    Part2Table noCurve = square();
    noCurve.edges[2].curve = nullptr;
    const struct {
        const char* name;
        Part2Table table;
        int edge;
        std::vector<double> coords;  // empty: split at the parameter 0.5
        const char* key;
    } cases[] = {
        {"edge below range", square(), -1, {}, "Edge_index_not_valid"},
        {"edge past range", square(), 4, {}, "Edge_index_not_valid"},
        {"closed spline without vertex", loop, 0, {}, "Unsupported_operation_on_this_type_of_object"},
        {"edge without curve", noCurve, 2, {}, "Internal_geometry_error"},
        {"odd coordinate count", square(), 0, {0.5, 0, 1}, "Internal_geometry_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = part(c.table);
        std::vector<int> nv{7}, ne{7};
        if (c.coords.empty())
            thrown(c.key, "tavrel2part", [&] { p->partitionEdgeFromParam(c.edge, {0.5}, false, nv, ne); });
        else
            thrown(c.key, "tavrel2part", [&] { p->partitionEdgeFromCoord(c.edge, c.coords, false, nv, ne); });
        EXPECT_EQ(p->getNumVtx(), static_cast<int>(c.table.vertices.size()));
        EXPECT_EQ(p->getNumEdg(), static_cast<int>(c.table.edges.size()));
    }
    // Nothing left to split at: no new vertex, the edge became itself, the part is unchanged.
    auto p = part(square());
    std::vector<int> nv{7}, ne{7};
    p->partitionEdgeFromParam(0, {0.0, 1.0, 1e-12, std::nan(""), 2.0}, false, nv, ne);
    EXPECT_TRUE(nv.empty());
    EXPECT_EQ(ne, (std::vector<int>{0}));
    EXPECT_EQ(p->getNumEdg(), 4);
}

}  // namespace
