// Tests of the physics lists rebuilt around mesh-control entities, the maps between the physics
// and the full mesh numbering, the clean-up after deletions and the helpers of single
// operations (mask widening, the join test of edges at a vertex, item sets, type names).
#include "virtualtopo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom2virtual.h"
#include "tvboolvector.h"
#include "virtualfixtures.h"

namespace {

using namespace qngeom;
using virtualtest::keyOf;
using virtualtest::TopoEditor;
using qnvec::DVec3;
using qntavrel::Tavrel3Part;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// --- Physics lists around mesh-control entities ---

// The real entities of an entity, as a set.
std::set<int> realsOf(const VirtualEntPtr& e) {
    RealEntList reals;
    e->getAllRealEnt(false, reals);
    std::set<int> out;
    for (const auto& pr : reals) out.insert(pr.first);
    return out;
}

// The physics entities that the full mesh lists of t (in the full mesh view, before the
// rebuild) stand for, by brute force: per dimension d, the full-mesh entities that are not
// removed, joined by union-find across every mesh-control entity of dimension d - 1 that lies
// between exactly two of them. Such a mesh-control entity is removed; one at the boundary of a
// single entity stays. Components are listed by their smallest member, members ascending.
std::vector<std::vector<std::vector<int>>> physicsComponents(const VirtualTopo& t, const DomAdj& meshAdj) {
    const int sdim = t.sdim;
    std::vector<std::vector<char>> removed(at(sdim + 1));
    std::vector<std::vector<std::vector<int>>> out(at(sdim + 1));
    for (int d = 0; d <= sdim; ++d) removed[at(d)].assign(at(t.getNEntMesh(d)), 0);
    // Upper neighbours first: whether a mesh-control entity is removed depends on the entities
    // above it only.
    for (int d = sdim; d >= 0; --d) {
        const int n = t.getNEntMesh(d);
        std::vector<int> parent(at(n));
        for (int i = 0; i < n; ++i) parent[at(i)] = i;
        std::function<int(int)> find = [&](int i) { return parent[at(i)] == i ? i : parent[at(i)] = find(parent[at(i)]); };
        if (d < sdim) {
            // This dimension's mesh-control entities between two kept upper entities.
            const AdjList& up = meshAdj.getAdjForDimPair(d, d + 1, DropVoids);
            for (int i = t.numPhysicsEnt[at(d)]; i < n; ++i) {
                if (!t.meshEnt[at(d)][at(i)]->isMeshKeep()) continue;
                int around = 0;
                for (const auto& item : up[at(i)]) around += removed[at(d + 1)][at(item.first)] ? 0 : 1;
                if (around == 2) removed[at(d)][at(i)] = 1;
            }
        }
        if (d > 0) {
            const AdjList& down = meshAdj.getAdjForDimPair(d - 1, d, DropVoids);
            for (int j = 0; j < t.getNEntMesh(d - 1); ++j) {
                if (!t.meshEnt[at(d - 1)][at(j)]->isMeshKeep() || j < t.numPhysicsEnt[at(d - 1)]) continue;
                std::vector<int> kept;
                for (const auto& item : down[at(j)])
                    if (!removed[at(d)][at(item.first)]) kept.push_back(item.first);
                if (kept.size() == 2) parent[at(find(kept[0]))] = find(kept[1]);
            }
        }
        std::map<int, std::vector<int>> byRoot;
        for (int i = 0; i < n; ++i)
            if (!removed[at(d)][at(i)]) byRoot[find(i)].push_back(i);
        for (auto& [root, members] : byRoot) out[at(d)].push_back(members);
        std::sort(out[at(d)].begin(), out[at(d)].end());
    }
    return out;
}

// Sorted copies of the lists of a map.
std::map<int, std::vector<int>> sortedLists(const VirtualTopo::IndexMap& m) {
    std::map<int, std::vector<int>> out;
    for (const auto& [k, list] : m) {
        out[k].assign(list.begin(), list.end());
        std::sort(out[k].begin(), out[k].end());
    }
    return out;
}

// Rebuilds the physics lists of g and checks them against the brute force over its full mesh
// lists (which g must show): every physics entity is the union of its component's full-mesh
// entities, placed at the smallest of them; geomToMeshGeom lists the components of two or
// more (edges ascending) and fullMeshMap the same, or every component where a mesh-control
// entity stays in the physics list.
template <class G> void expectPhysicsAgainstBruteForce(G& g) {
    VirtualTopo& t = *g.virtualTopo();
    const auto components = physicsComponents(t, *g.getDomAdj());
    const VirtualTopo full(t);
    g.useFullMeshGeometry(false);
    for (int d = 0; d <= t.sdim; ++d) {
        SCOPED_TRACE(testing::Message() << "dimension " << d);
        const auto& comps = components[at(d)];
        ASSERT_EQ(t.ent[at(d)].size(), comps.size());
        std::map<int, std::vector<int>> records, all;
        for (std::size_t k = 0; k < comps.size(); ++k) {
            const std::vector<int>& c = comps[k];
            std::set<int> reals;
            for (int i : c) {
                const std::set<int> r = realsOf(full.meshEnt[at(d)][at(i)]);
                reals.insert(r.begin(), r.end());
            }
            ASSERT_LT(at(c.front()), t.ent[at(d)].size());
            EXPECT_EQ(realsOf(t.ent[at(d)][at(c.front())]), reals) << "physics entity " << c.front();
            if (c.size() >= 2) records[c.front()] = c;
            all[static_cast<int>(k)] = c;
        }
        VirtualTopo::IndexMap m;
        t.getGeomToMeshGeom(d, m);
        if (d == 0) {
            EXPECT_TRUE(m.empty());
            continue;
        }
        EXPECT_EQ(sortedLists(m), records);
        if (d == 1) {
            for (const auto& [k, list] : m) EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        }
        // Without any difference between the views no full mesh map is made.
        t.getFullMeshMap(d, m);
        const bool stays = static_cast<int>(t.ent[at(d)].size()) != t.numPhysicsEnt[at(d)];
        const std::map<int, std::vector<int>> none;
        EXPECT_EQ(sortedLists(m), !t.meshEntCountsDiffer() ? none : stays ? all : records);
        // realToVirt follows the physics list.
        for (std::size_t e = 0; e < t.ent[at(d)].size(); ++e) {
            for (int r : realsOf(t.ent[at(d)][e])) {
                if (r >= 0) {
                    EXPECT_EQ(t.getVirtEntIx(d, r), static_cast<int>(e));
                }
            }
        }
    }
}

// The unit box whose top face is split by the mesh-control edge from (0.5, 0, 1) to
// (0.5, 1, 1): its two vertices and its edge are kept for the mesh only, the right half of the
// top face and the right halves of the split edges are pieces.
void keepSplitTop(TopoEditor& ed, const Tavrel3Part& part) {
    const auto& t = part.table();
    const int mid = static_cast<int>(t.edges.size()) - 1;
    const int m1 = t.edges[at(mid)].start, m2 = t.edges[at(mid)].end;
    ed.keepForMesh(2, {}, {6});
    ed.keepForMesh(1, {mid}, {virtualtest::edgeBetween(t, m1, 5), virtualtest::edgeBetween(t, m2, 7)});
    ed.keepForMesh(0, {m1, m2});
}

TEST(VirtualMeshControl, EdgeSplittingAFace) {
    auto part = virtualtest::boxWithSplitTop();
    const std::uint64_t checksum = part->calculateCheckSum();
    auto g = virtualtest::virtualOver(part, [&](TopoEditor& ed) { keepSplitTop(ed, *part); });
    ASSERT_EQ(g->virtualTopo()->numPhysicsEnt, (qnvec::Vector<int>{8, 12, 6, 1}));
    const std::shared_ptr<Geom> sibling = g->duplicateVirt();
    expectPhysicsAgainstBruteForce(*g);
    EXPECT_EQ(sibling->getNumEnt(2), 7);
    EXPECT_EQ(sibling->getNumEnt(1), 15);
    EXPECT_EQ(g->getNumFac(), 6);
    EXPECT_EQ(g->getNumEdg(), 12);
    EXPECT_EQ(g->getNumVtx(), 8);
    // The views switch back and forth with the same lists and maps.
    const VirtualTopo before(*g->virtualTopo());
    const auto fullMeshMap = g->virtualTopo()->fullMeshMap;
    g->useFullMeshGeometry(true);
    EXPECT_EQ(g->getNumFac(), 7);
    EXPECT_EQ(g->getNumEdg(), 15);
    g->useFullMeshGeometry(false);
    for (int d = 0; d <= 3; ++d) {
        ASSERT_EQ(g->virtualTopo()->ent[at(d)].size(), before.ent[at(d)].size());
        for (std::size_t e = 0; e < before.ent[at(d)].size(); ++e)
            EXPECT_EQ(realsOf(g->virtualTopo()->ent[at(d)][e]), realsOf(before.ent[at(d)][e]));
    }
    EXPECT_EQ(g->virtualTopo()->geomToMeshGeom, before.geomToMeshGeom);
    EXPECT_EQ(g->virtualTopo()->fullMeshMap, fullMeshMap);
    EXPECT_EQ(part->calculateCheckSum(), checksum);
}

TEST(VirtualMeshControl, FaceSplittingADomain) {
    auto part = virtualtest::twoBoxes();
    const std::uint64_t checksum = part->calculateCheckSum();
    auto g = virtualtest::virtualOver(part, [](TopoEditor& ed) {
        ed.keepForMesh(2, {1});
        ed.keepForMesh(3, {}, {1});
    });
    expectPhysicsAgainstBruteForce(*g);
    EXPECT_EQ(g->getNumDom(), 1);
    EXPECT_EQ(g->getNumFac(), 10);
    EXPECT_EQ(g->getNumEdg(), 20);
    EXPECT_EQ(part->calculateCheckSum(), checksum);
}

TEST(VirtualMeshControl, PlaneEdgeSplittingADomain) {
    // Two unit squares side by side: their shared edge 3 (vertex 1 to vertex 4) and its two
    // vertices are kept for the mesh; the second domain and the edges 1 and 5 beyond those
    // vertices are pieces.
    auto part = table2test::part(table2test::twoSquares());
    const std::uint64_t checksum = part->calculateCheckSum();
    TopoEditor ed(*part);
    ed.keepForMesh(2, {}, {1});
    ed.keepForMesh(1, {3}, {1, 5});
    ed.keepForMesh(0, {1, 4});
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(part);
    g->setVirtualTopo(std::make_shared<VirtualTopo>(ed.topo()));
    expectPhysicsAgainstBruteForce(*g);
    EXPECT_EQ(g->getNumDom(), 1);
    EXPECT_EQ(g->getNumEdg(), 4);
    EXPECT_EQ(g->getNumVtx(), 4);
    EXPECT_EQ(part->calculateCheckSum(), checksum);
}

TEST(VirtualMeshControl, FaceOnTheBoundaryOfOneDomainKeepsItsPlace) {
    // Alone, and beside a mesh-control vertex that splits an edge of another face: then the
    // views differ and the full mesh map lists every face, the kept one too.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Tavrel3Part>()> part;
        std::vector<int> vertices, pieces;
    };
    std::vector<int> chain;
    auto block = virtualtest::longEdgeBlock(&chain);
    const Case cases[] = {
        {"unit box", virtualtest::unitBox, {}, {}},
        {"block with a split edge", [&] { return block; }, {8}, {chain[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = c.part();
        auto g = virtualtest::virtualOver(part, [&](TopoEditor& ed) {
            ed.keepForMesh(2, {5});
            if (!c.vertices.empty()) {
                ed.keepForMesh(1, {}, c.pieces);
                ed.keepForMesh(0, c.vertices);
            }
        });
        const VirtualEntPtr kept = g->virtualTopo()->meshEnt[2][5];
        ASSERT_TRUE(kept->isMeshKeep());
        expectPhysicsAgainstBruteForce(*g);
        const VirtualTopo& t = *g->virtualTopo();
        EXPECT_EQ(t.ent[2].size(), 6u);
        EXPECT_EQ(t.ent[2][5], kept);
        EXPECT_EQ(t.numPhysicsEnt[2], 5);
        EXPECT_TRUE(t.isMeshControlEnt(2, 5));
        EXPECT_EQ(t.fullMeshMap.empty(), c.vertices.empty());
        // A second rebuild maps the same: the full mesh map is made anew, not appended to.
        const auto first = t.fullMeshMap;
        g->useFullMeshGeometry(true);
        g->useFullMeshGeometry(false);
        EXPECT_EQ(g->virtualTopo()->fullMeshMap, first);
    }
}

TEST(VirtualMeshControl, FailedRebuildLeavesTheListsAsFarAsItGot) {
    // Beside the shared face, face 0 (on the boundary of one domain) is kept for the mesh: it
    // stays in the physics list while the shared face leaves it, so the faces no longer form
    // as many pieces as the physics list holds.
    auto part = virtualtest::twoBoxes();
    auto g = virtualtest::virtualOver(part, [](TopoEditor& ed) {
        ed.keepForMesh(2, {0, 1});
        ed.keepForMesh(3, {}, {1});
    });
    std::string file;
    EXPECT_EQ(keyOf([&] { g->useFullMeshGeometry(false); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
    const VirtualTopo& t = *g->virtualTopo();
    // The domains were joined and the shared face removed before the maps were made.
    ASSERT_EQ(t.ent[3].size(), 1u);
    EXPECT_EQ(realsOf(t.ent[3][0]), (std::set<int>{0, 1}));
    EXPECT_EQ(t.ent[2].size(), 10u);
    EXPECT_EQ(t.geomToMeshGeom[3].at(0), (qnvec::Vector<int>{0, 1}));
}

TEST(VirtualMeshControl, KeepListRunLeavesTheMaps) {
    auto part = virtualtest::boxWithSplitTop();
    auto g = virtualtest::virtualOver(part, [&](TopoEditor& ed) { keepSplitTop(ed, *part); });
    g->useFullMeshGeometry(false);
    const VirtualTopo built(*g->virtualTopo());
    ASSERT_FALSE(built.geomToMeshGeom[2].empty());
    const auto fullMeshMap = g->virtualTopo()->fullMeshMap;
    ASSERT_FALSE(fullMeshMap.empty());
    // The mesh geometry keeping the mesh-control edge and its vertices: the faces stay split.
    const int mid = static_cast<int>(part->table().edges.size()) - 1;
    auto meshIndex = [&](int d, int real) {
        for (std::size_t i = 0; i < built.meshEnt[at(d)].size(); ++i)
            if (realsOf(built.meshEnt[at(d)][i]) == std::set<int>{real}) return static_cast<int>(i);
        return -1;
    };
    const int keptAt = meshIndex(1, mid);
    const int m1 = meshIndex(0, part->table().edges.back().start), m2 = meshIndex(0, part->table().edges.back().end);
    ASSERT_GE(keptAt, built.numPhysicsEnt[1]);
    ASSERT_GE(std::min(m1, m2), built.numPhysicsEnt[0]);
    std::shared_ptr<Geom> holder;
    const GeomVirtual& mesh = g->getMeshGeometryVirtual({{m1, m2}, {keptAt}}, holder);
    ASSERT_NE(&mesh, static_cast<const GeomVirtual*>(g.get()));
    const VirtualTopo& mt = mesh.virtualTopoConstRef();
    EXPECT_EQ(mt.geomToMeshGeom, built.geomToMeshGeom);
    EXPECT_EQ(mt.ent[2].size(), 7u);
    EXPECT_EQ(mt.ent[1].size(), 15u);
    EXPECT_EQ(realsOf(mt.ent[1][at(keptAt)]), std::set<int>{mid});
    // The same run on the geometry's own topology leaves both of its maps.
    g->useFullMeshGeometry(true);
    g->virtualTopo()->buildPhysicsEnt({{m1, m2}, {keptAt}, {}}, false, *g);
    EXPECT_EQ(g->virtualTopo()->geomToMeshGeom, built.geomToMeshGeom);
    EXPECT_EQ(g->virtualTopo()->fullMeshMap, fullMeshMap);
}

TEST(VirtualMeshControl, AdjacencyToMeshControlEntities) {
    struct Case {
        const char* name;
        bool splitTop;  // else the two boxes with their shared face kept for the mesh
        int d, e;       // domains by their label
        bool expected;
    };
    const Case cases[] = {
        {"the split face", true, 2, 5, true},
        {"an edge made of two pieces", true, 1, -1, true},
        {"an edge of the split face", true, 1, -2, true},
        {"a side face holding a split edge", true, 2, -3, true},
        {"the bottom face", true, 2, -4, false},
        {"a bottom edge", true, 1, -5, false},
        {"a bottom corner", true, 0, 0, false},
        {"the domain, with more faces in the mesh", true, 3, 1, true},
        {"the domain of two pieces", false, 3, 1, true},
        {"a face of the domain of two pieces", false, 2, 0, true},
        {"a corner away from the shared face", false, 0, 0, false},
        {"a corner of the shared face", false, 0, -6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = c.splitTop ? virtualtest::boxWithSplitTop() : virtualtest::twoBoxes();
        auto g = virtualtest::virtualOver(part, [&](TopoEditor& ed) {
            if (c.splitTop) {
                keepSplitTop(ed, *part);
            } else {
                ed.keepForMesh(2, {1});
                ed.keepForMesh(3, {}, {1});
            }
        });
        g->useFullMeshGeometry(false);
        const auto physAdj = g->getDomAdj();
        const auto meshAdj = g->getDomAdjMeshGeom();
        const auto& tab = part->table();
        const VirtualTopo& t = *g->virtualTopo();
        // Entities named by the real entities they hold (faces 2*axis + side of the block).
        int e = c.e;
        const int m1 = tab.edges.back().start;
        if (e == -1) e = t.getVirtEntIx(1, virtualtest::edgeBetween(tab, 4, m1));
        if (e == -2) e = t.getVirtEntIx(1, virtualtest::edgeBetween(tab, 4, 6));
        if (e == -3) e = t.getVirtEntIx(2, 2);
        if (e == -4) e = t.getVirtEntIx(2, 4);
        if (e == -5) e = t.getVirtEntIx(1, virtualtest::edgeBetween(tab, 0, 1));
        if (e == -6) e = 1;
        ASSERT_GE(e, 0);
        EXPECT_EQ(t.isAdjToMeshControlEnt(c.d, e, *physAdj, *meshAdj), c.expected) << "entity " << e;
    }
}

TEST(VirtualMeshControl, AdjacencyThroughTheRecords) {
    // One adjacency for both views, so that only the records of pieces speak: domain 0 (label
    // 1 in the adjacency) and face 0 (x = 0, of domain 0) are each made of two pieces.
    auto part = virtualtest::twoBoxes();
    TopoEditor ed(*part);
    VirtualTopo& t = ed.topo();
    const auto adj = part->getDomAdj();
    const int outer = 7;  // the second block's face x = 2, in domain 1 only
    ASSERT_EQ(adj->getAdjForDimPair(2, 3, DropVoids)[at(outer)].begin()->first, 1);
    struct Case {
        const char* name;
        int d, e;
        bool expected;
    };
    const Case withoutRecords[] = {{"domain label 1", 3, 1, false}, {"face 0", 2, 0, false}};
    for (const Case& c : withoutRecords) EXPECT_EQ(t.isAdjToMeshControlEnt(c.d, c.e, *adj, *adj), c.expected) << c.name;
    t.geomToMeshGeom.assign(4, {});
    t.geomToMeshGeom[3][0] = {0, 1};
    t.geomToMeshGeom[2][0] = {0, 11};
    t.geomToMeshGeom[1][3] = {3};  // one piece only
    const int edgeOfFace0 = adj->getAdjForDimPair(2, 1, DropVoids)[0].begin()->first;
    int edgeOfOuter = -1;
    for (const auto& [e, code] : adj->getAdjForDimPair(2, 1, DropVoids)[at(outer)])
        if (adj->getAdjForDimPair(1, 2, DropVoids)[at(e)].size() == 2) {
            bool nearFace0 = false;
            for (const auto& [f, c] : adj->getAdjForDimPair(1, 2, DropVoids)[at(e)]) nearFace0 = nearFace0 || f == 0;
            if (!nearFace0) edgeOfOuter = e;
        }
    ASSERT_GE(edgeOfOuter, 0);
    const Case cases[] = {
        {"domain label 1, made of pieces", 3, 1, true},
        {"domain label 2", 3, 2, false},
        {"face made of pieces", 2, 0, true},
        {"face of the domain made of pieces", 2, 4, true},
        {"face of the other domain only", 2, outer, false},
        {"edge of the face made of pieces", 1, edgeOfFace0, true},
        {"edge away from it", 1, edgeOfOuter, false},
        {"edge of one piece", 1, 3, false},
        {"vertex", 0, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(t.isAdjToMeshControlEnt(c.d, c.e, *adj, *adj), c.expected) << c.name;
    EXPECT_EQ(t.geomToMeshGeom[3].size(), 1u);
    EXPECT_EQ(t.geomToMeshGeom[2].size(), 1u);
    EXPECT_EQ(keyOf([&] { t.isAdjToMeshControlEnt(4, 0, *adj, *adj); }), "Unsupported_dimension");
}

// --- Deletion and extraction masks ---

// Two unit cubes sharing the face x = 1 (face 1) as one domain: the face lies inside it.
std::shared_ptr<qntavrel::Tavrel3Part> boxWithInnerFace() {
    qntavrel::Part3Table t = parttest::merge(parttest::cube(), qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1)));
    t.faces.erase(t.faces.begin() + 6);
    for (auto& f : t.faces) {
        if (f.up == 2) f.up = 1;
        if (f.down == 2) f.down = 1;
    }
    t.faces[1].up = 1;
    t.faces[1].down = 1;
    t.numDomains = 1;
    return parttest::part(t);
}

// One mask per dimension over the full mesh list, the listed (dimension, index) bits set.
std::vector<qnvec::TvBoolVector> masksOf(const VirtualTopo& t, const std::vector<std::pair<int, int>>& bits) {
    std::vector<qnvec::TvBoolVector> masks;
    for (int d = 0; d <= t.sdim; ++d) masks.emplace_back(t.meshEnt[at(d)].size());
    for (const auto& [d, i] : bits) masks[at(d)].set(at(i));
    return masks;
}

std::vector<std::pair<int, int>> bitsOf(const std::vector<qnvec::TvBoolVector>& masks) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t d = 0; d < masks.size(); ++d)
        for (std::size_t i = 0; i < masks[d].size(); ++i)
            if (masks[d](i)) out.emplace_back(static_cast<int>(d), static_cast<int>(i));
    return out;
}

TEST(VirtualMeshControl, DeleteMasksTakeHiddenEntitiesWithThem) {
    // The ignored entity of each part ends in the tail of its full mesh list.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Tavrel3Part>()> part;
        int dim;   // of the ignored real entity
        int real;  // the ignored real entity
        std::vector<std::pair<int, int>> marked;
        bool loose;
        bool added;
    };
    const int faceVertex = 11, domainVertex = 8;
    const std::vector<Case> cases = {
        {"nothing marked", virtualtest::twoBoxes, 2, 1, {}, true, false},
        {"face between a deleted and a kept domain, deleting", virtualtest::twoBoxes, 2, 1, {{3, 0}}, true, false},
        {"face between a deleted and a kept domain, extracting", virtualtest::twoBoxes, 2, 1, {{3, 0}}, false, true},
        {"face between two deleted domains, deleting", virtualtest::twoBoxes, 2, 1, {{3, 0}, {3, 1}}, true, true},
        {"face between two deleted domains, extracting", virtualtest::twoBoxes, 2, 1, {{3, 0}, {3, 1}}, false, true},
        {"face inside a deleted domain, deleting", boxWithInnerFace, 2, 1, {{3, 0}}, true, true},
        {"face inside a deleted domain, extracting", boxWithInnerFace, 2, 1, {{3, 0}}, false, false},
        {"vertex inside a deleted face, deleting", [] { return parttest::part(parttest::cubeWithInnerEntities()); }, 0,
         faceVertex, {{2, 5}}, true, true},
        {"vertex inside a deleted face, extracting", [] { return parttest::part(parttest::cubeWithInnerEntities()); },
         0, faceVertex, {{2, 5}}, false, false},
        {"vertex inside a kept face of a deleted domain, deleting",
         [] { return parttest::part(parttest::cubeWithInnerEntities()); }, 0, faceVertex, {{3, 0}}, true, false},
        {"vertex inside a kept face of a deleted domain, extracting",
         [] { return parttest::part(parttest::cubeWithInnerEntities()); }, 0, faceVertex, {{3, 0}}, false, true},
        {"vertex inside a deleted domain, deleting", [] { return parttest::part(parttest::cubeWithInnerEntities()); },
         0, domainVertex, {{3, 0}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = c.part();
        TopoEditor ed(*part);
        ed.ignore(c.dim, {c.real});
        const VirtualTopo& t = ed.topo();
        const int tail = static_cast<int>(t.meshEnt[at(c.dim)].size()) - 1;
        ASSERT_TRUE(t.meshEnt[at(c.dim)][at(tail)]->isIgnored());
        auto masks = masksOf(t, c.marked);
        t.expandDeleteMasks(masks, *part->getDomAdj(), c.loose);
        auto expected = c.marked;
        if (c.added) expected.emplace_back(c.dim, tail);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(bitsOf(masks), expected);
    }
}

TEST(VirtualMeshControl, DeleteMaskOfAnEntityWithoutOwner) {
    auto box = virtualtest::unitBox();
    TopoEditor ed(*box);
    VirtualTopo& t = ed.topo();
    // Real face 0 belongs to no entity at all.
    t.meshEnt[2].erase(t.meshEnt[2].begin());
    t.useFullMeshEnt();
    auto masks = masksOf(t, {{3, 0}});
    std::string file;
    EXPECT_EQ(keyOf([&] { t.expandDeleteMasks(masks, *box->getDomAdj(), true); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
}

// --- Joining edges at a vertex ---

// The edges at vertex v of a geometry with their polygons.
struct VertexEdges {
    qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;
    AdjSet row;
    VirtualTopo topo;

    VertexEdges(const GeomReal& real, int v) {
        const Geom& g = real.geomReal();
        g.getEdgePolygons(polygons);
        row = g.getDomAdj()->getAdjForDimPair(0, 1, DropVoids)[at(v)];
        topo.init(g);
    }
    // Flags over all edges: the edges at the vertex whose length is within 1e-9 of one listed.
    std::vector<int> flagsByLength(const std::vector<double>& lengths) const {
        std::vector<int> flags(polygons.size(), 0);
        for (const auto& [e, dir] : row)
            for (double l : lengths)
                if (std::abs(polygons[at(e)]->getTotArcLen() - l) < 1e-9) flags[at(e)] = 1;
        return flags;
    }
};

TEST(VirtualMeshControl, JoinEdgesAtVertex) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<GeomReal>()> part;
        int vertex;
        std::vector<double> flagged;  // lengths of the edges at the vertex to flag
        int otherDelta;               // nOther - the number of edges at the vertex
        bool noTolerance;
        bool expected;
    };
    auto block = [](double w) {
        return [w] { return std::shared_ptr<GeomReal>(parttest::part(qntavrel::makeBlock({0, 0, 0}, {10, w, 1}))); };
    };
    auto rect = [](double h) {
        return [h] { return std::shared_ptr<GeomReal>(table2test::part(table2test::square({0, 0}, {10, h}))); };
    };
    auto polygon = [](int n) { return [n] { return std::shared_ptr<GeomReal>(virtualtest::regularPolygon(n)); }; };
    const std::vector<Case> cases = {
        {"three unflagged edges", block(2), 0, {}, 0, false, false},
        {"one unflagged edge", block(2), 0, {1, 2}, 0, false, true},
        {"counts differ", block(2), 0, {1, 2}, -1, false, false},
        {"counts differ without tolerance", block(2), 0, {1, 2}, -1, true, true},
        {"right angle", block(0.6), 0, {1}, 0, false, false},
        {"right angle, one edge at most 5 % long", block(0.4), 0, {1}, 0, false, true},
        {"right angle, short edge without tolerance", block(0.4), 0, {1}, 0, true, false},
        {"plane right angle", rect(0.4), 0, {}, 0, false, false},
        {"plane right angle, one edge at most 1 % long", rect(0.09), 0, {}, 0, false, true},
        {"polygon of 17 corners (21.2 degrees)", polygon(17), 3, {}, 0, false, true},
        {"polygon of 15 corners (24 degrees)", polygon(15), 3, {}, 0, false, false},
        {"collinear pieces of a block edge",
         [] { return std::shared_ptr<GeomReal>(virtualtest::longEdgeBlock()); }, 8, {}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = c.part();
        VertexEdges v(*part, c.vertex);
        const int n = static_cast<int>(v.row.size());
        EXPECT_EQ(v.topo.canJoinEdgesAtVtx(v.polygons, c.vertex, v.flagsByLength(c.flagged), v.row, n + c.otherDelta,
                                           static_cast<int>(v.polygons.size()), c.noTolerance),
                  c.expected);
    }
}

TEST(VirtualMeshControl, JoinEdgesWithoutToleranceSkipsMeshOnlyEdges) {
    auto part = parttest::part(qntavrel::makeBlock({0, 0, 0}, {10, 2, 1}));
    VertexEdges v(*part, 0);
    ASSERT_EQ(v.row.size(), 3u);
    // The smallest of the three edges flagged, the largest at nEdges: without tolerance it
    // stands beyond the physics edges and is left out.
    int smallest = v.row.begin()->first, largest = smallest;
    for (const auto& [e, dir] : v.row) smallest = std::min(smallest, e), largest = std::max(largest, e);
    std::vector<int> flags(v.polygons.size(), 0);
    flags[at(smallest)] = 1;
    EXPECT_TRUE(v.topo.canJoinEdgesAtVtx(v.polygons, 0, flags, v.row, 3, largest, true));
    EXPECT_FALSE(v.topo.canJoinEdgesAtVtx(v.polygons, 0, flags, v.row, 3, largest, false));
    // A polygon that failed to build passes its failure on.
    auto failed = v.polygons;
    failed[at(v.row.begin()->first)] =
        std::make_shared<EdgePolygon>(qnbase::Exception("test", 1, "Internal_geometry_error"));
    EXPECT_EQ(keyOf([&] { v.topo.canJoinEdgesAtVtx(failed, 0, flags, v.row, 3, largest, false); }),
              "Failed_to_generate_edge_polygon");
}

// --- Items and names ---

TEST(VirtualMeshControl, EntitiesToItems) {
    using Items = std::vector<std::vector<std::vector<VirtualTopo::Group>>>;
    // Item i, per dimension, its parts.
    const Items items = {
        {{{{0, 1}}}, {{{2, 1}, {3, -1}}, {{2, 1}}}},
        {{}, {{{3, 1}}}},
        {{{{1, 1}}}},
    };
    std::vector<std::set<int>> out(7, {9});
    VirtualTopo::mapEntToItems(1, 5, items, out);
    EXPECT_EQ(out, (std::vector<std::set<int>>{{}, {}, {0}, {0, 1}, {}}));
    VirtualTopo::mapEntToItems(0, 3, items, out);
    EXPECT_EQ(out, (std::vector<std::set<int>>{{0}, {2}, {}}));
    VirtualTopo::mapEntToItems(2, 2, items, out);
    EXPECT_EQ(out, (std::vector<std::set<int>>{{}, {}}));
}

TEST(VirtualMeshControl, EntityTypeNames) {
    struct Case {
        int sdim, d;
        bool lower;
        const char* expected;
    };
    const Case cases[] = {
        {3, 0, false, "Vertex"}, {3, 1, true, "edge"},   {3, 2, true, "face"},     {3, 2, false, "Face"},
        {3, 3, false, "Domain"}, {2, 2, false, "Domain"}, {2, 2, true, "domain"},  {2, 1, false, "Edge"},
        {1, 2, false, ""},       {4, 2, true, ""},        {2, 5, false, "Domain"}, {3, -1, true, "domain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualTopo::getEntTypeName(c.sdim, c.d, c.lower), c.expected) << c.sdim << " " << c.d;
}

// --- Clean-up after deletions ---

VirtualEntPtr real(int r) { return std::make_shared<RealEnt>(r); }
VirtualEntPtr composite(const std::vector<int>& reals) {
    VirtualEntList members;
    for (int r : reals) members.push_back(real(r));
    return std::make_shared<CompositeEnt>(members, std::vector<int>(members.size(), 1));
}
VirtualEntPtr ignored(const VirtualEntPtr& e) { return std::make_shared<IgnoEnt>(e); }

std::string text(const VirtualEntPtr& e) {
    std::string s;
    e->writeText(s);
    return s;
}

TEST(VirtualMeshControl, RemoveDeletedMeshEntities) {
    VirtualTopo t(2);
    const VirtualEntPtr kept = ignored(real(4)), empty = std::make_shared<IgnoEnt>();
    t.meshEnt[1] = {real(0), real(1), ignored(real(-1)), kept, ignored(composite({-1, -1})), empty};
    t.removeDeletedMeshEnt(1);
    EXPECT_EQ(t.meshEnt[1].size(), 4u);
    EXPECT_EQ(t.meshEnt[1][2], kept);
    // An ignored entity without real entities stays.
    EXPECT_EQ(t.meshEnt[1][3], empty);
    EXPECT_FALSE(t.changed);
    t.meshEnt[0] = {real(0), ignored(composite({-1, 2}))};
    std::string file;
    EXPECT_EQ(keyOf([&] { t.removeDeletedMeshEnt(0); }, &file), "Internal_geometry_error");
    EXPECT_EQ(file, "virtualtopo");
}

TEST(VirtualMeshControl, RebuildDomainEntities) {
    VirtualTopo t(3);
    const VirtualEntPtr plain = real(3), distinct = composite({4, 5});
    t.meshEnt[3] = {composite({0, 0}), composite({2, 1, 2}), plain, distinct, ignored(composite({6, 7, 6}))};
    t.rebuildDomEnt();
    const auto& m = t.meshEnt[3];
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(text(m[0]), text(real(0)));
    EXPECT_EQ(text(m[1]), text(composite({1, 2})));
    EXPECT_EQ(m[2], plain);
    EXPECT_EQ(m[3], distinct);
    // The ignored tail stays ignored.
    EXPECT_TRUE(m[4]->isIgnored());
    EXPECT_EQ(text(m[4]), text(ignored(composite({6, 7}))));
    EXPECT_TRUE(t.changed);
}

} // namespace
