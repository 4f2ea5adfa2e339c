// IdHashTable, the open-addressing table of integer-vector and integer-pair keys that holds the
// associativity graph and its scratch maps, with its hashes idHashInt, idHashIntVector and
// idHashIntPair.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "hashutil.h"
#include "qnvecalloc.h"
#include "tavrelassert.h"

// Hash of one int: four multiply-and-fold steps in 32-bit wrapping arithmetic, each fold a
// sign-preserving right shift, and bit 31 cleared; the result is never negative.
inline int idHashInt(int x) {
    auto fold = [](std::uint32_t a, int shift) {
        return a ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> shift);
    };
    std::uint32_t a = static_cast<std::uint32_t>(x) * 4097u;
    a = fold(a, 22) * 17u;
    a = fold(a, 9) * 1025u;
    a = fold(a, 2) * 129u;
    return static_cast<int>(fold(a, 12) & 0x7fffffffu);
}

// Hash of an int vector: h = 1, then h = 31 h + idHashInt(x) for each element in order, in 32-bit
// wrapping arithmetic. May be negative; the empty vector gives 1.
inline int idHashIntVector(const qnvec::Vector<int>& key) {
    std::uint32_t h = 1;
    for (int x : key) h = h * 31u + static_cast<std::uint32_t>(idHashInt(x));
    return static_cast<int>(h);
}

// Hash of an int pair: idHashInt(p) * 69069 + idHashInt(q) * 362437, wrapping. May be negative.
inline int idHashIntPair(int p, int q) {
    return static_cast<int>(static_cast<std::uint32_t>(idHashInt(p)) * 69069u +
                            static_cast<std::uint32_t>(idHashInt(q)) * 362437u);
}

namespace idhash_detail {

// Key storage of the table's entries, by entry number in insertion order. Specialised for the
// two key types the table supports.
template <class K>
class KeyStore;

// Int-vector keys: all elements in one pool, entry i at [offsets[i], offsets[i + 1]).
template <>
class KeyStore<qnvec::Vector<int>> {
public:
    using Key = qnvec::Vector<int>;

    static int hash(const Key& key) { return idHashIntVector(key); }

    bool equals(std::uint32_t entry, const Key& key) const {
        const std::size_t begin = offsets_[entry];
        const std::size_t n = offsets_[entry + 1] - begin;
        return n == key.size() && (n == 0 || std::memcmp(ints_.data() + begin, key.data(), n * sizeof(int)) == 0);
    }
    Key get(std::uint32_t entry) const {
        return Key(ints_.begin() + static_cast<std::ptrdiff_t>(offsets_[entry]),
                   ints_.begin() + static_cast<std::ptrdiff_t>(offsets_[entry + 1]));
    }
    // Strong guarantee: on failure the store is unchanged.
    void push(const Key& key) {
        if (offsets_.empty()) offsets_.push_back(0);
        offsets_.push_back(ints_.size() + key.size());
        try {
            ints_.insert(ints_.end(), key.begin(), key.end());
        } catch (...) {
            offsets_.pop_back();
            throw;
        }
    }
    void pop() {
        offsets_.pop_back();
        ints_.resize(offsets_.back());
    }
    void clear() {
        ints_.clear();
        offsets_.clear();
    }

private:
    qnvec::Vector<int> ints_;
    qnvec::Vector<std::size_t> offsets_;  // one more than the entries once any was stored
};

// Int-pair keys, stored as they are.
template <>
class KeyStore<std::pair<int, int>> {
public:
    using Key = std::pair<int, int>;

    static int hash(const Key& key) { return idHashIntPair(key.first, key.second); }

    bool equals(std::uint32_t entry, const Key& key) const { return keys_[entry] == key; }
    Key get(std::uint32_t entry) const { return keys_[entry]; }
    void push(const Key& key) { keys_.push_back(key); }
    void pop() { keys_.pop_back(); }
    void clear() { keys_.clear(); }

private:
    qnvec::Vector<Key> keys_;
};

}  // namespace idhash_detail

// An open-addressing table of tableSize slots (a power of two) from keys K (qnvec::Vector<int>
// or std::pair<int, int>) to values V. Keys are never removed one by one; owners mark a dropped
// entry by storing an empty value, which still counts as a key. Probing starts at slot H & mask
// of H = |h| (32-bit, so |INT_MIN| stays INT_MIN) and steps by (H >> 5) | 1 with a
// sign-preserving shift; an odd step visits every slot. Before every insertion a table whose key
// count has reached the threshold (0.71 of its slots) is rehashed for twice its keys (2 when it
// has none), so walks in slot order depend only on the keys, their order of insertion and the
// sizes asked for. A default table has no slots and threshold 0: its first insertion makes 4.
//
// Slots are numbered from 0; a slot number stays valid until the next insertion, resize, rehash
// or clear, and so do references to values. Copies are independent tables whose values are
// copies (shared pointers are shared). One thread at a time. Failures are qnbase::Exception:
// "Tavrel_assertion_failure" (idhashtable) for a value or key asked of a free slot,
// "Internal_numerical_error" (hashutil) for sizes of 2^31 slots or more; a failing operation
// leaves the table as it was.
template <class K, class V>
class IdHashTable {
    struct Slot;

public:
    using Key = K;
    using Value = V;

    IdHashTable() = default;

    // (slot, true) for the slot holding key; (the free slot where the probe ended, false) when
    // key is absent; (0, false) whenever the table has no keys.
    std::pair<std::uint32_t, bool> find(const K& key) const {
        if (index_.keyCount == 0) return {0u, false};
        const std::uint32_t h = absHash(Store::hash(key));
        const std::uint32_t m = static_cast<std::uint32_t>(index_.mask);
        std::uint32_t slot = h & m;
        const std::uint32_t step = probeStep(h);
        for (std::uint32_t seen = 0; seen < index_.tableSize; ++seen, slot = (slot + step) & m) {
            const Slot& s = index_.slots[slot];
            if (s.entry == 0) return {slot, false};
            if (s.hash == h && keys_.equals(s.entry - 1, key)) return {slot, true};
        }
        return {slot, false};
    }

    // Grows first when due (see the class comment), then (slot, false) for a key already held,
    // or (slot, true) with a copy of key in a newly occupied slot whose value is V{}. Every
    // occupied slot of another key met on the way adds 1 to the collision count.
    std::pair<std::uint32_t, bool> findOrInsert(const K& key) {
        growIfDue();
        const std::uint32_t h = absHash(Store::hash(key));
        const std::uint32_t m = static_cast<std::uint32_t>(index_.mask);
        std::uint32_t slot = h & m;
        const std::uint32_t step = probeStep(h);
        std::uint32_t met = 0;
        while (index_.slots[slot].entry != 0) {
            const Slot& s = index_.slots[slot];
            if (s.hash == h && keys_.equals(s.entry - 1, key)) {
                collisions_ += met;
                return {slot, false};
            }
            ++met;
            slot = (slot + step) & m;
        }
        keys_.push(key);
        try {
            values_.emplace_back();
        } catch (...) {
            keys_.pop();
            throw;
        }
        index_.slots[slot] = Slot{h, static_cast<std::uint32_t>(values_.size())};
        ++index_.keyCount;
        collisions_ += met;
        return {slot, true};
    }

    // An empty table of hashutil::getHashSize(n) slots (2 for n < 2, else the smallest power of
    // two above 1.4 n); nothing happens when the table has no keys and already that many slots.
    void resize(unsigned n) {
        const std::uint32_t size = hashutil::getHashSize(n);
        if (index_.keyCount == 0 && index_.tableSize == size) return;
        Index fresh(size);
        keys_.clear();
        values_.clear();
        index_ = std::move(fresh);
    }

    // Drops every key and value; the slots and the collision count stay.
    void clear() {
        keys_.clear();
        values_.clear();
        std::fill(index_.slots.begin(), index_.slots.end(), Slot{0u, 0u});
        index_.keyCount = 0;
    }

    // An empty table as resize(n) makes it, into which every key of this one is inserted again
    // with its value, in the old slot order (growing on the way when due, and counting
    // collisions).
    void rehash(unsigned n) {
        Index fresh(hashutil::getHashSize(n));
        std::uint32_t collisions = collisions_;
        for (const Slot& s : index_.slots)
            if (s.entry != 0) place(fresh, s, collisions);
        index_ = std::move(fresh);
        collisions_ = collisions;
    }

    std::uint32_t getTableSize() const { return index_.tableSize; }
    int getMask() const { return index_.mask; }
    std::uint32_t getGrowThreshold() const { return index_.threshold; }
    std::uint32_t getKeyCount() const { return index_.keyCount; }
    int getCollisionCount() const { return static_cast<int>(collisions_); }

    // Whether slot (any number) holds a key.
    bool isOccupied(std::uint32_t slot) const { return slot < index_.tableSize && index_.slots[slot].entry != 0; }
    // The key and value of an occupied slot; a free slot is an assertion failure.
    K keyAt(std::uint32_t slot) const { return keys_.get(entryOf(slot)); }
    V& valueAt(std::uint32_t slot) { return values_[entryOf(slot)]; }
    const V& valueAt(std::uint32_t slot) const { return values_[entryOf(slot)]; }

    // The occupied slots in slot order, as items with slot(), key() (a copy) and value().
    template <bool Const>
    class Iterator {
    public:
        using Table = std::conditional_t<Const, const IdHashTable, IdHashTable>;
        using ValueRef = std::conditional_t<Const, const V&, V&>;

        class Item {
        public:
            std::uint32_t slot() const { return slot_; }
            K key() const { return table_->keyAt(slot_); }
            ValueRef value() const { return table_->valueAt(slot_); }

        private:
            friend class Iterator;
            Item(Table* t, std::uint32_t s) : table_(t), slot_(s) {}
            Table* table_;
            std::uint32_t slot_;
        };

        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Item;

        Iterator() = default;
        Item operator*() const { return Item(table_, slot_); }
        Iterator& operator++() {
            slot_ = table_->nextOccupied(slot_ + 1);
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& o) const { return slot_ == o.slot_; }

    private:
        friend class IdHashTable;
        Iterator(Table* t, std::uint32_t s) : table_(t), slot_(s) {}
        Table* table_ = nullptr;
        std::uint32_t slot_ = 0;
    };

    Iterator<false> begin() { return Iterator<false>(this, nextOccupied(0)); }
    Iterator<false> end() { return Iterator<false>(this, index_.tableSize); }
    Iterator<true> begin() const { return Iterator<true>(this, nextOccupied(0)); }
    Iterator<true> end() const { return Iterator<true>(this, index_.tableSize); }

private:
    using Store = idhash_detail::KeyStore<K>;

    // A slot: H of its key and 1 + the number of its entry (0: free).
    struct Slot {
        std::uint32_t hash;
        std::uint32_t entry;
    };

    // The slots with their sizes and key count; keys and values live beside them by entry.
    struct Index {
        Index() = default;
        explicit Index(std::uint32_t size)
            : slots(size),
              tableSize(size),
              mask(static_cast<int>(size - 1)),
              threshold(static_cast<std::uint32_t>(size * 0.71)) {}
        qnvec::Vector<Slot> slots;
        std::uint32_t tableSize = 0;
        int mask = -1;
        std::uint32_t threshold = 0;
        std::uint32_t keyCount = 0;
    };

    static std::uint32_t absHash(int h) {
        const std::uint32_t u = static_cast<std::uint32_t>(h);
        return h < 0 ? 0u - u : u;
    }
    static std::uint32_t probeStep(std::uint32_t h) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(h) >> 5) | 1u;
    }
    // The key count a growing table of keyCount keys is sized for.
    static unsigned growTarget(std::uint32_t keyCount) {
        if (keyCount == 0) return 2;
        const std::uint64_t want = 2 * static_cast<std::uint64_t>(keyCount);
        return want > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(want);
    }

    void growIfDue() {
        if (index_.keyCount >= index_.threshold) rehash(growTarget(index_.keyCount));
    }

    // Inserts the entry of slot s, known to be absent, into ix as findOrInsert would.
    static void place(Index& ix, const Slot& s, std::uint32_t& collisions) {
        if (ix.keyCount >= ix.threshold) {
            Index grown(hashutil::getHashSize(growTarget(ix.keyCount)));
            for (const Slot& t : ix.slots)
                if (t.entry != 0) place(grown, t, collisions);
            ix = std::move(grown);
        }
        const std::uint32_t m = static_cast<std::uint32_t>(ix.mask);
        const std::uint32_t step = probeStep(s.hash);
        std::uint32_t slot = s.hash & m;
        while (ix.slots[slot].entry != 0) {
            ++collisions;
            slot = (slot + step) & m;
        }
        ix.slots[slot] = s;
        ++ix.keyCount;
    }

    std::uint32_t entryOf(std::uint32_t slot) const {
        TAVREL_ASSERT(isOccupied(slot));
        return index_.slots[slot].entry - 1;
    }
    std::uint32_t nextOccupied(std::uint32_t slot) const {
        while (slot < index_.tableSize && index_.slots[slot].entry == 0) ++slot;
        return slot;
    }

    Index index_;
    Store keys_;
    qnvec::Vector<V> values_;
    std::uint32_t collisions_ = 0;

};
