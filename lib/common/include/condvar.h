// Deadlines (qnthread::AbsoluteTime) and condition variables (qnthread::CondVar).
#pragma once

#include <cstdint>
#include <memory>

#include "mutex.h"
#include "tvutil_export.h"

namespace qnthread {

namespace details {
struct AbsoluteTimeValue;
class CondVarInternal;
}  // namespace details

// A deadline on the monotonic clock, or none. Copies share the deadline.
class TVUTIL_API AbsoluteTime {
public:
    // The value meaning "no deadline".
    static constexpr unsigned INFINITE_MS = 0xFFFFFFFFu;

    // A deadline milliseconds from now; INFINITE_MS gives no deadline.
    explicit AbsoluteTime(unsigned milliseconds);

    bool isFinite() const { return finite_; }
    // The deadline in nanoseconds of the monotonic clock (0 when not finite).
    int64_t timeValue() const;
    // Whole milliseconds left, 0 once the deadline has passed, INFINITE_MS when not finite.
    unsigned timeLeft() const;

private:
    bool finite_;
    std::shared_ptr<details::AbsoluteTimeValue> value_;
};

// A condition variable bound to the Mutex given at construction; copies share it.
// Every call takes a LockGuard that holds that mutex. A wait of a thread registered as a
// qnthread::Thread can be interrupted: it then throws
// qnthread::details::ThreadInterruptedException with the guard's mutex held again.
// Waits may wake spuriously; callers re-check their condition in a loop.
class TVUTIL_API CondVar {
public:
    explicit CondVar(Mutex& mutex);
    virtual ~CondVar();

    CondVar(const CondVar&) = default;
    CondVar& operator=(const CondVar&) = default;

    // Wakes one waiter.
    void notify(LockGuard& guard);
    // Wakes every waiter.
    void notifyAll(LockGuard& guard);
    // Waits for a wake-up. A guard that does not hold this condition variable's mutex, or a
    // system failure, throws "Error waiting on condition variable" (file "condvar") with
    // "Error" (the system error code).
    void wait(LockGuard& guard);
    // As wait, until the deadline: true after a wake-up, false once the deadline has passed
    // (at once when it passed before the call).
    bool wait(LockGuard& guard, const AbsoluteTime& deadline);

private:
    int waitInternal(LockGuard& guard, const AbsoluteTime* deadline);

    std::shared_ptr<details::CondVarInternal> internal_;
};

}  // namespace qnthread
