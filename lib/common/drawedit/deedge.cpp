// DEEdge: draw edge boxes, render points and the geometric queries of snapping and picking.
#include "deedge.h"

#include <algorithm>
#include <cmath>

#include "deutil.h"

using qnvec::DVec2;

namespace {

// Computes the box of a draw edge from its render vertices and answers the crossing, projection
// and snapping queries. Each query branches on isStraight and isCircular, reads the current shape
// through the virtual getters and works in plain vector algebra, where * between two vectors is
// the dot product. Only the box is stored, so it is as fresh as the last computeBoundingBox call,
// while the queries always see the current shape. In the intersection queries result is also an
// input: its old value selects one of two crossings.
class BoxCollector : public DERenderVerticesCollector {
public:
    explicit BoxCollector(DEBoundingBox& box) : box_(box) {}

private:
    void pushImpl(float x, float y) override { box_.expandWithPoint(DVec2(x, y)); }
    DEBoundingBox& box_;
};

// Centre m, radius r and the start and end angles s and e of a circular edge, with e not below s.
// onArc takes a vector from the centre, not a point.
struct Circle {
    DVec2 m;
    double r = 0;
    double s = 0;
    double e = 0;
    // The direction v (from the centre) lies on the arc.
    bool onArc(const DVec2& v) const { return DEUtil::angleInPeriod(v.x, v.y, s) <= e; }
};

// Callers check isCircular first, since the getters mean nothing for other edges.
Circle circleOf(const DEEdge& edge) {
    Circle c;
    edge.getCircleData(c.m, c.r);
    edge.getCircleAngles(c.s, c.e);
    return c;
}

// Squared distance from w = point - S to the segment S + [0, 1] e, given perp^2.
double segmentDistance2(const DVec2& w, const DVec2& e, double perp2) {
    const double ee = e * e;
    // a is the position along e scaled by the length of e, so it runs from 0 to ee on the segment.
    // For e = (4, 0) and w = (7, 1), a = 28 exceeds ee = 16, and the result is 1 + 12 * 12 / 16 =
    // 10, which is 3 squared plus 1 squared.
    const double a = w * e;
    if (a < 0) return perp2 + a * a / ee;
    if (a > ee) return perp2 + (a - ee) * (a - ee) / ee;
    return perp2;
}

// The crossing of the two on the side of the hint: F + q rho when (hint - F) . rho > 0.
DVec2 pickSide(const DVec2& f, const DVec2& rho, double q, const DVec2& hint) {
    // A hint exactly on the dividing line takes the minus side.
    return (hint - f) * rho > 0 ? f + rho * q : f - rho * q;
}

}  // namespace

DEEdge::DEEdge(int id, bool auxiliary, bool draggable, bool pickable, bool fixed, bool flag5, bool flag6)
    : DESketchPart(id, EdgePart, getMarkingMask(auxiliary, draggable, pickable, fixed, flag5, flag6)) {}

void DEEdge::computeBoundingBox() {
    // Starting from an empty box lets the result shrink when the edge has become smaller;
    // otherwise the old extent would stay in it.
    boundingBox_ = DEBoundingBox();
    BoxCollector collector(boundingBox_);
    fillRenderVertices(collector);
}

// The number of points pushed must agree with getNumberOfRenderEdgePoints, which returns 2.
void DEEdge::fillRenderEdgePoints(DERenderVerticesCollector& collector) const {
    DVec2 s, e;
    getStartEnd(s, e);
    collector.push(static_cast<float>(s.x), static_cast<float>(s.y));
    collector.push(static_cast<float>(e.x), static_cast<float>(e.y));
}

int DEEdge::nSplineRenderSegments(int n) {
    // The last two formulas meet at the border: h = 50 gives 25 * 50 - 1 = 1249 and h = 51 gives
    // 51 + 1199 = 1250.
    const int h = n / 2;
    if (h < 3) return 1;
    if (h <= 50) return 25 * h - 1;
    return h + 1199;
}

bool DEEdge::intersectLine(const DVec2& p, const DVec2& direction, DVec2& result) const {
    if (isStraight()) {
        DVec2 s, e;
        getStartEnd(s, e);
        const DVec2 d = e - s;
        const double den = d.y * direction.x - d.x * direction.y;
        // Zero means that the line is parallel to the edge or that the edge has no length.
        if (den == 0) return false;
        // t is not limited to [0, 1], so the crossing may lie beyond the ends. Edge (0, 0) to (4,
        // 0) with p = (1, 2) and direction (0, 1) gives den = -4, t = 0.25 and the result (1, 0).
        const double t = ((p.y - s.y) * direction.x + (s.x - p.x) * direction.y) / den;
        result = s + d * t;
        return true;
    }
    if (isCircular()) {
        const Circle c = circleOf(*this);
        const DVec2 w = c.m - p;
        const double h = w * direction;
        // h leads from p to the foot of the centre on the line, and disc is the squared half
        // chord. With p at the origin, direction (1, 0), centre (5, 0) and radius 2, h = 5 and
        // disc = 4, so the crossings are at 3 and 7; an incoming result at x = 1 picks 3.
        const double disc = h * h + c.r * c.r - w * w;
        if (disc < 0) return false;
        const double s = std::sqrt(disc);
        const double u = (result - p) * direction;
        result = p + direction * (u > h ? h + s : h - s);
        return true;
    }
    return false;
}

bool DEEdge::intersectCircle(const DVec2& center, double radius, DVec2& result) const {
    if (isStraight()) {
        DVec2 s, e;
        getStartEnd(s, e);
        DVec2 n = e - s;
        n.normalize();
        const DVec2 ps = center - s;
        const double h = ps * n;
        const double disc = h * h + radius * radius - ps * ps;
        if (disc < 0) return false;
        const double q = std::sqrt(disc);
        // u must be taken before result is overwritten, because it holds the side the caller
        // wants.
        const double u = (result - s) * n;
        result = s + n * (u > h ? h + q : h - q);
        return true;
    }
    if (isCircular()) {
        const Circle c = circleOf(*this);
        const DVec2 delta = c.m - center;
        const double d2 = delta * delta;
        // Concentric circles have no single crossing line, and the divisions by d2 below need it
        // positive.
        if (!(d2 > 0)) return false;
        // f is the foot of the common chord and k the squared half chord, both in units of delta.
        // Two circles of radius 5 centred at (0, 0) and (6, 0) give mu = -0.5, f = (3, 0) and k =
        // 16 / 36, hence the crossings (3, 4) and (3, -4).
        const double mu = (radius * radius - c.r * c.r) / (2 * d2) - 0.5;
        const DVec2 f = c.m + delta * mu;
        const double k = c.r * c.r / d2 - mu * mu;
        if (k < 0) return false;
        result = pickSide(f, DVec2(-delta.y, delta.x), std::sqrt(k), result);
        return true;
    }
    return false;
}

bool DEEdge::intersectsBox(double minX, double maxX, double minY, double maxY) const {
    if (isStraight()) {
        DVec2 s, e;
        getStartEnd(s, e);
        if ((s.x > maxX && e.x > maxX) || (s.x < minX && e.x < minX) || (s.y > maxY && e.y > maxY) ||
            (s.y < minY && e.y < minY))
            return false;
        const DVec2 c((minX + maxX) / 2, (minY + maxY) / 2);
        const double hw = (maxX - minX) / 2;
        const double hh = (maxY - minY) / 2;
        // Separating-axis test along the segment's normal: the larger of |m + o| and |m - o| is
        // the box's half extent there, f the centre's offset. For the box 0 to 2 in both
        // directions and the segment (0, 5) to (5, 0), the extent is 10 and f is 15, so they miss
        // although the side checks above did not reject it.
        const double m = hw * (s.y - e.y);
        const double o = hh * (e.x - s.x);
        const double f = std::fabs((s.x - c.x) * (s.y - e.y) + (s.y - c.y) * (e.x - s.x));
        return std::fabs(m + o) >= f || std::fabs(m - o) >= f;
    }
    if (isCircular()) {
        DVec2 s, e;
        getStartEnd(s, e);
        // An arc wholly inside the box crosses no side, so only this check finds it. With the
        // start outside, any contact has to cross a side.
        if (s.x >= minX && s.x <= maxX && s.y >= minY && s.y <= maxY) return true;
        const Circle c = circleOf(*this);
        if (c.m.x - c.r > maxX || c.m.x + c.r < minX || c.m.y - c.r > maxY || c.m.y + c.r < minY) return false;
        const DVec2 sides[4][2] = {{DVec2(minX, minY), DVec2(maxX - minX, 0)},
                                   {DVec2(minX, minY), DVec2(0, maxY - minY)},
                                   {DVec2(maxX, maxY), DVec2(minX - maxX, 0)},
                                   {DVec2(maxX, maxY), DVec2(0, minY - maxY)}};
        for (const auto& side : sides)
            if (DEUtil::circularEdgeIntersectsLineSegment(c.m, c.r, c.s, c.e, side[0], side[1])) return true;
        return false;
    }
    return false;
}

void DEEdge::projectPoint(DVec2& point) const {
    if (isStraight()) {
        DVec2 s, e;
        getStartEnd(s, e);
        const DVec2 d = e - s;
        // The factor is not limited to [0, 1], so the point may land beyond the ends.
        point = s + d * (((point - s) * d) / (d * d));
    } else if (isCircular()) {
        const Circle c = circleOf(*this);
        const DVec2 v = point - c.m;
        point = c.m + v * (c.r / v.norm());
    }
}

bool DEEdge::snapPoint(const DVec2& point, double tolerance, DVec2& direction, double& squaredDistance) const {
    if (isStraight()) {
        DVec2 s, e;
        getStartEnd(s, e);
        const DVec2 w = point - s;
        const DVec2 d = e - s;
        const double cr = w.y * d.x - w.x * d.y;
        const double perp2 = cr * cr / (d * d);
        // Only the distance to the unbounded line is tested here; any overshoot past an end shows
        // up in squaredDistance. The negated comparison also turns away the NaN that a zero-length
        // edge produces.
        if (!(tolerance * tolerance > perp2)) return false;
        direction = d / d.norm();
        squaredDistance = segmentDistance2(w, d, perp2);
        return true;
    }
    if (isCircular()) {
        const Circle c = circleOf(*this);
        const double dist = (point - c.m).norm();
        const double dev = std::fabs(dist - c.r);
        if (!(tolerance > dev)) return false;
        // The radius vector turned a quarter counter-clockwise, which matches the running
        // direction of the arc.
        direction = DVec2((c.m.y - point.y) / dist, (point.x - c.m.x) / dist);
        if (c.onArc(point - c.m)) {
            squaredDistance = dev * dev;
        } else {
            DVec2 s, e;
            getStartEnd(s, e);
            squaredDistance = std::min((point - s).norm2(), (point - e).norm2());
        }
        return true;
    }
    return false;
}

bool DEEdge::snapParallelLineSegment(const DVec2& a, const DVec2& b, double tolerance, DVec2& direction,
                                     double& squaredDistance) const {
    if (!isStraight()) return false;
    DVec2 s, e;
    getStartEnd(s, e);
    const DVec2 d = e - s;
    const DVec2 v = b - a;
    const double cr = v.y * d.x - v.x * d.y;
    // Compares the squared sine without dividing, so a zero-length edge or segment fails as 0 > 0.
    if (!(v.norm2() * tolerance * tolerance * d.norm2() > cr * cr)) return false;
    direction = d / d.norm();
    if (!(d * v > 0)) direction = -direction;
    const DVec2 w = a - s;
    const double cw = w.y * d.x - w.x * d.y;
    squaredDistance = segmentDistance2(w, d, cw * cw / (d * d));
    return true;
}

bool DEEdge::snapTangentLineSegment(const DVec2& a, const DVec2& b, double tolerance, DVec2& tangentPoint) const {
    if (!isCircular()) return false;
    const Circle c = circleOf(*this);
    const DVec2 v = b - a;
    const double len = v.norm();
    const DVec2 u = v / len;
    const DVec2 w = c.m - a;
    // Signed distance of the centre from the line, positive when it lies to the left of a-b; sigma
    // keeps that side. If a equals b, h is NaN and both comparisons fail.
    const double h = u.x * w.y - u.y * w.x;
    double sigma;
    if (std::fabs(h - c.r) < tolerance)
        sigma = 1;
    else if (std::fabs(h + c.r) < tolerance)
        sigma = -1;
    else
        return false;
    // o is the squared tangent length from a, negative when a is inside the circle. For a = (0,
    // 0), b on the positive x axis, centre (4, 3) and radius 3, m = 25 and o = 16, and t comes out
    // as (4, 0).
    const double m = w * w;
    const double o = m - c.r * c.r;
    if (o < 0) return false;
    const DVec2 t = a + w * (o / m) + DVec2(w.y, -w.x) * (sigma * std::sqrt(o) * c.r / m);
    const DVec2 ta = t - a;
    const double along = ta * u;
    if (along < -tolerance || along > len + tolerance) return false;
    // t belongs to the exact tangent through a, which is slightly turned against a-b, so its
    // distance from the drawn line is checked too.
    if (std::fabs(u.x * ta.y - u.y * ta.x) > tolerance) return false;
    if (!c.onArc(t - c.m)) return false;
    tangentPoint = t;
    return true;
}

bool DEEdge::snapTangentCircle(const DVec2& center, double& radius, DVec2& point, double tolerance) const {
    if (isStraight()) {
        DVec2 s, e;
        getStartEnd(s, e);
        const double len = (e - s).norm();
        const DVec2 n = (e - s) / len;
        const double g = n.x * (center.y - s.y) - n.y * (center.x - s.x);
        if (!(std::fabs(g - radius) < tolerance || std::fabs(g + radius) < tolerance)) return false;
        const double a = (center - s) * n;
        if (a < 0 || a > len) return false;
        // Stepping back by the signed distance g reaches the foot on the line from either side.
        point = center + DVec2(n.y, -n.x) * g;
        radius = std::fabs(g);
        return true;
    }
    if (isCircular()) {
        const Circle c = circleOf(*this);
        const double d = (center - c.m).norm();
        double candidate;
        double sense;
        // Here the new circle encloses the edge's circle and touches it on the side away from
        // center; the next branch touches on the side towards center. For an edge circle at the
        // origin with radius 3 and center (5, 0), radius 8 touches at (-3, 0) and radius 2 at (3,
        // 0).
        if (std::fabs(d + c.r - radius) <= tolerance) {
            candidate = d + c.r;
            sense = -1;
        } else if (std::fabs(d - c.r) != 0 && std::fabs(std::fabs(d - c.r) - radius) <= tolerance) {
            candidate = std::fabs(d - c.r);
            sense = 1;
        } else {
            return false;
        }
        const DVec2 delta = (c.m - center) * sense;
        const DVec2 toTouch = -delta / delta.norm();
        if (!c.onArc(toTouch)) return false;
        // The touching point lies on both circles, so the marker shows the tangency drawn.
        point = c.m + toTouch * c.r;
        radius = candidate;
        return true;
    }
    return false;
}

namespace {

// Tangency of an axis-parallel segment to the circle's two extremes across it: the extreme at
// across = centerAcross +- R within tolerance of the segment's line, its centre within the
// segment's range, and the extreme's direction on the arc. across and alongOut become the
// touching point.
bool snapTangentAxisSegment(const Circle& c, double centerAlong, double centerAcross, double a1, double a2,
                            double& across, double& alongOut, double tolerance, bool horizontal) {
    // across is read as the segment's position and overwritten only after all tests have passed.
    // Centre height 3, radius 5, across = 7.9 and tolerance 0.2 choose offset 5, and across
    // becomes 8.
    double offset;
    if (std::fabs(centerAcross + c.r - across) < tolerance)
        offset = c.r;
    else if (std::fabs(centerAcross - c.r - across) < tolerance)
        offset = -c.r;
    else
        return false;
    if (centerAlong < std::min(a1, a2) - tolerance || centerAlong > std::max(a1, a2) + tolerance) return false;
    if (!c.onArc(horizontal ? DVec2(0, offset) : DVec2(offset, 0))) return false;
    across = centerAcross + offset;
    alongOut = centerAlong;
    return true;
}

}  // namespace

bool DEEdge::snapTangentHorizontalSegment(double x1, double x2, double& y, double& xOut, double tolerance) const {
    if (!isCircular()) return false;
    const Circle c = circleOf(*this);
    return snapTangentAxisSegment(c, c.m.x, c.m.y, x1, x2, y, xOut, tolerance, true);
}

bool DEEdge::snapTangentVerticalSegment(double y1, double y2, double& x, double& yOut, double tolerance) const {
    if (!isCircular()) return false;
    const Circle c = circleOf(*this);
    // The coordinates swap roles: y runs along the segment and x across it.
    return snapTangentAxisSegment(c, c.m.y, c.m.x, y1, y2, x, yOut, tolerance, false);
}
