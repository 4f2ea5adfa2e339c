// qnmath: scalar functions of the array library.
#pragma once

#include "tvarray_export.h"

namespace qnmath {

// The quantile of the standard normal distribution: the x with Phi(x) = p. 0 at p = 0.5
// exactly, -infinity at 0, +infinity at 1, NaN for p outside [0, 1] and for NaN. Accurate to
// a few units in the last place over the whole range, subnormal p included.
TVARRAY_API double invNormalCDF(double p);

}  // namespace qnmath
