// Java methods of util NativeUtilJNI: symmetric eigen decomposition, real and complex
// inverses, numerical rank and the normal quantile of the array library, and whether a text
// has a multibyte form. Nothing is kept between calls.
#include "com_tavrel_nativejni_util_NativeUtilJNI.h"

#include <complex>
#include <string>

#include "array.h"
#include "fileutil.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnarray.h"
#include "qnjstring.h"
#include "qnmath.h"

namespace {

// Offers numerical routines to Java as self-contained calls: each entry point copies its Java
// input into local arrays, runs a library routine on them and copies the result back. Matrix
// results go into arrays that the caller supplies, scalars are returned. These output arrays are
// written only after the computation has succeeded, so a failing one leaves them as they were. The
// inverses are found by solving a linear system with the identity matrix on the right-hand side.
constexpr const char* oom = "Out_of_memory_array_processing";
constexpr const char* internal = "Internal_error_array_processing";

// The Java matrix a as an n x n array, n being its row count; row 0 must have n entries,
// shorter later rows are filled with zeros.
Array<double, 2> squareMatrix(JNIEnv* env, jobjectArray a) {
    Array<double, 2> m;
    toCpp(env, a, m);
    // Extent 0 counts rows and extent 1 columns. Three rows with two entries in row 0 are refused
    // with "row 0 has 2 entries, needs 3", while the rows {1, 2} and {3} pass as a 2 x 2 matrix
    // with 0 in the last place.
    if (m.extent(1) != m.extent(0))
        QN_THROW("Irregular_number_of_columns", "Row", 0, "row 0 has " + std::to_string(m.extent(1)) + " entries, needs " +
                                                              std::to_string(m.extent(0)));
    return m;
}

Array<double, 2> identity(std::uint64_t n) {
    Array<double, 2> b(static_cast<std::int64_t>(n), static_cast<std::int64_t>(n));
    // Zeros are written explicitly, so the result does not depend on what the constructor leaves
    // in the array.
    b.fill(0.0);
    for (std::uint64_t k = 0; k < n; ++k) b(k, k) = 1.0;
    return b;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_NativeUtilJNI_eigSymmetric(JNIEnv* env, jclass,
                                                                                 jdoubleArray matrix,
                                                                                 jdoubleArray values,
                                                                                 jobjectArray vectors) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        // A null values array counts as length 0, because GetArrayLength must not be called on
        // null.
        const std::int64_t n = values ? env->GetArrayLength(values) : 0;
        // The matrix comes flat, so 3 eigenvalues need 9 entries. The product is formed in 64
        // bits, where even the largest Java length squared stays below 2^62. The test comes before
        // the arrays of size n are made.
        qnjni::checkLength(env, QN_HERE, internal, "matrix", matrix, n * n);
        // Row by row or column by column makes no difference to the flat input, as a symmetric
        // matrix reads the same both ways.
        Array<double, 1> input;
        toCpp(env, matrix, input);
        Array<double, 1> eigenvalues(n);
        Array<double, 2> eigenvectors(n, n);
        qnarray::eig(input, eigenvalues, eigenvectors, Array<double, 1>(), Array<int, 1>());
        // If writing the vectors then fails, the values have already been changed.
        toJavaExisting(env, eigenvalues, values);
        toJavaExisting(env, eigenvectors, vectors);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_NativeUtilJNI_invert(JNIEnv* env, jclass, jobjectArray a,
                                                                           jobjectArray inverse) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        Array<double, 2> m = squareMatrix(env, a);
        Array<double, 2> b = identity(m.extent(0));
        // The solution replaces b, which turns the identity into the inverse: the diagonal matrix
        // with 2 and 4 leaves b with 0.5 and 0.25 on its diagonal.
        qnarray::linsolv(m, b, 2);
        toJavaExisting(env, b, inverse);
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_util_NativeUtilJNI_invert2(JNIEnv* env, jclass, jobjectArray re,
                                                                            jobjectArray im, jobjectArray inverseRe,
                                                                            jobjectArray inverseIm) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        const Array<double, 2> r = squareMatrix(env, re);
        const std::uint64_t n = r.extent(0);
        Array<double, 2> i;
        toCpp(env, im, i);
        // Both extents must match before the loop below reads n * n entries of i. With a 2 x 2
        // real part and a 1 x 2 imaginary part it would read four values where only two exist.
        if (i.extent(0) != n) QN_THROW("Illegal_number_of_rows", "Rows", static_cast<int>(i.extent(0)));
        if (i.extent(1) != n) QN_THROW("Irregular_number_of_columns", "Row", 0);
        Array<std::complex<double>, 2> c(static_cast<std::int64_t>(n), static_cast<std::int64_t>(n));
        Array<std::complex<double>, 2> b(static_cast<std::int64_t>(n), static_cast<std::int64_t>(n));
        // One flat index serves all the arrays because they have the same extents, so position k
        // is the same matrix element in each.
        for (std::uint64_t k = 0; k < n * n; ++k) {
            c.data()[k] = {r.data()[k], i.data()[k]};
            b.data()[k] = 0.0;
        }
        // Ones on the diagonal of the zeroed b complete the complex identity, which the solver
        // then overwrites with the inverse.
        for (std::uint64_t k = 0; k < n; ++k) b(k, k) = 1.0;
        qnarray::linsolv(c, b, 2);
        Array<double, 2> outRe(static_cast<std::int64_t>(n), static_cast<std::int64_t>(n));
        Array<double, 2> outIm(static_cast<std::int64_t>(n), static_cast<std::int64_t>(n));
        for (std::uint64_t k = 0; k < n * n; ++k) {
            outRe.data()[k] = b.data()[k].real();
            outIm.data()[k] = b.data()[k].imag();
        }
        toJavaExisting(env, outRe, inverseRe);
        toJavaExisting(env, outIm, inverseIm);
    });
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_util_NativeUtilJNI_rank(JNIEnv* env, jclass, jobjectArray a) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        // Read without squareMatrix, so rectangular input is allowed. With singular values 4 and
        // 1e-16 the limit is about 8.9e-16, the second one counts as zero and the rank is 1.
        Array<double, 2> m;
        toCpp(env, a, m);
        // 2^-52, the machine epsilon of double, relative to the largest singular value.
        return static_cast<jint>(qnarray::rank(m, 2.220446049250313e-16));
    });
}

JNIEXPORT jdouble JNICALL Java_com_tavrel_nativejni_util_NativeUtilJNI_invNormalCDF(JNIEnv* env, jclass,
                                                                                    jdoubleArray x) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnjni::checkLength(env, QN_HERE, internal, "x", x, 1);
        double p = 0;
        env->GetDoubleArrayRegion(x, 0, 1, &p);
        // GetDoubleArrayRegion returns no status and reports a failure as a pending Java
        // exception, so this has to be checked before p is used.
        qnjni::checkRegion(env);
        return qnmath::invNormalCDF(p);
    });
}

JNIEXPORT jboolean JNICALL Java_com_tavrel_nativejni_util_NativeUtilJNI_hasMultiByteRepr(JNIEnv* env, jclass,
                                                                                        jstring s) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        std::u16string wide;
        // Outside the try block on purpose of the result: a failure to read the Java string is
        // reported as an error and not as false.
        qnbase::jStr2CppWStr(env, s, wide);
        try {
            // Only the constructor matters: it throws when the text cannot be converted, and the
            // object itself is dropped at once.
            qn::MultiByteString converted(wide);
        } catch (const qnbase::Exception&) {
            // Only qnbase::Exception means "no multibyte form"; any other exception, such as one
            // for exhausted memory, passes on to the frame.
            return JNI_FALSE;
        }
        return JNI_TRUE;
    });
}

}  // extern "C"
