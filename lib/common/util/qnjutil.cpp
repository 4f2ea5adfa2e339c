// Work-space pointers, class lookup through the registered loader, exceptions into Java.
#include "qnjutil.h"

#include <atomic>
#include <optional>

#include "com_tavrel_nativejni_util_QnCallbackManager.h"
#include "jglobalref.h"
#include "qnjstring.h"
#include "vmobj.h"

namespace qnbase {

const char* const JNI_exception = "JNI_exception";

std::atomic<jfieldID> detail::peerField{nullptr};

namespace {

using detail::peerField;
std::atomic<jmethodID> loadClassMethod{nullptr};

// The registered class loader, null until setLoader. Never destroyed, so that no Java call
// runs while the process exits.
JGlobalRef& classLoader() {
    static JGlobalRef* const loader = new JGlobalRef;
    return *loader;
}

jfieldID peerFieldOrThrow() {
    jfieldID id = peerField.load(std::memory_order_acquire);
    if (!id) QN_THROW("Internal_error_JNI");
    return id;
}

// A new Java string of narrow text made valid modified UTF-8; null, with the VM's error
// pending, when it cannot be made.
jstring newUtf(JNIEnv* env, const std::string& text) {
    return env->NewStringUTF(toModifiedUtf8(text).c_str());
}

// Calls a static void setter with (index, text); false when the string cannot be made.
bool callIndexText(JNIEnv* env, jclass cls, jmethodID m, jint i, const std::string& text) {
    const qnutil::JObjectLocalRef s = qnutil::adoptLocalRef(env, newUtf(env, text));
    if (!s.get()) return false;
    env->CallStaticVoidMethod(cls, m, i, s.get());
    return true;
}

enum class HandOver { Done, Stopped, Failed };

// Fills the exception class through its static setters and throws it. Stopped: a setter is
// missing or a string could not be made (the VM's error is pending). Failed: a setter
// raised a Java exception.
HandOver handOver(JNIEnv* env, jclass cls, const Exception& e) {
    const auto& keys = e.getMessages();
    const auto& params = e.getParams();
    const auto& details = e.getDetails();
    const auto& files = e.getFiles();
    const auto& lines = e.getLines();
    const jint n = static_cast<jint>(keys.size());

    jmethodID setN = env->GetStaticMethodID(cls, "setNMessages", "(I)V");
    if (!setN) return HandOver::Stopped;
    env->CallStaticVoidMethod(cls, setN, n);
    if (env->ExceptionCheck()) return HandOver::Failed;

    auto textPass = [&](const char* name, const std::deque<std::string>& stack) {
        jmethodID m = env->GetStaticMethodID(cls, name, "(ILjava/lang/String;)V");
        if (!m) return HandOver::Stopped;
        for (jint i = 0; i < n; ++i) {
            if (!callIndexText(env, cls, m, i, stack[i])) return HandOver::Stopped;
            if (env->ExceptionCheck()) return HandOver::Failed;
        }
        return HandOver::Done;
    };

    HandOver r = textPass("setMessage", keys);
    if (r != HandOver::Done) return r;

    jmethodID setNP = env->GetStaticMethodID(cls, "setNParameters", "(II)V");
    if (!setNP) return HandOver::Stopped;
    jmethodID setPair =
        env->GetStaticMethodID(cls, "setParameterPair", "(IILjava/lang/String;Ljava/lang/String;)V");
    if (!setPair) return HandOver::Stopped;
    for (jint i = 0; i < n; ++i) {
        const ParamList& list = params[i];
        env->CallStaticVoidMethod(cls, setNP, i, static_cast<jint>(list.size()));
        if (env->ExceptionCheck()) return HandOver::Failed;
        for (jint j = 0; j < static_cast<jint>(list.size()); ++j) {
            const qnutil::JObjectLocalRef name = qnutil::adoptLocalRef(env, newUtf(env, list[j].first));
            if (!name.get()) return HandOver::Stopped;
            const qnutil::JObjectLocalRef value = qnutil::adoptLocalRef(env, newUtf(env, list[j].second));
            if (!value.get()) return HandOver::Stopped;
            env->CallStaticVoidMethod(cls, setPair, i, j, name.get(), value.get());
            if (env->ExceptionCheck()) return HandOver::Failed;
        }
    }

    if ((r = textPass("setDetail", details)) != HandOver::Done) return r;
    if ((r = textPass("setFile", files)) != HandOver::Done) return r;
    if ((r = textPass("setLine", lines)) != HandOver::Done) return r;

    if (env->ThrowNew(cls, toModifiedUtf8(keys[0]).c_str()) != 0) {
        return env->ExceptionCheck() ? HandOver::Stopped : HandOver::Failed;
    }
    return HandOver::Done;
}

// Throws a java/lang/RuntimeException with message, found through the loader or, failing
// that, through the VM's own lookup.
void throwRuntime(JNIEnv* env, const std::string& message) {
    const qnutil::JObjectLocalRef rt = qnutil::adoptLocalRef(env, [env] {
        jclass cls = findClass(env, "java/lang/RuntimeException");
        if (!cls && !env->ExceptionCheck()) cls = env->FindClass("java/lang/RuntimeException");
        return cls;
    }());
    if (!rt.get()) return;
    env->ThrowNew(rt.as<jclass>(), toModifiedUtf8(message).c_str());
}

// After a failed hand-over with nothing pending: reset the Java side and throw the fatal
// runtime error.
void recover(JNIEnv* env, jclass cls) {
    if (env->ExceptionCheck()) return;
    if (cls) {
        jmethodID clear = env->GetStaticMethodID(cls, "clear", "()V");
        if (!clear) return;
        env->CallStaticVoidMethod(cls, clear);
        if (env->ExceptionCheck()) return;
    }
    throwRuntime(env, "Fatal_error_in_native_library.");
}

}  // namespace

void setLoader(JNIEnv* env, jobject loader) {
    // On the caller's env: the loader is registered before the Java VM is.
    classLoader().reset(env, loader);
}

jclass findClass(JNIEnv* env, const std::string& name) {
    jobject loader = classLoader();
    if (env->ExceptionCheck() || !loader) return nullptr;
    std::string dotted = name;
    for (char& c : dotted) {
        if (c == '/') c = '.';
    }
    jmethodID load = loadClassMethod.load(std::memory_order_acquire);
    if (!load) {
        const qnutil::JObjectLocalRef cl = qnutil::adoptLocalRef(env, env->FindClass("java/lang/ClassLoader"));
        if (!cl.get()) {
            env->ExceptionClear();
            return nullptr;
        }
        load = env->GetMethodID(cl.as<jclass>(), "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        if (!load) {
            env->ExceptionClear();
            return nullptr;
        }
        loadClassMethod.store(load, std::memory_order_release);
    }
    const qnutil::JObjectLocalRef jname =
        qnutil::adoptLocalRef(env, env->NewStringUTF(toModifiedUtf8(dotted).c_str()));
    if (!jname.get()) return nullptr;
    qnutil::JObjectLocalRef cls = qnutil::adoptLocalRef(env, env->CallObjectMethod(loader, load, jname.get()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return static_cast<jclass>(cls.release());
}

void initIDs(JNIEnv* env) {
    const qnutil::JObjectLocalRef cls = qnutil::adoptLocalRef(env, findClass(env, "com/tavrel/nativejni/CPointer"));
    if (!cls.get()) return;
    peerField.store(env->GetFieldID(cls.as<jclass>(), "peer", "J"), std::memory_order_release);
}

void* detail::getWsPtrChecked(JNIEnv* env, jobject obj) {
    if (!obj) QN_THROW("Internal_error_JNI");
    jlong v = env->GetLongField(obj, peerFieldOrThrow());
    if (v == 0) QN_THROW("Internal_error_JNI");
    return reinterpret_cast<void*>(static_cast<intptr_t>(v));
}

void* getWsPtrOrNull(JNIEnv* env, jobject obj) {
    if (!obj) return nullptr;
    return reinterpret_cast<void*>(static_cast<intptr_t>(env->GetLongField(obj, peerFieldOrThrow())));
}

void setWsPtr(JNIEnv* env, jobject obj, void* ptr) {
    jfieldID id = peerFieldOrThrow();
    if (!obj) QN_THROW("Internal_error_JNI");
    if (env->GetLongField(obj, id) != 0) QN_THROW("Internal_error_JNI");
    if (!ptr) QN_THROW("Internal_error_JNI");
    env->SetLongField(obj, id, static_cast<jlong>(reinterpret_cast<intptr_t>(ptr)));
}

void setNullWsPtr(JNIEnv* env, jobject obj) {
    jfieldID id = peerFieldOrThrow();
    if (!obj) QN_THROW("Internal_error_JNI");
    env->SetLongField(obj, id, 0);
}

void throwException(JNIEnv* env, Exception e) noexcept {
    std::optional<qnutil::JObjectLocalRef> cls;
    try {
        Exception held = e.empty() ? Exception(QN_HERE, "Internal_error_JNI") : e;
        // A pending Java exception (the meaning of a newest key JNI_exception) goes through.
        if (env->ExceptionCheck()) return;
        cls.emplace(env, findClass(env, "com/tavrel/nativejni/QnNativeException"), qnutil::JObjectLocalRef::adopt);
        if (!cls->get()) {
            if (!env->ExceptionCheck()) throwRuntime(env, held.getMessage(0));
            return;
        }
        HandOver r = handOver(env, cls->as<jclass>(), held);
        if (r == HandOver::Failed) recover(env, cls->as<jclass>());
    } catch (...) {
        recover(env, cls ? cls->as<jclass>() : nullptr);
    }
}

}  // namespace qnbase

extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_QnCallbackManager_setCallbackLoader(JNIEnv* env,
                                                                                                      jclass,
                                                                                                      jobject loader) {
    qnbase::setLoader(env, loader);
}
