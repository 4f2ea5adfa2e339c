// The 3-D table creators and getters of tvjni's Geom3 against bare JNI, in a Java VM created by
// this program, with the loops on the Java side (Geom3JniBench.java). On the unit cube and the
// 32^3 grid of unit cubes (about 10^5 faces): parts made from the ten exchange tables (with
// separate curve and surface lists, and with one joined list) and from the row tables, each
// made and freed again, against the same creators called from C++ on copies of the same Java
// arrays taken with Get<T>ArrayRegion; and the ten getters read back into new Java arrays
// against the same getters called from C++ with their tables copied into new Java rows with
// New<T>Array and Set<T>ArrayRegion. And faceNormal at the centre of every face's parameter box
// of the grid, against a bare native that copies the faces and the two parameter rows with
// Get<T>ArrayRegion, calls evalNormal on them from C++ and writes the three normal rows back
// with Set<T>ArrayRegion.
#include <jni.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "bench_ratio.h"
#include "benchvm.h"
#include "geommfd.h"
#include "geomprim.h"
#include "jniarrayutil.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tavrelcurve2.h"
#include "tavrelcurve3.h"
#include "tavrelsurf.h"
#include "tvtavrelgeom.h"
#include "wsbox.h"

namespace {

using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::global;
using tvbench::method;

// Cubes along one side of the grid, 32768 in the whole part.
constexpr int kGrid = 32;

// The row tables of the row layout, converted from a part's table: manifolds the curves of
// getCurves then the surfaces of getSurfaces, parameters in the edge's sense.
struct Rows31 {
    // The number in braces is a row count: an int does not convert implicitly to a vector, so
    // vtx{3} is three empty rows. The constructor never fills extra, which stays three rows of
    // length 0.
    std::vector<std::vector<double>> vtx{3}, edgePar{2};
    std::vector<std::vector<int>> edgeVtx{2}, edgeCurve{1}, face{3}, inc{5}, extra{3};

    Rows31(const qntavrel::Tavrel3Part& p, int nCurves) {
        Array<int, 2> edgInt, facInt, parEdgInt;
        p.getEdgInt(edgInt, true);
        p.getFacInt(facInt, true);
        p.getParEdgInt(parEdgInt);
        const auto& t = p.table();
        for (const auto& v : t.vertices) {
            vtx[0].push_back(v.point.x);
            vtx[1].push_back(v.point.y);
            vtx[2].push_back(v.point.z);
        }
        for (std::size_t e = 0; e < t.edges.size(); ++e) {
            const auto& x = t.edges[e];
            edgeVtx[0].push_back(x.start);
            edgeVtx[1].push_back(x.end);
            // An edge with non-positive sense gets its two parameters swapped, while start and end
            // stay as they are: t0 = 0, t1 = 1 and sense -1 are stored as 1, 0.
            edgePar[0].push_back(x.sense > 0 ? x.t0 : x.t1);
            edgePar[1].push_back(x.sense > 0 ? x.t1 : x.t0);
            // Curve indices need no shift, as the curves come first in the joined list.
            edgeCurve[0].push_back(edgInt(2, e));
        }
        for (std::size_t f = 0; f < t.faces.size(); ++f) {
            // Surfaces follow the curves in the joined list, hence the nCurves offset. The extra 1
            // keeps the number away from zero, so that the factor facInt(1, f) can still show as a
            // sign. With 12 curves, surface 0 and factor -1 give -13.
            face[0].push_back(facInt(1, f) * (nCurves + facInt(0, f) + 1));
            face[1].push_back(facInt(2, f));
            face[2].push_back(facInt(3, f));
        }
        // Rows 0 to 2 are copied from the exchange table and rows 3 and 4 hold -1 throughout. This
        // goes with the empty TavrelCurve2 list that bareRows passes.
        for (std::uint64_t k = 0; k < parEdgInt.extent(1); ++k) {
            for (int r = 0; r < 3; ++r) inc[static_cast<std::size_t>(r)].push_back(parEdgInt(r, k));
            inc[3].push_back(-1);
            inc[4].push_back(-1);
        }
    }
};

// The pointers borrow the rows' storage: the vectors must outlive them and must not be resized
// while they are in use.
template <class T>
std::vector<const T*> rowPointers(const std::vector<std::vector<T>>& rows) {
    std::vector<const T*> out;
    for (const auto& r : rows) out.push_back(r.data());
    return out;
}

// The element class is chosen by T, with anything but double treated as int. The result is a local
// reference, which objects stores and then deletes.
template <class T>
jobjectArray javaRows(const std::vector<std::vector<T>>& rows) {
    return tvbench::rowArray(env, static_cast<jsize>(rows.size()), std::is_same_v<T, double> ? "[D" : "[I",
                             [&](jsize i) { return tvbench::newArray(env, rows[static_cast<std::size_t>(i)]); });
}

// A new Java Object[] holding the elements (local references, deleted), as a global reference.
jobjectArray objects(const std::vector<jobject>& elements) {
    jclass c = env->FindClass("java/lang/Object");
    jobjectArray out = env->NewObjectArray(static_cast<jsize>(elements.size()), c, nullptr);
    env->DeleteLocalRef(c);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // An element may be null: the domain slot of r31 is passed as nullptr and stays a Java
        // null.
        env->SetObjectArrayElement(out, static_cast<jsize>(i), elements[i]);
        // This code is called from C++ and not from a Java method, so no return to Java would
        // release these local references.
        env->DeleteLocalRef(elements[i]);
    }
    return global(out);
}

using MfdWs = tvbench::Ws<GeomMfd>;

// A new CPointer[] whose elements hold boxes sharing the manifolds, as a global reference.
template <class M>
jobjectArray manifoldArray(const std::vector<std::shared_ptr<M>>& mfds, std::vector<std::unique_ptr<MfdWs>>& boxes) {
    jclass c = env->FindClass("com/tavrel/nativejni/CPointer");
    jobjectArray out = env->NewObjectArray(static_cast<jsize>(mfds.size()), c, nullptr);
    env->DeleteLocalRef(c);
    for (std::size_t i = 0; i < mfds.size(); ++i) {
        // The box shares ownership of the manifold. The boxes are handed to the caller's vector,
        // and Data keeps them next to the arrays that refer to their Java objects.
        boxes.push_back(std::make_unique<MfdWs>(std::static_pointer_cast<GeomMfd>(mfds[i])));
        env->SetObjectArrayElement(out, static_cast<jsize>(i), boxes.back()->p);
    }
    return global(out);
}

// A benchmark part with its tables and lists, native and in Java.
struct Data {
    // Everything below is derived from this part. The peers read the native lists and the ours
    // benchmarks pass the Java arrays, so both sides work from the same manifolds and tables.
    std::shared_ptr<qntavrel::Tavrel3Part> part;
    Array<double, 2> vtxDbl, edgDbl, facDbl, parVtxDbl, parEdgDbl;
    Array<int, 2> vtxInt, edgInt, facInt, parVtxInt, parEdgInt;
    std::vector<std::shared_ptr<TavrelCurve3>> curves;
    std::vector<std::shared_ptr<TavrelSurf>> surfaces;
    std::vector<std::shared_ptr<GeomMfd>> joined;
    std::unique_ptr<Rows31> rows;
    std::vector<std::unique_ptr<MfdWs>> boxes;
    // t55 and t32 hold the ten exchange tables and differ only in the face table; r31 holds the
    // eight row tables. They are global references, since they are used across many calls.
    jobjectArray t55 = nullptr, t32 = nullptr, r31 = nullptr;
    jobjectArray jCurves = nullptr, jSurfaces = nullptr, jJoined = nullptr;

    explicit Data(std::shared_ptr<qntavrel::Tavrel3Part> p) : part(std::move(p)) {
        part->getVtxDbl(vtxDbl);
        part->getVtxInt(vtxInt, true);
        part->getEdgDbl(edgDbl);
        part->getEdgInt(edgInt, true);
        part->getFacDbl(facDbl);
        part->getFacInt(facInt, true);
        part->getParVtxDbl(parVtxDbl);
        part->getParVtxInt(parVtxInt);
        part->getParEdgDbl(parEdgDbl);
        part->getParEdgInt(parEdgInt);
        part->getCurves(curves);
        part->getSurfaces(surfaces);
        // Curves first, then surfaces: surface s sits at curves.size() + s. Both Rows31 and the
        // shifted face table below count on this order.
        joined.assign(curves.begin(), curves.end());
        joined.insert(joined.end(), surfaces.begin(), surfaces.end());
        rows = std::make_unique<Rows31>(*part, static_cast<int>(curves.size()));
        // The joined list needs face tables whose surface index is moved past the curves; with 12
        // curves, surface 3 becomes 15. The shift is made on a copy because facInt itself goes
        // with the separate lists.
        Array<int, 2> shifted = facInt;
        for (std::uint64_t f = 0; f < shifted.extent(1); ++f) shifted(0, f) += static_cast<int>(curves.size());
        // The ten tables are listed in the order of bareExchange's table parameters, double and
        // int tables alternating.
        auto tables = [&](const Array<int, 2>& faces) {
            return objects({toJavaNew(env, vtxDbl), toJavaNew(env, vtxInt), toJavaNew(env, edgDbl),
                            toJavaNew(env, edgInt), toJavaNew(env, facDbl), toJavaNew(env, faces),
                            toJavaNew(env, parVtxDbl), toJavaNew(env, parVtxInt), toJavaNew(env, parEdgDbl),
                            toJavaNew(env, parEdgInt)});
        };
        t55 = tables(facInt);
        t32 = tables(shifted);
        // Same order as the parameters of bareRows. The second entry, the domains, is null, and
        // bareRows reads that as zero domains.
        r31 = objects({javaRows(rows->vtx), nullptr, javaRows(rows->edgeVtx), javaRows(rows->edgePar),
                       javaRows(rows->edgeCurve), javaRows(rows->face), javaRows(rows->inc), javaRows(rows->extra)});
        jCurves = manifoldArray(curves, boxes);
        jSurfaces = manifoldArray(surfaces, boxes);
        jJoined = manifoldArray(joined, boxes);
        check();
    }
};

// Made on first use, once the VM runs, and kept to the end of the process.
Data& cube() {
    // Held by pointer and never deleted, so no destructor of the boxes runs at process exit, when
    // the VM may no longer be usable.
    static Data* d = new Data(std::make_shared<qntavrel::Tavrel3Part>(
        qntavrel::makeBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(1, 1, 1))));
    return *d;
}

Data& grid() {
    static Data* d = new Data(cubegrid::makePart(kGrid));
    return *d;
}

using DataOf = Data& (*)();

// The part the bare natives work on, set by each peer benchmark before timing.
const Data* current = nullptr;

// A Java matrix copied into a rank-2 Array with Get<T>ArrayRegion, row by row.
template <class T>
void copyTable(JNIEnv* e, jobjectArray a, Array<T, 2>& out, std::vector<T>& buf) {
    // A null matrix becomes a 0 by 0 table. The column count is taken from row 0, so the other
    // rows must be at least that long or the region read raises a Java exception.
    const jsize p = a ? e->GetArrayLength(a) : 0;
    jsize q = 0;
    if (p > 0) {
        jarray r0 = static_cast<jarray>(e->GetObjectArrayElement(a, 0));
        q = e->GetArrayLength(r0);
        e->DeleteLocalRef(r0);
    }
    out.resize(p, q);
    // The caller passes the buffer in, so its capacity carries over from one table to the next.
    buf.resize(static_cast<std::size_t>(q));
    for (jsize i = 0; i < p; ++i) {
        auto row = static_cast<typename qnjni::JPrim<T>::ArrayType>(e->GetObjectArrayElement(a, i));
        qnjni::JPrim<T>::getRegion(e, row, 0, q, buf.data());
        // Dropped inside the loop because JNI guarantees room for only 16 local references in a
        // native call.
        e->DeleteLocalRef(row);
        // The values go through buf, which is contiguous, and are then placed by index, so nothing
        // here depends on how Array orders its storage.
        for (jsize k = 0; k < q; ++k) out(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(k)) = buf[static_cast<std::size_t>(k)];
    }
}

// A Java matrix copied into native rows with Get<T>ArrayRegion.
template <class T>
std::vector<std::vector<T>> copyRows(JNIEnv* e, jobjectArray a) {
    std::vector<std::vector<T>> out;
    const jsize p = a ? e->GetArrayLength(a) : 0;
    for (jsize i = 0; i < p; ++i) {
        auto row = static_cast<typename qnjni::JPrim<T>::ArrayType>(e->GetObjectArrayElement(a, i));
        // Rows keep their own lengths here, unlike in copyTable. A null matrix yields no rows at
        // all, and an empty row stays an empty vector.
        std::vector<T>& r = out.emplace_back(static_cast<std::size_t>(e->GetArrayLength(row)));
        qnjni::JPrim<T>::getRegion(e, row, 0, static_cast<jsize>(r.size()), r.data());
        e->DeleteLocalRef(row);
    }
    return out;
}

// Only the tables cross from Java. The manifold lists are taken from current, which must be set
// before the call. Layout 55 takes separate curve and surface lists; any other value takes the
// joined list, and the face table must be numbered to match.
jint JNICALL bareExchange(JNIEnv* e, jclass, jint layout, jobjectArray vd, jobjectArray vi, jobjectArray ed,
                          jobjectArray ei, jobjectArray fd, jobjectArray fi, jobjectArray pvd, jobjectArray pvi,
                          jobjectArray ped, jobjectArray pei) {
    Array<double, 2> vtxDbl, edgDbl, facDbl, parVtxDbl, parEdgDbl;
    Array<int, 2> vtxInt, edgInt, facInt, parVtxInt, parEdgInt;
    // One buffer per element type serves five tables each, which is why the calls are grouped by
    // type and not in parameter order.
    std::vector<double> db;
    std::vector<int> ib;
    copyTable(e, vd, vtxDbl, db);
    copyTable(e, ed, edgDbl, db);
    copyTable(e, fd, facDbl, db);
    copyTable(e, pvd, parVtxDbl, db);
    copyTable(e, ped, parEdgDbl, db);
    copyTable(e, vi, vtxInt, ib);
    copyTable(e, ei, edgInt, ib);
    copyTable(e, fi, facInt, ib);
    copyTable(e, pvi, parVtxInt, ib);
    copyTable(e, pei, parEdgInt, ib);
    qnbase::Prop prop;
    const std::vector<std::shared_ptr<TavrelCurve2>> none;
    const auto part =
        layout == 55
            ? qngeom::GeomPrim::createTavrel3Part55(3, true, vtxDbl, vtxInt, edgDbl, edgInt, facDbl, facInt, parVtxDbl,
                                                    parVtxInt, parEdgDbl, parEdgInt, current->curves,
                                                    current->surfaces, none, prop)
            : qngeom::GeomPrim::createTavrel3Part32(3, true, vtxDbl, vtxInt, edgDbl, edgInt, facDbl, facInt, parVtxDbl,
                                                    parVtxInt, parEdgDbl, parEdgInt, current->joined, none, prop);
    // The part is a local, so it is released on return; the face count gives the caller a result
    // to consume.
    return part->getNumFac();
}

// The row counterpart of bareExchange: it copies the Java rows, builds the part on current->joined
// and returns its face count.
jint JNICALL bareRows(JNIEnv* e, jclass, jobjectArray v, jintArray n, jobjectArray ev, jobjectArray ep,
                      jobjectArray ec, jobjectArray f, jobjectArray i, jobjectArray q) {
    const auto vtx = copyRows<double>(e, v), edgePar = copyRows<double>(e, ep);
    const auto edgeVtx = copyRows<int>(e, ev), edgeCurve = copyRows<int>(e, ec), face = copyRows<int>(e, f),
               inc = copyRows<int>(e, i), extra = copyRows<int>(e, q);
    // Without a domain array the vector is empty and the creator gets a count of 0; the region
    // copy is then skipped, as it needs a real array.
    std::vector<int> domains(n ? static_cast<std::size_t>(e->GetArrayLength(n)) : 0);
    if (n) e->GetIntArrayRegion(n, 0, static_cast<jsize>(domains.size()), domains.data());
    // These pointer lists refer into the copied rows above, which stay alive until the creator has
    // returned.
    const auto V = rowPointers(vtx), T = rowPointers(edgePar);
    const auto E = rowPointers(edgeVtx), C = rowPointers(edgeCurve), F = rowPointers(face), I = rowPointers(inc),
               Q = rowPointers(extra);
    // The column count comes from the first row, with 0 for a matrix that had no rows.
    auto cols = [](const auto& rows) { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); };
    const std::vector<std::shared_ptr<TavrelCurve2>> none;
    const auto part = qngeom::GeomPrim::createTavrel3Part31(
        3, true, V.data(), cols(vtx), domains.data(), static_cast<int>(domains.size()), E.data(), cols(edgeVtx),
        T.data(), cols(edgePar), C.data(), cols(edgeCurve), F.data(), cols(face), I.data(), cols(inc), Q.data(),
        cols(extra), none, current->joined, 1e-10);
    return part->getNumFac();
}

// A table into new Java rows with New<T>Array and Set<T>ArrayRegion.
template <class T>
jsize newRows(JNIEnv* e, const Array<T, 2>& a, std::vector<T>& buf) {
    // Builds the whole Java matrix and then lets go of it, so the caller gets only the column
    // count. The arrays are left to the garbage collector.
    const jsize p = static_cast<jsize>(a.extent(0)), q = static_cast<jsize>(a.extent(1));
    jclass c = e->FindClass(std::is_same_v<T, double> ? "[D" : "[I");
    jobjectArray out = e->NewObjectArray(p, c, nullptr);
    e->DeleteLocalRef(c);
    buf.resize(static_cast<std::size_t>(q));
    for (jsize i = 0; i < p; ++i) {
        for (jsize k = 0; k < q; ++k) buf[static_cast<std::size_t>(k)] = a(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(k));
        auto row = qnjni::JPrim<T>::newArray(e, q);
        qnjni::JPrim<T>::setRegion(e, row, 0, q, buf.data());
        e->SetObjectArrayElement(out, i, row);
        // The outer array now holds the row, so the local reference is no longer needed; keeping
        // one per row would pile up over ten tables.
        e->DeleteLocalRef(row);
    }
    e->DeleteLocalRef(out);
    return q;
}

// Calls the getters with the same flags that Data uses. The two arrays and two buffers are reused
// from table to table, and each comma makes sure the getter has filled its array before newRows
// reads it. The result is the sum of the column counts.
jint JNICALL bareRead(JNIEnv* e, jclass) {
    const qntavrel::Tavrel3Part& p = *current->part;
    Array<double, 2> d;
    Array<int, 2> i;
    std::vector<double> db;
    std::vector<int> ib;
    jint n = 0;
    p.getVtxDbl(d), n += newRows(e, d, db);
    p.getVtxInt(i, true), n += newRows(e, i, ib);
    p.getEdgDbl(d), n += newRows(e, d, db);
    p.getEdgInt(i, true), n += newRows(e, i, ib);
    p.getFacDbl(d), n += newRows(e, d, db);
    p.getFacInt(i, true), n += newRows(e, i, ib);
    p.getParVtxDbl(d), n += newRows(e, d, db);
    p.getParVtxInt(i), n += newRows(e, i, ib);
    p.getParEdgDbl(d), n += newRows(e, d, db);
    p.getParEdgInt(i), n += newRows(e, i, ib);
    return n;
}

using GeomWs = tvbench::Ws<Geom>;
using PropWs = tvbench::Ws<qnbase::Prop>;

// The method lookup and the boxes are made before the loop, so only the Java call is timed. The
// same box, out, is passed on every iteration.
void part55Ours(benchmark::State& state, DataOf data) {
    Data& d = data();
    tvbench::Ws<> out;
    PropWs prop(std::make_shared<qnbase::Prop>());
    jmethodID m = method("part55", "(Lcom/tavrel/nativejni/CPointer;[Ljava/lang/Object;[Lcom/tavrel/nativejni/"
                                   "CPointer;[Lcom/tavrel/nativejni/CPointer;Lcom/tavrel/nativejni/CPointer;)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, out.p, d.t55, d.jCurves, d.jSurfaces, prop.p);
    check();
}

void part32Ours(benchmark::State& state, DataOf data) {
    Data& d = data();
    tvbench::Ws<> out;
    PropWs prop(std::make_shared<qnbase::Prop>());
    jmethodID m = method("part32", "(Lcom/tavrel/nativejni/CPointer;[Ljava/lang/Object;[Lcom/tavrel/nativejni/"
                                   "CPointer;Lcom/tavrel/nativejni/CPointer;)V");
    // t32 must go with the joined list and t55 with the two separate ones; crossing them would
    // make the face table point at the wrong manifolds.
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, out.p, d.t32, d.jJoined, prop.p);
    check();
}

// Shared peer of the two exchange layouts. The bare native dereferences current without a test, so
// it is set before the first call and cleared only after the last.
void exchangePeer(benchmark::State& state, DataOf data, int layout) {
    Data& d = data();
    current = &d;
    jmethodID m = method("exchangeBare", "(I[Ljava/lang/Object;)I");
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, layout, layout == 55 ? d.t55 : d.t32));
    check();
    current = nullptr;
}

void part31Ours(benchmark::State& state, DataOf data) {
    Data& d = data();
    tvbench::Ws<> out;
    jmethodID m = method("part31", "(Lcom/tavrel/nativejni/CPointer;[Ljava/lang/Object;[Lcom/tavrel/nativejni/"
                                   "CPointer;)V");
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, out.p, d.r31, d.jJoined);
    check();
}

void part31Peer(benchmark::State& state, DataOf data) {
    Data& d = data();
    current = &d;
    jmethodID m = method("rowsBare", "([Ljava/lang/Object;)I");
    // Only the row tables are passed; the manifolds that part31Ours hands over as jJoined are read
    // natively from current->joined.
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, d.r31));
    check();
    current = nullptr;
}

void readOurs(benchmark::State& state, DataOf data) {
    Data& d = data();
    // Boxes the very part that readPeer reaches through current, so both sides read identical
    // tables.
    GeomWs ws(d.part);
    jmethodID m = method("read", "(Lcom/tavrel/nativejni/CPointer;)I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p));
    check();
}

void readPeer(benchmark::State& state, DataOf data) {
    Data& d = data();
    current = &d;
    jmethodID m = method("readBare", "()I");
    for (auto _ : state) benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m));
    check();
    current = nullptr;
}

// params must have two rows and normals three, each at least as long as faces. The normals are
// written into the caller's existing rows, so no Java array is created here.
void JNICALL bareFaceNormal(JNIEnv* e, jclass, jintArray faces, jobjectArray params, jobjectArray normals) {
    const jsize n = e->GetArrayLength(faces);
    std::vector<int> f(static_cast<std::size_t>(n));
    e->GetIntArrayRegion(faces, 0, n, f.data());
    Array<double, 2> p(2, n);
    // One scratch row of n values serves both directions, first for the two parameter rows and
    // then for the three normal rows.
    std::vector<double> row(static_cast<std::size_t>(n));
    for (jsize i = 0; i < 2; ++i) {
        auto r = static_cast<jdoubleArray>(e->GetObjectArrayElement(params, i));
        e->GetDoubleArrayRegion(r, 0, n, row.data());
        e->DeleteLocalRef(r);
        for (jsize k = 0; k < n; ++k)
            p(static_cast<std::size_t>(i), static_cast<std::size_t>(k)) = row[static_cast<std::size_t>(k)];
    }
    Array<double, 2> out;
    // evalNormal fills out, which starts empty; its three rows with one column per face are read
    // back below.
    current->part->evalNormal(f, p, out);
    for (jsize i = 0; i < 3; ++i) {
        for (jsize k = 0; k < n; ++k)
            row[static_cast<std::size_t>(k)] = out(static_cast<std::size_t>(i), static_cast<std::size_t>(k));
        auto r = static_cast<jdoubleArray>(e->GetObjectArrayElement(normals, i));
        e->SetDoubleArrayRegion(r, 0, n, row.data());
        e->DeleteLocalRef(r);
    }
}

// The grid's faces, the centres of their parameter boxes (2 rows) and 3 rows for the normals,
// as global references.
struct NormalInputs {
    jintArray faces;
    jobjectArray params;
    jobjectArray normals;

    explicit NormalInputs(const qntavrel::Tavrel3Part& g) {
        const int n = g.getNumFac();
        std::vector<int> f(static_cast<std::size_t>(n));
        std::vector<double> u(f.size()), v(f.size());
        Array<double, 2> box;
        for (int i = 0; i < n; ++i) {
            f[static_cast<std::size_t>(i)] = i;
            g.getFacParBox(box, i);
            // The box's first index picks the lower or upper end and the second picks u or v, so
            // this is the midpoint: ends 0 and 1 give 0.5.
            u[static_cast<std::size_t>(i)] = 0.5 * (box(0, 0) + box(1, 0));
            v[static_cast<std::size_t>(i)] = 0.5 * (box(0, 1) + box(1, 1));
        }
        faces = global(tvbench::newArray(env, f));
        params = global(
            tvbench::rowArray(env, 2, "[D", [&](jsize i) { return tvbench::newArray(env, i == 0 ? u : v); }));
        // The rows are allocated at full length up front because the natives only write into them.
        const std::vector<double> zeros(f.size());
        normals = global(tvbench::rowArray(env, 3, "[D", [&](jsize) { return tvbench::newArray(env, zeros); }));
    }
    // The destructor deletes the global references, so a copy would delete them a second time.
    NormalInputs(const NormalInputs&) = delete;
    NormalInputs& operator=(const NormalInputs&) = delete;
    ~NormalInputs() {
        env->DeleteGlobalRef(normals);
        env->DeleteGlobalRef(params);
        env->DeleteGlobalRef(faces);
    }
};

void FaceNormalGrid_ours(benchmark::State& state) {
    Data& d = grid();
    GeomWs ws(d.part);
    const NormalInputs in(*d.part);
    jmethodID m = method("faceNormal", "(Lcom/tavrel/nativejni/CPointer;[I[[D[[D)I");
    // One call outside the loop, so that costs met only the first time do not enter the
    // measurement.
    benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, in.faces, in.params, in.normals));
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p, in.faces, in.params, in.normals));
    check();
}
BENCHMARK(FaceNormalGrid_ours)->Name("FaceNormalGrid/ours")->Unit(benchmark::kMillisecond);

void FaceNormalGrid_peer(benchmark::State& state) {
    Data& d = grid();
    current = &d;
    // Declared before the calls and destroyed at the end of the function, so its global references
    // remain valid for every iteration.
    const NormalInputs in(*d.part);
    jmethodID m = method("faceNormalBare", "([I[[D[[D)I");
    benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, in.faces, in.params, in.normals));
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, in.faces, in.params, in.normals));
    check();
    current = nullptr;
}
BENCHMARK(FaceNormalGrid_peer)->Name("FaceNormalGrid/peer")->Unit(benchmark::kMillisecond);

// Registers four benchmarks per name; Part55 gives Part55Grid/ours, Part55Grid/peer,
// Part55Cube/ours and Part55Cube/peer. The unit argument applies to the grid only, the cube being
// reported in nanoseconds. Passing &grid or &cube hands over the function, not the data:
// registration happens during static initialization, before there is a VM, and the data is made
// when a benchmark calls it.
#define QN_BENCH_PAIR(name, ours, peer, unit)                                                        \
    BENCHMARK_CAPTURE(ours, name##Grid_ours, &grid)->Name(#name "Grid/ours")->Unit(unit);           \
    BENCHMARK_CAPTURE(peer, name##Grid_peer, &grid)->Name(#name "Grid/peer")->Unit(unit);           \
    BENCHMARK_CAPTURE(ours, name##Cube_ours, &cube)->Name(#name "Cube/ours")->Unit(benchmark::kNanosecond); \
    BENCHMARK_CAPTURE(peer, name##Cube_peer, &cube)->Name(#name "Cube/peer")->Unit(benchmark::kNanosecond);

// The macro supplies just the data function, so these wrappers fix the layout number.
void part55Peer(benchmark::State& state, DataOf data) { exchangePeer(state, data, 55); }
void part32Peer(benchmark::State& state, DataOf data) { exchangePeer(state, data, 32); }

QN_BENCH_PAIR(Part31, part31Ours, part31Peer, benchmark::kMillisecond)
QN_BENCH_PAIR(Part32, part32Ours, part32Peer, benchmark::kMillisecond)
QN_BENCH_PAIR(Part55, part55Ours, part55Peer, benchmark::kMillisecond)
QN_BENCH_PAIR(Read3, readOurs, readPeer, benchmark::kMillisecond)

bool startVm() {
    // Each descriptor has to mirror the C++ parameter list and the Java declaration: for
    // bareExchange an int, then five pairs of double and int matrices, returning an int. JNI does
    // not check the C++ side, so a change to a function must be repeated here and in the Java
    // class.
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareExchange", "(I[[D[[I[[D[[I[[D[[I[[D[[I[[D[[I)I", bareExchange),
        tvbench::native("bareRows", "([[D[I[[I[[D[[I[[I[[I[[I)I", bareRows),
        tvbench::native("bareRead", "()I", bareRead),
        tvbench::native("bareFaceNormal", "([I[[D[[D)V", bareFaceNormal),
    };
    if (!tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/Geom3JniBench", natives))
        return false;
    // Runs before startup is reported as successful, and so ahead of the parts that the benchmarks
    // build on first use.
    initializeTavrelGeom();
    // A Java exception still pending at this point counts as a failed start.
    return !env->ExceptionCheck();
}

}  // namespace

int main(int argc, char** argv) { return tvbench::runInJavaVm(argc, argv, startVm); }
