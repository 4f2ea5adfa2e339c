// A log of named tasks with their wall-clock times.
#include "tasktimer.h"

#include <omp.h>

#include <charconv>
#include <iostream>

namespace qnbase {

namespace {

// Seconds with two decimals, independent of the process locale.
std::string seconds(int32_t milliseconds) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, milliseconds / 1000.0, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

} // namespace

TaskTimer::TaskTimer() : start_(omp_get_wtime()), base_(0), last_(0) {
    base_ = last_ = getClock();
}

int32_t TaskTimer::getClock() const {
    return static_cast<int32_t>((omp_get_wtime() - start_) * 1000.0);
}

void TaskTimer::addTask(const std::string& name) {
    const int32_t c = getClock();
    tasks_.push_back({seconds(c - base_) + ": " + name + " <" + seconds(c - last_) + "> ", c - last_});
    last_ = c;
}

std::string TaskTimer::getTotalTime() const {
    return seconds(getClock() - base_) + "s";
}

void TaskTimer::printResult() const {
    for (const auto& task : tasks_)
        std::cout << task.text << std::endl;
}

} // namespace qnbase
