// DrawEditManagerImpl, the base of the sketch implementations, and the existing-object
// iteration.
#include "draweditmanagerimpl.h"

#include <vector>

#include "derenderobject.h"
#include "exception.h"

DERenderObject& ExistingObjectsIterator::operator*() const { return impl_->getObject(id_); }

ExistingObjectsIterator& ExistingObjectsIterator::operator++() {
    ++id_;
    impl_->advanceToExistingObject(id_);
    return *this;
}

const DERenderObject& ExistingObjectsConstIterator::operator*() const { return impl_->getObject(id_); }

ExistingObjectsConstIterator& ExistingObjectsConstIterator::operator++() {
    ++id_;
    impl_->advanceToExistingObject(id_);
    return *this;
}

ExistingObjectsIterator ExistingObjectsCollection::begin() const {
    int id = 0;
    impl_->advanceToExistingObject(id);
    return {*impl_, id};
}

ExistingObjectsIterator ExistingObjectsCollection::end() const { return {*impl_, impl_->getObjectIdVecSize()}; }

ExistingObjectsConstIterator ExistingObjectsConstCollection::begin() const {
    int id = 0;
    impl_->advanceToExistingObject(id);
    return {*impl_, id};
}

ExistingObjectsConstIterator ExistingObjectsConstCollection::end() const {
    return {*impl_, impl_->getObjectIdVecSize()};
}

DrawEditManagerImpl::DrawEditManagerImpl() = default;

DrawEditManagerImpl::~DrawEditManagerImpl() = default;

void DrawEditManagerImpl::setCanvasLimits(float xMin, float xMax, float yMin, float yMax) {
    if (xMin == canvasXMin_ && xMax == canvasXMax_ && yMin == canvasYMin_ && yMax == canvasYMax_) return;
    canvasVertices_.clear();
    canvasEdges_.clear();
    canvasXMin_ = xMin;
    canvasXMax_ = xMax;
    canvasYMin_ = yMin;
    canvasYMax_ = yMax;
    const double x0 = xMin, x1 = xMax, y0 = yMin, y1 = yMax;
    // The sweep waits on memory, not on arithmetic, so what it reads is asked for ahead, each
    // step from lines that the step before brought in: an object's record sixteen objects
    // ahead, its vertices and its edge list eight ahead, its first edge four ahead.
    std::vector<const DERenderObject*> found;
    if (!objectsListed_) {
        found.reserve(static_cast<std::size_t>(getNumExistingObjects()));
        for (const DERenderObject& object : getExistingObjects()) found.push_back(&object);
    }
    const DERenderObject* const* objects = objectsListed_ ? existingObjects_.data() : found.data();
    const std::size_t n = objectsListed_ ? existingObjects_.size() : found.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k + 16 < n) {
            // The record's vertex and edge lists may lie on its second line.
            const char* record = reinterpret_cast<const char*>(objects[k + 16]);
            __builtin_prefetch(record);
            __builtin_prefetch(record + 64);
        }
        if (k + 8 < n) {
            const DERenderObject& ahead = *objects[k + 8];
            if (const int nv = ahead.getNumberOfDrawVertices(); nv > 0) {
                __builtin_prefetch(&ahead.getDrawVertex(0).getCoord());
                __builtin_prefetch(&ahead.getDrawVertex(nv - 1).getCoord());
            }
            if (ahead.getNumberOfDrawEdges() > 0) __builtin_prefetch(&ahead.getDrawEdgePtr(0));
        }
        if (k + 4 < n) {
            const DERenderObject& ahead = *objects[k + 4];
            if (ahead.getNumberOfDrawEdges() > 0) {
                const char* edge = reinterpret_cast<const char*>(ahead.getDrawEdgePtr(0).get());
                __builtin_prefetch(edge);
                __builtin_prefetch(edge + 64);
            }
        }
        const DERenderObject& object = *objects[k];
        for (int i = 0; i < object.getNumberOfDrawVertices(); ++i) {
            const DEVertex& v = object.getDrawVertex(i);
            const double x = v.getXCoord(), y = v.getYCoord();
            if (x0 <= x && x <= x1 && y0 <= y && y <= y1) canvasVertices_.push_back(&v);
        }
        for (int i = 0; i < object.getNumberOfDrawEdges(); ++i) {
            const DEEdge& e = object.getDrawEdge(i);
            if (e.intersectsBox(x0, x1, y0, y1)) canvasEdges_.push_back(&e);
        }
    }
}

void DrawEditManagerImpl::clearCanvasData() {
    canvasVertices_.clear();
    canvasEdges_.clear();
    canvasXMin_ = 1;
    canvasXMax_ = -1;
    canvasYMin_ = 1;
    canvasYMax_ = -1;
}

const PlaneScreenMap& DrawEditManagerImpl::getPlaneScreenMap() const {
    if (!planeScreenMap_) QN_THROW("Tavrel_assertion_failure", "no plane-screen map has been set");
    return *planeScreenMap_;
}

void DrawEditManagerImpl::setChangeListeners(
    const qnvec::Vector<std::shared_ptr<IDrawEditChangeListener>>& listeners) {
    if (&listeners != &changeListeners_) changeListeners_ = listeners;
}

void DrawEditManagerImpl::fireChange(DEEntityChangeType type, const DEEntity* entity,
                                     const DEEntityChangeData* data) {
    for (const auto& listener : changeListeners_) {
        if (entity != nullptr && (entity->getEntityType() & listener->getEntityTypeMask()) == 0) continue;
        switch (type) {
        case EntityChangeType0:
            listener->entityChangeType0(entity, data);
            break;
        case EntityChangeType1:
            listener->entityChangeType1(entity, data);
            break;
        case EntityModified:
            listener->entityModified(entity, data);
            break;
        case EntityMarkingChanged:
            listener->entityMarkingChanged(entity, data);
            break;
        case AllEntitiesChanged:
            listener->allEntitiesChanged(data);
            break;
        default:
            QN_THROW("Unknown entity change type!", "Type", static_cast<int>(type));
        }
    }
}

void DrawEditManagerImpl::addChangedEntity(DESketchPart* part) { changedEntities_.push_back(part); }

void DrawEditManagerImpl::clearChangedEntities() {
    for (DESketchPart* part : changedEntities_) part->clearChanged();
    changedEntities_.clear();
}

void DrawEditManagerImpl::dropChangedEntitiesFrom(std::size_t n) {
    if (n < changedEntities_.size()) changedEntities_.resize(n);
}

void DrawEditManagerImpl::setupVtxToEdgAdj() {
    for (DERenderObject& object : getExistingObjects()) object.setupVtxToEdgAdj();
}
