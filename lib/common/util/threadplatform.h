// The POSIX objects behind qnthread::Mutex, qnthread::CondVar and qnthread::AbsoluteTime.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace qnthread::details {

// One pthread mutex, recursive or plain. A plain one checks its holder itself: owner is the
// holder's thread pointer (0 when free), so that a second lock or try-lock by the holder
// reports EDEADLK instead of hanging or answering busy, and an unlock by another thread
// EPERM, as an error-checking pthread mutex would, at the cost of a plain one.
// The operations return 0 or a POSIX error code, like the pthread calls.
class MutexHandle {
public:
    static constexpr int SPIN_COUNT = 4000;

    MutexHandle(bool spin, bool recursive);
    ~MutexHandle();
    MutexHandle(const MutexHandle&) = delete;
    MutexHandle& operator=(const MutexHandle&) = delete;

    int lock() {
        // Trying first keeps the holder's cache line out of the uncontended path.
        int rc = pthread_mutex_trylock(&mutex_);
        if (rc == 0) {
            if (!recursive_) owner_.store(self(), std::memory_order_relaxed);
            return 0;
        }
        if (rc != EBUSY) return rc;
        const uintptr_t me = self();
        if (!recursive_ && owner_.load(std::memory_order_relaxed) == me) return EDEADLK;
        if (spinCount_ > 0) return lockSpinning(me);
        rc = pthread_mutex_lock(&mutex_);
        if (rc == 0 && !recursive_) owner_.store(me, std::memory_order_relaxed);
        return rc;
    }
    int tryLock() {
        int rc = pthread_mutex_trylock(&mutex_);
        if (rc == 0) {
            if (!recursive_) owner_.store(self(), std::memory_order_relaxed);
        } else if (rc == EBUSY && heldByCaller()) {
            rc = EDEADLK;
        }
        return rc;
    }
    int unlock() {
        if (!recursive_) {
            if (owner_.load(std::memory_order_relaxed) != self()) return EPERM;
            owner_.store(0, std::memory_order_relaxed);
        }
        return pthread_mutex_unlock(&mutex_);
    }
    // Whether the calling thread holds this non-recursive mutex (false for recursive ones).
    bool heldByCaller() const { return !recursive_ && owner_.load(std::memory_order_relaxed) == self(); }
    bool isRecursive() const { return recursive_; }

    // Around a condition-variable wait, which releases and retakes the mutex.
    void releasedForWait() {
        if (!recursive_) owner_.store(0, std::memory_order_relaxed);
    }
    void retakenAfterWait() {
        if (!recursive_) owner_.store(self(), std::memory_order_relaxed);
    }
    pthread_mutex_t* native() { return &mutex_; }

private:
    // The calling thread's thread pointer: distinct for every live thread, and cheaper than
    // a call of pthread_self.
    static uintptr_t self() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }
    int lockSpinning(uintptr_t me);

    const int spinCount_;
    const bool recursive_;
    pthread_mutex_t mutex_;
    std::atomic<uintptr_t> owner_{0};
};

struct AbsoluteTimeValue {
    int64_t deadlineNs;
};

// The monotonic clock in nanoseconds.
int64_t monotonicNowNs();

// A pthread condition variable on the monotonic clock, and the mutex it was made for.
class CondVarInternal {
public:
    explicit CondVarInternal(const std::shared_ptr<MutexHandle>& mutex);
    ~CondVarInternal();
    CondVarInternal(const CondVarInternal&) = delete;
    CondVarInternal& operator=(const CondVarInternal&) = delete;

    // Wakes every waiter for an interrupt, from a thread that may not hold the mutex: it
    // takes the mutex around the wake-up (unless it holds it), so that a waiter between its
    // interrupt check and its wait cannot miss the wake-up.
    void wakeAllForInterrupt();

    pthread_cond_t* native() { return &cond_; }
    bool isFor(const MutexHandle* handle) const { return handle == raw_ && !mutex_.expired(); }

private:
    std::weak_ptr<MutexHandle> mutex_;
    const MutexHandle* raw_;
    pthread_cond_t cond_;
};

}  // namespace qnthread::details
