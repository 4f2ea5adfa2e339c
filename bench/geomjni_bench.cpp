// The Geom and Geom1 classes of tvjni against bare JNI, in a Java VM created by this program,
// with the loops on the Java side (GeomJniBench.java). On the unit cube and on the 32^3 grid of
// unit cubes (about 10^5 faces), all table parts of the kernel: getVtxCoord, getEdgVtx,
// getEdgParam, getUpDownExt, getVtxDbl, getEdgInt and adj of (0, 1), (1, 2), (2, 3) after its
// first call, against a bare native that makes each result's rows, taken from the geometry
// before timing, into new Java rows with New<T>Array and Set<T>ArrayRegion; the grid's adj
// alone against the bare copy of the same rows; createGeom1 of 10^5 coordinates and two label
// rows (the box freed again by cleanupWS) against pinning and releasing the same Java arrays
// around the Geom1Part constructor called from C++ on them.
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "bench_ratio.h"
#include "benchvm.h"
#include "domadj.h"
#include "geom.h"
#include "geom1part.h"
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
constexpr int kCoords = 100000;

const Geom::DimPairs kPairs = {{0, 1, 2}, {1, 2, 3}};

// The results of the timed natives as rows, made before timing: the double tables
// getVtxCoord, getEdgParam, getVtxDbl, then the int tables getEdgVtx, getUpDownExt,
// getEdgInt and the nine rows of adj of kPairs, in the order of GeomJniBench.tablesBare.
struct Tables {
    std::vector<std::vector<std::vector<double>>> doubles;
    std::vector<std::vector<std::vector<int>>> ints;
};

template <class T>
std::vector<std::vector<T>> rowsOf(const Array<T, 2>& a) {
    std::vector<std::vector<T>> rows(a.extent(0), std::vector<T>(a.extent(1)));
    for (std::uint64_t i = 0; i < a.extent(0); ++i)
        for (std::uint64_t k = 0; k < a.extent(1); ++k) rows[i][k] = a(i, k);
    return rows;
}

std::vector<std::vector<int>> adjRows(const Geom& g) {
    std::vector<qngeom::AdjGraphPtr> graphs;
    g.getDomAdj()->getAdjGraphs(kPairs, graphs);
    std::vector<std::vector<int>> rows;
    for (const auto& graph : graphs) {
        qngeom::DomAdj::sortGraph(*graph);
        std::vector<int> a, b, c;
        for (const auto& r : graph->records) {
            a.push_back(r.first);
            b.push_back(r.second);
            c.push_back(r.value);
        }
        rows.push_back(std::move(a));
        rows.push_back(std::move(b));
        rows.push_back(std::move(c));
    }
    return rows;
}

Tables tablesOf(const qntavrel::Tavrel3Part& p) {
    Tables t;
    Array<double, 2> d;
    p.getVtxCoord(d);
    t.doubles.push_back(rowsOf(d));
    p.getEdgParam(d);
    t.doubles.push_back(rowsOf(d));
    p.getVtxDbl(d);
    t.doubles.push_back(rowsOf(d));
    Array<int, 2> i;
    p.getEdgVtx(i);
    t.ints.push_back(rowsOf(i));
    p.getUpDownExt(i);
    t.ints.push_back(rowsOf(i));
    p.getEdgInt(i, true);
    t.ints.push_back(rowsOf(i));
    t.ints.push_back(adjRows(p));
    return t;
}

// The tables the bare natives copy, set by each peer benchmark before timing.
const Tables* bareTables = nullptr;

// Array classes, global references made at start.
jclass doubleRowClass = nullptr;
jclass intRowClass = nullptr;

jobjectArray JNICALL bareDoubles(JNIEnv* e, jclass, jint which) {
    const auto& rows = bareTables->doubles[static_cast<std::size_t>(which)];
    jobjectArray out = e->NewObjectArray(static_cast<jsize>(rows.size()), doubleRowClass, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const jsize n = static_cast<jsize>(rows[i].size());
        jdoubleArray row = e->NewDoubleArray(n);
        e->SetDoubleArrayRegion(row, 0, n, rows[i].data());
        e->SetObjectArrayElement(out, static_cast<jsize>(i), row);
        e->DeleteLocalRef(row);
    }
    return out;
}

jobjectArray JNICALL bareInts(JNIEnv* e, jclass, jint which) {
    const auto& rows = bareTables->ints[static_cast<std::size_t>(which)];
    jobjectArray out = e->NewObjectArray(static_cast<jsize>(rows.size()), intRowClass, nullptr);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const jsize n = static_cast<jsize>(rows[i].size());
        jintArray row = e->NewIntArray(n);
        e->SetIntArrayRegion(row, 0, n, rows[i].data());
        e->SetObjectArrayElement(out, static_cast<jsize>(i), row);
        e->DeleteLocalRef(row);
    }
    return out;
}

jint JNICALL bareGeom1(JNIEnv* e, jclass, jdoubleArray coordinates, jobjectArray labels) {
    const jsize n = e->GetArrayLength(coordinates);
    jdouble* xs = e->GetDoubleArrayElements(coordinates, nullptr);
    auto up = static_cast<jintArray>(e->GetObjectArrayElement(labels, 0));
    auto down = static_cast<jintArray>(e->GetObjectArrayElement(labels, 1));
    jint* u = e->GetIntArrayElements(up, nullptr);
    jint* d = e->GetIntArrayElements(down, nullptr);
    jint vertices = 0;
    {
        const auto part = std::make_shared<Geom1Part>(1, xs, n, std::vector<const int*>{u, d}, n, 0.0);
        vertices = part->getNumVtx();
    }
    e->ReleaseIntArrayElements(down, d, JNI_ABORT);
    e->ReleaseIntArrayElements(up, u, JNI_ABORT);
    e->ReleaseDoubleArrayElements(coordinates, xs, JNI_ABORT);
    e->DeleteLocalRef(down);
    e->DeleteLocalRef(up);
    return vertices;
}

std::shared_ptr<qntavrel::Tavrel3Part> unitCube() {
    return std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(1, 1, 1)));
}

const std::shared_ptr<qntavrel::Tavrel3Part>& grid() {
    static const std::shared_ptr<qntavrel::Tavrel3Part> g = cubegrid::makePart(kGrid);
    return g;
}

// kPairs as a Java int[2][3] (global reference).
jobjectArray javaPairs() {
    jobjectArray out = global(env->NewObjectArray(2, intRowClass, nullptr));
    for (jsize i = 0; i < 2; ++i) {
        jintArray row = env->NewIntArray(3);
        env->SetIntArrayRegion(row, 0, 3, kPairs[static_cast<std::size_t>(i)].data());
        env->SetObjectArrayElement(out, i, row);
        env->DeleteLocalRef(row);
    }
    return out;
}

using Ws = tvbench::Ws<Geom>;

// Our natives on part's box, after one call of each fills the part's caches.
void tablesOurs(benchmark::State& state, const std::shared_ptr<qntavrel::Tavrel3Part>& part) {
    Ws ws(part);
    jobjectArray pairs = javaPairs();
    jmethodID m = method("tables", "(Lcom/tavrel/nativejni/CPointer;[[I)I");
    benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, pairs));
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, pairs));
    check();
    env->DeleteGlobalRef(pairs);
}

void tablesPeer(benchmark::State& state, const std::shared_ptr<qntavrel::Tavrel3Part>& part) {
    const Tables t = tablesOf(*part);
    bareTables = &t;
    jmethodID m = method("tablesBare", "()I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m));
    check();
    bareTables = nullptr;
}

void ToJavaGrid_ours(benchmark::State& state) { tablesOurs(state, grid()); }
BENCHMARK(ToJavaGrid_ours)->Name("ToJavaGrid/ours")->Unit(benchmark::kMillisecond);

void ToJavaGrid_peer(benchmark::State& state) { tablesPeer(state, grid()); }
BENCHMARK(ToJavaGrid_peer)->Name("ToJavaGrid/peer")->Unit(benchmark::kMillisecond);

void ToJavaCube_ours(benchmark::State& state) { tablesOurs(state, unitCube()); }
BENCHMARK(ToJavaCube_ours)->Name("ToJavaCube/ours")->Unit(benchmark::kMicrosecond);

void ToJavaCube_peer(benchmark::State& state) { tablesPeer(state, unitCube()); }
BENCHMARK(ToJavaCube_peer)->Name("ToJavaCube/peer")->Unit(benchmark::kMicrosecond);

void AdjRowsGrid_ours(benchmark::State& state) {
    Ws ws(grid());
    jobjectArray pairs = javaPairs();
    jmethodID m = method("adj", "(Lcom/tavrel/nativejni/CPointer;[[I)I");
    benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, pairs));
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, pairs));
    check();
    env->DeleteGlobalRef(pairs);
}
BENCHMARK(AdjRowsGrid_ours)->Name("AdjRowsGrid/ours")->Unit(benchmark::kMillisecond);

void AdjRowsGrid_peer(benchmark::State& state) {
    const Tables t = tablesOf(*grid());
    bareTables = &t;
    jmethodID m = method("adjBare", "()I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m));
    check();
    bareTables = nullptr;
}
BENCHMARK(AdjRowsGrid_peer)->Name("AdjRowsGrid/peer")->Unit(benchmark::kMillisecond);

// The coordinates 0, 1, ..., n - 1 (global reference).
jdoubleArray coordinates() {
    std::vector<double> xs(kCoords);
    for (int i = 0; i < kCoords; ++i) xs[static_cast<std::size_t>(i)] = i;
    jdoubleArray a = env->NewDoubleArray(kCoords);
    env->SetDoubleArrayRegion(a, 0, kCoords, xs.data());
    return global(a);
}

// Vertex i between domains i (down) and i + 1 (up), the last one's up side outside (global
// reference).
jobjectArray labels() {
    std::vector<int> up(kCoords), down(kCoords);
    for (int i = 0; i < kCoords; ++i) {
        up[static_cast<std::size_t>(i)] = i + 1 < kCoords ? i + 1 : 0;
        down[static_cast<std::size_t>(i)] = i;
    }
    jobjectArray out = global(env->NewObjectArray(2, intRowClass, nullptr));
    for (jsize r = 0; r < 2; ++r) {
        jintArray row = env->NewIntArray(kCoords);
        env->SetIntArrayRegion(row, 0, kCoords, (r == 0 ? up : down).data());
        env->SetObjectArrayElement(out, r, row);
        env->DeleteLocalRef(row);
    }
    return out;
}

void Geom1FromJava_ours(benchmark::State& state) {
    jdoubleArray xs = coordinates();
    jobjectArray ls = labels();
    tvbench::Ws<> out;
    jmethodID m = method("geom1", "(Lcom/tavrel/nativejni/CPointer;[D[[I)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, out.p, xs, ls);
    check();
    env->DeleteGlobalRef(ls);
    env->DeleteGlobalRef(xs);
}
BENCHMARK(Geom1FromJava_ours)->Name("Geom1FromJava/ours")->Unit(benchmark::kMillisecond);

void Geom1FromJava_peer(benchmark::State& state) {
    jdoubleArray xs = coordinates();
    jobjectArray ls = labels();
    jmethodID m = method("geom1Bare", "([D[[I)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, xs, ls));
    check();
    env->DeleteGlobalRef(ls);
    env->DeleteGlobalRef(xs);
}
BENCHMARK(Geom1FromJava_peer)->Name("Geom1FromJava/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    const std::vector<JNINativeMethod> natives = {
        {const_cast<char*>("bareDoubles"), const_cast<char*>("(I)[[D"), reinterpret_cast<void*>(bareDoubles)},
        {const_cast<char*>("bareInts"), const_cast<char*>("(I)[[I"), reinterpret_cast<void*>(bareInts)},
        {const_cast<char*>("bareGeom1"), const_cast<char*>("([D[[I)I"), reinterpret_cast<void*>(bareGeom1)},
    };
    if (!tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/GeomJniBench", natives)) return false;
    doubleRowClass = global(env->FindClass("[D"));
    intRowClass = global(env->FindClass("[I"));
    initializeTavrelGeom();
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
