// Java methods of data RenderGeom3DJNI: the work space of a 3-D geometry carrier and its lists
// of unmeshed edges and faces, one row each.
#include "com_tavrel_nativejni_data_RenderGeom3DJNI.h"

#include <memory>

#include "carrierws.h"
#include "prop.h"

namespace {

using qndatacarrier::RenderDrawGeom3D;
using qndatacarrier::RenderGeom3D;

// The list that read gives of ws's 3-D carrier becomes the value "target" of prop's list.
template <class Read>
void storeTarget(JNIEnv* env, jobject ws, jobject prop, Read read) {
    const auto& carrier = carrierws::carrierOf<RenderDrawGeom3D>(env, ws);
    qnbase::Prop& list = qnjni::getWs<qnbase::Prop>(env, prop);
    qnbase::VecInt numbers;
    (carrier.*read)(numbers);
    list.setVectorInt("target", numbers);
}

}  // namespace

#define QN_ROW(name, R, params, ...) QN_CARRIER_ROW(RenderGeom3DJNI, name, R, params, __VA_ARGS__)

QN_ROW(cleanupWS, void, (jobject ws), carrierws::cleanup(env, ws);)
QN_ROW(initWS, void, (jobject ws), carrierws::create(env, ws, std::make_shared<RenderGeom3D>());)
QN_ROW(initWSId, void, (jobject ws, jint id), carrierws::create(env, ws, std::make_shared<RenderGeom3D>(id));)
QN_ROW(getUnmeshedEdges, void, (jobject ws, jobject prop),
       storeTarget(env, ws, prop, &RenderDrawGeom3D::getUnmeshedEdges);)
QN_ROW(getUnmeshedFaces, void, (jobject ws, jobject prop),
       storeTarget(env, ws, prop, &RenderDrawGeom3D::getUnmeshedFaces);)
