// qnutil::EquationUtil: Newton iteration with bisection and edge fallbacks on [0, 1].
#include "equationutil.h"

#include <cmath>

namespace qnutil {

// NaN fails both comparisons and yields -1.
int EquationUtil::sign(double x) {
    if (x > 0) return 1;
    if (x == 0) return 0;
    return -1;
}

// Returns a zero of the cubic in [0, 1] if the iteration hits one exactly, otherwise the visited
// parameter with the smallest absolute value. No sign change between the ends is required.
double EquationUtil::findZeroCubicPolyHermite01(double f0, double d0, double f1, double d1) {
    const double a0 = f0;
    const double a1 = d0;
    // The coefficients give p(0)=f0, p'(0)=d0, p(1)=f1 and p'(1)=d1. For f0=-1, f1=1, d0=d1=2 both
    // a3 and a2 are 0, and the first Newton step from 0 lands on the zero 0.5.
    const double a3 = 2 * (f0 - f1) + d0 + d1;
    const double a2 = f1 - f0 - d0 - a3;
    auto p = [&](double t) { return a0 + t * (a1 + t * (a2 + t * a3)); };
    auto dp = [&](double t) { return a1 + t * (2 * a2 + t * 3 * a3); };
    const double eps = std::ldexp(1.0, -52);

    double g = p(0);
    if (g == 0) return 0;
    const double h = p(1);
    double best;
    double bestVal;
    if (std::abs(g) <= std::abs(h)) {
        best = 0;
        bestVal = g;
    } else {
        if (h == 0) return 1;
        best = 1;
        bestVal = h;
    }

    double lo = 0;
    double hi = 1;
    double x = 0;
    double slope = dp(0);
    // Here t is the value at lo; its sign decides below which end of the bracket moves.
    double t = g;
    bool useMid = true;
    for (int it = 0; it < 100; ++it) {
        const double mid = lo + (hi - lo) * 0.5;
        const bool midInside = lo < mid && mid < hi;
        double next;
        if (slope != 0) {
            const double xn = x - g / slope;
            // A Newton step is taken only strictly inside the bracket and only up to iteration 60.
            // After that the midpoint and edge steps take over.
            if (lo < xn && xn < hi && it <= 60) {
                next = xn;
            } else {
                const bool first = useMid;
                useMid = !useMid;
                if (first) {
                    if (!midInside) break;
                    next = mid;
                } else {
                    // Tries a point one relative eps inside the end that Newton passed. At lo = 0
                    // this offset vanishes, so the midpoint is used.
                    const double edge = xn <= lo ? lo + std::abs(lo) * eps : hi - std::abs(hi) * eps;
                    if (lo < edge && edge < hi) {
                        next = edge;
                    } else {
                        if (!midInside) break;
                        next = mid;
                    }
                }
            }
        } else {
            if (!midInside) break;
            next = mid;
        }
        g = p(next);
        if (std::abs(g) < std::abs(bestVal)) {
            if (g == 0) return next;
            best = next;
            bestVal = g;
        }
        if (sign(g) == sign(t)) {
            lo = next;
            t = g;
        } else {
            hi = next;
        }
        slope = dp(next);
        x = next;
    }
    return best;
}

}  // namespace qnutil
