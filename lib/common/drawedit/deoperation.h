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

// The pointer state of a box selection, as the client passes it through.
struct TVDRAWEDIT_API DEMouseState {};

// The current operation of a DrawEditManager, at most one at a time; deleted through this base.
class TVDRAWEDIT_API DEOperation {
public:
    DEOperation(const DEOperation&) = delete;
    DEOperation& operator=(const DEOperation&) = delete;
    virtual ~DEOperation();

    virtual void activate() = 0;
    virtual void deactivate() = 0;
    // True when the event performed a drag step.
    virtual bool handleEntityEvent(const DEEntityEvent& event) = 0;
    virtual void boxSelect(const DEMouseState& mouse, const qnvec::Vector<int>& symbolIds,
                           const qnvec::Vector<RDEntity>& parts, bool select) = 0;
    virtual void runSketchAction(int action, int argument) = 0;
    virtual bool isHoverable(const DEEntity& entity) = 0;
    virtual bool isSelectable(const DEEntity& entity) = 0;

    // Whether markSiblings may mark this sibling with this marking.
    bool maySiblingBeMarked(const RDEntity& sibling, DEEntityMarking marking);

    DEOperationMode getMode() const { return mode_; }

protected:
    DEOperation(DrawEditManager& manager, DESelectionState& selectionState, const DEOperationInput& input,
                DEOperationMode mode);

    DrawEditManager& manager() const { return *manager_; }
    IDEOperationAdvisor& advisor() const { return *advisor_; }
    DESelectionState& selectionState() const { return *selectionState_; }

private:
    DrawEditManager* manager_;
    IDEOperationAdvisor* advisor_;
    DESelectionState* selectionState_;
    DEOperationMode mode_;
};

// A new operation of mode (0 to 3) for manager. The operation classes come with the editing,
// symbol and fillet operations; until then every mode throws "Internal_geometry_error".
std::unique_ptr<DEOperation> createDEOperation(DEOperationMode mode, DrawEditManager& manager,
                                               DESelectionState& selectionState, const DEOperationInput& input);
