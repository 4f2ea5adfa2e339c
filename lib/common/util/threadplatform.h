// The POSIX objects behind qnthread::Mutex, qnthread::CondVar and qnthread::AbsoluteTime.
#pragma once

#include <pthread.h>
#include <sys/single_threaded.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace qnthread::details {

// A lock word of its own that checks its holder itself: owner is the holder's thread
// pointer (0 when free) and count its nested holds (above 1 only when recursive). A second
// lock or try-lock of a non-recursive mutex by its holder reports EDEADLK (instead of
// hanging or answering busy), and an unlock by a thread that does not hold the mutex
// EPERM. The word is 0 when free, 1 when taken and 2 when taken with threads asleep on it
// (a futex); while the process has one thread it is taken and given back without atomic
// read-modify-write instructions, as the C library does for its own mutexes.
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
        if (!takeIfFree()) [[unlikely]]
            lockContended();
        acquired();
        return 0;
    }
    int tryLock() {
        if (heldByCaller()) {
            if (!recursive_) return EDEADLK;
            ++count_;
            return 0;
        }
        if (!takeIfFree()) return EBUSY;
        acquired();
        return 0;
    }
    int unlock() {
        if (!heldByCaller()) return EPERM;
        if (recursive_ && --count_ > 0) return 0;
        owner_.store(0, std::memory_order_relaxed);
        release();
        return 0;
    }
    bool heldByCaller() const { return owner_.load(std::memory_order_relaxed) == self(); }

    // Around a condition-variable wait, which gives the mutex back (held once, however
    // often the holder nested) and retakes it: the holds are saved and restored.
    int releasedForWait() {
        int holds = recursive_ ? count_ : 1;
        owner_.store(0, std::memory_order_relaxed);
        release();
        return holds;
    }
    void retakenAfterWait(int holds) {
        if (!takeIfFree()) lockContended();
        owner_.store(self(), std::memory_order_relaxed);
        if (recursive_) count_ = holds;
    }

private:
    // The calling thread's thread pointer: distinct for every live thread, and cheaper than
    // a call of pthread_self.
    static uintptr_t self() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }
    static bool singleThreaded() { return __libc_single_threaded != 0; }
    bool takeIfFree() {
        if (singleThreaded()) {
            if (word_.load(std::memory_order_relaxed) != 0) return false;
            word_.store(1, std::memory_order_relaxed);
            return true;
        }
        int expected = 0;
        return word_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void release() {
        int old;
        if (singleThreaded()) {
            old = word_.load(std::memory_order_relaxed);
            word_.store(0, std::memory_order_relaxed);
        } else {
            old = word_.exchange(0, std::memory_order_release);
        }
        if (old == 2) [[unlikely]]
            wakeOne();
    }
    // Records the caller as holder once the word is taken; nested holds of a recursive mutex
    // are counted here and do not reach the word.
    void acquired() {
        owner_.store(self(), std::memory_order_relaxed);
        if (recursive_) count_ = 1;
    }
    // Spins (a spinning mutex) and then sleeps until the word is taken.
    void lockContended();
    void wakeOne();

    const int spinCount_;
    const bool recursive_;
    std::atomic<int> word_{0};
    std::atomic<uintptr_t> owner_{0};
    // The holds of a recursive mutex (a held plain mutex is held once); touched only by the holder.
    int count_ = 0;
};

struct AbsoluteTimeValue {
    int64_t deadlineNs;
};

// The monotonic clock in nanoseconds.
int64_t monotonicNowNs();

// A condition variable on a futex sequence, and the mutex it was made for. A waiter reads
// the sequence while it holds the mutex and sleeps only while the sequence is unchanged; a
// wake-up advances it, so none is lost between a waiter's check and its sleep. Wake-ups
// call the kernel only while some thread waits (waiters counts them, under the mutex).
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
    // Wakes one waiter, or every waiter.
    void wake(bool all);
    // Gives back the mutex held by the caller, sleeps until a wake-up (or spuriously, or
    // until deadlineNs on the monotonic clock when it is not negative) and retakes the
    // mutex. Returns 0 or ETIMEDOUT.
    int wait(MutexHandle& mutex, int64_t deadlineNs);

    bool isFor(const MutexHandle* handle) const { return handle == raw_ && !mutex_.expired(); }

private:
    std::weak_ptr<MutexHandle> mutex_;
    const MutexHandle* raw_;
    std::atomic<uint32_t> sequence_{0};
    std::atomic<int> waiters_{0};
};

}  // namespace qnthread::details
