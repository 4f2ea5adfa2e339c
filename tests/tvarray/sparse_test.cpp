// Tests of Sparse and Vector: every operation against a dense reference of values and stored
// positions, and the compressed-column arrays against scipy's csc_matrix.
#include "sparse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Eigen/Sparse>
#include <complex>

#include "exception.h"
#include "pyoracle.h"
#include "tvboolvector.h"

namespace {

// A dense matrix with the set of positions that an operation leaves stored.
struct Dense {
    // Both arrays are column-major, with entry (i, j) at j * m + i. The flags in s are kept apart
    // from the values because a stored 0 and an absent entry have the same value in v.
    int m = 0, n = 0;
    std::vector<double> v;
    std::vector<char> s;
    // The size of s is read from v, so v must stay declared before s: members are initialised in
    // declaration order, whatever the order written here.
    Dense(int rows, int cols) : m(rows), n(cols), v(std::size_t(rows) * cols, 0.0), s(v.size(), 0) {}
    double& val(int i, int j) { return v[std::size_t(j) * m + i]; }
    char& stored(int i, int j) { return s[std::size_t(j) * m + i]; }
    // Repeated calls sum, and the flag stays set even if the sum becomes 0. That is the rule
    // Sparse is held to: adding 1 and then -1 leaves a stored position holding 0.
    void add(int i, int j, double x) {
        val(i, j) += x;
        stored(i, j) = 1;
    }
};

// Coordinate lists read in parallel: entry k is (rows[k], cols[k]) with value vals[k]. A position
// may occur more than once, and its values then add up.
struct Triplets {
    int m = 0, n = 0;
    Sparse::IndexVector rows, cols;
    Sparse::DoubleVector vals;
};

// Random triplets with repeats; signed values for the dense comparisons (sums may cancel to a
// stored 0), positive ones for scipy, which drops cancelled entries.
Triplets randomTriplets(std::mt19937& rng, int m, int n, bool positive) {
    Triplets t{m, n, {}, {}, {}};
    // An empty shape has no valid index, and a distribution over 0 to -1 would break the
    // precondition of uniform_int_distribution, so the lists stay empty.
    if (m == 0 || n == 0) return t;
    // The count may be 0, so matrices without entries turn up for ordinary shapes too. For a 2 x 5
    // matrix up to 14 triplets are drawn for 10 positions, which makes repeats common.
    const int count = std::uniform_int_distribution<int>(0, 2 * (m + n))(rng);
    std::uniform_int_distribution<int> row(0, m - 1), col(0, n - 1), val(positive ? 1 : -2, 2);
    for (int k = 0; k < count; ++k) {
        t.rows.push_back(row(rng));
        t.cols.push_back(col(rng));
        int x = val(rng);
        // No triplet carries an explicit 0. A stored 0 in the result can therefore come only from
        // values that cancel, such as 2 + -2.
        if (x == 0) x = 1;
        t.vals.push_back(x);
    }
    return t;
}

Sparse toSparse(const Triplets& t) {
    Sparse a;
    a.vectorTripletToSparse(t.rows, t.cols, t.vals, t.m, t.n);
    return a;
}

// The reference is built from the triplets alone, without Sparse. All values are small integers in
// the random tests, so the sums are exact and the order of addition does not affect an equality
// check.
Dense toDense(const Triplets& t) {
    Dense d(t.m, t.n);
    for (std::size_t k = 0; k < t.rows.size(); ++k) d.add(int(t.rows[k]), int(t.cols[k]), t.vals[k]);
    return d;
}

// This reads the arrays through getDoubleVal, so it takes real matrices only. A position listed
// twice would be summed by add and go unnoticed here, which is why expectMatches checks the form
// of the arrays first.
Dense toDense(const Sparse& a) {
    Dense d(a.getM(), a.getN());
    for (int j = 0; j < a.getN(); ++j)
        for (std::uint64_t k = a.getColPtr()[j]; k < a.getColPtr()[j + 1]; ++k) d.add(a.getRow()[k], j, a.getDoubleVal()[k]);
    return d;
}

// The arrays describe every entry: n + 1 starts from 0 to nnz, rows strictly increasing.
void expectCanonical(const Sparse& a) {
    // A failed ASSERT returns from this helper, not from the test that called it. The order
    // matters: the starts are checked against nnz before they are used as bounds for reading rows.
    const std::uint64_t* p = a.getColPtr();
    ASSERT_EQ(p[0], 0u);
    ASSERT_EQ(p[a.getN()], a.getNnz());
    for (int j = 0; j < a.getN(); ++j) {
        ASSERT_LE(p[j], p[j + 1]);
        for (std::uint64_t k = p[j]; k < p[j + 1]; ++k) {
            ASSERT_GE(a.getRow()[k], 0);
            ASSERT_LT(a.getRow()[k], a.getM());
            // The first entry of a column has no predecessor within it. Comparing it with the
            // entry before would cross into the previous column, whose last row may well be
            // larger.
            if (k > p[j]) {
                ASSERT_LT(a.getRow()[k - 1], a.getRow()[k]);
            }
        }
    }
}

// The shapes are compared before the contents, since a 2 x 5 and a 5 x 2 matrix have flat arrays
// of the same length. Values are compared with ==, so 0.0 equals -0.0, but a NaN would never
// match.
void expectMatches(const Sparse& a, const Dense& d) {
    expectCanonical(a);
    ASSERT_EQ(a.getM(), d.m);
    ASSERT_EQ(a.getN(), d.n);
    const Dense got = toDense(a);
    EXPECT_EQ(got.s, d.s) << "stored positions";
    EXPECT_EQ(got.v, d.v) << "values";
}

// Runs f and demands a qnbase::Exception that carries the key and names "sparse" as its first
// file. An exception of another type is not caught here and reaches the test framework, which
// reports it as a failure.
template <class F> void expectKey(const char* key, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        EXPECT_EQ(e.getFile(0), "sparse");
    }
}

// Builds a real Vector, one element for each value; an empty list gives length 0, which the shapes
// without rows or columns need.
Vector vec(std::vector<double> x) {
    Vector v(int(x.size()), false);
    for (std::size_t i = 0; i < x.size(); ++i) v.getdArr()(i) = x[i];
    return v;
}

// Covers no rows, no columns, neither, a single cell, wide, tall and square. Swapped dimensions or
// a loop that assumes at least one column would show up in one of these.
const int shapes[][2] = {{0, 0}, {0, 3}, {3, 0}, {1, 1}, {2, 5}, {5, 2}, {4, 4}, {7, 6}};

TEST(SparseBuild, TripletsSumRepeatsAndKeepCancelledEntries) {
    Sparse a;
    // Read as triplets: (2,1) gets 1 and later -1, (0,1) gets 4, (1,0) gets 3 and (2,0) gets 5.
    // Five triplets thus become four stored entries, and column 0 must be put in front although
    // its triplets come last.
    a.vectorTripletToSparse({2, 0, 2, 1, 2}, {1, 1, 1, 0, 0}, {1, 4, -1, 3, 5}, 3, 2);
    expectCanonical(a);
    EXPECT_EQ(a.getNnz(), 4u);  // (2,1) summed to a stored 0
    const Dense d = toDense(a);
    Dense want(3, 2);
    want.add(1, 0, 3);
    want.add(2, 0, 5);
    want.add(0, 1, 4);
    want.add(2, 1, 0);
    EXPECT_EQ(d.s, want.s);
    EXPECT_EQ(d.v, want.v);
    // Formatting must not prune: the entry at (2,1) that holds 0 still counts afterwards.
    a.format(1, true);
    EXPECT_EQ(a.getNnz(), 4u);
}

TEST(SparseBuild, RandomAgainstDense) {
    std::mt19937 rng(7);
    for (auto [m, n] : shapes) {
        SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n));
        const Triplets t = randomTriplets(rng, m, n, false);
        expectMatches(toSparse(t), toDense(t));

        // The same triplets go in through the int arrays and a Vector, to show that this entry
        // point sums and orders as vectorTripletToSparse does.
        Array<int, 1> r(std::int64_t(t.rows.size())), c(std::int64_t(t.rows.size()));
        Vector v(int(t.rows.size()), false);
        for (std::size_t k = 0; k < t.rows.size(); ++k) {
            r(k) = int(t.rows[k]);
            c(k) = int(t.cols[k]);
            v.getdArr()(k) = t.vals[k];
        }
        Sparse b;
        b.triplet2sparse(r, c, v, m, n);
        expectMatches(b, toDense(t));

        // The same entries as unordered compressed columns.
        Sparse::IndexVector starts(n + 1, 0);
        // Counts the entries of column c in slot c + 1, one place to the right, so that the
        // running sum below turns the counts into starts without a second array.
        for (auto col : t.cols) ++starts[col + 1];
        // For example, counts {0, 2, 0, 1} become starts {0, 2, 2, 3}: column 1 is empty because
        // its start equals the next one, and the last element is the total.
        for (int j = 0; j < n; ++j) starts[j + 1] += starts[j];
        Sparse::IntVector rows(t.rows.size());
        Sparse::DoubleVector vals(t.rows.size());
        // One write position for each column, beginning at its start. The final total is left out,
        // as it starts no column.
        Sparse::IndexVector next(starts.begin(), starts.end() - 1);
        // Walking backwards puts each column's entries in the reverse of the triplet order, so the
        // rows are neither sorted nor unique. Testing k before decrementing it lets the unsigned
        // loop end correctly, also for an empty list.
        for (std::size_t k = t.rows.size(); k-- > 0;) {
            // The row is written before next advances. The increment sits in the line for the
            // value, so both land in the same slot; swapping the two lines would split the pair.
            rows[next[t.cols[k]]] = int(t.rows[k]);
            vals[next[t.cols[k]]++] = t.vals[k];
        }
        Sparse f;
        f.flat2sparse(rows, starts, vals, m, n);
        expectMatches(f, toDense(t));
    }
}

TEST(SparseBuild, FlatColumnsInOrderOrNotGiveTheSameArrays) {
    // Increasing columns (a stored zero, an empty column) are kept as given; a column with a
    // repeated or falling row is sorted and summed.
    Sparse a;
    // Starts {0, 2, 2, 4} mean rows 0 and 2 in column 0, nothing in column 1, and rows 1 and 3 in
    // column 2.
    a.flat2sparse({0, 2, 1, 3}, {0, 2, 2, 4}, {1.5, 0.0, -2.0, 4.0}, 4, 3);
    expectCanonical(a);
    ASSERT_EQ(a.getNnz(), 4u);
    EXPECT_EQ(std::vector<std::uint64_t>(a.getColPtr(), a.getColPtr() + 4), (std::vector<std::uint64_t>{0, 2, 2, 4}));
    EXPECT_EQ(std::vector<int>(a.getRow(), a.getRow() + 4), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(std::vector<double>(a.getDoubleVal(), a.getDoubleVal() + 4), (std::vector<double>{1.5, 0.0, -2.0, 4.0}));
    Sparse b;
    // The same matrix out of order: column 0 lists row 2 before row 0, and column 2 lists row 3
    // twice, with 1.0 and 3.0 that sum to 4.0. Five inputs therefore give four entries, and the
    // last start drops from 5 to 4.
    b.flat2sparse({2, 0, 3, 1, 3}, {0, 2, 2, 5}, {0.0, 1.5, 1.0, -2.0, 3.0}, 4, 3);
    expectCanonical(b);
    ASSERT_EQ(b.getNnz(), 4u);
    EXPECT_EQ(std::vector<std::uint64_t>(b.getColPtr(), b.getColPtr() + 4), (std::vector<std::uint64_t>{0, 2, 2, 4}));
    EXPECT_EQ(std::vector<int>(b.getRow(), b.getRow() + 4), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(std::vector<double>(b.getDoubleVal(), b.getDoubleVal() + 4), (std::vector<double>{1.5, 0.0, -2.0, 4.0}));
    // A row outside still fails in increasing input, leaving the matrix unchanged.
    EXPECT_THROW(a.flat2sparse({0, 4}, {0, 2}, {1.0, 1.0}, 4, 1), qnbase::Exception);
    // The refused call asked for one column, so finding 3 here shows that the shape was not
    // touched before the rows had been checked.
    EXPECT_EQ(a.getN(), 3);
    EXPECT_EQ(a.getNnz(), 4u);

    // Arrays handed over: taken when increasing, kept (and the matrix unchanged) on a failure.
    Sparse::IntVector rows{1, 0, 2};
    Sparse::IndexVector starts{0, 1, 3};
    Sparse::DoubleVector vals{1.0, -1.0, 2.0};
    Sparse c;
    // Row 1 in column 0 followed by rows 0 and 2 in column 1 is valid: rows need to increase only
    // within a column, not from one to the next.
    c.flat2sparse(std::move(rows), std::move(starts), std::move(vals), 3, 2);
    expectCanonical(c);
    EXPECT_EQ(std::vector<int>(c.getRow(), c.getRow() + 3), (std::vector<int>{1, 0, 2}));
    Sparse::IntVector bad{0, 3};
    Sparse::IndexVector badStarts{0, 2};
    Sparse::DoubleVector badVals{1.0, 1.0};
    EXPECT_THROW(c.flat2sparse(std::move(bad), std::move(badStarts), std::move(badVals), 3, 1), qnbase::Exception);
    // std::move is only a cast, so the caller's arrays keep their contents unless the callee takes
    // them. Finding two elements here shows that they are taken only once the input has been
    // accepted.
    EXPECT_EQ(bad.size(), 2u);
    EXPECT_EQ(c.getN(), 2);
    EXPECT_EQ(c.getNnz(), 3u);
}

TEST(SparseBuild, ShapesWithoutEntries) {
    Sparse a;
    EXPECT_EQ(a.getM(), 0);
    EXPECT_EQ(a.getN(), 0);
    EXPECT_EQ(a.getColPtr()[0], 0u);
    // The constructor turns a negative size into 0, whereas eye and zeros throw on one, as the
    // error test below expects.
    Sparse neg(-2, 3);
    EXPECT_EQ(neg.getM(), 0);
    EXPECT_EQ(neg.getN(), 3);
    expectCanonical(neg);

    a.eye(3);
    Dense i3(3, 3);
    for (int k = 0; k < 3; ++k) i3.add(k, k, 1);
    expectMatches(a, i3);
    // The ones run along the diagonal up to the smaller dimension, so 2 x 4 and 4 x 2 both hold
    // two entries.
    a.eye(2, 4);
    Dense i24(2, 4);
    i24.add(0, 0, 1);
    i24.add(1, 1, 1);
    expectMatches(a, i24);
    a.eye(4, 2);
    Dense i42(4, 2);
    i42.add(0, 0, 1);
    i42.add(1, 1, 1);
    expectMatches(a, i42);

    // The third argument may exceed what the matrix holds and creates no entries: after passing 10
    // the result still stores nothing.
    a.zeros(5, 2, 10, false);
    expectMatches(a, Dense(5, 2));
    a.zeros(1);
    expectMatches(a, Dense(1, 1));
    a.eye(3);
    // clear drops the entries and keeps the shape, hence the comparison with an empty 3 x 3 matrix
    // and not with 0 x 0.
    a.clear();
    expectMatches(a, Dense(3, 3));
}

TEST(SparseOps, EntryWiseAgainstDense) {
    std::mt19937 rng(11);
    for (auto [m, n] : shapes) {
        SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n));
        const Triplets t = randomTriplets(rng, m, n, false);
        const Sparse a = toSparse(t);

        Sparse s = a;
        s.scale(-1);
        Dense d = toDense(t);
        for (double& x : d.v) x = -x + 0.0;
        Dense got = toDense(s);
        for (double& x : got.v) x += 0.0;
        EXPECT_EQ(got.v, d.v);
        EXPECT_EQ(got.s, d.s);

        std::vector<double> factors;
        // The factors cycle through -1, 0 and 1 by row. A row scaled by 0 must keep its stored
        // positions, now holding 0, which is why only the values of the reference change below.
        for (int i = 0; i < m; ++i) factors.push_back(i % 3 - 1.0);
        s = a;
        s.rowscale(vec(factors));
        d = toDense(t);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) d.val(i, j) *= factors[i];
        expectMatches(s, d);

        s = a;
        s.sign();
        d = toDense(t);
        // Only the values change. An entry whose triplets cancelled has sign 0 and remains stored.
        for (double& x : d.v) x = x > 0 ? 1 : x < 0 ? -1 : 0;
        expectMatches(s, d);

        qnvec::TvBoolVector flags(n);
        // Flags the even columns. Unlike scaling by 0, zeroCols removes the entries, so the
        // reference clears the stored flags together with the values.
        for (int j = 0; j < n; j += 2) flags.set(j);
        s = a;
        s.zeroCols(flags);
        d = toDense(t);
        for (int j = 0; j < n; j += 2)
            for (int i = 0; i < m; ++i) d.val(i, j) = d.stored(i, j) = 0;
        expectMatches(s, d);

        std::vector<std::pair<int, int>> pairs;
        // Each pair is (column, row) in storage order, with the row complemented when the value is
        // negative. The complement can mark row 0, where a minus sign could not: ~0 is -1, and ~-1
        // gives 0 again.
        a.getVectorPair(pairs);
        ASSERT_EQ(pairs.size(), a.getNnz());
        Dense fromPairs(m, n);
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const int row = pairs[k].second < 0 ? ~pairs[k].second : pairs[k].second;
            EXPECT_EQ(pairs[k].second < 0, a.getDoubleVal()[k] < 0);
            // Each entry is added as 1 because only its position is compared; the sign was checked
            // against the stored value just above.
            fromPairs.add(row, pairs[k].first, 1);
        }
        EXPECT_EQ(fromPairs.s, toDense(t).s);

        std::vector<double> x;
        for (int j = 0; j < n; ++j) x.push_back(j + 1.0);
        // The factors are 1, 2, 3 and so on, so a column taken from the wrong place changes the
        // result. All terms are small integers, which makes the sums exact and allows equality.
        const Vector y = a * vec(x);
        ASSERT_EQ(y.getdArr().size(), std::uint64_t(m));
        d = toDense(t);
        for (int i = 0; i < m; ++i) {
            double want = 0;
            for (int j = 0; j < n; ++j) want += d.val(i, j) * x[j];
            EXPECT_EQ(y.getdArr()(i), want);
        }
    }
}

TEST(SparseOps, AlgebraAgainstDense) {
    std::mt19937 rng(13);
    for (auto [m, n] : shapes) {
        SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n));
        const Triplets ta = randomTriplets(rng, m, n, false), tb = randomTriplets(rng, m, n, false);
        const Sparse a = toSparse(ta), b = toSparse(tb);
        const Dense da = toDense(ta), db = toDense(tb);

        Dense sum(m, n);
        for (std::size_t k = 0; k < sum.v.size(); ++k) {
            sum.v[k] = da.v[k] + db.v[k];
            // The sum stores the union of both patterns. Where a has 2 and b has -2, the position
            // stays and holds 0.
            sum.s[k] = da.s[k] | db.s[k];
        }
        expectMatches(a + b, sum);
        expectMatches(addMany({&a, &b}), sum);
        Dense twice = da;
        for (double& x : twice.v) x *= 3;
        // The same matrix is passed three times, so addMany must cope with repeated pointers, and
        // the expected values are three times those of a.
        expectMatches(addMany({&a, &a, &a}), twice);

        Dense tr(n, m);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i)
                if (da.s[std::size_t(j) * m + i]) tr.add(j, i, da.v[std::size_t(j) * m + i]);
        // Modes 1 and 2 must give the same arrays. The error test expects mode 0 to be refused.
        expectMatches(transpose(a, 1), tr);
        expectMatches(transpose(a, 2), tr);

        // a (m x n) times the transpose of b (n x m), a stored position wherever a k links them.
        const int k = n;
        // The reference works on b itself and not on its transpose: the flag of b at (j, kk)
        // stands for entry (kk, j) of the right operand. A position is stored as soon as one pair
        // meets there, even if the products cancel.
        Dense prod(m, m);
        for (int j = 0; j < m; ++j)
            for (int kk = 0; kk < k; ++kk)
                if (db.s[std::size_t(kk) * m + j])
                    for (int i = 0; i < m; ++i)
                        if (da.s[std::size_t(kk) * m + i])
                            prod.add(i, j, da.v[std::size_t(kk) * m + i] * db.v[std::size_t(kk) * m + j]);
        const Sparse bt = transpose(b, 1);
        expectMatches(a * bt, prod);
        expectMatches(mul(a, bt, 0), prod);

        Sparse h;
        // The second argument is the common row count, which every part must have. Listing a twice
        // checks that column offsets follow the place in the list and not the matrix.
        h.hcat({&a, &b, &a}, m);
        Dense dh(m, 3 * n);
        for (int part = 0; part < 3; ++part)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < m; ++i) {
                    const Dense& src = part == 1 ? db : da;
                    if (src.s[std::size_t(j) * m + i]) dh.add(i, part * n + j, src.v[std::size_t(j) * m + i]);
                }
        expectMatches(h, dh);
        Sparse v;
        v.vcat(a, b, false);
        Dense dv(2 * m, n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) {
                if (da.s[std::size_t(j) * m + i]) dv.add(i, j, da.v[std::size_t(j) * m + i]);
                // Entries of b move down by the m rows of a. Within a column those of a come
                // first, which keeps the rows increasing.
                if (db.s[std::size_t(j) * m + i]) dv.add(m + i, j, db.v[std::size_t(j) * m + i]);
            }
        expectMatches(v, dv);

        // Rows reversed and repeated, every other column.
        qnvec::Vector<int> rows, cols;
        // For m = 4 the list becomes 3, 2, 1, 0, 0. A falling list forces subMatrix to put the
        // rows of each result column in order again, and the repeated 0 must yield two result rows
        // from one source row.
        for (int i = m; i-- > 0;) rows.push_back(i);
        if (m > 0) rows.push_back(0);
        for (int j = 0; j < n; j += 2) cols.push_back(j);
        Dense ds(int(rows.size()), int(cols.size()));
        for (std::size_t j = 0; j < cols.size(); ++j)
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (da.s[std::size_t(cols[j]) * m + rows[i]])
                    ds.add(int(i), int(j), da.v[std::size_t(cols[j]) * m + rows[i]]);
        expectMatches(subMatrix(a, rows, cols), ds);
    }
}

// Rows far more than entries: the product gathers and sorts each column's terms.
TEST(SparseOps, ProductOfTallOperands) {
    std::mt19937 rng(19);
    Triplets ta = randomTriplets(rng, 20, 3, false);
    // Rows 0 to 19 spread out to 0 to 95000, inside the new row count of 100000. Distinct rows
    // remain distinct, so the pattern is the same one stretched out. The row count must be raised
    // before either form is built from the triplets.
    for (auto& r : ta.rows) r *= 5000;
    ta.m = 100000;
    const Triplets tb = randomTriplets(rng, 3, 4, false);
    const Dense da = toDense(ta), db = toDense(tb);
    Dense prod(ta.m, 4);
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k)
            if (db.s[std::size_t(j) * 3 + k])
                for (int i = 0; i < ta.m; ++i)
                    if (da.s[std::size_t(k) * ta.m + i])
                        prod.add(i, j, da.v[std::size_t(k) * ta.m + i] * db.v[std::size_t(j) * 3 + k]);
    expectMatches(toSparse(ta) * toSparse(tb), prod);
}

// Columns of many terms: the product sums them in a dense accumulator.
TEST(SparseOps, ProductOfDenseColumns) {
    std::mt19937 rng(23);
    Triplets ta = randomTriplets(rng, 60, 30, false);
    // Gives each of the 30 columns at least the entry (k, k), so no column of a is empty. Where a
    // random value is already there, the two add up and may leave a stored 0.
    for (int k = 0; k < 30; ++k) {
        ta.rows.push_back(std::uint64_t(k));
        ta.cols.push_back(std::uint64_t(k));
        ta.vals.push_back(k % 2 ? 1 : -1);
    }
    // b is stored in full, with values from -1 to 1. One in three is an explicit 0, such as j = 0,
    // k = 1: it adds nothing to the value but still makes its positions stored in the product.
    Triplets tb{30, 5, {}, {}, {}};
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 30; ++k) {
            tb.rows.push_back(std::uint64_t(k));
            tb.cols.push_back(std::uint64_t(j));
            tb.vals.push_back((j + k) % 3 - 1.0);
        }
    const Dense da = toDense(ta), db = toDense(tb);
    Dense prod(60, 5);
    // No test of b's flags is needed here, because every position of b is stored.
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 30; ++k)
            for (int i = 0; i < 60; ++i)
                if (da.s[std::size_t(k) * 60 + i]) prod.add(i, j, da.v[std::size_t(k) * 60 + i] * db.v[std::size_t(j) * 30 + k]);
    expectMatches(toSparse(ta) * toSparse(tb), prod);
}

// Columns of one term (a permutation with signs and an empty column): the product copies a's
// column scaled.
TEST(SparseOps, ProductOfOneTermColumns) {
    std::mt19937 rng(29);
    const Triplets ta = randomTriplets(rng, 40, 12, false);
    Triplets tb{12, 13, {}, {}, {}};
    for (int j = 0; j < 12; ++j) {
        // Since 5 and 12 share no factor, j * 5 modulo 12 reaches each row once: 0, 5, 10, 3, 8
        // and so on. The thirteenth column gets no triplet and must come out empty.
        tb.rows.push_back(std::uint64_t((j * 5) % 12));
        tb.cols.push_back(std::uint64_t(j));
        tb.vals.push_back(j % 3 == 0 ? -2.0 : 1.0);
    }
    const Dense da = toDense(ta), db = toDense(tb);
    Dense prod(40, 13);
    for (int j = 0; j < 13; ++j)
        for (int k = 0; k < 12; ++k)
            if (db.s[std::size_t(j) * 12 + k])
                for (int i = 0; i < 40; ++i)
                    if (da.s[std::size_t(k) * 40 + i]) prod.add(i, j, da.v[std::size_t(k) * 40 + i] * db.v[std::size_t(j) * 12 + k]);
    expectMatches(toSparse(ta) * toSparse(tb), prod);
}

TEST(SparseOps, CopiesAreIndependent) {
    Sparse a;
    a.eye(3);
    Sparse b = a;
    Sparse c;
    c = a;
    b.scale(2);
    c.clear();
    EXPECT_EQ(a.getNnz(), 3u);
    EXPECT_EQ(a.getDoubleVal()[0], 1.0);
    Sparse moved = std::move(b);
    EXPECT_EQ(moved.getDoubleVal()[2], 2.0);
    // A matrix that has been moved from must still be well formed, with column starts that can be
    // read, and not hold null arrays.
    expectCanonical(b);
}

// Copies share their arrays until one changes: every change in place leaves the other copies
// and the pointers read from them as they were, also when the copies live in other threads.
TEST(SparseOps, ChangesInPlaceLeaveCopiesAlone) {
    Sparse a;
    // Column 0 holds 1 and -3 in rows 0 and 2, column 1 holds 2 in row 1. The negative value makes
    // sign and abs change something, and no value is 0.
    a.flat2sparse({0, 2, 1}, {0, 2, 3}, {1.0, -3.0, 2.0}, 3, 2);
    const std::vector<double> values{1.0, -3.0, 2.0};
    qnvec::TvBoolVector first(2, false);
    first.set(0);
    Vector factors(3, false);
    factors.getdArr().fill(5.0);
    // Each operation is run on a copy and later on a itself. The addMat case captures a by
    // reference, so in the second run the target and the operand are the same object.
    const std::vector<std::pair<const char*, std::function<void(Sparse&)>>> changes = {
        {"scale", [](Sparse& s) { s.scale(2); }},
        {"rowscale", [&](Sparse& s) { s.rowscale(factors); }},
        {"sign", [](Sparse& s) { s.sign(); }},
        {"abs", [](Sparse& s) { s.abs(); }},
        {"zeroCols", [&](Sparse& s) { s.zeroCols(first); }},
        {"clear", [](Sparse& s) { s.clear(); }},
        {"zeros", [](Sparse& s) { s.zeros(3, 2, 4, false); }},
        {"addMat", [&](Sparse& s) { s.addMat(1.0, a, true); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Sparse copy = a;
        // The address is taken before the change and compared after it: the copy has to move to
        // new arrays, while a stays where it was and pointers handed out earlier remain valid.
        const double* read = a.getDoubleVal();
        change(copy);
        EXPECT_EQ(std::vector<double>(a.getDoubleVal(), a.getDoubleVal() + 3), values);
        EXPECT_EQ(a.getDoubleVal(), read);
        Sparse other = a;
        change(a);  // the original changes, the copy keeps the values
        EXPECT_EQ(std::vector<double>(other.getDoubleVal(), other.getDoubleVal() + 3), values);
        // Puts the original values back, so that the next operation starts from the same matrix.
        // It also makes the two share their arrays again.
        a = other;
    }
    // The four copies are separate objects that share their contents with a. Each thread works on
    // its own Sparse, so only the sharing between them is put under strain.
    std::vector<Sparse> copies(4, a);
    std::vector<std::thread> threads;
    for (Sparse& c : copies)
        threads.emplace_back([&c] {
            // An even number of sign changes brings the values back to where they began. An odd
            // count would make the comparison after the join fail.
            for (int k = 0; k < 100; ++k) {
                Sparse mine = c;
                mine.scale(-1);
                c = mine;
            }
        });
    // The threads hold references into copies, so they must finish before the results are read or
    // the vector is destroyed.
    for (std::thread& t : threads) t.join();
    for (const Sparse& c : copies) EXPECT_EQ(std::vector<double>(c.getDoubleVal(), c.getDoubleVal() + 3), values);
    EXPECT_EQ(std::vector<double>(a.getDoubleVal(), a.getDoubleVal() + 3), values);
}

TEST(SparseOps, Printing) {
    Sparse a;
    a.vectorTripletToSparse({1, 0}, {0, 1}, {-1, 0.5}, 2, 2);
    std::ostringstream os;
    os << a;
    // Entries are printed column by column with indices from 0, so (1,0) comes before (0,1).
    EXPECT_EQ(os.str(), "Sparse 2 x 2, 2 entries\n(1,0) -1\n(0,1) 0.5\n");
}

// A complex vector keeps real and imaginary parts apart, in place, and copies both.
TEST(VectorTest, ComplexPartsInPlace) {
    const Vector real(3, false);
    EXPECT_TRUE(real.isReal());
    EXPECT_EQ(real.getdArr().size(), 3u);
    EXPECT_EQ(real.getdArrImag().size(), 0u);

    Vector z(3, true);
    EXPECT_FALSE(z.isReal());
    ASSERT_EQ(z.getdArrImag().size(), 3u);
    for (std::uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(z.getdArr()(i), 0.0);
        EXPECT_EQ(z.getdArrImag()(i), 0.0);
        z.getdArr()(i) = double(i);
        z.getdArrImag()(i) = -double(i) - 0.5;
    }
    Vector copy = z;
    // Changes one imaginary part after the copy was made. The copy must still hold -1 - 0.5 =
    // -1.5, and the real part of z must be unaffected.
    z.getdArrImag()(1) = 7.0;
    EXPECT_FALSE(copy.isReal());
    EXPECT_EQ(copy.getdArr()(2), 2.0);
    EXPECT_EQ(copy.getdArrImag()(1), -1.5);
    EXPECT_EQ(z.getdArr()(1), 1.0);
    EXPECT_TRUE(Vector(0, false).isReal());
    EXPECT_TRUE(Vector().isReal());
}

TEST(VectorTest, ElementsAsComplexNumbersWithinTheLength) {
    Vector z(2, true);
    z.getdArr()(1) = 3.0;
    z.getdArrImag()(1) = -4.0;
    Vector r(3, false);
    r.getdArr()(2) = 5.0;
    EXPECT_EQ(z.getLength(), 2);
    EXPECT_EQ(z.getComplex(1), std::complex<double>(3.0, -4.0));
    // A real vector has no imaginary array, so its elements are expected to have an imaginary part
    // of 0.
    EXPECT_EQ(r.getComplex(2), std::complex<double>(5.0, 0.0));
    EXPECT_EQ(Vector().getLength(), 0);
    // The two nearest invalid indices for length 3: one before the first element and one past the
    // last.
    for (std::int64_t j : {std::int64_t{-1}, std::int64_t{3}}) {
        SCOPED_TRACE(j);
        expectKey("Array_size_mismatch", [&] { (void)r.getComplex(j); });
    }
}

TEST(SparseErrors, IndicesSizesAndModes) {
    Sparse a;
    a.eye(2, 3);
    // Kept for comparison after each refused call. All calls work on the same a, so one that
    // altered it before throwing would show up here and also disturb the cases after it.
    const Sparse before = a;
    qnvec::TvBoolVector two(2);
    // The cases rely on a being 2 x 3: rowscale wants 2 factors, zeroCols 3 flags, and a product
    // needs a right operand with 3 rows. Changing the shape of a would turn some of these calls
    // into valid ones.
    const struct {
        const char* name;
        const char* key;
        std::function<void()> call;
    } cases[] = {
        {"triplet row outside", "Array_size_mismatch", [&] { a.vectorTripletToSparse({2}, {0}, {1}, 2, 3); }},
        {"triplet column outside", "Array_size_mismatch", [&] { a.vectorTripletToSparse({0}, {3}, {1}, 2, 3); }},
        {"triplet lists of unequal length", "Array_size_mismatch", [&] { a.vectorTripletToSparse({0, 1}, {0}, {1}, 2, 3); }},
        {"triplets with a negative size", "Array_size_mismatch", [&] { a.vectorTripletToSparse({}, {}, {}, -1, 3); }},
        {"int triplet negative", "Array_size_mismatch",
         [&] {
             Array<int, 1> r(1), c(1);
             r(0) = -1;
             c(0) = 0;
             a.triplet2sparse(r, c, Vector(1, false), 2, 3);
         }},
        {"flat row outside", "Array_size_mismatch", [&] { a.flat2sparse({5}, {0, 1}, {1}, 2, 1); }},
        {"flat starts too few", "Array_size_mismatch", [&] { a.flat2sparse({0}, {0, 1}, {1}, 2, 2); }},
        {"flat starts decreasing", "Array_size_mismatch", [&] { a.flat2sparse({0, 1}, {0, 2, 1, 2}, {1, 1}, 2, 3); }},
        {"flat last start short", "Array_size_mismatch", [&] { a.flat2sparse({0, 1}, {0, 1}, {1, 1}, 2, 1); }},
        {"eye negative", "Array_size_mismatch", [&] { a.eye(-1); }},
        {"zeros negative", "Array_size_mismatch", [&] { a.zeros(2, -3, 0, false); }},
        {"rowscale length", "Array_size_mismatch", [&] { a.rowscale(Vector(3, false)); }},
        {"zeroCols length", "Array_size_mismatch", [&] { a.zeroCols(two); }},
        {"sum of different shapes", "Array_size_mismatch", [&] { (void)(a + Sparse(3, 2)); }},
        {"product of unfit shapes", "Array_size_mismatch", [&] { (void)(a * Sparse(2, 2)); }},
        {"mul mode", "Array_unsupported_mode", [&] { (void)mul(a, Sparse(3, 2), 1); }},
        {"matvec length", "Array_size_mismatch", [&] { (void)(a * Vector(2, false)); }},
        {"transpose mode", "Array_unsupported_mode", [&] { (void)transpose(a, 0); }},
        {"format form", "Array_unsupported_mode", [&] { a.format(0, true); }},
        {"format copy", "Array_unsupported_mode", [&] { a.format(1, false); }},
        {"hcat rows", "Array_size_mismatch", [&] { Sparse h; h.hcat({&a}, 3); }},
        {"hcat null", "Array_size_mismatch", [&] { Sparse h; h.hcat({nullptr}, 2); }},
        {"vcat columns", "Array_size_mismatch", [&] { Sparse v; v.vcat(a, Sparse(1, 2), false); }},
        {"addMany empty", "Array_size_mismatch", [&] { (void)addMany({}); }},
        {"addMany shapes", "Array_size_mismatch", [&] { const Sparse b(2, 2); (void)addMany({&a, &b}); }},
        {"subMatrix row", "Array_size_mismatch", [&] { (void)subMatrix(a, {2}, {0}); }},
        {"subMatrix column", "Array_size_mismatch", [&] { (void)subMatrix(a, {0}, {-1}); }},
        {"vector negative", "Array_size_mismatch", [&] { Vector(-1, false); }},
        {"complex vector negative", "Array_size_mismatch", [&] { Vector(-1, true); }},
        {"rowscale complex", "Array_unsupported_mode", [&] { a.rowscale(Vector(2, true)); }},
        {"matvec complex", "Array_unsupported_mode", [&] { (void)(a * Vector(3, true)); }},
        {"int triplet complex", "Array_unsupported_mode",
         [&] { a.triplet2sparse(Array<int, 1>(0), Array<int, 1>(0), Vector(0, true), 2, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectKey(c.key, c.call);
        expectMatches(a, toDense(before));
    }
}

// "m n nnz rows cols values" for the oracle.
std::string text(const Triplets& t) {
    // Writes the raw triplets, repeats included, so scipy does its own summing. The values are
    // small integers, which the default stream precision prints exactly.
    std::ostringstream os;
    os << t.m << ' ' << t.n << ' ' << t.rows.size();
    for (auto r : t.rows) os << ' ' << r;
    for (auto c : t.cols) os << ' ' << c;
    for (auto v : t.vals) os << ' ' << v;
    // The trailing space separates this text from whatever is appended next, since jobs are built
    // by plain concatenation.
    return os.str() + ' ';
}

// Reads one matrix result of the oracle at pos and compares the three arrays exactly.
void expectArrays(const Sparse& a, const std::vector<double>& o, std::size_t& pos) {
    // The header must be there before it is read. pos is shared with the caller and moves past
    // each matrix, so the next call begins at the next result.
    ASSERT_LE(pos + 3, o.size());
    ASSERT_EQ(o[pos], a.getM());
    ASSERT_EQ(o[pos + 1], a.getN());
    ASSERT_EQ(o[pos + 2], double(a.getNnz()));
    pos += 3;
    // After the header come n + 1 starts, nnz rows and nnz values. With n = 3 and nnz = 4 that
    // makes 12 numbers.
    ASSERT_LE(pos + a.getN() + 1 + 2 * a.getNnz(), o.size());
    for (int j = 0; j <= a.getN(); ++j) EXPECT_EQ(o[pos++], double(a.getColPtr()[j])) << "column start " << j;
    for (std::uint64_t k = 0; k < a.getNnz(); ++k) EXPECT_EQ(o[pos++], a.getRow()[k]) << "row " << k;
    for (std::uint64_t k = 0; k < a.getNnz(); ++k) EXPECT_EQ(o[pos++], a.getDoubleVal()[k]) << "value " << k;
}

TEST(SparseScipy, CompressedColumnsMatchCscMatrix) {
    std::mt19937 rng(17);
    std::string jobs;
    std::vector<Sparse> results;
    std::vector<std::vector<double>> products;
    // Each job appended to the text has one matrix pushed to results, in the same order. The reply
    // carries no names, so the order alone pairs them; a new operation must be added to both.
    for (auto [m, n] : shapes) {
        const Triplets ta = randomTriplets(rng, m, n, true), tb = randomTriplets(rng, m, n, true);
        // Shaped n x m so that a * c is defined for every shape.
        const Triplets tc = randomTriplets(rng, n, m, true);
        const Sparse a = toSparse(ta), b = toSparse(tb), c = toSparse(tc);
        jobs += "build " + text(ta);
        results.push_back(a);
        jobs += "add " + text(ta) + text(tb);
        results.push_back(a + b);
        jobs += "mul " + text(ta) + text(tc);
        results.push_back(a * c);
        jobs += "transpose " + text(ta);
        results.push_back(transpose(a, 1));
        jobs += "vcat " + text(ta) + text(tb);
        Sparse v;
        v.vcat(a, b, false);
        results.push_back(v);
        jobs += "hcat 2 " + text(ta) + text(tb);
        Sparse h;
        h.hcat({&a, &b}, m);
        results.push_back(h);
        qnvec::Vector<int> rows, cols;
        // Takes every other row from the bottom up: m = 5 gives 4, 2, 0.
        for (int i = 0; i < m; i += 2) rows.push_back(m - 1 - i);
        // The list is out of order or has repeats, depending on n: 4 columns give 0, 3, 2, 1,
        // while 6 give 0, 3, 0, 3, 0, 3. For n = 0 the body never runs, so there is no division by
        // zero.
        for (int j = 0; j < n; ++j) cols.push_back((j * 3) % n);
        jobs += "sub " + text(ta) + std::to_string(rows.size());
        for (int r : rows) jobs += ' ' + std::to_string(r);
        jobs += ' ' + std::to_string(cols.size());
        for (int cc : cols) jobs += ' ' + std::to_string(cc);
        jobs += ' ';
        results.push_back(subMatrix(a, rows, cols));
        std::vector<double> f;
        jobs += "rowscale " + text(ta);
        for (int i = 0; i < m; ++i) {
            // The factors start at 2, so none is 0 and no stored value becomes 0.
            f.push_back(i + 2.0);
            jobs += std::to_string(i + 2) + ' ';
        }
        Sparse s = a;
        s.rowscale(vec(f));
        results.push_back(s);
    }
    const std::vector<double> o = pyoracle::run("sparse.py", jobs);
    ASSERT_FALSE(o.empty()) << "the scipy oracle did not run";
    std::size_t pos = 0;
    for (std::size_t r = 0; r < results.size(); ++r) {
        SCOPED_TRACE("result " + std::to_string(r));
        expectArrays(results[r], o, pos);
    }
    // Every number of the reply must have been used; a surplus would mean that the jobs and the
    // results are out of step.
    EXPECT_EQ(pos, o.size());
}


// The index and value blocks of a, whole: rows, columns, real parts, imaginary parts.
struct Blocks {
    std::vector<int> rows, cols;
    std::vector<double> re, im;
};

// The buffers are sized to nnz up front because the getters write through bare pointers. getImag
// is used for real matrices too, where the tests expect zeros.
Blocks blocksOf(const Sparse& a) {
    const std::size_t n = a.getNnz();
    Blocks b{std::vector<int>(n), std::vector<int>(n), std::vector<double>(n), std::vector<double>(n)};
    a.getIdx(b.rows.data(), b.cols.data());
    a.getReal(b.re.data());
    a.getImag(b.im.data());
    return b;
}

// A real add then an imaginary one, against scipy's A + 1j B.
TEST(SparseComplexTest, RealThenImaginaryAddMatchesScipy) {
    std::mt19937 rng(57);
    std::string jobs;
    std::vector<Sparse> results;
    for (int shape = 0; shape < 12; ++shape) {
        // Rows cycle through 1 to 5 and columns through 1 to 6, so wide, tall and square shapes
        // occur and none is empty.
        const int m = 1 + shape % 5, n = 1 + (shape * 7) % 6;
        const Triplets a = randomTriplets(rng, m, n, true), b = randomTriplets(rng, m, n, true);
        Sparse s;
        s.zeros(m, n, 0, false);
        s.addMat(1.0, toSparse(a), true);
        EXPECT_TRUE(s.isReal());
        s.addMat(std::complex<double>(0.0, 1.0), toSparse(b), true);
        // Adding an operand without entries must leave the matrix real even though the factor is
        // imaginary, so the expected kind depends on whether b received a triplet.
        EXPECT_EQ(s.isReal(), b.rows.empty());
        jobs += "addc " + text(a) + text(b);
        results.push_back(s);
    }
    const std::vector<double> o = pyoracle::run("sparse.py", jobs);
    ASSERT_FALSE(o.empty()) << "the scipy oracle did not run";
    std::size_t pos = 0;
    for (std::size_t r = 0; r < results.size(); ++r) {
        SCOPED_TRACE("result " + std::to_string(r));
        const Sparse& s = results[r];
        const Blocks b = blocksOf(s);
        ASSERT_LE(pos + 3, o.size());
        EXPECT_EQ(o[pos], s.getM());
        EXPECT_EQ(o[pos + 1], s.getN());
        const std::size_t nnz = static_cast<std::size_t>(o[pos + 2]);
        ASSERT_EQ(nnz, s.getNnz());
        pos += 3;
        // Each stored entry takes three numbers here, for its row, real part and imaginary part,
        // instead of the two of a real result.
        ASSERT_LE(pos + s.getN() + 1 + 3 * nnz, o.size());
        for (int j = 0; j <= s.getN(); ++j) EXPECT_EQ(o[pos + j], s.getColPtr()[j]);
        pos += s.getN() + 1;
        for (std::size_t k = 0; k < nnz; ++k) {
            EXPECT_EQ(o[pos + k], b.rows[k]);
            EXPECT_EQ(o[pos + nnz + k], b.re[k]);
            EXPECT_EQ(o[pos + 2 * nnz + k], b.im[k]);
            // The oracle sends column starts, not a column for each entry. The column reported for
            // entry k is therefore checked by finding k between that column's start and the next
            // one.
            EXPECT_LE(s.getColPtr()[b.cols[k]], k);
            EXPECT_LT(k, s.getColPtr()[b.cols[k] + 1]);
        }
        pos += 3 * nnz;
    }
    EXPECT_EQ(pos, o.size());
}

// The real case against Eigen's setFromTriplets.
TEST(SparseComplexTest, RealAddMatchesEigen) {
    std::mt19937 rng(7);
    for (int shape = 0; shape < 20; ++shape) {
        SCOPED_TRACE(shape);
        const int m = 1 + shape % 7, n = 1 + (shape * 5) % 9;
        // Signed values are usable here because setFromTriplets sums repeats and keeps an entry
        // whose sum is 0, just as Sparse does.
        const Triplets t = randomTriplets(rng, m, n, false);
        std::vector<Eigen::Triplet<double>> e;
        for (std::size_t k = 0; k < t.rows.size(); ++k)
            e.emplace_back(static_cast<int>(t.rows[k]), static_cast<int>(t.cols[k]), t.vals[k]);
        Eigen::SparseMatrix<double> ref(m, n);
        ref.setFromTriplets(e.begin(), e.end());
        // The raw index and value pointers are read below as contiguous arrays, which holds for
        // the compressed form.
        ref.makeCompressed();
        Sparse s;
        s.zeros(m, n, 10, false);
        s.addMat(1.0, toSparse(t), true);
        ASSERT_EQ(s.getNnz(), static_cast<std::uint64_t>(ref.nonZeros()));
        for (int j = 0; j <= n; ++j) EXPECT_EQ(s.getColPtr()[j], static_cast<std::uint64_t>(ref.outerIndexPtr()[j]));
        const Blocks b = blocksOf(s);
        for (std::size_t k = 0; k < b.rows.size(); ++k) {
            EXPECT_EQ(b.rows[k], ref.innerIndexPtr()[k]);
            EXPECT_EQ(b.re[k], ref.valuePtr()[k]);
            EXPECT_EQ(b.im[k], 0.0);
        }
    }
}

// A complex matrix: 3 x 3 with (0,1) = 5 + 1i, (2,2) = 6 + 1i, (1,2) = 0 + 2i.
Sparse complexSample() {
    // Position (1,2) is in im only, so the result has to widen its pattern in the second addMat
    // and give that entry a real part of 0.
    Sparse re, im;
    re.vectorTripletToSparse({0, 2}, {1, 2}, {5, 6}, 3, 3);
    im.vectorTripletToSparse({0, 2, 1}, {1, 2, 2}, {1, 1, 2}, 3, 3);
    Sparse s;
    s.zeros(3, 3, 3, true);
    s.addMat(1.0, re, true);
    s.addMat(std::complex<double>(0.0, 1.0), im, true);
    return s;
}

TEST(SparseComplexTest, InterleavedStorageAndBlocks) {
    const Sparse s = complexSample();
    ASSERT_FALSE(s.isReal());
    ASSERT_EQ(s.getNnz(), 3u);
    const double* v = s.getDcmplxVal();
    // Real and imaginary parts alternate in storage order. Column 1 gives 5 + 1i, then column 2
    // gives 0 + 2i from row 1 before 6 + 1i from row 2.
    EXPECT_EQ(std::vector<double>(v, v + 6), (std::vector<double>{5, 1, 0, 2, 6, 1}));
    const Blocks b = blocksOf(s);
    EXPECT_EQ(b.rows, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(b.cols, (std::vector<int>{1, 2, 2}));
    // Tries every start and length within the three entries, including empty blocks and the empty
    // block that begins at the very end.
    for (std::int64_t a = 0; a <= 3; ++a)
        for (std::int64_t n = 0; a + n <= 3; ++n) {
            SCOPED_TRACE(std::to_string(a) + "+" + std::to_string(n));
            // One element more than the longest block, all filled with -1, which is neither an
            // index nor a value of the sample. If element n still holds -1 afterwards, the call
            // did not write past its block.
            std::vector<int> r(4, -1), c(4, -1);
            std::vector<double> re(4, -1), im(4, -1);
            s.getIdxBlock(r.data(), c.data(), a, n);
            s.getRealBlock(re.data(), a, n);
            s.getImagBlock(im.data(), a, n);
            for (std::int64_t k = 0; k < n; ++k) {
                EXPECT_EQ(r[k], b.rows[a + k]);
                EXPECT_EQ(c[k], b.cols[a + k]);
                EXPECT_EQ(re[k], b.re[a + k]);
                EXPECT_EQ(im[k], b.im[a + k]);
            }
            EXPECT_EQ(r[n], -1);
            EXPECT_EQ(im[n], -1);
        }
    // Negative start, negative length, too long from the start, one past the end, and a start
    // beyond the end that is refused even though the length is 0.
    const std::pair<std::int64_t, std::int64_t> bad[] = {{-1, 1}, {0, -1}, {0, 4}, {3, 1}, {4, 0}};
    for (const auto& [a, n] : bad) {
        SCOPED_TRACE(std::to_string(a) + "+" + std::to_string(n));
        std::vector<int> r(8, -1);
        std::vector<double> x(8, -1);
        expectKey("Array_size_mismatch", [&] { s.getIdxBlock(r.data(), r.data(), a, n); });
        expectKey("Array_size_mismatch", [&] { s.getRealBlock(x.data(), a, n); });
        expectKey("Array_size_mismatch", [&] { s.getImagBlock(x.data(), a, n); });
        // The buffers must be untouched, so the range has to be checked before the first element
        // is written.
        EXPECT_EQ(r, std::vector<int>(8, -1));
        EXPECT_EQ(x, std::vector<double>(8, -1));
    }
}

TEST(SparseComplexTest, OnlyCopiesAndTheNewOperationsTakeAComplexMatrix) {
    const Sparse s = complexSample();
    Sparse real;
    // Has the same 3 x 3 shape as the sample, so the sums and products fit and it is the complex
    // operand that gets them refused.
    real.eye(3);
    // Calls that would change the matrix work on a copy made inside the lambda, because s is const
    // and serves every case. The last row is the reverse: the complex getter on a real matrix.
    const struct {
        const char* name;
        std::function<void()> call;
    } refused[] = {
        {"getDoubleVal", [&] { (void)s.getDoubleVal(); }},
        {"scale", [&] { Sparse c = s; c.scale(2); }},
        {"sign", [&] { Sparse c = s; c.sign(); }},
        {"sum", [&] { (void)(s + real); }},
        {"sum, right", [&] { (void)(real + s); }},
        {"product", [&] { (void)(s * real); }},
        {"transpose", [&] { (void)transpose(s, 1); }},
        {"addMany", [&] { (void)addMany({&real, &s}); }},
        {"subMatrix", [&] { (void)subMatrix(s, {0}, {1}); }},
        {"vector product", [&] { (void)(s * vec({1, 1, 1})); }},
        {"vcat", [&] { Sparse c; c.vcat(real, s, false); }},
        {"hcat", [&] { Sparse c; c.hcat({&s}, 3); }},
        {"printing", [&] { std::ostringstream os; os << s; }},
        {"getVectorPair", [&] { std::vector<std::pair<int, int>> p; s.getVectorPair(p); }},
        {"getDcmplxVal of a real one", [&] { (void)real.getDcmplxVal(); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        expectKey("Array_unsupported_mode", c.call);
    }
    const Sparse copy = convertToCol(s);
    EXPECT_FALSE(copy.isReal());
    const Blocks a = blocksOf(copy), b = blocksOf(s);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.im, b.im);
    Sparse cleared = s;
    cleared.clear();
    // clear removes the entries but leaves the matrix complex, just as it leaves the shape.
    EXPECT_FALSE(cleared.isReal());
    EXPECT_EQ(cleared.getNnz(), 0u);
}

TEST(SparseComplexTest, AddMatKeepsPositionsAndRefusesWithoutChange) {
    Sparse s = complexSample();
    const Blocks before = blocksOf(s);
    Sparse other(3, 4);
    expectKey("Array_size_mismatch", [&] { s.addMat(1.0, other, true); });
    // The shape fits here, so the refusal comes from the false flag alone.
    expectKey("Array_unsupported_mode", [&] { s.addMat(1.0, Sparse(3, 3), false); });
    EXPECT_EQ(blocksOf(s).re, before.re);
    // Minus itself: every position stays, holding 0.
    s.addMat(-1.0, complexSample(), true);
    const Blocks zero = blocksOf(s);
    EXPECT_EQ(zero.rows, before.rows);
    EXPECT_EQ(zero.re, std::vector<double>(3, 0.0));
    EXPECT_EQ(zero.im, std::vector<double>(3, 0.0));
    // A complex factor times a complex operand.
    Sparse t;
    t.zeros(3, 3, 0, false);
    // Multiplying by 1i turns a + bi into -b + ai: 5 + 1i becomes -1 + 5i, 0 + 2i becomes -2, and
    // 6 + 1i becomes -1 + 6i. The target starts out real and empty, so it must also take over the
    // pattern.
    t.addMat(std::complex<double>(0.0, 1.0), complexSample(), true);
    const Blocks r = blocksOf(t);
    EXPECT_EQ(r.re, (std::vector<double>{-1, -2, -1}));
    EXPECT_EQ(r.im, (std::vector<double>{5, 0, 6}));
    Sparse big;
    // An entry count far beyond what 2 x 3 can hold, or memory could supply, must not be reserved
    // literally.
    big.zeros(2, 3, std::int64_t{1} << 60, true);
    EXPECT_FALSE(big.isReal());
    expectKey("Array_size_mismatch", [&] { big.zeros(-1, 2, 0, true); });
}

// Row counts and absolute values against the dense form, stored zeros and NaN included.
TEST(SparseRowNnz, RowCountsAndAbsoluteValuesAgainstDense) {
    std::mt19937 rng(23);
    for (auto [m, n] : shapes) {
        SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n));
        const Triplets t = randomTriplets(rng, m, n, false);
        const Sparse a = toSparse(t);
        const Dense d = toDense(t);
        // Starts with two leftover values, so the check below shows that rowNnz replaces the
        // contents and sets the length to m instead of adding to what is there.
        std::vector<int> counts{7, 7};
        a.rowNnz(counts);
        ASSERT_EQ(counts.size(), std::size_t(m));
        for (int i = 0; i < m; ++i) {
            int stored = 0;
            for (int j = 0; j < n; ++j) stored += d.s[std::size_t(j) * m + i];
            EXPECT_EQ(counts[std::size_t(i)], stored) << "row " << i;
        }
        Sparse b = a;
        b.abs();
        Dense want = d;
        for (double& x : want.v) x = std::fabs(x);
        expectMatches(b, want);
    }
    Sparse z;
    // Position (0,0) sums to a stored 0 and (1,1) holds NaN; both count as entries. They are
    // checked one by one, because NaN would fail the equality in expectMatches.
    z.vectorTripletToSparse({0, 0, 1}, {0, 0, 1}, {1.0, -1.0, std::nan("")}, 2, 2);
    std::vector<int> counts;
    z.rowNnz(counts);
    EXPECT_EQ(counts, (std::vector<int>{1, 1}));
    z.abs();
    ASSERT_EQ(z.getNnz(), 2u);
    EXPECT_EQ(z.getDoubleVal()[0], 0.0);
    // The equality above also accepts -0.0, so the sign is tested separately.
    EXPECT_FALSE(std::signbit(z.getDoubleVal()[0]));
    EXPECT_TRUE(std::isnan(z.getDoubleVal()[1]));
}

TEST(SparseRowNnz, ComplexMatrixCountsButRefusesAbs) {
    const Sparse s = complexSample();
    std::vector<int> counts;
    s.rowNnz(counts);
    std::vector<int> want(std::size_t(s.getM()), 0);
    // Counted straight from the row indices, since toDense reads real values and would be refused
    // for a complex matrix.
    for (std::uint64_t k = 0; k < s.getNnz(); ++k) ++want[std::size_t(s.getRow()[k])];
    EXPECT_EQ(counts, want);
    Sparse c = s;
    expectKey("Array_unsupported_mode", [&] { c.abs(); });
    EXPECT_FALSE(c.isReal());
}

}  // namespace
