// Open-addressing hash containers of integer tuples and points: hashutil::getHashSize,
// QnIntHashSet, the header template QnIntHashMap and CoordHashMap.
#pragma once

#include <climits>
#include <cstddef>
#include <utility>

#include "exception.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"

namespace hashutil {

// 2 for n < 2, else the smallest power of two strictly greater than (unsigned)(n * 1.4).
// n >= 2^31, or a result that would need 2^32, throws "Internal_numerical_error" with the
// detail "Integer overflow".
TVUTIL_API unsigned getHashSize(unsigned n);

}  // namespace hashutil

// A set of tuples of keyLength ints in a power-of-two table; the slot of a key is a dense
// id until the next resize. A slot whose first int is INT_MIN (the empty marker) is free, so
// no key may start with INT_MIN. Slots live in pages of at most 65536 ints. Copies are
// independent; a moved-from set has no table. One thread at a time; lookups count
// collisions too.
class TVUTIL_API QnIntHashSet {
public:
    static constexpr int EMPTY = INT_MIN;
    using Page = qnvec::Vector<int>;
    using PageTable = qnvec::Vector<Page>;

    // No table yet: lookups find nothing, an insert throws "Hash_table_full".
    QnIntHashSet() = default;
    // Keys of keyLength ints (at most 65536, else "Tavrel_assertion_failure"); base is made
    // odd (base + 1 when even, base + 2 when odd and positive, unchanged when odd and
    // negative); the table gets getHashSize(max(size, 1)) slots. With autoResize the table
    // doubles before the load reaches 0.71; with sortKeys the ints of every key are sorted
    // ascending, in the caller's array, before hashing.
    QnIntHashSet(unsigned keyLength, int base, unsigned size, bool autoResize, bool sortKeys);
    // Keys of one int, unsorted, base 0.
    QnIntHashSet(unsigned size, bool autoResize);
    QnIntHashSet(const QnIntHashSet& other) = default;
    QnIntHashSet& operator=(const QnIntHashSet& other) = default;
    QnIntHashSet(QnIntHashSet&& other) noexcept;
    QnIntHashSet& operator=(QnIntHashSet&& other) noexcept;
    ~QnIntHashSet();

    // (slot, true) when the key is new and now stored there, (its slot, false) when present.
    // With autoResize and a load at the threshold, first resize(2 * count). A key starting
    // (after sorting) with INT_MIN throws "Invalid_hash_key"; a full table without
    // automatic growth throws "Hash_table_full". Nothing changes on a throw.
    std::pair<int, bool> insert(int* key);
    // Stores the key unhashed and unsorted into slot, the free slot a preceding lookup
    // returned; with autoResize and a load at the threshold it is a hashing insert(key)
    // instead. A slot outside the table or not free throws "Invalid_hash_slot", a key
    // starting with INT_MIN "Invalid_hash_key".
    std::pair<int, bool> insert(int* key, int slot);
    // (slot of the equal key, false) or (the free slot where the key would go, true);
    // (-1, true) without a table or when a full table lacks the key; (0, count == 0) for
    // keys of length 0.
    std::pair<int, bool> lookup(int* key) const;
    bool contains(int* key) const { return !lookup(key).second; }

    // A new empty table of getHashSize(max(n, 1)) slots; the stored keys are dropped.
    void resizeNoRehash(unsigned n);
    // A new table for n keys holding every stored key (new slot numbers). Without automatic
    // growth, a table too small for the stored keys throws "Hash_table_full" first.
    void resize(unsigned n);
    // The smallest table (two slots), empty.
    void clear();
    // Every slot free; the size stays.
    void reset();

    bool needResize() const { return count_ >= threshold_; }
    unsigned getNInserted() const { return count_; }
    unsigned getHashSize() const { return size_; }
    // Bytes reserved by the page array and by every page.
    size_t getSizeInMemory() const;
    void setSortKeys(bool sortKeys) { sortKeys_ = sortKeys; }
    // Exchanges the page array with the caller's and nothing else; the caller restores
    // consistency (resizeNoRehash).
    void swapTable(PageTable& pages) { pages_.swap(pages); }
    // Writes "HashSize ", "Base ", "Inserted " and "Collisions " lines to standard output.
    void display() const;

private:
    int* getTupleAddress(int slot) {
        const unsigned s = static_cast<unsigned>(slot);
        const unsigned page = s >> pageShift_;
        return pages_[page].data() + static_cast<size_t>(s - (page << pageShift_)) * keyLength_;
    }
    const int* getTupleAddress(int slot) const { return const_cast<QnIntHashSet*>(this)->getTupleAddress(slot); }
    // Probes for key; sets slot and returns true when the key is present, false when slot is
    // the free slot for it (slot -1 when the table has no free slot).
    bool probe(const int* key, int hashValue, int& slot) const;
    void setPageLayout();

    PageTable pages_;
    unsigned keyLength_ = 1;
    bool sortKeys_ = false;
    bool autoResize_ = false;
    int base_ = 0;
    unsigned size_ = 0;
    unsigned mask_ = 0;
    unsigned slotsPerPage_ = 65536;
    unsigned pageShift_ = 16;
    unsigned threshold_ = 0;
    unsigned count_ = 0;
    mutable unsigned collisions_ = 0;
};

// A map from int tuples to valuesPerKey values of type T, over a QnIntHashSet: the values of
// slot s are data[s * valuesPerKey ..]. Value pointers stay valid until the next growth or
// resize. Copies are independent.
template <class T>
class QnIntHashMap {
public:
    QnIntHashMap() = default;
    // Key set QnIntHashSet(keyLength, base, size, autoResize, sortKeys); the data get
    // getHashSize() * valuesPerKey default values.
    QnIntHashMap(unsigned keyLength, int base, unsigned size, bool autoResize, bool sortKeys,
                 unsigned valuesPerKey = 1)
        : keys_(keyLength, base, size, autoResize, sortKeys),
          keyLength_(keyLength),
          valuesPerKey_(valuesPerKey),
          autoResize_(autoResize) {
        data_.resize(static_cast<size_t>(keys_.getHashSize()) * valuesPerKey_);
    }

    // (the key's values, true) when the key is new, its values then copied from values;
    // (the stored values, false) when present. With automatic growth and a key set that
    // needs to grow, first resize(2 * count, or 2 when empty). Throws as QnIntHashSet::insert.
    std::pair<T*, bool> insert(int* key, const T* values) {
        if (autoResize_ && keys_.needResize()) grow();
        const auto [slot, inserted] = keys_.insert(key);
        T* v = data_.data() + static_cast<size_t>(slot) * valuesPerKey_;
        if (inserted)
            for (unsigned i = 0; i < valuesPerKey_; ++i) v[i] = values[i];
        return {v, inserted};
    }
    // The stored values of the key, or null.
    T* find(int* key) {
        const auto [slot, absent] = keys_.lookup(key);
        return absent ? nullptr : data_.data() + static_cast<size_t>(slot) * valuesPerKey_;
    }
    const T* find(int* key) const { return const_cast<QnIntHashMap*>(this)->find(key); }

    // A key set for n keys holding every stored key with its values. Without automatic
    // growth, a table too small for the stored keys throws "Hash_table_full" first.
    void resize(unsigned n) {
        if (!autoResize_ && hashutil::getHashSize(n > 0 ? n : 1) < keys_.getNInserted())
            QN_THROW("Hash_table_full", "Size", n);
        QnIntHashSet::PageTable old;
        keys_.swapTable(old);
        keys_.resizeNoRehash(n);
        qnvec::Vector<T> oldData(static_cast<size_t>(keys_.getHashSize()) * valuesPerKey_);
        oldData.swap(data_);
        size_t slot = 0;
        for (const auto& page : old) {
            for (size_t pos = 0; pos + keyLength_ <= page.size() && keyLength_ > 0; pos += keyLength_, ++slot) {
                if (page[pos] == QnIntHashSet::EMPTY) continue;
                if (autoResize_ && keys_.needResize()) grow();
                int* key = const_cast<int*>(page.data() + pos);
                const int s = keys_.insert(key).first;
                T* from = oldData.data() + slot * valuesPerKey_;
                T* to = data_.data() + static_cast<size_t>(s) * valuesPerKey_;
                for (unsigned i = 0; i < valuesPerKey_; ++i) to[i] = std::move(from[i]);
            }
        }
    }

    bool needResize() const { return keys_.needResize(); }
    unsigned getNInserted() const { return keys_.getNInserted(); }
    unsigned getHashSize() const { return keys_.getHashSize(); }
    void setSortKeys(bool sortKeys) { keys_.setSortKeys(sortKeys); }

private:
    void grow() {
        const unsigned c = keys_.getNInserted();
        resize(c == 0 ? 2 : 2 * c);
    }

    QnIntHashSet keys_;
    qnvec::Vector<T> data_;
    unsigned keyLength_ = 1;
    unsigned valuesPerKey_ = 1;
    bool autoResize_ = false;
};

// A map from points of dim doubles to an int: a point falls into the grid cell
// floor(x / (scale * relCell) + 0.5) per coordinate, and matches a stored point in the same
// cell or, where it lies within margin cells of its cell's border, in the neighbouring cell
// across that border (for the first three axes). Copies are independent. One thread at a
// time.
class TVUTIL_API CoordHashMap {
public:
    CoordHashMap() = default;
    // dim >= 1 (else "Tavrel_assertion_failure"); scale 0 puts every point into cell 0.
    CoordHashMap(unsigned dim, double scale, unsigned size, bool autoResize, double relCell, double margin);
    CoordHashMap(const CoordHashMap& other) = default;
    CoordHashMap& operator=(const CoordHashMap& other) = default;
    CoordHashMap(CoordHashMap&& other) noexcept = default;
    CoordHashMap& operator=(CoordHashMap&& other) noexcept = default;
    ~CoordHashMap();

    // (address of the matched point's value, false), or, when none matches, (address of the
    // new value, true) after storing the point with value when doInsert, else (null, true).
    // The address stays valid until the next growth, clear or destruction. A coordinate that
    // is not finite or whose cell lies outside the int range throws
    // "Coordinate_out_of_range"; a full table without automatic growth "Hash_table_full".
    std::pair<int*, bool> insert(const double* point, int value, bool doInsert);
    // The value of the matching stored point, or null; never inserts.
    int* find(const double* point) { return insert(point, 0, false).first; }

    unsigned getNInserted() const { return keys_.getNInserted(); }
    // Key set bytes + reserved bytes of the value array + 140.
    size_t getSizeInMemory() const;
    // Every slot free; the values stay.
    void reset();
    // Empty, with the smallest table (two slots).
    void clear();
    // A table for n points holding every stored point with its value; automatic growth, when
    // on, may enlarge it further while the points are re-inserted.
    void resize(unsigned n);

private:
    QnIntHashSet keys_;
    qnvec::Vector<int> values_;
    unsigned dim_ = 0;
    bool autoResize_ = false;
    double g_ = 0;
    double hi_ = 0.5;
    double lo_ = -0.5;
};
