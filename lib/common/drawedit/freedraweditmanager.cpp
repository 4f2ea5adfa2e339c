// FreeDrawEditManager, the implementation for sketches without constraints.
#include "freedraweditmanager.h"

#include <algorithm>
#include <climits>

#include "draweditmanager.h"
#include "exception.h"
#include "freedebeziercurve.h"
#include "freedecircle.h"
#include "freedecirculararc.h"
#include "freedecompositecurve.h"
#include "freedeedge.h"
#include "freedeellipse.h"
#include "freedegeneral.h"
#include "freedeinterpolationcurve.h"
#include "freedelinesegment.h"
#include "freedepolygon.h"
#include "freedepoint.h"
#include "freederectangle.h"
#include "serialstream.h"
#include "snapmanager.h"

// The manager is held by reference and has to outlive this object.
FreeDrawEditManager::FreeDrawEditManager(DrawEditManager& manager) : manager_(manager) {}

FreeDrawEditManager::~FreeDrawEditManager() {
    // The listed parts belong to the features destroyed below.
    dropChangedEntitiesFrom(0);
    clearCanvasData();
    endInteraction();
    // The table holds plain pointers into the features, so it is emptied before they are
    // destroyed. The interaction state, which points at them too, has been reset just before.
    objectIdToFeatAndIndex_.clear();
    features_.clear();
}

// Tests the type tag alone; applyChanges still checks the actual class of the record.
bool FreeDrawEditManager::isCompatible(const qnutil::DrawEditManagerUpdateData& data) const {
    return data.getDataType() != qnutil::DrawEditManagerUpdateData::CGData;
}

// The type comes straight from a cast of the first int of a feature's byte block, so a value
// without a case has to be expected and ends in the exception below. Features given by generic
// representations are not made here but in addFreeDrawEditGenericFeature.
std::unique_ptr<FreeDrawEditFeature> FreeDrawEditManager::createInstance(int featureId, FreeDrawEditFeatureType type) {
    switch (type) {
    case Rectangle:
        return std::make_unique<FreeDERectangle>(*this, featureId);
    case Square:
        return std::make_unique<FreeDESquare>(*this, featureId);
    case Circle:
        return std::make_unique<FreeDECircle>(*this, featureId);
    case Polygon:
        return std::make_unique<FreeDEPolygon>(*this, featureId);
    case CircularArc:
        return std::make_unique<FreeDECircularArc>(*this, featureId);
    case Point:
        return std::make_unique<FreeDEPoint>(*this, featureId);
    case BezierCurve:
        return std::make_unique<FreeDEBezierCurve>(*this, featureId);
    case LineSegment:
        return std::make_unique<FreeDELineSegment>(*this, featureId);
    case Ellipse:
        return std::make_unique<FreeDEEllipse>(*this, featureId);
    case InterpolationCurve:
        return std::make_unique<FreeDEInterpolationCurve>(*this, featureId);
    case CompositeCurve:
        return std::make_unique<FreeDECompositeCurve>(*this, featureId);
    default:
        break;
    }
    QN_THROW("Unknown FreeDrawEditFeatureType", "Type", static_cast<int>(type), "feature " + std::to_string(featureId));
}

// The order matters: the parameters are read first, then the objects are made, then given their
// geometry, and the boxes come last because they enclose that geometry. The stream has to stand
// just past the type number, which applyChanges has already consumed.
void FreeDrawEditManager::addFreeDrawEditFeature(FreeDrawEditFeature& feature, const qnvec::Vector<int>& objectIds,
                                                 ISerialBinaryByteStream& is) {
    feature.setProperties(is);
    feature.createObjects(objectIds);
    feature.updateObjects();
    feature.updateBoundingBox();
}

// The constructor receives the representations and object ids together, so only the boxes remain
// to be computed here.
std::unique_ptr<FreeDrawEditFeature> FreeDrawEditManager::addFreeDrawEditGenericFeature(
    int featureId, const qnvec::Vector<int>& objectIds,
    const qnvec::Vector<qnutil::FreeDrawEditGenericRep>& representations) {
    auto feature = std::make_unique<FreeDEGeneral>(*this, featureId, representations, objectIds);
    feature->updateBoundingBox();
    return feature;
}

// Flattens the features into one list sorted by object id, which the binary searches need. The
// features are passed in, so applyChanges can build and check the table of new features while the
// current ones are still in use.
FreeDrawEditManager::ObjectTable FreeDrawEditManager::buildObjectTable(const FeatureMap& features, int& numObjects) {
    ObjectTable table;
    for (const auto& [featureId, feature] : features) {
        for (int i = 0; i < feature->getNumObjects(); ++i) {
            FreeDERenderObject* object = feature->getObjectByIndex(i);
            if (object == nullptr) continue;
            const int id = object->getObjectID();
            // The largest int is refused too: the table is one longer than the largest id.
            if (id <= 0 || id % 2 == 0 || id == INT_MAX)
                QN_THROW("Tavrel_assertion_failure", "Object", id,
                         "object ids are positive and odd (feature " + std::to_string(featureId) + ")");
            table.push_back({id, feature.get(), i, object});
        }
    }
    // A repeated id names the object met last, as an entry written over would.
    std::stable_sort(table.begin(), table.end(), [](const TableEntry& a, const TableEntry& b) { return a.id < b.id; });
    // Compacts in place: entries with equal ids are neighbours after the sort, and the stable sort
    // keeps them in the order they were met. Ids 3, 5, 5, 9 shrink to three entries, the second 5
    // overwriting the first.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (kept > 0 && table[kept - 1].id == table[i].id)
            table[kept - 1] = table[i];
        else
            table[kept++] = table[i];
    }
    table.resize(kept);
    numObjects = static_cast<int>(table.size());
    return table;
}

namespace {

// lowerBound's search over the sorted table t with its hint, kept in this file so that the
// existing-object walk (advanceToExistingObject, getObject) inlines it.
template <class Table>
[[gnu::always_inline]] inline std::size_t lowerBoundIn(const Table& t, std::size_t& hint, int id) {
    // Tries the last position and the one after it before searching. Repeating an id hits the
    // first and walking upwards hits the second, so a full walk over the objects needs no binary
    // search.
    const std::size_t h = hint;
    for (std::size_t p : {h, h + 1}) {
        // Position p is the answer when its id is not below the wanted one and the id before it
        // is. In a table 3, 5, 9 with hint 0, id 4 fails at 0 (3 < 4) and matches at 1 (5 >= 4, 3
        // < 4). The test against the size comes first, so a hint left from a longer table is
        // rejected without reading past the end.
        if (p <= t.size() && (p == t.size() || t[p].id >= id) && (p == 0 || t[p - 1].id < id)) {
            hint = p;
            return p;
        }
    }
    const auto it = std::lower_bound(t.begin(), t.end(), id, [](const auto& e, int v) { return e.id < v; });
    hint = static_cast<std::size_t>(it - t.begin());
    return hint;
}

}  // namespace

// Hands over plain pointers in ascending id order. It has to run again after every change of the
// table, or the list would name objects that are gone.
void FreeDrawEditManager::listExistingObjects() {
    qnvec::Vector<const DERenderObject*> objects;
    objects.reserve(objectIdToFeatAndIndex_.size());
    for (const TableEntry& entry : objectIdToFeatAndIndex_) objects.push_back(entry.object);
    setExistingObjects(std::move(objects));
}

// Although const, a lookup updates tableHint_, so two threads must not search the same manager at
// once without a lock.
std::size_t FreeDrawEditManager::lowerBound(int id) const {
    return lowerBoundIn(objectIdToFeatAndIndex_, tableHint_, id);
}

void FreeDrawEditManager::createObjectIdToFeatAndIndex() {
    int n = 0;
    objectIdToFeatAndIndex_ = buildObjectTable(features_, n);
    listExistingObjects();
}

// Replaces the whole set of features with that of the record. The new features and their table are
// built in local variables first, so a bad block, type or object id throws while the current
// features, table and revision are still in place; the members are exchanged only after that.
void FreeDrawEditManager::applyChanges(const qnutil::DrawEditManagerUpdateData& data) {
    if (data.getRevision() < 0) QN_THROW("Tavrel_assertion_failure", "Revision", data.getRevision());
    const auto* d = dynamic_cast<const FreeDEMUpdateData*>(&data);
    if (d == nullptr) QN_THROW("Tavrel_assertion_failure", "Data_type", static_cast<int>(data.getDataType()),
                               "the free-drawing manager applies free-drawing records only");
    // A record that is not newer is ignored without an error: at revision 7, records 5 and 7 do
    // nothing and 8 is applied.
    if (manager_.getRevision() >= d->getRevision()) return;

    // Build aside: the parts of the new features report themselves as changed while they are
    // built, so a failure forgets those entries before the new features go.
    const std::size_t changedBefore = getChangedEntities().size();
    FeatureMap fresh;
    ObjectTable table;
    int numObjects = 0;
    try {
        const auto& bytes = d->getFreeDrawEditFeatureByteData();
        const auto& generic = d->getGenericFeatureMap();
        // The visible-object list decides what exists. A feature missing from it is not built even
        // if the record holds its data, and a listed one with neither a byte block nor
        // representations is passed over. If both are present, the byte block wins.
        for (const auto& [featureId, objectIds] : d->getVisibleObjectIDs()) {
            if (auto b = bytes.find(featureId); b != bytes.end()) {
                const auto& block = b->second;
                // The stream takes its length as an int, so a longer block is refused before the
                // cast could change the value.
                if (block.size() > static_cast<std::size_t>(INT_MAX))
                    QN_THROW("Invalid_draw_edit_data", "Count", block.size(), "feature byte block");
                ISerialBinaryByteStream is(block.data(), static_cast<int>(block.size()));
                int type = 0;
                is >> type;
                std::unique_ptr<FreeDrawEditFeature> feature =
                    createInstance(featureId, static_cast<FreeDrawEditFeatureType>(type));
                addFreeDrawEditFeature(*feature, objectIds, is);
                fresh[featureId] = std::move(feature);
            } else if (auto g = generic.find(featureId); g != generic.end()) {
                fresh[featureId] = addFreeDrawEditGenericFeature(featureId, objectIds, g->second);
            }
        }
        // Built inside the try block because it rejects invalid object ids, which has to count as
        // a failed update like any other.
        table = buildObjectTable(fresh, numObjects);
    } catch (...) {
        dropChangedEntitiesFrom(changedBefore);
        throw;
    }

    // From here on the current state is given up. Selection, canvas data, interaction and changed
    // parts are cleared while the old features still exist, since they may refer to them.
    manager_.clearSelectionFromServer();
    clearCanvasData();
    endInteraction();
    clearChangedEntities();
    // After the swap, fresh holds the old features, which stay alive until it is cleared below.
    features_.swap(fresh);
    objectIdToFeatAndIndex_.swap(table);
    tableHint_ = 0;
    // The existing-object list has to name the new objects before the old ones are destroyed in
    // the next step.
    listExistingObjects();
    fresh.clear();
    setupVtxToEdgAdj();
    // The revision is stored only once the new features are in place, so a record that failed can
    // be applied again.
    manager_.setRevision(d->getRevision());
    // Clears what the new parts reported about themselves while being built; the event below
    // announces everything as changed anyway.
    clearChangedEntities();
    fireChange(AllEntitiesChanged, nullptr, nullptr);
}

// Reports the features touched by the running interaction: the dragged one in state 1, all moved
// ones in state 2. When idle the record carries just the revision. Since endInteraction resets the
// state, callers have to ask before finishing the drag or move, or the blocks are missing.
std::shared_ptr<qnutil::DrawEditManagerUpdateData> FreeDrawEditManager::getChanges(bool full) {
    if (!full) return nullptr;
    auto record = std::make_shared<FreeDEMUpdateData>(manager_.getRevision());
    FreeDEMUpdateData::FeatureByteMap blocks;
    if (interactionState_ == 1) {
        if (dragFeature_ == nullptr) QN_THROW("Tavrel_assertion_failure", "a drag without a dragged feature");
        blocks[dragFeature_->getFeatureId()] = dragFeature_->writePropertyBlock();
    } else if (interactionState_ == 2) {
        for (FreeDrawEditFeature* feature : movedFeatures_)
            blocks[feature->getFeatureId()] = feature->writePropertyBlock();
    }
    if (interactionState_ != 0) record->generateFreeUpdateData({}, blocks);
    return record;
}

// Appends to the caller's list without clearing it.
void FreeDrawEditManager::getFeatureIds(qnvec::Vector<int>& out) const {
    for (const auto& entry : features_) out.push_back(entry.first);
}

bool FreeDrawEditManager::featureExists(int featureId) const { return features_.count(featureId) != 0; }

// Overwrites the caller's list when the feature exists and leaves it as it was when it does not.
void FreeDrawEditManager::getFeatureObjectIds(int featureId, qnvec::Vector<int>& out) const {
    if (auto it = features_.find(featureId); it != features_.end()) out = it->second->getObjectIds();
}

bool FreeDrawEditManager::objectExists(int objectId) const {
    if (objectId < 0) QN_THROW("Tavrel_assertion_failure", "Object", objectId);
    // The search gives the first id not below the wanted one, so equality has to be tested: in a
    // table 3, 5, 9, id 4 leads to the entry of 5 and does not exist.
    const std::size_t p = lowerBound(objectId);
    return p < objectIdToFeatAndIndex_.size() && objectIdToFeatAndIndex_[p].id == objectId;
}

namespace {

// entryOf's lookup, inlined into getObject for the existing-object walk.
template <class Table>
[[gnu::always_inline]] inline const auto& entryIn(const Table& t, std::size_t& hint, int objectId) {
    const std::size_t p = lowerBoundIn(t, hint, objectId);
    if (p == t.size() || t[p].id != objectId || t[p].object == nullptr)
        QN_THROW("Tavrel_assertion_failure", "Object", objectId, "no such object");
    return t[p];
}

}  // namespace

// The reference points into the table and is valid only until the table is rebuilt.
const FreeDrawEditManager::TableEntry& FreeDrawEditManager::entryOf(int objectId) const {
    return entryIn(objectIdToFeatAndIndex_, tableHint_, objectId);
}

FreeDERenderObject& FreeDrawEditManager::getObject(int objectId) {
    return *entryIn(objectIdToFeatAndIndex_, tableHint_, objectId).object;
}

const FreeDERenderObject& FreeDrawEditManager::getObject(int objectId) const {
    return *entryIn(objectIdToFeatAndIndex_, tableHint_, objectId).object;
}

// One more than the largest id, so ids 3, 5, 9 give 10. The addition cannot overflow because
// buildObjectTable refuses INT_MAX.
int FreeDrawEditManager::getObjectIdVecSize() const {
    return objectIdToFeatAndIndex_.empty() ? 0 : objectIdToFeatAndIndex_.back().id + 1;
}

// Raises the id to the next one in use and leaves an existing id alone. With ids 3, 5, 9, 4
// becomes 5, 9 stays 9, and 10 stays 10, which equals getObjectIdVecSize and so ends a walk
// bounded by it. The id is never lowered.
void FreeDrawEditManager::advanceToExistingObject(int& objectId) const {
    const std::size_t p = lowerBoundIn(objectIdToFeatAndIndex_, tableHint_, objectId);
    objectId = p == objectIdToFeatAndIndex_.size() ? std::max(objectId, getObjectIdVecSize())
                                                   : objectIdToFeatAndIndex_[p].id;
}

const std::set<int>& FreeDrawEditManager::getSymbolIds() const {
    // The result is a reference, so the empty set needs static lifetime.
    static const std::set<int> none;
    return none;
}

DESymbolData& FreeDrawEditManager::getSymbolDataFromId(int symbolId) {
    QN_THROW("Internal_geometry_error", "Symbol", symbolId, "free drawing has no symbols");
}

std::set<int> FreeDrawEditManager::getSymbolIdsForFeature(int) const { return {}; }

std::pair<int, int> FreeDrawEditManager::getFeatureForSymbolId(int symbolId) const {
    QN_THROW("Internal_geometry_error", "Symbol", symbolId, "free drawing has no symbols");
}

// Common start of vertex and edge drags. The modifiers are not reset here, so those set by
// dragModify while idle apply from the first step.
void FreeDrawEditManager::dragStartOn(int objectId, DESketchPart& part, const qnvec::DVec2& start) {
    const auto& entry = entryOf(objectId);
    interactionState_ = 1;
    dragFeature_ = entry.feature;
    dragObject_ = entry.feature->getObjectByIndex(entry.index);
    dragPart_ = &part;
    dragStart_ = dragPosition_ = start;
    // The snapshot is taken before the first drag step because dragModify returns to it.
    dragFeature_->setPropertiesPreTransformation();
    dragFeature_->preDragEntity(dragStart_);
    dragUpdate();
    // The first step ran at the start position and may have reported parts. The list is emptied so
    // that the drag begins with the grabbed part marked as changed.
    clearChangedEntities();
    dragPart_->setChanged();
}

void FreeDrawEditManager::dragDrawVertexStart(int objectId, int vertexId) {
    if (objectId < 0) QN_THROW("Tavrel_assertion_failure", "Object", objectId);
    FreeDERenderObject& object = getObject(objectId);
    if (vertexId < 0 || vertexId >= object.getNumberOfDrawVertices())
        QN_THROW("Tavrel_assertion_failure", "Vertex", vertexId, "object " + std::to_string(objectId));
    DEVertex& vertex = object.DERenderObject::getDrawVertex(vertexId);
    // A vertex drag starts at the vertex's own position, whereas an edge drag takes the start
    // point from the caller.
    dragStartOn(objectId, vertex, vertex.getCoord());
}

void FreeDrawEditManager::dragDrawEdgeStart(int objectId, int edgeId, const qnvec::DVec2& start) {
    FreeDERenderObject& object = getObject(objectId);
    if (edgeId < 0 || edgeId >= object.getNumberOfDrawEdges())
        QN_THROW("Tavrel_assertion_failure", "Edge", edgeId, "object " + std::to_string(objectId));
    dragStartOn(objectId, object.getDrawEdge(edgeId), start);
}

void FreeDrawEditManager::dragUpdate() {
    const int index = entryOf(dragPart_->getRDEntity().objectId).index;
    // Bit 2 of the modifiers is the first modifier and bit 4 the second: a value of 2 passes true,
    // false and 6 passes both as true.
    dragFeature_->dragEntity(index, dragPart_, dragPosition_, dragStart_, (dragModifiers_ & 2) != 0,
                             (dragModifiers_ & 4) != 0);
    fireChange(EntityModified, dragFeature_->getObjectByIndex(index), nullptr);
}

// Returns whether the modifiers changed. When idle they are merely stored; during a drag the step
// is replayed under the new mode.
bool FreeDrawEditManager::dragModify(int modifiers) {
    if (modifiers == dragModifiers_) return false;
    dragModifiers_ = modifiers;
    if (interactionState_ != 1) return true;
    // Going back to the snapshot makes the new mode start from the shape as it was when the drag
    // began. Without this, switching modes would build on the result of the old one.
    dragFeature_->restorePropertiesPreTransformation();
    dragFeature_->updateObjects();
    clearChangedEntities();
    dragPart_->setChanged();
    dragUpdate();
    return true;
}

void FreeDrawEditManager::drag(const qnvec::DVec2& position) {
    if (interactionState_ != 1) QN_THROW("Tavrel_assertion_failure", "a drag step without a drag");
    dragPosition_ = position;
    dragUpdate();
}

// Forgets the interaction but does not undo it: the features keep the parameters that the last
// step gave them.
void FreeDrawEditManager::endInteraction() {
    interactionState_ = 0;
    dragStart_ = dragPosition_ = qnvec::DVec2();
    dragModifiers_ = 0;
    dragFeature_ = nullptr;
    dragObject_ = nullptr;
    dragPart_ = nullptr;
    moveState_.clear();
    movedFeatures_.clear();
    movedObjects_.clear();
}

void FreeDrawEditManager::dragFinish() { endInteraction(); }

bool FreeDrawEditManager::isMovable(const qnvec::Vector<DrawEditManager::ObjectEntities>&) const { return false; }

// All ids are checked before any state changes, so a bad selection throws with the manager still
// idle. A startKind other than 0 means that partId names an edge, 0 a vertex.
void FreeDrawEditManager::moveStart(const qnvec::Vector<DrawEditManager::ObjectEntities>& entities, int objectId,
                                    int startKind, int partId, const qnvec::DVec2& start) {
    if (interactionState_ != 0) QN_THROW("Tavrel_assertion_failure", "a move while another interaction runs");
    auto checkIds = [](const qnvec::Vector<int>& ids, int count, const char* what, int object) {
        for (int id : ids)
            if (id < 0 || id >= count)
                QN_THROW("Tavrel_assertion_failure", what, id, "object " + std::to_string(object));
    };
    for (const auto& e : entities) {
        const FreeDERenderObject& object = getObject(e.objectId);
        checkIds(e.edgeIds, object.getNumberOfDrawEdges(), "Edge", e.objectId);
        checkIds(e.vertexIds, object.getNumberOfDrawVertices(), "Vertex", e.objectId);
    }
    FreeDERenderObject& grabbed = getObject(objectId);
    const int partCount = startKind != 0 ? grabbed.getNumberOfDrawEdges() : grabbed.getNumberOfDrawVertices();
    if (partId < 0 || partId >= partCount)
        QN_THROW("Tavrel_assertion_failure", startKind != 0 ? "Edge" : "Vertex", partId,
                 "object " + std::to_string(objectId));

    interactionState_ = 2;
    try {
        beginMove(entities);
    } catch (...) {
        // The state was set before beginMove, so a failure has to reset it or later moves would be
        // refused as overlapping.
        endInteraction();
        throw;
    }
    dragStart_ = dragPosition_ = qnvec::DVec2();
    // Modifiers play no part in a move; moveUpdate passes fixed values to dragEntity.
    dragModifiers_ = 0;
    DESketchPart* part = nullptr;
    if (startKind != 0) {
        dragStart_ = dragPosition_ = start;
        part = &grabbed.getDrawEdge(partId);
    } else {
        DEVertex& vertex = grabbed.DERenderObject::getDrawVertex(partId);
        dragStart_ = dragPosition_ = vertex.getCoord();
        part = &vertex;
    }
    // A first step with offset (0, 0), after which only the grabbed part is marked as changed.
    moveUpdate();
    clearChangedEntities();
    part->setChanged();
}

// Works in two passes. All selections are collected first, because several of them may belong to
// one feature and together turn single vertices into a whole move. Only then are the snapshots and
// start positions taken, once per feature.
void FreeDrawEditManager::beginMove(const qnvec::Vector<DrawEditManager::ObjectEntities>& entities) {
    moveState_.clear();
    movedFeatures_.clear();
    movedObjects_.clear();
    for (const auto& e : entities) {
        const auto& entry = entryOf(e.objectId);
        entry.feature->addEntitiesToMove(entry.index, e.edgeIds, e.vertexIds, moveState_);
        movedFeatures_.insert(entry.feature);
        movedObjects_.push_back(entry.feature->getObjectByIndex(entry.index));
    }
    for (auto& [feature, entry] : moveState_.getEntries()) {
        feature->setPropertiesPreTransformation();
        // Single vertices are looked up in object 0 only, so every vertex id in an entry has to
        // refer to that object.
        const FreeDERenderObject* object0 = feature->getObjectByIndex(0);
        for (int v : entry.vertexIds) {
            if (object0 == nullptr || v < 0 || v >= object0->getNumberOfDrawVertices())
                QN_THROW("Tavrel_assertion_failure", "Vertex", v, "a moved vertex outside the feature's object");
            // Stored in the order in which vertexIds is iterated; moveUpdate pairs the two lists
            // by position.
            entry.startPositions.push_back(object0->getDrawVertex(v).getCoord());
        }
    }
}

void FreeDrawEditManager::move(const qnvec::DVec2& position) {
    if (interactionState_ != 2) QN_THROW("Tavrel_assertion_failure", "a move step without a move");
    dragPosition_ = position;
    moveUpdate();
}

void FreeDrawEditManager::moveUpdate() {
    // The offset is the total since the start, not the last step: from (1, 1) to (4, 3) it is (3,
    // 2), however many steps lie between.
    const qnvec::DVec2 delta = dragPosition_ - dragStart_;
    for (auto& [feature, entry] : moveState_.getEntries()) {
        for (int index : entry.objectIndices) feature->moveObject(index, delta);
        FreeDERenderObject* object0 = feature->getObjectByIndex(0);
        std::size_t j = 0;
        for (int v : entry.vertexIds) {
            const qnvec::DVec2& s = entry.startPositions[j++];
            // The target is computed from the stored start position, so rounding does not build up
            // over the steps: a vertex that began at (2, 0) goes to (5, 2) for an offset of (3,
            // 2).
            feature->dragEntity(0, &object0->DERenderObject::getDrawVertex(v), s + delta, s, true, false);
        }
    }
    // Redrawing waits until every parameter has been changed, and the events follow in a separate
    // loop, so a listener sees all moved features in their new place.
    for (FreeDrawEditFeature* feature : movedFeatures_) feature->updateObjects();
    for (FreeDERenderObject* object : movedObjects_) fireChange(EntityModified, object, nullptr);
}

void FreeDrawEditManager::moveFinish() {
    if (interactionState_ == 0) QN_THROW("Tavrel_assertion_failure", "no move to finish");
    endInteraction();
}

bool FreeDrawEditManager::allowSnapping() const {
    // Only a drag is restricted by the shape; when idle or during a move snapping is allowed.
    if (interactionState_ != 1) return true;
    return dragFeature_->allowSnapping(dragPart_, (dragModifiers_ & 2) != 0, (dragModifiers_ & 4) != 0);
}

int FreeDrawEditManager::createTempSymbol(DEConstraintType, const qnvec::Vector<DrawEditManager::EntitySelection>&) {
    return -1;
}

void FreeDrawEditManager::deleteTempSymbol(int symbolId) {
    QN_THROW("Internal_geometry_error", "Symbol", symbolId, "free drawing has no symbols");
}

void FreeDrawEditManager::computeSymbolProperties(int symbolId, int, double, double) {
    QN_THROW("Internal_geometry_error", "Symbol", symbolId, "free drawing has no symbols");
}

void FreeDrawEditManager::getSymbolSelections(int symbolId, qnvec::Vector<DrawEditManager::EntitySelection>&) const {
    QN_THROW("Internal_geometry_error", "Symbol", symbolId, "free drawing has no symbols");
}

// Both adjacency queries leave their output arguments as the caller passed them.
void FreeDrawEditManager::findAdjacentEdges(const DrawEditManager::EntitySelection&,
                                            qnvec::Vector<DrawEditManager::EntitySelection>&) const {}

void FreeDrawEditManager::findAdjacentVertices(const DrawEditManager::EntitySelection&,
                                               DrawEditManager::EntitySelection&,
                                               DrawEditManager::EntitySelection&) const {}

// Collects, for each adjacent edge, the direction in which the edge would continue beyond the
// vertex. The edges come from the adjacency lists, so setupVtxToEdgAdj has to have run.
void FreeDrawEditManager::setPreviousVertex(const DEVertex& vertex, qnvec::DVec2& position,
                                            qnvec::Vector<DirectionData>& directions) const {
    position = vertex.getCoord();
    directions.clear();
    const DERenderObject& object = vertex.getObject();
    for (int edgeId : vertex.getAdjEdges()) {
        if (edgeId < 0 || edgeId >= object.getNumberOfDrawEdges()) continue;
        const auto* edge = dynamic_cast<const FreeDEEdge*>(&object.getDrawEdge(edgeId));
        if (edge == nullptr) continue;
        qnvec::DVec2 p, direction;
        if (edge->getStartVertex() == vertex.getDrawVertexID()) {
            edge->evalPosDir(0, p, direction);
            // At the start the edge's direction points into the edge, so it is reversed. For a
            // line from (0, 0) to (10, 0) the start vertex gets a direction towards negative x and
            // the end vertex one towards positive x, both leading away from the line.
            direction = -direction;
        } else if (edge->getEndVertex() == vertex.getDrawVertexID()) {
            edge->evalPosDir(1, p, direction);
        } else {
            continue;
        }
        directions.push_back(DirectionData{direction, 6, -1, -1, edge});
    }
}
