// DEOperationSelWidgetInput: hover, click and box selection and the requests of a selection
// widget.
#include "deoperationselwidgetinput.h"

#include "deoperationsteps.h"
#include "draweditmanager.h"
#include "ideoperationadvisor.h"

namespace steps = deoperationsteps;

// Turns entity events, box selections and sketch actions into selection marks and advisor
// requests, without ever starting a drag. Hovering, clicking and reporting run through the shared
// step functions, which get this operation passed in and call back its isHoverable. The operation
// keeps no state of its own: what is selected lives in the selection state and in the entities'
// marks.
DEOperationSelWidgetInput::DEOperationSelWidgetInput(DrawEditManager& manager, DESelectionState& selectionState,
                                                     const DEOperationInput& input)
    : DEOperation(manager, selectionState, input, SelWidgetInput) {}

void DEOperationSelWidgetInput::activate() { advisor().setCursor(2); }

void DEOperationSelWidgetInput::deactivate() {}

bool DEOperationSelWidgetInput::handleEntityEvent(const DEEntityEvent& event) {
    switch (static_cast<DEEntityEventType>(event.type)) {
    case DEEntityEventType::Hovered:
        // The last argument adds the HoverGroup marks; for the click below it is false, so earlier
        // selections stay and clicks accumulate.
        steps::hover(*this, manager(), advisor(), event, true);
        break;
    case DEEntityEventType::Selected:
        steps::click(*this, manager(), advisor(), event, false);
        break;
    case DEEntityEventType::RightClicked:
        // With false a symbol is reported by its own object id, not by its feature's.
        advisor().handleRequest(steps::entityRequest(manager(), event, 1, false));
        break;
    default:
        break;
    }
    return false;
}

void DEOperationSelWidgetInput::boxSelect(const DEMouseState&, const qnvec::Vector<int>& symbolIds,
                                          const qnvec::Vector<RDEntity>& parts, bool select) {
    markBoxSelection(symbolIds, parts, select);
}

void DEOperationSelWidgetInput::runSketchAction(int action, int) {
    if (action == SelectAll || action == DeselectAll) {
        selectAllOrNone(action);
    } else if (action == ReportSelection) {
        steps::reportSelectedParts(manager(), selectionState(), advisor());
    }
}

bool DEOperationSelWidgetInput::isHoverable(const DEEntity& entity) { return steps::isHoverable(manager(), entity); }

// Only the filter decides here; the NotPickable mark is tested separately in steps::click.
bool DEOperationSelWidgetInput::isSelectable(const DEEntity& entity) {
    return manager().isAllowedBySelectionFilter(entity);
}
