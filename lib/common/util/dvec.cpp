// The planar predicates of qnvec::DVec2, the spatial measures and the vector text forms.
#include "dvec.h"

#include <ostream>

namespace qnvec {

namespace {

// The decisions shared by the member and the free segmentIntersect: 0 no intersection,
// 1 at p1 (p1 == q1), 2 at parameter t on p1p2.
int segmentDecision(const DVec2& p1, const DVec2& p2, const DVec2& q1, const DVec2& q2, double& t) {
    const DVec2 u = p2 - p1;
    const DVec2 v = q2 - q1;
    const DVec2 w = p1 - q1;
    // The threshold grows with the distance from p1 to q1. When the start points coincide it is
    // zero, and that case is answered before any division.
    const double scale = 1e-8 * w.norm();
    if (scale == 0) return 1;
    const double c = cross(u, v);
    // Parallel and nearly parallel directions end here, overlapping collinear segments included,
    // so c is nonzero in the quotients below.
    if (std::abs(c) <= scale) return 0;
    const DVec2 qp = q1 - p1;
    // Both parameters solve p1 + u * t = q1 + v * s. For p1=(0,0), p2=(2,2), q1=(0,2), q2=(2,0), c
    // is -8 and both quotients are -4 / -8 = 0.5, the point (1,1).
    const double tp = cross(qp, v) / c;
    const double sq = cross(qp, u) / c;
    if (tp >= 0 && tp <= 1 && sq >= 0 && sq <= 1) {
        t = tp;
        return 2;
    }
    return 0;
}

}  // namespace

// Zero counts as inside, so points on the line through a and b belong to the half plane.
bool DVec2::inHalfPlane(const DVec2& a, const DVec2& b) const { return cross(b - a, *this - a) >= 0; }

// The corners must run in the direction that inHalfPlane takes as positive. With the opposite
// order the three tests cannot hold together for a proper triangle.
bool DVec2::inTriangle(const DVec2& a, const DVec2& b, const DVec2& c) const {
    return inHalfPlane(a, b) && inHalfPlane(b, c) && inHalfPlane(c, a);
}

bool DVec2::onSegment(const DVec2& a, const DVec2& b, double tol) const {
    const DVec2 d = b - a;
    const DVec2 pa = *this - a;
    const double dd = d * d;
    const double c = cross(pa, d);
    if (c * c > tol * tol * dd) return false;
    const double s = (pa * d) / dd;
    // Across the segment tol is a distance, but along it tol is a fraction of the length: with
    // length 10 and tol 0.01 the point may lie 0.1 beyond an end. The points a and b must differ,
    // since dd divides.
    return -tol <= s && s <= 1 + tol;
}

// The direction d need not have unit length but must not be zero. For o=(0,0), d=(2,0), q=(3,4)
// the factor is 6 / 4 = 1.5 and the result (3,0).
DVec2& DVec2::orthoProjectionOntoLine(const DVec2& o, const DVec2& d, const DVec2& q) {
    *this = o + d * (((q - o) * d) / (d * d));
    return *this;
}

// The lines are unbounded, so t may lie outside [0, 1]. On false neither this point nor t is
// written.
bool DVec2::lineIntersect(const DVec2& p1, const DVec2& p2, const DVec2& q1, const DVec2& q2, double& t) {
    const DVec2 u = p2 - p1;
    const DVec2 v = q2 - q1;
    const DVec2 w = p1 - q1;
    const double scale = 1e-8 * w.norm();
    if (scale == 0) {
        *this = p1;
        t = 0;
        return true;
    }
    const double c = cross(u, v);
    if (std::abs(c) <= scale) return false;
    t = cross(q1 - p1, v) / c;
    *this = p1 + u * t;
    return true;
}

bool DVec2::segmentIntersect(const DVec2& p1, const DVec2& p2, const DVec2& q1, const DVec2& q2, double& t) {
    double tp = 0;
    switch (segmentDecision(p1, p2, q1, q2, tp)) {
    case 1:
        *this = p1;
        t = 0;
        return true;
    case 2:
        *this = p1 + (p2 - p1) * tp;
        t = tp;
        return true;
    default:
        return false;
    }
}

bool DVec2::segmentsIntersectTol(const DVec2& a1, const DVec2& a2, const DVec2& b1, const DVec2& b2,
                                 double tol) {
    const DVec2 u = a2 - a1;
    const DVec2 v = b2 - b1;
    const double c = cross(u, v);
    // Tests whether the sine of the angle between the segments is at most tol. Such segments can
    // meet only if an endpoint of one lies on the other, hence the four endpoint tests. Past this
    // branch c is nonzero.
    if (c * c <= tol * tol * (u * u) * (v * v)) {
        return b1.onSegment(a1, a2, tol) || b2.onSegment(a1, a2, tol) || a1.onSegment(b1, b2, tol) ||
               a2.onSegment(b1, b2, tol);
    }
    const DVec2 ba = b1 - a1;
    const double t = cross(ba, v) / c;
    const double s = cross(ba, u) / c;
    return t >= -tol && t <= 1 + tol && s >= -tol && s <= 1 + tol;
}

double crossNorm(const DVec3& a, const DVec3& b) { return cross(a, b).norm(); }

double triangleArea(const DVec3& a, const DVec3& b, const DVec3& c) { return 0.5 * crossNorm(b - a, c - a); }

std::ostream& operator<<(std::ostream& os, const DVec2& v) { return os << '[' << v.x << ' ' << v.y << ']'; }

std::ostream& operator<<(std::ostream& os, const DVec3& v) {
    return os << '[' << v.x << ' ' << v.y << ' ' << v.z << ']';
}

std::ostream& operator<<(std::ostream& os, const DVec4& v) {
    return os << '[' << v.x << ' ' << v.y << ' ' << v.z << ' ' << v.w << ']';
}

}  // namespace qnvec

// Callers who need only the parameter get it here; the intersection point goes into a local and is
// dropped.
bool segmentIntersect(const qnvec::DVec2& p1, const qnvec::DVec2& p2, const qnvec::DVec2& q1,
                      const qnvec::DVec2& q2, double& t) {
    qnvec::DVec2 point;
    return point.segmentIntersect(p1, p2, q1, q2, t);
}
