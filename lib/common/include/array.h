// Array<T, N>: the dense array of rank 1 to 3, stored in one block in column order.
#pragma once

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "checkedaccess.h"
#include "qnvecalloc.h"

// A dense array of rank N (1 to 3) over trivially copyable elements. The element (i0, i1, i2)
// lies at data()[i0 * stride(0) + i1 * stride(1) + i2 * stride(2)], with stride(0) = 1 and
// stride(k) = stride(k - 1) * extent(k - 1): the first index runs fastest. The block comes from
// the vector storage of the allocation policy; an array without elements points at a dummy
// element that is never freed, so data() is never null.
//
// Resizing keeps the block and its contents when the element count does not change, else
// replaces it by an uninitialised one (complex elements start as zero). A request that cannot
// be had (a negative extent, a product beyond 64 bits or the addressable size, exhausted
// storage) leaves the array empty (extents 0, strides 0 except stride(0) = 1) and throws
// std::bad_alloc. Copies are independent; element access does not check its indexes.
// Default visibility: arrays travel in boost::any between libraries.
template <class T, int N>
class TVUTIL_API Array {
    static_assert(N >= 1 && N <= 3, "Array has rank 1, 2 or 3");
    static_assert(std::is_trivially_copyable_v<T>, "Array elements are copied byte for byte");

public:
    using value_type = T;
    static constexpr int rank = N;

    Array() noexcept { setEmpty(); }

    explicit Array(std::int64_t e0)
        requires(N == 1)
    {
        setEmpty();
        resize(e0);
    }
    Array(std::int64_t e0, std::int64_t e1)
        requires(N == 2)
    {
        setEmpty();
        resize(e0, e1);
    }
    Array(std::int64_t e0, std::int64_t e1, std::int64_t e2)
        requires(N == 3)
    {
        setEmpty();
        resize(e0, e1, e2);
    }

    Array(const Array& other) {
        setEmpty();
        copyFrom(other);
    }
    Array(Array&& other) noexcept {
        setEmpty();
        swap(other);
    }
    Array& operator=(const Array& other) {
        if (this != &other) copyFrom(other);
        return *this;
    }
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    ~Array() { release(); }

    void resize(std::int64_t e0)
        requires(N == 1)
    {
        std::int64_t e[1] = {e0};
        resizeTo(e);
    }
    void resize(std::int64_t e0, std::int64_t e1)
        requires(N == 2)
    {
        std::int64_t e[2] = {e0, e1};
        resizeTo(e);
    }
    void resize(std::int64_t e0, std::int64_t e1, std::int64_t e2)
        requires(N == 3)
    {
        std::int64_t e[3] = {e0, e1, e2};
        resizeTo(e);
    }

    // Sets every element to value.
    void fill(const T& value) noexcept { std::fill_n(data_, allocated_, value); }

    // Exchanges shape and block with other.
    void swap(Array& other) noexcept {
        for (int k = 0; k < N; ++k) {
            std::swap(extents_[k], other.extents_[k]);
            std::swap(strides_[k], other.strides_[k]);
        }
        std::swap(data_, other.data_);
        std::swap(allocated_, other.allocated_);
    }

    T& operator()(std::uint64_t i)
        requires(N == 1)
    {
        QN_CHECK_INDEX(i < extents_[0]);
        return data_[i];
    }
    const T& operator()(std::uint64_t i) const
        requires(N == 1)
    {
        QN_CHECK_INDEX(i < extents_[0]);
        return data_[i];
    }
    T& operator()(std::uint64_t i, std::uint64_t j)
        requires(N == 2)
    {
        QN_CHECK_INDEX(i < extents_[0] && j < extents_[1]);
        return data_[i + j * strides_[1]];
    }
    const T& operator()(std::uint64_t i, std::uint64_t j) const
        requires(N == 2)
    {
        QN_CHECK_INDEX(i < extents_[0] && j < extents_[1]);
        return data_[i + j * strides_[1]];
    }
    T& operator()(std::uint64_t i, std::uint64_t j, std::uint64_t k)
        requires(N == 3)
    {
        QN_CHECK_INDEX(i < extents_[0] && j < extents_[1] && k < extents_[2]);
        return data_[i + j * strides_[1] + k * strides_[2]];
    }
    const T& operator()(std::uint64_t i, std::uint64_t j, std::uint64_t k) const
        requires(N == 3)
    {
        QN_CHECK_INDEX(i < extents_[0] && j < extents_[1] && k < extents_[2]);
        return data_[i + j * strides_[1] + k * strides_[2]];
    }

    // Length of dimension k (0 <= k < N, not checked).
    std::uint64_t extent(int k) const noexcept { return extents_[k]; }
    // Distance in elements between neighbours along dimension k (0 <= k < N, not checked).
    std::uint64_t stride(int k) const noexcept { return strides_[k]; }
    // The element count, the product of the extents.
    std::uint64_t size() const noexcept { return allocated_; }
    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }

private:
    template <class U>
    struct IsComplex : std::false_type {};
    template <class U>
    struct IsComplex<std::complex<U>> : std::true_type {};

    static T* dummy() noexcept {
        static T element{};
        return &element;
    }

    void setEmpty() noexcept {
        for (int k = 0; k < N; ++k) {
            extents_[k] = 0;
            strides_[k] = 0;
        }
        strides_[0] = 1;
        data_ = dummy();
        allocated_ = 0;
    }

    void release() noexcept {
        if (allocated_ != 0) qnvec::freeStorage(data_, 2);
        setEmpty();
    }

    [[noreturn]] void fail() {
        release();
        throw std::bad_alloc();
    }

    // Allocates count elements, or leaves the array empty and throws.
    void allocateBlock(std::uint64_t count) {
        if (count >= static_cast<std::uint64_t>(SIZE_MAX) / sizeof(T)) fail();
        void* block = qnvec::allocStorage(static_cast<std::size_t>(count) * sizeof(T), 2);
        if (!block) fail();
        data_ = static_cast<T*>(block);
        allocated_ = count;
    }

    void resizeTo(const std::int64_t (&e)[N]) {
        bool negative = false;
        bool zero = false;
        bool overflow = false;
        std::uint64_t count = 1;
        for (int k = 0; k < N; ++k) {
            extents_[k] = static_cast<std::uint64_t>(e[k]);
            strides_[k] = k == 0 ? 1 : strides_[k - 1] * extents_[k - 1];
            if (e[k] < 0) negative = true;
            if (e[k] == 0) zero = true;
            if (__builtin_mul_overflow(count, extents_[k], &count)) overflow = true;
        }
        if (zero) count = 0;
        if (overflow && !zero && !negative) fail();
        if (!negative && count == allocated_) return;
        if (allocated_ != 0) qnvec::freeStorage(data_, 2);
        data_ = nullptr;
        allocated_ = 0;
        if (negative) fail();
        if (count == 0) {
            data_ = dummy();
            return;
        }
        allocateBlock(count);
        if constexpr (IsComplex<T>::value) std::fill_n(data_, count, T{});
    }

    void copyFrom(const Array& other) {
        if (other.allocated_ != allocated_) {
            release();
            if (other.allocated_ != 0) allocateBlock(other.allocated_);
        }
        for (int k = 0; k < N; ++k) {
            extents_[k] = other.extents_[k];
            strides_[k] = other.strides_[k];
        }
        if (allocated_ != 0) std::memcpy(static_cast<void*>(data_), other.data_, allocated_ * sizeof(T));
    }

    std::uint64_t extents_[N];
    std::uint64_t strides_[N];
    T* data_;
    std::uint64_t allocated_;
};
