// qnutil's string utilities: number and boolean readers and writers, trimming, splitting,
// replacing, narrowing, widening and XML escaping.
#include "stringutil.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <uchar.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include "exception.h"
#include "qnnan.h"

namespace qnutil {

namespace {

// The "C" numeric locale, created once on first use and never freed.
locale_t cLocale() {
    // A static local is initialized once even if several threads arrive together. With this locale
    // strtod_l expects '.' as decimal point, whatever setlocale has chosen.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Counts the NUL character as white space too, so text padded with zeros is trimmed. The range
// from '\t' to '\r' covers tab, the line and page feeds and CR.
inline bool isWhite(unsigned c) {
    return c == 0 || c == ' ' || (c >= '\t' && c <= '\r');
}

// The bounds of text without leading and trailing white space.
template <class Str>
void trimBounds(const Str& text, std::size_t& b, std::size_t& e) {
    // For text that is all white space the first loop runs b up to e and the second does nothing,
    // so the range is empty.
    b = 0;
    e = text.size();
    while (b < e && isWhite(static_cast<std::make_unsigned_t<typename Str::value_type>>(text[b]))) ++b;
    while (e > b && isWhite(static_cast<std::make_unsigned_t<typename Str::value_type>>(text[e - 1]))) --e;
}

template <class Str>
Str trimImpl(const Str& text) {
    std::size_t b, e;
    trimBounds(text, b, e);
    if (b == 0 && e == text.size()) return text;
    return text.substr(b, e - b);
}

// Reads [b, e) with from_chars where that gives exactly what strtod gives: a whole text in
// decimal form. Hexadecimal text stops from_chars early, a leading '+' or blank stops it at
// once, values out of range and NaNs (whose payloads may differ) are left to strtod too.
bool readDecimal(const char* b, const char* e, double& out) {
    if (b == e || !(*b == '-' || *b == '.' || (*b >= '0' && *b <= '9'))) return false;
    double v;
    auto r = std::from_chars(b, e, v, std::chars_format::general);
    // v != v holds only for NaN. out is set only when the whole range was read.
    if (r.ec != std::errc() || r.ptr != e || v != v) return false;
    out = v;
    return true;
}

// One reading of step 2 of isDouble: sets out, returns whether the whole text was read.
bool readWhole(const std::string& text, double& out) {
    const char* e = text.data() + text.size();
    if (readDecimal(text.data(), e, out)) return true;
    char* stop = nullptr;
    // A value too large for from_chars ends up here and is read to its end as infinity, so "1e999"
    // succeeds. out is overwritten even if the text turns out not to be a number.
    out = strtod_l(text.c_str(), &stop, cLocale());
    return stop == e;
}

inline bool isCLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the calling thread's character type is the "C"/"POSIX" one.
bool cCharacterType() {
    const char* codeset = nl_langinfo(CODESET);
    // This is the name glibc gives to plain ASCII, the character set of the "C" locale.
    return codeset && std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

}  // namespace

// Accepts only the two words, in any case and with white space around them, so " TRUE " is true
// while "1" is refused. out changes only on success.
bool isBool(const std::string& text, bool& out) {
    std::string t = trim(text);
    if (t.size() != 4 && t.size() != 5) return false;
    for (char& c : t) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (t == "true") {
        out = true;
        return true;
    }
    if (t == "false") {
        out = false;
        return true;
    }
    return false;
}

// Tries the text as it stands, then the words for NaN and infinity, and last with 'd' or 'D' as
// exponent mark. On failure out may have been overwritten, so callers must look at the result
// first.
bool isDouble(const std::string& text, double& out) {
    std::size_t b, e;
    trimBounds(text, b, e);
    if (b == e) return false;
    // Most texts are plain decimal numbers: read them in place, without a trimmed copy.
    if (readDecimal(text.data() + b, text.data() + e, out)) return true;
    std::string t = text.substr(b, e - b);
    // The second pass sees the rewritten text: "1.5d3" fails at first, becomes "1.5e3" and gives
    // 1500. Rewriting earlier would change hexadecimal numbers, since "0x1d" is 29 but "0x1e" is
    // 30.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (readWhole(t, out)) return true;
        if (attempt > 0) break;
        if (t == "NaN" || t == "nan" || t == "-NaN" || t == "-nan") {
            out = qnGetNaN();
            return true;
        }
        if (t == "Inf" || t == "inf") {
            out = qnGetInf();
            return true;
        }
        if (t == "-Inf" || t == "-inf") {
            out = -qnGetInf();
            return true;
        }
        // A number with an exponent never starts with a letter, so the rewriting is not tried.
        if (isCLetter(t[0])) return false;
        for (char& c : t) {
            if (c == 'd') c = 'e';
        }
        for (char& c : t) {
            if (c == 'D') c = 'E';
        }
    }
    return false;
}

// The whole trimmed text must be a decimal integer in range: "12.0" and "2147483648" are refused,
// and out then keeps its value.
bool isInt(const std::string& text, int& out) {
    std::size_t bi, ei;
    trimBounds(text, bi, ei);
    const char* b = text.data() + bi;
    const char* e = text.data() + ei;
    // from_chars does not take a '+', so it is skipped here. Asking for a digit behind it keeps
    // "+-5" from being read as -5.
    if (b != e && *b == '+') {
        ++b;
        if (b == e || *b < '0' || *b > '9') return false;
    }
    int v;
    auto r = std::from_chars(b, e, v, 10);
    if (r.ec != std::errc() || r.ptr != e) return false;
    out = v;
    return true;
}

bool parseBool(const std::string& text) {
    bool v = false;
    if (!isBool(text, v)) QN_THROW("Cannot_convert_to_bool", "Value", text);
    return v;
}

double parseDouble(const std::string& text) {
    double v = 0.0;
    if (!isDouble(text, v)) QN_THROW("Cannot_convert_to_double");
    return v;
}

int parseInt(const std::string& text) {
    int v = 0;
    if (!isInt(text, v)) QN_THROW("Cannot_convert_to_int", "Value", text);
    return v;
}

int parseHexInt(const std::string& text) {
    long v = strtol_l(text.c_str(), nullptr, 16, cLocale());
    // Where long has 64 bits, "FFFFFFFF" arrives as 4294967295 and is limited to 2147483647; the
    // cast alone would make it -1.
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    if (v == 0) QN_THROW("Cannot_convert_to_int", "Value", text);
    return static_cast<int>(v);
}

double strtod_clocale(const char* text, char** end) {
    return strtod_l(text, end, cLocale());
}

std::string toString(int value) {
    // The longest int, -2147483648, has 11 characters, so the conversion cannot fail.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string toString(double value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    if (r.ec != std::errc() || r.ptr == buf) throw boost::bad_lexical_cast(typeid(double), typeid(std::string));
    return std::string(buf, r.ptr);
}

std::string toString(std::uint64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// Leaves out a part that is zero: (1, 2) gives "1+2*i", (1, -2) gives "1-2*i" and (0, 2) gives
// "2*i". The imaginary part is tested first, so that (0, 0) gives "0".
std::string toString(const std::complex<double>& value) {
    std::string re = toString(value.real());
    if (value.imag() == 0.0) return re;
    std::string im = toString(value.imag());
    if (value.real() == 0.0) return im + "*i";
    if (im[0] == '-') return re + im + "*i";
    return re + "+" + im + "*i";
}

// Keeps the low byte of each unit. Characters up to U+00FF keep their code, while U+20AC becomes
// byte 0xAC.
std::string toString(const std::u16string& text) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    return out;
}

// Converts by the current locale and stops at the first NUL character, because the length comes
// from strlen.
std::u16string toWString(const std::string& text) {
    std::size_t n = std::strlen(text.c_str());
    std::u16string out;
    out.reserve(n);
    // Here each byte becomes the character of the same number, 0xE9 giving U+00E9, which reverses
    // the narrowing toString.
    if (cCharacterType()) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(text[i]));
        return out;
    }
    std::mbstate_t state{};
    const char* p = text.c_str();
    while (n > 0) {
        char16_t c;
        std::size_t r = mbrtoc16(&c, p, n, &state);
        // Both results are huge as size_t and must be caught before r is added to p.
        if (r == static_cast<std::size_t>(-1) || r == static_cast<std::size_t>(-2))
            throw std::length_error("toWString: text not convertible in the current locale");
        out.push_back(c);
        // This result delivers the second half of a surrogate pair without using up input, so p
        // and n stay put.
        if (r == static_cast<std::size_t>(-3)) continue;
        if (r == 0) break;
        p += r;
        n -= r;
    }
    // A character beyond U+FFFF leaves its trail surrogate pending after its last byte.
    char16_t c;
    while (mbrtoc16(&c, p, 0, &state) == static_cast<std::size_t>(-3)) out.push_back(c);
    return out;
}

std::string trim(const std::string& text) {
    return trimImpl(text);
}

std::u16string trim(const std::u16string& text) {
    return trimImpl(text);
}

// Appends to out without clearing it. A run of delimiters counts as one and yields no empty
// pieces: "a,,b" split at ',' adds "a" and "b".
void tokenize(const std::string& text, qnvec::Vector<std::string>& out, const std::string& delimiters) {
    std::size_t pos = 0;
    while (true) {
        std::size_t start = text.find_first_not_of(delimiters, pos);
        if (start == std::string::npos) return;
        std::size_t stop = text.find_first_of(delimiters, start);
        if (stop == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, stop - start));
        pos = stop;
    }
}

// Replaces the first occurrence only and reports whether there was one. A caller that repeats it
// until false must make sure that the new text does not bring from back.
bool replaceString(std::string& text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

std::string xmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input means that the '&' of an inserted entity is not escaped again. Text
    // that is already escaped on entry is.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string getNoBreakPadding(int n) {
    std::string out;
    if (n <= 0) return out;
    out.reserve(2 * static_cast<std::size_t>(n));
    // These two bytes are U+00A0, the no-break space, in UTF-8, so n = 3 gives 6 bytes.
    for (int i = 0; i < n; ++i) out += "\xC2\xA0";
    return out;
}

}  // namespace qnutil
