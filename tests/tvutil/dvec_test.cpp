// Tests of the planar and spatial vectors: arithmetic, predicates with their tolerance rules
// and text forms.
#include "dvec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using qnvec::DVec2;
using qnvec::DVec3;

TEST(DVec2, ArithmeticAndElementAccess) {
    DVec2 v(3, 4);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v(1), 4);
    v[1] = 5;
    EXPECT_EQ(v.y, 5);
    // Assigning a single number sets both components.
    v = 2.0;
    EXPECT_EQ(v.x, 2);
    EXPECT_EQ(v.y, 2);

    const DVec2 a(1, 2), b(3, -1);
    EXPECT_EQ((a + b).x, 4);
    EXPECT_EQ((a - b).y, 3);
    // The product of two vectors is the dot product: 1 * 3 + 2 * (-1) = 1.
    EXPECT_EQ(a * b, 1);
    EXPECT_EQ((a * 2.0).y, 4);
    EXPECT_EQ((a / 2.0).x, 0.5);
    DVec2 c = a;
    // addProd adds the scaled vector, (1, 2) + 2 * (3, -1) = (7, 0), and flip negates it in place.
    // Both return the vector itself, so they can be chained.
    c.addProd(2, b).flip();
    EXPECT_EQ(c.x, -7);
    EXPECT_EQ(c.y, 0);
    // Negation must give -0.0, which compares equal to 0. Only the sign bit tells it apart from a
    // result computed as 0 - x.
    EXPECT_TRUE(std::signbit((-DVec2()).x));

    DVec2 n;
    // The normal is the argument turned a quarter counterclockwise, so (1, 0) becomes (0, 1).
    n.normal(DVec2(1, 0));
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 1);
    DVec2 u(3, 4);
    u.normalize();
    EXPECT_DOUBLE_EQ(u.x, 0.6);
    EXPECT_DOUBLE_EQ(u.y, 0.8);
    // A zero vector has no direction, and normalize does not guard against it: the result is not
    // finite. Callers have to exclude length 0 themselves.
    EXPECT_FALSE(std::isfinite(DVec2().normalize().x));
    // absmax compares magnitudes and returns 5, while max compares signed values and returns 2.
    EXPECT_EQ(DVec2(-5, 2).absmax(), 5);
    EXPECT_EQ(DVec2(-5, 2).max(), 2);
    DVec2 m;
    m.max(DVec2(1, 5), DVec2(2, 3));
    EXPECT_EQ(m.x, 2);
    EXPECT_EQ(m.y, 5);
    m.min(DVec2(1, 5), DVec2(2, 3));
    EXPECT_EQ(m.x, 1);
    EXPECT_EQ(m.y, 3);
}

TEST(DVec2, EqualTolerances) {
    const DVec2 o(10, 10);
    EXPECT_TRUE(o.equal(o + DVec2(0.9e-6, 0)));
    EXPECT_FALSE(o.equal(o + DVec2(1.1e-6, 0)));
    // The comparison is strict, so a distance of exactly the tolerance counts as different. The
    // default tolerance used above is 1e-6.
    EXPECT_FALSE(DVec2(0, 0).equal(DVec2(0.5, 0), 0.5));
    EXPECT_TRUE(DVec2(0, 0).equal(DVec2(0.49, 0), 0.5));
}

TEST(DVec2, HalfPlaneAndTriangle) {
    const DVec2 a(0, 0), b(2, 0), c(0, 2);
    // The half plane lies to the left of the direction from a to b, and points on the line itself
    // belong to it.
    EXPECT_TRUE(DVec2(1, 0).inHalfPlane(a, b));
    EXPECT_TRUE(DVec2(1, 1).inHalfPlane(a, b));
    EXPECT_FALSE(DVec2(1, -1).inHalfPlane(a, b));
    const DVec2 onBoundary[] = {a, b, c, DVec2(1, 0), DVec2(1, 1), DVec2(0, 1), DVec2(0.5, 0.5)};
    for (const DVec2& p : onBoundary) {
        SCOPED_TRACE(testing::Message() << p);
        EXPECT_TRUE(p.inTriangle(a, b, c));
        // The corners must be given counterclockwise. With b and c swapped, each of these points
        // lies strictly outside at least one edge, so even corners are rejected.
        EXPECT_FALSE(p.inTriangle(a, c, b));
    }
    EXPECT_FALSE(DVec2(1.5, 1.5).inTriangle(a, b, c));
}

TEST(DVec2, LineIntersect) {
    DVec2 r(7, 7);
    double t = 9;
    // Same start point: p1 and t = 0 even for parallel lines.
    EXPECT_TRUE(r.lineIntersect(DVec2(1, 1), DVec2(2, 1), DVec2(1, 1), DVec2(3, 1), t));
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(t, 0);
    // Parallel, different start points: nothing written.
    r = 7.0;
    t = 9;
    EXPECT_FALSE(r.lineIntersect(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), DVec2(1, 1), t));
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(t, 9);
    // Beyond the segments: still returned with t outside [0, 1].
    EXPECT_TRUE(r.lineIntersect(DVec2(0, 0), DVec2(1, 0), DVec2(3, -1), DVec2(3, 1), t));
    // The parameter counts in lengths of the first segment: from (0, 0) to (1, 0), x = 3 is
    // reached at t = 3.
    EXPECT_DOUBLE_EQ(t, 3);
    EXPECT_DOUBLE_EQ(r.x, 3);
    EXPECT_DOUBLE_EQ(r.y, 0);
}

TEST(DVec2, SegmentIntersect) {
    struct Case {
        DVec2 p1, p2, q1, q2;
        bool hit;
        double t;
    };
    const Case cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, true, 0.5},
        {{0, 0}, {2, 0}, {2, -1}, {2, 1}, true, 1.0},   // at p2
        {{0, 0}, {2, 0}, {1, 0}, {1, 1}, true, 0.5},    // at q1 (s = 0)
        {{0, 0}, {2, 0}, {1, 1}, {1, 3}, false, 0},     // s outside
        {{0, 0}, {2, 0}, {3, -1}, {3, 1}, false, 0},    // t outside
        {{0, 0}, {2, 0}, {0, 0}, {-1, 0}, true, 0.0},   // common start, parallel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1 << c.p2 << c.q1 << c.q2);
        DVec2 r(-9, -9);
        double t = -9, tf = -9;
        EXPECT_EQ(r.segmentIntersect(c.p1, c.p2, c.q1, c.q2, t), c.hit);
        // The free function gives the parameter without the point and must agree with the member
        // function, so each case runs through both.
        EXPECT_EQ(::segmentIntersect(c.p1, c.p2, c.q1, c.q2, tf), c.hit);
        if (c.hit) {
            EXPECT_DOUBLE_EQ(t, c.t);
            EXPECT_DOUBLE_EQ(tf, c.t);
            EXPECT_DOUBLE_EQ(r.x, c.p1.x + c.t * (c.p2.x - c.p1.x));
        } else {
            // On a miss neither the point nor the parameter is written, so the -9 values set above
            // must still be there.
            EXPECT_EQ(t, -9);
            EXPECT_EQ(tf, -9);
            EXPECT_EQ(r.x, -9);
        }
    }
}

TEST(DVec2, OnSegmentMarginIsRelativeToLength) {
    for (double len : {1e-3, 1.0, 1e4}) {
        SCOPED_TRACE(len);
        const DVec2 a(0, 0), b(len, 0);
        // The margin along the segment is a fraction of its length. With 0.1 and length 1e4 a
        // point may lie up to 1000 past the end, while with 1e-3 only 1e-4 is allowed.
        EXPECT_TRUE(DVec2(1.09 * len, 0).onSegment(a, b, 0.1));
        EXPECT_TRUE(DVec2(-0.09 * len, 0).onSegment(a, b, 0.1));
        EXPECT_FALSE(DVec2(1.11 * len, 0).onSegment(a, b, 0.1));
    }
    // The distance from the line is a length.
    EXPECT_TRUE(DVec2(5, 0.09).onSegment(DVec2(0, 0), DVec2(10, 0), 0.1));
    // Were the sideways margin relative too, 0.1 of length 10 would allow a distance of 1; 0.11 is
    // refused because the limit is 0.1 itself.
    EXPECT_FALSE(DVec2(5, 0.11).onSegment(DVec2(0, 0), DVec2(10, 0), 0.1));
    // A segment of length zero contains no point, not even its own end.
    EXPECT_FALSE(DVec2(0, 0).onSegment(DVec2(0, 0), DVec2(0, 0), 0.1));
}

TEST(DVec2, SegmentsIntersectTol) {
    EXPECT_TRUE(DVec2::segmentsIntersectTol(DVec2(0, 0), DVec2(2, 0), DVec2(1, 0), DVec2(3, 0), 1e-6));
    EXPECT_FALSE(DVec2::segmentsIntersectTol(DVec2(0, 0), DVec2(2, 0), DVec2(0, 0.5), DVec2(2, 0.5), 0.1));
    EXPECT_TRUE(DVec2::segmentsIntersectTol(DVec2(0, 0), DVec2(2, 0), DVec2(1, -1), DVec2(1, 1), 1e-6));
    // Crossing segments that miss by less than the parameter margin.
    EXPECT_TRUE(DVec2::segmentsIntersectTol(DVec2(0, 0), DVec2(2, 0), DVec2(2.1, -1), DVec2(2.1, 1), 0.1));
    // On the first segment x = 2.3 is parameter 1.15, beyond the limit 1 + 0.1, whereas x = 2.1
    // gives 1.05 and is accepted.
    EXPECT_FALSE(DVec2::segmentsIntersectTol(DVec2(0, 0), DVec2(2, 0), DVec2(2.3, -1), DVec2(2.3, 1), 0.1));
}

TEST(DVec2, OrthoProjection) {
    DVec2 f;
    // The arguments are a point on the line, its direction and the point to project. The offset
    // (3, 4) along (2, 0) gives 6 / 4 = 1.5, so the foot is (1, 1) + 1.5 * (2, 0) = (4, 1).
    f.orthoProjectionOntoLine(DVec2(1, 1), DVec2(2, 0), DVec2(4, 5));
    EXPECT_DOUBLE_EQ(f.x, 4);
    EXPECT_DOUBLE_EQ(f.y, 1);
}

TEST(DVec3, ArithmeticAndMeasures) {
    const DVec3 a(1, 0, 0), b(0, 1, 0);
    const DVec3 c = qnvec::cross(a, b);
    EXPECT_EQ(c.z, 1);
    EXPECT_EQ(a * b, 0);
    EXPECT_EQ(qnvec::dot(a + b, a - b), 0);
    DVec3 v = (a * 3.0 + b * 4.0) / 5.0;
    EXPECT_DOUBLE_EQ(v.norm(), 1);
    v *= 10;
    v.normalize();
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v[1], 0.8);
    EXPECT_DOUBLE_EQ(qnvec::triangleArea(DVec3(0, 0, 0), a, b), 0.5);
    // The second vector is twice the first, so the cross product vanishes exactly, without
    // rounding: its x part is 2 * 6 - 3 * 4 = 0.
    EXPECT_EQ(qnvec::crossNorm(DVec3(1, 2, 3), DVec3(2, 4, 6)), 0);
}

TEST(DVec, TextForms) {
    std::ostringstream os;
    os << DVec2(1, -2.5) << DVec3(1, 2, 3) << qnvec::DVec4(1, 2, 3, 4.5);
    EXPECT_EQ(os.str(), "[1 -2.5][1 2 3][1 2 3 4.5]");
    std::ostringstream fixed;
    fixed.precision(2);
    // The components are printed with the format flags and precision of the target stream.
    fixed << std::fixed << DVec2(1, 2);
    EXPECT_EQ(fixed.str(), "[1.00 2.00]");
}
