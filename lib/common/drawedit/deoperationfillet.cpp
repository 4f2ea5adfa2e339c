// DEOperationFillet: corner collection, the radius from the pointer, the fillet computation with
// radius limitation, the preview and the fillet request.
#include "deoperationfillet.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "deedge.h"
#include "deoperationsteps.h"
#include "derenderobject.h"
#include "deselectionstate.h"
#include "exception.h"
#include "ideoperationadvisor.h"
#include "newtcalcsketchfillet.h"

using qnvec::DVec2;
namespace steps = deoperationsteps;

namespace {

// The event carries its type as a plain int. Being constexpr, this conversion can be used in the
// case labels of handleEntityEvent.
constexpr int eventType(DEEntityEventType t) { return static_cast<int>(t); }

// The unit direction away from the corner along an edge that starts (+1) or ends (-1) there.
DVec2 awayDirection(const DEEdge& edge, int orientation) {
    DVec2 p, d;
    // The edge's own direction runs from parameter 0 to 1. At its end it points into the corner,
    // so multiplying by -1 turns it back along the edge.
    edge.evalPosDir(orientation > 0 ? 0.0 : 1.0, p, d);
    return d * orientation;
}

// The side of the first edge on which the fillet lies, relative to the edge's orientation: +1
// when the second direction turns left of the first (or not at all).
bool secondTurnsLeft(const DVec2& corner, const DVec2& first, const DVec2& second) {
    return (corner + second).inHalfPlane(corner, corner + first);
}

}  // namespace

DEOperationFillet::DEOperationFillet(DrawEditManager& manager, DESelectionState& selectionState,
                                     const DEOperationInput& input)
    : DEOperation(manager, selectionState, input, Fillet) {}

DEOperationFillet::~DEOperationFillet() = default;

void DEOperationFillet::activate() {
    // Refused entities are gathered first, since unmarking them changes the selection being walked
    // through.
    qnvec::Vector<RDEntity> refused;
    for (const auto& [rd, click] : selectionState().getSelected()) {
        const DEEntity* e = manager().getEntity(rd);
        if (e != nullptr && !isSelectable(*e)) refused.push_back(rd);
    }
    for (const RDEntity& rd : refused) manager().markEntity(rd, Selected, false, true);
    advisor().selectionChanged(manager());
    advisor().setCursor(2);
}

void DEOperationFillet::deactivate() { status_ = 0; }

// status_ carries the gesture: 0 is idle, 1 a press on a usable corner, 2 a running drag. The
// result is true only when a move produced a preview step.
bool DEOperationFillet::handleEntityEvent(const DEEntityEvent& event) {
    bool dragStep = false;
    switch (event.type) {
    case eventType(DEEntityEventType::Hovered):
        steps::hover(*this, manager(), advisor(), event, true);
        break;
    case eventType(DEEntityEventType::Selected):
        steps::click(*this, manager(), advisor(), event, false);
        break;
    case eventType(DEEntityEventType::Pressed): {
        if (event.entity.type == None) break;
        const DEEntity* e = manager().getEntity(event.entity);
        if (e == nullptr || !isHoverable(*e)) {
            status_ = 0;
        } else if (canStartFillet(event.entity) == 2) {
            // The press only remembers vertex and position. The corners are collected once the
            // pointer moves, so a simple click never starts a fillet.
            pressedVertex_ = event.entity;
            pressPosition_ = event.position;
            advisor().setMouseCapture(true);
            status_ = 1;
        } else {
            advisor().setCursor(2);
            status_ = 0;
        }
        break;
    }
    case eventType(DEEntityEventType::Moved):
        if (status_ == 1) {
            // Without real movement the gesture stays a press, and the following release requests
            // no fillet.
            if (event.position.x == pressPosition_.x && event.position.y == pressPosition_.y) break;
            const int sketchStatus = manager().getSketchStatus();
            if (sketchStatus == 2) {
                DEAdvisorRequest request;
                request.kind = 5;
                advisor().handleRequest(request);
                status_ = 0;
            } else if (sketchStatus == 0 || canStartFillet(pressedVertex_) == 0) {
                status_ = 0;
            } else {
                // The corners are fixed once per drag and must exist before the first previewStep,
                // which computes over them.
                collectCorners();
                clearHover();
                status_ = 2;
                dragStep = previewStep(event.position);
            }
        } else if (status_ == 2) {
            dragStep = previewStep(event.position);
        }
        break;
    case eventType(DEEntityEventType::Released):
        // Must run before pressedVertex_ is reset, because the request includes the pressed
        // vertex.
        if (status_ == 2) onReleased();
        pressedVertex_ = RDEntity{};
        advisor().setMouseCapture(false);
        status_ = 0;
        break;
    case eventType(DEEntityEventType::DoubleClicked): {
        // Only symbols answer a double click here.
        const DEAdvisorEntityRequest request = steps::entityRequest(manager(), event, 0, true);
        if (request.isSymbol) advisor().handleRequest(request);
        break;
    }
    default:
        break;
    }
    updateCursor();
    return dragStep;
}

void DEOperationFillet::boxSelect(const DEMouseState&, const qnvec::Vector<int>& symbolIds,
                                  const qnvec::Vector<RDEntity>& parts, bool select) {
    markBoxSelection(symbolIds, parts, select);
}

void DEOperationFillet::runSketchAction(int action, int) {
    if (action == SelectAll || action == DeselectAll) selectAllOrNone(action);
}

bool DEOperationFillet::isHoverable(const DEEntity& entity) {
    // Symbols and their parts can be hovered although the filter does not admit them for
    // selection, provided they are pickable or draggable.
    if (!entity.isPickable() && !entity.isDraggable()) return false;
    if (manager().isAllowedBySelectionFilter(entity)) return true;
    const int type = entity.getEntityType();
    return type == CgSymbolObject || (type & DESymbolPartTypes) != 0;
}

bool DEOperationFillet::isSelectable(const DEEntity& entity) { return manager().isAllowedBySelectionFilter(entity); }

// Returns 0 or 2, never 1. The 2 equals the dragging value of status_, which lets updateCursor
// treat both numbers alike. A single selected entity that the manager no longer finds rules out
// the whole fillet.
int DEOperationFillet::canStartFillet(const RDEntity& rd) const {
    if (rd.type != VertexPart) return 0;
    const auto* vertex = dynamic_cast<const DEVertex*>(manager().getEntity(rd));
    if (vertex == nullptr || vertex->getAdjEdges().size() != 2) return 0;
    for (const auto& [selected, click] : selectionState().getSelected())
        if (manager().getEntity(selected) == nullptr) return 0;
    return 2;
}

void DEOperationFillet::collectCorners() {
    corners_.clear();
    // The pressed vertex goes first and is skipped in the loop, so it is not filleted twice when
    // it is also selected.
    addCorner(manager().convertRendererPickDataToDrawEditManagerData({pressedVertex_, DESelectionState::ClickData{}}));
    for (const auto& pick : selectionState().getSelected())
        if (!(pick.first == pressedVertex_) && pick.first.type == VertexPart)
            addCorner(manager().convertRendererPickDataToDrawEditManagerData(pick));
    // Every drag starts from nothing: a radius left from an earlier drag would limit this one.
    radius_ = 0.0;
    // These arrays run parallel to corners_ by index, so they are sized only after the last corner
    // has been added. The zeros stand until a corner has had a successful computation.
    cornerRadius_.assign(corners_.size(), 0.0);
    firstParam_.assign(corners_.size(), 0.0);
    secondParam_.assign(corners_.size(), 0.0);
}

void DEOperationFillet::addCorner(const DrawEditManager::EntitySelection& vertex) {
    FilletCorner corner;
    corner.vertex = vertex;
    ResolvedCorner resolved;
    // Vertices without exactly two resolvable edges are dropped silently; the other corners still
    // take part.
    if (resolve(corner, resolved)) corners_.push_back(corner);
}

// Fills the corner's edge ids and orientations and looks up the entities anew. The pointers in out
// are set only on success, so a null out.vertex marks a corner that later steps must skip.
bool DEOperationFillet::resolve(FilletCorner& corner, ResolvedCorner& out) const {
    out = ResolvedCorner{};
    const auto* vertex = dynamic_cast<const DEVertex*>(manager().getEntity(corner.vertex));
    if (vertex == nullptr || vertex->getAdjEdges().size() != 2) return false;
    const int objectId = corner.vertex.objectId;
    corner.firstEdge = {1, objectId, vertex->getAdjEdges()[0], {}};
    corner.secondEdge = {1, objectId, vertex->getAdjEdges()[1], {}};
    const auto* first = dynamic_cast<const DEEdge*>(manager().getEntity(corner.firstEdge));
    const auto* second = dynamic_cast<const DEEdge*>(manager().getEntity(corner.secondEdge));
    if (first == nullptr || second == nullptr) return false;
    const auto startsAtVertex = [&](const DEEdge& edge) {
        DVec2 start, end;
        edge.getStartEnd(start, end);
        // An edge that does not start at the vertex is taken to end there, giving orientation -1.
        return start.equal(vertex->getCoord());
    };
    corner.firstOrientation = startsAtVertex(*first) ? 1 : -1;
    corner.secondOrientation = startsAtVertex(*second) ? 1 : -1;
    out.vertex = vertex;
    out.first = first;
    out.second = second;
    out.firstDirection = awayDirection(*first, corner.firstOrientation);
    out.secondDirection = awayDirection(*second, corner.secondOrientation);
    return true;
}

double DEOperationFillet::radiusFromPosition(const RDEntity& vertex, const DVec2& p) {
    FilletCorner corner;
    corner.vertex = manager().convertRendererPickDataToDrawEditManagerData({vertex, DESelectionState::ClickData{}});
    ResolvedCorner c;
    if (!resolve(corner, c)) return std::numeric_limits<double>::quiet_NaN();
    const DVec2& v = c.vertex->getCoord();
    // Edges that continue straight have no bisector: the sum is zero and the result NaN.
    DVec2 bisector = c.firstDirection + c.secondDirection;
    bisector.normalize();
    DVec2 foot, q1, q2;
    // The foot on the bisector is the would-be arc centre, and its distance to an edge line is the
    // radius. For a corner at (0,0) with edges along +x and +y, pointer (3,5) gives foot (4,4), q1
    // (4,0) and radius 4.
    foot.orthoProjectionOntoLine(v, bisector, p);
    q1.orthoProjectionOntoLine(v, c.firstDirection, foot);
    q2.orthoProjectionOntoLine(v, c.secondDirection, foot);
    // If just one edge is straight, the distance is measured to that one, because the tangent line
    // of a curved edge only matches it near the corner.
    const DVec2& q = c.first->isStraight() || !c.second->isStraight() ? q1 : q2;
    return (q - foot).norm();
}

// Works in two passes: the first solves the corners one by one and trims their edges, the second
// accepts a corner once the trims from both ends are known. It also empties the preview arrays, so
// buildPreview has to follow it.
void DEOperationFillet::computeFillets(double radius) {
    vertexRadius_.clear();
    edgeInterval_.clear();
    centres_.clear();
    radii_.clear();
    firstTangentPoints_.clear();
    secondTangentPoints_.clear();
    resolved_.assign(corners_.size(), ResolvedCorner{});

    // The edge keeps the part beyond the tangent point: after it for an edge that starts at the
    // corner, before it otherwise.
    const auto trim = [&](const DrawEditManager::EntitySelection& edge, double t, int orientation) {
        const RDEntity rd = manager().convertDrawEditManagerDataToRendererPickData(edge);
        // An edge between two filleted corners has one shared interval. The first corner creates
        // it, say (0.3, 1), and the corner at the other end narrows it to (0.3, 0.8).
        auto it = edgeInterval_.find(rd);
        if (it == edgeInterval_.end())
            edgeInterval_.emplace(rd, orientation > 0 ? std::pair(t, 1.0) : std::pair(0.0, t));
        else if (orientation > 0)
            it->second.first = t;
        else
            it->second.second = t;
    };

    for (std::size_t i = 0; i < corners_.size(); ++i) {
        FilletCorner& corner = corners_[i];
        ResolvedCorner& c = resolved_[i];
        if (!resolve(corner, c)) continue;
        const DVec2& v = c.vertex->getCoord();
        const DVec2& dA = c.firstDirection;
        const DVec2& dB = c.secondDirection;
        // Rounding can push the product of two unit vectors slightly past 1, where acos would
        // return NaN; the clamp prevents that.
        const double angle = std::acos(std::clamp(dA * dB, -1.0, 1.0));
        // Edges that continue straight through the vertex enclose no corner, so there is no arc to
        // fit.
        if (std::numbers::pi / 2 - angle / 2 < 1e-10 || (dA + dB).norm() < 1e-10) continue;
        int firstSide = corner.firstOrientation;
        int secondSide = corner.secondOrientation;
        // Sides are relative to each edge's own orientation, and the arc lies on opposite sides of
        // the two edges. With both starting at the corner, directions (1,0) and (0,1) give side 1
        // for the first and -1 for the second.
        if (secondTurnsLeft(v, dA, dB))
            secondSide = -secondSide;
        else
            firstSide = -firstSide;

        NewtCalcSketchFillet solver(c.first, c.second, radius, radius * 1e-10, firstSide, secondSide);
        // The two unknowns are the tangent points' parameters on the edges, kept within 0 to 1 and
        // started in the middle.
        NLSQVector lower(2), upper(2), x(2);
        upper[0] = upper[1] = 1.0;
        x[0] = x[1] = 0.5;
        double residualNorm = 0.0;
        solver.iterate(lower, upper, solver.getResTol(), 20, x, residualNorm);
        // The negated form also rejects a NaN residual. A rejected corner gets no radius and does
        // not trim its edges.
        if (!(residualNorm <= solver.getResTol())) continue;
        vertexRadius_[c.vertex->getRDEntity()] = radius;
        trim(corner.firstEdge, x[0], corner.firstOrientation);
        trim(corner.secondEdge, x[1], corner.secondOrientation);
    }

    // Runs after all corners have been solved, since a later corner may still have trimmed an edge
    // shared with an earlier one.
    for (std::size_t i = 0; i < corners_.size(); ++i) {
        const FilletCorner& corner = corners_[i];
        if (resolved_[i].vertex == nullptr) continue;
        const auto first = edgeInterval_.find(manager().convertDrawEditManagerDataToRendererPickData(corner.firstEdge));
        const auto second =
            edgeInterval_.find(manager().convertDrawEditManagerDataToRendererPickData(corner.secondEdge));
        const auto found = vertexRadius_.find(resolved_[i].vertex->getRDEntity());
        if (first == edgeInterval_.end() || second == edgeInterval_.end() || found == vertexRadius_.end()) continue;
        // Fillets at both ends of an edge whose tangent points cross fail together.
        if (first->second.second < first->second.first || second->second.second < second->second.first) continue;
        // Written on success only, so a failing corner keeps the values of the last radius that
        // worked in this drag. previewStep relies on this for its limit.
        cornerRadius_[i] = found->second;
        // The tangent point is the lower bound for an edge that starts at the corner and the upper
        // bound for one that ends there.
        firstParam_[i] = corner.firstOrientation > 0 ? first->second.first : first->second.second;
        secondParam_[i] = corner.secondOrientation > 0 ? second->second.first : second->second.second;
    }
}

bool DEOperationFillet::previewStep(const DVec2& pointer) {
    const double r = radiusFromPosition(pressedVertex_, pointer);
    // With no usable radius the step is abandoned, and the preview and radius_ stay as they were.
    if (!std::isfinite(r)) return false;
    radius_ = r;
    computeFillets(r);
    if (corners_.empty()) return true;

    double limited = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < corners_.size(); ++i)
        if (resolved_[i].vertex != nullptr) limited = std::min(limited, cornerRadius_[i]);
    if (!std::isfinite(limited)) return true;
    // Unlimited, the computation at the pointer's radius already stands.
    if (limited != r) computeFillets(limited);
    radius_ = limited;
    buildPreview();
    advisor().setFilletPreview(centres_, radii_, firstTangentPoints_, secondTangentPoints_);
    advisor().requestRedraw(false);
    return true;
}

void DEOperationFillet::buildPreview() {
    for (std::size_t i = 0; i < corners_.size(); ++i) {
        const ResolvedCorner& c = resolved_[i];
        if (c.vertex == nullptr) continue;
        int side = corners_[i].firstOrientation;
        // The same side rule as in computeFillets, so the drawn centre lies on the side for which
        // the tangent points were solved.
        if (!secondTurnsLeft(c.vertex->getCoord(), c.firstDirection, c.secondDirection)) side = -side;
        const double r = cornerRadius_[i];
        radii_.push_back(r);
        DVec2 p, t;
        c.first->evalPosDir(firstParam_[i], p, t);
        firstTangentPoints_.push_back(p);
        // (-t.y, t.x) is the left normal of the edge direction. Tangent point (4,0), direction
        // (1,0), side 1 and radius 4 give centre (4,4); for a reversed edge both normal and side
        // change sign, so the centre is the same.
        centres_.push_back(p + DVec2(-t.y, t.x) * (side * r));
        c.second->evalPosDir(secondParam_[i], p, t);
        secondTangentPoints_.push_back(p);
    }
}

void DEOperationFillet::onReleased() {
    DEAdvisorFilletRequest request;
    request.kind = 3;
    const auto partOf = [](const DEEntity& e) -> const DEPart& { return static_cast<const DEPart&>(e); };
    if (const DEEntity* pressed = manager().getEntity(pressedVertex_))
        if (!pressed->isSelected() && (pressed->getEntityType() & DESketchPartTypes) != 0)
            request.vertexIdsByObject[partOf(*pressed).getParent().getEntityId()].push_back(pressed->getEntityId());
    for (const auto& [rd, click] : selectionState().getSelected()) {
        const DEEntity* e = manager().getEntity(rd);
        // Besides missing entities this skips whatever is not a sketch part, which must happen
        // before partOf casts the entity.
        if (e == nullptr || (e->getEntityType() & DESketchPartTypes) == 0) continue;
        if (e->getEntityType() == EdgePart) QN_THROW("Should not happen!");
        request.vertexIdsByObject[partOf(*e).getParent().getEntityId()].push_back(e->getEntityId());
    }
    // The radius of the last successful preview step, already limited, and not the raw pointer
    // radius.
    request.radius = radius_;
    advisor().handleRequest(request);
    corners_.clear();
    manager().setSketchStatus(SketchStatus(0));
}

void DEOperationFillet::updateCursor() {
    if (status_ == 0 || manager().getSketchStatus() != 1) return;
    // After a press the corner is checked again, since selection or geometry may have changed;
    // during a drag status_ is 2 itself. Either way 2 selects cursor 10.
    const int state = status_ == 1 ? canStartFillet(pressedVertex_) : status_;
    advisor().setCursor(state == 2 ? 10 : 2);
}
