// Inserts of sorted lists of 3 to 6 ints, half of them repeats, into a new map: QnHashMap
// against std::unordered_map with the same hash and comparison; Abseil's flat_hash_map beside.
#include "qnhashmap.h"

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"

namespace {

using Key = qnvec::Vector<int>;
using Value = std::pair<int, int>;
// Also the length of the list from keys(), which the insert loops index without a check.
constexpr int kInserts = 1000000;

struct StdHash {
    // Going through uint32_t keeps a negative hash from being sign-extended: -1 becomes 4294967295
    // and not a value with all 64 bits set.
    size_t operator()(const Key& k) const { return static_cast<uint32_t>(QnHashFun()(k)); }
};

const std::vector<Key>& keys() {
    static const std::vector<Key> all = [] {
        // The fixed seed gives every map the same keys in the same order, in every run.
        std::mt19937 gen(17);
        std::vector<Key> distinct;
        for (int i = 0; i < kInserts / 2; ++i) {
            // Lengths 3 to 6, as gen() % 4 is 0 to 3.
            Key k(3 + gen() % 4);
            for (int& x : k) x = static_cast<int>(gen() % 2000000);
            std::sort(k.begin(), k.end());
            distinct.push_back(std::move(k));
        }
        std::vector<Key> out = distinct;
        out.insert(out.end(), distinct.begin(), distinct.end());
        // Mixes the 500,000 repeats among the first occurrences; unshuffled, the first half would
        // be all new keys and the second half all hits.
        std::shuffle(out.begin(), out.end(), gen);
        return out;
    }();
    return all;
}

void ours(benchmark::State& state) {
    const auto& k = keys();
    for (auto _ : state) {
        // Created inside the loop, so growth from empty and the destruction are timed too.
        QnHashMap<> map;
        for (int i = 0; i < kInserts; ++i) map.insert(k[i], Value(i, -i));
        benchmark::DoNotOptimize(map.count);
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

template <class Map>
void other(benchmark::State& state) {
    const auto& k = keys();
    for (auto _ : state) {
        Map map;
        // For a key already present, try_emplace leaves the old value and builds no pair.
        for (int i = 0; i < kInserts; ++i) map.try_emplace(k[i], i, -i);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

}  // namespace

BENCHMARK(ours)->Name("Insert/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(other<std::unordered_map<Key, Value, StdHash, QnHashComp>>)->Name("Insert/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(other<absl::flat_hash_map<Key, Value, StdHash, QnHashComp>>)->Name("Insert/absl")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
