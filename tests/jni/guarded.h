// guarded: runs the body of a test native and turns a qnbase::Exception into a pending Java exception.
#pragma once

#include <jni.h>

#include <type_traits>

#include "exception.h"
#include "qnjutil.h"

// The result of f; after a qnbase::Exception, that exception is pending in env and the result
// is R's value-initialised one.
template <class R = void, class F>
R guarded(JNIEnv* env, F f) {
    try {
        return f();
    } catch (const qnbase::Exception& e) {
        qnbase::throwException(env, e);
    }
    if constexpr (!std::is_void_v<R>) return R{};
}
