// Tests of the task log's texts.
#include "tasktimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

namespace {

TEST(TaskTimer, TextsGiveTotalAndStepTimes) {
    qnbase::TaskTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    timer.addTask("first");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::string longName(5000, 'n');
    timer.addTask(longName);
    EXPECT_GE(timer.getClock(), 60);
    EXPECT_TRUE(std::regex_match(timer.getTotalTime(), std::regex("[0-9]+\\.[0-9]{2}s")));

    ::testing::internal::CaptureStdout();
    timer.printResult();
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::smatch m;
    const std::regex lines("([0-9]+\\.[0-9]{2}): first <([0-9]+\\.[0-9]{2})> \n([0-9]+\\.[0-9]{2}): (n+) "
                           "<([0-9]+\\.[0-9]{2})> \n");
    ASSERT_TRUE(std::regex_match(out, m, lines)) << out;
    EXPECT_EQ(m[1], m[2]); // the first task's step is its total
    EXPECT_EQ(m[4].length(), 5000);
    const double first = std::stod(m[1]);
    const double second = std::stod(m[3]);
    const double step = std::stod(m[5]);
    EXPECT_GE(first, 0.03);
    EXPECT_NEAR(second, first + step, 0.0101);
}

} // namespace
