// Sizing and partitioning of parallel loops, and the helpers that run them over OpenMP.
#include "parallel.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "threadcount.h"

namespace qnbase {

namespace {

constexpr uint64_t minParallelWork = 10000;
constexpr int maxThreads = 1024;

// The cap of the innermost ScopedTeamSize of this thread, 0 for none.
thread_local int teamCap = 0;

// AVAILABLETHREADS() under this thread's cap.
int availableForLoops() {
    const int available = AVAILABLETHREADS();
    return teamCap > 0 ? std::min(available, teamCap) : available;
}

// Binds the OpenMP threads once per process, at the first Parallel; the count is never 0.
void bindOnce() {
    static const int bound = NODELOCK();
    (void)bound;
}

// The plain partition of n items for thread t of `threads`.
void plainRange(uint64_t n, int64_t t, int64_t threads, uint64_t blockMin, bool spread, uint64_t& begin,
                uint64_t& end) {
    if (n == 0) {
        begin = end = 0;
        return;
    }
    threads = std::max<int64_t>(threads, 1);
    const uint64_t s = std::max<uint64_t>({blockMin, n / static_cast<uint64_t>(threads), 1});
    const int64_t e =
        std::clamp<int64_t>(static_cast<int64_t>(std::min<uint64_t>(n / s, uint64_t(threads))), 1, threads);
    int64_t j = t;
    int64_t jp = -1;
    if (spread && e != threads) {
        j = (e * t) / threads;
        if (t > 0)
            jp = (e * (t - 1)) / threads;
    }
    const uint64_t ju = static_cast<uint64_t>(std::max<int64_t>(j, 0));
    begin = ju * s;
    end = (ju + 1) * s;
    const uint64_t r = n - static_cast<uint64_t>(e) * s;
    if (r > 0) {
        const uint64_t eu = static_cast<uint64_t>(e);
        const uint64_t h = (r - 1) / eu + 1;
        const uint64_t l = r / h;
        const uint64_t left = r - l * h;
        begin += std::min(l, ju) * h;
        end += std::min(l, ju + 1) * h;
        if (ju > l)
            begin += left;
        if (ju >= l)
            end += left;
    }
    end = std::min(end, n);
    if (j == jp)
        begin = end;
    else
        begin = std::min(begin, end);
}

uint64_t firstAtLeast(const uint64_t* first, const uint64_t* last, const uint64_t* base, uint64_t value) {
    return static_cast<uint64_t>(std::lower_bound(first, last, value) - base);
}

// The first failure of one region; any thread may offer, the master rethrows.
class RegionFailure {
public:
    void offer(std::exception_ptr e) {
#pragma omp critical(qnbase_region_failure)
        {
            if (!failure_)
                failure_ = std::move(e);
        }
    }
    void rethrow() {
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    std::exception_ptr failure_;
};

// Runs at the end of every piece of work a worker has taken: the place where a worker
// gives back per-thread attachments before the region ends.
void afterWorkPiece() {}

// Runs body on [begin, end) and records its failure; false when it failed.
bool runPiece(const RangeBody& body, uint64_t begin, uint64_t end, RegionFailure& failure) {
    bool ok = true;
    try {
        if (begin < end)
            body(begin, end);
    } catch (...) {
        failure.offer(std::current_exception());
        ok = false;
    }
    afterWorkPiece();
    return ok;
}

// Runs body on the piece [b, e) that partition(p, thread, threads, b, e) gives each thread of
// a team sized for workSize; the first failure is rethrown once the team has finished.
template <class Partition>
void runPartitioned(uint64_t workSize, const RangeBody& body, Partition partition) {
    Parallel p;
    p.setNumberThreads(workSize);
    RegionFailure failure;
#pragma omp parallel if (p.isParallelizable(workSize)) num_threads(p.getNumberThreads())
    {
        uint64_t b = 0;
        uint64_t e = 0;
        partition(p, omp_get_thread_num(), omp_get_num_threads(), b, e);
        runPiece(body, b, e, failure);
    }
    failure.rethrow();
}

} // namespace

namespace detail {

int numberBlocks(int threads) {
    int a = 1;
    if (threads >= 2) {
        a = static_cast<int>(34.62468098133512 * std::log(static_cast<double>(threads)) - 32 + 0.1);
        if (a > threads)
            a = threads * std::min(a / threads, 4);
    }
    return std::max(a, 16);
}

int threadsForWork(uint64_t work, int available) {
    if (work < minParallelWork || available < 2)
        return 1;
    return std::min(available, maxThreads);
}

} // namespace detail

Parallel::Parallel() : impl_(std::make_shared<detail::ParallelImpl>()) {
    bindOnce();
    impl_->threads = availableForLoops();
}

ScopedTeamSize::ScopedTeamSize(int threads) : previous_(teamCap) {
    teamCap = std::max(threads, 1);
}

ScopedTeamSize::~ScopedTeamSize() {
    teamCap = previous_;
}

int Parallel::getNumberThreads() const {
    return impl_->threads;
}
int Parallel::getNumberCPUs() const {
    return AVAILABLETHREADS();
}
int Parallel::getPID() const {
    return omp_get_thread_num();
}
bool Parallel::getParallelOff() const {
    return impl_->parallelOff;
}
void Parallel::setParallelOff(bool off) {
    impl_->parallelOff = off;
}

bool Parallel::isParallelizable(uint64_t work) const {
    return work >= minParallelWork && availableForLoops() >= 2;
}

void Parallel::setNumberThreads(uint64_t work) {
    impl_->threads = detail::threadsForWork(work, availableForLoops());
}

void Parallel::setBlockSizeMin(uint64_t blockSizeMin, bool spread) {
    impl_->blockSizeMin = blockSizeMin;
    impl_->spread = spread;
}

int Parallel::getNumberBlocks() const {
    return detail::numberBlocks(impl_->threads);
}

void Parallel::optimalWork(uint64_t n, uint64_t& begin, uint64_t& end) const {
    optimalWork(n, omp_get_thread_num(), impl_->threads, begin, end);
}

void Parallel::optimalWork(uint64_t n, int thread, uint64_t& begin, uint64_t& end) const {
    optimalWork(n, thread, impl_->threads, begin, end);
}

void Parallel::optimalWork(uint64_t n, int thread, int threads, uint64_t& begin, uint64_t& end) const {
    plainRange(n, thread, threads, impl_->blockSizeMin, impl_->spread, begin, end);
}

void Parallel::optimalWork(uint64_t count, uint64_t totalWork, const uint64_t* offsets, uint64_t& begin,
                           uint64_t& end) const {
    optimalWork(count, totalWork, omp_get_thread_num(), impl_->threads, offsets, begin, end);
}

void Parallel::optimalWork(uint64_t count, uint64_t totalWork, int thread, const uint64_t* offsets,
                           uint64_t& begin, uint64_t& end) const {
    optimalWork(count, totalWork, thread, impl_->threads, offsets, begin, end);
}

void Parallel::optimalWork(uint64_t count, uint64_t totalWork, int thread, int threads,
                           const uint64_t* offsets, uint64_t& begin, uint64_t& end) const {
    if (totalWork == 0) {
        // No work to weigh the items by: the first thread takes them all.
        begin = thread == 0 ? 0 : count;
        end = count;
        return;
    }
    uint64_t wb = 0;
    uint64_t we = 0;
    optimalWork(totalWork, thread, threads, wb, we);
    const uint64_t* last = offsets + count;
    if (wb == we) {
        begin = end = (we == totalWork) ? count : firstAtLeast(offsets, last, offsets, we);
        return;
    }
    begin = (wb == 0) ? 0 : firstAtLeast(offsets, last, offsets, wb);
    end = (we == totalWork) ? count : firstAtLeast(offsets + begin, last, offsets, we);
}

void parallelFor(uint64_t n, RangeBody body) {
    parallelFor(n, n, body);
}

void parallelFor(uint64_t n, uint64_t workSize, RangeBody body) {
    runPartitioned(workSize, body, [n](Parallel& p, int thread, int threads, uint64_t& b, uint64_t& e) {
        p.optimalWork(n, thread, threads, b, e);
    });
}

bool inParallelRegion() { return omp_in_parallel() != 0; }

void parallelForBlocks(uint64_t n, uint64_t blockSize, uint64_t workSize, RangeBody body) {
    blockSize = std::max<uint64_t>(blockSize, 1);
    const uint64_t blocks = n / blockSize + (n % blockSize != 0 ? 1 : 0);
    Parallel p;
    p.setNumberThreads(workSize);
    RegionFailure failure;
#pragma omp parallel if (p.isParallelizable(workSize)) num_threads(p.getNumberThreads())
    {
        bool ok = true;
#pragma omp for schedule(dynamic, 1) nowait
        for (uint64_t k = 0; k < blocks; ++k) {
            if (!ok)
                continue;
            const uint64_t b = k * blockSize;
            ok = runPiece(body, b, std::min(n, b + blockSize), failure);
        }
    }
    failure.rethrow();
}

void parallelForWeighted(uint64_t count, uint64_t totalWork, const uint64_t* offsets, RangeBody body) {
    runPartitioned(totalWork, body, [=](Parallel& p, int thread, int threads, uint64_t& b, uint64_t& e) {
        p.optimalWork(count, totalWork, thread, threads, offsets, b, e);
    });
}

} // namespace qnbase
