// Java methods of util Vector3IntExch: lists of int rows of different lengths, addressed by a
// pair {list, row}.
#include "com_tavrel_nativejni_util_Vector3IntExch.h"

#include <string>

#include "exchws.h"
#include "jniframe.h"
#include "vmobj.h"

#define QN_V3_EXCH(name) Java_com_tavrel_nativejni_util_Vector3IntExch_##name

namespace {

using qnexch::Vec3Int;
using qnexch::Vector3IntExchWs;

Vec3Int& listsOf(JNIEnv* env, jobject ws) {
    return *qnexch::wsOf<Vector3IntExchWs>(env, ws).container;
}

// Row ij of the lists: ij must be an int[2] inside them, checked before anything else is read.
qnbase::VecInt& rowAt(JNIEnv* env, jobject ws, jintArray ij) {
    const jsize n = ij ? env->GetArrayLength(ij) : 0;
    if (n != 2)
        QN_THROW("Index_out_of_bounds_exch_processing", "ij has length " + std::to_string(n) + ", needs 2");
    jint p[2];
    env->GetIntArrayRegion(ij, 0, 2, p);
    qnjni::checkRegion(env);
    Vec3Int& lists = listsOf(env, ws);
    qnexch::checkIndex(QN_HERE, "ij[0]", p[0], lists.size());
    qnbase::Vec2Int& rows = lists[static_cast<std::size_t>(p[0])];
    qnexch::checkIndex(QN_HERE, "ij[1]", p[1], rows.size());
    return rows[static_cast<std::size_t>(p[1])];
}

}  // namespace

extern "C" {

// Each element of dims an int[] of row lengths or null; another object, or a negative length,
// stores nothing.
JNIEXPORT void JNICALL QN_V3_EXCH(initWSDims)(JNIEnv* env, jclass, jobject ws, jobjectArray dims) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        const jsize n = dims ? env->GetArrayLength(dims) : 0;
        auto lists = std::make_shared<Vec3Int>(static_cast<std::size_t>(n));
        if (n > 0) {
            const qnutil::JObjectLocalRef intArray = qnutil::adoptLocalRef(env, env->FindClass("[I"));
            if (!intArray.get()) QN_THROW(qnbase::JNI_exception);
            for (jsize i = 0; i < n; ++i) {
                const std::string where = "dims[" + std::to_string(i) + "]";
                qnbase::VecInt sizes;
                {
                    const qnutil::JObjectLocalRef e = qnjni::element(env, dims, i);
                    if (e.get() && !env->IsInstanceOf(e.get(), intArray.as<jclass>()))
                        QN_THROW("Internal_error_exch_processing", where + " is not an int[]");
                    toCpp(env, static_cast<jintArray>(e.get()), sizes);
                }
                qnbase::Vec2Int& rows = (*lists)[static_cast<std::size_t>(i)];
                rows.resize(sizes.size());
                for (std::size_t j = 0; j < sizes.size(); ++j) {
                    qnexch::checkCount(QN_HERE, (where + "[" + std::to_string(j) + "]").c_str(), sizes[j]);
                    rows[j].resize(static_cast<std::size_t>(sizes[j]));
                }
            }
        }
        qnexch::storeHeld<Vector3IntExchWs>(env, ws, std::move(lists));
    });
}

JNIEXPORT void JNICALL QN_V3_EXCH(initWSProp)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        const qnbase::Prop& list = qnexch::listOf(env, prop);
        auto lists = std::make_shared<Vec3Int>(list.getReference<Vec3Int>(qnexch::narrow(env, name)));
        qnexch::storeHeld<Vector3IntExchWs>(env, ws, std::move(lists));
    });
}

JNIEXPORT void JNICALL QN_V3_EXCH(cleanupWS)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jint JNICALL QN_V3_EXCH(getSize)(JNIEnv* env, jclass, jobject ws, jintArray ij) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&] { return static_cast<jint>(rowAt(env, ws, ij).size()); });
}

JNIEXPORT jintArray JNICALL QN_V3_EXCH(getArr)(JNIEnv* env, jclass, jobject ws, jintArray ij) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { return toJavaNew(env, rowAt(env, ws, ij)); });
}

// The row takes values' length (null: empty).
JNIEXPORT void JNICALL QN_V3_EXCH(setArr)(JNIEnv* env, jclass, jobject ws, jintArray ij, jintArray values) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        qnbase::VecInt& row = rowAt(env, ws, ij);
        qnbase::VecInt copy;
        toCpp(env, values, copy);
        row = std::move(copy);
    });
}

JNIEXPORT void JNICALL QN_V3_EXCH(toProp)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        qnbase::Prop& list = qnexch::listOf(env, prop);
        list.set(qnexch::narrow(env, name), Vec3Int(listsOf(env, ws)));
    });
}

}  // extern "C"
