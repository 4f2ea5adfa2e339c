// Race check of the first sort of cached adjacency graphs: threads that take the same graphs of
// one fresh part and sort them through DomAdj::sortGraph read the rows a serial sort gives.
#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <thread>
#include <vector>

#include "domadj.h"
#include "real/parttables.h"

namespace {

using Rows = std::vector<std::array<int, 3>>;

// The graphs (0, 1), (1, 2) and (2, 3) of the part, each sorted through sortGraph, read row by row.
std::vector<Rows> sortedRows(const Geom& part) {
    std::vector<qngeom::AdjGraphPtr> graphs;
    part.getDomAdj()->getAdjGraphs({{0, 1, 2}, {1, 2, 3}}, graphs);
    std::vector<Rows> out;
    for (const auto& g : graphs) {
        qngeom::DomAdj::sortGraph(*g);
        Rows rows;
        for (const auto& r : g->records) rows.push_back({r.first, r.second, r.value});
        out.push_back(std::move(rows));
    }
    return out;
}

TEST(GeomAdjSortRace, EightThreadsSortingOneFreshCubeReadTheSerialRows) {
    const std::vector<Rows> serial = sortedRows(*parttest::part(parttest::cube()));
    ASSERT_EQ(serial.size(), 3u);
    EXPECT_EQ(serial[0].size(), 24u);
    EXPECT_EQ(serial[1].size(), 24u);
    for (int round = 0; round < 4; ++round) {
        const auto cube = parttest::part(parttest::cube());
        constexpr int n = 8;
        std::vector<std::vector<Rows>> seen(n);
        std::barrier start(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[static_cast<std::size_t>(i)] = sortedRows(*cube);
            });
        for (auto& t : threads) t.join();
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", thread " << i);
            EXPECT_EQ(seen[static_cast<std::size_t>(i)], serial);
        }
    }
}

}  // namespace
