// Java methods of data RenderMeshCollectionJNI: the work space of a mesh's render carriers
// grouped by entity dimension, its proxies and its space dimension, one row each.
//
// The collection lives in a box of the serializable family, which also holds result data: the
// proxies accept only boxes that hold a collection or nothing ("Internal_error_JNI" naming the
// class otherwise).
#include "com_tavrel_nativejni_data_RenderMeshCollectionJNI.h"

#include <memory>

#include "carrierws.h"
#include "rendermeshcollection.h"
#include "serializable.h"

namespace {

using qndatacarrier::RenderMeshCollection;

// ws's box, which must hold a collection or nothing.
qnjni::WsBox& collectionBox(JNIEnv* env, jobject ws) {
    (void)qnjni::getWsShared<qnbase::Serializable, RenderMeshCollection>(env, ws);
    return qnjni::getWsBox<qnbase::Serializable>(env, ws);
}

void create(JNIEnv* env, jobject ws, std::shared_ptr<RenderMeshCollection> collection) {
    qnjni::createWs<qnbase::Serializable>(env, ws, std::move(collection));
}

}  // namespace

#define QN_ROW(name, R, params, ...) QN_CARRIER_ROW(RenderMeshCollectionJNI, name, R, params, __VA_ARGS__)

// Frees a collection's box, or any render box.
QN_ROW(cleanupWS, void, (jobject ws),
       const auto* box = static_cast<const qnjni::WsBox*>(qnbase::getWsPtrOrNull(env, ws));
       if (box && box->tag() != qnjni::WsFamily<carrierws::Family>::tag) (void)collectionBox(env, ws);
       qnjni::cleanupWs(env, ws);)
QN_ROW(initWS, void, (jobject ws, jint sdim), create(env, ws, std::make_shared<RenderMeshCollection>(sdim));)
QN_ROW(initWSDefault, void, (jobject ws), create(env, ws, std::make_shared<RenderMeshCollection>());)
QN_ROW(initProxy, void, (jobject ws, jobject proxy),
       const qnjni::WsBox& from = collectionBox(env, ws);
       collectionBox(env, proxy).setObject(from.object());)
QN_ROW(updateFromProxy, void, (jobject ws, jobject proxy),
       qnjni::WsBox& to = collectionBox(env, ws);
       to.setObject(collectionBox(env, proxy).object());)
QN_ROW(getSDim, jint, (jobject ws),
       return qnjni::getWs<qnbase::Serializable, RenderMeshCollection>(env, ws).getSDim();)
