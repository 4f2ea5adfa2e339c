// Java methods of util VVSparseExch: a list of lists of sparse matrices of a property list,
// read from Java and shared with the list.
#include "com_tavrel_nativejni_util_VVSparseExch.h"

#include "jniframe.h"
#include "sparseexch.h"

#define QN_VVSPARSE_EXCH(name) Java_com_tavrel_nativejni_util_VVSparseExch_##name

namespace {

using qnexch::Vec2Sparse;
using qnexch::VVSparseExchWs;

const Vec2Sparse& listsOf(JNIEnv* env, jobject ws) {
    return *qnexch::wsOf<VVSparseExchWs>(env, ws).container;
}

const qnexch::VecSparse& listAt(JNIEnv* env, jobject ws, jint i) {
    const Vec2Sparse& lists = listsOf(env, ws);
    qnexch::checkIndex(QN_HERE, "i", i, lists.size());
    return lists[static_cast<std::size_t>(i)];
}

// The one lookup of matrix (i, j): i first, then j.
const Sparse& matrixAt(JNIEnv* env, jobject ws, jint i, jint j) {
    const qnexch::VecSparse& list = listAt(env, ws, i);
    qnexch::checkIndex(QN_HERE, "j", j, list.size());
    return list[static_cast<std::size_t>(j)];
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL QN_VVSPARSE_EXCH(initVVSparseExch)(JNIEnv* env, jclass, jobject ws, jobject prop,
                                                          jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        const qnbase::Prop& list = qnexch::listOf(env, prop);
        const std::string n = qnexch::narrow(env, name);
        std::shared_ptr<Vec2Sparse> shared = list.get<std::shared_ptr<Vec2Sparse>>(n);
        if (!shared) QN_THROW("Internal_error_exch_processing", "property " + n + " holds no list");
        qnexch::storeHeld<VVSparseExchWs>(env, ws, std::move(shared));
    });
}

JNIEXPORT void JNICALL QN_VVSPARSE_EXCH(cleanupVVSparseExch)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jint JNICALL QN_VVSPARSE_EXCH(getLen)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&]() -> jint { return static_cast<jint>(listsOf(env, ws).size()); });
}

JNIEXPORT jint JNICALL QN_VVSPARSE_EXCH(getVectorLen)(JNIEnv* env, jclass, jobject ws, jint i) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&]() -> jint { return static_cast<jint>(listAt(env, ws, i).size()); });
}

#define QN_GETTER(method, JType, expr)                                                                    \
    JNIEXPORT JType JNICALL QN_VVSPARSE_EXCH(method)(JNIEnv * env, jclass, jobject ws, jint i, jint j) {  \
        return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&]() -> JType {                                  \
            const Sparse& m = matrixAt(env, ws, i, j);                                                    \
            return expr;                                                                                  \
        });                                                                                               \
    }
QN_SPARSE_GETTERS(QN_GETTER)
#undef QN_GETTER

// idx and out are checked before the lookup.
JNIEXPORT void JNICALL QN_VVSPARSE_EXCH(getIdx)(JNIEnv* env, jclass, jobject ws, jobjectArray idx, jint i, jint j) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        qnexch::IdxRows pinned(QN_SRC, env, idx);
        pinned.write(matrixAt(env, ws, i, j), true, 0, 0);
    });
}

JNIEXPORT void JNICALL QN_VVSPARSE_EXCH(getReal)(JNIEnv* env, jclass, jobject ws, jdoubleArray out, jint i,
                                                 jint j) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        qnexch::ValueArray pinned(QN_SRC, env, out);
        pinned.write(matrixAt(env, ws, i, j), false, true, 0, 0);
    });
}

}  // extern "C"
