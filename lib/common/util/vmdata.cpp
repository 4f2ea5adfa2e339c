// The process's Java VM and the calling thread's env.
#include "vmdata.h"

#include "exception.h"

namespace qnutil {

VMData::VMData(JNIEnv* env) {
    // A null env is accepted here without a throw; the failure surfaces later, when getJNIEnv or
    // isAttached finds no VM.
    if (!env) return;
    if (env->GetJavaVM(&vm_) != JNI_OK || !vm_) {
        vm_ = nullptr;
        QN_THROW("Internal_virtual_machine_error");
    }
    version_ = env->GetVersion();
}

// The env is valid only on the calling thread, so fetch it anew on each thread; a detached thread
// gets an exception.
JNIEnv* VMData::getJNIEnv() const {
    void* env = nullptr;
    if (!vm_ || vm_->GetEnv(&env, version_) != JNI_OK || !env) QN_THROW("Internal_virtual_machine_error");
    return static_cast<JNIEnv*>(env);
}

bool VMData::isAttached() const {
    if (!vm_) QN_THROW("Internal_virtual_machine_error");
    void* env = nullptr;
    jint r = vm_->GetEnv(&env, version_);
    if (r == JNI_OK) return true;
    // Only JNI_EDETACHED means "not attached"; other codes, such as JNI_EVERSION, throw.
    if (r == JNI_EDETACHED) return false;
    QN_THROW("Internal_virtual_machine_error");
}

}  // namespace qnutil
