// Java methods of util VSparseExch: a list of sparse matrices of a property list, read from
// Java and shared with the list.
#include "com_tavrel_nativejni_util_VSparseExch.h"

#include "jniframe.h"
#include "sparseexch.h"

#define QN_VSPARSE_EXCH(name) Java_com_tavrel_nativejni_util_VSparseExch_##name

namespace {

using qnexch::VecSparse;
using qnexch::VSparseExchWs;

const VecSparse& listOf(JNIEnv* env, jobject ws) {
    return *qnexch::wsOf<VSparseExchWs>(env, ws).container;
}

// Matrix i, checked before any Java array is pinned.
const Sparse& matrixAt(JNIEnv* env, jobject ws, jint i) {
    const VecSparse& list = listOf(env, ws);
    qnexch::checkIndex(QN_HERE, "i", i, list.size());
    return list[static_cast<std::size_t>(i)];
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL QN_VSPARSE_EXCH(create)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        const qnbase::Prop& list = qnexch::listOf(env, prop);
        const std::string n = qnexch::narrow(env, name);
        std::shared_ptr<VecSparse> shared = list.get<std::shared_ptr<VecSparse>>(n);
        if (!shared) QN_THROW("Internal_error_exch_processing", "property " + n + " holds no list");
        qnexch::storeHeld<VSparseExchWs>(env, ws, std::move(shared));
    });
}

JNIEXPORT void JNICALL QN_VSPARSE_EXCH(cleanupVSparseExch)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jint JNICALL QN_VSPARSE_EXCH(getLen)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                        [&]() -> jint { return static_cast<jint>(listOf(env, ws).size()); });
}

#define QN_GETTER(method, JType, expr)                                                            \
    JNIEXPORT JType JNICALL QN_VSPARSE_EXCH(method)(JNIEnv * env, jclass, jobject ws, jint i) {   \
        return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&]() -> JType {                          \
            const Sparse& m = matrixAt(env, ws, i);                                               \
            return expr;                                                                          \
        });                                                                                       \
    }
QN_SPARSE_GETTERS(QN_GETTER)
#undef QN_GETTER

JNIEXPORT void JNICALL QN_VSPARSE_EXCH(getIdx)(JNIEnv* env, jclass, jobject ws, jobjectArray idx, jint i) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        const Sparse& m = matrixAt(env, ws, i);
        qnexch::IdxRows(QN_SRC, env, idx).write(m, true, 0, 0);
    });
}

JNIEXPORT void JNICALL QN_VSPARSE_EXCH(getReal)(JNIEnv* env, jclass, jobject ws, jdoubleArray out, jint i) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        const Sparse& m = matrixAt(env, ws, i);
        qnexch::ValueArray(QN_SRC, env, out).write(m, false, true, 0, 0);
    });
}

}  // extern "C"
