// Java methods of util ArrayExch: a dense real array of a property list, read from Java.
#include "com_tavrel_nativejni_util_ArrayExch.h"

#include "exchws.h"
#include "jniframe.h"
#include "qnjarray.h"

// Gives Java read access to one array of a property list: create looks the value up by name and
// boxes it in ws, the getters return its address, dimensions or values, and cleanupArrayExch
// empties the box. create must come before the getters.
#define QN_ARRAY_EXCH(name) Java_com_tavrel_nativejni_util_ArrayExch_##name

using qnexch::ArrayExchWs;

extern "C" {

JNIEXPORT void JNICALL QN_ARRAY_EXCH(create)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    // The lookup is an argument of storeBoxed and so runs first: if it fails, ws stays as it was.
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                 [&] { qnexch::storeBoxed<ArrayExchWs>(env, ws, qnexch::valueOf(env, prop, name)); });
}

JNIEXPORT void JNICALL QN_ARRAY_EXCH(cleanupArrayExch)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jdouble JNICALL QN_ARRAY_EXCH(getAdr)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        // To Java the address is a mere number that keeps nothing alive, so it must not be used
        // after cleanupArrayExch.
        return qnbase::getDoubleArrayAdr(env, qnexch::wsOf<ArrayExchWs>(env, ws).value);
    });
}

JNIEXPORT jintArray JNICALL QN_ARRAY_EXCH(getDim)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        return qnbase::getDoubleArrayDim(env, qnexch::wsOf<ArrayExchWs>(env, ws).value);
    });
}

JNIEXPORT jdoubleArray JNICALL QN_ARRAY_EXCH(getVal)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        return qnbase::getDoubleArrayVal(env, qnexch::wsOf<ArrayExchWs>(env, ws).value);
    });
}

}  // extern "C"
