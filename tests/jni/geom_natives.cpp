// Natives of the geometry wrapper tests: one native owner that keeps a geometry (a point
// geometry of any space dimension, or the kernel's block or square part) or render data and wraps it with
// toJavaNew, and the render-data boxes that RenderDraw3DJNI.getInstance finds.
#include "com_tavrel_nativejni_geom_GeomFixtures.h"

#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "geom0.h"
#include "geom2.h"
#include "geom3.h"
#include "jniframe.h"
#include "qnjgeom.h"
#include "renderdrawgeom.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

// A point geometry that reports another space dimension: enough for the wrapper, which reads
// nothing but the dimension.
class DimGeom : public Geom0 {
public:
    explicit DimGeom(int sdim) : Geom0(0, 1, 0.0), sdim_(sdim) {}
    int getSdim() const override { return sdim_; }

private:
    int sdim_;
};

std::shared_ptr<Geom> keptGeom;
std::shared_ptr<qndatacarrier::RenderDraw3D> keptRender;
std::vector<std::weak_ptr<qndatacarrier::RenderDraw3D>> boxRenders;

}  // namespace

#define QN_GEOM_FIXTURE(name) Java_com_tavrel_nativejni_geom_GeomFixtures_##name

extern "C" {

JNIEXPORT jobject JNICALL QN_GEOM_FIXTURE(wrapKept)(JNIEnv* env, jclass, jint sdim) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobject {
        keptGeom = sdim == 0 ? std::make_shared<Geom0>(0, 1, 0.0) : std::make_shared<DimGeom>(sdim);
        return toJavaNew(env, keptGeom);
    });
}

JNIEXPORT jobject JNICALL QN_GEOM_FIXTURE(wrapBlock)(JNIEnv* env, jclass, jboolean asConst) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobject {
        auto block = std::make_shared<qntavrel::Tavrel3Part>(
            qntavrel::makeBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(1, 2, 3)));
        keptGeom = block;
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
            const qnvec::DVec2 b = t.vertices[static_cast<std::size_t>((i + 1) % 4)].point;
            qntavrel::Part2Table::Edge e;
            e.start = i, e.end = (i + 1) % 4, e.up = 1, e.down = 0;
            e.curve = std::make_shared<qntavrel::TavrelLine2>(a, qnvec::DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
            t.edges.push_back(e);
        }
        auto square = std::make_shared<qntavrel::Tavrel2Part>(t);
        keptGeom = square;
        if (asConst) return toJavaNew(env, std::shared_ptr<const Geom2>(square));
        return toJavaNew(env, std::shared_ptr<Geom2>(square));
    });
}

JNIEXPORT jboolean JNICALL QN_GEOM_FIXTURE(holdsKeptGeom)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jboolean {
        return qnjni::getWsShared<Geom>(env, ws).get() == keptGeom.get();
    });
}

JNIEXPORT jstring JNICALL QN_GEOM_FIXTURE(describe3)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jstring {
        const Geom3& g = qnjni::getWs<Geom, Geom3>(env, ws);
        const std::string text = g.getClassID() + " " + std::to_string(g.getNumVtx()) + " " +
                                 std::to_string(g.getNumEdg()) + " " + std::to_string(g.getNumFac()) + " type " +
                                 std::to_string(g.getType());
        return env->NewStringUTF(text.c_str());
    });
}

JNIEXPORT jstring JNICALL QN_GEOM_FIXTURE(describe2)(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jstring {
        const Geom2& g = qnjni::getWs<Geom, Geom2>(env, ws);
        const std::string text = g.getClassID() + " " + std::to_string(g.getNumVtx()) + " " +
                                 std::to_string(g.getNumEdg()) + " " + std::to_string(g.getNumDom()) + " type " +
                                 std::to_string(g.getType());
        return env->NewStringUTF(text.c_str());
    });
}

JNIEXPORT jlong JNICALL QN_GEOM_FIXTURE(keptUseCount)(JNIEnv*, jclass) {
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
    for (int t = 0; t < 2000; ++t) {
        result = "none";
        try {
            jobject o = toJavaNew(env, keptGeom);
            env->DeleteLocalRef(o);
        } catch (const qnbase::Exception& e) {
            const bool pending = env->ExceptionCheck();
            if (pending) env->ExceptionClear();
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
        boxRenders.push_back(render);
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
        return qnjni::getWsShared<qndatacarrier::RenderDrawGeom>(env, ws).get() == keptRender.get();
    });
}

JNIEXPORT jboolean JNICALL QN_GEOM_FIXTURE(boxRendersReleased)(JNIEnv*, jclass) {
    for (const auto& r : boxRenders)
        if (!r.expired()) return JNI_FALSE;
    return JNI_TRUE;
}

}  // extern "C"
