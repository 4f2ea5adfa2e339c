// FreeDEPoint: free points, one render object each.
#include "freedepoint.h"

#include "freedraweditmanager.h"
#include "serialstream.h"

// Draws each point as an object of its own and keeps point index and object index equal through
// creation, drags and moves. setProperties reads the points, createObjects appends one object or
// placeholder per point, and updateObjects writes the coordinates. Moves start from the snapshot,
// so setPropertiesPreTransformation must run before moveObject.
FreeDEPoint::FreeDEPoint(FreeDrawEditManager& manager, int featureId) : FreeDrawEditFeature(manager, featureId) {}

// The snapshot is not carried over, so the new feature needs its own before it can be moved.
FreeDEPoint::FreeDEPoint(FreeDEPoint&& other) noexcept
    : FreeDrawEditFeature(std::move(other)), points_(std::move(other.points_)) {}

void FreeDEPoint::getProperties(OSerialBinaryByteStream& os) { writePointList(os, points_); }

void FreeDEPoint::setProperties(ISerialBinaryByteStream& is) { readPointList(is, points_); }

void FreeDEPoint::setPropertiesPreTransformation() { snapshotPoints_ = points_; }

void FreeDEPoint::restorePropertiesPreTransformation() { points_ = snapshotPoints_; }

void FreeDEPoint::createObjects(const qnvec::Vector<int>& objectIds) {
    auto& objects = objectList();
    for (std::size_t i = 0; i < points_.size(); ++i) {
        // A point without an id in the list gets a placeholder like one with id 0.
        const int id = objectIdAt(objectIds, static_cast<int>(i));
        if (id < 1) {
            // The empty slot keeps later indices aligned: with ids 7, 0, 9 the third point is
            // still object 2.
            objects.emplace_back();
            continue;
        }
        appendObject(id).createDrawVertex(0, false, true, true);
    }
}

void FreeDEPoint::updateObjects() {
    const auto& objects = objectList();
    // Both bounds count, since the point list can be replaced after the objects were made.
    for (std::size_t i = 0; i < objects.size() && i < points_.size(); ++i)
        if (objects[i]) objects[i]->setVertexData(0, points_[i]);
}

void FreeDEPoint::updateFeatureProps() {}

void FreeDEPoint::dragEntity(int objectIndex, const DEEntity*, const qnvec::DVec2& position, const qnvec::DVec2&,
                             bool, bool) {
    points_[objectIndex] = position;
    // Without a drawn object the point still moves; there is just nothing to redraw.
    if (FreeDERenderObject* o = getObjectByIndex(objectIndex)) o->setVertexData(0, position);
}

void FreeDEPoint::addEntitiesToMove(int objectIndex, const qnvec::Vector<int>&, const qnvec::Vector<int>&,
                                    MoveState& moveState) {
    moveState.getEntry(this).objectIndices.push_back(objectIndex);
}

void FreeDEPoint::moveObject(int objectIndex, const qnvec::DVec2& offset) {
    points_[objectIndex] = snapshotPoints_[objectIndex] + offset;
}

bool FreeDEPoint::allowSnapping(const DEEntity*, bool, bool) { return true; }
