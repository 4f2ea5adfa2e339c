// The frame, call guards and typed reads shared by the units of the Java class Geom, so that
// every failure of the class names the file "Geom" whichever unit throws it.
//
// Include this header after every other one: it makes QN_SRC name "Geom" for the rest of the
// including unit.
#pragma once

#include <jni.h>

#include <memory>
#include <optional>
#include <string>

#include "exception.h"
#include "geom.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjcall.h"
#include "wsbox.h"

#undef QN_SRC
#define QN_SRC (std::string("Geom"))

namespace qngeomjni {

inline constexpr const char* kFile = "Geom";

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

}  // namespace qngeomjni

// One exported method of Geom: its name (with the argument-signature suffix where Java
// overloads it), its area, its guard, its Java result type and its Java arguments after
// (JNIEnv, jclass), then the body.
#define QN_GEOM_ARGS(...) __VA_ARGS__
#define QN_GEOM(name, area, guard, R, params, ...)                                                             \
    extern "C" JNIEXPORT R JNICALL Java_com_tavrel_nativejni_geom_Geom_##name(JNIEnv* env, jclass,            \
                                                                             QN_GEOM_ARGS params) {           \
        return ::qngeomjni::run<R>(env, __LINE__, ::qngeomjni::Area::area, ::qngeomjni::Guard::guard,         \
                                   [&]() -> R { __VA_ARGS__ });                                               \
    }
