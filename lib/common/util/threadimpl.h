// qnthread::details::ThreadImpl, the record of one Thread, and the process-wide thread registry.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "exception.h"
#include "mutex.h"
#include "thread.h"

namespace qnthread::details {

class CondVarInternal;

// The operating-system thread id of the caller (gettid).
uint32_t currentThreadId();

// The map from operating-system thread id to the Thread registered for it. Its mutex is held
// only around map operations: nothing traces or asks for a thread name under it.
class ThreadRegistry {
public:
    // The one registry, created when tvutil loads and never destroyed.
    static ThreadRegistry& instance();

    // false when id is registered already.
    bool insert(uint32_t id, const std::shared_ptr<Thread>& thread);
    std::shared_ptr<Thread> find(uint32_t id);
    // Removes the entry of id when it is thread; true when it was removed.
    bool erase(uint32_t id, const Thread* thread);

    // The record of the calling thread when it is registered, else null; cheap for threads
    // that never registered.
    static std::shared_ptr<ThreadImpl> currentRecord();
    // Marks the calling thread as (possibly) registered; done on the thread itself.
    static void setCurrentRegistered(bool registered);

private:
    ThreadRegistry();

    Mutex mutex_;
    std::map<uint32_t, std::shared_ptr<Thread>> threads_;
};

// The state of one Thread. Every member is guarded by the recursive mutex_, except name_,
// which never changes, and the end signal, which has its own lock.
class ThreadImpl : public std::enable_shared_from_this<ThreadImpl> {
public:
    explicit ThreadImpl(const std::string& name);
    virtual ~ThreadImpl();

    static const std::shared_ptr<ThreadImpl>& of(const Thread& thread) { return thread.impl_; }

    const std::string& name() const { return name_; }
    Mutex& mutex() { return mutex_; }
    Thread::Status status();
    void setStatus(Thread::Status status);
    bool interrupted();
    const qnbase::Exception& exception() const { return exception_; }

    // Starts the operating-system thread running thread (whose record this is).
    void start(const std::shared_ptr<Thread>& thread);
    // Interrupts the thread; true when it was interrupted now.
    bool interrupt();
    // Throws ThreadInterruptedException(0), clearing the flag, when the thread is interrupted.
    void checkInterrupted();
    // Waits up to 2000 ms for the thread to end (from stop of another thread); false when
    // called from the thread itself.
    bool join();
    // The interruptible sleep of the thread itself.
    void sleep(unsigned milliseconds);
    // Registers and unregisters the calling thread as thread.
    void attach(const std::shared_ptr<Thread>& thread);
    void detach(const Thread& thread);

    // Entering and leaving a condition-variable wait of this (the calling) thread.
    void beginWait(const std::shared_ptr<CondVarInternal>& cond);
    void endWait();

private:
    static void* startRoutine(void* arg);
    void runThread(const std::shared_ptr<Thread>& thread);
    void finish(Thread& thread, Thread::Status status);
    void markTerminated();
    void signalEnd();

    const std::string name_;
    std::weak_ptr<CondVarInternal> waitingOn_;
    Mutex mutex_;
    Thread::Status status_;
    bool interrupted_;
    qnbase::Exception exception_;
    pthread_t handle_;
    bool hasHandle_;
    uint32_t id_;

    std::mutex endMutex_;
    std::condition_variable endCond_;
    bool ended_;
};

}  // namespace qnthread::details
