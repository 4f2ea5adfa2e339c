// Box3::contains over 10^7 points against a plain loop that compares six doubles per point.
#include "box.h"

#include <benchmark/benchmark.h>

#include <random>

#include "bench_ratio.h"

namespace {

// Times a point-in-box test on one shared set of random points, once through the library's box and
// once through a hand-written loop. The points are made on the first call of points() and kept, so
// both benchmarks read the same memory and neither times the generation.
constexpr int kPoints = 10'000'000;

const Array<double, 2>& points() {
    static const Array<double, 2> p = [] {
        Array<double, 2> a(3, kPoints);
        std::mt19937 gen(5);
        std::uniform_real_distribution<double> u(-1, 2);
        // Each coordinate falls in [0, 1] a third of the time, so about 1/27 of the points, some
        // 370,000, lie in the box.
        for (int i = 0; i < kPoints; ++i) {
            for (int j = 0; j < 3; ++j) a(j, i) = u(gen);
        }
        return a;
    }();
    return p;
}

const qnvec::DVec3 kLo(0, 0, 0), kHi(1, 1, 1);

void ContainsPoints_ours(benchmark::State& state) {
    const auto& p = points();
    const qnvec::DVec3 corners[2] = {kLo, kHi};
    const qngeom::Box3 box(2, corners);
    for (auto _ : state) benchmark::DoNotOptimize(box.contains(p, 0.0));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void ContainsPoints_peer(benchmark::State& state) {
    const auto& p = points();
    for (auto _ : state) {
        const double* d = p.data();
        int count = 0;
        // Stepping by 3 relies on the array storing the three coordinates of a point next to each
        // other.
        for (int i = 0; i < kPoints; ++i, d += 3) {
            count += d[0] >= kLo.x && d[0] <= kHi.x && d[1] >= kLo.y && d[1] <= kHi.y && d[2] >= kLo.z && d[2] <= kHi.z;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

BENCHMARK(ContainsPoints_ours)->Name("Box3Contains/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ContainsPoints_peer)->Name("Box3Contains/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
