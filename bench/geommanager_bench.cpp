// Benchmarks of the geometry manager and its hash table:
// - IdHashVsStd1e6, IdHashVsAbseil1e6: IdHashTable from a default table, findOrInsert of 10^6
//   IDs of three ints, each new entry given a shared-pointer value, then find of every ID in
//   shuffled order; against std::unordered_map and absl::flat_hash_map doing the same with
//   try_emplace and find;
// - VersionUndoRedo1e5: stepping back over a version that registered 10^5 objects and forward
//   again, against registering the same objects on a fresh manager (the floor);
// - RecordRoundTrip1e5: writing a graph of 10^5 objects into a binary memory stream and reading
//   it back into a fresh manager, against the bulk of that record alone: every object's history
//   block made by AssocHistory::getSerialization and read back by the history reader.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <algorithm>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "assochistory.h"
#include "bench_ratio.h"
#include "geomassoc.h"
#include "geommanager.h"
#include "idhashtable.h"
#include "prop.h"
#include "serialstream.h"

namespace {

namespace hashtable {

using IdHashVsKey = qnvec::Vector<int>;
using IdHashVsValue = std::shared_ptr<int>;
constexpr int kIdHashVsIds = 1000000;

// The IDs, their values (made once, copied into the tables) and the order of the lookups.
struct IdHashVsData {
    std::vector<IdHashVsKey> ids;
    std::vector<IdHashVsValue> values;
    std::vector<int> lookupOrder;
};

const IdHashVsData& idHashVsData() {
    static const IdHashVsData data = [] {
        IdHashVsData d;
        std::mt19937 gen(75);
        for (int i = 0; i < kIdHashVsIds; ++i) {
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
        IdHashTable<IdHashVsKey, IdHashVsValue> table;
        for (int i = 0; i < kIdHashVsIds; ++i) {
            auto [slot, inserted] = table.findOrInsert(d.ids[i]);
            if (inserted)
                table.valueAt(slot) = d.values[i];
        }
        long found = 0;
        for (int i : d.lookupOrder) {
            auto [slot, ok] = table.find(d.ids[i]);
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

BENCHMARK(idHashVsOurs)->Name("IdHashVsStd1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(idHashVsPeer<std::unordered_map<IdHashVsKey, IdHashVsValue, IdHashVsStdHash>>)
    ->Name("IdHashVsStd1e6/peer")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(idHashVsOurs)->Name("IdHashVsAbseil1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(idHashVsPeer<absl::flat_hash_map<IdHashVsKey, IdHashVsValue, IdHashVsAbslHash>>)
    ->Name("IdHashVsAbseil1e6/peer")
    ->Unit(benchmark::kMillisecond);

}  // namespace hashtable

namespace versions {

constexpr int kVersionUndoRedoObjects = 100000;

// Object k (ID of three ints) has parents k - 1 and k / 2, through one shared two-entry history.
struct VersionUndoRedoGraph {
    std::vector<GeomManager::ID> ids;
    std::vector<GeomManager::IDList> inputs;
    std::shared_ptr<AssocHistory> history;
    std::vector<int> counts{2, 1, 0};
};

const VersionUndoRedoGraph& versionUndoRedoGraph() {
    static const VersionUndoRedoGraph g = [] {
        VersionUndoRedoGraph g;
        const auto map = qngeom::GeomAssoc::createGenIdentity({2, 1, 0}, {2, 1, 0});
        g.history = std::make_shared<AssocHistory>(std::vector<AssocHistory::Entry>{{0, map}, {1, map}});
        for (int k = 0; k < kVersionUndoRedoObjects; ++k) {
            g.ids.push_back({k, k % 7, 1});
            if (k < 2)
                g.inputs.emplace_back();
            else
                g.inputs.push_back({g.ids[static_cast<std::size_t>(k - 1)], g.ids[static_cast<std::size_t>(k / 2)]});
        }
        return g;
    }();
    return g;
}

void versionUndoRedoRegister(GeomManager& m, const VersionUndoRedoGraph& g) {
    for (std::size_t k = 0; k < g.ids.size(); ++k)
        m.addAssocObject(g.ids[k], g.inputs[k].empty() ? nullptr : g.history, g.inputs[k], 0, g.counts);
}

void VersionUndoRedoOurs(benchmark::State& state) {
    const VersionUndoRedoGraph& g = versionUndoRedoGraph();
    GeomManager m;
    m.createNewVersion(1);
    versionUndoRedoRegister(m, g);
    for (auto _ : state) {
        m.setVersion(0);
        m.setVersion(1);
    }
    if (m.getNAssocObjects() != kVersionUndoRedoObjects) state.SkipWithError("objects lost");
}

void VersionUndoRedoPeer(benchmark::State& state) {
    const VersionUndoRedoGraph& g = versionUndoRedoGraph();
    for (auto _ : state) {
        auto m = std::make_unique<GeomManager>();
        versionUndoRedoRegister(*m, g);
        benchmark::DoNotOptimize(m.get());
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(VersionUndoRedoOurs)->Name("VersionUndoRedo1e5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VersionUndoRedoPeer)->Name("VersionUndoRedo1e5/peer")->Unit(benchmark::kMillisecond);

}  // namespace versions

namespace record {

constexpr int RecordRoundTrip1e5Objects = 100000;

using RecordRoundTrip1e5ID = GeomManager::ID;

// A box's entity counts: 8 vertices, 12 edges, 6 faces, one domain.
const std::vector<int> RecordRoundTrip1e5Counts = {8, 12, 6, 1};

RecordRoundTrip1e5ID recordRoundTrip1e5Id(int i) {
    return RecordRoundTrip1e5ID{i / 1000, i % 1000, 7};
}

// Object i is made from object i - 1, and every tenth also from object i / 2: a long chain with
// cross links, each object with a history of identity maps from its parents.
struct RecordRoundTrip1e5Graph {
    GeomManager manager;
    std::vector<std::shared_ptr<AssocHistory>> histories;

    RecordRoundTrip1e5Graph() {
        const auto map = qngeom::GeomAssoc::createGenIdentity(RecordRoundTrip1e5Counts, RecordRoundTrip1e5Counts);
        manager.addAssocObject(recordRoundTrip1e5Id(0), nullptr, {}, 1, RecordRoundTrip1e5Counts);
        for (int i = 1; i < RecordRoundTrip1e5Objects; ++i) {
            GeomManager::IDList inputs{recordRoundTrip1e5Id(i - 1)};
            if (i % 10 == 0 && i / 2 != i - 1) inputs.push_back(recordRoundTrip1e5Id(i / 2));
            std::vector<AssocHistory::Entry> entries;
            for (std::size_t k = 0; k < inputs.size(); ++k)
                entries.emplace_back(static_cast<int>(k), std::make_shared<qngeom::GeomAssoc>(*map));
            auto history = std::make_shared<AssocHistory>(entries);
            manager.addAssocObject(recordRoundTrip1e5Id(i), history, inputs, 1, RecordRoundTrip1e5Counts);
            histories.push_back(history);
        }
    }
};

const RecordRoundTrip1e5Graph& recordRoundTrip1e5Graph() {
    static const RecordRoundTrip1e5Graph graph;
    return graph;
}

void RecordRoundTrip1e5Ours(benchmark::State& state) {
    const GeomManager& source = recordRoundTrip1e5Graph().manager;
    qnbase::Prop prop;
    for (auto _ : state) {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        source.serializeRaw(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        GeomManager back;
        back.deserializeRaw(is);
        benchmark::DoNotOptimize(back.getNAssocObjects());
    }
    state.SetItemsProcessed(state.iterations() * RecordRoundTrip1e5Objects);
}

void RecordRoundTrip1e5Peer(benchmark::State& state) {
    const auto& histories = recordRoundTrip1e5Graph().histories;
    for (auto _ : state) {
        std::vector<AssocHistory::IntVector> blocks(histories.size());
        for (std::size_t i = 0; i < histories.size(); ++i) histories[i]->getSerialization(2, blocks[i]);
        std::vector<std::shared_ptr<AssocHistory>> back;
        back.reserve(blocks.size());
        for (const AssocHistory::IntVector& block : blocks) back.push_back(std::make_shared<AssocHistory>(2, block));
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations() * RecordRoundTrip1e5Objects);
}

BENCHMARK(RecordRoundTrip1e5Ours)->Name("RecordRoundTrip1e5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RecordRoundTrip1e5Peer)->Name("RecordRoundTrip1e5/peer")->Unit(benchmark::kMillisecond);

}  // namespace record

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
