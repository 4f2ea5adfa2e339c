// Tests of run logs: registration, stop queries, closing levels and copies.
#include "runlog.h"

#include <gtest/gtest.h>

#include <string>

#include "cancelstophandler.h"
#include "runinfo.h"
#include "runtestutil.h"

namespace {

using qnutil::RunInfo;
using qnutil::RunLog;
using runtest::ActiveRun;
using runtest::depths;
using runtest::values;
template <class T>
using Vec = qnvec::Vector<T>;

TEST(RunLog, ALogNeverInitialisedStoresMessagesAtDepthMinusOneOnly) {
    ActiveRun run;
    RunLog log(run.info, true, false);
    log.addMessage("m");
    log.addConvValue(0.5);
    log.setParam("p", 1.0);
    EXPECT_EQ(depths(run.info), Vec<int>({-1}));
    Vec<Vec<double>> rows;
    run.info.getConvergence(rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(run.info.getNLogs(), 0);
}

TEST(RunLog, StopQueriesByKindAndRegistration) {
    {
        SCOPED_TRACE("never initialised");
        ActiveRun run;
        RunLog javaLog(run.info, false, false);
        RunLog nativeLog(run.info, true, false);
        EXPECT_TRUE(javaLog.isStopped());  // its stop mark starts set
        EXPECT_FALSE(nativeLog.isStopped());
        run.info.stop(-1);  // a stop at -1 reaches the unregistered level -1
        EXPECT_TRUE(nativeLog.isStopped());
    }
    {
        SCOPED_TRACE("initialised while no run is active");
        RunInfo idle;
        RunLog javaLog(idle, "x", true, false, false);
        EXPECT_TRUE(javaLog.isStopped());
    }
    {
        SCOPED_TRACE("made from Java");
        ActiveRun run;
        RunLog outer(run.info, "outer", true, true, false);
        RunLog javaLog(run.info, "java", true, false, false);
        EXPECT_FALSE(javaLog.isStopped());
        run.info.stop(0);  // below its level 1: not reached
        EXPECT_FALSE(javaLog.isStopped());
        EXPECT_TRUE(outer.isStopped());
        run.info.stop(1);
        EXPECT_TRUE(javaLog.isStopped());
        javaLog.resetStop();
        EXPECT_FALSE(javaLog.isStopped());
        javaLog.stop();
        EXPECT_TRUE(javaLog.isStopped());
    }
    {
        SCOPED_TRACE("native-driven follows the process-wide state");
        ActiveRun run;
        RunLog outer(run.info, "outer", true, true, false);
        RunLog inner(run.info, "inner", true, true, false);
        run.info.stop(0);
        EXPECT_TRUE(outer.isStopped());
        EXPECT_FALSE(inner.isStopped());
        inner.resetStop();
        qnutil::CancelStopHandler::getCancelStopHandler()->stop(3);
        EXPECT_FALSE(inner.isStopped());  // reached, but its own mark was withdrawn
        inner.stop();
        EXPECT_TRUE(inner.isStopped());
    }
}

TEST(RunLog, ClosingALevelHandsItsScaledProgressDown) {
    ActiveRun run;
    {
        RunLog outer(run.info, "outer", false, true, false);
        outer.setProgress(0.1);
        outer.setProgressScale(0.5);
        {
            RunLog inner(run.info, "inner", false, true, false);
            inner.setProgress(0.6);
            EXPECT_DOUBLE_EQ(values(run.info)[0], 0.1 + 0.3);
        }
        EXPECT_DOUBLE_EQ(outer.getLastProgress(), 0.4);
        EXPECT_DOUBLE_EQ(values(run.info)[0], 0.4);  // no jump when the level closes
        outer.setProgress(0.25);                     // a parent's own write overrides
    }
    EXPECT_EQ(values(run.info), Vec<double>({0.25, 0.25, -1.0, 0.0}));  // closed, popped after this poll
    EXPECT_EQ(values(run.info), Vec<double>({0.25}));
    RunLog next(run.info, "next", false, true, false);
    next.setProgress(0.5);
    EXPECT_EQ(values(run.info)[0], 0.75);
    EXPECT_EQ(values(run.info)[1], 0.75);
}

TEST(RunLog, ANegativeValueEndsTheSeries) {
    ActiveRun run;
    RunLog log(run.info, "solve", false, true, false);
    log.addConvValue(-0.5);
    log.addConvValue(0.1);
    Vec<Vec<double>> rows;
    run.info.getConvergence(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], Vec<double>({-1, 0, -0.5, -1, 0, 0.1}));
    Vec<double> v = values(run.info);
    EXPECT_EQ(v[2], 0.1);  // the last convergence value
}

TEST(RunLog, DescriptionWithAndWithoutStripping) {
    struct Case {
        std::string description;
        bool strip;
        std::string expected;
    };
    const Case cases[] = {{"#Parsing_object", true, "Parsing_object"}, {"#Parsing_object", false, "#Parsing_object"},
                          {"Plain#", true, "Plain#"},                  {"#", true, ""},
                          {"", true, ""},                              {"##x", true, "#x"}};
    RunInfo idle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        RunLog log(idle, c.description, false, true, false);
        EXPECT_EQ(log.getDescription(c.strip), c.expected);
    }
}

TEST(RunLog, LabelsAndTitleFollowInitAndDescription) {
    ActiveRun run;
    RunLog log(run.info, true, false);
    log.setConvXlabel("Time");
    log.init("first", false);
    log.setConvYlabel("Residual");
    log.setDescription("renamed");  // the title stays "first"
    log.addConvValue(1.0);
    Vec<std::string> x, y, t, d;
    run.info.getConvXlabel(x);
    run.info.getConvYlabel(y);
    run.info.getConvTitle(t);
    run.info.getConvDescr(d);
    EXPECT_EQ(x, Vec<std::string>({"Iteration"}));
    EXPECT_EQ(y, Vec<std::string>({"Residual"}));
    EXPECT_EQ(t, Vec<std::string>({"first"}));
    EXPECT_EQ(d, Vec<std::string>({"renamed"}));

    RunLog untitled(run.info, true, false);
    untitled.setDescription("named later");
    untitled.addConvValue(1.0);  // unregistered: nothing stored
    EXPECT_EQ(untitled.getDescription(false), "named later");
}

TEST(RunLog, ResetRestoresTheDefaults) {
    ActiveRun run;
    RunLog log(run.info, "work", false, true, false);
    log.setProgress(0.5);
    log.setParam("n", 3);
    log.hideProgr();
    log.addConvValue(0.25);
    log.reset();
    EXPECT_EQ(values(run.info), Vec<double>({0.0, 0.0, -1.0, 0.0}));
    Vec<std::string> descr;
    run.info.getRunInfoDescr(descr);
    EXPECT_EQ(descr, Vec<std::string>({"", "work", ""}));
}

TEST(RunLog, DirectWritesThroughTheAddresses) {
    ActiveRun run;
    RunLog log(run.info, "work", false, true, false);
    *log.adrLastProgress() = 0.5;
    *log.adrParamValue() = 7.0;
    EXPECT_EQ(values(run.info), Vec<double>({0.5, 0.5, -1.0, 7.0}));
}

TEST(RunLog, DestroyingOneCopyClosesTheLevelForAll) {
    ActiveRun run;
    auto first = std::make_unique<RunLog>(run.info, "work", false, true, false);
    RunLog second(*first);
    first.reset();
    second.addMessage("late");
    second.setParam("p", 2.0);
    EXPECT_EQ(run.info.getNMessages(), 0);
    EXPECT_EQ(run.info.getNLogs(), 0);
}

TEST(RunLog, AssignmentClosesALevelNobodyElseHolds) {
    ActiveRun run;
    RunLog kept(run.info, "kept", false, true, false);
    RunLog other(run.info, "other", false, true, false);
    other.setProgress(0.5);
    RunLog copyOfKept(kept);
    other = copyOfKept;  // "other" had no other holder: its level closes and hands over
    EXPECT_EQ(run.info.getNLogs(), 1);
    EXPECT_DOUBLE_EQ(kept.getLastProgress(), 0.5);

    RunLog shared(run.info, "shared", false, true, false);
    RunLog alias(shared);
    alias = kept;  // "shared" is still held: it stays open
    EXPECT_EQ(run.info.getNLogs(), 2);
    shared.addMessage("open");
    EXPECT_EQ(depths(run.info), Vec<int>({1}));
}

class Counter : public qnutil::SimpleProgress {
public:
    explicit Counter(RunLog& log) : log_(log) {}
    void setTaskProgress(double p) override { log_.setProgress(p); }
    double getTaskProgress() override { return log_.getLastProgress(); }

private:
    RunLog& log_;
};

TEST(RunLog, SimpleProgressIncreasesThroughTheLog) {
    ActiveRun run;
    RunLog log(run.info, "import", false, true, false);
    Counter c(log);
    c.setTaskProgress(0.25);
    c.increaseTaskProgress(0.5);
    EXPECT_DOUBLE_EQ(log.getLastProgress(), 0.75);
}

}  // namespace
