// Tests of Geom2: the adjacency builder and its cache, the type check, boundary orientation,
// circular edges, the draw-edit record and the casts.
#include "geom2.h"

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "assochistory.h"
#include "domadj.h"
#include "draweditmanagerupdatedata.h"
#include "geomcurve3.h"
#include "geomutil.h"
#include "prop.h"
#include "serialstream.h"
#include "assoc/assoctest.h"
#include "model/checksumoracle.h"
#include "real/geom2parts.h"
#include "real/tavrel2tables.h"
#include "transform.h"

namespace {

using namespace geom2test;
using adjtest::thrown;

std::vector<std::array<int, 3>> records(const qngeom::DomAdj& adj, int d1, int d2) {
    std::vector<qngeom::AdjGraphPtr> g;
    adj.getAdjGraphs({{d1}, {d2}}, g);
    std::vector<std::array<int, 3>> out;
    for (const auto& r : g.at(0)->records) out.push_back({r.first, r.second, r.value});
    std::sort(out.begin(), out.end());
    return out;
}

void expectAdjacencyOfTable(const Part& p, const Table& t) {
    const auto expected = adjtest::makeAdj(topoOf(t));
    const auto got = p.getDomAdj();
    const int pairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    for (const auto& pr : pairs) {
        SCOPED_TRACE(testing::Message() << "pair (" << pr[0] << "," << pr[1] << ")");
        EXPECT_EQ(records(*got, pr[0], pr[1]), records(*expected, pr[0], pr[1]));
    }
    for (int d = 0; d <= 2; ++d) EXPECT_EQ(got->getNumEnt(d), expected->getNumEnt(d));
    // A pair asked for in both orders, as the boundary orientation asks: the second the transpose.
    Part fresh(p);
    fresh.resetAdjCache();
    const auto both = fresh.getDomAdjPartial({{0, 1, 2, 1}, {1, 0, 1, 2}});
    for (const auto& pr : {std::array<int, 2>{0, 1}, {1, 0}, {2, 1}, {1, 2}}) {
        SCOPED_TRACE(testing::Message() << "partial pair (" << pr[0] << "," << pr[1] << ")");
        std::vector<qngeom::AdjGraphPtr> g;
        both->getAdjGraphs({{pr[0]}, {pr[1]}}, g);
        std::vector<std::array<int, 3>> raw;
        for (const auto& r : g.at(0)->records) raw.push_back({r.first, r.second, r.value});
        if (g[0]->sorted) {
            EXPECT_TRUE(std::is_sorted(raw.begin(), raw.end()));
        }
        std::sort(raw.begin(), raw.end());
        std::vector<std::array<int, 3>> want = records(*expected, std::min(pr[0], pr[1]), std::max(pr[0], pr[1]));
        if (pr[0] > pr[1]) {
            for (auto& r : want) std::swap(r[0], r[1]);
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(raw, want);
    }
}

struct Named {
    const char* name;
    Table table;
};

std::vector<Named> fixtures() {
    return {{"square", square()},
            {"square with hole", squareWithHole()},
            {"two squares", twoSquares()},
            {"square with void", squareWithVoid()},
            {"curve and points", curveAndPoints()},
            {"inner entities", squareWithInnerEntities()}};
}

// Random topologies: edges between random vertices (some closed, some without vertex) with
// random labels in [-V, N], and random isolated vertices.
Table randomTable(std::mt19937& rng) {
    Table t;
    std::uniform_int_distribution<int> nv(1, 12), ne(0, 20), nd(0, 4), nvoid(0, 2);
    t.numDomains = nd(rng);
    t.numVoids = nvoid(rng);
    const int n = nv(rng);
    std::uniform_int_distribution<int> vtx(0, n - 1), label(-t.numVoids, t.numDomains), kind(0, 9);
    for (int v = 0; v < n; ++v) t.vertices.push_back({double(v), 0.0, kind(rng) == 0, label(rng)});
    for (auto& v : t.vertices)
        if (!v.isolated) v.domain = 0;
    const int m = ne(rng);
    for (int e = 0; e < m; ++e) {
        Edg x;
        const int k = kind(rng);
        if (k == 0) {
            x.start = x.end = -1;
        } else if (k == 1) {
            x.start = x.end = vtx(rng);
        } else {
            x.start = vtx(rng);
            do x.end = vtx(rng);
            while (n > 1 && x.end == x.start);
        }
        x.up = label(rng);
        x.down = kind(rng) == 0 ? x.up : label(rng);
        t.edges.push_back(x);
    }
    return t;
}

TEST(Geom2, AdjacencyMatchesTheBruteForceOfTheTable) {
    for (const Named& f : fixtures()) {
        SCOPED_TRACE(f.name);
        expectAdjacencyOfTable(*part(f.table), f.table);
    }
    std::mt19937 rng(1234);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const Table t = randomTable(rng);
        expectAdjacencyOfTable(*part(t), t);
    }
}

TEST(Geom2, AdjacencyEdgeCases) {
    // The hole's circle has no vertex: listed with its domains only.
    auto hole = part(squareWithHole());
    auto adj = hole->getDomAdj();
    for (const auto& r : records(*adj, 0, 1)) EXPECT_NE(r[1], 4);
    for (const auto& r : records(*adj, 1, 1)) EXPECT_TRUE(r[0] != 4 && r[1] != 4);
    EXPECT_EQ(records(*adj, 1, 2).back(), (std::array<int, 3>{4, 1, -1}));
    // A closed edge at vertex 3 and an edge inside domain 1.
    Table t = square();
    Edg loop;
    loop.start = loop.end = 3;
    loop.up = loop.down = 1;
    t.edges.push_back(loop);
    auto p = part(t);
    const auto vtxEdg = records(*p->getDomAdj(), 0, 1);
    EXPECT_NE(std::find(vtxEdg.begin(), vtxEdg.end(), std::array<int, 3>{3, 4, 2}), vtxEdg.end());
    const auto edgDom = records(*p->getDomAdj(), 1, 2);
    EXPECT_NE(std::find(edgDom.begin(), edgDom.end(), std::array<int, 3>{4, 1, 2}), edgDom.end());
    EXPECT_EQ(records(*p->getDomAdj(), 2, 2), (std::vector<std::array<int, 3>>{{0, 1, 1}, {1, 0, 1}}));
}

// Voids merged: the void's edges border the exterior 0 in (2,2).
TEST(Geom2, AdjacencyWithVoidsMergedAndIllegalDimension) {
    auto p = part(squareWithVoid());
    Geom::AdjGraphs graphs;
    const Part& probe = *p;
    probe.adj({{2, 1}, {2, 1}}, graphs, false);
    ASSERT_EQ(graphs.size(), 2u);
    for (const auto& r : graphs[0]->records) EXPECT_GE(r.first, 0);
    const auto e = thrown("Illegal_domain_type_in_adjacency_algorithm", "geom2",
                          [&] { probe.adj({{0, 1, 3}, {1, 2, 0}}, graphs, true); });
    EXPECT_EQ(graphs.size(), 2u);  // the columns before the bad one stay
    thrown("Illegal_domain_type_in_adjacency_algorithm", "geom2", [&] { p->getDomAdjPartial({{0, -1}, {1, 1}}); });
}

TEST(Geom2, CacheIsSharedByCopiesUntilReset) {
    auto p = part(square());
    EXPECT_FALSE(p->getCachedDomAdj());
    auto adj = p->getDomAdj();
    EXPECT_EQ(p->getDomAdj(), adj);
    EXPECT_EQ(p->getDomAdjPartial({{0}, {0}}), adj);  // the cached object for any pairs
    Part copy(*p);
    EXPECT_EQ(copy.getDomAdj(), adj);
    copy.resetAdjCache();
    EXPECT_EQ(p->getDomAdj(), adj);
    EXPECT_NE(copy.getDomAdj(), adj);
}

// A cache whose counts no longer match fails and is kept.
TEST(Geom2, StaleCacheFailsAndIsKept) {
    Table t = square();
    auto p = part(t);
    auto adj = p->getDomAdj();
    struct Grown : Part {
        using Part::Part;
        int extra = 0;
        int getNumVtx() const override { return Part::getNumVtx() + extra; }
    };
    Grown g(t);
    auto cached = g.getDomAdj();
    g.extra = 1;
    thrown("Tavrel_assertion_failure", "geom2", [&] { g.getDomAdj(); });
    thrown("Tavrel_assertion_failure", "geom2", [&] { g.getDomAdjPartial({{0}, {1}}); });
    EXPECT_EQ(g.getCachedDomAdj(), cached);
}

TEST(Geom2, CountsAndUnsupported) {
    auto p = part(twoSquares());
    EXPECT_EQ(p->getSdim(), 2);
    EXPECT_EQ(p->getNumEnt(0), 6);
    EXPECT_EQ(p->getNumEnt(1), 7);
    EXPECT_EQ(p->getNumEnt(2), 2);
    EXPECT_EQ(p->getNumEnt(3), 0);
    thrown("Unsupported_operation_on_this_type_of_object", "geom2", [&] { p->isSolid(); });
    thrown("Internal_geometry_error", "geom2", [&] {
        LinearEntityData d;
        p->getLinearEntityData(0, 0, d);
    });
    EXPECT_FALSE(p->hasCadRep());
    EXPECT_FALSE(p->isParallelEdgeEvalBuggy(0));
}

TEST(Geom2, CheckTypeReportsTheFirstViolation) {
    Table point;
    point.vertices = {{0, 0, true, 0}, {1, 0, true, 1}};
    point.numDomains = 1;
    Table curve = curveAndPoints();
    Table solidFree = square();
    solidFree.edges.push_back(straight(solidFree, 0, 2, 0, -1));
    Table solidOk = square();
    solidOk.edges[1].up = 0, solidOk.edges[1].down = 2;
    solidOk.numDomains = 2;
    Table solidIsol = square();
    solidIsol.vertices.push_back({0.5, 0.5, true, 0});
    Table curveDom = curveAndPoints();
    curveDom.vertices[4].isolated = curveDom.vertices[5].isolated = false;
    curveDom.edges[2].down = 1;
    curveDom.numDomains = 1;
    struct Case {
        const char* name;
        Table t;
        int type;
        const char* param;  // empty: accepted; a detail when value < 0
        int value;
    } cases[] = {
        {"anything as -1", curve, -1, "", 0},
        {"type 3", curve, 3, "Invalid geometry object type", 3},
        {"point with edges", square(), 0, "Point objects must not contain edges", -1},
        {"point in a domain", point, 0, "Point objects must not contain domains: Vertex", 1},
        {"curve with isolated points", curve, 1, "Curve objects must not contain isolated vertices: Vertex", 4},
        {"curve bounding a domain", curveDom, 1, "Curve objects must not contain domains: Edge", 2},
        {"solid with a free edge", solidFree, 2, "Solid objects must not contain isolated edges: Edge", 4},
        {"solid with edge 0 | 2", solidOk, 2, "", 0},
        {"solid with a free point", solidIsol, 2, "Solid objects must not contain isolated vertices: Vertex", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = part(c.t);
        if (!*c.param) {
            EXPECT_NO_THROW(p->checkType(c.type));
            continue;
        }
        const auto e = thrown("Internal_geometry_error", "geom2", [&] { p->checkType(c.type); });
        if (c.value < 0) {
            EXPECT_EQ(e.getDetail(0), c.param);
        } else {
            EXPECT_EQ(e.getParamFirst(0, 0), c.param);
            EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.value));
        }
    }
}

std::vector<int> edgswap(const qnbase::Prop& prop) {
    const auto v = prop.getVectorInt("edgswap");
    return std::vector<int>(v.begin(), v.end());
}

TEST(Geom2, OrientBoundaryReversesEdgesWithTheDomainUp) {
    // Every edge of the square with the domain up: all four reversed, the domain now down.
    auto p = part(square());
    qnbase::Prop prop;
    p->orientBnd(prop);
    EXPECT_EQ(edgswap(prop), (std::vector<int>{1, 1, 1, 1}));
    Array<int, 2> ud, ev;
    p->getUpDownExt(ud);
    p->getEdgVtx(ev);
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(ud(0, e), 0);
        EXPECT_EQ(ud(1, e), 1);
        EXPECT_EQ(ev(0, e), (e + 1) % 4);  // runs clockwise now
        EXPECT_EQ(p->getEdgCrvSense(e), -1);
    }
    EXPECT_FALSE(p->getCachedDomAdj());
    // Oriented already: nothing changes.
    p->orientBnd(prop);
    EXPECT_EQ(edgswap(prop), (std::vector<int>{0, 0, 0, 0}));
}

TEST(Geom2, OrientBoundaryChainsFreeEdgesHeadToTail) {
    // Two free edges leaving vertex 1 (start to start): the second is reversed.
    Table t;
    t.vertices = {{0, 0}, {1, 0}, {2, 0}};
    t.edges = {straight(t, 1, 0, 0, 0), straight(t, 1, 2, 0, 0)};
    auto p = part(t);
    p->getDomAdj();  // a cache from before the orientation must not mislead it
    qnbase::Prop prop;
    p->orientBnd(prop);
    EXPECT_EQ(edgswap(prop), (std::vector<int>{0, 1}));
    Array<int, 2> ev;
    p->getEdgVtx(ev);
    EXPECT_EQ(ev(0, 1), 2);
    EXPECT_EQ(ev(1, 1), 1);
    EXPECT_EQ(ev(1, 0), 0);
}

// Random reversals of oriented fixtures: orientBnd reverses exactly those edges (every edge
// that bounds one domain has it on its right again), and a history counts them reversed.
TEST(Geom2, OrientBoundaryUndoesRandomReversals) {
    std::mt19937 rng(99);
    for (const Named& f : fixtures()) {
        // Orient once so that the reference state is the oriented one.
        auto ref = part(f.table);
        qnbase::Prop first;
        ref->orientBnd(first);
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message() << f.name << " round " << round);
            Part p(*ref);
            std::vector<int> flipped(static_cast<std::size_t>(p.getNumEdg()), 0);
            Array<int, 2> ud;
            p.getUpDownExt(ud);
            for (int e = 0; e < p.getNumEdg(); ++e) {
                // Free chains keep the orientation of their seed: flip only edges with one domain.
                const bool oneDomain = (ud(0, e) >= 1) != (ud(1, e) >= 1);
                if (oneDomain && rng() % 2) {
                    p.swapEdgOrient(e);
                    flipped[static_cast<std::size_t>(e)] = 1;
                }
            }
            p.setIdentityAssocHistory(false);
            qnbase::Prop prop;
            p.orientBnd(prop);
            EXPECT_EQ(edgswap(prop), flipped);
            const assoctest::Dense map = assoctest::dense(p.getAssocHistory()->getParentMap(0)->getAssocMapRef(1));
            for (int e = 0; e < p.getNumEdg(); ++e)
                EXPECT_EQ(map.val(e, e), flipped[static_cast<std::size_t>(e)] ? -1 : 1) << "edge " << e;
            Array<int, 2> after;
            p.getUpDownExt(after);
            for (int e = 0; e < p.getNumEdg(); ++e)
                if ((after(0, e) >= 1) != (after(1, e) >= 1)) {
                    EXPECT_GE(after(1, e), 1) << "edge " << e;
                }
        }
    }
}

using CgalKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalPoint = CgalKernel::Point_2;

// n + 1 points of edge e from its start to its end vertex (a closed edge once round).
std::vector<CgalPoint> edgeSamples(const Geom2& g, int e, int n) {
    Array<double, 2> par;
    g.getEdgParam(par);
    std::vector<CgalPoint> out;
    for (int i = 0; i <= n; ++i) {
        DVec2 q;
        g.edgeEval0(e, par(0, e) + (par(1, e) - par(0, e)) * i / n, q);
        out.emplace_back(q.x, q.y);
    }
    return out;
}

// Whether q lies in domain d: inside an odd number of the closed loops that the edges with d on
// exactly one side make (the loops walked through their vertices whatever the edges' directions,
// each sampled densely), judged by CGAL's bounded_side_2.
bool inDomain(const Geom2& g, int d, const CgalPoint& q) {
    Array<int, 2> ud, ev;
    g.getUpDownExt(ud);
    g.getEdgVtx(ev);
    std::vector<int> bnd;
    std::multimap<int, int> atVertex;
    for (int e = 0; e < g.getNumEdg(); ++e)
        if ((ud(0, e) == d) != (ud(1, e) == d)) {
            bnd.push_back(e);
            if (ev(0, e) >= 0 && ev(0, e) != ev(1, e)) {
                atVertex.emplace(ev(0, e), e);
                atVertex.emplace(ev(1, e), e);
            }
        }
    std::vector<char> used(static_cast<std::size_t>(g.getNumEdg()), 0);
    int inside = 0;
    for (int first : bnd) {
        if (used[static_cast<std::size_t>(first)]) continue;
        std::vector<CgalPoint> loop;
        int e = first, from = ev(0, e);
        do {
            used[static_cast<std::size_t>(e)] = 1;
            std::vector<CgalPoint> s = edgeSamples(g, e, 64);
            const bool forward = ev(0, e) == from;
            if (!forward) std::reverse(s.begin(), s.end());
            loop.insert(loop.end(), s.begin(), s.end() - 1);
            from = forward ? ev(1, e) : ev(0, e);
            int next = -1;
            for (auto [it, end] = atVertex.equal_range(from); it != end; ++it)
                if (!used[static_cast<std::size_t>(it->second)]) next = it->second;
            e = next;
        } while (e >= 0);
        if (CGAL::bounded_side_2(loop.begin(), loop.end(), q, CgalKernel()) == CGAL::ON_BOUNDED_SIDE) ++inside;
    }
    return inside % 2 == 1;
}

// The kernel part's fixtures under random affine maps (mirrors and shears among them, so that
// circles become ellipses), oriented, then random edges reversed: afterwards every edge that bounds one domain
// has it just right of its midpoint and not just left, "edgswap" is exactly the reversed ones of
// them, and the history counts exactly those reversed.
TEST(Geom2, OrientBoundaryAgainstPointsInDomains) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> coef(-1.5, 1.5);
    for (const auto& f : table2test::fixtures()) {
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(testing::Message() << f.name << " round " << round);
            auto p = table2test::part(f.table);
            Array<double, 2> H(3, 3);
            do {
                for (int i = 0; i < 2; ++i)
                    for (int j = 0; j < 3; ++j) H(i, j) = coef(rng);
                H(2, 0) = H(2, 1) = 0, H(2, 2) = 1;
            } while (std::abs(H(0, 0) * H(1, 1) - H(0, 1) * H(1, 0)) < 0.3);
            qnbase::Prop in, out;
            p->transform(qngeom::Transform(H, false), in, out);
            qnbase::Prop first;
            p->orientBnd(first);  // the reference state: oriented
            std::vector<int> flipped(static_cast<std::size_t>(p->getNumEdg()), 0);
            for (int e = 0; e < p->getNumEdg(); ++e) {
                const auto& row = p->table().edges[static_cast<std::size_t>(e)];
                if ((row.up >= 1) != (row.down >= 1) && rng() % 2) {
                    p->swapEdgOrient(e);
                    flipped[static_cast<std::size_t>(e)] = 1;
                }
            }
            p->setIdentityAssocHistory(false);
            qnbase::Prop prop;
            p->orientBnd(prop);
            EXPECT_EQ(edgswap(prop), flipped);
            const assoctest::Dense map = assoctest::dense(p->getAssocHistory()->getParentMap(0)->getAssocMapRef(1));
            const double scale = p->getGScale(GeomMesh::BOX0);
            Array<int, 2> ud;
            p->getUpDownExt(ud);
            for (int e = 0; e < p->getNumEdg(); ++e) {
                SCOPED_TRACE(testing::Message() << "edge " << e);
                EXPECT_EQ(map.val(e, e), flipped[static_cast<std::size_t>(e)] ? -1 : 1);
                if ((ud(0, e) >= 1) == (ud(1, e) >= 1)) continue;
                const int d = std::max(ud(0, e), ud(1, e));
                Array<double, 2> par;
                p->getEdgParam(par);
                DVec2 m, dm;
                p->edgeEval1(e, 0.5 * (par(0, e) + par(1, e)), m, dm);
                const double dir = par(1, e) > par(0, e) ? 1.0 : -1.0;  // the edge's own direction
                const DVec2 right = DVec2(dm.y, -dm.x) * (dir * 1e-4 * scale / dm.norm());
                EXPECT_TRUE(inDomain(*p, d, CgalPoint(m.x + right.x, m.y + right.y)));
                EXPECT_FALSE(inDomain(*p, d, CgalPoint(m.x - right.x, m.y - right.y)));
            }
        }
    }
}

TEST(Geom2, SwapBoundaryOrientationReversesEveryEdge) {
    auto p = part(twoSquares());
    p->swapBndOrient();
    Array<int, 2> ud;
    p->getUpDownExt(ud);
    EXPECT_EQ(ud(0, 3), 2);
    EXPECT_EQ(ud(1, 3), 1);
    for (int e = 0; e < p->getNumEdg(); ++e) EXPECT_EQ(p->getEdgCrvSense(e), -1);
    EXPECT_FALSE(p->getCachedDomAdj());
}

TEST(Geom2, CircularEdgesAndTheirData) {
    Table t = squareWithHole();
    Edg quarter;
    quarter.curve = arc({0, 0}, 2.0, 0, std::numbers::pi / 2);
    quarter.t0 = 0, quarter.t1 = std::numbers::pi / 2;
    quarter.start = 1, quarter.end = 3;
    quarter.sense = -1;
    t.edges.push_back(quarter);
    auto p = part(t);
    EXPECT_EQ(p->isEdgeCircular(), (std::vector<int>{0, 0, 0, 0, 1, 1}));
    qngeom::Direction dir = qngeom::Reverse;
    EXPECT_TRUE(p->getCircularData(4, dir, 1e-10));
    EXPECT_EQ(dir, qngeom::Forward);
    auto c = p->getCircularData(5, dir, 1e-10);
    ASSERT_TRUE(c);
    EXPECT_EQ(dir, qngeom::Reverse);  // counter-clockwise arc run against its curve
    EXPECT_NEAR(c->radius, 2.0, 1e-12);
    qnbase::Prop prop;
    p->getCircularEdgeData(4, prop);
    const auto center = prop.getVectorDouble("center");
    ASSERT_EQ(center.size(), 2u);
    EXPECT_NEAR(center[0], 2.0, 1e-12);
    EXPECT_NEAR(center[1], 2.0, 1e-12);
    EXPECT_NEAR(prop.getDouble("radius"), 1.0, 1e-12);
    thrown("Internal_geometry_error", "geom2", [&] { p->getCircularEdgeData(0, prop); });
}

// An ellipse is circular for isEdgeCircular (0.001 relative to the samples' distance from the
// origin) only while its axes agree that closely, and for the draw-edit record (1e-10) only when
// they are equal: a slightly squeezed one is drawn as its spline form.
TEST(Geom2, SqueezedEllipsesAgainstBothCircleTests) {
    struct Case {
        const char* name;
        DVec2 center;
        double squeeze;  // the minor semi-axis is 2 (1 - squeeze)
        int circular;    // isEdgeCircular
        int kind;        // draw-edit record
    } cases[] = {
        {"a circle as an ellipse", {0.5, -0.25}, 0.0, 1, 1},
        {"squeezed by 1e-7", {0.5, -0.25}, 1e-7, 1, 2},
        {"squeezed by 1 %", {0.5, -0.25}, 1e-2, 0, 2},
        {"squeezed by 10 %", {0.5, -0.25}, 0.1, 0, 2},
        // The same 1 % far from the origin is within the tolerance there.
        {"squeezed by 1 %, far off", {30, -20}, 1e-2, 1, 2},
    };
    for (const Case& c : cases) {
        for (int sense : {1, -1}) {
            SCOPED_TRACE(testing::Message() << c.name << (sense > 0 ? " forward" : " reversed"));
            // Rotated axes, so that neither axis is special.
            const double a = 0.4, r = 2 * (1 - c.squeeze);
            const DVec2 u(2 * std::cos(a), 2 * std::sin(a)), v(-r * std::sin(a), r * std::cos(a));
            Table t;
            Edg e;
            e.curve = std::make_shared<qntavrel::TavrelEllipse2>(c.center, u, v);
            e.t0 = 0, e.t1 = 2 * std::numbers::pi, e.sense = sense;
            t.edges.push_back(e);
            auto p = part(t);
            EXPECT_EQ(p->isEdgeCircular(), std::vector<int>{c.circular});
            qnutil::FreeDrawEditGenericRep rep;
            p->generateDrawEditRep(rep);
            ASSERT_EQ(rep.edges.size(), 1u);
            EXPECT_EQ(rep.edges[0].kind, c.kind);
            qngeom::Direction dir = qngeom::Forward;
            auto circle = p->getCircularData(0, dir, qngeom::getCircularEdgeRelTol());
            ASSERT_EQ(circle != nullptr, c.circular == 1);
            if (!circle) continue;
            EXPECT_EQ(dir, sense > 0 ? qngeom::Forward : qngeom::Reverse);
            if (c.squeeze > 1e-6) continue;
            EXPECT_NEAR(circle->center.x, c.center.x, 1e-6);
            EXPECT_NEAR(circle->center.y, c.center.y, 1e-6);
            EXPECT_NEAR(circle->radius, 2, 1e-6);
            if (c.kind != 1) continue;
            EXPECT_NEAR(rep.edges[0].radius, 2, 1e-12);
            EXPECT_EQ(rep.edges[0].counterClockwise, sense > 0);
        }
    }
}

// The oracle's line of a kernel manifold: its class identifier and the defining numbers of its
// record (version, count, the numbers).
std::string mfdLine(const GeomMfd& mfd) {
    const auto& m = dynamic_cast<const qnbase::Serializable&>(mfd);
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    m.serializeRaw(os, prop);
    std::int32_t head[2];
    EXPECT_GE(bytes.size(), sizeof head);
    std::memcpy(head, bytes.data(), sizeof head);
    EXPECT_EQ(bytes.size(), sizeof head + sizeof(double) * static_cast<std::size_t>(head[1]));
    std::ostringstream line;
    line.precision(17);
    line << "mfd " << m.getClassID() << ' ' << head[1];
    for (std::int32_t i = 0; i < head[1]; ++i) {
        double x;
        std::memcpy(&x, bytes.data() + sizeof head + sizeof x * static_cast<std::size_t>(i), sizeof x);
        line << ' ' << x;
    }
    return line.str() + "\n";
}

// The kernel part's fixtures, and each under a shear (its circles become ellipses): the curves'
// checksums and the part's by the Python oracle, from the curves' records and the part's
// coordinates and adjacency.
TEST(Geom2, ChecksumsAgainstTheOracle) {
    Array<double, 2> H(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) H(i, j) = i == j ? 1.0 : 0.0;
    H(0, 1) = 0.75, H(1, 1) = 1.5, H(0, 2) = -2.5, H(1, 2) = 1e-3;
    std::vector<std::shared_ptr<qntavrel::Tavrel2Part>> parts;
    std::vector<std::string> names;
    for (const auto& f : table2test::fixtures()) {
        parts.push_back(table2test::part(f.table));
        names.push_back(f.name);
        auto sheared = table2test::part(f.table);
        qnbase::Prop in, out;
        sheared->transform(qngeom::Transform(H, false), in, out);
        parts.push_back(sheared);
        names.push_back(std::string(f.name) + " sheared");
    }
    std::string mfds, geoms;
    std::vector<std::uint64_t> ours;
    for (const auto& p : parts)
        for (const auto& m : p->getManifolds()) {
            mfds += mfdLine(*m);
            ours.push_back(m->calculateCheckSum());
        }
    EXPECT_EQ(checksumoracle::oracleChecksums(mfds), ours);
    for (const auto& p : parts) geoms += checksumoracle::oracleLine(*p);
    const std::vector<std::uint64_t> expected = checksumoracle::oracleChecksums(geoms);
    ASSERT_EQ(expected.size(), parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(parts[k]->calculateCheckSum(), expected[k]);
    }
    // The checksum follows the curves: a sheared part has its own.
    EXPECT_NE(parts[2]->calculateCheckSum(), parts[3]->calculateCheckSum());
}

TEST(Geom2, CastsRefuseOtherDimensions) {
    std::shared_ptr<Geom> g = part(square());
    EXPECT_EQ(geom2_cast(g).get(), g.get());
    EXPECT_EQ(&geom2_cast(*g), g.get());
    EXPECT_EQ(geom2_const_ptr_cast(std::shared_ptr<const Geom>(g)).get(), g.get());
    struct NotTwo : Part {
        using Part::Part;
        int getSdim() const override { return 3; }
    };
    std::shared_ptr<Geom> three = std::make_shared<NotTwo>(square());
    for (auto f : std::vector<std::function<void()>>{[&] { geom2_cast(three); }, [&] { geom2_cast(*three); },
                                                     [&] { geom2_const_ptr_cast(three); }}) {
        const auto e = thrown("Internal_geometry_error", "geom2", f);
        EXPECT_EQ(e.getDetail(0), "Geom2 object expected");
    }
}

}  // namespace
