// Planar, spatial and four-component vectors of doubles (qnvec::DVec2, DVec3, DVec4) with
// their arithmetic, the planar predicates and their text form.
#pragma once

#include <algorithm>
#include <cmath>
#include <iosfwd>

#include "tvutil_export.h"

namespace qnvec {

// A planar point or vector: x then y, nothing else. Element 0 is x, element 1 is y. No
// operation checks for zero divisors or non-finite values.
struct TVUTIL_API DVec2 {
    double x = 0;
    double y = 0;

    static constexpr int size() { return 2; }

    constexpr DVec2() = default;
    constexpr DVec2(double xv, double yv) : x(xv), y(yv) {}
    // Both components set to s.
    constexpr explicit DVec2(double s) : x(s), y(s) {}
    DVec2& operator=(double s) {
        x = s;
        y = s;
        return *this;
    }

    // Element i (0 = x, 1 = y); i is not range-checked, anything but 0 reads y.
    double& operator[](int i) { return i == 0 ? x : y; }
    const double& operator[](int i) const { return i == 0 ? x : y; }
    double& operator()(int i) { return i == 0 ? x : y; }
    const double& operator()(int i) const { return i == 0 ? x : y; }

    DVec2 operator+(const DVec2& v) const { return {x + v.x, y + v.y}; }
    DVec2 operator-(const DVec2& v) const { return {x - v.x, y - v.y}; }
    // Both signs flipped: 0 becomes -0.
    DVec2 operator-() const { return {-x, -y}; }
    DVec2 operator*(double s) const { return {s * x, s * y}; }
    DVec2 operator/(double s) const { return {x / s, y / s}; }
    // Dot product.
    double operator*(const DVec2& v) const { return x * v.x + y * v.y; }

    DVec2& operator+=(const DVec2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    DVec2& operator-=(const DVec2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    DVec2& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    DVec2& operator/=(double s) {
        x /= s;
        y /= s;
        return *this;
    }
    // this += s v.
    DVec2& addProd(double s, const DVec2& v) {
        x += s * v.x;
        y += s * v.y;
        return *this;
    }
    void flip() {
        x = -x;
        y = -y;
    }
    // this = v turned a quarter turn counter-clockwise, (-v.y, v.x).
    DVec2& normal(const DVec2& v) {
        const double vx = v.x;
        x = -v.y;
        y = vx;
        return *this;
    }
    double norm() const { return std::sqrt(x * x + y * y); }
    double norm2() const { return x * x + y * y; }
    // Scales to unit length; a zero vector becomes non-finite.
    DVec2& normalize() {
        const double f = 1.0 / norm();
        x *= f;
        y *= f;
        return *this;
    }
    double absmax() const { return std::max(std::abs(x), std::abs(y)); }
    double max() const { return std::max(x, y); }
    // this = componentwise maximum (minimum) of a and b.
    DVec2& max(const DVec2& a, const DVec2& b) {
        x = std::max(a.x, b.x);
        y = std::max(a.y, b.y);
        return *this;
    }
    DVec2& min(const DVec2& a, const DVec2& b) {
        x = std::min(a.x, b.x);
        y = std::min(a.y, b.y);
        return *this;
    }
    // True when the squared distance to v is below 1e-12.
    bool equal(const DVec2& v) const { return (*this - v).norm2() < 1e-12; }
    // True when the squared distance to v is below tol * tol (points exactly tol apart differ).
    bool equal(const DVec2& v, double tol) const { return (*this - v).norm2() < tol * tol; }

    // cross(b - a, p - a) >= 0: this point lies left of, or on, the directed line a -> b.
    bool inHalfPlane(const DVec2& a, const DVec2& b) const;
    // Inside or on the boundary of the counter-clockwise triangle a, b, c; a clockwise
    // triangle contains no point.
    bool inTriangle(const DVec2& a, const DVec2& b, const DVec2& c) const;
    // Within tol of the line through a and b (tol a length) and with segment parameter in
    // [-tol, 1 + tol] (tol a margin on the parameter). A degenerate segment gives false.
    bool onSegment(const DVec2& a, const DVec2& b, double tol) const;
    // this = the foot of q on the line through o with direction d.
    DVec2& orthoProjectionOntoLine(const DVec2& o, const DVec2& d, const DVec2& q);
    // Intersection of the lines p1p2 and q1q2 into this and its parameter on p1p2 into t.
    // p1 == q1 gives p1 and t = 0; lines whose cross product is at most 1e-8 |p1 - q1| are
    // parallel: false, and neither this nor t is written.
    bool lineIntersect(const DVec2& p1, const DVec2& p2, const DVec2& q1, const DVec2& q2, double& t);
    // As lineIntersect, restricted to both segments (end points included); on false
    // neither this nor t is written.
    bool segmentIntersect(const DVec2& p1, const DVec2& p2, const DVec2& q1, const DVec2& q2, double& t);
    // Whether the segments a1a2 and b1b2 touch within tol (an angle sine and a parameter
    // margin for nearly parallel segments, a parameter margin otherwise).
    static bool segmentsIntersectTol(const DVec2& a1, const DVec2& a2, const DVec2& b1, const DVec2& b2,
                                     double tol);
};

// Planar cross product a.x b.y - a.y b.x.
inline double cross(const DVec2& a, const DVec2& b) { return a.x * b.y - a.y * b.x; }

// A spatial point or vector: x, y, z in this order.
struct TVUTIL_API DVec3 {
    double x = 0;
    double y = 0;
    double z = 0;

    static constexpr int size() { return 3; }

    constexpr DVec3() = default;
    constexpr DVec3(double xv, double yv, double zv) : x(xv), y(yv), z(zv) {}

    // Element i (0 = x, 1 = y, 2 = z); i is not range-checked, anything above 1 reads z.
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const double& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator()(int i) { return (*this)[i]; }
    const double& operator()(int i) const { return (*this)[i]; }

    DVec3 operator+(const DVec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    DVec3 operator-(const DVec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    DVec3 operator-() const { return {-x, -y, -z}; }
    DVec3 operator*(double s) const { return {s * x, s * y, s * z}; }
    DVec3 operator/(double s) const { return {x / s, y / s, z / s}; }
    // Dot product.
    double operator*(const DVec3& v) const { return x * v.x + y * v.y + z * v.z; }

    DVec3& operator+=(const DVec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    DVec3& operator-=(const DVec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    DVec3& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    DVec3& operator/=(double s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    double norm() const { return std::sqrt(x * x + y * y + z * z); }
    double norm2() const { return x * x + y * y + z * z; }
    // Multiplies each component by 1 / norm; a zero vector becomes non-finite.
    DVec3& normalize() {
        const double f = 1.0 / norm();
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
};

inline double dot(const DVec3& a, const DVec3& b) { return a * b; }
inline DVec3 cross(const DVec3& a, const DVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Four doubles (x, y, z, w).
struct DVec4 {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 0;

    static constexpr int size() { return 4; }
    constexpr DVec4() = default;
    constexpr DVec4(double xv, double yv, double zv, double wv) : x(xv), y(yv), z(zv), w(wv) {}
};

// Length of the cross product a x b.
TVUTIL_API double crossNorm(const DVec3& a, const DVec3& b);
// Half the length of (b - a) x (c - a).
TVUTIL_API double triangleArea(const DVec3& a, const DVec3& b, const DVec3& c);

// Text forms "[x y]", "[x y z]" and "[x y z w]" in the stream's number format, no line end.
TVUTIL_API std::ostream& operator<<(std::ostream& os, const DVec2& v);
TVUTIL_API std::ostream& operator<<(std::ostream& os, const DVec3& v);
TVUTIL_API std::ostream& operator<<(std::ostream& os, const DVec4& v);

}  // namespace qnvec

// Whether the segments p1p2 and q1q2 intersect, by the decisions of
// qnvec::DVec2::segmentIntersect; writes only t (the parameter on p1p2) when true.
TVUTIL_API bool segmentIntersect(const qnvec::DVec2& p1, const qnvec::DVec2& p2, const qnvec::DVec2& q1,
                                 const qnvec::DVec2& q2, double& t);
