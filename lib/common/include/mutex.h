// qnthread::Mutex, the system's lock over an operating-system mutex, and its scoped guard.
#pragma once

#include <memory>

#include "tvutil_export.h"

namespace qnthread {

class CondVar;
class Semaphore;

namespace details {
class MutexHandle;
class ThreadRegistry;
}  // namespace details

// A lock shared by all copies made of it (copies share one operating-system lock).
// A non-recursive mutex refuses a second lock by its holder; a recursive one counts the
// holder's nested locks and needs as many unlock calls. Failures throw qnbase::Exception
// (file "mutex"):
//   "Error when locking mutex", "Error when trying to lock mutex", "Error when unlocking
//   mutex" with the parameter "Error" (the system error code), and "Tried recursive lock of
//   mutex" with "Thread ID" (the caller's thread name) when the holder locks a
//   non-recursive mutex again; the mutex then stays held once.
class TVUTIL_API Mutex {
public:
    explicit Mutex(bool recursive = false);
    virtual ~Mutex();

    Mutex(const Mutex&) = default;
    Mutex& operator=(const Mutex&) = default;

    // Blocks until the mutex is free and takes it.
    void lock();
    // Takes the mutex when it is free; false when another thread holds it.
    bool tryLock();
    // Releases one hold; unlocking a mutex the caller does not hold throws
    // "Error when unlocking mutex".
    void unlock();
    // Whether both share one lock.
    bool isSame(const Mutex& other) const;

private:
    friend class CondVar;
    friend class Semaphore;
    friend class details::ThreadRegistry;

    // A mutex that spins up to 4000 times before it blocks.
    Mutex(bool spin, bool recursive);

    bool recursive_;
    std::shared_ptr<details::MutexHandle> handle_;
};

// Holds a Mutex from construction until unlock or destruction. Not copyable.
class TVUTIL_API LockGuard {
public:
    explicit LockGuard(Mutex& mutex);
    ~LockGuard();

    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

    // Releases the mutex when this guard still holds it.
    void unlock();
    bool isHeld() const { return held_; }
    Mutex& mutex() const { return mutex_; }

private:
    Mutex& mutex_;
    bool held_;
};

}  // namespace qnthread
