// Tests of the serial streams: the binary and text encodings byte for byte, every input kind
// reading them back, the counting stream, buffered file output and the readers' failures.
#include "serialstream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "qnnan.h"
#include "serialtestutil.h"

using serialtest::bytes;
using serialtest::textOf;
using serialtest::thrown;

namespace {

// One row of the table that the round-trip test runs. The same write goes to each kind of output
// and the same readAndCheck to each kind of input, so both must be repeatable and keep no state
// between calls.
struct EncodingCase {
    const char* name;
    std::function<void(OSerialStream&)> write;
    // The expected bytes, low byte first. The byte count doubles as the expected result of the
    // counting stream and as the exact size of the raw output buffer.
    SerialByteVector binary;
    std::string text;
    // Has to consume exactly what write produced, because the binary readers are checked for
    // having nothing left afterwards.
    std::function<void(ISerialStream&)> readAndCheck;
};

std::vector<EncodingCase> encodingCases() {
    return {
        {"bool", [](OSerialStream& os) { os.write(true), os.write(false); }, bytes({1, 0}), "1 0 ",
         [](ISerialStream& is) {
             // Both start as the opposite of what is expected, so a read that left its target
             // untouched would fail the checks.
             bool a = false, b = true;
             is.read(a), is.read(b);
             EXPECT_TRUE(a);
             EXPECT_FALSE(b);
         }},
        {"chars", [](OSerialStream& os) { os.write('a'), os.write(static_cast<unsigned char>(0xE9)); },
         bytes({0x61, 0xE9}), "a \xE9 ",
         [](ISerialStream& is) {
             char c;
             unsigned char u;
             is.read(c), is.read(u);
             EXPECT_EQ(c, 'a');
             EXPECT_EQ(u, 0xE9);
         }},
        {"int and unsigned", [](OSerialStream& os) { os.write(-2), os.write(std::uint32_t{4000000000u}); },
         bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x28, 0x6B, 0xEE}), "-2 4000000000 ",
         [](ISerialStream& is) {
             // -2 is FFFFFFFE in two's complement and 4000000000 is EE6B2800, each stored from its
             // low byte up. The unsigned value is above the int maximum, so reading it as signed
             // would show.
             int i;
             std::uint32_t u;
             is.read(i), is.read(u);
             EXPECT_EQ(i, -2);
             EXPECT_EQ(u, 4000000000u);
         }},
        {"int64", [](OSerialStream& os) { os.write(std::int64_t{-0x0102030405060708}); },
         bytes({0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}), "-72623859790382856 ",
         [](ISerialStream& is) {
             // The negated value is FEFDFCFBFAF9F8F8, whose bytes differ enough that a swapped
             // order or a lost upper half changes the result.
             std::int64_t v;
             is.read(v);
             EXPECT_EQ(v, -0x0102030405060708);
         }},
        {"float and double", [](OSerialStream& os) { os.write(1.5f), os.write(0.1); },
         bytes({0x00, 0x00, 0xC0, 0x3F, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}),
         "1.5 0.10000000000000001 ",
         [](ISerialStream& is) {
             // The text needs 17 significant digits for 0.1, which is enough to restore any double
             // exactly. This is why the values are compared with EXPECT_EQ and no tolerance.
             float f;
             double d;
             is.read(f), is.read(d);
             EXPECT_EQ(f, 1.5f);
             EXPECT_EQ(d, 0.1);
         }},
        {"double specials",
         [](OSerialStream& os) {
             // The text form uses the upper-case words NAN, INF and -INF for these. The smallest
             // denormal has just its lowest bit set, so it catches a reader or writer that flushes
             // tiny values to zero.
             os.write(qnGetNaN()), os.write(qnGetInf()), os.write(-qnGetInf());
             os.write(std::numeric_limits<double>::denorm_min());
         },
         bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F,
                0, 0, 0, 0, 0, 0, 0xF0, 0xFF, 1, 0, 0, 0, 0, 0, 0,    0}),
         "NAN INF -INF 4.9406564584124654e-324 ",
         [](ISerialStream& is) {
             double a, b, c, d;
             is.read(a), is.read(b), is.read(c), is.read(d);
             // NaN compares unequal even to itself, so it is tested with isnan instead of
             // EXPECT_EQ.
             EXPECT_TRUE(std::isnan(a));
             EXPECT_EQ(b, qnGetInf());
             EXPECT_EQ(c, -qnGetInf());
             EXPECT_EQ(d, std::numeric_limits<double>::denorm_min());
         }},
        {"float specials",
         [](OSerialStream& os) {
             os.write(std::numeric_limits<float>::quiet_NaN());
             os.write(-std::numeric_limits<float>::infinity());
         },
         bytes({0, 0, 0xC0, 0x7F, 0, 0, 0x80, 0xFF}), "NAN -INF ",
         [](ISerialStream& is) {
             float a, b;
             is.read(a), is.read(b);
             EXPECT_TRUE(std::isnan(a));
             EXPECT_EQ(b, -std::numeric_limits<float>::infinity());
         }},
        {"arrays",
         [](OSerialStream& os) {
             // Arrays carry no length of their own: the output is the same as for the elements
             // written one by one, and the reader has to know the counts.
             const int i[] = {1, -1};
             const float f[] = {2.0f};
             const double d[] = {-0.5};
             os.write(i, 2), os.write(f, 1), os.write(d, 1);
         },
         bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0xE0, 0xBF}),
         "1 -1 2 -0.5 ",
         [](ISerialStream& is) {
             int i[2];
             float f[1];
             double d[1];
             is.read(i, 2), is.read(f, 1), is.read(d, 1);
             EXPECT_EQ(i[0], 1);
             EXPECT_EQ(i[1], -1);
             EXPECT_EQ(f[0], 2.0f);
             EXPECT_EQ(d[0], -0.5);
         }},
        {"complex array as doubles",
         [](OSerialStream& os) {
             // Four doubles are written and two complex values read, so the count passed differs
             // between the sides. It works because std::complex<double> is laid out as the real
             // part followed by the imaginary part: 1, 2, 3, 4 become (1,2) and (3,4).
             const double d[] = {1.0, 2.0, 3.0, 4.0};
             os.write(d, 4);
         },
         bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0,    0x40,
                0, 0, 0, 0, 0, 0, 0x08, 0x40, 0, 0, 0, 0, 0, 0, 0x10, 0x40}),
         "1 2 3 4 ",
         [](ISerialStream& is) {
             std::complex<double> c[2];
             is.read(c, 2);
             EXPECT_EQ(c[0], std::complex<double>(1, 2));
             EXPECT_EQ(c[1], std::complex<double>(3, 4));
         }},
        {"string abc", [](OSerialStream& os) { os.write(std::string("abc")); },
         bytes({3, 0, 0, 0, 0x61, 0, 0, 0, 0x62, 0, 0, 0, 0x63, 0, 0, 0}), "3 abc ",
         [](ISerialStream& is) {
             // In binary, a plain string is an int length followed by a four-byte int for each
             // character, so "abc" takes 4 + 3 * 4 = 16 bytes. The compact form further down needs
             // 7.
             std::string s;
             is.read(s);
             EXPECT_EQ(s, "abc");
         }},
        {"string with a high character", [](OSerialStream& os) { os.write(std::string("\xE9")); },
         bytes({1, 0, 0, 0, 0xE9, 0xFF, 0xFF, 0xFF}), "1 \xE9 ",
         [](ISerialStream& is) {
             // The character is widened with its sign, E9 becoming FFFFFFE9, and narrowing it on
             // reading gives the same char back. The expected bytes therefore depend on char being
             // signed.
             std::string s;
             is.read(s);
             EXPECT_EQ(s, "\xE9");
         }},
        {"empty string", [](OSerialStream& os) { os.write(std::string()); }, bytes({0, 0, 0, 0}), "0  ",
         [](ISerialStream& is) {
             // Starts non-empty so that reading a length of zero must clear the old content. The
             // text form has two spaces: one ends the length, the other ends the empty content.
             std::string s = "x";
             is.read(s);
             EXPECT_EQ(s, "");
         }},
        {"compact string", [](OSerialStream& os) { os.writeCompact("abc"); },
         bytes({3, 0, 0, 0, 0x61, 0x62, 0x63}), "3 abc ",
         [](ISerialStream& is) {
             // The compact form differs from the plain one just in binary, with one byte per
             // character after the length. The text is the same for both.
             std::string s;
             is.readCompact(s);
             EXPECT_EQ(s, "abc");
         }},
        {"string of separators and hashes",
         [](OSerialStream& os) { os.write(std::string(" #a\n\r b")), os.write(7); },
         bytes({7, 0, 0,    0, 0x20, 0, 0,    0, 0x23, 0, 0,    0, 0x61, 0, 0, 0, 0x0A, 0,
                0, 0, 0x0D, 0, 0,    0, 0x20, 0, 0,    0, 0x62, 0, 0,    0, 7, 0, 0,    0}),
         "7  #a\n\r b 7 ",
         [](ISerialStream& is) {
             // The length prefix, not a separator, ends a string in text, so spaces, '#' and line
             // breaks count as content. The 7 after it shows that the reader stops right behind
             // the last character.
             std::string s;
             int i;
             is.read(s), is.read(i);
             EXPECT_EQ(s, " #a\n\r b");
             EXPECT_EQ(i, 7);
         }},
        {"comments",
         [](OSerialStream& os) { os.addComment("class"), os.write(1), os.addComment(""), os.write(2); },
         bytes({1, 0, 0, 0, 2, 0, 0, 0}), "# class\n1 \n2 ",
         [](ISerialStream& is) {
             // Comments add nothing to the binary output. In text an empty comment is a bare line
             // break, and the reader skips both kinds on its way to the next value.
             int a, b;
             is.read(a), is.read(b);
             EXPECT_EQ(a, 1);
             EXPECT_EQ(b, 2);
         }},
        {"separator and hash characters",
         [](OSerialStream& os) {
             // A lone character that the text reader would take for a separator or a comment is
             // written as \x and two hex digits, such as \x20 for a space. Without that, skipping
             // ahead to the next token would lose it.
             for (char c : std::string(" \t\n\v\f\r#"))
                 os.write(c);
             os.write(static_cast<unsigned char>('#'));
             // A backslash stays a single backslash, so the reader has to tell this one-character
             // token from the start of an escape.
             os.write('\\');
             os.write(5);
         },
         bytes({0x20, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x23, 0x23, 0x5C, 5, 0, 0, 0}),
         "\\x20 \\x09 \\x0A \\x0B \\x0C \\x0D \\x23 \\x23 \\ 5 ",
         [](ISerialStream& is) {
             for (char expected : std::string(" \t\n\v\f\r#")) {
                 char c;
                 is.read(c);
                 EXPECT_EQ(c, expected);
             }
             unsigned char u;
             char b;
             int i;
             is.read(u), is.read(b), is.read(i);
             EXPECT_EQ(u, '#');
             EXPECT_EQ(b, '\\');
             EXPECT_EQ(i, 5);
         }},
    };
}

TEST(SerialStream, EncodesAndReadsBackEveryValueKind) {
    // Each output must agree with the same expected bytes, and each input then reads from those
    // expected bytes, so a mistake shared by a writer and its reader can't cancel out.
    for (const EncodingCase& c : encodingCases()) {
        SCOPED_TRACE(c.name);
        SerialByteVector out;
        OSerialBinaryMemoryStream mem(out);
        c.write(mem);
        EXPECT_EQ(out, c.binary);

        OSerialBinaryCountStream counter;
        c.write(counter);
        EXPECT_EQ(counter.getCount(), c.binary.size());

        std::ostringstream fileOut;
        {
            // The inner scope ends the stream's life before the result is examined. With buffering
            // on, short output reaches fileOut only when the stream is destroyed.
            OSerialBinaryFileStream file(fileOut, u"x.kvnbin", true);
            c.write(file);
        }
        // Built from iterators because the data contains zero bytes, at which a C string would
        // end.
        EXPECT_EQ(fileOut.str(), std::string(c.binary.begin(), c.binary.end()));

        std::vector<unsigned char> raw(c.binary.size());
        // The buffer has exactly the expected size, so a write that is too long fails and one that
        // is too short leaves a remainder.
        OSerialBinaryByteStream byteOut(raw.data(), raw.size());
        c.write(byteOut);
        EXPECT_EQ(byteOut.remaining(), 0u);
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), c.binary.begin()));

        std::string text = textOf(c.write);
        EXPECT_EQ(text, c.text);

        ISerialBinaryMemoryStream memIn(c.binary);
        c.readAndCheck(memIn);
        // Checks that the read consumed all the data, which the values alone would not show.
        EXPECT_EQ(memIn.position(), c.binary.size());

        ISerialBinaryByteStream byteIn(c.binary.data(), static_cast<int>(c.binary.size()));
        c.readAndCheck(byteIn);
        EXPECT_EQ(byteIn.remainingBound(), 0u);

        std::istringstream fileIn(std::string(c.binary.begin(), c.binary.end()));
        ISerialBinaryFileStream file(fileIn, u"x.kvnbin");
        c.readAndCheck(file);
        EXPECT_EQ(file.remainingBound(), 0u);

        std::istringstream textIn(text + "\n");
        ISerialTextStream textReader(textIn);
        c.readAndCheck(textReader);
    }
}

// Formatting is taken from the ostream that the caller set up, so precision matters: three digits
// follow the point in scientific notation, giving 1.235e+03. Code that needs exact values back
// must set a sufficient precision first.
TEST(SerialStream, TextUsesTheStreamsFormattingInTheCLocale) {
    std::ostringstream out;
    out.precision(3);
    out.setf(std::ios::scientific, std::ios::floatfield);
    OSerialTextStream os(out);
    os.write(1234.5678);
    os.write(1234.5678f);
    os.write(123456789);
    EXPECT_EQ(out.str(), "1.235e+03 1.235e+03 123456789 ");
}

TEST(SerialStream, TextReaderAcceptsCommentsBlankLinesAndCrlf) {
    // The tokens in turn are +12, -3.5e2, 1x, 01, 2 and abc, with comments, empty lines and CR LF
    // ends between them to be skipped.
    std::istringstream in("# header\r\n\r\n  +12\t# trailing comment\r\n\r\n-3.5e2 1x 01 2 abc\r\n");
    ISerialTextStream is(in);
    int a;
    double d;
    int prefix;
    bool b;
    is.read(a);
    // lineCount counts the line ends passed so far. Two lie before +12, although the value itself
    // stands on the third line.
    EXPECT_EQ(is.lineCount(), 2);
    is.read(d);
    is.read(prefix);
    is.read(b);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(d, -350.0);
    // A number is read from the start of its token, so 1x gives 1 and the x is dropped with the
    // rest. The next read then starts at 01.
    EXPECT_EQ(prefix, 1);
    // A bool is parsed as a number, so the leading zero in 01 does no harm.
    EXPECT_TRUE(b);
    char c;
    is.read(c);
    EXPECT_EQ(c, '2');
    is.read(c);
    EXPECT_EQ(c, 'a'); // the rest of the token is dropped
    // The separator behind a token is consumed along with it. Here this is the last line end,
    // which brings the count to 5.
    EXPECT_EQ(is.lineCount(), 5);
}

TEST(SerialStream, TextStringsKeepLineEndsOfTextModeFiles) {
    // A text-mode writer turned LF into CR LF inside strings; such files read back as LF.
    std::istringstream windows("3 a\r\nb 3 x\r\r\n ");
    ISerialTextStream is(windows);
    // The stored length counts characters after CR LF has been joined to LF: "a\r\nb" is four
    // bytes in the file but fills a length of 3. In "x\r\r\n" only the last CR belongs to the
    // pair, so one CR remains.
    std::string first, second;
    is.read(first);
    is.read(second);
    EXPECT_EQ(first, "a\nb");
    EXPECT_EQ(second, "x\r\n");

    struct Case {
        const char* text;
        // The writer puts an extra CR before each CR LF pair to survive that joining, while a lone
        // LF or CR is written as it is. So "\r\r\n" becomes three CRs and an LF, but its length is
        // still given as 3.
        const char* written;
    } cases[] = {{"a\nb", "3 a\nb "}, {"x\r\n", "3 x\r\r\n "}, {"\r", "1 \r "}, {"\r\r\n", "3 \r\r\r\n "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        std::ostringstream out;
        OSerialTextStream os(out);
        os.write(std::string(c.text));
        EXPECT_EQ(out.str(), c.written);
        std::istringstream in(out.str());
        ISerialTextStream back(in);
        std::string read;
        back.read(read);
        EXPECT_EQ(read, c.text);
    }
}

TEST(SerialStream, TextReaderFailuresCarryTheLineNumber) {
    struct Case {
        const char* name;
        const char* input;
        std::function<void(ISerialStream&)> read;
        // Counted from 1, so it is one more than the line ends passed before the failure.
        int line;
    };
    const Case cases[] = {
        {"end of file", "1 2\n3\n",
         [](ISerialStream& is) {
             int v;
             for (int k = 0; k < 4; ++k)
                 is.read(v);
         },
         3},
        {"token after the last value cut", "1\n2",
         [](ISerialStream& is) {
             int v;
             // The final 2 has no separator behind it. The reader can't tell whether more digits
             // were cut off, so it refuses the token instead of returning a possibly shortened
             // number.
             is.read(v), is.read(v);
         },
         2},
        {"not a number", "# c\n\nabc ",
         [](ISerialStream& is) {
             int v;
             // The two lines before the token are counted too. While 1x is accepted for its
             // leading digit, a token with no digit at the start is not.
             is.read(v);
         },
         3},
        {"int overflow", "4294967296 ",
         [](ISerialStream& is) {
             int v;
             // 4294967296 is 2 to the power of 32, which would wrap to 0 if it were merely
             // truncated to 32 bits.
             is.read(v);
         },
         1},
        {"bool other than 0 and 1", "2 ",
         [](ISerialStream& is) {
             bool v;
             is.read(v);
         },
         1},
        {"lower-case nan", "nan ",
         [](ISerialStream& is) {
             double v;
             // Just the spellings that the writer produces are accepted, so lower-case forms fail
             // even though the C library's own parser would take them.
             is.read(v);
         },
         1},
        {"inf spelled by the C library", "inf ",
         [](ISerialStream& is) {
             float v;
             is.read(v);
         },
         1},
        {"negative string length", "\n-1 x ",
         [](ISerialStream& is) {
             std::string s;
             is.read(s);
         },
         2},
        {"string cut short", "6 ab\ncd",
         [](ISerialStream& is) {
             std::string s;
             // Six characters are announced and five follow, counting the line break, which also
             // moves the reported line to 2.
             is.readCompact(s);
         },
         2},
        {"huge string length at the end", "2000000000 ab",
         [](ISerialStream& is) {
             std::string s;
             // A false length must end in the ordinary reading error and not in an attempt to
             // allocate two billion characters.
             is.read(s);
         },
         1},
        {"comment to the end of file", "1 # no more\n# x",
         [](ISerialStream& is) {
             int v;
             // The second read meets a comment that ends with the input instead of a line break.
             // It has to stop there and report the end.
             is.read(v), is.read(v);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        ISerialTextStream is(in);
        auto t = thrown([&] { c.read(is); });
        EXPECT_EQ(t.key, "Error_reading_file");
        EXPECT_EQ(t.file, "serialstream");
        EXPECT_EQ(t.param("Line_number"), std::to_string(c.line));
    }
}

// The memory streams take scalars directly and blocks through writeBytes and getBytes; the
// raw-buffer streams take everything through those two. Both must agree byte for byte, also
// where a write meets the end of the vector's room, for every offset of a value against it.
TEST(SerialStream, MemoryStreamScalarsMatchTheBytePathAcrossGrowth) {
    const std::vector<double> block = {0.25, -1e300};
    auto writeAll = [&](OSerialStream& os) {
        // One round writes 8 + 4 + 4 + 8 + 4 + 1 + 1 + 1 = 31 bytes. The odd length shifts the
        // offsets from round to round, so values of each size come to lie across the end of the
        // vector's room.
        for (int k = 0; k < 40; ++k) {
            os.write(k * 0.5);
            os.write(static_cast<float>(k) / 3);
            // Passes the 32-bit maximum at k = 16 and goes on from 0, which is well defined for
            // unsigned values.
            os.write(std::uint32_t{0xFFFFFFF0u} + static_cast<std::uint32_t>(k));
            os.write(std::int64_t{-1} << k);
            os.write(-k);
            os.write(static_cast<unsigned char>(200 + k));
            os.write(static_cast<char>('a' + k % 26));
            os.write(k % 3 == 0);
            // Mixes in the block path for k = 0, 7, 14, 21, 28 and 35, so scalars must continue
            // correctly after a block and the other way round.
            if (k % 7 == 0) os.write(block.data(), block.size());
        }
    };
    // Large enough for everything: 40 rounds of 31 bytes and 6 blocks of 16 bytes make 1336.
    // Anything added to writeAll has to stay within this size.
    std::vector<unsigned char> reference(4096);
    OSerialBinaryByteStream raw(reference.data(), reference.size());
    writeAll(raw);
    // Cuts off the unused tail, so that the size becomes the number of bytes written.
    reference.resize(reference.size() - raw.remaining());

    for (std::size_t room = 0; room <= 16; ++room) {
        SCOPED_TRACE(room);
        SerialByteVector out;
        // Leaves exactly room free bytes behind the three that are put in next. The values 0 to 16
        // cover the first growth at different offsets into the first few values.
        out.reserve(room + 3);
        out.assign({9, 9, 9});
        // The standard lets reserve allocate more than requested. If a library did so, the offsets
        // would no longer be the intended ones, hence the check before going on.
        ASSERT_EQ(out.capacity() - out.size(), room);
        OSerialBinaryMemoryStream os(out);
        writeAll(os);
        ASSERT_EQ(out.size(), reference.size() + 3);
        // The three bytes already there must be kept and the output appended, so the comparison
        // starts behind them.
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), out.begin() + 3));

        ISerialBinaryMemoryStream fast(out);
        ISerialBinaryByteStream slow(out.data(), static_cast<int>(out.size()));
        for (ISerialStream* in : {static_cast<ISerialStream*>(&fast), static_cast<ISerialStream*>(&slow)}) {
            char skipped[3];
            // Moves both readers past the three leading bytes that writeAll did not write.
            for (char& c : skipped) in->read(c);
        }
        for (int k = 0; k < 40; ++k) {
            double d[2];
            float f[2];
            std::uint32_t u[2];
            std::int64_t l[2];
            int i[2];
            unsigned char b[2];
            char c[2];
            bool t[2];
            ISerialStream* ins[] = {&fast, &slow};
            for (int j = 0; j < 2; ++j) {
                // The reads must follow the order and types of writeAll exactly. The formats hold
                // no type marks, so a mismatch would shift everything after it.
                ins[j]->read(d[j]), ins[j]->read(f[j]), ins[j]->read(u[j]), ins[j]->read(l[j]);
                ins[j]->read(i[j]), ins[j]->read(b[j]), ins[j]->read(c[j]), ins[j]->read(t[j]);
                if (k % 7 == 0) {
                    double got[2];
                    ins[j]->read(got, 2);
                    EXPECT_EQ(got[1], block[1]);
                }
            }
            // The double, the int64, the int and the bool are compared with the formula that wrote
            // them. The other four are compared between the two readers only.
            EXPECT_EQ(d[0], k * 0.5);
            EXPECT_EQ(d[0], d[1]);
            EXPECT_EQ(f[0], f[1]);
            EXPECT_EQ(u[0], u[1]);
            EXPECT_EQ(l[0], std::int64_t{-1} << k);
            EXPECT_EQ(l[0], l[1]);
            EXPECT_EQ(i[0], -k);
            EXPECT_EQ(i[0], i[1]);
            EXPECT_EQ(b[0], b[1]);
            EXPECT_EQ(c[0], c[1]);
            EXPECT_EQ(t[0], k % 3 == 0);
            EXPECT_EQ(t[0], t[1]);
        }
        EXPECT_EQ(fast.remainingBound(), 0u);
        EXPECT_EQ(slow.remainingBound(), 0u);
    }
}

TEST(SerialStream, MemoryStreamFailsAtTheEndAndKeepsItsPosition) {
    SerialByteVector data = bytes({1, 0, 0, 0, 2, 0});
    ISerialBinaryMemoryStream is(data);
    int v;
    is.read(v);
    // Two bytes are left and four are needed. The read must fail as a whole, without consuming
    // those two.
    auto t = thrown([&] { is.read(v); });
    EXPECT_EQ(t.key, "End_of_file_reached");
    // Ties the constant to the key that is really thrown, so that neither can be changed alone.
    EXPECT_EQ(t.key, c_endOfFileReached);
    EXPECT_EQ(t.file, "serialstream");
    // This is the size of the read that failed, not the number of bytes left.
    EXPECT_EQ(t.param("File_block_size"), "4");
    EXPECT_EQ(is.position(), 4u);
    unsigned char b;
    is.read(b);
    EXPECT_EQ(b, 2);
}

TEST(SerialStream, ByteStreamFailsWhenTooFewBytesRemain) {
    const unsigned char data[] = {7, 0, 0, 0, 9};
    ISerialBinaryByteStream is(data, 5);
    int v;
    is.read(v);
    // This reader reports running out of data with the general reading error, unlike the memory
    // and file streams, which name the end of the file. It too keeps its position, so the last
    // byte can still be read.
    EXPECT_EQ(thrown([&] { is.read(v); }).key, "Error_reading_file");
    char c;
    is.read(c);
    EXPECT_EQ(c, 9);
    // A negative size must count as no data at all. Turned into an unsigned number it would look
    // like an enormous buffer.
    ISerialBinaryByteStream negative(data, -3);
    EXPECT_EQ(thrown([&] { negative.read(c); }).key, "Error_reading_file");
}

TEST(SerialStream, FileStreamFailures) {
    std::istringstream shortIn(std::string("\x01\x02", 2));
    ISerialBinaryFileStream is(shortIn, u"short.kvnbin");
    int v;
    auto t = thrown([&] { is.read(v); });
    EXPECT_EQ(t.key, "End_of_file_reached");
    EXPECT_EQ(t.param("File_block_size"), "4");

    std::istringstream badIn("abcd");
    // A stream that is broken, as opposed to one that has run out, is reported with a different
    // key, although four bytes would be there.
    badIn.setstate(std::ios::badbit);
    ISerialBinaryFileStream bad(badIn, u"bad.kvnbin");
    EXPECT_EQ(thrown([&] { bad.read(v); }).key, "Error_reading_file");
}

TEST(SerialStream, FileStreamSeeksAndTells) {
    // The length is given explicitly because the literal contains zero bytes.
    std::istringstream in(std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8));
    ISerialBinaryFileStream is(in, u"p/a.kvnbin");
    EXPECT_EQ(is.getFilepath(), u"p/a.kvnbin");
    int v;
    is.read(v);
    EXPECT_EQ(is.tellg(), 4);
    EXPECT_EQ(is.remainingBound(), 4u);
    is.seekg(0);
    // The bound follows the position, so seeking back makes the full 8 bytes available again.
    EXPECT_EQ(is.remainingBound(), 8u);
    is.read(v);
    EXPECT_EQ(v, 1);
    is.seekg(4);
    is.read(v);
    EXPECT_EQ(v, 2);
}

TEST(SerialStream, BinaryStringLengthsAreCheckedBeforeSizing) {
    struct Case {
        const char* name;
        SerialByteVector data;
        // Selects readCompact, with one byte per character, instead of read, with four.
        bool compact;
        const char* key;
    };
    const Case cases[] = {
        {"negative length", bytes({0xFF, 0xFF, 0xFF, 0xFF}), false, "Error_reading_file"},
        {"negative compact length", bytes({0xFE, 0xFF, 0xFF, 0xFF}), true, "Error_reading_file"},
        {"length beyond the data", bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x61, 0, 0, 0}), false,
         "End_of_file_reached"},
        {"compact length beyond the data", bytes({4, 0, 0, 0, 0x61, 0x62, 0x63}), true,
         "End_of_file_reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string s;
        ISerialBinaryMemoryStream mem(c.data);
        EXPECT_EQ(thrown([&] { c.compact ? mem.readCompact(s) : mem.read(s); }).key, c.key);
        std::istringstream in(std::string(c.data.begin(), c.data.end()));
        ISerialBinaryFileStream file(in, u"f");
        EXPECT_EQ(thrown([&] { c.compact ? file.readCompact(s) : file.read(s); }).key, c.key);
        // Neither reader may have resized the string before finding that the length can't be
        // right.
        EXPECT_TRUE(s.empty());
    }
}

// Serves bytes from memory without telling how many remain, as a pipe does.
class UnsizedStream : public ISerialBinaryStream {
public:
    // Members are initialized in the order of their declaration, so data_ must stay declared
    // before inner_, which is built from it.
    explicit UnsizedStream(SerialByteVector data) : data_(std::move(data)), inner_(data_) {}
    // Only the reading itself is passed on. Questions about the remaining size are left to the
    // base class, which is what makes this stream count as unbounded.
    void getBytes(unsigned char* out, std::uint64_t count) override { inner_.getBytes(out, count); }

private:
    SerialByteVector data_;
    ISerialBinaryMemoryStream inner_;
};

// Each value takes four bytes. In the tests below the first one serves as the count and the rest
// as elements.
SerialByteVector intsOf(const std::vector<int>& values) {
    SerialByteVector data;
    OSerialBinaryMemoryStream os(data);
    for (int v : values)
        os.write(v);
    return data;
}

TEST(SerialStream, CheckedCountReaderComparesTheCountWithWhatRemains) {
    using qnserial::CountStatus;
    constexpr std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        int count;
        // Need not match the real four-byte elements: 3 elements of 5 bytes ask for 15 where 12
        // remain, which is too large by the smallest step an element size can make.
        std::uint64_t bytesPerElement;
        int trailingInts;
        CountStatus status;
        // Count times element size, 0 for a negative count, and held at the 64-bit maximum if the
        // product would pass it. Four times half the maximum would otherwise wrap to a small
        // number and seem to fit.
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"zero", 0, 8, 0, CountStatus::ok, 0},
        {"exactly what remains", 3, 4, 3, CountStatus::ok, 12},
        {"one byte more than remains", 3, 5, 3, CountStatus::tooLarge, 15},
        {"negative", -1, 4, 3, CountStatus::negative, 0},
        {"most negative", std::numeric_limits<int>::min(), 4, 0, CountStatus::negative, 0},
        {"largest count", std::numeric_limits<int>::max(), 1, 2, CountStatus::tooLarge, 2147483647u},
        {"element size of zero", std::numeric_limits<int>::max(), 0, 0, CountStatus::ok, 0},
        {"product past 64 bits saturates", 4, maxBytes / 2, 0, CountStatus::tooLarge, maxBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces make a vector with the count as its single element. Parentheses would take it
        // as a size, which fails for the negative cases.
        std::vector<int> values{c.count};
        values.resize(1 + static_cast<std::size_t>(c.trailingInts), 7);

        SerialByteVector data = intsOf(values);
        ISerialBinaryMemoryStream sized(data);
        const qnserial::CountRead r = qnserial::readCheckedCount(sized, c.bytesPerElement);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_TRUE(r.bounded);

        // Where the stream cannot tell what remains, only the sign is judged.
        UnsizedStream unsized(intsOf(values));
        const qnserial::CountRead u = qnserial::readCheckedCount(unsized, c.bytesPerElement);
        EXPECT_EQ(u.status, c.count < 0 ? CountStatus::negative : CountStatus::ok);
        // The product is still reported where it can't be compared with anything, so the caller
        // can judge it.
        EXPECT_EQ(u.bytes, c.bytes);
        EXPECT_FALSE(u.bounded);
    }
}

TEST(SerialStream, CountedReadsGrowByOneChunkWhereTheSizeIsUnknown) {
    const int chunk = static_cast<int>(qnserial::c_countChunk);
    // A record of one callback from readCounted: where the piece starts, how many elements it has,
    // and how large the vector was at that moment. The last shows how much was allocated before
    // the data proved to be there.
    struct Call {
        std::size_t first;
        int n;
        std::size_t sizeThen;
    };
    auto readAll = [](ISerialStream& is, std::vector<int>& v, std::vector<Call>& calls) {
        const qnserial::CountRead c = qnserial::readCheckedCount(is, sizeof(int));
        // readCounted sizes the vector and then asks the callback to fill n elements from first
        // on. The callback must index v afresh each time, because growing may have moved its
        // storage.
        qnserial::readCounted(v, c, [&](std::size_t first, int n) {
            calls.push_back({first, n, v.size()});
            is.read(v.data() + first, n);
        });
    };

    // One int for the count and chunk + 5 elements, so the data is just over one chunk long.
    std::vector<int> values(static_cast<std::size_t>(chunk) + 6);
    values[0] = chunk + 5;
    for (std::size_t k = 1; k < values.size(); ++k)
        values[k] = static_cast<int>(k);
    const std::vector<int> expected(values.begin() + 1, values.end());
    {
        UnsizedStream is(intsOf(values));
        // Old content must be replaced and not appended to.
        std::vector<int> v{9, 9};
        std::vector<Call> calls;
        readAll(is, v, calls);
        EXPECT_EQ(v, expected);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].first, 0u);
        EXPECT_EQ(calls[0].n, chunk);
        // At the first call the vector has one chunk and not the full count. The remaining five
        // elements are added only after that chunk has been read.
        EXPECT_EQ(calls[0].sizeThen, static_cast<std::size_t>(chunk));
        EXPECT_EQ(calls[1].first, static_cast<std::size_t>(chunk));
        EXPECT_EQ(calls[1].n, 5);
    }
    {
        SerialByteVector data = intsOf(values);
        ISerialBinaryMemoryStream is(data);
        std::vector<int> v;
        std::vector<Call> calls;
        readAll(is, v, calls);
        EXPECT_EQ(v, expected);
        ASSERT_EQ(calls.size(), 1u);
        // When the stream knows its size, the count has already been checked against it, so a
        // single read of the full length is enough.
        EXPECT_EQ(calls[0].n, chunk + 5);
    }
    {
        // A count that the data does not back costs one chunk before the read fails.
        UnsizedStream is(intsOf({std::numeric_limits<int>::max(), 1, 2}));
        std::vector<int> v;
        std::vector<Call> calls;
        // The count claims over two billion ints and two follow. The first chunk already fails,
        // and no second call is made.
        EXPECT_EQ(thrown([&] { readAll(is, v, calls); }).key, "End_of_file_reached");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].sizeThen, static_cast<std::size_t>(chunk));
    }
    {
        // A refused count leaves the target empty and reads nothing.
        UnsizedStream is(intsOf({-4, 1}));
        std::vector<int> v{1, 2, 3};
        std::vector<Call> calls;
        // No exception is thrown for a negative count, so callers have to look at the status
        // themselves to tell it from an empty list.
        readAll(is, v, calls);
        EXPECT_TRUE(v.empty());
        EXPECT_TRUE(calls.empty());
    }
}

// An unsized stream that estimates what remains, as a Java stream over a file does.
class HintedStream : public UnsizedStream {
public:
    // The hint is in bytes and independent of the data, so a test can make it too small or too
    // large.
    HintedStream(SerialByteVector data, std::uint64_t hint) : UnsizedStream(std::move(data)), hint_(hint) {}
    std::uint64_t sizeHint() const override { return hint_; }

private:
    std::uint64_t hint_;
};

TEST(SerialStream, CountedReadsReserveWhatTheSizeHintBacksOnce) {
    const int chunk = static_cast<int>(qnserial::c_countChunk);
    // Makes four pieces, three full chunks and one of five elements.
    const int count = 3 * chunk + 5;
    std::vector<int> values(static_cast<std::size_t>(count) + 1);
    values[0] = count;
    for (std::size_t k = 1; k < values.size(); ++k)
        values[k] = static_cast<int>(3 * k);
    const std::vector<int> expected(values.begin() + 1, values.end());
    struct Case {
        const char* name;
        std::uint64_t hint;
        std::size_t reserved;  // the capacity after the first chunk
    };
    // The hint that matches the data precisely. A larger one must not reserve beyond the count, a
    // smaller one reserves what it covers, and none at all leaves the first chunk.
    const std::uint64_t exact = static_cast<std::uint64_t>(count) * sizeof(int);
    const Case cases[] = {
        {"exact", exact, static_cast<std::size_t>(count)},
        {"larger than the count", 10 * exact, static_cast<std::size_t>(count)},
        {"two chunks", 2 * static_cast<std::uint64_t>(chunk) * sizeof(int), 2 * static_cast<std::size_t>(chunk)},
        {"none", 0, static_cast<std::size_t>(chunk)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HintedStream is(intsOf(values), c.hint);
        const qnserial::CountRead r = qnserial::readCheckedCount(is, sizeof(int));
        // A hint is only an estimate, so it must not make the count pass as checked.
        EXPECT_FALSE(r.bounded);
        std::vector<int> v{4, 4};
        std::vector<std::size_t> capacities;
        qnserial::readCounted(v, r, [&](std::size_t first, int n) {
            // Taken inside the callback, so the first entry shows what was reserved before any
            // element was read.
            capacities.push_back(v.capacity());
            is.read(v.data() + first, n);
        });
        EXPECT_EQ(v, expected);
        // The hint affects the reserved capacity alone. Reading still goes chunk by chunk in each
        // case.
        ASSERT_EQ(capacities.size(), 4u);
        EXPECT_EQ(capacities[0], c.reserved);
    }
    {
        // A count beyond the data still fails at the end, having reserved no more than the hint.
        HintedStream is(intsOf({std::numeric_limits<int>::max(), 1, 2}), 4u * chunk);
        const qnserial::CountRead r = qnserial::readCheckedCount(is, sizeof(int));
        std::vector<int> v;
        EXPECT_EQ(thrown([&] {
                      qnserial::readCounted(v, r, [&](std::size_t first, int n) { is.read(v.data() + first, n); });
                  }).key,
                  "End_of_file_reached");
        // The hint of 4 * chunk bytes covers one chunk of ints, so the false count causes no
        // larger allocation.
        EXPECT_LE(v.capacity(), static_cast<std::size_t>(chunk));
    }
}

TEST(SerialStream, BufferedFileOutputFlushesWhenTheBufferWouldFill) {
    const std::vector<unsigned char> block(1024, 0x5A);
    std::ostringstream out;
    {
        OSerialBinaryFileStream os(out, u"f", true);
        os.writeBytes(block.data(), 1000);
        EXPECT_EQ(out.str().size(), 0u);
        // 1023 bytes are now held back. One more reaches 1024, at which everything is passed on.
        os.writeBytes(block.data(), 23);
        EXPECT_EQ(out.str().size(), 0u);
        os.writeBytes(block.data(), 1);
        EXPECT_EQ(out.str().size(), 1024u);
        os.writeBytes(block.data(), 1000);
        // 1000 and 24 fill the buffer again, which shows that its fill level restarted from zero
        // after the first time.
        os.writeBytes(block.data(), 24);
        EXPECT_EQ(out.str().size(), 2048u);
        os.writeBytes(block.data(), 5);
        EXPECT_EQ(out.str().size(), 2048u);
    }
    // The last five bytes arrive when the stream is destroyed, so the output is incomplete for as
    // long as it lives.
    EXPECT_EQ(out.str().size(), 2053u);

    std::ostringstream direct;
    OSerialBinaryFileStream unbuffered(direct, u"f", false);
    // Without buffering the bytes arrive at once, while the stream still exists.
    unbuffered.write(3);
    EXPECT_EQ(direct.str(), std::string("\x03\x00\x00\x00", 4));
}

TEST(SerialStream, CloseWritesOutAndClosesAFile) {
    std::string path = std::string(TV_TEST_BINARY_DIR) + "/serialstream_close.bin";
    std::ofstream file(path, std::ios::binary);
    OSerialBinaryFileStream os(file, u"serialstream_close.bin", true);
    os.write(std::int64_t{42});
    // Eight bytes are far below the buffer's limit, so close has to write them out before it
    // closes the underlying file.
    os.close();
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(file.fail());
    std::ifstream in(path, std::ios::binary);
    ISerialBinaryFileStream is(in, u"serialstream_close.bin");
    std::int64_t v;
    is.read(v);
    EXPECT_EQ(v, 42);
    std::remove(path.c_str());
}

TEST(SerialStream, ByteOutputRefusesToPassItsEnd) {
    // The stream is told of five bytes only. The sixth holds a mark that shows any write past the
    // end.
    unsigned char buffer[6] = {0, 0, 0, 0, 0, 0xAA};
    OSerialBinaryByteStream os(buffer, 5);
    os.write(1);
    // One byte is left and eight are needed. The write is refused as a whole, so buffer[4] stays 0
    // and can still take the single character below.
    auto t = thrown([&] { os.write(std::int64_t{2}); });
    EXPECT_EQ(t.key, "Error_writing_file");
    EXPECT_EQ(t.param("File_block_size"), "8");
    EXPECT_EQ(buffer[4], 0);
    os.write('z');
    EXPECT_EQ(buffer[4], 'z');
    EXPECT_EQ(buffer[5], 0xAA);
    EXPECT_EQ(thrown([&] { os.write(false); }).key, "Error_writing_file");
}

TEST(SerialStream, CopiesWriteToTheSameSink) {
    SerialByteVector out;
    OSerialBinaryMemoryStream a(out);
    // A copy refers to the same vector instead of getting its own, so output from both appears
    // there in the order of the calls.
    OSerialBinaryMemoryStream b(a);
    a.write('a');
    b.write('b');
    EXPECT_EQ(out, bytes({'a', 'b'}));
    std::ostringstream text;
    OSerialTextStream t(text);
    OSerialTextStream u(t);
    t.write(1);
    u.write(2);
    EXPECT_EQ(text.str(), "1 2 ");
}

} // namespace
