// Benchmarks of the geometry manager: stepping back over a version that registered 10^5 objects
// and forward again, against registering the same objects on a fresh manager (the floor).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "geomassoc.h"
#include "geommanager.h"

namespace {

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

}  // namespace

BENCHMARK(VersionUndoRedoOurs)->Name("VersionUndoRedo1e5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(VersionUndoRedoPeer)->Name("VersionUndoRedo1e5/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
