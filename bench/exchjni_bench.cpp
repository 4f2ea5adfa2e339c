// The exchange classes of util against bare JNI, in a Java VM created by this program, the
// native methods called as the VM calls them: a dense matrix of 10^7 doubles set and read back
// against bare region copies, an ArrayExch of 10^7 doubles read into a new Java array against
// a new array and one region copy, 10^5 jagged rows of 8 doubles written and read against
// bare per-row region copies, 10^6 random triplets added as real then imaginary parts against
// Eigen's setFromTriplets after a bare copy of the three arrays, and the indices and real
// parts of 10^6 nonzeros read against bare region writes of the same counts.
#include <jni.h>

#include <Eigen/Sparse>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "array.h"
#include "bench_ratio.h"
#include "com_tavrel_nativejni_QnNativeUtil.h"
#include "com_tavrel_nativejni_util_ArrayExch.h"
#include "com_tavrel_nativejni_util_MatrixExch.h"
#include "com_tavrel_nativejni_util_SparseExch.h"
#include "com_tavrel_nativejni_util_Vector2DblExch.h"
#include "prop.h"
#include "qnjutil.h"
#include "wsbox.h"

namespace {

JavaVM* vm = nullptr;
JNIEnv* env = nullptr;

constexpr int kValues = 10000000;
constexpr int kRows = 100000;
constexpr int kRowLength = 8;
constexpr int kTriplets = 1000000;
constexpr int kSparseSize = 100000;

template <class A>
A global(A local) {
    auto g = static_cast<A>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return g;
}

jobject newCPointer() {
    jclass cls = env->FindClass("com/tavrel/nativejni/CPointer");
    jobject p = env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V"));
    env->DeleteLocalRef(cls);
    return global(p);
}

// A CPointer as a global reference, cleaned up and deleted with the object.
struct Ws {
    jobject p = newCPointer();
    Ws() = default;
    Ws(const Ws&) = delete;
    Ws& operator=(const Ws&) = delete;
    ~Ws() {
        qnjni::cleanupWs(env, p);
        env->DeleteGlobalRef(p);
    }
};

jdoubleArray doubles(int n) {
    jdoubleArray a = env->NewDoubleArray(n);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = 0.5 * i;
    env->SetDoubleArrayRegion(a, 0, n, v.data());
    return global(a);
}

jintArray ints(const std::vector<int>& v) {
    jintArray a = env->NewIntArray(static_cast<jsize>(v.size()));
    env->SetIntArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
    return global(a);
}

void check() {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        std::abort();
    }
}

void MatrixSetGet_ours(benchmark::State& state) {
    Ws ws;
    jintArray dims = ints({kValues});
    Java_com_tavrel_nativejni_util_MatrixExch_initWSDim(env, nullptr, ws.p, dims, JNI_FALSE);
    jdoubleArray a = doubles(kValues);
    for (auto _ : state) {
        Java_com_tavrel_nativejni_util_MatrixExch_setVal(env, nullptr, ws.p, a);
        Java_com_tavrel_nativejni_util_MatrixExch_getVal(env, nullptr, ws.p, a);
    }
    check();
    env->DeleteGlobalRef(a);
    env->DeleteGlobalRef(dims);
}
BENCHMARK(MatrixSetGet_ours)->Name("MatrixSetGet/ours")->Unit(benchmark::kMillisecond);

void MatrixSetGet_peer(benchmark::State& state) {
    std::vector<double> buffer(kValues);
    jdoubleArray a = doubles(kValues);
    for (auto _ : state) {
        env->GetDoubleArrayRegion(a, 0, kValues, buffer.data());
        env->SetDoubleArrayRegion(a, 0, kValues, buffer.data());
    }
    check();
    env->DeleteGlobalRef(a);
}
BENCHMARK(MatrixSetGet_peer)->Name("MatrixSetGet/peer")->Unit(benchmark::kMillisecond);

void ArrayGetVal_ours(benchmark::State& state) {
    Ws list, ws;
    qnjni::createWs<qnbase::Prop>(env, list.p, std::make_shared<qnbase::Prop>());
    auto array = std::make_shared<Array<double, 1>>(kValues);
    for (std::uint64_t k = 0; k < array->size(); ++k) array->data()[k] = static_cast<double>(k);
    qnjni::getWs<qnbase::Prop>(env, list.p).set("a", array);
    jstring name = global(env->NewStringUTF("a"));
    Java_com_tavrel_nativejni_util_ArrayExch_create(env, nullptr, ws.p, list.p, name);
    for (auto _ : state) {
        jdoubleArray out = Java_com_tavrel_nativejni_util_ArrayExch_getVal(env, nullptr, ws.p);
        env->DeleteLocalRef(out);
    }
    check();
    env->DeleteGlobalRef(name);
}
BENCHMARK(ArrayGetVal_ours)->Name("ArrayGetVal/ours")->Unit(benchmark::kMillisecond);

void ArrayGetVal_peer(benchmark::State& state) {
    std::vector<double> values(kValues);
    for (int k = 0; k < kValues; ++k) values[static_cast<std::size_t>(k)] = k;
    for (auto _ : state) {
        jdoubleArray out = env->NewDoubleArray(kValues);
        env->SetDoubleArrayRegion(out, 0, kValues, values.data());
        env->DeleteLocalRef(out);
    }
    check();
}
BENCHMARK(ArrayGetVal_peer)->Name("ArrayGetVal/peer")->Unit(benchmark::kMillisecond);

std::vector<jdoubleArray> javaRows() {
    std::vector<jdoubleArray> rows(kRows);
    for (auto& r : rows) r = doubles(kRowLength);
    return rows;
}

void JaggedRows_ours(benchmark::State& state) {
    Ws ws;
    jintArray sizes = ints(std::vector<int>(kRows, kRowLength));
    Java_com_tavrel_nativejni_util_Vector2DblExch_initWSDims(env, nullptr, ws.p, sizes);
    std::vector<jdoubleArray> rows = javaRows();
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) Java_com_tavrel_nativejni_util_Vector2DblExch_setArr(env, nullptr, ws.p, i, rows[i]);
        for (int i = 0; i < kRows; ++i)
            env->DeleteLocalRef(Java_com_tavrel_nativejni_util_Vector2DblExch_getArr(env, nullptr, ws.p, i));
    }
    check();
    for (auto r : rows) env->DeleteGlobalRef(r);
    env->DeleteGlobalRef(sizes);
}
BENCHMARK(JaggedRows_ours)->Name("JaggedRows/ours")->Unit(benchmark::kMillisecond);

void JaggedRows_peer(benchmark::State& state) {
    std::vector<std::vector<double>> native(kRows, std::vector<double>(kRowLength));
    std::vector<jdoubleArray> rows = javaRows();
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i) env->GetDoubleArrayRegion(rows[i], 0, kRowLength, native[i].data());
        for (int i = 0; i < kRows; ++i) {
            jdoubleArray out = env->NewDoubleArray(kRowLength);
            env->SetDoubleArrayRegion(out, 0, kRowLength, native[i].data());
            env->DeleteLocalRef(out);
        }
    }
    check();
    for (auto r : rows) env->DeleteGlobalRef(r);
}
BENCHMARK(JaggedRows_peer)->Name("JaggedRows/peer")->Unit(benchmark::kMillisecond);

struct JavaTriplets {
    jintArray rows, cols;
    jdoubleArray vals;
};

const JavaTriplets& triplets() {
    static const JavaTriplets t = [] {
        std::mt19937 rng(57);
        std::uniform_int_distribution<int> index(0, kSparseSize - 1);
        std::vector<int> r(kTriplets), c(kTriplets);
        for (int k = 0; k < kTriplets; ++k) {
            r[k] = index(rng);
            c[k] = index(rng);
        }
        return JavaTriplets{ints(r), ints(c), doubles(kTriplets)};
    }();
    return t;
}

void AddTriplets_ours(benchmark::State& state) {
    const JavaTriplets& t = triplets();
    for (auto _ : state) {
        Ws ws;
        Java_com_tavrel_nativejni_util_SparseExch_initWSDim(env, nullptr, ws.p, kSparseSize, kSparseSize, 0, JNI_TRUE);
        Java_com_tavrel_nativejni_util_SparseExch_addSparseMatrixVals(env, nullptr, ws.p, t.rows, t.cols, t.vals, JNI_TRUE);
        Java_com_tavrel_nativejni_util_SparseExch_addSparseMatrixVals(env, nullptr, ws.p, t.rows, t.cols, t.vals, JNI_FALSE);
    }
    check();
}
BENCHMARK(AddTriplets_ours)->Name("AddTriplets/ours")->Unit(benchmark::kMillisecond);

void AddTriplets_peer(benchmark::State& state) {
    const JavaTriplets& t = triplets();
    std::vector<int> r(kTriplets), c(kTriplets);
    std::vector<double> v(kTriplets);
    for (auto _ : state) {
        Eigen::SparseMatrix<std::complex<double>> sum(kSparseSize, kSparseSize);
        for (int part = 0; part < 2; ++part) {
            env->GetIntArrayRegion(t.rows, 0, kTriplets, r.data());
            env->GetIntArrayRegion(t.cols, 0, kTriplets, c.data());
            env->GetDoubleArrayRegion(t.vals, 0, kTriplets, v.data());
            std::vector<Eigen::Triplet<std::complex<double>>> e;
            e.reserve(kTriplets);
            const std::complex<double> unit = part == 0 ? std::complex<double>(1, 0) : std::complex<double>(0, 1);
            for (int k = 0; k < kTriplets; ++k) e.emplace_back(r[k], c[k], unit * v[k]);
            Eigen::SparseMatrix<std::complex<double>> batch(kSparseSize, kSparseSize);
            batch.setFromTriplets(e.begin(), e.end());
            sum += batch;
        }
        benchmark::DoNotOptimize(sum.valuePtr());
    }
    check();
}
BENCHMARK(AddTriplets_peer)->Name("AddTriplets/peer")->Unit(benchmark::kMillisecond);

void ReadNonzeros_ours(benchmark::State& state) {
    const JavaTriplets& t = triplets();
    Ws ws;
    Java_com_tavrel_nativejni_util_SparseExch_initWSDim(env, nullptr, ws.p, kSparseSize, kSparseSize, 0, JNI_TRUE);
    Java_com_tavrel_nativejni_util_SparseExch_addSparseMatrixVals(env, nullptr, ws.p, t.rows, t.cols, t.vals, JNI_TRUE);
    const jlong nnz = Java_com_tavrel_nativejni_util_SparseExch_getNnz(env, nullptr, ws.p);
    jclass intArray = env->FindClass("[I");
    jobjectArray idx = global(env->NewObjectArray(2, intArray, nullptr));
    env->DeleteLocalRef(intArray);
    for (int k = 0; k < 2; ++k) {
        jintArray row = env->NewIntArray(static_cast<jsize>(nnz));
        env->SetObjectArrayElement(idx, k, row);
        env->DeleteLocalRef(row);
    }
    jdoubleArray out = doubles(static_cast<int>(nnz));
    for (auto _ : state) {
        Java_com_tavrel_nativejni_util_SparseExch_getIdx(env, nullptr, ws.p, idx);
        Java_com_tavrel_nativejni_util_SparseExch_getReal(env, nullptr, ws.p, out);
    }
    check();
    state.counters["nnz"] = static_cast<double>(nnz);
    env->DeleteGlobalRef(idx);
    env->DeleteGlobalRef(out);
}
BENCHMARK(ReadNonzeros_ours)->Name("ReadNonzeros/ours")->Unit(benchmark::kMillisecond);

void ReadNonzeros_peer(benchmark::State& state) {
    const int n = kTriplets;
    std::vector<int> rows(n), cols(n);
    std::vector<double> vals(n);
    jintArray r = ints(rows), c = ints(cols);
    jdoubleArray v = doubles(n);
    for (auto _ : state) {
        env->SetIntArrayRegion(r, 0, n, rows.data());
        env->SetIntArrayRegion(c, 0, n, cols.data());
        env->SetDoubleArrayRegion(v, 0, n, vals.data());
    }
    check();
    env->DeleteGlobalRef(r);
    env->DeleteGlobalRef(c);
    env->DeleteGlobalRef(v);
}
BENCHMARK(ReadNonzeros_peer)->Name("ReadNonzeros/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    std::string cp = std::string("-Djava.class.path=") + TV_JAVA_JAR;
    JavaVMOption options[2];
    options[0].optionString = cp.data();
    options[1].optionString = const_cast<char*>("-Xmx4g");
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = 2;
    args.options = options;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return false;
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID system = env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = env->CallStaticObjectMethod(loaderClass, system);
    qnbase::setLoader(env, loader);
    qnbase::initIDs(env);
    Java_com_tavrel_nativejni_QnNativeUtil_initNativeTAVREL(env, nullptr);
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
