// Natives of the 3-D partitioning, query and virtual-geometry tests: a cube carrying CAD data, a
// block with isolated edges in its domain and in its finite void, an empty virtual geometry,
// and the option list of a face copy request.
#include "com_tavrel_nativejni_geom_Geom3OpsFixtures.h"

#include <memory>
#include <string>
#include <vector>

#include "copymap/copyrequest.h"
#include "geom3virtual.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjstring.h"
#include "real/voidblock.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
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

// An isolated straight edge from a to b in the given domain, its end vertices appended.
void addIsolatedEdge(qntavrel::Part3Table& t, const DVec3& a, const DVec3& b, int domain) {
    const int first = static_cast<int>(t.vertices.size());
    qntavrel::Part3Table::Vertex va, vb;
    va.point = a, vb.point = b;
    t.vertices.push_back(va);
    t.vertices.push_back(vb);
    qntavrel::Part3Table::Edge e;
    e.start = first, e.end = first + 1;
    const double len = (b - a).norm();
    e.curve = std::make_shared<qntavrel::TavrelLine3>(a, (b - a) * (1.0 / len), 0.0, len);
    e.t0 = 0.0, e.t1 = len;
    e.isolated = true, e.domain = domain;
    t.edges.push_back(e);
}

} // namespace

#define QN_OPS_FIXTURE(name) Java_com_tavrel_nativejni_geom_Geom3OpsFixtures_##name

extern "C" {

JNIEXPORT void JNICALL QN_OPS_FIXTURE(cadCube)(JNIEnv* env, jclass, jstring bodyId, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        init();
        auto part =
            std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
        std::u16string id;
        qnbase::jStr2CppWStr(env, bodyId, id);
        std::vector<std::vector<int>> ids(3);
        for (int d = 0; d < 3; ++d)
            for (int i = 0; i < part->getNumEnt(d); ++i)
                ids[static_cast<std::size_t>(d)].push_back(100 * (d + 1) + i);
        part->setCadData(id, ids);
        qnjni::createWs<Geom>(env, out, std::shared_ptr<Geom>(part));
    });
}

JNIEXPORT void JNICALL QN_OPS_FIXTURE(isolatedEdges)(JNIEnv* env, jclass, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        init();
        qntavrel::Part3Table t = parttest::blockWithVoid();
        addIsolatedEdge(t, DVec3(0.2, 0.5, 0.5), DVec3(0.8, 0.5, 0.5), 1);
        addIsolatedEdge(t, DVec3(1.2, 1.5, 1.5), DVec3(1.8, 1.5, 1.5), -1);
        qnjni::createWs<Geom>(env, out, std::shared_ptr<Geom>(std::make_shared<qntavrel::Tavrel3Part>(t)));
    });
}

JNIEXPORT void JNICALL QN_OPS_FIXTURE(emptyVirtual)(JNIEnv* env, jclass, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        init();
        qnjni::createWs<Geom>(env, out, std::shared_ptr<Geom>(std::make_shared<Geom3Virtual>()));
    });
}

JNIEXPORT void JNICALL QN_OPS_FIXTURE(faceCopyRequest)(JNIEnv* env, jclass, jobject prop, jintArray source,
                                                       jintArray target) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        std::vector<int> s, t;
        toCpp(env, source, s);
        toCpp(env, target, t);
        qnjni::getWs<qnbase::Prop>(env, prop) = copyRequest(2, s, t, 2, std::string("auto"));
    });
}

} // extern "C"
