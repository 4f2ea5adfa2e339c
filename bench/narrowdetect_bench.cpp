// The narrow point-pair search of one face: NarrowPointPairFinder on the serpentine channel
// sampled to 10^4 boundary points against the search that tests every segment without an
// index, and the finder at 10^5 points against itself at 10^3 points (time per point).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "bench_ratio.h"
#include "detailfixtures.h"
#include "edgepolygon.h"
#include "narrowpairfinder.h"

namespace pairsearch {

// The channel is 1 wide; pairs form across it for widths above 0.8.
constexpr double kWidth = 1.2;

struct Setup {
    detailtest::PlanarFace face;
    detailtest::SampledRender render;
};

// The serpentine face sampled evenly to about n boundary points.
const Setup& setup(int n) {
    static std::map<int, Setup> all;
    auto it = all.find(n);
    if (it != all.end()) return it->second;
    Setup s;
    s.face = detailtest::serpentine();
    double perimeter = 0;
    for (int e = 0; e < s.face.geom->getNumEdg(); ++e) perimeter += s.face.geom->getEdgePolygon(e, false)->getTotArcLen();
    s.render = detailtest::sampleRender(*s.face.geom, perimeter / n);
    return all.emplace(n, std::move(s)).first->second;
}

void runFinder(benchmark::State& state, int n) {
    const Setup& s = setup(n);
    for (auto _ : state) {
        qngeom::NarrowPointPairFinder finder(*s.face.geom, *s.render.render, s.render.points, 0, kWidth,
                                             s.render.arcLengths);
        benchmark::DoNotOptimize(finder.pairCount());
    }
    state.counters["points"] = static_cast<double>(s.render.points.size());
}

void BM_PairSearch1e4_ours(benchmark::State& state) { runFinder(state, 10000); }

void BM_PairSearch1e4_peer(benchmark::State& state) {
    const Setup& s = setup(10000);
    for (auto _ : state) {
        detailtest::BruteForcePairs brute(*s.face.geom, *s.render.render, s.render.points, 0, kWidth,
                                          s.render.arcLengths);
        benchmark::DoNotOptimize(brute.pairs().size());
    }
}

// The peer runs on 100 times fewer points: a ratio of 0.01 is linear growth.
void BM_PairSearchGrowth_ours(benchmark::State& state) { runFinder(state, 100000); }
void BM_PairSearchGrowth_peer(benchmark::State& state) { runFinder(state, 1000); }

BENCHMARK(BM_PairSearch1e4_ours)->Name("PairSearch1e4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairSearch1e4_peer)->Name("PairSearch1e4/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairSearchGrowth_ours)->Name("PairSearchGrowth/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairSearchGrowth_peer)->Name("PairSearchGrowth/peer")->Unit(benchmark::kMillisecond);

} // namespace pairsearch

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
