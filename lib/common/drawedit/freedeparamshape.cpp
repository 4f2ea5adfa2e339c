// FreeDEParamShape: block, snapshot and move of the centred shapes.
#include "freedeparamshape.h"

#include <cmath>

#include "deentity.h"
#include "freedraweditmanager.h"
#include "serialstream.h"

// Stores a shape as the first count_ doubles of a fixed array of six, so reading, writing,
// snapshots and moves need no knowledge of what the values after the centre mean. A drag step
// works on a copy-and-check pattern: the caller keeps the old values, changes values_ and lets
// dragStepDone accept or undo the result. count must not exceed six.
FreeDEParamShape::FreeDEParamShape(FreeDrawEditManager& manager, int featureId, int count)
    : FreeDrawEditFeature(manager, featureId), count_(count) {}

void FreeDEParamShape::getProperties(OSerialBinaryByteStream& os) {
    for (int i = 0; i < count_; ++i) os << values_[i];
}

void FreeDEParamShape::setProperties(ISerialBinaryByteStream& is) {
    for (int i = 0; i < count_; ++i) is >> values_[i];
}

void FreeDEParamShape::setPropertiesPreTransformation() { snapshot_ = values_; }

void FreeDEParamShape::restorePropertiesPreTransformation() { values_ = snapshot_; }

void FreeDEParamShape::addEntitiesToMove(int, const qnvec::Vector<int>&, const qnvec::Vector<int>&,
                                         MoveState& moveState) {
    MoveState::Entry& entry = moveState.getEntry(this);
    entry.objectIndices.push_back(0);
    // No vertex ids are kept because the object moves whole.
    entry.vertexIds.clear();
}

void FreeDEParamShape::moveObject(int, const qnvec::DVec2& offset) {
    values_[0] = snapshot_[0] + offset.x;
    values_[1] = snapshot_[1] + offset.y;
}

bool FreeDEParamShape::dragStepDone(const Values& before) {
    for (int i = 0; i < count_; ++i) {
        if (!std::isfinite(values_[i])) {
            // One bad value restores all of them, so old and new never mix. The caller has to
            // redraw after false.
            values_ = before;
            return false;
        }
    }
    return true;
}

qnvec::DVec2 FreeDEParamShape::centreVertex(int vertexId) const {
    const FreeDERenderObject* o = getObjectByIndex(0);
    // Without a drawn object the stored centre stands in, whichever vertex was asked for.
    return o != nullptr ? o->getDrawVertex(vertexId).getCoord() : getCentre();
}

void FreeDEParamShape::createRoundObject(const qnvec::Vector<int>& objectIds, bool full) {
    FreeDERenderObject* object = appendSingleObject(objectIds);
    if (object == nullptr) return;
    const int rim = full ? 4 : 3;
    for (int v = 0; v < rim; ++v) object->createDrawVertex(v, false, true, true);
    for (int e = 0; e < rim; ++e) object->createDrawEdge(e, false, true, true);
    if (full) object->createDrawVertex(4, true, true, true);
}

bool FreeDEParamShape::drawnInFullForm(bool full) const {
    const FreeDERenderObject* o = getObjectByIndex(0);
    // The full form has 4 rim vertices plus the centre, a sector has 3. The drawn form wins over
    // `full`, so ids keep matching the parts that exist.
    return o != nullptr ? o->getNumberOfDrawVertices() == 5 : full;
}

std::optional<bool> FreeDEParamShape::drawnFormOfPart(const DEEntity* entity, bool full) const {
    const DEEntityType type = entity->getEntityType();
    if (type != VertexPart && type != EdgePart) return std::nullopt;
    const int id = entity->getEntityId();
    const bool drawnFull = drawnInFullForm(full);
    // The limits are the highest ids of each form: edge 3 gives true on a full shape and nullopt
    // on a sector.
    if (id < 0 || id > (type == VertexPart ? (drawnFull ? 4 : 2) : (drawnFull ? 3 : 2))) return std::nullopt;
    return drawnFull;
}
