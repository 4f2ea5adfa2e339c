// Tests of NewtCalcSketchFillet: the step rules on a right-angle corner, and solved corners
// against closed forms (straight, line-arc, arc-arc) and against scipy on rational splines.
#include "newtcalcsketchfillet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "catchexception.h"
#include "drawedittestutil.h"
#include "pyoracle.h"

namespace {

using qnvec::DVec2;
using Doubles = qnvec::Vector<double>;
using Points = qnvec::Vector<DVec2>;
constexpr double pi = std::numbers::pi;

void expectNear(const DVec2& a, const DVec2& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

NLSQVector vec(double a, double b) {
    NLSQVector v(2);
    v[0] = a;
    v[1] = b;
    return v;
}

struct Solved {
    double tA = 0;
    double tB = 0;
    double residual = 0;
};

// Solves as the fillet operation does: from (0.5, 0.5) in the unit box, tolerance R 1e-10,
// at most 20 steps.
Solved solve(const DEEdge& a, const DEEdge& b, double radius, int sideA, int sideB) {
    NewtCalcSketchFillet f(&a, &b, radius, radius * 1e-10, sideA, sideB);
    NLSQVector x = vec(0.5, 0.5);
    Solved s;
    f.iterate(vec(0, 0), vec(1, 1), f.getResTol(), 20, x, s.residual);
    s.tA = x[0];
    s.tB = x[1];
    return s;
}

// The side of an edge at t on which the point c lies: +1 left of its parametric direction.
int sideOf(const DEEdge& e, double t, const DVec2& c) {
    DVec2 p, d;
    e.evalPosDir(t, p, d);
    return cross(d, c - p) > 0 ? 1 : -1;
}

DVec2 pointOf(const DEEdge& e, double t) {
    DVec2 p, d;
    e.evalPosDir(t, p, d);
    return p;
}

// The objective's gradient at (0.3, 0.6) against central differences: the Jacobian's turning
// terms are right.
void expectGradient(const DEEdge& a, const DEEdge& b, double radius, int sideA, int sideB) {
    NewtCalcSketchFillet f(&a, &b, radius, radius * 1e-10, sideA, sideB);
    ASSERT_TRUE(f.eval(vec(0.3, 0.6)));
    NLSQVector g;
    f.getObjGrad(g);
    const double h = 1e-6;
    const auto objective = [&](double tA, double tB) {
        EXPECT_TRUE(f.eval(vec(tA, tB)));
        return f.getObjective();
    };
    const double scale = 1 + std::abs(g[0]) + std::abs(g[1]);
    EXPECT_NEAR(g[0], (objective(0.3 + h, 0.6) - objective(0.3 - h, 0.6)) / (2 * h), 1e-6 * scale);
    EXPECT_NEAR(g[1], (objective(0.3, 0.6 + h) - objective(0.3, 0.6 - h)) / (2 * h), 1e-6 * scale);
}

// The upper crossing of two circles.
DVec2 upperCrossing(const DVec2& c1, double r1, const DVec2& c2, double r2) {
    const DVec2 d = c2 - c1;
    const double l = d.norm();
    const double a = (r1 * r1 - r2 * r2 + l * l) / (2 * l);
    const double h = std::sqrt(r1 * r1 - a * a);
    const DVec2 u = d / l;
    const DVec2 m = c1 + u * a;
    const DVec2 p = m + DVec2(-u.y, u.x) * h;
    const DVec2 q = m - DVec2(-u.y, u.x) * h;
    return p.y > q.y ? p : q;
}

// One render object of the given vertices and two edges without geometry; the vertices are
// created before any is set.
struct Corner {
    detest::Managers m;
    detest::PolylineFeature feature{m.impl, 1};
    FreeDERenderObject object{feature, 1, true};

    explicit Corner(std::initializer_list<DVec2> points) {
        for (std::size_t i = 0; i < points.size(); ++i) object.createDrawVertex(static_cast<int>(i), false, true, true);
        object.createDrawEdge(0, false, true, true);
        object.createDrawEdge(1, false, true, true);
        int i = 0;
        for (const DVec2& p : points) object.setVertexData(i++, p);
    }
    const DEEdge& a() const { return object.getDrawEdge(0); }
    const DEEdge& b() const { return object.getDrawEdge(1); }

    // Solves with the sides on which the expected centre lies and checks the tangent points
    // and the centre; returns the solve.
    Solved expectFillet(double radius, const DVec2& centre, const DVec2& onA, const DVec2& onB) const {
        const int sideA = sideOf(a(), 0.5, centre);
        const int sideB = sideOf(b(), 0.5, centre);
        expectGradient(a(), b(), radius, sideA, sideB);
        const Solved s = solve(a(), b(), radius, sideA, sideB);
        EXPECT_LE(s.residual, radius * 1e-13);
        expectNear(pointOf(a(), s.tA), onA, 1e-10);
        expectNear(pointOf(b(), s.tB), onB, 1e-10);
        DVec2 p, d;
        a().evalPosDir(s.tA, p, d);
        expectNear(p + DVec2(-d.y, d.x) * (sideOf(a(), s.tA, centre) * radius), centre, 1e-10);
        return s;
    }
};

// Both edges leave (0, 0) for (10, 0) and (0, 10); the centre of radius 2 lies at (2, 2).
TEST(FilletSolverTest, RightAngleStepsAndSolution) {
    Corner c{{0, 0}, {10, 0}, {0, 10}};
    c.object.setDataForStraightEdge(0, 0, 1);
    c.object.setDataForStraightEdge(1, 0, 2);
    NewtCalcSketchFillet f(&c.a(), &c.b(), 2.0, 2e-10, 1, -1);
    EXPECT_EQ(f.getInitialMaxStep(), 0.1);
    EXPECT_DOUBLE_EQ(f.getResTol(), 2e-13);
    ASSERT_TRUE(f.eval(vec(0.5, 0.5)));
    NLSQVector r, g, step;
    f.getResidual(r);
    f.getObjGrad(g);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(r[1], -3);
    EXPECT_EQ(g[0], 30);
    EXPECT_EQ(g[1], 30);
    EXPECT_EQ(f.getObjective(), 9);
    // The Newton step of a11 = a22 = 100, a12 = 0 is (-0.3, -0.3); with the first bound of
    // 0.1 the shift 200 brings it to (-0.1, -0.1).
    ASSERT_TRUE(f.getStep(step, 1.0));
    EXPECT_DOUBLE_EQ(step[0], -0.3);
    EXPECT_DOUBLE_EQ(step[1], -0.3);
    ASSERT_TRUE(f.getStep(step, 0.1));
    EXPECT_DOUBLE_EQ(step[0], -0.1);
    EXPECT_DOUBLE_EQ(step[1], -0.1);

    struct Case {
        double lock0, lock1, maxStep, step0, step1;
    };
    for (const Case& k : {Case{1, 1, 0.1, 0, 0}, Case{1, 0, 0.1, 0, -0.1}, Case{1, 0, 1.0, 0, -0.3},
                          Case{0, 1, 0.1, -0.1, 0}, Case{0, -1, 1.0, -0.3, 0}, Case{0, 0, 0.1, -0.1, -0.1}}) {
        SCOPED_TRACE(testing::Message() << k.lock0 << " " << k.lock1 << " " << k.maxStep);
        f.getStepLocked(step, k.maxStep, vec(k.lock0, k.lock1));
        EXPECT_DOUBLE_EQ(step[0], k.step0);
        EXPECT_DOUBLE_EQ(step[1], k.step1);
    }

    const Solved s = c.expectFillet(2.0, {2, 2}, {2, 0}, {0, 2});
    EXPECT_NEAR(s.tA, 0.2, 1e-12);
    EXPECT_NEAR(s.tB, 0.2, 1e-12);
    EXPECT_LE(s.residual, 2e-13);
}

// Parallel edges make the normal matrix singular: the step is the shifted one along the
// eigenvector of the non-zero eigenvalue, within the bound.
TEST(FilletSolverTest, ParallelColumnsTakeTheShiftedStep) {
    Corner c{{0, 0}, {10, 0}, {0, 1}, {10, 1}};
    c.object.setDataForStraightEdge(0, 0, 1);
    c.object.setDataForStraightEdge(1, 2, 3);
    NewtCalcSketchFillet f(&c.a(), &c.b(), 0.5, 5e-11, 1, -1);
    ASSERT_TRUE(f.eval(vec(0.7, 0.3)));
    NLSQVector step;
    ASSERT_TRUE(f.getStep(step, 0.1));
    const double w = 0.1 / std::sqrt(2.0);
    EXPECT_NEAR(step[0], -w, 1e-15);
    EXPECT_NEAR(step[1], w, 1e-15);
}

TEST(FilletSolverTest, NonFiniteInput) {
    // A collapsed edge has no normal: the step is not finite.
    Corner c{{0, 0}, {0, 0}, {0, 10}};
    c.object.setDataForStraightEdge(0, 0, 1);
    c.object.setDataForStraightEdge(1, 0, 2);
    const qnbase::Exception e = catchException([&] { solve(c.a(), c.b(), 1.0, 1, -1); });
    EXPECT_EQ(e.getMessage(0), "No_tangent_found");
    EXPECT_EQ(e.getFile(0), "newtcalcsketchfillet");
    NewtCalcSketchFillet f(&c.a(), &c.b(), 1.0, 1e-10, 1, -1);
    EXPECT_FALSE(f.eval(vec(std::nan(""), 0.5)));
    EXPECT_FALSE(f.eval(vec(0.5, INFINITY)));
}

// Straight corners at (1, -2) with the first edge at 0.3 rad: tangent points R / tan(θ/2)
// from the corner, the centre R / sin(θ/2) along the bisector; every orientation of both
// edges.
TEST(FilletSolverTest, StraightCornersMatchTheClosedForm) {
    const DVec2 v(1, -2);
    const double radius = 1.5;
    const DVec2 dA(std::cos(0.3), std::sin(0.3));
    for (double degrees : {30.0, 90.0, 150.0}) {
        const double theta = degrees * pi / 180;
        const DVec2 dB(std::cos(0.3 + theta), std::sin(0.3 + theta));
        const double along = radius / std::tan(theta / 2);
        const DVec2 centre = v + (dA + dB) / (dA + dB).norm() * (radius / std::sin(theta / 2));
        for (int orientation = 0; orientation < 4; ++orientation) {
            SCOPED_TRACE(testing::Message() << degrees << " " << orientation);
            Corner c{v, v + dA * 10, v + dB * 10};
            const bool aFromCorner = (orientation & 1) == 0;
            const bool bFromCorner = (orientation & 2) == 0;
            c.object.setDataForStraightEdge(0, aFromCorner ? 0 : 1, aFromCorner ? 1 : 0);
            c.object.setDataForStraightEdge(1, bFromCorner ? 0 : 2, bFromCorner ? 2 : 0);
            const Solved s = c.expectFillet(radius, centre, v + dA * along, v + dB * along);
            EXPECT_NEAR(s.tA, aFromCorner ? along / 10 : 1 - along / 10, 1e-12);
            EXPECT_NEAR(s.tB, bFromCorner ? along / 10 : 1 - along / 10, 1e-12);
        }
    }
}

// The line y = 3 meets the circle of radius 5 about the origin at (4, 3). Outside the circle
// the centre of radius 1 lies on y = 2 at distance 6 from the origin, inside at distance 4.
TEST(FilletSolverTest, LineArcCornersMatchTheClosedForm) {
    struct Case {
        const char* name;
        DVec2 lineEnd;
        bool arcFromCorner;
        double centreDistance;
    };
    const DVec2 o(0, 0);
    for (const Case& c : {Case{"outside", {14, 3}, true, 6}, Case{"outside, arc reversed", {14, 3}, false, 6},
                          Case{"inside", {-6, 3}, true, 4}, Case{"inside, arc reversed", {-6, 3}, false, 4}}) {
        SCOPED_TRACE(c.name);
        Corner corner{{4, 3}, c.lineEnd, {5, 0}};
        FreeDERenderObject& obj = corner.object;
        obj.setDataForStraightEdge(0, 1, 0);
        // Clockwise from the corner down to (5, 0), or counter-clockwise back up.
        if (c.arcFromCorner)
            obj.setDataForCircularEdge(1, 0, 2, o, 5, false);
        else
            obj.setDataForCircularEdge(1, 2, 0, o, 5, true);
        const DVec2 centre(std::sqrt(c.centreDistance * c.centreDistance - 4), 2);
        corner.expectFillet(1.0, centre, {centre.x, 3}, centre * (5 / c.centreDistance));
    }
}

// Circles of radius 5 about the origin and 4 about (7, 0) cross at the corner: outside both
// the centre lies at distances 5 + R and 4 + R, in the lens at 5 - R and 4 - R.
TEST(FilletSolverTest, ArcArcCornersMatchTheClosedForm) {
    const DVec2 c1(0, 0), c2(7, 0);
    const DVec2 v = upperCrossing(c1, 5, c2, 4);
    struct Case {
        const char* name;
        double radius;
        int sense;  // +1 outside (arcs upwards), -1 in the lens (arcs downwards)
        bool firstReversed;
    };
    for (const Case& c : {Case{"outside", 1.0, 1, false}, Case{"outside, first reversed", 1.0, 1, true},
                          Case{"lens", 0.5, -1, false}, Case{"lens, first reversed", 0.5, -1, true}}) {
        SCOPED_TRACE(c.name);
        Corner corner{v, c.sense > 0 ? DVec2(0, 5) : DVec2(5, 0), c.sense > 0 ? DVec2(7, 4) : DVec2(3, 0)};
        FreeDERenderObject& obj = corner.object;
        // Upwards: counter-clockwise on the first circle, clockwise on the second.
        const bool up = c.sense > 0;
        if (c.firstReversed)
            obj.setDataForCircularEdge(0, 1, 0, c1, 5, !up);
        else
            obj.setDataForCircularEdge(0, 0, 1, c1, 5, up);
        obj.setDataForCircularEdge(1, 0, 2, c2, 4, !up);
        const DVec2 centre = upperCrossing(c1, 5 + c.sense * c.radius, c2, 4 + c.sense * c.radius);
        corner.expectFillet(c.radius, centre, c1 + (centre - c1) * (5 / (5 + c.sense * c.radius)),
                            c2 + (centre - c2) * (4 / (4 + c.sense * c.radius)));
    }
}

struct Spline {
    int degree;
    Doubles knots;
    Points controls;
    Doubles weights;
    double startParam, endParam;
};

void writeSpline(std::ostream& os, const Spline& s) {
    os << s.degree << ' ' << s.knots.size();
    for (double k : s.knots) os << ' ' << k;
    os << ' ' << s.controls.size();
    for (const DVec2& p : s.controls) os << ' ' << p.x << ' ' << p.y;
    for (double w : s.weights) os << ' ' << w;
    os << ' ' << s.startParam << ' ' << s.endParam << '\n';
}

// Rational spline corners at the origin have no closed form: the parameters agree with the
// best of scipy's least_squares solves of the same residual.
TEST(FilletSolverTest, RationalSplineCornersMatchScipy) {
    const Spline quadratic{2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {3, 1}, {6, 0}}, {1, 2, 1}, 0, 1};
    const Spline cubic{3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {-1, 2}, {1, 4}, {0, 6}}, {1, 0.5, 2, 1}, 0, 1};
    Spline cubicReversed = cubic;
    cubicReversed.startParam = 1;
    cubicReversed.endParam = 0;
    // Two spans, the corner at the end of the parameter range 2 down to 0.
    const Spline twoSpans{2, {0, 0, 0, 1, 2, 2, 2}, {{0, 0}, {2, 1}, {4, -0.5}, {6, 0.5}}, {1, 1.5, 0.7, 1}, 2, 0};
    struct Case {
        const char* name;
        Spline a, b;
        double radius;
        int sideA, sideB;
    };
    const Case cases[] = {
        {"quadratic and cubic", quadratic, cubic, 0.5, 1, -1},
        {"cubic reversed", quadratic, cubicReversed, 0.5, 1, 1},
        {"two spans reversed", twoSpans, cubic, 0.3, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Corner corner{};
        FreeDERenderObject& o = corner.object;
        o.setDataForSplineEdge(0, -1, -1, c.a.startParam, c.a.endParam, c.a.degree, c.a.knots, c.a.controls, c.a.weights);
        o.setDataForSplineEdge(1, -1, -1, c.b.startParam, c.b.endParam, c.b.degree, c.b.knots, c.b.controls, c.b.weights);
        expectGradient(o.getDrawEdge(0), o.getDrawEdge(1), c.radius, c.sideA, c.sideB);
        const Solved s = solve(o.getDrawEdge(0), o.getDrawEdge(1), c.radius, c.sideA, c.sideB);
        EXPECT_LE(s.residual, c.radius * 1e-13);
        std::ostringstream in;
        in.precision(17);
        in << c.radius << ' ' << c.sideA << ' ' << c.sideB << '\n';
        writeSpline(in, c.a);
        writeSpline(in, c.b);
        const std::vector<double> expected = pyoracle::run("filletls.py", in.str());
        ASSERT_EQ(expected.size(), 3u);
        EXPECT_LT(expected[2], 1e-12);
        EXPECT_NEAR(s.tA, expected[0], 1e-9);
        EXPECT_NEAR(s.tB, expected[1], 1e-9);
        EXPECT_GT(s.tA, 0.01);
        EXPECT_GT(s.tB, 0.01);
    }
}

}  // namespace
