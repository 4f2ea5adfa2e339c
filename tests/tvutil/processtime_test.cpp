// Tests of the process processor time and the wall clock.
#include "processtime.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessTime, ClocksAdvance) {
    const double cpu = qnutil::getCPUTime();
    const double wall = qnutil::getWallTime();
    EXPECT_GE(cpu, 0.0);
    EXPECT_GT(wall, 0.0);
    volatile double x = 0;
    while (qnutil::getCPUTime() <= cpu)
        for (int i = 0; i < 100000; ++i)
            x = x + i;
    EXPECT_GE(qnutil::getWallTime(), wall);
}

} // namespace
