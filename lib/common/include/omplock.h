// qnbase::OmpLock with its kinds qnbase::SimpleLock and qnbase::NestedLock, and the scoped
// holder qnbase::LockHandler: OpenMP locks that act only inside an active parallel region.
#pragma once

#include <memory>

#include "tvutil_export.h"

namespace qnbase {

namespace detail {
struct SimpleLockImpl;
struct NestedLockImpl;
} // namespace detail

// A lock that is taken only when the caller runs inside an active OpenMP parallel region;
// in serial code and in a region that runs on one thread, set and release do nothing.
class TVUTIL_API OmpLock {
public:
    virtual ~OmpLock();
    virtual void set() = 0;
    virtual void release() = 0;
};

// An OpenMP simple lock. Copies share one lock: setting it through one copy blocks every
// other thread that sets it through any copy. The holder must not set it again.
class TVUTIL_API SimpleLock : public OmpLock {
public:
    SimpleLock();
    SimpleLock(const SimpleLock& other) = default;
    SimpleLock& operator=(const SimpleLock& other) = default;
    ~SimpleLock() override;

    void set() override;
    void release() override;

private:
    std::shared_ptr<detail::SimpleLockImpl> impl_;
};

// An OpenMP nestable lock: the thread that holds it may set it again (and releases it as
// often). Copies share one lock. With keep set, the OpenMP lock is never destroyed (for
// process-wide locks that may still be used while the process exits).
class TVUTIL_API NestedLock : public OmpLock {
public:
    NestedLock();
    explicit NestedLock(bool keep);
    NestedLock(const NestedLock& other) = default;
    NestedLock& operator=(const NestedLock& other) = default;
    ~NestedLock() override;

    void set() override;
    void release() override;

private:
    std::shared_ptr<detail::NestedLockImpl> impl_;
};

// Holds a lock for a scope: sets it on construction; on destruction flushes memory,
// releases the lock and drops its own reference to it. The lock must not be null.
class TVUTIL_API LockHandler {
public:
    explicit LockHandler(std::shared_ptr<OmpLock> lock);
    LockHandler(const LockHandler&) = delete;
    LockHandler& operator=(const LockHandler&) = delete;
    ~LockHandler();

private:
    std::shared_ptr<OmpLock> lock_;
};

} // namespace qnbase
