// The material database and the property packages from Java, in a Java VM created by this
// program, with the loops on the Java side (MaterialsJniBench.java) so that each call crosses
// from Java as in use, on the recording stand-in with its logging off: Jdb.getNMatVars against
// an empty static native of the same signature, and CapeOpenThermo.getPackageData with a
// 16-character key returning a 32-unit wide text against a bare native that reads the key
// with GetStringRegion and returns NewString of 32 units.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "capeopenthermo.h"
#include "com_tavrel_nativejni_xmesh_CapeOpenThermo.h"
#include "com_tavrel_nativejni_xmesh_Jdb.h"
#include "jdb.h"
#include "qnjutil.h"
#include "standinrecorder.h"
#include "xmesh.h"

namespace {

using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::global;
using tvbench::method;
using tvbench::newCPointer;

constexpr int kCalls = 1000;
const std::u16string kText(32, u'\u4E2D');

jint JNICALL bareNMatVars(JNIEnv*, jclass, jobject, jint) {
    return 0;
}

jstring JNICALL barePackageData(JNIEnv* e, jclass, jobject, jint, jint, jstring key) {
    jchar units[16];
    const jsize n = e->GetStringLength(key);
    e->GetStringRegion(key, 0, n < 16 ? n : 16, units);
    benchmark::DoNotOptimize(units);
    return e->NewString(reinterpret_cast<const jchar*>(kText.data()), static_cast<jsize>(kText.size()));
}

jobject database() {
    static jobject ws = [] {
        jobject p = newCPointer();
        jstring name = env->NewStringUTF("materials");
        Java_com_tavrel_nativejni_xmesh_Jdb_createJdb(env, nullptr, p, name);
        env->DeleteLocalRef(name);
        check();
        return p;
    }();
    return ws;
}

jobject thermo() {
    static jobject ws = [] {
        jobject p = newCPointer();
        Java_com_tavrel_nativejni_xmesh_CapeOpenThermo_create(env, nullptr, p, JNI_TRUE);
        check();
        return p;
    }();
    return ws;
}

jstring key() {
    static jstring k = static_cast<jstring>(global(env->NewStringUTF("PackageCompounds")));
    return k;
}

// kCalls calls per iteration.
void GetNMatVars_ours(benchmark::State& state) {
    jmethodID m = method("nMatVars", "(Lcom/tavrel/nativejni/CPointer;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, database(), kCalls));
    check();
}
BENCHMARK(GetNMatVars_ours)->Name("GetNMatVars/ours")->Unit(benchmark::kMicrosecond);

void GetNMatVars_peer(benchmark::State& state) {
    jmethodID m = method("nMatVarsBare", "(Lcom/tavrel/nativejni/CPointer;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, database(), kCalls));
    check();
}
BENCHMARK(GetNMatVars_peer)->Name("GetNMatVars/peer")->Unit(benchmark::kMicrosecond);

void GetPackageData_ours(benchmark::State& state) {
    xmesh::standin::recorder().repeat("getPackageData", kText);
    jmethodID m = method("packageData", "(Lcom/tavrel/nativejni/CPointer;Ljava/lang/String;I)J");
    long long units = 0;
    for (auto _ : state) units = env->CallStaticLongMethod(bench, m, thermo(), key(), kCalls);
    check();
    if (units != 32LL * kCalls) state.SkipWithError("the repeated text did not come back");
    xmesh::standin::recorder().reset();
    xmesh::standin::recorder().setLogging(false);
}
BENCHMARK(GetPackageData_ours)->Name("GetPackageData/ours")->Unit(benchmark::kMicrosecond);

void GetPackageData_peer(benchmark::State& state) {
    jmethodID m = method("packageDataBare", "(Lcom/tavrel/nativejni/CPointer;Ljava/lang/String;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, thermo(), key(), kCalls));
    check();
}
BENCHMARK(GetPackageData_peer)->Name("GetPackageData/peer")->Unit(benchmark::kMicrosecond);

bool startVm() {
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareNMatVars", "(Lcom/tavrel/nativejni/CPointer;I)I", bareNMatVars),
        tvbench::native("barePackageData", "(Lcom/tavrel/nativejni/CPointer;IILjava/lang/String;)Ljava/lang/String;", barePackageData),
    };
    // A heap of fixed size, touched at start, so that neither side pays for the heap's growth.
    return tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/MaterialsJniBench", natives,
                                 {"-Xms256m", "-Xmx256m", "-XX:+AlwaysPreTouch"});
}

}  // namespace

int main(int argc, char** argv) {
    xmesh::standin::setJdbLayout({4, 4, 4, 4, 4, 4, 4});
    xmesh::standin::setThermoLayout({4, 4, 4, 4});
    xmesh::standin::recorder().setLogging(false);
    return tvbench::runInJavaVm(argc, argv, startVm);
}
