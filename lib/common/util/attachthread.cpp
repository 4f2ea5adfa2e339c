// Attachment of worker threads to the Java VM, one record per thread.
#include "attachthread.h"

#include "vmdata.h"

#include <atomic>
#include <cstdio>

#include "exception.h"

namespace qnutil {

namespace {

// The pointer is allocated once and never deleted, so a thread that takes the lock while static
// objects are being destroyed still finds it.
std::shared_ptr<qnbase::OmpLock> nestedLock() {
    static auto* lock = new std::shared_ptr<qnbase::OmpLock>(std::make_shared<qnbase::NestedLock>(true));
    return *lock;
}

std::atomic<unsigned> nameCounter{0};

// The record ends with its thread or at clear, and ~AttachThreadImpl then detaches that thread.
std::shared_ptr<AttachThreadImpl>& record() {
    thread_local std::shared_ptr<AttachThreadImpl> r;
    return r;
}

}  // namespace

AttachThreadImpl::~AttachThreadImpl() {
    if (vm_) vm_->DetachCurrentThread();
}

AttachThread::AttachThread(std::shared_ptr<VMData> vm) {
    lock_ = std::make_shared<qnbase::LockHandler>(nestedLock());
    if (!vm) QN_THROW("Internal_virtual_machine_error");
    if (vm->isAttached()) return;
    std::shared_ptr<AttachThreadImpl>& slot = record();
    // A record made without a Java VM leaves the thread unattached, so a second attach throws here
    // until clear is called.
    if (slot) QN_THROW("Internal_thread_attach_error");
    JavaVM* jvm = vm->getJavaVM();
    auto impl = std::make_shared<AttachThreadImpl>(nullptr);
    if (jvm && !vm->isAttached()) {
        char name[32];
        std::snprintf(name, sizeof name, "ClAttachThread-%u", nameCounter.fetch_add(1));
        JavaVMAttachArgs args{vm->getVersion(), name, nullptr};
        void* env = nullptr;
        if (jvm->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK) QN_THROW("Internal_thread_attach_error");
        // Only a successful attach puts the VM into the record; one holding null never detaches.
        impl = std::make_shared<AttachThreadImpl>(jvm);
    }
    slot = std::move(impl);
}

void AttachThread::clear() { record().reset(); }

}  // namespace qnutil
