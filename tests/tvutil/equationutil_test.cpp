// Tests of the cubic Hermite root finder on [0, 1].
#include "equationutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using qnutil::EquationUtil;

namespace {

double hermite(double f0, double d0, double f1, double d1, double t) {
    const double a3 = 2 * (f0 - f1) + d0 + d1;
    const double a2 = f1 - f0 - d0 - a3;
    return f0 + t * (d0 + t * (a2 + t * a3));
}

}  // namespace

TEST(EquationUtil, ExactCases) {
    EXPECT_EQ(EquationUtil::findZeroCubicPolyHermite01(-1, 0, 1, 0), 0.5);
    EXPECT_EQ(EquationUtil::findZeroCubicPolyHermite01(0, 1, 1, 1), 0.0);
    EXPECT_EQ(EquationUtil::findZeroCubicPolyHermite01(2, -1, 0, 3), 1.0);
}

TEST(EquationUtil, FindsBracketedRoots) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> dist(-5, 5);
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
        const double f0 = dist(gen), d0 = dist(gen), f1 = dist(gen), d1 = dist(gen);
        if (f0 * f1 >= 0) continue;
        ++checked;
        const double t = EquationUtil::findZeroCubicPolyHermite01(f0, d0, f1, d1);
        SCOPED_TRACE(testing::Message() << f0 << " " << d0 << " " << f1 << " " << d1);
        ASSERT_GE(t, 0);
        ASSERT_LE(t, 1);
        // A sign change sits within a few ulps of t.
        const double h = 1e-12;
        const double a = hermite(f0, d0, f1, d1, std::max(0.0, t - h));
        const double b = hermite(f0, d0, f1, d1, std::min(1.0, t + h));
        EXPECT_TRUE(a * b <= 0 || std::abs(hermite(f0, d0, f1, d1, t)) < 1e-12);
    }
    EXPECT_GT(checked, 500);
}

TEST(EquationUtil, WithoutRootReturnsSmallestValueFound) {
    // 1 + (t - 0.3)^2-like shape: positive on [0, 1], smallest near the interior minimum.
    const double f0 = 1.09, d0 = -0.6, f1 = 1.49, d1 = 1.4;
    const double t = EquationUtil::findZeroCubicPolyHermite01(f0, d0, f1, d1);
    ASSERT_GE(t, 0);
    ASSERT_LE(t, 1);
    EXPECT_LE(std::abs(hermite(f0, d0, f1, d1, t)), std::abs(f0));
    // Both ends negative and monotone: the end of smaller magnitude.
    EXPECT_EQ(EquationUtil::findZeroCubicPolyHermite01(-1, -1, -3, -1), 0.0);
}
