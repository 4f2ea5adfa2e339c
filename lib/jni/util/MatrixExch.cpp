// Java methods of util MatrixExch: a dense matrix of the array library, moved in bulk and in
// 1-based blocks.
#include "com_tavrel_nativejni_util_MatrixExch.h"

#include "jniframe.h"
#include "matrixexch.h"

// Keeps a matrix in a Java work space and moves its values to and from Java arrays. initWSDim
// makes a matrix from dimensions, initWSProp takes one from a property list, and either must run
// before the rest. The transfers all go through runOf, which describes the boxed matrix as an
// address and a number of values, and toProp puts the matrix into a property list.
#define QN_MATRIX_EXCH(name) Java_com_tavrel_nativejni_util_MatrixExch_##name

namespace {

using qnexch::MatrixExchWs;

// A reference into the box, not a copy, so what the setters write through it is seen by later
// reads. It must not outlive the box.
boost::any& valueOf(JNIEnv* env, jobject ws) {
    return qnexch::wsOf<MatrixExchWs>(env, ws).value;
}

qnexch::Run runOf(JNIEnv* env, jobject ws) {
    boost::any& v = valueOf(env, ws);
    // Address and count are fetched anew for each transfer and never stored, so they belong to the
    // matrix that is in the box at that moment.
    return qnexch::runOf(qnarray::getMatrixAdr(env, v), qnarray::getMatrixNumel(v));
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL QN_MATRIX_EXCH(initWSDim)(JNIEnv* env, jclass, jobject ws, jintArray dims, jboolean flag) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        boost::any made;
        // Works on a local value, so dimensions that are refused leave the box of ws unchanged.
        qnarray::setMatrixDim(env, made, dims, flag == JNI_TRUE);
        qnexch::storeBoxed<MatrixExchWs>(env, ws, made);
    });
}

JNIEXPORT void JNICALL QN_MATRIX_EXCH(initWSProp)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                 [&] { qnexch::storeBoxed<MatrixExchWs>(env, ws, qnexch::valueOf(env, prop, name)); });
}

JNIEXPORT void JNICALL QN_MATRIX_EXCH(cleanupWS)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL QN_MATRIX_EXCH(toProp)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        qnbase::Prop& list = qnexch::listOf(env, prop);
        list.set(qnexch::narrow(env, name), valueOf(env, ws));
    });
}

JNIEXPORT jintArray JNICALL QN_MATRIX_EXCH(getDim)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { return qnarray::getMatrixDim(env, valueOf(env, ws)); });
}

JNIEXPORT jboolean JNICALL QN_MATRIX_EXCH(isReal)(JNIEnv* env, jclass, jobject ws) {
    // The return type is spelled out because JNI_TRUE and JNI_FALSE are plain integer constants,
    // which would make the lambda return int.
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&]() -> jboolean {
        return qnarray::isMatrixReal(env, valueOf(env, ws)) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jdouble JNICALL QN_MATRIX_EXCH(getAdr)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { return qnarray::getMatrixAdr(env, valueOf(env, ws)); });
}

JNIEXPORT void JNICALL QN_MATRIX_EXCH(getVal)(JNIEnv* env, jclass, jobject ws, jdoubleArray out) {
    // Positions are 1-based, so 1 is the first value, and this equals getValBlock with pos 1.
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnexch::getValues(QN_SRC, env, runOf(env, ws), out, 1); });
}

JNIEXPORT void JNICALL QN_MATRIX_EXCH(getValBlock)(JNIEnv* env, jclass, jobject ws, jdoubleArray out, jint pos) {
    // With pos 4 the transfer starts at the fourth value, which is offset 3 from the address.
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnexch::getValues(QN_SRC, env, runOf(env, ws), out, pos); });
}

JNIEXPORT void JNICALL QN_MATRIX_EXCH(setVal)(JNIEnv* env, jclass, jobject ws, jdoubleArray in) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnexch::setValues(QN_SRC, env, runOf(env, ws), in, 1); });
}

JNIEXPORT void JNICALL QN_MATRIX_EXCH(setValBlock)(JNIEnv* env, jclass, jobject ws, jdoubleArray in, jint pos) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnexch::setValues(QN_SRC, env, runOf(env, ws), in, pos); });
}

JNIEXPORT void JNICALL QN_MATRIX_EXCH(copy)(JNIEnv* env, jclass, jobject ws, jobject src, jint count) {
    // Both boxes are resolved before copyValues starts, so a bad one on either side fails with
    // nothing copied. Which of two bad boxes is reported is not fixed, as C++ leaves the order of
    // arguments open.
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                 [&] { qnexch::copyValues(QN_SRC, runOf(env, ws), runOf(env, src), count); });
}

}  // extern "C"
