// PentaDiagonalMatrix: five-diagonal storage, factorization and solve.
#include "pentadiagonalmatrix.h"

#include <algorithm>
#include <cmath>

#include "exception.h"

PentaDiagonalMatrix::PentaDiagonalMatrix(int n) { setZeroMatrix(n); }

// Clearing before the resize zeroes old values too. The storage holds 5n - 4 numbers, 11 for n =
// 3; a negative n gives an empty matrix.
void PentaDiagonalMatrix::setZeroMatrix(int n) {
    n_ = std::max(n, 0);
    a_.clear();
    a_.resize(n_ > 0 ? 5 * static_cast<size_t>(n_) - 4 : 0, 0.0);
}

void PentaDiagonalMatrix::setElementIfNotSmall(int row, int col, double x) {
    // A tiny value or NaN returns before the index tests and leaves the stored element unchanged.
    if (!(std::abs(x) > 2.220446049250313e-15)) return;
    if (row < 0 || row >= n_) QN_THROW("Tavrel_assertion_failure", "Row", row);
    if (col < row - 2 || col > row + 2) QN_THROW("Tavrel_assertion_failure", "Column", col);
    if (col < 0 || col >= n_) QN_THROW("Tavrel_assertion_failure", "Column", col);
    at(row, col) = x;
}

// Eliminates in place without row exchanges, so pivots must be nonzero. Multipliers replace the
// elements below the diagonal, and no fill leaves the band.
void PentaDiagonalMatrix::luFactorize() {
    for (int i = 0; i + 1 < n_; ++i) {
        const int w = std::min(2, n_ - 1 - i);
        const double pivot = at(i, i);
        for (int j = 1; j <= w; ++j) {
            const double m = at(i + j, i) / pivot;
            at(i + j, i) = m;
            for (int c = i + 1; c <= i + w; ++c) at(i + j, c) -= m * at(i, c);
        }
    }
}

// Needs luFactorize first. Forward elimination with the multipliers, then back substitution,
// overwrite b with the solution.
void PentaDiagonalMatrix::solve(double* b) const {
    for (int i = 0; i + 1 < n_; ++i) {
        b[i + 1] -= b[i] * at(i + 1, i);
        if (i + 2 < n_) b[i + 2] -= b[i] * at(i + 2, i);
    }
    for (int k = n_ - 1; k >= 0; --k) {
        b[k] /= at(k, k);
        if (k >= 1) b[k - 1] -= b[k] * at(k - 1, k);
        if (k >= 2) b[k - 2] -= b[k] * at(k - 2, k);
    }
}
