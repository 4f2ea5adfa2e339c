// DEOperationInteractiveEdit: event handling, drags with snapping and temporary constraint
// symbols, moves of the selection, and the selection requests.
#include "deoperationinteractiveedit.h"

#include "deconstrainttype.h"
#include "deedge.h"
#include "deoperationsteps.h"
#include "derenderobject.h"
#include "desymboldata.h"
#include "draweditmanager.h"
#include "exception.h"
#include "ideoperationadvisor.h"
#include "snapmanager.h"

using qnvec::DVec2;
namespace steps = deoperationsteps;

namespace {

bool isSymbolPart(int type) { return (type & DESymbolPartTypes) != 0; }

DrawEditManager::EntitySelection selectionOf(const RDEntity& r, const DVec2& coord) {
    DrawEditManager::EntitySelection s;
    s.kind = r.type == VertexPart ? 0 : 1;
    s.objectId = r.objectId;
    s.partId = r.partId;
    s.coord = coord;
    return s;
}

}  // namespace

DEOperationInteractiveEdit::DEOperationInteractiveEdit(DrawEditManager& manager, DESelectionState& selectionState,
                                                       const DEOperationInput& input)
    : DEOperation(manager, selectionState, input, InteractiveEdit) {}

DEOperationInteractiveEdit::~DEOperationInteractiveEdit() = default;

void DEOperationInteractiveEdit::activate() {}

void DEOperationInteractiveEdit::deactivate() { abandon(); }

void DEOperationInteractiveEdit::abandon() {
    const int state = dragState_;
    dragState_ = Idle;
    pressedEntity_ = RDEntity();
    if (state == Idle) return;
    if (state == DragVertex || state == DragEdge) manager().dragFinish();
    if (state == MoveSelection) manager().moveFinish();
    if (state == DragVertex || state == MoveSelection) advisor().snappingFinished();
    for (SnapSymbolSlot& slot : snapSymbolSlots_) removeSlotSymbol(slot);
    snapSymbolSlots_ = {};
    advisor().setMouseCapture(false);
}

bool DEOperationInteractiveEdit::isHoverable(const DEEntity& entity) { return steps::isHoverable(manager(), entity); }

bool DEOperationInteractiveEdit::isSelectable(const DEEntity& entity) {
    return manager().isAllowedBySelectionFilter(entity);
}

void DEOperationInteractiveEdit::boxSelect(const DEMouseState&, const qnvec::Vector<int>& symbolIds,
                                           const qnvec::Vector<RDEntity>& parts, bool select) {
    markBoxSelection(symbolIds, parts, select);
}

void DEOperationInteractiveEdit::runSketchAction(int action, int) {
    if (action == SelectAll || action == DeselectAll) {
        selectAllOrNone(action);
    } else if (action == DeleteSelection) {
        requestDeleteSelection();
    } else if (action == ReportSelection) {
        steps::reportSelectedParts(manager(), selectionState(), advisor());
    }
}

void DEOperationInteractiveEdit::requestDeleteSelection() {
    DEAdvisorSelectionRequest request;
    request.kind = 2;
    steps::collectSelectedParts(manager(), selectionState(), request.edgeIdsByObject, request.vertexIdsByObject);
    steps::collectSelectedSymbolFeatures(manager(), selectionState(), request.symbolFeatures);
    advisor().handleRequest(request);
    clearSelection();
}

int DEOperationInteractiveEdit::dragKindOf(const RDEntity& r) const {
    const DEEntity* entity = manager().getEntity(r);
    if (entity == nullptr || !entity->isDraggable()) return Idle;
    const int type = entity->getEntityType();
    if ((type & DESketchPartTypes) != 0) {
        if (!selectionState().isSelected(r)) return type == VertexPart ? DragVertex : DragEdge;
        for (const auto& [s, click] : selectionState().getSelected()) {
            (void)click;
            const DEEntity* e = manager().getEntity(s);
            if (e == nullptr || ((e->getEntityType() & DESketchPartTypes) != 0 && !e->isDraggable())) return Idle;
        }
        return MoveSelection;
    }
    return isSymbolPart(type) ? DragSymbolPart : Idle;
}

bool DEOperationInteractiveEdit::handleEntityEvent(const DEEntityEvent& event) {
    bool dragStep = false;
    const RDEntity& r = event.entity;
    switch (static_cast<DEEntityEventType>(event.type)) {
    case DEEntityEventType::Hovered:
        steps::hover(*this, manager(), advisor(), event, (event.modifiers & steps::ToggleModifier) != 0);
        break;
    case DEEntityEventType::Selected:
        steps::click(*this, manager(), advisor(), event, (event.modifiers & steps::ToggleModifier) == 0);
        break;
    case DEEntityEventType::Pressed: {
        if (r.type == None) break;
        // A press while a drag still runs (its release was lost) lets go of that drag first.
        if (dragState_ != Idle) abandon();
        const DEEntity* entity = manager().getEntity(r);
        if (entity == nullptr || !isHoverable(*entity)) {
            dragState_ = Idle;
            break;
        }
        if (dragKindOf(r) != Idle) {
            dragState_ = Armed;
            pressedEntity_ = r;
            pressPosition_ = event.position;
            advisor().setMouseCapture(true);
        } else {
            dragState_ = Idle;
            advisor().setCursor(2);
        }
        break;
    }
    case DEEntityEventType::Moved:
        dragStep = onMoved(event);
        break;
    case DEEntityEventType::Released:
        onReleased();
        break;
    case DEEntityEventType::DoubleClicked:
        if (r.type != None && manager().getEntity(r) != nullptr)
            advisor().handleRequest(steps::entityRequest(manager(), event, 0, true));
        break;
    case DEEntityEventType::RightClicked:
        advisor().handleRequest(steps::entityRequest(manager(), event, 1, false));
        break;
    case DEEntityEventType::KeyModifierMask:
        if (dragState_ == DragVertex || dragState_ == DragEdge) {
            manager().dragModify(static_cast<int>(event.modifiers));
            advisor().requestRedraw(true);
        }
        break;
    default:
        break;
    }
    setCursorForDrag();
    return dragStep;
}

void DEOperationInteractiveEdit::setCursorForDrag() {
    if (dragState_ == Idle || manager().getSketchStatus() != 1) return;
    const int kind = dragState_ == Armed ? dragKindOf(pressedEntity_) : dragState_;
    advisor().setCursor(kind == MoveSelection ? 6 : 10);
}

void DEOperationInteractiveEdit::startDrag(int state) {
    const RDEntity pressed = pressedEntity_;
    const bool vertexPressed = pressed.type == VertexPart;
    try {
        if (state == DragVertex || (state == MoveSelection && vertexPressed)) {
            advisor().setSnappingActive(true);
            if (dragState_ != state) return;
            advisor().getSnapManager().setDraggedVertex(pressed.objectId, pressed.partId);
        }
        if (state == DragVertex)
            manager().dragDrawVertexStart(pressed.objectId, pressed.partId);
        else if (state == DragEdge)
            manager().dragDrawEdgeStart(pressed.objectId, pressed.partId, pressPosition_);
        else if (state == MoveSelection)
            startMove();
    } catch (...) {
        // A start that failed started nothing.
        dragState_ = Idle;
        throw;
    }
    clearHover();
}

bool DEOperationInteractiveEdit::onMoved(const DEEntityEvent& event) {
    DVec2 p = event.position;
    const int previous = dragState_;
    if (dragState_ == Armed) {
        if (p.x == pressPosition_.x && p.y == pressPosition_.y) return false;
        dragState_ = dragKindOf(pressedEntity_);
        const int status = manager().getSketchStatus();
        if (status == 2) {
            dragState_ = Idle;
            DEAdvisorRequest refused;
            refused.kind = 5;
            advisor().handleRequest(refused);
        } else if (status == 0) {
            dragState_ = Idle;
        }
        if (dragState_ == Idle) return false;
        startDrag(dragState_);
        if (dragState_ == Idle) return false;
    }
    const int state = dragState_;
    const RDEntity pressed = pressedEntity_;
    // Every call below may reach the client, which may end the drag (a record suspends this
    // operation); the step stops there.
    auto stillRuns = [&] { return dragState_ == state; };
    switch (state) {
    case DragVertex: {
        const bool modified = manager().dragModify(static_cast<int>(event.modifiers));
        advisor().snapPosition(p, manager().allowSnapping(), modified ? false : previous != Armed);
        if (!stillRuns()) return false;
        manager().drag(p);
        if (!stillRuns()) return false;
        updateSnapSymbols(pressed);
        break;
    }
    case DragEdge:
        manager().dragModify(static_cast<int>(event.modifiers));
        if (!stillRuns()) return false;
        manager().drag(p);
        break;
    case DragSymbolPart:
        manager().computeSymbolProperties(pressed.objectId, pressed.partId, p.x, p.y);
        break;
    case MoveSelection:
        if (pressed.type == VertexPart) {
            advisor().snapPosition(p, true, previous != Armed);
            if (!stillRuns()) return false;
            manager().move(p);
            if (!stillRuns()) return false;
            updateSnapSymbols(pressed);
        } else {
            manager().move(p);
        }
        break;
    default:
        return false;
    }
    if (!stillRuns()) return false;
    advisor().requestRedraw(true);
    return true;
}

void DEOperationInteractiveEdit::onReleased() {
    pressedEntity_ = RDEntity();
    advisor().setMouseCapture(false);
    const int state = dragState_;
    dragState_ = Idle;
    if (state == Idle || state == Armed) return;
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> changes;
    if (state == DragSymbolPart) {
        changes = manager().getChanges();
    } else {
        // The changes are taken before the finish: afterwards the record would be empty.
        changes = manager().getChanges(true);
        if (state == MoveSelection)
            manager().moveFinish();
        else
            manager().dragFinish();
        if (state != DragEdge) {
            advisor().snappingFinished();
            releaseSnapSymbols();
        }
        if (!changes) changes = manager().getChanges(false);
    }
    advisor().sendChanges(changes);
    advisor().requestRedraw(true);
    if (state == DragVertex || state == MoveSelection) snapSymbolSlots_ = {};
    manager().setSketchStatus(SketchStatus(0));
}

void DEOperationInteractiveEdit::startMove() {
    std::map<int, qnvec::Vector<int>> edges;
    std::map<int, qnvec::Vector<int>> vertices;
    steps::collectSelectedParts(manager(), selectionState(), edges, vertices);
    qnvec::Vector<DrawEditManager::ObjectEntities> entities;
    for (const auto& [objectId, edgeIds] : edges) {
        DrawEditManager::ObjectEntities e;
        e.objectId = objectId;
        e.edgeIds = edgeIds;
        if (auto v = vertices.find(objectId); v != vertices.end()) e.vertexIds = v->second;
        entities.push_back(std::move(e));
    }
    for (const auto& [objectId, vertexIds] : vertices) {
        if (edges.count(objectId) != 0) continue;
        DrawEditManager::ObjectEntities e;
        e.objectId = objectId;
        e.vertexIds = vertexIds;
        entities.push_back(std::move(e));
    }
    const RDEntity& pressed = pressedEntity_;
    manager().moveStart(entities, pressed.objectId, pressed.type != VertexPart ? 1 : 0, pressed.partId,
                        pressPosition_);
}

void DEOperationInteractiveEdit::removeSlotSymbol(SnapSymbolSlot& slot) {
    if (slot.tempSymbolId == -1) return;
    const int id = slot.tempSymbolId;
    slot.tempSymbolId = -1;
    manager().deleteTempSymbol(id);
}

void DEOperationInteractiveEdit::updateSnapSymbols(const RDEntity& dragged) {
    const SnapManager& snapManager = advisor().getSnapManager();
    const qnvec::Vector<SnapResult>& results = snapManager.getSnapResult();
    const DVec2 s = snapManager.getSnappedPos();
    if (results.size() > 2)
        QN_THROW("Tavrel_assertion_failure", "Results", static_cast<int>(results.size()),
                 "more than two snap results for the temporary symbols");
    for (const SnapResult& r : results)
        if (r.constraint != SnapOnSource && r.constraint != SnapSourceOnCurve && r.constraint != SnapTangent)
            QN_THROW("Tavrel_assertion_failure", "Constraint", static_cast<int>(r.constraint),
                     "a snap relation without a temporary symbol");
    // The results are copied: the manager calls below may reach the client.
    const qnvec::Vector<SnapResult> found(results.begin(), results.end());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const SnapResult& r = found[i];
        SnapSymbolSlot& slot = snapSymbolSlots_[i];
        int type;
        RDEntity target;
        DVec2 targetPosition;
        if (r.source == SnapSourceVertex && r.vertex != nullptr) {
            type = Coincident;
            target = {r.vertex->getObject().getObjectID(), r.vertex->getEntityId(), VertexPart};
            targetPosition = r.vertex->getCoord();
        } else if (r.source == SnapSourceEdge && r.edge != nullptr) {
            type = r.constraint == SnapTangent ? Tangent : Coincident;
            target = {r.edge->getObject().getObjectID(), r.edge->getEntityId(), EdgePart};
            targetPosition = s;
        } else {
            removeSlotSymbol(slot);
            continue;
        }
        if (slot.tempSymbolId != -1 && slot.constraintType == type && slot.dragged == dragged &&
            slot.target == target)
            continue;
        removeSlotSymbol(slot);
        const DEEntity* targetEntity = manager().getEntity(target);
        const DEEntity* draggedEntity = manager().getEntity(dragged);
        if (targetEntity == nullptr || draggedEntity == nullptr || !isSelectable(*targetEntity) ||
            !isSelectable(*draggedEntity))
            continue;
        slot.constraintType = type;
        slot.dragged = dragged;
        slot.target = target;
        if (dragged.objectId == target.objectId) continue;
        const qnvec::Vector<DrawEditManager::EntitySelection> selections = {selectionOf(dragged, s),
                                                                             selectionOf(target, targetPosition)};
        const int id = manager().createTempSymbol(static_cast<DEConstraintType>(type), selections);
        slot.tempSymbolId = id;
        if (id != -1) manager().computeSymbolProperties(id, 0, s.x + 0.05, s.y + 0.05);
    }
    for (std::size_t i = found.size(); i < snapSymbolSlots_.size(); ++i) removeSlotSymbol(snapSymbolSlots_[i]);
}

void DEOperationInteractiveEdit::releaseSnapSymbols() {
    for (const SnapSymbolSlot& slot : snapSymbolSlots_) {
        if (slot.tempSymbolId == -1 || !manager().symbolExists(slot.tempSymbolId)) continue;
        manager().getSymbolDataFromId(slot.tempSymbolId).markStyle(NotPickable | NotDraggable, false);
    }
}
