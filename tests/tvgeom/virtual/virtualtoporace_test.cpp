// Race checks of the virtual topology's const queries on POSIX threads: eight threads query one
// topology at once and each gets the answers of a single thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sparse.h"
#include "virtualfixtures.h"

namespace {

using namespace qngeom;

// Checks that the const queries of one topology give the same answers from many threads as from
// one. The helper here starts n threads that wait on a shared flag, so that the calls of f overlap
// instead of running one after another, and joins them before it returns. The test stores the
// single-thread answers of query first, then lets eight threads repeat the same pass. Each thread
// writes only the slot of its own index, so the results need no lock and are compared after the
// join.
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

// The answers of one pass of every const query, in one comparable form.
struct Answers {
    std::vector<int> ix;
    std::vector<RealEntList> reals;
    std::vector<qnvec::Vector<int>> vecs;
    std::vector<std::vector<double>> maps;
    bool operator==(const Answers&) const = default;
};

Answers query(const VirtualTopo& t) {
    Answers a;
    for (int d = 0; d <= t.sdim; ++d) {
        // Runs one step past both ends: with a count of 5, r takes the seven values -1 to 5, so
        // indices out of range are queried too.
        for (int r = -1; r <= t.numRealEnt[static_cast<std::size_t>(d)]; ++r) {
            a.ix.push_back(t.getVirtEntIx(d, r));
            a.ix.push_back(t.findVirtEntIx(d, r, true, false));
        }
        for (int e = 0; e < t.getNumEnt(d); ++e) {
            RealEntList r;
            t.getRealEnt(d, e, r, true);
            a.reals.push_back(r);
        }
        qnvec::Vector<int> v;
        t.getVirtEntIxVec(d, true, v);
        a.vecs.push_back(v);
        Sparse s;
        t.getRealToVirtMap(d, s);
        // Copies the values out because s ends with this iteration.
        a.maps.emplace_back(s.getDoubleVal(), s.getDoubleVal() + s.getNnz());
        a.ix.push_back(static_cast<int>(s.getNnz()));
    }
    return a;
}

TEST(VirtualTopoRace, EightThreadsQueryOneTopology) {
    std::vector<int> bottom;
    auto rect = virtualtest::rectangleWithSplitBottom(&bottom);
    virtualtest::TopoEditor ed(*rect);
    ed.composite(1, {{bottom[0], 1}, {bottom[1], 1}});
    ed.merge(1, {0, 1}, {1, -1});
    ed.ignore(0, {2, 4});
    const VirtualTopo& t = ed.topo();
    const Answers expected = query(t);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<Answers> got(8);
        onThreads(8, [&](int i) {
            for (int k = 0; k < 20; ++k) got[static_cast<std::size_t>(i)] = query(t);
        });
        for (const auto& g : got) EXPECT_TRUE(g == expected);
    }
}

} // namespace
