// Tests of qnbase::UString: conversions, indexing and code-point iteration.
#include "ustring.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "catchexception.h"
#include "exception.h"

using qnbase::UString;

namespace {

// Built from pointer and unit count, not up to a terminator, so zero units and unpaired surrogates
// inside the text take part in every comparison made through this helper.
std::u16string unitsOf(const UString& s) {
    return std::u16string(s.utf16Str(), static_cast<std::size_t>(s.getNoOfCodeUnits()));
}

// Goes through assign() with an explicit count because that keeps the units as given. The
// constructor from a char16_t pointer would replace unpaired leads, and tests of raw surrogates
// and embedded zeros need them intact.
UString fromUnits(const std::u16string& units) {
    UString s;
    s.assign(units.data(), units.size());
    return s;
}

// The string is returned even when decoding reports false, so callers can check the replacement
// characters as well as the result. Pass a flag to receive that result.
UString fromUtf8(const std::string& bytes, bool* flag = nullptr) {
    UString s;
    bool ok = s.initUtf8(bytes);
    if (flag) *flag = ok;
    return s;
}

// The iterator's conversion to bool ends the loop. It turns false past the last code point and
// also on a zero code point, so anything after an embedded zero is not collected.
std::vector<std::uint32_t> walkForward(const UString& s) {
    std::vector<std::uint32_t> out;
    for (auto it = s.begin(); it; it.next()) out.push_back(*it);
    return out;
}

// prev() has to run before the first read: it both steps onto the last code point and returns
// false once there is nothing further back, which also covers an empty string.
std::vector<std::uint32_t> walkBackward(const UString& s) {
    std::vector<std::uint32_t> out;
    for (auto it = s.end(); it.prev();) out.push_back(*it);
    return out;
}

// Checks the file name as well as the message, so an index error raised by some other module does
// not satisfy the test.
void expectIndexError(const std::function<void()>& f) {
    const qnbase::Exception e = expectException(f);
    EXPECT_EQ(e.getMessage(0), "Index_out_of_range");
    EXPECT_EQ(e.getFile(0), "ustring");
}

}  // namespace

TEST(UString, DefaultIsEmpty) {
    UString s;
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.getNoOfCodeUnits(), 0);
    // The buffer must be readable and zero-terminated even when nothing was ever stored.
    EXPECT_EQ(s.utf16Str()[0], 0);
    EXPECT_FALSE(s.begin());
    EXPECT_FALSE(s.end());
    auto it = s.end();
    EXPECT_FALSE(it.prev());
    EXPECT_FALSE(it.next());
    EXPECT_EQ(it.peek(), 0u);
    std::string out = "junk";
    EXPECT_TRUE(s.getUtf8Str(out));
    // The encoding of an empty string is one NUL byte, not zero bytes: getUtf8Str() counts its
    // terminator in the size of the output and replaces the old content.
    EXPECT_EQ(out, std::string(1, '\0'));
}

TEST(UString, EightBitTextIsAscii) {
    // A byte above 0x7F is not taken as Latin-1: 0xE9 becomes U+FFFD, not U+00E9.
    EXPECT_EQ(unitsOf(UString("h\xE9llo")), (std::u16string{0x68, 0xFFFD, 0x6C, 0x6C, 0x6F}));
    // The std::string has five bytes, but reading ends at the embedded NUL, which leaves two
    // units.
    EXPECT_EQ(unitsOf(UString(std::string("ab\0cd", 5))), u"ab");
    EXPECT_EQ(unitsOf(UString(static_cast<const char*>(nullptr))), u"");
}

TEST(UString, Utf8DecodingTable) {
    // Units and result are listed separately because neither follows from the other: a lone C1
    // byte and a lone 80 byte both give U+FFFD, the first with true and the second with false.
    struct Case {
        std::string bytes;
        std::u16string units;
        bool ok;
    };
    // A cut sequence gives one U+FFFD and the byte that broke it is decoded afresh: F0 9F 98 41
    // becomes FFFD, 0041. A complete one such as E2 82 AC gives (2 << 12) | (2 << 6) | 0x2C =
    // 0x20AC.
    const Case cases[] = {
        {"h\xE9llo", {0x68, 0xFFFD, 0x6C, 0x6C, 0x6F}, false},
        {"\xC3\xA9", {0xE9}, true},
        {"\xC0\x80", {0xFFFD, 0xFFFD}, false},
        {"\xC1", {0xFFFD}, true},
        {"\xF5", {0xFFFD}, true},
        {"\xF8", {0xFFFD}, false},
        {"\x80", {0xFFFD}, false},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, true},
        {"\xF0\x9F\x98\x41", {0xFFFD, 0x41}, false},
        {"\xF0\x9F", {0xFFFD}, false},
        {"\xE2\x82", {0xFFFD}, false},
        {"\xE2\x82\xAC", {0x20AC}, true},
        {"\xED\xA0\x80", {0xD800}, true},
        {"\xE0\x80\x80", {0x0000}, true},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, true},
        {"\xF4\x90\x80\x80", {0xFFFD}, false},
        {"\xF7\xBF\xBF\xBF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, false},
        {"", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // Starts as the opposite of the expected result, so a flag that is never written fails the
        // case.
        bool ok = !c.ok;
        UString s = fromUtf8(c.bytes, &ok);
        EXPECT_EQ(unitsOf(s), c.units);
        EXPECT_EQ(ok, c.ok);
        // The constructor from unsigned bytes has no way to report a bad sequence, but must
        // produce the same units as initUtf8(). The cast selects that overload.
        EXPECT_EQ(unitsOf(UString(reinterpret_cast<const unsigned char*>(c.bytes.c_str()))), c.units);
    }
    // The table above shows that these bytes store one zero unit, yet length() is 0. Use
    // getNoOfCodeUnits() to learn how much is stored.
    EXPECT_EQ(fromUtf8("\xE0\x80\x80").length(), 0);
    // Bytes after a NUL in an 8-bit string are not read.
    EXPECT_EQ(unitsOf(fromUtf8(std::string("a\0b", 3))), u"a");
}

TEST(UString, Utf8RoundTripAcrossAsciiRuns) {
    // ASCII runs of every length around the block sizes, each followed by a non-ASCII code
    // point of another encoded width, so that every boundary meets every sequence length.
    const std::uint32_t wide[] = {0xE9, 0x20AC, 0x1F600, 0x7FF, 0xFFFD};
    std::u32string text;
    for (int run = 0; run < 40; ++run) {
        // The first letter shifts with the run length, so text copied from the wrong offset is
        // noticed. Run 3, for example, is "def" followed by U+07FF.
        for (int k = 0; k < run; ++k) text.push_back(static_cast<char32_t>('a' + (k + run) % 26));
        text.push_back(wide[run % 5]);
    }
    text += U"tail without anything else";
    UString original(text.c_str());
    std::string utf8;
    ASSERT_TRUE(original.getUtf8Str(utf8));
    // The terminator is part of the output. Decoding stops at it, so it adds no unit to the string
    // read back.
    ASSERT_EQ(utf8.back(), '\0');
    bool ok = false;
    UString back = fromUtf8(utf8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(unitsOf(back), unitsOf(original));
    // length() counts code points: 780 run letters, 40 wide ones and a tail of 26 make 846. The
    // eight U+1F600 take two units each, so there are 854 code units.
    EXPECT_EQ(back.length(), static_cast<std::int32_t>(text.size()));

    // Reusing the output of a longer text must leave exactly the new encoding.
    UString shorter("abc");
    EXPECT_TRUE(shorter.getUtf8Str(utf8));
    // The size of 4 takes in the literal's own terminator.
    EXPECT_EQ(utf8, std::string("abc", 4));
    // Decoding into a string that held a longer text.
    EXPECT_TRUE(back.initUtf8("xy"));
    EXPECT_EQ(unitsOf(back), u"xy");
}

TEST(UString, Utf16ConstructorReplacesUnpairedLeads) {
    struct Case {
        std::u16string in;
        std::u16string units;
    };
    // An unpaired lead swallows the unit after it, and both become one U+FFFD. In D800 D800 DC00
    // the second D800 is swallowed that way, which leaves DC00 alone, and a lone trail is kept.
    const Case cases[] = {
        {{0xD800, 0x41}, {0xFFFD}},
        {{0xD800}, {0xFFFD}},
        {{0xDC00}, {0xDC00}},
        {{0x41, 0xD83D, 0xDE00, 0x42}, {0x41, 0xD83D, 0xDE00, 0x42}},
        {{0xD800, 0xD800, 0xDC00}, {0xFFFD, 0xDC00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(unitsOf(UString(c.in.c_str())), c.units);
    }
}

TEST(UString, Utf32Constructor) {
    struct Case {
        std::u32string in;
        std::u16string units;
    };
    // A leading U+FEFF is kept as text, not dropped as a byte order mark. U+10FFFF is the highest
    // value that is not replaced: less 0x10000 it is 0xFFFFF, whose halves of ten bits give DBFF
    // and DFFF.
    const Case cases[] = {
        {{0xD800}, {0xFFFD}},
        {{0xFEFF, 0xFFFD}, {0xFEFF, 0xFFFD}},
        {{0x1F600}, {0xD83D, 0xDE00}},
        {{0x10FFFF}, {0xDBFF, 0xDFFF}},
        {{0x110000, 0x41}, {0xFFFD, 0x41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.units)));
        EXPECT_EQ(unitsOf(UString(c.in.c_str())), c.units);
    }
}

TEST(UString, Utf8EncodingTable) {
    struct Case {
        std::u16string units;
        std::string bytes;
        bool ok;
    };
    // An unpaired lead ends the encoding: what came before it stays, the terminator is still
    // written and the result is false. A lone trail is encoded as three bytes and accepted. The
    // byte strings need explicit sizes because they contain NULs.
    const Case cases[] = {
        {{0x41, 0xD83D, 0xDE00}, std::string("A\xF0\x9F\x98\x80\0", 6), true},
        {{0x41, 0xD800}, std::string("A\0", 2), false},
        {{0xD800, 0x41}, std::string("\0", 1), false},
        {{0xDC00}, std::string("\xED\xB0\x80\0", 4), true},
        {{0xE9, 0x7FF, 0x800, 0xFFFF}, std::string("\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\0", 11), true},
        {{0x41, 0x00, 0x42}, std::string("A\0B\0", 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.units));
        // Longer than any expected output, so leftover bytes of the old content would show.
        std::string out = "previous content that is longer";
        EXPECT_EQ(fromUnits(c.units).getUtf8Str(out), c.ok);
        EXPECT_EQ(out, c.bytes);
    }
}

// The encoder takes blocks of units in wide steps and the rest one by one: strings of every
// sequence length, with pairs, lone surrogates and NULs placed across block edges, must give
// the bytes of a plain encoder that takes one code point at a time.
TEST(UString, Utf8EncodingAcrossBlocks) {
    auto reference = [](const std::u16string& units, std::string& out) {
        out.clear();
        bool ok = true;
        for (std::size_t i = 0; i < units.size(); ++i) {
            std::uint32_t c = units[i];
            // Only leads are tested here. A lone trail falls through to the three-byte branch
            // below, in line with the encoding table.
            if (c >= 0xD800 && c < 0xDC00) {
                if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
                    ok = false;
                    break;
                }
                // The increment consumes the trail as well. For D83D DE00 this is 0x10000 + (0x3D
                // << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                // U+1F600 gives F0, 9F, 98, 80 here.
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        // Reached after a break too, so a failed encoding is also terminated.
        out += '\0';
        return ok;
    };
    // Holds the first and last values of the encoded lengths, the neighbours of the surrogate
    // range (D7FF and E000), and leads and trails that can end up unpaired.
    const char16_t alphabet[] = {0x00, 0x41, 0x7F, 0x80, 0xE9, 0x3B1, 0x7FF, 0x800, 0x6709,
                                 0xD7FF, 0xE000, 0xFFFF, 0xD83D, 0xDE00, 0xDBFF, 0xDC00};
    // A fixed seed gives the same texts on every run, so a failing round can be repeated. The
    // arithmetic wraps modulo 2^32, which is well defined for unsigned values.
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    std::string ours;
    std::string expected;
    for (int round = 0; round < 20000; ++round) {
        // Runs of one unit kind, as words of one script give them, of random lengths.
        std::u16string units;
        std::size_t length = next() % 70;
        while (units.size() < length) {
            // The shift drops the lowest bits of the generator. Without it the index into 16
            // entries would come from the low four bits, which repeat every 16 draws.
            char16_t unit = alphabet[(next() >> 8) % std::size(alphabet)];
            // Mostly adds a whole pair; when the draw is a multiple of 4, control falls through
            // and a run of unpaired leads is added instead.
            if (unit == 0xD83D && next() % 4 != 0) {
                units += u"\xD83D\xDE00";
                continue;
            }
            // The chosen length is a lower bound: a run of up to 12 units may start at 68, so a
            // text can reach 80 units.
            units.append(1 + (next() >> 12) % 12, unit);
        }
        SCOPED_TRACE(testing::PrintToString(units));
        bool expectedOk = reference(units, expected);
        ASSERT_EQ(fromUnits(units).getUtf8Str(ours), expectedOk);
        ASSERT_EQ(ours, expected);
    }
}

// The decoder takes blocks of one- to three-byte sequences in wide steps and everything else
// one sequence at a time: texts of runs of every sequence length, with stray continuation
// bytes, cut sequences and the forms it passes unchecked (an overlong NUL, a surrogate) placed
// across block edges, must give the units of a plain decoder.
TEST(UString, Utf8DecodingAcrossBlocks) {
    struct Piece {
        std::string bytes;
        std::u16string units;
        bool valid;
    };
    // Each piece must decode the same whatever follows it. Cut sequences therefore carry their own
    // "a"; otherwise a following "\x80" piece could complete them. The literals are split because
    // "a" is a hex digit and would join the escape. No piece holds a raw NUL byte, which would end
    // decoding early.
    const Piece pieces[] = {
        {"a", u"a", true},
        {"\x7F", u"\x7F", true},
        {"\xC2\x80", u"\x80", true},
        {"\xC3\xA9", u"\xE9", true},
        {"\xDF\xBF", u"\x7FF", true},
        {"\xCE\xB1", u"\x3B1", true},
        {"\xE6\x9C\x89", u"\x6709", true},
        {"\xEF\xBF\xBF", u"\xFFFF", true},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00", true},
        {"\x80", u"\xFFFD", false},
        {"\xBF", u"\xFFFD", false},
        {"\xC3" "a", u"\xFFFD" "a", false},
        {"\xE6\x9C" "a", u"\xFFFD" "a", false},
        {"\xE6" "a", u"\xFFFD" "a", false},
        {"\xE0\x80\x80", std::u16string(1, u'\0'), true},
        {"\xED\xA0\x80", u"\xD800", true},
        {"\xF0\x9F" "a", u"\xFFFD" "a", false},
    };
    std::uint32_t state = 54321;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        std::u16string expected;
        bool expectedOk = true;
        std::size_t length = next() % 90;
        while (bytes.size() < length) {
            const Piece& piece = pieces[(next() >> 8) % std::size(pieces)];
            for (std::uint32_t k = 1 + (next() >> 12) % 10; k > 0; --k) {
                bytes += piece.bytes;
                expected += piece.units;
            }
            // One invalid piece makes the result false for the whole text, although decoding
            // continues after it.
            expectedOk = expectedOk && piece.valid;
        }
        SCOPED_TRACE(testing::PrintToString(bytes));
        bool ok = false;
        UString s = fromUtf8(bytes, &ok);
        ASSERT_EQ(ok, expectedOk);
        ASSERT_EQ(unitsOf(s), expected);
    }
}

TEST(UString, AsciiForm) {
    struct Case {
        std::u16string units;
        std::string ascii;
        bool ok;
    };
    // Each code point outside ASCII becomes a single "?", so a surrogate pair gives one and not
    // two. Unlike the UTF-8 encoder, this conversion continues after an unpaired lead and adds no
    // terminator to the output.
    const Case cases[] = {
        {u"abc", "abc", true},
        {{0x61, 0xE9, 0x62}, "a?b", false},
        {{0x61, 0xD83D, 0xDE00, 0x62}, "a?b", false},
        {{0xD800, 0x41}, "?A", false},
        {{0xD800}, "?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.units));
        std::string out = "junk";
        EXPECT_EQ(fromUnits(c.units).getAsciiString(out), c.ok);
        EXPECT_EQ(out, c.ascii);
    }
}

TEST(UString, IndexingCountsCodePoints) {
    UString s = fromUnits({0x61, 0xD83D, 0xDE00});
    EXPECT_EQ(s.length(), 2);
    EXPECT_EQ(s.getNoOfCodeUnits(), 3);
    EXPECT_EQ(s.at(0), 0x61u);
    EXPECT_EQ(s.at(1), 0x1F600u);
    EXPECT_EQ(s[1], 0x1F600u);
    auto it = s.pos(1);
    EXPECT_EQ(*it, 0x1F600u);
    // index() counts the code points up to and including the current one, so position 1 gives 2,
    // even though the pair starts at unit 1 and ends at unit 2.
    EXPECT_EQ(it.index(), 2u);
    EXPECT_EQ(s.pos(2), s.end());
    EXPECT_EQ(s.getCodePointForCodeUnitIdx(1), 0x1F600u);
    // Unit 2 is the second half of the pair. Access by unit does not step back to the lead, so the
    // trail comes back alone.
    EXPECT_EQ(s.getCodePointForCodeUnitIdx(2), 0xDE00u);

    expectIndexError([&] { s.at(2); });
    expectIndexError([&] { s.pos(3); });
    expectIndexError([&] { s.getCodePointForCodeUnitIdx(3); });
    expectIndexError([&] { UString(s, 1, 2); });
    expectIndexError([&] { UString(s, 3, 0); });
    // Start plus count wraps around to 0 here, so a range check that simply adds the two would let
    // it pass.
    expectIndexError([&] { UString(s, 1, ~std::uint64_t{0}); });
    expectIndexError([] { UString().at(0); });
}

TEST(UString, Substring) {
    UString s = fromUnits({0x61, 0xD83D, 0xDE00, 0x62});
    // Start and count are in code points: two code points from position 1 are three units, because
    // the first is a pair.
    EXPECT_EQ(unitsOf(UString(s, 1, 2)), (std::u16string{0xD83D, 0xDE00, 0x62}));
    EXPECT_EQ(unitsOf(UString(s, 0, 1)), u"a");
    // A start equal to the length is allowed with a count of zero; a start beyond it is an error
    // even then.
    EXPECT_EQ(unitsOf(UString(s, 3, 0)), u"");
    EXPECT_EQ(UString(s, 3, 0).utf16Str()[0], 0);
}

TEST(UString, EqualityStopsAtFirstZeroUnit) {
    // Units after the first zero are ignored by operator==, so compare through unitsOf() where
    // they matter.
    EXPECT_EQ(fromUnits({0x41, 0, 0x42}), fromUnits({0x41, 0, 0x43}));
    EXPECT_NE(fromUnits({0x41, 0x42}), fromUnits({0x41, 0x43}));
    EXPECT_NE(fromUnits(u"ab"), fromUnits(u"abc"));
    EXPECT_EQ(UString("abc"), fromUnits(u"abc"));
}

TEST(UString, AppendAssignAndCopies) {
    UString s("a");
    s.append(0x1F600u);
    EXPECT_EQ(unitsOf(s), (std::u16string{0x61, 0xD83D, 0xDE00}));
    s += 0x110000u;
    // Values above U+10FFFF are stored as U+FFFD. It is unit 3, after "a" and the two halves of
    // the pair.
    EXPECT_EQ(s.utf16Str()[3], 0xFFFD);

    UString grown;
    for (std::uint32_t c = 'a'; c < 'a' + 20; ++c) grown += c;
    EXPECT_EQ(unitsOf(grown), u"abcdefghijklmnopqrst");

    UString copy(grown);
    UString assigned;
    assigned = grown;
    // The source is cleared before the copies are read, so a copy that depended on its later state
    // would fail.
    grown.clear();
    EXPECT_TRUE(grown.empty());
    EXPECT_EQ(grown.utf16Str()[0], 0);
    EXPECT_EQ(unitsOf(copy), u"abcdefghijklmnopqrst");
    EXPECT_EQ(unitsOf(assigned), u"abcdefghijklmnopqrst");

    // Source and destination are the same buffer, so growing it must not lose the 20 units still
    // to be read.
    copy += copy;
    EXPECT_EQ(copy.getNoOfCodeUnits(), 40);
    EXPECT_EQ(unitsOf(copy).substr(20), u"abcdefghijklmnopqrst");
    copy = copy;
    EXPECT_EQ(copy.getNoOfCodeUnits(), 40);

    // Assigning a range of the string's own units.
    copy.assign(copy.utf16Str() + 37, 3);
    EXPECT_EQ(unitsOf(copy), u"rst");
    copy.assign(u"xyz");
    EXPECT_EQ(unitsOf(copy), u"xyz");

    // The number is a capacity, not content: neither it nor reserve() nor allocate() adds any
    // units.
    UString reserved(2);
    reserved.reserve(100);
    reserved.allocate(200);
    EXPECT_TRUE(reserved.empty());
    EXPECT_EQ(reserved.utf16Str()[0], 0);
    reserved += UString("hello");
    EXPECT_EQ(unitsOf(reserved), u"hello");

    // Sizes whose terminator would wrap around are refused before anything is written.
    EXPECT_THROW(UString(~std::uint64_t{0}), std::bad_alloc);
    EXPECT_THROW(reserved.reserve(~std::uint64_t{0}), std::bad_alloc);
    EXPECT_EQ(unitsOf(reserved), u"hello");
}

TEST(UString, IteratorWalks) {
    UString abc("abc");
    EXPECT_EQ(walkForward(abc), (std::vector<std::uint32_t>{'a', 'b', 'c'}));
    EXPECT_EQ(walkBackward(abc), (std::vector<std::uint32_t>{'c', 'b', 'a'}));

    auto it = abc.begin();
    EXPECT_EQ(*it, 'a');
    EXPECT_EQ(it.index(), 1u);
    EXPECT_EQ(it.peek(), 'b');
    EXPECT_TRUE(it.next());
    EXPECT_TRUE(it.next());
    EXPECT_EQ(*it, 'c');
    EXPECT_FALSE(it.next());
    // Past the last code point the iterator reads as zero, and its conversion to bool is false.
    EXPECT_EQ(*it, 0u);
    EXPECT_FALSE(it);

    UString mixed = fromUnits({0x61, 0xD83D, 0xDE00, 0x62});
    EXPECT_EQ(walkForward(mixed), (std::vector<std::uint32_t>{0x61, 0x1F600, 0x62}));
    EXPECT_EQ(walkBackward(mixed), (std::vector<std::uint32_t>{0x62, 0x1F600, 0x61}));

    // A zero code point ends a forward walk.
    EXPECT_EQ(walkForward(fromUnits({0x61, 0, 0x62})), (std::vector<std::uint32_t>{0x61}));
}

TEST(UString, IteratorComparisons) {
    UString a("abc");
    UString b("abc");
    // Iterators of different strings are unequal and unordered, even at equal positions in equal
    // texts. All four ordering operators return false for them, so a false "<" does not imply
    // ">=".
    EXPECT_NE(a.begin(), b.begin());
    EXPECT_FALSE(a.begin() == b.begin());
    EXPECT_FALSE(a.begin() < b.end());
    EXPECT_FALSE(a.begin() <= b.begin());
    EXPECT_FALSE(a.end() > b.begin());
    EXPECT_FALSE(a.end() >= b.end());
    EXPECT_EQ(a.begin(), a.begin());
    EXPECT_LT(a.begin(), a.end());
    EXPECT_LE(a.end(), a.end());
    EXPECT_GT(a.end(), a.pos(1));

    auto it = a.begin();
    // Assignment takes over the position only; the iterator stays with the string it was made for.
    // That is why it equals a.end() afterwards. Reading it at the end position gives the last code
    // point.
    it = b.end();
    EXPECT_EQ(*it, 'c');
    EXPECT_EQ(it, a.end());
}

TEST(UString, UnpairedSurrogatesAreCodePointsOfTheirOwn) {
    // Raw units keep unpaired surrogates; every walk over them must agree and stay inside.
    struct Case {
        std::u16string units;
        std::vector<std::uint32_t> points;
    };
    // Only a lead directly followed by a trail forms a pair. In DC00 D800 the order is reversed,
    // so both count on their own.
    const Case cases[] = {
        {{0xD800, 0x41}, {0xD800, 0x41}},
        {{0xDC00, 0x41}, {0xDC00, 0x41}},
        {{0x41, 0xD800}, {0x41, 0xD800}},
        {{0xD800, 0xD800, 0x41}, {0xD800, 0xD800, 0x41}},
        {{0xDC00, 0xD800}, {0xDC00, 0xD800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.units));
        UString s = fromUnits(c.units);
        ASSERT_EQ(s.length(), static_cast<std::int32_t>(c.points.size()));
        std::vector<std::uint32_t> viaAt;
        for (std::size_t i = 0; i < c.points.size(); ++i) viaAt.push_back(s.at(i));
        EXPECT_EQ(viaAt, c.points);
        EXPECT_EQ(walkForward(s), c.points);
        EXPECT_EQ(walkBackward(s), std::vector<std::uint32_t>(c.points.rbegin(), c.points.rend()));
        EXPECT_EQ(*s.pos(c.points.size() - 1), c.points.back());
        // The end position has the same index() as the last code point, since there is no further
        // point to count.
        EXPECT_EQ(s.pos(c.points.size()).index(), c.points.size());
        // A substring covering all code points must keep each unit, including the unpaired
        // surrogates.
        EXPECT_EQ(s.getNoOfCodeUnits(), UString(s, 0, c.points.size()).getNoOfCodeUnits());
    }
}
