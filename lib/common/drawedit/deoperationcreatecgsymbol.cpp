// The symbol creation operation: its events, the temporary symbol and its commit, and the rules
// that decide from the picks which entities take part and which symbol type they form.
#include "deoperationcreatecgsymbol.h"

#include <cmath>

#include "deedge.h"
#include "deoperationsteps.h"
#include "derenderobject.h"
#include "desymboldata.h"
#include "desymbolpart.h"
#include "deutil.h"
#include "exception.h"
#include "ideoperationadvisor.h"

namespace {

using Selection = DrawEditManager::EntitySelection;

// Cosine of 45 degrees, the dividing line between "roughly along" and "roughly across".
// inferConstraint compares it with the absolute cosine between two directions, so the sense in
// which an edge runs does not matter.
constexpr double c_invSqrt2 = 0.70710678118654752440;

// Compares identity and leaves the coordinate out, so a vertex reached from two different edges
// still counts as the same vertex.
bool sameEntity(const Selection& a, const Selection& b) {
    return a.kind == b.kind && a.objectId == b.objectId && a.partId == b.partId;
}

// The entity types that creation kind 0 lets take part for a type; -1 for an unknown type.
int pickableTypes(int cgId) {
    // The result is a bit mask that isHoverable tests with &. Since -1 has every bit set, the
    // caller must check for it before masking, or an unknown type would admit everything.
    switch (cgId) {
    case none:
    case Distance:
    case HorizontalDistance:
    case VerticalDistance:
    case 404:
    case Angle:
    case Coincident:
    case Perpendicular:
    case Tangent:
    case EqualDistance:
    case Concentric:
        return VertexPart | EdgePart;
    case Position:
        return VertexPart;
    case TotalEdgeLength:
    case Parallel:
    case EqualRadius:
    case Radius:
        return EdgePart;
    default:
        return -1;
    }
}

// Whether an edge's shape suits a type of creation kind 0.
bool edgeFits(int cgId, const DEEdge& edge) {
    // Types missing here take edges of any shape. An edge refused here is neither hoverable nor
    // selectable in kind 0, so completesType can count edges without looking at their shape.
    switch (cgId) {
    case Parallel:
    case Perpendicular:
        return edge.isStraight();
    case Concentric:
    case EqualRadius:
    case Radius:
        return edge.isCircular();
    case HorizontalDistance:
    case VerticalDistance:
        return !edge.isStraight();
    default:
        return true;
    }
}

// Whether V vertex and E edge picks complete a type of creation kind 0.
bool completesType(int cgId, int v, int e) {
    // Only the counts matter here, not the order of the picks. A type without an upper limit, such
    // as TotalEdgeLength or Parallel, stays complete as further edges are added.
    const int n = v + e;
    switch (cgId) {
    case Position:
        return v == 1 && e == 0;
    case Distance:
        return n == 2 || (e == 1 && v == 0);
    case HorizontalDistance:
    case VerticalDistance:
    case Coincident:
    case EqualRadius:
        return n == 2;
    case 404:
        // Two picks of any sort, or three with at least one edge: one edge with two vertices
        // passes, three vertices do not.
        return n == 2 || (e >= 1 && n == 3);
    case Angle:
    case Perpendicular:
        // The single vertex stands for the corner between its edges. For Perpendicular,
        // collectPicks later replaces it with the two adjacent edges.
        return (e == 2 && v == 0) || (v == 1 && e == 0);
    case Tangent:
        return (e == 2 && v <= 2) || (v == 1 && e == 0);
    case EqualDistance:
        return n == 4;
    case TotalEdgeLength:
        return e >= 1 && v == 0;
    case Concentric:
        return n >= 2;
    case Parallel:
        return e >= 2 && v == 0;
    case Radius:
        return e == 1 && v == 0;
    default:
        return false;
    }
}

struct CircleOf {
    qnvec::DVec2 centre;
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;
};

CircleOf circleOf(const DEEdge& edge) {
    CircleOf c;
    edge.getCircleData(c.centre, c.radius);
    edge.getCircleAngles(c.startAngle, c.endAngle);
    return c;
}

// For a straight edge this is its direction scaled by its length. A zero-length edge gives a zero
// vector, which callers must rule out before dividing by the norm.
qnvec::DVec2 chord(const DEEdge& edge) {
    qnvec::DVec2 s, e;
    edge.getStartEnd(s, e);
    return e - s;
}

}  // namespace

DEOperationCreateCGSymbol::DEOperationCreateCGSymbol(DrawEditManager& manager, DESelectionState& selectionState,
                                                     const DEOperationInput& input)
    : DEOperation(manager, selectionState, input, CreateCGSymbol), cgId_(input.cgId), createKind_(input.createKind) {}

DEOperationCreateCGSymbol::~DEOperationCreateCGSymbol() = default;

// Symbols and their parts may sit in the selection in kinds 1 and 2, so they are filtered out
// here. The result is a copy and stays usable when the selection changes afterwards.
qnvec::Vector<DEOperationCreateCGSymbol::Pick> DEOperationCreateCGSymbol::picks() const {
    qnvec::Vector<Pick> out;
    for (const Pick& p : selectionState().getSelected())
        if (p.first.type == VertexPart || p.first.type == EdgePart) out.push_back(p);
    return out;
}

// Null means that the pick is a vertex, or that the manager has no edge for it. The inference
// methods treat null as "cannot decide" and return false.
const DEEdge* DEOperationCreateCGSymbol::edgeOf(const Pick& pick) const {
    if (pick.first.type != EdgePart) return nullptr;
    return dynamic_cast<const DEEdge*>(manager().getEntity(pick.first));
}

bool DEOperationCreateCGSymbol::isHoverable(const DEEntity& entity) {
    int allowed;
    if (createKind_ == 0) {
        allowed = pickableTypes(cgId_);
        if (allowed < 0) QN_THROW("Unknown cgId", "cgId", cgId_);
    } else {
        // Once a temporary symbol follows the pointer, symbol parts drop out of the mask, so a
        // symbol lying under the pointer does not react while the new one is being placed.
        allowed = VertexPart | EdgePart | (tempSymbolId_ == -1 ? DESymbolPartTypes : 0);
    }
    const int type = entity.getRDEntity().type;
    // An entity of type None passes this test whatever the mask is; the marking test at the end
    // still applies to it.
    if (type != None && (type & allowed) == 0) return false;
    if (createKind_ == 0 && type == EdgePart) {
        const auto* edge = dynamic_cast<const DEEdge*>(&entity);
        if (edge == nullptr || !edgeFits(cgId_, *edge)) return false;
    }
    return (entity.getMarking() & NotPickable) == 0;
}

bool DEOperationCreateCGSymbol::isSelectable(const DEEntity& entity) {
    // Vertices and edges skip the selection filter and follow the hover rules, so what lights up
    // is also what can be picked. In kind 0 nothing else is selectable.
    const int type = entity.getEntityType();
    if (type == VertexPart || type == EdgePart) return isHoverable(entity);
    return createKind_ != 0 && manager().isAllowedBySelectionFilter(entity);
}

bool DEOperationCreateCGSymbol::isSelectionComplete(const qnvec::DVec2& pointer) {
    // Kinds 1 and 2 do more than answer the question: the inference writes cgId_. A caller that
    // needs the earlier type has to save it first, as updateTempSymbol does.
    int v = 0, e = 0;
    for (const Pick& p : picks()) (p.first.type == VertexPart ? v : e) += 1;
    switch (createKind_) {
    case 0:
        return completesType(cgId_, v, e);
    case 1:
        return inferDimension(v, e, pointer);
    case 2:
        return inferConstraint(v, e);
    default:
        return false;
    }
}

bool DEOperationCreateCGSymbol::firstHalfComplete() {
    // Uses the current cgId_, so the answer is tied to the type held at the time of the call. With
    // EqualDistance, two picks give true, while three or four give false.
    const std::size_t n = picks().size();
    return (cgId_ == EqualDistance && n == 2) || (cgId_ == EqualRadius && n == 1);
}

bool DEOperationCreateCGSymbol::inferDimension(int vertices, int edges, const qnvec::DVec2& pointer) {
    const qnvec::Vector<Pick> p = picks();
    // The comma operator assigns the type and then returns true. The same form is used in both
    // inference methods.
    if (vertices == 1 && edges == 0) return cgId_ = Position, true;
    if (vertices == 1 && edges == 1) return cgId_ = Distance, true;
    if (vertices == 2 && edges == 0) {
        if (p.size() != 2) return false;
        const auto* a = dynamic_cast<const DEVertex*>(manager().getEntity(p[0].first));
        const auto* b = dynamic_cast<const DEVertex*>(manager().getEntity(p[1].first));
        if (a == nullptr || b == nullptr) return false;
        const qnvec::DVec2 A = a->getCoord();
        const qnvec::DVec2 d = b->getCoord() - A;
        const double len = d.norm();
        // When the vertices lie on a common horizontal or vertical, one axis distance is zero and
        // the other equals the plain distance, so only Distance makes sense. The test also keeps
        // the divisions by d.x and d.y below away from near-zero divisors.
        if (std::abs(d.x) < 1e-12 * len || std::abs(d.y) < 1e-12 * len) return cgId_ = Distance, true;
        // t is the pointer's place along the line through both vertices, 0 at A and 1 at B. With A
        // (0,0) and B (10,5), pointer (5,10) gives t = 100/125 = 0.8 and Distance.
        const double t = ((pointer - A) * d) / d.norm2();
        if (t >= -0.1 && t <= 1.1) return cgId_ = Distance, true;
        // Beside the band of the plain distance, the pointer's x decides. For A (0,0), B (10,5)
        // and pointer (5,-20), t is -0.4 and tx is 0.5, so HorizontalDistance is chosen.
        const double tx = (pointer.x - A.x) / d.x;
        if (tx >= -0.5 && tx <= 1.5) return cgId_ = HorizontalDistance, true;
        const double ty = (pointer.y - A.y) / d.y;
        // Pointer (30,2) in the same example gives t = 2.48, tx = 3 and ty = 0.4, hence
        // VerticalDistance. When no range matches, the type from before is kept and the picks
        // still count as complete.
        if (ty >= -0.5 && ty <= 1.5) cgId_ = VerticalDistance;
        return true;
    }
    if (vertices != 0) return false;
    if (edges == 1) {
        const DEEdge* edge = p.size() == 1 ? edgeOf(p[0]) : nullptr;
        if (edge == nullptr) return false;
        // Circular is tested first, then straight; a curve that is neither has no radius or single
        // direction to dimension and gets its length.
        cgId_ = edge->isCircular() ? Radius : edge->isStraight() ? Distance : TotalEdgeLength;
        return true;
    }
    if (edges == 2) {
        const DEEdge* a = p.size() == 2 ? edgeOf(p[0]) : nullptr;
        const DEEdge* b = p.size() == 2 ? edgeOf(p[1]) : nullptr;
        if (a == nullptr || b == nullptr) return false;
        bool meet;
        // The pair is sorted by shape because each combination needs its own test for whether the
        // edges meet. The outcome decides between Angle for edges that meet and Distance for those
        // that do not.
        if (a->isStraight() && b->isStraight()) {
            qnvec::DVec2 as, ae, bs, be;
            a->getStartEnd(as, ae);
            b->getStartEnd(bs, be);
            // Two straight edges count as meeting when their lines are not parallel, even if the
            // segments themselves do not touch.
            meet = !DEUtil::linesAreParallel(as, ae, bs, be, 1e-10);
        } else if ((a->isStraight() && b->isCircular()) || (a->isCircular() && b->isStraight())) {
            // The picks may come in either order, so they are sorted into arc and line before the
            // intersection test.
            const DEEdge& arc = a->isCircular() ? *a : *b;
            const DEEdge& line = a->isCircular() ? *b : *a;
            const CircleOf c = circleOf(arc);
            qnvec::DVec2 s, e;
            line.getStartEnd(s, e);
            meet = DEUtil::circularEdgeIntersectsLineSegment(c.centre, c.radius, c.startAngle, c.endAngle, s, e - s);
        } else if (a->isCircular() && b->isCircular()) {
            const CircleOf ca = circleOf(*a), cb = circleOf(*b);
            qnvec::DVec2 as, ae, bs, be;
            a->getStartEnd(as, ae);
            b->getStartEnd(bs, be);
            meet = DEUtil::circularEdgeIntersectsCircularEdge(ca.centre, ca.radius, ca.startAngle, ca.endAngle, as, ae,
                                                              cb.centre, cb.radius, cb.startAngle, cb.endAngle, bs, be);
        } else {
            // For other curve pairs no intersection is computed. They count as meeting only if
            // they share an end vertex, hence the comparison of all four end pairings.
            Selection a1, a2, b1, b2;
            manager().findAdjacentVertices(manager().convertRendererPickDataToDrawEditManagerData(p[0]), a1, a2);
            manager().findAdjacentVertices(manager().convertRendererPickDataToDrawEditManagerData(p[1]), b1, b2);
            meet = sameEntity(a1, b1) || sameEntity(a1, b2) || sameEntity(b1, a2) || sameEntity(a2, b2);
        }
        cgId_ = meet ? Angle : Distance;
        return true;
    }
    if (edges == 3) {
        int straight = 0;
        for (const Pick& pick : p) {
            const DEEdge* edge = edgeOf(pick);
            if (edge == nullptr) return false;
            straight += edge->isStraight() ? 1 : 0;
        }
        // Exactly one straight edge among the three selects 404. None, two or three straight edges
        // lead to the total length.
        cgId_ = straight == 1 ? 404 : TotalEdgeLength;
        return true;
    }
    cgId_ = TotalEdgeLength;
    return true;
}

bool DEOperationCreateCGSymbol::inferConstraint(int vertices, int edges) {
    const qnvec::Vector<Pick> p = picks();
    if (vertices == 0 && edges == 2) {
        const DEEdge* a = p.size() == 2 ? edgeOf(p[0]) : nullptr;
        const DEEdge* b = p.size() == 2 ? edgeOf(p[1]) : nullptr;
        if (a == nullptr || b == nullptr) return false;
        if (a->isStraight() && b->isStraight()) {
            const qnvec::DVec2 u = chord(*a), v = chord(*b);
            // An edge of no length has no direction to compare.
            const double lengths = u.norm() * v.norm();
            // Written as a negated comparison so that a NaN length is refused along with zero.
            if (!(lengths > 0)) return false;
            // Chords (1,0) and (1,0.5) have a cosine of about 0.89 and become Parallel; (1,0) and
            // (0.5,1) have about 0.45 and become Perpendicular.
            cgId_ = std::abs(u * v) / lengths > c_invSqrt2 ? Parallel : Perpendicular;
        } else if (a->isCircular() && b->isCircular()) {
            const CircleOf ca = circleOf(*a), cb = circleOf(*b);
            // Centres closer than half the larger radius suggest Concentric. With radii 10 and 4
            // the limit is 5; farther apart, the ratio 2.5 is not within 0.1 of 1 and gives
            // Tangent, while radii 10 and 10.5 give EqualRadius. Squares are compared to avoid a
            // root.
            const double half = std::max(ca.radius, cb.radius) / 2;
            if ((ca.centre - cb.centre).norm2() < half * half)
                cgId_ = Concentric;
            else
                cgId_ = std::abs(ca.radius / cb.radius - 1) < 0.1 ? EqualRadius : Tangent;
        } else {
            cgId_ = Tangent;
        }
        return true;
    }
    if (vertices == 0 && edges != 1) {
        // Pairs have been dealt with above. Three or more edges must agree in shape: a mixed set,
        // or one with a free curve, returns false and leaves cgId_ as it was.
        bool allStraight = true, allCircular = true;
        for (const Pick& pick : p) {
            const DEEdge* edge = edgeOf(pick);
            if (edge == nullptr) return false;
            allStraight = allStraight && edge->isStraight();
            allCircular = allCircular && edge->isCircular();
        }
        if (allStraight) return cgId_ = Parallel, true;
        if (allCircular) return cgId_ = Concentric, true;
        return false;
    }
    if (vertices == 1 && edges == 0) {
        if (p.size() != 1) return false;
        const Selection vertex = manager().convertRendererPickDataToDrawEditManagerData(p[0]);
        qnvec::Vector<Selection> adjacent;
        manager().findAdjacentEdges(vertex, adjacent);
        // A corner constraint needs exactly two edges at the vertex. The type is reset to none
        // here, so a type inferred from earlier picks does not linger.
        if (adjacent.size() != 2) return cgId_ = none, false;
        const auto* first = dynamic_cast<const DEEdge*>(manager().getEntity(adjacent[0]));
        const auto* second = dynamic_cast<const DEEdge*>(manager().getEntity(adjacent[1]));
        if (first == nullptr || second == nullptr) return false;
        if (!first->isStraight() && !second->isStraight()) return cgId_ = Tangent, true;
        // Each edge's direction where it meets the vertex.
        auto directionAt = [&](const Selection& edgeSel, const DEEdge& edge) {
            Selection start, end;
            manager().findAdjacentVertices(edgeSel, start, end);
            qnvec::DVec2 pos, dir;
            // Parameter 0 is the edge's start and 1 its end. The direction may point into or out
            // of the vertex; the absolute cosine below makes both give the same answer.
            edge.evalPosDir(sameEntity(start, vertex) ? 0.0 : 1.0, pos, dir);
            return dir;
        };
        const qnvec::DVec2 d1 = directionAt(adjacent[0], *first), d2 = directionAt(adjacent[1], *second);
        const double lengths = d1.norm() * d2.norm();
        if (!(lengths > 0)) return false;
        const double cosine = std::abs(d1 * d2) / lengths;
        cgId_ = cosine > c_invSqrt2 ? Tangent : Perpendicular;
        return true;
    }
    if (vertices == 1 && edges == 1) {
        const Pick* vertexPick = nullptr;
        const DEEdge* edge = nullptr;
        // The picks are told apart by type rather than position, so picking the edge before the
        // vertex gives the same result.
        for (const Pick& pick : p) {
            if (pick.first.type == VertexPart)
                vertexPick = &pick;
            else
                edge = edgeOf(pick);
        }
        if (edge == nullptr || vertexPick == nullptr) return false;
        cgId_ = Coincident;
        if (edge->isCircular()) {
            qnvec::Vector<Selection> adjacent;
            manager().findAdjacentEdges(manager().convertRendererPickDataToDrawEditManagerData(*vertexPick), adjacent);
            // A vertex that belongs to no edge is tied to the circle's centre instead of its
            // outline. A vertex with adjacent edges stays Coincident with the curve.
            if (adjacent.empty()) cgId_ = Concentric;
        }
        return true;
    }
    if ((vertices == 1 && edges == 2) || (vertices == 2 && edges == 2)) return cgId_ = Tangent, true;
    if (vertices == 2 && edges == 0) return cgId_ = Coincident, true;
    return false;
}

qnvec::Vector<Selection> DEOperationCreateCGSymbol::collectPicks() {
    qnvec::Vector<Selection> out;
    for (const Pick& p : picks()) out.push_back(manager().convertRendererPickDataToDrawEditManagerData(p));
    // Kind 1 is an edge and kind 0 a vertex. A distance on a single edge is handed over as the
    // distance between its two end vertices.
    if (cgId_ == Distance && out.size() == 1 && out[0].kind == 1) {
        Selection first, second;
        manager().findAdjacentVertices(out[0], first, second);
        out = {first, second};
    } else if (cgId_ == Perpendicular && out.size() == 1 && out[0].kind == 0) {
        qnvec::Vector<Selection> edges;
        manager().findAdjacentEdges(out[0], edges);
        // Only an exact pair replaces the vertex; with any other number of edges the vertex itself
        // is passed on.
        if (edges.size() == 2) out = edges;
    }
    return out;
}

void DEOperationCreateCGSymbol::updateTempSymbol(const qnvec::DVec2& position, bool bothHalvesAtOnce) {
    // Saved before isSelectionComplete, which may overwrite cgId_. The comparison below needs the
    // type that the present symbol was built for.
    const int previous = cgId_;
    const bool hadSymbol = tempSymbolId_ != -1;
    if (!isSelectionComplete(position) && !firstHalfComplete()) return;
    const int type = cgId_;
    // On pointer moves the symbol is rebuilt only if the inferred type changed, for instance from
    // Distance to HorizontalDistance. After a change of picks this shortcut must not apply, which
    // is why click deletes the symbol first.
    if (hadSymbol && type == previous) return;
    qnvec::Vector<Selection> selections = collectPicks();
    // In kind 2 an EqualRadius is inferred from two edges picked together, so it needs no halves
    // there.
    const bool twoHalves = type == EqualDistance || (type == EqualRadius && createKind_ != 2);
    const std::size_t half = type == EqualDistance ? 2 : 1;
    bool fromFirstHalf = false;
    if (twoHalves) {
        const bool haveFirst = firstHalfSymbolId_ != -1;
        if (haveFirst || !firstHalfComplete()) {
            // Either the first half stands and the picks form exactly the second, or all picks are
            // present at activation. For EqualDistance this means two new picks or four
            // preselected ones; otherwise no symbol is built yet.
            if (!((haveFirst && selections.size() == half) ||
                  (bothHalvesAtOnce && !haveFirst && selections.size() == 2 * half)))
                return;
            // The stored picks go in front, so the manager gets the first half followed by the
            // second.
            if (haveFirst) selections.insert(selections.begin(), firstHalfPicks_.begin(), firstHalfPicks_.end());
            fromFirstHalf = true;
        } else {
            // While only the first half is picked, it is doubled to reach the full number of
            // entities: picks a, b become a, b, a, b. The separate copy is needed because
            // inserting a vector's own range into itself is not allowed.
            const qnvec::Vector<Selection> copy = selections;
            selections.insert(selections.end(), copy.begin(), copy.end());
        }
    }
    if (type == EqualDistance || type == EqualRadius) {
        if (selections.size() != 2 * half) return;
    }
    if (tempSymbolId_ != -1) {
        manager().deleteTempSymbol(tempSymbolId_);
        tempSymbolId_ = -1;
    }
    tempSymbolId_ = manager().createTempSymbol(static_cast<DEConstraintType>(type), selections);
    if (tempSymbolId_ == -1) return;
    // The rebuilt symbol contains both halves, so part 0 gets back the position stored for the
    // first half before placeSymbol deals with the pointer.
    if (fromFirstHalf) manager().computeSymbolProperties(tempSymbolId_, 0, firstHalfPosition_.x, firstHalfPosition_.y);
    if (type != Angle)
        placeSymbol(position, tempSymbolId_);
    else if (selections.size() == 2)
        placeSymbol((selections[0].coord + selections[1].coord) * 0.5, tempSymbolId_);
    advisor().requestRedraw(false);
}

void DEOperationCreateCGSymbol::placeSymbol(const qnvec::DVec2& position, int symbolId) {
    if (tempSymbolId_ == -1) return;
    const DESymbolData& symbol = manager().getSymbolDataFromId(symbolId);
    const int type = symbol.getSymbolType();
    // The value goes to computeSymbolProperties in the same argument that carries the part id when
    // move drags an existing symbol.
    int mode;
    // The range test relies on the order of the symbol types in their enumeration: a type inserted
    // between Position and Concentric would be given mode 0 without notice.
    if (type == DESymbolDataUtil::Distance || (type >= DESymbolDataUtil::Position && type <= DESymbolDataUtil::Concentric))
        mode = 0;
    else if (type == DESymbolDataUtil::TotalEdgeLength)
        mode = 1;
    else if (type == DESymbolDataUtil::Angle || type == DESymbolDataUtil::EqualDistance)
        mode = 3;
    else if (type == DESymbolDataUtil::EqualRadius)
        mode = 2;
    else
        QN_THROW("Unknown cgId", "Symbol_type", type);
    if (type == DESymbolDataUtil::EqualRadius && createKind_ == 2) return;
    // Until the first half is fixed, part 0 follows the pointer together with the other part.
    // Afterwards it stays where firstHalfPosition_ put it.
    if ((type == DESymbolDataUtil::EqualDistance || type == DESymbolDataUtil::EqualRadius) && firstHalfSymbolId_ == -1)
        manager().computeSymbolProperties(symbolId, 0, position.x, position.y);
    manager().computeSymbolProperties(symbolId, mode, position.x, position.y);
}

// Needs a valid tempSymbolId_; the callers check it. The order matters: the marks come off before
// the changes are read, and the changes are read while the temporary symbol still exists.
void DEOperationCreateCGSymbol::commitSymbol() {
    clearHover();
    clearSelection();
    advisor().selectionChanged(manager());
    advisor().setMouseCapture(false);
    manager().getSymbolDataFromId(tempSymbolId_).markStyle(NotPickable | NotDraggable, false);
    advisor().sendChanges(manager().getChanges());
    manager().deleteTempSymbol(tempSymbolId_);
    tempSymbolId_ = -1;
    advisor().requestRedraw(true);
}

void DEOperationCreateCGSymbol::deleteTempSymbols() {
    if (firstHalfSymbolId_ != -1) {
        // The member is cleared before the manager is called, so it never names a symbol that is
        // already being deleted.
        const int id = firstHalfSymbolId_;
        firstHalfSymbolId_ = -1;
        manager().deleteTempSymbol(id);
    }
    if (tempSymbolId_ != -1) {
        const int id = tempSymbolId_;
        tempSymbolId_ = -1;
        manager().deleteTempSymbol(id);
    }
}

// Runs at the start of the entry points that use the ids, so the code behind them can take any id
// other than -1 as known to the manager.
void DEOperationCreateCGSymbol::forgetStaleSymbols() {
    if (tempSymbolId_ != -1 && !manager().symbolExists(tempSymbolId_)) tempSymbolId_ = -1;
    if (firstHalfSymbolId_ != -1 && !manager().symbolExists(firstHalfSymbolId_)) firstHalfSymbolId_ = -1;
}

void DEOperationCreateCGSymbol::activate() {
    forgetStaleSymbols();
    tempSymbolId_ = -1;
    // Collected first and unmarked afterwards, because unmarking changes the selection that the
    // loop walks through.
    qnvec::Vector<RDEntity> unselect;
    for (const auto& [r, click] : selectionState().getSelected()) {
        (void)click;
        if (r.type == CgSymbolObject || (r.type & DESymbolPartTypes) != 0) {
            unselect.push_back(r);
        } else if (const DEEntity* entity = manager().getEntity(r)) {
            if (!isSelectable(*entity)) unselect.push_back(r);
        }
    }
    for (const RDEntity& r : unselect) manager().markEntity(r, Selected, false, true);
    advisor().selectionChanged(manager());
    // The symbol is placed where the last preselected entity was clicked; with an empty selection
    // the default position is used.
    qnvec::DVec2 position;
    if (!selectionState().getSelected().empty()) {
        const Pick& last = selectionState().getSelected().back();
        position = DESelectionState::getClickCoord(last.second, last.first, manager());
    }
    updateTempSymbol(position, true);
    if (createKind_ != 0) {
        advisor().setMouseCapture(tempSymbolId_ != -1);
        advisor().requestRedraw(false);
    } else if (tempSymbolId_ != -1) {
        // Two preselected picks for EqualDistance are only the first half, so the operation goes
        // on and captures the mouse. Four picks make the full symbol, which is committed here.
        if ((cgId_ != EqualDistance && cgId_ != EqualRadius) || !firstHalfComplete()) {
            commitSymbol();
            advisor().operationCompletedAtStart();
        } else {
            advisor().setMouseCapture(true);
            advisor().requestRedraw(false);
        }
    }
}

void DEOperationCreateCGSymbol::deactivate() {
    forgetStaleSymbols();
    deleteTempSymbols();
    advisor().requestRedraw(false);
}

bool DEOperationCreateCGSymbol::handleEntityEvent(const DEEntityEvent& event) {
    forgetStaleSymbols();
    switch (static_cast<DEEntityEventType>(event.type)) {
    case DEEntityEventType::Hovered:
        deoperationsteps::hover(*this, manager(), advisor(), event, true);
        return false;
    case DEEntityEventType::Selected:
        click(event);
        return false;
    case DEEntityEventType::Pressed:
        press(event);
        return false;
    case DEEntityEventType::Moved:
        return move(event);
    case DEEntityEventType::Released:
        pressedPart_ = RDEntity{-1, -1, None};
        // Status 4 means that a part was really dragged. Only then are there changes to send; a
        // press and release without movement just resets the state.
        if (dragStatus_ == 4) {
            advisor().sendChanges(manager().getChanges());
            advisor().requestRedraw(true);
            manager().setSketchStatus(SketchStatus(0));
        }
        dragStatus_ = 0;
        return false;
    case DEEntityEventType::DoubleClicked:
        if (manager().getEntity(event.entity) != nullptr)
            advisor().handleRequest(deoperationsteps::entityRequest(manager(), event, 0, true));
        return false;
    default:
        return false;
    }
}

void DEOperationCreateCGSymbol::click(const DEEntityEvent& event) {
    const int status = static_cast<int>(manager().getSketchStatus());
    // Status 2 sends request kind 5 and status 0 drops the click. In both cases picks and symbols
    // stay untouched.
    if (status == 2) {
        DEAdvisorRequest locked;
        locked.kind = 5;
        advisor().handleRequest(locked);
        return;
    }
    if (status == 0) return;
    const qnvec::DVec2& position = event.position;
    if (event.entity.type == None) {
        if (createKind_ != 2 && (cgId_ == EqualDistance || cgId_ == EqualRadius)) {
            // First click on empty space: the shown symbol becomes the fixed first half. The picks
            // must be collected before the selection is cleared, since they are read from it; the
            // second half then starts with no picks.
            if (firstHalfSymbolId_ == -1 && firstHalfComplete()) {
                firstHalfPosition_ = position;
                firstHalfSymbolId_ = tempSymbolId_;
                tempSymbolId_ = -1;
                firstHalfPicks_ = collectPicks();
                clearSelection();
                advisor().requestRedraw(false);
                return;
            }
            if (firstHalfSymbolId_ != -1) {
                if (tempSymbolId_ == -1) return;
                // Second click: the temporary symbol already contains both halves, so the separate
                // first-half symbol is removed before the commit.
                const int first = firstHalfSymbolId_;
                firstHalfSymbolId_ = -1;
                manager().deleteTempSymbol(first);
                commitSymbol();
                advisor().operationCompleted();
                return;
            }
            if (!isSelectionComplete(position)) return;
        }
        if (tempSymbolId_ == -1) return;
        commitSymbol();
        advisor().operationCompleted();
        return;
    }
    const RDEntity r = event.entity;
    const DEEntity* entity = manager().getEntity(r);
    if (entity != nullptr && isSelectable(*entity)) {
        const bool symbolPart = (entity->getEntityType() & DESymbolPartTypes) != 0;
        // A click toggles: a selected entity is taken out of the picks, an unselected one is
        // added.
        const bool on = !selectionState().isSelected(r);
        if (on)
            manager().markEntity(r, Selected, true, position);
        else
            manager().markEntity(r, Selected, false, true);
        if (symbolPart)
            if (const DEEntity* again = manager().getEntity(r)) manager().markSiblings(*again, Selected, on);
        if (on) clearHover();
    }
    // The picks may have changed while the type stayed the same. Without this deletion
    // updateTempSymbol would see an unchanged type and keep a symbol built from the old picks.
    if (tempSymbolId_ != -1) {
        const int id = tempSymbolId_;
        tempSymbolId_ = -1;
        manager().deleteTempSymbol(id);
    }
    updateTempSymbol(position, false);
    advisor().setMouseCapture(tempSymbolId_ != -1);
    advisor().requestRedraw(false);
}

bool DEOperationCreateCGSymbol::isDraggableSymbolPart(const RDEntity& r) const {
    const DEEntity* entity = manager().getEntity(r);
    return entity != nullptr && entity->isDraggable() && (entity->getEntityType() & DESymbolPartTypes) != 0;
}

// dragStatus_ is 0 when idle, 1 after a press on a draggable symbol part and 4 during the drag. A
// press alone moves nothing.
void DEOperationCreateCGSymbol::press(const DEEntityEvent& event) {
    if (event.entity.type == None) return;
    const DEEntity* entity = manager().getEntity(event.entity);
    if (entity == nullptr || !isHoverable(*entity)) {
        dragStatus_ = 0;
        return;
    }
    if (isDraggableSymbolPart(event.entity)) {
        dragStatus_ = 1;
        pressedPart_ = event.entity;
        pressPosition_ = event.position;
        advisor().setMouseCapture(true);
    } else {
        dragStatus_ = 0;
        advisor().setCursor(2);
    }
}

bool DEOperationCreateCGSymbol::move(const DEEntityEvent& event) {
    const qnvec::DVec2& position = event.position;
    // Placing a new symbol takes precedence over dragging an existing one, and such a move reports
    // false. placeSymbol runs even when the symbol was not rebuilt, as that is what makes it
    // follow the pointer.
    if (tempSymbolId_ != -1) {
        updateTempSymbol(position, false);
        placeSymbol(position, tempSymbolId_);
        advisor().requestRedraw(false);
        return false;
    }
    if (dragStatus_ == 1) {
        // A move event at the press position does not start a drag, so a plain click stays a
        // click.
        if (position.x == pressPosition_.x && position.y == pressPosition_.y) return false;
        // The part is looked up again because it may have disappeared or lost its draggable state
        // since the press.
        if (!isDraggableSymbolPart(pressedPart_)) {
            dragStatus_ = 0;
            return false;
        }
        dragStatus_ = 4;
        clearHover();
    }
    if (dragStatus_ != 4) return false;
    if (pressedPart_.objectId != -1 && createKind_ != 0)
        manager().computeSymbolProperties(pressedPart_.objectId, pressedPart_.partId, position.x, position.y);
    advisor().requestRedraw(true);
    return true;
}

// Box selection does nothing here, so the picks do not change through it.
void DEOperationCreateCGSymbol::boxSelect(const DEMouseState&, const qnvec::Vector<int>&, const qnvec::Vector<RDEntity>&,
                                          bool) {}

void DEOperationCreateCGSymbol::runSketchAction(int action, int) {
    forgetStaleSymbols();
    if (action == SelectAll || action == DeselectAll) {
        // Selecting or deselecting everything changes the picks, so a shown symbol is dropped
        // together with a fixed first half.
        if (tempSymbolId_ != -1) deleteTempSymbols();
        selectAllOrNone(action);
        return;
    }
    if (action != DeleteSelection) return;
    DEAdvisorSelectionRequest request;
    request.kind = 2;
    // The features are read from the selection, so this has to happen before clearSelection at the
    // end.
    deoperationsteps::collectSelectedSymbolFeatures(manager(), selectionState(), request.symbolFeatures);
    advisor().handleRequest(request);
    advisor().operationCompleted();
    clearSelection();
}
