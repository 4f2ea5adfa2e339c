// BSplineInterpolator, BSplineEvaluator and the Bezier spline interpolators.
#include "commongeomutil.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "exception.h"

namespace {

// Point access over two strides.
struct StridedPoints {
    const double* base;
    // Both strides count doubles, so packed points and separate coordinate blocks read alike: with
    // coordStride 1 and pointStride 3, the y of point 2 is base[2 * 3 + 1] = base[7].
    std::ptrdiff_t coordStride;
    std::ptrdiff_t pointStride;
    double operator()(int i, int k) const { return base[i * pointStride + k * coordStride]; }
};

double tangentNorm(const double* t, int dim) {
    double s = 0;
    for (int k = 0; k < dim; ++k) s += t[k] * t[k];
    return std::sqrt(s);
}

// Squared distance between points i - 1 and i of a coordinate-array set.
double bezierChord2(int dim, int stride, const double* const coords[], int i) {
    double s = 0;
    for (int k = 0; k < dim; ++k) {
        const double d = coords[k][static_cast<std::ptrdiff_t>(i) * stride] -
                         coords[k][static_cast<std::ptrdiff_t>(i - 1) * stride];
        s += d * d;
    }
    return s;
}

// Refuses coincident consecutive points among points 0 .. last.
void checkBezierChords(int dim, int stride, const double* const coords[], int last) {
    for (int i = 1; i <= last; ++i)
        if (bezierChord2(dim, stride, coords, i) == 0) QN_THROW("Coincident_interpolation_points", "Index", i);
}

// Chord-length parameters of points 0 .. last into params; returns the total length L.
double bezierParams(int dim, int stride, const double* const coords[], int last, double* params) {
    // Points at 0, 3 and 4 on a line have chords 3 and 1: the running sums 0, 3, 4 are divided by
    // the total 4 and give 0, 0.75, 1.
    params[0] = 0;
    for (int i = 1; i <= last; ++i) params[i] = params[i - 1] + std::sqrt(bezierChord2(dim, stride, coords, i));
    const double total = params[last];
    for (int i = 1; i < last; ++i) params[i] /= total;
    params[last] = 1;
    return total;
}

// L D L-transposed factorization of the symmetric tridiagonal matrix with diagonal d and
// off-diagonal off (off[i] couples i and i + 1): d becomes D, l the multipliers.
void factorTridiagonal(int n, double* d, const double* off, double* l) {
    // No pivoting is done, so the diagonal has to outweigh the off-diagonals. With d = (2, 2) and
    // off = 1, l[0] = 0.5 and d becomes (2, 1.5). The loop must run upwards, since a step divides
    // by the entry the previous step corrected.
    for (int i = 0; i + 1 < n; ++i) {
        l[i] = off[i] / d[i];
        d[i + 1] -= l[i] * off[i];
    }
}

// Solves in place with the factors from factorTridiagonal, which stay intact and so serve every
// coordinate. For l[0] = 0.5, d = (2, 1.5) and b = (3, 3), the three passes turn b into (3, 1.5),
// (1.5, 1) and (1, 1).
void solveTridiagonal(int n, const double* d, const double* l, double* b) {
    for (int i = 0; i + 1 < n; ++i) b[i + 1] -= l[i] * b[i];
    for (int i = 0; i < n; ++i) b[i] /= d[i];
    for (int i = n - 2; i >= 0; --i) b[i] -= l[i] * b[i + 1];
}

}  // namespace

// Each control is an unknown and needs an equation: one per point, plus one per end with a
// condition. Five points with a condition at the start alone need 6 controls.
int BSplineInterpolator::getNumControls(int nPoints, BndCond start, BndCond end) {
    return nPoints + (start != BND_NONE ? 1 : 0) + (end != BND_NONE ? 1 : 0);
}

// Builds one square linear system for the controls, factors it once and solves it per coordinate.
// controls must have room for getNumControls() * dim doubles, packed point by point; params and
// knots are sized here. matrix_ and rhs_ are scratch members, so concurrent calls need separate
// interpolators.
void BSplineInterpolator::interpolate(int dim, int nPoints, const double* points, int coordStride, int pointStride,
                                      BndCond start, const double* startTangent, BndCond end,
                                      const double* endTangent, int& degree, qnvec::Vector<double>& params,
                                      qnvec::Vector<double>& knots, double* controls) {
    if (dim != 2 && dim != 3) QN_THROW("Tavrel_assertion_failure", "Dimension", dim);
    if (nPoints < 2) QN_THROW("Tavrel_assertion_failure", "Points", nPoints);
    const StridedPoints P{points, coordStride, pointStride};
    auto chord = [&](int i) {
        double s = 0;
        for (int k = 0; k < dim; ++k) {
            const double d = P(i, k) - P(i - 1, k);
            s += d * d;
        }
        return std::sqrt(s);
    };
    for (int i = 1; i < nPoints; ++i)
        if (chord(i) == 0) QN_THROW("Coincident_interpolation_points", "Index", i);
    double startNorm = 0;
    double endNorm = 0;
    if (start == BND_TANGENT) {
        if (!startTangent) QN_THROW("Tavrel_assertion_failure", "End", "start");
        startNorm = tangentNorm(startTangent, dim);
        if (startNorm == 0) QN_THROW("Zero_tangent_vector", "End", "start");
    }
    if (end == BND_TANGENT) {
        if (!endTangent) QN_THROW("Tavrel_assertion_failure", "End", "end");
        endNorm = tangentNorm(endTangent, dim);
        if (endNorm == 0) QN_THROW("Zero_tangent_vector", "End", "end");
    }

    const int nControls = getNumControls(nPoints, start, end);
    // Two points without end conditions give a line, three a parabola, four or more a cubic. An
    // end condition raises the degree to at least 2, so the second derivative rows below stay
    // within evalBasis's limit.
    degree = std::min(nControls - 1, 3);
    const int last = nPoints - 1;

    params.resize(nPoints);
    params[0] = 0;
    for (int i = 1; i < nPoints; ++i) params[i] = params[i - 1] + chord(i);
    const double total = params[last];
    for (int i = 1; i < last; ++i) params[i] /= total;
    params[last] = 1;

    knots.assign(static_cast<size_t>(nControls + degree + 1), 0.0);
    for (int j = 0; j <= degree; ++j) knots[nControls + j] = 1;
    // An inner knot averages degree neighbouring parameters; a condition at the start moves the
    // window down to include params[0]. Five evenly spaced points without conditions have one
    // inner knot, (0.25 + 0.5 + 0.75) / 3 = 0.5; with conditions at both ends there are three:
    // 0.25, 0.5 and 0.75.
    const int i0 = start != BND_NONE ? 0 : 1;
    for (int j = 0; j + degree + 1 < nControls; ++j) {
        double s = 0;
        for (int i = i0 + j; i < i0 + j + degree; ++i) s += params[i];
        knots[degree + 1 + j] = s / degree;
    }

    BSplineEvaluator ev;
    matrix_.setZeroMatrix(nControls);
    auto fillRow = [&](int row, double u, int deriv) {
        const int first = ev.evalBasis(degree, knots, -1, u, deriv);
        for (int j = 0; j <= degree; ++j) matrix_.setElementIfNotSmall(row, first + j, ev.getBasisDeriv(deriv, j));
    };
    auto derivOrder = [](BndCond c) { return c == BND_TANGENT ? 1 : 2; };
    int row = 0;
    // The right-hand side below must be filled in this same row order. Placing the derivative rows
    // beside their end points keeps the nonzero entries near the diagonal.
    fillRow(row++, params[0], 0);
    if (start != BND_NONE) fillRow(row++, params[0], derivOrder(start));
    for (int i = 1; i < last; ++i) fillRow(row++, params[i], 0);
    if (end != BND_NONE) fillRow(row++, params[last], derivOrder(end));
    fillRow(row++, params[last], 0);
    matrix_.luFactorize();

    rhs_.resize(nControls);
    for (int k = 0; k < dim; ++k) {
        row = 0;
        rhs_[row++] = P(0, k);
        // The parameter covers 0 to 1 over a chord length of total, so the unit direction is
        // scaled by total: tangent (0, 2) with total 10 becomes the derivative (0, 10).
        if (start != BND_NONE) rhs_[row++] = start == BND_TANGENT ? total * startTangent[k] / startNorm : 0.0;
        for (int i = 1; i < last; ++i) rhs_[row++] = P(i, k);
        if (end != BND_NONE) rhs_[row++] = end == BND_TANGENT ? total * endTangent[k] / endNorm : 0.0;
        rhs_[row++] = P(last, k);
        matrix_.solve(rhs_.data());
        for (int j = 0; j < nControls; ++j) controls[static_cast<size_t>(j) * dim + k] = rhs_[j];
    }
}

int BSplineEvaluator::findKnotSpan(int degree, const qnvec::Vector<double>& knots, double u) {
    const int nKnots = static_cast<int>(knots.size());
    // For degree 2 and knots 0 0 0 0.5 1 1 1, u = 0.5 gives span 3. u = 1 gives 6, which the limit
    // 7 - 2 - 2 pulls back to 3, so the curve's end is evaluated in its last piece and not in an
    // empty span.
    int span = static_cast<int>(std::upper_bound(knots.begin(), knots.end(), u) - knots.begin()) - 1;
    if (span > nKnots - degree - 2) span = nKnots - degree - 2;
    if (span < degree) span = degree;
    return span;
}

// The basis functions and their derivatives by the triangular tables of the Cox-de Boor
// recursion (ndu_: functions and knot differences, a_: the derivative coefficients).
template <int P, int D> void BSplineEvaluator::basis(const double* knots, int span, double u) {
    constexpr int p = P;
    constexpr int nDeriv = D;
    const double* U = knots;
    // ndu_[r][j] with r <= j is function r of degree j; ndu_[j][r] with r < j is a knot
    // difference. For knots 0 0 1 1, span 1 and u = 0.25, the degree 1 functions are 0.75 and
    // 0.25.
    ndu_[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left_[j] = u - U[span + 1 - j];
        right_[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // The difference covers the interval from U[span] to U[span + 1], so it is nonzero as
            // long as that span is not empty.
            ndu_[j][r] = right_[r + 1] + left_[j - r];
            const double temp = ndu_[r][j - 1] / ndu_[j][r];
            ndu_[r][j] = saved + right_[r + 1] * temp;
            saved = left_[j - r] * temp;
        }
        ndu_[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j) ders_[0][j] = ndu_[j][p];

    // For function r, row s1 of a_ holds the coefficients of derivative k - 1 and row s2 receives
    // those of derivative k; the swap makes them the input of the next order.
    for (int r = 0; r <= p; ++r) {
        int s1 = 0;
        int s2 = 1;
        a_[0][0] = 1.0;
        for (int k = 1; k <= nDeriv; ++k) {
            double d = 0.0;
            const int rk = r - k;
            const int pk = p - k;
            if (r >= k) {
                a_[s2][0] = a_[s1][0] / ndu_[pk + 1][rk];
                d = a_[s2][0] * ndu_[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a_[s2][j] = (a_[s1][j] - a_[s1][j - 1]) / ndu_[pk + 1][rk + j];
                d += a_[s2][j] * ndu_[rk + j][pk];
            }
            if (r <= pk) {
                a_[s2][k] = -a_[s1][k - 1] / ndu_[pk + 1][r];
                d += a_[s2][k] * ndu_[r][pk];
            }
            ders_[k][r] = d;
            std::swap(s1, s2);
        }
    }
    // The tables leave out the factor p! / (p - k)!. For degree 3 it is 3, 6 and 6 for the first,
    // second and third derivative.
    double factor = p;
    for (int k = 1; k <= nDeriv; ++k) {
        for (int j = 0; j <= p; ++j) ders_[k][j] *= factor;
        factor *= p - k;
    }
}

// Leaves the values in ders_, where the curve evaluators read them until the next call overwrites
// them, and returns the index of the first control that u depends on. A negative span asks for a
// search.
int BSplineEvaluator::evalBasis(int degree, const qnvec::Vector<double>& knots, int span, double u, int nDeriv) {
    if (degree < 0 || degree > MAX_DEGREE) QN_THROW("Tavrel_assertion_failure", "Degree", degree);
    if (nDeriv < 0 || nDeriv > degree) QN_THROW("Tavrel_assertion_failure", "Derivatives", nDeriv);
    if (span < 0) span = findKnotSpan(degree, knots, u);
    const int nKnots = static_cast<int>(knots.size());
    if (span < degree || span > nKnots - degree - 2) QN_THROW("Tavrel_assertion_failure", "Span", span);

    const double* U = knots.data();
    // With nDeriv up to 3 the code is unique: degree 2 with one derivative is 9. Codes such as 6
    // or 11 cannot occur, because nDeriv is at most degree.
    switch (degree * 4 + nDeriv) {
    case 0: basis<0, 0>(U, span, u); break;
    case 4: basis<1, 0>(U, span, u); break;
    case 5: basis<1, 1>(U, span, u); break;
    case 8: basis<2, 0>(U, span, u); break;
    case 9: basis<2, 1>(U, span, u); break;
    case 10: basis<2, 2>(U, span, u); break;
    case 12: basis<3, 0>(U, span, u); break;
    case 13: basis<3, 1>(U, span, u); break;
    case 14: basis<3, 2>(U, span, u); break;
    default: basis<3, 3>(U, span, u); break;
    }
    return span - degree;
}

void BSplineEvaluator::evalCurvePol2(int degree, const qnvec::Vector<double>& knots,
                                     const qnvec::Vector<qnvec::DVec2>& controls, int span, double u, int nDeriv,
                                     qnvec::DVec2* point, qnvec::DVec2* d1, qnvec::DVec2* d2) {
    // Output pointers may be null, and d1 and d2 keep their old contents when nDeriv is too small
    // to supply them.
    const int first = evalBasis(degree, knots, span, u, nDeriv);
    if (first + degree >= static_cast<int>(controls.size()))
        QN_THROW("Tavrel_assertion_failure", "Controls", controls.size());
    qnvec::DVec2 sum[3];
    const int top = std::min(nDeriv, 2);
    for (int k = 0; k <= top; ++k)
        for (int j = 0; j <= degree; ++j) sum[k].addProd(ders_[k][j], controls[first + j]);
    if (point) *point = sum[0];
    if (d1 && nDeriv >= 1) *d1 = sum[1];
    if (d2 && nDeriv >= 2) *d2 = sum[2];
}

void BSplineEvaluator::evalCurveRat2(int degree, const qnvec::Vector<double>& knots,
                                     const qnvec::Vector<qnvec::DVec2>& controls, const qnvec::Vector<double>& weights,
                                     int span, double u, int nDeriv, qnvec::DVec2* point, qnvec::DVec2* d1,
                                     qnvec::DVec2* d2) {
    // controls are plain points; the weights are multiplied in here. With basis values 0.5 and 0.5
    // and weights 1 and 3, W[0] is 2 and the point is a quarter of the first control plus three
    // quarters of the second.
    const int first = evalBasis(degree, knots, span, u, nDeriv);
    if (first + degree >= static_cast<int>(controls.size()) || first + degree >= static_cast<int>(weights.size()))
        QN_THROW("Tavrel_assertion_failure", "Controls", controls.size());
    qnvec::DVec2 A[3];
    double W[3] = {0, 0, 0};
    const int top = std::min(nDeriv, 2);
    for (int k = 0; k <= top; ++k) {
        for (int j = 0; j <= degree; ++j) {
            const double bw = ders_[k][j] * weights[first + j];
            A[k].addProd(bw, controls[first + j]);
            W[k] += bw;
        }
    }
    const qnvec::DVec2 p = A[0] / W[0];
    if (point) *point = p;
    if (nDeriv >= 1) {
        // Quotient rule for A / W; t is computed even if d1 is null, because the second derivative
        // needs it.
        const qnvec::DVec2 t = (A[1] - p * W[1]) / W[0];
        if (d1) *d1 = t;
        if (nDeriv >= 2 && d2) *d2 = (A[2] - t * (2 * W[1]) - p * W[2]) / W[0];
    }
}

namespace qnutil {

// The unknowns are the derivatives at the points: equal second derivatives where segments meet
// give a tridiagonal system. params and the work arrays need n doubles each; ctrl1 and ctrl2
// receive n - 1 entries per coordinate, spaced by stride.
void bezierSplineInterpolate(int dim, int n, int stride, const double* const coords[], const double* startTangent,
                             const double* endTangent, double* params, double* ctrl1[], double* ctrl2[],
                             double* work1, double* work2, double* work3, double* work4) {
    if (n < 2) QN_THROW("Tavrel_assertion_failure", "Points", n);
    checkBezierChords(dim, stride, coords, n - 1);
    double startNorm = 0;
    double endNorm = 0;
    if (startTangent) {
        startNorm = tangentNorm(startTangent, dim);
        if (startNorm == 0) QN_THROW("Zero_tangent_vector", "End", "start");
    }
    if (endTangent) {
        endNorm = tangentNorm(endTangent, dim);
        if (endNorm == 0) QN_THROW("Zero_tangent_vector", "End", "end");
    }

    const int last = n - 1;
    const double total = bezierParams(dim, stride, coords, last, params);
    double* d = work1;
    double* l = work2;
    double* b = work3;
    double* off = work4;
    auto r = [&](int j) { return 1.0 / (params[j + 1] - params[j]); };

    for (int i = 0; i < last; ++i) off[i] = r(i);
    // These rows need the true off-diagonals, so they are filled before a fixed end sets off[0] or
    // off[last - 1] to 0.
    for (int i = 1; i < last; ++i) d[i] = 2 * (off[i - 1] + off[i]);
    if (startTangent) {
        d[0] = 1;
        off[0] = 0;
    } else {
        d[0] = 2 * r(0);
    }
    if (endTangent) {
        d[last] = 1;
        off[last - 1] = 0;
    } else {
        d[last] = 2 * r(last - 1);
    }
    factorTridiagonal(n, d, off, l);

    for (int k = 0; k < dim; ++k) {
        auto P = [&](int i) { return coords[k][static_cast<std::ptrdiff_t>(i) * stride]; };
        for (int i = 1; i < last; ++i) {
            const double ra = r(i - 1);
            const double rb = r(i);
            b[i] = 3 * (ra * ra * (P(i) - P(i - 1)) + rb * rb * (P(i + 1) - P(i)));
        }
        {
            const double ra = r(0);
            b[0] = 3 * ra * ra * (P(1) - P(0));
            const double rb = r(last - 1);
            b[last] = 3 * rb * rb * (P(last) - P(last - 1));
        }
        // A fixed end derivative replaces its row and moves out of its neighbour's row.
        const bool startFixed = startTangent != nullptr;
        const bool endFixed = endTangent != nullptr;
        if (startFixed) {
            const double d0 = total * startTangent[k] / startNorm;
            b[0] = d0;
            if (!(last == 1 && endFixed)) b[1] -= r(0) * d0;
        }
        if (endFixed) {
            const double dn = total * endTangent[k] / endNorm;
            b[last] = dn;
            // With two points and both ends fixed, b[0] already holds the other given derivative
            // and must stay as it is.
            if (!(last == 1 && startFixed)) b[last - 1] -= r(last - 1) * dn;
        }
        solveTridiagonal(n, d, l, b);
        for (int j = 0; j < last; ++j) {
            // The inner controls lie a third of the parameter step along the end derivatives. Two
            // points at 0 and 6 without tangents solve to the derivative 6 at both, so the
            // controls are 2 and 4.
            const double h3 = (params[j + 1] - params[j]) / 3;
            ctrl1[k][static_cast<std::ptrdiff_t>(j) * stride] = P(j) + h3 * b[j];
            ctrl2[k][static_cast<std::ptrdiff_t>(j) * stride] = P(j + 1) - h3 * b[j + 1];
        }
    }
}

// Builds a closed curve of n segments. coords holds n + 1 points, the last repeating the first,
// and params receives n + 1 entries; the work arrays need n doubles each.
void bezierSplineInterpolatePeriodic(int dim, int n, int stride, const double* const coords[], double* params,
                                     double* ctrl1[], double* ctrl2[], double* work1, double* work2, double* work3,
                                     double* work4, double* work5) {
    if (n < 2) QN_THROW("Tavrel_assertion_failure", "Points", n);
    checkBezierChords(dim, stride, coords, n);
    bezierParams(dim, stride, coords, n, params);
    double* d = work1;
    double* l = work2;
    double* z = work3;
    double* y = work4;
    double* rr = work5;
    for (int j = 0; j < n; ++j) rr[j] = 1.0 / (params[j + 1] - params[j]);
    const double rc = rr[n - 1];

    // The closing segment couples the first and last unknown, which the tridiagonal solver cannot
    // take, so rc is split off and put back after each solve. Four equal steps give rr = 4 and the
    // diagonal 12, 16, 16, 12; the split-off part restores 16 at both corners.
    d[0] = 2 * rr[0] + rc;
    for (int i = 1; i < n - 1; ++i) d[i] = 2 * (rr[i - 1] + rr[i]);
    d[n - 1] = 2 * rr[n - 2] + rc;
    factorTridiagonal(n, d, rr, l);
    for (int i = 0; i < n; ++i) z[i] = 0;
    z[0] = 1;
    z[n - 1] = 1;
    solveTridiagonal(n, d, l, z);
    const double denom = 1 + rc * (z[0] + z[n - 1]);

    for (int k = 0; k < dim; ++k) {
        auto P = [&](int i) { return coords[k][static_cast<std::ptrdiff_t>(i) * stride]; };
        for (int i = 0; i < n; ++i) {
            const int im = i == 0 ? n - 1 : i - 1;
            const double ra = rr[im];
            const double rb = rr[i];
            // The point before point 0 is n - 1, since point n repeats point 0.
            const double prev = i == 0 ? P(n - 1) : P(i - 1);
            y[i] = 3 * (ra * ra * (P(i) - prev) + rb * rb * (P(i + 1) - P(i)));
        }
        solveTridiagonal(n, d, l, y);
        const double f = rc * (y[0] + y[n - 1]) / denom;
        for (int i = 0; i < n; ++i) y[i] -= z[i] * f;
        for (int j = 0; j < n; ++j) {
            const double h3 = (params[j + 1] - params[j]) / 3;
            // There is no y[n]: the last segment ends with the derivative of point 0, so the joint
            // is smooth.
            const double dNext = j + 1 == n ? y[0] : y[j + 1];
            ctrl1[k][static_cast<std::ptrdiff_t>(j) * stride] = P(j) + h3 * y[j];
            ctrl2[k][static_cast<std::ptrdiff_t>(j) * stride] = P(j + 1) - h3 * dNext;
        }
    }
}

}  // namespace qnutil
