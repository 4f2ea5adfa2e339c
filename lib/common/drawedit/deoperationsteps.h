// The event steps that the operations share: hovering, the selecting click with its siblings,
// the entity requests and the selected parts and symbols.
#pragma once

#include <map>
#include <set>
#include <utility>

#include "deoperation.h"
#include "ideoperationadvisor.h"
#include "qnvecalloc.h"

namespace deoperationsteps {

inline constexpr unsigned ToggleModifier = 2;
inline constexpr unsigned SiblingModifier = 4;

// Not NotPickable or draggable, and accepted by the selection filter.
bool isHoverable(const DrawEditManager& manager, const DEEntity& entity);

// Whether a vertex or edge part, or a symbol part, acts together with its siblings.
bool actsWithSiblings(const DEEntity& entity, unsigned modifiers);

// clearHover, then the hover marks of the event's entity when it exists and the operation lets
// it be hovered: Hovered, HoverGroup when group is set, and the sibling marks; then
// requestRedraw (false).
void hover(DEOperation& operation, DrawEditManager& manager, IDEOperationAdvisor& advisor,
           const DEEntityEvent& event, bool group);

// The selecting click of the event: with replace the selection is cleared first and the
// entity selected, otherwise the entity's selection toggles; only an entity that exists, is
// pickable and passes the selection filter is marked, at the click position, and unless the
// single-selection filter is on its siblings with it when it acts with them. Then clearHover,
// selectionChanged and requestRedraw (false).
void click(DEOperation& operation, DrawEditManager& manager, IDEOperationAdvisor& advisor,
           const DEEntityEvent& event, bool replace);

// The request of a double (kind 0) or right click (kind 1) for the event's entity; with
// featureOfSymbol, a symbol's object id is replaced by its feature's.
DEAdvisorEntityRequest entityRequest(DrawEditManager& manager, const DEEntityEvent& event, int kind,
                                     bool featureOfSymbol);

// The selected vertex and edge parts that exist, per parent object, in selection order.
void collectSelectedParts(const DrawEditManager& manager, const DESelectionState& selection,
                          std::map<int, qnvec::Vector<int>>& edgeIdsByObject,
                          std::map<int, qnvec::Vector<int>>& vertexIdsByObject);

// The feature and index of every selected symbol part that exists, for a delete request.
void collectSelectedSymbolFeatures(DrawEditManager& manager, const DESelectionState& selection,
                                   std::set<std::pair<int, int>>& features);

// Sends the selected vertex and edge parts as request kind 4.
void reportSelectedParts(const DrawEditManager& manager, const DESelectionState& selection,
                         IDEOperationAdvisor& advisor);

}  // namespace deoperationsteps
