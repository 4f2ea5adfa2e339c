// FreeDEGeneral: fixed sketch objects from generic representations of model geometry.
#include "freedegeneral.h"

#include <string>

#include "exception.h"
#include "freedeedge.h"

namespace {

using Rep = qnutil::FreeDrawEditGenericRep;

// Builds the detail text of a refusal. Both indices count from 0, so where(0, 2, "end vertex")
// gives "representation 0, edge 2, end vertex".
std::string where(std::size_t rep, std::size_t edge, const char* field) {
    return "representation " + std::to_string(rep) + ", edge " + std::to_string(edge) + ", " + field;
}

// Establishes what build relies on: its loops run to numVertices and numEdges while indexing the
// lists, so a count above the list's size would read past the end. The edge kind and the spline
// data are not looked at here.
void checkRepresentation(const Rep& r, std::size_t index) {
    if (r.numVertices != static_cast<int>(r.vertexCoords.size()))
        QN_THROW("Invalid_draw_edit_data", "Count", r.numVertices,
                 "representation " + std::to_string(index) + ", vertex count");
    if (r.numEdges != static_cast<int>(r.edges.size()))
        QN_THROW("Invalid_draw_edit_data", "Count", r.numEdges,
                 "representation " + std::to_string(index) + ", edge count");
    for (std::size_t l = 0; l < r.edges.size(); ++l) {
        const Rep::Edge& e = r.edges[l];
        // -1 stands for no vertex. With 4 vertices the values -1 to 3 pass and 4 is refused; with
        // none, only -1 passes.
        if (e.startVertex < -1 || e.startVertex >= r.numVertices)
            QN_THROW("Invalid_draw_edit_data", "Vertex", e.startVertex, where(index, l, "start vertex"));
        if (e.endVertex < -1 || e.endVertex >= r.numVertices)
            QN_THROW("Invalid_draw_edit_data", "Vertex", e.endVertex, where(index, l, "end vertex"));
    }
}

// Expects a representation that passed checkRepresentation. All vertices and edges are created
// first, and the vertices have their coordinates before an edge that names them receives its
// geometry.
void build(FreeDERenderObject& object, const Rep& r) {
    for (int l = 0; l < r.numVertices; ++l) object.createDrawVertex(l, false, false, true);
    for (int l = 0; l < r.numEdges; ++l) object.createDrawEdge(l, false, false, true);
    for (int l = 0; l < r.numVertices; ++l) object.setVertexData(l, r.vertexCoords[l]);
    for (int l = 0; l < r.numEdges; ++l) {
        const Rep::Edge& e = r.edges[l];
        switch (e.kind) {
        case 0:
            object.setDataForStraightEdge(l, e.startVertex, e.endVertex);
            break;
        case 1:
            object.setDataForCircularEdge(l, e.startVertex, e.endVertex, e.center, e.radius, e.counterClockwise);
            break;
        case 2:
            object.setDataForSplineEdge(l, e.startVertex, e.endVertex, e.startParam, e.endParam, e.degree, e.knots,
                                        e.controlPoints, e.weights);
            break;
        default:
            break;  // left without geometry
        }
    }
}

}  // namespace

FreeDEGeneral::FreeDEGeneral(FreeDrawEditManager& manager, int featureId,
                             const qnvec::Vector<qnutil::FreeDrawEditGenericRep>& representations,
                             const qnvec::Vector<int>& objectIds)
    : FreeDrawEditFeature(manager, featureId) {
    // A separate pass, so that a bad later representation throws before the first object is
    // appended. Representations without a usable id are skipped, because only a placeholder is
    // made for them and their data is not read.
    for (std::size_t j = 0; j < representations.size(); ++j)
        if (objectIdAt(objectIds, static_cast<int>(j)) >= 1) checkRepresentation(representations[j], j);
    auto& objects = objectList();
    // Each representation adds one entry, placeholder or object, which keeps list index and
    // representation index equal. Ids 7, 0, 9 give an object, a placeholder and an object.
    for (std::size_t j = 0; j < representations.size(); ++j) {
        const int id = objectIdAt(objectIds, static_cast<int>(j));
        if (id < 1)
            objects.emplace_back();
        else
            appendObject(id);
    }
    for (std::size_t j = 0; j < representations.size(); ++j)
        if (objects[j]) build(*objects[j], representations[j]);
}

FreeDEGeneral::~FreeDEGeneral() = default;

// Neither direction touches the stream, in agreement with getPropertiesStreamSize returning 0. The
// three have to change together.
void FreeDEGeneral::getProperties(OSerialBinaryByteStream&) {}
void FreeDEGeneral::setProperties(ISerialBinaryByteStream&) {}
void FreeDEGeneral::setPropertiesPreTransformation() {}
void FreeDEGeneral::restorePropertiesPreTransformation() {}
// The constructor has already created and filled the objects, so the ids passed here are ignored
// and a later updateObjects has nothing to recompute.
void FreeDEGeneral::createObjects(const qnvec::Vector<int>&) {}
void FreeDEGeneral::updateObjects() {}
void FreeDEGeneral::updateFeatureProps() {}
void FreeDEGeneral::preDragEntity(const qnvec::DVec2&) {}
void FreeDEGeneral::dragEntity(int, const DEEntity*, const qnvec::DVec2&, const qnvec::DVec2&, bool, bool) {}
// Leaves moveState untouched, so this shape contributes nothing to a move; that is why moveObject
// can treat a call as an error.
void FreeDEGeneral::addEntitiesToMove(int, const qnvec::Vector<int>&, const qnvec::Vector<int>&, MoveState&) {}

void FreeDEGeneral::moveObject(int objectIndex, const qnvec::DVec2&) {
    QN_THROW("Internal_error", "Index", objectIndex, "a generic shape is not moved");
}

bool FreeDEGeneral::allowSnapping(const DEEntity*, bool, bool) { return false; }
