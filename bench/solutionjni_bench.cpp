// The solution and optimisation Java methods, called as the VM calls them in a Java VM of this
// program, with the stand-ins' logging off: getSolutionTag against an empty method through
// the frame with a typed read; paramOptimSolver (shared guard) from 8 threads against the
// same calls on one thread, per call; getTListRe of 100 vectors of 10^4 values against bare
// JNI returning the same 10^6 doubles.
#include <jni.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "com_tavrel_nativejni_QnNativeUtil.h"
#include "com_tavrel_nativejni_solver_OptimRunnable.h"
#include "com_tavrel_nativejni_util_Prop.h"
#include "com_tavrel_nativejni_xmesh_Solution.h"
#include "jniframe.h"
#include "paramoptim.h"
#include "prop.h"
#include "solution.h"
#include "standinrecorder.h"
#include "wsbox.h"
#include "xmesh.h"

namespace {

JavaVM* vm = nullptr;
JNIEnv* env = nullptr;

jobject newPointer(JNIEnv* e) {
    jclass cls = e->FindClass("com/tavrel/nativejni/CPointer");
    jobject local = e->AllocObject(cls);
    jobject global = e->NewGlobalRef(local);
    e->DeleteLocalRef(local);
    e->DeleteLocalRef(cls);
    return global;
}

jobject newSolution() {
    jobject w = newPointer(env);
    Java_com_tavrel_nativejni_xmesh_Solution_createSolution(env, nullptr, w, nullptr);
    return w;
}

jobject solutionWs() {
    static jobject ws = newSolution();
    return ws;
}

jobject propWs(JNIEnv* e) {
    jobject w = newPointer(e);
    Java_com_tavrel_nativejni_util_Prop_constructProp__Lcom_tavrel_nativejni_CPointer_2(e, nullptr, w);
    return w;
}

// An empty method of getSolutionTag's signature: the frame and the typed read.
__attribute__((noinline)) jlong emptyMethod(JNIEnv* e, jobject ws) {
    return qnjni::frame(e, QN_HERE, "Out_of_memory_bench", "Internal_error_bench", [&] {
        return static_cast<jlong>(&qnjni::getWs<qnbase::Serializable, Solution>(e, ws) != nullptr);
    });
}

void GetSolutionTag_ours(benchmark::State& state) {
    jobject ws = solutionWs();
    for (auto _ : state)
        benchmark::DoNotOptimize(Java_com_tavrel_nativejni_xmesh_Solution_getSolutionTag(env, nullptr, ws));
}
BENCHMARK(GetSolutionTag_ours)->Name("GetSolutionTag/ours");

void GetSolutionTag_peer(benchmark::State& state) {
    jobject ws = solutionWs();
    for (auto _ : state) benchmark::DoNotOptimize(emptyMethod(env, ws));
}
BENCHMARK(GetSolutionTag_peer)->Name("GetSolutionTag/peer");

constexpr int kCalls = 1 << 17;

void optimCalls(JNIEnv* e, jobject a, jobject b, int n) {
    for (int i = 0; i < n; ++i) Java_com_tavrel_nativejni_solver_OptimRunnable_paramOptimSolver(e, nullptr, a, b);
}

// kCalls calls split over 8 threads, each on lists of its own; "peer" is the same number of
// calls on one thread, so that a ratio near 1 means no contention per call.
void ParamOptim8_ours(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int t = 0; t < 8; ++t) {
            pool.emplace_back([] {
                JNIEnv* e = nullptr;
                vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
                jobject a = propWs(e), b = propWs(e);
                optimCalls(e, a, b, kCalls / 8);
                vm->DetachCurrentThread();
            });
        }
        for (auto& t : pool) t.join();
    }
}
BENCHMARK(ParamOptim8_ours)->Name("ParamOptim8/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void ParamOptim8_peer(benchmark::State& state) {
    static jobject a = propWs(env), b = propWs(env);
    for (auto _ : state) {
        optimCalls(env, a, b, kCalls);
    }
}
BENCHMARK(ParamOptim8_peer)->Name("ParamOptim8/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kVectors = 100;
constexpr int kLength = 10000;

jobject tListWs() {
    static jobject ws = [] {
        jobject w = newSolution();
        Solution& s = qnjni::getWs<qnbase::Serializable, Solution>(env, w);
        for (int v = 0; v < kVectors; ++v) {
            Vector x(kLength, false);
            for (int j = 0; j < kLength; ++j) x.getdArr()(static_cast<std::uint64_t>(j)) = v + j * 1e-4;
            s.tList().push_back(std::move(x));
        }
        return w;
    }();
    return ws;
}

void GetTListRe_ours(benchmark::State& state) {
    jobject ws = tListWs();
    for (auto _ : state) env->DeleteLocalRef(Java_com_tavrel_nativejni_xmesh_Solution_getTListRe(env, nullptr, ws));
}
BENCHMARK(GetTListRe_ours)->Name("GetTListRe/ours")->Unit(benchmark::kMillisecond);

// The same 10^6 doubles, already flat, returned by bare JNI.
void GetTListRe_peer(benchmark::State& state) {
    std::vector<double> flat(static_cast<std::size_t>(kVectors) * kLength);
    for (std::size_t i = 0; i < flat.size(); ++i) flat[i] = static_cast<double>(i);
    for (auto _ : state) {
        jdoubleArray a = env->NewDoubleArray(static_cast<jsize>(flat.size()));
        env->SetDoubleArrayRegion(a, 0, static_cast<jsize>(flat.size()), flat.data());
        env->DeleteLocalRef(a);
    }
}
BENCHMARK(GetTListRe_peer)->Name("GetTListRe/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    if (!tvbench::startJavaVm(vm, env, {std::string("-Djava.class.path=") + TV_JAVA_JAR})) return false;
    Java_com_tavrel_nativejni_QnNativeUtil_initNativeTAVREL(env, nullptr);
    return !env->ExceptionCheck();
}

}  // namespace

int main(int argc, char** argv) {
    if (!startVm()) {
        std::fprintf(stderr, "cannot start the Java VM\n");
        return 1;
    }
    xmesh::standin::recorder().setLogging(false);
    qnarray::standin::setOptimRecording(false);
    return tvbench::runWithRatios(argc, argv);
}
