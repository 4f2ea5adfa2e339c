// The native kernel's manifolds: lines, circles, polylines and clamped B-spline curves in the
// plane and in space, the plane ellipse and the helix, planes, polar planes, cylinders, cones,
// spheres and tori.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "box.h"
#include "dvec.h"
#include "ibsplinecurve.h"
#include "qnvecalloc.h"
#include "tavrelcurve2.h"
#include "tavrelcurve3.h"
#include "tavrelsurf.h"
#include "transform.h"
#include "tvtavrelgeom.h"

// The templates shared by plane and space curves declare the plane's exportDxf2D without
// `override`: it overrides TavrelCurve2's in the 2-D instantiations, while the space curves
// have no such slot (their declaration is never defined). Clang's warning about the missing
// keyword is silenced for those declarations only.
#if defined(__clang__)
#define QNTAVREL_PLANE_OVERRIDE_BEGIN                                                                                  \
    _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Winconsistent-missing-override\"")
#define QNTAVREL_PLANE_OVERRIDE_END _Pragma("clang diagnostic pop")
#else
#define QNTAVREL_PLANE_OVERRIDE_BEGIN
#define QNTAVREL_PLANE_OVERRIDE_END
#endif

namespace qntavrel {

template <int D> struct CurveKind;
template <> struct CurveKind<2> {
    using Base = TavrelCurve2;
    using Geom = GeomCurve2;
    using Point = qnvec::DVec2;
};
template <> struct CurveKind<3> {
    using Base = TavrelCurve3;
    using Geom = GeomCurve3;
    using Point = qnvec::DVec3;
};

// What every kernel curve shares: the record (a version, then the count of the class's defining
// numbers and the numbers), the
// checksum over the class identifier and those numbers, the approximation factor, and the
// kernel slots this kernel does not offer ("Unsupported_operation_on_this_type_of_manifold").
// Record counts are read through the serial streams' checked-count reader; inconsistent
// numbers throw "Internal_geometry_error" and leave the manifold unchanged.
template <int D> class TVTAVRELGEOM_API KernelCurve : public CurveKind<D>::Base {
public:
    using Base = typename CurveKind<D>::Base;
    using Point = typename CurveKind<D>::Point;
    static constexpr int VERSION = 0;

    void kernelReserved1() override;
    void kernelReserved2() override;
    void kernelReserved3() override;
    void kernelReserved4() override;
    void kernelReserved5() override;
    void kernelReserved6() override;
    void kernelReserved7() override;
    void kernelReserved8() override;
    std::shared_ptr<Base> getSplineForm() const override { return nullptr; }
    void setApproxFactor(double factor) override { approxFactor_ = factor; }
    double getApproxFactor() const { return approxFactor_; }

    std::uint64_t calculateCheckSum() const override;
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // The defining numbers in record order (the Open CASCADE conversion reads them).
    void getDefiningNumbers(qnvec::Vector<double>& out) const { definingNumbers(out); }

protected:
    // Every number that defines the manifold, in record order.
    virtual void definingNumbers(qnvec::Vector<double>& out) const = 0;
    // Replaces the defining numbers by those read, validating them.
    virtual void setNumbers(const qnvec::Vector<double>& numbers) = 0;

private:
    double approxFactor_ = 1.0;
};

// The segment origin + t dir, t in [t0, t1]; any affine transform.
template <int D> class TVTAVRELGEOM_API TavrelLine : public KernelCurve<D>, public IStraight {
public:
    using Point = typename KernelCurve<D>::Point;
    TavrelLine();
    TavrelLine(const Point& origin, const Point& dir, double t0, double t1);

    double getParMin(int) const override { return t0_; }
    double getParMax(int) const override { return t1_; }
    bool isLinearlyParametrized() const override { return true; }
    void evaluate(double t, int nDeriv, Point* p, Point* d1, Point* d2, Point* d3) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override;
    bool isUnbounded() const override { return false; }
    // The plane line hands curve(t0) to curve(t1) to the DXF writer's collector (overrides
    // TavrelCurve2::exportDxf2D; defined for the plane only).
    QNTAVREL_PLANE_OVERRIDE_BEGIN
    void exportDxf2D(double t0, double t1, std::ostream& os, DxfWriter& writer, int& handle,
                     const std::string& layer) const;
    QNTAVREL_PLANE_OVERRIDE_END

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    Point origin_;
    Point dir_;
    double t0_ = 0.0;
    double t1_ = 1.0;
};

// The polyline through points[0..n-1] (n >= 2) at strictly increasing parameters: linear
// between neighbouring points, extended linearly beyond both ends. It is closed, and periodic
// with period params[n-1] - params[0], when its first and last points coincide. Any affine
// transform moves the points and keeps the parameters. Record numbers: n, the points, the
// parameters.
template <int D> class TVTAVRELGEOM_API TavrelPolyline : public KernelCurve<D> {
public:
    using Point = typename KernelCurve<D>::Point;
    TavrelPolyline();
    TavrelPolyline(const qnvec::Vector<Point>& points, const qnvec::Vector<double>& params);

    double getParMin(int) const override { return params_.front(); }
    double getParMax(int) const override { return params_.back(); }
    bool isPeriodic() const override { return closed_; }
    bool isPeriodic(int) const override { return closed_; }
    double getPeriod(int dir) const override;
    // One projection start guess per point.
    int getResPoints(int) const override { return static_cast<int>(points_.size()); }
    void evaluate(double t, int nDeriv, Point* p, Point* d1, Point* d2, Point* d3) const override;
    // The nearest point of the segments within the parameter range; chains and bounded jobs
    // go to the Newton projection of the base.
    void curveProjectImpl(const ProjectionData<typename CurveKind<D>::Geom>& d, double* t,
                          double* dist) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override;
    const qnvec::Vector<Point>& points() const { return points_; }
    const qnvec::Vector<double>& params() const { return params_; }
    // The plane polyline hands its pieces from t0 to t1 to the DXF writer's collector, one
    // per segment that [t0, t1] (or [t1, t0]) meets (overrides TavrelCurve2::exportDxf2D;
    // defined for the plane only).
    QNTAVREL_PLANE_OVERRIDE_BEGIN
    void exportDxf2D(double t0, double t1, std::ostream& os, DxfWriter& writer, int& handle,
                     const std::string& layer) const;
    QNTAVREL_PLANE_OVERRIDE_END

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    // The segment k (points k, k + 1) holding t, moved into the period first on a closed one.
    std::size_t segmentOf(double& t) const;

    qnvec::Vector<Point> points_;
    qnvec::Vector<double> params_;
    bool closed_ = false;
};

// center + radius (cos t e1 + sin t e2), e1 and e2 orthonormal, t in [t0, t1]; a full circle
// runs over [0, 2 pi] and is periodic. Similarity transforms only.
template <int D> class TVTAVRELGEOM_API TavrelCircle : public KernelCurve<D> {
public:
    using Point = typename KernelCurve<D>::Point;
    TavrelCircle();
    TavrelCircle(const Point& center, const Point& e1, const Point& e2, double radius, double t0, double t1);
    // The full circle.
    TavrelCircle(const Point& center, const Point& e1, const Point& e2, double radius);

    double getParMin(int) const override { return t0_; }
    double getParMax(int) const override { return t1_; }
    bool isPeriodic() const override { return full_; }
    bool isPeriodic(int) const override { return full_; }
    double getPeriod(int dir) const override;
    void evaluate(double t, int nDeriv, Point* p, Point* d1, Point* d2, Point* d3) const override;
    // The nearest point in closed form: the angle of the point in the circle's plane. Points
    // near the axis, points whose angle lies outside the bounds of the job, unbounded jobs on
    // an arc and chains go to the Newton projection of the base.
    void curveProjectImpl(const ProjectionData<typename CurveKind<D>::Geom>& d, double* t,
                          double* dist) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override;
    // The full circle of the same shape whose parameter range starts at this circle's t: it is
    // at s where this one is at s + t. Only of a full circle ("Unsupported_operation_on_this_type_of_manifold"
    // otherwise).
    std::shared_ptr<TavrelCircle> startingAt(double t) const;
    // The plane circle writes one ARC whose counterclockwise sweep runs over the points of
    // [t0, t1] (or [t1, t0]), a CIRCLE when that spans the period, with the handle given
    // (overrides TavrelCurve2::exportDxf2D; defined for the plane only).
    QNTAVREL_PLANE_OVERRIDE_BEGIN
    void exportDxf2D(double t0, double t1, std::ostream& os, DxfWriter& writer, int& handle,
                     const std::string& layer) const;
    QNTAVREL_PLANE_OVERRIDE_END

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    void check() const;
    // The closed-form answer for pt within [lo, hi]; false where the base must project.
    bool nearest(const Point& pt, double lo, double hi, double& t, double& dist) const;

    Point center_;
    Point e1_;
    Point e2_;
    double radius_ = 1.0;
    double t0_ = 0.0;
    double t1_ = 0.0;
    bool full_ = true;
};

// A clamped B-spline curve of degree 1 to 25 (Open CASCADE's limit), polynomial (no weights) or rational (a positive
// weight per control point), over [knots[degree], knots[nCtrl]]. Another degree throws
// "Unsupported_operation_on_this_type_of_manifold", inconsistent knots, controls or weights
// "Internal_geometry_error". Any affine transform.
template <int D> class TVTAVRELGEOM_API TavrelBSplineCurve : public KernelCurve<D>, public IBSplineCurve {
public:
    using Point = typename KernelCurve<D>::Point;
    using Base = typename KernelCurve<D>::Base;
    static constexpr int maxDegree = 25;
    TavrelBSplineCurve();
    TavrelBSplineCurve(int degree, const qnvec::Vector<double>& knots, const qnvec::Vector<Point>& ctrl,
                       const qnvec::Vector<double>& weights);

    double getParMin(int) const override { return knots_[degree_]; }
    double getParMax(int) const override { return knots_[ctrl_.size()]; }
    // One projection start guess per control point.
    int getResPoints(int) const override { return static_cast<int>(ctrl_.size()); }
    void evaluate(double t, int nDeriv, Point* p, Point* d1, Point* d2, Point* d3) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override;
    // A copy of this curve.
    std::shared_ptr<Base> getSplineForm() const override;

    bool isRational() const override { return !weights_.empty(); }
    int getDegree() const override { return degree_; }
    const qnvec::Vector<double>& getKnots() const override { return knots_; }
    int getNumCtrlPoints() const override { return static_cast<int>(ctrl_.size()); }
    double getCtrlCoord(int j, int k) const override { return ctrl_[j][k]; }
    int getCtrlDim() const override { return D; }
    double getWeight(int j) const override { return weights_.empty() ? 1.0 : weights_[j]; }
    // The plane B-spline writes one SPLINE of [t0, t1] (or [t1, t0]), cut out by knot
    // insertion: flags 8 (planar), plus 4 when rational, with the handle given (overrides
    // TavrelCurve2::exportDxf2D; defined for the plane only).
    QNTAVREL_PLANE_OVERRIDE_BEGIN
    void exportDxf2D(double t0, double t1, std::ostream& os, DxfWriter& writer, int& handle,
                     const std::string& layer) const;
    QNTAVREL_PLANE_OVERRIDE_END

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    static void check(int degree, const qnvec::Vector<double>& knots, const qnvec::Vector<Point>& ctrl,
                      const qnvec::Vector<double>& weights);

    int degree_ = 1;
    qnvec::Vector<double> knots_;
    qnvec::Vector<Point> ctrl_;
    qnvec::Vector<double> weights_;
};

// The plane ellipse center + cos t u + sin t v with conjugate semi-diameters u and v (not
// parallel), t in [t0, t1]; a full ellipse runs over [0, 2 pi] and is periodic. Any affine map
// keeps the parameter. Its spline form is exact: one rational quadratic piece per quarter turn
// at most, the knots at the piece ends in the ellipse's own parameter (the spline's parameter
// equals the angular one only at the knots).
class TVTAVRELGEOM_API TavrelEllipse2 : public KernelCurve<2> {
public:
    TavrelEllipse2();
    TavrelEllipse2(const qnvec::DVec2& center, const qnvec::DVec2& u, const qnvec::DVec2& v, double t0, double t1);
    // The full ellipse.
    TavrelEllipse2(const qnvec::DVec2& center, const qnvec::DVec2& u, const qnvec::DVec2& v);
    double getParMin(int) const override { return t0_; }
    double getParMax(int) const override { return t1_; }
    bool isPeriodic() const override { return full_; }
    bool isPeriodic(int) const override { return full_; }
    double getPeriod(int dir) const override;
    void evaluate(double t, int nDeriv, qnvec::DVec2* p, qnvec::DVec2* d1, qnvec::DVec2* d2,
                  qnvec::DVec2* d3) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelEllipse2"; }
    // The rational quadratic B-spline of the range [t0, t1].
    std::shared_ptr<TavrelCurve2> getSplineForm() const override;
    // The same ellipse over [a, b] (not full).
    std::shared_ptr<TavrelEllipse2> subRange(double a, double b) const;
    // One ELLIPSE of [t0, t1] (or [t1, t0]) with the handle given: the major axis and ratio
    // of the principal axes, the start and end parameters in their frame, the counterclockwise
    // sweep running over the interval's points (the whole turn when it spans the period).
    void exportDxf2D(double t0, double t1, std::ostream& os, DxfWriter& writer, int& handle,
                     const std::string& layer) const override;
    const qnvec::DVec2& center() const { return center_; }
    const qnvec::DVec2& u() const { return u_; }
    const qnvec::DVec2& v() const { return v_; }

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    void check() const;
    qnvec::DVec2 center_;
    qnvec::DVec2 u_{1, 0};
    qnvec::DVec2 v_{0, 1};
    double t0_ = 0.0;
    double t1_ = 6.283185307179586;
    bool full_ = true;
};

// center + radius (cos t e1 + sin t e2) + (pitch t / (2 pi)) axis, e1, e2 and axis orthonormal,
// t in [t0, t1]: a space curve rising by pitch (nonzero, negative for a left-handed turn) per
// turn. Not periodic. Similarity transforms only.
class TVTAVRELGEOM_API TavrelHelix : public KernelCurve<3> {
public:
    TavrelHelix();
    TavrelHelix(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2, const qnvec::DVec3& axis,
                double radius, double pitch, double t0, double t1);
    double getParMin(int) const override { return t0_; }
    double getParMax(int) const override { return t1_; }
    // One projection start guess per quarter turn (at least 2).
    int getResPoints(int) const override;
    void evaluate(double t, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* d1, qnvec::DVec3* d2,
                  qnvec::DVec3* d3) const override;
    // Encloses the points: the range of the circle plus the range of the rise.
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelHelix"; }
    double radius() const { return radius_; }
    double pitch() const { return pitch_; }

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    void check() const;
    qnvec::DVec3 center_;
    qnvec::DVec3 e1_{1.0, 0.0, 0.0};
    qnvec::DVec3 e2_{0.0, 1.0, 0.0};
    qnvec::DVec3 axis_{0.0, 0.0, 1.0};
    double radius_ = 1.0;
    double pitch_ = 1.0;
    double t0_ = 0.0;
    double t1_ = 6.283185307179586;
};

using TavrelLine2 = TavrelLine<2>;
using TavrelLine3 = TavrelLine<3>;
using TavrelCircle2 = TavrelCircle<2>;
using TavrelCircle3 = TavrelCircle<3>;
using TavrelBSplineCurve2 = TavrelBSplineCurve<2>;
using TavrelBSplineCurve3 = TavrelBSplineCurve<3>;
using TavrelPolyline2 = TavrelPolyline<2>;
using TavrelPolyline3 = TavrelPolyline<3>;

// What every kernel surface shares, as KernelCurve.
class TVTAVRELGEOM_API KernelSurf : public TavrelSurf {
public:
    static constexpr int VERSION = 0;

    std::shared_ptr<TavrelSurf> getSplineForm() const override { return nullptr; }
    void setApproxFactor(double factor) override { approxFactor_ = factor; }
    double getApproxFactor() const { return approxFactor_; }
    void kernelReserved1() override;
    void kernelReserved2() override;
    void kernelReserved3() override;
    void kernelReserved4() override;
    void kernelReserved5() override;
    void kernelReserved6() override;
    void kernelReserved7() override;

    std::uint64_t calculateCheckSum() const override;
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // The defining numbers in record order (the Open CASCADE conversion reads them).
    void getDefiningNumbers(qnvec::Vector<double>& out) const { definingNumbers(out); }

protected:
    virtual void definingNumbers(qnvec::Vector<double>& out) const = 0;
    // Replaces the defining numbers by those read (same count), validating them.
    virtual void setNumbers(const qnvec::Vector<double>& numbers) = 0;

private:
    double approxFactor_ = 1.0;
};

// origin + u du + v dv over [u0, u1] x [v0, v1]; any affine transform.
class TVTAVRELGEOM_API TavrelPlane : public KernelSurf {
public:
    TavrelPlane();
    TavrelPlane(const qnvec::DVec3& origin, const qnvec::DVec3& du, const qnvec::DVec3& dv, double u0, double u1,
                double v0, double v1);

    double getParMin(int dir) const override { return dir == 0 ? u0_ : v0_; }
    double getParMax(int dir) const override { return dir == 0 ? u1_ : v1_; }
    bool isLinearlyParametrized() const override { return true; }
    void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                  qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelPlane"; }
    // The iso-parameter curve: dir 0 the curve u = t running along v, dir 1 the curve v = t
    // running along u, with the surface's other parameter as its own over the surface's range
    // in that direction: a TavrelLine3, or a TavrelCircle3 (the full circle where that direction
    // is periodic). tol is not read. Another dir, a t that is not finite, and a curve that
    // collapses to a point (a sphere's pole, a cone's apex, a polar plane's center: a radius
    // within 1e-12 of the surface's size) throw "Internal_geometry_error". The same for the
    // cylinder, sphere, polar plane, cone and torus below.
    void getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double tol) const override;

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    qnvec::DVec3 origin_;
    qnvec::DVec3 du_{1.0, 0.0, 0.0};
    qnvec::DVec3 dv_{0.0, 1.0, 0.0};
    double u0_ = 0.0, u1_ = 1.0, v0_ = 0.0, v1_ = 1.0;
};

// center + radius (cos a e1 + sin a e2) + h axis, with the angle a along u and the height h
// along v (axisAlongV) or the reverse; a full angle range [0, 2 pi] is periodic. Similarity
// transforms only.
class TVTAVRELGEOM_API TavrelCylinder : public KernelSurf {
public:
    TavrelCylinder();
    TavrelCylinder(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2,
                   const qnvec::DVec3& axis, double radius, double a0, double a1, double h0, double h1,
                   bool axisAlongV);

    double getParMin(int dir) const override { return dir == angleDir() ? a0_ : h0_; }
    double getParMax(int dir) const override { return dir == angleDir() ? a1_ : h1_; }
    bool isPeriodic() const override { return full_; }
    bool isPeriodic(int dir) const override { return full_ && dir == angleDir(); }
    double getPeriod(int dir) const override;
    void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                  qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override;
    void surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelCylinder"; }
    void getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double tol) const override;

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    int angleDir() const { return axisAlongV_ ? 0 : 1; }
    void check() const;
    // The closed-form answer for pt within [lo, hi]; false where the base must project.
    bool nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi, qnvec::DVec2& uv,
                 double& dist) const;

    qnvec::DVec3 center_;
    qnvec::DVec3 e1_{1.0, 0.0, 0.0};
    qnvec::DVec3 e2_{0.0, 1.0, 0.0};
    qnvec::DVec3 axis_{0.0, 0.0, 1.0};
    double radius_ = 1.0;
    double a0_ = 0.0, a1_ = 0.0, h0_ = 0.0, h1_ = 1.0;
    bool axisAlongV_ = true;
    bool full_ = true;
};

// center + radius (cos v (cos u e1 + sin u e2) + sin v e3): longitude u, latitude v within
// [-pi/2, pi/2]; a full longitude range [0, 2 pi] is periodic. Similarity transforms only.
class TVTAVRELGEOM_API TavrelSphere : public KernelSurf {
public:
    TavrelSphere();
    TavrelSphere(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2, const qnvec::DVec3& e3,
                 double radius, double u0, double u1, double v0, double v1);

    double getParMin(int dir) const override { return dir == 0 ? u0_ : v0_; }
    double getParMax(int dir) const override { return dir == 0 ? u1_ : v1_; }
    bool isPeriodic() const override { return full_; }
    bool isPeriodic(int dir) const override { return full_ && dir == 0; }
    double getPeriod(int dir) const override;
    void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                  qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override;
    // The nearest point in closed form: longitude and latitude of the point seen from the
    // center, latitudes within [-pi/2, pi/2]. Points near the axis, points whose parameters lie
    // outside the bounds of the job, unbounded jobs on a part of the sphere and chains go to
    // the Newton projection of the base.
    void surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelSphere"; }
    void getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double tol) const override;

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    void check() const;
    // The closed-form answer for pt within [lo, hi]; false where the base must project.
    bool nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi, qnvec::DVec2& uv,
                 double& dist) const;

    qnvec::DVec3 center_;
    qnvec::DVec3 e1_{1.0, 0.0, 0.0};
    qnvec::DVec3 e2_{0.0, 1.0, 0.0};
    qnvec::DVec3 e3_{0.0, 0.0, 1.0};
    double radius_ = 1.0;
    double u0_ = 0.0, u1_ = 0.0, v0_ = 0.0, v1_ = 0.0;
    bool full_ = true;
};

// center + v (cos u e1 + sin u e2), e1 and e2 orthogonal of one length k: a plane in polar
// parameters, the angle u and v >= 0 the radius over k, so that the side v = 0 collapses to the
// center. Its normal Su x Sv is -v (e1 x e2). A full angle range [0, 2 pi] is periodic.
// Similarity transforms only; they map e1 and e2 and keep the parameters of every point, so k
// is 1 until one scales the plane.
class TVTAVRELGEOM_API TavrelPolarPlane : public KernelSurf {
public:
    TavrelPolarPlane();
    TavrelPolarPlane(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2, double u0, double u1,
                     double v0, double v1);

    double getParMin(int dir) const override { return dir == 0 ? u0_ : v0_; }
    double getParMax(int dir) const override { return dir == 0 ? u1_ : v1_; }
    bool isPeriodic() const override { return full_; }
    bool isPeriodic(int dir) const override { return full_ && dir == 0; }
    double getPeriod(int dir) const override;
    void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                  qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override;
    // The nearest point in closed form: the angle and radius of the point's foot in the plane,
    // the center (at the job's lower angle) for points on the normal through it. Points whose
    // parameters lie outside the bounds of the job, unbounded jobs on a part of the plane and
    // chains go to the Newton projection of the base.
    void surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelPolarPlane"; }
    void getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double tol) const override;

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    void check() const;

    bool nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi, qnvec::DVec2& uv,
                 double& dist) const;

    qnvec::DVec3 center_;
    qnvec::DVec3 e1_{1.0, 0.0, 0.0};
    qnvec::DVec3 e2_{0.0, 1.0, 0.0};
    double u0_ = 0.0, u1_ = 6.283185307179586, v0_ = 0.0, v1_ = 1.0;
    bool full_ = true;
};

// apex + v (sin a (cos u e1 + sin u e2) + cos a axis), e1, e2 and axis orthogonal of one
// length k, the half angle a in (0, pi/2): u the angle about the axis, v >= 0 the distance from
// the apex along the generator over k, so that the side v = 0 collapses to the apex. Its normal
// Su x Sv points away from the axis for a right-handed frame. A full angle range [0, 2 pi] is
// periodic. Similarity transforms only; they map the frame and keep the parameters of every
// point, so k is 1 until one scales the cone.
class TVTAVRELGEOM_API TavrelCone : public KernelSurf {
public:
    TavrelCone();
    TavrelCone(const qnvec::DVec3& apex, const qnvec::DVec3& e1, const qnvec::DVec3& e2, const qnvec::DVec3& axis,
               double halfAngle, double u0, double u1, double v0, double v1);

    double getParMin(int dir) const override { return dir == 0 ? u0_ : v0_; }
    double getParMax(int dir) const override { return dir == 0 ? u1_ : v1_; }
    bool isPeriodic() const override { return full_; }
    bool isPeriodic(int dir) const override { return full_ && dir == 0; }
    double getPeriod(int dir) const override;
    void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                  qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override;
    // The nearest point in closed form: on the generator at the point's angle about the axis,
    // at the distance of the point's foot from the apex, or the apex where that distance would
    // be negative; points on the axis take the job's lower angle. Points whose parameters lie
    // outside the bounds of the job, unbounded jobs on a part of the cone and chains go to the
    // Newton projection of the base.
    void surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelCone"; }
    void getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double tol) const override;
    const qnvec::DVec3& apex() const { return apex_; }
    const qnvec::DVec3& axis() const { return axis_; }
    double halfAngle() const { return halfAngle_; }

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    void check() const;

    bool nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi, qnvec::DVec2& uv,
                 double& dist) const;

    qnvec::DVec3 apex_;
    qnvec::DVec3 e1_{1.0, 0.0, 0.0};
    qnvec::DVec3 e2_{0.0, 1.0, 0.0};
    qnvec::DVec3 axis_{0.0, 0.0, 1.0};
    double halfAngle_ = 0.7853981633974483;
    double u0_ = 0.0, u1_ = 6.283185307179586, v0_ = 0.0, v1_ = 1.0;
    bool full_ = true;
};

// center + (R + r cos v)(cos u e1 + sin u e2) + r sin v axis, e1, e2 and axis orthonormal,
// R > r > 0: u the angle about the axis, v the angle about the tube. A patch or the whole
// torus; each full angle range [0, 2 pi] is periodic in its direction. Similarity transforms
// only.
class TVTAVRELGEOM_API TavrelTorus : public KernelSurf {
public:
    TavrelTorus();
    TavrelTorus(const qnvec::DVec3& center, const qnvec::DVec3& e1, const qnvec::DVec3& e2, const qnvec::DVec3& axis,
                double majorRadius, double minorRadius, double u0, double u1, double v0, double v1);

    double getParMin(int dir) const override { return dir == 0 ? u0_ : v0_; }
    double getParMax(int dir) const override { return dir == 0 ? u1_ : v1_; }
    bool isPeriodic() const override { return fullU_ || fullV_; }
    bool isPeriodic(int dir) const override { return dir == 0 ? fullU_ : fullV_; }
    double getPeriod(int dir) const override;
    // Four projection start guesses per direction.
    int getResPoints(int) const override { return 4; }
    void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                  qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override;
    // The nearest point in closed form: the point's angle about the axis and its angle about
    // the tube's center circle. Points on the axis or on the center circle, points whose
    // parameters lie outside the bounds of the job, unbounded jobs on a patch and chains go to
    // the Newton projection of the base.
    void surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const override;
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelTorus"; }
    void getIsoCurve(int dir, double t, std::shared_ptr<TavrelCurve3>& out, double tol) const override;
    double majorRadius() const { return major_; }
    double minorRadius() const { return minor_; }

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    void check() const;

    bool nearest(const qnvec::DVec3& pt, const qnvec::DVec2& lo, const qnvec::DVec2& hi, qnvec::DVec2& uv,
                 double& dist) const;

    qnvec::DVec3 center_;
    qnvec::DVec3 e1_{1.0, 0.0, 0.0};
    qnvec::DVec3 e2_{0.0, 1.0, 0.0};
    qnvec::DVec3 axis_{0.0, 0.0, 1.0};
    double major_ = 2.0, minor_ = 1.0;
    double u0_ = 0.0, u1_ = 6.283185307179586, v0_ = 0.0, v1_ = 6.283185307179586;
    bool fullU_ = true, fullV_ = true;
};

// The plane curves' DXF export (tavreldxfexport.cpp).
template <>
void TavrelLine<2>::exportDxf2D(double, double, std::ostream&, DxfWriter&, int&, const std::string&) const;
template <>
void TavrelPolyline<2>::exportDxf2D(double, double, std::ostream&, DxfWriter&, int&, const std::string&) const;
template <>
void TavrelCircle<2>::exportDxf2D(double, double, std::ostream&, DxfWriter&, int&, const std::string&) const;
template <>
void TavrelBSplineCurve<2>::exportDxf2D(double, double, std::ostream&, DxfWriter&, int&, const std::string&) const;

extern template class KernelCurve<2>;
extern template class KernelCurve<3>;
extern template class TavrelLine<2>;
extern template class TavrelLine<3>;
extern template class TavrelCircle<2>;
extern template class TavrelCircle<3>;
extern template class TavrelBSplineCurve<2>;
extern template class TavrelBSplineCurve<3>;
extern template class TavrelPolyline<2>;
extern template class TavrelPolyline<3>;

} // namespace qntavrel
