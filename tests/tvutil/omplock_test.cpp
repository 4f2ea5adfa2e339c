// Tests of the OpenMP locks: exclusion inside parallel regions, shared copies, no locking
// in serial code, re-entry of the nestable lock.
#include "omplock.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "threadcount.h"

namespace {

TEST(OmpLock, HandlerExcludesOtherThreads) {
    if (AVAILABLETHREADS() < 2)
        GTEST_SKIP() << "one processor";
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "simple" : "nested");
        std::shared_ptr<qnbase::OmpLock> lock;
        if (kind == 0)
            lock = std::make_shared<qnbase::SimpleLock>();
        else
            lock = std::make_shared<qnbase::NestedLock>();
        // Shared without any atomic access, so the lock alone keeps the updates whole. The
        // volatile copy below forces a separate read and write in every pass; if two threads
        // overlapped there, increments would be lost and the total would fall short.
        long counter = 0;
#pragma omp parallel num_threads(4)
        {
            for (int i = 0; i < 20000; ++i) {
                qnbase::LockHandler hold(lock);
                volatile long seen = counter;
                counter = seen + 1;
            }
        }
        EXPECT_EQ(counter, 4 * 20000);
    }
}

TEST(OmpLock, CopiesOfASimpleLockAreOneLock) {
    if (AVAILABLETHREADS() < 2)
        GTEST_SKIP() << "one processor";
    qnbase::SimpleLock original;
    qnbase::SimpleLock copy;
    // The copy was built with a lock of its own; the assignment makes it share the original's.
    copy = original;
    // Stage 1 says that the first thread holds the lock, stage 2 that the second is about to ask
    // for it through the copy. If the copy were a separate lock, the second thread would read 0
    // during the first one's sleep.
    std::atomic<int> stage{0};
    int written = 0;
    int seenBySecond = -1;
#pragma omp parallel num_threads(2)
    {
        // With a team of one the wait for stage 2 would never end, so the exchange is skipped;
        // seenBySecond then stays -1 and the check after the region fails.
        if (omp_get_num_threads() == 2) {
            if (omp_get_thread_num() == 0) {
                original.set();
                stage = 1;
                while (stage.load() != 2)
                    std::this_thread::yield();
                // Give the other thread time to block on its copy before writing.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                written = 1;
                original.release();
            } else {
                while (stage.load() != 1)
                    std::this_thread::yield();
                // Announced before set(), because that call blocks until the first thread
                // releases.
                stage = 2;
                copy.set();
                seenBySecond = written;
                copy.release();
            }
        }
    }
    EXPECT_EQ(seenBySecond, 1);
}

TEST(OmpLock, SerialCodeTakesNoLock) {
    qnbase::SimpleLock simple;
    simple.set();
    simple.set(); // would deadlock if serial code locked
    simple.release();
    simple.release();
    // A region with a false if clause runs on a team of one, which the lock treats like serial
    // code: here too the second set() returns.
    int inOneThreadRegion = 0;
#pragma omp parallel if (false)
    {
        simple.set();
        simple.set();
        ++inOneThreadRegion;
        simple.release();
        simple.release();
    }
    EXPECT_EQ(inOneThreadRegion, 1);
}

TEST(OmpLock, NestedLockMayBeSetAgainByItsHolder) {
    auto lock = std::make_shared<qnbase::NestedLock>(true);
    int entered = 0;
#pragma omp parallel num_threads(2)
    {
        qnbase::LockHandler outer(lock);
        qnbase::LockHandler inner(lock);
        // Copied while this thread holds the lock twice. Its set() is a third hold of the same
        // lock, and it returns because the holder may enter again.
        qnbase::NestedLock copy = *lock;
        copy.set();
#pragma omp atomic
        ++entered;
        copy.release();
    }
    EXPECT_GE(entered, 1);
}

} // namespace
