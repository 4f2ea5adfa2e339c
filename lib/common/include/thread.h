// qnthread::Thread, the system's named thread, and the process-wide thread registry's queries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exception.h"
#include "tvutil_export.h"

namespace qnthread {

// Something a Thread runs. Not deleted through this interface.
class TVUTIL_API IRunnable {
public:
    virtual void run() = 0;

protected:
    IRunnable() = default;
    IRunnable(const IRunnable&) {}
    IRunnable& operator=(const IRunnable&) { return *this; }
    ~IRunnable() = default;
};

namespace details {

class ThreadImpl;

// Thrown out of a sleep, a condition-variable wait, a join or an interrupt check of a
// registered thread that has been interrupted (cause 0), and by a second attach of one
// operating-system thread (cause 1).
class TVUTIL_API ThreadInterruptedException {
public:
    explicit ThreadInterruptedException(int32_t cause) : cause_(cause) {}
    int32_t cause() const { return cause_; }

private:
    int32_t cause_;
};

// The native half of handing an interruption to Java: true, with the message (the calling
// thread's name), when the calling thread is registered; false otherwise, when no Java
// exception is to be raised.
TVUTIL_API bool interruptedExceptionMessage(std::string& message);

}  // namespace details

// A named thread. It runs an IRunnable (or its own run) on an operating-system thread that
// start creates, or, when made attachable, stands for a thread created elsewhere that
// registers itself with doAttachThread. A started or attached Thread must be owned by a
// std::shared_ptr (start and doAttachThread throw std::bad_weak_ptr otherwise); while it is
// registered, the registry keeps it alive. Names keep their first 15 characters.
// Interruption is cooperative: the thread throws details::ThreadInterruptedException at its
// next sleep, condition-variable wait, join or checkCurrentInterrupted.
// A thread is never killed: one that does not end within 2000 ms of stop is reported as
// terminated (status 7) and left to end on its own.
class TVUTIL_API Thread : public IRunnable, public std::enable_shared_from_this<Thread> {
public:
    enum Status : int32_t {
        Created = 0,
        Running = 1,
        Waiting = 2,
        Joining = 3,
        Ended = 4,
        EndedByException = 5,
        EndedByUnknownException = 6,
        Terminated = 7,
        Detached = 8,
        Failed = 9,
    };

    // A thread that runs runnable, which it keeps alive.
    Thread(const std::string& name, std::shared_ptr<IRunnable> runnable);
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread once; does nothing for a running or attachable thread, and only
    // traces for one that has ended or failed (status 9 when the system refuses a thread).
    void start();
    // Interrupts a running, non-attachable thread and waits up to 2000 ms for it to end.
    // Called from a registered thread, that thread may throw ThreadInterruptedException
    // afterwards when it was itself interrupted meanwhile. Called from the thread itself, it
    // only interrupts it: the join is refused and traced.
    void stop();
    // Interrupts an attachable, running thread; does nothing for other threads.
    void interrupt();

    bool isInterrupted() const;
    // Status 1 to 3.
    bool isRunning() const;
    Status getStatus() const;
    const std::string& getName() const;
    // The failure that ended run (status 5); empty otherwise.
    const qnbase::Exception& getException() const;

    // The Thread registered for the calling operating-system thread, or empty.
    static std::shared_ptr<Thread> currentThread();
    // The registered name of the calling thread, else its operating-system thread id in decimal.
    static std::string currentThreadName();
    // Whether the calling thread is registered and its interrupt is pending (it stays pending).
    static bool isCurrentInterrupted();
    // Throws ThreadInterruptedException (and clears the interrupt) when the calling thread is
    // registered and interrupted.
    static void checkCurrentInterrupted();
    // Sleeps milliseconds (0xFFFFFFFF: without end); a registered caller's sleep ends at an
    // interrupt with ThreadInterruptedException. An unregistered caller sleeps uninterruptibly.
    static void sleep(unsigned milliseconds);

protected:
    // For subclasses that override run.
    explicit Thread(const std::string& name);
    // attachable true: stands for a thread created elsewhere; run, start and stop do nothing.
    Thread(const std::string& name, bool attachable);

    void run() override;
    // Called on the ending thread, with its record locked, after run has ended.
    virtual void onThreadExit();

    // Registers the calling operating-system thread as this Thread (status 1). When that
    // operating-system thread is registered already: status 9 and ThreadInterruptedException(1).
    void doAttachThread();
    // Unregisters the calling operating-system thread (status 8).
    void doDetachThread();

private:
    friend class details::ThreadImpl;

    bool attachable_;
    std::shared_ptr<details::ThreadImpl> impl_;
    std::shared_ptr<IRunnable> runnable_;
};

}  // namespace qnthread
