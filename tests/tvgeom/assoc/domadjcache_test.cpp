// Tests of qngeom::DomAdjCache and of the builders' list operations.
#include "domadjcache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <thread>
#include <vector>

#include "../../../lib/core/geom/assoc/adjlistops.h"
#include "assoc/adjfixture.h"
#include "domadj.h"

namespace {

using qngeom::DomAdjCache;

// The tests compare the returned pointers, not the contents, so two objects built from the same
// topology still count as different ones.
std::shared_ptr<qngeom::DomAdj> cube() {
    adjtest::Topo t;
    t.sdim = 3;
    adjtest::addCube(t, 1, 0);
    return adjtest::makeAdj(t);
}

TEST(DomAdjCache, FirstStoredStaysAndCopiesStartShared) {
    DomAdjCache cache;
    EXPECT_FALSE(cache.get());
    auto a = cube(), b = cube();
    EXPECT_EQ(cache.storeIfEmpty(a), a);
    EXPECT_EQ(cache.storeIfEmpty(b), a);
    DomAdjCache copy(cache);
    EXPECT_EQ(copy.get(), a);
    // Clearing the copy must drop just its own reference. The original still hands out the same
    // object, and assigning it back makes the copy share that object again.
    copy.clear();
    EXPECT_FALSE(copy.get());
    EXPECT_EQ(cache.get(), a);
    copy = cache;
    EXPECT_EQ(copy.get(), a);
}

// Many threads storing their own object all get the one stored first.
TEST(DomAdjCacheRace, OneObjectForAllThreads) {
    DomAdjCache cache;
    // The vector has its full size before any thread starts, so each thread writes its own element
    // and nothing is reallocated. The elements are read only after the joins.
    std::vector<std::shared_ptr<qngeom::DomAdj>> got(16);
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] { got[static_cast<std::size_t>(i)] = cache.storeIfEmpty(cube()); });
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, got[0]);
    EXPECT_EQ(cache.get(), got[0]);
}

TEST(AdjListOps, JoinAndSplitAgreeWithBruteForce) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> key(-1, 9);
    for (int round = 0; round < 50; ++round) {
        qngeom::adjlist::PairList a, b;
        for (int i = 0; i < 30; ++i) {
            // The first key of a runs from 0 to 10 and the second from -1 to 9. Both lists can
            // thus hold -1 as the middle key, which must not match: (4, -1) and (-1, 7) give no
            // (4, 7).
            a.emplace_back(key(rng) + 1, key(rng));
            b.emplace_back(key(rng), key(rng));
        }
        adjtest::Pairs expected;
        for (const auto& x : a)
            for (const auto& y : b)
                if (x.second == y.first && x.second >= 0) expected.emplace_back(x.first, y.second);
        // The loops push a pair once per matching middle key. With (1, 2), (1, 3) in a and (2, 5),
        // (3, 5) in b, (1, 5) arrives twice, so the list goes through uniq before it is compared.
        EXPECT_EQ(qngeom::adjlist::join(a, b), adjtest::uniq(expected));
        qngeom::adjlist::PairList p = adjtest::uniq(a), n = adjtest::uniq(b), pos, neg, both;
        qngeom::adjlist::splitPosNegBoth(p, n, pos, neg, both);
        EXPECT_EQ(both, adjtest::meet(p, n));
        EXPECT_EQ(pos, adjtest::minus(p, both));
        EXPECT_EQ(neg, adjtest::minus(n, both));
    }
}

// A new graph holds the three lists' records with their values, swapped when reversed, sorted
// and marked so when the lists are sorted sets without common pairs; other lists keep the
// readers' sort. Keys below 0 (voids) and keys far apart take the counting and the comparison
// transposition.
TEST(AdjListOps, AppendedGraphsAreSortedRecordsOfTheLists) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int spread = round % 3 == 2 ? 1000000 : 12;
        std::uniform_int_distribution<int> key(-3, spread), pick(0, 2);
        adjtest::Pairs lists[3];
        // Rounds 4, 9, 14 and so on keep pairs common to several lists and shuffle the first one,
        // so the sorted mark is expected to be false there.
        const bool disjoint = round % 5 != 4;
        for (int i = 0; i < 40; ++i) lists[pick(rng)].emplace_back(key(rng), key(rng));
        for (auto& l : lists) l = adjtest::uniq(l);
        if (disjoint) {
            // The order matters: list 2 is reduced by the already reduced list 1. That is enough,
            // because whatever list 1 lost is in list 0 and is removed from list 2 too.
            lists[1] = adjtest::minus(lists[1], lists[0]);
            lists[2] = adjtest::minus(adjtest::minus(lists[2], lists[0]), lists[1]);
        } else {
            std::shuffle(lists[0].begin(), lists[0].end(), rng);  // not sorted: left to the readers
        }
        for (bool reversed : {false, true}) {
            std::vector<std::array<int, 3>> expected;
            const int values[3] = {1, -1, 2};
            for (int k = 0; k < 3; ++k)
                for (const auto& [a, b] : lists[k])
                    expected.push_back(reversed ? std::array<int, 3>{b, a, values[k]} : std::array<int, 3>{a, b, values[k]});
            std::vector<qngeom::AdjGraphPtr> graphs;
            qngeom::adjlist::appendGraph(graphs, lists[0], lists[1], lists[2], reversed);
            ASSERT_EQ(graphs.size(), 1u);
            AdjacencyGraph<int>& g = *graphs[0];
            EXPECT_EQ(g.sorted, disjoint);
            // The mark is checked before this call, since sorting here is the reader's part.
            if (!g.sorted) g.sortRecords();
            std::vector<std::array<int, 3>> got;
            for (const auto& r : g.records) got.push_back({r.first, r.second, r.value});
            // Contents and order are checked apart. The copy is sorted by all three numbers for
            // the contents, while the order check below ignores the value, as records such as (2,
            // 5, 1) and (2, 5, -1) may stand either way round.
            std::vector<std::array<int, 3>> keys = got;
            std::sort(expected.begin(), expected.end());
            std::sort(keys.begin(), keys.end());
            EXPECT_EQ(keys, expected);
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const auto& a, const auto& b) {
                return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
            }));
        }
    }
}

}  // namespace
