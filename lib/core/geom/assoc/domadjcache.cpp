// qngeom::DomAdjCache: the cached adjacency slot under the geometry-adjacency lock.
#include "domadjcache.h"

#include "domadj.h"
#include "mutex.h"

namespace qngeom {

namespace {

// The geometry-adjacency lock, shared by the caches of every geometry.
qnthread::Mutex& adjCacheLock() {
    // Being local to the function, the lock is constructed on the first call, so a cache built
    // during static initialization can already use it.
    static qnthread::Mutex lock;
    return lock;
}

}  // namespace

DomAdjCache::DomAdjCache() : slot_(std::make_shared<Slot>()) {}

// The copy gets its own slot holding the same adjacency pointer, so a later clear() of one cache
// leaves the other filled.
DomAdjCache::DomAdjCache(const DomAdjCache& other) : slot_(std::make_shared<Slot>(Slot{other.get()})) {}

DomAdjCache& DomAdjCache::operator=(const DomAdjCache& other) {
    if (this == &other) return *this;
    // other.get() takes the lock itself, so the new slot is built before the guarded block. After
    // the swap, fresh holds the old slot and releases it once the lock is free.
    std::shared_ptr<Slot> fresh = std::make_shared<Slot>(Slot{other.get()});
    {
        qnthread::LockGuard guard(adjCacheLock());
        slot_.swap(fresh);
    }
    return *this;
}

DomAdjCache::~DomAdjCache() = default;

std::shared_ptr<DomAdj> DomAdjCache::get() const {
    qnthread::LockGuard guard(adjCacheLock());
    return slot_->adj;
}

std::shared_ptr<DomAdj> DomAdjCache::storeIfEmpty(const std::shared_ptr<DomAdj>& adj) const {
    qnthread::LockGuard guard(adjCacheLock());
    // The first stored adjacency wins. A caller that lost the race must go on with the returned
    // pointer, not with the one it passed in.
    if (!slot_->adj) slot_->adj = adj;
    return slot_->adj;
}

void DomAdjCache::clear() const {
    // Declared outside the guarded block so that a last reference is dropped, and the adjacency
    // destroyed, after the lock is released.
    std::shared_ptr<DomAdj> old;
    {
        qnthread::LockGuard guard(adjCacheLock());
        old.swap(slot_->adj);
    }
}

// Unlike a copy, both caches use one slot afterwards, so a store or clear through either is seen
// by the other.
void DomAdjCache::share(const DomAdjCache& other) {
    std::shared_ptr<Slot> old;
    {
        qnthread::LockGuard guard(adjCacheLock());
        old = slot_;
        slot_ = other.slot_;
    }
}

}  // namespace qngeom
