// The solution and optimisation Java methods, called as the VM calls them in a Java VM of this
// program, with the stand-ins' logging off: getSolutionTag against an empty method through
// the frame with a typed read; paramOptimSolver (shared guard) from 8 threads against the
// same calls on one thread, per call; getTListRe of 100 vectors of 10^4 values against bare
// JNI returning the same 10^6 doubles.
#include <jni.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstdio>
#include <ctime>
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

std::int64_t threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

void optimCalls(JNIEnv* e, jobject a, jobject b, int n) {
    for (int i = 0; i < n; ++i) Java_com_tavrel_nativejni_solver_OptimRunnable_paramOptimSolver(e, nullptr, a, b);
}

// Eight threads, attached to the VM once and each with lists of its own, made before the
// timing starts; run() lets all of them make their share of kCalls calls and waits for them,
// so that a run times the calls only, not thread start, attach and list making.
class OptimPool {
public:
    static constexpr int kThreads = 8;

    OptimPool() {
        for (int t = 0; t < kThreads; ++t) threads_.emplace_back([this] { work(); });
    }
    ~OptimPool() {
        stop_.store(true);
        start_.arrive_and_wait();
        for (auto& t : threads_) t.join();
    }
    void run() {
        start_.arrive_and_wait();
        done_.arrive_and_wait();
    }
    // The processor time of the workers' calls so far, summed over the threads, in ns.
    double cpuNs() const { return static_cast<double>(cpuNs_.load()); }

private:
    void work() {
        JNIEnv* e = nullptr;
        vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
        jobject a = propWs(e), b = propWs(e);
        for (;;) {
            start_.arrive_and_wait();
            if (stop_.load()) break;
            const std::int64_t t0 = threadCpuNs();
            optimCalls(e, a, b, kCalls / kThreads);
            cpuNs_.fetch_add(threadCpuNs() - t0);
            done_.arrive_and_wait();
        }
        for (jobject w : {a, b}) {
            Java_com_tavrel_nativejni_util_Prop_cleanupProp(e, nullptr, w);
            e->DeleteGlobalRef(w);
        }
        vm->DetachCurrentThread();
    }

    std::barrier<> start_{kThreads + 1}, done_{kThreads + 1};
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> cpuNs_{0};
    std::vector<std::thread> threads_;
};

// kCalls calls split over 8 threads; "peer" is the same number of calls on one thread, so
// that a ratio near 8 means no contention per call. Besides the wall time, "cpu_ns_per_call"
// is the processor time of one call on its thread: a thread that the machine's other load
// takes off its processor delays the wall time of a run, but not that.
void ParamOptim8_ours(benchmark::State& state) {
    OptimPool pool;
    for (auto _ : state) pool.run();
    state.counters["cpu_ns_per_call"] = pool.cpuNs() / (static_cast<double>(state.iterations()) * kCalls);
}
BENCHMARK(ParamOptim8_ours)->Name("ParamOptim8/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void ParamOptim8_peer(benchmark::State& state) {
    static jobject a = propWs(env), b = propWs(env);
    std::int64_t cpu = 0;
    for (auto _ : state) {
        const std::int64_t t0 = threadCpuNs();
        optimCalls(env, a, b, kCalls);
        cpu += threadCpuNs() - t0;
    }
    state.counters["cpu_ns_per_call"] = static_cast<double>(cpu) / (static_cast<double>(state.iterations()) * kCalls);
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
    if (env->ExceptionCheck()) return false;
    xmesh::standin::recorder().setLogging(false);
    qnarray::standin::setOptimRecording(false);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return tvbench::runInJavaVm(argc, argv, startVm);
}
