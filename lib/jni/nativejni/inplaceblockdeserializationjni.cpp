// Java methods of InPlaceBlockDeserialization: the blocks of an in-place object from Java copied
// straight into a target.
#include "com_tavrel_nativejni_InPlaceBlockDeserialization.h"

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

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_InPlaceBlockDeserialization_createWS(JNIEnv* env, jclass, jobject ws, jobject target) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto object = qnjni::getWsObject<qnbase::Serializable, qnbase::InPlaceSerializable>(env, target);
        qnjni::createWs<BlockDeserialization>(env, ws, std::make_shared<InPlaceBlockDeserialization>(object));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_InPlaceBlockDeserialization_cleanupWS(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::cleanupWs(env, ws); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_InPlaceBlockDeserialization_putBlock(JNIEnv* env, jclass, jobject ws, jbyteArray block) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] {
        auto& receiver = qnjni::getWs<BlockDeserialization, InPlaceBlockDeserialization>(env, ws);
        receiver.putBlock(transferjni::fromJavaBytes(env, block));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_InPlaceBlockDeserialization_done(JNIEnv* env, jclass, jobject ws) {
    qnjni::frame(env, QN_HERE, oom, internal, [&] { qnjni::getWs<BlockDeserialization, InPlaceBlockDeserialization>(env, ws).done(); });
}

}  // extern "C"
