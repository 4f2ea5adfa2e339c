// The dense matrix of the stand-in array library.
#include "densematrix.h"

#include <limits>
#include <new>
#include <string>

#include "exception.h"

namespace qnarray {

DenseMatrix::DenseMatrix(const Dims& dims, bool complex) : dims_(dims), real_(!complex) {
    std::uint64_t n = dims.empty() ? 0 : 1;
    for (std::size_t i = 0; i < dims.size(); ++i) {
        if (dims[i] < 0)
            QN_THROW("Array_size_mismatch", "dimension " + std::to_string(i) + " is " + std::to_string(dims[i]));
        const auto d = static_cast<std::uint64_t>(dims[i]);
        if (d != 0 && n > std::numeric_limits<std::uint64_t>::max() / 2 / sizeof(double) / d) throw std::bad_alloc();
        n *= d;
    }
    numel_ = n;
    values_.assign(complex ? 2 * n : n, 0.0);
}

}  // namespace qnarray
