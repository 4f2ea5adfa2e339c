// The kernel's manifolds over Open CASCADE handles: evaluation, boxes, transforms and the records
// of their B-spline forms.
#include "tavrelocctmanifolds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <BndLib_Add3dCurve.hxx>
#include <BndLib_AddSurface.hxx>
#include <Bnd_Box.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include "exception.h"
#include "geomutil.h"
#include "occtguard.h"
#include "transform.h"

namespace qntavrel {

using occt::guarded;
using qnvec::DVec3;

namespace {

[[noreturn]] void badRecord(const std::string& what) { QN_THROW("Internal_geometry_error", what); }

DVec3 ours(const gp_XYZ& p) { return DVec3(p.X(), p.Y(), p.Z()); }

bool finite(const qnvec::Vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// A whole number within [lo, hi] read from a record.
int wholeWithin(double x, int lo, int hi, const char* what) {
    // The first condition is negated so that NaN fails too. The range is checked before the cast,
    // which is undefined for values an int cannot hold.
    if (!(x >= lo && x <= hi) || x != std::floor(x))
        badRecord(std::string(what) + " must be a whole number within [" + std::to_string(lo) + ", " +
                  std::to_string(hi) + "]");
    return static_cast<int>(x);
}

// t outside [first, first + period] of a periodic handle moved into the period, so that Open
// CASCADE never normalizes far parameters itself (the period's end keeps Open CASCADE's one-sided
// derivatives); a non-finite parameter is refused.
double placed(double t, bool periodic, double period, double first) {
    if (!std::isfinite(t))
        QN_THROW("Internal_geometry_error", "Parameter is not finite");
    // With period 4 and first 0, t = 9 becomes 1, while t = 4 stays 4.
    return periodic && (t < first || t > first + period) ? qngeom::getInPeriod(t, period, first) : t;
}

// Whether the closed parameter range [first, last] is one period.
bool wholePeriod(double period, double first, double last) {
    // The tolerance is relative for periods above 1 and an absolute 1e-12 below.
    return std::abs(last - first - period) <= 1e-12 * std::max(1.0, std::abs(period));
}

// The diagonal of the box. A void box counts as zero, so tolerances built on it fall back to their
// constant part.
double extent(const Bnd_Box& b) { return b.IsVoid() ? 0.0 : std::sqrt(b.SquareExtent()); }

std::shared_ptr<qngeom::Box> boxOf(const Bnd_Box& b) {
    // Bnd_Box::Get throws on a void box, so that case is answered first.
    if (b.IsVoid())
        return std::make_shared<qngeom::Box>();
    double x0, y0, z0, x1, y1, z1;
    b.Get(x0, y0, z0, x1, y1, z1);
    return std::make_shared<qngeom::Box>(DVec3(x0, y0, z0), DVec3(x1, y1, z1));
}

// The parameter interval [a, b] of a box of dimension dim in direction d; false for an empty
// box, "Internal_geometry_error" for one of another dimension or with non-finite bounds.
bool interval(const qngeom::Box& parBox, int dim, int d, double& a, double& b) {
    // On false a and b are not set, and callers must return without reading them.
    if (parBox.isEmpty())
        return false;
    if (parBox.getSdim() != dim)
        QN_THROW("Internal_geometry_error", "Parameter box of dimension " + std::to_string(dim) + " expected");
    a = parBox.getMinCoord(d);
    b = parBox.getMaxCoord(d);
    if (!std::isfinite(a) || !std::isfinite(b))
        QN_THROW("Internal_geometry_error", "Parameter box is not finite");
    return true;
}

// [a, b] within one period of a periodic direction starting at first: the whole period when it
// spans one, else moved by whole periods to start inside it.
void intoPeriod(bool periodic, double period, double first, double& a, double& b) {
    if (!periodic)
        return;
    // With period 10 and first 0, [18, 23] becomes [8, 13] and [3, 20] becomes [0, 10]. The length
    // of a shorter interval is kept, so b may lie beyond the period's end.
    if (b - a >= period) {
        a = first;
        b = first + period;
        return;
    }
    const double moved = qngeom::getInPeriod(a, period, first);
    b = moved + (b - a);
    a = moved;
}

// Sample parameters across [a, b] where a handle and its B-spline form are compared.
constexpr int c_samples = 9;

// The offset keeps samples strictly inside the range, away from ends where two forms agree anyway:
// over [0, 9] they are 0.37, 1.37 and so on to 8.37.
double sample(double a, double b, int i) { return a + (b - a) * (i + 0.37) / c_samples; }

// The flat list of distinct knots and multiplicities from a record, validated for whole
// multiplicities within [1, degree + 1].
void knotsOf(const qnvec::Vector<double>& n, std::size_t& at, int count, int degree, TColStd_Array1OfReal& knots,
             TColStd_Array1OfInteger& mults) {
    // Reads count knots, then count multiplicities, and leaves at behind them. The caller must
    // have checked the record's length. The order of the knots is left to the check in the
    // B-spline constructor.
    knots.Resize(1, count, false);
    mults.Resize(1, count, false);
    for (int i = 1; i <= count; ++i)
        knots(i) = n[at++];
    for (int i = 1; i <= count; ++i)
        mults(i) = wholeWithin(n[at++], 1, degree + 1, "B-spline multiplicity");
}

// Knots first, then multiplicities, as knotsOf expects them.
void putKnots(qnvec::Vector<double>& out, const TColStd_Array1OfReal& knots, const TColStd_Array1OfInteger& mults) {
    for (int i = knots.Lower(); i <= knots.Upper(); ++i)
        out.push_back(knots(i));
    for (int i = mults.Lower(); i <= mults.Upper(); ++i)
        out.push_back(mults(i));
}

// Whether GeomConvert's B-spline form of a handle is exact: all but offsets.
bool exactForm(const Handle(Geom_Curve)& curve) {
    // Trims may be nested, and an offset curve may sit below them, so they are peeled off before
    // the type is tested.
    Handle(Geom_Curve) basis = curve;
    while (const Handle(Geom_TrimmedCurve) trimmed = Handle(Geom_TrimmedCurve)::DownCast(basis))
        basis = trimmed->BasisCurve();
    return Handle(Geom_OffsetCurve)::DownCast(basis).IsNull();
}

// The same test for surfaces, used both to choose the conversion and to choose what the boxes are
// computed on.
bool exactForm(const Handle(Geom_Surface)& surface) {
    Handle(Geom_Surface) basis = surface;
    while (const Handle(Geom_RectangularTrimmedSurface) trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis))
        basis = trimmed->BasisSurface();
    return Handle(Geom_OffsetSurface)::DownCast(basis).IsNull();
}

// The B-spline form of a curve: GeomConvert's, and for offset curves (which GeomConvert
// approximates to a few micrometres) an approximation within a tenth of the tolerance at which
// the form must keep the curve's points.
Handle(Geom_BSplineCurve) splineFormOf(const Handle(Geom_Curve)& curve, double tol) {
    if (exactForm(curve))
        return GeomConvert::CurveToBSplineCurve(curve);
    // Allows up to 256 segments of degree 14 with C2 continuity. HasResult does not promise that
    // the tolerance was met; the sampling in the wrapper's constructor decides whether the form
    // matches.
    GeomConvert_ApproxCurve approx(curve, 0.1 * tol, GeomAbs_C2, 256, 14);
    if (!approx.HasResult())
        badRecord("Offset curve without a B-spline form");
    return approx.Curve();
}

// As for curves, with the degree and segment limits given for both directions.
Handle(Geom_BSplineSurface) splineFormOf(const Handle(Geom_Surface)& surface, double tol) {
    if (exactForm(surface))
        return GeomConvert::SurfaceToBSplineSurface(surface);
    GeomConvert_ApproxSurface approx(surface, 0.1 * tol, GeomAbs_C2, GeomAbs_C2, 14, 14, 256, 0);
    if (!approx.HasResult())
        badRecord("Offset surface without a B-spline form");
    return approx.Surface();
}

// GeomConvert leaves a direction clamped where the surface is periodic or closed through its
// basis curve (a surface of revolution of a closed meridian, which Open CASCADE 7.6 calls neither
// closed nor periodic in v): the form is made periodic there where it closes, where the surface
// is periodic or the form is evaluated in its place, so that its seams close as the surface's do
// and a record read back keeps the period.
void closeAsSurface(const Handle(Geom_Surface)& surface, const Handle(Geom_BSplineSurface)& form, bool evaluated) {
    // Changes form in place, so it has to run before take reads the bounds and the periodicity.
    // Closedness is tested first because SetUPeriodic fails on an open surface.
    if ((surface->IsUPeriodic() || evaluated) && !form->IsUPeriodic() && form->IsUClosed())
        form->SetUPeriodic();
    if ((surface->IsVPeriodic() || evaluated) && !form->IsVPeriodic() && form->IsVClosed())
        form->SetVPeriodic();
}

}  // namespace

// ---- TavrelOcctCurve3

TavrelOcctCurve3::TavrelOcctCurve3() {
    // The default curve is the segment from (0,0,0) to (1,0,0) over [0, 1]. End multiplicities of
    // degree + 1 = 2 clamp it to its two poles.
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        TColgp_Array1OfPnt poles(1, 2);
        poles(1) = gp_Pnt(0, 0, 0);
        poles(2) = gp_Pnt(1, 0, 0);
        TColStd_Array1OfReal knots(1, 2);
        knots(1) = 0.0, knots(2) = 1.0;
        TColStd_Array1OfInteger mults(1, 2);
        mults(1) = mults(2) = 2;
        const Handle(Geom_BSplineCurve) form = new Geom_BSplineCurve(poles, knots, mults, 1);
        // Handle and form are one object, so evaluation and record agree by construction.
        take(form, form);
    });
}

// Keeps the given handle for evaluation when its B-spline form has the same range and the same
// points at the same parameters. Otherwise the form takes its place and reparametrized_ tells the
// caller that old parameters no longer apply.
TavrelOcctCurve3::TavrelOcctCurve3(const Handle(Geom_Curve)& curve) {
    if (curve.IsNull())
        badRecord("No Open CASCADE curve");
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        const double first = curve->FirstParameter(), last = curve->LastParameter();
        // Records and sampling need a finite range. The negated comparison refuses an empty or NaN
        // range as well.
        if (Precision::IsInfinite(first) || Precision::IsInfinite(last) || !(first < last))
            badRecord("Open CASCADE curve is unbounded");
        // The handle stays where its B-spline form has its parameter.
        Bnd_Box box;
        BndLib_Add3dCurve::Add(GeomAdaptor_Curve(curve), 0.0, box);
        // Scales with the size of the curve: a box diagonal of 99 gives 1e-7.
        const double tol = 1e-9 * (1.0 + extent(box));
        const Handle(Geom_BSplineCurve) form = splineFormOf(curve, tol);
        // The ranges are compared first, because equal parameters mean nothing on different
        // ranges.
        bool same = std::abs(form->FirstParameter() - first) <= 1e-12 * (1 + std::abs(first)) &&
                    std::abs(form->LastParameter() - last) <= 1e-12 * (1 + std::abs(last));
        for (int i = 0; same && i < c_samples; ++i) {
            const double t = sample(first, last, i);
            // An ellipse, for instance, runs by angle, which a rational B-spline cannot follow
            // between its knots. The shapes agree but these points do not, so the form is used.
            same = curve->Value(t).Distance(form->Value(t)) <= tol;
        }
        reparametrized_ = !same;
        take(same ? curve : Handle(Geom_Curve)(form), form);
    });
}

// Returns a copy in each case; one that is not periodic comes back with its start unmoved. The
// moved copy evaluates on its B-spline form.
std::shared_ptr<TavrelOcctCurve3> TavrelOcctCurve3::startingAt(double t) const {
    return guarded(QN_HERE, "Internal_geometry_error", [&] {
        auto out = std::make_shared<TavrelOcctCurve3>(*this);
        if (!periodic_ || !form_->IsPeriodic())
            return out;
        // SetOrigin changes the curve in place, and the copied wrapper still shares this form, so
        // the form is duplicated first.
        const Handle(Geom_BSplineCurve) moved = Handle(Geom_BSplineCurve)::DownCast(form_->Copy());
        // t is brought into the form's period first. Where t is no knot, Open CASCADE inserts one
        // there, and the curve's shape stays the same.
        moved->SetOrigin(qngeom::getInPeriod(t, form_->Period(), form_->FirstParameter()), Precision::PConfusion());
        out->take(moved, moved);
        return out;
    });
}

// The one place that sets the handle, the form and the values derived from them, so that they
// cannot drift apart. Caches are cleared last, once the new state is complete.
void TavrelOcctCurve3::take(const Handle(Geom_Curve)& curve, const Handle(Geom_BSplineCurve)& form) {
    curve_ = curve;
    form_ = form;
    t0_ = curve->FirstParameter();
    t1_ = curve->LastParameter();
    // IsPeriodic is asked first because Period fails on other curves. The range must also span the
    // whole period for the kernel to see the curve as periodic.
    periodic_ = curve->IsPeriodic() && wholePeriod(curve->Period(), t0_, t1_);
    resetCaches();
}

// A curve has one direction, so the argument is not used. Infinity stands for no period.
double TavrelOcctCurve3::getPeriod(int) const {
    return periodic_ ? t1_ - t0_ : std::numeric_limits<double>::infinity();
}

// Follows the number of poles as a measure of detail: 2 poles give 4 and 1000 poles give 256.
int TavrelOcctCurve3::getResPoints(int) const { return std::clamp(form_->NbPoles(), 4, 256); }

// Results are gathered in Open CASCADE types and copied out after the guarded call, so an error
// leaves the outputs untouched. Orders above 3 are treated as 3.
void TavrelOcctCurve3::evaluate(double t, int nDeriv, DVec3* p, DVec3* d1, DVec3* d2, DVec3* d3) const {
    gp_Pnt q;
    gp_Vec v1, v2, v3;
    const int nd = std::clamp(nDeriv, 0, 3);
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        // Asks the handle itself and not periodic_, since it is the handle that would normalize
        // the parameter. The period is queried for periodic curves alone.
        const bool periodic = curve_->IsPeriodic();
        t = placed(t, periodic, periodic ? curve_->Period() : 0.0, t0_);
        if (nd == 0)
            curve_->D0(t, q);
        else if (nd == 1)
            curve_->D1(t, q, v1);
        else if (nd == 2)
            curve_->D2(t, q, v1, v2);
        else
            curve_->D3(t, q, v1, v2, v3);
    });
    if (p)
        *p = ours(q.XYZ());
    // An output beyond the requested order keeps its old value even when its pointer is given.
    if (d1 && nd >= 1)
        *d1 = ours(v1.XYZ());
    if (d2 && nd >= 2)
        *d2 = ours(v2.XYZ());
    if (d3 && nd >= 3)
        *d3 = ours(v3.XYZ());
}

// An empty parameter box gives an empty box; one of another dimension or with infinite bounds is
// an error raised by interval.
std::shared_ptr<qngeom::Box> TavrelOcctCurve3::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double a, b;
    if (!interval(parBox, 1, 0, a, b))
        return std::make_shared<qngeom::Box>();
    return guarded(QN_HERE, "Internal_geometry_error", [&] {
        // On the exact B-spline form (BndLib's boxes of conic arcs miss parts of them), on the
        // handle where the form is an approximation.
        const Handle(Geom_Curve) on = exactForm(curve_) ? Handle(Geom_Curve)(form_) : curve_;
        const bool periodic = on->IsPeriodic();
        // A request across the seam or several periods away is moved next to the curve's own
        // range, with its length kept. The parameters carry over to the form, since the
        // constructor kept the handle just where both agree.
        intoPeriod(periodic, periodic ? on->Period() : 0.0, on->FirstParameter(), a, b);
        Bnd_Box box;
        BndLib_Add3dCurve::AddOptimal(GeomAdaptor_Curve(on), a, b, 0.0, box);
        // Bnd_Box::Get widens the box by its gap, so the gap is cleared to return the computed
        // bounds themselves.
        box.SetGap(0.0);
        return boxOf(box);
    });
}

// An affine map of a B-spline is the B-spline of the mapped poles, with knots and weights
// unchanged. From here on the curve evaluates on its form, whatever type the handle had before.
void TavrelOcctCurve3::transform(const qngeom::Transform& t) {
    if (t.getSdim() != 3)
        QN_THROW("Bad_transformation_inputs", "Sdim", t.getSdim());
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        // Copies of this wrapper may share form_, so the poles are moved on a duplicate. If a step
        // throws, this object keeps its former curve.
        const Handle(Geom_BSplineCurve) form = Handle(Geom_BSplineCurve)::DownCast(form_->Copy());
        for (int i = 1; i <= form->NbPoles(); ++i) {
            DVec3 q = ours(form->Pole(i).XYZ());
            t.transformPoint(q);
            form->SetPole(i, gp_Pnt(q.x, q.y, q.z));
        }
        take(form, form);
    });
}

// Writes five header numbers, then knots, multiplicities, poles and, for a rational form, weights.
// The default segment gives 5 + 4 + 6 = 15 numbers. It is the form that is recorded, not the type
// of the original handle.
void TavrelOcctCurve3::definingNumbers(qnvec::Vector<double>& out) const {
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        out.clear();
        const int nPoles = form_->NbPoles(), nKnots = form_->NbKnots();
        out.push_back(form_->IsPeriodic() ? 1 : 0);
        out.push_back(form_->Degree());
        out.push_back(nPoles);
        out.push_back(nKnots);
        out.push_back(form_->IsRational() ? 1 : 0);
        putKnots(out, form_->Knots(), form_->Multiplicities());
        for (int i = 1; i <= nPoles; ++i) {
            const gp_Pnt& q = form_->Pole(i);
            out.insert(out.end(), {q.X(), q.Y(), q.Z()});
        }
        // The flag in the header tells the reader whether this last block exists.
        if (form_->IsRational())
            for (int i = 1; i <= nPoles; ++i)
                out.push_back(form_->Weight(i));
    });
}

// Header and length are checked before anything is built, and the new curve is taken at the end,
// so a refused record leaves the old one in place.
void TavrelOcctCurve3::setNumbers(const qnvec::Vector<double>& n) {
    if (n.size() < 5 || !finite(n))
        badRecord("A B-spline curve record starts with five finite numbers");
    // No count can exceed the length of its own record, which also keeps the counts within int.
    const int most = static_cast<int>(std::min<std::size_t>(n.size(), std::numeric_limits<int>::max()));
    const bool periodic = wholeWithin(n[0], 0, 1, "Periodic flag") != 0;
    const int degree = wholeWithin(n[1], 1, Geom_BSplineCurve::MaxDegree(), "B-spline degree");
    const int nPoles = wholeWithin(n[2], 2, most, "B-spline pole count");
    const int nKnots = wholeWithin(n[3], 2, most, "B-spline knot count");
    const bool rational = wholeWithin(n[4], 0, 1, "Rational flag") != 0;
    // Summed in double, so large counts cannot wrap round. The exact match is what allows the
    // unchecked reads below.
    const double expected = 5.0 + 2.0 * nKnots + 3.0 * nPoles + (rational ? nPoles : 0);
    if (static_cast<double>(n.size()) != expected)
        badRecord("B-spline curve counts disagree with the record length");
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        std::size_t at = 5;
        TColStd_Array1OfReal knots;
        TColStd_Array1OfInteger mults;
        // Whether knots, multiplicities, degree and pole count fit together is checked by the
        // Geom_BSplineCurve constructor, which throws inside the guard.
        knotsOf(n, at, nKnots, degree, knots, mults);
        TColgp_Array1OfPnt poles(1, nPoles);
        for (int i = 1; i <= nPoles; ++i, at += 3)
            poles(i) = gp_Pnt(n[at], n[at + 1], n[at + 2]);
        Handle(Geom_BSplineCurve) form;
        if (rational) {
            TColStd_Array1OfReal weights(1, nPoles);
            for (int i = 1; i <= nPoles; ++i)
                weights(i) = n[at++];
            form = new Geom_BSplineCurve(poles, weights, knots, mults, degree, periodic);
        } else {
            form = new Geom_BSplineCurve(poles, knots, mults, degree, periodic);
        }
        // A curve read back is its own form, so its parameters are the recorded ones.
        reparametrized_ = false;
        take(form, form);
    });
}

// ---- TavrelOcctSurf

TavrelOcctSurf::TavrelOcctSurf() {
    // The default surface is the unit square in the plane z = 0. Its poles are (i, j, 0) and both
    // directions are linear, so (u, v) maps to (u, v, 0).
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        TColgp_Array2OfPnt poles(1, 2, 1, 2);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                poles(i + 1, j + 1) = gp_Pnt(i, j, 0);
        TColStd_Array1OfReal knots(1, 2);
        knots(1) = 0.0, knots(2) = 1.0;
        TColStd_Array1OfInteger mults(1, 2);
        mults(1) = mults(2) = 2;
        const Handle(Geom_BSplineSurface) form =
            new Geom_BSplineSurface(poles, knots, knots, mults, mults, 1, 1);
        take(form, form);
    });
}

// Makes the same choice as the curve constructor: the given handle is kept where the form matches
// it in range and points, else the form replaces it.
TavrelOcctSurf::TavrelOcctSurf(const Handle(Geom_Surface)& surface) {
    if (surface.IsNull())
        badRecord("No Open CASCADE surface");
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        double u0, u1, v0, v1;
        surface->Bounds(u0, u1, v0, v1);
        for (double x : {u0, u1, v0, v1})
            if (Precision::IsInfinite(x))
                badRecord("Open CASCADE surface is unbounded");
        // Written negated so that NaN bounds are refused along with empty ranges.
        if (!(u0 < u1) || !(v0 < v1))
            badRecord("Open CASCADE surface has an empty parameter box");
        Bnd_Box box;
        BndLib_AddSurface::Add(GeomAdaptor_Surface(surface), 0.0, box);
        const double tol = 1e-9 * (1.0 + extent(box));
        const Handle(Geom_BSplineSurface) form = splineFormOf(surface, tol);
        double f0, f1, g0, g1;
        form->Bounds(f0, f1, g0, g1);
        auto near = [](double x, double y) { return std::abs(x - y) <= 1e-12 * (1 + std::abs(y)); };
        // All four bounds must agree before any point is compared.
        bool same = near(f0, u0) && near(f1, u1) && near(g0, v0) && near(g1, v1);
        for (int i = 0; same && i < c_samples; ++i)
            for (int j = 0; same && j < c_samples; ++j) {
                // As 4 and 9 have no common factor, the v index still takes each of its nine
                // values for each i. For i = 0 it runs 0, 4, 8, 3, 7, 2, 6, 1, 5, so neighbouring
                // steps lie far apart and a mismatch tends to show early.
                const double u = sample(u0, u1, i), v = sample(v0, v1, (i + 4 * j) % c_samples);
                same = surface->Value(u, v).Distance(form->Value(u, v)) <= tol;
            }
        // Comes after the comparison, which was made with the form as converted, and before take,
        // which reads the periodicity when the form stands in for the surface.
        closeAsSurface(surface, form, !same);
        reparametrized_ = !same;
        take(same ? surface : Handle(Geom_Surface)(form), form);
    });
}

// Sets the handles, the bounds and the periodicity together. The bounds come first because
// wholePeriod compares them with the period in each direction.
void TavrelOcctSurf::take(const Handle(Geom_Surface)& surface, const Handle(Geom_BSplineSurface)& form) {
    surface_ = surface;
    form_ = form;
    surface->Bounds(u0_, u1_, v0_, v1_);
    periodic_[0] = surface->IsUPeriodic() && wholePeriod(surface->UPeriod(), u0_, u1_);
    periodic_[1] = surface->IsVPeriodic() && wholePeriod(surface->VPeriod(), v0_, v1_);
    resetCaches();
}

// Direction 0 is u and any other value means v. Infinity stands for no period.
double TavrelOcctSurf::getPeriod(int dir) const {
    if (dir == 0)
        return periodic_[0] ? u1_ - u0_ : std::numeric_limits<double>::infinity();
    return periodic_[1] ? v1_ - v0_ : std::numeric_limits<double>::infinity();
}

// The limit per direction is lower than for curves, since the points of both directions multiply:
// 64 by 64 are already 4096.
int TavrelOcctSurf::getResPoints(int dir) const {
    return std::clamp(dir == 0 ? form_->NbUPoles() : form_->NbVPoles(), 4, 64);
}

void TavrelOcctSurf::evaluate(double u, double v, int nDeriv, DVec3* p, DVec3* su, DVec3* sv, DVec3* suu,
                              DVec3* suv, DVec3* svv) const {
    gp_Pnt q;
    // Declared in the order in which D2 fills them, with the mixed derivative last. The outputs
    // have it in the middle, so the copies below must go by name and not by position.
    gp_Vec du, dv, duu, dvv, duv;
    // Orders above 2 are treated as 2, the highest for which there are outputs.
    const int nd = std::clamp(nDeriv, 0, 2);
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        // Open CASCADE raises an error when asked for the period of a direction that has none, so
        // it is queried conditionally.
        const bool pu = surface_->IsUPeriodic(), pv = surface_->IsVPeriodic();
        u = placed(u, pu, pu ? surface_->UPeriod() : 0.0, u0_);
        v = placed(v, pv, pv ? surface_->VPeriod() : 0.0, v0_);
        if (nd == 0)
            surface_->D0(u, v, q);
        else if (nd == 1)
            surface_->D1(u, v, q, du, dv);
        else
            surface_->D2(u, v, q, du, dv, duu, dvv, duv);
    });
    // Copied after the guarded call, so a failed evaluation leaves the outputs as they were; null
    // pointers are skipped.
    if (p)
        *p = ours(q.XYZ());
    if (nd >= 1) {
        if (su)
            *su = ours(du.XYZ());
        if (sv)
            *sv = ours(dv.XYZ());
    }
    if (nd >= 2) {
        if (suu)
            *suu = ours(duu.XYZ());
        if (suv)
            *suv = ours(duv.XYZ());
        if (svv)
            *svv = ours(dvv.XYZ());
    }
}

std::shared_ptr<qngeom::Box> TavrelOcctSurf::getCoordBoxFromParBox(const qngeom::Box& parBox) const {
    double a0, a1, b0, b1;
    // An empty range in either direction makes the whole result empty.
    if (!interval(parBox, 2, 0, a0, a1) || !interval(parBox, 2, 1, b0, b1))
        return std::make_shared<qngeom::Box>();
    return guarded(QN_HERE, "Internal_geometry_error", [&] {
        // The choice made for curves: the B-spline form where it is exact, the handle itself where
        // the form approximates an offset.
        const Handle(Geom_Surface) on = exactForm(surface_) ? Handle(Geom_Surface)(form_) : surface_;
        double f0, f1, g0, g1;
        on->Bounds(f0, f1, g0, g1);
        const bool pu = on->IsUPeriodic(), pv = on->IsVPeriodic();
        // Each direction is moved on its own, as a surface may be periodic in just one. The start
        // comes from the surface the box is computed on.
        intoPeriod(pu, pu ? on->UPeriod() : 0.0, f0, a0, a1);
        intoPeriod(pv, pv ? on->VPeriod() : 0.0, g0, b0, b1);
        Bnd_Box box;
        BndLib_AddSurface::AddOptimal(GeomAdaptor_Surface(on), a0, a1, b0, b1, 0.0, box);
        box.SetGap(0.0);
        return boxOf(box);
    });
}

// Maps the poles and leaves weights, knots and periodicity alone, which is exact for affine maps.
// Afterwards the surface evaluates on its form.
void TavrelOcctSurf::transform(const qngeom::Transform& t) {
    if (t.getSdim() != 3)
        QN_THROW("Bad_transformation_inputs", "Sdim", t.getSdim());
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        // A duplicate, because other copies of this wrapper may share the handle.
        const Handle(Geom_BSplineSurface) form = Handle(Geom_BSplineSurface)::DownCast(form_->Copy());
        for (int i = 1; i <= form->NbUPoles(); ++i)
            for (int j = 1; j <= form->NbVPoles(); ++j) {
                DVec3 q = ours(form->Pole(i, j).XYZ());
                t.transformPoint(q);
                form->SetPole(i, j, gp_Pnt(q.x, q.y, q.z));
            }
        take(form, form);
    });
}

// Writes nine header numbers, the u and v knots with their multiplicities, the poles and any
// weights. The default square gives 9 + 8 + 12 = 29 numbers.
void TavrelOcctSurf::definingNumbers(qnvec::Vector<double>& out) const {
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        out.clear();
        const int nu = form_->NbUPoles(), nv = form_->NbVPoles();
        // One flag covers both directions: a form rational in either one has a weight written for
        // each pole.
        const bool rational = form_->IsURational() || form_->IsVRational();
        out.insert(out.end(),
                   {form_->IsUPeriodic() ? 1.0 : 0.0, form_->IsVPeriodic() ? 1.0 : 0.0,
                    static_cast<double>(form_->UDegree()), static_cast<double>(form_->VDegree()),
                    static_cast<double>(nu), static_cast<double>(nv), static_cast<double>(form_->NbUKnots()),
                    static_cast<double>(form_->NbVKnots()), rational ? 1.0 : 0.0});
        putKnots(out, form_->UKnots(), form_->UMultiplicities());
        putKnots(out, form_->VKnots(), form_->VMultiplicities());
        // The v index runs fastest, for poles and weights alike, and setNumbers reads them in the
        // same order.
        for (int i = 1; i <= nu; ++i)
            for (int j = 1; j <= nv; ++j) {
                const gp_Pnt& q = form_->Pole(i, j);
                out.insert(out.end(), {q.X(), q.Y(), q.Z()});
            }
        if (rational)
            for (int i = 1; i <= nu; ++i)
                for (int j = 1; j <= nv; ++j)
                    out.push_back(form_->Weight(i, j));
    });
}

// Follows the curve reader: header, then length, then construction under the guard, with the new
// surface taken as the last step.
void TavrelOcctSurf::setNumbers(const qnvec::Vector<double>& n) {
    if (n.size() < 9 || !finite(n))
        badRecord("A B-spline surface record starts with nine finite numbers");
    const int most = static_cast<int>(std::min<std::size_t>(n.size(), std::numeric_limits<int>::max()));
    const bool uPeriodic = wholeWithin(n[0], 0, 1, "Periodic flag") != 0;
    const bool vPeriodic = wholeWithin(n[1], 0, 1, "Periodic flag") != 0;
    const int uDegree = wholeWithin(n[2], 1, Geom_BSplineSurface::MaxDegree(), "B-spline degree");
    const int vDegree = wholeWithin(n[3], 1, Geom_BSplineSurface::MaxDegree(), "B-spline degree");
    const int nu = wholeWithin(n[4], 2, most, "B-spline pole count");
    const int nv = wholeWithin(n[5], 2, most, "B-spline pole count");
    const int nuk = wholeWithin(n[6], 2, most, "B-spline knot count");
    const int nvk = wholeWithin(n[7], 2, most, "B-spline knot count");
    const bool rational = wholeWithin(n[8], 0, 1, "Rational flag") != 0;
    // Multiplied in double, because two counts that fit an int may not have a product that does:
    // 50000 * 50000 is 2.5e9.
    const double poles = static_cast<double>(nu) * nv;
    const double expected = 9.0 + 2.0 * (nuk + nvk) + 3.0 * poles + (rational ? poles : 0.0);
    // With the length confirmed, the running index at cannot pass the end of the record in the
    // loops below.
    if (static_cast<double>(n.size()) != expected)
        badRecord("B-spline surface counts disagree with the record length");
    guarded(QN_HERE, "Internal_geometry_error", [&] {
        std::size_t at = 9;
        TColStd_Array1OfReal uKnots, vKnots;
        TColStd_Array1OfInteger uMults, vMults;
        // The u block comes before the v block, each with its own degree as the limit for its
        // multiplicities.
        knotsOf(n, at, nuk, uDegree, uKnots, uMults);
        knotsOf(n, at, nvk, vDegree, vKnots, vMults);
        TColgp_Array2OfPnt p(1, nu, 1, nv);
        for (int i = 1; i <= nu; ++i)
            for (int j = 1; j <= nv; ++j, at += 3)
                p(i, j) = gp_Pnt(n[at], n[at + 1], n[at + 2]);
        Handle(Geom_BSplineSurface) form;
        if (rational) {
            TColStd_Array2OfReal w(1, nu, 1, nv);
            for (int i = 1; i <= nu; ++i)
                for (int j = 1; j <= nv; ++j)
                    w(i, j) = n[at++];
            form = new Geom_BSplineSurface(p, w, uKnots, vKnots, uMults, vMults, uDegree, vDegree, uPeriodic,
                                           vPeriodic);
        } else {
            form = new Geom_BSplineSurface(p, uKnots, vKnots, uMults, vMults, uDegree, vDegree, uPeriodic, vPeriodic);
        }
        // The surface read back is its own form, so recorded parameters apply to it directly.
        reparametrized_ = false;
        take(form, form);
    });
}

// ---- The conversion's choice of wrapper

namespace occt {

namespace {

// A periodic wrapper whose range does not hold [t0, t1] (an edge across the curve's start) is
// moved to start at t0, so that the interval lies within the range as on every other manifold;
// t0 and t1 follow by whole periods.
std::shared_ptr<TavrelOcctCurve3> withinItsRange(const std::shared_ptr<TavrelOcctCurve3>& w, double& t0, double& t1) {
    // The slack is relative to the length of the range, so an edge that misses an end by rounding
    // does not cause the curve to be moved.
    const double lo = w->getParMin(0), hi = w->getParMax(0), eps = 1e-12 * (hi - lo);
    if (!w->isPeriodic(0) || (t0 >= lo - eps && t1 <= hi + eps))
        return w;
    std::shared_ptr<TavrelOcctCurve3> moved = w->startingAt(t0);
    // For a periodic form over [0, 10], an edge [18, 23] starts the moved curve at 8. The shift is
    // -10 and the edge becomes [8, 13], inside [8, 18].
    const double shift = moved->getParMin(0) - t0;
    t0 += shift;
    t1 += shift;
    return moved;
}

std::shared_ptr<TavrelOcctCurve3> curveWrapper(const Handle(Geom_Curve)& c, double a, double b, double& t0,
                                               double& t1) {
    // The trims are peeled off just to find the basic type; the wrapper is still built from c
    // itself.
    Handle(Geom_Curve) basis = c;
    while (const Handle(Geom_TrimmedCurve) trimmed = Handle(Geom_TrimmedCurve)::DownCast(basis))
        basis = trimmed->BasisCurve();
    // Null means that no wrapper is made for a line or a circle. t0 and t1 are not set then, so
    // callers must test the result first.
    if (!Handle(Geom_Line)::DownCast(basis).IsNull() || !Handle(Geom_Circle)::DownCast(basis).IsNull())
        return nullptr;
    Handle(Geom_Curve) bounded = c;
    // An unbounded curve, such as a parabola, is cut to the edge's own range, since the wrapper
    // refuses infinite ones. Bounded curves keep their full range.
    if (Precision::IsInfinite(c->FirstParameter()) || Precision::IsInfinite(c->LastParameter()))
        bounded = new Geom_TrimmedCurve(c, a, b);
    auto out = std::make_shared<TavrelOcctCurve3>(bounded);
    t0 = a;
    t1 = b;
    // The handle was kept, so a and b are valid on the wrapper as they stand.
    if (!out->reparametrized())
        return withinItsRange(out, t0, t1);
    // The ends projected onto the B-spline form; a closed edge runs over a whole period.
    const Handle(Geom_BSplineCurve)& form = out->splineForm();
    auto onForm = [&](double t) {
        // The point comes from the original curve and its nearest foot gives the parameter on the
        // form. Without a perpendicular foot there is no parameter to return, hence the check
        // before it is asked for.
        GeomAPI_ProjectPointOnCurve proj(c->Value(t), form);
        if (proj.NbPoints() == 0)
            QN_THROW("Internal_error_geometry_decomposition", "Edge end not on the curve's B-spline form");
        return proj.LowerDistanceParameter();
    };
    t0 = onForm(a);
    if (!form->IsPeriodic()) {
        t1 = onForm(b);
        return out;
    }
    const double period = form->Period();
    t0 = qngeom::getInPeriod(t0, period, form->FirstParameter());
    // The two ends of a full turn are the same point and would project to one parameter, making
    // the edge empty. It is therefore recognised on the original parameters, where its length
    // equals the period.
    const bool closed = c->IsPeriodic() && std::abs(b - a - c->Period()) <= 1e-12 * c->Period();
    // Taking the difference within one period keeps t1 from falling before t0: with period 10, t0
    // = 8 and an end at 3, the difference -5 becomes 5 and t1 is 13.
    t1 = closed ? t0 + period : t0 + qngeom::getInPeriod(onForm(b) - t0, period, 0.0);
    return withinItsRange(out, t0, t1);
}

std::shared_ptr<TavrelOcctSurf> surfaceWrapper(const Handle(Geom_Surface)& s, double u0, double u1, double v0,
                                               double v1) {
    // As for curves, trims are peeled off for the type test alone, and a plane, cylinder, sphere,
    // cone or torus gives null.
    Handle(Geom_Surface) basis = s;
    while (const Handle(Geom_RectangularTrimmedSurface) trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis))
        basis = trimmed->BasisSurface();
    if (!Handle(Geom_Plane)::DownCast(basis).IsNull() || !Handle(Geom_CylindricalSurface)::DownCast(basis).IsNull() ||
        !Handle(Geom_SphericalSurface)::DownCast(basis).IsNull() ||
        !Handle(Geom_ConicalSurface)::DownCast(basis).IsNull() || !Handle(Geom_ToroidalSurface)::DownCast(basis).IsNull())
        return nullptr;
    double a0, a1, b0, b1;
    s->Bounds(a0, a1, b0, b1);
    Handle(Geom_Surface) bounded = s;
    // Just the unbounded directions are cut to the given range. An extruded ellipse is infinite
    // along v alone, so it keeps its full turn in u.
    const bool uOpen = Precision::IsInfinite(a0) || Precision::IsInfinite(a1);
    const bool vOpen = Precision::IsInfinite(b0) || Precision::IsInfinite(b1);
    if (uOpen && vOpen)
        bounded = new Geom_RectangularTrimmedSurface(s, u0, u1, v0, v1);
    else if (uOpen)
        bounded = new Geom_RectangularTrimmedSurface(s, u0, u1, true);
    else if (vOpen)
        bounded = new Geom_RectangularTrimmedSurface(s, v0, v1, false);
    return std::make_shared<TavrelOcctSurf>(bounded);
}

}  // namespace

// Runs curveWrapper under the guard with the error code of the decomposition. A null result is a
// regular answer, not a failure.
std::shared_ptr<TavrelOcctCurve3> wrapCurve(const Handle(Geom_Curve)& c, double a, double b, double& t0,
                                            double& t1) {
    return guarded(QN_HERE, "Internal_error_geometry_decomposition",
                   [&] { return curveWrapper(c, a, b, t0, t1); });
}

// The surface counterpart. It returns no parameters, so a caller that depends on the old ones has
// to ask the wrapper whether it was reparametrized.
std::shared_ptr<TavrelOcctSurf> wrapSurface(const Handle(Geom_Surface)& s, double u0, double u1, double v0,
                                            double v1) {
    return guarded(QN_HERE, "Internal_error_geometry_decomposition",
                   [&] { return surfaceWrapper(s, u0, u1, v0, v1); });
}

}  // namespace occt

}  // namespace qntavrel
