// Race checks of the edge-polygon cache of a virtual geometry on POSIX threads: threads that ask
// one geometry for the same edges' polygons at once get one polygon object per edge.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "edgepolygon.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "real/cubegrid.h"
#include "virtualfixtures.h"

namespace {

// Eight threads ask g for every edge's polygon at once, each from another place: all of them
// get the same non-empty polygon object per edge.
void expectOnePolygonPerEdge(const Geom& g) {
    const int n = g.getNumEdg();
    constexpr int threads = 8;
    std::vector<std::vector<const EdgePolygon*>> seen(threads, std::vector<const EdgePolygon*>(n));
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            // Every thread walks the edges from another place, the last edge first.
            for (int k = 0; k < n; ++k) {
                const int e = (n - 1 + t * 7 + k) % n;
                seen[t][e] = g.getEdgePolygon(e, false).get();
            }
        });
    go = true;
    for (auto& t : pool) t.join();
    for (int t = 1; t < threads; ++t) EXPECT_EQ(seen[t], seen[0]);
    for (int e = 0; e < n; ++e) EXPECT_NE(seen[0][e], nullptr);
}

TEST(VirtualEdgePolygonRace, ThreadsShareOnePolygonPerEdge) {
    std::vector<int> chain;
    auto real = std::shared_ptr<Geom3Real>(virtualtest::longEdgeBlock(&chain));
    virtualtest::TopoEditor editor(*real);
    editor.composite(1, {{chain[0], 1}, {chain[1], 1}, {chain[2], 1}});
    auto grid = std::make_shared<Geom3Virtual>();
    grid->initVirtual(std::shared_ptr<Geom3Real>((parttest::init(), cubegrid::makePart(3))));
    auto composite = std::make_shared<Geom3Virtual>();
    composite->initVirtual(real);
    composite->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    for (const auto& g : {grid, composite}) expectOnePolygonPerEdge(*g);
}

TEST(VirtualEdgePolygonRace, ThreadsShareOnePolygonPerEdge2D) {
    // Sixty edges each run backwards alone: every slot is a new polygon.
    auto real = std::shared_ptr<Geom2Real>(virtualtest::regularPolygon(60));
    virtualtest::TopoEditor editor(*real);
    for (int e = 0; e < 60; ++e) editor.reverseAlone(1, e);
    auto reversed = std::make_shared<Geom2Virtual>();
    reversed->initVirtual(real);
    reversed->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    reversed->setupArcLengthParameters();
    auto identity = std::make_shared<Geom2Virtual>();
    identity->initVirtual(std::shared_ptr<Geom2Real>(virtualtest::regularPolygon(60)));
    for (const auto& g : {reversed, identity}) expectOnePolygonPerEdge(*g);
}

} // namespace
