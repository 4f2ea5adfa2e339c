// NewtSurfProject: evaluation and the trust-region-like steps of the surface projection.
#include "newtproject.h"

#include <algorithm>
#include <cmath>

// Minimises the distance from a surface point to the target over the two surface parameters. eval
// caches the residual, gradient and Hessian at one parameter pair, and the step and gradient
// methods read only that cache, so a successful eval must come first. The surface is held by
// pointer and must outlive this object.
NewtSurfProject::NewtSurfProject(const GeomSurf& surf, const qnvec::DVec3& point, double tol)
    : NLSQFunctor(2, 3), surf_(&surf), target_(point), residual_(3), resTol_(0.001 * tol), tol2_(resTol_ * resTol_) {}

double NewtSurfProject::getInitialMaxStep() {
    double step = 0.0;
    for (int dir = 0; dir < 2; ++dir) {
        const double range = surf_->getParMax(dir) - surf_->getParMin(dir);
        // An unbounded parameter direction gives no usable length, so the first step is capped at
        // 1 instead.
        if (!std::isfinite(range))
            return 1.0;
        step = std::max(step, range);
    }
    return step;
}

bool NewtSurfProject::eval(const NLSQVector& x) {
    if (!std::isfinite(x[0]) || !std::isfinite(x[1]))
        return false;
    qnvec::DVec3 p, su, sv, suu, suv, svv;
    surf_->surfEval2(qnvec::DVec2(x[0], x[1]), p, su, sv, suu, suv, svv);
    const qnvec::DVec3 r = p - target_;
    residual_[0] = r.x;
    residual_[1] = r.y;
    residual_[2] = r.z;
    dist2_ = r.norm2();
    gu_ = r * su;
    gv_ = r * sv;
    // With the r terms this is the full Hessian of half the squared distance, so it can be
    // indefinite far from the surface.
    huu_ = su * su + r * suu;
    huv_ = su * sv + r * suv;
    hvv_ = sv * sv + r * svv;
    return std::isfinite(huu_) && std::isfinite(huv_) && std::isfinite(hvv_);
}

bool NewtSurfProject::getStep(NLSQVector& step, double s) {
    return twoDimStep(huu_, huv_, hvv_, gu_, gv_, tol2_, s, step);
}

void NewtSurfProject::getStepLocked(NLSQVector& step, double s, const NLSQVector& locked) {
    // Any nonzero entry locks its parameter, and a locked parameter gets a step of exactly zero.
    const bool lockU = locked[0] != 0.0 || std::isnan(locked[0]);
    const bool lockV = locked[1] != 0.0 || std::isnan(locked[1]);
    step.resize(2);
    if (lockU) {
        step[0] = 0.0;
        step[1] = lockV ? 0.0 : oneDimStep(hvv_, gv_, s);
    } else if (lockV) {
        step[1] = 0.0;
        step[0] = oneDimStep(huu_, gu_, s);
    } else {
        getStep(step, s);
    }
}

void NewtSurfProject::getObjGrad(NLSQVector& g) {
    g.resize(2);
    g[0] = gu_;
    g[1] = gv_;
}
