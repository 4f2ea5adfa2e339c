// qngeom::Geom3VirtualRenderCache: slot lookup and the build of a slot from an ancestor's mesh
// by replaying the records down the chain.
#include "geom3virtualrendercache.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "renderingmesh3d.h"
#include "tavrelassert.h"

#undef QN_SRC
// Hands out one rendering mesh per level and flag, and fills a missing slot on demand from the
// nearest ancestor that holds it. getRenderingMesh looks the slot up and, when asked to build,
// calls buildFromParents, which copies that ancestor's mesh and adjacency and applies the
// sub-operations of the caches below it, ending with this one. Both copies advance together, since
// each sub-operation works on the numbering its predecessor left.
#define QN_SRC (std::string("geom3virtualrendercache"))

namespace qngeom {

namespace {

// The mesh of slot s of cache, or null.
RenderingMesh3D* slotOf(const Geom3VirtualRenderCache& cache, int s) {
    if (s < 0 || static_cast<std::size_t>(s) >= cache.meshes.size()) return nullptr;
    return cache.meshes[static_cast<std::size_t>(s)].get();
}

} // namespace

RenderingMesh3D* Geom3VirtualRenderCache::getRenderingMesh(int level, bool flag, bool build) {
    const int s = RenderingMesh3D::slotIndex(level, flag);
    if (s < 0) return nullptr;
    if (RenderingMesh3D* mesh = slotOf(*this, s)) return mesh;
    if (!build) return nullptr;
    buildFromParents(level, flag);
    return slotOf(*this, s);
}

void Geom3VirtualRenderCache::buildFromParents(int level, bool flag) {
    const int s = RenderingMesh3D::slotIndex(level, flag);
    if (s < 0) return;
    std::vector<Geom3VirtualRenderCache*> chain = {this};
    for (Geom3VirtualRenderCache* c = parent.get();; c = c->parent.get()) {
        // Running out of ancestors is no error: nothing is stored and getRenderingMesh returns
        // null.
        if (!c) return;
        chain.push_back(c);
        if (slotOf(*c, s)) break;
    }
    TAVREL_ASSERT(chain.size() >= 2 && chain.front() == this);
    for (std::size_t i = 1; i < chain.size(); ++i) TAVREL_ASSERT(chain[i] && chain[i] == chain[i - 1]->parent.get());
    const Geom3VirtualRenderCache& root = *chain.back();
    TAVREL_ASSERT(root.adjData && &root != this);
    const RenderingMesh3D* rootMesh = slotOf(root, s);
    TAVREL_ASSERT(rootMesh);

    auto adj = std::make_shared<MutableAdjData>(*root.adjData);
    auto mesh = std::make_shared<RenderingMesh3D>(*rootMesh);
    try {
        // With chain {this, parent, root}, i runs 1, 0: the parent's records come before this
        // cache's, and the root's own are not replayed on its mesh.
        for (std::size_t i = chain.size() - 1; i-- > 0;)
            for (const std::shared_ptr<GeomVirtualSubOp>& op : chain[i]->subOps) op->apply(*mesh, *adj);
    } catch (...) {
        mesh->clearDetachedFlags();
        throw;
    }
    mesh->clearDetachedFlags();
    // Members change only from here on, so an exception from a record leaves meshes and adjData as
    // they were.
    if (meshes.size() <= static_cast<std::size_t>(s)) meshes.resize(static_cast<std::size_t>(s) + 1);
    meshes[static_cast<std::size_t>(s)] = std::move(mesh);
    adjData = std::move(adj);
}

} // namespace qngeom
