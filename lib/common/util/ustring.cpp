// qnbase::UString: UTF-16 storage, conversions from and to UTF-8, ASCII and UTF-32, and
// code-point walking.
#include "ustring.h"

#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "exception.h"

namespace qnbase {

const std::uint16_t UString::c_unprintableCharacter = 0xFFFD;
const std::uint32_t UString::c_leadOffset = 0xD7C0;
const std::uint32_t UString::c_surrogateOffset = 0xFCA02400;

namespace {

constexpr char16_t kReplacement = 0xFFFD;

inline bool isLead(char16_t u) { return (u & 0xFC00) == 0xD800; }
inline bool isTrail(char16_t u) { return (u & 0xFC00) == 0xDC00; }
inline bool isCont(unsigned char b) { return (b & 0xC0) == 0x80; }

inline std::uint32_t joinPair(char16_t lead, char16_t trail) {
    return (static_cast<std::uint32_t>(lead) << 10) + trail + 0xFCA02400u;
}

// The buffer size for n units and the terminator; refuses sizes that wrap around.
std::uint64_t capacityFor(std::uint64_t n) {
    if (n >= static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(char16_t)) throw std::bad_alloc();
    return n + 1;
}

}  // namespace

UString::UString() : count_(0), capacity_(17), units_(17, 0) {}

UString::UString(std::uint64_t n) : count_(0), capacity_(capacityFor(n)), units_(capacity_, 0) {}

UString::UString(const UString& other)
    : count_(other.count_), capacity_(other.count_ + 1), units_(other.units_.begin(), other.units_.begin() + other.count_ + 1) {
    units_[count_] = 0;
}

UString::UString(const UString& s, std::uint64_t pos, std::uint64_t n) : count_(0), capacity_(0) {
    std::uint64_t len = static_cast<std::uint64_t>(s.length());
    if (pos > len || n > len - pos) {
        SizeParams params{{"Index", pos + n}, {"Length", len}};
        QN_THROW("Index_out_of_range", params);
    }
    std::uint64_t start = s.getCodeUnitIdxFor(pos);
    std::uint64_t end = s.getCodeUnitIdxFor(pos + n);
    count_ = end - start;
    capacity_ = count_ + 1;
    units_.assign(s.units_.begin() + start, s.units_.begin() + end);
    units_.push_back(0);
}

UString::UString(const std::string& ascii) : count_(0), capacity_(capacityFor(ascii.size())), units_(capacity_, 0) {
    for (char c : ascii) {
        if (c == '\0') break;
        units_[count_++] = static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : kReplacement;
    }
    units_[count_] = 0;
}

UString::UString(const char* ascii) : UString(std::string(ascii ? ascii : "")) {}

UString::UString(const unsigned char* utf8) : count_(0), capacity_(0) {
    static const unsigned char empty = 0;
    initUtf8(utf8 ? utf8 : &empty);
}

UString::UString(const char16_t* utf16) : count_(0), capacity_(0) {
    static const char16_t empty = 0;
    if (!utf16) utf16 = &empty;
    capacity_ = capacityFor(calcCodeUnits(utf16));
    units_.assign(capacity_, 0);
    for (const char16_t* p = utf16; *p; ++p) {
        char16_t u = *p;
        if (isLead(u)) {
            if (isTrail(p[1])) {
                units_[count_++] = u;
                units_[count_++] = *++p;
            } else {
                units_[count_++] = kReplacement;
                if (p[1] == 0) break;
                ++p;
            }
        } else {
            units_[count_++] = u;
        }
    }
    units_[count_] = 0;
}

UString::UString(const char32_t* utf32) : count_(0), capacity_(0) {
    static const char32_t empty = 0;
    if (!utf32) utf32 = &empty;
    capacity_ = capacityFor(calcCodeUnits(utf32));
    units_.assign(capacity_, 0);
    for (const char32_t* p = utf32; *p; ++p) {
        std::uint32_t v = *p;
        if (v < 0x10000) {
            units_[count_++] = (v >= 0xD800 && v <= 0xDFFF) ? kReplacement : static_cast<char16_t>(v);
        } else if (v > 0x10FFFF) {
            units_[count_++] = kReplacement;
        } else {
            std::uint16_t lead, trail;
            utf32ToUtf16(v, lead, trail);
            units_[count_++] = lead;
            units_[count_++] = trail;
        }
    }
    units_[count_] = 0;
}

UString::~UString() = default;

UString& UString::operator=(const UString& other) {
    return assign(other);
}

UString& UString::assign(const UString& other) {
    if (&other != this) assignUnits(other.units_.data(), other.count_);
    return *this;
}

UString& UString::assign(const char16_t* units, std::uint64_t n) {
    if (n > 0 && units >= units_.data() && units < units_.data() + units_.size()) {
        // Copying from our own buffer: take a copy first so that growth cannot pull it away.
        qnvec::Vector<char16_t> tmp(units, units + n);
        assignUnits(tmp.data(), n);
    } else {
        assignUnits(units, n);
    }
    return *this;
}

UString& UString::assign(const char16_t* units) {
    if (!units) {
        clear();
        return *this;
    }
    return assign(units, calcCodeUnits(units));
}

void UString::assignUnits(const char16_t* src, std::uint64_t n) {
    if (n >= capacity_) grow(capacityFor(n));
    if (n > 0) std::memmove(units_.data(), src, n * sizeof(char16_t));
    count_ = n;
    units_[count_] = 0;
}

UString& UString::append(const UString& other) {
    std::uint64_t n = other.count_;
    if (count_ + n >= capacity_) grow(capacityFor(count_ + n));
    // When other is this object its units are still in place after the growth.
    if (n > 0) std::memmove(units_.data() + count_, other.units_.data(), n * sizeof(char16_t));
    count_ += n;
    units_[count_] = 0;
    return *this;
}

UString& UString::operator+=(const UString& other) {
    return append(other);
}

UString& UString::append(std::uint32_t codePoint) {
    std::uint64_t add = (codePoint >= 0x10000 && codePoint <= 0x10FFFF) ? 2 : 1;
    if (count_ + add >= capacity_) grow(capacityFor(count_ + add));
    if (add == 2) {
        std::uint16_t lead, trail;
        utf32ToUtf16(codePoint, lead, trail);
        units_[count_++] = lead;
        units_[count_++] = trail;
    } else {
        units_[count_++] = codePoint > 0x10FFFF ? kReplacement : static_cast<char16_t>(codePoint);
    }
    units_[count_] = 0;
    return *this;
}

UString& UString::operator+=(std::uint32_t codePoint) {
    return append(codePoint);
}

void UString::reserve(std::uint64_t n) {
    if (n >= capacity_) grow(capacityFor(n));
}

void UString::clear() {
    count_ = 0;
    units_[0] = 0;
}

void UString::allocate(std::uint64_t n) {
    if (n >= capacity_) grow(capacityFor(n));
}

void UString::grow(std::uint64_t newCapacity) {
    if (units_.size() < newCapacity) units_.resize(newCapacity, 0);
    capacity_ = newCapacity;
}

bool UString::empty() const {
    return count_ == 0;
}

std::int32_t UString::length() const {
    std::uint64_t n = 0;
    for (std::uint64_t i = 0; i < count_; ++i) {
        char16_t u = units_[i];
        if (u == 0) break;
        if (isLead(u) && i + 1 < count_ && isTrail(units_[i + 1])) ++i;
        ++n;
    }
    return static_cast<std::int32_t>(n);
}

std::int32_t UString::getNoOfCodeUnits() const {
    return static_cast<std::int32_t>(count_);
}

const char16_t* UString::utf16Str() const {
    return units_.data();
}

std::uint32_t UString::at(std::uint64_t i) const {
    std::uint64_t len = static_cast<std::uint64_t>(length());
    if (i >= len) {
        SizeParams params{{"Index", i}, {"Length", len}};
        QN_THROW("Index_out_of_range", params);
    }
    return getCodePointForCodeUnitIdx(getCodeUnitIdxFor(i));
}

std::uint32_t UString::operator[](std::uint64_t i) const {
    return at(i);
}

bool UString::operator==(const UString& other) const {
    if (count_ != other.count_) return false;
    for (std::uint64_t i = 0; i <= count_; ++i) {
        if (units_[i] != other.units_[i]) return false;
        if (units_[i] == 0) return true;
    }
    return true;
}

bool UString::operator!=(const UString& other) const {
    return !(*this == other);
}

namespace {

// Encodes units from i up to limit one code point at a time, in runs of one sequence length
// (words of one script repeat one length). A surrogate pair may end one unit past limit. Returns
// false at a lead surrogate without its trail, with i on it.
bool encodeUnits(const char16_t* u, std::uint64_t limit, std::uint64_t count, std::uint64_t& iRef,
                 unsigned char* o, std::uint64_t& jRef) {
    // Locals throughout: stores through the byte pointer could otherwise alias the indices.
    std::uint64_t i = iRef;
    std::uint64_t j = jRef;
    bool ok = true;
    while (i < limit) {
        char16_t c = u[i];
        if (c < 0x80) {
            do {
                o[j++] = static_cast<unsigned char>(u[i++]);
            } while (i < limit && u[i] < 0x80);
        } else if (c < 0x800) {
            do {
                std::uint16_t v = static_cast<std::uint16_t>((0xC0 | (c >> 6)) | ((0x80 | (c & 0x3F)) << 8));
                std::memcpy(o + j, &v, 2);
                j += 2;
                ++i;
            } while (i < limit && (c = u[i]) >= 0x80 && c < 0x800);
        } else if (isLead(c)) {
            if (i + 1 >= count || !isTrail(u[i + 1])) {
                ok = false;
                break;
            }
            std::uint32_t cp = joinPair(c, u[i + 1]);
            std::uint32_t v = (0xF0 | ((cp >> 18) & 0x07)) | ((0x80 | ((cp >> 12) & 0x3F)) << 8) |
                              ((0x80 | ((cp >> 6) & 0x3F)) << 16) | ((0x80 | (cp & 0x3F)) << 24);
            std::memcpy(o + j, &v, 4);
            j += 4;
            i += 2;
        } else {
            do {
                o[j] = static_cast<unsigned char>(0xE0 | (c >> 12));
                o[j + 1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                o[j + 2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                j += 3;
                ++i;
            } while (i < limit && (c = u[i]) >= 0x800 && !isLead(c));
        }
    }
    iRef = i;
    jRef = j;
    return ok;
}

#if defined(__x86_64__)
#define TV_UTF8_BLOCKS 1

// Fills row with the byte shuffle that packs the first bytesOf(k) bytes of each lane k (of lanes
// lanes, width bytes wide) into consecutive bytes at the front; the unused shuffle bytes are
// 0x80, which gives a zero byte. Returns the number of bytes kept.
template <class BytesOf>
constexpr unsigned char packShuffle(unsigned char (&row)[16], int lanes, int width, BytesOf bytesOf) {
    int n = 0;
    for (int k = 0; k < lanes; ++k)
        for (int b = 0; b < bytesOf(k); ++b) row[n++] = static_cast<unsigned char>(width * k + b);
    for (int r = n; r < 16; ++r) row[r] = 0x80;
    return static_cast<unsigned char>(n);
}

// Byte shuffles that pack encoded lanes into consecutive output bytes, with the number of bytes
// each gives. `two`: eight 16-bit lanes holding one or two bytes, indexed by the mask of one-byte
// lanes. `three`: four 32-bit lanes holding one to three bytes, indexed by the mask of one-byte
// lanes (low four bits) and of lanes below 0x800 (high four bits).
struct Utf8PackTables {
    alignas(16) unsigned char two[256][16];
    unsigned char twoLength[256];
    alignas(16) unsigned char three[256][16];
    unsigned char threeLength[256];
};

constexpr Utf8PackTables makeUtf8PackTables() {
    Utf8PackTables t{};
    for (int m = 0; m < 256; ++m) {
        t.twoLength[m] = packShuffle(t.two[m], 8, 2, [m](int k) { return (m & (1 << k)) ? 1 : 2; });
        t.threeLength[m] =
            packShuffle(t.three[m], 4, 4, [m](int k) { return (m & (1 << k)) ? 1 : (m & (16 << k)) ? 2 : 3; });
    }
    return t;
}

constexpr Utf8PackTables kUtf8Pack = makeUtf8PackTables();

// Encodes blocks of eight units that hold no surrogate: all ASCII by one narrowing store (long
// ASCII runs in blocks of sixteen), one- and two-byte sequences by one shuffle, up to three bytes
// by one shuffle per half block. Stops before a block holding a surrogate or when fewer than
// eight units remain. Every store writes 16 bytes at most 12 past the last byte that a block
// gives, so the output needs three bytes beyond 3 * count.
__attribute__((target("ssse3"))) void encodeBlocks(const char16_t* u, std::uint64_t count, std::uint64_t& iRef,
                                                   unsigned char* o, std::uint64_t& jRef) {
    std::uint64_t i = iRef;
    std::uint64_t j = jRef;
    const __m128i zero = _mm_setzero_si128();
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i notTwo = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i low6 = _mm_set1_epi16(0x3F);
    while (i + 8 <= count) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        __m128i isAscii = _mm_cmpeq_epi16(_mm_and_si128(c, notAscii), zero);
        unsigned asciiMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(isAscii, zero)));
        if (asciiMask == 0xFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + j), _mm_packus_epi16(c, c));
            i += 8;
            j += 8;
            while (i + 16 <= count) {
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + 8));
                unsigned ma = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, notAscii), zero)));
                unsigned mb = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, notAscii), zero)));
                unsigned mask = ma | (mb << 16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j), _mm_packus_epi16(a, b));
                if (mask != 0xFFFFFFFFu) {
                    unsigned ascii = static_cast<unsigned>(__builtin_ctz(~mask)) / 2;
                    i += ascii;
                    j += ascii;
                    break;
                }
                i += 16;
                j += 16;
            }
            continue;
        }
        __m128i high = _mm_and_si128(c, notTwo);
        __m128i isTwo = _mm_cmpeq_epi16(high, zero);
        if (_mm_movemask_epi8(isTwo) == 0xFFFF) {
            __m128i first = _mm_or_si128(_mm_srli_epi16(c, 6), _mm_set1_epi16(0xC0));
            __m128i second = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(c, low6), 8),
                                          _mm_set1_epi16(static_cast<short>(0x8000)));
            __m128i lanes = _mm_or_si128(_mm_and_si128(isAscii, c), _mm_andnot_si128(isAscii, _mm_or_si128(first, second)));
            __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kUtf8Pack.two[asciiMask]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j), _mm_shuffle_epi8(lanes, shuffle));
            j += kUtf8Pack.twoLength[asciiMask];
            i += 8;
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, surrogate)) != 0) break;
        for (int half = 0; half < 2; ++half) {
            __m128i x = half == 0 ? _mm_unpacklo_epi16(c, zero) : _mm_unpackhi_epi16(c, zero);
            __m128i low6x = _mm_set1_epi32(0x3F);
            __m128i one = _mm_cmpeq_epi32(_mm_and_si128(x, _mm_set1_epi32(0xFF80)), zero);
            __m128i upToTwo = _mm_cmpeq_epi32(_mm_and_si128(x, _mm_set1_epi32(0xF800)), zero);
            __m128i last = _mm_or_si128(_mm_and_si128(x, low6x), _mm_set1_epi32(0x80));
            __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(x, 6), _mm_set1_epi32(0xC0)), _mm_slli_epi32(last, 8));
            __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 6), low6x), _mm_set1_epi32(0x80));
            __m128i three = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(x, 12), _mm_set1_epi32(0xE0)),
                                         _mm_or_si128(_mm_slli_epi32(middle, 8), _mm_slli_epi32(last, 16)));
            __m128i lanes = _mm_or_si128(_mm_or_si128(_mm_and_si128(one, x), _mm_and_si128(_mm_andnot_si128(one, upToTwo), two)),
                                         _mm_andnot_si128(upToTwo, three));
            unsigned index = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(one))) |
                             (static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(upToTwo))) << 4);
            __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kUtf8Pack.three[index]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j), _mm_shuffle_epi8(lanes, shuffle));
            j += kUtf8Pack.threeLength[index];
        }
        i += 8;
    }
    iRef = i;
    jRef = j;
}

// Initialised while the library loads, possibly before the compiler's own CPU detection has
// run: hence the explicit initialisation first.
const bool kHaveSsse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

}  // namespace

bool UString::getUtf8Str(std::string& out) const {
    // Every unit takes at most three bytes (a pair four for two units); then the NUL and the
    // room the block stores may write past the end. The output is sized once to that bound,
    // filled through a pointer and cut to its length.
    std::uint64_t bound = 3 * count_ + 4;
    if (out.size() < bound) out.resize(bound);
    unsigned char* o = reinterpret_cast<unsigned char*>(out.data());
    const char16_t* u = units_.data();
    const std::uint64_t count = count_;
    std::uint64_t i = 0;
    std::uint64_t j = 0;
    bool ok = true;
    while (i < count) {
        std::uint64_t limit = count;
#if defined(TV_UTF8_BLOCKS)
        if (kHaveSsse3) {
            encodeBlocks(u, count, i, o, j);
            // The blocks stop at the tail or before a block with a surrogate: those units go
            // one by one, then the blocks take over again.
            limit = i + 8 < count ? i + 8 : count;
        }
#endif
        if (!encodeUnits(u, limit, count, i, o, j)) {
            ok = false;
            break;
        }
    }
    o[j++] = 0;
    out.resize(j);
    return ok;
}

bool UString::getAsciiString(std::string& out) const {
    out.clear();
    out.reserve(count_);
    bool ok = true;
    for (std::uint64_t i = 0; i < count_; ++i) {
        char16_t c = units_[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        out.push_back('?');
        ok = false;
        if (isLead(c) && i + 1 < count_ && isTrail(units_[i + 1])) ++i;
    }
    return ok;
}

bool UString::initUtf8(const unsigned char* utf8) {
    static const unsigned char empty = 0;
    if (!utf8) utf8 = &empty;
    return decodeUtf8(utf8, std::strlen(reinterpret_cast<const char*>(utf8)));
}

bool UString::initUtf8(const std::string& utf8) {
    return initUtf8(reinterpret_cast<const unsigned char*>(utf8.c_str()));
}

#if defined(TV_UTF8_BLOCKS)
namespace {

// Shuffles that keep the 16-bit lanes of a mask's set bits, packed to the front, with their
// number.
struct Utf16PackTables {
    alignas(16) unsigned char keep[256][16];
    unsigned char count[256];
};

constexpr Utf16PackTables makeUtf16PackTables() {
    Utf16PackTables t{};
    for (int m = 0; m < 256; ++m)
        t.count[m] = static_cast<unsigned char>(packShuffle(t.keep[m], 8, 2, [m](int k) { return (m & (1 << k)) ? 2 : 0; }) / 2);
    return t;
}

constexpr Utf16PackTables kUtf16Pack = makeUtf16PackTables();

// Decodes blocks of 16 bytes that hold only ASCII and complete sequences of two bytes (leads
// C2 to DF) and three bytes (leads E0 to EF), each lead followed by its continuation bytes; a
// sequence that the block cuts waits for the next block. Every byte gives a 16-bit lane decoded
// as if a sequence of its lead's length started there, and one shuffle per half block keeps the
// lanes that do not start at a continuation byte. Stops at the first block holding anything
// else (four-byte sequences, invalid bytes), or when fewer than 17 bytes remain. The stores stay
// within the block's own units, so the output needs no room beyond len units.
__attribute__((target("ssse3"))) void decodeBlocks(const unsigned char* s, std::uint64_t len, std::uint64_t& iRef,
                                                   char16_t* o, std::uint64_t& nRef) {
    std::uint64_t i = iRef;
    std::uint64_t n = nRef;
    const __m128i zero = _mm_setzero_si128();
    const __m128i low6 = _mm_set1_epi16(0x3F);
    while (i + 17 <= len) {
        // The block shifted by one and by two bytes ends at s[i + 17] at the latest, which is
        // inside the text or its NUL.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        unsigned ascii = ~static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFFF;
        if (ascii == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n + 8), _mm_unpackhi_epi8(v, zero));
            i += 16;
            n += 16;
            continue;
        }
        __m128i fromC2 = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2)));
        unsigned lead2 = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(fromC2, _mm_set1_epi8(0x1D)), fromC2)));
        unsigned lead3 = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xF0))), _mm_set1_epi8(static_cast<char>(0xE0)))));
        unsigned cont = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))), _mm_set1_epi8(static_cast<char>(0x80)))));
        // Every byte is of one of the four kinds, and the continuation bytes are exactly those
        // the leads ask for (a lead where a continuation byte is due breaks the equality).
        if ((ascii | lead2 | lead3 | cont) != 0xFFFF ||
            cont != ((((lead2 | lead3) << 1) | (lead3 << 2)) & 0xFFFF))
            break;
        unsigned consumed = (lead3 & 0x4000) ? 14 : ((lead2 | lead3) & 0x8000) ? 15 : 16;
        unsigned keep = ~cont & ((1u << consumed) - 1);
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
        __m128i nextButOne = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 2));
        for (int half = 0; half < 2; ++half) {
            __m128i b0 = half == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
            __m128i b1 = half == 0 ? _mm_unpacklo_epi8(next, zero) : _mm_unpackhi_epi8(next, zero);
            __m128i b2 = half == 0 ? _mm_unpacklo_epi8(nextButOne, zero) : _mm_unpackhi_epi8(nextButOne, zero);
            __m128i isTwo = _mm_cmpeq_epi16(_mm_and_si128(b0, _mm_set1_epi16(0xE0)), _mm_set1_epi16(0xC0));
            __m128i isThree = _mm_cmpeq_epi16(_mm_and_si128(b0, _mm_set1_epi16(0xF0)), _mm_set1_epi16(0xE0));
            __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, _mm_set1_epi16(0x1F)), 6), _mm_and_si128(b1, low6));
            __m128i three = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), _mm_slli_epi16(_mm_and_si128(b1, low6), 6)),
                                         _mm_and_si128(b2, low6));
            __m128i lanes = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(isTwo, isThree), b0),
                                         _mm_or_si128(_mm_and_si128(isTwo, two), _mm_and_si128(isThree, three)));
            unsigned m = (keep >> (8 * half)) & 0xFF;
            __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kUtf16Pack.keep[m]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n), _mm_shuffle_epi8(lanes, shuffle));
            n += kUtf16Pack.count[m];
        }
        i += consumed;
    }
    iRef = i;
    nRef = n;
}

}  // namespace
#endif

bool UString::decodeUtf8(const unsigned char* s, std::uint64_t len) {
    // No sequence gives more units than it has bytes, so len + 1 units always suffice; the
    // capacity then becomes the units written + 1. s[len] is the terminating NUL, which is
    // no continuation byte: a sequence cut short by the end stops there without a bounds test.
    count_ = 0;
    std::uint64_t bound = capacityFor(len);
    if (units_.size() < bound) units_.resize(bound, 0);
    char16_t* o = units_.data();
    std::uint64_t n = 0;
    std::uint64_t i = 0;
    bool ok = true;
#if defined(TV_UTF8_BLOCKS)
    // The blocks are tried again once the bytes that stopped them were decoded one by one.
    std::uint64_t blocksFrom = kHaveSsse3 ? 0 : len;
#endif
    while (i < len) {
#if defined(TV_UTF8_BLOCKS)
        if (i >= blocksFrom) {
            decodeBlocks(s, len, i, o, n);
            blocksFrom = i + 16;
            if (i >= len) break;
        }
#endif
        unsigned char b = s[i];
        if (b < 0x80) {
            // Short runs of ASCII go byte by byte; a run that reaches 8 bytes continues in
            // blocks of 16 (worth it only for long runs, the block test has a long latency).
            std::uint64_t runEnd = i + 8 < len ? i + 8 : len;
            do {
                o[n++] = s[i++];
            } while (i < runEnd && s[i] < 0x80);
#if defined(__SSE2__)
            if (i == runEnd) {
                const __m128i zero = _mm_setzero_si128();
                while (i + 16 <= len) {
                    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n), _mm_unpacklo_epi8(v, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n + 8), _mm_unpackhi_epi8(v, zero));
                    if (mask != 0) {
                        unsigned ascii = static_cast<unsigned>(__builtin_ctz(mask));
                        i += ascii;
                        n += ascii;
                        break;
                    }
                    i += 16;
                    n += 16;
                }
            }
#endif
            continue;
        }
        unsigned char c = s[i + 1];
        // A lead 110xxxxx and a continuation 10xxxxxx in one test; C0 and C1 fall through.
        if ((((c << 8) | b) & 0xC0E0) == 0x80C0 && b >= 0xC2) {
            // Words of one script repeat one sequence length: stay in this loop while they
            // do. A byte that ends the loop is decoded again by the general path; b is the
            // NUL at len once the text ends, so s[i + 1] is read only inside the text.
            for (;;) {
                o[n++] = static_cast<char16_t>(((b & 0x1F) << 6) | (c & 0x3F));
                i += 2;
                b = s[i];
                if (b < 0xC2 || b >= 0xE0) break;
                c = s[i + 1];
                if (!isCont(c)) break;
            }
            continue;
        }
        if (b >= 0xC2 && b < 0xE0) {
            o[n++] = kReplacement;
            ok = false;
            ++i;
        } else if (b >= 0xE0 && b < 0xF0) {
            if (isCont(c) && isCont(s[i + 2])) {
                for (;;) {
                    o[n++] = static_cast<char16_t>(((b & 0x0F) << 12) | ((c & 0x3F) << 6) | (s[i + 2] & 0x3F));
                    i += 3;
                    b = s[i];
                    if ((b & 0xF0) != 0xE0) break;
                    c = s[i + 1];
                    if (!isCont(c) || !isCont(s[i + 2])) break;
                }
            } else {
                o[n++] = kReplacement;
                ok = false;
                i += isCont(c) ? 2 : 1;
            }
        } else if (b >= 0xF0 && b < 0xF5) {
            if (!isCont(c) || !isCont(s[i + 2]) || !isCont(s[i + 3])) {
                o[n++] = kReplacement;
                ok = false;
                i += !isCont(c) ? 1 : !isCont(s[i + 2]) ? 2 : 3;
                continue;
            }
            std::uint32_t cp = (static_cast<std::uint32_t>(b & 0x07) << 18) | (static_cast<std::uint32_t>(c & 0x3F) << 12) |
                               (static_cast<std::uint32_t>(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            i += 4;
            if (cp > 0x10FFFF) {
                o[n++] = kReplacement;
                ok = false;
            } else {
                std::uint16_t lead, trail;
                utf32ToUtf16(cp, lead, trail);
                o[n++] = lead;
                o[n++] = trail;
            }
        } else {
            // Stray continuation bytes (80-BF) and F8-FF are invalid; the leads C0 and C1 of
            // overlong forms and F5-F7 are replaced without marking the text invalid.
            o[n++] = kReplacement;
            if (b < 0xC0 || b >= 0xF8) ok = false;
            ++i;
        }
    }
    o[n] = 0;
    count_ = n;
    capacity_ = n + 1;
    // The vector keeps its longer size: cutting it here would make the next decoding of a
    // text of this length zero-fill the difference again. Units past count are left over.
    return ok;
}

UString::const_iterator UString::begin() const {
    return const_iterator(*this, 0);
}

UString::const_iterator UString::end() const {
    return const_iterator(*this, count_ - 1);
}

UString::const_iterator UString::pos(std::uint64_t i) const {
    std::uint64_t len = static_cast<std::uint64_t>(length());
    if (i > len) {
        SizeParams params{{"Index", i}, {"Length", len}};
        QN_THROW("Index_out_of_range", params);
    }
    return const_iterator(*this, getCodeUnitIdxFor(i));
}

std::uint32_t UString::getCodePointForCodeUnitIdx(std::uint64_t i) const {
    if (i >= count_) {
        SizeParams params{{"Index", i}, {"Length", count_}};
        QN_THROW("Index_out_of_range", params);
    }
    char16_t u = units_[i];
    if (isLead(u) && i + 1 < count_ && isTrail(units_[i + 1])) return joinPair(u, units_[i + 1]);
    return u;
}

std::uint64_t UString::calcCodeUnits(const UString& s, std::uint64_t pos, std::uint64_t n) {
    return s.getCodeUnitIdxFor(pos + n) - s.getCodeUnitIdxFor(pos);
}

std::uint64_t UString::calcCodeUnits(const unsigned char* utf8) {
    UString probe;
    probe.initUtf8(utf8);
    return probe.count_;
}

std::uint64_t UString::calcCodeUnits(const char16_t* utf16) {
    std::uint64_t n = 0;
    while (utf16[n]) ++n;
    return n;
}

std::uint64_t UString::calcCodeUnits(const char32_t* utf32) {
    std::uint64_t n = 0;
    for (const char32_t* p = utf32; *p; ++p) n += (*p >= 0x10000 && *p <= 0x10FFFF) ? 2 : 1;
    return n;
}

std::uint64_t UString::calcUtf8CodeUnits(const char16_t* utf16) {
    std::uint64_t n = 0;
    for (const char16_t* p = utf16; *p; ++p) {
        char16_t u = *p;
        if (u < 0x80) n += 1;
        else if (u < 0x800) n += 2;
        else if (isTrail(u)) n += 1;
        else n += 4;
    }
    return n;
}

bool UString::check(const char16_t* utf16) {
    for (const char16_t* p = utf16; *p; ++p) {
        if (isLead(*p)) {
            if (!isTrail(p[1])) return false;
            ++p;
        }
    }
    return true;
}

bool UString::check(const char16_t* utf16, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        if (isLead(utf16[i])) {
            if (i + 1 >= n || !isTrail(utf16[i + 1])) return false;
            ++i;
        }
    }
    return true;
}

bool UString::isLeadingSurrogate(std::uint16_t unit) {
    return (unit & 0xFC00) == 0xD800;
}

bool UString::isTrailingSurrogate(std::uint16_t unit) {
    return (unit & 0xFC00) == 0xDC00;
}

bool UString::isSurrogate(std::uint16_t unit) {
    return (unit & 0xF800) == 0xD800;
}

std::uint32_t UString::utf16ToUtf32(std::uint16_t lead, std::uint16_t trail) {
    return (static_cast<std::uint32_t>(lead) << 10) + trail + c_surrogateOffset;
}

void UString::utf32ToUtf16(std::uint32_t codePoint, std::uint16_t& lead, std::uint16_t& trail) {
    lead = static_cast<std::uint16_t>((codePoint >> 10) + c_leadOffset);
    trail = static_cast<std::uint16_t>((codePoint & 0x3FF) | 0xDC00);
}

std::uint64_t UString::getCodeUnitIdxFor(std::uint64_t n) const {
    std::uint64_t i = 0;
    for (std::uint64_t k = 0; k < n && i < count_; ++k) {
        i += (isLead(units_[i]) && i + 1 < count_ && isTrail(units_[i + 1])) ? 2 : 1;
    }
    return i;
}

std::uint64_t UString::getCharPosForCodeUnitIdx(std::uint64_t idx) const {
    std::uint64_t n = 0;
    std::uint64_t i = 0;
    while (i < idx && i < count_) {
        i += (isLead(units_[i]) && i + 1 < count_ && isTrail(units_[i + 1])) ? 2 : 1;
        ++n;
    }
    return n;
}

UString::const_iterator::const_iterator(const UString& s, std::uint64_t i) : string_(s), position_(1), value_(0) {
    std::uint64_t count = s.count_;
    if (count == 0) return;
    if (i >= count) i = count - 1;
    const char16_t* u = s.units_.data();
    if (isLead(u[i]) && i + 1 < count && isTrail(u[i + 1])) {
        value_ = joinPair(u[i], u[i + 1]);
        position_ = i + 2;
    } else if (isTrail(u[i]) && i > 0 && isLead(u[i - 1])) {
        value_ = joinPair(u[i - 1], u[i]);
        position_ = i + 1;
    } else {
        value_ = u[i];
        position_ = i + 1;
    }
}

bool UString::const_iterator::next() {
    if (position_ >= string_.count_) {
        value_ = 0;
        return false;
    }
    const char16_t* u = string_.units_.data();
    std::uint64_t i = position_;
    if (isLead(u[i]) && i + 1 < string_.count_ && isTrail(u[i + 1])) {
        value_ = joinPair(u[i], u[i + 1]);
        position_ = i + 2;
    } else {
        value_ = u[i];
        position_ = i + 1;
    }
    return true;
}

bool UString::const_iterator::prev() {
    if (position_ > string_.count_) position_ = string_.count_;
    if (position_ == 0) {
        value_ = 0;
        return false;
    }
    const char16_t* u = string_.units_.data();
    std::uint64_t i = --position_;
    if (isTrail(u[i]) && i > 0 && isLead(u[i - 1])) {
        value_ = joinPair(u[i - 1], u[i]);
        --position_;
    } else {
        value_ = u[i];
    }
    return true;
}

std::uint32_t UString::const_iterator::peek() const {
    if (position_ >= string_.count_) return 0;
    return string_.getCodePointForCodeUnitIdx(position_);
}

std::uint32_t UString::const_iterator::operator*() const {
    return value_;
}

UString::const_iterator::operator bool() const {
    return position_ <= string_.count_ && value_ != 0;
}

std::uint64_t UString::const_iterator::index() const {
    return string_.getCharPosForCodeUnitIdx(position_);
}

bool UString::const_iterator::operator==(const const_iterator& other) const {
    return &string_ == &other.string_ && position_ == other.position_;
}

bool UString::const_iterator::operator!=(const const_iterator& other) const {
    return !(*this == other);
}

bool UString::const_iterator::operator<(const const_iterator& other) const {
    return &string_ == &other.string_ && position_ < other.position_;
}

bool UString::const_iterator::operator<=(const const_iterator& other) const {
    return &string_ == &other.string_ && position_ <= other.position_;
}

bool UString::const_iterator::operator>(const const_iterator& other) const {
    return &string_ == &other.string_ && position_ > other.position_;
}

bool UString::const_iterator::operator>=(const const_iterator& other) const {
    return &string_ == &other.string_ && position_ >= other.position_;
}

UString::const_iterator& UString::const_iterator::operator=(const const_iterator& other) {
    position_ = other.position_;
    value_ = other.value_;
    return *this;
}

}  // namespace qnbase
