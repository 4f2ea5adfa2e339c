// Tests of the stand-in's manifolds: Open CASCADE and scipy as evaluation oracles, dense sampling
// as the oracle of the exact boxes, closed forms and Open CASCADE as the oracles of the
// projections, and the records and checksums.
#include "tavrelmanifolds.h"

#include <gtest/gtest.h>

#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp_Ax22d.hxx>
#include <gp_Ax3.hxx>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "kerneltestutil.h"
#include "newtproject.h"
#include "prop.h"
#include "pyoracle.h"
#include "serialstream.h"
#include "tavrelmeshsurf.h"
#include "tvtavrelgeom.h"

namespace {

using kerneltest::detailOf;
using kerneltest::keyOf;
using namespace qntavrel;
using qnvec::DVec2;
using qnvec::DVec3;

// All tests draw from this one generator, so the numbers a test sees depend on every draw made
// before it. Running a test alone, or adding a draw to an earlier one, gives it other geometry,
// and so tolerances have to hold for arbitrary draws and not for one known sequence.
std::mt19937 gen(2024);
double uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(gen); }

// A random right-handed orthonormal frame.
void frame(DVec3& e1, DVec3& e2, DVec3& e3) {
    // The three calls inside each pair of parentheses may run in any order in C++, so the same
    // seed can yield permuted components on another compiler. Only properties of the frame may be
    // relied on, not its particular values.
    DVec3 a(uni(-1, 1), uni(-1, 1), uni(-1, 1)), b(uni(-1, 1), uni(-1, 1), uni(-1, 1));
    e1 = a / a.norm();
    // One Gram-Schmidt step: the inner product e1 * b is the length of b along e1, and removing
    // that part leaves a vector perpendicular to e1. It needs b not parallel to a, or the next
    // line divides by nearly nothing. The cross product of the two unit vectors then has length 1
    // without further scaling.
    e2 = b - e1 * (e1 * b);
    e2 /= e2.norm();
    e3 = qnvec::cross(e1, e2);
}

gp_Pnt pnt(const DVec3& p) { return gp_Pnt(p.x, p.y, p.z); }
// gp_Dir normalises its input, so any length is lost here. Curves whose parameter depends on the
// length of the direction agree with Open CASCADE only when the vector passed in is already a unit
// vector, as the frame vectors are.
gp_Dir dir(const DVec3& p) { return gp_Dir(p.x, p.y, p.z); }
DVec3 vec(const gp_XYZ& p) { return DVec3(p.X(), p.Y(), p.Z()); }
DVec2 vec(const gp_XY& p) { return DVec2(p.X(), p.Y()); }

// The comparison is strict and on the length of the difference, so a tolerance of 0 fails even for
// equal points, and a NaN in either argument fails too. A failure is reported at this line and not
// at the caller's, which is why the loops around the calls set SCOPED_TRACE.
void near(const DVec3& a, const DVec3& b, double tol) { EXPECT_LT((a - b).norm(), tol) << a << " vs " << b; }
void near(const DVec2& a, const DVec2& b, double tol) { EXPECT_LT((a - b).norm(), tol) << a << " vs " << b; }

// These overloads turn points and vectors of both dimensions into the kernel's types under one
// name, so that compareCurve can be written once for plane and space curves.
DVec3 ours(const gp_Pnt& p) { return vec(p.XYZ()); }
DVec3 ours(const gp_Vec& p) { return vec(p.XYZ()); }
DVec2 ours(const gp_Pnt2d& p) { return vec(p.XY()); }
DVec2 ours(const gp_Vec2d& p) { return vec(p.XY()); }

// Points and three derivatives at random parameters of [t0, t1], Open CASCADE's point and
// vector types given as OccPnt and OccVec.
template <class OccPnt, class OccVec, class Ours, class Occ> void compareCurve(const Ours& c, const Occ& o, double t0, double t1) {
    for (int i = 0; i < 20; ++i) {
        const double t = uni(t0, t1);
        typename Ours::Point p, d1, d2, d3;
        c.curveEval3(t, p, d1, d2, d3);
        OccPnt P;
        OccVec V1, V2, V3;
        o->D3(t, P, V1, V2, V3);
        // Tolerances are absolute for tame curves and grow with the higher derivatives, since
        // rounding in a rational spline is proportional to them. A line has zero second and third
        // derivatives and gets scale 1; a third derivative of length 1000 loosens the point
        // tolerance from 1e-12 to about 1e-9. Each order of derivative is granted ten times the
        // error of the one below.
        const double scale = 1.0 + ours(V3).norm() + ours(V2).norm();
        near(p, ours(P), 1e-12 * scale);
        near(d1, ours(V1), 1e-11 * scale);
        near(d2, ours(V2), 1e-10 * scale);
        near(d3, ours(V3), 1e-9 * scale);
    }
}

// OccPnt and OccVec appear in no function argument and cannot be deduced, so this wrapper and the
// next name them, one for space and one for the plane.
template <class Ours, class Occ> void compareCurve3(const Ours& c, const Occ& o, double t0, double t1) {
    compareCurve<gp_Pnt, gp_Vec>(c, o, t0, t1);
}

template <class Ours, class Occ> void compareCurve2(const Ours& c, const Occ& o, double t0, double t1) {
    compareCurve<gp_Pnt2d, gp_Vec2d>(c, o, t0, t1);
}

// Samples 20 random parameters inside the surface's own box and compares the point with all first
// and second derivatives. The tolerances carry no scale factor, so the surfaces passed in must
// have sizes and coordinates of moderate magnitude.
template <class Occ> void compareSurf(const GeomSurf& s, const Occ& o, bool swapUV) {
    for (int i = 0; i < 20; ++i) {
        const double u = uni(s.getParMin(0), s.getParMax(0));
        const double v = uni(s.getParMin(1), s.getParMax(1));
        DVec3 p, su, sv, suu, suv, svv;
        s.surfEval2(DVec2(u, v), p, su, sv, suu, suv, svv);
        gp_Pnt P;
        gp_Vec U, V, UU, VV, UV;
        // Open CASCADE's cylinder has its angle first. When ours runs the angle along v, the
        // arguments are exchanged and with them the outputs: its first U derivative lands in V,
        // and its second U derivative in VV. The mixed derivative is symmetric and stays. Note
        // that D2 returns the mixed derivative last, whereas surfEval2 returns it between the two
        // pure ones.
        if (swapUV)
            o->D2(v, u, P, V, U, VV, UU, UV);
        else
            o->D2(u, v, P, U, V, UU, VV, UV);
        near(p, vec(P.XYZ()), 1e-12);
        near(su, vec(U.XYZ()), 1e-12);
        near(sv, vec(V.XYZ()), 1e-12);
        near(suu, vec(UU.XYZ()), 1e-11);
        near(suv, vec(UV.XYZ()), 1e-11);
        near(svv, vec(VV.XYZ()), 1e-11);
    }
}

// A rational cubic in space with an interior double knot.
TavrelBSplineCurve3 rationalCubic(Handle(Geom_BSplineCurve)* occ = nullptr) {
    // Eleven knots less the degree 3 less 1 make the 7 control points used below. The ends are
    // repeated four times, so the curve starts and ends at its end points, and the double knot at
    // 0.4 lowers the continuity there from second to first derivatives.
    const qnvec::Vector<double> knots{0, 0, 0, 0, 0.4, 0.4, 1.5, 2, 2, 2, 2};
    qnvec::Vector<DVec3> ctrl;
    qnvec::Vector<double> w;
    for (int j = 0; j < 7; ++j) {
        ctrl.push_back(DVec3(uni(-2, 2), uni(-2, 2), uni(-2, 2)));
        w.push_back(uni(0.5, 2.0));
    }
    // When the caller passes a handle, it receives an Open CASCADE curve built from the very same
    // poles and weights, so both can be compared at equal parameters. The drawing of random
    // numbers above is the same whether or not a handle is given.
    if (occ) {
        TColgp_Array1OfPnt poles(1, 7);
        TColStd_Array1OfReal weights(1, 7);
        for (int j = 0; j < 7; ++j) {
            poles(j + 1) = pnt(ctrl[j]);
            weights(j + 1) = w[j];
        }
        TColStd_Array1OfReal k(1, 4);
        TColStd_Array1OfInteger m(1, 4);
        // Open CASCADE wants distinct knots with multiplicities instead of the flat list: 4 + 2 +
        // 1 + 4 = 11 matches the length of the flat list. A change to one of the two has to be
        // made in the other. Its arrays are indexed from 1 here, hence the i + 1.
        const double kv[4] = {0, 0.4, 1.5, 2};
        const int mv[4] = {4, 2, 1, 4};
        for (int i = 0; i < 4; ++i) {
            k(i + 1) = kv[i];
            m(i + 1) = mv[i];
        }
        *occ = new Geom_BSplineCurve(poles, weights, k, m, 3);
    }
    return TavrelBSplineCurve3(3, knots, ctrl, w);
}

TEST(TavrelManifoldsTest, CurvesAgreeWithOpenCascade) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const DVec3 o(uni(-5, 5), uni(-5, 5), uni(-5, 5));
    compareCurve3(TavrelLine3(o, e1, -2.0, 3.0), Handle(Geom_Line)(new Geom_Line(pnt(o), dir(e1))), -2.0, 3.0);
    // gp_Ax2 takes the normal first and the x direction second, and derives y as normal cross x.
    // Here e3 x e1 = e2, so the angle grows from e1 towards e2 as in our circle; with a
    // left-handed frame the two would turn in opposite senses.
    compareCurve3(TavrelCircle3(o, e1, e2, 2.5), Handle(Geom_Circle)(new Geom_Circle(gp_Ax2(pnt(o), dir(e3), dir(e1)), 2.5)),
                  0.0, 2 * M_PI);
    const DVec2 c2(uni(-5, 5), uni(-5, 5));
    const double a = uni(0, 6);
    const DVec2 x2(std::cos(a), std::sin(a));
    // With sense -1 the y axis is the x axis turned by a quarter clockwise, so the circle is
    // traversed clockwise. gp_Ax22d holds both directions explicitly and can therefore represent
    // that frame, too.
    for (double sense : {1.0, -1.0}) {
        const DVec2 y2 = DVec2(-x2.y, x2.x) * sense;
        compareCurve2(TavrelCircle2(c2, x2, y2, 1.5, 0.5, 2.0),
                      Handle(Geom2d_Circle)(new Geom2d_Circle(
                          gp_Ax22d(gp_Pnt2d(c2.x, c2.y), gp_Dir2d(x2.x, x2.y), gp_Dir2d(y2.x, y2.y)), 1.5)),
                      0.5, 2.0);
    }
    compareCurve2(TavrelLine2(c2, x2, 0.0, 1.0),
                  Handle(Geom2d_Line)(new Geom2d_Line(gp_Pnt2d(c2.x, c2.y), gp_Dir2d(x2.x, x2.y))), 0.0, 1.0);
    Handle(Geom_BSplineCurve) occ;
    const TavrelBSplineCurve3 b = rationalCubic(&occ);
    compareCurve3(b, occ, 0.0, 2.0);
    EXPECT_EQ(b.getParMin(0), 0.0);
    EXPECT_EQ(b.getParMax(0), 2.0);
    EXPECT_TRUE(b.isRational());
    // The plane form of a rational quadratic.
    TColgp_Array1OfPnt2d poles(1, 4);
    TColStd_Array1OfReal weights(1, 4);
    qnvec::Vector<DVec2> ctrl;
    qnvec::Vector<double> w;
    for (int j = 0; j < 4; ++j) {
        ctrl.push_back(DVec2(uni(-1, 1), uni(-1, 1)));
        w.push_back(uni(0.5, 2));
        poles(j + 1) = gp_Pnt2d(ctrl[j].x, ctrl[j].y);
        weights(j + 1) = w[j];
    }
    // The same knots in distinct form: multiplicities 3 + 1 + 3 give the 7 flat knots 0, 0, 0,
    // 0.3, 1, 1, 1 passed to our curve, and 7 - 2 - 1 = 4 is the number of poles.
    TColStd_Array1OfReal k(1, 3);
    TColStd_Array1OfInteger m(1, 3);
    k(1) = 0;
    k(2) = 0.3;
    k(3) = 1;
    m(1) = 3;
    m(2) = 1;
    m(3) = 3;
    compareCurve2(TavrelBSplineCurve2(2, {0, 0, 0, 0.3, 1, 1, 1}, ctrl, w),
                  Handle(Geom2d_BSplineCurve)(new Geom2d_BSplineCurve(poles, weights, k, m, 2)), 0.0, 1.0);
}

// The ellipse against Open CASCADE's on axes, in both turning senses; its spline form against
// the implicit equation and the ellipse at the knots; any affine map keeps the parameter.
TEST(TavrelManifoldsTest, EllipseAgreesWithOpenCascadeAndItsSplineForm) {
    const DVec2 c(uni(-5, 5), uni(-5, 5));
    const double a = uni(0, 6);
    const DVec2 x(std::cos(a), std::sin(a));
    for (double sense : {1.0, -1.0}) {
        const DVec2 y = DVec2(-x.y, x.x) * sense;
        // Our ellipse takes its two half axes as vectors with their lengths included, Open CASCADE
        // takes unit directions and two radii. The major radius has to come first and be no
        // smaller than the minor one, which 3.0 and 1.25 satisfy.
        compareCurve2(TavrelEllipse2(c, x * 3.0, y * 1.25, 0.5, 5.0),
                      Handle(Geom2d_Ellipse)(new Geom2d_Ellipse(
                          gp_Ax22d(gp_Pnt2d(c.x, c.y), gp_Dir2d(x.x, x.y), gp_Dir2d(y.x, y.y)), 3.0, 1.25)),
                      0.5, 5.0);
    }
    const DVec2 u(2, 0.5), v(-0.5, 1);  // conjugate, not orthogonal
    // The ranges cover a full turn, an arc shorter than a quarter turn and one that starts at a
    // negative parameter and spans 4.5, so that the number of spline pieces differs in each case.
    for (auto range : {std::array<double, 2>{0, 2 * M_PI}, {0.3, 1.0}, {-1.0, 3.5}}) {
        SCOPED_TRACE(range[0]);
        const TavrelEllipse2 e(c, u, v, range[0], range[1]);
        const auto spline = std::dynamic_pointer_cast<TavrelBSplineCurve2>(e.getSplineForm());
        ASSERT_TRUE(spline);
        EXPECT_TRUE(spline->isRational());
        EXPECT_EQ(spline->getDegree(), 2);
        const auto& knots = spline->getKnots();
        // Neighbouring quadratic pieces share an end point, so there are two control points per
        // piece and one more. A range of 4.5 is 2.86 quarter turns and needs 3 pieces, thus 7
        // control points. Subtracting 1e-12 before rounding up keeps a full turn at 4 pieces even
        // if the quotient comes out slightly above 4.
        const int pieces = (spline->getNumCtrlPoints() - 1) / 2;
        EXPECT_EQ(pieces, std::max(1, static_cast<int>(std::ceil((range[1] - range[0]) / (M_PI / 2) - 1e-12))));
        EXPECT_EQ(spline->getParMin(0), range[0]);
        EXPECT_EQ(spline->getParMax(0), range[1]);
        // At the knots the spline is the ellipse at the same parameter.
        for (double k : knots) {
            DVec2 p, q;
            spline->curveEval0(k, p);
            e.curveEval0(k, q);
            EXPECT_NEAR((p - q).norm(), 0.0, 1e-12 * (c.norm() + 3));
        }
        // Between them every point satisfies the implicit equation a^2 + b^2 = 1 of p - c = a u + b v.
        const double det = u.x * v.y - u.y * v.x;
        double worst = 0;
        for (int i = 0; i <= 10000; ++i) {
            DVec2 p;
            spline->curveEval0(range[0] + (range[1] - range[0]) * i / 10000.0, p);
            const DVec2 d = p - c;
            // Solves d = aa u + bb v by Cramer's rule, with det = 2 * 1 - 0.5 * (-0.5) = 2.25 as
            // the divisor. Only the implicit equation is tested here, because a rational quadratic
            // runs along the arc at a different pace from the angle: between knots its point at a
            // parameter is on the ellipse but not at that angle.
            const double aa = (d.x * v.y - d.y * v.x) / det, bb = (u.x * d.y - u.y * d.x) / det;
            worst = std::max(worst, std::fabs(aa * aa + bb * bb - 1));
        }
        EXPECT_LT(worst, 1e-12);
    }
    // A shear keeps the parameter: the mapped ellipse at t is the map of the ellipse at t.
    Array<double, 2> H(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) H(i, j) = 0.0;
    // The last column of the homogeneous matrix holds the translation, so a point (x, y) goes to
    // (x + 0.7 y + 3, 2 y). This map preserves neither lengths nor angles, and it turns the half
    // axes into another pair of conjugate vectors, which the ellipse can hold directly.
    H(0, 0) = 1, H(0, 1) = 0.7, H(1, 1) = 2, H(2, 2) = 1, H(0, 2) = 3;
    const qngeom::Transform shear(H, false);
    TavrelEllipse2 e(c, u, v, 0.3, 4.0);
    TavrelEllipse2 mapped(e);
    mapped.transform(shear);
    for (double t : {0.3, 1.7, 4.0}) {
        DVec2 p, q;
        e.curveEval0(t, p);
        shear.transformPoints(1, &p);
        mapped.curveEval0(t, q);
        EXPECT_NEAR((p - q).norm(), 0.0, 1e-12 * (p.norm() + 1));
    }
    // Two parallel half axes span no area and describe a segment instead of an ellipse, so the
    // constructor has to refuse them.
    EXPECT_THROW(TavrelEllipse2(c, u, u * 2.0), qnbase::Exception);
}

TEST(TavrelManifoldsTest, SurfacesAgreeWithOpenCascade) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const DVec3 o(uni(-5, 5), uni(-5, 5), uni(-5, 5));
    // The main direction e3 comes first and the x direction e1 second. As the frame is
    // right-handed, the y direction that Open CASCADE derives is e2, and angles on both sides are
    // measured alike.
    const gp_Ax3 ax(pnt(o), dir(e3), dir(e1));
    compareSurf(TavrelPlane(o, e1, e2, -1, 2, 0, 3), Handle(Geom_Plane)(new Geom_Plane(ax)), false);
    compareSurf(TavrelCylinder(o, e1, e2, e3, 1.7, 0, 2 * M_PI, -1, 1, true),
                Handle(Geom_CylindricalSurface)(new Geom_CylindricalSurface(ax, 1.7)), false);
    // The constructor takes the angle range before the height range regardless of the last flag.
    // With the flag false the surface's u runs over the heights -1 to 1 and its v over the angles
    // 0.5 to 2.0, and so the comparison has to swap the parameters.
    compareSurf(TavrelCylinder(o, e1, e2, e3, 1.7, 0.5, 2.0, -1, 1, false),
                Handle(Geom_CylindricalSurface)(new Geom_CylindricalSurface(ax, 1.7)), true);
    compareSurf(TavrelSphere(o, e1, e2, e3, 0.8, 0, 2 * M_PI, -M_PI / 2, M_PI / 2),
                Handle(Geom_SphericalSurface)(new Geom_SphericalSurface(ax, 0.8)), false);
    // Open CASCADE's cone of reference radius 0 has its apex at the origin of the axis and v
    // along the generator, as ours.
    compareSurf(TavrelCone(o, e1, e2, e3, 0.6, 0, 2 * M_PI, 0, 3),
                Handle(Geom_ConicalSurface)(new Geom_ConicalSurface(ax, 0.6, 0.0)), false);
    compareSurf(TavrelCone(o, e1, e2, e3, 1.2, 0.5, 2.0, 0.5, 1.5),
                Handle(Geom_ConicalSurface)(new Geom_ConicalSurface(ax, 1.2, 0.0)), false);
    compareSurf(TavrelTorus(o, e1, e2, e3, 2.0, 0.7, 0, 2 * M_PI, 0, 2 * M_PI),
                Handle(Geom_ToroidalSurface)(new Geom_ToroidalSurface(ax, 2.0, 0.7)), false);
    compareSurf(TavrelTorus(o, e1, e2, e3, 2.0, 0.7, -0.5, 1.0, 2.0, 4.0),
                Handle(Geom_ToroidalSurface)(new Geom_ToroidalSurface(ax, 2.0, 0.7)), false);
    // The polar plane against the plane at (v cos u, v sin u), derivatives by the chain rule.
    const TavrelPolarPlane polar(o, e1, e2, 0, 2 * M_PI, 0, 2);
    const Handle(Geom_Plane) plane = new Geom_Plane(ax);
    for (int i = 0; i < 20; ++i) {
        const double u = uni(0, 2 * M_PI), v = uni(0, 2), c = std::cos(u), sn = std::sin(u);
        DVec3 p, su, sv, suu, suv, svv;
        polar.surfEval2(DVec2(u, v), p, su, sv, suu, suv, svv);
        gp_Pnt P;
        gp_Vec X, Y;
        // X and Y are the plane's constant unit derivatives. The polar plane is this plane with x
        // = v cos u and y = v sin u, so each expected derivative below is X and Y weighted by the
        // matching derivative of these two factors.
        plane->D1(v * c, v * sn, P, X, Y);
        near(p, ours(P), 1e-12);
        near(su, ours(X * (-v * sn) + Y * (v * c)), 1e-12);
        near(sv, ours(X * c + Y * sn), 1e-12);
        near(suu, ours(X * (-v * c) + Y * (-v * sn)), 1e-12);
        near(suv, ours(X * (-sn) + Y * c), 1e-12);
        // The point is linear in v along every ray, so the second derivative in v has to be
        // exactly zero, not merely small.
        EXPECT_EQ(svv.norm2(), 0.0);
        // The normal points against e3. At u = 0 and v = 2 the derivative in u is 2 e2 and the one
        // in v is e1, and 2 e2 x e1 = -2 e3.
        near(qnvec::cross(su, sv), e3 * -v, 1e-12);
    }
}

// Unit normals Su x Sv at random parameters against the geometry: the torus's points away from
// the tube's centre circle, the cone's is perpendicular to the generator and the circle through
// the point and points away from the axis (right-handed frames), the polar plane's is -e1 x e2;
// on the cone and polar plane the normal's length grows as v from their collapsed side.
TEST(TavrelManifoldsTest, NormalsInClosedForm) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const DVec3 c(uni(-5, 5), uni(-5, 5), uni(-5, 5));
    const TavrelTorus torus(c, e1, e2, e3, 2.5, 0.8, 0, 2 * M_PI, 0, 2 * M_PI);
    const TavrelCone cone(c, e1, e2, e3, 0.4, 0, 2 * M_PI, 0, 3);
    const TavrelPolarPlane polar(c, e1, e2, 0, 2 * M_PI, 0, 3);
    // Returns the normal without scaling it to unit length and stores the point in p. The length
    // is part of what is tested, and at a collapsed side there would be nothing to divide by.
    auto normal = [](const GeomSurf& s, double u, double v, DVec3& p) {
        DVec3 su, sv;
        s.surfEval1(DVec2(u, v), p, su, sv);
        return qnvec::cross(su, sv);
    };
    for (int i = 0; i < 20; ++i) {
        // v stays at least 0.01 away from 0 because the cone's normal is divided by its length
        // below, and that length vanishes at the apex.
        const double u = uni(0, 2 * M_PI), v = uni(0.01, 3), w = uni(0, 2 * M_PI);
        const DVec3 radial = e1 * std::cos(u) + e2 * std::sin(u);
        DVec3 p;
        DVec3 n = normal(torus, u, w, p);
        // The tube has radius 0.8 around the circle of radius 2.5, so the vector from the nearest
        // point of that circle to p, divided by 0.8, is already the outward unit normal.
        near(n / n.norm(), (p - c - radial * 2.5) / 0.8, 1e-12);
        n = normal(cone, u, v, p);
        // The derivative along the generator is a unit vector and the one around the axis has the
        // length of the circle's radius, v sin 0.4; they are perpendicular, so the normal has that
        // length as well. For v = 2 it is about 0.779.
        EXPECT_NEAR(n.norm(), v * std::sin(0.4), 1e-12);
        n /= n.norm();
        EXPECT_NEAR(n * (p - c), 0.0, 1e-12);
        EXPECT_NEAR(n * qnvec::cross(e3, p - c), 0.0, 1e-12);
        EXPECT_GT(n * radial, 0.0);
        // The outward unit normal is cos 0.4 times the radial direction minus sin 0.4 times e3: it
        // leans back towards the apex side. Together with the check on the radial part this pins
        // down its sign.
        EXPECT_NEAR(n * e3, -std::sin(0.4), 1e-12);
        n = normal(polar, u, v, p);
        near(n, e3 * -v, 1e-12);
    }
    // The collapsed sides: a zero normal at v = 0.
    DVec3 p;
    EXPECT_LT(normal(cone, 1.0, 0.0, p).norm(), 1e-15);
    near(p, c, 1e-15);
    EXPECT_LT(normal(polar, 1.0, 0.0, p).norm(), 1e-15);
}

// The helix is the image of the line v = pitch u / (2 pi) on the cylinder of its radius: points
// and three derivatives by the chain rule from Open CASCADE's cylinder.
TEST(TavrelManifoldsTest, HelixAgreesWithALineOnOpenCascadesCylinder) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const DVec3 o(uni(-5, 5), uni(-5, 5), uni(-5, 5));
    const Handle(Geom_CylindricalSurface) cyl = new Geom_CylindricalSurface(gp_Ax3(pnt(o), dir(e3), dir(e1)), 1.3);
    for (double pitch : {0.8, -2.5}) {
        SCOPED_TRACE(pitch);
        const TavrelHelix h(o, e1, e2, e3, 1.3, pitch, -1.0, 9.0);
        // The rise per radian. For a pitch of 0.8 it is about 0.127; for the pitch of -2.5 it is
        // negative, which gives a helix of the other handedness.
        const double k = pitch / (2 * M_PI);
        for (int i = 0; i < 20; ++i) {
            const double t = uni(-1, 9);
            DVec3 p, d1, d2, d3;
            h.curveEval3(t, p, d1, d2, d3);
            gp_Pnt P;
            gp_Vec U, V, UU, VV, UV, UUU, VVV, UUV, UVV;
            cyl->D3(t, k * t, P, U, V, UU, VV, UV, UUU, VVV, UUV, UVV);
            near(p, ours(P), 1e-12);
            near(d1, ours(U + V * k), 1e-12);
            // Along the line (t, k t) each differentiation applies d/du + k d/dv, so the second
            // derivative has the weights 1, 2k, k^2 and the next line has 1, 3k, 3k^2, k^3. The
            // outputs of D3 are ordered with the pure derivatives before the mixed ones.
            near(d2, ours(UU + UV * (2 * k) + VV * (k * k)), 1e-12);
            near(d3, ours(UUU + UUV * (3 * k) + UVV * (3 * k * k) + VVV * (k * k * k)), 1e-12);
        }
        // Not planar: the torsion pitch / (2 pi) / (r^2 + (pitch / (2 pi))^2) of a helix.
        DVec3 p, d1, d2, d3;
        h.curveEval3(0.3, p, d1, d2, d3);
        const DVec3 b = qnvec::cross(d1, d2);
        // Torsion is the triple product of the three derivatives over the squared length of d1 x
        // d2, which no choice of parameter or frame can hide. For a pitch of 0.8 it is 0.1273 /
        // 1.7062, about 0.0746. Its sign follows the pitch, so a helix wound the wrong way fails.
        EXPECT_NEAR((b * d3) / b.norm2(), k / (1.3 * 1.3 + k * k), 1e-12);
    }
}

TEST(TavrelManifoldsTest, PolynomialSplinesAgreeWithScipy) {
    for (int degree = 1; degree <= 3; ++degree) {
        SCOPED_TRACE(degree);
        // The end knots are repeated degree + 1 times around four interior ones, so there are
        // always degree + 5 control points; for degree 1 that is 8 knots and 6 points. The double
        // knot at 0.5 is a jump for degree 1, a corner for degree 2 and a change of curvature for
        // degree 3.
        qnvec::Vector<double> knots(static_cast<std::size_t>(degree + 1), 0.0);
        for (double k : {0.25, 0.5, 0.5, 0.8})
            knots.push_back(k);
        knots.insert(knots.end(), static_cast<std::size_t>(degree + 1), 1.0);
        const int n = static_cast<int>(knots.size()) - degree - 1;
        qnvec::Vector<DVec3> ctrl;
        for (int j = 0; j < n; ++j)
            ctrl.push_back(DVec3(uni(-1, 1), uni(-1, 1), uni(-1, 1)));
        // The empty weight list makes the spline polynomial, which is the form compared with scipy
        // here.
        const TavrelBSplineCurve3 c(degree, knots, ctrl, {});
        // The script reads one line of numbers: degree, knot count and knots, point count, the
        // dimension 3 and the points, then the parameter count and the parameters. Seventeen
        // significant digits are enough to restore each double exactly, so both sides evaluate the
        // same curve.
        std::ostringstream in;
        in.precision(17);
        in << degree << " " << knots.size();
        for (double k : knots)
            in << " " << k;
        in << " " << n << " 3";
        for (const auto& p : ctrl)
            in << " " << p.x << " " << p.y << " " << p.z;
        std::vector<double> ts;
        for (int i = 0; i < 10; ++i)
            ts.push_back(uni(0.0, 1.0));
        in << " " << ts.size();
        for (double t : ts)
            in << " " << t;
        const std::vector<double> ref = pyoracle::run("bspline.py", in.str());
        // Each parameter yields 12 numbers: the point and three derivatives with three coordinates
        // each, so coordinate c of derivative k at parameter i is at 12 i + 3 k + c. The assertion
        // stops the test before a short answer is indexed beyond its end.
        ASSERT_EQ(ref.size(), ts.size() * 12);
        for (std::size_t i = 0; i < ts.size(); ++i) {
            DVec3 d[4];
            c.curveEval3(ts[i], d[0], d[1], d[2], d[3]);
            for (int k = 0; k < 4; ++k)
                near(d[k], DVec3(ref[12 * i + 3 * k], ref[12 * i + 3 * k + 1], ref[12 * i + 3 * k + 2]),
                     1e-10 * std::pow(10.0, k));
        }
    }
    // 27 zeros and 27 ones are a valid clamped knot vector for degree 26 with 27 points, since 54
    // - 26 - 1 = 27. With all counts consistent, the degree is the only reason left to refuse the
    // curve.
    qnvec::Vector<double> clamped27(27, 0.0);
    clamped27.insert(clamped27.end(), 27, 1.0);
    EXPECT_EQ(keyOf([&] { TavrelBSplineCurve2(26, clamped27, qnvec::Vector<DVec2>(27), {}); }),
              "Unsupported_operation_on_this_type_of_manifold@tavrelmanifolds");
}

// Every box contains a dense sampling of its manifold and exceeds it only by the sampling error.
TEST(TavrelManifoldsTest, ExactBoxesOverParameterBoxes) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const DVec3 o(1, 2, 3);
    // Samples the interval at 4001 parameters including both ends and compares the extremes with
    // the box in both directions: the box may not cut off a sample, and it may not be noticeably
    // larger than the samples.
    auto checkCurve = [](const auto& c, double a, double b) {
        auto box = c.getCoordBoxFromParBox(qngeom::Box(a, b));
        const int D = c.getSdim();
        std::vector<double> lo(D, 1e300), hi(D, -1e300);
        for (int k = 0; k <= 4000; ++k) {
            typename std::remove_cvref_t<decltype(c)>::Point p;
            c.curveEval0(a + (b - a) * k / 4000.0, p);
            for (int i = 0; i < D; ++i) {
                lo[i] = std::min(lo[i], p[i]);
                hi[i] = std::max(hi[i], p[i]);
            }
        }
        for (int i = 0; i < D; ++i) {
            EXPECT_LE(box->getMinCoord(i), lo[i] + 1e-12);
            EXPECT_GE(box->getMaxCoord(i), hi[i] - 1e-12);
            // An extremum between two samples is missed by a second-order amount. On the full
            // circle of radius 2 half a step is about 0.00079, and the error is about 2 *
            // 0.00079^2 / 2 = 6e-7, so 1e-5 leaves room while still catching a box that is merely
            // a rough bound.
            EXPECT_GT(box->getMinCoord(i), lo[i] - 1e-5);
            EXPECT_LT(box->getMaxCoord(i), hi[i] + 1e-5);
        }
    };
    checkCurve(TavrelLine3(o, e1 * 2.0, -1, 1), -0.5, 0.7);
    checkCurve(TavrelCircle3(o, e1, e2, 2.0), 0.3, 5.5);
    checkCurve(TavrelCircle3(o, e1, e2, 2.0), 0.0, 2 * M_PI);
    // The axes (0, 1) and (1, 0) form a left-handed frame, so this circle is traversed clockwise,
    // and the interval also crosses the parameter 0.
    checkCurve(TavrelCircle2(DVec2(1, 1), DVec2(0, 1), DVec2(1, 0), 1.0, -3, 3), -2.0, 1.0);
    checkCurve(rationalCubic(), 0.1, 1.9);
    auto checkSurf = [](const GeomSurf& s, qnvec::DVec2 lo2, qnvec::DVec2 hi2) {
        auto box = s.getCoordBoxFromParBox(qngeom::Box(lo2, hi2));
        std::vector<double> lo(3, 1e300), hi(3, -1e300);
        for (int a = 0; a <= 300; ++a)
            for (int b = 0; b <= 300; ++b) {
                DVec3 p;
                s.surfEval0(DVec2(lo2.x + (hi2.x - lo2.x) * a / 300.0, lo2.y + (hi2.y - lo2.y) * b / 300.0), p);
                for (int i = 0; i < 3; ++i) {
                    lo[i] = std::min(lo[i], p[i]);
                    hi[i] = std::max(hi[i], p[i]);
                }
            }
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(box->getMinCoord(i), lo[i] + 1e-12);
            EXPECT_GE(box->getMaxCoord(i), hi[i] - 1e-12);
            // The surface grid has only 301 values per direction, so its error is larger than the
            // curves'. At the outer rim of the full torus, radius 2.5, half a step is about 0.0105
            // and the miss about 1.4e-4, which is below the 1e-3 allowed.
            EXPECT_GT(box->getMinCoord(i), lo[i] - 1e-3);
            EXPECT_LT(box->getMaxCoord(i), hi[i] + 1e-3);
        }
    };
    checkSurf(TavrelPlane(o, e1, e2 * 3.0, -1, 1, -1, 1), {-0.5, 0}, {1, 0.5});
    checkSurf(TavrelCylinder(o, e1, e2, e3 * 2.0, 1.5, 0, 2 * M_PI, 0, 1, true), {0.4, 0.1}, {3.5, 0.9});
    checkSurf(TavrelCylinder(o, e1, e2, e3, 1.5, 0, 2 * M_PI, 0, 1, false), {0.1, 0.4}, {0.9, 4.5});
    // The patches are chosen so that some coordinate extremes lie inside and others on the border:
    // a sphere without and with its poles, and further down polar planes and cones with and
    // without their collapsed side v = 0. A box taken from the corners alone would fail on several
    // of them.
    checkSurf(TavrelSphere(o, e1, e2, e3, 2.0, 0, 2 * M_PI, -M_PI / 2, M_PI / 2), {0.3, -1.2}, {4.0, 0.7});
    checkSurf(TavrelSphere(o, e1, e2, e3, 2.0, 0, 2 * M_PI, -M_PI / 2, M_PI / 2), {0, -M_PI / 2}, {2 * M_PI, M_PI / 2});
    checkSurf(TavrelPolarPlane(o, e1, e2, 0, 2 * M_PI, 0, 3), {0.3, 0.5}, {2.0, 2.5});
    checkSurf(TavrelPolarPlane(o, e1, e2, 0, 2 * M_PI, 0, 3), {-1.0, 0.0}, {4.0, 1.0});
    checkSurf(TavrelCone(o, e1, e2, e3, 0.4, 0, 2 * M_PI, 0, 3), {0.3, 0.0}, {4.0, 2.0});
    checkSurf(TavrelCone(o, e1, e2, e3, 1.3, 0, 2 * M_PI, 0, 3), {-2.0, 1.0}, {1.0, 3.0});
    checkSurf(TavrelTorus(o, e1, e2, e3, 2.0, 0.5, 0, 2 * M_PI, 0, 2 * M_PI), {0, 0}, {2 * M_PI, 2 * M_PI});
    checkSurf(TavrelTorus(o, e1, e2, e3, 2.0, 0.5, 0, 2 * M_PI, 0, 2 * M_PI), {0.4, 2.5}, {2.0, 5.0});
    // The element type is spelled out because the four pointers have different types and the list
    // could not be deduced. An empty parameter box has to give an empty coordinate box. Each
    // surface is owned by the loop and deleted at the end of its round.
    for (const GeomSurf* s : std::initializer_list<const GeomSurf*>{new TavrelSphere(), new TavrelPolarPlane(), new TavrelCone(),
                                                                    new TavrelTorus()}) {
        EXPECT_TRUE(s->getCoordBoxFromParBox(qngeom::Box())->isEmpty());
        delete s;
    }
    // The helix's box encloses its points and is the sum of the ranges of circle and rise.
    const TavrelHelix helix(o, e1, e2, e3, 1.5, 2.0, 0, 20);
    const auto box = helix.getCoordBoxFromParBox(qngeom::Box(0.5, 3.0));
    for (int k = 0; k <= 4000; ++k) {
        DVec3 p;
        helix.curveEval0(0.5 + 2.5 * k / 4000.0, p);
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(box->getMinCoord(i), p[i] + 1e-12);
            EXPECT_GE(box->getMaxCoord(i), p[i] - 1e-12);
        }
    }
    // The circle of radius 1.5 spans at most 3.0 in any coordinate. With a pitch of 2 the rise is
    // 1 / pi per radian, so over the parameter width 2.5 it adds 2.5 / pi times the coordinate's
    // share of e3. The box may not exceed the sum of the two.
    for (int i = 0; i < 3; ++i) EXPECT_LE(box->getMaxCoord(i) - box->getMinCoord(i), 3.0 + 2.5 / M_PI * std::fabs(e3[i]) + 1e-12);
}

// An arc far out on the parameter line gives the box of the same arc near 0, at a cost that does
// not depend on the offset; ends that are not finite, or too large to place within a period,
// are refused.
TEST(TavrelManifoldsTest, BoxesOfFarOffPeriodicIntervals) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const DVec3 o(1, 2, 3);
    const TavrelCircle3 circle(o, e1, e2, 2.0);
    const TavrelCylinder cylinder(o, e1, e2, e3, 1.5, 0, 2 * M_PI, 0, 1, true);
    const TavrelSphere sphere(o, e1, e2, e3, 2.0, 0, 2 * M_PI, -M_PI / 2, M_PI / 2);
    for (double periods : {-1e9, -3.0, 1.0, 7.0, 1e6, 1e12}) {
        SCOPED_TRACE(periods);
        const double shift = periods * 2 * M_PI;
        // This local variable hides the function near for the rest of the loop body, so the
        // coordinates below are compared by EXPECT_NEAR.
        auto near = circle.getCoordBoxFromParBox(qngeom::Box(0.3, 1.9));
        auto far = circle.getCoordBoxFromParBox(qngeom::Box(0.3 + shift, 1.9 + shift));
        auto nearCyl = cylinder.getCoordBoxFromParBox(qngeom::Box(qnvec::DVec2(4.0, 0.2), qnvec::DVec2(5.5, 0.8)));
        auto farCyl = cylinder.getCoordBoxFromParBox(
            qngeom::Box(qnvec::DVec2(4.0 + shift, 0.2), qnvec::DVec2(5.5 + shift, 0.8)));
        auto nearSph = sphere.getCoordBoxFromParBox(qngeom::Box(qnvec::DVec2(2.5, -0.3), qnvec::DVec2(3.9, 0.6)));
        auto farSph = sphere.getCoordBoxFromParBox(
            qngeom::Box(qnvec::DVec2(2.5 + shift, -0.3), qnvec::DVec2(3.9 + shift, 0.6)));
        // Adding the shift rounds the parameters themselves, and no box computation can recover
        // what is lost there. At 1e12 periods the shift is about 6.3e12, where neighbouring
        // doubles lie about 0.001 apart; the tolerance grows to about 0.06. For a single period it
        // stays near 6e-14.
        const double tol = 1e-14 * std::max(1.0, std::fabs(shift));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(far->getMinCoord(i), near->getMinCoord(i), tol);
            EXPECT_NEAR(far->getMaxCoord(i), near->getMaxCoord(i), tol);
            EXPECT_NEAR(farCyl->getMinCoord(i), nearCyl->getMinCoord(i), tol);
            EXPECT_NEAR(farCyl->getMaxCoord(i), nearCyl->getMaxCoord(i), tol);
            EXPECT_NEAR(farSph->getMinCoord(i), nearSph->getMinCoord(i), tol);
            EXPECT_NEAR(farSph->getMaxCoord(i), nearSph->getMaxCoord(i), tol);
        }
    }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // Near 1e17 neighbouring doubles are 16 apart, more than a whole period, so such an end has no
    // meaningful angle; 1e17 + 4 even rounds back to 1e17. The remaining pairs have ends that are
    // huge, NaN or infinite. All are narrower than a period or not comparable, except the last,
    // whose end is infinite.
    const std::pair<double, double> refused[] = {{9.6e266, 9.6e266}, {1e17, 1e17 + 4}, {-1e300, -1e300},
                                                 {nan, 1.0},         {0.0, nan},        {-inf, 0.0}};
    for (const auto& [a, b] : refused) {
        SCOPED_TRACE(testing::Message() << a << " " << b);
        EXPECT_EQ(keyOf([&] { circle.getCoordBoxFromParBox(qngeom::Box(a, b)); }),
                  "Internal_geometry_error@tavrelmanifolds");
        EXPECT_EQ(keyOf([&] {
                      cylinder.getCoordBoxFromParBox(qngeom::Box(qnvec::DVec2(a, 0.0), qnvec::DVec2(b, 1.0)));
                  }),
                  "Internal_geometry_error@tavrelmanifolds");
    }
    // A whole period or more needs no position within it.
    auto whole = circle.getCoordBoxFromParBox(qngeom::Box(1e300, 3e300));
    auto full = circle.getCoordBoxFromParBox(qngeom::Box(0.0, 2 * M_PI));
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(whole->getMinCoord(i), full->getMinCoord(i));
        EXPECT_DOUBLE_EQ(whole->getMaxCoord(i), full->getMaxCoord(i));
    }
}

// A full circle started elsewhere is the same circle shifted along its parameter, over the
// same full range; an arc has no other start.
TEST(TavrelManifoldsTest, FullCirclesStartAnywhere) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const TavrelCircle3 circle(DVec3(1, 2, 3), e1, e2, 2.0);
    for (double start : {0.0, 1.3, 2 * M_PI - 0.1, -4.0, 20.0}) {
        SCOPED_TRACE(start);
        const auto moved = circle.startingAt(start);
        EXPECT_TRUE(moved->isPeriodic());
        EXPECT_EQ(moved->getParMin(0), 0.0);
        EXPECT_EQ(moved->getParMax(0), 2 * M_PI);
        for (double s : {0.0, 0.7, 3.0, 2 * M_PI}) {
            DVec3 p, d1, d2, q, q1, q2;
            moved->curveEval2(s, p, d1, d2);
            // The moved circle at s has to match the old one at s + start in the point and in both
            // derivatives, so a circle that is merely congruent, or that runs the other way, does
            // not pass.
            circle.curveEval2(s + start, q, q1, q2);
            EXPECT_NEAR((p - q).norm() + (d1 - q1).norm() + (d2 - q2).norm(), 0.0, 1e-14);
        }
    }
    // This range spans a whole turn, and the call below is still expected to be refused: for a
    // circle built with an explicit range, its length alone does not permit another start.
    const TavrelCircle2 arc(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0, 0.0, 2 * M_PI);
    EXPECT_EQ(keyOf([&] { arc.startingAt(1.0); }), "Unsupported_operation_on_this_type_of_manifold@tavrelmanifolds");
}

TEST(TavrelManifoldsTest, TransformsBySupportedKinds) {
    qngeom::Transform affine(3);
    // Scaling by 1, 2 and 3 along the axes distorts circles into ellipses, so this map suits only
    // manifolds without a fixed round shape. The other map has one scale factor but includes a
    // mirror, which turns the right-handed frames below into left-handed ones that still have to
    // evaluate properly.
    affine.addScale(qnvec::DVec3(1, 2, 3)).addRotation(0.3, qnvec::DVec3(1, 1, 0)).addTranslation(qnvec::DVec3(1, 0, 2));
    qngeom::Transform similar(3);
    similar.addScale(2.0).addMirror(qnvec::DVec3(0, 1, 1)).addRotation(1.1, qnvec::DVec3(0, 0, 1)).addTranslation(
        qnvec::DVec3(-1, 4, 2));
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    // Each transformed manifold keeps its parameter ranges and evaluates to the transformed
    // points of the original at the same parameters (the table parts keep their parameters).
    auto checkCurve = [](TavrelCurve3& c, const qngeom::Transform& t) {
        const double t0 = c.getParMin(0), t1 = c.getParMax(0);
        // The expected points are computed first because transform changes the curve in place.
        // Afterwards the curve is evaluated at the same fractions of its range, and since the
        // range is required to be unchanged, these are the same parameters.
        std::vector<DVec3> before;
        for (double s : {0.1, 0.5, 0.9}) {
            DVec3 p;
            c.curveEval0(c.getParMin(0) + s * (c.getParMax(0) - c.getParMin(0)), p);
            t.transformPoint(p);
            before.push_back(p);
        }
        c.transform(t);
        EXPECT_EQ(c.getParMin(0), t0);
        EXPECT_EQ(c.getParMax(0), t1);
        int i = 0;
        for (double s : {0.1, 0.5, 0.9}) {
            DVec3 p;
            c.curveEval0(c.getParMin(0) + s * (c.getParMax(0) - c.getParMin(0)), p);
            near(p, before[i++], 1e-12);
        }
    };
    auto checkSurf = [](TavrelSurf& c, const qngeom::Transform& t) {
        const DVec2 lo(c.getParMin(0), c.getParMin(1)), hi(c.getParMax(0), c.getParMax(1));
        std::vector<DVec3> before;
        const DVec2 at[3] = {{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.7}};
        // The lambda refers to the surface itself and reads its ranges on every call, so it serves
        // before and after the transform. The exact comparisons of the ranges guarantee that both
        // uses mean the same parameters.
        auto par = [&](DVec2 s) {
            return DVec2(c.getParMin(0) + s.x * (c.getParMax(0) - c.getParMin(0)),
                         c.getParMin(1) + s.y * (c.getParMax(1) - c.getParMin(1)));
        };
        for (DVec2 s : at) {
            DVec3 p;
            c.surfEval0(par(s), p);
            t.transformPoint(p);
            before.push_back(p);
        }
        c.transform(t);
        EXPECT_EQ(c.getParMin(0), lo.x);
        EXPECT_EQ(c.getParMin(1), lo.y);
        EXPECT_EQ(c.getParMax(0), hi.x);
        EXPECT_EQ(c.getParMax(1), hi.y);
        for (int i = 0; i < 3; ++i) {
            DVec3 p;
            c.surfEval0(par(at[i]), p);
            near(p, before[i], 1e-12);
        }
    };
    TavrelLine3 line(DVec3(1, 2, 3), e1, 0, 1);
    checkCurve(line, affine);
    TavrelBSplineCurve3 spline = rationalCubic();
    checkCurve(spline, affine);
    TavrelCircle3 circle(DVec3(1, 2, 3), e1, e2, 1.5, 0.2, 3.0);
    checkCurve(circle, similar);
    EXPECT_EQ(keyOf([&] { circle.transform(affine); }), "Unsupported_operation_on_this_type_of_manifold@tavrelmanifolds");
    TavrelPlane plane(DVec3(0, 1, 0), e1, e2, 0, 1, 0, 1);
    checkSurf(plane, affine);
    TavrelCylinder cyl(DVec3(), e1, e2, e3, 1.0, 0, 2 * M_PI, 0, 2, true);
    checkSurf(cyl, similar);
    TavrelSphere sphere(DVec3(), e1, e2, e3, 1.0, 0, 2 * M_PI, -M_PI / 2, M_PI / 2);
    checkSurf(sphere, similar);
    TavrelPolarPlane polar(DVec3(1, 0, 0), e1, e2, 0, 2 * M_PI, 0, 2);
    checkSurf(polar, similar);
    TavrelCone cone(DVec3(0, 1, 0), e1, e2, e3, 0.5, 0, 2 * M_PI, 0.5, 2);
    checkSurf(cone, similar);
    TavrelTorus torus(DVec3(0, 0, 1), e1, e2, e3, 2.0, 0.5, 0.5, 2.0, -1.0, 3.0);
    checkSurf(torus, similar);
    TavrelHelix helix(DVec3(1, 2, 3), e1, e2, e3, 1.5, -0.7, 0.2, 9.0);
    checkCurve(helix, similar);
    EXPECT_EQ(keyOf([&] { helix.transform(affine); }), "Unsupported_operation_on_this_type_of_manifold@tavrelmanifolds");
    // The five surfaces were already moved by the similar map above; each has circular sections
    // that an unequal scaling would destroy, so each must refuse it. The plane is absent from the
    // list because it accepts any affine map.
    for (TavrelSurf* s : std::initializer_list<TavrelSurf*>{&cyl, &sphere, &polar, &cone, &torus}) {
        EXPECT_EQ(keyOf([&] { s->transform(affine); }), "Unsupported_operation_on_this_type_of_manifold@tavrelmanifolds");
    }
    // A transform of the plane does not fit a space curve and is refused under a key of its own,
    // distinct from that of an unsupported kind of map.
    EXPECT_EQ(keyOf([&] { line.transform(qngeom::Transform(2)); }), "Bad_transformation_inputs@tavrelmanifolds");
}

TEST(TavrelManifoldsTest, KernelSlotsSplineFormAndApproxFactor) {
    TavrelBSplineCurve3 spline = rationalCubic();
    auto form = spline.getSplineForm();
    ASSERT_NE(form, nullptr);
    // The spline form of a spline is the same curve again, which the checksum confirms without
    // comparing the data one by one. The lines, circles and spheres below answer with a null
    // pointer, so callers have to test the result before using it.
    EXPECT_EQ(static_cast<const GeomMfd&>(*form).calculateCheckSum(), spline.calculateCheckSum());
    EXPECT_EQ(TavrelLine3().getSplineForm(), nullptr);
    EXPECT_EQ(TavrelCircle2().getSplineForm(), nullptr);
    EXPECT_EQ(TavrelSphere().getSplineForm(), nullptr);
    TavrelCircle2 c;
    c.setApproxFactor(0.25);
    EXPECT_EQ(c.getApproxFactor(), 0.25);
    TavrelPlane p;
    p.setApproxFactor(3.0);
    EXPECT_EQ(p.getApproxFactor(), 3.0);
    EXPECT_EQ(keyOf([&] { c.kernelReserved3(); }), "Unsupported_operation_on_this_type_of_manifold@tavrelmanifolds");
    EXPECT_EQ(keyOf([&] { p.kernelReserved1(); }), "Unsupported_operation_on_this_type_of_manifold@tavrelmanifolds");
    EXPECT_TRUE(TavrelCircle2().isPeriodic(0));
    EXPECT_FALSE(TavrelCircle2(DVec2(), DVec2(1, 0), DVec2(0, 1), 1.0, 0, 1).isPeriodic(0));
    EXPECT_TRUE(TavrelCylinder().isPeriodic(0));
    EXPECT_FALSE(TavrelCylinder().isPeriodic(1));
    // Periodic directions of the new surfaces: full angle ranges only, the torus per direction.
    const DVec3 o, x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Each row states which directions are periodic. The call without an argument is true if
    // either direction is, and a direction that is not periodic reports an infinite period instead
    // of 0.
    const struct {
        const char* name;
        std::shared_ptr<GeomSurf> s;
        bool u, v;
    } periodic[] = {
        {"cone", std::make_shared<TavrelCone>(o, x, y, z, 0.5, 0, 2 * M_PI, 0, 1), true, false},
        {"cone patch", std::make_shared<TavrelCone>(o, x, y, z, 0.5, 0, 3, 0, 1), false, false},
        {"polar plane", std::make_shared<TavrelPolarPlane>(o, x, y, 0, 2 * M_PI, 0, 1), true, false},
        {"torus", std::make_shared<TavrelTorus>(o, x, y, z, 2, 1, 0, 2 * M_PI, 0, 2 * M_PI), true, true},
        {"torus ring", std::make_shared<TavrelTorus>(o, x, y, z, 2, 1, 0, 2 * M_PI, -1, 1), true, false},
        {"torus band", std::make_shared<TavrelTorus>(o, x, y, z, 2, 1, 1, 2, 0, 2 * M_PI), false, true},
        {"torus patch", std::make_shared<TavrelTorus>(o, x, y, z, 2, 1, 1, 2, -1, 1), false, false},
    };
    for (const auto& c : periodic) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.s->isPeriodic(0), c.u);
        EXPECT_EQ(c.s->isPeriodic(1), c.v);
        EXPECT_EQ(c.s->isPeriodic(), c.u || c.v);
        EXPECT_EQ(c.s->getPeriod(0), c.u ? 2 * M_PI : std::numeric_limits<double>::infinity());
        EXPECT_EQ(c.s->getPeriod(1), c.v ? 2 * M_PI : std::numeric_limits<double>::infinity());
    }
    const TavrelHelix helix(o, x, y, z, 1, 1, 0, 10 * M_PI);
    EXPECT_FALSE(helix.isPeriodic(0));
    EXPECT_EQ(helix.getResPoints(0), 20) << "one start guess per quarter turn";
    // The range 0 to 10 pi above is 20 quarter turns. A range of 0.1 is only a small part of one,
    // and the count does not fall below 2.
    EXPECT_EQ(TavrelHelix(o, x, y, z, 1, 1, 0, 0.1).getResPoints(0), 2);
    // A degree-1 polynomial spline has zero second and third derivatives.
    TavrelBSplineCurve2 poly(1, {0, 0, 0.5, 1, 1}, {DVec2(0, 0), DVec2(1, 2), DVec2(3, 1)}, {});
    // The 9s are there to be overwritten: an evaluation that left the second or third derivative
    // untouched would otherwise go unnoticed, as the expected value is zero.
    DVec2 pt, d1, d2(9, 9), d3(9, 9);
    poly.curveEval3(0.7, pt, d1, d2, d3);
    EXPECT_EQ(d2.norm2() + d3.norm2(), 0.0);
}

// The record of each class, round trip in both stream kinds through the serial factory.
std::vector<std::shared_ptr<qnbase::Serializable>> samples() {
    // Every call draws a new frame and a new cubic, so the tests that use this list see different
    // numbers. Classes with full and partial ranges appear in both forms, and there is a mesh with
    // and one without corner parameters, so that the optional parts of the records are exercised
    // as well.
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    return {std::make_shared<TavrelLine2>(DVec2(1, 2), DVec2(0.5, 0.5), -1, 2),
            std::make_shared<TavrelLine3>(DVec3(1, 2, 3), e2, 0, 4),
            std::make_shared<TavrelCircle2>(DVec2(1, 2), DVec2(0, 1), DVec2(-1, 0), 2.0, 0.5, 1.0),
            std::make_shared<TavrelCircle3>(DVec3(1, 2, 3), e1, e2, 3.0),
            std::make_shared<TavrelEllipse2>(DVec2(1, 2), DVec2(2, 0.5), DVec2(-0.5, 1), 0.25, 2.5),
            std::make_shared<TavrelEllipse2>(DVec2(-1, 0), DVec2(3, 0), DVec2(0, 1)),
            std::make_shared<TavrelBSplineCurve2>(2, qnvec::Vector<double>{0, 0, 0, 1, 1, 1},
                                                  qnvec::Vector<DVec2>{{0, 0}, {1, 1}, {2, 0}}, qnvec::Vector<double>{}),
            std::make_shared<TavrelBSplineCurve3>(rationalCubic()),
            std::make_shared<TavrelPlane>(DVec3(1, 0, 0), e1, e3, -1, 1, 0, 2),
            std::make_shared<TavrelCylinder>(DVec3(0, 0, 1), e2, e3, e1, 2.0, 0.5, 1.5, 0, 3, false),
            std::make_shared<TavrelSphere>(DVec3(0, 1, 0), e3, e1, e2, 1.5, 0, 2 * M_PI, -1, 1),
            std::make_shared<TavrelHelix>(DVec3(1, 0, 2), e2, e3, e1, 0.5, 1.5, -2, 7),
            std::make_shared<TavrelPolarPlane>(DVec3(0, 0, 1), e1, e3, 0.5, 2.0, 0.25, 3),
            std::make_shared<TavrelPolarPlane>(DVec3(0, 0, 1), e1, e3, 0, 2 * M_PI, 0, 3),
            std::make_shared<TavrelCone>(DVec3(2, 0, 1), e3, e1, e2, 0.3, 0, 2 * M_PI, 0, 2),
            std::make_shared<TavrelCone>(DVec3(2, 0, 1), e3, e1, e2, 0.3, 1, 2, 0.5, 2),
            std::make_shared<TavrelTorus>(DVec3(0, 1, 1), e1, e2, e3, 3.0, 1.0, 0, 2 * M_PI, 0, 2 * M_PI),
            std::make_shared<TavrelTorus>(DVec3(0, 1, 1), e1, e2, e3, 3.0, 1.0, 0.5, 1.5, -1, 1),
            std::make_shared<TavrelPolyline3>(qnvec::Vector<DVec3>{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}},
                                              qnvec::Vector<double>{0, 1, 3}),
            std::make_shared<TavrelPolyline2>(qnvec::Vector<DVec2>{{0, 0}, {1, 0}, {1, 1}, {0, 0}},
                                              qnvec::Vector<double>{0, 1, 2, 2 + std::sqrt(2.0)}),
            std::make_shared<TavrelMeshSurf>(qnvec::Vector<DVec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}},
                                             qnvec::Vector<TavrelMeshSurf::Corners>{{0, 1, 2}, {0, 2, 3}},
                                             qnvec::Vector<TavrelMeshSurf::CornerParams>{{0, 0, 1, 0, 1, 1},
                                                                                         {0, 0, 1, 1, 0, 1}}),
            std::make_shared<TavrelMeshSurf>(qnvec::Vector<DVec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                                             qnvec::Vector<TavrelMeshSurf::Corners>{{0, 1, 2}},
                                             qnvec::Vector<TavrelMeshSurf::CornerParams>{})};
}

// Casts from the serialisation base to the manifold base, which needs the object to be of a class
// that has both; a reference cast throws std::bad_cast otherwise.
std::uint64_t checksumOf(const qnbase::Serializable& s) { return dynamic_cast<const GeomMfd&>(s).calculateCheckSum(); }

TEST(TavrelRecordsTest, RoundTripInBothStreamKinds) {
    // The factory below creates objects from their class IDs, so this call goes first. Each
    // records test makes it for itself and can thus run alone or in any order, which requires that
    // repeated calls in one process do no harm.
    initializeTavrelGeom();
    qnbase::Prop prop;
    for (const auto& s : samples()) {
        SCOPED_TRACE(s->getClassID());
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        s->serialize(os, prop);
        ISerialBinaryMemoryStream is(bytes);
        auto b = qnbase::Serializable::deserializePolymorphic(is);
        EXPECT_EQ(b->getClassID(), s->getClassID());
        EXPECT_EQ(checksumOf(*b), checksumOf(*s));
        EXPECT_EQ(b->calculateCheckSum(), checksumOf(*s)) << "one override answers both bases";
        std::ostringstream text;
        // Checksums are compared for equality, so the text must restore every double bit by bit.
        // Seventeen significant digits do that; the stream's default of six would not.
        text.precision(17);
        OSerialTextStream ot(text);
        s->serialize(ot, prop);
        std::istringstream in(text.str());
        ISerialTextStream it(in);
        auto t = qnbase::Serializable::deserializePolymorphic(it);
        EXPECT_EQ(checksumOf(*t), checksumOf(*s));
        // Every truncated prefix fails with the stream's key.
        for (std::size_t n = 0; n < bytes.size(); n += 3) {
            // Steps of 3 share no factor with the 8 bytes of a double, so the cuts fall inside
            // numbers as well as between them. The full length is never reached. The failure may
            // come from the stream running dry or from the manifold's own test of the announced
            // count, hence the two keys.
            SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            ISerialBinaryMemoryStream ip(prefix);
            const std::string key = keyOf([&] { qnbase::Serializable::deserializePolymorphic(ip); });
            EXPECT_TRUE(key == "End_of_file_reached@serialstream" || key == "End_of_file_reached@tavrelmanifolds")
                << n << " " << key;
        }
    }
}

TEST(TavrelRecordsTest, EveryDefiningNumberChangesTheChecksum) {
    initializeTavrelGeom();
    qnbase::Prop prop;
    for (const auto& s : samples()) {
        SCOPED_TRACE(s->getClassID());
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        s->serializeRaw(os, prop);
        // A raw record starts with two 4-byte integers, the version and the count, and the rest
        // are 8-byte doubles. Number i therefore begins at byte 8 + 8 i.
        const std::size_t n = (bytes.size() - 8) / 8;
        int accepted = 0;
        for (std::size_t i = 0; i < n; ++i) {
            SerialByteVector changed = bytes;
            double x;
            std::memcpy(&x, changed.data() + 8 + 8 * i, 8);
            // A relative change would leave a zero as it is, so zeros become 1e-9. Other values
            // move by one part in 1e9, far above rounding, so a checksum that includes the number
            // has to notice it.
            x = x == 0.0 ? 1e-9 : x * (1 + 1e-9);
            std::memcpy(changed.data() + 8 + 8 * i, &x, 8);
            auto fresh = qnbase::Serializable::createEmpty(s->getClassID());
            ISerialBinaryMemoryStream is(changed);
            try {
                fresh->deserializeRaw(is);
            } catch (const qnbase::Exception& e) {
                // A changed number can break a rule of the record, and refusing it is as good as
                // noticing it, but only with this one message; any other exception message fails
                // the test.
                EXPECT_EQ(e.getMessage(0), "Internal_geometry_error") << i;
                continue;
            }
            ++accepted;
            // Flags read back normalised may leave the manifold as it was.
            SerialByteVector again;
            // Writing the manifold out again shows whether the change survived reading. If a flag
            // of 1.000000001 comes back as 1, the bytes equal the untouched record and the
            // checksums must agree; if the bytes differ, the checksums must differ as well.
            OSerialBinaryMemoryStream oa(again);
            fresh->serializeRaw(oa, prop);
            if (again == bytes)
                EXPECT_EQ(checksumOf(*fresh), checksumOf(*s)) << "number " << i;
            else
                EXPECT_NE(checksumOf(*fresh), checksumOf(*s)) << "number " << i;
        }
        // Guards against a test that proves nothing because every altered record was refused.
        EXPECT_GT(accepted, 0);
    }
}

TEST(TavrelRecordsTest, MalformedRecords) {
    // A spline record whose only flaw is its degree: four leading numbers with degree 26, 54 knots
    // and 27 points, then 27 zeros and 27 ones as knots, then 54 zeros as the plane coordinates of
    // the points. Each resize fills only the newly added part.
    std::vector<double> degree26{26, 54, 27, 0};
    degree26.resize(4 + 27, 0.0);
    degree26.resize(4 + 54, 1.0);
    degree26.resize(4 + 54 + 54, 0.0);
    initializeTavrelGeom();
    // Writes the count as given and not as the length of the list, so that a case can announce
    // more numbers than it supplies, fewer than none, or a version other than 0.
    auto record = [](int version, int count, std::vector<double> numbers) {
        SerialByteVector b;
        OSerialBinaryMemoryStream o(b);
        o.write(version);
        o.write(count);
        for (double x : numbers)
            o.write(x);
        return b;
    };
    struct Case {
        const char* name;
        const char* cls;
        SerialByteVector bytes;
        std::string key;
    };
    // Each record breaks one rule and is otherwise plausible. The mesh corner case names point 3
    // of points 0 to 2; the polyline parameters 1, 1 do not increase; the unclamped knots start 0,
    // 0.5 although degree 1 needs the first one twice; the spindle torus has two equal radii. The
    // full polar plane and full torus tube set the flag for a whole turn on a range of only 0 to
    // 1.
    const Case cases[] = {
        {"version", "TavrelLine2", record(1, 0, {}), "Incompatible_native_file_version@tavrelmanifolds"},
        {"huge count", "TavrelSphere", record(0, 1 << 30, {1}), "End_of_file_reached@tavrelmanifolds"},
        {"negative count", "TavrelPlane", record(0, -3, {}), "Internal_geometry_error@tavrelmanifolds"},
        {"short line", "TavrelLine2", record(0, 2, {1, 2}), "Internal_geometry_error@tavrelmanifolds"},
        {"NaN", "TavrelLine2", record(0, 6, {0, 0, NAN, 0, 0, 1}), "Internal_geometry_error@tavrelmanifolds"},
        {"zero radius", "TavrelCircle2", record(0, 10, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0}),
         "Internal_geometry_error@tavrelmanifolds"},
        {"spline counts", "TavrelBSplineCurve2", record(0, 5, {1, 1e9, 2, 0, 0}), "Internal_geometry_error@tavrelmanifolds"},
        {"spline degree 26", "TavrelBSplineCurve2", record(0, 4 + 54 + 54, degree26),
         "Unsupported_operation_on_this_type_of_manifold@tavrelmanifolds"},
        {"unclamped", "TavrelBSplineCurve2", record(0, 4 + 4 + 4, {1, 4, 2, 0, 0, 0.5, 1, 1, 0, 0, 1, 1}),
         "Internal_geometry_error@tavrelmanifolds"},
        {"polyline count", "TavrelPolyline3", record(0, 5, {1.5, 0, 0, 0, 0}), "Internal_geometry_error@tavrelmanifolds"},
        {"polyline parameters", "TavrelPolyline2", record(0, 7, {2, 0, 0, 1, 0, 1, 1}),
         "Internal_geometry_error@tavrelmanifolds"},
        {"mesh corner", "TavrelMeshSurf", record(0, 15, {3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 3}),
         "Internal_geometry_error@tavrelmeshsurf"},
        {"mesh lengths", "TavrelMeshSurf", record(0, 15, {3, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 2}),
         "Internal_geometry_error@tavrelmeshsurf"},
        {"latitude", "TavrelSphere",
         record(0, 18, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, -2, 1, 0}), "Internal_geometry_error@tavrelmanifolds"},
        {"flat cone", "TavrelCone", record(0, 18, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, M_PI / 2, 0, 1, 0, 1, 0}),
         "Internal_geometry_error@tavrelmanifolds"},
        {"cone beyond its apex", "TavrelCone", record(0, 18, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0, 1, -1, 1, 0}),
         "Internal_geometry_error@tavrelmanifolds"},
        {"cone axes", "TavrelCone", record(0, 18, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0.5, 0, 1, 0, 1, 0}),
         "Internal_geometry_error@tavrelmanifolds"},
        {"negative radius", "TavrelPolarPlane", record(0, 14, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, -1, 1, 0}),
         "Internal_geometry_error@tavrelmanifolds"},
        {"full polar plane", "TavrelPolarPlane", record(0, 14, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1}),
         "Internal_geometry_error@tavrelmanifolds"},
        {"spindle torus", "TavrelTorus",
         record(0, 20, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0}), "Internal_geometry_error@tavrelmanifolds"},
        {"full torus tube", "TavrelTorus",
         record(0, 20, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 1, 0, 1, 0, 1, 0, 1}), "Internal_geometry_error@tavrelmanifolds"},
        {"flat helix", "TavrelHelix", record(0, 16, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1}),
         "Internal_geometry_error@tavrelmanifolds"},
        {"short helix", "TavrelHelix", record(0, 15, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0}),
         "Internal_geometry_error@tavrelmanifolds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = qnbase::Serializable::createEmpty(c.cls);
        // Taken before the read so that the last check can tell whether a failed read altered
        // anything. Reading therefore has to validate the whole record before it touches the
        // object.
        const std::uint64_t before = checksumOf(*fresh);
        ISerialBinaryMemoryStream is(c.bytes);
        EXPECT_EQ(keyOf([&] { fresh->deserializeRaw(is); }), c.key);
        EXPECT_EQ(checksumOf(*fresh), before) << "a failed read leaves the manifold";
    }
}

// The projector handed out by each manifold drives NLSQFunctor::iterate to the closed-form
// nearest point (the iteration stops once the residual changes by less than a thousandth of
// its length, hence the tolerances).
TEST(TavrelProjectionTest, NewtonAgreesWithClosedForms) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const DVec3 c(1, -1, 2);
    const TavrelCircle3 circle(c, e1, e2, 2.0);
    const TavrelSphere sphere(c, e1, e2, e3, 1.5, 0, 2 * M_PI, -M_PI / 2, M_PI / 2);
    const TavrelCylinder cyl(c, e1, e2, e3, 0.7, 0, 2 * M_PI, -5, 5, true);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const DVec3 q = c + DVec3(uni(-3, 3), uni(-3, 3), uni(-3, 3));
        const DVec3 d = q - c;
        {
            // The inner products with e2 and e1 are the coordinates of d in the circle's plane.
            // atan2 answers between -pi and pi, and negative angles are moved up by a turn to lie
            // in the circle's own range; -0.5 becomes about 5.78.
            const double angle = std::atan2(d * e2, d * e1);
            const double a0 = angle < 0 ? angle + 2 * M_PI : angle;
            auto f = circle.getPointProjectFunctor(q, 1e-10, false);
            NLSQVector lo(1), hi(1), x(1);
            // The bounds reach 1 radian to either side, so they contain the nearest point but not
            // the farthest one half a turn away, where the derivative of the distance vanishes
            // too. x enters as the start guess and returns as the result.
            lo[0] = a0 - 1;
            hi[0] = a0 + 1;
            x[0] = a0 + 0.4;
            double res;
            f->iterate(lo, hi, 1e-14, 50, x, res);
            EXPECT_NEAR(x[0], a0, 1e-6);
        }
        {
            const double lon = std::atan2(d * e2, d * e1);
            const double lat = std::asin((d * e3) / d.norm());
            auto f = sphere.getPointProjectFunctor(q, 1e-10, false);
            NLSQVector lo(2), hi(2), x(2);
            lo[0] = lon - 1;
            hi[0] = lon + 1;
            lo[1] = -M_PI / 2;
            hi[1] = M_PI / 2;
            x[0] = lon + 0.3;
            // Near the south pole the start 0.3 below the target would leave the latitude range,
            // so it is moved back to the bound.
            x[1] = std::clamp(lat - 0.3, -M_PI / 2, M_PI / 2);
            double res;
            f->iterate(lo, hi, 1e-14, 50, x, res);
            DVec3 p;
            sphere.surfEval0(DVec2(x[0], x[1]), p);
            // Points are compared here instead of parameters because longitude is poorly
            // determined near a pole. The nearest point lies on the ray from the centre through q,
            // at 1.5 from the centre.
            near(p, c + d * (1.5 / d.norm()), 1e-5);
        }
        {
            const double angle = std::atan2(d * e2, d * e1);
            auto f = cyl.getPointProjectFunctor(q, 1e-10, false);
            NLSQVector lo(2), hi(2), x(2);
            lo[0] = angle - 1;
            hi[0] = angle + 1;
            lo[1] = -5;
            hi[1] = 5;
            x[0] = angle - 0.4;
            x[1] = 0.0;
            double res;
            f->iterate(lo, hi, 1e-14, 50, x, res);
            EXPECT_NEAR(x[0], angle, 1e-6);
            EXPECT_NEAR(x[1], d * e3, 1e-6);
        }
    }
}

// Projections of many points onto circles and spheres: every answer is the nearest point of the
// parameter box (brute force over a dense sample), lies within the box and is at the distance
// reported. Before the closed forms, the bounded projection onto a full sphere stopped at a
// pole for points whose longitude lay opposite the grid guesses there.
TEST(TavrelProjectionTest, ManyPointsFindTheNearestPoint) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const DVec3 c(1, -1, 2);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        TavrelSphere sphere;
        bool boundedOnly;
    } spheres[] = {
        {"full bounded", {c, e1, e2, e3, 1.5, 0, 2 * M_PI, -M_PI / 2, M_PI / 2}, true},
        {"full free", {c, e1, e2, e3, 1.5, 0, 2 * M_PI, -M_PI / 2, M_PI / 2}, false},
        {"patch bounded", {c, e1, e2, e3, 1.5, 0.5, 2.5, -0.5, 1.0}, true},
    };
    // Forty points per case against a grid of 201 by 201 parameters on the sphere, or 4001
    // parameters on the circle.
    const int n = 40, k = 200;
    for (const auto& s : spheres) {
        SCOPED_TRACE(s.name);
        std::vector<DVec3> pts(n);
        for (auto& p : pts) p = c + DVec3(uni(-3, 3), uni(-3, 3), uni(-3, 3));
        pts[0] = c;                    // every point of the sphere is nearest
        pts[1] = c + e3 * 0.7;         // on the axis: the pole
        std::vector<DVec2> uv(n);
        std::vector<double> dist(n);
        s.sphere.surfProjectMany(n, pts.data(), uv.data(), dist.data(), 1e-8, inf, s.boundedOnly, false);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            double best = inf;
            for (int a = 0; a <= k; ++a)
                for (int b = 0; b <= k; ++b) {
                    const double u = s.sphere.getParMin(0) + (s.sphere.getParMax(0) - s.sphere.getParMin(0)) * a / k;
                    const double v = s.sphere.getParMin(1) + (s.sphere.getParMax(1) - s.sphere.getParMin(1)) * b / k;
                    DVec3 p;
                    s.sphere.surfEval0(DVec2(u, v), p);
                    best = std::min(best, (p - pts[i]).norm());
                }
            DVec3 p;
            s.sphere.surfEval0(uv[i], p);
            EXPECT_NEAR((p - pts[i]).norm(), dist[i], 1e-7);
            // Every sample lies on the surface, so the nearest point can be no farther than the
            // best sample; the small margin covers rounding only. This is the check that catches a
            // projection stuck at a point that is not the nearest.
            EXPECT_LE(dist[i], best + 1e-9);
            // For a full sphere the distance is known exactly: for a point 2 from the centre it is
            // 0.5. The patch has no such formula, so the sample bounds it from below; its grid
            // leaves any point of the patch within about 0.01 of a sample, well inside the 0.05.
            if (s.sphere.isPeriodic(0))
                EXPECT_NEAR(dist[i], std::fabs((pts[i] - c).norm() - 1.5), 1e-7);
            else
                EXPECT_GT(dist[i], best - 0.05);
            // Unbounded jobs leave the center and the axis point to the free Newton run, which
            // may name the pole by a latitude beyond it.
            if (s.boundedOnly || i >= 2) {
                EXPECT_GE(uv[i].x, s.sphere.getParMin(0));
                EXPECT_LE(uv[i].x, s.sphere.getParMax(0));
                EXPECT_GE(uv[i].y, s.sphere.getParMin(1));
                EXPECT_LE(uv[i].y, s.sphere.getParMax(1));
            }
        }
    }
    const struct {
        const char* name;
        TavrelCircle3 circle;
    } circles[] = {{"full", {c, e1, e2, 2.0}}, {"arc", {c, e1, e2, 2.0, -1.0, 2.0}}};
    for (const auto& s : circles) {
        SCOPED_TRACE(s.name);
        std::vector<DVec3> pts(n);
        for (auto& p : pts) p = c + DVec3(uni(-3, 3), uni(-3, 3), uni(-3, 3));
        pts[0] = c + qnvec::cross(e1, e2) * 0.5;  // on the axis: every point of the full circle is nearest
        std::vector<double> t(n), dist(n);
        s.circle.curveProjectMany(n, pts.data(), t.data(), dist.data(), 1e-8, inf, true, false);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            double best = inf;
            for (int a = 0; a <= 20 * k; ++a) {
                DVec3 p;
                s.circle.curveEval0(s.circle.getParMin(0) + (s.circle.getParMax(0) - s.circle.getParMin(0)) * a / (20 * k), p);
                best = std::min(best, (p - pts[i]).norm());
            }
            DVec3 p;
            s.circle.curveEval0(t[i], p);
            EXPECT_NEAR((p - pts[i]).norm(), dist[i], 1e-7);
            EXPECT_LE(dist[i], best + 1e-9);
            EXPECT_GT(dist[i], best - 1e-3);
            EXPECT_GE(t[i], s.circle.getParMin(0));
            EXPECT_LE(t[i], s.circle.getParMax(0));
        }
    }
}

// Projections onto cylinders, cones, tori and polar planes, points on their axes, behind the apex and at
// collapsed sides among them: every answer is at the distance reported, no farther than the
// nearest of a dense sample or Open CASCADE's bounded extrema, within the parameter box for
// bounded jobs, and equal to Open CASCADE's on the whole torus, which has no boundary. Random
// points onto a helix of several turns agree with brute force.
TEST(TavrelProjectionTest, CylindersConesToriAndPolarPlanesFindTheNearestPoint) {
    DVec3 e1, e2, e3;
    frame(e1, e2, e3);
    const DVec3 c(1, -1, 2);
    const double inf = std::numeric_limits<double>::infinity();
    const gp_Ax3 ax(pnt(c), dir(e3), dir(e1));
    // Scaled by 2 about c: the frame of length 2 keeps the parameters.
    auto scaled = [&](auto s) {
        // Moving c to the origin before the scaling and back afterwards keeps c fixed, so the axis
        // points chosen below fit the scaled surfaces too. The argument is a copy, and decltype(s)
        // keeps its concrete class in the shared pointer.
        qngeom::Transform t(3);
        t.addTranslation(c * -1.0).addScale(DVec3(2, 2, 2)).addRotation(0.4, e1).addTranslation(c);
        s.transform(t);
        return std::make_shared<decltype(s)>(s);
    };
    const struct {
        const char* name;
        std::shared_ptr<GeomSurf> surf;
        // Null where Open CASCADE's surface has other parameters than ours or no counterpart is
        // set up; such cases rest on the dense sample alone. The flag whole marks a surface
        // without borders, for which its answer must be equalled and not just reached.
        Handle(Geom_Surface) occ;
        bool boundedOnly;
        bool whole;
    } cases[] = {
        {"cone bounded", std::make_shared<TavrelCone>(c, e1, e2, e3, 0.5, 0, 2 * M_PI, 0, 3),
         new Geom_ConicalSurface(ax, 0.5, 0.0), true, false},
        {"cone free", std::make_shared<TavrelCone>(c, e1, e2, e3, 0.5, 0, 2 * M_PI, 0, 3),
         new Geom_ConicalSurface(ax, 0.5, 0.0), false, false},
        {"cone patch", std::make_shared<TavrelCone>(c, e1, e2, e3, 1.0, 0.5, 2.5, 0.5, 2),
         new Geom_ConicalSurface(ax, 1.0, 0.0), true, false},
        {"cylinder bounded", std::make_shared<TavrelCylinder>(c, e1, e2, e3, 0.8, 0, 2 * M_PI, -1, 2, true),
         new Geom_CylindricalSurface(ax, 0.8), true, false},
        {"cylinder patch, angle along v",  // Open CASCADE's parameters the other way round
         std::make_shared<TavrelCylinder>(c, e1, e2, e3, 0.8, 0.5, 2.5, -1, 2, false), nullptr, true, false},
        {"torus", std::make_shared<TavrelTorus>(c, e1, e2, e3, 2.0, 0.6, 0, 2 * M_PI, 0, 2 * M_PI),
         new Geom_ToroidalSurface(ax, 2.0, 0.6), false, true},
        {"torus patch", std::make_shared<TavrelTorus>(c, e1, e2, e3, 2.0, 0.6, 0.5, 2.0, -1.0, 2.0),
         new Geom_ToroidalSurface(ax, 2.0, 0.6), true, false},
        {"polar plane", std::make_shared<TavrelPolarPlane>(c, e1, e2, 0, 2 * M_PI, 0, 2), nullptr, true, false},
        {"polar sector", std::make_shared<TavrelPolarPlane>(c, e1, e2, 0, M_PI / 2, 0, 2), nullptr, true, false},
        {"scaled cone", scaled(TavrelCone(c, e1, e2, e3, 0.5, 0, 2 * M_PI, 0, 1.5)), nullptr, true, false},
        {"scaled polar plane", scaled(TavrelPolarPlane(c, e1, e2, 0, 2 * M_PI, 0, 1)), nullptr, true, false},
    };
    const int n = 40, k = 200;
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        const GeomSurf& s = *cs.surf;
        std::vector<DVec3> pts(n);
        for (auto& p : pts) p = c + DVec3(uni(-3, 3), uni(-3, 3), uni(-3, 3));
        pts[0] = c;             // the apex, the centre
        pts[1] = c + e3 * 0.7;  // on the axis
        pts[2] = c - e3 * 0.5;  // behind the apex
        std::vector<DVec2> uv(n);
        std::vector<double> dist(n);
        s.surfProjectMany(n, pts.data(), uv.data(), dist.data(), 1e-10, inf, cs.boundedOnly, false);
        const double u0 = s.getParMin(0), u1 = s.getParMax(0), v0 = s.getParMin(1), v1 = s.getParMax(1);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            double best = inf;
            for (int a = 0; a <= k; ++a)
                for (int b = 0; b <= k; ++b) {
                    DVec3 p;
                    s.surfEval0(DVec2(u0 + (u1 - u0) * a / k, v0 + (v1 - v0) * b / k), p);
                    best = std::min(best, (p - pts[i]).norm());
                }
            DVec3 p;
            s.surfEval0(uv[i], p);
            EXPECT_NEAR((p - pts[i]).norm(), dist[i], 1e-7);
            EXPECT_LE(dist[i], best + 1e-9);
            // An unbounded job may answer beyond the box, on the surface's continuation.
            if (cs.boundedOnly) {
                // Only bounded jobs have this lower limit. A point 0.5 behind the apex of the free
                // cone is 0.5 from the apex but only 0.5 sin 0.5, about 0.24, from the
                // continuation at negative v, so an unbounded answer may be nearer than every
                // sample.
                EXPECT_GT(dist[i], best - 0.05);
                EXPECT_GE(uv[i].x, u0 - 1e-12);
                EXPECT_LE(uv[i].x, u1 + 1e-12);
                EXPECT_GE(uv[i].y, v0 - 1e-12);
                EXPECT_LE(uv[i].y, v1 + 1e-12);
            }
            if (cs.occ.IsNull()) continue;
            GeomAPI_ProjectPointOnSurf occ(pnt(pts[i]), cs.occ, u0, u1, v0, v1);
            // Open CASCADE looks for perpendicular feet inside the given ranges. If the nearest
            // point lies on the border there may be none, and asking for the lowest distance would
            // then raise an exception.
            if (occ.NbPoints() == 0) continue;
            // One-sided, because a point on the border may be nearer than every perpendicular foot
            // that Open CASCADE reports.
            EXPECT_LE(dist[i], occ.LowerDistance() + 1e-9);
            if (cs.whole) {
                EXPECT_NEAR(dist[i], occ.LowerDistance(), 1e-9);
            }
        }
    }
    // The range of 19 radians is about three turns, and neighbouring turns are 0.9 apart. Many
    // points thus have several local minima of the distance, and a search from too few start
    // guesses would settle on the wrong turn.
    const TavrelHelix helix(c, e1, e2, e3, 1.2, 0.9, -3.0, 16.0);
    std::vector<DVec3> pts(n);
    for (auto& p : pts) p = c + DVec3(uni(-2, 2), uni(-2, 2), uni(-1, 3));
    std::vector<double> t(n), dist(n);
    helix.curveProjectMany(n, pts.data(), t.data(), dist.data(), 1e-10, inf, true, false);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        double best = inf;
        for (int a = 0; a <= 40 * k; ++a) {
            DVec3 p;
            // The numbers -3.0 and 19.0 repeat the start and length of the helix's range above and
            // have to change with it.
            helix.curveEval0(-3.0 + 19.0 * a / (40 * k), p);
            best = std::min(best, (p - pts[i]).norm());
        }
        DVec3 p;
        helix.curveEval0(t[i], p);
        EXPECT_NEAR((p - pts[i]).norm(), dist[i], 1e-7);
        EXPECT_LE(dist[i], best + 1e-9);
        EXPECT_GT(dist[i], best - 1e-3);
    }
}

// Polylines pass through their points at their parameters, run linearly between them, extend
// beyond their ends, wrap around when closed and project onto their nearest segment.
TEST(TavrelPolylineTest, EvaluationPeriodBoxesProjectionAndTransform) {
    // The parameters 1, 3, 6 advance by the segment lengths 2 and 3, so the curve has unit speed,
    // and the expected first derivatives below are unit vectors.
    const TavrelPolyline3 open(qnvec::Vector<DVec3>{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}}, qnvec::Vector<double>{1, 3, 6});
    // At a corner the derivative of the following segment counts: t = 3 gives the point (2, 0, 0)
    // with direction (0, 1, 0). Outside the range the end segments go on straight, so t = 0 lies 1
    // before the first point and t = 7 lies 1 beyond the last.
    const struct {
        double t;
        DVec3 p, d1;
    } cases[] = {{1, {0, 0, 0}, {1, 0, 0}},   {2, {1, 0, 0}, {1, 0, 0}}, {3, {2, 0, 0}, {0, 1, 0}},
                 {4.5, {2, 1.5, 0}, {0, 1, 0}}, {0, {-1, 0, 0}, {1, 0, 0}}, {7, {2, 4, 0}, {0, 1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        DVec3 p, d1, d2(9, 9, 9), d3;
        open.curveEval3(c.t, p, d1, d2, d3);
        near(p, c.p, 1e-14);
        near(d1, c.d1, 1e-14);
        EXPECT_EQ(d2.norm2(), 0.0);
    }
    EXPECT_FALSE(open.isPeriodic());
    // From t = 2 to t = 4 the curve runs from (1, 0, 0) through the corner (2, 0, 0) to (2, 1, 0),
    // which gives the extremes checked here.
    auto box = open.getCoordBoxFromParBox(qngeom::Box(2.0, 4.0));
    EXPECT_DOUBLE_EQ(box->getMinCoord(0), 1.0);
    EXPECT_DOUBLE_EQ(box->getMaxCoord(0), 2.0);
    EXPECT_DOUBLE_EQ(box->getMaxCoord(1), 1.0);
    double t = 0, dist = 0;
    open.curveProject(DVec3(3, 1, 0), t, dist, 1e-12, 1e9, false, false);
    // The nearest point to (3, 1, 0) is (2, 1, 0) on the second segment. It lies 1 beyond the
    // segment's start at parameter 3, hence 4, and its distance is 1.
    EXPECT_DOUBLE_EQ(t, 4.0);
    EXPECT_DOUBLE_EQ(dist, 1.0);

    // A closed square of side 1: period 4, wrapping in both directions.
    const TavrelPolyline2 loop(qnvec::Vector<DVec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
                               qnvec::Vector<double>{0, 1, 2, 3, 4});
    // The loop counts as closed because its last point repeats the first, and its period is the
    // length of the parameter range, 4 - 0.
    EXPECT_TRUE(loop.isPeriodic());
    EXPECT_DOUBLE_EQ(loop.getPeriod(0), 4.0);
    DVec2 a, b, d;
    // Both parameters reduce to 0.5: 4.5 - 4 and -3.5 + 4. The second one shows that negative
    // parameters are wrapped as well, and not extended along the first segment as on an open
    // polyline.
    loop.curveEval1(4.5, a, d);
    loop.curveEval1(-3.5, b, d);
    near(a, DVec2(0.5, 0), 1e-14);
    near(b, DVec2(0.5, 0), 1e-14);
    // The interval crosses the seam: it runs from (0, 0.5) down to the corner (0, 0) and on to
    // (0.5, 0), so the box reaches from 0 to 0.5 in x and up to 0.5 in y.
    auto wrapped = loop.getCoordBoxFromParBox(qngeom::Box(3.5, 4.5));
    EXPECT_DOUBLE_EQ(wrapped->getMinCoord(0), 0.0);
    EXPECT_DOUBLE_EQ(wrapped->getMaxCoord(0), 0.5);
    EXPECT_DOUBLE_EQ(wrapped->getMaxCoord(1), 0.5);

    // Any affine map moves the points and keeps the parameters.
    TavrelPolyline3 moved = open;
    Array<double, 2> h(4, 4);
    h.fill(0.0);
    // The matrix takes (x, y, z) to (x + 2 y, y, 3 z + 5), with the translation in its last
    // column. The end point (2, 3, 0) at parameter 6 therefore moves to (8, 3, 5). Segment lengths
    // change under this map, but the parameters stay as given, so they no longer measure length.
    h(0, 0) = 1, h(0, 1) = 2, h(1, 1) = 1, h(2, 2) = 3, h(2, 3) = 5, h(3, 3) = 1;
    moved.transform(qngeom::Transform(h, false));
    DVec3 q;
    moved.curveEval0(6, q);
    near(q, DVec3(8, 3, 5), 1e-14);
    EXPECT_DOUBLE_EQ(moved.getParMax(0), 6.0);
}

} // namespace
