// Small-object allocation from 8 threads under the process's ITBB_LEVEL against glibc malloc.
#include <cstddef>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include <oneapi/tbb/scalable_allocator.h>

#include "qnvecalloc.h"

namespace {

constexpr int kBatch = 64;

// Cycles through seven sizes from 16 to 64 bytes: i = 0 gives 16, i = 6 gives 64 and i = 7 is back
// at 16.
std::size_t sizeOf(int i) { return 16 + static_cast<std::size_t>(i % 7) * 8; }

// Allocates a batch of small blocks and releases them, as containers of small nodes do.
void BM_GlobalNew(benchmark::State& state) {
    // Local to the call, so each of the 8 threads releases only blocks it allocated itself.
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = ::operator new(sizeOf(i));
        // Keeps the compiler from seeing the allocations as unused and removing them with their
        // releases.
        benchmark::ClobberMemory();
        for (int i = 0; i < kBatch; ++i) ::operator delete(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    // Counters are summed over the threads; kAvgThreads divides the sum again, so level 2 on 8
    // threads shows 2 and not 16.
    state.counters["level"] = benchmark::Counter(qnvec::tbbLevel(), benchmark::Counter::kAvgThreads);
}

void BM_VectorStorage(benchmark::State& state) {
    void* blocks[kBatch];
    for (auto _ : state) {
        // The second argument is the same here and in freeStorage, so keep the two in step.
        for (int i = 0; i < kBatch; ++i) blocks[i] = qnvec::allocStorage(sizeOf(i), 2);
        benchmark::ClobberMemory();
        for (int i = 0; i < kBatch; ++i) qnvec::freeStorage(blocks[i], 2);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_GlibcMalloc(benchmark::State& state) {
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = std::malloc(sizeOf(i));
        benchmark::ClobberMemory();
        for (int i = 0; i < kBatch; ++i) std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The scalable allocator called directly, without the policy's level check and safe free.
void BM_ScalableDirect(benchmark::State& state) {
    void* blocks[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = scalable_malloc(sizeOf(i));
        benchmark::ClobberMemory();
        for (int i = 0; i < kBatch; ++i) scalable_free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Wall-clock time gives the throughput of the 8 threads together. The same thread count in all
// four rows keeps them comparable.
BENCHMARK(BM_GlibcMalloc)->Threads(8)->UseRealTime();
BENCHMARK(BM_ScalableDirect)->Threads(8)->UseRealTime();
BENCHMARK(BM_GlobalNew)->Threads(8)->UseRealTime();
BENCHMARK(BM_VectorStorage)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
