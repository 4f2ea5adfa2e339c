// qnutil::Synchronize and qnutil::PSynchronize: scoped Java monitors.
#pragma once

#include <jni.h>

#include <memory>

#include "attachthread.h"
#include "tvutil_export.h"
#include "vmdata.h"
#include "vmobj.h"

namespace qnutil {

// Holds obj's monitor on the thread that owns env; a null env enters nothing.
// "Internal_synchronization_error" when the VM refuses the monitor.
class TVUTIL_API Synchronize {
public:
    Synchronize(JNIEnv* env, jobject obj);
    Synchronize(const Synchronize&) = delete;
    Synchronize& operator=(const Synchronize&) = delete;
    ~Synchronize();

private:
    JNIEnv* env_;
    jobject obj_;
};

// Holds the monitor of a VMObj's object from any thread, attaching it when needed and
// holding the attach lock for its life. "Internal_synchronization_error" when the VM refuses
// the monitor.
class TVUTIL_API PSynchronize {
public:
    explicit PSynchronize(const VMObj& obj);
    PSynchronize(const PSynchronize&) = delete;
    PSynchronize& operator=(const PSynchronize&) = delete;
    ~PSynchronize();

private:
    std::shared_ptr<VMData> vm_;
    AttachThread attach_;
    std::shared_ptr<JObjectLocalRef> obj_;
    JNIEnv* env_ = nullptr;
};

}  // namespace qnutil
