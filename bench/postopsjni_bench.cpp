// The post-processing rows, each group of rows in a source of this program (the animator's
// Motion JPEG export in postopsjni_avi.cpp, the iso lines in postopsjni_iso.cpp), and here
// GenerateCarrier1e6: from Java, generateCarrier of result data of 10^6 points and about
// 2 x 10^6 triangles in one group, then getVertices, getElementIndices and getData of the
// render data ("/ours"), against a bare native making the same Java arrays straight from the
// result data ("/peer"). The loops run in PostOpsJniBench.java; the stand-in's log is off.
#include <jni.h>

#include <iterator>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "postdata.h"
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
using tvbench::Ws;

// 1000 x 1000 points, 999^2 cells of two triangles.
constexpr int kSide = 1000;
// Java ordinal 7 is native data type 20.
constexpr int kDataType = 20;

std::shared_ptr<PostData> makeData() {
    auto pd = std::make_shared<PostData>();
    auto& p = pd->getP();
    p.assign(2, PostData::DoubleVec(static_cast<std::size_t>(kSide) * kSide));
    auto& d = pd->getD();
    d.assign(1, PostData::DoubleVec(p[0].size()));
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            const std::size_t k = static_cast<std::size_t>(i + kSide * j);
            p[0][k] = static_cast<double>(i) / (kSide - 1);
            p[1][k] = static_cast<double>(j) / (kSide - 1);
            d[0][k] = p[0][k] * p[0][k] - 0.5 * p[1][k];
        }
    auto& t = pd->getT();
    t.assign(3, {});
    for (auto& row : t) row.reserve(2 * static_cast<std::size_t>(kSide - 1) * (kSide - 1));
    for (int j = 0; j + 1 < kSide; ++j)
        for (int i = 0; i + 1 < kSide; ++i) {
            const int a = i + kSide * j, b = a + 1, c = b + kSide, e = a + kSide;
            t[0].push_back(a), t[1].push_back(b), t[2].push_back(c);
            t[0].push_back(a), t[1].push_back(c), t[2].push_back(e);
        }
    return pd;
}

const std::shared_ptr<PostData>& data() {
    static const std::shared_ptr<PostData> d = makeData();
    return d;
}

// Bare natives: the arrays that the render data reads give Java, made from the result data.
jfloatArray narrowed(JNIEnv* e, const PostData::DoubleVec& row) {
    std::vector<float> f(row.begin(), row.end());
    jfloatArray a = e->NewFloatArray(static_cast<jsize>(f.size()));
    e->SetFloatArrayRegion(a, 0, static_cast<jsize>(f.size()), f.data());
    return a;
}

template <class Rows, class Make>
jobjectArray rowsOf(JNIEnv* e, const char* rowClass, const Rows& rows, Make make) {
    jclass cls = e->FindClass(rowClass);
    jobjectArray out = e->NewObjectArray(static_cast<jsize>(rows.size()), cls, nullptr);
    e->DeleteLocalRef(cls);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        jobject r = make(rows[i]);
        e->SetObjectArrayElement(out, static_cast<jsize>(i), r);
        e->DeleteLocalRef(r);
    }
    return out;
}

jobjectArray JNICALL bareVertices(JNIEnv* e, jclass) {
    return rowsOf(e, "[F", data()->getP(), [&](const PostData::DoubleVec& r) { return narrowed(e, r); });
}

jobjectArray JNICALL bareElements(JNIEnv* e, jclass) {
    return rowsOf(e, "[I", data()->getT(), [&](const PostData::IntVec& r) {
        jintArray a = e->NewIntArray(static_cast<jsize>(r.size()));
        e->SetIntArrayRegion(a, 0, static_cast<jsize>(r.size()), r.data());
        return a;
    });
}

jfloatArray JNICALL bareData(JNIEnv* e, jclass) { return narrowed(e, data()->getD()[0]); }

// The process's VM (started here unless another row of the program did), the Java class of
// these rows with its natives, the stand-in's log off.
jclass carrierBench() {
    static const jclass cls = [] {
        if (!tvbench::env && !tvbench::startJavaVm(tvbench::vm, tvbench::env,
                                                   {std::string("-Djava.class.path=") + TV_CLASS_PATH,
                                                    std::string("-Dtv.tvjni=") + TV_TVJNI, "-Xmx4g"}))
            std::abort();
        JNIEnv* env = tvbench::env;
        jclass c = tvbench::global(env->FindClass("com/tavrel/nativejni/bench/PostOpsJniBench"));
        check();
        const JNINativeMethod natives[] = {
            {const_cast<char*>("bareVertices"), const_cast<char*>("()[[F"), reinterpret_cast<void*>(bareVertices)},
            {const_cast<char*>("bareElements"), const_cast<char*>("()[[I"), reinterpret_cast<void*>(bareElements)},
            {const_cast<char*>("bareData"), const_cast<char*>("()[F"), reinterpret_cast<void*>(bareData)},
        };
        env->RegisterNatives(c, natives, static_cast<jint>(std::size(natives)));
        check();
        qnpost::standin::recorder().setLogging(false);
        return c;
    }();
    return cls;
}

jmethodID method(const char* name, const char* signature) {
    const jclass cls = carrierBench();  // starts the VM first
    jmethodID m = tvbench::env->GetStaticMethodID(cls, name, signature);
    check();
    return m;
}

void GenerateCarrier1e6_ours(benchmark::State& state) {
    jmethodID m = method("carrier", "(Lcom/tavrel/nativejni/CPointer;Lcom/tavrel/nativejni/CPointer;I)J");
    Ws<qnbase::Serializable> ws(data());
    PostDataInfo info;
    info.setIndex(static_cast<PostDataInfo::DataType>(kDataType), 0);
    Ws<qnbase::Serializable> render(std::make_shared<PostDataObject>(static_cast<PostDataObject::Type>(3), info, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(tvbench::env->CallStaticLongMethod(carrierBench(), m, ws.p, render.p, 1));
    check();
}
BENCHMARK(GenerateCarrier1e6_ours)->Name("GenerateCarrier1e6/ours")->Unit(benchmark::kMillisecond);

void GenerateCarrier1e6_peer(benchmark::State& state) {
    jmethodID m = method("carrierBare", "(I)J");
    (void)data();
    for (auto _ : state) benchmark::DoNotOptimize(tvbench::env->CallStaticLongMethod(carrierBench(), m, 1));
    check();
}
BENCHMARK(GenerateCarrier1e6_peer)->Name("GenerateCarrier1e6/peer")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
