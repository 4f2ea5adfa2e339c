// Many small pieces from PoolAlloc against std::pmr::monotonic_buffer_resource, each pool
// made, its pieces allocated and written to, and freed per iteration.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <memory_resource>

#include "bench_ratio.h"
#include "poolalloc.h"

namespace {

constexpr int pieces = 10000;
constexpr uint64_t blockSize = 64 * 1024;

uint64_t pieceSize(int i) {
    return 8 + static_cast<uint64_t>(i % 7) * 8;
}

void BM_PoolAlloc(benchmark::State& state) {
    for (auto _ : state) {
        PoolAlloc pool(blockSize);
        for (int i = 0; i < pieces; ++i) {
            auto* p = static_cast<char*>(pool.allocate(pieceSize(i)));
            *p = static_cast<char>(i);
            benchmark::DoNotOptimize(p);
        }
    }
}
BENCHMARK(BM_PoolAlloc)->Name("SmallPieces/ours");

void BM_MonotonicBuffer(benchmark::State& state) {
    for (auto _ : state) {
        std::pmr::monotonic_buffer_resource pool(blockSize);
        for (int i = 0; i < pieces; ++i) {
            const uint64_t n = pieceSize(i);
            auto* p = static_cast<char*>(pool.allocate(n, n % 16 == 0 ? 16 : 8));
            *p = static_cast<char>(i);
            benchmark::DoNotOptimize(p);
        }
    }
}
BENCHMARK(BM_MonotonicBuffer)->Name("SmallPieces/peer");

} // namespace

// The heap keeps its pages between iterations for both pools: otherwise glibc returns the
// freed blocks to the system at each iteration, depending on which blocks it has seen mapped
// before, and the run measures page faults rather than the pools.
int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return tvbench::runWithRatios(argc, argv);
}
