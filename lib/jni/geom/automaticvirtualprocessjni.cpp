// Java methods of geom AutomaticVirtualProcessJNI: one automatic detail-removal process per
// work space, made for a geometry and its options, given the render data of each step and read
// for its state and its report of removed details.
//
// The creators and setRenderGeom report running out of memory with the mesh key, the queries
// with the geometry key; any other failure is "Internal_error_geometry_processing".
#include "com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI.h"

#include <memory>
#include <string>
#include <vector>

#include "automaticvirtualprocess.h"
#include "geom.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "mesh.h"
#include "meshjni.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "wsbox.h"

namespace {

using qngeom::AutomaticVirtualProcess;

constexpr const char* kInternal = "Internal_error_geometry_processing";

// The frame of a creator or of setRenderGeom.
template <class F> void runSetup(JNIEnv* env, int line, F&& body) {
    qnjni::frame(env, "automaticvirtualprocessjni", line, "Out_of_memory_mesh_processing", kInternal, body);
}

// The frame of a query.
template <class R, class F> R runQuery(JNIEnv* env, int line, F&& body) {
    return qnjni::frame(env, "automaticvirtualprocessjni", line, "Out_of_memory_geometry_processing",
                        kInternal, body);
}

AutomaticVirtualProcess& processOf(JNIEnv* env, jobject ws) {
    return qnjni::getWs<AutomaticVirtualProcess>(env, ws);
}

// The mesher-facing geometry: a geometry box or a mesh box, either possibly empty; a box of any
// other family is "Internal_error_JNI" naming GeomMesh.
std::shared_ptr<GeomMesh> meshGeomOf(JNIEnv* env, jobject ws) {
    const auto& box = *static_cast<const qnjni::WsBox*>(qnbase::getWsPtr(env, ws));
    if (box.tag() == qnjni::WsFamily<Geom>::tag)
        return qnjni::getWsShared<Geom>(env, ws);
    if (box.tag() == qnjni::WsFamily<Mesh>::tag)
        return qnjni::getWsShared<Mesh>(env, ws);
    qnjni::WsBox::wrongClass("GeomMesh");
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI_init(JNIEnv* env, jclass,
                                                                                      jobject ws) {
    runSetup(env, __LINE__, [&] {
        qnjni::createWs<AutomaticVirtualProcess>(env, ws, AutomaticVirtualProcess::createProcess());
    });
}

// The options are checked in place and take their defaults, as the process stores them.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI_initWithGeomProp(
    JNIEnv* env, jclass, jobject ws, jobject geom, jobject meshGeom, jobject options) {
    runSetup(env, __LINE__, [&] {
        const Geom& g = qnjni::getWs<Geom>(env, geom);
        const std::shared_ptr<GeomMesh> m = meshGeomOf(env, meshGeom);
        qnbase::Prop& o = qnjni::getWs<qnbase::Prop>(env, options);
        qnjni::createWs<AutomaticVirtualProcess>(env, ws, AutomaticVirtualProcess::createProcess(g, m, o));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI_cleanupWS(JNIEnv* env,
                                                                                           jclass,
                                                                                           jobject ws) {
    runSetup(env, __LINE__, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jboolean JNICALL
Java_com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI_anyDetailFound(JNIEnv* env, jclass, jobject ws) {
    return runQuery<jboolean>(env, __LINE__, [&]() -> jboolean {
        return processOf(env, ws).isAnyDetailFound() ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jdouble JNICALL
Java_com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI_getMaxAbsSize(JNIEnv* env, jclass, jobject ws) {
    return runQuery<jdouble>(env, __LINE__, [&]() -> jdouble { return processOf(env, ws).getMaxAbsSize(); });
}

JNIEXPORT jdouble JNICALL
Java_com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI_getMaxRelSize(JNIEnv* env, jclass, jobject ws) {
    return runQuery<jdouble>(env, __LINE__, [&]() -> jdouble { return processOf(env, ws).getMaxRelSize(); });
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI_getNextRenderLevel(
    JNIEnv* env, jclass, jobject ws) {
    return runQuery<jint>(env, __LINE__, [&]() -> jint { return processOf(env, ws).getNextRenderLevel(); });
}

// One row (key, count in decimal) per kind removed, in the process's order; none: String[0][].
JNIEXPORT jobjectArray JNICALL
Java_com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI_getRemovedDetailsInfo(JNIEnv* env, jclass,
                                                                                jobject ws) {
    return runQuery<jobjectArray>(env, __LINE__, [&]() -> jobjectArray {
        const std::shared_ptr<AutomaticVirtualProcess::Table> rows =
            processOf(env, ws).getRemovedDetailsInfo();
        return toJavaNew(env, rows ? *rows : AutomaticVirtualProcess::Table());
    });
}

// The render data is shared with the process; a level other than -1, 0 and 13 is the process's
// "Internal_error_remove_details".
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_AutomaticVirtualProcessJNI_setRenderGeom(
    JNIEnv* env, jclass, jobject ws, jobject render, jint level) {
    runSetup(env, __LINE__, [&] {
        AutomaticVirtualProcess& p = processOf(env, ws);
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd =
            qnjni::getWsShared<qndatacarrier::RenderDrawGeom, qndatacarrier::RenderDrawGeom3D>(env, render);
        p.setRenderDrawGeom(rd, level);
    });
}

} // extern "C"
