// Stand-in for the serial streams' checked-count reader until tvutil provides it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "serialstream.h"

namespace qnserial {

enum class CountStatus { ok, negative, tooLarge };
struct CountRead {
    int count = 0;
    CountStatus status = CountStatus::ok;
    std::uint64_t bytes = 0;
    bool bounded = false;
};

inline CountRead readCheckedCount(ISerialStream& is, std::uint64_t bytesPerElement) {
    CountRead c;
    is.read(c.count);
    // Tested before the cast below, which would turn -1 into a huge unsigned value.
    if (c.count < 0) {
        c.status = CountStatus::negative;
        return c;
    }
    c.bytes = static_cast<std::uint64_t>(c.count) * bytesPerElement;
    const std::uint64_t remaining = is.remainingBound();
    // When the stream cannot tell what is left, the status stays ok and bounded stays false.
    c.bounded = remaining != ISerialStream::c_unknownRemaining;
    if (c.bounded && c.bytes > remaining) c.status = CountStatus::tooLarge;
    return c;
}

inline constexpr std::int64_t c_countChunk = 1 << 16;

// Growing by chunks means that a throwing readRange stops the allocation early. A count of 150000
// is read as 65536, 65536 and 18928 elements; a negative count leaves v empty.
template <class Vec, class ReadRange>
void readCounted(Vec& v, const CountRead& c, ReadRange readRange) {
    v.clear();
    for (std::int64_t first = 0; first < c.count; first += c_countChunk) {
        const std::int64_t n = std::min<std::int64_t>(c_countChunk, c.count - first);
        v.resize(static_cast<std::size_t>(first + n));
        readRange(static_cast<int>(first), static_cast<int>(n));
    }
}

}  // namespace qnserial
