// Java methods of geom Geom3: 3-D parts and assemblies from the Java model's tables, primitives
// and sweeps, partitioning objects and work planes, queries, virtual geometry, derivatives and
// projections.
#include "com_tavrel_nativejni_geom_Geom3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "array.h"
#include "converted.h"
#include "geom3.h"
#include "geom3part.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geommfd.h"
#include "geomprim.h"
#include "icadgeomutil.h"
#include "jniarrayutil.h"
#include "qnjarray.h"
#include "qnjgeom.h"
#include "qnjstring.h"
#include "runarg.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelcurve2.h"
#include "tavrelcurve3.h"
#include "tavrelsurf.h"

// Carries calls from the Java geometry class into the C++ kernel for 3-D geometry. A body converts
// its Java arguments, casts the geometry to the class that has the operation, calls it, and
// stores, returns or writes back the result. Tables for new parts are pinned by PinnedRows31 or
// copied by CopiedTables. Methods that build a geometry give it to storeGeom, while others, such
// as extrude and revolve, work on the geometry they were called for. Helpers for partitioning,
// queries and derivatives check lengths and shapes around the kernel call, so that a bad array
// fails with a named error.
#define QN_GEOM_FILE "Geom3"
#include "geomjni.h"  // last: the file name of this unit's failures

// ===================================================================================
// Parts and assemblies from tables, primitives and sweeps
// ===================================================================================

namespace {

// The rows of the row layout, pinned in argument order and released without copy-back, in
// reverse order, when the call ends (on every path).
struct PinnedRows31 {
    // The holders own the pins; the row lists and counts below are views that hold while the
    // holders do.
    qnbase::DoubleRowHolders vtxH, edgeParH;
    qnbase::IntRowHolders edgeVtxH, edgeCurveH, faceH, incH, extraH;
    // Behind a pointer because this pin is made by its constructor. That lets the constructor body
    // create it between the vertex and edge tables, and the destructor drop it at the matching
    // place.
    std::unique_ptr<jintArray1RH> domainH;
    qnbase::DoubleRows vtx, edgePar;
    qnbase::IntRows edgeVtx, edgeCurve, face, inc, extra;
    // Column counts, one per row table, written by the pinning calls.
    int nVtx = 0, nEdgeVtx = 0, nEdgePar = 0, nEdgeCurve = 0, nFace = 0, nInc = 0, nExtra = 0;
    // Set when domainH is created. The defaults here are applied before the constructor body runs,
    // so they cannot overwrite the pinned address or nDomain.
    jint* domain = nullptr;
    jsize nDomain = 0;

    // The eight tables are pinned in parameter order, which also decides whose failure is reported
    // first. If one throws, the object is not complete and its destructor does not run; the holder
    // members built so far are destroyed on their own.
    PinnedRows31(JNIEnv* env, jobjectArray v, jintArray n, jobjectArray e, jobjectArray t, jobjectArray c,
                 jobjectArray f, jobjectArray i, jobjectArray q) {
        // The third argument is the number of rows demanded: 3 for v, 2 for e and t, 1 for c, 3
        // for f, 5 for i and 3 for q. The plain array n has a length instead.
        jdM2vdAH(env, v, 3, vtxH, JNI_ABORT, vtx, nVtx);
        domainH = std::make_unique<jintArray1RH>(env, n, nullptr, JNI_ABORT, domain, nDomain);
        jiM2viAH(env, e, 2, edgeVtxH, JNI_ABORT, edgeVtx, nEdgeVtx);
        jdM2vdAH(env, t, 2, edgeParH, JNI_ABORT, edgePar, nEdgePar);
        jiM2viAH(env, c, 1, edgeCurveH, JNI_ABORT, edgeCurve, nEdgeCurve);
        jiM2viAH(env, f, 3, faceH, JNI_ABORT, face, nFace);
        jiM2viAH(env, i, 5, incH, JNI_ABORT, inc, nInc);
        jiM2viAH(env, q, 3, extraH, JNI_ABORT, extra, nExtra);
    }
    // A copy would carry row pointers whose pins belong to another object, so copying is ruled
    // out; the methods build it in place as a local.
    PinnedRows31(const PinnedRows31&) = delete;
    PinnedRows31& operator=(const PinnedRows31&) = delete;
    // Mirrors the constructor from last to first. A table added there needs its line here at the
    // mirrored place, or the release order no longer matches the pin order.
    ~PinnedRows31() {
        releaseBack(extraH);
        releaseBack(incH);
        releaseBack(faceH);
        releaseBack(edgeCurveH);
        releaseBack(edgeParH);
        releaseBack(edgeVtxH);
        // Dropped here, between the edge and vertex tables, because it was pinned second.
        domainH.reset();
        releaseBack(vtxH);
    }

    // A template so that one loop serves both the double and the int holders.
    template <class H>
    static void releaseBack(H& holders) {
        // The test compares k and then lowers it, so three holders are reset as 2, 1, 0 and an
        // empty list does nothing. Counting down with k >= 0 would not end, as the index is
        // unsigned.
        for (std::size_t k = holders.size(); k-- > 0;) holders[k].reset();
    }
};

// The ten copied tables of createGeom3Part32 and createGeom3Part55: the five double tables
// first, then the five int tables.
struct CopiedTables {
    // These are copies of their own, so the Java arrays are not held while the kernel builds the
    // part, and nothing has to be released in a certain order.
    Array<double, 2> vtxDbl, edgDbl, facDbl, parVtxDbl, parEdgDbl;
    Array<int, 2> vtxInt, edgInt, facInt, parVtxInt, parEdgInt;

    // The parameters alternate between double and int tables, m1, j1, m2, j2 and so on, while the
    // conversions do not. Callers must keep the alternating order.
    CopiedTables(JNIEnv* env, jobjectArray m1, jobjectArray j1, jobjectArray m2, jobjectArray j2, jobjectArray m3,
                 jobjectArray j3, jobjectArray m4, jobjectArray j4, jobjectArray m5, jobjectArray j5) {
        // The doubles are converted first, so a bad m5 is reported before a bad j1. The pairs
        // belong together by number: m1 fills vtxDbl and j1 fills vtxInt.
        toCpp(env, m1, vtxDbl);
        toCpp(env, m2, edgDbl);
        toCpp(env, m3, facDbl);
        toCpp(env, m4, parVtxDbl);
        toCpp(env, m5, parEdgDbl);
        // From here on the int tables, in the same order of vertex, edge, face and the two
        // parameter tables.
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
    // Starts empty; giving it its contents is left to fill.
    Array<T, 2> out;
    // The cast's share is a temporary that ends with this statement. By then out holds the table,
    // and the caller's conversion to Java no longer needs the part.
    fill(*tavrel3part_cast(qngeomjni::geomShared(env, g)), out);
    return out;
}

}  // namespace

// The counterpart of createGeom2: the same factory with space dimension 3. The object ws receives
// the new part through storeGeom.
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

// --- Primitives, sweeps, edge extraction, manifold bodies and placement ---

namespace {

using qngeomjni::geomShared;
using qngeomjni::propOf;
using qngeomjni::storeGeom;

// The JNI form of the class name, with slashes, as newGeomArray needs it for the element class of
// the array that makeManifoldBodies returns.
constexpr const char* kPrimBodiesClass = "com/tavrel/nativejni/geom/Geom3";

// The geometry of ws as a 3-D geometry that is not virtual; a virtual one throws
// "Unsupported_operation_on_virtual_geometry" before any cast.
std::shared_ptr<Geom> notVirtual(JNIEnv* env, jobject ws) {
    // The share is returned to the caller, who casts it to the part class the operation needs. The
    // helper tests nothing but the virtual flag.
    std::shared_ptr<Geom> g = geomShared(env, ws);
    // Tested here so that sweeps and cross sections report virtual input in one way, ahead of the
    // class-specific casts in the callers.
    if (g->isVirtual()) QN_THROW("Unsupported_operation_on_virtual_geometry");
    return g;
}

// The homogeneous 4 x 4 matrix of placement, its shape checked before anything is pinned: a
// null matrix, or one of other than four rows of four, throws "Bad_transformation_inputs".
Array<double, 2> placementMatrix(JNIEnv* env, jobjectArray m) {
    // A null matrix counts as one with 0 rows, so it takes the same error path as a matrix of the
    // wrong height.
    const jsize rows = m ? env->GetArrayLength(m) : 0;
    if (rows != 4) QN_THROW("Bad_transformation_inputs", "matrix", rows, "A 4 x 4 matrix is needed");
    // Rows are checked one by one because a Java double[][] may be ragged: row lengths 4, 4, 3, 4
    // throw at i = 2 and report 3.
    for (jsize i = 0; i < rows; ++i) {
        // The reference is dropped at the end of each pass, so the loop does not pile up local
        // references.
        const qnutil::JObjectLocalRef row = qnjni::element(env, m, i);
        // A null row counts as length 0 and is refused below; GetArrayLength must not be called
        // with null.
        const jsize n = row.get() ? env->GetArrayLength(static_cast<jarray>(row.get())) : 0;
        if (n != 4) QN_THROW("Bad_transformation_inputs", "matrix", n, "A 4 x 4 matrix is needed");
    }
    // Reached once the shape is known to be 4 x 4, so transform can hand the result to the kernel
    // without a further test.
    return qnjni::converted<Array<double, 2>>(env, m);
}

}  // namespace

// The primitive methods from here on build a new geometry and store it in out. The text argument
// is converted inside the call, and the resulting string lives until the factory has returned.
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
                   // Receives the converted geometry; the one Java passed in is not replaced,
                   // since nothing is stored back into g.
                   std::shared_ptr<Geom3Real> cad;
                   // The conversion reads real and writes cad, so both must be separate shares.
                   cadGeomUtil().convertToCad(cad, real);
                   // From here real means the converted geometry, and the bodies are made from it.
                   // The share is widened to Geom first because the cast starts from the base
                   // class.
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

// ===================================================================================
// Partitioning objects, work planes, queries and virtual geometry
// ===================================================================================

// The helpers of this section in a namespace of their own, so that the sections of the file
// keep their names apart.
namespace ops3 {
namespace {

using qngeomjni::geomShared;

// The element class for the arrays of this section. It has the same value as kPrimBodiesClass and
// must change together with it.
constexpr const char* kGeom3Class = "com/tavrel/nativejni/geom/Geom3";

// Returns a share, so a caller that uses the geometry in several statements has to keep it in a
// local.
std::shared_ptr<Geom3> geom3Of(JNIEnv* env, jobject ws) { return geom3_cast(geomShared(env, ws)); }

// Copies the Java array into a vector, so nothing stays pinned while the kernel works on the list.
std::vector<int> intsOf(JNIEnv* env, jintArray a) {
    std::vector<int> out;
    toCpp(env, a, out);
    return out;
}

// The same for a Java int[][]: one inner vector per row, and the rows may differ in length.
std::vector<std::vector<int>> intRowsOf(JNIEnv* env, jobjectArray a) {
    std::vector<std::vector<int>> out;
    toCpp(env, a, out);
    return out;
}

// The tools of every group as one list, group 0 first, each checked to be a 3-D geometry
// before Java sees any of them; a tool that is not throws naming its position in that list.
template <class T>
std::vector<std::shared_ptr<Geom3>> flatTools(const std::vector<std::vector<std::shared_ptr<T>>>& groups) {
    // Its size doubles as the running position of the next tool, which the error message below
    // uses.
    std::vector<std::shared_ptr<Geom3>> flat;
    // The group borders are lost in the flat list. toolsToJava therefore writes the group sizes
    // beside it, and Java needs them to split the array again.
    for (const auto& group : groups)
        for (const auto& tool : group) {
            // Gives null both for a null tool and for one of another class; otherwise g shares
            // ownership with the group.
            std::shared_ptr<Geom3> g = std::dynamic_pointer_cast<Geom3>(tool);
            // g is tested before it is used. Positions count from 0 over all groups: with groups
            // of 2 and 3 tools, a bad second tool in the second group is reported as "Tool object
            // 3".
            if (!g || g->getSdim() != 3)
                QN_THROW("Internal_error_geometry_processing",
                         "Tool object " + std::to_string(flat.size()) + " is no 3-D geometry");
            // Moves the share just made instead of copying it; the groups keep theirs.
            flat.push_back(std::move(g));
        }
    // The order is group by group and the order within a group is kept, which is what makes the
    // sizes enough to take the list apart.
    return flat;
}

// The tool groups as a new Geom3[], their sizes written into counts from element 0 on. counts
// must hold one element per group: a shorter one (null counts as length 0) throws before
// anything is written or made; elements after the groups' stay as they were.
template <class T>
jobjectArray toolsToJava(JNIEnv* env, int line, const std::vector<std::vector<std::shared_ptr<T>>>& groups,
                         jintArray counts) {
    // The length is checked before the tools are, so a short counts array is the error Java sees
    // even when a tool is bad as well.
    qnjni::checkLength(env, qngeomjni::kFile, line, "Internal_error_geometry_processing", "counts", counts,
                       static_cast<std::int64_t>(groups.size()));
    // Throws for an unsuitable tool while counts is still untouched and no Java array exists.
    const std::vector<std::shared_ptr<Geom3>> flat = flatTools(groups);
    // 32-bit integers, the width of the elements of a Java int[], so they can be copied over as
    // one block.
    std::vector<std::int32_t> sizes;
    sizes.reserve(groups.size());
    // An empty group is recorded as 0 and keeps its place: groups of 2, 0 and 1 tools give the
    // sizes 2, 0, 1 and an array of three geometries.
    for (const auto& group : groups) sizes.push_back(static_cast<std::int32_t>(group.size()));
    // out takes over the new local reference, so it is deleted if writing the sizes throws.
    qnutil::JObjectLocalRef out(env, qngeomjni::newGeomArray(env, kGeom3Class, flat), qnutil::JObjectLocalRef::adopt);
    // Written after the array has been made, so a failure to make it leaves counts as it was.
    qnjni::writeArrayFrom(env, sizes.data(), sizes.size(), counts);
    // Gives up ownership so that the reference survives this function and can be returned to Java.
    return static_cast<jobjectArray>(out.release());
}

// tools split into one list per face: face i takes the next counts[i] tools. counts needs one
// element per face, none negative, adding up to at most tools.size(); otherwise
// "Internal_error_geometry_processing" naming it.
std::vector<std::vector<std::shared_ptr<Geom>>> toolsPerFace(std::size_t faces, const std::vector<int>& counts,
                                                             const std::vector<std::shared_ptr<Geom>>& tools) {
    // A longer counts is accepted; the entries after the last face are not read.
    if (counts.size() < faces)
        QN_THROW("Internal_error_geometry_processing", "toolCounts has length " + std::to_string(counts.size()) +
                                                           ", needs " + std::to_string(faces));
    // One list per face from the start, so a face with a count of 0 keeps an empty list at its own
    // index.
    std::vector<std::vector<std::shared_ptr<Geom>>> out(faces);
    // The first tool not yet handed out. It stays at or below tools.size(), so the unsigned
    // subtraction in the check below cannot wrap around.
    std::size_t next = 0;
    for (std::size_t i = 0; i < faces; ++i) {
        // With 3 faces, counts 2, 0, 1 and three tools, face 0 gets tools 0 and 1, face 1 gets
        // none and face 2 gets tool 2.
        const int n = counts[i];
        // The sign is tested first, since a negative count would turn into a huge number in the
        // cast. Comparing with what is left catches the excess at the face where it occurs: counts
        // 2, 2 with three tools fail at face 1, where 2 > 3 - 2.
        if (n < 0 || static_cast<std::size_t>(n) > tools.size() - next)
            QN_THROW("Internal_error_geometry_processing",
                     "toolCounts asks for more than the " + std::to_string(tools.size()) + " tools");
        // Copies the shares in the range from next up to next + n, so tools keeps its own.
        out[i].assign(tools.begin() + static_cast<std::ptrdiff_t>(next),
                      tools.begin() + static_cast<std::ptrdiff_t>(next + static_cast<std::size_t>(n)));
        // Moves past the tools just given out. Tools left over after the last face are ignored
        // without an error.
        next += static_cast<std::size_t>(n);
    }
    // The outer index matches the face list, so partitionFaces can pass both side by side to the
    // kernel.
    return out;
}

// The normals into rows 0..2 of out, each at least as long as the faces, checked before any
// row is written ("Illegal_number_of_rows", "Irregular_number_of_columns"). Each row goes over
// as one region copy.
void normalsTo(JNIEnv* env, const Array<double, 2>& normals, jobjectArray out) {
    // Columns are faces and rows are the three coordinates, so n is the number of values that go
    // into a Java row.
    const std::size_t n = normals.extent(1);
    qnjni::checkRows(env, out, 3);
    // A pass of its own over the three rows: a short third row is found before the first one has
    // been overwritten.
    for (jsize i = 0; i < 3; ++i) {
        const qnutil::JObjectLocalRef row = qnjni::element(env, out, i);
        // A null row is refused too. A row longer than n is fine, and its elements after n stay as
        // they were.
        if (!row.get() || static_cast<std::size_t>(env->GetArrayLength(static_cast<jarray>(row.get()))) < n)
            QN_THROW("Irregular_number_of_columns");
    }
    // Gathers one row as a contiguous run, so the copy does not depend on how Array lays out its
    // elements. It is reused for the three rows.
    std::vector<double> buffer(n);
    for (jsize i = 0; i < 3; ++i) {
        // Picks coordinate i of every face k from the matrix.
        for (std::size_t k = 0; k < n; ++k) buffer[k] = normals(static_cast<std::size_t>(i), k);
        // The row is fetched again, as the check above let go of its reference after each pass.
        const qnutil::JObjectLocalRef row = qnjni::element(env, out, i);
        qnjni::writeArrayFrom(env, buffer.data(), n, static_cast<jdoubleArray>(row.get()));
    }
}

// Per face 1 or 0.
template <class F>
std::vector<std::int32_t> perFace(const Geom3& g, F&& test) {
    // Results are indexed by the kernel's face number, counted from 0.
    const int n = g.getNumFac();
    std::vector<std::int32_t> out(static_cast<std::size_t>(n));
    // The yes or no of test becomes 1 or 0, since the Java side receives an int[]. The callback
    // gets the face index and may use the same geometry, as the cylinder, sphere and virtual face
    // queries do.
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = test(i) ? 1 : 0;
    return out;
}

// The part that the CAD queries with a redirect read: for a virtual geometry the real one
// under it.
std::shared_ptr<Geom3Part> cadPartOf(const std::shared_ptr<Geom>& g) {
    // The dimension is tested first because the virtual cast below is the one for 3-D geometry; a
    // geometry of another dimension goes to the plain cast.
    if (g->getSdim() == 3 && g->isVirtual())
        return geom3part_cast(std::shared_ptr<Geom>(geom3virtual_cast(g)->getGeomReal()));
    // A geometry that is not virtual is its own CAD part, provided the cast accepts its class.
    // Queries without the redirect, such as getBodyID, call this cast directly.
    return geom3part_cast(g);
}

// For the 16-bit strings of the CAD attributes, which need no detour through a byte encoding.
jstring wideToJava(JNIEnv* env, const std::u16string& s) {
    // Filled in through the reference parameter of the conversion; null until then.
    jstring out = nullptr;
    qnbase::cppWStr2jStr(env, s, out);
    return out;
}

}  // namespace
}  // namespace ops3

// Relies on parameters named env and g in the method that uses it. Each use casts anew and yields
// a share that ends with its statement, so methods that need the geometry in more than one
// statement keep it in a local named geom. The macro is undefined again after the virtual geometry
// methods.
#define OPS3_GEOM ops3::geom3Of(env, g)

// Partitioning objects. Tool groups follow the selected faces: one group per face.
QN_GEOM_METHOD(Geom3, createPartitioningObjectsFromEdg, Geometry, None, jobjectArray,
               (jobject g, jintArray edges, jintArray faces, jintArray counts),
               const std::vector<int> e = ops3::intsOf(env, edges);
               const std::vector<int> f = ops3::intsOf(env, faces);
               std::vector<std::vector<std::shared_ptr<Geom3>>> groups;
               OPS3_GEOM->createPartitioningObjectsFromEdg(f, e, groups);
               return ops3::toolsToJava(env, __LINE__, groups, counts);)
// The vertex pairs are stored before the tools are checked and converted, so they stay when
// that fails.
QN_GEOM_METHOD(Geom3, createPartitioningObjectsFromVtx, Geometry, None, jobjectArray,
               (jobject g, jintArray vertices, jintArray faces, jintArray counts, jobject prop),
               const std::vector<int> v = ops3::intsOf(env, vertices);
               const std::vector<int> f = ops3::intsOf(env, faces);
               std::shared_ptr<Geom3> geom = OPS3_GEOM; qnbase::Prop& p = qngeomjni::propOf(env, prop);
               std::vector<std::vector<std::shared_ptr<Geom>>> groups; std::vector<std::vector<int>> pairs;
               geom->createPartitioningObjectsFromVtx(f, v, groups, pairs);
               qnbase::Vec2Int stored; stored.reserve(pairs.size());
               for (const auto& row : pairs) stored.emplace_back(row.begin(), row.end());
               p.setVector2Int("partobjtovtxpair", stored);
               return ops3::toolsToJava(env, __LINE__, groups, counts);)
QN_GEOM_METHOD(Geom3, createPartitioningRect, Geometry, None, jobjectArray, (jobjectArray box, jobjectArray workPlane),
               const Array<double, 2> b = qnjni::converted<Array<double, 2>>(env, box);
               const Array<double, 2> w = qnjni::converted<Array<double, 2>>(env, workPlane);
               const std::vector<std::shared_ptr<Geom3>> out{Geom3::createPartitioningRectangle(b, w)};
               return qngeomjni::newGeomArray(env, ops3::kGeom3Class, out);)
QN_GEOM_METHOD(Geom3, createPartitioningSurfFromFac, Geometry, None, jobjectArray,
               (jobjectArray geoms, jobjectArray entities, jobjectArray faceGeoms, jobjectArray faces, jobject prop),
               std::vector<std::shared_ptr<Geom>> objects; qnbase::toCppSharedPtrVector(env, geoms, objects);
               const std::vector<std::vector<int>> ents = ops3::intRowsOf(env, entities);
               std::vector<std::shared_ptr<Geom3>> tools;
               qnbase::toCppSharedPtrVector<Geom>(env, faceGeoms, tools);
               const std::vector<std::vector<int>> f = ops3::intRowsOf(env, faces);
               const qnbase::Prop& p = qngeomjni::propOf(env, prop);
               std::vector<std::shared_ptr<Geom3>> out;
               Geom3::createPartitioningSurfFromFac(objects, ents, tools, f, out, p);
               return qngeomjni::newGeomArray(env, ops3::kGeom3Class, out);)
QN_GEOM_METHOD(Geom3, partitionEdges, Geometry, None, void, (jobject g, jintArray edges, jobject prop),
               std::shared_ptr<Geom3> geom = OPS3_GEOM; const std::vector<int> e = ops3::intsOf(env, edges);
               geom->partitionEdges(e, qngeomjni::propOf(env, prop));)
QN_GEOM_METHOD(Geom3, partitionFaces, Geometry, None, void,
               (jobject result, jobject g, jintArray faces, jintArray toolCounts, jobjectArray tools, jobject pin,
                jobject pout, jobject runnable, jobject info),
               std::shared_ptr<Geom> geom = qngeomjni::geomShared(env, g);
               const std::vector<int> f = ops3::intsOf(env, faces);
               const std::vector<int> counts = ops3::intsOf(env, toolCounts);
               std::vector<std::shared_ptr<Geom>> list; qnbase::toCppSharedPtrVector(env, tools, list);
               const auto perFaceTools = ops3::toolsPerFace(f.size(), counts, list);
               qnbase::Prop& in = qngeomjni::propOf(env, pin);
               qnbase::Prop& out = qngeomjni::propOf(env, pout);
               qnjni::RunArg run(env, info, runnable);
               qngeomjni::storeGeom(env, result, Geom3::partitionFaces(geom, f, perFaceTools, in, out, run.get()));)

// Work planes, angles and normals.
QN_GEOM_METHOD(Geom3, edgeFaceWorkPlane, Geometry, None, jobjectArray,
               (jobject g, jint edge, jint face, jdouble angle, jboolean flag),
               return toJavaNew(env, OPS3_GEOM->edgeFaceWorkPlane(edge, face, angle, flag));)
QN_GEOM_METHOD(Geom3, faceParallelWorkPlane, Geometry, None, jobjectArray,
               (jobject g, jint face, jstring mode, jboolean flag),
               std::shared_ptr<Geom3> geom = OPS3_GEOM; const std::string m = qnbase::jStr2CppStr(env, mode);
               return toJavaNew(env, geom->faceParallelWorkPlane(face, m, flag));)
QN_GEOM_METHOD(Geom3, getWorkPlaneFromCircularEdge, Geometry, None, jobjectArray, (jobject g, jint edge, jboolean flag),
               return toJavaNew(env, OPS3_GEOM->circularEdgeWorkPlane(edge, flag));)
QN_GEOM_METHOD(Geom3, getWorkPlaneFromPlanarEdge, Geometry, None, jobjectArray, (jobject g, jint edge, jboolean flag),
               return toJavaNew(env, OPS3_GEOM->planarEdgeWorkPlane(edge, flag));)
QN_GEOM_METHOD(Geom3, edgeMaxFaceAngle, Geometry, None, jdoubleArray,
               (jobject g, jintArray edges, jintArray faces1, jintArray faces2, jboolean flag),
               std::shared_ptr<Geom3> geom = OPS3_GEOM; const std::vector<int> e = ops3::intsOf(env, edges);
               const std::vector<int> f1 = ops3::intsOf(env, faces1);
               const std::vector<int> f2 = ops3::intsOf(env, faces2);
               std::vector<double> angles; geom->edgeMaxFaceAngle(e, f1, f2, angles, flag);
               return toJavaNew(env, angles);)
QN_GEOM_METHOD(Geom3, faceNormal, Geometry, Shared, void,
               (jobject g, jintArray faces, jobjectArray params, jobjectArray normals),
               std::shared_ptr<Geom3> geom = OPS3_GEOM; const std::vector<int> f = ops3::intsOf(env, faces);
               Array<double, 2> p; toCpp(env, params, p);
               Array<double, 2> n; geom->evalNormal(f, p, n); ops3::normalsTo(env, n, normals);)

// Queries.
QN_GEOM_METHOD(Geom3, getNumFac, Geometry, None, jint, (jobject g), return OPS3_GEOM->getNumFac();)
QN_GEOM_METHOD(Geom3, getFacSurfSense, Geometry, None, jint, (jobject g, jint face),
               return OPS3_GEOM->getBndMfdSense(face);)
QN_GEOM_METHOD(Geom3, getVtxCoord, Geometry, None, jdoubleArray, (jobject g, jint vertex),
               Array<double, 1> c; OPS3_GEOM->getVtxCoord(c, vertex); return toJavaNew(env, c);)
QN_GEOM_METHOD(Geom3, getEdgDom, Geometry, None, jintArray, (jobject g),
               std::vector<std::pair<bool, int>> pairs; OPS3_GEOM->getEdgIsolDom(pairs, false);
               std::vector<std::int32_t> dom(pairs.size());
               for (std::size_t i = 0; i < pairs.size(); ++i) dom[i] = pairs[i].second < 0 ? 0 : pairs[i].second;
               return toJavaNew(env, dom);)
QN_GEOM_METHOD(Geom3, getEdgeSpannedDimension, Geometry, None, jintArray, (jobject g),
               const std::vector<int> d = OPS3_GEOM->getEdgeSpannedDimension(); return toJavaNew(env, d);)
QN_GEOM_METHOD(Geom3, getFacParBox, Geometry, None, jobjectArray, (jobject g, jint face),
               Array<double, 2> box; OPS3_GEOM->getFacParBox(box, face); return toJavaNew(env, box);)
QN_GEOM_METHOD(Geom3, isFaceCylindrical, Geometry, None, jintArray, (jobject g),
               std::shared_ptr<Geom3> geom = OPS3_GEOM;
               return toJavaNew(env, ops3::perFace(*geom, [&](int i) { return geom->isCylindrical(i); }));)
QN_GEOM_METHOD(Geom3, isFaceSpherical, Geometry, None, jintArray, (jobject g),
               std::shared_ptr<Geom3> geom = OPS3_GEOM;
               return toJavaNew(env, ops3::perFace(*geom, [&](int i) { return geom->isSpherical(i); }));)
QN_GEOM_METHOD(Geom3, isFaceVirtual, Geometry, None, jintArray, (jobject g),
               std::shared_ptr<Geom3> geom = OPS3_GEOM; const bool virt = geom->isVirtual();
               return toJavaNew(env, ops3::perFace(*geom, [&](int i) { return virt && geom->isVirtual(2, i); }));)
QN_GEOM_METHOD(Geom3, isVirtual, Geometry, None, jboolean, (jobject g),
               return OPS3_GEOM->isVirtual() ? JNI_TRUE : JNI_FALSE;)
QN_GEOM_METHOD(Geom3, getRealToVirtualMap, Geometry, None, jobjectArray, (jobject g, jobjectArray real),
               std::shared_ptr<Geom3> geom = OPS3_GEOM;
               const std::vector<std::vector<int>> r = ops3::intRowsOf(env, real);
               std::vector<std::vector<int>> v; geom->getRealToVirtualMap(r, v); return toJavaNew(env, v);)

// CAD data; the name attribute and the scale factor of a virtual geometry are its real one's.
QN_GEOM_METHOD(Geom3, getNameAttribute, Geometry, None, jstring, (jobject g),
               const std::shared_ptr<Geom3Part> part = ops3::cadPartOf(qngeomjni::geomShared(env, g));
               return ops3::wideToJava(env, part->getNameAttribute());)
QN_GEOM_METHOD(Geom3, getNameAttributes, Geometry, None, jobjectArray, (jobject g),
               std::vector<std::vector<std::u16string>> names;
               geom3part_cast(qngeomjni::geomShared(env, g))->getNameAttributes(names);
               return toJavaNew(env, names);)
QN_GEOM_METHOD(Geom3, getBodyID, Geometry, None, jstring, (jobject g),
               return ops3::wideToJava(env, geom3part_cast(qngeomjni::geomShared(env, g))->getBodyID());)
QN_GEOM_METHOD(Geom3, getEntityIDs, Geometry, None, jobjectArray, (jobject g),
               std::vector<std::vector<int>> ids;
               geom3part_cast(qngeomjni::geomShared(env, g))->getEntityIDs(ids);
               return toJavaNew(env, ids);)
QN_GEOM_METHOD(Geom3, getScaleFactor, Geometry, None, jdouble, (jobject g),
               return ops3::cadPartOf(qngeomjni::geomShared(env, g))->getScaleFactorVal();)
QN_GEOM_METHOD(Geom3, getCadSelectionData, Geometry, None, void, (jobject g, jstring selection, jobject prop),
               std::shared_ptr<Geom3Part> part = geom3part_cast(qngeomjni::geomShared(env, g));
               std::u16string s; qnbase::jStr2CppWStr(env, selection, s);
               part->getCadSelectionData(s, qngeomjni::propOf(env, prop));)
QN_GEOM_METHOD(Geom3, removeCadGroups, Geometry, None, void, (jobject g),
               geom3part_cast(qngeomjni::geomShared(env, g))->removeCadGroups();)

// Copy mappings report the property keys.
extern "C" JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom3_getCopyMapping(
    JNIEnv* env, jclass, jobject g, jobject pin, jobject pout, jboolean meshGeom) {
    // Written out instead of using the method macro because the two error keys differ from those
    // of the geometry methods. The body is a lambda that captures by reference, so it can use the
    // JNI arguments directly.
    qnjni::frame(env, qngeomjni::kFile, __LINE__, "Out_of_memory_property_processing",
                 "Internal_error_property_processing", [&] {
                     // Holds a share for the whole lambda, in both branches.
                     std::shared_ptr<Geom> geom = qngeomjni::geomShared(env, g);
                     // in and out are references to the property sets behind the Java objects, so
                     // what the kernel writes to out needs no step to carry it back.
                     qnbase::Prop& in = qngeomjni::propOf(env, pin);
                     qnbase::Prop& out = qngeomjni::propOf(env, pout);
                     // Selects whether the mapping is asked of the geometry itself or of its mesh
                     // geometry.
                     if (meshGeom) {
                         // Must stay in scope until the mapping has been read, so that a mesh
                         // geometry handed over through it lives long enough.
                         std::shared_ptr<Geom> holder;
                         // Here the cast works on a reference and not on a share, hence the dot;
                         // ownership rests with geom and holder.
                         geom3_cast(geom->getMeshGeometry({}, holder)).getCopyMapping(in, out);
                     } else {
                         geom3_cast(geom)->getCopyMapping(in, out);
                     }
                 });
}

// Virtual geometry.
QN_GEOM_METHOD(Geom3, getGeomReal, Geometry, None, jobjectArray, (jobject g),
               const std::shared_ptr<Geom3Virtual> v = geom3virtual_cast(qngeomjni::geomShared(env, g));
               const std::vector<std::shared_ptr<Geom3>> real{v->getGeomReal()};
               return qngeomjni::newGeomArray(env, ops3::kGeom3Class, real);)
QN_GEOM_METHOD(Geom3, initVirtual, Geometry, None, void, (jobject virt, jobject real),
               std::shared_ptr<Geom3Virtual> v = geom3virtual_cast(qngeomjni::geomShared(env, virt));
               std::shared_ptr<GeomReal> r = geom3real_cast(qngeomjni::geomShared(env, real));
               v->initVirtual(r);)
QN_GEOM_METHOD(Geom3, virtualize, Geometry, None, void, (jobject virt, jobject pin, jobject pout),
               std::shared_ptr<Geom3Virtual> v = geom3virtual_cast(qngeomjni::geomShared(env, virt));
               v->virtualize(qngeomjni::propOf(env, pin), qngeomjni::propOf(env, pout));)

#undef OPS3_GEOM
QN_GEOM_METHOD(Geom3, getFacDbl, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<double>(env, g, [](const qntavrel::Tavrel3Part& p, Array<double, 2>& a) {
                   // The callback just names the table to read. Its Array element type has to
                   // agree with the template argument of kernelTable, double here.
                   p.getFacDbl(a);
               }));)

QN_GEOM_METHOD(Geom3, getFacInt, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<int>(env, g, [](const qntavrel::Tavrel3Part& p, Array<int, 2>& a) {
                   // The int table of the faces. The second argument is fixed to true, so Java has
                   // no say in it.
                   p.getFacInt(a, true);
               }));)

QN_GEOM_METHOD(Geom3, getParVtxDbl, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<double>(env, g, [](const qntavrel::Tavrel3Part& p, Array<double, 2>& a) {
                   // Same path as the face table: the kernel part fills the array, its share ends,
                   // and then the array is converted.
                   p.getParVtxDbl(a);
               }));)

QN_GEOM_METHOD(Geom3, getParEdgDbl, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<double>(env, g, [](const qntavrel::Tavrel3Part& p, Array<double, 2>& a) {
                   // The double half of the parameter edge tables; getParEdgInt delivers the int
                   // half with a separate call.
                   p.getParEdgDbl(a);
               }));)

QN_GEOM_METHOD(Geom3, getParVtxInt, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<int>(env, g, [](const qntavrel::Tavrel3Part& p, Array<int, 2>& a) {
                   // Pairs with getParVtxDbl. The two are separate calls, so Java has to leave the
                   // geometry unchanged between them to get matching tables.
                   p.getParVtxInt(a);
               }));)

QN_GEOM_METHOD(Geom3, getParEdgInt, Geometry, None, jobjectArray, (jobject g),
               return toJavaNew(env, kernelTable<int>(env, g, [](const qntavrel::Tavrel3Part& p, Array<int, 2>& a) {
                   // Unlike getFacInt, this getter takes nothing but the target array.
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

// ===================================================================================
// Derivatives and projections
// ===================================================================================

#include <cstdint>
#include <string>

#include "derivjni.h"
#include "geom3real.h"
#include "jniarrayutil.h"

namespace {

// out[c][i][l] = coordinate c of derivative l of edges[i] at the arc length that is element i
// of params in column-major order, on the edge's polygon chain.
void edgeDeriv3(JNIEnv* env, const Geom3& g, jintArray edges, jobjectArray params, int order, jobjectArray out) {
    // Settled first, since the layer count is part of the output shape below.
    const int layers = qngeomjni::edgeLayers(order);
    const jsize n = qngeomjni::lengthOf(env, edges);
    // params is a matrix here, while the 2-D version takes a plain array. It is copied, so no Java
    // array is held during the evaluation.
    const Array<double, 2> s = qngeomjni::regularMatrix(env, params, "params");
    // Kept in 64 bits, so the product with the column count in the next test is formed in 64 bits
    // as well.
    const std::uint64_t rows = s.extent(0);
    // Surplus values are accepted and ignored. The test also guards the loop: with 0 rows the
    // product is 0, so any edge at all makes it throw, and the remainder by rows below is not
    // reached.
    if (rows * s.extent(1) < static_cast<std::uint64_t>(n)) [[unlikely]]
        QN_THROW("Internal_error_geometry_processing",
                 "params has " + std::to_string(rows * s.extent(1)) + " values, needs " + std::to_string(n));
    // Tied to the shape 3 x n x layers before the first evaluation; the values follow through
    // write once the loop is done.
    const qngeomjni::DerivOut target(env, out, 3, n, layers);
    std::vector<int> e;
    toCpp(env, edges, e);
    // Four vectors per edge, one for each target address of the kernel call, whatever order is.
    std::vector<qnvec::DVec3> d(qngeomjni::elementCount(static_cast<std::uint64_t>(n), 4));
    for (std::size_t i = 0; i < e.size(); ++i) {
        // The block of edge i: for i = 1 it covers d[4] to d[7].
        qnvec::DVec3* p = &d[4 * i];
        // Reads the matrix column by column: with 2 rows, i = 5 takes s(1, 2), because 5 % 2 = 1
        // and 5 / 2 = 2. The value is an arc length, not the edge's own parameter as in the 2-D
        // version.
        g.edgeEvalArcLenPar(e[i], s(i % rows, i / rows), order, p, p + 1, p + 2, p + 3);
    }
    // Reads back from the same blocks. The vector is indexed by the coordinate c directly, which
    // covers all three coordinates without a case distinction.
    target.write([&](int c, jsize i, int l) { return d[4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(l)][c]; });
}

// out[c][j][l] = the surface derivatives of faces[j] at (params[0][j], params[1][j]).
void faceDeriv3(JNIEnv* env, const Geom3& g, jintArray faces, jobjectArray params, int order, jobjectArray out) {
    // Face j is evaluated at column j of params, so the order of this list is the order of the
    // result.
    std::vector<int> f;
    toCpp(env, faces, f);
    // Row 0 holds the first surface parameter and row 1 the second.
    const Array<double, 2> uv = qngeomjni::regularMatrix(env, params, "params");
    // Sized by the kernel: coordinate, face, layer.
    Array<double, 3> d;
    // order goes to the kernel as given, and the checks on it are left to that call. It therefore
    // runs before the output is looked at.
    g.faceDeriv(f, uv, order, d);
    // Count and layers are taken from the result and not worked out from order, so the expected
    // shape of out follows what the kernel produced. An out that does not fit is noticed after the
    // evaluation.
    const qngeomjni::DerivOut target(env, out, 3, qnjni::javaLength(d.extent(1)), static_cast<int>(d.extent(2)));
    target.write([&](int c, jsize j, int l) {
        // The kernel's index order equals that of the Java array, so the indices are widened and
        // passed straight through.
        return d(static_cast<std::uint64_t>(c), static_cast<std::uint64_t>(j), static_cast<std::uint64_t>(l));
    });
}

// Row 0 the parameters, row 1 the distances of the points projected onto the edge.
jobjectArray edgeProject3(JNIEnv* env, const std::shared_ptr<Geom>& g, int edge, jobjectArray points) {
    // Refused before the cast to the real class below, so Java gets a message that names the
    // operation.
    if (g->isVirtual()) QN_THROW("Unsupported_geometry_operation", "edgeProject of a virtual 3-D geometry");
    // The projection used here belongs to the real geometry class, so a share of that type is
    // needed, and it is kept until the result is complete.
    const std::shared_ptr<Geom3Real> real = geom3real_cast(g);
    const std::vector<qnvec::DVec3> x = qngeomjni::points3(env, points);
    // Both are filled by the kernel, which has to deliver one parameter and one distance per
    // point, as the loop below reads x.size() entries of each.
    std::vector<double> t, dist;
    real->edgeProject(edge, x, t, dist);
    // Two rows and one column per point: three points give a 2 x 3 matrix.
    Array<double, 2> out(2, static_cast<std::int64_t>(qngeomjni::elementCount(x.size(), 1)));
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The parameter of point i along the edge goes above its distance, so column i belongs to
        // points[i]: for the third point these are out(0, 2) and out(1, 2).
        out(0, i) = t[i];
        out(1, i) = dist[i];
    }
    // A new Java matrix is returned, while the 2-D version writes into two arrays of the caller.
    return toJavaNew(env, out);
}

}  // namespace

// As the argument of the helper call, the cast's share lasts until edgeDeriv3 returns, which keeps
// the dereferenced geometry alive during the evaluation and the write to out. faceDeriv relies on
// the same rule.
QN_GEOM_METHOD(Geom3, edgeDeriv, Geometry, Shared, void, (jobject g, jintArray edges, jobjectArray params, jint order, jobjectArray out),
               edgeDeriv3(env, *geom3_cast(qngeomjni::geomShared(env, g)), edges, params, order, out);)

QN_GEOM_METHOD(Geom3, faceDeriv, Geometry, Shared, void, (jobject g, jintArray faces, jobjectArray params, jint order, jobjectArray out),
               faceDeriv3(env, *geom3_cast(qngeomjni::geomShared(env, g)), faces, params, order, out);)

QN_GEOM_METHOD(Geom3, edgeProject, Geometry, None, jobjectArray, (jobject g, jint edge, jobjectArray points),
               return edgeProject3(env, qngeomjni::geomShared(env, g), edge, points);)

