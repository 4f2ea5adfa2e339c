// The native side of Java wrappers: work-space pointers in CPointer objects, class lookup
// through the registered class loader, and qnbase::Exception thrown into Java.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "exception.h"
#include "tvutil_export.h"

namespace qnbase {

// As the newest key of an exception: a Java exception is pending in this thread and is to
// reach the Java caller unchanged.
TVUTIL_API extern const char* const JNI_exception;

// Replaces the registered class loader (a global reference is kept; null leaves none).
// Must not run while other threads call findClass.
TVUTIL_API void setLoader(JNIEnv* env, jobject loader);

// The class of the given slash-form name through the registered loader, as a local
// reference that the caller deletes; null when a Java exception is pending, no loader is
// registered or the loader does not know the class (its exception is cleared then).
TVUTIL_API jclass findClass(JNIEnv* env, const std::string& name);

// Looks up the field "peer" of com/tavrel/nativejni/CPointer (after setLoader, once).
TVUTIL_API void initIDs(JNIEnv* env);

namespace detail {

// The field ID of CPointer.peer once initIDs has run, else null.
TVUTIL_API extern std::atomic<jfieldID> peerField;
// getWsPtr where the inline read does not succeed: the checks in full, throwing as it says.
TVUTIL_API void* getWsPtrChecked(JNIEnv* env, jobject obj);

}  // namespace detail

// The native pointer held by a CPointer. Throws "Internal_error_JNI" for a null object, a
// peer of 0, or before initIDs. Inline, as every Java method of a work space starts with it.
inline void* getWsPtr(JNIEnv* env, jobject obj) {
    const jfieldID id = detail::peerField.load(std::memory_order_acquire);
    if (obj && id) [[likely]] {
        const jlong v = env->GetLongField(obj, id);
        if (v != 0) [[likely]]
            return reinterpret_cast<void*>(static_cast<intptr_t>(v));
    }
    return detail::getWsPtrChecked(env, obj);
}
// The native pointer or null (null object, peer 0). Throws "Internal_error_JNI" before
// initIDs.
TVUTIL_API void* getWsPtrOrNull(JNIEnv* env, jobject obj);
// Stores ptr in an empty CPointer. Throws "Internal_error_JNI" (peer unchanged) when the
// object is null, its peer is set already, ptr is null, or before initIDs.
TVUTIL_API void setWsPtr(JNIEnv* env, jobject obj, void* ptr);
// Clears peer without freeing anything. Throws "Internal_error_JNI" for a null object or
// before initIDs.
TVUTIL_API void setNullWsPtr(JNIEnv* env, jobject obj);

// Hands e to com/tavrel/nativejni/QnNativeException (newest message at index 0) and throws
// it in the calling thread. A Java exception already pending reaches Java unchanged; when
// the hand-over is impossible a java/lang/RuntimeException is thrown instead, so the Java
// method never returns normally. Never throws a native exception.
TVUTIL_API void throwException(JNIEnv* env, Exception e) noexcept;

}  // namespace qnbase
