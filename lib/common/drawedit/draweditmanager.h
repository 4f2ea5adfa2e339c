// DrawEditManager, the one object through which the display client works with a sketch, and
// the bounding box of its entities.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "deboundingbox.h"
#include "deconstrainttype.h"
#include "deentity.h"
#include "deoperation.h"
#include "deselectionstate.h"
#include "draweditmanagerupdatedata.h"
#include "dvec.h"
#include "idraweditchangelistener.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DEEdge;
class DERenderObject;
class DESymbolData;
class DEVertex;
class DrawEditManagerImpl;
class ExistingObjectsConstCollection;
class IDrawEditManagerFactory;
class PlaneScreenMap;
struct DirectionData;

// The sketch status; the operations give 0, 1 and 2 their meaning.
enum SketchStatus : int {};

namespace qndrawedit {

// The trace-log module id of "drawedit" (one submodule, "drawedit"), registered on the first
// call.
TVDRAWEDIT_API int ErrorLoggerId();

}  // namespace qndrawedit

// Owns the current implementation (never empty; a new manager starts with an empty free-drawing
// one), the selection state (which survives every change of implementation) and at most one
// current operation. Records that the implementation cannot take replace it: a constraint-
// geometry record by the implementation of the registered constraint-geometry factory, any
// other by a new free-drawing one. Not copyable and not thread-safe; the process-wide factory,
// library name and loaded library are guarded by one lock.
class TVDRAWEDIT_API DrawEditManager {
public:
    // A sketch vertex (kind 0) or edge (1), or none (-1); coord is the click position when the
    // selection came from a click, else zero.
    struct EntitySelection {
        int kind = -1;
        int objectId = -1;
        int partId = -1;
        qnvec::DVec2 coord;
    };

    // The selected entities of one object that take part in a move.
    struct ObjectEntities {
        int objectId = -1;
        qnvec::Vector<int> edgeIds;
        qnvec::Vector<int> vertexIds;
    };

    DrawEditManager();
    DrawEditManager(const DrawEditManager&) = delete;
    DrawEditManager& operator=(const DrawEditManager&) = delete;
    // Destroys the listener list, the current operation (without deactivate), the selection
    // state and the implementation, in this order.
    ~DrawEditManager();

    // Clear records (kind 3) replace the implementation by an empty free-drawing one and fire one
    // allEntitiesChanged; selection differences (kind 2) go to the selection state, with the
    // current operation deactivated around them when the record asks for a restart; other
    // records replace an implementation that is not compatible first (clearing the selection
    // from the server side and keeping the screen map and listeners), then are applied by the
    // implementation. A constraint-geometry record without a live factory throws
    // "Internal_geometry_error" (detail "missing CG factory") and keeps the old implementation.
    void applyChanges(const qnutil::DrawEditManagerUpdateData& data);
    // The implementation's full record, or its partial one when the full one is empty.
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> getChanges();
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> getChanges(bool full);
    bool isCompatible(const qnutil::DrawEditManagerUpdateData& data) const;
    int getRevision() const { return revision_; }
    void setRevision(int revision) { revision_ = revision; }
    std::pair<DESelectionState::DiffQueue::const_iterator, DESelectionState::DiffQueue::const_iterator>
    getSelectionDiffData();
    // Marks the parts of d (unmarked ids off, then marked ids on) that exist, with notification.
    void doApplySelectionDiff(const SelectionDEMUpdateData& d);
    // The reverse of doApplySelectionDiff, without an existence test.
    void undoSelectionDiff(const SelectionDEMUpdateData& d);
    void clearSelectionFromServer();
    void clearSelectionState(const RDEntity& entity);
    void revertSelectionToServerState();

    // Replaces the current operation by a new one of mode (0 to 3) and activates it; another
    // mode throws "Internal_geometry_error" and keeps the current one. The fillet operation
    // (mode 3) turns the fillet-vertex filter on while it is current; afterwards the filter is
    // what the client last set.
    void activateOperation(DEOperationMode mode, const DEOperationInput& input);
    // Deactivates and destroys the current operation; a mode that differs is only logged.
    void deactivateOperation(DEOperationMode mode);
    void reactivateCurrentOperation(bool activate);
    // False without an operation.
    bool handleEntityEvent(const DEEntityEvent& event);
    void boxSelect(const DEMouseState& mouse, const qnvec::Vector<int>& symbolIds,
                   const qnvec::Vector<RDEntity>& parts, bool select);
    // Actions 2, 3, 6 and 7 go to the current operation; any other throws
    // "Unknown DEDrawSketchAction ID".
    void runSketchAction(DEDrawSketchAction action, int argument);

    // Duplicates are allowed; the list is copied into the implementation.
    void addChangeListener(const std::shared_ptr<IDrawEditChangeListener>& listener);
    // Removes every registration of the listener.
    void removeChangeListener(const std::shared_ptr<IDrawEditChangeListener>& listener);

    // Sets or clears the bits of marking on the entity (when it exists), keeps the selection
    // state's hovered and selected entities in step (also for a missing entity), marks the
    // associated geometry of a symbol part, and notifies a marking change when notify is set.
    // Selecting under the single-selection filter first deselects every selected entity.
    // reserved has no effect.
    void markEntity(RDEntity entity, DEEntityMarking marking, bool on, bool clickValid, const qnvec::DVec2& click,
                    bool notify, bool reserved);
    void markEntity(const RDEntity& entity, DEEntityMarking marking, bool on, bool notify);
    void markEntity(const RDEntity& entity, DEEntityMarking marking, bool on, const qnvec::DVec2& click);
    // For a symbol part: marks the vertices and edges its symbol refers to.
    void markAssociatedGeomEntities(const DEEntity& entity, DEEntityMarking marking, bool on);
    // Marks the other parts of the entity's object or symbol that the current operation allows.
    void markSiblings(const DEEntity& entity, DEEntityMarking marking, bool on);
    // Bits 1 single selection, 2 straight edges, 4 circular edges, 8 fillet vertices.
    void setSelectionFilter(int word);
    bool isSelectionFilterSingle() const { return selectionFilterSingle_; }
    bool isAllowedBySelectionFilter(const DEEntity& entity) const;
    SketchStatus getSketchStatus() const { return sketchStatus_; }
    void setSketchStatus(SketchStatus status) { sketchStatus_ = status; }

    // Null when there is no such entity (negative and too large ids included).
    const DEEntity* getEntity(const RDEntity& entity) const;
    const DEEntity* getEntity(const EntitySelection& selection) const;
    RDEntity convertDrawEditManagerDataToRendererPickData(const EntitySelection& selection) const;
    EntitySelection convertRendererPickDataToDrawEditManagerData(
        const std::pair<RDEntity, DESelectionState::ClickData>& pick) const;
    bool symbolExists(int id) const;
    ExistingObjectsConstCollection getExistingObjects() const;
    int getNumExistingObjects() const;
    const qnvec::Vector<const DEVertex*>& getCanvasVertices() const;
    const qnvec::Vector<const DEEdge*>& getCanvasEdges() const;
    void setCanvasLimits(float xMin, float xMax, float yMin, float yMax);
    // Throws "Tavrel_assertion_failure" before a map was set.
    const PlaneScreenMap& getPlaneScreenMap() const;
    void setPlaneScreenMap(const std::shared_ptr<PlaneScreenMap>& map);

    bool allowSnapping() const;
    bool supportsConstraints() const;
    bool featureExists(int featureId) const;
    bool objectExists(int objectId) const;
    const DERenderObject& getObject(int objectId) const;
    void getFeatureIds(qnvec::Vector<int>& out) const;
    void getFeatureObjectIds(int featureId, qnvec::Vector<int>& out) const;
    const std::set<int>& getSymbolIds() const;
    const DESymbolData& getSymbolDataFromId(int symbolId) const;
    DESymbolData& getSymbolDataFromId(int symbolId);
    std::set<int> getSymbolIdsForFeature(int featureId);
    std::pair<int, int> getFeatureForSymbolId(int symbolId);
    void getSymbolSelections(int symbolId, qnvec::Vector<EntitySelection>& out) const;
    void findAdjacentEdges(const EntitySelection& selection, qnvec::Vector<EntitySelection>& out) const;
    void findAdjacentVertices(const EntitySelection& selection, EntitySelection& first, EntitySelection& second) const;
    void setPreviousVertex(const DEVertex& vertex, qnvec::DVec2& position,
                           qnvec::Vector<DirectionData>& directions) const;
    int createTempSymbol(DEConstraintType type, const qnvec::Vector<EntitySelection>& selections);
    void deleteTempSymbol(int symbolId);
    void computeSymbolProperties(int symbolId, int partId, double x, double y);
    // A drag or move runs from a start that returned until its finish: drag, move, dragModify,
    // dragFinish and moveFinish reach the implementation only while one runs (otherwise they do
    // nothing and dragModify answers false). A record of kind 0, 1 or 3 that arrives while one
    // runs suspends the current operation around it (deactivate, then activate) and ends what
    // still runs; so does activateOperation, without deactivate.
    void dragDrawVertexStart(int objectId, int vertexId);
    void dragDrawEdgeStart(int objectId, int edgeId, const qnvec::DVec2& start);
    bool dragModify(int modifiers);
    void drag(const qnvec::DVec2& position);
    void dragFinish();
    bool isMovable(const qnvec::Vector<ObjectEntities>& entities) const;
    void moveStart(const qnvec::Vector<ObjectEntities>& entities, int objectId, int startKind, int partId,
                   const qnvec::DVec2& start);
    void move(const qnvec::DVec2& position);
    void moveFinish();

    // Keeps a weak pointer to the factory of constraint-aware implementations; the caller keeps
    // the factory alive.
    static void registerCGFactory(const std::shared_ptr<IDrawEditManagerFactory>& factory);
    // The constraint-geometry library to load on the first constraint-geometry record: a bare
    // name (looked up beside libtvutil.so, then on the loader's path) or an absolute path. An
    // empty name loads nothing.
    static void registerCGHLibrary(const std::string& name);
    // Loads and initialises the registered library once ("initLibrary"); a load that failed
    // is tried again on the next call. A relative path with a directory part throws
    // "File_not_found"; otherwise failures are qnbase::QnLib's and "Symbol_not_found". The
    // constraint-geometry state of these functions is kept under
    // qnutil::DrawEditManagerUpdateData::cgLoadMutex, the lock of record reads.
    static void loadRegisteredCGHLibrary();

private:
    void fireChange(DEEntityChangeType type, const DEEntity* entity, const DEEntityChangeData* data);
    // Replaces the implementation, handing over the screen map and the listeners.
    void replaceImpl(std::unique_ptr<DrawEditManagerImpl> impl, const std::shared_ptr<PlaneScreenMap>& map);
    bool filletIsCurrent() const;
    // Ends a drag or move that still runs in the implementation, without collecting changes.
    void finishRunningInteraction();
    // Applies a record of kind 0, 1 or 3 to the implementation, replacing it first when needed.
    void applyToImpl(const qnutil::DrawEditManagerUpdateData& data);

    int revision_ = 0;
    std::unique_ptr<DrawEditManagerImpl> impl_;
    DESelectionState selectionState_;
    bool selectionFilterSingle_ = false;
    bool selectionFilterStraightEdges_ = false;
    bool selectionFilterCircularEdges_ = false;
    bool selectionFilterFilletVertices_ = false;
    // Bit 8 of the client's last setSelectionFilter, which the fillet operation overrides while
    // it is current.
    bool clientFilletVertices_ = false;
    SketchStatus sketchStatus_ = SketchStatus(0);
    std::unique_ptr<DEOperation> currentOperation_;
    // What the implementation runs on the facade's behalf: 0 nothing, 1 a drag, 2 a move.
    int runningInteraction_ = 0;
    qnvec::Vector<std::shared_ptr<IDrawEditChangeListener>> changeListeners_;
};

// The box of the entities whose type has a bit in entityTypes and, unless markings is 0, whose
// marking has a bit in markings: objects, then symbols, then the parts of objects and symbols.
// Invalid when nothing qualifies.
TVDRAWEDIT_API DEBoundingBox computeBoundingBox(const DrawEditManager& manager, int entityTypes);
TVDRAWEDIT_API DEBoundingBox computeBoundingBox(const DrawEditManager& manager, int entityTypes, int markings);
