// GeomMfd::getParTol once its factor is cached: a flag test and a multiplication.
#include "geommfd.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace {

// The smallest manifold the benchmark needs: a straight piece of the x axis from (0, 0) to (2, 0),
// with one parameter from 0 to 2.
class Segment : public GeomMfd {
public:
    int getDim() const override { return 1; }
    int getSdim() const override { return 2; }
    double getParMin(int) const override { return 0; }
    double getParMax(int) const override { return 2; }
    bool isPeriodic() const override { return false; }
    bool isPeriodic(int) const override { return false; }
    double getPeriod(int) const override { return std::numeric_limits<double>::infinity(); }
    bool isInfinite(int) const override { return false; }
    std::uint64_t calculateCheckSum() const override { return 0; }
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box&) const override {
        return std::make_shared<qngeom::Box>(qnvec::DVec2(0, 0), qnvec::DVec2(2, 0));
    }
    // Two rows and no columns: there are no spanned directions.
    void getCoordForSpannedDim(Array<double, 2>& coords) const override { coords.resize(2, 0); }
};

void CachedParTol(benchmark::State& state) {
    const Segment s;
    double gtol = 1e-6;
    // This first call fills the cache before timing starts.
    benchmark::DoNotOptimize(s.getParTol(gtol));
    for (auto _ : state) {
        // Makes the compiler assume that gtol may have changed, so it cannot compute the result
        // once and move it out of the loop.
        benchmark::DoNotOptimize(gtol);
        benchmark::DoNotOptimize(s.getParTol(gtol));
    }
}

}  // namespace

BENCHMARK(CachedParTol);

BENCHMARK_MAIN();
