// Natives of JavaVmTest: the call guard, VM access, worker attachment, references, monitors.
#include "com_tavrel_nativejni_bridge_JavaVmTest.h"

#include <omp.h>

#include <thread>

#include "attachthread.h"
#include "jniframe.h"
#include "jglobalref.h"
#include "jniarrayutil.h"
#include "qnjcall.h"
#include "qnjutil.h"
#include "synchronize.h"
#include "thread.h"
#include "threadjni.h"
#include "vmobj.h"

namespace {

// A registered stand-in for the calling thread.
class Registered : public qnthread::Thread {
public:
    explicit Registered(const std::string& name) : Thread(name, true) {}
    void attach() { doAttachThread(); }
    void detach() { doDetachThread(); }
};

int lastTeam = 0;

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_lastTeamSize(JNIEnv*, jclass) { return lastTeam; }


JNIEXPORT jboolean JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_hasVM(JNIEnv*, jclass) {
    return qnbase::QnJCall::getVM() != nullptr;
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_setJavaVM(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::QnJCall::setJavaVM(env);
        return 0;
    });
}

// Opens an exclusive guard and, inside it, a second guard (exclusive as asked); then getEnv
// must give env again after the inner closes. Returns 1 on success.
JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_nestedGuards(JNIEnv* env, jclass,
                                                                                 jboolean innerExclusive) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::QnJCall outer(env, true, "outerfile", 11);
        {
            qnbase::QnJCall inner(env, innerExclusive, "innerfile", 22);
            if (qnbase::QnJCall::getEnv() != env) return 0;
        }
        if (qnbase::QnJCall::getEnv() != env) return 0;
        qnbase::QnJCall again(env, false, "again", 33);  // the flag is still held by outer
        try {
            qnbase::QnJCall refused(env, true, "refused", 44);
            return 0;
        } catch (const qnbase::Exception&) {
        }
        return 1;
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_exclusiveThen(JNIEnv* env, jclass, jobject r) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::QnJCall guard(env, true, "holder", 5);
        jclass cls = env->GetObjectClass(r);
        jmethodID run = env->GetMethodID(cls, "run", "()V");
        env->DeleteLocalRef(cls);
        env->CallVoidMethod(r, run);
        if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_exclusive(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::QnJCall guard(env, true, "second", 6);
        return 0;
    });
}

// 0: getEnv with no guard; 1: getEnv in a parallel region under a guard; 2: this thread's env
// under its own guard while other threads hold theirs.
JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_getEnvCase(JNIEnv* env, jclass, jint which) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&]() -> jint {
        if (which == 0) return qnbase::QnJCall::getEnv() != nullptr;
        qnbase::QnJCall guard(env, false, "case", 1);
        if (which == 1) {
            qnbase::Exception failure;
            bool failed = false;
#pragma omp parallel num_threads(2)
            {
                try {
                    qnbase::QnJCall::getEnv();
                } catch (const qnbase::Exception& e) {
#pragma omp critical
                    {
                        failed = true;
                        failure = e;
                    }
                }
            }
            if (failed && omp_get_max_threads() > 0) throw failure;
            return 1;
        }
        for (int i = 0; i < 1000; ++i)
            if (qnbase::QnJCall::getEnv() != env) return 0;
        return 1;
    });
}

// On a native thread that was never attached: {isAttached, getJNIEnv failed, getJObj empty}.
JNIEXPORT jintArray JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_unattachedThread(JNIEnv* env, jclass,
                                                                                          jobject obj) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        auto vm = qnbase::QnJCall::getVM();
        qnutil::VMObj held(obj, true);
        qnvec::Vector<int> r(3, -1);
        std::thread t([&] {
            r[0] = vm->isAttached();
            try {
                vm->getJNIEnv();
                r[1] = 0;
            } catch (const qnbase::Exception&) {
                r[1] = 1;
            }
            r[2] = held.getJObj() == nullptr;
        });
        t.join();
        return toJavaNew(env, r);
    });
}

// A parallel loop of n iterations: each attaches, calls callback.visit(i, threadName,
// wasAttached) under a Java monitor of the callback, and each worker clears its attachment at
// the end of its share unless keep is set. Returns how many workers were detached afterwards.
JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_workerLoop(JNIEnv* env, jclass, jobject callback,
                                                                               jint n, jboolean keep) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        auto vm = qnbase::QnJCall::getVM();
        qnutil::VMObj cb(callback, true);
        qnbase::Exception failure;
        bool failed = false;
        int detached = 0;
#pragma omp parallel num_threads(4)
        {
#pragma omp single
            lastTeam = omp_get_num_threads();
            try {
                // Static shares: every thread of the team visits, however the threads are scheduled.
#pragma omp for schedule(static)
                for (int i = 0; i < n; ++i) {
                    bool was = vm->isAttached();
                    qnutil::PSynchronize sync(cb);
                    JNIEnv* wenv = vm->getJNIEnv();
                    auto obj = cb.getJObj();
                    jclass cls = wenv->GetObjectClass(*obj);
                    jmethodID visit = wenv->GetMethodID(cls, "visit", "(IZ)V");
                    wenv->DeleteLocalRef(cls);
                    wenv->CallVoidMethod(*obj, visit, i, static_cast<jboolean>(was));
                    if (wenv->ExceptionCheck()) {
                        wenv->ExceptionDescribe();
                        QN_THROW("Callback_failed");
                    }
                }
                if (!keep && omp_get_thread_num() != 0) {
                    qnutil::AttachThread::clear();
                    if (!vm->isAttached()) {
#pragma omp atomic
                        ++detached;
                    }
                }
            } catch (const qnbase::Exception& e) {
#pragma omp critical
                {
                    failed = true;
                    failure = e;
                }
            }
        }
        if (failed) throw failure;
        return detached;
    });
}

// JGlobalRef copies, assignment across kinds, reset and non-owning references, and VMObj copies;
// -Xcheck:jni reports any reference deleted twice or leaked into a wrong kind.
JNIEXPORT jboolean JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_references(JNIEnv* env, jclass, jobject a,
                                                                                   jobject b) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&]() -> jboolean {
        JGlobalRef weak(a, true);
        JGlobalRef weakCopy(weak);
        if (env->GetObjectRefType(weakCopy) != JNIWeakGlobalRefType) return false;
        JGlobalRef strong(b, false);
        weak = strong;  // weak now a strong reference to b; its old weak reference is deleted
        if (env->GetObjectRefType(weak) != JNIGlobalRefType || !env->IsSameObject(weak, b)) return false;
        jobject kept;
        {
            JGlobalRef notOwning(a, false, false);
            kept = notOwning;
        }
        if (env->GetObjectRefType(kept) != JNIGlobalRefType) return false;
        env->DeleteGlobalRef(kept);
        JGlobalRef empty;
        if (static_cast<jobject>(empty) != nullptr) return false;
        // reset on the caller's env: the old reference goes (when owned), the kind stays.
        JGlobalRef onEnv;
        onEnv.reset(env, a);
        if (env->GetObjectRefType(onEnv) != JNIGlobalRefType || !env->IsSameObject(onEnv, a)) return false;
        onEnv.reset(env, b);
        if (!env->IsSameObject(onEnv, b)) return false;
        JGlobalRef weakOnEnv(a, true);
        weakOnEnv.reset(env, b);
        if (env->GetObjectRefType(weakOnEnv) != JNIWeakGlobalRefType || !env->IsSameObject(weakOnEnv, b))
            return false;
        {
            JGlobalRef notOwning(a, false, false);
            kept = notOwning;
            notOwning.reset(env, nullptr);
            if (static_cast<jobject>(notOwning) != nullptr) return false;
        }
        if (env->GetObjectRefType(kept) != JNIGlobalRefType) return false;
        env->DeleteGlobalRef(kept);
        onEnv.reset(env, nullptr);
        if (static_cast<jobject>(onEnv) != nullptr) return false;
        {
            qnutil::VMObj first(a, true);
            qnutil::VMObj second(first);
            qnutil::VMObj third(b, true);
            third = first;
            if (!env->IsSameObject(*second.getJObj(), a)) return false;
        }
        qnutil::Synchronize none(nullptr, a);
        qnutil::Synchronize held(env, a);
        return true;
    });
}

// Registered calling thread: a pending InterruptedException named after it. Unregistered:
// nothing.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_JavaVmTest_interrupted(JNIEnv* env, jclass,
                                                                                jboolean registered) {
    qnthread::details::ThreadInterruptedException e(0);
    if (!registered) {
        qnthread::details::throwException(env, e);
        return;
    }
    auto t = std::make_shared<Registered>("JavaCaller");
    t->attach();
    qnthread::details::throwException(env, e);
    t->detach();
}

}  // extern "C"
