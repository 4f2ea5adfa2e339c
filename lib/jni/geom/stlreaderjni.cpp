// Java methods of geom StlReaderJNI: an STL reader in a work space of the mesh-import family,
// its conversion into 3-D geometries and their hand-out.
#include "com_tavrel_nativejni_geom_StlReaderJNI.h"

#include <memory>
#include <string>

#include "geom3.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjstring.h"
#include "readerjni.h"
#include "runarg.h"
#include "stlreader.h"
#include "wsbox.h"

namespace {

// All five methods pass this pair to qnjni::frame in the order kOom, kInternal. Both are plain
// const char*, so a swapped pair would still compile.
constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

// Another reader of the family: "Internal_error_JNI" naming StlReader.
qngeom::StlReader& readerOf(JNIEnv* env, jobject ws) {
    // The first type is the family of the box, the second the class wanted from it. The result is
    // a reference that owns nothing, so callers use it only within their own call.
    return qnjni::getWs<qngeom::GeomMeshImport, qngeom::StlReader>(env, ws);
}

}  // namespace

#define QN_READER(name) Java_com_tavrel_nativejni_geom_StlReaderJNI_##name

extern "C" {

JNIEXPORT void JNICALL QN_READER(createStlReader)(JNIEnv* env, jclass, jobject ws, jstring fileName) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        std::u16string name;
        // Converted before the reader is made, so a conversion that throws leaves ws without a new
        // box.
        qnbase::jStr2CppWStr(env, fileName, name);
        qnjni::createWs<qngeom::GeomMeshImport>(env, ws, std::make_shared<qngeom::StlReader>(name));
    });
}

JNIEXPORT void JNICALL QN_READER(convertToGeoms)(JNIEnv* env, jclass, jobject reader, jobject prop, jobject runnable,
                                                 jobject info) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        qngeom::StlReader& r = readerOf(env, reader);
        qnbase::Prop& p = qnjni::getWs<qnbase::Prop>(env, prop);
        // This RunArg takes info before runnable, the reverse of the Java parameters. Both are
        // jobject, so the compiler would not notice a swap.
        qnjni::RunArg run(env, info, runnable);
        r.convertToGeoms(p, run.get());
    });
}

JNIEXPORT jint JNICALL QN_READER(getNofGeoms)(JNIEnv* env, jclass, jobject reader) {
    // Counts the same list that getGeoms hands out, so Java can size its target array from it.
    return qnjni::frame(env, QN_HERE, kOom, kInternal,
                        [&] { return static_cast<jint>(readerOf(env, reader).getGeoms().size()); });
}

JNIEXPORT jint JNICALL QN_READER(getGeoms)(JNIEnv* env, jclass, jobject reader, jobjectArray targets) {
    return qnjni::frame(env, QN_HERE, kOom, kInternal,
                        [&] { return qnreaderjni::handOutGeoms(env, targets, readerOf(env, reader).getGeoms()); });
}

JNIEXPORT void JNICALL QN_READER(cleanupStlReader)(JNIEnv* env, jclass, jobject reader) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { qnjni::cleanupWs(env, reader); });
}

}  // extern "C"
