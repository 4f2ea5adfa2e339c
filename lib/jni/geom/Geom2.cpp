// Java methods of geom Geom2: 2-D parts and assemblies from the Java model's tables, primitives,
// partitioning curves, sketch operations, virtual geometry, derivatives and projections.
#include "com_tavrel_nativejni_geom_Geom2.h"

#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "geom2.h"
#include "geomprim.h"
#include "qnjarray.h"
#include "tavrel2part.h"

#define QN_GEOM_FILE "Geom2"
#include "geomjni.h"  // last: the file name of this unit's failures

// ===================================================================================
// Parts and assemblies from tables
// ===================================================================================

QN_GEOM_METHOD(Geom2, createGeom2, Geometry, None, void, (jobject ws, jint type),
               QN_THROW("Internal_error_geometry_processing", "createGeom2");)

QN_GEOM_METHOD(Geom2, createAssembly2, Geometry, None, void, (jobject ws, jint type),
               QN_THROW("Internal_error_geometry_processing", "createAssembly2");)

QN_GEOM_METHOD(Geom2, createGeom2Part23, Geometry, None, void, (jobject ws, jint type, jboolean voidsLabeled, jobjectArray a1, jobjectArray a2, jobjectArray a3, jobjectArray a4, jobjectArray a5, jobject a6, jobjectArray a7, jobjectArray a8, jobjectArray a9, jobjectArray a10, jobjectArray a11, jobjectArray a12, jobjectArray a13),
               QN_THROW("Internal_error_geometry_processing", "createGeom2Part23");)

QN_GEOM_METHOD(Geom2, createGeom2Part31, Geometry, None, void, (jobject ws, jint type, jboolean voidsLabeled, jobjectArray v, jintArray n1, jobjectArray e1, jobjectArray d1, jintArray n2, jobjectArray e2, jobjectArray cv, jdouble t),
               QN_THROW("Internal_error_geometry_processing", "createGeom2Part31");)

QN_GEOM_METHOD(Geom2, createGeom2Part32, Geometry, None, void, (jobject ws, jint type, jboolean voidsLabeled, jobjectArray m1, jobjectArray j1, jobjectArray m2, jobjectArray j2, jobjectArray cv, jobject prop),
               QN_THROW("Internal_error_geometry_processing", "createGeom2Part32");)

// (end of section)


// ===================================================================================
// Primitives, partitioning curves and queries
// ===================================================================================

QN_GEOM_METHOD(Geom2, createNativeCircularArc, Geometry, None, void, (jobject ws, jdouble cx, jdouble cy, jdouble r, jdouble a0, jdouble a1, jboolean ccw, jboolean solid),
               QN_THROW("Internal_error_geometry_processing", "createNativeCircularArc");)

QN_GEOM_METHOD(Geom2, createNativeEllip, Geometry, None, void, (jobject ws, jint type, jstring rep, jdouble cx, jdouble cy, jdouble a, jdouble b, jdouble angle),
               QN_THROW("Internal_error_geometry_processing", "createNativeEllip");)

QN_GEOM_METHOD(Geom2, createNativeRect, Geometry, None, void, (jobject ws, jint type, jstring rep, jdouble x0, jdouble x1, jdouble y0, jdouble y1),
               QN_THROW("Internal_error_geometry_processing", "createNativeRect");)

QN_GEOM_METHOD(Geom2, createInterpolationCurve, Geometry, None, void, (jobject ws, jobject pIn),
               QN_THROW("Internal_error_geometry_processing", "createInterpolationCurve");)

QN_GEOM_METHOD(Geom2, createVirtual, Geometry, None, void, (jobject ws, jint type),
               QN_THROW("Internal_error_geometry_processing", "createVirtual");)

QN_GEOM_METHOD(Geom2, embed, Geometry, None, void, (jobject g, jobject ws, jobject pIn),
               QN_THROW("Internal_error_geometry_processing", "embed");)

QN_GEOM_METHOD(Geom2, createPartitioningCurvesFromEdg, Geometry, None, jobjectArray, (jobjectArray geoms, jobjectArray doms, jobjectArray edgeGeoms, jobjectArray edges, jobject pIn),
               QN_THROW("Internal_error_geometry_processing", "createPartitioningCurvesFromEdg");)

QN_GEOM_METHOD(Geom2, createPartitioningCurvesFromVtx, Geometry, None, jobjectArray, (jobjectArray geoms, jobjectArray lists, jobjectArray vtxGeoms, jobjectArray table, jobject pIn),
               QN_THROW("Internal_error_geometry_processing", "createPartitioningCurvesFromVtx");)

QN_GEOM_METHOD(Geom2, partitionEdges, Geometry, None, void, (jobject g, jintArray edges, jobject pIn),
               QN_THROW("Internal_error_geometry_processing", "partitionEdges");)

QN_GEOM_METHOD(Geom2, getCircularEdgeData, Geometry, None, void, (jobject g, jint edge, jobject pOut),
               QN_THROW("Internal_error_geometry_processing", "getCircularEdgeData");)

QN_GEOM_METHOD(Geom2, getEdgMfd, Geometry, None, void, (jobject g, jintArray out),
               QN_THROW("Internal_error_geometry_processing", "getEdgMfd");)

QN_GEOM_METHOD(Geom2, isVirtual, Geometry, None, jboolean, (jobject g),
               QN_THROW("Internal_error_geometry_processing", "isVirtual");)

QN_GEOM_METHOD(Geom2, getCopyMapping, Geometry, None, void, (jobject g, jobject pIn, jobject pOut, jboolean meshGeom),
               QN_THROW("Internal_error_geometry_processing", "getCopyMapping");)

// (end of section)


// ===================================================================================
// Sketch operations and virtual geometry
// ===================================================================================

// What this section reads: the sketch records and carrier, and the virtual and real classes.
#include "draweditmanagerupdatedata.h"
#include "geom2real.h"
#include "geom2virtual.h"
#include "renderdrawedit2d.h"

namespace {

// The geometry of ws as a kernel part, refusing virtual geometry first.
std::shared_ptr<qntavrel::Tavrel2Part> realPartOf(JNIEnv* env, jobject ws) {
    const std::shared_ptr<Geom> g = qngeomjni::geomShared(env, ws);
    if (g->isVirtual()) QN_THROW("Unsupported_operation_on_virtual_geometry");
    return tavrel2part_cast(g);
}

}  // namespace

QN_GEOM_METHOD(Geom2, calcTangent, Geometry, Shared, void, (jobject g, jobject g2, jdoubleArray x, jobject p1, jobject p2),
               const std::shared_ptr<qntavrel::Tavrel2Part> part = realPartOf(env, g);
               qnbase::Prop& in = qngeomjni::propOf(env, p1); qnbase::Prop& out = qngeomjni::propOf(env, p2);
               Array<double, 1> values;
               if (g2) {
                   part->calcTangent(realPartOf(env, g2), values, in, out);
               } else {
                   if (x) toCpp(env, x, values);
                   part->calcTangent(nullptr, values, in, out);
               })

QN_GEOM_METHOD(Geom2, editObject, Geometry, None, void, (jobject g, jobject pIn, jobject pOut),
               const std::shared_ptr<qntavrel::Tavrel2Part> part = realPartOf(env, g);
               part->editObject(qngeomjni::propOf(env, pIn), qngeomjni::propOf(env, pOut));)

QN_GEOM_METHOD(Geom2, removeVertices, Geometry, None, void, (jobject g, jdouble tol),
               tavrel2part_cast(qngeomjni::geomShared(env, g))->removeVertices(tol);)

// The record must be a FreeDEMUpdateData whose representations for object were sized: the
// record's getNewRep refuses an index outside them.
QN_GEOM_METHOD(Geom2, generateDrawEditRep, Geometry, None, void, (jobject g, jobject u, jint object, jint index),
               const std::shared_ptr<Geom2> geom = geom2_cast(qngeomjni::geomShared(env, g));
               FreeDEMUpdateData& record = qnjni::getWs<qnutil::DrawEditManagerUpdateData, FreeDEMUpdateData>(env, u);
               geom->generateDrawEditRep(*record.getNewRep(object, index));)

QN_GEOM_METHOD(Geom2, generateRenderDrawEdit, Geometry, None, void, (jobject g, jobject r),
               const std::shared_ptr<qntavrel::Tavrel2Part> part = tavrel2part_cast(qngeomjni::geomShared(env, g));
               part->createRenderDrawEdit(
                   qnjni::getWs<qndatacarrier::RenderDrawGeom, qndatacarrier::RenderDrawEdit2D>(env, r));)

QN_GEOM_METHOD(Geom2, initVirtual, Geometry, None, void, (jobject g, jobject gr),
               const std::shared_ptr<Geom2Virtual> v = geom2virtual_cast(qngeomjni::geomShared(env, g));
               const std::shared_ptr<Geom2Real> real = geom2real_cast(qngeomjni::geomShared(env, gr));
               v->initVirtual(real);)

QN_GEOM_METHOD(Geom2, virtualize, Geometry, None, void, (jobject g, jobject pIn, jobject pOut),
               const std::shared_ptr<Geom2Virtual> v = geom2virtual_cast(qngeomjni::geomShared(env, g));
               v->virtualize(qngeomjni::propOf(env, pIn), qngeomjni::propOf(env, pOut));)

// A virtual geometry not yet laid over a real one has nothing to hand out.
QN_GEOM_METHOD(Geom2, getGeomReal, Geometry, None, jobjectArray, (jobject g),
               const std::shared_ptr<Geom2Virtual> v = geom2virtual_cast(qngeomjni::geomShared(env, g));
               const std::vector<std::shared_ptr<Geom2>> real{v->getGeomReal()};
               if (!real.front()) QN_THROW("Internal_geometry_error", "Virtual geometry without a real geometry");
               return qngeomjni::newGeomArray(env, "com/tavrel/nativejni/geom/Geom2", real);)

// (end of section)


// ===================================================================================
// Derivatives and projections
// ===================================================================================

QN_GEOM_METHOD(Geom2, edgeDeriv, Geometry, None, void, (jobject g, jintArray edges, jdoubleArray params, jint order, jobjectArray out),
               QN_THROW("Internal_error_geometry_processing", "edgeDeriv");)

QN_GEOM_METHOD(Geom2, edgeProject, Geometry, None, void, (jobject g, jint edge, jobjectArray points, jdoubleArray params, jdoubleArray dists),
               QN_THROW("Internal_error_geometry_processing", "edgeProject");)

// (end of section)


