// Result data from Java, each call crossing from a Java loop: getD transposed of 16 x 10^6
// values against a bare native making the same double[10^6][16] from a point-major buffer;
// getP of 3 x 10^6 against a bare native making the same rows; getNPoints against an empty
// native of the same signature; createPostInterp's checks and column-major packing of 10^6 x 3
// and of 3 x 10^6 points against a bare native copying the same rows into one buffer. The
// stand-in's call log is off.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "com_tavrel_nativejni_post_PostData.h"
#include "com_tavrel_nativejni_util_Prop.h"
#include "com_tavrel_nativejni_xmesh_Xmesh.h"
#include "postdata.h"
#include "standinrecorder.h"
#include "wsbox.h"
#include "xmesh.h"

namespace {

using tvbench::bench;
using tvbench::env;
using tvbench::global;
using tvbench::method;
using tvbench::newCPointer;

constexpr int kData = 16;
constexpr int kPoints = 1000000;
// About a million crossings (1,048,576) in one Java loop, so that the cost of entering the loop
// from C++ vanishes beside that of the calls.
constexpr int kCounts = 1 << 20;

std::vector<double> pointMajor;                // kPoints rows of kData values
std::vector<std::vector<double>> coordinates;  // 3 rows of kPoints values

// A CPointer holding result data with 16 x 10^6 data values and 3 x 10^6 coordinates.
jobject dataWs() {
    // Built on first use and then shared by the rows of getD, getP and getNPoints. The lambda also
    // fills pointMajor and coordinates, so a bare native that reads those needs dataWs to have run
    // first. The reference is global because it must outlive the call that made it.
    static jobject ws = [] {
        jclass cls = env->FindClass("com/tavrel/nativejni/CPointer");
        jobject p = global(env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V")));
        env->DeleteLocalRef(cls);
        Java_com_tavrel_nativejni_post_PostData_initWS(env, nullptr, p, 0, 0);
        // A reference to the object behind p, not a copy: what is written through pd is what the
        // Java calls on p read later. It needs initWS to have run on p.
        PostData& pd = qnjni::getWs<qnbase::Serializable, PostData>(env, p);
        pd.getD().assign(kData, PostData::DoubleVec(kPoints));
        pointMajor.resize(static_cast<std::size_t>(kData) * kPoints);
        for (int q = 0; q < kData; ++q)
            for (int i = 0; i < kPoints; ++i) {
                // The second term stays below 0.1, so the integer part gives the data row and the
                // fraction the point: q = 3, i = 500000 gives 3.05.
                const double v = q + 1e-7 * i;
                pd.getD()[q][i] = v;
                // The same value at its transposed place: q = 3, i = 2 goes to 2 * 16 + 3 = 35. A
                // point's 16 values are thus adjacent here, while in getD() they lie in 16
                // separate rows.
                pointMajor[static_cast<std::size_t>(i) * kData + q] = v;
            }
        pd.getP().assign(3, PostData::DoubleVec(kPoints, 0.5));
        coordinates.assign(3, std::vector<double>(kPoints, 0.5));
        pd.setCounts(3, kPoints, kPoints, kData, 0, 0, 0);
        return p;
    }();
    return ws;
}

// Does no work, so its row measures just the Java loop and the crossing into native code.
jint JNICALL bareCount(JNIEnv*, jclass, jobject) {
    return 0;
}

// Builds a double[n][length], copying row i from the address that row(i) returns, which must have
// length values behind it. As row is a plain function pointer, the lambdas passed in cannot
// capture, and the buffers they read are at namespace scope.
jobjectArray rowsOf(JNIEnv* e, jsize n, jsize length, const double* (*row)(jsize)) {
    return tvbench::rowArray(e, n, "[D", [&](jsize i) { return tvbench::newArray(e, row(i), length); });
}

// Makes 10^6 Java arrays of 16 values each, every one a straight copy of adjacent memory, so no
// gathering is timed.
jobjectArray JNICALL bareTransposed(JNIEnv* e, jclass) {
    return rowsOf(e, kPoints, kData,
                  [](jsize i) -> const double* { return pointMajor.data() + static_cast<std::size_t>(i) * kData; });
}

jobjectArray JNICALL bareRows(JNIEnv* e, jclass) {
    return rowsOf(e, 3, kPoints, [](jsize i) -> const double* { return coordinates[static_cast<std::size_t>(i)].data(); });
}

// Kept between calls: after the first call with a given matrix size, resize finds the room already
// there and the later calls time the copying alone.
std::vector<double> packed;

// The first row fixes the column count, and each further row must have at least as many values, or
// GetDoubleArrayRegion raises a Java exception. Row j lands at j * cols, so for 10^6 x 3 points
// row 2 starts at 6, and the return value is 3,000,000.
jint JNICALL barePack(JNIEnv* e, jclass, jobjectArray points) {
    const jsize rows = e->GetArrayLength(points);
    jsize cols = 0;
    for (jsize j = 0; j < rows; ++j) {
        auto row = static_cast<jdoubleArray>(e->GetObjectArrayElement(points, j));
        if (j == 0) {
            cols = e->GetArrayLength(row);
            packed.resize(static_cast<std::size_t>(rows) * cols);
        }
        e->GetDoubleArrayRegion(row, 0, cols, packed.data() + static_cast<std::size_t>(j) * cols);
        // The tall matrix has 10^6 rows. Without this, a local reference for each would pile up
        // until the native returns.
        e->DeleteLocalRef(row);
    }
    return static_cast<jint>(packed.size());
}

// A points matrix of rows rows of cols values, as a global reference.
jobjectArray pointsOf(jsize rows, jsize cols) {
    // One scratch row, refilled for each j before it goes into a new Java array. Row 2, column 1
    // holds 2.001.
    std::vector<double> values(static_cast<std::size_t>(cols));
    return global(tvbench::rowArray(env, rows, "[D", [&](jsize j) {
        for (jsize i = 0; i < cols; ++i) values[static_cast<std::size_t>(i)] = j + 1e-3 * i;
        return tvbench::newArray(env, values);
    }));
}

// Called after the timed loop, so the test itself costs nothing there. ExceptionDescribe prints
// the exception and also clears it, which lets the next row make JNI calls again.
void check(benchmark::State& state) {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        state.SkipWithError("Java exception");
    }
}

void GetDTransposed_ours(benchmark::State& state) {
    jobject ws = dataWs();
    // The method is looked up before the loop, so that only the call is timed.
    jmethodID m = method("transposed", "(Lcom/tavrel/nativejni/CPointer;)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws));
    check(state);
}
BENCHMARK(GetDTransposed_ours)->Name("GetDTransposed/ours")->Unit(benchmark::kMillisecond);

// Takes no CPointer, but still calls dataWs for its side effect of filling pointMajor, which
// bareTransposed reads.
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

// Passes the same CPointer although bareCount ignores it, so that both sides hand over the same
// arguments.
void GetNPoints_peer(benchmark::State& state) {
    jobject ws = dataWs();
    jmethodID m = method("countsBare", "(Lcom/tavrel/nativejni/CPointer;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, ws, kCounts));
    check(state);
}
BENCHMARK(GetNPoints_peer)->Name("GetNPoints/peer")->Unit(benchmark::kMillisecond);

void interpOurs(benchmark::State& state, jsize rows, jsize cols) {
    jobject ws = newCPointer(), xmesh = newCPointer(), prop = newCPointer();
    // The natives are ordinary C functions, so the setup calls them directly, with a null class,
    // instead of going through Java.
    Java_com_tavrel_nativejni_xmesh_Xmesh_createEmptyXmesh(env, nullptr, xmesh);
    // The tail after the double underscore is JNI's encoding of the parameter types, used for
    // overloaded natives; _2 stands for the semicolon.
    Java_com_tavrel_nativejni_util_Prop_constructProp__Lcom_tavrel_nativejni_CPointer_2(env, nullptr, prop);
    jobjectArray points = pointsOf(rows, cols);
    jmethodID m = method("interp", "(Lcom/tavrel/nativejni/CPointer;Lcom/tavrel/nativejni/CPointer;"
                                   "Lcom/tavrel/nativejni/CPointer;[[DII)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, ws, xmesh, prop, points, rows, cols));
    check(state);
    // The mesh and the properties serve all iterations, so they are released only once the loop is
    // over.
    Java_com_tavrel_nativejni_xmesh_Xmesh_cleanupWS(env, nullptr, xmesh);
    Java_com_tavrel_nativejni_util_Prop_cleanupProp(env, nullptr, prop);
    // A global reference would keep the whole matrix, up to 10^6 row arrays, on the Java heap
    // while the later rows run.
    env->DeleteGlobalRef(points);
}

void interpPeer(benchmark::State& state, jsize rows, jsize cols) {
    jobjectArray points = pointsOf(rows, cols);
    jmethodID m = method("interpBare", "([[D)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, points));
    check(state);
    env->DeleteGlobalRef(points);
}

// Tall means 10^6 rows of 3 values, where the work per row array dominates; wide means 3 rows of
// 10^6, where the copying does.
void CreatePostInterpTall_ours(benchmark::State& state) { interpOurs(state, kPoints, 3); }
BENCHMARK(CreatePostInterpTall_ours)->Name("CreatePostInterpTall/ours")->Unit(benchmark::kMillisecond);
void CreatePostInterpTall_peer(benchmark::State& state) { interpPeer(state, kPoints, 3); }
BENCHMARK(CreatePostInterpTall_peer)->Name("CreatePostInterpTall/peer")->Unit(benchmark::kMillisecond);
void CreatePostInterpWide_ours(benchmark::State& state) { interpOurs(state, 3, kPoints); }
BENCHMARK(CreatePostInterpWide_ours)->Name("CreatePostInterpWide/ours")->Unit(benchmark::kMillisecond);
void CreatePostInterpWide_peer(benchmark::State& state) { interpPeer(state, 3, kPoints); }
BENCHMARK(CreatePostInterpWide_peer)->Name("CreatePostInterpWide/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareCount", "(Lcom/tavrel/nativejni/CPointer;)I", bareCount),
        tvbench::native("bareTransposed", "()[[D", bareTransposed),
        tvbench::native("bareRows", "()[[D", bareRows),
        tvbench::native("barePack", "([[D)I", barePack),
    };
    // The heap has to be roomy: one transposed result alone holds 16 x 10^6 doubles, 128 MB before
    // array headers.
    if (!tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/PostDataJniBench", natives,
                               {"-Xmx2g"}))
        return false;
    xmesh::standin::recorder().setLogging(false);
    return true;
}

}  // namespace

// BENCHMARK only registers the functions above during static initialization. None of them may run
// before startVm has succeeded, as they all use env.
int main(int argc, char** argv) {
    return tvbench::runInJavaVm(argc, argv, startVm);
}
