// Tests of the symbol parts: boxes, label texts, in-place updates and their fixed flags.
#include "desymbolpart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "desymboldata.h"
#include "drawedittestutil.h"

namespace {

using qnvec::DVec2;
constexpr double pi = std::numbers::pi;

// Compares the four sides with a tolerance of 1e-12, which leaves room for rounding in sines and
// cosines but for no visible shift.
void expectBox(const DEBoundingBox& b, double x0, double x1, double y0, double y1) {
    EXPECT_NEAR(b.getMinX(), x0, 1e-12);
    EXPECT_NEAR(b.getMaxX(), x1, 1e-12);
    EXPECT_NEAR(b.getMinY(), y0, 1e-12);
    EXPECT_NEAR(b.getMaxY(), y1, 1e-12);
}

// An arc can reach further than its two end points wherever it passes a multiple of a quarter
// turn, so the box cannot be built from the ends alone.
TEST(DESymbolPart, CircularArrowBoxReachesTheExtremesTheArcPasses) {
    detest::TestSymbol s(DESymbolDataUtil::Angle, 1);
    detest::FixedScaleMap map(2);
    DESymbolPartCircArrow quarter(0, 0, pi / 2, 1, DVec2(0, 0), true, true, true, 0, s);
    expectBox(quarter.calcBoundingBox(map), 0, 1, 0, 1);
    // Both ends have x = cos(pi/4), about 0.707. The expected maximum of 1 comes from angle 0,
    // which lies between them.
    DESymbolPartCircArrow acrossZero(0, -pi / 4, pi / 4, 1, DVec2(0, 0), true, true, true, 0, s);
    EXPECT_DOUBLE_EQ(acrossZero.calcBoundingBox(map).getMaxX(), 1);

    // Against the box of the densely sampled arc, for random angles in [-pi, pi].
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> angle(-pi, pi);
    for (int k = 0; k < 200; ++k) {
        double a = angle(gen);
        double b = angle(gen);
        // The arc is given with its start not greater than its end, so a random pair in the wrong
        // order is swapped first.
        if (a > b) std::swap(a, b);
        const DVec2 c(1.5, -2);
        const double r = 3;
        DESymbolPartCircArrow arc(0, a, b, r, c, true, true, true, 0, s);
        DEBoundingBox sampled;
        // The calculated box includes the centre of the arc, so the sampled one has to start from
        // it as well.
        sampled.expandWithPoint(c);
        // The largest gap between samples is 2 pi / 20000. At radius 3 an extreme lying midway
        // between two samples is missed by about 4e-8, well inside the tolerance of 1e-6 used
        // below.
        const int n = 20000;
        for (int i = 0; i <= n; ++i) {
            // The loop includes i = n, so both end points of the arc are sampled.
            const double t = a + (b - a) * i / n;
            sampled.expandWithPoint(c + DVec2(std::cos(t), std::sin(t)) * r);
        }
        const DEBoundingBox box = arc.calcBoundingBox(map);
        EXPECT_NEAR(box.getMinX(), sampled.getMinX(), 1e-6);
        EXPECT_NEAR(box.getMaxX(), sampled.getMaxX(), 1e-6);
        EXPECT_NEAR(box.getMinY(), sampled.getMinY(), 1e-6);
        EXPECT_NEAR(box.getMaxY(), sampled.getMaxY(), 1e-6);
    }
}

// updatePart takes only the points, the internal flag and the external length. The heads and the
// radial flag given to the constructor must therefore survive each update.
TEST(DESymbolPart, ArrowBoxesAndKeptFlags) {
    detest::TestSymbol s(DESymbolDataUtil::Distance, 1);
    detest::FixedScaleMap map(2);
    DESymbolPartArrow arrow(0, DVec2(3, 1), DVec2(1, 4), true, true, false, true, 0.5f, s);
    // The start has the larger x and the smaller y, so the box has to sort each coordinate by
    // itself.
    expectBox(arrow.calcBoundingBox(map), 1, 3, 1, 4);
    // An external arrow reaches its external length beyond each point.
    arrow.updatePart(DVec2(0, 0), DVec2(2, 0), false, 0.5f);
    // The points span 0 to 2 along x, and 0.5 is added at either end along the arrow's direction:
    // -0.5 to 2.5. Nothing is added across it.
    expectBox(arrow.calcBoundingBox(map), -0.5, 2.5, 0, 0);
    EXPECT_TRUE(arrow.hasStartHead());
    EXPECT_FALSE(arrow.hasEndHead());
    EXPECT_TRUE(arrow.isRadialArrow());
    EXPECT_FALSE(arrow.isInternal());
    // A zero-length external arrow is the box of its point.
    arrow.updatePart(DVec2(1, 1), DVec2(1, 1), false, 0.5f);
    // With equal points there is no direction to extend along. Dividing by the zero length would
    // put not-a-number into the box, so the external length is left out.
    expectBox(arrow.calcBoundingBox(map), 1, 1, 1, 1);
}

TEST(DESymbolPart, GlyphLeaderLinesAndLabelBoxes) {
    detest::TestSymbol s(DESymbolDataUtil::Coincident, 1);
    detest::FixedScaleMap map(2);
    DESymbolPartConstraint glyph(0, DESymbolPartConstraint::Tangent, DVec2(10, 0), DVec2(20, 0), s);
    // The glyph is a single point for the box: 10 + 20 / 2 = 20 in x. After the update below the
    // same rule gives 1 + 4 / 2 = 3 in y.
    expectBox(glyph.calcBoundingBox(map), 20, 20, 0, 0);
    glyph.updatePart(DVec2(0, 1), DVec2(0, 4));
    EXPECT_EQ(glyph.getType(), DESymbolPartConstraint::Tangent);
    expectBox(glyph.calcBoundingBox(map), 0, 0, 3, 3);
    // A map that gives no screen factor places the glyph nowhere: an empty box.
    const struct {
        const char* name;
        float scale;
        DVec2 displ;
    } noFactor[] = {{"zero, a displacement along x", 0, {20, 0}},
                    {"zero, no displacement", 0, {0, 0}},
                    {"zero, a diagonal displacement", 0, {-3, 4}},
                    {"not a number", std::numeric_limits<float>::quiet_NaN(), {20, 0}}};
    // Dividing by such a factor would give infinite or undefined coordinates, even for a zero
    // displacement, where it is 0 / 0. The box must come out invalid instead of carrying them.
    for (const auto& c : noFactor) {
        SCOPED_TRACE(c.name);
        glyph.updatePart(DVec2(10, 0), c.displ);
        EXPECT_FALSE(glyph.calcBoundingBox(detest::FixedScaleMap(c.scale)).isValid());
    }

    const DESymbolPartLeaderLines::Points start{DVec2(0, 0), DVec2(4, 0)};
    const DESymbolPartLeaderLines::Points end{DVec2(0, 2), DVec2(4, 3)};
    // The direction values reach to 100 and -100 on purpose: the expected box stays within 0 to 3
    // in y, so they do not take part in it.
    const DESymbolPartLeaderLines::Points dir{DVec2(0, 100), DVec2(0, -100)};
    DESymbolPartLeaderLines lines(1, start, end, dir, true, s);
    EXPECT_FALSE(lines.isPickable());
    EXPECT_EQ(lines.getNLines(), 2);
    expectBox(lines.calcBoundingBox(map), 0, 4, 0, 3);

    DESymbolPartTextLabel label(2, "7", DVec2(5, 6), DVec2(1, 0), true, false, s);
    // The label counts as the point at its position; the extent of its text is not part of the
    // box.
    expectBox(label.calcBoundingBox(map), 5, 5, 6, 6);
    EXPECT_TRUE(label.useAnchors());
    EXPECT_FALSE(label.shouldTransformShiftVector());
    EXPECT_EQ(label.getShiftDir().x, 1);
    EXPECT_EQ(label.getShiftDir().y, 0);
}

// The tag is replaced only when it is complete and stands at the very end of the text.
TEST(DESymbolPart, LabelTextTurnsTrailingDegreeTagIntoTheSign) {
    detest::TestSymbol s(DESymbolDataUtil::Angle, 1);
    struct Case {
        const char* text;
        std::u16string expected;
    };
    // "deg]" lacks its bracket and "[deg]x" has a character after the tag, so both stay as they
    // are. In the last row the byte E9 is not valid UTF-8 on its own and becomes the replacement
    // character U+FFFD, while the tag behind it is still converted.
    const Case cases[] = {{"12.5[deg]", u"12.5\u00B0"},
                          {"[deg]", u"\u00B0"},
                          {"deg]", u"deg]"},
                          {"[deg]x", u"[deg]x"},
                          {"", u""},
                          {"a\xE9[deg]", u"a\uFFFD\u00B0"}};
    // One label serves all rows, so each update has to replace the previous text completely; the
    // row with the empty text would show a leftover.
    DESymbolPartTextLabel label(0, "", DVec2(0, 0), DVec2(0, 0), false, false, s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        label.updatePart(c.text, DVec2(1, 2));
        EXPECT_EQ(std::u16string(label.getText().utf16Str()), c.expected);
        EXPECT_EQ(label.getPos().x, 1);
        EXPECT_EQ(label.getPos().y, 2);
    }
}

}  // namespace
