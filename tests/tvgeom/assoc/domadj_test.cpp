// Tests of qngeom::DomAdj: derived lists, components (against Boost.Graph), checksums,
// isolated entities, edge chains and loops, and queries from many threads.
#include "domadj.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include <latch>
#include <random>
#include <thread>

#include "adjfixture.h"
#include "parallel.h"

using namespace qngeom;
using adjtest::Pairs;
using adjtest::Topo;
using adjtest::items;
using adjtest::makeAdj;
using adjtest::thrown;

namespace {

// Faces 0..5 lie between the exterior, region 0, and domain 1; faces 6..11 lie between domain 1
// and the finite void, region -1. Both shells bound domain 1, so the incidence graph has one
// component, which the race test at the end counts on.
Topo cubeWithVoid() {
    Topo t;
    t.sdim = 3;
    t.nVoids = 1;
    adjtest::addCube(t, 0, 1);
    adjtest::addCube(t, 1, -1);
    return t;
}

// The single shell has 8 vertices, 12 edges and 6 faces. Tests that write out mask rows or face
// numbers by hand depend on these counts.
Topo cube() {
    Topo t;
    t.sdim = 3;
    adjtest::addCube(t, 0, 1);
    return t;
}

// A square domain (vertices 0..3, edges 0..3 counter-clockwise) with extra edges inside.
Topo squareWith(int nVtx, const std::vector<std::array<int, 2>>& inner, const std::vector<std::array<int, 2>>& ud) {
    // An inner edge is numbered after the four of the square, so inner[i] becomes edge 4 + i. The
    // rows of ud must match inner one for one, because upDown is indexed by edge number. A row {1,
    // 1} puts domain 1 on both sides of the edge, as for a slit or a bridge.
    Topo t = adjtest::edges2(nVtx, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    t.edgVtx.insert(t.edgVtx.end(), inner.begin(), inner.end());
    t.upDown.insert(t.upDown.end(), ud.begin(), ud.end());
    return t;
}

// The square with a square hole (vertices 4..7, edges 4..7 counter-clockwise) and the bridge
// 8 from vertex 0 to vertex 4.
Topo bridgedHole() {
    // The hole's edges have {0, 1}: the hole counts as exterior, since no finite void is declared.
    // The bridge has {1, 1}, so domain 1 meets it from both sides and the derived lists show it
    // once with value 2.
    return squareWith(8, {{4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}}, {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}});
}

}  // namespace

TEST(DomAdjDerive, IntervalPairsAndReversal) {
    auto adj = makeAdj(adjtest::interval());
    // The first entry of an up/down pair gives value 1 and the second gives -1. Vertex 0 has
    // domain 1 up and the exterior down; vertex 1 has them the other way round. The items come out
    // ascending by region number, whatever their sign.
    EXPECT_EQ(items(adj->getAdjForDimPair(0, 1, KeepVoids)[0]), (Pairs{{0, -1}, {1, 1}}));
    EXPECT_EQ(items(adj->getAdjForDimPair(0, 1, KeepVoids)[1]), (Pairs{{0, 1}, {1, -1}}));
    // (1, 0) is the transpose of (0, 1), ascending in the vertex.
    const AdjList& dv = adj->getAdjForDimPair(1, 0, KeepVoids);
    ASSERT_EQ(dv.size(), 2u);  // exterior and domain 1
    EXPECT_EQ(items(dv[0]), (Pairs{{0, -1}, {1, 1}}));
    EXPECT_EQ(items(dv[1]), (Pairs{{0, 1}, {1, -1}}));
    // The two vertices are neighbours through the domain between them, and a vertex is not listed
    // as its own neighbour.
    EXPECT_EQ(items(adj->getAdjForDimPair(0, 0, KeepVoids)[0]), (Pairs{{1, 1}}));
}

// The expected rows come from walking the vertex-to-edge list and filing the item (e, val) of
// vertex v under edge e as (v, val). The value must survive the transposition unchanged, and the
// derived rows must ascend in the vertex.
TEST(DomAdjDerive, ReversedPairEqualsTransposedRecords) {
    auto adj = makeAdj(bridgedHole());
    const AdjList& ve = adj->getAdjForDimPair(0, 1, MergeVoids);
    const AdjList& ev = adj->getAdjForDimPair(1, 0, MergeVoids);
    std::vector<Pairs> expected(9);
    for (int v = 0; v < 8; ++v)
        for (auto [e, val] : ve[v]) expected[e].emplace_back(v, val);
    for (int e = 0; e < 9; ++e) {
        SCOPED_TRACE(e);
        std::sort(expected[e].begin(), expected[e].end());
        EXPECT_EQ(items(ev[e]), expected[e]);
    }
    // Domain list under the merged handling: domain 1 holds the bridge with value 2.
    const AdjList& de = adj->getAdjForDimPair(2, 1, MergeVoids);
    ASSERT_EQ(de.size(), 2u);
    // The bridge has the highest edge number and rows ascend, so it is the last item. Its two
    // sides in domain 1 fold into one item of value 2 instead of two items with opposite signs.
    EXPECT_EQ(items(de[1]).back(), (std::pair<int, int>{8, 2}));
}

// The three handlings lay out the region rows differently. MergeVoids has N + 1 rows, with the
// exterior and the voids together in row 0. KeepVoids has V + 1 + N rows, with region r in row r +
// V. DropVoids has N rows, with domain d in row d - 1.
TEST(DomAdjDerive, VoidHandlingsIn3D) {
    Topo t = cubeWithVoid();
    t.upDown[11] = {0, -1};  // a face between the exterior and the void
    auto adj = makeAdj(t);
    const int V = 1, N = 1;

    const AdjList& merged = adj->getAdjForDimPair(3, 2, MergeVoids);
    ASSERT_EQ(merged.size(), std::size_t(N + 1));
    // Faces 0..5 have region 0 on their up side and give 1. Faces 6..10 have the void on their
    // down side, which merges into region 0 and gives -1. Face 11 has the exterior up and the void
    // down, so both sides merge into region 0 and give 2.
    Pairs region;
    for (int f = 0; f < 6; ++f) region.emplace_back(f, 1);
    for (int f = 6; f < 11; ++f) region.emplace_back(f, -1);
    region.emplace_back(11, 2);
    EXPECT_EQ(items(merged[0]), region);
    // Domain 1 touches the twelve faces except face 11, whose two sides are now exterior and void.
    EXPECT_EQ(merged[1].size(), 11);

    const AdjList& kept = adj->getAdjForDimPair(3, 2, KeepVoids);
    ASSERT_EQ(kept.size(), std::size_t(V + 1 + N));
    EXPECT_EQ(kept[0].size(), 6);  // the void: faces 6..11
    EXPECT_EQ(kept[V].size(), 7);  // the exterior: faces 0..5 and 11
    EXPECT_EQ(kept[V + 1].size(), 11);

    struct Case {
        VoidRegionHandling h;
        int face;
        Pairs expected;
    };
    // In this direction the region is the item, not the row. KeepVoids gives the void its own
    // number, -1, without the row offset. DropVoids numbers the domains from 0, so face 0, with
    // exterior up and domain 1 down, keeps the single item (0, -1), and face 11, which touches no
    // domain, has an empty row.
    for (const Case& c : std::vector<Case>{{DropVoids, 0, {{0, -1}}},
                                           {DropVoids, 11, {}},
                                           {MergeVoids, 0, {{0, 1}, {1, -1}}},
                                           {MergeVoids, 6, {{0, -1}, {1, 1}}},
                                           {MergeVoids, 11, {{0, 2}}},
                                           {KeepVoids, 6, {{-1, -1}, {1, 1}}},
                                           {KeepVoids, 11, {{-1, -1}, {0, 1}}}}) {
        SCOPED_TRACE(testing::Message() << "handling " << c.h << " face " << c.face);
        EXPECT_EQ(items(adj->getAdjForDimPair(2, 3, c.h)[c.face]), c.expected);
    }
    EXPECT_EQ(adj->getAdjForDimPair(3, 2, DropVoids).size(), std::size_t(N));
}

// The assertions compare addresses, not contents, so they check that handlings with equal results
// share one stored list and that a copy goes on using the lists its source had already derived.
TEST(DomAdjDerive, SharedSlotsAndCopies) {
    auto adj = makeAdj(cube());
    // Without voids the merged and kept handlings are one list; so are all handlings below
    // the space dimension.
    EXPECT_EQ(&adj->getAdjForDimPair(3, 2, MergeVoids), &adj->getAdjForDimPair(3, 2, KeepVoids));
    EXPECT_EQ(&adj->getAdjForDimPair(1, 0, DropVoids), &adj->getAdjForDimPair(1, 0, MergeVoids));
    // DropVoids cannot share the list even for a plain cube, because it has no row for the
    // exterior and its domain rows are shifted by one.
    EXPECT_NE(&adj->getAdjForDimPair(3, 2, DropVoids), &adj->getAdjForDimPair(3, 2, KeepVoids));
    const AdjList* before = &adj->getAdjForDimPair(2, 1, MergeVoids);
    Dom3Adj copy(*dom3adj_cast(adj));
    EXPECT_EQ(&copy.getAdjForDimPair(2, 1, MergeVoids), before);
    // A list derived by the copy afterwards is its own.
    EXPECT_EQ(copy.getAdjForDimPair(0, 2, MergeVoids).size(), 8u);
    // The argument holds two parallel lists, the first and the second dimension of the requested
    // pairs: here (0, 2) and (2, 3). Equal results mean that object and copy hold the same graph
    // objects, even after each has derived lists of its own.
    std::vector<AdjGraphPtr> mine, theirs;
    adj->getAdjGraphs({{0, 2}, {2, 3}}, mine);
    copy.getAdjGraphs({{0, 2}, {2, 3}}, theirs);
    EXPECT_EQ(mine, theirs);
}

// The object holds the vertex-to-vertex graph alone, so a pair with edges can be neither read nor
// derived. Both failed calls must leave the state intact: the stored pair is still answered
// afterwards.
TEST(DomAdjDerive, MissingPairThrowsAndLeavesTheObjectUsable) {
    auto g = std::make_shared<AdjacencyGraph<int>>();
    g->append({{1, 0}, {0, 1}}, 1);
    Dom2Adj adj(2, {2, 0, 1}, {{0}, {0}}, {g}, 0);
    thrown("Internal_geometry_error", "domadj", [&] { adj.getAdjForDimPair(0, 1, MergeVoids); });
    std::vector<AdjGraphPtr> out;
    thrown("Internal_geometry_error", "domadj", [&] { adj.getAdjGraphs({{1}, {0}}, out); });
    EXPECT_EQ(items(adj.getAdjForDimPair(0, 0, MergeVoids)[0]), (Pairs{{1, 1}}));
    // Sorting happens in the caller's graph, not in a private copy. The records went in as (1, 0),
    // (0, 1), and the shared graph is flagged as sorted by now, so whoever holds the pointer sees
    // the new order.
    EXPECT_TRUE(g->sorted);
    adj.getAdjGraphs({{0}, {0}}, out);
    EXPECT_EQ(out[0], g);
}

// Graph a gives vertex 0 the neighbour 1, and graph b would give vertex 1 the neighbour 0. Row 1
// stays empty, which shows that b is ignored for the list and not merged with a.
TEST(DomAdjDerive, FirstGraphOfARepeatedPairWins) {
    auto a = std::make_shared<AdjacencyGraph<int>>(), b = std::make_shared<AdjacencyGraph<int>>();
    a->append({{0, 1}}, 1);
    b->append({{1, 0}}, 1);
    Dom2Adj adj(2, {2, 0, 0}, {{0, 0}, {0, 0}}, {a, b}, 0);
    EXPECT_EQ(items(adj.getAdjForDimPair(0, 0, KeepVoids)[0]), (Pairs{{1, 1}}));
    EXPECT_EQ(adj.getAdjForDimPair(0, 0, KeepVoids)[1].size(), 0);
}

// Swapping the columns of a sorted graph breaks its order: (0, 2), (1, 0) becomes (2, 0), (0, 1).
// The records must be sorted once more, to (0, 1), (2, 0), before rows can be read from them in
// sequence.
TEST(DomAdjDerive, ReverseOfASortedGraphSortsAgain) {
    AdjacencyGraph<int> g;
    g.append({{0, 2}, {1, 0}}, 1);
    g.sortRecords();
    g.reverse();
    ASSERT_EQ(g.records.size(), 2u);
    EXPECT_EQ(g.records[0].first, 0);
    EXPECT_EQ(g.records[0].second, 1);
    EXPECT_EQ(g.records[1].first, 2);
}

// The first map renumbers rows and the second renumbers items, with -1 dropping either. Row 0
// keeps its item 0 as 5 and loses item 1. Row 1 vanishes with its item 2. Row 2 also goes to row
// 0, but its only item is 1, which is dropped. The result is appended after what y already holds
// and is not sorted, so 9 stays before 5.
TEST(DomAdjCompactify, DropsAndConcatenatesRows) {
    AdjList x(3), y(2);
    x[0].insert({0, 1});
    x[0].insert({1, -1});
    x[1].insert({2, 2});
    x[2].insert({1, 1});
    y[0].insert({9, 1});
    DomAdj::compactify(x, {0, -1, 0}, {5, -1, 6}, y);
    EXPECT_EQ(items(y[0]), (Pairs{{9, 1}, {5, 1}}));
    EXPECT_EQ(y[1].size(), 0);
}

// A successful cast returns the same object, not a copy, and the 1-D object is refused by both
// casts. The reference overload must fail in the same way as the one taking a shared pointer.
TEST(DomAdjCast, RefusesOtherDimensions) {
    auto one = makeAdj(adjtest::interval());
    auto two = makeAdj(bridgedHole());
    auto three = makeAdj(cube());
    EXPECT_EQ(dom2adj_cast(two).get(), two.get());
    EXPECT_EQ(dom3adj_cast(three).get(), three.get());
    EXPECT_EQ(&dom3adj_cast(*three), three.get());
    for (const auto& bad : {one, three}) {
        auto e = thrown("Internal_geometry_error", "dom2adj", [&] { dom2adj_cast(bad); });
        EXPECT_EQ(e.getDetail(0), "Dom2Adj object expected");
    }
    for (const auto& bad : {one, two}) {
        auto e = thrown("Internal_geometry_error", "dom3adj", [&] { dom3adj_cast(bad); });
        EXPECT_EQ(e.getDetail(0), "Dom3Adj object expected");
        thrown("Internal_geometry_error", "dom3adj", [&] { dom3adj_cast(*bad); });
    }
}

// --- Directions ---

TEST(DomAdjDirections, ListHelpers) {
    // Sets a and b share entity 2 with opposite values, a and c share nothing, and d, built
    // further down, shares two entities with a.
    AdjSet a, b, c;
    a.insert({1, 1});
    a.insert({2, -1});
    b.insert({2, 1});
    b.insert({3, 1});
    c.insert({7, 1});
    EXPECT_EQ(DomAdj::getDirection(a, 2), Reverse);
    thrown("Internal_geometry_error", "domadj", [&] { DomAdj::getDirection(a, 3); });
    EXPECT_EQ(DomAdj::getRelativeDirection(a, b), Forward);  // opposite senses: consistent
    thrown("Normal_directions_are_inconsistent", "domadj", [&] { DomAdj::getRelativeDirection(a, c); });
    AdjSet d;
    d.insert({1, 1});
    d.insert({2, 1});
    // Entity 1 has the same value in a and d, while entity 2 has opposite values. The shared
    // entities contradict each other, so there is no single relative direction to return.
    thrown("Normal_directions_are_inconsistent", "domadj", [&] { DomAdj::getRelativeDirection(a, d); });
    int pos = -5, neg = -5;
    // The result depends on the signs, not on the order of the arguments: the item with 1 goes to
    // pos and the one with -1 goes to neg. A pair such as 1 and 2 has no negative side and is
    // refused.
    DomAdj::getAdjPosNeg({3, -1}, {7, 1}, pos, neg);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(neg, 3);
    thrown("Internal_geometry_error", "domadj", [&] { DomAdj::getAdjPosNeg({3, 1}, {7, 2}, pos, neg); });
    // The output vector is cleared first, so the 42 is gone after a hit and the vector is empty
    // after a miss.
    std::vector<int> common{42};
    EXPECT_TRUE(DomAdj::getCommonEntities(a, b, common));
    EXPECT_EQ(common, std::vector<int>{2});
    EXPECT_FALSE(DomAdj::getCommonEntities(a, c, common));
    EXPECT_TRUE(common.empty());
}

// On a closed surface with outward or inward normals throughout, two neighbouring faces run along
// their common edge in opposite senses, which counts as Forward. Of the 15 face pairs, the 3 pairs
// of opposite faces have no common edge and are skipped.
TEST(DomAdjDirections, CubeFacesAreConsistentlyOriented) {
    auto adj = makeAdj(cube());
    const AdjList& fe = adj->getAdjForDimPair(2, 1, MergeVoids);
    for (int f = 0; f < 6; ++f)
        for (int g = f + 1; g < 6; ++g) {
            std::vector<int> common;
            if (!DomAdj::getCommonEntities(fe[f], fe[g], common)) continue;
            SCOPED_TRACE(testing::Message() << f << " " << g);
            EXPECT_EQ(DomAdj::getRelativeDirection(fe[f], fe[g]), Forward);
        }
}

// --- Components ---

TEST(DomAdjComponents, NumberingFollowsTheSmallestEntity) {
    // Edges 2 and 9 share vertex 20; edge 5 stands apart.
    std::vector<std::array<int, 2>> e(10, std::array<int, 2>{-1, -1});
    // At first the ten edges get separate vertices, 2i and 2i + 1, so that none of them touch.
    // Edges 9 and 2 are then moved onto the common vertex 20, which explains the 23 vertices,
    // 0..22.
    for (int i = 0; i < 10; ++i) e[i] = {2 * i, 2 * i + 1};
    e[9] = {20, 21};
    e[2] = {22, 20};
    auto adj = makeAdj(adjtest::edges2(23, e));
    // Edge 0 is not in the queried set, and its entry must survive: this call adds its numbers to
    // the map instead of replacing the map. Components are numbered from 1 in order of their
    // smallest member, so edges 2 and 9 get 1 and edge 5 gets 2.
    std::map<int, int> map{{0, 77}};
    EXPECT_EQ(adj->getAdjConComp(1, {5, 2, 9}, map, std::vector<int>{}), 2);
    EXPECT_EQ(map, (std::map<int, int>{{0, 77}, {2, 1}, {5, 2}, {9, 1}}));
    std::map<int, int> empty;
    EXPECT_EQ(adj->getAdjConComp(1, {}, empty, std::vector<int>{}), 0);
    EXPECT_EQ(adj->getMfdConComp(1, {}, empty), 0);
    EXPECT_TRUE(empty.empty());
}

TEST(DomAdjComponents, DomainsThroughSharedVertices) {
    // Domain 1 (vertices 0..3) touches domain 2 (vertices 2, 4, 5, 6) at vertex 2 only; domain 3
    // (vertices 5, 4, 7, 8) shares the edge from 4 to 5 with domain 2.
    Topo t = adjtest::edges2(9, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {2, 4}, {4, 5}, {5, 6}, {6, 2}, {4, 7}, {7, 8}, {8, 5}});
    t.nDom = 3;
    // Edge 5, from vertex 4 to vertex 5, is the only one with a finite domain on both sides. The
    // queried sets number the domains from 0, so set member 0 is domain 1 of the up/down pairs.
    t.upDown = {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 2}, {3, 2}, {0, 2}, {0, 2}, {0, 3}, {0, 3}, {0, 3}};
    auto adj = makeAdj(t);
    const struct {
        std::set<int> set;
        std::vector<int> lowerDims;
        int count;
        std::map<int, int> map;
    } cases[] = {
        {{0, 1, 2}, {}, 2, {{0, 1}, {1, 2}, {2, 2}}},
        {{0, 1, 2}, {0}, 2, {{0, 1}, {1, 2}, {2, 2}}},
        {{0, 1, 2}, {1}, 1, {{0, 1}, {1, 1}, {2, 1}}},
        {{0, 2}, {1}, 2, {{0, 1}, {2, 2}}},
        {{1, 2}, {1}, 1, {{1, 1}, {2, 1}}},
    };
    // The results show that lowerDims is read by position, as a flag for dimension d at index d,
    // and not as a list of dimensions. {1} lets shared vertices join and connects all three
    // domains; {0} and the empty list leave only the join across the shared edge. Domains 1 and 3
    // have no vertex in common, so {0, 2} stays apart even with the flag set.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set.size() << " " << c.lowerDims.size());
        std::map<int, int> map{{7, 70}};
        EXPECT_EQ(adj->getAdjConComp(2, c.set, map, c.lowerDims), c.count);
        std::map<int, int> expected = c.map;
        expected[7] = 70;
        EXPECT_EQ(map, expected);
    }
}

TEST(DomAdjComponents, MaskedVertexAndFourFacesAroundAnEdge) {
    // Edges 0 and 1 meet at vertex 1 only.
    auto two = makeAdj(adjtest::edges2(3, {{0, 1}, {1, 2}}));
    std::map<int, int> map;
    // The mask has one row for dimension 0. With entry 1 for vertex 1 the edges join there; with
    // entry 0 the vertex no longer connects them and they count as two components.
    EXPECT_EQ(two->getAdjConComp(1, {0, 1}, map, std::vector<std::vector<int>>{{1, 1, 1}}), 1);
    EXPECT_EQ(two->getAdjConComp(1, {0, 1}, map, std::vector<std::vector<int>>{{1, 0, 1}}), 2);

    // Faces 0..3 share edge 0 (vertices 0 and 1) and nothing else.
    Topo t;
    t.sdim = 3;
    t.nVtx = 6;
    t.edgVtx = {{0, 1}};
    t.edgFac.resize(1);
    // Face f is a triangle on vertices 0, 1 and 2 + f. Its two private edges are 1 + 2f and 2 +
    // 2f, so face 3 has edges 7 and 8, and edge 0 collects an item from all four faces.
    for (int f = 0; f < 4; ++f) {
        t.edgVtx.push_back({1, 2 + f});
        t.edgVtx.push_back({2 + f, 0});
        t.edgFac.push_back({{f, 1}});
        t.edgFac.push_back({{f, 1}});
        t.edgFac[0].emplace_back(f, f % 2 ? 1 : -1);
        t.upDown.push_back({0, 1});
    }
    auto adj = makeAdj(t);
    // An edge joins faces here only if exactly two faces of the queried set meet at it. With all
    // four in the set, edge 0 joins none and four pieces remain; with faces 0 and 3 alone, the
    // same edge joins them.
    EXPECT_EQ(adj->getMfdConComp(2, {0, 1, 2, 3}, map), 4);
    EXPECT_EQ(adj->getMfdConComp(2, {0, 3}, map), 1);
    // The earlier calls left entries for faces 1 and 2. Their absence shows that getMfdConComp
    // replaces the map, unlike the getAdjConComp call with lower dimensions, which keeps foreign
    // entries.
    EXPECT_EQ(map.size(), 2u);
}

TEST(DomAdjComponents, IncidenceMasks) {
    auto adj = makeAdj(cube());
    // The mask needs one row per dimension, 0 to 3, with one entry per entity, and the last row
    // covers the single domain. Vertices 0 and 7 are selected without anything that links them, so
    // they form two components.
    std::vector<std::vector<int>> mask{std::vector<int>(8, 0), std::vector<int>(12, 0), std::vector<int>(6, 0), {0}};
    mask[0][0] = 1;
    mask[0][7] = 1;
    mask[2][0] = 2;  // only exactly 1 selects
    std::vector<std::vector<int>> ids;
    EXPECT_EQ(adj->getEntityConCompID(mask, ids), 2);
    // The mask is also an output: selected entries receive their component number counted from 1,
    // and the others become 0, including the 2 of face 0. The ids count from 0 and mark unselected
    // entities with -1. Their last row has an additional leading entry for the exterior, which
    // holds 0, so domain 1 is at index 1.
    EXPECT_EQ(mask[0][7], 2);
    EXPECT_EQ(mask[2][0], 0);
    EXPECT_EQ(ids[0][0], 0);
    EXPECT_EQ(ids[0][7], 1);
    EXPECT_EQ(ids[2][0], -1);
    EXPECT_EQ(ids[3], (std::vector<int>{0, -1}));
    std::vector<std::vector<int>> shortMask(3);
    thrown("Tavrel_assertion_failure", "domadj", [&] { adj->getEntityConCompID(shortMask, ids); });
    std::vector<std::vector<int>> badRow{std::vector<int>(8, 1), std::vector<int>(11, 1), std::vector<int>(6, 1), {1}};
    thrown("Tavrel_assertion_failure", "domadj", [&] { adj->getEntityConCompID(badRow, ids); });

    // One domain and an isolated vertex outside it: two components.
    Topo t = cube();
    // The added vertex 8 belongs to no edge, face or domain, so nothing links it to the cube.
    t.nVtx += 1;
    EXPECT_EQ(makeAdj(t)->getNumConComp(), 2);
    // A missing pair graph.
    auto g = std::make_shared<AdjacencyGraph<int>>();
    Dom2Adj partial(2, {1, 0, 0}, {{0}, {0}}, {g}, 0);
    thrown("Internal_geometry_error", "domadj", [&] { partial.getNumConComp(); });
}

namespace {

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;

// Component numbers of the set's entities by smallest entity, from a Boost.Graph labelling.
std::map<int, int> byFirstEntity(const std::set<int>& set, const std::vector<int>& label) {
    std::map<int, int> number, out;
    for (int e : set) {
        auto it = number.emplace(label[e], static_cast<int>(number.size()) + 1).first;
        out[e] = it->second;
    }
    return out;
}

// A random 2-D adjacency: every graph of the complete pair list, one finite void.
struct RandomAdj {
    int nV, nE, nD;
    Pairs ve, ed, vd, ee, vv, dd;
    std::vector<int> edValue;
    std::shared_ptr<DomAdj> adj;

    // An edge end is absent, -1, with probability one quarter, and both ends may fall on one
    // vertex. Sides are drawn from -1 to nDom, so the void, the exterior and equal regions on both
    // sides all can occur. Isolated vertices are clamped to region 1 or higher, since they must
    // lie in a finite domain.
    explicit RandomAdj(std::mt19937& rng, int nVtx, int nEdg, int nDom) : nV(nVtx), nE(nEdg), nD(nDom) {
        std::uniform_int_distribution<int> v(0, nV - 1), d(-1, nD), coin(0, 3);
        Topo t;
        t.sdim = 2;
        t.nVtx = nV;
        t.nDom = nD;
        t.nVoids = 1;
        for (int e = 0; e < nE; ++e) {
            int s = coin(rng) ? v(rng) : -1, w = coin(rng) ? v(rng) : -1;
            t.edgVtx.push_back({s, w});
            t.upDown.push_back({coin(rng) ? d(rng) : 1, d(rng)});
        }
        for (int k = 0; k < nV / 20; ++k) t.isolVtxDom.emplace_back(v(rng), std::max(1, d(rng)));
        adj = makeAdj(t);
    }
};

// The incidence graph of all entities, built from the derived lists.
int boostIncidence(const DomAdj& adj, std::vector<int>& label) {
    const int s = adj.getSdim();
    std::vector<int> offset{0};
    for (int d = 0; d <= s; ++d) offset.push_back(offset.back() + adj.getNumEnt(d));
    BoostGraph g(static_cast<std::size_t>(offset.back()));
    for (int e = 1; e <= s; ++e)
        for (int i = 0; i < e; ++i) {
            const AdjList& list = adj.getAdjForDimPair(e, i, DropVoids);
            for (std::size_t p = 0; p < list.size(); ++p)
                for (auto [q, val] : list[p]) boost::add_edge(offset[e] + p, offset[i] + q, g);
        }
    label.assign(static_cast<std::size_t>(offset.back()), 0);
    return boost::connected_components(g, label.data());
}

}  // namespace

TEST(DomAdjComponents, AgreeWithBoostGraph) {
    // The fixed seed makes runs repeatable with one standard library. The engine's sequence is
    // standardised, but that of the distributions is not, so another library may produce other
    // topologies.
    std::mt19937 rng(20261227);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        RandomAdj r(rng, 60 + round * 20, 80 + round * 30, 3 + round % 4);
        const DomAdj& adj = *r.adj;
        const int nE = adj.getNumEnt(1);
        std::set<int> set;
        std::bernoulli_distribution pick(0.5);
        for (int e = 0; e < nE; ++e)
            if (pick(rng)) set.insert(e);

        // Same-dimension adjacency (edges sharing a vertex).
        {
            // The graph has a node for every edge, but only edges in the set are linked. Labels of
            // the others are never read by byFirstEntity, so they need no removal.
            BoostGraph g(static_cast<std::size_t>(nE));
            const AdjList& ee = adj.getAdjForDimPair(1, 1, MergeVoids);
            for (int e : set)
                for (auto [f, v] : ee[e])
                    if (set.count(f)) boost::add_edge(e, f, g);
            std::vector<int> label(static_cast<std::size_t>(nE));
            boost::connected_components(g, label.data());
            std::map<int, int> map;
            auto expected = byFirstEntity(set, label);
            int n = adj.getAdjConComp(1, set, map, std::vector<int>{});
            EXPECT_EQ(map, expected);
            // Component numbers run from 1 without gaps, so the largest one is also the count the
            // method has to return.
            int distinct = 0;
            for (const auto& [e, c] : expected) distinct = std::max(distinct, c);
            EXPECT_EQ(n, distinct);
        }
        // Through unmasked vertices, and manifold pieces of domains over edges.
        {
            std::vector<std::vector<int>> mask(1, std::vector<int>(static_cast<std::size_t>(adj.getNumEnt(0))));
            for (auto& m : mask[0]) m = pick(rng);
            BoostGraph g(static_cast<std::size_t>(nE));
            const AdjList& ve = adj.getAdjForDimPair(0, 1, MergeVoids);
            for (int v = 0; v < adj.getNumEnt(0); ++v) {
                if (!mask[0][v]) continue;
                // Linking each selected edge at the vertex to the one before it is enough for
                // connectivity: four edges need three links, not the six of all pairs.
                int prev = -1;
                for (auto [e, val] : ve[v])
                    if (set.count(e)) {
                        if (prev >= 0) boost::add_edge(prev, e, g);
                        prev = e;
                    }
            }
            std::vector<int> label(static_cast<std::size_t>(nE));
            boost::connected_components(g, label.data());
            std::map<int, int> map;
            adj.getAdjConComp(1, set, map, mask);
            EXPECT_EQ(map, byFirstEntity(set, label));

            // Manifold pieces of a dense set and of a sparse one (the latter visits only the
            // vertices of its own edges).
            std::set<int> sparse;
            std::bernoulli_distribution few(0.08);
            for (int e = 0; e < nE; ++e)
                if (few(rng)) sparse.insert(e);
            // The same map is passed for both sets. After the dense set it holds entries that the
            // sparse set lacks, so the comparison also requires the method to discard old
            // contents.
            for (const std::set<int>* s : {&set, &sparse}) {
                BoostGraph m(static_cast<std::size_t>(nE));
                for (int v = 0; v < adj.getNumEnt(0); ++v) {
                    std::vector<int> hit;
                    for (auto [e, val] : ve[v])
                        if (s->count(e)) hit.push_back(e);
                    // A vertex at which one, three or more edges of the set meet links nothing;
                    // exactly two make a manifold passage. The reference counts only edges in the
                    // set, so a vertex can be a passage for one set and not for another.
                    if (hit.size() == 2) boost::add_edge(hit[0], hit[1], m);
                }
                boost::connected_components(m, label.data());
                adj.getMfdConComp(1, *s, map);
                EXPECT_EQ(map, byFirstEntity(*s, label));
            }
        }
        // Incidence components of everything.
        {
            std::vector<int> label;
            int n = boostIncidence(adj, label);
            EXPECT_EQ(adj.getNumConComp(), n);
            std::vector<std::vector<int>> ids;
            EXPECT_EQ(adj.getEntityConCompID(ids), n);
            EXPECT_EQ(ids[2][0], 0);
            std::vector<int> ours;
            // The reference labels finite domains only, while the last row of ids begins with the
            // exterior. The shift by one for dimension 2 skips that entry and keeps both sequences
            // in step.
            for (int d = 0; d <= 2; ++d)
                for (int p = 0; p < adj.getNumEnt(d); ++p) ours.push_back(ids[d][p + (d == 2)]);
            ASSERT_EQ(ours.size(), label.size());
            // The two numberings may differ, so the test asks for a one-to-one match. Both
            // directions are needed: if components 0 and 1 of ours both had label 5, the forward
            // map would accept it, and only the backward map, where 5 already stands for 0, would
            // fail.
            std::map<int, int> fwd, back;
            for (std::size_t i = 0; i < ours.size(); ++i) {
                EXPECT_EQ(fwd.emplace(ours[i], label[i]).first->second, label[i]);
                EXPECT_EQ(back.emplace(label[i], ours[i]).first->second, ours[i]);
            }
        }
    }
}

TEST(DomAdjComponents, CompactRenumberingOnBothSidesOfTheThreshold) {
    std::mt19937 rng(7);
    RandomAdj r(rng, 600, 1000, 3);
    const DomAdj& adj = *r.adj;
    const AdjList& ee = adj.getAdjForDimPair(1, 1, MergeVoids);
    // The sizes lie just below, at and just above one hundredth of the 1000 edges. The numbering
    // must be the same for all three.
    for (int k : {9, 10, 11}) {
        SCOPED_TRACE(k);
        // k edges together with neighbours, so that some components join.
        std::set<int> set;
        std::uniform_int_distribution<int> e(0, 999);
        // Inserting an edge that is already in the set does not enlarge it, so the loop runs until
        // k distinct edges are present. The second size test keeps the neighbour from taking the
        // set past k.
        while (static_cast<int>(set.size()) < k) {
            int x = e(rng);
            set.insert(x);
            if (static_cast<int>(set.size()) < k && ee[x].size()) set.insert(ee[x][0].first);
        }
        BoostGraph g(1000);
        for (int x : set)
            for (auto [f, v] : ee[x])
                if (set.count(f)) boost::add_edge(x, f, g);
        std::vector<int> label(1000);
        boost::connected_components(g, label.data());
        std::map<int, int> map;
        adj.getAdjConComp(1, set, map, std::vector<int>{});
        EXPECT_EQ(map, byFirstEntity(set, label));
    }
}

// --- Checksum ---

TEST(DomAdjChecksum, GoldenValues) {
    Topo t = adjtest::interval();
    EXPECT_EQ(makeAdj(t)->calcAdjChecksum(), 2072119710);
    Topo reversed = t;
    // Swapping the up and down side of both vertices leaves the checksum as it was, so it does not
    // tell the orientation. A third vertex does change it; that vertex needs its own up/down row,
    // here with the exterior on both sides.
    reversed.upDown = {{0, 1}, {1, 0}};
    EXPECT_EQ(makeAdj(reversed)->calcAdjChecksum(), 2072119710);
    Topo three = t;
    three.nVtx = 3;
    three.upDown.push_back({0, 0});
    EXPECT_NE(makeAdj(three)->calcAdjChecksum(), 2072119710);
    // Counts alone, as the fold of the counts gives them.
    Dom2Adj counts(1, {2, 1}, {{0}, {1}}, {std::make_shared<AdjacencyGraph<int>>()}, 0);
    EXPECT_EQ(counts.calcAdjChecksum(), 1060167600);
}

// --- Entities lying inside ---

TEST(DomAdjIsolated, EdgeTypesOfOneFace) {
    struct Case {
        const char* name;
        Topo topo;
        std::map<int, IsolEdgType> expected;
    };
    // An edge is dangling if it disappears when free ends are pruned repeatedly, and connected
    // otherwise. In the tree, edges 5 and 6 end at vertices that no other edge uses; once they are
    // gone, edge 4 has a free end at vertex 4 and goes too. The inner loop has no free end, so it
    // is connected although it does not touch the square.
    const std::vector<Case> cases{
        {"bridge", bridgedHole(), {{8, IsolEdgConnected}}},
        {"slit", squareWith(5, {{0, 4}}, {{1, 1}}), {{4, IsolEdgDangling}}},
        {"inner loop", squareWith(7, {{4, 5}, {5, 6}, {6, 4}}, {{1, 1}, {1, 1}, {1, 1}}),
         {{4, IsolEdgConnected}, {5, IsolEdgConnected}, {6, IsolEdgConnected}}},
        {"tree of two slits", squareWith(7, {{0, 4}, {4, 5}, {4, 6}}, {{1, 1}, {1, 1}, {1, 1}}),
         {{4, IsolEdgDangling}, {5, IsolEdgDangling}, {6, IsolEdgDangling}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto adj = makeAdj(c.topo);
        std::map<int, IsolEdgType> out;
        adj->determineIsolEdgTypeFac(1, out);
        EXPECT_EQ(out, c.expected);
        EXPECT_TRUE(adj->checkIsolEdgInEnt2(1));
        // getIsolEdgSub appends to its output: the -1 already there must remain, hence the one
        // extra element in the expected size.
        std::vector<int> inside{-1};
        dom2adj_cast(adj)->getIsolEdgSub(1, inside);
        EXPECT_EQ(inside.size(), c.expected.size() + 1);
    }
    EXPECT_FALSE(makeAdj(squareWith(4, {}, {}))->checkIsolEdgInEnt2(1));
    // A two-sided edge with one vertex item breaks the classification.
    auto closed = makeAdj(squareWith(4, {{0, 0}}, {{1, 1}}));
    std::map<int, IsolEdgType> out;
    thrown("Tavrel_assertion_failure", "domadj", [&] { closed->determineIsolEdgTypeFac(1, out); });
}

TEST(DomAdjIsolated, MixedEdgeAndInsideQueriesIn3D) {
    // Face 0: a square (edges 0..3) with the slit 4; face 1 uses edge 4 from one side.
    Topo t;
    t.sdim = 3;
    t.nVtx = 7;
    t.edgVtx = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {4, 5}, {5, 0}};
    // Edge 4 has value 2 in face 0, which has it on both sides, and value 1 in face 1, which is
    // bounded by it. Being inside one face and on the boundary of another is what makes it mixed.
    t.edgFac = {{{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 2}, {1, 1}}, {{1, 1}}, {{1, 1}}};
    t.upDown = {{1, 1}, {0, 1}};
    t.edgVtx.push_back({6, 6});  // edge 7: a closed edge inside the domain, touching no face
    t.edgFac.push_back({});
    t.isolEdgDom = {{7, 1}};
    t.nVtx = 8;
    t.isolVtxDom = {{7, 1}};  // vertex 7 inside the domain, touching nothing
    auto adj = makeAdj(t);
    // The entry for edge 99 must be gone afterwards, so the method replaces the contents of its
    // output.
    std::map<int, IsolEdgType> out{{99, IsolEdgConnected}};
    adj->determineIsolEdgType(out);
    EXPECT_EQ(out, (std::map<int, IsolEdgType>{{4, IsolEdgMixed}}));
    EXPECT_TRUE(adj->checkIsolEdgInDom3(1));
    EXPECT_TRUE(adj->checkIsolVtxInDom3(1));
    std::vector<int> faces;
    dom3adj_cast(adj)->getIsolFacSub(1, faces);
    // Face 0 has domain 1 both up and down and therefore lies inside it; face 1 separates it from
    // the exterior.
    EXPECT_EQ(faces, std::vector<int>{0});

    auto plain = makeAdj(cube());
    EXPECT_FALSE(plain->checkIsolEdgInDom3(1));
    EXPECT_FALSE(plain->checkIsolVtxInDom3(1));
    EXPECT_FALSE(plain->checkIsolVtxInEnt2(0));
}

TEST(DomAdjIsolated, EdgeTypesOfAllFacesMatchTheFaceByFaceMerge) {
    // Random 3-D topologies whose faces use random edges from one or both sides; the reference
    // classifies each face alone and merges as the contract says.
    std::mt19937 rng(85);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        Topo t;
        t.sdim = 3;
        t.nVtx = 3 + static_cast<int>(rng() % 10);
        const int nEdg = 1 + static_cast<int>(rng() % 20);
        const int nFac = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < nEdg; ++e) {
            // The second vertex is drawn from one value fewer and moved past the first, so the
            // ends always differ. With three vertices and a = 1, the draws 0 and 1 give 0 and 2.
            // Closed edges would make the classification assert.
            int a = static_cast<int>(rng() % t.nVtx), b = static_cast<int>(rng() % (t.nVtx - 1));
            if (b >= a) ++b;
            t.edgVtx.push_back({a, b});
        }
        t.edgFac.resize(static_cast<std::size_t>(nEdg));
        const int values[3] = {1, -1, 2};
        // A face uses an edge with probability one third, once from either side or from both. An
        // edge can therefore be two-sided in several faces, one-sided in others, or in no face at
        // all.
        for (int e = 0; e < nEdg; ++e)
            for (int f = 0; f < nFac; ++f)
                if (rng() % 3 == 0) t.edgFac[e].emplace_back(f, values[rng() % 3]);
        for (int f = 0; f < nFac; ++f) t.upDown.push_back({1, 0});
        auto adj = makeAdj(t);

        std::map<int, IsolEdgType> expected;
        std::set<int> oneSided;
        for (int f = 0; f < nFac; ++f) {
            std::map<int, IsolEdgType> types;
            adj->determineIsolEdgTypeFac(f, types);
            for (const auto& [e, type] : types) {
                // The first face to classify an edge sets its type; a later face that disagrees
                // turns it into mixed, and no further face can turn it back.
                auto [it, added] = expected.emplace(e, type);
                if (!added && it->second != type) it->second = IsolEdgMixed;
            }
            for (const AdjItem& e : adj->getAdjForDimPair(2, 1, MergeVoids)[f])
                if (e.second != 2) oneSided.insert(e.first);
        }
        // A one-sided use matters only for edges that are two-sided in some other face. Value 2 in
        // face 0 and 1 in face 1 gives mixed, while an edge that is one-sided wherever it occurs
        // gets no entry.
        for (auto& [e, type] : expected)
            if (oneSided.count(e)) type = IsolEdgMixed;

        std::map<int, IsolEdgType> out{{nEdg + 5, IsolEdgDangling}};
        adj->determineIsolEdgType(out);
        EXPECT_EQ(out, expected);
    }
}

// --- Chains and loops ---

namespace {

// Checks that the chain is a walk: vertex j enters edge j, its far end enters edge j + 1.
void expectWalk(const DomAdj& adj, const EdgeChain& chain, const std::vector<int>& verts, bool closed) {
    const AdjList& ev = adj.getAdjForDimPair(1, 0, MergeVoids);
    // A closed walk has as many vertices as edges, since it returns to its first one. An open walk
    // has one more, for the far end of the last edge.
    ASSERT_EQ(verts.size(), chain.size() + (closed ? 0 : 1));
    for (std::size_t j = 0; j < chain.size(); ++j) {
        auto [e, dir] = chain[j];
        int from = -1, to = -1;
        for (auto [v, val] : ev[e]) {
            // An edge closed on one vertex has a single item of value 2, which is both entry and
            // exit. Otherwise the vertex whose value equals the travel direction is the entry, so
            // a forward edge is entered at the vertex with 1.
            if (val == 2) from = to = v;
            else if (val == dir) from = v;
            else to = v;
        }
        EXPECT_EQ(from, verts[j]) << "edge " << e;
        // The remainder leads the last edge of a closed walk back to vertex 0. In an open walk j +
        // 1 stays below the number of vertices, so it has no effect.
        EXPECT_EQ(to, verts[(j + 1) % verts.size()]) << "edge " << e;
    }
}

}  // namespace

TEST(DomAdjChains, TriangleInAnyOrientation) {
    const std::vector<std::vector<std::array<int, 2>>> triangles{
        {{0, 1}, {1, 2}, {2, 0}}, {{1, 0}, {1, 2}, {0, 2}}, {{2, 1}, {0, 2}, {1, 0}}, {{0, 2}, {2, 1}, {0, 1}}};
    for (const auto& edges : triangles) {
        SCOPED_TRACE(testing::Message() << edges[0][0] << edges[0][1] << edges[1][0] << edges[1][1]);
        auto adj = makeAdj(adjtest::edges2(3, edges));
        EdgeChain chain;
        std::vector<int> verts;
        ASSERT_TRUE(adj->getConsecutiveEdges({2, 0, 1}, chain, verts));
        // A loop starts with its smallest edge in the forward direction, whatever the order of the
        // set or the orientation of the edges. The vertex list therefore starts at the first
        // vertex of edge 0.
        EXPECT_EQ(chain[0], (std::pair<int, Direction>{0, Forward}));
        EXPECT_EQ(verts[0], edges[0][0]);
        expectWalk(*adj, chain, verts, true);
    }
}

TEST(DomAdjChains, OpenChainTraversesItsSmallestEdgeForwards) {
    std::vector<std::array<int, 2>> edges(8, std::array<int, 2>{-1, -1});
    edges[7] = {0, 1};
    edges[3] = {2, 1};
    edges[5] = {2, 3};
    auto adj = makeAdj(adjtest::edges2(4, edges));
    EdgeChain chain;
    std::vector<int> verts;
    EXPECT_FALSE(adj->getConsecutiveEdges({7, 3, 5}, chain, verts));
    // The edges form the path 0, 1, 2, 3. The smallest, edge 3, runs from vertex 2 to vertex 1 and
    // fixes the direction of travel, so the walk starts at vertex 3: edge 5 backwards to 2, edge 3
    // forwards to 1, edge 7 backwards to 0. The result false means an open chain, not a failure.
    EXPECT_EQ(chain, (EdgeChain{{5, Reverse}, {3, Forward}, {7, Reverse}}));
    EXPECT_EQ(verts, (std::vector<int>{3, 2, 1, 0}));
    // An empty set also returns false, but it leaves the chain as it was, so a caller cannot take
    // the contents for a result.
    EdgeChain untouched{{9, Forward}};
    EXPECT_FALSE(adj->getConsecutiveEdges({}, untouched, verts));
    EXPECT_EQ(untouched.size(), 1u);
}

TEST(DomAdjChains, FailuresOfTheWalk) {
    auto two = makeAdj(adjtest::edges2(6, {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}}));
    EdgeChain chain;
    std::vector<int> verts;
    auto e = thrown("Edges_do_not_form_one_chain_or_loop", "domadj",
                    [&] { two->getConsecutiveEdges({0, 1, 2, 3, 4, 5}, chain, verts); });
    ASSERT_EQ(e.nParams(0), 1);
    EXPECT_EQ(e.getParamFirst(0, 0), "Edge");
    // The message lists the edges counted from 1, while the interface counts from 0. Two separate
    // open pieces, such as edges 0 and 3, are reported under a different error.
    EXPECT_EQ(e.getParamSecond(0, 0), "1,2,3,4,5,6");
    thrown("Internal_geometry_error", "domadj", [&] { two->getConsecutiveEdges({0, 3}, chain, verts); });
}

TEST(DomAdjLoops, SetsOfEdges) {
    // Two triangles sharing vertex 0, and a tail 6, 7 hanging from vertex 0.
    auto adj = makeAdj(adjtest::edges2(7, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}, {0, 5}, {5, 6}}));
    std::set<int> eight{0, 1, 2, 3, 4, 5};
    // Vertex 0 belongs to both triangles, and the set overload separates them there into two
    // loops. The set is consumed: edges placed in a loop are removed from it.
    auto loops = adj->getEdgeLoops(eight, false);
    EXPECT_EQ(loops, (std::vector<EdgeChain>{{{0, Forward}, {1, Forward}, {2, Forward}},
                                             {{3, Forward}, {4, Forward}, {5, Forward}}}));
    EXPECT_TRUE(eight.empty());

    std::set<int> tailed{0, 1, 2, 6, 7};
    // Edges 6 and 7 belong to no loop. With false they are discarded and the set ends up empty;
    // with true they are left in the set for the caller.
    EXPECT_EQ(adj->getEdgeLoops(tailed, false).size(), 1u);
    EXPECT_TRUE(tailed.empty());
    std::set<int> kept{0, 1, 2, 6, 7};
    EXPECT_EQ(adj->getEdgeLoops(kept, true).size(), 1u);
    EXPECT_EQ(kept, (std::set<int>{6, 7}));

    // A necklace of loops joined at branch vertices takes one pass per loop freed.
    std::vector<std::array<int, 2>> necklace;
    const int k = 200;
    // Bead i consists of edges 2i and 2i + 1, running from vertex i to i + 1 and back. Inner
    // vertices carry four edges, and the result must be 200 loops of two edges with nothing left
    // over.
    for (int i = 0; i < k; ++i) {
        necklace.push_back({i, i + 1});
        necklace.push_back({i + 1, i});
    }
    auto chainAdj = makeAdj(adjtest::edges2(k + 1, necklace));
    std::set<int> all;
    for (int i = 0; i < 2 * k; ++i) all.insert(i);
    EXPECT_EQ(chainAdj->getEdgeLoops(all, true).size(), std::size_t(k));
    EXPECT_TRUE(all.empty());
}

TEST(DomAdjLoops, BoundaryOfAUnionOfFaces) {
    Topo t = cube();
    auto adj = makeAdj(t);
    // Three faces with four edges each give 12 uses. The three edges between them are used twice
    // and cancel, which leaves a loop of 6. For all six faces no edge remains, so the result is
    // empty; an edge used by three of the given faces is refused.
    auto loops = adj->getEdgeLoops(std::vector<int>{0, 2, 4});  // the three faces at vertex 0
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].size(), 6u);
    EXPECT_TRUE(adj->getEdgeLoops(std::vector<int>{0, 1, 2, 3, 4, 5}).empty());
    // An edge used by three of the faces.
    t.edgFac[0].emplace_back(5, 1);
    auto three = makeAdj(t);
    thrown("Tavrel_assertion_failure", "domadj", [&] { three->getEdgeLoops(std::vector<int>{2, 4, 5}); });
}

TEST(DomAdjLoops, FaceBoundaries) {
    auto hole = makeAdj(bridgedHole());
    auto loops = hole->getEdgeLoops(1, false);
    ASSERT_EQ(loops.size(), 1u);
    // The bridge makes the outer boundary and the hole one loop of ten entries. The walk takes the
    // square forwards, crosses edge 8 to the hole, goes round it against its edges, and returns
    // over edge 8 in reverse.
    EXPECT_EQ(loops[0], (EdgeChain{{0, Forward}, {1, Forward}, {2, Forward}, {3, Forward}, {8, Forward},
                                   {7, Reverse}, {6, Reverse}, {5, Reverse}, {4, Reverse}, {8, Reverse}}));
    auto rows = hole->getEdgeLoopWithVertex(loops[0]);
    // Row 2 holds the vertex at which each entry starts. Vertices 0 and 4 occur twice, because the
    // walk leaves the square and the hole there over the bridge and comes back. Row 1 holds the
    // direction, -1 for entry 5, which is edge 7 in reverse.
    EXPECT_EQ(rows[2], (std::vector<int>{0, 1, 2, 3, 0, 4, 7, 6, 5, 4}));
    EXPECT_EQ(rows[1][5], -1);

    // Two triangles touching at vertex 0.
    auto pinch = makeAdj(adjtest::edges2(5, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}}));
    // The boundary of a face stays one loop that passes vertex 0 twice. The overload for a set of
    // edges splits two triangles of this kind into two loops.
    EXPECT_EQ(pinch->getEdgeLoops(1, false),
              (std::vector<EdgeChain>{{{0, Forward}, {1, Forward}, {2, Forward}, {3, Forward}, {4, Forward},
                                       {5, Forward}}}));

    // A slit is walked only with the dangling edges.
    auto slit = makeAdj(squareWith(5, {{0, 4}}, {{1, 1}}));
    // Without the dangling edges the loop is the plain square. With them, edge 4 appears twice in
    // succession, out to vertex 4 and back.
    EXPECT_EQ(slit->getEdgeLoops(1, false)[0].size(), 4u);
    EXPECT_EQ(slit->getEdgeLoops(1, true)[0],
              (EdgeChain{{0, Forward}, {1, Forward}, {2, Forward}, {3, Forward}, {4, Forward}, {4, Reverse}}));

    // Three triangles at one vertex: more candidates than the walk resolves.
    auto star = makeAdj(adjtest::edges2(7, {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}, {0, 5}, {5, 6}, {6, 0}}));
    auto e = thrown("Unsupported_topology_at_vertex", "domadj", [&] { star->getEdgeLoops(1, false); });
    EXPECT_EQ(e.getParamFirst(0, 0), "Vertex");
    // The vertex is reported counted from 1, so vertex 0 appears as 1.
    EXPECT_EQ(e.getParamSecond(0, 0), "1");
}

TEST(DomAdjLoops, ReverseAndRotate) {
    struct Case {
        EdgeChain chain;
        std::vector<int> verts;
        EdgeChain reversed;
        std::vector<int> reversedVerts;
    };
    // The number of vertices decides between the forms. With as many vertices as edges the chain
    // is closed and keeps its start: 10, 11, 12 becomes 10, 12, 11. With one vertex more it is
    // open and the whole list is reversed. An empty vertex list is accepted and stays empty.
    for (const Case& c : std::vector<Case>{
             {{{1, Forward}, {2, Forward}, {3, Forward}}, {10, 11, 12}, {{3, Reverse}, {2, Reverse}, {1, Reverse}}, {10, 12, 11}},
             {{{1, Forward}, {2, Reverse}}, {10, 11, 12}, {{2, Forward}, {1, Reverse}}, {12, 11, 10}},
             {{{4, Reverse}}, {}, {{4, Forward}}, {}}}) {
        SCOPED_TRACE(c.verts.size());
        EdgeChain chain = c.chain;
        std::vector<int> verts = c.verts;
        DomAdj::reverseOrdering(chain, verts);
        EXPECT_EQ(chain, c.reversed);
        EXPECT_EQ(verts, c.reversedVerts);
    }
    EdgeChain loop{{1, Forward}, {2, Forward}, {3, Reverse}};
    std::vector<int> verts{10, 11, 12};
    // Vertex 12 is third, so the chain and the vertices both rotate until the third edge leads.
    // Repeating the call changes nothing. A vertex that is not on the loop, or a vertex list of
    // the wrong length, is refused.
    DomAdj::rotateEdgeLoop(12, loop, verts);
    EXPECT_EQ(loop, (EdgeChain{{3, Reverse}, {1, Forward}, {2, Forward}}));
    EXPECT_EQ(verts, (std::vector<int>{12, 10, 11}));
    DomAdj::rotateEdgeLoop(12, loop, verts);
    EXPECT_EQ(verts, (std::vector<int>{12, 10, 11}));
    thrown("Tavrel_assertion_failure", "domadj", [&] { DomAdj::rotateEdgeLoop(99, loop, verts); });
    std::vector<int> shortVerts{12};
    thrown("Tavrel_assertion_failure", "domadj", [&] { DomAdj::rotateEdgeLoop(12, loop, shortVerts); });
}

// --- Many threads ---

TEST(DomAdjParallel, TeamQueriesMatchOneThread) {
    std::mt19937 rng(3);
    RandomAdj r(rng, 300, 500, 4);
    const int n = 20000;
    std::vector<const AdjList*> lists(n);
    std::vector<int> comps(n);
    qnbase::parallelFor(n, [&](uint64_t b, uint64_t e) {
        for (uint64_t i = b; i < e; ++i) {
            // The index runs through the nine ordered pairs of dimensions 0 to 2, so threads ask
            // for the same and for different lists at once. No lock is needed around the results,
            // because each index is written by one thread.
            lists[i] = &r.adj->getAdjForDimPair(static_cast<int>(i % 3), static_cast<int>((i / 3) % 3), MergeVoids);
            if (i % 1000 == 0) comps[i] = r.adj->getNumConComp();
        }
    });
    for (int i = 0; i < n; ++i) {
        // Addresses are compared, so a list that was derived twice and replaced would show up even
        // with equal contents.
        EXPECT_EQ(lists[i], &r.adj->getAdjForDimPair(i % 3, (i / 3) % 3, MergeVoids));
        if (i % 1000 == 0) {
            EXPECT_EQ(comps[i], r.adj->getNumConComp());
        }
    }
}

TEST(DomAdjRace, SixteenThreadsDeriveOneList) {
    for (int round = 0; round < 10; ++round) {
        auto adj = makeAdj(cubeWithVoid());
        constexpr int n = 16;
        // The object is new in each round, so its lists have yet to be derived when the threads
        // arrive. The latch releases them together; its count must equal the number of threads,
        // otherwise they would wait for ever.
        std::latch start(n);
        std::vector<const AdjList*> seen(n);
        std::vector<int> comps(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = &adj->getAdjForDimPair(3, 2, MergeVoids);
                comps[i] = adj->getNumConComp();
            });
        for (auto& t : threads) t.join();
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(seen[i], seen[0]);
            EXPECT_EQ(comps[i], 1);
        }
    }
}
