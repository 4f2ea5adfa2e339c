// Tests of qnthread::Mutex and qnthread::LockGuard.
#include "mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "catchexception.h"
#include "exception.h"
#include "thread.h"

namespace {

using qnthread::LockGuard;
using qnthread::Mutex;

// Whether another thread could take m right now (taking and releasing it if so).
bool freeForOthers(Mutex& m) {
    // Written by the helper thread and read after join(), which orders the two accesses, so a
    // plain bool is enough. A separate thread is needed because tryLock() by the holder of a
    // non-recursive mutex throws instead of answering.
    bool got = false;
    std::thread([&] {
        got = m.tryLock();
        if (got) m.unlock();
    }).join();
    return got;
}

// Checks the first message of the exception that f throws: its key, its origin and the name of its
// single parameter. The count is asserted before the parameter is read; a failed assertion leaves
// this helper, not the calling test.
void expectKey(const std::function<void()>& f, const std::string& key, const std::string& param) {
    SCOPED_TRACE(key);
    const qnbase::Exception e = expectException(f);
    EXPECT_EQ(e.getMessage(0), key);
    EXPECT_EQ(e.getFile(0), "mutex");
    ASSERT_EQ(e.nParams(0), 1);
    EXPECT_EQ(e.getParamFirst(0, 0), param);
}

TEST(QnThreadMutex, NonRecursiveRelockThrowsAndStaysHeldOnce) {
    Mutex m;
    m.lock();
    try {
        m.lock();
        ADD_FAILURE() << "second lock succeeded";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Tried recursive lock of mutex");
        EXPECT_EQ(e.getFile(0), "mutex");
        ASSERT_EQ(e.nParams(0), 1);
        EXPECT_EQ(e.getParamFirst(0, 0), "Thread ID");
        EXPECT_EQ(e.getParamSecond(0, 0), qnthread::Thread::currentThreadName());
    }
    // tryLock() by the holder throws as well; false is kept for a mutex that another thread holds.
    expectKey([&] { m.tryLock(); }, "Tried recursive lock of mutex", "Thread ID");
    // The refused attempts neither added a hold nor dropped the existing one, so the single
    // unlock() below is enough to free the mutex.
    EXPECT_FALSE(freeForOthers(m));
    m.unlock();
    EXPECT_TRUE(freeForOthers(m));
    expectKey([&] { m.unlock(); }, "Error when unlocking mutex", "Error");
}

// Two lock() calls and one tryLock() make three holds. After two unlocks one hold is left and
// other threads are still shut out; the third unlock frees the mutex and a fourth is an error.
TEST(QnThreadMutex, RecursiveCountsNestedLocks) {
    Mutex m(true);
    m.lock();
    m.lock();
    EXPECT_TRUE(m.tryLock());
    m.unlock();
    m.unlock();
    EXPECT_FALSE(freeForOthers(m));
    m.unlock();
    EXPECT_TRUE(freeForOthers(m));
    expectKey([&] { m.unlock(); }, "Error when unlocking mutex", "Error");
}

TEST(QnThreadMutex, TryLockOfMutexHeldElsewhereAnswersBusy) {
    for (bool recursive : {false, true}) {
        SCOPED_TRACE(recursive);
        Mutex m(recursive);
        // The two flags fix the order: this thread waits for held before it tries the mutex, and
        // the holder keeps the mutex until release is set. The checks in between therefore run
        // against a mutex that is certainly taken.
        std::atomic<bool> held{false}, release{false};
        std::thread holder([&] {
            m.lock();
            held = true;
            while (!release) std::this_thread::yield();
            m.unlock();
        });
        while (!held) std::this_thread::yield();
        EXPECT_FALSE(m.tryLock());
        // Unlocking a mutex another thread holds is refused and leaves it held.
        expectKey([&] { m.unlock(); }, "Error when unlocking mutex", "Error");
        EXPECT_FALSE(m.tryLock());
        // Must be set before the join, or the holder would spin forever and join() would not
        // return.
        release = true;
        holder.join();
        EXPECT_TRUE(m.tryLock());
        m.unlock();
    }
}

// A copy refers to the same lock, not to a new one in the same state. Hence locking b while this
// thread holds a counts as a recursive lock, and b.unlock() gives up the hold taken through a.
TEST(QnThreadMutex, CopiesShareOneLock) {
    Mutex a;
    Mutex b(a);
    Mutex c;
    EXPECT_TRUE(a.isSame(b));
    EXPECT_FALSE(a.isSame(c));
    a.lock();
    EXPECT_FALSE(freeForOthers(b));
    EXPECT_THROW(b.lock(), qnbase::Exception);
    b.unlock();
    EXPECT_TRUE(freeForOthers(a));
}

TEST(QnThreadMutex, GuardsExcludeEachOther) {
    Mutex m;
    // Deliberately not atomic: the guard alone keeps the increments apart, and a lost one would
    // leave the sum below 4 * 20000 = 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                LockGuard g(m);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(QnThreadMutex, GuardUnlockReleasesOnce) {
    Mutex m;
    {
        LockGuard g(m);
        EXPECT_TRUE(g.isHeld());
        g.unlock();
        EXPECT_FALSE(g.isHeld());
        // A second unlock() on the guard does nothing, whereas a second unlock() on the mutex
        // itself throws.
        g.unlock();
        EXPECT_TRUE(freeForOthers(m));
        // This hold belongs to the test, not to the guard. If the guard's destructor unlocked once
        // more at the closing brace, the mutex would be free afterwards.
        m.lock();
    }
    // The guard did not release the hold taken after its own unlock.
    EXPECT_FALSE(freeForOthers(m));
    m.unlock();
}

}  // namespace
