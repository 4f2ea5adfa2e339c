// Natives of the optics makers' Java tests: result data of the wavefront and spot fixtures,
// the wavefront's coefficients, injected failures of the tvpost stand-in and the log's numbers
// of native objects.
#include "com_tavrel_nativejni_post_PostOpticsFixtures.h"

#include <memory>
#include <string>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "opticsfixtures.h"
#include "postdata.h"
#include "postjni.h"
#include "qnjstring.h"
#include "standinrecorder.h"
#include "tvpost.h"
#include "wsbox.h"

namespace {

using Rec = standin::StandInRecorder;

Rec& rec() { return qnpost::standin::recorder(); }

template <class F>
auto body(JNIEnv* env, F&& f) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", std::forward<F>(f));
}

std::string tag(const void* p) {
    Rec::Args a(rec());
    a.addObject(p);
    return a.take();
}

}  // namespace

#define QN_FIX(name) Java_com_tavrel_nativejni_post_PostOpticsFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_FIX(wavefront)(JNIEnv* env, jclass, jobject ws, jint n) {
    body(env, [&] { qnjni::createWs<qnbase::Serializable>(env, ws, opticsfix::wavefrontData(n)); });
}

JNIEXPORT void JNICALL QN_FIX(spots)(JNIEnv* env, jclass, jobject ws) {
    body(env, [&] { qnjni::createWs<qnbase::Serializable>(env, ws, opticsfix::spotData()); });
}

JNIEXPORT jdoubleArray JNICALL QN_FIX(wavefrontCoeffs)(JNIEnv* env, jclass) {
    return body(env, [&] { return toJavaNew(env, opticsfix::wavefrontCoeffs()); });
}

JNIEXPORT void JNICALL QN_FIX(fail)(JNIEnv* env, jclass, jstring op, jint kind, jstring text) {
    body(env, [&] {
        rec().fail(qnbase::jStr2CppStr(env, op), static_cast<Rec::Failure>(kind), qnbase::jStr2CppStr(env, text));
    });
}

JNIEXPORT jstring JNICALL QN_FIX(dataTag)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] { return toJavaNew(env, tag(&qnjni::getWs<qnbase::Serializable, PostData>(env, ws))); });
}

JNIEXPORT jstring JNICALL QN_FIX(aberrationTag)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] { return toJavaNew(env, tag(&qnjni::getWs<PostAberrationMaker>(env, ws))); });
}

JNIEXPORT jstring JNICALL QN_FIX(spotTag)(JNIEnv* env, jclass, jobject ws) {
    return body(env, [&] { return toJavaNew(env, tag(&qnjni::getWs<PostSpotDiagramMaker>(env, ws))); });
}

}  // extern "C"
