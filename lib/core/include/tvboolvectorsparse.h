// qnvec::TvBoolVectorSparse, a bit set over ids cleared in blocks: clearing costs one word per
// block marked since the last clear, and the bits of a block are cleared, or allocated, only
// when it receives its first mark.
#pragma once

#include <cstdint>
#include <vector>

#include "qnvecalloc.h"
#include "tvboolvector.h"

namespace qnvec {

template <int N>
class TvBoolVectorSparse {
public:
    // Block states: the bits are valid, the block is all clear (bits stale), all set.
    enum : int { Valid = 0, AllClear = 1, AllSet = 2 };
    struct Block {
        int state = AllClear;
        TvBoolVector bits;
    };

    TvBoolVectorSparse() : shift_(significantBits(N - 1)), mask_(N - 1) {}

    bool test(int i) const {
        const Block& b = blocks_[static_cast<std::size_t>(i >> shift_)];
        if (b.state == Valid) return b.bits(static_cast<std::size_t>(i & mask_));
        return b.state == AllSet;
    }
    void mark(int i) {
        Block& b = blocks_[static_cast<std::size_t>(i >> shift_)];
        if (b.state == AllSet) return;
        if (b.state != Valid) {
            if (b.bits.size() == 0)
                b.bits.resize(N);
            else
                b.bits.clearAll();
            b.state = Valid;
            touched_.push_back(static_cast<std::uint32_t>(i >> shift_));
        }
        b.bits.set(static_cast<std::size_t>(i & mask_));
    }
    // Makes ids 0 to n - 1 clear; blocks only grow.
    void clear(std::uint32_t n) {
        if (covered_ < n) {
            blocks_.resize((n + static_cast<std::uint32_t>(N - 1)) >> shift_);
            covered_ = n;
        }
        // Only the blocks marked since the last clear can be other than clear.
        for (std::uint32_t k : touched_) blocks_[k].state = AllClear;
        touched_.clear();
    }
    std::uint32_t covered() const { return covered_; }
    int shift() const { return shift_; }
    int mask() const { return mask_; }
    std::size_t numBlocks() const { return blocks_.size(); }
    int blockState(std::size_t k) const { return blocks_[k].state; }

private:
    static int significantBits(int v) {
        int n = 0;
        while (v > 0) {
            ++n;
            v >>= 1;
        }
        return n;
    }

    Vector<Block> blocks_;
    Vector<std::uint32_t> touched_;
    std::uint32_t covered_ = 0;
    int shift_;
    int mask_;
};

}  // namespace qnvec
