// Java methods of util VMatrixExch: a list of dense matrices of the array library, moved in
// bulk and in 1-based blocks.
#include "com_tavrel_nativejni_util_VMatrixExch.h"

#include "jniframe.h"
#include "matrixexch.h"

#define QN_VMATRIX_EXCH(name) Java_com_tavrel_nativejni_util_VMatrixExch_##name

namespace {

using qnexch::VMatrixExchWs;

boost::any& valueOf(JNIEnv* env, jobject ws) {
    return qnexch::wsOf<VMatrixExchWs>(env, ws).value;
}

// Matrix i's run; the array library checks i.
qnexch::Run runOf(JNIEnv* env, jobject ws, jint i) {
    boost::any& v = valueOf(env, ws);
    return qnexch::runOf(qnarray::getVMatrixAdr(env, v, i), qnarray::getVMatrixNumel(v, i));
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL QN_VMATRIX_EXCH(initWSLen)(JNIEnv* env, jclass, jobject ws, jint a, jint b) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        boost::any made;
        qnarray::setVMatrixLen(env, made, a, b);
        qnexch::storeBoxed<VMatrixExchWs>(env, ws, made);
    });
}

JNIEXPORT void JNICALL QN_VMATRIX_EXCH(initWSProp)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                 [&] { qnexch::storeBoxed<VMatrixExchWs>(env, ws, qnexch::valueOf(env, prop, name)); });
}

JNIEXPORT void JNICALL QN_VMATRIX_EXCH(cleanupWS)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL QN_VMATRIX_EXCH(toProp)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        qnbase::Prop& list = qnexch::listOf(env, prop);
        list.set(qnexch::narrow(env, name), valueOf(env, ws));
    });
}

JNIEXPORT jint JNICALL QN_VMATRIX_EXCH(getLen)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&]() -> jint { return qnarray::getVMatrixLen(env, valueOf(env, ws)); });
}

JNIEXPORT jintArray JNICALL QN_VMATRIX_EXCH(getDim)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&] { return qnarray::getVMatrixDim(env, valueOf(env, ws), i); });
}

JNIEXPORT void JNICALL QN_VMATRIX_EXCH(setDim)(JNIEnv* env, jclass, jobject ws, jintArray dims, jboolean flag,
                                               jint i) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                 [&] { qnarray::setVMatrixDim(env, valueOf(env, ws), dims, flag == JNI_TRUE, i); });
}

JNIEXPORT jboolean JNICALL QN_VMATRIX_EXCH(isReal)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&]() -> jboolean {
        return qnarray::isVMatrixReal(env, valueOf(env, ws), i) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jdouble JNICALL QN_VMATRIX_EXCH(getAdr)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&] { return qnarray::getVMatrixAdr(env, valueOf(env, ws), i); });
}

JNIEXPORT void JNICALL QN_VMATRIX_EXCH(getVal)(JNIEnv* env, jclass, jobject ws, jdoubleArray out, jint i) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnexch::getValues(QN_SRC, env, runOf(env, ws, i), out, 1); });
}

JNIEXPORT void JNICALL QN_VMATRIX_EXCH(getValBlock)(JNIEnv* env, jclass, jobject ws, jdoubleArray out, jint i,
                                                    jint pos) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                 [&] { qnexch::getValues(QN_SRC, env, runOf(env, ws, i), out, pos); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_VMatrixExch_setVal__Lcom_tavrel_nativejni_CPointer_2_3DI(
    JNIEnv* env, jclass, jobject ws, jdoubleArray in, jint i) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnexch::setValues(QN_SRC, env, runOf(env, ws, i), in, 1); });
}

// count values from the start of the MatrixExch src to the start of matrix i.
JNIEXPORT void JNICALL
Java_com_tavrel_nativejni_util_VMatrixExch_setVal__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2II(
    JNIEnv* env, jclass, jobject ws, jobject src, jint i, jint count) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        boost::any& from = qnexch::wsOf<qnexch::MatrixExchWs>(env, src).value;
        qnexch::copyValues(QN_SRC, runOf(env, ws, i),
                           qnexch::runOf(qnarray::getMatrixAdr(env, from), qnarray::getMatrixNumel(from)), count);
    });
}

}  // extern "C"
