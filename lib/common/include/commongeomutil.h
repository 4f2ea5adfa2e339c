// Curves through points: the clamped interpolating B-spline (BSplineInterpolator), B-spline
// basis and curve evaluation (BSplineEvaluator) and C2 piecewise cubic Bezier interpolation.
#pragma once

#include "dvec.h"
#include "pentadiagonalmatrix.h"
#include "qnvecalloc.h"
#include "tvutil_export.h"

// Builds a clamped B-spline of degree at most 3 through points, with chord-length
// parameters and knots by averaging. Nothing survives from one call to the next that the
// next call relies on; copies are independent.
class TVUTIL_API BSplineInterpolator {
public:
    // Condition at one end: 0 none (only the end point is interpolated), 1 the first
    // derivative is given (a tangent vector), 2 the second derivative is zero. Stored blocks
    // carry the condition as an int; the fixed underlying type keeps every int a value the
    // conversions below hand on unchanged.
    enum BndCond : int { BND_NONE = 0, BND_TANGENT = 1, BND_ZERO_SECOND_DERIV = 2 };

    static BndCond intToBndCond(int c) { return static_cast<BndCond>(c); }
    static int bndCondToInt(BndCond c) { return static_cast<int>(c); }

    // nPoints + 1 for each end whose condition is not 0.
    static int getNumControls(int nPoints, BndCond start, BndCond end);

    // Coordinate k of point i is points[i * pointStride + k * coordStride]; startTangent and
    // endTangent hold dim doubles and are read only for condition 1 (their length does not
    // matter, the tangent is rescaled to the total chord length). Outputs: degree
    // (min(nControls - 1, 3)); params resized to nPoints (chord-length parameters, first 0,
    // last exactly 1); knots resized to nControls + degree + 1; controls[j * dim + k] for
    // control j and coordinate k, room for getNumControls(...) * dim doubles supplied by the
    // caller. Throws "Tavrel_assertion_failure" unless dim is 2 or 3 and nPoints >= 2, or
    // when a tangent of condition 1 is null;
    // "Coincident_interpolation_points" (parameter "Index", the second point) for two equal
    // consecutive points; "Zero_tangent_vector" (parameter "End", "start" or "end") for a
    // given tangent of length 0. Nothing is written before these checks.
    void interpolate(int dim, int nPoints, const double* points, int coordStride, int pointStride, BndCond start,
                     const double* startTangent, BndCond end, const double* endTangent, int& degree,
                     qnvec::Vector<double>& params, qnvec::Vector<double>& knots, double* controls);

private:
    PentaDiagonalMatrix matrix_;
    qnvec::Vector<double> rhs_;
};

// Basis functions of a B-spline of degree at most MAX_DEGREE and their derivatives, and
// planar polynomial and rational curves. Works in a fixed block of 48 doubles and never
// allocates; copies copy the block.
class TVUTIL_API BSplineEvaluator {
public:
    static constexpr int MAX_DEGREE = 3;

    // The last knot index whose knot is <= u, clamped into [degree, nKnots - degree - 2].
    static int findKnotSpan(int degree, const qnvec::Vector<double>& knots, double u);

    // Fills the derivatives 0 .. nDeriv of the degree + 1 nonzero basis functions at u in
    // span (found with findKnotSpan when negative) and returns span - degree, the index of the
    // first of them. Throws "Tavrel_assertion_failure" when degree exceeds MAX_DEGREE (or is
    // negative), nDeriv exceeds degree (or is negative), or the span does not fit the knots.
    int evalBasis(int degree, const qnvec::Vector<double>& knots, int span, double u, int nDeriv);
    // Derivative k of nonzero basis function j of the last evalBasis.
    double getBasisDeriv(int k, int j) const { return ders_[k][j]; }

    // Point of the planar polynomial B-spline at u, its first derivative when nDeriv >= 1 and
    // its second when nDeriv >= 2 (null outputs are skipped). Throws as evalBasis, and
    // "Tavrel_assertion_failure" when the controls do not cover the span.
    void evalCurvePol2(int degree, const qnvec::Vector<double>& knots, const qnvec::Vector<qnvec::DVec2>& controls,
                       int span, double u, int nDeriv, qnvec::DVec2* point, qnvec::DVec2* d1, qnvec::DVec2* d2);
    // The same for the rational curve with one weight per control point.
    void evalCurveRat2(int degree, const qnvec::Vector<double>& knots, const qnvec::Vector<qnvec::DVec2>& controls,
                       const qnvec::Vector<double>& weights, int span, double u, int nDeriv, qnvec::DVec2* point,
                       qnvec::DVec2* d1, qnvec::DVec2* d2);

private:
    // The basis of evalBasis for a degree and derivative count known when compiled, so that
    // its loops unroll.
    template <int P, int D> void basis(const double* knots, int span, double u);

    double left_[MAX_DEGREE + 1] = {};
    double right_[MAX_DEGREE + 1] = {};
    double ndu_[MAX_DEGREE + 1][MAX_DEGREE + 1] = {};
    double a_[2][MAX_DEGREE + 1] = {};
    double ders_[MAX_DEGREE + 1][MAX_DEGREE + 1] = {};
};

namespace qnutil {

// Piecewise cubic Bezier curve with continuous second derivative through n >= 2 points.
// Coordinate k of point i is coords[k][i * stride]; a null tangent leaves that end free
// (zero second derivative), a given one fixes the end derivative to its direction scaled to
// the total chord length. params receives the n chord-length parameters; the inner control
// points of segment j (point j to j + 1) go to ctrl1[k][j * stride] and ctrl2[k][j * stride];
// the work arrays hold n doubles each. Throws "Tavrel_assertion_failure" unless n >= 2,
// "Coincident_interpolation_points" and "Zero_tangent_vector" as
// BSplineInterpolator::interpolate; nothing is written then.
TVUTIL_API void bezierSplineInterpolate(int dim, int n, int stride, const double* const coords[], const double* startTangent,
                                        const double* endTangent, double* params, double* ctrl1[], double* ctrl2[],
                                        double* work1, double* work2, double* work3, double* work4);

// The closed form through n >= 2 points: the coordinate arrays hold n + 1 points, the last
// repeating the first; params receives n + 1 parameters; segments j = 0 .. n - 1, the last
// from point n - 1 back to point 0; five work arrays of n doubles. Throws as
// bezierSplineInterpolate.
TVUTIL_API void bezierSplineInterpolatePeriodic(int dim, int n, int stride, const double* const coords[],
                                                double* params, double* ctrl1[], double* ctrl2[], double* work1,
                                                double* work2, double* work3, double* work4, double* work5);

}  // namespace qnutil
