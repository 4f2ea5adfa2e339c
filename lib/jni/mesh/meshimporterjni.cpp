// Java methods of mesh MeshImporterJNI: any mesh file reader converted into meshes, which Java
// receives as shares in the mesh work spaces it provides.
#include "com_tavrel_nativejni_mesh_MeshImporterJNI.h"

#include <memory>

#include "jniframe.h"
#include "mesh.h"
#include "meshimporter.h"
#include "meshjni.h"
#include "prop.h"
#include "qnjarray.h"
#include "runinfo.h"
#include "wsbox.h"

namespace {

// Runs a mesh file reader and hands the meshes it holds to Java. The three calls share state only
// through the reader in its box: convertToMeshes does the conversion, getNofMeshes tells Java how
// many boxes to provide, and getMeshes fills them.
constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

// Looks the reader up by its base class, so a box created as MeshImporter around a derived reader,
// as createNastranReader does, works here too.
MeshImporter& readerOf(JNIEnv* env, jobject reader) {
    return qnjni::getWs<MeshImporter>(env, reader);
}

}  // namespace


extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_MeshImporterJNI_convertToMeshes(JNIEnv* env, jclass,
                                                                                      jobject reader, jobject options,
                                                                                      jobject result, jobject runnable,
                                                                                      jobject info) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        MeshImporter& r = readerOf(env, reader);
        // Both property lists are resolved before the run info is touched, so a bad box fails
        // before the runnable is set.
        qnbase::Prop& first = qnjni::getWs<qnbase::Prop>(env, options);
        qnbase::Prop& second = qnjni::getWs<qnbase::Prop>(env, result);
        qnutil::RunInfo* bound = qnjni::getWsOrNull<qnutil::RunInfo>(env, info);
        // Declared outside the branch because the conversion below uses it by reference until it
        // returns.
        std::shared_ptr<qnutil::RunInfo> temporary;
        // The runnable is attached only to a run info that Java supplied; without one it is not
        // used, and a temporary run info takes its place.
        if (bound)
            bound->setjRunnable(env, runnable);
        else
            temporary = std::make_shared<qnutil::RunInfo>();
        r.convertToMeshes(first, second, bound ? *bound : *temporary);
    });
}

JNIEXPORT jint JNICALL Java_com_tavrel_nativejni_mesh_MeshImporterJNI_getNofMeshes(JNIEnv* env, jclass,
                                                                                   jobject reader) {
    // The size is narrowed to jint because Java array lengths are 32-bit signed.
    return qnjni::frame(env, QN_HERE, kOom, kInternal,
                        [&]() -> jint { return static_cast<jint>(readerOf(env, reader).getMeshes().size()); });
}

// Every element is checked (length, non-null, a mesh box) before any box takes its mesh.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_MeshImporterJNI_getMeshes(JNIEnv* env, jclass, jobject reader,
                                                                                jobjectArray targets) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        const auto& meshes = readerOf(env, reader).getMeshes();
        qnbase::toJavaSharedPtrVector<Mesh>(env, meshes, targets);
    });
}

}  // extern "C"
