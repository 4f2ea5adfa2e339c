// Java methods of mesh VrmlMeshReaderJNI: the work space of a VRML file reader.
#include "com_tavrel_nativejni_mesh_VrmlMeshReaderJNI.h"

#include <memory>
#include <string>

#include "jniframe.h"
#include "meshjni.h"
#include "qnjstring.h"
#include "vrmlmeshreader.h"
#include "wsbox.h"

namespace {

constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

}  // namespace

extern "C" {

// The path is converted first; a reader that fails to open or parse frees what it made.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_VrmlMeshReaderJNI_createVrmlMeshReader(JNIEnv* env, jclass,
                                                                                    jobject target, jstring path) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        std::u16string p;
        qnbase::jStr2CppWStr(env, path, p);
        qnjni::createWs<MeshImporter>(env, target, std::make_shared<VrmlMeshReader>(p));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_VrmlMeshReaderJNI_cleanupVrmlMeshReader(JNIEnv* env, jclass,
                                                                                     jobject reader) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { qnjni::cleanupWs(env, reader); });
}

}  // extern "C"
