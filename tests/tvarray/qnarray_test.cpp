// Tests of the dense routines of qnarray, against numpy and scipy.
#include "qnarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exception.h"
#include "pyoracle.h"

namespace {

using Matrix = Array<double, 2>;

// Takes the values row by row, as one writes a matrix, whatever the storage order. byRows must
// hold at least m * n values, since the iterator isn't compared with the end.
Matrix matrix(int m, int n, std::initializer_list<double> byRows) {
    Matrix a(m, n);
    auto it = byRows.begin();
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) a(i, j) = *it++;
    return a;
}

// Independent normal entries give full rank min(m, n) with probability 1, which the rank tests
// count on.
Matrix randomMatrix(std::mt19937_64& rng, int m, int n) {
    std::normal_distribution<double> d;
    Matrix a(m, n);
    for (std::uint64_t i = 0; i < a.size(); ++i) a.data()[i] = d(rng);
    return a;
}

// A random m x n matrix of rank r (r <= min(m, n)): a product of m x r and r x n factors.
Matrix randomOfRank(std::mt19937_64& rng, int m, int n, int r) {
    // The factors are drawn in separate statements, which fixes the order of the draws for a given
    // seed.
    const Matrix f = randomMatrix(rng, m, r);
    const Matrix g = randomMatrix(rng, r, n);
    Matrix a(m, n);
    // The products are summed in place, so the elements must start at zero. With r = 0 the loops
    // add nothing and the zero matrix is the result.
    a.fill(0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < r; ++k) a(i, j) += f(i, k) * g(k, j);
    return a;
}

// "m n values in column order" for the oracle.
std::string text(const Matrix& a) {
    std::ostringstream os;
    // 17 significant digits identify a double uniquely, so the oracle works on the same matrix and
    // not on a rounded one.
    os.precision(17);
    os << a.extent(0) << ' ' << a.extent(1);
    for (std::uint64_t i = 0; i < a.size(); ++i) os << ' ' << a.data()[i];
    return os.str();
}

// A number as the oracle reads it back exactly.
std::string num(double v) {
    std::ostringstream os;
    os.precision(17);
    os << v;
    return os.str();
}

// Runs f and checks for a qnbase::Exception with this key, reported from "qnarray". A normal
// return counts as a failure; other exception types are not caught here. The checks don't abort
// the test, so loops over several bad inputs go on after a failure.
template <class F>
void expectKey(const char* key, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        EXPECT_EQ(e.getFile(0), "qnarray");
    }
}

// Random shapes for the oracle comparisons, tall, wide and square.
const int shapes[][2] = {{1, 1}, {1, 5}, {5, 1}, {3, 3}, {4, 7}, {9, 4}, {12, 12}, {30, 17}};

TEST(QnArraySvd, SingularValuesMatchNumpy) {
    std::mt19937_64 rng(1);
    // All jobs are collected as text and answered by one Python run after the loop. The results
    // come back as one flat list, so jobs and ours must grow in the same order.
    std::string jobs;
    std::vector<Array<double, 1>> ours;
    for (const auto& sh : shapes) {
        const Matrix a = randomMatrix(rng, sh[0], sh[1]);
        // Length 7 is no shape's min(m, n), so the size check below passes only if svd resizes s.
        Array<double, 1> s(7);
        ASSERT_EQ(qnarray::svd(a, s, 3), 0);
        ASSERT_EQ(s.size(), static_cast<std::uint64_t>(std::min(sh[0], sh[1])));
        for (std::uint64_t i = 1; i < s.size(); ++i) EXPECT_GE(s(i - 1), s(i));
        ours.push_back(s);
        jobs += "svd " + text(a) + "\n";
    }
    const std::vector<double> ref = pyoracle::run("dense.py", jobs);
    std::size_t k = 0;
    for (const auto& s : ours)
        for (std::uint64_t i = 0; i < s.size(); ++i, ++k) {
            ASSERT_LT(k, ref.size());
            // ref[0] is the single value of the first job, the 1 x 1 matrix, so one tolerance
            // serves all shapes; the added 1e-13 keeps it from vanishing if that value is small.
            EXPECT_NEAR(s(i), ref[k], 1e-12 * ref[0] + 1e-13);
        }
    // Ending exactly at the end of ref shows that the oracle returned no surplus values.
    EXPECT_EQ(k, ref.size());
}

TEST(QnArraySvd, EmptyMatrixAndBadInput) {
    Array<double, 1> s(3);
    // No elements means no singular values: the call succeeds and s shrinks from 3 to 0.
    EXPECT_EQ(qnarray::svd(Matrix(0, 4), s, 3), 0);
    EXPECT_EQ(s.size(), 0u);
    Matrix a = matrix(2, 2, {1, 0, 0, 1});
    for (int mode : {0, 1, 2, 4, -3}) {
        SCOPED_TRACE(mode);
        expectKey("Array_unsupported_mode", [&] { qnarray::svd(a, s, mode); });
    }
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The second round replaces the NaN by infinity, so each kind of bad value is tested
        // alone.
        a(1, 0) = bad;
        expectKey("Array_non_finite_input", [&] { qnarray::svd(a, s, 3); });
    }
}

TEST(QnArrayRank, SmallCases) {
    struct Case {
        const char* name;
        Matrix a;
        // The cut is tol times the largest singular value. For {1, 0, 0, 1e-9} a tol of 1e-6 drops
        // the second value and gives rank 1, while tol 0 keeps it and gives 2. For {1, 2, 2, 4}
        // the values are 5 and 0, and rounding noise below about 1.1e-15 must not count.
        double tol;
        int rank;
    } cases[] = {
        {"dependent rows", matrix(2, 2, {1, 2, 2, 4}), 2.220446049250313e-16, 1},
        {"identity", matrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), 1e-12, 3},
        {"zero", matrix(2, 3, {0, 0, 0, 0, 0, 0}), 1e-12, 0},
        {"empty", Matrix(0, 3), 1e-12, 0},
        // The tolerance is relative: a uniformly tiny matrix keeps its full rank.
        {"tiny scale", matrix(2, 2, {1e-200, 0, 0, 1e-200}), 1e-12, 2},
        {"small second value", matrix(2, 2, {1, 0, 0, 1e-9}), 1e-6, 1},
        {"tolerance 0 counts nonzero values", matrix(2, 2, {1, 0, 0, 1e-9}), 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qnarray::rank(c.a, c.tol), c.rank);
        // A distance can't be negative, so starting at -1 shows that rank writes the result in all
        // cases, the empty and the zero matrix included.
        double deviation = -1;
        EXPECT_EQ(qnarray::rank(c.a, c.tol, deviation), c.rank);
        EXPECT_GE(deviation, 0);
    }
}

TEST(QnArrayRank, RandomAndDeficientMatchNumpy) {
    std::mt19937_64 rng(2);
    std::string jobs;
    std::vector<int> ours;
    const double tol = 1e-10;
    for (const auto& sh : shapes)
        for (int r = 0; r <= std::min(sh[0], sh[1]); ++r) {
            // At the full rank a plain random matrix is used, below it a product of thin factors;
            // r = 0 gives the zero matrix.
            const Matrix a = r == std::min(sh[0], sh[1]) ? randomMatrix(rng, sh[0], sh[1])
                                                         : randomOfRank(rng, sh[0], sh[1], r);
            ours.push_back(qnarray::rank(a, tol));
            // The rank is known from the construction, so this check holds independently of the
            // oracle.
            EXPECT_EQ(ours.back(), r) << sh[0] << "x" << sh[1];
            jobs += "rank " + num(tol) + " " + text(a) + "\n";
        }
    // The tolerance in the job text and the one in the call below must stay the same number, or
    // the two sides would answer different questions.
    jobs += "rank 2.220446049250313e-16 " + text(matrix(2, 2, {1, 2, 2, 4})) + "\n";
    ours.push_back(qnarray::rank(matrix(2, 2, {1, 2, 2, 4}), 2.220446049250313e-16));
    const std::vector<double> ref = pyoracle::run("dense.py", jobs);
    ASSERT_EQ(ref.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], ref[i]) << "job " << i;
}

// The deviation is the distance of the last column from the span of the others: here the
// distance of a point from a line and from a plane through the origin.
TEST(QnArrayRank, DeviationIsADistance) {
    double d = -1;
    // Line along (1, 1, 0), point (0, 0, 2): distance 2, rank 2.
    EXPECT_EQ(qnarray::rank(matrix(3, 2, {1, 0, 1, 0, 0, 2}), 1e-10, d), 2);
    EXPECT_NEAR(d, 2, 1e-14);
    // Point on the line: rank 1, distance 0.
    EXPECT_EQ(qnarray::rank(matrix(3, 2, {1, 3, 1, 3, 0, 0}), 1e-10, d), 1);
    EXPECT_NEAR(d, 0, 1e-14);
    // Plane spanned by x and y with the point (5, -1, 3e-7): distance 3e-7.
    EXPECT_EQ(qnarray::rank(matrix(3, 3, {2, 0, 5, 0, 3, -1, 0, 0, 3e-7}), 1e-3, d), 2);
    // The two results are independent here: relative to the tolerance 1e-3 the third direction is
    // too small to count, so the rank is 2, yet the deviation still reports 3e-7 and isn't rounded
    // to zero.
    EXPECT_NEAR(d, 3e-7, 1e-18);
    // A single column: its length.
    EXPECT_EQ(qnarray::rank(matrix(2, 1, {3, 4}), 1e-10, d), 1);
    // With no other columns the span is just the origin, so the distance is sqrt(9 + 16) = 5.
    EXPECT_NEAR(d, 5, 1e-14);
    // Dependent other columns span a line only.
    EXPECT_EQ(qnarray::rank(matrix(3, 3, {1, 2, 0, 0, 0, 0, 0, 0, 7}), 1e-10, d), 2);
    // The columns (1, 0, 0) and (2, 0, 0) are parallel, and (0, 0, 7) is perpendicular to both, so
    // its whole length remains.
    EXPECT_NEAR(d, 7, 1e-14);
}

TEST(QnArrayRank, DeviationMatchesNumpyLeastSquares) {
    std::mt19937_64 rng(3);
    std::string jobs;
    std::vector<double> ours;
    const double tol = 1e-9;
    for (const auto& sh : shapes) {
        for (bool deficient : {false, true}) {
            // One-column shapes get a random matrix in both rounds, since lowering their rank
            // would leave nothing but zeros. The 1 x 5 shape does drop to rank 0, the zero matrix,
            // whose deviation is 0.
            const Matrix a = deficient && sh[1] > 1 ? randomOfRank(rng, sh[0], sh[1], std::min(sh[0], sh[1]) - 1)
                                                    : randomMatrix(rng, sh[0], sh[1]);
            double d = -1;
            qnarray::rank(a, tol, d);
            ours.push_back(d);
            jobs += "deviation " + num(tol) + " " + text(a) + "\n";
        }
    }
    const std::vector<double> ref = pyoracle::run("dense.py", jobs);
    ASSERT_EQ(ref.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], ref[i], 1e-10) << "job " << i;
}

TEST(QnArrayRank, BadInput) {
    const Matrix a = matrix(2, 2, {1, 2, 3, 4});
    double d = 0;
    // NaN needs its own case because every ordered comparison with it is false: a bare test for
    // tol < 0 would let it through.
    for (double tol : {-1e-12, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(tol);
        expectKey("Array_illegal_tolerance", [&] { qnarray::rank(a, tol); });
        expectKey("Array_illegal_tolerance", [&] { qnarray::rank(a, tol, d); });
    }
    const Matrix bad = matrix(1, 2, {1, std::numeric_limits<double>::infinity()});
    expectKey("Array_non_finite_input", [&] { qnarray::rank(bad, 1e-12); });
    expectKey("Array_non_finite_input", [&] { qnarray::rank(bad, 1e-12, d); });
}

using CMatrix = Array<std::complex<double>, 2>;

// max |a - b| over the elements of two equally shaped matrices.
double maxDiff(const Matrix& a, const Matrix& b) {
    EXPECT_EQ(a.extent(0), b.extent(0));
    EXPECT_EQ(a.extent(1), b.extent(1));
    double d = 0;
    // The shape checks above don't stop the function, so the loop is bounded by the smaller size
    // and a mismatch is reported without reading past either matrix.
    for (std::uint64_t i = 0; i < std::min(a.size(), b.size()); ++i) d = std::max(d, std::abs(a.data()[i] - b.data()[i]));
    return d;
}

// a - U diag(s) Vt over the first k columns of U and rows of Vt.
double reconstructionError(const Matrix& a, const Matrix& u, const Array<double, 1>& s, const Matrix& vt) {
    double d = 0;
    for (std::uint64_t i = 0; i < a.extent(0); ++i)
        for (std::uint64_t j = 0; j < a.extent(1); ++j) {
            double v = 0;
            // s has min(m, n) values, so with full bases the surplus columns of U and rows of Vt
            // belong to no singular value and are left out.
            for (std::uint64_t k = 0; k < s.size(); ++k) v += u(i, k) * s(k) * vt(k, j);
            d = std::max(d, std::abs(v - a(i, j)));
        }
    return d;
}

TEST(QnArraySvdJobs, ShapesAndReconstruction) {
    std::mt19937_64 rng(5);
    for (const auto& sh : shapes) {
        const int m = sh[0], n = sh[1], k = std::min(m, n);
        SCOPED_TRACE(testing::Message() << m << "x" << n);
        const Matrix a = randomMatrix(rng, m, n);
        const Matrix copy = a;
        Array<double, 1> s, s3;
        Matrix u, vt;
        // 'S' asks for the thin bases: a 9 x 4 matrix gives U as 9 x 4 and Vt as 4 x 4.
        ASSERT_EQ(qnarray::svd('S', 'S', a, u, s, vt, 0), 0);
        EXPECT_EQ(u.extent(0), static_cast<std::uint64_t>(m));
        EXPECT_EQ(u.extent(1), static_cast<std::uint64_t>(k));
        EXPECT_EQ(vt.extent(0), static_cast<std::uint64_t>(k));
        EXPECT_EQ(vt.extent(1), static_cast<std::uint64_t>(n));
        EXPECT_LT(reconstructionError(a, u, s, vt), 1e-12);
        EXPECT_EQ(maxDiff(a, copy), 0) << "the input must stay unchanged";
        qnarray::svd(a, s3, 3);
        // The mode 3 overload must find the same values. The tolerance is relative to s3(0), the
        // largest of them, because small singular values carry rounding errors of that scale.
        for (std::uint64_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s(i), s3(i), 1e-13 * s3(0));

        // 'A' asks for the full bases, so 9 x 4 now gives a 9 x 9 U. u and vt still have their
        // thin shapes from the call above and must be resized.
        ASSERT_EQ(qnarray::svd('A', 'A', a, u, s, vt, 0), 0);
        EXPECT_EQ(u.extent(1), static_cast<std::uint64_t>(m));
        EXPECT_EQ(vt.extent(0), static_cast<std::uint64_t>(n));
        EXPECT_LT(reconstructionError(a, u, s, vt), 1e-12);
        // The full Vt is orthogonal.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double v = 0;
                // The product of rows i and j must be 1 for i = j and 0 otherwise. For a square
                // matrix, orthonormal rows imply orthonormal columns, so one direction is enough.
                for (int c = 0; c < n; ++c) v += vt(i, c) * vt(j, c);
                EXPECT_NEAR(v, i == j ? 1 : 0, 1e-13);
            }
    }
}

// 'N' leaves U untouched, as the decomposition of a transform relies on.
TEST(QnArraySvdJobs, NoLeftVectorsLeavesUAlone) {
    const Matrix a = matrix(3, 3, {2, 0, 0, 0, 3, 0, 0, 0, 1});
    // A 2 x 5 matrix filled with 7 fits no result for a 3 x 3 input, so a resize as well as a
    // write would be noticed.
    Matrix u(2, 5);
    u.fill(7);
    Array<double, 1> s;
    Matrix vt;
    ASSERT_EQ(qnarray::svd('N', 'S', a, u, s, vt, 0), 0);
    EXPECT_EQ(u.extent(0), 2u);
    EXPECT_EQ(u.extent(1), 5u);
    EXPECT_EQ(u(1, 4), 7);
    ASSERT_EQ(s.size(), 3u);
    // The diagonal 2, 3, 1 has to come back sorted as 3, 2, 1.
    EXPECT_NEAR(s(0), 3, 1e-15);
    EXPECT_NEAR(s(1), 2, 1e-15);
    EXPECT_NEAR(s(2), 1, 1e-15);
    ASSERT_EQ(vt.extent(0), 3u);
    // The value 3 belongs to the second axis and 2 to the first, so the first two rows of Vt are
    // those unit vectors. Their signs are arbitrary, hence the absolute values.
    EXPECT_NEAR(std::abs(vt(0, 1)), 1, 1e-15);
    EXPECT_NEAR(std::abs(vt(1, 0)), 1, 1e-15);
}

TEST(QnArraySvdJobs, ResultCodes) {
    Matrix a = matrix(2, 2, {1, 2, 3, 4});
    Matrix u, vt;
    Array<double, 1> s;
    struct Case {
        char jobu, jobvt;
        // A negative result names the refused argument: -1 for jobu, -2 for jobvt. 'O' is refused
        // although LAPACK knows it, and the letters are case sensitive, so 's' fails even beside a
        // valid 'S'.
        int result;
    } cases[] = {{'X', 'N', -1}, {'O', 'N', -1}, {'N', 'O', -2}, {'s', 'S', -1}, {'N', 'N', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobu << c.jobvt);
        EXPECT_EQ(qnarray::svd(c.jobu, c.jobvt, a, u, s, vt, 0), c.result);
    }
    a(0, 1) = std::numeric_limits<double>::quiet_NaN();
    // Unlike the mode 3 overload, this one reports a non-finite matrix by its return value. 5 is
    // the place of the matrix in the argument list of LAPACK's dgesvd: jobu, jobvt, m, n, a.
    EXPECT_EQ(qnarray::svd('N', 'S', a, u, s, vt, 0), -5);
    // The matrix still holds the NaN, so this also shows that the last argument is judged before
    // the elements are.
    expectKey("Array_unsupported_mode", [&] { qnarray::svd('N', 'S', a, u, s, vt, 1); });
    // Without elements the full bases are identities.
    ASSERT_EQ(qnarray::svd('A', 'A', Matrix(3, 0), u, s, vt, 0), 0);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(maxDiff(u, matrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1})), 0);
    EXPECT_EQ(vt.size(), 0u);
}

TEST(QnArrayNorm, ScaledAgainstNumpy) {
    // The squares of these are 1e400 and 1e-400, outside the range of a double. A plain sum of
    // squares would return infinity or 0, so norm has to scale.
    const double big = 1e200, tiny = 1e-200;
    struct Case {
        const char* name;
        std::vector<double> x;
        double expected;
    } cases[] = {
        {"empty", {}, 0},
        {"3 4", {3, -4}, 5},
        {"near overflow", {big, big, -big, big}, 2e200},
        {"near underflow", {3 * tiny, 4 * tiny}, 5e-200},
        {"largest double", {std::numeric_limits<double>::max(), 0}, std::numeric_limits<double>::max()},
        {"subnormal", {4e-320, 3e-320}, 5e-320},
        {"infinite", {1, -std::numeric_limits<double>::infinity()}, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double got = qnarray::norm(c.x.data(), static_cast<std::int64_t>(c.x.size()));
        // EXPECT_NEAR would subtract infinity from infinity and get NaN, so the infinite case
        // needs an exact comparison.
        if (std::isinf(c.expected)) {
            EXPECT_EQ(got, c.expected);
        } else {
            // The tolerance is about one rounding step. For the empty case it is 0, and for the
            // subnormal one it underflows to 0, so both must match exactly.
            EXPECT_NEAR(got, c.expected, 2e-16 * c.expected);
        }
    }
    const double nan[] = {1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    // Both a NaN and an infinity are present, and the NaN has to win over the infinite result.
    EXPECT_TRUE(std::isnan(qnarray::norm(nan, 3)));
    // A negative count is treated like an empty vector, so the NaN in the array isn't seen.
    EXPECT_EQ(qnarray::norm(nan, -2), 0);

    std::mt19937_64 rng(6);
    std::normal_distribution<double> d;
    std::string jobs;
    std::vector<double> ours;
    for (double scale : {1.0, 1e200, 1e-200, 1e150}) {
        for (int n : {1, 7, 100, 1000}) {
            std::vector<double> x(n), y(n);
            for (int i = 0; i < n; ++i) x[i] = d(rng) * scale, y[i] = d(rng);
            // Each result is pushed together with its job line, norm first and then dot where
            // there is one, which keeps ours aligned with the oracle's answers.
            ours.push_back(qnarray::norm(x.data(), n));
            jobs += "norm " + std::to_string(n);
            for (double v : x) jobs += " " + num(v);
            jobs += "\n";
            if (scale == 1.0) {
                ours.push_back(qnarray::dot(x.data(), y.data(), n));
                jobs += "dot " + std::to_string(n);
                for (double v : x) jobs += " " + num(v);
                for (double v : y) jobs += " " + num(v);
                jobs += "\n";
            }
        }
    }
    const std::vector<double> ref = pyoracle::run("dense.py", jobs);
    ASSERT_EQ(ref.size(), ours.size());
    // Purely relative, since the norms range from about 1e-200 to beyond 1e200 and no single
    // absolute bound would fit them.
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], ref[i], 1e-13 * std::abs(ref[i])) << i;
    // With count 0 the pointers must not be followed, so null is allowed.
    EXPECT_EQ(qnarray::dot(nullptr, nullptr, 0), 0);
}

// n x n symmetric matrix with garbage in the upper triangle, which eig must not read.
Array<double, 1> symmetricInput(std::mt19937_64& rng, int n, Matrix& full) {
    std::normal_distribution<double> d;
    // The cast makes the product n * n a 64-bit one. The array is the matrix laid out column by
    // column, element (i, j) at i + j * n.
    Array<double, 1> in(static_cast<std::int64_t>(n) * n);
    full.resize(n, n);
    // One draw fills both mirrored places, so full is exactly symmetric and can go to the oracle
    // as a whole.
    for (int j = 0; j < n; ++j)
        for (int i = j; i < n; ++i) full(i, j) = full(j, i) = d(rng);
    // For n = 2 the input is f00, f10, NaN, f11. If eig read the upper triangle, the NaN would
    // trip its finite check or spread into the results.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) in(i + j * n) = i >= j ? full(i, j) : std::numeric_limits<double>::quiet_NaN();
    return in;
}

TEST(QnArrayEig, MatchesNumpyUpToSign) {
    std::mt19937_64 rng(7);
    std::string jobs;
    std::vector<std::pair<Array<double, 1>, Matrix>> ours;
    for (int n : {1, 2, 5, 16, 40}) {
        Matrix full;
        const Array<double, 1> in = symmetricInput(rng, n, full);
        Array<double, 1> values(n), doubles;
        Matrix vectors(n, n);
        Array<int, 1> ints;
        ASSERT_EQ(qnarray::eig(in, values, vectors, doubles, ints), 0);
        // The last two arguments go in empty and must come back empty.
        EXPECT_EQ(doubles.size(), 0u);
        EXPECT_EQ(ints.size(), 0u);
        ours.emplace_back(values, vectors);
        jobs += "eig " + std::to_string(n);
        for (std::uint64_t i = 0; i < full.size(); ++i) jobs += " " + num(full.data()[i]);
        jobs += "\n";
    }
    const std::vector<double> ref = pyoracle::run("dense.py", jobs);
    std::size_t k = 0;
    for (const auto& [values, vectors] : ours) {
        const std::uint64_t n = values.size();
        SCOPED_TRACE(n);
        // One job's answer is n eigenvalues followed by n vectors of n components, 30 numbers for
        // n = 5. This checks that the whole block is there before it is read.
        ASSERT_LE(k + n + n * n, ref.size());
        for (std::uint64_t i = 0; i < n; ++i) EXPECT_NEAR(values(i), ref[k + i], 1e-12);
        k += n;
        // k moves on by one vector per turn, so after the loop it stands at the next job's first
        // eigenvalue.
        for (std::uint64_t j = 0; j < n; ++j, k += n) {
            // Random spectra have distinct eigenvalues: each vector is fixed up to its sign.
            const double sign = vectors(0, j) * ref[k] < 0 ? -1 : 1;
            // An eigenvector's sign is arbitrary; flipping ours when the first components disagree
            // lines the two up before the comparison.
            for (std::uint64_t i = 0; i < n; ++i) EXPECT_NEAR(sign * vectors(i, j), ref[k + i], 1e-10);
        }
    }
    EXPECT_EQ(k, ref.size());
}

TEST(QnArrayEig, SingularMatrixAndBadShapes) {
    // A singular symmetric matrix is fine: eigenvalues 0 and 5.
    Array<double, 1> in(4), values(2), none;
    in(0) = 1, in(1) = 2, in(2) = 2, in(3) = 4;
    Matrix vectors(2, 2);
    Array<int, 1> ints;
    ASSERT_EQ(qnarray::eig(in, values, vectors, none, ints), 0);
    // Trace 5 and determinant 0 give the eigenvalues 0 and 5, expected in ascending order.
    EXPECT_NEAR(values(0), 0, 1e-15);
    EXPECT_NEAR(values(1), 5, 1e-14);

    // Three values can't hold a 2 x 2 matrix, so the input's length is checked against the other
    // shapes.
    Array<double, 1> shortIn(3);
    shortIn.fill(1);
    expectKey("Array_size_mismatch", [&] { qnarray::eig(shortIn, values, vectors, none, ints); });
    Matrix wrong(2, 3);
    expectKey("Array_size_mismatch", [&] { qnarray::eig(in, values, wrong, none, ints); });
    // Index 1 is element (1, 0) in the lower triangle, the part eig reads. The same value at index
    // 2 would lie in the triangle it must ignore.
    in(1) = std::numeric_limits<double>::infinity();
    expectKey("Array_non_finite_input", [&] { qnarray::eig(in, values, vectors, none, ints); });
    Array<double, 1> empty;
    Matrix noVectors;
    // One empty array serves as both input and output here.
    EXPECT_EQ(qnarray::eig(empty, empty, noVectors, none, ints), 0);
}

TEST(QnArrayLinsolv, SmallCases) {
    Matrix a = matrix(2, 2, {2, 0, 0, 4});
    // linsolv replaces b by the solution, so an identity on the right yields the inverse. Its
    // entries 0.5 and 0.25 are exact in binary, which is why the difference must be exactly 0.
    Matrix b = matrix(2, 2, {1, 0, 0, 1});
    ASSERT_EQ(qnarray::linsolv(a, b, 2), 0);
    EXPECT_EQ(maxDiff(b, matrix(2, 2, {0.5, 0, 0, 0.25})), 0);

    CMatrix c(1, 1), e(1, 1);
    c(0, 0) = {0, 2};
    e(0, 0) = 1;
    ASSERT_EQ(qnarray::linsolv(c, e, 2), 0);
    // 1 / (2i) = -0.5i.
    EXPECT_EQ(e(0, 0), std::complex<double>(0, -0.5));

    // n = 0 and k = 0 have nothing to solve.
    Matrix none, noneB;
    EXPECT_EQ(qnarray::linsolv(none, noneB, 2), 0);
    Matrix a2 = matrix(2, 2, {1, 2, 3, 4}), b0(2, 0);
    EXPECT_EQ(qnarray::linsolv(a2, b0, 2), 0);
}

TEST(QnArrayLinsolv, Failures) {
    // Singular: the second pivot is exactly zero; b stays as it was.
    Matrix a = matrix(2, 2, {1, 2, 2, 4});
    // With the larger row (2, 4) moved up, elimination leaves 2 - 0.5 * 4 = 0 as the second pivot
    // without any rounding, so the singularity is found exactly.
    Matrix b = matrix(2, 1, {1, 1});
    try {
        qnarray::linsolv(a, b, 2);
        ADD_FAILURE() << "no exception";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Array_singular_matrix"));
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), "pivot");
        // Pivots are counted from 1, and parameter values are text.
        EXPECT_EQ(e.getParamSecond(0, 0), "2");
    }
    EXPECT_EQ(maxDiff(b, matrix(2, 1, {1, 1})), 0);
    CMatrix zero(2, 2), zb(2, 1);
    expectKey("Array_singular_matrix", [&] { qnarray::linsolv(zero, zb, 2); });

    struct Case {
        const char* name;
        const char* key;
        Matrix a, b;
        int flag;
    } cases[] = {
        {"flag 1", "Array_unsupported_mode", matrix(1, 1, {1}), matrix(1, 1, {1}), 1},
        {"flag 0", "Array_unsupported_mode", matrix(1, 1, {1}), matrix(1, 1, {1}), 0},
        {"not square", "Array_size_mismatch", Matrix(2, 3), Matrix(2, 1), 2},
        {"b rows", "Array_size_mismatch", matrix(2, 2, {1, 0, 0, 1}), Matrix(3, 1), 2},
        {"nan in a", "Array_non_finite_input", matrix(1, 1, {std::nan("")}), matrix(1, 1, {1}), 2},
        {"inf in b", "Array_non_finite_input", matrix(1, 1, {1}), matrix(1, 1, {-INFINITY}), 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful solve may overwrite the matrix, hence the copy. In the "nan in a" case the
        // difference is NaN, which std::max(d, NaN) drops, so the comparison with 0 still holds.
        const Matrix before = c.a;
        expectKey(c.key, [&] { qnarray::linsolv(c.a, c.b, c.flag); });
        EXPECT_EQ(maxDiff(c.a, before), 0) << "refused before anything changed";
    }
    CMatrix ca(1, 1), cb(1, 1);
    // The real part is finite, so this is refused only if the imaginary part is checked too.
    ca(0, 0) = {1, std::nan("")};
    expectKey("Array_non_finite_input", [&] { qnarray::linsolv(ca, cb, 2); });
    CMatrix wide(1, 2);
    expectKey("Array_size_mismatch", [&] { qnarray::linsolv(wide, cb, 2); });
}

TEST(QnArrayLinsolv, RealAndComplexMatchNumpy) {
    std::mt19937_64 rng(8);
    std::normal_distribution<double> d;
    std::string jobs;
    std::vector<double> ours;
    for (int n : {1, 3, 10, 33}) {
        for (int k : {1, 4}) {
            Matrix a = randomMatrix(rng, n, n), b = randomMatrix(rng, n, k);
            // The job text must be written before linsolv runs, because the call overwrites b with
            // the solution.
            jobs += "solve " + std::to_string(n) + " " + std::to_string(k);
            for (std::uint64_t i = 0; i < a.size(); ++i) jobs += " " + num(a.data()[i]);
            for (std::uint64_t i = 0; i < b.size(); ++i) jobs += " " + num(b.data()[i]);
            jobs += "\n";
            ASSERT_EQ(qnarray::linsolv(a, b, 2), 0);
            // b now holds the solution, column by column, the order in which the oracle's answer
            // is compared.
            ours.insert(ours.end(), b.data(), b.data() + b.size());

            CMatrix ca(n, n), cb(n, k);
            for (std::uint64_t i = 0; i < ca.size(); ++i) ca.data()[i] = {d(rng), d(rng)};
            for (std::uint64_t i = 0; i < cb.size(); ++i) cb.data()[i] = {d(rng), d(rng)};
            jobs += "zsolve " + std::to_string(n) + " " + std::to_string(k);
            // Complex numbers go out as pairs of real and imaginary part, and the solutions below
            // are stored the same way. A complex job therefore yields 2 * n * k numbers, a real
            // one n * k.
            for (std::uint64_t i = 0; i < ca.size(); ++i) jobs += " " + num(ca.data()[i].real()) + " " + num(ca.data()[i].imag());
            for (std::uint64_t i = 0; i < cb.size(); ++i) jobs += " " + num(cb.data()[i].real()) + " " + num(cb.data()[i].imag());
            jobs += "\n";
            ASSERT_EQ(qnarray::linsolv(ca, cb, 2), 0);
            for (std::uint64_t i = 0; i < cb.size(); ++i) {
                ours.push_back(cb.data()[i].real());
                ours.push_back(cb.data()[i].imag());
            }
        }
    }
    const std::vector<double> ref = pyoracle::run("dense.py", jobs);
    ASSERT_EQ(ref.size(), ours.size());
    // Wider than in the other comparisons, since solving a random system magnifies rounding errors
    // by its condition number.
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], ref[i], 1e-9 * (1 + std::abs(ref[i]))) << i;
}

TEST(QnArray, ConcurrentCallsAgree) {
    // The second call checks that repeating the initialization does no harm.
    qnarray::initializeArray();
    qnarray::initializeArray();
    std::mt19937_64 rng(4);
    const Matrix a = randomOfRank(rng, 20, 15, 9);
    Array<double, 1> s0;
    // A reference result from a single thread, computed before the others start.
    qnarray::svd(a, s0, 3);
    std::vector<std::thread> threads;
    // One counter per thread, so no element is shared between writers; the joins come before the
    // counters are read.
    std::vector<int> bad(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 50; ++k) {
                Array<double, 1> s;
                qnarray::svd(a, s, 3);
                // Compared for exact equality: the same input must give the same bits on all
                // threads, so any shared scratch memory in svd would show up as a difference.
                for (std::uint64_t i = 0; i < s.size(); ++i) bad[t] += s(i) != s0(i);
                bad[t] += qnarray::rank(a, 1e-10) != 9;
                // Built anew in every round because linsolv overwrites its arguments. The system
                // 4x + y = 1, 2x + 3y = 2 has determinant 10 and the solution x = 0.1, y = 0.6.
                Matrix sq = matrix(2, 2, {4, 1, 2, 3}), rhs = matrix(2, 1, {1, 2});
                qnarray::linsolv(sq, rhs, 2);
                bad[t] += std::abs(rhs(0, 0) - 0.1) > 1e-15 || std::abs(rhs(1, 0) - 0.6) > 1e-15;
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

}  // namespace
