// Byte arrays between Java and the transfer classes' byte vectors, for the transfer methods.
#pragma once

#include <jni.h>

#include <cstdint>

#include "blockserialization.h"
#include "exception.h"
#include "jniarrayutil.h"
#include "qnjutil.h"
#include "serialstream.h"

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
