// DEOperation's base part (the hover, selection and sibling steps that every operation shares)
// and the creation of operations by mode.
#include "deoperation.h"

#include <algorithm>

#include "deoperationcreatecgsymbol.h"
#include "deoperationfillet.h"
#include "deoperationinteractiveedit.h"
#include "deoperationselwidgetinput.h"
#include "derenderobject.h"
#include "desymboldata.h"
#include "desymbolpart.h"
#include "draweditmanager.h"
#include "draweditmanagerimpl.h"
#include "exception.h"
#include "ideoperationadvisor.h"

namespace {

// Calls f with every entity of the selection walk: each existing object's vertices, then its
// edges, then each symbol's present parts, symbols by ascending id.
template <class F> void forEachWalkEntity(const DrawEditManager& manager, F&& f) {
    // The walk filters nothing by marking or type; callers do that with passesSelectionWalk. The
    // casts to DEEntity let one callable take vertices, edges and symbol parts alike.
    for (const DERenderObject& object : manager.getExistingObjects()) {
        for (int i = 0; i < object.getNumberOfDrawVertices(); ++i) f(static_cast<const DEEntity&>(object.getDrawVertex(i)));
        for (int i = 0; i < object.getNumberOfDrawEdges(); ++i) f(static_cast<const DEEntity&>(object.getDrawEdge(i)));
    }
    for (int id : manager.getSymbolIds()) {
        const DESymbolData& symbol = manager.getSymbolDataFromId(id);
        // Part indexes may have gaps, so hasPart is asked before getPart.
        for (int i = 0; i < symbol.getNumberOfParts(); ++i)
            if (symbol.hasPart(i)) f(static_cast<const DEEntity&>(symbol.getPart(i)));
    }
}

}  // namespace

// Keeps plain pointers to the manager, the advisor and the selection state and owns none of them.
// The input record itself is not kept.
DEOperation::DEOperation(DrawEditManager& manager, DESelectionState& selectionState, const DEOperationInput& input,
                         DEOperationMode mode)
    : manager_(&manager), advisor_(input.advisor), selectionState_(&selectionState), mode_(mode) {
    if (advisor_ == nullptr) QN_THROW("Tavrel_assertion_failure", "an operation needs an advisor");
}

DEOperation::~DEOperation() = default;

bool DEOperation::maySiblingBeMarked(const RDEntity& sibling, DEEntityMarking marking) {
    const DEEntity* entity = manager().getEntity(sibling);
    switch (marking) {
    case Selected:
        if (entity == nullptr || !isSelectable(*entity)) return false;
        break;
    case Hovered:
        if (entity == nullptr || !isHoverable(*entity)) return false;
        break;
    case SiblingHovered:
    case SelectedSiblingHovered:
        if (entity == nullptr) return false;
        break;
    default:
        return true;
    }
    // The type must also be among the advisor's selectable ones: with a mask of 48 (vertices and
    // edges) an EdgePart (32) passes and a TextLabelPart (512) is refused.
    return sibling.type == None || (advisor().getSelectableEntityTypes() & sibling.type) != 0;
}

void DEOperation::clearHover() {
    while (!selectionState().getHovered().empty()) {
        // The reference is copied because unmarking alters the set it comes from. The set is read
        // afresh on each pass, and the loop ends only because clearing Hovered takes the entity
        // out of it.
        const RDEntity e = *selectionState().getHovered().begin();
        manager().markEntity(e, Hovered, false, true);
        manager().markEntity(e, HoverGroup, false, true);
        // A reference whose entity no longer exists still loses its own marks above; only the
        // sibling step is skipped.
        if (const DEEntity* entity = manager().getEntity(e)) {
            manager().markSiblings(*entity, SiblingHovered, false);
            manager().markSiblings(*entity, SelectedSiblingHovered, false);
            manager().markSiblings(*entity, HoverGroup, false);
        }
    }
}

void DEOperation::clearSelection() {
    while (!selectionState().getSelected().empty()) {
        // Same pattern as in clearHover: copy the front reference, then unmark it, which must
        // remove it from the list for the loop to end.
        const RDEntity e = selectionState().getSelected().front().first;
        manager().markEntity(e, Selected, false, true);
        const DEEntity* entity = manager().getEntity(e);
        // Vertices and edges are deselected one by one, and their siblings keep their Selected
        // mark until their own turn.
        if (entity != nullptr && (entity->getEntityType() & DESymbolPartTypes) != 0)
            manager().markSiblings(*entity, Selected, false);
    }
}

// The marking and type tests run before the virtual isSelectable. Deselecting walks use this
// filter too, so they leave a suppressed entity's Selected mark as it is.
bool DEOperation::passesSelectionWalk(const DEEntity& entity, int mask) {
    if ((entity.getMarking() & Suppressed) != 0) return false;
    const int type = entity.getEntityType();
    if (type != None && (type & mask) == 0) return false;
    return isSelectable(entity);
}

void DEOperation::markAllSelectable(int action) { markAllSelectable(action, advisor().getSelectableEntityTypes()); }

void DEOperation::markAllSelectable(int action, int mask) {
    // The references are gathered first: the listeners that markEntity notifies may read the
    // sketch, and every mark looks its entity up again.
    qnvec::Vector<RDEntity> taken;
    forEachWalkEntity(manager(), [&](const DEEntity& e) {
        if (passesSelectionWalk(e, mask)) taken.push_back(e.getRDEntity());
    });
    // Any action other than SelectAll clears the mark.
    for (const RDEntity& r : taken) manager().markEntity(r, Selected, action == SelectAll, true);
}

void DEOperation::markBoxSelection(const qnvec::Vector<int>& symbolIds, const qnvec::Vector<RDEntity>& parts,
                                   bool select) {
    const int mask = advisor().getSelectableEntityTypes();
    const bool symbolsAllowed = (mask & DESymbolPartTypes) != 0;
    const bool geometryAllowed = (mask & DESketchGeometryTypes) != 0;
    clearHover();
    qnvec::Vector<RDEntity> taken;
    // The sketch's walk order decides the order of marking, not the order of the lists, and an
    // entry listed twice is still marked once.
    forEachWalkEntity(manager(), [&](const DEEntity& e) {
        if (!passesSelectionWalk(e, mask)) return;
        const RDEntity r = e.getRDEntity();
        if ((e.getEntityType() & DESketchPartTypes) != 0) {
            if (geometryAllowed && std::find(parts.begin(), parts.end(), r) != parts.end()) taken.push_back(r);
        } else if (symbolsAllowed && (e.getEntityType() & DEPartTypes) != 0) {
            // The cast is valid because the type bit shows a part, and vertices and edges went to
            // the branch above.
            const DEObject& owner = static_cast<const DEPart&>(e).getParent();
            // The owner's type is checked along with its id, so an object of another kind with an
            // equal id does not match.
            if (owner.getEntityType() == CgSymbolObject &&
                std::find(symbolIds.begin(), symbolIds.end(), owner.getEntityId()) != symbolIds.end())
                taken.push_back(r);
        }
    });
    // Marking waits until the walk is over, as in markAllSelectable. selectionChanged follows even
    // when nothing was taken.
    for (const RDEntity& r : taken) manager().markEntity(r, Selected, select, true);
    advisor().selectionChanged(manager());
}

void DEOperation::selectAllOrNone(int action) {
    const int mask = advisor().getSelectableEntityTypes();
    if (action == SelectAll && manager().isSelectionFilterSingle()) {
        const int n = manager().getNumExistingObjects();
        // These early returns come before any clearing, so the present hover and selection survive
        // and the advisor is not called.
        if (n > 1) return;
        if (n == 1) {
            const DERenderObject& object = *manager().getExistingObjects().begin();
            // Only selectable kinds count: with mask 32 (edges), an object with two vertices and
            // one edge goes on, while mask 16 (vertices) returns here.
            if ((mask & VertexPart) != 0 && object.getNumberOfDrawVertices() > 1) return;
            if ((mask & EdgePart) != 0 && object.getNumberOfDrawEdges() > 1) return;
        }
    }
    clearHover();
    // Clearing first also deselects what the walk would pass over, such as suppressed entities or
    // types outside the mask.
    clearSelection();
    markAllSelectable(action, mask);
    advisor().selectionChanged(manager());
    advisor().requestRedraw(false);
}

// The operation is only constructed here; calling activate is left to the caller. A null advisor
// makes the construction throw.
std::unique_ptr<DEOperation> createDEOperation(DEOperationMode mode, DrawEditManager& manager,
                                               DESelectionState& selectionState, const DEOperationInput& input) {
    switch (mode) {
    case InteractiveEdit:
        return std::make_unique<DEOperationInteractiveEdit>(manager, selectionState, input);
    case CreateCGSymbol:
        return std::make_unique<DEOperationCreateCGSymbol>(manager, selectionState, input);
    case SelWidgetInput:
        return std::make_unique<DEOperationSelWidgetInput>(manager, selectionState, input);
    case Fillet:
        return std::make_unique<DEOperationFillet>(manager, selectionState, input);
    default:
        QN_THROW("Internal_geometry_error", "Mode", static_cast<int>(mode), "this operation is not available");
    }
}
