// qnbase::ParallelException, the process-wide store of the first failure of a worker thread.
#pragma once

#include "exception.h"
#include "tvutil_export.h"

namespace qnbase {

// One store for the whole process: the first failure stored by any worker of any parallel
// region is kept until a master thread throws it; later failures are dropped meanwhile.
// Objects carry no state. Loops run through the helpers of parallel.h do not use this
// store (each of their regions has its own); it serves code that writes its own regions.
// storeException may be called from any thread; the other members belong to the master
// thread after the region has ended.
class TVUTIL_API ParallelException {
public:
    ParallelException() = default;
    ParallelException(const ParallelException&) = default;
    ParallelException& operator=(const ParallelException&) = default;
    ~ParallelException() = default;

    // Keeps a copy of e (sharing its message stack) when nothing is stored; else drops e.
    void storeException(const Exception& e);
    // When a failure is stored: empties the store and throws the stored failure.
    void throwException();
    // False when nothing is stored; throws "Parallel_exception_occurred" when a failure is
    // stored (the stored one stays).
    bool hasException();
    // Whether a failure is stored; never throws.
    bool safeHasException() const;
    // Whether a failure is stored and it is a user cancel; never throws.
    bool safeIsCancelException() const;
};

} // namespace qnbase
