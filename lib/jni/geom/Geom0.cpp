// Java methods of geom Geom0: point geometries made from Java.
#include "com_tavrel_nativejni_geom_Geom0.h"

#include <memory>

#include "geom.h"
#include "geom0.h"
#include "jniframe.h"
#include "wsbox.h"

namespace {

constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

// The new point geometry into out; an out already holding a box: "Internal_error_JNI", the
// geometry freed.
void create(JNIEnv* env, jobject out, jint type, jint vertexFlag, double gtol) {
    qnjni::createWs<Geom>(env, out, std::make_shared<Geom0>(type, vertexFlag, gtol));
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom0_createGeom0(JNIEnv* env, jclass, jobject out,
                                                                        jint type, jint vertexFlag) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { create(env, out, type, vertexFlag, 1e-10); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_geom_Geom0_createGeom0f(JNIEnv* env, jclass, jobject out,
                                                                         jint type, jint vertexFlag,
                                                                         jdouble gtol) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { create(env, out, type, vertexFlag, gtol); });
}

} // extern "C"
