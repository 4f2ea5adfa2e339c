// Java methods of data RenderGeom1DJNI: the work space of a 1-D geometry carrier and its
// in-place bounding box, one row each.
#include "com_tavrel_nativejni_data_RenderGeom1DJNI.h"

#include <memory>

#include "carrierws.h"

using qndatacarrier::RenderGeom1D;

#define QN_ROW(name, R, params, ...) QN_CARRIER_ROW(RenderGeom1DJNI, name, R, params, __VA_ARGS__)

QN_ROW(cleanupWS, void, (jobject ws), carrierws::cleanup(env, ws);)
QN_ROW(initWS, void, (jobject ws), carrierws::create(env, ws, std::make_shared<RenderGeom1D>());)
QN_ROW(initWSId, void, (jobject ws, jint id), carrierws::create(env, ws, std::make_shared<RenderGeom1D>(id));)
QN_ROW(getBoundingBox, void, (jobject ws, jfloatArray box),
       const auto& carrier = carrierws::carrierOf<qndatacarrier::RenderDrawGeom1D>(env, ws);
       carrierws::writeBox1D(env, QN_SRC, __LINE__, box, carrier.getBoundingBox1D());)
