// Java methods of data RenderDrawEdit2DJNI: the work space of a sketch's render carrier, its
// copies and shares, and the readers of its vertices and edges, one row each.
//
// The readers and copyFrom read their boxes as the sketch carrier: any other carrier, an empty
// box or one of another family is "Internal_error_JNI" naming the class. Vertex and edge
// numbers are the carrier's own; one outside its range is the carrier's
// "Invalid_data_carrier_index".
#include "com_tavrel_nativejni_data_RenderDrawEdit2DJNI.h"

#include <memory>
#include <vector>

#include "array.h"
#include "carrierws.h"
#include "renderdrawedit2d.h"

namespace {

using qndatacarrier::RenderDrawEdit2D;

const RenderDrawEdit2D& sketchOf(JNIEnv* env, jobject ws) {
    return carrierws::carrierOf<RenderDrawEdit2D>(env, ws);
}

}  // namespace

#define QN_ROW(name, R, params, ...) QN_CARRIER_ROW(RenderDrawEdit2DJNI, name, R, params, __VA_ARGS__)
#define QN_READ(name, R, params, ...) \
    QN_CARRIER_ROW_KEYS(RenderDrawEdit2DJNI, name, "Out_of_memory_graphics3d", "Internal_error_graphics3d", R, params, \
                        __VA_ARGS__)

// Work space.
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2, void, (jobject ws),
       carrierws::create(env, ws, std::make_shared<RenderDrawEdit2D>());)
QN_ROW(initWS__Lcom_tavrel_nativejni_CPointer_2ILjava_lang_String_2, void, (jobject ws, jint n, jstring label),
       carrierws::createLabelled(env, ws, std::make_shared<RenderDrawEdit2D>(n), label);)
QN_ROW(cleanupWS, void, (jobject ws), carrierws::cleanup(env, ws);)
// ws's peer becomes a new box on the same carrier; the box it held stays with whoever copied
// the peer before.
QN_ROW(connectNative, void, (jobject ws),
       const qnjni::WsBox& current = qnjni::getWsBox<carrierws::Family>(env, ws);
       qnjni::WsBoxOwner box(qnjni::WsBox::make(current.tag(), current.object()));
       qnbase::setNullWsPtr(env, ws);
       qnbase::setWsPtr(env, ws, box.get());
       box.release();)
QN_ROW(copyFrom, void, (jobject ws, jobject source),
       RenderDrawEdit2D& carrier = carrierws::carrierOf<RenderDrawEdit2D>(env, ws);
       carrier = sketchOf(env, source);)

// Readers.
QN_READ(getNVertices, jint, (jobject ws), return sketchOf(env, ws).getNumVtx();)
QN_READ(getNEdges, jint, (jobject ws), return sketchOf(env, ws).getNumEdg();)
QN_READ(getVertexData, jdoubleArray, (jobject ws, jint vertex),
        const RenderDrawEdit2D::Vertex& v = sketchOf(env, ws).getVertex(vertex);
        return toJavaNew(env, std::vector<double>{v.x, v.y});)
QN_READ(isVertexModified, jboolean, (jobject ws, jint vertex),
        return sketchOf(env, ws).getVertex(vertex).modified;)
QN_READ(getEdgeDegree, jint, (jobject ws, jint edge), return sketchOf(env, ws).getEdge(edge).getDegree();)
// Row i: x, y and weight of control point i.
QN_READ(getEdgeData, jobjectArray, (jobject ws, jint edge),
        const RenderDrawEdit2D::Edge& e = sketchOf(env, ws).getEdge(edge);
        const int n = e.getNumCtrlPoints();
        std::vector<std::vector<double>> rows(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) rows[i] = {e.getCtrlXCoord(i), e.getCtrlYCoord(i), e.getCtrlWeight(i)};
        return toJavaNew(env, rows);)
// A deleted edge is not modified.
QN_READ(isEdgeModified, jboolean, (jobject ws, jint edge),
        const RenderDrawEdit2D::Edge& e = sketchOf(env, ws).getEdge(edge);
        return !e.isDeleted() && e.isModified();)
