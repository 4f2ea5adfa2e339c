// Dense linear algebra of the stand-in array library over LAPACK.
#include "qnarray.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "exception.h"
#include "lapack.h"

namespace qnarray {

namespace {

// An extent as LAPACK's int, or "Array_too_large".
int lapackInt(std::uint64_t extent) {
    if (extent > static_cast<std::uint64_t>(INT_MAX)) QN_THROW("Array_too_large", "extent", extent);
    return static_cast<int>(extent);
}

void requireFinite(const double* data, std::uint64_t n, const char* what) {
    for (std::uint64_t i = 0; i < n; ++i)
        if (!std::isfinite(data[i])) QN_THROW("Array_non_finite_input", std::string(what) + " has a non-finite element");
}

void requireTolerance(double tol) {
    if (!(tol >= 0)) QN_THROW("Array_illegal_tolerance", "tol", tol);
}

[[noreturn]] void lapackFailure(int info, const char* routine) {
    QN_THROW("Array_lapack_failure", "info", info, routine);
}

// Runs dgesvd on work (m x n, column order, overwritten) after a workspace query. jobu and
// jobvt are LAPACK's job characters; u and vt must be large enough for them (ld at least 1).
int gesvd(char jobu, char jobvt, int m, int n, double* work, double* s, double* u, int ldu, double* vt, int ldvt) {
    const int lda = std::max(1, m);
    int info = 0;
    int lwork = -1;
    double query = 0;
    dgesvd_(&jobu, &jobvt, &m, &n, work, &lda, s, u, &ldu, vt, &ldvt, &query, &lwork, &info, 1, 1);
    if (info != 0) return info;
    lwork = std::max(1, static_cast<int>(query));
    std::vector<double> scratch(static_cast<std::size_t>(lwork));
    dgesvd_(&jobu, &jobvt, &m, &n, work, &lda, s, u, &ldu, vt, &ldvt, scratch.data(), &lwork, &info, 1, 1);
    return info;
}

// The singular values of the first cols columns of a (largest first) and, when u is given,
// the min(m, cols) leading left singular vectors as its columns (m rows each).
std::vector<double> singularValues(const Array<double, 2>& a, std::uint64_t cols, std::vector<double>* u) {
    const int m = lapackInt(a.extent(0));
    const int n = lapackInt(cols);
    const int k = std::min(m, n);
    std::vector<double> s(static_cast<std::size_t>(k));
    if (k == 0) {
        if (u) u->clear();
        return s;
    }
    std::vector<double> work(a.data(), a.data() + static_cast<std::size_t>(m) * n);
    double dummy = 0;
    if (u) u->assign(static_cast<std::size_t>(m) * k, 0.0);
    const int info = gesvd(u ? 'S' : 'N', 'N', m, n, work.data(), s.data(), u ? u->data() : &dummy, std::max(1, m),
                           &dummy, 1);
    if (info != 0) lapackFailure(info, "dgesvd");
    return s;
}

int countAbove(const std::vector<double>& s, double tol) {
    if (s.empty() || s.front() == 0) return 0;
    const double limit = tol * s.front();
    return static_cast<int>(std::count_if(s.begin(), s.end(), [limit](double v) { return v > limit; }));
}

}  // namespace

void initializeArray() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Older LAPACK builds compute their machine constants on first use and keep them;
        // asking for them here keeps that first use out of concurrent calls.
        for (const char c : {'E', 'S', 'B', 'P', 'N', 'R', 'M', 'U', 'L', 'O'}) dlamch_(&c, 1);
    });
}

int svd(const Array<double, 2>& a, Array<double, 1>& s, int mode) {
    if (mode != 3) QN_THROW("Array_unsupported_mode", "mode", mode, "svd computes singular values only (mode 3)");
    initializeArray();
    requireFinite(a.data(), a.size(), "svd input");
    const std::vector<double> values = singularValues(a, a.extent(1), nullptr);
    s.resize(static_cast<std::int64_t>(values.size()));
    std::copy(values.begin(), values.end(), s.data());
    return 0;
}

int rank(const Array<double, 2>& a, double tol) {
    requireTolerance(tol);
    initializeArray();
    requireFinite(a.data(), a.size(), "rank input");
    return countAbove(singularValues(a, a.extent(1), nullptr), tol);
}

int rank(const Array<double, 2>& a, double tol, double& deviation) {
    requireTolerance(tol);
    initializeArray();
    requireFinite(a.data(), a.size(), "rank input");
    const int r = countAbove(singularValues(a, a.extent(1), nullptr), tol);
    deviation = 0;
    const std::uint64_t m = a.extent(0);
    const std::uint64_t n = a.extent(1);
    if (m == 0 || n == 0) return r;
    // b minus its projection onto the numerically significant left singular vectors of the
    // other columns.
    std::vector<double> b(a.data() + (n - 1) * m, a.data() + n * m);
    std::vector<double> u;
    const std::vector<double> s = singularValues(a, n - 1, &u);
    const int basis = countAbove(s, tol);
    for (int j = 0; j < basis; ++j) {
        const double* uj = u.data() + static_cast<std::size_t>(j) * m;
        double c = 0;
        for (std::uint64_t i = 0; i < m; ++i) c += uj[i] * b[i];
        for (std::uint64_t i = 0; i < m; ++i) b[i] -= c * uj[i];
    }
    double sum = 0;
    for (double v : b) sum += v * v;
    deviation = std::sqrt(sum);
    return r;
}

}  // namespace qnarray
