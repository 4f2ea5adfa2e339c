// Definitions of the allocation policy: the cached level, the vector storage functions and the
// replaced global operator new and operator delete.
//
// Exactly one source file of each shared library of ours includes this header; libraries other
// than tvutil are also compiled with QN_LOCAL_ALLOC_POLICY (see qnvecalloc.h), link the
// scalable allocator and define TV_HAVE_TBB_SAFER_FREE=1 where it exports
// __TBB_malloc_safer_free.
//
// The global functions are only routed to the scalable allocator at level 1 once a probe has
// shown that the C++ runtime's own code allocates through this library's operator new (so that
// its frees come back here too). In a process where the runtime binds another operator new
// (a library opened locally after the runtime, a sanitizer), global memory stays on the
// ordinary heap. Every free at level 1 goes through the safe free, which recognises blocks
// of the ordinary heap and hands them to free().
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <oneapi/tbb/scalable_allocator.h>

#include "qnvecalloc.h"

#if defined(TV_HAVE_TBB_SAFER_FREE) && TV_HAVE_TBB_SAFER_FREE
// Exported by tbbmalloc but not declared in its headers: frees a block of the scalable
// allocator, or hands any other block to originalFree.
extern "C" void __TBB_malloc_safer_free(void* p, void (*originalFree)(void*));
#define QN_ALLOC_SAFE_FREE 1
#else
#define QN_ALLOC_SAFE_FREE 0
#endif

namespace qnvec {
namespace {

// The level of this library, -1 until ITBB_LEVEL has been read.
std::atomic<int> allocLevel_{-1};

// Whether the global functions use the scalable allocator at level 1.
enum GlobalRouting { RoutingUnknown, RoutingProbing, RoutingOn, RoutingOff };
std::atomic<int> globalRouting_{RoutingUnknown};
thread_local bool probingHere_ = false;
std::atomic<int> probeHits_{0};

int readLevel() noexcept {
    const char* value = std::getenv("ITBB_LEVEL");
    if (!value) return 3;
    char buffer[256];
    std::size_t length = strnlen(value, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return 3;
    std::memcpy(buffer, value, length);
    buffer[length] = '\0';
    if (std::strcmp(buffer, "off") == 0) return 3;
    if (std::strcmp(buffer, "on") == 0) return 1;
    if (std::strcmp(buffer, "array") == 0) return 2;
    static const char message[] = "Unsupported TBB Level\n";
    ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    return 3;
}

inline void safeScalableFree(void* p) noexcept {
#if QN_ALLOC_SAFE_FREE
    __TBB_malloc_safer_free(p, &std::free);
#else
    scalable_free(p);
#endif
}

// Lets the C++ runtime's compiled code allocate once; if that reaches this library's
// operator new, the runtime's frees reach this library's operator delete as well.
void probeGlobalRouting() noexcept {
    int expected = RoutingUnknown;
    if (!globalRouting_.compare_exchange_strong(expected, RoutingProbing)) return;
    probingHere_ = true;
    bool routed = false;
    try {
        // The message of a standard exception is allocated by the runtime's compiled code
        // (its string templates may be instantiated in our code instead).
        std::runtime_error probe("allocation policy probe: a message longer than any inline buffer");
        routed = probeHits_.load(std::memory_order_relaxed) > 0;
    } catch (...) {
        routed = false;
    }
    probingHere_ = false;
    globalRouting_.store(routed ? RoutingOn : RoutingOff, std::memory_order_release);
}

bool globalScalable() noexcept {
    if (!QN_ALLOC_SAFE_FREE || tbbLevel() > 1) return false;
    int routing = globalRouting_.load(std::memory_order_acquire);
    if (routing == RoutingOn) return true;
    if (routing == RoutingOff) return false;
    if (routing == RoutingProbing) {
        if (probingHere_) probeHits_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    probeGlobalRouting();
    return globalRouting_.load(std::memory_order_acquire) == RoutingOn;
}

void* globalAllocate(std::size_t size) {
    if (size == 0) size = 1;
    void* p = globalScalable() ? scalable_malloc(size) : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void globalFree(void* p) noexcept {
    if (QN_ALLOC_SAFE_FREE && tbbLevel() <= 1)
        safeScalableFree(p);
    else
        std::free(p);
}

}  // namespace

int tbbLevel() noexcept {
    int level = allocLevel_.load(std::memory_order_relaxed);
    if (level != -1) return level;
    level = readLevel();
    allocLevel_.store(level, std::memory_order_relaxed);
    return level;
}

namespace {

// Storage of this size or more on the ordinary heap is fresh memory from the system each time
// (the heap maps it and unmaps it on free); first touching it page by page costs more than
// copying into it, so the whole 2 MiB pages inside it are advised as transparent huge pages.
constexpr std::size_t c_hugeStorage = std::size_t{4} << 20;
constexpr std::uintptr_t c_hugePage = std::uintptr_t{1} << 21;

void* heapStorage(std::size_t bytes) noexcept {
    void* p = std::malloc(bytes ? bytes : 1);
    if (p && bytes >= c_hugeStorage) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t begin = (at + c_hugePage - 1) & ~(c_hugePage - 1);
        const std::uintptr_t end = (at + bytes) & ~(c_hugePage - 1);
        // Only advice: where the system refuses it, the pages stay ordinary ones.
        if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    return p;
}

}  // namespace

void* allocStorage(std::size_t bytes, int threshold) noexcept {
    if (threshold < tbbLevel()) return heapStorage(bytes);
    return scalable_malloc(bytes ? bytes : 1);
}

void freeStorage(void* p, int threshold) noexcept {
    if (threshold < tbbLevel())
        std::free(p);
    else
        safeScalableFree(p);
}

}  // namespace qnvec

void* operator new(std::size_t size) { return qnvec::globalAllocate(size); }
void* operator new[](std::size_t size) { return qnvec::globalAllocate(size); }
void operator delete(void* p) noexcept { qnvec::globalFree(p); }
void operator delete[](void* p) noexcept { qnvec::globalFree(p); }
void operator delete(void* p, std::size_t) noexcept { qnvec::globalFree(p); }
void operator delete[](void* p, std::size_t) noexcept { qnvec::globalFree(p); }
