// qnbase::QnJCall: the guard that a Java entry point opens around its body, the stack of
// active Java calls of each thread, the exclusive right, and the process's Java VM.
#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>

#include "tvutil_export.h"
#include "vmdata.h"

namespace qnbase {

// Opened as a scoped local, never copied. Records env as the calling thread's current Java
// call. An exclusive guard holds the process-wide exclusive right; a second exclusive guard
// while it is held (from any thread) throws "Only_one_thread_allowed" with the parameters
// Filename, Line of the holder, then Filename, Line of the refused guard. file is kept by
// pointer while the guard is open: a literal, or a string that outlives the guard.
class TVUTIL_API QnJCall {
public:
    QnJCall(JNIEnv* env, bool exclusive, const char* file, int line);
    QnJCall(const QnJCall&) = delete;
    QnJCall& operator=(const QnJCall&) = delete;
    ~QnJCall();

    // The env of the calling thread's most recent open guard. "Internal_callback_error" inside
    // an OpenMP parallel region, with no open guard on this thread, or for a null env.
    static JNIEnv* getEnv();
    // The VM kept by setJavaVM, or empty before it.
    static std::shared_ptr<qnutil::VMData> getVM();
    // Keeps the VM of env; later calls change nothing.
    static void setJavaVM(JNIEnv* env);

private:
    // The guards of a thread form a stack through previous_; newest_ is the thread's slot
    // holding its top. exclusiveState_ is 0, or for an exclusive guard the state of the
    // exclusive right that marks it as this guard's.
    JNIEnv* env_;
    QnJCall** newest_;
    QnJCall* previous_;
    std::uint64_t exclusiveState_;
};

}  // namespace qnbase
