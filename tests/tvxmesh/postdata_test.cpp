// Tests of the stand-in result data: real storage with counts of their own, deep copies,
// clear, and the recorded operations with their scripted answers.
#include "postdata.h"

#include <gtest/gtest.h>

#include <regex>

#include <cstdint>
#include <string>
#include <vector>

#include "standinrecorder.h"
#include "xmesh.h"

namespace {

// The result object mixes two behaviours: arrays, counts and description are really stored, while
// many operations only record their arguments and answer from a script. The tests fill an object
// through its accessors, run an operation, then check both the stored state and the log. The log
// is compared whole, so it also shows which calls leave no entry.
standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

class PostDataTest : public ::testing::Test {
protected:
    void SetUp() override { rec().reset(); }
    void TearDown() override { rec().reset(); }

    // Turns each entry into call text and cuts the bit patterns, so that 0.25=0x3FD0000000000000
    // reads 0.25.
    static std::vector<std::string> log() {
        std::vector<std::string> out;
        // Doubles as their values only: the recorder adds their bit patterns.
        static const std::regex bits("=0x[0-9A-F]{16}");
        for (const auto& e : rec().entries()) out.push_back(std::regex_replace(e.op + "(" + e.args + ")", bits, ""));
        return out;
    }
};

TEST_F(PostDataTest, CountsStandApartFromTheArraysAndCopiesAreIndependent) {
    PostData a(3, 4);
    a.getD() = {{1, 2, 3}, {4, 5}};
    a.getP() = {{0.5}};
    a.getT() = {{1, 2}};
    a.getElind() = {7};
    a.getGrouping() = {0, 1};
    a.setDescription("r\xE9sultat");
    // The counts disagree with the arrays on purpose: the data count is 5 while D has 2 rows, so a
    // getter that derived its answer from the arrays would fail.
    a.setCounts(2, 9, 1, 5, 6, 7, 8);
    EXPECT_EQ(5, a.getNData());
    EXPECT_EQ(1, a.getNPointsD());
    EXPECT_EQ(2u, a.getD().size());

    PostData b(a);
    b.getD()[0][0] = -1;
    b.getGrouping().push_back(3);
    // Changes the count of the copy alone; a keeps 5.
    b.setNData(1);
    EXPECT_EQ(1, a.getD()[0][0]);
    EXPECT_EQ(2u, a.getGrouping().size());
    EXPECT_EQ(5, a.getNData());
    EXPECT_EQ(1, b.getNData());
    EXPECT_EQ("r\xE9sultat", b.getDescription());
    EXPECT_EQ(8, b.getNGroups());

    b.clear();
    EXPECT_TRUE(b.getD().empty());
    EXPECT_TRUE(b.getP().empty());
    EXPECT_TRUE(b.getT().empty());
    EXPECT_TRUE(b.getElind().empty());
    EXPECT_EQ("", b.getDescription());
    EXPECT_EQ(0, b.getNPoints());
    EXPECT_EQ("TvPostData", a.getClassID());

    // The copy, setCounts and setDescription leave no entry, while the constructor with sizes,
    // setNData and clear do.
    EXPECT_EQ((std::vector<std::string>{"PostData(3, 4)", "setNData(1)", "clear()"}), log());
}

TEST_F(PostDataTest, RecordedOperationsAnswerWithTheirScripts) {
    PostData a;
    const PostData other;
    // With all 64 bits set, a narrowing on the way back would change the value.
    rec().script("getSizeInMemory", std::uint64_t{0xFFFFFFFFFFFFFFFFull});
    rec().script("isEqualMesh", true);
    rec().script("getDMinMax", PostData::DoubleVec{1, 2, 3});
    rec().script("maxDataNorm", 2.5);
    Array<int, 1> list(2);
    list(0) = 4;
    list(1) = -1;
    // The 9 must vanish: the scripted call replaces the content with 1, 2, 3, and the unscripted
    // one after it leaves the vector empty.
    PostData::DoubleVec out{9};
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, a.getSizeInMemory());
    EXPECT_TRUE(a.isEqualMesh(other, 0.25));
    a.getDMinMax(2, out, true);
    EXPECT_EQ((PostData::DoubleVec{1, 2, 3}), out);
    a.getPMinMaxNoNaN(list, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(2.5, a.maxDataNorm(list));
    EXPECT_EQ(0.0, a.getElemVolume());
    a.setD({{1.5}, {}}, {2}, false);
    // setD only records its rows here; the stored array stays empty.
    EXPECT_TRUE(a.getD().empty());
    EXPECT_EQ((std::vector<std::string>{"getSizeInMemory()", "isEqualMesh(#1, 0.25)", "getDMinMax(2, true)",
                                        "getPMinMaxNoNaN([4, -1])", "maxDataNorm([4, -1])", "getElemVolume()",
                                        "setD([[1.5], []], [2], false)"}),
              log());
}

}  // namespace

namespace {

TEST_F(PostDataTest, GroupSplitGivesPartKThePointsOfGroupK) {
    PostData whole;
    whole.getP() = {{0, 1, 2, 3}, {10, 11, 12, 13}};
    whole.getD() = {{5, 6, 7, 8}, {9}};
    // Points 0 and 2 go to part 1 and point 1 to part 0. Point 3 belongs to group 3, for which the
    // list has no part, so it is left out.
    whole.getGrouping() = {1, 0, 1, 3};
    whole.setDescription("whole");
    whole.setCounts(2, 4, 4, 2, 0, 0, 4);
    auto part0 = std::make_shared<PostData>();
    auto part1 = std::make_shared<PostData>();
    part1->setDescription("old");
    // The null entry for group 2 must be tolerated and stays in the list.
    PostData::List parts{part0, part1, nullptr};
    whole.groupSplit(parts);

    EXPECT_EQ((PostData::Rows{{1}, {11}}), part0->getP());
    // The second D row holds a value for point 0 only, so part 0 gets an empty row and part 1 gets
    // the 9; the number of rows is kept.
    EXPECT_EQ((PostData::Rows{{6}, {}}), part0->getD());
    EXPECT_EQ((PostData::Rows{{0, 2}, {10, 12}}), part1->getP());
    EXPECT_EQ((PostData::Rows{{5, 7}, {9}}), part1->getD());
    EXPECT_EQ((PostData::IntVec{1, 1}), part1->getGrouping());
    EXPECT_EQ(2, part1->getNPoints());
    EXPECT_EQ(2, part1->getNPointsD());
    EXPECT_EQ(2, part1->getNData());
    EXPECT_EQ(1, part1->getNGroups());
    // The split overwrites the part, so its earlier description is gone.
    EXPECT_EQ("", part1->getDescription());
    EXPECT_EQ(3u, parts.size());
    EXPECT_EQ(4, whole.getNPoints());
    EXPECT_EQ((PostData::Rows{{0, 1, 2, 3}, {10, 11, 12, 13}}), whole.getP());
    EXPECT_EQ((std::vector<std::string>{"groupSplit([#1, #2, null])"}), log());
}

TEST_F(PostDataTest, OperationsRecordMatricesMasksAndTheirCopies) {
    PostData a;
    Array<double, 2> m(2, 2);
    m(0, 0) = 1;
    m(0, 1) = 2;
    m(1, 0) = 3;
    m(1, 1) = 4;
    Array<double, 1> v(1);
    v(0) = 0.5;
    a.affineTransform(m, v);
    a.filterPoints(std::vector<bool>{true, false});
    PostData::DoubleVec first{1, 2}, second{3}, out{9};
    rec().script("autoFocusRays", PostData::DoubleVec{7});
    a.autoFocusRays(first, second, 4, out);
    // The call empties its first argument, yet the log shows [1, 2], so the arguments are recorded
    // before that. concatSolNum treats sol the same way.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ((PostData::DoubleVec{7}), out);
    PostData::DoubleVec sol{1};
    a.concatSolNum(sol, 1, 2, true, {{3}, {}}, 4);
    EXPECT_TRUE(sol.empty());
    EXPECT_EQ((std::vector<std::string>{"affineTransform([[1, 2], [3, 4]], [0.5])", "filterPoints([true, false])",
                                        "autoFocusRays([1, 2], [3], 4)", "concatSolNum([1], 1, 2, true, [[3], []], 4)"}),
              log());
}

}  // namespace
