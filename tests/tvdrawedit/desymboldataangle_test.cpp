// Tests of the angle symbol: arcs and leader lines of the layout, dragging with and without
// almost parallel edges, the edge swap, record and print form.
#include "desymboldataangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>

#include "catchexception.h"
#include "drawedittestutil.h"
#include "serialstream.h"

namespace {

using qnvec::DVec2;
using detest::expectPoint;
constexpr double pi = std::numbers::pi;
// As an arrow radius NaN means that none has been chosen, and createParts then derives one from
// the edges.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The angle between the x axis and the y axis at the origin, edges of lengths 5 and 3.
DESymbolDataAngle rightAngle(DVec2 d0 = {1, 0}, DVec2 d1 = {0, 1}) {
    DESymbolDataAngle s(2);
    s.setDir(0, d0);
    s.setDir(1, d1);
    s.setEdgeStart(0, DVec2(0, 0));
    s.setEdgeEnd(0, DVec2(5, 0));
    s.setEdgeStart(1, DVec2(0, 0));
    s.setEdgeEnd(1, DVec2(0, 3));
    // With this setting the layout arrives at the radius 1.5, half the length of the shorter edge,
    // 3.
    s.setArrowRadius(nan);
    return s;
}

// The order of the directions decides which arc is drawn, since it runs counterclockwise from the
// first to the second. From y to x the end angle 0 is raised by a full turn to 2 pi, which gives
// three quarters of a circle.
TEST(DESymbolDataAngle, LayoutOfTheWorkedExamples) {
    detest::Managers m;
    struct Case {
        const char* name;
        DVec2 d0, d1;
        double start, end;
    };
    const Case cases[] = {
        {"x to y", {1, 0}, {0, 1}, 0, pi / 2},
        {"y to x, the long way round", {0, 1}, {1, 0}, pi / 2, 2 * pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DESymbolDataAngle s = rightAngle(c.d0, c.d1);
        s.setText("90[deg]");
        s.createParts(m.facade);
        const DESymbolPartCircArrow& arc = s.getCircArrow();
        EXPECT_DOUBLE_EQ(arc.getRadius(), 1.5);
        EXPECT_DOUBLE_EQ(arc.getStartAngle(), c.start);
        EXPECT_DOUBLE_EQ(arc.getEndAngle(), c.end);
        EXPECT_TRUE(arc.isInternal());
        EXPECT_TRUE(arc.hasStartHead());
        EXPECT_TRUE(arc.hasEndHead());
        EXPECT_DOUBLE_EQ(arc.getExternalLength(), pi / 8);
        // The label sits halfway along the arc: at pi/4 in the first case and at 5 pi/4 in the
        // second, on the side away from the edges.
        const double mid = (c.start + c.end) / 2;
        expectPoint(s.getTextLabel().getPos(), DVec2(std::cos(mid), std::sin(mid)) * 1.5, 1e-12);
        EXPECT_EQ(std::u16string(s.getTextLabel().getText().utf16Str()), u"90\u00B0");
        const DESymbolPartLeaderLines& lines = s.getLeaderLines();
        expectPoint(lines.getStart()[0], DVec2(0, 0));
        expectPoint(lines.getEnd()[0], c.d0 * 1.5, 1e-12);
        expectPoint(lines.getEnd()[1], c.d1 * 1.5, 1e-12);
        expectPoint(lines.getDir()[1], c.d1);
    }

    // Straight edges take their leader lines: an end on the edge gives a line of no length.
    DESymbolDataAngle s = rightAngle();
    s.setEdgeStraight(0, true);
    s.setEdgeStraight(1, true);
    // The edge now runs inwards from 2 to 1, so the arrow's end at 1.5 is on it whichever end is
    // called the start.
    s.setEdgeStart(1, DVec2(0, 2));
    s.setEdgeEnd(1, DVec2(0, 1));
    s.createParts(m.facade);
    expectPoint(s.getLeaderLines().getStart()[0], DVec2(1.5, 0), 1e-12);
    expectPoint(s.getLeaderLines().getStart()[1], DVec2(0, 1.5), 1e-12);
    s.setEdgeStart(1, DVec2(0, 5));
    s.setEdgeEnd(1, DVec2(0, 3));
    // With radius 1 the arrow ends at (0, 1), short of an edge between 3 and 5. The leader line
    // bridges the gap from the nearer end, (0, 3).
    s.setArrowRadius(1);
    s.createParts(m.facade);
    expectPoint(s.getLeaderLines().getStart()[1], DVec2(0, 3));
    // Degenerate edges give the radius 1.
    DESymbolDataAngle bare(1);
    bare.setDir(0, DVec2(1, 0));
    bare.setDir(1, DVec2(-1, 0));
    bare.setArrowRadius(nan);
    bare.createParts(m.facade);
    EXPECT_EQ(bare.getCircArrow().getRadius(), 1);
}

TEST(DESymbolDataAngle, AZeroDirectionEndsItsLeaderLineAtTheArrowEnd) {
    // atan2 gives a zero direction the angle 0: its leader line runs along the x axis to where
    // the circular arrow begins.
    detest::Managers m;
    DESymbolDataAngle s = rightAngle(DVec2(0, 0), DVec2(0, 1));
    // A given radius is used as it stands; the lengths of the edges no longer matter.
    s.setArrowRadius(2);
    s.createParts(m.facade);
    EXPECT_EQ(s.getCircArrow().getStartAngle(), 0);
    const DESymbolPartLeaderLines& lines = s.getLeaderLines();
    expectPoint(lines.getEnd()[0], DVec2(2, 0), 1e-15);
    expectPoint(lines.getEnd()[1], DVec2(0, 2), 1e-15);
}

TEST(DESymbolDataAngle, AlmostParallelEdges) {
    detest::Managers m;
    DESymbolDataAngle s(1);
    s.setAlmostParallel(true);
    s.setDir(0, DVec2(1, 0));
    s.setDir(1, DVec2(1, 0));
    s.setIsect(DVec2(0, 0));
    s.setEdgeStart(1, DVec2(4, 3));
    s.setEdgeEnd(1, DVec2(1, 3));
    // The first leader line ends at (2, 0), the radius along its direction. Its foot on the second
    // edge's line, y = 3, is (2, 3), the end expected below.
    s.setArrowRadius(2);
    s.createParts(m.facade);
    EXPECT_FALSE(s.getCircArrow().isInternal());
    // The second line starts at the edge end nearer the intersection and runs to the foot of the
    // first line's end.
    expectPoint(s.getLeaderLines().getStart()[1], DVec2(1, 3));
    expectPoint(s.getLeaderLines().getEnd()[1], DVec2(2, 3), 1e-12);

    s.setLabelPos(0.5);
    s.clearModified();
    // Dragging the label to (0, 5) does not change the radius in this state. It only sets the
    // label position back to 0, and that counts as a modification.
    s.computeSymbolProperties(2, 0, 5);
    EXPECT_EQ(s.getLabelPos(), 0);
    EXPECT_EQ(s.getArrowRadius(), 2);
    EXPECT_TRUE(s.isModified());
    s.setLabelPos(0.5);
    // Mode 1 is refused, yet the label position is already 0 afterwards: the reset happens before
    // the mode is examined.
    const qnbase::Exception e = expectException([&] { s.computeSymbolProperties(1, 0, 5); });
    EXPECT_EQ(e.getMessage(0), "Internal_geometry_error");
    EXPECT_EQ(e.getFile(0), "desymboldataangle");
    EXPECT_EQ(s.getLabelPos(), 0);
}

TEST(DESymbolDataAngle, DraggingTheArrowAndTheLabel) {
    DESymbolDataAngle s = rightAngle();
    // The pointer is 2 away from the intersection at the angle pi/8, a quarter of the arc of pi/2.
    // One drag of the label therefore sets both the radius and the position 0.25.
    s.computeSymbolProperties(2, 2 * std::cos(pi / 8), 2 * std::sin(pi / 8));
    EXPECT_DOUBLE_EQ(s.getArrowRadius(), 2);
    EXPECT_NEAR(s.getLabelPos(), 0.25, 1e-12);
    // Mode 0 moves the arrow. The pointer at (0, -3) gives the radius 3 and lies outside the arc,
    // which turns the arrow external.
    s.computeSymbolProperties(0, 0, -3);
    EXPECT_DOUBLE_EQ(s.getArrowRadius(), 3);
    EXPECT_FALSE(s.getArrowInt());
    // The direction of (-1, -1) is 3 pi/4 away from both ends of the arc. The label is held at an
    // end, and either one is accepted because rounding may decide between them.
    s.computeSymbolProperties(2, -1, -1);
    EXPECT_TRUE(s.getLabelPos() == 0 || s.getLabelPos() == 1);
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(expectException([&] { s.computeSymbolProperties(mode, 1, 1); }).getMessage(0),
                  "Internal_geometry_error");
    }

    // After a drag and a new layout the arc runs through the pointer.
    detest::Managers m;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> coord(-10, 10);
    for (int i = 0; i < 100; ++i) {
        DESymbolDataAngle r(1);
        r.setIsect(DVec2(coord(gen), coord(gen)));
        r.setDir(0, DVec2(coord(gen), coord(gen)));
        r.setDir(1, DVec2(coord(gen), coord(gen)));
        const DVec2 p(coord(gen), coord(gen));
        // Arrow and label drags take turns, as both have to set the radius to the pointer's
        // distance from the intersection.
        r.computeSymbolProperties(i % 2 == 0 ? 0 : 2, p.x, p.y);
        r.createParts(m.facade);
        EXPECT_NEAR(r.getCircArrow().getRadius(), (p - r.getIsect()).norm(), 1e-12);
    }
}

TEST(DESymbolDataAngle, SwapTwiceRestoresTheEdges) {
    DESymbolDataAngle s = rightAngle();
    // The lambda captures s by reference, so each call records the state at that moment.
    auto raw = [&] {
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        s.serializeRaw(os);
        return bytes;
    };
    const SerialByteVector before = raw();
    s.swapEdgeStartEnd();
    // Without this check a swap that did nothing would pass the comparison after the second call.
    EXPECT_NE(raw(), before);
    s.swapEdgeStartEnd();
    EXPECT_EQ(raw(), before);
}

// The almost parallel flag is set but does not appear in the text, nor do the edges, so symbols
// that differ only there print alike. A radius that was never chosen prints as nan.
TEST(DESymbolDataAngle, Print) {
    DESymbolDataAngle s = rightAngle();
    s.setText("90");
    s.setIsect(DVec2(1, -1));
    s.setAlmostParallel(true);
    std::ostringstream out;
    out << static_cast<const DESymbolData&>(s);
    EXPECT_EQ(out.str(), "DESymbolDataAngle id:2 valid:1 aRad:nan lPos:0.5 int:1 txt:90 isect:[1 -1] dir:[1 0] [0 1]");
}

}  // namespace
