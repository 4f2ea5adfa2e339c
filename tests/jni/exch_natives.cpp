// Natives of the exchange-class tests: property values that only native code stores (dense
// arrays and their lists, lists of sparse matrices, dense matrices), raw access to native
// addresses, and a mesh's vertex rows.
#include "com_tavrel_nativejni_util_ExchFixtures.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "array.h"
#include "densematrix.h"
#include "exception.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "mesh.h"
#include "meshjni.h"
#include "prop.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "sparse.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

using qnbase::Prop;
using VecSparse = qnbase::VecSparse;
using Vec2Sparse = qnvec::Vector<VecSparse>;

// Arrays whose values count 1, 2, 3, ... in storage order, plus offset.
Array<double, 1> counting1(std::uint64_t n, double offset) {
    Array<double, 1> a(n);
    for (std::uint64_t k = 0; k < a.size(); ++k) a.data()[k] = offset + 1.0 + static_cast<double>(k);
    return a;
}
Array<double, 2> counting2(std::uint64_t m, std::uint64_t n, double offset) {
    Array<double, 2> a(m, n);
    for (std::uint64_t k = 0; k < a.size(); ++k) a.data()[k] = offset + 1.0 + static_cast<double>(k);
    return a;
}
Array<double, 3> counting3(std::uint64_t p, std::uint64_t q, std::uint64_t r, double offset) {
    Array<double, 3> a(p, q, r);
    for (std::uint64_t k = 0; k < a.size(); ++k) a.data()[k] = offset + 1.0 + static_cast<double>(k);
    return a;
}

// An m x n matrix with value 1 + k at the k-th of the positions (k mod m, k) for k < entries.
Sparse diagonalish(int m, int n, int entries) {
    Sparse::IndexVector r, c;
    Sparse::DoubleVector v;
    for (int k = 0; k < entries; ++k) {
        r.push_back(static_cast<std::uint64_t>(k % m));
        c.push_back(static_cast<std::uint64_t>(k));
        v.push_back(1.0 + k);
    }
    Sparse s;
    s.vectorTripletToSparse(r, c, v, m, n);
    return s;
}

const void* storedData(const boost::any& v) {
    if (auto* p = boost::any_cast<std::shared_ptr<Array<double, 1>>>(&v)) return (*p)->data();
    if (auto* p = boost::any_cast<std::shared_ptr<Array<double, 2>>>(&v)) return (*p)->data();
    if (auto* p = boost::any_cast<std::shared_ptr<Array<double, 3>>>(&v)) return (*p)->data();
    if (auto* p = boost::any_cast<qnarray::DenseMatrixPtr>(&v)) return (*p)->data();
    QN_THROW(internal, "no array");
}

}  // namespace

#define QN_EXCH_FIXTURE(name) Java_com_tavrel_nativejni_util_ExchFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_EXCH_FIXTURE(storeNative)(JNIEnv* env, jclass, jobject ws, jstring name, jstring kindName) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        Prop& list = qnjni::getWs<Prop>(env, ws);
        const std::string n = qnbase::jStr2CppStr(env, name), kind = qnbase::jStr2CppStr(env, kindName);
        if (kind == "rank1") {
            list.set(n, std::make_shared<Array<double, 1>>(counting1(5, 0)));
        } else if (kind == "rank2") {
            list.set(n, std::make_shared<Array<double, 2>>(counting2(3, 4, 0)));
        } else if (kind == "rank3") {
            list.set(n, std::make_shared<Array<double, 3>>(counting3(2, 3, 2, 0)));
        } else if (kind == "list1") {
            list.set(n, std::make_shared<qnbase::ExchangeArrays1>(
                            qnbase::ExchangeArrays1{counting1(2, 0), counting1(3, 10)}));
        } else if (kind == "list2") {
            list.set(n, std::make_shared<qnbase::ExchangeArrays2>(
                            qnbase::ExchangeArrays2{counting2(2, 2, 0), counting2(3, 1, 10)}));
        } else if (kind == "list3") {
            list.set(n, std::make_shared<qnbase::ExchangeArrays3>(
                            qnbase::ExchangeArrays3{counting3(1, 2, 2, 0), counting3(2, 1, 1, 10)}));
        } else if (kind == "int") {
            list.set(n, 7);
        } else if (kind == "vsparse") {
            // 3 x 4 with 4 entries, 2 x 2 with 2, 5 x 1 without.
            list.set(n, std::make_shared<VecSparse>(VecSparse{diagonalish(3, 4, 4), diagonalish(2, 2, 2), Sparse(5, 1)}));
        } else if (kind == "vvsparse") {
            list.set(n, std::make_shared<Vec2Sparse>(
                            Vec2Sparse{VecSparse{diagonalish(3, 4, 4), diagonalish(2, 3, 3)}, VecSparse{diagonalish(1, 1, 1)}}));
        } else if (kind == "matrix") {
            auto m = std::make_shared<qnarray::DenseMatrix>(qnarray::DenseMatrix::Dims{2, 3}, false);
            for (int k = 0; k < 6; ++k) m->data()[k] = 1.0 + k;
            list.set(n, m);
        } else if (kind == "vmatrix") {
            auto l = std::make_shared<qnarray::DenseMatrixList>();
            l->emplace_back(qnarray::DenseMatrix::Dims{2, 2}, false);
            l->emplace_back(qnarray::DenseMatrix::Dims{1, 3}, true);
            for (int k = 0; k < 4; ++k) (*l)[0].data()[k] = 1.0 + k;
            list.set(n, l);
        } else {
            QN_THROW(internal, "unknown kind " + kind);
        }
    });
}

JNIEXPORT jlong JNICALL QN_EXCH_FIXTURE(dataAddress)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jlong {
        const Prop& list = qnjni::getWs<Prop>(env, ws);
        const boost::any& value = list.getAny(qnbase::jStr2CppStr(env, name));
        return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(storedData(value)));
    });
}

JNIEXPORT void JNICALL QN_EXCH_FIXTURE(writeAt)(JNIEnv*, jclass, jlong address, jint offset, jdouble value) {
    reinterpret_cast<double*>(static_cast<std::uintptr_t>(address))[offset] = value;
}

JNIEXPORT jdouble JNICALL QN_EXCH_FIXTURE(readAt)(JNIEnv*, jclass, jlong address, jint offset) {
    return reinterpret_cast<const double*>(static_cast<std::uintptr_t>(address))[offset];
}

JNIEXPORT jint JNICALL QN_EXCH_FIXTURE(readIntAt)(JNIEnv*, jclass, jlong address, jint offset) {
    return reinterpret_cast<const int*>(static_cast<std::uintptr_t>(address))[offset];
}

JNIEXPORT jlong JNICALL QN_EXCH_FIXTURE(readLongAt)(JNIEnv*, jclass, jlong address, jint offset) {
    return static_cast<jlong>(reinterpret_cast<const std::uint64_t*>(static_cast<std::uintptr_t>(address))[offset]);
}

JNIEXPORT jobjectArray JNICALL QN_EXCH_FIXTURE(meshVertices)(JNIEnv* env, jclass, jobject mesh) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return toJavaNew(env, qnjni::getWs<Mesh>(env, mesh).getMeshVtxRef()); });
}

JNIEXPORT jobjectArray JNICALL QN_EXCH_FIXTURE(meshDomains)(JNIEnv* env, jclass, jobject mesh) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&] { return toJavaNew(env, qnjni::getWs<Mesh>(env, mesh).getAllGeomDomRef()); });
}

}  // extern "C"
