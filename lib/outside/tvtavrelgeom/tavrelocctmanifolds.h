// The kernel's manifolds over an Open CASCADE curve or surface: TavrelOcctCurve3 and
// TavrelOcctSurf, for the geometry of Boolean results that no analytic class of the kernel holds.
// Private to the kernel: no public header includes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>

#include "tavrelmanifolds.h"

namespace qntavrel {

// A bounded space curve over an Open CASCADE handle, evaluated by its D0-D3 (periodic
// parameters moved into the period first). The record is the curve's B-spline form
// (GeomConvert): periodic flag, degree, pole count, knot count, rational flag, the distinct
// knots, their multiplicities, the poles and, when rational, their weights. The handle is the one
// given where its B-spline form has its parameter (B-splines, Bezier curves, parabolas and their
// trims, offset curves, whose form is an approximation), the B-spline form otherwise (ellipses,
// hyperbolas), so that a record read back is the same curve at the same parameters, within
// 1e-9 x (1 + its size) for offsets; the checksum is over the class identifier and the record's
// numbers, so it stays the same when the record is read back. Numbers that Open CASCADE refuses
// throw "Internal_geometry_error" with its failure, memory running out in any method
// "Out_of_memory_geometry_processing" (occt::guarded); the handle given must be bounded (an
// unbounded one throws "Internal_geometry_error"). Any affine transform (it maps the poles of the
// B-spline form). Copies share the handle, which is never changed.
class TVTAVRELGEOM_API TavrelOcctCurve3 : public KernelCurve<3> {
public:
    // The segment from (0, 0, 0) to (1, 0, 0) over [0, 1].
    TavrelOcctCurve3();
    explicit TavrelOcctCurve3(const Handle(Geom_Curve)& curve);

    double getParMin(int) const override { return t0_; }
    double getParMax(int) const override { return t1_; }
    bool isPeriodic() const override { return periodic_; }
    bool isPeriodic(int) const override { return periodic_; }
    double getPeriod(int dir) const override;
    // One projection start guess per pole of the B-spline form (at least 4, at most 256).
    int getResPoints(int) const override;
    // Parameters and derivatives as Open CASCADE's; a non-finite t on a periodic curve throws
    // "Internal_geometry_error".
    void evaluate(double t, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* d1, qnvec::DVec3* d2,
                  qnvec::DVec3* d3) const override;
    // The box of the points over the interval (BndLib's optimal box).
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelOcctCurve3"; }

    // The handle evaluated (the one given, or its B-spline form).
    const Handle(Geom_Curve)& handle() const { return curve_; }
    const Handle(Geom_BSplineCurve)& splineForm() const { return form_; }
    // Whether the handle evaluated is not the one given (its B-spline form has another parameter).
    bool reparametrized() const { return reparametrized_; }
    // On a periodic curve, the same curve over its B-spline form with the origin moved to t
    // shifted by whole periods into the range (a knot inserted there): the parameter is kept,
    // the range becomes [that t, that t + period]. Any other curve (or one whose form is not
    // periodic) is copied unchanged.
    std::shared_ptr<TavrelOcctCurve3> startingAt(double t) const;

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    void take(const Handle(Geom_Curve)& curve, const Handle(Geom_BSplineCurve)& form);

    Handle(Geom_Curve) curve_;
    Handle(Geom_BSplineCurve) form_;
    double t0_ = 0.0, t1_ = 1.0;
    bool periodic_ = false;
    bool reparametrized_ = false;
};

// A bounded surface over an Open CASCADE handle, as TavrelOcctCurve3: evaluated by D0-D2, the
// record the B-spline form (GeomConvert): periodic flags in u and v, degrees, pole counts and
// knot counts in u and v, rational flag, the distinct knots and multiplicities in u, then in v,
// the poles (u outer, v inner) and, when rational, their weights. The handle is the one given where
// its B-spline form has its parameters (B-spline and Bezier surfaces, extrusions of those, offset
// surfaces, approximated), the B-spline form otherwise (surfaces of revolution). A form that
// GeomConvert leaves clamped in a direction where it closes, while the surface is periodic there
// or the form is evaluated in its place (the meridian's direction of a surface of revolution of a
// closed curve), is made periodic there, so that its seams close as the surface's do.
class TVTAVRELGEOM_API TavrelOcctSurf : public KernelSurf {
public:
    // The unit square in z = 0, (u, v) over [0, 1] x [0, 1].
    TavrelOcctSurf();
    explicit TavrelOcctSurf(const Handle(Geom_Surface)& surface);

    double getParMin(int dir) const override { return dir == 0 ? u0_ : v0_; }
    double getParMax(int dir) const override { return dir == 0 ? u1_ : v1_; }
    bool isPeriodic() const override { return periodic_[0] || periodic_[1]; }
    bool isPeriodic(int dir) const override { return periodic_[dir == 0 ? 0 : 1]; }
    double getPeriod(int dir) const override;
    // One projection start guess per pole of the B-spline form in the direction (4 to 64).
    int getResPoints(int dir) const override;
    void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                  qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelOcctSurf"; }

    const Handle(Geom_Surface)& handle() const { return surface_; }
    const Handle(Geom_BSplineSurface)& splineForm() const { return form_; }
    bool reparametrized() const { return reparametrized_; }

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    void take(const Handle(Geom_Surface)& surface, const Handle(Geom_BSplineSurface)& form);

    Handle(Geom_Surface) surface_;
    Handle(Geom_BSplineSurface) form_;
    double u0_ = 0.0, u1_ = 1.0, v0_ = 0.0, v1_ = 1.0;
    bool periodic_[2] = {false, false};
    bool reparametrized_ = false;
};

namespace occt {

// The manifold of a new edge on the curve c over Open CASCADE's [a, b]: a TavrelOcctCurve3 over c
// (trimmed to [a, b] when unbounded), with [t0, t1] the interval in the wrapper's parameter
// (the ends projected when the wrapper holds the B-spline form). Null for lines and circles,
// which have analytic classes. Open CASCADE failures as guarded, with
// "Internal_error_geometry_decomposition", as for wrapSurface.
TVTAVRELGEOM_API std::shared_ptr<TavrelOcctCurve3> wrapCurve(const Handle(Geom_Curve)& c, double a, double b,
                                                             double& t0, double& t1);
// The manifold of a new face on the surface s whose parameters span [u0, u1] x [v0, v1]: a
// TavrelOcctSurf over s (trimmed to the box when unbounded). Null for planes, cylinders, spheres,
// cones and tori (analytic classes). Where the B-spline form has other parameters than s (surfaces
// of revolution, extrusions of ellipses) the wrapper evaluates that form (reparametrized()), and
// the face's box and vertex parameters are to be found on it by projection.
TVTAVRELGEOM_API std::shared_ptr<TavrelOcctSurf> wrapSurface(const Handle(Geom_Surface)& s, double u0, double u1,
                                                             double v0, double v1);

}  // namespace occt

}  // namespace qntavrel
