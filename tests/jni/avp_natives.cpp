// Natives of the Java detail-removal tests: the notched box of the native end-to-end harness
// under an identity virtual geometry, the harness's renderer, and the harness's own run on the
// same model for the Java run to be held against.
#include "com_tavrel_nativejni_geom_AvpFixtures.h"

#include <cstdint>
#include <memory>

#include "detail/geomrenderer.h"
#include "detail/occtmodels.h"
#include "detail/removedetailse2e.h"
#include "geom3virtual.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "wsbox.h"

namespace {

constexpr const char* oom = "Out_of_memory_test";
constexpr const char* internal = "Internal_error_test";

std::uint64_t lastChecksum = 0;

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_AvpFixtures_notchBox(JNIEnv* env, jclass, jdouble notch,
                                                                           jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { qnjni::createWs<Geom>(env, out, occtmodels::notchBox(notch).geom); });
}

// The full render of the virtual geometry at the level, stored in the empty out.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_AvpFixtures_render(JNIEnv* env, jclass, jobject geom,
                                                                         jint level, jobject out) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        const auto g = qnjni::getWsObject<Geom, Geom3Virtual>(env, geom);
        const detailtest::GeomRenderer renderer(detailtest::GeomRenderer::Kind::Full);
        qnjni::createWs<qndatacarrier::RenderDrawGeom>(env, out, renderer.render(*g, level));
    });
}

// The harness's report of removed details on a fresh notched box with a copy of the options;
// the final geometry's checksum is kept for lastChecksum.
JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_geom_AvpFixtures_harnessTable(JNIEnv* env, jclass,
                                                                                       jdouble notch,
                                                                                       jobject options) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&]() -> jobjectArray {
        const qnbase::Prop opts = qnjni::getWs<qnbase::Prop>(env, options);
        const e2etest::RunRecord run = e2etest::runRemoveDetails(
            occtmodels::notchBox(notch).geom, opts,
            std::make_shared<detailtest::GeomRenderer>(detailtest::GeomRenderer::Kind::Full));
        lastChecksum = run.calls.empty() ? run.startChecksum : run.calls.back().checksum;
        return toJavaNew(env, run.table);
    });
}

JNIEXPORT jlong JNICALL Java_com_tavrel_nativejni_geom_AvpFixtures_lastChecksum(JNIEnv*, jclass) {
    return static_cast<jlong>(lastChecksum);
}

} // extern "C"
