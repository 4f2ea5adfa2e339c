// Java methods of data RenderDraw2DJNI: the work space of a 2-D drawing carrier, its in-place
// bounding box, snap coordinates and feature data, one row each.
#include "com_tavrel_nativejni_data_RenderDraw2DJNI.h"

#include <memory>
#include <vector>

#include "carrierws.h"

namespace {

using qndatacarrier::RenderDraw2D;
using qndatacarrier::RenderDrawGeom2D;

// The Java drawing codes 4 to 6 are the native types 7 to 9; any other code the first.
RenderDrawGeom2D::Type2D type2D(jint javaType) {
    return javaType >= 4 && javaType <= 6 ? static_cast<RenderDrawGeom2D::Type2D>(javaType + 3)
                                          : RenderDrawGeom2D::TYPE2D_SHADED;
}

}  // namespace

#define QN_ROW(name, R, params, ...) QN_CARRIER_ROW(RenderDraw2DJNI, name, R, params, __VA_ARGS__)

QN_ROW(cleanupWS, void, (jobject ws), carrierws::cleanup(env, ws);)
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2, void, (jobject ws),
       carrierws::create(env, ws, std::make_shared<RenderDraw2D>());)
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2IILjava_lang_String_2, void,
       (jobject ws, jint type, jint n, jstring label),
       const RenderDrawGeom2D::Type2D t = type2D(type);
       carrierws::createLabelled(env, ws, std::make_shared<RenderDraw2D>(t, n), label);)
QN_ROW(getBoundingBox, void, (jobject ws, jfloatArray box),
       const auto& carrier = carrierws::carrierOf<RenderDrawGeom2D>(env, ws);
       carrierws::writeBox2D(env, QN_SRC, __LINE__, box, carrier.getBoundingBox2D());)
QN_ROW(setSnapCoord, void, (jobject ws, jobjectArray coords),
       auto& carrier = carrierws::carrierOf<RenderDraw2D>(env, ws);
       checkSizeMatrix(env, coords, 2);
       std::vector<std::vector<double>> rows;
       toCpp(env, coords, rows);
       carrier.setSnapCoord(rows);)
QN_ROW(setFeatureData, void, (jobject ws, jint type, jintArray ints, jdoubleArray values),
       auto& carrier = carrierws::carrierOf<RenderDraw2D>(env, ws);
       std::vector<int> i;
       toCpp(env, ints, i);
       std::vector<double> v;
       toCpp(env, values, v);
       if (type < 0 || type >= qngraphics3d::kNumberOfFeatureDataTypes) QN_THROW("Unknown FeatureDataType");
       carrier.setFeatureData(static_cast<qngraphics3d::FeatureDataType>(type), i, v);)
