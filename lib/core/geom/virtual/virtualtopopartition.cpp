// qngeom::VirtualTopo: the topology side of splitting an edge entity, at relative arc lengths
// or at positions given per real edge.
#include "virtualtopo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "geom.h"
#include "geomreal.h"
#include "tavrelassert.h"

#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The position in list of the first entity holding real entity r (merged members included),
// -1 for none.
int holderOf(const VirtualEntList& list, int r) {
    RealEntList reals;
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->getAllRealEnt(false, reals);
        for (const auto& pr : reals)
            if (pr.first == r) return static_cast<int>(i);
    }
    return -1;
}

// Whether entity is an edge entity over one real edge without vertices (a closed ring).
bool isRing(const VirtualEnt& entity, const Array<int, 2>& edgVtx) {
    RealEntList reals;
    entity.getAllRealEnt(true, reals);
    if (reals.size() != 1) return false;
    const int r = reals[0].first;
    return r >= 0 && static_cast<std::uint64_t>(r) < edgVtx.extent(1) && edgVtx.extent(0) >= 2 &&
           edgVtx(0, static_cast<std::uint64_t>(r)) < 0;
}

} // namespace

void VirtualTopo::partitionEdgeFromParam(int edge, const std::vector<double>& params, bool flag, double tol,
                                         GeomRealCopyWrapper& real, qnvec::Vector<int>& vtxMap,
                                         qnvec::Vector<int>& edgMap) {
    TAVREL_ASSERT(sdim >= 1 && meshEnt.size() > 1 && numPhysicsEnt.size() > 1 && numRealEnt.size() > 1);
    TAVREL_ASSERT(edge >= 0 && at(edge) < meshEnt[1].size());
    const Geom& before = real.geomReal().geomReal();
    if (vtxMap.empty()) vtxMap.assign(at(before.getNumVtx()), 0);
    if (edgMap.empty()) edgMap.assign(at(before.getNumEdg()), 0);
    Array<int, 2> edgVtx;
    before.getEdgVtx(edgVtx);
    const VirtualEntPtr old = meshEnt[1][at(edge)];
    const bool ring = isRing(*old, edgVtx);

    bool atStart = flag, atEnd = flag;
    VirtualEntList newVtx, newEdg;
    old->partitionEdgAtParam(params, real, edgVtx, tol, atStart, atEnd, newVtx, newEdg, vtxMap, edgMap);
    forgetIdentity();
    changed = true;

    // A closed edge without vertex is cut into as many pieces as it has positions.
    const std::size_t n = params.size();
    const std::size_t expected = ring && n > 0 ? n : n + 1 - (atStart ? 1 : 0) - (atEnd ? 1 : 0);
    if (newEdg.size() != expected)
        QN_THROW("Tavrel_assertion_failure", "Edge", static_cast<std::int64_t>(edge) + 1,
                 "The partitioned edge has " + std::to_string(newEdg.size()) + " pieces for " + std::to_string(n) +
                     " positions.");

    // New real vertices become physics vertices behind the others; an old one that only an
    // ignored entity held becomes visible again there.
    VirtualEntList& vertices = meshEnt[0];
    const int nOld = numRealEnt[0];
    for (const VirtualEntPtr& v : newVtx) {
        TAVREL_ASSERT(v);
        const int r = v->getRealEntIx();
        int& physics = numPhysicsEnt[0];
        TAVREL_ASSERT(physics >= 0 && at(physics) <= vertices.size());
        if (r >= nOld) {
            vertices.insert(vertices.begin() + physics, v);
            ++physics;
            continue;
        }
        int i = findVirtEntIx(0, r, true, false);
        // realToVirt and ent follow the full mesh list only after the view switch: a vertex
        // made visible or found earlier in the same operation is looked up in the list.
        if (i < 0) i = holderOf(vertices, r);
        if (i < 0)
            QN_THROW("Tavrel_assertion_failure", "Vertex", static_cast<std::int64_t>(r) + 1,
                     "A partition point has no vertex entity.");
        if (i < physics || !vertices[at(i)]->isIgnored()) continue;
        const auto ignored = std::dynamic_pointer_cast<IgnoEnt>(vertices[at(i)]);
        TAVREL_ASSERT(ignored && ignored->wrappedEnt);
        const VirtualEntPtr revived = ignored->wrappedEnt;
        vertices.erase(vertices.begin() + i);
        vertices.insert(vertices.begin() + physics, revived);
        ++physics;
    }

    VirtualEntList& edges = meshEnt[1];
    edges[at(edge)] = newEdg[0];
    for (std::size_t k = 1; k < newEdg.size(); ++k) {
        int& physics = numPhysicsEnt[1];
        TAVREL_ASSERT(physics >= 0 && at(physics) <= edges.size());
        edges.insert(edges.begin() + physics, newEdg[k]);
        ++physics;
    }

    const Geom& after = real.geomReal().geomReal();
    numRealEnt[0] = after.getNumVtx();
    numRealEnt[1] = after.getNumEdg();
}

void VirtualTopo::partitionFromRealMap(int edge, const RealSplitMap& splitMap, bool perMember,
                                       GeomRealCopyWrapper& real, qnvec::Vector<int>& vtxMap,
                                       qnvec::Vector<int>& edgMap) {
    TAVREL_ASSERT(sdim >= 1 && meshEnt.size() > 1 && numRealEnt.size() > 1);
    TAVREL_ASSERT(edge >= 0 && at(edge) < meshEnt[1].size());
    const Geom& before = real.geomReal().geomReal();
    if (vtxMap.empty()) vtxMap.assign(at(before.getNumVtx()), -1);
    if (edgMap.empty()) edgMap.assign(at(before.getNumEdg()), -1);

    VirtualEntList newVtx;
    VirtualEntPtr result;
    meshEnt[1][at(edge)]->partitionFromRealMap(splitMap, perMember, real, newVtx, result, vtxMap, edgMap);
    TAVREL_ASSERT(result);
    forgetIdentity();
    for (const VirtualEntPtr& v : newVtx) addEnt(0, v, 2);
    meshEnt[1][at(edge)] = result;
    changed = true;

    const Geom& after = real.geomReal().geomReal();
    numRealEnt[0] = after.getNumVtx();
    numRealEnt[1] = after.getNumEdg();
}

} // namespace qngeom
