// Race checks of the 3-D geometry caches on POSIX threads (the thread sanitizer does not see
// OpenMP): the cached adjacency, the shared face-angle memo, the once-built edge polygons and the
// face topology records.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "edgepolygon.h"
#include "facparrep.h"
#include "geom3part.h"
#include "real/parttables.h"

namespace {

using namespace parttest;

// Starts n threads that spin until all of them exist, then lets them run f at nearly the same
// moment. Joining before the return keeps f and the flag alive for the threads; i is copied
// because the loop goes on changing it.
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

TEST(Geom3AdjCacheRace, SixteenThreadsGetOneAdjacency) {
    auto p = part(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0));
    // The result vectors have their full size before the threads start, so each thread writes its
    // own element and nothing is reallocated under another.
    std::vector<std::shared_ptr<qngeom::DomAdj>> got(16);
    std::vector<std::vector<std::vector<int>>> isol(16);
    onThreads(16, [&](int i) {
        got[static_cast<std::size_t>(i)] = p->getDomAdj();
        p->getIsolVtxFac(isol[static_cast<std::size_t>(i)]);
    });
    // Pointers are compared, not contents: the threads must share one object.
    for (const auto& g : got) EXPECT_EQ(g, got[0]);
    EXPECT_EQ(p->getDomAdj(), got[0]);
    for (const auto& v : isol) EXPECT_EQ(v.size(), 6u);
}

TEST(Geom3AngleMemoRace, CopiesFillOneMemoFromEightThreads) {
    auto p = part(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0));
    std::vector<std::shared_ptr<Tavrel3Part>> copies;
    for (int i = 0; i < 8; ++i) copies.push_back(std::make_shared<Tavrel3Part>(*p));
    std::vector<Geom3::EdgAdjFac> edgFac;
    p->getEdgFac(edgFac);
    std::vector<int> edges, f1, f2;
    for (int e = 0; e < 12; ++e) {
        edges.push_back(e);
        f1.push_back(edgFac[static_cast<std::size_t>(e)][0].first);
        f2.push_back(edgFac[static_cast<std::size_t>(e)][1].first);
    }
    // The polygons of p are built before the threads start.
    for (int e = 0; e < 12; ++e) p->getEdgePolygon(e, false);
    std::vector<std::vector<double>> angles(8);
    onThreads(8, [&](int i) {
        const auto& c = *copies[static_cast<std::size_t>(i)];
        const auto& adj = c.getDomAdj()->getAdjForDimPair(1, 2, qngeom::MergeVoids);
        for (int k = 0; k < 12; ++k) {
            // Each thread begins at another edge, thread 3 at edge 3 and ending at 2, so that
            // different entries are filled at once. The angles are stored by k and not by edge,
            // which is harmless since each is expected to be 0.
            const int e = (k + i) % 12;
            angles[static_cast<std::size_t>(i)].push_back(
                c.edgeMaxFaceAngleSingleCached(e, f1[static_cast<std::size_t>(e)], e, f2[static_cast<std::size_t>(e)],
                                               i % 2 == 0, qngeom::Forward, adj));
        }
    });
    // The original was never asked for an angle, yet it reports 24 entries, because the copies
    // share its memo.
    EXPECT_EQ(p->angleMemoSize(), 24u);  // 12 edges, with and without the flag
    for (const auto& c : copies) EXPECT_EQ(c->angleMemoSize(), 24u);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(angles[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)], 0.0, 1e-7);
}

TEST(Geom3EdgePolygonRace, SharedEdgesBuildTheirPolygonOnce) {
    auto p = part(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 2.0));
    Tavrel3Part copy(*p);
    std::vector<std::vector<const EdgePolygon*>> seen(16);
    onThreads(16, [&](int i) {
        const Tavrel3Part& g = i % 2 ? copy : *p;
        for (int e = 0; e < 6; ++e) {
            // Threads 0, 3, 6 and so on compute first and then read the edge's polygon; the others
            // get it in one call.
            const std::shared_ptr<EdgePolygon>& poly = i % 3 ? g.getEdgePolygon(e, true) : (g.computeEdgePolygon(e), g.getEdg(e).getEdgePolygon());
            seen[static_cast<std::size_t>(i)].push_back(poly.get());
            EXPECT_GT(poly->getTotArcLen(), 0.0);
        }
    });
    // Even threads used the original and odd ones the copy. Each group is compared within itself,
    // so the two parts may hold different polygon objects.
    for (int i = 0; i < 16; i += 2) EXPECT_EQ(seen[static_cast<std::size_t>(i)], seen[0]);
    for (int i = 1; i < 16; i += 2) EXPECT_EQ(seen[static_cast<std::size_t>(i)], seen[1]);
}

TEST(Geom3FacTopoRace, EightThreadsGetOneSetOfRecords) {
    auto p = part(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0));
    qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;
    for (int e = 0; e < p->getNumEdg(); ++e) polygons.push_back(p->getEdgePolygon(e, false));
    std::vector<std::vector<const VirtualFacTopo*>> seen(8);
    onThreads(8, [&](int i) {
        // Each thread runs the setup itself, and the record addresses must still agree.
        p->setupVirtFacTopo(polygons);
        for (const auto& r : p->getVirtFacTopo()) seen[static_cast<std::size_t>(i)].push_back(r.get());
    });
    ASSERT_EQ(seen[0].size(), 8u);
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
    for (int f = 0; f < 8; ++f) EXPECT_EQ(seen[0][static_cast<std::size_t>(f)]->edges.size(), 3u);
}

}  // namespace
