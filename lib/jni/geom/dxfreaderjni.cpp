// Java methods of geom DxfReaderJNI: a DXF reader in a work space, its conversion into 2-D
// geometries, their hand-out, and the layer names and warnings it found.
#include "com_tavrel_nativejni_geom_DxfReaderJNI.h"

#include <memory>
#include <string>

#include "dxfreader.h"
#include "jniframe.h"
#include "prop.h"
#include "qnjstring.h"
#include "readerjni.h"
#include "runarg.h"
#include "wsbox.h"

namespace {

constexpr const char* kOom = "Out_of_memory_geometry_processing";
constexpr const char* kInternal = "Internal_error_geometry_processing";

qngeom::DxfReader& readerOf(JNIEnv* env, jobject ws) { return qnjni::getWs<qngeom::DxfReader>(env, ws); }

qnbase::Prop& propOf(JNIEnv* env, jobject p) { return qnjni::getWs<qnbase::Prop>(env, p); }

}  // namespace

#define QN_DXF(name) Java_com_tavrel_nativejni_geom_DxfReaderJNI_##name

extern "C" {

JNIEXPORT void JNICALL QN_DXF(createDxfReader)(JNIEnv* env, jclass, jobject ws, jstring fileName) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        std::u16string name;
        qnbase::jStr2CppWStr(env, fileName, name);
        qnjni::createWs<qngeom::DxfReader>(env, ws, std::make_shared<qngeom::DxfReader>(name));
    });
}

JNIEXPORT void JNICALL QN_DXF(convertToGeoms)(JNIEnv* env, jclass, jobject reader, jobject prop, jobject runnable,
                                              jobject info) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] {
        qngeom::DxfReader& r = readerOf(env, reader);
        qnbase::Prop& p = propOf(env, prop);
        qnjni::RunArg run(env, info, runnable);
        r.convertToGeoms(p, run.get());
    });
}

JNIEXPORT jint JNICALL QN_DXF(getNofGeoms)(JNIEnv* env, jclass, jobject reader) {
    return qnjni::frame(env, QN_HERE, kOom, kInternal,
                        [&] { return static_cast<jint>(readerOf(env, reader).getGeoms().size()); });
}

JNIEXPORT jint JNICALL QN_DXF(getGeoms)(JNIEnv* env, jclass, jobject reader, jobjectArray targets) {
    return qnjni::frame(env, QN_HERE, kOom, kInternal,
                        [&] { return qnreaderjni::handOutGeoms(env, targets, readerOf(env, reader).getGeoms()); });
}

JNIEXPORT void JNICALL QN_DXF(getLayers)(JNIEnv* env, jclass, jobject reader, jobject prop) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { readerOf(env, reader).getLayers(propOf(env, prop)); });
}

JNIEXPORT void JNICALL QN_DXF(getWarnings)(JNIEnv* env, jclass, jobject reader, jobject prop) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { readerOf(env, reader).getWarnings(propOf(env, prop)); });
}

JNIEXPORT void JNICALL QN_DXF(cleanupDxfReader)(JNIEnv* env, jclass, jobject reader) {
    qnjni::frame(env, QN_HERE, kOom, kInternal, [&] { qnjni::cleanupWs(env, reader); });
}

}  // extern "C"
