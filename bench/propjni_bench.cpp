// Property lists from Java, in a Java VM created by this program, with the loops on the Java
// side (PropJniBench.java) so that each call crosses from Java as in use: a 10^6-element
// double[] stored and read back against bare natives that copy it into a vector and back (and
// against a HashMap with clones), a double stored and read under a String name against a bare
// native pair (and a HashMap), and a loop over the 10^4 rows of a 10^4 x 16 jagged value
// against one bare row copy per row.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "com_tavrel_nativejni_util_Prop.h"
#include "prop.h"
#include "qnjutil.h"
#include "wsbox.h"

namespace {

using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::global;
using tvbench::method;

// 10^6 doubles are 8,000,000 bytes, so the vector benchmarks mostly measure copying.
constexpr int kValues = 1000000;
// Pairs of calls made by one Java loop, so that entering Java once from C++ is spread over many
// crossings.
constexpr int kDoubles = 1000;
constexpr int kRows = 10000;
constexpr int kColumns = 16;

// What the bare natives keep: the one value each stores.
std::vector<double> bareVector;
double bareDouble = 0;
// Must be filled before Java calls bareRow; RowLoop_peer does so ahead of its loop.
std::vector<std::vector<double>> bareRows;

// The name read as the frame reads it, into a narrow string of the units below 256.
std::string bareName(JNIEnv* e, jstring name) {
    // A fixed buffer spares an allocation for the units. The length is cut to 64 below, so a name
    // of 70 units is read as its first 64 and cannot overrun it.
    jchar units[64];
    const jsize n = e->GetStringLength(name);
    e->GetStringRegion(name, 0, n < 64 ? n : 64, units);
    // Starts as underscores, so a unit of 256 or more simply keeps its underscore.
    std::string out(static_cast<std::size_t>(n < 64 ? n : 64), '_');
    for (std::size_t i = 0; i < out.size(); ++i)
        if (units[i] < 256) out[i] = static_cast<char>(units[i]);
    return out;
}

void JNICALL bareSetVector(JNIEnv* e, jclass, jstring name, jdoubleArray a) {
    (void)bareName(e, name);
    const jsize n = e->GetArrayLength(a);
    // Sizes the vector before the copy. Once it has grown, later calls of the same length reuse
    // its storage, and only the copy out of the Java heap remains.
    bareVector.resize(static_cast<std::size_t>(n));
    e->GetDoubleArrayRegion(a, 0, n, bareVector.data());
}

jdoubleArray JNICALL bareGetVector(JNIEnv* e, jclass, jstring name) {
    (void)bareName(e, name);
    const auto n = static_cast<jsize>(bareVector.size());
    // Each read makes a new Java array, so the caller never shares storage with bareVector.
    jdoubleArray out = e->NewDoubleArray(n);
    e->SetDoubleArrayRegion(out, 0, n, bareVector.data());
    return out;
}

void JNICALL bareSetDouble(JNIEnv* e, jclass, jstring name, jdouble v) {
    // The name does not select a slot; reading it is part of the cost compared, and DoNotOptimize
    // keeps the compiler from dropping it.
    benchmark::DoNotOptimize(bareName(e, name));
    bareDouble = v;
}

jdouble JNICALL bareGetDouble(JNIEnv* e, jclass, jstring name) {
    benchmark::DoNotOptimize(bareName(e, name));
    return bareDouble;
}

jdoubleArray JNICALL bareRow(JNIEnv* e, jclass, jint i) {
    // The index is used as it comes, so the Java loop must stay within 0 to kRows - 1.
    const std::vector<double>& row = bareRows[static_cast<std::size_t>(i)];
    jdoubleArray out = e->NewDoubleArray(static_cast<jsize>(row.size()));
    e->SetDoubleArrayRegion(out, 0, static_cast<jsize>(row.size()), row.data());
    return out;
}

// A CPointer holding a new list, as a global reference.
jobject newList() {
    jclass cls = env->FindClass("com/tavrel/nativejni/CPointer");
    jobject p = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    env->DeleteLocalRef(cls);
    // Calls the native directly as a C++ function, with no class object. The suffix after the
    // double underscore is JNI's encoding of the argument types, which tells overloads apart. Each
    // caller of newList later runs cleanupProp on the pointer and then deletes the global
    // reference, in that order, since the cleanup still needs the object.
    Java_com_tavrel_nativejni_util_Prop_constructProp__Lcom_tavrel_nativejni_CPointer_2(env, nullptr, p);
    return global(p);
}

jdoubleArray bigVector() {
    // Made on the first call and kept for the whole process. It has to be a global reference,
    // because a local one does not outlive the native frame or local frame it was made in.
    static jdoubleArray a = [] {
        jdoubleArray local = env->NewDoubleArray(kValues);
        std::vector<double> v(kValues);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
        env->SetDoubleArrayRegion(local, 0, kValues, v.data());
        return static_cast<jdoubleArray>(global(local));
    }();
    return a;
}

void SetGetVector_ours(benchmark::State& state) {
    jobject p = newList();
    // The descriptor reads: a CPointer, a double[] and an int in, a long out. It must match the
    // Java method exactly, and the CallStatic...Method used below must match its return type.
    jmethodID m = method("setGetVector", "(Lcom/tavrel/nativejni/CPointer;[DI)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, p, bigVector(), 1));
    check();
    Java_com_tavrel_nativejni_util_Prop_cleanupProp(env, nullptr, p);
    env->DeleteGlobalRef(p);
}
BENCHMARK(SetGetVector_ours)->Name("SetGetVector/ours")->Unit(benchmark::kMillisecond);
// The same function under a second name, so that the HashMap peer also has an "ours" row with its
// own stem.
BENCHMARK(SetGetVector_ours)->Name("SetGetVectorHashMap/ours")->Unit(benchmark::kMillisecond);

void SetGetVector_peer(benchmark::State& state) {
    jmethodID m = method("setGetVectorBare", "([DI)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, bigVector(), 1));
    check();
}
BENCHMARK(SetGetVector_peer)->Name("SetGetVector/peer")->Unit(benchmark::kMillisecond);

void SetGetVectorHashMap_peer(benchmark::State& state) {
    jmethodID m = method("setGetVectorMap", "([DI)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, bigVector(), 1));
    check();
}
BENCHMARK(SetGetVectorHashMap_peer)->Name("SetGetVectorHashMap/peer")->Unit(benchmark::kMillisecond);

// kDoubles pairs of calls per iteration.
void SetGetDouble_ours(benchmark::State& state) {
    jobject p = newList();
    jmethodID m = method("setGetDouble", "(Lcom/tavrel/nativejni/CPointer;I)D");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticDoubleMethod(bench, m, p, kDoubles));
    check();
    Java_com_tavrel_nativejni_util_Prop_cleanupProp(env, nullptr, p);
    env->DeleteGlobalRef(p);
}
BENCHMARK(SetGetDouble_ours)->Name("SetGetDouble/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SetGetDouble_ours)->Name("SetGetDoubleHashMap/ours")->Unit(benchmark::kMicrosecond);

void SetGetDouble_peer(benchmark::State& state) {
    jmethodID m = method("setGetDoubleBare", "(I)D");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticDoubleMethod(bench, m, kDoubles));
    check();
}
BENCHMARK(SetGetDouble_peer)->Name("SetGetDouble/peer")->Unit(benchmark::kMicrosecond);

void SetGetDoubleHashMap_peer(benchmark::State& state) {
    jmethodID m = method("setGetDoubleMap", "(I)D");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticDoubleMethod(bench, m, kDoubles));
    check();
}
BENCHMARK(SetGetDoubleHashMap_peer)->Name("SetGetDoubleHashMap/peer")->Unit(benchmark::kMicrosecond);

void RowLoop_ours(benchmark::State& state) {
    jobject p = newList();
    qnbase::Vec2Double rows(kRows, qnbase::VecDouble(kColumns, 1.0));
    // Stores the rows straight into the native list behind p, by move and before the loop, so only
    // the reading from Java is timed: 10,000 rows of 16 doubles, 1,280,000 bytes.
    qnjni::getWs<qnbase::Prop>(env, p).set("rows", std::move(rows));
    jmethodID m = method("rowLoop", "(Lcom/tavrel/nativejni/CPointer;I)D");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticDoubleMethod(bench, m, p, kRows));
    check();
    Java_com_tavrel_nativejni_util_Prop_cleanupProp(env, nullptr, p);
    env->DeleteGlobalRef(p);
}
BENCHMARK(RowLoop_ours)->Name("RowLoop/ours")->Unit(benchmark::kMillisecond);

void RowLoop_peer(benchmark::State& state) {
    // assign replaces the contents, so it does no harm if the library calls this function several
    // times to settle the iteration count.
    bareRows.assign(kRows, std::vector<double>(kColumns, 1.0));
    jmethodID m = method("rowLoopBare", "(I)D");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticDoubleMethod(bench, m, kRows));
    check();
}
BENCHMARK(RowLoop_peer)->Name("RowLoop/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    // Each descriptor must agree with its function: (Ljava/lang/String;[D)V stands for a jstring
    // and a jdoubleArray in and void out. The functions take a jclass second because the Java
    // methods are static.
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareSetVector", "(Ljava/lang/String;[D)V", bareSetVector),
        tvbench::native("bareGetVector", "(Ljava/lang/String;)[D", bareGetVector),
        tvbench::native("bareSetDouble", "(Ljava/lang/String;D)V", bareSetDouble),
        tvbench::native("bareGetDouble", "(Ljava/lang/String;)D", bareGetDouble),
        tvbench::native("bareRow", "(I)[D", bareRow),
    };
    return tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/PropJniBench", natives,
                                 {});
}

}  // namespace

int main(int argc, char** argv) {
    // startVm is handed over, not called here, so runInJavaVm decides when the VM starts.
    return tvbench::runInJavaVm(argc, argv, startVm);
}
