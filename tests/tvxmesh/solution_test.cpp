// Tests of the extended-mesh library's solution stand-in: the block-slot registry, what init
// keeps, index refusals and the copying of the description.
#include "solution.h"

#include <gtest/gtest.h>

#include <regex>

#include <memory>

#include "catchexception.h"
#include "standinrecorder.h"
#include "xmesh.h"

namespace {

template <class F>
void expectKey(F&& f) {
    EXPECT_EQ(expectException(std::forward<F>(f)).getMessages().front(), "Solution_index_out_of_range");
}

std::vector<std::string> logged() {
    std::vector<std::string> out;
    // Doubles as their values only: the recorder adds their bit patterns.
    static const std::regex bits("=0x[0-9A-F]{16}");
    for (const auto& e : xmesh::standin::recorder().entries())
        out.push_back(std::regex_replace(e.op + "(" + e.args + ")", bits, ""));
    return out;
}

}  // namespace

TEST(SolutionTest, BlockSlotsAreFoundOnlyWhileTheirSolutionLives) {
    auto s = std::make_unique<Solution>("u");
    s->defineBlockStored(2);
    ASSERT_EQ(s->getNumBlocks(), 3);
    std::shared_ptr<SolutionBlockData>& slot = s->getBlock(1);
    const void* address = &slot;
    // Growing the slots keeps the addresses handed out.
    s->defineBlockStored(40);
    EXPECT_EQ(&s->getBlock(1), address);
    std::shared_ptr<SolutionBlockData> found;
    ASSERT_TRUE(xmesh::standin::lookupBlockSlot(address, found));
    EXPECT_EQ(found, slot);
    int local = 0;
    std::shared_ptr<SolutionBlockData> none;
    EXPECT_FALSE(xmesh::standin::lookupBlockSlot(nullptr, none));
    EXPECT_FALSE(xmesh::standin::lookupBlockSlot(&local, none));
    EXPECT_EQ(none, nullptr);
    s.reset();
    EXPECT_FALSE(xmesh::standin::lookupBlockSlot(address, none));
    // The block itself outlives the solution through the copy.
    EXPECT_TRUE(found->flag());
}

TEST(SolutionTest, InitKeepsTheTreeAndIndicesAreCheckedAgainstIt) {
    auto& rec = xmesh::standin::recorder();
    rec.reset();
    Solution s("u");
    Solution::Tree tree;
    tree.children->resize(2);
    (*tree.children)[1] = std::make_shared<Array<int, 1>>(2);
    (*tree.children)[1]->fill(1);
    Array<int, 1> counts(2);
    counts(0) = 0;
    counts(1) = 7;
    EXPECT_FALSE(s.initialized());
    s.init(static_cast<SolutionType>(3), {"n"}, tree, counts, 1, false, 0.5);
    EXPECT_TRUE(s.initialized());
    EXPECT_EQ(s.getType(), 3);
    EXPECT_EQ(s.getNU(1), 7);
    expectKey([&] { (void)s.getNU(2); });
    expectKey([&] { (void)s.getBlock(0); });
    expectKey([&] { (void)s.getTag(0, 0); });
    s.setTagRe(0, 0, 2.5);
    EXPECT_EQ(s.getTag(0, 0), (Solution::ComplexVec{{2.5, 0.0}}));
    const auto log = logged();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[1], "init(3, [\"n\"], tree[[]-, [1, 1]], [0, 7], 1, false, 0.5)");
    // Refusals are logged with their index first.
    EXPECT_EQ(log[5], "getNU(2)");
}

TEST(SolutionTest, CopyingOperationsCopyTheDescription) {
    auto target = std::make_shared<Solution>("t");
    Solution s("u");
    s.tDescr = "time";
    s.loadCases = {"a"};
    s.setPNameDangerous({"p"});
    s.getSolutionMeta(target);
    EXPECT_EQ(target->tDescr, "time");
    EXPECT_EQ(target->loadCases, Solution::StrVec{"a"});
    EXPECT_EQ(target->getPName(), Solution::StrVec{"p"});
}
