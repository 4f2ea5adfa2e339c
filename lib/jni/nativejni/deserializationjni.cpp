// Java methods of QnNativeDeserialization: a buffer filled by range from Java, read into a new
// native object.
#include "com_tavrel_nativejni_QnNativeDeserialization.h"

#include <memory>

#include "blockserialization.h"
#include "jniframe.h"
#include "qnjcall.h"
#include "transferjni.h"
#include "wsbox.h"

namespace {
constexpr const char* oom = "Out_of_memory_geometry_processing";
constexpr const char* internal = "Internal_error_geometry_processing";
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeDeserialization_createDeserialization(JNIEnv* env, jclass,
                                                                                              jobject ws, jint size) {
    qnjni::frame(env, QN_HERE, oom, internal,
                 [&] { qnjni::createWs<Deserialization>(env, ws, std::make_shared<Deserialization>(size)); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeDeserialization_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeDeserialization_setBlock(JNIEnv* env, jclass, jobject ws,
                                                                                 jbyteArray block, jint offset) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& buffer = qnjni::getWs<Deserialization>(env, ws);
        buffer.setBlock(offset, transferjni::fromJavaBytes(env, block));
    });
}

// Each call makes a new object from the buffer, which stays.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeDeserialization_getSerializable(JNIEnv* env, jclass,
                                                                                        jobject ws, jobject target) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        qnbase::QnJCall guard(env, false, "deserializationjni", __LINE__);
        auto& buffer = qnjni::getWs<Deserialization>(env, ws);
        qnjni::WsBox& box = qnjni::getWsBox<qnbase::Serializable>(env, target);
        box.setObject(std::static_pointer_cast<qnbase::Serializable>(buffer.getSerializable()));
    });
}

}  // extern "C"
