// qnthread::Mutex and qnthread::LockGuard over a futex lock word.
#include "mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "exception.h"
#include "thread.h"
#include "threadplatform.h"

namespace qnthread {

namespace details {

MutexHandle::MutexHandle(bool spin, bool recursive) : spinCount_(spin ? SPIN_COUNT : 0), recursive_(recursive) {}

MutexHandle::~MutexHandle() = default;

// The word is set to 2 by every thread that goes to sleep on it, so that the holder's
// release wakes one; a woken thread sets 2 again, as others may still sleep.
void MutexHandle::lockContended() {
    for (int i = 0; i < spinCount_; ++i) {
        if (word_.load(std::memory_order_relaxed) == 0 && takeIfFree()) return;
        __builtin_ia32_pause();
    }
    while (word_.exchange(2, std::memory_order_acquire) != 0)
        syscall(SYS_futex, &word_, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
}

void MutexHandle::wakeOne() { syscall(SYS_futex, &word_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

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
