// anyNaNorInf over 10^8 doubles against a plain parallel read of the same array.
#include <omp.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "qnnan.h"

namespace {

// 800 MB of doubles. The count must be a multiple of kBlock, since n / kBlock drops a remainder:
// 25,000 values would be read as two blocks, 20,000 values.
constexpr std::int64_t kValues = 100000000;
constexpr std::int64_t kBlock = 10000;

double* sharedValues() {
    static std::unique_ptr<double[]> values = [] {
        // new double[] leaves the memory unwritten, so the parallel loop is the first to touch it;
        // where the system places pages by first touch, they land near the threads that fill them.
        std::unique_ptr<double[]> v(new double[kValues]);
#pragma omp parallel for schedule(static, 1)
        // Block b goes to thread b modulo the thread count, as in plainRead. The values run from 1
        // to 97, so there is no NaN or infinity to end a scan early.
        for (std::int64_t b = 0; b < kValues / kBlock; ++b)
            for (std::int64_t i = b * kBlock; i < (b + 1) * kBlock; ++i) v[i] = 1.0 + static_cast<double>(i % 97);
        return v;
    }();
    return values.get();
}

// The same blocks and schedule as the scan; each value is read once and folded into its bits.
std::uint64_t plainRead(const double* v, std::int64_t n) {
    std::uint64_t all = 0;
#pragma omp parallel for schedule(static, 1) reduction(| : all)
    for (std::int64_t b = 0; b < n / kBlock; ++b) {
        // A local accumulator per block, merged once, keeps the inner loop free of shared writes.
        std::uint64_t acc = 0;
        for (std::int64_t i = b * kBlock; i < (b + 1) * kBlock; ++i) {
            std::uint64_t bits;
            std::memcpy(&bits, v + i, sizeof bits);
            acc |= bits;
        }
        all |= acc;
    }
    return all;
}

void BM_AnyNaNorInfAgainstPlainRead(benchmark::State& state) {
    const double* v = sharedValues();
    double scanSeconds = 0, readSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plainRead(v, kValues));
        // One clock reading ends the read and starts the scan.
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(anyNaNorInf(v, kValues));
        auto t2 = std::chrono::steady_clock::now();
        readSeconds += std::chrono::duration<double>(t1 - t0).count();
        scanSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double bytes = static_cast<double>(kValues) * sizeof(double) * static_cast<double>(state.iterations());
    state.counters["scan_GBps"] = bytes / scanSeconds / 1e9;
    state.counters["read_GBps"] = bytes / readSeconds / 1e9;
    // The ratio of bandwidths, with the times therefore inverted: a read of 0.04 s and a scan of
    // 0.05 s give 0.8.
    state.counters["scan_over_read"] = readSeconds / scanSeconds;
    state.counters["threads"] = omp_get_max_threads();
}
BENCHMARK(BM_AnyNaNorInfAgainstPlainRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
