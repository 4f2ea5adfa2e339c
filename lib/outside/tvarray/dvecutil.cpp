// Spatial vectors from array columns.
#include "dvecutil.h"

#include <string>

#include "exception.h"

namespace dvecutil {

qnvec::DVec3 createDVec3(const Array<double, 2>& a, std::uint64_t col) {
    if (a.extent(0) < 3 || col >= a.extent(1))
        QN_THROW("Array_size_mismatch", "columns", a.extent(1),
                 "createDVec3 needs three rows and column " + std::to_string(col) + ", the array has " +
                     std::to_string(a.extent(0)) + " rows");
    return {a(0, col), a(1, col), a(2, col)};
}

}  // namespace dvecutil
