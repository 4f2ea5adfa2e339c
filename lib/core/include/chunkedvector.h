// qnvec::ChunkedVector<T, Shift>: a growable sequence stored in chunks of 2^Shift elements.
// Growth allocates one chunk at a time, so the storage exceeds the elements by less than a
// chunk (a vector that doubles may hold twice what it needs), and growing moves no element:
// references stay valid until clear(). Indexing costs one more load than a vector's.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "qnvecalloc.h"

namespace qnvec {

template <class T, int Shift = 10>
class ChunkedVector {
public:
    static constexpr std::size_t kChunk = std::size_t{1} << Shift;

    ChunkedVector() = default;
    // A copy reserves its chunks in full as well.
    ChunkedVector(const ChunkedVector& other) {
        for (std::size_t i = 0; i < other.size_; ++i) emplace_back(other[i]);
    }
    ChunkedVector(ChunkedVector&&) noexcept = default;
    ChunkedVector& operator=(const ChunkedVector& other) {
        if (this != &other) {
            ChunkedVector copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    ChunkedVector& operator=(ChunkedVector&&) noexcept = default;
    ~ChunkedVector() = default;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    T& operator[](std::size_t i) noexcept { return chunks_[i >> Shift][i & (kChunk - 1)]; }
    const T& operator[](std::size_t i) const noexcept { return chunks_[i >> Shift][i & (kChunk - 1)]; }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if ((size_ & (kChunk - 1)) == 0 && (size_ >> Shift) == chunks_.size()) {
            chunks_.emplace_back();
            chunks_.back().reserve(kChunk);
        }
        Vector<T>& chunk = chunks_[size_ >> Shift];
        chunk.emplace_back(std::forward<Args>(args)...);
        ++size_;
        return chunk.back();
    }
    void push_back(const T& value) { emplace_back(value); }

    // Appends default elements up to n; never shrinks.
    void growTo(std::size_t n) {
        while (size_ < n) emplace_back();
    }

    void clear() noexcept {
        chunks_.clear();
        size_ = 0;
    }

private:
    // Each chunk reserved for kChunk elements, so that it never reallocates.
    std::vector<Vector<T>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace qnvec
