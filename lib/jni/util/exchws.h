// The work spaces of the exchange classes of util, one family per class, and the checks and
// conversions they share.
#pragma once

#include <jni.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <boost/any.hpp>

#include "exception.h"
#include "jniarrayutil.h"
#include "prop.h"
#include "qnjstring.h"
#include "sparse.h"
#include "wsbox.h"

#define QN_EXCH_KEYS "Out_of_memory_when_transferring_data", "Internal_error_exch_processing"

namespace qnexch {

using Vec3Int = qnvec::Vector<qnbase::Vec2Int>;
using VecSparse = qnbase::VecSparse;
using Vec2Sparse = qnvec::Vector<VecSparse>;

// A clone of one property value (a shared pointer in it keeps pointing at the same object).
struct BoxedValue {
    boost::any value;
};
// A container that the box owns alone, or a share of a container that lives in another
// object (a mesh's own rows), which then stays alive with the box.
template <class C>
struct Held {
    std::shared_ptr<C> container;
};

// One small type per class, so that a work space of one class handed to another fails with
// "Internal_error_JNI".
struct ArrayExchWs : BoxedValue {};
struct VArrayExchWs : BoxedValue {};
struct MatrixExchWs : BoxedValue {};
struct VMatrixExchWs : BoxedValue {};
struct Vector2IntExchWs : Held<qnbase::Vec2Int> {};
struct Vector2DblExchWs : Held<qnbase::Vec2Double> {};
struct Vector3IntExchWs : Held<Vec3Int> {};
struct SparseExchWs : Held<Sparse> {};
struct VSparseExchWs : Held<VecSparse> {};
struct VVSparseExchWs : Held<Vec2Sparse> {};

}  // namespace qnexch

QN_WS_FAMILY(qnexch::ArrayExchWs);
QN_WS_FAMILY(qnexch::VArrayExchWs);
QN_WS_FAMILY(qnexch::MatrixExchWs);
QN_WS_FAMILY(qnexch::VMatrixExchWs);
QN_WS_FAMILY(qnexch::Vector2IntExchWs);
QN_WS_FAMILY(qnexch::Vector2DblExchWs);
QN_WS_FAMILY(qnexch::Vector3IntExchWs);
QN_WS_FAMILY(qnexch::SparseExchWs);
QN_WS_FAMILY(qnexch::VSparseExchWs);
QN_WS_FAMILY(qnexch::VVSparseExchWs);

namespace qnexch {

inline std::string narrow(JNIEnv* env, jstring s) {
    std::string out;
    qnbase::jStr2CppStr(env, s, out);
    return out;
}

inline qnbase::Prop& listOf(JNIEnv* env, jobject prop) {
    return qnjni::getWs<qnbase::Prop>(env, prop);
}

// The work space of ws, of the class's own family.
template <class Ws>
Ws& wsOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<Ws>(env, ws);
}

// A new work space holding ws in the empty target.
template <class Ws>
void store(JNIEnv* env, jobject target, Ws ws) {
    qnjni::createWs<Ws>(env, target, std::make_shared<Ws>(std::move(ws)));
}

template <class Ws>
void storeBoxed(JNIEnv* env, jobject target, boost::any value) {
    Ws ws;
    ws.value = std::move(value);
    store(env, target, std::move(ws));
}

template <class Ws, class C>
void storeHeld(JNIEnv* env, jobject target, std::shared_ptr<C> container) {
    Ws ws;
    ws.container = std::move(container);
    store(env, target, std::move(ws));
}

// A clone of the checked value name of prop ("Property_not_given" otherwise).
inline boost::any valueOf(JNIEnv* env, jobject prop, jstring name) {
    return listOf(env, prop).getAny(narrow(env, name));
}

inline double addressBits(const void* p) {
    return std::bit_cast<double>(reinterpret_cast<std::uintptr_t>(p));
}

// "Index_out_of_bounds_exch_processing" (file, line) unless 0 <= index < size.
inline void checkIndex(const std::string& file, int line, const char* argument, std::int64_t index,
                       std::uint64_t size) {
    qnjni::checkIndex(file, line, "Index_out_of_bounds_exch_processing", argument, index,
                      static_cast<std::int64_t>(size));
}

// "Index_out_of_bounds_exch_processing" (file, line) when a is shorter than needed.
inline jsize checkLength(JNIEnv* env, const std::string& file, int line, const char* argument, jarray a,
                         std::int64_t needed) {
    return qnjni::checkLength(env, file, line, "Index_out_of_bounds_exch_processing", argument, a, needed);
}

// A negative count is refused with "Internal_error_exch_processing" naming it.
inline void checkCount(const std::string& file, int line, const char* argument, std::int64_t n) {
    if (n < 0)
        throw qnbase::Exception(file, line, "Internal_error_exch_processing",
                                std::string(argument) + " is " + std::to_string(n) + ", must not be negative");
}

}  // namespace qnexch
