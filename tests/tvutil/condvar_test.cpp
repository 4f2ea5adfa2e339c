// Tests of qnthread::AbsoluteTime and qnthread::CondVar, including interruption of waits.
#include "condvar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "exception.h"
#include "thread.h"
#include "threadtestutil.h"

namespace {

using qnthread::AbsoluteTime;
using qnthread::CondVar;
using qnthread::LockGuard;
using qnthread::Mutex;
using qnthread::details::ThreadInterruptedException;
using qnthreadtest::AttachedThread;
using qnthreadtest::waitUntil;

// An infinite time reports 0xFFFFFFFF as the time left, and a time of 0 has already passed when it
// is created.
TEST(QnThreadCondVar, AbsoluteTimeDeadlines) {
    AbsoluteTime none(AbsoluteTime::INFINITE_MS);
    EXPECT_FALSE(none.isFinite());
    EXPECT_EQ(none.timeLeft(), 0xFFFFFFFFu);

    AbsoluteTime now(0);
    EXPECT_TRUE(now.isFinite());
    EXPECT_EQ(now.timeLeft(), 0u);

    AbsoluteTime later(100000);
    EXPECT_LE(later.timeLeft(), 100000u);
    EXPECT_GT(later.timeLeft(), 0u);
    AbsoluteTime copy = later;
    // A copy keeps the same deadline; it does not start the interval again.
    EXPECT_EQ(copy.timeValue(), later.timeValue());
    EXPECT_GT(later.timeValue(), now.timeValue());
}

TEST(QnThreadCondVar, WaitNeedsAGuardOfItsOwnMutex) {
    Mutex m, other;
    CondVar cv(m);
    LockGuard wrong(other);
    // Both overloads of wait must refuse the guard, the timed one without simply reporting a
    // timeout.
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed);
        try {
            if (timed) {
                cv.wait(wrong, AbsoluteTime(10));
            } else {
                cv.wait(wrong);
            }
            ADD_FAILURE() << "wait with a foreign guard returned";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Error waiting on condition variable");
            EXPECT_EQ(e.getFile(0), "condvar");
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamFirst(0, 0), "Error");
        }
    }
    // Owning the right mutex is not enough: the guard must also hold it at the moment of the call.
    LockGuard released(m);
    released.unlock();
    EXPECT_THROW(cv.wait(released), qnbase::Exception);
}

TEST(QnThreadCondVar, TimedWaitReportsPassedDeadline) {
    Mutex m;
    CondVar cv(m);
    LockGuard g(m);
    EXPECT_FALSE(cv.wait(g, AbsoluteTime(0)));
    AbsoluteTime deadline(30);
    // A true result may be a wake-up without any notification, so the loop goes on until wait
    // reports that the deadline has passed.
    while (cv.wait(g, deadline)) {
    }
    EXPECT_EQ(deadline.timeLeft(), 0u);
    EXPECT_TRUE(g.isHeld());
    // The guard still holds the mutex: unlocking it succeeds.
    g.unlock();
}

TEST(QnThreadCondVar, NotifyWakesWaitersAndCopiesShare) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all);
        Mutex m;
        CondVar cv(m);
        // The copy refers to the same waiters: threads waiting on cv are woken through shared
        // below.
        CondVar shared = cv;
        int ready = 0;
        int woken = 0;
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i) {
            waiters.emplace_back([&] {
                LockGuard g(m);
                ++ready;
                while (woken == 0) cv.wait(g);
            });
        }
        // A waiter raises ready under the mutex and gives the mutex up only inside wait. Seeing 3
        // while holding the lock therefore proves that all three are waiting.
        ASSERT_TRUE(waitUntil([&] {
            LockGuard g(m);
            return ready == 3;
        }));
        {
            LockGuard g(m);
            // Set under the mutex before notifying, so that a woken waiter finds its condition met
            // and leaves its loop.
            woken = 1;
            if (all) {
                shared.notifyAll(g);
            } else {
                // One notify is sent for each of the three waiters, as a single one need not wake
                // them all.
                for (int i = 0; i < 3; ++i) shared.notify(g);
            }
        }
        for (auto& t : waiters) t.join();
    }
}

// A recursive mutex held twice is released for the wait and held twice again afterwards.
TEST(QnThreadCondVar, WaitReleasesNestedHoldsOfRecursiveMutex) {
    Mutex m(true);
    CondVar cv(m);
    bool signalled = false;
    LockGuard outer(m);
    // The second hold. The notifier can get the mutex, and so set the flag, only if wait releases
    // both holds.
    m.lock();
    std::thread notifier([&] {
        LockGuard g(m);
        signalled = true;
        cv.notify(g);
    });
    while (!signalled) cv.wait(outer);
    notifier.join();
    m.unlock();
    bool stillHeld = false;
    // The attempt is made from another thread because a recursive mutex would grant this one a
    // further lock. It must fail, as one of the two holds is still left.
    std::thread([&] { stillHeld = !m.tryLock(); }).join();
    EXPECT_TRUE(stillHeld);
    outer.unlock();
    // Nothing is left to unlock, so the wait restored exactly two holds.
    EXPECT_THROW(m.unlock(), qnbase::Exception);
}

// A registered thread's wait is interrupted out of the wait and holds the mutex again.
TEST(QnThreadCondVar, InterruptEndsWaitOfRegisteredThread) {
    Mutex m;
    CondVar cv(m);
    auto thread = std::make_shared<AttachedThread>("waiter");
    std::atomic<bool> caught{false}, heldAfter{false};
    std::thread os([&] {
        // Ties the running OS thread to its thread object, through which interrupt reaches the
        // wait.
        thread->doAttachThread();
        LockGuard g(m);
        try {
            // Nobody notifies, so this loop can end only by the exception.
            for (;;) cv.wait(g);
        } catch (const ThreadInterruptedException& e) {
            caught = e.cause() == 0;
            // The guard holds the mutex again when the exception arrives, and throwing it has
            // cleared the interrupted state.
            heldAfter = g.isHeld() && !thread->isInterrupted();
        }
        g.unlock();
        thread->doDetachThread();
    });
    // Interrupting only after the status is Waiting makes sure that the wait itself is
    // interrupted, not the code before it.
    ASSERT_TRUE(waitUntil([&] { return thread->getStatus() == qnthread::Thread::Waiting; }));
    thread->interrupt();
    os.join();
    EXPECT_TRUE(caught);
    EXPECT_TRUE(heldAfter);
    EXPECT_EQ(thread->getStatus(), qnthread::Thread::Detached);
}

// An interrupt that arrives at any moment around the start of a wait is never lost.
TEST(QnThreadCondVar, InterruptRacingTheStartOfAWaitIsNotLost) {
    Mutex m;
    CondVar cv(m);
    for (int round = 0; round < 1000; ++round) {
        auto thread = std::make_shared<AttachedThread>("racer");
        std::atomic<bool> attached{false};
        // A plain bool is enough, since it is read only after join.
        bool interrupted = false;
        std::thread os([&] {
            thread->doAttachThread();
            attached = true;
            LockGuard g(m);
            try {
                // Zero to six yields here against zero to four in the main thread shift the
                // interrupt around the start of the wait; the 35 combinations repeat over the
                // rounds.
                for (int i = 0; i < (round % 7); ++i) std::this_thread::yield();
                for (;;) cv.wait(g);
            } catch (const ThreadInterruptedException&) {
                interrupted = true;
            }
            g.unlock();
            thread->doDetachThread();
        });
        // The interrupt must come after the attach, so the main thread spins until the flag is
        // set.
        while (!attached) {
        }
        for (int i = 0; i < (round % 5); ++i) std::this_thread::yield();
        thread->interrupt();
        // If the interrupt were lost, the waiter would never leave its loop and this join would
        // hang.
        os.join();
        ASSERT_TRUE(interrupted) << "round " << round;
    }
}

}  // namespace
