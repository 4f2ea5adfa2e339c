// DERenderObject and its draw vertex DEVertex.
#include "derenderobject.h"

// Keeps the geometry of a drawable object: vertices stored by value, each with a raw pointer back
// to its object, and edges held through shared pointers. Because of that pointer, each way a
// vertex enters an object (copy, move, assignment or append) ends with it set to the new owner.
// The bounding box is stored, not derived on request, so computeBoundingBox has to run after
// positions or parts change.
DEVertex::DEVertex(DERenderObject& object, int id, double x, double y, bool auxiliary, bool draggable,
                   bool pickable, bool fixed, bool flag5, bool flag6)
    : DESketchPart(id, VertexPart, getMarkingMask(auxiliary, draggable, pickable, fixed, flag5, flag6)),
      object_(&object),
      coord_(x, y) {}

void DEVertex::fillRenderVertices(DERenderVerticesCollector& collector) const {
    collector.push(static_cast<float>(coord_.x), static_cast<float>(coord_.y));
}

DEBoundingBox DEVertex::getBoundingBox() const { return {coord_.x, coord_.x, coord_.y, coord_.y}; }

void DEVertex::setPos(const qnvec::DVec2& p) {
    // The squared comparison avoids square roots. At (3, 4) the squared length is 25, so a move
    // counts once it is longer than 5 * REL_TOL_CHANGED; at the origin the limit is 0 and any real
    // move counts. The position is stored below in either case.
    if (!isChanged() && (p - coord_).norm2() > REL_TOL_CHANGED * REL_TOL_CHANGED * coord_.norm2()) setChanged();
    coord_ = p;
}

DERenderObject::DERenderObject(const DERenderObject& other)
    : DEObject(other),
      editable_(other.editable_),
      boundingBox_(other.boundingBox_),
      drawVertices_(other.drawVertices_),
      drawEdges_(other.drawEdges_) {
    repointVertices();
}

DERenderObject::DERenderObject(DERenderObject&& other) noexcept
    : DEObject(other),
      editable_(other.editable_),
      boundingBox_(other.boundingBox_),
      drawVertices_(std::move(other.drawVertices_)),
      drawEdges_(std::move(other.drawEdges_)) {
    // The moved vertices still point at the source object, which may be destroyed soon after.
    repointVertices();
}

DERenderObject& DERenderObject::operator=(const DERenderObject& other) {
    if (this != &other) {
        DEObject::operator=(other);
        editable_ = other.editable_;
        boundingBox_ = other.boundingBox_;
        drawVertices_ = other.drawVertices_;
        drawEdges_ = other.drawEdges_;
        repointVertices();
    }
    return *this;
}

DERenderObject& DERenderObject::operator=(DERenderObject&& other) noexcept {
    if (this != &other) {
        DEObject::operator=(other);
        editable_ = other.editable_;
        boundingBox_ = other.boundingBox_;
        drawVertices_ = std::move(other.drawVertices_);
        drawEdges_ = std::move(other.drawEdges_);
        repointVertices();
    }
    return *this;
}

DERenderObject::~DERenderObject() = default;

void DERenderObject::repointVertices() {
    for (DEVertex& v : drawVertices_) v.object_ = this;
}

// One index runs over both lists: with 4 vertices and 3 edges, index 3 is the last vertex and
// index 5 is edge 1.
const DESketchPart& DERenderObject::getPart(int index) const {
    const int nVertices = getNumberOfDrawVertices();
    if (index < nVertices) return drawVertices_[index];
    return *drawEdges_[index - nVertices];
}

void DERenderObject::computeBoundingBox() {
    // Built in a local box from scratch, so the result can shrink as well as grow; without parts
    // it is the default box.
    DEBoundingBox box;
    for (const DEVertex& v : drawVertices_) box.expandWithPoint(v.getCoord());
    for (const auto& e : drawEdges_) box.merge(e->getBoundingBox());
    boundingBox_ = box;
}

void DERenderObject::appendDrawVertex(DEVertex&& vertex) {
    // The vertex may have been constructed for another object, so its owner is set before it is
    // stored. The bounding box is not extended here.
    vertex.object_ = this;
    drawVertices_.push_back(std::move(vertex));
}

void DERenderObject::appendDrawEdge(std::shared_ptr<DEEdge> edge) { drawEdges_.push_back(std::move(edge)); }
