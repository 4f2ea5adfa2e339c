// The kernel's static creators of new geometries: interpolation curves over Open CASCADE.
#include "geomprim.h"

#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>
#include <gp_Vec2d.hxx>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "exception.h"
#include "geom1assembly.h"
#include "geom1part.h"
#include "geom2assembly.h"
#include "geom3assembly.h"
#include "occtguard.h"
#include "prop.h"
#include "tavrel2part.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tavrelprimitives.h"

namespace qngeom {

namespace {

using qntavrel::occt::guarded;
using qnvec::DVec2;
using qnvec::DVec3;

// The Open CASCADE types of one space dimension.
template <int D> struct Occt;

template <> struct Occt<2> {
    using Point = DVec2;
    using Points = TColgp_HArray1OfPnt2d;
    using Poles = TColgp_Array1OfPnt2d;
    using Interpolate = Geom2dAPI_Interpolate;
    using Curve = Geom2d_BSplineCurve;
    // Braced returns pick the component constructors, so the value passes through unchanged in
    // either direction; pnt and vec stay apart because Open CASCADE gives positions and directions
    // different types.
    static gp_Pnt2d pnt(const DVec2& p) { return {p.x, p.y}; }
    static gp_Vec2d vec(const DVec2& v) { return {v.x, v.y}; }
    static DVec2 ours(const gp_Pnt2d& p) { return {p.X(), p.Y()}; }
};

template <> struct Occt<3> {
    using Point = DVec3;
    using Points = TColgp_HArray1OfPnt;
    using Poles = TColgp_Array1OfPnt;
    using Interpolate = GeomAPI_Interpolate;
    using Curve = Geom_BSplineCurve;
    static gp_Pnt pnt(const DVec3& p) { return {p.x, p.y, p.z}; }
    static gp_Vec vec(const DVec3& v) { return {v.x, v.y, v.z}; }
    static DVec3 ours(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }
};

// The checked options of an interpolation curve.
template <int D> struct IpolInput {
    using Point = typename Occt<D>::Point;
    // Once readInput returns, neighbours lie further apart than tol, and a closed list holds its
    // first point only once.
    std::vector<Point> points;
    std::vector<double> params;  // chord lengths; one more than points when closed
    bool closed = false;
    bool tangents = false;
    // Unit vectors, set only when tangents is true; otherwise they keep their default value and
    // interpolate does not read them.
    Point startTangent{};
    Point endTangent{};
    // An absolute length, 1e-10 times the scale of the points, used both to tell points apart and
    // as the tolerance given to Open CASCADE.
    double tol = 0.0;
};

// Columns of an sdim x n option as points, after a check of the shape and of every number.
template <int D>
std::vector<typename Occt<D>::Point> columns(const qnbase::Prop& prop, const char* name, int wantCols) {
    const auto a = prop.getArray2DDouble(name);
    // A negative wantCols accepts any column count, zero included; readInput's own count test then
    // refuses a list that is too short.
    if (!a || a->extent(0) != static_cast<std::uint64_t>(D) ||
        (wantCols >= 0 && a->extent(1) != static_cast<std::uint64_t>(wantCols)))
        QN_THROW("Internal_geometry_error", name, a ? static_cast<int>(a->extent(0)) : 0,
                 D == 2 ? "Expected 2 rows, one column per point" : "Expected 3 rows, one column per point");
    std::vector<typename Occt<D>::Point> out(a->extent(1));
    for (std::uint64_t j = 0; j < a->extent(1); ++j)
        for (int k = 0; k < D; ++k) {
            const double v = (*a)(static_cast<std::uint64_t>(k), j);
            // Stopping NaN and infinities here keeps them out of the scale and length comparisons
            // in readInput, where a NaN could slip through std::max unnoticed.
            if (!std::isfinite(v)) QN_THROW("Internal_geometry_error", name, v, "Not finite");
            out[j][k] = v;
        }
    return out;
}

template <int D> IpolInput<D> readInput(qnbase::Prop& prop) {
    IpolInput<D> in;
    // Read before the points because it decides the smallest point count, whether a closing
    // segment is measured and whether tangents are allowed.
    if (prop.got("ipolclosed")) {
        const int closed = prop.getInt("ipolclosed");
        if (closed != 0 && closed != 1) QN_THROW("Internal_geometry_error", "ipolclosed", closed, "Expected 0 or 1");
        in.closed = closed == 1;
    }
    in.points = columns<D>(prop, "ipolpoints", -1);
    auto& pts = in.points;
    // The scale is the larger of the biggest coordinate magnitude and the biggest distance from
    // the first point. For (100, 0) and (103, 4) these are 103 and 5, so tol becomes 1.03e-8.
    // Including the coordinates matters for a small curve far from the origin, whose differences
    // carry rounding errors of the coordinates' size.
    double scale = 0.0;
    for (const auto& p : pts)
        for (int k = 0; k < D; ++k) scale = std::max(scale, std::abs(p[k]));
    // front() is evaluated only inside the loop body, so an empty list gets past this line and
    // reaches the count test below.
    for (const auto& p : pts) scale = std::max(scale, (p - pts.front()).norm());
    in.tol = 1e-10 * scale;
    // A closed list may repeat its first point at the end.
    if (in.closed && pts.size() > 3 && (pts.back() - pts.front()).norm() <= in.tol) pts.pop_back();
    const std::size_t least = in.closed ? 3 : 2;
    if (pts.size() < least)
        QN_THROW("Internal_geometry_error", "ipolpoints", static_cast<int>(pts.size()),
                 in.closed ? "A closed curve needs at least 3 points" : "At least 2 points are needed");
    in.params.push_back(0.0);
    // A closed curve has one segment more, from the last point back to the first. The corners of a
    // unit square give the parameters 0, 1, 2, 3, 4 when closed and 0, 1, 2, 3 when open.
    const std::size_t segments = in.closed ? pts.size() : pts.size() - 1;
    for (std::size_t j = 0; j < segments; ++j) {
        const double len = (pts[(j + 1) % pts.size()] - pts[j]).norm();
        // Written as a negation so that a NaN length is refused too. Both solvers rely on this:
        // closedSpline divides by these lengths, and Open CASCADE needs increasing parameters.
        if (!(len > in.tol))
            QN_THROW("Internal_geometry_error", "ipolpoints", static_cast<int>(j), "Neighbouring points coincide");
        in.params.push_back(in.params.back() + len);
    }
    if (prop.got("ipoltangents")) {
        if (in.closed)
            QN_THROW("Internal_geometry_error", "ipoltangents", 2, "A closed curve takes no end tangents");
        const auto t = columns<D>(prop, "ipoltangents", 2);
        for (std::size_t j = 0; j < 2; ++j) {
            const double len = t[j].norm();
            // Finite components can still have a norm that overflows, so the length is tested as
            // well before it is used as a divisor.
            if (!(len > 0) || !std::isfinite(len))
                QN_THROW("Internal_geometry_error", "ipoltangents", static_cast<int>(j), "Zero tangent");
        }
        in.tangents = true;
        in.startTangent = t[0] / t[0].norm();
        in.endTangent = t[1] / t[1].norm();
    }
    return in;
}

// x solving the tridiagonal system a_i x_(i-1) + b_i x_i + c_i x_(i+1) = r_i (a_0 and c_(n-1)
// not read), for a diagonally dominant matrix.
template <class T>
std::vector<T> solveTridiagonal(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& c,
                                const std::vector<T>& r) {
    // Elimination without pivoting: the forward sweep stores the scaled upper diagonal in cp and
    // the reduced right side in x, then back substitution finishes x in place. Diagonal dominance
    // keeps den away from zero. The system must have at least one row.
    const std::size_t n = b.size();
    std::vector<double> cp(n);
    std::vector<T> x(n);
    cp[0] = c[0] / b[0];
    x[0] = r[0] / b[0];
    for (std::size_t i = 1; i < n; ++i) {
        const double den = b[i] - a[i] * cp[i - 1];
        cp[i] = c[i] / den;
        x[i] = (r[i] - x[i - 1] * a[i]) / den;
    }
    // The decrement sits in the condition because the index is unsigned: the body runs from n - 2
    // down to 0, and not at all for a single row.
    for (std::size_t i = n - 1; i-- > 0;) x[i] = x[i] - x[i + 1] * cp[i];
    return x;
}

// The same with the indices taken cyclically (a_0 couples x_(n-1), c_(n-1) couples x_0), by
// the Sherman-Morrison correction of the open system; n at least 3.
template <class T>
std::vector<T> solveCyclic(const std::vector<double>& a, std::vector<double> b, const std::vector<double>& c,
                           const std::vector<T>& r) {
    const std::size_t n = b.size();
    // alpha is the corner entry in the last row and beta the one in the first. The cyclic matrix
    // is split into an open one plus u v^T, with u = (gamma, 0, ..., alpha) and v = (1, 0, ...,
    // beta / gamma). Taking gamma as -b[0] makes the first diagonal entry double instead of
    // cancelling.
    const double alpha = c[n - 1], beta = a[0], gamma = -b[0];
    // Takes out what u v^T adds to the two diagonal ends. With a = 1, b = 4, c = 1 throughout,
    // gamma is -4 and the ends become 8 and 4.25. b is a by-value parameter, so the caller's
    // diagonal stays as it was.
    b[0] -= gamma;
    b[n - 1] -= alpha * beta / gamma;
    std::vector<T> x = solveTridiagonal(a, b, c, r);
    std::vector<double> u(n, 0.0);
    u[0] = gamma;
    u[n - 1] = alpha;
    const std::vector<double> z = solveTridiagonal(a, b, c, u);
    // This is (v . x) / (1 + v . z), where x solves the open system for r and z solves it for u;
    // subtracting fact * z below gives the cyclic solution.
    const T fact = (x[0] + x[n - 1] * (beta / gamma)) / (1.0 + z[0] + beta * z[n - 1] / gamma);
    for (std::size_t i = 0; i < n; ++i) x[i] = x[i] - fact * z[i];
    return x;
}

// The closed cubic spline of continuous second derivative through the points at their
// chord-length parameters, in clamped form over [0, period]: the derivatives at the points from
// the cyclic system of C2 joins, the Hermite pieces as Bezier segments, their inner knots then
// lowered to multiplicity 1 where the tolerance allows. (Open CASCADE's periodic interpolation
// joins its ends with C1 only.) Calls Open CASCADE: run inside guarded.
template <int D> Handle(typename Occt<D>::Curve) closedSpline(const IpolInput<D>& in) {
    using O = Occt<D>;
    using Point = typename O::Point;
    const std::vector<Point>& p = in.points;
    const std::size_t n = p.size();
    std::vector<double> h(n), a(n), b(n), c(n);
    for (std::size_t i = 0; i < n; ++i) h[i] = in.params[i + 1] - in.params[i];
    std::vector<Point> r(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before the subtraction keeps the unsigned index from wrapping; for i = 0, prev
        // is n - 1, whose h is the closing segment.
        const std::size_t prev = (i + n - 1) % n, next = (i + 1) % n;
        // Row i equates the second derivatives of the two pieces meeting at point i. With equal
        // spacing 1 it reads m[prev] + 4 m[i] + m[next] = 3 (p[next] - p[prev]). The diagonal is
        // twice the sum of the other two entries, which gives the dominance solveTridiagonal
        // needs.
        a[i] = h[i];
        b[i] = 2.0 * (h[prev] + h[i]);
        c[i] = h[prev];
        r[i] = ((p[i] - p[prev]) * (h[i] / h[prev]) + (p[next] - p[i]) * (h[prev] / h[i])) * 3.0;
    }
    // m holds the derivatives with respect to chord length, one per point. solveCyclic needs n of
    // at least 3, which readInput ensures for closed input.
    const std::vector<Point> m = solveCyclic(a, b, c, r);
    const int nKnots = static_cast<int>(n) + 1;
    // Each segment contributes three poles, and one more closes the curve. Four points give 13
    // poles and 5 knots of multiplicities 4, 3, 3, 3, 4, whose sum 17 is the pole count plus
    // degree plus 1.
    typename O::Poles poles(1, 3 * static_cast<int>(n) + 1);
    TColStd_Array1OfReal knots(1, nKnots);
    TColStd_Array1OfInteger mults(1, nKnots);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        const int k = 3 * static_cast<int>(i) + 1;
        poles.SetValue(k, O::pnt(p[i]));
        // The inner Bezier poles lie a third of the segment's parameter length along the end
        // derivatives, which turns the Hermite data into Bezier form.
        poles.SetValue(k + 1, O::pnt(p[i] + m[i] * (h[i] / 3.0)));
        poles.SetValue(k + 2, O::pnt(p[next] - m[next] * (h[i] / 3.0)));
    }
    // The loop stops before the last pole; setting it to the first point itself makes the ends
    // meet exactly.
    poles.SetValue(poles.Upper(), O::pnt(p.front()));
    for (int i = 1; i <= nKnots; ++i) {
        knots.SetValue(i, in.params[static_cast<std::size_t>(i - 1)]);
        mults.SetValue(i, i == 1 || i == nKnots ? 4 : 3);
    }
    Handle(typename O::Curve) curve = new typename O::Curve(poles, knots, mults, 3);
    // Lowers the knot to multiplicity 1 rather than deleting it, so the knot count and the index i
    // stay valid through the loop. RemoveKnot returns false and leaves the curve alone if the
    // tolerance would be exceeded; the result is ignored because the curve is still right with the
    // higher multiplicity. If all succeed, n points leave n + 3 poles.
    for (int i = 2; i < nKnots; ++i) curve->RemoveKnot(i, 1, 10.0 * in.tol);
    return curve;
}

// The clamped cubic B-spline of the interpolation: Open CASCADE's for an open curve, closedSpline's
// for a closed one. Calls Open CASCADE: run inside guarded.
template <int D> Handle(typename Occt<D>::Curve) interpolate(const IpolInput<D>& in) {
    using O = Occt<D>;
    if (in.closed) return closedSpline<D>(in);
    const int n = static_cast<int>(in.points.size());
    // Open CASCADE's arrays start at 1 here, hence the j + 1 in both copies.
    Handle(typename O::Points) pts = new typename O::Points(1, n);
    for (int j = 0; j < n; ++j) pts->SetValue(j + 1, O::pnt(in.points[static_cast<std::size_t>(j)]));
    const int m = static_cast<int>(in.params.size());
    Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, m);
    for (int j = 0; j < m; ++j) params->SetValue(j + 1, in.params[static_cast<std::size_t>(j)]);
    // The false asks for a non-periodic curve; closed input has already gone to closedSpline.
    typename O::Interpolate algo(pts, params, false, in.tol);
    // With chord-length parameters the curve runs at about unit speed: unit tangents fit.
    if (in.tangents) algo.Load(O::vec(in.startTangent), O::vec(in.endTangent), false);
    algo.Perform();
    if (!algo.IsDone())
        QN_THROW("Internal_error_geometry_decomposition", "ipolpoints", n, "Interpolation failed");
    Handle(typename O::Curve) curve = algo.Curve();
    // Two or three points without tangents can give a lower degree. Raising it keeps the shape and
    // gives callers a cubic in every case.
    if (curve->Degree() < 3) curve->IncreaseDegree(3);
    if (curve->Degree() != 3 || curve->IsRational())
        QN_THROW("Internal_error_geometry_decomposition", "ipolpoints", curve->Degree(),
                 "Interpolation gave no polynomial cubic");
    return curve;
}

// Our spline of an Open CASCADE one with the same knots and poles.
template <int D> std::shared_ptr<qntavrel::TavrelBSplineCurve<D>> ourSpline(const typename Occt<D>::Curve& c) {
    // KnotSequence repeats each knot by its multiplicity, so the knot vector is flat: its length
    // is the pole count plus degree plus 1.
    qnvec::Vector<double> knots;
    const TColStd_Array1OfReal& flat = c.KnotSequence();
    for (int i = flat.Lower(); i <= flat.Upper(); ++i) knots.push_back(flat(i));
    qnvec::Vector<typename Occt<D>::Point> ctrl;
    // Only pole positions are copied. No weights are lost, because interpolate refuses a rational
    // curve and closedSpline builds one without weights.
    for (int i = 1; i <= c.NbPoles(); ++i) ctrl.push_back(Occt<D>::ours(c.Pole(i)));
    return std::make_shared<qntavrel::TavrelBSplineCurve<D>>(c.Degree(), knots, ctrl, qnvec::Vector<double>());
}

template <int D> auto createInterpolationCurve(qnbase::Prop& prop) {
    // Input errors are thrown here, outside guarded, so they keep their own key; only the Open
    // CASCADE work runs inside it.
    const IpolInput<D> in = readInput<D>(prop);
    const auto spline = guarded(QN_HERE, "Internal_error_geometry_decomposition",
                                [&] { return ourSpline<D>(*interpolate<D>(in)); });
    // The range comes from the finished spline, so it matches its knots exactly; it starts at 0
    // and ends at the total chord length.
    const double t0 = spline->getParMin(0), t1 = spline->getParMax(0);
    // The two branches return different types, so the choice must be made at compile time for the
    // auto return type to be deduced. For a closed curve, back() is the last distinct point and
    // not the closure, which is why in.closed is passed along.
    if constexpr (D == 2)
        return qntavrel::curveObject2(in.points.front(), in.points.back(), spline, t0, t1, in.closed);
    else
        return qntavrel::curveObject3(in.points.front(), in.points.back(), spline, t0, t1, in.closed);
}

}  // namespace

std::shared_ptr<Geom2> GeomPrim::createInterpolationCurve2D(qnbase::Prop& prop) {
    return createInterpolationCurve<2>(prop);
}

std::shared_ptr<Geom3> GeomPrim::createInterpolationCurve3D(qnbase::Prop& prop) {
    return createInterpolationCurve<3>(prop);
}

std::shared_ptr<Geom> GeomPrim::createTavrelPart(int sdim, int type) {
    std::shared_ptr<Geom> out;
    if (sdim == 2)
        out = std::make_shared<qntavrel::Tavrel2Part>();
    else if (sdim == 3)
        out = std::make_shared<qntavrel::Tavrel3Part>();
    else
        QN_THROW("Internal_geometry_error", "sdim", sdim);
    // The type is set on the finished object; if setType throws, the shared pointer releases the
    // part and nothing reaches the caller.
    out->setType(type);
    return out;
}

std::shared_ptr<Geom> GeomPrim::createGeomAssembly(int sdim, int type) {
    std::shared_ptr<Geom> out;
    // Unlike createTavrelPart, dimension 1 is accepted here.
    if (sdim == 1)
        out = std::make_shared<Geom1Assembly>();
    else if (sdim == 2)
        out = std::make_shared<Geom2Assembly>();
    else if (sdim == 3)
        out = std::make_shared<Geom3Assembly>();
    else
        QN_THROW("Internal_geometry_error", "sdim", sdim);
    out->setType(type);
    return out;
}

std::shared_ptr<Geom1> GeomPrim::createGeom1Part(int type, const double* coords, int n) {
    return std::make_shared<Geom1Part>(type, coords, n, 0.0);
}

std::shared_ptr<Geom1> GeomPrim::createGeom1Part(int type, const double* coords, int n,
                                                 const std::vector<const int*>& labels, int m) {
    // The label row pointers and m go on unchecked, as the constructor does the size checks; gtol
    // 0 asks for its default.
    return std::make_shared<Geom1Part>(type, coords, n, labels, m, 0.0);
}

std::shared_ptr<Geom1> GeomPrim::createGeom1Part(int type, const double* coords, int n,
                                                 const std::vector<const int*>& labels, int m, double gtol) {
    return std::make_shared<Geom1Part>(type, coords, n, labels, m, gtol);
}

}  // namespace qngeom
