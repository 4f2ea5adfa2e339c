// qnjni::frame, the exception frame around the body of every Java native method.
#pragma once

#include <jni.h>

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "exception.h"
#include "qnjutil.h"

namespace qnjni {

// Runs body and returns its result. Nothing thrown by the body leaves the frame: the failure
// becomes the pending Java exception through qnbase::throwException, and the frame returns
// the value-initialised result (0, false, null). The handlers, in this order:
//  1. qnbase::Exception, cancels included, is handed over unchanged; a newest key
//     "JNI_exception" lets the Java exception already pending reach the caller;
//  2. std::bad_alloc becomes (file, line, outOfMemoryKey);
//  3. any other std::exception (file, line, internalKey) with its what() as detail;
//  4. anything else (file, line, internalKey) without detail.
// file and line are those of the method (pass QN_HERE). The body's locals are destroyed
// before a handler runs, so a call guard opened in the body is closed when Java sees the
// exception. Usage:
//   return qnjni::frame(env, QN_HERE, "Out_of_memory_file_processing",
//                       "Internal_error_file_processing", [&] { ...; return result; });
// The exception being handled, as the frame hands it to Java: a qnbase::Exception unchanged,
// std::bad_alloc as (file, line, outOfMemoryKey), another std::exception as (file, line,
// internalKey) with its what() as detail, anything else as (file, line, internalKey). Only
// inside a catch block.
inline qnbase::Exception currentException(const std::string& file, int line, const char* outOfMemoryKey,
                                          const char* internalKey) {
    try {
        throw;
    } catch (const qnbase::Exception& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return qnbase::Exception(file, line, outOfMemoryKey);
    } catch (const std::exception& e) {
        return qnbase::Exception(file, line, internalKey, e.what());
    } catch (...) {
        return qnbase::Exception(file, line, internalKey);
    }
}

// file is only read when the body fails, and must stay valid until the frame returns (QN_HERE,
// a literal, or the caller's string).
template <class F>
std::invoke_result_t<F&> frame(JNIEnv* env, std::string_view file, int line, const char* outOfMemoryKey,
                               const char* internalKey, F&& body) noexcept {
    using R = std::invoke_result_t<F&>;
    try {
        return body();
    } catch (...) {
        qnbase::Exception failure;
        try {
            failure = currentException(std::string(file), line, outOfMemoryKey, internalKey);
        } catch (...) {
            // No memory even for the message: throwException reports the empty exception.
        }
        qnbase::throwException(env, failure);
    }
    if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace qnjni
