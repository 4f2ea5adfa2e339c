// The annular and cylindrical sectors of the picking queries and their segment and triangle
// tests.
#include "rendersector.h"

#include <cmath>
#include <limits>

#include "qnnan.h"

using qndatacarrier::Vertex2D;
using qndatacarrier::Vertex3D;
using qnvec::DVec2;
using qnvec::DVec3;

namespace {

constexpr double kTwoPi = 6.283185307178586;
// A span above this is a full circle (2 pi less 1e-12 rounds to 2 pi in double).
constexpr double kFullCircle = 6.283185307178586;
// The compared values are sines of unit directions, so near a boundary this slack is about 1e-6
// radian on either side.
constexpr double kAngleTol = 1e-6;
// An absolute margin added to each side of both bounding boxes, so rounding in the extreme points
// cannot push the shape's edge outside its box.
constexpr double kBoxWiden = 1e-12;

DVec3 toDVec3(const std::array<double, 3>& a) { return {a[0], a[1], a[2]}; }
DVec3 toDVec3(const Vertex3D& p) { return {p.x, p.y, p.z}; }

// The angular test shared by both sectors: a and b the signed sines (or their spatial
// counterparts) of the direction against the start and end directions, along the cosine
// against the start direction.
bool angularTest(double span, double a, double b, double alongStart) {
    // Up to half a turn the sector is the overlap of two half-planes: left of the start direction
    // and right of the end direction. With start 0 and end 90 degrees, a direction at 45 gives a =
    // 0.71 and b = -0.71 and passes; one at 180 gives a = 0 but b = 1 and fails.
    if (span <= 3.141592653589793) {
        if (!(a > -kAngleTol && b < kAngleTol)) return false;
        // With almost no span both sine tests also accept the direction opposite the start. For
        // start = end = 0, a direction at 180 degrees has a = b = 0, and only its cosine of -1
        // rejects it.
        return span >= 1e-6 || alongStart > -kAngleTol;
    }
    // Beyond half a turn the sector is the union of the two half-planes, so one passing test is
    // enough. From 0 to 270 degrees, 200 passes with a = -0.34 and b = -0.94, while 315 fails with
    // a = -0.71 and b = 0.71.
    return a > -kAngleTol || b < kAngleTol;
}

// Minimum and maximum that ignore a value that is not a number.
void include(double v, double& lo, double& hi) {
    lo = std::fmin(lo, v);
    hi = std::fmax(hi, v);
}

// Cuts the segment a-b (relative to the centre) to the slab lower <= h <= upper along axis.
// False when it misses the slab. A and B come back ordered by axial coordinate (A the higher).
bool clipSegmentAxially(DVec3 a, DVec3 b, const DVec3& axis, double upper, double lower, DVec3& A, DVec3& B) {
    double ha = a * axis;
    double hb = b * axis;
    // Ordering the ends first means the upper bound can only cut A and the lower bound only B. The
    // points are taken by value, so the caller's copies keep their order.
    if (hb > ha) {
        std::swap(a, b);
        std::swap(ha, hb);
    }
    // A and B are written only past this check; on false they hold whatever the caller had in
    // them.
    if (hb > upper || lower > ha) return false;
    A = a;
    B = b;
    // A segment almost perpendicular to the axis is left uncut, because the divisor hb - ha would
    // be close to zero. The strict comparison also keeps a zero-length segment from dividing 0 by
    // 0.
    if (std::fabs(ha - hb) > 1e-7 * (a - b).norm()) {
        // Both cuts interpolate from the original a and b, so neither disturbs the other. With ha
        // = 4, hb = 0 and upper = 1 the factor is -3 / -4 = 0.75, which lands at height 4 - 3 = 1.
        if (ha > upper) A = a + (b - a) * ((upper - ha) / (hb - ha));
        if (lower > hb) B = a + (b - a) * ((lower - ha) / (hb - ha));
    }
    return true;
}

// Sutherland-Hodgman clipping of the closed polygon against one axial bound: keepAbove keeps
// h >= bound, else h <= bound.
std::vector<DVec3> clipPolygon(const std::vector<DVec3>& poly, const DVec3& axis, double bound, bool keepAbove) {
    std::vector<DVec3> out;
    const size_t n = poly.size();
    out.reserve(n + 2);
    for (size_t i = 0; i < n; ++i) {
        const DVec3& cur = poly[i];
        const DVec3& next = poly[(i + 1) % n];
        const double hc = cur * axis;
        const double hn = next * axis;
        if (keepAbove ? hc >= bound : hc <= bound) out.push_back(cur);
        // The comparisons are inclusive, so a vertex lying exactly on the bound can be emitted
        // twice, as itself and as a crossing. The resulting zero-length edges are tolerated by the
        // distance, crossing and inside tests that read the polygon.
        const bool between = (hc <= bound && bound <= hn) || (hn <= bound && bound <= hc);
        if (between && std::fabs(hn - hc) > 1e-7 * (next - cur).norm())
            out.push_back(cur + (next - cur) * ((bound - hc) / (hn - hc)));
    }
    return out;
}

// The triangle relative to the centre, clipped to the slab and projected onto (u, v) in single
// precision.
std::vector<Vertex2D> clipTriangle(const DVec3& centre, const DVec3& u, const DVec3& v, const DVec3& axis,
                                   double upper, double lower, const Vertex3D& P0, const Vertex3D& P1,
                                   const Vertex3D& P2) {
    // The centre is subtracted in double before anything is narrowed to float, so a shape far from
    // the world origin keeps its precision near the sector. From here on the sector's centre is
    // the origin.
    std::vector<DVec3> poly{toDVec3(P0) - centre, toDVec3(P1) - centre, toDVec3(P2) - centre};
    poly = clipPolygon(poly, axis, upper, false);
    poly = clipPolygon(poly, axis, lower, true);
    std::vector<Vertex2D> out;
    out.reserve(poly.size());
    // Once the slab has been applied the axial coordinate no longer matters, and the rest is a
    // plane problem. A triangle wholly outside the slab gives an empty polygon.
    for (const DVec3& p : poly) out.push_back({static_cast<float>(p * u), static_cast<float>(p * v)});
    return out;
}

Vertex2D project(const DVec3& p, const DVec3& u, const DVec3& v) {
    return {static_cast<float>(p * u), static_cast<float>(p * v)};
}

}  // namespace

AnnularSector::AnnularSector(const std::array<double, 2>& centre, double outerRadius, double innerRadius,
                             double startAngle, double endAngle)
    : centre_(centre[0], centre[1]),
      outerRadius_(outerRadius),
      innerRadius_(innerRadius),
      startAngle_(startAngle),
      endAngle_(endAngle),
      cosStart_(std::cos(startAngle)),
      sinStart_(std::sin(startAngle)),
      cosEnd_(std::cos(endAngle)),
      sinEnd_(std::sin(endAngle)),
      span_(endAngle - startAngle) {
    fullCircle_ = span_ > kFullCircle;
    endOuter_ = centre_ + DVec2(cosEnd_, sinEnd_) * outerRadius_;
    startOuter_ = centre_ + DVec2(cosStart_, sinStart_) * outerRadius_;
    endInner_ = centre_ + DVec2(cosEnd_, sinEnd_) * innerRadius_;
    startInner_ = centre_ + DVec2(cosStart_, sinStart_) * innerRadius_;

    // The box starts as the centre point and only grows, so it contains the centre even when the
    // inner radius is positive.
    double xlo = centre_.x, xhi = centre_.x, ylo = centre_.y, yhi = centre_.y;
    // An arc reaches its extreme x or y either at one of these quarter directions or at an end of
    // the arc. The ends are added separately below.
    static constexpr double kQuarters[4] = {0.0, 1.5707963267948966, 3.141592653589793, 4.71238898038469};
    for (double q : kQuarters) {
        // Shift by whole turns into [start, start + 2 pi).
        double a = q;
        // An infinite start angle would keep the second loop below running for ever, so the shift
        // is made only for finite starts.
        if (std::isfinite(startAngle_)) {
            a = q + kTwoPi * std::floor((startAngle_ - q) / kTwoPi);
            while (a < startAngle_) a += kTwoPi;
            while (a >= startAngle_ + kTwoPi) a -= kTwoPi;
        }
        // For a sector from 0.5 to 2 only the quarter at 1.57 lies in range, so only the top of
        // the circle is added here.
        if (a >= startAngle_ && a <= endAngle_) {
            // With an infinite outer radius a zero sine or cosine makes the product not a number,
            // which include() skips.
            include(centre_.x + outerRadius_ * std::cos(q), xlo, xhi);
            include(centre_.y + outerRadius_ * std::sin(q), ylo, yhi);
        }
    }
    if (!fullCircle_) {
        for (const DVec2* p : {&endOuter_, &startOuter_, &endInner_, &startInner_}) {
            include(p->x, xlo, xhi);
            include(p->y, ylo, yhi);
        }
    }
    boundingBox_ = qndatacarrier::BoundingBox2D(xlo - kBoxWiden, xhi + kBoxWiden, ylo - kBoxWiden, yhi + kBoxWiden);
}

// Gives a point halfway in both angle and radius: radii 2 and 4 with angles 0 and pi give radius 3
// at pi / 2. An infinite outer radius has no halfway point, so one unit beyond the inner radius is
// used. triangleIntersectsSector relies on this point being inside the sector.
DVec2 AnnularSector::getMidPoint() const {
    const double angle = 0.5 * (startAngle_ + endAngle_);
    const double r = qnIsInf(outerRadius_) ? innerRadius_ + 1.0 : 0.5 * (outerRadius_ + innerRadius_);
    return centre_ + DVec2(std::cos(angle), std::sin(angle)) * r;
}

// Tests the angle only; callers compare the radii themselves.
bool AnnularSector::containsDirection(double x, double y) const {
    if (fullCircle_) return true;
    double dx = x - centre_.x;
    double dy = y - centre_.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The centre has no direction and stays a zero vector. Both sines and the cosine are then 0,
    // which angularTest accepts for every ordinary span.
    if (len != 0.0) {
        dx /= len;
        dy /= len;
    }
    // These cross products are the sines of the angle from the start direction and from the end
    // direction to the point.
    const double a = cosStart_ * dy - sinStart_ * dx;
    const double b = cosEnd_ * dy - sinEnd_ * dx;
    return angularTest(span_, a, b, cosStart_ * dx + sinStart_ * dy);
}

// One arc's two crossings with the line a x + b y = D (relative to the centre), e being the
// radius squared times L less D squared (positive).
bool AnnularSector::arcCounts(const Vertex2D& p, const Vertex2D& q, double a, double b, double L, double D,
                              double e) const {
    // The foot of the perpendicular from the centre is (aD, bD) / L, and the crossings lie sqrt(e
    // / L) to either side along the line. For (-2, 1) to (2, 1) and radius 2 about the origin, a =
    // 0, b = -4, L = 16, D = -4 and e = 48, giving the points (-1.73, 1) and (1.73, 1).
    const double se = std::sqrt(e);
    const double px = p.x, py = p.y, qx = q.x, qy = q.y;
    const DVec2 points[2] = {centre_ + DVec2((a * D + b * se) / L, (b * D - a * se) / L),
                             centre_ + DVec2((a * D - b * se) / L, (b * D + a * se) / L)};
    for (const DVec2& X : points) {
        // The position along the segment is read from x unless the segment is vertical. Callers
        // ensure L > 0, so the coordinate used has a nonzero difference.
        const double t = qx != px ? (X.x - px) / (qx - px) : (X.y - py) / (qy - py);
        if (containsDirection(X.x, X.y) && t > -1e-10 && t < 1.0000000001) return true;
    }
    return false;
}

// Works from cheap to costly: an endpoint inside the sector, then a crossing of a straight edge,
// then a crossing of an arc. A segment that touches the sector with neither end inside must cross
// its boundary, so these cases cover it.
bool AnnularSector::intersectsSegment(const Vertex2D& p, const Vertex2D& q) const {
    const DVec2 P(p.x, p.y);
    const DVec2 Q(q.x, q.y);
    const double R2 = outerRadius_ * outerRadius_;
    const double r2 = innerRadius_ * innerRadius_;
    for (const DVec2* X : {&P, &Q}) {
        const double d2 = (*X - centre_).norm2();
        if (r2 <= d2 && d2 <= R2 && containsDirection(X->x, X->y)) return true;
    }
    // A full circle has no straight edges, and testing them would only look at a seam inside the
    // ring.
    if (!fullCircle_) {
        if (DVec2::segmentsIntersectTol(P, Q, startInner_, startOuter_, 1e-10)) return true;
        if (DVec2::segmentsIntersectTol(P, Q, endInner_, endOuter_, 1e-10)) return true;
    }
    const double a = Q.y - P.y;
    const double b = P.x - Q.x;
    const double L = a * a + b * b;
    // The line is moved so that the centre is its origin, as arcCounts expects.
    const double D = (Q.y * P.x - P.y * Q.x) - a * centre_.x - b * centre_.y;
    if (innerRadius_ > 0) {
        // |D| / sqrt(L) is the distance from the centre to the line, so E is positive exactly when
        // the line cuts the inner circle at two points.
        const double E = r2 * L - D * D;
        if (L > 0 && E > 0 && arcCounts(p, q, a, b, L, D, E)) return true;
    }
    // A segment of zero length defines no line, and dividing by L would fail. The endpoint test
    // above has already judged it as a point.
    if (L <= 0) return false;
    const double F = R2 * L - D * D;
    if (!(F > 0)) return false;
    return arcCounts(p, q, a, b, L, D, F);
}

CylindricalSector::CylindricalSector(const std::array<double, 3>& centre, const std::array<double, 3>& axis,
                                     const std::array<double, 3>& reference, double outerRadius, double innerRadius,
                                     double upper, double lower, double startAngle, double endAngle)
    : centre_(toDVec3(centre)),
      outerRadius_(outerRadius),
      innerRadius_(innerRadius),
      upper_(upper),
      lower_(lower),
      startAngle_(startAngle),
      endAngle_(endAngle),
      span_(endAngle - startAngle),
      planeSector_({0.0, 0.0}, outerRadius, innerRadius, startAngle, endAngle) {
    fullCircle_ = span_ > kFullCircle;
    const DVec3 ax = toDVec3(axis);
    const DVec3 ref = toDVec3(reference);
    const double axLen = ax.norm();
    // Written as a negated comparison so that a length that is not a number counts as degenerate
    // along with zero.
    degenerate_ = !(axLen > 0) || !std::isfinite(axLen);
    if (!degenerate_) {
        axis_ = ax * (1.0 / axLen);
        // Removes the part of the reference that lies along the axis: for axis z, (3, 0, 4)
        // becomes (3, 0, 0) and then the unit vector (1, 0, 0). A zero reference, or one parallel
        // to the axis, leaves nothing usable and makes the sector degenerate.
        const DVec3 perp = ref - axis_ * (ref * axis_);
        const double perpLen = perp.norm();
        degenerate_ = !(perpLen > 1e-12 * ref.norm()) || !std::isfinite(perpLen);
        if (!degenerate_) reference_ = perp * (1.0 / perpLen);
    }
    if (degenerate_) return;  // empty box, no directions

    startDirection_ = renderpicking::rotateAboutAxis(axis_, reference_, startAngle_);
    startDirection_ *= 1.0 / startDirection_.norm();
    // The normal points towards increasing angle, so its dot product with a direction has the sign
    // of the sine that angularTest expects.
    startNormal_ = qnvec::cross(axis_, startDirection_);
    endDirection_ = renderpicking::rotateAboutAxis(axis_, reference_, endAngle_);
    endDirection_ *= 1.0 / endDirection_.norm();
    endNormal_ = qnvec::cross(axis_, endDirection_);

    // An unbounded sector takes the whole space as its box and returns before the products below
    // can multiply infinity by zero.
    if (qnIsInf(outerRadius_) || qnIsInf(upper_) || qnIsInf(lower_)) {
        const double inf = qnGetInf();
        boundingBox_ = qndatacarrier::BoundingBox3D(-inf, inf, -inf, inf, -inf, inf);
        return;
    }
    const DVec3 w = qnvec::cross(axis_, reference_);
    double lo[3], hi[3];
    // Not a number stands for "nothing included yet"; the first real value passed to include()
    // replaces it.
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = std::numeric_limits<double>::quiet_NaN();
    static constexpr int kOrder[3] = {2, 0, 1};
    for (int k : kOrder) {
        // Along coordinate k the outer circle is A * cos(angle - theta), so it peaks at theta and
        // is lowest half a turn later. With axis z and reference x, the y coordinate has theta =
        // pi / 2 and A equal to the outer radius.
        const double theta = std::atan2(w[k], reference_[k]);
        const double A = outerRadius_ * std::sqrt(reference_[k] * reference_[k] + w[k] * w[k]);
        const double top = centre_[k] + axis_[k] * upper_;
        const double bottom = centre_[k] + axis_[k] * lower_;
        if (containsAngle(theta) || containsAngle(theta + kTwoPi)) {
            // Both end discs are included, since the direction of the axis decides which one
            // reaches further along this coordinate.
            include(top + A, lo[k], hi[k]);
            include(bottom + A, lo[k], hi[k]);
        }
        if (containsAngle(theta + 3.141592653589793)) {
            include(top - A, lo[k], hi[k]);
            include(bottom - A, lo[k], hi[k]);
        }
    }
    // Corners supply the extremes when an arc stops short of its peak. For a full circle the list
    // is empty and the arc extremes are enough.
    for (const DVec3& p : getCornerPoints())
        for (int k = 0; k < 3; ++k) include(p[k], lo[k], hi[k]);
    boundingBox_ = qndatacarrier::BoundingBox3D(lo[0] - kBoxWiden, hi[0] + kBoxWiden, lo[1] - kBoxWiden,
                                                hi[1] + kBoxWiden, lo[2] - kBoxWiden, hi[2] + kBoxWiden);
}

DVec3 CylindricalSector::getMidPoint() const {
    if (degenerate_) return centre_;
    DVec3 dir = renderpicking::rotateAboutAxis(axis_, reference_, 0.5 * (startAngle_ + endAngle_));
    dir *= 1.0 / dir.norm();
    return centre_ + axis_ * (0.5 * (upper_ + lower_)) + dir * (0.5 * (outerRadius_ + innerRadius_));
}

// Returns eight points, upper before lower, then outer before inner, then start before end. It
// returns none when the sector is degenerate, unbounded or a full circle, so callers must accept
// an empty list.
std::vector<DVec3> CylindricalSector::getCornerPoints() const {
    std::vector<DVec3> out;
    if (degenerate_ || fullCircle_ || qnIsInf(outerRadius_) || qnIsInf(upper_) || qnIsInf(lower_)) return out;
    out.reserve(8);
    for (double h : {upper_, lower_})
        for (double r : {outerRadius_, innerRadius_})
            for (const DVec3* d : {&startDirection_, &endDirection_}) out.push_back(centre_ + axis_ * h + *d * r);
    return out;
}

bool CylindricalSector::containsAngle(double angle) const {
    // Non-finite values are turned away first because the loops below would not end on an infinite
    // angle.
    if (!std::isfinite(angle) || !std::isfinite(startAngle_)) return false;
    // Whole turns at once, then the exact steps of one turn.
    if (startAngle_ + kTwoPi <= angle) angle -= kTwoPi * std::floor((angle - startAngle_) / kTwoPi - 1.0);
    else if (startAngle_ > angle) angle += kTwoPi * std::floor((startAngle_ - angle) / kTwoPi);
    while (startAngle_ + kTwoPi <= angle) angle -= kTwoPi;
    while (startAngle_ > angle) angle += kTwoPi;
    // Unlike containsDirection, this comparison has no tolerance. For a sector from 1 to 2, the
    // angle 7.5 is brought down one turn to about 1.22 and accepted.
    return startAngle_ <= angle && angle <= endAngle_;
}

bool CylindricalSector::containsDirection(double x, double y, double z) const {
    if (degenerate_) return false;
    if (fullCircle_) return true;
    // The normals are perpendicular to the axis, so the axial part of d leaves the signs alone. It
    // does shrink the normalised values, which makes the fixed tolerance wider in angle for points
    // far along the axis.
    DVec3 d = DVec3(x, y, z) - centre_;
    const double len = d.norm();
    if (len != 0.0) d *= 1.0 / len;
    return angularTest(span_, d * startNormal_, d * endNormal_, d * startDirection_);
}

// Takes only the centre and the degenerate flag from the sector; angles and inner radius play no
// part. The axis must have unit length for the subtraction to give the squared distance from it: d
// = (3, 4, 2) along z gives 29 - 4 = 25, inside for R = 5.
bool CylindricalSector::pointInCylinder(const DVec3& axis, double R, double upper, double lower,
                                        const DVec3& p) const {
    if (degenerate_) return false;
    const DVec3 d = p - centre_;
    const double h = d * axis;
    return lower <= h && h <= upper && R * R >= d.norm2() - h * h;
}

namespace renderpicking {

// Rodrigues' formula, turning right-handed: x turned by pi / 2 about z gives y. The axis may have
// any nonzero length; a zero one would divide by zero.
DVec3 rotateAboutAxis(const DVec3& axis, const DVec3& v, double angle) {
    const DVec3 k = axis * (1.0 / axis.norm());
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return v * c + qnvec::cross(k, v) * s + k * ((k * v) * (1.0 - c));
}

double pointSegmentDistance2(const DVec2& c, const Vertex2D& a, const Vertex2D& b) {
    const DVec2 A(a.x, a.y);
    const DVec2 d(double(b.x) - double(a.x), double(b.y) - double(a.y));
    const double dd = d.norm2();
    double t = 0.0;
    // Coinciding ends leave t at 0, so the result is the squared distance to that single point.
    if (dd > 0) {
        t = ((c - A) * d) / dd;
        // Clamping keeps the nearest point on the segment. From the origin to (1, 1)-(3, 1), t =
        // -2 / 4 is raised to 0 and the squared distance is 2.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    return (c - A - d * t).norm2();
}

bool pointInPolygon(const std::vector<Vertex2D>& polygon, double x, double y) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = i + 1 == n ? 0 : i + 1;
        const double xi = polygon[i].x, yi = polygon[i].y, xj = polygon[j].x, yj = polygon[j].y;
        // Each edge crossed by a ray towards larger x flips the state. The strict test on both
        // ends counts a shared vertex consistently and skips horizontal edges, so yj - yi is never
        // zero in the division.
        if ((y < yi) != (y < yj) && x < (y - yi) / (yj - yi) * (xj - xi) + xi) inside = !inside;
    }
    return inside;
}

// Clips to the slab, then measures how near the projection comes to the axis, which is the origin
// of the (u, v) plane. The vectors u, v and axis must be orthonormal for that to be a true
// distance. The sector supplies only its centre and degenerate flag.
bool segmentIntersectsCylinder(const CylindricalSector& sector, const DVec3& u, const DVec3& v, const DVec3& axis,
                               double R, double upper, double lower, const Vertex3D& p, const Vertex3D& q) {
    if (sector.isDegenerate()) return false;
    DVec3 A, B;
    const DVec3& c = sector.getCentre();
    if (!clipSegmentAxially(toDVec3(p) - c, toDVec3(q) - c, axis, upper, lower, A, B)) return false;
    return pointSegmentDistance2(DVec2(0, 0), project(A, u, v), project(B, u, v)) <= R * R;
}

bool triangleIntersectsCylinder(const CylindricalSector& sector, const DVec3& u, const DVec3& v, const DVec3& axis,
                                double R, double upper, double lower, const Vertex3D& P0, const Vertex3D& P1,
                                const Vertex3D& P2) {
    if (sector.isDegenerate()) return false;
    const std::vector<Vertex2D> poly = clipTriangle(sector.getCentre(), u, v, axis, upper, lower, P0, P1, P2);
    const size_t n = poly.size();
    const DVec2 origin(0, 0);
    // The index wraps to 0 at the last vertex to close the polygon; an empty polygon skips the
    // loop and fails the inside test as well.
    for (size_t i = 0; i < n; ++i)
        if (pointSegmentDistance2(origin, poly[i], poly[i + 1 == n ? 0 : i + 1]) <= R * R) return true;
    // Catches a triangle so large that its edges all stay farther than R from the axis while its
    // interior surrounds it.
    return pointInPolygon(poly, 0, 0);
}

bool segmentIntersectsSector(const CylindricalSector& sector, const Vertex3D& p, const Vertex3D& q) {
    if (sector.isDegenerate()) return false;
    DVec3 A, B;
    const DVec3& c = sector.getCentre();
    if (!clipSegmentAxially(toDVec3(p) - c, toDVec3(q) - c, sector.getAxis(), sector.getUpper(), sector.getLower(),
                            A, B))
        return false;
    const DVec3& u = sector.getReference();
    // This must be the same frame the plane sector's angles are measured in; swapping the factors
    // would mirror the sector.
    const DVec3 v = qnvec::cross(sector.getAxis(), u);
    // A segment parallel to the axis projects to a point, or nearly so, and is then settled by the
    // endpoint test in intersectsSegment.
    return sector.getPlaneSector().intersectsSegment(project(A, u, v), project(B, u, v));
}

bool triangleIntersectsSector(const CylindricalSector& sector, const Vertex3D& P0, const Vertex3D& P1,
                              const Vertex3D& P2) {
    if (sector.isDegenerate()) return false;
    const DVec3& u = sector.getReference();
    const DVec3 v = qnvec::cross(sector.getAxis(), u);
    const std::vector<Vertex2D> poly =
        clipTriangle(sector.getCentre(), u, v, sector.getAxis(), sector.getUpper(), sector.getLower(), P0, P1, P2);
    const AnnularSector& S = sector.getPlaneSector();
    const double R2 = S.getOuterRadius() * S.getOuterRadius();
    const double r2 = S.getInnerRadius() * S.getInnerRadius();
    for (const Vertex2D& p : poly) {
        // The plane sector is centred on the origin, so the squared length is already the squared
        // distance from its centre.
        const double d2 = double(p.x) * p.x + double(p.y) * p.y;
        if (r2 <= d2 && d2 <= R2 && S.containsDirection(p.x, p.y)) return true;
    }
    const size_t n = poly.size();
    for (size_t i = 0; i + 1 < n; ++i)
        if (S.intersectsSegment(poly[i], poly[i + 1])) return true;
    // The closing edge is handled apart from the loop, and the size check keeps n - 1 from
    // wrapping round on an empty polygon.
    if (n >= 2 && S.intersectsSegment(poly[n - 1], poly[0])) return true;
    // With no vertex inside and no edge touching, the sector lies either wholly inside the polygon
    // or wholly outside it, so testing one of its points decides.
    const DVec2 mid = S.getMidPoint();
    return pointInPolygon(poly, mid.x, mid.y);
}

}  // namespace renderpicking
