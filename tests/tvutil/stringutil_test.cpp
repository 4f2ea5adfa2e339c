// Tests of qnutil's string utilities.
#include "stringutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "catchexception.h"
#include "exception.h"

using namespace qnutil;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Comparing bit patterns tells -0.0 from 0.0, which == treats as equal.
std::uint64_t bitsOf(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Switches the whole process to a locale whose decimal separator is a comma.
class CommaLocale : public testing::Test {
protected:
    void SetUp() override {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 not installed";
        // Without a comma separator the tests of this fixture would pass without proving anything.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // setlocale acts on the whole process, so the "C" locale has to return before other tests run.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

}  // namespace

TEST(StringUtil, IsBool) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    const Case cases[] = {
        {" TRUE ", true, true}, {"False", true, false}, {"tRuE", true, true}, {"\tfalse\n", true, false},
        {"yes", false, false},  {"1", false, false},    {"0", false, false},  {"t", false, false},
        {"truee", false, false}, {"", false, false},    {"tr ue", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected value, so a success that forgets to write is
        // noticed. On failure the variable must keep what it had.
        bool out = !c.value;
        const bool before = out;
        EXPECT_EQ(isBool(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : before);
        if (c.ok) {
            EXPECT_EQ(parseBool(c.text), c.value);
        } else {
            qnbase::Exception e = expectException([&] { parseBool(c.text); });
            EXPECT_EQ(e.getMessage(0), "Cannot_convert_to_bool");
            EXPECT_EQ(e.getFile(0), "stringutil");
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), "Value");
            EXPECT_EQ(e.getParamSecond(0, 0), c.text);
        }
    }
}

TEST(StringUtil, IsInt) {
    struct Case {
        std::string text;
        bool ok;
        int value;
    };
    // Both int limits convert and one step beyond each fails. The smallest int is written as a
    // subtraction because 2147483648 does not fit an int literal. In the last case a NUL stands
    // between '1' and '2' and must not end the text early.
    const Case cases[] = {
        {" -42 ", true, -42},
        {"+7", true, 7},
        {"007", true, 7},
        {"-0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"12abc", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"1 2", false, 0},
        {std::string("1\0002", 3), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int out = 12345;
        EXPECT_EQ(isInt(c.text, out), c.ok);
        // A failed conversion leaves the output untouched.
        EXPECT_EQ(out, c.ok ? c.value : 12345);
        if (c.ok) {
            EXPECT_EQ(parseInt(c.text), c.value);
        } else {
            qnbase::Exception e = expectException([&] { parseInt(c.text); });
            EXPECT_EQ(e.getMessage(0), "Cannot_convert_to_int");
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamSecond(0, 0), c.text);
        }
    }
    // The parameter carries the text as given, blanks included.
    EXPECT_EQ(expectException([] { parseInt(" x "); }).getParamSecond(0, 0), " x ");
}

TEST(StringUtil, IsDouble) {
    struct Case {
        std::string text;
        bool ok;
        double value;  // NaN: expect a NaN
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A "d" or "D" exponent counts as "e", so "2D-4" is 2e-4, and overflow gives infinity instead
    // of a failure. One trailing NUL is accepted, but a character after it is not. Failing cases
    // list the number read before the bad character: 1.5 for "1.5dd", 0 for "abc".
    const Case cases[] = {
        {"1.5", true, 1.5},
        {" 1.5d3 ", true, 1500},
        {"1.5D3", true, 1500},
        {"2D-4", true, 2e-4},
        {".5", true, 0.5},
        {"+2.5", true, 2.5},
        {"-0", true, -0.0},
        {"0x1p3", true, 8},
        {"1e400", true, kInf},
        {"4.9e-324", true, 4.9e-324},
        {" inf ", true, kInf},
        {"-Inf", true, -kInf},
        {"infinity", true, kInf},
        {"NaN", true, nan},
        {"-nan", true, nan},
        {"nan(123)", true, nan},
        {std::string("1\0", 2), true, 1},
        {"abc", false, 0},
        {"d3", false, 0},
        {"1.5x", false, 1.5},
        {"1.5 x", false, 1.5},
        {"1.5dd", false, 1.5},
        {"1e", false, 1},
        {"1,5", false, 1},
        {"-", false, 0},
        {std::string("1\0x", 3), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double out = 777;
        EXPECT_EQ(isDouble(c.text, out), c.ok);
        // A NaN equals nothing, itself included, so only its kind is checked and its sign is
        // ignored.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(out));
        } else {
            // Checked for failures too: unlike isInt, isDouble then stores the leading number, or
            // 0 if there is none.
            EXPECT_EQ(bitsOf(out), bitsOf(c.value)) << out;
        }
        if (c.ok) {
            EXPECT_EQ(std::isnan(parseDouble(c.text)), std::isnan(c.value));
        } else {
            qnbase::Exception e = expectException([&] { parseDouble(c.text); });
            EXPECT_EQ(e.getMessage(0), "Cannot_convert_to_double");
            // Unlike the bool and int parsers, this exception carries no parameter.
            EXPECT_EQ(e.nParams(0), 0);
        }
    }
    // Blank text is the one failure here that leaves the output alone, where "abc" sets it to 0.
    for (const char* blank : {"", "   ", "\t\n"}) {
        double out = 777;
        EXPECT_FALSE(isDouble(blank, out));
        EXPECT_EQ(out, 777);
    }
}

TEST(StringUtil, IsDoubleAgreesWithStrtod) {
    // Plain decimal texts take a faster reader; its values must be strtod's to the bit.
    std::mt19937_64 rng(42);
    const char* formats[] = {"%.17g", "%.3e", "%.10f", "%g", "%.0f", "%.25e"};
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns spread over all exponents, subnormals included, which random decimal
        // values would hardly reach. The fixed seed makes a failure repeatable.
        std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        // The longest text comes from "%.10f" of a value near the largest double: sign, 309
        // digits, point, 10 decimals and the NUL make 322 characters.
        char buf[400];
        std::snprintf(buf, sizeof buf, formats[i % 6], d);
        double expected = strtod_clocale(buf, nullptr);
        double got = 0;
        ASSERT_TRUE(isDouble(buf, got)) << buf;
        // Compared by bits, since "%.0f" turns small negative values into "-0", whose sign must
        // survive.
        ASSERT_EQ(bitsOf(got), bitsOf(expected)) << buf;
    }
}

TEST(StringUtil, StrtodClocaleReportsEnd) {
    char* end = nullptr;
    const char* text = " 2.5e1xyz";
    EXPECT_EQ(strtod_clocale(text, &end), 25);
    // The end pointer counts from the start of the text, leading blank included: " 2.5e1" is 6
    // characters.
    EXPECT_EQ(end, text + 6);
}

TEST(StringUtil, ParseHexInt) {
    struct Case {
        const char* text;
        int value;  // 0: expect the failure
    };
    // Reading stops at the first character that is not a hex digit, so "1g" gives 1. Values
    // outside int are clamped: "100000000" is 2^32 and becomes 2147483647, its negative the
    // smallest int. A result of 0 is reported as a failure, so "0" and "0x0" throw just as "zz"
    // does.
    const Case cases[] = {
        {"ff", 255},
        {"0xFF", 255},
        {"1g", 1},
        {" -0x10", -16},
        {"7fffffff", 2147483647},
        {"100000000", 2147483647},
        {"-100000000", -2147483647 - 1},
        {"ffffffffffffffffffff", 2147483647},
        {"0", 0},
        {"00", 0},
        {"0x0", 0},
        {"0x", 0},
        {"zz", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value != 0) {
            EXPECT_EQ(parseHexInt(c.text), c.value);
        } else {
            qnbase::Exception e = expectException([&] { parseHexInt(c.text); });
            EXPECT_EQ(e.getMessage(0), "Cannot_convert_to_int");
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), "Value");
            EXPECT_EQ(e.getParamSecond(0, 0), c.text);
        }
    }
}

TEST(StringUtil, ToStringOfNumbers) {
    struct Case {
        double value;
        const char* text;
    };
    // Seventeen significant digits identify a double exactly, hence the long form of 0.1.
    // Scientific form begins at a decimal exponent of 17 or below -4, so 1e-5 already uses it. The
    // sign of zero and of NaN is kept.
    const Case cases[] = {
        {-0.0, "-0"},
        {1e300, "1.0000000000000001e+300"},
        {0.1, "0.10000000000000001"},
        {1, "1"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {1e-5, "1.0000000000000001e-05"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toString(c.value), c.text);
    }
    // Every finite value prints as "%.17g" does in the "C" locale.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // "%.17g" needs at most 24 characters: sign, 17 digits, point and an exponent such as
        // e-308.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", d);
        // Infinities and NaNs are not skipped in this loop, so they are compared as well.
        ASSERT_EQ(toString(d), buf);
    }

    // The integer calls go through several argument types, with the extremes of int and of the
    // unsigned 64-bit type among them.
    EXPECT_EQ(toString(-5), "-5");
    EXPECT_EQ(toString(std::numeric_limits<int>::min()), "-2147483648");
    EXPECT_EQ(toString(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(toString(-9L), "-9");
    EXPECT_EQ(toString(-3LL), "-3");
    EXPECT_EQ(toString(7u), "7");
    EXPECT_EQ(toString(std::size_t{12}), "12");
}

TEST(StringUtil, ToStringOfComplex) {
    struct Case {
        std::complex<double> value;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A zero imaginary part is left out, even -0.0, and so is a zero real part unless both are
    // zero. A plus sign is written only between two parts, because a negative imaginary part
    // brings its own sign.
    const Case cases[] = {
        {{1, -2}, "1-2*i"}, {{1, 2}, "1+2*i"}, {{0, 2}, "2*i"},     {{0, 0}, "0"},
        {{0, 1}, "1*i"},    {{1, -0.0}, "1"},  {{0, nan}, "nan*i"}, {{1, kInf}, "1+inf*i"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toString(c.value), c.text);
    }
}

TEST(StringUtil, NarrowAndWiden) {
    // Narrowing keeps the low byte of each unit: 0x0141 becomes 0x41, 'A', and 0xD83D becomes
    // 0x3D, '='.
    EXPECT_EQ(toString(std::u16string{u'a', 0x0141, 0xD83D}), std::string("aA=", 3));
    EXPECT_EQ(toString(std::u16string()), "");
    EXPECT_EQ(toWString(""), u"");
    // In the "C" locale each byte becomes one unit of the same value. 0xE9 must not be
    // sign-extended to 0xFFE9.
    EXPECT_EQ(toWString("a\xE9\xFF"), (std::u16string{u'a', 0xE9, 0xFF}));
    // Widening stops at the first NUL, although the string holds five characters.
    EXPECT_EQ(toWString(std::string("ab\0cd", 5)), u"ab");
}

TEST(StringUtil, Trim) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // Control characters and NULs are trimmed along with blanks, but the byte 0xA0 stays. Inner
    // blanks are kept.
    const Case cases[] = {
        {"  a b\t\n", "a b"}, {" \t ", ""},     {"", ""},        {std::string("\0a\0", 3), "a"},
        {"\v\f\ra\r", "a"},   {"\xA0" "a", "\xA0" "a"}, {"abc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim(c.text), c.trimmed);
    }
    EXPECT_EQ(trim(std::u16string(u" a\u00A0")), u"a\u00A0");
    EXPECT_EQ(trim(std::u16string(u"\u3000a\t")), u"\u3000a");
    EXPECT_EQ(trim(std::u16string(u" \t ")), u"");
    // The low bytes of these units are 0x20 and 0x09, a blank and a tab. Trimming must therefore
    // test the whole 16-bit unit, or both letters would be lost.
    EXPECT_EQ(trim(std::u16string{0x0120, u'a', 0x0109}), (std::u16string{0x0120, u'a', 0x0109}));
}

TEST(StringUtil, Tokenize) {
    struct Case {
        std::string text;
        std::string delimiters;
        std::vector<std::string> tokens;
    };
    // Each character of the delimiter string separates on its own, and empty tokens are dropped,
    // so ",a,,b," gives two. Without delimiters the text stays whole, and a NUL can serve as a
    // delimiter.
    const Case cases[] = {
        {",a,,b,", ",", {"a", "b"}},
        {"a, b", ", ", {"a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"abc", "", {"abc"}},
        {"abc", ",", {"abc"}},
        {std::string("a\0b", 3), std::string("\0", 1), {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The existing entry must survive, because tokenize appends to the vector.
        qnvec::Vector<std::string> out{"kept"};
        tokenize(c.text, out, c.delimiters);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(std::vector<std::string>(out.begin(), out.end()), expected);
    }
}

TEST(StringUtil, ReplaceString) {
    std::string text = "a.b.c";
    EXPECT_TRUE(replaceString(text, ".", "::"));
    // Only the first match is replaced.
    EXPECT_EQ(text, "a::b.c");
    EXPECT_FALSE(replaceString(text, "x", "y"));
    EXPECT_EQ(text, "a::b.c");
    // A pattern longer than the text is simply not found.
    EXPECT_FALSE(replaceString(text, "a::b.c.d", ""));
    // An empty pattern matches at the start, so the replacement is inserted in front.
    EXPECT_TRUE(replaceString(text, "", ">"));
    EXPECT_EQ(text, ">a::b.c");
    EXPECT_TRUE(replaceString(text, "c", ""));
    EXPECT_EQ(text, ">a::b.");
}

TEST(StringUtil, XmlEscapeAndPadding) {
    // The ampersands that the escaping itself produces must not be escaped again.
    EXPECT_EQ(xmlEscape("a<b&c"), "a&lt;b&amp;c");
    EXPECT_EQ(xmlEscape("\"'>"), "&quot;&apos;&gt;");
    EXPECT_EQ(xmlEscape(""), "");
    // Control characters and bytes above 0x7F pass through unchanged.
    EXPECT_EQ(xmlEscape("\x01\xC3\xA9 ok"), "\x01\xC3\xA9 ok");
    // Each unit of padding is U+00A0, two bytes in UTF-8, so 3 gives 6 bytes. Zero and negative
    // counts give an empty string.
    EXPECT_EQ(getNoBreakPadding(3), "\xC2\xA0\xC2\xA0\xC2\xA0");
    EXPECT_EQ(getNoBreakPadding(0), "");
    EXPECT_EQ(getNoBreakPadding(-1), "");
}

TEST(StringUtil, FirstUseFromManyThreads) {
    // The "C" locale is created lazily; threads that arrive together must all read with it.
    std::vector<std::thread> threads;
    // Sized before any thread starts and never resized, so each thread can write its own slot
    // without a lock.
    std::vector<double> values(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value, because the loop changes t while the threads run.
        threads.emplace_back([&values, t] {
            double v = 0;
            isDouble("0.25e1", v);
            values[t] = v;
        });
    }
    // All threads must have finished before their results are read.
    for (auto& th : threads) th.join();
    for (double v : values) EXPECT_EQ(v, 2.5);
}

TEST_F(CommaLocale, NumbersIgnoreTheProcessLocale) {
    double out = 0;
    EXPECT_TRUE(isDouble("1.5", out));
    EXPECT_EQ(out, 1.5);
    // The comma is refused even though it is the decimal separator of the active locale.
    EXPECT_FALSE(isDouble("1,5", out));
    // Hexadecimal floats must ignore the locale as well: 0x1.8 is 1.5, and p1 doubles it to 3.
    EXPECT_TRUE(isDouble("0x1.8p1", out));
    EXPECT_EQ(out, 3);
    EXPECT_EQ(parseDouble("2.5e3"), 2500);
    EXPECT_EQ(strtod_clocale("0.75", nullptr), 0.75);
    EXPECT_EQ(toString(1.5), "1.5");
    EXPECT_EQ(toString(std::complex<double>(0.5, -0.25)), "0.5-0.25*i");
    EXPECT_EQ(parseHexInt(" ff"), 255);
    EXPECT_EQ(parseInt("-12"), -12);
}

TEST_F(CommaLocale, WidenUsesTheLocaleEncoding) {
    // Here the bytes are decoded as UTF-8: C3 A9 is one unit, 0xE9, while the four-byte U+1F600
    // needs the surrogate pair D83D DE00.
    EXPECT_EQ(toWString("a\xC3\xA9\xF0\x9F\x98\x80"), (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00}));
    EXPECT_EQ(toWString("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
    // An invalid byte throws, although 0xFF widens without complaint in the "C" locale. A sequence
    // cut off at the end of the text throws as well.
    EXPECT_THROW(toWString("a\xFF"), std::length_error);
    EXPECT_THROW(toWString("a\xC3"), std::length_error);
}
