// Global references with the Java VM, and scoped local references.
#include "vmobj.h"

#include "attachthread.h"
#include "exception.h"
#include "qnjcall.h"

namespace qnutil {

JObjectLocalRef::JObjectLocalRef(JNIEnv* env, jobject obj) {
    if (!env || !obj) return;
    if (env->EnsureLocalCapacity(1) != 0) QN_THROW("Internal_error_callback");
    ref_ = env->NewLocalRef(obj);
    env_ = env;
}

// The one global reference shared by all copies of a VMObj.
struct VMObj::Ref {
    std::shared_ptr<VMData> vm;
    jobject global = nullptr;
    bool owns = false;

    ~Ref() {
        if (!owns || !global || !vm) return;
        try {
            AttachThread attach(vm);
            vm->getJNIEnv()->DeleteGlobalRef(global);
        } catch (...) {
        }
    }
};

VMObj::VMObj(jobject obj, bool owns) : vm_(qnbase::QnJCall::getVM()), ref_(std::make_shared<Ref>()) {
    ref_->vm = vm_;
    ref_->owns = owns;
    if (!obj) return;
    if (!vm_) QN_THROW("Internal_virtual_machine_error");
    AttachThread attach(vm_);
    ref_->global = vm_->getJNIEnv()->NewGlobalRef(obj);
}

std::shared_ptr<JObjectLocalRef> VMObj::getJObj() const {
    if (!vm_ || !vm_->isAttached()) return {};
    return std::make_shared<JObjectLocalRef>(vm_->getJNIEnv(), ref_->global);
}

}  // namespace qnutil
