// The process-wide store of the first failure of a worker thread.
#include "parallelexception.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace qnbase {

namespace {

// hasExcept mirrors whether stored holds a failure; both change only under the mutex, which
// serves worker threads of any team and plain threads alike.
struct Store {
    std::mutex mutex;
    std::atomic<bool> hasExcept{false};
    std::shared_ptr<Exception> stored;
};

Store& store() {
    static Store s;
    return s;
}

} // namespace

void ParallelException::storeException(const Exception& e) {
    Store& s = store();
    const std::lock_guard<std::mutex> hold(s.mutex);
    if (!s.stored) {
        s.stored = std::make_shared<Exception>(e);
        s.hasExcept.store(true);
    }
}

void ParallelException::throwException() {
    Store& s = store();
    if (!s.hasExcept.load())
        return;
    std::shared_ptr<Exception> failure;
    {
        // Tested again under the lock: of several threads that saw the flag, one takes the failure.
        const std::lock_guard<std::mutex> hold(s.mutex);
        failure.swap(s.stored);
        s.hasExcept.store(false);
    }
    if (failure)
        throw Exception(*failure);
}

bool ParallelException::hasException() {
    if (!store().hasExcept.load())
        return false;
    QN_THROW("Parallel_exception_occurred");
}

bool ParallelException::safeHasException() const {
    return store().hasExcept.load();
}

bool ParallelException::safeIsCancelException() const {
    Store& s = store();
    const std::lock_guard<std::mutex> hold(s.mutex);
    return s.stored && s.stored->isCancel();
}

} // namespace qnbase
