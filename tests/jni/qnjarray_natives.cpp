// Natives of QnjarrayTest: Java array conversion, pinning and exchange getters.
#include "com_tavrel_nativejni_bridge_QnjarrayTest.h"

#include <boost/any.hpp>
#include <cstdint>
#include <string>

#include "jniframe.h"
#include "jniarrayutil.h"
#include "qnjarray.h"
#include "qnjutil.h"

namespace {

// The Array's extents followed by its storage.
template <class T, int N>
jdoubleArray shapeAndData(JNIEnv* env, const Array<T, N>& a) {
    qnvec::Vector<double> v;
    for (int k = 0; k < N; ++k) v.push_back(static_cast<double>(a.extent(k)));
    for (std::uint64_t i = 0; i < a.size(); ++i) v.push_back(static_cast<double>(a.data()[i]));
    return toJavaNew(env, v);
}

// Runs body times, each run expected to throw a qnbase::Exception with no Java exception
// pending: "key@file" when every run failed alike, else "none" (a run succeeded), "pending"
// or "differs". The runs share one native call, so a local reference left behind by each
// failure outgrows the local capacity and shows as a JNI check warning.
template <class Body>
std::string repeatedFailure(JNIEnv* env, int times, Body body) {
    std::string seen;
    for (int t = 0; t < times; ++t) {
        std::string now = "none";
        try {
            body();
        } catch (const qnbase::Exception& e) {
            now = env->ExceptionCheck() ? "pending" : e.getMessage(0) + "@" + e.getFile(0);
        }
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (t > 0 && now != seen) return "differs";
        seen = now;
    }
    return seen;
}

}  // namespace

extern "C" {

// toCpp into a rank-2 int Array that already holds (p, q) entries of 99.
JNIEXPORT jdoubleArray JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_intMatrix(JNIEnv* env, jclass,
                                                                                       jobjectArray a, jint p,
                                                                                       jint q) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        Array<int, 2> m(p, q);
        m.fill(99);
        toCpp(env, a, m);
        return shapeAndData(env, m);
    });
}

JNIEXPORT jdoubleArray JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_doubleCube(JNIEnv* env, jclass,
                                                                                        jobjectArray a) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        Array<double, 3> m(2, 2, 2);
        m.fill(99);
        toCpp(env, a, m);
        return shapeAndData(env, m);
    });
}

// A (p, q) Array with entry (i, j) = 10 i + j, as a Java matrix.
JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_newMatrix(JNIEnv* env, jclass, jint p,
                                                                                       jint q) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        Array<double, 2> m(p, q);
        for (int i = 0; i < p; ++i)
            for (int j = 0; j < q; ++j) m(i, j) = 10 * i + j;
        return toJavaNew(env, m);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_newCube(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        Array<double, 3> m(2, 3, 4);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 4; ++k) m(i, j, k) = 100 * i + 10 * j + k;
        return toJavaNew(env, m);
    });
}

// Rows of lengths 0, 1, 2 ... n-1 through the nested-vector form, and through the shared
// pointer form (every third pointer null).
JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_newRows(JNIEnv* env, jclass, jint n,
                                                                                     jboolean shared) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnvec::Vector<qnvec::Vector<int>> v(n);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < i; ++k) v[i].push_back(k);
        if (!shared) return toJavaNew(env, v);
        qnvec::Vector<std::shared_ptr<qnvec::Vector<int>>> s(n);
        for (int i = 0; i < n; ++i)
            if (i % 3 != 2) s[i] = std::make_shared<qnvec::Vector<int>>(v[i]);
        return toJavaNew(env, s);
    });
}

// Writes a (p, q) matrix with entries 10 i + j into the caller's array.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_writeMatrix(JNIEnv* env, jclass, jint p, jint q,
                                                                                 jobjectArray into) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        Array<double, 2> m(p, q);
        for (int i = 0; i < p; ++i)
            for (int j = 0; j < q; ++j) m(i, j) = 10 * i + j;
        toJavaExisting(env, m, into);
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_writeRows(JNIEnv* env, jclass, jobjectArray rows,
                                                                               jobjectArray into) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnvec::Vector<qnvec::Vector<float>> v;
        toCpp(env, rows, v);
        toJavaExisting(env, v, into);
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_writeComplex(JNIEnv* env, jclass,
                                                                                  jdoubleArray into) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        toJavaExisting(env, std::complex<double>(1.5, -2.5), into);
        return 0;
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_checkSize(JNIEnv* env, jclass, jobjectArray a,
                                                                               jint rows) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        checkSizeMatrix(env, a, rows);
        return 0;
    });
}

// Pins every row of a double matrix (expected rows form, mode 0), doubles each entry in place,
// and returns {columns, holders, pointers}.
JNIEXPORT jintArray JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_pinAndDouble(JNIEnv* env, jclass,
                                                                                       jobjectArray a, jint rows) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::DoubleRowHolders holders(1);
        qnbase::DoubleRows ptrs(1);
        int cols = -1;
        jdM2vdAH(env, a, rows, holders, 0, ptrs, cols);
        if (a)
            for (int i = 0; i < rows; ++i)
                for (int k = 0; k < cols; ++k) ptrs[i][k] *= 2;
        qnvec::Vector<int> r{cols, static_cast<int>(holders.size()), static_cast<int>(ptrs.size())};
        holders.clear();
        return toJavaNew(env, r);
    });
}

JNIEXPORT jintArray JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_pinIntRowLengths(JNIEnv* env, jclass,
                                                                                           jobjectArray a,
                                                                                           jint rows) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnbase::IntRowHolders holders;
        qnbase::IntRows ptrs;
        qnbase::IntVec lengths;
        jiM2viAH(env, a, rows, holders, JNI_ABORT, ptrs, lengths);
        return toJavaNew(env, lengths);
    });
}

// Pins the rows of a (expected rows form) times over; see repeatedFailure.
JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_pinFailure(JNIEnv* env, jclass,
                                                                                   jobjectArray a, jint rows,
                                                                                   jint times) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        const std::string r = repeatedFailure(env, times, [&] {
            qnbase::DoubleRowHolders holders;
            qnbase::DoubleRows ptrs;
            int cols = 0;
            jdM2vdAH(env, a, rows, holders, JNI_ABORT, ptrs, cols);
        });
        return toJavaNew(env, r);
    });
}

// Makes rows new Java rows of which row failAt cannot be made, times over; see
// repeatedFailure. kind 0: toJavaNew of Arrays whose element failAt is 0 x 2^31; kind 1: the
// row helper making String[] rows with a failing row failAt.
JNIEXPORT jstring JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_newFailure(JNIEnv* env, jclass, jint kind,
                                                                                   jint rows, jint failAt,
                                                                                   jint times) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnvec::Vector<Array<double, 2>> arrays(rows, Array<double, 2>(2, 3));
        arrays[failAt].resize(0, std::int64_t{1} << 31);
        const qnbase::StringVec words{"a", "b"};
        const std::string r = repeatedFailure(env, times, [&] {
            if (kind == 0) {
                toJavaNew(env, arrays);
                return;
            }
            qnjni::rowsOf(env, 1, static_cast<std::size_t>(rows), "java/lang/String", [&](std::size_t i) {
                if (i == static_cast<std::size_t>(failAt)) QN_THROW("Internal_error_test");
                return toJavaNew(env, words);
            });
        });
        return toJavaNew(env, r);
    });
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_pinCube(JNIEnv* env, jclass, jobjectArray a,
                                                                             jint p, jint q) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnvec::Vector<qnbase::DoubleRowHolders> holders;
        qnvec::Vector<qnbase::DoubleRows> ptrs;
        int r = -1;
        jdA32vvdAH(env, a, p, q, holders, JNI_ABORT, ptrs, r);
        return r;
    });
}

// Exchange getters over a 2 x 2 Array {1, 2, 3, 4} (single form, kind 0), a growable array
// of two such (kind 1), or an int (kind 2). what: 0 values, 1 dims, 2 length.
JNIEXPORT jobject JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_exchange(JNIEnv* env, jclass, jint kind,
                                                                                jint what, jint index) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&]() -> jobject {
        auto m = std::make_shared<Array<double, 2>>(2, 2);
        for (int i = 0; i < 4; ++i) m->data()[i] = i + 1;
        boost::any data;
        if (kind == 0) data = m;
        else if (kind == 1) data = std::make_shared<qnbase::ExchangeArrays2>(2, *m);
        else data = 3;
        if (what == 2) {
            qnvec::Vector<int> n{qnbase::getDoubleArrayLen(env, data)};
            return toJavaNew(env, n);
        }
        if (kind == 1) return what == 0 ? static_cast<jobject>(qnbase::getDoubleArrayVal(env, data, index))
                                        : static_cast<jobject>(qnbase::getDoubleArrayDim(env, data, index));
        return what == 0 ? static_cast<jobject>(qnbase::getDoubleArrayVal(env, data))
                         : static_cast<jobject>(qnbase::getDoubleArrayDim(env, data));
    });
}

JNIEXPORT jdoubleArray JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_column(JNIEnv* env, jclass,
                                                                                    jdoubleArray a) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        Array<double, 2> m;
        jdA1cppdA2(env, a, m);
        return shapeAndData(env, m);
    });
}

}  // extern "C"

extern "C" {

// {length and null-ness of the "1" holders over d and i}; every byte of b is doubled in place
// through the critical holder (mode 0 writes back).
JNIEXPORT jintArray JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_holders(JNIEnv* env, jclass, jdoubleArray d,
                                                                                  jintArray i, jbyteArray b) {
    return qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        qnvec::Vector<int> r;
        {
            jdouble* dp = reinterpret_cast<jdouble*>(1);
            jsize dn = -1;
            jdoubleArray1RH dh(env, d ? static_cast<jdoubleArray>(env->NewLocalRef(d)) : nullptr, nullptr, 2, dp, dn);
            jint* ip = reinterpret_cast<jint*>(1);
            jsize in = -1;
            jintArray1RH ih(env, i ? static_cast<jintArray>(env->NewLocalRef(i)) : nullptr, nullptr, 2, ip, in);
            r = {dn, dp == nullptr, in, ip == nullptr};
        }
        if (b) {
            jsize n = env->GetArrayLength(b);
            jbyteArrayRH bh(env, static_cast<jbyteArray>(env->NewLocalRef(b)), nullptr, 0);
            for (jsize k = 0; k < n; ++k) bh.get()[k] = static_cast<jbyte>(bh.get()[k] * 2);
        }
        return toJavaNew(env, r);
    });
}

// Writes a (2, 2, 3) Array with entries 100 i + 10 j + k into the caller's array.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_bridge_QnjarrayTest_writeCube(JNIEnv* env, jclass, jobjectArray into) {
    qnjni::frame(env, QN_HERE, "Out_of_memory_test", "Internal_error_test", [&] {
        Array<double, 3> m(2, 2, 3);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 3; ++k) m(i, j, k) = 100 * i + 10 * j + k;
        toJavaExisting(env, m, into);
        return 0;
    });
}

}  // extern "C"
