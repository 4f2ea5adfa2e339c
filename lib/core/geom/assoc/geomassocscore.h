// ScoreTable, the small open-addressing table of int scores per int key that the refined entity
// maps of geomassoc gather their votes in.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "hashutil.h"

namespace qngeom {
namespace assocscore {

// The arithmetic right shift of a 32-bit pattern: the sign bit fills the vacated bits.
inline std::uint32_t shiftSigned(std::uint32_t a, unsigned k) {
    const std::uint32_t fill = (a & 0x80000000u) != 0 ? ~(0xFFFFFFFFu >> k) : 0u;
    return (a >> k) | fill;
}

// The slot hash of a key: its low 31 bits after the multiply-xorshift mix, computed with
// wrap-around on unsigned 32-bit values.
inline std::uint32_t mix(int x) {
    std::uint32_t a = static_cast<std::uint32_t>(x) * 4097u;
    a ^= shiftSigned(a, 22);
    a *= 17u;
    a ^= shiftSigned(a, 9);
    a *= 1025u;
    a ^= shiftSigned(a, 2);
    a *= 129u;
    a ^= shiftSigned(a, 12);
    return a & 0x7FFFFFFFu;
}

// Keys with summed scores. Starts without slots; before a new key goes in at a load of
// (int)(0.71 x capacity) the table grows to getHashSize(2 x keys) (getHashSize(2) when empty)
// and re-inserts its entries in slot order. Probing steps by (h >> 5) | 1.
class ScoreTable {
public:
    // Adds score to the key's score, inserting the key first when it is new.
    void add(int key, int score) {
        int slot = find(key);
        if (slot >= 0 && used_[slot]) {
            scores_[slot] += score;
            return;
        }
        if (count_ >= threshold_) {
            grow();
            slot = find(key);
        }
        used_[slot] = 1;
        keys_[slot] = key;
        scores_[slot] = score;
        ++count_;
    }

    // The key's score, 0 when absent.
    int score(int key) const {
        const int slot = find(key);
        return slot >= 0 && used_[slot] ? scores_[slot] : 0;
    }
    bool contains(int key) const {
        const int slot = find(key);
        return slot >= 0 && used_[slot];
    }

    // The entry with the highest score, the first in slot order among equals; false when empty.
    bool firstHighest(int& key, int& score) const {
        bool found = false;
        for (std::size_t s = 0; s < keys_.size(); ++s) {
            if (!used_[s] || (found && scores_[s] <= score)) continue;
            key = keys_[s];
            score = scores_[s];
            found = true;
        }
        return found;
    }
    // How many entries have the score.
    int countScore(int score) const {
        int n = 0;
        for (std::size_t s = 0; s < keys_.size(); ++s)
            if (used_[s] && scores_[s] == score) ++n;
        return n;
    }

    int size() const { return count_; }
    unsigned capacity() const { return static_cast<unsigned>(keys_.size()); }
    // Slot s: (key, score), meaningful when occupied(s).
    bool occupied(unsigned s) const { return used_[s] != 0; }
    std::pair<int, int> entry(unsigned s) const { return {keys_[s], scores_[s]}; }

private:
    // The key's slot, or the free slot where it would go; -1 without slots.
    int find(int key) const {
        if (keys_.empty()) return -1;
        const std::uint32_t mask = static_cast<std::uint32_t>(keys_.size()) - 1u;
        const std::uint32_t h = mix(key);
        const std::uint32_t step = (h >> 5) | 1u;
        std::uint32_t slot = h & mask;
        while (used_[slot] && keys_[slot] != key) slot = (slot + step) & mask;
        return static_cast<int>(slot);
    }

    void grow() {
        const unsigned n = hashutil::getHashSize(count_ == 0 ? 2u : 2u * static_cast<unsigned>(count_));
        std::vector<int> oldKeys(n, 0), oldScores(n, 0);
        std::vector<char> oldUsed(n, 0);
        oldKeys.swap(keys_);
        oldScores.swap(scores_);
        oldUsed.swap(used_);
        threshold_ = static_cast<int>(0.71 * n);
        count_ = 0;
        for (std::size_t s = 0; s < oldKeys.size(); ++s) {
            if (!oldUsed[s]) continue;
            const int slot = find(oldKeys[s]);
            used_[slot] = 1;
            keys_[slot] = oldKeys[s];
            scores_[slot] = oldScores[s];
            ++count_;
        }
    }

    std::vector<int> keys_;
    std::vector<int> scores_;
    std::vector<char> used_;
    int count_ = 0;
    int threshold_ = 0;
};

}  // namespace assocscore
}  // namespace qngeom
