// NewtCalcSketchFillet: residual, Jacobian and steps of the fillet tangent problem.
#include "newtcalcsketchfillet.h"

#include <cmath>

#include "deedge.h"
#include "dvec.h"
#include "exception.h"
#include "qnnan.h"

using qnvec::DVec2;

namespace {

// Both components must pass; eval relies on this to turn a bad edge evaluation into a false return
// instead of carrying NaN into the sums.
bool finite(const DVec2& v) { return !qnIsNaNorInf(v.x) && !qnIsNaNorInf(v.y); }

// Turning rate of a curve with first and second derivatives d and dd: cross(d, dd) / |d|².
double turningRate(const DVec2& d, const DVec2& dd) { return cross(d, dd) / d.norm2(); }

}  // namespace

NewtCalcSketchFillet::NewtCalcSketchFillet(const DEEdge* first, const DEEdge* second, double radius, double tol,
                                           int firstSide, int secondSide)
    : NLSQFunctor(2, 2), firstEdge_(first), secondEdge_(second), radius_(radius), firstSide_(firstSide),
      secondSide_(secondSide), residual_(2), resTol_(tol * 0.001), tiny_(tol * tol) {}

double NewtCalcSketchFillet::getInitialMaxStep() { return 0.1; }

// The early returns come before the first write to a member, so a rejected x leaves the residual,
// gradient and normal matrix of the last successful eval in place.
bool NewtCalcSketchFillet::eval(const NLSQVector& x) {
    if (qnIsNaNorInf(x[0]) || qnIsNaNorInf(x[1])) return false;
    DVec2 p1, d1, dd1, p2, d2, dd2;
    firstEdge_->evalEdge2(x[0], p1, d1, dd1);
    if (!finite(p1) || !finite(d1) || !finite(dd1)) return false;
    secondEdge_->evalEdge2(x[1], p2, d2, dd2);
    if (!finite(p2) || !finite(d2) || !finite(dd2)) return false;

    DVec2 n1, n2;
    n1.normal(d1).normalize();
    n2.normal(d2).normalize();
    // The side only flips the sign of the offset: with radius 2, side -1 gives s = -2, which moves
    // the point against the normal.
    const double s1 = firstSide_ * radius_;
    const double s2 = secondSide_ * radius_;
    const DVec2 r = (p1 + n1 * s1) - (p2 + n2 * s2);
    residual_[0] = r.x;
    residual_[1] = r.y;

    // The normal turns at the rate k of the tangent angle, so the offset point moves by
    // D - s k T, with the unit tangent T = -(-N.y, N.x).
    const double k1 = turningRate(d1, dd1);
    const double k2 = turningRate(d2, dd2);
    // On a counterclockwise arc of radius 5 with a left offset of 2, the correction shrinks the
    // derivative to 3/5 of d1. Where dd1 is zero the rate is 0 and j1 equals d1.
    const DVec2 j1(d1.x - s1 * k1 * n1.y, d1.y + s1 * k1 * n1.x);
    // Negated because the second offset point is subtracted in the residual.
    const DVec2 j2 = -DVec2(d2.x - s2 * k2 * n2.y, d2.y + s2 * k2 * n2.x);
    // With j1 and j2 as the Jacobian's columns, these are its transpose times r and the products
    // of the columns; the matrix is symmetric, so a12_ serves both off-diagonal places.
    g1_ = j1 * r;
    g2_ = j2 * r;
    a11_ = j1 * j1;
    a12_ = j1 * j2;
    a22_ = j2 * j2;
    return true;
}

void NewtCalcSketchFillet::getResidual(NLSQVector& r) { r = residual_; }

double NewtCalcSketchFillet::getResTol() { return resTol_; }

bool NewtCalcSketchFillet::getStep(NLSQVector& step, double maxStep) {
    if (!twoDimStep(a11_, a12_, a22_, g1_, g2_, tiny_, maxStep, step)) QN_THROW("No_tangent_found");
    return true;
}

// Holding one unknown leaves a single normal equation, built from the free unknown's own diagonal
// entry and gradient; a12_ drops out because the held step is 0.
void NewtCalcSketchFillet::getStepLocked(NLSQVector& step, double maxStep, const NLSQVector& locked) {
    step.resize(2);
    const bool first = locked[0] != 0;
    const bool second = locked[1] != 0;
    if (first && second) {
        step[0] = 0.0;
        step[1] = 0.0;
    } else if (first) {
        step[0] = 0.0;
        step[1] = oneDimStep(a22_, g2_, maxStep);
    } else if (second) {
        step[0] = oneDimStep(a11_, g1_, maxStep);
        step[1] = 0.0;
    } else {
        getStep(step, maxStep);
    }
}

double NewtCalcSketchFillet::getObjective() { return 0.5 * (residual_[0] * residual_[0] + residual_[1] * residual_[1]); }

void NewtCalcSketchFillet::getObjGrad(NLSQVector& g) {
    g.resize(2);
    g[0] = g1_;
    g[1] = g2_;
}
