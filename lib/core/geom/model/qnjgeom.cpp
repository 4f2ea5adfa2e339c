// The Java wrappers of geometries and render data: the one source of the geometry library that
// sees the Java native interface.
#include "qnjgeom.h"

#include "geom2.h"
#include "geom3.h"

#include <jni.h>

#include <string>

#include "exception.h"
#include "geom.h"
#include "qnjutil.h"
#include "renderdrawgeom.h"
#include "vmobj.h"
#include "wsbox.h"

namespace {

constexpr const char* c_geomClass = "com/tavrel/nativejni/geom/Geom";
constexpr const char* c_renderClass = "com/tavrel/nativejni/data/RenderDraw3DJNI";

[[noreturn]] void fail() {
    QN_THROW(qnbase::JNI_exception);
}

// A local reference to the class, found through the registered loader; a failed lookup is
// reported as the bridge's.
jclass lookUp(JNIEnv* env, const char* name) {
    jclass cls = qnbase::findClass(env, name);
    if (!cls) throw qnbase::Exception("qnjutil", __LINE__, qnbase::JNI_exception, name);
    return cls;
}

// Makes the wrapper through the static factory of the class and hands its CPointer, checked,
// to fill; returns the wrapper.
template <class Fill>
jobject makeWrapper(JNIEnv* env, const char* className, const char* factory, const char* signature,
                    const jvalue* args, Fill&& fill) {
    const qnutil::JObjectLocalRef cls = qnutil::adoptLocalRef(env, lookUp(env, className));
    jmethodID make = env->GetStaticMethodID(cls.as<jclass>(), factory, signature);
    if (!make) fail();
    qnutil::JObjectLocalRef object =
        qnutil::adoptLocalRef(env, env->CallStaticObjectMethodA(cls.as<jclass>(), make, args));
    if (env->ExceptionCheck() || !object.get()) fail();
    jmethodID get = env->GetMethodID(cls.as<jclass>(), "getCPointer", "()Lcom/tavrel/nativejni/CPointer;");
    if (!get) fail();
    const qnutil::JObjectLocalRef cpointer = qnutil::adoptLocalRef(env, env->CallObjectMethod(object.get(), get));
    if (env->ExceptionCheck() || !cpointer.get()) fail();
    fill(cpointer.get());
    return object.release();
}

}  // namespace

const char* getClassSignature(std::shared_ptr<Geom>*) {
    return c_geomClass;
}
const char* getClassSignature(std::shared_ptr<Geom2>*) {
    return "com/tavrel/nativejni/geom/Geom2";
}
const char* getClassSignature(std::shared_ptr<const Geom2>*) {
    return "com/tavrel/nativejni/geom/Geom2";
}
const char* getClassSignature(std::shared_ptr<Geom3>*) {
    return "com/tavrel/nativejni/geom/Geom3";
}
const char* getClassSignature(std::shared_ptr<const Geom3>*) {
    return "com/tavrel/nativejni/geom/Geom3";
}
const char* getClassSignature(std::shared_ptr<qndatacarrier::RenderDraw3D>*) {
    return c_renderClass;
}

jobject toJavaNew(JNIEnv* env, const std::shared_ptr<Geom>& geom) {
    if (!geom) QN_THROW("Internal_geometry_error", "Geom object expected");
    jvalue sdim;
    sdim.i = geom->getSdim();
    return makeWrapper(env, c_geomClass, "getBaseInstance", "(I)Lcom/tavrel/nativejni/geom/Geom;", &sdim,
                       [&](jobject cpointer) { qnjni::createWs<Geom>(env, cpointer, geom); });
}

jobject toJavaNew(JNIEnv* env, const std::shared_ptr<Geom2>& geom) {
    return toJavaNew(env, std::shared_ptr<Geom>(geom));
}

jobject toJavaNew(JNIEnv* env, const std::shared_ptr<const Geom2>& geom) {
    return toJavaNew(env, std::const_pointer_cast<Geom>(std::shared_ptr<const Geom>(geom)));
}

jobject toJavaNew(JNIEnv* env, const std::shared_ptr<Geom3>& geom) {
    return toJavaNew(env, std::shared_ptr<Geom>(geom));
}

jobject toJavaNew(JNIEnv* env, const std::shared_ptr<const Geom3>& geom) {
    return toJavaNew(env, std::const_pointer_cast<Geom>(std::shared_ptr<const Geom>(geom)));
}

jobject toJavaNew(JNIEnv* env, const std::shared_ptr<qndatacarrier::RenderDraw3D>& render) {
    return makeWrapper(env, c_renderClass, "getInstance", "()Lcom/tavrel/nativejni/data/RenderDraw3DJNI;", nullptr,
                       [&](jobject cpointer) { qnjni::assignWs<qndatacarrier::RenderDrawGeom>(env, cpointer, render); });
}
