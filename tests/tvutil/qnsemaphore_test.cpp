// Tests of qnthread::Semaphore and qnthread::CountDownLatch.
#include "qnsemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "thread.h"
#include "threadtestutil.h"

namespace {

using qnthread::CountDownLatch;
using qnthread::Semaphore;
using qnthread::details::ThreadInterruptedException;
using qnthreadtest::AttachedThread;
using qnthreadtest::waitUntil;

TEST(QnThreadSync, SemaphoreCountsPosts) {
    // A timed wait returns false when the time runs out and true when it took a count. The single
    // post is therefore gone after the first successful wait, and the wait of 0 finds nothing.
    Semaphore s(0);
    EXPECT_FALSE(s.wait(50u));
    s.post();
    EXPECT_TRUE(s.wait(50u));
    EXPECT_FALSE(s.wait(0u));

    // The untimed wait takes one of the two initial counts and wait(0u) the other, without
    // blocking. The third attempt fails.
    Semaphore two(2);
    two.wait();
    EXPECT_TRUE(two.wait(0u));
    EXPECT_FALSE(two.wait(0u));
}

TEST(QnThreadSync, SemaphoreHandsEveryPostToOneWaiter) {
    Semaphore s(0);
    std::atomic<int> taken{0};
    std::vector<std::thread> consumers;
    for (int t = 0; t < 3; ++t) {
        consumers.emplace_back([&] {
            // Three consumers take 1000 counts each, exactly the 3000 that are posted. A lost post
            // would leave one of them blocked and the joins below would not return.
            for (int i = 0; i < 1000; ++i) {
                s.wait();
                ++taken;
            }
        });
    }
    std::thread producer([&] {
        for (int i = 0; i < 3000; ++i) s.post();
    });
    producer.join();
    for (auto& t : consumers) t.join();
    EXPECT_EQ(taken.load(), 3000);
    // No count is left over, so no post was counted twice.
    EXPECT_FALSE(s.wait(0u));
}

TEST(QnThreadSync, LatchOpensAtZero) {
    CountDownLatch latch(2);
    EXPECT_FALSE(latch.await(100));
    latch.countDown();
    EXPECT_FALSE(latch.await(0));
    latch.countDown();
    EXPECT_TRUE(latch.await(100));
    latch.await();
    // Counting down a latch that is already open leaves it open.
    latch.countDown();
    EXPECT_TRUE(latch.await(0));
    latch.reset(1);
    EXPECT_FALSE(latch.await(10));
    // A negative count opens the latch just as zero does, so even the wait with -1 returns at
    // once.
    latch.reset(-3);
    EXPECT_TRUE(latch.await(-1));
}

// Reaching zero, by countDown or by reset, releases every waiter, not only one.
TEST(QnThreadSync, LatchReleasesAllWaiters) {
    for (bool byReset : {false, true}) {
        SCOPED_TRACE(byReset);
        CountDownLatch latch(1);
        std::atomic<int> started{0}, released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i) {
            // The index is captured by value because the loop changes it while the threads start.
            // The other captures are references, which stay valid since the threads are joined
            // inside the loop body.
            waiters.emplace_back([&, i] {
                ++started;
                if (i % 2 == 0) {
                    latch.await();
                } else {
                    EXPECT_TRUE(latch.await(-1));
                }
                ++released;
            });
        }
        // This shows that the threads run, not that they already block. One that comes late finds
        // the count at zero and passes, so the result is the same.
        ASSERT_TRUE(waitUntil([&] { return started == 4; }));
        if (byReset) {
            latch.reset(0);
        } else {
            latch.countDown();
        }
        for (auto& t : waiters) t.join();
        EXPECT_EQ(released.load(), 4);
    }
}

// A registered thread blocked on a semaphore or a latch leaves it when interrupted.
TEST(QnThreadSync, WaitsOfRegisteredThreadsAreInterruptible) {
    // Nothing is posted or counted down inside the loop, so apart from the long timeouts
    // interruption is the only way out of the four waits.
    Semaphore s(0);
    CountDownLatch latch(1);
    for (int which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        auto thread = std::make_shared<AttachedThread>("blocked");
        std::atomic<bool> caught{false};
        std::thread os([&] {
            // The thread object is attached and detached on the OS thread that it stands for. The
            // exception is caught between the two, since one leaving the thread function would end
            // the process.
            thread->doAttachThread();
            try {
                switch (which) {
                    case 0: s.wait(); break;
                    case 1: s.wait(100000u); break;
                    case 2: latch.await(); break;
                    default: latch.await(100000); break;
                }
            } catch (const ThreadInterruptedException&) {
                caught = true;
            }
            thread->doDetachThread();
        });
        // Interrupting only after the status is Waiting makes sure that a blocked wait is tested
        // and not one still to begin.
        ASSERT_TRUE(waitUntil([&] { return thread->getStatus() == qnthread::Thread::Waiting; }));
        thread->interrupt();
        os.join();
        EXPECT_TRUE(caught);
    }
    // Both still work after their waiters left by interruption.
    s.post();
    // The interrupted waiters took no count with them, so a single post is enough for this wait of
    // 0.
    EXPECT_TRUE(s.wait(0u));
    latch.countDown();
    EXPECT_TRUE(latch.await(0));
}

}  // namespace
