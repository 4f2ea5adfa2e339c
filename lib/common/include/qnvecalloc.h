// The allocation policy chosen by ITBB_LEVEL and the allocator of the system's vectors.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

#include "tvutil_export.h"

// tvutil exports its copy of the policy functions for programs. Every other library of ours
// carries a copy of its own (qnalloc_impl.h) and is compiled with QN_LOCAL_ALLOC_POLICY, which
// keeps that copy private to the library, so that its inline containers call it.
#ifdef QN_LOCAL_ALLOC_POLICY
#define QN_ALLOC_API __attribute__((visibility("hidden")))
#else
#define QN_ALLOC_API TVUTIL_API
#endif

namespace qnvec {

// Allocation level of this library: 1 routes everything to the scalable allocator,
// 2 only vector storage, 3 the ordinary heap. Read once from ITBB_LEVEL ("on" 1, "array" 2,
// "off" 3, compared exactly); an unset, empty or overlong (256 bytes or more) value gives 3,
// any other value gives 3 after "Unsupported TBB Level" on standard error.
QN_ALLOC_API int tbbLevel() noexcept;

// Storage for vectors: the ordinary heap when threshold < tbbLevel(), else the scalable
// allocator. May return null. Release with freeStorage and the same threshold.
QN_ALLOC_API void* allocStorage(std::size_t bytes, int threshold) noexcept;
QN_ALLOC_API void freeStorage(void* p, int threshold) noexcept;

// Stateless allocator of the system's containers; storage goes through allocStorage(…, 2).
// Default visibility: containers of it travel in boost::any between libraries.
template <class T>
struct TVUTIL_API QnVecAlloc {
    using value_type = T;
    using is_always_equal = std::true_type;

    QnVecAlloc() noexcept = default;
    template <class U>
    QnVecAlloc(const QnVecAlloc<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* p = allocStorage(n * sizeof(T), 2);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { freeStorage(p, 2); }

    template <class U>
    bool operator==(const QnVecAlloc<U>&) const noexcept { return true; }
};

template <class T>
using Vector = std::vector<T, QnVecAlloc<T>>;

}  // namespace qnvec
