// NLSQFunctor: base of the small bounded nonlinear least-squares problems and owner of their
// damped, clipped Newton iteration.
#pragma once

#include <algorithm>
#include <cmath>

#include "stackarray.h"
#include "tvutil_export.h"

// The vectors of every small solve: at most six doubles, never on the heap.
using NLSQVector = StackArray<double, 1, 6>;

// A problem of n variables and m residual components (both at most 6) supplied by a
// subclass; iterate() improves a point within a box of bounds. The statistics counters
// accumulate over all calls of iterate() until the functor goes; report() prints them. One
// thread at a time.
class TVUTIL_API NLSQFunctor {
public:
    // Throws "Tavrel_assertion_failure" unless 0 <= n <= 6 and 0 <= m <= 6.
    NLSQFunctor(int n, int m);
    NLSQFunctor(const NLSQFunctor&) = default;
    NLSQFunctor& operator=(const NLSQFunctor&) = default;
    virtual ~NLSQFunctor();

    // The first step-length bound of a call.
    virtual double getInitialMaxStep() = 0;
    // Evaluates at x and keeps what the next operations need; false when that fails.
    virtual bool eval(const NLSQVector& x) = 0;
    // Residual (length m) at the last evaluated point.
    virtual void getResidual(NLSQVector& r) = 0;
    // Absolute tolerance on the residual norm.
    virtual double getResTol() = 0;
    // A step (length n) from the last evaluated point no longer than maxStep; false when
    // none can be computed.
    virtual bool getStep(NLSQVector& step, double maxStep) = 0;
    // The same with every variable whose flag is nonzero held fixed.
    virtual void getStepLocked(NLSQVector& step, double maxStep, const NLSQVector& locked) = 0;
    // Objective at the last evaluated point.
    virtual double getObjective() = 0;
    // Objective gradient (length n) at the last evaluated point.
    virtual void getObjGrad(NLSQVector& g) = 0;
    // Writes the statistics to standard output.
    virtual void report() const;

    // Improves x in place within lower <= x <= upper, starting from x clamped into the box,
    // and stores the norm of the residual last obtained into residual. Convergence is
    // judged against getResTol(); tol serves only the stagnation test. A failed first
    // evaluation throws "Internal_error_geometry_decomposition"; a failed step or trial
    // evaluation ends the call normally, keeping the last accepted point, and counts as a
    // divergence, as does reaching maxIter.
    void iterate(const NLSQVector& lower, const NLSQVector& upper, double tol, int maxIter, NLSQVector& x,
                 double& residual);

    int getParameterDim() const { return n_; }
    int getFunctionDim() const { return m_; }

protected:
    // The steps that subclasses' getStep and getStepLocked build on.
    // One variable with curvature h and gradient g: the Newton step -g / h when it is shorter
    // than s and h is positive, else s downhill (0 for g = 0).
    static double oneDimStep(double h, double g, double s) {
        if (h * s > std::fabs(g)) return -g / h;
        if (g > 0.0) return -s;
        if (g < 0.0) return s;
        return 0.0;
    }
    // Two variables with the symmetric normal matrix (a11 a12; a12 a22) and the gradient (g1,
    // g2): the Newton step when the matrix is regular (its mean eigenvalue above tiny, its
    // determinant above tiny times that) and the step is shorter than s in each component; else
    // the step in the matrix's eigenbasis with both eigenvalues shifted by the least amount that
    // keeps each component there within s, no step along an eigenvalue that stays at most tiny.
    // False when that step is not finite.
    static bool twoDimStep(double a11, double a12, double a22, double g1, double g2, double tiny, double s,
                           NLSQVector& step) {
        step.resize(2);
        const double m = (a11 + a22) / 2;
        const double det = a11 * a22 - a12 * a12;
        if (tiny < m && det > tiny * m) {
            step[0] = (a12 * g2 - a22 * g1) / det;
            step[1] = (a12 * g1 - a11 * g2) / det;
            if (std::fabs(step[0]) < s && std::fabs(step[1]) < s) return true;
        }
        const double q = std::sqrt(std::fabs(m * m - det));
        double l1, l2;
        if (m > 0) {
            l1 = m + q;
            l2 = det / l1;
        } else {
            l2 = m - q;
            l1 = det / l2;
        }
        // The unit eigenvector (a, b) of l1; (-b, a) is that of l2.
        double a, b;
        if (a22 > a11) {
            a = a12;
            b = l1 - a11;
        } else {
            a = l1 - a22;
            b = a12;
        }
        const double len = std::sqrt(a * a + b * b);
        if (len == 0) {
            a = 1;
            b = 0;
        } else {
            a /= len;
            b /= len;
        }
        const double p1 = a * g1 + b * g2;
        const double p2 = -b * g1 + a * g2;
        const double shift = std::max({std::fabs(p2) / s - l2, std::fabs(p1) / s - l1, 0.0});
        const double c1 = tiny < l1 + shift ? -p1 / (l1 + shift) : 0.0;
        const double c2 = tiny < l2 + shift ? -p2 / (l2 + shift) : 0.0;
        step[0] = a * c1 - b * c2;
        step[1] = b * c1 + a * c2;
        return std::isfinite(step[0]) && std::isfinite(step[1]);
    }

private:
    void clamp(NLSQVector& x, const NLSQVector& lower, const NLSQVector& upper) const;
    // Shortens alpha so that x + alpha step stays in the box; returns the last variable
    // that shortened it, or -1.
    int clip(const NLSQVector& x, const NLSQVector& lower, const NLSQVector& upper, double& alpha) const;

    int nStart_ = 0;
    int nSteps_ = 0;
    int nLocked_ = 0;
    int nDamping_ = 0;
    int nDiverge_ = 0;
    int n_;
    int m_;
    NLSQVector res_;
    NLSQVector resPrev_;
    NLSQVector grad_;
    NLSQVector step_;
    NLSQVector trial_;
    NLSQVector locked_;
    NLSQVector spare_;
};
