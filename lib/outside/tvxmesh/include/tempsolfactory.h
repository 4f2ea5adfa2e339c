// solutil::getTempSolFactory, the Java factory of temporary solutions of the outside
// extended-mesh library (stand-in).
#pragma once

#include <jni.h>

#include "solution.h"

namespace solutil {

// Keeps one global reference to factory (replacing the one kept before, which is deleted)
// and returns it; a null factory keeps nothing and returns null. The reference lives until the
// next call or the end of the process. Not locked: called at start-up.
TVXMESH_API jobject getTempSolFactory(JNIEnv* env, jobject factory);

}  // namespace solutil
