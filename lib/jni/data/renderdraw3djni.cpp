// Java methods of data RenderDraw3DJNI: the work space of a 3-D drawing carrier, its
// duplication into another work space and its wireframe, one row each.
#include "com_tavrel_nativejni_data_RenderDraw3DJNI.h"

#include <memory>

#include "carrierws.h"

namespace {

using qndatacarrier::RenderDraw3D;
using qndatacarrier::RenderDrawGeom3D;

// The Java drawing codes 0 to 3 are the native types 3 to 6; any other code the first.
RenderDrawGeom3D::Type3D type3D(jint javaType) {
    return javaType >= 0 && javaType <= 3 ? static_cast<RenderDrawGeom3D::Type3D>(javaType + 3)
                                          : RenderDrawGeom3D::TYPE3D_SHADED;
}

}  // namespace

#define QN_ROW(name, R, params, ...) QN_CARRIER_ROW(RenderDraw3DJNI, name, R, params, __VA_ARGS__)

QN_ROW(cleanupWS, void, (jobject ws), carrierws::cleanup(env, ws);)
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2, void, (jobject ws),
       carrierws::create(env, ws, std::make_shared<RenderDraw3D>());)
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2IILjava_lang_String_2, void,
       (jobject ws, jint type, jint n, jstring label),
       const RenderDrawGeom3D::Type3D t = type3D(type);
       carrierws::createLabelled(env, ws, std::make_shared<RenderDraw3D>(t, n), label);)
// target's box takes the clone when it is a RenderDraw3D, else nothing; what it held before is
// released.
QN_CARRIER_ROW_KEYS(RenderDraw3DJNI, duplicate, "Out_of_memory_mesh_processing", "Internal_error_mesh_processing",
                    void, (jobject ws, jobject target),
                    const auto& carrier = carrierws::carrierOf(env, ws);
                    qnjni::WsBox& to = qnjni::getWsBox<carrierws::Family>(env, target);
                    std::shared_ptr<RenderDraw3D> copy = std::dynamic_pointer_cast<RenderDraw3D>(carrier.clone());
                    to.setObject(std::move(copy));)
QN_ROW(getWireframe, void, (jobject ws, jobject target),
       const auto& carrier = carrierws::carrierOf<RenderDrawGeom3D>(env, ws);
       carrier.getWireframe(carrierws::carrierOf<RenderDrawGeom3D>(env, target));)
