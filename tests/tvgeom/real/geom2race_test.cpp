// Race checks of the 2-D geometry caches on POSIX threads (the thread sanitizer does not see
// OpenMP): the cached adjacency and the once-built edge polygons.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "domadj.h"
#include "edgepolygon.h"
#include "real/geom2parts.h"

namespace {

using namespace geom2test;

template <class F> void onThreads(int n, F f) {
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            f(i);
        });
    go = true;
    for (auto& t : threads) t.join();
}

TEST(Geom2AdjCacheRace, SixteenThreadsGetOneAdjacencyEveryRound) {
    auto p = part(twoSquares());
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::shared_ptr<qngeom::DomAdj>> got(16);
        onThreads(16, [&](int i) { got[static_cast<std::size_t>(i)] = p->getDomAdj(); });
        for (const auto& g : got) EXPECT_EQ(g, got[0]);
        EXPECT_EQ(p->getDomAdj(), got[0]);
        EXPECT_EQ(got[0]->getNumEnt(1), 7);
        p->resetAdjCache();
        EXPECT_FALSE(p->getCachedDomAdj());
    }
}

TEST(Geom2EdgePolygonRace, EachEdgeBuildsItsPolygonOnce) {
    auto p = part(squareWithHole());
    std::vector<std::vector<const EdgePolygon*>> seen(16);
    onThreads(16, [&](int i) {
        for (int e = 0; e < 5; ++e) {
            const int edge = (e + i) % 5;
            if (i % 3 == 0) p->computeEdgePolygon(edge);
            const std::shared_ptr<EdgePolygon>& poly = p->getEdgePolygon(edge, true);
            seen[static_cast<std::size_t>(i)].push_back(poly.get());
            EXPECT_GT(poly->getTotArcLen(), 0.0);
        }
    });
    EXPECT_EQ(p->polygonBuilds(), 5);
    for (int i = 0; i < 16; ++i)
        for (int e = 0; e < 5; ++e)
            EXPECT_EQ(seen[static_cast<std::size_t>(i)][static_cast<std::size_t>(e)],
                      p->getEdg((e + i) % 5)->getEdgePolygon().get());
}

// The base loop over the edges from two threads at once. Below the loop's parallel threshold
// of 50 edges, so that the thread sanitizer, blind to OpenMP, sees only these two threads.
TEST(Geom2EdgePolygonRace, BaseLoopBuildsEveryPolygonOnce) {
    Table t;
    t.numDomains = 0;
    for (int i = 0; i <= 40; ++i) t.vertices.push_back({double(i), double(i % 2)});
    for (int i = 0; i < 40; ++i) t.edges.push_back(straight(t, i, i + 1, 0, 0));
    auto p = part(t);
    onThreads(2, [&](int) { p->computeEdgePolygons(); });
    EXPECT_EQ(p->polygonBuilds(), 40);
    for (int e = 0; e < 40; ++e) EXPECT_TRUE(p->getEdg(e)->getEdgePolygon());
}

}  // namespace
