// JGlobalRef: a global or weak global Java reference with an owning flag, usable from any
// thread once the Java VM is known (qnbase::QnJCall::setJavaVM).
#pragma once

#include <jni.h>

#include "tvutil_export.h"

// Each Java call runs on the env of the calling thread, attached when needed (the attachment
// lasts until qnutil::AttachThread::clear). Making a reference to a non-null object before
// the VM is known throws "Internal_virtual_machine_error"; the destructor never throws.
class TVUTIL_API JGlobalRef {
public:
    JGlobalRef() = default;
    JGlobalRef(jobject obj, bool weak);
    JGlobalRef(jobject obj, bool weak, bool owns);
    // A new reference of the same kind to the same object, with the same flags.
    JGlobalRef(const JGlobalRef& other);
    // Swaps reference, kind and ownership with value, which then deletes the old reference
    // on its destruction when it owned it.
    JGlobalRef& operator=(JGlobalRef value);
    ~JGlobalRef();

    // Deletes the reference (when owned) and makes one of the same kind to obj (null: none),
    // both on env, the calling thread's own: for holders that have an env before the Java VM
    // is known.
    void reset(JNIEnv* env, jobject obj);

    operator jobject() const { return ref_; }

private:
    void setObj(jobject obj);

    jobject ref_ = nullptr;
    bool weak_ = false;
    bool owns_ = true;
};
