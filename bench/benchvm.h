// The Java VM a benchmark runs its Java side in, set up as the native side expects: the
// system class loader and the bridge's cached identifiers.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "qnjutil.h"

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

}  // namespace tvbench
