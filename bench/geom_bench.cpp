// Benchmarks of the geometry base: the parallel edge polygons of 10^4 arcs against a bare
// OpenMP loop over the same calls (and against one thread), and the cached coordinate box read
// from every thread against copying a shared pointer.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <memory>
#include <thread>

#include "bench_ratio.h"
#include "box.h"
#include "model/tablegeom.h"

namespace {

constexpr int c_arcs = 10000;

const modeltest::TableGeom& arcs() {
    static const modeltest::TableGeom g(modeltest::arcs2(c_arcs));
    return g;
}

void EdgePolygons_ours(benchmark::State& state) {
    const auto& g = arcs();
    for (auto _ : state) g.computeEdgePolygons();
    state.SetItemsProcessed(state.iterations() * c_arcs);
}

void EdgePolygons_peer(benchmark::State& state) {
    const auto& g = arcs();
    for (auto _ : state) {
#pragma omp parallel for schedule(dynamic, 50)
        for (int i = 0; i < c_arcs; ++i) g.computeEdgePolygon(i);
    }
    state.SetItemsProcessed(state.iterations() * c_arcs);
}

// The same calls on the calling thread alone: the speed-up of the parallel loop is this time
// over that of EdgePolygons/ours.
void EdgePolygonsOneThread(benchmark::State& state) {
    const auto& g = arcs();
    for (auto _ : state)
        for (int i = 0; i < c_arcs; ++i) g.computeEdgePolygon(i);
    state.SetItemsProcessed(state.iterations() * c_arcs);
}

void CoordBox_ours(benchmark::State& state) {
    static const modeltest::TableGeom g(modeltest::rect2({-1, -2}, {3, 4}));
    g.getCoordBox(GeomMesh::BOX0);
    for (auto _ : state) benchmark::DoNotOptimize(g.getCoordBox(GeomMesh::BOX0));
}

void CoordBox_peer(benchmark::State& state) {
    static const std::shared_ptr<qngeom::Box> shared = std::make_shared<qngeom::Box>(qnvec::DVec2(-1, -2), qnvec::DVec2(3, 4));
    for (auto _ : state) {
        std::shared_ptr<qngeom::Box> copy = shared;
        benchmark::DoNotOptimize(copy);
    }
}

const int c_threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

} // namespace

BENCHMARK(EdgePolygons_ours)->Name("EdgePolygons/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EdgePolygons_peer)->Name("EdgePolygons/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EdgePolygonsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CoordBox_ours)->Name("CoordBox/ours")->Threads(c_threads)->UseRealTime();
BENCHMARK(CoordBox_peer)->Name("CoordBox/peer")->Threads(c_threads)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
