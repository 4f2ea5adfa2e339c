// The sorted int pair set of the render update against std::unordered_set over the same keys.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench_ratio.h"
#include "geom3virtual_render.h"

namespace sortedpairhash1e6 {

constexpr int kPairs = 1000000;

// 10^6 random pairs of vertex indices below 2^20, in either order.
const std::vector<std::pair<int, int>>& pairs() {
    static const std::vector<std::pair<int, int>> p = [] {
        std::mt19937 rng(79);
        std::uniform_int_distribution<int> u(0, (1 << 20) - 1);
        std::vector<std::pair<int, int>> out(kPairs);
        for (auto& q : out) q = {u(rng), u(rng)};
        return out;
    }();
    return p;
}

// 10^6 inserts into a table grown from its smallest size, then 10^6 finds.
void SortedPairHash1e6_ours(benchmark::State& state) {
    const auto& p = pairs();
    for (auto _ : state) {
        SortedIntPairHash<int> table;
        for (const auto& q : p) table.insert(q.first, q.second);
        int found = 0;
        for (const auto& q : p) found += table.contains(q.second, q.first);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPairs);
}

void SortedPairHash1e6_peer(benchmark::State& state) {
    const auto& p = pairs();
    for (auto _ : state) {
        std::unordered_set<std::uint64_t> table;
        for (const auto& q : p) table.insert(renderpairhash::sortedKey(q.first, q.second));
        int found = 0;
        for (const auto& q : p) found += table.count(renderpairhash::sortedKey(q.second, q.first)) != 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPairs);
}

BENCHMARK(SortedPairHash1e6_ours)->Name("SortedPairHash1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SortedPairHash1e6_peer)->Name("SortedPairHash1e6/peer")->Unit(benchmark::kMillisecond);

}  // namespace sortedpairhash1e6

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
