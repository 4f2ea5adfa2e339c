// Tests of the process-wide store of the first failure of a parallel region.
#include "parallelexception.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "exception.h"

namespace {

// Leaves the process-wide store empty whatever a test did.
class ParallelExceptionStore : public ::testing::Test {
protected:
    // A stored failure makes throwException raise it and empty the store, and an empty store lets
    // the call return, so one call drains both cases. Without the drain, a failure left by one
    // test would be kept as the first failure of the next.
    void TearDown() override {
        try {
            store_.throwException();
        } catch (const qnbase::Exception&) {
        }
    }
    // The failure is not held in this object: the tests below store through separate local objects
    // and read the result back through this one.
    qnbase::ParallelException store_;
};

TEST_F(ParallelExceptionStore, KeepsOnlyTheFirstFailure) {
    store_.storeException(qnbase::Exception("w", 1, "First"));
    store_.storeException(qnbase::Exception("w", 2, "Second"));
    EXPECT_TRUE(store_.safeHasException());
    try {
        store_.throwException();
        FAIL() << "nothing thrown";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("First"));
        // The depth stays at 1, so the second failure was dropped and not added to the first as a
        // further level.
        EXPECT_EQ(e.getDepth(), 1);
    }
    // Throwing also takes the failure out, so a second throw finds nothing and returns quietly.
    EXPECT_FALSE(store_.safeHasException());
    EXPECT_NO_THROW(store_.throwException());
}

TEST_F(ParallelExceptionStore, WorkersOfARegionStoreOneFailure) {
#pragma omp parallel num_threads(4)
    {
        // Each worker uses an object of its own that dies with the region, yet store_ must find
        // the failure afterwards.
        qnbase::ParallelException local;
        local.storeException(qnbase::Exception("w", 1, "Worker_" + std::to_string(omp_get_thread_num())));
    }
    try {
        store_.throwException();
        FAIL() << "nothing thrown";
    } catch (const qnbase::Exception& e) {
        // Which worker stores first depends on timing, so just the prefix is compared. With
        // position 0, rfind can match at index 0 alone, which makes it a starts-with test.
        EXPECT_EQ(e.getMessage(0).rfind("Worker_", 0), 0u);
    }
    EXPECT_NO_THROW(store_.throwException());
}

TEST_F(ParallelExceptionStore, HasExceptionReportsByThrowingAndKeepsTheStore) {
    EXPECT_FALSE(store_.hasException());
    store_.storeException(qnbase::Exception("w", 1, "Stored"));
    try {
        // On a filled store this call raises a general exception instead of returning true, and
        // the stored failure stays in place for a later throwException.
        store_.hasException();
        FAIL() << "nothing thrown";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is("Parallel_exception_occurred"));
        EXPECT_EQ(e.getFile(0), "parallelexception");
    }
    EXPECT_TRUE(store_.safeHasException());
    EXPECT_THROW(store_.throwException(), qnbase::Exception);
}

TEST_F(ParallelExceptionStore, CancelIsToldApart) {
    EXPECT_FALSE(store_.safeIsCancelException());
    store_.storeException(qnbase::Exception("w", 1, "Plain"));
    EXPECT_FALSE(store_.safeIsCancelException());
    EXPECT_THROW(store_.throwException(), qnbase::Exception);

    // The plain failure had to be thrown first: as the store keeps the first one it gets, this
    // cancel would otherwise be dropped.
    store_.storeException(qnbase::CancelException("w", 1, "User_cancel"));
    EXPECT_TRUE(store_.safeIsCancelException());
    try {
        store_.throwException();
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.isCancel());
    }
    EXPECT_FALSE(store_.safeIsCancelException());
}

// Threads that store and throw at the same moment, round after round: each round keeps exactly
// one of the stored failures, exactly one thread throws it, and every thread comes through.
TEST(QnThreadParallelException, ConcurrentThrowersShareOneFailure) {
    constexpr int threads = 8;
    constexpr int rounds = 300;
    qnbase::ParallelException store;
    std::barrier sync(threads);
    std::atomic<int> finished{0};
    // seen[t][r]: the key thread t caught in round r, empty when it caught nothing.
    std::vector<std::vector<std::string>> seen(threads, std::vector<std::string>(rounds));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            qnbase::ParallelException local;
            for (int r = 0; r < rounds; ++r) {
                local.storeException(qnbase::Exception("w", t, "Worker_" + std::to_string(t)));
                // Nobody throws until all eight threads have tried to store, so the round begins
                // with a filled store.
                sync.arrive_and_wait();
                try {
                    local.throwException();
                } catch (const qnbase::Exception& e) {
                    // Each thread writes to its own row, and the rows are read after the joins, so
                    // no lock is needed.
                    seen[t][r] = e.getMessage(0);
                }
                // Nobody stores for the next round until all have tried to throw. Otherwise a fast
                // thread could refill the store while a slow one had yet to throw, and one round
                // would show two throwers.
                sync.arrive_and_wait();
            }
            finished.fetch_add(1);
        });
    }
    for (std::thread& t : pool) t.join();
    EXPECT_EQ(finished.load(), threads);
    for (int r = 0; r < rounds; ++r) {
        int throwers = 0;
        for (int t = 0; t < threads; ++t) {
            if (seen[t][r].empty()) continue;
            ++throwers;
            EXPECT_EQ(seen[t][r].rfind("Worker_", 0), 0u) << "round " << r;
        }
        EXPECT_EQ(throwers, 1) << "round " << r;
    }
    EXPECT_FALSE(store.safeHasException());
}

} // namespace

