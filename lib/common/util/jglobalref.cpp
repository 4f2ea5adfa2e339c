// Global and weak global Java references usable from any thread.
#include "jglobalref.h"

#include <utility>

#include "attachthread.h"
#include "exception.h"
#include "qnjcall.h"

namespace {

// The calling thread's env, attaching it when needed; the lock is held only for the lookup.
JNIEnv* currentEnv() {
    std::shared_ptr<qnutil::VMData> vm = qnbase::QnJCall::getVM();
    if (!vm) QN_THROW("Internal_virtual_machine_error");
    qnutil::AttachThread attach(vm);
    return vm->getJNIEnv();
}

}  // namespace

JGlobalRef::JGlobalRef(jobject obj, bool weak) : JGlobalRef(obj, weak, true) {}

// weak_ is set before the body runs because setObj reads it to choose between a weak and a strong
// global reference.
JGlobalRef::JGlobalRef(jobject obj, bool weak, bool owns) : weak_(weak), owns_(owns) { setObj(obj); }

// The copy makes a JNI reference of its own to the same object, so deleting one object's reference
// leaves the other's usable.
JGlobalRef::JGlobalRef(const JGlobalRef& other) : weak_(other.weak_), owns_(other.owns_) { setObj(other.ref_); }

// The parameter is already a copy, so a throw while making it leaves this object unchanged; after
// the swaps the old reference goes away with value.
JGlobalRef& JGlobalRef::operator=(JGlobalRef value) {
    std::swap(ref_, value.ref_);
    std::swap(weak_, value.weak_);
    std::swap(owns_, value.owns_);
    return *this;
}

JGlobalRef::~JGlobalRef() {
    if (!owns_ || !ref_) return;
    try {
        // currentEnv throws when there is no VM; the catch keeps that inside the destructor, and
        // the reference is then left undeleted.
        JNIEnv* env = currentEnv();
        if (weak_) env->DeleteWeakGlobalRef(static_cast<jweak>(ref_));
        else env->DeleteGlobalRef(ref_);
    } catch (...) {
    }
}

// Works on the caller's env, which must belong to the current thread. The old reference is deleted
// first, so obj must not be that same handle.
void JGlobalRef::reset(JNIEnv* env, jobject obj) {
    if (owns_ && ref_) {
        if (weak_) env->DeleteWeakGlobalRef(static_cast<jweak>(ref_));
        else env->DeleteGlobalRef(ref_);
    }
    ref_ = nullptr;
    if (obj) ref_ = weak_ ? env->NewWeakGlobalRef(obj) : env->NewGlobalRef(obj);
}

void JGlobalRef::setObj(jobject obj) {
    if (!obj) {
        ref_ = nullptr;
        return;
    }
    JNIEnv* env = currentEnv();
    ref_ = weak_ ? env->NewWeakGlobalRef(obj) : env->NewGlobalRef(obj);
}
