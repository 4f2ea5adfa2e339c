// The one forward of the Java methods of xmesh CapeOpenThermo, Jdb and ExternalLib: each Java
// argument converted by its form in Java order, one operation called with them, its result
// converted back by its type.
//
// A row of those classes reads
//     forward(env, object, &Class::operation, manager, Narrow{key}, Strings{names})
// for an operation of an object (taken from the work space before anything is converted) and
// forward(env, &Class::operation, ...) for a static one. The forms: jint, jboolean and jdouble
// pass as they are (a boolean as true for any non-zero value); Narrow{s} is a String as by
// qnbase::jStr2CppStr, Wide{s} as by qnbase::jStr2CppWStr (null gives "" in both); Strings{a}
// a String[] as by qnbase::jVStr2CppVStr (null gives the empty list, a null element
// "JNI_exception"); Ints{a} an int[] as by toCpp (null gives the empty list). Every argument
// is converted before the operation runs, so a failed conversion calls nothing.
//
// Results by type: int and bool as they are; narrow strings through qnbase::cppStr2jStr, wide
// ones through qnbase::cppWStr2jStr; a list of narrow strings by value (Jdb) through
// qnbase::cppVStr2jVStr; lists of int or double by value, and the shared lists of
// CapeOpenThermo (narrow strings, lists of them, doubles) through toJavaNew, a null pointer
// giving an empty array of its kind; void gives nothing.
#pragma once

#include <jni.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjstring.h"
#include "qnvecalloc.h"

namespace qnmaterialsjni {

struct Narrow {
    jstring s;
};
struct Wide {
    jstring s;
};
struct Strings {
    jobjectArray a;
};
struct Ints {
    jintArray a;
};

inline int convert(JNIEnv*, jint v) {
    return v;
}
inline bool convert(JNIEnv*, jboolean v) {
    return v != JNI_FALSE;
}
inline double convert(JNIEnv*, jdouble v) {
    return v;
}
inline std::string convert(JNIEnv* env, Narrow v) {
    return qnbase::jStr2CppStr(env, v.s);
}
inline std::u16string convert(JNIEnv* env, Wide v) {
    std::u16string out;
    qnbase::jStr2CppWStr(env, v.s, out);
    return out;
}
inline qnvec::Vector<std::string> convert(JNIEnv* env, Strings v) {
    return qnbase::jVStr2CppVStr(env, v.a);
}
inline qnvec::Vector<int> convert(JNIEnv* env, Ints v) {
    qnvec::Vector<int> out;
    toCpp(env, v.a, out);
    return out;
}

inline jint toJava(JNIEnv*, int v) {
    return v;
}
inline jboolean toJava(JNIEnv*, bool v) {
    return v ? JNI_TRUE : JNI_FALSE;
}
inline jstring toJava(JNIEnv* env, const std::string& s) {
    jstring out = nullptr;
    qnbase::cppStr2jStr(env, s, out);
    return out;
}
inline jstring toJava(JNIEnv* env, const std::u16string& s) {
    jstring out = nullptr;
    qnbase::cppWStr2jStr(env, s, out);
    return out;
}
inline jobjectArray toJava(JNIEnv* env, const qnvec::Vector<std::string>& v) {
    jobjectArray out = nullptr;
    qnbase::cppVStr2jVStr(env, v, out);
    return out;
}
inline jintArray toJava(JNIEnv* env, const qnvec::Vector<int>& v) {
    return toJavaNew(env, v);
}
inline jdoubleArray toJava(JNIEnv* env, const qnvec::Vector<double>& v) {
    return toJavaNew(env, v);
}
template <class List>
auto toJava(JNIEnv* env, const std::shared_ptr<List>& list) {
    return list ? toJavaNew(env, *list) : toJavaNew(env, List());
}

namespace detail {

template <class Call, class... J>
auto callWith(JNIEnv* env, Call&& call, J... java) {
    // A braced list converts its elements in order: the Java order of the arguments.
    std::tuple<decltype(convert(env, java))...> args{convert(env, java)...};
    using R = decltype(std::apply(call, args));
    if constexpr (std::is_void_v<R>) {
        std::apply(call, args);
    } else {
        return toJava(env, std::apply(call, args));
    }
}

}  // namespace detail

// object.*op(converted java...), its result converted.
template <class Object, class Op, class... J>
    requires std::is_member_function_pointer_v<Op>
auto forward(JNIEnv* env, Object& object, Op op, J... java) {
    return detail::callWith(env, [&](auto&... a) { return std::invoke(op, object, a...); }, java...);
}

// op(converted java...) of a static operation, its result converted.
template <class Op, class... J>
    requires(!std::is_member_function_pointer_v<Op>)
auto forward(JNIEnv* env, Op op, J... java) {
    return detail::callWith(env, [&](auto&... a) { return op(a...); }, java...);
}

}  // namespace qnmaterialsjni
