// The process-wide cancel and stop state and the front ends that runs embed.
#include "cancelstophandler.h"

#include <mutex>

namespace qnutil {

namespace {

// Keeps one shared handler that records cancel and stop requests in atomics, plus front ends that
// forward to it only while they are enabled. A front end's cancel(), stop() and queries test its
// own flag first, then take a counted reference through current() and work on the handler after
// the registration lock is released. Switching a front end on clears the shared handler, so
// requests made before active(true) are lost.
constexpr auto relaxed = std::memory_order_relaxed;

// Guards replacing the registered handler against the lookups of the front ends.
std::mutex& registrationLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

CancelStopHandlerImpl::CancelStopHandlerImpl(const CancelStopHandlerImpl& other)
    : cancelFlag_(other.cancelFlag_.load(relaxed)),
      noCancelFlag_(other.noCancelFlag_.load(relaxed)),
      stopLevel_(other.stopLevel_.load(relaxed)),
      stopped_(other.stopped_.load(std::memory_order_acquire)) {}

CancelStopHandlerImpl& CancelStopHandlerImpl::operator=(const CancelStopHandlerImpl& other) {
    if (this == &other) return *this;
    cancelFlag_.store(other.cancelFlag_.load(relaxed), relaxed);
    noCancelFlag_.store(other.noCancelFlag_.load(relaxed), relaxed);
    stopLevel_.store(other.stopLevel_.load(relaxed), relaxed);
    stopped_.store(other.stopped_.load(std::memory_order_acquire), std::memory_order_release);
    return *this;
}

CancelStopHandlerImpl::~CancelStopHandlerImpl() = default;

void CancelStopHandlerImpl::stop(int level) {
    // The level must be written before the release store: a reader that sees stopped_ set through
    // its acquire load then also sees this level.
    stopLevel_.store(level, relaxed);
    stopped_.store(1, std::memory_order_release);
}

bool CancelStopHandlerImpl::isStopped(int level) const {
    // A stop covers its own level and the lower ones: after stop(2), levels 0 to 2 report true and
    // level 3 reports false.
    return stopped_.load(std::memory_order_acquire) != 0 && stopLevel_.load(relaxed) >= level;
}

void CancelStopHandlerImpl::cancel() {
    cancelFlag_.store(1, relaxed);
    // A cancel withdraws a pending stop, so isStopped() turns false while isCancelled() turns
    // true.
    stopped_.store(0, std::memory_order_release);
}

bool CancelStopHandlerImpl::isCancelled() const { return cancelFlag_.load(relaxed) != 0; }

CancelFlag* CancelStopHandlerImpl::adrCancel() { return &cancelFlag_; }

CancelFlag* CancelStopHandlerImpl::adrNoCancel() { return &noCancelFlag_; }

void CancelStopHandlerImpl::clear(bool) {
    cancelFlag_.store(0, relaxed);
    stopLevel_.store(-1, relaxed);
    stopped_.store(0, std::memory_order_release);
}

void CancelStopHandlerImpl::setCheckCount(int) {}

std::shared_ptr<CancelStopHandlerImpl> CancelStopHandler::cancelStopHandler =
    std::make_shared<CancelStopHandlerImpl>();

CancelStopHandler::CancelStopHandler(const CancelStopHandler& other) : enabled_(other.enabled_.load()) {}

CancelStopHandler& CancelStopHandler::operator=(const CancelStopHandler& other) {
    enabled_.store(other.enabled_.load());
    return *this;
}

std::shared_ptr<CancelStopHandlerImpl>& CancelStopHandler::getCancelStopHandler() { return cancelStopHandler; }

void CancelStopHandler::registerCancelStopHandler(std::shared_ptr<CancelStopHandlerImpl>& handler) {
    // Works on a copy, so the caller's pointer stays as it was. After the swap the copy holds the
    // old handler and releases it outside the lock scope, so a destructor run here cannot block on
    // the registration lock.
    std::shared_ptr<CancelStopHandlerImpl> previous = handler;
    {
        std::lock_guard<std::mutex> guard(registrationLock());
        cancelStopHandler.swap(previous);
    }
}

std::shared_ptr<CancelStopHandlerImpl> CancelStopHandler::current() {
    std::lock_guard<std::mutex> guard(registrationLock());
    return cancelStopHandler;
}

void CancelStopHandler::active(bool on, bool clearArg) {
    enabled_.store(on);
    if (!on) return;
    if (auto h = current()) h->clear(clearArg);
}

void CancelStopHandler::cancel() {
    if (!enabled_.load()) return;
    if (auto h = current()) h->cancel();
}

void CancelStopHandler::stop(int level) {
    if (!enabled_.load()) return;
    if (auto h = current()) h->stop(level);
}

bool CancelStopHandler::isCancelled() const {
    if (!enabled_.load()) return false;
    auto h = current();
    return h && h->isCancelled();
}

bool CancelStopHandler::isStopped(int level) const {
    if (!enabled_.load()) return false;
    auto h = current();
    return h && h->isStopped(level);
}

// The choice is made once, at the call: a disabled front end yields the flag that cancel() does
// not touch, and a later active() does not redirect a pointer already handed out.
CancelFlag* CancelStopHandler::adrCancel() {
    auto h = current();
    if (!h) {
        static CancelFlag never{0};
        return &never;
    }
    return enabled_.load() ? h->adrCancel() : h->adrNoCancel();
}

}  // namespace qnutil
