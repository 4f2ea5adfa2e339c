// Conversions of the Java methods of xmesh Xmesh that are more than one call.
#include "xmeshshim.h"

namespace qnxmeshjni {

namespace {

// The caller gets an owning reference and does not delete the class itself. A class that isn't
// found ends in a C++ exception, so no caller has to test for null.
qnutil::JObjectLocalRef classOf(JNIEnv* env, const char* name) {
    jclass c = qnbase::findClass(env, name);
    if (!c) QN_THROW(qnbase::JNI_exception);
    return qnutil::adoptLocalRef(env, c);
}

jobjectArray newArray(JNIEnv* env, jsize n, jobject cls) {
    jobjectArray out = env->NewObjectArray(n, static_cast<jclass>(cls), nullptr);
    if (!out || env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
    return out;
}

// Stores the local reference e at index i of a and deletes it.
void store(JNIEnv* env, jobjectArray a, jsize i, jobject e) {
    // The reference is deleted before the exception test, so it is released on both paths; JNI
    // allows DeleteLocalRef while an exception is pending.
    env->SetObjectArrayElement(a, i, e);
    env->DeleteLocalRef(e);
    if (env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
}

}  // namespace

void intoOut(JNIEnv* env, const Xmesh::IntVec& result, jintArray out) {
    // Returning here keeps a null array away from toJavaExisting; with an empty result there is
    // nothing to write anyway.
    if (!out) {
        (void)qnjni::checkLength(env, "Xmesh", __LINE__, "Internal_error_xmesh_processing", "out", out,
                                 static_cast<std::int64_t>(result.size()));
        return;
    }
    Array<int, 1> values(static_cast<std::int64_t>(result.size()));
    std::copy(result.begin(), result.end(), values.data());
    toJavaExisting(env, values, out);
}

template <class T>
jobjectArray tagPairs(JNIEnv* env, const qnvec::Vector<NativeObjectTag<T>>& tags) {
    const qnutil::JObjectLocalRef objectClass = classOf(env, "java/lang/Object");
    // Two slots for each tag: with 3 tags the array has 6, and the last tag's string and
    // identifier land at 4 and 5.
    jobjectArray out = newArray(env, qnjni::javaLength(2 * tags.size()), objectClass.get());
    const qnutil::JObjectLocalRef longClass = classOf(env, "java/lang/Long");
    const jmethodID make = env->GetMethodID(static_cast<jclass>(longClass.get()), "<init>", "(J)V");
    if (!make || env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
    jsize i = 0;
    for (const auto& t : tags) {
        store(env, out, i++, string(env, t.tag));
        // NewObject is variadic, so the cast must make the argument exactly the 64-bit value that
        // "(J)V" reads.
        jobject id = env->NewObject(static_cast<jclass>(longClass.get()), make, static_cast<jlong>(t.id));
        if (!id || env->ExceptionCheck()) QN_THROW(qnbase::JNI_exception);
        // Freeing each element once stored keeps the number of local references from growing with
        // the list.
        store(env, out, i++, id);
    }
    return out;
}

template <class T>
jobjectArray tagNames(JNIEnv* env, const qnvec::Vector<NativeObjectTag<T>>& tags) {
    const qnutil::JObjectLocalRef stringClass = classOf(env, "java/lang/String");
    jobjectArray out = newArray(env, qnjni::javaLength(tags.size()), stringClass.get());
    jsize i = 0;
    for (const auto& t : tags) store(env, out, i++, string(env, t.tag));
    return out;
}

// The template bodies are visible only in this source file, so a further tag type needs its own
// line here or its callers won't link.
template jobjectArray tagPairs(JNIEnv*, const Xmesh::GeomTagList&);
template jobjectArray tagPairs(JNIEnv*, const Xmesh::MeshTagList&);
template jobjectArray tagNames(JNIEnv*, const Xmesh::GeomTagList&);

}  // namespace qnxmeshjni
