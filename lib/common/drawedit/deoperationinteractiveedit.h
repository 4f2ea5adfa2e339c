// DEOperationInteractiveEdit, the default editing operation of a sketch: hover, click
// selection, vertex, edge and symbol-part drags with snapping, moves of the selection, and the
// requests for double and right clicks and the selection actions.
#pragma once

#include <array>
#include <map>

#include "deoperation.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvdrawedit_export.h"

// One temporary constraint symbol shown for one snap result of a vertex drag.
struct TVDRAWEDIT_API SnapSymbolSlot {
    // A DEConstraintType value: 407 coincidence or 409 tangency.
    int constraintType = 0;
    RDEntity dragged;
    RDEntity target;
    // -1 when no symbol is shown.
    int tempSymbolId = -1;
};

// The operation of mode 0. A press on a draggable entity arms a drag; the first move away from
// the press position starts it (a vertex, an edge, a symbol part, or a move of the selection
// when a selected part was pressed), as far as the sketch status allows: status 1 lets drags
// start, 0 drops them silently and 2 drops them with request kind 5. A release hands the
// changes to the advisor's sendChanges and sets the status to 0. deactivate ends a running drag
// or move without sending changes and removes the temporary symbols it shows. Throws
// "Tavrel_assertion_failure" when the snap manager reports more than two results or a relation
// other than 0, 1 and 2 during a vertex drag.
class TVDRAWEDIT_API DEOperationInteractiveEdit : public DEOperation {
public:
    // Drag states, also the drag kinds of dragKindOf.
    enum DragState : int { Idle = 0, Armed = 1, DragVertex = 2, DragEdge = 3, DragSymbolPart = 4, MoveSelection = 5 };

    DEOperationInteractiveEdit(DrawEditManager& manager, DESelectionState& selectionState,
                               const DEOperationInput& input);
    // Temporary symbols still shown are left to the manager.
    ~DEOperationInteractiveEdit() override;

    void activate() override;
    void deactivate() override;
    bool handleEntityEvent(const DEEntityEvent& event) override;
    void boxSelect(const DEMouseState& mouse, const qnvec::Vector<int>& symbolIds,
                   const qnvec::Vector<RDEntity>& parts, bool select) override;
    void runSketchAction(int action, int argument) override;
    bool isHoverable(const DEEntity& entity) override;
    bool isSelectable(const DEEntity& entity) override;

    int getDragState() const { return dragState_; }
    const std::array<SnapSymbolSlot, 2>& getSnapSymbolSlots() const { return snapSymbolSlots_; }

private:
    int dragKindOf(const RDEntity& entity) const;
    bool onMoved(const DEEntityEvent& event);
    void onReleased();
    void startDrag(int previous);
    void startMove();
    void updateSnapSymbols(const RDEntity& dragged);
    void releaseSnapSymbols();
    void removeSlotSymbol(SnapSymbolSlot& slot);
    void requestDeleteSelection();
    void setCursorForDrag();
    // Ends what runs without sending changes, as deactivate does.
    void abandon();

    RDEntity pressedEntity_;
    qnvec::DVec2 pressPosition_;
    int dragState_ = Idle;
    std::array<SnapSymbolSlot, 2> snapSymbolSlots_;
};
