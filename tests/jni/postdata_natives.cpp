// Natives of the result-data tests: the stand-in recorder's log and scripts, the members of
// PostData that Java cannot set, and looks into boxes.
#include "com_tavrel_nativejni_post_PostDataFixtures.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "postdata.h"
#include "qnjstring.h"
#include "recorder_natives.h"
#include "standinrecorder.h"
#include "wsbox.h"
#include "xmesh.h"

namespace {

using Rec = standin::StandInRecorder;

Rec& rec() {
    return xmesh::standin::recorder();
}

template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

PostData& postOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, PostData>(env, ws);
}

std::string op(JNIEnv* env, jstring s) {
    return qnbase::jStr2CppStr(env, s);
}

}  // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_post_PostDataFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(reset)(JNIEnv* env, jclass) {
    body(env, [&] { rec().reset(); });
}

JNIEXPORT jobjectArray JNICALL QN_FIX(log)(JNIEnv* env, jclass) {
    return body(env, [&] {
        return toJavaNew(env, recnatives::log(rec()));
    });
}

// Entry i's flags: "g" guarded, "l" locked, "r" runnable, in this order, "-" for none.
JNIEXPORT jobjectArray JNICALL QN_FIX(flags)(JNIEnv* env, jclass) {
    return body(env, [&] {
        return toJavaNew(env, recnatives::flags(rec()));
    });
}

JNIEXPORT void JNICALL QN_FIX(latch)(JNIEnv* env, jclass, jstring o) {
    body(env, [&] { rec().latch(op(env, o)); });
}

JNIEXPORT void JNICALL QN_FIX(release)(JNIEnv* env, jclass, jstring o) {
    body(env, [&] { rec().release(op(env, o)); });
}

JNIEXPORT jboolean JNICALL QN_FIX(awaitLatched)(JNIEnv* env, jclass, jstring o, jint n, jint ms) {
    return body(env, [&]() -> jboolean { return rec().waitLatched(op(env, o), n, std::chrono::milliseconds(ms)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptSize)(JNIEnv* env, jclass, jstring o, jlong v) {
    body(env, [&] { rec().script(op(env, o), static_cast<std::uint64_t>(v)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptInt)(JNIEnv* env, jclass, jstring o, jint v) {
    body(env, [&] { rec().script(op(env, o), static_cast<int>(v)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptDouble)(JNIEnv* env, jclass, jstring o, jdouble v) {
    body(env, [&] { rec().script(op(env, o), static_cast<double>(v)); });
}

JNIEXPORT void JNICALL QN_FIX(scriptBool)(JNIEnv* env, jclass, jstring o, jboolean v) {
    body(env, [&] { rec().script(op(env, o), v != 0); });
}

JNIEXPORT void JNICALL QN_FIX(scriptDoubles)(JNIEnv* env, jclass, jstring o, jdoubleArray v) {
    body(env, [&] {
        PostData::DoubleVec d;
        toCpp(env, v, d);
        rec().script(op(env, o), d);
    });
}

JNIEXPORT void JNICALL QN_FIX(fail)(JNIEnv* env, jclass, jstring o, jint kind, jstring text) {
    body(env, [&] { rec().fail(op(env, o), static_cast<Rec::Failure>(kind), op(env, text)); });
}

JNIEXPORT void JNICALL QN_FIX(setCounts)(JNIEnv* env, jclass, jobject ws, jint sdim, jint nPoints, jint nPointsD,
                                         jint nData, jint nElemsT, jint nRowsT, jint nGroups) {
    body(env, [&] { postOf(env, ws).setCounts(sdim, nPoints, nPointsD, nData, nElemsT, nRowsT, nGroups); });
}

JNIEXPORT void JNICALL QN_FIX(setDescription)(JNIEnv* env, jclass, jobject ws, jbyteArray text) {
    body(env, [&] {
        qnvec::Vector<std::int8_t> bytes;
        toCpp(env, text, bytes);
        postOf(env, ws).setDescription(std::string(bytes.begin(), bytes.end()));
    });
}

JNIEXPORT void JNICALL QN_FIX(setElind)(JNIEnv* env, jclass, jobject ws, jintArray elind) {
    body(env, [&] {
        PostData::IntVec v;
        toCpp(env, elind, v);
        postOf(env, ws).getElind() = v;
    });
}

JNIEXPORT void JNICALL QN_FIX(setParticles)(JNIEnv* env, jclass, jobject ws, jdoubleArray time, jobjectArray vel,
                                            jdouble hstart, jdouble hmax, jdouble tend, jint maxsteps,
                                            jintArray still) {
    body(env, [&] {
        PostData& p = postOf(env, ws);
        toCpp(env, time, p.parttime);
        toCpp(env, vel, p.partvel);
        p.parthstart = hstart;
        p.parthmax = hmax;
        p.parttend = tend;
        p.partmaxsteps = maxsteps;
        toCpp(env, still, p.partstill);
    });
}

JNIEXPORT jstring JNICALL QN_FIX(objectTag)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] {
        Rec::Args a(rec());
        a.addObject(&postOf(env, ws));
        return toJavaNew(env, a.take());
    });
}

JNIEXPORT void JNICALL QN_FIX(makeXmeshBox)(JNIEnv* env, jclass, jobject ws) {
    body(env, [&] { qnjni::createWs<qnbase::Serializable>(env, ws, std::make_shared<Xmesh>()); });
}

JNIEXPORT jlong JNICALL QN_FIX(useCount)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] {
        return static_cast<jlong>(qnjni::getWsBox<qnbase::Serializable>(env, ws).object().use_count());
    });
}

JNIEXPORT jboolean JNICALL QN_FIX(sameObject)(JNIEnv* env, jclass, jobject a, jobject b) {
    return body(env, [&]() -> jboolean {
        return qnjni::getWsBox<qnbase::Serializable>(env, a).object() ==
               qnjni::getWsBox<qnbase::Serializable>(env, b).object();
    });
}

}  // extern "C"
