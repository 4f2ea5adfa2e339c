// Sparse matrix by compressed columns and dense Vector of the stand-in array library.
#include "sparse.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "tvboolvector.h"

namespace {

using IndexVector = Sparse::IndexVector;
using IntVector = Sparse::IntVector;
using DoubleVector = Sparse::DoubleVector;

// One entry while a column is assembled.
struct Entry {
    int row;
    double val;
};

// The vector storage of the policy without zeroing new elements: assembly buffers are written
// in full before they are read.
template <class T> struct UninitAlloc : qnvec::QnVecAlloc<T> {
    template <class U> struct rebind {
        using other = UninitAlloc<U>;
    };
    UninitAlloc() noexcept = default;
    template <class U> UninitAlloc(const UninitAlloc<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) { ::new (static_cast<void*>(p)) U(std::forward<A>(a)...); }
};
using EntryVector = std::vector<Entry, UninitAlloc<Entry>>;

// Canonical compressed-column arrays.
struct Csc {
    IndexVector colPtr;
    IntVector row;
    DoubleVector val;
};

[[noreturn]] void sizeMismatch(const std::string& what) {
    QN_THROW("Array_size_mismatch", what);
}

void checkSize(int m, int n, const char* op) {
    if (m < 0 || n < 0)
        sizeMismatch(std::string(op) + ": negative size " + std::to_string(m) + " x " + std::to_string(n));
}

void requireReal(const Vector& v, const char* op) {
    if (!v.isReal()) QN_THROW("Array_unsupported_mode", "mode", 1, std::string(op) + ": complex vector");
}

std::string shape(const Sparse& a) {
    return std::to_string(a.getM()) + " x " + std::to_string(a.getN());
}

// Sorts the entries of every column segment [colPtr[j], colPtr[j + 1]) by row and sums those of
// one row, giving canonical arrays. Columns that are already strictly increasing are copied.
Csc canonical(int n, const IndexVector& colPtr, EntryVector& e) {
    Csc out;
    out.colPtr.resize(static_cast<std::size_t>(n) + 1);
    out.row.reserve(e.size());
    out.val.reserve(e.size());
    out.colPtr[0] = 0;
    for (int j = 0; j < n; ++j) {
        Entry* first = e.data() + colPtr[j];
        Entry* last = e.data() + colPtr[j + 1];
        bool increasing = true;
        // last - p, never p + 1: an empty list has null pointers, and no offset may be applied to them.
        for (Entry* p = first; last - p > 1 && increasing; ++p) increasing = p->row < p[1].row;
        if (!increasing) {
            if (last - first <= 16) {
                for (Entry* p = first + 1; p < last; ++p) {
                    const Entry x = *p;
                    Entry* q = p;
                    for (; q > first && q[-1].row > x.row; --q) *q = q[-1];
                    *q = x;
                }
            } else {
                std::stable_sort(first, last, [](const Entry& a, const Entry& b) { return a.row < b.row; });
            }
        }
        const std::size_t columnStart = out.row.size();
        for (Entry* p = first; p < last; ++p) {
            if (out.row.size() > columnStart && out.row.back() == p->row) {
                out.val.back() += p->val;
            } else {
                out.row.push_back(p->row);
                out.val.push_back(p->val);
            }
        }
        out.colPtr[j + 1] = out.row.size();
    }
    return out;
}

// Buckets triplets by column (rows in triplet order) and makes them canonical. The indices
// must have been checked. The running positions are kept in Counter (32 bits where the
// triplets fit).
template <class Counter, class R, class C>
Csc bucketTriplets(const R* rows, const C* cols, const double* vals, std::size_t nnz, int n) {
    std::vector<Counter> next(static_cast<std::size_t>(n) + 1, 0);
    for (std::size_t k = 0; k < nnz; ++k) ++next[static_cast<std::size_t>(cols[k]) + 1];
    IndexVector colPtr(static_cast<std::size_t>(n) + 1);
    colPtr[0] = 0;
    for (int j = 0; j < n; ++j) {
        next[j + 1] += next[j];
        colPtr[j + 1] = next[j + 1];
    }
    EntryVector e(nnz);
    for (std::size_t k = 0; k < nnz; ++k) e[next[static_cast<std::size_t>(cols[k])]++] = {static_cast<int>(rows[k]), vals[k]};
    return canonical(n, colPtr, e);
}

template <class R, class C> Csc fromTriplets(const R* rows, const C* cols, const double* vals, std::size_t nnz, int n) {
    return nnz <= UINT32_MAX ? bucketTriplets<std::uint32_t>(rows, cols, vals, nnz, n)
                             : bucketTriplets<std::uint64_t>(rows, cols, vals, nnz, n);
}

std::string numberText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

std::complex<double> Vector::getComplex(std::int64_t j) const {
    if (j < 0 || j >= getLength())
        sizeMismatch("Vector element " + std::to_string(j) + " of " + std::to_string(getLength()));
    const auto u = static_cast<std::uint64_t>(j);
    return {values_(u), real_ ? 0.0 : imag_(u)};
}

Vector::Vector() = default;

Vector::Vector(int n, bool complex) : real_(!complex) {
    if (n < 0) sizeMismatch("Vector of negative length " + std::to_string(n));
    values_.resize(n);
    values_.fill(0.0);
    if (complex) {
        imag_.resize(n);
        imag_.fill(0.0);
    }
}

Sparse::Storage* Sparse::emptyStorage() noexcept {
    // One share is never given back, so the count stays above 1 and ms() never writes here.
    static Storage* const empty = [] {
        auto* s = new Storage;
        s->colPtr.assign(1, 0);
        return s;
    }();
    empty->refs.fetch_add(1, std::memory_order_relaxed);
    return empty;
}

Sparse::Storage* Sparse::makeStorage(IndexVector&& colPtr, IntVector&& row, DoubleVector&& val) {
    if (colPtr.size() == 1 && row.empty() && val.empty() && row.capacity() == 0 && val.capacity() == 0)
        return emptyStorage();
    auto* s = new Storage;
    s->colPtr = std::move(colPtr);
    s->row = std::move(row);
    s->val = std::move(val);
    return s;
}

void Sparse::replace(Storage* s) noexcept {
    Storage* old = s_;
    s_ = s;
    if (old->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete old;
}

Sparse::Storage& Sparse::ms() {
    // Acquire: the writes of sharers that have let go happen before the changes made here.
    if (s_->refs.load(std::memory_order_acquire) != 1) {
        auto* own = new Storage;
        own->colPtr = s_->colPtr;
        own->row = s_->row;
        own->val = s_->val;
        replace(own);
    }
    return *s_;
}

Sparse::Sparse() : m_(0), n_(0), s_(emptyStorage()) {}

Sparse::Sparse(int m, int n) : m_(m < 0 ? 0 : m), n_(n < 0 ? 0 : n), s_(emptyStorage()) {
    if (n_ > 0) replace(makeStorage(IndexVector(static_cast<std::size_t>(n_) + 1, 0), IntVector(), DoubleVector()));
}

Sparse::Sparse(const Sparse& other) : m_(other.m_), n_(other.n_), s_(other.s_), real_(other.real_) {
    s_->refs.fetch_add(1, std::memory_order_relaxed);
}

Sparse::Sparse(Sparse&& other) noexcept : m_(other.m_), n_(other.n_), s_(other.s_), real_(other.real_) {
    other.s_ = emptyStorage();
    other.real_ = true;
    other.m_ = 0;
    other.n_ = 0;
}

Sparse& Sparse::operator=(const Sparse& other) {
    if (this != &other) {
        other.s_->refs.fetch_add(1, std::memory_order_relaxed);
        replace(other.s_);
        m_ = other.m_;
        n_ = other.n_;
        real_ = other.real_;
    }
    return *this;
}

Sparse& Sparse::operator=(Sparse&& other) noexcept {
    if (this != &other) {
        replace(other.s_);
        other.s_ = emptyStorage();
        m_ = other.m_;
        n_ = other.n_;
        real_ = other.real_;
        other.real_ = true;
        other.m_ = 0;
        other.n_ = 0;
    }
    return *this;
}

Sparse::~Sparse() {
    if (s_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete s_;
}

void Sparse::reset(int m, int n) {
    replace(makeStorage(IndexVector(static_cast<std::size_t>(n) + 1, 0), IntVector(), DoubleVector()));
    m_ = m;
    n_ = n;
    real_ = true;
}

void Sparse::adopt(int m, int n, IndexVector&& colPtr, IntVector&& row, DoubleVector&& val, bool real) {
    replace(makeStorage(std::move(colPtr), std::move(row), std::move(val)));
    real_ = real;
    m_ = m;
    n_ = n;
}

void Sparse::format(int form, bool inPlace) {
    if (form != 1 || !inPlace)
        QN_THROW("Array_unsupported_mode", "mode", form, "the only storage form is 1 (compressed columns, in place)");
}

void Sparse::vectorTripletToSparse(const IndexVector& rows, const IndexVector& cols, const DoubleVector& vals, int m,
                                   int n) {
    checkSize(m, n, "vectorTripletToSparse");
    if (rows.size() != cols.size() || rows.size() != vals.size())
        sizeMismatch("vectorTripletToSparse: " + std::to_string(rows.size()) + " rows, " +
                     std::to_string(cols.size()) + " columns, " + std::to_string(vals.size()) + " values");
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (rows[k] >= static_cast<std::uint64_t>(m) || cols[k] >= static_cast<std::uint64_t>(n))
            sizeMismatch("vectorTripletToSparse: triplet (" + std::to_string(rows[k]) + ", " +
                         std::to_string(cols[k]) + ") outside " + std::to_string(m) + " x " + std::to_string(n));
    Csc c = fromTriplets(rows.data(), cols.data(), vals.data(), rows.size(), n);
    adopt(m, n, std::move(c.colPtr), std::move(c.row), std::move(c.val));
}

void Sparse::triplet2sparse(const Array<int, 1>& rows, const Array<int, 1>& cols, const Vector& vals, int m, int n) {
    checkSize(m, n, "triplet2sparse");
    requireReal(vals, "triplet2sparse");
    const Array<double, 1>& v = vals.getdArr();
    if (rows.size() != cols.size() || rows.size() != v.size())
        sizeMismatch("triplet2sparse: " + std::to_string(rows.size()) + " rows, " + std::to_string(cols.size()) +
                     " columns, " + std::to_string(v.size()) + " values");
    for (std::uint64_t k = 0; k < rows.size(); ++k)
        if (rows(k) < 0 || rows(k) >= m || cols(k) < 0 || cols(k) >= n)
            sizeMismatch("triplet2sparse: triplet (" + std::to_string(rows(k)) + ", " + std::to_string(cols(k)) +
                         ") outside " + std::to_string(m) + " x " + std::to_string(n));
    Csc c = fromTriplets(rows.data(), cols.data(), v.data(), rows.size(), n);
    adopt(m, n, std::move(c.colPtr), std::move(c.row), std::move(c.val));
}

namespace {

// Checks the arguments of flat2sparse and tells whether every column is strictly increasing.
bool checkFlat(const IntVector& rows, const IndexVector& colStarts, const DoubleVector& vals, int m, int n) {
    checkSize(m, n, "flat2sparse");
    if (colStarts.size() != static_cast<std::size_t>(n) + 1 || rows.size() != vals.size() || colStarts[0] != 0 ||
        colStarts[n] != rows.size())
        sizeMismatch("flat2sparse: " + std::to_string(colStarts.size()) + " column starts for " +
                     std::to_string(n) + " columns, " + std::to_string(rows.size()) + " rows, " +
                     std::to_string(vals.size()) + " values");
    for (int j = 0; j < n; ++j)
        if (colStarts[j] > colStarts[j + 1]) sizeMismatch("flat2sparse: column starts decrease at " + std::to_string(j));
    for (int r : rows)
        if (r < 0 || r >= m)
            sizeMismatch("flat2sparse: row " + std::to_string(r) + " outside " + std::to_string(m) + " rows");
    bool increasing = true;
    for (int j = 0; j < n && increasing; ++j)
        for (std::uint64_t k = colStarts[j]; k + 1 < colStarts[j + 1] && increasing; ++k)
            increasing = rows[k] < rows[k + 1];
    return increasing;
}

// The canonical arrays of checked flat columns.
Csc sortedFlat(const IntVector& rows, const IndexVector& colStarts, const DoubleVector& vals, int n) {
    EntryVector e(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) e[k] = {rows[k], vals[k]};
    return canonical(n, colStarts, e);
}

}  // namespace

void Sparse::flat2sparse(const IntVector& rows, const IndexVector& colStarts, const DoubleVector& vals, int m, int n) {
    // Columns already strictly increasing are the canonical arrays themselves.
    if (checkFlat(rows, colStarts, vals, m, n)) {
        adopt(m, n, IndexVector(colStarts), IntVector(rows), DoubleVector(vals));
        return;
    }
    Csc c = sortedFlat(rows, colStarts, vals, n);
    adopt(m, n, std::move(c.colPtr), std::move(c.row), std::move(c.val));
}

void Sparse::flat2sparse(IntVector&& rows, IndexVector&& colStarts, DoubleVector&& vals, int m, int n) {
    if (checkFlat(rows, colStarts, vals, m, n)) {
        adopt(m, n, std::move(colStarts), std::move(rows), std::move(vals));
        return;
    }
    Csc c = sortedFlat(rows, colStarts, vals, n);
    adopt(m, n, std::move(c.colPtr), std::move(c.row), std::move(c.val));
}

void Sparse::eye(int n) {
    eye(n, n);
}

void Sparse::eye(int m, int n) {
    checkSize(m, n, "eye");
    const int k = std::min(m, n);
    IndexVector colPtr(static_cast<std::size_t>(n) + 1);
    for (int j = 0; j <= n; ++j) colPtr[j] = static_cast<std::uint64_t>(std::min(j, k));
    IntVector row(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j) row[j] = j;
    adopt(m, n, std::move(colPtr), std::move(row), DoubleVector(static_cast<std::size_t>(k), 1.0));
}

void Sparse::zeros(int m, int n, std::int64_t capacity, bool complex) {
    checkSize(m, n, "zeros");
    reset(m, n);
    real_ = !complex;
    capacity = std::min<std::int64_t>(capacity, static_cast<std::int64_t>(m) * n);
    if (capacity > 0) {
        Storage& st = ms();
        st.row.reserve(static_cast<std::size_t>(capacity));
        st.val.reserve(static_cast<std::size_t>(capacity) * (complex ? 2 : 1));
    }
}

void Sparse::zeros(int n) {
    zeros(n, n, 0, false);
}

void Sparse::clear() {
    const bool real = real_;
    reset(m_, n_);
    real_ = real;
}

void Sparse::scale(double factor) {
    requireRealMatrix("scale");
    for (double& v : ms().val) v *= factor;
}

void Sparse::rowscale(const Vector& v) {
    requireRealMatrix("rowscale");
    requireReal(v, "rowscale");
    const Array<double, 1>& s = v.getdArr();
    if (s.size() != static_cast<std::uint64_t>(m_))
        sizeMismatch("rowscale: " + std::to_string(s.size()) + " factors for " + std::to_string(m_) + " rows");
    Storage& st = ms();
    for (std::size_t k = 0; k < st.val.size(); ++k) st.val[k] *= s(static_cast<std::uint64_t>(st.row[k]));
}

void Sparse::sign() {
    requireRealMatrix("sign");
    for (double& v : ms().val) v = v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

void Sparse::abs() {
    requireRealMatrix("abs");
    for (double& v : ms().val) v = std::fabs(v);
}

void Sparse::rowNnz(std::vector<int>& counts) const {
    counts.assign(static_cast<std::size_t>(m_), 0);
    const std::uint64_t nnz = cs().colPtr.back();
    for (std::uint64_t k = 0; k < nnz; ++k) ++counts[static_cast<std::size_t>(cs().row[k])];
}

void Sparse::zeroCols(const qnvec::TvBoolVector& flags) {
    requireRealMatrix("zeroCols");
    if (flags.size() != static_cast<std::size_t>(n_))
        sizeMismatch("zeroCols: " + std::to_string(flags.size()) + " flags for " + std::to_string(n_) + " columns");
    Storage& st = ms();
    std::uint64_t w = 0;
    std::uint64_t start = 0;
    for (int j = 0; j < n_; ++j) {
        const std::uint64_t end = st.colPtr[j + 1];
        if (!flags(static_cast<std::size_t>(j))) {
            for (std::uint64_t k = start; k < end; ++k, ++w) {
                st.row[w] = st.row[k];
                st.val[w] = st.val[k];
            }
        }
        start = end;
        st.colPtr[j + 1] = w;
    }
    st.row.resize(w);
    st.val.resize(w);
}

void Sparse::getVectorPair(std::vector<std::pair<int, int>>& pairs) const {
    requireRealMatrix("getVectorPair");
    pairs.reserve(pairs.size() + cs().row.size());
    for (int j = 0; j < n_; ++j)
        for (std::uint64_t k = cs().colPtr[j]; k < cs().colPtr[j + 1]; ++k)
            pairs.emplace_back(j, cs().val[k] < 0 ? ~cs().row[k] : cs().row[k]);
}

void Sparse::hcat(const std::vector<const Sparse*>& parts, int rows) {
    if (rows < 0) sizeMismatch("hcat: negative row count " + std::to_string(rows));
    std::int64_t n = 0;
    std::uint64_t nnz = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i]) sizeMismatch("hcat: matrix " + std::to_string(i) + " is missing");
        parts[i]->requireRealMatrix("hcat");
        if (parts[i]->m_ != rows)
            sizeMismatch("hcat: matrix " + std::to_string(i) + " is " + shape(*parts[i]) + ", expected " +
                         std::to_string(rows) + " rows");
        n += parts[i]->n_;
        nnz += parts[i]->getNnz();
    }
    if (n > INT_MAX) sizeMismatch("hcat: " + std::to_string(n) + " columns");
    IndexVector colPtr(static_cast<std::size_t>(n) + 1);
    IntVector row;
    DoubleVector val;
    row.reserve(nnz);
    val.reserve(nnz);
    std::size_t j = 0;
    colPtr[0] = 0;
    for (const Sparse* p : parts) {
        const std::uint64_t base = row.size();
        row.insert(row.end(), p->cs().row.begin(), p->cs().row.end());
        val.insert(val.end(), p->cs().val.begin(), p->cs().val.end());
        for (int c = 0; c < p->n_; ++c) colPtr[++j] = base + p->cs().colPtr[c + 1];
    }
    adopt(rows, static_cast<int>(n), std::move(colPtr), std::move(row), std::move(val));
}

void Sparse::vcat(const Sparse& top, const Sparse& bottom, bool complex) {
    if (complex) QN_THROW("Array_unsupported_mode", "mode", 1, "Sparse holds real values only");
    top.requireRealMatrix("vcat");
    bottom.requireRealMatrix("vcat");
    if (top.n_ != bottom.n_) sizeMismatch("vcat: " + shape(top) + " above " + shape(bottom));
    const std::int64_t m = static_cast<std::int64_t>(top.m_) + bottom.m_;
    if (m > INT_MAX) sizeMismatch("vcat: " + std::to_string(m) + " rows");
    const int n = top.n_;
    IndexVector colPtr(static_cast<std::size_t>(n) + 1);
    IntVector row(top.cs().row.size() + bottom.cs().row.size());
    DoubleVector val(row.size());
    std::uint64_t w = 0;
    colPtr[0] = 0;
    for (int j = 0; j < n; ++j) {
        for (std::uint64_t k = top.cs().colPtr[j]; k < top.cs().colPtr[j + 1]; ++k, ++w) {
            row[w] = top.cs().row[k];
            val[w] = top.cs().val[k];
        }
        for (std::uint64_t k = bottom.cs().colPtr[j]; k < bottom.cs().colPtr[j + 1]; ++k, ++w) {
            row[w] = bottom.cs().row[k] + top.m_;
            val[w] = bottom.cs().val[k];
        }
        colPtr[j + 1] = w;
    }
    adopt(static_cast<int>(m), n, std::move(colPtr), std::move(row), std::move(val));
}

Sparse operator+(const Sparse& a, const Sparse& b) {
    a.requireRealMatrix("sum");
    b.requireRealMatrix("sum");
    if (a.m_ != b.m_ || a.n_ != b.n_) sizeMismatch("sum of " + shape(a) + " and " + shape(b));
    const int n = a.n_;
    IndexVector colPtr(static_cast<std::size_t>(n) + 1);
    IntVector row(a.cs().row.size() + b.cs().row.size());
    DoubleVector val(row.size());
    std::uint64_t w = 0;
    colPtr[0] = 0;
    for (int j = 0; j < n; ++j) {
        std::uint64_t p = a.cs().colPtr[j], pe = a.cs().colPtr[j + 1];
        std::uint64_t q = b.cs().colPtr[j], qe = b.cs().colPtr[j + 1];
        while (p < pe || q < qe) {
            if (q == qe || (p < pe && a.cs().row[p] < b.cs().row[q])) {
                row[w] = a.cs().row[p];
                val[w++] = a.cs().val[p++];
            } else if (p == pe || b.cs().row[q] < a.cs().row[p]) {
                row[w] = b.cs().row[q];
                val[w++] = b.cs().val[q++];
            } else {
                row[w] = a.cs().row[p];
                val[w++] = a.cs().val[p++] + b.cs().val[q++];
            }
        }
        colPtr[j + 1] = w;
    }
    row.resize(w);
    val.resize(w);
    Sparse r;
    r.adopt(a.m_, n, std::move(colPtr), std::move(row), std::move(val));
    return r;
}

Sparse operator*(const Sparse& a, const Sparse& b) {
    a.requireRealMatrix("product");
    b.requireRealMatrix("product");
    if (a.n_ != b.m_) sizeMismatch("product of " + shape(a) + " and " + shape(b));
    const int m = a.m_;
    const int n = b.n_;
    IndexVector colPtr(static_cast<std::size_t>(n) + 1);
    IntVector row;
    DoubleVector val;
    row.reserve(a.cs().row.size() + b.cs().row.size());
    val.reserve(row.capacity());
    // A column of few terms gathers and sorts them; one of many sums them in a dense
    // accumulator over the rows, where its m slots are not many more than the operands' entries.
    const bool denseAllowed = static_cast<std::uint64_t>(m) <= 4 * (a.cs().row.size() + b.cs().row.size()) + 4096;
    IntVector mark;
    DoubleVector acc;
    IntVector touched;
    EntryVector terms;
    colPtr[0] = 0;
    for (int j = 0; j < n; ++j) {
        if (b.cs().colPtr[j + 1] - b.cs().colPtr[j] == 1) {
            // One term: column k of a scaled, already in canonical order.
            const std::uint64_t q = b.cs().colPtr[j];
            const int k = b.cs().row[q];
            const double bv = b.cs().val[q];
            for (std::uint64_t p = a.cs().colPtr[k]; p < a.cs().colPtr[k + 1]; ++p) {
                row.push_back(a.cs().row[p]);
                val.push_back(a.cs().val[p] * bv);
            }
            colPtr[j + 1] = row.size();
            continue;
        }
        std::uint64_t count = 0;
        for (std::uint64_t q = b.cs().colPtr[j]; q < b.cs().colPtr[j + 1]; ++q)
            count += a.cs().colPtr[b.cs().row[q] + 1] - a.cs().colPtr[b.cs().row[q]];
        if (denseAllowed && count > 64) {
            if (mark.empty() && m > 0) {
                mark.assign(static_cast<std::size_t>(m), -1);
                acc.resize(static_cast<std::size_t>(m));
            }
            touched.clear();
            for (std::uint64_t q = b.cs().colPtr[j]; q < b.cs().colPtr[j + 1]; ++q) {
                const int k = b.cs().row[q];
                const double bv = b.cs().val[q];
                for (std::uint64_t p = a.cs().colPtr[k]; p < a.cs().colPtr[k + 1]; ++p) {
                    const int i = a.cs().row[p];
                    if (mark[i] != j) {
                        mark[i] = j;
                        acc[i] = a.cs().val[p] * bv;
                        touched.push_back(i);
                    } else {
                        acc[i] += a.cs().val[p] * bv;
                    }
                }
            }
            std::sort(touched.begin(), touched.end());
            for (int i : touched) {
                row.push_back(i);
                val.push_back(acc[i]);
            }
        } else {
            terms.clear();
            for (std::uint64_t q = b.cs().colPtr[j]; q < b.cs().colPtr[j + 1]; ++q) {
                const int k = b.cs().row[q];
                for (std::uint64_t p = a.cs().colPtr[k]; p < a.cs().colPtr[k + 1]; ++p)
                    terms.push_back({a.cs().row[p], a.cs().val[p] * b.cs().val[q]});
            }
            if (terms.size() <= 16) {
                for (std::size_t s = 1; s < terms.size(); ++s) {
                    const Entry x = terms[s];
                    std::size_t t = s;
                    for (; t > 0 && terms[t - 1].row > x.row; --t) terms[t] = terms[t - 1];
                    terms[t] = x;
                }
            } else {
                std::sort(terms.begin(), terms.end(), [](const Entry& x, const Entry& y) { return x.row < y.row; });
            }
            for (std::size_t s = 0; s < terms.size(); ++s) {
                if (s > 0 && terms[s].row == terms[s - 1].row) {
                    val.back() += terms[s].val;
                } else {
                    row.push_back(terms[s].row);
                    val.push_back(terms[s].val);
                }
            }
        }
        colPtr[j + 1] = row.size();
    }
    Sparse r;
    r.adopt(m, n, std::move(colPtr), std::move(row), std::move(val));
    return r;
}

Sparse mul(const Sparse& a, const Sparse& b, int mode) {
    if (mode != 0) QN_THROW("Array_unsupported_mode", "mode", mode, "mul computes the plain product (mode 0)");
    return a * b;
}

namespace {

// Buckets the entries of a by row into the columns of its transpose. The running positions are
// kept in Counter, 32 bits where the entries fit, which halves the scattered memory traffic.
template <class Counter>
void transposeInto(const Sparse& a, IndexVector& colPtr, IntVector& row, DoubleVector& val) {
    const std::size_t m = static_cast<std::size_t>(a.getM());
    const int* rows = a.getRow();
    const double* vals = a.getDoubleVal();
    const std::uint64_t* aColPtr = a.getColPtr();
    const std::size_t nnz = a.getNnz();
    std::vector<Counter> next(m + 1, 0);
    for (std::size_t k = 0; k < nnz; ++k) ++next[static_cast<std::size_t>(rows[k]) + 1];
    colPtr.resize(m + 1);
    colPtr[0] = 0;
    for (std::size_t i = 0; i < m; ++i) {
        next[i + 1] += next[i];
        colPtr[i + 1] = next[i + 1];
    }
    row.resize(nnz);
    val.resize(nnz);
    for (int j = 0; j < a.getN(); ++j)
        for (std::uint64_t k = aColPtr[j]; k < aColPtr[j + 1]; ++k) {
            const Counter w = next[rows[k]]++;
            row[w] = j;
            val[w] = vals[k];
        }
}

}  // namespace

Sparse transpose(const Sparse& a, int mode) {
    if (mode != 1 && mode != 2)
        QN_THROW("Array_unsupported_mode", "mode", mode, "transpose takes mode 1 or 2");
    a.requireRealMatrix("transpose");
    IndexVector colPtr;
    IntVector row;
    DoubleVector val;
    if (a.getNnz() <= UINT32_MAX) {
        transposeInto<std::uint32_t>(a, colPtr, row, val);
    } else {
        transposeInto<std::uint64_t>(a, colPtr, row, val);
    }
    Sparse r;
    r.adopt(a.n_, a.m_, std::move(colPtr), std::move(row), std::move(val));
    return r;
}

Sparse addMany(const std::vector<const Sparse*>& terms) {
    if (terms.empty()) sizeMismatch("addMany of no matrices");
    for (std::size_t i = 0; i < terms.size(); ++i)
        if (!terms[i]) sizeMismatch("addMany: matrix " + std::to_string(i) + " is missing");
    for (const Sparse* t : terms) t->requireRealMatrix("addMany");
    const Sparse& first = *terms[0];
    std::uint64_t nnz = 0;
    for (const Sparse* t : terms) {
        if (t->m_ != first.m_ || t->n_ != first.n_) sizeMismatch("addMany of " + shape(first) + " and " + shape(*t));
        nnz += t->getNnz();
    }
    const int n = first.n_;
    IndexVector colPtr(static_cast<std::size_t>(n) + 1);
    EntryVector e(nnz);
    std::uint64_t w = 0;
    colPtr[0] = 0;
    for (int j = 0; j < n; ++j) {
        for (const Sparse* t : terms)
            for (std::uint64_t k = t->cs().colPtr[j]; k < t->cs().colPtr[j + 1]; ++k) e[w++] = {t->cs().row[k], t->cs().val[k]};
        colPtr[j + 1] = w;
    }
    Csc c = canonical(n, colPtr, e);
    Sparse r;
    r.adopt(first.m_, n, std::move(c.colPtr), std::move(c.row), std::move(c.val));
    return r;
}

Sparse subMatrix(const Sparse& a, const qnvec::Vector<int>& rows, const qnvec::Vector<int>& cols) {
    a.requireRealMatrix("subMatrix");
    if (rows.size() > static_cast<std::size_t>(INT_MAX) || cols.size() > static_cast<std::size_t>(INT_MAX))
        sizeMismatch("subMatrix: more than " + std::to_string(INT_MAX) + " indices");
    for (int r : rows)
        if (r < 0 || r >= a.m_) sizeMismatch("subMatrix: row " + std::to_string(r) + " outside " + shape(a));
    for (int c : cols)
        if (c < 0 || c >= a.n_) sizeMismatch("subMatrix: column " + std::to_string(c) + " outside " + shape(a));
    // The new rows of every old row, as compressed lists.
    IndexVector start(static_cast<std::size_t>(a.m_) + 1, 0);
    for (int r : rows) ++start[static_cast<std::size_t>(r) + 1];
    for (int i = 0; i < a.m_; ++i) start[i + 1] += start[i];
    IntVector newRows(rows.size());
    {
        IndexVector next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < rows.size(); ++i) newRows[next[rows[i]]++] = static_cast<int>(i);
    }
    const int n = static_cast<int>(cols.size());
    IndexVector colPtr(static_cast<std::size_t>(n) + 1);
    EntryVector e;
    colPtr[0] = 0;
    for (int j = 0; j < n; ++j) {
        const int c = cols[j];
        for (std::uint64_t k = a.cs().colPtr[c]; k < a.cs().colPtr[c + 1]; ++k)
            for (std::uint64_t s = start[a.cs().row[k]]; s < start[a.cs().row[k] + 1]; ++s) e.push_back({newRows[s], a.cs().val[k]});
        colPtr[j + 1] = e.size();
    }
    Csc out = canonical(n, colPtr, e);
    Sparse r;
    r.adopt(static_cast<int>(rows.size()), n, std::move(out.colPtr), std::move(out.row), std::move(out.val));
    return r;
}

Vector operator*(const Sparse& a, const Vector& x) {
    requireReal(x, "product with a vector");
    a.requireRealMatrix("product with a vector");
    const Array<double, 1>& xv = x.getdArr();
    if (xv.size() != static_cast<std::uint64_t>(a.n_))
        sizeMismatch("product of " + shape(a) + " and a vector of " + std::to_string(xv.size()));
    Vector y(a.m_, false);
    Array<double, 1>& yv = y.getdArr();
    for (int j = 0; j < a.n_; ++j)
        for (std::uint64_t k = a.cs().colPtr[j]; k < a.cs().colPtr[j + 1]; ++k) yv(a.cs().row[k]) += a.cs().val[k] * xv(j);
    return y;
}

std::ostream& operator<<(std::ostream& os, const Sparse& a) {
    a.requireRealMatrix("printing");
    std::string text = "Sparse " + shape(a) + ", " + std::to_string(a.getNnz()) + " entries\n";
    for (int j = 0; j < a.n_; ++j)
        for (std::uint64_t k = a.cs().colPtr[j]; k < a.cs().colPtr[j + 1]; ++k)
            text += "(" + std::to_string(a.cs().row[k]) + "," + std::to_string(j) + ") " + numberText(a.cs().val[k]) + "\n";
    return os << text;
}

void Sparse::requireRealMatrix(const char* op) const {
    if (!real_) QN_THROW("Array_unsupported_mode", "mode", 1, std::string(op) + ": complex matrix");
}

const double* Sparse::getDoubleVal() const {
    requireRealMatrix("getDoubleVal");
    return cs().val.data();
}

const double* Sparse::getDcmplxVal() const {
    if (real_) QN_THROW("Array_unsupported_mode", "mode", 0, "getDcmplxVal: real matrix");
    return cs().val.data();
}

void Sparse::checkBlock(std::int64_t a, std::int64_t b, const char* op) const {
    const std::uint64_t nnz = getNnz();
    if (a < 0 || b < 0 || static_cast<std::uint64_t>(a) > nnz || static_cast<std::uint64_t>(b) > nnz - a)
        sizeMismatch(std::string(op) + ": block of " + std::to_string(b) + " from entry " + std::to_string(a) +
                     " outside " + std::to_string(nnz) + " entries");
}

void Sparse::getIdx(int* rows, int* cols) const {
    getIdxBlock(rows, cols, 0, static_cast<std::int64_t>(getNnz()));
}

void Sparse::getIdxBlock(int* rows, int* cols, std::int64_t a, std::int64_t b) const {
    checkBlock(a, b, "getIdxBlock");
    if (b == 0) return;
    std::copy(cs().row.data() + a, cs().row.data() + a + b, rows);
    // The column of entry a, then one step per column start passed.
    const std::uint64_t* start = std::upper_bound(cs().colPtr.data(), cs().colPtr.data() + n_ + 1, static_cast<std::uint64_t>(a));
    int j = static_cast<int>(start - cs().colPtr.data()) - 1;
    for (std::int64_t k = a; k < a + b; ++k) {
        while (cs().colPtr[j + 1] <= static_cast<std::uint64_t>(k)) ++j;
        cols[k - a] = j;
    }
}

void Sparse::getReal(double* out) const {
    getRealBlock(out, 0, static_cast<std::int64_t>(getNnz()));
}

void Sparse::getImag(double* out) const {
    getImagBlock(out, 0, static_cast<std::int64_t>(getNnz()));
}

void Sparse::getRealBlock(double* out, std::int64_t a, std::int64_t b) const {
    checkBlock(a, b, "getRealBlock");
    if (b == 0) return;
    if (real_) {
        std::copy(cs().val.data() + a, cs().val.data() + a + b, out);
    } else {
        const double* v = cs().val.data() + 2 * a;
        for (std::int64_t k = 0; k < b; ++k) out[k] = v[2 * k];
    }
}

void Sparse::getImagBlock(double* out, std::int64_t a, std::int64_t b) const {
    checkBlock(a, b, "getImagBlock");
    if (b == 0) return;
    if (real_) {
        std::fill(out, out + b, 0.0);
    } else {
        const double* v = cs().val.data() + 2 * a + 1;
        for (std::int64_t k = 0; k < b; ++k) out[k] = v[2 * k];
    }
}

void Sparse::addMat(std::complex<double> factor, const Sparse& other, bool keepAll) {
    if (!keepAll) QN_THROW("Array_unsupported_mode", "mode", 0, "addMat keeps every stored position (flag true)");
    if (m_ != other.m_ || n_ != other.n_) sizeMismatch("addMat of " + shape(*this) + " and " + shape(other));
    const bool real = real_ && other.real_ && factor.imag() == 0.0;
    const int w = real ? 1 : 2;
    const int wa = real_ ? 1 : 2;
    const int wb = other.real_ ? 1 : 2;
    IndexVector colPtr(static_cast<std::size_t>(n_) + 1);
    IntVector row(cs().row.size() + other.cs().row.size());
    DoubleVector val(row.size() * w);
    const double* av = cs().val.data();
    const double* bv = other.cs().val.data();
    // Entry p of this matrix and q of other, as complex values.
    auto aOf = [&](std::uint64_t p) {
        return wa == 1 ? std::complex<double>(av[p], 0.0) : std::complex<double>(av[2 * p], av[2 * p + 1]);
    };
    auto bOf = [&](std::uint64_t q) {
        return factor * (wb == 1 ? std::complex<double>(bv[q], 0.0) : std::complex<double>(bv[2 * q], bv[2 * q + 1]));
    };
    std::uint64_t k = 0;
    auto put = [&](int r, std::complex<double> v) {
        row[k] = r;
        if (real) {
            val[k] = v.real();
        } else {
            val[2 * k] = v.real();
            val[2 * k + 1] = v.imag();
        }
        ++k;
    };
    colPtr[0] = 0;
    for (int j = 0; j < n_; ++j) {
        std::uint64_t p = cs().colPtr[j], pe = cs().colPtr[j + 1];
        std::uint64_t q = other.cs().colPtr[j], qe = other.cs().colPtr[j + 1];
        while (p < pe || q < qe) {
            if (q == qe || (p < pe && cs().row[p] < other.cs().row[q])) {
                put(cs().row[p], aOf(p));
                ++p;
            } else if (p == pe || other.cs().row[q] < cs().row[p]) {
                put(other.cs().row[q], bOf(q));
                ++q;
            } else {
                put(cs().row[p], aOf(p) + bOf(q));
                ++p;
                ++q;
            }
        }
        colPtr[j + 1] = k;
    }
    row.resize(k);
    val.resize(k * w);
    adopt(m_, n_, std::move(colPtr), std::move(row), std::move(val), real);
}

Sparse convertToCol(const Sparse& a) {
    return a;
}
