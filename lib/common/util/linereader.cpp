// Line readers over 8-bit input streams.
#include "linereader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// iscntrl of the "C" locale: 0x00-0x1F and 0x7F; bytes from 0x80 are printable.
bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

}  // namespace

// Ends a line at '\n', '\r' or "\r\n" and drops the ending: "a\r\nb" gives "a", then "b", then
// false. An empty line still returns true; false means that the input ended with nothing read.
bool qnGetline(std::istream& in, std::string& line) {
    line.clear();
    char c = 0;
    for (;;) {
        if (!in.good()) return !line.empty();
        if (!in.get(c)) continue;
        if (c == '\n') return true;
        if (c == '\r') break;
        line += c;
    }
    if (!in.good()) return true;
    if (in.peek() == '\n') {
        in.get(c);
    } else {
        // Peeking past a final '\r' sets the end-of-file state; clearing it lets the next call
        // find the end through its own read.
        in.clear();
    }
    return true;
}

ReadBuffer::ReadBuffer(std::int32_t size) {
    if (size < 0) throw std::length_error("ReadBuffer: negative size");
    buffer_.assign(static_cast<std::size_t>(size), '\0');
}

ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : buffer_(std::move(other.buffer_)), position_(other.position_), count_(other.count_) {
    // With no bytes and both counters at zero, the moved-from reader reports the end of input
    // instead of using stale positions.
    other.buffer_.clear();
    other.position_ = other.count_ = 0;
}

ReadBuffer& ReadBuffer::operator=(ReadBuffer&& other) noexcept {
    if (this != &other) {
        buffer_ = std::move(other.buffer_);
        position_ = other.position_;
        count_ = other.count_;
        other.buffer_.clear();
        other.position_ = other.count_ = 0;
    }
    return *this;
}

// Replaces the whole block, so it may be called only once the previous one is used up. Trailing
// zero bytes are not counted: a block "ab\0\0" gives a count of 2, and one of zeros alone returns
// false, as the end of input does.
bool ReadBuffer::refill(std::istream& in) {
    const auto size = static_cast<std::streamsize>(buffer_.size());
    std::streamsize got = 0;
    if (size > 0) {
        in.read(buffer_.data(), size);
        got = std::max<std::streamsize>(in.gcount(), 0);
    }
    std::fill(buffer_.begin() + got, buffer_.end(), '\0');
    while (got > 0 && buffer_[static_cast<std::size_t>(got - 1)] == '\0') --got;
    count_ = static_cast<std::int32_t>(got);
    position_ = 0;
    return count_ > 0;
}

// Returns true at the end of input, possibly with a last line in hand, and false when more text
// follows. Only the first length characters of line are valid, as it grows but is not shrunk;
// consumed is added to, not reset. For "a\tb\n\nc" the first call gives "ab", length 2, consumed
// up by 5, and returns false; the second gives "c" and returns true.
bool ReadBuffer::qnGetLine(std::istream& in, std::string& line, std::int32_t& length, std::uint64_t& consumed) {
    length = 0;
    bool skipping = false;
    for (;;) {
        if (position_ >= count_ && !refill(in)) return true;
        const char* data = buffer_.data();
        // The flag outlives a refill, so a run of control characters split between two blocks
        // still counts as one line end.
        if (skipping) {
            if (!isControl(data[position_])) return false;
            ++position_;
            ++consumed;
            continue;
        }
        std::int32_t end = position_;
        while (end < count_ && !isControl(data[end])) ++end;
        const std::int32_t run = end - position_;
        // Compared by subtraction, since adding first could overflow the signed length.
        if (run > INT32_MAX - length) throw std::length_error("ReadBuffer: line longer than 2^31 - 1 characters");
        if (run > 0) {
            const std::size_t needed = static_cast<std::size_t>(length) + static_cast<std::size_t>(run);
            if (line.size() < needed) line.resize(needed);
            std::memcpy(line.data() + length, data + position_, static_cast<std::size_t>(run));
            length += run;
        }
        consumed += static_cast<std::uint64_t>(run);
        position_ = end;
        if (position_ < count_) {
            // A tab is dropped without ending the line; any other control character starts the
            // skipping.
            skipping = data[position_] != '\t';
            ++position_;
            ++consumed;
        }
    }
}
