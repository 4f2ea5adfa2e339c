// The argument conversions that the result-data methods of the package post share: int,
// double and matrix arrays, CPointer[] lists of result data and boolean[] masks.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "array.h"
#include "converted.h"
#include "jniarrayutil.h"
#include "postdata.h"
#include "qnjarray.h"
#include "wsbox.h"

namespace qnpostjni {

// The PostData of obj's box (a null obj, a peer of 0, an empty box or one of another class is
// "Internal_error_JNI").
inline PostData& postData(JNIEnv* env, jobject obj) { return qnjni::getWs<qnbase::Serializable, PostData>(env, obj); }

// A share of the PostData of obj's box, which must hold one (fails as postData).
inline std::shared_ptr<PostData> postShare(JNIEnv* env, jobject obj) {
    return qnjni::getWsObject<qnbase::Serializable, PostData>(env, obj);
}

inline Array<int, 1> intList(JNIEnv* env, jintArray a) { return qnjni::converted<Array<int, 1>>(env, a); }
inline PostData::IntVec ints(JNIEnv* env, jintArray a) { return qnjni::converted<PostData::IntVec>(env, a); }
inline PostData::DoubleVec doubles(JNIEnv* env, jdoubleArray a) {
    return qnjni::converted<PostData::DoubleVec>(env, a);
}
inline Array<double, 1> vec(JNIEnv* env, jdoubleArray a) { return qnjni::converted<Array<double, 1>>(env, a); }
inline Array<double, 2> matrix(JNIEnv* env, jobjectArray a) { return qnjni::converted<Array<double, 2>>(env, a); }
inline PostData::Rows rows(JNIEnv* env, jobjectArray a) { return qnjni::converted<PostData::Rows>(env, a); }

// The objects of a CPointer[] in array order: a null array gives no entries, a peer of 0 or an
// empty box an empty entry, a null element "JNI_exception", a box of another class
// "Internal_error_JNI".
inline PostData::List postList(JNIEnv* env, jobjectArray a) {
    std::vector<std::shared_ptr<qnbase::Serializable>> objects;
    qnbase::toCppSharedPtrVector(env, a, objects);
    PostData::List out;
    out.reserve(objects.size());
    for (auto& o : objects) {
        if (!o) {
            out.emplace_back();
            continue;
        }
        auto p = std::dynamic_pointer_cast<PostData>(std::move(o));
        if (!p) qnjni::WsBox::wrongClass(qnjni::WsBox::typeName(typeid(PostData)));
        out.push_back(std::move(p));
    }
    return out;
}

// A Java boolean[] as packed bits: bit i is set exactly when element i is true (non-zero); a
// null array gives no bits.
inline std::vector<bool> mask(JNIEnv* env, jbooleanArray a) {
    const auto bytes = qnjni::converted<qnvec::Vector<std::uint8_t>>(env, a);
    return std::vector<bool>(bytes.begin(), bytes.end());
}

}  // namespace qnpostjni
