// Tests of the stopwatch timers: nesting, reports in name order, per-thread sums, scoped
// starts.
#include "stopwatch.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "threadcount.h"

namespace {

// Takes the base type, so it prints both the plain and the parallel stopwatch.
std::string report(const StopwatchBase& sw) {
    std::ostringstream out;
    out << sw;
    return out.str();
}

// sleep_for blocks for at least the given time, so an interval around it is clearly above zero.
void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(Stopwatch, NestedStartsMeasureTheOuterIntervalOnce) {
    StopwatchTimer t;
    const double before = omp_get_wtime();
    t.tic();
    pause();
    t.tic();
    pause();
    t.toc();
    EXPECT_TRUE(t.isRunning());
    // The inner toc only undid one nesting level. The outer interval is still open, and its time
    // so far is already in the total.
    const double running = t.getTotal();
    EXPECT_GT(running, 0.0);
    t.toc();
    const double outside = omp_get_wtime() - before;
    EXPECT_FALSE(t.isRunning());
    EXPECT_EQ(t.getCount(), 2);
    EXPECT_GE(t.getTotal(), running);
    // The wall time encloses both intervals. Counting the inner one separately would give about 20
    // + 40 = 60 ms against roughly 40 ms elapsed, and fail here.
    EXPECT_LE(t.getTotal(), outside);

    StopwatchTimer sum;
    sum.add(t);
    sum.add(t);
    // add sums counts as well as times, so adding a timer with 2 starts twice gives 4.
    EXPECT_EQ(sum.getCount(), 4);
    EXPECT_DOUBLE_EQ(sum.getTotal(), 2 * t.getTotal());
}

TEST(Stopwatch, ReportsInNameOrder) {
    Stopwatch sw;
    sw.addTimer("b", 1.5);
    sw.addTimer("a", 0.25);
    // "b" was added first but is printed second. addTimer charges time without a start, which is
    // why the counts below are 0.
    EXPECT_EQ(report(sw), "Time spent in a : 0.25 seconds\nTime spent in b : 1.5 seconds\n");
    sw.reportCount(true);
    EXPECT_EQ(report(sw), "Time spent in a : 0.25 seconds\nTimer a started 0 times\n"
                          "Time spent in b : 1.5 seconds\nTimer b started 0 times\n");
    std::vector<std::string> names{"old"};
    sw.getTimers(names);
    // getTimers replaces the content of the vector, so "old" is gone.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(report(Stopwatch()), "");
}

TEST(Stopwatch, AbsentNamesAndSharedCopies) {
    Stopwatch sw;
    EXPECT_EQ(sw.getTime("none"), 0.0);
    EXPECT_FALSE(sw.hasRun());
    // Naming a timer creates it, and its mere existence makes hasRun true.
    sw["x"];
    EXPECT_TRUE(sw.hasRun());
    Stopwatch copy = sw;
    sw.addTimer("x", 2.0);
    // The copy was made before the 2 seconds were added and still sees them, so copies share their
    // timers.
    EXPECT_EQ(copy.getTime("x"), 2.0);

    Stopwatch other;
    other.addTimer("x", 1.0);
    other.addTimer("y", 3.0);
    other.reportCount(true);
    // Existing timers are summed, 2 + 1 = 3 for "x", and the absent "y" is created. The count
    // setting comes along too, since sw never switched it on itself.
    sw.add(other);
    EXPECT_EQ(sw.getTime("x"), 3.0);
    EXPECT_EQ(sw.getTime("y"), 3.0);
    EXPECT_NE(report(sw).find("started"), std::string::npos);
}

TEST(Stopwatch, RunningTimerIsReported) {
    Stopwatch sw;
    sw["idle"];
    EXPECT_FALSE(sw.isRunning());
    sw["busy"].tic();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(sw.isRunning());
    // The query itself writes the name of the running timer to stderr; "idle" is not mentioned.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Timer busy is running!\n");
    sw["busy"].toc();
}

TEST(Stopwatch, CalibrationChargesExistingTimersOnly) {
    Stopwatch sw;
    sw.addTimer("old", 1.0);
    sw["old"].tic();
    sw["old"].toc();
    const double before = sw.getTime("old");
    sw.calibrate();
    sw.addTimer("new", 1.0);
    sw["new"].tic();
    sw["new"].toc();
    // Calibration may lower a timer that exists at that moment but must not raise it. "new" is
    // created afterwards and keeps at least its full second.
    EXPECT_LE(sw.getTime("old"), before);
    EXPECT_GE(sw.getTime("new"), 1.0);
}

TEST(Stopwatch, RunTimerChargesOneIntervalPerStart) {
    StopwatchTimer t;
    {
        RunTimer run(t);
        EXPECT_TRUE(t.isRunning());
        run.stop();
        // A second stop has no effect, and the pause below is not charged.
        run.stop();
        EXPECT_FALSE(t.isRunning());
        const double once = t.getTotal();
        pause();
        EXPECT_EQ(t.getTotal(), once);
        run.start();
        run.start();
        // One start came from the constructor and one from the restart; start on a running timer
        // is ignored.
        EXPECT_EQ(t.getCount(), 2);
    }
    // Leaving the scope stopped the open interval without adding a start.
    EXPECT_FALSE(t.isRunning());
    EXPECT_EQ(t.getCount(), 2);
}

TEST(StopwatchParallel, SumsOverThreadsOrReportsThemApart) {
    if (AVAILABLETHREADS() < 2)
        GTEST_SKIP() << "one processor";
    StopwatchParallel sw;
    int team = 0;
#pragma omp parallel num_threads(2)
    {
        // The runtime may grant fewer threads than requested, so the real team size is recorded
        // and checked before the sums.
        team = omp_get_num_threads();
        sw.addTimer("x", 1.0);
    }
    ASSERT_EQ(team, 2);
    // Each of the two threads added 1.0 under the same name.
    EXPECT_EQ(sw.getTime("x"), 2.0);
    EXPECT_EQ(report(sw), "Time spent in x : 2 seconds\n");
    sw.reportThreadsSep(true);
    EXPECT_EQ(report(sw), "Thread 0:\nTime spent in x : 1 seconds\nThread 1:\nTime spent in x : 1 seconds\n");
    // Outside the parallel region only the initial thread creates this timer, yet getTimers merges
    // the names of all threads.
    sw["only0"];
    std::vector<std::string> names;
    sw.getTimers(names);
    EXPECT_EQ(names, (std::vector<std::string>{"only0", "x"}));
    EXPECT_TRUE(sw.hasRun());
    sw.reset();
    EXPECT_FALSE(sw.hasRun());
}

} // namespace
