// Tests of the distance symbol: layout with and without a measuring direction, leader lines at
// selected edges, dragging, record and print form.
#include "desymboldatadistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "catchexception.h"
#include "drawedittestutil.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;
using detest::expectPoint;
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(DESymbolDataDistance, LayoutOfTheWorkedExamples) {
    detest::SymbolHost host;
    struct Case {
        const char* name;
        DVec2 p1;
        DVec2 dir;
        DVec2 arrowStart, arrowEnd;
        bool startHead;
        float externalLength;
        DVec2 label;
        DVec2 line1Start, line1End;
    };
    const double a = 0.1 * std::sqrt(116.0);
    const Case cases[] = {
        {"no direction", {10, 0}, {0, 0}, {0, 1}, {10, 1}, true, 5, {5, 1}, {10, 0}, {10, 1}},
        {"direction (0, 1)", {10, 4}, {0, 1}, {-a, 0}, {-a, 4}, false, 2, {-a, 2}, {10, 4}, {-a, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DESymbolDataDistance s(3);
        s.setPos(1, c.p1);
        s.setDir(c.dir);
        s.setArrowDispl(nan);
        s.createParts(host.facade);
        ASSERT_EQ(s.getNumberOfParts(), 3);
        const DESymbolPartArrow& arrow = s.getArrow();
        expectPoint(arrow.getStart(), c.arrowStart, 1e-12);
        expectPoint(arrow.getEnd(), c.arrowEnd, 1e-12);
        EXPECT_EQ(arrow.hasStartHead(), c.startHead);
        EXPECT_TRUE(arrow.hasEndHead());
        EXPECT_FALSE(arrow.isRadialArrow());
        EXPECT_TRUE(arrow.isInternal());
        EXPECT_FLOAT_EQ(arrow.getExternalLength(), c.externalLength);
        const DESymbolPartLeaderLines& lines = s.getLeaderLines();
        expectPoint(lines.getStart()[0], DVec2(0, 0));
        expectPoint(lines.getEnd()[0], c.arrowStart, 1e-12);
        expectPoint(lines.getStart()[1], c.line1Start, 1e-12);
        expectPoint(lines.getEnd()[1], c.line1End, 1e-12);
        EXPECT_TRUE(lines.shouldRescale());
        expectPoint(s.getTextLabel().getPos(), c.label, 1e-12);
        EXPECT_TRUE(s.getTextLabel().useAnchors());
    }
}

TEST(DESymbolDataDistance, CoincidentPointsAreMeasuredAlongTheXAxis) {
    detest::SymbolHost host;
    detest::FixedScaleMap map(1);
    struct Case {
        const char* name;
        DVec2 p;
        double displ;
        DVec2 arrowStart;
    };
    // Away from the origin the measured vector keeps its floor length, sqrt(50e-20) here; at
    // the origin it has none, and the arrow stands along the normal of the x axis.
    const Case cases[] = {
        {"away from the origin, not placed", {3, 4}, nan, {3, 4}},
        {"at the origin, placed", {0, 0}, 2, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DESymbolDataDistance s(3);
        s.setPos(0, c.p);
        s.setPos(1, c.p);
        s.setArrowDispl(c.displ);
        s.createParts(host.facade);
        expectPoint(s.getArrow().getStart(), c.arrowStart, 1e-12);
        expectPoint(s.getArrow().getEnd(), c.arrowStart, 1e-9);
        EXPECT_NEAR(s.getArrow().getExternalLength(), 0, 1e-9);
        const DESymbolPartLeaderLines& lines = s.getLeaderLines();
        for (int k = 0; k < 2; ++k) {
            expectPoint(lines.getStart()[k], c.p);
            expectPoint(lines.getEnd()[k], c.arrowStart, 1e-9);
            expectPoint(lines.getDir()[k], DVec2(0, 1));
        }
        expectPoint(s.getTextLabel().getPos(), c.arrowStart, 1e-9);
        s.computeBoundingBox(map);
        const DEBoundingBox box = s.getBoundingBox();
        ASSERT_TRUE(box.isValid());
        EXPECT_NEAR(box.getMinX(), c.p.x, 1e-9);
        EXPECT_NEAR(box.getMaxX(), c.p.x, 1e-9);
        EXPECT_EQ(box.getMinY(), std::min(c.p.y, c.arrowStart.y));
        EXPECT_EQ(box.getMaxY(), std::max(c.p.y, c.arrowStart.y));
    }
}

TEST(DESymbolDataDistance, LeaderLinesAttachOnlyToStraightEdgesThatExist) {
    // Object 1: the edge (0,-1)-(0,5) through the first arrow end; object 3: the edge
    // (12,-1)-(11,0) away from the second.
    const auto geometry = detest::RecordBuilder()
                              .addGeneric(10, {{1, detest::polylineRep({{0, -1}, {0, 5}})},
                                               {3, detest::polylineRep({{12, -1}, {11, 0}})}})
                              .build(1);
    detest::SymbolHost host(geometry.get());
    using Sel = DrawEditManager::EntitySelection;
    struct Case {
        const char* name;
        qnvec::Vector<Sel> selections;
        DVec2 start0, start1;
    };
    const Sel vertex{0, 1, 0, DVec2()};
    const Case cases[] = {
        {"edges through and away from the arrow ends",
         {detest::edgeSelection(1, 0), detest::edgeSelection(3, 0)}, {0, 1}, {11, 0}},
        {"vertex selections", {vertex, vertex}, {0, 0}, {10, 0}},
        {"fewer selections than lines", {detest::edgeSelection(1, 0)}, {0, 1}, {10, 0}},
        {"no selections", {}, {0, 0}, {10, 0}},
        {"edge id beyond the object's edges", {detest::edgeSelection(1, 1), detest::edgeSelection(3, -1)}, {0, 0}, {10, 0}},
        {"objects that do not exist", {detest::edgeSelection(5, 0), detest::edgeSelection(-1, 0)}, {0, 0}, {10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DESymbolDataDistance s(7);
        host.impl->selections[7] = c.selections;
        s.setPos(1, DVec2(10, 0));
        s.setArrowDispl(1);
        s.createParts(host.facade);
        expectPoint(s.getLeaderLines().getStart()[0], c.start0, 1e-12);
        expectPoint(s.getLeaderLines().getStart()[1], c.start1, 1e-12);
        expectPoint(s.getLeaderLines().getEnd()[1], DVec2(10, 1), 1e-12);
    }
}

TEST(DESymbolDataDistance, DraggingTheArrowAndTheLabel) {
    DESymbolDataDistance s(1);
    s.setPos(1, DVec2(10, 0));
    s.computeSymbolProperties(0, 5, -2);
    EXPECT_TRUE(s.getArrowInt());
    EXPECT_DOUBLE_EQ(s.getArrowDispl(), -2);
    EXPECT_TRUE(s.isModified());
    s.computeSymbolProperties(0, 12, -2);
    EXPECT_FALSE(s.getArrowInt());
    s.clearModified();
    s.computeSymbolProperties(2, -3, 7);
    EXPECT_EQ(s.getLabelPos(), 0);
    EXPECT_DOUBLE_EQ(s.getArrowDispl(), 7);
    EXPECT_TRUE(s.isModified());
    s.clearModified();
    s.computeSymbolProperties(2, -3, 7);
    EXPECT_FALSE(s.isModified());
    for (int mode : {1, 3, -1}) {
        SCOPED_TRACE(mode);
        const qnbase::Exception e = expectException([&] { s.computeSymbolProperties(mode, 0, 0); });
        EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
        EXPECT_EQ(e.getFile(0), "desymboldatadistance");
    }
    EXPECT_FALSE(s.isModified());

    // A direction that is not a unit vector drags as its unit vector does, as the layout shows it.
    for (const DVec2 dir : {DVec2(0, 1), DVec2(0, 2.5)}) {
        SCOPED_TRACE(dir.y);
        DESymbolDataDistance d(3);
        d.setPos(1, DVec2(10, 4));
        d.setDir(dir);
        d.computeSymbolProperties(2, -3, 1);
        EXPECT_DOUBLE_EQ(d.getLabelPos(), 0.25);
        EXPECT_DOUBLE_EQ(d.getArrowDispl(), 3);
    }

    // Coincident points without a direction change nothing.
    DESymbolDataDistance flat(2);
    flat.computeSymbolProperties(0, 3, 4);
    EXPECT_FALSE(flat.isModified());
    EXPECT_EQ(flat.getArrowDispl(), 0);
}

TEST(DESymbolDataDistance, DraggedArrowPassesThroughTheFootOfThePointer) {
    detest::SymbolHost host;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> coord(-20, 20);
    std::uniform_real_distribution<double> angle(-3.14159, 3.14159);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        DESymbolDataDistance s(1);
        const DVec2 p0(coord(gen), coord(gen));
        const DVec2 p1(coord(gen), coord(gen));
        s.setPos(0, p0);
        s.setPos(1, p1);
        const bool directed = i % 2 == 1;
        DVec2 u = p1 - p0;
        if (directed) u = DVec2(std::cos(angle(gen)), std::sin(angle(gen)));
        if (directed) s.setDir(u);
        u.normalize();
        const DVec2 p(coord(gen), coord(gen));
        s.computeSymbolProperties(0, p.x, p.y);
        s.createParts(host.facade);
        const DESymbolPartArrow& arrow = s.getArrow();
        // The foot of p on the arrow's line is p itself moved along the normal onto it.
        const DVec2 d = arrow.getEnd() - arrow.getStart();
        const double off = cross(d, p - arrow.getStart()) / d.norm();
        EXPECT_NEAR(off, 0, 1e-9);
        const double t = ((p - p0) * u) / ((p1 - p0) * u);
        const double along = ((p - arrow.getStart()) * d) / d.norm2();
        EXPECT_NEAR(along, t, 1e-9 * std::max(1.0, std::abs(t)));
        EXPECT_EQ(s.getArrowInt(), 0 <= t && t <= 1);
    }
}

TEST(DESymbolDataDistance, PartsAreReusedSharedAndPickable) {
    detest::SymbolHost host;
    detest::FixedScaleMap map(2);
    DESymbolDataDistance s(1);
    s.setPos(1, DVec2(10, 0));
    s.setArrowDispl(-3);
    s.createParts(host.facade);
    const DESymbolPart* arrow = &s.getPart(0);
    const_cast<DESymbolPart*>(arrow)->markHovered(true);
    // Leader lines are unpickable and so undraggable on a draggable symbol.
    EXPECT_FALSE(s.getLeaderLines().isPickable());
    EXPECT_FALSE(s.getLeaderLines().isDraggable());
    EXPECT_TRUE(s.getArrow().isDraggable());
    std::vector<int> markings;
    for (int i = 0; i < 3; ++i) markings.push_back(s.getPart(i).getMarking());
    s.setArrowDispl(2);
    s.createParts(host.facade);
    EXPECT_EQ(&s.getPart(0), arrow);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.getPart(i).getMarking(), markings[static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(arrow->isHovered());
    EXPECT_EQ(s.getArrow().getStart().y, 2);

    // A copy shares the parts: a new layout of the copy moves the original's arrow.
    std::shared_ptr<DESymbolData> copy = s.duplicate();
    static_cast<DESymbolDataDistance&>(*copy).setArrowDispl(5);
    copy->createParts(host.facade);
    EXPECT_EQ(s.getArrow().getStart().y, 5);

    s.computeBoundingBox(map);
    EXPECT_EQ(s.getBoundingBox().getMinY(), 0);
    const DEBoundingBox pickable = s.getMarkedBoundingBox(map, 0, NotPickable);
    EXPECT_EQ(pickable.getMinY(), 5);
    EXPECT_EQ(s.getMarkedBoundingBox(map, Hovered, 0).getMaxX(), 10);

    // A symbol that may not be picked hands that on to every part.
    s.markPickable(false);
    s.createParts(host.facade);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(s.getPart(i).isPickable()) << i;
        EXPECT_FALSE(s.getPart(i).isDraggable()) << i;
    }
}

TEST(DESymbolDataDistance, RecordAndPrint) {
    DESymbolDataDistance s(5);
    s.setArrowDispl(1.5);
    s.setLabelPos(0.25);
    s.setArrowInt(false);
    s.setText("12.5");
    s.setPos(0, DVec2(1, 2));
    s.setPos(1, DVec2(3, 4));
    s.setDir(DVec2(0, 1));
    std::ostringstream out;
    out << static_cast<const DESymbolData&>(s);
    EXPECT_EQ(out.str(),
              "DESymbolDataDistance id:5 valid:1 aDispl:1.5 lPos:0.25 int:0 pos:[1 2] [3 4] dir:[0 1] txt:12.5");
    std::ostringstream fresh;
    fresh << *DESymbolDataDistance::create();
    EXPECT_EQ(fresh.str(), "DESymbolDataDistance id:-1 valid:1 aDispl:0 lPos:0.5 int:1 pos:[0 0] [0 0] dir:[0 0] txt:");
    EXPECT_EQ(expectException([&] { s.getPos(2); }).getMessage(0), "Tavrel_assertion_failure");
}

}  // namespace
