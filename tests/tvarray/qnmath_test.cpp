// Tests of qnmath::invNormalCDF against scipy.stats.norm.ppf.
#include "qnmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "pyoracle.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();

TEST(InvNormalCDF, SpecialValues) {
    struct Case {
        double p;
        // The three points where the answer is exact. The comparison below uses plain equality
        // because the distance between two equal infinities is NaN, which a tolerance check could
        // not accept.
        double x;
    } cases[] = {{0.5, 0}, {0, -inf}, {1, inf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(qnmath::invNormalCDF(c.p), c.x);
    }
    // The values -1e-300 and 1.0000000000000002 lie just outside [0, 1], so they show that the
    // bounds are checked without slack.
    for (double p : {-1e-300, -1.0, 1.0000000000000002, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(std::isnan(qnmath::invNormalCDF(p)));
    }
}

TEST(InvNormalCDF, MatchesScipyFromCentreToTails) {
    std::vector<double> ps = {0.9, 0.1, 0.975, 0.5 + 1e-12, 0.5 - 1e-9, 0.02425, 0.024, 0.97575, 0.3, 0.7,
                              1e-5, 1e-10, 1e-20, 1e-50, 1e-100, 1e-200, 1e-300, 2.2250738585072014e-308,
                              1e-310, 1 - 1e-10, 1 - 1.1102230246251565e-16, 0.9999999};
    for (int i = 1; i < 100; ++i) ps.push_back(i / 100.0);
    std::ostringstream jobs;
    // Seventeen significant digits bring a double back unchanged, so scipy evaluates the same p.
    jobs.precision(17);
    jobs << "ppf " << ps.size();
    for (double p : ps) jobs << ' ' << p;
    const std::vector<double> ref = pyoracle::run("dense.py", jobs.str());
    ASSERT_EQ(ref.size(), ps.size());
    for (std::size_t i = 0; i < ps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "p = " << ps[i]);
        const double x = qnmath::invNormalCDF(ps[i]);
        // The bound is relative to the reference. The added 1e-300 keeps it above zero at p = 0.5,
        // which the loop over hundredths adds and where the quantile is 0.
        EXPECT_NEAR(x, ref[i], 4e-15 * std::abs(ref[i]) + 1e-300);
    }
    // The smallest positive double is a finite quantile near -38.47.
    EXPECT_NEAR(qnmath::invNormalCDF(std::numeric_limits<double>::denorm_min()), -38.4674, 1e-3);
}

}  // namespace
