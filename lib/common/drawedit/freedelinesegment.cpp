// FreeDELineSegment: a straight segment dragged by its ends or moved whole.
#include "freedelinesegment.h"

#include "freedraweditmanager.h"
#include "serialstream.h"

// Keeps a segment as two points with an editable flag for each end and mirrors it into one render
// object. setProperties fills the values, createObjects builds the parts from the flags, and
// updateObjects copies the points into them. A vertex drag writes its point directly, whereas
// moves are computed from the snapshot, so setPropertiesPreTransformation must run before an edge
// drag or moveObject.
FreeDELineSegment::FreeDELineSegment(FreeDrawEditManager& manager, int featureId)
    : FreeDrawEditFeature(manager, featureId) {}

void FreeDELineSegment::getProperties(OSerialBinaryByteStream& os) {
    os << startEditable_ << startPoint_.x << startPoint_.y << endEditable_ << endPoint_.x << endPoint_.y;
}

void FreeDELineSegment::setProperties(ISerialBinaryByteStream& is) {
    is >> startEditable_ >> startPoint_.x >> startPoint_.y >> endEditable_ >> endPoint_.x >> endPoint_.y;
}

void FreeDELineSegment::setPropertiesPreTransformation() {
    snapshotStart_ = startPoint_;
    snapshotEnd_ = endPoint_;
}

void FreeDELineSegment::restorePropertiesPreTransformation() {
    startPoint_ = snapshotStart_;
    endPoint_ = snapshotEnd_;
}

void FreeDELineSegment::createObjects(const qnvec::Vector<int>& objectIds) {
    FreeDERenderObject* object = appendSingleObject(objectIds);
    if (object == nullptr) return;
    FreeDERenderObject& o = *object;
    // The flags are read at creation, so setProperties has to come first. With start flag 1 and
    // end flag 0, vertex 0 can be dragged but vertex 1 and the edge cannot.
    o.createDrawEdge(0, false, startEditable_ != 0 && endEditable_ != 0, true);
    o.createDrawVertex(0, false, startEditable_ != 0, startEditable_ != 0);
    o.createDrawVertex(1, false, endEditable_ != 0, endEditable_ != 0);
}

void FreeDELineSegment::updateObjects() {
    FreeDERenderObject* o = getObjectByIndex(0);
    if (o == nullptr) return;
    o->setVertexData(0, startPoint_);
    o->setVertexData(1, endPoint_);
    o->setDataForStraightEdge(0, 0, 1);
}

void FreeDELineSegment::updateFeatureProps() {}

void FreeDELineSegment::dragEntity(int, const DEEntity* entity, const qnvec::DVec2& position,
                                   const qnvec::DVec2& start, bool, bool) {
    if (entity->getEntityType() == VertexPart) {
        if (entity->getEntityId() == 0)
            startPoint_ = position;
        else if (entity->getEntityId() == 1)
            endPoint_ = position;
        updateObjects();
    } else if (entity->getEntityType() == EdgePart) {
        // The offset covers the whole way from start and is added to the snapshot, so repeated
        // steps do not add up. From (2, 2) to (5, 3), a segment (0, 0)-(4, 0) becomes (3, 1)-(7,
        // 1).
        moveObject(0, position - start);
        updateObjects();
    }
}

void FreeDELineSegment::addEntitiesToMove(int, const qnvec::Vector<int>& edgeIds, const qnvec::Vector<int>& vertexIds,
                                          MoveState& moveState) {
    addWholeWhenComplete(edgeIds, vertexIds, 2, moveState);
}

// Changes the points only; the drawing follows with the next updateObjects.
void FreeDELineSegment::moveObject(int, const qnvec::DVec2& offset) {
    startPoint_ = snapshotStart_ + offset;
    endPoint_ = snapshotEnd_ + offset;
}

bool FreeDELineSegment::allowSnapping(const DEEntity* entity, bool, bool) {
    return entity->getEntityType() == VertexPart;
}
