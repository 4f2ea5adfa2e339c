// Natives of RunInfoTest: a run-information store driven and polled from Java, and a long
// operation that reports into it from its Java thread, a native thread and an attached one.
#include "com_tavrel_nativejni_server_RunInfoTest.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "exception.h"
#include "jniframe.h"
#include "jniarrayutil.h"
#include "qnjstring.h"
#include "qnjutil.h"
#include "runinfo.h"
#include "runlog.h"

namespace {

std::atomic<int> acknowledged{-1};

qnutil::RunInfo& store(jlong info) { return *reinterpret_cast<qnutil::RunInfo*>(info); }

// One of the store's lists, fetched through get and handed to Java by toJava(list, out); null
// when either throws, the failure then pending in Java.
template <class J, class T, class ToJava>
J polled(JNIEnv* env, jlong info, void (qnutil::RunInfo::*get)(qnvec::Vector<T>&), ToJava toJava) {
    J out = nullptr;
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnvec::Vector<T> list;
        (store(info).*get)(list);
        toJava(list, out);
    });
    return out;
}

// Runs f on a new native thread, attached to the VM for its life when attach is set.
template <class F>
void onThread(JavaVM* vm, bool attach, F f) {
    std::thread t([&] {
        JNIEnv* env = nullptr;
        if (attach) vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
        f();
        if (attach) vm->DetachCurrentThread();
    });
    t.join();
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_create(JNIEnv*, jclass) {
    acknowledged = -1;
    return reinterpret_cast<jlong>(new qnutil::RunInfo());
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_destroy(JNIEnv*, jclass, jlong info) {
    delete reinterpret_cast<qnutil::RunInfo*>(info);
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_initRun(JNIEnv* env, jclass, jlong info,
                                                                            jobject runnable, jboolean conv,
                                                                            jboolean clear) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] { store(info).initRun(env, runnable, conv, clear); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_cancel(JNIEnv*, jclass, jlong info) {
    store(info).cancel();
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_getMessages(JNIEnv* env, jclass,
                                                                                        jlong info) {
    return polled<jobjectArray>(
        env, info, &qnutil::RunInfo::getMessages,
        [&](const auto& m, jobjectArray& out) { qnbase::cppVUStr2jVStr(env, m, out); });
}

JNIEXPORT jintArray JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_getMessageDepths(JNIEnv* env, jclass,
                                                                                          jlong info) {
    return polled<jintArray>(env, info, &qnutil::RunInfo::getMessageDepths,
                             [&](const auto& d, jintArray& out) { out = toJavaNew(env, d); });
}

JNIEXPORT jdoubleArray JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_getRunInfoValues(JNIEnv* env, jclass,
                                                                                             jlong info) {
    return polled<jdoubleArray>(env, info, &qnutil::RunInfo::getRunInfoValues,
                                [&](const auto& v, jdoubleArray& out) { out = toJavaNew(env, v); });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_getRunInfoDescr(JNIEnv* env, jclass,
                                                                                            jlong info) {
    return polled<jobjectArray>(
        env, info, &qnutil::RunInfo::getRunInfoDescr,
        [&](const auto& d, jobjectArray& out) { out = qnbase::cppVUTF8Str2jVStr(env, d); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_acknowledge(JNIEnv*, jclass, jint step) {
    acknowledged = step;
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_server_RunInfoTest_runOperation(JNIEnv* env, jclass, jlong info,
                                                                                 jobject runnable, jint steps) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnutil::RunInfo& run = store(info);
        run.setjRunnable(env, runnable);
        JavaVM* vm = nullptr;
        env->GetJavaVM(&vm);
        qnutil::RunLog outer(run, "outer", true, true, false);
        outer.setProgressScale(1.0 / steps);
        for (int k = 0; k < steps; ++k) {
            std::string n = std::to_string(k);
            outer.setProgress(k / double(steps));
            outer.addMessage("step " + n);
            run.setProgressMessage("at step " + n);
            qnutil::RunLog inner(run, "inner", false, true, false);
            inner.addMessage("inner " + n);
            inner.setProgress(1.0);
            onThread(vm, false, [&] { inner.addMessage("native " + n); });
            onThread(vm, true, [&] { inner.addMessage("attached " + n); });
            while (acknowledged.load() < k && !run.isCancelled())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (run.isCancelled()) throw qnbase::CancelException(QN_HERE, "");
        }
    });
}

}  // extern "C"
