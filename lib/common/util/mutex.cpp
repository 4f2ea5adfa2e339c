// qnthread::Mutex and qnthread::LockGuard over pthread mutexes.
#include "mutex.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>

#include "exception.h"
#include "thread.h"
#include "threadplatform.h"

namespace qnthread {

namespace details {

MutexHandle::MutexHandle(bool spin, bool recursive) : spinCount_(spin ? SPIN_COUNT : 0), recursive_(recursive) {
    pthread_mutex_init(&mutex_, nullptr);
}

MutexHandle::~MutexHandle() { pthread_mutex_destroy(&mutex_); }

int MutexHandle::lockSpinning() {
    for (int i = 0; i < spinCount_; ++i) {
        if (owner_.load(std::memory_order_relaxed) == 0 && pthread_mutex_trylock(&mutex_) == 0) {
            acquired();
            return 0;
        }
        __builtin_ia32_pause();
    }
    int rc = pthread_mutex_lock(&mutex_);
    if (rc == 0) acquired();
    return rc;
}

}  // namespace details

namespace {

// The failures, kept out of the lock and unlock paths.
[[noreturn, gnu::noinline, gnu::cold]] void throwLockFailure(int rc) {
    if (rc == EDEADLK) QN_THROW("Tried recursive lock of mutex", "Thread ID", Thread::currentThreadName());
    QN_THROW("Error when locking mutex", "Error", rc);
}

[[noreturn, gnu::noinline, gnu::cold]] void throwTryLockFailure(int rc) {
    if (rc == EDEADLK) QN_THROW("Tried recursive lock of mutex", "Thread ID", Thread::currentThreadName());
    QN_THROW("Error when trying to lock mutex", "Error", rc);
}

[[noreturn, gnu::noinline, gnu::cold]] void throwUnlockFailure(int rc) {
    QN_THROW("Error when unlocking mutex", "Error", rc);
}

}  // namespace

Mutex::Mutex(bool recursive) : Mutex(false, recursive) {}

Mutex::Mutex(bool spin, bool recursive)
    : recursive_(recursive), handle_(std::make_shared<details::MutexHandle>(spin, recursive)) {}

Mutex::~Mutex() = default;

void Mutex::lock() {
    int rc = handle_->lock();
    if (rc != 0) [[unlikely]]
        throwLockFailure(rc);
}

bool Mutex::tryLock() {
    int rc = handle_->tryLock();
    if (rc == 0) return true;
    if (rc == EBUSY) return false;
    throwTryLockFailure(rc);
}

void Mutex::unlock() {
    int rc = handle_->unlock();
    if (rc != 0) [[unlikely]]
        throwUnlockFailure(rc);
}

bool Mutex::isSame(const Mutex& other) const { return handle_ == other.handle_; }

LockGuard::LockGuard(Mutex& mutex) : mutex_(mutex), held_(false) {
    mutex_.lock();
    held_ = true;
}

LockGuard::~LockGuard() {
    if (held_) {
        held_ = false;
        try {
            mutex_.unlock();
        } catch (...) {
        }
    }
}

void LockGuard::unlock() {
    if (held_) {
        held_ = false;
        mutex_.unlock();
    }
}

}  // namespace qnthread
