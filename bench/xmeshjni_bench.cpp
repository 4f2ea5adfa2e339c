// The extended mesh's Java methods, called as the VM calls them in a Java VM of this program,
// with the stand-in's logging off: a shared-guard and an exclusive-guard getter against an
// empty method through the frame, a shared guard and a typed read; shared calls from 8
// threads on 8 extended meshes against the same calls on one thread; 10^4 geometry tags to
// an Object[] against bare JNI building it; a logged call against the same call unlogged.
#include <jni.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "benchvm.h"
#include "com_tavrel_nativejni_QnNativeUtil.h"
#include "com_tavrel_nativejni_xmesh_Xmesh.h"
#include "jniframe.h"
#include "qnjcall.h"
#include "qnjutil.h"
#include "standinrecorder.h"
#include "wsbox.h"
#include "xmesh.h"

namespace {

JavaVM* vm = nullptr;
JNIEnv* env = nullptr;

jobject newXmesh(JNIEnv* e) {
    jclass cls = e->FindClass("com/tavrel/nativejni/CPointer");
    jobject local = e->AllocObject(cls);
    Java_com_tavrel_nativejni_xmesh_Xmesh_createEmptyXmesh(e, nullptr, local);
    jobject global = e->NewGlobalRef(local);
    e->DeleteLocalRef(local);
    e->DeleteLocalRef(cls);
    return global;
}

jobject xmeshWs() {
    static jobject ws = newXmesh(env);
    return ws;
}

// The cost of a method besides its operation: the frame, a shared guard, a typed read.
__attribute__((noinline)) jint emptyMethod(JNIEnv* e, jobject ws) {
    return qnjni::frame(e, QN_HERE, "Out_of_memory_bench", "Internal_error_bench", [&] {
        qnbase::QnJCall guard(e, false, "xmeshjni_bench", __LINE__);
        return static_cast<jint>(&qnjni::getWs<qnbase::Serializable, Xmesh>(e, ws) != nullptr);
    });
}

void GetNDofs_ours(benchmark::State& state) {
    jobject ws = xmeshWs();
    for (auto _ : state) benchmark::DoNotOptimize(Java_com_tavrel_nativejni_xmesh_Xmesh_getNDofs(env, nullptr, ws, 1));
}
BENCHMARK(GetNDofs_ours)->Name("GetNDofs/ours");

void GetNDofs_peer(benchmark::State& state) {
    jobject ws = xmeshWs();
    for (auto _ : state) benchmark::DoNotOptimize(emptyMethod(env, ws));
}
BENCHMARK(GetNDofs_peer)->Name("GetNDofs/peer");

void GetDofVersion_ours(benchmark::State& state) {
    jobject ws = xmeshWs();
    for (auto _ : state) benchmark::DoNotOptimize(Java_com_tavrel_nativejni_xmesh_Xmesh_getDofVersion(env, nullptr, ws));
}
BENCHMARK(GetDofVersion_ours)->Name("GetDofVersion/ours");

void GetDofVersion_peer(benchmark::State& state) {
    jobject ws = xmeshWs();
    for (auto _ : state) benchmark::DoNotOptimize(emptyMethod(env, ws));
}
BENCHMARK(GetDofVersion_peer)->Name("GetDofVersion/peer");

constexpr int kCalls = 1 << 21;

void sharedCalls(JNIEnv* e, jobject ws, int n) {
    for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(Java_com_tavrel_nativejni_xmesh_Xmesh_getNDofs(e, nullptr, ws, i));
}

// kCalls shared calls split over 8 threads, each on an extended mesh of its own.
void SharedCalls8_ours(benchmark::State& state) {
    static std::vector<jobject> meshes = [] {
        std::vector<jobject> m;
        for (int i = 0; i < 8; ++i) m.push_back(newXmesh(env));
        return m;
    }();
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (int t = 0; t < 8; ++t) {
            pool.emplace_back([t] {
                JNIEnv* e = nullptr;
                vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
                sharedCalls(e, meshes[static_cast<std::size_t>(t)], kCalls / 8);
                vm->DetachCurrentThread();
            });
        }
        for (auto& t : pool) t.join();
    }
}
BENCHMARK(SharedCalls8_ours)->Name("SharedCalls8/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void SharedCalls8_peer(benchmark::State& state) {
    jobject ws = xmeshWs();
    for (auto _ : state) sharedCalls(env, ws, kCalls);
}
BENCHMARK(SharedCalls8_peer)->Name("SharedCalls8/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kTags = 10000;

jobject taggedWs() {
    static jobject ws = [] {
        jobject w = newXmesh(env);
        Xmesh& x = qnjni::getWs<qnbase::Serializable, Xmesh>(env, w);
        for (int i = 0; i < kTags; ++i) x.addUndefGeomTag(i, {1000000 + i, "geometry" + std::to_string(i)});
        return w;
    }();
    return ws;
}

void GetGeomTagPairs_ours(benchmark::State& state) {
    jobject ws = taggedWs();
    for (auto _ : state) {
        jobjectArray a = Java_com_tavrel_nativejni_xmesh_Xmesh_getGeomTagPairs(env, nullptr, ws);
        env->DeleteLocalRef(a);
    }
}
BENCHMARK(GetGeomTagPairs_ours)->Name("GetGeomTagPairs/ours")->Unit(benchmark::kMillisecond);

// The same Object[] built by bare JNI calls from the tags already in native strings.
void GetGeomTagPairs_peer(benchmark::State& state) {
    std::vector<std::pair<std::string, jlong>> tags;
    for (int i = 0; i < kTags; ++i) tags.emplace_back("geometry" + std::to_string(i), 1000000 + i);
    jclass objectClass = env->FindClass("java/lang/Object");
    jclass longClass = env->FindClass("java/lang/Long");
    jmethodID make = env->GetMethodID(longClass, "<init>", "(J)V");
    for (auto _ : state) {
        jobjectArray a = env->NewObjectArray(2 * kTags, objectClass, nullptr);
        jsize i = 0;
        for (const auto& [tag, id] : tags) {
            jstring s = env->NewStringUTF(tag.c_str());
            env->SetObjectArrayElement(a, i++, s);
            env->DeleteLocalRef(s);
            jobject l = env->NewObject(longClass, make, id);
            env->SetObjectArrayElement(a, i++, l);
            env->DeleteLocalRef(l);
        }
        env->DeleteLocalRef(a);
    }
    env->DeleteLocalRef(objectClass);
    env->DeleteLocalRef(longClass);
}
BENCHMARK(GetGeomTagPairs_peer)->Name("GetGeomTagPairs/peer")->Unit(benchmark::kMillisecond);

// A logged call against the same call with logging off ("peer"), the log emptied after.
void LoggedCall_ours(benchmark::State& state) {
    jobject ws = xmeshWs();
    xmesh::standin::recorder().setLogging(true);
    for (auto _ : state) benchmark::DoNotOptimize(Java_com_tavrel_nativejni_xmesh_Xmesh_getNDofs(env, nullptr, ws, 1));
    xmesh::standin::recorder().reset();
    xmesh::standin::recorder().setLogging(false);
}
BENCHMARK(LoggedCall_ours)->Name("LoggedCall/ours")->Iterations(200000);

void LoggedCall_peer(benchmark::State& state) {
    jobject ws = xmeshWs();
    for (auto _ : state) benchmark::DoNotOptimize(Java_com_tavrel_nativejni_xmesh_Xmesh_getNDofs(env, nullptr, ws, 1));
}
BENCHMARK(LoggedCall_peer)->Name("LoggedCall/peer")->Iterations(200000);

bool startVm() {
    if (!tvbench::startJavaVm(vm, env, {std::string("-Djava.class.path=") + TV_JAVA_JAR})) return false;
    Java_com_tavrel_nativejni_QnNativeUtil_initNativeTAVREL(env, nullptr);
    if (env->ExceptionCheck()) return false;
    xmesh::standin::recorder().setLogging(false);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return tvbench::runInJavaVm(argc, argv, startVm);
}
