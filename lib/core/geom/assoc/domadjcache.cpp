// qngeom::DomAdjCache: the cached adjacency slot under the geometry-adjacency lock.
#include "domadjcache.h"

#include "domadj.h"
#include "mutex.h"

namespace qngeom {

namespace {

// The geometry-adjacency lock, shared by the caches of every geometry.
qnthread::Mutex& adjCacheLock() {
    static qnthread::Mutex lock;
    return lock;
}

}  // namespace

DomAdjCache::DomAdjCache(const DomAdjCache& other) : adj_(other.get()) {}

DomAdjCache& DomAdjCache::operator=(const DomAdjCache& other) {
    if (this == &other) return *this;
    std::shared_ptr<DomAdj> source = other.get();
    std::shared_ptr<DomAdj> old;
    {
        qnthread::LockGuard guard(adjCacheLock());
        old.swap(adj_);
        adj_ = std::move(source);
    }
    return *this;
}

DomAdjCache::~DomAdjCache() = default;

std::shared_ptr<DomAdj> DomAdjCache::get() const {
    qnthread::LockGuard guard(adjCacheLock());
    return adj_;
}

std::shared_ptr<DomAdj> DomAdjCache::storeIfEmpty(const std::shared_ptr<DomAdj>& adj) const {
    qnthread::LockGuard guard(adjCacheLock());
    if (!adj_) adj_ = adj;
    return adj_;
}

void DomAdjCache::clear() const {
    std::shared_ptr<DomAdj> old;
    {
        qnthread::LockGuard guard(adjCacheLock());
        old.swap(adj_);
    }
}

}  // namespace qngeom
