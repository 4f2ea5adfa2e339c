// Tests of the hash map of integer lists: hashes recomputed from the rules, growth, the
// failures of a map without automatic growth, and random inserts against std::map with the
// table invariants read from the public members.
#include "qnhashmap.h"

#include <gtest/gtest.h>

#include "catchexception.h"

#include <climits>
#include <map>
#include <random>
#include <vector>

namespace {

using Key = qnvec::Vector<int>;
using Map = QnHashMap<>;

Key key(std::initializer_list<int> v) {
    return Key(v);
}

uint32_t probeStart(int h) {
    return h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
}

// Every used entry is reached from its hash's slot by the insert probe, past used slots only;
// size, mask, threshold and count agree.
void expectInvariants(const Map& m) {
    ASSERT_EQ(m.table.size(), m.size);
    ASSERT_GT(m.size, 0u);
    EXPECT_EQ(m.size & (m.size - 1), 0u);
    EXPECT_EQ(m.mask, static_cast<int>(m.size - 1));
    EXPECT_EQ(m.threshold, static_cast<uint32_t>(m.size * 0.71));
    uint32_t used = 0;
    for (uint32_t s = 0; s < m.size; ++s) {
        if (!m.table[s].used) continue;
        ++used;
        const uint32_t k = probeStart(QnHashFun()(m.table[s].key));
        uint32_t slot = k & static_cast<uint32_t>(m.mask);
        for (uint32_t steps = 0; slot != s; ++steps, slot = (slot + ((k >> 5) | 1u)) & static_cast<uint32_t>(m.mask)) {
            ASSERT_LT(steps, m.size);
            ASSERT_TRUE(m.table[slot].used) << "slot " << s << " lies behind a free slot";
        }
    }
    EXPECT_EQ(used, m.count);
}

void expectFull(const qnbase::Exception& e) {
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.getMessage(0), "Hash_table_full");
    EXPECT_EQ(e.getFile(0), "qnhashmap");
}

}  // namespace

TEST(QnHashFun, Table) {
    // Recomputed by a script from the rules (32-bit wrapping, arithmetic shifts).
    struct Case {
        std::vector<int> key;
        int hash;
    };
    const Case cases[] = {
        {{}, 1},
        {{0}, 31},
        {{1}, 1355971542},
        {{4, 6, 9}, 1131474968},
        {{9, 4, 6}, -460144642},
        {{-1}, 1353229486},
        {{2269, 1670670}, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.key));
        EXPECT_EQ(QnHashFun()(Key(c.key.begin(), c.key.end())), c.hash);
    }
    // A hash of INT_MIN starts its probe at 2^31, not at a negative slot.
    Map m;
    EXPECT_EQ(m.insert(key({2269, 1670670})), std::make_pair(0, true));
    EXPECT_TRUE(QnHashComp()(key({1, 2}), key({1, 2})));
    EXPECT_FALSE(QnHashComp()(key({1, 2}), key({2, 1})));
    EXPECT_FALSE(QnHashComp()(key({1}), key({1, 0})));
}

TEST(QnHashMap, GrowsFromFourToEightSlots) {
    Map m;
    EXPECT_TRUE(m.autoResize);
    EXPECT_EQ(m.size, 0u);
    EXPECT_TRUE(m.table.empty());

    const auto first = m.insert(key({4, 6, 9}), {3, 7});
    EXPECT_TRUE(first.second);
    EXPECT_EQ(m.size, 4u);
    EXPECT_EQ(m.threshold, 2u);
    const auto again = m.insert(key({4, 6, 9}), {8, 8});
    EXPECT_EQ(again, std::make_pair(first.first, false));
    EXPECT_EQ(m.table[first.first].value, std::make_pair(3, 7));
    EXPECT_EQ(m.count, 1u);

    // The empty key is a key; the order of the ints matters.
    EXPECT_TRUE(m.insert(key({})).second);
    EXPECT_EQ(m.size, 4u);
    EXPECT_TRUE(m.insert(key({9, 6, 4})).second);
    EXPECT_EQ(m.size, 8u);
    EXPECT_EQ(m.count, 3u);
    const auto empty = m.insert(key({}));
    EXPECT_FALSE(empty.second);
    EXPECT_TRUE(m.table[empty.first].key.empty());
    EXPECT_EQ(m.table[empty.first].value, std::make_pair(0, 0));
    expectInvariants(m);
}

TEST(QnHashMap, WithoutAutoResize) {
    Map m;
    m.autoResize = false;
    expectFull(catchException([&] { m.insert(key({1})); }));
    EXPECT_EQ(m.count, 0u);

    m.resizeNoRehash(1);  // two slots
    ASSERT_EQ(m.size, 2u);
    EXPECT_TRUE(m.insert(key({1}), {1, 1}).second);
    EXPECT_TRUE(m.insert(key({2}), {2, 2}).second);
    // Full: a present key is still found, a new one fails and changes nothing.
    EXPECT_FALSE(m.insert(key({1})).second);
    expectFull(catchException([&] { m.insert(key({3}), {3, 3}); }));
    EXPECT_EQ(m.count, 2u);

    // Too small for the entries: refused before the table is touched.
    m.resizeNoRehash(8);
    for (int i = 0; i < 8; ++i) m.insert(key({i}), {i, -i});
    const auto before = m.table.size();
    expectFull(catchException([&] { m.resize(2); }));
    EXPECT_EQ(m.table.size(), before);
    EXPECT_EQ(m.count, 8u);
    m.resize(100);
    EXPECT_EQ(m.size, 256u);
    EXPECT_EQ(m.count, 8u);
    for (int i = 0; i < 8; ++i) {
        const auto r = m.insert(key({i}));
        EXPECT_FALSE(r.second);
        EXPECT_EQ(m.table[r.first].value, std::make_pair(i, -i));
    }
    expectInvariants(m);

    // resizeNoRehash empties the table, and keeps an empty one of the same size as it is.
    m.resizeNoRehash(100);
    EXPECT_EQ(m.count, 0u);
    EXPECT_EQ(m.size, 256u);
    m.resizeNoRehash(100);
    EXPECT_EQ(m.table.size(), 256u);
}

TEST(QnHashMap, MatchesStdMap) {
    std::mt19937 gen(7);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Map m;
        std::map<std::vector<int>, std::pair<int, int>> reference;
        uint32_t lastCollisions = 0;
        const int inserts = round < 3 ? 300 : 5000;
        for (int i = 0; i < inserts; ++i) {
            std::vector<int> k(gen() % 5);
            for (int& x : k) x = round % 2 ? static_cast<int>(gen()) : static_cast<int>(gen() % 7) - 3;
            if (i % 97 == 0 && !k.empty()) k[0] = INT_MIN;
            const std::pair<int, int> v(i, -i);
            const auto r = m.insert(Key(k.begin(), k.end()), v);
            const bool isNew = reference.emplace(k, v).second;
            ASSERT_EQ(r.second, isNew);
            ASSERT_EQ(m.table[r.first].value, reference[k]);
            ASSERT_GE(m.collisions, lastCollisions);
            lastCollisions = m.collisions;
        }
        EXPECT_EQ(m.count, reference.size());
        EXPECT_LE(m.count, m.threshold);
        expectInvariants(m);
        for (const auto& e : m.table) {
            if (e.used) {
                EXPECT_EQ(reference.at(std::vector<int>(e.key.begin(), e.key.end())), e.value);
            }
        }
        // A copy is independent.
        Map copy = m;
        copy.insert(key({12345, 54321}));
        EXPECT_EQ(copy.count, m.count + 1);
    }
}
