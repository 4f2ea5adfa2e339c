// qnthread::AbsoluteTime and qnthread::CondVar over futexes.
#include "condvar.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "exception.h"
#include "threadimpl.h"
#include "threadplatform.h"
#include "utillog.h"

namespace qnthread {

namespace {

// The code of a wait that found its deadline passed.
constexpr int DEADLINE_PASSED = 138;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

namespace details {

// Deadlines and the timed futex wait use this same clock, so a change of the wall clock does not
// move them.
int64_t monotonicNowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

CondVarInternal::CondVarInternal(const std::shared_ptr<MutexHandle>& mutex) : mutex_(mutex), raw_(mutex.get()) {}

CondVarInternal::~CondVarInternal() = default;

// The sequence is advanced before the waiters are counted, and a waiter counts itself after
// it read the sequence (both in one total order): so a wake-up either sees the waiter or
// changes the sequence before the waiter sleeps on it.
void CondVarInternal::wake(bool all) {
    sequence_.fetch_add(1);
    // With no waiter counted the system call is skipped; the advanced sequence alone stops a
    // thread that is about to sleep.
    if (waiters_.load() > 0)
        syscall(SYS_futex, &sequence_, FUTEX_WAKE_PRIVATE, all ? std::numeric_limits<int>::max() : 1, nullptr,
                nullptr, 0);
}

int CondVarInternal::wait(MutexHandle& mutex, int64_t deadlineNs) {
    // The sequence is read while the mutex is still held. A notification after the release changes
    // it, and the futex call then returns at once instead of sleeping. The result is 0 for a
    // wake-up, a changed sequence and a signal alike, so callers have to recheck their condition.
    const uint32_t seen = sequence_.load();
    waiters_.fetch_add(1);
    const int holds = mutex.releasedForWait();
    int code = 0;
    if (deadlineNs < 0) {
        syscall(SYS_futex, &sequence_, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    } else {
        // FUTEX_WAIT_BITSET takes an absolute time on the monotonic clock.
        timespec until{static_cast<time_t>(deadlineNs / 1000000000), static_cast<long>(deadlineNs % 1000000000)};
        if (syscall(SYS_futex, &sequence_, FUTEX_WAIT_BITSET_PRIVATE, seen, &until, nullptr, FUTEX_BITSET_MATCH_ANY) != 0 &&
            errno == ETIMEDOUT)
            code = ETIMEDOUT;
    }
    mutex.retakenAfterWait(holds);
    waiters_.fetch_sub(1);
    return code;
}

void CondVarInternal::wakeAllForInterrupt() {
    // A waiter holds the mutex until it has read the sequence, so taking the mutex first puts the
    // wake-up after that read. A caller that already holds it, or a mutex that is gone, goes
    // straight to the wake-up.
    std::shared_ptr<MutexHandle> mutex = mutex_.lock();
    if (!mutex || mutex->heldByCaller()) {
        wake(true);
        return;
    }
    int rc = mutex->lock();
    wake(true);
    if (rc == 0) mutex->unlock();
}

}  // namespace details

AbsoluteTime::AbsoluteTime(unsigned milliseconds) : finite_(milliseconds != INFINITE_MS) {
    // An infinite time leaves value_ null, which is why the other methods test finite_ first.
    if (finite_) {
        value_ = std::make_shared<details::AbsoluteTimeValue>();
        value_->deadlineNs = details::monotonicNowNs() + static_cast<int64_t>(milliseconds) * 1000000;
    }
}

int64_t AbsoluteTime::timeValue() const { return finite_ ? value_->deadlineNs : 0; }

unsigned AbsoluteTime::timeLeft() const {
    if (!finite_) return INFINITE_MS;
    int64_t left = value_->deadlineNs - details::monotonicNowNs();
    // Rounds down to whole milliseconds: 1500000 ns left give 1, and 999999 ns give 0, which
    // waitInternal treats as passed.
    return left <= 0 ? 0u : static_cast<unsigned>(left / 1000000);
}

CondVar::CondVar(Mutex& mutex) : internal_(std::make_shared<details::CondVarInternal>(mutex.handle_)) {
    QN_UTIL_TRACE(info, "Creating CondVar (0x%016llX)", addressOf(this));
}

CondVar::~CondVar() { QN_UTIL_TRACE(info, "Destroying CondVar (0x%016llX)", addressOf(this)); }

void CondVar::notify(LockGuard&) {
    QN_UTIL_TRACE(info, "CondVar (0x%016llX), notify", addressOf(this));
    internal_->wake(false);
}

void CondVar::notifyAll(LockGuard&) {
    QN_UTIL_TRACE(info, "CondVar (0x%016llX), notifyAll", addressOf(this));
    internal_->wake(true);
}

void CondVar::wait(LockGuard& guard) {
    int code = waitInternal(guard, nullptr);
    if (code != 0) QN_THROW("Error waiting on condition variable", "Error", code);
}

// Returns false for a passed deadline; true says that the wait ended, not that the awaited
// condition holds.
bool CondVar::wait(LockGuard& guard, const AbsoluteTime& deadline) {
    int code = waitInternal(guard, &deadline);
    if (code == DEADLINE_PASSED) return false;
    if (code != 0) QN_THROW("Error waiting on condition variable", "Error", code);
    return true;
}

// Reports misuse as a code that the public wait methods turn into an exception: EINVAL for a guard
// that is not held or belongs to another mutex, EPERM if another thread holds the mutex. Both
// return before beginWait, so beginWait and endWait stay paired.
int CondVar::waitInternal(LockGuard& guard, const AbsoluteTime* deadline) {
    details::MutexHandle* handle = guard.mutex().handle_.get();
    if (!guard.isHeld() || !internal_->isFor(handle)) return EINVAL;
    if (!handle->heldByCaller()) return EPERM;

    std::shared_ptr<details::ThreadImpl> record = details::ThreadRegistry::currentRecord();
    if (record) record->beginWait(internal_);
    QN_UTIL_TRACE(info, "CondVar (0x%016llX), waiting for notification.", addressOf(this));

    int code = 0;
    if (deadline != nullptr && deadline->isFinite()) {
        // A deadline already passed is answered without releasing the mutex.
        if (deadline->timeLeft() == 0) {
            code = DEADLINE_PASSED;
        } else {
            int rc = internal_->wait(*handle, deadline->timeValue());
            code = rc == ETIMEDOUT ? DEADLINE_PASSED : rc;
        }
    } else {
        // A null or infinite deadline becomes -1, the untimed wait.
        code = internal_->wait(*handle, -1);
    }

    QN_UTIL_TRACE(info, "CondVar (0x%016llX), notified.", addressOf(this));
    if (record) record->endWait();
    return code;
}

}  // namespace qnthread
