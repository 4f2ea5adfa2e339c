// The render-data classes of tvjni against bare JNI, in a Java VM created by this program, with
// the loops on the Java side (RenderDataJniBench.java): getMLRenderData of a 3-D carrier of
// about 10^6 triangles against the algorithm called natively plus a bare copy of its rows into
// Java arrays of the same shapes, and getId against an empty method through the frame with the
// same typed read. The render post-data rows are in renderdatajni_post_bench.cpp.
#include <jni.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "jniframe.h"
#include "renderdrawgeom.h"
#include "renderdrawgeom3dalgo.h"
#include "wsbox.h"

namespace {

using qndatacarrier::RenderDrawGeom;
using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::method;
using tvbench::Ws;

constexpr int kSide = 708;  // 2 x 707^2 = 999698 triangles
constexpr int kIds = 1 << 20;

// One valid sheet: a kSide x kSide grid of the unit square, two triangles per cell, with a
// gentle bump in z; its vertex numbers are its vertex indices.
std::shared_ptr<qndatacarrier::RenderDraw3D> gridCarrier() {
    using namespace qndatacarrier;
    auto rd = std::make_shared<RenderDraw3D>(RenderDrawGeom3D::TYPE3D_SHADED, 0);
    rd->allocate(0, 1, 0, 0);
    Sheet3D& s = rd->sheet(0);
    const int cells = kSide - 1;
    s.allocate(kSide * kSide, 2 * cells * cells);
    const float h = 1.0f / static_cast<float>(cells);
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const float x = i * h, y = j * h;
            s.setVertex(j * kSide + i, x, y, 0.1f * x * y, 0, 0, 1);
        }
    int t = 0;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int a = j * kSide + i, b = a + 1, c = a + kSide, d = c + 1;
            s.setTriangle(t++, a, b, d);
            s.setTriangle(t++, a, d, c);
        }
    s.setValid(true);
    s.setComplete(true);
    s.setBoundingBox(BoundingBox3D(0.0, 1.0, 0.0, 1.0, 0.0, 0.1));
    rd->setBoundingBox3D(BoundingBox3D(0.0, 1.0, 0.0, 1.0, 0.0, 0.1));
    std::vector<int> numbers(static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t k = 0; k < numbers.size(); ++k) numbers[k] = static_cast<int>(k);
    rd->sheetVertexNumbers = {std::move(numbers)};
    return rd;
}

std::shared_ptr<qndatacarrier::RenderDraw3D>& grid() {
    static std::shared_ptr<qndatacarrier::RenderDraw3D> rd = gridCarrier();
    return rd;
}

// The render data of the grid made natively, the float rows into new float[][] and the int rows
// into the first entries of indexLists' elements.
jobjectArray JNICALL bareMLRenderData(JNIEnv* e, jclass, jobjectArray indexLists) {
    std::vector<std::vector<float>> coords;
    std::vector<std::vector<int>> lists;
    RenderDrawGeom3DAlgo::getMLRenderData(*grid(), coords, lists);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        auto row = static_cast<jintArray>(e->GetObjectArrayElement(indexLists, static_cast<jsize>(i)));
        e->SetIntArrayRegion(row, 0, static_cast<jsize>(lists[i].size()), lists[i].data());
        e->DeleteLocalRef(row);
    }
    return tvbench::rowArray(e, static_cast<jsize>(coords.size()), "[F",
                             [&](jsize i) { return tvbench::newArray(e, coords[static_cast<std::size_t>(i)]); });
}

jint JNICALL emptyMethod(JNIEnv* e, jclass, jobject ws) {
    return qnjni::frame(e, QN_HERE, "Out_of_memory_bench", "Internal_error_bench",
                        [&] { return static_cast<jint>(&qnjni::getWs<RenderDrawGeom>(e, ws) == nullptr); });
}

// Index lists of the grid's sizes, as a global reference.
jobjectArray gridLists() {
    std::vector<std::vector<float>> coords;
    std::vector<std::vector<int>> lists;
    RenderDrawGeom3DAlgo::getMLRenderData(*grid(), coords, lists);
    return tvbench::global(tvbench::rowArray(env, static_cast<jsize>(lists.size()), "[I", [&](jsize i) {
        return env->NewIntArray(static_cast<jsize>(lists[static_cast<std::size_t>(i)].size()));
    }));
}

void JavaMLRenderData1e6_ours(benchmark::State& state) {
    Ws<RenderDrawGeom> ws(std::static_pointer_cast<RenderDrawGeom>(grid()));
    jobjectArray lists = gridLists();
    jmethodID m = method("mlRenderData", "(Lcom/tavrel/nativejni/CPointer;[[I)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, lists));
    check();
    env->DeleteGlobalRef(lists);
}
BENCHMARK(JavaMLRenderData1e6_ours)->Name("JavaMLRenderData1e6/ours")->Unit(benchmark::kMillisecond);

void JavaMLRenderData1e6_peer(benchmark::State& state) {
    jobjectArray lists = gridLists();
    jmethodID m = method("mlRenderDataBare", "([[I)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, lists));
    check();
    env->DeleteGlobalRef(lists);
}
BENCHMARK(JavaMLRenderData1e6_peer)->Name("JavaMLRenderData1e6/peer")->Unit(benchmark::kMillisecond);

// kIds calls per iteration.
void GetId_ours(benchmark::State& state) {
    Ws<RenderDrawGeom> ws(std::static_pointer_cast<RenderDrawGeom>(grid()));
    jmethodID m = method("ids", "(Lcom/tavrel/nativejni/CPointer;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, ws.p, kIds));
    check();
}
BENCHMARK(GetId_ours)->Name("GetId/ours")->Unit(benchmark::kMillisecond);

void GetId_peer(benchmark::State& state) {
    Ws<RenderDrawGeom> ws(std::static_pointer_cast<RenderDrawGeom>(grid()));
    jmethodID m = method("idsBare", "(Lcom/tavrel/nativejni/CPointer;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, ws.p, kIds));
    check();
}
BENCHMARK(GetId_peer)->Name("GetId/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareMLRenderData", "([[I)[[F", bareMLRenderData),
        tvbench::native("emptyMethod", "(Lcom/tavrel/nativejni/CPointer;)I", emptyMethod),
    };
    return tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/RenderDataJniBench", natives);
}

}  // namespace

int main(int argc, char** argv) {
    return tvbench::runInJavaVm(argc, argv, startVm);
}
