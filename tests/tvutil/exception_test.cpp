// Tests of qnbase::Exception and qnbase::CancelException.
#include "exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

using qnbase::CancelException;
using qnbase::Exception;

// Pins down an exception that carries a stack of messages, each with a file, a line and optional
// parameters and detail. Tests push entries with add and read them back by depth, where index 0 is
// the newest. Plain copies share one stack and copy() detaches a new one, so an add can show up in
// other objects. The cancel state is derived from the message texts, and the printed form walks
// the same stack.
TEST(Exception, DefaultIsEmpty) {
    Exception e;
    EXPECT_EQ(e.getDepth(), 0);
    EXPECT_TRUE(e.empty());
    EXPECT_FALSE(e.is(""));
    EXPECT_FALSE(e.isCancel());
    EXPECT_EQ(e.toString(), "");
}

TEST(Exception, StackNewestFirstAndSharedCopies) {
    Exception e("dir/src.cpp", 10, "A");
    Exception shared(e);
    Exception independent = e.copy();
    e.add("dir/src.cpp", 20, "B");
    EXPECT_EQ(e.getDepth(), 2);
    EXPECT_EQ(e.getMessage(0), "B");
    EXPECT_EQ(e.getLine(0), "20");
    EXPECT_EQ(e.getFile(1), "src.cpp");
    EXPECT_TRUE(e.is("B"));
    EXPECT_FALSE(e.is("A"));
    // The copy was made before the add and still sees B, because both objects refer to one stack;
    // the result of copy() stays at depth 1.
    EXPECT_EQ(shared.getDepth(), 2);
    EXPECT_EQ(independent.getDepth(), 1);
}

TEST(Exception, AddOtherTakesOnlyItsNewestMessage) {
    Exception other("f.cpp", 1, "K1");
    other.add("f.cpp", 2, "K2", "N", 5);
    other.add("f.cpp", 3, "K3", "detail");
    Exception e("g.cpp", 9, "Mine");
    e.add(other);
    ASSERT_EQ(e.getDepth(), 2);
    EXPECT_EQ(e.getMessage(0), "K3");
    EXPECT_EQ(e.getDetail(0), "detail");
    EXPECT_EQ(e.getLine(0), "3");
    // Adding a stack to itself copies its newest message.
    e.add(e);
    EXPECT_EQ(e.getDepth(), 3);
    // The stack is now K3, K3, Mine: the old top moved to index 1 and nothing older was
    // duplicated.
    EXPECT_EQ(e.getMessage(1), "K3");
}

TEST(Exception, CancelRecognisedAtAnyDepth) {
    struct Case {
        const char* key;
        // The marker must be complete and stand at the very start of the message; text may follow
        // it, but a leading blank defeats it.
        bool cancel;
    } cases[] = {{"<CANCEL>", true}, {"<CANCEL", false}, {" <CANCEL>", false}, {"<CANCEL>CSG", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Exception e("f.cpp", 1, c.key);
        // Two further messages bury the key at index 2, so looking at the newest message alone
        // would miss it.
        e.add("f.cpp", 2, "outer");
        e.add("f.cpp", 3, "outer2");
        EXPECT_EQ(e.isCancel(), c.cancel);
    }
    CancelException c("f.cpp", 1, "");
    EXPECT_EQ(c.getMessage(0), "<CANCEL>");
    EXPECT_TRUE(c.isCancel());
    Exception holder("f.cpp", 1, "x");
    holder.add(CancelException("f.cpp", 1, "CSG_operation_cancelled"));
    EXPECT_TRUE(holder.isCancel());
    EXPECT_EQ(holder.getMessage(0), "<CANCEL>CSG_operation_cancelled");
}

TEST(Exception, FileNameRule) {
    // In these cases the directory is cut when at least two characters stand on both sides of the
    // last separator. So ab/cd gives cd, while a/b has one character before it and abc/d one after
    // it, and both stay whole.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a/b", "a/b"},     {"ab/cd", "cd"},  {"abc/d", "abc/d"},
                 {"/abcdef", "/abcdef"}, {"C:\\x\\y.cpp", "y.cpp"}, {"src.cpp", "src.cpp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Exception(c.in, 1, "K").getFile(0), c.out);
    }
}

TEST(Exception, ParameterTexts) {
    Exception e("f.cpp", -3, "K", "Set", std::set<int>{12, -5, 0});
    // The set iterates in ascending numeric order, whatever the order of insertion.
    EXPECT_EQ(e.getParamSecond(0, 0), "-5,0,12");
    EXPECT_EQ(e.getLine(0), "-3");
    e.add("f.cpp", 1, "K", "Size", std::size_t(SIZE_MAX));
    // This text is the largest 64-bit value, so the test expects a 64-bit size_t.
    EXPECT_EQ(e.getParamSecond(0, 0), "18446744073709551615");
    e.add("f.cpp", 1, "K", "D", 1.0 / 3.0);
    EXPECT_EQ(e.getParamSecond(0, 0), "0.333333");
    e.add("f.cpp", 1, "K", "L", 7L);
    EXPECT_EQ(e.getParamSecond(0, 0), "7");
    e.add("f.cpp", 1, "K", "LL", -8LL);
    EXPECT_EQ(e.getParamSecond(0, 0), "-8");
    e.add("f.cpp", 1, "K", "U", 9u);
    EXPECT_EQ(e.getParamSecond(0, 0), "9");
    e.add("f.cpp", 1, "K", "E", std::set<int>{});
    EXPECT_EQ(e.getParamSecond(0, 0), "");

    Exception w("f.cpp", 1, "K", std::u16string(u"a\u00e9\u007f\u4e2d"));
    // Code units that fit one byte keep their value, as e9 does; a larger one such as 4e2d becomes
    // a question mark.
    EXPECT_EQ(w.getDetail(0), std::string("a\xe9\x7f?"));
    Exception wv("f.cpp", 1, "K", "Name", std::u16string(u"\u4e2dx"));
    EXPECT_EQ(wv.getParamSecond(0, 0), "?x");
    w.add("f.cpp", 2, std::u16string(u"W\u4e2d"));
    EXPECT_EQ(w.getMessage(0), "W?");

    qnbase::IntParams ints{{"a", 1}, {"b", -2}};
    Exception v("f.cpp", 1, "K", ints, "det");
    ASSERT_EQ(v.nParams(0), 2);
    EXPECT_EQ(v.getParamFirst(0, 1), "b");
    EXPECT_EQ(v.getParamSecond(0, 1), "-2");
    EXPECT_EQ(v.getDetail(0), "det");
}

TEST(Exception, PrintedForm) {
    Exception e("f.cpp", 1, "K1", "N", 3, "D");
    e.add("f.cpp", 2, "K2");
    // K2 has neither parameters nor detail and therefore adds no empty lines.
    EXPECT_EQ(e.toString(), "K2\nK1\nN: 3\nD\n");
    qnbase::StringParams two{{"a", "x"}, {"b", "y"}};
    Exception t("f.cpp", 1, "K", two);
    std::ostringstream os;
    os << t;
    EXPECT_EQ(os.str(), "K\na: x, b: y\n");
}

TEST(Exception, ThrowHelperReportsSourceStem) {
    try {
        QN_THROW("Some_key", "P", 1);
    } catch (const Exception& e) {
        // The macro records the source name without its extension, unlike the explicit names
        // above, which keep theirs.
        EXPECT_EQ(e.getFile(0), "exception_test");
        EXPECT_EQ(e.getParamSecond(0, 0), "1");
    }
}
