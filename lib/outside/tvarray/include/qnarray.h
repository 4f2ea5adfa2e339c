// qnarray: the dense linear algebra of the array library over LAPACK and BLAS (singular
// values and vectors, numerical rank, norms, symmetric eigen decomposition, linear solves).
//
// Every routine may be called from several threads at once; each works on buffers of its own.
// Failures are qnbase::Exception with these keys (source "qnarray"):
//   "Array_unsupported_mode"  a mode or flag the routine does not know (parameter "mode")
//   "Array_size_mismatch"     arrays whose shapes do not fit together (the detail names them)
//   "Array_too_large"         an extent beyond LAPACK's 32-bit sizes (parameter "extent")
//   "Array_non_finite_input"  a NaN or infinite input value (the detail names the argument)
//   "Array_illegal_tolerance" a negative or NaN tolerance (parameter "tol")
//   "Array_singular_matrix"   linsolv met an exactly zero pivot (parameter "pivot", 1-based)
//   "Array_lapack_failure"    LAPACK reports a failure (parameter "info", the detail names the routine)
#pragma once

#include <complex>
#include <cstdint>

#include "array.h"
#include "tvarray_export.h"

namespace qnarray {

// Prepares the library (LAPACK's machine constants) once per process. Idempotent and
// thread-safe; every routine below calls it itself, so calling it first is optional.
TVARRAY_API void initializeArray();

// The singular values of the m x n matrix a, largest first, into s (resized to min(m, n)).
// mode must be 3 (values only); any other mode throws "Array_unsupported_mode". Returns 0; a
// non-finite element throws "Array_non_finite_input", a failure of LAPACK "Array_lapack_failure".
TVARRAY_API int svd(const Array<double, 2>& a, Array<double, 1>& s, int mode);

// The numerical rank of a: the number of singular values above tol times the largest one
// (tol is relative). 0 for a matrix without elements or with only zeros. tol must be a
// number >= 0, else "Array_illegal_tolerance"; non-finite elements throw as for svd.
TVARRAY_API int rank(const Array<double, 2>& a, double tol);

// The rank of a as above, and in deviation the Euclidean distance of a's last column from
// the span of its other columns: |b - P b| with b the last column and P the orthogonal
// projector onto the left singular vectors of the other columns whose singular values exceed
// tol times their largest one (the residual of a least-squares fit of b by the other columns
// with that relative cut-off). For a single column the deviation is that column's length, for
// a matrix without elements 0.
TVARRAY_API int rank(const Array<double, 2>& a, double tol, double& deviation);

// The singular value decomposition a = U diag(s) Vt of the m x n matrix a by LAPACK's dgesvd,
// computed on a copy of a; k = min(m, n). s is resized to k (largest first). jobu chooses U:
// 'A' all m left singular vectors (U resized to m x m), 'S' the first k (m x k), 'N' none (U
// untouched); jobvt chooses Vt alike: 'A' n x n, 'S' the first k rows (k x n), 'N' untouched.
// Returns LAPACK's info: 0 on success, -1 (-2) for a job character other than 'A', 'S' or
// 'N' in jobu (jobvt), -5 when a has a non-finite element (nothing is computed then), and
// dgesvd's positive count of unconverged superdiagonals. flag is reserved and must be 0
// (else "Array_unsupported_mode"); extents beyond 32 bits throw "Array_too_large".
TVARRAY_API int svd(char jobu, char jobvt, const Array<double, 2>& a, Array<double, 2>& u, Array<double, 1>& s,
                    Array<double, 2>& vt, int flag);

// The Euclidean norm of data[0 .. n), scaled so that it neither overflows nor underflows
// where the result is representable (as BLAS dnrm2). 0 for n <= 0; NaN and infinities
// propagate as in the plain sum.
TVARRAY_API double norm(const double* data, std::int64_t n);

// The dot product of x[0 .. n) and y[0 .. n); 0 for n <= 0.
TVARRAY_API double dot(const double* x, const double* y, std::int64_t n);

// The eigen decomposition of a real symmetric n x n matrix by LAPACK's dsyev, n being the
// size of values. input holds the matrix in column order, input[i + j n] = A(i, j); only the
// lower triangle (i >= j, the upper one in row order) is read, and input must have at least
// n^2 elements. values receives the eigenvalues ascending; vectors, which must be n x n,
// receives the orthonormal eigenvectors as its columns, column j for values(j). doubles and
// ints are not used. Returns 0. A short input or vectors of another shape throw
// "Array_size_mismatch", a non-finite element of the lower triangle "Array_non_finite_input",
// a failure to converge "Array_lapack_failure".
TVARRAY_API int eig(const Array<double, 1>& input, Array<double, 1>& values, Array<double, 2>& vectors,
                    const Array<double, 1>& doubles, const Array<int, 1>& ints);

// Solves A X = B in place by LU decomposition with partial pivoting (LAPACK's dgesv, zgesv):
// a (n x n) becomes its LU factors and b (n x k) the solution X. flag 2 (a general matrix) is
// the only one; others throw "Array_unsupported_mode". A non-square a or a b without n rows
// throws "Array_size_mismatch", a non-finite element "Array_non_finite_input" (both before
// anything is changed), an exactly singular a "Array_singular_matrix" with the 1-based pivot
// (a then holds the partial factors, b is unchanged). Returns 0.
TVARRAY_API int linsolv(Array<double, 2>& a, Array<double, 2>& b, int flag);
TVARRAY_API int linsolv(Array<std::complex<double>, 2>& a, Array<std::complex<double>, 2>& b, int flag);

}  // namespace qnarray
