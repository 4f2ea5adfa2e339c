// qngeom::DomAdjCache, the slot that holds the cached adjacency of a 2-D or 3-D geometry.
#pragma once

#include <memory>

#include "tvgeom_export.h"

namespace qngeom {

class DomAdj;

// One cached adjacency. Reading, storing and clearing run under one process-wide lock shared
// by every cache (the geometry-adjacency lock); callers build the adjacency outside it, and
// the first object stored is the one every caller gets. A copy (and an assignment) starts with
// the source's pointer in a slot of its own; clearing the copy leaves the source's cache as it
// is. share joins two caches in one slot instead.
class TVGEOM_API DomAdjCache {
public:
    DomAdjCache();
    DomAdjCache(const DomAdjCache& other);
    DomAdjCache& operator=(const DomAdjCache& other);
    ~DomAdjCache();

    // The cached adjacency, empty when none is stored.
    std::shared_ptr<DomAdj> get() const;
    // Stores adj when the cache is empty; returns the cached object (the one stored first).
    std::shared_ptr<DomAdj> storeIfEmpty(const std::shared_ptr<DomAdj>& adj) const;
    // Empties the cache.
    void clear() const;
    // From now on this cache holds other's slot: what either stores or clears, both see. An
    // assignment gives it a slot of its own again.
    void share(const DomAdjCache& other);

private:
    struct Slot {
        std::shared_ptr<DomAdj> adj;
    };

    std::shared_ptr<Slot> slot_;
};

}  // namespace qngeom
