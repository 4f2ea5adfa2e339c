// The interruption of a registered thread handed to Java.
#pragma once

#include <jni.h>

#include "thread.h"
#include "tvutil_export.h"

namespace qnthread::details {

// For a registered calling thread, leaves a pending java/lang/InterruptedException (found
// through the registered class loader) whose message is the thread's name; nothing for an
// unregistered thread or when the class is not found.
TVUTIL_API void throwException(JNIEnv* env, const ThreadInterruptedException& e);

}  // namespace qnthread::details
