// Byte arrays between Java and the transfer classes' byte vectors, and the methods of the four
// block classes, which follow one pattern: each binding file states its class with one macro.
#pragma once

#include <jni.h>

#include <cstdint>

#include "blockserialization.h"
#include "exception.h"
#include "jniframe.h"
#include "jniarrayutil.h"
#include "qnjutil.h"
#include "serialstream.h"
#include "wsbox.h"

namespace transferjni {

// A new byte[] of the block's bytes.
inline jbyteArray toJavaBytes(JNIEnv* env, const BlockOutVector& block) {
    return qnjni::newArrayOf(env, reinterpret_cast<const std::int8_t*>(block.data()), block.size());
}

// out becomes the bytes of a Java byte[] (none for null).
inline void fromJavaBytes(JNIEnv* env, jbyteArray a, SerialByteVector& out) {
    out.resize(a ? static_cast<std::size_t>(env->GetArrayLength(a)) : 0);
    if (!out.empty()) {
        env->GetByteArrayRegion(a, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
        qnjni::checkRegion(env);
    }
}

// The bytes of a Java byte[] (none for null).
inline SerialByteVector fromJavaBytes(JNIEnv* env, jbyteArray a) {
    SerialByteVector out;
    fromJavaBytes(env, a, out);
    return out;
}

// A block buffer of the calling thread, reused by its block calls one after the other so that
// a transfer does not allocate and clear a buffer per block; one that grew past 1 MiB is
// released when the call ends.
template <class Bytes> class BlockBuffer {
public:
    BlockBuffer() : bytes_(kept()) {}
    ~BlockBuffer() {
        if (bytes_.capacity() > (std::size_t{1} << 20))
            Bytes().swap(bytes_);
    }
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;
    Bytes& get() { return bytes_; }

private:
    static Bytes& kept() {
        thread_local Bytes bytes;
        return bytes;
    }
    Bytes& bytes_;
};

}  // namespace transferjni

// The keys of the four block classes.
#define QN_BLOCK_KEYS "Out_of_memory_when_transferring_data", "Internal_error_exch_processing"

// createWS, init, getBlock and cleanupWS of the Java class JavaClass, whose work space holds
// the sender Native (a BlockSerialization) over a share of an object of class Source.
#define QN_BLOCK_SENDER_METHODS(JavaClass, Native, Source)                                                      \
    extern "C" {                                                                                               \
    JNIEXPORT void JNICALL Java_com_tavrel_nativejni_##JavaClass##_createWS(JNIEnv* env, jclass, jobject ws,     \
                                                                          jobject object) {                   \
        qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] {                                                       \
            auto source = qnjni::getWsObject<qnbase::Serializable, Source>(env, object);                       \
            qnjni::createWs<BlockSerialization>(env, ws, std::make_shared<Native>(source));                    \
        });                                                                                                    \
    }                                                                                                          \
    JNIEXPORT void JNICALL Java_com_tavrel_nativejni_##JavaClass##_cleanupWS(JNIEnv* env, jclass, jobject ws) {  \
        qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] { qnjni::cleanupWs(env, ws); });                         \
    }                                                                                                          \
    JNIEXPORT void JNICALL Java_com_tavrel_nativejni_##JavaClass##_init(JNIEnv* env, jclass, jobject ws) {       \
        qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] { qnjni::getWs<BlockSerialization, Native>(env, ws).init(); }); \
    }                                                                                                          \
    JNIEXPORT jbyteArray JNICALL Java_com_tavrel_nativejni_##JavaClass##_getBlock(JNIEnv* env, jclass, jobject ws, \
                                                                                jint size) {                  \
        return qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] {                                                \
            transferjni::BlockBuffer<BlockOutVector> block;                                                    \
            qnjni::getWs<BlockSerialization, Native>(env, ws).getBlock(size, block.get());                     \
            return transferjni::toJavaBytes(env, block.get());                                                 \
        });                                                                                                    \
    }                                                                                                          \
    }

// createWS, putBlock, done and cleanupWS of the Java class JavaClass, whose work space holds the
// receiver Native (a BlockDeserialization) over a share of a target of class Target.
#define QN_BLOCK_RECEIVER_METHODS(JavaClass, Native, Target)                                                    \
    extern "C" {                                                                                               \
    JNIEXPORT void JNICALL Java_com_tavrel_nativejni_##JavaClass##_createWS(JNIEnv* env, jclass, jobject ws,     \
                                                                          jobject target) {                   \
        qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] {                                                       \
            auto object = qnjni::getWsObject<qnbase::Serializable, Target>(env, target);                       \
            qnjni::createWs<BlockDeserialization>(env, ws, std::make_shared<Native>(object));                  \
        });                                                                                                    \
    }                                                                                                          \
    JNIEXPORT void JNICALL Java_com_tavrel_nativejni_##JavaClass##_cleanupWS(JNIEnv* env, jclass, jobject ws) {  \
        qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] { qnjni::cleanupWs(env, ws); });                         \
    }                                                                                                          \
    JNIEXPORT void JNICALL Java_com_tavrel_nativejni_##JavaClass##_putBlock(JNIEnv* env, jclass, jobject ws,     \
                                                                          jbyteArray block) {                 \
        qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] {                                                       \
            auto& receiver = qnjni::getWs<BlockDeserialization, Native>(env, ws);                              \
            transferjni::BlockBuffer<SerialByteVector> bytes;                                                  \
            transferjni::fromJavaBytes(env, block, bytes.get());                                               \
            receiver.putBlock(bytes.get());                                                                    \
        });                                                                                                    \
    }                                                                                                          \
    JNIEXPORT void JNICALL Java_com_tavrel_nativejni_##JavaClass##_done(JNIEnv* env, jclass, jobject ws) {       \
        qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] { qnjni::getWs<BlockDeserialization, Native>(env, ws).done(); }); \
    }                                                                                                          \
    }
