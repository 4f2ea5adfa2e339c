// qnutil's string utilities: numbers and booleans read from and written as text, trimming,
// splitting, replacing, narrowing, widening and XML escaping.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <type_traits>

#include "qnvecalloc.h"
#include "tvutil_export.h"

// Numbers are read and written in the "C" numeric locale whatever the process locale.
// The is… readers answer with a boolean and never throw for bad text; the parse…
// readers throw qnbase::Exception. All 8-bit strings are byte strings; only toWString
// applies a code page. Every function is reentrant and may run on any thread.
// White space: NUL, space, \t, \n, \v, \f and \r, nothing else (U+00A0 is not).
namespace qnutil {

// True, with out set, when the trimmed text is "true" or "false" in any letter case;
// otherwise false with out unchanged.
TVUTIL_API bool isBool(const std::string& text, bool& out);
// True when the trimmed text is a floating-point number as strtod reads it in the "C"
// locale (hexadecimal forms included), one of NaN nan -NaN -nan Inf inf -Inf -inf, or a
// number with a Fortran exponent letter d or D. On false out holds the value of the
// longest readable prefix (0 when none); empty text leaves out untouched.
TVUTIL_API bool isDouble(const std::string& text, double& out);
// True, with out set, when the trimmed text is an optional sign and decimal digits whose
// value fits a 32-bit int; otherwise false with out unchanged.
TVUTIL_API bool isInt(const std::string& text, int& out);

// What isBool accepts; throws "Cannot_convert_to_bool" with "Value" = text.
TVUTIL_API bool parseBool(const std::string& text);
// What isDouble accepts; throws "Cannot_convert_to_double" without parameters.
TVUTIL_API double parseDouble(const std::string& text);
// What isInt accepts; throws "Cannot_convert_to_int" with "Value" = text as given.
TVUTIL_API int parseInt(const std::string& text);
// Hexadecimal as strtol reads it in base 16 (leading white space, sign, 0x prefix,
// trailing characters ignored), clamped to the 32-bit range. A result of 0 counts as a
// failure: throws "Cannot_convert_to_int" with "Value" = text.
TVUTIL_API int parseHexInt(const std::string& text);
// strtod in the "C" locale; *end (when end is not null) receives where reading stopped.
TVUTIL_API double strtod_clocale(const char* text, char** end);

// Decimal text, "%d".
TVUTIL_API std::string toString(int value);
// 17 significant digits as "%.17g" in the "C" locale; nan, -nan, inf, -inf.
TVUTIL_API std::string toString(double value);
// Decimal digits without sign or grouping.
TVUTIL_API std::string toString(std::uint64_t value);
// "re", "im*i" or "re+im*i" / "re-im*i", parts as toString(double).
TVUTIL_API std::string toString(const std::complex<double>& value);
// One byte per character: its low 8 bits.
TVUTIL_API std::string toString(const std::u16string& text);

// Other integer widths (long long, unsigned int, ...): decimal digits, signed ones with
// their minus sign. Keeps the overload set unambiguous.
template <class I, class = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, int> &&
                                            !std::is_same_v<I, std::uint64_t> && !std::is_same_v<I, bool> &&
                                            !std::is_same_v<I, char> && !std::is_same_v<I, char16_t> &&
                                            !std::is_same_v<I, char32_t> && !std::is_same_v<I, wchar_t>>>
std::string toString(I value) {
    return std::to_string(value);
}

// The current locale's multibyte-to-wide conversion of text up to its first NUL byte, as
// UTF-16. In the "C" locale each byte becomes the character of the same value. Throws
// std::length_error when the current locale refuses the input.
TVUTIL_API std::u16string toWString(const std::string& text);

// Copy without leading and trailing white space.
TVUTIL_API std::string trim(const std::string& text);
TVUTIL_API std::u16string trim(const std::u16string& text);

// Appends to out (not cleared) every maximal run of bytes that are not in delimiters;
// no empty tokens. An empty delimiter set gives the whole text as one token.
TVUTIL_API void tokenize(const std::string& text, qnvec::Vector<std::string>& out, const std::string& delimiters);

// Replaces the first occurrence of from in text by to and returns true; false with text
// unchanged when there is none. An empty from matches at the front.
TVUTIL_API bool replaceString(std::string& text, const std::string& from, const std::string& to);

// Copy with & < > " ' replaced by &amp; &lt; &gt; &quot; &apos;.
TVUTIL_API std::string xmlEscape(const std::string& text);

// n no-break spaces in UTF-8 (C2 A0 each); empty for n <= 0.
TVUTIL_API std::string getNoBreakPadding(int n);

}  // namespace qnutil
