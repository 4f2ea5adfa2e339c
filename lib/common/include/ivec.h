// qnvec::IVec<N>: a fixed number of ints, copied by value.
#pragma once

#include <type_traits>

#include "checkedaccess.h"

namespace qnvec {

// N ints (zero when default-constructed) with element access by index (0 <= i < N, not checked).
template <int N>
class IVec {
    static_assert(N >= 1, "IVec holds at least one int");

public:
    IVec() noexcept : values_{} {}

    template <class... I>
        requires(sizeof...(I) == N && (std::is_convertible_v<I, int> && ...))
    IVec(I... values) noexcept : values_{static_cast<int>(values)...} {}

    int& operator[](int i) noexcept {
        QN_CHECK_INDEX(i >= 0 && i < N);
        return values_[i];
    }
    const int& operator[](int i) const noexcept {
        QN_CHECK_INDEX(i >= 0 && i < N);
        return values_[i];
    }

    static constexpr int size() noexcept { return N; }

private:
    int values_[N];
};

}  // namespace qnvec
