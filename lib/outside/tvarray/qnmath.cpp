// The standard normal quantile: a rational first guess refined by a Halley step on the
// distribution function of <cmath>.
#include "qnmath.h"

#include <cmath>
#include <limits>

namespace qnmath {

namespace {

constexpr double kSqrt2 = 1.4142135623730950488;
constexpr double kSqrt2Pi = 2.5066282746310005024;
// Below this probability the first guess comes from the tail formula.
constexpr double kTail = 0.02425;

// Acklam's rational approximation (relative error below 1.2e-9) for p in (0, 0.5].
double firstGuess(double p) {
    if (p < kTail) {
        static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                       -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
        static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                       3.754408661907416e+00};
        const double q = std::sqrt(-2 * std::log(p));
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

// The quantile for p in (0, 0.5].
double lowerQuantile(double p) {
    double x = firstGuess(p);
    for (int step = 0; step < 2; ++step) {
        // e = Phi(x) - p, written so that it keeps its relative accuracy: through erf near the
        // centre (p - 0.5 is exact there), through erfc in the tail.
        const double e = p >= kTail ? 0.5 * std::erf(x / kSqrt2) - (p - 0.5) : 0.5 * std::erfc(-x / kSqrt2) - p;
        // u = e / phi(x); far in the tail exp(x^2 / 2) overflows, so e is scaled by 2^-200 and
        // exp's argument lowered by 200 ln 2 to match.
        const double h = x * x / 2;
        const double u = h < 700 ? e * kSqrt2Pi * std::exp(h)
                                 : (e * 0x1p200) * kSqrt2Pi * std::exp(h - 200 * 0.69314718055994530942);
        if (!std::isfinite(u)) break;
        x -= u / (1 + x * u / 2);
    }
    return x;
}

}  // namespace

double invNormalCDF(double p) {
    if (!(p >= 0 && p <= 1)) return std::numeric_limits<double>::quiet_NaN();
    if (p == 0) return -std::numeric_limits<double>::infinity();
    if (p == 1) return std::numeric_limits<double>::infinity();
    if (p == 0.5) return 0;
    // 1 - p is exact for p in [0.5, 1], so the upper half mirrors the lower one.
    return p < 0.5 ? lowerQuantile(p) : -lowerQuantile(1 - p);
}

}  // namespace qnmath
