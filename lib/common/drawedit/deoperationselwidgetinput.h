// DEOperationSelWidgetInput, the operation in force while a selection widget of the client
// takes its input from the sketch: hover, click selection, box selection, right clicks and
// the hand-over of the selected parts; nothing can be dragged.
#pragma once

#include "deoperation.h"
#include "tvdrawedit_export.h"

// The operation of mode 2. A click toggles the entity under the pointer; a right click sends
// request kind 1; sketch action 7 sends the selected vertices and edges as request kind 4.
// Every event reports false.
class TVDRAWEDIT_API DEOperationSelWidgetInput : public DEOperation {
public:
    DEOperationSelWidgetInput(DrawEditManager& manager, DESelectionState& selectionState,
                              const DEOperationInput& input);

    void activate() override;
    void deactivate() override;
    bool handleEntityEvent(const DEEntityEvent& event) override;
    void boxSelect(const DEMouseState& mouse, const qnvec::Vector<int>& symbolIds,
                   const qnvec::Vector<RDEntity>& parts, bool select) override;
    void runSketchAction(int action, int argument) override;
    bool isHoverable(const DEEntity& entity) override;
    bool isSelectable(const DEEntity& entity) override;
};
