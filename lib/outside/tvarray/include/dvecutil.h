// dvecutil: spatial vectors made from the columns of arrays.
#pragma once

#include <cstdint>

#include "array.h"
#include "dvec.h"
#include "tvarray_export.h"

namespace dvecutil {

// The first three values of column col of a: (a(0, col), a(1, col), a(2, col)). An array of
// fewer than three rows or a column beyond its last throws "Array_size_mismatch".
TVARRAY_API qnvec::DVec3 createDVec3(const Array<double, 2>& a, std::uint64_t col = 0);

}  // namespace dvecutil
