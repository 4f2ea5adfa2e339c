// Java methods of geom Manifold: curve and surface manifolds made by the native geometry kernel
// from a geometry, or the null manifold, held in work spaces of the manifold family.
#include "com_tavrel_nativejni_geom_Manifold.h"

#include <memory>

#include "geom.h"
#include "geommfd.h"
#include "itavrelgeomutil.h"
#include "jniframe.h"
#include "serializable.h"
#include "wsbox.h"

namespace {

template <class F> void run(JNIEnv* env, int line, F&& body) {
    qnjni::frame(env, "Manifold", line, "Out_of_memory_geometry_processing",
                 "Internal_error_geometry_processing", body);
}

} // namespace

extern "C" {

// The source's geometry goes to the kernel as it is (an empty box as no object); the kernel's
// refusal and "TavrelGeomUtil not available" pass unchanged, and ws is left empty.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Manifold_createManifold(JNIEnv* env, jclass, jobject ws,
                                                                              jobject source) {
    run(env, __LINE__, [&] {
        const std::shared_ptr<qnbase::Serializable> object = qnjni::getWsShared<Geom>(env, source);
        std::shared_ptr<GeomMfd> mfd;
        tavrelGeomUtil().createManifold(mfd, object);
        qnjni::createWs<GeomMfd>(env, ws, std::move(mfd));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Manifold_createNullManifold(JNIEnv* env, jclass,
                                                                                  jobject ws) {
    run(env, __LINE__, [&] { qnjni::createWs<GeomMfd>(env, ws, std::shared_ptr<GeomMfd>()); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Manifold_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    run(env, __LINE__, [&] { qnjni::cleanupWs(env, ws); });
}

} // extern "C"
