// qnutil::AttachThread: serialises Java work of worker threads under one process-wide nested
// lock and attaches the calling thread to the Java VM when it is not attached yet.
#pragma once

#include <memory>

#include "jnifwd.h"
#include "omplock.h"
#include "tvutil_export.h"

namespace qnutil {

class VMData;

// The calling thread's own attachment: detaches it when destroyed (by clear() or when the
// thread ends).
class TVUTIL_API AttachThreadImpl {
public:
    explicit AttachThreadImpl(JavaVM* vm) : vm_(vm) {}
    AttachThreadImpl(const AttachThreadImpl&) = delete;
    AttachThreadImpl& operator=(const AttachThreadImpl&) = delete;
    ~AttachThreadImpl();

private:
    JavaVM* vm_;
};

// Holds the process-wide nested lock while it or a copy lives (the lock acts only inside
// OpenMP parallel regions). Made on a thread that is not attached, it attaches it as a
// daemon named "ClAttachThread-%u" (so it never keeps the VM from exiting); the attachment
// is the thread's own and lasts until clear() on that thread, or its end. Throws
// "Internal_thread_attach_error" when the VM refuses, or when the thread's record holds an
// attachment the VM no longer knows; "Internal_virtual_machine_error" from the VM lookup.
class TVUTIL_API AttachThread {
public:
    explicit AttachThread(std::shared_ptr<VMData> vm);
    AttachThread(const AttachThread&) = default;
    AttachThread(AttachThread&&) noexcept = default;
    AttachThread& operator=(const AttachThread&) = default;
    AttachThread& operator=(AttachThread&&) noexcept = default;
    ~AttachThread() = default;

    // Ends the calling thread's attachment made here (nothing when there is none).
    static void clear();

private:
    std::shared_ptr<qnbase::LockHandler> lock_;
};

}  // namespace qnutil
