// The Java bridge against bare JNI calls, in a Java VM created by this program: a
// 10^6-element double[] into a vector, a 1000 x 1000 double[][] into an Array and back, the
// work-space pointer read; and tvjni's methods, called as the VM calls them: a VectorInt of
// 10^7 ints to Java and back in 64 KiB blocks (plain and in place) against bare region copies,
// an empty method through the frame, a guard and a typed box read against a bare field read,
// a 100 MB native file loaded through the Java stream against loading it by path; invert of a
// 500 x 500 matrix against its conversions alone, and external calls with big arrays against
// bare region copies.
#include <jni.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "blockserialization.h"
#include "com_tavrel_nativejni_BlockDeserialization.h"
#include "com_tavrel_nativejni_BlockSerialization.h"
#include "com_tavrel_nativejni_InPlaceBlockDeserialization.h"
#include "com_tavrel_nativejni_InPlaceBlockSerialization.h"
#include "com_tavrel_nativejni_QnLoad.h"
#include "com_tavrel_nativejni_QnNativeUtil.h"
#include "com_tavrel_nativejni_util_ExternalCall.h"
#include "com_tavrel_nativejni_util_NativeUtilJNI.h"
#include "filehandler.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjcall.h"
#include "qnjutil.h"
#include "runinfo.h"
#include "serializable.h"
#include "vectorint.h"
#include "wsbox.h"

namespace {

using tvbench::env;

// Returns a double[] holding 0, 1, 2 and so on up to 999999, made on the first call. It is kept as
// a global reference because the benchmarks share it; callers must not delete it.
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

// Returns a shared 1000 x 1000 double[][], built on the first call and held by a global reference.
// The numbers are assigned in the storage order of the Array, not by row and column.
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
    // The vector lives outside the loop, so later iterations can reuse its memory; the peer does
    // the same.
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
        // The program calls JNI from main, not from a Java method, so no return to Java releases
        // local references. Without this line each result of 8 MB would stay reachable and the
        // Java heap would fill up.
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
            // Row i goes to position i * 1000 of the flat buffer, so row 3 fills elements 3000 to
            // 3999.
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

// The round trip's peer already copies in this one direction only, so it serves here unchanged.
void MatrixToCpp_peer(benchmark::State& state) { MatrixRoundTrip_peer(state); }
BENCHMARK(MatrixToCpp_peer)->Name("MatrixToCpp/peer")->Unit(benchmark::kMillisecond);

void MatrixToJava_ours(benchmark::State& state) {
    Array<double, 2> a(1000, 1000);
    a.fill(1.0);
    // The new matrix is released within the same statement, so its rows can be collected while the
    // loop goes on.
    for (auto _ : state) env->DeleteLocalRef(toJavaNew(env, a));
}
BENCHMARK(MatrixToJava_ours)->Name("MatrixToJava/ours")->Unit(benchmark::kMillisecond);

// 1000 new rows filled by bare region copies, in row order (no transposition).
void MatrixToJava_peer(benchmark::State& state) {
    std::vector<double> buf(1000 * 1000, 1.0);
    // "[D" is the JNI name of double[], the element type of the outer array. It is looked up once,
    // outside the timed loop.
    jclass rowClass = env->FindClass("[D");
    for (auto _ : state) {
        jobjectArray out = env->NewObjectArray(1000, rowClass, nullptr);
        for (jsize i = 0; i < 1000; ++i) {
            jdoubleArray row = env->NewDoubleArray(1000);
            env->SetDoubleArrayRegion(row, 0, 1000, buf.data() + static_cast<std::size_t>(i) * 1000);
            env->SetObjectArrayElement(out, i, row);
            // The row stays alive through the outer array; only the extra local reference is
            // dropped, which would otherwise add 1000 per iteration.
            env->DeleteLocalRef(row);
        }
        env->DeleteLocalRef(out);
    }
    env->DeleteLocalRef(rowClass);
}
BENCHMARK(MatrixToJava_peer)->Name("MatrixToJava/peer")->Unit(benchmark::kMillisecond);

jobject pointerObject(jfieldID* field) {
    // Both statics are set on the first call: the initialiser of obj also fills id. For this
    // reason id is declared first and is copied to the caller only after obj exists. Later calls
    // skip the initialiser and return the stored pair.
    static jfieldID id = nullptr;
    static jobject obj = [] {
        jobject p = tvbench::newCPointer();
        jclass cls = env->GetObjectClass(p);
        id = env->GetFieldID(cls, "peer", "J");
        env->SetLongField(p, id, 0x1234);
        env->DeleteLocalRef(cls);
        return p;
    }();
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

// These are 40,000,000 bytes, which make 610 full blocks of 65,536 bytes and a last one of 23,040.
constexpr int kInts = 10000000;
constexpr int kBlock = 64 * 1024;

using Ws = tvbench::Ws<qnbase::Serializable>;

// Gives 0, 7, 14 and so on, so that a lost or shifted block shows up in the comparison. The
// largest use, 25 * 10^6 ints, ends just below 175,000,000; from about 306 million elements on, i
// * 7 would overflow an int.
qnvec::Vector<int> ramp(int n) {
    qnvec::Vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i * 7;
    return v;
}

// Ints in place: the count as the one parameter, the ints as the one block.
class IntsInPlace : public qnbase::InPlaceSerializable {
public:
    // The raw stream methods stay empty because the content travels as parameters and blocks
    // instead.
    void serializeRaw(OSerialStream&, qnbase::Prop&) const override {}
    void deserializeRaw(ISerialStream&) override {}
    std::string getClassID() const override { return "BenchInts"; }
    void createParameters(qnvec::Vector<int>& params) const override { params.push_back(static_cast<int>(values.size())); }
    // The holder is given the vector's own memory, not a copy. The vector must therefore have its
    // final size before this call, and must not be resized while the holder is in use.
    void createBlocks(InPlaceSerDataHolder& holder) override {
        holder.addDataBlock(static_cast<int>(values.size() * sizeof(int)), values.data());
    }
    // Gives the receiving vector its length, so that createBlocks can offer room for the incoming
    // bytes. For 10^7 ints the parameters are just {10000000}; an empty list makes at(0) throw.
    void initFromParameters(const qnvec::Vector<int>& params) override {
        values.resize(static_cast<std::size_t>(params.at(0)));
    }
    qnvec::Vector<int> values;
};

// To Java in blocks and back, through the transfer methods of one kind.
template <auto Create, auto Init, auto Get, auto CreateIn, auto Put, auto Done>
void roundTrip(jobject source, jobject target) {
    // Each transfer starts with two fresh work spaces: out produces blocks from the source, in
    // consumes them into the target.
    Ws out, in;
    // The native methods are called directly as C functions, with a null pointer in the place
    // where the VM would pass the class.
    Create(env, nullptr, out.p, source);
    Init(env, nullptr, out.p);
    CreateIn(env, nullptr, in.p, target);
    // The number of blocks is not known here: the loop asks for one after another until an array
    // of length 0 marks the end.
    for (;;) {
        jbyteArray b = Get(env, nullptr, out.p, kBlock);
        const jsize n = env->GetArrayLength(b);
        // The empty end block is not passed on; the receiver learns of the end through Done.
        if (n > 0) Put(env, nullptr, in.p, b);
        // Comes before the exit test, so that the reference to the empty end block is released as
        // well.
        env->DeleteLocalRef(b);
        if (n == 0) break;
    }
    // Called once, after the last block has been handed over.
    Done(env, nullptr, in.p);
}

void VectorIntBlocks_ours(benchmark::State& state) {
    auto values = std::make_shared<qnvec::Vector<int>>(ramp(kInts));
    // The source shares the vector with values, which is needed again after the loop for the
    // comparison. The target starts as an empty VectorInt and is filled by the transfers.
    Ws source(std::make_shared<qnutil::VectorInt>(values));
    Ws target(std::make_shared<qnutil::VectorInt>());
    for (auto _ : state) {
        // The methods are template arguments, so the calls are bound at compile time and the
        // helper adds no indirect calls to the measurement.
        roundTrip<Java_com_tavrel_nativejni_BlockSerialization_createWS, Java_com_tavrel_nativejni_BlockSerialization_init,
                  Java_com_tavrel_nativejni_BlockSerialization_getBlock,
                  Java_com_tavrel_nativejni_BlockDeserialization_createWS,
                  Java_com_tavrel_nativejni_BlockDeserialization_putBlock,
                  Java_com_tavrel_nativejni_BlockDeserialization_done>(source.p, target.p);
        if (env->ExceptionCheck()) state.SkipWithError("transfer failed");
    }
    // The copy is checked once, outside the timed loop. The pointer is tested before it is
    // followed, and a mismatch turns the result into an error instead of a time.
    auto& back = qnjni::getWs<qnbase::Serializable, qnutil::VectorInt>(env, target.p);
    if (!back.values || *back.values != *values) state.SkipWithError("the copy differs");
    // The 40 MB are counted once per iteration although they cross to Java and back; the bare
    // copies count in the same way, so the rates compare.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kInts * 4);
}
BENCHMARK(VectorIntBlocks_ours)->Name("VectorIntBlocks/ours")->Unit(benchmark::kMillisecond);

// The same bytes out into new 64 KiB Java arrays and back into a native buffer.
void bareBlocks(benchmark::State& state) {
    qnvec::Vector<int> values = ramp(kInts);
    std::vector<char> back(values.size() * sizeof(int));
    const char* src = reinterpret_cast<const char*>(values.data());
    const jsize total = static_cast<jsize>(back.size());
    for (auto _ : state) {
        for (jsize at = 0; at < total; at += kBlock) {
            // Limits the last block to what is left: at offset 39,976,960 that is 23,040 bytes
            // instead of 65,536.
            const jsize n = std::min(kBlock, total - at);
            jbyteArray b = env->NewByteArray(n);
            env->SetByteArrayRegion(b, 0, n, reinterpret_cast<const jbyte*>(src + at));
            // The block is read back from the array just written, so each byte makes the same two
            // crossings as in the full transfer.
            env->GetByteArrayRegion(b, 0, n, reinterpret_cast<jbyte*>(back.data() + at));
            env->DeleteLocalRef(b);
        }
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kInts * 4);
}

void VectorIntBlocks_peer(benchmark::State& state) { bareBlocks(state); }
BENCHMARK(VectorIntBlocks_peer)->Name("VectorIntBlocks/peer")->Unit(benchmark::kMillisecond);

void VectorIntInPlace_ours(benchmark::State& state) {
    // The typed pointers to both objects are kept here, so the result can be compared after the
    // loop without reading it through the Java objects.
    auto ints = std::make_shared<IntsInPlace>();
    ints->values = ramp(kInts);
    auto copy = std::make_shared<IntsInPlace>();
    Ws source(ints);
    Ws target(copy);
    for (auto _ : state) {
        roundTrip<Java_com_tavrel_nativejni_InPlaceBlockSerialization_createWS,
                  Java_com_tavrel_nativejni_InPlaceBlockSerialization_init,
                  Java_com_tavrel_nativejni_InPlaceBlockSerialization_getBlock,
                  Java_com_tavrel_nativejni_InPlaceBlockDeserialization_createWS,
                  Java_com_tavrel_nativejni_InPlaceBlockDeserialization_putBlock,
                  Java_com_tavrel_nativejni_InPlaceBlockDeserialization_done>(source.p, target.p);
        if (env->ExceptionCheck()) state.SkipWithError("transfer failed");
    }
    if (copy->values != ints->values) state.SkipWithError("the copy differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kInts * 4);
}
BENCHMARK(VectorIntInPlace_ours)->Name("VectorIntInPlace/ours")->Unit(benchmark::kMillisecond);

void VectorIntInPlace_peer(benchmark::State& state) { bareBlocks(state); }
BENCHMARK(VectorIntInPlace_peer)->Name("VectorIntInPlace/peer")->Unit(benchmark::kMillisecond);

// A work space holding a VectorInt, for the method-call benchmarks.
jobject vectorWs() {
    // The work space is never deleted, so its destructor does not run when the program's static
    // objects are destroyed. All callers share the one Java object.
    static Ws* ws = new Ws(std::make_shared<qnutil::VectorInt>());
    return ws->p;
}

// What a use method costs besides its operation: the frame, a non-exclusive guard, a typed read.
__attribute__((noinline)) jint emptyMethod(JNIEnv* e, jobject ws) {
    return qnjni::frame(e, QN_HERE, "Out_of_memory_bench", "Internal_error_bench", [&] {
        // The guard lives until the lambda returns, so both its construction and its destruction
        // are part of the measured cost.
        qnbase::QnJCall guard(e, false, "jnibridge_bench", __LINE__);
        return static_cast<jint>(qnjni::getWs<qnbase::Serializable, qnutil::VectorInt>(e, ws).values ? 1 : 0);
    });
}

// Kept out of line like emptyMethod, so that both sides pay for one real call and the difference
// lies in what happens inside.
__attribute__((noinline)) jint bareMethod(JNIEnv* e, jobject ws, jfieldID id) {
    return e->GetLongField(ws, id) != 0 ? 1 : 0;
}

void EmptyMethod_ours(benchmark::State& state) {
    jobject ws = vectorWs();
    for (auto _ : state) benchmark::DoNotOptimize(emptyMethod(env, ws));
}
BENCHMARK(EmptyMethod_ours)->Name("EmptyMethod/ours");

void EmptyMethod_peer(benchmark::State& state) {
    jobject ws = vectorWs();
    jclass cls = env->GetObjectClass(ws);
    jfieldID id = env->GetFieldID(cls, "peer", "J");
    // The field ID outlives this local reference: it stays valid while the class is loaded, and
    // the object in ws keeps it loaded.
    env->DeleteLocalRef(cls);
    for (auto _ : state) benchmark::DoNotOptimize(bareMethod(env, ws, id));
}
BENCHMARK(EmptyMethod_peer)->Name("EmptyMethod/peer");

// The typed read against the untyped one it stands on: the tag check.
void TypedRead_ours(benchmark::State& state) {
    jobject ws = vectorWs();
    // Taking the address keeps the read from being optimised away without copying the object it
    // refers to.
    for (auto _ : state) benchmark::DoNotOptimize(&qnjni::getWs<qnbase::Serializable>(env, ws));
}
BENCHMARK(TypedRead_ours)->Name("TypedRead/ours");

void TypedRead_peer(benchmark::State& state) {
    jobject ws = vectorWs();
    for (auto _ : state) benchmark::DoNotOptimize(qnbase::getWsPtr(env, ws));
}
BENCHMARK(TypedRead_peer)->Name("TypedRead/peer");

// A binary native file of 100 MB: one VectorInt of 25 * 10^6 ints.
const std::string& bigFile() {
    // The file is written on the first call. Both load benchmarks ask for the path before their
    // timed loop, so the saving is not measured, and the second one finds the file already there.
    // The main function removes it under the same name.
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "jnibridge_bench.kvnbin").string();
        auto values = std::make_shared<qnvec::Vector<int>>(ramp(25000000));
        qnbase::SerializablePtrVector objects{std::make_shared<qnutil::VectorInt>(values)};
        qnbase::WideStringVector tags{u"big"};
        qnbase::FileHandler handler(std::u16string(p.begin(), p.end()));
        qnutil::RunInfo info;
        qnbase::Prop prop;
        handler.save(info, objects, tags, prop);
        return p;
    }();
    return path;
}

// Returns a local reference, which the caller has to delete.
jstring javaString(const std::string& s) { return env->NewStringUTF(s.c_str()); }

void LoadFile_ours(benchmark::State& state) {
    jstring path = javaString(bigFile());
    jclass fis = env->FindClass("java/io/FileInputStream");
    jclass ql = env->FindClass("com/tavrel/nativejni/QnLoad");
    // The IDs are looked up once before the loop. The signature picks the constructor that takes a
    // file name as a String.
    jmethodID openFile = env->GetMethodID(fis, "<init>", "(Ljava/lang/String;)V");
    jmethodID close = env->GetMethodID(fis, "close", "()V");
    jmethodID wrap = env->GetMethodID(ql, "<init>", "(Ljava/io/InputStream;)V");
    jobject noRun = tvbench::newCPointer();
    for (auto _ : state) {
        Ws ws;
        // Opening the Java stream and wrapping it is part of the timed work. The file's bytes then
        // reach the native loader through this wrapper, since createQnLoad2 is given no path.
        jobject in = env->NewObject(fis, openFile, path);
        jobject stream = env->NewObject(ql, wrap, in);
        Java_com_tavrel_nativejni_QnLoad_createQnLoad2(env, nullptr, ws.p);
        // The wrapper is passed as the Java object the method is called on; the peer passes null
        // there, having named the file in createQnLoad.
        Java_com_tavrel_nativejni_QnLoad_doLoad(env, stream, ws.p, nullptr, noRun);
        if (env->ExceptionCheck()) state.SkipWithError("load failed");
        // Closes the file in each iteration instead of leaving open handles until the garbage
        // collector finds the streams.
        env->CallVoidMethod(in, close);
        env->DeleteLocalRef(stream);
        env->DeleteLocalRef(in);
    }
    env->DeleteGlobalRef(noRun);
    env->DeleteLocalRef(ql);
    env->DeleteLocalRef(fis);
    env->DeleteLocalRef(path);
}
BENCHMARK(LoadFile_ours)->Name("LoadFile/ours")->Unit(benchmark::kMillisecond);

void LoadFile_peer(benchmark::State& state) {
    jstring path = javaString(bigFile());
    jobject noRun = tvbench::newCPointer();
    for (auto _ : state) {
        Ws ws;
        // Here the path is handed over at creation, so the load needs no Java stream.
        Java_com_tavrel_nativejni_QnLoad_createQnLoad(env, nullptr, ws.p, path);
        Java_com_tavrel_nativejni_QnLoad_doLoad(env, nullptr, ws.p, nullptr, noRun);
        if (env->ExceptionCheck()) state.SkipWithError("load failed");
    }
    env->DeleteGlobalRef(noRun);
    env->DeleteLocalRef(path);
}
BENCHMARK(LoadFile_peer)->Name("LoadFile/peer")->Unit(benchmark::kMillisecond);

// invert of a 500 x 500 matrix from Java: the whole method, and its conversions alone (the
// matrix in, the result out); their ratio is the share of the time spent converting.
jobjectArray matrix500(bool identity) {
    Array<double, 2> a(500, 500);
    // The test matrix has 500 on the diagonal and 1 / (1 + i + j) elsewhere, which is at most 1 /
    // 2. The other entries of a row thus add up to less than 499 / 2 = 249.5, below the diagonal,
    // so the matrix is certain to have an inverse.
    for (std::uint64_t j = 0; j < 500; ++j)
        for (std::uint64_t i = 0; i < 500; ++i) a(i, j) = identity ? (i == j) : (i == j ? 500.0 : 1.0 / (1 + i + j));
    jobjectArray local = toJavaNew(env, a);
    auto global = static_cast<jobjectArray>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

void Invert500_whole(benchmark::State& state) {
    // Both arrays are made before the loop and reused, so creating Java arrays is not part of the
    // time. They are global references of this run and are deleted at its end.
    jobjectArray a = matrix500(false), inverse = matrix500(true);
    for (auto _ : state) Java_com_tavrel_nativejni_util_NativeUtilJNI_invert(env, nullptr, a, inverse);
    env->DeleteGlobalRef(a);
    env->DeleteGlobalRef(inverse);
}
BENCHMARK(Invert500_whole)->Name("Invert500/whole")->Unit(benchmark::kMillisecond);

void Invert500_converting(benchmark::State& state) {
    jobjectArray a = matrix500(false), inverse = matrix500(true);
    Array<double, 2> m;
    // No inverse is computed: the matrix read from a is written straight into the other array,
    // which has the same 500 x 500 shape.
    for (auto _ : state) {
        toCpp(env, a, m);
        toJavaExisting(env, m, inverse);
    }
    env->DeleteGlobalRef(a);
    env->DeleteGlobalRef(inverse);
}
BENCHMARK(Invert500_converting)->Name("Invert500/converting")->Unit(benchmark::kMillisecond);

// externalMethodCall with an int[10^6] (kind 9) and a double[1000][1000] (kind 16) passed to
// libc's labs, which reads neither, against bare region copies of both in and out.
jobject externalWs() {
    static jobject ws = [] {
        jclass cls = env->FindClass("com/tavrel/nativejni/CPointer");
        // AllocObject runs no constructor, so the fields of the object start at zero and initWS is
        // what prepares it for use.
        jobject local = env->AllocObject(cls);
        jstring path = env->NewStringUTF("libc.so.6");
        Java_com_tavrel_nativejni_util_ExternalCall_initWS(env, nullptr, local, path);
        // The global reference names the same Java object, so what initWS stored in it stays
        // available after the local reference is gone.
        jobject global = env->NewGlobalRef(local);
        env->DeleteLocalRef(path);
        env->DeleteLocalRef(local);
        env->DeleteLocalRef(cls);
        return global;
    }();
    return ws;
}

// A new Java int array is filled with zeros by the VM, so no values need to be written before it
// is shared.
jintArray bigInts() {
    static jintArray a = [] {
        jintArray local = env->NewIntArray(1000000);
        auto global = static_cast<jintArray>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        return global;
    }();
    return a;
}

void ExternalCallArrays_ours(benchmark::State& state) {
    jobject ws = externalWs();
    jstring name = env->NewStringUTF("labs");
    jclass objectClass = env->FindClass("java/lang/Object");
    jintArray kinds = env->NewIntArray(1);
    jobjectArray args = env->NewObjectArray(1, objectClass, nullptr);
    // The benchmark argument is the kind itself: 9 selects the int array and 16 the matrix. The
    // one entry of kinds describes the one entry of args.
    const jint kind = state.range(0);
    env->SetIntArrayRegion(kinds, 0, 1, &kind);
    // The cast gives both branches a common type, because the two array types do not convert to
    // each other. Only a reference is stored, so the big array is not copied here.
    env->SetObjectArrayElement(args, 0, kind == 9 ? static_cast<jobject>(bigInts()) : bigMatrix());
    for (auto _ : state)
        benchmark::DoNotOptimize(Java_com_tavrel_nativejni_util_ExternalCall_externalMethodCall(
            env, nullptr, ws, name, JNI_FALSE, kinds, nullptr, nullptr, args));
    env->DeleteLocalRef(args);
    env->DeleteLocalRef(kinds);
    env->DeleteLocalRef(objectClass);
    env->DeleteLocalRef(name);
}
BENCHMARK(ExternalCallArrays_ours)->Name("ExternalCallArrays/ours")->Arg(9)->Arg(16)->Unit(benchmark::kMillisecond);

void ExternalCallArrays_peer(benchmark::State& state) {
    const bool ints = state.range(0) == 9;
    for (auto _ : state) {
        if (ints) {
            // The buffer is allocated anew per iteration, so the cost of getting and clearing
            // native memory is included along with the two copies.
            std::vector<jint> buf(1000000);
            env->GetIntArrayRegion(bigInts(), 0, 1000000, buf.data());
            benchmark::DoNotOptimize(buf.data());
            env->SetIntArrayRegion(bigInts(), 0, 1000000, buf.data());
        } else {
            jobjectArray m = bigMatrix();
            // Each row gets a vector of its own, so the matrix case also pays for 1000 separate
            // allocations.
            std::vector<std::vector<double>> rows(1000, std::vector<double>(1000));
            for (jsize r = 0; r < 1000; ++r) {
                auto row = static_cast<jdoubleArray>(env->GetObjectArrayElement(m, r));
                env->GetDoubleArrayRegion(row, 0, 1000, rows[r].data());
                env->DeleteLocalRef(row);
            }
            benchmark::DoNotOptimize(rows.data());
            // The rows are fetched a second time, since their references were dropped after
            // reading. The values written back are the ones just read, which leaves the shared
            // matrix unchanged for the other benchmarks.
            for (jsize r = 0; r < 1000; ++r) {
                auto row = static_cast<jdoubleArray>(env->GetObjectArrayElement(m, r));
                env->SetDoubleArrayRegion(row, 0, 1000, rows[r].data());
                env->DeleteLocalRef(row);
            }
        }
    }
}
BENCHMARK(ExternalCallArrays_peer)->Name("ExternalCallArrays/peer")->Arg(9)->Arg(16)->Unit(benchmark::kMillisecond);

bool startVm() {
    // Sets the shared env that the benchmarks use, so it has to succeed before any of them runs.
    if (!tvbench::startJavaVm(tvbench::vm, env, {std::string("-Djava.class.path=") + TV_JAVA_JAR})) return false;
    Java_com_tavrel_nativejni_QnNativeUtil_initNativeTAVREL(env, nullptr);
    // A Java exception left pending by the initialisation counts as a failed start.
    return !env->ExceptionCheck();
}

}  // namespace

// Starts the VM, runs the benchmarks and removes the temporary file. A JNIEnv is valid only on its
// own thread, so the benchmark bodies have to run on the thread that started the VM.
int main(int argc, char** argv) {
    if (!startVm()) {
        std::fprintf(stderr, "cannot start the Java VM\n");
        return 1;
    }
    int rc = tvbench::runWithRatios(argc, argv);
    std::error_code ignored;
    // The error code version does not throw, so it does not matter if the file was never written,
    // for example because the load benchmarks were filtered out.
    std::filesystem::remove(std::filesystem::temp_directory_path() / "jnibridge_bench.kvnbin", ignored);
    return rc;
}
