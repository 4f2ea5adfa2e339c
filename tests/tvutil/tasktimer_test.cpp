// Tests of the task log's texts.
#include "tasktimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// True when text is seconds with exactly two decimals ("1.50").
bool isSeconds(const std::string& text) {
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || text.size() != dot + 3) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
    return true;
}

struct TaskLine {
    std::string total;
    std::string name;
    std::string step;
};

// Splits "TOTAL: NAME <STEP> " into its parts; empty parts when the line has another form.
TaskLine parse(const std::string& line) {
    TaskLine t;
    const auto colon = line.find(": ");
    const auto open = line.rfind(" <");
    if (colon == std::string::npos || open == std::string::npos || open < colon || line.size() < 2 ||
        line.compare(line.size() - 2, 2, "> ") != 0)
        return t;
    t.total = line.substr(0, colon);
    t.name = line.substr(colon + 2, open - colon - 2);
    t.step = line.substr(open + 2, line.size() - 2 - open - 2);
    return t;
}

TEST(TaskTimer, TextsGiveTotalAndStepTimes) {
    qnbase::TaskTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    timer.addTask("first");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::string longName(5000, 'n');
    timer.addTask(longName);
    EXPECT_GE(timer.getClock(), 60);
    const std::string total = timer.getTotalTime();
    ASSERT_FALSE(total.empty());
    EXPECT_EQ(total.back(), 's');
    EXPECT_TRUE(isSeconds(total.substr(0, total.size() - 1))) << total;

    ::testing::internal::CaptureStdout();
    timer.printResult();
    std::istringstream out(::testing::internal::GetCapturedStdout());
    std::vector<TaskLine> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(parse(line));
    ASSERT_EQ(lines.size(), 2u);
    for (const TaskLine& t : lines) {
        EXPECT_TRUE(isSeconds(t.total)) << t.total;
        EXPECT_TRUE(isSeconds(t.step)) << t.step;
    }
    EXPECT_EQ(lines[0].name, "first");
    EXPECT_EQ(lines[1].name, longName);
    EXPECT_EQ(lines[0].total, lines[0].step);  // the first task's step is its total
    const double first = std::stod(lines[0].total);
    EXPECT_GE(first, 0.03);
    EXPECT_NEAR(std::stod(lines[1].total), first + std::stod(lines[1].step), 0.0101);
}

}  // namespace
