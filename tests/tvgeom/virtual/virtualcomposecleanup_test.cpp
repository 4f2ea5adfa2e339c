// Tests of the clean-up steps of a composed topology: splitting entities at vertices and
// boundaries, merging the corresponding vertices of merged edges, and removing lost and
// overlapping entities.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "composestepsfixtures.h"
#include "exception.h"
#include "virtualentity.h"
#include "virtualfixtures.h"

namespace {

using namespace qngeom;
using composetest::asComposed;
using composetest::at;
using composetest::segments;
using composetest::stateOf;
using composetest::texts;
using virtualtest::keyOf;
using virtualtest::TopoEditor;

VirtualEntPtr R(int r) { return std::make_shared<RealEnt>(r); }
VirtualEntPtr comp(const VirtualEntList& m, const std::vector<int>& d) { return std::make_shared<CompositeEnt>(m, d); }
VirtualEntPtr ign(const VirtualEntPtr& e) { return std::make_shared<IgnoEnt>(e); }
VirtualEntPtr coll(const VirtualEntPtr& e) { return std::make_shared<CollapsedEnt>(e); }
VirtualEntPtr mvtx(const VirtualEntList& m) { return std::make_shared<MergedVtx>(m); }
VirtualEntPtr medg(const VirtualEntList& m, const std::vector<int>& d) { return std::make_shared<MergedEdg>(m, d); }

// A 3-D topology of n real entities per dimension whose list of dimension d is list, the first
// physics of them physics entities.
struct HandTopo {
    HandTopo(int d, const VirtualEntList& list, int physics, int n = 20) : t(3) {
        for (int k = 0; k <= 3; ++k) t.numRealEnt[at(k)] = n;
        t.meshEnt[at(d)] = list;
        t.numPhysicsEnt[at(d)] = physics;
    }
    VirtualTopo t;
};

// --- Lost entities ---

TEST(VirtualComposeCleanup, RemoveLostEntDimDropsWhollyLostEntities) {
    // Physics: lost, kept composite, lost composite; mesh-control: kept; ignored: lost.
    HandTopo h(1, {R(-1), comp({R(3), R(4)}, {1, 1}), comp({R(-1), R(-1)}, {1, -1}), R(5), ign(R(-1))}, 3);
    h.t.meshEnt[1].insert(h.t.meshEnt[1].begin() + 3, std::make_shared<IgnoEnt>());
    // The empty ignored entity sits before a non-ignored one here only to show it is kept (an
    // entity without real entities is not lost).
    qnvec::Vector<int> map;
    h.t.removeLostEntDim(1, map);
    EXPECT_EQ(map, (qnvec::Vector<int>{-1, 0, -1, 1, 2}));
    EXPECT_EQ(texts(h.t, 1), (std::vector<std::string>{"Comp 2 Real 3 1 Real 4 1 ", "Igno - ", "Real 5 "}));
    EXPECT_EQ(h.t.numPhysicsEnt[1], 1);
}

TEST(VirtualComposeCleanup, RemoveLostEntKeepsPartlyLostDomainsAndRefusesPartlyLostEdges) {
    HandTopo dom(3, {comp({R(0), R(-1)}, {1, 1}), R(-1)}, 2);
    qnvec::Vector<int> map;
    dom.t.removeLostEntDim(3, map);
    EXPECT_EQ(map, (qnvec::Vector<int>{0, -1}));
    EXPECT_EQ(dom.t.meshEnt[3].size(), 1u);

    // An edge that lost one of its two real edges: nothing changes in any dimension.
    HandTopo edge(1, {comp({R(3), R(-1)}, {1, 1})}, 1);
    edge.t.meshEnt[0] = {R(-1), R(2)};
    edge.t.numPhysicsEnt[0] = 2;
    const auto before = stateOf(edge.t);
    std::vector<qnvec::Vector<int>> maps;
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { edge.t.removeLostEnt(maps); }, &file, &detail), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
    EXPECT_EQ(detail, "An entity lost some of its real entities.");
    EXPECT_EQ(stateOf(edge.t), before);

    edge.t.meshEnt[1] = {comp({R(3), R(4)}, {1, 1})};
    edge.t.removeLostEnt(maps);
    ASSERT_EQ(maps.size(), 4u);
    EXPECT_EQ(maps[0], (qnvec::Vector<int>{-1, 0}));
    EXPECT_EQ(maps[1], (qnvec::Vector<int>{0}));
    EXPECT_EQ(texts(edge.t, 0), (std::vector<std::string>{"Real 2 "}));
}

// --- Overlapping entities ---

TEST(VirtualComposeCleanup, RemoveOverlappingEntReducesSharedEntities) {
    struct Case {
        const char* name;
        int d;
        VirtualEntList list;
        int physics;
        std::set<int> collapsed;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        // Two inputs sharing a face: the later entity goes.
        {"same face twice", 2, {R(2), R(2), R(3)}, 3, {}, {"Real 2 ", "Real 3 "}},
        // The second input's face runs the other way: directions take no part.
        {"reversed copy", 2, {R(2), comp({R(2)}, {-1})}, 2, {}, {"Real 2 "}},
        // Equal sets, the later one also holds a collapsed edge: the earlier, plain one goes.
        {"later holds a collapsed edge", 1, {R(3), comp({R(3), coll(R(7))}, {1, 1})}, 2, {7},
         {"Comp 2 Real 3 1 Coll 1 Real 7 1 1 "}},
        {"earlier holds a collapsed edge", 1, {comp({R(3), coll(R(7))}, {1, 1}), R(3)}, 2, {7},
         {"Comp 2 Real 3 1 Coll 1 Real 7 1 1 "}},
        // An entity holding only collapsed real entities goes; several such never clash.
        {"only collapsed", 1, {coll(R(7)), R(2)}, 2, {7}, {"Real 2 "}},
        {"collapsed faces in the tail", 2, {R(1), ign(R(4)), ign(R(5))}, 1, {4, 5}, {"Real 1 "}},
        // A vertex inside a merged vertex of another entity: the single vertex goes, whether
        // the merged one comes first or last, and also where the two sets hash alike
        // ({1} and {0, 1} both give 1).
        {"merged vertex first", 0, {mvtx({R(4), R(5)}), R(5)}, 2, {}, {"MerV 2 Real 4 1 Real 5 1 "}},
        {"merged vertex last", 0, {R(5), mvtx({R(4), R(5)})}, 2, {}, {"MerV 2 Real 4 1 Real 5 1 "}},
        {"hashes alike", 0, {R(1), mvtx({R(0), R(1)})}, 2, {}, {"MerV 2 Real 0 1 Real 1 1 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandTopo h(c.d, c.list, c.physics);
        if (c.d == 1 || c.d == 2) h.t.collapsedEnt[at(c.d - 1)] = c.collapsed;
        h.t.removeOverlappingEnt();
        EXPECT_EQ(texts(h.t, c.d), c.kept);
        EXPECT_EQ(h.t.numPhysicsEnt[at(c.d)], std::min<int>(c.physics, static_cast<int>(c.kept.size())));
    }
}

TEST(VirtualComposeCleanup, RemoveOverlappingEntRefusals) {
    struct Case {
        const char* name;
        int d;
        VirtualEntList list;
        int physics;
        std::set<int> collapsed;
        std::string key, detail;
    };
    const auto mesh = [](const VirtualEntPtr& e) -> VirtualEntPtr { return std::make_shared<MeshKeepEnt>(e); };
    const std::string unsupported = "Unsupported_operation_on_virtual_geometry";
    const std::vector<Case> cases = {
        {"mesh control", 1, {R(2), mesh(R(2))}, 1, {}, unsupported, "Overlapping entities contain mesh control entities."},
        {"merged the other way", 1, {medg({R(3), R(4)}, {1, 1}), medg({R(4), R(3)}, {1, 1})}, 2, {}, unsupported,
         "Unsupported overlap of merged entities."},
        {"both hold collapsed edges", 1, {comp({R(3), coll(R(7))}, {1, 1}), comp({R(3), coll(R(8))}, {1, 1})}, 2,
         {7, 8}, unsupported, "Overlapping entities contain collapsed or merged entities."},
        {"edges overlapping in part", 1, {medg({R(3), R(4)}, {1, 1}), medg({R(4), R(5)}, {1, 1})}, 2, {}, unsupported,
         "Overlapping merged (removed) entities."},
        {"faces overlapping in part", 2, {comp({R(3), R(4)}, {1, 1}), comp({R(4), R(5)}, {1, 1})}, 2, {},
         "Tavrel_assertion_failure", "Entities overlap in part."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandTopo h(c.d, c.list, c.physics);
        // A dimension already handled must not change either.
        h.t.meshEnt[0] = {R(1), R(1)};
        h.t.numPhysicsEnt[0] = 2;
        if (c.d == 1 || c.d == 2) h.t.collapsedEnt[at(c.d - 1)] = c.collapsed;
        const auto before = stateOf(h.t);
        std::string file, detail;
        EXPECT_EQ(keyOf([&] { h.t.removeOverlappingEnt(); }, &file, &detail), c.key);
        EXPECT_EQ(file, "virtualtopo_csg");
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(stateOf(h.t), before);
    }
}

// --- Splitting edges at vertices ---

// The long edge of longEdgeBlock as one composite (edges chain[0..2], its inner vertices
// ignored), in the state of a composed topology.
struct LongEdge {
    LongEdge() : real(virtualtest::longEdgeBlock(&chain)), editor(*real), edgVtx(virtualtest::edgVtxOf(*real)) {
        inner = {edgVtx(1, at(chain[0])), edgVtx(1, at(chain[1]))};
        editor.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
        editor.ignore(0, {inner[0], inner[1]});
        asComposed(editor.topo());
        edge = composetest::holderOf(editor.topo(), 1, chain[0]);
    }
    VirtualTopo& t() { return editor.topo(); }
    std::vector<int> chain;
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    TopoEditor editor;
    Array<int, 2> edgVtx;
    std::vector<int> inner;
    int edge = -1;
};

TEST(VirtualComposeCleanup, SplitEdgesAtVerticesSplitsCompositesAtKeptVertices) {
    struct Case {
        const char* name;
        std::vector<int> kinds; // per inner vertex, -1 for none
        std::vector<std::set<int>> pieces; // chain positions of the pieces
    };
    const std::vector<Case> cases = {
        {"no kept vertex", {2, 2}, {{0, 1, 2}}},
        {"first inner vertex", {0, -1}, {{0}, {1, 2}}},
        {"second inner vertex", {2, 0}, {{0, 1}, {2}}},
        {"both", {0, 0}, {{0}, {1}, {2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LongEdge f;
        VirtualTopo::EntityKinds kinds;
        for (std::size_t k = 0; k < 2; ++k)
            if (c.kinds[k] != -1) kinds[f.inner[k]] = c.kinds[k];
        const int before = static_cast<int>(f.t().meshEnt[1].size());
        f.t().splitEdgesAtVertices(kinds, f.edgVtx);
        ASSERT_EQ(static_cast<int>(f.t().meshEnt[1].size()), before + static_cast<int>(c.pieces.size()) - 1);
        EXPECT_EQ(segments(f.t(), 1), std::string(f.t().meshEnt[1].size(), 'p'));
        for (const std::set<int>& piece : c.pieces) {
            std::set<int> reals;
            for (int k : piece) reals.insert(f.chain[at(k)]);
            const int holder = composetest::holderOf(f.t(), 1, *reals.begin());
            ASSERT_GE(holder, 0);
            EXPECT_EQ(composetest::realSets(f.t(), 1)[at(holder)], reals);
        }
        // The first piece keeps the composite's place.
        EXPECT_EQ(composetest::holderOf(f.t(), 1, f.chain[0]), f.edge);
    }
}

TEST(VirtualComposeCleanup, SplitEdgesAtVerticesVisitsAddedPiecesAndEnds) {
    // Split at the first inner vertex, the piece of chain[1] and chain[2] is added behind and
    // visited too: its real edges end at the kept vertex, but only at its own end, so it is not
    // split again and the loop ends.
    LongEdge f;
    f.t().splitEdgesAtVertices({{f.inner[0], 0}}, f.edgVtx);
    const int piece = composetest::holderOf(f.t(), 1, f.chain[1]);
    ASSERT_GE(piece, 0);
    EXPECT_TRUE(f.t().meshEnt[1][at(piece)]->isComposite());
    EXPECT_EQ(composetest::realSets(f.t(), 1)[at(piece)], (std::set<int>{f.chain[1], f.chain[2]}));
    const auto once = texts(f.t(), 1);
    // Running again over the split list changes nothing.
    f.t().splitEdgesAtVertices({{f.inner[0], 0}}, f.edgVtx);
    EXPECT_EQ(texts(f.t(), 1), once);
}

TEST(VirtualComposeCleanup, SplitEdgesAtVerticesAroundMeshControl) {
    struct Case {
        const char* name;
        int segment;  // where the composite sits: 0 physics, 1 mesh-control
        bool meshKeep; // the mesh-control composite is a MeshKeepEnt
        int kind;      // kind of the first inner vertex
        std::string detail;
        std::string segmentsAfter;
    };
    const std::vector<Case> cases = {
        {"physics edge at mesh-control vertex", 0, false, 1, "Intersection of edge with mesh control entity.", ""},
        {"mesh-control composite at physics vertex", 1, false, 0,
         "Partitioning of edge adjacent to mesh control vertex with vertex.", ""},
        {"mesh-keep edge at physics vertex", 1, true, 0, "", "mm"},
        {"mesh-keep edge at mesh-control vertex", 1, true, 1, "", "mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LongEdge f;
        VirtualEntPtr e = f.t().meshEnt[1][at(f.edge)];
        if (c.meshKeep) e = std::make_shared<MeshKeepEnt>(e);
        VirtualTopo t(3);
        t.numRealEnt = f.t().numRealEnt;
        t.addEnt(1, e, c.segment);
        const auto before = stateOf(t);
        std::string file, detail;
        const std::string key = keyOf([&] { t.splitEdgesAtVertices({{f.inner[0], c.kind}}, f.edgVtx); }, &file, &detail);
        if (c.detail.empty()) {
            EXPECT_EQ(key, "");
            EXPECT_EQ(segments(t, 1), c.segmentsAfter);
            for (const VirtualEntPtr& p : t.meshEnt[1]) EXPECT_TRUE(p->isMeshKeep());
        } else {
            EXPECT_EQ(key, "Unsupported_operation_on_virtual_geometry");
            EXPECT_EQ(file, "virtualtopo_csg");
            EXPECT_EQ(detail, c.detail);
            EXPECT_EQ(stateOf(t), before);
        }
    }
}

// --- Splitting faces and domains at a boundary ---

TEST(VirtualComposeCleanup, SplitEntAtBoundarySplitsEveryEntityPresentAtTheStart) {
    // A physics composite of faces 0 and 1, and an ignored composite of two other adjacent
    // faces last in the list: both are split across the edges between their faces. The
    // physics piece added must not push the ignored composite out of the entities visited.
    auto real = virtualtest::unitBox();
    const auto adj = real->getDomAdj();
    int a = 0, b = -1, c = -1, d = -1;
    for (int f = 1; f < 6 && b < 0; ++f)
        if (!composetest::edgesBetween(*real, a, f).empty()) b = f;
    for (int f = 1; f < 6 && d < 0; ++f)
        for (int g = f + 1; g < 6 && d < 0; ++g)
            if (f != b && g != b && !composetest::edgesBetween(*real, f, g).empty()) c = f, d = g;
    ASSERT_TRUE(b > 0 && d > 0);
    TopoEditor editor(*real);
    VirtualTopo& t = editor.topo();
    VirtualEntList faces;
    for (int f = 0; f < 6; ++f)
        if (f != a && f != b && f != c && f != d) faces.push_back(R(f));
    faces.insert(faces.begin(), comp({R(a), R(b)}, {1, 1}));
    t.meshEnt[2] = faces;
    t.numPhysicsEnt[2] = static_cast<int>(faces.size());
    t.addEnt(2, comp({R(c), R(d)}, {1, 1}), 2);
    asComposed(t);
    std::set<int> cut = composetest::edgesBetween(*real, a, b);
    for (int e : composetest::edgesBetween(*real, c, d)) cut.insert(e);
    t.splitEntAtBoundary(2, cut, *adj);
    // The first pieces keep their places; b is added behind the physics faces, d at the end.
    EXPECT_EQ(segments(t, 2), "ppppii");
    const auto sets = composetest::realSets(t, 2);
    ASSERT_EQ(sets.size(), 6u);
    EXPECT_EQ(sets[0], std::set<int>{a});
    EXPECT_EQ(sets[3], std::set<int>{b});
    EXPECT_EQ(sets[4], std::set<int>{c});
    EXPECT_EQ(sets[5], std::set<int>{d});
    EXPECT_TRUE(t.meshEnt[2][4]->isIgnored());

    // Not across the cut: nothing splits.
    const auto once = stateOf(t);
    t.splitEntAtBoundary(2, {}, *adj);
    EXPECT_EQ(stateOf(t), once);
}

// --- Ignored edges and faces where their neighbours change ---

TEST(VirtualComposeCleanup, SplitIgnoredEdgesWhereTheFacesBesideThemChange) {
    // An ignored composite of two box edges meeting at a corner: the faces beside them differ,
    // so it is split at the corner; with those faces made one composite face it is not.
    auto real = virtualtest::unitBox();
    const auto adj = real->getDomAdj();
    const Array<int, 2> edgVtx = virtualtest::edgVtxOf(*real);
    const auto& vtxEdg = adj->getAdjForDimPair(0, 1, MergeVoids);
    const int v = 0, e1 = vtxEdg[0][0].first, e2 = vtxEdg[0][1].first;
    const int d1 = edgVtx(1, at(e1)) == v ? 1 : -1, d2 = edgVtx(0, at(e2)) == v ? 1 : -1;
    for (bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "faces joined" : "faces apart");
        TopoEditor editor(*real);
        if (joined) {
            const std::vector<int> around = composetest::facesAt(*real, v);
            VirtualTopo::Group g;
            for (int f : around) g.push_back({f, 1});
            editor.composite(2, g);
        }
        editor.composite(1, {{e1, d1}, {e2, d2}});
        editor.ignore(1, {composetest::holderOf(editor.topo(), 1, e1)});
        VirtualTopo& t = editor.topo();
        asComposed(t);
        const int ignored = static_cast<int>(t.meshEnt[1].size());
        t.splitIgnoredEdges(*adj, edgVtx, composetest::allOfKind(*real, 2, 0), {}, {});
        EXPECT_EQ(static_cast<int>(t.meshEnt[1].size()), joined ? ignored : ignored + 1);
        EXPECT_EQ(segments(t, 1), std::string(at(t.numPhysicsEnt[1]), 'p') + (joined ? "i" : "ii"));
    }
}

TEST(VirtualComposeCleanup, SplitIgnoredEdgesWhereTheDomainsBesideThemChange2D) {
    // Two squares side by side: the bottom edges of both joined and ignored are split at the
    // vertex between them unless the squares are one composite domain.
    auto real = virtualtest::twoRectangles();
    const auto adj = real->getDomAdj();
    const Array<int, 2> edgVtx = virtualtest::edgVtxOf(*real);
    for (bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "domains joined" : "domains apart");
        TopoEditor editor(*real);
        if (joined) editor.composite(2, {{0, 1}, {1, 1}});
        editor.composite(1, {{0, 1}, {1, 1}});
        editor.ignore(1, {0});
        VirtualTopo& t = editor.topo();
        asComposed(t);
        t.splitIgnoredEdges(*adj, edgVtx, {}, {}, {});
        EXPECT_EQ(composetest::realSets(t, 1).back(), joined ? (std::set<int>{0, 1}) : (std::set<int>{1}));
        EXPECT_EQ(t.numPhysicsEnt[1], 5);
    }
}

TEST(VirtualComposeCleanup, SplitIgnoredFacesWhereTheDomainsBesideThemChange) {
    // The bottoms of two boxes sharing a face, joined and ignored: split along the edge between
    // them unless the two boxes are one composite domain.
    auto real = virtualtest::twoBoxes();
    const auto adj = real->getDomAdj();
    const auto& domFac = adj->getAdjForDimPair(3, 2, MergeVoids);
    int a = -1, b = -1;
    for (const auto& fa : domFac[1])
        for (const auto& fb : domFac[2])
            if (fa.first != fb.first && a < 0 && !composetest::edgesBetween(*real, fa.first, fb.first).empty() &&
                composetest::edgesBetween(*real, fa.first, fb.first).size() == 1)
                a = fa.first, b = fb.first;
    ASSERT_GE(a, 0);
    for (bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "domains joined" : "domains apart");
        TopoEditor editor(*real);
        if (joined) editor.composite(3, {{0, 1}, {1, 1}});
        editor.composite(2, {{std::min(a, b), 1}, {std::max(a, b), 1}});
        editor.ignore(2, {std::min(a, b)});
        VirtualTopo& t = editor.topo();
        asComposed(t);
        t.splitIgnoredFaces(*adj);
        const auto sets = composetest::realSets(t, 2);
        if (joined) {
            EXPECT_EQ(sets.back(), (std::set<int>{a, b}));
        } else {
            EXPECT_EQ(sets[sets.size() - 2], (std::set<int>{std::min(a, b)}));
            EXPECT_EQ(sets.back(), (std::set<int>{std::max(a, b)}));
            EXPECT_EQ(segments(t, 2).substr(sets.size() - 2), "ii");
        }
    }
}

// --- Merged edges split at corresponding points ---

// Two coinciding edges merged (member A of real edges 0 and 1 through vertex 1, member B of
// real edges 2 and 3 through vertex 4), their ends merged already (vertices 0 with 3, 2 with
// 5), the new vertices 1 and 4 apart; real edge 4 joins vertices 1 and 4.
struct SplitMerged {
    SplitMerged() : t(3) {
        t.numRealEnt = qnvec::Vector<int>{6, 5, 1, 1};
        edgVtx.resize(2, 5);
        const int ends[5][2] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {1, 4}};
        for (int e = 0; e < 5; ++e) edgVtx(0, at(e)) = ends[e][0], edgVtx(1, at(e)) = ends[e][1];
        t.meshEnt[0] = {mvtx({R(0), R(3)}), R(1), R(4), mvtx({R(2), R(5)})};
        t.numPhysicsEnt[0] = 4;
        t.meshEnt[1] = {medg({comp({R(0), R(1)}, {1, 1}), comp({R(2), R(3)}, {1, 1})}, {1, 1}), R(4)};
        t.numPhysicsEnt[1] = 2;
    }
    VirtualTopo t;
    Array<int, 2> edgVtx;
};

TEST(VirtualComposeCleanup, MergeVerticesOfMergedEdgesMergesCorrespondingVertices) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "vertex 1 ignored" : "vertex 1 physics");
        SplitMerged f;
        if (hidden) {
            f.t.meshEnt[0] = {mvtx({R(0), R(3)}), R(4), mvtx({R(2), R(5)}), ign(R(1))};
            f.t.numPhysicsEnt[0] = 3;
        }
        std::map<int, int> groups;
        f.t.mergeVerticesOfMergedEdges(groups, f.edgVtx);
        EXPECT_EQ(groups, (std::map<int, int>{{0, 0}, {3, 0}, {1, 1}, {4, 1}, {2, 2}, {5, 2}}));
        const std::string merged = "MerV 2 Real 1 1 Real 4 1 ";
        EXPECT_EQ(texts(f.t, 0)[hidden ? 3 : 1], hidden ? "Igno " + merged : merged);

        // The edge between the two vertices of one group collapses, the rest stay.
        f.t.collapseEdgesAtMergedVtx(f.edgVtx, groups);
        EXPECT_EQ(f.t.collapsedEnt[0], (std::set<int>{4}));
        EXPECT_TRUE(f.t.meshEnt[1][1]->isCollapsed());
        EXPECT_FALSE(f.t.meshEnt[1][0]->hasCollapsedRealEnt());

        // The single vertex 4 then overlaps the merged one and goes.
        f.t.removeOverlappingEnt();
        EXPECT_EQ(composetest::holderOf(f.t, 0, 4), composetest::holderOf(f.t, 0, 1));
    }
}

TEST(VirtualComposeCleanup, MergeVerticesOfMergedEdgesWithoutPartsOrHolder) {
    {
        // A composite whose only member is a collapsed merged edge has merged real edges but no
        // part.
        SplitMerged f;
        f.t.meshEnt[1] = {comp({coll(medg({R(0), R(2)}, {1, 1}))}, {1})};
        std::map<int, int> groups;
        std::string file;
        EXPECT_EQ(keyOf([&] { f.t.mergeVerticesOfMergedEdges(groups, f.edgVtx); }, &file), "Internal_geometry_error");
        EXPECT_EQ(file, "virtualtopo_csg");
    }
    {
        // No vertex entity holds vertex 1.
        SplitMerged f;
        f.t.meshEnt[0].erase(f.t.meshEnt[0].begin() + 1);
        f.t.numPhysicsEnt[0] = 3;
        std::map<int, int> groups;
        std::string file;
        EXPECT_EQ(keyOf([&] { f.t.mergeVerticesOfMergedEdges(groups, f.edgVtx); }, &file), "Tavrel_assertion_failure");
        EXPECT_EQ(file, "virtualtopo_csg");
    }
    {
        // Vertex groups that name no edge's two ends collapse nothing.
        SplitMerged f;
        const auto before = stateOf(f.t);
        f.t.collapseEdgesAtMergedVtx(f.edgVtx, {{0, 0}, {2, 1}});
        f.t.collapseEdgesAtMergedVtx(f.edgVtx, {});
        EXPECT_EQ(stateOf(f.t), before);
    }
}

TEST(VirtualComposeCleanup, IndicesOutsideTheResultAreRefused) {
    LongEdge f;
    Array<int, 2> shortVtx(2, 1);
    shortVtx(0, 0) = 0;
    shortVtx(1, 0) = 1;
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { f.t().splitEdgesAtVertices({{f.inner[0], 0}}, shortVtx); }, &file, &detail),
              "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "The index lies outside the real result's lists.");

    // A part of a merged edge on a real edge the edge-vertex array does not have.
    SplitMerged m;
    Array<int, 2> fewer(2, 3);
    for (int e = 0; e < 3; ++e) fewer(0, at(e)) = m.edgVtx(0, at(e)), fewer(1, at(e)) = m.edgVtx(1, at(e));
    std::map<int, int> groups;
    EXPECT_EQ(keyOf([&] { m.t.mergeVerticesOfMergedEdges(groups, fewer); }, &file, &detail), "Tavrel_assertion_failure");
    EXPECT_EQ(file, "virtualtopo_csg");
}

} // namespace
