// Java methods of BlockSerialization: a native object sent to Java in blocks.
#include "com_tavrel_nativejni_BlockSerialization.h"

#include <memory>

#include "blockserialization.h"
#include "jniframe.h"
#include "transferjni.h"
#include "wsbox.h"

namespace {
constexpr const char* oom = "Out_of_memory_when_transferring_data";
constexpr const char* internal = "Internal_error_exch_processing";
}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_BlockSerialization_createWS(JNIEnv* env, jclass, jobject ws, jobject object) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto source = qnjni::getWsObject<qnbase::Serializable>(env, object);
        qnjni::createWs<BlockSerialization>(env, ws, std::make_shared<BlockSerialization>(source));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_BlockSerialization_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_BlockSerialization_init(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::getWs<BlockSerialization, BlockSerialization>(env, ws).init(); });
}

JNIEXPORT jbyteArray JNICALL Java_com_tavrel_nativejni_BlockSerialization_getBlock(JNIEnv* env, jclass, jobject ws, jint size) {
    return qnjni::frame(env, QN_HERE, oom, internal, [&] {
        BlockOutVector block;
        qnjni::getWs<BlockSerialization, BlockSerialization>(env, ws).getBlock(size, block);
        return transferjni::toJavaBytes(env, block);
    });
}

}  // extern "C"
