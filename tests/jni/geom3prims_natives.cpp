// Natives of the 3-D primitive and sweep tests: named kernel parts (a frustum, full and partial
// tori, two blocks sharing a face, the CAD test part of them, a virtual geometry over them, a
// unit disc face, a straight spine, an empty part, a 2-D square, an upright square face), the
// CAD double, installed, cleared and read back, and the interpolation points that Java's
// property names do not reach.
#include "com_tavrel_nativejni_geom_Geom3PrimFixtures.h"

#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>

#include "assoc/caddoubles.h"
#include "cadtestpart.h"
#include "exception.h"
#include "geom3virtual.h"
#include "geomprim.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjstring.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "real/tavrel2tables.h"
#include "twoblocks.h"
#include "tvtavrelgeom.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

using qnvec::DVec3;

void init() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

std::shared_ptr<qntavrel::Tavrel3Part> twoBlocks() { return std::make_shared<qntavrel::Tavrel3Part>(cadtest::blockRowTable()); }

std::shared_ptr<Geom> overTwoBlocks() {
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(twoBlocks());
    return g;
}

using qntavrel::Part3Table;

Part3Table::Vertex vertexAt(const DVec3& p) {
    Part3Table::Vertex v;
    v.point = p;
    return v;
}

Part3Table::Edge edgeOn(int start, int end, std::shared_ptr<GeomCurve3> curve, double t0, double t1) {
    Part3Table::Edge e;
    e.start = start;
    e.end = end;
    e.curve = std::move(curve);
    e.t0 = t0;
    e.t1 = t1;
    return e;
}

// The unit disc face of z = 0 (type 2, labels 0): vertices (1, 0, 0) and (-1, 0, 0), edges the
// half circles from 0 to 1 and back on one circle, the face on the plane parametrised by x and y.
std::shared_ptr<Geom> disc() {
    Part3Table t;
    t.type = 2;
    t.vertices = {vertexAt(DVec3(1, 0, 0)), vertexAt(DVec3(-1, 0, 0))};
    auto circle = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0);
    t.edges = {edgeOn(0, 1, circle, 0.0, std::numbers::pi), edgeOn(1, 0, circle, std::numbers::pi, 2 * std::numbers::pi)};
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -1, 1, -1, 1);
    f.parBox = {-1, 1, -1, 1};
    f.edges = {{0, 1}, {1, 1}};
    f.vertexParams = {{0, 1, 0}, {1, -1, 0}};
    t.faces = {f};
    return std::make_shared<qntavrel::Tavrel3Part>(t);
}

// The segment from the origin to (0, 0, 3), a curve object isolated in domain 0.
std::shared_ptr<Geom> spine() {
    Part3Table t;
    t.type = 1;
    t.vertices = {vertexAt(DVec3(0, 0, 0)), vertexAt(DVec3(0, 0, 3))};
    t.edges = {edgeOn(0, 1, std::make_shared<qntavrel::TavrelLine3>(DVec3(0, 0, 0), DVec3(0, 0, 1), 0.0, 3.0), 0.0, 3.0)};
    t.edges[0].isolated = true;
    return std::make_shared<qntavrel::Tavrel3Part>(t);
}

// The face [2, 3] x {0} x [0, 1] (type 2, labels 0), its plane parametrised by x and z.
std::shared_ptr<Geom> uprightSquare() {
    Part3Table t;
    t.type = 2;
    const DVec3 corners[4] = {{2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {2, 0, 1}};
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), 2, 3, 0, 1);
    f.parBox = {2, 3, 0, 1};
    for (int k = 0; k < 4; ++k) {
        t.vertices.push_back(vertexAt(corners[k]));
        const DVec3 d = corners[(k + 1) % 4] - corners[k];
        t.edges.push_back(edgeOn(k, (k + 1) % 4, std::make_shared<qntavrel::TavrelLine3>(corners[k], d, 0.0, 1.0), 0.0, 1.0));
        f.edges.emplace_back(k, 1);
        f.vertexParams.push_back({k, corners[k].x, corners[k].z});
    }
    t.faces = {f};
    return std::make_shared<qntavrel::Tavrel3Part>(t);
}

const std::map<std::string, std::function<std::shared_ptr<Geom>()>>& primTable() {
    static const std::map<std::string, std::function<std::shared_ptr<Geom>()>> table = {
        {"frustum", [] { return std::shared_ptr<Geom>(qngeom::GeomPrim::createCone(3, 1.0, 0.5, 2.0)); }},
        {"torus", [] { return std::shared_ptr<Geom>(qngeom::GeomPrim::createTorus(3, "bezier", 3, 1, 2 * std::numbers::pi)); }},
        {"partialTorus",
         [] { return std::shared_ptr<Geom>(qngeom::GeomPrim::createTorus(3, "bezier", 3, 1, std::numbers::pi / 2)); }},
        {"twoBlocks", [] { return std::shared_ptr<Geom>(twoBlocks()); }},
        {"cadTwoBlocks", [] { return std::shared_ptr<Geom>(std::make_shared<cadtest::CadTestPart>(*twoBlocks())); }},
        {"virtualTwoBlocks", overTwoBlocks},
        {"disc", disc},
        {"spine", spine},
        {"empty", [] { return std::shared_ptr<Geom>(std::make_shared<qntavrel::Tavrel3Part>()); }},
        {"square2", [] { return std::shared_ptr<Geom>(table2test::part(table2test::square())); }},
        {"uprightSquare", uprightSquare},
    };
    return table;
}

std::shared_ptr<cadtest::FakeCad> fakeCad;

}  // namespace

#define QN_PRIM_FIXTURE(name) Java_com_tavrel_nativejni_geom_Geom3PrimFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_PRIM_FIXTURE(makePrim)(JNIEnv* env, jclass, jstring name, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        init();
        std::string n;
        qnbase::jStr2CppStr(env, name, n);
        const auto it = primTable().find(n);
        if (it == primTable().end()) QN_THROW(internal, "no primitive fixture " + n);
        qnjni::createWs<Geom>(env, out, it->second());
    });
}

JNIEXPORT void JNICALL QN_PRIM_FIXTURE(installFakeCad)(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { fakeCad = cadtest::FakeCad::install(); });
}

JNIEXPORT void JNICALL QN_PRIM_FIXTURE(clearFakeCad)(JNIEnv* env, jclass) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        cadtest::FakeCad::clear();
        fakeCad.reset();
    });
}

JNIEXPORT jint JNICALL QN_PRIM_FIXTURE(convertedCount)(JNIEnv* env, jclass) {
    return qnjni::frame(env, QN_HERE, oom, internal,
                        [&]() -> jint { return fakeCad ? static_cast<jint>(fakeCad->converted.size()) : -1; });
}

JNIEXPORT jboolean JNICALL QN_PRIM_FIXTURE(lastConvertedIsRealOf)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jboolean {
        const std::shared_ptr<Geom> g = qnjni::getWsShared<Geom>(env, ws);
        if (!fakeCad || fakeCad->converted.empty() || !g || !g->isVirtual()) return JNI_FALSE;
        return fakeCad->converted.back() == geom3virtual_cast(g)->getGeomReal() ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jobjectArray JNICALL QN_PRIM_FIXTURE(cadCalls)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        const auto* part = dynamic_cast<const cadtest::CadTestPart*>(qnjni::getWsShared<Geom>(env, ws).get());
        if (!part) QN_THROW(internal, "CadTestPart expected");
        return toJavaNew(env, qnbase::StringVec(part->calls().begin(), part->calls().end()));
    });
}

}  // extern "C"
