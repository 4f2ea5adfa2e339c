// qnutil::EquationUtil: a safeguarded root finder for cubic Hermite polynomials on [0, 1].
#pragma once

#include "tvutil_export.h"

namespace qnutil {

class TVUTIL_API EquationUtil {
public:
    // A zero in [0, 1] of the cubic with value f0 and slope d0 at 0 and value f1 and slope
    // d1 at 1, by Newton steps kept inside a shrinking sign bracket (at most 100). Without a
    // zero found, the point of smallest magnitude met is returned. Throws nothing.
    static double findZeroCubicPolyHermite01(double f0, double d0, double f1, double d1);

private:
    // 1 for x > 0, 0 for x = 0, -1 otherwise (negative or not a number).
    static int sign(double x);
};

}  // namespace qnutil
