// The Mesh class of tvjni against bare JNI, in a Java VM created by this program, with the
// loops on the Java side (MeshJniBench.java): the vertex block of 10^6 vertices set and got
// against region copies of the same rows into vectors and back, the element block of 10^6
// tets the same way, getVtxCoord of 10^6 vertices against region writes of the mesh's rows,
// and adj of the (1, 0) pair of 5 x 10^5 edge elements against the same graph sorted with
// std::sort and made into three new Java rows. Recording is off.
#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "mesh.h"
#include "meshjni.h"
#include "qnjutil.h"
#include "standinrecorder.h"
#include "wsbox.h"

namespace {

using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::global;
using tvbench::method;
using tvbench::Ws;

// Also the modulus in intRows, which keeps the node numbers it makes below the vertex count of the
// large mesh.
constexpr int kVertices = 1000000;
constexpr int kTets = 1000000;
constexpr int kEdges = 500000;


// A 3-D mesh of n vertices on a line of points.
std::shared_ptr<Mesh> vertexMesh(int n) {
    // One row per axis, not one per vertex: rows[d][i] is coordinate d of vertex i, so vertex 2 is
    // (2, 2.25, 2.5).
    Mesh::DoubleRows rows(3, qnvec::Vector<double>(static_cast<std::size_t>(n)));
    for (int i = 0; i < n; ++i)
        for (int d = 0; d < 3; ++d) rows[d][static_cast<std::size_t>(i)] = i + 0.25 * d;
    return std::make_shared<Mesh>(3, rows, Mesh::IntRows());
}

// The mesh plus elements of type: element e takes nodes (e + k) mod the vertex count.
void addElements(Mesh& m, const std::string& type, int count, int nodes) {
    // The modulus below, so the mesh must already have vertices. With 1,000,000 of them, the last
    // tet wraps round to nodes 999999, 0, 1 and 2.
    const int n = m.getNumMeshVtx();
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(nodes), std::vector<int>(static_cast<std::size_t>(count)));
    for (int k = 0; k < nodes; ++k)
        for (int e = 0; e < count; ++e) rows[k][static_cast<std::size_t>(e)] = (e + k) % n;
    std::vector<JArray<int>> views;
    // Points into the finished rows, which must neither be resized nor go away before setElemBlk
    // has been called.
    for (auto& r : rows) views.emplace_back(r.data(), static_cast<std::int64_t>(r.size()));
    m.setElemBlk(type, 0, JArray<JArray<int>>(views.data(), static_cast<std::int64_t>(views.size())));
    // One entity number per element: 1 for tets, 0 for any other type.
    std::vector<int> ents(static_cast<std::size_t>(count), type == "tet" ? 1 : 0);
    m.setElemEntityBlk(type, 0, JArray<int>(ents.data(), count));
}

// Copies the coordinates out of the mesh and makes one double[] per axis from them. The double[][]
// comes back as a global reference, which the caller has to delete.
jobjectArray doubleRows(const Mesh& m) {
    Mesh::DoubleRows rows;
    m.getVtxCoord(rows);
    return global(tvbench::rowArray(env, static_cast<jsize>(rows.size()), "[D", [&](jsize i) {
        const auto& row = rows[static_cast<std::size_t>(i)];
        return tvbench::newArray(env, row.data(), static_cast<jsize>(row.size()));
    }));
}

// Row i holds (e + i) % kVertices at position e, the same numbers addElements gives local node i
// on a mesh of kVertices vertices. The vector v is refilled for each row, and the caller deletes
// the global reference.
jobjectArray intRows(int rows, int length) {
    std::vector<int> v(static_cast<std::size_t>(length));
    return global(tvbench::rowArray(env, rows, "[I", [&](jsize i) {
        for (int e = 0; e < length; ++e) v[static_cast<std::size_t>(e)] = (e + i) % kVertices;
        return tvbench::newArray(env, v);
    }));
}

// The mesh that the bare vertex and adjacency natives read.
std::shared_ptr<Mesh>& bareMesh() {
    // Null until a peer benchmark assigns it. bareVtxCoord and bareAdj dereference it unchecked,
    // so it must be set before the Java loop starts and reset only after the loop ends.
    static std::shared_ptr<Mesh> m;
    return m;
}

// Reads each Java row into a C++ vector and writes it back to the same row, so the block keeps its
// contents and the cost is two region copies per row.
template <class T, class A, class Get, class Set>
void copyRows(JNIEnv* e, jobjectArray block, Get get, Set set) {
    // Static, so the storage survives between calls and repeated calls with the same sizes
    // allocate nothing new. Each template instantiation has its own buffer, and calls to one
    // instantiation must not overlap.
    static std::vector<std::vector<T>> buf;
    const jsize n = e->GetArrayLength(block);
    buf.resize(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        auto row = static_cast<A>(e->GetObjectArrayElement(block, i));
        const jsize len = e->GetArrayLength(row);
        buf[i].resize(static_cast<std::size_t>(len));
        (e->*get)(row, 0, len, reinterpret_cast<decltype(&*buf[i].begin())>(buf[i].data()));
        (e->*set)(row, 0, len, buf[i].data());
        // Releases the row at once, so the number of live local references does not grow with the
        // number of rows.
        e->DeleteLocalRef(row);
    }
}

void JNICALL bareDoubleRows(JNIEnv* e, jclass, jobjectArray block) {
    // The region functions are passed as member pointers of JNIEnv, which lets one template serve
    // both double and int rows.
    copyRows<double, jdoubleArray>(e, block, &JNIEnv::GetDoubleArrayRegion, &JNIEnv::SetDoubleArrayRegion);
}

void JNICALL bareIntRows(JNIEnv* e, jclass, jobjectArray block) {
    copyRows<jint, jintArray>(e, block, &JNIEnv::GetIntArrayRegion, &JNIEnv::SetIntArrayRegion);
}

// Writes the mesh's rows into arrays the caller already has. out needs a row for each axis, each
// at least as long as the vertex count, since SetDoubleArrayRegion raises an exception on a
// shorter one.
void JNICALL bareVtxCoord(JNIEnv* e, jclass, jobjectArray out) {
    const Mesh::DoubleRows& rows = bareMesh()->getMeshVtxRef();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto row = static_cast<jdoubleArray>(e->GetObjectArrayElement(out, static_cast<jsize>(i)));
        e->SetDoubleArrayRegion(row, 0, static_cast<jsize>(rows[i].size()), rows[i].data());
        e->DeleteLocalRef(row);
    }
}

// Asks the mesh for the graph and sorts its records on every call, so both steps are part of the
// measured time, along with making the Java rows.
jobjectArray JNICALL bareAdj(JNIEnv* e, jclass) {
    // The first row holds the one dimension and the second the other, position by position; with a
    // single entry in each there is one pair, and its graph is graphs[0].
    const Mesh::IntRows pairs = {{1}, {0}};
    Mesh::AdjGraphs graphs;
    bareMesh()->adj(pairs, graphs);
    auto& r = graphs[0]->records;
    // Orders by first, then by second: (2, 5), (1, 7), (1, 3) become (1, 3), (1, 7), (2, 5). The
    // value is not compared, so records equal in both keys may end up in either order.
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    // One buffer for the three rows, refilled in turn with the first, second and value fields.
    std::vector<int> buf(r.size());
    return tvbench::rowArray(e, 3, "[I", [&](jsize part) {
        for (std::size_t k = 0; k < r.size(); ++k)
            buf[k] = part == 0 ? r[k].first : part == 1 ? r[k].second : r[k].value;
        return tvbench::newArray(e, buf);
    });
}

void MeshVertexBlk_ours(benchmark::State& state) {
    auto mesh = vertexMesh(kVertices);
    // Made from the mesh's own coordinates, so the block already has the right shape and the same
    // values as the mesh.
    jobjectArray block = doubleRows(*mesh);
    Ws<Mesh> ws(mesh);
    jmethodID m = method("vertexBlk", "(Lcom/tavrel/nativejni/CPointer;[[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, ws.p, block);
    check();
    env->DeleteGlobalRef(block);
}
BENCHMARK(MeshVertexBlk_ours)->Name("MeshVertexBlk/ours")->Unit(benchmark::kMillisecond);

void MeshVertexBlk_peer(benchmark::State& state) {
    // The temporary mesh serves only to fill the block and is gone before the loop, as the bare
    // native needs no mesh.
    jobjectArray block = doubleRows(*vertexMesh(kVertices));
    jmethodID m = method("vertexBlkBare", "([[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, block);
    check();
    env->DeleteGlobalRef(block);
}
BENCHMARK(MeshVertexBlk_peer)->Name("MeshVertexBlk/peer")->Unit(benchmark::kMillisecond);

void MeshElemBlk_ours(benchmark::State& state) {
    auto mesh = vertexMesh(kVertices);
    // The mesh gets its tets before the loop, with the same node numbers as the Java block made
    // next, since both wrap at 1,000,000.
    addElements(*mesh, "tet", kTets, 4);
    jobjectArray block = intRows(4, kTets);
    Ws<Mesh> ws(mesh);
    jmethodID m = method("elemBlk", "(Lcom/tavrel/nativejni/CPointer;[[I)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, ws.p, block);
    check();
    env->DeleteGlobalRef(block);
}
BENCHMARK(MeshElemBlk_ours)->Name("MeshElemBlk/ours")->Unit(benchmark::kMillisecond);

void MeshElemBlk_peer(benchmark::State& state) {
    // Four rows of 1,000,000 node numbers, the same block as on the other side.
    jobjectArray block = intRows(4, kTets);
    jmethodID m = method("elemBlkBare", "([[I)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, block);
    check();
    env->DeleteGlobalRef(block);
}
BENCHMARK(MeshElemBlk_peer)->Name("MeshElemBlk/peer")->Unit(benchmark::kMillisecond);

void MeshVtxCoord_ours(benchmark::State& state) {
    auto mesh = vertexMesh(kVertices);
    // Used here as an output array: doubleRows gives it the needed shape, three rows of 1,000,000
    // values.
    jobjectArray out = doubleRows(*mesh);
    Ws<Mesh> ws(mesh);
    jmethodID m = method("vtxCoord", "(Lcom/tavrel/nativejni/CPointer;[[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, ws.p, out);
    check();
    env->DeleteGlobalRef(out);
}
BENCHMARK(MeshVtxCoord_ours)->Name("MeshVtxCoord/ours")->Unit(benchmark::kMillisecond);

void MeshVtxCoord_peer(benchmark::State& state) {
    // Must come first, as the next line reads the mesh through bareMesh and so does the native in
    // the loop.
    bareMesh() = vertexMesh(kVertices);
    jobjectArray out = doubleRows(*bareMesh());
    jmethodID m = method("vtxCoordBare", "([[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, out);
    check();
    env->DeleteGlobalRef(out);
    // The holder is static and would otherwise keep the million vertices alive through the
    // benchmarks that follow.
    bareMesh().reset();
}
BENCHMARK(MeshVtxCoord_peer)->Name("MeshVtxCoord/peer")->Unit(benchmark::kMillisecond);

// A chain: edge e joins vertices e and e + 1. The extra vertex means the last edge joins 499999
// and 500000 with no wrap to 0, so the two end vertices have one edge and the inner ones two.
std::shared_ptr<Mesh> edgeMesh() {
    auto mesh = vertexMesh(kEdges + 1);
    addElements(*mesh, "edg", kEdges, 2);
    return mesh;
}

void MeshAdj_ours(benchmark::State& state) {
    Ws<Mesh> ws(edgeMesh());
    // intRows is used here only to get an int[2][] held by a global reference; both of its rows
    // are replaced below, giving {{1}, {0}}, the pair that bareAdj uses.
    jobjectArray pairs = intRows(2, 1);
    jintArray one = env->NewIntArray(1);
    const jint d1 = 1;
    env->SetIntArrayRegion(one, 0, 1, &d1);
    env->SetObjectArrayElement(pairs, 0, one);
    // The outer array now refers to the row, so the local reference can go.
    env->DeleteLocalRef(one);
    // Java zero-fills new arrays, so this one holds the required 0 without a region write.
    jintArray zero = env->NewIntArray(1);
    env->SetObjectArrayElement(pairs, 1, zero);
    env->DeleteLocalRef(zero);
    jmethodID m = method("adj", "(Lcom/tavrel/nativejni/CPointer;[[I)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, pairs));
    check();
    env->DeleteGlobalRef(pairs);
}
BENCHMARK(MeshAdj_ours)->Name("MeshAdj/ours")->Unit(benchmark::kMillisecond);

void MeshAdj_peer(benchmark::State& state) {
    // Set before the loop because adjBare takes no mesh argument; bareAdj finds it through this
    // holder.
    bareMesh() = edgeMesh();
    jmethodID m = method("adjBare", "()I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m));
    check();
    bareMesh().reset();
}
BENCHMARK(MeshAdj_peer)->Name("MeshAdj/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareDoubleRows", "([[D)V", bareDoubleRows),
        tvbench::native("bareIntRows", "([[I)V", bareIntRows),
        tvbench::native("bareVtxCoord", "([[D)V", bareVtxCoord),
        tvbench::native("bareAdj", "()[[I", bareAdj),
    };
    // On failure, return before the recorder is touched.
    if (!tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/MeshJniBench", natives)) return false;
    qnmesh::standin::recorder().setLogging(false);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return tvbench::runInJavaVm(argc, argv, startVm);
}
