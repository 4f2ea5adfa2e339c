// QnStringPool, which interns 8-bit strings under small integer handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qnvecalloc.h"
#include "tvutil_export.h"

// Each distinct text is stored once; its handle is its position in insertion order (0, 1,
// ...). Open addressing on a power-of-two table whose slots keep the text's 64-bit probe
// hash, so that growth never hashes a text again. Both getHandle overloads use the same
// hash, so a text finds the same handle through either. Copies are independent pools.
// A pool belongs to one thread at a time.
class TVUTIL_API QnStringPool {
public:
    QnStringPool();
    QnStringPool(const QnStringPool& other) = default;
    QnStringPool(QnStringPool&& other) noexcept = default;
    QnStringPool& operator=(const QnStringPool& other) = default;
    QnStringPool& operator=(QnStringPool&& other) noexcept = default;
    ~QnStringPool() = default;

    // The handle of text, which is entered first when it is new.
    int getHandle(const std::string& text);
    // The same for the bytes of a character vector.
    int getHandle(const qnvec::Vector<char>& text);

    // The text of a handle; the reference is valid until the next text is entered.
    // Throws "Internal error: Invalid string pool handle." for a handle below 0 or not
    // below the number of texts.
    const std::string& getString(int handle) const;

    // Writes table size, number of texts, probe collisions and total characters to
    // standard output, one labelled line each.
    void display() const;

    // The probe hash under which a text is entered: h = 1, then for each byte, taken as a
    // signed 8-bit value, a mix of its bits added as h = 31 h + mix, on 32 bits; widened
    // with its sign.
    static std::int64_t probeHash(std::string_view text) noexcept;

private:
    struct Slot {
        std::int32_t handle;
        std::int64_t hash;
    };

    static std::uint64_t hashToStep(std::int64_t hash) noexcept;
    int lookup(std::string_view text);
    void growHashTable();

    std::int32_t emptyMarker_ = 2147483647;
    std::uint64_t collisions_ = 0;
    std::int64_t growThreshold_ = 5;
    qnvec::Vector<Slot> table_;
    qnvec::Vector<std::string> strings_;
};
