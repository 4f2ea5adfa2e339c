// The POSIX objects behind qnthread::Mutex, qnthread::CondVar and qnthread::AbsoluteTime.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace qnthread::details {

// One plain pthread mutex that checks its holder itself: owner is the holder's thread
// pointer (0 when free) and count its nested holds (above 1 only when recursive). A second
// lock or try-lock of a non-recursive mutex by its holder reports EDEADLK (instead of
// hanging or answering busy), and an unlock by a thread that does not hold the mutex
// EPERM, before the pthread mutex is touched; this costs what a plain pthread mutex costs.
// The operations return 0 or a POSIX error code, like the pthread calls.
class MutexHandle {
public:
    static constexpr int SPIN_COUNT = 4000;

    MutexHandle(bool spin, bool recursive);
    ~MutexHandle();
    MutexHandle(const MutexHandle&) = delete;
    MutexHandle& operator=(const MutexHandle&) = delete;

    int lock() {
        if (heldByCaller()) {
            if (!recursive_) return EDEADLK;
            ++count_;
            return 0;
        }
        if (spinCount_ > 0) return lockSpinning();
        int rc = pthread_mutex_lock(&mutex_);
        if (rc == 0) acquired();
        return rc;
    }
    int tryLock() {
        if (heldByCaller()) {
            if (!recursive_) return EDEADLK;
            ++count_;
            return 0;
        }
        int rc = pthread_mutex_trylock(&mutex_);
        if (rc == 0) acquired();
        return rc;
    }
    int unlock() {
        if (!heldByCaller()) return EPERM;
        if (recursive_ && --count_ > 0) return 0;
        owner_.store(0, std::memory_order_relaxed);
        return pthread_mutex_unlock(&mutex_);
    }
    bool heldByCaller() const { return owner_.load(std::memory_order_relaxed) == self(); }

    // Around a condition-variable wait, which releases the pthread mutex (held once, however
    // often the holder nested) and retakes it: the holds are saved and restored.
    int releasedForWait() {
        int holds = recursive_ ? count_ : 1;
        owner_.store(0, std::memory_order_relaxed);
        return holds;
    }
    void retakenAfterWait(int holds) {
        owner_.store(self(), std::memory_order_relaxed);
        if (recursive_) count_ = holds;
    }
    pthread_mutex_t* native() { return &mutex_; }

private:
    // The calling thread's thread pointer: distinct for every live thread, and cheaper than
    // a call of pthread_self.
    static uintptr_t self() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }
    // Records the caller as holder once the pthread mutex is taken; nested holds of a
    // recursive mutex are counted here and do not reach the pthread mutex.
    void acquired() {
        owner_.store(self(), std::memory_order_relaxed);
        if (recursive_) count_ = 1;
    }
    int lockSpinning();

    const int spinCount_;
    const bool recursive_;
    pthread_mutex_t mutex_;
    std::atomic<uintptr_t> owner_{0};
    // The holds of a recursive mutex (a held plain mutex is held once); touched only by the holder.
    int count_ = 0;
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
