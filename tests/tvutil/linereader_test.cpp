// Tests of the line readers qnGetline and ReadBuffer.
#include "linereader.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// The string starts with old text so that the last, failing call can be seen to clear it, even
// when the data is empty and no line was read.
std::vector<std::string> allLines(const std::string& data) {
    std::istringstream in(data);
    std::vector<std::string> lines;
    std::string line = "stale";
    while (qnGetline(in, line)) lines.push_back(line);
    EXPECT_EQ(line, "");
    return lines;
}

// One call's result: the text cut to the reported length, and the returned flag, which is true
// when this was the last piece.
struct Gathered {
    std::string text;
    bool end;
};

// Every call of ReadBuffer::qnGetLine over data, with the total of consumed bytes.
std::vector<Gathered> allLinesOfReader(const std::string& data, int bufferSize, std::uint64_t* consumedOut = nullptr) {
    // The guard bounds the loop in case a reader never reports the end. The consumed count is
    // passed on from call to call and so adds up to a total.
    std::istringstream in(data);
    ReadBuffer reader(bufferSize);
    std::vector<Gathered> gathered;
    std::string line;
    std::uint64_t consumed = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        // The start value of -1 exposes a call that does not set the length.
        std::int32_t length = -1;
        const bool end = reader.qnGetLine(in, line, length, consumed);
        EXPECT_GE(length, 0);
        EXPECT_LE(static_cast<std::size_t>(length), line.size());
        // The line may be longer than the reported length, because old characters stay behind the
        // new ones.
        gathered.push_back({line.substr(0, static_cast<std::size_t>(length)), end});
        if (end) break;
    }
    if (consumedOut) *consumedOut = consumed;
    return gathered;
}

TEST(LineReader, QnGetlineEndsLinesAtLfCrAndCrLf) {
    struct Case {
        std::string data;
        std::vector<std::string> lines;
    };
    // CR LF counts as one line end, but LF CR as two, so "a\n\rb" holds an empty line. A line end
    // at the very end of the data opens no further line, and zero bytes are ordinary text.
    const Case cases[] = {
        {"a\r\nb\rc\n", {"a", "b", "c"}},
        {"a\n\n", {"a", ""}},
        {"a", {"a"}},
        {"", {}},
        {"\r", {""}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb\r", {"a", "", "b"}},
        {"x\0y\n\0"s, {"x\0y"s, "\0"s}},
        {"\xC3\xA9\t \n", {"\xC3\xA9\t "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.data));
        EXPECT_EQ(allLines(c.data), c.lines);
    }
}

TEST(LineReader, QnGetlineLeavesStreamStates) {
    std::string line;
    // Text without a line end still counts as a line, although the stream has failed by then; the
    // return value, not the stream state, tells whether a line was read.
    std::istringstream unterminated("a");
    EXPECT_TRUE(qnGetline(unterminated, line));
    EXPECT_TRUE(unterminated.eof() && unterminated.fail());

    // Looking past the CR for an LF meets the end of the data, yet the stream must stay good. Only
    // the next call reports that nothing is left.
    std::istringstream crAtEnd("a\r");
    EXPECT_TRUE(qnGetline(crAtEnd, line));
    EXPECT_TRUE(crAtEnd.good());
    EXPECT_FALSE(qnGetline(crAtEnd, line));

    std::istringstream rest("a\rb");
    EXPECT_TRUE(qnGetline(rest, line));
    EXPECT_EQ(rest.tellg(), 2) << "the character after a lone CR stays unread";
}

TEST(LineReader, ReadBufferHandsOutPrintableRuns) {
    struct Case {
        std::string data;
        std::vector<std::pair<std::string, bool>> gathered;
        std::uint64_t consumed;
    };
    // A tab is dropped and the text joined, while a zero byte, 0x7F or 0x1F ends the piece. Line
    // ends that follow a piece are swallowed together, so the blank line in the first case yields
    // nothing. Zero bytes at the end are not counted: "a\n" plus three zeros consumes 2. Some
    // literals are split because a hex escape would otherwise absorb the next letter.
    const Case cases[] = {
        {"a\tb\r\n\r\nc", {{"ab", false}, {"c", true}}, 8},
        {"\r\na", {{"", false}, {"a", true}}, 3},
        {"", {{"", true}}, 0},
        {"line\n", {{"line", true}}, 5},
        {"a\0b\x7F" "c\x1F" "d\xE9\n"s, {{"a", false}, {"b", false}, {"c", false}, {"d\xE9", true}}, 9},
        {"a\n\0\0\0"s, {{"a", true}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.data));
        std::uint64_t consumed = 0;
        const std::vector<Gathered> gathered = allLinesOfReader(c.data, 64, &consumed);
        ASSERT_EQ(gathered.size(), c.gathered.size());
        for (std::size_t i = 0; i < gathered.size(); ++i) {
            EXPECT_EQ(gathered[i].text, c.gathered[i].first) << i;
            EXPECT_EQ(gathered[i].end, c.gathered[i].second) << i;
        }
        EXPECT_EQ(consumed, c.consumed);
    }
}

TEST(LineReader, ReadBufferGivesTheSameLinesForAnyBufferSize) {
    std::string data;
    for (int i = 0; i < 200; ++i) {
        data += std::string(static_cast<std::size_t>(i % 23), static_cast<char>('a' + i % 26));
        data += (i % 3 == 0) ? "\r\n" : (i % 3 == 1) ? "\t" : "\n\n";
    }
    data += "\ntail";
    // The data is 2482 bytes long, so this buffer takes it in one block. The smaller sizes below
    // cut CR LF pairs and runs of line ends at block borders.
    const std::vector<Gathered> reference = allLinesOfReader(data, 1 << 16);
    for (int size : {1, 2, 3, 4, 7, 64, 1000}) {
        SCOPED_TRACE(size);
        std::uint64_t consumed = 0;
        const std::vector<Gathered> gathered = allLinesOfReader(data, size, &consumed);
        ASSERT_EQ(gathered.size(), reference.size());
        for (std::size_t i = 0; i < gathered.size(); ++i) {
            EXPECT_EQ(gathered[i].text, reference[i].text) << i;
            EXPECT_EQ(gathered[i].end, reference[i].end) << i;
        }
        // With no zero bytes in the data, each byte counts as consumed.
        EXPECT_EQ(consumed, data.size());
    }
    EXPECT_EQ(reference.back().text, "tail");
}

// The second line overwrites just the first two characters of "longer", giving "abnger" with
// length 2. Callers must use the length and not the size of the string. The buffer of 4 also makes
// the first line span two blocks.
TEST(LineReader, ReadBufferKeepsTheOldTailOfTheLine) {
    std::istringstream in("longer\nab\n");
    ReadBuffer reader(4);
    std::string line;
    std::int32_t length = 0;
    std::uint64_t consumed = 0;
    EXPECT_FALSE(reader.qnGetLine(in, line, length, consumed));
    EXPECT_EQ(line, "longer");
    EXPECT_TRUE(reader.qnGetLine(in, line, length, consumed));
    EXPECT_EQ(length, 2);
    EXPECT_EQ(line, "abnger");
}

// In one block of 64 the zero byte lies between other bytes and ends the piece after "ab". With
// blocks of 3 it is the last byte of "ab\0" and is dropped, so the text runs on to "abcd".
TEST(LineReader, ZeroBytesAtTheEndOfABlockAreNotSeen) {
    const std::string data = "ab\0cd\n"s;
    EXPECT_EQ(allLinesOfReader(data, 64).front().text, "ab");
    const std::vector<Gathered> split = allLinesOfReader(data, 3);
    EXPECT_EQ(split.front().text, "abcd");
}

TEST(LineReader, ReadBufferCopiesAndMoves) {
    std::istringstream in("one\ntwo\nthree\n");
    ReadBuffer reader(64);
    std::string line;
    std::int32_t length = 0;
    std::uint64_t consumed = 0;
    ASSERT_FALSE(reader.qnGetLine(in, line, length, consumed));

    // The first call has already taken all 14 bytes of the stream into the buffer. The copy owns
    // its own contents and position, so it finds "two" even with an empty stream and does not
    // advance the original.
    ReadBuffer copy(reader);
    std::istringstream empty;
    EXPECT_FALSE(copy.qnGetLine(empty, line, length, consumed));
    EXPECT_EQ(line.substr(0, static_cast<std::size_t>(length)), "two");

    ReadBuffer moved(std::move(reader));
    EXPECT_FALSE(moved.qnGetLine(in, line, length, consumed));
    EXPECT_EQ(line.substr(0, static_cast<std::size_t>(length)), "two");

    std::istringstream more("more\n");
    EXPECT_TRUE(reader.qnGetLine(more, line, length, consumed));  // a moved-from reader is empty
    EXPECT_EQ(length, 0);

    ReadBuffer assigned(8);
    // The target was built with a size of 8 but takes over the moved buffer, including "three",
    // which the drained stream could no longer supply.
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.qnGetLine(in, line, length, consumed));
    EXPECT_EQ(line.substr(0, static_cast<std::size_t>(length)), "three");
}

TEST(LineReader, ReadBufferRefusesNegativeSize) {
    EXPECT_THROW(ReadBuffer(-1), std::length_error);
    std::istringstream in("abc");
    // Size 0 is allowed and reports the end at once with length 0, even though the stream still
    // holds text.
    ReadBuffer none(0);
    std::string line;
    std::int32_t length = 5;
    std::uint64_t consumed = 0;
    EXPECT_TRUE(none.qnGetLine(in, line, length, consumed));
    EXPECT_EQ(length, 0);
}

}  // namespace
