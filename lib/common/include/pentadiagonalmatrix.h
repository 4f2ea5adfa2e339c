// PentaDiagonalMatrix: a banded matrix with five diagonals and its LU factorization without
// pivoting.
#pragma once

#include "qnvecalloc.h"
#include "tvutil_export.h"

// A square matrix of order n whose nonzero elements lie at most two columns from the
// diagonal. Row r, column c is stored at c + 4r of max(5n - 4, 0) doubles. Copies are
// independent. After luFactorize the storage holds the unit lower factor's multipliers
// below the diagonal and the upper factor on and above it.
class TVUTIL_API PentaDiagonalMatrix {
public:
    PentaDiagonalMatrix() = default;
    // Order n (negative counts as 0), all elements 0.
    explicit PentaDiagonalMatrix(int n);

    // Order n and all elements 0.
    void setZeroMatrix(int n);
    // Stores x at (row, col) when |x| > 2.220446049250313e-15; smaller values change
    // nothing and are not checked. Throws "Tavrel_assertion_failure" for a row outside
    // 0 .. n - 1, a column more than two from the row or a column outside 0 .. n - 1.
    void setElementIfNotSmall(int row, int col, double x);
    // Factorizes in place. A zero pivot gives non-finite values.
    void luFactorize();
    // Solves the factorized system in place; b holds n doubles.
    void solve(double* b) const;

private:
    double& at(int row, int col) { return a_[col + 4 * row]; }
    double at(int row, int col) const { return a_[col + 4 * row]; }

    int n_ = 0;
    qnvec::Vector<double> a_;
};
