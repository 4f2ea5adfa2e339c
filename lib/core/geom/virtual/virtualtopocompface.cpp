// qngeom::VirtualTopo: the topology changes of ignoring edges between faces (domains in 2-D)
// and faces between domains, joining the entities on their sides into composite entities.
#include "virtualtopo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "domadj.h"
#include "exception.h"
#include "geom3virtual.h"
#include "virtualentity.h"
#include "virtuallists.h"

// Split off virtualtopo.cpp: failures name the source unit virtualtopo.
#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

// Converts an index for subscripting. A negative int wraps to a huge value, so -1 becomes an index
// past the end of a list; code that may hold -1 has to test for it before subscripting.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

using vlist::flagOf;

using vlist::rowOf;

// A flag list over n entities of which the first `physics` are physics entities: grown to n,
// the entries of the others cleared (mesh-control entities are never selected).
void fitFlags(std::vector<int>& flags, int n, int physics) {
    // The list grows but never shrinks. With n = 5, physics = 3 and flags {1,0,1,1} the result is
    // {1,0,1,0,0}; a list already longer than n keeps its length and has its tail cleared as well.
    if (flags.size() < at(std::max(n, 0))) flags.resize(at(n), 0);
    for (std::size_t i = at(std::max(physics, 0)); i < flags.size(); ++i) flags[i] = 0;
}

std::vector<int> toStd(const qnvec::Vector<int>& v) { return std::vector<int>(v.begin(), v.end()); }

// Whether entity e of a list is a mesh-keep entity.
bool meshKeepIn(const VirtualEntList& list, int e) {
    // A negative index, an index past the end and an empty slot all count as not mesh-keep, so
    // callers may pass raw adjacency numbers.
    return e >= 0 && at(e) < list.size() && list[at(e)] && list[at(e)]->isMeshKeep();
}

} // namespace

// --- Ignoring edges between dimension-2 entities ---

bool VirtualTopo::compositeEnt2D(const std::vector<int>& compEnt, bool ignoAdj,
                                 const qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons, const DomAdj& meshAdj,
                                 DomAdj& physAdj, std::vector<int>& ignoVtx, std::vector<int>& ignoEdg,
                                 std::vector<int>& edgOld2New, Groups& entGroups, bool keepForMesh) {
    // Set before any work, so it holds even when false is returned below. Edge flags preset by the
    // caller are joined by those found here, and both kinds then go through the same filter.
    changed = true;
    const AdjList& physEntEdg = physAdj.getAdjForDimPair(2, 1, DropVoids);
    const AdjList& physEdgEnt = physAdj.getAdjForDimPair(1, 2, DropVoids);
    const int numPhysEdg = physAdj.getNumEnt(1), numPhysEnt = physAdj.getNumEnt(2);
    fitFlags(ignoEdg, std::max(meshAdj.getNumEnt(1), numPhysEdg), numPhysEdg);
    fitFlags(ignoVtx, std::max(meshAdj.getNumEnt(0), physAdj.getNumEnt(0)), physAdj.getNumEnt(0));

    // Entities past the physics ones that are mesh-control entities take no part in the
    // filter when they are kept for meshing.
    const int numMeshEnt = getNEntMesh(2);
    std::vector<int> excl(at(std::max(numMeshEnt, 0)), 0);
    if (keepForMesh)
        for (int f = numPhysEnt; f < numMeshEnt; ++f)
            if (meshKeepIn(meshEnt[2], f)) excl[at(f)] = 1;

    // An edge is flagged when its row holds exactly two entities and both have the flag 1. With
    // compEnt {1,1,0} an edge between entities 0 and 1 is flagged, while an edge between 1 and 2,
    // or one that lists entity 0 alone, is left as the caller set it.
    for (int i = 0; i < numPhysEnt; ++i) {
        if (flagOf(compEnt, i) == 0) continue;
        for (const auto& [h, code] : rowOf(physEntEdg, i)) {
            if (h < 0 || h >= numPhysEdg || ignoEdg[at(h)] == 1) continue;
            const AdjSet& row = rowOf(physEdgEnt, h);
            if (row.size() != 2) continue;
            bool both = true;
            for (const auto& [f, c] : row) both = both && flagOf(compEnt, f) == 1;
            if (both) ignoEdg[at(h)] = 1;
        }
    }
    // This has to run before the vertices are tested and the groups are built, because both read
    // the filtered ignoEdg. The last argument makes edges that key a record in geomToMeshGeom[1]
    // stay when nothing is kept for meshing.
    filterIgnoEdg(meshAdj.getAdjForDimPair(1, 2, DropVoids), physAdj.getAdjForDimPair(1, sdim, DropVoids), excl,
                  ignoEdg, keepForMesh, !keepForMesh);

    if (ignoAdj) {
        const AdjList& physEdgVtx = physAdj.getAdjForDimPair(1, 0, DropVoids);
        const AdjList& physVtxEdg = physAdj.getAdjForDimPair(0, 1, DropVoids);
        const AdjList& meshVtxEdg = meshAdj.getAdjForDimPair(0, 1, DropVoids);
        // The answer depends on the vertex alone: each is tested once, however many of its edges
        // are ignored.
        std::vector<char> tested(ignoVtx.size(), 0);
        for (int j = 0; j < numPhysEdg; ++j) {
            if (ignoEdg[at(j)] == 0) continue;
            for (const auto& [v, code] : rowOf(physEdgVtx, j)) {
                if (v < 0 || at(v) >= ignoVtx.size() || tested[at(v)]) continue;
                tested[at(v)] = 1;
                // Counts the physics edges at the vertex, ignored ones included, whereas the row
                // handed to the test comes from the mesh adjacency.
                const int nOther = static_cast<int>(rowOf(physVtxEdg, v).size());
                if (canJoinEdgesAtVtx(polygons, v, ignoEdg, rowOf(meshVtxEdg, v), nOther, numPhysEdg, keepForMesh))
                    ignoVtx[at(v)] = 1;
            }
        }
    }

    // The grouping fails when no physics edge is still flagged 1 after the filter. On success
    // physGroups is in physics numbering, and its size becomes the new count of physics entities.
    Groups physGroups;
    const bool grouped = determineCompositeEnt2D(physAdj, {}, ignoEdg, physGroups, false);
    qnvec::Vector<int> edgeMap;
    if (keepForMesh) {
        // Mode 1 numbers the ignored edges after the staying ones instead of dropping them. The
        // map is handed out before the early return, so the caller has it even when nothing is
        // joined; no entity has been wrapped or renumbered by then.
        getOld2NewMap(1, ignoEdg, edgeMap, 1);
        edgOld2New = toStd(edgeMap);
        if (!grouped) return false;
        alignMeshEntGroups(2, physGroups, entGroups, 1);
        keepEntForMesh(1, ignoEdg);
    } else {
        // The same edges are grouped a second time in the full mesh numbering, which
        // compositeEntGroups needs. On failure edgOld2New is left as the caller passed it, unlike
        // in the branch above.
        if (!grouped || !determineCompositeEnt2D(meshAdj, excl, ignoEdg, entGroups, false)) return false;
        alignMeshEntGroups(2, physGroups, entGroups, 0);
        getOld2NewMap(1, ignoEdg, edgeMap, 0);
        edgOld2New = toStd(edgeMap);
    }
    applyEntMap(1, edgeMap, false, false);
    compositeEntGroups(2, entGroups, false);
    // Written last, because alignMeshEntGroups above reads numPhysicsEnt[2] as the count before
    // joining.
    numPhysicsEnt[2] = static_cast<int>(physGroups.size());
    return true;
}

// --- Ignoring faces between domains ---

bool VirtualTopo::compositeDom(const std::vector<int>& compDom, bool ignoAdj, const Geom3Virtual& geom,
                               const DomAdj& meshAdj, DomAdj& physAdj, std::vector<int>& ignoVtx,
                               std::vector<int>& ignoEdg, std::vector<int>& ignoFac, std::vector<int>& facOld2New,
                               Groups& domGroups, bool keepForMesh) {
    changed = true;
    const AdjList& physFacDom = physAdj.getAdjForDimPair(2, 3, DropVoids);
    const AdjList& physDomFac = physAdj.getAdjForDimPair(3, 2, DropVoids);
    const AdjList& meshFacDom = meshAdj.getAdjForDimPair(2, 3, DropVoids);
    const int numPhysFac = physAdj.getNumEnt(2), numPhysDom = physAdj.getNumEnt(3);
    fitFlags(ignoFac, std::max(meshAdj.getNumEnt(2), numPhysFac), numPhysFac);
    fitFlags(ignoEdg, std::max(meshAdj.getNumEnt(1), physAdj.getNumEnt(1)), physAdj.getNumEnt(1));
    fitFlags(ignoVtx, std::max(meshAdj.getNumEnt(0), physAdj.getNumEnt(0)), physAdj.getNumEnt(0));

    // With an empty compDom the faces to ignore are just those the caller preset in ignoFac.
    // Otherwise faces with exactly two domains, both flagged 1, are added to them.
    if (!compDom.empty())
        for (int i = 0; i < numPhysDom; ++i) {
            if (flagOf(compDom, i) == 0) continue;
            for (const auto& [f, code] : rowOf(physDomFac, i)) {
                if (f < 0 || f >= numPhysFac || ignoFac[at(f)] == 1) continue;
                const AdjSet& row = rowOf(physFacDom, f);
                if (row.size() != 2) continue;
                bool both = true;
                for (const auto& [d, c] : row) both = both && flagOf(compDom, d) == 1;
                if (both) ignoFac[at(f)] = 1;
            }
        }
    filterIgnoFac(meshFacDom, ignoFac, keepForMesh, !keepForMesh);

    if (ignoAdj) {
        const AdjList& physFacEdg = physAdj.getAdjForDimPair(2, 1, DropVoids);
        const AdjList& physFacVtx = physAdj.getAdjForDimPair(2, 0, DropVoids);
        const AdjList& meshEdgFac = meshAdj.getAdjForDimPair(1, 2, DropVoids);
        const AdjList& edgFac = keepForMesh ? physAdj.getAdjForDimPair(1, 2, DropVoids) : meshEdgFac;
        const AdjList& vtxEdg = (keepForMesh ? physAdj : meshAdj).getAdjForDimPair(0, 1, DropVoids);
        const IndexMap* records = keepForMesh && geomToMeshGeom.size() > 2 ? &geomToMeshGeom[2] : nullptr;
        // A face of a record stands, at edge e, for the first of its pieces that meets e.
        auto pieceAt = [&](int f, int e) {
            // Returns f itself when there are no records, f has none, or none of its pieces meets
            // e. With a record 2 -> {2,7,8} and an edge whose mesh faces are 5 and 8, face 2 is
            // replaced by 8.
            if (!records) return f;
            const auto it = records->find(f);
            if (it == records->end()) return f;
            for (const auto& [g, code] : rowOf(meshEdgFac, e))
                if (std::find(it->second.begin(), it->second.end(), g) != it->second.end()) return g;
            return f;
        };
        std::vector<AdjItem> staying;
        std::vector<double> angle;
        for (int i = 0; i < numPhysFac; ++i) {
            if (ignoFac[at(i)] == 0) continue;
            for (const auto& [e, code] : rowOf(physFacEdg, i)) {
                if (e < 0 || at(e) >= ignoEdg.size()) continue;
                if (!keepForMesh) {
                    bool nextToKept = false;
                    for (const auto& [f, c] : rowOf(meshEdgFac, e)) nextToKept = nextToKept || meshKeepIn(ent[2], f);
                    if (nextToKept) continue;
                }
                staying.clear();
                for (const auto& item : rowOf(edgFac, e))
                    if (flagOf(ignoFac, item.first) == 0) staying.push_back(item);
                // The edge goes if no staying face uses it, or if the one that does lists it with
                // code 2. A single staying face with another code still has the edge in its
                // boundary, so the edge stays.
                if (staying.empty() || (staying.size() == 1 && staying[0].second == 2)) {
                    ignoEdg[at(e)] = 1;
                } else if (staying.size() == 2) {
                    // Two staying faces merge across the edge if they meet almost smoothly: an
                    // angle of 0.05 flags the edge, 0.2 does not. Three or more staying faces
                    // reach neither branch, so the edge stays.
                    const int w = pieceAt(staying[0].first, e), b = pieceAt(staying[1].first, e);
                    geom.edgeMaxFaceAngle({e}, {w}, {b}, angle, true);
                    if (std::fabs(angle.at(0)) < 0.08) ignoEdg[at(e)] = 1;
                }
            }
            // A vertex of an ignored face that has no edge at all would be left hanging once the
            // face is gone, so it goes too. Vertices with edges are not judged here, even if those
            // edges were just flagged.
            for (const auto& [v, code] : rowOf(physFacVtx, i))
                if (v >= 0 && at(v) < ignoVtx.size() && rowOf(vtxEdg, v).size() == 0) ignoVtx[at(v)] = 1;
        }
    }

    Groups physGroups;
    const bool grouped = determineCompositeDom(physAdj, ignoFac, physGroups, false);
    qnvec::Vector<int> faceMap;
    if (keepForMesh) {
        getOld2NewMap(2, ignoFac, faceMap, 1);
        facOld2New = toStd(faceMap);
        if (!grouped) return false;
        alignMeshEntGroups(3, physGroups, domGroups, 1);
        keepEntForMesh(2, ignoFac);
    } else {
        // Both the grouping and the map are computed before the success test, so facOld2New is
        // filled even when false is returned; domGroups is then untouched if the mesh grouping was
        // the one that failed.
        const bool meshGrouped = determineCompositeDom(meshAdj, ignoFac, domGroups, false);
        getOld2NewMap(2, ignoFac, faceMap, 0);
        facOld2New = toStd(faceMap);
        if (!grouped || !meshGrouped) return false;
        alignMeshEntGroups(3, physGroups, domGroups, 0);
    }
    applyEntMap(2, faceMap, false, false);
    compositeEntGroups(3, domGroups, false);
    // The old count was needed by alignMeshEntGroups, so it is replaced only after the groups have
    // been aligned and applied.
    numPhysicsEnt[3] = static_cast<int>(physGroups.size());
    return true;
}

} // namespace qngeom
