// Header templates that copy Java primitive arrays and matrices into native containers
// (toCpp), make new Java arrays from them (toJavaNew) and write into existing Java arrays
// (toJavaExisting); also the lighter pins jPrimArrayRH and jConstPrimArrayRH.
#pragma once

#include <jni.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "array.h"
#include "exception.h"
#include "qnjstring.h"
#include "qnjutil.h"
#include "qnvecalloc.h"
#include "vmobj.h"

namespace qnjni {

// What JNI offers for one native element type; empty for types Java has no array of.
template <class T>
struct JPrim {};

#define QN_JPRIM(T, J, A, Name, Sig)                                                                 \
    template <>                                                                                      \
    struct JPrim<T> {                                                                                \
        using JType = J;                                                                             \
        using ArrayType = A;                                                                         \
        static constexpr const char* signature = Sig;                                                \
        static A newArray(JNIEnv* env, jsize n) { return env->New##Name##Array(n); }                \
        static void getRegion(JNIEnv* env, A a, jsize start, jsize n, T* buf) {                      \
            env->Get##Name##ArrayRegion(a, start, n, reinterpret_cast<J*>(buf));                     \
        }                                                                                            \
        static void setRegion(JNIEnv* env, A a, jsize start, jsize n, const T* buf) {                \
            env->Set##Name##ArrayRegion(a, start, n, reinterpret_cast<const J*>(buf));               \
        }                                                                                            \
        static T* getElements(JNIEnv* env, A a, jboolean* isCopy = nullptr) {                        \
            return reinterpret_cast<T*>(env->Get##Name##ArrayElements(a, isCopy));                   \
        }                                                                                            \
        static void releaseElements(JNIEnv* env, A a, T* p, jint mode) {                             \
            env->Release##Name##ArrayElements(a, reinterpret_cast<J*>(p), mode);                     \
        }                                                                                            \
    };

QN_JPRIM(std::uint8_t, jboolean, jbooleanArray, Boolean, "Z")
QN_JPRIM(std::int8_t, jbyte, jbyteArray, Byte, "B")
QN_JPRIM(char16_t, jchar, jcharArray, Char, "C")
QN_JPRIM(std::uint16_t, jchar, jcharArray, Char, "C")
QN_JPRIM(std::int16_t, jshort, jshortArray, Short, "S")
QN_JPRIM(std::int32_t, jint, jintArray, Int, "I")
QN_JPRIM(std::int64_t, jlong, jlongArray, Long, "J")
QN_JPRIM(float, jfloat, jfloatArray, Float, "F")
QN_JPRIM(double, jdouble, jdoubleArray, Double, "D")
#undef QN_JPRIM

template <class T>
concept JavaPrimitive = requires { typename JPrim<T>::ArrayType; };

template <class T>
concept IntOrDouble = std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>;

template <class T>
concept IntFloatOrDouble = IntOrDouble<T> || std::is_same_v<T, float>;

// Element i of a Java object array as a scoped local reference; "JNI_exception" when the
// VM raises (index out of range).
inline qnutil::JObjectLocalRef element(JNIEnv* env, jobjectArray a, jsize i) {
    jobject e = env->GetObjectArrayElement(a, i);
    // The element is null when the VM raised.
    if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
    return qnutil::adoptLocalRef(env, e);
}

// Throws "JNI_exception" when the last region copy or element store raised.
inline void checkRegion(JNIEnv* env) {
    if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
}

// The pinned elements of an int, float or double Java array, shared by the read-write and
// read-only holders below; the holder that derives from it decides the release mode.
// "Internal_error_array_processing" for a null array, "JNI_exception" when the elements
// cannot be had.
template <class T>
    requires IntFloatOrDouble<T>
class PinnedPrimArray {
public:
    PinnedPrimArray(const PinnedPrimArray&) = delete;
    PinnedPrimArray& operator=(const PinnedPrimArray&) = delete;
    jsize length() const noexcept { return len_; }

protected:
    using A = typename JPrim<T>::ArrayType;
    PinnedPrimArray(JNIEnv* env, A a) : env_(env), a_(a) {
        if (!a) QN_THROW("Internal_error_array_processing");
        len_ = env->GetArrayLength(a);
        p_ = JPrim<T>::getElements(env, a);
        if (!p_) QN_THROW(qnbase::JNI_exception);
    }
    ~PinnedPrimArray() = default;
    void releaseWith(jint mode) {
        if (p_) JPrim<T>::releaseElements(env_, a_, p_, mode);
        p_ = nullptr;
    }
    T* pinned() const noexcept { return p_; }

private:
    JNIEnv* env_;
    A a_;
    T* p_ = nullptr;
    jsize len_ = 0;
};

// A native count as the length of a Java array or string: every size handed to the VM goes
// through here first. 2^31 or more cannot be made: "Out_of_memory_array_processing".
inline jsize javaLength(std::uint64_t n) {
    if (n > static_cast<std::uint64_t>(std::numeric_limits<jsize>::max()))
        QN_THROW("Out_of_memory_array_processing");
    return static_cast<jsize>(n);
}

// A new Java string of the size UTF-16 units at units, null when the VM cannot make it (an
// exception is then pending); a length javaLength refuses throws before the VM is called.
inline jstring newStringOf(JNIEnv* env, const char16_t* units, std::uint64_t size) {
    return env->NewString(reinterpret_cast<const jchar*>(units), javaLength(size));
}

// The length of the Java array a (0 for null), which a pinned read or write of needed elements
// requires: a shorter array throws key at (file, line), file and line being the calling
// method's own, with the detail "<argument> has length <n>, needs <needed>". The shape keys
// of matrices ("Illegal_number_of_rows", "Irregular_number_of_columns") and the exchange
// classes' "Index_out_of_bounds_exch_processing" pass through here like any internal key.
inline jsize checkLength(JNIEnv* env, const std::string& file, int line, const char* key, const char* argument,
                         jarray a, std::int64_t needed) {
    const jsize n = a ? env->GetArrayLength(a) : 0;
    if (needed > n) [[unlikely]]
        throw qnbase::Exception(file, line, key,
                                std::string(argument) + " has length " + std::to_string(n) + ", needs " +
                                    std::to_string(needed));
    return n;
}

// An index into something of size elements: outside [0, size) throws key at (file, line)
// with the detail "<argument> is <index>, outside [0, <size>)".
inline void checkIndex(const std::string& file, int line, const char* key, const char* argument, std::int64_t index,
                       std::int64_t size) {
    if (index < 0 || index >= size) [[unlikely]]
        throw qnbase::Exception(file, line, key,
                                std::string(argument) + " is " + std::to_string(index) + ", outside [0, " +
                                    std::to_string(size) + ")");
}

}  // namespace qnjni

// The Java signature of an element type, chosen by a null pointer of that type.
inline const char* getClassSignature(const std::int8_t*) { return "B"; }
inline const char* getClassSignature(const std::uint8_t*) { return "Z"; }
inline const char* getClassSignature(const std::int16_t*) { return "S"; }
inline const char* getClassSignature(const char16_t*) { return "C"; }
inline const char* getClassSignature(const std::uint16_t*) { return "C"; }
inline const char* getClassSignature(const std::int32_t*) { return "I"; }
inline const char* getClassSignature(const float*) { return "F"; }
inline const char* getClassSignature(const double*) { return "D"; }
inline const char* getClassSignature(const std::int64_t*) { return "J"; }
inline const char* getClassSignature(const std::u16string*) { return "java/lang/String"; }

// A new Java array of n null elements whose element class has depth opening brackets before
// the element signature (a primitive letter, or a class name in slash form); with depth 0 the
// elements are of the named class itself. "JNI_exception" when the class is not found,
// "Out_of_memory_array_processing" when the array is not made.
inline void newJavaObjectArray(JNIEnv* env, int depth, jsize n, jobjectArray& out, const std::string& signature) {
    std::string cls(static_cast<std::size_t>(depth), '[');
    if (signature.size() == 1 && std::string("ZBCSIJFD").find(signature) != std::string::npos)
        cls += signature;
    else if (depth == 0)
        cls = signature;
    else
        cls += "L" + signature + ";";
    const qnutil::JObjectLocalRef c = qnutil::adoptLocalRef(env, env->FindClass(cls.c_str()));
    if (!c.get()) QN_THROW(qnbase::JNI_exception);
    out = env->NewObjectArray(n, c.as<jclass>(), nullptr);
    if (!out) QN_THROW("Out_of_memory_array_processing");
}

// Pins an int, float or double Java array for writing. Release explicitly with mode 0 after
// writing (2 after only reading); the destructor releases with mode 0 when still pinned.
// The array reference stays the caller's. "JNI_exception" when the elements cannot be had.
template <class T>
    requires qnjni::IntFloatOrDouble<T>
class jPrimArrayRH : private qnjni::PinnedPrimArray<T> {
public:
    using A = typename qnjni::JPrim<T>::ArrayType;
    jPrimArrayRH(JNIEnv* env, A a) : qnjni::PinnedPrimArray<T>(env, a) {}
    ~jPrimArrayRH() { release(0); }
    void release(jint mode) { this->releaseWith(mode); }
    T* get() const noexcept { return this->pinned(); }
    using qnjni::PinnedPrimArray<T>::length;
};

// Read-only pin of an int, float or double Java array, released with mode 2 (no copy back)
// by release() or the destructor.
template <class T>
    requires qnjni::IntFloatOrDouble<T>
class jConstPrimArrayRH : private qnjni::PinnedPrimArray<T> {
public:
    using A = typename qnjni::JPrim<T>::ArrayType;
    jConstPrimArrayRH(JNIEnv* env, A a) : qnjni::PinnedPrimArray<T>(env, a) {}
    ~jConstPrimArrayRH() { release(); }
    void release() { this->releaseWith(JNI_ABORT); }
    const T* get() const noexcept { return this->pinned(); }
    using qnjni::PinnedPrimArray<T>::length;
};

// Java to native. A null Java array counts as length 0; a pending Java exception after a
// copy throws "JNI_exception".

template <qnjni::JavaPrimitive T, class Alloc>
void toCpp(JNIEnv* env, typename qnjni::JPrim<T>::ArrayType a, std::vector<T, Alloc>& out) {
    jsize n = a ? env->GetArrayLength(a) : 0;
    out.resize(static_cast<std::size_t>(n));
    if (n == 0) return;
    qnjni::JPrim<T>::getRegion(env, a, 0, n, out.data());
    qnjni::checkRegion(env);
}

template <qnjni::IntOrDouble T>
void toCpp(JNIEnv* env, typename qnjni::JPrim<T>::ArrayType a, Array<T, 1>& out) {
    jsize n = a ? env->GetArrayLength(a) : 0;
    out.resize(n);
    if (n == 0) return;
    qnjni::JPrim<T>::getRegion(env, a, 0, n, out.data());
    qnjni::checkRegion(env);
}

// Rows of a Java matrix; a null row gives an empty row.
template <qnjni::IntFloatOrDouble T, class A1, class A2>
void toCpp(JNIEnv* env, jobjectArray a, std::vector<std::vector<T, A1>, A2>& out) {
    using A = typename qnjni::JPrim<T>::ArrayType;
    jsize n = a ? env->GetArrayLength(a) : 0;
    out.resize(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        const qnutil::JObjectLocalRef row = qnjni::element(env, a, i);
        toCpp(env, static_cast<A>(row.get()), out[i]);
    }
}

namespace qnjni::detail {

// dst[k * dstStride + b] = src[b * srcStride + k] for b < rows and k < cols. band rows at a
// time (sixteen unless given): their cache lines stay in L1 while every column k takes their
// entries as one contiguous run, read and written straight through without a staging tile
// (whose stack stores the strided loads would have to wait for).
template <class T, std::size_t band = 16>
void transposeInto(const T* src, std::size_t srcStride, std::size_t rows, std::size_t cols, T* dst,
                   std::size_t dstStride) {
    for (std::size_t b0 = 0; b0 < rows; b0 += band) {
        const std::size_t nb = std::min(band, rows - b0);
        const T* in = src + b0 * srcStride;
        T* out = dst + b0;
        if (nb == band) {
            for (std::size_t k = 0; k < cols; ++k, out += dstStride)
                for (std::size_t b = 0; b < band; ++b) out[b] = in[b * srcStride + k];
        } else {
            for (std::size_t k = 0; k < cols; ++k, out += dstStride)
                for (std::size_t b = 0; b < nb; ++b) out[b] = in[b * srcStride + k];
        }
    }
}

// Up to band rows of a Java matrix, held as local references in a local frame of their own and
// pinned with the critical form, so that a band is read or written in place where the VM keeps
// it. Between pin and unpin the thread makes no other JNI call. The destructor unpins with the
// mode given (what was written reaches Java with 0) and pops the frame, deleting the rows'
// references. "JNI_exception" when the frame or a pin cannot be had.
template <class T, std::size_t band>
class PinnedRowBand {
public:
    using A = typename JPrim<T>::ArrayType;

    PinnedRowBand(JNIEnv* env, jint mode) : env_(env), mode_(mode) {
        if (env->PushLocalFrame(static_cast<jint>(band) + 1) != 0) QN_THROW(qnbase::JNI_exception);
    }
    PinnedRowBand(const PinnedRowBand&) = delete;
    PinnedRowBand& operator=(const PinnedRowBand&) = delete;
    ~PinnedRowBand() {
        unpin();
        env_->PopLocalFrame(nullptr);
    }

    // Appends a row (null allowed) of length n, of which pin takes the first n elements.
    void add(A row, jsize n) {
        rows_[count_] = row;
        lengths_[count_] = row ? n : 0;
        ++count_;
    }
    void pin() {
        for (; pinned_ < count_; ++pinned_) {
            if (lengths_[pinned_] == 0) {
                data_[pinned_] = nullptr;
                continue;
            }
            data_[pinned_] = static_cast<T*>(env_->GetPrimitiveArrayCritical(rows_[pinned_], nullptr));
            if (!data_[pinned_]) {
                unpin();
                QN_THROW(qnbase::JNI_exception);
            }
        }
    }
    // Releases the pins, the last first.
    void unpin() noexcept {
        while (pinned_ > 0) {
            --pinned_;
            if (data_[pinned_]) env_->ReleasePrimitiveArrayCritical(rows_[pinned_], data_[pinned_], mode_);
        }
    }
    std::size_t size() const noexcept { return count_; }
    A row(std::size_t b) const noexcept { return rows_[b]; }
    jsize length(std::size_t b) const noexcept { return lengths_[b]; }
    T* const* data() const noexcept { return data_; }

private:
    JNIEnv* env_;
    jint mode_;
    std::size_t count_ = 0;
    std::size_t pinned_ = 0;
    A rows_[band] = {};
    jsize lengths_[band] = {};
    T* data_[band] = {};
};

// cols[k * stride + b] = rows[b][k] for b < nb and k < n. The columns are written a cache line
// of each row at a time, two rows and two columns at once, so that the band's lines stay in L1
// while every column takes the band's entries as one contiguous run.
template <class T>
void rowsToColumns(const T* const* rows, std::size_t nb, std::size_t n, T* cols, std::size_t stride) {
    constexpr std::size_t line = 64 / sizeof(T);
    for (std::size_t k0 = 0; k0 < n; k0 += line) {
        const std::size_t k1 = std::min(n, k0 + line);
        // The band reads as many streams as it has rows, more than the hardware follows: each
        // row's line two lines ahead is asked for here.
        if (k0 + 2 * line < n)
            for (std::size_t b = 0; b < nb; ++b) __builtin_prefetch(rows[b] + k0 + 2 * line);
        std::size_t k = k0;
        for (; k + 2 <= k1; k += 2) {
            T* out0 = cols + k * stride;
            T* out1 = out0 + stride;
            std::size_t b = 0;
#if defined(__SSE2__)
            if constexpr (std::is_same_v<T, double>) {
                // Each 2 x 2 block as two loads, two shuffles and two stores.
                for (; b + 2 <= nb; b += 2) {
                    const __m128d r0 = _mm_loadu_pd(rows[b] + k);
                    const __m128d r1 = _mm_loadu_pd(rows[b + 1] + k);
                    _mm_storeu_pd(out0 + b, _mm_unpacklo_pd(r0, r1));
                    _mm_storeu_pd(out1 + b, _mm_unpackhi_pd(r0, r1));
                }
            }
#endif
            for (; b + 2 <= nb; b += 2) {
                const T* r0 = rows[b] + k;
                const T* r1 = rows[b + 1] + k;
                const T a0 = r0[0], a1 = r0[1], c0 = r1[0], c1 = r1[1];
                out0[b] = a0;
                out0[b + 1] = c0;
                out1[b] = a1;
                out1[b + 1] = c1;
            }
            if (b < nb) {
                out0[b] = rows[b][k];
                out1[b] = rows[b][k + 1];
            }
        }
        if (k < k1) {
            T* out = cols + k * stride;
            for (std::size_t b = 0; b < nb; ++b) out[b] = rows[b][k];
        }
    }
}

// rows[b][k] = cols[k * stride + b] for b < nb and k < n, the mirror of rowsToColumns.
template <class T>
void columnsToRows(const T* cols, std::size_t stride, std::size_t nb, std::size_t n, T* const* rows) {
    std::size_t b = 0;
    for (; b + 2 <= nb; b += 2) {
        T* r0 = rows[b];
        T* r1 = rows[b + 1];
        const T* in = cols + b;
        std::size_t k = 0;
        for (; k + 2 <= n; k += 2, in += 2 * stride) {
            const T a0 = in[0], b0 = in[1], a1 = in[stride], b1 = in[stride + 1];
            r0[k] = a0;
            r0[k + 1] = a1;
            r1[k] = b0;
            r1[k + 1] = b1;
        }
        if (k < n) {
            r0[k] = in[0];
            r1[k] = in[1];
        }
    }
    if (b < nb)
        for (std::size_t k = 0; k < n; ++k) rows[b][k] = cols[k * stride + b];
}

}  // namespace qnjni::detail

// A Java matrix into a rank-2 Array of (rows, length of row 0). Shorter and null rows are
// filled with zeros; a row longer than row 0 throws "Irregular_number_of_columns".
template <qnjni::IntOrDouble T>
void toCpp(JNIEnv* env, jobjectArray a, Array<T, 2>& out) {
    using A = typename qnjni::JPrim<T>::ArrayType;
    jsize p = a ? env->GetArrayLength(a) : 0;
    if (p == 0) {
        out.resize(0, 0);
        return;
    }
    jsize q = 0;
    {
        const qnutil::JObjectLocalRef row0 = qnjni::element(env, a, 0);
        if (row0.get()) q = env->GetArrayLength(static_cast<A>(row0.get()));
    }
    if (q == 0) {
        out.resize(p, 0);
        return;
    }
    if (out.extent(0) != static_cast<std::uint64_t>(p) || out.extent(1) != static_cast<std::uint64_t>(q))
        out.resize(p, q);
    // A band of rows at a time is read in place, pinned, straight into the columns; a band
    // with a short or null row goes through the element loop, which fills the rest with zeros.
    // Sixteen rows are sixteen read streams, which the hardware still follows and which keep
    // their lines in L1 when the shared cache is busy; each column takes 128 contiguous bytes.
    constexpr jsize band = 16;
    T* d = out.data();
    for (jsize i0 = 0; i0 < p; i0 += band) {
        const jsize nb = std::min(band, p - i0);
        qnjni::detail::PinnedRowBand<T, band> rows(env, JNI_ABORT);
        bool full = true;
        for (jsize b = 0; b < nb; ++b) {
            jobject row = env->GetObjectArrayElement(a, i0 + b);
            qnjni::checkRegion(env);
            const jsize len = row ? env->GetArrayLength(static_cast<A>(row)) : 0;
            if (len > q) QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(i0 + b));
            rows.add(static_cast<A>(row), len);
            full = full && len == q;
        }
        rows.pin();
        if (full) {
            qnjni::detail::rowsToColumns(rows.data(), static_cast<std::size_t>(nb), static_cast<std::size_t>(q),
                                         d + i0, static_cast<std::size_t>(p));
        } else {
            for (jsize b = 0; b < nb; ++b) {
                const T* r = rows.data()[b];
                const jsize len = rows.length(b);
                T* col = d + i0 + b;
                for (jsize k = 0; k < q; ++k) col[static_cast<std::size_t>(k) * p] = k < len ? r[k] : T{};
            }
        }
    }
}

// A three-level Java array into a rank-3 Array of (p, q, r) taken from element [0] and
// [0][0]. Missing rows and entries are zeros; a middle array with more than q rows throws
// "Illegal_number_of_rows", an inner row longer than r "Irregular_number_of_columns".
template <qnjni::IntOrDouble T>
void toCpp(JNIEnv* env, jobjectArray a, Array<T, 3>& out) {
    using A = typename qnjni::JPrim<T>::ArrayType;
    jsize p = a ? env->GetArrayLength(a) : 0;
    if (p == 0) {
        out.resize(0, 0, 0);
        return;
    }
    jsize q = 0, r = 0;
    {
        const qnutil::JObjectLocalRef mid0 = qnjni::element(env, a, 0);
        if (mid0.get()) q = env->GetArrayLength(static_cast<jobjectArray>(mid0.get()));
        if (q == 0) {
            out.resize(p, 0, 0);
            return;
        }
        const qnutil::JObjectLocalRef row00 = qnjni::element(env, static_cast<jobjectArray>(mid0.get()), 0);
        if (row00.get()) r = env->GetArrayLength(static_cast<A>(row00.get()));
    }
    if (r == 0) {
        out.resize(p, q, 0);
        return;
    }
    if (out.extent(0) != static_cast<std::uint64_t>(p) || out.extent(1) != static_cast<std::uint64_t>(q) ||
        out.extent(2) != static_cast<std::uint64_t>(r))
        out.resize(p, q, r);
    T* d = out.data();
    const std::size_t s1 = out.stride(1), s2 = out.stride(2);
    std::vector<T> buf(static_cast<std::size_t>(r));
    for (jsize i = 0; i < p; ++i) {
        const qnutil::JObjectLocalRef mid = qnjni::element(env, a, i);
        jsize m = mid.get() ? env->GetArrayLength(static_cast<jobjectArray>(mid.get())) : 0;
        if (m > q) QN_THROW("Illegal_number_of_rows", "Row", static_cast<int>(i));
        for (jsize j = 0; j < q; ++j) {
            jsize len = 0;
            T* base = d + i + j * s1;
            if (j < m) {
                const qnutil::JObjectLocalRef row = qnjni::element(env, mid.as<jobjectArray>(), j);
                if (row.get()) {
                    len = env->GetArrayLength(static_cast<A>(row.get()));
                    if (len > r) QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(i));
                    qnjni::JPrim<T>::getRegion(env, static_cast<A>(row.get()), 0, len, buf.data());
                    qnjni::checkRegion(env);
                    for (jsize k = 0; k < len; ++k) base[k * s2] = buf[k];
                }
            }
            for (jsize k = len; k < r; ++k) base[k * s2] = T{};
        }
    }
}

// Native to Java: a new local reference. "Out_of_memory_array_processing" when the VM
// cannot make an array.

namespace qnjni {

// A new Java array of n zero elements, for callers that fill it in place.
template <JavaPrimitive T>
typename JPrim<T>::ArrayType newZeroArray(JNIEnv* env, jsize n) {
    typename JPrim<T>::ArrayType a = JPrim<T>::newArray(env, n);
    if (!a) QN_THROW("Out_of_memory_array_processing");
    return a;
}

// A new Java array holding the size contiguous elements at data. lastCall: the array is the
// Java method's result and the method makes no JNI call after this one, so the write into
// the new array of its own length, which cannot raise, is left without the exception check
// that another JNI call would need first.
template <JavaPrimitive T>
typename JPrim<T>::ArrayType newArrayOf(JNIEnv* env, const T* data, std::uint64_t size, bool lastCall = false) {
    using A = typename JPrim<T>::ArrayType;
    jsize n = javaLength(size);
    qnutil::JObjectLocalRef a = qnutil::adoptLocalRef(env, newZeroArray<T>(env, n));
    if (n > 0) {
        JPrim<T>::setRegion(env, a.as<A>(), 0, n, data);
        if (!lastCall) checkRegion(env);
    }
    return static_cast<A>(a.release());
}

}  // namespace qnjni

template <qnjni::JavaPrimitive T, class Alloc>
typename qnjni::JPrim<T>::ArrayType toJavaNew(JNIEnv* env, const std::vector<T, Alloc>& v) {
    return qnjni::newArrayOf(env, v.data(), v.size());
}

template <qnjni::IntOrDouble T>
typename qnjni::JPrim<T>::ArrayType toJavaNew(JNIEnv* env, const Array<T, 1>& v) {
    return qnjni::newArrayOf(env, v.data(), v.size());
}

namespace qnjni {

// A new Java row holding entries base[k * stride] for k < n.
template <IntOrDouble T>
typename JPrim<T>::ArrayType newStridedRow(JNIEnv* env, jsize n, const T* base, std::size_t stride) {
    using A = typename JPrim<T>::ArrayType;
    qnutil::JObjectLocalRef row = qnutil::adoptLocalRef(env, JPrim<T>::newArray(env, n));
    if (!row.get()) QN_THROW("Out_of_memory_array_processing");
    if (n > 0) {
        std::vector<T> buf(static_cast<std::size_t>(n));
        for (jsize k = 0; k < n; ++k) buf[k] = base[k * stride];
        JPrim<T>::setRegion(env, row.as<A>(), 0, n, buf.data());
        checkRegion(env);
    }
    return static_cast<A>(row.release());
}

// Stores make(i) for i < n as element i of out, a new local reference to an array of n
// elements that the call takes over, and deletes each element reference once stored; returns
// out. A failing make or store deletes out as well: a failure leaves no local reference.
template <class Make>
jobjectArray fillRows(JNIEnv* env, jobjectArray out, std::size_t n, Make make) {
    qnutil::JObjectLocalRef held = qnutil::adoptLocalRef(env, out);
    for (std::size_t i = 0; i < n; ++i) {
        const qnutil::JObjectLocalRef row = qnutil::adoptLocalRef(env, make(i));
        env->SetObjectArrayElement(out, static_cast<jsize>(i), row.get());
        checkRegion(env);
    }
    return static_cast<jobjectArray>(held.release());
}

// A new Java array of n rows (newJavaObjectArray with depth and signature), row i made by
// make(i) as fillRows stores it.
template <class Make>
jobjectArray rowsOf(JNIEnv* env, int depth, std::size_t n, const char* signature, Make make) {
    jobjectArray out = nullptr;
    newJavaObjectArray(env, depth, javaLength(n), out, signature);
    return fillRows(env, out, n, make);
}

}  // namespace qnjni

// A rank-2 Array as a Java matrix of its rows (row i holds entries (i, k)).
template <qnjni::IntOrDouble T>
jobjectArray toJavaNew(JNIEnv* env, const Array<T, 2>& m) {
    using A = typename qnjni::JPrim<T>::ArrayType;
    const jsize p = qnjni::javaLength(m.extent(0));
    const jsize q = qnjni::javaLength(m.extent(1));
    jobjectArray outer = nullptr;
    newJavaObjectArray(env, 1, p, outer, qnjni::JPrim<T>::signature);
    qnutil::JObjectLocalRef held = qnutil::adoptLocalRef(env, outer);
    // A band of new rows at a time is pinned and filled in place from the columns, then stored.
    constexpr jsize band = 16;
    for (jsize i0 = 0; i0 < p; i0 += band) {
        const jsize nb = std::min(band, p - i0);
        qnjni::detail::PinnedRowBand<T, band> rows(env, 0);
        for (jsize b = 0; b < nb; ++b) {
            A row = qnjni::JPrim<T>::newArray(env, q);
            if (!row) QN_THROW("Out_of_memory_array_processing");
            rows.add(row, q);
        }
        rows.pin();
        qnjni::detail::columnsToRows(m.data() + i0, static_cast<std::size_t>(p), static_cast<std::size_t>(nb),
                                     static_cast<std::size_t>(q), rows.data());
        rows.unpin();
        for (jsize b = 0; b < nb; ++b) {
            env->SetObjectArrayElement(outer, i0 + b, rows.row(static_cast<std::size_t>(b)));
            qnjni::checkRegion(env);
        }
    }
    return static_cast<jobjectArray>(held.release());
}

// A rank-3 Array as a three-level Java array (element [i][j][k] is entry (i, j, k)).
template <qnjni::IntOrDouble T>
jobjectArray toJavaNew(JNIEnv* env, const Array<T, 3>& m) {
    const jsize p = qnjni::javaLength(m.extent(0));
    const jsize q = qnjni::javaLength(m.extent(1));
    const jsize r = qnjni::javaLength(m.extent(2));
    const char* signature = qnjni::JPrim<T>::signature;
    return qnjni::rowsOf(env, 2, static_cast<std::size_t>(p), signature, [&](std::size_t i) {
        return qnjni::rowsOf(env, 1, static_cast<std::size_t>(q), signature, [&](std::size_t j) {
            return qnjni::newStridedRow(env, r, m.data() + i + j * m.stride(1), m.stride(2));
        });
    });
}

template <qnjni::IntOrDouble T, class Alloc>
jobjectArray toJavaNew(JNIEnv* env, const std::vector<Array<T, 1>, Alloc>& v) {
    return qnjni::rowsOf(env, 1, v.size(), qnjni::JPrim<T>::signature,
                         [&](std::size_t i) { return toJavaNew(env, v[i]); });
}

template <qnjni::IntOrDouble T, class Alloc>
jobjectArray toJavaNew(JNIEnv* env, const std::vector<Array<T, 2>, Alloc>& v) {
    return qnjni::rowsOf(env, 2, v.size(), qnjni::JPrim<T>::signature,
                         [&](std::size_t i) { return toJavaNew(env, v[i]); });
}

template <qnjni::IntFloatOrDouble T, class A1, class A2>
jobjectArray toJavaNew(JNIEnv* env, const std::vector<std::vector<T, A1>, A2>& v) {
    return qnjni::rowsOf(env, 1, v.size(), qnjni::JPrim<T>::signature,
                         [&](std::size_t i) { return toJavaNew(env, v[i]); });
}

template <qnjni::IntFloatOrDouble T, class A1, class A2, class A3>
jobjectArray toJavaNew(JNIEnv* env, const std::vector<std::vector<std::vector<T, A1>, A2>, A3>& v) {
    return qnjni::rowsOf(env, 2, v.size(), qnjni::JPrim<T>::signature,
                         [&](std::size_t i) { return toJavaNew(env, v[i]); });
}

// Row i is the array that pointer i holds; a null pointer gives a null row.
template <qnjni::IntOrDouble T, class A1, class A2>
jobjectArray toJavaNew(JNIEnv* env, const std::vector<std::shared_ptr<std::vector<T, A1>>, A2>& v) {
    return qnjni::rowsOf(env, 1, v.size(), qnjni::JPrim<T>::signature, [&](std::size_t i) {
        return v[i] ? static_cast<jobject>(toJavaNew(env, *v[i])) : nullptr;
    });
}

// String[] of narrow (Latin-1) or wide text, and String[][]; each element reference is
// deleted once stored.
template <class S, class Alloc>
    requires(std::is_same_v<S, std::string> || std::is_same_v<S, std::u16string>)
jobjectArray toJavaNew(JNIEnv* env, const std::vector<S, Alloc>& v) {
    const char* stringClass = getClassSignature(static_cast<const std::u16string*>(nullptr));
    return qnjni::rowsOf(env, 0, v.size(), stringClass, [&](std::size_t i) { return toJavaNew(env, v[i]); });
}

template <class S, class A1, class A2>
    requires(std::is_same_v<S, std::string> || std::is_same_v<S, std::u16string>)
jobjectArray toJavaNew(JNIEnv* env, const std::vector<std::vector<S, A1>, A2>& v) {
    return qnjni::rowsOf(env, 1, v.size(), "java/lang/String",
                         [&](std::size_t i) { return toJavaNew(env, v[i]); });
}

// Into Java arrays the caller made. One-dimensional writes start at index 0; the VM refuses
// a region that does not fit ("JNI_exception"). Matrix writes check the shape first: a Java
// array with fewer rows throws "Illegal_number_of_rows", a null or shorter Java row
// "Irregular_number_of_columns".

namespace qnjni {

// Writes the size contiguous elements at data into a from index 0.
template <JavaPrimitive T>
void writeArrayFrom(JNIEnv* env, const T* data, std::uint64_t size, typename JPrim<T>::ArrayType a) {
    if (size == 0) return;
    JPrim<T>::setRegion(env, a, 0, javaLength(size), data);
    checkRegion(env);
}

}  // namespace qnjni

template <qnjni::IntOrDouble T>
void toJavaExisting(JNIEnv* env, const Array<T, 1>& v, typename qnjni::JPrim<T>::ArrayType a) {
    qnjni::writeArrayFrom(env, v.data(), v.size(), a);
}

template <qnjni::IntOrDouble T, class Alloc>
void toJavaExisting(JNIEnv* env, const std::vector<T, Alloc>& v, typename qnjni::JPrim<T>::ArrayType a) {
    qnjni::writeArrayFrom(env, v.data(), v.size(), a);
}

namespace qnjni {

inline void checkRows(JNIEnv* env, jobjectArray a, std::uint64_t rows) {
    if (!a || static_cast<std::uint64_t>(env->GetArrayLength(a)) < rows) QN_THROW("Illegal_number_of_rows");
}

inline void writeStridedRow(JNIEnv* env, jdoubleArray row, std::uint64_t n, const double* base,
                            std::size_t stride) {
    if (!row || static_cast<std::uint64_t>(env->GetArrayLength(row)) < n) QN_THROW("Irregular_number_of_columns");
    jPrimArrayRH<double> pin(env, row);
    double* dst = pin.get();
    for (std::uint64_t k = 0; k < n; ++k) dst[k] = base[k * stride];
    pin.release(0);
}

}  // namespace qnjni

inline void toJavaExisting(JNIEnv* env, const Array<double, 2>& m, jobjectArray a) {
    qnjni::checkRows(env, a, m.extent(0));
    for (std::uint64_t i = 0; i < m.extent(0); ++i) {
        const qnutil::JObjectLocalRef row = qnjni::element(env, a, static_cast<jsize>(i));
        qnjni::writeStridedRow(env, static_cast<jdoubleArray>(row.get()), m.extent(1), m.data() + i, m.stride(1));
    }
}

inline void toJavaExisting(JNIEnv* env, const Array<double, 3>& m, jobjectArray a) {
    qnjni::checkRows(env, a, m.extent(0));
    for (std::uint64_t i = 0; i < m.extent(0); ++i) {
        const qnutil::JObjectLocalRef mid = qnjni::element(env, a, static_cast<jsize>(i));
        qnjni::checkRows(env, static_cast<jobjectArray>(mid.get()), m.extent(1));
        for (std::uint64_t j = 0; j < m.extent(1); ++j) {
            const qnutil::JObjectLocalRef row = qnjni::element(env, mid.as<jobjectArray>(), static_cast<jsize>(j));
            qnjni::writeStridedRow(env, static_cast<jdoubleArray>(row.get()), m.extent(2),
                                   m.data() + i + j * m.stride(1), m.stride(2));
        }
    }
}

template <qnjni::IntFloatOrDouble T, class A1, class A2>
void toJavaExisting(JNIEnv* env, const std::vector<std::vector<T, A1>, A2>& v, jobjectArray a) {
    using A = typename qnjni::JPrim<T>::ArrayType;
    if (v.empty()) return;
    qnjni::checkRows(env, a, v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i].empty()) continue;
        const qnutil::JObjectLocalRef row = qnjni::element(env, a, static_cast<jsize>(i));
        if (!row.get() || static_cast<std::size_t>(env->GetArrayLength(static_cast<A>(row.get()))) < v[i].size())
            QN_THROW("Irregular_number_of_columns", "Row", static_cast<int>(i));
        qnjni::JPrim<T>::setRegion(env, static_cast<A>(row.get()), 0, qnjni::javaLength(v[i].size()), v[i].data());
        qnjni::checkRegion(env);
    }
}

// Elements 0 and 1 become the real and imaginary parts.
inline void toJavaExisting(JNIEnv* env, const std::complex<double>& c, jdoubleArray a) {
    if (!a) QN_THROW("Internal_error_array_processing");
    const double parts[2] = {c.real(), c.imag()};
    env->SetDoubleArrayRegion(a, 0, 2, parts);
    qnjni::checkRegion(env);
}
