// qnarray: the dense linear algebra of the array library over LAPACK (singular values,
// numerical rank).
//
// Every routine may be called from several threads at once; each works on buffers of its own.
// Failures are qnbase::Exception with these keys (source "qnarray"):
//   "Array_unsupported_mode"  a mode or flag the routine does not know (parameter "mode")
//   "Array_size_mismatch"     arrays whose shapes do not fit together (the detail names them)
//   "Array_too_large"         an extent beyond LAPACK's 32-bit sizes (parameter "extent")
//   "Array_non_finite_input"  a NaN or infinite input value (the detail names the argument)
//   "Array_illegal_tolerance" a negative or NaN tolerance (parameter "tol")
//   "Array_lapack_failure"    LAPACK reports a failure (parameter "info", the detail names the routine)
#pragma once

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

}  // namespace qnarray
