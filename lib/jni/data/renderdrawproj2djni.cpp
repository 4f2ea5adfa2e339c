// Java methods of data RenderDrawProj2DJNI: the work space of the work-plane display carrier
// and its in-place bounding box, one row each.
#include "com_tavrel_nativejni_data_RenderDrawProj2DJNI.h"

#include <memory>

#include "carrierws.h"

using qndatacarrier::RenderDrawProj2D;

#define QN_ROW(name, R, params, ...) QN_CARRIER_ROW(RenderDrawProj2DJNI, name, R, params, __VA_ARGS__)

QN_ROW(cleanupWS, void, (jobject ws), carrierws::cleanup(env, ws);)
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2, void, (jobject ws),
       carrierws::create(env, ws, std::make_shared<RenderDrawProj2D>());)
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2ILjava_lang_String_2, void, (jobject ws, jint n, jstring label),
       carrierws::createLabelled(env, ws, std::make_shared<RenderDrawProj2D>(n), label);)
QN_ROW(getBoundingBox, void, (jobject ws, jfloatArray box),
       const auto& carrier = carrierws::carrierOf<qndatacarrier::RenderDrawGeom2D>(env, ws);
       carrierws::writeBox2D(env, QN_SRC, __LINE__, box, carrier.getBoundingBox2D());)
