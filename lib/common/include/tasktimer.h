// qnbase::TaskTimer, a log of named tasks with the wall-clock time each took.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvutil_export.h"

namespace qnbase {

// Records tasks as they finish, each with the time since the timer began and since the
// previous task, in milliseconds read from the OpenMP wall clock. Copies are independent.
class TVUTIL_API TaskTimer {
public:
    TaskTimer();

    // Whole milliseconds since construction.
    int32_t getClock() const;
    // Appends "S: name <D> " with S the seconds since construction and D the seconds since
    // the previous task (two decimals each).
    void addTask(const std::string& name);
    // The seconds since construction as "S.SSs".
    std::string getTotalTime() const;
    // Writes every task's text, one per line, to standard output in the order added.
    void printResult() const;

private:
    struct Task {
        std::string text;
        int32_t milliseconds;
    };

    double start_;
    int32_t base_;
    int32_t last_;
    std::vector<Task> tasks_;
};

} // namespace qnbase
