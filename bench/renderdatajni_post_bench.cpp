// The render post-data rows of renderdatajni_bench (a source of that program, whose main starts
// the Java VM), with the loops on the Java side (RenderPostDataJniBench.java): getVertices and
// getData of one group of 4 x 10^6 vertices against a bare native narrowing the same doubles
// into new arrays of the same shapes, and getNormals of 10^6 indices against a bare native
// gather of the same normals. The post-processing stand-in's call log is off.
#include <jni.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "postdatainfo.h"
#include "postdataobject.h"
#include "serializable.h"
#include "standinrecorder.h"
#include "tvpost.h"
#include "wsbox.h"

namespace {

using qndatacarrier::PostDataInfo;
using qndatacarrier::PostDataObject;
using tvbench::check;
using tvbench::env;
using tvbench::Ws;

constexpr int kVertices = 4000000;
constexpr int kNormals = 1000000;
// Java ordinal 7 is native data type 20.
constexpr int kDataType = 20;

using Rows = std::vector<std::vector<double>>;
using FloatRows = std::vector<std::vector<float>>;

// The blocks that both sides read: three coordinate rows and one data row of 4 x 10^6 values;
// three normal rows of 10^6 floats taken by 10^6 scattered indices.
struct Blocks {
    PostDataObject::Vertices vertices = std::make_shared<Rows>(3, std::vector<double>(kVertices));
    PostDataObject::Data data = std::make_shared<Rows>(1, std::vector<double>(kVertices));
    PostDataObject::Normals normals = std::make_shared<FloatRows>(3, std::vector<float>(kNormals));
    PostDataObject::IntList indices = std::make_shared<std::vector<int>>(kNormals);

    Blocks() {
        for (int i = 0; i < kVertices; ++i) {
            (*vertices)[0][i] = 1e-3 * i;
            (*vertices)[1][i] = 0.5 + 1e-7 * i;
            (*vertices)[2][i] = -2.0 + 3e-7 * i;
            (*data)[0][i] = 1.0 / (1.0 + i);
        }
        for (int i = 0; i < kNormals; ++i) {
            (*normals)[0][i] = 1e-6f * i;
            (*normals)[1][i] = 1.0f - 1e-6f * i;
            (*normals)[2][i] = 0.5f;
            (*indices)[i] = static_cast<int>((static_cast<long long>(i) * 7919) % kNormals);
        }
    }
};

const Blocks& blocks() {
    static const Blocks b;
    return b;
}

std::shared_ptr<PostDataObject> vertexObject() {
    PostDataInfo info;
    info.setIndex(static_cast<PostDataInfo::DataType>(kDataType), 0);
    auto p = std::make_shared<PostDataObject>(static_cast<PostDataObject::Type>(0), info, 0);
    p->addVertices(blocks().vertices);
    p->addData(blocks().data);
    return p;
}

std::shared_ptr<PostDataObject> normalObject() {
    auto p = std::make_shared<PostDataObject>();
    p->addVertices(std::make_shared<Rows>(3, std::vector<double>(kNormals)));
    p->addNormals(blocks().normals, blocks().indices);
    return p;
}

jfloatArray narrowed(JNIEnv* e, const std::vector<double>& row) {
    std::vector<float> f(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) f[i] = static_cast<float>(row[i]);
    return tvbench::newArray(e, f);
}

jobjectArray JNICALL bareVertices(JNIEnv* e, jclass) {
    const Rows& v = *blocks().vertices;
    return tvbench::rowArray(e, static_cast<jsize>(v.size()), "[F",
                             [&](jsize i) { return narrowed(e, v[static_cast<std::size_t>(i)]); });
}

jfloatArray JNICALL bareData(JNIEnv* e, jclass) {
    return narrowed(e, (*blocks().data)[0]);
}

jobjectArray JNICALL bareGather(JNIEnv* e, jclass) {
    const FloatRows& n = *blocks().normals;
    const std::vector<int>& idx = *blocks().indices;
    std::vector<float> x(idx.size()), y(idx.size()), z(idx.size());
    for (std::size_t i = 0; i < idx.size(); ++i) {
        x[i] = n[0][idx[i]];
        y[i] = n[1][idx[i]];
        z[i] = n[2][idx[i]];
    }
    const std::vector<float>* rows[3] = {&x, &y, &z};
    return tvbench::rowArray(e, 3, "[F", [&](jsize i) { return tvbench::newArray(e, *rows[i]); });
}

// The Java class of these rows, given its natives and the stand-in's log turned off at first
// use.
jclass postBench() {
    static const jclass cls = [] {
        jclass c = tvbench::global(env->FindClass("com/tavrel/nativejni/bench/RenderPostDataJniBench"));
        check();
        const JNINativeMethod natives[] = {
            tvbench::native("bareVertices", "()[[F", bareVertices),
            tvbench::native("bareData", "()[F", bareData),
            tvbench::native("bareGather", "()[[F", bareGather),
        };
        env->RegisterNatives(c, natives, static_cast<jint>(std::size(natives)));
        check();
        qnpost::standin::recorder().setLogging(false);
        return c;
    }();
    return cls;
}

jmethodID method(const char* name, const char* signature) {
    jmethodID m = env->GetStaticMethodID(postBench(), name, signature);
    check();
    return m;
}

void RenderPostDataGet4e6_ours(benchmark::State& state) {
    Ws<qnbase::Serializable> ws(vertexObject());
    jmethodID m = method("vertices", "(Lcom/tavrel/nativejni/CPointer;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(postBench(), m, ws.p, 1));
    check();
}
BENCHMARK(RenderPostDataGet4e6_ours)->Name("RenderPostDataGet4e6/ours")->Unit(benchmark::kMillisecond);

void RenderPostDataGet4e6_peer(benchmark::State& state) {
    (void)blocks();
    jmethodID m = method("verticesBare", "(I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(postBench(), m, 1));
    check();
}
BENCHMARK(RenderPostDataGet4e6_peer)->Name("RenderPostDataGet4e6/peer")->Unit(benchmark::kMillisecond);

void GetNormals1e6_ours(benchmark::State& state) {
    Ws<qnbase::Serializable> ws(normalObject());
    jmethodID m = method("normals", "(Lcom/tavrel/nativejni/CPointer;I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(postBench(), m, ws.p, 1));
    check();
}
BENCHMARK(GetNormals1e6_ours)->Name("GetNormals1e6/ours")->Unit(benchmark::kMillisecond);

void GetNormals1e6_peer(benchmark::State& state) {
    (void)blocks();
    jmethodID m = method("normalsBare", "(I)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(postBench(), m, 1));
    check();
}
BENCHMARK(GetNormals1e6_peer)->Name("GetNormals1e6/peer")->Unit(benchmark::kMillisecond);

}  // namespace
