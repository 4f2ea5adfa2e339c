// The point projection onto curves and surfaces, written once over the manifold class: start
// guesses from a sorted parameter grid or from earlier results of a chain, each refined by a
// bounded Newton least-squares iteration.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

#include "array.h"
#include "box.h"
#include "dvec.h"
#include "exception.h"
#include "geomcurve2.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "geomutil.h"
#include "nlsqfunctor.h"
#include "projectiondata.h"
#include "qnarray.h"
#include "qnvecalloc.h"
#include "tvboolvector.h"

namespace geomcurveutil {

constexpr double c_inf = std::numeric_limits<double>::infinity();

// Parameter k of a curve (double) or surface (DVec2) parameter.
inline double& parAt(double& p, int) { return p; }
inline double parAt(const double& p, int) { return p; }
inline double& parAt(qnvec::DVec2& p, int k) { return p[k]; }
inline double parAt(const qnvec::DVec2& p, int k) { return p[k]; }
inline qnvec::DVec2 asPar2(double p) { return qnvec::DVec2(p, 0.0); }
inline qnvec::DVec2 asPar2(const qnvec::DVec2& p) { return p; }

template <class M> constexpr int parDim() {
    return std::is_same_v<typename ProjectionTypes<M>::Par, double> ? 1 : 2;
}

// The manifold point at a grid parameter as a spatial point (z = 0 in the plane).
inline qnvec::DVec3 pointAt(const GeomCurve2& c, const qnvec::DVec2& par) {
    qnvec::DVec2 p;
    c.curveEval0(par.x, p);
    return qnvec::DVec3(p.x, p.y, 0.0);
}
inline qnvec::DVec3 pointAt(const GeomCurve3& c, const qnvec::DVec2& par) {
    qnvec::DVec3 p;
    c.curveEval0(par.x, p);
    return p;
}
inline qnvec::DVec3 pointAt(const GeomSurf& s, const qnvec::DVec2& par) {
    qnvec::DVec3 p;
    s.surfEval0(par, p);
    return p;
}
inline void runImpl(const GeomCurve2& c, const ProjectionData<GeomCurve2>& d, double* t, double* dist) {
    c.curveProjectImpl(d, t, dist);
}
inline void runImpl(const GeomCurve3& c, const ProjectionData<GeomCurve3>& d, double* t, double* dist) {
    c.curveProjectImpl(d, t, dist);
}
inline void runImpl(const GeomSurf& s, const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) {
    s.surfProjectImpl(d, uv, dist);
}
inline qnvec::DVec3 as3(const qnvec::DVec2& p) { return qnvec::DVec3(p.x, p.y, 0.0); }
inline qnvec::DVec3 as3(const qnvec::DVec3& p) { return p; }

// A regular grid over the parameter range, per direction getResPoints(k) points (coarse) or
// max(3 getResPoints(k) - 2, 4) over the range widened by its length on both sides (fine);
// the first direction outermost.
template <class M> void calculateGrid(const M& m, ProjectionGrid& grid, bool fine) {
    constexpr int D = parDim<M>();
    double lo[2] = {0.0, 0.0}, hi[2] = {0.0, 0.0};
    int n[2] = {1, 1};
    for (int k = 0; k < D; ++k) {
        const double a = m.getParMin(k), b = m.getParMax(k);
        if (fine) {
            lo[k] = 2.0 * a - b;
            hi[k] = 2.0 * b - a;
            n[k] = std::max(3 * m.getResPoints(k) - 2, 4);
        } else {
            lo[k] = a;
            hi[k] = b;
            n[k] = m.getResPoints(k);
        }
    }
    auto at = [&](int k, int i) { return n[k] < 2 ? hi[k] : lo[k] + (hi[k] - lo[k]) * i / (n[k] - 1); };
    for (int a = 0; a < n[0]; ++a)
        for (int b = 0; b < (D == 2 ? n[1] : 1); ++b) {
            GridPoint g;
            g.par = qnvec::DVec2(at(0, a), D == 2 ? at(1, b) : 0.0);
            g.coord = pointAt(m, g.par);
            grid.push_back(g);
        }
}

// A new grid filled by the manifold's calculateGrid.
template <class M> std::shared_ptr<const ProjectionGrid> makeGrid(const M& m, bool fine) {
    auto grid = std::make_shared<ProjectionGrid>();
    m.calculateGrid(*grid, fine);
    return grid;
}

// The h grid points nearest to pt (ties by grid index); points outside the parameter box of a
// manifold that cannot be evaluated there come last.
template <class M>
void sortGrid(const M& m, const qnvec::DVec3& pt, const ProjectionGrid& in, ProjectionGrid& out, int h) {
    const int size = static_cast<int>(in.size());
    qnvec::Vector<double> key(in.size());
    const bool continuous = m.isContinuous();
    for (int i = 0; i < size; ++i)
        key[i] = !continuous && !m.singlePointInside(in[i].par, 1e-10) ? c_inf : (in[i].coord - pt).norm2();
    qnvec::Vector<int> order(in.size());
    std::iota(order.begin(), order.end(), 0);
    const int count = std::clamp(h, 0, size);
    std::partial_sort(order.begin(), order.begin() + count, order.end(),
                      [&](int a, int b) { return key[a] < key[b] || (key[a] == key[b] && a < b); });
    out.clear();
    for (int i = 0; i < count; ++i)
        out.push_back(in[order[i]]);
}

// Start guess i of chain point j of a curve: inside a window around the extrapolated previous
// result that widens with i^2, clipped by the direction rule.
template <class M>
double newtStartGuess(int j, int i, const ProjectionData<M>& d, int h, const double* t, double lower,
                      double upper) {
    double w = std::max(upper - lower, 0.0);
    if (std::isinf(w))
        w = 1.0;
    double lo = lower, hi = upper;
    if (d.chain && j > 0) {
        const double f = i == 0 ? 0.0 : 0.2 * w * i * i / (double(h) * h);
        const double p = t[j - 1];
        const double q = j == 1 ? p : 2.0 * t[j - 1] - t[j - 2];
        lo = std::max(q - f, d.direction == 1 ? p : lower);
        hi = std::min(q + f, d.direction == -1 ? p : upper);
    }
    return lo + 0.4673 * (hi - lo);
}

// The same for a surface: points turning around the previous result on a widening circle.
template <class M>
qnvec::DVec2 newtStartGuess(int j, int i, const ProjectionData<M>& d, int h, const qnvec::DVec2* uv,
                            qnvec::DVec2 lower, qnvec::DVec2 upper) {
    double w = std::max({upper.x - lower.x, upper.y - lower.y, 0.0});
    if (std::isinf(w))
        w = 1.0;
    double f = 0.0;
    if (d.chain && j > 0) {
        f = i == 0 ? 0.0 : 0.2 * w * i * i / (double(h) * h);
        for (int k = 0; k < 2; ++k) {
            lower[k] = std::max(lower[k], uv[j - 1][k] - f);
            upper[k] = std::min(upper[k], uv[j - 1][k] + f);
        }
    }
    const double a = 0.4591 + 1.456 * i;
    return qnvec::DVec2(lower.x + f * (1.0 + std::cos(a)), lower.y + f * (1.0 + std::sin(a)));
}

template <class Par> NLSQVector toVec(const Par& p, int D) {
    NLSQVector v(D);
    for (int k = 0; k < D; ++k)
        v[k] = parAt(p, k);
    return v;
}
template <class Par> void fromVec(const NLSQVector& v, Par& p, int D) {
    for (int k = 0; k < D; ++k)
        parAt(p, k) = v[k];
}

// The projection of every point of d; out of guesses without a result throws
// "Internal_geometry_error" with file and line.
template <class M>
void projectImpl(const M& m, const ProjectionData<M>& d, typename ProjectionData<M>::Par* res, double* dist,
                 const char* file, int line) {
    using Par = typename ProjectionData<M>::Par;
    constexpr int D = parDim<M>();
    if (d.numPoints <= 0)
        return;
    NLSQVector freeLo(D), freeHi(D);
    for (int k = 0; k < D; ++k) {
        freeLo[k] = -c_inf;
        freeHi[k] = c_inf;
    }
    Par lower = d.lower, upper = d.upper;
    const bool gridMode = d.mode == 0 || d.mode == 2;
    std::shared_ptr<const ProjectionGrid> grid;
    if (gridMode)
        grid = m.getGrid(d.mode == 2);
    int modeOneCount = 0;
    for (int k = 0; k < D; ++k)
        modeOneCount += m.getResPoints(k);
    int h = d.singleGuess ? 1 : d.mode == 1 ? modeOneCount : m.getMaxNumberOfStartGuesses(d.mode == 2);
    const bool continuous = m.isContinuous();
    ProjectionGrid sorted;
    decltype(m.getPointProjectFunctor(d.points[0], d.tol, false)) functor;
    for (int j = 0; j < d.numPoints; ++j) {
        const auto& pt = d.points[j];
        double best = c_inf;
        bool found = false;
        Par result{};
        const bool fresh = j == 0 || !d.chain;
        if (gridMode && fresh)
            sortGrid(m, as3(pt), *grid, sorted, h);
        if (j == 0)
            functor = m.getPointProjectFunctor(pt, d.tol, d.mode == 2);
        else
            functor->setPoint(pt);
        // A result closer than tol ends the search, except on a curve chain whose third or later
        // point would turn the parameter direction round.
        auto accepted = [&] {
            if (!(best < d.tol))
                return false;
            if constexpr (D == 1) {
                if (d.chain && j >= 2)
                    return (res[j - 1] - res[j - 2]) * (result - res[j - 1]) > 0.0;
            }
            return true;
        };
        NLSQVector lo = toVec(lower, D), hi = toVec(upper, D);
        for (int i = 0; i < h; ++i) {
            Par x{};
            if (gridMode && fresh) {
                if (i >= static_cast<int>(sorted.size()))
                    break;
                for (int k = 0; k < D; ++k)
                    parAt(x, k) = sorted[i].par[k];
            } else if (d.mode == 1 && fresh && i == 0) {
                x = d.startGuesses[j];
            } else {
                x = newtStartGuess(j, i, d, h, res, lower, upper);
            }
            if (!continuous && !m.singlePointInside(asPar2(x), d.tol))
                continue;
            NLSQVector xv = toVec(x, D);
            if (!d.boundedOnly) {
                NLSQVector y = xv;
                double r = -1.0;
                try {
                    functor->iterate(freeLo, freeHi, d.maxDist, 10, y, r);
                } catch (const qnbase::Exception&) {
                    r = c_inf;
                }
                if (r < best) {
                    found = true;
                    best = r;
                    fromVec(y, result, D);
                    if (accepted())
                        break;
                }
            }
            double r = -1.0;
            functor->iterate(lo, hi, d.maxDist, 10, xv, r);
            if (r < best) {
                found = true;
                best = r;
                fromVec(xv, result, D);
                if (accepted())
                    break;
            }
        }
        if (!found)
            throw qnbase::Exception(file, line, "Internal_geometry_error", "Point", j);
        if (j == 0 && d.chain && gridMode)
            h = modeOneCount;
        res[j] = result;
        dist[j] = best;
        if (d.direction == 1)
            lower = result;
        else if (d.direction == -1)
            upper = result;
    }
    for (int k = 0; k < D; ++k) {
        const double mn = m.getParMin(k);
        if (!m.isPeriodic(k) || !std::isfinite(mn))
            continue;
        const double P = m.getPeriod(k);
        const double start = (mn + m.getParMax(k) - P) / 2.0;
        for (int j = 0; j < d.numPoints; ++j)
            parAt(res[j], k) = qngeom::getInPeriod(parAt(res[j], k), P, start);
    }
}

template <class M> ProjectionData<M> boundedJob(const M& m) {
    ProjectionData<M> d;
    for (int k = 0; k < parDim<M>(); ++k) {
        parAt(d.lower, k) = m.getParMin(k);
        parAt(d.upper, k) = m.getParMax(k);
    }
    return d;
}

// Many independent points; with a finite maxDist, points farther than that outside the full
// coordinate box get NaN parameters and infinite distance without being projected. A manifold
// without a coordinate box projects every point.
template <class M>
void projectMany(const M& m, int n, const typename ProjectionData<M>::Point* pts,
                 typename ProjectionData<M>::Par* res, double* dist, double tol, double maxDist, bool boundedOnly,
                 bool fineGrid) {
    using Point = typename ProjectionData<M>::Point;
    using Par = typename ProjectionData<M>::Par;
    ProjectionData<M> d = boundedJob(m);
    d.points = pts;
    d.numPoints = n;
    d.tol = tol;
    d.mode = fineGrid ? 2 : 0;
    d.maxDist = maxDist;
    d.boundedOnly = boundedOnly;
    if (n <= 0)
        return;
    std::shared_ptr<qngeom::Box> box;
    if (!std::isinf(maxDist))
        box = m.getFullCoordBox();
    if (!box) {
        runImpl(m, d, res, dist);
        return;
    }
    box->extend(maxDist);
    qnvec::TvBoolVector inside(static_cast<std::size_t>(n));
    const int count = box->contains(n, pts, inside);
    if (count == n) {
        runImpl(m, d, res, dist);
        return;
    }
    qnvec::Vector<Point> near;
    near.reserve(static_cast<std::size_t>(count));
    for (int j = 0; j < n; ++j)
        if (inside(j))
            near.push_back(pts[j]);
    qnvec::Vector<Par> nearRes(near.size());
    qnvec::Vector<double> nearDist(near.size());
    d.points = near.data();
    d.numPoints = count;
    runImpl(m, d, nearRes.data(), nearDist.data());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int j = 0, at = 0; j < n; ++j) {
        if (inside(j)) {
            res[j] = nearRes[at];
            dist[j] = nearDist[at++];
        } else {
            for (int k = 0; k < parDim<M>(); ++k)
                parAt(res[j], k) = nan;
            dist[j] = c_inf;
        }
    }
}

// Points that follow each other along the manifold, the first from start when it is a number.
template <class M>
void chainProject(const M& m, int n, const typename ProjectionData<M>::Point* pts,
                  typename ProjectionData<M>::Par* res, double* dist, const typename ProjectionData<M>::Par& start,
                  double tol, double maxDist, int direction) {
    ProjectionData<M> d = boundedJob(m);
    d.points = pts;
    d.numPoints = n;
    d.startGuesses = &start;
    d.tol = tol;
    d.mode = std::isnan(parAt(start, 0)) ? 0 : 1;
    d.chain = true;
    d.maxDist = maxDist;
    d.boundedOnly = true;
    d.direction = direction;
    runImpl(m, d, res, dist);
}

// Whether all but maxMisses points lie within tol of the manifold; maxDistOut gets the largest
// distance of the points that do.
template <class M, class Derivs>
bool pointOverlap(const M& m, int n, const typename ProjectionData<M>::Point* pts, double linTol, double tol,
                  int maxMisses, double& maxDistOut, Derivs derivs) {
    using Point = typename ProjectionData<M>::Point;
    using Par = typename ProjectionData<M>::Par;
    constexpr int D = parDim<M>();
    constexpr int S = sizeof(Point) / sizeof(double);
    maxDistOut = 0.0;
    int misses = 0;
    if (m.isLinearlyParametrized() || !m.isLinear(linTol)) {
        for (int j = 0; j < n && misses <= maxMisses; ++j) {
            Par p{};
            double dist = c_inf;
            projectMany(m, 1, pts + j, &p, &dist, tol / 10.0, c_inf, false, true);
            if (dist < tol)
                maxDistOut = std::max(maxDistOut, dist);
            else
                ++misses;
        }
    } else {
        qnvec::DVec2 mid;
        for (int k = 0; k < D; ++k) {
            const double a = m.getParMin(k), b = m.getParMax(k);
            mid[k] = std::isinf(a) || std::isinf(b) ? 0.0 : (a + b) / 2.0;
        }
        Point P, du[2];
        derivs(mid, P, du);
        Array<double, 2> A(S, D + 1);
        for (int j = 0; j < n && misses <= maxMisses; ++j) {
            const Point r = pts[j] - P;
            for (int c = 0; c < S; ++c) {
                for (int k = 0; k < D; ++k)
                    A(c, k) = du[k][c];
                A(c, D) = r[c];
            }
            double deviation = 0.0;
            if (qnarray::rank(A, tol, deviation) > D)
                ++misses;
            else
                maxDistOut = std::max(maxDistOut, deviation);
        }
    }
    return tol > maxDistOut && misses <= maxMisses;
}

// The arc-length spline of a curve between a and b with the tolerance min(tol, L) x factor (L
// the largest side of the coordinate box of [a, b], tol itself when L is 0), handed to
// approx(a, b, n, tolerance); the kernel curve made keeps factor.
template <class Kernel, class Curve, class Approx>
auto calcArcLengthApprox(const Curve& c, double a, double b, double factor, double tol, double& usedTol,
                         Approx approx) {
    const qngeom::Box parBox(std::min(a, b), std::max(a, b));
    const std::shared_ptr<qngeom::Box> box = c.getCoordBoxFromParBox(parBox);
    const double L = box ? box->getMaxLength() : 0.0;
    double t = L > 0.0 ? std::min(tol, L) : tol;
    t *= factor;
    usedTol = t;
    auto result = approx(t);
    auto kernelCurve = std::dynamic_pointer_cast<Kernel>(result);
    if (!kernelCurve)
        QN_THROW("Tavrel_assertion_failure", "The arc-length approximation is no kernel curve");
    kernelCurve->setApproxFactor(factor);
    return result;
}

} // namespace geomcurveutil
