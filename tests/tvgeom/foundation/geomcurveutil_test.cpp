// Tests of the point projection onto curves and surfaces: closed forms on the stand-in line,
// circle, sphere and cylinder, Open CASCADE on rational B-splines, grids, chains, the box
// pre-filter and the overlap test.
#include "geomcurve2.h"
#include "geomcurve3.h"
#include "geomsurf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax3.hxx>

#include "kerneltestutil.h"
#include "tavrelmanifolds.h"

namespace {

using namespace kerneltest;
using qnvec::DVec2;
using qnvec::DVec3;
constexpr double pi = M_PI;

// A circle arc of the plane through the stand-in: radius r about c from a0 to a1.
qntavrel::TavrelCircle2 arc2(DVec2 c, double r, double a0, double a1) {
    // With these axes the parameter is the counterclockwise angle from the x axis.
    return qntavrel::TavrelCircle2(c, DVec2(1, 0), DVec2(0, 1), r, a0, a1);
}

TEST(CurveProjectTest, LinesAndCirclesMatchTheirClosedForms) {
    // A fixed seed repeats the same points on every run, so a failure can be reproduced.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    const qntavrel::TavrelLine3 line(DVec3(1, 2, 3), DVec3(0.3, -0.4, 1.2), -2.0, 5.0);
    const qntavrel::TavrelCircle2 circle(DVec2(0.5, -1), DVec2(1, 0), DVec2(0, 1), 2.0);
    for (bool fine : {false, true}) {
        SCOPED_TRACE(fine ? "fine grid" : "coarse grid");
        for (int k = 0; k < 200; ++k) {
            const DVec3 p(u(gen), u(gen), u(gen));
            double t, dist;
            line.curveProject(p, t, dist, 1e-6, inf, true, fine);
            const DVec3 dir(0.3, -0.4, 1.2);
            // The direction is not a unit vector: its squared length is 0.09 + 0.16 + 1.44 = 1.69.
            // Dividing by that gives the parameter rather than a length, and the clamp matches the
            // bounded run, which has to stop at the ends -2 and 5.
            const double tc = std::clamp((p - DVec3(1, 2, 3)) * dir / dir.norm2(), -2.0, 5.0);
            EXPECT_NEAR(t, tc, 1e-9);
            EXPECT_NEAR(dist, (DVec3(1, 2, 3) + dir * tc - p).norm(), 1e-9);

            const DVec2 q(u(gen), u(gen));
            // The unbounded run lets the search cross the seam at angle 0, and the result is still
            // folded into the period.
            circle.curveProject(q, t, dist, 1e-6, inf, false, fine);
            const DVec2 r = q - DVec2(0.5, -1);
            double a = std::atan2(r.y, r.x);
            if (a < 0)
                a += 2 * pi;
            // Angles are compared modulo 2 pi, since a foot at the seam may come out just above 0
            // or just below 2 pi. The two checks that follow fix the range as half open, with 0
            // allowed and 2 pi not.
            EXPECT_NEAR(std::remainder(t - a, 2 * pi), 0.0, 1e-9);
            EXPECT_GE(t, 0.0);
            EXPECT_LT(t, 2 * pi);
            // Holds for points inside and outside the circle.
            EXPECT_NEAR(dist, std::fabs(r.norm() - 2.0), 1e-9);
        }
    }
}

TEST(CurveProjectTest, PastTheEndTheUnboundedRunMayLeaveTheRange) {
    const qntavrel::TavrelLine2 line(DVec2(0, 0), DVec2(1, 0), 0.0, 1.0);
    double t, dist;
    // The foot at 2 lies past the end of the range 0 to 1. The unbounded run returns it as it is,
    // while the bounded run below stops at 1 and reports the distance to that end.
    line.curveProject(DVec2(2, 0), t, dist, 1e-6, inf, false, false);
    EXPECT_NEAR(t, 2.0, 1e-12);
    EXPECT_NEAR(dist, 0.0, 1e-12);
    line.curveProject(DVec2(2, 0), t, dist, 1e-6, inf, true, false);
    EXPECT_NEAR(t, 1.0, 1e-12);
    EXPECT_NEAR(dist, 1.0, 1e-12);
    // A foot beyond the end farther than tol away is not taken: the bounded end is nearer.
    line.curveProject(DVec2(2, 0.5), t, dist, 1e-6, inf, false, false);
    // The foot on the extended line is at x = 2, 0.5 below the point. The end at x = 1 would be
    // sqrt(1 + 0.25) = 1.12 away, so the foot past the end wins.
    EXPECT_NEAR(t, 2.0, 1e-12);
    EXPECT_NEAR(dist, 0.5, 1e-12);
}

TEST(CurveProjectTest, PeriodicResultsComeBackIntoThePeriod) {
    const qntavrel::TavrelCircle2 circle(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    double t, dist;
    // From the grid end 2 pi the unbounded run reaches 2 pi + 0.1.
    circle.curveProject(DVec2(std::cos(0.1), std::sin(0.1)), t, dist, 1e-6, inf, false, false);
    EXPECT_NEAR(t, 0.1, 1e-9);
    circle.curveProject(DVec2(std::cos(-0.1), std::sin(-0.1)), t, dist, 1e-6, inf, false, false);
    // The angle -0.1 comes back as 2 pi - 0.1, not as a negative parameter.
    EXPECT_NEAR(t, 2 * pi - 0.1, 1e-9);
}

TEST(CurveProjectTest, EquidistantEndsTryTheLowerEndFirst) {
    // Every point of a circle is equidistant from its centre, so the first guess is kept.
    const auto half = arc2(DVec2(0, 0), 1.0, 0.0, pi);
    double t, dist;
    half.curveProject(DVec2(0, 0), t, dist, 2.0, inf, true, false);
    // Both ends are 1 away from the centre, so the tie goes to the lower one. The exact comparison
    // shows that the guess was not moved at all.
    EXPECT_EQ(t, 0.0);
    EXPECT_NEAR(dist, 1.0, 1e-15);
}

// A curve whose coordinate box is null: no pre-filter.
class BoxlessLine : public FuncCurve2 {
public:
    BoxlessLine() : FuncCurve2(straight<FuncCurve2>(DVec2(0, 0), DVec2(1, 0), 0.0, 1.0)) {}
    // Leaves the projection no box to measure a point against, so the distance limit cannot skip
    // any point.
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box&) const override { return nullptr; }
};

TEST(CurveProjectTest, FarPointsGetNanAndInfinityWithoutProjection) {
    const auto circle = arc2(DVec2(0, 0), 1.0, 0.0, pi / 2);
    // The arc lies in the unit square. The first point is exactly 1 away from it and the third
    // 0.5, so both are projected under the limit 1; the second and fourth are well beyond it.
    const DVec2 pts[4] = {{2, 0}, {10, 10}, {0, 1.5}, {-4, 0}};
    double t[4], dist[4];
    circle.curveProjectMany(4, pts, t, dist, 1e-6, 1.0, true, false);
    EXPECT_NEAR(t[0], 0.0, 1e-12);
    EXPECT_NEAR(dist[0], 1.0, 1e-12);
    // A skipped point is marked by a NaN parameter and an infinite distance, so callers must test
    // for these before they use the result.
    EXPECT_TRUE(std::isnan(t[1]));
    EXPECT_EQ(dist[1], inf);
    EXPECT_NEAR(t[2], pi / 2, 1e-12);
    EXPECT_TRUE(std::isnan(t[3]));
    EXPECT_EQ(dist[3], inf);
    // An infinite limit skips nothing, so even the far points get a parameter.
    circle.curveProjectMany(4, pts, t, dist, 1e-6, inf, true, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(t[i])) << i;

    const BoxlessLine boxless;
    circle.curveProjectMany(1, pts + 1, t, dist, 1e-6, 1.0, true, false);
    EXPECT_TRUE(std::isnan(t[0]));
    boxless.curveProjectMany(1, pts + 1, t, dist, 1e-6, 1.0, true, false);
    // The end (1, 0) is about 13.5 away from (10, 10), far over the limit 1, yet it is returned:
    // the limit works through the box and is not applied to the finished result.
    EXPECT_NEAR(t[0], 1.0, 1e-12);
}

TEST(CurveProjectTest, ChainsFollowTheirDirection) {
    const auto circle = arc2(DVec2(0, 0), 1.0, 0.0, pi);
    // Angles that go back once: direction +1 never goes below the previous result.
    const double angles[5] = {0.2, 0.5, 0.4, 0.9, 1.3};
    DVec2 pts[5];
    for (int i = 0; i < 5; ++i)
        pts[i] = DVec2(std::cos(angles[i]), std::sin(angles[i]));
    double t[5], dist[5];
    // The start value 0.2 serves the first point, and each result then bounds the next from below.
    // The third point, at 0.4, therefore cannot fall under the 0.5 found before it.
    circle.curveChainProject(5, pts, t, dist, 0.2, 1e-6, inf, 1);
    for (int i = 1; i < 5; ++i)
        EXPECT_GE(t[i], t[i - 1]) << i;
    // The point held back does not spoil the chain: the next one ahead is found at its own angle.
    EXPECT_NEAR(t[3], 0.9, 1e-9);
    // A NaN start means that no guess is given for the first point. Direction 0 sets no lower
    // bound, so the step back from 0.5 to 0.4 is followed.
    circle.curveChainProject(5, pts, t, dist, std::nan(""), 1e-6, inf, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(t[i], angles[i], 1e-9) << i;
}

TEST(CurveProjectTest, AChainPointThatReversesKeepsTheBestResult) {
    const auto circle = arc2(DVec2(0, 0), 1.0, 0.0, pi);
    const double angles[3] = {0.5, 0.6, 0.55};
    DVec2 pts[3];
    for (int i = 0; i < 3; ++i)
        pts[i] = DVec2(std::cos(angles[i]), std::sin(angles[i]));
    double t[3], dist[3];
    // The chain turns back from 0.6 to 0.55. The previous result is only a starting guess here, so
    // the third point still reaches its exact foot.
    circle.curveChainProject(3, pts, t, dist, 0.5, 1e-6, inf, 0);
    EXPECT_NEAR(t[2], 0.55, 1e-9);
    EXPECT_LT(dist[2], 1e-9);
}

// A curve that cannot be evaluated outside its box and offers one start guess.
class NonEvaluable : public FuncCurve2 {
public:
    NonEvaluable() : FuncCurve2(straight<FuncCurve2>(DVec2(0, 0), DVec2(1, 0), 0.0, 1.0)) {}
    // Tells the projection not to evaluate the curve beyond its range, so a start guess outside 0
    // to 1 has to be skipped.
    bool isContinuous() const override { return false; }
    // With a single guess there is no other to fall back on once it is skipped.
    int getResPoints(int) const override { return 1; }
};

TEST(CurveProjectTest, EverySkippedGuessIsAnInternalError) {
    const NonEvaluable curve;
    double t, dist;
    const DVec2 p(0.5, 0.5);
    // The start 5.0 lies outside the range, so the only guess is dropped. The call must throw
    // rather than leave t and dist unset.
    EXPECT_EQ(keyOf([&] { curve.curveChainProject(1, &p, &t, &dist, 5.0, 1e-6, inf, 0); }),
              "Internal_geometry_error@geomcurveutil");
    // The guess is rejected by its parameter alone, before any evaluation.
    EXPECT_EQ(curve.evals, 0);
    // A start inside the range is accepted, and the run goes from 0.25 to the foot at 0.5.
    curve.curveChainProject(1, &p, &t, &dist, 0.25, 1e-6, inf, 0);
    EXPECT_NEAR(t, 0.5, 1e-12);
}

TEST(CurveProjectTest, GridsSpanTheRangeOrItsWidening) {
    const qntavrel::TavrelLine2 line(DVec2(0, 0), DVec2(1, 0), 1.0, 3.0);
    const auto coarse = line.getGrid(false);
    // The coarse grid holds just the two ends, each with its parameter and its point. On this line
    // x equals the parameter.
    ASSERT_EQ(coarse->size(), 2u);
    EXPECT_EQ((*coarse)[0].par.x, 1.0);
    EXPECT_EQ((*coarse)[1].coord.x, 3.0);
    const auto fine = line.getGrid(true);
    ASSERT_EQ(fine->size(), 4u);
    // The fine grid widens the range by its own length on both sides: the length is 2, so it runs
    // from 1 - 2 = -1 to 3 + 2 = 5.
    const double expected[4] = {-1.0, 1.0, 3.0, 5.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((*fine)[i].par.x, expected[i], 1e-15);
    // Each call builds a new grid. The first one is still held here, so its address cannot have
    // been reused.
    EXPECT_NE(line.getGrid(false), coarse);
    const qntavrel::TavrelSphere sphere(DVec3(), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 1.0, 0.0, 2 * pi,
                                        -pi / 2, pi / 2);
    const auto grid = sphere.getGrid(true);
    ASSERT_EQ(grid->size(), 16u);
    // Four values in each direction give 16 entries. Neighbours share u and differ in v, so v runs
    // fastest; code that indexes the grid depends on this order.
    EXPECT_EQ((*grid)[1].par.x, (*grid)[0].par.x);
    EXPECT_NE((*grid)[1].par.y, (*grid)[0].par.y);
}

TEST(SurfProjectTest, SpheresAndCylindersMatchTheirClosedForms) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    const DVec3 c(0.5, -0.25, 1.0);
    const qntavrel::TavrelSphere sphere(c, DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 1.5, 0.0, 2 * pi,
                                        -pi / 2, pi / 2);
    // The height range -3 to 3 covers the random z values of -2 to 2, so the foot is not cut off
    // by an end of the cylinder.
    const qntavrel::TavrelCylinder cyl(DVec3(), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 1.0, 0.0, 2 * pi,
                                       -3.0, 3.0, true);
    for (bool fine : {false, true}) {
        SCOPED_TRACE(fine ? "fine grid" : "coarse grid");
        for (int k = 0; k < 100; ++k) {
            const DVec3 p(u(gen), u(gen), u(gen));
            DVec2 uv;
            double dist;
            // The coarse guesses of a sphere are its poles, from which a bounded run cannot
            // leave; the unbounded run crosses them.
            sphere.surfProject(p, uv, dist, 1e-6, inf, false, fine);
            DVec3 foot;
            sphere.surfEval0(uv, foot);
            const DVec3 r = p - c;
            EXPECT_NEAR(dist, std::fabs(r.norm() - 1.5), 1e-9);
            // The foot is the point pushed radially onto the sphere. Near the minimum the distance
            // changes only with the square of the foot's error, so the foot is held to a looser
            // bound than the distance.
            EXPECT_NEAR((foot - (c + r * (1.5 / r.norm()))).norm(), 0.0, 1e-7);
            // The angle u is folded into its period even though the run was unbounded.
            EXPECT_GE(uv.x, 0.0);
            EXPECT_LT(uv.x, 2 * pi);

            cyl.surfProject(p, uv, dist, 1e-6, inf, false, fine);
            EXPECT_NEAR(dist, std::fabs(std::hypot(p.x, p.y) - 1.0), 1e-9);
            // The axis is the z axis through the origin, so the height parameter is simply p.z.
            EXPECT_NEAR(uv.y, p.z, 1e-7);
        }
    }
}

TEST(SurfProjectTest, FarPointsAndChains) {
    const qntavrel::TavrelPlane plane(DVec3(), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.0, 1.0, 0.0, 1.0);
    const DVec3 pts[3] = {{0.2, 0.3, 0.1}, {5, 5, 5}, {0.4, 0.2, -0.1}};
    DVec2 uv[3];
    double dist[3];
    // The first and third points are 0.1 off the patch and pass the limit 0.5; the middle one is
    // far outside and gets NaN in both parameters.
    plane.surfProjectMany(3, pts, uv, dist, 1e-6, 0.5, true, false);
    EXPECT_NEAR(uv[0].x, 0.2, 1e-12);
    EXPECT_TRUE(std::isnan(uv[1].x) && std::isnan(uv[1].y));
    EXPECT_EQ(dist[1], inf);
    // Distances carry no sign: the point below the plane gets 0.1 as well.
    EXPECT_NEAR(dist[2], 0.1, 1e-12);
    // Direction +1 moves both lower bounds to each result.
    const DVec3 chain[3] = {{0.2, 0.6, 0}, {0.4, 0.7, 0}, {0.3, 0.9, 0}};
    plane.surfChainProject(3, chain, uv, dist, DVec2(0.2, 0.6), 1e-6, inf, 1);
    EXPECT_NEAR(uv[1].x, 0.4, 1e-9);
    // The third point asks for u = 0.3, but the second result has raised the lower bound to 0.4.
    // The bound on v is 0.7 and leaves 0.9 free, so the two parameters are limited independently.
    EXPECT_NEAR(uv[2].x, 0.4, 1e-9);
    EXPECT_NEAR(uv[2].y, 0.9, 1e-9);
    // One NaN component is enough to count as no start guess.
    plane.surfChainProject(3, chain, uv, dist, DVec2(std::nan(""), 0), 1e-6, inf, 0);
    EXPECT_NEAR(uv[2].x, 0.3, 1e-9);
}

TEST(PointOverlapTest, ProjectionAndRankTestsAgree) {
    // The stand-in line is linearly parametrized (projection); the cubic one is not (rank).
    const qntavrel::TavrelLine2 line(DVec2(0, 0), DVec2(1, 1), 0.0, 1.0);
    // The same line y = x with parameter t cubed. Starting at 0.2 keeps the tangent away from
    // zero, and the points covered, from 0.008 to 1, include the test points from 0.1 to 0.9.
    const FuncCurve2 cubic([](double t, DVec2* d) {
        d[0] = DVec2(t * t * t, t * t * t);
        d[1] = DVec2(3 * t * t, 3 * t * t);
        d[2] = DVec2(6 * t, 6 * t);
        d[3] = DVec2(6, 6);
    }, 0.2, 1.0);
    const qntavrel::TavrelPlane plane(DVec3(), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.0, 1.0, 0.0, 1.0);
    // The plane z = 0 with x = u squared. Starting u at 0.1 keeps the derivative 2u nonzero. The
    // array holds the point, the derivatives by u and v, and then the second derivatives, of which
    // only the one by u is not zero.
    const FuncSurf warped([](double u, double v, DVec3* d) {
        d[0] = {u * u, v, 0};
        d[1] = {2 * u, 0, 0};
        d[2] = {0, 1, 0};
        d[3] = {2, 0, 0};
        d[4] = d[5] = {0, 0, 0};
    }, Range{{0.1, 0.0}, {1.0, 1.0}});
    const DVec2 on2[3] = {{0.1, 0.1}, {0.5, 0.5 + 1e-7}, {0.9, 0.9}};
    // The first point is on the line; the others miss it by 0.1 / sqrt(2) = 0.07 and 0.2 / sqrt(2)
    // = 0.14, far over the tolerance.
    const DVec2 off2[3] = {{0.1, 0.1}, {0.5, 0.6}, {0.7, 0.5}};
    const DVec3 on3[2] = {{0.1, 0.2, 1e-7}, {0.6, 0.7, 0}};
    const DVec3 off3[2] = {{0.1, 0.2, 0.3}, {0.6, 0.7, 0}};
    // A distance cannot be negative, so -1 cannot pass for a result.
    double maxDist = -1;
    // Both curves cover the same points, so the two ways of testing have to give the same answers.
    for (const auto* c : {static_cast<const GeomCurve2*>(&line), static_cast<const GeomCurve2*>(&cubic)}) {
        SCOPED_TRACE(c == &line ? "linear parametrization" : "cubic parametrization");
        EXPECT_TRUE(c->pointOverlap(3, on2, 1e-6, 1e-5, 0, maxDist));
        // The middle point is shifted by 1e-7 along y, and its distance across the diagonal is
        // that divided by sqrt(2).
        EXPECT_NEAR(maxDist, 1e-7 / std::sqrt(2.0), 1e-9);
        EXPECT_FALSE(c->pointOverlap(3, off2, 1e-6, 1e-5, 0, maxDist));
        // The fifth argument is the number of points that may miss. Two miss here, so 0 and 1 fail
        // and 2 passes.
        EXPECT_FALSE(c->pointOverlap(3, off2, 1e-6, 1e-5, 1, maxDist));
        EXPECT_TRUE(c->pointOverlap(3, off2, 1e-6, 1e-5, 2, maxDist));
        // Points that were allowed to miss do not count in maxDist; only the exact point (0.1,
        // 0.1) remains.
        EXPECT_NEAR(maxDist, 0.0, 1e-12);
    }
    for (const auto* s : {static_cast<const GeomSurf*>(&plane), static_cast<const GeomSurf*>(&warped)}) {
        SCOPED_TRACE(s == &plane ? "linear plane" : "warped plane");
        EXPECT_TRUE(s->pointOverlap(2, on3, 1e-6, 1e-5, 0, maxDist));
        EXPECT_NEAR(maxDist, 1e-7, 1e-9);
        EXPECT_FALSE(s->pointOverlap(2, off3, 1e-6, 1e-5, 0, maxDist));
        // Only the first point is off, by 0.3, so one permitted miss is enough.
        EXPECT_TRUE(s->pointOverlap(2, off3, 1e-6, 1e-5, 1, maxDist));
    }
}

// Open CASCADE's curve of the same poles, weights and knots.
Handle(Geom_BSplineCurve) occtCurve(const qnvec::Vector<double>& knots, const qnvec::Vector<DVec3>& ctrl,
                                    const qnvec::Vector<double>& w, int degree) {
    // These arrays are declared with indices from 1, hence the + 1 in each SetValue.
    TColgp_Array1OfPnt poles(1, static_cast<int>(ctrl.size()));
    TColStd_Array1OfReal weights(1, static_cast<int>(ctrl.size()));
    for (std::size_t i = 0; i < ctrl.size(); ++i) {
        poles.SetValue(static_cast<int>(i) + 1, gp_Pnt(ctrl[i].x, ctrl[i].y, ctrl[i].z));
        weights.SetValue(static_cast<int>(i) + 1, w[i]);
    }
    // Open CASCADE takes each knot once with its multiplicity. The knots 0, 0, 0, 0, 0.3, 0.5,
    // 0.8, 1, 1, 1, 1 become 0, 0.3, 0.5, 0.8, 1 with 4, 1, 1, 1, 4.
    std::vector<double> unique;
    std::vector<int> mult;
    for (double k : knots) {
        // Only neighbours are compared, so the knots must be in ascending order. Exact equality is
        // enough because repeated knots are the same literal.
        if (!unique.empty() && unique.back() == k) {
            ++mult.back();
        } else {
            unique.push_back(k);
            mult.push_back(1);
        }
    }
    TColStd_Array1OfReal kn(1, static_cast<int>(unique.size()));
    TColStd_Array1OfInteger mu(1, static_cast<int>(unique.size()));
    for (std::size_t i = 0; i < unique.size(); ++i) {
        kn.SetValue(static_cast<int>(i) + 1, unique[i]);
        mu.SetValue(static_cast<int>(i) + 1, mult[i]);
    }
    return new Geom_BSplineCurve(poles, weights, kn, mu, degree);
}

TEST(CurveProjectOcctTest, RationalSplinesAreNeverFartherThanOpenCascade) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0), w(0.5, 2.0);
    for (int trial = 0; trial < 5; ++trial) {
        SCOPED_TRACE(trial);
        qnvec::Vector<DVec3> ctrl;
        qnvec::Vector<double> weights;
        for (int i = 0; i < 7; ++i) {
            // The x values stay within 0.5 of 0, 1, 2 and so on, so the control points advance
            // along x while y and z vary freely.
            ctrl.push_back(DVec3(i + 0.5 * u(gen), 2 * u(gen), u(gen)));
            // Positive weights keep the denominator of the rational curve from vanishing.
            weights.push_back(w(gen));
        }
        // Seven control points of degree 3 need 7 + 3 + 1 = 11 knots.
        const qnvec::Vector<double> knots = {0, 0, 0, 0, 0.3, 0.5, 0.8, 1, 1, 1, 1};
        const qntavrel::TavrelBSplineCurve3 ours(3, knots, ctrl, weights);
        const Handle(Geom_BSplineCurve) theirs = occtCurve(knots, ctrl, weights, 3);
        for (int k = 0; k < 40; ++k) {
            DVec3 p;
            // Starts from a point of the curve and shifts it by at most 0.1 along each axis, so
            // the projection has a near foot to find.
            ours.curveEval0(std::uniform_real_distribution<double>(0, 1)(gen), p);
            p += DVec3(u(gen), u(gen), u(gen)) * 0.1;
            double t, dist;
            ours.curveProject(p, t, dist, 1e-7, inf, true, true);
            GeomAPI_ProjectPointOnCurve proj(gp_Pnt(p.x, p.y, p.z), theirs);
            double lowest = inf;
            // LowerDistance throws when no extremum was found, so the count is checked first and
            // lowest stays infinite until the ends are added.
            if (proj.NbPoints() > 0)
                lowest = proj.LowerDistance();
            // Open CASCADE gives interior extrema only; the ends count as candidates too.
            for (double end : {0.0, 1.0}) {
                DVec3 q;
                ours.curveEval0(end, q);
                lowest = std::min(lowest, (q - p).norm());
            }
            // One-sided on purpose: a nearer foot than the reference is welcome, a farther one
            // means that a minimum was missed.
            EXPECT_LE(dist, lowest + 1e-7);
        }
    }
}

TEST(SurfProjectOcctTest, SpheresAndCylindersAreNeverFartherThanOpenCascade) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const qntavrel::TavrelSphere sphere(DVec3(1, 2, 3), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 2.0, 0.0,
                                        2 * pi, -pi / 2, pi / 2);
    const qntavrel::TavrelCylinder cyl(DVec3(1, 2, 3), DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1), 2.0, 0.0,
                                       2 * pi, -5.0, 5.0, true);
    // The same origin, main axis and x direction as the two surfaces above, so both libraries
    // measure against the same shapes.
    const gp_Ax3 axes(gp_Pnt(1, 2, 3), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0));
    Handle(Geom_SphericalSurface) occSphere = new Geom_SphericalSurface(axes, 2.0);
    Handle(Geom_CylindricalSurface) occCyl = new Geom_CylindricalSurface(axes, 2.0);
    for (int k = 0; k < 100; ++k) {
        const DVec3 dir = DVec3(u(gen), u(gen), u(gen));
        // Scales the random direction to radius 2, which puts the point on the sphere, then shifts
        // it by at most 0.2 along each axis.
        const DVec3 p = DVec3(1, 2, 3) + dir * (2.0 / dir.norm()) + DVec3(u(gen), u(gen), u(gen)) * 0.2;
        DVec2 uv;
        double dist;
        sphere.surfProject(p, uv, dist, 1e-7, inf, false, false);
        GeomAPI_ProjectPointOnSurf ps(gp_Pnt(p.x, p.y, p.z), occSphere);
        // Stops the test before LowerDistance is asked for a result that does not exist.
        ASSERT_GT(ps.NbPoints(), 0);
        EXPECT_LE(dist, ps.LowerDistance() + 1e-7);
        // Open CASCADE's cylinder has no ends. The bounded run is comparable because the points
        // stay within 2.2 of the centre in height, inside the range -5 to 5.
        cyl.surfProject(p, uv, dist, 1e-7, inf, true, false);
        GeomAPI_ProjectPointOnSurf pc(gp_Pnt(p.x, p.y, p.z), occCyl);
        ASSERT_GT(pc.NbPoints(), 0);
        EXPECT_LE(dist, pc.LowerDistance() + 1e-7);
    }
}

} // namespace
