// Tests of the stand-in property-package object: its index checks against the layout of its
// construction or initialisation, the recorded constructor and static clean-up, and scripted
// list results that may be null.
#include "capeopenthermo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catchexception.h"
#include "standinrecorder.h"
#include "xmesh.h"

namespace {

standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

class CapeOpenThermoTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec().reset();
        // The four numbers are the counts of managers, packages, compounds and phases, so the
        // highest valid indices are 1, 2, 3 and 4.
        xmesh::standin::setThermoLayout({2, 3, 4, 5});
    }
    void TearDown() override {
        rec().reset();
        xmesh::standin::setThermoLayout({});
    }
};

TEST_F(CapeOpenThermoTest, IndicesOutsideTheLayoutAreRefusedBeforeTheCallIsRecorded) {
    CapeOpenThermo t(true);
    // Drops the entry the constructor made; otherwise the check below for an empty log would fail
    // even though the refused calls record nothing.
    rec().reset();
    const struct {
        const char* index;
        int value;
        std::function<void()> call;
    } cases[] = {
        {"manager", 2, [&] { t.getNPackages(2); }},
        {"manager", -1, [&] { (void)t.getAllModels(-1); }},
        {"package", 3, [&] { t.removePackage(1, 3); }},
        {"compound", 4, [&] { (void)t.getCompoundData(1, 2, 4, "k"); }},
        {"phase", -5, [&] { (void)t.getPhaseData(0, 0, -5, "k"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const qnbase::Exception e = expectException(c.call);
        EXPECT_EQ(e.getMessage(0), "Index_out_of_range_thermo");
        EXPECT_EQ(e.getFile(0), "capeopenthermo");
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), c.index);
        EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(c.value));
    }
    EXPECT_TRUE(rec().entries().empty());
    // The highest valid index at each level passes, and without a script the text result is empty.
    EXPECT_EQ(t.getPhaseData(1, 2, 4, "k"), u"");
    EXPECT_EQ(t.getNManagers(), 2);
    EXPECT_EQ(t.getNCompounds(1, 2), 4);
}

TEST_F(CapeOpenThermoTest, ManagersAreThoseOfTheLayoutAtInitialisation) {
    CapeOpenThermo t(false);
    xmesh::standin::setThermoLayout({7, 1, 0, 0});
    // The new layout does not reach an existing object; it still has 2 managers until
    // initCapeOpenManagers takes up the 7.
    EXPECT_EQ(t.getNManagers(), 2);
    rec().script("initCapeOpenManagers", std::make_pair(std::string("a"), std::string("b")));
    EXPECT_EQ(t.initCapeOpenManagers(true), std::make_pair(std::string("a"), std::string("b")));
    EXPECT_EQ(t.getNManagers(), 7);
    EXPECT_EQ(t.getNPackages(6), 1);
    // Index 6 is the last of 7 managers, but each now has one package, so package 1 is out of
    // range.
    EXPECT_THROW(t.getNCompounds(6, 1), qnbase::Exception);
}

TEST_F(CapeOpenThermoTest, ConstructorCleanUpAndListResultsAreRecordedAndScripted) {
    rec().fail("CapeOpenThermo", standin::StandInRecorder::Failure::Exception, "Some_key");
    EXPECT_EQ(expectException([] { CapeOpenThermo t(true); }).getMessage(0), "Some_key");
    // The failure set for the constructor is taken off again, since the next object must be built
    // normally. The failed construction still left its entry, which is e[0] below.
    rec().fail("CapeOpenThermo", standin::StandInRecorder::Failure::None, "");
    CapeOpenThermo t(false);
    CapeOpenThermo::cleanUp();
    auto log = t.getLog(0, 0);
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->empty());
    // Without a script the list is empty but not null; a scripted null pointer comes through as
    // null, so callers have to tell the two apart.
    rec().script("getLog", CapeOpenThermo::StrListPtr());
    EXPECT_FALSE(t.getLog(0, 0));
    rec().script("getOneTwoPhaseFunctions", std::make_shared<CapeOpenThermo::StrListList>(
                                                CapeOpenThermo::StrListList{{"a"}, {}}));
    EXPECT_EQ(*t.getOneTwoPhaseFunctions(1, 2, "x", {3}, {}), (CapeOpenThermo::StrListList{{"a"}, {}}));
    const auto e = rec().entries();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].op + "(" + e[0].args + ")", "CapeOpenThermo(true)");
    EXPECT_EQ(e[1].op + "(" + e[1].args + ")", "CapeOpenThermo(false)");
    EXPECT_EQ(e[2].op + "(" + e[2].args + ")", "cleanUp()");
    EXPECT_EQ(e[5].op + "(" + e[5].args + ")", "getOneTwoPhaseFunctions(1, 2, \"x\", [3], [])");
}

// One object from several threads: a call held in its latch, others reading repeated and
// queued results, and new objects made while the layout changes.
class CapeOpenThermoRace : public CapeOpenThermoTest {};

TEST_F(CapeOpenThermoRace, CallsOnOneObjectBesideALatchedCall) {
    using namespace std::chrono_literals;
    CapeOpenThermo t(true);
    rec().setLogging(false);
    // A repeated result answers all 2000 calls the four threads make, whereas a queued one would
    // be used up.
    rec().repeat("getPackageData", std::u16string(32, u'x'));
    rec().latch("getNManagers");
    // Expects 2 although the layout switches between 2 and 3 managers meanwhile, because the
    // object keeps the count of its construction.
    std::thread held([&] { EXPECT_EQ(t.getNManagers(), 2); });
    ASSERT_TRUE(rec().waitLatched("getNManagers", 1, 10s));
    std::vector<std::thread> pool;
    for (int k = 0; k < 4; ++k) {
        pool.emplace_back([&, k] {
            for (int i = 0; i < 500; ++i) {
                EXPECT_EQ(t.getPackageData(i % 2, i % 3, "key").size(), 32u);
                // All four threads draw on this queue, so which value a call gets depends on
                // timing and the result below is discarded.
                if (k == 0) rec().script("getNPackages", i);
                (void)t.getNPackages(1);
                if (k == 1) xmesh::standin::setThermoLayout({2 + i % 2, 3, 4, 5});
                if (k == 2) CapeOpenThermo other(false);
            }
        });
    }
    // The pool is joined before the latch is released, so its calls must finish while getNManagers
    // is still held; if one call blocked the others, this would hang.
    for (auto& p : pool) p.join();
    rec().release("getNManagers");
    held.join();
}

}  // namespace
