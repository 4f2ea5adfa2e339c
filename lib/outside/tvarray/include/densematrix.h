// qnarray::DenseMatrix, the dense real or complex matrix of the array library (stand-in).
#pragma once

#include <cstdint>
#include <memory>

#include "qnvecalloc.h"
#include "tvarray_export.h"

namespace qnarray {

// A dense array of any rank: its dimensions, a complex flag and its values in column order
// (the first index runs fastest). A complex matrix interleaves (real, imaginary) pairs, so
// its run holds 2 numel doubles. Copies are independent values; property values hold a
// matrix through a shared pointer and a list through a shared pointer to a vector, so that
// clones of such a value share the storage. Default visibility: held in boost::any values.
class TVARRAY_API DenseMatrix {
public:
    using Dims = qnvec::Vector<std::int64_t>;

    // No dimensions, no values, real.
    DenseMatrix() = default;
    // Zeros of the dimensions; a negative one throws "Array_size_mismatch" (densematrix),
    // a product beyond the address range std::bad_alloc. No dimensions give no values.
    DenseMatrix(const Dims& dims, bool complex);

    const Dims& dims() const noexcept { return dims_; }
    bool isReal() const noexcept { return real_; }
    // The number of entries: the product of the dimensions, 0 without dimensions.
    std::uint64_t numel() const noexcept { return numel_; }
    // The doubles of the run: numel, twice that when complex.
    std::uint64_t runLength() const noexcept { return values_.size(); }
    double* data() noexcept { return values_.data(); }
    const double* data() const noexcept { return values_.data(); }

private:
    Dims dims_;
    std::uint64_t numel_ = 0;
    bool real_ = true;
    qnvec::Vector<double> values_;
};

using DenseMatrixPtr = std::shared_ptr<DenseMatrix>;
using DenseMatrixList = qnvec::Vector<DenseMatrix>;
using DenseMatrixListPtr = std::shared_ptr<DenseMatrixList>;

}  // namespace qnarray
