// NewtSurfProject: evaluation and the trust-region-like steps of the surface projection.
#include "newtproject.h"

#include <algorithm>
#include <cmath>

NewtSurfProject::NewtSurfProject(const GeomSurf& surf, const qnvec::DVec3& point, double tol)
    : NLSQFunctor(2, 3), surf_(&surf), target_(point), residual_(3), resTol_(0.001 * tol), tol2_(resTol_ * resTol_) {}

double NewtSurfProject::getInitialMaxStep() {
    double step = 0.0;
    for (int dir = 0; dir < 2; ++dir) {
        const double range = surf_->getParMax(dir) - surf_->getParMin(dir);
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
    huu_ = su * su + r * suu;
    huv_ = su * sv + r * suv;
    hvv_ = sv * sv + r * svv;
    return std::isfinite(huu_) && std::isfinite(huv_) && std::isfinite(hvv_);
}

bool NewtSurfProject::getStep(NLSQVector& step, double s) {
    step.resize(2);
    const double m = (huu_ + hvv_) / 2.0;
    const double d = huu_ * hvv_ - huv_ * huv_;
    if (tol2_ < m && d > tol2_ * m) {
        const double du = (huv_ * gv_ - hvv_ * gu_) / d;
        const double dv = (huv_ * gu_ - huu_ * gv_) / d;
        step[0] = du;
        step[1] = dv;
        if (std::fabs(du) < s && std::fabs(dv) < s)
            return true;
    }
    const double w = std::sqrt(std::fabs(m * m - d));
    double l1, l2;
    if (m > 0.0) {
        l1 = m + w;
        l2 = d / l1;
    } else {
        l2 = m - w;
        l1 = d / l2;
    }
    double a, b;
    if (hvv_ > huu_) {
        a = huv_;
        b = l1 - huu_;
    } else {
        a = l1 - hvv_;
        b = huv_;
    }
    const double len = std::sqrt(a * a + b * b);
    if (len == 0.0) {
        a = 1.0;
        b = 0.0;
    } else {
        a /= len;
        b /= len;
    }
    // e1 = (a, b), e2 = (-b, a)
    const double c1 = gu_ * a + gv_ * b;
    const double c2 = -gu_ * b + gv_ * a;
    const double sigma = std::max({std::fabs(c2) / s - l2, std::fabs(c1) / s - l1, 0.0});
    const double k1 = l1 + sigma > tol2_ ? -c1 / (l1 + sigma) : 0.0;
    const double k2 = l2 + sigma > tol2_ ? -c2 / (l2 + sigma) : 0.0;
    step[0] = k1 * a - k2 * b;
    step[1] = k1 * b + k2 * a;
    return std::isfinite(step[0]) && std::isfinite(step[1]);
}

void NewtSurfProject::getStepLocked(NLSQVector& step, double s, const NLSQVector& locked) {
    const bool lockU = locked[0] != 0.0 || std::isnan(locked[0]);
    const bool lockV = locked[1] != 0.0 || std::isnan(locked[1]);
    step.resize(2);
    if (lockU) {
        step[0] = 0.0;
        step[1] = lockV ? 0.0 : NewtCurve3Project::oneDimStep(hvv_, gv_, s);
    } else if (lockV) {
        step[1] = 0.0;
        step[0] = NewtCurve3Project::oneDimStep(huu_, gu_, s);
    } else {
        getStep(step, s);
    }
}

void NewtSurfProject::getObjGrad(NLSQVector& g) {
    g.resize(2);
    g[0] = gu_;
    g[1] = gv_;
}
