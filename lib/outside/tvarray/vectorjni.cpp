// The array library's reading of Vectors from Java.
#include "vectorjni.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include <utility>

#include "exception.h"
#include "jniarrayutil.h"

namespace {

// The element count comes from `parts`, not from the Java array, so the caller must size `parts`
// first. The early return also keeps a null array away from JNI when there is nothing to copy.
void copyParts(JNIEnv* env, jdoubleArray a, Array<double, 1>& parts) {
    if (parts.size() == 0) return;
    env->GetDoubleArrayRegion(a, 0, qnjni::javaLength(parts.size()), parts.data());
    qnjni::checkRegion(env);
}

}  // namespace

void jVDblVDbl2CppV(JNIEnv* env, jdoubleArray re, jdoubleArray im, Vector& out) {
    const jsize n = re ? env->GetArrayLength(re) : 0;
    const jsize m = im ? env->GetArrayLength(im) : 0;
    // A null `re` counts as length 0, so three imaginary parts without real ones throw "0 real
    // parts, 3 imaginary parts". A null `im` skips the check and means a real vector.
    if (im && m != n)
        QN_THROW("Array_size_mismatch", std::to_string(n) + " real parts, " + std::to_string(m) + " imaginary parts");
    Vector v(n, im != nullptr && n > 0);
    copyParts(env, re, v.getdArr());
    copyParts(env, im, v.getdArrImag());
    // Assigned last, so a length mismatch or a failed copy leaves `out` as it was.
    out = std::move(v);
}

namespace qnarray {

namespace {

// The pointer form of `any_cast` yields null for another held type instead of throwing, so a wrong
// type and an empty pointer end in the same exception. The result refers to the shared matrix
// itself, not to a copy.
DenseMatrix& matrixOf(const boost::any& value) {
    const auto* p = boost::any_cast<DenseMatrixPtr>(&value);
    if (!p || !*p) QN_THROW("Array_not_a_dense_matrix", "the value holds no dense matrix");
    return **p;
}

DenseMatrixList& listOf(const boost::any& value) {
    const auto* p = boost::any_cast<DenseMatrixListPtr>(&value);
    if (!p || !*p) QN_THROW("Array_not_a_dense_matrix", "the value holds no list of dense matrices");
    return **p;
}

DenseMatrix& elementOf(const boost::any& value, int i) {
    DenseMatrixList& list = listOf(value);
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        QN_THROW("Array_size_mismatch", "matrix " + std::to_string(i) + " of a list of " + std::to_string(list.size()));
    return list[static_cast<std::size_t>(i)];
}

// Carries the pointer's bits unchanged inside a double; the number it spells is meaningless, and
// the receiver must reinterpret the bits. `bit_cast` compiles only where both types have the same
// size, hence with 64-bit pointers.
double addressOf(DenseMatrix& m) {
    return std::bit_cast<double>(reinterpret_cast<std::uintptr_t>(m.data()));
}

jintArray dimsOf(JNIEnv* env, const DenseMatrix& m) {
    const DenseMatrix::Dims& d = m.dims();
    std::vector<jint> out(d.size());
    for (std::size_t k = 0; k < d.size(); ++k) {
        // Checked before narrowing: 2147483648 would not fit a `jint`, whose largest value is
        // 2147483647.
        if (d[k] > std::numeric_limits<jint>::max()) QN_THROW("Array_size_mismatch", "dimension beyond Java's int");
        out[k] = static_cast<jint>(d[k]);
    }
    jintArray a = env->NewIntArray(qnjni::javaLength(out.size()));
    if (!a) QN_THROW(qnbase::JNI_exception);
    if (!out.empty()) {
        env->SetIntArrayRegion(a, 0, qnjni::javaLength(out.size()), out.data());
        if (env->ExceptionCheck()) {
            // The throw skips the return, so the local reference is released here.
            env->DeleteLocalRef(a);
            QN_THROW(qnbase::JNI_exception);
        }
    }
    return a;
}

DenseMatrix matrixOfDims(JNIEnv* env, jintArray dims, bool complex) {
    qnvec::Vector<jint> d;
    toCpp(env, dims, d);
    return DenseMatrix(DenseMatrix::Dims(d.begin(), d.end()), complex);
}

}  // namespace

double getMatrixAdr(JNIEnv*, boost::any& value) {
    return addressOf(matrixOf(value));
}

jintArray getMatrixDim(JNIEnv* env, boost::any& value) {
    return dimsOf(env, matrixOf(value));
}

bool isMatrixReal(JNIEnv*, boost::any& value) {
    return matrixOf(value).isReal();
}

// Installs a new matrix instead of reshaping the old one, so an address fetched earlier does not
// belong to the new matrix.
void setMatrixDim(JNIEnv* env, boost::any& value, jintArray dims, bool complex) {
    value = std::make_shared<DenseMatrix>(matrixOfDims(env, dims, complex));
}

std::uint64_t getMatrixNumel(const boost::any& value) {
    return matrixOf(value).runLength();
}

double getVMatrixAdr(JNIEnv*, boost::any& value, int i) {
    return addressOf(elementOf(value, i));
}

jintArray getVMatrixDim(JNIEnv* env, boost::any& value, int i) {
    return dimsOf(env, elementOf(value, i));
}

int getVMatrixLen(JNIEnv*, boost::any& value) {
    return static_cast<int>(listOf(value).size());
}

bool isVMatrixReal(JNIEnv*, boost::any& value, int i) {
    return elementOf(value, i).isReal();
}

void setVMatrixLen(JNIEnv*, boost::any& value, int a, int) {
    // Must precede the cast, which would turn -1 into a huge unsigned length.
    if (a < 0) QN_THROW("Array_size_mismatch", "a list of " + std::to_string(a) + " matrices");
    value = std::make_shared<DenseMatrixList>(static_cast<std::size_t>(a));
}

// Replaces one element inside the shared list, so the list must already be long enough: after
// `setVMatrixLen` with 3, `i` may be 0 to 2.
void setVMatrixDim(JNIEnv* env, boost::any& value, jintArray dims, bool complex, int i) {
    DenseMatrix& m = elementOf(value, i);
    m = matrixOfDims(env, dims, complex);
}

std::uint64_t getVMatrixNumel(const boost::any& value, int i) {
    return elementOf(value, i).runLength();
}

}  // namespace qnarray
