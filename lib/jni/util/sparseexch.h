// The bodies shared by SparseExch, VSparseExch and VVSparseExch: the getters of one matrix,
// its index and value blocks written into Java arrays, and the triplet add. Failures carry
// the calling class's file.
#pragma once

#include <complex>
#include <optional>
#include <utility>
#include <string>

#include "exchws.h"
#include "qnjarray.h"
#include "vmobj.h"

// The getters of one matrix m, each X(method, Java type, expression).
#define QN_SPARSE_GETTERS(X)                                    \
    X(getM, jint, m.getM())                                     \
    X(getN, jint, m.getN())                                     \
    X(getNnz, jlong, static_cast<jlong>(m.getNnz()))            \
    X(isReal, jboolean, m.isReal() ? JNI_TRUE : JNI_FALSE)      \
    X(getAdr, jdouble, qnexch::valueAddress(m))                 \
    X(getColPtr, jdouble, qnexch::addressBits(m.getColPtr()))   \
    X(getRow, jdouble, qnexch::addressBits(m.getRow()))

namespace qnexch {

// The value storage: nnz doubles, or 2 nnz interleaved parts of a complex matrix.
inline double valueAddress(const Sparse& m) {
    return addressBits(m.isReal() ? m.getDoubleVal() : m.getDcmplxVal());
}

[[noreturn]] inline void outOfBounds(const std::string& file, int line, const std::string& detail) {
    throw qnbase::Exception(file, line, "Index_out_of_bounds_exch_processing", detail);
}

// A block [a, a + b) of nnz entries.
inline void checkBlock(const std::string& file, std::int64_t a, std::int64_t b, std::uint64_t nnz) {
    if (a < 0 || b < 0 || static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b) > nnz)
        outOfBounds(file, __LINE__,
                    "block of b = " + std::to_string(b) + " from a = " + std::to_string(a) + " outside " +
                        std::to_string(nnz) + " entries");
}

// Pins elements of a Java array with the critical form for one library write and releases
// them with copy-back: between construction and release the thread makes no other JNI call.
class CriticalPin {
public:
    CriticalPin(JNIEnv* env, jarray a) : env_(env), a_(a), p_(env->GetPrimitiveArrayCritical(a, nullptr)) {
        if (!p_) QN_THROW(qnbase::JNI_exception);
    }
    CriticalPin(const CriticalPin&) = delete;
    CriticalPin& operator=(const CriticalPin&) = delete;
    ~CriticalPin() { env_->ReleasePrimitiveArrayCritical(a_, p_, 0); }
    template <class T>
    T* get() const noexcept {
        return static_cast<T*>(p_);
    }

private:
    JNIEnv* env_;
    jarray a_;
    void* p_;
};

// The entries [a, a + b) of m that a write covers, b = nnz when whole.
inline std::pair<std::int64_t, std::int64_t> entriesOf(const std::string& file, const Sparse& m, bool whole,
                                                      std::int64_t a, std::int64_t b) {
    if (whole) return {0, static_cast<std::int64_t>(m.getNnz())};
    checkBlock(file, a, b, m.getNnz());
    return {a, b};
}

// The two rows of a Java int[2][], checked on construction: a null idx is refused, then the
// shape keys ("Illegal_number_of_rows", "Irregular_number_of_columns", a null row
// "JNI_exception"). write pins both rows only for the library's write.
class IdxRows {
public:
    IdxRows(const std::string& file, JNIEnv* env, jobjectArray idx) : file_(file), env_(env) {
        if (!idx) outOfBounds(file, __LINE__, "idx is null");
        if (env->GetArrayLength(idx) != 2) QN_THROW("Illegal_number_of_rows", "idx needs 2 rows");
        for (jsize k = 0; k < 2; ++k) {
            jobject row = env->GetObjectArrayElement(idx, k);
            if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
            rows_[k].emplace(env, row, qnutil::JObjectLocalRef::adopt);
            if (!row) QN_THROW(qnbase::JNI_exception);
        }
        if (env->GetArrayLength(rows_[0]->as<jintArray>()) != env->GetArrayLength(rows_[1]->as<jintArray>()))
            QN_THROW("Irregular_number_of_columns", "the rows of idx differ in length");
    }

    // Writes the indices of entries [a, a + b) of m, b = nnz when whole.
    void write(const Sparse& m, bool whole, std::int64_t a, std::int64_t b) {
        const auto [first, count] = entriesOf(file_, m, whole, a, b);
        checkLength(env_, file_, __LINE__, "idx[0]", rows_[0]->as<jarray>(), count);
        if (count == 0) return;
        const CriticalPin r(env_, rows_[0]->as<jarray>()), c(env_, rows_[1]->as<jarray>());
        if (whole) {
            m.getIdx(r.get<int>(), c.get<int>());
        } else {
            m.getIdxBlock(r.get<int>(), c.get<int>(), first, count);
        }
    }

private:
    std::string file_;
    JNIEnv* env_;
    std::optional<qnutil::JObjectLocalRef> rows_[2];
};

// A Java double[] for the real or imaginary parts of a matrix's values; a null out is refused.
class ValueArray {
public:
    ValueArray(const std::string& file, JNIEnv* env, jdoubleArray out) : file_(file), env_(env), out_(out) {
        if (!out) outOfBounds(file, __LINE__, "out is null");
    }

    void write(const Sparse& m, bool imag, bool whole, std::int64_t a, std::int64_t b) {
        const auto [first, count] = entriesOf(file_, m, whole, a, b);
        checkLength(env_, file_, __LINE__, "out", out_, count);
        if (count == 0) return;
        const CriticalPin pin(env_, out_);
        if (imag) {
            m.getImagBlock(pin.get<double>(), first, count);
        } else {
            m.getRealBlock(pin.get<double>(), first, count);
        }
    }

private:
    std::string file_;
    JNIEnv* env_;
    jdoubleArray out_;
};

}  // namespace qnexch
