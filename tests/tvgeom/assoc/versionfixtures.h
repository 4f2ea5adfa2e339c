// Versions of geometry for the entity-map tests: two Boolean versions of a union registered in a
// manager, the scenario graph, chains and a fan of compact node lists, and pairs of blocks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "csgopts.h"
#include "geom.h"
#include "geom3real.h"
#include "geomassoc.h"
#include "geommanager.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "runinfo.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace versiontest {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
using qnvec::DVec3;

// One object of a compact graph: its ID, its parents (history entry i maps from parent i) and
// its entity counts.
struct Node {
    ID id;
    IDList parents;
    std::vector<int> counts;
};

// Registers the nodes in order with keepInfo 1; entry i of a child's history is
// createGenIdentity from parent i's counts (those of its node, else of its live object) to the
// child's.
inline void build(GeomManager& m, const std::vector<Node>& nodes) {
    std::vector<std::pair<ID, std::vector<int>>> counts;
    auto countsOf = [&](const ID& id) -> std::vector<int> {
        for (auto it = counts.rbegin(); it != counts.rend(); ++it)
            if (it->first == id) return it->second;
        return m.getNEntities(id);
    };
    for (const Node& n : nodes) {
        std::shared_ptr<AssocHistory> history;
        if (!n.parents.empty()) {
            std::vector<AssocHistory::Entry> entries;
            for (std::size_t i = 0; i < n.parents.size(); ++i)
                entries.emplace_back(static_cast<int>(i),
                                     qngeom::GeomAssoc::createGenIdentity(countsOf(n.parents[i]), n.counts));
            history = std::make_shared<AssocHistory>(entries);
        }
        m.addAssocObject(n.id, history, n.parents, 1, n.counts);
        counts.emplace_back(n.id, n.counts);
    }
}

// The scenario of the manager's tests: a root R, two branches A and B from it, B continued by
// B2, and A rebuilt (A') from B2.
inline std::vector<Node> scenario() {
    return {
        {{1}, {}, {4, 4, 1}},           // R
        {{2}, {{1}}, {5, 6, 1}},        // A from R
        {{3}, {{1}}, {4, 5, 2}},        // B from R
        {{3, 1}, {{3}}, {6, 7, 2}},     // B2 from B
        {{2, 1}, {{3, 1}}, {6, 8, 1}},  // A' from B2
    };
}

// Object {k} has parent {k - 1}, for k = 0 .. n - 1, all with the given counts. Object k is
// looked up from its predecessor, so building is linear in n.
inline std::vector<Node> chain(int n, const std::vector<int>& counts = {2, 1, 0}) {
    std::vector<Node> nodes;
    nodes.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) nodes.push_back({{k}, k > 0 ? IDList{{k - 1}} : IDList{}, counts});
    return nodes;
}

// Registers chain(n, counts) without searching, every step the identity and keepInfo 0 (with
// kept features every step would lengthen the paths of the entity maps).
inline void buildChain(GeomManager& m, int n, const std::vector<int>& counts = {2, 1, 0}) {
    const auto step = std::make_shared<AssocHistory>(qngeom::GeomAssoc::createIdentity(counts, false));
    for (int k = 0; k < n; ++k)
        m.addAssocObject({k}, k > 0 ? step : nullptr, k > 0 ? IDList{{k - 1}} : IDList{}, 0, counts);
}

// One input {10} under four copies {11} .. {14} and their four rebuilds {21} .. {24}.
inline std::vector<Node> fan() {
    std::vector<Node> nodes{{{10}, {}, {8, 12, 1}}};
    for (int k = 1; k <= 4; ++k) nodes.push_back({{10 + k}, {{10}}, {8, 12, 1}});
    for (int k = 1; k <= 4; ++k) nodes.push_back({{20 + k}, {{10}}, {8, 12, 1}});
    return nodes;
}

// The kernel's block part between the two corners.
inline std::shared_ptr<Geom> block(const DVec3& lo, const DVec3& hi) {
    initializeTavrelGeom();
    return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(lo, hi));
}

// The Boolean union of the inputs with every domain and the interior faces kept, through the
// kernel's csg with the default Boolean options; one history entry per input.
inline std::shared_ptr<Geom> unionOf(std::vector<std::shared_ptr<Geom>> inputs) {
    qnbase::Prop in, out;
    in.init("csgopts", std::shared_ptr<qngeom::CsgOpts>(std::make_shared<qngeom::BooleanOpts>()));
    in.check("csgopts", false);
    for (const char* name : {"gtol", "solidify"}) in.check(name, true);
    qnutil::RunInfo info;
    std::shared_ptr<Geom> result;
    tavrelGeomUtil().csg(result, inputs, 3, false, in, out, info);
    return result;
}

// The entity counts of g for dimensions 0 .. sdim.
inline std::vector<int> countsOf(const Geom& g) {
    std::vector<int> n;
    for (int d = 0; d <= g.getSdim(); ++d) n.push_back(g.getNumEnt(d));
    return n;
}

// Two versions of a union: A = block (0,0,0)-(2,2,2) as [1], B = block (1,1,1)-(3,3,3) as [2],
// U1 = A u B as [3]; the rebuild B' = block (1.25,1.25,1.25)-(3.25,3.25,3.25) as [4] and
// U2 = A u B' as [5], registered with their Boolean histories.
struct BooleanVersions {
    std::shared_ptr<Geom> a, b, u1, b2, u2;
    GeomManager manager;
};

inline std::unique_ptr<BooleanVersions> booleanVersions() {
    auto v = std::make_unique<BooleanVersions>();
    v->a = block(DVec3(0, 0, 0), DVec3(2, 2, 2));
    v->b = block(DVec3(1, 1, 1), DVec3(3, 3, 3));
    v->b2 = block(DVec3(1.25, 1.25, 1.25), DVec3(3.25, 3.25, 3.25));
    v->u1 = unionOf({v->a, v->b});
    v->u2 = unionOf({v->a, v->b2});
    GeomManager& m = v->manager;
    m.addAssocObject({1}, nullptr, {}, 0, countsOf(*v->a));
    m.addAssocObject({2}, nullptr, {}, 0, countsOf(*v->b));
    m.addAssocObject({3}, v->u1->getAssocHistory(), {{1}, {2}}, 0, countsOf(*v->u1));
    m.addAssocObject({4}, nullptr, {}, 0, countsOf(*v->b2));
    m.addAssocObject({5}, v->u2->getAssocHistory(), {{1}, {4}}, 0, countsOf(*v->u2));
    return v;
}

// Renders g (a Geom3Real) at level 0 with the kernel and keeps the meshes in its level-0 cache.
inline void renderLevel0(const std::shared_ptr<Geom>& g) {
    const auto& real = dynamic_cast<const Geom3Real&>(*g);
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    real.generateRenderDrawGeom(rd, false, {}, 0);
    real.updateRenderingMeshCache(0, false, *rd, {});
}

// Two blocks (0,0,0)-(2,2,2) and (3,0,0)-(5,2,2), or with overlap (0,0,0)-(2,2,2) and
// (1,1,1)-(3,3,3), both rendered at level 0, their union (not rendered) and a manager holding
// [1], [2] -> [3].
struct BlockPair {
    std::shared_ptr<Geom> first, second, united;
    GeomManager manager;
};

inline std::unique_ptr<BlockPair> blockPair(bool overlapping) {
    auto p = std::make_unique<BlockPair>();
    p->first = block(DVec3(0, 0, 0), DVec3(2, 2, 2));
    p->second = overlapping ? block(DVec3(1, 1, 1), DVec3(3, 3, 3)) : block(DVec3(3, 0, 0), DVec3(5, 2, 2));
    p->united = unionOf({p->first, p->second});
    renderLevel0(p->first);
    renderLevel0(p->second);
    p->manager.addAssocObject({1}, nullptr, {}, 0, countsOf(*p->first));
    p->manager.addAssocObject({2}, nullptr, {}, 0, countsOf(*p->second));
    p->manager.addAssocObject({3}, p->united->getAssocHistory(), {{1}, {2}}, 0, countsOf(*p->united));
    return p;
}

}  // namespace versiontest
