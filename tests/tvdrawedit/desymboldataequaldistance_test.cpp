// Tests of the equal-distance symbol: layout of both distances, leader lines at selected edges,
// dragging, part accessors, record and print form.
#include "desymboldataequaldistance.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "catchexception.h"
#include "drawedittestutil.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;
using detest::expectPoint;
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(DESymbolDataEqualDistance, LayoutOfBothDistancesAndPartReuse) {
    // Object 1: an edge through the second distance's first arrow end.
    const auto geometry =
        detest::RecordBuilder().addGeneric(10, {{1, detest::polylineRep({{20, -5}, {20, 8}})}}).build(1);
    detest::SymbolHost host(geometry.get());
    DESymbolDataEqualDistance s(6);
    EXPECT_EQ(expectException([&] { s.getArrows(); }).getMessage(0), "Tavrel_assertion_failure");
    s.setEndPos(0, DVec2(10, 0));
    s.setArrowDispl(0, nan);
    s.setStartPos(1, DVec2(20, 0));
    s.setEndPos(1, DVec2(20, 4));
    s.setArrowDispl(1, -1);
    s.setLabelPos(1, 0.5);
    s.setArrowInt(1, true);
    s.setLabel("5");
    host.impl->selections[6] = {{0, 1, 0, DVec2()}, {0, 1, 1, DVec2()}, detest::edgeSelection(1, 0)};
    s.createParts(host.facade);
    ASSERT_EQ(s.getNumberOfParts(), 6);
    const auto arrows = s.getArrows();
    const auto lines = s.getLeaderLines();
    const auto labels = s.getTextLabels();
    ASSERT_EQ(arrows.size(), 2u);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(labels.size(), 2u);
    expectPoint(arrows[0]->getStart(), DVec2(0, 1), 1e-12);
    expectPoint(arrows[0]->getEnd(), DVec2(10, 1), 1e-12);
    EXPECT_FLOAT_EQ(arrows[0]->getExternalLength(), 5);
    EXPECT_TRUE(arrows[0]->hasStartHead());
    EXPECT_FALSE(arrows[0]->isInternal());
    expectPoint(labels[0]->getPos(), DVec2(0, 1), 1e-12);
    EXPECT_FALSE(labels[0]->useAnchors());
    expectPoint(lines[0]->getStart()[1], DVec2(10, 0));
    // Distance 1 along +y with the left normal (-1, 0), displaced by -1: to the right.
    expectPoint(arrows[1]->getStart(), DVec2(21, 0), 1e-12);
    expectPoint(arrows[1]->getEnd(), DVec2(21, 4), 1e-12);
    EXPECT_TRUE(arrows[1]->isInternal());
    expectPoint(labels[1]->getPos(), DVec2(21, 2), 1e-12);
    // Selection 2 is the edge x = 20, which does not hold the arrow end (21, 0): its line starts
    // at the nearer edge end; selection 3 is missing.
    expectPoint(lines[1]->getStart()[0], DVec2(20, -5));
    expectPoint(lines[1]->getStart()[1], DVec2(20, 4));
    EXPECT_EQ(s.getPart(4).getRDEntity(), (RDEntity{6, 4, LeaderLinesPart}));

    const_cast<DESymbolPartArrow*>(arrows[1])->markSelected(true);
    s.setArrowDispl(1, 0);
    s.createParts(host.facade);
    EXPECT_EQ(s.getArrows()[1], arrows[1]);
    EXPECT_TRUE(arrows[1]->isSelected());
    // Now the arrow end (20, 0) lies on the selected edge: a line of no length.
    expectPoint(lines[1]->getStart()[0], DVec2(20, 0), 1e-12);
    expectPoint(lines[1]->getEnd()[0], DVec2(20, 0), 1e-12);
}

TEST(DESymbolDataEqualDistance, DraggingBothDistances) {
    DESymbolDataEqualDistance s(1);
    s.setEndPos(0, DVec2(10, 0));
    s.setStartPos(1, DVec2(0, 5));
    s.setEndPos(1, DVec2(0, 15));
    s.computeSymbolProperties(0, 5, -2);
    EXPECT_TRUE(s.getArrowInt(0));
    EXPECT_DOUBLE_EQ(s.getArrowDispl(0), -2);
    s.computeSymbolProperties(2, 15, 3);
    EXPECT_EQ(s.getLabelPos(0), 1);
    EXPECT_DOUBLE_EQ(s.getArrowDispl(0), 3);
    s.computeSymbolProperties(5, -1, 10);
    EXPECT_DOUBLE_EQ(s.getLabelPos(1), 0.5);
    EXPECT_DOUBLE_EQ(s.getArrowDispl(1), 1);
    s.clearModified();
    s.computeSymbolProperties(4, 100, 100);
    s.computeSymbolProperties(1, 100, 100);
    EXPECT_FALSE(s.isModified());
    for (int mode : {6, -1}) {
        SCOPED_TRACE(mode);
        const qnbase::Exception e = expectException([&] { s.computeSymbolProperties(mode, 0, 0); });
        EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
        EXPECT_EQ(e.getFile(0), "desymboldataequaldistance");
    }
    // Coincident points change nothing.
    DESymbolDataEqualDistance flat(2);
    flat.computeSymbolProperties(0, 1, 1);
    EXPECT_FALSE(flat.isModified());
}

TEST(DESymbolDataEqualDistance, LabelSetterMarksModifiedOnChangeAndPrint) {
    DESymbolDataEqualDistance s(3);
    s.setLabel("");
    s.setStartPos(0, DVec2(1, 1));
    EXPECT_FALSE(s.isModified());
    s.setLabel("7");
    EXPECT_TRUE(s.isModified());
    s.setArrowInt(1, true);
    std::ostringstream out;
    out << static_cast<const DESymbolData&>(s);
    EXPECT_EQ(out.str(), "DESymbolDataEqualDistance id:3 valid:1 aDispl:0 0 lPos:0 0 int:0 1 label:7 start:[1 1] [0 0] "
                         "end:[0 0] [0 0]");
    for (int k : {-1, 2}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(expectException([&] { s.setStartPos(k, DVec2()); }).getMessage(0), "Tavrel_assertion_failure");
    }
}

}  // namespace
