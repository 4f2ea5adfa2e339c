// SnapManager: point snapping, the solving of two constraints and the shape modes (segments,
// rectangles, squares, circles, dragged edges).
#include "snapmanager.h"

#include <cmath>
#include <limits>

#include "deedge.h"
#include "derenderobject.h"
#include "draweditmanager.h"
#include "exception.h"

using qnvec::DVec2;

SnapResult::SnapResult(SnapConstraint c, int shape, SnapSource s) : constraint(c), shapeIndex(shape), source(s) {}
SnapResult::SnapResult(SnapConstraint c, int shape, SnapSource s, const DEEdge* e)
    : constraint(c), shapeIndex(shape), source(s), edge(e) {}
SnapResult::SnapResult(SnapConstraint c, int shape, SnapSource s, const DEVertex* v)
    : constraint(c), shapeIndex(shape), source(s), vertex(v) {}
SnapResult::SnapResult(SnapConstraint c, SnapSource s) : constraint(c), source(s) {}
SnapResult::SnapResult(SnapConstraint c, SnapSource s, int ref, int index, const DEVertex* v, const DEEdge* e)
    : constraint(c), source(s), refId(ref), refIndex(index), vertex(v), edge(e) {}
SnapResult::SnapResult(SnapConstraint c, SnapSource s, const DEEdge* e) : constraint(c), source(s), edge(e) {}
SnapResult::SnapResult(SnapConstraint c, SnapSource s, const DEVertex* v) : constraint(c), source(s), vertex(v) {}

IPointSnapper::~IPointSnapper() = default;
IGridSnapper::~IGridSnapper() = default;

namespace {

bool isFinite(const DVec2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// +1 above 0, -1 otherwise (NaN included).
double signOf(double q) { return q > 0 ? 1 : -1; }

// Quadrant of a relative to the centre c.
int quadrantOf(const DVec2& a, const DVec2& c) {
    // Counted counterclockwise from the lower left with y up: offsets (-1,-1), (1,-1), (1,1),
    // (-1,1) give 0, 1, 2, 3. A point level with the centre counts as left or below.
    if (a.x <= c.x) return a.y <= c.y ? 0 : 3;
    return a.y <= c.y ? 1 : 2;
}

// Distance of v from the closed range between a and b.
double rangeGap(double v, double a, double b) {
    // The ends may come in either order: v = 7 against 5 and 2 gives 2, and v = 3 gives 0.
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    return v < lo ? lo - v : (v > hi ? v - hi : 0);
}

// A line the point may be put on: an edge near the pointer or an axis-parallel line through a
// vertex. The weight is a squared distance, to the edge or to the aligned vertex, so both kinds
// can be ranked together.
struct LineCandidate {
    SnapSource source;
    const DEVertex* vertex;
    const DEEdge* edge;
    double weight;
    DVec2 direction;
};

}  // namespace

// Only addresses are kept, so the manager and both snappers must outlive this object.
SnapManager::SnapManager(const DrawEditManager& manager, const IGridSnapper& gridSnapper,
                         const IPointSnapper& pointSnapper)
    : manager_(&manager), gridSnapper_(&gridSnapper), pointSnapper_(&pointSnapper) {}

// The directions belong to the previous point, so a new point without a vertex must drop them;
// otherwise snapLineSegment would offer tangents of the old one.
void SnapManager::setPreviousPoint(const DVec2& p) {
    previousPoint_ = p;
    previousDirections_.clear();
}

void SnapManager::setPreviousVertex(const DEVertex& vertex) {
    // Emptied before the call, so that directions of an earlier point cannot remain among those
    // the manager supplies.
    previousDirections_.clear();
    manager_->setPreviousVertex(vertex, previousPoint_, previousDirections_);
}

void SnapManager::setPreviousNewVertex(const DVec2& p, const DVec2& direction, int refId, int refIndex) {
    // Checked before any member changes, so a throw leaves the earlier previous point and its
    // directions intact.
    if (refIndex < 0) QN_THROW("Tavrel_assertion_failure", "RefIndex", refIndex, "a negative reference index");
    previousPoint_ = p;
    previousDirections_.clear();
    DirectionData d;
    d.direction = direction;
    d.source = SnapSourcePreviousDirection;
    d.refId = refId;
    d.refIndex = refIndex;
    previousDirections_.push_back(d);
}

// Both indices are checked before the members are set, so a throw keeps the former drag state. The
// pointers lead into the manager's object and must be dropped with reset() before that object goes
// away.
void SnapManager::setDraggedVertex(int objectId, int vertexIndex) {
    if (objectId < 0 || !manager_->objectExists(objectId))
        QN_THROW("Tavrel_assertion_failure", "ObjectId", objectId, "the dragged object does not exist");
    const DERenderObject& object = manager_->getObject(objectId);
    if (vertexIndex < 0 || vertexIndex >= object.getNumberOfDrawVertices())
        QN_THROW("Tavrel_assertion_failure", "VertexIndex", vertexIndex, "the dragged vertex does not exist");
    draggedObject_ = &object;
    draggedVertex_ = &object.getDrawVertex(vertexIndex);
}

void SnapManager::setDraggedEdge(int objectId, int edgeIndex) {
    if (objectId < 0 || !manager_->objectExists(objectId))
        QN_THROW("Tavrel_assertion_failure", "ObjectId", objectId, "the dragged object does not exist");
    const DERenderObject& object = manager_->getObject(objectId);
    if (edgeIndex < 0 || edgeIndex >= object.getNumberOfDrawEdges())
        QN_THROW("Tavrel_assertion_failure", "EdgeIndex", edgeIndex, "the dragged edge does not exist");
    draggedObject_ = &object;
    draggedEdge_ = &object.getDrawEdge(edgeIndex);
}

// Ends the current drag and start point only. The previous point, its directions, the last results
// and the grid and geometry switches keep their values.
void SnapManager::reset() {
    snapMode_ = SnapModeFreePoint;
    hasStartPoint_ = false;
    startPointEnabled_ = false;
    draggedObject_ = nullptr;
    draggedVertex_ = nullptr;
    draggedEdge_ = nullptr;
}

// Falls back to the first, stronger constraint when the second cannot be met together with it; the
// count is brought back in line with the list.
void SnapManager::dropSecond() {
    if (results_.size() > 1) results_.resize(1);
    constraintCount_ = static_cast<int>(results_.size());
}

// False during an edge drag, where draggedVertex_ is null; snapDraggedEdge does its own test for
// the dragged object.
bool SnapManager::draggedObjectPart(const DERenderObject& object) const {
    return draggedVertex_ != nullptr && &object == draggedObject_;
}

// The dragged vertex must not snap to itself or to its own object, with one exception: in an open
// chain of at least four vertices, one end may snap to the other. Inner vertices have two adjacent
// edges and stay excluded.
bool SnapManager::vertexCandidate(const DEVertex& v) const {
    if (v.isChanged() || &v == draggedVertex_) return false;
    if (draggedVertex_ == nullptr || !draggedObjectPart(v.getObject())) return true;
    // An open chain may be closed at its other end.
    return draggedVertex_->getAdjEdges().size() == 1 && draggedObject_->getNumberOfDrawVertices() > 3 &&
           v.getAdjEdges().size() == 1;
}

bool SnapManager::snapPos(const DVec2& pos) {
    // The outputs of the previous call are cleared first, so even a non-finite pointer leaves a
    // defined state: the raw position and no results.
    snappedPos_ = pos;
    results_.clear();
    constraintCount_ = 0;
    snapDirection_ = DVec2();
    if (!isFinite(pos)) return false;
    switch (snapMode_) {
    case SnapModeFreePoint:
    case SnapModeAlignedPoint:
        snapPoint(pos);
        break;
    case SnapModeLineSegment:
    case SnapModeLineSegmentPlain:
        snapLineSegment(pos);
        break;
    case SnapModeCornerRectangle:
        snapRectangle(pos, false);
        break;
    case SnapModeCenterRectangle:
        snapRectangle(pos, true);
        break;
    case SnapModeCornerSquare:
        snapSquare(pos, false);
        break;
    case SnapModeCenterSquare:
        snapSquare(pos, true);
        break;
    case SnapModeCenterCircle:
        snapCenterCircle(pos);
        break;
    case SnapModeDraggedEdge:
        snapDraggedEdge();
        break;
    default:
        break;
    }
    // Every step checks its own value; this keeps a stray one from reaching the client.
    if (!isFinite(snappedPos_)) {
        snappedPos_ = pos;
        results_.clear();
    }
    // Filled in last because solving still moves the point after a result is recorded. Results
    // with another constraint get their contact position, if they have one, from the step that
    // records them.
    for (SnapResult& r : results_)
        if (r.constraint == SnapOnSource) r.position = snappedPos_;
    return !results_.empty();
}

void SnapManager::snapPoint(const DVec2& pos) {
    snapPointInternal(pos);
    solvePoint();
}

// Collects constraints without intersecting them; solvePoint or the shape modes do that
// afterwards. constraintCount_ counts the degrees of freedom taken, so one result that fixes the
// whole point sets it to 2. The order of preference is start point, vertex, client point, edges
// and alignments, then grid.
void SnapManager::snapPointInternal(const DVec2& pos) {
    constraintCount_ = 0;
    const double d = snapDistance_;
    const double d2 = snapDistance2_;
    // Stands outside the snapToGeom_ test, so the start point attracts the pointer even when
    // geometry snapping is off.
    if (hasStartPoint_ && startPointEnabled_ && (pos - startPoint_).norm2() < d2) {
        snappedPos_ = startPoint_;
        record(SnapResult(SnapOnSource, SnapSourceStartPoint));
        constraintCount_ = 2;
        return;
    }
    if (snapToGeom_) {
        // Plain segments still snap to vertices and client points, but not to edges or alignments.
        const bool lines = snapMode_ != SnapModeLineSegmentPlain;
        bool alignX = lines;
        bool alignY = lines;
        if (lines && snapMode_ == SnapModeAlignedPoint) {
            // Only one alignment is offered, chosen by the larger move from the previous point: a
            // move of (3, 5) allows a common y, (5, 3) a common x. Equal moves go to x.
            const DVec2 moved = pos - previousPoint_;
            alignY = std::fabs(moved.y) > std::fabs(moved.x);
            alignX = !alignY;
        }
        const bool skipDraggedObject = draggedVertex_ != nullptr && !draggedObject_->allowsVertexXYSnapping();
        // One walk finds the nearest vertex and the alignment candidates, which count only when
        // no vertex is near.
        const DEVertex* nearest = nullptr;
        double best = d2;
        qnvec::Vector<LineCandidate> alignments;
        for (const DEVertex* v : manager_->getCanvasVertices()) {
            if (v->isChanged() || v == draggedVertex_) continue;
            const DVec2& c = v->getCoord();
            const double dx = std::fabs(pos.x - c.x);
            const double dy = std::fabs(pos.y - c.y);
            // The cheap box test comes before the squared distance. A vertex in the box never
            // becomes an alignment, even outside the circle: with d = 10, offsets (8, 8) give 128,
            // which exceeds 100, and the vertex is passed over.
            if (dx < d && dy < d) {
                const double dist2 = (pos - c).norm2();
                if (dist2 < best && vertexCandidate(*v)) {
                    best = dist2;
                    nearest = v;
                }
                continue;
            }
            // An alignment needs a clear distance along its line. With d = 10, a vertex 3 away in
            // x and 25 in y offers its x, while one 15 away in y offers nothing.
            const bool x = alignX && dx < d && dy > 2 * d;
            const bool y = alignY && dy < d && dx > 2 * d;
            if (!x && !y) continue;
            if (skipDraggedObject && &v->getObject() == draggedObject_) continue;
            // The vertex is more than 2d away, so this weight exceeds 3.99 d²; an alignment
            // therefore ranks behind any edge that lies within the snap distance.
            const double weight = (pos - c).norm2() * 0.999;
            // A common x means a vertical line through the vertex, hence the direction (0, 1); a
            // common y gives the horizontal one.
            if (x) alignments.push_back({SnapSourceVertexX, v, nullptr, weight, DVec2(0, 1)});
            if (y) alignments.push_back({SnapSourceVertexY, v, nullptr, weight, DVec2(1, 0)});
        }
        // Decided only after the full walk, as a later vertex may be nearer. It fixes both
        // coordinates, so the alignments gathered on the way are discarded.
        if (nearest != nullptr) {
            snappedPos_ = nearest->getCoord();
            record(SnapResult(SnapOnSource, SnapSourceVertex, nearest));
            constraintCount_ = 2;
            return;
        }
        // The snapper writes into a copy, so a refused or non-finite answer leaves the pointer
        // position as it was for the steps below.
        DVec2 client = pos;
        if (pointSnapper_->snap(client, d) && isFinite(client)) {
            snappedPos_ = client;
            record(SnapResult(SnapOnSource, SnapSourceClientPoint));
            constraintCount_ = 2;
            return;
        }
        if (lines) {
            qnvec::Vector<LineCandidate> candidates;
            for (const DEEdge* e : manager_->getCanvasEdges()) {
                // While a vertex is dragged, the edges of its own object move with it and would be
                // unstable targets.
                if (e->isChanged() || (draggedVertex_ != nullptr && draggedObjectPart(e->getObject()))) continue;
                DVec2 dir;
                double dist2 = 0;
                if (e->snapPoint(pos, d, dir, dist2) && isFinite(dir) && std::isfinite(dist2))
                    candidates.push_back({SnapSourceEdge, nullptr, e, dist2, dir});
            }
            // Edges stand first in the list, and the strict comparison below lets them win a tie.
            candidates.insert(candidates.end(), alignments.begin(), alignments.end());
            if (!candidates.empty()) {
                std::size_t first = 0;
                for (std::size_t i = 1; i < candidates.size(); ++i)
                    if (candidates[i].weight < candidates[first].weight) first = i;
                snapDirection_ = candidates[first].direction;
                std::size_t second = candidates.size();
                // The second line must cross the first one at a usable angle; for unit directions
                // the cross product is the sine of that angle. Among near candidates the steepest
                // crossing wins, not the closest: against (1, 0), the direction (0, 1) beats (0.6,
                // 0.8). Only when no near one qualifies does the nearest candidate farther away
                // count.
                double bestCross = crossTolerance_;
                double bestBeyond = std::numeric_limits<double>::infinity();
                bool takenWithin = false;
                for (std::size_t i = 0; i < candidates.size(); ++i) {
                    if (i == first) continue;
                    const LineCandidate& c = candidates[i];
                    const double cr = std::fabs(cross(snapDirection_, c.direction));
                    if (c.weight < d2) {
                        if (cr > bestCross) {
                            bestCross = cr;
                            second = i;
                            takenWithin = true;
                        }
                    } else if (!takenWithin && c.weight < bestBeyond && cr > crossTolerance_) {
                        bestBeyond = c.weight;
                        second = i;
                    }
                }
                auto recordCandidate = [&](const LineCandidate& c) {
                    record(SnapResult(SnapOnSource, c.source, -1, -1, c.vertex, c.edge));
                };
                // The order carries meaning: solving starts from results_[0], and dropSecond keeps
                // it when the two lines cannot be combined.
                recordCandidate(candidates[first]);
                constraintCount_ = 1;
                if (second < candidates.size()) {
                    recordCandidate(candidates[second]);
                    constraintCount_ = 2;
                }
            }
        }
    }
    if (!snapToGrid_ || constraintCount_ >= 2) return;
    DVec2 g = pos;
    // A grid line parallel to the line already chosen cannot be intersected with it. After a
    // vertical alignment with direction (0, 1), x is settled and only y is tried.
    const bool tryX = constraintCount_ == 0 || std::fabs(snapDirection_.x) > crossTolerance_;
    const bool tryY = constraintCount_ == 0 || std::fabs(snapDirection_.y) > crossTolerance_;
    bool snappedX = tryX && gridSnapper_->snapX(g.x, d) && std::isfinite(g.x);
    bool snappedY = tryY && gridSnapper_->snapY(g.y, d) && std::isfinite(g.y);
    // One constraint leaves room for one grid line. The one that crosses the chosen line more
    // steeply stays: with direction (0.8, 0.6) that is the vertical grid line, so x is kept. A tie
    // keeps y.
    if (constraintCount_ == 1 && snappedX && snappedY) {
        if (std::fabs(snapDirection_.x) > std::fabs(snapDirection_.y))
            snappedY = false;
        else
            snappedX = false;
    }
    // Read before the increments below, since both grid lines may be taken when nothing else was
    // found; snapDirection_ then describes the first one recorded.
    const bool none = constraintCount_ == 0;
    if (snappedX) {
        if (none) snapDirection_ = DVec2(0, 1);
        // Written at once because a grid result carries no value of its own: solveLine later reads
        // the grid coordinate back from snappedPos_.
        snappedPos_.x = g.x;
        record(SnapResult(SnapOnSource, SnapSourceGridX));
        ++constraintCount_;
    }
    if (snappedY) {
        if (none && !snappedX) snapDirection_ = DVec2(1, 0);
        snappedPos_.y = g.y;
        record(SnapResult(SnapOnSource, SnapSourceGridY));
        ++constraintCount_;
    }
}

// Turns the recorded constraints into a position. A lone alignment sets one coordinate and a lone
// edge projects the point; start point, vertex, client point and grid results have already written
// theirs. With two results, the second supplies a line or circle that is intersected with the
// first.
void SnapManager::solvePoint() {
    if (results_.size() == 1) {
        const SnapResult& r = results_[0];
        if (r.source == SnapSourceVertexX) {
            snappedPos_.x = r.vertex->getXCoord();
        } else if (r.source == SnapSourceVertexY) {
            snappedPos_.y = r.vertex->getYCoord();
        } else if (r.source == SnapSourceEdge) {
            DVec2 p = snappedPos_;
            r.edge->projectPoint(p);
            if (isFinite(p))
                snappedPos_ = p;
            else
                results_.clear();
        }
        return;
    }
    if (results_.size() != 2) return;
    // A copy, since dropSecond may remove results_[1] while it is still being solved.
    const SnapResult second = results_[1];
    switch (second.source) {
    case SnapSourceVertexX:
        solveLine(second.vertex->getCoord(), DVec2(0, 1));
        break;
    case SnapSourceVertexY:
        solveLine(second.vertex->getCoord(), DVec2(1, 0));
        break;
    case SnapSourceEdge:
        if (second.edge->isStraight()) {
            DVec2 s, e;
            second.edge->getStartEnd(s, e);
            // An edge of zero length yields no usable direction; solveLine notices that and drops
            // this second result.
            solveLine(s, (e - s) / (e - s).norm());
        } else if (second.edge->isCircular()) {
            DVec2 c;
            double r = 0;
            second.edge->getCircleData(c, r);
            solveCircle(c, r);
        }
        break;
    case SnapSourceGridX:
        // snappedPos_ already lies on the grid line, so it serves as the line's point. With both
        // grid lines recorded, the intersection gives the same point back.
        solveLine(snappedPos_, DVec2(0, 1));
        break;
    case SnapSourceGridY:
        solveLine(snappedPos_, DVec2(1, 0));
        break;
    default:
        break;
    }
}

// Axis 0 is x and 1 is y. The solved coordinate may lie less than the snap distance from the
// current one; an intersection far from the pointer, or the NaN or infinity of nearly parallel
// lines, gives up the second constraint instead.
void SnapManager::takeOrDrop(int axis, double value) {
    if (std::isfinite(value) && std::fabs(value - snappedPos_[axis]) < snapDistance_)
        snappedPos_[axis] = value;
    else
        dropSecond();
}

// Puts the point on the line through p along u, which must have unit length for the projection.
// The latest result is the one that asked for the line: if it is alone the point is projected, and
// if another precedes it the line is intersected with that one.
void SnapManager::solveLine(const DVec2& p, const DVec2& u) {
    if (results_.size() > 2)
        QN_THROW("Tavrel_assertion_failure", "Results", static_cast<int>(results_.size()),
                 "more than two snap results to intersect");
    if (results_.empty()) return;
    // A zero or non-finite direction gives no line: the result that asked for it goes.
    if (!isFinite(p) || !isFinite(u) || !(u.norm2() > 0)) {
        if (results_.size() == 1)
            results_.clear();
        else
            dropSecond();
        return;
    }
    if (results_.size() == 1) {
        // The scalar product is the distance along u from p: with p = (0, 0) and u = (1, 0), the
        // point (3, 4) goes to (3, 0).
        const DVec2 projected = p + u * ((snappedPos_ - p) * u);
        if (isFinite(projected))
            snappedPos_ = projected;
        else
            results_.clear();
        return;
    }
    const SnapResult& first = results_[0];
    switch (first.source) {
    case SnapSourceVertexX:
    case SnapSourceGridX:
        if (first.source == SnapSourceVertexX) snappedPos_.x = first.vertex->getXCoord();
        // Follows the line to the fixed x: from p = (0, 0) along (0.8, 0.6), x = 4 gives y = 4 *
        // 0.6 / 0.8 = 3. A vertical line divides by zero, and takeOrDrop rejects the outcome.
        takeOrDrop(1, p.y + (snappedPos_.x - p.x) * u.y / u.x);
        break;
    case SnapSourceVertexY:
    case SnapSourceGridY:
        if (first.source == SnapSourceVertexY) snappedPos_.y = first.vertex->getYCoord();
        takeOrDrop(0, p.x + (snappedPos_.y - p.y) * u.x / u.y);
        break;
    case SnapSourceEdge: {
        DVec2 hit = snappedPos_;
        const bool found = first.edge->intersectLine(p, u, hit);
        takeEdgeCrossingOrProject(*first.edge, found, hit);
        break;
    }
    default:
        break;
    }
}

// Accepts a crossing only close to the current point. Otherwise the edge alone remains as
// constraint and the point is projected onto it; if that fails too, the position is left
// unchanged.
void SnapManager::takeEdgeCrossingOrProject(const DEEdge& edge, bool found, const DVec2& hit) {
    if (found && isFinite(hit) && (hit - snappedPos_).norm2() < snapDistance2_) {
        snappedPos_ = hit;
        return;
    }
    dropSecond();
    DVec2 projected = snappedPos_;
    edge.projectPoint(projected);
    if (isFinite(projected)) snappedPos_ = projected;
}

// The counterpart of solveLine for a second constraint that is a circular edge; it needs both
// results, as a single edge is projected in solvePoint.
void SnapManager::solveCircle(const DVec2& c, double r) {
    if (results_.size() != 2) return;
    const SnapResult& first = results_[0];
    switch (first.source) {
    case SnapSourceVertexX:
    case SnapSourceGridX: {
        if (first.source == SnapSourceVertexX) snappedPos_.x = first.vertex->getXCoord();
        // Half the chord, squared. With radius 5 about the origin, x = 3 gives 16, so y is 4 or
        // -4. A negative value means the line misses the circle; the negated test catches NaN as
        // well.
        const double q = r * r - (snappedPos_.x - c.x) * (snappedPos_.x - c.x);
        if (!(q >= 0)) {
            dropSecond();
            break;
        }
        const double root = std::sqrt(q);
        // Of the two crossings, the one on the pointer's side of the centre is taken; exactly
        // level with the centre, the lower.
        takeOrDrop(1, snappedPos_.y > c.y ? c.y + root : c.y - root);
        break;
    }
    case SnapSourceVertexY:
    case SnapSourceGridY: {
        if (first.source == SnapSourceVertexY) snappedPos_.y = first.vertex->getYCoord();
        const double q = r * r - (snappedPos_.y - c.y) * (snappedPos_.y - c.y);
        if (!(q >= 0)) {
            dropSecond();
            break;
        }
        const double root = std::sqrt(q);
        takeOrDrop(0, snappedPos_.x > c.x ? c.x + root : c.x - root);
        break;
    }
    case SnapSourceEdge: {
        DVec2 hit = snappedPos_;
        const bool found = first.edge->intersectCircle(c, r, hit);
        takeEdgeCrossingOrProject(*first.edge, found, hit);
        break;
    }
    default:
        break;
    }
}

// The segment runs from previousPoint_ to the pointer. A fixed point wins outright; otherwise one
// direction constraint is sought in the order previous directions, tangent to an edge, parallel to
// an edge, axis. The first kind that fits is recorded and combined with the point constraint, if
// there is one.
void SnapManager::snapLineSegment(const DVec2& pos) {
    snapPointInternal(pos);
    if (constraintCount_ == 2) {
        solvePoint();
        return;
    }
    const DVec2& p = previousPoint_;
    const DVec2 pq = pos - p;
    const DVec2 u = pq / pq.norm();
    // Without a direction (the pointer on the previous point) only the point snap counts.
    if (!isFinite(u)) {
        solvePoint();
        return;
    }
    // The segment already runs along the constraining line, so a direction constraint would add a
    // nearly parallel line with no stable intersection.
    if (constraintCount_ == 1 && std::fabs(cross(u, snapDirection_)) <= crossTolerance_) {
        solvePoint();
        return;
    }
    const double d = snapDistance_;
    const double d2 = snapDistance2_;
    if (snapToGeom_ && !previousDirections_.empty()) {
        const double l2 = pq.norm2();
        for (const DirectionData& t : previousDirections_) {
            SnapConstraint relation;
            DVec2 lineDirection;
            // The product is the squared distance from the pointer to the point equally far along
            // t. For pq = (10, 1) and t = (1, 0) it is about 1, so it fits with d = 2. The
            // opposite direction does not fit here.
            if (d2 > (u - t.direction).norm2() * l2) {
                relation = SnapTangent;
                lineDirection = t.direction;
            } else if (d2 > (u * t.direction) * (u * t.direction) * l2) {
                relation = SnapPerpendicular;
                lineDirection = DVec2(-t.direction.y, t.direction.x);
            } else {
                continue;
            }
            SnapResult r(relation, static_cast<SnapSource>(t.source), t.refId, t.refIndex, nullptr, t.edge);
            // The relation holds at the segment's start, so that point is reported instead of the
            // snapped end.
            r.position = p;
            record(r);
            solveLine(p, lineDirection);
            return;
        }
    }
    if (snapMode_ == SnapModeLineSegment && snapToGeom_) {
        for (const DEEdge* e : manager_->getCanvasEdges()) {
            DVec2 t;
            if (!e->snapTangentLineSegment(p, pos, d, t) || !isFinite(t)) continue;
            const DVec2 toT = (t - p) / (t - p).norm();
            // A contact point on the previous point itself gives no direction for the segment.
            if (!isFinite(toT)) continue;
            SnapResult r(SnapTangent, -1, SnapSourceEdge, e);
            r.position = t;
            record(r);
            // The segment's end is put on the line from p through the contact point; it need not
            // end there. The first edge that answers is taken.
            solveLine(p, toT);
            return;
        }
    }
    if (snapToGeom_) {
        const DEEdge* parallel = nullptr;
        DVec2 parallelDirection;
        // Unlike the tangent search, this walk visits all edges and keeps the straight one with
        // the least deviation, the earlier one on a tie.
        double least = std::numeric_limits<double>::infinity();
        for (const DEEdge* e : manager_->getCanvasEdges()) {
            if (!e->isStraight()) continue;
            DVec2 dir;
            double deviation = 0;
            if (e->snapParallelLineSegment(p, pos, axisTolerance_, dir, deviation) && isFinite(dir) &&
                deviation < least) {
                least = deviation;
                parallel = e;
                parallelDirection = dir;
            }
        }
        if (parallel != nullptr) {
            record(SnapResult(SnapParallel, -1, SnapSourceEdge, parallel));
            solveLine(p, parallelDirection);
            return;
        }
    }
    if (!snapToGeom_) {
        solvePoint();
        return;
    }
    // u has unit length, so u.x is the sine of the angle to the vertical. The axes come last,
    // after previous directions and edges have had their chance.
    if (std::fabs(u.x) < axisTolerance_) {
        record(SnapResult(SnapParallel, -1, SnapSourceVerticalAxis));
        solveLine(p, DVec2(0, 1));
    } else if (std::fabs(u.y) < axisTolerance_) {
        record(SnapResult(SnapParallel, -1, SnapSourceHorizontalAxis));
        solveLine(p, DVec2(1, 0));
    } else {
        solvePoint();
    }
}

// previousPoint_ is the opposite corner or the centre, and the pointer is a corner. A point
// constraint found first is kept, and sides touching circular edges may add what it leaves open.
void SnapManager::snapRectangle(const DVec2& pos, bool fromCenter) {
    snapPointInternal(pos);
    if (constraintCount_ == 2 || !snapToGeom_) {
        solvePoint();
        return;
    }
    const DVec2& p = previousPoint_;
    const double d = snapDistance_;
    // A side may fix only a coordinate the point constraint leaves free: on a vertical line x is
    // settled, so just a horizontal side can be added.
    const bool allowVertical = constraintCount_ == 0 || std::fabs(snapDirection_.x) > crossTolerance_;
    const bool allowHorizontal = constraintCount_ == 0 || std::fabs(snapDirection_.y) > crossTolerance_;
    // The far side spans from the opposite corner: P itself, or the mirror of Q about the centre.
    const double spanY = fromCenter ? 2 * p.y - pos.y : p.y;
    const double spanX = fromCenter ? 2 * p.x - pos.x : p.x;
    // The index names the side in the result: 0 is the vertical side at the pointer, 1 its mirror,
    // 2 the horizontal side at the pointer, 3 its mirror. The mirrored ones occur only when
    // drawing from the centre.
    struct Side {
        bool found = false;
        int index = -1;
        const DEEdge* edge = nullptr;
        DVec2 contact;
    } vertical, horizontal;
    DVec2 t = pos;
    for (const DEEdge* e : manager_->getCanvasEdges()) {
        if (!e->isCircular()) continue;
        if (allowVertical && !vertical.found) {
            double x = t.x;
            double y = 0;
            if (e->snapTangentVerticalSegment(spanY, pos.y, x, y, d) && std::isfinite(x) && std::isfinite(y)) {
                t.x = x;
                vertical = {true, 0, e, DVec2(x, y)};
            } else if (fromCenter) {
                // Tests the opposite side and converts the answer back to the pointer's side. With
                // the centre at x = 10 and t.x = 14, the side at 6 is tried; if it snaps to 5, t.x
                // becomes 15.
                x = 2 * p.x - t.x;
                if (e->snapTangentVerticalSegment(spanY, pos.y, x, y, d) && std::isfinite(x) && std::isfinite(y)) {
                    t.x = 2 * p.x - x;
                    vertical = {true, 1, e, DVec2(x, y)};
                }
            }
            // Further edges are pointless once each allowed direction has its side.
            if (vertical.found && (!allowHorizontal || horizontal.found)) break;
        }
        if (allowHorizontal && !horizontal.found) {
            double y = t.y;
            double x = 0;
            if (e->snapTangentHorizontalSegment(spanX, pos.x, y, x, d) && std::isfinite(x) && std::isfinite(y)) {
                t.y = y;
                horizontal = {true, 2, e, DVec2(x, y)};
            } else if (fromCenter) {
                y = 2 * p.y - t.y;
                if (e->snapTangentHorizontalSegment(spanX, pos.x, y, x, d) && std::isfinite(x) && std::isfinite(y)) {
                    t.y = 2 * p.y - y;
                    horizontal = {true, 3, e, DVec2(x, y)};
                }
            }
            if (horizontal.found && (!allowVertical || vertical.found)) break;
        }
    }
    // Together with the point constraint, two sides would demand three conditions of two
    // coordinates, and solveLine throws on more than two results. The side crossing the
    // constraining line more steeply stays.
    if (constraintCount_ == 1 && vertical.found && horizontal.found) {
        if (std::fabs(snapDirection_.x) > std::fabs(snapDirection_.y))
            horizontal.found = false;
        else
            vertical.found = false;
    }
    if (vertical.found) {
        snappedPos_.x = t.x;
        SnapResult r(SnapSideTangent, vertical.index, SnapSourceEdge, vertical.edge);
        r.position = vertical.contact;
        record(r);
    }
    if (horizontal.found) {
        snappedPos_.y = t.y;
        SnapResult r(SnapSideTangent, horizontal.index, SnapSourceEdge, horizontal.edge);
        r.position = horizontal.contact;
        record(r);
    }
    // Without a point constraint the sides have set their coordinates directly and nothing is left
    // to intersect. Sides do not raise constraintCount_, so 1 still means the point constraint in
    // results_[0].
    if (constraintCount_ != 1) return;
    if (vertical.found)
        solveLine(snappedPos_, DVec2(0, 1));
    else if (horizontal.found)
        solveLine(snappedPos_, DVec2(1, 0));
    else
        solvePoint();
}

// The larger pointer offset sets the size. One side line is snapped to a vertex, a circular edge
// or the grid, and the result is carried back to the pointer position. Point snapping is not used
// here.
void SnapManager::snapSquare(const DVec2& pos, bool fromCenter) {
    const DVec2& p = previousPoint_;
    const double d = snapDistance_;
    const double dx = pos.x - p.x;
    const double dy = pos.y - p.y;
    const bool xDominant = std::fabs(dx) > std::fabs(dy);
    // Far corner of the square the pointer describes: from P = (0, 0), the pointer (5, -3) gives
    // (5, -5). The smaller offset contributes only its sign, and zero counts as negative.
    DVec2 k;
    if (xDominant)
        k = DVec2(pos.x, dy > 0 ? p.y + std::fabs(dx) : p.y - std::fabs(dx));
    else
        k = DVec2(dx > 0 ? p.x + std::fabs(dy) : p.x - std::fabs(dy), pos.y);
    // Side lines: 0 x = k.x, 1 its mirror, 2 y = k.y, 3 its mirror; a corner square has no
    // mirrored sides, and its sides run from P to the far corner.
    const int nSides = fromCenter ? 4 : 2;
    const int sideIndex[4] = {0, fromCenter ? 1 : 2, 2, 3};
    auto lineOf = [&](int side) {
        if (side == 0) return k.x;
        if (side == 1) return 2 * p.x - k.x;
        if (side == 2) return k.y;
        return 2 * p.y - k.y;
    };
    const double yFrom = fromCenter ? 2 * p.y - k.y : p.y;
    const double xFrom = fromCenter ? 2 * p.x - k.x : p.x;
    // The value a side line found on a mirrored side stands for.
    auto unmirror = [&](int side, double v) {
        if (side == 1) return 2 * p.x - v;
        if (side == 3) return 2 * p.y - v;
        return v;
    };
    bool fixedX = false;
    bool fixedY = false;
    double fixX = 0;
    double fixY = 0;
    // Stores the found value as a coordinate of the side at the far corner, so the correction
    // below need not know whether a mirrored side was hit.
    auto fix = [&](int side, double v) {
        if (side < 2) {
            fixedX = true;
            fixX = unmirror(side, v);
        } else {
            fixedY = true;
            fixY = unmirror(side, v);
        }
    };
    if (snapToGeom_) {
        const DEVertex* winner = nullptr;
        int winnerSide = -1;
        double least = std::numeric_limits<double>::infinity();
        for (const DEVertex* v : manager_->getCanvasVertices()) {
            const DVec2& c = v->getCoord();
            for (int i = 0; i < nSides; ++i) {
                const int side = sideIndex[i];
                const bool verticalSide = side < 2;
                if (!(std::fabs(lineOf(side) - (verticalSide ? c.x : c.y)) < d)) continue;
                // A vertex near the infinite side line may still lie beyond the side's ends. The
                // gap measures how far; 0 means beside the side itself, and the vertex with the
                // smallest gap wins.
                const double gap = verticalSide ? rangeGap(c.y, yFrom, k.y) : rangeGap(c.x, xFrom, k.x);
                if (gap < least) {
                    least = gap;
                    winner = v;
                    winnerSide = side;
                }
            }
        }
        bool edgeFound = false;
        // A vertex within d of the side's extent settles the matter. One farther along the line is
        // kept only as a reserve, used when no circular edge touches a side.
        if (winner == nullptr || least > d) {
            for (const DEEdge* e : manager_->getCanvasEdges()) {
                if (!e->isCircular()) continue;
                for (int i = 0; i < nSides && !edgeFound; ++i) {
                    const int side = sideIndex[i];
                    double across = lineOf(side);
                    double along = 0;
                    const bool hit = side < 2 ? e->snapTangentVerticalSegment(yFrom, k.y, across, along, d)
                                              : e->snapTangentHorizontalSegment(xFrom, k.x, across, along, d);
                    if (!hit || !std::isfinite(across) || !std::isfinite(along)) continue;
                    fix(side, across);
                    SnapResult r(SnapSideTangent, side, SnapSourceEdge, e);
                    r.position = side < 2 ? DVec2(across, along) : DVec2(along, across);
                    record(r);
                    edgeFound = true;
                }
                if (edgeFound) break;
            }
        }
        if (!edgeFound && winner != nullptr) {
            fix(winnerSide, winnerSide < 2 ? winner->getXCoord() : winner->getYCoord());
            record(SnapResult(SnapSideThrough, winnerSide, SnapSourceVertex, winner));
        }
    }
    // The grid is asked only when geometry gave nothing, and the first side that meets a grid line
    // ends the search.
    if (results_.empty() && snapToGrid_) {
        for (int i = 0; i < nSides && results_.empty(); ++i) {
            const int side = sideIndex[i];
            double v = lineOf(side);
            const bool hit = side < 2 ? gridSnapper_->snapX(v, d) : gridSnapper_->snapY(v, d);
            if (!hit || !std::isfinite(v)) continue;
            fix(side, v);
            record(SnapResult(SnapSideThrough, side, side < 2 ? SnapSourceGridX : SnapSourceGridY));
        }
    }
    // The result keeps the pointer's smaller offset and need not be the square's corner. For P =
    // (0, 0), pointer (5, -3) and a side found at x = 4.8, it is (4.8, -3).
    DVec2 s = pos;
    auto correctX = [&] {
        if (dy != 0 && std::fabs(s.x - p.x) > std::fabs(s.y - p.y)) s.x = p.x + signOf(dx / dy) * (s.y - p.y);
    };
    // Keeps the dominant coordinate dominant after the snap. With pointer (5, -4.9) and x snapped
    // to 4.7, y would now be larger and set another size, so it is pulled to -4.7.
    auto correctY = [&] {
        if (std::fabs(s.y - p.y) > std::fabs(s.x - p.x)) s.y = p.y + signOf(dy / dx) * (s.x - p.x);
    };
    if (fixedX) {
        if (xDominant) {
            s.x = fixX;
            correctY();
        } else {
            // The found x gives the size, but y decides it for this pointer, so the size moves to
            // y with the pointer's sign: pointer (3, 5) and a side at x = 5.2 give (3, 5.2).
            s.y = p.y + (dy > 0 ? 1 : -1) * std::fabs(fixX - p.x);
            correctX();
        }
    } else if (fixedY) {
        if (!xDominant) {
            s.y = fixY;
            correctX();
        } else {
            s.x = p.x + (dx > 0 ? 1 : -1) * std::fabs(fixY - p.y);
            correctY();
        }
    }
    if (isFinite(s))
        snappedPos_ = s;
    else
        results_.clear();
}

// Only the radius is snapped; the point stays on the ray from the centre through the pointer.
// Vertices come first, then tangent edges, then the grid, and one result at most is recorded.
void SnapManager::snapCenterCircle(const DVec2& pos) {
    const DVec2& p = previousPoint_;
    const double r = (pos - p).norm();
    // The pointer on the centre gives no circle to snap.
    if (!(r > 0) || !std::isfinite(r)) return;
    const double d = snapDistance_;
    // For a centre at the origin and the pointer at (3, 4), r is 5, and a radius of 10 gives (6,
    // 8).
    auto scaled = [&](double radius) { return p + (pos - p) * (radius / r); };
    if (snapToGeom_) {
        const DEVertex* winner = nullptr;
        double least = d;
        double winnerDistance = 0;
        for (const DEVertex* v : manager_->getCanvasVertices()) {
            const double w = (v->getCoord() - p).norm();
            // Compares radii, not positions, so a vertex on the far side of the centre can set the
            // size as well as one under the pointer.
            const double gap = std::fabs(w - r);
            if (gap < least) {
                least = gap;
                winner = v;
                winnerDistance = w;
            }
        }
        if (winner != nullptr && isFinite(scaled(winnerDistance))) {
            snappedPos_ = scaled(winnerDistance);
            // The result refers to the vertex the circle passes through, with its quadrant as
            // index, while snappedPos_ remains on the pointer's ray.
            SnapResult res(SnapSourceOnCurve, quadrantOf(winner->getCoord(), p), SnapSourceVertex, winner);
            res.position = winner->getCoord();
            record(res);
            return;
        }
        for (const DEEdge* e : manager_->getCanvasEdges()) {
            // Restarted from the pointer's radius for each edge, since the call writes the
            // touching radius into it; the first edge that gives finite values is used.
            double radius = r;
            DVec2 t;
            if (!e->snapTangentCircle(p, radius, t, d) || !isFinite(t) || !isFinite(scaled(radius))) continue;
            snappedPos_ = scaled(radius);
            SnapResult res(SnapTangent, quadrantOf(t, p), SnapSourceEdge, e);
            res.position = t;
            record(res);
            return;
        }
    }
    if (!snapToGrid_) return;
    for (int axis = 0; axis < 2; ++axis) {
        for (double side : {1.0, -1.0}) {
            // Tries the outermost points of the circle in the order right, left, top, bottom. If
            // the right one at 0 + 5 snaps to 6, the circle takes radius 6 and touches that grid
            // line.
            double v = p[axis] + side * r;
            const bool hit = axis == 0 ? gridSnapper_->snapX(v, d) : gridSnapper_->snapY(v, d);
            if (!hit || !std::isfinite(v)) continue;
            const DVec2 s = scaled(std::fabs(v - p[axis]));
            if (!isFinite(s)) continue;
            snappedPos_ = s;
            record(SnapResult(SnapTangent, axis == 0 ? SnapSourceGridX : SnapSourceGridY));
            return;
        }
    }
}

// Reports which foreign vertex or edge the dragged edge meets and leaves snappedPos_ at the
// pointer. The first vertex on the edge wins, and tangency is examined only when there is none.
void SnapManager::snapDraggedEdge() {
    if (!snapToGeom_ || draggedEdge_ == nullptr) return;
    // Parts of the dragged object move along with the edge, so they are no targets.
    auto skipped = [&](const DESketchPart& part) { return part.isChanged() || &part.getObject() == draggedObject_; };
    for (const DEVertex* v : manager_->getCanvasVertices()) {
        if (skipped(*v)) continue;
        DVec2 dir;
        double dist2 = 0;
        // The roles are reversed compared with point snapping: the dragged edge is asked about
        // each resting vertex.
        if (draggedEdge_->snapPoint(v->getCoord(), snapDistance_, dir, dist2) && dist2 < snapDistance2_) {
            record(SnapResult(SnapSourceOnCurve, -1, SnapSourceVertex, v));
            return;
        }
    }
    const bool circular = draggedEdge_->isCircular();
    // Tangency is tested for circular and straight dragged edges; other curves can meet vertices
    // only.
    if (!circular && !draggedEdge_->isStraight()) return;
    // For a circular edge a is the centre and b stays unused; for a straight one they are its
    // ends.
    DVec2 a, b;
    double radius = 0;
    if (circular)
        draggedEdge_->getCircleData(a, radius);
    else
        draggedEdge_->getStartEnd(a, b);
    for (const DEEdge* e : manager_->getCanvasEdges()) {
        if (skipped(*e)) continue;
        DVec2 t;
        // A fresh copy for each edge, because snapTangentCircle may change the radius it is given.
        double r = radius;
        const bool hit = circular ? e->snapTangentCircle(a, r, t, snapDistance_)
                                  : e->snapTangentLineSegment(a, b, snapDistance_, t);
        if (hit) {
            record(SnapResult(SnapTangent, -1, SnapSourceEdge, e));
            return;
        }
    }
}
