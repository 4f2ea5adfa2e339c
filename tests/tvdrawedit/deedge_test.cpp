// Tests of DEEdge: render points, boxes and the intersection, projection and snap queries.
#include "deedge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "drawedittestutil.h"

namespace {

using qnvec::DVec2;
constexpr double pi = std::numbers::pi;

// An edge of a fixed shape: a segment, a counter-clockwise arc, or neither (a spline).
class ShapeEdge : public DEEdge {
public:
    // The kind decides isStraight and isCircular. For Other both are false, which is how the last
    // test gets an edge without a usable shape.
    enum Kind { Segment, Arc, Other };

    ShapeEdge(const DERenderObject& object, Kind kind) : DEEdge(0, false, true, true, false, false, false), object_(object), kind_(kind) {}
    static ShapeEdge segment(const DERenderObject& o, DVec2 s, DVec2 e) {
        ShapeEdge edge(o, Segment);
        edge.s_ = s;
        edge.e_ = e;
        return edge;
    }
    // Start and end are derived from the circle data, so getStartEnd and getCircleAngles cannot
    // disagree. With centre (0, 0), radius 1 and angles 0 to pi/2 the arc runs from (1, 0) to (0,
    // 1), up to rounding. Pass a1 above a0 for a counter-clockwise arc.
    static ShapeEdge arc(const DERenderObject& o, DVec2 m, double r, double a0, double a1) {
        ShapeEdge edge(o, Arc);
        edge.m_ = m;
        edge.r_ = r;
        edge.a0_ = a0;
        edge.a1_ = a1;
        edge.s_ = m + DVec2(std::cos(a0), std::sin(a0)) * r;
        edge.e_ = m + DVec2(std::cos(a1), std::sin(a1)) * r;
        return edge;
    }

    int getNumberOfRenderVertices() const override { return 2; }
    void fillRenderVertices(DERenderVerticesCollector& c) const override { fillRenderEdgePoints(c); }
    const DERenderObject& getObject() const override { return object_; }
    bool isStraight() const override { return kind_ == Segment; }
    bool isCircular() const override { return kind_ == Arc; }
    void getStartEnd(DVec2& s, DVec2& e) const override {
        s = s_;
        e = e_;
    }
    void getCircleData(DVec2& m, double& r) const override {
        m = m_;
        r = r_;
    }
    void getCircleAngles(double& a0, double& a1) const override {
        a0 = a0_;
        a1 = a1_;
    }
    // t runs from 0 at the start to 1 at the end. Use d for its direction only: on a segment its
    // length is the segment's length, on an arc it is 1 whatever the radius.
    void evalPosDir(double t, DVec2& p, DVec2& d) const override {
        if (kind_ == Segment) {
            p = s_ + (e_ - s_) * t;
            d = e_ - s_;
        } else {
            const double a = a0_ + t * (a1_ - a0_);
            p = m_ + DVec2(std::cos(a), std::sin(a)) * r_;
            d = DVec2(-std::sin(a), std::cos(a));
        }
    }
    void evalEdge2(double t, DVec2& p, DVec2& d1, DVec2& d2) const override {
        evalPosDir(t, p, d1);
        d2 = DVec2(0, 0);
    }

private:
    // Held by reference, so the object must outlive the edge and every copy of it.
    const DERenderObject& object_;
    Kind kind_;
    DVec2 s_, e_, m_;
    double r_ = 0, a0_ = 0, a1_ = 0;
};

class DEEdgeQueries : public ::testing::Test {
protected:
    // Members are built in the order of declaration and destroyed in reverse. The feature needs
    // m.impl and the object needs the feature, so this order has to stay.
    detest::Managers m;
    detest::PolylineFeature feature{m.impl, 1};
    FreeDERenderObject object{feature, 1, true};

    ShapeEdge segment(DVec2 s, DVec2 e) const { return ShapeEdge::segment(object, s, e); }
    ShapeEdge arc(DVec2 c, double r, double a0, double a1) const { return ShapeEdge::arc(object, c, r, a0, a1); }
};

void expectNear(const DVec2& a, const DVec2& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

TEST_F(DEEdgeQueries, RenderEdgePointsAndBoxOfAnEdge) {
    ShapeEdge e = segment({3, 1}, {-1, 2});
    detest::PointCollector c;
    e.fillRenderEdgePoints(c);
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(c.points[1].x, -1);
    // The box is not built with the edge: it stays invalid until computeBoundingBox runs.
    EXPECT_FALSE(e.getBoundingBox().isValid());
    e.computeBoundingBox();
    EXPECT_EQ(e.getBoundingBox().getMinX(), -1);
    EXPECT_EQ(e.getBoundingBox().getMaxY(), 2);
}

TEST(DEEdge, SplineRenderSegments) {
    // Each pair is an argument and the expected count. The pairs for 6 and 100 lie on a slope of
    // 12.5 (1175 / 94), those for 102 and 2000 on a slope of one half (949 / 1898). 0 and 5 give a
    // single segment.
    const int cases[][2] = {{5, 1}, {6, 74}, {100, 1249}, {102, 1250}, {0, 1}, {2000, 2199}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(DEEdge::nSplineRenderSegments(c[0]), c[1]);
    }
}

TEST_F(DEEdgeQueries, IntersectLine) {
    // The start value doubles as a marker: the parallel line has no crossing, and r must still be
    // (7, 7) afterwards.
    DVec2 r(7, 7);
    EXPECT_FALSE(segment({0, 0}, {2, 0}).intersectLine({0, 1}, {1, 0}, r));
    expectNear(r, {7, 7});
    ASSERT_TRUE(segment({0, 0}, {2, 0}).intersectLine({5, 3}, {0, 1}, r));
    // The crossing x = 5 lies beyond the segment's end at 2, so the query works on the infinite
    // line through the segment.
    expectNear(r, {5, 0});

    const ShapeEdge circle = arc({0, 0}, 1, 0, pi / 2);
    // r is also an input: of the two crossings, the one nearer to its old value is returned. The
    // quarter arc does not reach (-1, 0), yet that point is found, so the whole circle counts.
    r = {5, 0};
    ASSERT_TRUE(circle.intersectLine({-2, 0}, {1, 0}, r));
    expectNear(r, {1, 0});
    r = {-5, 0};
    ASSERT_TRUE(circle.intersectLine({-2, 0}, {1, 0}, r));
    expectNear(r, {-1, 0});
    EXPECT_FALSE(circle.intersectLine({-2, 2}, {1, 0}, r));
}

TEST_F(DEEdgeQueries, IntersectCircle) {
    DVec2 r(10, 0);
    ASSERT_TRUE(segment({0, 0}, {10, 0}).intersectCircle({5, 3}, 5, r));
    // The circle meets y = 0 at x = 5 ± sqrt(25 - 9), that is at 1 and 9. The old r of (10, 0)
    // selects 9.
    expectNear(r, {9, 0});
    r = {0, 0};
    ASSERT_TRUE(segment({0, 0}, {10, 0}).intersectCircle({5, 3}, 5, r));
    expectNear(r, {1, 0});

    const ShapeEdge circle = arc({0, 0}, 5, 0, 0.1);
    r = {4, 10};
    ASSERT_TRUE(circle.intersectCircle({8, 0}, 5, r));
    // Both radii are 5 and the centres are 8 apart, so the crossings lie at x = 4 and y = ±sqrt(25
    // - 16) = ±3. Both are off the short arc.
    expectNear(r, {4, 3});
    r = {4, -10};
    ASSERT_TRUE(circle.intersectCircle({8, 0}, 5, r));
    expectNear(r, {4, -3});
    // A concentric circle and one too far away (20 > 5 + 3) have no crossing, and r keeps the last
    // result.
    EXPECT_FALSE(circle.intersectCircle({0, 0}, 3, r));
    EXPECT_FALSE(circle.intersectCircle({20, 0}, 3, r));
    expectNear(r, {4, -3});
}

TEST_F(DEEdgeQueries, IntersectsBoxWorkedCases) {
    // Both ends are outside the box, so testing the end points alone would miss this hit.
    EXPECT_TRUE(segment({-1, -1}, {3, 3}).intersectsBox(0, 2, 0, 2));
    EXPECT_FALSE(segment({3, -1}, {4, 5}).intersectsBox(0, 2, 0, 2));
    // An arc whose circle meets the box only outside the arc's angles.
    EXPECT_FALSE(arc({0, 0}, 1, pi / 2, 3 * pi / 2).intersectsBox(0.5, 2, -2, 2));
    // The other half of the same circle passes through (1, 0), which is inside the box.
    EXPECT_TRUE(arc({0, 0}, 1, -pi / 2, pi / 2).intersectsBox(0.5, 2, -2, 2));
}

// Random segments and arcs against dense sampling: a sample inside the box needs true, no
// sample near it needs false.
TEST_F(DEEdgeQueries, IntersectsBoxAgainstSampling) {
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-3, 3);
    const int nSamples = 4000;
    int checked = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const bool isArc = trial % 2 == 1;
        const double a0 = u(rng);
        // The sweep maps a draw from -3..3 to 0..2 pi, and the radius lies between 0.2 and 3.2.
        const ShapeEdge e = isArc ? arc({u(rng), u(rng)}, 0.2 + std::fabs(u(rng)), a0, a0 + (u(rng) + 3) / 6 * 2 * pi)
                                  : segment({u(rng), u(rng)}, {u(rng), u(rng)});
        double x0 = u(rng), x1 = u(rng), y0 = u(rng), y1 = u(rng);
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        bool inside = false;
        bool near = false;
        // The margin must exceed the gap between samples. The longest arc, about 2 pi * 3.2 =
        // 20.1, has samples about 0.005 apart, so an edge that touches the box has a sample within
        // 0.01 of it.
        const double margin = 1e-2;
        for (int i = 0; i <= nSamples; ++i) {
            DVec2 p, d;
            e.evalPosDir(static_cast<double>(i) / nSamples, p, d);
            inside = inside || (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1);
            near = near || (p.x >= x0 - margin && p.x <= x1 + margin && p.y >= y0 - margin && p.y <= y1 + margin);
        }
        SCOPED_TRACE(trial);
        const bool hit = e.intersectsBox(x0, x1, y0, y1);
        EXPECT_TRUE(!inside || hit) << "a sample lies inside";
        EXPECT_TRUE(near || !hit) << "no sample lies near";
        // A trial with a sample near the box but none inside decides nothing and is not counted.
        // The limit after the loop keeps the test from passing on undecided trials.
        checked += inside || !near;
    }
    EXPECT_GT(checked, 350);
}

TEST_F(DEEdgeQueries, ProjectPoint) {
    DVec2 p(12, 3);
    segment({0, 0}, {10, 0}).projectPoint(p);
    // The foot of the perpendicular is beyond the end at 10 and is not clamped. The arc case
    // likewise moves the point radially onto the full circle, from (0, 4) to (0, 3).
    expectNear(p, {12, 0});
    p = {0, 4};
    arc({0, 1}, 2, 0, 0.1).projectPoint(p);
    expectNear(p, {0, 3});
}

TEST_F(DEEdgeQueries, SnapPointWorkedCase) {
    DVec2 d(9, 9);
    double d2 = -1;
    // The tolerance applies to the infinite line, 0.5 away, but d2 is measured to the segment
    // itself: 2² + 0.5² = 4.25 to the end (10, 0).
    ASSERT_TRUE(segment({0, 0}, {10, 0}).snapPoint({12, 0.5}, 1, d, d2));
    expectNear(d, {1, 0});
    EXPECT_NEAR(d2, 4.25, 1e-12);
    // A distance equal to the tolerance does not snap, and the miss leaves d2 alone.
    EXPECT_FALSE(segment({0, 0}, {10, 0}).snapPoint({5, 1}, 1, d, d2));
    EXPECT_NEAR(d2, 4.25, 1e-12);
}

// The squared distance that a snap reports is the distance to the edge found by sampling;
// the snap answers true exactly when the point is near the edge's line or circle.
TEST_F(DEEdgeQueries, SnapPointAgainstSampling) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-3, 3);
    const int nSamples = 20000;
    int snapped = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const bool isArc = trial % 2 == 1;
        const double a0 = u(rng);
        const DVec2 m(u(rng), u(rng));
        const double r = 0.5 + std::fabs(u(rng));
        const ShapeEdge e = isArc ? arc(m, r, a0, a0 + (u(rng) + 3) / 6 * 2 * pi)
                                  : segment({u(rng), u(rng)}, {u(rng), u(rng)});
        const DVec2 point(u(rng), u(rng));
        const double tol = 0.5;
        double best = INFINITY;
        for (int i = 0; i <= nSamples; ++i) {
            DVec2 p, d;
            e.evalPosDir(static_cast<double>(i) / nSamples, p, d);
            best = std::min(best, (p - point).norm2());
        }
        SCOPED_TRACE(trial);
        DVec2 dir;
        double d2 = -1;
        const bool hit = e.snapPoint(point, tol, dir, d2);
        double lineDistance;
        if (isArc) {
            lineDistance = std::fabs((point - m).norm() - r);
        } else {
            DVec2 s, t;
            e.getStartEnd(s, t);
            // The cross product divided by the segment's length is the distance to the infinite
            // line, which is what the tolerance is compared with.
            lineDistance = std::fabs(cross(t - s, point - s)) / (t - s).norm();
        }
        EXPECT_EQ(hit, lineDistance < tol);
        if (hit) {
            ++snapped;
            // Roots are compared so that the tolerance is a distance. Samples lie at most about 2
            // pi * 3.5 / 20000 = 0.0011 apart, well within 2e-3.
            EXPECT_NEAR(std::sqrt(d2), std::sqrt(best), 2e-3);
            EXPECT_NEAR(dir.norm(), 1, 1e-12);
        }
    }
    EXPECT_GT(snapped, 30);
}

TEST_F(DEEdgeQueries, SnapParallelLineSegment) {
    const ShapeEdge e = segment({0, 0}, {4, 0});
    DVec2 d;
    double d2;
    // The result points the way the drawn segment runs, here to the left. d2 is taken from its
    // first point (6, 1) to the nearest end (4, 0): 2² + 1².
    ASSERT_TRUE(e.snapParallelLineSegment({6, 1}, {2, 1.01}, 0.05, d, d2));
    expectNear(d, {-1, 0});
    EXPECT_NEAR(d2, 4 + 1, 1e-12);
    ASSERT_TRUE(e.snapParallelLineSegment({1, 1}, {2, 1}, 0.05, d, d2));
    expectNear(d, {1, 0});
    EXPECT_NEAR(d2, 1, 1e-12);
    // The drawn segment rises 0.2 over a length of 1, too steep for the tolerance of 0.05.
    EXPECT_FALSE(e.snapParallelLineSegment({1, 1}, {2, 1.2}, 0.05, d, d2));
    EXPECT_FALSE(arc({0, 0}, 1, 0, 1).snapParallelLineSegment({1, 1}, {2, 1}, 0.05, d, d2));
}

// Lines drawn tangent to a circle at a known point (on both curves, normal to the line).
TEST_F(DEEdgeQueries, SnapTangentLineSegmentAtConstructedTangents) {
    const DVec2 m(1, -2);
    const double r = 2;
    const ShapeEdge e = arc(m, r, 0, 2 * pi);
    for (double theta : {0.3, 1.9, 3.5, 5.0}) {
        // Flipping the side reverses the direction of travel, so the circle is passed on its left
        // and on its right.
        for (double side : {1.0, -1.0}) {
            SCOPED_TRACE(theta * side);
            const DVec2 normal(std::cos(theta), std::sin(theta));
            const DVec2 touch = m + normal * r;
            const DVec2 along = DVec2(-normal.y, normal.x) * side;
            const DVec2 a = touch - along * 3;
            // b slightly off the exact tangent: the snap still finds the touching point.
            const DVec2 b = touch + along * 2 + normal * 0.01;
            DVec2 t;
            ASSERT_TRUE(e.snapTangentLineSegment(a, b, 0.05, t));
            expectNear(t, touch, 1e-9);
            EXPECT_NEAR((t - m).norm(), r, 1e-9);
            // A zero product means that the radius to t is perpendicular to the line from a, which
            // is the condition for a tangent.
            EXPECT_NEAR((t - m) * (t - a), 0, 1e-9);
        }
    }
    DVec2 t(9, 9);
    // The start is 0.5 from the centre of a circle of radius 2, and no tangent passes through an
    // inner point.
    EXPECT_FALSE(e.snapTangentLineSegment(m + DVec2(0.5, 0), m + DVec2(5, 0), 0.05, t));
    // Stopping well before the touching point.
    EXPECT_FALSE(e.snapTangentLineSegment({-5, 0}, {-4, 0}, 0.05, t));
    // The line y = 0 touches the circle at its top (1, 0), at angle pi/2, which this arc from pi
    // to 1.5 pi does not cover.
    EXPECT_FALSE(arc(m, r, pi, 1.5 * pi).snapTangentLineSegment({-5, 0}, {5, 0}, 0.05, t));
    expectNear(t, {9, 9});
}

TEST_F(DEEdgeQueries, SnapTangentCircleToASegment) {
    const ShapeEdge e = segment({0, 0}, {10, 0});
    // r goes in as the drawn radius and comes back as the exact one: the centre is 2 from the
    // line, and 2.01 is within 0.05 of that.
    double r = 2.01;
    DVec2 p;
    ASSERT_TRUE(e.snapTangentCircle({4, -2}, r, p, 0.05));
    EXPECT_NEAR(r, 2, 1e-12);
    expectNear(p, {4, 0});
    r = 2.01;
    // The touching point would be (12, 0), past the segment's end. In the next call the distance 3
    // is too far from the radius.
    EXPECT_FALSE(e.snapTangentCircle({12, 2}, r, p, 0.05));
    EXPECT_FALSE(e.snapTangentCircle({4, 3}, r, p, 0.05));
}

// Touching from outside, enclosing, and inside: the reported point lies on both circles with
// equal normals.
TEST_F(DEEdgeQueries, SnapTangentCircleToAnArcReportsTheTouchingPoint) {
    const DVec2 m(0, 0);
    const double big = 3;
    const ShapeEdge e = arc(m, big, 0, 2 * pi);
    struct Case {
        const char* name;
        DVec2 c;
        double r;
        double exact;
    };
    // With D as the distance between the centres, the exact radius is D - 3 outside, D + 3
    // enclosing and 3 - D inside. The drawn radius is off by 0.01 or 0.02, within the tolerance.
    const Case cases[] = {{"outside", {5, 1}, std::hypot(5, 1) - 3 + 0.01, std::hypot(5, 1) - 3},
                          {"enclosing", {1, 0.5}, std::hypot(1, 0.5) + 3 - 0.02, std::hypot(1, 0.5) + 3},
                          {"inside", {1, 0.5}, 3 - std::hypot(1, 0.5) + 0.01, 3 - std::hypot(1, 0.5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double r = c.r;
        DVec2 p;
        ASSERT_TRUE(e.snapTangentCircle(c.c, r, p, 0.05));
        EXPECT_NEAR(r, c.exact, 1e-12);
        EXPECT_NEAR((p - m).norm(), big, 1e-12);
        EXPECT_NEAR((p - c.c).norm(), r, 1e-12);
        // A zero cross product puts both centres and p on one line, so the circles touch at p and
        // do not cross there.
        EXPECT_NEAR(std::fabs(cross(p - m, p - c.c)), 0, 1e-9);
    }
    // The touching point off the arc.
    double r = std::hypot(5, 1) - 3;
    DVec2 p;
    // The touching point lies towards (5, 1), at an angle of about 0.2, and the arc only starts at
    // pi/2.
    EXPECT_FALSE(arc(m, big, pi / 2, pi).snapTangentCircle({5, 1}, r, p, 0.05));
}

TEST_F(DEEdgeQueries, SnapTangentAxisParallelSegments) {
    const ShapeEdge e = arc({0, 0}, 2, 0, 2 * pi);
    double y = 2.01, x = 9;
    // y is corrected to the top of the circle and x receives the touching point's coordinate.
    ASSERT_TRUE(e.snapTangentHorizontalSegment(-1, 1, y, x, 0.05));
    EXPECT_EQ(y, 2);
    EXPECT_EQ(x, 0);
    y = 2.01;
    // The segment from 1 to 3 does not reach the touching point at x = 0.
    EXPECT_FALSE(e.snapTangentHorizontalSegment(1, 3, y, x, 0.05));
    y = -2.03;
    // The ends may come in either order.
    ASSERT_TRUE(e.snapTangentHorizontalSegment(1, -1, y, x, 0.05));
    EXPECT_EQ(y, -2);
    double xs = -1.98, yOut = 9;
    ASSERT_TRUE(e.snapTangentVerticalSegment(-1, 1, xs, yOut, 0.05));
    EXPECT_EQ(xs, -2);
    EXPECT_EQ(yOut, 0);
    // The upper half has no bottom.
    y = -2.01;
    EXPECT_FALSE(arc({0, 0}, 2, 0, pi).snapTangentHorizontalSegment(-1, 1, y, x, 0.05));
    EXPECT_EQ(y, -2.01);
}

// An edge that is neither straight nor circular answers false and leaves the outputs.
TEST_F(DEEdgeQueries, OtherEdgesAnswerNothing) {
    const ShapeEdge e(object, ShapeEdge::Other);
    // These values go through every call as in-out arguments and are compared once at the end, so
    // a write by any query shows there. The tolerance 0 makes the comparison of v exact.
    DVec2 v(3, 4);
    double d = 5, y = 6;
    EXPECT_FALSE(e.intersectLine({0, 0}, {1, 0}, v));
    EXPECT_FALSE(e.intersectCircle({0, 0}, 1, v));
    EXPECT_FALSE(e.intersectsBox(-10, 10, -10, 10));
    e.projectPoint(v);
    EXPECT_FALSE(e.snapPoint({0, 0}, 1, v, d));
    EXPECT_FALSE(e.snapParallelLineSegment({0, 0}, {1, 0}, 1, v, d));
    EXPECT_FALSE(e.snapTangentLineSegment({0, 0}, {1, 0}, 1, v));
    EXPECT_FALSE(e.snapTangentCircle({0, 0}, d, v, 1));
    EXPECT_FALSE(e.snapTangentHorizontalSegment(0, 1, y, d, 1));
    EXPECT_FALSE(e.snapTangentVerticalSegment(0, 1, y, d, 1));
    expectNear(v, {3, 4}, 0);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(y, 6);
}

}  // namespace
