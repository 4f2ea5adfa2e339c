// qnbase::UString, the system's UTF-16 text, and its code-point iterator.
#pragma once

#include <cstdint>
#include <string>

#include "qnvecalloc.h"
#include "tvutil_export.h"

namespace qnbase {

// A sequence of UTF-16 code units followed by a zero unit. Length and indices count code
// points; storage and the conversions count code units. A copy owns its own buffer.
//
// Nothing guarantees well-formed UTF-16: raw assignment copies units unchecked and the
// UTF-8 decoder passes three-byte encodings of surrogates through. A lead surrogate that is
// followed by a trail surrogate forms one code point; every other unit, an unpaired
// surrogate included, is a code point of its own wherever the text is walked.
//
// Conversions never throw on bad text: they write U+FFFD (or '?' for ASCII) for what they
// cannot represent and report it in their boolean result. The indexed queries throw
// qnbase::Exception "Index_out_of_range" (parameters "Index" and "Length") for an index
// beyond the text. Otherwise only memory allocation fails.
//
// Concurrent reads are safe; a string being changed must not be used by another thread.
class TVUTIL_API UString {
public:
    class const_iterator;

    static const std::uint16_t c_unprintableCharacter;  // 0xFFFD
    static const std::uint32_t c_leadOffset;            // 0xD7C0: lead = (cp >> 10) + offset
    static const std::uint32_t c_surrogateOffset;       // 0xFCA02400: cp = (lead << 10) + trail + offset

    // Empty text with room for 16 units and the terminator.
    UString();
    // Empty text with room for n units and the terminator.
    explicit UString(std::uint64_t n);
    UString(const UString& other);
    // The n code points of s that start at code point pos; throws "Index_out_of_range"
    // when pos + n exceeds s.length().
    UString(const UString& s, std::uint64_t pos, std::uint64_t n);
    // ASCII text up to the first NUL byte: bytes below 0x80 become the unit of that value,
    // every other byte becomes U+FFFD. No code page is applied.
    explicit UString(const std::string& ascii);
    explicit UString(const char* ascii);
    // UTF-8 text up to its zero byte, decoded as initUtf8 does (its result is dropped).
    explicit UString(const unsigned char* utf8);
    // UTF-16 text up to its zero unit; an unpaired lead surrogate becomes U+FFFD and the
    // unit after it is dropped (unless it is the terminator).
    explicit UString(const char16_t* utf16);
    // UTF-32 text up to its zero value; surrogate values become U+FFFD, values from 0x10000
    // become surrogate pairs.
    explicit UString(const char32_t* utf32);
    ~UString();

    // Copy of the other's units; keeps the capacity when it suffices.
    UString& operator=(const UString& other);
    UString& assign(const UString& other);
    // Copies n units unchecked and writes the terminator after them.
    UString& assign(const char16_t* units, std::uint64_t n);
    // Copies the units before the first zero unit unchecked.
    UString& assign(const char16_t* units);

    UString& append(const UString& other);
    UString& operator+=(const UString& other);
    // Adds one code point: one unit below 0x10000, else a surrogate pair. Not checked.
    UString& append(std::uint32_t codePoint);
    UString& operator+=(std::uint32_t codePoint);

    // Makes room for n units and the terminator; content kept.
    void reserve(std::uint64_t n);
    void clear();
    // Makes room for n units and the terminator without writing a terminator; content kept.
    void allocate(std::uint64_t n);

    bool empty() const;
    // Number of code points before the first zero unit.
    std::int32_t length() const;
    // Number of code units, terminator excluded.
    std::int32_t getNoOfCodeUnits() const;
    // The zero-terminated buffer; valid until the string changes.
    const char16_t* utf16Str() const;
    // The code point with code-point index i; throws "Index_out_of_range" unless
    // i < length().
    std::uint32_t at(std::uint64_t i) const;
    std::uint32_t operator[](std::uint64_t i) const;
    // Equal counts and equal units up to the left operand's first zero unit.
    bool operator==(const UString& other) const;
    bool operator!=(const UString& other) const;

    // UTF-8 form followed by one NUL character (part of out). False, with the text up to
    // there and the NUL, when an unpaired lead surrogate stops the encoding.
    bool getUtf8Str(std::string& out) const;
    // ASCII form, '?' for every unit from 0x80 (one for a surrogate pair); false when any
    // '?' was written. No NUL is appended.
    bool getAsciiString(std::string& out) const;
    // Replaces the content by the decoded UTF-8 of a zero-terminated byte array, or of an
    // 8-bit string up to its first NUL byte. What cannot be decoded becomes U+FFFD; false
    // for stray continuation bytes, the leads F8-FF, sequences cut short and four-byte
    // values above U+10FFFF (the leads C0, C1 and F5-F7 give U+FFFD but keep true).
    // Overlong forms and encoded surrogates are passed through as their values.
    bool initUtf8(const unsigned char* utf8);
    bool initUtf8(const std::string& utf8);

    // Iterator after the first code point (false on an empty text).
    const_iterator begin() const;
    // Iterator at the end, with the last code point as its value.
    const_iterator end() const;
    // Iterator after the code point with index i; throws "Index_out_of_range" unless
    // i <= length() (length() gives the same iterator as end()).
    const_iterator pos(std::uint64_t i) const;

    // The code point at code-unit index i (a lead surrogate joined with the trail after
    // it); throws "Index_out_of_range" unless i < getNoOfCodeUnits().
    std::uint32_t getCodePointForCodeUnitIdx(std::uint64_t i) const;

    // Cursor between code points, bound to one string for its life; it must not outlive
    // the string, and any change of the string invalidates it.
    class TVUTIL_API const_iterator {
    public:
        // Takes the code point after the cursor as the value and moves past it; false,
        // with value 0 and the cursor kept, at the end.
        bool next();
        // Takes the code point before the cursor as the value and moves before it; false,
        // with value 0, at the start.
        bool prev();
        // The code point that next() would take, without moving; 0 at the end.
        std::uint32_t peek() const;
        std::uint32_t operator*() const;
        // True while the cursor is within the text and the value is not 0.
        explicit operator bool() const;
        // Number of code points that start before the cursor.
        std::uint64_t index() const;

        // Iterators of different strings are never equal and never ordered.
        bool operator==(const const_iterator& other) const;
        bool operator!=(const const_iterator& other) const;
        bool operator<(const const_iterator& other) const;
        bool operator<=(const const_iterator& other) const;
        bool operator>(const const_iterator& other) const;
        bool operator>=(const const_iterator& other) const;

        const_iterator(const const_iterator& other) = default;
        // Copies cursor and value; stays bound to its own string.
        const_iterator& operator=(const const_iterator& other);

    protected:
        friend class UString;
        // Iterator at code-unit index i (clamped to the last unit).
        const_iterator(const UString& s, std::uint64_t i);

    private:
        const UString& string_;
        std::uint64_t position_;
        std::uint32_t value_;
    };

private:
    static std::uint64_t calcCodeUnits(const UString& s, std::uint64_t pos, std::uint64_t n);
    static std::uint64_t calcCodeUnits(const unsigned char* utf8);
    static std::uint64_t calcCodeUnits(const char16_t* utf16);
    static std::uint64_t calcCodeUnits(const char32_t* utf32);
    static std::uint64_t calcUtf8CodeUnits(const char16_t* utf16);
    static bool check(const char16_t* utf16);
    static bool check(const char16_t* utf16, std::uint64_t n);
    static bool isLeadingSurrogate(std::uint16_t unit);
    static bool isTrailingSurrogate(std::uint16_t unit);
    static bool isSurrogate(std::uint16_t unit);
    static std::uint32_t utf16ToUtf32(std::uint16_t lead, std::uint16_t trail);
    static void utf32ToUtf16(std::uint32_t codePoint, std::uint16_t& lead, std::uint16_t& trail);

    std::uint64_t getCodeUnitIdxFor(std::uint64_t n) const;
    std::uint64_t getCharPosForCodeUnitIdx(std::uint64_t i) const;
    // Sets count_ = n units from src (unchecked) with the terminator, growing as needed.
    void assignUnits(const char16_t* src, std::uint64_t n);
    // Grows the buffer to exactly newCapacity units, keeping the content.
    void grow(std::uint64_t newCapacity);
    // Decodes the len bytes of UTF-8 before the NUL at utf8[len]; returns the flag.
    bool decodeUtf8(const unsigned char* utf8, std::uint64_t len);

    std::uint64_t count_;     // units of the text, terminator excluded
    std::uint64_t capacity_;  // units the text may use, terminator included; count_ < capacity_
    qnvec::Vector<char16_t> units_;  // at least capacity_ units; units_[count_] == 0
};

}  // namespace qnbase
