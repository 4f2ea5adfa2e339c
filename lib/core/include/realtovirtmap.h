// qngeom::RealToVirtMap, the map of one dimension of a virtual topology from real entity indices to
// the positions of the entities that hold them. Its keys are real indices, nearly all of 0 to n - 1,
// so it is a dense vector with a mark for an absent key; it iterates in key order, like the ordered
// map whose operations it offers.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "tavrelassert.h"

namespace qngeom {

class RealToVirtMap {
public:
    using key_type = int;
    using mapped_type = int;
    using value_type = std::pair<int, int>;
    using size_type = std::size_t;

    // Iterates the keys present, ascending; dereferencing gives the (key, value) pair by value.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<int, int>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        struct Arrow {
            value_type pair;
            const value_type* operator->() const { return &pair; }
        };

        const_iterator() = default;
        value_type operator*() const { return {static_cast<int>(key_), (*slots_)[key_]}; }
        Arrow operator->() const { return {**this}; }
        const_iterator& operator++() {
            ++key_;
            skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& o) const { return key_ == o.key_; }

    private:
        friend class RealToVirtMap;
        const_iterator(const std::vector<int>* slots, std::size_t key) : slots_(slots), key_(key) { skip(); }
        void skip() {
            while (key_ < slots_->size() && (*slots_)[key_] == kAbsent) ++key_;
        }
        const std::vector<int>* slots_ = nullptr;
        std::size_t key_ = 0;
    };
    using iterator = const_iterator;

    const_iterator begin() const { return {&slots_, 0}; }
    const_iterator end() const { return {&slots_, slots_.size()}; }
    const_iterator find(int r) const { return has(r) ? const_iterator(&slots_, static_cast<std::size_t>(r)) : end(); }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::size_t count(int r) const { return has(r) ? 1 : 0; }
    // The value of key r, or -1 without one.
    int get(int r) const { return has(r) ? slots_[static_cast<std::size_t>(r)] : -1; }

    // Inserts (r, v) unless r has a value already; returns whether it inserted.
    bool emplace(int r, int v) {
        int& slot = slotFor(r);
        if (slot != kAbsent) return false;
        slot = v;
        ++count_;
        return true;
    }
    // The hint of the ordered map is not needed: every insertion is constant time.
    const_iterator emplace_hint(const_iterator, int r, int v) {
        emplace(r, v);
        return find(r);
    }
    // The value of key r, inserted as 0 when absent.
    int& operator[](int r) {
        int& slot = slotFor(r);
        if (slot == kAbsent) {
            slot = 0;
            ++count_;
        }
        return slot;
    }
    std::size_t erase(int r) {
        if (!has(r)) return 0;
        slots_[static_cast<std::size_t>(r)] = kAbsent;
        --count_;
        return 1;
    }
    void clear() {
        slots_.clear();
        count_ = 0;
    }
    // Room for keys 0 to n - 1 without reallocation.
    void reserve(std::size_t n) { slots_.reserve(n); }

    // Whether the keys are exactly 0 to n - 1.
    bool hasKeysBelow(int n) const {
        if (n < 0 || count_ != static_cast<std::size_t>(n) || slots_.size() < count_) return false;
        for (std::size_t r = 0; r < count_; ++r)
            if (slots_[r] == kAbsent) return false;
        return true;
    }

    friend bool operator==(const RealToVirtMap& a, const RealToVirtMap& b) {
        if (a.count_ != b.count_) return false;
        const std::size_t n = std::max(a.slots_.size(), b.slots_.size());
        for (std::size_t r = 0; r < n; ++r)
            if (a.slotAt(r) != b.slotAt(r)) return false;
        return true;
    }

private:
    static constexpr int kAbsent = INT_MIN;
    bool has(int r) const { return r >= 0 && static_cast<std::size_t>(r) < slots_.size() && slots_[static_cast<std::size_t>(r)] != kAbsent; }
    int slotAt(std::size_t r) const { return r < slots_.size() ? slots_[r] : kAbsent; }
    int& slotFor(int r) {
        TAVREL_ASSERT(r >= 0);
        const auto k = static_cast<std::size_t>(r);
        if (k >= slots_.size()) slots_.resize(k + 1, kAbsent);
        return slots_[k];
    }

    std::vector<int> slots_;
    std::size_t count_ = 0;
};

// The maps as ordered maps, for the operations that take them in that form.
inline std::vector<std::map<int, int>> orderedMaps(const std::vector<RealToVirtMap>& maps) {
    std::vector<std::map<int, int>> out(maps.size());
    for (std::size_t d = 0; d < maps.size(); ++d)
        for (const auto& [r, v] : maps[d]) out[d].emplace_hint(out[d].end(), r, v);
    return out;
}

}  // namespace qngeom
