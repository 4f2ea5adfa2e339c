// Java methods of util Prop: the property-list work space, its queries, and the values stored
// from Java and read back to Java.
#include "com_tavrel_nativejni_util_Prop.h"

#include <algorithm>
#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <boost/any.hpp>

#include "array.h"
#include "automaticvirtualprocess.h"
#include "converted.h"
#include "exception.h"
#include "filehash.h"
#include "geom.h"
#include "interpolationmatrix.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "mesh.h"
#include "mesherrorlog.h"
#include "meshjni.h"
#include "postdata.h"
#include "prop.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "renderdrawgeom.h"
#include "solution.h"
#include "sparse.h"
#include "vectorjni.h"
#include "wsbox.h"
#include "xmesh.h"

#define QN_PROP_KEYS "Out_of_memory_property_processing", "Internal_error_property_processing"
#define QN_PROP(name) Java_com_tavrel_nativejni_util_Prop_##name
// The long names of the overloads: the signature of (CPointer, String, ...) and the rest.
#define QN_PROP_OVERLOAD(name, rest) \
    Java_com_tavrel_nativejni_util_Prop_##name##__Lcom_tavrel_nativejni_CPointer_2Ljava_lang_String_2##rest

namespace {

using qnbase::Prop;
using DoubleArray2 = Array<double, 2>;
using IntArray2 = Array<int, 2>;
using DoubleArray3 = Array<double, 3>;

Prop& listOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<Prop>(env, ws);
}

// Converters of Java values into the stored types. A null array gives an empty value.

std::string utf8(JNIEnv* env, jstring s) {
    return qnbase::jStr2CppUTF8Str(env, s);
}

std::u16string wide(JNIEnv* env, jstring s) {
    std::u16string out;
    qnbase::jStr2CppWStr(env, s, out);
    return out;
}

qnbase::VecStr utf8List(JNIEnv* env, jobjectArray a) {
    qnbase::VecStr out;
    qnbase::jVStr2CppVUTF8Str(env, a, out);
    return out;
}

qnbase::Vec2Str narrowRows(JNIEnv* env, jobjectArray a) {
    qnbase::Vec2Str out;
    qnbase::jVStrStr2CppVStrStr(env, a, out);
    return out;
}

// An int[] or double[] copied into a new vector in one pass from the pinned elements (a region
// copy would first zero the vector). The storage is allocated before the pin, so that nothing
// between pin and release allocates, throws or calls the VM.
template <class V, class A>
V pinnedCopy(JNIEnv* env, A a) {
    using T = typename V::value_type;
    const jsize n = a ? env->GetArrayLength(a) : 0;
    V out;
    if (n == 0) return out;
    out.reserve(static_cast<std::size_t>(n));
    void* p = env->GetPrimitiveArrayCritical(a, nullptr);
    if (!p) QN_THROW(qnbase::JNI_exception);
    const T* data = static_cast<const T*>(p);
    out.assign(data, data + n);
    env->ReleasePrimitiveArrayCritical(a, p, JNI_ABORT);
    return out;
}

// A new dense array of the Java matrix (rows no longer than the first, see toCpp).
template <class A>
std::shared_ptr<A> dense(JNIEnv* env, jobjectArray a) {
    auto out = std::make_shared<A>();
    toCpp(env, a, *out);
    return out;
}

Vector arrayVector(JNIEnv* env, jdoubleArray re, jdoubleArray im) {
    Vector out;
    jVDblVDbl2CppV(env, re, im, out);
    return out;
}

// The two storing modes.
struct Init {
    template <class V>
    static void store(Prop& list, const std::string& name, V&& value) {
        list.init(name, std::forward<V>(value));
    }
};
struct Set {
    template <class V>
    static void store(Prop& list, const std::string& name, V&& value) {
        list.set(name, std::forward<V>(value));
    }
};

// The shared pointer of source's box as T of the family; an empty box gives an empty pointer.
template <class Family, class T>
std::shared_ptr<T> sharedOf(JNIEnv* env, jobject source) {
    return qnjni::getWsShared<Family, T>(env, source);
}

// Target's box, of the family and holding nothing or a T, takes a share of the stored T.
template <class Family, class T>
void shareInto(JNIEnv* env, jobject ws, jstring name, jobject target) {
    const Prop& list = listOf(env, ws);
    const std::string n = qnbase::jStr2CppStr(env, name);
    (void)qnjni::getWsShared<Family, T>(env, target);
    const auto& stored = list.getReference<std::shared_ptr<T>>(n);
    qnjni::assignWs<Family>(env, target, stored);
}

// processHash over n bytes in one pass, fed in chunks of whole 8-byte pairs (its length is a
// 32-bit count).
std::uint64_t hashBytes(const void* bytes, std::size_t n) {
    constexpr std::size_t chunk = std::size_t{1} << 30;
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::uint64_t hash = 0;
    while (n > chunk) {
        hash = qnutil::processHash(hash, p, static_cast<std::int32_t>(chunk));
        p += chunk;
        n -= chunk;
    }
    return qnutil::processHash(hash, p, static_cast<std::int32_t>(n));
}

// The checksum of the object a stored shared pointer holds; 0 for a null one.
template <class T>
std::uint64_t checksumOf(const std::shared_ptr<T>& p) {
    return p ? p->calculateCheckSum() : 0;
}

std::uint64_t contentHash(const boost::any& value) {
    if (const auto* v = boost::any_cast<qnbase::VecDouble>(&value))
        return v->empty() ? 0 : hashBytes(v->data(), v->size() * sizeof(double));
    if (const auto* m = boost::any_cast<std::shared_ptr<Mesh>>(&value)) return checksumOf(*m);
    if (const auto* m = boost::any_cast<std::shared_ptr<qnmesh::InterpolationMatrix>>(&value)) return checksumOf(*m);
    return 0;
}

// The stored array, an empty one for a null pointer.
template <class A>
const A& arrayOf(const std::shared_ptr<A>& p) {
    static const A empty;
    return p ? *p : empty;
}

// Row index of the stored jagged value.
template <class Rows>
const typename Rows::value_type& rowOf(const Prop& list, const std::string& name, jint index) {
    const Rows& rows = list.getReference<Rows>(name);
    qnjni::checkIndex(QN_HERE, "Internal_error_property_processing", "index", index,
                      static_cast<std::int64_t>(rows.size()));
    return rows[static_cast<std::size_t>(index)];
}

}  // namespace

extern "C" {

// Work space and queries.

JNIEXPORT void JNICALL QN_PROP(constructProp__Lcom_tavrel_nativejni_CPointer_2)(JNIEnv* env, jclass, jobject target) {
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS,
                 [&] { qnjni::createWs<Prop>(env, target, std::make_shared<Prop>()); });
}

JNIEXPORT void JNICALL QN_PROP(constructProp__Lcom_tavrel_nativejni_CPointer_2Lcom_tavrel_nativejni_CPointer_2)(
    JNIEnv* env, jclass, jobject target, jobject source) {
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] {
        const Prop& from = listOf(env, source);
        qnjni::createWs<Prop>(env, target, std::make_shared<Prop>(from));
    });
}

JNIEXPORT void JNICALL QN_PROP(constructProp__Lcom_tavrel_nativejni_CPointer_2_3Ljava_lang_String_2)(
    JNIEnv* env, jclass, jobject target, jobjectArray pairs) {
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] {
        const qnbase::VecStr strings = qnbase::jVStr2CppVStr(env, pairs);
        qnjni::createWs<Prop>(env, target, std::make_shared<Prop>(strings));
    });
}

JNIEXPORT void JNICALL QN_PROP(cleanupProp)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL QN_PROP(check)(JNIEnv* env, jclass, jobject ws, jstring name, jboolean useDefault) {
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] {
        Prop& list = listOf(env, ws);
        list.check(qnbase::jStr2CppStr(env, name), useDefault == JNI_TRUE);
    });
}

JNIEXPORT void JNICALL QN_PROP(assertChecked)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] { listOf(env, ws).assertChecked(); });
}

JNIEXPORT void JNICALL QN_PROP(setChkVectorString)(JNIEnv* env, jclass, jobject ws, jstring name,
                                                   jobjectArray validStrings) {
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] {
        Prop& list = listOf(env, ws);
        const std::string n = qnbase::jStr2CppStr(env, name);
        const qnbase::VecStr valid = qnbase::jVStr2CppVStr(env, validStrings);
        list.setCheck(n, new qnbase::ChkVectorString(qnbase::VecStr(), valid));
    });
}

JNIEXPORT jstring JNICALL QN_PROP(getCanName)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jstring {
        (void)listOf(env, ws);
        return toJavaNew(env, Prop::getCanName(qnbase::jStr2CppStr(env, name)));
    });
}

JNIEXPORT jobjectArray JNICALL QN_PROP(getPropNames)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS,
                        [&]() -> jobjectArray { return toJavaNew(env, listOf(env, ws).getPropNames()); });
}

JNIEXPORT jobjectArray JNICALL QN_PROP(getAllPropNamesNative)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jobjectArray {
        qnbase::VecStr names;
        Prop::getAllPropNames(names);
        return toJavaNew(env, names);
    });
}

JNIEXPORT jobjectArray JNICALL QN_PROP(descriptions)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jobjectArray {
        const Prop& list = listOf(env, ws);
        qnbase::VecStr out;
        list.descriptions(qnbase::jStr2CppStr(env, name), out);
        return toJavaNew(env, out);
    });
}

JNIEXPORT jobjectArray JNICALL QN_PROP(validStrings)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jobjectArray {
        const Prop& list = listOf(env, ws);
        qnbase::VecStr out;
        list.validStrings(qnbase::jStr2CppStr(env, name), out);
        return toJavaNew(env, out);
    });
}

JNIEXPORT jstring JNICALL QN_PROP(typeDescr)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jstring {
        const Prop& list = listOf(env, ws);
        return toJavaNew(env, list.typeDescr(qnbase::jStr2CppStr(env, name)));
    });
}

JNIEXPORT jboolean JNICALL QN_PROP(got)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jboolean {
        const Prop& list = listOf(env, ws);
        return list.got(qnbase::jStr2CppStr(env, name)) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT void JNICALL QN_PROP(remove)(JNIEnv* env, jclass, jobject ws, jstring name) {
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] {
        Prop& list = listOf(env, ws);
        list.remove(qnbase::jStr2CppStr(env, name));
    });
}

// The type tests: Java method, test of qnbase::Prop.
#define QN_PROP_TESTS(X)                \
    X(isInt, isInt)                     \
    X(isDouble, isDouble)               \
    X(isComplex, isDcmplx)              \
    X(isString, isString)               \
    X(isVectorInt, isVectorInt)         \
    X(isVectorDouble, isVectorDouble)   \
    X(isVectorString, isVectorString)   \
    X(isVector2Int, isVector2Int)       \
    X(isArray2DDouble, isArray2DDouble) \
    X(isProp, isProp)                   \
    X(isSolution, isSolution)

#define QN_PROP_TEST(method, test)                                                          \
    JNIEXPORT jboolean JNICALL QN_PROP(method)(JNIEnv* env, jclass, jobject ws, jstring name) { \
        return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jboolean {                 \
            const Prop& list = listOf(env, ws);                                             \
            return list.test(qnbase::jStr2CppStr(env, name)) ? JNI_TRUE : JNI_FALSE;                     \
        });                                                                                 \
    }
QN_PROP_TESTS(QN_PROP_TEST)
#undef QN_PROP_TEST

JNIEXPORT jlong JNICALL QN_PROP(getPropHash)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jlong {
        const Prop& list = listOf(env, ws);
        return static_cast<jlong>(contentHash(list.getAnyUnchecked(qnbase::jStr2CppStr(env, name))));
    });
}

// Values from Java. Each method takes the list, then the name, then converts the value and
// moves it into the list; a failure at any step stores nothing.

#define QN_PROP_STORE_BODY(Mode, convert)                   \
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] {          \
        Prop& list = listOf(env, ws);                       \
        const std::string n = qnbase::jStr2CppStr(env, name);            \
        Mode::store(list, n, convert);                      \
    })

// Overloads of init and set: method, signature of the value argument, its JNI type, mode and
// the stored value made of `value`.
#define QN_PROP_FROM_JAVA(X)                                                                     \
    X(init, D, jdouble, Init, static_cast<double>(value))                                       \
    X(init, I, jint, Init, static_cast<int>(value))                                             \
    X(init, Ljava_lang_String_2, jstring, Init, qnbase::jStr2CppStr(env, value))                             \
    X(init, _3D, jdoubleArray, Init, pinnedCopy<qnbase::VecDouble>(env, value))                     \
    X(init, _3I, jintArray, Init, pinnedCopy<qnbase::VecInt>(env, value))                           \
    X(init, _3Ljava_lang_String_2, jobjectArray, Init, qnbase::jVStr2CppVStr(env, value))                  \
    X(init, _3_3D, jobjectArray, Init, dense<DoubleArray2>(env, value))                     \
    X(init, _3_3I, jobjectArray, Init, dense<IntArray2>(env, value))                        \
    X(init, _3_3Ljava_lang_String_2, jobjectArray, Init, narrowRows(env, value))                \
    X(set, D, jdouble, Set, static_cast<double>(value))                                         \
    X(set, I, jint, Set, static_cast<int>(value))                                               \
    X(set, Ljava_lang_String_2, jstring, Set, qnbase::jStr2CppStr(env, value))                               \
    X(set, _3D, jdoubleArray, Set, pinnedCopy<qnbase::VecDouble>(env, value))                       \
    X(set, _3I, jintArray, Set, pinnedCopy<qnbase::VecInt>(env, value))                             \
    X(set, _3Ljava_lang_String_2, jobjectArray, Set, qnbase::jVStr2CppVStr(env, value))                    \
    X(set, _3_3D, jobjectArray, Set, dense<DoubleArray2>(env, value))                       \
    X(set, _3_3I, jobjectArray, Set, qnjni::converted<qnbase::Vec2Int>(env, value))                       \
    X(set, _3_3Ljava_lang_String_2, jobjectArray, Set, narrowRows(env, value))                  \
    X(set, _3_3_3D, jobjectArray, Set, dense<DoubleArray3>(env, value))

#define QN_PROP_STORE(method, sig, JType, Mode, convert)                                                 \
    JNIEXPORT void JNICALL QN_PROP_OVERLOAD(method, sig)(JNIEnv * env, jclass, jobject ws, jstring name, \
                                                         JType value) {                                  \
        QN_PROP_STORE_BODY(Mode, convert);                                                               \
    }
QN_PROP_FROM_JAVA(QN_PROP_STORE)
#undef QN_PROP_STORE

// Methods of one name: method, JNI type of the value, mode, stored value.
#define QN_PROP_FROM_JAVA_NAMED(X)                                     \
    X(initUTF8String, jstring, Init, utf8(env, value))                 \
    X(initVectorUTF8String, jobjectArray, Init, utf8List(env, value))  \
    X(setWString, jstring, Set, wide(env, value))

#define QN_PROP_STORE_NAMED(method, JType, Mode, convert)                                                   \
    JNIEXPORT void JNICALL QN_PROP(method)(JNIEnv * env, jclass, jobject ws, jstring name, JType value) { \
        QN_PROP_STORE_BODY(Mode, convert);                                                                  \
    }
QN_PROP_FROM_JAVA_NAMED(QN_PROP_STORE_NAMED)
#undef QN_PROP_STORE_NAMED

JNIEXPORT void JNICALL QN_PROP_OVERLOAD(init, DD)(JNIEnv* env, jclass, jobject ws, jstring name, jdouble re,
                                                  jdouble im) {
    QN_PROP_STORE_BODY(Init, (qnbase::Dcmplx(re, im)));
}

JNIEXPORT void JNICALL QN_PROP_OVERLOAD(set, DD)(JNIEnv* env, jclass, jobject ws, jstring name, jdouble re,
                                                 jdouble im) {
    QN_PROP_STORE_BODY(Set, (qnbase::Dcmplx(re, im)));
}

JNIEXPORT void JNICALL QN_PROP_OVERLOAD(initVector, _3D)(JNIEnv* env, jclass, jobject ws, jstring name,
                                                         jdoubleArray re) {
    QN_PROP_STORE_BODY(Init, arrayVector(env, re, nullptr));
}

JNIEXPORT void JNICALL QN_PROP_OVERLOAD(initVector, _3D_3D)(JNIEnv* env, jclass, jobject ws, jstring name,
                                                            jdoubleArray re, jdoubleArray im) {
    QN_PROP_STORE_BODY(Init, arrayVector(env, re, im));
}

JNIEXPORT void JNICALL QN_PROP(initVectorProp)(JNIEnv* env, jclass, jobject ws, jstring name, jobjectArray value) {
    QN_PROP_STORE_BODY(Init, [&] {
        qnbase::VecProp lists;
        qnbase::toCppSharedPtrVector<Prop>(env, value, lists);
        return lists;
    }());
}

// Shared objects from a source work space: method, family and class of the source's box,
// stored pointer type, mode.
#define QN_PROP_SHARED_FROM_JAVA(X)                                                                    \
    X(initMesh, Mesh, Mesh, Mesh, Init)                                                               \
    X(initGeomMesh, Geom, Geom, GeomMesh, Init)                                                       \
    X(initXmesh, qnbase::Serializable, Xmesh, Xmesh, Init)                                            \
    X(initSolution, qnbase::Serializable, Solution, Solution, Init)                                   \
    X(initRender, qndatacarrier::RenderDrawGeom, qndatacarrier::RenderDrawGeom,                       \
      qndatacarrier::RenderDrawGeom, Init)                                                            \
    X(initInterpolationMatrix, qnbase::Serializable, qnmesh::InterpolationMatrix,                     \
      qnmesh::InterpolationMatrix, Init)                                                              \
    X(initProp, Prop, Prop, Prop, Init)                                                               \
    X(initPostData, qnbase::Serializable, PostData, PostData, Init)                                   \
    X(setProp, Prop, Prop, Prop, Set)                                                                 \
    X(setSolution, qnbase::Serializable, Solution, Solution, Set)                                     \
    X(initAutomaticVirtualProcess, qngeom::AutomaticVirtualProcess, qngeom::AutomaticVirtualProcess,  \
      qngeom::AutomaticVirtualProcess, Init)

#define QN_PROP_STORE_SHARED(method, Family, T, Stored, Mode)                                                 \
    JNIEXPORT void JNICALL QN_PROP(method)(JNIEnv * env, jclass, jobject ws, jstring name, jobject source) { \
        QN_PROP_STORE_BODY(Mode, std::shared_ptr<Stored>(sharedOf<Family, T>(env, source)));              \
    }
QN_PROP_SHARED_FROM_JAVA(QN_PROP_STORE_SHARED)
#undef QN_PROP_STORE_SHARED

// Values to Java: method, JNI result type, stored type, the Java value made of `v`, the stored
// value read in place.
#define QN_PROP_TO_JAVA(X)                                                                        \
    X(getInt, jint, int, static_cast<jint>(v))                                                   \
    X(getDouble, jdouble, double, static_cast<jdouble>(v))                                       \
    X(getComplex, jdoubleArray, qnbase::Dcmplx, toJavaNew(env, qnbase::VecDouble{v.real(), v.imag()})) \
    X(getString, jstring, std::string, toJavaNew(env, v))                                        \
    X(getUTF8String, jstring, std::string, toJavaNewUTF(env, v))                                 \
    X(getWString, jstring, std::u16string, toJavaNew(env, v))                                    \
    X(getVectorInt, jintArray, qnbase::VecInt, toJavaNew(env, v))                                \
    X(getVectorDouble, jdoubleArray, qnbase::VecDouble, toJavaNew(env, v))                       \
    X(getVectorString, jobjectArray, qnbase::VecStr, toJavaNew(env, v))                          \
    X(getVectorUTF8String, jobjectArray, qnbase::VecStr, qnbase::cppVUTF8Str2jVStr(env, v))      \
    X(getVectorWString, jobjectArray, qnbase::VecWStr, toJavaNew(env, v))                        \
    X(getArrayInt, jintArray, qnbase::ArrayIntPtr, toJavaNew(env, arrayOf(v)))                   \
    X(getArray2DInt, jobjectArray, qnbase::Array2DIntPtr, toJavaNew(env, arrayOf(v)))            \
    X(getArray2DDouble, jobjectArray, qnbase::Array2DDoublePtr, toJavaNew(env, arrayOf(v)))      \
    X(getVector2Int, jobjectArray, qnbase::Vec2Int, toJavaNew(env, v))                           \
    X(getVector2IntSize, jint, qnbase::Vec2Int, static_cast<jint>(v.size()))                     \
    X(getVector2DblSize, jint, qnbase::Vec2Double, static_cast<jint>(v.size()))                  \
    X(getVector2DString, jobjectArray, qnbase::Vec2Str, toJavaNew(env, v))                       \
    X(getVectorPropSize, jint, qnbase::VecProp, static_cast<jint>(v.size()))

#define QN_PROP_GET(method, JType, Stored, toJava)                                              \
    JNIEXPORT JType JNICALL QN_PROP(method)(JNIEnv * env, jclass, jobject ws, jstring name) { \
        return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> JType {                      \
            const Prop& list = listOf(env, ws);                                               \
            const Stored& v = list.getReference<Stored>(qnbase::jStr2CppStr(env, name));                   \
            return toJava;                                                                    \
        });                                                                                   \
    }
QN_PROP_TO_JAVA(QN_PROP_GET)
#undef QN_PROP_GET

JNIEXPORT jintArray JNICALL QN_PROP(getVector2IntInd)(JNIEnv* env, jclass, jobject ws, jstring name, jint index) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jintArray {
        const Prop& list = listOf(env, ws);
        return toJavaNew(env, rowOf<qnbase::Vec2Int>(list, qnbase::jStr2CppStr(env, name), index));
    });
}

JNIEXPORT jdoubleArray JNICALL QN_PROP(getVector2DblInd)(JNIEnv* env, jclass, jobject ws, jstring name,
                                                         jint index) {
    return qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&]() -> jdoubleArray {
        const Prop& list = listOf(env, ws);
        return toJavaNew(env, rowOf<qnbase::Vec2Double>(list, qnbase::jStr2CppStr(env, name), index));
    });
}

JNIEXPORT void JNICALL QN_PROP(getVectorProp)(JNIEnv* env, jclass, jobject ws, jstring name, jobjectArray targets) {
    qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] {
        const Prop& list = listOf(env, ws);
        const qnbase::VecProp& lists = list.getReference<qnbase::VecProp>(qnbase::jStr2CppStr(env, name));
        qnbase::toJavaSharedPtrVector<Prop>(env, lists, targets);
    });
}

// Shared objects into a target work space: method, family and class of the target's box.
#define QN_PROP_SHARED_TO_JAVA(X)                                            \
    X(getMesh, Mesh, Mesh)                                                   \
    X(getXmesh, qnbase::Serializable, Xmesh)                                 \
    X(getSolution, qnbase::Serializable, Solution)                           \
    X(getProp, Prop, Prop)                                                   \
    X(getInterpolationMatrix, qnbase::Serializable, qnmesh::InterpolationMatrix) \
    X(getMeshErrorLog, qnmesh::MeshErrorLog, qnmesh::MeshErrorLog)         \
    X(getAutomaticVirtualProcess, qngeom::AutomaticVirtualProcess, qngeom::AutomaticVirtualProcess)

#define QN_PROP_GET_SHARED(method, Family, T)                                                                 \
    JNIEXPORT void JNICALL QN_PROP(method)(JNIEnv * env, jclass, jobject ws, jstring name, jobject target) { \
        qnjni::frame(env, QN_HERE, QN_PROP_KEYS, [&] { shareInto<Family, T>(env, ws, name, target); });       \
    }
QN_PROP_SHARED_TO_JAVA(QN_PROP_GET_SHARED)
#undef QN_PROP_GET_SHARED

}  // extern "C"
