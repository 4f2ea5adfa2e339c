// Tests of the radius symbol: layout, dragging, and its record shared with the circle.
#include "desymboldataradius.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

#include "catchexception.h"
#include "desymboldatacircle.h"
#include "drawedittestutil.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;
using DESymbolDataUtil::CircleArc;
constexpr double pi = std::numbers::pi;

TEST(DESymbolDataRadius, LayoutAndDragging) {
    detest::Managers m;
    DESymbolDataRadius r(2);
    EXPECT_EQ(expectException([&] { r.getArrow(); }).getMessage(0), "Tavrel_assertion_failure");
    r.setArc(CircleArc(DVec2(0, 0), 2, 0, pi, 1));
    r.setText("2");
    r.createParts(m.facade);
    EXPECT_NEAR(r.getArrow().getEnd().x, 0, 1e-12);
    EXPECT_NEAR(r.getArrow().getEnd().y, 2, 1e-12);
    EXPECT_NEAR(r.getTextLabel().getPos().y, 1, 1e-12);
    EXPECT_TRUE(r.getTextLabel().useAnchors());
    EXPECT_EQ(std::u16string(r.getPrefixForWhenArrowIsOutside().utf16Str()), u"R");

    r.computeSymbolProperties(0, std::cos(3 * pi / 4), std::sin(3 * pi / 4));
    EXPECT_NEAR(r.getArrowAngDispl(), 0.25, 1e-12);
    r.computeSymbolProperties(1, 0, 5);
    EXPECT_EQ(r.getLabelRadius(), 1);
    EXPECT_NEAR(r.getArrowAngDispl(), 0, 1e-12);
    for (int mode : {-1, 2}) {
        SCOPED_TRACE(mode);
        const qnbase::Exception e = expectException([&] { r.computeSymbolProperties(mode, 0, 0); });
        EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
        EXPECT_EQ(e.getFile(0), "desymboldataradius");
    }
}

TEST(DESymbolDataRadius, DraggedArrowPointsAlongThePointer) {
    detest::Managers m;
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const bool ccw = i % 2 == 0;
        const double sa = (unit(gen) * 2 - 1) * pi;
        const double sweep = 0.05 + unit(gen) * 6;
        const DVec2 c(unit(gen) * 4, unit(gen) * 4);
        DESymbolDataRadius r(1);
        r.setArc(CircleArc(c, 1 + unit(gen), sa, ccw ? sa + sweep : sa - sweep, ccw ? 1 : 0));
        const double t = sa + (ccw ? 1 : -1) * unit(gen) * sweep;
        const DVec2 p = c + DVec2(std::cos(t), std::sin(t)) * (0.5 + 3 * unit(gen));
        r.computeSymbolProperties(0, p.x, p.y);
        r.createParts(m.facade);
        const DVec2 along = r.getArrow().getEnd() - r.getArrow().getStart();
        EXPECT_NEAR(along.x / along.norm(), std::cos(t), 1e-9);
        EXPECT_NEAR(along.y / along.norm(), std::sin(t), 1e-9);
    }
}

TEST(DESymbolDataRadius, SharesTheCircleRecordButNotItsIdentifier) {
    DESymbolDataRadius r(1);
    DESymbolDataCircle c(1);
    std::ostringstream rp;
    std::ostringstream cp;
    rp << static_cast<const DESymbolData&>(r);
    cp << static_cast<const DESymbolData&>(c);
    EXPECT_EQ(rp.str(), "DESymbolDataRadius id:1 valid:1 lr:0.5 aDispl:0 c:[0 0] r:0 sa:0 ea:0 ccw:1 txt:");
    EXPECT_EQ(cp.str(), "DESymbolDataCircle id:1 valid:1 lr:0 aDispl:0 c:[0 0] r:0 sa:0 ea:0 ccw:1 txt:");

    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os << static_cast<const DESymbolData&>(c);
    ISerialBinaryMemoryStream is(bytes);
    EXPECT_EQ(expectException([&] { is >> static_cast<DESymbolData&>(r); }).getMessage(0), "Incompatible_version");

    r.setText("x");
    r.setArc(CircleArc(DVec2(1, 2), 3, 0.5, 1, 0));
    std::shared_ptr<DESymbolData> p = r.duplicate();
    SerialByteVector out;
    OSerialBinaryMemoryStream os2(out);
    os2 << p;
    std::shared_ptr<DESymbolData> back;
    ISerialBinaryMemoryStream is2(out);
    is2 >> back;
    std::ostringstream a;
    std::ostringstream b;
    a << *p;
    b << *back;
    EXPECT_EQ(a.str(), b.str());
}

}  // namespace
