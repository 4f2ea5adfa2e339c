// Tests of the special double values and the array scan for them.
#include "qnnan.h"

#include <omp.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "threadcount.h"

namespace {

using Z = std::complex<double>;

// The results are compared as ints, so the three tests must return exactly 1 or 0 and not just
// some non-zero value. The rows cover both signs, both kinds of NaN and the finite values next to
// the special ones.
TEST(QnNaN, ScalarTestsOnTheBitPattern) {
    // A signalling NaN has the exponent bits all set like a quiet one but its top mantissa bit
    // clear, so a test against the quiet pattern alone would miss it.
    const double signallingNaN = std::numeric_limits<double>::signaling_NaN();
    // Negation sets only the sign bit. The result is still a NaN, though its bits differ from
    // those of qnGetNaN().
    const double negativeNaN = -qnGetNaN();
    struct Case {
        const char* name;
        double x;
        int nan, inf, nanOrInf;
    } cases[] = {
        {"qnGetNaN", qnGetNaN(), 1, 0, 1},
        {"negative NaN", negativeNaN, 1, 0, 1},
        {"signalling NaN", signallingNaN, 1, 0, 1},
        {"+inf", qnGetInf(), 0, 1, 1},
        {"-inf", -qnGetInf(), 0, 1, 1},
        {"largest finite", DBL_MAX, 0, 0, 0},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), 0, 0, 0},
        {"zero", 0.0, 0, 0, 0},
        {"negative zero", -0.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qnIsNaN(c.x), c.nan);
        EXPECT_EQ(qnIsInf(c.x), c.inf);
        EXPECT_EQ(qnIsNaNorInf(c.x), c.nanOrInf);
    }
    // A NaN is unequal to itself under ==, so the constants are compared as bits: exponent all
    // ones with the top mantissa bit set for NaN, and with a zero mantissa for infinity.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(qnGetNaN()), 0x7FF8000000000000ULL);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(qnGetInf()), 0x7FF0000000000000ULL);
}

// NaN takes precedence over infinity: for (NaN, +inf) qnIsNaN gives 1 and qnIsInf gives 0,
// although one part is infinite. The parts must be tested one by one, because 1e308 + 1e308
// exceeds DBL_MAX (about 1.8e308) while both parts are finite.
TEST(QnNaN, ComplexTestsLookAtEachPart) {
    const double inf = qnGetInf(), nan = qnGetNaN();
    struct Case {
        const char* name;
        Z z;
        int nan, inf, nanOrInf;
    } cases[] = {
        {"(NaN, +inf)", Z(nan, inf), 1, 0, 1},
        {"(1, -inf)", Z(1, -inf), 0, 1, 1},
        {"(+inf, -inf)", Z(inf, -inf), 0, 1, 1},
        {"(1, NaN)", Z(1, nan), 1, 0, 1},
        {"(1e308, 1e308): finite parts, overflowing sum", Z(1e308, 1e308), 0, 0, 0},
        {"(1e308, -1e308)", Z(1e308, -1e308), 0, 0, 0},
        {"(0, 0)", Z(0, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qnIsNaN(c.z), c.nan);
        EXPECT_EQ(qnIsInf(c.z), c.inf);
        EXPECT_EQ(qnIsNaNorInf(c.z), c.nanOrInf);
    }
}

// The lengths lie below, at and just above eight, so the special value falls either in a full
// group of eight or in the rest after it. The rows of 1e308 make a plain sum infinite without any
// infinite element, which must still give 0.
TEST(QnNaN, ScanOfSmallArrays) {
    const double nan = qnGetNaN();
    struct Case {
        const char* name;
        std::vector<double> values;
        int expected;
    } cases[] = {
        {"7 values, NaN last", {1, 2, 3, 4, 5, 6, nan}, 1},
        {"9 values, NaN ninth", {1, 2, 3, 4, 5, 6, 7, 8, nan}, 1},
        {"infinity in the first group", {1, qnGetInf(), 3, 4, 5, 6, 7, 8, 9}, 1},
        {"eight values of 1e308: the sum overflows, no value is infinite", std::vector<double>(8, 1e308), 0},
        {"overflowing group followed by a NaN in it", {1e308, 1e308, 1e308, nan, 1, 1, 1, 1}, 1},
        {"+inf and -inf cancel to NaN", {qnGetInf(), -qnGetInf()}, 1},
        {"finite values", {1, -2, 3.5, 1e-300, -1e300, 0, 7, 8, 9, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(anyNaNorInf(c.values.data(), c.values.size()), c.expected);
        // The same values go through the overload taking a vector, which must agree with the one
        // taking pointer and count.
        qnvec::Vector<double> v(c.values.begin(), c.values.end());
        EXPECT_EQ(anyNaNorInf(v), c.expected);
    }
    std::vector<double> alternating;
    // The total of the 16 values is 0, but the even positions alone add up to +inf and the odd
    // ones to -inf. A scan that sums in such strides gets NaN from finite input and must still
    // answer 0.
    for (int i = 0; i < 16; ++i) alternating.push_back(i % 2 ? -1e308 : 1e308);
    EXPECT_EQ(anyNaNorInf(alternating.data(), alternating.size()), 0);
    EXPECT_EQ(anyNaNorInf(qnvec::Vector<double>()), 0);
    // With a count of zero the pointer must not be read, so null is accepted here.
    EXPECT_EQ(anyNaNorInf(static_cast<const double*>(nullptr), 0), 0);
}

TEST(QnNaN, ScanOfComplexArrays) {
    // Nine complex values are 18 doubles. Index 8 is the last element, beyond the first eight, and
    // only its imaginary part becomes NaN.
    qnvec::Vector<Z> values(9, Z(1, 2));
    EXPECT_EQ(anyNaNorInf(values), 0);
    values[8] = Z(1, qnGetNaN());
    EXPECT_EQ(anyNaNorInf(values), 1);
    // assign also shrinks the vector to eight, which drops the NaN at index 8. The sums of both
    // parts overflow, yet no part is infinite.
    values.assign(8, Z(1e308, 1e308));
    EXPECT_EQ(anyNaNorInf(values), 0);
    values[3] = Z(qnGetInf(), -qnGetInf());
    EXPECT_EQ(anyNaNorInf(values), 1);
    EXPECT_EQ(anyNaNorInf(qnvec::Vector<Z>()), 0);
}

// Every position around the block boundaries; with more than one OpenMP thread this is the
// parallel scan, the sequential one inside a parallel region below.
TEST(QnNaN, LargeScanFindsEveryPosition) {
    const std::size_t sizes[] = {9999, 10000, 10001, 20007, 100000};
    for (std::size_t n : sizes) {
        // Any two of these values overflow when added, so a block whose sum is not finite proves
        // nothing by itself and the answer must still be 0.
        std::vector<double> values(n, 1e308);
        EXPECT_EQ(anyNaNorInf(values.data(), n), 0) << n;
        for (std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(9999), n / 2, n - 1}) {
            // Position 9999 is outside the array when n is 9999.
            if (at >= n) continue;
            SCOPED_TRACE(testing::Message() << "n=" << n << " at=" << at);
            values[at] = qnGetNaN();
            EXPECT_EQ(anyNaNorInf(values.data(), n), 1);
            values[at] = -qnGetInf();
            EXPECT_EQ(anyNaNorInf(values.data(), n), 1);
            // Restoring the finite value keeps the next position the only special one in the
            // array.
            values[at] = 1e308;
        }
    }
    std::vector<Z> complexValues(25000, Z(1e308, 1e308));
    EXPECT_EQ(anyNaNorInf(complexValues.data(), complexValues.size()), 0);
    complexValues[24999] = Z(0, qnGetInf());
    EXPECT_EQ(anyNaNorInf(complexValues.data(), complexValues.size()), 1);
}

// Inside a parallel region the scan runs on the calling thread; every thread gets its answer.
TEST(QnNaN, ScanInsideAParallelRegion) {
    std::vector<double> values(30000, 1.0);
    values[29999] = qnGetNaN();
    // Each thread counts in a private copy that the reduction adds up at the end, so the gtest
    // check runs once, after the region.
    int wrong = 0;
#pragma omp parallel num_threads(4) reduction(+ : wrong)
    {
        if (anyNaNorInf(values.data(), values.size()) != 1) ++wrong;
        // One value fewer leaves out the NaN at index 29999, so the same data must now give 0.
        if (anyNaNorInf(values.data(), 29999) != 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
