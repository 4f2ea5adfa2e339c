// Tests of the render caches of virtual geometries, their sub-operation records and the
// recording by the virtual operations.
#include "geom3virtualrendercache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "geomreal.h"
#include "prop.h"
#include "transform.h"
#include "virtualtopo.h"
#include "geomvirtualsubop.h"
#include "render/virtualcachefixtures.h"
#include "render/virtualrenderfixtures.h"
#include "renderdrawgeom.h"
#include "renderingmesh3d.h"
#include "virtual/virtualfixtures.h"
#include "virtual/virtualpeers.h"

namespace {

using namespace virtualcachetest;
using qngeom::IgnoEdgCompFac;
using qngeom::IgnoFacCompDom;
using qngeom::IgnoVtxCompEdg;
using qngeom::MergEdgCollFac;
using qngeom::MergVtxCollEdg;
using qngeom::SubOpAdjSet;
using qngeom::SubOpGroups;
using Ops = std::vector<std::shared_ptr<qngeom::GeomVirtualSubOp>>;

// Turns the signed entity numbers of this geometry code into vector indices. A negative number
// would wrap to a huge index, so a map that marks dropped entities with -1 has to be tested before
// its value comes here, as ReplaySharesWhatItDoesNotChange does with edgMap.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Runs f and hands back a copy of the exception, so that a test can check its identifier, file and
// detail after the stack is unwound. ADD_FAILURE does not stop the test: if f returns normally,
// the caller goes on with a placeholder whose identifier is "none". Exceptions of other types pass
// through.
qnbase::Exception thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e;
    }
    ADD_FAILURE() << "nothing thrown";
    return qnbase::Exception("none", 0, "none");
}

// The adjacency side of every record of ops, in order.
void replayAdj(const Ops& ops, MutableAdjData& adj) {
    // Order matters: the numbers in each record refer to the adjacency left by the record before
    // it, so a replay from the middle or in another order would address the wrong entities.
    for (const auto& op : ops) {
        if (auto* r = dynamic_cast<const IgnoVtxCompEdg*>(op.get())) {
            // The changes are worked out from adj while it still has the old numbering. Only then
            // may updateAdj rewrite it.
            qngeom::EntityChanges changes;
            r->entityChanges(adj, changes);
            r->updateAdj(changes, adj);
        } else if (auto* r = dynamic_cast<const IgnoEdgCompFac*>(op.get())) {
            r->updateAdj(adj);
        } else if (auto* r = dynamic_cast<const IgnoFacCompDom*>(op.get())) {
            r->updateAdj(adj);
        } else if (auto* r = dynamic_cast<const MergVtxCollEdg*>(op.get())) {
            // Both maps come from the old adjacency, so deriveMaps has to run before updateAdj
            // changes adj.
            std::vector<qngeom::VtxMerge> merge;
            std::vector<int> edgMap;
            r->deriveMaps(adj, merge, edgMap);
            r->updateAdj(merge, edgMap, adj);
        } else if (auto* r = dynamic_cast<const MergEdgCollFac*>(op.get())) {
            // Here the map follows from the record's own collapse flags, without a look at adj.
            r->updateAdj(r->faceMap(), adj);
        } else {
            // The failure is not fatal. An unknown record leaves adj as it is and the replay
            // continues, so later comparisons are likely to fail as well.
            ADD_FAILURE() << "unknown record";
        }
    }
}

// The counts come in the order vertices, edges, faces, and a fourth that the records carry as the
// last number of nEntMesh. They count the mesh entities, which can differ from getNumVtx() when
// entities are kept for meshing, as RenderDataFromTheCache shows.
std::vector<int> nEntMeshOf(const Geom3Virtual& g) {
    std::vector<int> n;
    g.getNEntMesh(n);
    return n;
}

std::vector<int> zeros(int n) { return std::vector<int>(at(n), 0); }

// Finds an edge by its end vertices, whatever its direction, and returns the first match or -1.
// This spares the tests fixed edge numbers. The ends are compared as sets, so (0, 1) and (1, 0)
// find the same edge, and with a equal to b the search is for an edge whose ends are one vertex.
int edgeJoining(const Geom3Virtual& g, int a, int b) {
    std::vector<std::pair<int, int>> ends;
    const auto& edgVtx = g.getDomAdj()->getAdjForDimPair(1, 0, qngeom::DropVoids);
    for (std::size_t e = 0; e < edgVtx.size(); ++e) {
        std::set<int> v;
        for (const auto& [x, s] : edgVtx[e]) v.insert(x);
        if (v == std::set<int>{a, b}) return static_cast<int>(e);
    }
    return -1;
}

// --- The recording operations, called directly on a geometry with a cache ---

void ignoreVertices(Geom3Virtual& g, const std::vector<int>& vertices, bool keepForMesh = false) {
    // The operation gets the adjacency from before the change, and the flag vector is sized by the
    // vertex count of the same state. Both have to describe the same numbering.
    const auto adj = g.getDomAdj();
    std::vector<int> ignoVtx = zeros(g.getNumVtx()), edgOld2New;
    // One flag per old vertex: with ten vertices and the list {8, 9} the flags are eight zeros and
    // two ones. Naming a vertex twice makes no difference.
    for (int v : vertices) ignoVtx[at(v)] = 1;
    GeomVirtualTest::compositeEdg(g, {}, *adj, ignoVtx, edgOld2New, keepForMesh);
}

void ignoreEdges(Geom3Virtual& g, const std::vector<int>& edges, bool keepForMesh = false) {
    const auto adj = g.getDomAdj();
    // The vertex flags stay zero, so the call asks for edges to be ignored and no vertices. The
    // vertices left inside a joined edge chain take a separate ignoreVertices call, which the
    // deeper compositing chains below make as their next step.
    std::vector<int> ignoVtx = zeros(g.getNumVtx()), ignoEdg = zeros(g.getNumEdg()), edgOld2New;
    for (int e : edges) ignoEdg[at(e)] = 1;
    GeomVirtualTest::compositeEnt2D(g, {}, false, *adj, ignoVtx, ignoEdg, edgOld2New, keepForMesh);
}

void ignoreFaces(Geom3Virtual& g, const std::vector<int>& faces, bool keepForMesh = false) {
    const auto adj = g.getDomAdj();
    // As with edges, the flags of the lower dimensions stay zero: the request names faces alone,
    // and their edges and vertices remain until later operations ignore them.
    std::vector<int> ignoVtx = zeros(g.getNumVtx()), ignoEdg = zeros(g.getNumEdg()),
                     ignoFac = zeros(g.getNumFac()), facOld2New;
    for (int f : faces) ignoFac[at(f)] = 1;
    Geom3VirtualTest::compositeDom3D(g, {}, false, *adj, ignoVtx, ignoEdg, ignoFac, facOld2New, keepForMesh);
}

// Returns what collapseEdg reports, so callers wrap it in ASSERT_TRUE; a refused collapse would
// otherwise look like an operation that recorded nothing. The old adjacency is passed for both
// adjacency arguments, and the list of merged entities is dropped because the tests look at the
// records instead.
bool collapseEdges(Geom3Virtual& g, const std::vector<int>& edges) {
    const auto adj = g.getDomAdj();
    std::vector<int> flags = zeros(g.getNumEdg()), merged;
    for (int e : edges) flags[at(e)] = 1;
    return g.collapseEdg(-1, -1, flags, *adj, *adj, merged);
}

// One operation of the oracle: the real part and what is done to its identity geometry.
struct OpCase {
    std::string name;
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::function<void(Geom3Virtual&)> op;
    // How many records the operation must leave in the cache. Ignoring entities or collapsing one
    // edge gives 1. Collapsing the three edges around the cut corner gives 2, since the face
    // between them goes too and gets a record of its own.
    std::size_t records;
};

// Builds fresh parts on each call, so tests can use the cases without affecting each other. The
// lambdas capture edge numbers by value because they outlive the blocks that compute them. Those
// numbers come from the real part and hold for the identity geometry over it, which numbers its
// entities alike.
std::vector<OpCase> opCases() {
    using namespace virtualrendertest;
    std::vector<OpCase> out;
    out.push_back({"ignovtx", longEdgeBlock(), [](Geom3Virtual& g) { ignoreVertices(g, {8, 9}); }, 1});
    {
        auto real = boxWithSplitTop();
        const int mid = real->getNumEdg() - 1;
        out.push_back({"ignoedg", real, [mid](Geom3Virtual& g) { ignoreEdges(g, {mid}); }, 1});
    }
    out.push_back({"ignofac", virtualtest::twoBoxes(), [](Geom3Virtual& g) { ignoreFaces(g, {1}); }, 1});
    {
        auto real = shortEdgeBox();
        const int shortEdge = real->getNumEdg() - 1;
        // ASSERT_TRUE needs a function that returns void and leaves just this lambda on failure.
        // The test that called it goes on and meets the failure again in its count of records.
        out.push_back({"colledg", real, [shortEdge](Geom3Virtual& g) { ASSERT_TRUE(collapseEdges(g, {shortEdge})); }, 1});
    }
    out.push_back({"cut corner", virtualtest::truncatedCornerBox(1e-3),
                   [](Geom3Virtual& g) {
                       // The three edges form a closed triangle on the vertices 0, 1 and 2. All
                       // three calls to edgeJoining are evaluated before the collapse, while the
                       // old numbering still holds.
                       ASSERT_TRUE(collapseEdges(g, {edgeJoining(g, 0, 1), edgeJoining(g, 0, 2), edgeJoining(g, 1, 2)}));
                   },
                   2});
    return out;
}

} // namespace

// --- Adjacency: the records of the real operations against the derived geometry ---

TEST(GeomVirtualSubOpAdjacency, ReplayGivesTheDerivedGeometrysAdjacency) {
    for (const OpCase& c : opCases()) {
        SCOPED_TRACE(c.name);
        auto g = virtualrendertest::identityOver(c.real);
        const auto root = attachRootCache(*g, *c.real);
        // A deep copy of the root's adjacency from before the operation. It is the start of both
        // replays and, at the end, the reference that shows neither the operation nor a replay
        // wrote into the root's own data.
        const MutableAdjData rootAdj = *root->adjData;
        c.op(*g);
        // The root has built slots: the records went to a new child of it.
        const auto& cache = Geom3VirtualTest::renderCache(*g);
        ASSERT_TRUE(cache);
        ASSERT_NE(cache, root);
        EXPECT_EQ(cache->parent, root);
        ASSERT_EQ(cache->subOps.size(), c.records);
        MutableAdjData adj = rootAdj;
        replayAdj(cache->subOps, adj);
        // The heart of the test: replaying the records on the old adjacency has to reach the same
        // relations that the operation itself built for the derived geometry. The counts are
        // compared separately, because the lists alone would not show a wrong nVtx, nEdg or nFac.
        EXPECT_EQ(setsOf(adj), setsOf(adjDataOf(*g)));
        const std::vector<int> n = nEntMeshOf(*g);
        EXPECT_EQ((std::vector<int>{adj.nVtx, adj.nEdg, adj.nFac}), (std::vector<int>{n[0], n[1], n[2]}));
        // The records are unchanged by a replay: a second one gives the same.
        MutableAdjData again = rootAdj;
        replayAdj(cache->subOps, again);
        EXPECT_EQ(setsOf(again), setsOf(adj));
        EXPECT_EQ(setsOf(*root->adjData), setsOf(rootAdj));
    }
}

// --- The records' edge cases on hand-built adjacency ---

namespace {

// Inserts the pairs in the order written. That order counts, as the tests compare whole sequences
// through items(): after a merge, for instance, an edge must list (2, 1) before (1, -1), its start
// before its end.
SubOpAdjSet set(std::initializer_list<std::pair<int, int>> items) {
    SubOpAdjSet s;
    for (const auto& i : items) s.insert(i);
    return s;
}

std::vector<std::pair<int, int>> items(const SubOpAdjSet& s) { return {s.begin(), s.end()}; }

// A chain of three edges v0 -e0-> v1 -e1-> v2 <-e2- v3 along one face 0 on side +1, the third
// edge reversed (the face has it on side -1).
MutableAdjData chain() {
    // In each pair the first number is the neighbour and the second a sign. Between vertices and
    // edges, +1 means that the edge starts at the vertex and -1 that it ends there. Edge 2 runs
    // from vertex 3 to vertex 2, so it lists (3, 1) and (2, -1), and vertex 2 has two edges ending
    // in it.
    MutableAdjData a;
    a.nVtx = 4;
    a.nEdg = 3;
    a.nFac = 1;
    // The vertex lists mirror edgVtx with the same signs. Anyone who changes one has to change the
    // other, since the records update the two sides together.
    a.vtxEdg = {set({{0, 1}}), set({{0, -1}, {1, 1}}), set({{1, -1}, {2, -1}}), set({{2, 1}})};
    a.vtxFac = {set({{0, 1}}), set({{0, 1}}), set({{0, 1}}), set({{0, 1}})};
    a.edgVtx = {set({{0, 1}, {1, -1}}), set({{1, 1}, {2, -1}}), set({{3, 1}, {2, -1}})};
    a.edgFac = {set({{0, 1}}), set({{0, 1}}), set({{0, -1}})};
    return a;
}

// Two faces 0 and 1 between the vertices 0 and 1 joined by three edges: edge 0 borders face 0
// (+1) and 1 (-1), edge 1 face 0 (-1) and face 1 (+1), edge 2 face 1 only.
MutableAdjData lens() {
    MutableAdjData a;
    a.nVtx = 2;
    a.nEdg = 3;
    a.nFac = 2;
    // All three edges run from vertex 0 to vertex 1. The face lists of the two vertices name the
    // faces in different orders on purpose visible in the data: 0, 1 at the first vertex and 1, 0
    // at the second.
    a.vtxEdg = {set({{0, 1}, {1, 1}, {2, 1}}), set({{0, -1}, {1, -1}, {2, -1}})};
    a.vtxFac = {set({{0, 1}, {1, 1}}), set({{1, 1}, {0, 1}})};
    a.edgVtx = {set({{0, 1}, {1, -1}}), set({{0, 1}, {1, -1}}), set({{0, 1}, {1, -1}})};
    a.edgFac = {set({{0, 1}, {1, -1}}), set({{0, -1}, {1, 1}}), set({{1, 1}})};
    return a;
}

// Lets replayAdj, which takes shared pointers, work on a record that lives on the stack or belongs
// to someone else. The deleter does nothing, so ownership stays with the caller. The const_cast is
// needed for the element type alone; the replay reads the record through const pointers.
void apply(const qngeom::GeomVirtualSubOp& op, MutableAdjData& adj) {
    replayAdj({std::shared_ptr<qngeom::GeomVirtualSubOp>(const_cast<qngeom::GeomVirtualSubOp*>(&op), [](auto*) {})},
              adj);
}

} // namespace

// Each record here maps every entity to itself with direction 1 and flags nothing as collapsed. A
// replay must then return the same lists in the same order, not merely the same sets, along with
// the counts 4, 3 and 1.
TEST(GeomVirtualSubOpEdgeCases, IdentityRecordsChangeNothing) {
    const MutableAdjData before = chain();
    // A group stands for one new entity and lists the old ones it is made of, each with its
    // direction in the new one. Here each edge is the single, forward member of its own group.
    const SubOpGroups identity = {{{0, 1}}, {{1, 1}}, {{2, 1}}};
    const std::vector<std::shared_ptr<qngeom::GeomVirtualSubOp>> ops = {
        std::make_shared<IgnoVtxCompEdg>(std::vector<int>{4, 3, 1, 1}, std::vector<int>{0, 1, 2, 3}, identity),
        std::make_shared<IgnoEdgCompFac>(std::vector<int>{4, 3, 1, 1}, std::vector<int>{0, 1, 2}, SubOpGroups{{{0, 1}}}),
        std::make_shared<IgnoFacCompDom>(std::vector<int>{4, 3, 1, 1}, std::vector<int>{0}, SubOpGroups{{{0, 1}}}),
        std::make_shared<MergVtxCollEdg>(std::vector<int>{4, 3, 1, 1}, SubOpGroups{{{0, 1}}, {{1, 1}}, {{2, 1}}, {{3, 1}}},
                                         identity, std::vector<int>{0, 0, 0}),
        std::make_shared<MergEdgCollFac>(std::vector<int>{4, 3, 1, 1}, identity, std::vector<int>{0})};
    for (const auto& op : ops) {
        SCOPED_TRACE(typeid(*op).name());
        MutableAdjData adj = before;
        apply(*op, adj);
        // Pointers to members run the same element-by-element check over all four lists. The sizes
        // are asserted first, since the inner loop indexes both sides.
        for (auto list : {&MutableAdjData::vtxEdg, &MutableAdjData::vtxFac, &MutableAdjData::edgVtx,
                          &MutableAdjData::edgFac}) {
            ASSERT_EQ((adj.*list).size(), (before.*list).size());
            for (std::size_t i = 0; i < (adj.*list).size(); ++i) EXPECT_EQ(items((adj.*list)[i]), items((before.*list)[i]));
        }
        EXPECT_EQ((std::vector<int>{adj.nVtx, adj.nEdg, adj.nFac}), (std::vector<int>{4, 3, 1}));
    }
}

TEST(GeomVirtualSubOpEdgeCases, CompositeChainKeepsItsOuterVertices) {
    // Vertices 1 and 2 ignored, the three edges one composite, the third against it.
    MutableAdjData adj = chain();
    // The vertex map keeps 0 as 0, drops 1 and 2 with -1, and renumbers 3 to 1. The edge group
    // takes edges 0 and 1 forward and edge 2 backward, so the composite runs from old vertex 0 to
    // old vertex 3.
    const IgnoVtxCompEdg op({2, 1, 1, 1}, {0, -1, -1, 1}, {{{0, 1}, {1, 1}, {2, -1}}});
    apply(op, adj);
    EXPECT_EQ(items(adj.edgVtx[0]), (std::vector<std::pair<int, int>>{{0, 1}, {1, -1}}));
    EXPECT_EQ(items(adj.vtxEdg[0]), (std::vector<std::pair<int, int>>{{0, 1}}));
    // Vertex 3 starts the reversed member: the composite ends there.
    EXPECT_EQ(items(adj.vtxEdg[1]), (std::vector<std::pair<int, int>>{{0, -1}}));
    // Edge 2 has the face with sign -1 and enters the composite with direction -1, which gives +1.
    // All three members therefore agree, and the face is listed once with +1.
    EXPECT_EQ(items(adj.edgFac[0]), (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST(GeomVirtualSubOpEdgeCases, EdgeInsideOneCompositeFaceGetsSignTwo) {
    // Edge 0 ignored, faces 0 and 1 one face: edge 1 borders it from both sides.
    MutableAdjData adj = lens();
    // Old edge 1 becomes edge 0 and had face 0 on side -1 and face 1 on side +1. Both faces are
    // now face 0, so the two entries fold into one with sign 2. Old edge 2 becomes edge 1 and
    // touched face 1 alone, so it keeps the plain sign 1.
    const IgnoEdgCompFac op({2, 2, 1, 1}, {-1, 0, 1}, {{{0, 1}, {1, 1}}});
    apply(op, adj);
    EXPECT_EQ(items(adj.edgFac[0]), (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(items(adj.edgFac[1]), (std::vector<std::pair<int, int>>{{0, 1}}));
    // Each face once, with 1, in the order of first occurrence.
    EXPECT_EQ(items(adj.vtxFac[0]), (std::vector<std::pair<int, int>>{{0, 1}}));
    // The entry of the ignored edge 0 is gone, and old edges 1 and 2 appear as 0 and 1 with their
    // signs unchanged.
    EXPECT_EQ(items(adj.vtxEdg[0]), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(items(adj.edgVtx[1]), (std::vector<std::pair<int, int>>{{0, 1}, {1, -1}}));
}

TEST(GeomVirtualSubOpEdgeCases, MergedVertexListsEachFaceOnce) {
    // Edge 1 of the chain collapsed: vertices 1 and 2 merge into 1 (kept), its faces once.
    MutableAdjData adj = chain();
    // The chain gets a second face so that the merged vertices have overlapping lists: vertex 1
    // has face 0, and vertex 2 has faces 1 and 0.
    adj.vtxFac = {set({{0, 1}}), set({{0, 1}}), set({{1, 1}, {0, 1}}), set({{1, 1}})};
    adj.nFac = 2;
    adj.edgFac[2] = set({{0, -1}, {1, 1}});
    // Vertices 1 and 2 form new vertex 1, and old vertex 3 becomes 2. Edge 1 is flagged as
    // collapsed and appears in no edge group, so old edge 2 becomes edge 1. Its ends (3, 1) and
    // (2, -1) must turn into (2, 1) and (1, -1).
    const MergVtxCollEdg op({3, 2, 2, 1}, {{{0, 1}}, {{1, 1}, {2, 1}}, {{3, 1}}}, {{{0, 1}}, {{2, 1}}}, {0, 1, 0});
    apply(op, adj);
    // Walking the group in order gives face 0 from vertex 1, then 1 and 0 from vertex 2. The
    // repeated 0 is dropped, which leaves 0, 1.
    EXPECT_EQ(items(adj.vtxFac[1]), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(items(adj.vtxEdg[1]), (std::vector<std::pair<int, int>>{{0, -1}, {1, -1}}));
    EXPECT_EQ(items(adj.edgVtx[1]), (std::vector<std::pair<int, int>>{{2, 1}, {1, -1}}));
    EXPECT_EQ((std::vector<int>{adj.nVtx, adj.nEdg, adj.nFac}), (std::vector<int>{3, 2, 2}));
}

TEST(GeomVirtualSubOpEdgeCases, FaceRemovalDropsFlaggedFacesDensely) {
    MutableAdjData adj = lens();
    adj.nFac = 3;
    adj.vtxFac = {set({{0, 1}, {1, 1}, {2, 1}}), set({{2, 1}, {1, 1}})};
    adj.edgFac[2] = set({{1, 1}, {2, -1}});
    // The flags mark face 1 of three as collapsed. The survivors are numbered without a gap, so
    // the map is 0, -1, 1 and old face 2 becomes face 1. Edge 2, which listed (1, 1) and (2, -1),
    // is left with (1, -1).
    const MergEdgCollFac op({2, 3, 2, 1}, {{{0, 1}}, {{1, 1}}, {{2, 1}}}, {0, 1, 0});
    EXPECT_EQ(op.faceMap(), (std::vector<int>{0, -1, 1}));
    apply(op, adj);
    EXPECT_EQ(items(adj.vtxFac[0]), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(items(adj.vtxFac[1]), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(items(adj.edgFac[0]), (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(items(adj.edgFac[2]), (std::vector<std::pair<int, int>>{{1, -1}}));
    EXPECT_EQ(adj.nFac, 2);

    // The first group joins two edges, a form this record type refuses. There are three flags and
    // nFac is set to 3, so their lengths agree and the call gets as far as this refusal. It is
    // reported as a geometry error with a message, unlike the assertions in the next test.
    const MergEdgCollFac merging({2, 2, 2, 1}, {{{0, 1}, {1, 1}}, {{2, 1}}}, {0, 0, 0});
    MutableAdjData other = lens();
    other.nFac = 3;
    other.vtxFac = adj.vtxFac;
    const qnbase::Exception e = thrown([&] { apply(merging, other); });
    EXPECT_TRUE(e.is("Internal_geometry_error")) << e.toString();
    EXPECT_EQ(e.getFile(0), "geomvirtualsubop");
    EXPECT_EQ(e.getDetail(0), "merging edges not implemented yet in incremental update of rendering mesh");
}

// Each case pairs a record with an adjacency it does not fit. The records must notice this
// themselves, because a replay on a wrong base would otherwise give plausible but false numbers.
TEST(GeomVirtualSubOpEdgeCases, RecordsOnTheWrongBaseAssert) {
    struct Case {
        std::string name;
        std::function<MutableAdjData()> base;
        std::shared_ptr<qngeom::GeomVirtualSubOp> op;
    };
    // Two of the less obvious cases: keeping vertex 2 inside the chain leaves the composite edge
    // with the three vertices 0, 2 and 3 instead of two ends. In the lens, edge 1 has face 0 on
    // side -1 and face 1 on side +1; taking face 1 with direction -1 turns that +1 into -1, so the
    // composite face would meet the edge twice on one side.
    const std::vector<Case> cases = {
        // Two faces along the chain on both sides once the reversed member is turned.
        {"face on both sides of a chain",
         [] {
             MutableAdjData a = chain();
             // With direction -1 in the group this sign counts as -1, while edges 0 and 1 put the
             // same face on side +1.
             a.edgFac[2] = set({{0, 1}});
             return a;
         },
         std::make_shared<IgnoVtxCompEdg>(std::vector<int>{2, 1, 1, 1}, std::vector<int>{0, -1, -1, 1},
                                          SubOpGroups{{{0, 1}, {1, 1}, {2, -1}}})},
        {"chain with three ends", chain,
         std::make_shared<IgnoVtxCompEdg>(std::vector<int>{3, 1, 1, 1}, std::vector<int>{0, -1, 1, 2},
                                          SubOpGroups{{{0, 1}, {1, 1}, {2, -1}}})},
        {"vertex map of another length", chain,
         std::make_shared<IgnoVtxCompEdg>(std::vector<int>{4, 3, 1, 1}, std::vector<int>{0, 1, 2},
                                          SubOpGroups{{{0, 1}}, {{1, 1}}, {{2, 1}}})},
        {"same side twice in a composite face", lens,
         std::make_shared<IgnoEdgCompFac>(std::vector<int>{2, 2, 1, 1}, std::vector<int>{-1, 0, 1},
                                          SubOpGroups{{{0, 1}, {1, -1}}})},
        {"composite faces on another vertex count", lens,
         std::make_shared<IgnoEdgCompFac>(std::vector<int>{3, 3, 2, 1}, std::vector<int>{0, 1, 2},
                                          SubOpGroups{{{0, 1}}, {{1, 1}}})},
        {"composite domains on another vertex count", lens,
         std::make_shared<IgnoFacCompDom>(std::vector<int>{3, 3, 2, 1}, std::vector<int>{0, 1}, SubOpGroups{})},
        {"composite domains on another edge count", lens,
         std::make_shared<IgnoFacCompDom>(std::vector<int>{2, 4, 2, 1}, std::vector<int>{0, 1}, SubOpGroups{})},
        {"edge list of collapsed edges only", chain,
         std::make_shared<MergVtxCollEdg>(std::vector<int>{3, 2, 1, 1}, SubOpGroups{{{0, 1}}, {{1, 1}, {2, 1}}, {{3, 1}}},
                                          SubOpGroups{{{0, 1}}, {{1, 1}}}, std::vector<int>{0, 1, 0})},
        {"edge list led by a reversed edge", chain,
         std::make_shared<MergVtxCollEdg>(std::vector<int>{3, 2, 1, 1}, SubOpGroups{{{0, 1}}, {{1, 1}, {2, 1}}, {{3, 1}}},
                                          SubOpGroups{{{0, 1}}, {{2, -1}}}, std::vector<int>{0, 1, 0})},
        {"surviving edge without two ends",
         [] {
             MutableAdjData a = chain();
             // Edge 2 loses its end at vertex 2. It survives the collapse of edge 1, and a
             // surviving edge needs both a start and an end to be renumbered.
             a.edgVtx[2] = set({{3, 1}});
             return a;
         },
         std::make_shared<MergVtxCollEdg>(std::vector<int>{3, 2, 1, 1}, SubOpGroups{{{0, 1}}, {{1, 1}, {2, 1}}, {{3, 1}}},
                                          SubOpGroups{{{0, 1}}, {{2, 1}}}, std::vector<int>{0, 1, 0})},
        {"face flags of another length", chain,
         std::make_shared<MergEdgCollFac>(std::vector<int>{4, 3, 1, 1}, SubOpGroups{{{0, 1}}, {{1, 1}}, {{2, 1}}},
                                          std::vector<int>{0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MutableAdjData adj = c.base();
        const qnbase::Exception e = thrown([&] {
            if (dynamic_cast<const MergEdgCollFac*>(c.op.get())) {
                // The face map is derived in apply; its check comes first.
                qngeom::RenderingMesh3D mesh(false, adj.nEdg, adj.nFac);
                c.op->apply(mesh, adj);
            } else {
                apply(*c.op, adj);
            }
        });
        EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
        // The file name pins the assertion to the record code. One raised elsewhere, for example
        // while the mesh is set up, would not count as a pass.
        EXPECT_EQ(e.getFile(0), "geomvirtualsubop");
    }
}

// --- The cache ---

namespace {

// A root with slot (0, false) built from the unit cube and a child over it.
struct Chain {
    std::shared_ptr<Geom3Virtual> rootGeom;
    std::shared_ptr<Geom3VirtualRenderCache> root;
    std::shared_ptr<Geom3VirtualRenderCache> child;
};

Chain unitCubeChain() {
    Chain c;
    auto real = virtualrendertest::unitBoxPart();
    c.rootGeom = virtualrendertest::identityOver(real);
    // The pair (0, false) asks for level 0 without the flag. That slot sits at index 2 of meshes,
    // and level 13 sits at index 15, which is why the tests below look at those indices and size
    // the vector to 3.
    c.root = attachRootCache(*c.rootGeom, *real, {{0, false}});
    // The child has no records and no data of its own. Whatever it returns must come from the root
    // through the parent link.
    c.child = std::make_shared<Geom3VirtualRenderCache>();
    c.child->parent = c.root;
    return c;
}

} // namespace

// The request has to pass an unbuilt middle cache to reach the root. With no records on the way,
// the result is a new mesh object whose lists hold the same edge and face meshes as the root's,
// plus a separate copy of the adjacency.
TEST(Geom3VirtualRenderCache, EmptyRecordListGivesTheRootsState) {
    Chain c = unitCubeChain();
    auto grandChild = std::make_shared<Geom3VirtualRenderCache>();
    grandChild->parent = c.child;
    qngeom::RenderingMesh3D* mesh = grandChild->getRenderingMesh(0, false, true);
    ASSERT_TRUE(mesh);
    const qngeom::RenderingMesh3D& rootMesh = *c.root->meshes[2];
    EXPECT_NE(mesh, &rootMesh);
    EXPECT_EQ(mesh->edgeMeshes, rootMesh.edgeMeshes);
    EXPECT_EQ(mesh->faceMeshes, rootMesh.faceMeshes);
    ASSERT_TRUE(grandChild->adjData);
    EXPECT_NE(grandChild->adjData, c.root->adjData);
    EXPECT_EQ(setsOf(*grandChild->adjData), setsOf(*c.root->adjData));
    // The middle cache built nothing.
    EXPECT_TRUE(c.child->meshes.empty());
    EXPECT_FALSE(c.child->adjData);
}

// Each block starts from its own chain, because the requests fill slots and some blocks damage the
// root on purpose.
TEST(Geom3VirtualRenderCache, SlotRules) {
    {
        SCOPED_TRACE("a built slot is returned without touching the parents");
        Chain c = unitCubeChain();
        c.child->meshes.resize(3);
        // An empty mesh with the cube's 12 edges and 6 faces. The test compares addresses, so the
        // content does not matter.
        c.child->meshes[2] = std::make_shared<qngeom::RenderingMesh3D>(false, 12, 6);
        c.root->adjData.reset(); // a walk up would assert
        for (bool build : {false, true}) EXPECT_EQ(c.child->getRenderingMesh(0, false, build), c.child->meshes[2].get());
    }
    {
        SCOPED_TRACE("without build nothing is built");
        Chain c = unitCubeChain();
        EXPECT_EQ(c.child->getRenderingMesh(0, false, false), nullptr);
        EXPECT_TRUE(c.child->meshes.empty());
        EXPECT_FALSE(c.child->adjData);
    }
    {
        SCOPED_TRACE("no ancestor has the slot");
        Chain c = unitCubeChain();
        // A failed search must leave no trace: meshes is not enlarged and no adjacency is copied.
        // A null result here means that no slot was found, which is different from an error.
        EXPECT_EQ(c.child->getRenderingMesh(13, false, true), nullptr);
        EXPECT_TRUE(c.child->meshes.empty());
        EXPECT_FALSE(c.child->adjData);
        EXPECT_EQ(c.root->getRenderingMesh(13, false, true), nullptr);
        EXPECT_EQ(c.root->meshes.size(), 3u);
    }
    {
        SCOPED_TRACE("negative slots hold nothing");
        Chain c = unitCubeChain();
        // With the flag set, levels 0 and -1 have no place in meshes. Both entry points have to
        // turn them away before indexing, and neither may resize the vector.
        for (int level : {0, -1}) {
            EXPECT_EQ(c.child->getRenderingMesh(level, true, true), nullptr);
            c.child->buildFromParents(level, true);
        }
        EXPECT_TRUE(c.child->meshes.empty());
        EXPECT_EQ(c.root->meshes.size(), 3u);
    }
    {
        SCOPED_TRACE("a cache is never its own root");
        Chain c = unitCubeChain();
        c.child->meshes.resize(3);
        c.child->meshes[2] = std::make_shared<qngeom::RenderingMesh3D>(false, 12, 6);
        // Called directly, buildFromParents starts its search at the parent even though this cache
        // has the slot filled. The empty mesh put there is replaced by one that holds the root's
        // edge meshes. Had the search begun at the cache itself, the empty mesh would have stayed.
        c.child->buildFromParents(0, false);
        EXPECT_EQ(c.child->meshes[2]->edgeMeshes, c.root->meshes[2]->edgeMeshes);
        // The root itself has no parent to build from.
        const auto before = c.root->meshes[2];
        c.root->buildFromParents(0, false);
        EXPECT_EQ(c.root->meshes[2], before);
    }
    {
        SCOPED_TRACE("a root without adjacency data");
        Chain c = unitCubeChain();
        // A built slot without adjacency cannot be the start of a replay, so the request asserts
        // rather than returning null.
        c.root->adjData.reset();
        const qnbase::Exception e = thrown([&] { c.child->getRenderingMesh(0, false, true); });
        EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
        EXPECT_EQ(e.getFile(0), "geom3virtualrendercache");
    }
}

// A replay that throws must leave the cache as it was before the request. The record expects 9
// vertices where the cube has 8, so it fails on its first use.
TEST(Geom3VirtualRenderCache, FailedReplayLeavesSlotAndAdjacency) {
    Chain c = unitCubeChain();
    // A record for another vertex count: its replay fails.
    c.child->push(std::make_shared<IgnoFacCompDom>(std::vector<int>{9, 12, 6, 1}, std::vector<int>{0, 1, 2, 3, 4, 5},
                                                   SubOpGroups{}));
    // A recognisable adjacency with 3 vertices stands in the child beforehand. If the replay wrote
    // its result before it had succeeded, the pointer or this count would change.
    auto previous = std::make_shared<MutableAdjData>();
    previous->nVtx = 3;
    c.child->adjData = previous;
    // The second attempt shows that the first left no half-built slot behind: such a slot would be
    // returned at once and nothing would be thrown.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const qnbase::Exception e = thrown([&] { c.child->getRenderingMesh(0, false, true); });
        EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
        EXPECT_EQ(e.getFile(0), "geomvirtualsubop");
        // The vector may have grown, but the entry for the slot has to be empty.
        EXPECT_TRUE(c.child->meshes.size() <= 2 || !c.child->meshes[2]);
        EXPECT_EQ(c.child->adjData, previous);
        EXPECT_EQ(c.child->adjData->nVtx, 3);
    }
    EXPECT_EQ(c.root->adjData->nVtx, 8);
}

// --- Recording ---

TEST(VirtualRenderRecording, OneRecordPerOperation) {
    for (const OpCase& c : opCases()) {
        SCOPED_TRACE(c.name);
        auto g = virtualrendertest::identityOver(c.real);
        // A root without built slots, held by g alone: the records go into it.
        Geom3VirtualTest::renderCache(*g) = std::make_shared<Geom3VirtualRenderCache>();
        // A raw pointer on purpose visible in its effect: a second shared owner would make the
        // cache count as shared, and the records would go to a new child, as
        // SharedOrBuiltCacheGetsAChild checks.
        Geom3VirtualRenderCache* const cache = g->getVirtRenderCache();
        // Counts from before the operation. The merge record refers to old vertices and old faces,
        // so it cannot be checked against the new counts alone.
        const int nV = g->getNumVtx(), nF = g->getNumFac();
        c.op(*g);
        ASSERT_EQ(g->getVirtRenderCache(), cache);
        ASSERT_EQ(cache->subOps.size(), c.records);
        const std::vector<int> after = nEntMeshOf(*g);
        const auto* first = cache->subOps[0].get();
        if (auto* r = dynamic_cast<const IgnoVtxCompEdg*>(first)) { EXPECT_EQ(r->nEntMesh, after); }
        if (auto* r = dynamic_cast<const IgnoEdgCompFac*>(first)) { EXPECT_EQ(r->nEntMesh, after); }
        if (auto* r = dynamic_cast<const IgnoFacCompDom*>(first)) { EXPECT_EQ(r->nEntMesh, after); }
        if (auto* r = dynamic_cast<const MergVtxCollEdg*>(first)) {
            // The face count is still the old one here. Merging vertices removes no face; the
            // second record does that, and its nEntMesh then matches the final counts.
            EXPECT_EQ(r->nEntMesh, (std::vector<int>{after[0], after[1], nF, after[3]}));
            EXPECT_EQ(r->vtxGroups.size(), at(after[0]));
            for (const auto& group : r->vtxGroups)
                for (const auto& [v, dir] : group) EXPECT_LT(v, nV);
        }
        if (c.records == 2) {
            auto* r = dynamic_cast<const MergEdgCollFac*>(cache->subOps[1].get());
            ASSERT_TRUE(r);
            EXPECT_EQ(r->nEntMesh, after);
            ASSERT_EQ(r->edgGroups.size(), at(after[1]));
            // Dropping the collapsed face joins no edges, so the second record must carry one
            // forward group for each edge that remains after the first.
            for (int e = 0; e < after[1]; ++e) EXPECT_EQ(r->edgGroups[at(e)], (std::vector<std::pair<int, int>>{{e, 1}}));
            EXPECT_EQ(r->facCollapsed.size(), at(nF));
            // The flags cover all old faces, and of these just the cut corner's face is set.
            EXPECT_EQ(std::count(r->facCollapsed.begin(), r->facCollapsed.end(), 1), 1);
        }
    }
}

// Checks that group members are old vertex numbers. After the collapse the valid new numbers are 0
// to 6, so a record filtered by the new count would lose vertex 7.
TEST(VirtualRenderRecording, CollapseKeepsTheWholeVertexGroup) {
    // Edge (6, 7) of the cube's 8 vertices: the group holds both, though 7 vertices remain.
    auto g = virtualrendertest::identityOver(virtualrendertest::unitBoxPart());
    Geom3VirtualTest::renderCache(*g) = std::make_shared<Geom3VirtualRenderCache>();
    Geom3VirtualRenderCache* const cache = g->getVirtRenderCache();
    ASSERT_TRUE(collapseEdges(*g, {edgeJoining(*g, 6, 7)}));
    ASSERT_EQ(g->getVirtRenderCache(), cache);
    ASSERT_EQ(cache->subOps.size(), 1u);
    const auto& r = dynamic_cast<const MergVtxCollEdg&>(*cache->subOps[0]);
    // Counts the groups with two members. Exactly one may exist, and it must hold the two ends of
    // the collapsed edge; the order inside the group is left open.
    std::size_t merged = 0;
    for (const auto& group : r.vtxGroups)
        if (group.size() == 2) {
            ++merged;
            EXPECT_EQ((std::set<int>{group[0].first, group[1].first}), (std::set<int>{6, 7}));
        }
    EXPECT_EQ(merged, 1u);
}

// A cache that someone else holds, or that has built slots, must not get new records, since they
// would change the state it stands for. The geometry then receives a new cache whose parent is the
// old one.
TEST(VirtualRenderRecording, SharedOrBuiltCacheGetsAChild) {
    auto real = virtualrendertest::longEdgeBlock();
    {
        SCOPED_TRACE("a copy shares the cache");
        auto g = virtualrendertest::identityOver(real);
        auto cache = std::make_shared<Geom3VirtualRenderCache>();
        Geom3VirtualTest::renderCache(*g) = cache;
        Geom3Virtual copy(*g);
        ignoreVertices(*g, {8, 9});
        const auto& now = Geom3VirtualTest::renderCache(*g);
        EXPECT_EQ(now->parent, cache);
        EXPECT_EQ(now->subOps.size(), 1u);
        EXPECT_TRUE(cache->subOps.empty());
        // The copy stays on the old cache, which still describes the geometry before the vertices
        // were ignored.
        EXPECT_EQ(Geom3VirtualTest::renderCache(copy), cache);
    }
    {
        SCOPED_TRACE("a child cache links to it");
        auto g = virtualrendertest::identityOver(real);
        auto cache = std::make_shared<Geom3VirtualRenderCache>();
        Geom3VirtualTest::renderCache(*g) = cache;
        auto child = childOf(*g);
        ignoreVertices(*g, {8, 9});
        EXPECT_TRUE(cache->subOps.empty());
        EXPECT_EQ(Geom3VirtualTest::renderCache(*g)->parent, cache);
        EXPECT_EQ(Geom3VirtualTest::renderCache(*child)->parent, cache);
    }
    {
        SCOPED_TRACE("a built slot: both records of a collapse go to one new child");
        auto g = virtualrendertest::identityOver(virtualtest::truncatedCornerBox(1e-3));
        auto cache = attachRootCache(*g, *virtualtest::truncatedCornerBox(1e-3), {{0, false}});
        // The built slot sends the first record to a new child. That child has no slots and
        // belongs to g alone, so the second record joins it instead of opening another level.
        ASSERT_TRUE(collapseEdges(*g, {edgeJoining(*g, 0, 1), edgeJoining(*g, 0, 2), edgeJoining(*g, 1, 2)}));
        EXPECT_EQ(Geom3VirtualTest::renderCache(*g)->parent, cache);
        EXPECT_EQ(Geom3VirtualTest::renderCache(*g)->subOps.size(), 2u);
        EXPECT_TRUE(cache->subOps.empty());
    }
}

TEST(VirtualRenderRecording, NothingRecordedWithoutCacheOrOnFailure) {
    auto real = virtualrendertest::boxWithSplitTop();
    {
        auto g = virtualrendertest::identityOver(real);
        ignoreEdges(*g, {real->getNumEdg() - 1});
        EXPECT_EQ(g->getVirtRenderCache(), nullptr);
    }
    {
        // Nothing to ignore: the compositing fails and records nothing.
        auto g = virtualrendertest::identityOver(real);
        // The local handle makes this cache shared. A wrongly written record would therefore show
        // up either as a new cache in g or as an entry in this one, and both are checked.
        auto cache = std::make_shared<Geom3VirtualRenderCache>();
        Geom3VirtualTest::renderCache(*g) = cache;
        ignoreEdges(*g, {});
        ignoreFaces(*g, {});
        EXPECT_EQ(Geom3VirtualTest::renderCache(*g), cache);
        EXPECT_TRUE(cache->subOps.empty());
    }
}

// The refusal has to come before the geometry is touched. The checksum and the association history
// are taken beforehand and must be equal after the exception, and the cache must have no records.
TEST(VirtualRenderRecording, KeepForMeshRefusedBeforeAnyChange) {
    struct Case {
        std::string name;
        std::shared_ptr<qntavrel::Tavrel3Part> real;
        std::function<void(Geom3Virtual&)> op;
        std::string file;
    };
    auto split = virtualrendertest::boxWithSplitTop();
    const int mid = split->getNumEdg() - 1;
    const std::vector<Case> cases = {
        {"vertices", virtualrendertest::longEdgeBlock(), [](Geom3Virtual& g) { ignoreVertices(g, {8, 9}, true); },
         "geomvirtual"},
        {"edges", split, [mid](Geom3Virtual& g) { ignoreEdges(g, {mid}, true); }, "geomvirtual"},
        {"faces", virtualtest::twoBoxes(), [](Geom3Virtual& g) { ignoreFaces(g, {1}, true); }, "geom3virtual"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = virtualrendertest::identityOver(c.real);
        auto cache = std::make_shared<Geom3VirtualRenderCache>();
        Geom3VirtualTest::renderCache(*g) = cache;
        const std::uint64_t sum = g->calculateCheckSum();
        const auto history = g->getAssocHistory();
        const qnbase::Exception e = thrown([&] { c.op(*g); });
        EXPECT_TRUE(e.is("Tavrel_assertion_failure")) << e.toString();
        // Faces are handled in a different source file from vertices and edges, so the file to
        // expect is part of each case.
        EXPECT_EQ(e.getFile(0), c.file);
        EXPECT_EQ(g->calculateCheckSum(), sum);
        EXPECT_EQ(g->getAssocHistory(), history);
        EXPECT_TRUE(cache->subOps.empty());
    }
}

TEST(VirtualRenderRecording, RenderDataFromTheCache) {
    auto real = virtualrendertest::unitBoxPart();
    auto g = virtualrendertest::identityOver(real);
    qndatacarrier::RenderGeom3D target;
    // Without a cache the call answers false instead of throwing, so a caller can turn to another
    // way of getting the render data.
    EXPECT_FALSE(g->getRenderDrawGeomFromRenderingMeshCache(&target, 0, false));
    // A one-dimensional target is an error by the caller, not an empty result, and it is reported
    // even though the geometry has no cache at this point.
    qndatacarrier::RenderGeom1D other;
    {
        const qnbase::Exception e = thrown([&] { g->getRenderDrawGeomFromRenderingMeshCache(&other, 0, false); });
        EXPECT_TRUE(e.is("Internal_geometry_error")) << e.toString();
        EXPECT_EQ(e.getDetail(0), "RenderDrawGeom3D object expected");
    }
    // A cache without a root gives nothing.
    Geom3VirtualTest::renderCache(*g) = std::make_shared<Geom3VirtualRenderCache>();
    EXPECT_FALSE(g->getRenderDrawGeomFromRenderingMeshCache(&target, 0, false));
    // The root's own slot: the real render data with the maps sized to the counts.
    attachRootCache(*g, *real, {{0, false}});
    ASSERT_TRUE(g->getRenderDrawGeomFromRenderingMeshCache(&target, 0, false));
    EXPECT_EQ(setsOf(target), setsOf(*virtualrendertest::renderOf(*real, 0)));
    // The cube's 8 vertices, 12 edges, 6 faces and 1 domain. The maps have one entry per entity of
    // the geometry.
    EXPECT_EQ(target.getPointMap().size(), 8u);
    EXPECT_EQ(target.getEdgeMap().size(), 12u);
    EXPECT_EQ(target.getFaceMap().size(), 6u);
    EXPECT_EQ(target.getDomainMap().size(), 1u);
    EXPECT_FALSE(g->getRenderDrawGeomFromRenderingMeshCache(&target, 13, false));

    // Mesh-control entities: the records count the full mesh list, which is not what is drawn.
    auto kept = virtualrendertest::virtualized(virtualrendertest::longEdgeBlock(), [](qnbase::Prop& p) {
        p.init("ignovtx", qnbase::VecInt{8, 9});
        p.initInt("keepformesh", 1);
    });
    std::vector<int> mesh;
    kept->getNEntMesh(mesh);
    // Confirms that the setup works: if the two counts were equal, the refusal below would prove
    // nothing.
    ASSERT_NE(mesh[0], kept->getNumVtx());
    auto cache = std::make_shared<Geom3VirtualRenderCache>();
    cache->meshes.resize(3);
    // The slot is filled by hand, so the false that follows cannot come from an empty cache. It
    // comes from the counts that do not match what is drawn.
    cache->meshes[2] = std::make_shared<qngeom::RenderingMesh3D>(false, mesh[1], mesh[2]);
    Geom3VirtualTest::renderCache(*kept) = cache;
    EXPECT_FALSE(kept->getRenderDrawGeomFromRenderingMeshCache(&target, 0, false));
}

TEST(VirtualRenderRecording, OperationsWithoutRecordDropTheCache) {
    struct Case {
        std::string name;
        std::shared_ptr<qntavrel::Tavrel3Part> real;
        std::function<void(Geom3Virtual&)> op;
        // True for the operations that write records, which must keep a cache linked to the root.
        // False for those that must leave the geometry with no cache, because the old render
        // meshes no longer describe it and there is no record to bring them up to date.
        bool keeps;
    };
    using virtualrendertest::unitBoxPart;
    // The lambdas hold these two by reference, so they have to outlive the cases. The loop resets
    // both before each case, so that no setting made by one operation reaches the next.
    qnbase::Prop in, out;
    std::vector<Case> cases = {
        {"del", virtualtest::twoBoxes(),
         [&](Geom3Virtual& g) {
             in.init("subdomain", qnbase::VecInt{2});
             g.del(in, out);
         },
         false},
        {"partitionEdges", unitBoxPart(),
         [&](Geom3Virtual& g) {
             in.setVectorDouble("arclenparam", qnbase::VecDouble{0.5});
             g.partitionEdges({0}, in);
         },
         false},
        {"coerce", unitBoxPart(), [&](Geom3Virtual& g) { g.coerce(2, in, out); }, false},
        {"solidify", unitBoxPart(), [](Geom3Virtual& g) { g.solidify(); }, false},
        {"swapEdgOrient", unitBoxPart(), [](Geom3Virtual& g) { g.swapEdgOrient(0); }, false},
        {"swapFacOrient", unitBoxPart(), [](Geom3Virtual& g) { g.swapFacOrient(0); }, false},
        {"swapBndOrient", unitBoxPart(), [](Geom3Virtual& g) { g.swapBndOrient(); }, false},
        {"orientBnd", unitBoxPart(), [&](Geom3Virtual& g) { g.orientBnd(in); }, false},
        {"transform", unitBoxPart(),
         [&](Geom3Virtual& g) {
             qngeom::Transform t(3);
             t.addTranslation(qnvec::DVec3(1, 0, 0));
             g.transform(t, in, out);
         },
         false},
        {"setVirtualTopo", unitBoxPart(),
         [](Geom3Virtual& g) {
             // The new topology is a copy of the present one, yet the cache must go: the setter
             // does not compare contents.
             g.setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(g.virtualTopoConstRef()));
         },
         false},
        {"setGeomReal", unitBoxPart(), [](Geom3Virtual& g) { g.setGeomReal(geomreal_cast(g.getGeomReal()->duplicate())); },
         false},
        {"setCadGeometry", unitBoxPart(),
         [](Geom3Virtual& g) {
             auto cad = std::dynamic_pointer_cast<qntavrel::Tavrel3Part>(g.getGeomReal()->duplicate());
             ASSERT_TRUE(cad);
             cad->setCadRep(true);
             g.setCadGeometry(cad);
         },
         false},
    };
    // The recording operations run through the same loop as a counter-check. A loop that lost the
    // cache for some other reason would fail on these.
    for (OpCase& c : opCases()) cases.push_back({c.name, c.real, c.op, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in = qnbase::Prop();
        out = qnbase::Prop();
        auto g = virtualrendertest::identityOver(c.real);
        // The root is built and also held here, so a recording operation has to leave it alone and
        // hang a child below it.
        const auto root = attachRootCache(*g, *c.real, {{0, false}});
        c.op(*g);
        if (c.keeps) {
            // The record went to a child of the built root.
            ASSERT_NE(g->getVirtRenderCache(), nullptr);
            EXPECT_EQ(Geom3VirtualTest::renderCache(*g)->parent, root);
        } else {
            EXPECT_EQ(g->getVirtRenderCache(), nullptr);
        }
    }
}

// --- Render data by two routes ---

namespace {

// A chain of derived geometries over one root, each with a cache whose parent is the one before.
struct Derived {
    std::string name;
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> root;
    // The geometry at the end of the chain. Those in between are not kept, but their caches live
    // on through the parent links.
    std::shared_ptr<Geom3Virtual> last;
};

// The edges and vertices of face f of g.
std::vector<int> faceEntities(const Geom3Virtual& g, int f, int d) {
    // Returns entity numbers without their signs, in the order of the adjacency list. The
    // dimension d is 1 for edges and 0 for vertices.
    std::vector<int> out;
    for (const auto& [e, s] : g.getDomAdj()->getAdjForDimPair(2, d, qngeom::DropVoids)[at(f)]) out.push_back(e);
    return out;
}

std::vector<Derived> compositingChains() {
    using namespace virtualrendertest;
    std::vector<Derived> out;
    {
        auto real = boxWithSplitTop();
        auto root = identityOver(real);
        attachRootCache(*root, *real);
        auto one = childOf(*root);
        ignoreEdges(*one, {real->getNumEdg() - 1});
        out.push_back({"one deep", real, root, one});
        auto two = childOf(*one);
        ignoreVertices(*two, {8, 9});
        // Shares its root and its middle cache with the entry before. As the test takes the
        // entries in order, slots may already have been built in the middle cache when this one is
        // requested.
        out.push_back({"two deep", real, root, two});
    }
    {
        auto real = virtualtest::twoBoxes();
        auto root = identityOver(real);
        attachRootCache(*root, *real);
        // Read from the root, while face 1 still exists. The numbers are used later on derived
        // geometries, which works because ignoring a face leaves the edge numbers alone and
        // ignoring edges leaves the vertex numbers alone.
        const std::vector<int> edges = faceEntities(*root, 1, 1), vertices = faceEntities(*root, 1, 0);
        auto one = childOf(*root);
        ignoreFaces(*one, {1});
        auto two = childOf(*one);
        ignoreEdges(*two, edges);
        auto three = childOf(*two);
        ignoreVertices(*three, vertices);
        out.push_back({"three deep", real, root, three});
    }
    {
        auto real = gridBox4();
        auto root = identityOver(real);
        attachRootCache(*root, *real);
        auto one = childOf(*root);
        const qnbase::VecInt inner = gridBoxInnerEdges(real->table(), 4);
        // All inner grid edges go in one call, so a single record has to join many faces into each
        // side at once.
        ignoreEdges(*one, std::vector<int>(inner.begin(), inner.end()));
        out.push_back({"grid sides", real, root, one});
    }
    return out;
}

// The render data of g from its cache at level.
std::shared_ptr<qndatacarrier::RenderGeom3D> fromCache(const Geom3Virtual& g, int level) {
    auto rd = std::make_shared<qndatacarrier::RenderGeom3D>();
    // ASSERT cannot be used in a function that returns a value. On failure the target comes back
    // unfilled, and the comparison in the caller should fail too.
    EXPECT_TRUE(g.getRenderDrawGeomFromRenderingMeshCache(rd.get(), level, false));
    return rd;
}

std::shared_ptr<qndatacarrier::RenderGeom3D> fromReal(const Geom3Virtual& g, const qntavrel::Tavrel3Part& real,
                                                      int level) {
    auto rd = std::make_shared<qndatacarrier::RenderGeom3D>();
    // The second route: take the real part's render data at this level and let the geometry map it
    // in one step, without the cache or its records.
    g.updateRenderVirtual(*virtualrendertest::renderOf(real, level), false, *rd);
    return rd;
}

// What a replay must leave alone of a mesh: its slot objects and their contents.
struct MeshSnapshot {
    // Addresses show whether an object was replaced, and the copied contents below show whether
    // one was changed in place. Neither check would be enough alone. The addresses are not owners,
    // so compare snapshots while the meshes are still alive.
    std::vector<const void*> objects;
    std::vector<std::vector<std::array<float, 3>>> polylines;
    std::vector<std::vector<int>> points;
    std::vector<std::size_t> triangles;
    bool operator==(const MeshSnapshot&) const = default;

    static MeshSnapshot of(const qngeom::RenderingMesh3D& m) {
        MeshSnapshot s;
        for (const auto& e : m.edgeMeshes) {
            s.objects.push_back(e.get());
            s.polylines.push_back(e ? e->vertices : std::vector<std::array<float, 3>>{});
        }
        for (const auto& f : m.faceMeshes) {
            s.objects.push_back(f.get());
            // Empty slots are stored as null rather than skipped, so that the positions of two
            // snapshots keep matching.
            s.objects.push_back(f ? f->mesh.get() : nullptr);
            s.points.push_back(f ? f->points : std::vector<int>{});
            s.triangles.push_back(f && f->mesh ? f->mesh->triCorners[0].size() : 0);
        }
        return s;
    }
};

} // namespace

// Compares replayed records with the direct update for chains of one to three operations at two
// levels. It also checks that a replay, which shares parts with the root's meshes, leaves both
// built root slots unchanged.
TEST(Geom3VirtualRenderCacheRoutes, CompositingChainsAgreeWithTheRenderUpdate) {
    for (const Derived& d : compositingChains()) {
        SCOPED_TRACE(d.name);
        qngeom::Geom3VirtualRenderCache& root = *d.root->getVirtRenderCache();
        const MeshSnapshot before0 = MeshSnapshot::of(*root.meshes[2]), before13 = MeshSnapshot::of(*root.meshes[15]);
        for (int level : {0, 13}) {
            SCOPED_TRACE(level);
            const auto cached = fromCache(*d.last, level);
            EXPECT_EQ(setsOf(*cached), setsOf(*fromReal(*d.last, *d.real, level)));
            EXPECT_EQ(cached->getFaceMap().size(), at(d.last->getNumFac()));
            // A second request transfers the built slot again.
            EXPECT_EQ(setsOf(*fromCache(*d.last, level)), setsOf(*cached));
        }
        EXPECT_EQ(MeshSnapshot::of(*root.meshes[2]), before0);
        EXPECT_EQ(MeshSnapshot::of(*root.meshes[15]), before13);
        const qngeom::RenderingMesh3D& built = *d.last->getVirtRenderCache()->meshes[15];
        // No face mesh in a finished slot may still be marked as detached, nor may the triangle
        // mesh inside it. Empty face entries are allowed and skipped.
        for (const auto& f : built.faceMeshes) {
            if (!f) continue;
            EXPECT_FALSE(f->detached);
            if (f->mesh) { EXPECT_FALSE(f->mesh->detached); }
        }
        // Two levels were requested from this cache. The adjacency must still be that of the
        // derived geometry, which fails if the records are applied a second time to their own
        // result.
        EXPECT_EQ(setsOf(*d.last->getVirtRenderCache()->adjData), setsOf(adjDataOf(*d.last)));
    }
}

TEST(Geom3VirtualRenderCacheRoutes, ReplaySharesWhatItDoesNotChange) {
    auto real = virtualrendertest::boxWithSplitTop();
    auto root = virtualrendertest::identityOver(real);
    const auto rootCache = attachRootCache(*root, *real, {{0, false}});
    const int mid = real->getNumEdg() - 1;
    auto child = childOf(*root);
    ignoreEdges(*child, {mid});
    qngeom::Geom3VirtualRenderCache& cache = *child->getVirtRenderCache();
    const auto& op = dynamic_cast<const IgnoEdgCompFac&>(*cache.subOps[0]);
    const auto* built = cache.getRenderingMesh(0, false, true);
    ASSERT_TRUE(built);
    const qngeom::RenderingMesh3D& before = *rootCache->meshes[2];
    // The map leads from old to new edge numbers, with -1 for the ignored edge. Each surviving
    // edge must point to the very same mesh object as in the root, not to an equal copy.
    for (std::size_t e = 0; e < op.edgMap.size(); ++e)
        if (op.edgMap[e] >= 0) { EXPECT_EQ(built->edgeMeshes[at(op.edgMap[e])], before.edgeMeshes[e]); }
    for (std::size_t j = 0; j < op.facGroups.size(); ++j) {
        // Faces joined from several sources need a new triangle mesh, so they are left out. A face
        // with a single source gets a new face object around the shared triangle mesh.
        if (op.facGroups[j].size() != 1) continue;
        const auto& source = before.faceMeshes[at(op.facGroups[j][0].first)];
        ASSERT_TRUE(built->faceMeshes[j]);
        EXPECT_NE(built->faceMeshes[j], source);
        EXPECT_EQ(built->faceMeshes[j]->mesh, source->mesh);
    }
    // The same record on a second copy of the root gives the same mesh.
    const MeshSnapshot first = MeshSnapshot::of(*built);
    const auto firstSets = setsOf(*fromCache(*child, 0));
    // Clears the slots but keeps the records and the adjacency, which already has the edge
    // removed. The rebuild has to start from the root's adjacency again; starting from the cache's
    // own would apply the record twice.
    cache.meshes.clear();
    ASSERT_TRUE(cache.getRenderingMesh(0, false, true));
    EXPECT_EQ(setsOf(*fromCache(*child, 0)), firstSets);
    // Only the coordinates are compared, because a rebuild may create new objects at other
    // addresses.
    EXPECT_EQ(MeshSnapshot::of(*cache.meshes[2]).polylines, first.polylines);
}

namespace {

double triangleArea(const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // Half the length of the cross product of two sides. For the corners (0,0,0), (1,0,0) and
    // (0,1,0) the product is (0,0,1) and the area 0.5.
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// The area of the valid sheets of rd; with near, only of the triangles with a corner in it.
double areaOf(const qndatacarrier::RenderDrawGeom3D& rd, const std::set<std::array<float, 3>>* near = nullptr,
              double* smallest = nullptr) {
    double sum = 0;
    for (int f = 0; f < rd.getNumberOfSheets(); ++f) {
        const auto& sheet = rd.getSheet(f);
        if (!sheet.isValid()) continue;
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
            // Each triangle takes three consecutive corner indices, so triangle 2 starts at entry
            // 6.
            const int* c = sheet.getTriangleArray() + 3 * t;
            std::array<std::array<float, 3>, 3> p;
            // Without a point set each triangle counts. With one, a single corner found in it is
            // enough; the match is on exact float values, so the points have to come from the same
            // render data.
            bool touches = !near;
            for (int k = 0; k < 3; ++k) {
                const auto& v = sheet.getVertex(c[k]);
                p[at(k)] = {v.x, v.y, v.z};
                touches = touches || near->count(p[at(k)]);
            }
            const double a = triangleArea(p[0], p[1], p[2]);
            // The minimum runs over all triangles, including those left out of the sum. The caller
            // has to set a large start value.
            if (smallest) *smallest = std::min(*smallest, a);
            if (touches) sum += a;
        }
    }
    return sum;
}

} // namespace

// A collapse may place triangles near the vanished edges differently in the two routes, so their
// data is not compared set by set. Instead both results must be closed surfaces without degenerate
// triangles, have equal counts, and differ little in area.
TEST(Geom3VirtualRenderCacheRoutes, CollapseRecordsGiveClosedManifolds) {
    struct Case {
        std::string name;
        std::shared_ptr<qntavrel::Tavrel3Part> real;
        std::function<std::vector<int>(const Geom3Virtual&)> edges;
    };
    const std::vector<Case> cases = {
        {"short edge", virtualrendertest::shortEdgeBox(),
         [](const Geom3Virtual& g) { return std::vector<int>{g.getNumEdg() - 1}; }},
        {"cut corner", virtualtest::truncatedCornerBox(1e-3),
         [](const Geom3Virtual& g) {
             return std::vector<int>{edgeJoining(g, 0, 1), edgeJoining(g, 0, 2), edgeJoining(g, 1, 2)};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = virtualrendertest::identityOver(c.real);
        attachRootCache(*root, *c.real);
        auto child = childOf(*root);
        // The edges are looked up before the collapse. At this point the child still has the
        // numbering of the real part, which is why the same numbers can be used below to fetch the
        // real curves.
        const std::vector<int> edges = c.edges(*child);
        ASSERT_TRUE(collapseEdges(*child, edges));
        for (int level : {0, 13}) {
            SCOPED_TRACE(level);
            const auto realRd = virtualrendertest::renderOf(*c.real, level);
            std::set<std::array<float, 3>> near;
            for (int e : edges)
                for (int k = 0; k < realRd->getCurve(e).getNumberOfVertices(); ++k) {
                    const auto& v = realRd->getCurve(e).getVertex(k);
                    near.insert({v.x, v.y, v.z});
                }
            // The area of the real triangles that touch a collapsed edge. It serves as the limit
            // for the difference in total area between the two routes.
            const double bound = areaOf(*realRd, &near);
            const auto cached = fromCache(*child, level);
            const auto updated = fromReal(*child, *c.real, level);
            for (const auto* rd : {cached.get(), updated.get()}) {
                virtualrendertest::SurfaceMesh mesh;
                ASSERT_TRUE(virtualrendertest::weld(*rd, mesh));
                EXPECT_TRUE(CGAL::is_closed(mesh));
                // Vertices minus edges plus faces is 2 for a closed surface like a sphere. A cube
                // with two triangles per side gives 8 - 18 + 12 = 2. A hole, a handle or a second
                // separate shell would change the sum.
                EXPECT_EQ(static_cast<int>(mesh.number_of_vertices()) - static_cast<int>(mesh.number_of_edges()) +
                              static_cast<int>(mesh.number_of_faces()),
                          2);
                double smallest = 1e300;
                areaOf(*rd, nullptr, &smallest);
                // A collapse that left a triangle with two equal corners would show here as an
                // area of zero.
                EXPECT_GT(smallest, 0.0);
            }
            EXPECT_EQ(cached->getNumberOfPoints(), updated->getNumberOfPoints());
            EXPECT_EQ(cached->getNumberOfCurves(), updated->getNumberOfCurves());
            EXPECT_EQ(cached->getNumberOfSheets(), updated->getNumberOfSheets());
            EXPECT_LT(std::abs(areaOf(*cached) - areaOf(*updated)), bound);
        }
        // After both levels the cached adjacency must equal that of the collapsed geometry, so the
        // merge records are checked here through the cache and not just through replayAdj.
        EXPECT_EQ(setsOf(*child->getVirtRenderCache()->adjData), setsOf(adjDataOf(*child)));
    }
}
