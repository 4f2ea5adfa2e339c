// IdHashTable from a default table: findOrInsert of 10^6 IDs of three ints, each new entry
// given a shared-pointer value, then find of every ID in shuffled order; against
// std::unordered_map and absl::flat_hash_map doing the same with try_emplace and find.
#include "idhashtable.h"

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <algorithm>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"

namespace {

using IdHashVsKey = qnvec::Vector<int>;
using IdHashVsValue = std::shared_ptr<int>;
constexpr int kIdHashVsIds = 1000000;

// The IDs, their values (made once, copied into the tables) and the order of the lookups.
struct IdHashVsData {
    std::vector<IdHashVsKey> ids;
    std::vector<IdHashVsValue> values;
    std::vector<int> lookupOrder;
};

// Built on the first call and shared from then on. The benchmarks fetch it before their timed
// loops, so making the IDs and values is not measured.
const IdHashVsData& idHashVsData() {
    static const IdHashVsData data = [] {
        IdHashVsData d;
        std::mt19937 gen(75);
        for (int i = 0; i < kIdHashVsIds; ++i) {
            // There are 100000 * 1000 * 64 = 6.4 * 10^9 possible triples, so among 10^6 draws some
            // tens of IDs are expected to repeat. The insert loops therefore have to cope with an
            // ID that is already present.
            d.ids.push_back({static_cast<int>(gen() % 100000), static_cast<int>(gen() % 1000),
                             static_cast<int>(gen() % 64)});
            d.values.push_back(std::make_shared<int>(i));
            d.lookupOrder.push_back(i);
        }
        std::shuffle(d.lookupOrder.begin(), d.lookupOrder.end(), gen);
        return d;
    }();
    return data;
}

// The peers' hash over the three ints.
struct IdHashVsStdHash {
    size_t operator()(const IdHashVsKey& k) const {
        size_t h = 0;
        // Shifts of the running value are mixed in with each int, so the position of an int
        // matters and not only its value.
        for (int x : k)
            h ^= std::hash<int>()(x) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};
struct IdHashVsAbslHash {
    size_t operator()(const IdHashVsKey& k) const { return absl::HashOf(k[0], k[1], k[2]); }
};

void idHashVsOurs(benchmark::State& state) {
    const IdHashVsData& d = idHashVsData();
    for (auto _ : state) {
        // The table is created and destroyed inside the timed loop, so its growth from the default
        // size counts, as it does for the peers' maps.
        IdHashTable<IdHashVsKey, IdHashVsValue> table;
        for (int i = 0; i < kIdHashVsIds; ++i) {
            auto [slot, inserted] = table.findOrInsert(d.ids[i]);
            // A repeated ID keeps the value of its first occurrence, which is also what
            // try_emplace does for the peers.
            if (inserted)
                table.valueAt(slot) = d.values[i];
        }
        long found = 0;
        for (int i : d.lookupOrder) {
            auto [slot, ok] = table.find(d.ids[i]);
            // ok is tested first, so valueAt is reached only with a slot that find reported as
            // valid.
            found += ok && table.valueAt(slot) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kIdHashVsIds);
}

template <class Map> void idHashVsPeer(benchmark::State& state) {
    const IdHashVsData& d = idHashVsData();
    for (auto _ : state) {
        Map map;
        for (int i = 0; i < kIdHashVsIds; ++i)
            map.try_emplace(d.ids[i], d.values[i]);
        long found = 0;
        for (int i : d.lookupOrder) {
            auto it = map.find(d.ids[i]);
            found += it != map.end() && it->second != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kIdHashVsIds);
}

} // namespace

BENCHMARK(idHashVsOurs)->Name("IdHashVsStd1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(idHashVsPeer<std::unordered_map<IdHashVsKey, IdHashVsValue, IdHashVsStdHash>>)
    ->Name("IdHashVsStd1e6/peer")
    ->Unit(benchmark::kMillisecond);
// The same function runs again under a second name, so that the absl peer also has a partner with
// its own prefix.
BENCHMARK(idHashVsOurs)->Name("IdHashVsAbseil1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(idHashVsPeer<absl::flat_hash_map<IdHashVsKey, IdHashVsValue, IdHashVsAbslHash>>)
    ->Name("IdHashVsAbseil1e6/peer")
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
