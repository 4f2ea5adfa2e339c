// The C++ value that toCpp makes of a Java array, returned rather than filled in, for the
// argument converters of the Java bindings.
#pragma once

#include <jni.h>

#include "jniarrayutil.h"
#include "qnjarray.h"

namespace qnjni {

// What toCpp makes of the Java array a, as a T (its failures as there).
template <class T, class JavaArray>
T converted(JNIEnv* env, JavaArray a) {
    T out;
    toCpp(env, a, out);
    return out;
}

}  // namespace qnjni
