// Tests of the run-information store as the Java side polls it, written through run logs.
#include "runinfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "exception.h"
#include "runlog.h"
#include "runtestutil.h"

namespace {

using qnutil::RunInfo;
using qnutil::RunLog;
using runtest::ActiveRun;
using runtest::depths;
using runtest::values;
template <class T>
using Vec = qnvec::Vector<T>;

// The list starts with the progress message, followed by two strings for each log that is not
// hidden: its name and the name of its parameter, empty when none is set.
Vec<std::string> descr(RunInfo& info) {
    Vec<std::string> v;
    info.getRunInfoDescr(v);
    return v;
}

// Fetching the messages also removes them from the store, so a second call returns only newer
// ones. The length comes from the count of code units, not from a terminator.
std::vector<std::u16string> messages(RunInfo& info) {
    Vec<qnbase::UString> m;
    info.getMessages(m);
    std::vector<std::u16string> out;
    for (const auto& s : m) out.emplace_back(s.utf16Str(), s.getNoOfCodeUnits());
    return out;
}

// Takes the recorded points out of the store: the rows remain, but a second call finds them empty
// until new values arrive.
Vec<Vec<double>> convergence(RunInfo& info) {
    Vec<Vec<double>> c;
    info.getConvergence(c);
    return c;
}

// initRun is never called here, so the store is inactive and ignores what the log writes. The
// polling calls still give their smallest answer, one overall progress of 0 and one empty progress
// message.
TEST(RunInfo, AStoreWithoutARunRecordsNothing) {
    RunInfo info;
    {
        RunLog log(info, "work", true, true, false);
        log.setProgress(0.5);
        log.addMessage("hello");
        log.addWarning("careful");
        log.addConvValue(1.0);
        info.setProgressMessage("busy");
    }
    EXPECT_FALSE(info.isActive());
    EXPECT_EQ(values(info), Vec<double>({0.0}));
    EXPECT_EQ(descr(info), Vec<std::string>({""}));
    EXPECT_EQ(info.getNMessages(), 0);
    EXPECT_EQ(info.getNLogs(), 0);
    EXPECT_TRUE(convergence(info).empty());
    // Without a run there is nothing to cancel or stop, and the request is not kept for later.
    // adrCancel gives the address of the flag itself, where 0 means not cancelled.
    info.cancel();
    info.stop(0);
    EXPECT_FALSE(info.isCancelled());
    EXPECT_FALSE(info.isStopped());
    EXPECT_EQ(info.adrCancel()->load(), 0);
}

// Without a Java VM nothing can be bound: a run started without an env, or a null runnable,
// leaves the store unbound.
TEST(RunInfo, NoRunnableIsBoundWithoutAVm) {
    RunInfo info;
    EXPECT_FALSE(info.hasjRunnable());
    info.initRun(nullptr, nullptr, false, true);
    info.setjRunnable(nullptr, nullptr);
    EXPECT_FALSE(info.hasjRunnable());
    RunInfo shared;
    shared = info;
    EXPECT_FALSE(shared.hasjRunnable());
}

TEST(RunInfo, CopyingByConstructionIsRefusedAndAssignmentShares) {
    RunInfo a;
    try {
        // The constructor must throw, so the next statement is reached only when a copy was made.
        RunInfo b(a);
        FAIL() << "copy made";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("internal_error"));
        EXPECT_EQ(e.getFiles()[0], "runinfo");
    }
    RunInfo b;
    b = a;
    // The run is started through one object and seen through the other, because assignment made
    // them share their state.
    a.initRun(nullptr, nullptr, false, false);
    EXPECT_TRUE(b.isActive());
    // Muting belongs to the single object and not to the shared state: the message set through b
    // is dropped, while the one set through a arrives and can be read through b.
    b.muteProgressMessage();
    b.setProgressMessage("muted");
    a.setProgressMessage("shown");
    EXPECT_EQ(descr(b)[0], "shown");
}

// A level's value is its own progress plus its scale times the value of the level below. For three
// levels that is 0.2 + 0.5 * 0.4 = 0.4 in the middle and 0.1 + 0.5 * 0.4 = 0.3 outside.
TEST(RunInfo, ProgressCombinesNestedLevelsByTheirScales) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> logs;  // (progress, scale), outermost first
        std::vector<double> expected;                 // overall, then per level
    };
    const double nan = std::nan("");
    // In the row with the zero scale the second level reports 0.5 and not 0.5 + 0.7, although its
    // own scale is 1: a zero scale also ends the summing further down. A nan scale is not zero, so
    // it spreads to the levels that include it.
    const Case cases[] = {
        {"scaled child", {{0.3, 0.2}, {0.5, 1.0}}, {0.4, 0.4, 0.5}},
        {"zero scale silences deeper levels", {{0.3, 0.0}, {0.5, 1.0}, {0.7, 1.0}}, {0.3, 0.3, 0.5, 0.7}},
        {"nan scale counts as non-zero", {{0.25, nan}, {0.5, 1.0}}, {nan, nan, 0.5}},
        {"three levels", {{0.1, 0.5}, {0.2, 0.5}, {0.4, 1.0}}, {0.1 + 0.1 + 0.1, 0.3, 0.2 + 0.2, 0.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveRun run;
        std::vector<RunLog> logs;
        logs.reserve(c.logs.size());  // a copy that goes closes its level
        for (auto [progress, scale] : c.logs) {
            logs.emplace_back(run.info, "level", false, true, false);
            logs.back().setProgress(progress);
            logs.back().setProgressScale(scale);
        }
        Vec<double> v = values(run.info);
        ASSERT_EQ(v.size(), 1 + 3 * c.logs.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // The values are the overall progress followed by three numbers per log, of which the
            // first is the progress of that level. Level i therefore starts at 1 + 3 * (i - 1).
            double got = i == 0 ? v[0] : v[1 + 3 * (i - 1)];
            // NaN is not near any number, itself included, so it needs a check of its own.
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(got)) << i;
            } else {
                EXPECT_NEAR(got, c.expected[i], 1e-12) << i;
            }
        }
    }
}

TEST(RunInfo, PerLogListsSkipHiddenLogsAndKeepFinishedOnesUntilPopped) {
    ActiveRun run;
    RunLog outer(run.info, "outer", true, true, false);
    outer.setParam("iteration", 4);
    // Held by pointer so that this log can be closed in the middle of the test, while the deeper
    // one is still open.
    auto middle = std::make_unique<RunLog>(run.info, "middle", false, true, false);
    middle->setProgress(0.5);
    RunLog hidden(run.info, "hidden", true, true, false);
    hidden.hideProgr();
    hidden.setProgress(0.25);
    // The hidden log counts as a log but has no group of its own in the descriptions, the
    // stoppable flags and the values.
    EXPECT_EQ(run.info.getNLogs(), 3);
    EXPECT_EQ(descr(run.info), Vec<std::string>({"", "outer", "iteration", "middle", "", }));
    Vec<int> stoppable;
    run.info.getRunInfoStoppable(stoppable);
    EXPECT_EQ(stoppable, Vec<int>({1, 0}));
    // The overall value comes first, then a group of three for outer and for middle. The third
    // number of a group is the parameter, 4 for outer and 0 for middle, which has none.
    Vec<double> v = values(run.info);
    EXPECT_EQ(v, Vec<double>({0.75, 0.75, -1.0, 4.0, 0.75, -1.0, 0.0}));  // the hidden log counts

    middle.reset();  // finished below an open log: it adds nothing but keeps its group
    EXPECT_EQ(run.info.getNLogs(), 3);
    v = values(run.info);
    ASSERT_EQ(v.size(), 7u);
    EXPECT_DOUBLE_EQ(v[0], 0.5 + 0.25);  // outer got the middle's 0.5, the hidden log adds 0.25
}

// A finished log leaves at once when it is the deepest one. In the test above the closed log stays
// counted because an open one lies below it.
TEST(RunInfo, FinishedLogsArePoppedFromTheTopOnly) {
    ActiveRun run;
    RunLog outer(run.info, "outer", false, true, false);
    {
        RunLog inner(run.info, "inner", false, true, false);
        EXPECT_EQ(run.info.getNLogs(), 2);
    }
    EXPECT_EQ(run.info.getNLogs(), 1);
    // The progress message and the two strings of outer make three entries.
    EXPECT_EQ(descr(run.info).size(), 3u);
}

TEST(RunInfo, MessagesArriveInOrderWithTheirDepthsAndAreDrained) {
    ActiveRun run;
    // This constructor takes no name and registers no level, so the log's messages carry depth -1.
    RunLog unregistered(run.info, true, false);
    unregistered.addMessage("before");
    RunLog outer(run.info, "outer", false, true, false);
    RunLog inner(run.info, "inner", false, true, false);
    outer.addMessage("caf\xc3\xa9");
    inner.addWarning("low memory");
    inner.addGUIMessage("shown");
    qnbase::UString wide(u"\u00fc\u20ac");
    outer.addGUIMessage(wide);
    inner.addMessage(wide);

    // The order is that of the calls, across all logs. The prefix depends on the overload: the one
    // for std::string writes "GUILOG: " and the one for UString only "GUILOG". The two bytes c3 a9
    // arrive as one code unit.
    EXPECT_EQ(run.info.getNMessages(), 6);
    EXPECT_EQ(messages(run.info), (std::vector<std::u16string>{u"before", u"caf\u00e9", u"Warning: low memory",
                                                               u"GUILOG: shown", u"GUILOG\u00fc\u20ac",
                                                               u"\u00fc\u20ac"}));
    // The messages were already fetched, yet their depths are still there: the two lists are
    // drained separately and by position belong together.
    EXPECT_EQ(depths(run.info), Vec<int>({-1, 0, 1, 1, 0, 1}));
    EXPECT_EQ(run.info.getNMessages(), 0);
    EXPECT_TRUE(messages(run.info).empty());
    EXPECT_TRUE(depths(run.info).empty());

    Vec<int> stale{7, 8};  // a poll replaces what the caller's list held
    run.info.getMessageDepths(stale);
    EXPECT_TRUE(stale.empty());
}

TEST(RunInfo, RestartingARunDiscardsMessagesDepthsLogsAndPlots) {
    ActiveRun run;
    {
        RunLog first(run.info, "first", false, true, false);
        first.setProgress(0.25);
        first.addMessage("old");
        first.addConvValue(1.0);
        run.info.setProgressMessage("kept");
        Vec<std::string> titles{"a"};
        first.setSolverPlotTitles(titles);
    }
    // The restart empties the messages, their depths, the logs and the convergence plots. The
    // overall progress of 0.25, the progress message and the solver plot titles survive it.
    run.info.initRun(nullptr, nullptr, true, false);
    EXPECT_EQ(run.info.getNMessages(), 0);
    EXPECT_TRUE(depths(run.info).empty());  // depths stay paired with their messages
    EXPECT_EQ(run.info.getNLogs(), 0);
    EXPECT_TRUE(convergence(run.info).empty());
    EXPECT_EQ(values(run.info), Vec<double>({0.25}));
    EXPECT_EQ(descr(run.info)[0], "kept");
    Vec<std::string> titles;
    run.info.getSolverPlotTitles(titles);
    EXPECT_EQ(titles, Vec<std::string>({"a"}));

    RunLog second(run.info, "second", false, true, false);
    second.setProgress(0.5);
    // The new log adds to what the finished one left: 0.25 + 0.5.
    EXPECT_EQ(values(run.info)[0], 0.75);
}

TEST(RunInfo, ALogFromBeforeARestartWritesSafely) {
    ActiveRun run;
    RunLog outer(run.info, "outer", false, true, false);
    RunLog inner(run.info, "inner", false, true, false);
    inner.addConvValue(0.5);
    inner.addConvValue(0.25);
    // Both logs are still open here, so they go on writing into a store that no longer knows their
    // levels.
    run.info.initRun(nullptr, nullptr, true, false);
    inner.addConvValue(0.125);  // its plot slot is gone: the value starts a new one
    inner.addConvValue(0.0625, 9);
    inner.addMessage("still here");
    auto rows = convergence(run.info);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].empty());
    // The -1 opens a new series, followed by pairs of step and value. The steps start again at 0
    // although the log had written two values before the restart. Row 0 is empty because inner
    // keeps its depth of 1.
    EXPECT_EQ(rows[1], Vec<double>({-1, 0, 0.125, 9, 0.0625}));
    // The message still carries the depth that the log had before the restart.
    EXPECT_EQ(depths(run.info), Vec<int>({1}));
}

// The logs are built without a name and get their level from init, so l0, l1 and l2 lie at depths
// 0, 1 and 2. Only l2 is constructed with the last flag set, the one that turns a stop into a
// cancel.
TEST(RunInfo, StopMarksTheOuterLogsAndCancelsWhereAsked) {
    ActiveRun run;
    RunLog l0(run.info, true, false);
    l0.init("l0", true);
    RunLog l1(run.info, false, false);
    l1.init("l1", true);
    RunLog l2(run.info, false, true);
    l2.init("l2", true);
    EXPECT_FALSE(l1.isStopped());
    EXPECT_FALSE(l2.isStopped());

    // A stop at a depth marks the logs from the outermost down to that depth.
    run.info.stop(1);
    EXPECT_TRUE(l1.isStopped());
    EXPECT_FALSE(l2.isStopped());  // deeper than the stop: neither marked nor reached
    EXPECT_TRUE(l0.isStopped());
    EXPECT_TRUE(run.info.isStopped());
    EXPECT_FALSE(run.info.isCancelled());

    run.info.stop(2);  // reaches the log that cancels on stop
    EXPECT_TRUE(l2.isStopped());
    EXPECT_TRUE(run.info.isCancelled());
    EXPECT_NE(run.info.adrCancel()->load(), 0);
}

TEST(RunInfo, StopAtMinusOneMarksNoLogButIsPending) {
    ActiveRun run;
    RunLog javaLog(run.info, false, false);
    javaLog.init("java", true);
    // Depth -1 lies above the outermost log at depth 0, so only the run itself is marked as
    // stopped.
    run.info.stop(-1);
    EXPECT_TRUE(run.info.isStopped());
    EXPECT_FALSE(javaLog.isStopped());
}

TEST(RunInfo, ConvergenceRowsCarrySeriesMarkersAndSteps) {
    ActiveRun run;
    RunLog outer(run.info, "outer", false, true, false);
    RunLog inner(run.info, "solve", false, true, false);
    inner.setConvTitle("residual");
    // Without an explicit step the values are numbered from 0, so after three of them the current
    // step is 2.
    for (double x : {0.5, 0.1, 0.01}) inner.addConvValue(x);
    EXPECT_EQ(inner.getConvStep(), 2);
    auto rows = convergence(run.info);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].empty());
    // A -1 where a step is expected marks the start of a series; the pairs of step and value
    // follow it.
    EXPECT_EQ(rows[1], Vec<double>({-1, 0, 0.5, 1, 0.1, 2, 0.01}));

    inner.addConvValue(-1.0);  // continues the series, then the next value starts a new one
    inner.addConvValue(0.2);
    inner.addConvValue(0.3, 7);
    inner.addConvValue(0.4);
    rows = convergence(run.info);
    // After a poll the series goes on without a new marker, so the first pair is step 3 with value
    // -1.0. That negative value ends the series without advancing the step: the next one starts
    // with a marker at step 3 again. The explicit step 7 is then continued with 8.
    EXPECT_EQ(rows[1], Vec<double>({3, -1.0, -1, 3, 0.2, 7, 0.3, 8, 0.4}));
    rows = convergence(run.info);
    // Polling removes the points but not the rows, so a row keeps its index, the depth of its log.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].empty() && rows[1].empty());

    Vec<std::string> d, t, x, y;
    run.info.getConvDescr(d);
    run.info.getConvTitle(t);
    run.info.getConvXlabel(x);
    run.info.getConvYlabel(y);
    // The plot takes its description from the log's name. Axis labels that were not set read
    // "Iteration" and "Error", while the row of outer, which has no plot, stays empty.
    EXPECT_EQ(d, Vec<std::string>({"", "solve"}));
    EXPECT_EQ(t, Vec<std::string>({"", "residual"}));
    EXPECT_EQ(x, Vec<std::string>({"", "Iteration"}));
    EXPECT_EQ(y, Vec<std::string>({"", "Error"}));
    Vec<int> axes{5};  // appended to what the caller holds
    run.info.getConvAxis(axes);
    EXPECT_EQ(axes, Vec<int>({5, -1, 1}));
}

TEST(RunInfo, ConvergenceAtGivenStepsAndAxes) {
    ActiveRun run;
    std::vector<RunLog> logs;
    // Reserving keeps the vector from moving its logs while it grows, since the destruction of a
    // replaced log would close its level.
    logs.reserve(4);
    for (int i = 0; i < 4; ++i) logs.emplace_back(run.info, "l" + std::to_string(i), false, true, false);
    // Setting the axis of the deepest log first creates the entries of the levels above it, which
    // get -1.
    logs[3].setConvAxis(7);
    Vec<int> axes;
    run.info.getConvAxis(axes);
    EXPECT_EQ(axes, Vec<int>({-1, -1, -1, 7}));
    EXPECT_EQ(logs[3].getConvAxis(), 7);
    EXPECT_EQ(logs[1].getConvAxis(), -1);  // an entry grown by another level keeps -1
    EXPECT_EQ(logs[2].getConvStep(), 0);

    logs[0].addConvValue(1.5, 4);
    logs[0].addConvValue(2.5, 10);
    // This sets the last used step and not the next one, so the following value is recorded at 21.
    logs[0].setConvStep(20);
    logs[0].addConvValue(3.5);
    EXPECT_EQ(logs[0].getConvStep(), 21);
    auto rows = convergence(run.info);
    EXPECT_EQ(rows[0], Vec<double>({-1, 4, 1.5, 10, 2.5, 21, 3.5}));
}

// The run is started without convergence recording. Calls that would fill a plot are accepted but
// leave no entry, so the getters report the defaults: axis -1, step 0 and empty lists.
TEST(RunInfo, WithoutConvergenceRecordingPlotsAreIgnored) {
    ActiveRun run(false);
    RunLog log(run.info, "solve", false, true, false);
    log.activateConv();
    log.addConvValue(0.5);
    log.setConvStep(3);
    Vec<std::string> titles{"t"};
    log.setSolverPlotTitles(titles);
    Vec<double> data{1.0};
    log.addSolverPlotDataValue(0.0, data);
    EXPECT_EQ(log.getConvAxis(), -1);
    EXPECT_EQ(log.getConvStep(), 0);
    EXPECT_TRUE(convergence(run.info).empty());
    Vec<int> axes;
    run.info.getConvAxis(axes);
    EXPECT_TRUE(axes.empty());
    Vec<Vec<double>> plot;
    run.info.getSolverPlotData(plot);
    EXPECT_TRUE(plot.empty());
    run.info.getSolverPlotTitles(titles);
    EXPECT_EQ(titles.size(), 1u);
}

TEST(RunInfo, SolverPlotSeriesHoldPairsAndGrowForMoreEntries) {
    ActiveRun run;
    RunLog log(run.info, "solve", false, true, false);
    // The titles set for all three series below replace these two, whereas the local titles are a
    // list of their own and stay as they are.
    log.setSolverPlotTitles(Vec<std::string>{"u", "v"});
    log.setSolverPlotTitlesLocal(Vec<std::string>{"lu"});
    log.setSolverPlotTitles(Vec<std::string>{"U", "V", "W"});
    log.addSolverPlotDataValue(0.0, Vec<double>{1, 2});
    log.addSolverPlotDataValue(0.5, Vec<double>{3, 4, 5});
    Vec<std::string> titles, local;
    run.info.getSolverPlotTitles(titles);
    run.info.getSolverPlotTitlesLocal(local);
    EXPECT_EQ(titles, Vec<std::string>({"U", "V", "W"}));
    EXPECT_EQ(local, Vec<std::string>({"lu"}));
    Vec<Vec<double>> plot;
    run.info.getSolverPlotData(plot);
    // A series is a flat list of x and y in turn. The third one has no point at 0.0 because the
    // first call passed only two values, so it begins with the pair 0.5, 5.
    EXPECT_EQ(plot, Vec<Vec<double>>({{0, 1, 0.5, 3}, {0, 2, 0.5, 4}, {0.5, 5}}));
    // A second poll finds no points, but the three series themselves remain.
    run.info.getSolverPlotData(plot);
    ASSERT_EQ(plot.size(), 3u);
    EXPECT_TRUE(plot[0].empty() && plot[1].empty() && plot[2].empty());
}

TEST(RunInfo, WritersOnNativeThreadsAndAPollerLoseNothing) {
    ActiveRun run;
    RunLog outer(run.info, "outer", false, true, false);
    constexpr int kThreads = 4, kEach = 2000;
    std::atomic<int> done{0};
    // Only the poller writes here while the threads run. The test reads it after the poller is
    // joined, so no lock is needed.
    std::vector<std::vector<int>> seen(kThreads);
    std::thread poller([&] {
        auto drain = [&] {
            Vec<qnbase::UString> m;
            run.info.getMessages(m);
            // The values are fetched only to read progress while the writers change it; the result
            // is not checked.
            Vec<double> v;
            run.info.getRunInfoValues(v);
            for (const auto& s : m) {
                std::string t;
                s.getAsciiString(t);
                // A message has the form thread:index, as in "2:157". The thread number is one
                // digit, so the index starts at position 2, and kThreads must not exceed 10.
                int thread = t[0] - '0';
                seen[thread].push_back(std::stoi(t.substr(2)));
            }
        };
        while (done.load() < kThreads) drain();
        // Messages can arrive after the last pass of the loop and before the counter is read as
        // complete. This final pass fetches them.
        drain();
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            RunLog log(run.info, "worker", false, true, false);
            for (int i = 0; i < kEach; ++i) {
                log.setProgress(i / double(kEach));
                // All threads write their messages through the one shared log, while each reports
                // progress in a log of its own.
                outer.addMessage(std::to_string(t) + ":" + std::to_string(i));
            }
            // The counter is raised only after the last message was added, so the poller cannot
            // stop before everything is in the store.
            done.fetch_add(1);
        });
    }
    for (auto& w : writers) w.join();
    poller.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(seen[t].size(), size_t(kEach));
        // Messages of different threads may be mixed, but those of one thread must arrive complete
        // and in the order written.
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

}  // namespace
