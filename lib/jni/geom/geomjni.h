// The frame, call guards and typed reads shared by the units of the Java geometry classes, so
// that every failure of a class names its file ("Geom", "Geom2", "Geom3") whichever unit throws
// it.
//
// Define QN_GEOM_FILE to the class's file before including this header (default "Geom"), and
// include it after every other one: it makes QN_SRC name that file for the rest of the unit.
// Its helpers have internal linkage, so that units of different classes each keep their name.
#pragma once

#include <jni.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exception.h"
#include "geom.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjcall.h"
#include "qnjgeom.h"
#include "vmobj.h"
#include "wsbox.h"

#ifndef QN_GEOM_FILE
#define QN_GEOM_FILE "Geom"
#endif

#undef QN_SRC
#define QN_SRC (std::string(QN_GEOM_FILE))

namespace qngeomjni {
namespace {

inline constexpr const char* kFile = QN_GEOM_FILE;

// The area of a method's failure keys: most use the geometry keys, getBounds and
// getCurvatureProperties those of meshes, findPartitionEdgeProjections those of extended meshes.
enum class Area { Geometry, Mesh, Xmesh };

// Shared: a non-exclusive QnJCall guard (file "Geom") around the whole body.
enum class Guard { None, Shared };

inline constexpr const char* oomKey(Area a) {
    return a == Area::Mesh    ? "Out_of_memory_mesh_processing"
           : a == Area::Xmesh ? "Out_of_memory_xmesh_processing"
                              : "Out_of_memory_geometry_processing";
}

inline constexpr const char* internalKey(Area a) {
    return a == Area::Mesh    ? "Internal_error_mesh_processing"
           : a == Area::Xmesh ? "Internal_error_xmesh_processing"
                              : "Internal_error_geometry_processing";
}

// The frame of the class at line with the area's keys and, for Guard::Shared, the guard,
// opened before anything else and closed before Java sees a failure.
template <class R, class F>
R run(JNIEnv* env, int line, Area area, Guard guard, F&& body) {
    return qnjni::frame(env, kFile, line, oomKey(area), internalKey(area), [&]() -> R {
        std::optional<qnbase::QnJCall> call;
        if (guard == Guard::Shared) call.emplace(env, false, kFile, line);
        return body();
    });
}

// A share of the geometry of ws's box. A null ws or a peer of 0 throws "Internal_error_JNI"
// (qnjutil), a box of another family (wsbox); a box without a geometry "Internal_error_JNI"
// (Geom) with the detail "Expected Geom".
inline std::shared_ptr<Geom> geomShared(JNIEnv* env, jobject ws) {
    std::shared_ptr<Geom> g = qnjni::getWsShared<Geom>(env, ws);
    if (!g) [[unlikely]]
        QN_THROW("Internal_error_JNI", "Expected Geom");
    return g;
}

// The geometry of ws's box, without a share; throws as geomShared.
inline Geom& geomOf(JNIEnv* env, jobject ws) {
    Geom* g = qnjni::getWsOrNull<Geom>(env, ws);
    if (!g) [[unlikely]] {
        (void)qnbase::getWsPtr(env, ws);
        QN_THROW("Internal_error_JNI", "Expected Geom");
    }
    return *g;
}

// The geometry of ws's box as T (a class of the family): a geometry of another class throws
// "Internal_error_JNI" (wsbox) naming T; no geometry as geomShared.
template <class T>
std::shared_ptr<T> geomAs(JNIEnv* env, jobject ws) {
    std::shared_ptr<T> g = qnjni::getWsShared<Geom, T>(env, ws);
    if (!g) [[unlikely]]
        QN_THROW("Internal_error_JNI", "Expected Geom");
    return g;
}

// A null ws, a peer of 0 and an empty box all give no geometry.
inline std::shared_ptr<Geom> geomOrNull(JNIEnv* env, jobject ws) {
    return qnjni::getWsSharedOrNull<Geom>(env, ws);
}

inline qnbase::Prop& propOf(JNIEnv* env, jobject p) {
    return qnjni::getWs<qnbase::Prop>(env, p);
}

// A new box holding g stored in the empty out (way 1 of returning geometries); a peer
// already set throws "Internal_error_JNI" and releases this share of g.
template <class T>
void storeGeom(JNIEnv* env, jobject out, std::shared_ptr<T> g) {
    qnjni::createWs<Geom>(env, out, std::move(g));
}

// A new Java array of the class cls ("com/tavrel/nativejni/geom/Geom2" or ".../Geom3") whose
// element i is a new wrapper sharing geoms[i] (toJavaNew). Each element's local reference is
// dropped once stored, so long lists stay within the local capacity. A class not found throws
// "JNI_exception", an array not made "Out_of_memory_array_processing".
template <class G>
jobjectArray newGeomArray(JNIEnv* env, const char* cls, const std::vector<std::shared_ptr<G>>& geoms) {
    jclass c = env->FindClass(cls);
    if (!c) QN_THROW("JNI_exception", cls);
    qnutil::JObjectLocalRef out(env, env->NewObjectArray(static_cast<jsize>(geoms.size()), c, nullptr),
                                qnutil::JObjectLocalRef::adopt);
    env->DeleteLocalRef(c);
    if (!out.get()) QN_THROW("Out_of_memory_array_processing", cls);
    for (std::size_t i = 0; i < geoms.size(); ++i) {
        const qnutil::JObjectLocalRef e(env, toJavaNew(env, geoms[i]), qnutil::JObjectLocalRef::adopt);
        env->SetObjectArrayElement(out.as<jobjectArray>(), static_cast<jsize>(i), e.get());
        if (env->ExceptionCheck()) QN_THROW("JNI_exception", cls);
    }
    return static_cast<jobjectArray>(out.release());
}

}  // namespace
}  // namespace qngeomjni

// One exported method of Geom: its name (with the argument-signature suffix where Java
// overloads it), its area, its guard, its Java result type and its Java arguments after
// (JNIEnv, jclass), then the body.
#define QN_GEOM_ARGS(...) __VA_ARGS__
#define QN_GEOM_METHOD(cls, name, area, guard, R, params, ...)                                                 \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_geom_##cls##_##name(JNIEnv* env, jclass,         \
                                                                                QN_GEOM_ARGS params) {        \
        return ::qngeomjni::run<R>(env, __LINE__, ::qngeomjni::Area::area, ::qngeomjni::Guard::guard,         \
                                   [&]() -> R { __VA_ARGS__ });                                               \
    }
#define QN_GEOM(name, area, guard, R, params, ...) QN_GEOM_METHOD(Geom, name, area, guard, R, params, __VA_ARGS__)
