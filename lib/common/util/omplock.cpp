// OpenMP simple and nestable locks that act only inside active parallel regions.
#include "omplock.h"

#include <omp.h>

#include <utility>

namespace qnbase {

namespace detail {

// The OpenMP lock is initialised in place and must not be copied, hence the deleted copy
// operations.
struct SimpleLockImpl {
    SimpleLockImpl() { omp_init_lock(&lock); }
    ~SimpleLockImpl() { omp_destroy_lock(&lock); }
    SimpleLockImpl(const SimpleLockImpl&) = delete;
    SimpleLockImpl& operator=(const SimpleLockImpl&) = delete;
    omp_lock_t lock;
};

struct NestedLockImpl {
    explicit NestedLockImpl(bool keepLock) : keep(keepLock) { omp_init_nest_lock(&lock); }
    ~NestedLockImpl() {
        // With keep set the lock is left initialised when its holder goes.
        if (!keep)
            omp_destroy_nest_lock(&lock);
    }
    NestedLockImpl(const NestedLockImpl&) = delete;
    NestedLockImpl& operator=(const NestedLockImpl&) = delete;
    omp_nest_lock_t lock;
    bool keep;
};

} // namespace detail

OmpLock::~OmpLock() = default;

SimpleLock::SimpleLock() : impl_(std::make_shared<detail::SimpleLockImpl>()) {}
SimpleLock::~SimpleLock() = default;

// Does nothing outside an active parallel region. A set and its release must therefore both fall
// inside or both outside one, and a thread must not set a lock it already holds.
void SimpleLock::set() {
    if (omp_in_parallel())
        omp_set_lock(&impl_->lock);
}

void SimpleLock::release() {
    if (omp_in_parallel())
        omp_unset_lock(&impl_->lock);
}

NestedLock::NestedLock() : NestedLock(false) {}
NestedLock::NestedLock(bool keep) : impl_(std::make_shared<detail::NestedLockImpl>(keep)) {}
NestedLock::~NestedLock() = default;

// The owning thread may set this lock again; it becomes free after as many releases.
void NestedLock::set() {
    if (omp_in_parallel())
        omp_set_nest_lock(&impl_->lock);
}

void NestedLock::release() {
    if (omp_in_parallel())
        omp_unset_nest_lock(&impl_->lock);
}

// The lock must not be null; the handler shares its ownership until the release.
LockHandler::LockHandler(std::shared_ptr<OmpLock> lock) : lock_(std::move(lock)) {
    lock_->set();
}

// The flush makes the writes of the guarded section visible before another thread can enter.
LockHandler::~LockHandler() {
#pragma omp flush
    lock_->release();
}

} // namespace qnbase
