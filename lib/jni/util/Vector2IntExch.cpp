// Java methods of util Vector2IntExch: rows of ints of different lengths, owned or laid over a
// mesh's domain references.
#include "com_tavrel_nativejni_util_Vector2IntExch.h"

#include "jaggedexch.h"
#include "jniframe.h"

#define QN_V2_EXCH(name) Java_com_tavrel_nativejni_util_Vector2IntExch_##name

namespace {

using Body = qnexch::Jagged<qnexch::Vector2IntExchWs, int>;

}  // namespace

extern "C" {

JNIEXPORT void JNICALL QN_V2_EXCH(initWSDims)(JNIEnv* env, jclass, jobject ws, jintArray sizes) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { Body::initWSDims(QN_SRC, env, ws, sizes); });
}

JNIEXPORT void JNICALL QN_V2_EXCH(initWSMesh)(JNIEnv* env, jclass, jobject ws, jobject mesh, jstring what) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                 [&] { Body::initWSMesh<&Mesh::getAllGeomDomRef>(QN_SRC, env, ws, mesh, what, "dom"); });
}

JNIEXPORT void JNICALL QN_V2_EXCH(cleanupWS)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jint JNICALL QN_V2_EXCH(getSize)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { return Body::getSize(QN_SRC, env, ws, i); });
}

JNIEXPORT jintArray JNICALL QN_V2_EXCH(getArr)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { return Body::getArr(QN_SRC, env, ws, i); });
}

JNIEXPORT jdouble JNICALL QN_V2_EXCH(getAdr)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { return Body::getAdr(QN_SRC, env, ws, i); });
}

JNIEXPORT void JNICALL QN_V2_EXCH(setArr)(JNIEnv* env, jclass, jobject ws, jint i, jintArray values) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { Body::setArr(QN_SRC, env, ws, i, values); });
}

JNIEXPORT void JNICALL QN_V2_EXCH(toProp)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        qnbase::Prop& list = qnexch::listOf(env, prop);
        list.set(qnexch::narrow(env, name), Body::Rows(Body::rowsOf(env, ws)));
    });
}

}  // extern "C"
