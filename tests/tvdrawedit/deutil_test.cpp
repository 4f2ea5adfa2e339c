// Tests of DEUtil.
#include "deutil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <numbers>
#include <sstream>

#include "desymboldata.h"
#include "drawedittestutil.h"

namespace {

using qnvec::DVec2;
constexpr double pi = std::numbers::pi;

// The angle of a direction is shifted by whole turns until it lies in the period that begins at
// the given start.
TEST(DEUtil, AngleInPeriod) {
    struct Case {
        DVec2 dir;
        double start;
        double expected;
    };
    // Direction (1, 0) has angle 0, which is below a start of 0.5 and so becomes 2 pi. Direction
    // (0, -1) gives -pi/2 and, with start 0, 1.5 pi. With start -pi the angle of (-1, 0) has to be
    // -pi, because the upper end does not belong to the period.
    const Case cases[] = {{{1, 0}, 0, 0},           {{1, 0}, 0.5, 2 * pi},        {{0, -1}, 0, 1.5 * pi},
                          {{-1, 0}, -pi, -pi},      {{1, 1e-15}, 0, 0},           {{0, 1}, 10 * pi, 10.5 * pi},
                          {{0, 1}, -20 * pi, -19.5 * pi}, {{1, 0}, -1e-14 / 2, -1e-14 / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const double a = DEUtil::angleInPeriod(c.dir.x, c.dir.y, c.start);
        EXPECT_NEAR(a, c.expected, 1e-12);
        // The bounds are checked without a tolerance: the start itself is allowed, the start plus
        // one turn is not.
        EXPECT_GE(a, c.start);
        EXPECT_LT(a, c.start + 2 * pi);
    }
}

// Starts far beyond a few turns still end, and non-finite ones give a non-number.
TEST(DEUtil, AngleInPeriodOfExtremeStartsEnds) {
    // The start is 500000 turns away. Doubles near 3e6 are about 5e-10 apart, so the tolerance is
    // wider here than in the test above.
    EXPECT_NEAR(DEUtil::angleInPeriod(0, 1, 1e6 * pi), 1e6 * pi + pi / 2, 1e-6);
    // At 1e300 adding one turn does not change a double, so a loop that steps by turns would never
    // end. No particular angle is meaningful there, and only a finite result is required.
    EXPECT_TRUE(std::isfinite(DEUtil::angleInPeriod(0, 1, 1e300)));
    EXPECT_TRUE(std::isnan(DEUtil::angleInPeriod(0, 1, INFINITY)));
    EXPECT_TRUE(std::isnan(DEUtil::angleInPeriod(0, 1, -INFINITY)));
}

// The start stays fixed and the end moves by whole turns until the sweep runs in the wanted
// direction and is shorter than a full turn.
TEST(DEUtil, ComputeStartEndCirclePars) {
    struct Case {
        double start, end;
        bool ccw;
        double expected;
    };
    // From 0 counterclockwise, 7 becomes 7 - 2 pi, about 0.717, and -1 becomes about 5.283.
    // Clockwise, 1 becomes about -5.283. Equal angles stay equal in both directions: they mean an
    // empty sweep, not a full circle.
    const Case cases[] = {{0, 7, true, 7 - 2 * pi}, {0, -1, true, 2 * pi - 1}, {0, 1, false, 1 - 2 * pi},
                          {1, 1, true, 1},          {1, 1, false, 1},          {0, -3 * pi / 2, true, pi / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        // Both values are passed by reference and rewritten, so the test works on copies of the
        // row.
        double s = c.start;
        double e = c.end;
        DEUtil::computeStartEndCirclePars(s, e, c.ccw);
        EXPECT_EQ(s, c.start);
        EXPECT_NEAR(e, c.expected, 1e-12);
    }
}

TEST(DEUtil, MoveToCircleInterval) {
    struct Case {
        double angle, expected;
    };
    // 7 lands inside the interval at about 0.717. Some angles have no copy inside and end at the
    // closest one: 20 goes to about 1.150, only 0.150 outside, and -0.1 stays, since a turn more
    // would put it at 6.183.
    const Case cases[] = {{7, 7 - 2 * pi}, {0.5, 0.5}, {-6, -6 + 2 * pi}, {20, 20 - 6 * pi}, {-0.1, -0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        double a = c.angle;
        // The ends are passed in descending order, 1 and then 0, so the function must not depend
        // on which one comes first.
        DEUtil::moveToCircleInterval(1, 0, a);
        EXPECT_NEAR(a, c.expected, 1e-12);
    }
}

// Angles and intervals many turns apart meet in one jump instead of one step per turn: the
// angle ends within half a turn of the interval, shifted by whole turns as far as doubles tell.
TEST(DEUtil, MoveToCircleIntervalFromFarAway) {
    struct Case {
        double angle, lo, hi;
        // How far from whole turns the shift may be; 0 where doubles cannot tell.
        double turnsTol;
    };
    const double turn = 2 * pi;
    // Near 1e15 neighbouring doubles are 0.125 apart, which the tolerance of 0.2 covers. At 3.7e22
    // they are more than four million apart, far more than a turn, so nothing can be said about
    // whole turns.
    const Case cases[] = {
        {1e15, 0, turn, 0.2},
        {-1e15, 0, turn, 0.2},
        {0.5, 1e15, 1e15 + 1, 0.2},
        {-3e14, 2e14, 2e14 + 4 * turn, 0.2},
        {1e300, 0, turn, 0},
        {1e30, 0, turn, 0},
        {-1e30, 0, turn, 0},
        {3.7e22, 0, turn, 0},
        {-2.5e200, 1, 1 + turn, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        double a = c.angle;
        DEUtil::moveToCircleInterval(c.lo, c.hi, a);
        // Distance from the result to the interval, 0 when it lies inside.
        const double dist = a < c.lo ? c.lo - a : (a > c.hi ? a - c.hi : 0.0);
        // Copies of an angle are one turn apart, so the nearest one is at most half a turn from
        // the interval, however short the interval is.
        EXPECT_LE(dist, pi + c.turnsTol);
        if (c.turnsTol > 0) {
            // std::remainder gives the signed distance to the nearest multiple of a turn, so a
            // shift slightly below a multiple also comes out near 0. std::fmod would give nearly a
            // full turn there.
            EXPECT_NEAR(std::remainder(a - c.angle, turn), 0, c.turnsTol);
        }
    }
}

TEST(DEUtil, MidAngleAxisAlignmentAndParallels) {
    // The middle between 0.5 and 1.5 is 1.0. A displacement of -0.5 on this radius of 1 moves it
    // to 0.5.
    const DESymbolDataUtil::CircleArc arc({0, 0}, 1, 0.5, 1.5, 1);
    EXPECT_DOUBLE_EQ(DEUtil::calculateMidAngleAfterDisplacement(arc, 0), 1.0);
    EXPECT_DOUBLE_EQ(DEUtil::calculateMidAngleAfterDisplacement(arc, -0.5), 0.5);
    // The last argument is a number that becomes a flag. Not-a-number compares unequal to zero and
    // therefore counts as counterclockwise, while 0 does not.
    EXPECT_TRUE(DESymbolDataUtil::CircleArc({0, 0}, 1, 0, 1, NAN).ccw);
    EXPECT_FALSE(DESymbolDataUtil::CircleArc({0, 0}, 1, 0, 1, 0).ccw);

    // The double closest to pi is not pi itself, so the test has to accept rounding errors, yet it
    // must already refuse an offset of 1e-9.
    EXPECT_TRUE(DEUtil::isAxisAligned(pi));
    EXPECT_TRUE(DEUtil::isAxisAligned(-pi / 2));
    EXPECT_FALSE(DEUtil::isAxisAligned(pi + 1e-9));

    // Opposite directions count as parallel. The limit lies between an angle of about 0.01 and one
    // of about 0.02, and a zero vector counts as parallel too.
    EXPECT_TRUE(DEUtil::almostParallel({1, 0}, {-1, 0.01}));
    EXPECT_FALSE(DEUtil::almostParallel({1, 0}, {1, 0.02}));
    EXPECT_TRUE(DEUtil::almostParallel({0, 0}, {1, 5}));
    // The arguments are two points on each line. The second line falls by 0.001 over a length of
    // 2, a slope of 0.0005 and within 1e-3; the next case has 0.005 and is refused.
    EXPECT_TRUE(DEUtil::linesAreParallel({0, 0}, {2, 0}, {5, 5}, {3, 5.001}, 1e-3));
    EXPECT_FALSE(DEUtil::linesAreParallel({0, 0}, {2, 0}, {5, 5}, {3, 5.01}, 1e-3));
}

TEST(DEUtil, LineIntersect) {
    // Starting at (9, 9) makes it visible that a failed call writes (0, 0) instead of leaving the
    // result alone.
    DVec2 r(9, 9);
    EXPECT_FALSE(DEUtil::lineIntersect({0, 0}, {1, 0}, {0, 1}, {1, 1}, r));
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    // The line y = x meets x = 4 at (4, 4), beyond the points given for either line: they define
    // endless lines, not segments.
    ASSERT_TRUE(DEUtil::lineIntersect({0, 0}, {1, 1}, {4, 0}, {4, 1}, r));
    EXPECT_DOUBLE_EQ(r.x, 4);
    EXPECT_DOUBLE_EQ(r.y, 4);
}

TEST(DEUtil, ArcAgainstSegment) {
    // The upper half of the unit circle.
    struct Case {
        const char* name;
        // The segment is given by its start and the vector to its end, so {-1, 1} with {2, 0} ends
        // at (1, 1).
        DVec2 p, d;
        bool meets;
    };
    // Meeting the circle is not enough, the point must also lie on the arc: the bottom point (0,
    // -1) is refused. The last segment runs along the x axis and meets the arc only in its end
    // points (1, 0) and (-1, 0), which belong to it.
    const Case cases[] = {{"crossing the top", {0, 0}, {0, 2}, true},
                          {"crossing the bottom only", {0, 0}, {0, -2}, false},
                          {"tangent at the top", {-1, 1}, {2, 0}, true},
                          {"tangent at the bottom, outside the arc", {-1, -1}, {2, 0}, false},
                          {"ending before the circle", {0, 0}, {0, 0.5}, false},
                          {"through both ends", {-2, 0}, {4, 0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DEUtil::circularEdgeIntersectsLineSegment({0, 0}, 1, 0, pi, c.p, c.d), c.meets);
    }
}

// The circles about (0, 0) and (1, 0) cross at x = 0.5, y = 0.866 and y = -0.866. A crossing
// counts only when it lies on both arcs.
TEST(DEUtil, ArcAgainstArc) {
    const DVec2 o(0, 0);
    // Unit upper half circle against a circle of radius 1 about (1, 0): they cross at 60 deg.
    EXPECT_TRUE(DEUtil::circularEdgeIntersectsCircularEdge({0, 0}, 1, 0, pi, o, o, {1, 0}, 1, 0, 2 * pi, o, o));
    // The lower half misses the upper crossing and the other arc's upper half misses the lower one.
    EXPECT_FALSE(DEUtil::circularEdgeIntersectsCircularEdge({0, 0}, 1, pi, 2 * pi, o, o, {1, 0}, 1, 0, pi, o, o));
    // Concentric arcs never meet; one circle inside another neither.
    EXPECT_FALSE(DEUtil::circularEdgeIntersectsCircularEdge({0, 0}, 1, 0, 2 * pi, o, o, {0, 0}, 1, 0, 2 * pi, o, o));
    // The small circle reaches no further than 2 from the origin and so stays inside the one of
    // radius 5. In the next case the centres are 5 apart while the radii add up to 2.
    EXPECT_FALSE(DEUtil::circularEdgeIntersectsCircularEdge({0, 0}, 5, 0, 2 * pi, o, o, {1, 0}, 1, 0, 2 * pi, o, o));
    EXPECT_FALSE(DEUtil::circularEdgeIntersectsCircularEdge({0, 0}, 1, 0, 2 * pi, o, o, {5, 0}, 1, 0, 2 * pi, o, o));
}

// Against Python's "%.5g", also while the global C and C++ locales use a decimal comma.
TEST(DEUtil, FormatDimensionValueMatchesPercentG) {
    // Several values sit where the format switches: with five digits 100000 prints as 1e+05,
    // 99999.5 rounds up to the same text, and 0.00001 becomes 1e-05, while 0.0001234567 keeps the
    // plain form 0.00012346.
    const double values[] = {3.14159, 2.5, 100000, 123456, 0.00001, 0.0001234567, -42.0, 0, 99999.5, 1e-300,
                             12345.6, 1.5e+20};
    std::ostringstream in;
    // Seventeen significant digits are enough for a double to survive the way through text, so the
    // script formats exactly the values tested here.
    in.precision(17);
    for (double v : values) in << v << '\n';
    std::istringstream expected(detest::pyText("format_g.py", in.str()));
    std::vector<std::string> texts;
    for (std::string line; std::getline(expected, line);) texts.push_back(line);
    // The loop below indexes the values by the number of texts, so a different count must stop the
    // test here.
    ASSERT_EQ(texts.size(), std::size(values));

    // The constructor throws when the system does not have this locale, so the test fails instead
    // of passing without a decimal comma in force.
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        // A non-fatal check, so a mismatch still lets the loop end and the locales be restored
        // below.
        EXPECT_EQ(DEUtil::formatDimensionValue(values[i]), texts[i]);
    }
    // Locales are state of the whole process, so both are put back for the tests that run
    // afterwards.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
