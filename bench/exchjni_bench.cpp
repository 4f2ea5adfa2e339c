// The exchange classes of util against bare JNI, in a Java VM created by this program, with
// the loops on the Java side (ExchJniBench.java) so that each call crosses from Java as in
// use: a dense matrix of 10^7 doubles set and read back against bare region copies, an
// ArrayExch of 10^7 doubles read into a new Java array against a new array and one region
// copy, 10^5 jagged rows of 8 doubles written and read against bare per-row region natives,
// 10^6 random triplets added as real then imaginary parts against Eigen's setFromTriplets
// after a bare copy of the three arrays, and the indices and real parts of 10^6 nonzeros read
// against bare region writes of the same counts. Each "X/java" figure is the same data moved
// by System.arraycopy into Java-held arrays.
#include <jni.h>

#include <Eigen/Sparse>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "array.h"
#include "bench_ratio.h"
#include "benchvm.h"
#include "com_tavrel_nativejni_util_ArrayExch.h"
#include "com_tavrel_nativejni_util_MatrixExch.h"
#include "com_tavrel_nativejni_util_SparseExch.h"
#include "com_tavrel_nativejni_util_Vector2DblExch.h"
#include "prop.h"
#include "qnjutil.h"
#include "wsbox.h"

namespace {

using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::global;
using tvbench::method;
using tvbench::Ws;

// Times data transfers between Java and native code: each timed iteration is one static call into
// the Java bench class, which works either through the exchange natives or through the bare
// natives that startVm registers. A benchmark first builds its Java arrays and native workspaces,
// then looks up the Java method by name and signature, loops, calls check() and releases its
// global references, so only the calls are timed. The bare natives share function-local statics
// that are built on first use and live until the process ends. The triplet arrays are shared in
// the same way, by the AddTriplets benchmarks and by the matrix behind the ReadNonzeros ones.
constexpr int kValues = 10000000;
constexpr int kRows = 100000;
constexpr int kRowLength = 8;
constexpr int kTriplets = 1000000;
// The matrix has 10^10 cells for 10^6 random triplets, about 10 per column, so repeated positions
// are rare but possible.
constexpr int kSparseSize = 100000;


// Element i holds 0.5 * i, so index 3 holds 1.5. The values are staged in a native vector and
// copied over in one region call. The caller owns the global reference returned and must release
// it with DeleteGlobalRef.
jdoubleArray doubles(int n) {
    jdoubleArray a = env->NewDoubleArray(n);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = 0.5 * i;
    env->SetDoubleArrayRegion(a, 0, n, v.data());
    return global(a);
}

// A jint is a 32-bit int here, so the vector's storage goes to JNI without conversion. The caller
// owns the global reference returned.
jintArray ints(const std::vector<int>& v) {
    jintArray a = env->NewIntArray(static_cast<jsize>(v.size()));
    env->SetIntArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
    return global(a);
}

// cls is the JNI descriptor of a row and must agree with isInt: "[I" with true, "[D" with false,
// because a Java object array rejects elements of another type. The rows start zero-filled, as new
// Java arrays do, and the casts give both branches of the conditional the common type jarray.
jobjectArray rowsOf(int rows, int length, const char* cls, bool isInt) {
    return global(tvbench::rowArray(env, rows, cls, [&](jsize) {
        return isInt ? static_cast<jarray>(env->NewIntArray(length)) : static_cast<jarray>(env->NewDoubleArray(length));
    }));
}

// The native side of the bare natives.
std::vector<double>& buffer() {
    // Serves as source and target of the bare copies, so an array passed to them may have at most
    // kValues elements. bareGetSet overwrites the initial 0.25 with the caller's data; the other
    // users depend on the number of elements, not on their values.
    static std::vector<double> b(kValues, 0.25);
    return b;
}
std::vector<std::vector<double>>& nativeRows() {
    // One separately allocated vector per row, so the bare row natives also touch a different heap
    // block for each index.
    static std::vector<std::vector<double>> r(kRows, std::vector<double>(kRowLength));
    return r;
}

// Copies the whole array in and then out again, so with 10^7 doubles one call moves 80 MB each
// way.
void JNICALL bareGetSet(JNIEnv* e, jclass, jdoubleArray a) {
    const jsize n = e->GetArrayLength(a);
    e->GetDoubleArrayRegion(a, 0, n, buffer().data());
    e->SetDoubleArrayRegion(a, 0, n, buffer().data());
}

jdoubleArray JNICALL bareNewArray(JNIEnv* e, jclass) {
    jdoubleArray a = e->NewDoubleArray(kValues);
    // NewDoubleArray returns null with an OutOfMemoryError pending. Skipping the region copy then
    // avoids a JNI call on a null array, and the error surfaces in Java once this native returns.
    if (a) e->SetDoubleArrayRegion(a, 0, kValues, buffer().data());
    return a;
}

// i must lie in 0 .. kRows - 1, as the vector index is unchecked. The row needs at least
// kRowLength elements, or the region call throws in Java.
void JNICALL bareRowIn(JNIEnv* e, jclass, jint i, jdoubleArray row) {
    e->GetDoubleArrayRegion(row, 0, kRowLength, nativeRows()[static_cast<std::size_t>(i)].data());
}

jdoubleArray JNICALL bareRowOut(JNIEnv* e, jclass, jint i) {
    jdoubleArray a = e->NewDoubleArray(kRowLength);
    if (a) e->SetDoubleArrayRegion(a, 0, kRowLength, nativeRows()[static_cast<std::size_t>(i)].data());
    return a;
}

// Keeps its value between calls: the real batch replaces it and the imaginary batch adds to it.
// Each real and imaginary pair therefore starts afresh, which holds only while the real call comes
// first.
Eigen::SparseMatrix<std::complex<double>>& eigenSum() {
    static Eigen::SparseMatrix<std::complex<double>> s(kSparseSize, kSparseSize);
    return s;
}

// The length of rows sets the size of all three copies, so cols and vals must be at least as long.
void JNICALL bareTriplets(JNIEnv* e, jclass, jintArray rows, jintArray cols, jdoubleArray vals, jboolean real) {
    const jsize n = e->GetArrayLength(rows);
    std::vector<int> r(static_cast<std::size_t>(n)), c(r.size());
    std::vector<double> v(r.size());
    e->GetIntArrayRegion(rows, 0, n, r.data());
    e->GetIntArrayRegion(cols, 0, n, c.data());
    e->GetDoubleArrayRegion(vals, 0, n, v.data());
    // The flag chooses the part that the values fill: 0.5 becomes 0.5 + 0i when real is set and 0
    // + 0.5i otherwise.
    const std::complex<double> unit = real ? std::complex<double>(1, 0) : std::complex<double>(0, 1);
    std::vector<Eigen::Triplet<std::complex<double>>> t;
    t.reserve(r.size());
    for (std::size_t k = 0; k < r.size(); ++k) t.emplace_back(r[k], c[k], unit * v[k]);
    Eigen::SparseMatrix<std::complex<double>> batch(kSparseSize, kSparseSize);
    // setFromTriplets sums entries that share a position, so the triplets may come in any order
    // and with repeats.
    batch.setFromTriplets(t.begin(), t.end());
    // Assignment drops the sum left by the previous iteration; adding here would let the matrix
    // accumulate from one iteration to the next.
    if (real) eigenSum() = batch;
    else eigenSum() += batch;
}

void JNICALL bareNonzeros(JNIEnv* e, jclass, jintArray rows, jintArray cols, jdoubleArray vals) {
    // Constant fillers, since only the cost of the copies matters. They are built on the first
    // call and limit the arrays passed in to kTriplets elements.
    static std::vector<int> r(kTriplets, 3), c(kTriplets, 4);
    const jsize n = e->GetArrayLength(rows);
    e->SetIntArrayRegion(rows, 0, n, r.data());
    e->SetIntArrayRegion(cols, 0, n, c.data());
    e->SetDoubleArrayRegion(vals, 0, n, buffer().data());
}

void MatrixSetGet_ours(benchmark::State& state) {
    Ws<> ws;
    jintArray dims = ints({kValues});
    // The native is called directly as a C++ function, so the class argument that Java would
    // supply is null. One dimension of 10^7 gives the workspace as many values as the array passed
    // in the loop.
    Java_com_tavrel_nativejni_util_MatrixExch_initWSDim(env, nullptr, ws.p, dims, JNI_FALSE);
    jdoubleArray a = doubles(kValues);
    jmethodID m = method("matrixSetGet", "(Lcom/tavrel/nativejni/CPointer;[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, ws.p, a);
    check();
    env->DeleteGlobalRef(a);
    env->DeleteGlobalRef(dims);
}
BENCHMARK(MatrixSetGet_ours)->Name("MatrixSetGet/ours")->Unit(benchmark::kMillisecond);

// Moves an array of the same length as the ours variant, but without a workspace: the native side
// is the static buffer().
void MatrixSetGet_peer(benchmark::State& state) {
    jdoubleArray a = doubles(kValues);
    jmethodID m = method("matrixSetGetBare", "([D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, a);
    check();
    env->DeleteGlobalRef(a);
}
BENCHMARK(MatrixSetGet_peer)->Name("MatrixSetGet/peer")->Unit(benchmark::kMillisecond);

void MatrixSetGet_java(benchmark::State& state) {
    // The second array stands in for the native storage, so this variant needs a further 80 MB on
    // the Java heap.
    jdoubleArray a = doubles(kValues), held = doubles(kValues);
    jmethodID m = method("matrixSetGetJava", "([D[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, a, held);
    check();
    env->DeleteGlobalRef(a);
    env->DeleteGlobalRef(held);
}
BENCHMARK(MatrixSetGet_java)->Name("MatrixSetGet/java")->Unit(benchmark::kMillisecond);

void ArrayGetVal_ours(benchmark::State& state) {
    Ws<> list, ws;
    qnjni::createWs<qnbase::Prop>(env, list.p, std::make_shared<qnbase::Prop>());
    // A one-dimensional array whose element k holds k, filled before timing starts.
    auto array = std::make_shared<Array<double, 1>>(kValues);
    for (std::uint64_t k = 0; k < array->size(); ++k) array->data()[k] = static_cast<double>(k);
    // The array must be in the list under "a" before create runs, because create is given only the
    // list and the name.
    qnjni::getWs<qnbase::Prop>(env, list.p).set("a", array);
    jstring name = global(env->NewStringUTF("a"));
    Java_com_tavrel_nativejni_util_ArrayExch_create(env, nullptr, ws.p, list.p, name);
    jmethodID m = method("arrayGetVal", "(Lcom/tavrel/nativejni/CPointer;)I");
    // Passing the returned int to DoNotOptimize keeps the result in use.
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p));
    check();
    env->DeleteGlobalRef(name);
}
BENCHMARK(ArrayGetVal_ours)->Name("ArrayGetVal/ours")->Unit(benchmark::kMillisecond);

void ArrayGetVal_peer(benchmark::State& state) {
    jmethodID m = method("arrayGetValBare", "()I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m));
    check();
}
BENCHMARK(ArrayGetVal_peer)->Name("ArrayGetVal/peer")->Unit(benchmark::kMillisecond);

void ArrayGetVal_java(benchmark::State& state) {
    jdoubleArray held = doubles(kValues);
    jmethodID m = method("arrayGetValJava", "([D)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, held));
    check();
    env->DeleteGlobalRef(held);
}
BENCHMARK(ArrayGetVal_java)->Name("ArrayGetVal/java")->Unit(benchmark::kMillisecond);

void JaggedRows_ours(benchmark::State& state) {
    Ws<> ws;
    // One length per row: 10^5 entries of 8, or 800,000 doubles in total, the same shape as the
    // Java rows built below.
    jintArray sizes = ints(std::vector<int>(kRows, kRowLength));
    Java_com_tavrel_nativejni_util_Vector2DblExch_initWSDims(env, nullptr, ws.p, sizes);
    jobjectArray rows = rowsOf(kRows, kRowLength, "[D", false);
    jmethodID m = method("jagged", "(Lcom/tavrel/nativejni/CPointer;[[D)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, ws.p, rows));
    check();
    env->DeleteGlobalRef(rows);
    env->DeleteGlobalRef(sizes);
}
BENCHMARK(JaggedRows_ours)->Name("JaggedRows/ours")->Unit(benchmark::kMillisecond);

void JaggedRows_peer(benchmark::State& state) {
    jobjectArray rows = rowsOf(kRows, kRowLength, "[D", false);
    jmethodID m = method("jaggedBare", "([[D)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, rows));
    check();
    env->DeleteGlobalRef(rows);
}
BENCHMARK(JaggedRows_peer)->Name("JaggedRows/peer")->Unit(benchmark::kMillisecond);

// Uses two separate sets of rows, so that the copies have distinct sources and targets.
void JaggedRows_java(benchmark::State& state) {
    jobjectArray rows = rowsOf(kRows, kRowLength, "[D", false), held = rowsOf(kRows, kRowLength, "[D", false);
    jmethodID m = method("jaggedJava", "([[D[[D)J");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, rows, held));
    check();
    env->DeleteGlobalRef(rows);
    env->DeleteGlobalRef(held);
}
BENCHMARK(JaggedRows_java)->Name("JaggedRows/java")->Unit(benchmark::kMillisecond);

// Holds global references without releasing them. The three arrays have equal length, and entry k
// of each describes one triplet.
struct JavaTriplets {
    jintArray rows, cols;
    jdoubleArray vals;
};

// Built once, with a fixed seed, so that all users work on the same positions. The references stay
// valid until the process ends, so a benchmark must not delete them.
const JavaTriplets& triplets() {
    static const JavaTriplets t = [] {
        std::mt19937 rng(57);
        // The distribution includes both ends, hence the - 1 that keeps indices within 0 .. 99999.
        std::uniform_int_distribution<int> index(0, kSparseSize - 1);
        std::vector<int> r(kTriplets), c(kTriplets);
        for (int k = 0; k < kTriplets; ++k) {
            r[k] = index(rng);
            c[k] = index(rng);
        }
        // Triplet k gets the value 0.5 * k from doubles().
        return JavaTriplets{ints(r), ints(c), doubles(kTriplets)};
    }();
    return t;
}

// Only the matrix size is passed along with the triplets; no workspace is prepared here, unlike in
// the matrix and row benchmarks.
void AddTriplets_ours(benchmark::State& state) {
    const JavaTriplets& t = triplets();
    jmethodID m = method("triplets", "([I[I[DI)J");
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticLongMethod(bench, m, t.rows, t.cols, t.vals, kSparseSize));
    check();
}
BENCHMARK(AddTriplets_ours)->Name("AddTriplets/ours")->Unit(benchmark::kMillisecond);

void AddTriplets_peer(benchmark::State& state) {
    const JavaTriplets& t = triplets();
    jmethodID m = method("tripletsBare", "([I[I[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, t.rows, t.cols, t.vals);
    check();
}
BENCHMARK(AddTriplets_peer)->Name("AddTriplets/peer")->Unit(benchmark::kMillisecond);

void AddTriplets_java(benchmark::State& state) {
    const JavaTriplets& t = triplets();
    // Targets of the same lengths as the sources, allocated before the loop so that their creation
    // is not timed.
    jintArray r = ints(std::vector<int>(kTriplets)), c = ints(std::vector<int>(kTriplets));
    jdoubleArray v = doubles(kTriplets);
    jmethodID m = method("tripletsJava", "([I[I[D[I[I[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, t.rows, t.cols, t.vals, r, c, v);
    check();
    env->DeleteGlobalRef(r);
    env->DeleteGlobalRef(c);
    env->DeleteGlobalRef(v);
}
BENCHMARK(AddTriplets_java)->Name("AddTriplets/java")->Unit(benchmark::kMillisecond);

// Arrays for the nnz nonzeros of the triplets' matrix.
struct Nonzeros {
    Ws<> ws;
    jlong nnz = 0;
    jobjectArray idx = nullptr;
    jdoubleArray out = nullptr;
    // The order matters: the matrix is created empty, then filled, and only then counted, since
    // the count sets the length of the Java arrays. The count is read back instead of taken as
    // kTriplets because random positions can coincide.
    Nonzeros() {
        const JavaTriplets& t = triplets();
        Java_com_tavrel_nativejni_util_SparseExch_initWSDim(env, nullptr, ws.p, kSparseSize, kSparseSize, 0, JNI_TRUE);
        Java_com_tavrel_nativejni_util_SparseExch_addSparseMatrixVals(env, nullptr, ws.p, t.rows, t.cols, t.vals, JNI_TRUE);
        nnz = Java_com_tavrel_nativejni_util_SparseExch_getNnz(env, nullptr, ws.p);
        // Two int rows of nnz elements each, one for the row indices and one for the column
        // indices.
        idx = rowsOf(2, static_cast<int>(nnz), "[I", true);
        out = doubles(static_cast<int>(nnz));
    }
    // Releases the two arrays made by the constructor; the workspace member is destroyed after
    // this body. The triplet arrays are shared and stay untouched.
    ~Nonzeros() {
        env->DeleteGlobalRef(idx);
        env->DeleteGlobalRef(out);
    }
};

void ReadNonzeros_ours(benchmark::State& state) {
    Nonzeros z;
    jmethodID m = method("nonzeros", "(Lcom/tavrel/nativejni/CPointer;[[I[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, z.ws.p, z.idx, z.out);
    check();
    state.counters["nnz"] = static_cast<double>(z.nnz);
}
BENCHMARK(ReadNonzeros_ours)->Name("ReadNonzeros/ours")->Unit(benchmark::kMillisecond);

void ReadNonzeros_peer(benchmark::State& state) {
    // The matrix itself is not read in this variant; it is built so that the arrays have exactly
    // the lengths used by the ours variant.
    Nonzeros z;
    jmethodID m = method("nonzerosBare", "([[I[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, z.idx, z.out);
    check();
}
BENCHMARK(ReadNonzeros_peer)->Name("ReadNonzeros/peer")->Unit(benchmark::kMillisecond);

void ReadNonzeros_java(benchmark::State& state) {
    Nonzeros z;
    jobjectArray heldIdx = rowsOf(2, static_cast<int>(z.nnz), "[I", true);
    jdoubleArray held = doubles(static_cast<int>(z.nnz));
    jmethodID m = method("nonzerosJava", "([[I[D[[I[D)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, z.idx, z.out, heldIdx, held);
    check();
    env->DeleteGlobalRef(heldIdx);
    env->DeleteGlobalRef(held);
}
BENCHMARK(ReadNonzeros_java)->Name("ReadNonzeros/java")->Unit(benchmark::kMillisecond);

bool startVm() {
    // Each entry ties a Java method name and descriptor to a function above. The descriptor must
    // match the parameters after the environment and class: "([I[I[DZ)V" stands for two int
    // arrays, a double array and a boolean, returning void. A change to either side needs the same
    // change in the Java class.
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareGetSet", "([D)V", bareGetSet),
        tvbench::native("bareNewArray", "()[D", bareNewArray),
        tvbench::native("bareRowIn", "(I[D)V", bareRowIn),
        tvbench::native("bareRowOut", "(I)[D", bareRowOut),
        tvbench::native("bareTriplets", "([I[I[DZ)V", bareTriplets),
        tvbench::native("bareNonzeros", "([I[I[D)V", bareNonzeros),
    };
    // The class path and the native library come from macros set outside the code, so the program
    // is tied to the locations it was built with.
    if (!tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/ExchJniBench", natives)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // startVm is handed over as a callback instead of being called here, as the benchmarks can use
    // env only once a VM exists.
    return tvbench::runInJavaVm(argc, argv, startVm);
}
