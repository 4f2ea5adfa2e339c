// Java methods of mesh PlyReaderJNI: the work space of a PLY file reader.
#include "com_tavrel_nativejni_mesh_PlyReaderJNI.h"

#include <memory>
#include <string>

#include "jniframe.h"
#include "meshjni.h"
#include "qnjstring.h"
#include "plyreader.h"
#include "wsbox.h"

namespace {

constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

}  // namespace

extern "C" {

// The path is converted first; a reader that fails to open or parse frees what it made.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_PlyReaderJNI_createPlyReader(JNIEnv* env, jclass,
                                                                                    jobject target, jstring path) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        std::u16string p;
        qnbase::jStr2CppWStr(env, path, p);
        qnjni::createWs<MeshImporter>(env, target, std::make_shared<qnmesh::PlyReader>(p));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_PlyReaderJNI_cleanupPlyReader(JNIEnv* env, jclass,
                                                                                     jobject reader) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { qnjni::cleanupWs(env, reader); });
}

}  // extern "C"
