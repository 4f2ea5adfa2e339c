// IN_FRESH_PROCESS: runs a statement in a new copy of the test process, for state that a
// process measures or loads once (thread counts, libraries found through LD_LIBRARY_PATH).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// The child re-runs the test from its start up to this point, then runs statement and
// exits 1 when a check failed. OpenMP pragmas do not survive macro arguments: pass a call.
#define IN_FRESH_PROCESS(statement)                                                                          \
    do {                                                                                                     \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                      \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                statement;                                                                                   \
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);                                           \
            },                                                                                               \
            ::testing::ExitedWithCode(0), "");                                                               \
    } while (0)
