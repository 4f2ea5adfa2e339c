// Geom3Virtual: the entity map of an edge partitioning done inside another operation.
#include "geom3virtual.h"

#include <cstddef>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "exception.h"
#include "geomassoc.h"
#include "tavrelassert.h"

// Split off geom3virtual.cpp: failures name the source unit geom3virtual.
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

namespace {

std::vector<int> identity(int n) {
    std::vector<int> out(static_cast<std::size_t>(n));
    std::iota(out.begin(), out.end(), 0);
    return out;
}

} // namespace

std::shared_ptr<qngeom::GeomAssoc> Geom3Virtual::setPartitionEdgAssoc(int nPhysVtx, int nVtx, int nEdg,
                                                                      const std::vector<int>& edgLabels) {
    useFullMeshGeometry(true);
    auto assoc = std::make_shared<qngeom::GeomAssoc>(3);
    const int vertices = getNumVtx();
    const int k = vertices - nVtx;
    if (k <= 0) QN_THROW("Tavrel_assertion_failure", "The partition added no vertex.");
    TAVREL_ASSERT(nVtx >= 0 && nPhysVtx >= 0 && nPhysVtx <= nVtx && nEdg >= 0);
    // The new vertices were inserted behind the physics vertices.
    std::vector<int> vertexMap(static_cast<std::size_t>(nVtx));
    for (int i = 0; i < nVtx; ++i) vertexMap[static_cast<std::size_t>(i)] = i < nPhysVtx ? i : i + k;
    assoc->setAssocMap(0, vertexMap, vertices);
    for (int label : edgLabels) TAVREL_ASSERT((label < 0 ? ~label : label) < nEdg);
    assoc->setAssocMapFromLabels(1, edgLabels, nEdg);
    const int faces = getNumFac(), domains = getNumDom();
    assoc->setAssocMap(2, identity(faces), faces);
    assoc->setAssocMap(3, identity(domains + 1), domains + 1);
    return assoc;
}
