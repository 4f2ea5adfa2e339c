// tvodbpp::LzwDecoder, the decoder of Unix-compress (.Z) streams held in memory: the core of
// tvodbpp_unix_uncompress, seen by its tests and its fuzz target too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tvodbpp.h"

namespace tvodbpp {

// The outcome of one decode: a TvOdbppResult (TVODBPP_DONE, TVODBPP_NOT_COMPRESSED,
// TVODBPP_BAD_WIDTH or TVODBPP_CORRUPT), the codes read and the bytes handed to the sink.
struct LzwResult {
    int code = TVODBPP_DONE;
    std::uint64_t codes = 0;
    std::uint64_t bytes = 0;
};

// The stream: 0x1F 0x9D, a flag byte (bits 0 to 4 the code width limit, bit 7 block mode, bits
// 5 and 6 ignored), then codes packed from the least significant bit, 9 bits wide at first.
// The width grows by one once the next free entry reaches 2^width, up to the limit; in block
// mode code 256 empties the table and goes back to 9 bits. Codes come in groups of eight (width
// bytes): a width change or a clear skips the rest of the current group, as the compressor
// pads it. Only complete codes count. One decoder per thread; its tables are reused.
class LzwDecoder {
public:
    // Decodes data[0, size) and hands the output to sink(const unsigned char*, std::size_t) in
    // pieces of about chunk bytes, in order. Output handed over before a corrupt code stays
    // handed over. The sink may throw; the decoder is then ready for another stream.
    template <class Sink>
    LzwResult decode(const unsigned char* data, std::size_t size, Sink&& sink, std::size_t chunk = 1u << 20);

private:
    static constexpr int kInitBits = 9;
    static constexpr int kMaxBits = 16;
    static constexpr unsigned kClear = 256;
    // The longest string of a code: one more than the entries a table of 2^16 can make.
    static constexpr std::size_t kMaxString = (std::size_t{1} << kMaxBits) + 2;

    std::vector<std::uint16_t> prefix_ = std::vector<std::uint16_t>(std::size_t{1} << kMaxBits);
    std::vector<unsigned char> suffix_ = std::vector<unsigned char>(std::size_t{1} << kMaxBits);
    std::vector<std::uint32_t> length_ = std::vector<std::uint32_t>(std::size_t{1} << kMaxBits);
    std::vector<unsigned char> out_;
};

template <class Sink>
LzwResult LzwDecoder::decode(const unsigned char* data, std::size_t size, Sink&& sink, std::size_t chunk) {
    LzwResult result;
    if (size < 3 || data[0] != 0x1F || data[1] != 0x9D) {
        result.code = TVODBPP_NOT_COMPRESSED;
        return result;
    }
    const int maxBits = data[2] & 0x1F;
    const bool blockMode = (data[2] & 0x80) != 0;
    if (maxBits < kInitBits || maxBits > kMaxBits) {
        result.code = TVODBPP_BAD_WIDTH;
        return result;
    }
    const std::uint32_t maxMaxCode = std::uint32_t{1} << maxBits;
    const unsigned char* in = data + 3;
    const std::size_t inBytes = size - 3;
    const std::uint64_t totalBits = static_cast<std::uint64_t>(inBytes) * 8;

    for (unsigned c = 0; c < 256; ++c) {
        prefix_[c] = 0;
        suffix_[c] = static_cast<unsigned char>(c);
        length_[c] = 1;
    }
    if (chunk < 1) chunk = 1;
    out_.resize(chunk + kMaxString);
    std::size_t outPos = 0;
    auto flush = [&] {
        if (outPos == 0) return;
        sink(static_cast<const unsigned char*>(out_.data()), outPos);
        result.bytes += outPos;
        outPos = 0;
    };

    int bits = kInitBits;
    std::uint32_t mask = (1u << bits) - 1;
    std::uint32_t maxCode = bits == maxBits ? maxMaxCode : (1u << bits) - 1;
    std::uint32_t freeEnt = blockMode ? kClear + 1 : kClear;
    std::uint64_t pos = 0;
    // Where the codes of the current width began: groups count from there.
    std::uint64_t groupBase = 0;
    auto skipGroup = [&] {
        const std::uint64_t group = static_cast<std::uint64_t>(bits) * 8;
        const std::uint64_t used = (pos - groupBase) % group;
        if (used != 0) pos += group - used;
        groupBase = pos;
    };
    std::int64_t oldCode = -1;
    unsigned char finChar = 0;
    unsigned char* const out = out_.data();

    while (true) {
        if (freeEnt > maxCode) {
            skipGroup();
            ++bits;
            mask = (1u << bits) - 1;
            maxCode = bits == maxBits ? maxMaxCode : (1u << bits) - 1;
            continue;
        }
        if (pos + static_cast<std::uint64_t>(bits) > totalBits) break;
        const std::size_t at = static_cast<std::size_t>(pos >> 3);
        std::uint32_t word = in[at];
        if (at + 1 < inBytes) word |= static_cast<std::uint32_t>(in[at + 1]) << 8;
        if (at + 2 < inBytes) word |= static_cast<std::uint32_t>(in[at + 2]) << 16;
        std::uint32_t code = (word >> (pos & 7)) & mask;
        pos += static_cast<std::uint64_t>(bits);
        ++result.codes;

        if (oldCode < 0) {
            if (code > 255) {
                flush();
                result.code = TVODBPP_CORRUPT;
                return result;
            }
            finChar = static_cast<unsigned char>(code);
            out[outPos++] = finChar;
            oldCode = code;
            continue;
        }
        if (code == kClear && blockMode) {
            // The entry made after the next code lands on 256, which no code names, so the
            // table's next usable entry is 257.
            freeEnt = kClear;
            skipGroup();
            bits = kInitBits;
            mask = (1u << bits) - 1;
            maxCode = bits == maxBits ? maxMaxCode : (1u << bits) - 1;
            continue;
        }
        const std::uint32_t inCode = code;
        std::size_t length;
        if (code >= freeEnt) {
            if (code > freeEnt) {
                flush();
                result.code = TVODBPP_CORRUPT;
                return result;
            }
            // The string of the previous code followed by its own first byte.
            length = length_[oldCode] + 1;
            out[outPos + length - 1] = finChar;
            code = static_cast<std::uint32_t>(oldCode);
        } else {
            length = length_[code];
        }
        unsigned char* p = out + outPos + length_[code] - 1;
        while (code >= 256) {
            *p-- = suffix_[code];
            code = prefix_[code];
        }
        *p = static_cast<unsigned char>(code);
        finChar = *p;
        outPos += length;
        if (freeEnt < maxMaxCode) {
            prefix_[freeEnt] = static_cast<std::uint16_t>(oldCode);
            suffix_[freeEnt] = finChar;
            length_[freeEnt] = length_[oldCode] + 1;
            ++freeEnt;
        }
        oldCode = inCode;
        if (outPos >= chunk) flush();
    }
    flush();
    return result;
}

}  // namespace tvodbpp
