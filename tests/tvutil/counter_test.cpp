// Tests of the named counters and their maximum.
#include "counter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Counter, ValueAndMaximum) {
    CounterChannel c;
    ++c;
    ++c;
    ++c;
    --c;
    --c;
    EXPECT_EQ(c.getCount(), 1u);
    EXPECT_EQ(c.getMax(), 3u);
    // The count goes from 1 to 6, past the old maximum of 3, so the maximum rises with it; the
    // later drop to 0 leaves it at 6.
    c += 5;
    EXPECT_EQ(c.getCount(), 6u);
    EXPECT_EQ(c.getMax(), 6u);
    c -= 6;
    EXPECT_EQ(c.getCount(), 0u);
    EXPECT_EQ(c.getMax(), 6u);
}

TEST(Counter, ReportAndSharedCopies) {
    Counter counters;
    counters["zeta"] += 18446744073709551615u;
    ++counters["alpha"];
    // The copy refers to the same channels as the original. Its increment takes alpha to 2 and its
    // decrement back to 1, so printing the original shows 1 with maximum 2.
    Counter copy = counters;
    ++copy["alpha"];
    --copy["alpha"];
    std::ostringstream out;
    out << counters;
    EXPECT_EQ(out.str(), "Current (max) value of alpha : 1 (2)\n"
                         "Current (max) value of zeta : 18446744073709551615 (18446744073709551615)\n");
    std::vector<std::string> names{"old"};
    counters.getCounters(names);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "zeta"}));
    counters.reset();
    counters.getCounters(names);
    EXPECT_TRUE(names.empty());
}

} // namespace
