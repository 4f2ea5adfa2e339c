// Java methods of geom Geom3: 3-D parts and assemblies from the Java model's tables, primitives
// and sweeps, partitioning objects and work planes, queries, virtual geometry, derivatives and
// projections.
#include "com_tavrel_nativejni_geom_Geom3.h"

#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "geom3.h"
#include "geom3real.h"
#include "geommfd.h"
#include "geomprim.h"
#include "jniarrayutil.h"
#include "qnjarray.h"
#include "qnjstring.h"
#include "tavrel3part.h"
#include "tavrelcurve2.h"
#include "tavrelcurve3.h"
#include "tavrelsurf.h"

#define QN_GEOM_FILE "Geom3"
#include "geomjni.h"  // last: the file name of this unit's failures

// ===================================================================================
// Parts and assemblies from tables, primitives and sweeps
// ===================================================================================

namespace {

// The rows of the row layout, pinned in argument order and released without copy-back, in
// reverse order, when the call ends (on every path).
struct PinnedRows31 {
    qnbase::DoubleRowHolders vtxH, edgeParH;
    qnbase::IntRowHolders edgeVtxH, edgeCurveH, faceH, incH, extraH;
    std::unique_ptr<jintArray1RH> domainH;
    qnbase::DoubleRows vtx, edgePar;
    qnbase::IntRows edgeVtx, edgeCurve, face, inc, extra;
    int nVtx = 0, nEdgeVtx = 0, nEdgePar = 0, nEdgeCurve = 0, nFace = 0, nInc = 0, nExtra = 0;
    jint* domain = nullptr;
    jsize nDomain = 0;

    PinnedRows31(JNIEnv* env, jobjectArray v, jintArray n, jobjectArray e, jobjectArray t, jobjectArray c,
                 jobjectArray f, jobjectArray i, jobjectArray q) {
        jdM2vdAH(env, v, 3, vtxH, JNI_ABORT, vtx, nVtx);
        domainH = std::make_unique<jintArray1RH>(env, n, nullptr, JNI_ABORT, domain, nDomain);
        jiM2viAH(env, e, 2, edgeVtxH, JNI_ABORT, edgeVtx, nEdgeVtx);
        jdM2vdAH(env, t, 2, edgeParH, JNI_ABORT, edgePar, nEdgePar);
        jiM2viAH(env, c, 1, edgeCurveH, JNI_ABORT, edgeCurve, nEdgeCurve);
        jiM2viAH(env, f, 3, faceH, JNI_ABORT, face, nFace);
        jiM2viAH(env, i, 5, incH, JNI_ABORT, inc, nInc);
        jiM2viAH(env, q, 3, extraH, JNI_ABORT, extra, nExtra);
    }
    PinnedRows31(const PinnedRows31&) = delete;
    PinnedRows31& operator=(const PinnedRows31&) = delete;
    ~PinnedRows31() {
        releaseBack(extraH);
        releaseBack(incH);
        releaseBack(faceH);
        releaseBack(edgeCurveH);
        releaseBack(edgeParH);
        releaseBack(edgeVtxH);
        domainH.reset();
        releaseBack(vtxH);
    }

    template <class H>
    static void releaseBack(H& holders) {
        for (std::size_t k = holders.size(); k-- > 0;) holders[k].reset();
    }
};

// The ten copied tables of createGeom3Part32 and createGeom3Part55: the five double tables
// first, then the five int tables.
struct CopiedTables {
    Array<double, 2> vtxDbl, edgDbl, facDbl, parVtxDbl, parEdgDbl;
    Array<int, 2> vtxInt, edgInt, facInt, parVtxInt, parEdgInt;

    CopiedTables(JNIEnv* env, jobjectArray m1, jobjectArray j1, jobjectArray m2, jobjectArray j2, jobjectArray m3,
                 jobjectArray j3, jobjectArray m4, jobjectArray j4, jobjectArray m5, jobjectArray j5) {
        toCpp(env, m1, vtxDbl);
        toCpp(env, m2, edgDbl);
        toCpp(env, m3, facDbl);
        toCpp(env, m4, parVtxDbl);
        toCpp(env, m5, parEdgDbl);
        toCpp(env, j1, vtxInt);
        toCpp(env, j2, edgInt);
        toCpp(env, j3, facInt);
        toCpp(env, j4, parVtxInt);
        toCpp(env, j5, parEdgInt);
    }
};

// A face or parameter table of the kernel part g; the cast's share goes before the conversion.
template <class T, class F>
Array<T, 2> kernelTable(JNIEnv* env, jobject g, F&& fill) {
    Array<T, 2> out;
    fill(*tavrel3part_cast(qngeomjni::geomShared(env, g)), out);
    return out;
}

}  // namespace

QN_GEOM_METHOD(Geom3, createGeom3, Geometry, None, void, (jobject ws, jint type),
               qngeomjni::storeGeom(env, ws, qngeom::GeomPrim::createTavrelPart(3, type));)

QN_GEOM_METHOD(Geom3, createAssembly3, Geometry, None, void, (jobject ws, jint type),
               qngeomjni::storeGeom(env, ws, qngeom::GeomPrim::createGeomAssembly(3, type));)

QN_GEOM_METHOD(Geom3, createGeom3Part31, Geometry, None, void,
               (jobject ws, jint type, jboolean voidsLabeled, jobjectArray v, jintArray n, jobjectArray e,
                jobjectArray t, jobjectArray c, jobjectArray f, jobjectArray i, jobjectArray q, jobjectArray parCurves,
                jobjectArray mfds, jdouble tol),
               const PinnedRows31 rows(env, v, n, e, t, c, f, i, q);
               std::vector<std::shared_ptr<TavrelCurve2>> pc;
               qnbase::toCppSharedPtrVector<GeomMfd>(env, parCurves, pc);
               std::vector<std::shared_ptr<GeomMfd>> ms;
               qnbase::toCppSharedPtrVector<GeomMfd>(env, mfds, ms);
               qngeomjni::storeGeom(env, ws, qngeom::GeomPrim::createTavrel3Part31(
                   type, voidsLabeled, rows.vtx.data(), rows.nVtx, rows.domain, rows.nDomain, rows.edgeVtx.data(),
                   rows.nEdgeVtx, rows.edgePar.data(), rows.nEdgePar, rows.edgeCurve.data(), rows.nEdgeCurve,
                   rows.face.data(), rows.nFace, rows.inc.data(), rows.nInc, rows.extra.data(), rows.nExtra, pc, ms,
                   tol));)

QN_GEOM_METHOD(Geom3, createGeom3Part32, Geometry, None, void,
               (jobject ws, jint type, jboolean voidsLabeled, jobjectArray m1, jobjectArray j1, jobjectArray m2,
                jobjectArray j2, jobjectArray m3, jobjectArray j3, jobjectArray m4, jobjectArray j4, jobjectArray m5,
                jobjectArray j5, jobjectArray mfds, jobjectArray parCurves, jobject prop),
               const CopiedTables x(env, m1, j1, m2, j2, m3, j3, m4, j4, m5, j5);
               std::vector<std::shared_ptr<GeomMfd>> ms;
               qnbase::toCppSharedPtrVector<GeomMfd>(env, mfds, ms);
               std::vector<std::shared_ptr<TavrelCurve2>> pc;
               qnbase::toCppSharedPtrVector<GeomMfd>(env, parCurves, pc);
               qnbase::Prop& p = qngeomjni::propOf(env, prop);
               qngeomjni::storeGeom(env, ws, qngeom::GeomPrim::createTavrel3Part32(
                   type, voidsLabeled, x.vtxDbl, x.vtxInt, x.edgDbl, x.edgInt, x.facDbl, x.facInt, x.parVtxDbl,
                   x.parVtxInt, x.parEdgDbl, x.parEdgInt, ms, pc, p));)

QN_GEOM_METHOD(Geom3, createGeom3Part55, Geometry, None, void,
               (jobject ws, jint type, jboolean voidsLabeled, jobjectArray m1, jobjectArray j1, jobjectArray m2,
                jobjectArray j2, jobjectArray m3, jobjectArray j3, jobjectArray m4, jobjectArray j4, jobjectArray m5,
                jobjectArray j5, jobjectArray curves, jobjectArray surfaces, jobjectArray parCurves, jobject prop),
               const CopiedTables x(env, m1, j1, m2, j2, m3, j3, m4, j4, m5, j5);
               std::vector<std::shared_ptr<TavrelCurve3>> cs;
               qnbase::toCppSharedPtrVector<GeomMfd>(env, curves, cs);
               std::vector<std::shared_ptr<TavrelSurf>> ss;
               qnbase::toCppSharedPtrVector<GeomMfd>(env, surfaces, ss);
               std::vector<std::shared_ptr<TavrelCurve2>> pc;
               qnbase::toCppSharedPtrVector<GeomMfd>(env, parCurves, pc);
               qnbase::Prop& p = qngeomjni::propOf(env, prop);
               qngeomjni::storeGeom(env, ws, qngeom::GeomPrim::createTavrel3Part55(
                   type, voidsLabeled, x.vtxDbl, x.vtxInt, x.edgDbl, x.edgInt, x.facDbl, x.facInt, x.parVtxDbl,
                   x.parVtxInt, x.parEdgDbl, x.parEdgInt, cs, ss, pc, p));)

// (end of section)


// ===================================================================================
// Partitioning objects, work planes, queries and virtual geometry
// ===================================================================================

QN_GEOM_METHOD(Geom3, getFacDbl, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<double>(env, g, [](const qntavrel::Tavrel3Part& p, Array<double, 2>& a) {
                   p.getFacDbl(a);
               }));)

QN_GEOM_METHOD(Geom3, getFacInt, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<int>(env, g, [](const qntavrel::Tavrel3Part& p, Array<int, 2>& a) {
                   p.getFacInt(a, true);
               }));)

QN_GEOM_METHOD(Geom3, getParVtxDbl, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<double>(env, g, [](const qntavrel::Tavrel3Part& p, Array<double, 2>& a) {
                   p.getParVtxDbl(a);
               }));)

QN_GEOM_METHOD(Geom3, getParEdgDbl, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<double>(env, g, [](const qntavrel::Tavrel3Part& p, Array<double, 2>& a) {
                   p.getParEdgDbl(a);
               }));)

QN_GEOM_METHOD(Geom3, getParVtxInt, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<int>(env, g, [](const qntavrel::Tavrel3Part& p, Array<int, 2>& a) {
                   p.getParVtxInt(a);
               }));)

QN_GEOM_METHOD(Geom3, getParEdgInt, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<int>(env, g, [](const qntavrel::Tavrel3Part& p, Array<int, 2>& a) {
                   p.getParEdgInt(a);
               }));)

QN_GEOM_METHOD(Geom3, getParCurveTypes, Geometry, None, jobjectArray, (jobject g),
               std::vector<std::string> types;
               tavrel3part_cast(qngeomjni::geomShared(env, g))->getMfdPreTypes(types);
               return toJavaNew(env, types);)

QN_GEOM_METHOD(Geom3, getParCurves, Geometry, None, void, (jobject g, jobjectArray out),
               std::vector<std::shared_ptr<TavrelCurve2>> curves;
               tavrel3part_cast(qngeomjni::geomShared(env, g))->getMfdPre(curves);
               qnbase::toJavaSharedPtrVector<GeomMfd>(env, curves, out);)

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
