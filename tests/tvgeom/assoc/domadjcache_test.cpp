// Tests of qngeom::DomAdjCache and of the builders' list operations.
#include "domadjcache.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "../../../lib/core/geom/assoc/adjlistops.h"
#include "assoc/adjfixture.h"

namespace {

using qngeom::DomAdjCache;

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
    copy.clear();
    EXPECT_FALSE(copy.get());
    EXPECT_EQ(cache.get(), a);
    copy = cache;
    EXPECT_EQ(copy.get(), a);
}

// Many threads storing their own object all get the one stored first.
TEST(DomAdjCacheRace, OneObjectForAllThreads) {
    DomAdjCache cache;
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
            a.emplace_back(key(rng) + 1, key(rng));
            b.emplace_back(key(rng), key(rng));
        }
        adjtest::Pairs expected;
        for (const auto& x : a)
            for (const auto& y : b)
                if (x.second == y.first && x.second >= 0) expected.emplace_back(x.first, y.second);
        EXPECT_EQ(qngeom::adjlist::join(a, b), adjtest::uniq(expected));
        qngeom::adjlist::PairList p = adjtest::uniq(a), n = adjtest::uniq(b), pos, neg, both;
        qngeom::adjlist::splitPosNegBoth(p, n, pos, neg, both);
        EXPECT_EQ(both, adjtest::meet(p, n));
        EXPECT_EQ(pos, adjtest::minus(p, both));
        EXPECT_EQ(neg, adjtest::minus(n, both));
    }
}

}  // namespace
