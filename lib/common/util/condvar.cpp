// qnthread::AbsoluteTime and qnthread::CondVar over pthread condition variables.
#include "condvar.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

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

int64_t monotonicNowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

CondVarInternal::CondVarInternal(const std::shared_ptr<MutexHandle>& mutex) : mutex_(mutex), raw_(mutex.get()) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond_, &attr);
    pthread_condattr_destroy(&attr);
}

CondVarInternal::~CondVarInternal() { pthread_cond_destroy(&cond_); }

void CondVarInternal::wakeAllForInterrupt() {
    std::shared_ptr<MutexHandle> mutex = mutex_.lock();
    if (!mutex || mutex->heldByCaller()) {
        pthread_cond_broadcast(&cond_);
        return;
    }
    int rc = mutex->lock();
    pthread_cond_broadcast(&cond_);
    if (rc == 0) mutex->unlock();
}

}  // namespace details

AbsoluteTime::AbsoluteTime(unsigned milliseconds) : finite_(milliseconds != INFINITE_MS) {
    if (finite_) {
        value_ = std::make_shared<details::AbsoluteTimeValue>();
        value_->deadlineNs = details::monotonicNowNs() + static_cast<int64_t>(milliseconds) * 1000000;
    }
}

int64_t AbsoluteTime::timeValue() const { return finite_ ? value_->deadlineNs : 0; }

unsigned AbsoluteTime::timeLeft() const {
    if (!finite_) return INFINITE_MS;
    int64_t left = value_->deadlineNs - details::monotonicNowNs();
    return left <= 0 ? 0u : static_cast<unsigned>(left / 1000000);
}

CondVar::CondVar(Mutex& mutex) : internal_(std::make_shared<details::CondVarInternal>(mutex.handle_)) {
    QN_UTIL_TRACE(info, "Creating CondVar (0x%016llX)", addressOf(this));
}

CondVar::~CondVar() { QN_UTIL_TRACE(info, "Destroying CondVar (0x%016llX)", addressOf(this)); }

void CondVar::notify(LockGuard&) {
    QN_UTIL_TRACE(info, "CondVar (0x%016llX), notify", addressOf(this));
    pthread_cond_signal(internal_->native());
}

void CondVar::notifyAll(LockGuard&) {
    QN_UTIL_TRACE(info, "CondVar (0x%016llX), notifyAll", addressOf(this));
    pthread_cond_broadcast(internal_->native());
}

void CondVar::wait(LockGuard& guard) {
    int code = waitInternal(guard, nullptr);
    if (code != 0) QN_THROW("Error waiting on condition variable", "Error", code);
}

bool CondVar::wait(LockGuard& guard, const AbsoluteTime& deadline) {
    int code = waitInternal(guard, &deadline);
    if (code == DEADLINE_PASSED) return false;
    if (code != 0) QN_THROW("Error waiting on condition variable", "Error", code);
    return true;
}

int CondVar::waitInternal(LockGuard& guard, const AbsoluteTime* deadline) {
    details::MutexHandle* handle = guard.mutex().handle_.get();
    if (!guard.isHeld() || !internal_->isFor(handle)) return EINVAL;
    if (!handle->heldByCaller()) return EPERM;

    std::shared_ptr<details::ThreadImpl> record = details::ThreadRegistry::currentRecord();
    if (record) record->beginWait(internal_);
    QN_UTIL_TRACE(info, "CondVar (0x%016llX), waiting for notification.", addressOf(this));

    int code = 0;
    int holds = handle->releasedForWait();
    if (deadline != nullptr && deadline->isFinite()) {
        if (deadline->timeLeft() == 0) {
            code = DEADLINE_PASSED;
        } else {
            int64_t ns = deadline->timeValue();
            timespec until{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            int rc = pthread_cond_timedwait(internal_->native(), handle->native(), &until);
            code = rc == ETIMEDOUT ? DEADLINE_PASSED : rc;
        }
    } else {
        code = pthread_cond_wait(internal_->native(), handle->native());
    }
    handle->retakenAfterWait(holds);

    QN_UTIL_TRACE(info, "CondVar (0x%016llX), notified.", addressOf(this));
    if (record) record->endWait();
    return code;
}

}  // namespace qnthread
