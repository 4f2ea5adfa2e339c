// The Java VM a benchmark runs its Java side in, set up as the native side expects (the system
// class loader and the bridge's cached identifiers), and the shared steps of the benchmarks
// whose loops run in a Java class: the VM, its environment and that class, global references,
// static methods, Java arrays and arrays of rows, CPointer objects, and their main.
#pragma once

#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_ratio.h"
#include "qnjutil.h"
#include "wsbox.h"

namespace tvbench {

// Creates the process's Java VM with the given options (the class path among them); false
// when the VM cannot be made or a Java exception is left pending.
inline bool startJavaVm(JavaVM*& vm, JNIEnv*& env, std::vector<std::string> options) {
    std::vector<JavaVMOption> vmOptions(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) vmOptions[i].optionString = options[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return false;
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    if (!loaderClass) return false;
    jmethodID system = env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = system ? env->CallStaticObjectMethod(loaderClass, system) : nullptr;
    if (!loader) return false;
    qnbase::setLoader(env, loader);
    qnbase::initIDs(env);
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(loaderClass);
    return !env->ExceptionCheck();
}

// Set by startBenchVm: the process's VM, the main thread's environment and the benchmark's
// Java class (a global reference).
inline JavaVM* vm = nullptr;
inline JNIEnv* env = nullptr;
inline jclass bench = nullptr;

// Describes a pending Java exception and aborts: a benchmark cannot go on after one.
inline void check() {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        std::abort();
    }
}

// A global reference for local, which is deleted.
template <class A>
A global(A local) {
    auto g = static_cast<A>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return g;
}

// A static method of the benchmark's class.
inline jmethodID method(const char* name, const char* signature) {
    jmethodID m = env->GetStaticMethodID(bench, name, signature);
    check();
    return m;
}

// New Java arrays holding n values from v, as local references of e.
inline jdoubleArray newArray(JNIEnv* e, const double* v, jsize n) {
    jdoubleArray a = e->NewDoubleArray(n);
    e->SetDoubleArrayRegion(a, 0, n, v);
    return a;
}
inline jfloatArray newArray(JNIEnv* e, const float* v, jsize n) {
    jfloatArray a = e->NewFloatArray(n);
    e->SetFloatArrayRegion(a, 0, n, v);
    return a;
}
inline jintArray newArray(JNIEnv* e, const int* v, jsize n) {
    jintArray a = e->NewIntArray(n);
    e->SetIntArrayRegion(a, 0, n, v);
    return a;
}
template <class T>
auto newArray(JNIEnv* e, const std::vector<T>& v) {
    return newArray(e, v.data(), static_cast<jsize>(v.size()));
}

// A new array of n rows of the JNI class rowClass ("[D", "[F", "[I"), row i the new local
// array that row(i) makes, stored and its reference deleted in turn; a local reference of e.
template <class Row>
jobjectArray rowArray(JNIEnv* e, jsize n, const char* rowClass, Row row) {
    jclass c = e->FindClass(rowClass);
    jobjectArray out = e->NewObjectArray(n, c, nullptr);
    e->DeleteLocalRef(c);
    for (jsize i = 0; i < n; ++i) {
        jarray r = row(i);
        e->SetObjectArrayElement(out, i, r);
        e->DeleteLocalRef(r);
    }
    return out;
}

// A new com.tavrel.nativejni.CPointer as a global reference.
inline jobject newCPointer() {
    jclass cls = env->FindClass("com/tavrel/nativejni/CPointer");
    jobject p = global(env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V")));
    env->DeleteLocalRef(cls);
    return p;
}

// A new CPointer as a global reference, empty or holding a box of Family; its box is cleaned
// up and the reference deleted with the object.
template <class Family = void>
struct Ws {
    jobject p = newCPointer();
    Ws() = default;
    template <class T>
    explicit Ws(std::shared_ptr<T> object) {
        qnjni::createWs<Family>(env, p, std::move(object));
    }
    Ws(const Ws&) = delete;
    Ws& operator=(const Ws&) = delete;
    ~Ws() {
        qnjni::cleanupWs(env, p);
        env->DeleteGlobalRef(p);
    }
};

// The entry of native method f for RegisterNatives, under name with the JNI signature given.
template <class F>
JNINativeMethod native(const char* name, const char* signature, F* f) {
    return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(f)};
}

// Starts the VM with the build's class path and tvjni and the heap options (4 GB of heap unless
// said otherwise), finds className (in JNI form) and registers natives on it; false when any
// step fails.
inline bool startBenchVm(const char* classPath, const char* tvjni, const char* className,
                         const std::vector<JNINativeMethod>& natives,
                         const std::vector<std::string>& heap = {"-Xmx4g"}) {
    std::vector<std::string> options = {std::string("-Djava.class.path=") + classPath,
                                        std::string("-Dtv.tvjni=") + tvjni};
    options.insert(options.end(), heap.begin(), heap.end());
    if (!startJavaVm(vm, env, options)) return false;
    jclass cls = env->FindClass(className);
    if (!cls) return false;
    bench = global(cls);
    if (env->RegisterNatives(bench, natives.data(), static_cast<jint>(natives.size())) != JNI_OK) return false;
    return !env->ExceptionCheck();
}

// The main of a benchmark with a Java side: start() makes the VM, then the benchmarks run with
// their ratios; 1 when the VM does not start.
template <class Start>
int runInJavaVm(int argc, char** argv, Start start) {
    if (!start()) {
        std::fprintf(stderr, "cannot start the Java VM\n");
        return 1;
    }
    return runWithRatios(argc, argv);
}

}  // namespace tvbench
