// Point and derivative evaluation of a planar cubic B-spline: BSplineEvaluator against
// Eigen's Spline, with the heap allocations of each counted during the timed loop.
#include "commongeomutil.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <unsupported/Eigen/Splines>

#include "bench_ratio.h"

namespace {

// Counts calls, not bytes. Each benchmark loads the counter after its setup and again after its
// loop, so only the difference is reported. Relaxed order is enough for a plain tally that orders
// no other memory.
std::atomic<long> gAllocations{0};

}  // namespace

// Every allocation of the process is counted; the replaced pair is malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure and throw, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr int kControls = 40;
constexpr int kDegree = 3;
constexpr int kParams = 1024;

struct Curve {
    qnvec::Vector<double> knots;
    qnvec::Vector<qnvec::DVec2> controls;
    std::vector<double> params;
    Curve() {
        // Clamped knot vector: 4 zeros, 36 interior knots i/37 and 4 ones make 44, which is
        // controls + degree + 1 = 40 + 3 + 1. Changing one constant keeps this relation, because
        // each part is derived from them.
        knots.assign(kDegree + 1, 0.0);
        for (int i = 1; i < kControls - kDegree; ++i) knots.push_back(static_cast<double>(i) / (kControls - kDegree));
        knots.insert(knots.end(), kDegree + 1, 1.0);
        for (int i = 0; i < kControls; ++i) controls.emplace_back(std::cos(i * 0.3) * i, std::sin(i * 0.7));
        // Midpoints of 1024 equal cells, from 0.5/1024 to 1023.5/1024, so neither end of the knot
        // range is evaluated.
        for (int i = 0; i < kParams; ++i) params.push_back((i + 0.5) / kParams);
    }
};

const Curve& curve() {
    // Built at the first call. Both benchmarks call it before they read the counter, which keeps
    // the allocations of the curve out of the result.
    static const Curve c;
    return c;
}

using EigenSpline = Eigen::Spline<double, 2, kDegree>;

EigenSpline eigenCurve() {
    const Curve& c = curve();
    EigenSpline::KnotVectorType knots(c.knots.size());
    for (size_t i = 0; i < c.knots.size(); ++i) knots(i) = c.knots[i];
    EigenSpline::ControlPointVectorType ctrls(2, kControls);
    for (int i = 0; i < kControls; ++i) ctrls.col(i) << c.controls[i].x, c.controls[i].y;
    return EigenSpline(knots, ctrls);
}

void oursEval(benchmark::State& state, int nDeriv) {
    const Curve& c = curve();
    BSplineEvaluator ev;
    qnvec::DVec2 p, d1, d2;
    const long before = gAllocations.load();
    for (auto _ : state) {
        for (double u : c.params) {
            ev.evalCurvePol2(kDegree, c.knots, c.controls, -1, u, nDeriv, &p, &d1, &d2);
            benchmark::DoNotOptimize(p);
            benchmark::DoNotOptimize(d2);
        }
    }
    // A total over all iterations, not a rate: one allocation per point would show as iterations
    // times 1024.
    state.counters["allocs"] = static_cast<double>(gAllocations.load() - before);
    state.SetItemsProcessed(state.iterations() * kParams);
}

void peerEval(benchmark::State& state, int nDeriv) {
    const Curve& c = curve();
    const EigenSpline s = eigenCurve();
    const long before = gAllocations.load();
    for (auto _ : state) {
        for (double u : c.params) {
            if (nDeriv == 0) {
                EigenSpline::PointType p = s(u);
                benchmark::DoNotOptimize(p);
            } else {
                // Returns the point together with the first and second derivative, which matches
                // oursEval with nDeriv 2. Any nonzero nDeriv lands here, so another order would
                // need its own branch.
                auto d = s.derivatives<2>(u, 2);
                benchmark::DoNotOptimize(d);
            }
        }
    }
    state.counters["allocs"] = static_cast<double>(gAllocations.load() - before);
    state.SetItemsProcessed(state.iterations() * kParams);
}

// The initializer runs before main, so the four benchmarks are registered when runWithRatios
// starts. The last argument of each call is passed on as nDeriv.
const int registered = [] {
    benchmark::RegisterBenchmark("Point/ours", oursEval, 0);
    benchmark::RegisterBenchmark("Point/peer", peerEval, 0);
    benchmark::RegisterBenchmark("PointD1D2/ours", oursEval, 2);
    benchmark::RegisterBenchmark("PointD1D2/peer", peerEval, 2);
    return 0;
}();

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
