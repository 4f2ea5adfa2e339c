// A loop of 10^6 trivial items through the parallel-loop helper against a plain OpenMP
// static loop over the same body: the cost of a region.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_ratio.h"
#include "parallel.h"

namespace {

constexpr uint64_t items = 1000000;

void BM_ParallelFor(benchmark::State& state) {
    std::vector<uint64_t> out(items);
    for (auto _ : state) {
        qnbase::parallelFor(items, [&](uint64_t b, uint64_t e) {
            for (uint64_t i = b; i < e; ++i)
                out[i] = i * 3;
        });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ParallelFor)->Name("Loop1e6/ours")->UseRealTime();

void BM_OmpStaticFor(benchmark::State& state) {
    std::vector<uint64_t> out(items);
    for (auto _ : state) {
#pragma omp parallel for schedule(static)
        for (uint64_t i = 0; i < items; ++i)
            out[i] = i * 3;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OmpStaticFor)->Name("Loop1e6/peer")->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
