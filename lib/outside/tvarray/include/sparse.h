// Sparse, the sparse matrix of the outside array library (stand-in), and Vector, its dense
// companion.
//
// Failures are qnbase::Exception with these keys (source "sparse"):
//   "Array_size_mismatch"     a negative size, an entry or index outside the matrix, operands
//                             whose shapes do not fit together, lists of unequal length (the
//                             detail names what disagrees)
//   "Array_unsupported_mode"  a storage form, transpose mode, product mode or flag the library
//                             does not know (parameter "mode")
#pragma once

#include <atomic>
#include <complex>
#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "array.h"
#include "qnvecalloc.h"
#include "tvarray_export.h"

namespace qnvec {
class TvBoolVector;
}

// n values, all 0 at construction: real, or complex with a second array of imaginary parts of
// the same length. Copies are independent. Default visibility: vectors travel between
// libraries. The sparse operations take real vectors only ("Array_unsupported_mode" for a
// complex one).
class TVARRAY_API Vector {
public:
    // An empty real vector.
    Vector();
    // n zeros, with n imaginary zeros when complex; a negative n throws "Array_size_mismatch".
    Vector(int n, bool complex);

    bool isReal() const noexcept { return real_; }
    // The number of values.
    std::int64_t getLength() const noexcept { return static_cast<std::int64_t>(values_.extent(0)); }
    // Value j as a complex number (imaginary part 0 for a real vector); j outside
    // [0, getLength()) throws "Array_size_mismatch".
    std::complex<double> getComplex(std::int64_t j) const;

    // The real parts, read and written in place.
    Array<double, 1>& getdArr() { return values_; }
    const Array<double, 1>& getdArr() const { return values_; }
    // The imaginary parts, read and written in place: as many as real parts for a complex
    // vector, none for a real one.
    Array<double, 1>& getdArrImag() { return imag_; }
    const Array<double, 1>& getdArrImag() const { return imag_; }

private:
    Array<double, 1> values_;
    Array<double, 1> imag_;
    bool real_ = true;
};

// An m by n matrix of doubles stored by compressed columns. The storage is canonical at all
// times: the entries of column j are getRow()[k], getDoubleVal()[k] for k in [getColPtr()[j],
// getColPtr()[j + 1]), with strictly increasing rows, so that there is one entry per stored
// position. A stored entry may hold the value 0: sums, products and sign keep every position
// that an operand stored; only clear, zeroCols and subMatrix drop entries.
//
// A matrix is real or complex. A complex one stores each value as an interleaved (real,
// imaginary) pair (getDcmplxVal: 2 nnz doubles). Only copying, convertToCol, the index and
// value getters, clear, format and addMat take a complex matrix; every other operation
// throws "Array_unsupported_mode" for a complex operand. Assembly (triplets, eye, zeros
// without the complex flag, concatenation) makes a real matrix.
//
// Copies are independent values; they share their arrays until one of them changes, so a copy
// costs no copy of the entries. The pointers of getColPtr, getRow and getDoubleVal stay valid
// until the matrix changes. Default visibility: matrices are held in boost::any values and cast
// in other libraries.
class TVARRAY_API Sparse {
public:
    using IndexVector = qnvec::Vector<std::uint64_t>;
    using IntVector = qnvec::Vector<int>;
    using DoubleVector = qnvec::Vector<double>;

    // A 0 by 0 matrix.
    Sparse();
    // An m by n matrix without entries; negative sizes count as 0.
    Sparse(int m, int n);
    Sparse(const Sparse& other);
    Sparse(Sparse&& other) noexcept;
    Sparse& operator=(const Sparse& other);
    Sparse& operator=(Sparse&& other) noexcept;
    ~Sparse();

    int getM() const { return m_; }
    int getN() const { return n_; }
    // The number of stored entries.
    std::uint64_t getNnz() const { return s_->colPtr.back(); }
    bool isReal() const noexcept { return real_; }
    // n + 1 column starts (64-bit entries): column j holds entries [colPtr[j], colPtr[j + 1]).
    const std::uint64_t* getColPtr() const { return s_->colPtr.data(); }
    // The row of every stored entry (32-bit ints), column by column.
    const int* getRow() const { return s_->row.data(); }
    // The nnz values of a real matrix, in the order of getRow; "Array_unsupported_mode" for a
    // complex one.
    const double* getDoubleVal() const;
    // The 2 nnz doubles of a complex matrix, (real, imaginary) per entry in the order of
    // getRow; "Array_unsupported_mode" for a real one.
    const double* getDcmplxVal() const;

    // Index and value blocks, 0-based, entries in column order. getIdx writes nnz rows into
    // rows and nnz columns into cols; getIdxBlock writes b of each, those of entries [a, a + b).
    // getReal and getImag write nnz values (the imaginary parts of a real matrix are 0), their
    // block forms b values from entry a. A block with a < 0, b < 0 or a + b > nnz throws
    // "Array_size_mismatch" before anything is written.
    void getIdx(int* rows, int* cols) const;
    void getIdxBlock(int* rows, int* cols, std::int64_t a, std::int64_t b) const;
    void getReal(double* out) const;
    void getImag(double* out) const;
    void getRealBlock(double* out, std::int64_t a, std::int64_t b) const;
    void getImagBlock(double* out, std::int64_t a, std::int64_t b) const;

    // Adds factor times other in place; the shapes must be equal ("Array_size_mismatch"). The
    // result is complex when this matrix or other is complex or factor has an imaginary part.
    // keepAll true keeps every position that either matrix stores (a sum of 0 included); false
    // throws "Array_unsupported_mode". On a failure the matrix is unchanged.
    void addMat(std::complex<double> factor, const Sparse& other, bool keepAll);

    // Converts to the storage form; the only form is 1 (compressed columns) with inPlace true,
    // which the matrix always has, so the call only confirms it. Another form or flag throws
    // "Array_unsupported_mode".
    void format(int form, bool inPlace);

    // Becomes the m by n matrix of the triplets (rows[k], cols[k], vals[k]); repeated positions
    // are summed. Throws "Array_size_mismatch" (the matrix unchanged) for a negative size, lists
    // of unequal length or a triplet outside m x n.
    void vectorTripletToSparse(const IndexVector& rows, const IndexVector& cols, const DoubleVector& vals, int m,
                               int n);
    // The same from arrays of int indices and a Vector of values; a negative index is outside.
    void triplet2sparse(const Array<int, 1>& rows, const Array<int, 1>& cols, const Vector& vals, int m, int n);
    // Becomes the m by n matrix whose column j holds rows[k], vals[k] for k in [colStarts[j],
    // colStarts[j + 1]). Rows within a column may come in any order; repeated ones are summed.
    // colStarts must have n + 1 non-decreasing elements from 0 to the length of rows and vals,
    // and every row must lie in [0, m), else "Array_size_mismatch" (the matrix unchanged).
    void flat2sparse(const IntVector& rows, const IndexVector& colStarts, const DoubleVector& vals, int m, int n);
    // The same, taking the arrays over where their columns are already strictly increasing
    // (they are left empty then; on a failure or when sorting is needed they are kept).
    void flat2sparse(IntVector&& rows, IndexVector&& colStarts, DoubleVector&& vals, int m, int n);

    // The n by n identity.
    void eye(int n);
    // m by n with ones at (k, k) for k < min(m, n).
    void eye(int m, int n);
    // m by n without entries, complex or real. capacity reserves room for that many entries,
    // at most m n; a negative size throws "Array_size_mismatch".
    void zeros(int m, int n, std::int64_t capacity, bool complex);
    // n by n without entries.
    void zeros(int n);
    // Removes every entry; the size and the complex flag stay.
    void clear();

    // Multiplies every entry by factor.
    void scale(double factor);
    // Multiplies row r by v[r]; v must have m elements.
    void rowscale(const Vector& v);
    // Replaces every entry by its sign: 1, -1, or 0 (for 0 and NaN); positions stay stored.
    void sign();
    // Replaces every entry by its absolute value (NaN stays NaN); positions stay stored.
    void abs();
    // counts becomes m entries, the number of stored entries of each row (stored zeros
    // included). An index getter: a complex matrix is read too.
    void rowNnz(std::vector<int>& counts) const;
    // Removes the entries of every column j whose flag is set; flags must have n bits.
    void zeroCols(const qnvec::TvBoolVector& flags);

    // Appends one pair per stored entry, column by column: (column, row), the row written as
    // its one's complement (~row = -1 - row) when the value is negative.
    void getVectorPair(std::vector<std::pair<int, int>>& pairs) const;

    // Becomes the matrices side by side, columns in list order. Every matrix must have rows
    // rows (the row count when the list is empty); a null element throws too.
    void hcat(const std::vector<const Sparse*>& parts, int rows);
    // Becomes top above bottom; both need the same column count. complex must be false.
    void vcat(const Sparse& top, const Sparse& bottom, bool complex);

private:
    friend TVARRAY_API Sparse operator+(const Sparse& a, const Sparse& b);
    friend TVARRAY_API Sparse operator*(const Sparse& a, const Sparse& b);
    friend TVARRAY_API Sparse transpose(const Sparse& a, int mode);
    friend TVARRAY_API Sparse addMany(const std::vector<const Sparse*>& terms);
    friend TVARRAY_API Sparse subMatrix(const Sparse& a, const qnvec::Vector<int>& rows,
                                        const qnvec::Vector<int>& cols);
    friend TVARRAY_API Vector operator*(const Sparse& a, const Vector& x);
    friend TVARRAY_API std::ostream& operator<<(std::ostream& os, const Sparse& a);

    // Sets an m by n shape without entries.
    void reset(int m, int n);
    // Takes over canonical arrays for an m by n shape; val holds nnz values when real, 2 nnz
    // interleaved parts when not.
    void adopt(int m, int n, IndexVector&& colPtr, IntVector&& row, DoubleVector&& val, bool real = true);
    // "Array_unsupported_mode" naming op when complex.
    void requireRealMatrix(const char* op) const;
    // Checks a block of entries [a, a + b).
    void checkBlock(std::int64_t a, std::int64_t b, const char* op) const;

    // The arrays, shared by copies until one of them changes (then that one takes a copy of
    // its own): copying a matrix costs no copy of its entries. refs counts the sharers; the
    // one storage of every matrix without columns and entries is never released.
    struct Storage {
        std::atomic<int> refs{1};
        IndexVector colPtr;
        IntVector row;
        DoubleVector val;
    };
    // The arrays to read.
    const Storage& cs() const { return *s_; }
    // The arrays to change in place: a copy of its own first when they are shared.
    Storage& ms();
    // Replaces the storage (released when this matrix held the last share).
    void replace(Storage* s) noexcept;
    // The shared storage of no columns and no entries, with one more share taken.
    static Storage* emptyStorage() noexcept;
    // New storage of the arrays, or the shared empty one for n + 1 = 1 column start and no
    // entries.
    static Storage* makeStorage(IndexVector&& colPtr, IntVector&& row, DoubleVector&& val);

    int m_;
    int n_;
    Storage* s_;
    bool real_ = true;
};

// The compressed-column form of a: the only form this library keeps, so a copy.
TVARRAY_API Sparse convertToCol(const Sparse& a);

// The entry-wise sum; the shapes must be equal.
TVARRAY_API Sparse operator+(const Sparse& a, const Sparse& b);
// The matrix product; a's columns must equal b's rows.
TVARRAY_API Sparse operator*(const Sparse& a, const Sparse& b);
// The matrix product; mode must be 0.
TVARRAY_API Sparse mul(const Sparse& a, const Sparse& b, int mode);
// The transpose; modes 1 and 2 both give the plain transpose.
TVARRAY_API Sparse transpose(const Sparse& a, int mode);
// The sum of all terms, which must be at least one, none null, all of one shape.
TVARRAY_API Sparse addMany(const std::vector<const Sparse*>& terms);
// The matrix of the listed rows and columns of a, in list order (an index may repeat); every
// index must lie inside a.
TVARRAY_API Sparse subMatrix(const Sparse& a, const qnvec::Vector<int>& rows, const qnvec::Vector<int>& cols);
// The product with a dense vector of a's column count.
TVARRAY_API Vector operator*(const Sparse& a, const Vector& x);
// "Sparse m x n, k entries", then one line per entry, column by column: "(row,column) value",
// numbers in the "C" locale.
TVARRAY_API std::ostream& operator<<(std::ostream& os, const Sparse& a);
