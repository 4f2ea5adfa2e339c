// Tests of qngeom::Dom3Adj: vertices isolated in faces, the cache of them under many threads,
// and the edge-removal test.
#include "dom3adj.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "adjfixture.h"
#include "parallel.h"

using namespace qngeom;
using adjtest::Topo;
using adjtest::makeAdj;
using adjtest::thrown;

namespace {

// A cube with vertex 8 lying isolated in face 0.
std::shared_ptr<Dom3Adj> cubeWithInnerVertex() {
    Topo t;
    t.sdim = 3;
    adjtest::addCube(t, 0, 1);
    t.nVtx = 9;
    t.isolVtxFac = {{8, 0}};
    return dom3adj_cast(makeAdj(t));
}

// Two faces sharing the removed edge 4 and edge 5. Annulus: outer edges 0, 1 (vertices 0, 1),
// inner edges 2, 3 (vertices 2, 3), radial edges 4 (0 to 2) and 5 (1 to 3).
// Slit: boundary edges 0, 1 between vertices 0 and 1, and the path 2 (0 to 2), 3 (2 to 1) with
// edge 3 removed.
Topo twoFaces(bool annulus) {
    Topo t;
    t.sdim = 3;
    t.upDown = {{0, 1}, {0, 1}};
    if (annulus) {
        t.nVtx = 4;
        t.edgVtx = {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {0, 2}, {1, 3}};
        t.edgFac = {{{0, 1}}, {{1, 1}}, {{0, -1}}, {{1, -1}}, {{0, -1}, {1, 1}}, {{0, 1}, {1, -1}}};
    } else {
        t.nVtx = 3;
        t.edgVtx = {{0, 1}, {1, 0}, {0, 2}, {2, 1}};
        t.edgFac = {{{0, 1}}, {{1, 1}}, {{0, -1}, {1, 1}}, {{0, -1}, {1, 1}}};
    }
    return t;
}

}  // namespace

TEST(Dom3AdjIsolVtxFac, ListsVerticesInsideFacesOnly) {
    auto adj = cubeWithInnerVertex();
    std::vector<std::vector<int>> out{{42}};
    adj->getIsolVtxFac(out);
    ASSERT_EQ(out.size(), 9u);
    for (int v = 0; v < 8; ++v) EXPECT_TRUE(out[v].empty()) << v;
    EXPECT_EQ(out[8], std::vector<int>{0});
    EXPECT_TRUE(adj->checkIsolVtxInEnt2(0));
    EXPECT_FALSE(adj->checkIsolVtxInEnt2(1));

    const auto& cached = adj->getIsolVtxFac();
    EXPECT_EQ(cached, out);
    EXPECT_EQ(&adj->getIsolVtxFac(), &cached);
    Dom3Adj copy(*adj);
    EXPECT_EQ(copy.getIsolVtxFac(), out);
    Dom3Adj moved(std::move(copy));
    EXPECT_EQ(moved.getIsolVtxFac(), out);
}

TEST(Dom3AdjIgnoreEdge, BridgeAndSlit) {
    EXPECT_TRUE(dom3adj_cast(makeAdj(twoFaces(true)))->checkIsolEdgAfterIgnoEdg(4));
    EXPECT_FALSE(dom3adj_cast(makeAdj(twoFaces(false)))->checkIsolEdgAfterIgnoEdg(3));
    // A boundary edge of one face only.
    thrown("Tavrel_assertion_failure", "dom3adj",
           [] { dom3adj_cast(makeAdj(twoFaces(true)))->checkIsolEdgAfterIgnoEdg(0); });
}

TEST(Dom3AdjParallel, TeamFillsTheCacheOnce) {
    auto adj = cubeWithInnerVertex();
    const int n = 20000;
    std::vector<const std::vector<std::vector<int>>*> seen(n);
    qnbase::parallelFor(n, [&](uint64_t b, uint64_t e) {
        for (uint64_t i = b; i < e; ++i) seen[i] = &adj->getIsolVtxFac();
    });
    for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i], seen[0]);
    EXPECT_EQ((*seen[0])[8], std::vector<int>{0});
}

TEST(DomAdjRace, SixteenThreadsFillTheIsolatedVertexCache) {
    for (int round = 0; round < 10; ++round) {
        auto adj = cubeWithInnerVertex();
        constexpr int n = 16;
        std::latch start(n);
        std::vector<const std::vector<std::vector<int>>*> seen(n);
        std::vector<std::size_t> copies(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[i] = &adj->getIsolVtxFac();
                Dom3Adj copy(*adj);
                copies[i] = copy.getIsolVtxFac().size();
            });
        for (auto& t : threads) t.join();
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(seen[i], seen[0]);
            EXPECT_EQ(copies[i], 9u);
        }
    }
}
