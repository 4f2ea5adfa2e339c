// Java methods of SerializableProxy: empty work spaces that later calls fill.
#include "com_tavrel_nativejni_SerializableProxy.h"

#include <memory>

#include "jniframe.h"
#include "serializable.h"
#include "wsbox.h"

namespace {
constexpr const char* oom = "Out_of_memory_geometry_processing";
constexpr const char* internal = "Internal_error_geometry_processing";
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_SerializableProxy_initSerializableProxy(JNIEnv* env, jclass,
                                                                                        jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { qnjni::createWs<qnbase::Serializable>(env, ws, std::shared_ptr<qnbase::Serializable>()); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_SerializableProxy_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

}  // extern "C"
