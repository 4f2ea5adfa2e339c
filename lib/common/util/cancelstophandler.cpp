// The process-wide cancel and stop state and the front ends that runs embed.
#include "cancelstophandler.h"

#include <mutex>

namespace qnutil {

namespace {

int load(const int& word) {
    return std::atomic_ref<int>(const_cast<int&>(word)).load(std::memory_order_acquire);
}

void store(int& word, int value) { std::atomic_ref<int>(word).store(value, std::memory_order_release); }

// Guards replacing the registered handler against the lookups of the front ends.
std::mutex& registrationLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

CancelStopHandlerImpl::CancelStopHandlerImpl(const CancelStopHandlerImpl& other)
    : cancelFlag_(load(other.cancelFlag_)),
      noCancelFlag_(load(other.noCancelFlag_)),
      stopLevel_(load(other.stopLevel_)),
      stopped_(load(other.stopped_)) {}

CancelStopHandlerImpl& CancelStopHandlerImpl::operator=(const CancelStopHandlerImpl& other) {
    if (this == &other) return *this;
    store(cancelFlag_, load(other.cancelFlag_));
    store(noCancelFlag_, load(other.noCancelFlag_));
    store(stopLevel_, load(other.stopLevel_));
    store(stopped_, load(other.stopped_));
    return *this;
}

CancelStopHandlerImpl::~CancelStopHandlerImpl() = default;

void CancelStopHandlerImpl::stop(int level) {
    store(stopLevel_, level);
    store(stopped_, 1);
}

bool CancelStopHandlerImpl::isStopped(int level) const { return load(stopped_) != 0 && load(stopLevel_) >= level; }

void CancelStopHandlerImpl::cancel() {
    store(cancelFlag_, 1);
    store(stopped_, 0);
}

bool CancelStopHandlerImpl::isCancelled() const { return load(cancelFlag_) != 0; }

int* CancelStopHandlerImpl::adrCancel() { return &cancelFlag_; }

int* CancelStopHandlerImpl::adrNoCancel() { return &noCancelFlag_; }

void CancelStopHandlerImpl::clear(bool) {
    store(cancelFlag_, 0);
    store(stopLevel_, -1);
    store(stopped_, 0);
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

int* CancelStopHandler::adrCancel() {
    auto h = current();
    if (!h) {
        static int never = 0;
        return &never;
    }
    return enabled_.load() ? h->adrCancel() : h->adrNoCancel();
}

}  // namespace qnutil
