// qnthread::Thread: construction, start and stop, interruption, sleep and the registry queries.
#include "thread.h"

#include <time.h>

#include <cerrno>

#include "threadimpl.h"
#include "utillog.h"

namespace qnthread {

using details::ThreadImpl;
using details::ThreadRegistry;

Thread::Thread(const std::string& name, std::shared_ptr<IRunnable> runnable)
    : attachable_(false), impl_(std::make_shared<ThreadImpl>(name)), runnable_(std::move(runnable)) {
    QN_UTIL_TRACE(info, "Creating thread %s with runnable.", impl_->name().c_str());
}

Thread::Thread(const std::string& name) : attachable_(false), impl_(std::make_shared<ThreadImpl>(name)) {
    QN_UTIL_TRACE(info, "Creating thread %s from subclass.", impl_->name().c_str());
}

Thread::Thread(const std::string& name, bool attachable)
    : attachable_(attachable), impl_(std::make_shared<ThreadImpl>(name)) {}

Thread::~Thread() = default;

void Thread::run() {
    if (attachable_ || !runnable_) return;
    QN_UTIL_TRACE(info, "Entering Thread %s IRunnable::run()", getName().c_str());
    runnable_->run();
    QN_UTIL_TRACE(info, "Thread %s IRunnable::run() returned", getName().c_str());
}

void Thread::onThreadExit() {}

void Thread::start() {
    QN_UTIL_TRACE(info, "Starting thread \"%s\"", getName().c_str());
    if (attachable_ || isRunning()) return;
    impl_->start(shared_from_this());
    QN_UTIL_TRACE(info, "Thread \"%s\" started.", getName().c_str());
}

void Thread::stop() {
    QN_UTIL_TRACE(info, "Stopping thread %s", getName().c_str());
    if (attachable_ || !isRunning()) return;
    if (impl_->interrupt() && impl_->join()) {
        QN_UTIL_TRACE(info, "Thread %s stopped", getName().c_str());
    }
}

void Thread::interrupt() {
    if (!attachable_) return;
    QN_UTIL_TRACE(info, "Interrupt thread %s", getName().c_str());
    if (isRunning()) impl_->interrupt();
}

bool Thread::isInterrupted() const { return impl_->interrupted(); }

bool Thread::isRunning() const {
    Status s = impl_->status();
    return s == Running || s == Waiting || s == Joining;
}

Thread::Status Thread::getStatus() const { return impl_->status(); }

const std::string& Thread::getName() const { return impl_->name(); }

const qnbase::Exception& Thread::getException() const {
    LockGuard guard(impl_->mutex());
    return impl_->exception();
}

std::shared_ptr<Thread> Thread::currentThread() {
    std::shared_ptr<ThreadImpl> record = ThreadRegistry::currentRecord();
    if (!record) return nullptr;
    return ThreadRegistry::instance().find(details::currentThreadId());
}

std::string Thread::currentThreadName() {
    std::shared_ptr<Thread> thread = currentThread();
    return thread ? thread->getName() : std::to_string(details::currentThreadId());
}

bool Thread::isCurrentInterrupted() {
    std::shared_ptr<ThreadImpl> record = ThreadRegistry::currentRecord();
    return record && record->interrupted();
}

void Thread::checkCurrentInterrupted() {
    std::shared_ptr<ThreadImpl> record = ThreadRegistry::currentRecord();
    if (record) record->checkInterrupted();
}

void Thread::sleep(unsigned milliseconds) {
    QN_UTIL_TRACE(info, "Sleeping %d ms.", static_cast<int>(milliseconds));
    std::shared_ptr<ThreadImpl> record = ThreadRegistry::currentRecord();
    if (record) {
        record->sleep(milliseconds);
    } else {
        QN_UTIL_TRACE(warning, "Unattached sleep");
        do {
            unsigned step = milliseconds == 0xFFFFFFFFu ? 1000000u : milliseconds;
            timespec left{static_cast<time_t>(step / 1000), static_cast<long>(step % 1000) * 1000000};
            while (nanosleep(&left, &left) != 0 && errno == EINTR) {
            }
        } while (milliseconds == 0xFFFFFFFFu);
    }
    QN_UTIL_TRACE(info, "Sleep finished");
}

void Thread::doAttachThread() {
    QN_UTIL_TRACE(info, "Attaching thread \"%s\"", getName().c_str());
    std::shared_ptr<Thread> self = shared_from_this();
    impl_->attach(self);
}

void Thread::doDetachThread() {
    QN_UTIL_TRACE(info, "Detaching thread \"%s\"", getName().c_str());
    // Keeps this Thread alive while the registry lets go of it.
    std::shared_ptr<Thread> self = weak_from_this().lock();
    impl_->detach(*this);
}

namespace details {

bool interruptedExceptionMessage(std::string& message) {
    std::shared_ptr<Thread> thread = Thread::currentThread();
    if (!thread) return false;
    message = thread->getName();
    return true;
}

}  // namespace details

}  // namespace qnthread
