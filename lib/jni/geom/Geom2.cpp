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

#include <array>

#include "geomcurve2.h"
#include "geommfd.h"

// The helpers of this section, in a namespace of their own beside the other sections'.
namespace {
namespace fromtables {

// The rows of a Java matrix pinned read-only for the call and released without copy-back:
// expected rows (a null matrix none, 0 columns), else the pinning's shape failures.
struct DoublePins {
    void pin(JNIEnv* env, jobjectArray a, int nRows) {
        jdM2vdAH(env, a, nRows, holders, JNI_ABORT, pinned, cols);
        rows.assign(pinned.begin(), pinned.end());
    }
    qnbase::DoubleRowHolders holders;
    qnbase::DoubleRows pinned;
    std::vector<const double*> rows;
    int cols = 0;
};

struct IntPins {
    void pin(JNIEnv* env, jobjectArray a, int nRows) {
        jiM2viAH(env, a, nRows, holders, JNI_ABORT, pinned, cols);
        rows.assign(pinned.begin(), pinned.end());
    }
    qnbase::IntRowHolders holders;
    qnbase::IntRows pinned;
    std::vector<const int*> rows;
    int cols = 0;
};

// An int[] pinned read-only (null: no elements, length 0), released without copy-back.
struct IntVectorPin {
    IntVectorPin(JNIEnv* env, jintArray a) : pin(env, a, nullptr, JNI_ABORT, data, n) {}
    jint* data = nullptr;
    jsize n = 0;
    jintArray1RH pin;
};

// One table of four dimensions as the kernel takes it: the row lists and the column counts.
template <class Pins, class T>
void perDimension(const std::array<Pins, 4>& pins, std::vector<std::vector<const T*>>& rows, std::vector<int>& cols) {
    rows.resize(4);
    cols.resize(4);
    for (std::size_t d = 0; d < 4; ++d) {
        rows[d] = pins[d].rows;
        cols[d] = pins[d].cols;
    }
}

// The per-dimension tables pinned in their fixed order (a6 is never read) and handed to the
// kernel; the pins are released before the part is returned.
std::shared_ptr<Geom2> part23(JNIEnv* env, jint type, jboolean voidsLabeled, jobjectArray a1, jobjectArray a2,
                              jobjectArray a3, jobjectArray a4, jobjectArray a5, jobjectArray a7, jobjectArray a8,
                              jobjectArray a9, jobjectArray a10, jobjectArray a11, jobjectArray a12,
                              jobjectArray a13) {
    DoublePins vtx;
    std::array<IntPins, 4> first, second;
    std::array<DoublePins, 4> real;
    vtx.pin(env, a1, 2);
    first[0].pin(env, a2, 1);
    second[0].pin(env, a10, 1);
    first[1].pin(env, a3, 2);
    real[1].pin(env, a7, 2);
    second[1].pin(env, a11, 2);
    first[2].pin(env, a4, 3);
    real[2].pin(env, a8, 3);
    second[2].pin(env, a12, 2);
    first[3].pin(env, a5, 4);
    real[3].pin(env, a9, 4);
    second[3].pin(env, a13, 2);
    std::vector<std::vector<const int*>> firstRows, secondRows;
    std::vector<std::vector<const double*>> realRows;
    std::vector<int> firstCols, secondCols, realCols;
    perDimension(first, firstRows, firstCols);
    perDimension(second, secondRows, secondCols);
    perDimension(real, realRows, realCols);
    return qngeom::GeomPrim::createTavrel2Part23(type, voidsLabeled != JNI_FALSE, vtx.rows, vtx.cols, firstRows,
                                                 firstCols, realRows, realCols, secondRows, secondCols);
}

}  // namespace fromtables
}  // namespace

QN_GEOM_METHOD(Geom2, createGeom2, Geometry, None, void, (jobject ws, jint type),
               qngeomjni::storeGeom(env, ws, qngeom::GeomPrim::createTavrelPart(2, type));)

QN_GEOM_METHOD(Geom2, createAssembly2, Geometry, None, void, (jobject ws, jint type),
               qngeomjni::storeGeom(env, ws, qngeom::GeomPrim::createGeomAssembly(2, type));)

QN_GEOM_METHOD(Geom2, createGeom2Part23, Geometry, None, void, (jobject ws, jint type, jboolean voidsLabeled, jobjectArray a1, jobjectArray a2, jobjectArray a3, jobjectArray a4, jobjectArray a5, jobject, jobjectArray a7, jobjectArray a8, jobjectArray a9, jobjectArray a10, jobjectArray a11, jobjectArray a12, jobjectArray a13),
               qngeomjni::storeGeom(env, ws, fromtables::part23(env, type, voidsLabeled, a1, a2, a3, a4, a5, a7, a8, a9, a10, a11, a12, a13));)

QN_GEOM_METHOD(Geom2, createGeom2Part31, Geometry, None, void, (jobject ws, jint type, jboolean voidsLabeled, jobjectArray v, jintArray n1, jobjectArray e1, jobjectArray d1, jintArray n2, jobjectArray e2, jobjectArray cv, jdouble t),
               fromtables::DoublePins vtx, par; fromtables::IntPins ends, sides;
               vtx.pin(env, v, 2);
               const fromtables::IntVectorPin domains(env, n1);
               ends.pin(env, e1, 2);
               par.pin(env, d1, 2);
               const fromtables::IntVectorPin curveOf(env, n2);
               sides.pin(env, e2, 2);
               std::vector<std::shared_ptr<GeomCurve2>> curves;
               qnbase::toCppSharedPtrVector<GeomMfd>(env, cv, curves);
               qngeomjni::storeGeom(env, ws, qngeom::GeomPrim::createTavrel2Part31(
                   type, voidsLabeled != JNI_FALSE, vtx.rows.data(), vtx.cols, domains.data, domains.n,
                   ends.rows.data(), ends.cols, par.rows.data(), par.cols, curveOf.data, curveOf.n,
                   sides.rows.data(), sides.cols, curves, t));)

QN_GEOM_METHOD(Geom2, createGeom2Part32, Geometry, None, void, (jobject ws, jint type, jboolean voidsLabeled, jobjectArray m1, jobjectArray j1, jobjectArray m2, jobjectArray j2, jobjectArray cv, jobject prop),
               Array<double, 2> vtxDbl, edgDbl; Array<int, 2> vtxInt, edgInt;
               toCpp(env, m1, vtxDbl);
               toCpp(env, m2, edgDbl);
               toCpp(env, j1, vtxInt);
               toCpp(env, j2, edgInt);
               std::vector<std::shared_ptr<GeomCurve2>> curves;
               qnbase::toCppSharedPtrVector<GeomMfd>(env, cv, curves);
               qnbase::Prop& options = qngeomjni::propOf(env, prop);
               qngeomjni::storeGeom(env, ws, qngeom::GeomPrim::createTavrel2Part32(
                   type, voidsLabeled != JNI_FALSE, vtxDbl, vtxInt, edgDbl, edgInt, curves, options));)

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

QN_GEOM_METHOD(Geom2, calcTangent, Geometry, None, void, (jobject g, jobject g2, jdoubleArray x, jobject p1, jobject p2),
               QN_THROW("Internal_error_geometry_processing", "calcTangent");)

QN_GEOM_METHOD(Geom2, editObject, Geometry, None, void, (jobject g, jobject pIn, jobject pOut),
               QN_THROW("Internal_error_geometry_processing", "editObject");)

QN_GEOM_METHOD(Geom2, removeVertices, Geometry, None, void, (jobject g, jdouble tol),
               QN_THROW("Internal_error_geometry_processing", "removeVertices");)

QN_GEOM_METHOD(Geom2, generateDrawEditRep, Geometry, None, void, (jobject g, jobject u, jint object, jint index),
               QN_THROW("Internal_error_geometry_processing", "generateDrawEditRep");)

QN_GEOM_METHOD(Geom2, generateRenderDrawEdit, Geometry, None, void, (jobject g, jobject r),
               QN_THROW("Internal_error_geometry_processing", "generateRenderDrawEdit");)

QN_GEOM_METHOD(Geom2, initVirtual, Geometry, None, void, (jobject g, jobject gr),
               QN_THROW("Internal_error_geometry_processing", "initVirtual");)

QN_GEOM_METHOD(Geom2, virtualize, Geometry, None, void, (jobject g, jobject pIn, jobject pOut),
               QN_THROW("Internal_error_geometry_processing", "virtualize");)

QN_GEOM_METHOD(Geom2, getGeomReal, Geometry, None, jobjectArray, (jobject g),
               QN_THROW("Internal_error_geometry_processing", "getGeomReal");)

// (end of section)


// ===================================================================================
// Derivatives and projections
// ===================================================================================

QN_GEOM_METHOD(Geom2, edgeDeriv, Geometry, None, void, (jobject g, jintArray edges, jdoubleArray params, jint order, jobjectArray out),
               QN_THROW("Internal_error_geometry_processing", "edgeDeriv");)

QN_GEOM_METHOD(Geom2, edgeProject, Geometry, None, void, (jobject g, jint edge, jobjectArray points, jdoubleArray params, jdoubleArray dists),
               QN_THROW("Internal_error_geometry_processing", "edgeProject");)

// (end of section)


