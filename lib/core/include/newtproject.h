// Newton projectors of a point onto a curve or a surface: the problems that NLSQFunctor solves.
#pragma once

#include <cmath>

#include "dvec.h"
#include "geomcurve2.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "nlsqfunctor.h"
#include "tvgeom_export.h"

// Minimises half the squared distance between the curve point at t and a target point. The
// curve is not owned and outlives the functor. Holds the results of its last eval, which the
// other operations read; one thread at a time.
template <class Curve, class Point> class NewtCurveProjectBase : public NLSQFunctor {
public:
    NewtCurveProjectBase(const Curve& curve, const Point& point, double tol)
        : NLSQFunctor(1, sizeof(Point) / sizeof(double)), curve_(&curve), target_(point),
          residual_(sizeof(Point) / sizeof(double)), resTol_(0.001 * tol), tol2_(resTol_ * resTol_) {}

    void setPoint(const Point& point) { target_ = point; }

    // The parameter range; 1 when it is not finite, 0 when it is empty.
    double getInitialMaxStep() override {
        const double range = curve_->getParMax(0) - curve_->getParMin(0);
        if (!std::isfinite(range))
            return 1.0;
        return range > 0.0 ? range : 0.0;
    }
    // False for a non-finite t (the curve is not evaluated) or a non-finite Hessian.
    bool eval(const NLSQVector& x) override {
        if (!std::isfinite(x[0]))
            return false;
        Point p, d1, d2;
        curve_->curveEval2(x[0], p, d1, d2);
        const Point r = p - target_;
        for (int i = 0; i < residual_.size(); ++i)
            residual_[i] = r[i];
        dist2_ = r.norm2();
        grad_ = r * d1;
        hess_ = d1 * d1 + r * d2;
        return std::isfinite(hess_);
    }
    void getResidual(NLSQVector& r) override { r = residual_; }
    double getResTol() override { return resTol_; }
    bool getStep(NLSQVector& step, double maxStep) override {
        step.resize(1);
        step[0] = oneDimStep(hess_, grad_, maxStep);
        return true;
    }
    void getStepLocked(NLSQVector& step, double maxStep, const NLSQVector& locked) override {
        step.resize(1);
        step[0] = locked[0] != 0.0 || std::isnan(locked[0]) ? 0.0 : oneDimStep(hess_, grad_, maxStep);
    }
    double getObjective() override { return 0.5 * dist2_; }
    void getObjGrad(NLSQVector& g) override {
        g.resize(1);
        g[0] = grad_;
    }

private:
    const Curve* curve_;
    Point target_;
    NLSQVector residual_;
    double dist2_ = 0.0;
    double grad_ = 0.0;
    double hess_ = 0.0;
    double resTol_;
    double tol2_;
};

// A point of the plane onto a GeomCurve2 (1 variable, 2 residual components).
class TVGEOM_API NewtCurve2Project : public NewtCurveProjectBase<GeomCurve2, qnvec::DVec2> {
public:
    using NewtCurveProjectBase::NewtCurveProjectBase;
};

// A point of space onto a GeomCurve3 (1 variable, 3 residual components).
class TVGEOM_API NewtCurve3Project : public NewtCurveProjectBase<GeomCurve3, qnvec::DVec3> {
public:
    using NewtCurveProjectBase::NewtCurveProjectBase;
};

// A point of space onto a GeomSurf (variables u and v, 3 residual components). Away from a
// positive definite Hessian the step is a shifted Newton step along its eigenvectors, no
// component longer than the bound.
class TVGEOM_API NewtSurfProject : public NLSQFunctor {
public:
    NewtSurfProject(const GeomSurf& surf, const qnvec::DVec3& point, double tol);

    void setPoint(const qnvec::DVec3& point) { target_ = point; }

    double getInitialMaxStep() override;
    bool eval(const NLSQVector& x) override;
    void getResidual(NLSQVector& r) override { r = residual_; }
    double getResTol() override { return resTol_; }
    bool getStep(NLSQVector& step, double maxStep) override;
    void getStepLocked(NLSQVector& step, double maxStep, const NLSQVector& locked) override;
    double getObjective() override { return 0.5 * dist2_; }
    void getObjGrad(NLSQVector& g) override;

private:
    const GeomSurf* surf_;
    qnvec::DVec3 target_;
    NLSQVector residual_;
    double dist2_ = 0.0;
    double gu_ = 0.0;
    double gv_ = 0.0;
    double huu_ = 0.0;
    double huv_ = 0.0;
    double hvv_ = 0.0;
    double resTol_;
    double tol2_;
};
