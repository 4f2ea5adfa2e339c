// Tests of the extraction of the kernel's 2-D table part: the closure of a selection, merged and
// kept domains, voids, the sub-geometry of domains and the domain boxes.
#include "tavrel2part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <set>

#include "domadj.h"
#include "real/tavrel2tables.h"

namespace {

using namespace table2test;
using adjtest::thrown;
using Lists = std::vector<std::vector<int>>;

std::shared_ptr<Tavrel2Part> asPart(const std::shared_ptr<Geom>& g) {
    auto p = std::dynamic_pointer_cast<Tavrel2Part>(g);
    EXPECT_TRUE(p);
    return p;
}

// The new part keeps the old entities' places and labels: vertex and edge i of the new part is
// old entity lists[d][i], with its labels mapped to the new domain of their group.
void expectEntitiesOf(const Tavrel2Part& from, const Tavrel2Part& out, const Lists& lists) {
    ASSERT_EQ(lists.size() >= 2, true);
    ASSERT_EQ(out.getNumVtx(), static_cast<int>(lists[0].size()));
    ASSERT_EQ(out.getNumEdg(), static_cast<int>(lists[1].size()));
    for (std::size_t i = 0; i < lists[0].size(); ++i) {
        const DVec2 a = out.table().vertices[i].point, b = from.table().vertices[static_cast<std::size_t>(lists[0][i])].point;
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
    }
    for (std::size_t i = 0; i < lists[1].size(); ++i) {
        const auto& a = out.table().edges[i];
        const auto& b = from.table().edges[static_cast<std::size_t>(lists[1][i])];
        EXPECT_EQ(a.curve, b.curve);
        EXPECT_EQ(a.sense, b.sense);
        if (a.start >= 0) {
            EXPECT_EQ(lists[0][static_cast<std::size_t>(a.start)], b.start);
        }
    }
    EXPECT_NO_THROW(out.checkValidity());
}

TEST(Tavrel2PartExtract, DomainsBringTheirBoundary) {
    const auto source = part(twoSquares());
    Lists labels;
    auto one = asPart(source->extractEntities(2, {2}, labels));
    EXPECT_EQ(labels[0], (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(labels[1], (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(labels[2], (std::vector<int>{0, 2}));
    expectEntitiesOf(*source, *one, labels);
    EXPECT_EQ(one->getNumDom(), 1);
    EXPECT_EQ(one->getType(), 2);
    // The shared edge ran with domain 1 on its up side, which went with the exterior.
    EXPECT_EQ(one->table().edges[2].up, 0);
    EXPECT_EQ(one->table().edges[2].down, 1);

    // Both domains: through extractEntities the shared edge stays and the domains stay apart;
    // the explicit form drops it and merges them.
    auto both = asPart(source->extractEntities(2, {1, 2}, labels));
    EXPECT_EQ(both->getNumEdg(), 7);
    EXPECT_EQ(labels[2], (std::vector<int>{0, 1, 2}));
    Lists map, domains;
    auto merged = asPart(source->extractEntitiesExplicit({{}, {}, {1, 2}}, map, domains));
    EXPECT_EQ(map[1], (std::vector<int>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(map[0].size(), 6u);
    EXPECT_EQ(domains, (Lists{{0}, {1, 2}}));
    expectEntitiesOf(*source, *merged, map);
    EXPECT_EQ(merged->getNumDom(), 1);
    for (const auto& e : merged->table().edges) EXPECT_EQ(e.up, 1);
}

TEST(Tavrel2PartExtract, VoidsAndInnerEntitiesStay) {
    Lists labels;
    // A void inside the domain keeps its label; a domain left out inside becomes a void.
    auto withVoid = asPart(part(squareWithVoid())->extractEntities(2, {1}, labels));
    EXPECT_EQ(withVoid->getNumFiniteVoids(), 1);
    EXPECT_EQ(withVoid->getNumEdg(), 8);
    EXPECT_EQ(withVoid->table().edges[4].up, -1);
    Part2Table nested = squareWithVoid();
    nested.numVoids = 0;
    nested.numDomains = 2;
    for (std::size_t e = 4; e < 8; ++e) nested.edges[e].up = 2;
    auto outer = asPart(part(nested)->extractEntities(2, {1}, labels));
    EXPECT_EQ(outer->getNumDom(), 1);
    EXPECT_EQ(outer->getNumFiniteVoids(), 1);
    EXPECT_EQ(outer->table().edges[4].up, -1);
    EXPECT_EQ(labels[2], (std::vector<int>{0, 1}));
    // The isolated vertex and the edge inside the domain come along.
    const auto inner = part(squareWithInnerEntities());
    auto all = asPart(inner->extractEntities(2, {1}, labels));
    EXPECT_EQ(all->getNumVtx(), 7);
    EXPECT_EQ(all->getNumEdg(), 5);
    EXPECT_TRUE(all->table().vertices[4].isolated);
    EXPECT_EQ(all->table().vertices[4].domain, 1);
    EXPECT_EQ(all->table().edges[4].up, 1);
    EXPECT_EQ(all->table().edges[4].down, 1);
    expectEntitiesOf(*inner, *all, labels);
}

TEST(Tavrel2PartExtract, LowerDimensionsGiveCurveAndPointObjects) {
    const auto source = part(square());
    Lists labels;
    // One edge: a curve object with its two vertices and no domain.
    auto edge = asPart(source->extractEntities(1, {2}, labels));
    EXPECT_EQ(labels, (Lists{{2, 3}, {2}, {0}}));
    EXPECT_EQ(edge->getType(), 1);
    EXPECT_EQ(edge->getNumDom(), 0);
    EXPECT_EQ(edge->table().edges[0].up, 0);
    // The whole boundary encloses the domain left out, now a finite void.
    auto loop = asPart(source->extractEntities(1, {0, 1, 2, 3}, labels));
    EXPECT_EQ(loop->getNumFiniteVoids(), 1);
    EXPECT_EQ(loop->table().edges[0].up, -1);
    EXPECT_EQ(loop->getType(), 1);
    // A vertex of the boundary: an isolated point in the exterior.
    auto point = asPart(source->extractEntities(0, {3}, labels));
    EXPECT_EQ(labels, (Lists{{3}, {}, {0}}));
    EXPECT_EQ(point->getType(), 0);
    EXPECT_TRUE(point->table().vertices[0].isolated);
    EXPECT_EQ(point->table().vertices[0].domain, 0);
    EXPECT_NO_THROW(point->checkValidity());
    // Edges that bound the domain they were selected with: the type asked for does not hold.
    Lists map, domains;
    auto mixed = asPart(part(squareWithInnerEntities())->extractEntitiesExplicit({{}, {0}, {}}, map, domains));
    EXPECT_EQ(mixed->getType(), -1);
    EXPECT_EQ(domains, (Lists{{0}}));
}

TEST(Tavrel2PartExtract, WithoutInteriorClosedEdgesAndInnerVerticesLoseTheirVertex) {
    // A circle closed at one vertex.
    Part2Table ring;
    ring.type = 1;
    ring.vertices = {{{3, 2}}};
    Part2Table::Edge c;
    c.start = c.end = 0;
    c.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(2, 2), DVec2(1, 0), DVec2(0, 1), 1.0);
    c.t0 = 0, c.t1 = 2 * std::numbers::pi;
    ring.edges = {c};
    const auto source = part(ring);
    Lists map, domains;
    auto bare = asPart(source->extractEntitiesExplicit({{}, {0}}, map, domains));
    EXPECT_EQ(map, (Lists{{}, {0}}));
    EXPECT_EQ(bare->table().edges[0].start, -1);
    EXPECT_EQ(bare->table().edges[0].end, -1);
    EXPECT_NO_THROW(bare->checkValidity());
    Lists labels;
    EXPECT_EQ(asPart(source->extractEntities(1, {0}, labels))->getNumVtx(), 1);
    auto listed = asPart(source->extractEntitiesExplicit({{0}, {0}}, map, domains));
    EXPECT_EQ(listed->table().edges[0].start, 0);

    // The square [0, 2]^2 cut into four triangles at its centre: merging all four leaves the
    // centre on no edge, isolated in the merged domain.
    Part2Table cut;
    cut.type = 2;
    cut.numDomains = 4;
    cut.vertices = {{{0, 0}}, {{2, 0}}, {{2, 2}}, {{0, 2}}, {{1, 1}}};
    cut.edges = {segment(cut, 0, 1, 1, 0), segment(cut, 1, 2, 2, 0), segment(cut, 2, 3, 3, 0),
                 segment(cut, 3, 0, 4, 0), segment(cut, 4, 0, 1, 4), segment(cut, 4, 1, 2, 1),
                 segment(cut, 4, 2, 3, 2), segment(cut, 4, 3, 4, 3)};
    const auto square4 = part(cut);
    ASSERT_NO_THROW(square4->checkValidity());
    auto whole = asPart(square4->extractEntitiesExplicit({{}, {}, {1, 2, 3, 4}}, map, domains));
    EXPECT_EQ(domains, (Lists{{0}, {1, 2, 3, 4}}));
    EXPECT_EQ(map[1], (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(map[0].size(), 5u);
    EXPECT_TRUE(whole->table().vertices[4].isolated);
    EXPECT_EQ(whole->table().vertices[4].domain, 1);
    EXPECT_NO_THROW(whole->checkValidity());
    // Two opposite triangles stay apart: they only meet at the centre.
    auto apart = asPart(square4->extractEntitiesExplicit({{}, {}, {1, 3}}, map, domains));
    EXPECT_EQ(domains, (Lists{{0}, {1}, {3}}));
    EXPECT_EQ(apart->getNumEdg(), 6);
}

TEST(Tavrel2PartExtract, SubRepsAreExtractionsOfDomains) {
    const auto source = part(twoSquares());
    std::shared_ptr<Geom2> sub;
    std::vector<int> edges{9}, vertices{9};
    source->getSubReps({1}, sub, edges, vertices);
    EXPECT_EQ(edges, (std::vector<int>{0, 3, 5, 6}));
    EXPECT_EQ(vertices, (std::vector<int>{0, 1, 4, 5}));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getNumDom(), 1);
}

TEST(Tavrel2PartExtract, SelectionsOutOfRangeAreRefused) {
    const auto source = part(twoSquares());
    Lists map, domains;
    const struct {
        const char* name;
        Lists selection;
        const char* key;
    } cases[] = {
        {"vertex below range", {{-1}}, "Vertex_index_not_valid"},
        {"vertex past range", {{6}}, "Vertex_index_not_valid"},
        {"edge past range", {{}, {7}}, "Edge_index_not_valid"},
        {"domain 0", {{}, {}, {0}}, "Internal_geometry_error"},
        {"domain past range", {{}, {}, {3}}, "Internal_geometry_error"},
        {"a fourth dimension", {{}, {}, {}, {1}}, "Internal_geometry_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        thrown(c.key, "tavrel2part", [&] { source->extractEntitiesExplicit(c.selection, map, domains); });
    }
    Lists labels;
    thrown("Internal_geometry_error", "tavrel2part", [&] { source->extractEntities(3, {1}, labels); });
    std::shared_ptr<Geom2> sub;
    std::vector<int> edges, vertices;
    auto e = thrown("Internal_geometry_error", "tavrel2part", [&] { source->getSubReps({}, sub, edges, vertices); });
    EXPECT_EQ(e.getDetail(0), "Invalid domain index.");
}

TEST(Tavrel2PartBox, DomainBoxesHoldTheirBoundingEdges) {
    const struct {
        const char* name;
        Part2Table table;
        int domain;
        DVec2 lo, hi;
    } cases[] = {
        {"left square", twoSquares(), 1, {0, 0}, {1, 1}},
        {"right square", twoSquares(), 2, {1, 0}, {2, 1}},
        {"around a void", squareWithVoid(), 1, {0, 0}, {3, 3}},
        // The half circle's top lies between the ends of its interval.
        {"spline and arc", splineBounded(), 1, {0, -1}, {4, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Array<double, 2> lo, hi;
        part(c.table)->getSubMinMaxCoord(c.domain, lo, hi, GeomMesh::BOX0);
        ASSERT_EQ(lo.extent(0), 2u);
        EXPECT_NEAR(lo(0, 0), c.lo.x, 1e-12);
        EXPECT_NEAR(hi(0, 0), c.hi.x, 1e-12);
        EXPECT_NEAR(hi(1, 0), c.hi.y, 1e-12);
        if (c.lo.y == 0) {
            EXPECT_NEAR(lo(1, 0), 0, 1e-12);
        } else {
            EXPECT_LT(lo(1, 0), 0);
        }
    }
    Array<double, 2> lo, hi;
    for (int d : {0, 3}) {
        SCOPED_TRACE(d);
        thrown("Invalid_domain_number", "tavrel2part", [&] { part(twoSquares())->getSubMinMaxCoord(d, lo, hi, GeomMesh::BOX0); });
    }
}

}  // namespace

namespace {

// A grid of nx x ny unit squares, domain 1 + i + nx j at column i, row j; horizontal edges
// first (+x, the square above on their up side), then vertical ones (+y, the square on the
// left on their up side).
Part2Table grid(int nx, int ny) {
    Part2Table t;
    t.type = 2;
    t.numDomains = nx * ny;
    auto vtx = [&](int i, int j) { return i + (nx + 1) * j; };
    auto dom = [&](int i, int j) { return i < 0 || j < 0 || i >= nx || j >= ny ? 0 : 1 + i + nx * j; };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) t.vertices.push_back({{static_cast<double>(i), static_cast<double>(j)}});
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i < nx; ++i) t.edges.push_back(segment(t, vtx(i, j), vtx(i + 1, j), dom(i, j), dom(i, j - 1)));
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j < ny; ++j) t.edges.push_back(segment(t, vtx(i, j), vtx(i, j + 1), dom(i - 1, j), dom(i, j)));
    return t;
}

// Groups of labels joined by the edges for which join is true, by brute force: each label's
// group is the smallest label reachable from it.
std::vector<int> groups(const Part2Table& t, const std::function<bool(const Part2Table::Edge&)>& join) {
    std::vector<int> g(static_cast<std::size_t>(t.numDomains) + 1);
    for (std::size_t k = 0; k < g.size(); ++k) g[k] = static_cast<int>(k);
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& e : t.edges) {
            if (!join(e)) continue;
            const int m = std::min(g[static_cast<std::size_t>(e.up)], g[static_cast<std::size_t>(e.down)]);
            for (int side : {e.up, e.down})
                if (g[static_cast<std::size_t>(side)] != m) {
                    g[static_cast<std::size_t>(side)] = m;
                    changed = true;
                }
        }
    }
    return g;
}

TEST(Tavrel2PartExtract, MergedDomainsOfRandomSelectionsAgreeWithBruteForce) {
    const Part2Table t = grid(6, 5);
    const auto source = part(t);
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<int> selected;
        std::vector<char> in(static_cast<std::size_t>(t.numDomains) + 1, 0);
        for (int d = 1; d <= t.numDomains; ++d)
            if (random() % 3 != 0) {
                selected.push_back(d);
                in[static_cast<std::size_t>(d)] = 1;
            }
        if (selected.empty()) continue;
        Lists map, domains;
        auto out = asPart(source->extractEntitiesExplicit({{}, {}, selected}, map, domains));
        // Kept: the edges on one selected side only; the selected domains join across the
        // others, those left out join among themselves and with the exterior.
        std::vector<int> edges;
        for (std::size_t e = 0; e < t.edges.size(); ++e) {
            const auto& row = t.edges[e];
            if (in[static_cast<std::size_t>(row.up)] != in[static_cast<std::size_t>(row.down)]) edges.push_back(static_cast<int>(e));
        }
        EXPECT_EQ(map[1], edges);
        const auto g = groups(t, [&](const Part2Table::Edge& e) {
            return in[static_cast<std::size_t>(e.up)] == in[static_cast<std::size_t>(e.down)];
        });
        std::map<int, std::vector<int>> byGroup;
        std::set<int> enclosed;
        for (int d = 1; d <= t.numDomains; ++d) {
            if (in[static_cast<std::size_t>(d)])
                byGroup[g[static_cast<std::size_t>(d)]].push_back(d);
            else if (g[static_cast<std::size_t>(d)] != 0)
                enclosed.insert(g[static_cast<std::size_t>(d)]);
        }
        Lists expected{{0}};
        for (const auto& [root, members] : byGroup) expected.push_back(members);
        EXPECT_EQ(domains, expected);
        EXPECT_EQ(out->getNumDom(), static_cast<int>(byGroup.size()));
        EXPECT_EQ(out->getNumFiniteVoids(), static_cast<int>(enclosed.size()));
        // Every corner of a selected square stays; those inside a merged block lie isolated in it.
        std::set<int> corners;
        for (int d : selected)
            for (const auto& row : t.edges)
                if (row.up == d || row.down == d) corners.insert({row.start, row.end});
        EXPECT_EQ(map[0], std::vector<int>(corners.begin(), corners.end()));
        EXPECT_NO_THROW(out->checkValidity());
        EXPECT_EQ(out->getType(), 2);
    }
}

}  // namespace

namespace {

TEST(Tavrel2PartBox, ThePartsBoxHoldsEveryEdge) {
    // A spline dipping between its samples and an arc whose top lies off the sampled angles.
    Part2Table t = splineBounded();
    t.edges[1].curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(2, 0), DVec2(std::cos(0.1), std::sin(0.1)),
                                                                 DVec2(-std::sin(0.1), std::cos(0.1)), 2.0, -0.1,
                                                                 std::numbers::pi - 0.1);
    t.edges[1].t0 = -0.1, t.edges[1].t1 = std::numbers::pi - 0.1;
    for (const Part2Table& table : {t, squareWithHole(), twoSquares()}) {
        const auto p = part(table);
        const auto box = p->getCoordBox(GeomMesh::BOX0);
        for (const auto& e : table.edges)
            for (int k = 0; k <= 10000; ++k) {
                DVec2 q;
                e.curve->curveEval0(e.t0 + (e.t1 - e.t0) * k / 10000.0, q);
                ASSERT_GE(q.x, box->getMinCoord(0) - 1e-12);
                ASSERT_LE(q.x, box->getMaxCoord(0) + 1e-12);
                ASSERT_GE(q.y, box->getMinCoord(1) - 1e-12);
                ASSERT_LE(q.y, box->getMaxCoord(1) + 1e-12);
            }
    }
}

}  // namespace
