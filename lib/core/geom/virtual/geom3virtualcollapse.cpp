// Geom3Virtual: collapsing edges and merging vertices, the maps of collapses and merges, and the
// domains that a collapse of faces removes.
#include "geom3virtual.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom3real.h"
#include "geomassoc.h"
#include "geomvirtualsubop.h"
#include "sparse.h"
#include "virtualtopo.h"
#include "virtuallists.h"

// Split off geom3virtual.cpp: failures name the source unit geom3virtual.
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

namespace {

using Groups = std::vector<std::vector<std::pair<int, int>>>;
using DirGroups = std::vector<std::vector<std::pair<int, qngeom::Direction>>>;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

using qngeom::vlist::flagOf;

// Old-to-new labels of n old entities: a flagged one gets -1, the others consecutive numbers
// from first; with exterior, entry 0 (the exterior) maps to itself and flags[k] stands for
// entry k + 1.
std::vector<int> labelsFromFlags(const std::vector<int>& flags, int n, bool exterior) {
    // With exterior, n = 3 and flags {0, 1, 0} the result is {0, 1, -1, 2}: the exterior keeps 0,
    // the flagged second domain gets -1 and the third closes the gap. Without exterior the same
    // flags give {0, -1, 1}.
    std::vector<int> out;
    out.reserve(at(n) + (exterior ? 1 : 0));
    int next = 0;
    if (exterior) out.push_back(next++);
    for (int i = 0; i < n; ++i) out.push_back(flagOf(flags, i) != 0 ? -1 : next++);
    return out;
}

// Map d of assoc from the groups: row i takes the first member of group i (firstOnly) or every
// member, for the groups below rows.
template <class G>
void setGroupMap(qngeom::GeomAssoc& assoc, int d, const G& groups, bool firstOnly, int rows, int cols) {
    // Each triplet is (new number, old number, direction as a value). For group 2 = {{5, 1}, {7,
    // -1}} firstOnly records just (2, 5, 1), while without it (2, 7, -1) follows in the same row.
    // An empty group adds no triplet.
    Sparse::IndexVector r, c;
    Sparse::DoubleVector v;
    for (std::size_t i = 0; i < groups.size() && i < at(rows); ++i)
        for (const auto& [old, dir] : groups[i]) {
            r.push_back(i);
            c.push_back(static_cast<std::uint64_t>(old));
            v.push_back(static_cast<double>(dir));
            if (firstOnly) break;
        }
    assoc.getAssocMapRef(d).vectorTripletToSparse(r, c, v, rows, cols);
}

// The domain map: the identity when the count did not change, else the labels of domFlags.
void setDomainMap(qngeom::GeomAssoc& assoc, int nDomOld, int nDom, const std::vector<int>& domFlags) {
    // Both branches count the exterior as entry 0, hence nDom + 1. Domains are removed and never
    // added here, so an equal count means that no label moves, and domFlags, which may then be
    // empty, is not read.
    if (nDomOld == nDom)
        assoc.getAssocMapRef(3).eye(nDom + 1);
    else
        assoc.setAssocMap(3, labelsFromFlags(domFlags, nDomOld, true), nDom + 1);
}

} // namespace

// --- Collapsing edges and merging vertices ---

bool Geom3Virtual::collapseEdg(int keep, int remove, std::vector<int>& edgeFlags, const qngeom::DomAdj& physAdj,
                               const qngeom::DomAdj& meshAdj, std::vector<int>& mergedVertices) {
    // Cleared before anything can fail, so the list is empty when the collapse is refused.
    mergedVertices.clear();
    const std::shared_ptr<qngeom::DomAdj> realAdj = realGeom_->getDomAdj();
    std::vector<int> facFlags(at(getNumFac()), 0);
    bool facCollapsed = false;
    qngeom::VirtualTopo::DirGroups vtxGroups;
    qngeom::VirtualTopo::Groups edgeChains;
    if (!virtTopo_->collapseEdg(keep, remove, *this, physAdj, meshAdj, *realAdj, edgeFlags, facFlags, facCollapsed,
                                vtxGroups, edgeChains))
        return false;
    // This runs before applyCollapseEdg because it throws when a domain cannot be removed, and the
    // change must not have been applied by then. When no face collapses, domFlags stays empty.
    std::vector<int> domFlags;
    if (facCollapsed) determineCollDomFromFac(facFlags, physAdj, meshAdj, domFlags);

    // The counts before the change, with the groups, chains and flags: what the step's map and
    // an incremental update of a rendering mesh read.
    const int nV = getNumVtx(), nF = getNumFac(), nD = getNumDom();
    virtTopo_->applyCollapseEdg(vtxGroups, edgeChains, edgeFlags, facFlags, domFlags);
    // Recorded after the change has been applied, since recordCollapseEdg reads the new vertex and
    // edge counts itself and needs just the old vertex, face and domain counts passed in.
    if (renderCache_) recordCollapseEdg(nV, nF, nD, vtxGroups, edgeChains, edgeFlags, facCollapsed, facFlags);
    for (std::size_t i = 0; i < vtxGroups.size(); ++i)
        if (vtxGroups[i].size() > 1) mergedVertices.push_back(static_cast<int>(i));

    // The map is built after the change because its row counts are the current ones, while the old
    // counts come from the arguments. An existing history is composed with this step before it is
    // replaced, otherwise the earlier steps would drop out of the stored map.
    auto history = std::make_shared<AssocHistory>(setCollapseEdgAssoc(nV, nF, nD, vtxGroups, edgeFlags, facFlags, domFlags));
    if (const std::shared_ptr<AssocHistory> before = getAssocHistory()) history->preCompose(*before);
    setAssocHistory(history);
    return true;
}

void Geom3Virtual::recordCollapseEdg(int nV, int nF, int nD, const qngeom::VirtualTopo::DirGroups& vtxGroups,
                                     const qngeom::VirtualTopo::Groups& edgeChains, const std::vector<int>& edgeFlags,
                                     bool facCollapsed, const std::vector<int>& facFlags) {
    // The step is recorded as up to two operations. The first describes a state in between:
    // vertices and edges already have their new counts, while faces and domains still have the old
    // ones, which is why entries 2 and 3 are overwritten.
    std::vector<int> counts;
    getNEntMesh(counts);
    counts[2] = nF;
    counts[3] = nD;
    // The members are old vertex numbers: only the hidden vertices of the full mesh list lie at
    // nV or above, and each group ends before its first one.
    qngeom::SubOpGroups groups(vtxGroups.size());
    for (std::size_t i = 0; i < vtxGroups.size(); ++i)
        for (const auto& [v, dir] : vtxGroups[i]) {
            // With nV = 5, a group of 3, 4, 6, 8 is recorded as 3, 4.
            if (v >= nV) break;
            groups[i].push_back({v, static_cast<int>(dir)});
        }
    pushRenderSubOp(std::make_shared<qngeom::MergVtxCollEdg>(std::move(counts), std::move(groups), edgeChains, edgeFlags));
    if (!facCollapsed) return;
    // The second operation starts where the first ended, so it takes the final counts. The edges
    // are already collapsed by then, so each one forms a group of its own with direction 1, and
    // facFlags alone carries the change.
    std::vector<int> after;
    getNEntMesh(after);
    qngeom::SubOpGroups identity(at(after[1]));
    for (int e = 0; e < after[1]; ++e) identity[at(e)] = {{e, 1}};
    pushRenderSubOp(std::make_shared<qngeom::MergEdgCollFac>(std::move(after), std::move(identity), facFlags));
}

// --- Domains removed with collapsed faces ---

bool Geom3Virtual::determineCollDomFromFac(const std::vector<int>& facFlags, const qngeom::DomAdj& physAdj,
                                           const qngeom::DomAdj& meshAdj, std::vector<int>& domFlags) const {
    // domFlags is numbered from 0 without the exterior, whereas the adjacency lists have the
    // exterior as entry 0. Domain i of the lists is therefore domFlags[i - 1], and the loop below
    // starts at 1.
    domFlags.assign(at(getNumDom()), 0);
    const qngeom::AdjList& domFac = physAdj.getAdjForDimPair(3, 2, qngeom::MergeVoids);
    if (domFac.size() < 2) return false;
    const qngeom::AdjList& domEdg = physAdj.getAdjForDimPair(3, 1, qngeom::MergeVoids);
    const qngeom::AdjList& domVtx = physAdj.getAdjForDimPair(3, 0, qngeom::MergeVoids);
    const qngeom::AdjList& facEdg = physAdj.getAdjForDimPair(2, 1, qngeom::DropVoids);
    const qngeom::AdjList& edgVtx = physAdj.getAdjForDimPair(1, 0, qngeom::DropVoids);
    std::set<int> edges, vertices;
    for (std::size_t i = 1; i < domFac.size(); ++i) {
        int embedded = 0, collapsed = 0;
        for (const auto& [f, code] : domFac[i]) {
            if (code == 2)
                ++embedded;
            else if (flagOf(facFlags, f) != 0)
                ++collapsed;
        }
        const int n = static_cast<int>(domFac[i].size());
        // A domain goes when all its faces other than the embedded ones are flagged: of 6 faces
        // with none embedded, 6 flagged go on and 5 leave the domain in place. The test for zero
        // is needed because a domain with no faces, or with embedded ones alone, would otherwise
        // pass as 0 == 0.
        if (collapsed == 0 || collapsed != n - embedded) continue;

        // An embedded face settles the question at once. Otherwise an edge of the domain that none
        // of its faces has counts as interior: with face edges {4, 5, 6} and domain edges {4, 5,
        // 6, 9}, edge 9 does.
        bool interior = embedded > 0;
        if (!interior) {
            edges.clear();
            for (const auto& [f, code] : domFac[i])
                if (f >= 0 && at(f) < facEdg.size())
                    for (const auto& [e, c] : facEdg[at(f)]) edges.insert(e);
            if (i < domEdg.size())
                for (const auto& [e, c] : domEdg[i]) interior = interior || !edges.count(e);
        }
        // The same comparison one dimension down finds vertices of the domain that lie on none of
        // the edges gathered above. It relies on that set being filled, which holds whenever
        // interior is still false here.
        if (!interior) {
            vertices.clear();
            for (int e : edges)
                if (e >= 0 && at(e) < edgVtx.size())
                    for (const auto& [v, c] : edgVtx[at(e)]) vertices.insert(v);
            if (i < domVtx.size())
                for (const auto& [v, c] : domVtx[i]) interior = interior || !vertices.count(v);
        }
        // The list index is already the number counted from 1 that the messages use, so nothing is
        // added to it.
        const int number = static_cast<int>(i);
        if (interior)
            QN_THROW("The_operation_resulted_in_an_invalid_geometry", "Domain", number,
                     "A collapsed domain contains interior entities.");
        if (virtTopo_->isAdjToMeshControlEnt(3, number, physAdj, meshAdj))
            QN_THROW("Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities",
                     "Domain", number);
        if (i - 1 < domFlags.size()) domFlags[i - 1] = 1;
    }
    return false;
}

// --- Maps of collapses and merges ---

std::shared_ptr<qngeom::GeomAssoc> Geom3Virtual::setCollapseEdgAssoc(int nVtxOld, int nFacOld, int nDomOld,
                                                                     const DirGroups& vtxGroups,
                                                                     const std::vector<int>& edgeFlags,
                                                                     const std::vector<int>& facFlags,
                                                                     const std::vector<int>& domFlags) {
    useFullMeshGeometry(true);
    const int nV = getNumVtx(), nE = getNumEdg(), nF = getNumFac(), nD = getNumDom();
    auto assoc = std::make_shared<qngeom::GeomAssoc>(3);
    setGroupMap(*assoc, 0, vtxGroups, true, nV, nVtxOld);
    // The length of edgeFlags serves as the old edge count, so it must hold one entry for each
    // edge before the collapse. A removed edge gets -1 and the later ones move down.
    assoc->setAssocMap(1, labelsFromFlags(edgeFlags, static_cast<int>(edgeFlags.size()), false), nE);
    // Faces are only dropped in this step, so an equal count means that none was flagged and the
    // identity is exact.
    if (nFacOld == nF)
        assoc->getAssocMapRef(2).eye(nF);
    else
        assoc->setAssocMap(2, labelsFromFlags(facFlags, nFacOld, false), nF);
    setDomainMap(*assoc, nDomOld, nD, domFlags);
    return assoc;
}

std::shared_ptr<qngeom::GeomAssoc> Geom3Virtual::setCollapseFacAssoc(int nVtx, int nEdgOld, int nFacOld, int nDomOld,
                                                                     const DirGroups& edgeGroups, const Groups& facGroups,
                                                                     const std::vector<int>& domFlags) {
    useFullMeshGeometry(true);
    const int nE = getNumEdg(), nF = getNumFac(), nD = getNumDom();
    auto assoc = std::make_shared<qngeom::GeomAssoc>(3);
    // Vertices keep their numbers when faces collapse, so one count serves for both old and new.
    assoc->getAssocMapRef(0).eye(nVtx);
    if (nEdgOld == nE)
        assoc->getAssocMapRef(1).eye(nE);
    else
        setGroupMap(*assoc, 1, edgeGroups, true, nE, nEdgOld);
    if (nFacOld == nF)
        assoc->getAssocMapRef(2).eye(nF);
    else
        setGroupMap(*assoc, 2, facGroups, false, nF, nFacOld);
    setDomainMap(*assoc, nDomOld, nD, domFlags);
    return assoc;
}

std::shared_ptr<qngeom::GeomAssoc> Geom3Virtual::setMergeVtxAssoc(int nVtxOld, const DirGroups& vtxGroups) {
    useFullMeshGeometry(true);
    auto assoc = std::make_shared<qngeom::GeomAssoc>(3);
    // A merged vertex is represented by the first old vertex of its group, so the order within a
    // group decides which one the map names. The other dimensions are unchanged and get
    // identities, the domains with one more entry for the exterior.
    setGroupMap(*assoc, 0, vtxGroups, true, getNumVtx(), nVtxOld);
    assoc->getAssocMapRef(1).eye(getNumEdg());
    assoc->getAssocMapRef(2).eye(getNumFac());
    assoc->getAssocMapRef(3).eye(getNumDom() + 1);
    return assoc;
}
