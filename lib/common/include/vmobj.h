// qnutil::VMObj, a global Java reference with the process's Java VM, and
// qnutil::JObjectLocalRef, a scoped local reference.
#pragma once

#include <jni.h>

#include <memory>

#include "tvutil_export.h"
#include "vmdata.h"

namespace qnutil {

// A local reference deleted with the holder. "Internal_error_callback" when the VM cannot
// grant one more local reference; a null env or object gives a null reference.
class TVUTIL_API JObjectLocalRef {
public:
    JObjectLocalRef(JNIEnv* env, jobject obj);
    JObjectLocalRef(const JObjectLocalRef&) = delete;
    JObjectLocalRef& operator=(const JObjectLocalRef&) = delete;
    ~JObjectLocalRef();
    operator jobject() const { return ref_; }

private:
    jobject ref_ = nullptr;
    JNIEnv* env_ = nullptr;
};

// A global reference usable from any thread. Copies share the one reference; an owning one
// is deleted once, when the last copy goes (errors on the way are swallowed). Needs
// qnbase::QnJCall::setJavaVM first ("Internal_virtual_machine_error" otherwise, for a
// non-null object).
class TVUTIL_API VMObj {
public:
    VMObj(jobject obj, bool owns);
    VMObj(const VMObj&) = default;
    VMObj& operator=(const VMObj&) = default;
    ~VMObj() = default;

    // A local reference on the calling thread's env, or empty when that thread is not attached.
    std::shared_ptr<JObjectLocalRef> getJObj() const;
    const std::shared_ptr<VMData>& getVM() const { return vm_; }

private:
    struct Ref;
    std::shared_ptr<VMData> vm_;
    std::shared_ptr<Ref> ref_;
};

}  // namespace qnutil
