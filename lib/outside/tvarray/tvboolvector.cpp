// Packed bit vector of the stand-in array library.
#include "tvboolvector.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace qnvec {

namespace {

constexpr std::size_t wordsFor(std::size_t bits) { return bits / 64 + (bits % 64 != 0); }

// The resolver that picks a clone runs while the library is relocated, before the thread
// sanitizer's runtime has started, and its instrumented entry crashes there: thread-sanitizer
// builds keep the default version only.
#if defined(__SANITIZE_THREAD__)
#define TV_POPCOUNT_CLONES
#else
#define TV_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif

// The set bits of n words, with the processor's popcount instruction where it has one.
TV_POPCOUNT_CLONES std::size_t popcountWords(const std::uint64_t* w, std::size_t n) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) total += static_cast<std::size_t>(std::popcount(w[i]));
    return total;
}

}  // namespace

TvBoolVector::TvBoolVector() : size_(0) {}

TvBoolVector::TvBoolVector(std::size_t n) : words_(wordsFor(n), 0), size_(n) {}

TvBoolVector::TvBoolVector(std::size_t n, bool value) : words_(wordsFor(n), value ? ~std::uint64_t{0} : 0), size_(n) {
    trimTail();
}

TvBoolVector::TvBoolVector(const TvBoolVector& other) = default;

TvBoolVector::TvBoolVector(TvBoolVector&& other) noexcept
    : words_(std::move(other.words_)), size_(std::exchange(other.size_, 0)) {
    other.words_.clear();
}

TvBoolVector& TvBoolVector::operator=(const TvBoolVector& other) = default;

TvBoolVector& TvBoolVector::operator=(TvBoolVector&& other) noexcept {
    if (this != &other) {
        words_ = std::move(other.words_);
        size_ = std::exchange(other.size_, 0);
        other.words_.clear();
    }
    return *this;
}

TvBoolVector::~TvBoolVector() = default;

void TvBoolVector::resize(std::size_t n, bool fill) {
    if (n > size_ && fill) {
        // Set the new bits of the current last word before growing.
        if (size_ % 64 != 0) words_.back() |= ~std::uint64_t{0} << (size_ % 64);
        words_.resize(wordsFor(n), ~std::uint64_t{0});
    } else {
        words_.resize(wordsFor(n), 0);
    }
    size_ = n;
    trimTail();
}

void TvBoolVector::push_back(bool value) {
    if (size_ % 64 == 0) words_.push_back(0);
    ++size_;
    if (value) set(size_ - 1);
}

void TvBoolVector::clearAll() { std::fill(words_.begin(), words_.end(), 0); }

void TvBoolVector::setAll() {
    std::fill(words_.begin(), words_.end(), ~std::uint64_t{0});
    trimTail();
}

std::size_t TvBoolVector::count() const {
    return popcountWords(words_.data(), words_.size());
}

void TvBoolVector::trimTail() {
    if (size_ % 64 != 0) words_.back() &= ~(~std::uint64_t{0} << (size_ % 64));
}

}  // namespace qnvec
