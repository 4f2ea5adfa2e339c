// jVDblVDbl2CppV, the array library's reading of a Vector from Java arrays of real and
// imaginary parts.
#pragma once

#include <jni.h>

#include "sparse.h"
#include "tvarray_export.h"

// out becomes the values of re (a null re counts as length 0): a real vector when im is null or
// both are empty, else a complex one with the imaginary parts of im. An im of another length
// than re throws "Array_size_mismatch" (vectorjni) and leaves out as it was; a failed copy
// "JNI_exception".
TVARRAY_API void jVDblVDbl2CppV(JNIEnv* env, jdoubleArray re, jdoubleArray im, Vector& out);
