// Java methods of util SparseExch: a sparse matrix that Java fills from triplets and reads
// back.
#include "com_tavrel_nativejni_util_SparseExch.h"

#include <complex>
#include <string>

#include "jniframe.h"
#include "sparseexch.h"

#define QN_SPARSE_EXCH(name) Java_com_tavrel_nativejni_util_SparseExch_##name

namespace {

using qnexch::SparseExchWs;

Sparse& matrixOf(JNIEnv* env, jobject ws) {
    return *qnexch::wsOf<SparseExchWs>(env, ws).container;
}

// The n entries of a pinned int array widened with their sign.
Sparse::IndexVector widened(const jint* p, jsize n) {
    Sparse::IndexVector out(static_cast<std::size_t>(n));
    for (jsize k = 0; k < n; ++k) out[static_cast<std::size_t>(k)] = static_cast<std::uint64_t>(static_cast<std::int64_t>(p[k]));
    return out;
}

// Triplet arrays must be there and of one length, refused before anything is copied.
jsize tripletCount(JNIEnv* env, jintArray rows, jintArray cols, jdoubleArray vals) {
    const std::pair<const char*, jarray> arrays[] = {{"rows", rows}, {"cols", cols}, {"vals", vals}};
    for (const auto& [name, a] : arrays)
        if (!a) qnexch::outOfBounds(QN_HERE, std::string(name) + " is null");
    const jsize n = env->GetArrayLength(rows);
    for (const auto& [name, a] : arrays) {
        const jsize len = env->GetArrayLength(a);
        if (len != n)
            qnexch::outOfBounds(QN_HERE, std::string(name) + " has length " + std::to_string(len) + ", needs " +
                                             std::to_string(n));
    }
    return n;
}

// Adds the triplets as real parts (real) or imaginary ones; a failed check leaves m unchanged.
void addTriplets(JNIEnv* env, Sparse& m, jintArray rows, jintArray cols, jdoubleArray vals, bool real) {
    const jsize n = tripletCount(env, rows, cols, vals);
    Sparse::IndexVector r, c;
    Sparse::DoubleVector v;
    {
        const jConstPrimArrayRH<double> pv(env, vals);
        const jConstPrimArrayRH<std::int32_t> pr(env, rows);
        const jConstPrimArrayRH<std::int32_t> pc(env, cols);
        r = widened(pr.get(), n);
        c = widened(pc.get(), n);
        v.assign(pv.get(), pv.get() + n);
    }
    const auto rowCount = static_cast<std::uint64_t>(m.getM());
    for (std::size_t k = 0; k < r.size(); ++k)
        if (r[k] >= rowCount)
            QN_THROW("Invalid_values_in_row_vector", "rows[" + std::to_string(k) + "] is " +
                                                         std::to_string(static_cast<std::int64_t>(r[k])));
    const auto colCount = static_cast<std::uint64_t>(m.getN());
    for (std::size_t k = 0; k < c.size(); ++k)
        if (c[k] >= colCount)
            QN_THROW("Invalid_values_in_column_vector", "cols[" + std::to_string(k) + "] is " +
                                                            std::to_string(static_cast<std::int64_t>(c[k])));
    Sparse batch;
    batch.vectorTripletToSparse(r, c, v, m.getM(), m.getN());
    m.addMat(real ? std::complex<double>(1.0, 0.0) : std::complex<double>(0.0, 1.0), batch, true);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL QN_SPARSE_EXCH(initWSDim)(JNIEnv* env, jclass, jobject ws, jint m, jint n, jint nzmax,
                                                 jboolean real) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        qnexch::checkCount(QN_HERE, "m", m);
        qnexch::checkCount(QN_HERE, "n", n);
        qnexch::checkCount(QN_HERE, "nzmax", nzmax);
        auto matrix = std::make_shared<Sparse>();
        matrix->zeros(m, n, nzmax, real != JNI_TRUE);
        qnexch::storeHeld<SparseExchWs>(env, ws, std::move(matrix));
    });
}

JNIEXPORT void JNICALL QN_SPARSE_EXCH(initWSProp)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        const qnbase::Prop& list = qnexch::listOf(env, prop);
        const Sparse& stored = list.getReference<Sparse>(qnexch::narrow(env, name));
        qnexch::storeHeld<SparseExchWs>(env, ws, std::make_shared<Sparse>(convertToCol(stored)));
    });
}

JNIEXPORT void JNICALL QN_SPARSE_EXCH(cleanupSparseExch)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL QN_SPARSE_EXCH(toProp)(JNIEnv* env, jclass, jobject ws, jobject prop, jstring name) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        qnbase::Prop& list = qnexch::listOf(env, prop);
        list.set(qnexch::narrow(env, name), Sparse(matrixOf(env, ws)));
    });
}

#define QN_GETTER(method, JType, expr)                                                   \
    JNIEXPORT JType JNICALL QN_SPARSE_EXCH(method)(JNIEnv * env, jclass, jobject ws) {   \
        return qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&]() -> JType {                 \
            const Sparse& m = matrixOf(env, ws);                                         \
            return expr;                                                                 \
        });                                                                              \
    }
QN_SPARSE_GETTERS(QN_GETTER)
#undef QN_GETTER

JNIEXPORT void JNICALL QN_SPARSE_EXCH(getIdx)(JNIEnv* env, jclass, jobject ws, jobjectArray idx) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        const Sparse& m = matrixOf(env, ws);
        qnexch::IdxRows(QN_SRC, env, idx).write(m, true, 0, 0);
    });
}

JNIEXPORT void JNICALL QN_SPARSE_EXCH(getIdxBlock)(JNIEnv* env, jclass, jobject ws, jobjectArray idx, jint a, jint b) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {
        const Sparse& m = matrixOf(env, ws);
        qnexch::IdxRows(QN_SRC, env, idx).write(m, false, a, b);
    });
}

// The value getters: whole (nnz values) and block forms, of the real or imaginary parts.
#define QN_VALUES_WHOLE(method, imag)                                                               \
    JNIEXPORT void JNICALL QN_SPARSE_EXCH(method)(JNIEnv * env, jclass, jobject ws, jdoubleArray out) { \
        qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {                                              \
            const Sparse& m = matrixOf(env, ws);                                                    \
            qnexch::ValueArray(QN_SRC, env, out).write(m, imag, true, 0, 0);                      \
        });                                                                                         \
    }
#define QN_VALUES_BLOCK(method, imag)                                                                  \
    JNIEXPORT void JNICALL QN_SPARSE_EXCH(method)(JNIEnv * env, jclass, jobject ws, jdoubleArray out, jint a, \
                                                  jint b) {                                            \
        qnjni::frame(env, QN_HERE, QN_EXCH_KEYS, [&] {                                                 \
            const Sparse& m = matrixOf(env, ws);                                                       \
            qnexch::ValueArray(QN_SRC, env, out).write(m, imag, false, a, b);                        \
        });                                                                                            \
    }
QN_VALUES_WHOLE(getReal, false)
QN_VALUES_WHOLE(getImag, true)
QN_VALUES_BLOCK(getRealBlock, false)
QN_VALUES_BLOCK(getImagBlock, true)
#undef QN_VALUES_WHOLE
#undef QN_VALUES_BLOCK

JNIEXPORT void JNICALL QN_SPARSE_EXCH(addSparseMatrixVals)(JNIEnv* env, jclass, jobject ws, jintArray rows,
                                                           jintArray cols, jdoubleArray vals, jboolean real) {
    qnjni::frame(env, QN_HERE, QN_EXCH_KEYS,
                 [&] { addTriplets(env, matrixOf(env, ws), rows, cols, vals, real == JNI_TRUE); });
}

}  // extern "C"
