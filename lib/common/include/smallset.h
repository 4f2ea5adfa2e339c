// qnvec::SmallSet<T, N>: a growable sequence with room for N elements inside the object.
#pragma once

#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "checkedaccess.h"
#include "qnvecalloc.h"

namespace qnvec {

// A sequence that keeps up to N elements inline and moves to the vector storage of the
// allocation policy beyond that. Elements keep the order in which they were inserted;
// insert does not look for an equal element. Growth sets the capacity to the larger of twice
// the old capacity and the size needed. clear() keeps the storage. Copies copy the elements
// (inline while they fit); moves take over heap storage. Element access does not check its
// index (0 <= i < size()). A capacity beyond INT_MAX throws std::bad_alloc.
template <class T, int N>
class SmallSet {
    static_assert(N >= 1, "SmallSet needs inline room");

public:
    using value_type = T;

    SmallSet() noexcept : count_(0), capacity_(N), items_(inlineItems()) {}

    SmallSet(const SmallSet& other) : SmallSet() {
        reserve(other.count_);
        std::uninitialized_copy(other.items_, other.items_ + other.count_, items_);
        count_ = other.count_;
    }

    SmallSet(SmallSet&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : SmallSet() { takeFrom(other); }

    SmallSet& operator=(const SmallSet& other) {
        if (this != &other) {
            clear();
            reserve(other.count_);
            std::uninitialized_copy(other.items_, other.items_ + other.count_, items_);
            count_ = other.count_;
        }
        return *this;
    }

    SmallSet& operator=(SmallSet&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &other) {
            clear();
            releaseHeap();
            takeFrom(other);
        }
        return *this;
    }

    ~SmallSet() {
        clear();
        releaseHeap();
    }

    int size() const noexcept { return count_; }
    int capacity() const noexcept { return capacity_; }

    T& operator[](int i) noexcept {
        QN_CHECK_INDEX(i >= 0 && i < count_);
        return items_[i];
    }
    const T& operator[](int i) const noexcept {
        QN_CHECK_INDEX(i >= 0 && i < count_);
        return items_[i];
    }

    T* begin() noexcept { return items_; }
    T* end() noexcept { return items_ + count_; }
    const T* begin() const noexcept { return items_; }
    const T* end() const noexcept { return items_ + count_; }

    // Appends value at index size().
    void insert(const T& value) { emplaceBack(value); }
    void insert(T&& value) { emplaceBack(std::move(value)); }

    // Makes room for n elements; does nothing when n is not above the capacity.
    void reserve(int n) {
        if (n > capacity_) grow(n);
    }

    // Destroys the elements and keeps the storage.
    void clear() noexcept {
        std::destroy(items_, items_ + count_);
        count_ = 0;
    }

private:
    T* inlineItems() noexcept { return std::launder(reinterpret_cast<T*>(inline_)); }
    bool onHeap() const noexcept { return capacity_ > N; }

    void releaseHeap() noexcept {
        if (onHeap()) QnVecAlloc<T>().deallocate(items_, static_cast<std::size_t>(capacity_));
        items_ = inlineItems();
        capacity_ = N;
    }

    // Takes the elements of other, which is left empty and inline; *this is empty and inline.
    void takeFrom(SmallSet& other) {
        if (other.onHeap()) {
            items_ = other.items_;
            capacity_ = other.capacity_;
            count_ = other.count_;
            other.items_ = other.inlineItems();
            other.capacity_ = N;
            other.count_ = 0;
            return;
        }
        std::uninitialized_move(other.items_, other.items_ + other.count_, items_);
        count_ = other.count_;
        other.clear();
    }

    // Moves the elements into fresh storage; types whose moves may throw are copied, so that a
    // failure leaves the elements where they were.
    void relocateInto(T* fresh) {
        if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>)
            std::uninitialized_move(items_, items_ + count_, fresh);
        else
            std::uninitialized_copy(items_, items_ + count_, fresh);
    }

    // Ends the old elements and storage and keeps fresh, whose first count_ elements are set.
    void adoptStorage(T* fresh, int newCapacity) noexcept {
        std::destroy(items_, items_ + count_);
        releaseHeap();
        items_ = fresh;
        capacity_ = newCapacity;
    }

    static int grownCapacity(int current, int needed) {
        long long doubled = 2LL * current;
        long long target = doubled > needed ? doubled : needed;
        if (target > INT_MAX) target = needed;
        if (needed < 0 || target > INT_MAX) throw std::bad_alloc();
        return static_cast<int>(target);
    }

    // Moves the elements into heap storage of at least needed elements.
    void grow(int needed) {
        int newCapacity = grownCapacity(capacity_, needed);
        T* fresh = QnVecAlloc<T>().allocate(static_cast<std::size_t>(newCapacity));
        try {
            relocateInto(fresh);
        } catch (...) {
            QnVecAlloc<T>().deallocate(fresh, static_cast<std::size_t>(newCapacity));
            throw;
        }
        adoptStorage(fresh, newCapacity);
    }

    template <class V>
    void emplaceBack(V&& value) {
        if (count_ < capacity_) {
            ::new (static_cast<void*>(items_ + count_)) T(std::forward<V>(value));
            ++count_;
            return;
        }
        if (count_ == INT_MAX) throw std::bad_alloc();
        // The value may be one of the elements: place it before the old storage goes away.
        int newCapacity = grownCapacity(capacity_, count_ + 1);
        T* fresh = QnVecAlloc<T>().allocate(static_cast<std::size_t>(newCapacity));
        try {
            ::new (static_cast<void*>(fresh + count_)) T(std::forward<V>(value));
        } catch (...) {
            QnVecAlloc<T>().deallocate(fresh, static_cast<std::size_t>(newCapacity));
            throw;
        }
        try {
            relocateInto(fresh);
        } catch (...) {
            std::destroy_at(fresh + count_);
            QnVecAlloc<T>().deallocate(fresh, static_cast<std::size_t>(newCapacity));
            throw;
        }
        adoptStorage(fresh, newCapacity);
        ++count_;
    }

    int count_;
    int capacity_;
    T* items_;
    alignas(T) unsigned char inline_[N * sizeof(T)];
};

}  // namespace qnvec
