// Dense linear algebra of the stand-in array library over LAPACK.
#include "qnarray.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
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

bool allFinite(const double* data, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i)
        if (!std::isfinite(data[i])) return false;
    return true;
}

void requireFinite(const double* data, std::uint64_t n, const char* what) {
    if (!allFinite(data, n)) QN_THROW("Array_non_finite_input", std::string(what) + " has a non-finite element");
}

void requireFinite(const std::complex<double>* data, std::uint64_t n, const char* what) {
    requireFinite(reinterpret_cast<const double*>(data), 2 * n, what);
}

void requireSquare(std::uint64_t rows, std::uint64_t cols, const char* what) {
    if (rows != cols)
        QN_THROW("Array_size_mismatch", std::string(what) + " is " + std::to_string(rows) + " x " +
                                            std::to_string(cols) + ", a square matrix is needed");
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
    deviation = norm(b.data(), static_cast<std::int64_t>(b.size()));
    return r;
}

int svd(char jobu, char jobvt, const Array<double, 2>& a, Array<double, 2>& u, Array<double, 1>& s,
        Array<double, 2>& vt, int flag) {
    if (flag != 0) QN_THROW("Array_unsupported_mode", "mode", flag, "svd with job characters takes flag 0");
    const auto known = [](char job) { return job == 'A' || job == 'S' || job == 'N'; };
    if (!known(jobu)) return -1;
    if (!known(jobvt)) return -2;
    initializeArray();
    const int m = lapackInt(a.extent(0));
    const int n = lapackInt(a.extent(1));
    const int k = std::min(m, n);
    if (!allFinite(a.data(), a.size())) return -5;
    const int uCols = jobu == 'A' ? m : k;
    const int vtRows = jobvt == 'A' ? n : k;
    if (jobu != 'N') u.resize(m, uCols);
    if (jobvt != 'N') vt.resize(vtRows, n);
    s.resize(k);
    if (k == 0) {
        // Nothing to decompose: any orthogonal basis completes the empty one.
        if (jobu == 'A') {
            u.fill(0);
            for (int i = 0; i < m; ++i) u(i, i) = 1;
        }
        if (jobvt == 'A') {
            vt.fill(0);
            for (int i = 0; i < n; ++i) vt(i, i) = 1;
        }
        return 0;
    }
    std::vector<double> work(a.data(), a.data() + a.size());
    double dummy = 0;
    return gesvd(jobu, jobvt, m, n, work.data(), s.data(), jobu == 'N' ? &dummy : u.data(), jobu == 'N' ? 1 : m,
                 jobvt == 'N' ? &dummy : vt.data(), jobvt == 'N' ? 1 : std::max(1, vtRows));
}

double norm(const double* data, std::int64_t n) {
    if (n <= 0) return 0;
    double largest = 0;
    bool nan = false;
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = std::fabs(data[i]);
        nan |= v != v;
        largest = std::max(largest, v);
    }
    if (nan) return std::numeric_limits<double>::quiet_NaN();
    if (largest == 0 || std::isinf(largest)) return largest;
    // Squares of values within [2^-400, 2^400] neither overflow nor lose what matters; outside
    // that range the values are divided by the largest one first.
    double sum = 0;
    if (largest > 0x1p-400 && largest < 0x1p400) {
        for (std::int64_t i = 0; i < n; ++i) sum += data[i] * data[i];
        return std::sqrt(sum);
    }
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = data[i] / largest;
        sum += v * v;
    }
    return largest * std::sqrt(sum);
}

double dot(const double* x, const double* y, std::int64_t n) {
    double sum = 0;
    for (std::int64_t i = 0; i < n; ++i) sum += x[i] * y[i];
    return sum;
}

int eig(const Array<double, 1>& input, Array<double, 1>& values, Array<double, 2>& vectors, const Array<double, 1>&,
        const Array<int, 1>&) {
    const std::uint64_t n = values.size();
    const int ni = lapackInt(n);
    if (input.size() / std::max<std::uint64_t>(n, 1) < n)
        QN_THROW("Array_size_mismatch", "eig input has " + std::to_string(input.size()) + " elements, " +
                                            std::to_string(n) + " x " + std::to_string(n) + " are needed");
    if (vectors.extent(0) != n || vectors.extent(1) != n)
        QN_THROW("Array_size_mismatch", "eig vectors are " + std::to_string(vectors.extent(0)) + " x " +
                                            std::to_string(vectors.extent(1)) + ", " + std::to_string(n) +
                                            " x " + std::to_string(n) + " are needed");
    for (std::uint64_t j = 0; j < n; ++j) requireFinite(input.data() + j * n + j, n - j, "eig input");
    if (n == 0) return 0;
    initializeArray();
    std::copy(input.data(), input.data() + n * n, vectors.data());
    const char jobz = 'V';
    const char uplo = 'L';
    int info = 0;
    int lwork = -1;
    double query = 0;
    dsyev_(&jobz, &uplo, &ni, vectors.data(), &ni, values.data(), &query, &lwork, &info, 1, 1);
    if (info == 0) {
        lwork = std::max(1, static_cast<int>(query));
        std::vector<double> scratch(static_cast<std::size_t>(lwork));
        dsyev_(&jobz, &uplo, &ni, vectors.data(), &ni, values.data(), scratch.data(), &lwork, &info, 1, 1);
    }
    if (info != 0) lapackFailure(info, "dsyev");
    return 0;
}

namespace {

template <class T, class Solver>
int solveGeneral(Array<T, 2>& a, Array<T, 2>& b, int flag, Solver solver, const char* routine) {
    if (flag != 2) QN_THROW("Array_unsupported_mode", "mode", flag, "linsolv solves general systems (flag 2)");
    requireSquare(a.extent(0), a.extent(1), "linsolv matrix");
    const std::uint64_t n = a.extent(0);
    if (b.extent(0) != n)
        QN_THROW("Array_size_mismatch", "linsolv right-hand side has " + std::to_string(b.extent(0)) + " rows, " +
                                            std::to_string(n) + " are needed");
    const int ni = lapackInt(n);
    const int nrhs = lapackInt(b.extent(1));
    requireFinite(a.data(), a.size(), "linsolv matrix");
    requireFinite(b.data(), b.size(), "linsolv right-hand side");
    if (n == 0) return 0;
    initializeArray();
    std::vector<int> pivots(n);
    int info = 0;
    solver(&ni, &nrhs, a.data(), &ni, pivots.data(), b.data(), &ni, &info);
    if (info > 0) QN_THROW("Array_singular_matrix", "pivot", info, routine);
    if (info != 0) lapackFailure(info, routine);
    return 0;
}

}  // namespace

int linsolv(Array<double, 2>& a, Array<double, 2>& b, int flag) { return solveGeneral(a, b, flag, dgesv_, "dgesv"); }

int linsolv(Array<std::complex<double>, 2>& a, Array<std::complex<double>, 2>& b, int flag) {
    return solveGeneral(a, b, flag, zgesv_, "zgesv");
}

}  // namespace qnarray
