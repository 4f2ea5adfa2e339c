// Inserts and lookups of int tuples: QnIntHashSet against std::unordered_set of the same
// tuples, with keys of two and four ints.
#include "hashutil.h"

#include <benchmark/benchmark.h>

#include <array>
#include <boost/functional/hash.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_ratio.h"

namespace {

constexpr int kKeys = 10000000;

// Distinct tuples of two kinds: scrambled (a running index and hashed companions, so that
// slots fall at random) and mesh-like (the sorted vertex tuples of the edges or quads of a
// structured grid, the tables' everyday use).
template <int N>
std::vector<std::array<int, N>> makeKeys(bool mesh) {
    std::vector<std::array<int, N>> keys;
    keys.reserve(kKeys);
    constexpr int W = 1826;
    for (int v = 0; static_cast<int>(keys.size()) < kKeys; ++v) {
        if (!mesh) {
            std::array<int, N> k;
            k[0] = v;
            for (int j = 1; j < N; ++j) k[j] = static_cast<int>((static_cast<unsigned>(v) * 2654435761u + j) >> 8);
            keys.push_back(k);
        } else if constexpr (N == 2) {
            keys.push_back({v, v + 1});
            keys.push_back({v, v + W});
            keys.push_back({v, v + W + 1});
        } else {
            std::array<int, N> k{};
            const int corners[4] = {v, v + 1, v + W, v + W + 1};
            for (int j = 0; j < N; ++j) k[j] = corners[j % 4];
            keys.push_back(k);
        }
    }
    keys.resize(kKeys);
    return keys;
}

template <int N>
void ours(benchmark::State& state, bool mesh) {
    auto keys = makeKeys<N>(mesh);
    for (auto _ : state) {
        QnIntHashSet set(N, 1000003, 16, true, false);
        for (auto& k : keys) set.insert(k.data());
        long found = 0;
        for (auto& k : keys) found += set.contains(k.data());
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kKeys);
}

template <int N>
void peer(benchmark::State& state, bool mesh) {
    const auto keys = makeKeys<N>(mesh);
    for (auto _ : state) {
        std::unordered_set<std::array<int, N>, boost::hash<std::array<int, N>>> set;
        for (const auto& k : keys) set.insert(k);
        long found = 0;
        for (const auto& k : keys) found += set.count(k);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kKeys);
}

const int registered = [] {
    for (bool mesh : {true, false}) {
        const std::string kind = mesh ? "Mesh" : "Scrambled";
        auto add = [&](const std::string& name, void (*fn)(benchmark::State&, bool)) {
            benchmark::RegisterBenchmark(name.c_str(), fn, mesh)->Unit(benchmark::kMillisecond)->Iterations(1);
        };
        add("Keys2" + kind + "/ours", ours<2>);
        add("Keys2" + kind + "/peer", peer<2>);
        add("Keys4" + kind + "/ours", ours<4>);
        add("Keys4" + kind + "/peer", peer<4>);
    }
    return 0;
}();

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
