// Tests of the hash tables: sizes, the integer-tuple set and map against brute force, and
// the coordinate map's cell and neighbour rules.
#include "hashutil.h"

#include <gtest/gtest.h>

#include "catchexception.h"

#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// ASSERT_FALSE returns from this helper alone: it keeps index 0 of an empty exception from being
// read, while the calling test runs on. A failure is reported at a line in here, so looping tests
// need SCOPED_TRACE to show which case failed.
void expectKey(const qnbase::Exception& e, const char* key) {
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.getMessage(0), key);
    EXPECT_EQ(e.getFile(0), "hashutil");
}

}  // namespace

TEST(HashSize, Table) {
    struct Case {
        unsigned n, size;
    };
    // The sizes fit the smallest power of two, at least 2, that is not below 1.4 * n: 3 gives 4.2
    // and so 8, 100 gives 140 and so 256. The last row comes to 2147483646, just under 2^31, the
    // largest power of two in 32 bits.
    const Case cases[] = {{0, 2}, {1, 2}, {2, 4}, {3, 8}, {10, 16}, {100, 256}, {1000, 2048}, {0x5B6DB6DAu, 0x80000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(hashutil::getHashSize(c.n), c.size);
    }
    // 0x5B6DB6DC * 1.4 is about 2147483648.8, past 2^31. No 32-bit power of two is large enough,
    // so the call must throw instead of wrapping to a tiny table.
    for (unsigned n : {0x5B6DB6DCu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(n);
        const qnbase::Exception e = catchException([&] { hashutil::getHashSize(n); });
        expectKey(e, "Internal_numerical_error");
        EXPECT_EQ(e.getDetail(0), "Integer overflow");
    }
}

TEST(QnIntHashSet, BaseIsMadeOdd) {
    // Two-int keys hash as k1 + base * k0, so slots reveal the multiplier.
    struct Case {
        int base, multiplier;
    };
    // The multipliers follow base + base % 2 + 1, where % keeps the sign of base: 4 gives 5, 5
    // gives 5 + 1 + 1 = 7, and -3 gives -3 - 1 + 1 = -3. So a positive odd base changes too.
    // Multiplying by an odd number modulo a power of two is one-to-one, so k0 loses no bits in the
    // slot number.
    const Case cases[] = {{4, 5}, {5, 7}, {-3, -3}, {-4, -3}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        QnIntHashSet set(2, c.base, 1000, false, false);
        int key[2] = {3, 1};
        const unsigned mask = set.getHashSize() - 1;
        // The set is empty, so the key lands on its hash slot without probing. Masking works
        // because the 2048 slots are a power of two: multiplier 5 gives 1 + 15 = 16, and -3 gives
        // -8, which is 2040 after & 2047.
        EXPECT_EQ(static_cast<unsigned>(set.insert(key).first), static_cast<unsigned>(1 + c.multiplier * 3) & mask);
    }
}

TEST(QnIntHashSet, SortedKeysFindEachOther) {
    QnIntHashSet set(3, 7, 10, false, true);
    int a[3] = {3, 1, 2};
    int b[3] = {2, 3, 1};
    const auto first = set.insert(a);
    EXPECT_TRUE(first.second);
    const auto found = set.lookup(b);
    // The flag of lookup is true for an absent key, just as the flag of insert is true for a new
    // one, so false means found.
    EXPECT_FALSE(found.second);
    EXPECT_EQ(found.first, first.first);
    // Sorting happens in the caller's own array, in insert and in lookup alike, so a caller cannot
    // rely on the order it passed in.
    EXPECT_EQ(std::vector<int>(a, a + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(std::vector<int>(b, b + 3), (std::vector<int>{1, 2, 3}));
    // Unsorted sets tell the orders apart.
    QnIntHashSet plain(3, 7, 10, false, false);
    int c[3] = {3, 1, 2}, d[3] = {2, 3, 1};
    plain.insert(c);
    EXPECT_FALSE(plain.contains(d));
}

TEST(QnIntHashSet, MatchesBruteForce) {
    std::mt19937 gen(41);
    // Length 1 has just 41 possible keys, so most inserts repeat one, while keys of nine ints are
    // nearly all new. Both outcomes of insert get many runs.
    for (unsigned len : {1u, 2u, 3u, 4u, 5u, 9u}) {
        for (bool sorted : {false, true}) {
            for (bool autoResize : {false, true}) {
                SCOPED_TRACE(testing::Message() << "length " << len << " sorted " << sorted << " auto " << autoResize);
                // Room for 3000 keys means 8192 slots, more than 1500 inserts can fill. Room for 4
                // means 8 slots, so that table has to grow on the way.
                QnIntHashSet set(len, 31, autoResize ? 4 : 3000, autoResize, sorted);
                std::map<std::vector<int>, int> brute;
                std::uniform_int_distribution<int> value(-20, 20);
                for (int i = 0; i < 1500; ++i) {
                    std::vector<int> key(len);
                    for (int& k : key) k = value(gen);
                    // The copy is taken before insert, because a sorted set reorders key itself.
                    std::vector<int> canon = key;
                    if (sorted) std::sort(canon.begin(), canon.end());
                    const auto [slot, inserted] = set.insert(key.data());
                    const auto it = brute.find(canon);
                    ASSERT_EQ(inserted, it == brute.end());
                    // A slot number holds only while the table keeps its size. Growing moves keys,
                    // so with autoResize a recorded slot may be out of date.
                    if (!autoResize && it != brute.end()) {
                        EXPECT_EQ(slot, it->second);
                    }
                    if (inserted) brute[canon] = slot;
                }
                EXPECT_EQ(set.getNInserted(), brute.size());
                for (const auto& [key, slot] : brute) {
                    std::vector<int> k = key;
                    const auto r = set.lookup(k.data());
                    EXPECT_FALSE(r.second);
                }
                for (int i = 0; i < 300; ++i) {
                    std::vector<int> key(len);
                    // These values lie between 80 and 120 and cannot meet the stored -20 to 20, so
                    // every key here is absent.
                    for (int& k : key) k = value(gen) + 100;
                    EXPECT_FALSE(set.contains(key.data()));
                }
            }
        }
    }
}

TEST(QnIntHashSet, GrowthAtThreshold) {
    QnIntHashSet set(1, 0, 4, true, false);  // 8 slots, threshold 5
    ASSERT_EQ(set.getHashSize(), 8u);
    // Five keys reach the threshold, but growth waits for the next insert. That is why needResize
    // is still true after the loop.
    for (int k = 0; k < 5; ++k) set.insert(&k);
    EXPECT_TRUE(set.needResize());
    int present = 2;
    // Growth does not depend on the key being new: this insert adds nothing, yet the table goes
    // from 8 to 16 slots.
    EXPECT_FALSE(set.insert(&present).second);
    EXPECT_EQ(set.getHashSize(), 16u);  // 2 * 5 keys -> getHashSize(10)
    EXPECT_EQ(set.getNInserted(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(set.contains(&k)) << k;
}

TEST(QnIntHashSet, LookupSlotThenInsertIntoIt) {
    QnIntHashSet set(2, 3, 10, false, false);
    int key[2] = {4, 9};
    // For an absent key, lookup returns the free slot where it belongs. The slot is good for
    // insert only until another insert or a resize changes the table.
    const auto [slot, absent] = set.lookup(key);
    ASSERT_TRUE(absent);
    EXPECT_EQ(set.insert(key, slot), std::make_pair(slot, true));
    EXPECT_EQ(set.lookup(key), std::make_pair(slot, false));
    EXPECT_EQ(set.getNInserted(), 1u);

    int other[2] = {5, 5};
    // The slot now holds {4, 9}, which {5, 5} must not overwrite. The two calls after this use the
    // nearest indexes outside the valid range of 0 to 15.
    expectKey(catchException([&] { set.insert(other, slot); }), "Invalid_hash_slot");
    expectKey(catchException([&] { set.insert(other, -1); }), "Invalid_hash_slot");
    expectKey(catchException([&] { set.insert(other, static_cast<int>(set.getHashSize())); }), "Invalid_hash_slot");
    EXPECT_EQ(set.getNInserted(), 1u);
}

TEST(QnIntHashSet, RefusesKeysStartingWithTheEmptyMarker) {
    QnIntHashSet set(2, 3, 10, false, false);
    // INT_MIN in the first int marks a free slot, so a stored key that starts with it would look
    // like no key at all.
    int bad[2] = {INT_MIN, 4};
    expectKey(catchException([&] { set.insert(bad); }), "Invalid_hash_key");
    expectKey(catchException([&] { set.insert(bad, 0); }), "Invalid_hash_key");
    // Asking for such a key is no error. It cannot have been stored, so the answer is simply
    // false.
    EXPECT_FALSE(set.contains(bad));
    EXPECT_EQ(set.getNInserted(), 0u);
    // Sorting would bring INT_MIN to the front.
    QnIntHashSet sorted(2, 3, 10, false, true);
    // The check has to see the sorted key: {4, INT_MIN} passes as given but becomes {INT_MIN, 4}.
    int late[2] = {4, INT_MIN};
    expectKey(catchException([&] { sorted.insert(late); }), "Invalid_hash_key");
    int fine[2] = {4, INT_MIN + 1};
    EXPECT_TRUE(sorted.insert(fine).second);
}

TEST(QnIntHashSet, FullTableWithoutGrowthThrows) {
    QnIntHashSet set(1, 0, 2, false, false);  // four slots
    ASSERT_EQ(set.getHashSize(), 4u);
    // This takes every slot, so no free one is left to end a search. Looking for an absent key
    // must still stop.
    for (int k = 1; k <= 4; ++k) ASSERT_TRUE(set.insert(&k).second);
    int present = 3, absent = 5;
    EXPECT_FALSE(set.insert(&present).second);
    expectKey(catchException([&] { set.insert(&absent); }), "Hash_table_full");
    EXPECT_FALSE(set.contains(&absent));
    // With no free slot to offer, lookup returns -1, which insert would refuse as a slot.
    EXPECT_EQ(set.lookup(&absent).first, -1);
    EXPECT_EQ(set.getNInserted(), 4u);
    // A resize too small for the keys is refused before anything is lost.
    expectKey(catchException([&] { set.resize(0); }), "Hash_table_full");
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(set.contains(&k)) << k;
    // Room for 4 keys means 5.6 and so 8 slots, which leaves space for the fifth key below.
    set.resize(4);
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(set.contains(&k)) << k;
    EXPECT_TRUE(set.insert(&absent).second);
}

TEST(QnIntHashSet, EmptyKeyLength) {
    QnIntHashSet set(0, 1, 4, false, false);
    // Keys of length 0 are all equal, so the set holds at most one entry, in slot 0. The null
    // pointer is accepted because there are no ints to read.
    EXPECT_EQ(set.lookup(nullptr), std::make_pair(0, true));
    EXPECT_EQ(set.insert(nullptr), std::make_pair(0, true));
    EXPECT_EQ(set.insert(nullptr), std::make_pair(0, false));
    EXPECT_EQ(set.lookup(nullptr), std::make_pair(0, false));
    // The single entry has to survive a resize although it has no key data to hash again.
    set.resize(100);
    EXPECT_EQ(set.getNInserted(), 1u);
}

TEST(QnIntHashSet, TableOperations) {
    // A default-built set has no slots and does not grow: lookup answers with slot -1 and insert
    // throws.
    QnIntHashSet none;
    int k = 5;
    EXPECT_EQ(none.lookup(&k), std::make_pair(-1, true));
    expectKey(catchException([&] { none.insert(&k); }), "Hash_table_full");

    QnIntHashSet set(100, false);
    for (int i = 0; i < 50; ++i) set.insert(&i);
    const unsigned size = set.getHashSize();
    EXPECT_GE(set.getSizeInMemory(), size * sizeof(int));
    // reset drops the keys but keeps the slots, while clear further down also shrinks the table to
    // 2 slots, the size for zero keys.
    set.reset();
    EXPECT_EQ(set.getNInserted(), 0u);
    EXPECT_EQ(set.getHashSize(), size);
    // k is 5, one of the keys inserted above, so a leftover entry would show here.
    EXPECT_FALSE(set.contains(&k));
    set.insert(&k);
    set.resize(1000);
    EXPECT_TRUE(set.contains(&k));
    set.clear();
    EXPECT_EQ(set.getHashSize(), 2u);
    EXPECT_EQ(set.getNInserted(), 0u);

    // Many pages: keys of 4 ints keep 16384 slots per page.
    QnIntHashSet big(4, 7, 40000, false, false);
    // Room for 40000 keys means 65536 slots, so four pages. The first int differs in every key, so
    // each insert has to report a new one.
    for (int i = 0; i < 30000; ++i) {
        int key[4] = {i, -i, i * 3, 7};
        ASSERT_TRUE(big.insert(key).second);
    }
    for (int i = 0; i < 30000; i += 7) {
        int key[4] = {i, -i, i * 3, 7};
        ASSERT_TRUE(big.contains(key));
    }
}

TEST(QnIntHashSet, CopiesAreIndependentMovesTakeOver) {
    QnIntHashSet a(2, 5, 10, true, false);
    int k1[2] = {1, 2}, k2[2] = {3, 4};
    a.insert(k1);
    QnIntHashSet b = a;
    b.insert(k2);
    EXPECT_FALSE(a.contains(k2));
    EXPECT_TRUE(b.contains(k1));
    QnIntHashSet c = std::move(b);
    EXPECT_TRUE(c.contains(k2));
    // The moved-from set is read on purpose: a move must leave it empty and still usable, not just
    // destructible.
    EXPECT_EQ(b.getNInserted(), 0u);
    EXPECT_FALSE(b.contains(k1));
    b.insert(k1);  // grows from nothing
    EXPECT_TRUE(b.contains(k1));
    a = c;
    EXPECT_TRUE(a.contains(k2));
}

TEST(QnIntHashSet, DisplayWritesCounts) {
    QnIntHashSet set(1, 3, 4, false, false);
    int k = 1;
    set.insert(&k);
    testing::internal::CaptureStdout();
    set.display();
    // The printed base is the multiplier in use, 3 + 1 + 1 = 5, not the argument 3. Four expected
    // keys give the 8 slots.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "HashSize 8\nBase 5\nInserted 1\nCollisions 0\n");
}

TEST(QnIntHashMap, MatchesBruteForceThroughGrowth) {
    std::mt19937 gen(43);
    std::uniform_int_distribution<int> value(-30, 30);
    // The last argument is the number of values per key, so insert reads two doubles from vals and
    // returns a pointer to two stored ones.
    QnIntHashMap<double> map(4, 10000000, 16, true, true, 2);
    std::map<std::vector<int>, std::pair<double, double>> brute;
    for (int i = 0; i < 4000; ++i) {
        std::vector<int> key{value(gen), value(gen), value(gen), value(gen)};
        const double vals[2] = {i * 0.5, -i * 1.0};
        const auto [stored, inserted] = map.insert(key.data(), vals);
        const auto it = brute.find(key);  // key was sorted in place
        ASSERT_EQ(inserted, it == brute.end());
        if (inserted) {
            brute[key] = {vals[0], vals[1]};
        } else {
            // A repeated key keeps the values of its first insert. The new ones are dropped, and
            // stored points to the old ones.
            EXPECT_EQ(stored[0], it->second.first);
            EXPECT_EQ(stored[1], it->second.second);
        }
    }
    EXPECT_EQ(map.getNInserted(), brute.size());
    for (auto& [key, vals] : brute) {
        // find may sort the key in place, so it gets a copy instead of the const key of the map.
        std::vector<int> k = key;
        const double* v = map.find(k.data());
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v[0], vals.first);
        EXPECT_EQ(v[1], vals.second);
    }
    int absent[4] = {100, 100, 100, 100};
    EXPECT_EQ(map.find(absent), nullptr);
    QnIntHashMap<int> fixed(1, 0, 2, false, false);  // four slots, no growth
    for (int key = 1; key <= 4; ++key) fixed.insert(&key, &key);
    // Room for 1 key means 2 slots. Four keys do not fit and this map cannot grow, so resize
    // refuses and the old table has to stay whole.
    expectKey(catchException([&] { fixed.resize(1); }), "Hash_table_full");
    for (int key = 1; key <= 4; ++key) EXPECT_EQ(*fixed.find(&key), key);

    map.resize(10);  // smaller than the keys: grows while re-inserting, keeps everything
    EXPECT_EQ(map.getNInserted(), brute.size());
    std::vector<int> k = brute.begin()->first;
    EXPECT_EQ(map.find(k.data())[0], brute.begin()->second.first);
}

TEST(CoordHashMap, NeighbourCellWithinMargin) {
    // Cells are centred on whole numbers with borders at 0.5, so 0.55 is in cell 1. 0.45 is in
    // cell 0 but within 0.1 of the border, so cell 1 is searched too. 0.3 is 0.2 from the border,
    // and its search stays in cell 0.
    CoordHashMap map(1, 1.0, 10, false, 1.0, 0.1);
    const double stored = 0.55;
    const auto first = map.insert(&stored, 7, true);
    ASSERT_TRUE(first.second);
    EXPECT_EQ(*first.first, 7);
    const double near = 0.45, nearer = 0.3, same = 0.9;
    ASSERT_NE(map.find(&near), nullptr);
    EXPECT_EQ(*map.find(&near), 7);
    EXPECT_EQ(map.find(&nearer), nullptr);
    // The match goes by cell, not by distance: 0.9 is 0.35 from the stored point and found, while
    // 0.3 is just 0.25 away and missed.
    EXPECT_EQ(*map.find(&same), 7);
    const auto second = map.insert(&nearer, 8, true);
    EXPECT_TRUE(second.second);
    EXPECT_EQ(map.getNInserted(), 2u);
}

TEST(CoordHashMap, ZeroScaleMergesEverything) {
    CoordHashMap map(2, 0.0, 4, true, 1e-6, 0.1);
    // A scale of 0 puts these distant points into the same cell, so the second insert returns the
    // stored 1 and drops its 2.
    const double a[2] = {1, 2}, b[2] = {-500, 1e9};
    EXPECT_TRUE(map.insert(a, 1, true).second);
    const auto r = map.insert(b, 2, true);
    EXPECT_FALSE(r.second);
    EXPECT_EQ(*r.first, 1);
}

TEST(CoordHashMap, MatchesBruteForceWithinTolerance) {
    // Points on a coarse lattice with jitter far below the cell: each lattice point is one entry.
    std::mt19937 gen(47);
    std::uniform_int_distribution<int> lattice(-20, 20);
    std::uniform_real_distribution<double> jitter(-1e-7, 1e-7);
    for (unsigned dim : {1u, 2u, 3u, 4u}) {
        for (bool autoResize : {false, true}) {
            SCOPED_TRACE(testing::Message() << "dim " << dim << " auto " << autoResize);
            // The cell is 10 * 1e-4 = 0.001 wide and the margin is 0.01 of that, 1e-5, well above
            // the jitter of 1e-7. Lattice points are 0.1, or 100 cells, apart and cannot merge.
            CoordHashMap map(dim, 10.0, autoResize ? 2 : 5000, autoResize, 1e-4, 0.01);
            std::map<std::vector<int>, int> brute;
            // This gives one axis in 1D, two in 2D, three in 3D, but only the first two in 4D. The
            // remaining 4D axes stay at cell centres, where the jitter cannot reach a border.
            const unsigned searched = dim == 3 ? 3 : std::min(dim, 2u);
            for (int i = 0; i < 2000; ++i) {
                std::vector<int> lp(dim);
                std::vector<double> p(dim);
                for (unsigned k = 0; k < dim; ++k) {
                    lp[k] = lattice(gen);
                    // Halfway between cells the jitter crosses borders, on the axes whose neighbours are searched.
                    p[k] = lp[k] * 0.1 + (k < searched ? 0.0005 : 0.0) + jitter(gen);
                }
                const auto [value, inserted] = map.insert(p.data(), i, true);
                const auto it = brute.find(lp);
                // Without the neighbour search, two draws of one lattice point could fall on both
                // sides of a border and count as two entries.
                ASSERT_EQ(inserted, it == brute.end()) << i;
                if (inserted) {
                    brute[lp] = i;
                } else {
                    EXPECT_EQ(*value, it->second);
                }
            }
            EXPECT_EQ(map.getNInserted(), brute.size());
        }
    }
}

TEST(CoordHashMap, NeighboursAcrossEveryBorderIn3D) {
    // Cells of width 1, margin 0.2: a stored point near a corner is found from each of the
    // eight cells around that corner.
    for (int corner = 0; corner < 8; ++corner) {
        CoordHashMap map(3, 1.0, 64, false, 1.0, 0.2);
        const double stored[3] = {0.45, 0.45, 0.45};
        map.insert(stored, 1, true);
        // Bits 0, 1 and 2 of corner pick the side of the border at 0.5 on each axis. Corner 7
        // gives cell (1, 1, 1), diagonal to the stored (0, 0, 0), so the search must step along
        // three axes at once.
        const double q[3] = {corner & 1 ? 0.55 : 0.45, corner & 2 ? 0.55 : 0.45, corner & 4 ? 0.55 : 0.45};
        SCOPED_TRACE(corner);
        const int* v = map.find(q);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, 1);
    }
}

TEST(CoordHashMap, RefusesUnrepresentableCoordinates) {
    CoordHashMap map(2, 1.0, 8, true, 1e-3, 0.1);
    // With cells of 0.001, 1e7 becomes 1e10, beyond the int limit of about 2.1e9, and NaN and
    // infinity have no integer value. The bad value sits on either axis, so both need the check.
    const double bad[][2] = {{NAN, 0}, {0, INFINITY}, {1e7, 0}, {0, -1e7}};
    for (const auto& p : bad) {
        SCOPED_TRACE(testing::Message() << p[0] << " " << p[1]);
        expectKey(catchException([&] { map.insert(p, 1, true); }), "Coordinate_out_of_range");
    }
    EXPECT_EQ(map.getNInserted(), 0u);
}

TEST(CoordHashMap, FullWithoutGrowthThrows) {
    CoordHashMap map(1, 1.0, 1, false, 1.0, 0.0);  // two slots
    const double a = 0, b = 5, c = 10;
    map.insert(&a, 1, true);
    map.insert(&b, 2, true);
    expectKey(catchException([&] { map.insert(&c, 3, true); }), "Hash_table_full");
    // Both slots are taken, so find has to end without meeting a free one.
    EXPECT_EQ(map.find(&c), nullptr);
    EXPECT_EQ(*map.find(&b), 2);
}

TEST(CoordHashMap, ResizeClearResetAndCopies) {
    CoordHashMap map(2, 1.0, 4, false, 0.01, 0.1);
    for (int i = 0; i < 5; ++i) {
        const double p[2] = {i * 1.0, -i * 1.0};
        map.insert(p, i * 10, true);
    }
    CoordHashMap copy = map;
    map.resize(100);
    for (int i = 0; i < 5; ++i) {
        const double p[2] = {i * 1.0, -i * 1.0};
        ASSERT_NE(map.find(p), nullptr);
        EXPECT_EQ(*map.find(p), i * 10);
    }
    const double extra[2] = {50, 50};
    map.insert(extra, 99, true);
    // The copy was made before this point was added, so finding it there would mean that the two
    // maps share storage.
    EXPECT_EQ(copy.find(extra), nullptr);
    EXPECT_EQ(copy.getNInserted(), 5u);
    CoordHashMap moved = std::move(copy);
    EXPECT_EQ(moved.getNInserted(), 5u);
    EXPECT_GT(map.getSizeInMemory(), 140u);

    map.reset();
    EXPECT_EQ(map.getNInserted(), 0u);
    EXPECT_EQ(map.find(extra), nullptr);
    map.insert(extra, 1, true);
    map.clear();
    EXPECT_EQ(map.getNInserted(), 0u);
    // This map cannot grow, so clear has to leave at least one slot for the insert to succeed.
    const auto r = map.insert(extra, 3, true);
    EXPECT_TRUE(r.second);
    EXPECT_EQ(*map.find(extra), 3);
}
