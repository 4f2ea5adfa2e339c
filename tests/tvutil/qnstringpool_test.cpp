// Tests of QnStringPool: handles, hashing, growth, statistics and bad handles.
#include "qnstringpool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exception.h"

namespace {

// Makes the argument for the getHandle overload that takes characters in a vector. The range copy
// takes all bytes of the string and adds no terminator.
qnvec::Vector<char> chars(const std::string& s) {
    return qnvec::Vector<char>(s.begin(), s.end());
}

// Reads the table size from what display prints. The label with its four blanks is 13 characters
// long, and stoi stops at the line end after the number.
int tableSize(const QnStringPool& pool) {
    testing::internal::CaptureStdout();
    pool.display();
    const std::string out = testing::internal::GetCapturedStdout();
    return std::stoi(out.substr(out.find("HashSize:    ") + 13));
}

TEST(QnStringPool, HandlesFollowInsertionOrder) {
    QnStringPool pool;
    EXPECT_EQ(pool.getHandle(std::string("a")), 0);
    EXPECT_EQ(pool.getHandle(std::string("b")), 1);
    EXPECT_EQ(pool.getHandle(std::string("a")), 0);
    EXPECT_EQ(pool.getString(1), "b");
    // The empty string is an entry like others: it gets the next free handle, 2, and the other
    // overload finds it again.
    EXPECT_EQ(pool.getHandle(std::string()), 2);
    EXPECT_EQ(pool.getString(2), "");
    EXPECT_EQ(pool.getHandle(chars("")), 2);
}

TEST(QnStringPool, BothOverloadsFindTheSameHandle) {
    QnStringPool pool;
    std::vector<std::string> texts;
    // The numbers differ, so the 300 texts are distinct. They end in 0 to 4 bytes of 0xE9, which
    // are negative where char is signed; i = 6 gives "t47514" and one such byte.
    for (int i = 0; i < 300; ++i) texts.push_back("t" + std::to_string(i * 7919) + std::string(i % 5, '\xE9'));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Odd texts enter as strings and even ones as character vectors. The loop below looks all
        // of them up both ways: if the overloads hashed a text differently, the lookup would enter
        // it again and return a handle of 300 or more.
        const int h = i % 2 ? pool.getHandle(texts[i]) : pool.getHandle(chars(texts[i]));
        EXPECT_EQ(h, static_cast<int>(i));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pool.getHandle(chars(texts[i])), static_cast<int>(i));
        EXPECT_EQ(pool.getHandle(texts[i]), static_cast<int>(i));
        EXPECT_EQ(pool.getString(static_cast<int>(i)), texts[i]);
    }
}

TEST(QnStringPool, ProbeHashOnSignedBytes) {
    EXPECT_EQ(QnStringPool::probeHash("abc"), static_cast<std::int64_t>(0xFFFFFFFFA3669F14ULL));
    EXPECT_EQ(QnStringPool::probeHash(""), 1);
    // Bytes from 0x80 up count as negative values: the hash differs from that of 0x7F.
    EXPECT_NE(QnStringPool::probeHash("\x80"), QnStringPool::probeHash("\x7F"));
}

// A table of 8 holds 5 strings, five eighths of its size, and the sixth doubles it to 16. In the
// same way 10 still fit in 16, the eleventh gives 32, and 21 exceeds the 20 allowed there and
// gives 64.
TEST(QnStringPool, TableGrowsAtFiveEighths) {
    QnStringPool pool;
    const std::vector<std::pair<int, int>> sizes = {{5, 8}, {6, 16}, {10, 16}, {11, 32}, {21, 64}};
    // The count runs on from row to row, so one pool grows through all the sizes.
    int entered = 0;
    for (auto [count, expected] : sizes) {
        while (entered < count) pool.getHandle("s" + std::to_string(entered++));
        SCOPED_TRACE(count);
        EXPECT_EQ(tableSize(pool), expected);
    }
    // Growth must not change a handle: strings entered when the table had 8 places are still found
    // under their first numbers.
    for (int i = 0; i < entered; ++i) EXPECT_EQ(pool.getHandle("s" + std::to_string(i)), i);
}

TEST(QnStringPool, DisplayOfNewPool) {
    QnStringPool pool;
    testing::internal::CaptureStdout();
    pool.display();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "HashSize:    8\nInserted:    0\nCollisions:  0\nTotalChars:  0\n");
    // The lengths 3 and 2 give the total of 5, so no terminators are counted.
    pool.getHandle(std::string("abc"));
    pool.getHandle(std::string("de"));
    testing::internal::CaptureStdout();
    pool.display();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Inserted:    2\n"), std::string::npos);
    EXPECT_NE(out.find("TotalChars:  5\n"), std::string::npos);
}

TEST(QnStringPool, InvalidHandleThrows) {
    QnStringPool pool;
    pool.getHandle(std::string("x"));
    // With one string entered only handle 0 is valid. The values tried are the one below it, the
    // first past the end and the largest int.
    for (int h : {-1, 1, 2147483647}) {
        SCOPED_TRACE(h);
        try {
            pool.getString(h);
            FAIL() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Internal error: Invalid string pool handle.");
            EXPECT_EQ(e.getFile(0), "qnstringpool");
        }
    }
}

TEST(QnStringPool, CopyIsIndependent) {
    QnStringPool pool;
    pool.getHandle(std::string("a"));
    QnStringPool copy = pool;
    // Both pools hand out 1 for their second string. If they shared a table, "c" would get 2 and
    // handle 1 would give the same text in both.
    EXPECT_EQ(copy.getHandle(std::string("b")), 1);
    EXPECT_EQ(pool.getHandle(std::string("c")), 1);
    EXPECT_EQ(copy.getString(1), "b");
    EXPECT_EQ(pool.getString(1), "c");
}

}  // namespace
