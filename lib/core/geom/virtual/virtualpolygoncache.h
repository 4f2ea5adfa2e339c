// The edge-polygon cache of the virtual geometries and the steps on it that the 2-D and 3-D
// virtual geometries share; the cache's types sit in geomvirtual.h, where the geometries'
// inline reads of built slots see them.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "edgepolygon.h"
#include "geom.h"
#include "geomvirtual.h"
#include "parallel.h"
#include "tavrelassert.h"
#include "virtualtopo.h"

namespace qngeom {

// The slots of cache holding edge of virt, the cache first grown to virt's edges (outside a
// parallel region only); null outside the edges, where the geometry throws its own key.
inline VirtualPolygonBlock* virtualPolygonBlock(VirtualPolygonCache& cache, const Geom& virt, int edge) {
    VirtualPolygonBlock* block = cache.block();
    // A block never holds more slots than there are edges: every change of the edges drops it.
    if (block && edge >= 0 && edge < block->size) return block;
    const int n = virt.getNumEdg();
    if (edge < 0 || edge >= n) return nullptr;
    // Inside a parallel region the cache never grows: its users size it first.
    TAVREL_ASSERT(!qnbase::inParallelRegion());
    return &cache.grow(n);
}

// The polygon of virtual edge edge of virt (space dimension Dim) over its real geometry real:
// a forward single real edge shares the real polygon, a failed real part is shared so that its
// recorded failure surfaces when the polygon is used, and any other edge gets a new polygon
// over its real parts' curves.
template <int Dim>
void buildVirtualEdgePolygon(const Geom& virt, const GeomMesh& real, const VirtualTopo& topo, int edge,
                             std::shared_ptr<EdgePolygon>& out) {
    static_assert(Dim == 2 || Dim == 3);
    RealEntList reals;
    topo.getRealEnt(1, edge, reals, false);
    if (reals.size() == 1 && reals.front().second == 1 && reals.front().first >= 0) {
        out = real.getEdgePolygon(reals.front().first, false);
        return;
    }
    const double scale = virt.getGScale(GeomMesh::BOX0);
    std::conditional_t<Dim == 2, EdgePolygon::Curve2Set, EdgePolygon::Curve3Set> curves;
    EdgePolygon::DirectionSet directions;
    for (const auto& [r, dir] : reals) {
        TAVREL_ASSERT(r >= 0);
        const std::shared_ptr<EdgePolygon>& part = real.getEdgePolygon(r, false);
        TAVREL_ASSERT(part != nullptr);
        if (!part->isValid()) {
            out = part;
            return;
        }
        if constexpr (Dim == 2)
            curves.insert(part->getApproxCurve2());
        else
            curves.insert(part->getApproxCurve3());
        directions.insert(static_cast<Direction>(dir));
    }
    out = std::make_shared<EdgePolygon>(curves, directions, scale * virt.getResTol(), scale * virt.getGTol());
}

// The polygon of edge (0 <= edge < block.size), built by build(out) when its slot in block is
// empty. Inside a parallel region an empty slot is built only when forced
// ("Tavrel_assertion_failure").
template <class Build>
const std::shared_ptr<EdgePolygon>& fillVirtualEdgePolygon(VirtualPolygonBlock& block, int edge, bool force,
                                                           Build&& build) {
    const std::size_t i = static_cast<std::size_t>(edge);
    if (block.built[i].load(std::memory_order_acquire)) return block.polygons[i];
    // Workers never build lazily: a parallel user calls computeEdgePolygons first.
    TAVREL_ASSERT(force || !qnbase::inParallelRegion());
    return block.get(edge, std::forward<Build>(build));
}

// The shared first steps of computeEdgePolygons: the real polygons and the scale are built and
// the cache sized to virt's edges, so that the slots can then be filled from a parallel loop.
inline void prepareVirtualEdgePolygons(const Geom& virt, const GeomMesh& real, VirtualPolygonCache& cache) {
    real.computeEdgePolygons();
    virt.getGScale(GeomMesh::BOX0);
    const int n = virt.getNumEdg();
    if (n > 0) (void)virtualPolygonBlock(cache, virt, n - 1);
}

// Empties the slot of edge, when the cache holds one (an edge's orientation changed).
inline void dropVirtualEdgePolygon(VirtualPolygonCache& cache, int edge) {
    if (VirtualPolygonBlock* block = cache.block(); block && edge >= 0 && edge < block->size) block->drop(edge);
}

} // namespace qngeom
