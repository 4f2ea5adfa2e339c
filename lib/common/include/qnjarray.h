// Pinned-array holders, matrix pinning without copy, matrix shape checks and the getters of
// the Java array-exchange objects.
#pragma once

#include <jni.h>

#include <boost/any.hpp>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "array.h"
#include "exception.h"
#include "jniarrayutil.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"
#include "wsbox.h"

// Holders keep a Java array's elements pinned from construction to destruction, then release
// them with the stored mode (0 copy back and free, 1 copy back and keep, 2 free only) and
// delete the array reference, which the holder owns. The holders without "1" throw
// "Internal_error_array_processing" for a null array; all throw "JNI_exception" when the
// elements cannot be had.
template <class T, class A>
class JArrayHolder {
public:
    JArrayHolder(JNIEnv* env, A a, jboolean* isCopy, jint mode)
        : env_(env), a_(qnutil::adoptLocalRef(env, a)), mode_(mode) {
        if (!a) QN_THROW("Internal_error_array_processing");
        p_ = qnjni::JPrim<T>::getElements(env, a, isCopy);
        if (!p_) QN_THROW(qnbase::JNI_exception);
    }
    JArrayHolder(const JArrayHolder&) = delete;
    JArrayHolder& operator=(const JArrayHolder&) = delete;
    // Releases the elements; the array reference goes with the member after.
    ~JArrayHolder() {
        if (p_) qnjni::JPrim<T>::releaseElements(env_, a_.as<A>(), p_, mode_);
    }
    T* get() const noexcept { return p_; }

protected:
    // A null array is allowed: elements null and length 0.
    JArrayHolder(JNIEnv* env, A a, jboolean* isCopy, jint mode, T*& elements, jsize& length)
        : env_(env), a_(qnutil::adoptLocalRef(env, a)), mode_(mode) {
        elements = nullptr;
        length = 0;
        if (!a) return;
        length = env->GetArrayLength(a);
        p_ = qnjni::JPrim<T>::getElements(env, a, isCopy);
        if (!p_) QN_THROW(qnbase::JNI_exception);
        elements = p_;
    }

private:
    JNIEnv* env_;
    const qnutil::JObjectLocalRef a_;
    jint mode_;
    T* p_ = nullptr;
};

// Pins with the critical form: between construction and destruction the thread makes no
// other JNI call.
class TVUTIL_API jbyteArrayRH {
public:
    jbyteArrayRH(JNIEnv* env, jbyteArray a, jboolean* isCopy, jint mode);
    jbyteArrayRH(const jbyteArrayRH&) = delete;
    jbyteArrayRH& operator=(const jbyteArrayRH&) = delete;
    ~jbyteArrayRH();
    jbyte* get() const noexcept { return p_; }

private:
    JNIEnv* env_;
    const qnutil::JObjectLocalRef a_;
    jint mode_;
    jbyte* p_ = nullptr;
};

class TVUTIL_API jdoubleArrayRH : public JArrayHolder<jdouble, jdoubleArray> {
public:
    jdoubleArrayRH(JNIEnv* env, jdoubleArray a, jboolean* isCopy, jint mode);
};
class TVUTIL_API jfloatArrayRH : public JArrayHolder<jfloat, jfloatArray> {
public:
    jfloatArrayRH(JNIEnv* env, jfloatArray a, jboolean* isCopy, jint mode);
};
class TVUTIL_API jintArrayRH : public JArrayHolder<jint, jintArray> {
public:
    jintArrayRH(JNIEnv* env, jintArray a, jboolean* isCopy, jint mode);
};
// A null array is allowed: elements null, length 0.
class TVUTIL_API jdoubleArray1RH : public JArrayHolder<jdouble, jdoubleArray> {
public:
    jdoubleArray1RH(JNIEnv* env, jdoubleArray a, jboolean* isCopy, jint mode, jdouble*& elements, jsize& length);
};
class TVUTIL_API jintArray1RH : public JArrayHolder<jint, jintArray> {
public:
    jintArray1RH(JNIEnv* env, jintArray a, jboolean* isCopy, jint mode, jint*& elements, jsize& length);
};

namespace qnbase {

using DoubleRowHolders = qnvec::Vector<std::shared_ptr<jdoubleArrayRH>>;
using FloatRowHolders = qnvec::Vector<std::shared_ptr<jfloatArrayRH>>;
using IntRowHolders = qnvec::Vector<std::shared_ptr<jintArrayRH>>;
using DoubleRows = qnvec::Vector<double*>;
using FloatRows = qnvec::Vector<float*>;
using IntRows = qnvec::Vector<int*>;
using IntVec = qnvec::Vector<int>;

}  // namespace qnbase

// Matrix pinning: every row of a Java matrix pinned with the caller's release mode, the
// holders kept in the caller's array, the row pointers valid while the holders live. A null
// row throws "JNI_exception"; a row count other than the expected one
// "Illegal_number_of_rows"; unequal rows "Irregular_number_of_columns".
TVUTIL_API void jdM2vdAH(JNIEnv* env, jobjectArray a, qnbase::DoubleRowHolders& holders, jint mode,
                         qnbase::DoubleRows& rows);
TVUTIL_API void jdM2vdAH(JNIEnv* env, jobjectArray a, qnbase::DoubleRowHolders& holders, jint mode,
                         qnbase::DoubleRows& rows, int& nRows, int& nCols);
TVUTIL_API void jdM2vdAH(JNIEnv* env, jobjectArray a, int expectedRows, qnbase::DoubleRowHolders& holders,
                         jint mode, qnbase::DoubleRows& rows, int& nCols);
TVUTIL_API void jfM2vfAH(JNIEnv* env, jobjectArray a, int expectedRows, qnbase::FloatRowHolders& holders,
                         jint mode, qnbase::FloatRows& rows, int& nCols);
TVUTIL_API void jiM2viAH(JNIEnv* env, jobjectArray a, qnbase::IntRowHolders& holders, jint mode,
                         qnbase::IntRows& rows, int& nRows, int& nCols);
TVUTIL_API void jiM2viAH(JNIEnv* env, jobjectArray a, int expectedRows, qnbase::IntRowHolders& holders,
                         jint mode, qnbase::IntRows& rows, int& nCols);
// Rows of free length; row i's length goes to lengths[i].
TVUTIL_API void jiM2viAH(JNIEnv* env, jobjectArray a, int expectedRows, qnbase::IntRowHolders& holders,
                         jint mode, qnbase::IntRows& rows, qnbase::IntVec& lengths);
// A three-level array of p by q rows of one common length r (all inner rows equal, else
// "Irregular_number_of_columns"); "Illegal_number_of_rows" for an outer length other than
// p, "Illegal_number_of_columns" for a middle array without q rows.
TVUTIL_API void jdA32vvdAH(JNIEnv* env, jobjectArray a, int p, int q, qnvec::Vector<qnbase::DoubleRowHolders>& holders,
                           jint mode, qnvec::Vector<qnbase::DoubleRows>& rows, int& r);

// The Java matrix has rows rows of the length of row 0, else "Illegal_number_of_rows" or
// "Irregular_number_of_columns" (a null matrix or row counts as length 0).
TVUTIL_API void checkSizeMatrix(JNIEnv* env, jobjectArray a, int rows);

// A double[] as an n x 1 column (0 x 0 for null); deletes the caller's reference to a.
TVUTIL_API void jdA1cppdA2(JNIEnv* env, jdoubleArray a, Array<double, 2>& out);

// Getters of the array-exchange objects: the any holds a shared pointer to an Array of rank
// 1, 2 or 3 over double, or (indexed forms) to a growable array of them. Any other content,
// and an index outside the growable array, throws "Internal_error_array_processing".
namespace qnbase {

using ExchangeArrays1 = qnvec::Vector<Array<double, 1>>;
using ExchangeArrays2 = qnvec::Vector<Array<double, 2>>;
using ExchangeArrays3 = qnvec::Vector<Array<double, 3>>;

// The element storage address, its 64 bits as those of a double.
TVUTIL_API double getDoubleArrayAdr(JNIEnv* env, const boost::any& data);
TVUTIL_API double getDoubleArrayAdr(JNIEnv* env, const boost::any& data, int index);
// New int[] of the dimensions; "Matrix_too_large_for_JNI_interface" beyond Java's limit.
TVUTIL_API jintArray getDoubleArrayDim(JNIEnv* env, const boost::any& data);
TVUTIL_API jintArray getDoubleArrayDim(JNIEnv* env, const boost::any& data, int index);
TVUTIL_API int getDoubleArrayLen(JNIEnv* env, const boost::any& data);
// New double[] of all elements in storage (column) order.
TVUTIL_API jdoubleArray getDoubleArrayVal(JNIEnv* env, const boost::any& data);
TVUTIL_API jdoubleArray getDoubleArrayVal(JNIEnv* env, const boost::any& data, int index);

}  // namespace qnbase

// Work spaces in arrays of CPointer, and native objects handed to Java as new wrappers.
// Failures in them carry the file "qnjarray".
namespace qnbase {

// out becomes, for each element of the Java array a in order, a share of the object its box
// holds (empty for a peer of 0 or an empty box); a null a leaves out empty. A null element
// throws "JNI_exception" (with nothing pending, Java sees that key), a box of another family
// "Internal_error_JNI".
template <class Family, class Alloc>
void toCppSharedPtrVector(JNIEnv* env, jobjectArray a, std::vector<std::shared_ptr<Family>, Alloc>& out) {
    out.clear();
    if (!a) return;
    const jsize n = env->GetArrayLength(a);
    out.reserve(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        const qnutil::JObjectLocalRef e = qnjni::element(env, a, i);
        if (!e.get()) QN_THROW(JNI_exception);
        out.push_back(qnjni::getWsSharedOrNull<Family>(env, e.get()));
    }
}

// As above, each object taken as T, a class derived from Family (a list of curves out of
// boxes of manifolds): the same null and peer rules, and a box of the family holding an object
// of another class throws "Internal_error_JNI" naming T. out changes only when every element
// has been read.
template <class Family, class T, class Alloc>
    requires(!std::is_same_v<Family, T> && std::is_base_of_v<Family, T>)
void toCppSharedPtrVector(JNIEnv* env, jobjectArray a, std::vector<std::shared_ptr<T>, Alloc>& out) {
    std::vector<std::shared_ptr<T>, Alloc> objects(out.get_allocator());
    if (a) {
        const jsize n = env->GetArrayLength(a);
        objects.reserve(static_cast<std::size_t>(n));
        // The complete class of the last object read and the offset of its T within it from its
        // Family: a list of objects of one class pays the cast to T once.
        const std::type_info* known = nullptr;
        std::ptrdiff_t shift = 0;
        for (jsize i = 0; i < n; ++i) {
            const qnutil::JObjectLocalRef e = qnjni::element(env, a, i);
            if (!e.get()) QN_THROW(JNI_exception);
            auto* box = static_cast<const qnjni::WsBox*>(qnbase::getWsPtrOrNull(env, e.get()));
            if (!box) {
                objects.emplace_back();
                continue;
            }
            auto* base = static_cast<Family*>(box->object().get());
            if (known && base && box->tag() == qnjni::WsFamily<Family>::tag && typeid(*base) == *known) {
                objects.emplace_back(box->object(), reinterpret_cast<T*>(reinterpret_cast<char*>(base) + shift));
                continue;
            }
            T* t = qnjni::detail::objectAs<Family, T>(*box);
            if (t) {
                known = &typeid(*base);
                shift = reinterpret_cast<char*>(t) - reinterpret_cast<char*>(base);
            }
            objects.emplace_back(box->object(), t);
        }
    }
    out = std::move(objects);
}

// Element i of the Java array a takes a share of objects[i] into the box it already holds,
// releasing what that box held. Every check comes first, so that a failure hands nothing
// over: a length other than objects.size() throws "JNI_exception" (seen by Java as that key),
// an element that is null, has a peer of 0 or a box of another family "Internal_error_JNI".
template <class Family, class T, class Alloc>
void toJavaSharedPtrVector(JNIEnv* env, const std::vector<std::shared_ptr<T>, Alloc>& objects, jobjectArray a) {
    const jsize n = a ? env->GetArrayLength(a) : 0;
    if (static_cast<std::size_t>(n) != objects.size()) QN_THROW(JNI_exception);
    std::vector<qnjni::WsBox*> boxes(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        const qnutil::JObjectLocalRef e = qnjni::element(env, a, i);
        boxes[static_cast<std::size_t>(i)] = &qnjni::getWsBox<Family>(env, e.get());
    }
    for (std::size_t i = 0; i < objects.size(); ++i)
        boxes[i]->setObject(std::static_pointer_cast<Family>(objects[i]));
}

// Checks that the first n elements of the Java array a can each take a new work space, before
// any is stored: fewer elements (a null a has none) or a null element throws "JNI_exception",
// an element that already holds a work space "Internal_error_JNI" naming its position.
// Elements after the n-th are not read.
TVUTIL_API void checkEmptyElements(JNIEnv* env, jobjectArray a, std::size_t n);

// A new Java wrapper of the slash-named class (found by the VM's own lookup) for object: its
// static "getInstance" "()L<className>;" makes the wrapper, whose "getCPointer"
// "()Lcom/tavrel/nativejni/CPointer;" already holds a box of the family, which takes a share
// of object. A missing class or method, a Java exception raised by either call, or a null
// answer throws "JNI_exception". The result is a new local reference.
template <class Family, class T>
jobject newJavaWrapper(JNIEnv* env, const std::string& className, std::shared_ptr<T> object) {
    const qnutil::JObjectLocalRef cls = qnutil::adoptLocalRef(env, env->FindClass(className.c_str()));
    const jclass c = cls.as<jclass>();
    if (!c) QN_THROW(JNI_exception);
    const std::string factorySig = "()L" + className + ";";
    jmethodID factory = env->GetStaticMethodID(c, "getInstance", factorySig.c_str());
    if (!factory) QN_THROW(JNI_exception);
    const qnutil::JObjectLocalRef held = qnutil::adoptLocalRef(env, env->CallStaticObjectMethod(c, factory));
    if (env->ExceptionCheck() || !held.get()) QN_THROW(JNI_exception);
    const jobject wrapper = held.get();
    jmethodID getter = env->GetMethodID(c, "getCPointer", "()Lcom/tavrel/nativejni/CPointer;");
    if (!getter) QN_THROW(JNI_exception);
    const qnutil::JObjectLocalRef pointer = qnutil::adoptLocalRef(env, env->CallObjectMethod(wrapper, getter));
    if (env->ExceptionCheck() || !pointer.get()) QN_THROW(JNI_exception);
    qnjni::assignWs<Family>(env, pointer.get(), std::move(object));
    return env->NewLocalRef(wrapper);
}

}  // namespace qnbase
