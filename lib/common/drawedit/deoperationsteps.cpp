// The event steps that the operations share.
#include "deoperationsteps.h"

#include "deselectionstate.h"
#include "draweditmanager.h"

namespace deoperationsteps {

// Carries out hover, click and request steps for whichever operation passes itself in. Marks are
// set through the manager, whose listeners may change the sketch, so an entity pointer is looked
// up again after each marking before it is used further. The advisor is told last, once the marks
// are final. The collecting functions read the selection state and skip entries whose entity the
// manager no longer finds.
bool isHoverable(const DrawEditManager& manager, const DEEntity& entity) {
    return ((entity.getMarking() & NotPickable) == 0 || entity.isDraggable()) &&
           manager.isAllowedBySelectionFilter(entity);
}

// Symbol parts do so whatever the modifiers are; vertices and edges need the bit SiblingModifier
// (4). Modifiers 6 (4 + 2) therefore include the siblings of an edge, while 2 alone does not.
bool actsWithSiblings(const DEEntity& entity, unsigned modifiers) {
    const int type = entity.getEntityType();
    return (type & DESymbolPartTypes) != 0 || ((type & DESketchPartTypes) != 0 && (modifiers & SiblingModifier) != 0);
}

void hover(DEOperation& operation, DrawEditManager& manager, IDEOperationAdvisor& advisor,
           const DEEntityEvent& event, bool group) {
    // The old marks go first, so an event over nothing, or over an entity that may not be hovered,
    // still ends the previous hover.
    operation.clearHover();
    const RDEntity& r = event.entity;
    const DEEntity* entity = r.type != None ? manager.getEntity(r) : nullptr;
    if (entity != nullptr && operation.isHoverable(*entity)) {
        manager.markEntity(r, Hovered, true, true);
        if (group) manager.markEntity(r, HoverGroup, true, true);
        // The listeners that the marks notify may have changed the sketch: look it up again.
        entity = manager.getEntity(r);
        if (entity != nullptr && actsWithSiblings(*entity, event.modifiers)) {
            // Siblings get a different mark when the hovered entity is selected; its own marking
            // is read after the fresh lookup, so it reflects what the listeners left.
            const bool selected = (entity->getMarking() & Selected) != 0;
            manager.markSiblings(*entity, selected ? SelectedSiblingHovered : SiblingHovered, true);
            entity = manager.getEntity(r);
            if (group && entity != nullptr) manager.markSiblings(*entity, HoverGroup, true);
        }
    }
    advisor.requestRedraw(false);
}

void click(DEOperation& operation, DrawEditManager& manager, IDEOperationAdvisor& advisor,
           const DEEntityEvent& event, bool replace) {
    // Clearing comes before the lookup, so the pointer and the marking read below are those after
    // the clearing. If no entity is found, a replacing click just leaves the selection cleared.
    if (replace) operation.clearSelection();
    const RDEntity& r = event.entity;
    const DEEntity* entity = manager.getEntity(r);
    if (entity != nullptr && (entity->getMarking() & NotPickable) == 0 && manager.isAllowedBySelectionFilter(*entity)) {
        // The new state is taken before the mark changes and is reused for the siblings. They
        // follow the clicked entity instead of toggling one by one: clicking an unselected part
        // selects its siblings too, including those that were selected already.
        const bool on = replace || (entity->getMarking() & Selected) == 0;
        manager.markEntity(r, Selected, on, event.position);
        // The listeners that the mark notifies may have changed the sketch: look it up again.
        entity = manager.isSelectionFilterSingle() ? nullptr : manager.getEntity(r);
        if (entity != nullptr && actsWithSiblings(*entity, event.modifiers)) manager.markSiblings(*entity, Selected, on);
    }
    // This tail runs even when nothing was marked, so the advisor hears of a click that only
    // cleared the selection.
    operation.clearHover();
    advisor.selectionChanged(manager);
    advisor.requestRedraw(false);
}

DEAdvisorEntityRequest entityRequest(DrawEditManager& manager, const DEEntityEvent& event, int kind,
                                     bool featureOfSymbol) {
    DEAdvisorEntityRequest request;
    request.kind = kind;
    const DEEntity* entity = manager.getEntity(event.entity);
    // For an entity that does not exist the request carries only its kind, the other fields
    // keeping their defaults.
    if (entity == nullptr) return request;
    const RDEntity r = entity->getRDEntity();
    const int type = entity->getEntityType();
    request.objectId = r.objectId;
    request.partId = (type & DEPartTypes) != 0 ? r.partId : -1;
    request.isSymbol = type == CgSymbolObject || (type & DESymbolPartTypes) != 0;
    // Must follow the two assignments above: it needs isSymbol and overwrites the object id. Only
    // the first value of the pair is used here; the delete request keeps both.
    if (featureOfSymbol && request.isSymbol) request.objectId = manager.getFeatureForSymbolId(r.objectId).first;
    return request;
}

void collectSelectedParts(const DrawEditManager& manager, const DESelectionState& selection,
                          std::map<int, qnvec::Vector<int>>& edgeIdsByObject,
                          std::map<int, qnvec::Vector<int>>& vertexIdsByObject) {
    for (const auto& [r, click] : selection.getSelected()) {
        (void)click;
        // The type test leaves just vertices and edges, so whatever is not an EdgePart below is a
        // vertex. Selecting edge 7, vertex 2 and edge 5 of object 3 gives edges 3: 7, 5 and
        // vertices 3: 2.
        if ((r.type & DESketchPartTypes) == 0 || manager.getEntity(r) == nullptr) continue;
        (r.type == EdgePart ? edgeIdsByObject : vertexIdsByObject)[r.objectId].push_back(r.partId);
    }
}

void collectSelectedSymbolFeatures(DrawEditManager& manager, const DESelectionState& selection,
                                   std::set<std::pair<int, int>>& features) {
    for (const auto& [r, click] : selection.getSelected()) {
        (void)click;
        if ((r.type & DESymbolPartTypes) == 0 || manager.getEntity(r) == nullptr) continue;
        // Several selected parts of one symbol yield the same pair, which the set keeps once.
        features.insert(manager.getFeatureForSymbolId(r.objectId));
    }
}

void reportSelectedParts(const DrawEditManager& manager, const DESelectionState& selection,
                         IDEOperationAdvisor& advisor) {
    DEAdvisorSelectionRequest request;
    request.kind = 4;
    // With no part selected both maps stay empty and the request is still sent.
    collectSelectedParts(manager, selection, request.edgeIdsByObject, request.vertexIdsByObject);
    advisor.handleRequest(request);
}

}  // namespace deoperationsteps
