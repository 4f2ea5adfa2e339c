// Natives of the 2-D primitive tests: the copy-mapping request as the geometry's own tests
// make it, and a virtual pair of squares whose shared edge is kept for meshing only.
#include "com_tavrel_nativejni_geom_Geom2PrimFixtures.h"

#include <memory>
#include <vector>

#include "copymap/copyrequest.h"
#include "geom2virtual.h"
#include "geomvirtual.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "tavrel2part.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

using qntavrel::Part2Table;
using qnvec::DVec2;

// [0, 1]^2 (domain 1) and [1, 2] x [0, 1] (domain 2); edge 3 from (1, 0) to (1, 1) between them.
std::shared_ptr<qntavrel::Tavrel2Part> twoSquares() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
    Part2Table t;
    t.type = 2;
    t.numDomains = 2;
    const std::vector<DVec2> v = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    for (const DVec2& p : v) t.vertices.push_back({p});
    const int edges[7][4] = {{0, 1, 1, 0}, {1, 2, 2, 0}, {2, 3, 2, 0}, {1, 4, 1, 2},
                             {3, 4, 2, 0}, {4, 5, 1, 0}, {5, 0, 1, 0}};
    for (const auto& r : edges) {
        Part2Table::Edge e;
        e.start = r[0], e.end = r[1], e.up = r[2], e.down = r[3];
        const DVec2 a = v[static_cast<std::size_t>(r[0])], b = v[static_cast<std::size_t>(r[1])];
        e.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
        t.edges.push_back(e);
    }
    return std::make_shared<qntavrel::Tavrel2Part>(t);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom2PrimFixtures_copyRequest(JNIEnv* env, jclass, jobject p,
                                                                                    jintArray source,
                                                                                    jintArray target, jint dim) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        std::vector<int> s, t;
        toCpp(env, source, s);
        toCpp(env, target, t);
        qnjni::getWs<qnbase::Prop>(env, p) = copyRequest(1, s, t, dim, "auto");
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom2PrimFixtures_meshControlSquares(JNIEnv* env, jclass,
                                                                                           jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto real = twoSquares();
        auto g = std::make_shared<Geom2Virtual>();
        g->initVirtual(real);
        qnbase::Prop in, out;
        in.init("ignoedg", qnbase::VecInt{3});
        in.initInt("keepformesh", 1);
        geomvirtual_cast(*g).virtualizeVirtual(in, out);
        qnjni::createWs<Geom>(env, ws, std::shared_ptr<Geom>(g));
    });
}

}  // extern "C"
