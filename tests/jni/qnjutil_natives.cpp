// Natives of QnjutilTest: work-space pointers, class lookup and exceptions into Java.
#include "com_tavrel_nativejni_bridge_QnjutilTest.h"

#include "exception.h"
#include "jniframe.h"
#include "qnjutil.h"
#include "qnjstring.h"

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_initIDs(JNIEnv* env, jclass) {
    // Called with no frame around it, so a Java exception that initIDs leaves pending reaches the
    // caller unchanged.
    qnbase::initIDs(env);
}

JNIEXPORT jclass JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_findClass(JNIEnv* env, jclass, jstring name) {
    std::string n;
    qnbase::jStr2CppStr(env, name, n);
    return qnbase::findClass(env, n);
}

JNIEXPORT jboolean JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_exceptionPending(JNIEnv* env, jclass) {
    return env->ExceptionCheck();
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_setWsPtr(JNIEnv* env, jclass, jobject obj,
                                                                              jlong value) {
    // The number is only reinterpreted as an address and is not dereferenced in this native, so a
    // test can pass an arbitrary value and compare it with what getWsPtr returns.
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] { qnbase::setWsPtr(env, obj, reinterpret_cast<void*>(value)); });
}

JNIEXPORT jlong JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_getWsPtr(JNIEnv* env, jclass, jobject obj) {
    // Stays -1 if the lambda throws before the assignment, which keeps a failed call distinct from
    // a null pointer, returned as 0.
    jlong r = -1;
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] { r = reinterpret_cast<jlong>(qnbase::getWsPtr(env, obj)); });
    return r;
}

JNIEXPORT jlong JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_getWsPtrOrNull(JNIEnv* env, jclass,
                                                                                    jobject obj) {
    jlong r = -1;
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] { r = reinterpret_cast<jlong>(qnbase::getWsPtrOrNull(env, obj)); });
    return r;
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_setNullWsPtr(JNIEnv* env, jclass, jobject obj) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] { qnbase::setNullWsPtr(env, obj); });
}

// Three messages: the oldest with a detail, the middle with two parameters, the newest bare.
JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_throwThree(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        // The four escaped bytes are one UTF-8 character beyond the 16-bit range, U+1F600, which
        // takes two chars in a Java string; a conversion that handles only shorter sequences would
        // damage the detail.
        qnbase::Exception e(QN_HERE, "Oldest_key", "detail \xF0\x9F\x98\x80 text");
        e.add(QN_HERE, "Middle_key", qnbase::StringParams{{"Name", "v\xC3\xA9"}, {"Count", "3"}});
        // Uses a literal file name and line instead of QN_HERE, so the position of this message
        // stays the same when the source is edited.
        e.add("outer", 7, "Newest_key");
        throw e;
    });
    // The lambda always throws, so this value is a mere placeholder: Java discards a native's
    // result when an exception is pending on return.
    return 5;
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_throwKey(JNIEnv* env, jclass, jstring key) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        std::string k;
        qnbase::jStr2CppStr(env, key, k);
        QN_THROW(k);
    });
    return 5;
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_throwEmpty(JNIEnv* env, jclass) {
    // Takes neither the frame nor a C++ throw: an exception object without any message goes
    // straight to throwException, and control then carries on to the return.
    qnbase::throwException(env, qnbase::Exception());
    return 5;
}

// Calls the given Runnable; a Java exception it raises travels as "JNI_exception".
JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_QnjutilTest_callThrough(JNIEnv* env, jclass,
                                                                                 jobject runnable) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        jclass cls = env->GetObjectClass(runnable);
        jmethodID run = env->GetMethodID(cls, "run", "()V");
        // The method ID does not depend on this local reference; it stays valid while the class is
        // loaded, and runnable keeps it loaded.
        env->DeleteLocalRef(cls);
        env->CallVoidMethod(runnable, run);
        // A Java exception does not unwind C++ code. It merely stays pending after the call, so it
        // has to be asked for here.
        if (env->ExceptionCheck()) {
            qnbase::Exception e(QN_HERE, "Inner_key");
            // Added last, so JNI_exception is the newest message and Inner_key the older one
            // beneath it. The Java exception is still pending while the C++ one travels to the
            // frame.
            e.add(QN_HERE, qnbase::JNI_exception);
            throw e;
        }
    });
    // Reached with nothing pending when run() completes normally; the caller then really receives
    // 5.
    return 5;
}

}  // extern "C"
