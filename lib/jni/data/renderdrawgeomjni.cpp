// Java methods of data RenderDrawGeomJNI: queries on a render carrier of any dimension, handed
// to the rendering algorithm of the carrier's space dimension, and direct reads and writes of
// the carrier's identifier, label, type code, boxes and size.
//
// A row names the method (the JNI name's tail, long for the overloads), its Java result type
// and its Java arguments after (JNIEnv, jclass), then the body. Boxes are read typed: a peer of
// 0, an empty box, a box of another family or a carrier of another class than the method uses
// is "Internal_error_JNI" naming the class, before anything is written; initWS, initProxy and
// updateFromProxy accept empty boxes. Entity lists marked 1-based are shifted down by one in
// 64 bits, every entry of 0 or below becoming -1 (which the algorithms refuse); the Java array
// is not changed. Arrays written in place are checked before the first write.
#include "com_tavrel_nativejni_data_RenderDrawGeomJNI.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "array.h"
#include "converted.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "postdataobject.h"
#include "qnjstring.h"
#include "renderdrawgeom.h"
#include "renderdrawgeom1dalgo.h"
#include "renderdrawgeom2dalgo.h"
#include "renderdrawgeom3dalgo.h"
#include "wsbox.h"

namespace {

using qndatacarrier::RenderDrawGeom;
using qndatacarrier::RenderDrawGeom1D;
using qndatacarrier::RenderDrawGeom2D;
using qndatacarrier::RenderDrawGeom3D;
using Ints = std::vector<int>;
using Doubles = std::vector<double>;

constexpr const char* file = "renderdrawgeomjni";
constexpr const char* internal = "Internal_error_exch_processing";

// The frame with the transfer keys, or the geometry keys (calcProjectedBox, getRenderPlane).
template <class R, class F>
R run(JNIEnv* env, int line, bool geometry, F&& body) {
    return geometry ? qnjni::frame(env, file, line, "Out_of_memory_geometry_processing",
                                   "Internal_error_geometry_processing", std::forward<F>(body))
                    : qnjni::frame(env, file, line, "Out_of_memory_when_transferring_data", internal,
                                   std::forward<F>(body));
}

const RenderDrawGeom& carrierOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<RenderDrawGeom>(env, ws);
}

// The carrier as the class of its dimension; a carrier of another class is "Internal_error_JNI".
template <class T>
const T& as(const RenderDrawGeom& rd) {
    if (typeid(rd) == typeid(T)) return static_cast<const T&>(rd);
    const auto* t = dynamic_cast<const T*>(&rd);
    if (!t) [[unlikely]]
        qnjni::WsBox::wrongClass(qnjni::WsBox::typeName(typeid(T)));
    return *t;
}

template <class C>
struct AlgoOf;
template <>
struct AlgoOf<RenderDrawGeom1D> {
    using type = RenderDrawGeom1DAlgo;
};
template <>
struct AlgoOf<RenderDrawGeom2D> {
    using type = RenderDrawGeom2DAlgo;
};
template <>
struct AlgoOf<RenderDrawGeom3D> {
    using type = RenderDrawGeom3DAlgo;
};

// Runs f with the carrier as the carrier of its space dimension (1, 2 or 3) and the algorithm
// class of that dimension as f's template argument, after the carrier's consistency check;
// another dimension gives neutral without calling anything.
template <class R, class F>
R dispatch(const RenderDrawGeom& rd, R neutral, F&& f) {
    rd.checkIsRegular();
    switch (rd.getSDim()) {
        case 1:
            return f.template operator()<RenderDrawGeom1DAlgo>(as<RenderDrawGeom1D>(rd));
        case 2:
            return f.template operator()<RenderDrawGeom2DAlgo>(as<RenderDrawGeom2D>(rd));
        case 3:
            return f.template operator()<RenderDrawGeom3DAlgo>(as<RenderDrawGeom3D>(rd));
        default:
            return neutral;
    }
}

// The carrier as the carrier of dimension T after its consistency check: a carrier of another
// space dimension is "Tavrel_assertion_failure".
template <class T>
const T& only(const RenderDrawGeom& rd, int line) {
    rd.checkIsRegular();
    constexpr int dim = std::is_same_v<T, RenderDrawGeom3D> ? 3 : 2;
    if (rd.getSDim() != dim) [[unlikely]]
        throw qnbase::Exception(file, line, "Tavrel_assertion_failure");
    return as<T>(rd);
}

Ints ints(JNIEnv* env, jintArray a) {
    return qnjni::converted<Ints>(env, a);
}

Doubles doubles(JNIEnv* env, jdoubleArray a) {
    return qnjni::converted<Doubles>(env, a);
}

Array<double, 1> vec(JNIEnv* env, jdoubleArray a) {
    return qnjni::converted<Array<double, 1>>(env, a);
}

Array<double, 2> matrix(JNIEnv* env, jobjectArray a) {
    return qnjni::converted<Array<double, 2>>(env, a);
}

std::int64_t shifted(std::int64_t v) {
    return v <= 0 ? -1 : v - 1;
}

// A 1-based entity list counted from 0; a null array gives an empty list.
Ints fromOne(JNIEnv* env, jintArray a) {
    Ints out = ints(env, a);
    for (int& v : out) v = static_cast<int>(shifted(v));
    return out;
}

// The same, read through a read-only pin: the array must not be null
// ("Internal_error_array_processing").
Ints pinnedFromOne(JNIEnv* env, jintArray a) {
    jConstPrimArrayRH<std::int32_t> pin(env, a);
    const std::int32_t* p = pin.get();
    Ints out(static_cast<std::size_t>(pin.length()));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int>(shifted(p[i]));
    return out;
}

// The int rows copied into the first entries of indexLists' elements, every length checked
// before the first write (a null indexLists or element has none).
void writeIndexRows(JNIEnv* env, int line, const std::vector<Ints>& rows, jobjectArray indexLists) {
    if (rows.empty()) return;
    qnjni::checkLength(env, file, line, internal, "indexLists", indexLists, static_cast<std::int64_t>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qnutil::JObjectLocalRef row = qnjni::element(env, indexLists, static_cast<jsize>(i));
        const std::string name = "indexLists[" + std::to_string(i) + "]";
        qnjni::checkLength(env, file, line, internal, name.c_str(), static_cast<jarray>(row.get()),
                           static_cast<std::int64_t>(rows[i].size()));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].empty()) continue;
        const qnutil::JObjectLocalRef row = qnjni::element(env, indexLists, static_cast<jsize>(i));
        qnjni::writeArrayFrom<std::int32_t>(env, rows[i].data(), rows[i].size(), row.as<jintArray>());
    }
}

}  // namespace

#define QN_ARGS(...) __VA_ARGS__
#define QN_RDG_KEYS(name, R, geometry, params, ...)                                                          \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_data_RenderDrawGeomJNI_##name(JNIEnv* env,      \
                                                                                           jclass,           \
                                                                                           QN_ARGS params) { \
        return run<R>(env, __LINE__, geometry, [&]() -> R { __VA_ARGS__ });                                   \
    }
#define QN_RDG(name, R, params, ...) QN_RDG_KEYS(name, R, false, params, __VA_ARGS__)

#define RD carrierOf(env, ws)
// A body run with the carrier of its dimension as c and that dimension's algorithm as A.
#define QN_DISPATCH(neutral, ...) \
    return dispatch(RD, neutral, [&]<class A>(const auto& c) { __VA_ARGS__ });

// Work space.
QN_RDG(initWS, void, (jobject ws), qnjni::createWs<RenderDrawGeom>(env, ws, std::shared_ptr<RenderDrawGeom>());)
QN_RDG(initProxy, void, (jobject ws, jobject proxy), qnjni::shareWs<RenderDrawGeom>(env, ws, proxy);)
QN_RDG(updateFromProxy, void, (jobject ws, jobject proxy), qnjni::shareWs<RenderDrawGeom>(env, proxy, ws);)

// Direct reads and writes of the carrier.
QN_RDG(getId, jint, (jobject ws), return RD.id;)
QN_RDG(setId, void, (jobject ws, jint id), qnjni::getWs<RenderDrawGeom>(env, ws).id = id;)
QN_RDG(getLabel, jstring, (jobject ws), return toJavaNew(env, RD.label);)
QN_RDG(setLabel, void, (jobject ws, jstring label),
       RenderDrawGeom& rd = qnjni::getWs<RenderDrawGeom>(env, ws); rd.setLabel(qnbase::jStr2CppStr(env, label));)
QN_RDG(getType, jint, (jobject ws), const std::int32_t t = RD.type; return t >= 0 && t <= 11 ? t - 3 : 0;)
QN_RDG(getSizeInMemory, jlong, (jobject ws), return static_cast<jlong>(RD.getSizeInMemory());)
QN_RDG(getBoundingBox__Lcom_tavrel_nativejni_CPointer_2, jfloatArray, (jobject ws),
       qnvec::Vector<float> box; RD.getBoundingBox(box); return toJavaNew(env, box);)
QN_RDG(getBoundingBox__Lcom_tavrel_nativejni_CPointer_2I_3I, jdoubleArray, (jobject ws, jint n, jintArray list),
       const RenderDrawGeom& rd = RD; qnvec::Vector<int> l; toCpp(env, list, l); qnvec::Vector<double> box;
       rd.getBoundingBox(n, l, box); return toJavaNew(env, box);)

// Sizes, measures and render data, dispatched by dimension.
QN_RDG(getMLRenderVtxSize, jint, (jobject ws), QN_DISPATCH(jint{0}, return A::getMLRenderVtxSize(c);))
QN_RDG(getMLRenderEdgSize, jint, (jobject ws), QN_DISPATCH(jint{0}, return A::getMLRenderEdgSize(c);))
QN_RDG(getMLRenderTriSize, jint, (jobject ws),
       QN_DISPATCH(jint{0}, if constexpr (std::is_same_v<A, RenderDrawGeom1DAlgo>) return 0;
                   else return A::getMLRenderTriSize(c);))
QN_RDG(getMeasure, jdouble, (jobject ws, jint dim, jintArray entities),
       const RenderDrawGeom& rd = RD; const Ints list = pinnedFromOne(env, entities);
       return dispatch(rd, 0.0, [&]<class A>(const auto& c) -> double {
           if constexpr (std::is_same_v<A, RenderDrawGeom3DAlgo>) {
               bool valid = true;
               return A::getMeasure(c, dim, list, valid);
           } else {
               return A::getMeasure(c, dim, list);
           }
       });)
QN_RDG(getBndMeasure, jdouble, (jobject ws, jint dim, jintArray entities),
       const RenderDrawGeom& rd = RD; const Ints list = pinnedFromOne(env, entities);
       return dispatch(rd, 0.0, [&]<class A>(const auto& c) { return A::getBndMeasure(c, dim, list); });)
QN_RDG(getMLRenderData, jobjectArray, (jobject ws, jobjectArray indexLists),
       const RenderDrawGeom& rd = RD; std::vector<std::vector<float>> coords; std::vector<Ints> lists;
       if (!dispatch(rd, false, [&]<class A>(const auto& c) {
               A::getMLRenderData(c, coords, lists);
               return true;
           }))
           return toJavaNew(env, coords);
       writeIndexRows(env, __LINE__, lists, indexLists); return toJavaNew(env, coords);)
QN_RDG(getRenderElements, jobjectArray, (jobject ws, jint dim, jintArray entities),
       const RenderDrawGeom& rd = RD; const Ints list = fromOne(env, entities); std::vector<Ints> out;
       dispatch(rd, 0, [&]<class A>(const auto& c) {
           A::getRenderElements(c, dim, list, out);
           return 0;
       });
       return toJavaNew(env, out);)
QN_RDG(getRenderVertices, jobjectArray, (jobject ws, jint dim, jintArray entities),
       const RenderDrawGeom& rd = RD; const Ints list = fromOne(env, entities); std::vector<std::vector<float>> out;
       dispatch(rd, 0, [&]<class A>(const auto& c) {
           A::getRenderVertices(c, dim, list, out);
           return 0;
       });
       return toJavaNew(env, out);)
QN_RDG(getRenderNormals, jobjectArray, (jobject ws, jintArray faces),
       const RenderDrawGeom& rd = RD; const Ints list = fromOne(env, faces); std::vector<std::vector<float>> out;
       RenderDrawGeom3DAlgo::getRenderNormals(only<RenderDrawGeom3D>(rd, __LINE__), list, out);
       return toJavaNew(env, out);)

// Picking by region, dispatched by dimension.
QN_RDG(findEntitiesInBall, jintArray,
       (jobject ws, jdoubleArray centre, jdouble radius, jint dim, jboolean inside, jintArray entities),
       const RenderDrawGeom& rd = RD; const Doubles at = doubles(env, centre); const Ints list = ints(env, entities);
       Ints out; dispatch(rd, 0, [&]<class A>(const auto& c) {
           A::findEntitiesInBall(c, at, radius, dim, inside, list, out);
           return 0;
       });
       return toJavaNew(env, out);)
QN_RDG(findEntitiesInBox, jintArray, (jobject ws, jdoubleArray box, jint dim, jboolean inside, jintArray entities),
       const RenderDrawGeom& rd = RD; const Doubles b = doubles(env, box); const Ints list = ints(env, entities);
       Ints out; dispatch(rd, 0, [&]<class A>(const auto& c) {
           A::findEntitiesInBox(c, b, dim, inside, list, out);
           return 0;
       });
       return toJavaNew(env, out);)
QN_RDG(isInBall, jboolean,
       (jobject ws, jdoubleArray centre, jdouble radius, jint dim, jboolean inside, jintArray entities),
       const RenderDrawGeom& rd = RD; const Doubles at = doubles(env, centre); const Ints list = ints(env, entities);
       return dispatch(rd, false,
                       [&]<class A>(const auto& c) { return A::isInBall(c, at, radius, dim, inside, list); });)
QN_RDG(isInBox, jboolean, (jobject ws, jdoubleArray box, jint dim, jboolean inside, jintArray entities),
       const RenderDrawGeom& rd = RD; const Doubles b = doubles(env, box); const Ints list = ints(env, entities);
       return dispatch(rd, false, [&]<class A>(const auto& c) { return A::isInBox(c, b, dim, inside, list); });)

// Methods of one dimension.
QN_RDG(findEntitiesInCylinder, jintArray,
       (jobject ws, jdoubleArray base, jdoubleArray axis, jdoubleArray ref, jdouble e1, jdouble e2, jdouble e3,
        jdouble e4, jdouble angle1, jdouble angle2, jint dim, jboolean inside, jintArray entities),
       const RenderDrawGeom& rd = RD; const Doubles o = doubles(env, base), d = doubles(env, axis),
                                      r = doubles(env, ref);
       const Ints list = ints(env, entities); Ints out;
       RenderDrawGeom3DAlgo::findEntitiesInCylinder(only<RenderDrawGeom3D>(rd, __LINE__), o, d, r, e1, e2, e3, e4,
                                                    angle1, angle2, dim, inside, list, out);
       return toJavaNew(env, out);)
QN_RDG(isInCylinder, jboolean,
       (jobject ws, jdoubleArray base, jdoubleArray axis, jdoubleArray ref, jdouble e1, jdouble e2, jdouble e3,
        jdouble e4, jdouble angle1, jdouble angle2, jint dim, jboolean inside, jintArray entities),
       const RenderDrawGeom& rd = RD; const Doubles o = doubles(env, base), d = doubles(env, axis),
                                      r = doubles(env, ref);
       const Ints list = ints(env, entities);
       return RenderDrawGeom3DAlgo::isInCylinder(only<RenderDrawGeom3D>(rd, __LINE__), o, d, r, e1, e2, e3, e4,
                                                 angle1, angle2, dim, inside, list);)
QN_RDG(findEntitiesInDisk, jintArray,
       (jobject ws, jdoubleArray centre, jdouble r1, jdouble r2, jdouble angle1, jdouble angle2, jint dim,
        jboolean inside, jintArray entities),
       const RenderDrawGeom& rd = RD; const Doubles at = doubles(env, centre); const Ints list = ints(env, entities);
       Ints out;
       RenderDrawGeom2DAlgo::findEntitiesInDisk(only<RenderDrawGeom2D>(rd, __LINE__), at, r1, r2, angle1, angle2, dim,
                                                inside, list, out);
       return toJavaNew(env, out);)
QN_RDG(isInDisk, jboolean,
       (jobject ws, jdoubleArray centre, jdouble r1, jdouble r2, jdouble angle1, jdouble angle2, jint dim,
        jboolean inside, jintArray entities),
       const RenderDrawGeom& rd = RD; const Doubles at = doubles(env, centre); const Ints list = ints(env, entities);
       return RenderDrawGeom2DAlgo::isInDisk(only<RenderDrawGeom2D>(rd, __LINE__), at, r1, r2, angle1, angle2, dim,
                                             inside, list);)
QN_RDG(findClosestPoint, jint, (jobject ws, jdoubleArray point, jintArray faces, jdoubleArray closest),
       const RenderDrawGeom& rd = RD; const Doubles x = doubles(env, point); const Ints list = ints(env, faces);
       const RenderDrawGeom3D& c = only<RenderDrawGeom3D>(rd, __LINE__);
       qnjni::checkLength(env, file, __LINE__, internal, "closest", closest, 3);
       Doubles found; const int result = RenderDrawGeom3DAlgo::findClosestPoint(c, x, list, found);
       if (found.size() < 3) found.resize(3, std::numeric_limits<double>::quiet_NaN());
       qnjni::writeArrayFrom<double>(env, found.data(), 3, closest); return result;)
QN_RDG(findLineIntersections, jobjectArray, (jobject ws, jdoubleArray p0, jdoubleArray p1),
       const RenderDrawGeom& rd = RD; const Doubles a = doubles(env, p0), b = doubles(env, p1);
       std::vector<Doubles> hits;
       RenderDrawGeom3DAlgo::findLineIntersections(only<RenderDrawGeom3D>(rd, __LINE__), a, b, hits);
       return toJavaNew(env, hits);)
QN_RDG(findPlaneIntersections, void, (jobject ws, jobject target, jdoubleArray a, jdoubleArray b),
       const RenderDrawGeom& rd = RD;
       auto& post = qnjni::getWs<qnbase::Serializable, qndatacarrier::PostDataObject>(env, target);
       const Array<double, 1> point = vec(env, a), normal = vec(env, b);
       RenderDrawGeom3DAlgo::findPlaneIntersections(only<RenderDrawGeom3D>(rd, __LINE__), point, normal, post);)
QN_RDG_KEYS(calcProjectedBox, jfloatArray, true,
            (jobject ws, jobjectArray workPlane, jboolean restricted, jintArray points, jintArray curves),
            const RenderDrawGeom3D& c = only<RenderDrawGeom3D>(RD, __LINE__);
            const Array<double, 2> plane = matrix(env, workPlane); Ints p, k;
            if (restricted) { p = ints(env, points); k = ints(env, curves); }
            std::vector<float> out; RenderDrawGeom3DAlgo::calcProjectedBox(c, plane, restricted, p, k, out);
            return toJavaNew(env, out);)
QN_RDG_KEYS(getRenderPlane, void, true,
            (jobject ws, jobject target, jobjectArray workPlane, jboolean coincident, jboolean intersection,
             jboolean projection, jboolean restricted, jintArray points, jintArray curves),
            const RenderDrawGeom3D& c = only<RenderDrawGeom3D>(RD, __LINE__);
            auto& plane = qnjni::getWs<RenderDrawGeom, qndatacarrier::RenderDrawProj2D>(env, target);
            const Array<double, 2> wp = matrix(env, workPlane); Ints p, k;
            if (restricted) { p = ints(env, points); k = ints(env, curves); }
            RenderDrawGeom3DAlgo::createRenderPlane(c, wp, coincident, intersection, projection, restricted, p, k,
                                                    plane);)
