// Tests of GeomEntity, Geom1Vtx and Geom1: vertex construction and copies, the fixed slot
// answers, the type check, the edge-vertex table, the adjacency builder against a brute
// force of its table, and the casts.
#include "geom1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "assoc/adjfixture.h"
#include "box.h"
#include "domadj.h"
#include "geom0.h"
#include "geom1part.h"
#include "transform.h"

namespace {

using adjtest::thrown;

// A part with the given up and down labels at coordinates 0, 1, 2, ...
struct LabelPart : Geom1Part {
    // Only the length of up reaches the base constructor, so down must be as long. The coordinate
    // vector is a temporary that lives until the base constructor returns, long enough for its
    // pointer.
    LabelPart(int type, std::vector<int> up, std::vector<int> down)
        : Geom1Part(type, coords(up.size()).data(), static_cast<int>(up.size()), {up.data(), down.data()},
                    static_cast<int>(up.size()), 1e-10) {}
    static std::vector<double> coords(std::size_t n) {
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i);
        return x;
    }
    using Geom1::adj;
};

TEST(Geom1Vtx, ConstructionCopiesAndDuplicate) {
    const Geom1Vtx empty;
    EXPECT_EQ(empty.getCoord(), 0.0);
    EXPECT_EQ(empty.getUp(), 0);
    EXPECT_EQ(empty.getDown(), 0);
    EXPECT_EQ(empty.getLabel(), -1);
    EXPECT_FALSE(empty.isTolerant());
    EXPECT_EQ(Geom1Vtx(2.5).getLabel(), 0);

    Geom1Vtx v(1.5, 3, -2, nullptr);
    v.setLabel(7);
    v.setTol(1e-6);
    EXPECT_TRUE(v.isTolerant());
    const Geom1Vtx copy = v;
    EXPECT_EQ(copy.getLabel(), 7);
    EXPECT_EQ(copy.getTol(), 1e-6);
    // A copy keeps label and tolerance, but a duplicate takes over only the coordinate and the two
    // side labels: label 7 goes back to 0 and the tolerance is dropped.
    const std::shared_ptr<Geom1Vtx> dup = v.duplicate();
    EXPECT_EQ(dup->getCoord(), 1.5);
    EXPECT_EQ(dup->getUp(), 3);
    EXPECT_EQ(dup->getDown(), -2);
    EXPECT_EQ(dup->getLabel(), 0);
    EXPECT_FALSE(dup->isTolerant());
    EXPECT_FALSE(dup->getBase());
    // Isolated means that neither side has a positive label. Up 3 is a domain, so v is not
    // isolated; a void above and the outside below still leave a vertex isolated.
    EXPECT_FALSE(v.isIsolated());
    EXPECT_TRUE(Geom1Vtx(0.0, -1, 0, nullptr).isIsolated());

    // Both box kinds are exactly the point 1.5, so the tolerance set on v does not widen them.
    for (auto type : {GeomMesh::BOX0, GeomMesh::BOX1}) {
        const std::shared_ptr<qngeom::Box> b = v.getCoordBox(type);
        ASSERT_EQ(b->getSdim(), 1);
        EXPECT_EQ(b->getMinCoord(0), 1.5);
        EXPECT_EQ(b->getMaxCoord(0), 1.5);
    }
}

TEST(Geom1, FixedAnswers) {
    LabelPart g(1, {1, 2, 0}, {0, 1, 2});
    EXPECT_EQ(g.getSdim(), 1);
    EXPECT_EQ(g.getResTol(), 1e-10);
    EXPECT_EQ(Geom1Part().getResTol(), 1e-10);
    EXPECT_TRUE(g.isEntityLinear(1, 0));
    EXPECT_EQ(g.getNumEnt(0), 3);
    EXPECT_EQ(g.getNumEnt(1), 2);
    // Dimensions other than 0 and 1 count as empty instead of raising an error.
    EXPECT_EQ(g.getNumEnt(2), 0);
    EXPECT_EQ(g.getNumEnt(-1), 0);
    EXPECT_EQ(g.getNumEdg(), 0);
    EXPECT_FALSE(g.isVirtual());
    EXPECT_FALSE(g.isVirtual(1, 0));
    EXPECT_FALSE(g.hasCadRep());
    EXPECT_FALSE(g.isParallelEdgeEvalBuggy(0));
    EXPECT_EQ(g.getEdgCrvSense(0), 1);
    EXPECT_EQ(g.getBndMfdSense(0), 1);
    std::shared_ptr<Geom> holder;
    EXPECT_EQ(&g.getMeshGeometry({}, holder), &g);

    Array<double, 2> coords;
    g.getVtxCoord(coords);
    ASSERT_EQ(coords.extent(0), 1u);
    ASSERT_EQ(coords.extent(1), 3u);
    EXPECT_EQ(coords(0, 2), 2.0);
    // The array still holds three columns from the call before, so an empty part has to resize it
    // to none and keep the one row of the single space dimension.
    Geom1Part().getVtxCoord(coords);
    EXPECT_EQ(coords.extent(0), 1u);
    EXPECT_EQ(coords.extent(1), 0u);

    LinearEntityData data;
    std::vector<std::pair<bool, int>> isol;
    thrown("Internal_geometry_error", "geom1", [&] { g.getLinearEntityData(1, 0, data); });
    thrown("Internal_geometry_error", "geom1", [&] { g.getVtxIsolDomExt(isol); });
    const char* unsupported = "Unsupported_operation_on_this_type_of_object";
    thrown(unsupported, "geom1", [&] { g.getEdgePolygon(0, false); });
    thrown(unsupported, "geom1", [&] { g.computeEdgePolygons(); });
    thrown(unsupported, "geom1", [&] { g.computeEdgePolygon(0); });
}

TEST(Geom1, TypeCheck) {
    const struct {
        const char* name;
        std::vector<int> up, down;
        int type;
        const char* param;  // empty: accepted
        int value;
    } cases[] = {
        {"empty, general", {}, {}, -1, "", 0},
        {"empty, point", {}, {}, 0, "", 0},
        {"empty, solid", {}, {}, 1, "", 0},
        {"empty, type 2", {}, {}, 2, "Invalid geometry object type", 2},
        {"voids only, point", {-1, 0}, {0, -1}, 0, "", 0},
        {"domain in a point object", {0, 1, 0}, {0, 0, 1}, 0, "Point objects must not contain domains: Vertex", 1},
        {"void vertex in a solid", {1, 0, -1}, {0, 1, 0}, 1, "Solid objects must not contain isolated vertices: Vertex", 2},
        {"isolated vertex in a general object", {0, 1, 0}, {0, 0, 1}, -1, "", 0},
        {"type -2", {1, 0}, {0, 1}, -2, "Invalid geometry object type", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built as a general object (-1), which accepts each of these label sets, so a refusal can
        // come only from setType.
        LabelPart g(-1, c.up, c.down);
        if (*c.param == '\0') {
            g.setType(c.type);
            EXPECT_EQ(g.getType(), c.type);
            continue;
        }
        const qnbase::Exception e = thrown("Internal_geometry_error", "geom1", [&] { g.setType(c.type); });
        EXPECT_EQ(e.getParamFirst(0, 0), c.param);
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.value));
        // The check comes before the type is stored, so a refused call leaves the old type.
        EXPECT_EQ(g.getType(), -1);
    }
}

TEST(Geom1, EdgeVertexTable) {
    // Domain 1 between vertices 0 and 1, domain 3 between 2 and 3; no vertex names domain 2.
    LabelPart g(-1, {1, 0, 3, 0}, {0, 1, 0, 3});
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    // Row 0 holds the vertex with the domain above it, row 1 the vertex with the domain below it,
    // and domain d is in column d - 1. Domain 2 has no vertices but still gets a column, filled
    // with -1, because the highest label is 3.
    ASSERT_EQ(ev.extent(0), 2u);
    ASSERT_EQ(ev.extent(1), 3u);
    const int expected[2][3] = {{0, -1, 2}, {1, -1, 3}};
    for (int r = 0; r < 2; ++r)
        for (int d = 0; d < 3; ++d) EXPECT_EQ(ev(r, d), expected[r][d]) << r << "," << d;
}

using Triple = std::tuple<int, int, int>;

// A set makes the comparison independent of the order of the records, and a record that occurs
// twice counts once.
std::set<Triple> records(const AdjacencyGraph<int>& g) {
    std::set<Triple> out;
    for (const auto& r : g.records) out.emplace(r.first, r.second, r.value);
    return out;
}

// 9.104's 1-D table, listed record by record from the labels.
std::set<Triple> bruteForce(int d1, int d2, const std::vector<int>& up, const std::vector<int>& down) {
    std::set<Triple> out;
    const int n = static_cast<int>(up.size());
    // The table is written for d1 <= d2. For the pair (1, 0) the dimensions are swapped here and
    // add swaps the indices back: vertex 0 with up label 3 gives (3, 0, 1) instead of (0, 3, 1).
    const bool reversed = d1 > d2;
    if (reversed) std::swap(d1, d2);
    auto add = [&](int a, int b, int v) { reversed ? out.emplace(b, a, v) : out.emplace(a, b, v); };
    for (int i = 0; i < n; ++i) {
        // Neighbouring vertices are adjacent only over a domain; the outside or a void between
        // them does not connect them.
        if (d1 == 0 && d2 == 0 && i + 1 < n && up[i] > 0 && down[i + 1] > 0) add(i, i + 1, 1), add(i + 1, i, 1);
        if (d1 == 0 && d2 == 1) {
            // The value tells the side: 1 for the label above the vertex, -1 for the one below,
            // and a single record of 2 when both sides have the same label.
            if (up[i] == down[i]) {
                add(i, up[i], 2);
            } else {
                add(i, up[i], 1);
                add(i, down[i], -1);
            }
        }
        // Different labels meeting at a vertex are adjacent in both directions, the outside and
        // voids included. A vertex inside one label joins nothing.
        if (d1 == 1 && d2 == 1 && up[i] != down[i]) add(up[i], down[i], 1), add(down[i], up[i], 1);
    }
    return out;
}

TEST(Geom1, AdjacencyOfTheExample) {
    LabelPart g(1, {1, 0}, {0, 1});
    Geom::AdjGraphs graphs;
    // The columns form the dimension pairs, here (0, 0), (0, 1) and (1, 1), with one graph for
    // each in that order.
    g.adj({{0, 0, 1}, {0, 1, 1}}, graphs, true);
    ASSERT_EQ(graphs.size(), 3u);
    EXPECT_EQ(records(*graphs[0]), (std::set<Triple>{{0, 1, 1}, {1, 0, 1}}));
    EXPECT_EQ(records(*graphs[1]), (std::set<Triple>{{0, 1, 1}, {0, 0, -1}, {1, 0, 1}, {1, 1, -1}}));
    EXPECT_EQ(records(*graphs[2]), (std::set<Triple>{{1, 0, 1}, {0, 1, 1}}));
}

TEST(Geom1, AdjacencyOfRandomPartsAgainstTheTable) {
    std::mt19937 rng(40);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 1 + static_cast<int>(rng() % 12);
        // Gap labels: outside, a void or a domain, with repeats; vertices take their sides.
        std::vector<int> gap(static_cast<std::size_t>(n) + 1, 0);
        // Labels run from -2 to 4, and the first and last gap stay 0 for the outside. For n = 2,
        // the smallest n with an inner gap, label 4 is just within the 2n that a part accepts.
        for (int k = 1; k < n; ++k) gap[static_cast<std::size_t>(k)] = static_cast<int>(rng() % 7) - 2;
        std::vector<int> up(n), down(n);
        for (int i = 0; i < n; ++i) down[i] = gap[i], up[i] = gap[i + 1];
        // Vertex 0 is overwritten without regard to vertex 1, so the two may disagree about the
        // gap between them. The values 0 to 2 stay within 2n even for n = 1.
        if (rng() % 4 == 0) up[0] = down[0] = static_cast<int>(rng() % 3);  // a vertex inside a domain
        LabelPart g(-1, up, down);
        const Geom::DimPairs pairs = {{0, 0, 1, 1}, {0, 1, 0, 1}};
        Geom::AdjGraphs graphs;
        g.adj(pairs, graphs, true);
        ASSERT_EQ(graphs.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(records(*graphs[k]), bruteForce(pairs[0][k], pairs[1][k], up, down)) << k;
        // Without voids every negative label reads as the outside.
        std::vector<int> up0(up), down0(down);
        // Folding can make two sides equal: up -1 and down 0 become 0 and 0, so the vertex gets
        // one record of 2 instead of the records 1 and -1.
        for (int& x : up0) x = std::max(x, 0);
        for (int& x : down0) x = std::max(x, 0);
        // The same vector is passed in again, so the call has to replace the graphs of the first
        // run, not append to them.
        g.adj(pairs, graphs, false);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(records(*graphs[k]), bruteForce(pairs[0][k], pairs[1][k], up0, down0)) << k;

        // Through DomAdj: each vertex lists its up and down label.
        const std::shared_ptr<qngeom::DomAdj> adj = g.getDomAdj();
        EXPECT_NE(adj, g.getDomAdj());
        const qngeom::AdjList& vd = adj->getAdjForDimPair(0, 1, qngeom::KeepVoids);
        ASSERT_EQ(vd.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            std::set<std::pair<int, int>> expected;
            if (up[i] == down[i])
                expected = {{up[i], 2}};
            else
                expected = {{up[i], 1}, {down[i], -1}};
            EXPECT_EQ((std::set<std::pair<int, int>>(vd[i].begin(), vd[i].end())), expected) << i;
        }
    }
}

TEST(Geom1, AdjacencyRefusesOtherDimensions) {
    LabelPart g(1, {1, 0}, {0, 1});
    // In both requests the first column is allowed and the second is not: (0, 0) then (2, 1), and
    // (0, 1) then (-1, 0). One graph is therefore finished when the error is raised.
    for (const Geom::DimPairs& pairs : {Geom::DimPairs{{0, 2}, {0, 1}}, Geom::DimPairs{{0, -1}, {1, 0}}}) {
        Geom::AdjGraphs graphs;
        thrown("Illegal_domain_type_in_adjacency_algorithm", "geom1", [&] { g.adj(pairs, graphs, true); });
        EXPECT_EQ(graphs.size(), 1u);  // the column before stays
    }
}

TEST(Geom1, Casts) {
    const std::shared_ptr<Geom> part = std::make_shared<Geom1Part>(-1);
    EXPECT_EQ(geom1_cast(part), part);
    EXPECT_EQ(&geom1_cast(*part), part.get());
    EXPECT_EQ(geom1_const_ptr_cast(std::shared_ptr<const Geom>(part)), part);
    const std::shared_ptr<Geom> point = std::make_shared<Geom0>();
    // The pointer, reference and const forms refuse a Geom0 alike, and a null pointer gets the
    // same error instead of passing through.
    for (const auto& f : std::vector<std::function<void()>>{
             [&] { geom1_cast(point); }, [&] { geom1_cast(*point); },
             [&] { geom1_const_ptr_cast(std::shared_ptr<const Geom>(point)); }, [&] { geom1_cast(nullptr); }}) {
        const qnbase::Exception e = thrown("Internal_geometry_error", "geom1", f);
        EXPECT_EQ(e.getDetail(0), "Geom1 object expected");
    }
}

}  // namespace
