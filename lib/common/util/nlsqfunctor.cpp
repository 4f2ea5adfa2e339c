// NLSQFunctor: the bounded, damped Newton least-squares iteration and its statistics.
#include "nlsqfunctor.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace {

// Sums the first n components only; n = 0 gives 0. Callers pass n_ for steps and m_ for residuals.
double squaredNorm(const NLSQVector& v, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    return s;
}

}  // namespace

// Both counts are tested before the resizes because they must fit the fixed vector capacity. Zero
// is allowed for either.
NLSQFunctor::NLSQFunctor(int n, int m) : n_(n), m_(m) {
    if (n < 0 || n > NLSQVector::capacity()) QN_THROW("Tavrel_assertion_failure", "Variables", n);
    if (m < 0 || m > NLSQVector::capacity()) QN_THROW("Tavrel_assertion_failure", "Residuals", m);
    res_.resize(m);
    resPrev_.resize(m);
    grad_.resize(n);
    step_.resize(n);
    trial_.resize(n);
    locked_.resize(n);
    spare_.resize(n);
}

NLSQFunctor::~NLSQFunctor() = default;

// Moves each variable outside its interval onto the bound it passed, so that afterwards a
// comparison with the bound is exact.
void NLSQFunctor::clamp(NLSQVector& x, const NLSQVector& lower, const NLSQVector& upper) const {
    for (int i = 0; i < n_; ++i) {
        if (x[i] < lower[i])
            x[i] = lower[i];
        else if (x[i] > upper[i])
            x[i] = upper[i];
    }
}

// Shortens alpha until x + alpha * step_ lies in the box and returns the component that limited it
// last, or -1. Each test uses the alpha already shortened, so the last hit is the tightest. With x
// = (0, 0), step (4, 10) and upper bounds 2, alpha falls from 1 to 0.5 and then to 0.2, and 1 is
// returned. x must already lie in the box.
int NLSQFunctor::clip(const NLSQVector& x, const NLSQVector& lower, const NLSQVector& upper,
                      double& alpha) const {
    int last = -1;
    for (int i = 0; i < n_; ++i) {
        const double y = x[i] + alpha * step_[i];
        if (y > upper[i]) {
            alpha = (upper[i] - x[i]) / step_[i];
            last = i;
        } else if (y < lower[i]) {
            alpha = (lower[i] - x[i]) / step_[i];
            last = i;
        }
    }
    return last;
}

void NLSQFunctor::iterate(const NLSQVector& lower, const NLSQVector& upper, double tol, int maxIter,
                          NLSQVector& x, double& residual) {
    ++nStart_;
    clamp(x, lower, upper);
    const double resTol = getResTol();
    const double resTol2 = resTol * resTol;
    if (!eval(x)) QN_THROW("Internal_error_geometry_decomposition");

    double maxStep = getInitialMaxStep();
    // No step precedes the first pass, so -1 keeps the comparison with resPrev_ from running on
    // it.
    double alpha = -1;
    bool ok = true;
    int k = 0;
    bool haveResidual = false;

    while (maxIter >= 1) {
        const double obj = getObjective();
        getResidual(res_);
        haveResidual = true;
        const double r2 = squaredNorm(res_, m_);
        if (r2 < resTol2) break;
        // Only after a full, undamped step does an almost unchanged residual mean stagnation; a
        // shortened step changes it little anyway.
        if (alpha == 1.0) {
            for (int i = 0; i < m_; ++i) resPrev_[i] -= res_[i];
            const double d2 = squaredNorm(resPrev_, m_);
            if (d2 < resTol2) break;
            if (r2 > 4 * tol * tol && d2 < 1e-6 * r2) break;
        }

        ok = getStep(step_, maxStep);
        if (!ok) break;

        alpha = 1;
        for (int i = 0; i < n_; ++i) {
            const double range = upper[i] - lower[i];
            const double s = std::abs(step_[i]);
            // One step may cross at most 60% of an interval: a step of 12 in a range of 10 gives
            // alpha 0.5, a move of 6. A zero step is not divided by, even when the range is zero.
            if (s > 0.6 * range) alpha = std::min(alpha, 0.6 * range / s);
        }
        int last = clip(x, lower, upper, alpha);

        // Alpha is exactly 0 when a variable on its bound is pushed outward. Such variables are
        // locked and the step is computed again for the others.
        if (alpha == 0) {
            ++nLocked_;
            for (int i = 0; i < n_; ++i)
                locked_[i] = ((x[i] == upper[i] && step_[i] > 0) || (x[i] == lower[i] && step_[i] < 0)) ? 1.0 : 0.0;
            bool bothLocked = false;
            // With both variables locked nothing could move, so the one with the larger step is
            // released first and the other is tried if that fails.
            if (n_ == 2 && locked_[0] != 0 && locked_[1] != 0) {
                if (std::abs(step_[1]) > std::abs(step_[0]))
                    locked_[1] = 0.0;
                else
                    locked_[0] = 0.0;
                bothLocked = true;
            }
            getStepLocked(step_, maxStep, locked_);
            alpha = 1;
            last = clip(x, lower, upper, alpha);
            if (alpha == 0 && bothLocked) {
                std::swap(locked_[0], locked_[1]);
                getStepLocked(step_, maxStep, locked_);
                alpha = 1;
                last = clip(x, lower, upper, alpha);
            }
            // Still no movement: the iteration ends here without being counted as diverged, as ok
            // remains true.
            if (alpha == 0) break;
        }

        for (int i = 0; i < n_; ++i) {
            step_[i] *= alpha;
            trial_[i] = x[i] + step_[i];
        }
        // Rounding could leave the limiting variable just beside its bound; it is set to the
        // nearer one so that the equality tests for locking hold in the next pass.
        if (last >= 0) trial_[last] = trial_[last] <= (lower[last] + upper[last]) / 2 ? lower[last] : upper[last];

        const double thr = obj + 10 * resTol * (std::sqrt(obj) + resTol) + obj * 2.220446049250313e-13;
        // The gradient belongs to x, so it is fetched before eval moves on to the trial point.
        getObjGrad(grad_);
        ok = eval(trial_);
        if (!ok) break;

        int d = 0;
        for (;;) {
            double slope = 0;
            for (int i = 0; i < n_; ++i) slope += grad_[i] * step_[i];
            // Accepts the step when the objective falls by about 1% of the predicted slope, with
            // thr leaving room for rounding. Otherwise the step is halved, at most ten times, and
            // the tenth halving is taken as it is.
            if (getObjective() < thr + 0.01 * slope) break;
            alpha /= 2;
            for (int i = 0; i < n_; ++i) {
                step_[i] /= 2;
                trial_[i] = x[i] + step_[i];
            }
            ok = eval(trial_);
            if (!ok) break;
            ++d;
            if (d == 10) break;
        }
        if (!ok) break;

        const double s = std::sqrt(squaredNorm(step_, n_));
        // An undamped step of length 2 raises the limit to at least 20; a damped one cuts it to
        // the length actually taken.
        maxStep = d == 0 ? std::max(maxStep, 10 * s) : s;
        nDamping_ += d;

        for (int i = 0; i < n_; ++i) x[i] = trial_[i];
        clamp(x, lower, upper);
        resPrev_ = res_;

        ++k;
        if (k >= maxIter) break;
    }

    nSteps_ += k;
    // Using up maxIter counts as diverged, as does a failed evaluation or step.
    if (k == maxIter || !ok) ++nDiverge_;
    // Without any iteration the residual of the start point, the last evaluated one, counts.
    if (!haveResidual) getResidual(res_);
    residual = std::sqrt(squaredNorm(res_, m_));
}

void NLSQFunctor::report() const {
    std::cout << "# start guesses " << nStart_ << '\n';
    std::cout << "average # steps " << static_cast<double>(nSteps_) / nStart_ << '\n';
    if (nLocked_ != 0 || nDamping_ != 0) {
        std::cout << "average # locked steps " << static_cast<double>(nLocked_) / nStart_ << '\n';
        std::cout << "average # damping steps " << static_cast<double>(nDamping_) / nStart_ << '\n';
    }
    if (nDiverge_ != 0) std::cout << "# diverge " << nDiverge_ << "\n\n";
}
