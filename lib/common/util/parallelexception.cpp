// The process-wide store of the first failure of a worker thread.
#include "parallelexception.h"

#include <atomic>
#include <memory>

namespace qnbase {

namespace {

struct Store {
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
#pragma omp critical(qnbase_parallel_exception)
    {
        if (!s.hasExcept.load()) {
            s.stored = std::make_shared<Exception>(e);
            s.hasExcept.store(true);
        }
    }
}

void ParallelException::throwException() {
    Store& s = store();
    if (!s.hasExcept.load())
        return;
    Exception failure;
#pragma omp critical(qnbase_parallel_exception)
    {
        failure = *s.stored;
        s.stored.reset();
        s.hasExcept.store(false);
    }
    throw failure;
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
    bool cancel = false;
#pragma omp critical(qnbase_parallel_exception)
    cancel = s.hasExcept.load() && s.stored && s.stored->isCancel();
    return cancel;
}

} // namespace qnbase
