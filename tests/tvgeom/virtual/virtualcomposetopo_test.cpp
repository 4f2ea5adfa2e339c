// Tests of composing virtual topologies over the real result of a Boolean operation, at the
// topology: the merge of input lists by segment, entity maps, merged edges split in part, the
// check of collapsed faces, the kinds of real entities and the domains that no input gave.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "prop.h"
#include "virtualcsgfixtures.h"
#include "virtualentity.h"
#include "virtualfixtures.h"

namespace {

using qngeom::CompositeEnt;
using qngeom::RealEnt;
using qngeom::RealEntList;
using qngeom::VirtualEntList;
using qngeom::VirtualTopo;
using qnvec::DVec3;
using virtualtest::edgeBetween;
using virtualtest::keyOf;
using virtualtest::TopoEditor;
using EntityMaps = VirtualTopo::EntityMaps;
using Maps = VirtualTopo::InputEntityMaps;

class VirtualComposeTopo : public testing::Test {
protected:
    void SetUp() override { parttest::init(); }
};

// The identity entity maps of g: every real entity onto itself, forwards.
EntityMaps identityMaps(const Geom& g) {
    EntityMaps m(static_cast<std::size_t>(g.getSdim() + 1));
    for (int d = 0; d <= g.getSdim(); ++d)
        for (int r = 0; r < g.getNumEnt(d); ++r) m[static_cast<std::size_t>(d)].push_back({{r, qngeom::Forward}});
    return m;
}

// Maps of g with every image empty.
EntityMaps emptyMaps(const Geom& g) {
    EntityMaps m(static_cast<std::size_t>(g.getSdim() + 1));
    for (int d = 0; d <= g.getSdim(); ++d) m[static_cast<std::size_t>(d)].resize(static_cast<std::size_t>(g.getNumEnt(d)));
    return m;
}

// The text of every entity of meshEnt[d].
std::string textOf(const VirtualTopo& t, int d) {
    std::string out;
    for (const auto& e : t.meshEnt[static_cast<std::size_t>(d)]) e->writeText(out);
    return out;
}

// Composes inputs over real by grouping without imprint: the merge of the inputs, the
// merged-edge partitioning, the collapsed-face check and the domains, and nothing more.
struct Composed {
    std::shared_ptr<VirtualTopo> topo = std::make_shared<VirtualTopo>(3);
    std::shared_ptr<qngeom::GeomAssoc> assoc;
};
Composed groupOver(GeomRealCopyWrapper& real, const std::vector<std::shared_ptr<VirtualTopo>>& inputs, Maps& maps) {
    Composed c;
    qnbase::Prop none;
    c.assoc = c.topo->composeVirtTopo(inputs, real, true, false, false, none, maps);
    return c;
}

std::shared_ptr<VirtualTopo> identityTopo(const Geom& g) {
    auto t = std::make_shared<VirtualTopo>();
    t->init(g);
    return t;
}

// --- Merge of the inputs ---

TEST_F(VirtualComposeTopo, AppendKeepsEachSegmentInInputOrder) {
    const auto box = virtualtest::unitBox();
    // This list: physics 0 1, mesh-control 2, ignored 3; the other: physics 0, mesh-control 1 2,
    // ignored 3.
    TopoEditor own(*box), other(*box);
    own.ignore(0, {3, 4, 5, 6, 7});
    own.topo().meshEnt[0].resize(4);
    own.topo().numPhysicsEnt[0] = 2;
    own.topo().meshEnt[0][2] = std::make_shared<qngeom::MeshKeepEnt>(std::make_shared<RealEnt>(2));
    other.ignore(0, {3, 4, 5, 6, 7});
    other.topo().meshEnt[0].resize(4);
    other.topo().numPhysicsEnt[0] = 1;
    other.topo().meshEnt[0][1] = std::make_shared<qngeom::MeshKeepEnt>(std::make_shared<RealEnt>(1));
    other.topo().meshEnt[0][2] = std::make_shared<qngeom::MeshKeepEnt>(std::make_shared<RealEnt>(2));
    const VirtualEntList a = own.topo().meshEnt[0], b = other.topo().meshEnt[0];

    VirtualTopo& t = own.topo();
    t.appendEntList(0, 1, 3, b);
    const VirtualEntList expected{a[0], a[1], b[0], a[2], b[1], b[2], a[3], b[3]};
    EXPECT_EQ(t.meshEnt[0], expected);
    EXPECT_EQ(t.numPhysicsEnt[0], 3);
    EXPECT_EQ(t.getNEntMesh(0), 6);
    EXPECT_EQ(keyOf([&] { t.appendEntList(0, 2, 1, b); }), "Tavrel_assertion_failure");
}

TEST_F(VirtualComposeTopo, TwoPlainInputsGiveOneRealEntPerInputEntityInInputOrder) {
    // Two boxes grouped into the real parts of one geometry: input 1's entities follow input
    // 0's in the result's numbering.
    const auto result = virtualtest::twoBoxes();
    const auto box = virtualtest::unitBox();
    Maps maps{emptyMaps(*box), emptyMaps(*box)};
    for (int d = 0; d <= 3; ++d)
        for (int r = 0; r < box->getNumEnt(d); ++r) {
            const int n = result->getNumEnt(d);
            maps[0][static_cast<std::size_t>(d)][static_cast<std::size_t>(r)] = {{r % n, qngeom::Forward}};
            maps[1][static_cast<std::size_t>(d)][static_cast<std::size_t>(r)] = {{(n - 1 - r % n + n) % n, qngeom::Forward}};
        }
    GeomRealCopyWrapper real(*result);
    const Composed c = groupOver(real, {identityTopo(*box), identityTopo(*box)}, maps);
    for (int d = 0; d <= 3; ++d) {
        SCOPED_TRACE("dimension " + std::to_string(d));
        const auto& list = c.topo->meshEnt[static_cast<std::size_t>(d)];
        ASSERT_EQ(static_cast<int>(list.size()), 2 * box->getNumEnt(d));
        EXPECT_EQ(c.topo->numPhysicsEnt[static_cast<std::size_t>(d)], 2 * box->getNumEnt(d));
        for (std::size_t i = 0; i < list.size(); ++i) {
            ASSERT_TRUE(list[i]->isRealEnt());
            const int r = static_cast<int>(i % static_cast<std::size_t>(box->getNumEnt(d)));
            const auto& image = maps[i < list.size() / 2 ? 0 : 1][static_cast<std::size_t>(d)][static_cast<std::size_t>(r)];
            EXPECT_EQ(list[i]->getRealEntIx(), image[0].first);
        }
    }
    EXPECT_FALSE(real.hasCopy());
}

// --- Entity maps ---

TEST_F(VirtualComposeTopo, EntityMapsTurnSplitAndReversedEntitiesIntoComposites) {
    const auto box = virtualtest::unitBox();
    struct Case {
        const char* name;
        int d;
        RealEntList image;  // of real entity 0
        std::string text;   // of the entity that held real entity 0
    };
    const Case cases[] = {
        {"kept", 1, {{0, qngeom::Forward}}, "Real 0 "},
        {"renumbered", 1, {{5, qngeom::Forward}}, "Real 5 "},
        {"lost", 2, {}, "Real -1 "},
        {"reversed", 2, {{3, qngeom::Reverse}}, "Comp 1 Real 3 -1 "},
        {"split", 1, {{0, qngeom::Forward}, {12, qngeom::Reverse}}, "Comp 2 Real 0 1 Real 12 -1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor editor(*box);
        EntityMaps maps = identityMaps(*box);
        maps[static_cast<std::size_t>(c.d)][0] = c.image;
        editor.topo().applyEntityMaps(maps);
        std::string text;
        editor.topo().meshEnt[static_cast<std::size_t>(c.d)][0]->writeText(text);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(editor.topo().changed);
    }
}

TEST_F(VirtualComposeTopo, EntityMapsReachMembersAndCollapsedSets) {
    const auto box = virtualtest::unitBox();
    TopoEditor editor(*box);
    editor.composite(1, {{0, 1}, {1, 1}});
    editor.topo().collapsedEnt[1] = {2};
    EntityMaps maps = identityMaps(*box);
    maps[1][1] = {{1, qngeom::Forward}, {13, qngeom::Forward}};
    maps[2][2] = {{7, qngeom::Forward}};
    editor.topo().applyEntityMaps(maps);
    std::string text;
    editor.topo().meshEnt[1][0]->writeText(text);
    EXPECT_EQ(text, "Comp 2 Real 0 1 Comp 2 Real 1 1 Real 13 1 1 ");
    EXPECT_EQ(editor.topo().collapsedEnt[1], (std::set<int>{7}));
}

TEST_F(VirtualComposeTopo, EntityMapsRefuseBeforeAnythingChanges) {
    const auto box = virtualtest::unitBox();
    struct Case {
        const char* name;
        std::function<void(TopoEditor&, EntityMaps&)> setup;
        std::string key, file, detail;
    };
    const Case cases[] = {
        {"a collapsed edge split",
         [](TopoEditor& e, EntityMaps& m) {
             e.topo().collapsedEnt[0] = {4};
             m[1][4] = {{4, qngeom::Forward}, {12, qngeom::Forward}};
         },
         "Unsupported_operation_on_virtual_geometry", "virtualtopo", "Partitioning of collapsed edge."},
        {"a map too short", [](TopoEditor&, EntityMaps& m) { m[2].resize(3); }, "Tavrel_assertion_failure",
         "virtualtopo", ""},
        {"a collapsed entity past the map", [](TopoEditor& e, EntityMaps&) { e.topo().collapsedEnt[1] = {40}; },
         "Tavrel_assertion_failure", "virtualtopo", ""},
        {"a negative image", [](TopoEditor&, EntityMaps& m) { m[1][2] = {{-3, qngeom::Forward}}; },
         "Tavrel_assertion_failure", "virtualtopo", ""},
        {"more dimensions than the topology", [](TopoEditor&, EntityMaps& m) { m.emplace_back(); },
         "Tavrel_assertion_failure", "virtualtopo", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor editor(*box);
        EntityMaps maps = identityMaps(*box);
        maps[0][0] = {{1, qngeom::Forward}};  // a change that must not happen first
        c.setup(editor, maps);
        const std::string before = textOf(editor.topo(), 0) + textOf(editor.topo(), 1) + textOf(editor.topo(), 2);
        std::string file, detail;
        EXPECT_EQ(keyOf([&] { editor.topo().applyEntityMaps(maps); }, &file, &detail), c.key);
        EXPECT_EQ(file, c.file);
        if (!c.detail.empty()) {
            EXPECT_EQ(detail, c.detail);
        }
        EXPECT_EQ(textOf(editor.topo(), 0) + textOf(editor.topo(), 1) + textOf(editor.topo(), 2), before);
    }
    // A vertex mapped onto two vertices cannot be one vertex.
    TopoEditor editor(*box);
    EntityMaps maps = identityMaps(*box);
    maps[0][3] = {{3, qngeom::Forward}, {8, qngeom::Forward}};
    std::string file;
    EXPECT_EQ(keyOf([&] { editor.topo().applyEntityMaps(maps); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualentity");
}

// --- Merged edges split in part ---

// The unit box with its edges 0-1 (a) and 2-3 (b) merged into one edge (b removed), and the
// result of an operation that split a at the given relative positions.
struct MergedCase {
    std::shared_ptr<qntavrel::Tavrel3Part> input = virtualtest::unitBox();
    int a = -1, b = -1;
    std::shared_ptr<VirtualTopo> topo;
    std::shared_ptr<qntavrel::Tavrel3Part> result;
    Maps maps;

    MergedCase(const std::vector<double>& cuts, int bDirection) {
        a = edgeBetween(input->table(), 0, 1);
        b = edgeBetween(input->table(), 2, 3);
        TopoEditor editor(*input);
        editor.merge(1, {a, b}, {1, bDirection});
        topo = std::make_shared<VirtualTopo>(editor.topo());
        result = virtualtest::unitBox();
        std::vector<int> vertices, edges;
        if (!cuts.empty()) result->partitionEdgeFromParam(a, cuts, true, vertices, edges);
        maps = {identityMaps(*input)};
        RealEntList pieces;
        for (int e : edges.empty() ? std::vector<int>{a} : edges) pieces.emplace_back(e, qngeom::Forward);
        maps[0][1][static_cast<std::size_t>(a)] = pieces;
    }
};

TEST_F(VirtualComposeTopo, MergedEdgePartnersAreCutWhereTheSplitMemberWasCut) {
    struct Case {
        const char* name;
        std::vector<double> cuts;
        int bDirection;
        std::vector<double> expected;  // positions of b's new vertices along b
    };
    const Case cases[] = {
        {"1:3", {0.25}, 1, {0.25}},
        {"1:3, the partner running the other way", {0.25}, -1, {0.75}},
        {"three equal pieces", {1.0 / 3, 2.0 / 3}, 1, {1.0 / 3, 2.0 / 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MergedCase m(c.cuts, c.bDirection);
        const auto inputBefore = textOf(*m.topo, 1);
        GeomRealCopyWrapper real(*m.result);
        const int edgesBefore = m.result->getNumEdg(), vertsBefore = m.result->getNumVtx();
        const Composed composed = groupOver(real, {m.topo}, m.maps);
        ASSERT_TRUE(real.hasCopy());
        const Geom& after = real.geomReal().geomReal();
        const int added = static_cast<int>(c.expected.size());
        EXPECT_EQ(after.getNumEdg(), edgesBefore + added);
        EXPECT_EQ(after.getNumVtx(), vertsBefore + added);
        EXPECT_EQ(m.result->getNumEdg(), edgesBefore);  // the real result itself is not changed
        // The partner's map lists its pieces, ascending along it.
        const RealEntList& pieces = m.maps[0][1][static_cast<std::size_t>(m.b)];
        ASSERT_EQ(static_cast<int>(pieces.size()), added + 1);
        EXPECT_EQ(pieces[0].first, m.b);
        // The new vertices lie at the positions along b = (0, 1, 0) -> (1, 1, 0).
        std::vector<double> xs;
        Array<double, 2> coords;
        after.getVtxCoord(coords);
        for (int v = vertsBefore; v < after.getNumVtx(); ++v) {
            EXPECT_NEAR(coords(1, v), 1.0, 1e-12);
            xs.push_back(coords(0, v));
        }
        std::sort(xs.begin(), xs.end());
        ASSERT_EQ(xs.size(), c.expected.size());
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.expected[i], 1e-9);
        // The association: every old edge onto itself, the new pieces from b.
        const auto& edges = composed.assoc->getAssocMapRef(1);
        EXPECT_EQ(edges.getM(), edgesBefore + added);
        EXPECT_EQ(edges.getN(), edgesBefore);
        EXPECT_EQ(textOf(*m.topo, 1), inputBefore);
    }
}

TEST_F(VirtualComposeTopo, MergedEdgeMembersSplitDifferentlyAreRefused) {
    MergedCase m({0.5}, 1);
    m.maps[0][1][static_cast<std::size_t>(m.b)] = {{m.b, qngeom::Forward}, {4, qngeom::Forward}, {5, qngeom::Forward}};
    GeomRealCopyWrapper real(*m.result);
    std::string file, detail;
    EXPECT_EQ(keyOf([&] { groupOver(real, {m.topo}, m.maps); }, &file, &detail),
              "Unsupported_operation_on_virtual_geometry");
    EXPECT_EQ(file, "virtualtopo_csg");
    EXPECT_EQ(detail, "Unsupported partitioning of merged edge.");
    EXPECT_FALSE(real.hasCopy());
}

TEST_F(VirtualComposeTopo, InTwoDimensionsMergedEdgesAreNotPartitioned) {
    // The rectangle's bottom and top merged; the operation split the bottom in two.
    const auto input = virtualtest::rectangle();
    TopoEditor editor(*input);
    editor.merge(1, {0, 2}, {1, -1});
    const auto result = virtualtest::rectangle();
    std::vector<int> vertices, edges;
    result->partitionEdgeFromParam(0, {0.25}, true, vertices, edges);
    Maps maps{identityMaps(*input)};
    maps[0][1][0] = {{edges.at(0), qngeom::Forward}, {edges.at(1), qngeom::Forward}};
    GeomRealCopyWrapper real(*result);
    VirtualTopo t(2);
    qnbase::Prop none;
    const auto assoc = t.composeVirtTopo({std::make_shared<VirtualTopo>(editor.topo())}, real, true, false, false,
                                         none, maps);
    EXPECT_FALSE(real.hasCopy());
    EXPECT_EQ(maps[0][1][2].size(), 1u);
    EXPECT_EQ(assoc->getAssocMapRef(1).getM(), result->getNumEdg());
    EXPECT_EQ(assoc->getAssocMapRef(1).getN(), result->getNumEdg());
}

// --- Collapsed faces ---

TEST_F(VirtualComposeTopo, CollapsedFacesTouchedByAnotherInputAreRefused) {
    // Input 0 is the box with its bottom face (4) collapsed; input 1 reaches the result only
    // where a case sends its entities.
    const auto box = virtualtest::unitBox();
    const int bottom = 4, edge = edgeBetween(box->table(), 0, 1);
    const int side = edgeBetween(box->table(), 0, 2);
    struct Case {
        const char* name;
        std::function<void(Maps&)> reach;
        std::string key, detail;
        bool merged = false;  // input 0 merges edges 0-1 and 2-3 of the face
    };
    const Case cases[] = {
        {"nothing of input 1 on the face", [](Maps&) {}, "", ""},
        {"an edge of input 1 joining two vertices that collapse together",
         [&](Maps& m) {
             m[0][1][static_cast<std::size_t>(side)].clear();
             m[1][1][0] = {{side, qngeom::Forward}};
         },
         "", "", true},
        {"the same edge without the merge",
         [&](Maps& m) {
             m[0][1][static_cast<std::size_t>(side)].clear();
             m[1][1][0] = {{side, qngeom::Forward}};
         },
         "Unsupported_operation_on_virtual_geometry", "Unsupported partitioning of collapsed face."},
        {"an edge of input 1 on the face",
         [&](Maps& m) {
             m[0][1][static_cast<std::size_t>(edge)].clear();
             m[1][1][0] = {{edge, qngeom::Forward}};
         },
         "Unsupported_operation_on_virtual_geometry", "Unsupported partitioning of collapsed face."},
        {"a vertex of input 1 on the face", [&](Maps& m) { m[1][0][5] = {{0, qngeom::Forward}}; },
         "Unsupported_operation_on_virtual_geometry", "Unsupported intersection of collapsed face."},
        {"both inputs' faces", [&](Maps& m) { m[1][2][0] = {{bottom, qngeom::Forward}}; },
         "Unsupported_operation_on_virtual_geometry", "Overlapping collapsed faces."},
        {"an edge of both inputs",
         [&](Maps& m) { m[1][1][0] = {{edge, qngeom::Forward}}; }, "Unsupported_operation_on_virtual_geometry",
         "Overlapping merged edges."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor editor(*box);
        if (c.merged) editor.merge(1, {edge, edgeBetween(box->table(), 2, 3)});
        editor.topo().collapsedEnt[1] = {bottom};
        Maps maps{identityMaps(*box), emptyMaps(*box)};
        c.reach(maps);
        const auto result = virtualtest::unitBox();
        GeomRealCopyWrapper real(*result);
        std::string file, detail;
        const std::string key = keyOf(
            [&] { groupOver(real, {std::make_shared<VirtualTopo>(editor.topo()), identityTopo(*box)}, maps); }, &file,
            &detail);
        EXPECT_EQ(key, c.key);
        if (!c.key.empty()) {
            EXPECT_EQ(file, "virtualtopo_csg");
            EXPECT_EQ(detail, c.detail);
        }
    }
}

// --- Kinds ---

TEST_F(VirtualComposeTopo, KindsFollowTheSegmentOfTheFirstHolder) {
    const auto box = virtualtest::unitBox();
    // Edges: physics 0, 1, 2, 4, mesh-control 5, ignored 3; the rest held by nothing.
    VirtualTopo t(3);
    t.numRealEnt = {8, 12, 6, 1};
    for (int r : {0, 1, 2, 4}) t.meshEnt[1].push_back(std::make_shared<RealEnt>(r));
    t.meshEnt[1].push_back(std::make_shared<qngeom::MeshKeepEnt>(std::make_shared<RealEnt>(5)));
    t.meshEnt[1].push_back(std::make_shared<qngeom::IgnoEnt>(std::make_shared<RealEnt>(3)));
    t.numPhysicsEnt[1] = 4;
    VirtualTopo::KindMap kinds;
    t.getEntKinds(1, {}, kinds);
    EXPECT_EQ(kinds, (VirtualTopo::KindMap{{0, 0}, {1, 0}, {2, 0}, {3, 2}, {4, 0}, {5, 1}}));
    // An imprint component takes its best member's kind, members without one included.
    t.getEntKinds(1, {{3, 5}, {7, 9}}, kinds);
    EXPECT_EQ(kinds, (VirtualTopo::KindMap{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {7, 2}, {9, 2}}));

    // A vertex merged away (1 into 0) that another input's entity holds on its own.
    VirtualTopo merged(3);
    merged.numRealEnt = {8, 12, 6, 1};
    merged.meshEnt[0].push_back(std::make_shared<qngeom::MergedVtx>(
        VirtualEntList{std::make_shared<RealEnt>(0), std::make_shared<RealEnt>(1)}));
    for (int r = 2; r < 8; ++r) merged.meshEnt[0].push_back(std::make_shared<RealEnt>(r));
    merged.meshEnt[0].push_back(std::make_shared<RealEnt>(1));
    merged.numPhysicsEnt[0] = 8;
    std::string detail;
    EXPECT_EQ(keyOf([&] { merged.getEntKinds(0, {}, kinds); }, nullptr, &detail),
              "Unsupported_operation_on_virtual_geometry");
    EXPECT_EQ(detail, "Intersection with merged (removed) vertex.");
}

// --- Domains no input gave ---

TEST_F(VirtualComposeTopo, NewDomainsArePhysicsCollapsedJoinedOrOpen) {
    // The result holds two boxes side by side sharing face 1 (x = 1); the input box reaches
    // the first (or, where a case says, neither) domain.
    const auto result = virtualtest::twoBoxes();
    const auto box = virtualtest::unitBox();
    struct Case {
        const char* name;
        std::function<void(TopoEditor&, EntityMaps&)> setup;
        std::string domains;      // texts of the result's domains
        std::set<int> collapsed;  // collapsed real domains
    };
    const Case cases[] = {
        {"a cavity is a new physics domain", [](TopoEditor&, EntityMaps&) {}, "Real 0 Real 1 ", {}},
        {"a region bounded by collapsed faces is collapsed",
         [&](TopoEditor& e, EntityMaps& m) {
             // The input's faces are sent onto the second box's boundary and collapsed there.
             const int second[6] = {1, 6, 7, 8, 9, 10};
             for (int f = 0; f < 6; ++f) m[2][static_cast<std::size_t>(f)] = {{second[f], qngeom::Forward}};
             e.topo().collapsedEnt[1] = {0, 1, 2, 3, 4, 5};
         },
         "Real 0 ", {1}},
        {"two regions joined through an ignored face are one composite",
         [](TopoEditor& e, EntityMaps& m) {
             m[3][0].clear();
             e.ignore(2, {1});
         },
         // The box's own domain, lost, stays for the clean-up a composition with inputs runs.
         "Real -1 Comp 2 Real 0 1 Real 1 1 ", {}},
        {"a region open to the exterior through an ignored face has none",
         [&](TopoEditor& e, EntityMaps& m) {
             m[2][0] = {{6, qngeom::Forward}};  // an outer face of the second box
             e.ignore(2, {0});
         },
         "Real 0 ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor editor(*box);
        EntityMaps maps = identityMaps(*box);
        c.setup(editor, maps);
        Maps all{maps};
        GeomRealCopyWrapper real(*result);
        // Through the composition without inputs (a solidify) the box's own topology is
        // carried over, without the collapsed-face check that a second box's edges on
        // collapsed faces would fail.
        Composed composed;
        composed.topo = std::make_shared<VirtualTopo>(editor.topo());
        qnbase::Prop none;
        std::string file, detail;
        ASSERT_EQ(keyOf([&] { composed.topo->composeVirtTopo({}, real, false, false, true, none, all); }, &file,
                        &detail),
                  "")
            << file << ": " << detail;
        std::string domains;
        for (const auto& e : composed.topo->meshEnt[3]) domains += e->isIgnored() ? "" : [&] {
            std::string t;
            e->writeText(t);
            return t;
        }();
        EXPECT_EQ(domains, c.domains);
        EXPECT_EQ(composed.topo->collapsedEnt[2], c.collapsed);
    }
}

TEST_F(VirtualComposeTopo, WithoutInputsTheOwnTopologyIsCarriedOverAndNoFaceChecked) {
    // A solidified box whose collapsed bottom face no input can touch: carried over through
    // its own maps, the filled region added, and the collapsed face not checked.
    const auto box = virtualtest::unitBox();
    const auto result = virtualtest::twoBoxes();
    TopoEditor editor(*box);
    editor.topo().collapsedEnt[1] = {4};
    VirtualTopo& t = editor.topo();
    Maps maps{identityMaps(*box)};
    maps[0][2][4] = {{9, qngeom::Forward}};
    GeomRealCopyWrapper real(*result);
    qnbase::Prop none;
    EXPECT_EQ(keyOf([&] { t.composeVirtTopo({}, real, false, false, true, none, maps); }), "");
    EXPECT_EQ(t.collapsedEnt[1], (std::set<int>{9}));
    EXPECT_EQ(t.numRealEnt[3], 2);
    EXPECT_EQ(textOf(t, 3), "Real 0 Real 1 ");
    EXPECT_GE(VirtualTopo::fullCompositionCount(), 1);
}

} // namespace
