// Scoped Java monitors.
#include "synchronize.h"

#include "exception.h"
#include "qnjcall.h"

namespace qnutil {

Synchronize::Synchronize(JNIEnv* env, jobject obj) : env_(env), obj_(obj) {
    if (env_ && env_->MonitorEnter(obj_) != JNI_OK) QN_THROW("Internal_synchronization_error");
}

Synchronize::~Synchronize() {
    if (env_) env_->MonitorExit(obj_);
}

namespace {

std::shared_ptr<VMData> knownVM() {
    auto vm = qnbase::QnJCall::getVM();
    if (!vm) QN_THROW("Internal_virtual_machine_error");
    return vm;
}

}  // namespace

PSynchronize::PSynchronize(const VMObj& obj) : vm_(knownVM()), attach_(vm_) {
    env_ = vm_->getJNIEnv();
    obj_ = obj.getJObj();
    jobject o = obj_ ? static_cast<jobject>(*obj_) : nullptr;
    if (!o || env_->MonitorEnter(o) != JNI_OK) QN_THROW("Internal_synchronization_error");
}

PSynchronize::~PSynchronize() { env_->MonitorExit(*obj_); }

}  // namespace qnutil
