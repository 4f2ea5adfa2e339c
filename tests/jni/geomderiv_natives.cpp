// Natives of the Java tests of edge and face derivatives and projections: the circle of radius 2
// as one closed edge in angle parametrisation, the unit square whose bottom is three collinear
// pieces (real, or virtualised into one composite bottom edge), and a geometry's resolution
// tolerance.
#include "com_tavrel_nativejni_geom_GeomDerivFixtures.h"

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "exception.h"
#include "geom.h"
#include "geom2virtual.h"
#include "geomvirtual.h"
#include "jniframe.h"
#include "prop.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "vectorint.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

using qnvec::DVec2;
using qntavrel::Part2Table;

void init() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

Part2Table::Edge line(const Part2Table& t, int start, int end) {
    const DVec2 a = t.vertices[static_cast<std::size_t>(start)].point;
    const DVec2 b = t.vertices[static_cast<std::size_t>(end)].point;
    Part2Table::Edge e;
    e.start = start, e.end = end, e.up = 1, e.down = 0;
    e.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
    return e;
}

// One vertex at (2, 0) and one edge from it round to it over the angles 0 to 2 pi, the disc
// inside it domain 1.
std::shared_ptr<qntavrel::Tavrel2Part> circle() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{2, 0}}};
    Part2Table::Edge e;
    e.start = 0, e.end = 0, e.t0 = 0.0, e.t1 = 2 * std::numbers::pi, e.up = 1, e.down = 0;
    e.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 2.0);
    t.edges.push_back(e);
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

// [0, 1]^2 counter-clockwise with vertices 1 and 2 at x = 1/3 and 2/3 on the bottom: 6/6/1.
std::shared_ptr<qntavrel::Tavrel2Part> threePieceSquare() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{0, 0}}, {{1.0 / 3, 0}}, {{2.0 / 3, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}};
    for (int i = 0; i < 6; ++i) t.edges.push_back(line(t, i, (i + 1) % 6));
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

// The three-piece square with its two inner bottom vertices ignored: 4/4/1, the bottom one
// composite edge over the three real pieces.
std::shared_ptr<Geom> virtualSquare() {
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(threePieceSquare());
    qnbase::Prop in, out;
    in.init("ignovtx", qnbase::VecInt{1, 2});
    geomvirtual_cast(*g).virtualizeVirtual(in, out);
    return g;
}

}  // namespace

#define QN_DERIV_FIXTURE(name) Java_com_tavrel_nativejni_geom_GeomDerivFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_DERIV_FIXTURE(makeCircle)(JNIEnv* env, jclass, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        init();
        qnjni::createWs<Geom>(env, out, std::shared_ptr<Geom>(circle()));
    });
}

JNIEXPORT void JNICALL QN_DERIV_FIXTURE(makeThreePieceSquare)(JNIEnv* env, jclass, jboolean virtualised,
                                                              jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        init();
        qnjni::createWs<Geom>(env, out, virtualised ? virtualSquare() : std::shared_ptr<Geom>(threePieceSquare()));
    });
}

JNIEXPORT jdouble JNICALL QN_DERIV_FIXTURE(resTol)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jdouble { return qnjni::getWs<Geom>(env, ws).getResTol(); });
}

}  // extern "C"
