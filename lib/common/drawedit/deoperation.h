// DEOperation, the base of the sketch's interactive operations, the records the facade hands
// them (input, entity event, mouse state) and the function that creates an operation by mode.
#pragma once

#include <memory>

#include "deentity.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

class DESelectionState;
class DrawEditManager;
class IDEOperationAdvisor;

// Picks the operation class that DrawEditManager::activateOperation creates.
enum DEOperationMode : int { InteractiveEdit = 0, CreateCGSymbol = 1, SelWidgetInput = 2, Fillet = 3 };

// The sketch actions that the facade hands to the current operation; other values are refused.
enum DEDrawSketchAction : int { SelectAll = 2, DeselectAll = 3, DeleteSelection = 6, ReportSelection = 7 };

// What activateOperation gives the new operation; the operation copies what it needs.
struct TVDRAWEDIT_API DEOperationInput {
    // Not owned; the client keeps it alive while the operation exists.
    IDEOperationAdvisor* advisor = nullptr;
    // Read by the symbol operation only: 0 the type cgId, 1 a dimension, 2 a constraint whose
    // type is inferred from the picks.
    int createKind = 0;
    // A DEConstraintType value.
    int cgId = 0;
};

// One pointer or key event over the sketch.
struct TVDRAWEDIT_API DEEntityEvent {
    // A DEEntityEventType value.
    int type = 0;
    // The entity under the pointer; type None over empty space.
    RDEntity entity;
    // Sketch-plane coordinates.
    qnvec::DVec2 position;
    // Bit 2 the toggle modifier, bit 4 the sibling modifier; a KeyModifierMask event carries the
    // whole mask.
    unsigned int modifiers = 0;
};

// The pointer state of a box selection, as the client passes it through; the operations take
// the box's content from the symbol-id and part lists instead.
struct TVDRAWEDIT_API DEMouseState {};

// The current operation of a DrawEditManager, at most one at a time; deleted through this base.
// An operation reaches the sketch only through its manager and the client only through its
// advisor; both outlive it. Not thread-safe: every call comes on the client's thread.
class TVDRAWEDIT_API DEOperation {
public:
    DEOperation(const DEOperation&) = delete;
    DEOperation& operator=(const DEOperation&) = delete;
    virtual ~DEOperation();

    // The operation becomes live: right after construction and after each suspension.
    virtual void activate() = 0;
    // The operation is suspended or about to go; it drops pending interaction state.
    virtual void deactivate() = 0;
    // True when the event performed a drag step.
    virtual bool handleEntityEvent(const DEEntityEvent& event) = 0;
    // A rubber-band selection of the given symbols (by id) and sketch parts.
    virtual void boxSelect(const DEMouseState& mouse, const qnvec::Vector<int>& symbolIds,
                           const qnvec::Vector<RDEntity>& parts, bool select) = 0;
    // action is a DEDrawSketchAction value.
    virtual void runSketchAction(int action, int argument) = 0;
    // May the entity be highlighted and pressed in this operation.
    virtual bool isHoverable(const DEEntity& entity) = 0;
    // May the entity be selected in this operation.
    virtual bool isSelectable(const DEEntity& entity) = 0;

    // Whether markSiblings may mark this sibling with this marking: Selected needs an entity
    // that isSelectable accepts, Hovered one that isHoverable accepts, SiblingHovered and
    // SelectedSiblingHovered an existing one, and those four a type of None or one of the
    // advisor's selectable types. Every other marking passes without a question.
    bool maySiblingBeMarked(const RDEntity& sibling, DEEntityMarking marking);
    // Removes the Hovered and HoverGroup marks of every hovered entity and the sibling hover
    // marks around it, with notification. No call at all when nothing is hovered.
    void clearHover();
    // Deselects every selected entity, oldest first, with notification; the siblings of a symbol
    // part are deselected with it.
    void clearSelection();
    // Marks every selectable, unsuppressed entity of the advisor's selectable types Selected
    // (action 2) or not (action 3), with notification: the vertices, then the edges of each
    // existing object by id, then the parts of each symbol by ascending id.
    void markAllSelectable(int action);
    // The walk of a box selection: after clearHover, the listed vertex and edge parts (equal in
    // all three fields) and the parts of the listed symbols, as far as the advisor's selectable
    // types and isSelectable allow, are selected (select) or deselected; then selectionChanged.
    void markBoxSelection(const qnvec::Vector<int>& symbolIds, const qnvec::Vector<RDEntity>& parts, bool select);

    DEOperationMode getMode() const { return mode_; }

protected:
    // The advisor comes from input and must not be null ("Tavrel_assertion_failure").
    DEOperation(DrawEditManager& manager, DESelectionState& selectionState, const DEOperationInput& input,
                DEOperationMode mode);

    DrawEditManager& manager() const { return *manager_; }
    IDEOperationAdvisor& advisor() const { return *advisor_; }
    DESelectionState& selectionState() const { return *selectionState_; }

    // Select all (action 2) and deselect all (3) as every operation runs them: under the
    // single-selection filter, select all changes nothing when more than one entity could end
    // up selected; otherwise clearHover, clearSelection, markAllSelectable, then selectionChanged
    // and requestRedraw (false).
    void selectAllOrNone(int action);

private:
    void markAllSelectable(int action, int mask);
    // Whether a walk of select all or box select passes the entity.
    bool passesSelectionWalk(const DEEntity& entity, int mask);

    DrawEditManager* manager_;
    IDEOperationAdvisor* advisor_;
    DESelectionState* selectionState_;
    DEOperationMode mode_;
};

// A new operation of mode for manager: 0 the interactive edit, 1 the symbol creation, 2 the
// selection-widget input, 3 the fillet; another mode throws "Internal_geometry_error".
std::unique_ptr<DEOperation> createDEOperation(DEOperationMode mode, DrawEditManager& manager,
                                               DESelectionState& selectionState, const DEOperationInput& input);
