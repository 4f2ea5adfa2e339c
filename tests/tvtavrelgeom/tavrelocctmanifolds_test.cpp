// Tests of the manifolds over Open CASCADE handles: evaluation against the handles, boxes against
// dense samples, transforms, and the records of their B-spline forms in both stream kinds.
#include "tavrelocctmanifolds.h"

#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <BRep_Tool.hxx>

#include "kerneltestutil.h"
#include "occtbooleans.h"
#include "occttablecompare.h"
#include "prop.h"
#include "serialstream.h"
#include "tavrel3part.h"
#include "transform.h"
#include "tvtavrelgeom.h"

namespace {

using kerneltest::keyOf;
using qntavrel::TavrelOcctCurve3;
using qntavrel::TavrelOcctSurf;
using qnvec::DVec2;
using qnvec::DVec3;

// The two overloads let points and derivative vectors of Open CASCADE be compared with ours in the
// same way.
DVec3 ours(const gp_Pnt& p) { return DVec3(p.X(), p.Y(), p.Z()); }
DVec3 ours(const gp_Vec& p) { return DVec3(p.X(), p.Y(), p.Z()); }

// The multiplicities must add up to poles + degree + 1, here 6 + 1 + 1 + 6 = 14 = 8 + 5 + 1. The
// value 6 at both ends clamps the curve to its first and last pole, and the inner knots of
// multiplicity 1 keep it four times continuously differentiable, so the third derivatives compared
// below exist everywhere.
Handle(Geom_BSplineCurve) quinticSpline() {
    TColgp_Array1OfPnt poles(1, 8);
    for (int i = 1; i <= 8; ++i) poles(i) = gp_Pnt(i, std::sin(i), 0.3 * i * i - 2);
    TColStd_Array1OfReal knots(1, 4);
    TColStd_Array1OfInteger mults(1, 4);
    knots(1) = 0, knots(2) = 0.4, knots(3) = 1.1, knots(4) = 2;
    mults(1) = mults(4) = 6, mults(2) = mults(3) = 1;
    return new Geom_BSplineCurve(poles, knots, mults, 5);
}

// For a periodic spline the last knot repeats the first, so the multiplicities without the last
// one give the number of poles: 6 for 7 simple knots. The range is 0 to 3, and the weights 1.2,
// 1.4, 1 repeat, so the curve is truly rational.
Handle(Geom_BSplineCurve) periodicRationalSpline() {
    TColgp_Array1OfPnt poles(1, 6);
    TColStd_Array1OfReal weights(1, 6), knots(1, 7);
    TColStd_Array1OfInteger mults(1, 7);
    for (int i = 1; i <= 6; ++i) {
        poles(i) = gp_Pnt(2 * std::cos(i), std::sin(i), 0.1 * i);
        weights(i) = 1 + 0.2 * (i % 3);
    }
    for (int i = 1; i <= 7; ++i) knots(i) = 0.5 * (i - 1), mults(i) = 1;
    return new Geom_BSplineCurve(poles, weights, knots, mults, 2, true);
}

// The two directions are already perpendicular, as 0.2 * 1 + 0.3 * 0 - 1 * 0.2 = 0, so the frame
// keeps the x direction as given, and its main and x directions are not coordinate axes.
gp_Ax2 tilted() { return gp_Ax2(gp_Pnt(1, -2, 0.5), gp_Dir(0.2, 0.3, 1), gp_Dir(1, 0, -0.2)); }

// The flags state what the wrapper must report: whether its parameter differs from the handle's
// own, and whether it is periodic.
struct CurveCase {
    const char* name;
    Handle(Geom_Curve) curve;
    bool reparametrized;
    bool periodic;
};

// A parabola is quadratic in its own parameter, so a B-spline can keep that parameter. The
// hyperbola and the ellipse use hyperbolic and circular functions, which no rational B-spline
// reproduces exactly, so their forms need another parameter and are marked as reparametrized.
std::vector<CurveCase> curveCases() {
    TColgp_Array1OfPnt bezier(1, 5);
    // The product i * i % 3 is taken in integers, so the y values are 1, 1, 0, 1, 1.
    for (int i = 1; i <= 5; ++i) bezier(i) = gp_Pnt(i, i * i % 3, -i);
    return {
        {"quintic B-spline", quinticSpline(), false, false},
        {"periodic rational B-spline", periodicRationalSpline(), false, true},
        {"Bezier curve", new Geom_BezierCurve(bezier), false, false},
        {"parabola arc", new Geom_TrimmedCurve(new Geom_Parabola(tilted(), 0.5), -1, 2), false, false},
        {"hyperbola arc", new Geom_TrimmedCurve(new Geom_Hyperbola(tilted(), 2, 1), -1, 1.5), true, false},
        {"ellipse", new Geom_Ellipse(tilted(), 3, 1), true, true},
        {"offset of a B-spline", new Geom_OffsetCurve(quinticSpline(), 0.1, gp_Dir(0.1, 1, 0.2)), false, false},
    };
}

struct SurfCase {
    const char* name;
    Handle(Geom_Surface) surface;
    bool reparametrized;
};

// The B-spline surface has 4 by 3 poles of degrees 3 and 2, so each direction is a single clamped
// span: 4 + 4 = 4 + 3 + 1 in u and 3 + 3 = 3 + 2 + 1 in v. Its ranges differ, 0 to 2 and -1 to 1,
// so exchanged directions would show.
std::vector<SurfCase> surfCases() {
    TColgp_Array2OfPnt poles(1, 4, 1, 3);
    TColStd_Array2OfReal weights(1, 4, 1, 3);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 3; ++j) {
            poles(i, j) = gp_Pnt(i, j, std::sin(i + 2 * j));
            weights(i, j) = 1 + 0.1 * ((i + j) % 3);
        }
    TColStd_Array1OfReal uk(1, 2), vk(1, 2);
    TColStd_Array1OfInteger um(1, 2), vm(1, 2);
    uk(1) = 0, uk(2) = 2, vk(1) = -1, vk(2) = 1;
    um(1) = um(2) = 4, vm(1) = vm(2) = 3;
    TColgp_Array2OfPnt bezier(1, 3, 1, 3);
    // The heights (i - 2) * (j - 2) make a saddle, so the mixed derivative is not zero.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) bezier(i, j) = gp_Pnt(i, j, (i - 2) * (j - 2));
    // An extrusion has no end along its direction, so the list below wraps it only after trimming
    // that direction to -1 to 2; the untrimmed kind is kept for the test of refusals.
    const Handle(Geom_Surface) extrusion = new Geom_SurfaceOfLinearExtrusion(quinticSpline(), gp_Dir(0.3, 1, 0.2));
    // The poles of the profile have y = sin(i), never below -1, so the curve stays clear of the
    // axis at y = -3. The turn is measured by an angle, hence the surface is marked as
    // reparametrized.
    const Handle(Geom_Surface) revolution =
        new Geom_SurfaceOfRevolution(quinticSpline(), gp_Ax1(gp_Pnt(0, -3, 0), gp_Dir(1, 0, 0)));
    return {
        {"rational B-spline surface", new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, 3, 2), false},
        {"Bezier surface", new Geom_BezierSurface(bezier), false},
        {"extrusion", new Geom_RectangularTrimmedSurface(extrusion, -1.0, 2.0, false), false},
        {"revolution", revolution, true},
        {"offset of a B-spline surface", new Geom_OffsetSurface(new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, 3, 2), 0.1), false},
    };
}

// Curves that keep the handle's parameter are compared with it derivative by derivative; for the
// others only the position can be compared, since their derivatives belong to another parameter.
TEST(TavrelOcctManifolds, CurvesEvaluateAsTheirHandles) {
    for (const CurveCase& c : curveCases()) {
        SCOPED_TRACE(c.name);
        const TavrelOcctCurve3 w(c.curve);
        EXPECT_EQ(w.reparametrized(), c.reparametrized);
        EXPECT_EQ(w.isPeriodic(), c.periodic);
        const double a = w.getParMin(0), b = w.getParMax(0);
        // A kept parameter means exactly the same range, so these comparisons allow no tolerance.
        if (!c.reparametrized) {
            EXPECT_EQ(a, c.curve->FirstParameter());
            EXPECT_EQ(b, c.curve->LastParameter());
        }
        for (int i = 0; i <= 6; ++i) {
            const double t = a + (b - a) * i / 6;
            DVec3 p, d1, d2, d3;
            w.curveEval3(t, p, d1, d2, d3);
            if (c.reparametrized) {
                // A point of the original curve, at the B-spline form's own parameter.
                GeomAPI_ProjectPointOnCurve proj(gp_Pnt(p.x, p.y, p.z), c.curve);
                // The projection may find no foot, and LowerDistance needs at least one, so the
                // test stops here instead of asking for it.
                ASSERT_GT(proj.NbPoints(), 0);
                EXPECT_LT(proj.LowerDistance(), 1e-9);
                continue;
            }
            gp_Pnt q;
            gp_Vec v1, v2, v3;
            c.curve->D3(t, q, v1, v2, v3);
            // The tolerance grows with the size of the value but has a floor of 1e-12, so it also
            // works where a derivative is zero.
            EXPECT_LT((p - ours(q)).norm(), 1e-12 * (1 + ours(q).norm()));
            EXPECT_LT((d1 - ours(v1)).norm(), 1e-12 * (1 + ours(v1).norm()));
            EXPECT_LT((d2 - ours(v2)).norm(), 1e-12 * (1 + ours(v2).norm()));
            EXPECT_LT((d3 - ours(v3)).norm(), 1e-12 * (1 + ours(v3).norm()));
        }
        if (c.periodic) {
            // Far turns give the same point.
            DVec3 p, q;
            w.curveEval0(a + 0.3, p);
            // The parameter lies 1000 periods below the range and must be brought back into it.
            // The subtraction of such a large number costs digits, so the bound is 1e-9 and not
            // 1e-12.
            w.curveEval0(a + 0.3 - 1000 * w.getPeriod(0), q);
            EXPECT_LT((p - q).norm(), 1e-9);
        }
        DVec3 p;
        // A NaN lies in no knot span, so it must be refused with an exception before an evaluation
        // could return a meaningless point.
        EXPECT_EQ(keyOf([&] { w.curveEval0(NAN, p); }), "Internal_geometry_error@tavrelocctmanifolds");
    }
}

TEST(TavrelOcctManifolds, SurfacesEvaluateAsTheirHandles) {
    for (const SurfCase& c : surfCases()) {
        SCOPED_TRACE(c.name);
        const TavrelOcctSurf w(c.surface);
        EXPECT_EQ(w.reparametrized(), c.reparametrized);
        const double u0 = w.getParMin(0), u1 = w.getParMax(0), v0 = w.getParMin(1), v1 = w.getParMax(1);
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                // The 5 by 5 grid includes the borders of both ranges, where the end knots lie.
                const DVec2 uv(u0 + (u1 - u0) * i / 4, v0 + (v1 - v0) * j / 4);
                DVec3 p, su, sv, suu, suv, svv;
                w.surfEval2(uv, p, su, sv, suu, suv, svv);
                if (c.reparametrized) {
                    GeomAPI_ProjectPointOnSurf proj(gp_Pnt(p.x, p.y, p.z), c.surface);
                    ASSERT_GT(proj.NbPoints(), 0);
                    EXPECT_LT(proj.LowerDistance(), 1e-9);
                    continue;
                }
                gp_Pnt q;
                gp_Vec du, dv, duu, dvv, duv;
                // The handle returns the mixed derivative last, after duu and dvv, while surfEval2
                // returns it between suu and svv. The names must follow each call's own order or
                // the comparisons below would mix them up.
                c.surface->D2(uv.x, uv.y, q, du, dv, duu, dvv, duv);
                // One tolerance serves the point and the derivatives, scaled by the point and the
                // two pure second derivatives.
                const double s = 1e-12 * (1 + ours(q).norm() + ours(duu).norm() + ours(dvv).norm());
                EXPECT_LT((p - ours(q)).norm(), s);
                EXPECT_LT((su - ours(du)).norm(), s);
                EXPECT_LT((sv - ours(dv)).norm(), s);
                EXPECT_LT((suu - ours(duu)).norm(), s);
                EXPECT_LT((suv - ours(duv)).norm(), s);
                EXPECT_LT((svv - ours(dvv)).norm(), s);
            }
    }
    // Unbounded handles are refused.
    EXPECT_EQ(keyOf([] { TavrelOcctSurf(new Geom_SurfaceOfLinearExtrusion(quinticSpline(), gp_Dir(0, 0, 1))); }),
              "Internal_geometry_error@tavrelocctmanifolds");
    // An untrimmed parabola runs without end in both directions; curveCases() has it only as an
    // arc from -1 to 2.
    EXPECT_EQ(keyOf([] { TavrelOcctCurve3(new Geom_Parabola(tilted(), 1)); }), "Internal_geometry_error@tavrelocctmanifolds");
}

// Boxes over parameter intervals hold every sample and exceed them by little.
TEST(TavrelOcctManifolds, BoxesHoldTheirPoints) {
    // The box must contain the samples up to rounding, and may exceed them by about a thousandth
    // of the extent. For an extent of 2 that is 2e-3 plus 3e-6 on each side, which leaves room for
    // extremes between two samples.
    auto expectTight = [](const qngeom::Box& box, const std::vector<DVec3>& points) {
        // This assertion leaves only the lambda, so the caller goes on to its next box.
        ASSERT_FALSE(box.isEmpty());
        for (int k = 0; k < 3; ++k) {
            double lo = INFINITY, hi = -INFINITY;
            for (const DVec3& p : points) lo = std::min(lo, p[k]), hi = std::max(hi, p[k]);
            const double slack = 1e-6 * (1 + hi - lo);
            EXPECT_LE(box.getMinCoord(k), lo + 1e-12) << k;
            EXPECT_GE(box.getMaxCoord(k), hi - 1e-12) << k;
            EXPECT_GT(box.getMinCoord(k), lo - slack - (hi - lo) * 1e-3) << k;
            EXPECT_LT(box.getMaxCoord(k), hi + slack + (hi - lo) * 1e-3) << k;
        }
    };
    for (const CurveCase& c : curveCases()) {
        SCOPED_TRACE(c.name);
        const TavrelOcctCurve3 w(c.curve);
        // The interval from 0.2 to 0.7 of the range leaves out both ends, so a box of the whole
        // curve would be too large wherever the remaining parts reach further.
        const double a = w.getParMin(0), b = w.getParMax(0);
        // A part of the range, and for periodic curves the same part a thousand turns away.
        const double s = a + 0.2 * (b - a), e = a + 0.7 * (b - a);
        std::vector<DVec3> points;
        for (int i = 0; i <= 2000; ++i) {
            DVec3 p;
            w.curveEval0(s + (e - s) * i / 2000, p);
            points.push_back(p);
        }
        expectTight(*w.getCoordBoxFromParBox(qngeom::Box(s, e)), points);
        if (c.periodic) {
            const double far = 1000 * w.getPeriod(0);
            // The shifted interval covers the same points, so it is compared with the samples
            // already taken.
            expectTight(*w.getCoordBoxFromParBox(qngeom::Box(s + far, e + far)),
                        points);
        }
        // An empty interval holds no points and must give an empty box, not that of the whole
        // curve.
        EXPECT_TRUE(w.getCoordBoxFromParBox(qngeom::Box())->isEmpty());
    }
    for (const SurfCase& c : surfCases()) {
        SCOPED_TRACE(c.name);
        const TavrelOcctSurf w(c.surface);
        const double u0 = w.getParMin(0), u1 = w.getParMax(0), v0 = w.getParMin(1), v1 = w.getParMax(1);
        // The intervals differ in the two directions, 0.1 to 0.8 in u and 0.3 to 0.9 in v, so a
        // mix-up of them changes the box. For the revolution this is less than a full turn.
        const DVec2 lo(u0 + 0.1 * (u1 - u0), v0 + 0.3 * (v1 - v0)), hi(u0 + 0.8 * (u1 - u0), v0 + 0.9 * (v1 - v0));
        std::vector<DVec3> points;
        for (int i = 0; i <= 100; ++i)
            for (int j = 0; j <= 100; ++j) {
                DVec3 p;
                w.surfEval0(DVec2(lo.x + (hi.x - lo.x) * i / 100, lo.y + (hi.y - lo.y) * j / 100), p);
                points.push_back(p);
            }
        expectTight(*w.getCoordBoxFromParBox(qngeom::Box(lo, hi)), points);
    }
}

// Affine maps (here with shear and unequal scales) move every point as the map does.
TEST(TavrelOcctManifolds, AffineTransformsMoveThePoints) {
    Array<double, 2> A(3, 3), t(3, 1);
    for (int i = 0; i < 3; ++i) {
        t(i, 0) = 0;
        for (int j = 0; j < 3; ++j) A(i, j) = 0;
    }
    // The matrix is triangular with determinant 2 * 0.7 * -1.5 = -2.1, so the map also mirrors.
    // Curves such as the ellipse must come out right although the map does not keep angles or
    // lengths.
    A(0, 0) = 2, A(0, 1) = 0.5, A(1, 1) = 0.7, A(2, 2) = -1.5, A(1, 2) = 0.3;
    t(0, 0) = 1, t(1, 0) = -2, t(2, 0) = 4;
    const qngeom::Transform map(A, t, false);
    for (const CurveCase& c : curveCases()) {
        SCOPED_TRACE(c.name);
        const TavrelOcctCurve3 w(c.curve);
        // The copy is made before the transform, so w remains as the reference to compare with.
        TavrelOcctCurve3 moved = w;
        moved.transform(map);
        // The transform must not touch the parameter range, since the points are compared at equal
        // parameters. This also makes the check work for reparametrized curves without any
        // projection.
        EXPECT_EQ(moved.getParMin(0), w.getParMin(0));
        EXPECT_EQ(moved.getParMax(0), w.getParMax(0));
        for (int i = 0; i <= 8; ++i) {
            const double s = w.getParMin(0) + (w.getParMax(0) - w.getParMin(0)) * i / 8;
            DVec3 p, q;
            w.curveEval0(s, p);
            moved.curveEval0(s, q);
            // Here the point of the unmoved curve is mapped and then compared with the point
            // evaluated on the moved curve.
            map.transformPoint(p);
            EXPECT_LT((p - q).norm(), 1e-9 * (1 + p.norm()));
        }
        // Copies share the handle; the transform gave the moved copy a handle of its own.
        EXPECT_EQ(w.handle(), TavrelOcctCurve3(w).handle());
        EXPECT_NE(w.handle(), moved.handle());
    }
    for (const SurfCase& c : surfCases()) {
        SCOPED_TRACE(c.name);
        const TavrelOcctSurf w(c.surface);
        TavrelOcctSurf moved = w;
        moved.transform(map);
        // One point at 70 percent of u and 40 percent of v stands for the surface; it is off the
        // middle, so exchanged directions would not agree by symmetry.
        const DVec2 uv(0.3 * w.getParMin(0) + 0.7 * w.getParMax(0), 0.6 * w.getParMin(1) + 0.4 * w.getParMax(1));
        DVec3 p, q;
        w.surfEval0(uv, p);
        moved.surfEval0(uv, q);
        map.transformPoint(p);
        EXPECT_LT((p - q).norm(), 1e-9 * (1 + p.norm()));
    }
    TavrelOcctCurve3 w;
    // A transform that does not fit is reported by a key of its own, different from the general
    // geometry error of the other refusals in these tests.
    EXPECT_EQ(keyOf([&] { w.transform(qngeom::Transform(2)); }), "Bad_transformation_inputs@tavrelocctmanifolds");
}

// The cast to a reference throws if the object is not a manifold, so no null check is needed.
std::uint64_t checksumOf(const qnbase::Serializable& s) { return dynamic_cast<const GeomMfd&>(s).calculateCheckSum(); }

// These bytes are the complete record that deserializePolymorphic reads to find the class itself.
// The malformed records further down instead go to deserializeRaw of an object whose class is
// already chosen.
SerialByteVector recordOf(const qnbase::Serializable& s) {
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    s.serialize(os, prop);
    return bytes;
}

// Besides the filled cases the list has a default-constructed wrapper of each class, so records of
// empty manifolds have to survive the round trip too.
std::vector<std::shared_ptr<qnbase::Serializable>> wrappers() {
    std::vector<std::shared_ptr<qnbase::Serializable>> out;
    for (const CurveCase& c : curveCases()) out.push_back(std::make_shared<TavrelOcctCurve3>(c.curve));
    for (const SurfCase& c : surfCases()) out.push_back(std::make_shared<TavrelOcctSurf>(c.surface));
    out.push_back(std::make_shared<TavrelOcctCurve3>());
    out.push_back(std::make_shared<TavrelOcctSurf>());
    return out;
}

// Points at the same parameters on two manifolds of one class.
double farthest(const GeomMfd& a, const GeomMfd& b) {
    double most = 0;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            DVec3 p, q;
            // The class of the first manifold picks the branch. The second must be of the same
            // kind, otherwise the cast to a reference throws and the test fails.
            if (auto* c = dynamic_cast<const GeomCurve3*>(&a)) {
                // The two loop counters join into one for a curve, giving 121 different parameters
                // from the start up to 120/121 of the range; the end itself is not sampled. A
                // surface uses them as an 11 by 11 grid with its borders.
                const double t = a.getParMin(0) + (a.getParMax(0) - a.getParMin(0)) * (i + j / 11.0) / 11;
                c->curveEval0(t, p);
                dynamic_cast<const GeomCurve3&>(b).curveEval0(t, q);
            } else {
                const DVec2 uv(a.getParMin(0) + (a.getParMax(0) - a.getParMin(0)) * i / 10,
                               a.getParMin(1) + (a.getParMax(1) - a.getParMin(1)) * j / 10);
                dynamic_cast<const GeomSurf&>(a).surfEval0(uv, p);
                dynamic_cast<const GeomSurf&>(b).surfEval0(uv, q);
            }
            most = std::max(most, (p - q).norm());
        }
    return most;
}

// A record read back is the same manifold at the same parameters, in both stream kinds, and
// writes the same bytes again; every truncated prefix fails with the stream's key.
TEST(TavrelOcctRecords, RoundTripInBothStreamKinds) {
    initializeTavrelGeom();
    qnbase::Prop prop;
    for (const auto& s : wrappers()) {
        SCOPED_TRACE(s->getClassID());
        const SerialByteVector bytes = recordOf(*s);
        ISerialBinaryMemoryStream is(bytes);
        const auto b = qnbase::Serializable::deserializePolymorphic(is);
        EXPECT_EQ(b->getClassID(), s->getClassID());
        // The checksum must agree even for an offset, which returns as an approximation and not as
        // an offset of another curve or surface.
        EXPECT_EQ(checksumOf(*b), checksumOf(*s));
        EXPECT_EQ(recordOf(*b), bytes);
        // Offsets come back as their approximations.
        const auto coords = dynamic_cast<const GeomMfd&>(*s).getCoordBoxFromParBox(*dynamic_cast<const GeomMfd&>(*s).getParBox());
        double size = 0;
        // The longest side of the box sets the scale, so the bound for the distance fits large and
        // small manifolds alike.
        for (int k = 0; k < 3; ++k) size = std::max(size, coords->getMaxCoord(k) - coords->getMinCoord(k));
        EXPECT_LT(farthest(dynamic_cast<const GeomMfd&>(*s), dynamic_cast<const GeomMfd&>(*b)), 1e-9 * (1 + size));
        std::ostringstream text;
        // With 17 significant digits every double is read back exactly; with fewer, the equal
        // checksum and bytes demanded below could not hold.
        text.precision(17);
        OSerialTextStream ot(text);
        s->serialize(ot, prop);
        std::istringstream in(text.str());
        ISerialTextStream it(in);
        const auto t = qnbase::Serializable::deserializePolymorphic(it);
        EXPECT_EQ(checksumOf(*t), checksumOf(*s));
        EXPECT_EQ(recordOf(*t), bytes);
        // The step is 5 bytes, or a five-hundredth of a longer record: a record of 10000 bytes is
        // cut every 20. This keeps the work to at most 600 prefixes per record. The loop starts
        // with the empty prefix and never reaches the complete record, which would succeed.
        for (std::size_t n = 0; n < bytes.size(); n += std::max<std::size_t>(5, bytes.size() / 500)) {
            const SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            ISerialBinaryMemoryStream ip(prefix);
            const std::string key = keyOf([&] { qnbase::Serializable::deserializePolymorphic(ip); });
            // Which of the two files reports the end depends on where the cut falls, so both are
            // accepted, but no other error is.
            EXPECT_TRUE(key == "End_of_file_reached@serialstream" || key == "End_of_file_reached@tavrelmanifolds")
                << n << " " << key;
        }
    }
    // Another handle gives another checksum.
    EXPECT_NE(TavrelOcctCurve3(quinticSpline()).calculateCheckSum(), TavrelOcctCurve3(periodicRationalSpline()).calculateCheckSum());
}

TEST(TavrelOcctRecords, MalformedRecordsKeepTheManifold) {
    initializeTavrelGeom();
    // A record is the version, the count of numbers and then the numbers, all of them doubles,
    // including flags and degrees. The default count of -1 stands for the true length; any other
    // value is written as given, so -4 or 1 << 30 can contradict the data.
    auto record = [](int version, std::vector<double> numbers, int count = -1) {
        SerialByteVector b;
        OSerialBinaryMemoryStream o(b);
        o.write(version);
        o.write(count < -1 ? count : count >= 0 ? count : static_cast<int>(numbers.size()));
        for (double x : numbers) o.write(x);
        return b;
    };
    // The segment (0,0,0)-(1,0,0) of degree 1 and the bilinear unit square, changed at one place.
    auto curve = [](std::function<void(std::vector<double>&)> change) {
        // By index: 0 is the periodic flag, 1 the degree, 2 the number of poles, 3 the number of
        // knots, 4 the flag for weights, 5 and 6 the knots, 7 and 8 their multiplicities, and 9 to
        // 14 two poles of three coordinates. Weights, if flagged, follow at the end. The changes
        // in the table below rely on these positions.
        std::vector<double> n{0, 1, 2, 2, 0, 0, 1, 2, 2, 0, 0, 0, 1, 0, 0};
        change(n);
        return n;
    };
    auto surf = [](std::function<void(std::vector<double>&)> change) {
        // Here the pairs for u and v stand side by side: periodic flags at 0 and 1, degrees at 2
        // and 3, pole counts at 4 and 5, knot counts at 6 and 7. The flag for weights is at 8, the
        // u knots and multiplicities at 9 to 12, those of v at 13 to 16. The four poles follow
        // from 17, with v running fastest.
        std::vector<double> n{0, 0, 1, 1, 2, 2, 2, 2, 0, 0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
        change(n);
        return n;
    };
    const std::string bad = "Internal_geometry_error@tavrelocctmanifolds";
    struct Case {
        const char* name;
        const char* cls;
        SerialByteVector bytes;
        std::string key;
    };
    // The two unchanged records must load, which shows that each later one fails through its own
    // change. Setting n[7] to 1, for example, leaves multiplicities of 1 + 2 = 3 where two poles
    // of degree 1 need 4. The huge count promises 2^30 numbers but has one, and must end as a
    // short record.
    const Case cases[] = {
        {"valid curve", "TavrelOcctCurve3", record(0, curve([](auto&) {})), "none"},
        {"valid surface", "TavrelOcctSurf", record(0, surf([](auto&) {})), "none"},
        {"version", "TavrelOcctCurve3", record(1, curve([](auto&) {})), "Incompatible_native_file_version@tavrelmanifolds"},
        {"negative count", "TavrelOcctCurve3", record(0, {}, -4), "Internal_geometry_error@tavrelmanifolds"},
        {"huge count", "TavrelOcctSurf", record(0, {1}, 1 << 30), "End_of_file_reached@tavrelmanifolds"},
        {"too short", "TavrelOcctCurve3", record(0, {0, 1, 2}), bad},
        {"NaN pole", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[12] = NAN; })), bad},
        {"periodic flag 2", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[0] = 2; })), bad},
        {"degree 0", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[1] = 0; })), bad},
        {"degree 26", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[1] = 26; })), bad},
        {"degree 1e300", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[1] = 1e300; })), bad},
        {"fractional pole count", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[2] = 2.5; })), bad},
        {"counts and length", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[2] = 3; })), bad},
        {"decreasing knots", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[5] = 2; })), bad},
        {"equal knots", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[5] = 1; })), bad},
        {"multiplicity 0", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[7] = 0; })), bad},
        {"multiplicities and poles", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[7] = 1; })), bad},
        {"periodic with clamped knots", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[0] = 1; })), bad},
        {"zero weight", "TavrelOcctCurve3", record(0, curve([](auto& n) { n[4] = 1, n.push_back(1), n.push_back(0); })), bad},
        {"negative weight", "TavrelOcctSurf",
         record(0, surf([](auto& n) { n[8] = 1, n.insert(n.end(), {1, 1, -1, 1}); })), bad},
        {"surface degree 0", "TavrelOcctSurf", record(0, surf([](auto& n) { n[3] = 0; })), bad},
        {"surface v knots", "TavrelOcctSurf", record(0, surf([](auto& n) { n[13] = 2, n[14] = 0; })), bad},
        {"surface pole counts", "TavrelOcctSurf", record(0, surf([](auto& n) { n[4] = 1e9; })), bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = qnbase::Serializable::createEmpty(c.cls);
        // The checksum is taken before the read, so that a failed read can be shown to have
        // changed nothing.
        const std::uint64_t before = checksumOf(*fresh);
        ISerialBinaryMemoryStream is(c.bytes);
        EXPECT_EQ(keyOf([&] { fresh->deserializeRaw(is); }), c.key);
        if (c.key != "none") {
            EXPECT_EQ(checksumOf(*fresh), before) << "a failed read leaves the manifold";
        }
    }
}

// Booleans whose new edges no analytic class holds: an inclined cylinder through a block (ellipse
// arcs where it crosses the block's faces) and two crossing cylinders (B-spline intersections).
struct Crossing {
    const char* name;
    // These tables are the inputs of the fuse, which receives pointers to them; they live as long
    // as the list returned by crossings().
    qntavrel::Part3Table a, b;
    // The distance of a point from each input's boundary surfaces.
    std::function<double(const DVec3&)> offA, offB;
    bool ellipses;  // the new curves are ellipses, whose B-spline forms have a parameter of their own
};

double offCylinderSide(const DVec3& p, const DVec3& c, DVec3 axis, double r) {
    axis /= axis.norm();
    const DVec3 d = p - c;
    return std::abs((d - axis * (d * axis)).norm() - r);
}

// The result is the distance to the nearest of the six face planes, each without borders. A point
// far outside but in such a plane also gives 0, for example (1, 5, 5) for the unit block, so this
// suits points already known to be near the block.
double offBlock(const DVec3& p, const DVec3& lo, const DVec3& hi) {
    double off = INFINITY;
    for (int k = 0; k < 3; ++k) off = std::min({off, std::abs(p[k] - lo[k]), std::abs(p[k] - hi[k])});
    return off;
}

std::vector<Crossing> crossings() {
    // The tilted axis crosses z = 0 at x = 0.5 and z = 1 at x = 0.7. The ellipses there reach
    // about 0.255 to either side, at most to x = 0.955, so the cylinder cuts only the bottom and
    // top faces. Its caps, with centers at z = -1 and about 2.14, lie outside the block.
    const DVec3 axis(0.2, 0, 1);
    // In the second pair the axes pass at a distance of 0.1, and 0.1 + 0.3 is less than 0.5, so
    // the thin cylinder goes right through the thick one and enters and leaves by separate closed
    // curves. The lambda that needs the axis captures it by value, as it outlives this function.
    return {
        {"inclined cylinder through a block", qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)),
         qntavrel::makeCylinder(DVec3(0.3, 0.5, -1), axis / axis.norm(), 0.25, 3.2),
         [](const DVec3& p) { return offBlock(p, DVec3(0, 0, 0), DVec3(1, 1, 1)); },
         [axis](const DVec3& p) { return offCylinderSide(p, DVec3(0.3, 0.5, -1), axis, 0.25); }, true},
        {"crossing cylinders", qntavrel::makeCylinder(DVec3(0, 0, -1), DVec3(0, 0, 1), 0.5, 2.0),
         qntavrel::makeCylinder(DVec3(-1, 0.1, 0), DVec3(1, 0, 0), 0.3, 2.0),
         [](const DVec3& p) { return offCylinderSide(p, DVec3(0, 0, 0), DVec3(0, 0, 1), 0.5); },
         [](const DVec3& p) { return offCylinderSide(p, DVec3(0, 0.1, 0), DVec3(1, 0, 0), 0.3); }, false},
    };
}

// The number of edges of t whose curves are wrappers.
int wrappedEdges(const qntavrel::Part3Table& t) {
    int n = 0;
    // A failed cast gives null, so analytic curves add nothing to the count.
    for (const auto& e : t.edges) n += dynamic_cast<const TavrelOcctCurve3*>(e.curve.get()) != nullptr;
    return n;
}

// The wrapped edges of a table end at their vertices, over intervals within their curves' ranges
// (also across the start of a periodic curve).
void expectWrappedEdgesEndAtTheirVertices(const qntavrel::Part3Table& t, double tol) {
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const auto* w = dynamic_cast<const TavrelOcctCurve3*>(t.edges[e].curve.get());
        // Edges on analytic curves are skipped; these helpers judge only the wrapped ones, and
        // their callers check that there are some.
        if (!w) continue;
        SCOPED_TRACE("edge " + std::to_string(e));
        const qntavrel::Part3Table::Edge& row = t.edges[e];
        // Only rounding is allowed beyond the range, in proportion to its length, so an interval
        // that needs another turn of a periodic curve would fail.
        const double slack = 1e-12 * (w->getParMax(0) - w->getParMin(0));
        EXPECT_GE(row.t0, w->getParMin(0) - slack);
        EXPECT_LE(row.t1, w->getParMax(0) + slack);
        DVec3 p0, p1;
        w->curveEval0(row.t0, p0);
        w->curveEval0(row.t1, p1);
        // The index is converted to an unsigned type below, where a negative one would become
        // huge. An edge without a start vertex therefore ends the check here, and the remaining
        // edges are not examined.
        ASSERT_GE(row.start, 0);
        // The interval from t0 to t1 follows the curve, while start and end follow the edge. If
        // sense is not positive the edge runs against its curve, so t0 lies at the end vertex.
        EXPECT_LT((p0 - t.vertices[static_cast<std::size_t>(row.sense > 0 ? row.start : row.end)].point).norm(), tol);
        EXPECT_LT((p1 - t.vertices[static_cast<std::size_t>(row.sense > 0 ? row.end : row.start)].point).norm(), tol);
    }
}

// The wrapped edges of a table lie on both inputs between their vertices.
void expectWrappedEdgesOnBothInputs(const Crossing& c, const qntavrel::Part3Table& t, double tol) {
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const auto* w = dynamic_cast<const TavrelOcctCurve3*>(t.edges[e].curve.get());
        if (!w) continue;
        SCOPED_TRACE("edge " + std::to_string(e));
        const qntavrel::Part3Table::Edge& row = t.edges[e];
        for (int i = 0; i <= 8; ++i) {
            DVec3 p;
            // Nine points including both ends are tested, so a curve that only meets the inputs at
            // the vertices but leaves them in between is noticed.
            w->curveEval0(row.t0 + (row.t1 - row.t0) * i / 8, p);
            EXPECT_LT(c.offA(p), tol);
            EXPECT_LT(c.offB(p), tol);
        }
    }
    expectWrappedEdgesEndAtTheirVertices(t, tol);
}

// New edges get wrappers that lie on both inputs and evaluate as the shape's curves; the result
// goes to a shape and back unchanged, and its part record reads back with equal bytes and edges
// that still end at their vertices.
TEST(OcctWrappedResults, NewCurvesBecomeWrappersThatRoundTrip) {
    initializeTavrelGeom();
    for (const Crossing& c : crossings()) {
        SCOPED_TRACE(c.name);
        qntavrel::occt::BooleanResult r;
        try {
            // An exception is turned into a failure with its full text, which the framework would
            // not print by itself; FAIL also leaves the test, as there is no table to go on with.
            r = qntavrel::occt::generalFuse({&c.a, &c.b}, 1e-9, 2.0);
        } catch (const qnbase::Exception& e) {
            FAIL() << e.toString();
        }
        const qntavrel::Part3Table& t = r.table;
        int wrapped = 0;
        for (const auto& e : t.edges)
            if (auto* w = dynamic_cast<const TavrelOcctCurve3*>(e.curve.get())) {
                ++wrapped;
                // The ellipses must carry the parameter of their B-spline forms, while the
                // intersections of the two cylinders keep that of their handles.
                EXPECT_EQ(w->reparametrized(), c.ellipses);
            }
        // This is only a lower bound, so the test does not depend on how many pieces the fuse
        // makes; the exact number is kept in wrapped for the later comparisons. Without it, the
        // helpers could pass by finding nothing to check.
        EXPECT_GE(wrapped, 4);
        const double tol = 1e-6;
        expectWrappedEdgesOnBothInputs(c, t, tol);

        const qntavrel::occt::TableShape s = qntavrel::occt::tableToShape(t, 2.0);
        for (std::size_t e = 0; e < t.edges.size(); ++e) {
            const auto* w = dynamic_cast<const TavrelOcctCurve3*>(t.edges[e].curve.get());
            if (!w) continue;
            double a, b;
            // The shape's edges stand at the same indices as the table's rows, and the call also
            // returns the interval of the curve, which must equal t0 and t1.
            const Handle(Geom_Curve) curve = BRep_Tool::Curve(s.edges[e], a, b);
            EXPECT_NEAR(a, t.edges[e].t0, 1e-12);
            EXPECT_NEAR(b, t.edges[e].t1, 1e-12);
            for (int i = 0; i <= 4; ++i) {
                const double u = a + (b - a) * i / 4;
                gp_Pnt q;
                gp_Vec v1, v2, v3;
                curve->D3(u, q, v1, v2, v3);
                DVec3 p, d1, d2, d3;
                w->curveEval3(u, p, d1, d2, d3);
                // Points must agree almost exactly at equal parameters, so the shape's curve has
                // to share the wrapper's parameter, also for the ellipses. The derivatives get a
                // looser bound in proportion to their size.
                EXPECT_LT((p - ours(q)).norm(), 1e-12);
                EXPECT_LT((d1 - ours(v1)).norm(), 1e-9 * (1 + d1.norm()));
                EXPECT_LT((d2 - ours(v2)).norm(), 1e-9 * (1 + d2.norm()));
                EXPECT_LT((d3 - ours(v3)).norm(), 1e-9 * (1 + d3.norm()));
            }
        }
        const qntavrel::Part3Table back = qntavrel::occt::shapeToTable(s.shape, {{&t, &s}}, t.type, t.gtol, 2.0);
        // Face boxes come from the hulls of the pcurves (BRepTools::UVBounds), and the pcurves
        // made on the way back are not those of the fuse, so the boxes differ within the hulls:
        // each holds the face's vertices; all else is the identity.
        qntavrel::Part3Table same = back;
        // The loop below uses one index for both tables, so it must not start if the numbers of
        // faces differ.
        ASSERT_EQ(same.faces.size(), t.faces.size());
        for (std::size_t f = 0; f < t.faces.size(); ++f) {
            for (const qntavrel::Part3Table* table : {&t, &back}) {
                const qntavrel::Part3Table::Face& row = table->faces[f];
                for (const qntavrel::Part3Table::VertexParam& p : row.vertexParams)
                    EXPECT_TRUE(p.u >= row.parBox[0] - 1e-9 && p.u <= row.parBox[1] + 1e-9 && p.v >= row.parBox[2] - 1e-9 &&
                                p.v <= row.parBox[3] + 1e-9)
                        << "face " << f << " vertex " << p.vertex;
            }
            // Only the copy gets the original boxes; back itself stays as read, since the loop
            // above checks its own boxes.
            same.faces[f].parBox = t.faces[f].parBox;
        }
        parttest::expectSameTable(t, same, t.gtol * 2.0);

        // The binary bytes serve as the common measure: the part, its binary reading and its text
        // reading are each written this way and must give the same.
        auto raw = [](const qntavrel::Tavrel3Part& p) {
            SerialByteVector out;
            OSerialBinaryMemoryStream os(out);
            qnbase::Prop prop;
            p.serializeRaw(os, prop);
            return out;
        };
        const qntavrel::Tavrel3Part part(t);
        const SerialByteVector bytes = raw(part);
        ISerialBinaryMemoryStream is(bytes);
        qntavrel::Tavrel3Part read;
        read.deserializeRaw(is);
        EXPECT_EQ(raw(read), bytes);
        std::ostringstream text;
        // As for the single manifolds, 17 digits let the text form reproduce each double and so
        // the same binary bytes.
        text.precision(17);
        OSerialTextStream ot(text);
        qnbase::Prop prop;
        part.serializeRaw(ot, prop);
        std::istringstream in(text.str());
        ISerialTextStream it(in);
        qntavrel::Tavrel3Part fromText;
        fromText.deserializeRaw(it);
        EXPECT_EQ(raw(fromText), bytes);
        // The curves must come back as wrappers and not as another class, and on the read table
        // they must still lie on both inputs.
        EXPECT_EQ(wrappedEdges(read.table()), wrapped);
        expectWrappedEdgesOnBothInputs(c, read.table(), tol);

        // A part holding wrappers transforms: its wrapped edges still end at their vertices.
        Array<double, 2> A(3, 3), shift(3, 1);
        // The map is a uniform scaling by 2 followed by a shift of (1, 2, 3).
        for (int i = 0; i < 3; ++i) {
            shift(i, 0) = i + 1.0;
            for (int j = 0; j < 3; ++j) A(i, j) = i == j ? 2.0 : 0.0;
        }
        qntavrel::Tavrel3Part moved(t);
        qnbase::Prop options, results;
        try {
            moved.transform(qngeom::Transform(A, shift, false), options, results);
        } catch (const qnbase::Exception& e) {
            // Unlike FAIL, this records the failure and goes on, so the checks below and the next
            // crossing still run.
            ADD_FAILURE() << e.toString();
        }
        EXPECT_EQ(wrappedEdges(moved.table()), wrapped);
        // The scaling by 2 also doubles the gaps between curve ends and vertices, hence twice the
        // tolerance. Only the ends are checked, because offA and offB describe the inputs before
        // the move.
        expectWrappedEdgesEndAtTheirVertices(moved.table(), 2 * tol);
    }
}

}  // namespace
