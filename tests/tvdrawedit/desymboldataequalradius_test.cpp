// Tests of the equal-radius symbol: layout, dragging, record and print form.
#include "desymboldataequalradius.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "catchexception.h"
#include "drawedittestutil.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;
using DESymbolDataUtil::CircleArc;
constexpr double pi = std::numbers::pi;

TEST(DESymbolDataEqualRadius, LayoutPointsArrowsAtTheArcAndReusesParts) {
    detest::Managers m;
    DESymbolDataEqualRadius s(4);
    EXPECT_EQ(s.getLabelRadius(0), 0.5);
    EXPECT_EQ(s.getArrowAngDispl(1), 0);
    EXPECT_EQ(expectException([&] { s.getArrows(); }).getMessage(0), "Tavrel_assertion_failure");
    s.setPosData(0, CircleArc(DVec2(0, 0), 2, 0, pi / 2, 1));
    s.setPosData(1, CircleArc(DVec2(5, 0), 1, 0, pi, 1));
    s.setLabel("R2");
    s.createParts(m.facade);
    ASSERT_EQ(s.getNumberOfParts(), 4);
    const auto arrows = s.getArrows();
    const auto labels = s.getTextLabels();
    ASSERT_EQ(arrows.size(), 2u);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NEAR(arrows[0]->getEnd().x, 2 * std::cos(pi / 4), 1e-12);
    EXPECT_NEAR(arrows[0]->getEnd().y, 2 * std::sin(pi / 4), 1e-12);
    EXPECT_TRUE(arrows[0]->isRadialArrow());
    EXPECT_FALSE(arrows[0]->hasStartHead());
    EXPECT_NEAR(labels[0]->getPos().x, std::cos(pi / 4), 1e-12);
    EXPECT_NEAR(arrows[1]->getEnd().x, 5, 1e-12);
    EXPECT_NEAR(arrows[1]->getEnd().y, 1, 1e-12);
    EXPECT_TRUE(labels[1]->shouldTransformShiftVector());

    const_cast<DESymbolPartArrow*>(arrows[0])->markHovered(true);
    s.setArrowAngDispl(0, 0.5);
    s.createParts(m.facade);
    EXPECT_EQ(s.getArrows()[0], arrows[0]);
    EXPECT_TRUE(arrows[0]->isHovered());
    EXPECT_NEAR(arrows[0]->getEnd().y, 2, 1e-12);
}

TEST(DESymbolDataEqualRadius, DraggingSetsAngleAndCappedRadius) {
    DESymbolDataEqualRadius s(1);
    s.setPosData(0, CircleArc(DVec2(0, 0), 2, 0, pi / 2, 1));
    s.computeSymbolProperties(1, 3 * std::cos(pi / 8), 3 * std::sin(pi / 8));
    EXPECT_EQ(s.getLabelRadius(0), 1);
    EXPECT_NEAR(s.getArrowAngDispl(0), -0.25, 1e-12);
    EXPECT_TRUE(s.isModified());
    s.clearModified();
    s.computeSymbolProperties(0, 1, 1);
    EXPECT_NEAR(s.getArrowAngDispl(0), 0, 1e-12);
    for (int mode : {-1, 4}) {
        SCOPED_TRACE(mode);
        const qnbase::Exception e = expectException([&] { s.computeSymbolProperties(mode, 0, 0); });
        EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
        EXPECT_EQ(e.getFile(0), "desymboldataequalradius");
    }
}

TEST(DESymbolDataEqualRadius, RecordAndPrint) {
    std::shared_ptr<DESymbolData> s = DESymbolData::create("DESymbolDataEqualRadius");
    auto& e = static_cast<DESymbolDataEqualRadius&>(*s);
    e.setLabelRadius(1, 0.75);
    e.setLabel("x");
    EXPECT_TRUE(e.isModified());
    e.setPosData(1, CircleArc(DVec2(1, 2), 3, 0, 1, 0));
    std::ostringstream out;
    out << *s;
    EXPECT_EQ(out.str(),
              "DESymbolDataEqualRadius id:-1 valid:1 lr:0.5 0.75 aDispl:0 0 label:x posData:c:[0 0] r:0 sa:0 ea:0 "
              "ccw:1 c:[1 2] r:3 sa:0 ea:1 ccw:0");
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    os << s;
    std::shared_ptr<DESymbolData> back;
    ISerialBinaryMemoryStream is(bytes);
    is >> back;
    std::ostringstream again;
    again << *back;
    EXPECT_EQ(again.str(), out.str());
    EXPECT_TRUE(back->isModified());
}

}  // namespace
