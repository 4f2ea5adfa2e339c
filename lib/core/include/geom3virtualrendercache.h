// qngeom::Geom3VirtualRenderCache, the rendering-mesh cache of a virtual 3-D geometry: a link to
// the cache of the geometry it was derived from, the sub-operation records that turned that
// one into it and the slot meshes built by replaying them.
#pragma once

#include <memory>
#include <vector>

#include "geomvirtualsubop.h"
#include "tvgeom_export.h"

namespace qngeom {

class RenderingMesh3D;

// A missing slot is built from the nearest ancestor cache that has it: that mesh is copied
// (every polyline and embedding shared) together with the ancestor's adjacency data, and the
// records of every cache from the ancestor down to this one are replayed on the copy, oldest
// first. Slots are addressed by RenderingMesh3D::slotIndex; a negative slot holds nothing.
//
// Nothing in the product makes a cache: Geom3Virtual::setVirtRenderCache does nothing and
// virtualize drops the cache, so a chain exists only where a caller attaches a root (a slot
// mesh made from render data and adjData describing the same geometry) and derived caches.
//
// The parent link owns the parent; parents never point to their children. A cache is used by
// one thread at a time and takes no lock. Broken chains throw "Tavrel_assertion_failure" (file
// geom3virtualrendercache).
class TVGEOM_API Geom3VirtualRenderCache {
public:
    // The mesh of (level, flag), or null. When the slot is missing and build is set, it is
    // built first; the failure of a replay passes on (see buildFromParents).
    RenderingMesh3D* getRenderingMesh(int level, bool flag, bool build);
    // Builds slot (level, flag) from the nearest ancestor that has it (never this cache); does
    // nothing when none has it or the slot is negative. The replay works on the new mesh and on
    // a fresh copy of the root's adjacency data: the slot and adjData are stored only when every
    // record applied. On a failure the slot stays null, adjData keeps its state and the
    // exception passes on.
    void buildFromParents(int level, bool flag);
    // Appends a record.
    void push(std::shared_ptr<GeomVirtualSubOp>&& op) { subOps.push_back(std::move(op)); }

    std::shared_ptr<Geom3VirtualRenderCache> parent;
    std::vector<std::shared_ptr<GeomVirtualSubOp>> subOps;
    std::vector<std::shared_ptr<RenderingMesh3D>> meshes;
    std::shared_ptr<MutableAdjData> adjData;
};

} // namespace qngeom
