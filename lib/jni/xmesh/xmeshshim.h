// The shape that every Java method of xmesh Xmesh shares: the frame of the class, the call
// guard of its row, the work spaces, the argument and result conversions and the model lock.
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <utility>

#include "array.h"
#include "converted.h"
#include "geom.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "mesh.h"
#include "meshjni.h"
#include "prop.h"
#include "qnjcall.h"
#include "qnjstring.h"
#include "vmobj.h"
#include "wsbox.h"
#include "xmesh.h"
#include "xmeshjni.h"

namespace qnxmeshjni {

enum class Guard { None, Shared, Exclusive };

// Runs body under the frame of the class (file "Xmesh" and its two keys) and, unless guard is
// None, inside a QnJCall guard opened first with file "Xmesh" and the row's line.
template <class R, class F>
R run(JNIEnv* env, int line, Guard guard, F&& body) {
    return qnjni::frame(env, "Xmesh", line, "Out_of_memory_xmesh_processing", "Internal_error_xmesh_processing",
                        [&]() -> R {
                            if (guard == Guard::None) return body();
                            qnbase::QnJCall call(env, guard == Guard::Exclusive, "Xmesh", line);
                            return body();
                        });
}

inline Xmesh& xmeshOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<qnbase::Serializable, Xmesh>(env, ws);
}

inline qnbase::Prop& propOf(JNIEnv* env, jobject p) {
    return qnjni::getWs<qnbase::Prop>(env, p);
}

inline const Mesh& meshOf(JNIEnv* env, jobject m) {
    return qnjni::getWs<Mesh>(env, m);
}

// A copy of the shared pointer in a CPointer's box, passed to an operation by reference and
// written back to the box only by commit, after the operation returned normally.
template <class Family, class T = Family>
class SharedArg {
public:
    SharedArg(JNIEnv* env, jobject obj) : env_(env), obj_(obj), ptr_(qnjni::getWsShared<Family, T>(env, obj)) {}
    std::shared_ptr<T>& ptr() { return ptr_; }
    void commit() { qnjni::assignWs<Family>(env_, obj_, std::move(ptr_)); }

private:
    JNIEnv* env_;
    jobject obj_;
    std::shared_ptr<T> ptr_;
};

using PropArg = SharedArg<qnbase::Prop>;

inline std::string narrow(JNIEnv* env, jstring s) {
    std::string out;
    qnbase::jStr2CppStr(env, s, out);
    return out;
}

inline std::u16string wide(JNIEnv* env, jstring s) {
    std::u16string out;
    qnbase::jStr2CppWStr(env, s, out);
    return out;
}

inline Xmesh::StrVec narrowList(JNIEnv* env, jobjectArray a) {
    Xmesh::StrVec out;
    qnbase::jVStr2CppVStr(env, a, out);
    return out;
}

inline Xmesh::StrVecVec narrowRows(JNIEnv* env, jobjectArray a) {
    Xmesh::StrVecVec out;
    qnbase::jVStrStr2CppVStrStr(env, a, out);
    return out;
}

inline Xmesh::IntVec ints(JNIEnv* env, jintArray a) {
    return qnjni::converted<Xmesh::IntVec>(env, a);
}

template <class T>
NativeObjectTag<T> tagOf(JNIEnv* env, jstring tag, jlong id) {
    return NativeObjectTag<T>{id, narrow(env, tag)};
}

inline jobjectArray stringArray(JNIEnv* env, const Xmesh::StrVec& v) {
    jobjectArray out = nullptr;
    qnbase::cppVStr2jVStr(env, v, out);
    return out;
}

inline jobjectArray stringRows(JNIEnv* env, const Xmesh::StrVecVec& v) {
    jobjectArray out = nullptr;
    qnbase::cppVStrStr2jVStrStr(env, v, out);
    return out;
}

inline jstring string(JNIEnv* env, const std::string& s) {
    jstring out = nullptr;
    qnbase::cppStr2jStr(env, s, out);
    return out;
}

// The result vector written into out from index 0. A null out with a non-empty result fails
// with the class's internal-error key; a shorter out leaves the VM's array-index exception
// pending with nothing written.
void intoOut(JNIEnv* env, const Xmesh::IntVec& result, jintArray out);

// A tag list as an Object[] of (String tag, Long identifier) pairs.
template <class T>
jobjectArray tagPairs(JNIEnv* env, const qnvec::Vector<NativeObjectTag<T>>& tags);

// The tags of a tag list as a String[].
template <class T>
jobjectArray tagNames(JNIEnv* env, const qnvec::Vector<NativeObjectTag<T>>& tags);

// Holds the model lock of x around op alone.
template <class F>
auto underLock(const Xmesh& x, F&& op) {
    XmeshLock lock(x);
    return op();
}

}  // namespace qnxmeshjni
