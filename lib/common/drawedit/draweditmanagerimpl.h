// DrawEditManagerImpl, the implementation behind the sketch facade (the part shared by every
// kind: object count, canvas, screen map, changed parts, listeners), and the iteration over its
// existing objects.
#pragma once

#include <memory>
#include <set>
#include <utility>

#include "deconstrainttype.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "dvec.h"
#include "idraweditchangelistener.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DEEdge;
class DEEntity;
class DERenderObject;
class DESketchPart;
class DESymbolData;
class DEVertex;
class DrawEditManagerImpl;
class PlaneScreenMap;
struct DirectionData;

// Iterators over the existing objects of an implementation, by ascending id; they compare by
// id only.
class TVDRAWEDIT_API ExistingObjectsIterator {
public:
    ExistingObjectsIterator(DrawEditManagerImpl& impl, int id) : impl_(&impl), id_(id) {}
    DERenderObject& operator*() const;
    ExistingObjectsIterator& operator++();
    bool operator!=(const ExistingObjectsIterator& other) const { return id_ != other.id_; }
    int getId() const { return id_; }

private:
    DrawEditManagerImpl* impl_;
    int id_;
};

class TVDRAWEDIT_API ExistingObjectsConstIterator {
public:
    ExistingObjectsConstIterator(const DrawEditManagerImpl& impl, int id) : impl_(&impl), id_(id) {}
    const DERenderObject& operator*() const;
    ExistingObjectsConstIterator& operator++();
    bool operator!=(const ExistingObjectsConstIterator& other) const { return id_ != other.id_; }
    int getId() const { return id_; }

private:
    const DrawEditManagerImpl* impl_;
    int id_;
};

class TVDRAWEDIT_API ExistingObjectsCollection {
public:
    explicit ExistingObjectsCollection(DrawEditManagerImpl& impl) : impl_(&impl) {}
    ExistingObjectsIterator begin() const;
    ExistingObjectsIterator end() const;

private:
    DrawEditManagerImpl* impl_;
};

class TVDRAWEDIT_API ExistingObjectsConstCollection {
public:
    explicit ExistingObjectsConstCollection(const DrawEditManagerImpl& impl) : impl_(&impl) {}
    ExistingObjectsConstIterator begin() const;
    ExistingObjectsConstIterator end() const;

private:
    const DrawEditManagerImpl* impl_;
};

// The base of the free-drawing and the constraint-aware implementations. Objects are addressed
// by ids 0 to getObjectIdVecSize() - 1, not all of which exist. The canvas lists and the
// changed-entity list hold parts that are not owned: an implementation clears both before the
// objects holding them go. The slot order of the virtual operations is fixed, because the
// constraint-geometry library derives from this class.
class TVDRAWEDIT_API DrawEditManagerImpl {
public:
    DrawEditManagerImpl();
    DrawEditManagerImpl(const DrawEditManagerImpl&) = delete;
    DrawEditManagerImpl& operator=(const DrawEditManagerImpl&) = delete;
    // Destroys no parts.
    virtual ~DrawEditManagerImpl();

    virtual bool isCompatible(const qnutil::DrawEditManagerUpdateData& data) const = 0;
    virtual void applyChanges(const qnutil::DrawEditManagerUpdateData& data) = 0;
    // The record of this implementation's changes for the model; may be empty.
    virtual std::shared_ptr<qnutil::DrawEditManagerUpdateData> getChanges(bool full) = 0;
    virtual void getFeatureIds(qnvec::Vector<int>& out) const = 0;
    virtual bool featureExists(int featureId) const = 0;
    virtual void getFeatureObjectIds(int featureId, qnvec::Vector<int>& out) const = 0;
    virtual bool objectExists(int objectId) const = 0;
    // Only for an id that exists.
    virtual DERenderObject& getObject(int objectId) = 0;
    virtual const DERenderObject& getObject(int objectId) const = 0;
    // One above the largest object id in use.
    virtual int getObjectIdVecSize() const = 0;
    // Moves the id forward to the next existing object, or to getObjectIdVecSize().
    virtual void advanceToExistingObject(int& objectId) const = 0;
    virtual bool supportsConstraints() const = 0;
    virtual const std::set<int>& getSymbolIds() const = 0;
    virtual DESymbolData& getSymbolDataFromId(int symbolId) = 0;
    virtual std::set<int> getSymbolIdsForFeature(int featureId) const = 0;
    // The feature and the index a symbol belongs to.
    virtual std::pair<int, int> getFeatureForSymbolId(int symbolId) const = 0;
    virtual void dragDrawVertexStart(int objectId, int vertexId) = 0;
    virtual void dragDrawEdgeStart(int objectId, int edgeId, const qnvec::DVec2& start) = 0;
    // True when the new modifier word changed anything.
    virtual bool dragModify(int modifiers) = 0;
    virtual void drag(const qnvec::DVec2& position) = 0;
    virtual void dragFinish() = 0;
    virtual bool isMovable(const qnvec::Vector<DrawEditManager::ObjectEntities>& entities) const = 0;
    virtual void moveStart(const qnvec::Vector<DrawEditManager::ObjectEntities>& entities, int objectId,
                           int startKind, int partId, const qnvec::DVec2& start) = 0;
    virtual void move(const qnvec::DVec2& position) = 0;
    virtual void moveFinish() = 0;
    virtual bool allowSnapping() const = 0;
    virtual int createTempSymbol(DEConstraintType type,
                                 const qnvec::Vector<DrawEditManager::EntitySelection>& selections) = 0;
    virtual void deleteTempSymbol(int symbolId) = 0;
    virtual void computeSymbolProperties(int symbolId, int partId, double x, double y) = 0;
    // kind -1 for an empty place.
    virtual void getSymbolSelections(int symbolId, qnvec::Vector<DrawEditManager::EntitySelection>& out) const = 0;
    virtual void findAdjacentEdges(const DrawEditManager::EntitySelection& selection,
                                   qnvec::Vector<DrawEditManager::EntitySelection>& out) const = 0;
    virtual void findAdjacentVertices(const DrawEditManager::EntitySelection& selection,
                                      DrawEditManager::EntitySelection& first,
                                      DrawEditManager::EntitySelection& second) const = 0;
    // The snapping data of a vertex from which a new line starts.
    virtual void setPreviousVertex(const DEVertex& vertex, qnvec::DVec2& position,
                                   qnvec::Vector<DirectionData>& directions) const = 0;

    int getNumExistingObjects() const { return numExistingObjects_; }
    ExistingObjectsCollection getExistingObjects() { return ExistingObjectsCollection(*this); }
    ExistingObjectsConstCollection getExistingObjects() const { return ExistingObjectsConstCollection(*this); }

    // Collects the draw vertices inside the limits (borders included) and the draw edges that
    // meet them; the same four limits again change nothing. The lists point into the objects.
    void setCanvasLimits(float xMin, float xMax, float yMin, float yMax);
    // Empties both lists and resets the limits to the empty canvas (1, -1, 1, -1).
    void clearCanvasData();
    const qnvec::Vector<const DEVertex*>& getCanvasVertices() const { return canvasVertices_; }
    const qnvec::Vector<const DEEdge*>& getCanvasEdges() const { return canvasEdges_; }
    float getCanvasXMin() const { return canvasXMin_; }
    float getCanvasXMax() const { return canvasXMax_; }
    float getCanvasYMin() const { return canvasYMin_; }
    float getCanvasYMax() const { return canvasYMax_; }

    void setPlaneScreenMap(const std::shared_ptr<PlaneScreenMap>& map) { planeScreenMap_ = map; }
    // Throws "Tavrel_assertion_failure" before a map was set.
    const PlaneScreenMap& getPlaneScreenMap() const;
    std::shared_ptr<PlaneScreenMap> getPlaneScreenMapPtr() const { return planeScreenMap_; }

    void setChangeListeners(const qnvec::Vector<std::shared_ptr<IDrawEditChangeListener>>& listeners);
    // Notifies the listeners in order; a listener is skipped when entity is not null and its
    // type has no bit in the listener's mask. A type outside 0 to 4 throws "Unknown entity
    // change type!" when it reaches a listener.
    void fireChange(DEEntityChangeType type, const DEEntity* entity, const DEEntityChangeData* data);

    // Appends without a duplicate test; a part reports itself only while it is not changed.
    void addChangedEntity(DESketchPart* part);
    // Clears the changed flag of every listed part, then empties the list.
    void clearChangedEntities();

protected:
    const qnvec::Vector<DESketchPart*>& getChangedEntities() const { return changedEntities_; }
    // Forgets the entries from position n on without touching them (their parts are about to
    // go).
    void dropChangedEntitiesFrom(std::size_t n);
    // The count of existing objects; the base then finds them by id (getExistingObjects).
    void setNumExistingObjects(int n) {
        numExistingObjects_ = n;
        existingObjects_.clear();
        objectsListed_ = false;
    }
    // The existing objects themselves, in id order, which the canvas sweep then walks instead
    // of looking each one up by id; the implementation lists them again (or sets a count)
    // whenever its objects change.
    void setExistingObjects(qnvec::Vector<const DERenderObject*> objects) {
        numExistingObjects_ = static_cast<int>(objects.size());
        existingObjects_ = std::move(objects);
        objectsListed_ = true;
    }
    // Fills every existing object's vertex-to-edge adjacency.
    void setupVtxToEdgAdj();

private:
    int numExistingObjects_ = 0;
    float canvasXMin_ = 1;
    float canvasXMax_ = -1;
    float canvasYMin_ = 1;
    float canvasYMax_ = -1;
    qnvec::Vector<const DEVertex*> canvasVertices_;
    qnvec::Vector<const DEEdge*> canvasEdges_;
    std::shared_ptr<PlaneScreenMap> planeScreenMap_;
    qnvec::Vector<DESketchPart*> changedEntities_;
    qnvec::Vector<std::shared_ptr<IDrawEditChangeListener>> changeListeners_;
    qnvec::Vector<const DERenderObject*> existingObjects_;
    bool objectsListed_ = false;
};
