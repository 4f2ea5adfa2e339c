// Benchmarks of the object model's Boolean bookkeeping: edge partitioning of a part against
// the part's own splits and one canonization (the floor: the kernel's work).
#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>
#include <vector>

#include "bench_ratio.h"
#include "geompart.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

constexpr int kGrid = 5;
constexpr int kEdges = 300;
const std::vector<double> kParams{0.25, 0.5, 0.75};

std::shared_ptr<qntavrel::Tavrel3Part> freshGrid() {
    static const qntavrel::Part3Table table = [] {
        initializeTavrelGeom();
        return cubegrid::makeTable(kGrid);
    }();
    return std::make_shared<qntavrel::Tavrel3Part>(table);
}

std::vector<int> listedEdges() {
    std::vector<int> edges(kEdges);
    std::iota(edges.begin(), edges.end(), 0);
    return edges;
}

void partitionEdgesOurs(benchmark::State& state) {
    const std::vector<int> edges = listedEdges();
    for (auto _ : state) {
        state.PauseTiming();
        auto part = freshGrid();
        qnbase::Prop options;
        options.setVectorDouble("arclenparam", qnbase::VecDouble(kParams.begin(), kParams.end()));
        state.ResumeTiming();
        part->partitionEdges(edges, options);
        benchmark::DoNotOptimize(part->getNumEdg());
    }
}

void partitionEdgesFloor(benchmark::State& state) {
    const std::vector<int> edges = listedEdges();
    for (auto _ : state) {
        state.PauseTiming();
        auto part = freshGrid();
        state.ResumeTiming();
        std::vector<int> vertices, created;
        for (int e : edges) part->partitionEdgeFromParam(e, kParams, true, vertices, created);
        qnbase::Prop options;
        part->canonize(options);
        benchmark::DoNotOptimize(part->getNumEdg());
    }
}

// The canonization alone, of the grid with its 900 splits made.
void partitionEdgesCanonization(benchmark::State& state) {
    const std::vector<int> edges = listedEdges();
    for (auto _ : state) {
        state.PauseTiming();
        auto part = freshGrid();
        std::vector<int> vertices, created;
        for (int e : edges) part->partitionEdgeFromParam(e, kParams, true, vertices, created);
        state.ResumeTiming();
        qnbase::Prop options;
        part->canonize(options);
        benchmark::DoNotOptimize(part->getNumEdg());
    }
}

}  // namespace

BENCHMARK(partitionEdgesOurs)->Name("PartitionEdges300/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionEdgesFloor)->Name("PartitionEdges300/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partitionEdgesCanonization)->Name("PartitionEdges300Canonization")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
