// DrawEditManager, the sketch facade: record dispatch, operation protocol, marking, entity
// lookup and the loading of the constraint-geometry library.
#include "draweditmanager.h"

#include <algorithm>
#include <mutex>

#include "deedge.h"
#include "deentitymarkingstyle.h"
#include "derenderobject.h"
#include "desymboldata.h"
#include "desymbolpart.h"
#include "draweditmanagerimpl.h"
#include "errorlog.h"
#include "exception.h"
#include "freedraweditmanager.h"
#include "idraweditmanagerfactory.h"
#include "qnlib.h"

namespace {

// The process-wide constraint-geometry state, kept under the one lock of constraint-geometry
// loading, which a record read holds while it calls the loader here. The library is never
// unloaded: code of it may still be referenced by implementations when the process ends.
struct CGState {
    // Held weakly, so registration does not keep the factory alive. Once its owner lets go, lock()
    // yields null and a record that needs a new constraint implementation fails with the
    // missing-factory error.
    std::weak_ptr<IDrawEditManagerFactory> factory;
    std::string libraryName;
    // Null until the library has been opened; from then on a non-null value makes further load
    // calls return at once.
    qnbase::QnLib* library = nullptr;
};

CGState& cgState() {
    // Built on first use, so a registration made during static initialization of another source
    // file finds a constructed state whatever the initialization order.
    static CGState state;
    return state;
}

// The mutex has to be recursive: a record read already holds it when it calls the loader, which
// locks it again on the same thread. A plain mutex would deadlock there.
std::recursive_mutex& cgMutex() { return qnutil::DrawEditManagerUpdateData::cgLoadMutex(); }

qnutil::ModuleErrorLogger& logger() {
    static qnutil::ModuleErrorLogger l(qndrawedit::ErrorLoggerId(), 0);
    return l;
}

bool errorsLogged() { return qnutil::ErrorLog::getInstance().isLogged(qnutil::ErrorLog::error, logger()); }

// Start-up: the tvutil hook, the marking-style table and the log module.
[[maybe_unused]] const bool startedUp = [] {
    // This lambda runs during static initialization, and the constant exists to trigger it.
    // Passing the loader as a function pointer lets the record code load the library without
    // naming this class.
    qnutil::DrawEditManagerUpdateData::setCGHLibraryLoader(&DrawEditManager::loadRegisteredCGHLibrary);
    buildEntityMarkingStyleTable();
    // Called for its side effect: the log module is registered now and not at the first logged
    // error.
    qndrawedit::ErrorLoggerId();
    return true;
}();

RDEntity partRef(int objectId, int partId, bool edge) { return {objectId, partId, edge ? EdgePart : VertexPart}; }

}  // namespace

int qndrawedit::ErrorLoggerId() {
    // A function-local static is initialized once even with concurrent callers, so the module is
    // registered a single time and its id stays the same.
    static const int id = [] {
        const char* subModules[] = {"drawedit", ""};
        return qnutil::ErrorLog::getInstance().registerModule("drawedit", subModules);
    }();
    return id;
}

// Starting with the free implementation means impl_ is set from construction on, and replaceImpl
// receives non-null objects, which is why the forwarding methods use it without a test.
DrawEditManager::DrawEditManager() : impl_(std::make_unique<FreeDrawEditManager>(*this)) {}

DrawEditManager::~DrawEditManager() {
    changeListeners_.clear();
    // The operation was created with a reference to this manager, so it is destroyed here, while
    // the implementation and the selection state still exist.
    currentOperation_.reset();
    selectionFilterFilletVertices_ = clientFilletVertices_;
}

void DrawEditManager::replaceImpl(std::unique_ptr<DrawEditManagerImpl> impl,
                                  const std::shared_ptr<PlaneScreenMap>& map) {
    // The assignment destroys the old implementation. Callers therefore pass a map pointer they
    // copied beforehand, since a reference into the old object would dangle by the next line. Map
    // and listeners are then handed to the new one, which would otherwise lack both.
    impl_ = std::move(impl);
    impl_->setPlaneScreenMap(map);
    impl_->setChangeListeners(changeListeners_);
}

void DrawEditManager::applyChanges(const qnutil::DrawEditManagerUpdateData& data) {
    // A selection record does not replace the geometry a drag or move works on, so it goes
    // straight through, as does a record arriving while nothing runs.
    if (data.getDataType() == qnutil::DrawEditManagerUpdateData::SelectionData || runningInteraction_ == 0) {
        applyToImpl(data);
        return;
    }
    // The record replaces what a running drag or move works on: the operation lets go of it
    // first and comes back afterwards, also when the record fails.
    DEOperation* suspended = currentOperation_.get();
    if (suspended != nullptr) suspended->deactivate();
    try {
        // Finishes on the implementation that started the interaction, before the record can
        // replace it. If deactivating has already finished it, the state is 0 and this does
        // nothing.
        finishRunningInteraction();
        applyToImpl(data);
    } catch (...) {
        // The pointer is compared before it is used: if the operation was replaced or ended in the
        // meantime, the saved address must not be followed.
        if (currentOperation_.get() == suspended && suspended != nullptr) suspended->activate();
        throw;
    }
    if (currentOperation_.get() == suspended && suspended != nullptr) suspended->activate();
}

void DrawEditManager::finishRunningInteraction() {
    const int running = runningInteraction_;
    if (running == 0) return;
    // Cleared before the finish call, so a nested call returns at once and an exception does not
    // leave the interaction marked as running.
    runningInteraction_ = 0;
    // The start methods set 1 for a drag and 2 for a move.
    if (running == 1)
        impl_->dragFinish();
    else
        impl_->moveFinish();
}

void DrawEditManager::applyToImpl(const qnutil::DrawEditManagerUpdateData& data) {
    const auto kind = data.getDataType();
    if (kind == qnutil::DrawEditManagerUpdateData::ClearData) {
        // The selection is cleared first, while the old implementation can still resolve the
        // selected entities; after the swap their marks could no longer be reached.
        selectionState_.clearFromServer(*this);
        const std::shared_ptr<PlaneScreenMap> map = impl_->getPlaneScreenMapPtr();
        replaceImpl(std::make_unique<FreeDrawEditManager>(*this), map);
        // Null stands in for the entity because the change concerns the whole sketch.
        fireChange(AllEntitiesChanged, nullptr, nullptr);
        return;
    }
    if (kind == qnutil::DrawEditManagerUpdateData::SelectionData) {
        const auto* diff = dynamic_cast<const SelectionDEMUpdateData*>(&data);
        // The type tag alone does not prove the class, so a record with the selection tag but
        // another class is refused before its members are read.
        if (diff == nullptr) QN_THROW("Tavrel_assertion_failure", "a selection record of an unknown class");
        const bool restart = diff->restart && currentOperation_;
        // With restart set, the operation is switched off before the diff and on again after it,
        // so it starts from the new selection.
        if (restart) currentOperation_->deactivate();
        selectionState_.applyDiffFromServer(*diff, *this);
        // Tested again because the operation may have ended while the diff was applied.
        if (restart && currentOperation_) currentOperation_->activate();
        return;
    }
    // An implementation that can take the record is kept and updated in place. Otherwise it is
    // swapped first: a constraint record gets one from the registered factory, other kinds get the
    // free one.
    if (!impl_->isCompatible(data)) {
        selectionState_.clearFromServer(*this);
        const std::shared_ptr<PlaneScreenMap> map = impl_->getPlaneScreenMapPtr();
        if (kind != qnutil::DrawEditManagerUpdateData::CGData) {
            replaceImpl(std::make_unique<FreeDrawEditManager>(*this), map);
        } else {
            // Must precede the factory lookup, since loading the library can be what registers the
            // factory.
            loadRegisteredCGHLibrary();
            std::shared_ptr<IDrawEditManagerFactory> factory;
            {
                std::lock_guard<std::recursive_mutex> lock(cgMutex());
                // The lock covers the lookup alone. The shared pointer obtained here keeps the
                // factory alive through create(), even if its owner releases it meanwhile.
                factory = cgState().factory.lock();
            }
            if (!factory) QN_THROW("Internal_geometry_error", "missing CG factory");
            std::unique_ptr<DrawEditManagerImpl> impl = factory->create(*this);
            // Tested before the swap, so a factory that returns nothing cannot leave impl_ null.
            if (!impl) QN_THROW("Internal_geometry_error", "missing CG factory");
            replaceImpl(std::move(impl), map);
        }
    }
    impl_->applyChanges(data);
}

std::shared_ptr<qnutil::DrawEditManagerUpdateData> DrawEditManager::getChanges() {
    // Full data is preferred; the other form is requested when the implementation has none to
    // give.
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> changes = impl_->getChanges(true);
    return changes ? changes : impl_->getChanges(false);
}

std::shared_ptr<qnutil::DrawEditManagerUpdateData> DrawEditManager::getChanges(bool full) {
    return impl_->getChanges(full);
}

bool DrawEditManager::isCompatible(const qnutil::DrawEditManagerUpdateData& data) const {
    return impl_->isCompatible(data);
}

std::pair<DESelectionState::DiffQueue::const_iterator, DESelectionState::DiffQueue::const_iterator>
DrawEditManager::getSelectionDiffData() {
    return selectionState_.getSelectionDiffData(revision_);
}

void DrawEditManager::doApplySelectionDiff(const SelectionDEMUpdateData& d) {
    const bool edge = d.partKind != 0;
    const auto marking = static_cast<DEEntityMarking>(d.marking);
    // Removals come before additions, so an id present in both lists ends up marked.
    for (int id : d.unmarkedPartIds) {
        const RDEntity r = partRef(d.objectId, id, edge);
        // Ids that the present sketch does not hold are skipped here, because markEntity would
        // still enter them in the selection state.
        if (getEntity(r) != nullptr) markEntity(r, marking, false, false, qnvec::DVec2(), true, false);
    }
    for (int id : d.markedPartIds) {
        const RDEntity r = partRef(d.objectId, id, edge);
        if (getEntity(r) != nullptr) markEntity(r, marking, true, false, qnvec::DVec2(), true, false);
    }
}

void DrawEditManager::undoSelectionDiff(const SelectionDEMUpdateData& d) {
    const bool edge = d.partKind != 0;
    const auto marking = static_cast<DEEntityMarking>(d.marking);
    // Mirrors doApplySelectionDiff: if the diff turned 3 off and 5 on, this turns 5 off and then 3
    // on. There is no lookup first, so an entity that has since vanished still leaves the
    // selection state; markEntity copes with a missing one.
    for (int id : d.markedPartIds)
        markEntity(partRef(d.objectId, id, edge), marking, false, false, qnvec::DVec2(), true, false);
    for (int id : d.unmarkedPartIds)
        markEntity(partRef(d.objectId, id, edge), marking, true, false, qnvec::DVec2(), true, false);
}

void DrawEditManager::clearSelectionFromServer() { selectionState_.clearFromServer(*this); }

void DrawEditManager::clearSelectionState(const RDEntity& entity) { selectionState_.clearFromServer(entity, *this); }

void DrawEditManager::revertSelectionToServerState() { selectionState_.revertToServerState(*this); }

bool DrawEditManager::filletIsCurrent() const { return currentOperation_ && currentOperation_->getMode() == Fillet; }

void DrawEditManager::activateOperation(DEOperationMode mode, const DEOperationInput& input) {
    // An operation that is still current is logged but does not stop the activation; it is
    // replaced below.
    if (currentOperation_ && errorsLogged())
        qnutil::ErrorLog::getInstance().log(qnutil::ErrorLog::error, logger(), "draweditmanager", __LINE__,
                                            "DEOperation has already been activated.");
    // The range test relies on InteractiveEdit being the lowest and Fillet the highest mode; a
    // mode added outside these bounds is refused.
    if (mode < InteractiveEdit || mode > Fillet)
        QN_THROW("Internal_geometry_error", "Unknown DEOperation to activate.");
    // Created before anything changes, so an exception here leaves the current operation and its
    // filter in place.
    std::unique_ptr<DEOperation> operation = createDEOperation(mode, *this, selectionState_, input);
    // The replaced operation is not deactivated, so what it still runs ends here.
    finishRunningInteraction();
    currentOperation_ = std::move(operation);
    // Set before activate(), so the operation starts with its filter in force. Fillet forces the
    // vertex filter on; other modes use the client's own choice.
    selectionFilterFilletVertices_ = mode == Fillet ? true : clientFilletVertices_;
    currentOperation_->activate();
}

void DrawEditManager::deactivateOperation(DEOperationMode mode) {
    // The mode matters for this log entry; whichever operation is current is ended below.
    if ((!currentOperation_ || currentOperation_->getMode() != mode) && errorsLogged())
        qnutil::ErrorLog::getInstance().log(qnutil::ErrorLog::error, logger(), "draweditmanager", __LINE__,
                                            "Try to deactivate a wrong operation mode");
    if (!currentOperation_) return;
    // Deactivated while still current, so calls it makes back into the manager find it; it is
    // destroyed afterwards.
    currentOperation_->deactivate();
    currentOperation_.reset();
    // Ends the override a fillet operation puts on the filter.
    selectionFilterFilletVertices_ = clientFilletVertices_;
}

void DrawEditManager::reactivateCurrentOperation(bool activate) {
    // Switches the operation on or off without destroying it: it stays current and the selection
    // filter is left alone.
    if (!currentOperation_) return;
    if (activate)
        currentOperation_->activate();
    else
        currentOperation_->deactivate();
}

bool DrawEditManager::handleEntityEvent(const DEEntityEvent& event) {
    // Without an operation the event counts as not handled.
    return currentOperation_ ? currentOperation_->handleEntityEvent(event) : false;
}

void DrawEditManager::boxSelect(const DEMouseState& mouse, const qnvec::Vector<int>& symbolIds,
                                const qnvec::Vector<RDEntity>& parts, bool select) {
    if (currentOperation_) currentOperation_->boxSelect(mouse, symbolIds, parts, select);
}

void DrawEditManager::runSketchAction(DEDrawSketchAction action, int argument) {
    // Checked even when no operation is current, so an unknown action fails instead of being
    // ignored.
    if (action != SelectAll && action != DeselectAll && action != DeleteSelection && action != ReportSelection)
        QN_THROW("Unknown DEDrawSketchAction ID", "Action", static_cast<int>(action));
    if (currentOperation_) currentOperation_->runSketchAction(action, argument);
}

void DrawEditManager::addChangeListener(const std::shared_ptr<IDrawEditChangeListener>& listener) {
    changeListeners_.push_back(listener);
    // The implementation is given the list again after each change here, just as a new one
    // receives it in replaceImpl.
    impl_->setChangeListeners(changeListeners_);
}

void DrawEditManager::removeChangeListener(const std::shared_ptr<IDrawEditChangeListener>& listener) {
    const IDrawEditChangeListener* target = listener.get();
    // Listeners are matched by address. One that was added twice is held twice, and both entries
    // go here.
    changeListeners_.erase(std::remove_if(changeListeners_.begin(), changeListeners_.end(),
                                          [&](const auto& l) { return l.get() == target; }),
                           changeListeners_.end());
    impl_->setChangeListeners(changeListeners_);
}

void DrawEditManager::fireChange(DEEntityChangeType type, const DEEntity* entity, const DEEntityChangeData* data) {
    impl_->fireChange(type, entity, data);
}

void DrawEditManager::markEntity(RDEntity entity, DEEntityMarking marking, bool on, bool clickValid,
                                 const qnvec::DVec2& click, bool notify, bool) {
    // The entities belong to the implementation; the lookup hands them out read-only.
    auto* e = const_cast<DEEntity*>(getEntity(entity));
    // A missing entity is not an error: its style is skipped, but the selection state below is
    // still updated, which lets stale references be removed.
    if (e != nullptr) e->markStyle(marking, on);
    // The marking is a set of bits, so one call can pass through both the hover and the selection
    // block.
    if ((marking & Hovered) != 0) {
        if (on)
            selectionState_.addHovered(entity);
        else
            selectionState_.removeHovered(entity);
        if (e != nullptr) markAssociatedGeomEntities(*e, AssocHovered, on);
    }
    if ((marking & Selected) != 0) {
        if (on && selectionFilterSingle_) {
            // In single mode the old selection is emptied first: with A and B selected, picking C
            // unmarks A, then B, and then adds C. The loop ends because each nested call removes
            // the entry it is given.
            while (!selectionState_.getSelected().empty()) {
                // Copied, not referenced, because the nested call removes this entry from the
                // list.
                const RDEntity first = selectionState_.getSelected().front().first;
                markEntity(first, Selected, false, false, qnvec::DVec2(), notify, false);
            }
            // Reselecting a selected entity deselected it above; its mark must stay set.
            if (e != nullptr) e->markStyle(marking, true);
        }
        // Comes after the loop, which would otherwise remove the new entry as well.
        selectionState_.updateSelected(entity, on, clickValid, click);
        if (e != nullptr) markAssociatedGeomEntities(*e, AssocSelected, on);
    }
    if (notify) {
        // Sent last, when style and selection state agree. The data lives on the stack, so its
        // address is valid during the call alone, and the entity is null if the lookup failed.
        const DEEntityChangeData data{marking};
        fireChange(EntityMarkingChanged, e, &data);
    }
}

void DrawEditManager::markEntity(const RDEntity& entity, DEEntityMarking marking, bool on, bool notify) {
    // No click point is known here, so the position is passed as invalid and the zero vector is a
    // mere filler.
    markEntity(entity, marking, on, false, qnvec::DVec2(), notify, false);
}

void DrawEditManager::markEntity(const RDEntity& entity, DEEntityMarking marking, bool on,
                                 const qnvec::DVec2& click) {
    markEntity(entity, marking, on, true, click, true, false);
}

void DrawEditManager::markAssociatedGeomEntities(const DEEntity& entity, DEEntityMarking marking, bool on) {
    // Geometry is reached from symbol parts alone. The vertices and edges marked below return here
    // at once, which ends the mutual recursion with markEntity.
    if ((entity.getEntityType() & DESymbolPartTypes) == 0) return;
    const auto& part = static_cast<const DEPart&>(entity);
    qnvec::Vector<EntitySelection> selections;
    impl_->getSymbolSelections(part.getParent().getEntityId(), selections);
    // Entries of kind -1 are passed over; the conversion would turn them into vertices, since it
    // treats whatever is not 1 as one.
    for (const EntitySelection& s : selections)
        if (s.kind != -1)
            markEntity(convertDrawEditManagerDataToRendererPickData(s), marking, on, false, qnvec::DVec2(), true,
                       false);
}

void DrawEditManager::markSiblings(const DEEntity& entity, DEEntityMarking marking, bool on) {
    if (!currentOperation_) return;
    auto mark = [&](const RDEntity& s) {
        // The operation is tested again for each sibling, because marking notifies listeners and
        // one of them may end it.
        if (currentOperation_ && currentOperation_->maySiblingBeMarked(s, marking))
            markEntity(s, marking, on, false, qnvec::DVec2(), true, false);
    };
    const int type = entity.getEntityType();
    if ((type & DESymbolPartTypes) != 0) {
        const auto& part = static_cast<const DEPart&>(entity);
        const int symbolId = part.getParent().getEntityId();
        const DESymbolData& symbol = impl_->getSymbolDataFromId(symbolId);
        // A part's id is its index, so comparing the two leaves out the entity itself. Slots can
        // be empty, hence hasPart before getPart.
        for (int i = 0; i < symbol.getNumberOfParts(); ++i)
            if (i != entity.getEntityId() && symbol.hasPart(i)) mark(symbol.getPart(i).getRDEntity());
    } else if ((type & DESketchPartTypes) != 0) {
        const int objectId = entity.getRDEntity().objectId;
        // The object is looked up after its existence is confirmed, so a stale part marks nothing.
        if (objectId < 0 || !impl_->objectExists(objectId)) return;
        const DERenderObject& object = impl_->getObject(objectId);
        const int nEdges = object.getNumberOfDrawEdges();
        const int nVertices = object.getNumberOfDrawVertices();
        for (int i = 0; i < nEdges; ++i) mark(partRef(objectId, i, true));
        for (int i = 0; i < nVertices; ++i) mark(partRef(objectId, i, false));
    }
}

void DrawEditManager::setSelectionFilter(int word) {
    // The word is a set of bits: 5 is 1 + 4 and means single selection with circular edges.
    selectionFilterSingle_ = (word & 1) != 0;
    selectionFilterStraightEdges_ = (word & 2) != 0;
    selectionFilterCircularEdges_ = (word & 4) != 0;
    clientFilletVertices_ = (word & 8) != 0;
    // The client's fillet bit is stored separately, so during a fillet operation the filter stays
    // on and the client's value takes effect when the operation ends.
    selectionFilterFilletVertices_ = filletIsCurrent() ? true : clientFilletVertices_;
}

bool DrawEditManager::isAllowedBySelectionFilter(const DEEntity& entity) const {
    // This filter overrides the edge filters: it admits just vertices that are not auxiliary and
    // join exactly two edges, so a free end with one edge or a junction of three is refused.
    if (selectionFilterFilletVertices_) {
        const auto* vertex = dynamic_cast<const DEVertex*>(&entity);
        return entity.getEntityType() == VertexPart && vertex != nullptr && (entity.getMarking() & Auxiliary) == 0 &&
               vertex->getAdjEdges().size() == 2;
    }
    if (entity.getEntityType() == EdgePart) {
        const auto* edge = dynamic_cast<const DEEdge*>(&entity);
        if (edge == nullptr) return true;
        // Tested first, so with both edge flags set the straight one decides. Vertices and symbols
        // pass these two filters untouched.
        if (selectionFilterStraightEdges_) return edge->isStraight();
        if (selectionFilterCircularEdges_) return edge->isCircular();
    }
    return true;
}

const DEEntity* DrawEditManager::getEntity(const RDEntity& r) const {
    // Turns a reference into an entity and gives null for a stale one. Existence and index range
    // are checked before the implementation is asked, so callers can pass references kept from an
    // earlier state.
    switch (r.type) {
    case PointObject:
    case CurveObject:
        return r.objectId >= 0 && impl_->objectExists(r.objectId) ? &impl_->getObject(r.objectId) : nullptr;
    case CgSymbolObject:
        return symbolExists(r.objectId) ? &impl_->getSymbolDataFromId(r.objectId) : nullptr;
    case VertexPart:
    case EdgePart: {
        if (r.objectId < 0 || !impl_->objectExists(r.objectId) || r.partId < 0) return nullptr;
        const DERenderObject& object = impl_->getObject(r.objectId);
        if (r.type == VertexPart)
            return r.partId < object.getNumberOfDrawVertices() ? &object.getDrawVertex(r.partId) : nullptr;
        return r.partId < object.getNumberOfDrawEdges() ? &object.getDrawEdge(r.partId) : nullptr;
    }
    default:
        // Remaining types are accepted if they carry a symbol-part bit; for these objectId is the
        // symbol's id and partId its slot, which may be empty.
        if ((r.type & DESymbolPartTypes) == 0 || r.partId < 0 || !symbolExists(r.objectId)) return nullptr;
        const DESymbolData& symbol = impl_->getSymbolDataFromId(r.objectId);
        return symbol.hasPart(r.partId) ? &symbol.getPart(r.partId) : nullptr;
    }
}

const DEEntity* DrawEditManager::getEntity(const EntitySelection& s) const {
    // Kind 0 is a vertex and 1 an edge. Other values, such as -1, give null here, because the
    // conversion would read them as a vertex.
    if (s.kind != 0 && s.kind != 1) return nullptr;
    return getEntity(convertDrawEditManagerDataToRendererPickData(s));
}

RDEntity DrawEditManager::convertDrawEditManagerDataToRendererPickData(const EntitySelection& s) const {
    return partRef(s.objectId, s.partId, s.kind == 1);
}

DrawEditManager::EntitySelection DrawEditManager::convertRendererPickDataToDrawEditManagerData(
    const std::pair<RDEntity, DESelectionState::ClickData>& pick) const {
    EntitySelection s;
    // Whatever is not an edge part becomes kind 0, so a caller should pass vertices and edges.
    s.kind = pick.first.type == EdgePart ? 1 : 0;
    s.objectId = pick.first.objectId;
    s.partId = pick.first.partId;
    s.coord = DESelectionState::getClickCoord(pick.second, pick.first, *this);
    return s;
}

bool DrawEditManager::symbolExists(int id) const { return impl_->getSymbolIds().count(id) != 0; }

ExistingObjectsConstCollection DrawEditManager::getExistingObjects() const {
    return ExistingObjectsConstCollection(*impl_);
}

int DrawEditManager::getNumExistingObjects() const { return impl_->getNumExistingObjects(); }

const qnvec::Vector<const DEVertex*>& DrawEditManager::getCanvasVertices() const { return impl_->getCanvasVertices(); }

const qnvec::Vector<const DEEdge*>& DrawEditManager::getCanvasEdges() const { return impl_->getCanvasEdges(); }

void DrawEditManager::setCanvasLimits(float xMin, float xMax, float yMin, float yMax) {
    impl_->setCanvasLimits(xMin, xMax, yMin, yMax);
}

const PlaneScreenMap& DrawEditManager::getPlaneScreenMap() const { return impl_->getPlaneScreenMap(); }

void DrawEditManager::setPlaneScreenMap(const std::shared_ptr<PlaneScreenMap>& map) { impl_->setPlaneScreenMap(map); }

bool DrawEditManager::allowSnapping() const { return impl_->allowSnapping(); }
bool DrawEditManager::supportsConstraints() const { return impl_->supportsConstraints(); }
bool DrawEditManager::featureExists(int featureId) const { return impl_->featureExists(featureId); }
bool DrawEditManager::objectExists(int objectId) const { return impl_->objectExists(objectId); }
const DERenderObject& DrawEditManager::getObject(int objectId) const {
    // A unique_ptr does not pass constness on to its target, so the cast is what makes this call
    // go through a const implementation.
    return static_cast<const DrawEditManagerImpl&>(*impl_).getObject(objectId);
}
void DrawEditManager::getFeatureIds(qnvec::Vector<int>& out) const { impl_->getFeatureIds(out); }
void DrawEditManager::getFeatureObjectIds(int featureId, qnvec::Vector<int>& out) const {
    impl_->getFeatureObjectIds(featureId, out);
}
const std::set<int>& DrawEditManager::getSymbolIds() const { return impl_->getSymbolIds(); }
const DESymbolData& DrawEditManager::getSymbolDataFromId(int symbolId) const {
    return impl_->getSymbolDataFromId(symbolId);
}
DESymbolData& DrawEditManager::getSymbolDataFromId(int symbolId) { return impl_->getSymbolDataFromId(symbolId); }
std::set<int> DrawEditManager::getSymbolIdsForFeature(int featureId) {
    return impl_->getSymbolIdsForFeature(featureId);
}
std::pair<int, int> DrawEditManager::getFeatureForSymbolId(int symbolId) {
    return impl_->getFeatureForSymbolId(symbolId);
}
void DrawEditManager::getSymbolSelections(int symbolId, qnvec::Vector<EntitySelection>& out) const {
    impl_->getSymbolSelections(symbolId, out);
}
void DrawEditManager::findAdjacentEdges(const EntitySelection& selection, qnvec::Vector<EntitySelection>& out) const {
    impl_->findAdjacentEdges(selection, out);
}
void DrawEditManager::findAdjacentVertices(const EntitySelection& selection, EntitySelection& first,
                                           EntitySelection& second) const {
    impl_->findAdjacentVertices(selection, first, second);
}
void DrawEditManager::setPreviousVertex(const DEVertex& vertex, qnvec::DVec2& position,
                                        qnvec::Vector<DirectionData>& directions) const {
    impl_->setPreviousVertex(vertex, position, directions);
}
int DrawEditManager::createTempSymbol(DEConstraintType type, const qnvec::Vector<EntitySelection>& selections) {
    return impl_->createTempSymbol(type, selections);
}
void DrawEditManager::deleteTempSymbol(int symbolId) { impl_->deleteTempSymbol(symbolId); }
void DrawEditManager::computeSymbolProperties(int symbolId, int partId, double x, double y) {
    impl_->computeSymbolProperties(symbolId, partId, x, y);
}
void DrawEditManager::dragDrawVertexStart(int objectId, int vertexId) {
    impl_->dragDrawVertexStart(objectId, vertexId);
    // Set after the start call has returned, so a start that throws leaves no interaction
    // recorded.
    runningInteraction_ = 1;
}
void DrawEditManager::dragDrawEdgeStart(int objectId, int edgeId, const qnvec::DVec2& start) {
    impl_->dragDrawEdgeStart(objectId, edgeId, start);
    runningInteraction_ = 1;
}
// Without a running interaction the implementation is not asked and the answer is false.
bool DrawEditManager::dragModify(int modifiers) { return runningInteraction_ != 0 && impl_->dragModify(modifiers); }
void DrawEditManager::drag(const qnvec::DVec2& position) {
    // A record may have ended the drag through applyChanges; positions that arrive later are then
    // dropped.
    if (runningInteraction_ != 0) impl_->drag(position);
}
void DrawEditManager::dragFinish() {
    // Lets an operation finish a drag that finishRunningInteraction has already ended, without a
    // second call to the implementation.
    if (runningInteraction_ == 0) return;
    impl_->dragFinish();
    runningInteraction_ = 0;
}
bool DrawEditManager::isMovable(const qnvec::Vector<ObjectEntities>& entities) const {
    return impl_->isMovable(entities);
}
void DrawEditManager::moveStart(const qnvec::Vector<ObjectEntities>& entities, int objectId, int startKind,
                                int partId, const qnvec::DVec2& start) {
    impl_->moveStart(entities, objectId, startKind, partId, start);
    // The value 2 makes finishRunningInteraction end this with moveFinish and not dragFinish.
    runningInteraction_ = 2;
}
void DrawEditManager::move(const qnvec::DVec2& position) {
    if (runningInteraction_ != 0) impl_->move(position);
}
void DrawEditManager::moveFinish() {
    if (runningInteraction_ == 0) return;
    impl_->moveFinish();
    runningInteraction_ = 0;
}

void DrawEditManager::registerCGFactory(const std::shared_ptr<IDrawEditManagerFactory>& factory) {
    std::lock_guard<std::recursive_mutex> lock(cgMutex());
    // A later registration replaces the earlier one; implementations already created are not
    // touched.
    cgState().factory = factory;
}

void DrawEditManager::registerCGHLibrary(const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(cgMutex());
    // Stores the name without opening the library, which happens on the first load. Once a library
    // is open, a new name has no effect.
    cgState().libraryName = name;
}

void DrawEditManager::loadRegisteredCGHLibrary() {
    CGState& state = cgState();
    std::lock_guard<std::recursive_mutex> lock(cgMutex());
    // With no name registered this returns quietly; a constraint record can still succeed if a
    // factory was registered directly.
    if (state.libraryName.empty() || state.library != nullptr) return;
    // The test below looks at the resulting file name: "/opt/cg/x.so" and the bare "x.so" pass,
    // while "cg/x.so" is refused.
    const std::string file = qnbase::libraryFileName(state.libraryName);
    // A directory part is taken only as an absolute path: a relative one would depend on the
    // working directory.
    if (file.find('/') != std::string::npos && file.front() != '/')
        QN_THROW("File_not_found", "File", file, "a relative library path is not searched");
    state.library = new qnbase::QnLib(file, true);
    // The lookup yields a bare address, so the cast must match the library's function: no
    // arguments and no result.
    auto init = reinterpret_cast<void (*)()>(state.library->getSymbolAddress("initLibrary"));
    // Runs with the lock held and the library pointer already set, so a nested load call from the
    // initialization returns at once instead of opening the library again.
    init();
}

DEBoundingBox computeBoundingBox(const DrawEditManager& manager, int entityTypes) {
    // A marking mask of 0 switches the marking test off.
    return computeBoundingBox(manager, entityTypes, 0);
}

DEBoundingBox computeBoundingBox(const DrawEditManager& manager, int entityTypes, int markings) {
    DEBoundingBox box;
    auto qualifies = [&](const DEEntity& e) {
        // One shared bit is enough in either mask, so Hovered | Selected admits an entity that has
        // just one of the two.
        return (e.getEntityType() & entityTypes) != 0 && (markings == 0 || (e.getMarking() & markings) != 0);
    };
    // Objects and parts are separate passes over the same box, and a mask with bits of both kinds
    // runs both.
    if ((entityTypes & DEObjectTypes) != 0) {
        for (const DERenderObject& object : manager.getExistingObjects())
            if (qualifies(object)) box.merge(object.getBoundingBox());
        for (int id : manager.getSymbolIds()) {
            const DESymbolData& symbol = manager.getSymbolDataFromId(id);
            if (qualifies(symbol)) box.merge(symbol.getBoundingBox());
        }
    }
    // Part boxes are computed with the current screen map, since a constraint glyph's place
    // depends on the scale; the object boxes above are asked for without it.
    if ((entityTypes & DEPartTypes) != 0) {
        for (const DERenderObject& object : manager.getExistingObjects()) {
            for (int i = 0; i < object.getNumberOfDrawVertices(); ++i)
                if (qualifies(object.getDrawVertex(i)))
                    box.merge(object.getDrawVertex(i).calcBoundingBox(manager.getPlaneScreenMap()));
            for (int i = 0; i < object.getNumberOfDrawEdges(); ++i)
                if (qualifies(object.getDrawEdge(i)))
                    box.merge(object.getDrawEdge(i).calcBoundingBox(manager.getPlaneScreenMap()));
        }
        for (int id : manager.getSymbolIds()) {
            const DESymbolData& symbol = manager.getSymbolDataFromId(id);
            for (int i = 0; i < symbol.getNumberOfParts(); ++i)
                if (symbol.hasPart(i) && qualifies(symbol.getPart(i)))
                    box.merge(symbol.getPart(i).calcBoundingBox(manager.getPlaneScreenMap()));
        }
    }
    // If nothing qualified, this is the box as default-constructed.
    return box;
}
