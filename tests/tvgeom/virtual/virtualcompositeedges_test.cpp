// Tests of composite edges and the compositing primitives of the virtual topology: chains,
// numberings, mesh-keep entities, groupings through ignored entities, the filters, the vertex
// test and the ignoring of vertices on virtual geometries with its history.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <BRep_Tool.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include "assoc/adjfixture.h"
#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geomassoc.h"
#include "gridbox.h"
#include "occtbridge.h"
#include "sparse.h"
#include "virtualfixtures.h"
#include "virtualpeers.h"

namespace {

using namespace qngeom;
using Group = VirtualTopo::Group;
using Groups = VirtualTopo::Groups;
using virtualtest::keyOf;
using virtualtest::TopoEditor;
using qntavrel::Part3Table;
using qnvec::DVec3;

// Entity numbers are signed here because -1 marks "none", while the containers index by
// std::size_t. The cast does not check its argument, so callers pass numbers that are zero or
// greater.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The list is taken by value and sorted, so a test may write the items in whatever order reads
// best and the set is still filled in ascending order.
AdjSet setOf(std::vector<AdjItem> items) {
    std::sort(items.begin(), items.end());
    AdjSet s;
    for (const auto& i : items) s.insert(i);
    return s;
}

// The edge-to-vertex and vertex-to-edge lists of edges given as (start, end) over nv vertices.
struct Wire {
    // The two lists are transposes of each other and must agree: edge e holds vertex v with code 1
    // or -1 exactly where vertex v holds edge e with the same code. Code 1 marks the start of the
    // edge, -1 its end.
    AdjList edgVtx, vtxEdg;
    Wire(int nv, const std::vector<std::pair<int, int>>& edges) : edgVtx(edges.size()), vtxEdg(at(nv)) {
        // A vertex collects its edges while the loop runs over all of them, so the items are
        // gathered here first and turned into sorted sets once they are complete.
        std::vector<std::vector<AdjItem>> byVertex(at(nv));
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const auto [s, t] = edges[e];
            // The code tells start from end, not the position in the set: edge (2, 1) is stored as
            // vertex 1 with -1 and vertex 2 with 1. A closed edge would give two items for one
            // vertex, so the closed-edge test below writes its lists by hand.
            edgVtx[e] = setOf({{s, 1}, {t, -1}});
            byVertex[at(s)].push_back({static_cast<int>(e), 1});
            byVertex[at(t)].push_back({static_cast<int>(e), -1});
        }
        for (int v = 0; v < nv; ++v) vtxEdg[at(v)] = setOf(byVertex[at(v)]);
    }
};

// --- Chains ---

TEST(VirtualCompositeEdges, ChainCases) {
    // The vertex flags are both input and output. On a ring with too few vertices left to bound
    // its edges the function clears some flags, so every case states the flags expected afterwards
    // as well as the chains.
    struct Case {
        const char* name;
        int nv;
        std::vector<std::pair<int, int>> edges;
        std::vector<int> ignoVtx;
        bool keepPositions;
        Groups chains;
        std::vector<int> ignoVtxAfter;
    };
    // A chain takes the sense of its smallest edge. In the first case edge 3 runs 0 to 1 and edge
    // 5 runs 2 to 1, so going on from 1 to 2 takes edge 5 backwards, hence {5, -1}. In the third
    // case the edges run 3 to 2 to 1 to 0 and edge 0 is last, so the list starts with edge 2 and
    // all directions stay 1.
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
        // The output starts with a group that no case expects, so a call that appended to the old
        // content instead of replacing it would fail.
        Groups chains = {{{7, 7}}};
        VirtualTopo::compositeEdgChains(ignoVtx, {}, {}, w.vtxEdg, w.edgVtx, chains, c.keepPositions);
        EXPECT_EQ(chains, c.chains);
        EXPECT_EQ(ignoVtx, c.ignoVtxAfter);
    }
}

// The two optional lists have one entry per edge: the first keeps an edge out of chains, the
// second gives its role. An empty list, as in the cases above, means no edge is kept and none has
// a role.
TEST(VirtualCompositeEdges, ChainKeepAndRoles) {
    const Wire w(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    std::vector<int> ignoVtx = {0, 1, 1, 1, 0};
    Groups chains;
    // A kept edge stays alone and stops the chain.
    VirtualTopo::compositeEdgChains(ignoVtx, {0, 0, 1, 0}, {}, w.vtxEdg, w.edgVtx, chains, false);
    // Vertices 1, 2 and 3 are all flagged, but edge 2 is kept. Edges 0 and 1 join at vertex 1, and
    // edge 3 stays alone because its one flagged end leads to the kept edge.
    EXPECT_EQ(chains, (Groups{{{0, 1}, {1, 1}}, {{2, 1}}, {{3, 1}}}));
    // Collapsed edges (role 1) start no chain but may belong to several; role 0 edges are not
    // reached through a vertex.
    const Wire star(4, {{0, 1}, {1, 2}, {3, 1}});
    // Three edges meet at the flagged vertex 1. The chain from edge 0 and the chain from edge 2
    // both run on through edge 1, so edge 1 appears in two groups and has none of its own.
    std::vector<int> removed = {0, 1, 0, 0};
    VirtualTopo::compositeEdgChains(removed, {}, {0, 1, 0}, star.vtxEdg, star.edgVtx, chains, false);
    EXPECT_EQ(chains, (Groups{{{0, 1}, {1, 1}}, {{2, 1}, {1, 1}}}));
    // A seed at a flagged vertex with one vertex entry (a closed edge) stays alone, and later
    // chains pass it by.
    const AdjList loopEdgVtx = {setOf({{0, 2}}), setOf({{0, 1}, {1, -1}})};
    // Edge 0 is closed at vertex 0, written as a single entry with code 2, and edge 1 leaves the
    // same vertex. Although vertex 0 is flagged, joining the two would run a chain through a
    // closed edge, so both remain alone.
    const AdjList loopVtxEdg = {setOf({{0, 2}, {1, 1}}), setOf({{1, -1}})};
    std::vector<int> atLoop = {1, 0};
    VirtualTopo::compositeEdgChains(atLoop, {}, {}, loopVtxEdg, loopEdgVtx, chains, false);
    EXPECT_EQ(chains, (Groups{{{0, 1}}, {{1, 1}}}));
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
    // The modes differ in what happens to flagged entities; a flag of 2 counts like a flag of 1.
    // Mode 0 drops them (-1) and closes the gaps, so 4 remain. Mode 1 numbers the unflagged ones
    // first, 0 to 3, and puts the flagged entities 1 and 3 behind them as 4 and 5. Mode 2 drops
    // them but leaves the others their old numbers, so the count stays 6.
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
    // The record of vertex 2 lists 2, 3 and 4. Flagging vertex 2 must therefore turn all three
    // into mesh-keep entities, although the flags passed below end at vertex 2.
    t.geomToMeshGeom.assign(3, {});
    t.geomToMeshGeom[0][2] = {2, 3, 4};
    // Building the topology may already have set this mark, so it is cleared to make the check
    // after the call show what the call itself did.
    t.changed = false;
    t.keepEntForMesh(0, {0, 1, 1});
    EXPECT_TRUE(t.changed);
    EXPECT_EQ(t.numPhysicsEnt[0], 4);
    const std::vector<bool> keep = {false, true, true, true, true, false};
    for (std::size_t i = 0; i < keep.size(); ++i) EXPECT_EQ(t.meshEnt[0][i]->isMeshKeep(), keep[i]) << i;
    // The entity is wrapped, not edited: the wrapper still leads to real vertex 1, but it is a new
    // object. The old pointer may be held by other lists, which must not see the change.
    RealEntList reals;
    t.meshEnt[0][1]->getAllRealEnt(false, reals);
    EXPECT_EQ(reals, (RealEntList{{1, Forward}}));
    EXPECT_NE(t.meshEnt[0][1], before);
}

// The two modes do different work. Mode 1 builds groups for a mesh view from the physics groups,
// and mode 0 reorders existing mesh groups to follow the physics groups.
TEST(VirtualCompositeEdges, AlignMeshEntGroups) {
    TopoEditor editor(*virtualtest::rectangleWithSplitBottom());
    VirtualTopo& t = editor.topo();
    ASSERT_EQ(t.getNEntMesh(1), 6);
    t.numPhysicsEnt[1] = 5;  // edge 5 is a mesh-only edge
    Groups groups = {{{9, 1}}};
    // Mode 1 splits the chain {0, 4, 3}: its first edge keeps the chain's place, and edges 4 and 3
    // follow all the leading edges, in chain order and with their directions. The mesh-only edge 5
    // comes last, and the old content {9, 1} is gone.
    t.alignMeshEntGroups(1, {{{0, 1}, {4, 1}, {3, -1}}, {{1, 1}}, {{2, 1}}}, groups, 1);
    EXPECT_EQ(groups, (Groups{{{0, 1}}, {{1, 1}}, {{2, 1}}, {{4, 1}}, {{3, -1}}, {{5, 1}}}));

    const Groups phys = {{{0, 1}, {2, 1}}, {{1, 1}}, {{3, 1}}, {{4, 1}}};
    const Groups full = {{{5, 1}}, {{0, 1}, {2, 1}}, {{1, 1}}, {{3, 1}}, {{4, 1}}, {{7, 1}}};
    groups = full;
    t.alignMeshEntGroups(1, phys, groups, 0);
    EXPECT_EQ(groups, full);  // no records: nothing to align
    t.geomToMeshGeom.assign(3, {});
    // With this record physics edge 1 is also represented by mesh edge 5. The physics groups {0,
    // 2}, {1}, {3}, {4} are then matched by {0, 2}, {5}, {3}, {4}, and the groups left over, {1}
    // and {7}, follow in their old order.
    t.geomToMeshGeom[1][1] = {1, 5};
    t.alignMeshEntGroups(1, phys, groups, 0);
    EXPECT_EQ(groups, (Groups{full[1], full[0], full[3], full[4], full[2], full[5]}));
}

// --- Groupings ---

TEST(VirtualCompositeEdges, CompositeGroupsCases) {
    // Six domains; face i lies between the domains of lowToUp[i].
    const AdjList lowToUp = {setOf({{0, 1}}), setOf({{3, 1}, {5, -1}}), setOf({{1, 1}, {2, -1}}), setOf({{4, 1}})};
    // These lists are empty on purpose: their number tells how many upper entities there are,
    // while the links come from lowToUp.
    const AdjList upToLow(6);
    std::vector<int> groupOf = {9};
    std::vector<std::vector<int>> groups = {{9}};
    // Only a flag of exactly 1 joins domains, so flags of 0 and 2 leave nothing to do. The result
    // is false and both outputs are emptied, so a caller must test the result before using them.
    EXPECT_FALSE(VirtualTopo::getCompositeGroups(lowToUp, upToLow, {}, {0, 2, 2, 0}, true, groupOf, groups));
    EXPECT_TRUE(groupOf.empty());
    EXPECT_TRUE(groups.empty());
    EXPECT_FALSE(VirtualTopo::getCompositeGroups({}, upToLow, {}, {}, true, groupOf, groups));

    // Face 1 joins domains 3 and 5. Face 2 would join 1 and 2, but its flag is 2, and faces 0 and
    // 3 touch a single domain. With perEntity set, groupOf has one entry per domain: the smallest
    // member of a group holds the group's number and the others hold -1, as domain 5 does here.
    ASSERT_TRUE(VirtualTopo::getCompositeGroups(lowToUp, upToLow, {}, {1, 1, 2, 1}, true, groupOf, groups));
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0}, {1}, {2}, {3, 5}, {4}}));
    EXPECT_EQ(groupOf, (std::vector<int>{0, 1, 2, 3, 4, -1}));
    // Without perEntity the same groups come back, but groupOf has one entry per group instead of
    // one per domain, hence five entries and not six.
    ASSERT_TRUE(VirtualTopo::getCompositeGroups(lowToUp, upToLow, {}, {1, 1, 2, 1}, false, groupOf, groups));
    EXPECT_EQ(groupOf, (std::vector<int>{0, 1, 2, 3, 4}));
    // An excluded upper entity joins nothing.
    ASSERT_TRUE(VirtualTopo::getCompositeGroups(lowToUp, upToLow, {0, 0, 0, 0, 0, 1}, {1, 1, 1, 1}, false, groupOf,
                                                groups));
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0}, {1, 2}, {3}, {4}, {5}}));
}

// The last argument of both functions decides whether groups keep their positions. When set, a
// group stands at the index of its smallest member and the absorbed members leave empty groups;
// otherwise the list is closed up.
TEST(VirtualCompositeEdges, DomainsAndFacesOfParts) {
    auto boxes = virtualtest::twoBoxes();
    TopoEditor boxTopo(*boxes);
    const auto boxAdj = boxes->getDomAdj();
    std::vector<int> ignoFac(static_cast<std::size_t>(boxes->getNumFac()), 0);
    Groups groups = {{{9, 9}}};
    EXPECT_FALSE(boxTopo.topo().determineCompositeDom(*boxAdj, ignoFac, groups, true));
    // Face 1 is the wall between the two boxes, so ignoring it makes one domain out of two. Before
    // this line no face is flagged and the call returns false.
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
    // The last edge of this fixture is the one shared by the two halves of the top, faces 5 and 6.
    // Ignoring it turns seven faces into six groups.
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
    // An edge's domains matter once it has no faces: edge 5 has neither faces nor domains, which
    // is what makes it the odd one out when keepForMesh is set.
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
    // Leaving out face 2 reduces edge 1 to faces 0 and 1, so its flag now survives. Edge 4 touches
    // faces 0 and 1, neither of them excluded, so it is still cleared. The flag 2 of edge 5 passes
    // through unchanged.
    t.filterIgnoEdg(edgFac, edgDom, {0, 0, 1}, ignoEdg, false, false);
    EXPECT_EQ(ignoEdg, (std::vector<int>{1, 1, 0, 1, 0, 2}));

    const AdjList facDom = {setOf({{0, 1}, {1, -1}}), setOf({{0, 1}}), setOf({{0, 2}}), setOf({})};
    // There is one flag more than there are faces in facDom; the extra entry must come back
    // unchanged. Face 1 has a domain on one side only and is cleared, while face 2 has the same
    // domain on both sides and may go.
    std::vector<int> ignoFac = {1, 1, 1, 1, 1};
    t.filterIgnoFac(facDom, ignoFac, false, false);
    EXPECT_EQ(ignoFac, (std::vector<int>{1, 0, 1, 1, 1}));
    ignoFac = {1, 1, 1, 1};
    // With keepForMesh the face that touches no domain, face 3, is kept back too. Face 1 is still
    // cleared, unlike the one-sided edge in the edge filter above.
    t.filterIgnoFac(facDom, ignoFac, true, false);
    EXPECT_EQ(ignoFac, (std::vector<int>{1, 0, 1, 0}));
}

// --- Groupings against brute force ---

TEST(VirtualCompositeEdges, CompositeGroupsAgainstBoost) {
    // The seed is fixed and the numbers are taken from the raw generator by remainder, whose
    // values the C++ standard defines, so a failing trial number names the same input on every
    // platform.
    std::mt19937 rng(70120);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const int numUp = 1 + static_cast<int>(rng() % 12), numLow = static_cast<int>(rng() % 16);
        AdjList lowToUp(at(numLow));
        std::vector<int> flags(at(numLow)), excl;
        // Half of the trials pass no exclusion list at all, which must act like a list of zeros;
        // in the others about one upper entity in five is excluded.
        if (rng() % 2) excl.assign(at(numUp), 0);
        for (int& x : excl) x = rng() % 5 == 0;
        for (int i = 0; i < numLow; ++i) {
            std::set<int> ups;
            // The set must reach its target size for the loop to end, so the target is limited to
            // numUp: with two upper entities and k = 3, three distinct numbers could never be
            // drawn.
            const int k = static_cast<int>(rng() % 4);
            while (static_cast<int>(ups.size()) < std::min(k, numUp)) ups.insert(static_cast<int>(rng() % at(numUp)));
            std::vector<AdjItem> items;
            for (int u : ups) items.push_back({u, rng() % 2 ? 1 : -1});
            lowToUp[at(i)] = setOf(items);
            flags[at(i)] = static_cast<int>(rng() % 3);
        }
        const AdjList upToLow(at(numUp));
        const bool perEntity = rng() % 2;
        std::vector<int> groupOf;
        std::vector<std::vector<int>> groups;
        const bool ok = VirtualTopo::getCompositeGroups(lowToUp, upToLow, excl, flags, perEntity, groupOf, groups);
        // The function answers true exactly when at least one flag is 1, even if that flag joins
        // nothing. Trials without lower entities fall under the false case.
        ASSERT_EQ(ok, std::count(flags.begin(), flags.end(), 1) > 0);
        if (!ok) continue;

        boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> graph(at(numUp));
        for (int i = 0; i < numLow; ++i) {
            if (flags[at(i)] != 1) continue;
            // Excluded entities are dropped before the pair is chosen. Of three that remain, just
            // the first two are linked, so for uppers 2, 5 and 7 the graph gets the link 2-5 and
            // entity 7 is not joined through this lower entity.
            std::vector<int> ups;
            for (const auto& [u, code] : lowToUp[at(i)])
                if (excl.empty() || excl[at(u)] == 0) ups.push_back(u);
            if (ups.size() >= 2) boost::add_edge(at(ups[0]), at(ups[1]), graph);
        }
        std::vector<int> component(at(numUp));
        const int count = boost::connected_components(graph, component.data());
        std::map<int, std::vector<int>> byComponent;
        for (int u = 0; u < numUp; ++u) byComponent[component[at(u)]].push_back(u);
        std::vector<std::vector<int>> expected;
        for (const auto& [c, members] : byComponent) expected.push_back(members);
        // The expected result must not depend on how Boost numbers its components. Members are
        // ascending and groups are disjoint, so sorting the lists orders them by their smallest
        // members, the order the function promises.
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(static_cast<int>(groups.size()), count);
        EXPECT_EQ(groups, expected);  // numbered by their smallest member, members ascending
        std::vector<int> expectedOf;
        if (perEntity) {
            expectedOf.assign(at(numUp), -1);
            for (std::size_t k = 0; k < expected.size(); ++k) expectedOf[at(expected[k][0])] = static_cast<int>(k);
        } else {
            for (int k = 0; k < count; ++k) expectedOf.push_back(k);
        }
        EXPECT_EQ(groupOf, expectedOf);
    }
}

// A 3-D adjacency of faces joined by edges: edge i lies between the faces of edgFac[i] with
// the given senses; every edge has two vertices of its own and every face bounds domain 1.
std::shared_ptr<DomAdj> facesByEdges(int numFac, const std::vector<adjtest::Pairs>& edgFac) {
    // The adjacency needs vertices to be complete, but the grouping must see the faces meet at
    // edges alone. Edge e therefore gets the vertices 2e and 2e + 1, which no other edge shares.
    adjtest::Topo t;
    t.sdim = 3;
    t.nDom = 1;
    t.nVtx = 2 * static_cast<int>(edgFac.size());
    for (std::size_t e = 0; e < edgFac.size(); ++e) t.edgVtx.push_back({2 * static_cast<int>(e), 2 * static_cast<int>(e) + 1});
    t.upDown.assign(at(numFac), {1, 0});
    t.edgFac = edgFac;
    return adjtest::makeAdj(t);
}

// For every random set of faces all choices of directions are tried. If one makes the ignored
// edges consistent, the function must find such a choice; if none does, it must throw.
TEST(VirtualCompositeEdges, FaceOrientationAgainstBruteForce) {
    std::mt19937 rng(70121);
    const VirtualTopo topo(3);
    int conflicts = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const int numFac = 2 + static_cast<int>(rng() % 5), numEdg = 1 + static_cast<int>(rng() % 8);
        std::vector<adjtest::Pairs> edgFac(at(numEdg));
        for (auto& faces : edgFac) {
            const int a = static_cast<int>(rng() % at(numFac));
            // Drawing from one number fewer and stepping over a gives a second face that differs
            // from the first without a retry. With a = 2 and four faces, draws 0, 1, 2 become 0,
            // 1, 3.
            int b = static_cast<int>(rng() % at(numFac - 1));
            if (b >= a) ++b;
            faces = {{std::min(a, b), rng() % 2 ? 1 : -1}, {std::max(a, b), rng() % 2 ? 1 : -1}};
        }
        std::vector<int> ignoEdg(at(numEdg));
        for (int& f : ignoEdg) f = rng() % 3 != 0;
        // With no edge flagged the function has nothing to group and would not fill the groups
        // that are checked below, so one flag is forced.
        if (std::find(ignoEdg.begin(), ignoEdg.end(), 1) == ignoEdg.end()) ignoEdg[0] = 1;
        const auto adj = facesByEdges(numFac, edgFac);
        // An orientation of the faces is consistent when every ignored edge is run in opposite
        // senses by its two faces taken with their directions.
        auto consistent = [&](const std::vector<int>& dir) {
            for (int e = 0; e < numEdg; ++e) {
                if (!ignoEdg[at(e)]) continue;
                const auto& [f, cf] = edgFac[at(e)][0];
                const auto& [h, ch] = edgFac[at(e)][1];
                if (dir[at(f)] * cf != -dir[at(h)] * ch) return false;
            }
            return true;
        };
        bool orientable = false;
        // There are at most six faces, so the bits of one integer hold a direction for each and no
        // more than 64 choices need to be tried. The loop stops at the first one that fits.
        for (int bits = 0; bits < (1 << numFac) && !orientable; ++bits) {
            std::vector<int> dir(at(numFac));
            for (int f = 0; f < numFac; ++f) dir[at(f)] = (bits >> f) & 1 ? -1 : 1;
            orientable = consistent(dir);
        }
        Groups groups;
        std::string detail;
        const std::string key =
            keyOf([&] { topo.determineCompositeEnt2D(*adj, {}, ignoEdg, groups, true); }, nullptr, &detail);
        if (!orientable) {
            ++conflicts;
            EXPECT_EQ(key, "Failed_to_create_composite_face");
            EXPECT_EQ(detail, "Non-orientable composite");
            continue;
        }
        ASSERT_EQ(key, "");
        // The directions are collected from the groups and given to the same test as the
        // brute-force search. This accepts whichever valid orientation the function chose and does
        // not compare it with a particular one.
        std::vector<int> dir(at(numFac), 0);
        std::vector<int> groupOfFace(at(numFac), -1);
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].empty()) continue;
            EXPECT_EQ(groups[g][0], (std::pair<int, int>{static_cast<int>(g), 1}));  // led by its smallest face, forward
            for (const auto& [f, d] : groups[g]) {
                EXPECT_EQ(groupOfFace[at(f)], -1) << "face " << f << " in two groups";
                groupOfFace[at(f)] = static_cast<int>(g);
                dir[at(f)] = d;
            }
        }
        for (int f = 0; f < numFac; ++f) EXPECT_NE(groupOfFace[at(f)], -1) << "face " << f << " in no group";
        EXPECT_TRUE(consistent(dir));
    }
    // The test has two branches. This makes sure that enough trials were non-orientable, since
    // otherwise the throwing branch could go unused without notice.
    EXPECT_GT(conflicts, 10);
}

TEST(VirtualCompositeEdges, TwistedBandThrows) {
    // Four faces in a ring, face i meeting face i + 1 at edge i in opposite senses, except that
    // the last face meets the first with the same sense.
    const std::vector<adjtest::Pairs> band = {{{0, 1}, {1, -1}}, {{1, 1}, {2, -1}}, {{2, 1}, {3, -1}}, {{0, 1}, {3, 1}}};
    const VirtualTopo topo(3);
    Groups groups;
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { topo.determineCompositeEnt2D(*facesByEdges(4, band), {}, {1, 1, 1, 1}, groups, false); },
                    &file, &detail),
              "Failed_to_create_composite_face");
    EXPECT_EQ(file, "virtualtopo");
    EXPECT_EQ(detail, "Non-orientable composite");
    // The call is repeated because keyOf does not hand out the parameters of the exception. That
    // it throws at all is already checked above.
    try {
        topo.determineCompositeEnt2D(*facesByEdges(4, band), {}, {1, 1, 1, 1}, groups, false);
    } catch (const qnbase::Exception& e) {
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), "Fac");
        // The face is reported counting from 1. Which face of the ring shows the conflict depends
        // on the order of the walk, so any of the four is accepted.
        const int fac = std::stoi(e.getParamSecond(0, 0));
        EXPECT_TRUE(fac >= 1 && fac <= 4) << fac;
    }
    // Untwisted, the band is one face (listed depth first from face 0, the last face pushed
    // walked first); cut open at the twist it is one face too.
    std::vector<adjtest::Pairs> straight = band;
    straight[3] = {{0, -1}, {3, 1}};
    ASSERT_TRUE(topo.determineCompositeEnt2D(*facesByEdges(4, straight), {}, {1, 1, 1, 1}, groups, false));
    EXPECT_EQ(groups, (Groups{{{0, 1}, {3, 1}, {2, 1}, {1, 1}}}));
    ASSERT_TRUE(topo.determineCompositeEnt2D(*facesByEdges(4, band), {}, {1, 1, 1, 0}, groups, false));
    EXPECT_EQ(groups, (Groups{{{0, 1}, {1, 1}, {2, 1}, {3, 1}}}));
}

// --- Vertex test ---

template <class Virtual, class Real> std::shared_ptr<Virtual> over(const std::shared_ptr<Real>& real) {
    // The virtual geometry must be initialised over its real geometry before use; until a test
    // edits it, its entities correspond one to one to the real ones.
    auto g = std::make_shared<Virtual>();
    g->initVirtual(real);
    return g;
}

TEST(VirtualCompositeEdges, VertexTestCases) {
    std::vector<int> chain;
    auto longBlock = virtualtest::longEdgeBlock(&chain);
    auto split = virtualtest::boxWithSplitTop();
    const int midEdge = split->getNumEdg() - 1;
    // The isolated vertex at the middle of the split top's common edge, in both halves.
    Part3Table onTwo = split->table();
    Part3Table::Vertex middle;
    middle.point = DVec3(0.5, 0.5, 1.0);
    middle.faces = {5, 6};
    onTwo.vertices.push_back(middle);
    const int middleIx = static_cast<int>(onTwo.vertices.size()) - 1;
    onTwo.faces[5].vertexParams.push_back({middleIx, 0.5, 0.5});
    onTwo.faces[6].vertexParams.push_back({middleIx, 0.5, 0.5});
    struct Case {
        const char* name;
        std::shared_ptr<Geom> geometry;
        int vertex;
        bool ignorable;
    };
    // What counts is how the vertex is connected, not the shape: the corner of the 2-D rectangle
    // may go although its two edges are not collinear. The lens vertex may not, because joining
    // its two edges would give one edge that starts and ends at the same vertex.
    const std::vector<Case> cases = {
        {"two edges whose other ends coincide", over<Geom2Virtual>(virtualtest::lens()), 0, false},
        {"a corner of three edges", virtualtest::virtualOver(virtualtest::unitBox()), 0, false},
        {"the end of a wire", virtualtest::virtualOver(virtualtest::resolutionWire3()), 0, false},
        {"between two wire edges", virtualtest::virtualOver(virtualtest::resolutionWire3()), 1, true},
        {"between collinear edges of the same faces", virtualtest::virtualOver(longBlock), 8, true},
        {"between edges of different faces",
         virtualtest::virtualOver(split, [&](TopoEditor& e) { e.ignore(1, {midEdge}); }), 8, false},
        {"between edges of one composite face", virtualtest::compositeFacesOver(split, {5, 6}), 8, true},
        {"isolated inside one face", virtualtest::virtualOver(virtualtest::boxWithFaceVertex()), 8, true},
        {"isolated, touching two faces", virtualtest::virtualOver(parttest::part(onTwo)), middleIx,
         false},
        {"2-D, between collinear edges", over<Geom2Virtual>(virtualtest::rectangleWithSplitBottom()), 4, true},
        {"2-D, a corner of two edges", over<Geom2Virtual>(virtualtest::rectangle()), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto adj = c.geometry->getDomAdj();
        const VirtualTopo& topo = geomvirtual_cast(*c.geometry).virtualTopoConstRef();
        // The same adjacency serves as mesh and as physics adjacency, since none of these
        // geometries has entities that exist for the mesh alone. The case where they differ has
        // its own test near the end.
        EXPECT_EQ(topo.canIgnoreVtx(c.vertex, false, *adj, *adj), c.ignorable);
    }
}

// --- Ignoring vertices on geometries ---

// The entries of a sparse map by (row, column).
std::map<std::pair<int, int>, double> entries(const Sparse& m) {
    // The matrix is stored by columns: column j owns the entries from getColPtr()[j] up to, but
    // not including, getColPtr()[j + 1]. A map keyed by (row, column) lets tests compare matrices
    // whatever the order of rows within a column.
    std::map<std::pair<int, int>, double> out;
    for (int j = 0; j < m.getN(); ++j)
        for (std::uint64_t k = m.getColPtr()[j]; k < m.getColPtr()[j + 1]; ++k)
            out[{m.getRow()[k], j}] = m.getDoubleVal()[k];
    return out;
}

// Ignores the flagged vertices of g through its own adjacency; answers edgOld2New.
std::vector<int> ignoreVertices(Geom& g, std::vector<int>& ignoVtx, bool keepForMesh = false,
                                const std::vector<int>& compEdg = {}) {
    // The adjacency has to describe g as it is before the step, so it is fetched before g changes.
    // ignoVtx is changed in place when a ring needs vertices back or compEdg flags further ones.
    const auto adj = g.getDomAdj();
    std::vector<int> edgOld2New;
    GeomVirtualTest::compositeEdg(geomvirtual_cast(g), compEdg, *adj, ignoVtx, edgOld2New, keepForMesh);
    return edgOld2New;
}

TEST(VirtualCompositeEdges, SplitSquareKeepsItsCorners) {
    for (int n : {1, 2, 5, 40}) {
        SCOPED_TRACE(n);
        auto real = virtualtest::splitSquare(n);
        const auto g = virtualtest::virtualOver(real);
        const auto sibling = g->duplicateVirt();
        const std::uint64_t realSum = real->calculateCheckSum(), siblingSum = sibling->calculateCheckSum();
        std::vector<int> ignoVtx(at(4 * n));
        // The corners are the multiples of n: for n = 5 vertices 0, 5, 10 and 15 stay and sixteen
        // go. For n = 1 nothing is flagged, which covers the case without any change.
        for (int v = 0; v < 4 * n; ++v) ignoVtx[at(v)] = v % n != 0;
        const std::vector<int> flags = ignoVtx;
        const std::vector<int> edgOld2New = ignoreVertices(*g, ignoVtx);
        EXPECT_EQ(ignoVtx, flags);
        virtualtest::expectSameTopology(*g, *virtualtest::splitSquare(1));
        std::vector<int> sides;
        // Side s is made of the old edges s * n to s * n + n - 1, so integer division gives the
        // new number: with n = 5, edges 5 to 9 all become edge 1.
        for (int e = 0; e < 4 * n; ++e) sides.push_back(e / n);
        EXPECT_EQ(edgOld2New, sides);
        for (int side = 0; side < 4; ++side) {
            RealEntList reals, expected;
            g->virtualTopo()->getAllRealEnt(1, side, reals, false);
            for (int i = 0; i < n; ++i) expected.push_back({side * n + i, Forward});
            EXPECT_EQ(reals, expected);
        }
        // Only g may change. The real geometry lies under both virtual ones and the sibling was
        // duplicated before the step, so a changed sum would mean that the step wrote into shared
        // data.
        EXPECT_EQ(real->calculateCheckSum(), realSum);
        EXPECT_EQ(sibling->getNumEdg(), 4 * n);
        EXPECT_EQ(sibling->calculateCheckSum(), siblingSum);
    }
}

TEST(VirtualCompositeEdges, SplitSquareAgainstOpenCascade) {
    for (int n : {2, 7}) {
        SCOPED_TRACE(n);
        const qntavrel::occt::TableShape ts = qntavrel::occt::tableToShape(virtualtest::splitSquareTable(n), 1.0);
        // The flags ask Open CASCADE to unify edges but not faces and not to join B-splines, so it
        // removes the vertices between collinear edges, the same ones that are flagged below.
        ShapeUpgrade_UnifySameDomain unify(ts.faces.at(0), true, false, false);
        unify.Build();
        TopTools_IndexedMapOfShape edges, vertices;
        TopExp::MapShapes(unify.Shape(), TopAbs_EDGE, edges);
        TopExp::MapShapes(unify.Shape(), TopAbs_VERTEX, vertices);
        ASSERT_EQ(edges.Extent(), 4);
        ASSERT_EQ(vertices.Extent(), 4);

        const auto g = virtualtest::virtualOver(virtualtest::splitSquare(n));
        std::vector<int> ignoVtx(at(4 * n));
        for (int v = 0; v < 4 * n; ++v) ignoVtx[at(v)] = v % n != 0;
        ignoreVertices(*g, ignoVtx);
        ASSERT_EQ(g->getNumEdg(), 4);
        Array<double, 2> ours;
        g->getVtxCoord(ours);
        ASSERT_EQ(g->getNumVtx(), 4);
        // Indexed maps of Open CASCADE count from 1. The two libraries may list the corners in
        // different orders, so each point is looked for among all four of ours.
        for (int i = 1; i <= vertices.Extent(); ++i) {
            const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)));
            bool found = false;
            for (std::uint64_t j = 0; j < 4; ++j)
                found = found || (std::fabs(ours(0, j) - p.X()) + std::fabs(ours(1, j) - p.Y()) + std::fabs(ours(2, j) - p.Z()) < 1e-7);
            EXPECT_TRUE(found) << p.X() << " " << p.Y() << " " << p.Z();
        }
    }
}

// The real edges (with directions) of every edge of g.
std::vector<RealEntList> realEdges(GeomVirtual& g, int count) {
    std::vector<RealEntList> out(at(count));
    for (int e = 0; e < count; ++e) g.virtualTopoConstRef().getAllRealEnt(1, e, out[at(e)], false);
    return out;
}

TEST(VirtualCompositeEdges, PolygonIgnoreSetsAgainstBruteForce) {
    std::mt19937 rng(70122);
    for (int trial = 0; trial < 120; ++trial) {
        const int n = 3 + static_cast<int>(rng() % 14);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", n " << n);
        // Some edges taken backwards first, so that chains meet edges of both senses.
        std::vector<int> reversed(at(n));
        // About one edge in four is reversed, so that a new edge may start from a smallest edge
        // that runs clockwise, and history entries of -1 occur.
        for (int& r : reversed) r = rng() % 4 == 0;
        std::vector<int> ignoVtx(at(n));
        const int mode = trial % 4;  // 0, 1: random sets; 2: one kept vertex; 3: none kept
        for (int& f : ignoVtx) f = mode == 3 || rng() % 3 != 0;
        // Random flags rarely leave a single vertex on a long polygon, so this mode builds that
        // case directly. Together with mode 3 it makes sure that rings with too few kept vertices
        // are tried.
        if (mode == 2) {
            ignoVtx.assign(at(n), 1);
            ignoVtx[rng() % at(n)] = 0;
        }
        auto real = virtualtest::regularPolygon(n);
        auto g = over<Geom2Virtual>(real);
        TopoEditor editor(*real);
        for (int e = 0; e < n; ++e)
            if (reversed[at(e)]) editor.reverseAlone(1, e);
        g->setVirtualTopo(std::make_shared<VirtualTopo>(editor.topo()));
        const std::vector<RealEntList> before = realEdges(*g, n);
        // The step may clear flags in ignoVtx, so the request is saved to find out afterwards
        // which vertices were given back.
        const std::vector<int> flags = ignoVtx;
        ignoreVertices(*g, ignoVtx);
        const int numEdg = g->getNumEdg();
        const std::vector<RealEntList> after = realEdges(*g, numEdg);

        std::vector<int> kept;
        for (int v = 0; v < n; ++v)
            if (!flags[at(v)]) kept.push_back(v);
        // The runs of old edges, in counter-clockwise order, that make up the new edges.
        std::vector<std::vector<int>> runs;
        if (kept.size() >= 2) {
            EXPECT_EQ(ignoVtx, flags);
            for (std::size_t k = 0; k < kept.size(); ++k) {
                std::vector<int> run;
                const int to = kept[(k + 1) % kept.size()];
                // Edge e runs from vertex e to vertex e + 1, so a run begins with the edge
                // numbered like its first vertex and stops before the edge numbered like the next
                // kept one. With n = 6 and vertices 1 and 4 kept, the runs are 1, 2, 3 and 4, 5,
                // 0.
                for (int e = kept[k]; run.empty() || e != to; e = (e + 1) % n) run.push_back(e);
                runs.push_back(run);
            }
        } else {
            // A ring: two runs of n / 2 and n - n / 2 edges meeting at the kept vertex (if any)
            // and at one more whose flag is cleared.
            ASSERT_EQ(numEdg, 2);
            std::vector<int> cleared;
            for (int v = 0; v < n; ++v)
                if (flags[at(v)] && !ignoVtx[at(v)]) cleared.push_back(v);
            // A ring needs two vertices to bound its two edges: one flag is cleared if a vertex
            // was kept, and two if none was.
            ASSERT_EQ(cleared.size(), 2 - kept.size());
            std::vector<int> ends = kept;
            ends.insert(ends.end(), cleared.begin(), cleared.end());
            std::sort(ends.begin(), ends.end());
            for (int k = 0; k < 2; ++k) {
                std::vector<int> run;
                const int to = ends[at((k + 1) % 2)];
                for (int e = ends[at(k)]; run.empty() || e != to; e = (e + 1) % n) run.push_back(e);
                runs.push_back(run);
            }
            std::vector<std::size_t> sizes = {runs[0].size(), runs[1].size()};
            std::sort(sizes.begin(), sizes.end());
            // The ring is cut as evenly as possible: for n = 7 the new edges have 3 and 4 old
            // ones. The sizes are sorted because either run may be the shorter.
            EXPECT_EQ(sizes, (std::vector<std::size_t>{at(n / 2), at(n - n / 2)}));
            if (kept.size() == 1) {
                EXPECT_TRUE(kept[0] == ends[0] || kept[0] == ends[1]);
            }
        }
        // Each run is one new edge in the sense of its smallest old edge; the new edges come in
        // the order of their smallest old edges.
        std::vector<RealEntList> expected;
        for (const auto& run : runs) {
            const int smallest = *std::min_element(run.begin(), run.end());
            // The smallest old edge sets the sense of the whole run, and the other members adapt
            // whatever their own direction was. If run 1, 2, 3 has edge 1 reversed, the new edge
            // lists real edges 3, 2, 1, all Reverse.
            const int sense = reversed[at(smallest)] ? -1 : 1;
            RealEntList reals;
            for (int e : run) reals.push_back({e, sense == 1 ? Forward : Reverse});
            if (sense == -1) std::reverse(reals.begin(), reals.end());
            expected.push_back(reals);
        }
        std::sort(expected.begin(), expected.end(), [](const RealEntList& a, const RealEntList& b) {
            return std::min_element(a.begin(), a.end())->first < std::min_element(b.begin(), b.end())->first;
        });
        EXPECT_EQ(after, expected);
        EXPECT_EQ(g->getNumVtx() - numEdg, 0);  // V - E of a ring

        // The history sends each old edge to the new edge holding its real edge, with the
        // product of the two directions; each old vertex to the vertex holding it, if any.
        const auto history = g->getAssocHistory();
        ASSERT_TRUE(history);
        ASSERT_EQ(history->getNParents(), 1);
        const auto map = entries(history->getParentMap(0)->getAssocMapRef(1));
        std::map<std::pair<int, int>, double> expectedMap;
        // Rows are new edges and columns old ones. An old edge that took its real edge backwards
        // (-1) and went into a new edge that takes it forwards (1) gets the entry -1.
        for (int e = 0; e < n; ++e) {
            const auto [r, oldDir] = before[at(e)].at(0);
            for (int k = 0; k < numEdg; ++k)
                for (const auto& [rr, newDir] : after[at(k)])
                    if (rr == r) expectedMap[{k, e}] = oldDir * newDir;
        }
        EXPECT_EQ(map, expectedMap);
        const auto vertexMap = entries(history->getParentMap(0)->getAssocMapRef(0));
        std::map<std::pair<int, int>, double> expectedVertices;
        // The vertices that stay are numbered without gaps in their old order, and ignored ones
        // get no entry. The flags after the step are used, since a vertex given back to a ring is
        // still there.
        int next = 0;
        for (int v = 0; v < n; ++v)
            if (!ignoVtx[at(v)]) expectedVertices[{next++, v}] = 1.0;
        EXPECT_EQ(vertexMap, expectedVertices);
        for (int k = 0; k < g->getNumVtx(); ++k) EXPECT_EQ(g->virtualTopoConstRef().getRealVtxIx(k), std::next(expectedVertices.begin(), k)->first.second);
    }
}

TEST(VirtualCompositeEdges, RingOfFourSplitsAtOppositeVertices) {
    auto g = over<Geom2Virtual>(virtualtest::regularPolygon(4));
    std::vector<int> ignoVtx = {1, 1, 1, 1};
    const std::vector<int> edgOld2New = ignoreVertices(*g, ignoVtx);
    EXPECT_EQ(ignoVtx, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(edgOld2New, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(realEdges(*g, g->getNumEdg()),
              (std::vector<RealEntList>{{{0, Forward}, {1, Forward}}, {{2, Forward}, {3, Forward}}}));
    // The disc of radius 10 bounded by two half circles between the same two vertices: told
    // apart by their midpoints, (0, 10) and (0, -10), like the two composites.
    qntavrel::Part2Table disc;
    disc.type = 2;
    disc.numDomains = 1;
    disc.vertices = {{{10, 0}}, {{-10, 0}}};
    auto circle = std::make_shared<qntavrel::TavrelCircle2>(qnvec::DVec2(0, 0), qnvec::DVec2(1, 0), qnvec::DVec2(0, 1), 10.0);
    // The first half runs from (10, 0) to (-10, 0) over the parameters 0 to pi, the second back
    // from pi to 2 pi. Both run counter-clockwise, so domain 1 is on the same side of each.
    for (int k = 0; k < 2; ++k) {
        qntavrel::Part2Table::Edge e;
        e.start = k;
        e.end = 1 - k;
        e.curve = circle;
        e.t0 = k * std::numbers::pi;
        e.t1 = (k + 1) * std::numbers::pi;
        e.up = 1;
        e.down = 0;
        disc.edges.push_back(e);
    }
    virtualtest::expectSameTopology(*g, *table2test::part(disc));
}

TEST(VirtualCompositeEdges, PartsKeepTheirShape) {
    struct Case {
        const char* name;
        std::shared_ptr<Geom3Virtual> geometry;
        std::vector<int> vertices;
        std::shared_ptr<Geom> reference;
    };
    std::vector<int> chain;
    const auto longBlock = virtualtest::longEdgeBlock(&chain);
    const std::vector<Case> cases = {
        {"a long edge of three", virtualtest::virtualOver(longBlock), {8, 9},
         parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 1, 1)))},
        {"the split top composited", virtualtest::compositeFacesOver(virtualtest::boxWithSplitTop(), {5, 6}), {8, 9},
         virtualtest::unitBox()},
        {"an isolated vertex in a face", virtualtest::virtualOver(virtualtest::boxWithFaceVertex()), {8},
         virtualtest::unitBox()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sum is taken before the step so that the test can show that ignoring vertices
        // changed the virtual topology and left the real geometry as it was.
        const std::uint64_t realSum = c.geometry->getGeomReal()->calculateCheckSum();
        std::vector<int> ignoVtx(at(c.geometry->getNumVtx()));
        for (int v : c.vertices) ignoVtx[at(v)] = 1;
        ignoreVertices(*c.geometry, ignoVtx);
        virtualtest::expectSameTopology(*c.geometry, *c.reference);
        EXPECT_EQ(c.geometry->getGeomReal()->calculateCheckSum(), realSum);
        virtualtest::expectConsistent(*c.geometry->virtualTopo());
    }
}

TEST(VirtualCompositeEdges, CompositedEdgesFlagTheirVertices) {
    std::vector<int> chain;
    const auto g = virtualtest::virtualOver(virtualtest::longEdgeBlock(&chain));
    std::vector<int> compEdg(at(g->getNumEdg())), ignoVtx;
    // No vertex is flagged by the test itself. An edge flag stands for both of its ends, and a
    // vertex is ignored when all its edges are flagged: 8 and 9 inside the chain, but not the
    // corners, where other edges meet.
    for (int e : chain) compEdg[at(e)] = 1;
    ignoreVertices(*g, ignoVtx, false, compEdg);
    std::vector<int> expected(at(10));
    expected[8] = expected[9] = 1;
    EXPECT_EQ(ignoVtx, expected);
    virtualtest::expectSameTopology(*g, *parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 1, 1))));
    // Only one of the two flags, a vertex stays.
    const auto h = virtualtest::virtualOver(virtualtest::longEdgeBlock());
    compEdg.assign(at(h->getNumEdg()), 0);
    compEdg[at(chain[0])] = compEdg[at(chain[1])] = 1;
    // The flags from the first part would make both inner vertices go again. Cleared, just the
    // vertex between the two flagged edges goes, and 14 edges become 13.
    ignoVtx.clear();
    ignoreVertices(*h, ignoVtx, false, compEdg);
    EXPECT_EQ(h->getNumEdg(), 13);
}

TEST(VirtualCompositeEdges, NothingToIgnore) {
    const auto g = virtualtest::virtualOver(virtualtest::unitBox());
    const VirtualTopo& topo = *g->virtualTopo();
    // The lists hold pointers, so the comparison below requires the same entity objects, not just
    // equal ones: a step with nothing to do must not rebuild them.
    const VirtualTopo::EntLists before = topo.meshEnt;
    std::vector<int> ignoVtx(8, 0);
    const std::vector<int> edgOld2New = ignoreVertices(*g, ignoVtx);
    EXPECT_EQ(topo.meshEnt, before);
    EXPECT_EQ(topo.numPhysicsEnt[1], 12);
    std::vector<int> identity(12);
    for (int e = 0; e < 12; ++e) identity[at(e)] = e;
    EXPECT_EQ(edgOld2New, identity);
    const auto history = g->getAssocHistory();
    ASSERT_TRUE(history);
    const auto edges = entries(history->getParentMap(0)->getAssocMapRef(1));
    EXPECT_EQ(edges.size(), 12u);
    for (int e = 0; e < 12; ++e) EXPECT_EQ(edges.at({e, e}), 1.0);
    EXPECT_EQ(entries(history->getParentMap(0)->getAssocMapRef(3)).size(), 2u);
}

TEST(VirtualCompositeEdges, KeepForMeshOnlyReorders) {
    std::vector<int> chain;
    const auto g = virtualtest::virtualOver(virtualtest::longEdgeBlock(&chain));
    const VirtualTopo& topo = *g->virtualTopo();
    std::vector<int> ignoVtx(10, 0);
    ignoVtx[8] = ignoVtx[9] = 1;
    const std::vector<int> edgOld2New = ignoreVertices(*g, ignoVtx, true);
    EXPECT_EQ(topo.meshEnt[1].size(), 14u);
    EXPECT_EQ(topo.meshEnt[0].size(), 10u);
    // Edges 14 and vertices 10 are all still listed, but the two edges absorbed by the chain and
    // the two ignored vertices no longer count as physics entities, which leaves 12 and 8.
    EXPECT_EQ(topo.numPhysicsEnt[1], 12);
    EXPECT_EQ(topo.numPhysicsEnt[0], 8);
    // The chain's first edge keeps its place among the physics edges, its other members follow
    // them; the vertices keep their entities, the ignored ones as mesh-keep entities.
    EXPECT_EQ(edgOld2New[at(chain[1])], 12);
    EXPECT_EQ(edgOld2New[at(chain[2])], 13);
    // Fourteen different images for fourteen edges show that the map is one to one, unlike a real
    // compositing step, where the members of a chain share one image.
    std::set<int> images(edgOld2New.begin(), edgOld2New.end());
    EXPECT_EQ(images.size(), 14u);
    for (int v = 0; v < 10; ++v) EXPECT_EQ(topo.meshEnt[0][at(v)]->isMeshKeep(), v >= 8) << v;
    for (int e = 0; e < 14; ++e) EXPECT_EQ(topo.meshEnt[1][at(e)]->isVirtual(), false) << e;
    EXPECT_EQ(g->getNumEdg(), 14);  // the full mesh view
}

TEST(VirtualCompositeEdges, VertexTestOfMeshOnlyEdges) {
    // The mesh adjacency of a square with two edges a side, the physics adjacency of one with
    // one edge a side: mesh edges past the physics ones stand for the physics edge whose record
    // lists them.
    auto fine = virtualtest::virtualOver(virtualtest::splitSquare(2));
    auto coarse = virtualtest::virtualOver(virtualtest::splitSquare(1));
    const auto meshAdj = fine->getDomAdj(), physAdj = coarse->getDomAdj();
    VirtualTopo& topo = *fine->virtualTopo();
    EXPECT_FALSE(topo.canIgnoreVtx(5, false, *meshAdj, *physAdj));  // edges 4 and 5 in no record
    topo.geomToMeshGeom.assign(3, {});
    // The records make mesh edges 4 and 5 stand for physics edges 0 and 1. The physics adjacency
    // has just the vertices 0 to 3, so asking about vertex 5 now raises the assertion, where
    // without records the answer was no.
    topo.geomToMeshGeom[1][0] = {0, 4};
    topo.geomToMeshGeom[1][1] = {5};
    std::string file;
    EXPECT_EQ(keyOf([&] { topo.canIgnoreVtx(5, false, *meshAdj, *physAdj); }, &file), "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo");
    // Edges 2 and 3 stand for themselves and hold vertex 3 in the physics adjacency too.
    EXPECT_TRUE(topo.canIgnoreVtx(3, false, *meshAdj, *physAdj));
}

TEST(VirtualCompositeEdges, SuccessiveStepsComposeTheirHistory) {
    const auto g = virtualtest::virtualOver(virtualtest::splitSquare(4));
    std::vector<int> first = {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ignoreVertices(*g, first);
    ASSERT_EQ(g->getNumVtx(), 13);
    // Old vertex v >= 4 is now v - 3; every vertex but the corners 0, 4, 8, 12 goes.
    std::vector<int> second(13, 1);
    // The corners 0, 4, 8 and 12 are now 0, 1, 5 and 9, because the first step removed vertices 1
    // to 3. Flags in the old numbering would remove the wrong vertices.
    for (int corner : {0, 1, 5, 9}) second[at(corner)] = 0;
    ignoreVertices(*g, second);
    virtualtest::expectSameTopology(*g, *virtualtest::splitSquare(1));
    const auto history = g->getAssocHistory();
    // After two steps there is still one parent, and its maps lead from the original 16 edges
    // straight to the four sides. The numbering after the first step does not show up in them:
    // vertex 8, which was 5 in between, maps to 2.
    ASSERT_EQ(history->getNParents(), 1);
    std::map<std::pair<int, int>, double> edges, vertices;
    for (int e = 0; e < 16; ++e) edges[{e / 4, e}] = 1.0;
    for (int v = 0; v < 16; v += 4) vertices[{v / 4, v}] = 1.0;
    EXPECT_EQ(entries(history->getParentMap(0)->getAssocMapRef(1)), edges);
    EXPECT_EQ(entries(history->getParentMap(0)->getAssocMapRef(0)), vertices);
}

} // namespace
