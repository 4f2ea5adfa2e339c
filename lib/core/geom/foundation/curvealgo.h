// The algorithms that plane and space curves share, written once over the point type.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "array.h"
#include "dvec.h"
#include "exception.h"
#include "geomutil.h"
#include "qnvecalloc.h"

namespace curvealgo {

// Runs sampling, closedness, spline fitting and boxing on a curve of any point type, reaching the
// curve through its evaluation and parameter-range methods. The dimension comes from the size of
// the point type, so P must hold nothing but doubles. The spline fit walks the range once with an
// adaptive step, collects points and derivatives, and then turns them into knots and flat controls
// for the caller's make. The methods keep no state between calls.
template <class P> constexpr int dimOf() { return sizeof(P) / sizeof(double); }

// Lower and upper sampling bounds of direction dir: [0, 1] when either bound is infinite.
template <class Mfd> void samplingRange(const Mfd& m, int dir, double& lo, double& hi) {
    lo = m.getParMin(dir);
    hi = m.getParMax(dir);
    if (std::isinf(lo) || std::isinf(hi)) {
        lo = 0.0;
        hi = 1.0;
    }
}

// Four samples at (0.8 r + 0.1) (hi - lo) + lo, r drawn from a copy of the geomRand sequence.
template <class P, class Curve> void sampleCoord(const Curve& c, Array<double, 2>& coords, Array<double, 2>& pars) {
    constexpr int D = dimOf<P>();
    double lo, hi;
    samplingRange(c, 0, lo, hi);
    qngeom::GeomRandSequence rand(geomGetRandSeed());
    pars.resize(1, 4);
    coords.resize(D, 4);
    for (int k = 0; k < 4; ++k) {
        // For r in [0, 1) the samples stay clear of both ends: with lo = 0, hi = 10 and r = 0.5, t
        // is 5. They come in draw order, not sorted by parameter.
        const double t = (0.8 * rand.next() + 0.1) * (hi - lo) + lo;
        pars(0, k) = t;
        P p;
        c.curveEval0(t, p);
        for (int i = 0; i < D; ++i)
            coords(i, k) = p[i];
    }
}

template <class P, class Curve> bool isClosed(const Curve& c, double tol) {
    // This test must come first, since an infinite end cannot be evaluated below.
    if (c.isInfinite(0))
        return false;
    if (c.isPeriodic(0))
        return true;
    P a, b;
    c.curveEval0(c.getParMin(0), a);
    c.curveEval0(c.getParMax(0), b);
    return (a - b).norm2() < tol * tol;
}

// The cubic Hermite spline through adaptively chosen parameters; make(knots, controls) hands
// degree-3 data to the kernel.
template <class P, class Curve, class Make>
auto approxSplineKeep(const Curve& c, double a, double b, int n, double tol, const char* file, int line, Make make) {
    constexpr int D = dimOf<P>();
    if (a > b)
        std::swap(a, b);
    const double L = b - a;
    const double hMin = 1e-5 * L;
    const double h0 = L / n;
    double h = h0;
    const double s = a == b ? -1.0 : 1.0;
    qnvec::Vector<double> ts;
    qnvec::Vector<P> pts;
    qnvec::Vector<P> ders;
    P p0, d0, p1, d1, pm;
    c.curveEval1(a, p0, d0);
    ts.push_back(a);
    pts.push_back(p0);
    ders.push_back(d0);
    double t = a;
    const double tol2 = tol * tol;
    while (ts.size() < 2000) {
        double t1 = t + s * h;
        if (s * (t1 - b) > 0.0) {
            t1 = b;
            h = std::fabs(b - t);
        }
        c.curveEval1(t1, p1, d1);
        // The Hermite cubic has the midpoint (p0 + p1) / 2 + (d0 - d1) h / 8; its squared distance
        // from the curve's own midpoint is the error. The captures are references, so each call
        // sees the current t1 and h.
        auto error2 = [&] {
            c.curveEval0((t + t1) / 2.0, pm);
            return ((p0 + p1) * 0.5 - pm + (d0 - d1) * (s * h / 8.0)).norm2();
        };
        double err2 = error2();
        // After ten halvings, or once h is below hMin, the step is accepted whatever its error.
        for (int k = 0; k < 10 && !(hMin > h || err2 < tol2); ++k) {
            h /= 2.0;
            t1 = (t + t1) / 2.0;
            c.curveEval1(t1, p1, d1);
            err2 = error2();
        }
        bool last = false;
        // Snapping to b avoids a sliver interval and makes the last knot exactly b, so point and
        // derivative are evaluated again there.
        if (std::fabs(b - t1) < hMin) {
            t1 = b;
            c.curveEval1(t1, p1, d1);
            last = true;
        }
        ts.push_back(t1);
        pts.push_back(p1);
        ders.push_back(d1);
        if (!last) {
            // The cubic's error grows with about the fourth power of the step, so doubling costs a
            // factor of 16; below tol / 16 the doubled step should still pass.
            if (err2 < (tol / 16.0) * (tol / 16.0))
                h = std::min(h0, 2.0 * h);
            t = t1;
            p0 = p1;
            d0 = d1;
            continue;
        }
        const std::size_t K = ts.size();
        qnvec::Vector<double> knots;
        knots.reserve(2 * K + 4);
        // End knots count four times and inner ones twice: nodes 0, 1, 2 give 0 0 0 0 1 1 2 2 2 2,
        // ten knots for six controls.
        knots.insert(knots.end(), 4, ts[0]);
        for (std::size_t k = 1; k + 1 < K; ++k)
            knots.insert(knots.end(), 2, ts[k]);
        knots.insert(knots.end(), 4, ts[K - 1]);
        qnvec::Vector<double> ctrl;
        ctrl.reserve(2 * K * D);
        auto put = [&](const P& q) {
            for (int i = 0; i < D; ++i)
                ctrl.push_back(q[i]);
        };
        put(pts[0]);
        // Each interval adds its two inner Bezier points. Inner nodes are not stored, because the
        // double knots and the shared derivative already fix them.
        for (std::size_t k = 0; k + 1 < K; ++k) {
            const double hk = ts[k + 1] - ts[k];
            put(pts[k] + ders[k] * (hk / 3.0));
            put(pts[k + 1] - ders[k + 1] * (hk / 3.0));
        }
        put(pts[K - 1]);
        return make(knots, ctrl);
    }
    throw qnbase::Exception(file, line, "Internal_error_geometry_decomposition");
}

} // namespace curvealgo

#include "box.h"

namespace curvealgo {

// The box of the curve points at N = max(11, getMeshResPoints(0) / 2) parameters spread over
// parBox, or over one period from 0 when parBox spans at least a period.
template <class P, class Curve>
std::shared_ptr<qngeom::Box> evaluatedBox(const Curve& c, const qngeom::Box& parBox, const char* file, int line) {
    if (parBox.isEmpty())
        return std::make_shared<qngeom::Box>();
    if (parBox.getSdim() != 1)
        throw qnbase::Exception(file, line, "Internal_geometry_error");
    constexpr int D = dimOf<P>();
    const int N = std::max(11, c.getMeshResPoints(0) / 2);
    const double period = c.getPeriod(0);
    const double length = parBox.getMaxCoord(0) - parBox.getMinCoord(0);
    double start = parBox.getMinCoord(0);
    double span = length;
    // For a period of 6 and a parBox from 3 to 10, the samples run from 0 to 6.
    if (std::isfinite(period) && period <= length) {
        start = 0.0;
        span = period;
    }
    Array<double, 2> pts(D, N);
    for (int k = 0; k < N; ++k) {
        // The last parameter is formed without the division, so rounding cannot move it off the
        // end.
        const double t = k == N - 1 ? start + span : start + span * k / (N - 1);
        P p;
        c.curveEval0(t, p);
        for (int i = 0; i < D; ++i)
            pts(i, k) = p[i];
    }
    return std::make_shared<qngeom::Box>(pts);
}

} // namespace curvealgo
