// What the Java methods of the geometry file readers share: the hand-out of a reader's
// geometries into the CPointers of a Java array, and the methods of the readers of the
// mesh-import family (STL, VRML).
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "geom.h"
#include "geom3.h"
#include "geommeshimport.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjstring.h"
#include "qnjutil.h"
#include "runarg.h"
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

// The Java methods of a reader of the mesh-import family, each under the frame of the calling
// unit (file and line its QN_HERE) with the geometry keys. The reader's box is read as Reader:
// another reader of the family throws "Internal_error_JNI" naming Reader.
template <class Reader>
struct MeshReaderMethods {
    static constexpr const char* kOom = "Out_of_memory_geometry_processing";
    static constexpr const char* kInternal = "Internal_error_geometry_processing";

    static Reader& readerOf(JNIEnv* env, jobject ws) { return qnjni::getWs<qngeom::GeomMeshImport, Reader>(env, ws); }

    // A new reader of the file (a UTF-16 path) in the empty ws.
    static void create(JNIEnv* env, std::string_view file, int line, jobject ws, jstring fileName) {
        qnjni::frame(env, file, line, kOom, kInternal, [&] {
            std::u16string name;
            qnbase::jStr2CppWStr(env, fileName, name);
            qnjni::createWs<qngeom::GeomMeshImport>(env, ws, std::make_shared<Reader>(name));
        });
    }
    static void convertToGeoms(JNIEnv* env, std::string_view file, int line, jobject reader, jobject prop,
                               jobject runnable, jobject info) {
        qnjni::frame(env, file, line, kOom, kInternal, [&] {
            Reader& r = readerOf(env, reader);
            qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, prop);
            qnjni::RunArg run(env, info, runnable);
            r.convertToGeoms(p, run.get());
        });
    }
    static jint getNofGeoms(JNIEnv* env, std::string_view file, int line, jobject reader) {
        return qnjni::frame(env, file, line, kOom, kInternal,
                            [&] { return static_cast<jint>(readerOf(env, reader).getGeoms().size()); });
    }
    static jint getGeoms(JNIEnv* env, std::string_view file, int line, jobject reader, jobjectArray targets) {
        return qnjni::frame(env, file, line, kOom, kInternal,
                            [&] { return handOutGeoms(env, targets, readerOf(env, reader).getGeoms()); });
    }
    static void cleanup(JNIEnv* env, std::string_view file, int line, jobject reader) {
        qnjni::frame(env, file, line, kOom, kInternal, [&] { qnjni::cleanupWs(env, reader); });
    }
};

}  // namespace qnreaderjni
