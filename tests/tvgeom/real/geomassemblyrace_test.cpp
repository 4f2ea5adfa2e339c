// Race checks of the assemblies' cached adjacency on POSIX threads (the thread sanitizer does
// not see OpenMP): readers of the cache beside the first getDomAdj that stores it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "domadj.h"
#include "real/assemblyfixtures.h"

namespace {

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

struct Answers {
    std::vector<std::vector<std::pair<int, int>>> edgeFaces;
    std::vector<std::vector<int>> isolated;
    bool operator==(const Answers&) const = default;
};

// Asks for the faces of each edge and then for the isolated vertices, the queries that run beside
// getDomAdj below. The pairs are stored in iteration order, so two results are equal only if that
// order agrees too.
Answers answers(const Geom3Assembly& a) {
    Answers out;
    for (int e = 0; e < a.getNumEdg(); ++e) {
        Geom3::EdgAdjFac faces;
        a.getEdgAdjFac(e, faces);
        out.edgeFaces.emplace_back(faces.begin(), faces.end());
    }
    a.getIsolVtxFac(out.isolated);
    return out;
}

TEST(Geom3AssemblyAdjRace, ReadersBesideTheFirstGetDomAdj) {
    const auto parts =
        Geom3Assembly::PartList{parttest::part(parttest::cubeWithInnerEntities()), parttest::part(parttest::cube())};
    const Answers expected = answers(*asmtest::assemble3(parts));
    // Not queried before the threads start; the expected answers come from another assembly of the
    // same parts.
    const auto a = asmtest::assemble3(parts);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::shared_ptr<qngeom::DomAdj>> stored(16);
        std::vector<Answers> got(16);
        onThreads(16, [&](int i) {
            // Threads 0, 4, 8 and 12 ask for the adjacency first, the other twelve only read; each
            // writes its own slot of the two vectors.
            if (i % 4 == 0) stored[static_cast<std::size_t>(i)] = a->getDomAdj();
            got[static_cast<std::size_t>(i)] = answers(*a);
        });
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(got[static_cast<std::size_t>(i)], expected) << i;
            if (i % 4 == 0) {
                // Pointers are compared: all four callers must hold one and the same object, even
                // if they raced to make it.
                EXPECT_EQ(stored[static_cast<std::size_t>(i)], stored[0]);
            }
        }
        // Drops the cached adjacency, so that the next round starts with a first call again.
        a->resetAdjCache();
    }
}

TEST(Geom2AssemblyAdjRace, SixteenThreadsGetOneAdjacency) {
    const auto a = asmtest::assemble2(asmtest::twoParts2());
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::shared_ptr<qngeom::DomAdj>> got(16);
        onThreads(16, [&](int i) { got[static_cast<std::size_t>(i)] = a->getDomAdj(); });
        for (const auto& g : got) EXPECT_EQ(g, got[0]);
        EXPECT_EQ(got[0]->getNumEnt(1), 12);
        a->resetAdjCache();
    }
}

}  // namespace
