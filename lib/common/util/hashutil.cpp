// hashutil::getHashSize, QnIntHashSet and CoordHashMap.
#include "hashutil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>

namespace hashutil {

unsigned getHashSize(unsigned n) {
    if (n >= 0x80000000u) QN_THROW("Internal_numerical_error", "Integer overflow");
    if (n < 2) return 2;
    const unsigned c = static_cast<unsigned>(n * 1.4);
    if (c >= 0x80000000u) QN_THROW("Internal_numerical_error", "Integer overflow");
    unsigned p = 2;
    while (p <= c) p <<= 1;
    return p;
}

}  // namespace hashutil

namespace {

inline void order(int& a, int& b) {
    if (b < a) std::swap(a, b);
}

// The largest int below or equal to v, saturated to the int range (0 for NaN).
int saturatingInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

inline void sortKey(unsigned keyLength, int* k) {
    switch (keyLength) {
    case 0:
    case 1:
        return;
    case 2:
        order(k[0], k[1]);
        return;
    case 3:
        order(k[0], k[1]);
        order(k[1], k[2]);
        order(k[0], k[1]);
        return;
    case 4:
        order(k[0], k[1]);
        order(k[2], k[3]);
        order(k[0], k[2]);
        order(k[1], k[3]);
        order(k[1], k[2]);
        return;
    default:
        std::sort(k, k + keyLength);
    }
}

inline int hashKey(unsigned keyLength, int base, const int* k) {
    const uint32_t b = static_cast<uint32_t>(base);
    uint32_t h;
    switch (keyLength) {
    case 0:
        return 0;
    case 1:
        return k[0];
    case 2:
        h = static_cast<uint32_t>(k[0]) * b + static_cast<uint32_t>(k[1]);
        break;
    case 3:
        h = (static_cast<uint32_t>(k[0]) * b + static_cast<uint32_t>(k[1])) * b + static_cast<uint32_t>(k[2]);
        break;
    case 4:
        h = ((static_cast<uint32_t>(k[0]) * b + static_cast<uint32_t>(k[1])) * b + static_cast<uint32_t>(k[2])) * b +
            static_cast<uint32_t>(k[3]);
        break;
    default:
        h = 0;
        for (unsigned i = keyLength; i-- > 0;) h = h * b + static_cast<uint32_t>(k[i]);
    }
    return static_cast<int>(h);
}

inline bool equalKey(unsigned keyLength, const int* a, const int* b) {
    switch (keyLength) {
    case 0:
        return true;
    case 1:
        return a[0] == b[0];
    case 2:
        return a[0] == b[0] && a[1] == b[1];
    case 3:
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    case 4:
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    default:
        return std::memcmp(a, b, sizeof(int) * keyLength) == 0;
    }
}

}  // namespace

QnIntHashSet::QnIntHashSet(unsigned keyLength, int base, unsigned size, bool autoResize, bool sortKeys)
    : keyLength_(keyLength), sortKeys_(sortKeys), autoResize_(autoResize) {
    if (keyLength > 65536) QN_THROW("Tavrel_assertion_failure", "KeyLength", keyLength);
    const uint32_t b = static_cast<uint32_t>(base);
    base_ = static_cast<int>(b + 1u + static_cast<uint32_t>(base % 2));
    setPageLayout();
    resizeNoRehash(size);
}

QnIntHashSet::QnIntHashSet(unsigned size, bool autoResize) : keyLength_(1), autoResize_(autoResize) {
    setPageLayout();
    resizeNoRehash(size);
}

QnIntHashSet::QnIntHashSet(QnIntHashSet&& other) noexcept
    : pages_(std::move(other.pages_)),
      keyLength_(other.keyLength_),
      sortKeys_(other.sortKeys_),
      autoResize_(other.autoResize_),
      base_(other.base_),
      size_(other.size_),
      mask_(other.mask_),
      slotsPerPage_(other.slotsPerPage_),
      pageShift_(other.pageShift_),
      threshold_(other.threshold_),
      count_(other.count_),
      collisions_(other.collisions_) {
    other.pages_.clear();
    other.size_ = other.mask_ = other.threshold_ = other.count_ = 0;
}

QnIntHashSet& QnIntHashSet::operator=(QnIntHashSet&& other) noexcept {
    if (this != &other) {
        pages_ = std::move(other.pages_);
        keyLength_ = other.keyLength_;
        sortKeys_ = other.sortKeys_;
        autoResize_ = other.autoResize_;
        base_ = other.base_;
        size_ = other.size_;
        mask_ = other.mask_;
        slotsPerPage_ = other.slotsPerPage_;
        pageShift_ = other.pageShift_;
        threshold_ = other.threshold_;
        count_ = other.count_;
        collisions_ = other.collisions_;
        other.pages_.clear();
        other.size_ = other.mask_ = other.threshold_ = other.count_ = 0;
    }
    return *this;
}

QnIntHashSet::~QnIntHashSet() = default;

void QnIntHashSet::setPageLayout() {
    unsigned log2 = 0;
    while ((1u << log2) < keyLength_) ++log2;
    pageShift_ = 16 - log2;
    slotsPerPage_ = 1u << pageShift_;
}

bool QnIntHashSet::probe(const int* key, int hashValue, int& slot) const {
    unsigned s = static_cast<unsigned>(hashValue) & mask_;
    const unsigned step = static_cast<unsigned>((hashValue >> 5) | 1);
    for (unsigned n = 0; n < size_; ++n) {
        const int* t = getTupleAddress(static_cast<int>(s));
        if (t[0] == EMPTY) {
            slot = static_cast<int>(s);
            return false;
        }
        if (equalKey(keyLength_, t, key)) {
            slot = static_cast<int>(s);
            return true;
        }
        ++collisions_;
        s = (s + step) & mask_;
    }
    slot = -1;
    return false;
}

std::pair<int, bool> QnIntHashSet::insert(int* key) {
    if (keyLength_ > 0) {
        bool bad = key[0] == EMPTY;
        if (sortKeys_ && !bad) bad = std::find(key, key + keyLength_, EMPTY) != key + keyLength_;
        if (bad) QN_THROW("Invalid_hash_key", "Value", key[0], "A key may not start with the empty marker");
    }
    if (autoResize_ && count_ >= threshold_) resize(2 * count_);
    if (keyLength_ == 0) {
        if (size_ == 0) QN_THROW("Hash_table_full", "Size", size_);
        if (count_ != 0) return {0, false};
        count_ = 1;
        return {0, true};
    }
    if (sortKeys_) sortKey(keyLength_, key);
    int slot = -1;
    if (size_ > 0 && probe(key, hashKey(keyLength_, base_, key), slot)) return {slot, false};
    if (slot < 0) QN_THROW("Hash_table_full", "Size", size_);
    std::memcpy(getTupleAddress(slot), key, sizeof(int) * keyLength_);
    ++count_;
    return {slot, true};
}

std::pair<int, bool> QnIntHashSet::insert(int* key, int slot) {
    if (autoResize_ && count_ >= threshold_) return insert(key);
    if (keyLength_ == 0) {
        if (slot != 0 || size_ == 0 || count_ != 0) QN_THROW("Invalid_hash_slot", "Slot", slot);
        count_ = 1;
        return {0, true};
    }
    if (key[0] == EMPTY) QN_THROW("Invalid_hash_key", "Value", key[0], "A key may not start with the empty marker");
    if (slot < 0 || static_cast<unsigned>(slot) >= size_) QN_THROW("Invalid_hash_slot", "Slot", slot);
    int* t = getTupleAddress(slot);
    if (t[0] != EMPTY) QN_THROW("Invalid_hash_slot", "Slot", slot, "The slot is not free");
    std::memcpy(t, key, sizeof(int) * keyLength_);
    ++count_;
    return {slot, true};
}

std::pair<int, bool> QnIntHashSet::lookup(int* key) const {
    if (size_ == 0) return {-1, true};
    if (keyLength_ == 0) return {0, count_ == 0};
    if (sortKeys_) sortKey(keyLength_, key);
    int slot = -1;
    const bool found = probe(key, hashKey(keyLength_, base_, key), slot);
    return {slot, !found};
}

void QnIntHashSet::resizeNoRehash(unsigned n) {
    const unsigned size = hashutil::getHashSize(std::max(n, 1u));
    const unsigned nPages = (size + slotsPerPage_ - 1) / slotsPerPage_;
    PageTable pages(nPages);
    for (unsigned p = 0; p < nPages; ++p) {
        const unsigned slots = std::min(slotsPerPage_, size - p * slotsPerPage_);
        pages[p].assign(static_cast<size_t>(slots) * keyLength_, EMPTY);
    }
    pages_.swap(pages);
    size_ = size;
    mask_ = size - 1;
    threshold_ = static_cast<unsigned>(size * 0.71);
    count_ = 0;
}

void QnIntHashSet::resize(unsigned n) {
    if (!autoResize_ && hashutil::getHashSize(std::max(n, 1u)) < count_) QN_THROW("Hash_table_full", "Size", n);
    const unsigned oldCount = count_;
    PageTable old;
    pages_.swap(old);
    try {
        resizeNoRehash(n);
    } catch (...) {
        pages_.swap(old);
        throw;
    }
    if (keyLength_ == 0) {
        count_ = std::min(oldCount, 1u);
        return;
    }
    for (auto& page : old) {
        for (size_t pos = 0; pos + keyLength_ <= page.size(); pos += keyLength_) {
            if (page[pos] != EMPTY) insert(page.data() + pos);
        }
    }
}

void QnIntHashSet::clear() { resizeNoRehash(0); }

void QnIntHashSet::reset() {
    for (auto& page : pages_) std::fill(page.begin(), page.end(), EMPTY);
    count_ = 0;
}

size_t QnIntHashSet::getSizeInMemory() const {
    size_t bytes = pages_.capacity() * sizeof(Page);
    for (const auto& page : pages_) bytes += page.capacity() * sizeof(int);
    return bytes;
}

void QnIntHashSet::display() const {
    std::cout << "HashSize " << size_ << '\n'
              << "Base " << base_ << '\n'
              << "Inserted " << count_ << '\n'
              << "Collisions " << collisions_ << '\n';
}

CoordHashMap::CoordHashMap(unsigned dim, double scale, unsigned size, bool autoResize, double relCell,
                           double margin)
    : keys_(dim, saturatingInt(1.0 / relCell), size, autoResize, false),
      dim_(dim),
      autoResize_(autoResize),
      g_(scale == 0 ? 0.0 : 1.0 / (scale * relCell)),
      hi_(0.5 - margin),
      lo_(margin - 0.5) {
    if (dim == 0) QN_THROW("Tavrel_assertion_failure", "Dimension", dim);
    values_.assign(keys_.getHashSize(), 0);
}

CoordHashMap::~CoordHashMap() = default;

std::pair<int*, bool> CoordHashMap::insert(const double* point, int value, bool doInsert) {
    constexpr unsigned stackDim = 128;
    int cellStack[stackDim];
    int probeStack[stackDim];
    qnvec::Vector<int> cellHeap;
    qnvec::Vector<int> probeHeap;
    int* cell = cellStack;
    int* probeKey = probeStack;
    if (dim_ > stackDim) {
        cellHeap.resize(dim_);
        probeHeap.resize(dim_);
        cell = cellHeap.data();
        probeKey = probeHeap.data();
    }

    int side[3] = {0, 0, 0};
    for (unsigned i = 0; i < dim_; ++i) {
        const double t = point[i] * g_;
        const double r = std::floor(t + 0.5);
        // Neighbour cells reach one further on either side, and INT_MIN marks free slots.
        if (!(r >= -2147483646.0 && r <= 2147483646.0))
            QN_THROW("Coordinate_out_of_range", "Index", static_cast<int>(i), "Coordinate not finite or too large");
        cell[i] = static_cast<int>(r);
        if (i < 3) {
            const double frac = t - r;
            side[i] = frac < lo_ ? -1 : (frac > hi_ ? 1 : 0);
        }
    }

    auto [freeSlot, absent] = keys_.lookup(cell);
    if (!absent) return {values_.data() + freeSlot, false};

    auto probeAt = [&](int d0, int d1, int d2) {
        std::memcpy(probeKey, cell, sizeof(int) * dim_);
        probeKey[0] += d0;
        if (dim_ >= 2) probeKey[1] += d1;
        if (dim_ >= 3) probeKey[2] += d2;
        const auto [slot, miss] = keys_.lookup(probeKey);
        return miss ? -1 : slot;
    };

    const int s0 = side[0];
    const int s1 = dim_ >= 2 ? side[1] : 0;
    const int s2 = dim_ == 3 ? side[2] : 0;
    int found = -1;
    if (s0 == 0) {
        if (s1 == 0) {
            if (s2 != 0) found = probeAt(0, 0, s2);
        } else {
            found = probeAt(0, s1, 0);
            if (found < 0 && s2 != 0) found = probeAt(0, s1, s2);
            if (found < 0 && s2 != 0) found = probeAt(0, 0, s2);
        }
    } else {
        found = probeAt(s0, 0, 0);
        if (found < 0 && dim_ >= 2) {
            if (s1 == 0) {
                if (s2 != 0) {
                    const int first = s0 > 0 ? 0 : -1;
                    found = probeAt(first, 0, s2);
                    if (found < 0) found = probeAt(first + 1, 0, s2);
                }
            } else {
                const int b0 = s0 < 0 ? -1 : 0;
                const int b1 = s1 < 0 ? -1 : 0;
                const int block[4][2] = {{b0, b1}, {b0 + 1, b1}, {b0 + 1, b1 + 1}, {b0, b1 + 1}};
                for (int q = 0; q < 4 && found < 0; ++q) found = probeAt(block[q][0], block[q][1], 0);
                if (s2 != 0) {
                    const int upper[4][2] = {{b0, b1 + 1}, {b0 + 1, b1 + 1}, {b0 + 1, b1}, {b0, b1}};
                    for (int q = 0; q < 4 && found < 0; ++q) found = probeAt(upper[q][0], upper[q][1], s2);
                }
            }
        }
    }
    if (found >= 0) return {values_.data() + found, false};

    if (!doInsert) return {nullptr, true};
    if (!autoResize_ || !keys_.needResize()) {
        if (freeSlot < 0) QN_THROW("Hash_table_full", "Size", keys_.getHashSize());
        keys_.insert(cell, freeSlot);
        values_[freeSlot] = value;
        return {values_.data() + freeSlot, true};
    }
    const unsigned count = keys_.getNInserted();
    resize(count == 0 ? 2 : 2 * count);
    const int slot = keys_.insert(cell).first;
    values_[slot] = value;
    return {values_.data() + slot, true};
}

size_t CoordHashMap::getSizeInMemory() const {
    return keys_.getSizeInMemory() + values_.capacity() * sizeof(int) + 140;
}

void CoordHashMap::reset() { keys_.reset(); }

void CoordHashMap::clear() {
    keys_.clear();
    values_.assign(keys_.getHashSize(), 0);
}

void CoordHashMap::resize(unsigned n) {
    if (!autoResize_ && hashutil::getHashSize(std::max(n, 1u)) < keys_.getNInserted())
        QN_THROW("Hash_table_full", "Size", n);
    QnIntHashSet::PageTable old;
    keys_.swapTable(old);
    try {
        keys_.resizeNoRehash(n);
    } catch (...) {
        keys_.swapTable(old);
        throw;
    }
    qnvec::Vector<int> oldValues(keys_.getHashSize(), 0);
    oldValues.swap(values_);
    size_t slot = 0;
    for (auto& page : old) {
        for (size_t pos = 0; pos + dim_ <= page.size(); pos += dim_, ++slot) {
            if (page[pos] == QnIntHashSet::EMPTY) continue;
            if (autoResize_ && keys_.needResize()) {
                const unsigned count = keys_.getNInserted();
                resize(count == 0 ? 2 : 2 * count);
            }
            const int s = keys_.insert(page.data() + pos).first;
            values_[s] = oldValues[slot];
        }
    }
}
