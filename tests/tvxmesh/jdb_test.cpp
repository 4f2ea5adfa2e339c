// Tests of the stand-in material database: its index checks against the layout of its
// construction, and scripted results.
#include "jdb.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catchexception.h"
#include "standinrecorder.h"
#include "xmesh.h"

namespace {

// The database object takes its counts from the layout set by the fixture, checks every index
// against them and only then records the call. The tests first provoke one refusal per kind of
// index, then read counts and results with valid ones.
standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

class JdbTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec().reset();
        // Counts run from group to coefficient index, so each kind has its own limit and a mix-up
        // between two of them shows.
        xmesh::standin::setJdbLayout({1, 2, 3, 4, 5, 6, 7});
    }
    void TearDown() override {
        rec().reset();
        xmesh::standin::setJdbLayout({});
    }
};

TEST_F(JdbTest, IndicesOutsideTheLayoutAreRefusedBeforeTheCallIsRecorded) {
    Jdb db(u"materials\u4E2D");
    // The character outside ASCII is logged as an escape, which keeps the log plain ASCII.
    EXPECT_EQ(rec().entries().back().args, "u\"materials\\u4E2D\"");
    rec().reset();
    const struct {
        const char* index;
        std::function<void()> call;
    } cases[] = {
        {"group", [&] { (void)db.getChildGroups(1); }},
        {"material", [&] { (void)db.getMatName(2); }},
        {"variable", [&] { (void)db.getMatVarName(1, 3); }},
        {"phase", [&] { (void)db.getNPhaseVariants(1, 2, -1); }},
        {"variant", [&] { (void)db.getVariantFunc(1, 2, 3, 5); }},
        {"function", [&] { (void)db.getFuncName(1, 6); }},
        {"index", [&] { (void)db.getFuncCoeffs(1, 5, 7); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const qnbase::Exception e = expectException(c.call);
        EXPECT_EQ(e.getMessage(0), "Index_out_of_range_jdb");
        EXPECT_EQ(e.getFile(0), "jdb");
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), c.index);
    }
    EXPECT_TRUE(rec().entries().empty());
    EXPECT_EQ(db.getNMatVars(1), 3);
    EXPECT_EQ(db.getNVarPhases(1, 2), 4);
    EXPECT_EQ(db.getNPhaseVariants(1, 2, 3), 5);
    // Indices 1, 5 and 6 are the last valid ones for 2 materials, 6 functions and 7 coefficient
    // indices.
    EXPECT_TRUE(db.getFuncCoeffs(1, 5, 6).empty());
    rec().script("getFuncDegs", Jdb::IntList{2, 1});
    EXPECT_EQ(db.getFuncDegs(0, 0, 0), (Jdb::IntList{2, 1}));
}

}  // namespace
