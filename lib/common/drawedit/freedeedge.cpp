// FreeDEEdge: straight, circular and rational spline edges of free-drawing objects.
#include "freedeedge.h"

#include <cmath>

#include "commongeomutil.h"
#include "deutil.h"
#include "exception.h"
#include "freedraweditfeature.h"

using qnvec::DVec2;

namespace {

// One segment fewer than there are points; fillRenderVertices and getNumberOfRenderVertices both
// take it from here, so their totals agree.
const int c_circleSegments = DEEdge::nCircleRenderPoints - 1;

// Pushes points 0 .. n as segment pairs: the inner points twice.
template <class PointAt>
void pushPolyline(DERenderVerticesCollector& collector, int n, PointAt pointAt) {
    // Each segment needs its own two vertices, so n segments push 2n: for n = 3 the points go out
    // as 0,1,1,2,2,3. That total has to equal getNumberOfRenderVertices. pointAt is called exactly
    // once per index in rising order, which the circular case below depends on.
    for (int i = 0; i <= n; ++i) {
        const DVec2 p = pointAt(i);
        const auto x = static_cast<float>(p.x);
        const auto y = static_cast<float>(p.y);
        collector.push(x, y);
        if (i > 0 && i < n) collector.push(x, y);
    }
}

}  // namespace

// The edge keeps a plain pointer to its object and does not own it, so the object has to stay
// alive and at the same address as long as the edge is used.
FreeDEEdge::FreeDEEdge(const FreeDERenderObject& object, int edgeId, bool auxiliary, bool draggable, bool pickable,
                       bool fixed)
    : DEEdge(edgeId, auxiliary, draggable, pickable, fixed, false, false), object_(&object) {}

FreeDEEdge::~FreeDEEdge() = default;

const DERenderObject& FreeDEEdge::getObject() const { return *object_; }

int FreeDEEdge::getNumberOfRenderVertices() const {
    switch (curveType_) {
    case Straight:
        return 2;
    case Circular:
        return 2 * c_circleSegments;
    case Spline:
        // The spline's segment count is decided only here; fillRenderVertices halves this result
        // to get its step count.
        return 2 * nSplineRenderSegments(2 * static_cast<int>(controlPoints_.size()));
    default:
        return 0;
    }
}

void FreeDEEdge::fillRenderVertices(DERenderVerticesCollector& collector) const {
    switch (curveType_) {
    case Straight: {
        DVec2 s, e;
        getStartEnd(s, e);
        pushPolyline(collector, 1, [&](int i) { return i == 0 ? s : e; });
        return;
    }
    case Circular: {
        // The points advance by one rotation each instead of a sine and cosine per point.
        const double step = (endParam_ - startParam_) / c_circleSegments;
        const double cs = std::cos(step);
        const double sn = std::sin(step);
        double c = std::cos(startParam_);
        double s = std::sin(startParam_);
        // The lambda carries state: each call after the first turns (c, s) by one step with the
        // angle addition formulas, so skipping, repeating or reordering indices would misplace
        // every later point. The old c is still needed for the new s, hence the temporary.
        pushPolyline(collector, c_circleSegments, [&](int i) {
            if (i > 0) {
                const double next = c * cs - s * sn;
                s = s * cs + c * sn;
                c = next;
            }
            return DVec2(center_.x + radius_ * c, center_.y + radius_ * s);
        });
        return;
    }
    case Spline: {
        const int n = getNumberOfRenderVertices() / 2;
        BSplineEvaluator ev;
        const double span = endParam_ - startParam_;
        pushPolyline(collector, n, [&](int i) {
            DVec2 p;
            // Parameters are spread evenly from start to end, both included. A negative span
            // simply walks the spline backwards.
            ev.evalCurveRat2(degree_, knots_, controlPoints_, weights_, -1, startParam_ + span * i / n, 0, &p,
                             nullptr, nullptr);
            return p;
        });
        return;
    }
    default:
        QN_THROW("Unknown curve type", "Curve_type", curveType_);
    }
}

// Because vertices are read live, a straight edge follows a moved vertex at once. Arcs and splines
// keep their stored centre or control points until new data is set.
void FreeDEEdge::getStartEnd(DVec2& start, DVec2& end) const {
    start = startVertex_ == -1 ? startCoord_ : object_->getDrawVertex(startVertex_).getCoord();
    end = endVertex_ == -1 ? endCoord_ : object_->getDrawVertex(endVertex_).getCoord();
}

void FreeDEEdge::getCircleData(DVec2& center, double& radius) const {
    // center_ and radius_ survive a later change to another curve type, so without this check a
    // former arc's values could be handed out.
    if (curveType_ != Circular) QN_THROW("Tavrel_assertion_failure", "Curve_type", curveType_);
    center = center_;
    radius = radius_;
}

void FreeDEEdge::getCircleAngles(double& first, double& second) const {
    if (curveType_ != Circular) QN_THROW("Tavrel_assertion_failure", "Curve_type", curveType_);
    // A clockwise arc stores its start angle above its end angle. Sorting drops that direction:
    // start 0 and end -1.57 come back as -1.57 and 0.
    first = std::min(startParam_, endParam_);
    second = std::max(startParam_, endParam_);
}

// Here u is the spline's own parameter, not the normalised t, and derivatives are with respect to
// u. Callers may pass null for derivatives above nDeriv.
void FreeDEEdge::evalSpline(double u, int nDeriv, DVec2* p, DVec2* d1, DVec2* d2) const {
    BSplineEvaluator ev;
    ev.evalCurveRat2(degree_, knots_, controlPoints_, weights_, -1, u, nDeriv, p, d1, d2);
}

void FreeDEEdge::evalStraight(double t, DVec2& position, DVec2& derivative) const {
    DVec2 s, e;
    getStartEnd(s, e);
    position = s + (e - s) * t;
    // This is the full end minus start, the true derivative for t in 0 to 1. evalEdge2 returns it
    // as it is, while evalPosDir scales it to unit length.
    derivative = e - s;
}

void FreeDEEdge::evalPosDir(double t, DVec2& position, DVec2& direction) const {
    switch (curveType_) {
    case Straight:
        evalStraight(t, position, direction);
        break;
    case Circular: {
        const double a = (1 - t) * startParam_ + t * endParam_;
        position = center_ + DVec2(std::cos(a), std::sin(a)) * radius_;
        direction = DVec2(-std::sin(a), std::cos(a));
        // The tangent above points towards growing angles, but on a clockwise arc t runs towards
        // smaller ones, so it is turned round to keep pointing from start to end.
        if (startParam_ > endParam_) direction = -direction;
        break;
    }
    case Spline: {
        evalSpline((1 - t) * startParam_ + t * endParam_, 1, &position, &direction, nullptr);
        if (startParam_ > endParam_) direction = -direction;
        break;
    }
    default:
        QN_THROW("Unknown curve type", "Curve_type", curveType_);
    }
    const double n2 = direction.norm2();
    // A zero derivative, such as a straight edge whose ends coincide, stays a zero vector instead
    // of being divided by zero.
    if (n2 > 0) direction = direction / std::sqrt(n2);
}

void FreeDEEdge::evalEdge2(double t, DVec2& position, DVec2& firstDerivative, DVec2& secondDerivative) const {
    switch (curveType_) {
    case Straight:
        evalStraight(t, position, firstDerivative);
        secondDerivative = DVec2(0, 0);
        return;
    case Circular: {
        // The signed delta carries the chain rule from angle to t, so a clockwise arc needs no
        // extra flip. For radius 2 and a quarter turn, the first derivative has length 2 * 1.571 =
        // 3.14 and the second 2 * 1.571 * 1.571 = 4.93.
        const double delta = endParam_ - startParam_;
        const double a = startParam_ + t * delta;
        const DVec2 radial(std::cos(a), std::sin(a));
        position = center_ + radial * radius_;
        firstDerivative = DVec2(-radial.y, radial.x) * (delta * radius_);
        secondDerivative = radial * (-delta * delta * radius_);
        return;
    }
    case Spline: {
        const double delta = endParam_ - startParam_;
        // A straight spline has no second derivative to evaluate: it is zero.
        const int nDeriv = degree_ == 1 ? 1 : 2;
        DVec2 d1, d2;
        evalSpline(startParam_ + t * delta, nDeriv, &position, &d1, &d2);
        firstDerivative = d1 * delta;
        secondDerivative = d2 * (delta * delta);
        return;
    }
    default:
        QN_THROW("Unknown curve type", "Curve_type", curveType_);
    }
}

// Only the ids change; the cached end points, the parameters and the changed mark stay as they
// were.
void FreeDEEdge::setStartEndVertex(int start, int end) {
    startVertex_ = start;
    endVertex_ = end;
}

void FreeDEEdge::setDataForStraightEdge(int startVertex, int endVertex) {
    startVertex_ = startVertex;
    endVertex_ = endVertex;
    curveType_ = Straight;
    startParam_ = 0;
    endParam_ = 1;
    // The ids are stored before this call because getStartEnd looks the vertices up through them.
    // With an id of -1 the cached point is kept.
    getStartEnd(startCoord_, endCoord_);
    updateChangedStatusFromVertices();
}

void FreeDEEdge::setDataForCircularEdge(int startVertex, int endVertex, const DVec2& center, double radius,
                                        bool counterClockwise) {
    // The comparison has to come before the old values are overwritten. Direction is read from the
    // order of the stored angles, and the tolerances scale with the radius; the centre test
    // compares squares to avoid a root.
    if (!isChanged()) {
        const bool orientationDiffers = counterClockwise != (endParam_ > startParam_);
        const bool radiusDiffers = std::fabs(radius_ - radius) > radius * REL_TOL_CHANGED;
        const bool centerDiffers =
            (center_ - center).norm2() > radius * radius * REL_TOL_CHANGED * REL_TOL_CHANGED;
        if (orientationDiffers || radiusDiffers || centerDiffers) setChanged();
    }
    curveType_ = Circular;
    startVertex_ = startVertex;
    endVertex_ = endVertex;
    DVec2 s, e;
    getStartEnd(s, e);
    // Only the angles of the end points are used, so a vertex must lie at distance radius from
    // center for the arc to meet it. atan2 knows nothing of the direction, so the helper gets the
    // flag to settle the pair; elsewhere a start above the end means clockwise.
    startParam_ = std::atan2(s.y - center.y, s.x - center.x);
    endParam_ = std::atan2(e.y - center.y, e.x - center.x);
    DEUtil::computeStartEndCirclePars(startParam_, endParam_, counterClockwise);
    center_ = center;
    radius_ = radius;
    startCoord_ = s;
    endCoord_ = e;
    updateChangedStatusFromVertices();
}

void FreeDEEdge::setDataForSplineEdge(int startVertex, int endVertex, double startParam, double endParam,
                                      int degree, const qnvec::Vector<double>& knots,
                                      const qnvec::Vector<DVec2>& controlPoints, const qnvec::Vector<double>& weights) {
    if (!isChanged()) {
        bool differs = controlPoints.size() != controlPoints_.size();
        // Comparing sizes first keeps the loop's indices valid in both lists. The summed squared
        // movement is then weighed against the summed squared lengths of the old points: old
        // points (3,4) and (0,0) give a limit of 25 times the squared tolerance.
        if (!differs) {
            double a = 0;
            double d = 0;
            for (std::size_t i = 0; i < controlPoints.size(); ++i) {
                a += controlPoints_[i].norm2();
                d += (controlPoints_[i] - controlPoints[i]).norm2();
            }
            differs = d > a * REL_TOL_CHANGED * REL_TOL_CHANGED;
        }
        if (differs) setChanged();
    }
    startParam_ = startParam;
    endParam_ = endParam;
    curveType_ = Spline;
    startVertex_ = startVertex;
    endVertex_ = endVertex;
    degree_ = degree;
    knots_ = knots;
    controlPoints_ = controlPoints;
    weights_ = weights;
    getStartEnd(startCoord_, endCoord_);
    updateChangedStatusFromVertices();
}

void FreeDEEdge::copyData(const FreeDEEdge& other) {
    // The other's ends are resolved through its own object and land in this edge's cache. They
    // show only where this edge's vertex id is -1; otherwise its own vertices still decide.
    other.getStartEnd(startCoord_, endCoord_);
    curveType_ = other.curveType_;
    startParam_ = other.startParam_;
    endParam_ = other.endParam_;
    center_ = other.center_;
    radius_ = other.radius_;
    degree_ = other.degree_;
    knots_ = other.knots_;
    controlPoints_ = other.controlPoints_;
    weights_ = other.weights_;
    if (other.isChanged()) setChanged();
}

void FreeDEEdge::updateChangedStatusFromVertices() {
    // The mark is only ever raised here, not cleared. Vertices must therefore be updated before
    // the edges that use them, or a moved vertex goes unnoticed.
    if (isChanged()) return;
    if ((startVertex_ >= 0 && object_->getDrawVertex(startVertex_).isChanged()) ||
        (endVertex_ >= 0 && object_->getDrawVertex(endVertex_).isChanged()))
        setChanged();
}
