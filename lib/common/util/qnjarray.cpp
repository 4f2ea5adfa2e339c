// Pinned-array holders, matrix pinning, matrix shape checks and the exchange-object getters.
#include "qnjarray.h"

#include <cstring>
#include <limits>
#include <string>

#include "qnjutil.h"

using qnbase::JNI_exception;

jbyteArrayRH::jbyteArrayRH(JNIEnv* env, jbyteArray a, jboolean* isCopy, jint mode)
    : env_(env), a_(qnutil::adoptLocalRef(env, a)), mode_(mode) {
    if (!a) QN_THROW("Internal_error_array_processing");
    p_ = static_cast<jbyte*>(env->GetPrimitiveArrayCritical(a, isCopy));
    if (!p_) QN_THROW(JNI_exception);
}

// Releases the elements; the array reference goes with the member after.
jbyteArrayRH::~jbyteArrayRH() {
    if (p_) env_->ReleasePrimitiveArrayCritical(a_.as<jbyteArray>(), p_, mode_);
}

jdoubleArrayRH::jdoubleArrayRH(JNIEnv* env, jdoubleArray a, jboolean* isCopy, jint mode)
    : JArrayHolder(env, a, isCopy, mode) {}
jfloatArrayRH::jfloatArrayRH(JNIEnv* env, jfloatArray a, jboolean* isCopy, jint mode)
    : JArrayHolder(env, a, isCopy, mode) {}
jintArrayRH::jintArrayRH(JNIEnv* env, jintArray a, jboolean* isCopy, jint mode) : JArrayHolder(env, a, isCopy, mode) {}
jdoubleArray1RH::jdoubleArray1RH(JNIEnv* env, jdoubleArray a, jboolean* isCopy, jint mode, jdouble*& elements,
                                 jsize& length)
    : JArrayHolder(env, a, isCopy, mode, elements, length) {}
jintArray1RH::jintArray1RH(JNIEnv* env, jintArray a, jboolean* isCopy, jint mode, jint*& elements, jsize& length)
    : JArrayHolder(env, a, isCopy, mode, elements, length) {}

namespace {

// Room for one local reference per pinned row and a few more.
void ensureRefs(JNIEnv* env, jsize n) {
    if (env->EnsureLocalCapacity(n + 8) != 0) QN_THROW(JNI_exception);
}

// Pins row i of a; the holder takes the row reference. nullLine: where a null row throws.
template <class Holder, class A>
std::shared_ptr<Holder> pinRow(JNIEnv* env, jobjectArray a, jsize i, jint mode, int nullLine, jsize& length) {
    qnutil::JObjectLocalRef row = qnjni::element(env, a, i);
    if (!row.get()) throw qnbase::Exception(QN_SRC, nullLine, JNI_exception);
    length = env->GetArrayLength(row.as<A>());
    // The holder's memory is had before the reference is handed over, and a holder whose
    // pin fails deletes it; a shared pointer that cannot be made deletes the holder.
    return std::shared_ptr<Holder>(new Holder(env, static_cast<A>(row.release()), nullptr, mode));
}

// Pins every row of a (n rows); equal lengths enforced when equal is set.
template <class Holder, class A, class T, class HV, class RV>
jsize pinAll(JNIEnv* env, jobjectArray a, jsize n, HV& holders, jint mode, RV& rows, bool equal, int nullLine,
             qnbase::IntVec* lengths) {
    ensureRefs(env, n);
    holders.resize(static_cast<std::size_t>(n));
    rows.resize(static_cast<std::size_t>(n));
    if (lengths) lengths->resize(static_cast<std::size_t>(n));
    jsize cols = 0;
    for (jsize i = 0; i < n; ++i) {
        jsize len = 0;
        holders[i] = pinRow<Holder, A>(env, a, i, mode, nullLine, len);
        rows[i] = reinterpret_cast<T*>(holders[i]->get());
        if (lengths) (*lengths)[i] = len;
        if (i == 0) cols = len;
        else if (equal && len != cols) QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(i));
    }
    return cols;
}

// The expected-rows forms size the caller's arrays before they compare the Java length.
template <class HV, class RV>
void sizeTo(int expectedRows, HV& holders, RV& rows) {
    if (expectedRows < 0) QN_THROW("Illegal_number_of_rows");
    holders.resize(static_cast<std::size_t>(expectedRows));
    rows.resize(static_cast<std::size_t>(expectedRows));
}

}  // namespace

void jdM2vdAH(JNIEnv* env, jobjectArray a, qnbase::DoubleRowHolders& holders, jint mode, qnbase::DoubleRows& rows) {
    if (!a) {
        holders.clear();
        rows.clear();
        return;
    }
    pinAll<jdoubleArrayRH, jdoubleArray, double>(env, a, env->GetArrayLength(a), holders, mode, rows, false,
                                                 __LINE__, nullptr);
}

void jdM2vdAH(JNIEnv* env, jobjectArray a, qnbase::DoubleRowHolders& holders, jint mode, qnbase::DoubleRows& rows,
              int& nRows, int& nCols) {
    nRows = 0;
    nCols = 0;
    if (!a) return;
    nRows = env->GetArrayLength(a);
    nCols = pinAll<jdoubleArrayRH, jdoubleArray, double>(env, a, nRows, holders, mode, rows, true, __LINE__, nullptr);
}

void jdM2vdAH(JNIEnv* env, jobjectArray a, int expectedRows, qnbase::DoubleRowHolders& holders, jint mode,
              qnbase::DoubleRows& rows, int& nCols) {
    nCols = 0;
    if (!a) return;
    sizeTo(expectedRows, holders, rows);
    if (env->GetArrayLength(a) != expectedRows) QN_THROW("Illegal_number_of_rows");
    nCols = pinAll<jdoubleArrayRH, jdoubleArray, double>(env, a, expectedRows, holders, mode, rows, true, __LINE__,
                                                         nullptr);
}

void jfM2vfAH(JNIEnv* env, jobjectArray a, int expectedRows, qnbase::FloatRowHolders& holders, jint mode,
              qnbase::FloatRows& rows, int& nCols) {
    if (!a) {
        nCols = 0;
        return;
    }
    sizeTo(expectedRows, holders, rows);
    if (env->GetArrayLength(a) != expectedRows) QN_THROW("Illegal_number_of_rows");
    jsize c = pinAll<jfloatArrayRH, jfloatArray, float>(env, a, expectedRows, holders, mode, rows, true, __LINE__,
                                                        nullptr);
    if (expectedRows > 0) nCols = c;
}

void jiM2viAH(JNIEnv* env, jobjectArray a, qnbase::IntRowHolders& holders, jint mode, qnbase::IntRows& rows,
              int& nRows, int& nCols) {
    nRows = 0;
    nCols = 0;
    if (!a) return;
    nRows = env->GetArrayLength(a);
    nCols = pinAll<jintArrayRH, jintArray, int>(env, a, nRows, holders, mode, rows, true, __LINE__, nullptr);
}

void jiM2viAH(JNIEnv* env, jobjectArray a, int expectedRows, qnbase::IntRowHolders& holders, jint mode,
              qnbase::IntRows& rows, int& nCols) {
    if (!a) {
        nCols = 0;
        return;
    }
    sizeTo(expectedRows, holders, rows);
    if (env->GetArrayLength(a) != expectedRows) QN_THROW("Illegal_number_of_rows");
    jsize c = pinAll<jintArrayRH, jintArray, int>(env, a, expectedRows, holders, mode, rows, true, __LINE__, nullptr);
    if (expectedRows > 0) nCols = c;
}

void jiM2viAH(JNIEnv* env, jobjectArray a, int expectedRows, qnbase::IntRowHolders& holders, jint mode,
              qnbase::IntRows& rows, qnbase::IntVec& lengths) {
    if (!a) return;
    sizeTo(expectedRows, holders, rows);
    if (env->GetArrayLength(a) != expectedRows) QN_THROW("Illegal_number_of_rows");
    pinAll<jintArrayRH, jintArray, int>(env, a, expectedRows, holders, mode, rows, false, __LINE__, &lengths);
}

void jdA32vvdAH(JNIEnv* env, jobjectArray a, int p, int q, qnvec::Vector<qnbase::DoubleRowHolders>& holders, jint mode,
                qnvec::Vector<qnbase::DoubleRows>& rows, int& r) {
    r = 0;
    if (!a) return;
    if (p < 0 || env->GetArrayLength(a) != p) QN_THROW("Illegal_number_of_rows");
    holders.resize(static_cast<std::size_t>(p));
    rows.resize(static_cast<std::size_t>(p));
    int common = -1;
    for (jsize i = 0; i < p; ++i) {
        const qnutil::JObjectLocalRef mid = qnjni::element(env, a, i);
        if (!mid.get()) QN_THROW(JNI_exception);
        if (env->GetArrayLength(mid.as<jobjectArray>()) != q) QN_THROW("Illegal_number_of_columns");
        int cols = 0;
        jdM2vdAH(env, mid.as<jobjectArray>(), q, holders[i], mode, rows[i], cols);
        if (q > 0) {
            if (common >= 0 && cols != common) QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(i));
            common = cols;
        }
    }
    r = common < 0 ? 0 : common;
}

void checkSizeMatrix(JNIEnv* env, jobjectArray a, int rows) {
    jsize n = a ? env->GetArrayLength(a) : 0;
    if (n != rows) QN_THROW("Illegal_number_of_rows");
    jsize cols = 0;
    for (jsize i = 0; i < n; ++i) {
        const qnutil::JObjectLocalRef row = qnjni::element(env, a, i);
        jsize len = row.get() ? env->GetArrayLength(static_cast<jarray>(row.get())) : 0;
        if (i == 0) cols = len;
        else if (len != cols) QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(i));
    }
}

void jdA1cppdA2(JNIEnv* env, jdoubleArray a, Array<double, 2>& out) {
    if (!a) {
        out.resize(0, 0);
        return;
    }
    jsize n = env->GetArrayLength(a);
    jdoubleArrayRH pin(env, a, nullptr, JNI_ABORT);
    out.resize(n, 1);
    if (n > 0) std::memcpy(out.data(), pin.get(), static_cast<std::size_t>(n) * sizeof(double));
}

namespace qnbase {

namespace {

using P1 = std::shared_ptr<Array<double, 1>>;
using P2 = std::shared_ptr<Array<double, 2>>;
using P3 = std::shared_ptr<Array<double, 3>>;
using V1 = std::shared_ptr<ExchangeArrays1>;
using V2 = std::shared_ptr<ExchangeArrays2>;
using V3 = std::shared_ptr<ExchangeArrays3>;

// Calls f with the Array that data holds; false when it holds none (or a null pointer).
template <class F>
bool withArray(const boost::any& data, F f) {
    if (auto p = boost::any_cast<P1>(&data); p && *p) return f(**p), true;
    if (auto p = boost::any_cast<P2>(&data); p && *p) return f(**p), true;
    if (auto p = boost::any_cast<P3>(&data); p && *p) return f(**p), true;
    return false;
}

// Calls f with Array index of the growable array that data holds; false when it holds none
// or index is outside it.
template <class F>
bool withIndexed(const boost::any& data, int index, F f) {
    auto pick = [&](const auto& v) {
        if (!v || index < 0 || static_cast<std::size_t>(index) >= v->size()) return false;
        f((*v)[static_cast<std::size_t>(index)]);
        return true;
    };
    if (auto p = boost::any_cast<V1>(&data)) return pick(*p);
    if (auto p = boost::any_cast<V2>(&data)) return pick(*p);
    if (auto p = boost::any_cast<V3>(&data)) return pick(*p);
    return false;
}

template <int N>
double address(const Array<double, N>& a) {
    auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(a.data()));
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

template <int N>
jintArray dims(JNIEnv* env, const Array<double, N>& a) {
    jint d[N];
    for (int k = 0; k < N; ++k) {
        if (a.extent(k) > static_cast<std::uint64_t>(std::numeric_limits<jint>::max()))
            QN_THROW("Matrix_too_large_for_JNI_interface");
        d[k] = static_cast<jint>(a.extent(k));
    }
    jintArray out = env->NewIntArray(N);
    if (!out) QN_THROW(JNI_exception);
    env->SetIntArrayRegion(out, 0, N, d);
    qnjni::checkRegion(env);
    return out;
}

template <int N>
jdoubleArray values(JNIEnv* env, const Array<double, N>& a) {
    if (a.size() > static_cast<std::uint64_t>(std::numeric_limits<jint>::max()))
        QN_THROW("Matrix_too_large_for_JNI_interface");
    jsize n = static_cast<jsize>(a.size());
    jdoubleArray out = env->NewDoubleArray(n);
    if (!out) QN_THROW(JNI_exception);
    if (n > 0) {
        env->SetDoubleArrayRegion(out, 0, n, a.data());
        qnjni::checkRegion(env);
    }
    return out;
}

}  // namespace

void checkEmptyElements(JNIEnv* env, jobjectArray a, std::size_t n) {
    const jsize length = a ? env->GetArrayLength(a) : 0;
    if (static_cast<std::size_t>(length) < n) QN_THROW(JNI_exception);
    for (jsize i = 0; i < static_cast<jsize>(n); ++i) {
        const qnutil::JObjectLocalRef e = qnjni::element(env, a, i);
        if (!e.get()) QN_THROW(JNI_exception);
        if (getWsPtrOrNull(env, e.get()))
            QN_THROW("Internal_error_JNI", "element " + std::to_string(i) + " already holds a work space");
    }
}

double getDoubleArrayAdr(JNIEnv*, const boost::any& data) {
    double r = 0;
    if (!withArray(data, [&](const auto& a) { r = address(a); })) QN_THROW("Internal_error_array_processing");
    return r;
}

double getDoubleArrayAdr(JNIEnv*, const boost::any& data, int index) {
    double r = 0;
    if (!withIndexed(data, index, [&](const auto& a) { r = address(a); }))
        QN_THROW("Internal_error_array_processing");
    return r;
}

jintArray getDoubleArrayDim(JNIEnv* env, const boost::any& data) {
    jintArray r = nullptr;
    if (!withArray(data, [&](const auto& a) { r = dims(env, a); })) QN_THROW("Internal_error_array_processing");
    return r;
}

jintArray getDoubleArrayDim(JNIEnv* env, const boost::any& data, int index) {
    jintArray r = nullptr;
    if (!withIndexed(data, index, [&](const auto& a) { r = dims(env, a); }))
        QN_THROW("Internal_error_array_processing");
    return r;
}

int getDoubleArrayLen(JNIEnv*, const boost::any& data) {
    if (auto p = boost::any_cast<V1>(&data); p && *p) return static_cast<int>((*p)->size());
    if (auto p = boost::any_cast<V2>(&data); p && *p) return static_cast<int>((*p)->size());
    if (auto p = boost::any_cast<V3>(&data); p && *p) return static_cast<int>((*p)->size());
    QN_THROW("Internal_error_array_processing");
}

jdoubleArray getDoubleArrayVal(JNIEnv* env, const boost::any& data) {
    jdoubleArray r = nullptr;
    if (!withArray(data, [&](const auto& a) { r = values(env, a); })) QN_THROW("Internal_error_array_processing");
    return r;
}

jdoubleArray getDoubleArrayVal(JNIEnv* env, const boost::any& data, int index) {
    jdoubleArray r = nullptr;
    if (!withIndexed(data, index, [&](const auto& a) { r = values(env, a); }))
        QN_THROW("Internal_error_array_processing");
    return r;
}

}  // namespace qnbase
