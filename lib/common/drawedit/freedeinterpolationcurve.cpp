// FreeDEInterpolationCurve: reading, drawing the open and the periodic spline, drags and moves.
#include "freedeinterpolationcurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "commongeomutil.h"
#include "deentity.h"
#include "exception.h"
#include "freedraweditmanager.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;

}  // namespace

FreeDEInterpolationCurve::FreeDEInterpolationCurve(FreeDrawEditManager& manager, int featureId)
    : FreeDECurveComponent(manager, featureId) {}

FreeDEInterpolationCurve::FreeDEInterpolationCurve(FreeDEInterpolationCurve&& other) noexcept
    : FreeDECurveComponent(std::move(other)), points_(std::move(other.points_)) {}

FreeDEInterpolationCurve& FreeDEInterpolationCurve::operator=(FreeDEInterpolationCurve&& other) noexcept {
    if (this != &other) {
        // The base assignment takes only the base part of other, so other.points_ is still intact
        // when it is moved on the next line.
        FreeDECurveComponent::operator=(std::move(other));
        points_ = std::move(other.points_);
    }
    return *this;
}

void FreeDEInterpolationCurve::getProperties(OSerialBinaryByteStream& os) { writePointList(os, points_); }

// A 4-byte count, then two 8-byte doubles per point: 3 points take 52 bytes. This has to agree
// with what getProperties writes.
std::uint64_t FreeDEInterpolationCurve::getPropertiesStreamSize() const { return 4 + 16 * points_.size(); }

void FreeDEInterpolationCurve::setProperties(ISerialBinaryByteStream& is) {
    is >> closed_;
    readPointList(is, points_);
    // Counted here but tested only after the last field is read. A closed list A, B, A passes with
    // 3 points and 2 vertices, while A, B is refused.
    const int n = static_cast<int>(points_.size());
    is >> interiorLock_ >> startCondition_ >> startTangent_.x >> startTangent_.y >> endCondition_ >> endTangent_.x >>
        endTangent_.y;
    // A closed spline needs two segments, and its edge ends at vertex 1.
    if (closed_ != 0 && (n < 3 || vertexCount() < 2)) QN_THROW("Error_reading_file", "Count", n);
}

// The snapshot is the base that moveObject adds its offset to and the source of the getOrig
// coordinates, so it has to be taken before a move or an edge drag starts.
void FreeDEInterpolationCurve::setPropertiesPreTransformation() { snapshotPoints_ = points_; }

void FreeDEInterpolationCurve::restorePropertiesPreTransformation() { points_ = snapshotPoints_; }

// An open curve reports at least 2, because its edge names vertices 0 and 1 even when the list is
// shorter. A closed list A, B, C, A gives 3, and so does A, B, C without the repetition.
int FreeDEInterpolationCurve::vertexCount() const {
    const int n = static_cast<int>(points_.size());
    if (closed_ == 0) return std::max(n, 2);
    return endPointsCoincide(points_) ? n - 1 : n;
}

// An open curve numbers its two ends first, so the interior shifts by one: with 5 points, vertices
// 0, 1, 2, 3, 4 stand for points 0, 4, 1, 2, 3.
int FreeDEInterpolationCurve::convertVertexIndexToTableIndex(int vertexId) const {
    if (closed_ != 0) return vertexId;
    if (vertexId == 0) return 0;
    if (vertexId == 1) return static_cast<int>(points_.size()) - 1;
    return vertexId - 1;
}

// The number of vertices is settled here from the points held, so the properties have to be read
// first. Coordinates and the curve itself come later, from updateObjects.
void FreeDEInterpolationCurve::createObjects(const qnvec::Vector<int>& objectIds) {
    FreeDERenderObject* object = appendSingleObject(objectIds);
    if (object == nullptr) return;
    FreeDERenderObject& o = *object;
    // Any value other than exactly 0 locks the auxiliary vertices.
    const bool interiorFree = interiorLock_ == 0.0;
    const int primary = closed_ != 0 ? 1 : 2;
    const int count = vertexCount();
    for (int v = 0; v < count; ++v) {
        if (v < primary)
            o.createDrawVertex(v, false, true, true);
        else
            o.createDrawVertex(v, true, interiorFree, interiorFree);
    }
    o.createDrawEdge(0, false, true, true);
}

// Loops over the vertices that were created, not over vertexCount(): dragging an end point of a
// closed list can change whether its ends coincide, and with it that count, while the drawn
// vertices stay the same.
void FreeDEInterpolationCurve::setVertices(FreeDERenderObject& o) const {
    for (int v = 0; v < o.getNumberOfDrawVertices(); ++v) o.setVertexData(v, points_[convertVertexIndexToTableIndex(v)]);
}

void FreeDEInterpolationCurve::updateObjects() {
    FreeDERenderObject* o = getObjectByIndex(0);
    if (o == nullptr) return;
    if (closed_ != 0)
        drawClosed(*o);
    else
        drawOpen(*o);
}

void FreeDEInterpolationCurve::drawOpen(FreeDERenderObject& o) {
    const int n = static_cast<int>(points_.size());
    const auto start = BSplineInterpolator::intToBndCond(startCondition_);
    const auto end = BSplineInterpolator::intToBndCond(endCondition_);
    // The interpolator refuses fewer than 2 points before it reads any.
    const int m = BSplineInterpolator::getNumControls(std::max(n, 0), start, end);
    // Coordinates are interleaved, point i at 2i and 2i + 1, which is the layout described to
    // interpolate by the offset 1 between components and the step 2 between points.
    qnvec::Vector<double> coords(2 * static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        coords[2 * i] = points_[i].x;
        coords[2 * i + 1] = points_[i].y;
    }
    const double startTangent[2] = {startTangent_.x, startTangent_.y};
    const double endTangent[2] = {endTangent_.x, endTangent_.y};
    // Sized before the call, since interpolate writes into this plain array; degree, params and
    // knots are filled in by the call itself.
    qnvec::Vector<double> controls(2 * static_cast<std::size_t>(std::max(m, 0)));
    qnvec::Vector<double> params, knots;
    int degree = 0;
    BSplineInterpolator().interpolate(2, n, coords.data(), 1, 2, start, startTangent, end, endTangent, degree, params,
                                      knots, controls.data());
    qnvec::Vector<DVec2> controlPoints(static_cast<std::size_t>(m));
    for (int j = 0; j < m; ++j) controlPoints[j] = DVec2(controls[2 * j], controls[2 * j + 1]);
    // The first change to the drawing. It has to stay below the interpolation, which can throw.
    setVertices(o);
    o.setDataForSplineEdge(0, 0, 1, params.front(), params.back(), degree, knots, controlPoints,
                           qnvec::Vector<double>(static_cast<std::size_t>(m), 1.0));
}

// Computes a periodic cubic as Bezier segments, then converts them to the control points and knots
// of one B-spline, because the edge takes a single spline.
void FreeDEInterpolationCurve::drawClosed(FreeDERenderObject& o) {
    const int n = static_cast<int>(points_.size());
    const int s = n - 1;
    if (s < 2) QN_THROW("Tavrel_assertion_failure", "Points", n);
    // The Bezier polygon P0, A0, B0, P1, ..., P(s), six doubles per segment.
    qnvec::Vector<double> bezier(6 * static_cast<std::size_t>(s) + 2);
    // Point i sits at 6i, followed by the two inner control points of its segment at 6i + 2 and 6i
    // + 4. With 4 points there are 3 segments and 20 doubles, the last point at 18.
    for (int i = 0; i < n; ++i) {
        bezier[6 * i] = points_[i].x;
        bezier[6 * i + 1] = points_[i].y;
    }
    // One pointer per coordinate, each advancing by 6 doubles, lets the solver read the points and
    // write the control points in place.
    const double* coords[2] = {&bezier[0], &bezier[1]};
    double* ctrl1[2] = {&bezier[2], &bezier[3]};
    double* ctrl2[2] = {&bezier[4], &bezier[5]};
    qnvec::Vector<double> t(static_cast<std::size_t>(n));
    // Five scratch arrays of s doubles each, handed over as consecutive slices.
    qnvec::Vector<double> work(5 * static_cast<std::size_t>(s));
    qnutil::bezierSplineInterpolatePeriodic(2, s, 6, coords, t.data(), ctrl1, ctrl2, &work[0], &work[s], &work[2 * s],
                                            &work[3 * s], &work[4 * s]);
    auto a = [&](int i) { return DVec2(bezier[6 * i + 2], bezier[6 * i + 3]); };
    auto b = [&](int i) { return DVec2(bezier[6 * i + 4], bezier[6 * i + 5]); };

    qnvec::Vector<double> knots;
    // Three extra knots at each end clamp the cubic, which relies on t running from 0 to 1. For n
    // = 4 that makes 10 knots, matching 6 control points plus degree plus 1.
    knots.reserve(static_cast<std::size_t>(n) + 6);
    knots.insert(knots.end(), 3, 0.0);
    knots.insert(knots.end(), t.begin(), t.end());
    knots.insert(knots.end(), 3, 1.0);
    // The de Boor points of the C2 cubic whose Bezier segments were just computed.
    qnvec::Vector<DVec2> d(static_cast<std::size_t>(n) + 2);
    d[0] = points_[0];
    d[1] = a(0);
    for (int i = 1; i <= n - 2; ++i) {
        // q is the share of the segment before point i in the two segments around it. The next
        // line blends the extensions of both neighbouring control legs with weights q and 1 - q,
        // which coincide for a C2 curve. With q = 0.5 and coordinates 1, 2, 4, 5 for a(i-1),
        // b(i-1), a(i), b(i), the result is 2 + 4 - 0.5 - 2.5 = 3.
        const double q = (t[i] - t[i - 1]) / (t[i + 1] - t[i - 1]);
        d[i + 1] = b(i - 1) + a(i) - a(i - 1) * (1 - q) - b(i) * q;
    }
    d[n] = b(n - 2);
    // Point 0 again, so the curve ends exactly where it starts.
    d[n + 1] = points_[0];
    setVertices(o);
    o.setDataForSplineEdge(0, 0, 1, t.front(), t.back(), 3, knots, d,
                           qnvec::Vector<double>(d.size(), 1.0));
}

// Drags edit points_ directly, so there is nothing to read back from the drawing.
void FreeDEInterpolationCurve::updateFeatureProps() {}

void FreeDEInterpolationCurve::dragEntity(int, const DEEntity* entity, const DVec2& position, const DVec2& start, bool,
                                          bool) {
    FreeDERenderObject* o = getObjectByIndex(0);
    if (o == nullptr) return;
    const DEEntityType type = entity->getEntityType();
    const int id = entity->getEntityId();
    // Copied before any edit, as the state to return to if the redraw throws.
    const qnvec::Vector<DVec2> before = points_;
    if (type == VertexPart && id >= 0 && id < o->getNumberOfDrawVertices()) {
        if (!isFinite(position)) return;
        points_[convertVertexIndexToTableIndex(id)] = position;
        // The repetition of the first point follows it.
        if (closed_ != 0 && id == 0 && o->getNumberOfDrawVertices() < static_cast<int>(points_.size()))
            points_.back() = position;
    } else if (type == EdgePart && id == 0) {
        if (!isFinite(position - start)) return;
        // position - start is the whole offset since the drag began, and moveObject applies it to
        // the snapshot, so steps do not add up: from start (0, 0), positions (3, 1) and then (5,
        // 1) leave the curve shifted by (5, 1).
        moveObject(0, position - start);
    } else {
        return;
    }
    try {
        updateObjects();
    } catch (const qnbase::Exception&) {
        // Points the spline cannot pass (two equal neighbours) keep the curve of before.
        points_ = before;
        // Redraws from the restored points; an exception from this second attempt reaches the
        // caller.
        updateObjects();
    }
}

void FreeDEInterpolationCurve::addEntitiesToMove(int, const qnvec::Vector<int>& edgeIds,
                                                 const qnvec::Vector<int>& vertexIds, MoveState& moveState) {
    // No number of selected points makes the whole curve.
    addWholeWhenComplete(edgeIds, vertexIds, std::numeric_limits<std::size_t>::max(), moveState);
}

void FreeDEInterpolationCurve::moveObject(int, const DVec2& offset) {
    // Without a snapshot n is 0 and the points stay as they are.
    const std::size_t n = std::min(points_.size(), snapshotPoints_.size());
    for (std::size_t i = 0; i < n; ++i) points_[i] = snapshotPoints_[i] + offset;
}

bool FreeDEInterpolationCurve::allowSnapping(const DEEntity* entity, bool, bool) {
    return entity->getEntityType() == VertexPart;
}

const DEVertex* FreeDEInterpolationCurve::getStartVertex() const {
    const FreeDERenderObject* o = getObjectByIndex(0);
    return o != nullptr ? &o->getDrawVertex(0) : nullptr;
}

const DEVertex* FreeDEInterpolationCurve::getEndVertex() const {
    // Tested before the object is looked up, so a closed placeholder throws too instead of
    // returning null.
    if (closed_ != 0) QN_THROW("Tavrel_assertion_failure", "Closed", closed_, "a closed curve has no end vertex");
    const FreeDERenderObject* o = getObjectByIndex(0);
    return o != nullptr ? &o->getDrawVertex(1) : nullptr;
}

DVec2 FreeDEInterpolationCurve::getOrigStartVertexCoord() const {
    return snapshotPoints_.empty() ? DVec2() : snapshotPoints_.front();
}

DVec2 FreeDEInterpolationCurve::getOrigEndVertexCoord() const {
    if (snapshotPoints_.empty()) return {};
    // Taken from the front for a closed curve, which holds even for a list that does not repeat
    // its first point at the end.
    return closed_ != 0 ? snapshotPoints_.front() : snapshotPoints_.back();
}
