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

// The bytes of a Java byte[] (none for null).
inline SerialByteVector fromJavaBytes(JNIEnv* env, jbyteArray a) {
    SerialByteVector out(a ? static_cast<std::size_t>(env->GetArrayLength(a)) : 0);
    if (!out.empty()) {
        env->GetByteArrayRegion(a, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
        qnjni::checkRegion(env);
    }
    return out;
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
            BlockOutVector block;                                                                              \
            qnjni::getWs<BlockSerialization, Native>(env, ws).getBlock(size, block);                           \
            return transferjni::toJavaBytes(env, block);                                                       \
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
            receiver.putBlock(transferjni::fromJavaBytes(env, block));                                         \
        });                                                                                                    \
    }                                                                                                          \
    JNIEXPORT void JNICALL Java_com_tavrel_nativejni_##JavaClass##_done(JNIEnv* env, jclass, jobject ws) {       \
        qnjni::frame(env, QN_HERE, QN_BLOCK_KEYS, [&] { qnjni::getWs<BlockDeserialization, Native>(env, ws).done(); }); \
    }                                                                                                          \
    }
