// Java methods of data RenderGeom2DJNI: the work space of a 2-D geometry carrier and its
// in-place bounding box, one row each.
#include "com_tavrel_nativejni_data_RenderGeom2DJNI.h"

#include <memory>

#include "carrierws.h"

using qndatacarrier::RenderGeom2D;

#define QN_ROW(name, R, params, ...) QN_CARRIER_ROW(RenderGeom2DJNI, name, R, params, __VA_ARGS__)

QN_ROW(cleanupWS, void, (jobject ws), carrierws::cleanup(env, ws);)
QN_ROW(initWS, void, (jobject ws), carrierws::create(env, ws, std::make_shared<RenderGeom2D>());)
QN_ROW(initWSId, void, (jobject ws, jint id), carrierws::create(env, ws, std::make_shared<RenderGeom2D>(id));)
QN_ROW(getBoundingBox, void, (jobject ws, jfloatArray box),
       const auto& carrier = carrierws::carrierOf<qndatacarrier::RenderDrawGeom2D>(env, ws);
       carrierws::writeBox2D(env, QN_SRC, __LINE__, box, carrier.getBoundingBox2D());)
