// Java methods of JniThread: a native thread identity that a Java thread takes on, so that it
// is registered under its name and can be interrupted from another thread.
#include "com_tavrel_nativejni_JniThread.h"

#include <memory>
#include <string>

#include "jniframe.h"
#include "qnjstring.h"
#include "thread.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_graphics3d";
constexpr const char* internal = "Internal_error_graphics3d";

// A qnthread::Thread that stands for a thread created elsewhere; it adds no state.
class AttachableThread : public qnthread::Thread {
public:
    explicit AttachableThread(const std::string& name) : qnthread::Thread(name, true) {}
    using qnthread::Thread::doAttachThread;
    using qnthread::Thread::doDetachThread;
};

AttachableThread& thread(JNIEnv* env, jobject ws) { return qnjni::getWs<qnthread::Thread, AttachableThread>(env, ws); }

}  // namespace

extern "C" {

// The thread is owned by a shared pointer from the start, as attaching needs.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_JniThread_createNative(JNIEnv* env, jclass, jobject ws, jstring name) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        std::string narrow;
        qnbase::jStr2CppStr(env, name, narrow);
        qnjni::createWs<qnthread::Thread>(env, ws, std::make_shared<AttachableThread>(narrow));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_JniThread_attachThread(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { thread(env, ws).doAttachThread(); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_JniThread_detachThread(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { thread(env, ws).doDetachThread(); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_JniThread_interrupt(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { thread(env, ws).interrupt(); });
}

JNIEXPORT jboolean JNICALL Java_com_tavrel_nativejni_JniThread_isInterrupted(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return thread(env, ws).isInterrupted() ? JNI_TRUE : JNI_FALSE; });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_JniThread_cleanupNative(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

}  // extern "C"
