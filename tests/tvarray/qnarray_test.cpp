// Tests of the dense routines of qnarray, against numpy and scipy.
#include "qnarray.h"

#include <gtest/gtest.h>

#include <cmath>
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

Matrix matrix(int m, int n, std::initializer_list<double> byRows) {
    Matrix a(m, n);
    auto it = byRows.begin();
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) a(i, j) = *it++;
    return a;
}

Matrix randomMatrix(std::mt19937_64& rng, int m, int n) {
    std::normal_distribution<double> d;
    Matrix a(m, n);
    for (std::uint64_t i = 0; i < a.size(); ++i) a.data()[i] = d(rng);
    return a;
}

// A random m x n matrix of rank r (r <= min(m, n)): a product of m x r and r x n factors.
Matrix randomOfRank(std::mt19937_64& rng, int m, int n, int r) {
    const Matrix f = randomMatrix(rng, m, r);
    const Matrix g = randomMatrix(rng, r, n);
    Matrix a(m, n);
    a.fill(0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < r; ++k) a(i, j) += f(i, k) * g(k, j);
    return a;
}

// "m n values in column order" for the oracle.
std::string text(const Matrix& a) {
    std::ostringstream os;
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
    std::string jobs;
    std::vector<Array<double, 1>> ours;
    for (const auto& sh : shapes) {
        const Matrix a = randomMatrix(rng, sh[0], sh[1]);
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
            EXPECT_NEAR(s(i), ref[k], 1e-12 * ref[0] + 1e-13);
        }
    EXPECT_EQ(k, ref.size());
}

TEST(QnArraySvd, EmptyMatrixAndBadInput) {
    Array<double, 1> s(3);
    EXPECT_EQ(qnarray::svd(Matrix(0, 4), s, 3), 0);
    EXPECT_EQ(s.size(), 0u);
    Matrix a = matrix(2, 2, {1, 0, 0, 1});
    for (int mode : {0, 1, 2, 4, -3}) {
        SCOPED_TRACE(mode);
        expectKey("Array_unsupported_mode", [&] { qnarray::svd(a, s, mode); });
    }
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        a(1, 0) = bad;
        expectKey("Array_non_finite_input", [&] { qnarray::svd(a, s, 3); });
    }
}

TEST(QnArrayRank, SmallCases) {
    struct Case {
        const char* name;
        Matrix a;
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
            const Matrix a = r == std::min(sh[0], sh[1]) ? randomMatrix(rng, sh[0], sh[1])
                                                         : randomOfRank(rng, sh[0], sh[1], r);
            ours.push_back(qnarray::rank(a, tol));
            EXPECT_EQ(ours.back(), r) << sh[0] << "x" << sh[1];
            jobs += "rank " + num(tol) + " " + text(a) + "\n";
        }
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
    EXPECT_NEAR(d, 3e-7, 1e-18);
    // A single column: its length.
    EXPECT_EQ(qnarray::rank(matrix(2, 1, {3, 4}), 1e-10, d), 1);
    EXPECT_NEAR(d, 5, 1e-14);
    // Dependent other columns span a line only.
    EXPECT_EQ(qnarray::rank(matrix(3, 3, {1, 2, 0, 0, 0, 0, 0, 0, 7}), 1e-10, d), 2);
    EXPECT_NEAR(d, 7, 1e-14);
}

TEST(QnArrayRank, DeviationMatchesNumpyLeastSquares) {
    std::mt19937_64 rng(3);
    std::string jobs;
    std::vector<double> ours;
    const double tol = 1e-9;
    for (const auto& sh : shapes) {
        for (bool deficient : {false, true}) {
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
    for (double tol : {-1e-12, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(tol);
        expectKey("Array_illegal_tolerance", [&] { qnarray::rank(a, tol); });
        expectKey("Array_illegal_tolerance", [&] { qnarray::rank(a, tol, d); });
    }
    const Matrix bad = matrix(1, 2, {1, std::numeric_limits<double>::infinity()});
    expectKey("Array_non_finite_input", [&] { qnarray::rank(bad, 1e-12); });
    expectKey("Array_non_finite_input", [&] { qnarray::rank(bad, 1e-12, d); });
}

TEST(QnArray, ConcurrentCallsAgree) {
    qnarray::initializeArray();
    qnarray::initializeArray();
    std::mt19937_64 rng(4);
    const Matrix a = randomOfRank(rng, 20, 15, 9);
    Array<double, 1> s0;
    qnarray::svd(a, s0, 3);
    std::vector<std::thread> threads;
    std::vector<int> bad(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 50; ++k) {
                Array<double, 1> s;
                qnarray::svd(a, s, 3);
                for (std::uint64_t i = 0; i < s.size(); ++i) bad[t] += s(i) != s0(i);
                bad[t] += qnarray::rank(a, 1e-10) != 9;
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

}  // namespace
