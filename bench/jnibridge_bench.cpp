// The Java bridge against bare JNI calls, in a Java VM created by this program: a
// 10^6-element double[] into a vector, a 1000 x 1000 double[][] into an Array and back, and
// the work-space pointer read.
#include <jni.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "jniarrayutil.h"
#include "qnjutil.h"

namespace {

JavaVM* vm = nullptr;
JNIEnv* env = nullptr;

jdoubleArray bigVector() {
    static jdoubleArray a = [] {
        jdoubleArray local = env->NewDoubleArray(1000000);
        std::vector<double> v(1000000);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
        env->SetDoubleArrayRegion(local, 0, 1000000, v.data());
        auto global = static_cast<jdoubleArray>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        return global;
    }();
    return a;
}

jobjectArray bigMatrix() {
    static jobjectArray m = [] {
        Array<double, 2> a(1000, 1000);
        for (std::uint64_t i = 0; i < a.size(); ++i) a.data()[i] = static_cast<double>(i);
        jobjectArray local = toJavaNew(env, a);
        auto global = static_cast<jobjectArray>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        return global;
    }();
    return m;
}

void VectorToCpp_ours(benchmark::State& state) {
    jdoubleArray a = bigVector();
    qnvec::Vector<double> out;
    for (auto _ : state) {
        toCpp(env, a, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(VectorToCpp_ours)->Name("VectorToCpp/ours");

void VectorToCpp_peer(benchmark::State& state) {
    jdoubleArray a = bigVector();
    std::vector<double> out;
    for (auto _ : state) {
        jsize n = env->GetArrayLength(a);
        out.resize(static_cast<std::size_t>(n));
        env->GetDoubleArrayRegion(a, 0, n, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(VectorToCpp_peer)->Name("VectorToCpp/peer");

void MatrixRoundTrip_ours(benchmark::State& state) {
    jobjectArray m = bigMatrix();
    Array<double, 2> a;
    for (auto _ : state) {
        toCpp(env, m, a);
        jobjectArray back = toJavaNew(env, a);
        env->DeleteLocalRef(back);
    }
}
BENCHMARK(MatrixRoundTrip_ours)->Name("MatrixRoundTrip/ours")->Unit(benchmark::kMillisecond);

// 1000 bare row copies one way (no transposition, no new Java arrays).
void MatrixRoundTrip_peer(benchmark::State& state) {
    jobjectArray m = bigMatrix();
    std::vector<double> buf(1000 * 1000);
    for (auto _ : state) {
        for (jsize i = 0; i < 1000; ++i) {
            auto row = static_cast<jdoubleArray>(env->GetObjectArrayElement(m, i));
            env->GetDoubleArrayRegion(row, 0, 1000, buf.data() + static_cast<std::size_t>(i) * 1000);
            env->DeleteLocalRef(row);
        }
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(MatrixRoundTrip_peer)->Name("MatrixRoundTrip/peer")->Unit(benchmark::kMillisecond);

void MatrixToCpp_ours(benchmark::State& state) {
    jobjectArray m = bigMatrix();
    Array<double, 2> a;
    for (auto _ : state) {
        toCpp(env, m, a);
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(MatrixToCpp_ours)->Name("MatrixToCpp/ours")->Unit(benchmark::kMillisecond);

void MatrixToCpp_peer(benchmark::State& state) { MatrixRoundTrip_peer(state); }
BENCHMARK(MatrixToCpp_peer)->Name("MatrixToCpp/peer")->Unit(benchmark::kMillisecond);

void MatrixToJava_ours(benchmark::State& state) {
    Array<double, 2> a(1000, 1000);
    a.fill(1.0);
    for (auto _ : state) env->DeleteLocalRef(toJavaNew(env, a));
}
BENCHMARK(MatrixToJava_ours)->Name("MatrixToJava/ours")->Unit(benchmark::kMillisecond);

// 1000 new rows filled by bare region copies, in row order (no transposition).
void MatrixToJava_peer(benchmark::State& state) {
    std::vector<double> buf(1000 * 1000, 1.0);
    jclass rowClass = env->FindClass("[D");
    for (auto _ : state) {
        jobjectArray out = env->NewObjectArray(1000, rowClass, nullptr);
        for (jsize i = 0; i < 1000; ++i) {
            jdoubleArray row = env->NewDoubleArray(1000);
            env->SetDoubleArrayRegion(row, 0, 1000, buf.data() + static_cast<std::size_t>(i) * 1000);
            env->SetObjectArrayElement(out, i, row);
            env->DeleteLocalRef(row);
        }
        env->DeleteLocalRef(out);
    }
    env->DeleteLocalRef(rowClass);
}
BENCHMARK(MatrixToJava_peer)->Name("MatrixToJava/peer")->Unit(benchmark::kMillisecond);

jobject pointerObject(jfieldID* field) {
    static jobject obj = nullptr;
    static jfieldID id = nullptr;
    if (!obj) {
        jclass cls = env->FindClass("com/tavrel/nativejni/CPointer");
        jmethodID ctor = env->GetMethodID(cls, "<init>", "()V");
        jobject local = env->NewObject(cls, ctor);
        id = env->GetFieldID(cls, "peer", "J");
        env->SetLongField(local, id, 0x1234);
        obj = env->NewGlobalRef(local);
        env->DeleteLocalRef(local);
        env->DeleteLocalRef(cls);
    }
    *field = id;
    return obj;
}

void GetWsPtr_ours(benchmark::State& state) {
    jfieldID id;
    jobject obj = pointerObject(&id);
    for (auto _ : state) benchmark::DoNotOptimize(qnbase::getWsPtr(env, obj));
}
BENCHMARK(GetWsPtr_ours)->Name("GetWsPtr/ours");

void GetWsPtr_peer(benchmark::State& state) {
    jfieldID id;
    jobject obj = pointerObject(&id);
    for (auto _ : state) benchmark::DoNotOptimize(env->GetLongField(obj, id));
}
BENCHMARK(GetWsPtr_peer)->Name("GetWsPtr/peer");

bool startVm() {
    std::string cp = std::string("-Djava.class.path=") + TV_JAVA_JAR;
    JavaVMOption options[1];
    options[0].optionString = cp.data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = 1;
    args.options = options;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return false;
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID system = env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = env->CallStaticObjectMethod(loaderClass, system);
    qnbase::setLoader(env, loader);
    qnbase::initIDs(env);
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(loaderClass);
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
