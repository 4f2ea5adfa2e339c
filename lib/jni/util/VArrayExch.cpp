// Java methods of util VArrayExch: a list of dense real arrays of a property list, read from
// Java.
#include "com_tavrel_nativejni_util_VArrayExch.h"

#include "exchws.h"
#include "jniframe.h"
#include "qnjarray.h"

#define QN_VARRAY_EXCH(name) Java_com_tavrel_nativejni_util_VArrayExch_##name

namespace {

// The held list, with i checked against its length.
const boost::any& listAt(JNIEnv* env, jobject ws, jint i) {
    const boost::any& value = qnexch::wsOf<qnexch::VArrayExchWs>(env, ws).value;
    const int n = qnbase::getDoubleArrayLen(env, value);
    qnexch::checkIndex(QN_HERE, "i", i, static_cast<std::uint64_t>(n));
    return value;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL QN_VARRAY_EXCH(create)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                 [&] { qnexch::storeBoxed<qnexch::VArrayExchWs>(env, ws, qnexch::valueOf(env, prop, name)); });
}

JNIEXPORT void JNICALL QN_VARRAY_EXCH(cleanupVArrayExch)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jint JNICALL QN_VARRAY_EXCH(getLen)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&]() -> jint {
        return qnbase::getDoubleArrayLen(env, qnexch::wsOf<qnexch::VArrayExchWs>(env, ws).value);
    });
}

JNIEXPORT jdouble JNICALL QN_VARRAY_EXCH(getAdr)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&] { return qnbase::getDoubleArrayAdr(env, listAt(env, ws, i), i); });
}

JNIEXPORT jintArray JNICALL QN_VARRAY_EXCH(getDim)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&] { return qnbase::getDoubleArrayDim(env, listAt(env, ws, i), i); });
}

JNIEXPORT jdoubleArray JNICALL QN_VARRAY_EXCH(getVal)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&] { return qnbase::getDoubleArrayVal(env, listAt(env, ws, i), i); });
}

}  // extern "C"
