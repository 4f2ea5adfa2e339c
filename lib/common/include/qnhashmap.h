// QnHashMap, an open-addressing hash table from lists of ints to values, with its hash
// QnHashFun and key comparison QnHashComp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "exception.h"
#include "hashutil.h"
#include "qnvecalloc.h"

// Hash of a list of ints: h = 1, then h = 31 h + mix(x) for each int x in order, all in 32-bit
// wrapping arithmetic; mix multiplies and folds with arithmetic right shifts and clears bit 31.
struct QnHashFun {
    static uint32_t mix(int x) {
        // Each fold shifts the value as a signed int, so the sign bit propagates.
        auto fold = [](uint32_t a, int shift) { return a ^ static_cast<uint32_t>(static_cast<int32_t>(a) >> shift); };
        uint32_t a = static_cast<uint32_t>(x) * 4097u;
        a = fold(a, 22) * 17u;
        a = fold(a, 9) * 1025u;
        a = fold(a, 2) * 129u;
        return fold(a, 12) & 0x7FFFFFFFu;
    }
    int operator()(const qnvec::Vector<int>& key) const {
        uint32_t h = 1;
        for (int x : key) h = h * 31u + mix(x);
        return static_cast<int>(h);
    }
};

// Key equality: the same ints in the same order.
struct QnHashComp {
    bool operator()(const qnvec::Vector<int>& a, const qnvec::Vector<int>& b) const { return a == b; }
};

// A table of 2^k slots probed with an odd step, so that a probe visits every slot. The members
// are public: readers walk the table directly. With autoResize the table doubles the requested
// entries before an insert would pass threshold (0.71 of the slots); without it the table must
// be sized with resizeNoRehash first. Copies are independent. One thread at a time.
// Failures are qnbase::Exception from "qnhashmap": "Hash_table_full" ("Size") for an insert
// that finds no free slot and for a resize too small for the entries without autoResize; the
// map is then unchanged.
template <class V = std::pair<int, int>, class K = qnvec::Vector<int>, class H = QnHashFun, class C = QnHashComp>
class QnHashMap {
public:
    struct Entry {
        K key;
        V value{};
        uint16_t used = 0;  // 0: the slot is free
        // The key's hash, kept in the entry's padding so that growth and probes past other
        // keys need not read the key's ints.
        int32_t hash = 0;
    };

    qnvec::Vector<Entry> table;
    bool autoResize = true;
    uint32_t size = 0;       // slots; a power of two once the table exists
    int mask = 0;            // size - 1
    uint32_t threshold = 0;  // count at which the next insert grows the table
    uint32_t count = 0;      // used slots
    uint32_t collisions = 0;  // probe steps that met another key, over all inserts

    // (slot, true) when the key was absent and a copy of it now occupies slot with a
    // value-initialised value; (its slot, false) when it was present.
    std::pair<int, bool> insert(const K& key) { return place(key, [](Entry&) {}); }
    // The same; a new entry gets value, an existing one keeps its own.
    std::pair<int, bool> insert(const K& key, const V& value) {
        return place(key, [&](Entry& e) { e.value = value; });
    }

    // A table for about n entries holding every entry with its value (new slots). Without
    // autoResize, a table too small for the entries throws "Hash_table_full" first.
    void resize(unsigned n) {
        if (!autoResize && hashutil::getHashSize(n) < count) QN_THROW("Hash_table_full", "Size", n);
        // The entries move into a new map, which replaces this one only once complete.
        QnHashMap fresh;
        fresh.autoResize = autoResize;
        fresh.collisions = collisions;
        fresh.resizeNoRehash(n);
        for (Entry& e : table)
            if (e.used) fresh.placeDistinct(std::move(e));
        *this = std::move(fresh);
    }

    // An empty table of hashutil::getHashSize(n) slots; nothing happens when the map is empty
    // and already has that many slots.
    void resizeNoRehash(unsigned n) {
        const uint32_t s = hashutil::getHashSize(n);
        if (count == 0 && s == size && table.size() == s) return;
        qnvec::Vector<Entry> slots(s);
        table.swap(slots);
        size = s;
        mask = static_cast<int>(s - 1);
        threshold = static_cast<uint32_t>(s * 0.71);
        count = 0;
    }

private:
    // With autoResize, a table at its threshold grows for twice the entries (2 when empty).
    void growIfDue() {
        if (!autoResize || count < threshold) return;
        const uint64_t want = count == 0 ? 2 : 2 * static_cast<uint64_t>(count);
        resize(want > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(want));
    }

    // The probe step and first slot of a hash.
    void start(int h, uint32_t& slot, uint32_t& step) const {
        const uint32_t k = h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
        step = (k >> 5) | 1u;
        slot = k & static_cast<uint32_t>(mask);
    }

    // Re-inserts an entry of a map being resized: its key is known to be absent, so every
    // used slot on the way holds another key. The table has room for it.
    void placeDistinct(Entry&& from) {
        growIfDue();
        uint32_t slot, step;
        start(from.hash, slot, step);
        const uint32_t m = static_cast<uint32_t>(mask);
        while (table[slot].used) {
            ++collisions;
            slot = (slot + step) & m;
        }
        table[slot] = std::move(from);
        ++count;
    }

    template <class Key, class Fill>
    std::pair<int, bool> place(Key&& key, Fill fill) {
        growIfDue();
        if (size == 0) QN_THROW("Hash_table_full", "Size", size);
        const int h = H()(key);
        uint32_t slot, step;
        start(h, slot, step);
        const uint32_t m = static_cast<uint32_t>(mask);
        uint32_t met = 0;
        // An odd step over a power-of-two table visits every slot once in size steps.
        for (uint32_t visited = 0; visited < size; ++visited, slot = (slot + step) & m) {
            Entry& e = table[slot];
            if (!e.used) {
                e.key = std::forward<Key>(key);
                fill(e);
                e.used = 1;
                e.hash = h;
                ++count;
                collisions += met;
                return {static_cast<int>(slot), true};
            }
            if (e.hash == h && C()(e.key, key)) {
                collisions += met;
                return {static_cast<int>(slot), false};
            }
            ++met;
        }
        QN_THROW("Hash_table_full", "Size", size);
    }
};
