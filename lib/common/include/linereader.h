// Readers of text lines from 8-bit streams: qnGetline for any line end, ReadBuffer for large files.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "qnvecalloc.h"
#include "tvutil_export.h"

// Reads one line that ends in LF, CR or CR LF into line, without the line end. Returns true
// when a line was read (possibly empty), false when the input ended before any character.
// A last line without a line end is returned with true and leaves the stream at end of file
// and failed; a CR at the very end of the input leaves it good.
TVUTIL_API bool qnGetline(std::istream& in, std::string& line);

// Reads a stream in blocks of a fixed size and hands out the runs of printable characters
// between control characters: every control character but the tab ends a line, tabs are
// dropped, and runs of line ends produce no empty lines. Zero bytes at the end of a block
// are not seen. Copies copy the buffer; a moved-from reader is empty and reads nothing.
class TVUTIL_API ReadBuffer {
public:
    // A buffer of size characters; throws std::length_error for a negative size.
    explicit ReadBuffer(std::int32_t size);
    ReadBuffer(const ReadBuffer& other) = default;
    ReadBuffer& operator=(const ReadBuffer& other) = default;
    ReadBuffer(ReadBuffer&& other) noexcept;
    ReadBuffer& operator=(ReadBuffer&& other) noexcept;

    // Gathers the next line into the first length characters of line, which is never
    // shortened (what follows them is left from earlier lines). consumed grows by every
    // byte taken from the stream. Returns true at the end of the input, whose last length
    // characters are still to be used; false when a line ended and more input follows.
    // A line longer than INT32_MAX characters throws std::length_error.
    bool qnGetLine(std::istream& in, std::string& line, std::int32_t& length, std::uint64_t& consumed);

private:
    bool refill(std::istream& in);

    qnvec::Vector<char> buffer_;
    std::int32_t position_ = 0;
    std::int32_t count_ = 0;
};
