// Java methods of data RenderDraw1DJNI: the work space of a 1-D drawing carrier, its in-place
// bounding box and its snap coordinates, one row each.
#include "com_tavrel_nativejni_data_RenderDraw1DJNI.h"

#include <memory>
#include <vector>

#include "carrierws.h"

namespace {

using qndatacarrier::RenderDraw1D;
using qndatacarrier::RenderDrawGeom1D;

// The Java drawing codes 7 and 8 are the native types 10 and 11; any other code the first.
RenderDrawGeom1D::Type1D type1D(jint javaType) {
    return javaType == 8 ? RenderDrawGeom1D::TYPE1D_POINTS : RenderDrawGeom1D::TYPE1D_LINE;
}

}  // namespace

#define QN_ROW(name, R, params, ...) QN_CARRIER_ROW(RenderDraw1DJNI, name, R, params, __VA_ARGS__)

QN_ROW(cleanupWS, void, (jobject ws), carrierws::cleanup(env, ws);)
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2, void, (jobject ws),
       carrierws::create(env, ws, std::make_shared<RenderDraw1D>());)
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2IILjava_lang_String_2, void,
       (jobject ws, jint type, jint n, jstring label),
       const RenderDrawGeom1D::Type1D t = type1D(type);
       carrierws::createLabelled(env, ws, std::make_shared<RenderDraw1D>(t, n), label);)
QN_ROW(getBoundingBox, void, (jobject ws, jfloatArray box),
       const auto& carrier = carrierws::carrierOf<RenderDrawGeom1D>(env, ws);
       carrierws::writeBox1D(env, QN_SRC, __LINE__, box, carrier.getBoundingBox1D());)
QN_ROW(setSnapCoord, void, (jobject ws, jdoubleArray coords),
       auto& carrier = carrierws::carrierOf<RenderDraw1D>(env, ws);
       jPrimArrayRH<double> pinned(env, coords);
       std::vector<double> values(pinned.get(), pinned.get() + pinned.length());
       pinned.release(JNI_ABORT);
       carrier.setSnapCoord(values);)
