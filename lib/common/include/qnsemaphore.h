// qnthread::Semaphore and qnthread::CountDownLatch, counting synchronisers built on CondVar.
#pragma once

#include <cstdint>

#include "condvar.h"
#include "mutex.h"
#include "tvutil_export.h"

namespace qnthread {

// A counting semaphore. Waits of registered threads are interruptible (CondVar).
class TVUTIL_API Semaphore {
public:
    explicit Semaphore(unsigned initialCount);
    virtual ~Semaphore();

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds one to the count and wakes one waiter.
    void post();
    // Waits until the count is above 0, then takes one.
    void wait();
    // As wait, for at most milliseconds (0xFFFFFFFF: without end): false when none came.
    bool wait(unsigned milliseconds);

private:
    Mutex mutex_;
    CondVar cond_;
    uint32_t count_;
};

// A latch that opens when its count reaches 0 or below; it can be reset. Opening releases
// every waiter. Waits of registered threads are interruptible (CondVar).
class TVUTIL_API CountDownLatch {
public:
    explicit CountDownLatch(int count);

    CountDownLatch(const CountDownLatch&) = delete;
    CountDownLatch& operator=(const CountDownLatch&) = delete;

    // Waits until the count is 0 or below.
    void await();
    // As await, for at most milliseconds (-1: without end): false when the latch stayed shut.
    bool await(int milliseconds);
    // Lowers the count by one.
    void countDown();
    // Sets the count; a count of 0 or below opens the latch.
    void reset(int count);

private:
    int32_t count_;
    Mutex mutex_;
    CondVar cond_;
};

}  // namespace qnthread
