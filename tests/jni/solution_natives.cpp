// Natives of the solution tests: the weak Java reference, T list, used u-types and block slots
// of a native solution, and full-solution boxes.
#include "com_tavrel_nativejni_xmesh_SolutionFixtures.h"

#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <memory>

#include "jniarrayutil.h"
#include "romdata.h"
#include "romdatajni.h"
#include "qnjstring.h"
#include "sparse.h"
#include "standinrecorder.h"
#include "xmesh.h"
#include "jniframe.h"
#include "solution.h"
#include "wsbox.h"
#include "xmeshjni.h"

namespace {

template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

Solution& solOf(JNIEnv* env, jobject sol) {
    return qnjni::getWs<qnbase::Serializable, Solution>(env, sol);
}

}  // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_xmesh_SolutionFixtures_##name

extern "C" {

JNIEXPORT jobject JNICALL QN_FIX(jsolution)(JNIEnv* env, jclass, jobject sol) {
    return body(env, [&]() -> jobject {
        jobject weak = solOf(env, sol).getJsolution();
        return weak ? env->NewLocalRef(weak) : nullptr;
    });
}

JNIEXPORT void JNICALL QN_FIX(setTList)(JNIEnv* env, jclass, jobject sol, jobjectArray re, jobjectArray im) {
    body(env, [&] {
        qnvec::Vector<qnvec::Vector<double>> r, i;
        toCpp(env, re, r);
        toCpp(env, im, i);
        Solution::TList list;
        for (std::size_t k = 0; k < r.size(); ++k) {
            Vector v(static_cast<int>(r[k].size()), !i.empty());
            for (std::size_t j = 0; j < r[k].size(); ++j) {
                v.getdArr()(j) = r[k][j];
                if (!i.empty()) v.getdArrImag()(j) = i[k][j];
            }
            list.push_back(std::move(v));
        }
        solOf(env, sol).tList() = std::move(list);
    });
}

JNIEXPORT void JNICALL QN_FIX(setUsedUtypes)(JNIEnv* env, jclass, jobject sol, jbooleanArray bits) {
    body(env, [&] {
        const jsize n = bits ? env->GetArrayLength(bits) : 0;
        std::vector<jboolean> b(static_cast<std::size_t>(n));
        if (n) env->GetBooleanArrayRegion(bits, 0, n, b.data());
        auto& used = solOf(env, sol).usedUtypes;
        used.assign(b.begin(), b.end());
    });
}

JNIEXPORT jlong JNICALL QN_FIX(blockSlot)(JNIEnv* env, jclass, jobject sol, jint k) {
    return body(env, [&]() -> jlong { return reinterpret_cast<jlong>(&solOf(env, sol).getBlock(k)); });
}

JNIEXPORT void JNICALL QN_FIX(makeFullSol)(JNIEnv* env, jclass, jobject p) {
    body(env, [&] { qnjni::createWs<FullSol>(env, p, std::make_shared<FullSol>()); });
}

JNIEXPORT jboolean JNICALL QN_FIX(blockFlag)(JNIEnv* env, jclass, jobject p) {
    return body(env, [&]() -> jboolean {
        return qnjni::getWs<qnbase::Serializable, SolutionBlockData>(env, p).flag();
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(isStaticOf)(JNIEnv* env, jclass, jobject p, jobject sol) {
    return body(env, [&]() -> jboolean {
        return qnjni::getWsObject<qnbase::Serializable, SolutionStatic>(env, p) ==
               solOf(env, sol).getSolutionStatic();
    });
}

// Calls the native getSolSize of tvjni directly, so that its int result is seen beside the
// exception it leaves pending (the Java VM hands a caller 0 in that case): { Integer result,
// the Throwable or null }.
JNIEXPORT jobjectArray JNICALL QN_FIX(solSizeCall)(JNIEnv* env, jclass cls, jobject sol) {
    void* lib = dlopen("libtvjni.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return nullptr;
    using GetSolSize = jint (*)(JNIEnv*, jclass, jobject);
    auto native = reinterpret_cast<GetSolSize>(dlsym(lib, "Java_com_tavrel_nativejni_xmesh_Solution_getSolSize"));
    dlclose(lib);
    if (!native) return nullptr;
    const jint size = native(env, cls, sol);
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    jclass objectClass = env->FindClass("java/lang/Object");
    jclass integerClass = env->FindClass("java/lang/Integer");
    if (!objectClass || !integerClass) return nullptr;
    jmethodID valueOf = env->GetStaticMethodID(integerClass, "valueOf", "(I)Ljava/lang/Integer;");
    if (!valueOf) return nullptr;
    jobject boxed = env->CallStaticObjectMethod(integerClass, valueOf, size);
    if (env->ExceptionCheck()) return nullptr;
    jobjectArray out = env->NewObjectArray(2, objectClass, nullptr);
    if (!out) return nullptr;
    env->SetObjectArrayElement(out, 0, boxed);
    env->SetObjectArrayElement(out, 1, thrown);
    return out;
}

JNIEXPORT void JNICALL QN_FIX(scriptSparse)(JNIEnv* env, jclass, jstring op, jintArray rows, jintArray cols,
                                            jdoubleArray vals, jint m, jint n) {
    body(env, [&] {
        qnvec::Vector<int> r, c;
        qnvec::Vector<double> v;
        toCpp(env, rows, r);
        toCpp(env, cols, c);
        toCpp(env, vals, v);
        Sparse s;
        s.vectorTripletToSparse(Sparse::IndexVector(r.begin(), r.end()), Sparse::IndexVector(c.begin(), c.end()),
                                Sparse::DoubleVector(v.begin(), v.end()), m, n);
        xmesh::standin::recorder().script(qnbase::jStr2CppStr(env, op), s);
    });
}

JNIEXPORT void JNICALL QN_FIX(scriptColind)(JNIEnv* env, jclass, jintArray indices) {
    body(env, [&] {
        auto a = std::make_shared<Array<int, 1>>();
        toCpp(env, indices, *a);
        xmesh::standin::recorder().script("xSORVecMatrix.colind", a);
    });
}

// "m n rows cols values" of the Sparse under name, or "none".
JNIEXPORT jstring JNICALL QN_FIX(sparseText)(JNIEnv* env, jclass, jobject prop, jstring name) {
    return body(env, [&]() -> jstring {
        const qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, prop);
        const std::string n = qnbase::jStr2CppStr(env, name);
        if (!p.got(n)) return toJavaNew(env, std::string("none"));
        const Sparse& s = boost::any_cast<const Sparse&>(p.getAny(n));
        std::vector<int> r(s.getNnz()), c(s.getNnz());
        std::vector<double> v(s.getNnz());
        s.getIdx(r.data(), c.data());
        s.getReal(v.data());
        std::string out = std::to_string(s.getM()) + " " + std::to_string(s.getN());
        for (std::size_t k = 0; k < r.size(); ++k)
            out += " (" + std::to_string(r[k]) + "," + std::to_string(c[k]) + ")=" + std::to_string(v[k]);
        return toJavaNew(env, out);
    });
}

// The values of the Vector under name, or null.
JNIEXPORT jdoubleArray JNICALL QN_FIX(vectorValues)(JNIEnv* env, jclass, jobject prop, jstring name) {
    return body(env, [&]() -> jdoubleArray {
        const qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, prop);
        const std::string n = qnbase::jStr2CppStr(env, name);
        if (!p.got(n)) return nullptr;
        return toJavaNew(env, boost::any_cast<const Vector&>(p.getAny(n)).getdArr());
    });
}

JNIEXPORT void JNICALL QN_FIX(setRomEntry)(JNIEnv* env, jclass, jobject rom, jstring name, jint m, jint n,
                                           jboolean real, jdoubleArray re, jdoubleArray im) {
    body(env, [&] {
        ROMData::Values r, i;
        toCpp(env, re, r);
        toCpp(env, im, i);
        qnjni::getWs<ROMData>(env, rom).setEntry(qnbase::jStr2CppStr(env, name), m, n, real, r, i);
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(finished)(JNIEnv* env, jclass, jobject sol) {
    return body(env, [&]() -> jboolean { return solOf(env, sol).finished; });
}

JNIEXPORT void JNICALL QN_FIX(romFail)(JNIEnv* env, jclass, jstring op, jint kind, jstring text) {
    body(env, [&] {
        online::standin::recorder().fail(qnbase::jStr2CppStr(env, op),
                                         static_cast<standin::StandInRecorder::Failure>(kind),
                                         qnbase::jStr2CppStr(env, text));
    });
}

JNIEXPORT void JNICALL QN_FIX(romReset)(JNIEnv* env, jclass) {
    body(env, [&] {
        online::standin::recorder().reset();
        online::standin::recorder().setLogging(false);
    });
}

// A thread of its own that holds one extended mesh's lock until releaseHeldLock.
struct HeldLock {
    std::mutex mutex;
    std::condition_variable changed;
    bool taken = false, release = false;
    std::thread thread;
};
HeldLock held;

JNIEXPORT void JNICALL QN_FIX(holdLock)(JNIEnv* env, jclass, jobject p) {
    body(env, [&] {
        auto x = qnjni::getWsObject<qnbase::Serializable, Xmesh>(env, p);
        std::unique_lock<std::mutex> lock(held.mutex);
        held.taken = held.release = false;
        held.thread = std::thread([x] {
            XmeshLock xl(*x);
            std::unique_lock<std::mutex> l(held.mutex);
            held.taken = true;
            held.changed.notify_all();
            held.changed.wait(l, [] { return held.release; });
        });
        held.changed.wait(lock, [] { return held.taken; });
    });
}

JNIEXPORT void JNICALL QN_FIX(releaseHeldLock)(JNIEnv* env, jclass) {
    body(env, [&] {
        {
            std::lock_guard<std::mutex> lock(held.mutex);
            held.release = true;
        }
        held.changed.notify_all();
        if (held.thread.joinable()) held.thread.join();
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(lockHeld)(JNIEnv* env, jclass, jobject p) {
    return body(env, [&]() -> jboolean {
        return qnjni::getWsObject<qnbase::Serializable, Xmesh>(env, p)->getXModel().isLocked();
    });
}

}  // extern "C"

// Natives of the solver tests.
#include "com_tavrel_nativejni_solver_SolverFixtures.h"

#include <chrono>
#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "paramoptim.h"
#include "tvsolver.h"
#include "qnjstring.h"
#include "standinrecorder.h"
#include "xmesh.h"

#define QN_SFIX(name) Java_com_tavrel_nativejni_solver_SolverFixtures_##name

namespace {

standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL QN_SFIX(reset)(JNIEnv* env, jclass) {
    body(env, [&] {
        rec().reset();
        qnarray::standin::resetOptim();
    });
}

JNIEXPORT void JNICALL QN_SFIX(registerOptionChecks)(JNIEnv* env, jclass) {
    body(env, [&] { qnsolver::standin::registerOptionChecks(); });
}

JNIEXPORT jobjectArray JNICALL QN_SFIX(optimCalls)(JNIEnv* env, jclass) {
    return body(env, [&] {
        std::map<const void*, int> numbers;
        const auto number = [&](const void* p) {
            return std::to_string(numbers.emplace(p, static_cast<int>(numbers.size()) + 1).first->second);
        };
        qnbase::VecStr out;
        for (const auto& c : qnarray::standin::optimCalls()) {
            std::string first = number(c.first);
            out.push_back(first + " " + number(c.second) + " " + (c.envReached ? "true" : "false"));
        }
        return toJavaNew(env, out);
    });
}

JNIEXPORT void JNICALL QN_SFIX(setOptimFailure)(JNIEnv* env, jclass, jint kind, jstring text) {
    body(env, [&] { qnarray::standin::setOptimFailure(kind, qnbase::jStr2CppStr(env, text)); });
}

JNIEXPORT jobjectArray JNICALL QN_SFIX(log)(JNIEnv* env, jclass) {
    return body(env, [&] {
        qnbase::VecStr out;
        for (const auto& e : rec().entries()) {
            std::string f = std::string(e.guarded ? "g" : "") + (e.locked ? "l" : "") + (e.runnable ? "r" : "");
            out.push_back(e.op + "(" + e.args + ") " + (f.empty() ? "-" : f));
        }
        return toJavaNew(env, out);
    });
}

JNIEXPORT void JNICALL QN_SFIX(fail)(JNIEnv* env, jclass, jstring op, jint kind, jstring text) {
    body(env, [&] {
        rec().fail(qnbase::jStr2CppStr(env, op), static_cast<standin::StandInRecorder::Failure>(kind),
                   qnbase::jStr2CppStr(env, text));
    });
}

JNIEXPORT void JNICALL QN_SFIX(latch)(JNIEnv* env, jclass, jstring op) {
    body(env, [&] { rec().latch(qnbase::jStr2CppStr(env, op)); });
}

JNIEXPORT void JNICALL QN_SFIX(release)(JNIEnv* env, jclass, jstring op) {
    body(env, [&] { rec().release(qnbase::jStr2CppStr(env, op)); });
}

JNIEXPORT jboolean JNICALL QN_SFIX(awaitLatched)(JNIEnv* env, jclass, jstring op, jint n, jint ms) {
    return body(env, [&]() -> jboolean {
        return rec().waitLatched(qnbase::jStr2CppStr(env, op), n, std::chrono::milliseconds(ms));
    });
}

JNIEXPORT jintArray JNICALL QN_SFIX(handles)(JNIEnv* env, jclass) {
    return body(env, [&] {
        return toJavaNew(env, qnvec::Vector<int>{TempDbsHandle::constructions(), TempDbsHandle::destructions()});
    });
}

JNIEXPORT void JNICALL QN_SFIX(makeXmesh)(JNIEnv* env, jclass, jobject p) {
    body(env, [&] { qnjni::createWs<qnbase::Serializable>(env, p, std::make_shared<Xmesh>()); });
}

// A thread of its own that takes the extended mesh's lock: lockState is 1 while it waits,
// 2 once it held the lock (and released it).
std::atomic<int> lockState{0};

JNIEXPORT void JNICALL QN_SFIX(lockFromAnotherThread)(JNIEnv* env, jclass, jobject p) {
    body(env, [&] {
        auto x = qnjni::getWsObject<qnbase::Serializable, Xmesh>(env, p);
        lockState = 1;
        std::thread([x] {
            XmeshLock lock(*x);
            lockState = 2;
        }).detach();
    });
}

JNIEXPORT jint JNICALL QN_SFIX(lockState)(JNIEnv*, jclass) {
    return lockState.load();
}

}  // extern "C"
