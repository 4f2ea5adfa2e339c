// VirtualPolygonCache, the edge-polygon cache of the virtual 2-D and 3-D geometries.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class EdgePolygon;

namespace qngeom {

// The slots of one size: the polygons side by side for cheap reads, a built flag each and a
// few locks shared by the edges.
struct VirtualPolygonBlock {
    explicit VirtualPolygonBlock(int n)
        : size(n), polygons(new std::shared_ptr<EdgePolygon>[slots(n)]), built(new std::atomic<bool>[slots(n)]) {
        for (std::size_t i = 0; i < slots(n); ++i) built[i].store(false, std::memory_order_relaxed);
    }
    static std::size_t slots(int n) { return static_cast<std::size_t>(std::max(n, 0)); }
    std::mutex& lockOf(int e) { return locks[static_cast<std::size_t>(e) % 64]; }
    // Empties slot e (0 <= e < size); only while no other thread reads the cache.
    void drop(int e) {
        polygons[static_cast<std::size_t>(e)].reset();
        built[static_cast<std::size_t>(e)].store(false, std::memory_order_release);
    }
    // The polygon of slot e, built by build(out) the first time.
    template <class Build> const std::shared_ptr<EdgePolygon>& get(int e, Build&& build) {
        const std::size_t i = static_cast<std::size_t>(e);
        if (built[i].load(std::memory_order_acquire)) return polygons[i];
        std::lock_guard<std::mutex> guard(lockOf(e));
        if (!built[i].load(std::memory_order_relaxed)) {
            build(polygons[i]);
            built[i].store(true, std::memory_order_release);
        }
        return polygons[i];
    }

    int size;
    std::unique_ptr<std::shared_ptr<EdgePolygon>[]> polygons;
    std::unique_ptr<std::atomic<bool>[]> built;
    std::mutex locks[64];
};

// One polygon slot per edge. Each slot is built at most once behind its own flag and then read
// without a lock; the slots never move while the cache lives (a grown cache keeps its old
// blocks), and growth runs under the cache's lock. Emptying the cache means replacing it.
struct VirtualPolygonCache {
    using Block = VirtualPolygonBlock;

    // The current block, or null before the first growth.
    Block* block() const { return current.load(std::memory_order_acquire); }

    // The current block grown to at least n slots, the built slots carried over.
    Block& grow(int n) {
        std::lock_guard<std::mutex> guard(growLock);
        Block* old = current.load(std::memory_order_acquire);
        if (old && old->size >= n) return *old;
        auto fresh = std::make_unique<Block>(n);
        if (old) copyBuilt(*old, *fresh);
        Block* raw = fresh.get();
        blocks.push_back(std::move(fresh));
        current.store(raw, std::memory_order_release);
        return *raw;
    }

    // A new cache holding the polygons built in this one.
    std::shared_ptr<VirtualPolygonCache> copy() const {
        auto out = std::make_shared<VirtualPolygonCache>();
        if (Block* b = block()) copyBuilt(*b, out->grow(b->size));
        return out;
    }

    static void copyBuilt(Block& from, Block& to) {
        for (int i = 0; i < from.size && i < to.size; ++i) {
            std::lock_guard<std::mutex> slotGuard(from.lockOf(i));
            const std::size_t s = static_cast<std::size_t>(i);
            if (!from.built[s].load(std::memory_order_acquire)) continue;
            to.polygons[s] = from.polygons[s];
            to.built[s].store(true, std::memory_order_release);
        }
    }

    std::mutex growLock;
    std::atomic<Block*> current{nullptr};
    // Every block made, so that a polygon reference handed out stays valid while the cache lives.
    std::vector<std::unique_ptr<Block>> blocks;
};

} // namespace qngeom
