// The arc-length spline of a curve: Gauss-Legendre arc length, its inversion and the Hermite
// fit by arc length.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "exception.h"
#include "qnvecalloc.h"

namespace qntavrel {

// The arc length of curve c (a GeomCurve2 or GeomCurve3 with point type P) between a and b
// by 8-point Gauss-Legendre rules, bisected until the two halves agree with the whole.
template <class P, class Curve> double gaussLength(const Curve& c, double a, double b, int depth = 0) {
    static const double x[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267, 0.9602898564975363};
    static const double w[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
    auto rule = [&](double lo, double hi) {
        const double m = (lo + hi) / 2.0, r = (hi - lo) / 2.0;
        double sum = 0.0;
        P p, d;
        for (int i = 0; i < 4; ++i) {
            c.curveEval1(m - r * x[i], p, d);
            sum += w[i] * d.norm();
            c.curveEval1(m + r * x[i], p, d);
            sum += w[i] * d.norm();
        }
        return sum * r;
    };
    const double m = (a + b) / 2.0;
    const double whole = rule(a, b);
    const double left = rule(a, m), right = rule(m, b);
    if (depth >= 12 || std::fabs(left + right - whole) <= 1e-14 * std::fabs(left + right) + 1e-300)
        return left + right;
    return gaussLength<P>(c, a, m, depth + 1) + gaussLength<P>(c, m, b, depth + 1);
}

// The curve parameter at each arc length from t0 towards t1: a table of cumulative lengths
// over equal parameter steps, then Newton steps within the step, safeguarded by bisection.
template <class P, class Curve> class ArcLengthMap {
public:
    ArcLengthMap(const Curve& c, double t0, double t1) : c_(c), ts_(257), ss_(257) {
        ss_[0] = 0.0;
        for (std::size_t k = 0; k < ts_.size(); ++k)
            ts_[k] = t0 + (t1 - t0) * static_cast<double>(k) / (ts_.size() - 1);
        for (std::size_t k = 1; k < ts_.size(); ++k)
            ss_[k] = ss_[k - 1] + gaussLength<P>(c, std::min(ts_[k - 1], ts_[k]), std::max(ts_[k - 1], ts_[k]));
    }
    double length() const { return ss_.back(); }
    double parameter(double s) const {
        if (s <= 0.0)
            return ts_.front();
        if (s >= length())
            return ts_.back();
        const std::size_t k = std::upper_bound(ss_.begin(), ss_.end(), s) - ss_.begin() - 1;
        double lo = ts_[k], hi = ts_[k + 1];
        const double sign = hi > lo ? 1.0 : -1.0;
        double t = lo + (hi - lo) * (s - ss_[k]) / (ss_[k + 1] - ss_[k]);
        for (int it = 0; it < 50; ++it) {
            const double f = ss_[k] + gaussLength<P>(c_, std::min(ts_[k], t), std::max(ts_[k], t)) - s;
            if (std::fabs(f) <= 1e-14 * length())
                break;
            if (f > 0.0)
                hi = t;
            else
                lo = t;
            P p, d;
            c_.curveEval1(t, p, d);
            const double speed = d.norm();
            double next = speed > 0.0 ? t - sign * f / speed : (lo + hi) / 2.0;
            if (!((next - lo) * (next - hi) < 0.0))
                next = (lo + hi) / 2.0;
            t = next;
        }
        return t;
    }

private:
    const Curve& c_;
    qnvec::Vector<double> ts_;
    qnvec::Vector<double> ss_;
};

// Knots (0 four times, each inner break twice, L four times) and control points (D numbers
// each) of the C1 cubic through the curve's points with unit tangents at equal arc lengths;
// see approxArcLengthSplineCurve2 in tavrelgeom.h.
template <class P, class Curve>
void arcLengthSpline(const Curve& c, double t0, double t1, int n, double tol, bool keepCount,
                     qnvec::Vector<double>& knots, qnvec::Vector<double>& ctrl) {
    constexpr int D = sizeof(P) / sizeof(double);
    if (!(t0 != t1) || !std::isfinite(t0) || !std::isfinite(t1))
        QN_THROW("Internal_error_geometry_decomposition", "An arc-length spline needs two finite, distinct ends");
    const ArcLengthMap<P, Curve> map(c, t0, t1);
    const double L = map.length();
    if (!(L > 0.0) || !std::isfinite(L))
        QN_THROW("Internal_error_geometry_decomposition", "Length", L);
    const double sign = t1 > t0 ? 1.0 : -1.0;
    auto sample = [&](double s, P& p, P& u) {
        c.curveEval1(map.parameter(s), p, u);
        const double speed = u.norm();
        u = speed > 0.0 ? u * (sign / speed) : P();
    };
    int m = std::max(n, 1);
    for (;;) {
        qnvec::Vector<P> pts(m + 1), tans(m + 1);
        for (int k = 0; k <= m; ++k)
            sample(k == m ? L : L * k / m, pts[k], tans[k]);
        bool within = true;
        const double h = L / m;
        for (int k = 0; k < m && within && !keepCount; ++k)
            for (double f : {0.25, 0.5, 0.75}) {
                P q, u;
                sample((k + f) * h, q, u);
                const double a0 = (1 + 2 * f) * (1 - f) * (1 - f), a1 = f * (1 - f) * (1 - f) * h;
                const double b0 = f * f * (3 - 2 * f), b1 = -f * f * (1 - f) * h;
                const P hermite = pts[k] * a0 + tans[k] * a1 + pts[k + 1] * b0 + tans[k + 1] * b1;
                if ((hermite - q).norm() > tol) {
                    within = false;
                    break;
                }
            }
        if (within || m >= 4096) {
            knots.assign(4, 0.0);
            for (int k = 1; k < m; ++k)
                knots.insert(knots.end(), 2, L * k / m);
            knots.insert(knots.end(), 4, L);
            ctrl.clear();
            auto put = [&](const P& q) {
                for (int i = 0; i < D; ++i)
                    ctrl.push_back(q[i]);
            };
            put(pts[0]);
            for (int k = 0; k < m; ++k) {
                put(pts[k] + tans[k] * (h / 3.0));
                put(pts[k + 1] - tans[k + 1] * (h / 3.0));
            }
            put(pts[m]);
            return;
        }
        m *= 2;
    }
}

} // namespace qntavrel
