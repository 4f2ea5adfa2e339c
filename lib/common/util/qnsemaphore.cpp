// qnthread::Semaphore and qnthread::CountDownLatch.
#include "qnsemaphore.h"

namespace qnthread {

Semaphore::Semaphore(unsigned initialCount) : mutex_(true, false), cond_(mutex_), count_(initialCount) {}

Semaphore::~Semaphore() = default;

void Semaphore::post() {
    LockGuard guard(mutex_);
    ++count_;
    cond_.notify(guard);
}

void Semaphore::wait() {
    LockGuard guard(mutex_);
    while (count_ == 0) cond_.wait(guard);
    --count_;
}

bool Semaphore::wait(unsigned milliseconds) {
    AbsoluteTime deadline(milliseconds);
    LockGuard guard(mutex_);
    for (;;) {
        if (count_ > 0) {
            --count_;
            return true;
        }
        if (!cond_.wait(guard, deadline)) return false;
    }
}

CountDownLatch::CountDownLatch(int count) : count_(count), mutex_(false), cond_(mutex_) {}

void CountDownLatch::await() {
    LockGuard guard(mutex_);
    while (count_ > 0) cond_.wait(guard);
}

bool CountDownLatch::await(int milliseconds) {
    AbsoluteTime deadline(static_cast<unsigned>(milliseconds));
    LockGuard guard(mutex_);
    for (;;) {
        if (count_ <= 0) return true;
        if (!cond_.wait(guard, deadline)) return count_ <= 0;
    }
}

void CountDownLatch::countDown() {
    LockGuard guard(mutex_);
    --count_;
    if (count_ <= 0) cond_.notifyAll(guard);
}

void CountDownLatch::reset(int count) {
    LockGuard guard(mutex_);
    count_ = count;
    if (count_ <= 0) cond_.notifyAll(guard);
}

}  // namespace qnthread
