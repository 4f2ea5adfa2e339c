// qnvec::TvBoolVector, the packed bit vector of the array library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "checkedaccess.h"
#include "tvarray_export.h"

namespace qnvec {

// A vector of bits packed 64 to a word; bit i lives in word i / 64 at position i % 64. Copies
// are independent. Indices are not range-checked (checked builds abort on a bad one), as for
// the other element accessors of the system. Bits beyond size() are kept clear, so count()
// adds whole words. Default visibility: bit vectors travel between libraries.
class TVARRAY_API TvBoolVector {
public:
    // An empty vector.
    TvBoolVector();
    // n clear bits.
    explicit TvBoolVector(std::size_t n);
    // n bits, each equal to value.
    TvBoolVector(std::size_t n, bool value);
    TvBoolVector(const TvBoolVector& other);
    TvBoolVector(TvBoolVector&& other) noexcept;
    TvBoolVector& operator=(const TvBoolVector& other);
    TvBoolVector& operator=(TvBoolVector&& other) noexcept;
    ~TvBoolVector();

    // Makes the vector n bits long: bits below min(n, size()) keep their values, new bits
    // equal fill.
    void resize(std::size_t n, bool fill = false);
    // Appends one bit.
    void push_back(bool value);

    void set(std::size_t i) {
        QN_CHECK_INDEX(i < size_);
        words_[i >> 6] |= std::uint64_t{1} << (i & 63);
    }
    void clear(std::size_t i) {
        QN_CHECK_INDEX(i < size_);
        words_[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
    }
    // Bit i.
    bool operator()(std::size_t i) const {
        QN_CHECK_INDEX(i < size_);
        return (words_[i >> 6] >> (i & 63)) & 1;
    }
    // Clears (sets) every bit; the size stays.
    void clearAll();
    void setAll();

    std::size_t size() const { return size_; }
    // The number of set bits.
    std::size_t count() const;

private:
    // Clears the bits of the last word beyond size_.
    void trimTail();

    std::vector<std::uint64_t> words_;
    std::size_t size_;
};

}  // namespace qnvec
