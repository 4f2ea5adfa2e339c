// Tests of PentaDiagonalMatrix: element rules, factorization and solve against scipy.
#include "pentadiagonalmatrix.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "catchexception.h"
#include "exception.h"
#include "pyoracle.h"

namespace {

}  // namespace

TEST(PentaDiagonalMatrix, OneByOne) {
    PentaDiagonalMatrix m(1);
    m.setElementIfNotSmall(0, 0, 4);
    m.luFactorize();
    // The equation is 4 x = 8. The matrix must be factorized before solve, which overwrites the
    // right-hand side with the solution, here 2.
    double b = 8;
    m.solve(&b);
    EXPECT_EQ(b, 2);
}

TEST(PentaDiagonalMatrix, ElementChecks) {
    PentaDiagonalMatrix m(4);
    // Small values are neither stored nor checked.
    EXPECT_NO_THROW(m.setElementIfNotSmall(0, 3, 1e-20));
    // Row 9 lies outside the 4 by 4 matrix, yet the call passes because the size of the value is
    // looked at before the indices.
    EXPECT_NO_THROW(m.setElementIfNotSmall(9, 0, 2.220446049250313e-15));
    struct Case {
        int row, col;
    };
    // The pair 0,3 is inside the matrix but three columns off the diagonal, where the band allows
    // two. Pairs such as 4,3 and 3,4 are within the band but outside the matrix.
    const Case bad[] = {{0, 3}, {-1, 0}, {4, 3}, {0, -1}, {1, -1}, {3, 4}, {2, 5}};
    for (const Case& c : bad) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        const qnbase::Exception e = catchException([&] { m.setElementIfNotSmall(c.row, c.col, 1.0); });
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.getMessage(0), "Tavrel_assertion_failure");
        EXPECT_EQ(e.getFile(0), "pentadiagonalmatrix");
    }
}

TEST(PentaDiagonalMatrix, SolvesLikeScipyBandedSolver) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> dist(-1, 1);
    // Sizes 2 and 3 are narrower than the five-wide band, so some diagonals have no element at
    // all.
    for (int n : {2, 3, 5, 40}) {
        SCOPED_TRACE(n);
        PentaDiagonalMatrix m(n);
        std::ostringstream in;
        // Seventeen significant digits carry a double through text unchanged, so both solvers work
        // on the same numbers.
        in.precision(17);
        in << n << '\n';
        for (int r = 0; r < n; ++r) {
            for (int k = 0; k < 5; ++k) {
                // The columns run from r-2 to r+2. In row 0 that is -2 to 2, so the first two
                // places are written as 0 and not stored.
                const int c = r + k - 2;
                double v = 0;
                if (c >= 0 && c < n) {
                    // The diagonal is at least 5 while the four neighbours add up to at most 4 in
                    // magnitude, so the matrix cannot be singular.
                    v = c == r ? 6 + dist(gen) : dist(gen);
                    m.setElementIfNotSmall(r, c, v);
                }
                in << v << ' ';
            }
            in << '\n';
        }
        std::vector<double> b(n);
        for (double& x : b) {
            x = dist(gen);
            in << x << ' ';
        }
        const std::vector<double> expected = pyoracle::run("banded.py", in.str());
        ASSERT_EQ(expected.size(), static_cast<size_t>(n));
        // Solving with the copy also shows that copying carries over the stored elements.
        PentaDiagonalMatrix copy = m;
        copy.luFactorize();
        copy.solve(b.data());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], expected[i], 1e-12) << i;
    }
}

TEST(PentaDiagonalMatrix, CopiesAreIndependentAndZeroResets) {
    PentaDiagonalMatrix a(2);
    a.setElementIfNotSmall(0, 0, 2);
    a.setElementIfNotSmall(1, 1, 4);
    PentaDiagonalMatrix b = a;
    b.setElementIfNotSmall(1, 1, 8);
    a.luFactorize();
    double x[2] = {2, 4};
    a.solve(x);
    // Row 1 of a reads 4 x = 4. Had the write of 8 to b reached a, the result would be 0.5.
    EXPECT_EQ(x[1], 1);
    // The matrix shrinks from 2 by 2 to 1 by 1 and loses its old elements, after which 5 y = 10
    // gives 2.
    b.setZeroMatrix(1);
    b.setElementIfNotSmall(0, 0, 5);
    double y = 10;
    b.luFactorize();
    b.solve(&y);
    EXPECT_EQ(y, 2);
}
