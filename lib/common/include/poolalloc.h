// PoolAlloc, which hands out small pieces of memory from large blocks and frees them together.
#pragma once

#include <cstdint>
#include <memory>

#include "tvutil_export.h"

struct PoolAllocImpl;

// A pool of memory pieces cut from blocks of at least the block size. Pieces are never
// given back one by one: every block is freed when the last copy of the pool goes. Copies
// share one pool. No lock: one thread at a time uses a pool.
class TVUTIL_API PoolAlloc {
public:
    explicit PoolAlloc(uint64_t blockSize);
    PoolAlloc(const PoolAlloc& other) = default;
    PoolAlloc(PoolAlloc&& other) noexcept = default;
    PoolAlloc& operator=(const PoolAlloc& other) = default;
    PoolAlloc& operator=(PoolAlloc&& other) noexcept = default;
    ~PoolAlloc() = default;

    // n bytes, aligned to the largest power of two up to 16 that divides n. A request that
    // does not fit the current block opens a new block (the rest of the old one is not used
    // again). allocate(0) returns the current position (null before the first block).
    // Throws std::bad_alloc when no memory can be had.
    void* allocate(uint64_t n);
    // Bytes held in blocks plus the pool's own state.
    uint64_t getSizeInMemory() const;

private:
    std::shared_ptr<PoolAllocImpl> impl_;
};
