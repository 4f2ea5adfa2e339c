// Tests of the annular and cylindrical sectors: reference points, angular tests against atan2,
// bounding boxes against dense boundary samples, and the segment and triangle tests against
// brute-force sampling.
#include "rendersector.h"

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cfloat>
#include <cmath>
#include <random>

using qndatacarrier::Vertex2D;
using qndatacarrier::Vertex3D;
using qnvec::DVec2;
using qnvec::DVec3;
using namespace renderpicking;

namespace {

constexpr double kPi = 3.141592653589793;

// The region of a sector in the plane, by angle and radius, grown (margin > 0) or shrunk
// (margin < 0) by a distance on the radii and by an angle on the sides; the disk of radius
// |margin| about the centre is left out of the grown region's angular test and of the shrunk
// region.
struct PlaneRegion {
    double R, rho, start, end;
    // Tests the radius first, then the angle. The coordinates are relative to the centre; m moves
    // the radii by a distance and dAngle moves the sides by an angle, outwards for a positive m
    // and inwards for a negative one.
    bool in(double x, double y, double m, double dAngle) const {
        const double r = std::hypot(x, y);
        if (r < rho - m || r > R + m) return false;
        // Beyond this span the region is a full ring and has no sides, so the radius decides
        // alone, except that the shrunk region still leaves out the disk about the centre.
        if (end - start > 6.283185307178586) return m > 0 || r >= -m;
        // Within m of the centre a shift by m can reach any direction, so the angle says nothing
        // there. The grown region takes such points and the shrunk one refuses them, which keeps
        // both on the cautious side.
        if (m > 0 && r < m) return true;
        if (m < 0 && r < -m) return false;
        // Gives an angle from -pi to pi, while start may lie several units outside that range. The
        // two loops bring the angle into the turn that begins at start.
        double a = std::atan2(y, x);
        while (a < start) a += 2 * kPi;
        while (a >= start + 2 * kPi) a -= 2 * kPi;
        const double s = m > 0 ? dAngle : -dAngle;
        // With start 0, end 1 and dAngle 0.06, the direction -0.03 has become about 6.253 and
        // fails here. Only the check one turn lower accepts it, because -0.03 is above -0.06.
        if (a <= end + s && a >= start - s) return true;
        // The turn below start, for the grown side at the start angle.
        return m > 0 && a - 2 * kPi >= start - s;
    }
};

// Brute force: 1 when some sample meets the shrunk region, 0 when none meets the grown
// region, -1 when the case is too close to call.
template <class Samples>
int bruteForce(const Samples& samples, const PlaneRegion& region, double m, double dAngle) {
    // Remembers whether any sample came near. A sample in the shrunk region settles the case at
    // once, so this matters only when none was found.
    bool grown = false;
    for (const auto& p : samples) {
        if (region.in(p.x, p.y, -m, dAngle)) return 1;
        grown = grown || region.in(p.x, p.y, m, dAngle);
    }
    return grown ? -1 : 0;
}

// Gives n + 1 points including both ends. The differences are formed in double, so the samples
// stay on the line through the float end points.
std::vector<DVec2> sampleSegment(const Vertex2D& p, const Vertex2D& q, int n) {
    std::vector<DVec2> out;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        out.emplace_back(p.x + t * (double(q.x) - p.x), p.y + t * (double(q.y) - p.y));
    }
    return out;
}

}  // namespace

// Fixes the reference point, the corner points and the exact limit of a full circle, then a sector
// without an outer radius.
TEST(AnnularSectorTest, ReferencePointAndFullCircle) {
    const AnnularSector s({0, 0}, 3, 1, kPi / 2, kPi);
    const DVec2 m = s.getMidPoint();
    // The reference point is halfway in both angle and radius: at 0.75 pi between pi / 2 and pi,
    // and at 2 between the radii 1 and 3.
    EXPECT_NEAR(std::atan2(m.y, m.x), 0.75 * kPi, 1e-15);
    EXPECT_NEAR(m.norm(), 2.0, 1e-15);
    EXPECT_NEAR(s.getStartOuter().y, 3.0, 1e-15);
    EXPECT_NEAR(s.getEndInner().x, -1.0, 1e-15);

    // The comparison with the limit is strict: a span of exactly this number still has two sides,
    // and the next larger double is a full circle.
    const AnnularSector atLimit({0, 0}, 1, 0, 0, 6.283185307178586);
    EXPECT_FALSE(atLimit.isFullCircle());
    const AnnularSector above({0, 0}, 1, 0, 0, std::nextafter(6.283185307178586, 7.0));
    EXPECT_TRUE(above.isFullCircle());
    EXPECT_TRUE(above.containsDirection(1, -1e-3));

    const AnnularSector infinite({1, 1}, INFINITY, 2, 0, 1);
    const DVec2 mi = infinite.getMidPoint();
    // Half of an infinite radius would be no usable point. Here the reference point is expected at
    // radius 3, one unit beyond the inner radius 2.
    EXPECT_NEAR((mi - DVec2(1, 1)).norm(), 3.0, 1e-14);
    EXPECT_TRUE(infinite.getBoundingBox().getMaxX() == INFINITY);
    // The box takes in the centre at x = 1, although the region itself starts farther right, at
    // about 1 + 2 cos 1 = 2.08.
    EXPECT_TRUE(infinite.getBoundingBox().getMinX() <= 1.0f);
}

// Compares the direction test with angles from atan2 for sectors that start anywhere and span less
// than a full turn. Points within 1e-4 radians of a side are left out by asking a slightly shrunk
// and a slightly grown region.
TEST(AnnularSectorTest, ContainsDirectionAgainstAtan2) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> ang(-7, 7), span(0.01, 6.2), coord(-5, 5);
    int checked = 0;
    for (int c = 0; c < 200; ++c) {
        const double start = ang(gen), end = start + span(gen);
        const AnnularSector s({0.5, -0.25}, 2, 0.5, start, end);
        // With the radii 0 and INFINITY only the angle decides, which is what containsDirection is
        // meant to judge.
        const PlaneRegion region{INFINITY, 0, start, end};
        for (int k = 0; k < 200; ++k) {
            const double x = coord(gen), y = coord(gen);
            const double dx = x - 0.5, dy = y + 0.25;
            // Close to the centre the direction changes strongly with tiny shifts, so such points
            // cannot be compared reliably.
            if (std::hypot(dx, dy) < 1e-3) continue;
            const bool inner = region.in(dx, dy, -1e-9, 1e-4), outer = region.in(dx, dy, 1e-9, 1e-4);
            if (inner != outer) continue;
            ++checked;
            ASSERT_EQ(s.containsDirection(x, y), inner) << start << " " << end << " " << x << " " << y;
        }
    }
    EXPECT_GT(checked, 30000);
}

TEST(AnnularSectorTest, DirectionEdgeCases) {
    // A point on a radial side passes; with a span above pi the test is a union.
    const AnnularSector quarter({0, 0}, 1, 0, 0, kPi / 2);
    EXPECT_TRUE(quarter.containsDirection(1, 0));
    // The point lies at distance 5 from the centre of a sector of radius 1: the test looks at the
    // direction only. The centre itself, which has no direction, counts as contained.
    EXPECT_TRUE(quarter.containsDirection(0, 5));
    EXPECT_TRUE(quarter.containsDirection(0, 0));
    EXPECT_FALSE(quarter.containsDirection(1, -1e-3));
    // The sector covers 270 degrees. A point just past 180 degrees is in it and one just short of
    // 360 is not; demanding that both side conditions hold at once would refuse the first.
    const AnnularSector wide({0, 0}, 1, 0, 0, 1.5 * kPi);
    EXPECT_TRUE(wide.containsDirection(-1, -1e-3));
    EXPECT_FALSE(wide.containsDirection(1, -1e-3));
    // A span below 1e-6 is the start ray only, not the opposite ray.
    const AnnularSector ray({0, 0}, 1, 0, 0.3, 0.3 + 1e-7);
    EXPECT_TRUE(ray.containsDirection(std::cos(0.3), std::sin(0.3)));
    EXPECT_FALSE(ray.containsDirection(-std::cos(0.3), -std::sin(0.3)));
    EXPECT_FALSE(ray.containsDirection(std::cos(0.31), std::sin(0.31)));
}

// Samples both arcs densely and checks the box from two sides: no sample may stick out, and no
// side may lie farther out than the samples and the centre require.
TEST(AnnularSectorTest, BoundingBoxCoversBoundary) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> ang(-10, 10), span(0.001, 7.0), rad(0.1, 4), off(-3, 3);
    for (int c = 0; c < 60; ++c) {
        const double start = ang(gen), end = start + span(gen);
        const double R = rad(gen), rho = R * std::uniform_real_distribution<double>(0, 0.9)(gen);
        const DVec2 centre(off(gen), off(gen));
        const AnnularSector s({centre.x, centre.y}, R, rho, start, end);
        const auto& box = s.getBoundingBox();
        // The extremes start at the centre, because the box of the sector includes it. Without
        // that the tightness check would fail for narrow rings on one side of the centre.
        double lo[2] = {centre.x, centre.y}, hi[2] = {centre.x, centre.y};
        const bool full = s.isFullCircle();
        // A span above a full turn would run over part of the circle twice, so the sweep is cut to
        // one turn.
        const double e = full ? start + 2 * kPi : end;
        const int n = 100000;
        for (int i = 0; i <= n; ++i) {
            const double a = start + (e - start) * i / n;
            for (double r : {R, rho}) {
                const double x = centre.x + r * std::cos(a), y = centre.y + r * std::sin(a);
                const float fx = float(x), fy = float(y);
                // The box is stored in float, so a sample may exceed it by a rounding error that
                // grows with the size of the coordinate.
                ASSERT_GE(x, box.getMinX() - 1e-6 * std::fabs(fx)) << c;
                ASSERT_LE(x, box.getMaxX() + 1e-6 * std::fabs(fx)) << c;
                ASSERT_GE(y, box.getMinY() - 1e-6 * std::fabs(fy)) << c;
                ASSERT_LE(y, box.getMaxY() + 1e-6 * std::fabs(fy)) << c;
                lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
                lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
            }
        }
        // Tight: the sampled extremes (and the centre) up to the widening, float rounding and
        // the sampling step.
        const double slack = 1e-12 + 2e-7 * (std::fabs(centre.x) + std::fabs(centre.y) + R) + R * 1e-8;
        EXPECT_LE(lo[0] - box.getMinX(), slack) << c;
        EXPECT_LE(box.getMaxX() - hi[0], slack) << c;
        EXPECT_LE(lo[1] - box.getMinY(), slack) << c;
        EXPECT_LE(box.getMaxY() - hi[1], slack) << c;
    }
}

// Compares the segment test with 20001 sample points per segment against a grown and a shrunk
// sector. Some spans exceed a full turn, so full rings are included.
TEST(AnnularSectorTest, SegmentsAgainstBruteForce) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> ang(-4, 4), span(0.05, 6.4), coord(-4, 4);
    const double m = 1e-2, dAngle = 0.06;
    int decided[2] = {0, 0};
    for (int c = 0; c < 3000; ++c) {
        const double start = ang(gen), end = start + span(gen);
        // One case in three has no hole, so both the pie slice and the ring are exercised.
        const double rho = c % 3 == 0 ? 0.0 : 0.8;
        const AnnularSector s({0, 0}, 2.5, rho, start, end);
        const Vertex2D p{float(coord(gen)), float(coord(gen))}, q{float(coord(gen)), float(coord(gen))};
        // The longest possible segment here is about 11.3, which puts the samples less than 6e-4
        // apart. That is far below the margin 1e-2, so the samples cannot step over the region
        // unnoticed.
        const int expected = bruteForce(sampleSegment(p, q, 20000), PlaneRegion{2.5, rho, start, end}, m, dAngle);
        if (expected < 0) continue;
        // Undecided cases are gone by now, so the value is 0 or 1 and can serve as the index.
        ++decided[expected];
        ASSERT_EQ(s.intersectsSegment(p, q), expected == 1) << c << " " << start << " " << end;
    }
    EXPECT_GT(decided[0], 300);
    EXPECT_GT(decided[1], 300);
}

TEST(AnnularSectorTest, SegmentCases) {
    // A quarter ring between the radii 1 and 3. In the first row both ends are at about 3.54 from
    // the centre, but the chord comes as close as 2.83 and so cuts the outer arc.
    const AnnularSector s({0, 0}, 3, 1, 0, kPi / 2);
    struct Case {
        const char* what;
        Vertex2D p, q;
        bool meets;
    } cases[] = {
        {"crosses the outer arc, ends outside", {0.5f, 3.5f}, {3.5f, 0.5f}, true},
        {"crosses the start side", {2, -1}, {2, 1e-3f}, true},
        {"inside the hole", {0.2f, 0.2f}, {0.5f, 0.3f}, false},
        {"crosses the inner arc only from the hole", {0.2f, 0.2f}, {1.2f, 1.2f}, true},
        {"beyond the outer arc", {3, 3}, {4, 2.5f}, false},
        {"in the opposite quadrant", {-2, -2}, {-1, -2.5f}, false},
        {"degenerate segment inside", {2, 1}, {2, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.intersectsSegment(c.p, c.q), c.meets);
    }
}

// Checks angles, directions, corner order and reference point on a sector whose values can be
// worked out by hand, followed by the full and the unbounded sector.
TEST(CylindricalSectorTest, AnglesDirectionsAndCorners) {
    // The axis has length 2 and the reference direction length 3. The expected corners show that
    // neither length may influence the result.
    const CylindricalSector s({1, 2, 3}, {0, 0, 2}, {3, 0, 0}, 2, 1, 1, -1, 0, kPi / 2);
    EXPECT_FALSE(s.isDegenerate());
    EXPECT_TRUE(s.containsAngle(0.5));
    // Whole turns are removed in both directions before the comparison, and an angle that is not a
    // number must be refused.
    EXPECT_TRUE(s.containsAngle(0.5 + 4 * kPi));
    EXPECT_TRUE(s.containsAngle(0.5 - 6 * kPi));
    EXPECT_FALSE(s.containsAngle(-0.5));
    EXPECT_FALSE(s.containsAngle(NAN));
    // Seen from the centre line the point lies along +y, exactly on the end side, and its height
    // 10 is ignored.
    EXPECT_TRUE(s.containsDirection(1, 3, 10));
    EXPECT_FALSE(s.containsDirection(0, 2, 3));
    const auto corners = s.getCornerPoints();
    ASSERT_EQ(corners.size(), 8u);
    // From the centre (1, 2, 3) the first corner goes 2 along x and 1 up, to (3, 2, 4). The last
    // goes 1 along y and 1 down, to (1, 3, 2).
    EXPECT_NEAR((corners[0] - DVec3(3, 2, 4)).norm(), 0, 1e-15);  // upper, R, start
    EXPECT_NEAR((corners[7] - DVec3(1, 3, 2)).norm(), 0, 1e-15);  // lower, rho, end
    const DVec3 mid = s.getMidPoint();
    // Radius 1.5 at 45 degrees, and height 0 as the middle of 1 and -1.
    EXPECT_NEAR((mid - DVec3(1 + 1.5 * std::sqrt(0.5), 2 + 1.5 * std::sqrt(0.5), 3)).norm(), 0, 1e-15);
    // The axis has length 5, yet the point must only turn: its part along the axis, z = 1, stays
    // as it is.
    EXPECT_NEAR((rotateAboutAxis({0, 0, 5}, {1, 0, 1}, kPi / 2) - DVec3(0, 1, 1)).norm(), 0, 1e-15);
    // The point is 1.9 from the axis and exactly 1 above the centre, so the upper bound itself
    // still belongs to the cylinder.
    EXPECT_TRUE(s.pointInCylinder(s.getAxis(), 2, 1, -1, {2.9, 2, 4}));
    EXPECT_FALSE(s.pointInCylinder(s.getAxis(), 2, 1, -1, {2.9, 2, 4.01}));

    const CylindricalSector full({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, 1, 0, 0, 7);
    EXPECT_TRUE(full.getCornerPoints().empty());
    // Without an upper bound there are no corner points to list, and the box is expected to open
    // in x as well, although the axis runs along z.
    const CylindricalSector open({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, INFINITY, 0, 0, 1);
    EXPECT_TRUE(open.getCornerPoints().empty());
    EXPECT_EQ(open.getBoundingBox().getMinX(), -INFINITY);
}

// Only the part of the reference direction perpendicular to the axis may count, so (1, 0, 5) and
// (1, 0, 0) must describe the same sector.
TEST(CylindricalSectorTest, ReferenceAlongAxisIsProjected) {
    const CylindricalSector tilted({0, 0, 0}, {0, 0, 1}, {1, 0, 5}, 2, 0.5, 1, -1, 0.2, 1.4);
    const CylindricalSector plain({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 2, 0.5, 1, -1, 0.2, 1.4);
    EXPECT_TRUE(tilted.getBoundingBox() == plain.getBoundingBox());
    EXPECT_NEAR((tilted.getMidPoint() - plain.getMidPoint()).norm(), 0, 1e-15);
    const auto a = tilted.getCornerPoints(), b = plain.getCornerPoints();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR((a[i] - b[i]).norm(), 0, 1e-15);

    // A reference along the axis, or a zero axis, leaves a sector that holds nothing.
    for (const CylindricalSector& bad :
         {CylindricalSector({0, 0, 0}, {0, 0, 1}, {0, 0, -3}, 2, 0, 1, -1, 0, 1),
          CylindricalSector({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 2, 0, 1, -1, 0, 1)}) {
        EXPECT_TRUE(bad.isDegenerate());
        EXPECT_FALSE(bad.containsDirection(1, 0.1, 0));
        EXPECT_TRUE(bad.getCornerPoints().empty());
        EXPECT_FALSE(segmentIntersectsSector(bad, {-5, -5, 0}, {5, 5, 0}));
        EXPECT_FALSE(triangleIntersectsSector(bad, {-5, -5, 0}, {5, -5, 0}, {0, 5, 0}));
        // The box of a degenerate sector must not intersect even a large box around the centre, so
        // a check against the box already rules the sector out.
        EXPECT_FALSE(bad.getBoundingBox().intersects(qndatacarrier::BoundingBox3D(-9.f, 9.f, -9.f, 9.f, -9.f, 9.f)));
    }
}

namespace {

// A random sector with a tilted axis, in the plane frame of its (axis, reference).
struct RandomCylinder {
    // The vectors ref, w and axis are of unit length and perpendicular to each other, with angles
    // counted from ref towards w.
    DVec3 centre, axis, ref, w;
    double R, rho, upper, lower, start, end;
    CylindricalSector sector() const {
        return CylindricalSector({centre.x, centre.y, centre.z}, {axis.x, axis.y, axis.z}, {ref.x, ref.y, ref.z}, R,
                                 rho, upper, lower, start, end);
    }
    // The point in the plane frame: (x, y, h).
    DVec3 local(const DVec3& p) const {
        // Because the frame is orthonormal, three dot products give the coordinates. The first two
        // can go straight to PlaneRegion, and the third is the height.
        const DVec3 d = p - centre;
        return {d * ref, d * w, d * axis};
    }
};

RandomCylinder randomCylinder(std::mt19937& gen, bool withHole) {
    std::uniform_real_distribution<double> u(-1, 1), ang(-4, 4), span(0.2, 6.4);
    RandomCylinder c;
    c.centre = DVec3(u(gen), u(gen), u(gen));
    // Short vectors are drawn again, since scaling them to unit length would magnify their
    // rounding errors.
    do c.axis = DVec3(u(gen), u(gen), u(gen));
    while (c.axis.norm() < 0.3);
    c.axis *= 1.0 / c.axis.norm();
    DVec3 r;
    // Repeated until the direction is clearly not parallel to the axis; otherwise almost nothing
    // would remain after the projection below.
    do r = DVec3(u(gen), u(gen), u(gen));
    while (qnvec::cross(r, c.axis).norm() < 0.3);
    // Removes the part along the axis. This needs the axis to have unit length already, and the
    // rest is scaled to unit length afterwards.
    r = r - c.axis * (r * c.axis);
    c.ref = r * (1.0 / r.norm());
    c.w = qnvec::cross(c.axis, c.ref);
    // The outer radius lies between 1 and 2, above the hole radius 0.6. The upper bound is at
    // least 0.5 and the lower at most -0.5, so the sector cannot turn inside out.
    c.R = 1.5 + u(gen) * 0.5;
    c.rho = withHole ? 0.6 : 0.0;
    c.upper = 0.8 + 0.3 * u(gen);
    c.lower = -0.8 + 0.3 * u(gen);
    c.start = ang(gen);
    c.end = c.start + span(gen);
    return c;
}

// Brute force in the plane frame, with the axial bounds grown or shrunk as the radii.
template <class Samples>
int bruteForce3(const Samples& samples, const RandomCylinder& c, double m, double dAngle) {
    // Works like bruteForce, but also moves the upper and lower bounds by m, inwards for the sure
    // hit and outwards for the sure miss.
    const PlaneRegion region{c.R, c.rho, c.start, c.end};
    bool grown = false;
    for (const DVec3& p : samples) {
        const DVec3 l = c.local(p);
        if (l.z <= c.upper - m && l.z >= c.lower + m && region.in(l.x, l.y, -m, dAngle)) return 1;
        grown = grown || (l.z <= c.upper + m && l.z >= c.lower - m && region.in(l.x, l.y, m, dAngle));
    }
    return grown ? -1 : 0;
}

}  // namespace

// Checks that the box of a tilted sector holds all samples and is tight. In contrast to the plane
// sector the centre is not added to the extremes, so the box must fit the region alone.
TEST(CylindricalSectorTest, BoundingBoxCoversBoundary) {
    std::mt19937 gen(13);
    for (int k = 0; k < 40; ++k) {
        const RandomCylinder c = randomCylinder(gen, k % 2 == 0);
        const CylindricalSector s = c.sector();
        const auto& box = s.getBoundingBox();
        const double b[6] = {box.getMinX(), box.getMaxX(), box.getMinY(), box.getMaxY(), box.getMinZ(), box.getMaxZ()};
        double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        const double e = s.isFullCircle() ? c.start + 2 * kPi : c.end;
        const int n = 100000;
        for (int i = 0; i <= n; ++i) {
            const double a = c.start + (e - c.start) * i / n;
            // For a fixed angle each coordinate is linear in the radius and in the height, so its
            // extremes lie at these four combinations and the inside needs no samples.
            for (double r : {c.R, c.rho})
                for (double h : {c.upper, c.lower}) {
                    const DVec3 p = c.centre + c.axis * h + (c.ref * std::cos(a) + c.w * std::sin(a)) * r;
                    for (int j = 0; j < 3; ++j) {
                        const double tol = 1e-12 + 1.2e-7 * std::fabs(p[j]);
                        ASSERT_GE(p[j], b[2 * j] - tol) << k;
                        ASSERT_LE(p[j], b[2 * j + 1] + tol) << k;
                        lo[j] = std::min(lo[j], p[j]);
                        hi[j] = std::max(hi[j], p[j]);
                    }
                }
        }
        for (int j = 0; j < 3; ++j) {
            // Leaves room for the float rounding of the box and for the gap between the samples
            // and the true extreme of an arc.
            const double slack = 1e-12 + 1.2e-7 * (std::fabs(lo[j]) + std::fabs(hi[j])) + 1e-8;
            EXPECT_LE(lo[j] - b[2 * j], slack) << k << " axis " << j;
            EXPECT_LE(b[2 * j + 1] - hi[j], slack) << k << " axis " << j;
        }
    }
}

// Compares both sector tests with dense samples for tilted sectors with and without a hole, taking
// the triangle from the segment plus a third point.
TEST(CylindricalSectorTest, SegmentsAndTrianglesAgainstBruteForce) {
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(-2.5, 2.5);
    const double m = 0.05, dAngle = 0.12;
    int segs[2] = {0, 0}, tris[2] = {0, 0};
    for (int k = 0; k < 1500; ++k) {
        const RandomCylinder c = randomCylinder(gen, k % 2 == 0);
        const CylindricalSector s = c.sector();
        const Vertex3D p{float(u(gen)), float(u(gen)), float(u(gen))};
        const Vertex3D q{float(u(gen)), float(u(gen)), float(u(gen))};
        const DVec3 P(p.x, p.y, p.z), Q(q.x, q.y, q.z);
        std::vector<DVec3> samples;
        // No segment here is longer than about 8.7, so the samples are at most 0.0022 apart, well
        // below the margin 0.05.
        for (int i = 0; i <= 4000; ++i) samples.push_back(P + (Q - P) * (i / 4000.0));
        const int expected = bruteForce3(samples, c, m, dAngle);
        // An undecided segment is not skipped with continue, because the triangle built on it may
        // still be clear.
        if (expected >= 0) {
            ++segs[expected];
            ASSERT_EQ(segmentIntersectsSector(s, p, q), expected == 1) << k;
        }
        // Only one case in three goes on to the triangle, whose grid has more than ten times as
        // many samples. Both kinds of sector, with and without a hole, still occur among them.
        if (k % 3 != 0) continue;
        const Vertex3D r{float(u(gen)), float(u(gen)), float(u(gen))};
        const DVec3 Rr(r.x, r.y, r.z);
        samples.clear();
        const int n = 300;
        // The indices i and j are weights on two edges, and i + j <= n keeps the points within the
        // triangle, sides included. That makes 301 * 302 / 2 = 45451 samples.
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j) samples.push_back(P + (Q - P) * (double(i) / n) + (Rr - P) * (double(j) / n));
        const int expectedTri = bruteForce3(samples, c, m, dAngle);
        if (expectedTri < 0) continue;
        ++tris[expectedTri];
        ASSERT_EQ(triangleIntersectsSector(s, p, q, r), expectedTri == 1) << k;
    }
    EXPECT_GT(segs[0], 100);
    EXPECT_GT(segs[1], 100);
    EXPECT_GT(tris[0], 20);
    EXPECT_GT(tris[1], 20);
}

// Calls the full-cylinder tests directly with their own frame, radius and height bounds, and
// compares them with the sector entry points where the angle excludes nothing.
TEST(CylindricalSectorTest, FullCylinderAndClipping) {
    const CylindricalSector s({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, 1, -1, 0, 7);
    // The frame has its third vector along the axis. The calls pass the radius 0.5, smaller than
    // the sector's own radius 1.
    const DVec3 u(1, 0, 0), v(0, 1, 0), n(0, 0, 1);
    // A segment from above the upper bound to below the lower one is clipped to the slab and
    // still passes the axis.
    EXPECT_TRUE(segmentIntersectsCylinder(s, u, v, n, 0.5, 1, -1, {0.2f, 0, 5}, {-0.2f, 0, -5}));
    EXPECT_TRUE(segmentIntersectsSector(s, {0.2f, 0, 5}, {-0.2f, 0, -5}));
    // Clipped to the slab, this steep segment stays beyond the radius.
    EXPECT_FALSE(segmentIntersectsCylinder(s, u, v, n, 0.5, 1, -1, {0.6f, 0, 1}, {3, 0, 10}));
    // The segment lies on the axis itself but starts at 1.5, above the bound 1, so clipping to the
    // height range leaves nothing of it.
    EXPECT_FALSE(segmentIntersectsCylinder(s, u, v, n, 0.5, 1, -1, {0, 0, 1.5f}, {0, 0, 3}));
    // A triangle around the axis without an edge near it meets the cylinder; one above the
    // upper bound does not.
    EXPECT_TRUE(triangleIntersectsCylinder(s, u, v, n, 0.5, 1, -1, {-5, -5, 0}, {5, -5, 0}, {0, 5, 0}));
    EXPECT_FALSE(triangleIntersectsCylinder(s, u, v, n, 0.5, 1, -1, {-5, -5, 2}, {5, -5, 2}, {0, 5, 2}));
    EXPECT_TRUE(triangleIntersectsSector(s, {-5, -5, 0}, {5, -5, 0}, {0, 5, 0}));
    EXPECT_FALSE(triangleIntersectsSector(s, {-5, -5, 2}, {5, -5, 2}, {0, 5, 2}));
    // A triangle touching the upper bound with one vertex: a one-point polygon.
    EXPECT_TRUE(triangleIntersectsCylinder(s, u, v, n, 0.5, 1, -1, {0.1f, 0, 1}, {5, 0, 3}, {0, 5, 3}));
}

// Checks the squared distance in its three cases and the polygon test against Boost on random
// outlines.
TEST(RenderSectorHelpersTest, PointSegmentDistanceAndPolygon) {
    EXPECT_DOUBLE_EQ(pointSegmentDistance2({0, 1}, {-1, 0}, {1, 0}), 1.0);
    // The foot of the perpendicular falls beyond the end (1, 0), so the distance is taken to that
    // end: 2 squared is 4.
    EXPECT_DOUBLE_EQ(pointSegmentDistance2({3, 0}, {-1, 0}, {1, 0}), 4.0);
    // A segment of length zero must act as a point and give 1 + 1 = 2, without dividing by its
    // length.
    EXPECT_DOUBLE_EQ(pointSegmentDistance2({1, 1}, {0, 0}, {0, 0}), 2.0);
    EXPECT_FALSE(pointInPolygon({}, 0, 0));

    namespace bg = boost::geometry;
    using BPoint = bg::model::d2::point_xy<double>;
    std::mt19937 gen(19);
    std::uniform_real_distribution<double> u(-1, 1), rr(0.2, 1.0);
    int checked = 0;
    for (int c = 0; c < 200; ++c) {
        // A random star-shaped polygon, counter-clockwise.
        const int n = 3 + c % 12;
        std::vector<Vertex2D> poly;
        bg::model::polygon<BPoint, false> bp;
        bg::model::linestring<BPoint> outline;
        for (int i = 0; i < n; ++i) {
            // Vertex i gets an angle between (i + 0.05) / n and (i + 0.95) / n of a turn. The
            // slots do not overlap, so the angles keep rising and no two vertices coincide.
            const double a = 2 * kPi * (i + 0.5 * u(gen) * 0.9 + 0.5) / n, r = rr(gen);
            poly.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
            bg::append(bp.outer(), BPoint(poly.back().x, poly.back().y));
        }
        bg::append(bp.outer(), BPoint(poly.front().x, poly.front().y));
        outline.assign(bp.outer().begin(), bp.outer().end());
        for (int k = 0; k < 200; ++k) {
            const BPoint pt(u(gen), u(gen));
            if (bg::distance(pt, outline) < 1e-6) continue;
            ++checked;
            // The answer for points on the outline does not matter here, since the filter above
            // has removed all points within 1e-6 of it.
            ASSERT_EQ(pointInPolygon(poly, pt.x(), pt.y()), bg::within(pt, bp)) << c;
        }
    }
    // Out of 200 * 200 = 40000 draws, fewer than 1000 may be lost to the outline filter.
    EXPECT_GT(checked, 39000);
}
