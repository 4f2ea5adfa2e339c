// Java methods of geom Geom2: 2-D parts and assemblies from the Java model's tables, primitives,
// partitioning curves, sketch operations, virtual geometry, derivatives and projections.
#include "com_tavrel_nativejni_geom_Geom2.h"

#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "geom2.h"
#include "geom3.h"
#include "geomprim.h"
#include "itavrelgeomutil.h"
#include "qnjarray.h"
#include "tavrel2part.h"

// Carries calls from the Java geometry class into the C++ kernel for 2-D geometry. A method body
// turns Java arrays, strings and peer objects into C++ values, calls the kernel, and then stores a
// new geometry in a Java object, fills a Java array or returns a value. Tables reach the kernel in
// two ways: pinned in place by the holder types of the first section, or copied into Array
// objects. Pins and shares of a geometry are locals or temporaries, so leaving a body, also by an
// exception, lets them go. The derivative and projection helpers check array lengths before they
// evaluate.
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
    // Call it once per object, before rows or cols is read. The row count is the caller's demand,
    // the column count comes from the Java matrix.
    void pin(JNIEnv* env, jobjectArray a, int nRows) {
        jdM2vdAH(env, a, nRows, holders, JNI_ABORT, pinned, cols);
        // Copies the row addresses, not the numbers, into a list of read-only pointers. The
        // addresses hold only while holders keeps the Java rows pinned, so rows must not outlive
        // this object.
        rows.assign(pinned.begin(), pinned.end());
    }
    // Owns the pins; destroying it ends the validity of the pointers in both pinned and rows.
    qnbase::DoubleRowHolders holders;
    qnbase::DoubleRows pinned;
    std::vector<const double*> rows;
    // Stays 0 until pin has run, which is also what perDimension passes on for a dimension that
    // has no table.
    int cols = 0;
};

// The int counterpart of DoublePins, with the same lifetime rule: rows points into arrays that
// holders keeps pinned.
struct IntPins {
    void pin(JNIEnv* env, jobjectArray a, int nRows) {
        jiM2viAH(env, a, nRows, holders, JNI_ABORT, pinned, cols);
        // As in DoublePins, addresses are copied and the ints stay where the pinning put them.
        rows.assign(pinned.begin(), pinned.end());
    }
    qnbase::IntRowHolders holders;
    qnbase::IntRows pinned;
    std::vector<const int*> rows;
    int cols = 0;
};

// An int[] pinned read-only (null: no elements, length 0), released without copy-back.
struct IntVectorPin {
    // The pin writes the address and the length into data and n through references, so both are
    // ready as soon as the object is built.
    IntVectorPin(JNIEnv* env, jintArray a) : pin(env, a, nullptr, JNI_ABORT, data, n) {}
    // data and n must be declared before pin. Members are initialised in declaration order, so
    // with pin first, the defaults nullptr and 0 would overwrite what it had just stored here.
    jint* data = nullptr;
    jsize n = 0;
    jintArray1RH pin;
};

// One table of four dimensions as the kernel takes it: the row lists and the column counts.
template <class Pins, class T>
void perDimension(const std::array<Pins, 4>& pins, std::vector<std::vector<const T*>>& rows, std::vector<int>& cols) {
    // The output index is the dimension, 0 to 3. Both lists are resized, so entries a caller left
    // in them are replaced in the loop.
    rows.resize(4);
    cols.resize(4);
    for (std::size_t d = 0; d < 4; ++d) {
        // Copies the pointer list of one dimension. A DoublePins or IntPins that was not pinned
        // gives an empty list and 0 columns; with three rows pinned for dimension 2, rows[2] holds
        // three pointers.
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
    // The pin objects are declared before the first pin call, so a table that fails halfway
    // unwinds through them and the arrays pinned up to then are released.
    DoublePins vtx;
    // The array index is the dimension. first takes a2 to a5 and second takes a10 to a13.
    std::array<IntPins, 4> first, second;
    // real[0] is left without a table: a7, a8 and a9 fill dimensions 1 to 3, and the kernel gets
    // an empty list with 0 columns for dimension 0.
    std::array<DoublePins, 4> real;
    // The order of these calls decides which failure Java sees when several tables are malformed:
    // dimension by dimension, and within one first, then real, then second.
    vtx.pin(env, a1, 2);
    first[0].pin(env, a2, 1);
    second[0].pin(env, a10, 1);
    // Row counts demanded for dimensions 0 to 3: first needs 1, 2, 3, 4, real needs none, 2, 3, 4,
    // and second needs 1, 2, 2, 2.
    first[1].pin(env, a3, 2);
    real[1].pin(env, a7, 2);
    second[1].pin(env, a11, 2);
    first[2].pin(env, a4, 3);
    real[2].pin(env, a8, 3);
    second[2].pin(env, a12, 2);
    first[3].pin(env, a5, 4);
    real[3].pin(env, a9, 4);
    second[3].pin(env, a13, 2);
    // These lists hold pointers into the pinned rows, so they are usable for as long as the pin
    // objects above exist.
    std::vector<std::vector<const int*>> firstRows, secondRows;
    std::vector<std::vector<const double*>> realRows;
    std::vector<int> firstCols, secondCols, realCols;
    perDimension(first, firstRows, firstCols);
    perDimension(second, secondRows, secondCols);
    perDimension(real, realRows, realCols);
    // The returned share is built before the locals are destroyed, so the pins still hold during
    // the whole kernel call. The row pointers passed here become invalid once this function
    // returns.
    return qngeom::GeomPrim::createTavrel2Part23(type, voidsLabeled != JNI_FALSE, vtx.rows, vtx.cols, firstRows,
                                                 firstCols, realRows, realCols, secondRows, secondCols);
}

}  // namespace fromtables
}  // namespace

// The 2 is the space dimension; the 3-D class passes 3 to the same factory. In these macros the
// last part is the method body. It may hold commas outside parentheses, as in "vtx, par", so the
// macro has to take a variable number of arguments.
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

// ===================================================================================
// Primitives, partitioning curves and queries
// ===================================================================================

using qngeomjni::geomOf;
using qngeomjni::geomShared;
using qngeomjni::newGeomArray;
using qngeomjni::propOf;
using qngeomjni::storeGeom;

namespace {

// The element class of the new Java arrays of 2-D geometries.
constexpr const char* kPrimsGeom2Class = "com/tavrel/nativejni/geom/Geom2";

}  // namespace

// The Java flags are bytes, so comparing them with JNI_FALSE gives the kernel a proper bool. The
// creating methods here build the geometry completely before storeGeom is called, so a kernel
// exception leaves ws without a new geometry.
QN_GEOM_METHOD(Geom2, createNativeCircularArc, Geometry, None, void, (jobject ws, jdouble cx, jdouble cy, jdouble r, jdouble a0, jdouble a1, jboolean ccw, jboolean solid),
               storeGeom(env, ws, qngeom::GeomPrim::createCircularArc(cx, cy, r, a0, a1, ccw != JNI_FALSE, solid != JNI_FALSE));)

QN_GEOM_METHOD(Geom2, createNativeEllip, Geometry, None, void, (jobject ws, jint type, jstring rep, jdouble cx, jdouble cy, jdouble a, jdouble b, jdouble angle),
               const std::string s = qnbase::jStr2CppStr(env, rep);
               storeGeom(env, ws, qngeom::GeomPrim::createEllip(type, s, cx, cy, a, b, angle));)

QN_GEOM_METHOD(Geom2, createNativeRect, Geometry, None, void, (jobject ws, jint type, jstring rep, jdouble x0, jdouble x1, jdouble y0, jdouble y1),
               const std::string s = qnbase::jStr2CppStr(env, rep);
               storeGeom(env, ws, qngeom::GeomPrim::createRect(type, s, x0, x1, y0, y1));)

QN_GEOM_METHOD(Geom2, createInterpolationCurve, Geometry, None, void, (jobject ws, jobject pIn),
               storeGeom(env, ws, qngeom::GeomPrim::createInterpolationCurve2D(propOf(env, pIn)));)

QN_GEOM_METHOD(Geom2, createVirtual, Geometry, None, void, (jobject ws, jint type),
               storeGeom(env, ws, qngeom::GeomPrim::createVirtual2D(type));)

QN_GEOM_METHOD(Geom2, embed, Geometry, None, void, (jobject g, jobject ws, jobject pIn),
               const std::shared_ptr<const Geom> geom = geom2_cast(geomShared(env, g));
               std::shared_ptr<Geom3> out; tavrelGeomUtil().embed(out, geom, propOf(env, pIn));
               storeGeom(env, ws, std::move(out));)

QN_GEOM_METHOD(Geom2, createPartitioningCurvesFromEdg, Geometry, None, jobjectArray, (jobjectArray geoms, jobjectArray doms, jobjectArray edgeGeoms, jobjectArray edges, jobject pIn),
               std::vector<std::shared_ptr<Geom>> objects; qnbase::toCppSharedPtrVector(env, geoms, objects);
               std::vector<std::vector<int>> domains; toCpp(env, doms, domains);
               std::vector<std::shared_ptr<Geom2>> tools; qnbase::toCppSharedPtrVector<Geom>(env, edgeGeoms, tools);
               std::vector<std::vector<int>> edgeLists; toCpp(env, edges, edgeLists);
               std::vector<std::shared_ptr<Geom2>> out;
               Geom2::createPartitioningCurvesFromEdg(objects, domains, tools, edgeLists, out, propOf(env, pIn));
               return newGeomArray(env, kPrimsGeom2Class, out);)

QN_GEOM_METHOD(Geom2, createPartitioningCurvesFromVtx, Geometry, None, jobjectArray, (jobjectArray geoms, jobjectArray lists, jobjectArray vtxGeoms, jobjectArray table, jobject pIn),
               std::vector<std::shared_ptr<Geom>> objects; qnbase::toCppSharedPtrVector(env, geoms, objects);
               std::vector<std::vector<int>> domains; toCpp(env, lists, domains);
               std::vector<std::shared_ptr<Geom>> vertices; qnbase::toCppSharedPtrVector(env, vtxGeoms, vertices);
               Array<int, 2> rows; toCpp(env, table, rows);
               std::vector<std::shared_ptr<Geom2>> out;
               qntavrel::Tavrel2Part::createPartitioningCurvesFromVtx(objects, domains, vertices, rows, out, propOf(env, pIn));
               return newGeomArray(env, kPrimsGeom2Class, out);)

QN_GEOM_METHOD(Geom2, partitionEdges, Geometry, None, void, (jobject g, jintArray edges, jobject pIn),
               const std::shared_ptr<Geom2> geom = geom2_cast(geomShared(env, g));
               std::vector<int> list; toCpp(env, edges, list);
               geom->partitionEdges(list, propOf(env, pIn));)

QN_GEOM_METHOD(Geom2, getCircularEdgeData, Geometry, None, void, (jobject g, jint edge, jobject pOut),
               geom2_cast(geomShared(env, g))->getCircularEdgeData(edge, propOf(env, pOut));)

// The manifold of edge i is i: out gets 0, 1, ..., n - 1; a null out is left alone.
QN_GEOM_METHOD(Geom2, getEdgMfd, Geometry, None, void, (jobject, jintArray out),
               if (!out || env->GetArrayLength(out) == 0) return;
               jPrimArrayRH<int> pin(env, out);
               for (jsize i = 0; i < pin.length(); ++i) pin.get()[i] = i;)

QN_GEOM_METHOD(Geom2, isVirtual, Geometry, None, jboolean, (jobject g),
               return geomOf(env, g).isVirtual() ? JNI_TRUE : JNI_FALSE;)

QN_GEOM_METHOD(Geom2, getCopyMapping, Geometry, None, void, (jobject g, jobject pIn, jobject pOut, jboolean meshGeom),
               const std::shared_ptr<Geom> geom = geomShared(env, g);
               qnbase::Prop& in = propOf(env, pIn); qnbase::Prop& out = propOf(env, pOut);
               if (meshGeom == JNI_FALSE) { geom2_cast(*geom).getCopyMapping(in, out); return; }
               std::shared_ptr<Geom> holder;
               geom2_cast(geom->getMeshGeometry({}, holder)).getCopyMapping(in, out);)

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
    // Keeps a share of the geometry for the test and the cast.
    const std::shared_ptr<Geom> g = qngeomjni::geomShared(env, ws);
    // Tested before the cast, so that a caller with virtual geometry gets this message and not
    // whatever the cast makes of an unsuitable class. calcTangent and editObject rely on it.
    if (g->isVirtual()) QN_THROW("Unsupported_operation_on_virtual_geometry");
    return tavrel2part_cast(g);
}

}  // namespace

// The second operand is either another part or a list of numbers. When g2 is given it wins and x
// is not read. Both geometries pass through realPartOf, so a virtual one is refused in either
// place.
QN_GEOM_METHOD(Geom2, calcTangent, Geometry, Shared, void, (jobject g, jobject g2, jdoubleArray x, jobject p1, jobject p2),
               const std::shared_ptr<qntavrel::Tavrel2Part> part = realPartOf(env, g);
               qnbase::Prop& in = qngeomjni::propOf(env, p1); qnbase::Prop& out = qngeomjni::propOf(env, p2);
               Array<double, 1> values;
               if (g2) {
                   // values is still empty here; it is passed because both forms share one kernel
                   // signature.
                   part->calcTangent(realPartOf(env, g2), values, in, out);
               } else {
                   // A null x is allowed and leaves values empty, so the kernel gets neither a
                   // second part nor numbers and has in and out to work with.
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

// ===================================================================================
// Derivatives and projections
// ===================================================================================

#include "derivjni.h"

namespace {

// out[c][i][l] = coordinate c of derivative l of edges[i] at its own parameter params[i].
void edgeDeriv2(JNIEnv* env, const Geom2& g, jintArray edges, jdoubleArray params, int order, jobjectArray out) {
    // The number of derivative layers follows from order and sets the innermost length of out.
    const int layers = qngeomjni::edgeLayers(order);
    const jsize n = qngeomjni::lengthOf(env, edges);
    // params must cover the n edges before it is read below, since parameter i belongs to edge i.
    qngeomjni::checkValues(env, __LINE__, "params", params, n);
    // Bound to the output shape 2 x n x layers before any edge is evaluated; the values go over at
    // the end, through write.
    const qngeomjni::DerivOut target(env, out, 2, n, layers);
    std::vector<int> e;
    toCpp(env, edges, e);
    std::vector<double> t(static_cast<std::size_t>(n));
    // With no edges the region call is skipped, so params is not touched at all.
    if (n > 0) {
        env->GetDoubleArrayRegion(params, 0, n, t.data());
        // A failed region copy leaves a Java exception pending, and most JNI functions must not be
        // called in that state, so it is tested at once.
        qnjni::checkRegion(env);
    }
    // Point i's layers as x, y pairs, four layers apart.
    std::vector<qnvec::DVec2> d(qngeomjni::elementCount(static_cast<std::uint64_t>(n), 4));
    // e has the n elements of edges, so i also stays inside t and inside the 4 * n entries of d.
    for (std::size_t i = 0; i < e.size(); ++i) {
        // Edge i owns the block that starts at 4 * i: for i = 2 these are d[8] to d[11].
        qnvec::DVec2* p = &d[4 * i];
        // The kernel takes four target addresses whatever order is, which is why four entries are
        // reserved per edge even when fewer layers are written to Java.
        g.edgeEval(e[i], t[i], order, p, p + 1, p + 2, p + 3);
    }
    target.write([&](int c, jsize i, int l) {
        // The inverse of the layout above: edge 2, layer 1 is read from d[4 * 2 + 1] = d[9].
        const qnvec::DVec2& v = d[4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(l)];
        // c runs over the two coordinates of target, so anything but 0 means y.
        return c == 0 ? v.x : v.y;
    });
}

// The parameter and distance of each point's projection onto the edge into params and dists.
void edgeProject2(JNIEnv* env, const Geom2& g, int edge, jobjectArray points, jdoubleArray params,
                  jdoubleArray dists) {
    // The number of points fixes the length that both result arrays must offer.
    const jsize n = qngeomjni::points2Count(env, points);
    // Both result arrays are checked before the projection, so one that is too short fails before
    // either of them is changed.
    qngeomjni::checkValues(env, __LINE__, "params", params, n);
    qngeomjni::checkValues(env, __LINE__, "dists", dists, n);
    const std::vector<qnvec::DVec2> x = qngeomjni::points2(env, points, n);
    // Results go into C++ buffers first; no Java array is held while the kernel computes.
    std::vector<double> t(static_cast<std::size_t>(n), 0.0), dist(static_cast<std::size_t>(n), 0.0);
    g.edgeProject(edge, n, x.data(), t.data(), dist.data());
    // Without points there is nothing to copy, and params and dists are left alone. The kernel has
    // still been called, with a count of 0.
    if (n == 0) return;
    env->SetDoubleArrayRegion(params, 0, n, t.data());
    // Needed between the two copies: the second region call must not run while an exception of the
    // first is pending. params has its new values by the time dists is written.
    qnjni::checkRegion(env);
    env->SetDoubleArrayRegion(dists, 0, n, dist.data());
    qnjni::checkRegion(env);
}

}  // namespace

// The share returned by the cast is a temporary that lives until the helper has returned, so the
// reference passed to edgeDeriv2 stays valid during the evaluation. Moving the dereference into a
// statement of its own would lose that.
QN_GEOM_METHOD(Geom2, edgeDeriv, Geometry, Shared, void, (jobject g, jintArray edges, jdoubleArray params, jint order, jobjectArray out),
               edgeDeriv2(env, *geom2_cast(qngeomjni::geomShared(env, g)), edges, params, order, out);)

QN_GEOM_METHOD(Geom2, edgeProject, Geometry, Shared, void, (jobject g, jint edge, jobjectArray points, jdoubleArray params, jdoubleArray dists),
               edgeProject2(env, *geom2_cast(qngeomjni::geomShared(env, g)), edge, points, params, dists);)

