// qnthread::details::ThreadImpl (start, interruption, join, sleep, attach) and the thread registry.
#include "threadimpl.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include "condvar.h"
#include "threadplatform.h"
#include "utillog.h"

namespace qnthread::details {

namespace {

// Whether the calling thread may be in the registry; set and cleared only by the thread itself.
thread_local bool tlsRegistered = false;

[[maybe_unused]] ThreadRegistry& registryAtLoad = ThreadRegistry::instance();

constexpr auto JOIN_WAIT = std::chrono::milliseconds(2000);

}  // namespace

uint32_t currentThreadId() { return static_cast<uint32_t>(gettid()); }

ThreadRegistry& ThreadRegistry::instance() {
    // Never destroyed: threads may still look themselves up while the process exits.
    static ThreadRegistry* const registry = new ThreadRegistry();
    return *registry;
}

ThreadRegistry::ThreadRegistry() : mutex_(true, false) {}

bool ThreadRegistry::insert(uint32_t id, const std::shared_ptr<Thread>& thread) {
    LockGuard guard(mutex_);
    return threads_.emplace(id, thread).second;
}

std::shared_ptr<Thread> ThreadRegistry::find(uint32_t id) {
    LockGuard guard(mutex_);
    auto it = threads_.find(id);
    return it == threads_.end() ? nullptr : it->second;
}

bool ThreadRegistry::erase(uint32_t id, const Thread* thread) {
    std::shared_ptr<Thread> removed;
    {
        LockGuard guard(mutex_);
        auto it = threads_.find(id);
        if (it == threads_.end() || it->second.get() != thread) return false;
        removed = std::move(it->second);
        threads_.erase(it);
    }
    return true;
}

std::shared_ptr<ThreadImpl> ThreadRegistry::currentRecord() {
    if (!tlsRegistered) return nullptr;
    std::shared_ptr<Thread> thread = instance().find(currentThreadId());
    return thread ? ThreadImpl::of(*thread) : nullptr;
}

void ThreadRegistry::setCurrentRegistered(bool registered) { tlsRegistered = registered; }

ThreadImpl::ThreadImpl(const std::string& name)
    : name_(name.substr(0, 15)),
      mutex_(true),
      status_(Thread::Created),
      interrupted_(false),
      handle_(),
      hasHandle_(false),
      id_(0),
      ended_(false) {}

ThreadImpl::~ThreadImpl() = default;

Thread::Status ThreadImpl::status() {
    LockGuard guard(mutex_);
    return status_;
}

void ThreadImpl::setStatus(Thread::Status status) {
    LockGuard guard(mutex_);
    status_ = status;
}

bool ThreadImpl::interrupted() {
    LockGuard guard(mutex_);
    return interrupted_;
}

void ThreadImpl::start(const std::shared_ptr<Thread>& thread) {
    LockGuard guard(mutex_);
    if (status_ != Thread::Created) {
        QN_UTIL_TRACE(error, "Illegal thread state (%d) when starting.", static_cast<int>(status_));
        return;
    }
    QN_UTIL_TRACE(info, "Starting thread %s", name_.c_str());
    // Running from here on, so that a stop right after start reaches the new thread.
    status_ = Thread::Running;
    auto* arg = new std::shared_ptr<Thread>(thread);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&handle_, &attr, &ThreadImpl::startRoutine, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        QN_UTIL_TRACE(error, "Failed to start thread %s", name_.c_str());
        status_ = Thread::Failed;
        return;
    }
    hasHandle_ = true;
}

void* ThreadImpl::startRoutine(void* arg) {
    std::shared_ptr<Thread> thread;
    {
        auto* owned = static_cast<std::shared_ptr<Thread>*>(arg);
        thread = std::move(*owned);
        delete owned;
    }
    ThreadImpl::of(*thread)->runThread(thread);
    return nullptr;
}

void ThreadImpl::runThread(const std::shared_ptr<Thread>& thread) {
    pthread_setname_np(pthread_self(), name_.c_str());
    uint32_t id = currentThreadId();
    if (!ThreadRegistry::instance().insert(id, thread)) {
        QN_UTIL_TRACE(error, "Trying to attach thread \"%s\" twice", name_.c_str());
    }
    ThreadRegistry::setCurrentRegistered(true);
    {
        LockGuard guard(mutex_);
        id_ = id;
        if (status_ == Thread::Created) status_ = Thread::Running;
    }
    Thread::Status end = Thread::EndedByUnknownException;
    try {
        thread->run();
        end = Thread::Ended;
    } catch (const ThreadInterruptedException&) {
        end = Thread::Ended;
    } catch (const qnbase::Exception& e) {
        qnbase::Exception stored = e.copy();
        LockGuard guard(mutex_);
        exception_ = stored;
        end = Thread::EndedByException;
    } catch (...) {
        end = Thread::EndedByUnknownException;
    }
    finish(*thread, end);
}

void ThreadImpl::markTerminated() {
    QN_UTIL_TRACE(warning, "Thread %s was terminated", name_.c_str());
    LockGuard guard(mutex_);
    status_ = Thread::Terminated;
}

void ThreadImpl::finish(Thread& thread, Thread::Status status) {
    if (status == Thread::Terminated) {
        markTerminated();
        return;
    }
    if (status == Thread::EndedByException || status == Thread::EndedByUnknownException || status == Thread::Failed) {
        QN_UTIL_TRACE(error, "Thread %s exited with status %d", name_.c_str(), static_cast<int>(status));
    } else {
        QN_UTIL_TRACE(info, "Thread %s exited with status %d", name_.c_str(), static_cast<int>(status));
    }
    {
        LockGuard guard(mutex_);
        // A thread that stop has given up on keeps the status Terminated.
        if (status_ != Thread::Terminated) {
            status_ = status;
            try {
                thread.onThreadExit();
            } catch (...) {
                QN_UTIL_TRACE(error, "Thread %s: onThreadExit failed", name_.c_str());
            }
        }
        ThreadRegistry::instance().erase(id_, &thread);
    }
    ThreadRegistry::setCurrentRegistered(false);
    signalEnd();
}

void ThreadImpl::signalEnd() {
    std::lock_guard<std::mutex> guard(endMutex_);
    ended_ = true;
    endCond_.notify_all();
}

bool ThreadImpl::interrupt() {
    std::shared_ptr<CondVarInternal> wake;
    {
        LockGuard guard(mutex_);
        if (interrupted_) return false;
        switch (status_) {
            case Thread::Running:
                QN_UTIL_TRACE(info, "Interrupting thread %s", name_.c_str());
                interrupted_ = true;
                break;
            case Thread::Waiting:
                interrupted_ = true;
                wake = waitingOn_.lock();
                break;
            case Thread::Joining:
                interrupted_ = true;
                break;
            case Thread::Ended:
            case Thread::EndedByException:
            case Thread::EndedByUnknownException:
                QN_UTIL_TRACE(info, "Thread stopped (status %d) when interrupting.", static_cast<int>(status_));
                return false;
            default:
                QN_UTIL_TRACE(error, "Illegal thread state (status %d) when trying to interrupt.",
                              static_cast<int>(status_));
                return false;
        }
    }
    // Outside the record's mutex: the waiter takes its own mutex before this record's.
    if (wake) wake->wakeAllForInterrupt();
    return true;
}

void ThreadImpl::checkInterrupted() {
    LockGuard guard(mutex_);
    if (status_ != Thread::Running && status_ != Thread::Terminated) {
        QN_UTIL_TRACE(error, "Illegal state (%d) of thread %s when checking interrupted.", static_cast<int>(status_),
                      name_.c_str());
    }
    if (interrupted_) {
        interrupted_ = false;
        QN_UTIL_TRACE(info, "Thread %s interrupted, throw ThreadInterruptedException", name_.c_str());
        throw ThreadInterruptedException(0);
    }
}

bool ThreadImpl::join() {
    std::shared_ptr<ThreadImpl> caller = ThreadRegistry::currentRecord();
    if (caller.get() == this) {
        QN_UTIL_TRACE(error, "Tried to join thread from itself, thread \"%s\"", name_.c_str());
        return false;
    }
    if (caller) {
        QN_UTIL_TRACE(info, "Joining thread %s from thread %s", name_.c_str(), caller->name_.c_str());
        LockGuard guard(caller->mutex_);
        if (caller->status_ == Thread::Running) caller->status_ = Thread::Joining;
    } else {
        QN_UTIL_TRACE(info, "Joining thread %s", name_.c_str());
    }
    bool ended;
    {
        std::unique_lock<std::mutex> lock(endMutex_);
        ended = endCond_.wait_for(lock, JOIN_WAIT, [this] { return ended_; });
    }
    // A thread is never killed: one that did not end is reported terminated and left to end.
    if (!ended) markTerminated();
    {
        LockGuard guard(mutex_);
        hasHandle_ = false;
    }
    if (caller) {
        LockGuard guard(caller->mutex_);
        if (caller->status_ == Thread::Joining) caller->status_ = Thread::Running;
        caller->checkInterrupted();
    }
    return true;
}

void ThreadImpl::sleep(unsigned milliseconds) {
    LockGuard guard(mutex_);
    checkInterrupted();
    if (status_ != Thread::Running) {
        QN_UTIL_TRACE(error, "Illegal thread state (%d) when trying to sleep.", static_cast<int>(status_));
        return;
    }
    CondVar cond(mutex_);
    AbsoluteTime deadline(milliseconds);
    while (cond.wait(guard, deadline)) {
    }
}

void ThreadImpl::attach(const std::shared_ptr<Thread>& thread) {
    LockGuard guard(mutex_);
    if (status_ != Thread::Created && status_ != Thread::Detached) {
        QN_UTIL_TRACE(error, "Illegal thread state (%d) when attaching.", static_cast<int>(status_));
        return;
    }
    uint32_t id = currentThreadId();
    if (!ThreadRegistry::instance().insert(id, thread)) {
        QN_UTIL_TRACE(error, "Trying to attach thread \"%s\" twice", name_.c_str());
        status_ = Thread::Failed;
        throw ThreadInterruptedException(1);
    }
    id_ = id;
    status_ = Thread::Running;
    ThreadRegistry::setCurrentRegistered(true);
}

void ThreadImpl::detach(const Thread& thread) {
    LockGuard guard(mutex_);
    if (status_ != Thread::Running) {
        QN_UTIL_TRACE(error, "Illegal thread state (%d) when detaching.", static_cast<int>(status_));
        return;
    }
    ThreadRegistry::instance().erase(id_, &thread);
    if (id_ == currentThreadId()) ThreadRegistry::setCurrentRegistered(false);
    status_ = Thread::Detached;
}

void ThreadImpl::beginWait(const std::shared_ptr<CondVarInternal>& cond) {
    LockGuard guard(mutex_);
    checkInterrupted();
    if (status_ == Thread::Running) status_ = Thread::Waiting;
    waitingOn_ = cond;
}

void ThreadImpl::endWait() {
    LockGuard guard(mutex_);
    waitingOn_.reset();
    if (status_ == Thread::Waiting) status_ = Thread::Running;
    checkInterrupted();
}

}  // namespace qnthread::details
