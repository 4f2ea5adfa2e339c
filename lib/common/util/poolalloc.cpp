// A pool of small memory pieces cut from large blocks.
#include "poolalloc.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {
// Room for the link to the previous block, sized so that the payload behind it stays aligned to 16
// bytes.
constexpr uint64_t headerSize = 16;
}

struct PoolAllocImpl {
    explicit PoolAllocImpl(uint64_t size) : blockSize(size) {}
    PoolAllocImpl(const PoolAllocImpl&) = delete;
    PoolAllocImpl& operator=(const PoolAllocImpl&) = delete;
    ~PoolAllocImpl() {
        while (newest != nullptr) {
            // The link lies inside the block, so it is read before the block is deleted.
            void* previous = *static_cast<void**>(newest);
            ::operator delete(newest);
            newest = previous;
        }
    }

    uint64_t blockSize;
    void* newest = nullptr;
    char* payload = nullptr;
    uint64_t free = 0;
    uint64_t total = 0;
};

PoolAlloc::PoolAlloc(uint64_t blockSize) : impl_(std::make_shared<PoolAllocImpl>(blockSize)) {}

// Pieces are cut from the end of the newest block downwards and are released together with the
// pool.
void* PoolAlloc::allocate(uint64_t n) {
    PoolAllocImpl& p = *impl_;
    if (p.free < n || p.newest == nullptr) [[unlikely]] {
        if (n == 0)
            return nullptr;
        // A request above blockSize gets a block of its own size; what was left of the previous
        // block is not used again.
        const uint64_t payload = n > p.blockSize ? n : p.blockSize;
        if (payload > std::numeric_limits<uint64_t>::max() - 2 * headerSize)
            throw std::bad_alloc();
        // A payload of 100 gives (100 + 16 + 15) rounded down to 128, of which 112 are usable.
        const uint64_t size = (payload + headerSize + 15) & ~uint64_t(15);
        // operator new aligns to 16 bytes here, as the payload needs.
        static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16);
        void* block = ::operator new(size);
        *static_cast<void**>(block) = p.newest;
        p.newest = block;
        p.payload = static_cast<char*>(block) + headerSize;
        p.free = size - headerSize;
        p.total += size;
    }
    // The largest power of two up to 16 that divides n (16 for n = 0).
    const uint64_t align = (n | 16) & (~(n | 16) + 1);
    // Rounding the offset down aligns the piece: with 105 bytes free and n = 8, 97 becomes 96.
    p.free = (p.free - n) & ~(align - 1);
    return p.payload + p.free;
}

// Counts whole blocks, including headers and unused tails.
uint64_t PoolAlloc::getSizeInMemory() const {
    return impl_->total + sizeof(PoolAllocImpl);
}
