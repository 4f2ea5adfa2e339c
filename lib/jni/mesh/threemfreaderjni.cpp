// Java methods of mesh ThreeMFReaderJNI: the work space of a 3MF reader and the feeders that
// fill it piece by piece.
#include "com_tavrel_nativejni_mesh_ThreeMFReaderJNI.h"

#include <memory>
#include <vector>

#include "converted.h"
#include "jniarrayutil.h"
#include "jniframe.h"
#include "meshjni.h"
#include "threemffile.h"
#include "wsbox.h"

namespace {

constexpr const char* kOom = "Out_of_memory_mesh_processing";
constexpr const char* kInternal = "Internal_error_mesh_processing";

// A box of another reader: "Internal_error_JNI" naming qnmesh::ThreeMFReader.
qnmesh::ThreeMFReader& readerOf(JNIEnv* env, jobject reader) {
    return qnjni::getWs<MeshImporter, qnmesh::ThreeMFReader>(env, reader);
}

// A null array gives no rows, a null row an empty row.
template <class T>
std::vector<std::vector<T>> rowsOf(JNIEnv* env, jobjectArray a) {
    return qnjni::converted<std::vector<std::vector<T>>>(env, a);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_ThreeMFReaderJNI_createThreeMFReader(JNIEnv* env, jclass,
                                                                                          jobject target) {
    qnjni::frame(env, QN_HERE, kOom, kInternal,
                 [&] { qnjni::createWs<MeshImporter>(env, target, std::make_shared<qnmesh::ThreeMFReader>()); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_ThreeMFReaderJNI_cleanUp(JNIEnv* env, jclass, jobject reader) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { qnjni::cleanupWs(env, reader); });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_ThreeMFReaderJNI_addBuildItem(JNIEnv* env, jclass,
                                                                                   jobject reader, jint object,
                                                                                   jobjectArray transform) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        qnmesh::ThreeMFReader& r = readerOf(env, reader);
        r.addBuildItem(object, rowsOf<double>(env, transform));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_ThreeMFReaderJNI_addComponent(JNIEnv* env, jclass,
                                                                                   jobject reader, jint object,
                                                                                   jint component,
                                                                                   jobjectArray transform) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        qnmesh::ThreeMFReader& r = readerOf(env, reader);
        r.addComponent(object, component, rowsOf<double>(env, transform));
    });
}

JNIEXPORT void JNICALL Java_com_tavrel_nativejni_mesh_ThreeMFReaderJNI_addMesh(JNIEnv* env, jclass, jobject reader,
                                                                              jint object, jobjectArray vertices,
                                                                              jobjectArray triangles,
                                                                              jintArray properties) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        qnmesh::ThreeMFReader& r = readerOf(env, reader);
        const auto v = rowsOf<double>(env, vertices);
        const auto t = rowsOf<int>(env, triangles);
        std::vector<int> p;
        toCpp(env, properties, p);
        r.addMesh(object, v, t, p);
    });
}

}  // extern "C"
