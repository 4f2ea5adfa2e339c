// Natives of the geometry wrapper tests: one native owner that keeps a geometry (a point
// geometry of any space dimension, or the kernel's block or square part) or render data and wraps it with
// toJavaNew, the render-data boxes that RenderDraw3DJNI.getInstance finds, the named
// geometry and manifold boxes that the Java geometry tests share, blocks whose rendering-mesh
// cache is filled, the transform a geometry recorded, the plain lists that edge projections
// leave in a property list, and the ints of each map of a history from the map's own serializer.
#include "com_tavrel_nativejni_geom_GeomFixtures.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geom0.h"
#include "geom2.h"
#include "geom3.h"
#include "geom3assembly.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geommfd.h"
#include "geomvirtual.h"
#include "prop.h"
#include "qnjstring.h"
#include "real/planetables.h"
#include "real/voidblock.h"
#include "render/renderassemblefixtures.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "qnjgeom.h"
#include "renderdrawgeom.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "transform.h"
#include "tvtavrelgeom.h"
#include "vectorint.h"
#include "wsbox.h"

namespace {

// Creates small geometries, manifolds and render data for the Java tests, and reports what a
// wrapper or box holds. Named fixtures are looked up in two tables of factory functions and built
// afresh for each request, then boxed into a Java object. The wrapper tests instead keep one
// native owner in file-level state, so that later calls can compare addresses and use counts with
// it. That state lasts until releaseKept or the next wrap call replaces it. Render boxes are
// tracked only through weak pointers, so that tracking does not keep them alive.
constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

// A point geometry that reports another space dimension: enough for the wrapper, which reads
// nothing but the dimension.
class DimGeom : public Geom0 {
public:
    // The base is built with the same arguments as the plain point geometry in wrapKept; only the
    // reported dimension differs.
    explicit DimGeom(int sdim) : Geom0(0, 1, 0.0), sdim_(sdim) {}
    int getSdim() const override { return sdim_; }

private:
    int sdim_;
};

using qnvec::DVec2;
using qnvec::DVec3;
using qntavrel::Part2Table;
using qntavrel::Part3Table;

// A closed polygon of straight edges through points (counterclockwise for up = the region on
// its left), appended to t.
void addPolygon(Part2Table& t, const std::vector<DVec2>& points, int up, int down) {
    // Taken before the vertices are added, since edges refer to positions in the whole table. For
    // the hole in squareWithHole it is 4, so the last edge runs from 7 back to 4.
    const int first = static_cast<int>(t.vertices.size());
    const int n = static_cast<int>(points.size());
    for (const DVec2& p : points) t.vertices.push_back({p});
    for (int i = 0; i < n; ++i) {
        const DVec2 a = points[static_cast<std::size_t>(i)], b = points[static_cast<std::size_t>((i + 1) % n)];
        Part2Table::Edge e;
        e.start = first + i, e.end = first + (i + 1) % n, e.up = up, e.down = down;
        // The direction is the full difference of the end points, not a unit vector, so parameter
        // 0 gives a and parameter 1 gives b whatever the length. From (0, 0) to (3, 0) the
        // direction is (3, 0).
        e.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
        t.edges.push_back(e);
    }
}

Part2Table squareTable() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    // The points run counterclockwise, so domain 1 lies on the left as up and the outside, 0, on
    // the right as down.
    addPolygon(t, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 0);
    return t;
}

void init() {
    // A local static is initialized on the first call only, and C++ makes concurrent first calls
    // wait for it. If the initializer throws, the next call tries again.
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

// The unit square [0, 1]^2: vertices (0,0), (1,0), (1,1), (0,1), edge i from vertex i to i + 1.
std::shared_ptr<Geom> square() { return std::make_shared<qntavrel::Tavrel2Part>(squareTable()); }

// The quarter circle of radius 2 about the origin from (2, 0) to (0, 2): a curve object.
std::shared_ptr<Geom> arc() {
    Part2Table t;
    t.type = 1;
    t.vertices = {{{2, 0}}, {{0, 2}}};
    Part2Table::Edge e;
    // The edge's parameter range equals the curve's, 0 to pi/2. With the axes (1, 0) and (0, 1)
    // and radius 2, the two ends fall on vertex 0 at (2, 0) and vertex 1 at (0, 2).
    e.start = 0, e.end = 1, e.t0 = 0.0, e.t1 = std::numbers::pi / 2;
    e.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 2.0, 0.0,
                                                        std::numbers::pi / 2);
    t.edges.push_back(e);
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

// [0, 3]^2 with the hole [1, 2]^2 as finite void -1 (vertices 4..7, edges 4..7), and vertex 8
// at (1.5, 1.5) isolated in the hole.
std::shared_ptr<Geom> squareWithHole() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.numVoids = 1;
    addPolygon(t, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, 1, 0);
    // The inner loop is counterclockwise as well, so its left side is the hole: up is void -1 and
    // down is domain 1. The outer loop has the domain on its left instead.
    addPolygon(t, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, -1, 1);
    // Has to come after both loops to get index 8. No edge refers to it, so it carries its own
    // region, -1.
    t.vertices.push_back({DVec2(1.5, 1.5), true, -1});
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

std::shared_ptr<Geom> part3(const Part3Table& t) { return std::make_shared<qntavrel::Tavrel3Part>(t); }

// [0, 3]^3 with [1, 2]^3 inside as finite void -1: outer faces 0..5, inner faces 6..11.
std::shared_ptr<Geom> cubeWithVoid() { return part3(parttest::blockWithVoid()); }

// The unit cube and [2, 3] x [0, 1] x [0, 1] as the two parts of one assembly.
std::shared_ptr<Geom> twoBlocks() {
    auto a = std::make_shared<Geom3Assembly>();
    // The gap from x = 1 to x = 2 keeps the parts apart, so they share no face, edge or vertex.
    a->initFromParts(3, true, 1e-6, 1e-8,
                     {std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1))),
                      std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(2, 0, 0), DVec3(3, 1, 1)))});
    return a;
}

// The unit cube whose top is split at x = 0.5 by its last edge, virtualized with options.
std::shared_ptr<Geom> splitTopVirtual(const std::function<void(qnbase::Prop&, int)>& set) {
    auto real = planetables::boxWithSplitTop();
    // The real box has 15 edges, so this is 14, the edge that splits the top. It is handed to set,
    // which lets each fixture name it in its own options.
    const int mid = real->getNumEdg() - 1;
    auto g = std::make_shared<Geom3Virtual>();
    // The virtual geometry has to be set up over the real one before the options can be applied to
    // it.
    g->initVirtual(real);
    qnbase::Prop in, out;
    set(in, mid);
    geomvirtual_cast(*g).virtualizeVirtual(in, out);
    return g;
}

// The split edge and its two vertices ignored: one composite top face of two real faces
// (8 vertices, 12 edges, 6 faces).
std::shared_ptr<Geom> compositeFace() {
    return splitTopVirtual([](qnbase::Prop& p, int mid) {
        // Starting from 10 vertices, 15 edges and 7 faces, ignoring the edge joins two faces, and
        // ignoring vertices 8 and 9 joins the two halves of each top edge they split: 15 - 1 - 2 =
        // 12 edges.
        p.init("ignoedg", qnbase::VecInt{mid});
        p.init("ignovtx", qnbase::VecInt{8, 9});
    });
}

// The split edge kept for meshing only: a mesh-control edge with its two end vertices over a
// composite top (8/12/6; 10/15/7 in the full mesh view).
std::shared_ptr<Geom> meshControlEdge() {
    return splitTopVirtual([](qnbase::Prop& p, int mid) {
        p.init("ignoedg", qnbase::VecInt{mid});
        p.initInt("keepformesh", 1);
    });
}

// Maps names to factories, not to finished geometries, so each lookup can build a new object and
// tests do not share one. The map itself is built on the first call.
const std::map<std::string, std::function<std::shared_ptr<Geom>()>>& geomTable() {
    static const std::map<std::string, std::function<std::shared_ptr<Geom>()>> table = {
        {"square", square},
        {"arc", arc},
        {"squareWithHole", squareWithHole},
        {"cube", [] { return part3(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1))); }},
        {"cylinder", [] { return part3(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1.0, 1.0)); }},
        {"sphere", [] { return part3(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0)); }},
        {"cubeWithVoid", cubeWithVoid},
        {"twoBlocks", twoBlocks},
        {"compositeFace", compositeFace},
        {"meshControlEdge", meshControlEdge},
        {"splitTop", [] { return std::shared_ptr<Geom>(planetables::boxWithSplitTop()); }},
    };
    return table;
}

// The same scheme for curves and surfaces. The entry "empty" returns a null pointer on purpose, to
// give a box without a manifold.
const std::map<std::string, std::function<std::shared_ptr<GeomMfd>()>>& mfdTable() {
    static const std::map<std::string, std::function<std::shared_ptr<GeomMfd>()>> table = {
        {"line2", [] { return std::make_shared<qntavrel::TavrelLine2>(DVec2(0, 0), DVec2(1, 0), 0.0, 1.0); }},
        {"circle2", [] { return std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0); }},
        {"line", [] { return std::make_shared<qntavrel::TavrelLine3>(DVec3(0, 0, 0), DVec3(1, 0, 0), 0.0, 1.0); }},
        {"circle",
         [] {
             return std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0);
         }},
        {"plane",
         [] {
             return std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.0, 1.0,
                                                            0.0, 1.0);
         }},
        {"empty", [] { return std::shared_ptr<GeomMfd>(); }},
    };
    return table;
}

std::string narrow(JNIEnv* env, jstring s) {
    std::string out;
    qnbase::jStr2CppStr(env, s, out);
    return out;
}

// The native owner that the wrappers are compared with. Each wrap call replaces it, which drops
// this file's share in the previous geometry.
std::shared_ptr<Geom> keptGeom;
std::shared_ptr<qndatacarrier::RenderDraw3D> keptRender;
// Weak, so that an entry expires once the last real owner of the render data lets go. Entries are
// added by makeRenderBox and stay in the list after they expire.
std::vector<std::weak_ptr<qndatacarrier::RenderDraw3D>> boxRenders;

}  // namespace

#define QN_GEOM_FIXTURE(name) Java_com_tavrel_nativejni_geom_GeomFixtures_##name

extern "C" {

JNIEXPORT jobject JNICALL QN_GEOM_FIXTURE(wrapKept)(JNIEnv* env, jclass, jint sdim) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobject {
        // Dimension 0 uses the plain point geometry; any other value goes through DimGeom, which
        // reports the number it was given.
        keptGeom = sdim == 0 ? std::make_shared<Geom0>(0, 1, 0.0) : std::make_shared<DimGeom>(sdim);
        return toJavaNew(env, keptGeom);
    });
}

JNIEXPORT jobject JNICALL QN_GEOM_FIXTURE(wrapBlock)(JNIEnv* env, jclass, jboolean asConst) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobject {
        auto block = std::make_shared<qntavrel::Tavrel3Part>(
            qntavrel::makeBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(1, 2, 3)));
        keptGeom = block;
        // The pointer's static type picks the toJavaNew overload, const or not. Both pointers
        // share ownership with keptGeom, so the wrapper and the test refer to the same block.
        if (asConst) return toJavaNew(env, std::shared_ptr<const Geom3>(block));
        return toJavaNew(env, std::shared_ptr<Geom3>(block));
    });
}

JNIEXPORT jobject JNICALL QN_GEOM_FIXTURE(wrapSquare)(JNIEnv* env, jclass, jboolean asConst) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobject {
        qntavrel::Part2Table t;
        t.type = 2;
        t.numDomains = 1;
        t.vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}};
        for (int i = 0; i < 4; ++i) {
            const qnvec::DVec2 a = t.vertices[static_cast<std::size_t>(i)].point;
            // The modulo closes the loop: edge 3 starts at vertex 3 and ends at vertex 0.
            const qnvec::DVec2 b = t.vertices[static_cast<std::size_t>((i + 1) % 4)].point;
            qntavrel::Part2Table::Edge e;
            e.start = i, e.end = (i + 1) % 4, e.up = 1, e.down = 0;
            e.curve = std::make_shared<qntavrel::TavrelLine2>(a, qnvec::DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
            t.edges.push_back(e);
        }
        auto square = std::make_shared<qntavrel::Tavrel2Part>(t);
        keptGeom = square;
        // As in wrapBlock, the explicit pointer type decides between the const and the non-const
        // overload.
        if (asConst) return toJavaNew(env, std::shared_ptr<const Geom2>(square));
        return toJavaNew(env, std::shared_ptr<Geom2>(square));
    });
}

JNIEXPORT jboolean JNICALL QN_GEOM_FIXTURE(holdsKeptGeom)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jboolean {
        // Compares addresses, so a copy of the geometry would give false. Two null pointers would
        // compare equal.
        return qnjni::getWsShared<Geom>(env, ws).get() == keptGeom.get();
    });
}

JNIEXPORT jstring JNICALL QN_GEOM_FIXTURE(describe3)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jstring {
        const Geom3& g = qnjni::getWs<Geom, Geom3>(env, ws);
        // Class ID, then vertices, edges and faces, then the type. The middle part reads "8 12 6"
        // for a plain block.
        const std::string text = g.getClassID() + " " + std::to_string(g.getNumVtx()) + " " +
                                 std::to_string(g.getNumEdg()) + " " + std::to_string(g.getNumFac()) + " type " +
                                 std::to_string(g.getType());
        return env->NewStringUTF(text.c_str());
    });
}

JNIEXPORT jstring JNICALL QN_GEOM_FIXTURE(describe2)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jstring {
        const Geom2& g = qnjni::getWs<Geom, Geom2>(env, ws);
        // The 2-D counterpart counts domains where describe3 counts faces, so the unit square has
        // "4 4 1" in the middle.
        const std::string text = g.getClassID() + " " + std::to_string(g.getNumVtx()) + " " +
                                 std::to_string(g.getNumEdg()) + " " + std::to_string(g.getNumDom()) + " type " +
                                 std::to_string(g.getType());
        return env->NewStringUTF(text.c_str());
    });
}

JNIEXPORT jlong JNICALL QN_GEOM_FIXTURE(keptUseCount)(JNIEnv*, jclass) {
    // Counts all owners, including keptGeom itself, so 1 means that no wrapper holds the geometry
    // any more. With nothing kept the result is 0.
    return keptGeom.use_count();
}

JNIEXPORT jint JNICALL QN_GEOM_FIXTURE(keptSdim)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jint {
        if (!keptGeom) QN_THROW(internal, "no geometry kept");
        return keptGeom->getSdim();
    });
}

JNIEXPORT jint JNICALL QN_GEOM_FIXTURE(sdimOf)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jint { return qnjni::getWs<Geom>(env, ws).getSdim(); });
}

JNIEXPORT jstring JNICALL QN_GEOM_FIXTURE(wrapFailure)(JNIEnv* env, jclass) {
    // Repeated in one native call: a local reference left behind by each failure would
    // outgrow the local capacity and make the JNI check warn.
    std::string result;
    // Expects wrapping to fail each time and returns the text of the last round. A round that
    // succeeds leaves "none" and ends the loop early.
    for (int t = 0; t < 2000; ++t) {
        result = "none";
        try {
            jobject o = toJavaNew(env, keptGeom);
            env->DeleteLocalRef(o);
        } catch (const qnbase::Exception& e) {
            // The pending state is recorded first and then cleared, because most JNI calls,
            // including those of the next round and NewStringUTF below, must not be made while an
            // exception is pending.
            const bool pending = env->ExceptionCheck();
            if (pending) env->ExceptionClear();
            // Message and file of the exception, whether a Java exception was pending, and the use
            // count. A count that grew with the rounds would show that a failed wrap kept its
            // share.
            result = e.getMessage(0) + "@" + e.getFile(0) + (pending ? " pending " : " idle ") +
                     std::to_string(keptGeom.use_count());
        }
        if (result == "none") break;
    }
    return env->NewStringUTF(result.c_str());
}

JNIEXPORT void JNICALL QN_GEOM_FIXTURE(releaseKept)(JNIEnv*, jclass) {
    keptGeom.reset();
    keptRender.reset();
}

JNIEXPORT void JNICALL QN_GEOM_FIXTURE(makeRenderBox)(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto render = std::make_shared<qndatacarrier::RenderDraw3D>();
        // Only a weak reference is stored; the local owner ends with this call, so afterwards the
        // box decides how long the data lives.
        boxRenders.push_back(render);
        // Boxed under the base type RenderDrawGeom although the object is a RenderDraw3D, so the
        // pointer's type alone does not tell which kind it is.
        qnjni::createWs<qndatacarrier::RenderDrawGeom>(env, ws, render);
    });
}

JNIEXPORT jobject JNICALL QN_GEOM_FIXTURE(wrapRender)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobject {
        keptRender = std::make_shared<qndatacarrier::RenderDraw3D>();
        return toJavaNew(env, keptRender);
    });
}

JNIEXPORT jboolean JNICALL QN_GEOM_FIXTURE(holdsKeptRender)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jboolean {
        // The box gives a base class pointer; the comparison converts keptRender's pointer to that
        // base, so the addresses match when the object is the same.
        return qnjni::getWsShared<qndatacarrier::RenderDrawGeom>(env, ws).get() == keptRender.get();
    });
}

JNIEXPORT void JNICALL QN_GEOM_FIXTURE(makeGeom)(JNIEnv* env, jclass, jstring name, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        // Runs before the lookup so that the kernel is initialized by the time a factory builds a
        // part.
        init();
        const std::string n = narrow(env, name);
        const auto it = geomTable().find(n);
        // An unknown name is reported with the name in the message, and out is left untouched.
        if (it == geomTable().end()) QN_THROW(internal, "no geometry fixture " + n);
        qnjni::createWs<Geom>(env, out, it->second());
    });
}

JNIEXPORT void JNICALL QN_GEOM_FIXTURE(makeMfd)(JNIEnv* env, jclass, jstring name, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        init();
        const std::string n = narrow(env, name);
        const auto it = mfdTable().find(n);
        if (it == mfdTable().end()) QN_THROW(internal, "no manifold fixture " + n);
        // For "empty" this boxes a null pointer, the case that mfdDim answers with -1.
        qnjni::createWs<GeomMfd>(env, out, it->second());
    });
}

JNIEXPORT jlong JNICALL QN_GEOM_FIXTURE(useCount)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jlong {
        // Takes off the shared pointer that getWsShared returns for the length of this expression,
        // leaving the owners that existed before the call. A null pointer has a count of 0 and so
        // would give -1.
        return qnjni::getWsShared<Geom>(env, ws).use_count() - 1;
    });
}

JNIEXPORT jlong JNICALL QN_GEOM_FIXTURE(mfdUseCount)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jlong {
        return qnjni::getWsShared<GeomMfd>(env, ws).use_count() - 1;
    });
}

JNIEXPORT jint JNICALL QN_GEOM_FIXTURE(mfdDim)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jint {
        const std::shared_ptr<GeomMfd> m = qnjni::getWsShared<GeomMfd>(env, ws);
        // -1 cannot be mistaken for a real dimension, so tests can tell a box without a manifold
        // from one that holds a curve or surface.
        return m ? m->getDim() : -1;
    });
}

JNIEXPORT jobjectArray JNICALL QN_GEOM_FIXTURE(edgeFaceTable)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        const auto& part = qnjni::getWs<Geom, qntavrel::Tavrel3Part>(env, ws);
        std::vector<std::vector<int>> rows;
        // One row per edge use on a face: edge, face, and the value the table stores for the pair.
        // Rows are grouped by face, so an edge between two faces occurs in two rows.
        const auto& faces = part.table().faces;
        for (std::size_t f = 0; f < faces.size(); ++f)
            for (const auto& [e, value] : faces[f].edges) rows.push_back({e, static_cast<int>(f), value});
        return toJavaNew(env, rows);
    });
}

JNIEXPORT void JNICALL QN_GEOM_FIXTURE(renderedBlock)(JNIEnv* env, jclass, jdouble x, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        renderassembly::init();
        // A unit cube moved along x, so that different x values give separate blocks: x = 2 covers
        // 2 to 3.
        auto block = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(x, 0, 0), DVec3(x + 1, 1, 1)));
        // Rendering comes before boxing, so the geometry that Java receives already has its cache
        // filled.
        renderassembly::renderInto(*block, 1);
        qnjni::createWs<Geom>(env, out, std::shared_ptr<Geom>(block));
    });
}

JNIEXPORT jobjectArray JNICALL QN_GEOM_FIXTURE(savedTransform)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        // Held for the whole call, because the raw pointers below point into this geometry.
        const std::shared_ptr<Geom> g = qnjni::getWsShared<Geom>(env, ws);
        const Geom3Real* real = dynamic_cast<const Geom3Real*>(g.get());
        // A virtual geometry is asked through the real one beneath it. If the geometry is neither
        // real nor virtual, real stays null and the result is null, just as when no transform was
        // recorded.
        if (const auto* v = dynamic_cast<const Geom3Virtual*>(g.get())) real = v->getGeomReal().get();
        const qngeom::Transform* t = real ? real->getTransformFromParentGeom() : nullptr;
        return t ? toJavaNew(env, t->ref()) : nullptr;
    });
}

JNIEXPORT jobjectArray JNICALL QN_GEOM_FIXTURE(intLists)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        const qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, ws);
        // Read as a nested int vector; lists of doubles go through realLists, which asks for the
        // other type.
        return toJavaNew(env, p.get<std::vector<std::vector<int>>>(narrow(env, name)));
    });
}

JNIEXPORT jobjectArray JNICALL QN_GEOM_FIXTURE(realLists)(JNIEnv* env, jclass, jobject ws, jstring name) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        const qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, ws);
        return toJavaNew(env, p.get<std::vector<std::vector<double>>>(narrow(env, name)));
    });
}

JNIEXPORT jobjectArray JNICALL QN_GEOM_FIXTURE(historyMapInts)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        const std::shared_ptr<AssocHistory> h = qnjni::getWsShared<Geom>(env, ws)->getAssocHistory();
        // Null stands for a geometry without a history, whereas a history without parents goes on
        // to convert an empty list of rows.
        if (!h) return nullptr;
        std::vector<std::vector<int>> rows;
        for (int i = 0; i < h->getNParents(); ++i) {
            // Declared inside the loop so that each parent's map starts with an empty vector and
            // row i holds the ints of parent i alone.
            qngeom::GeomAssoc::IntVector ints;
            h->getParentMap(i)->getSerialization(1, ints);
            rows.emplace_back(ints.begin(), ints.end());
        }
        return toJavaNew(env, rows);
    });
}

JNIEXPORT jboolean JNICALL QN_GEOM_FIXTURE(boxRendersReleased)(JNIEnv*, jclass) {
    // True only when every render object made by makeRenderBox so far is gone; one that is still
    // owned anywhere gives false. With no box made yet the result is true.
    for (const auto& r : boxRenders)
        if (!r.expired()) return JNI_FALSE;
    return JNI_TRUE;
}

}  // extern "C"
