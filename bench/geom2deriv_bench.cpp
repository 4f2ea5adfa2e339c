// Geom2.edgeDeriv and Geom2.edgeProject of tvjni against bare JNI, in a Java VM created by this
// program, called from the Java side (Geom2DerivJniBench.java). On the circle of radius 2 as one
// closed edge: edgeDeriv of order 2 at 10^5 parameters into a double[2][10^5][3], and
// edgeProject of 10^5 points given as double[2][10^5][1]; against a bare native that copies the
// same Java arrays in with Get<T>ArrayRegion, runs the native edgeEval or edgeProject loop on the
// same circle and copies the results out with Set<T>ArrayRegion, without any check. Each
// benchmark makes one call before timing.
#include <jni.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "dvec.h"
#include "geom.h"
#include "geom2.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "wsbox.h"

namespace {

using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::global;
using tvbench::method;

// Both the input arrays and the output arrays are sized by this, and it is also the item count per
// iteration.
constexpr jsize kPoints = 100000;
constexpr int kOrder = 2;

// Builds the part from a table: one vertex at (2, 0), where the circle has parameter 0, and one
// edge that starts and ends there.
std::shared_ptr<qntavrel::Tavrel2Part> makeCircle() {
    qntavrel::Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{2, 0}}};
    qntavrel::Part2Table::Edge e;
    // Vertex 0 is both start and end, and the parameter covers one full turn. Domain 1 lies on the
    // up side and the outside, 0, on the down side.
    e.start = 0, e.end = 0, e.t0 = 0.0, e.t1 = 2 * std::numbers::pi, e.up = 1, e.down = 0;
    e.curve = std::make_shared<qntavrel::TavrelCircle2>(qnvec::DVec2(0, 0), qnvec::DVec2(1, 0), qnvec::DVec2(0, 1), 2.0);
    t.edges.push_back(e);
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

// Both sides of each comparison use this one part, so they evaluate the same geometry. It is built
// on first use, not before main().
const std::shared_ptr<qntavrel::Tavrel2Part>& circle() {
    static const std::shared_ptr<qntavrel::Tavrel2Part> c = makeCircle();
    return c;
}


// Results go to out[c][i][l]: coordinate c, point i, derivative order l. The order must be 0 to 3,
// because both the slots per point and buf hold four entries, and out must already have the
// matching shape.
void JNICALL bareEdgeDeriv(JNIEnv* e, jclass, jintArray edges, jdoubleArray params, jint order, jobjectArray out) {
    const jsize n = e->GetArrayLength(edges);
    std::vector<int> ix(static_cast<std::size_t>(n));
    std::vector<double> t(static_cast<std::size_t>(n));
    // The region calls copy into native memory, so there is nothing to release afterwards.
    e->GetIntArrayRegion(edges, 0, n, ix.data());
    e->GetDoubleArrayRegion(params, 0, n, t.data());
    // Four slots for each point: the position at offset 0 and the derivatives of order 1 to 3
    // after it.
    std::vector<qnvec::DVec2> d(4 * static_cast<std::size_t>(n));
    const Geom2& g = *circle();
    for (jsize i = 0; i < n; ++i) {
        qnvec::DVec2* p = &d[4 * static_cast<std::size_t>(i)];
        g.edgeEval(ix[static_cast<std::size_t>(i)], t[static_cast<std::size_t>(i)], order, p, p + 1, p + 2, p + 3);
    }
    const jsize layers = order + 1;
    double buf[4];
    for (jsize c = 0; c < 2; ++c) {
        auto mid = static_cast<jobjectArray>(e->GetObjectArrayElement(out, c));
        for (jsize i = 0; i < n; ++i) {
            // Gathers one coordinate over the orders. For point 5, the second derivative in y is
            // d[22][1], as 4 * 5 + 2 = 22, and ends up in out[1][5][2].
            for (jsize l = 0; l < layers; ++l) buf[l] = d[4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(l)][c];
            jobject row = e->GetObjectArrayElement(mid, i);
            e->SetDoubleArrayRegion(static_cast<jdoubleArray>(row), 0, layers, buf);
            // Local references otherwise last until the native method returns; with 10^5 rows for
            // each of two coordinates they would pile up to 2 * 10^5.
            e->DeleteLocalRef(row);
        }
        e->DeleteLocalRef(mid);
    }
}

// Takes points[c][i][0] as coordinate c of point i and fills the two flat arrays, which must hold
// at least as many entries as there are points.
void JNICALL bareEdgeProject(JNIEnv* e, jclass, jobjectArray points, jdoubleArray params, jdoubleArray dists) {
    auto first = static_cast<jobjectArray>(e->GetObjectArrayElement(points, 0));
    // The number of points is the length of points[0]; points[1] is taken to be equally long.
    const jsize n = e->GetArrayLength(first);
    e->DeleteLocalRef(first);
    std::vector<qnvec::DVec2> x(static_cast<std::size_t>(n));
    for (jsize c = 0; c < 2; ++c) {
        auto mid = static_cast<jobjectArray>(e->GetObjectArrayElement(points, c));
        for (jsize i = 0; i < n; ++i) {
            jobject row = e->GetObjectArrayElement(mid, i);
            // Each row holds a single number, written straight into its coordinate of the point.
            e->GetDoubleArrayRegion(static_cast<jdoubleArray>(row), 0, 1, &x[static_cast<std::size_t>(i)][c]);
            e->DeleteLocalRef(row);
        }
        e->DeleteLocalRef(mid);
    }
    std::vector<double> t(static_cast<std::size_t>(n)), dist(static_cast<std::size_t>(n));
    // One call projects the whole batch onto edge 0, unlike edgeEval above, which is called once
    // per point.
    circle()->edgeProject(0, n, x.data(), t.data(), dist.data());
    e->SetDoubleArrayRegion(params, 0, n, t.data());
    e->SetDoubleArrayRegion(dists, 0, n, dist.data());
}

// A new double[a][b][c] of zeros (global reference).
jobjectArray cube(jsize a, jsize b, jsize c) {
    // The class names are those of the elements: an array of double[][] is made from "[[D" and its
    // members from "[D". The caller has to delete the global reference.
    return global(tvbench::rowArray(env, a, "[[D", [&](jsize) {
        return tvbench::rowArray(env, b, "[D", [&](jsize) { return env->NewDoubleArray(c); });
    }));
}

struct Inputs {
    jintArray edges;
    jdoubleArray params;
    jobjectArray points;
    Inputs() {
        // Every point refers to edge 0, the only edge of the circle.
        std::vector<int> e(kPoints, 0);
        std::vector<double> t(kPoints);
        // Midpoints of equal steps: the first is about 3.14e-5 and the last the same amount below
        // 2 pi, so the joint of the closed edge is never hit.
        for (jsize i = 0; i < kPoints; ++i) t[static_cast<std::size_t>(i)] = 2 * std::numbers::pi * (i + 0.5) / kPoints;
        edges = global(tvbench::newArray(env, e));
        params = global(tvbench::newArray(env, t));
        points = cube(2, kPoints, 1);
        // Points at radii from 1 to 3 about the circle, at the angles t.
        for (jsize c = 0; c < 2; ++c) {
            auto mid = static_cast<jobjectArray>(env->GetObjectArrayElement(points, c));
            for (jsize i = 0; i < kPoints; ++i) {
                // The radius goes through 101 values in steps of 0.02: i = 0 gives 1, i = 50 gives
                // 2, which is on the circle, and i = 100 gives 3. The center, where no nearest
                // point is unique, is left out.
                const double a = t[static_cast<std::size_t>(i)], r = 1.0 + 2.0 * (i % 101) / 100.0;
                const double v = r * (c == 0 ? std::cos(a) : std::sin(a));
                auto row = static_cast<jdoubleArray>(env->GetObjectArrayElement(mid, i));
                env->SetDoubleArrayRegion(row, 0, 1, &v);
                env->DeleteLocalRef(row);
            }
            env->DeleteLocalRef(mid);
        }
        check();
    }
    ~Inputs() {
        env->DeleteGlobalRef(points);
        env->DeleteGlobalRef(params);
        env->DeleteGlobalRef(edges);
    }
};

// Made on the first call, which needs a running Java VM. Each benchmark calls it ahead of its
// timed loop.
const Inputs& inputs() {
    static const Inputs in;
    return in;
}

using Ws = tvbench::Ws<Geom>;

void EdgeDerivCircle_ours(benchmark::State& state) {
    const Inputs& in = inputs();
    // Wraps the circle for the Java side, which gets it as the CPointer argument ws.p. The cast to
    // Geom matches the type that Ws is declared for.
    Ws ws{std::shared_ptr<Geom>(circle())};
    // Allocated once and overwritten by every call, so the loop measures no creation of Java
    // arrays.
    jobjectArray out = cube(2, kPoints, kOrder + 1);
    // The descriptor reads CPointer, int[], double[], int, double[][][], returning void; it has to
    // match the Java declaration exactly.
    jmethodID m = method("edgeDeriv", "(Lcom/tavrel/nativejni/CPointer;[I[DI[[[D)V");
    env->CallStaticVoidMethod(bench, m, ws.p, in.edges, in.params, kOrder, out);
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, ws.p, in.edges, in.params, kOrder, out);
    // Checked once after the loop, which keeps the check out of the measured time.
    check();
    env->DeleteGlobalRef(out);
    // Counts points, not calls, so the report shows points per second.
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(EdgeDerivCircle_ours)->Name("EdgeDerivCircle/ours")->Unit(benchmark::kMillisecond);

void EdgeDerivCircle_peer(benchmark::State& state) {
    const Inputs& in = inputs();
    jobjectArray out = cube(2, kPoints, kOrder + 1);
    // No CPointer in this descriptor: the bare native reaches the part through circle() directly.
    jmethodID m = method("bareEdgeDeriv", "([I[DI[[[D)V");
    env->CallStaticVoidMethod(bench, m, in.edges, in.params, kOrder, out);
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, in.edges, in.params, kOrder, out);
    check();
    env->DeleteGlobalRef(out);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(EdgeDerivCircle_peer)->Name("EdgeDerivCircle/peer")->Unit(benchmark::kMillisecond);

void EdgeProjectCircle_ours(benchmark::State& state) {
    const Inputs& in = inputs();
    Ws ws{std::shared_ptr<Geom>(circle())};
    // One parameter and one distance for each point, in flat arrays, so this benchmark's cost of
    // nested arrays lies on the input side only.
    jdoubleArray params = global(env->NewDoubleArray(kPoints));
    jdoubleArray dists = global(env->NewDoubleArray(kPoints));
    jmethodID m = method("edgeProject", "(Lcom/tavrel/nativejni/CPointer;[[[D[D[D)V");
    env->CallStaticVoidMethod(bench, m, ws.p, in.points, params, dists);
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, ws.p, in.points, params, dists);
    check();
    env->DeleteGlobalRef(dists);
    env->DeleteGlobalRef(params);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(EdgeProjectCircle_ours)->Name("EdgeProjectCircle/ours")->Unit(benchmark::kMillisecond);

void EdgeProjectCircle_peer(benchmark::State& state) {
    const Inputs& in = inputs();
    jdoubleArray params = global(env->NewDoubleArray(kPoints));
    jdoubleArray dists = global(env->NewDoubleArray(kPoints));
    // Same as the descriptor above but without the CPointer, and equal to the one registered in
    // startVm().
    jmethodID m = method("bareEdgeProject", "([[[D[D[D)V");
    env->CallStaticVoidMethod(bench, m, in.points, params, dists);
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, in.points, params, dists);
    check();
    env->DeleteGlobalRef(dists);
    env->DeleteGlobalRef(params);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(EdgeProjectCircle_peer)->Name("EdgeProjectCircle/peer")->Unit(benchmark::kMillisecond);

// Returns false if the VM does not start or a Java exception is pending at the end. The geometry
// library is initialized only once the VM is up.
bool startVm() {
    // Ties the two bare functions to the native methods of the Java bench class. JNI does not
    // compare a descriptor with the C++ parameter list, so the two must be kept in step by hand.
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareEdgeDeriv", "([I[DI[[[D)V", bareEdgeDeriv),
        tvbench::native("bareEdgeProject", "([[[D[D[D)V", bareEdgeProject),
    };
    if (!tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/Geom2DerivJniBench", natives))
        return false;
    initializeTavrelGeom();
    return !env->ExceptionCheck();
}

}  // namespace

int main(int argc, char** argv) { return tvbench::runInJavaVm(argc, argv, startVm); }
