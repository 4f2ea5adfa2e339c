// qnutil::VMData: the process's Java VM and JNI version, from which any thread gets its env.
#pragma once

#include <jni.h>

#include "tvutil_export.h"

namespace qnutil {

class TVUTIL_API VMData {
public:
    // From the env of a Java call; a null env leaves the VM null and the version 0.
    // "Internal_virtual_machine_error" when the VM cannot be had.
    explicit VMData(JNIEnv* env);
    VMData(const VMData&) = default;
    VMData& operator=(const VMData&) = default;

    JavaVM* getJavaVM() const { return vm_; }
    jint getVersion() const { return version_; }
    // The calling thread's env; "Internal_virtual_machine_error" unless it is attached.
    JNIEnv* getJNIEnv() const;
    // Whether the calling thread is attached; "Internal_virtual_machine_error" for any
    // other answer of the VM (or no VM).
    bool isAttached() const;

private:
    JavaVM* vm_ = nullptr;
    jint version_ = 0;
};

}  // namespace qnutil
