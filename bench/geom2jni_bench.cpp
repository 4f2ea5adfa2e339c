// The Geom2 and Geom classes of tvjni against bare JNI, in a Java VM created by this program,
// with the loops on the Java side (Geom2JniBench.java), on the unit square and on the 316 x 316
// grid of unit squares (about 10^5 domains). Part31 and Part32: createGeom2Part31 of the row
// tables and createGeom2Part32 of the exchange tables, each with the curves' boxes (the box
// freed again by cleanupWS), against a bare native that copies the same Java arrays with
// Get<T>ArrayRegion (and each curve box's peer) and builds the Tavrel2Part in C++ from the
// same Part2Table. Read2: the four getters of the exchange tables against a bare native that
// copies the same tables, taken from the part before timing, into new Java rows. EdgeDeriv and
// EdgeProject, on the circle of radius 2 as one closed edge: edgeDeriv of order 2 at 10^5
// parameters into a double[2][10^5][3], and edgeProject of 10^5 points given as
// double[2][10^5][1]; against a bare native that copies the same Java arrays in with
// Get<T>ArrayRegion, runs the native edgeEval or edgeProject loop on the same circle and copies
// the results out with Set<T>ArrayRegion, without any check. Each of these makes one call before
// timing.
#include <jni.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <type_traits>
#include <vector>

#include "array.h"
#include "bench_ratio.h"
#include "benchvm.h"
#include "geom2.h"
#include "geommfd.h"
#include "prop.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "wsbox.h"

namespace {

using qntavrel::Part2Table;
using qntavrel::Tavrel2Part;
using qnvec::DVec2;
using tvbench::bench;
using tvbench::check;
using tvbench::env;
using tvbench::global;
using tvbench::method;

// 316 squares a side make 99856 domains, 100489 vertices and 2 * 316 * 317 = 200344 edges, so
// loops over the edges here must not let local references pile up.
constexpr int kGrid = 316;

// The n x n grid of unit squares: vertex (i, j) at index j (n + 1) + i, cell (i, j) domain
// j n + i + 1; the horizontal edges row by row from (i, j) to (i + 1, j), then the vertical
// ones column by column from (i, j) to (i, j + 1), each on a line of its own over [0, 1].
Part2Table gridTable(int n) {
    // For n = 2 the horizontal edge from (0, 1) to (1, 1) runs from vertex 3 to vertex 4 with
    // domain 3 up and 1 down; the vertical edge from (1, 0) to (1, 1) runs from vertex 1 to vertex
    // 4 with domain 1 up and 2 down. Up is thus the side to the left of the edge's direction, and
    // 0 stands for the outside.
    Part2Table t;
    t.type = 2;
    t.numDomains = n * n;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            t.vertices.push_back({DVec2(i, j)});
    // Reads the two end points out of t.vertices, so the vertices must be complete before the
    // first call.
    auto edge = [&](int s, int e, int up, int down) {
        Part2Table::Edge out;
        out.start = s, out.end = e, out.up = up, out.down = down;
        const DVec2 a = t.vertices[static_cast<std::size_t>(s)].point,
                    b = t.vertices[static_cast<std::size_t>(e)].point;
        // The direction is the full difference b - a and not a unit vector, so that parameter 0
        // falls on the start vertex and parameter 1 on the end vertex.
        out.curve = std::make_shared<qntavrel::TavrelLine2>(a, b - a, 0.0, 1.0);
        t.edges.push_back(out);
    };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i)
            edge(j * (n + 1) + i, j * (n + 1) + i + 1, j < n ? j * n + i + 1 : 0,
                 j > 0 ? (j - 1) * n + i + 1 : 0);
    // The left neighbour, cell (i - 1, j), has domain j n + (i - 1) + 1 = j n + i, which is why
    // the up side has no + 1. At i = 0 and i = n the side that falls off the grid gets 0.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j < n; ++j)
            edge(j * (n + 1) + i, (j + 1) * (n + 1) + i, i > 0 ? j * n + i : 0, i < n ? j * n + i + 1 : 0);
    return t;
}

// Copies element by element through a(i, k), so the result does not depend on how Array lays out
// its storage. An extent of 0 gives no rows, or rows of length 0.
template <class T> std::vector<std::vector<T>> rowsOf(const Array<T, 2>& a) {
    std::vector<std::vector<T>> rows(a.extent(0), std::vector<T>(a.extent(1)));
    for (std::uint64_t i = 0; i < a.extent(0); ++i)
        for (std::uint64_t k = 0; k < a.extent(1); ++k)
            rows[i][k] = a(i, k);
    return rows;
}

// The result is a global reference because the fixtures keep these arrays in static objects and
// use them over many benchmark runs, longer than a local reference may be relied on.
jobjectArray javaRows(const std::vector<std::vector<double>>& rows) {
    return global(tvbench::rowArray(env, static_cast<jsize>(rows.size()), "[D", [&](jsize i) {
        return tvbench::newArray(env, rows[static_cast<std::size_t>(i)]);
    }));
}

jobjectArray javaRows(const std::vector<std::vector<int>>& rows) {
    return global(tvbench::rowArray(env, static_cast<jsize>(rows.size()), "[I", [&](jsize i) {
        return tvbench::newArray(env, rows[static_cast<std::size_t>(i)]);
    }));
}

// Set once by startVm and read by copyPeers for each curve box. It must be set before any bare
// native runs; the ID stays valid while the class CPointer is loaded.
jfieldID peerField = nullptr;

// One geometry in every form the benchmarks hand over: its table and part, its row tables and
// exchange tables as Java arrays, the boxes of its curves, and the exchange tables as rows.
struct Fixture {
    // The part is built from the member table, since t has already been moved from. This relies on
    // table being declared before part, because members are initialised in the order of their
    // declaration.
    explicit Fixture(Part2Table t) : table(std::move(t)), part(std::make_shared<Tavrel2Part>(table)) {
        Array<double, 2> vd, ed;
        Array<int, 2> vi, ei;
        part->getVtxDbl(vd);
        part->getVtxInt(vi, true);
        part->getEdgDbl(ed);
        part->getEdgInt(ei, true);
        // The four getters share one numbering: 0 vertex doubles, 1 vertex ints, 2 edge doubles, 3
        // edge ints. The slots of the other type stay empty, so the index can be used unchanged
        // with either list.
        doubles = {rowsOf(vd), {}, rowsOf(ed), {}};
        ints = {{}, rowsOf(vi), {}, rowsOf(ei)};
        const std::size_t nv = table.vertices.size(), ne = table.edges.size();
        // Two rows with one column per edge: row 0 belongs to the start vertex and row 1 to the
        // end vertex; in sides, row 0 is up and row 1 is down.
        std::vector<std::vector<double>> par(2, std::vector<double>(ne));
        std::vector<std::vector<int>> ends(2, std::vector<int>(ne)), sides(2, std::vector<int>(ne));
        std::vector<int> isol(nv), curveOf(ne);
        // An isolated vertex gives the domain it lies in; any other vertex gives 0.
        for (std::size_t v = 0; v < nv; ++v)
            isol[v] = table.vertices[v].isolated ? table.vertices[v].domain : 0;
        for (std::size_t k = 0; k < ne; ++k) {
            const Part2Table::Edge& e = table.edges[k];
            ends[0][k] = e.start;
            ends[1][k] = e.end;
            // The parameters are ordered by the edge's direction and not by size: an edge over [0,
            // 1] gives 0, 1 when its sense is positive and 1, 0 otherwise, so row 0 holds the
            // parameter at the start vertex.
            par[0][k] = e.sense > 0 ? e.t0 : e.t1;
            par[1][k] = e.sense > 0 ? e.t1 : e.t0;
            sides[0][k] = e.up;
            sides[1][k] = e.down;
            // The curve numbers come from the third row of the part's own edge table, so they
            // agree with the numbering the part uses for its curves.
            curveOf[k] = ei(2, k);
        }
        // From here v is the field again; the vertex loop's index of the same name has gone out of
        // scope. The row tables v, n1, e1, d1, n2, e2 come first, then the exchange tables m1, j1,
        // m2, j2. The vertex doubles serve both forms, as two separate Java arrays.
        v = javaRows(doubles[0]);
        n1 = global(tvbench::newArray(env, isol));
        e1 = javaRows(ends);
        d1 = javaRows(par);
        n2 = global(tvbench::newArray(env, curveOf));
        e2 = javaRows(sides);
        m1 = javaRows(doubles[0]);
        j1 = javaRows(ints[1]);
        m2 = javaRows(doubles[2]);
        j2 = javaRows(ints[3]);
        // The boxes follow the order of getCurves, the same part that supplied the numbers in
        // curveOf.
        std::vector<std::shared_ptr<TavrelCurve2>> curves;
        part->getCurves(curves);
        jclass cls = env->FindClass("com/tavrel/nativejni/CPointer");
        cv = global(env->NewObjectArray(static_cast<jsize>(curves.size()), cls, nullptr));
        jmethodID make = env->GetMethodID(cls, "<init>", "()V");
        for (std::size_t k = 0; k < curves.size(); ++k) {
            jobject p = env->NewObject(cls, make);
            // The box is typed on GeomMfd and not on the curve class, so the pointer is converted
            // first. The converted pointer shares ownership with the part's own.
            qnjni::createWs<GeomMfd>(env, p, std::shared_ptr<GeomMfd>(curves[k]));
            env->SetObjectArrayElement(cv, static_cast<jsize>(k), p);
            // The array element keeps the box alive from here on. Without this call one local
            // reference per curve would stay in the frame until control returned to Java.
            env->DeleteLocalRef(p);
        }
        env->DeleteLocalRef(cls);
        check();
    }
    // Not copyable, because the fields below are raw handles to global references and the pointer
    // named bare refers to a fixture by its address.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Also the source from which the bare natives build their part, see madeOfTable.
    Part2Table table;
    std::shared_ptr<Tavrel2Part> part;
    // Rows by getter number, filled before timing: slots 0 and 2 here, slots 1 and 3 in ints. The
    // bare getters return copies of them.
    std::vector<std::vector<std::vector<double>>> doubles;
    std::vector<std::vector<std::vector<int>>> ints;
    // Global references. No destructor releases them, as the two fixtures are static and serve
    // until the program ends.
    jobjectArray v, e1, d1, e2, m1, j1, m2, j2, cv;
    jintArray n1, n2;
};

// Corners run counterclockwise and edge i goes from corner i to corner (i + 1) % 4, so edge 3
// closes the loop back to corner 0. The single domain 1 then lies on the up side of each edge and
// the outside, 0, on the down side.
Part2Table squareTable() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    const DVec2 c[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const DVec2& p : c)
        t.vertices.push_back({p});
    for (int i = 0; i < 4; ++i) {
        Part2Table::Edge e;
        e.start = i, e.end = (i + 1) % 4, e.up = 1, e.down = 0;
        e.curve = std::make_shared<qntavrel::TavrelLine2>(c[i], c[(i + 1) % 4] - c[i], 0.0, 1.0);
        t.edges.push_back(e);
    }
    return t;
}

// Built on the first call, which must come after startVm: the constructor of Fixture uses env to
// create Java objects. Later calls return the same object, so its address may be kept in bare.
const Fixture& square() {
    static const Fixture f(squareTable());
    return f;
}

const Fixture& grid() {
    static const Fixture f(gridTable(kGrid));
    return f;
}

// The fixture the bare natives work on, set by each peer benchmark before timing.
const Fixture* bare = nullptr;

// The length is asked for row by row, so rows of different lengths are copied correctly; the outer
// array and its rows must not be null. The vectors are resized and not cleared, so out takes the
// shape of the Java array whatever it held before.
template <class T> void copyRows(JNIEnv* e, jobjectArray a, std::vector<std::vector<T>>& out) {
    const jsize n = e->GetArrayLength(a);
    out.resize(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        jarray row = static_cast<jarray>(e->GetObjectArrayElement(a, i));
        const jsize len = e->GetArrayLength(row);
        out[static_cast<std::size_t>(i)].resize(static_cast<std::size_t>(len));
        // The branch is chosen at compile time, since each JNI call accepts just its own element
        // type. With T = int the first branch is discarded and would not have compiled.
        if constexpr (std::is_same_v<T, double>)
            e->GetDoubleArrayRegion(static_cast<jdoubleArray>(row), 0, len,
                                    out[static_cast<std::size_t>(i)].data());
        else
            e->GetIntArrayRegion(static_cast<jintArray>(row), 0, len,
                                 out[static_cast<std::size_t>(i)].data());
        // Released inside the loop: the edge tables have few rows, but nothing here limits how
        // many rows a caller may pass.
        e->DeleteLocalRef(row);
    }
}

void copyInts(JNIEnv* e, jintArray a, std::vector<int>& out) {
    out.resize(static_cast<std::size_t>(e->GetArrayLength(a)));
    e->GetIntArrayRegion(a, 0, static_cast<jsize>(out.size()), out.data());
}

// Reads the value of the peer field out of each box and does not follow it, so the copy costs one
// object fetch and one field read per curve. The boxes must not be null.
void copyPeers(JNIEnv* e, jobjectArray a, std::vector<jlong>& out) {
    const jsize n = e->GetArrayLength(a);
    out.resize(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        jobject p = e->GetObjectArrayElement(a, i);
        out[static_cast<std::size_t>(i)] = e->GetLongField(p, peerField);
        e->DeleteLocalRef(p);
    }
}

// Needs bare to be set. The edge count is returned so that the built part has a use; the part
// itself is destroyed before the function returns, and that cost is counted in the timing too.
jint madeOfTable() {
    return std::make_shared<Tavrel2Part>(bare->table)->getNumEdg();
}

// The copied arrays do not feed the part, which comes from the table of the fixture. Their sizes
// go into the result so that the copies have a visible use.
jint JNICALL bareRows(JNIEnv* e, jclass, jobjectArray v, jintArray n1, jobjectArray e1, jobjectArray d1,
                      jintArray n2, jobjectArray e2, jobjectArray cv) {
    std::vector<std::vector<double>> vr, dr;
    std::vector<std::vector<int>> er, ud;
    std::vector<int> isol, curveOf;
    std::vector<jlong> peers;
    copyRows(e, v, vr);
    copyInts(e, n1, isol);
    copyRows(e, e1, er);
    copyRows(e, d1, dr);
    copyInts(e, n2, curveOf);
    copyRows(e, e2, ud);
    copyPeers(e, cv, peers);
    return madeOfTable() + static_cast<jint>(peers.size() + isol.size());
}

// Same scheme as bareRows for the exchange tables: copy the four tables and the peers, then build
// from the table.
jint JNICALL bareExchange(JNIEnv* e, jclass, jobjectArray m1, jobjectArray j1, jobjectArray m2,
                          jobjectArray j2, jobjectArray cv) {
    std::vector<std::vector<double>> a, c;
    std::vector<std::vector<int>> b, d;
    std::vector<jlong> peers;
    copyRows(e, m1, a);
    copyRows(e, m2, c);
    copyRows(e, j1, b);
    copyRows(e, j2, d);
    copyPeers(e, cv, peers);
    return madeOfTable() + static_cast<jint>(peers.size() + a.size());
}

// The descriptor cls must fit T: "[D" for double rows and "[I" for int rows. Rows are created
// through the caller's own e, as the result goes straight back to Java as a local reference.
template <class T> jobjectArray newRows(JNIEnv* e, const std::vector<std::vector<T>>& rows, const char* cls) {
    return tvbench::rowArray(e, static_cast<jsize>(rows.size()), cls, [&](jsize i) {
        return tvbench::newArray(e, rows[static_cast<std::size_t>(i)]);
    });
}

// The index is not checked. Slots 0 and 2 hold data; 1 and 3 would give an array with no rows.
jobjectArray JNICALL bareDoubles(JNIEnv* e, jclass, jint which) {
    return newRows(e, bare->doubles[static_cast<std::size_t>(which)], "[D");
}

jobjectArray JNICALL bareInts(JNIEnv* e, jclass, jint which) {
    return newRows(e, bare->ints[static_cast<std::size_t>(which)], "[I");
}

// Argument order is that of the fixture's row tables: the box for the result, v, n1, e1, d1, n2,
// e2, cv. A signature has to match the Java method exactly, or the lookup by name and signature
// finds nothing.
constexpr const char* kRowsSig =
    "(Lcom/tavrel/nativejni/CPointer;[[D[I[[I[[D[I[[I[Lcom/tavrel/nativejni/CPointer;)V";
// Used twice: to look up the Java method rowsBare and to register the native bareRows, so both
// must keep the same parameters and the int result.
constexpr const char* kRowsBareSig = "([[D[I[[I[[D[I[[I[Lcom/tavrel/nativejni/CPointer;)I";
// The last box is the property object that the row form does not take.
constexpr const char* kExchSig = "(Lcom/tavrel/nativejni/CPointer;[[D[[I[[D[[I[Lcom/tavrel/nativejni/"
                                 "CPointer;Lcom/tavrel/nativejni/CPointer;)V";
constexpr const char* kExchBareSig = "([[D[[I[[D[[I[Lcom/tavrel/nativejni/CPointer;)I";

// The method is looked up once before the loop, so an iteration times just the call into Java and
// what happens there. The same result box is handed over each time.
void rowsOurs(benchmark::State& state, const Fixture& f) {
    tvbench::Ws<> out;
    jmethodID m = method("rows", kRowsSig);
    for (auto _ : state)
        env->CallStaticVoidMethod(bench, m, out.p, f.v, f.n1, f.e1, f.d1, f.n2, f.e2, f.cv);
    check();
}

// The natives reach their fixture through bare, so it is set before the loop and cleared after it.
// Being a plain global, it allows one such benchmark at a time.
void rowsPeer(benchmark::State& state, const Fixture& f) {
    bare = &f;
    jmethodID m = method("rowsBare", kRowsBareSig);
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, f.v, f.n1, f.e1, f.d1, f.n2, f.e2, f.cv));
    check();
    bare = nullptr;
}

void exchangeOurs(benchmark::State& state, const Fixture& f) {
    tvbench::Ws<> out;
    // One property object serves all iterations, so its creation is not timed.
    tvbench::Ws<qnbase::Prop> prop(std::make_shared<qnbase::Prop>());
    jmethodID m = method("exchange", kExchSig);
    for (auto _ : state)
        env->CallStaticVoidMethod(bench, m, out.p, f.m1, f.j1, f.m2, f.j2, f.cv, prop.p);
    check();
}

void exchangePeer(benchmark::State& state, const Fixture& f) {
    bare = &f;
    jmethodID m = method("exchangeBare", kExchBareSig);
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, f.m1, f.j1, f.m2, f.j2, f.cv));
    check();
    bare = nullptr;
}

// The box shares the fixture's part, so no part is built here and the loop times reading alone.
// The int result gives the compiler and Java something that depends on the rows.
void readOurs(benchmark::State& state, const Fixture& f) {
    tvbench::Ws<Geom> ws(f.part);
    jmethodID m = method("read", "(Lcom/tavrel/nativejni/CPointer;)I");
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m, ws.p));
    check();
}

void readPeer(benchmark::State& state, const Fixture& f) {
    bare = &f;
    jmethodID m = method("readBare", "()I");
    for (auto _ : state)
        benchmark::DoNotOptimize(env->CallStaticIntMethod(bench, m));
    check();
    bare = nullptr;
}

// FIXTURE is the name of a function and is called inside the benchmark body. Registration happens
// during static initialisation, before main and before there is a Java VM, so the fixture must not
// be built there. Built in the body ahead of the loop, it also stays out of the timing.
#define TV_GEOM2_PAIR(NAME, OURS, PEER, FIXTURE, UNIT)                                                       \
    void NAME##_ours(benchmark::State& state) {                                                              \
        OURS(state, FIXTURE());                                                                              \
    }                                                                                                        \
    BENCHMARK(NAME##_ours)->Name(#NAME "/ours")->Unit(UNIT);                                                 \
    void NAME##_peer(benchmark::State& state) {                                                              \
        PEER(state, FIXTURE());                                                                              \
    }                                                                                                        \
    BENCHMARK(NAME##_peer)->Name(#NAME "/peer")->Unit(UNIT);

// Both members of a pair get the same fixture and unit, so that their times compare directly.
TV_GEOM2_PAIR(Part31Grid, rowsOurs, rowsPeer, grid, benchmark::kMillisecond)
TV_GEOM2_PAIR(Part32Grid, exchangeOurs, exchangePeer, grid, benchmark::kMillisecond)
TV_GEOM2_PAIR(Read2Grid, readOurs, readPeer, grid, benchmark::kMillisecond)
TV_GEOM2_PAIR(Part31Square, rowsOurs, rowsPeer, square, benchmark::kNanosecond)
TV_GEOM2_PAIR(Part32Square, exchangeOurs, exchangePeer, square, benchmark::kNanosecond)
TV_GEOM2_PAIR(Read2Square, readOurs, readPeer, square, benchmark::kNanosecond)

constexpr jsize kPoints = 100000;
// Order 2 means three values per point and coordinate: the position, the first and the second
// derivative. Hence the arrays of length kOrder + 1.
constexpr int kOrder = 2;

// The edge starts and ends at vertex 0. The vertex (2, 0) is the circle's point at parameter 0,
// centre plus 2 times (1, 0), and the range of 2 pi leads back to it. The curve runs
// counterclockwise, so the inside, domain 1, is on the up side.
std::shared_ptr<qntavrel::Tavrel2Part> makeCircle() {
    qntavrel::Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{2, 0}}};
    qntavrel::Part2Table::Edge e;
    e.start = 0, e.end = 0, e.t0 = 0.0, e.t1 = 2 * std::numbers::pi, e.up = 1, e.down = 0;
    e.curve = std::make_shared<qntavrel::TavrelCircle2>(qnvec::DVec2(0, 0), qnvec::DVec2(1, 0), qnvec::DVec2(0, 1), 2.0);
    t.edges.push_back(e);
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

// Shared by the boxed calls and the bare natives, so both evaluate the very same part.
const std::shared_ptr<qntavrel::Tavrel2Part>& circle() {
    static const std::shared_ptr<qntavrel::Tavrel2Part> c = makeCircle();
    return c;
}

// Expects params to be at least as long as edges, which sets n, and out to have the shape
// [2][n][order + 1].
void JNICALL bareEdgeDeriv(JNIEnv* e, jclass, jintArray edges, jdoubleArray params, jint order, jobjectArray out) {
    const jsize n = e->GetArrayLength(edges);
    std::vector<int> ix(static_cast<std::size_t>(n));
    std::vector<double> t(static_cast<std::size_t>(n));
    e->GetIntArrayRegion(edges, 0, n, ix.data());
    e->GetDoubleArrayRegion(params, 0, n, t.data());
    // Four slots per point whatever the order, because edgeEval takes four output pointers. Point
    // 2 uses d[8] to d[11]: the position and the derivatives 1 to 3.
    std::vector<qnvec::DVec2> d(4 * static_cast<std::size_t>(n));
    const Geom2& g = *circle();
    for (jsize i = 0; i < n; ++i) {
        qnvec::DVec2* p = &d[4 * static_cast<std::size_t>(i)];
        g.edgeEval(ix[static_cast<std::size_t>(i)], t[static_cast<std::size_t>(i)], order, p, p + 1, p + 2, p + 3);
    }
    // For order 2 this is 3. The buffer of four doubles and the four slots per point set the
    // limit: order may be 3 at most.
    const jsize layers = order + 1;
    double buf[4];
    for (jsize c = 0; c < 2; ++c) {
        auto mid = static_cast<jobjectArray>(e->GetObjectArrayElement(out, c));
        for (jsize i = 0; i < n; ++i) {
            // Turns the layout round: d runs by point, derivative, coordinate, while the Java
            // array runs by coordinate, point, derivative. For c = 1, i = 2, l = 1 the value is
            // the y component of d[9].
            for (jsize l = 0; l < layers; ++l) buf[l] = d[4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(l)][c];
            jobject row = e->GetObjectArrayElement(mid, i);
            e->SetDoubleArrayRegion(static_cast<jdoubleArray>(row), 0, layers, buf);
            // The row references are dropped one at a time; otherwise 2 * 10^5 of them would
            // gather during a single call.
            e->DeleteLocalRef(row);
        }
        e->DeleteLocalRef(mid);
    }
}

// The number of points is the length of the first coordinate's layer; the second layer must be as
// long, and each innermost array must hold one value.
void JNICALL bareEdgeProject(JNIEnv* e, jclass, jobjectArray points, jdoubleArray params, jdoubleArray dists) {
    auto first = static_cast<jobjectArray>(e->GetObjectArrayElement(points, 0));
    const jsize n = e->GetArrayLength(first);
    e->DeleteLocalRef(first);
    std::vector<qnvec::DVec2> x(static_cast<std::size_t>(n));
    for (jsize c = 0; c < 2; ++c) {
        auto mid = static_cast<jobjectArray>(e->GetObjectArrayElement(points, c));
        for (jsize i = 0; i < n; ++i) {
            jobject row = e->GetObjectArrayElement(mid, i);
            // Writes the single double straight into component c of point i, so a point is
            // complete after both passes of the outer loop.
            e->GetDoubleArrayRegion(static_cast<jdoubleArray>(row), 0, 1, &x[static_cast<std::size_t>(i)][c]);
            e->DeleteLocalRef(row);
        }
        e->DeleteLocalRef(mid);
    }
    std::vector<double> t(static_cast<std::size_t>(n)), dist(static_cast<std::size_t>(n));
    // Edge 0 is the circle, the one edge of the part. All points go in with one call, and the
    // results return in two bulk copies.
    circle()->edgeProject(0, n, x.data(), t.data(), dist.data());
    e->SetDoubleArrayRegion(params, 0, n, t.data());
    e->SetDoubleArrayRegion(dists, 0, n, dist.data());
}

// A new double[a][b][c] of zeros (global reference).
jobjectArray cube(jsize a, jsize b, jsize c) {
    // Only the outermost array gets a global reference; it keeps the inner arrays reachable. The
    // innermost ones need no filling, since Java sets new arrays to zero.
    return global(tvbench::rowArray(env, a, "[[D", [&](jsize) {
        return tvbench::rowArray(env, b, "[D", [&](jsize) { return env->NewDoubleArray(c); });
    }));
}

// The Java side of the input, built once and shared by the four edge benchmarks, which read it and
// write to arrays of their own.
struct Inputs {
    jintArray edges;
    jdoubleArray params;
    jobjectArray points;
    Inputs() {
        std::vector<int> e(kPoints, 0);
        std::vector<double> t(kPoints);
        // Midpoints of 10^5 equal steps. The first is about 3.14e-5 and the last lies as far below
        // 2 pi, so no parameter hits the point where the circle closes.
        for (jsize i = 0; i < kPoints; ++i) t[static_cast<std::size_t>(i)] = 2 * std::numbers::pi * (i + 0.5) / kPoints;
        edges = global(tvbench::newArray(env, e));
        params = global(tvbench::newArray(env, t));
        points = cube(2, kPoints, 1);
        // Points at radii from 1 to 3 about the circle, at the angles t.
        for (jsize c = 0; c < 2; ++c) {
            // Each pass fills one coordinate. The angle and radius depend on i alone, so the
            // second pass finds the same point as the first.
            auto mid = static_cast<jobjectArray>(env->GetObjectArrayElement(points, c));
            for (jsize i = 0; i < kPoints; ++i) {
                // The radius repeats every 101 points: i = 0 gives 1, i = 50 gives 2, which is on
                // the circle, i = 100 gives 3, and i = 101 gives 1 again. Points thus lie inside,
                // on and outside the curve.
                const double a = t[static_cast<std::size_t>(i)], r = 1.0 + 2.0 * (i % 101) / 100.0;
                const double v = r * (c == 0 ? std::cos(a) : std::sin(a));
                auto row = static_cast<jdoubleArray>(env->GetObjectArrayElement(mid, i));
                env->SetDoubleArrayRegion(row, 0, 1, &v);
                env->DeleteLocalRef(row);
            }
            env->DeleteLocalRef(mid);
        }
        check();
    }
    ~Inputs() {
        env->DeleteGlobalRef(points);
        env->DeleteGlobalRef(params);
        env->DeleteGlobalRef(edges);
    }
};

// Like the fixtures, this needs the Java VM, so the first call has to come from a benchmark body.
const Inputs& inputs() {
    static const Inputs in;
    return in;
}

void EdgeDerivCircle_ours(benchmark::State& state) {
    const Inputs& in = inputs();
    // The braces matter: with round brackets this line would declare a function and not an object.
    tvbench::Ws<Geom> ws{std::shared_ptr<Geom>(circle())};
    // Allocated before the loop and overwritten by each call, so the timing holds no allocation of
    // the result.
    jobjectArray out = cube(2, kPoints, kOrder + 1);
    jmethodID m = method("edgeDeriv", "(Lcom/tavrel/nativejni/CPointer;[I[DI[[[D)V");
    // The untimed call, with the same arguments as the timed ones.
    env->CallStaticVoidMethod(bench, m, ws.p, in.edges, in.params, kOrder, out);
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, ws.p, in.edges, in.params, kOrder, out);
    check();
    // The benchmark library may run this function several times while it settles the number of
    // iterations, and each run makes a new cube, so it has to be released here.
    env->DeleteGlobalRef(out);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(EdgeDerivCircle_ours)->Name("EdgeDerivCircle/ours")->Unit(benchmark::kMillisecond);

void EdgeDerivCircle_peer(benchmark::State& state) {
    const Inputs& in = inputs();
    jobjectArray out = cube(2, kPoints, kOrder + 1);
    jmethodID m = method("edgeDerivBare", "([I[DI[[[D)V");
    env->CallStaticVoidMethod(bench, m, in.edges, in.params, kOrder, out);
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, in.edges, in.params, kOrder, out);
    check();
    env->DeleteGlobalRef(out);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(EdgeDerivCircle_peer)->Name("EdgeDerivCircle/peer")->Unit(benchmark::kMillisecond);

void EdgeProjectCircle_ours(benchmark::State& state) {
    const Inputs& in = inputs();
    tvbench::Ws<Geom> ws{std::shared_ptr<Geom>(circle())};
    // Outputs of the projection, not to be confused with in.params, which holds the input of the
    // derivative benchmarks.
    jdoubleArray params = global(env->NewDoubleArray(kPoints));
    jdoubleArray dists = global(env->NewDoubleArray(kPoints));
    jmethodID m = method("edgeProject", "(Lcom/tavrel/nativejni/CPointer;[[[D[D[D)V");
    env->CallStaticVoidMethod(bench, m, ws.p, in.points, params, dists);
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, ws.p, in.points, params, dists);
    check();
    env->DeleteGlobalRef(dists);
    env->DeleteGlobalRef(params);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(EdgeProjectCircle_ours)->Name("EdgeProjectCircle/ours")->Unit(benchmark::kMillisecond);

void EdgeProjectCircle_peer(benchmark::State& state) {
    const Inputs& in = inputs();
    jdoubleArray params = global(env->NewDoubleArray(kPoints));
    jdoubleArray dists = global(env->NewDoubleArray(kPoints));
    jmethodID m = method("edgeProjectBare", "([[[D[D[D)V");
    env->CallStaticVoidMethod(bench, m, in.points, params, dists);
    for (auto _ : state) env->CallStaticVoidMethod(bench, m, in.points, params, dists);
    check();
    env->DeleteGlobalRef(dists);
    env->DeleteGlobalRef(params);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(EdgeProjectCircle_peer)->Name("EdgeProjectCircle/peer")->Unit(benchmark::kMillisecond);

bool startVm() {
    // The names are those of native methods of the Java class. Each signature string has to agree
    // with the C++ parameters after the first two, since the function is bound as a plain pointer.
    const std::vector<JNINativeMethod> natives = {
        tvbench::native("bareRows", kRowsBareSig, bareRows),
        tvbench::native("bareExchange", kExchBareSig, bareExchange),
        tvbench::native("bareDoubles", "(I)[[D", bareDoubles),
        tvbench::native("bareInts", "(I)[[I", bareInts),
        tvbench::native("bareEdgeDeriv", "([I[DI[[[D)V", bareEdgeDeriv),
        tvbench::native("bareEdgeProject", "([[[D[D[D)V", bareEdgeProject),
    };
    // Must come first: what follows uses env, which has no use without a running VM.
    if (!tvbench::startBenchVm(TV_CLASS_PATH, TV_TVJNI, "com/tavrel/nativejni/bench/Geom2JniBench", natives))
        return false;
    jclass cls = env->FindClass("com/tavrel/nativejni/CPointer");
    // A missing field leaves a Java exception pending, which the check at the end turns into a
    // failed start.
    peerField = env->GetFieldID(cls, "peer", "J");
    env->DeleteLocalRef(cls);
    // Runs before any benchmark body, hence before the first fixture or circle is built.
    initializeTavrelGeom();
    return !env->ExceptionCheck();
}

} // namespace

int main(int argc, char** argv) {
    return tvbench::runInJavaVm(argc, argv, startVm);
}
