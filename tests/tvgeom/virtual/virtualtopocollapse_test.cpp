// Tests of the collapse and merge primitives of the virtual topology: the checks of a collapse
// (allowed edges, mesh-control refusals, faces and domains that collapse, edges that would
// become closed), the merges of vertices and edges, collapsed entities and the application of
// an edge or face collapse, each result also checked against the real entities the virtual
// entities held before.
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collapsefixtures.h"
#include "domadj.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "virtualentity.h"
#include "virtualfixtures.h"
#include "virtualpeers.h"

namespace {

using namespace qngeom;
using virtualtest::edgeBetween;
using virtualtest::TopoEditor;
using qnvec::DVec3;
using qntavrel::Part3Table;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

const std::string kMeshKey =
    "Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities";
const std::string kInvalid = "The_operation_resulted_in_an_invalid_geometry";

// A thrown failure as key, file, detail and parameters; key empty when nothing was thrown.
struct Failure {
    std::string key, file, detail;
    std::vector<std::pair<std::string, std::string>> params;
};

template <class F> Failure failureOf(F&& f) {
    Failure out;
    try {
        f();
    } catch (const qnbase::Exception& e) {
        out.key = e.getMessage(0);
        out.file = e.getFile(0);
        out.detail = e.getDetail(0);
        for (const auto& p : e.getParams().front()) out.params.emplace_back(p.first, p.second);
    }
    return out;
}

// Per entity of meshEnt[d] (the ignored tail included) the real entities it holds; with
// collapsed parts or without.
std::vector<std::set<int>> realsOf(const VirtualTopo& t, int d, bool withCollapsed) {
    std::vector<std::set<int>> out;
    RealEntList reals;
    for (const auto& e : t.meshEnt[at(d)]) {
        e->getAllRealEnt(withCollapsed, reals);
        std::set<int> s;
        for (const auto& r : reals) s.insert(r.first);
        out.push_back(s);
    }
    return out;
}

std::set<int> unite(const std::vector<std::set<int>>& sets, const std::vector<int>& members) {
    std::set<int> out;
    for (int m : members) out.insert(sets[at(m)].begin(), sets[at(m)].end());
    return out;
}

VirtualTopo::DirGroups singles(int n) {
    VirtualTopo::DirGroups g;
    for (int i = 0; i < n; ++i) g.push_back({{i, Forward}});
    return g;
}

// The Euler characteristic V - E + F - D of a geometry.
int euler(const Geom& g) {
    int x = 0;
    for (int d = 0; d <= g.getSdim(); ++d) x += (d % 2 == 0 ? 1 : -1) * g.getNumEnt(d);
    return x;
}

// --- Checks of one edge ---

TEST(VirtualCollapse, TopoCheckCollapseEdgAllowed) {
    auto box = virtualtest::unitBox();
    auto lens = virtualtest::lens();
    auto tube = parttest::part(parttest::seamTube());
    struct Case {
        const char* name;
        const Geom* part;
        int edge;
        std::vector<int> flags;
        bool expected;
    };
    const Case cases[] = {
        {"box edge", box.get(), 0, {}, true},
        {"second edge between the ends stays", lens.get(), 0, {1, 0}, false},
        {"second edge between the ends collapses too", lens.get(), 0, {1, 1}, true},
        {"second edge flagged other than 1", lens.get(), 0, {1, 2}, false},
        {"closed edge", tube.get(), 0, {1, 0, 0}, false},
        {"seam between two vertices", tube.get(), 2, {0, 0, 1}, true},
        {"edge outside the list", box.get(), 12, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor ed(*c.part);
        const auto adj = c.part->getDomAdj();
        EXPECT_EQ(ed.topo().checkCollapseEdgAllowed(c.edge, c.flags, *adj, *adj, true), c.expected);
    }
}

TEST(VirtualCollapse, TopoMeshControlRefusals) {
    auto box = virtualtest::unitBox();
    auto prism = parttest::part(parttest::prism());
    auto squares = collapsetest::squaresAndSmallTriangle();
    // An edge, a face and a domain made of two mesh pieces each.
    struct Case {
        const char* name;
        const Geom* part;
        int d, e;
        std::vector<int> edges;
        std::string param, value;
    };
    const Case cases[] = {
        {"edge of pieces", box.get(), 1, 0, {0}, "Edge", "1"},
        {"face of pieces (3-D)", prism.get(), 2, 0, {0, 1, 2}, "Face", "1"},
        {"domain 3 of pieces (2-D)", squares.get(), 2, 2, {7, 8, 9}, "Domain", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor ed(*c.part);
        VirtualTopo& t = ed.topo();
        const auto adj = c.part->getDomAdj();
        t.geomToMeshGeom.assign(at(t.sdim + 1), {});
        t.geomToMeshGeom[at(c.d)][c.e] = {c.e, 90};
        std::vector<int> flags(at(c.part->getNumEdg()), 0);
        for (int e : c.edges) flags[at(e)] = 1;
        if (c.d == 1) {
            const Failure f = failureOf([&] { t.checkCollapseEdgAllowed(c.e, flags, *adj, *adj, true); });
            EXPECT_EQ(f.key, kMeshKey);
            EXPECT_EQ(f.file, "virtualtopo");
            EXPECT_EQ(f.params, (std::vector<std::pair<std::string, std::string>>{{c.param, c.value}}));
            EXPECT_FALSE(t.checkCollapseEdgAllowed(c.e, flags, *adj, *adj, false));
            continue;
        }
        for (bool strict : {true, false}) {
            std::vector<int> facFlags(at(c.part->getNumEnt(2)), 0);
            std::set<int> excluded;
            const Failure f = failureOf([&] { t.collapseEnt(flags, *adj, *adj, strict, facFlags, excluded); });
            EXPECT_EQ(f.key, kMeshKey) << "strict " << strict;
            EXPECT_EQ(f.file, "virtualtopo");
            EXPECT_EQ(f.params, (std::vector<std::pair<std::string, std::string>>{{c.param, c.value}}));
        }
    }
}

TEST(VirtualCollapse, TopoCheckMeshControlEdg) {
    auto box = virtualtest::unitBox();
    TopoEditor ed(*box);
    VirtualTopo& t = ed.topo();
    AdjSet two, three;
    two.insert({0, 1});
    two.insert({1, -1});
    three = two;
    three.insert({2, 1});
    // Without records: only a face that the full mesh view adds refuses.
    EXPECT_TRUE(t.checkMeshControlEdg(4, two, two));
    EXPECT_FALSE(t.checkMeshControlEdg(4, three, two));
    EXPECT_TRUE(t.checkMeshControlEdg(4, three, three));
    t.geomToMeshGeom.assign(4, {});
    t.geomToMeshGeom[1][4] = {4, 20};
    EXPECT_FALSE(t.checkMeshControlEdg(4, two, two));
    EXPECT_TRUE(t.checkMeshControlEdg(5, two, two));
}

// --- Faces and domains that collapse with their edges ---

TEST(VirtualCollapse, TopoCollapseEntCases) {
    auto prism = parttest::part(parttest::prism());
    auto bridge = parttest::part(parttest::faceWithHoleAndBridge());
    auto inner = parttest::part(parttest::cubeWithInnerEntities());
    auto wire = collapsetest::wireTriangle();
    auto squares = collapsetest::squaresAndSmallTriangle();
    auto triangle = virtualtest::regularPolygon(3);
    auto tube = parttest::part(parttest::seamTube());
    const Part3Table& innerTable = inner->table();
    const std::vector<int> innerTop = {edgeBetween(innerTable, 4, 5), edgeBetween(innerTable, 5, 7),
                                       edgeBetween(innerTable, 6, 7), edgeBetween(innerTable, 4, 6)};
    struct Case {
        const char* name;
        const Geom* part;
        std::vector<int> edges;
        bool strict;
        // Without a failure: the answer, the flagged entities and the excluded edges.
        bool collapsed;
        std::vector<int> flagged;
        std::set<int> excluded;
        // With one: its detail and its one parameter.
        std::string detail, param, value;
    };
    const Case cases[] = {
        {"triangle, all edges", prism.get(), {0, 1, 2}, true, true, {0}, {}, "", "", ""},
        {"triangle, all edges, loose", prism.get(), {0, 1, 2}, false, true, {0}, {}, "", "", ""},
        {"triangle, two of three", prism.get(), {0, 1}, true, false, {}, {}, "The face boundary was degenerated.", "Face", "1"},
        {"triangle, two of three, loose", prism.get(), {0, 1}, false, false, {}, {0, 1}, "", "", ""},
        {"both triangles", prism.get(), {0, 1, 2, 3, 4, 5}, true, true, {0, 1}, {}, "", "", ""},
        {"face with an embedded edge", bridge.get(), {0, 1, 2, 3, 4, 5, 6, 7}, true, false, {}, {},
         "A collapsed face contains interior entities.", "Face", "1"},
        {"face with an embedded edge, loose", bridge.get(), {0, 1, 2, 3, 4, 5, 6, 7}, false, false, {},
         {0, 1, 2, 3, 4, 5, 6, 7}, "", "", ""},
        {"face with a vertex inside", inner.get(), innerTop, true, false, {}, {},
         "A collapsed face contains interior entities.", "Face", "6"},
        {"face with a vertex inside, loose", inner.get(), innerTop, false, false, {},
         std::set<int>(innerTop.begin(), innerTop.end()), "", "", ""},
        {"wire triangle, two of three", wire.get(), {0, 1}, true, false, {}, {}, "Edge becomes closed.", "Edge", "3"},
        {"wire triangle, two of three, loose", wire.get(), {0, 1}, false, false, {}, {0, 1}, "", "", ""},
        {"wire triangle, one edge", wire.get(), {0}, true, false, {}, {}, "", "", ""},
        {"2-D domain 3, all edges", squares.get(), {7, 8, 9}, true, true, {2}, {}, "", "", ""},
        {"2-D domain 3, two of three", squares.get(), {7, 8}, true, false, {}, {},
         "The domain boundary was degenerated.", "Domain", "3"},
        {"2-D domain 3, two of three, loose", squares.get(), {7, 8}, false, false, {}, {7, 8}, "", "", ""},
        {"2-D lone triangle: the exterior is not flagged", triangle.get(), {0, 1, 2}, true, true, {0}, {}, "", "", ""},
        // The tube's circles are closed at one vertex each (one vertex entry): the seam's
        // collapse joins their vertices, and they stay what they were.
        {"closed edges stay closed", tube.get(), {2}, true, false, {}, {}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor ed(*c.part);
        const auto adj = c.part->getDomAdj();
        std::vector<int> flags(at(c.part->getNumEdg()), 0);
        for (int e : c.edges) flags[at(e)] = 1;
        std::vector<int> facFlags(at(c.part->getNumEnt(2)), 0);
        std::set<int> excluded;
        bool collapsed = false;
        const auto before = realsOf(ed.topo(), 1, true);
        const Failure f = failureOf([&] { collapsed = ed.topo().collapseEnt(flags, *adj, *adj, c.strict, facFlags, excluded); });
        EXPECT_EQ(realsOf(ed.topo(), 1, true), before);
        if (!c.detail.empty()) {
            EXPECT_EQ(f.key, kInvalid);
            EXPECT_EQ(f.file, "virtualtopo");
            EXPECT_EQ(f.detail, c.detail);
            EXPECT_EQ(f.params, (std::vector<std::pair<std::string, std::string>>{{c.param, c.value}}));
            continue;
        }
        ASSERT_EQ(f.key, "") << f.detail;
        EXPECT_EQ(collapsed, c.collapsed);
        std::vector<int> expected(facFlags.size(), 0);
        for (int i : c.flagged) expected[at(i)] = 1;
        EXPECT_EQ(facFlags, expected);
        EXPECT_EQ(excluded, c.excluded);
    }
}

// A loose check repeated without its excluded edges, as a face collapse runs it, ends with a
// valid remainder: the brute force of the last pass finds no face left bounded by one edge.
TEST(VirtualCollapse, TopoCollapseEntLooseRepeats) {
    auto prism = parttest::part(parttest::prism());
    TopoEditor ed(*prism);
    const auto adj = prism->getDomAdj();
    // The bottom triangle whole, two edges of the top one and one upward edge.
    std::vector<int> flags = {1, 1, 1, 1, 1, 0, 0, 0, 1};
    std::vector<int> facFlags(5, 0);
    std::set<int> excluded;
    for (int pass = 0; pass < 4; ++pass) {
        excluded.clear();
        std::fill(facFlags.begin(), facFlags.end(), 0);
        ed.topo().collapseEnt(flags, *adj, *adj, false, facFlags, excluded);
        if (excluded.empty()) break;
        for (int e : excluded) flags[at(e)] = 0;
    }
    EXPECT_TRUE(excluded.empty());
    std::set<int> excludedStrict;
    EXPECT_EQ(failureOf([&] { ed.topo().collapseEnt(flags, *adj, *adj, true, facFlags, excludedStrict); }).key, "");
    // The top edges 3 and 4, which would reduce the top face to one edge, went; the bottom
    // triangle still collapses with edge 8.
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(facFlags, (std::vector<int>{1, 0, 0, 0, 0}));
}

// --- Merges ---

TEST(VirtualCollapse, TopoMergeVtx) {
    // The long edge of longEdgeBlock as one composite edge: its two inner real vertices are
    // ignored vertices at the end of the vertex list.
    std::vector<int> chain;
    auto part = virtualtest::longEdgeBlock(&chain);
    const Part3Table& tab = part->table();
    const int h1 = tab.edges[at(chain[1])].start, h2 = tab.edges[at(chain[2])].start;
    TopoEditor ed(*part);
    ed.ignore(0, {h1, h2});
    VirtualTopo& t = ed.topo();
    const int nv = t.getNEntMesh(0);
    ASSERT_EQ(nv, 8);
    ASSERT_EQ(t.meshEnt[0].size(), 10u);
    const auto before = realsOf(t, 0, true);
    const VirtualEntList old = t.meshEnt[0];

    struct Case {
        const char* name;
        std::vector<std::vector<int>> groups;
        int physics;
        std::size_t size;
    };
    // Vertices 8 and 9 are the ignored ones (h1, h2).
    const Case cases[] = {
        {"identity", {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}}, 8, 10},
        {"pair, kept first", {{0}, {2, 1}, {3}, {4}, {5}, {6}, {7}}, 7, 9},
        {"three into one with a hidden vertex", {{3, 0, 1, 8}, {2}, {4}, {5}, {6}, {7}}, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopoEditor copy(*part);
        copy.ignore(0, {h1, h2});
        VirtualTopo& u = copy.topo();
        const VirtualEntList was = u.meshEnt[0];
        VirtualTopo::DirGroups groups;
        for (const auto& g : c.groups) {
            groups.emplace_back();
            for (int m : g) groups.back().emplace_back(m, Forward);
        }
        u.changed = false;
        u.mergeVtx(groups);
        EXPECT_TRUE(u.changed);
        EXPECT_EQ(u.numPhysicsEnt[0], c.physics);
        ASSERT_EQ(u.meshEnt[0].size(), c.size);
        const auto after = realsOf(u, 0, true);
        std::set<int> inGroups;
        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            EXPECT_EQ(after[g], unite(before, c.groups[g]));
            const auto& entity = u.meshEnt[0][g];
            if (c.groups[g].size() == 1) {
                EXPECT_EQ(entity, was[at(c.groups[g][0])]);  // the same object
            } else {
                ASSERT_TRUE(entity->isMerged());
                RealEntList kept;
                entity->getRealEnt(false, kept);
                EXPECT_EQ(kept, (RealEntList{{*before[at(c.groups[g][0])].begin(), Forward}}));
            }
            inGroups.insert(c.groups[g].begin(), c.groups[g].end());
        }
        // The tail keeps the ignored vertices no group took in, in their order.
        std::vector<VirtualEntPtr> tail(u.meshEnt[0].begin() + static_cast<std::ptrdiff_t>(c.groups.size()),
                                        u.meshEnt[0].end());
        std::vector<VirtualEntPtr> expectedTail;
        for (int i = nv; i < static_cast<int>(was.size()); ++i)
            if (!inGroups.count(i)) expectedTail.push_back(was[at(i)]);
        EXPECT_EQ(tail, expectedTail);
    }

    // Bad groups throw before anything changes.
    for (const auto& bad : std::vector<VirtualTopo::DirGroups>{{{{0, Forward}}, {}}, {{{0, Forward}, {10, Forward}}}}) {
        EXPECT_EQ(failureOf([&] { t.mergeVtx(bad); }).key, "Tavrel_assertion_failure");
        EXPECT_EQ(t.meshEnt[0], old);
        EXPECT_EQ(t.numPhysicsEnt[0], nv);
    }
}

TEST(VirtualCollapse, TopoMergeEdg) {
    auto box = virtualtest::unitBox();
    TopoEditor ed(*box);
    ed.ignore(1, {11});
    VirtualTopo& t = ed.topo();
    const auto before = realsOf(t, 1, true);
    const VirtualEntList was = t.meshEnt[1];
    ASSERT_EQ(t.getNEntMesh(1), 11);
    // Edges 0 and 2 into one (2 backwards), 1 and 3 into one; the others alone.
    VirtualTopo::DirGroups groups = {{{0, Forward}, {2, Reverse}}, {{1, Forward}, {3, Forward}}};
    for (int e = 4; e < 11; ++e) groups.push_back({{e, Forward}});
    t.mergeEdg(groups);
    EXPECT_EQ(t.numPhysicsEnt[1], 9);
    ASSERT_EQ(t.meshEnt[1].size(), 10u);
    const auto after = realsOf(t, 1, true);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<int> members;
        for (const auto& m : groups[g]) members.push_back(m.first);
        EXPECT_EQ(after[g], unite(before, members));
    }
    const auto* merged = dynamic_cast<const MergedEdg*>(t.meshEnt[1][0].get());
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->members, (VirtualEntList{was[0], was[2]}));
    EXPECT_EQ(merged->directions, (std::vector<int>{1, -1}));
    EXPECT_EQ(t.meshEnt[1][2], was[4]);
    EXPECT_EQ(t.meshEnt[1].back(), was.back());  // the ignored tail unchanged
}

TEST(VirtualCollapse, TopoCollapseFlaggedEnt) {
    auto box = virtualtest::unitBox();
    TopoEditor ed(*box);
    VirtualTopo& t = ed.topo();
    const VirtualEntList was = t.meshEnt[1];
    const auto before = realsOf(t, 1, true);
    t.collapseFlaggedEnt(1, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1});
    EXPECT_EQ(t.numPhysicsEnt[1], 10);
    EXPECT_EQ(t.collapsedEnt[0], (std::set<int>{1, 4}));
    for (int e = 0; e < 12; ++e) {
        const auto& entity = t.meshEnt[1][at(e)];
        const bool flagged = e == 1 || e == 4;
        EXPECT_EQ(entity->isCollapsed(), flagged) << e;
        if (flagged) {
            EXPECT_EQ(dynamic_cast<const CollapsedEnt&>(*entity).wrappedEnt, was[at(e)]);
            EXPECT_EQ(realsOf(t, 1, false)[at(e)], std::set<int>{});
        } else {
            EXPECT_EQ(entity, was[at(e)]);
        }
        EXPECT_EQ(realsOf(t, 1, true)[at(e)], before[at(e)]);
    }
    t.recordCollapsedRealEnt(2, 3);
    EXPECT_EQ(t.collapsedEnt[1], (std::set<int>{3}));
}

// --- Hidden vertices around a merged group ---

TEST(VirtualCollapse, TopoUpdateAdjAfterCollapse) {
    std::vector<int> chain;
    auto part = virtualtest::longEdgeBlock(&chain);
    const Part3Table& tab = part->table();
    const int h1 = tab.edges[at(chain[1])].start, h2 = tab.edges[at(chain[2])].start;
    auto g = virtualtest::virtualOver(part, [&](TopoEditor& ed) {
        ed.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
        ed.ignore(0, {h1, h2});
    });
    const VirtualTopo& t = *g->virtualTopo();
    const auto adj = g->getDomAdj();
    const auto realAdj = part->getDomAdj();
    // The virtual vertices at the ends of the long edge and their ignored vertices (8, 9).
    const int a = t.getVirtEntIx(0, 0), b = t.getVirtEntIx(0, 1);
    const int ia = t.findVirtEntIx(0, h1, true, false), ib = t.findVirtEntIx(0, h2, true, false);
    ASSERT_GE(ia, t.getNEntMesh(0));
    ASSERT_GE(ib, t.getNEntMesh(0));
    const AdjList& vtxEdg = adj->getAdjForDimPair(0, 1, MergeVoids);
    const AdjList& edgVtx = adj->getAdjForDimPair(1, 0, MergeVoids);
    auto otherEnd = [&](int e, int v) {
        for (const auto& [w, code] : edgVtx[at(e)])
            if (w != v) return w;
        return -1;
    };
    // A short edge at a and one at b, neither the long one.
    int ea = -1, eb = -1;
    const int longEdge = t.getVirtEntIx(1, chain[0]);
    for (const auto& [e, code] : vtxEdg[at(a)])
        if (e != longEdge && ea < 0) ea = e;
    for (const auto& [e, code] : vtxEdg[at(b)])
        if (e != longEdge && eb < 0) eb = e;
    std::vector<int> flags(at(g->getNumEdg()), 0);
    flags[at(ea)] = 1;
    flags[at(eb)] = 1;

    // Only the group of several members takes in the hidden vertices on the long edge.
    VirtualTopo::DirGroups groups = {{{a, Forward}, {otherEnd(ea, a), Forward}}, {{b, Forward}}};
    t.updateAdjAfterCollapse(*adj, *realAdj, flags, groups);
    const std::set<int> hidden = {ia, ib};
    EXPECT_EQ(groups[0], (VirtualTopo::DirGroup{{a, Forward}, {otherEnd(ea, a), Forward},
                                                 {*hidden.begin(), Forward}, {*hidden.rbegin(), Forward}}));
    EXPECT_EQ(groups[1], (VirtualTopo::DirGroup{{b, Forward}}));

    // With groups at both ends the hidden vertices join the first only: a real vertex in two
    // merged vertices would be held twice.
    groups = {{{a, Forward}, {otherEnd(ea, a), Forward}}, {{b, Forward}, {otherEnd(eb, b), Forward}}};
    t.updateAdjAfterCollapse(*adj, *realAdj, flags, groups);
    EXPECT_EQ(groups[0].size(), 4u);
    EXPECT_EQ(groups[1].size(), 2u);

    // A collapsing long edge is not looked at.
    flags[at(longEdge)] = 1;
    groups = {{{a, Forward}, {otherEnd(ea, a), Forward}}};
    t.updateAdjAfterCollapse(*adj, *realAdj, flags, groups);
    EXPECT_EQ(groups[0].size(), 2u);
}

// --- Applying a collapse ---

// The bottom triangle of the prism collapses into vertex 0: the prism becomes a tetrahedron
// with the three upward edges joining the merged vertex to the top.
TEST(VirtualCollapse, TopoApplyCollapseEdgTriangle) {
    auto prism = parttest::part(parttest::prism());
    auto g = virtualtest::virtualOver(prism);
    VirtualTopo& t = *g->virtualTopo();
    const auto adj = g->getDomAdj();
    std::vector<int> edgeFlags = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    std::vector<int> facFlags(5, 0);
    std::set<int> excluded;
    ASSERT_TRUE(t.collapseEnt(edgeFlags, *adj, *adj, true, facFlags, excluded));
    EXPECT_EQ(facFlags, (std::vector<int>{1, 0, 0, 0, 0}));
    VirtualTopo::DirGroups vtxGroups = {{{0, Forward}, {1, Forward}, {2, Forward}}, {{3, Forward}}, {{4, Forward}},
                                        {{5, Forward}}};
    std::vector<int> removed = {0, 1, 1, 0, 0, 0};
    VirtualTopo::Groups chains;
    VirtualTopo::compositeEdgChains(removed, {}, edgeFlags, adj->getAdjForDimPair(0, 1, MergeVoids),
                                    adj->getAdjForDimPair(1, 0, MergeVoids), chains, false);
    const auto vBefore = realsOf(t, 0, true), eBefore = realsOf(t, 1, true), fBefore = realsOf(t, 2, true);

    t.applyCollapseEdg(vtxGroups, chains, edgeFlags, facFlags, {});
    t.useFullMeshEnt();
    g->useFullMeshGeometry(false);

    // Brute force from the real lists: every vertex group holds its members' real vertices,
    // every chain its edges' real edges (the collapsed ones only with collapsed parts), the
    // flagged face left the list, and the collapsed sets name exactly the flagged entities.
    const auto vAfter = realsOf(t, 0, true), eAll = realsOf(t, 1, true), eOwn = realsOf(t, 1, false);
    ASSERT_EQ(t.getNEntMesh(0), 4);
    for (std::size_t k = 0; k < vtxGroups.size(); ++k) {
        std::vector<int> m;
        for (const auto& p : vtxGroups[k]) m.push_back(p.first);
        EXPECT_EQ(vAfter[k], unite(vBefore, m));
    }
    ASSERT_EQ(t.getNEntMesh(1), static_cast<int>(chains.size()));
    ASSERT_EQ(chains.size(), 6u);
    for (std::size_t k = 0; k < chains.size(); ++k) {
        std::vector<int> all, own;
        for (const auto& [e, dir] : chains[k]) {
            all.push_back(e);
            if (edgeFlags[at(e)] == 0) own.push_back(e);
        }
        EXPECT_EQ(eAll[k], unite(eBefore, all));
        EXPECT_EQ(eOwn[k], unite(eBefore, own));
    }
    ASSERT_EQ(t.getNEntMesh(2), 4);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(realsOf(t, 2, true)[at(f)], fBefore[at(f + 1)]);
    EXPECT_EQ(t.collapsedEnt[0], (std::set<int>{0, 1, 2}));
    EXPECT_EQ(t.collapsedEnt[1], (std::set<int>{0}));
    EXPECT_EQ(t.numPhysicsEnt[0], 4);
    EXPECT_EQ(t.numPhysicsEnt[1], 6);
    EXPECT_EQ(t.numPhysicsEnt[2], 4);

    // The geometry is a tetrahedron: counts, Euler characteristic, two vertices per edge and
    // three edges per face.
    EXPECT_EQ(g->getNumVtx(), 4);
    EXPECT_EQ(g->getNumEdg(), 6);
    EXPECT_EQ(g->getNumFac(), 4);
    EXPECT_EQ(euler(*g), euler(*prism));
    const auto after = g->getDomAdj();
    for (const auto& row : after->getAdjForDimPair(1, 0, MergeVoids)) EXPECT_EQ(row.size(), 2u);
    for (const auto& row : after->getAdjForDimPair(2, 1, MergeVoids)) EXPECT_EQ(row.size(), 3u);
}

// The face x = 0 of the unit box collapses onto its edge at y = 0: its two edges along y
// collapse, their ends merge, and the edge at y = 1 merges with the kept one. The box becomes
// a wedge.
TEST(VirtualCollapse, TopoApplyCollapseFacWedge) {
    auto box = virtualtest::unitBox();
    const Part3Table& tab = box->table();
    auto vertexAt = [&](double x, double y, double z) {
        for (std::size_t v = 0; v < tab.vertices.size(); ++v)
            if ((tab.vertices[v].point - DVec3(x, y, z)).norm() < 1e-12) return static_cast<int>(v);
        return -1;
    };
    auto edgeOf = [&](int a, int b) { return std::max(edgeBetween(tab, a, b), edgeBetween(tab, b, a)); };
    const int p000 = vertexAt(0, 0, 0), p010 = vertexAt(0, 1, 0), p001 = vertexAt(0, 0, 1), p011 = vertexAt(0, 1, 1);
    const int bottom = edgeOf(p000, p010), top = edgeOf(p001, p011);
    const int kept = edgeOf(p000, p001), gone = edgeOf(p010, p011);
    auto g = virtualtest::virtualOver(box);
    VirtualTopo& t = *g->virtualTopo();
    const auto realBefore = std::vector<std::vector<std::set<int>>>{realsOf(t, 0, true), realsOf(t, 1, true), realsOf(t, 2, true)};

    // Step one: the two short edges.
    const auto adj = g->getDomAdj();
    std::vector<int> edgeFlags(12, 0);
    edgeFlags[at(bottom)] = edgeFlags[at(top)] = 1;
    VirtualTopo::DirGroups vtxGroups;
    std::vector<int> removed(8, 0);
    removed[at(p010)] = removed[at(p011)] = 1;
    for (int v = 0; v < 8; ++v) {
        if (removed[at(v)]) continue;
        vtxGroups.push_back({{v, Forward}});
        if (v == p000) vtxGroups.back().emplace_back(p010, Forward);
        if (v == p001) vtxGroups.back().emplace_back(p011, Forward);
    }
    VirtualTopo::Groups chains;
    VirtualTopo::compositeEdgChains(removed, {}, edgeFlags, adj->getAdjForDimPair(0, 1, MergeVoids),
                                    adj->getAdjForDimPair(1, 0, MergeVoids), chains, false);
    t.applyCollapseEdg(vtxGroups, chains, edgeFlags, {}, {});
    t.useFullMeshEnt();
    g->useFullMeshGeometry(true);

    // Step two: the face between the kept and the removed long edge.
    const auto adj2 = g->getDomAdj();
    const int nE = g->getNumEdg();
    ASSERT_EQ(nE, 10);
    const int keptNew = t.getVirtEntIx(1, kept), goneNew = t.getVirtEntIx(1, gone);
    const AdjList& edgVtx = adj2->getAdjForDimPair(1, 0, MergeVoids);
    auto pairs = [](const AdjSet& row) { return std::vector<std::pair<int, int>>(row.begin(), row.end()); };
    const int direction = pairs(edgVtx[at(keptNew)]) == pairs(edgVtx[at(goneNew)]) ? 1 : -1;
    EXPECT_EQ(direction, 1);
    VirtualTopo::DirGroups edgeGroups;
    std::vector<int> removedEdge(at(nE), 0);
    removedEdge[at(goneNew)] = 1;
    for (int e = 0; e < nE; ++e) {
        if (e == goneNew) continue;
        edgeGroups.push_back({{e, Forward}});
        if (e == keptNew) edgeGroups.back().emplace_back(goneNew, static_cast<Direction>(direction));
    }
    std::vector<int> common;
    const AdjList& realEdgFac = box->getDomAdj()->getAdjForDimPair(1, 2, MergeVoids);
    ASSERT_TRUE(DomAdj::getCommonEntities(realEdgFac[at(kept)], realEdgFac[at(gone)], common));
    ASSERT_EQ(common.size(), 1u);
    const int face = common[0];
    std::vector<int> facFlags(6, 0);
    facFlags[at(t.getVirtEntIx(2, face))] = 1;
    // The collapsed face joins the face across the removed edge.
    VirtualTopo::Groups facGroups;
    Geom3VirtualTest::determineCompositeFac(removedEdge, facFlags, adj2->getAdjForDimPair(1, 2, MergeVoids),
                                            adj2->getAdjForDimPair(2, 1, MergeVoids), facGroups);
    ASSERT_EQ(facGroups.size(), 5u);
    t.applyCollapseFac(edgeGroups, facGroups, facFlags, {}, virtualtest::edgVtxOf(*box));
    t.useFullMeshEnt();
    g->useFullMeshGeometry(false);

    EXPECT_EQ(g->getNumVtx(), 6);
    EXPECT_EQ(g->getNumEdg(), 9);
    EXPECT_EQ(g->getNumFac(), 5);
    EXPECT_EQ(g->getNumDom(), 1);
    EXPECT_EQ(euler(*g), euler(*box));
    // Brute force: the merged edge holds the real edges of both; the collapsed face its real
    // face among the collapsed ones, out of the physics list but still a (collapsed) entity.
    const auto eAfter = realsOf(t, 1, true);
    const int merged = t.getVirtEntIx(1, kept);
    EXPECT_EQ(eAfter[at(merged)], unite(realBefore[1], {kept, gone, bottom, top}));
    EXPECT_EQ(realsOf(t, 1, false)[at(merged)], unite(realBefore[1], {kept, gone}));
    EXPECT_EQ(t.getVirtEntIx(1, gone), merged);
    EXPECT_EQ(t.collapsedEnt[0], (std::set<int>{bottom, top}));
    EXPECT_EQ(t.collapsedEnt[1], (std::set<int>{face}));
    EXPECT_EQ(t.getVirtEntIx(2, face), -1);
    const auto fAll = realsOf(t, 2, true);
    std::set<int> allFaces;
    for (int f = 0; f < 5; ++f) allFaces.insert(fAll[at(f)].begin(), fAll[at(f)].end());
    EXPECT_EQ(allFaces, (std::set<int>{0, 1, 2, 3, 4, 5}));
    const auto after = g->getDomAdj();
    for (const auto& row : after->getAdjForDimPair(1, 0, MergeVoids)) EXPECT_EQ(row.size(), 2u);
    std::multiset<std::size_t> sides;
    for (const auto& row : after->getAdjForDimPair(2, 1, MergeVoids)) sides.insert(row.size());
    EXPECT_EQ(sides, (std::multiset<std::size_t>{3, 3, 4, 4, 4}));
}

// A domain whose faces all collapse leaves into the ignored tail.
TEST(VirtualCollapse, TopoApplyCollapseRemovesDomains) {
    auto part = virtualtest::twoBoxes();
    TopoEditor ed(*part);
    VirtualTopo& t = ed.topo();
    const auto before = realsOf(t, 3, true);
    t.applyCollapseEdg(singles(t.getNEntMesh(0)), [&] {
        VirtualTopo::Groups c;
        for (int e = 0; e < t.getNEntMesh(1); ++e) c.push_back({{e, 1}});
        return c;
    }(), {}, {}, {0, 1});
    ASSERT_EQ(t.getNEntMesh(3), 1);
    EXPECT_EQ(t.numPhysicsEnt[3], 1);
    EXPECT_EQ(realsOf(t, 3, true)[0], before[0]);
    EXPECT_TRUE(t.meshEnt[3].back()->isIgnored());
    EXPECT_EQ(realsOf(t, 3, true).back(), before[1]);
}

// --- The topology's edge collapse ---

TEST(VirtualCollapse, TopoCollapseEdgPairs) {
    auto box = virtualtest::unitBox();
    auto lens = virtualtest::lens();
    auto wire = collapsetest::wireTriangle();
    const Part3Table& tab = box->table();
    const int e01 = std::max(edgeBetween(tab, 0, 1), edgeBetween(tab, 1, 0));
    struct Case {
        const char* name;
        std::shared_ptr<Geom> part;
        int keep, remove;
        std::vector<int> flags;
        bool expected;
        std::vector<int> flagsAfter;
        std::string detail;
    };
    std::vector<int> boxFlags(12, 0), boxAfter(12, 0);
    boxAfter[at(e01)] = 1;
    const Case cases[] = {
        {"one shared edge", box, 0, 1, boxFlags, true, boxAfter, ""},
        {"kept vertex second in the edge", box, 1, 0, boxFlags, true, boxAfter, ""},
        {"no shared edge", box, 0, 7, boxFlags, false, boxFlags, ""},
        {"two shared edges", lens, 0, 1, {0, 0}, false, {0, 0}, ""},
        {"refused edge dropped", lens, -1, -1, {1, 0}, false, {0, 0}, ""},
        {"wire triangle", wire, 0, 1, {0, 1, 0}, false, {}, "Edge becomes closed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Geom> g;
        if (c.part->getSdim() == 3)
            g = std::make_shared<Geom3Virtual>();
        else
            g = std::make_shared<Geom2Virtual>();
        GeomVirtual& gv = geomvirtual_cast(*g);
        gv.initVirtual(std::dynamic_pointer_cast<GeomReal>(c.part));
        const VirtualTopo& t = *gv.virtualTopo();
        const auto adj = g->getDomAdj();
        const auto realAdj = c.part->getDomAdj();
        std::vector<int> flags = c.flags, facFlags(at(g->getNumEnt(2)), 0);
        bool facCollapsed = true;
        VirtualTopo::DirGroups vtxGroups;
        VirtualTopo::Groups chains;
        bool answer = false;
        const Failure f = failureOf([&] {
            answer = t.collapseEdg(c.keep, c.remove, gv, *adj, *adj, *realAdj, flags, facFlags, facCollapsed, vtxGroups,
                                   chains);
        });
        if (!c.detail.empty()) {
            EXPECT_EQ(f.key, kInvalid);
            EXPECT_EQ(f.detail, c.detail);
            EXPECT_EQ(f.params, (std::vector<std::pair<std::string, std::string>>{{"Edge", "3"}}));
            continue;
        }
        ASSERT_EQ(f.key, "") << f.detail;
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(flags, c.flagsAfter);
        if (!c.expected) continue;
        // The kept vertex first, whatever the scores; every other vertex alone, in order.
        const int nv = g->getNumVtx();
        ASSERT_EQ(vtxGroups.size(), at(nv - 1));
        for (int v = 0, k = 0; v < nv; ++v) {
            if (v == c.remove) continue;
            const VirtualTopo::DirGroup expected =
                v == c.keep ? VirtualTopo::DirGroup{{c.keep, Forward}, {c.remove, Forward}} : VirtualTopo::DirGroup{{v, Forward}};
            EXPECT_EQ(vtxGroups[at(k++)], expected);
        }
        EXPECT_FALSE(facCollapsed);
        // One chain per remaining edge; the two edges at the removed vertex take the collapsed one in.
        EXPECT_EQ(chains.size(), 11u);
        int withCollapsed = 0;
        for (const auto& chain : chains) {
            for (const auto& [e, dir] : chain) withCollapsed += e == e01;
        }
        EXPECT_EQ(withCollapsed, 2);
    }
}

} // namespace
