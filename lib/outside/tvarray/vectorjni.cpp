// The array library's reading of Vectors from Java.
#include "vectorjni.h"

#include <string>
#include <utility>

#include "exception.h"
#include "jniarrayutil.h"

namespace {

void copyParts(JNIEnv* env, jdoubleArray a, Array<double, 1>& parts) {
    if (parts.size() == 0) return;
    env->GetDoubleArrayRegion(a, 0, static_cast<jsize>(parts.size()), parts.data());
    qnjni::checkRegion(env);
}

}  // namespace

void jVDblVDbl2CppV(JNIEnv* env, jdoubleArray re, jdoubleArray im, Vector& out) {
    const jsize n = re ? env->GetArrayLength(re) : 0;
    const jsize m = im ? env->GetArrayLength(im) : 0;
    if (im && m != n)
        QN_THROW("Array_size_mismatch", std::to_string(n) + " real parts, " + std::to_string(m) + " imaginary parts");
    Vector v(n, im != nullptr && n > 0);
    copyParts(env, re, v.getdArr());
    copyParts(env, im, v.getdArrImag());
    out = std::move(v);
}
