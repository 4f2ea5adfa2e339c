// Tests of FreeDEEdge: evaluation, rendering, boxes and change tracking of straight, circular
// and spline edges.
#include "freedeedge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

#include "catchexception.h"
#include "commongeomutil.h"
#include "drawedittestutil.h"
#include "pyoracle.h"

namespace {

using qnvec::DVec2;
using Doubles = qnvec::Vector<double>;
using Points = qnvec::Vector<DVec2>;
constexpr double pi = std::numbers::pi;

// The tolerance is absolute and applies to each component on its own. The default suits closed
// forms near unit size; the comparison with scipy passes a looser 1e-10.
void expectNear(const DVec2& a, const DVec2& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// Member order matters: the feature is built from the managers and the object from the feature, so
// they must be declared in this sequence and are destroyed in reverse.
class FreeDEEdgeTest : public ::testing::Test {
protected:
    detest::Managers m;
    detest::PolylineFeature feature{m.impl, 1};
    FreeDERenderObject object{feature, 1, true};

    // An object with the given vertices and one edge without geometry. The parts are all
    // created before any is moved: a report names a vertex where it lies in its object.
    FreeDEEdge& edgeBetween(std::initializer_list<DVec2> vertices) {
        for (std::size_t i = 0; i < vertices.size(); ++i) object.createDrawVertex(static_cast<int>(i), false, true, true);
        int i = 0;
        for (const DVec2& p : vertices) object.setVertexData(i++, p);
        // The edge gets no curve here. A test must call one of the setData functions before it
        // evaluates the edge, and it keeps using the returned reference across those calls.
        object.createDrawEdge(0, false, true, true);
        return object.getDrawEdge(0);
    }
    void clearChanges() { m.impl.clearChangedEntities(); }
};

// Distinguishes the two evaluators: evalPosDir returns a direction of unit length, while evalEdge2
// returns the derivative by the edge parameter, which for a straight edge is the whole chord, here
// (2, 0).
TEST_F(FreeDEEdgeTest, StraightEdgeClosedForms) {
    FreeDEEdge& e = edgeBetween({{0, 0}, {2, 0}});
    object.setDataForStraightEdge(0, 0, 1);
    DVec2 p, d, d1, d2;
    e.evalPosDir(0.25, p, d);
    expectNear(p, {0.5, 0});
    expectNear(d, {1, 0});
    e.evalEdge2(0.5, p, d1, d2);
    expectNear(p, {1, 0});
    expectNear(d1, {2, 0});
    expectNear(d2, {0, 0});
    EXPECT_EQ(e.getNumberOfRenderVertices(), 2);
    // The edge follows its vertices live.
    object.setVertexData(1, 0, 4);
    // Only the vertex was moved and the edge data was not set again, so end point and direction
    // must come from the vertex's current position.
    e.evalPosDir(1, p, d);
    expectNear(p, {0, 4});
    expectNear(d, {0, 1});
    // A straight edge has no circle, so both circle getters must fail with an assertion instead of
    // returning leftover values.
    EXPECT_EQ(catchException([&] { double r; e.getCircleData(p, r); }).getMessage(0), "Tavrel_assertion_failure");
    EXPECT_EQ(catchException([&] { double a, b; e.getCircleAngles(a, b); }).getFile(0), "freedeedge");
}

// The same two end points on the unit circle give two arcs: counterclockwise a quarter turn, pi /
// 2, and clockwise the remaining three quarters, -1.5 pi. The sign of the end parameter carries
// the sense.
TEST_F(FreeDEEdgeTest, CircularEdgeInBothSenses) {
    FreeDEEdge& e = edgeBetween({{1, 0}, {0, 1}});
    struct Case {
        bool ccw;
        double endAngle;
        DVec2 startDirection;
    };
    for (const Case& c : {Case{true, pi / 2, {0, 1}}, Case{false, -1.5 * pi, {0, -1}}}) {
        SCOPED_TRACE(c.ccw);
        object.setDataForCircularEdge(0, 0, 1, {0, 0}, 1, c.ccw);
        EXPECT_EQ(e.getStartParam(), 0);
        EXPECT_NEAR(e.getEndParam(), c.endAngle, 1e-15);
        double first, second;
        e.getCircleAngles(first, second);
        // getCircleAngles sorts its pair, unlike the start and end parameters. The clockwise arc
        // gives (-1.5 pi, 0) although it runs from 0 down to -1.5 pi.
        EXPECT_EQ(first, std::min(0.0, c.endAngle));
        EXPECT_EQ(second, std::max(0.0, c.endAngle));
        DVec2 p, d, d1, d2;
        e.evalPosDir(0, p, d);
        expectNear(p, {1, 0});
        expectNear(d, c.startDirection);
        e.evalPosDir(1, p, d);
        expectNear(p, {0, 1});
        // The start parameter is 0, so the end parameter is also the signed sweep. By the chain
        // rule the first derivative carries this factor once and changes sign with the sense,
        // while the second carries its square and points to the centre either way.
        const double delta = c.endAngle;
        for (double t : {0.0, 0.3, 1.0}) {
            const double a = t * delta;
            e.evalEdge2(t, p, d1, d2);
            expectNear(p, {std::cos(a), std::sin(a)});
            expectNear(d1, DVec2(-std::sin(a), std::cos(a)) * delta);
            expectNear(d2, DVec2(std::cos(a), std::sin(a)) * (-delta * delta));
        }
    }
}

// 100 points from the incremental rotation, equal in float to cos and sin per point.
TEST_F(FreeDEEdgeTest, CirclePolylineMatchesCosSinPerPoint) {
    const DVec2 c(3, -1);
    const double r = 2.5;
    FreeDEEdge& e = edgeBetween({c + DVec2(std::cos(0.4), std::sin(0.4)) * r, c + DVec2(std::cos(2.9), std::sin(2.9)) * r});
    object.setDataForCircularEdge(0, 1, 0, c, r, true);  // from 2.9 up to 0.4 + 2 pi
    detest::PointCollector pc;
    e.fillRenderVertices(pc);
    // The polyline is emitted as separate segments with two vertices each: 100 points make 99
    // segments and so 198 vertices.
    ASSERT_EQ(e.getNumberOfRenderVertices(), 198);
    ASSERT_EQ(pc.points.size(), 198u);
    const double step = (e.getEndParam() - e.getStartParam()) / 99;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const double a = e.getStartParam() + i * step;
        const float x = static_cast<float>(c.x + r * std::cos(a));
        const float y = static_cast<float>(c.y + r * std::sin(a));
        // Point i ends segment i - 1 at index 2i - 1 and starts segment i at index 2i. Point 1,
        // for example, is stored at 1 and 2. The first and last points occur once, so indices -1
        // and 198 are skipped.
        for (int k : {2 * i - 1, 2 * i}) {
            if (k < 0 || k >= 198) continue;
            EXPECT_EQ(static_cast<float>(pc.points[k].x), x);
            EXPECT_EQ(static_cast<float>(pc.points[k].y), y);
        }
    }
}

// The box of an arc reaches the circle's extremes exactly where the arc passes them.
TEST_F(FreeDEEdgeTest, ArcBoxAgainstClosedFormExtremes) {
    struct Case {
        double a0, a1;
        bool ccw;
    };
    // The cases differ in the axis directions they pass: the first none, the second all four
    // because it goes the long way round from 0.2 to 1.3 - 2 pi, the third three, the fourth only
    // pi, across the jump of the angle from pi to -pi, and the last pi / 2 and pi.
    const Case cases[] = {{0.2, 1.3, true}, {0.2, 1.3, false}, {-2.5, 2.5, true}, {3.0, -3.0, true}, {1.0, 4.0, true}};
    const DVec2 c(1, 2);
    const double r = 3;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.a0 * 10 + k.a1);
        detest::Managers mm;
        detest::PolylineFeature f(mm.impl, 1);
        FreeDERenderObject o(f, 1, true);
        o.createDrawVertex(0, false, true, true);
        o.createDrawVertex(1, false, true, true);
        o.createDrawEdge(0, false, true, true);
        o.setVertexData(0, c + DVec2(std::cos(k.a0), std::sin(k.a0)) * r);
        o.setVertexData(1, c + DVec2(std::cos(k.a1), std::sin(k.a1)) * r);
        o.setDataForCircularEdge(0, 0, 1, c, r, k.ccw);
        double lo, hi;
        // The limits come from the edge itself, so this test relies on getCircleAngles, which
        // CircularEdgeInBothSenses checks separately.
        o.getDrawEdge(0).getCircleAngles(lo, hi);
        // Closed form: the end points and every axis direction the arc passes.
        DEBoundingBox expected;
        expected.expandWithPoint(c + DVec2(std::cos(lo), std::sin(lo)) * r);
        expected.expandWithPoint(c + DVec2(std::cos(hi), std::sin(hi)) * r);
        // The multiples of pi / 2 from -4 pi to 4 pi are tried, since an arc's angles may lie
        // below 0 or beyond pi.
        for (int q = -8; q <= 8; ++q)
            if (q * pi / 2 >= lo && q * pi / 2 <= hi) expected.expandWithPoint(c + DVec2(std::cos(q * pi / 2), std::sin(q * pi / 2)) * r);
        const DEBoundingBox b = o.getDrawEdge(0).getBoundingBox();
        // Neighbouring points are at most 2 pi / 99 apart, so an extreme is at most pi / 99 from
        // the nearest one. For r = 3 the box may fall short by about 0.0015; the 1e-6 leaves room
        // for rounding.
        const double tol = r * (1 - std::cos(pi / 99)) + 1e-6;  // a polyline corner may miss an extreme
        EXPECT_NEAR(b.getMinX(), expected.getMinX(), tol);
        EXPECT_NEAR(b.getMaxX(), expected.getMaxX(), tol);
        EXPECT_NEAR(b.getMinY(), expected.getMinY(), tol);
        EXPECT_NEAR(b.getMaxY(), expected.getMaxY(), tol);
        // The polyline's corners lie on the arc, so its box may be too small but not too large.
        // The checks above would accept an overshoot as well; this one allows only 1e-6 per side.
        EXPECT_TRUE(expected.contains(DEBoundingBox(b.getMinX() + 1e-6, b.getMaxX() - 1e-6, b.getMinY() + 1e-6, b.getMaxY() - 1e-6)));
    }
}

// A clamped spline with n controls of the given degree, uniform inner knots over [0, 1].
struct SplineData {
    int degree;
    Doubles knots;
    Points controls;
    Doubles weights;
};

SplineData randomSpline(int degree, int n, std::mt19937& rng) {
    // Weights stay between 0.5 and 2, so the denominator of the rational spline cannot reach zero.
    std::uniform_real_distribution<double> u(-5, 5), w(0.5, 2.0);
    SplineData s{degree, {}, {}, {}};
    for (int i = 0; i <= degree; ++i) s.knots.push_back(0);
    // A clamped spline needs n + degree + 1 knots, of which the two ends take degree + 1 each.
    // Degree 3 with 7 controls leaves 3 inner knots, 0.25, 0.5 and 0.75; with n = degree + 1 there
    // are none. n must not be smaller than that.
    const int inner = n - degree - 1;
    for (int i = 1; i <= inner; ++i) s.knots.push_back(static_cast<double>(i) / (inner + 1));
    for (int i = 0; i <= degree; ++i) s.knots.push_back(1);
    for (int i = 0; i < n; ++i) {
        s.controls.push_back({u(rng), u(rng)});
        s.weights.push_back(w(rng));
    }
    return s;
}

TEST_F(FreeDEEdgeTest, SplineRenderCounts) {
    // Pairs of control point count and expected vertices. One or two controls need a single
    // segment. The values for 3 and 50 fit 25 points per control: 3 gives 75 points, 74 segments
    // and 148 vertices. For 51 that rule would give 2548, but 2500 is expected.
    const int counts[][2] = {{1, 2}, {2, 2}, {3, 148}, {50, 2498}, {51, 2500}};
    std::mt19937 rng(1);
    for (const auto& c : counts) {
        SCOPED_TRACE(c[0]);
        detest::Managers mm;
        detest::PolylineFeature f(mm.impl, 1);
        FreeDERenderObject o(f, 1, true);
        o.createDrawEdge(0, false, true, true);
        // A spline needs at least degree + 1 controls, so the short ones get a lower degree: 0 for
        // one control, 1 for two, 2 for three.
        const int degree = std::min(3, c[0] - 1);
        const SplineData s = randomSpline(degree, c[0], rng);
        o.setDataForSplineEdge(0, -1, -1, 0, 1, degree, s.knots, s.controls, s.weights);
        EXPECT_EQ(o.getDrawEdge(0).getNumberOfRenderVertices(), c[1]);
        // The announced count must equal what is really emitted, so both are compared with the
        // table.
        detest::PointCollector pc;
        o.getDrawEdge(0).fillRenderVertices(pc);
        EXPECT_EQ(static_cast<int>(pc.points.size()), c[1]);
    }
}

// Rational splines against scipy's BSpline of the homogeneous coordinates, degrees 1 to 3,
// increasing and decreasing parameter intervals.
TEST_F(FreeDEEdgeTest, SplineEvaluationAgainstScipy) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u01(0, 1);
    for (int degree = 1; degree <= 3; ++degree) {
        for (bool decreasing : {false, true}) {
            SCOPED_TRACE(degree * 10 + decreasing);
            detest::Managers mm;
            detest::PolylineFeature f(mm.impl, 1);
            FreeDERenderObject o(f, 1, true);
            o.createDrawEdge(0, false, true, true);
            const SplineData s = randomSpline(degree, 7, rng);
            // Both intervals lie inside the knot range [0, 1], so the edge is only a part of the
            // spline and its parameter differs from the spline's. Edge parameter 0.5 means 0.525
            // on the increasing interval and 0.475 on the decreasing one.
            const double t0 = decreasing ? 0.9 : 0.1;
            const double t1 = decreasing ? 0.05 : 0.95;
            o.setDataForSplineEdge(0, -1, -1, t0, t1, degree, s.knots, s.controls, s.weights);
            const FreeDEEdge& e = o.getDrawEdge(0);
            std::vector<double> ts;
            for (int i = 0; i < 12; ++i) ts.push_back(u01(rng));
            // The script's input is one line of numbers: degree, knot count and knots, control
            // count and controls, weights, parameter count and parameters. The weights have no
            // count of their own, since there is one per control.
            std::ostringstream in;
            // With 17 significant digits a double survives the way through text unchanged.
            in.precision(17);
            in << degree << ' ' << s.knots.size();
            for (double k : s.knots) in << ' ' << k;
            in << ' ' << s.controls.size();
            for (const DVec2& p : s.controls) in << ' ' << p.x << ' ' << p.y;
            for (double w : s.weights) in << ' ' << w;
            in << ' ' << ts.size();
            for (double t : ts) in << ' ' << (1 - t) * t0 + t * t1;
            const std::vector<double> expected = pyoracle::run("ratspline.py", in.str());
            // Each parameter yields an x and a y. The loop below indexes by this layout, so a
            // wrong size has to end the test here.
            ASSERT_EQ(expected.size(), 2 * ts.size());
            for (std::size_t i = 0; i < ts.size(); ++i) {
                DVec2 p, d, d1, d2;
                e.evalPosDir(ts[i], p, d);
                expectNear(p, {expected[2 * i], expected[2 * i + 1]}, 1e-10);
                e.evalEdge2(ts[i], p, d1, d2);
                expectNear(p, {expected[2 * i], expected[2 * i + 1]}, 1e-10);
                // The direction points from the edge's start to its end.
                DVec2 ahead, unused;
                e.evalPosDir(std::min(1.0, ts[i] + 1e-6), ahead, unused);
                DVec2 behind;
                e.evalPosDir(std::max(0.0, ts[i] - 1e-6), behind, unused);
                // The dot product with a small step forward must be positive. On a decreasing
                // interval this catches a direction taken from the spline's own parameter without
                // reversing it. At the ends the clamping makes the step one-sided.
                EXPECT_GT((ahead - behind) * d, 0);
                EXPECT_NEAR(d1.norm() > 0 ? (d1 / d1.norm() - d).norm() : 0, 0, 1e-9);
            }
        }
    }
}

TEST_F(FreeDEEdgeTest, StraightSplineHasAZeroSecondDerivative) {
    object.createDrawEdge(0, false, true, true);
    const Doubles knots = {0, 0, 1, 1};
    const Points controls = {{0, 0}, {4, 2}};
    object.setDataForSplineEdge(0, -1, -1, 0, 1, 1, knots, controls, {1, 1});
    // The second derivative starts with a nonzero value, so the test fails if evalEdge2 leaves it
    // unwritten for degree 1.
    DVec2 p, d1, d2(7, 7);
    object.getDrawEdge(0).evalEdge2(0.25, p, d1, d2);
    expectNear(p, {1, 0.5});
    expectNear(d1, {4, 2});
    expectNear(d2, {0, 0});
}

TEST_F(FreeDEEdgeTest, FailuresOfEdgesWithoutGeometryOrAnUnsupportedDegree) {
    FreeDEEdge& e = edgeBetween({{0, 0}, {1, 0}});
    EXPECT_EQ(e.getCurveType(), FreeDEEdge::NoCurve);
    // Asking for the count is allowed without a curve and gives 0; evaluating or filling must
    // throw.
    EXPECT_EQ(e.getNumberOfRenderVertices(), 0);
    DVec2 p, d, d2;
    detest::PointCollector pc;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {{"evalPosDir", [&] { e.evalPosDir(0, p, d); }},
                          {"evalEdge2", [&] { e.evalEdge2(0, p, d, d2); }},
                          {"fillRenderVertices", [&] { e.fillRenderVertices(pc); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnbase::Exception ex = expectException(c.call);
        EXPECT_EQ(ex.getMessage(0), "Unknown curve type");
        EXPECT_EQ(ex.getFile(0), "freedeedge");
    }
    // Ten knots, five controls and five weights are consistent for degree 4 (5 + 4 + 1 = 10), so
    // the degree alone is left as the reason for the failure.
    const Doubles knots = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    const Points controls(5, DVec2(1, 1));
    const qnbase::Exception ex =
        expectException([&] { object.setDataForSplineEdge(0, -1, -1, 0, 1, 4, knots, controls, Doubles(5, 1.0)); });
    EXPECT_EQ(ex.getMessage(0), "Tavrel_assertion_failure");
}

TEST_F(FreeDEEdgeTest, CircularChangeTracking) {
    FreeDEEdge& e = edgeBetween({{1, 0}, {0, 1}});
    object.setDataForCircularEdge(0, 0, 1, {0, 0}, 1, true);
    EXPECT_TRUE(e.isChanged());
    // Setting the same arc again while the edge is still marked must not add a second entry to the
    // list of changed entities.
    const std::size_t reported = detest::changedOf(m.impl).size();
    object.setDataForCircularEdge(0, 0, 1, {0, 0}, 1, true);
    EXPECT_EQ(detest::changedOf(m.impl).size(), reported) << "reported at most once";
    clearChanges();
    struct Case {
        const char* name;
        DVec2 center;
        double radius;
        bool ccw;
        bool changed;
    };
    // Differences of 1e-12 count as equal and those of 1e-9 as a change, so the tolerance for
    // centre and radius must lie between them.
    const Case cases[] = {{"same geometry", {0, 0}, 1, true, false},
                          {"radius by 1e-12", {0, 0}, 1 + 1e-12, true, false},
                          {"radius by 1e-9", {0, 0}, 1 + 1e-9, true, true},
                          {"centre by 1e-12", {1e-12, 0}, 1, true, false},
                          {"centre by 1e-9", {1e-9, 0}, 1, true, true},
                          {"orientation", {0, 0}, 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left another circle behind, so the reference arc is restored
        // first and the mark this causes is cleared before the step under test.
        object.setDataForCircularEdge(0, 0, 1, {0, 0}, 1, true);
        clearChanges();
        object.setDataForCircularEdge(0, 0, 1, c.center, c.radius, c.ccw);
        EXPECT_EQ(e.isChanged(), c.changed);
        EXPECT_EQ(detest::changedOf(m.impl).size(), c.changed ? 1u : 0u);
    }
    // A moved vertex marks the edge on its next setting.
    clearChanges();
    // The new position (-1, 0) still lies on the unit circle. Centre, radius and sense stay the
    // same, and only the arc's end differs.
    object.setVertexData(1, -1, 0);
    object.setDataForCircularEdge(0, 0, 1, {0, 0}, 1, true);
    EXPECT_TRUE(e.isChanged());
}

TEST_F(FreeDEEdgeTest, SplineAndCopyChangeTracking) {
    object.createDrawEdge(0, false, true, true);
    object.createDrawEdge(1, false, true, true);
    const Doubles knots = {0, 0, 0, 1, 1, 1};
    Points controls = {{0, 0}, {1, 2}, {3, 0}};
    const Doubles weights = {1, 1, 1};
    object.setDataForSplineEdge(0, -1, -1, 0, 1, 2, knots, controls, weights);
    clearChanges();
    object.setDataForSplineEdge(0, -1, -1, 0, 1, 2, knots, controls, weights);
    EXPECT_FALSE(object.getDrawEdge(0).isChanged());
    controls[1].x += 1e-12;
    object.setDataForSplineEdge(0, -1, -1, 0, 1, 2, knots, controls, weights);
    EXPECT_FALSE(object.getDrawEdge(0).isChanged());
    controls[1].x += 1e-6;
    object.setDataForSplineEdge(0, -1, -1, 0, 1, 2, knots, controls, weights);
    EXPECT_TRUE(object.getDrawEdge(0).isChanged());
    clearChanges();
    Points more = controls;
    more.push_back(controls.back());
    // Four controls of degree 2 need seven knots, hence the additional inner knot at 0.5 and a
    // fourth weight.
    object.setDataForSplineEdge(0, -1, -1, 0, 1, 2, {0, 0, 0, 0.5, 1, 1, 1}, more, {1, 1, 1, 1});
    EXPECT_TRUE(object.getDrawEdge(0).isChanged()) << "one control point more";

    // copyData passes the changed mark on, and never clears one.
    FreeDEEdge& copy = object.getDrawEdge(1);
    // Edge 0 is still marked from the step before, which is what the copy has to take over.
    object.copyEdgeData(1, object.getDrawEdge(0));
    EXPECT_TRUE(copy.isChanged());
    EXPECT_EQ(copy.getCurveType(), FreeDEEdge::Spline);
    EXPECT_EQ(copy.getNumberOfRenderVertices(), object.getDrawEdge(0).getNumberOfRenderVertices());
    clearChanges();
    // Now the source is unmarked and the copy already holds the same data, so nothing may be
    // marked.
    object.copyEdgeData(1, object.getDrawEdge(0));
    EXPECT_FALSE(copy.isChanged());
}

}  // namespace
