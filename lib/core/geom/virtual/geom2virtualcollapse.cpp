// Geom2Virtual: collapsing edges and merging vertices, with the map of the step.
#include "geom2virtual.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "geom2real.h"
#include "geomassoc.h"
#include "sparse.h"
#include "virtualtopo.h"

// Split off geom2virtual.cpp: failures name the source unit geom2virtual.
#undef QN_SRC
#define QN_SRC (std::string("geom2virtual"))

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Old-to-new labels of the flags' entities: a flagged one gets -1, the others consecutive
// numbers from first (after the exterior 0 when first is 1).
std::vector<int> labelsFromFlags(const std::vector<int>& flags, std::size_t n, int first) {
    std::vector<int> out;
    out.reserve(n + at(first));
    int next = 0;
    for (int i = 0; i < first; ++i) out.push_back(next++);
    for (std::size_t i = 0; i < n; ++i) out.push_back(i < flags.size() && flags[i] != 0 ? -1 : next++);
    return out;
}

} // namespace

void Geom2Virtual::collapseEdg(int keep, int remove, std::vector<int>& edgeFlags, qngeom::DomAdj& physAdj,
                               qngeom::DomAdj& meshAdj, std::vector<int>& mergedVertices) {
    mergedVertices.clear();
    const std::shared_ptr<qngeom::DomAdj> realAdj = realGeom_->getDomAdj();
    // In 2-D the entities of dimension 2 are the domains: domain n at index n - 1.
    std::vector<int> domFlags(at(getNumDom()), 0);
    bool domCollapsed = false;
    qngeom::VirtualTopo::DirGroups vtxGroups;
    qngeom::VirtualTopo::Groups edgeChains;
    if (!virtTopo_->collapseEdg(keep, remove, *this, physAdj, meshAdj, *realAdj, edgeFlags, domFlags, domCollapsed,
                                vtxGroups, edgeChains))
        return;

    const int nV = getNumVtx(), nD = getNumDom();
    virtTopo_->applyCollapseEdg(vtxGroups, edgeChains, edgeFlags, {}, domFlags);
    for (std::size_t i = 0; i < vtxGroups.size(); ++i)
        if (vtxGroups[i].size() > 1) mergedVertices.push_back(static_cast<int>(i));
    useFullMeshGeometry(true);

    // Each new vertex from the kept member of its group, the collapsed edges (and domains)
    // without image, the others renumbered in order; the exterior maps to itself.
    auto assoc = std::make_shared<qngeom::GeomAssoc>(2);
    Sparse::IndexVector rows, cols;
    Sparse::DoubleVector vals;
    for (std::size_t i = 0; i < vtxGroups.size(); ++i) {
        if (vtxGroups[i].empty()) continue;
        rows.push_back(i);
        cols.push_back(static_cast<std::uint64_t>(vtxGroups[i].front().first));
        vals.push_back(static_cast<double>(vtxGroups[i].front().second));
    }
    assoc->getAssocMapRef(0).vectorTripletToSparse(rows, cols, vals, static_cast<int>(vtxGroups.size()), nV);
    assoc->setAssocMap(1, labelsFromFlags(edgeFlags, edgeFlags.size(), 0), getNumEdg());
    if (getNumDom() == nD)
        assoc->getAssocMapRef(2).eye(nD + 1);
    else
        assoc->setAssocMap(2, labelsFromFlags(domFlags, at(nD), 1), getNumDom() + 1);

    auto history = std::make_shared<AssocHistory>(assoc);
    if (const std::shared_ptr<AssocHistory> before = getAssocHistory()) history->preCompose(*before);
    setAssocHistory(history);
}
