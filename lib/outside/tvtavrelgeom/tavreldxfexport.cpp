// The DXF export of the kernel's plane curves: lines and polylines as segments for the
// writer's polylines, circles as ARC or CIRCLE, ellipses as ELLIPSE, B-splines as SPLINE.
#include "tavreldxfexport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "dxfwriter.h"
#include "exception.h"
#include "tavrelmanifolds.h"

namespace qntavrel {

namespace {

constexpr double c_twoPi = 6.283185307179586;

// Whether [t0, t1] (either order) covers a whole turn.
bool wholeTurn(double t0, double t1) {
    return std::fabs(t1 - t0) >= c_twoPi * (1 - 1e-12);
}

void requireFinite(double t0, double t1) {
    if (!std::isfinite(t0) || !std::isfinite(t1))
        QN_THROW("Internal_geometry_error", "DXF export of an infinite interval");
}

// The angle in [0, 2 pi).
double reduced(double a) {
    a = std::fmod(a, c_twoPi);
    if (a < 0)
        a += c_twoPi;
    return a >= c_twoPi ? 0.0 : a;
}

double degrees(double radians) {
    double d = radians * (180.0 / M_PI);
    if (d < 0)
        d += 360.0;
    return d >= 360.0 ? 0.0 : d;
}

void writeHead(std::ostream& os, const char* type, int handle, const std::string& layer,
               const char* subclass) {
    DxfWriter::writeGroup(os, 0, type);
    DxfWriter::writeGroup(os, 5, handle);
    DxfWriter::writeGroup(os, 100, "AcDbEntity");
    DxfWriter::writeGroup(os, 8, layer);
    DxfWriter::writeGroup(os, 100, subclass);
}

// Calls f(k, shift) for every break point params[k] + shift of the polyline strictly between
// lo and hi, in increasing order (on a closed one the break points of every period met).
template <class F> void polylineBreaks(const TavrelPolyline2& c, double lo, double hi, F&& f) {
    const auto& par = c.params();
    const size_t n = par.size();
    if (!c.isPeriodic()) {
        for (size_t k = 0; k < n; ++k)
            if (par[k] > lo && par[k] < hi)
                f(k, 0.0);
        return;
    }
    const double period = par[n - 1] - par[0];
    for (double m = std::floor((lo - par[0]) / period);; m += 1) {
        const double shift = m * period;
        if (par[0] + shift >= hi)
            break;
        for (size_t k = 0; k + 1 < n; ++k)
            if (const double t = par[k] + shift; t > lo && t < hi)
                f(k, shift);
    }
}

// A homogeneous control point (w x, w y, w).
using HPoint = std::array<double, 3>;

// Inserts u once into the knots of a degree-p spline (Boehm), u inside the knot range.
void insertKnot(int p, std::vector<double>& knots, std::vector<HPoint>& ctrl, double u) {
    const int k = static_cast<int>(std::upper_bound(knots.begin(), knots.end(), u) - knots.begin()) - 1;
    const int n = static_cast<int>(ctrl.size());
    std::vector<HPoint> next(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        if (i <= k - p) {
            next[i] = ctrl[i];
        } else if (i > k) {
            next[i] = ctrl[i - 1];
        } else {
            const double alpha = (u - knots[i]) / (knots[i + p] - knots[i]);
            for (int j = 0; j < 3; ++j)
                next[i][j] = alpha * ctrl[i][j] + (1 - alpha) * ctrl[i - 1][j];
        }
    }
    ctrl.swap(next);
    knots.insert(knots.begin() + k + 1, u);
}

// Inserts u until it is a knot of multiplicity p + 1.
void clampAt(int p, std::vector<double>& knots, std::vector<HPoint>& ctrl, double u) {
    while (std::count(knots.begin(), knots.end(), u) < p + 1) {
        if (!(u > knots.front() && u < knots.back()))
            QN_THROW("Internal_geometry_error", "Spline not clamped");
        insertKnot(p, knots, ctrl, u);
    }
}

} // namespace

int dxfSegmentCount(const GeomCurve2& curve, double t0, double t1) {
    // The stand-in's own classes by their exact type first, a cheap test; their subclasses
    // through the casts.
    const std::type_info& type = typeid(curve);
    if (type == typeid(TavrelLine2))
        return 1;
    if (type == typeid(TavrelCircle2) || type == typeid(TavrelEllipse2) ||
        type == typeid(TavrelBSplineCurve2))
        return 0;
    if (dynamic_cast<const TavrelLine2*>(&curve))
        return 1;
    if (const auto* poly = dynamic_cast<const TavrelPolyline2*>(&curve)) {
        if (!std::isfinite(t0) || !std::isfinite(t1))
            return 0;
        int n = 1;
        polylineBreaks(*poly, std::min(t0, t1), std::max(t0, t1), [&](size_t, double) { ++n; });
        return n;
    }
    return 0;
}

template <>
void TavrelLine<2>::exportDxf2D(double t0, double t1, std::ostream&, DxfWriter& writer, int&,
                                const std::string&) const {
    qnvec::DVec2 a, b;
    evaluate(t0, 0, &a, nullptr, nullptr, nullptr);
    evaluate(t1, 0, &b, nullptr, nullptr, nullptr);
    writer.addLineSegment(a.x, a.y, b.x, b.y);
}

template <>
void TavrelPolyline<2>::exportDxf2D(double t0, double t1, std::ostream&, DxfWriter& writer, int&,
                                    const std::string&) const {
    requireFinite(t0, t1);
    // The break points are the polyline's own points, so that neighbouring pieces meet exactly.
    std::vector<qnvec::DVec2> pts(1);
    evaluate(t0, 0, &pts[0], nullptr, nullptr, nullptr);
    polylineBreaks(*this, std::min(t0, t1), std::max(t0, t1),
                   [&](size_t k, double) { pts.push_back(points_[k]); });
    pts.emplace_back();
    evaluate(t1, 0, &pts.back(), nullptr, nullptr, nullptr);
    if (t0 > t1)
        std::reverse(pts.begin() + 1, pts.end() - 1);
    for (size_t k = 0; k + 1 < pts.size(); ++k)
        writer.addLineSegment(pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y);
}

template <>
void TavrelCircle<2>::exportDxf2D(double t0, double t1, std::ostream& os, DxfWriter&, int& handle,
                                  const std::string& layer) const {
    requireFinite(t0, t1);
    const bool whole = wholeTurn(t0, t1);
    writeHead(os, whole ? "CIRCLE" : "ARC", handle, layer, "AcDbCircle");
    DxfWriter::writeGroup(os, 10, center_.x);
    DxfWriter::writeGroup(os, 20, center_.y);
    DxfWriter::writeGroup(os, 30, 0);
    DxfWriter::writeGroup(os, 40, radius_);
    if (whole)
        return;
    // The point at t lies at the angle of e1 cos t + e2 sin t; the angle grows with t when e2
    // is e1 turned counterclockwise.
    const auto angle = [&](double t) {
        const qnvec::DVec2 d = e1_ * std::cos(t) + e2_ * std::sin(t);
        return std::atan2(d.y, d.x);
    };
    const bool counterclockwise = (e1_.x * e2_.y - e1_.y * e2_.x > 0) == (t1 > t0);
    DxfWriter::writeGroup(os, 100, "AcDbArc");
    DxfWriter::writeGroup(os, 50, degrees(angle(counterclockwise ? t0 : t1)));
    DxfWriter::writeGroup(os, 51, degrees(angle(counterclockwise ? t1 : t0)));
}

void TavrelEllipse2::exportDxf2D(double t0, double t1, std::ostream& os, DxfWriter&, int& handle,
                                 const std::string& layer) const {
    requireFinite(t0, t1);
    // |u cos t + v sin t| is largest at t = phi: the major semi-axis there, the minor one a
    // quarter turn later.
    const double phi = 0.5 * std::atan2(2 * (u_ * v_), u_.norm2() - v_.norm2());
    const qnvec::DVec2 major = u_ * std::cos(phi) + v_ * std::sin(phi);
    const qnvec::DVec2 minor = v_ * std::cos(phi) - u_ * std::sin(phi);
    const double a = major.norm(), b = minor.norm();
    // In the frame of major and major turned counterclockwise the point at t is at the
    // parameter sigma (t - phi), sigma -1 when minor points the other way.
    const double sigma = major.x * minor.y - major.y * minor.x > 0 ? 1.0 : -1.0;
    double s0 = sigma * (t0 - phi), s1 = sigma * (t1 - phi);
    if (s0 > s1)
        std::swap(s0, s1);
    writeHead(os, "ELLIPSE", handle, layer, "AcDbEllipse");
    DxfWriter::writeGroup(os, 10, center_.x);
    DxfWriter::writeGroup(os, 20, center_.y);
    DxfWriter::writeGroup(os, 30, 0);
    DxfWriter::writeGroup(os, 11, major.x);
    DxfWriter::writeGroup(os, 21, major.y);
    DxfWriter::writeGroup(os, 31, 0);
    DxfWriter::writeGroup(os, 40, std::min(1.0, b / a));
    if (wholeTurn(t0, t1)) {
        DxfWriter::writeGroup(os, 41, 0.0);
        DxfWriter::writeGroup(os, 42, c_twoPi);
    } else {
        DxfWriter::writeGroup(os, 41, reduced(s0));
        DxfWriter::writeGroup(os, 42, reduced(s1));
    }
}

template <>
void TavrelBSplineCurve<2>::exportDxf2D(double t0, double t1, std::ostream& os, DxfWriter&, int& handle,
                                        const std::string& layer) const {
    requireFinite(t0, t1);
    const int p = degree_;
    const int n = static_cast<int>(ctrl_.size());
    const double a = std::max(std::min(t0, t1), knots_[p]), b = std::min(std::max(t0, t1), knots_[n]);
    if (!(a < b))
        QN_THROW("Internal_geometry_error", "Empty spline interval");
    std::vector<double> knots(knots_.begin(), knots_.end());
    std::vector<HPoint> ctrl(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double w = getWeight(i);
        ctrl[i] = {ctrl_[i].x * w, ctrl_[i].y * w, w};
    }
    clampAt(p, knots, ctrl, a);
    clampAt(p, knots, ctrl, b);
    const int first =
        static_cast<int>(std::upper_bound(knots.begin(), knots.end(), a) - knots.begin()) - 1 - p;
    const int last = static_cast<int>(std::lower_bound(knots.begin(), knots.end(), b) - knots.begin()) + p;
    const int nKnots = last - first + 1, nCtrl = nKnots - p - 1;
    const bool rational = isRational();
    writeHead(os, "SPLINE", handle, layer, "AcDbSpline");
    DxfWriter::writeGroup(os, 210, 0.0);
    DxfWriter::writeGroup(os, 220, 0.0);
    DxfWriter::writeGroup(os, 230, 1.0);
    DxfWriter::writeGroup(os, 70, rational ? 12 : 8);
    DxfWriter::writeGroup(os, 71, p);
    DxfWriter::writeGroup(os, 72, nKnots);
    DxfWriter::writeGroup(os, 73, nCtrl);
    DxfWriter::writeGroup(os, 74, 0);
    DxfWriter::writeGroup(os, 42, 1e-10);
    DxfWriter::writeGroup(os, 43, 1e-10);
    for (int k = first; k <= last; ++k)
        DxfWriter::writeGroup(os, 40, knots[k]);
    if (rational)
        for (int i = first; i < first + nCtrl; ++i)
            DxfWriter::writeGroup(os, 41, ctrl[i][2]);
    for (int i = first; i < first + nCtrl; ++i) {
        DxfWriter::writeGroup(os, 10, ctrl[i][0] / ctrl[i][2]);
        DxfWriter::writeGroup(os, 20, ctrl[i][1] / ctrl[i][2]);
        DxfWriter::writeGroup(os, 30, 0);
    }
}

} // namespace qntavrel
