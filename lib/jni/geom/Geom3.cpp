// Java methods of geom Geom3: 3-D parts and assemblies from the Java model's tables, primitives
// and sweeps, partitioning objects and work planes, queries, virtual geometry, derivatives and
// projections.
#include "com_tavrel_nativejni_geom_Geom3.h"

#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "converted.h"
#include "geom3.h"
#include "geom3part.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geomprim.h"
#include "icadgeomutil.h"
#include "jniarrayutil.h"
#include "qnjarray.h"
#include "qnjgeom.h"
#include "qnjstring.h"
#include "tavrel2part.h"
#include "tavrel3part.h"

#define QN_GEOM_FILE "Geom3"
#include "geomjni.h"  // last: the file name of this unit's failures

// ===================================================================================
// Parts and assemblies from tables, primitives and sweeps
// ===================================================================================

// --- Primitives, sweeps, edge extraction, manifold bodies and placement ---

namespace {

using qngeomjni::geomShared;
using qngeomjni::propOf;
using qngeomjni::storeGeom;

constexpr const char* kPrimBodiesClass = "com/tavrel/nativejni/geom/Geom3";

// The geometry of ws as a 3-D geometry that is not virtual; a virtual one throws
// "Unsupported_operation_on_virtual_geometry" before any cast.
std::shared_ptr<Geom> notVirtual(JNIEnv* env, jobject ws) {
    std::shared_ptr<Geom> g = geomShared(env, ws);
    if (g->isVirtual()) QN_THROW("Unsupported_operation_on_virtual_geometry");
    return g;
}

// The homogeneous 4 x 4 matrix of placement, its shape checked before anything is pinned: a
// null matrix, or one of other than four rows of four, throws "Bad_transformation_inputs".
Array<double, 2> placementMatrix(JNIEnv* env, jobjectArray m) {
    const jsize rows = m ? env->GetArrayLength(m) : 0;
    if (rows != 4) QN_THROW("Bad_transformation_inputs", "matrix", rows, "A 4 x 4 matrix is needed");
    for (jsize i = 0; i < rows; ++i) {
        const qnutil::JObjectLocalRef row = qnjni::element(env, m, i);
        const jsize n = row.get() ? env->GetArrayLength(static_cast<jarray>(row.get())) : 0;
        if (n != 4) QN_THROW("Bad_transformation_inputs", "matrix", n, "A 4 x 4 matrix is needed");
    }
    return qnjni::converted<Array<double, 2>>(env, m);
}

}  // namespace

QN_GEOM_METHOD(Geom3, createNativeBlock, Geometry, None, void,
               (jobject out, jint type, jstring s, jdouble a, jdouble b, jdouble c),
               storeGeom(env, out, qngeom::GeomPrim::createBlock(type, qnbase::jStr2CppStr(env, s), a, b, c));)

QN_GEOM_METHOD(Geom3, createNativeCone, Geometry, None, void,
               (jobject out, jint type, jstring s, jobject base, jdouble h, jdouble f),
               const std::string rep = qnbase::jStr2CppStr(env, s);
               const std::shared_ptr<qntavrel::Tavrel2Part> part = tavrel2part_cast(geomShared(env, base));
               storeGeom(env, out, qngeom::GeomPrim::createCone(type, rep, part, h, f));)

QN_GEOM_METHOD(Geom3, createNativeCone2, Geometry, None, void, (jobject out, jint type, jdouble a, jdouble b, jdouble h),
               storeGeom(env, out, qngeom::GeomPrim::createCone(type, a, b, h));)

QN_GEOM_METHOD(Geom3, createNativeSphere, Geometry, None, void, (jobject out, jint type, jstring s),
               storeGeom(env, out, qngeom::GeomPrim::createSphere(type, qnbase::jStr2CppStr(env, s)));)

QN_GEOM_METHOD(Geom3, createNativeTorus, Geometry, None, void,
               (jobject out, jint type, jstring s, jdouble R, jdouble r, jdouble angle),
               storeGeom(env, out, qngeom::GeomPrim::createTorus(type, qnbase::jStr2CppStr(env, s), R, r, angle));)

QN_GEOM_METHOD(Geom3, createInterpolationCurve, Geometry, None, void, (jobject out, jobject prop),
               storeGeom(env, out, qngeom::GeomPrim::createInterpolationCurve3D(propOf(env, prop)));)

QN_GEOM_METHOD(Geom3, createNativeHelix, Geometry, None, void, (jobject g, jobject prop),
               tavrel3part_cast(geomShared(env, g))->helixSweep(propOf(env, prop));)

// Each geometry is refused when virtual, then cast, in Java order.
QN_GEOM_METHOD(Geom3, createNativeSweep, Geometry, None, void,
               (jobject out, jobject section, jobject spine, jobject guide, jobject endSection, jobject prop),
               const std::shared_ptr<Geom3Part> s = geom3part_cast(notVirtual(env, section));
               const std::shared_ptr<qntavrel::Tavrel3Part> sp = tavrel3part_cast(notVirtual(env, spine));
               const std::shared_ptr<qntavrel::Tavrel3Part> gd = tavrel3part_cast(notVirtual(env, guide));
               const std::shared_ptr<qntavrel::Tavrel3Part> es = tavrel3part_cast(notVirtual(env, endSection));
               storeGeom(env, out, qntavrel::Tavrel3Part::curveSweep(s, sp, gd, es, propOf(env, prop)));)

// The kernel's entry index is not passed on.
QN_GEOM_METHOD(Geom3, extrude, Geometry, None, void, (jobject g, jobject prop),
               (void)tavrel3part_cast(geomShared(env, g))->extrude(propOf(env, prop), false);)

QN_GEOM_METHOD(Geom3, revolve, Geometry, None, void, (jobject g, jobject pin, jobject pout),
               tavrel3part_cast(geomShared(env, g))->revolve(propOf(env, pin), propOf(env, pout), false);)

QN_GEOM_METHOD(Geom3, extrudeFaces, Geometry, None, void, (jobject out, jobject g, jobject prop),
               std::shared_ptr<Geom3> geom = geom3_cast(geomShared(env, g));
               storeGeom(env, out, Geom3::extrudeFaces(std::move(geom), propOf(env, prop)));)

QN_GEOM_METHOD(Geom3, revolveFaces, Geometry, None, void, (jobject out, jobject g, jobject pin, jobject pout),
               std::shared_ptr<Geom3> geom = geom3_cast(geomShared(env, g));
               storeGeom(env, out, Geom3::revolveFaces(std::move(geom), propOf(env, pin), propOf(env, pout)));)

QN_GEOM_METHOD(Geom3, extractCrossSection, Geometry, None, void, (jobject g, jobject out, jobject prop),
               const std::shared_ptr<Geom3Part> part = geom3part_cast(notVirtual(env, g));
               storeGeom(env, out, part->extractCrossSection(propOf(env, prop)));)

// Parts by array order (a peer of 0 an empty entry), edge lists one per part (a null row
// empty); returns the lengths the kernel fills.
QN_GEOM_METHOD(Geom3, extractEdges, Geometry, None, jdoubleArray,
               (jobject g, jobjectArray parts, jobjectArray edges, jdouble tol, jboolean replace),
               const std::shared_ptr<qntavrel::Tavrel3Part> target = tavrel3part_cast(geomShared(env, g));
               std::vector<std::shared_ptr<Geom>> geoms; qnbase::toCppSharedPtrVector(env, parts, geoms);
               std::vector<std::shared_ptr<qntavrel::Tavrel3Part>> list;
               for (const std::shared_ptr<Geom>& p : geoms) list.push_back(p ? tavrel3part_cast(p) : nullptr);
               std::vector<std::vector<int>> lists; toCpp(env, edges, lists);
               std::vector<double> lengths; target->extractEdgesFrom(list, lists, tol, replace != JNI_FALSE, lengths);
               return toJavaNew(env, lengths);)

// A virtual geometry hands over the real one under it; a geometry without a CAD representation
// goes through the CAD kernel first.
QN_GEOM_METHOD(Geom3, makeManifoldBodies, Geometry, None, jobjectArray, (jobject g),
               const std::shared_ptr<Geom3> geom = geom3_cast(geomShared(env, g));
               std::shared_ptr<Geom3Real> real =
                   geom->isVirtual() ? geom3virtual_cast(std::shared_ptr<Geom>(geom))->getGeomReal() : geom3real_cast(geom);
               if (!real) QN_THROW("Internal_geometry_error", "Geom3Real object expected");
               if (!real->hasCadRep()) {
                   std::shared_ptr<Geom3Real> cad;
                   cadGeomUtil().convertToCad(cad, real);
                   real = geom3real_cast(std::shared_ptr<Geom>(cad));
               }
               std::vector<std::shared_ptr<Geom3>> bodies; real->makeManifoldBodies(bodies);
               return qngeomjni::newGeomArray(env, kPrimBodiesClass, bodies);)

// Position and axis of at least three values and the 4 x 4 matrix are checked before anything
// is pinned; the pinned arrays are released without copy-back.
QN_GEOM_METHOD(Geom3, transform, Geometry, None, void,
               (jobject g, jdoubleArray position, jdoubleArray axis, jdouble angle, jobjectArray matrix),
               const std::shared_ptr<Geom3> geom = geom3_cast(geomShared(env, g));
               const Array<double, 2> m = placementMatrix(env, matrix);
               qnjni::checkLength(env, qngeomjni::kFile, __LINE__, "Internal_error_geometry_processing", "position", position, 3);
               qnjni::checkLength(env, qngeomjni::kFile, __LINE__, "Internal_error_geometry_processing", "axis", axis, 3);
               jdouble* p = nullptr; jsize np = 0; jdouble* a = nullptr; jsize na = 0;
               const jdoubleArray1RH pinP(env, position, nullptr, JNI_ABORT, p, np);
               const jdoubleArray1RH pinA(env, axis, nullptr, JNI_ABORT, a, na);
               geom->transformPrim(p, a, angle, m);)

// Virtual geometry.
QN_GEOM_METHOD(Geom3, createVirtual, Geometry, None, void, (jobject out, jint type),
               storeGeom(env, out, qngeom::GeomPrim::createVirtual3D(type));)

// (end of section)


// ===================================================================================
// Partitioning objects, work planes, queries and virtual geometry
// ===================================================================================

// (end of section)


// ===================================================================================
// Derivatives and projections
// ===================================================================================

QN_GEOM_METHOD(Geom3, edgeDeriv, Geometry, None, void, (jobject g, jintArray edges, jobjectArray params, jint order, jobjectArray out),
               QN_THROW("Internal_error_geometry_processing", "edgeDeriv");)

QN_GEOM_METHOD(Geom3, faceDeriv, Geometry, None, void, (jobject g, jintArray faces, jobjectArray params, jint order, jobjectArray out),
               QN_THROW("Internal_error_geometry_processing", "faceDeriv");)

QN_GEOM_METHOD(Geom3, edgeProject, Geometry, None, jobjectArray, (jobject g, jint edge, jobjectArray points),
               QN_THROW("Internal_error_geometry_processing", "edgeProject");)

// (end of section)
