// What the Java methods of the geometry file readers share: the hand-out of a reader's
// geometries into the CPointers of a Java array.
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "geom.h"
#include "jniarrayutil.h"
#include "qnjutil.h"
#include "wsbox.h"

namespace qnreaderjni {

// Stores a new box sharing geoms[i] into targets[i] for every i and returns the count. Every
// element up to the count is checked before any is filled: an array shorter than the count
// throws "JNI_exception" (a null array holds nothing), a null element or one that already holds
// a work space "Internal_error_JNI". Elements past the count are not touched.
template <class G>
jint handOutGeoms(JNIEnv* env, jobjectArray targets, const std::vector<std::shared_ptr<G>>& geoms) {
    const jsize n = static_cast<jsize>(geoms.size());
    const jsize length = targets ? env->GetArrayLength(targets) : 0;
    if (length < n)
        QN_THROW(qnbase::JNI_exception, "The target array holds " + std::to_string(length) + " elements, " +
                                            std::to_string(n) + " geometries are to be stored");
    for (jsize i = 0; i < n; ++i) {
        const qnutil::JObjectLocalRef e = qnjni::element(env, targets, i);
        if (!e.get()) QN_THROW("Internal_error_JNI", "Target " + std::to_string(i) + " is null");
        if (qnbase::getWsPtrOrNull(env, e.get()))
            QN_THROW("Internal_error_JNI", "Target " + std::to_string(i) + " already holds a work space");
    }
    for (jsize i = 0; i < n; ++i) {
        const qnutil::JObjectLocalRef e = qnjni::element(env, targets, i);
        qnjni::createWs<Geom>(env, e.get(), geoms[static_cast<std::size_t>(i)]);
    }
    return n;
}

}  // namespace qnreaderjni
