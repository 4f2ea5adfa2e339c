// Java methods of QnNativeSerialization: the serialized bytes of a native object, by range.
#include "com_tavrel_nativejni_QnNativeSerialization.h"

#include <memory>

#include "blockserialization.h"
#include "jniframe.h"
#include "transferjni.h"
#include "wsbox.h"

namespace {
// Lets Java read the serialized form of a native object in pieces. createSerialization must come
// first: it puts a Serialization over the object into the box of ws, and getSize and getBlock then
// work on that box until cleanupWS.
constexpr const char* oom = "Out_of_memory_geometry_processing";
constexpr const char* internal = "Internal_error_geometry_processing";
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeSerialization_createSerialization(JNIEnv* env, jclass,
                                                                                          jobject ws, jobject object) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        // The source is fetched before ws is touched, so an unusable object fails while ws is
        // still as it was.
        auto source = qnjni::getWsObject<qnbase::Serializable>(env, object);
        qnjni::createWs<Serialization>(env, ws, std::make_shared<Serialization>(source));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_QnNativeSerialization_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_QnNativeSerialization_getSize(JNIEnv* env, jclass, jobject ws) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] { return qnjni::getWs<Serialization>(env, ws).getSize(); });
}

JNIEXPORT jbyteArray JNICALL Java_com_tavrel_nativejni_QnNativeSerialization_getBlock(JNIEnv* env, jclass, jobject ws,
                                                                                     jint offset, jint length) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        BlockOutVector block;
        // The range goes on as Java gave it. The returned byte[] is as long as block ends up, not
        // as length says, because toJavaBytes sizes it from block.
        qnjni::getWs<Serialization>(env, ws).getBlock(offset, length, block);
        return transferjni::toJavaBytes(env, block);
    });
}

}  // extern "C"
