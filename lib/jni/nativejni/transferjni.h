// Byte arrays between Java and the transfer classes' byte vectors, and the methods of the four
// block classes, which follow one pattern: each binding file states its class with one macro.
#pragma once

#include <jni.h>

#include <cstdint>
#include <cstring>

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
        env->GetByteArrayRegion(a, 0, qnjni::javaLength(out.size()), reinterpret_cast<jbyte*>(out.data()));
        qnjni::checkRegion(env);
    }
}

// The bytes of a Java byte[] (none for null).
inline SerialByteVector fromJavaBytes(JNIEnv* env, jbyteArray a) {
    SerialByteVector out;
    fromJavaBytes(env, a, out);
    return out;
}

// A new byte[] of a sender's block: a block of one piece is copied straight from the
// sender's memory, one of two pieces joined first.
inline jbyteArray toJavaBytes(JNIEnv* env, const BlockPieces& block) {
    if (block.first.empty() || block.second.empty()) {
        const std::span<const char> piece = block.first.empty() ? block.second : block.first;
        return qnjni::newArrayOf(env, reinterpret_cast<const std::int8_t*>(piece.data()), piece.size());
    }
    BlockOutVector joined(block.size());
    std::memcpy(joined.data(), block.first.data(), block.first.size());
    std::memcpy(joined.data() + block.first.size(), block.second.data(), block.second.size());
    return toJavaBytes(env, joined);
}

// Calls put(bytes, size) with the bytes of a Java byte[] (none for null), read in place: the
// array is held as a critical region for the call, so put must make no JNI call. The region
// is released however put ends. Where the VM does not give the bytes in place, put reads a
// copy (fromJavaBytes, with its failures).
template <class Put>
void withJavaBytes(JNIEnv* env, jbyteArray a, Put&& put) {
    static const unsigned char none = 0;
    const jsize n = a ? env->GetArrayLength(a) : 0;
    if (n == 0) {
        put(&none, std::uint64_t{0});
        return;
    }
    struct Critical {
        JNIEnv* env;
        jbyteArray a;
        void* bytes;
        ~Critical() {
            if (bytes) env->ReleasePrimitiveArrayCritical(a, bytes, JNI_ABORT);
        }
    } held{env, a, env->GetPrimitiveArrayCritical(a, nullptr)};
    if (!held.bytes) {
        // Not to be had in place: a copy, failing as a region copy does.
        qnjni::checkRegion(env);
        const SerialByteVector copy = fromJavaBytes(env, a);
        put(copy.data(), static_cast<std::uint64_t>(copy.size()));
        return;
    }
    put(static_cast<const unsigned char*>(held.bytes), static_cast<std::uint64_t>(n));
}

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
            return transferjni::toJavaBytes(env, qnjni::getWs<BlockSerialization, Native>(env, ws).nextBlock(size)); \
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
            transferjni::withJavaBytes(env, block, [&](const unsigned char* bytes, std::uint64_t n) {          \
                receiver.putBytes(bytes, n);                                                                   \
            });                                                                                                \
        });                                                                                                    \
    }                                                                                                          \
    JNIEXPORT void JNICALL Java_com_tavrel_nativejni_##JavaClass##_done(JNIEnv* env, jclass, jobject ws) {       \
        qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] { qnjni::getWs<BlockDeserialization, Native>(env, ws).done(); }); \
    }                                                                                                          \
    }
