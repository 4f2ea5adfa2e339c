// Edge polygons: chain evaluation of sorted arc lengths on ten curves against evaluating the
// curves directly at precomputed parameters, and the cached end tangents.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_ratio.h"
#include "edgepolygon.h"
#include "tavrelmanifolds.h"

namespace {

using qnvec::DVec3;
constexpr int nValues = 1000000;

// Ten half circles of radius 1, centred 2 apart on the x axis and taken alternately forward and
// reversed. Each is pi long, which the peer relies on to find its parameters without the polygon.
struct Chain {
    std::vector<std::shared_ptr<GeomCurve3>> curves;
    EdgePolygon::Curve3Set set;
    EdgePolygon::DirectionSet dirs;
    Chain() {
        for (int i = 0; i < 10; ++i) {
            auto c = std::make_shared<qntavrel::TavrelCircle3>(DVec3(2.0 * i, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0),
                                                              1.0, 0.0, M_PI);
            curves.push_back(c);
            set.insert(c);
            dirs.insert(i % 2 ? qngeom::Reverse : qngeom::Forward);
        }
    }
};

void ChainEval_ours(benchmark::State& state) {
    Chain c;
    const EdgePolygon poly(c.set, c.dirs, 1e-9, 1e-9);
    const double L = poly.getTotArcLen();
    std::vector<double> s(nValues);
    // Ascending arc lengths from 0 to the total; the division needs at least two values.
    for (int i = 0; i < nValues; ++i)
        s[i] = L * i / (nValues - 1);
    std::vector<DVec3> p(nValues), d1(nValues);
    for (auto _ : state) {
        // Points and first derivatives are requested, the same output as the peer computes.
        poly.edgeChainEval(nValues, s.data(), 1, p.data(), d1.data(), static_cast<DVec3*>(nullptr), nullptr);
        benchmark::DoNotOptimize(p.data());
    }
    state.SetItemsProcessed(state.iterations() * nValues);
}

// Curve indices and parameters are worked out before the loop, so the time holds only direct curve
// evaluation.
void ChainEval_peer(benchmark::State& state) {
    Chain c;
    std::vector<int> curve(nValues);
    std::vector<double> t(nValues);
    const double L = 10 * M_PI;
    for (int i = 0; i < nValues; ++i) {
        const double s = L * i / (nValues - 1);
        // The last sample, s = 10 pi, would give index 10, so it is clamped to the last curve.
        const int k = std::min(9, static_cast<int>(s / M_PI));
        curve[i] = k;
        // With radius 1, arc length equals angle. Odd curves are reversed and count down from pi:
        // s = 1.25 pi gives curve 1 at 0.75 pi, while s = 2.25 pi gives curve 2 at 0.25 pi.
        t[i] = k % 2 ? (k + 1) * M_PI - s : s - k * M_PI;
    }
    std::vector<DVec3> p(nValues), d1(nValues);
    for (auto _ : state) {
        for (int i = 0; i < nValues; ++i)
            c.curves[curve[i]]->evaluate(t[i], 1, &p[i], &d1[i], nullptr, nullptr);
        benchmark::DoNotOptimize(p.data());
    }
    state.SetItemsProcessed(state.iterations() * nValues);
}

void CachedTangents(benchmark::State& state) {
    Chain c;
    const EdgePolygon poly(c.set, c.dirs, 1e-9, 1e-9);
    DVec3 a, b;
    // A first call before the loop keeps the cost of filling the cache out of the measurement.
    poly.getTangents(a, b);
    for (auto _ : state) {
        poly.getTangents(a, b);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
}

} // namespace

BENCHMARK(ChainEval_ours)->Name("ChainEval/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ChainEval_peer)->Name("ChainEval/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(CachedTangents);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
