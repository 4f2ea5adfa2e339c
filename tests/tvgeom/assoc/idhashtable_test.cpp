// Tests of IdHashTable and its hashes: golden hash values and slots (oracles/idhash.py), the
// growth threshold, empty values, lookups in tables without keys, and random sequences
// against std::map.
#include "idhashtable.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using IntVector = qnvec::Vector<int>;
using IntPair = std::pair<int, int>;
using VectorTable = IdHashTable<IntVector, int>;
using PairTable = IdHashTable<IntPair, int>;

// Checks the key of the exception and also the file that raised it, so the same key thrown from
// another place does not pass. An exception of another type is not caught here and fails the test
// through the framework.
template <class F> void expectKey(const char* key, const char* file, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        EXPECT_EQ(e.getFile(0), file) << e.toString();
    }
}

// The branch is chosen at compile time and the other one is dropped, which is needed because a
// pair cannot be handed to the vector hash and a vector has no first and second.
template <class K> int hashOf(const K& key) {
    if constexpr (std::is_same_v<K, IntPair>)
        return idHashIntPair(key.first, key.second);
    else
        return idHashIntVector(key);
}

// The keys in insertion order with h, printed by oracles/idhash.py.
const std::vector<std::pair<IntVector, int>> kVectorKeys = {
    {{}, 1},
    {{0}, 31},
    {{1}, 1355971542},
    {{-1}, 1353229486},
    {{INT_MAX}, 962923382},
    {{INT_MIN}, 1955840578},
    {{1, 2, 3}, -532763880},
    {{-7, 0, 123456}, -1848942230},
    {{INT_MIN, INT_MAX, -1}, -493797926},
    {{3, 2, 1}, -1647154024},
    {{1000, 1000, 1000}, 1599578212},
    {{-1991358768}, INT_MIN},
    {{82, 25, 2057}, -1081898216},
};
// The position of a key in this list serves as its value in the table and as its index into the
// slots of a SlotCase.
const std::vector<std::pair<IntPair, int>> kPairKeys = {
    {{0, 0}, 0},
    {{0, 1}, -1681279789},
    {{1, 0}, -460563317},
    {{-1, -1}, 55514254},
    {{INT_MAX, INT_MIN}, -1902618214},
    {{INT_MIN, INT_MAX}, 1237374970},
    {{1, 2}, 529878518},
    {{-7, 123456}, 1064266223},
    {{1000, 1000}, -211321062},
    {{42, -42}, 599612629},
};

// A table sized for sizedFor, filled with the keys (reversed when asked), then rehashed for
// rehashFor when that is not 0; the expected size, collision count (then again after every key
// is looked up once more with findOrInsert) and slot of every key in the keys' order.
struct SlotCase {
    const char* name;
    // A number of keys, not of slots: 1 gives 2 slots, 2 gives 4 and 1000 gives 2048, since 1024
    // slots would have a threshold of 727.
    unsigned sizedFor;
    // The order of insertion decides which of two colliding keys gets the slot it hashes to, so
    // some cases expect other slots for the same keys.
    bool reversed;
    unsigned rehashFor;
    std::uint32_t tableSize;
    int collisions;
    int collisionsAfterLookups;
    // In the order of the key list, also when the keys were inserted in reverse.
    std::vector<std::uint32_t> slots;
};

template <class K>
void checkSlots(const std::vector<std::pair<K, int>>& keys, const std::vector<SlotCase>& cases) {
    for (const auto& [key, h] : keys)
        EXPECT_EQ(hashOf(key), h);
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        IdHashTable<K, int> table;
        table.resize(c.sizedFor);
        for (size_t i = 0; i < keys.size(); ++i) {
            // With 13 keys and reversed set, i = 0 inserts key 12 first and i = 12 inserts key 0
            // last.
            const size_t k = c.reversed ? keys.size() - 1 - i : i;
            auto [slot, inserted] = table.findOrInsert(keys[k].first);
            ASSERT_TRUE(inserted);
            // The value names the key it belongs to, so the checks below notice a value that does
            // not move along with its key when the table grows or is rehashed.
            table.valueAt(slot) = static_cast<int>(k);
        }
        if (c.rehashFor)
            table.rehash(c.rehashFor);
        EXPECT_EQ(table.getTableSize(), c.tableSize);
        // The size is a power of two, so size minus one has all the lower bits set and can serve
        // as a mask.
        EXPECT_EQ(table.getMask(), static_cast<int>(c.tableSize) - 1);
        // The product is cut to an integer: 16 slots give 11, 32 give 22 and 2048 give 1454.
        EXPECT_EQ(table.getGrowThreshold(), static_cast<std::uint32_t>(c.tableSize * 0.71));
        EXPECT_EQ(table.getKeyCount(), keys.size());
        EXPECT_EQ(table.getCollisionCount(), c.collisions);
        for (size_t k = 0; k < keys.size(); ++k) {
            EXPECT_EQ(table.find(keys[k].first), std::make_pair(c.slots[k], true)) << k;
            EXPECT_EQ(table.valueAt(c.slots[k]), static_cast<int>(k));
            EXPECT_EQ(table.keyAt(c.slots[k]), keys[k].first);
        }
        // All the keys are present and their number is below the threshold, so nothing is inserted
        // and nothing grows. The collision count still rises, because looking up a displaced key
        // meets the same occupied slots again.
        for (size_t k = 0; k < keys.size(); ++k)
            EXPECT_EQ(table.findOrInsert(keys[k].first), std::make_pair(c.slots[k], false)) << k;
        EXPECT_EQ(table.getCollisionCount(), c.collisionsAfterLookups);
    }
}

TEST(IdHashTable, VectorKeysHashAndSlotsAsComputedIndependently) {
    // The slot starts from the size of the hash without its sign: 532763880 leaves 1256 when
    // divided by 2048. The last key, with 1081898216, leaves 1256 too and is displaced to 143. A
    // rehash takes the keys in slot order, so there the last key comes first and gets 1256, and
    // {1, 2, 3} moves to 1935. Thirteen keys exceed the threshold 11 of 16 slots, which is why the
    // small tables end at 32.
    checkSlots(kVectorKeys, {
        {"2 slots", 1, false, 0, 32, 13, 19, {1, 31, 22, 14, 17, 2, 15, 11, 6, 8, 4, 0, 29}},
        {"4 slots, reversed", 2, true, 0, 32, 14, 20, {1, 31, 21, 14, 22, 2, 29, 11, 6, 8, 4, 0, 15}},
        {"2048 slots", 1000, false, 0, 2048, 1, 2, {1, 31, 982, 1198, 886, 578, 1256, 1686, 550, 872, 100, 0, 143}},
        {"rehash(3)", 1000, false, 3, 32, 13, 19, {1, 31, 22, 14, 17, 2, 29, 11, 6, 8, 4, 0, 15}},
        {"rehash(1000)", 1000, false, 1000, 2048, 2, 3, {1, 31, 982, 1198, 886, 578, 1935, 1686, 550, 872, 100, 0, 1256}},
    });
}

TEST(IdHashTable, PairKeysHashAndSlotsAsComputedIndependently) {
    // Ten keys stay within the threshold 11, so the small tables end at 16 slots, even after
    // rehash(3). For {0, 1} the hash 1681279789 without its sign leaves 813 in 2048 slots and 13
    // in 16.
    checkSlots(kPairKeys, {
        {"2 slots", 1, false, 0, 16, 9, 15, {0, 13, 5, 14, 6, 10, 4, 15, 11, 12}},
        {"4 slots, reversed", 2, true, 0, 16, 9, 16, {1, 8, 0, 14, 9, 10, 6, 15, 13, 5}},
        {"2048 slots", 1000, false, 0, 2048, 0, 0, {0, 813, 885, 1166, 1638, 2042, 1526, 495, 230, 1237}},
        {"rehash(3)", 1000, false, 3, 16, 6, 10, {0, 13, 5, 14, 9, 10, 4, 15, 6, 12}},
    });
}

TEST(IdHashTable, IterationVisitsOccupiedSlotsInOrder) {
    VectorTable table;
    table.resize(1000);
    for (size_t k = 0; k < kVectorKeys.size(); ++k)
        table.valueAt(table.findOrInsert(kVectorKeys[k].first).first) = int(k);
    std::vector<std::uint32_t> slots;
    for (auto item : table) {
        slots.push_back(item.slot());
        EXPECT_EQ(item.key(), kVectorKeys[item.value()].first);
        // The item is a copy, but its value() refers to the slot in the table, so the addition
        // changes the table itself. The sum below depends on that.
        item.value() += 100;
    }
    // These are the slots of the 2048-slot case above in ascending order, whatever the order of
    // insertion was.
    EXPECT_EQ(slots,
              (std::vector<std::uint32_t>{0, 1, 31, 100, 143, 550, 578, 872, 886, 982, 1198, 1256, 1686}));
    const VectorTable& constTable = table;
    int sum = 0;
    for (auto item : constTable)
        sum += item.value();
    // Thirteen values raised by 100 each, plus 0 + 1 + ... + 12 = 78.
    EXPECT_EQ(sum, 100 * 13 + 78);
}

TEST(IdHashTable, GrowsOnTheInsertionAfterTheThreshold) {
    VectorTable table;
    table.resize(1000);
    ASSERT_EQ(table.getGrowThreshold(), 1454u);
    // The first number differs for each i, so all the keys are distinct and each insertion counts.
    auto keyOf = [](int i) { return IntVector{i, -3 * i, 7}; };
    // Fills the table exactly to its threshold, which must not make it grow yet.
    for (int i = 0; i < 1454; ++i)
        ASSERT_TRUE(table.findOrInsert(keyOf(i)).second);
    EXPECT_EQ(table.getTableSize(), 2048u);
    std::vector<IntVector> before;
    for (auto item : table)
        before.push_back(item.key());

    EXPECT_TRUE(table.findOrInsert(keyOf(1454)).second);
    // The new size is asked for twice the old threshold, 2 * 1454 = 2908. That just fits 4096
    // slots, whose threshold is 2908 as well.
    EXPECT_EQ(table.getTableSize(), hashutil::getHashSize(2908));
    EXPECT_EQ(table.getTableSize(), 4096u);
    EXPECT_EQ(table.getGrowThreshold(), 2908u);
    EXPECT_EQ(table.getKeyCount(), 1455u);
    std::vector<IntVector> after;
    // The new key is left out so that both lists hold the same keys. Their order has to differ,
    // which shows that the keys were placed anew for the larger mask and not copied slot by slot.
    for (auto item : table)
        if (item.key() != keyOf(1454))
            after.push_back(item.key());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    for (int i = 0; i <= 1454; ++i)
        EXPECT_TRUE(table.find(keyOf(i)).second) << i;
}

TEST(IdHashTable, NullValueIsFoundCountedAndCarriedOverByRehash) {
    IdHashTable<IntVector, std::shared_ptr<int>> table;
    table.resize(1000);
    for (int i = 0; i < 20; ++i)
        table.valueAt(table.findOrInsert({i, i}).first) = std::make_shared<int>(i);
    // A null value must not be mistaken for a free slot. Whether a slot is occupied depends on its
    // key having been inserted and not on the value.
    table.valueAt(table.find({7, 7}).first) = nullptr;
    for (unsigned n : {1000u, 2u, 5000u}) {
        SCOPED_TRACE(n);
        // The sizes cover a rehash to the same size, one asked for fewer keys than are held and
        // one to a larger table. All 20 keys have to survive each of them.
        table.rehash(n);
        EXPECT_EQ(table.getKeyCount(), 20u);
        auto [slot, found] = table.find({7, 7});
        ASSERT_TRUE(found);
        EXPECT_EQ(table.valueAt(slot), nullptr);
        EXPECT_EQ(*table.valueAt(table.find({8, 8}).first), 8);
        int occupied = 0, null = 0;
        for (auto item : table) {
            ++occupied;
            null += item.value() == nullptr;
        }
        EXPECT_EQ(occupied, 20);
        EXPECT_EQ(null, 1);
    }
}

TEST(IdHashTable, TableWithoutSlotsGrowsToFourOnFirstInsertion) {
    VectorTable table;
    EXPECT_EQ(table.getTableSize(), 0u);
    EXPECT_EQ(table.getGrowThreshold(), 0u);
    EXPECT_EQ(table.begin(), table.end());
    // The empty vector is a valid key like any other and is not a mark for a free slot.
    auto [slot, inserted] = table.findOrInsert({});
    EXPECT_TRUE(inserted);
    EXPECT_EQ(table.getTableSize(), 4u);
    EXPECT_EQ(table.getGrowThreshold(), 2u);
    // The empty vector hashes to 1.
    EXPECT_EQ(slot, 1u);
    EXPECT_EQ(table.find({}), std::make_pair(1u, true));

    // A table at its threshold grows before looking for a key it already holds.
    table.findOrInsert({0});
    // With {0} added the table holds 2 keys, its threshold at 4 slots. This call finds an existing
    // key and still doubles the table first. Hash 1 lands in slot 1 under both masks, but in
    // general a slot number is no longer valid after a call to findOrInsert.
    EXPECT_EQ(table.findOrInsert({}), std::make_pair(1u, false));
    EXPECT_EQ(table.getTableSize(), 8u);
}

TEST(IdHashTable, WithoutKeysEveryLookupIsSlotZeroNotFound) {
    VectorTable table;
    const IntVector key{1000, 1000, 1000}; // first slot 100 of 2048
    // A table without slots can be searched. The answer is slot 0 with false, and the slot means
    // nothing when the flag is false.
    EXPECT_EQ(table.find(key), std::make_pair(0u, false));
    table.resize(1000);
    EXPECT_EQ(table.find(key), std::make_pair(0u, false));
    table.valueAt(table.findOrInsert(key).first) = 5;
    table.findOrInsert({1});
    // Once the table holds keys just the flag is checked for a missing key, as the slot is fixed
    // at 0 only for a table without keys.
    EXPECT_EQ(table.find({2}).second, false);
    EXPECT_EQ(table.find(key), std::make_pair(100u, true));

    const int collisions = table.getCollisionCount();
    // Clearing drops the keys but keeps the slots and the collision count, so the count runs on
    // over the whole life of the table.
    table.clear();
    EXPECT_EQ(table.getKeyCount(), 0u);
    EXPECT_EQ(table.getTableSize(), 2048u);
    EXPECT_EQ(table.getCollisionCount(), collisions);
    EXPECT_EQ(table.find(key), std::make_pair(0u, false));
    EXPECT_FALSE(table.isOccupied(100));
    EXPECT_EQ(table.begin(), table.end());
    // A key inserted again after clear starts with an empty value.
    EXPECT_EQ(table.findOrInsert(key), std::make_pair(100u, true));
    // The value 5 stored before the clear must not reappear when the same key takes the same slot
    // again.
    EXPECT_EQ(table.valueAt(100), 0);

    // resize drops the keys unless there are none and the size is already right.
    table.resize(1000);
    EXPECT_EQ(table.find(key), std::make_pair(0u, false));
    // The table is empty here but has the wrong size, so resize does allocate again, this time
    // smaller.
    table.resize(1);
    EXPECT_EQ(table.getTableSize(), 2u);
}

TEST(IdHashTable, FreeSlotsAndOversizedTablesAreRefused) {
    PairTable table;
    // Without any slots even index 0 is out of range.
    expectKey("Tavrel_assertion_failure", "idhashtable", [&] { table.valueAt(0); });
    table.resize(10);
    const std::uint32_t slot = table.findOrInsert({4, 5}).first;
    table.valueAt(slot) = 9;
    // Flipping the lowest bit gives the neighbouring slot within the 16. It is free because the
    // table holds a single key.
    expectKey("Tavrel_assertion_failure", "idhashtable", [&] { table.keyAt(slot ^ 1u); });
    expectKey("Tavrel_assertion_failure", "idhashtable", [&] { table.valueAt(table.getTableSize()); });
    // A size of 2^31 slots or more is refused before anything changes.
    for (unsigned n : {0x80000000u, 0x60000000u}) {
        // 0x60000000 keys are fewer than 2^31, but a table with room for them would need at least
        // that many slots. The error comes from the size computation, before the table is touched,
        // so the key and its value are still there afterwards.
        expectKey("Internal_numerical_error", "hashutil", [&] { table.rehash(n); });
        expectKey("Internal_numerical_error", "hashutil", [&] { table.resize(n); });
    }
    EXPECT_EQ(table.getTableSize(), 16u);
    EXPECT_EQ(table.find({4, 5}), std::make_pair(slot, true));
    EXPECT_EQ(table.valueAt(slot), 9);
}

// Random insertions and lookups over a small key space (so that keys repeat) against std::map,
// for both key types, from a table without slots and from one sized for 1000.
template <class K, class MakeKey> void checkAgainstMap(MakeKey makeKey) {
    for (unsigned sizedFor : {0u, 1000u}) {
        SCOPED_TRACE(sizedFor);
        // A fixed seed for each starting size makes a failing step repeat on the next run.
        std::mt19937 gen(sizedFor + 11);
        IdHashTable<K, int> table;
        if (sizedFor)
            table.resize(sizedFor);
        std::map<K, int> reference;
        for (int step = 0; step < 20000; ++step) {
            const K key = makeKey(gen);
            // About a third of the steps search without inserting, so missing keys are looked up
            // as well, mostly early on while few keys are present.
            if (gen() % 3 == 0) {
                auto [slot, found] = table.find(key);
                auto it = reference.find(key);
                ASSERT_EQ(found, it != reference.end()) << step;
                if (found) {
                    ASSERT_EQ(table.valueAt(slot), it->second) << step;
                }
            } else {
                auto [slot, inserted] = table.findOrInsert(key);
                // emplace leaves an existing entry alone and returns false, just as findOrInsert
                // should. Both sides therefore keep the step at which the key first came in.
                ASSERT_EQ(inserted, reference.emplace(key, step).second) << step;
                ASSERT_EQ(table.keyAt(slot), key);
                if (inserted) {
                    ASSERT_EQ(table.valueAt(slot), 0);
                    table.valueAt(slot) = step;
                }
                // Checked for repeated keys too. Their value has to be that of the first
                // insertion, also when the table has grown since.
                ASSERT_EQ(table.valueAt(slot), reference.at(key));
            }
        }
        EXPECT_EQ(table.getKeyCount(), reference.size());
        std::map<K, int> visited;
        for (auto item : table)
            visited.emplace(item.key(), item.value());
        EXPECT_EQ(visited, reference);
    }
}

TEST(IdHashTable, AgreesWithStdMapOnRandomSequences) {
    checkAgainstMap<IntVector>([](std::mt19937& gen) {
        // Lengths from 0 to 3 with numbers from -4 to 4 give 1 + 9 + 81 + 729 = 820 possible keys,
        // so 20000 steps repeat them often.
        IntVector key(gen() % 4);
        for (int& x : key)
            x = static_cast<int>(gen() % 9) - 4;
        return key;
    });
    checkAgainstMap<IntPair>([](std::mt19937& gen) {
        auto x = [&] {
            // One number in five lies at the lower end of the int range, where a hash is most
            // likely to overflow; the rest lie between -30 and 30. That makes 64 values per number
            // and up to 4096 pairs, more than the threshold 1454 of the table sized for 1000.
            return gen() % 5 == 0 ? INT_MIN + static_cast<int>(gen() % 3) : static_cast<int>(gen() % 61) - 30;
        };
        // The first number is drawn in a statement of its own. As two arguments of one call the
        // draws could happen in either order, and the sequence of keys would depend on the
        // compiler.
        const int p = x();
        return IntPair(p, x());
    });
}

} // namespace
