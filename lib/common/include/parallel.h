// qnbase::Parallel, which sizes and partitions parallel loops, and the parallel-loop helpers
// that run a loop over OpenMP threads and rethrow the first failure of a worker.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "tvutil_export.h"

namespace qnbase {

namespace detail {

// The state behind a Parallel, shared by its copies.
struct ParallelImpl {
    bool parallelOff = false;
    int32_t threads = 1;
    uint64_t blockSizeMin = 1;
    bool spread = false;
};

// The number of work blocks for a thread count (see Parallel::getNumberBlocks).
TVUTIL_API int numberBlocks(int threads);

// The thread count for a work size with `available` threads (see Parallel::setNumberThreads).
TVUTIL_API int threadsForWork(uint64_t work, int available);

} // namespace detail

// Decides whether a loop runs in parallel, on how many threads and in how many blocks, and
// which sub-range of the work a thread takes. Copies share one state. The first Parallel
// constructed in the process binds the OpenMP threads to processors when asked to by the
// environment (NODELOCK).
class TVUTIL_API Parallel {
public:
    // Thread count AVAILABLETHREADS() (capped by a ScopedTeamSize of the calling thread),
    // parallel-off false, minimum block size 1, no spread.
    Parallel();
    Parallel(const Parallel& other) = default;
    Parallel(Parallel&& other) noexcept = default;
    Parallel& operator=(const Parallel& other) = default;
    Parallel& operator=(Parallel&& other) noexcept = default;
    ~Parallel() = default;

    int getNumberThreads() const;
    // AVAILABLETHREADS().
    int getNumberCPUs() const;
    // The calling thread's number in the current OpenMP team, 0 outside a parallel region.
    int getPID() const;
    // A flag kept for callers; nothing here consults it.
    bool getParallelOff() const;
    void setParallelOff(bool off);

    // True exactly when work is at least 10000 and AVAILABLETHREADS() is at least 2 (it is
    // 1 inside an active parallel region, so nested loops run serially), both capped by a
    // ScopedTeamSize of the calling thread.
    bool isParallelizable(uint64_t work) const;
    // Thread count 1 for work below 10000 or fewer than 2 available threads, else the
    // available threads (capped by a ScopedTeamSize of the calling thread) capped at 1024.
    void setNumberThreads(uint64_t work);
    // Minimum number of items of a thread's range; with spread, when there are fewer blocks
    // than threads, the blocks go to threads spread over the whole team.
    void setBlockSizeMin(uint64_t blockSizeMin, bool spread);
    // Number of work blocks for the thread count: max(16, about 24 * log2(threads) - 32),
    // at most 4 per thread.
    int getNumberBlocks() const;

    // The half-open range [begin, end) of items 0..n-1 that a thread takes; every item lands
    // in exactly one thread's range. Without thread, the caller's OpenMP thread number;
    // without a thread count, this object's. A thread count below 1 counts as 1.
    void optimalWork(uint64_t n, uint64_t& begin, uint64_t& end) const;
    void optimalWork(uint64_t n, int thread, uint64_t& begin, uint64_t& end) const;
    void optimalWork(uint64_t n, int thread, int threads, uint64_t& begin, uint64_t& end) const;
    // The range of items 0..count-1 of a weighted loop: offsets holds count non-decreasing
    // entries, entry i being the start of item i within totalWork. Each item goes to the
    // thread whose share of the work holds its start; the last such thread takes the items
    // that start at or beyond totalWork. With totalWork 0, thread 0 takes every item. The
    // offsets are not checked.
    void optimalWork(uint64_t count, uint64_t totalWork, const uint64_t* offsets, uint64_t& begin,
                     uint64_t& end) const;
    void optimalWork(uint64_t count, uint64_t totalWork, int thread, const uint64_t* offsets, uint64_t& begin,
                     uint64_t& end) const;
    void optimalWork(uint64_t count, uint64_t totalWork, int thread, int threads, const uint64_t* offsets,
                     uint64_t& begin, uint64_t& end) const;

private:
    std::shared_ptr<detail::ParallelImpl> impl_;
};

// While it lives, every Parallel made on the constructing thread, and so every parallel-loop
// helper called there, sizes its team with at most `threads` threads (values below 1 count as 1)
// instead of AVAILABLETHREADS(), which keeps its answer: benches and tests that compare team
// sizes within one process use it. Other threads are unaffected; scopes nest and the innermost
// holds. Destroy it on the thread that made it.
class TVUTIL_API ScopedTeamSize {
public:
    explicit ScopedTeamSize(int threads);
    ~ScopedTeamSize();
    ScopedTeamSize(const ScopedTeamSize&) = delete;
    ScopedTeamSize& operator=(const ScopedTeamSize&) = delete;

private:
    int previous_;
};

// A non-owning reference to a callable taking a half-open item range (begin, end); the
// callable must outlive the call it is passed to.
class RangeBody {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RangeBody>>>
    RangeBody(F&& f) // NOLINT: implicit by design, so lambdas pass directly
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, uint64_t b, uint64_t e) {
              (*static_cast<std::remove_reference_t<F>*>(o))(b, e);
          }) {}

    void operator()(uint64_t begin, uint64_t end) const { call_(object_, begin, end); }

private:
    void* object_;
    void (*call_)(void*, uint64_t, uint64_t);
};

// The parallel-loop helpers. Each runs body on ranges that together cover the items
// exactly once, in an OpenMP region when Parallel::isParallelizable(workSize) allows it and
// on the calling thread otherwise (so always serially inside an active region). A call of
// body that throws ends the work of its thread; the first failure of the region (any
// exception type, unchanged) is thrown on the calling thread once the region has ended.
// Each call has its own failure store: concurrent or later loops never see its failures.

// Each thread takes one contiguous range of the plain partition (static schedule).
TVUTIL_API void parallelFor(uint64_t n, uint64_t workSize, RangeBody body);
// The same with the item count as the work size.
TVUTIL_API void parallelFor(uint64_t n, RangeBody body);
// Consecutive blocks of blockSize items (the last may be shorter), handed out one at a time
// to the threads (dynamic schedule). A blockSize of 0 counts as 1.
TVUTIL_API void parallelForBlocks(uint64_t n, uint64_t blockSize, uint64_t workSize, RangeBody body);
// Each thread takes the range of the weighted partition (see Parallel::optimalWork with
// offsets); the total work is the work size.
TVUTIL_API void parallelForWeighted(uint64_t count, uint64_t totalWork, const uint64_t* offsets,
                                    RangeBody body);
// True on a thread of an active parallel region (a team of two or more threads).
TVUTIL_API bool inParallelRegion();

} // namespace qnbase
