// Java methods of mesh StlMeshReaderJNI: the work space of a STL file reader.
#include "com_tavrel_nativejni_mesh_StlMeshReaderJNI.h"

#include <memory>
#include <string>

#include "jniframe.h"
#include "meshjni.h"
#include "qnjstring.h"
#include "stlmeshreader.h"
#include "wsbox.h"
#include "qnjarray.h"

namespace {

constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

}  // namespace

extern "C" {

// The path is converted first; a reader that fails to open or parse frees what it made.
JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_StlMeshReaderJNI_createStlMeshReader(JNIEnv* env, jclass,
                                                                                    jobject target, jstring path) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        std::u16string p;
        qnbase::jStr2CppWStr(env, path, p);
        qnjni::createWs<MeshImporter>(env, target, std::make_shared<StlMeshReader>(p));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_StlMeshReaderJNI_cleanupStlMeshReader(JNIEnv* env, jclass,
                                                                                     jobject reader) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { qnjni::cleanupWs(env, reader); });
}

// The solid names, decoded as UTF-8. A box of another reader: "Internal_error_JNI".
JNIEXPORT jobjectArray JNICALL Java_com_tavrel_nativejni_mesh_StlMeshReaderJNI_getSelLabels(JNIEnv* env, jclass,
                                                                                            jobject reader) {
    return qnjni::frame(env, QN_HERE, kOom, kInternal, [&]() -> jobjectArray {
        const StlMeshReader& r = qnjni::getWs<MeshImporter, StlMeshReader>(env, reader);
        std::vector<std::string> labels;
        r.getSelectionLabels(labels);
        return qnbase::cppVUTF8Str2jVStr(env, qnbase::StringVec(labels.begin(), labels.end()));
    });
}

}  // extern "C"
