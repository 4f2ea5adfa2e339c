// Java methods of NativeModelEntityProvider: a Java provider object under a strong global
// reference that native holders share.
#include "com_tavrel_nativejni_NativeModelEntityProvider.h"

#include <memory>

#include "jniframe.h"
#include "wsbox.h"
#include "xmesh.h"
#include "xmeshjni.h"

namespace {
constexpr const char* oom = "Out_of_memory_file_processing";
constexpr const char* internal = "Internal_error_file_processing";
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_NativeModelEntityProvider_create(JNIEnv* env, jclass, jobject ws,
                                                                                  jobject provider) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnjni::createWs<NativeModelEntityProvider>(env, ws, std::make_shared<NativeModelEntityProvider>(provider));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_NativeModelEntityProvider_cleanupWS(JNIEnv* env, jclass,
                                                                                     jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

}  // extern "C"
