// qnutil::VMObj, a global Java reference with the process's Java VM, and
// qnutil::JObjectLocalRef, a scoped local reference.
#pragma once

#include <jni.h>

#include <memory>

#include "tvutil_export.h"
#include "vmdata.h"

namespace qnutil {

// A local reference deleted with the holder: the one scoped holder of local references in the
// Java bridge. Deleting is allowed while a Java exception is pending, so a holder may go out
// of scope on any path.
class TVUTIL_API JObjectLocalRef {
public:
    // Selects the constructor that takes over a local reference instead of making one.
    struct Adopt {};
    static constexpr Adopt adopt{};

    // A new local reference to obj. "Internal_error_callback" when the VM cannot grant one
    // more local reference; a null env or object gives a null reference.
    JObjectLocalRef(JNIEnv* env, jobject obj);
    // Takes over local, a local reference of env's thread made by the caller (a JNI result);
    // null holds nothing.
    JObjectLocalRef(JNIEnv* env, jobject local, Adopt) noexcept : ref_(local), env_(local ? env : nullptr) {}
    JObjectLocalRef(const JObjectLocalRef&) = delete;
    JObjectLocalRef& operator=(const JObjectLocalRef&) = delete;
    ~JObjectLocalRef() {
        if (env_ && ref_) env_->DeleteLocalRef(ref_);
    }
    operator jobject() const { return ref_; }
    jobject get() const noexcept { return ref_; }
    // The reference as a JNI subtype (jclass, jstring, an array type).
    template <class J> J as() const noexcept { return static_cast<J>(ref_); }
    // Hands the reference to the caller, who then deletes it; the holder keeps nothing.
    jobject release() noexcept {
        jobject r = ref_;
        ref_ = nullptr;
        return r;
    }

private:
    jobject ref_ = nullptr;
    JNIEnv* env_ = nullptr;
};

// Takes over a local reference that a JNI call returned: JObjectLocalRef r = adoptLocalRef(env, call).
inline JObjectLocalRef adoptLocalRef(JNIEnv* env, jobject local) noexcept {
    return {env, local, JObjectLocalRef::adopt};
}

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
