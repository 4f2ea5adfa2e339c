// The 3-D geometry operations of tvjni's Geom3 class against bare JNI, in a Java VM created by
// this program, with the loops on the Java side (Geom3OpsBench.java): faceNormal at the centre
// of every face's parameter box on the 32^3 grid of unit cubes (about 10^5 faces), against a
// bare native that copies the faces and the two parameter rows into native arrays with
// Get<T>ArrayRegion, calls evalNormal on them from C++ and writes the three normal rows back
// with SetDoubleArrayRegion.
#include <jni.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "array.h"
#include "bench_ratio.h"
#include "benchvm.h"
#include "geom.h"
#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "wsbox.h"

namespace {

using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::global;
using tvbench::method;

constexpr int kGrid = 32;

const std::shared_ptr<qntavrel::Tavrel3Part>& grid() {
    static const std::shared_ptr<qntavrel::Tavrel3Part> g = cubegrid::makePart(kGrid);
    return g;
}

void JNICALL bareFaceNormal(JNIEnv* e, jclass, jintArray faces, jobjectArray params, jobjectArray normals) {
    const jsize n = e->GetArrayLength(faces);
    std::vector<int> f(static_cast<std::size_t>(n));
    e->GetIntArrayRegion(faces, 0, n, f.data());
    Array<double, 2> p(2, n);
    std::vector<double> row(static_cast<std::size_t>(n));
    for (jsize i = 0; i < 2; ++i) {
        auto r = static_cast<jdoubleArray>(e->GetObjectArrayElement(params, i));
        e->GetDoubleArrayRegion(r, 0, n, row.data());
        e->DeleteLocalRef(r);
        for (jsize k = 0; k < n; ++k)
            p(static_cast<std::size_t>(i), static_cast<std::size_t>(k)) = row[static_cast<std::size_t>(k)];
    }
    Array<double, 2> out;
    grid()->evalNormal(f, p, out);
    for (jsize i = 0; i < 3; ++i) {
        for (jsize k = 0; k < n; ++k)
            row[static_cast<std::size_t>(k)] = out(static_cast<std::size_t>(i), static_cast<std::size_t>(k));
        auto r = static_cast<jdoubleArray>(e->GetObjectArrayElement(normals, i));
        e->SetDoubleArrayRegion(r, 0, n, row.data());
        e->DeleteLocalRef(r);
    }
}

// The grid's faces, the centres of their parameter boxes (2 rows) and 3 rows for the normals,
// as global references.
struct Inputs {
    jintArray faces;
    jobjectArray params;
    jobjectArray normals;

    Inputs() {
        const qntavrel::Tavrel3Part& g = *grid();
        const int n = g.getNumFac();
        std::vector<int> f(static_cast<std::size_t>(n));
        std::vector<double> u(f.size()), v(f.size());
        Array<double, 2> box;
        for (int i = 0; i < n; ++i) {
            f[static_cast<std::size_t>(i)] = i;
            g.getFacParBox(box, i);
            u[static_cast<std::size_t>(i)] = 0.5 * (box(0, 0) + box(1, 0));
            v[static_cast<std::size_t>(i)] = 0.5 * (box(0, 1) + box(1, 1));
        }
        faces = global(tvbench::newArray(env, f));
        params = global(
            tvbench::rowArray(env, 2, "[D", [&](jsize i) { return tvbench::newArray(env, i == 0 ? u : v); }));
        const std::vector<double> zeros(f.size());
        normals =
            global(tvbench::rowArray(env, 3, "[D", [&](jsize) { return tvbench::newArray(env, zeros); }));
    }
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
    ~Inputs() {
        env->DeleteGlobalRef(normals);
        env->DeleteGlobalRef(params);
        env->DeleteGlobalRef(faces);
    }
};

void FaceNormalGrid_ours(benchmark::State& state) {
    tvbench::Ws<Geom> ws(grid());
    const Inputs in;
    jmethodID m = method("faceNormal", "(Lcom/tavrel/nativejni/CPointer;[I[[D[[D)I");
    benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, in.faces, in.params, in.normals));
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, in.faces, in.params, in.normals));
    check();
}
BENCHMARK(FaceNormalGrid_ours)->Name("FaceNormalGrid/ours")->Unit(benchmark::kMillisecond);

void FaceNormalGrid_peer(benchmark::State& state) {
    const Inputs in;
    jmethodID m = method("faceNormalBare", "([I[[D[[D)I");
    benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, in.faces, in.params, in.normals));
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, in.faces, in.params, in.normals));
    check();
}
BENCHMARK(FaceNormalGrid_peer)->Name("FaceNormalGrid/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareFaceNormal", "([I[[D[[D)V", bareFaceNormal),
    };
    if (!tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/Geom3OpsBench", natives))
        return false;
    initializeTavrelGeom();
    return !env->ExceptionCheck();
}

} // namespace

int main(int argc, char** argv) {
    return tvbench::runInJavaVm(argc, argv, startVm);
}
