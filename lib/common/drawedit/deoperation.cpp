// DEOperation's base part and the creation of operations by mode.
#include "deoperation.h"

#include "exception.h"

DEOperation::DEOperation(DrawEditManager& manager, DESelectionState& selectionState, const DEOperationInput& input,
                         DEOperationMode mode)
    : manager_(&manager), advisor_(input.advisor), selectionState_(&selectionState), mode_(mode) {}

DEOperation::~DEOperation() = default;

bool DEOperation::maySiblingBeMarked(const RDEntity&, DEEntityMarking) {
    QN_THROW("Internal_geometry_error", "the sibling filter comes with the operations");
}

std::unique_ptr<DEOperation> createDEOperation(DEOperationMode mode, DrawEditManager&, DESelectionState&,
                                               const DEOperationInput&) {
    QN_THROW("Internal_geometry_error", "Mode", static_cast<int>(mode), "this operation is not available");
}
