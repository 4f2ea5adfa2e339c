// The bodies shared by SparseExch, VSparseExch and VVSparseExch: the getters of one matrix,
// its index and value blocks written into Java arrays, and the triplet add. Failures carry
// the calling class's file.
#pragma once

#include <complex>
#include <optional>
#include <string>

#include "exchws.h"
#include "qnjarray.h"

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

// The two rows of a Java int[2][] pinned for writing (copied back when the holder goes). A
// null idx is refused; then the shape keys ("Illegal_number_of_rows",
// "Irregular_number_of_columns", a null row "JNI_exception").
class PinnedIdx {
public:
    PinnedIdx(const std::string& file, JNIEnv* env, jobjectArray idx) : file_(file), env_(env), idx_(idx) {
        if (!idx) outOfBounds(file, __LINE__, "idx is null");
        int cols = 0;
        jiM2viAH(env, idx, 2, holders_, 0, rows_, cols);
    }

    // Writes the indices of entries [a, a + b) of m, b = nnz when whole.
    void write(const Sparse& m, bool whole, std::int64_t a, std::int64_t b) {
        if (whole) {
            a = 0;
            b = static_cast<std::int64_t>(m.getNnz());
        } else {
            checkBlock(file_, a, b, m.getNnz());
        }
        const qnutil::JObjectLocalRef row0 = qnjni::element(env_, idx_, 0);
        checkLength(env_, file_, __LINE__, "idx[0]", static_cast<jarray>(row0.get()), b);
        if (whole) {
            m.getIdx(rows_[0], rows_[1]);
        } else {
            m.getIdxBlock(rows_[0], rows_[1], a, b);
        }
    }

private:
    std::string file_;
    JNIEnv* env_;
    jobjectArray idx_;
    qnbase::IntRowHolders holders_;
    qnbase::IntRows rows_;
};

// A Java double[] pinned for writing the real or imaginary parts of a matrix's values; a null
// out is refused.
class PinnedValues {
public:
    PinnedValues(const std::string& file, JNIEnv* env, jdoubleArray out) : file_(file), env_(env), out_(out) {
        if (!out) outOfBounds(file, __LINE__, "out is null");
        pin_.emplace(env, out);
    }

    void write(const Sparse& m, bool imag, bool whole, std::int64_t a, std::int64_t b) {
        if (whole) {
            a = 0;
            b = static_cast<std::int64_t>(m.getNnz());
        } else {
            checkBlock(file_, a, b, m.getNnz());
        }
        checkLength(env_, file_, __LINE__, "out", out_, b);
        double* p = pin_->get();
        if (imag) {
            m.getImagBlock(p, a, b);
        } else {
            m.getRealBlock(p, a, b);
        }
        pin_->release(0);
    }

private:
    std::string file_;
    JNIEnv* env_;
    jdoubleArray out_;
    std::optional<jPrimArrayRH<double>> pin_;
};

}  // namespace qnexch
