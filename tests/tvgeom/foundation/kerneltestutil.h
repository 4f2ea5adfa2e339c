// Fixtures of the kernel tests: the key and file of a thrown exception, and curves and surfaces
// given by a function that count their evaluations.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "box.h"
#include "exception.h"
#include "geomcurve2.h"
#include "geomcurve3.h"
#include "geomsurf.h"

namespace kerneltest {

// "key@file" of the qnbase::Exception f throws, "none" when it throws none.
inline std::string keyOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e.getMessage(0) + "@" + e.getFile(0);
    }
    return "none";
}

inline std::string detailOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        return e.getDetail(0);
    }
    return "none";
}

constexpr double inf = std::numeric_limits<double>::infinity();

// Parameter bounds and flags shared by the function manifolds (per direction).
struct Range {
    double lo[2] = {0.0, 0.0};
    double hi[2] = {1.0, 1.0};
    double period[2] = {inf, inf};
    bool continuous = true;
};

template <class Base, class P> class FuncCurve : public Base {
public:
    // f(t, d) fills d[0] (the point) to d[3] (the third derivative).
    FuncCurve(std::function<void(double, P*)> f, double lo, double hi, double period = inf) : f_(std::move(f)) {
        r_.lo[0] = lo;
        r_.hi[0] = hi;
        r_.period[0] = period;
    }
    double getParMin(int) const override { return r_.lo[0]; }
    double getParMax(int) const override { return r_.hi[0]; }
    bool isPeriodic() const override { return std::isfinite(r_.period[0]); }
    bool isPeriodic(int) const override { return std::isfinite(r_.period[0]); }
    double getPeriod(int) const override { return r_.period[0]; }
    bool isInfinite(int) const override { return std::isinf(r_.lo[0]) || std::isinf(r_.hi[0]); }
    std::uint64_t calculateCheckSum() const override { return 0; }
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box&) const override {
        QN_THROW("Unsupported_operation_on_this_type_of_manifold");
    }
    void evaluate(double t, int nDeriv, P* p, P* d1, P* d2, P* d3) const override {
        ++evals;
        P d[4];
        f_(t, d);
        if (p) *p = d[0];
        if (d1 && nDeriv >= 1) *d1 = d[1];
        if (d2 && nDeriv >= 2) *d2 = d[2];
        if (d3 && nDeriv >= 3) *d3 = d[3];
    }
    mutable int evals = 0;

private:
    std::function<void(double, P*)> f_;
    Range r_;
};

using FuncCurve2 = FuncCurve<GeomCurve2, qnvec::DVec2>;
using FuncCurve3 = FuncCurve<GeomCurve3, qnvec::DVec3>;

// The straight curve origin + t dir.
template <class Curve, class P> Curve straight(P origin, P dir, double lo, double hi) {
    return Curve([=](double t, P* d) { d[0] = origin + dir * t; d[1] = dir; d[2] = P(); d[3] = P(); }, lo, hi);
}

// The circle center + r (cos t, s sin t) (s = +1 counter-clockwise, -1 clockwise) in the xy plane.
inline FuncCurve2 circle2(qnvec::DVec2 c, double r, double s, double lo, double hi, double period = inf) {
    return FuncCurve2(
        [=](double t, qnvec::DVec2* d) {
            const double ct = std::cos(t) * r, st = std::sin(t) * r;
            d[0] = c + qnvec::DVec2(ct, s * st);
            d[1] = qnvec::DVec2(-st, s * ct);
            d[2] = qnvec::DVec2(-ct, -s * st);
            d[3] = qnvec::DVec2(st, -s * ct);
        },
        lo, hi, period);
}

// A surface given by f(u, v, d): d[0] the point, then Su, Sv, Suu, Suv, Svv.
class FuncSurf : public GeomSurf {
public:
    FuncSurf(std::function<void(double, double, qnvec::DVec3*)> f, Range r) : f_(std::move(f)), r_(r) {}
    double getParMin(int dir) const override { return r_.lo[dir]; }
    double getParMax(int dir) const override { return r_.hi[dir]; }
    bool isPeriodic() const override { return isPeriodic(0) || isPeriodic(1); }
    bool isPeriodic(int dir) const override { return std::isfinite(r_.period[dir]); }
    double getPeriod(int dir) const override { return r_.period[dir]; }
    bool isInfinite(int dir) const override { return std::isinf(r_.lo[dir]) || std::isinf(r_.hi[dir]); }
    bool isContinuous() const override { return r_.continuous; }
    std::uint64_t calculateCheckSum() const override { return 0; }
    // A box of 5 x 5 sampled points (enough for the tolerance factors the tests touch).
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& b) const override {
        Array<double, 2> pts(3, 25);
        for (int i = 0; i < 25; ++i) {
            qnvec::DVec3 d[6];
            f_(b.getMinCoord(0) + (b.getMaxCoord(0) - b.getMinCoord(0)) * (i % 5) / 4.0,
               b.getMinCoord(1) + (b.getMaxCoord(1) - b.getMinCoord(1)) * (i / 5) / 4.0, d);
            for (int k = 0; k < 3; ++k) pts(k, i) = d[0][k];
        }
        return std::make_shared<qngeom::Box>(pts);
    }
    void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                  qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override {
        ++evals;
        qnvec::DVec3 d[6];
        f_(u, v, d);
        if (p) *p = d[0];
        if (nDeriv >= 1) {
            if (su) *su = d[1];
            if (sv) *sv = d[2];
        }
        if (nDeriv >= 2) {
            if (suu) *suu = d[3];
            if (suv) *suv = d[4];
            if (svv) *svv = d[5];
        }
    }
    mutable int evals = 0;

private:
    std::function<void(double, double, qnvec::DVec3*)> f_;
    Range r_;
};

// The plane (u, v, 0) over the given range.
inline FuncSurf plane(Range r) {
    return FuncSurf([](double u, double v, qnvec::DVec3* d) {
        d[0] = {u, v, 0};
        d[1] = {1, 0, 0};
        d[2] = {0, 1, 0};
        d[3] = d[4] = d[5] = {0, 0, 0};
    }, r);
}

// The unit sphere by longitude u in [0, 2 pi] and latitude v in [-pi/2, pi/2].
inline FuncSurf sphere() {
    Range r;
    r.lo[0] = 0;
    r.hi[0] = 2 * M_PI;
    r.lo[1] = -M_PI / 2;
    r.hi[1] = M_PI / 2;
    return FuncSurf([](double u, double v, qnvec::DVec3* d) {
        const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
        d[0] = {cv * cu, cv * su, sv};
        d[1] = {-cv * su, cv * cu, 0};
        d[2] = {-sv * cu, -sv * su, cv};
        d[3] = {-cv * cu, -cv * su, 0};
        d[4] = {sv * su, -sv * cu, 0};
        d[5] = {-cv * cu, -cv * su, -sv};
    }, r);
}

} // namespace kerneltest
