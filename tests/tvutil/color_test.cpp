// Tests of qnutil::Color and qnutil::ColorTable.
#include "color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "exception.h"

using qnutil::Color;
using qnutil::ColorTable;

namespace {

void expectChannels(const Color& c, int r, int g, int b, int a) {
    EXPECT_EQ(c.getRed(), r);
    EXPECT_EQ(c.getGreen(), g);
    EXPECT_EQ(c.getBlue(), b);
    EXPECT_EQ(c.getAlpha(), a);
}

}  // namespace

TEST(ColorTest, PackedFormsPlaceEachChannel) {
    const Color c(0x11, 0x22, 0x33, 0x44);
    struct Case {
        Color::ColorFormat f;
        std::uint32_t word;
    } cases[] = {
        {Color::RGBA, 0x11223344u},
        {Color::BGRA, 0x33221144u},
        {Color::ABGR, 0x44332211u},
        {Color::ARGB, 0x44112233u},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.f);
        EXPECT_EQ(c.get(k.f), k.word);
        EXPECT_EQ(Color(k.word, k.f), c);
    }
    EXPECT_EQ(c.getRGB(), 0x112233u);
    EXPECT_EQ(Color(300, 0, 0, 255).getRGBA(), 0x2C0000FFu);
}

TEST(ColorTest, FactoriesAndConstructors) {
    expectChannels(Color::fromXRGB(0xAB00FF00u), 0, 255, 0, 255);
    expectChannels(Color::fromIntARGB(-1), 255, 255, 255, 255);
    expectChannels(Color::fromARGB(0x80102030u), 0x10, 0x20, 0x30, 0x80);
    expectChannels(Color::fromRGBA(0x10203080u), 0x10, 0x20, 0x30, 0x80);
    expectChannels(Color(1.0f, 0.5f, 0.0f, 1.0f), 255, 128, 0, 255);
    expectChannels(Color(0x123456, 0.5f), 0x12, 0x34, 0x56, 128);
    expectChannels(Color(Color::RED, 0.0f), 255, 0, 0, 0);
    expectChannels(Color(), 0, 0, 0, 255);
    Color c;
    c.init(0x123456, 7);
    expectChannels(c, 0x12, 0x34, 0x56, 7);
    expectChannels(Color::SUPPRESSED, 0, 0, 0, 0);
    expectChannels(Color::ORANGE, 255, 200, 0, 255);
}

TEST(ColorTest, FloatInputsBeyondIntAreClampedNotUndefined) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    expectChannels(Color(nan, 1e30f, -1e30f, 0.5f), 0, std::numeric_limits<int>::max(),
                   std::numeric_limits<int>::min(), 128);
}

TEST(ColorTest, BlendAndScale) {
    Color black = Color::BLACK;
    black.blend(Color::WHITE, 128);
    expectChannels(black, 127, 127, 127, 255);
    Color c(10, 20, 30, 40);
    c.blend(Color::WHITE, 256);
    expectChannels(c, 255, 255, 255, 40);
    Color d(0, 100, 200, 7);
    d.blend(Color(100, 0, 0, 9), 0.5f);
    expectChannels(d, 50, 50, 100, 7);
    expectChannels(Color(0, 100, 200, 7).getBlend(Color(100, 0, 0, 9), 0.5f), 50, 50, 100, 255);
    expectChannels(Color(255, 100, 0, 10).scaled(0.5f), 128, 50, 0, 255);
}

TEST(ColorTest, TextFormOfEachWordAndBothReadForms) {
    struct Case {
        Color colour;
        const char* text;
    };
    const Case cases[] = {
        {Color(0, 0, 0, 0), "0000000000"},
        {Color(0, 0, 0, 1), "0x00000001"},
        {Color(0, 0, 0, 255), "0x000000ff"},
        {Color(255, 255, 255, 255), "0xffffffff"},
        {Color(0x12, 0xAB, 0x00, 0x00), "0x12ab0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream os;
        os << c.colour;
        EXPECT_EQ(os.str(), c.text);
        std::istringstream is(os.str());
        Color back(9, 9, 9, 9);
        is >> back;
        EXPECT_FALSE(is.fail());
        EXPECT_EQ(back.getRGBA(), c.colour.getRGBA());
    }
    // A zero word is read in either form.
    std::istringstream is("0000000000 0x00000000 0");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Color c(1, 2, 3, 4);
        is >> c;
        EXPECT_FALSE(is.fail());
        expectChannels(c, 0, 0, 0, 0);
    }
}

TEST(ColorTest, TextFormRoundTripsAndRestoresStreamState) {
    std::ostringstream os;
    os << std::uppercase << std::dec;
    os.width(20);
    os.fill('*');
    os << Color(255, 0, 0, 255);
    EXPECT_EQ(os.str(), "0xff0000ff");
    os << 255;
    EXPECT_EQ(os.str(), "0xff0000ff*****************255");

    std::istringstream is("0x01020304 0a0b0c0d zz");
    Color a, b, c(1, 2, 3, 4);
    is >> a >> b;
    expectChannels(a, 1, 2, 3, 4);
    expectChannels(b, 10, 11, 12, 13);
    EXPECT_FALSE(is.fail());
    is >> c;
    EXPECT_TRUE(is.fail());
    expectChannels(c, 1, 2, 3, 4);
}

TEST(ColorTableTest, DiscreteBandsFollowWeights) {
    const ColorTable t(ColorTable::Discrete, {{1, 0, 0, 1}, {0, 0, 1, 3}});
    EXPECT_EQ(t.getRGBA()[0], 0xFF0000FFu);
    EXPECT_EQ(t.getRGBA()[255], 0xFF0000FFu);
    EXPECT_EQ(t.getRGBA()[256], 0x0000FFFFu);
    EXPECT_EQ(t.getARGB()[1023], 0xFF0000FFu);
    EXPECT_EQ(t.getARGB()[0], 0xFFFF0000u);
    // A zero-weight stop takes no band.
    const ColorTable z(ColorTable::Discrete, {{1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(z.getRGBA()[511], 0xFF0000FFu);
    EXPECT_EQ(z.getRGBA()[512], 0x0000FFFFu);
}

TEST(ColorTableTest, ContinuousInterpolatesWithoutReachingTheLastStop) {
    const ColorTable t(ColorTable::Continuous, {{0, 0, 0}, {1, 1, 1}});
    EXPECT_EQ(t.getRGBA()[0], 0x000000FFu);
    EXPECT_EQ(t.getRGBA()[512], 0x7F7F7FFFu);
    EXPECT_EQ(t.getRGBA()[1023], 0xFEFEFEFFu);
    EXPECT_EQ(t.getARGB()[512], 0xFF7F7F7Fu);
    // The last stop's weight does not count; any non-zero type is continuous.
    const ColorTable u(static_cast<ColorTable::Type>(5), {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1000}});
    EXPECT_EQ(u.getRGBA()[512], 0xFF0000FFu);
    EXPECT_EQ(u.getRGBA()[256], 0x7F0000FFu);
    // One stop gives a constant table.
    const ColorTable one(ColorTable::Continuous, {{0, 1, 0}});
    EXPECT_EQ(one.getRGBA()[1023], 0x00FF00FFu);
}

TEST(ColorTableTest, StopValuesAreRoundedAndClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ColorTable t(ColorTable::Discrete, {{1.2, -0.1, nan, 1, 99}});
    EXPECT_EQ(t.getRGBA()[0], 0xFF0000FFu);
    const ColorTable u(ColorTable::Discrete, {{inf, -inf, 0.5}});
    EXPECT_EQ(u.getRGBA()[7], 0xFF0080FFu);
}

TEST(ColorTableTest, NegativeWeightsStayInsideTheStops) {
    // Bounds 0, 512, 0, 1024: the walk skips the stop whose band ends before it starts.
    const ColorTable d(ColorTable::Discrete, {{1, 0, 0, 1}, {0, 1, 0, -1}, {0, 0, 1, 2}});
    EXPECT_EQ(d.getRGBA()[511], 0xFF0000FFu);
    EXPECT_EQ(d.getRGBA()[512], 0x0000FFFFu);
    EXPECT_EQ(d.getRGBA()[1023], 0x0000FFFFu);
    // Positions 0, 0 (clamped from -512), 1024: the last segment covers the table.
    const ColorTable c(ColorTable::Continuous, {{1, 0, 0, -1}, {0, 1, 0, 3}, {0, 0, 1, -5}});
    EXPECT_EQ(c.getRGBA()[0], 0x00FF00FFu);
    EXPECT_EQ(c.getRGBA()[1023], 0x0000FEFFu);
}

TEST(ColorTableTest, RefusesStopListsThatDescribeNoTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        ColorTable::Type type;
        ColorTable::StopList stops;
        int stop;
    } cases[] = {
        {"empty", ColorTable::Discrete, {}, -1},
        {"two values", ColorTable::Discrete, {{1, 0, 0}, {1, 0}}, 1},
        {"zero weights", ColorTable::Discrete, {{1, 0, 0, 0}, {1, 0, 0, 0}}, -1},
        {"negative sum", ColorTable::Discrete, {{1, 0, 0, -2}, {1, 0, 0, 1}}, -1},
        {"continuous zero span", ColorTable::Continuous, {{1, 0, 0, 0}, {1, 0, 0, 5}}, -1},
        {"infinite weight", ColorTable::Continuous, {{1, 0, 0, inf}, {1, 0, 0}}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            ColorTable t(k.type, k.stops);
            ADD_FAILURE() << "no exception";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Invalid_color_table");
            EXPECT_EQ(e.getFile(0), "color");
            ASSERT_EQ(e.nParams(0), 1);
            EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(k.stop));
        }
    }
}

TEST(ColorTableTest, IdsCountUpCopiesKeepIdButNotChangeMarker) {
    const ColorTable a(ColorTable::Discrete, {{1, 0, 0}});
    const ColorTable b(ColorTable::Discrete, {{1, 0, 0}});
    EXPECT_EQ(b.getId(), a.getId() + 1);
    const ColorTable c(b);
    EXPECT_EQ(c.getId(), b.getId());
    EXPECT_EQ(c.getRGBA()[100], b.getRGBA()[100]);
    qnutil::LastChangeId seen;
    EXPECT_TRUE(b.checkAndResetChanged(seen));
    EXPECT_FALSE(b.checkAndResetChanged(seen));
    EXPECT_TRUE(c.checkAndResetChanged(seen));
    EXPECT_FLOAT_EQ(ColorTable::getTexV(0), 1.0f / 1024);
    EXPECT_FLOAT_EQ(ColorTable::getTexV(511), 1023.0f / 1024);
    EXPECT_EQ(ColorTable::getColorTableSize(), 1024);
}
