// Tests of composite edges and the compositing primitives of the virtual topology: chains,
// numberings, mesh-keep entities, groupings through ignored entities, the filters, the vertex
// test and the ignoring of vertices on virtual geometries with its history.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "virtualfixtures.h"

namespace {

using namespace qngeom;
using Group = VirtualTopo::Group;
using Groups = VirtualTopo::Groups;
using virtualtest::keyOf;
using virtualtest::TopoEditor;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

AdjSet setOf(std::vector<AdjItem> items) {
    std::sort(items.begin(), items.end());
    AdjSet s;
    for (const auto& i : items) s.insert(i);
    return s;
}

// The edge-to-vertex and vertex-to-edge lists of edges given as (start, end) over nv vertices.
struct Wire {
    AdjList edgVtx, vtxEdg;
    Wire(int nv, const std::vector<std::pair<int, int>>& edges) : edgVtx(edges.size()), vtxEdg(at(nv)) {
        std::vector<std::vector<AdjItem>> byVertex(at(nv));
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const auto [s, t] = edges[e];
            edgVtx[e] = setOf({{s, 1}, {t, -1}});
            byVertex[at(s)].push_back({static_cast<int>(e), 1});
            byVertex[at(t)].push_back({static_cast<int>(e), -1});
        }
        for (int v = 0; v < nv; ++v) vtxEdg[at(v)] = setOf(byVertex[at(v)]);
    }
};

// --- Chains ---

TEST(VirtualCompositeEdges, ChainCases) {
    struct Case {
        const char* name;
        int nv;
        std::vector<std::pair<int, int>> edges;
        std::vector<int> ignoVtx;
        bool keepPositions;
        Groups chains;
        std::vector<int> ignoVtxAfter;
    };
    const std::vector<Case> cases = {
        {"edges 3 and 5 meet head to head at vertex 1", 9,
         {{3, 4}, {5, 6}, {7, 8}, {0, 1}, {3, 6}, {2, 1}},
         {0, 1, 0, 0, 0, 0, 0, 0, 0},
         false,
         {{{0, 1}}, {{1, 1}}, {{2, 1}}, {{3, 1}, {5, -1}}, {{4, 1}}},
         {0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"keepPositions leaves empty groups at the chain's other seeds", 4,
         {{0, 1}, {1, 2}, {2, 3}},
         {0, 1, 1, 0},
         true,
         {{{0, 1}, {1, 1}, {2, 1}}, {}, {}},
         {0, 1, 1, 0}},
        {"a chain ending in its smallest edge runs with it", 4,
         {{1, 0}, {2, 1}, {3, 2}},
         {0, 1, 1, 0},
         false,
         {{{2, 1}, {1, 1}, {0, 1}}},
         {0, 1, 1, 0}},
        {"a ring of four with every vertex flagged splits at two opposite vertices", 4,
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}},
         {1, 1, 1, 1},
         false,
         {{{0, 1}, {1, 1}}, {{2, 1}, {3, 1}}},
         {0, 1, 0, 1}},
        {"a ring of two through two flagged vertices", 2,
         {{0, 1}, {1, 0}},
         {1, 1},
         false,
         {{{0, 1}}, {{1, 1}}},
         {0, 0}},
        {"no vertex flagged: every edge alone", 4,
         {{0, 1}, {1, 2}, {3, 2}},
         {0, 0, 0, 0},
         false,
         {{{0, 1}}, {{1, 1}}, {{2, 1}}},
         {0, 0, 0, 0}},
        {"a flag other than 1 seeds no chain", 3,
         {{0, 1}, {1, 2}},
         {0, 2, 0},
         false,
         {{{0, 1}}, {{1, 1}}},
         {0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Wire w(c.nv, c.edges);
        std::vector<int> ignoVtx = c.ignoVtx;
        Groups chains = {{{7, 7}}};
        VirtualTopo::compositeEdgChains(ignoVtx, {}, {}, w.vtxEdg, w.edgVtx, chains, c.keepPositions);
        EXPECT_EQ(chains, c.chains);
        EXPECT_EQ(ignoVtx, c.ignoVtxAfter);
    }
}

TEST(VirtualCompositeEdges, ChainKeepAndRoles) {
    const Wire w(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    std::vector<int> ignoVtx = {0, 1, 1, 1, 0};
    Groups chains;
    // A kept edge stays alone and stops the chain.
    VirtualTopo::compositeEdgChains(ignoVtx, {0, 0, 1, 0}, {}, w.vtxEdg, w.edgVtx, chains, false);
    EXPECT_EQ(chains, (Groups{{{0, 1}, {1, 1}}, {{2, 1}}, {{3, 1}}}));
    // Collapsed edges (role 1) start no chain but may belong to several; role 0 edges are not
    // reached through a vertex.
    const Wire star(4, {{0, 1}, {1, 2}, {3, 1}});
    std::vector<int> removed = {0, 1, 0, 0};
    VirtualTopo::compositeEdgChains(removed, {}, {0, 1, 0}, star.vtxEdg, star.edgVtx, chains, false);
    EXPECT_EQ(chains, (Groups{{{0, 1}, {1, 1}}, {{2, 1}, {1, 1}}}));
}

// --- Numberings ---

TEST(VirtualCompositeEdges, Old2NewModes) {
    TopoEditor editor(*virtualtest::rectangleWithSplitBottom());
    VirtualTopo& t = editor.topo();
    ASSERT_EQ(t.getNEntMesh(0), 6);
    const std::vector<int> flags = {0, 1, 0, 2, 0};  // shorter than the list: the rest unflagged
    struct Case {
        int mode, count;
        std::vector<int> map;
    };
    for (const Case& c : std::vector<Case>{{0, 4, {0, -1, 1, -1, 2, 3}},
                                           {1, 6, {0, 4, 1, 5, 2, 3}},
                                           {2, 6, {0, -1, 2, -1, 4, 5}}}) {
        SCOPED_TRACE(c.mode);
        qnvec::Vector<int> map;
        EXPECT_EQ(t.getOld2NewMap(0, flags, map, c.mode), c.count);
        EXPECT_EQ(std::vector<int>(map.begin(), map.end()), c.map);
    }
}

TEST(VirtualCompositeEdges, KeepEntForMesh) {
    TopoEditor editor(*virtualtest::rectangleWithSplitBottom());
    VirtualTopo& t = editor.topo();
    const VirtualEntPtr before = t.meshEnt[0][1];
    t.geomToMeshGeom.assign(3, {});
    t.geomToMeshGeom[0][2] = {2, 3, 4};
    t.changed = false;
    t.keepEntForMesh(0, {0, 1, 1});
    EXPECT_TRUE(t.changed);
    EXPECT_EQ(t.numPhysicsEnt[0], 4);
    const std::vector<bool> keep = {false, true, true, true, true, false};
    for (std::size_t i = 0; i < keep.size(); ++i) EXPECT_EQ(t.meshEnt[0][i]->isMeshKeep(), keep[i]) << i;
    RealEntList reals;
    t.meshEnt[0][1]->getAllRealEnt(false, reals);
    EXPECT_EQ(reals, (RealEntList{{1, Forward}}));
    EXPECT_NE(t.meshEnt[0][1], before);
}

TEST(VirtualCompositeEdges, AlignMeshEntGroups) {
    TopoEditor editor(*virtualtest::rectangleWithSplitBottom());
    VirtualTopo& t = editor.topo();
    ASSERT_EQ(t.getNEntMesh(1), 6);
    t.numPhysicsEnt[1] = 5;  // edge 5 is a mesh-only edge
    Groups groups = {{{9, 1}}};
    t.alignMeshEntGroups(1, {{{0, 1}, {4, 1}, {3, -1}}, {{1, 1}}, {{2, 1}}}, groups, 1);
    EXPECT_EQ(groups, (Groups{{{0, 1}}, {{1, 1}}, {{2, 1}}, {{4, 1}}, {{3, -1}}, {{5, 1}}}));

    const Groups phys = {{{0, 1}, {2, 1}}, {{1, 1}}, {{3, 1}}, {{4, 1}}};
    const Groups full = {{{5, 1}}, {{0, 1}, {2, 1}}, {{1, 1}}, {{3, 1}}, {{4, 1}}, {{7, 1}}};
    groups = full;
    t.alignMeshEntGroups(1, phys, groups, 0);
    EXPECT_EQ(groups, full);  // no records: nothing to align
    t.geomToMeshGeom.assign(3, {});
    t.geomToMeshGeom[1][1] = {1, 5};
    t.alignMeshEntGroups(1, phys, groups, 0);
    EXPECT_EQ(groups, (Groups{full[1], full[0], full[3], full[4], full[2], full[5]}));
}

// --- Groupings ---

TEST(VirtualCompositeEdges, CompositeGroupsCases) {
    // Six domains; face i lies between the domains of lowToUp[i].
    const AdjList lowToUp = {setOf({{0, 1}}), setOf({{3, 1}, {5, -1}}), setOf({{1, 1}, {2, -1}}), setOf({{4, 1}})};
    const AdjList upToLow(6);
    std::vector<int> groupOf = {9};
    std::vector<std::vector<int>> groups = {{9}};
    EXPECT_FALSE(VirtualTopo::getCompositeGroups(lowToUp, upToLow, {}, {0, 2, 2, 0}, true, groupOf, groups));
    EXPECT_TRUE(groupOf.empty());
    EXPECT_TRUE(groups.empty());
    EXPECT_FALSE(VirtualTopo::getCompositeGroups({}, upToLow, {}, {}, true, groupOf, groups));

    ASSERT_TRUE(VirtualTopo::getCompositeGroups(lowToUp, upToLow, {}, {1, 1, 2, 1}, true, groupOf, groups));
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0}, {1}, {2}, {3, 5}, {4}}));
    EXPECT_EQ(groupOf, (std::vector<int>{0, 1, 2, 3, 4, -1}));
    ASSERT_TRUE(VirtualTopo::getCompositeGroups(lowToUp, upToLow, {}, {1, 1, 2, 1}, false, groupOf, groups));
    EXPECT_EQ(groupOf, (std::vector<int>{0, 1, 2, 3, 4}));
    // An excluded upper entity joins nothing.
    ASSERT_TRUE(VirtualTopo::getCompositeGroups(lowToUp, upToLow, {0, 0, 0, 0, 0, 1}, {1, 1, 1, 1}, false, groupOf,
                                                groups));
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0}, {1, 2}, {3}, {4}, {5}}));
}

TEST(VirtualCompositeEdges, DomainsAndFacesOfParts) {
    auto boxes = virtualtest::twoBoxes();
    TopoEditor boxTopo(*boxes);
    const auto boxAdj = boxes->getDomAdj();
    std::vector<int> ignoFac(static_cast<std::size_t>(boxes->getNumFac()), 0);
    Groups groups = {{{9, 9}}};
    EXPECT_FALSE(boxTopo.topo().determineCompositeDom(*boxAdj, ignoFac, groups, true));
    ignoFac[1] = 1;
    ASSERT_TRUE(boxTopo.topo().determineCompositeDom(*boxAdj, ignoFac, groups, true));
    EXPECT_EQ(groups, (Groups{{{0, 1}, {1, 1}}, {}}));
    ASSERT_TRUE(boxTopo.topo().determineCompositeDom(*boxAdj, ignoFac, groups, false));
    EXPECT_EQ(groups, (Groups{{{0, 1}, {1, 1}}}));

    // The two halves of the split top run through their common edge in opposite senses: one
    // face, both forward.
    auto split = virtualtest::boxWithSplitTop();
    TopoEditor splitTopo(*split);
    const auto adj = split->getDomAdj();
    std::vector<int> ignoEdg(static_cast<std::size_t>(split->getNumEdg()), 0);
    ignoEdg.back() = 1;
    ASSERT_TRUE(splitTopo.topo().determineCompositeEnt2D(*adj, {}, ignoEdg, groups, false));
    ASSERT_EQ(groups.size(), 6u);
    EXPECT_EQ(groups[5], (Group{{5, 1}, {6, 1}}));
    for (int f : {0, 1, 2, 3, 4}) EXPECT_EQ(groups[at(f)], (Group{{f, 1}}));
    // Excluded, the second half stays alone.
    ASSERT_TRUE(splitTopo.topo().determineCompositeEnt2D(*adj, {0, 0, 0, 0, 0, 0, 1}, ignoEdg, groups, true));
    EXPECT_EQ(groups[5], (Group{{5, 1}}));
    EXPECT_EQ(groups[6], (Group{{6, 1}}));
}

// --- Filters ---

TEST(VirtualCompositeEdges, FilterCases) {
    const VirtualTopo t(3);
    // Edge i: its faces.
    const AdjList edgFac = {
        setOf({{0, 1}, {1, -1}}),           // between two faces: may go
        setOf({{0, 1}, {1, -1}, {2, 1}}),   // three faces: stays
        setOf({{0, 1}}),                    // one side of one face: stays
        setOf({{0, 2}}),                    // inside one face: may go
        setOf({{0, 2}, {1, 1}}),            // both sides of the first face and another: stays
        setOf({}),                          // no face
    };
    const AdjList edgDom = {setOf({{0, 1}}), setOf({{0, 1}}), setOf({{0, 1}}), setOf({{0, 1}}), setOf({{0, 1}}), setOf({})};
    std::vector<int> ignoEdg = {1, 1, 1, 1, 1, 1};
    t.filterIgnoEdg(edgFac, edgDom, {}, ignoEdg, false, false);
    EXPECT_EQ(ignoEdg, (std::vector<int>{1, 0, 0, 1, 0, 1}));
    // With keepForMesh and no exclusions only an edge touching nothing is kept back.
    ignoEdg = {1, 1, 1, 1, 1, 1};
    t.filterIgnoEdg(edgFac, edgDom, {}, ignoEdg, true, false);
    EXPECT_EQ(ignoEdg, (std::vector<int>{1, 1, 1, 1, 1, 0}));
    // Excluded faces do not count: edge 1 then lies between two faces, edge 4 inside one.
    ignoEdg = {1, 1, 1, 1, 1, 2};
    t.filterIgnoEdg(edgFac, edgDom, {0, 0, 1}, ignoEdg, false, false);
    EXPECT_EQ(ignoEdg, (std::vector<int>{1, 1, 0, 1, 0, 2}));

    const AdjList facDom = {setOf({{0, 1}, {1, -1}}), setOf({{0, 1}}), setOf({{0, 2}}), setOf({})};
    std::vector<int> ignoFac = {1, 1, 1, 1, 1};
    t.filterIgnoFac(facDom, ignoFac, false, false);
    EXPECT_EQ(ignoFac, (std::vector<int>{1, 0, 1, 1, 1}));
    ignoFac = {1, 1, 1, 1};
    t.filterIgnoFac(facDom, ignoFac, true, false);
    EXPECT_EQ(ignoFac, (std::vector<int>{1, 0, 1, 0}));
}

} // namespace
