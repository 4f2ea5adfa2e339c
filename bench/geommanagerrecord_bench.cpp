// Writing a graph of 10^5 objects into a binary memory stream and reading it back into a fresh
// manager, against the bulk of that record alone: every object's history block made by
// AssocHistory::getSerialization and read back by the history reader.
#include "geommanager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "assochistory.h"
#include "bench_ratio.h"
#include "geomassoc.h"
#include "prop.h"
#include "serialstream.h"

namespace {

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

}  // namespace

BENCHMARK(RecordRoundTrip1e5Ours)->Name("RecordRoundTrip1e5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(RecordRoundTrip1e5Peer)->Name("RecordRoundTrip1e5/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
