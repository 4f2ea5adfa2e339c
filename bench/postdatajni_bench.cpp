// Result data from Java, each call crossing from a Java loop: getD transposed of 16 x 10^6
// values against a bare native making the same double[10^6][16] from a point-major buffer;
// getP of 3 x 10^6 against a bare native making the same rows; getNPoints against an empty
// native of the same signature. The stand-in's call log is off.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "com_tavrel_nativejni_post_PostData.h"
#include "postdata.h"
#include "standinrecorder.h"
#include "wsbox.h"
#include "xmesh.h"

namespace {

JavaVM* vm = nullptr;
JNIEnv* env = nullptr;
jclass bench = nullptr;

constexpr int kData = 16;
constexpr int kPoints = 1000000;
constexpr int kCounts = 1 << 20;

std::vector<double> pointMajor;                // kPoints rows of kData values
std::vector<std::vector<double>> coordinates;  // 3 rows of kPoints values

jobject global(jobject local) {
    jobject g = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    return g;
}

// A CPointer holding result data with 16 x 10^6 data values and 3 x 10^6 coordinates.
jobject dataWs() {
    static jobject ws = [] {
        jclass cls = env->FindClass("com/tavrel/nativejni/CPointer");
        jobject p = global(env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V")));
        env->DeleteLocalRef(cls);
        Java_com_tavrel_nativejni_post_PostData_initWS(env, nullptr, p, 0, 0);
        PostData& pd = qnjni::getWs<qnbase::Serializable, PostData>(env, p);
        pd.getD().assign(kData, PostData::DoubleVec(kPoints));
        pointMajor.resize(static_cast<std::size_t>(kData) * kPoints);
        for (int q = 0; q < kData; ++q)
            for (int i = 0; i < kPoints; ++i) {
                const double v = q + 1e-7 * i;
                pd.getD()[q][i] = v;
                pointMajor[static_cast<std::size_t>(i) * kData + q] = v;
            }
        pd.getP().assign(3, PostData::DoubleVec(kPoints, 0.5));
        coordinates.assign(3, std::vector<double>(kPoints, 0.5));
        pd.setCounts(3, kPoints, kPoints, kData, 0, 0, 0);
        return p;
    }();
    return ws;
}

jint JNICALL bareCount(JNIEnv*, jclass, jobject) {
    return 0;
}

jobjectArray rowsOf(JNIEnv* e, jsize n, jsize length, const double* (*row)(jsize)) {
    jclass rowClass = e->FindClass("[D");
    jobjectArray out = e->NewObjectArray(n, rowClass, nullptr);
    e->DeleteLocalRef(rowClass);
    for (jsize i = 0; i < n; ++i) {
        jdoubleArray r = e->NewDoubleArray(length);
        e->SetDoubleArrayRegion(r, 0, length, row(i));
        e->SetObjectArrayElement(out, i, r);
        e->DeleteLocalRef(r);
    }
    return out;
}

jobjectArray JNICALL bareTransposed(JNIEnv* e, jclass) {
    return rowsOf(e, kPoints, kData,
                  [](jsize i) -> const double* { return pointMajor.data() + static_cast<std::size_t>(i) * kData; });
}

jobjectArray JNICALL bareRows(JNIEnv* e, jclass) {
    return rowsOf(e, 3, kPoints, [](jsize i) -> const double* { return coordinates[static_cast<std::size_t>(i)].data(); });
}

jmethodID method(const char* name, const char* signature) {
    return env->GetStaticMethodID(bench, name, signature);
}

void check(benchmark::State& state) {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        state.SkipWithError("Java exception");
    }
}

void GetDTransposed_ours(benchmark::State& state) {
    jobject ws = dataWs();
    jmethodID m = method("transposed", "(Lcom/tavrel/nativejni/CPointer;)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws));
    check(state);
}
BENCHMARK(GetDTransposed_ours)->Name("GetDTransposed/ours")->Unit(benchmark::kMillisecond);

void GetDTransposed_peer(benchmark::State& state) {
    (void)dataWs();
    jmethodID m = method("transposedBare", "()I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m));
    check(state);
}
BENCHMARK(GetDTransposed_peer)->Name("GetDTransposed/peer")->Unit(benchmark::kMillisecond);

void GetP_ours(benchmark::State& state) {
    jobject ws = dataWs();
    jmethodID m = method("rows", "(Lcom/tavrel/nativejni/CPointer;)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws));
    check(state);
}
BENCHMARK(GetP_ours)->Name("GetP/ours")->Unit(benchmark::kMillisecond);

void GetP_peer(benchmark::State& state) {
    (void)dataWs();
    jmethodID m = method("rowsBare", "()I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m));
    check(state);
}
BENCHMARK(GetP_peer)->Name("GetP/peer")->Unit(benchmark::kMillisecond);

// kCounts calls per iteration.
void GetNPoints_ours(benchmark::State& state) {
    jobject ws = dataWs();
    jmethodID m = method("counts", "(Lcom/tavrel/nativejni/CPointer;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, ws, kCounts));
    check(state);
}
BENCHMARK(GetNPoints_ours)->Name("GetNPoints/ours")->Unit(benchmark::kMillisecond);

void GetNPoints_peer(benchmark::State& state) {
    jobject ws = dataWs();
    jmethodID m = method("countsBare", "(Lcom/tavrel/nativejni/CPointer;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, ws, kCounts));
    check(state);
}
BENCHMARK(GetNPoints_peer)->Name("GetNPoints/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    const std::vector<std::string> options = {std::string("-Djava.class.path=") + TV_CLASS_PATH,
                                              std::string("-Dtv.tvjni=") + TV_TVJNI, "-Xmx2g"};
    if (!tvbench::startJavaVm(vm, env, options)) return false;
    bench = static_cast<jclass>(global(env->FindClass("com/tavrel/nativejni/bench/PostDataJniBench")));
    if (!bench) return false;
    const JNINativeMethod natives[] = {
        {const_cast<char*>("bareCount"), const_cast<char*>("(Lcom/tavrel/nativejni/CPointer;)I"),
         reinterpret_cast<void*>(bareCount)},
        {const_cast<char*>("bareTransposed"), const_cast<char*>("()[[D"), reinterpret_cast<void*>(bareTransposed)},
        {const_cast<char*>("bareRows"), const_cast<char*>("()[[D"), reinterpret_cast<void*>(bareRows)},
    };
    if (env->RegisterNatives(bench, natives, sizeof natives / sizeof natives[0]) != JNI_OK) return false;
    xmesh::standin::recorder().setLogging(false);
    return !env->ExceptionCheck();
}

}  // namespace

int main(int argc, char** argv) {
    if (!startVm()) {
        std::fprintf(stderr, "cannot start the Java VM\n");
        return 1;
    }
    return tvbench::runWithRatios(argc, argv);
}
