// The Java arrays of the derivative and projection methods of Geom2 and Geom3: their shape
// checks, reads and writes. Every array an element of which is read or written is checked
// whole first, so that a short array fails before anything is read from it and before anything
// is written into any of them.
//
// Include after geomjni.h: failures then name the unit's class file. Matrix shapes fail with
// "Illegal_number_of_rows" (too few rows, or a null or short middle array of a three-level
// array) and "Irregular_number_of_columns" (a null or short innermost row), each with the
// parameter "Row" (and "Point" for the innermost row of a three-level array); a one-dimensional
// array shorter than its n values fails with "Internal_error_geometry_processing", its detail
// naming the argument, its length and the length needed.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "array.h"
#include "dvec.h"
#include "exception.h"
#include "jniarrayutil.h"

namespace qngeomjni {
namespace {

inline jsize lengthOf(JNIEnv* env, jarray a) { return a ? env->GetArrayLength(a) : 0; }

// The product of the extents as a native element count: a product that does not fit in 64 bits,
// or that no allocation of doubles can hold, is out of memory.
inline std::size_t elementCount(std::uint64_t a, std::uint64_t b, std::uint64_t c = 1) {
    std::uint64_t ab = 0, abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc) ||
        abc > PTRDIFF_MAX / sizeof(double)) [[unlikely]]
        throw std::bad_alloc();
    return static_cast<std::size_t>(abc);
}

// a, which must hold at least n values, for a read or write of its first n.
inline void checkValues(JNIEnv* env, int line, const char* argument, jarray a, jsize n) {
    qnjni::checkLength(env, kFile, line, "Internal_error_geometry_processing", argument, a, n);
}

// f(i, row) for the rows i < n of a, a Java array of at least n elements (checked by the
// caller: the element reads cannot raise), in bands of local frames of their own, so that the
// rows' local references go a band at a time. Each row reference lives until the band ends.
template <class F>
void forRows(JNIEnv* env, jobjectArray a, jsize n, F&& f) {
    constexpr jsize band = 256;
    struct Frame {
        JNIEnv* env;
        explicit Frame(JNIEnv* e) : env(e) {
            if (env->PushLocalFrame(band) != 0) QN_THROW(qnbase::JNI_exception);
        }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
        ~Frame() { env->PopLocalFrame(nullptr); }
    };
    for (jsize i0 = 0; i0 < n; i0 += band) {
        const Frame frame(env);
        const jsize i1 = n - i0 < band ? n : i0 + band;
        for (jsize i = i0; i < i1; ++i) f(i, static_cast<jdoubleArray>(env->GetObjectArrayElement(a, i)));
    }
}

// The length of a row (0 for null).
inline jsize rowLength(JNIEnv* env, jdoubleArray row) { return row ? env->GetArrayLength(row) : 0; }

// The caller's double[][][] out that receives (sdim, n, layers) values as out[c][i][l] (sdim at
// most 3, layers at most 8), its shape checked whole by the constructor. The middle arrays are
// held for the write.
class DerivOut {
public:
    DerivOut(JNIEnv* env, jobjectArray out, int sdim, jsize n, int layers)
        : env_(env), sdim_(sdim), n_(n), layers_(layers), mids_{env} {
        if (lengthOf(env, out) < sdim) [[unlikely]]
            QN_THROW("Illegal_number_of_rows", "out has " + std::to_string(lengthOf(env, out)) + " rows, needs " +
                                                   std::to_string(sdim));
        for (int c = 0; c < sdim; ++c) {
            const auto mid = static_cast<jobjectArray>(mids_.refs[c] = qnjni::element(env, out, c).release());
            if (lengthOf(env, mid) < n) [[unlikely]]
                QN_THROW("Illegal_number_of_rows", "Row", c,
                         "out[" + std::to_string(c) + "] has " + std::to_string(lengthOf(env, mid)) +
                             " rows, needs " + std::to_string(n));
            forRows(env, mid, n, [&](jsize i, jdoubleArray row) { checkRow(c, i, rowLength(env, row)); });
        }
    }

    // out[c][i][l] = value(c, i, l) for every c, i and l of the shape. A row that another thread
    // swapped for a shorter one since the check is refused as the check refuses it (the rows
    // before it written).
    template <class Value>
    void write(Value&& value) const {
        double buf[8];
        for (int c = 0; c < sdim_; ++c)
            forRows(env_, static_cast<jobjectArray>(mids_.refs[c]), n_, [&](jsize i, jdoubleArray row) {
                checkRow(c, i, rowLength(env_, row));
                for (int l = 0; l < layers_; ++l) buf[l] = value(c, i, l);
                env_->SetDoubleArrayRegion(row, 0, layers_, buf);
            });
    }

private:
    void checkRow(int c, jsize i, jsize length) const {
        if (length < layers_) [[unlikely]]
            throw qnbase::Exception(kFile, __LINE__, "Irregular_number_of_columns",
                                    qnbase::IntParams{{"Row", c}, {"Point", static_cast<int>(i)}},
                                    "out[" + std::to_string(c) + "][" + std::to_string(i) + "] has " +
                                        std::to_string(length) + " values, needs " + std::to_string(layers_));
    }

    JNIEnv* env_;
    int sdim_;
    jsize n_;
    int layers_;
    // The local references of out[0 .. sdim - 1], deleted with the object (or when the
    // constructor fails).
    struct Mids {
        JNIEnv* env;
        jobject refs[3] = {};
        ~Mids() {
            for (jobject r : refs)
                if (r) env->DeleteLocalRef(r);
        }
    } mids_;
};

// The layers of an edge derivative of order 0 to 3; another order is refused.
inline int edgeLayers(int order) {
    if (order < 0 || order > 3) [[unlikely]]
        QN_THROW("Internal_geometry_error", "Order", order, "Derivative order outside 0 to 3");
    return order + 1;
}

// A Java double matrix as rows x (length of row 0), every row as long as row 0; a null matrix is
// 0 x 0.
inline Array<double, 2> regularMatrix(JNIEnv* env, jobjectArray a, const char* argument) {
    const jsize rows = lengthOf(env, a);
    if (rows == 0) return Array<double, 2>(0, 0);
    jsize cols = 0;
    {
        const qnutil::JObjectLocalRef row0 = qnjni::element(env, a, 0);
        cols = lengthOf(env, row0.as<jdoubleArray>());
    }
    Array<double, 2> out(rows, static_cast<std::int64_t>(elementCount(static_cast<std::uint64_t>(cols), 1)));
    std::vector<double> buf(static_cast<std::size_t>(cols));
    for (jsize i = 0; i < rows; ++i) {
        const qnutil::JObjectLocalRef row = qnjni::element(env, a, i);
        const jsize len = lengthOf(env, row.as<jdoubleArray>());
        if (len != cols) [[unlikely]]
            QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(i),
                     std::string(argument) + "[" + std::to_string(i) + "] has " + std::to_string(len) +
                         " values, row 0 has " + std::to_string(cols));
        if (cols == 0) continue;
        env->GetDoubleArrayRegion(row.as<jdoubleArray>(), 0, cols, buf.data());
        qnjni::checkRegion(env);
        for (jsize k = 0; k < cols; ++k) out(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(k)) = buf[k];
    }
    return out;
}

// Point i of a 2-D points array is (points[0][i][0], points[1][i][0]); n is the length of
// points[0] (none for a null points or points[0]). Other entries are not read.
inline jsize points2Count(JNIEnv* env, jobjectArray points) {
    if (lengthOf(env, points) == 0) return 0;
    const qnutil::JObjectLocalRef first = qnjni::element(env, points, 0);
    return lengthOf(env, first.as<jobjectArray>());
}

inline std::vector<qnvec::DVec2> points2(JNIEnv* env, jobjectArray points, jsize n) {
    std::vector<qnvec::DVec2> out(static_cast<std::size_t>(n));
    if (n == 0) return out;
    if (lengthOf(env, points) < 2) [[unlikely]]
        QN_THROW("Illegal_number_of_rows", "points has " + std::to_string(lengthOf(env, points)) + " rows, needs 2");
    for (int c = 0; c < 2; ++c) {
        const qnutil::JObjectLocalRef mid = qnjni::element(env, points, c);
        if (lengthOf(env, mid.as<jobjectArray>()) < n) [[unlikely]]
            QN_THROW("Illegal_number_of_rows", "Row", c,
                     "points[" + std::to_string(c) + "] has " + std::to_string(lengthOf(env, mid.as<jobjectArray>())) +
                         " rows, needs " + std::to_string(n));
        forRows(env, mid.as<jobjectArray>(), n, [&](jsize i, jdoubleArray row) {
            if (rowLength(env, row) < 1) [[unlikely]]
                throw qnbase::Exception(kFile, __LINE__, "Irregular_number_of_columns",
                                        qnbase::IntParams{{"Row", c}, {"Point", static_cast<int>(i)}},
                                        "points[" + std::to_string(c) + "][" + std::to_string(i) + "] is empty");
            // One value of a row of at least one: the read cannot raise.
            env->GetDoubleArrayRegion(row, 0, 1, &out[static_cast<std::size_t>(i)][c]);
        });
    }
    return out;
}

// Point i of a 3-D points array is (points[i][0], points[i][1], points[i][2]), n the length of
// points; further entries of a row are not read.
inline std::vector<qnvec::DVec3> points3(JNIEnv* env, jobjectArray points) {
    const jsize n = lengthOf(env, points);
    std::vector<qnvec::DVec3> out(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        const qnutil::JObjectLocalRef row = qnjni::element(env, points, i);
        const jsize len = lengthOf(env, row.as<jdoubleArray>());
        if (len < 3) [[unlikely]]
            QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(i),
                     "points[" + std::to_string(i) + "] has " + std::to_string(len) + " values, needs 3");
        double v[3];
        env->GetDoubleArrayRegion(row.as<jdoubleArray>(), 0, 3, v);
        qnjni::checkRegion(env);
        out[static_cast<std::size_t>(i)] = qnvec::DVec3(v[0], v[1], v[2]);
    }
    return out;
}

}  // namespace
}  // namespace qngeomjni
