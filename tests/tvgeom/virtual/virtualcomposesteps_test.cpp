// Tests of the composition steps that place the entities a Boolean operation created (new
// edges and vertices) and promote carried-over entities that the operation made necessary.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "composestepsfixtures.h"
#include "exception.h"
#include "tvboolvector.h"
#include "virtualentity.h"
#include "virtualfixtures.h"

namespace {

using namespace qngeom;
using composetest::allOfKind;
using composetest::asComposed;
using composetest::at;
using composetest::dropHolders;
using composetest::holderOf;
using composetest::mapsOver;
using composetest::realSets;
using composetest::segments;
using composetest::stateOf;
using virtualtest::keyOf;
using virtualtest::TopoEditor;

// Error key the tests expect when an operation refuses valid geometry that it can't handle. Broken
// preconditions, such as an index out of range, are expected to report Tavrel_assertion_failure
// instead.
const std::string kUnsupported = "Unsupported_operation_on_virtual_geometry";

// The segment letter (p, m, i) of the entity of dimension d holding real entity r.
char segmentOfReal(const VirtualTopo& t, int d, int r) {
    // A negative result from holderOf means that no virtual entity holds r. It is turned into '-',
    // so a test can compare against a letter without first checking that a holder exists.
    const int h = holderOf(t, d, r);
    return h < 0 ? '-' : segments(t, d)[at(h)];
}

// --- New entities ---

TEST(VirtualComposeSteps, GetNewEntMaskMarksWhatNoInputReaches) {
    VirtualTopo t(3);
    // Four real vertices, five edges, no faces and one domain. No virtual entities are added, so
    // the mask has to come from these counts and the maps alone.
    t.numRealEnt = qnvec::Vector<int>{4, 5, 0, 1};
    VirtualTopo::CsgEntityMaps maps(2);
    // Input 0 sends its first vertex to real 0 and its second to real 2; the -1 target stands
    // beside valid ones and must mark nothing. Its list for edges is present but empty, while
    // input 1 below has no list for edges at all.
    maps[0] = {{{{0, Forward}}, {{2, Reverse}, {-1, Forward}}}, {}};
    maps[1] = {{{}, {{2, Forward}}, {{1, Forward}}}};
    qnvec::TvBoolVector mask;
    t.getNewEntMask(0, maps, mask);
    ASSERT_EQ(mask.size(), 4u);
    EXPECT_EQ(std::vector<bool>({mask(0), mask(1), mask(2), mask(3)}), std::vector<bool>({false, false, false, true}));
    // No input has a map of edges: every edge is new.
    t.getNewEntMask(1, maps, mask);
    EXPECT_EQ(mask.count(), 5u);

    // Real vertices run from 0 to 3, so 4 is the first index outside the result and has to raise
    // an assertion rather than write past the mask.
    maps[1][0].push_back({{4, Forward}});
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { t.getNewEntMask(0, maps, mask); }, &file, &detail), "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "The index lies outside the real result's lists.");
}

// Entities of one dimension are kept in one list in the order physics, mesh control, ignored.
// Un-ignoring must therefore move the entity to the end of the physics part and shift the
// mesh-control ones up. For index 4, Real 4 lands at position 2, the mesh-control entity goes from
// 2 to 3, and Real 3 stays ignored at 4.
TEST(VirtualComposeSteps, UnignoreEntMovesOnlyIgnoredEntities) {
    struct Case {
        const char* name;
        int index;
        std::string segmentsAfter;
        std::vector<std::string> textsAfter;
    };
    // Physics 0 and 1, mesh-control 2, ignored 3 and 4.
    const std::vector<Case> cases = {
        {"ignored", 4, "pppmi", {"Real 0 ", "Real 1 ", "Real 4 ", "Mesh 1 Real 2 1 ", "Igno Real 3 "}},
        {"first ignored", 3, "pppmi", {"Real 0 ", "Real 1 ", "Real 3 ", "Mesh 1 Real 2 1 ", "Igno Real 4 "}},
        {"mesh control", 2, "ppmii", {}},
        {"physics", 0, "ppmii", {}},
    };
    // An empty textsAfter means that nothing may change, so those cases compare against the texts
    // taken before the call. Un-ignoring a physics or mesh-control entity is a no-op, not an
    // error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualTopo t(2);
        for (int r : {0, 1}) t.addEnt(1, std::make_shared<RealEnt>(r), 0);
        t.addEnt(1, std::make_shared<MeshKeepEnt>(std::make_shared<RealEnt>(2)), 1);
        for (int r : {3, 4}) t.addEnt(1, std::make_shared<RealEnt>(r), 2);
        const auto before = composetest::texts(t, 1);
        t.unignoreEnt(1, c.index);
        EXPECT_EQ(segments(t, 1), c.segmentsAfter);
        EXPECT_EQ(composetest::texts(t, 1), c.textsAfter.empty() ? before : c.textsAfter);
    }
    // With no edges in the list, index 0 is already out of range. This separates a bad index,
    // which asserts, from a valid index of the wrong kind, which is left alone.
    VirtualTopo t(2);
    std::string file;
    EXPECT_EQ(keyOf([&] { t.unignoreEnt(1, 0); }, &file), "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo_csg");
}

// --- Intersection edges ---

TEST(VirtualComposeSteps, AddIntersectionEdgesTakesTheKindOfTheFacesAround) {
    auto real = virtualtest::unitBox();
    const auto adj = real->getDomAdj();
    const int e = 0;
    const auto& edgFac = adj->getAdjForDimPair(1, 2, MergeVoids);
    // The two faces beside edge 0, in ascending order. In the cases below, fa is the one that is
    // made mesh-control or collapsed, and both are joined in the composite case.
    const int fa = std::min(edgFac[0][0].first, edgFac[0][1].first), fb = std::max(edgFac[0][0].first, edgFac[0][1].first);
    enum Faces { Plain, Joined, MeshControl, Collapsed };
    struct Case {
        const char* name;
        Faces faces;
        char segment;
        std::string detail;
    };
    // An edge between two different virtual faces bounds both and becomes physics. If both its
    // faces are held by the same composite, the edge lies inside that face and is ignored. The
    // last two cases must refuse, and their detail text tells them apart, since the key is the
    // same.
    const std::vector<Case> cases = {
        {"between two physics faces", Plain, 'p', ""},
        {"inside one composite face", Joined, 'i', ""},
        {"beside a mesh-control face", MeshControl, '-', "Intersection with mesh control face."},
        {"beside a collapsed face", Collapsed, '-', "Unsupported intersection with collapsed face."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor editor(*real);
        if (c.faces == Joined) editor.composite(2, {{fa, 1}, {fb, 1}});
        if (c.faces == MeshControl) editor.keepForMesh(2, {fa});
        VirtualTopo& t = editor.topo();
        // Removing the holder makes edge 0 look like one the operation created. The map below has
        // to agree by reaching everything except that edge, because new entities are recognised
        // from the maps.
        dropHolders(t, 1, {e});
        // The collapsed case is set up by leaving face fa without any holder, which differs from
        // an ignored face, as that would still be in the list.
        if (c.faces == Collapsed) dropHolders(t, 2, {fa});
        asComposed(t);
        const auto maps = mapsOver(*real, 1, [e](int, int d, int r) { return !(d == 1 && r == e); });
        // Taken after all the setup, so that the comparison in the refusal branch shows that a
        // refused call leaves the topology as it was, with no half-added edge.
        const auto before = stateOf(t);
        std::string file, detail;
        const std::string key = keyOf([&] { t.addIntersectionEdges(*adj, maps); }, &file, &detail);
        if (c.detail.empty()) {
            EXPECT_EQ(key, "");
            EXPECT_EQ(segmentOfReal(t, 1, e), c.segment);
            EXPECT_EQ(composetest::texts(t, 1)[at(holderOf(t, 1, e))], c.segment == 'p' ? "Real 0 " : "Igno Real 0 ");
        } else {
            EXPECT_EQ(key, kUnsupported);
            EXPECT_EQ(file, "virtualtopo_csg");
            EXPECT_EQ(detail, c.detail);
            EXPECT_EQ(stateOf(t), before);
        }
    }
}

TEST(VirtualComposeSteps, AddIntersectionEdgesJoinsChainsAndSplitsLoops) {
    {
        // Two new edges along the same two faces: one open composite.
        std::vector<int> chain;
        auto real = virtualtest::longEdgeBlock(&chain);
        TopoEditor editor(*real);
        VirtualTopo& t = editor.topo();
        // Only the second and third edges of the chain are new. The first keeps its holder and is
        // reached by the input, so the expected composite is made of the new edges alone.
        const std::set<int> fresh = {chain[1], chain[2]};
        dropHolders(t, 1, fresh);
        asComposed(t);
        const auto maps = mapsOver(*real, 1, [&](int, int d, int r) { return !(d == 1 && fresh.count(r)); });
        // The vertex count must stay the same: an open chain already has two ends, so joining it
        // needs no extra vertices, unlike the closed loop in the next block.
        const std::size_t vertices = t.meshEnt[0].size();
        t.addIntersectionEdges(*real->getDomAdj(), maps);
        const int h = holderOf(t, 1, chain[1]);
        ASSERT_GE(h, 0);
        EXPECT_EQ(holderOf(t, 1, chain[2]), h);
        EXPECT_TRUE(t.meshEnt[1][at(h)]->isComposite());
        EXPECT_EQ(segments(t, 1)[at(h)], 'p');
        EXPECT_EQ(t.meshEnt[0].size(), vertices);
    }
    {
        // The four edges around a face, beside that face and one composite of the four faces
        // around it: a closed loop, made two composites of two edges and two vertices.
        auto real = virtualtest::unitBox();
        const auto adj = real->getDomAdj();
        const auto& facEdg = adj->getAdjForDimPair(2, 1, MergeVoids);
        const auto& edgFac = adj->getAdjForDimPair(1, 2, MergeVoids);
        // loop collects the edges around face 0, and sides the face across each of them. Face 0
        // itself is skipped because it borders every edge of its own loop. For a box this gives
        // four edges and four side faces.
        std::set<int> loop, sides;
        for (const auto& item : facEdg[0]) loop.insert(item.first);
        for (int e : loop)
            for (const auto& f : edgFac[at(e)])
                if (f.first != 0) sides.insert(f.first);
        ASSERT_EQ(loop.size(), 4u);
        ASSERT_EQ(sides.size(), 4u);
        TopoEditor editor(*real);
        VirtualTopo::Group group;
        for (int f : sides) group.push_back({f, 1});
        editor.composite(2, group);
        VirtualTopo& t = editor.topo();
        dropHolders(t, 1, loop);
        asComposed(t);
        const auto maps = mapsOver(*real, 1, [&](int, int d, int r) { return !(d == 1 && loop.count(r)); });
        const std::size_t edges = t.meshEnt[1].size(), vertices = t.meshEnt[0].size();
        t.addIntersectionEdges(*adj, maps);
        ASSERT_EQ(t.meshEnt[1].size(), edges + 2);
        ASSERT_EQ(t.meshEnt[0].size(), vertices + 2);
        std::set<int> covered;
        // New entities are appended to the end of the physics part, so the two composites are the
        // last two physics edges. With ten physics edges, for instance, they are at 8 and 9.
        for (std::size_t k = 0; k < 2; ++k) {
            const auto reals = realSets(t, 1)[at(t.numPhysicsEnt[1]) - 2 + k];
            EXPECT_EQ(reals.size(), 2u);
            covered.insert(reals.begin(), reals.end());
        }
        // Two sets of two edges whose union is all four loop edges can't overlap, so this also
        // proves that no edge was put in both composites.
        EXPECT_EQ(covered, loop);
        // The two vertices, added as physics vertices, are two corners of the face.
        std::set<int> corners;
        for (const auto& item : adj->getAdjForDimPair(2, 0, MergeVoids)[0]) corners.insert(item.first);
        const auto vertexSets = realSets(t, 0);
        const std::set<int> a = vertexSets[at(t.numPhysicsEnt[0]) - 2], b = vertexSets[at(t.numPhysicsEnt[0]) - 1];
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_NE(*a.begin(), *b.begin());
        EXPECT_TRUE(corners.count(*a.begin()) && corners.count(*b.begin()));
    }
}

// --- New vertices ---

// The long edge of longEdgeBlock as one composite (chain[0..2]) whose first inner vertex the
// operation created; input 1 reaches the edges of second, input 0 everything else but that
// vertex.
struct NewVertex {
    explicit NewVertex(const std::set<int>& second = {}, bool composite = true)
        : real(virtualtest::longEdgeBlock(&chain)), editor(*real), edgVtx(virtualtest::edgVtxOf(*real)) {
        // Row 1 of edgVtx gives the vertex at the far end of an edge, so v lies between chain[0]
        // and chain[1], and inner1 between chain[1] and chain[2].
        v = edgVtx(1, at(chain[0]));
        inner1 = edgVtx(1, at(chain[1]));
        // The vertices inside the composite are ignored along with it. When the three edges stay
        // separate, inner1 keeps its physics status.
        if (composite) {
            editor.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
            editor.ignore(0, {v, inner1});
        }
        dropHolders(t(), 0, {v});
        asComposed(t());
        std::set<int> secondEdges;
        for (int k : second) secondEdges.insert(chain[at(k)]);
        // No input reaches v, which is what makes it new. If second is empty, input 1 reaches
        // nothing and the case behaves like a single input. With second = {1}, chain[1] comes from
        // input 1 and its neighbours from input 0.
        maps = mapsOver(*real, 2, [this, secondEdges](int i, int d, int r) {
            const bool inSecond = d == 1 && secondEdges.count(r);
            if (i == 1) return inSecond;
            return !inSecond && !(d == 0 && r == v);
        });
    }
    VirtualTopo& t() { return editor.topo(); }
    // The order of these members matters, since C++ initialises them as declared: chain must exist
    // before longEdgeBlock fills it, and real before editor and edgVtx read it.
    std::vector<int> chain;
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    TopoEditor editor;
    Array<int, 2> edgVtx;
    int v = -1, inner1 = -1;
    VirtualTopo::CsgEntityMaps maps;
};

TEST(VirtualComposeSteps, AddNewVerticesKeepsWhatSeparatesTheEdgesAround) {
    struct Case {
        const char* name;
        std::set<int> second; // chain positions the second input reaches
        bool composite;       // the three edges one virtual edge
        bool meshControlRest; // the edges after the vertex are mesh-control ones
        char segment;
        bool meshKeep;
    };
    // A new vertex can only be ignored if the edges on both sides belong to one virtual edge and
    // come from the same input. With {1}, chain[0] and chain[1] have different inputs, so the
    // vertex stays physics even inside the composite. Where a physics edge meets a mesh-control
    // one, the vertex becomes mesh-control and is wrapped as mesh-keep.
    const std::vector<Case> cases = {
        {"one virtual edge of one input", {}, true, false, 'i', false},
        {"one virtual edge of two inputs", {1}, true, false, 'p', false},
        {"two virtual edges", {}, false, false, 'p', false},
        {"beside a mesh-control edge", {}, false, true, 'm', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewVertex f(c.second, c.composite);
        auto edgeKinds = allOfKind(*f.real, 1, 0);
        if (c.meshControlRest) {
            // The edge after the vertex becomes a mesh-control entity.
            VirtualTopo& t = f.t();
            const int h = holderOf(t, 1, f.chain[1]);
            // The shared pointer is copied before the erase, so the entity survives to be wrapped.
            // As the erase works on the list directly, numPhysicsEnt must be lowered by hand
            // before addEnt; otherwise the physics part would seem one entry longer than it is.
            // edgeKinds is then updated to match the new segment.
            VirtualEntPtr e = t.meshEnt[1][at(h)];
            t.meshEnt[1].erase(t.meshEnt[1].begin() + h);
            --t.numPhysicsEnt[1];
            t.addEnt(1, std::make_shared<MeshKeepEnt>(e), 1);
            edgeKinds[f.chain[1]] = 1;
        }
        f.t().addNewVertices(*f.real->getDomAdj(), f.maps, edgeKinds, allOfKind(*f.real, 2, 0));
        EXPECT_EQ(segmentOfReal(f.t(), 0, f.v), c.segment);
        EXPECT_EQ(f.t().meshEnt[0][at(holderOf(f.t(), 0, f.v))]->isMeshKeep(), c.meshKeep);
    }
}

TEST(VirtualComposeSteps, AddNewVerticesIn2D) {
    // The bottom of a rectangle as one composite of three edges whose first inner vertex is
    // new: without faces only the edges decide.
    for (bool twoInputs : {false, true}) {
        SCOPED_TRACE(twoInputs ? "two inputs" : "one input");
        std::vector<int> chain;
        auto real = virtualtest::rectangleWithSplitBottom(&chain);
        const Array<int, 2> edgVtx = virtualtest::edgVtxOf(*real);
        const int v = edgVtx(1, at(chain[0]));
        TopoEditor editor(*real);
        editor.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
        VirtualTopo& t = editor.topo();
        dropHolders(t, 0, {v});
        asComposed(t);
        const int second = chain[1];
        // Without a second input, inSecond is false for everything, so input 0 reaches all but v
        // and input 1 nothing. With two inputs, the middle edge of the chain moves to input 1.
        const auto maps = mapsOver(*real, 2, [&](int i, int d, int r) {
            const bool inSecond = twoInputs && d == 1 && r == second;
            return i == 1 ? inSecond : !inSecond && !(d == 0 && r == v);
        });
        // The face kinds are empty here, and the result still has to change with the inputs of the
        // edges.
        t.addNewVertices(*real->getDomAdj(), maps, allOfKind(*real, 1, 0), {});
        EXPECT_EQ(segmentOfReal(t, 0, v), twoInputs ? 'p' : 'i');
    }
}

TEST(VirtualComposeSteps, AddNewVerticesAtCornersAndAlone) {
    // A corner of three physics edges is a physics vertex; a vertex the kind maps say nothing
    // about is ignored.
    auto real = virtualtest::unitBox();
    // The topology and maps are the same in both runs, so the change from 'p' to 'i' comes from
    // the kind maps alone.
    for (bool kinds : {true, false}) {
        SCOPED_TRACE(kinds ? "corner" : "no kinds");
        TopoEditor editor(*real);
        VirtualTopo& t = editor.topo();
        dropHolders(t, 0, {0});
        asComposed(t);
        const auto maps = mapsOver(*real, 1, [](int, int d, int r) { return !(d == 0 && r == 0); });
        t.addNewVertices(*real->getDomAdj(), maps, kinds ? allOfKind(*real, 1, 0) : VirtualTopo::EntityKinds{},
                         kinds ? allOfKind(*real, 2, 0) : VirtualTopo::EntityKinds{});
        EXPECT_EQ(segmentOfReal(t, 0, 0), kinds ? 'p' : 'i');
    }
}

TEST(VirtualComposeSteps, MustKeepVertexWhereFacesOfSeveralInputsMeet) {
    auto real = virtualtest::unitBox();
    const auto adj = real->getDomAdj();
    TopoEditor editor(*real);
    VirtualTopo& t = editor.topo();
    asComposed(t);
    const int v = 0;
    const std::vector<int> around = composetest::facesAt(*real, v);
    ASSERT_EQ(around.size(), 3u);
    const std::set<int> faces(around.begin(), around.end());
    struct Case {
        const char* name;
        std::vector<std::set<int>> inputs; // per face around v
        bool keep;
    };
    // What counts is how many inputs the faces come from in total, not whether the faces differ.
    // In the last case each face has the same set {0, 1}, and the vertex must still be kept.
    const std::vector<Case> cases = {
        {"one input", {{0}, {0}, {0}}, false},
        {"two inputs", {{0}, {1}, {1}}, true},
        {"shared faces", {{0, 1}, {0, 1}, {0, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualTopo::InputSets faceInputs;
        for (std::size_t k = 0; k < 3; ++k) faceInputs[around[k]] = c.inputs[k];
        EXPECT_EQ(t.mustKeepVertex(v, {}, faces, {}, faceInputs, *adj, 0), c.keep);
    }
    // A single face from a single input gives no reason to keep the vertex.
    EXPECT_FALSE(t.mustKeepVertex(v, {}, {around[0]}, {}, {{around[0], {0}}}, *adj, 0));

    // An edge at v beside none of the kept faces keeps v, unless a face at v is collapsed.
    const auto& edgFac = adj->getAdjForDimPair(1, 2, MergeVoids);
    // At a box corner each of the three edges borders two of the three faces, which leaves one
    // face that doesn't touch it. The search picks such a pair of edge and face.
    int edge = -1, other = -1;
    for (const auto& e : adj->getAdjForDimPair(0, 1, MergeVoids)[v]) {
        std::set<int> beside;
        for (const auto& f : edgFac[at(e.first)]) beside.insert(f.first);
        for (int f : around)
            if (!beside.count(f)) edge = e.first, other = f;
        if (edge >= 0) break;
    }
    ASSERT_GE(edge, 0);
    EXPECT_TRUE(t.mustKeepVertex(v, {edge}, {other}, {}, {}, *adj, 0));
    // Slot 1 of collapsedEnt takes face numbers. The face chosen is not the kept one, so the
    // refusal must come from looking at the faces around v and not just at the set passed in.
    t.collapsedEnt[1].insert(around[0] == other ? around[1] : around[0]);
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { t.mustKeepVertex(v, {edge}, {other}, {}, {}, *adj, 0); }, &file, &detail), kUnsupported);
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "Unsupported intersection with collapsed face.");
}

TEST(VirtualComposeSteps, MustKeepVertexNeedsAVirtualFaceBesideEachEdge) {
    NewVertex f;
    VirtualTopo& t = f.t();
    const auto adj = f.real->getDomAdj();
    const int face = adj->getAdjForDimPair(1, 2, MergeVoids)[at(f.chain[0])][0].first;
    // Chain[0] loses the virtual face on one side. That is treated as an inconsistent topology and
    // asserts, in contrast to a face recorded in collapsedEnt, which gives the unsupported error.
    dropHolders(t, 2, {face});
    asComposed(t);
    std::string file;
    EXPECT_EQ(keyOf([&] { t.mustKeepVertex(f.v, {f.chain[0], f.chain[1]}, {}, {}, {}, *adj, 0); }, &file),
              "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo_csg");
}

TEST(VirtualComposeSteps, CollectAdjByKindSortsByKind) {
    auto real = virtualtest::unitBox();
    const auto adj = real->getDomAdj();
    TopoEditor editor(*real);
    VirtualTopo& t = editor.topo();
    const int v = 0;
    const auto& row = adj->getAdjForDimPair(0, 1, MergeVoids)[v];
    ASSERT_EQ(row.size(), 3);
    const int e0 = row[0].first, e1 = row[1].first, e2 = row[2].first;
    // One entry for each of the box's twelve edges, indexed by real edge number. The entry of e2
    // stays empty.
    std::vector<std::set<int>> inputs(12);
    inputs[at(e0)] = {0};
    inputs[at(e1)] = {1};
    std::set<int> physics, nonIgnored;
    VirtualTopo::InputSets physicsIn, nonIgnoredIn;
    // Kind 0 goes into both the physics and the non-ignored set, kind 1 only into the non-ignored
    // set, and kind 2 into neither. So e0 is in both, e1 in one and e2 in none, and the input sets
    // are carried over under the same edge numbers.
    t.collectAdjByKind(1, row, {{e0, 0}, {e1, 1}, {e2, 2}}, inputs, physics, physicsIn, nonIgnored, nonIgnoredIn);
    EXPECT_EQ(physics, std::set<int>{e0});
    EXPECT_EQ(nonIgnored, (std::set<int>{e0, e1}));
    EXPECT_EQ(nonIgnoredIn, (VirtualTopo::InputSets{{e0, {0}}, {e1, {1}}}));

    // A collapsed face that no entity holds counts as physics.
    const auto& faceRow = adj->getAdjForDimPair(0, 2, MergeVoids)[v];
    const int f0 = faceRow[0].first;
    dropHolders(t, 2, {f0});
    t.collapsedEnt[1].insert(f0);
    asComposed(t);
    std::vector<std::set<int>> faceInputs(6);
    std::set<int> fp, fn;
    VirtualTopo::InputSets fpIn, fnIn;
    // The kind map is empty, so f0 is found only through collapsedEnt. It enters the physics set
    // but not the non-ignored one, and the other faces at the corner, which have no kind, enter
    // neither.
    t.collectAdjByKind(2, faceRow, {}, faceInputs, fp, fpIn, fn, fnIn);
    EXPECT_EQ(fp, std::set<int>{f0});
    EXPECT_TRUE(fn.empty());

    std::string file;
    // The list of inputs is empty while e0 has a kind, so looking up its inputs would go out of
    // range; the call must assert.
    EXPECT_EQ(keyOf([&] { t.collectAdjByKind(1, row, {{e0, 0}}, {}, physics, physicsIn, nonIgnored, nonIgnoredIn); },
                    &file),
              "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo_csg");
}

// --- Promoting carried-over entities ---

TEST(VirtualComposeSteps, UnignoreNonManifoldEdgesSplitsTheFacesAround) {
    // Two boxes sharing a face: an edge of the shared face borders it and one face of each box.
    // With those two faces joined and the edge ignored, the edge now borders three physics
    // faces: it becomes physics and the composite face is split along it.
    auto real = virtualtest::twoBoxes();
    const auto adj = real->getDomAdj();
    const auto& edgFac = adj->getAdjForDimPair(1, 2, MergeVoids);
    const auto& facDom = adj->getAdjForDimPair(2, 3, MergeVoids);
    int edge = -1, a = -1, b = -1;
    // Looks for an edge with three faces of which exactly two have domain 0 as the first of their
    // two domains. Those two are the outer faces a and b, and the third is the shared face.
    for (int e = 0; e < real->getNumEnt(1) && edge < 0; ++e) {
        if (edgFac[at(e)].size() != 3) continue;
        std::vector<int> outer;
        for (const auto& f : edgFac[at(e)])
            if (facDom[at(f.first)].size() == 2 && facDom[at(f.first)][0].first == 0) outer.push_back(f.first);
        if (outer.size() == 2) edge = e, a = outer[0], b = outer[1];
    }
    ASSERT_GE(edge, 0);
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "three faces" : "the shared face ignored");
        TopoEditor editor(*real);
        editor.composite(2, {{std::min(a, b), 1}, {std::max(a, b), 1}});
        editor.ignore(1, {edge});
        VirtualTopo& t = editor.topo();
        asComposed(t);
        auto faceKinds = allOfKind(*real, 2, 0);
        // Marking the shared face as ignored leaves only a and b, which are one composite face.
        // The edge then has no reason to become physics, and nothing may be split.
        for (const auto& f : edgFac[at(edge)])
            if (f.first != a && f.first != b && !shared) faceKinds[f.first] = 2;
        auto edgeKinds = allOfKind(*real, 1, 0);
        edgeKinds[edge] = 2;
        t.unignoreNonManifoldEdges(*adj, faceKinds, edgeKinds);
        EXPECT_EQ(segmentOfReal(t, 1, edge), shared ? 'p' : 'i');
        // The call updates the caller's kind map as well as the topology, so steps that read
        // edgeKinds afterwards see the promoted edge as physics.
        EXPECT_EQ(edgeKinds[edge], shared ? 0 : 2);
        EXPECT_EQ(holderOf(t, 2, a) == holderOf(t, 2, b), !shared);
    }
}

TEST(VirtualComposeSteps, PromoteVerticesBetweenEdgesOfTwoInputs) {
    struct Case {
        const char* name;
        std::set<int> second;
        std::string edges; // the pieces of the long edge by chain position
    };
    const std::vector<Case> cases = {
        {"first vertex", {1, 2}, "0|12"},
        {"both vertices", {1}, "0|1|2"},
        {"one input", {}, "012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewVertex f(c.second);
        // The vertex is carried over here (ignored), not new.
        f.t().addEnt(0, std::make_shared<RealEnt>(f.v), 2);
        // The fixture removed v, and it has just been put back as ignored. Both inner vertices are
        // now ignored members of the topology, inside one composite of three edges.
        asComposed(f.t());
        f.t().promoteVertices(*f.real->getDomAdj(), f.edgVtx, allOfKind(*f.real, 1, 0), allOfKind(*f.real, 2, 0),
                              f.maps);
        // Writes the chain positions in order with a '|' wherever the holder changes. If chain[1]
        // has a holder of its own, both k = 1 and k = 2 see a change, which gives "0|1|2".
        std::string pieces;
        for (int k = 0; k < 3; ++k) {
            if (k > 0 && holderOf(f.t(), 1, f.chain[at(k)]) != holderOf(f.t(), 1, f.chain[at(k - 1)])) pieces += '|';
            pieces += static_cast<char>('0' + k);
        }
        EXPECT_EQ(pieces, c.edges);
        // A vertex must become physics exactly where the composite is cut. For "0|12" that is v
        // but not inner1, and for "0|1|2" it is both.
        EXPECT_EQ(segmentOfReal(f.t(), 0, f.v), c.edges == "012" ? 'i' : 'p');
        EXPECT_EQ(segmentOfReal(f.t(), 0, f.inner1), c.edges == "0|1|2" ? 'p' : 'i');
    }
}

TEST(VirtualComposeSteps, PromoteVerticesRefusesARemovedMemberOfAMergedVertex) {
    // An ignored merged vertex of two box corners: the corners need to be vertices, and the
    // second is a removed member.
    auto real = virtualtest::unitBox();
    TopoEditor editor(*real);
    VirtualTopo& t = editor.topo();
    // Both corners lose their own entities first, so the merged vertex is the only holder of
    // either of them.
    dropHolders(t, 0, {0, 1});
    t.addEnt(0, std::make_shared<MergedVtx>(VirtualEntList{std::make_shared<RealEnt>(0), std::make_shared<RealEnt>(1)}),
             2);
    asComposed(t);
    // The single input reaches everything, so there are no new entities and no meeting of inputs.
    // The refusal comes from the merged vertex alone.
    const auto maps = mapsOver(*real, 1, [](int, int, int) { return true; });
    std::string file, detail;
    EXPECT_EQ(keyOf([&] {
                  t.promoteVertices(*real->getDomAdj(), virtualtest::edgVtxOf(*real), allOfKind(*real, 1, 0),
                                    allOfKind(*real, 2, 0), maps);
              },
                    &file, &detail),
              kUnsupported);
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "Overlap with merged (removed) vertex.");
}

} // namespace
