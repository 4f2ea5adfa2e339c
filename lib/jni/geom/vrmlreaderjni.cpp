// Java methods of geom VrmlReaderJNI: a VRML 1.0 reader in a work space of the mesh-import family,
// its conversion into 3-D geometries and their hand-out.
#include "com_tavrel_nativejni_geom_VrmlReaderJNI.h"

#include "readerjni.h"
#include "vrmlreader.h"

namespace {
using Methods = qnreaderjni::MeshReaderMethods<qngeom::VrmlReader>;
}  // namespace

#define QN_READER(name) Java_com_tavrel_nativejni_geom_VrmlReaderJNI_##name

extern "C" {

JNIEXPORT void JNICALL QN_READER(createVrmlReader)(JNIEnv* env, jclass, jobject ws, jstring fileName) {
    Methods::create(env, QN_HERE, ws, fileName);
}

JNIEXPORT void JNICALL QN_READER(convertToGeoms)(JNIEnv* env, jclass, jobject reader, jobject prop, jobject runnable,
                                                 jobject info) {
    Methods::convertToGeoms(env, QN_HERE, reader, prop, runnable, info);
}

JNIEXPORT jint JNICALL QN_READER(getNofGeoms)(JNIEnv* env, jclass, jobject reader) {
    return Methods::getNofGeoms(env, QN_HERE, reader);
}

JNIEXPORT jint JNICALL QN_READER(getGeoms)(JNIEnv* env, jclass, jobject reader, jobjectArray targets) {
    return Methods::getGeoms(env, QN_HERE, reader, targets);
}

JNIEXPORT void JNICALL QN_READER(cleanupVrmlReader)(JNIEnv* env, jclass, jobject reader) {
    Methods::cleanup(env, QN_HERE, reader);
}

}  // extern "C"
