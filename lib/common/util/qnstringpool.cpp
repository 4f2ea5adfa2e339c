// QnStringPool: open-addressing interning of 8-bit strings.
#include "qnstringpool.h"

#include <array>
#include <cstdio>
#include <iostream>

#include "exception.h"

namespace {

// The per-byte mix of the probe hash, on signed 32 bits with wrap-around and arithmetic
// right shifts, for the byte taken as a signed 8-bit value.
constexpr std::int32_t mixByte(std::int32_t x) {
    auto mul = [](std::int32_t a, std::uint32_t m) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * m);
    };
    x = mul(x, 4097);
    x ^= x >> 22;
    x = mul(x, 17);
    x ^= x >> 9;
    x = mul(x, 1025);
    x ^= x >> 2;
    x = mul(x, 129);
    x ^= x >> 12;
    return x & 0x7FFFFFFF;
}

// The mix depends on the byte alone, so it is tabulated once.
constexpr std::array<std::uint32_t, 256> kMix = [] {
    std::array<std::uint32_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<std::uint32_t>(mixByte(static_cast<std::int8_t>(b)));
    return t;
}();

}  // namespace

QnStringPool::QnStringPool() : table_(8, Slot{2147483647, 0}) {}

std::int64_t QnStringPool::probeHash(std::string_view text) noexcept {
    std::uint32_t h = 1;
    for (unsigned char b : text) h = h * 31u + kMix[b];
    return static_cast<std::int32_t>(h);
}

std::uint64_t QnStringPool::hashToStep(std::int64_t hash) noexcept {
    return (static_cast<std::uint64_t>(hash) >> 5) | 1u;
}

int QnStringPool::getHandle(const std::string& text) {
    return lookup(text);
}

int QnStringPool::getHandle(const qnvec::Vector<char>& text) {
    return lookup(std::string_view(text.data(), text.size()));
}

int QnStringPool::lookup(std::string_view text) {
    const std::int64_t hash = probeHash(text);
    const std::uint64_t mask = table_.size() - 1;
    const std::uint64_t step = hashToStep(hash);
    std::uint64_t i = static_cast<std::uint64_t>(hash) & mask;
    for (;;) {
        Slot& slot = table_[i];
        if (slot.handle == emptyMarker_) {
            const int handle = static_cast<int>(strings_.size());
            strings_.emplace_back(text);
            slot.handle = handle;
            slot.hash = hash;
            if (handle == growThreshold_) growHashTable();
            return handle;
        }
        if (slot.hash == hash) {
            const std::string& stored = strings_[slot.handle];
            if (stored.size() == text.size() && std::string_view(stored) == text) return slot.handle;
        }
        ++collisions_;
        i = (i + step) & mask;
    }
}

void QnStringPool::growHashTable() {
    qnvec::Vector<Slot> grown(table_.size() * 2, Slot{emptyMarker_, 0});
    const std::uint64_t mask = grown.size() - 1;
    for (const Slot& slot : table_) {
        if (slot.handle == emptyMarker_) continue;
        std::uint64_t i = static_cast<std::uint64_t>(slot.hash) & mask;
        const std::uint64_t step = hashToStep(slot.hash);
        while (grown[i].handle != emptyMarker_) {
            ++collisions_;
            i = (i + step) & mask;
        }
        grown[i] = slot;
    }
    table_.swap(grown);
    growThreshold_ *= 2;
}

const std::string& QnStringPool::getString(int handle) const {
    if (handle < 0 || static_cast<std::size_t>(handle) >= strings_.size())
        QN_THROW("Internal error: Invalid string pool handle.");
    return strings_[handle];
}

void QnStringPool::display() const {
    std::int32_t totalChars = 0;
    for (const std::string& s : strings_)
        totalChars = static_cast<std::int32_t>(static_cast<std::uint32_t>(totalChars) + s.size());
    std::cout << "HashSize:    " << table_.size() << '\n' << std::flush;
    std::cout << "Inserted:    " << strings_.size() << '\n' << std::flush;
    std::cout << "Collisions:  " << collisions_ << '\n' << std::flush;
    std::cout << "TotalChars:  " << totalChars << '\n' << std::flush;
}
