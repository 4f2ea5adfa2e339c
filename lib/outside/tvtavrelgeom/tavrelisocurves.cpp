// The iso-parameter curves of the kernel's analytic surfaces.
#include "tavrelmanifolds.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "exception.h"

#undef QN_SRC
#define QN_SRC (std::string("tavrelmanifolds"))

namespace qntavrel {

namespace {

using qnvec::DVec3;

// Relative size below which an iso-parameter circle counts as a point.
constexpr double c_collapsed = 1e-12;

// Called first by each getIsoCurve. dir names the surface parameter held fixed and t its value,
// while the other parameter runs along the curve. NaN and infinity are refused; whether t lies
// within the surface's own range is not tested.
void checkIso(int dir, double t) {
    if (dir != 0 && dir != 1)
        QN_THROW("Internal_geometry_error", "Direction", dir, "Iso-parameter direction must be 0 or 1");
    if (!std::isfinite(t))
        QN_THROW("Internal_geometry_error", "Direction", dir, "Iso-parameter value must be finite");
}

[[noreturn]] void collapsed(double t) {
    QN_THROW("Internal_geometry_error", "Parameter", t, "Iso-parameter curve collapses to a point");
}

double length(const DVec3& v) {
    return std::sqrt(v.norm2());
}

// The circle center + radius (cos s e1 + sin s e2) over [s0, s1], or over its full turn.
std::shared_ptr<TavrelCurve3> circle(const DVec3& center, const DVec3& e1, const DVec3& e2, double radius,
                                     double s0, double s1, bool full) {
    // A full circle is built without a range, so s0 and s1 are ignored in that case.
    if (full)
        return std::make_shared<TavrelCircle3>(center, e1, e2, radius);
    return std::make_shared<TavrelCircle3>(center, e1, e2, radius, s0, s1);
}

} // namespace

// With dir 0 and t = 2 the line starts from origin_ + 2 du_ and runs along dv_ from v0_ to v1_.
void TavrelPlane::getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double) const {
    checkIso(dir, t);
    if (dir == 0)
        out = std::make_shared<TavrelLine3>(origin_ + du_ * t, dv_, v0_, v1_);
    else
        out = std::make_shared<TavrelLine3>(origin_ + dv_ * t, du_, u0_, u1_);
}

void TavrelCylinder::getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double) const {
    checkIso(dir, t);
    // Which parameter is the angle is asked of angleDir(), so it must not be assumed to be 0 as on
    // the sphere.
    if (dir == angleDir()) {
        // The foot lies at height 0, so the line's parameter is the height itself.
        const DVec3 foot = center_ + (e1_ * std::cos(t) + e2_ * std::sin(t)) * radius_;
        out = std::make_shared<TavrelLine3>(foot, axis_, h0_, h1_);
    } else {
        out = circle(center_ + axis_ * t, e1_, e2_, radius_, a0_, a1_, full_);
    }
}

void TavrelSphere::getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double) const {
    checkIso(dir, t);
    if (dir == 0) {
        // A meridian: w is the equatorial direction at longitude t, and the circle's angle is the
        // latitude.
        const DVec3 w = e1_ * std::cos(t) + e2_ * std::sin(t);
        out = circle(center_, w, e3_, radius_, v0_, v1_, false);
    } else {
        const double r = radius_ * std::cos(t);
        // Written as a negation so that NaN fails too. At a pole the cosine is about 6e-17, below
        // the limit; beyond it the cosine is negative and is refused as well.
        if (!(r > c_collapsed * radius_))
            collapsed(t);
        out = circle(center_ + e3_ * (radius_ * std::sin(t)), e1_, e2_, r, u0_, u1_, full_);
    }
}

void TavrelPolarPlane::getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double) const {
    checkIso(dir, t);
    // e1_ need not have length 1. The radial line keeps the scaled vectors, the circle takes unit
    // vectors and puts the scale into its radius: k = 2 and t = 3 give radius 6.
    const double k = length(e1_);
    if (dir == 0) {
        out = std::make_shared<TavrelLine3>(center_, e1_ * std::cos(t) + e2_ * std::sin(t), v0_, v1_);
    } else {
        const double r = t * k;
        // The limit grows with the outer bound: v1_ = 1000 raises it to 1e-9 * k.
        if (!(r > c_collapsed * k * std::max(1.0, v1_)))
            collapsed(t);
        out = circle(center_, e1_ / k, e2_ / k, r, u0_, u1_, full_);
    }
}

void TavrelCone::getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double) const {
    checkIso(dir, t);
    const double sa = std::sin(halfAngle_), ca = std::cos(halfAngle_);
    if (dir == 0) {
        // One step of the line's parameter goes sa outward and ca along the axis.
        const DVec3 generator = (e1_ * std::cos(t) + e2_ * std::sin(t)) * sa + axis_ * ca;
        out = std::make_shared<TavrelLine3>(apex_, generator, v0_, v1_);
    } else {
        const double k = length(e1_);
        // With a half angle of 30 degrees, k = 1 and t = 2 the radius is 1.
        const double r = t * sa * k;
        if (!(r > c_collapsed * k * std::max(1.0, v1_)))
            collapsed(t);
        out = circle(apex_ + axis_ * (t * ca), e1_ / k, e2_ / k, r, u0_, u1_, full_);
    }
}

void TavrelTorus::getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double) const {
    checkIso(dir, t);
    if (dir == 0) {
        // The tube's cross-section: its centre lies major_ away along w, and it turns in the plane
        // of w and axis_.
        const DVec3 w = e1_ * std::cos(t) + e2_ * std::sin(t);
        out = circle(center_ + w * major_, w, axis_, minor_, v0_, v1_, fullV_);
    } else {
        // t = 0 gives the outer circle, major_ + minor_; t = pi gives the inner one, major_ -
        // minor_.
        out = circle(center_ + axis_ * (minor_ * std::sin(t)), e1_, e2_, major_ + minor_ * std::cos(t), u0_,
                     u1_, fullU_);
    }
}

} // namespace qntavrel
