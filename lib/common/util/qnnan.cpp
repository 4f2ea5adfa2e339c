// The scan of double and complex arrays for NaN and infinite values.
#include "qnnan.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "parallel.h"

namespace {

constexpr std::uint64_t kBlockValues = 10000;

// Values are summed in groups so that the test runs once per group. A sum that is not
// finite is either caused by a NaN or infinite value or by finite values that overflow;
// the group is then tested value by value so that finite data is never reported.
bool groupHit(const double* v, std::size_t len) noexcept {
    double sum = 0.0;
    for (std::size_t i = 0; i < len; ++i) sum += v[i];
    if (!qnIsNaNorInf(sum)) return false;
    for (std::size_t i = 0; i < len; ++i)
        if (qnIsNaNorInf(v[i])) return true;
    return false;
}

// Scans len doubles in groups of group doubles; stops at the first hit when stopEarly.
bool scanRange(const double* v, std::size_t len, std::size_t group, bool stopEarly) noexcept {
    bool hit = false;
    std::size_t g = 0;
    if (group == 8) {
        for (; g + 8 <= len; g += 8) {
            double sum = v[g] + v[g + 1] + v[g + 2] + v[g + 3] + v[g + 4] + v[g + 5] + v[g + 6] + v[g + 7];
            if (qnIsNaNorInf(sum) && groupHit(v + g, 8)) {
                hit = true;
                if (stopEarly) return true;
            }
        }
    } else {
        for (; g + group <= len; g += group) {
            if (groupHit(v + g, group)) {
                hit = true;
                if (stopEarly) return true;
            }
        }
    }
    if (g < len && groupHit(v + g, len - g)) hit = true;
    return hit;
}

// n elements of width doubles each (1 for double, 2 for complex), grouped by 8 elements and
// scanned in blocks of kBlockValues elements shared among the threads of a parallel loop.
int scan(const double* v, std::uint64_t n, std::size_t width) noexcept {
    if (n == 0) return 0;
    const std::size_t group = 8 * width;
    const std::uint64_t totalDoubles = n * width;
    const std::uint64_t blockDoubles = kBlockValues * width;
    const std::uint64_t nBlocks = (n + kBlockValues - 1) / kBlockValues;
    // One block is scanned on the calling thread, without setting up a parallel loop: that
    // set-up costs more than scanning a few values.
    if (nBlocks == 1) return scanRange(v, totalDoubles, group, true) ? 1 : 0;
    std::atomic<bool> hit{false};
    qnbase::parallelFor(nBlocks, n, [&](std::uint64_t b, std::uint64_t e) {
        const std::uint64_t begin = b * blockDoubles;
        const std::uint64_t end = std::min(e * blockDoubles, totalDoubles);
        if (scanRange(v + begin, end - begin, group, true)) hit.store(true, std::memory_order_relaxed);
    });
    return hit.load() ? 1 : 0;
}

}  // namespace

int anyNaNorInf(const double* values, std::uint64_t n) noexcept { return scan(values, n, 1); }

int anyNaNorInf(const std::complex<double>* values, std::uint64_t n) noexcept {
    // std::complex<double> is laid out as two doubles, real part first.
    return scan(reinterpret_cast<const double*>(values), n, 2);
}

int anyNaNorInf(const qnvec::Vector<double>& values) noexcept {
    return values.empty() ? 0 : anyNaNorInf(values.data(), values.size());
}

int anyNaNorInf(const qnvec::Vector<std::complex<double>>& values) noexcept {
    return values.empty() ? 0 : anyNaNorInf(values.data(), values.size());
}
