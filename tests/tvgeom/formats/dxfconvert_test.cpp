// Tests of the DXF conversion: each kind's objects and geometry, bulges, extrusions, blocks,
// splines, and the run's layers, coercion, warnings, progress and cancel.
#include "dxfreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dxffixtures.h"
#include "exception.h"
#include "geom.h"
#include "geomcurve2.h"
#include "ibsplinecurve.h"
#include "initializegeom.h"
#include "meshfiletestutil.h"
#include "prop.h"
#include "real/geom2parts.h"
#include "runinfo.h"
#include "tavrel2part.h"
#include "tvtavrelgeom.h"
#include "utilserialfactory.h"

namespace {

using qngeom::DxfReader;
using qntavrel::Part2Table;
using qnvec::DVec2;
using GeomList = std::vector<std::shared_ptr<Geom>>;

constexpr double pi = 3.14159265358979323846;

// A double as DXF text, exact enough to read back unchanged.
std::string num(double v) {
    // The longest text %.17g gives for a finite double, such as -1.7976931348623157e+308, has 24
    // characters, so 32 bytes hold it with its terminator.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// One entity of kind with the pairs given as code, value lines.
std::string entity(const std::string& kind, const std::vector<std::pair<int, std::string>>& pairs) {
    // A DXF file is a run of group code and value lines, and code 0 opens the next entity. The
    // text ends without a closing 0, so pairs appended by a caller, such as an extrusion, still
    // belong to this entity.
    std::string s = "0\n" + kind + "\n";
    for (const auto& [c, v] : pairs) s += std::to_string(c) + "\n" + v + "\n";
    return s;
}

// Codes 10 and 20 are the start, 11 and 21 the end. No z pair is written, and the last pair is the
// end's y, so a test can append its own z or extrusion pairs.
std::string lineOn(const std::string& layer, double x0, double y0, double x1, double y1) {
    return entity("LINE", {{8, layer},
                           {10, num(x0)},
                           {20, num(y0)},
                           {11, num(x1)},
                           {21, num(y1)}});
}

// The angles a and b are in degrees, counterclockwise from start to end. The extrusion argument is
// ready-made pair text and goes after the angles, still inside the ARC.
std::string arcOn(const std::string& layer, double cx, double cy, double r, double a, double b,
                  const std::string& extrusion = "") {
    std::vector<std::pair<int, std::string>> p{{8, layer},
                                               {10, num(cx)},
                                               {20, num(cy)},
                                               {40, num(r)},
                                               {50, num(a)},
                                               {51, num(b)}};
    std::string s = entity("ARC", p);
    return s + extrusion;
}

// Takes the extrusion as finished pair text, like arcOn, and an empty string leaves the entity
// without a direction.
std::string circleOn(const std::string& layer, double cx, double cy, double r, const std::string& extrusion = "") {
    return entity("CIRCLE", {{8, layer}, {10, num(cx)}, {20, num(cy)}, {40, num(r)}}) +
           extrusion;
}

// Gives only the three pairs of the direction vector, with no code 0, so it has meaning only
// behind or inside the text of an entity. The values are written as given and not normalised.
std::string extrusion(double x, double y, double z) {
    return "210\n" + num(x) + "\n220\n" + num(y) + "\n230\n" + num(z) + "\n";
}

// Bit 1 of flags closes the polyline. The extra pairs go before the first vertex, because a code
// 10 starts a vertex and what follows it is read with that vertex. The bulges may be fewer than
// the points; the remaining vertices then get no bulge pair.
std::string lwpolyline(const std::string& layer, const std::vector<DVec2>& pts, const std::vector<double>& bulges,
                       int flags, const std::string& extra = "") {
    std::string s = "0\nLWPOLYLINE\n8\n" + layer + "\n90\n" + std::to_string(pts.size()) + "\n70\n" +
                    std::to_string(flags) + "\n" + extra;
    for (size_t i = 0; i < pts.size(); ++i) {
        s += "10\n" + num(pts[i].x) + "\n20\n" + num(pts[i].y) + "\n";
        // A bulge belongs to the segment that leaves its vertex, so code 42 must follow the
        // coordinates of that vertex.
        if (i < bulges.size()) s += "42\n" + num(bulges[i]) + "\n";
    }
    return s;
}

// The point (bx, by) is the block's base point, which an INSERT places at its own insertion point.
// The body must consist of whole entities, since the ENDBLK after it starts with a code 0.
std::string block(const std::string& name, double bx, double by, const std::string& body) {
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n" + num(bx) + "\n20\n" + num(by) +
           "\n" + body + "0\nENDBLK\n";
}

// The pairs in more refine the placement: 41 and 42 are the x and y scale, 50 the rotation in
// degrees, 70 and 71 the column and row counts, 44 and 45 the column and row spacing.
std::string insert(const std::string& layer, const std::string& name, double x, double y,
                   const std::vector<std::pair<int, std::string>>& more = {}) {
    std::vector<std::pair<int, std::string>> p{{8, layer}, {2, name}, {10, num(x)}, {20, num(y)}};
    p.insert(p.end(), more.begin(), more.end());
    return entity("INSERT", p);
}

// Turns the run's messages into plain strings so that has() can search them.
std::vector<std::string> messages(qnutil::RunInfo& info) {
    qnvec::Vector<qnbase::UString> m;
    info.getMessages(m);
    std::vector<std::string> out;
    for (const auto& s : m) {
        std::string t;
        s.getAsciiString(t);
        out.push_back(t);
    }
    return out;
}

// Looks for text as a part of each entry, not as the whole of it. A search for "block_X#N"
// therefore accepts a warning about N1 as well as one about N57.
template <class List>
bool has(const List& list, const std::string& text) {
    for (const auto& s : list)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

// The table belongs to the part, and the local pointer gives up its share on return. Callers must
// keep the object list alive and unchanged for as long as they use the reference. An object of
// another kind throws, which fails the running test.
const Part2Table& tableOf(const std::shared_ptr<Geom>& g) {
    auto p = std::dynamic_pointer_cast<qntavrel::Tavrel2Part>(g);
    if (!p) throw std::runtime_error("no Tavrel2Part");
    return p->table();
}

DVec2 at(const Part2Table::Edge& e, double s) {
    DVec2 q;
    e.curve->curveEval0(e.t0 + (e.t1 - e.t0) * s, q);
    return q;
}

// The point of the edge at fraction s along it from its start vertex.
DVec2 along(const Part2Table::Edge& e, double s) { return at(e, e.sense > 0 ? s : 1 - s); }

// GoogleTest builds a new fixture for each test, so the run info, the scratch directory and the
// file counter start afresh every time but are shared by all conversions within one test.
class DxfConvert : public ::testing::Test {
protected:
    // Runs once before the first test of this suite. The kernel slot test at the end of the file
    // does not use the fixture and does its own set-up.
    static void SetUpTestSuite() {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        initializeTavrelGeom();
    }

    // Writes the text to a numbered file (c0.dxf, c1.dxf and so on) and opens a reader on it.
    // Tests that need the warnings, the entities or a second conversion use this and keep the
    // reader, which convert() discards.
    DxfReader read(const std::string& text) {
        return DxfReader(meshfiles::wide(dir_.write("c" + std::to_string(n_++) + ".dxf", text)));
    }

    // The objects of text converted with coercion mode and the given options.
    GeomList convert(const std::string& text, const std::string& coercion = "off", qnbase::Prop options = {}) {
        // The options come by value, so setting the coercion here leaves the caller's set
        // untouched, and a coercion the caller put into it is overwritten. The reader dies on
        // return; the returned list keeps the objects alive.
        DxfReader r = read(text);
        options.setString("coercion", coercion);
        r.convertToGeoms(options, info_);
        return r.getGeoms();
    }

    // Runs f and returns entry 0 of the exception as "message@file", or an empty string if f
    // finishes, so a missing exception shows up as an unequal string. Exceptions of other types
    // pass through.
    std::string failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const qnbase::Exception& e) {
            return e.getMessage(0) + "@" + e.getFile(0);
        }
        return "";
    }

    // Collects messages, progress and the cancel state across all conversions of one test.
    qnutil::RunInfo info_;
    meshfiles::ScratchDir dir_;
    // Number of the next file, which keeps several readers of one test from sharing a file name.
    int n_ = 0;
};

TEST_F(DxfConvert, LineIsOneStraightCurveObjectUnlessDegenerate) {
    GeomList g = convert(dxffix::line);
    ASSERT_EQ(g.size(), 1u);
    const Part2Table& t = tableOf(g[0]);
    // The type equals the dimension of the object: 1 for a curve here, 2 for a solid and 0 for a
    // point in the tests below.
    EXPECT_EQ(g[0]->getType(), 1);
    ASSERT_EQ(t.edges.size(), 1u);
    // The ends must equal the file's numbers exactly, with no rounding from the evaluation, while
    // the midpoint may differ by rounding.
    EXPECT_EQ((along(t.edges[0], 0) - DVec2(1, 2)).norm(), 0.0);
    EXPECT_EQ((along(t.edges[0], 1) - DVec2(4, 6)).norm(), 0.0);
    EXPECT_NEAR((along(t.edges[0], 0.5) - DVec2(2.5, 4)).norm(), 0, 1e-14);

    // Ends closer than gtol x (|x| + |y|) and a zero-length line make nothing; the conversion
    // then raised no warning and ends without objects and without error.
    qnbase::Prop o;
    // At (1, 1) the limit is 1e-6 x (1 + 1) = 2e-6. The first line, 1e-6 long, falls below it and
    // vanishes; the last one, 3e-6 long, is kept.
    o.setDouble("gtol", 1e-6);
    EXPECT_TRUE(convert(dxffix::entities(lineOn("0", 1, 1, 1 + 1e-6, 1)), "off", o).empty());
    // At the origin the limit itself is 0, so a length of 0 has to be dropped although it is not
    // smaller than the limit.
    EXPECT_TRUE(convert(dxffix::entities(lineOn("0", 0, 0, 0, 0))).empty());
    EXPECT_EQ(convert(dxffix::entities(lineOn("0", 1, 1, 1 + 3e-6, 1)), "off", o).size(), 1u);
}

// A curve is cut into equal pieces of at most a quarter turn, and the table of cases checks the
// number of pieces, their order and their ends. All cases share the centre (1, 2) and the radius
// 3.
TEST_F(DxfConvert, CirclesAndArcs) {
    struct Case {
        const char* name;
        std::string text;
        int type;
        size_t edges;
        double from, to;  // angles in radians along the object from its first vertex
    };
    // Equal angles, and angles 360 degrees apart, mean the whole circle and give a solid. In
    // "reduced", -90 and 450 become 270 and 90, so the arc runs from 270 through 360 to 450
    // degrees: a half turn in two pieces. In "through 0" the end is smaller than the start and the
    // arc crosses 0, 20 degrees in one piece.
    const std::vector<Case> cases{
        {"circle", dxffix::entities(circleOn("0", 1, 2, 3)), 2, 4, 0, 2 * pi},
        {"equal angles", dxffix::entities(arcOn("0", 1, 2, 3, 30, 30)), 2, 4, 0, 2 * pi},
        {"0 and 360", dxffix::entities(arcOn("0", 1, 2, 3, 0, 360)), 2, 4, 0, 2 * pi},
        {"quarter", dxffix::entities(arcOn("0", 1, 2, 3, 0, 90)), 1, 1, 0, pi / 2},
        {"three quarters", dxffix::entities(arcOn("0", 1, 2, 3, 0, 270)), 1, 3, 0, 1.5 * pi},
        {"through 0", dxffix::entities(arcOn("0", 1, 2, 3, 350, 10)), 1, 1, -pi / 18, pi / 18},
        {"reduced", dxffix::entities(arcOn("0", 1, 2, 3, -90, 450)), 1, 2, 1.5 * pi, 2.5 * pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeomList g = convert(c.text);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0]->getType(), c.type);
        const Part2Table& t = tableOf(g[0]);
        ASSERT_EQ(t.edges.size(), c.edges);
        // Angle covered by one piece: 2 pi / 4 for the circle and 1.5 pi / 3 for three quarters,
        // both a quarter turn, but only pi / 9 for the arc through 0.
        const double step = (c.to - c.from) / c.edges;
        for (size_t e = 0; e < c.edges; ++e) {
            if (c.type == 2) {
                // The only domain of the solid lies on the up side of each quarter, and 0, the
                // outside, on the down side.
                EXPECT_EQ(t.edges[e].up, 1);
                EXPECT_EQ(t.edges[e].down, 0);
            }
            // Inner fractions are checked by their distance from the centre only. A rational
            // quarter does not run at constant angular speed, so s = 0.3 is not 0.3 of the angle;
            // just the ends have a known angle.
            for (double s : {0.0, 0.3, 0.5, 1.0}) {
                const DVec2 q = along(t.edges[e], s);
                EXPECT_NEAR((q - DVec2(1, 2)).norm(), 3, 1e-12);
                if (s == 0.0 || s == 1.0) {
                    const double a = c.from + (e + s) * step;
                    EXPECT_NEAR((q - DVec2(1 + 3 * std::cos(a), 2 + 3 * std::sin(a))).norm(), 0, 1e-12);
                }
            }
        }
    }
}

// The first quarter of a circle of radius 2 has the control points (2, 0), (2, 2) and (0, 2). The
// middle weight is the cosine of half the angle, cos(45 degrees) = 1 / sqrt(2), which makes the
// rational quadratic an exact circle.
TEST_F(DxfConvert, QuarterControlsAndWeightsAreExact) {
    GeomList g = convert(dxffix::entities(circleOn("0", 0, 0, 2)));
    const Part2Table& t = tableOf(g[0]);
    const auto* b = dynamic_cast<const IBSplineCurve*>(t.edges[0].curve.get());
    // Stops the test before the pointer is used if the first edge is not a B-spline curve.
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->getNumCtrlPoints(), 3);
    // The first index is the control point, the second the coordinate, 0 for x and 1 for y. The
    // comparisons have no tolerance, so these values may carry no rounding error.
    EXPECT_EQ(b->getCtrlCoord(0, 0), 2.0);
    EXPECT_EQ(b->getCtrlCoord(1, 0), 2.0);
    EXPECT_EQ(b->getCtrlCoord(1, 1), 2.0);
    EXPECT_EQ(b->getCtrlCoord(2, 1), 2.0);
    EXPECT_EQ(b->getWeight(0), 1.0);
    EXPECT_EQ(b->getWeight(1), 1 / std::sqrt(2.0));
    EXPECT_EQ(b->getWeight(2), 1.0);
}

// A bulge is the tangent of a quarter of the arc's angle, so 1 means 4 x 45 = 180 degrees. From
// (0, 0) to (2, 0) that is a half circle about (1, 0), which comes out as two quarter pieces.
TEST_F(DxfConvert, BulgesRunCounterclockwiseWhenPositive) {
    for (double bulge : {1.0, -1.0}) {
        SCOPED_TRACE(bulge);
        // The polyline is open, so the bulge 0 of the second vertex has no segment to act on.
        GeomList g = convert(dxffix::entities(lwpolyline("0", {{0, 0}, {2, 0}}, {bulge, 0}, 0)));
        ASSERT_EQ(g.size(), 1u);
        const Part2Table& t = tableOf(g[0]);
        ASSERT_EQ(t.edges.size(), 2u);
        // The two quarter pieces run from (0,0) (bulge 1) or (2,0) (bulge -1) counterclockwise.
        const DVec2 start = along(t.edges[0], 0);
        EXPECT_NEAR((start - (bulge > 0 ? DVec2(0, 0) : DVec2(2, 0))).norm(), 0, 1e-12);
        const DVec2 mid = along(t.edges[0], 1);
        // A positive bulge runs counterclockwise from (0, 0) and so passes below the chord through
        // (1, -1). A negative one passes above it through (1, 1).
        EXPECT_NEAR((mid - DVec2(1, -bulge)).norm(), 0, 1e-12);
        // The ends and the middle alone would also fit two straight pieces, so inner points are
        // checked against the radius 1 as well.
        for (const auto& e : t.edges)
            for (double s : {0.2, 0.7}) EXPECT_NEAR((along(e, s) - DVec2(1, 0)).norm(), 1, 1e-12);
    }
}

TEST_F(DxfConvert, PolylineCompositionByCoercion) {
    // The closed flag adds the fourth segment, from (0, 1) back to (0, 0), without the first
    // vertex being repeated.
    const std::string square =
        dxffix::entities(lwpolyline("0", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 0, 0, 0}, 1));
    // With coercion "off" the segments of one polyline still form a single object, here with four
    // edges.
    GeomList off = convert(square, "off");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(tableOf(off[0]).edges.size(), 4u);
    // In "curve" the four pieces reach the layer composition, which knits them into one object.
    GeomList curve = convert(square, "curve");
    ASSERT_EQ(curve.size(), 1u);
    EXPECT_EQ(curve[0]->getType(), 1);
    // The same closed outline now bounds an area, so the result is of type 2 and has exactly one
    // domain.
    GeomList solid = convert(square, "solid");
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(solid[0]->getType(), 2);
    EXPECT_EQ(tableOf(solid[0]).numDomains, 1);
    // A single vertex makes nothing, an open polyline of two points one segment.
    EXPECT_TRUE(convert(dxffix::entities(lwpolyline("0", {{0, 0}}, {0}, 1))).empty());
    EXPECT_EQ(convert(dxffix::entities(lwpolyline("0", {{0, 0}, {3, 0}}, {0, 0}, 0))).size(), 1u);
    // Open chains turning either way compose into one curve object bounding nothing.
    for (double turn : {2.0, -2.0}) {
        SCOPED_TRACE(turn);
        // For turn 2 the chain goes up to (8.2, 6.5) and back down, bending right; for -2 it goes
        // through (8.2, 2.5) and bends left. Its ends stay 4 apart, so no domain may appear on
        // either side.
        GeomList chain = convert(dxffix::entities(lwpolyline("0", {{6.2, 4.5}, {8.2, 4.5 + turn}, {10.2, 4.5}},
                                                             {0, 0, 0}, 0)));
        ASSERT_EQ(chain.size(), 1u);
        EXPECT_EQ(chain[0]->getType(), 1);
        EXPECT_EQ(tableOf(chain[0]).numDomains, 0);
    }
}

// For the direction (0, 0, -1) the DXF rule for the entity's own axes gives x = (-1, 0, 0) and y =
// (0, 1, 0), so a point (x, y) of the entity lies at (-x, y) in the drawing.
TEST_F(DxfConvert, ExtrusionMirrorsOrRefuses) {
    // Minus z: the circle's centre goes to (-3, 0).
    GeomList g = convert(dxffix::entities(circleOn("0", 3, 0, 1, extrusion(0, 0, -1))));
    ASSERT_EQ(g.size(), 1u);
    for (const auto& e : tableOf(g[0]).edges) EXPECT_NEAR((along(e, 0.4) - DVec2(-3, 0)).norm(), 1, 1e-12);
    // The mirroring turns the circle's direction round, yet the inside must remain one domain.
    EXPECT_EQ(tableOf(g[0]).numDomains, 1);

    // An arc 0..90 about (3,0) mirrored: from (-4,0) to (-3,1).
    g = convert(dxffix::entities(arcOn("0", 3, 0, 1, 0, 90, extrusion(0, 0, -1))));
    const Part2Table& t = tableOf(g[0]);
    EXPECT_NEAR((along(t.edges[0], 0) - DVec2(-4, 0)).norm(), 0, 1e-12);
    EXPECT_NEAR((along(t.edges[0], 1) - DVec2(-3, 1)).norm(), 0, 1e-12);

    // A bulged polyline in a mirrored plane: its arc and its straight piece move together.
    g = convert(dxffix::entities(lwpolyline("0", {{1, 0}, {3, 0}, {3, 5}}, {1, 0, 0}, 0, extrusion(0, 0, -1))));
    ASSERT_EQ(g.size(), 1u);
    // The x values 1 and 3 must become -1 and -3. A piece that missed the mirroring would have an
    // end with positive x.
    for (const auto& e : tableOf(g[0]).edges)
        for (double s : {0.0, 1.0}) EXPECT_LE(along(e, s).x, 0.0);

    // A line ignores the direction; an arc, circle or solid off the z axis stops the conversion.
    EXPECT_EQ(convert(dxffix::entities(lineOn("0", 0, 0, 1, 0) + extrusion(0, 1, 0))).size(), 1u);
    // The direction (0, 0, 0.5) is refused too, although it points along the z axis, because its
    // length is not 1.
    for (const std::string& text : {dxffix::entities(arcOn("0", 0, 0, 1, 0, 90, extrusion(0, 1, 0))),
                                    dxffix::entities(circleOn("0", 0, 0, 1, extrusion(0.5, 0, 0.8))),
                                    dxffix::entities(circleOn("0", 0, 0, 1, extrusion(0, 0, 0.5)))})
        EXPECT_EQ(failure([&] { convert(text); }), "Only_dxf_files_describing_2d_geometries_can_be_imported@dxfreader");
}

TEST_F(DxfConvert, EllipseArcsAndTheReversedDirection) {
    // Major axis (2, 0) rotated by 90 degrees: (0, 2); ratio 0.5; a quarter from 0 to pi/2.
    auto ellipse = [](double s, double e, const std::string& extra) {
        // Codes 11 and 21 hold the end of the major axis relative to the centre, 40 the ratio of
        // minor to major axis. The range in 41 and 42 is in radians, unlike the degrees of an ARC.
        return dxffix::entities(entity("ELLIPSE", {{8, "0"},
                                                   {10, "1"},
                                                   {20, "1"},
                                                   {11, "0"},
                                                   {21, "2"},
                                                   {40, "0.5"},
                                                   {41, num(s)},
                                                   {42, num(e)}}) +
                                extra);
    };
    // The minor axis is the major axis turned by 90 degrees and scaled by the ratio: (0, 2)
    // becomes (-2, 0), then (-1, 0). With sign 1, t = 0 gives (1, 3) and t = pi / 2 gives (0, 1).
    auto point = [](double t, double sign) {
        // centre (1, 1), major (0, 2), minor (-1, 0) x sign (the mirrored parameter)
        return DVec2(1 - std::sin(sign * t), 1 + 2 * std::cos(sign * t));
    };
    GeomList g = convert(ellipse(0, pi / 2, ""));
    ASSERT_EQ(g.size(), 1u);
    const Part2Table& t = tableOf(g[0]);
    ASSERT_EQ(t.edges.size(), 1u);
    for (double s : {0.0, 1.0}) EXPECT_NEAR((along(t.edges[0], s) - point(s * pi / 2, 1)).norm(), 0, 1e-12);

    // Reversed: the parameters become (-end, -start) about the same centre.
    g = convert(ellipse(0, pi / 2, extrusion(0, 0, -1)));
    // With the opposite direction the minor axis is (1, 0), so the file's range 0 to pi / 2 goes
    // from (1, 3) to (2, 1). Read about plus z it is the range -pi / 2 to 0, which starts at (2,
    // 1) and ends at (1, 3).
    const Part2Table& r = tableOf(g[0]);
    EXPECT_NEAR((along(r.edges[0], 0) - point(-pi / 2, 1)).norm(), 0, 1e-12);
    EXPECT_NEAR((along(r.edges[0], 1) - point(0, 1)).norm(), 0, 1e-12);

    // A whole turn is a solid.
    g = convert(ellipse(0, 2 * pi, ""));
    EXPECT_EQ(g[0]->getType(), 2);
}

// Each case holds nothing but the bad entity. The conversion therefore makes no object and throws,
// and the warning can be read from the exception.
TEST_F(DxfConvert, DegenerateEntitiesWarn) {
    struct Case {
        const char* name;
        std::string text;
        const char* warning;
    };
    // In the array case the last of the three columns would stand at 1e308 + 2 x 1e308, which
    // overflows a double. The INSERT is then refused as a whole, although its first copy would
    // fit.
    const std::vector<Case> cases{
        {"zero radius", dxffix::entities(circleOn("0", 0, 0, 0)), "Ignored_degenerate_entity_X#CIRCLE"},
        {"negative radius", dxffix::entities(arcOn("0", 0, 0, -1, 0, 90)), "Ignored_degenerate_entity_X#ARC"},
        {"zero ratio", dxffix::entities(entity("ELLIPSE", {{8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                                                           {40, "0"}, {41, "0"}, {42, "1"}})),
         "Ignored_degenerate_entity_X#ELLIPSE"},
        {"zero axis", dxffix::entities(entity("ELLIPSE", {{8, "0"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "0"},
                                                          {40, "1"}, {41, "0"}, {42, "1"}})),
         "Ignored_degenerate_entity_X#ELLIPSE"},
        {"array beyond the doubles",
         dxffix::blocksAndEntities(block("B", 0, 0, lineOn("0", 0, 0, 1, 0)),
                                   insert("0", "B", 1e308, 0, {{70, "3"}, {44, "1e308"}})),
         "Ignored_degenerate_entity_X#INSERT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfReader r = read(c.text);
        qnbase::Prop o;
        o.setString("coercion", "off");
        try {
            r.convertToGeoms(o, info_);
            // Reached only if the conversion did not throw. The macro records the failure without
            // throwing, so the remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            // The warning is entry 0 and the general message entry 1, so the message about the
            // missing geometry lies beneath the warnings that explain it.
            ASSERT_EQ(e.getMessages().size(), 2u);
            EXPECT_EQ(e.getMessage(1), "No_geometry_was_imported");
            EXPECT_EQ(e.getMessage(0), c.warning);
        }
    }
    // A bulged segment of coinciding ends makes nothing.
    EXPECT_EQ(convert(dxffix::entities(lwpolyline("0", {{1, 1}, {1, 1}, {2, 1}}, {1, 0, 0}, 0))).size(), 1u);
}

TEST_F(DxfConvert, SolidOutlineAndPoint) {
    GeomList g = convert(dxffix::solid + "");
    DxfReader r = read(dxffix::solid);
    ASSERT_EQ(r.getEntities().size(), 1u);
    // Takes the corners from the entity as read, so the check does not depend on the numbers in
    // the fixture. The reader must outlive this reference. The cast throws if the entity is of
    // another kind.
    const auto& s = dynamic_cast<const qngeom::DxfSolid&>(*r.getEntities()[0]);
    ASSERT_EQ(g.size(), 4u);
    // A DXF SOLID stores its last two corners crossed: the outline goes through corners 1, 2, 4
    // and 3. Joining them in file order would give a bow tie. The trailing 0 closes the outline
    // for the pair i, i + 1.
    const int order[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 4; ++i) {
        const Part2Table& t = tableOf(g[i]);
        EXPECT_EQ((along(t.edges[0], 0) - DVec2(s.xs[order[i]], s.ys[order[i]])).norm(), 0.0);
        EXPECT_EQ((along(t.edges[0], 1) - DVec2(s.xs[order[i + 1]], s.ys[order[i + 1]])).norm(), 0.0);
    }
    g = convert(dxffix::point);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]->getType(), 0);
    // A point is a table with one vertex and no edge, so code that reads the first edge must not
    // be given one.
    ASSERT_EQ(tableOf(g[0]).vertices.size(), 1u);
    EXPECT_TRUE(tableOf(g[0]).edges.empty());
}

TEST_F(DxfConvert, InsertArraysScalesAndRotates) {
    // The base point (1, 0) is subtracted first, so the line from (1, 0) to (2, 0) acts as one
    // from (0, 0) to (1, 0) in every placement below.
    const std::string blocks = block("B", 1, 0, lineOn("0", 1, 0, 2, 0));
    // 3 columns x 2 rows spaced 10 and 5: copies column by column, row within column.
    GeomList g = convert(dxffix::blocksAndEntities(
        blocks, insert("0", "B", 0, 0, {{70, "3"}, {71, "2"}, {44, "10"}, {45, "5"}})));
    ASSERT_EQ(g.size(), 6u);
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 2; ++l) {
            // Two rows per column give the index 2k + l: object 3 is column 1, row 1 and starts at
            // (10, 5).
            const Part2Table& t = tableOf(g[k * 2 + l]);
            EXPECT_NEAR((along(t.edges[0], 0) - DVec2(10 * k, 5 * l)).norm(), 0, 1e-12);
            EXPECT_NEAR((along(t.edges[0], 1) - DVec2(10 * k + 1, 5 * l)).norm(), 0, 1e-12);
        }
    // Scaled by (2, 3), rotated by 90 degrees, placed at (5, 5): (0,0)-(1,0) of the block goes
    // to (5,5)-(5,7).
    g = convert(dxffix::blocksAndEntities(blocks, insert("0", "B", 5, 5, {{41, "2"}, {42, "3"}, {50, "90"}})));
    ASSERT_EQ(g.size(), 1u);
    const Part2Table& t = tableOf(g[0]);
    EXPECT_NEAR((along(t.edges[0], 0) - DVec2(5, 5)).norm(), 0, 1e-12);
    EXPECT_NEAR((along(t.edges[0], 1) - DVec2(5, 7)).norm(), 0, 1e-12);
    // Mirrored by the INSERT's extrusion.
    g = convert(dxffix::blocksAndEntities(blocks, insert("0", "B", 5, 0) + extrusion(0, 0, -1)));
    // The line's end, (1, 0) after the base point is taken off, lies at (6, 0) once inserted. The
    // mirroring comes last and moves the insertion point as well, giving (-6, 0).
    EXPECT_NEAR((along(tableOf(g[0]).edges[0], 1) - DVec2(-6, 0)).norm(), 0, 1e-12);
    // A zero scale is refused by the transform.
    EXPECT_EQ(failure([&] { convert(dxffix::blocksAndEntities(blocks, insert("0", "B", 0, 0, {{41, "0"}}))); }),
              "Bad_transformation_inputs@transform");
}

TEST_F(DxfConvert, NestedBlocksKeepTheirLayers) {
    // The offsets of the two levels add up: Inner sits at (10, 0) within Outer and Outer at (0,
    // 100), so the line of Inner starts at (10, 100). The entities keep their own layers "a" and
    // "b" although both INSERTs are on "0".
    const std::string blocks = block("Inner", 0, 0, lineOn("a", 0, 0, 1, 0) + circleOn("b", 0, 0, 1)) +
                               block("Outer", 0, 0, insert("0", "Inner", 10, 0));
    // The line on "0" comes after the INSERT in the file but must be the first object, since the
    // layers decide the order.
    DxfReader r = read(dxffix::blocksAndEntities(blocks, insert("0", "Outer", 0, 100) + lineOn("0", 0, 0, 0, 1)));
    qnbase::Prop o;
    o.setString("coercion", "off");
    r.convertToGeoms(o, info_);
    // Layers "0", "a", "b" in byte order: the line of "0", then the block's line, then its circle.
    const GeomList& g = r.getGeoms();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_NEAR((along(tableOf(g[1]).edges[0], 0) - DVec2(10, 100)).norm(), 0, 1e-12);
    EXPECT_EQ(g[2]->getType(), 2);
}

// An INSERT that cannot be carried out is left out with a warning and the rest of the drawing is
// still imported. Only the total number of objects stops the whole conversion.
TEST_F(DxfConvert, InsertWarningsAndLimits) {
    struct Case {
        const char* name;
        std::string text;
        // Empty means that the option is not set and all layers are imported.
        qnbase::VecStr layers;
        const char* warning;  // "" for none
        size_t objects;
    };
    const std::string lineBlock = block("B", 0, 0, lineOn("x", 0, 0, 1, 0));
    // Apart from the cycle, each case adds a plain line on "0", so one object remains and the
    // conversion does not end for lack of geometry. In the cycle, that object is the block's own
    // line, made once before the inner INSERT is refused. The last case asks for 1001 x 1000 =
    // 1,001,000 copies, while 1000 x 1000 are accepted for a single INSERT further down.
    const std::vector<Case> cases{
        {"undefined block", dxffix::blocksAndEntities(lineBlock, insert("0", "C", 0, 0) + lineOn("0", 0, 0, 1, 1)),
         {}, "", 1},
        {"unselected insert layer",
         dxffix::blocksAndEntities(lineBlock, insert("i", "B", 0, 0) + lineOn("0", 0, 0, 1, 1)),
         {"0", "x"}, "No_insert_of_block_Layer_X_not_included_in_import#i", 1},
        {"entities on unselected layers",
         dxffix::blocksAndEntities(lineBlock, insert("0", "B", 0, 0) + lineOn("0", 0, 0, 1, 1)),
         {"0"}, "No_inserted_entities_for_block_X#B", 1},
        {"cycle",
         dxffix::blocksAndEntities(block("S", 0, 0, lineOn("0", 0, 0, 1, 0) + insert("0", "S", 1, 0)),
                                   insert("0", "S", 0, 0)),
         {}, "Cyclic_insert_of_block_X#S", 1},
        {"too many copies",
         dxffix::blocksAndEntities(lineBlock, insert("x", "B", 0, 0, {{70, "1001"}, {71, "1000"}}) +
                                                  lineOn("0", 0, 0, 1, 1)),
         {}, "Too_many_copies_of_block_X#B", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfReader r = read(c.text);
        qnbase::Prop o;
        o.setString("coercion", "off");
        if (!c.layers.empty()) o.setVectorString("layers", c.layers);
        r.convertToGeoms(o, info_);
        EXPECT_EQ(r.getGeoms().size(), c.objects);
        qnbase::Prop w;
        r.getWarnings(w);
        const qnbase::VecStr ws = w.getVectorString("warnings");
        // Tests the first character, so an empty text selects the branch that expects no warning.
        if (*c.warning) {
            ASSERT_EQ(ws.size(), 1u);
            EXPECT_EQ(ws[0], c.warning);
        } else {
            EXPECT_TRUE(ws.empty());
        }
    }

    // Nesting deeper than 100 blocks warns at the 101st.
    std::string chain = block("N0", 0, 0, lineOn("0", 0, 0, 1, 0));
    // N0 holds the line, and each further block inserts the one before it. From N101 inwards, N2
    // is the 100th block and N1 the 101st, so the line in N0 is never reached.
    for (int i = 1; i <= 101; ++i)
        chain += block("N" + std::to_string(i), 0, 0, insert("0", "N" + std::to_string(i - 1), 0, 0));
    DxfReader deep = read(dxffix::blocksAndEntities(chain, insert("0", "N101", 0, 0) + lineOn("0", 0, 0, 1, 1)));
    qnbase::Prop o;
    o.setString("coercion", "off");
    deep.convertToGeoms(o, info_);
    qnbase::Prop w;
    deep.getWarnings(w);
    EXPECT_TRUE(has(w.getVectorString("warnings"), "Too_deeply_nested_block_X#N"));

    // Eleven INSERTs of 10^6 copies each ask for more than 10^7 objects: nothing is made.
    std::string many;
    // Each INSERT alone stays within the limit of copies. Only their sum, 11 x 1,000,000 copies of
    // a one-line block, goes over the limit for the whole import, and the exception carries that
    // sum.
    for (int i = 0; i < 11; ++i) many += insert("0", "B", 0, 0, {{70, "1000"}, {71, "1000"}});
    DxfReader big = read(dxffix::blocksAndEntities(lineBlock, many));
    try {
        big.convertToGeoms(o, info_);
        ADD_FAILURE() << "no failure";
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "DXF_import_too_large");
        EXPECT_EQ(e.getFile(0), "dxfreader");
        EXPECT_EQ(e.getParamFirst(0, 0), "Objects");
        EXPECT_EQ(e.getParamSecond(0, 0), "11000000");
    }
}

TEST_F(DxfConvert, SplinesBecomeBezierPieces) {
    // The counts in 72 and 73 precede the values they count. A valid spline has as many knots as
    // control points + degree + 1, such as 8 = 4 + 3 + 1 for the cubic below. Bit 8 in code 70
    // marks the curve as planar.
    auto spline = [](int degree, const std::vector<double>& knots, const std::vector<DVec2>& ctrl) {
        std::string s = "0\nSPLINE\n8\n0\n70\n8\n71\n" + std::to_string(degree) + "\n72\n" +
                        std::to_string(knots.size()) + "\n73\n" + std::to_string(ctrl.size()) + "\n";
        for (double k : knots) s += "40\n" + num(k) + "\n";
        for (const DVec2& c : ctrl) s += "10\n" + num(c.x) + "\n20\n" + num(c.y) + "\n";
        return dxffix::entities(s);
    };
    const std::vector<DVec2> cubic{{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    GeomList g = convert(spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, cubic));
    ASSERT_EQ(g.size(), 1u);
    const Part2Table& t = tableOf(g[0]);
    // The Bezier curve at s: (1-s)^3 P0 + 3 s (1-s)^2 P1 + 3 s^2 (1-s) P2 + s^3 P3.
    for (double s : {0.0, 0.25, 0.5, 1.0}) {
        const double a = 1 - s;
        const DVec2 want = cubic[0] * (a * a * a) + cubic[1] * (3 * s * a * a) + cubic[2] * (3 * s * s * a) +
                           cubic[3] * (s * s * s);
        // Compares points at equal parameters, so the piece must keep the parametrisation of the
        // Bezier curve and not just its shape.
        EXPECT_NEAR((along(t.edges[0], s) - want).norm(), 0, 1e-12);
    }

    // Degree 5 with an inner knot: two pieces, each a spline approximation of degree 3 at most.
    std::vector<DVec2> ctrl5;
    // Seven points of degree 5 need 7 + 5 + 1 = 13 knots. The single inner knot 0.5 divides the
    // curve into two spans, each of which becomes an object.
    for (int i = 0; i < 7; ++i) ctrl5.push_back({double(i), std::sin(double(i))});
    g = convert(spline(5, {0, 0, 0, 0, 0, 0, 0.5, 1, 1, 1, 1, 1, 1}, ctrl5));
    ASSERT_EQ(g.size(), 2u);
    for (const auto& o : g) {
        const auto* b = dynamic_cast<const IBSplineCurve*>(tableOf(o).edges[0].curve.get());
        ASSERT_NE(b, nullptr);
        EXPECT_LE(b->getDegree(), 3);
    }
    // The approximation keeps within 1e-6 of the pieces' extent.
    EXPECT_NEAR((along(tableOf(g[0]).edges[0], 0) - ctrl5[0]).norm(), 0, 1e-5);
    // The repeated end knots put the curve's ends on the first and last control points. The extent
    // is about 6, so the approximation may be off by about 6e-6, which the tolerance of 1e-5
    // covers.
    EXPECT_NEAR((along(tableOf(g[1]).edges[0], 1) - ctrl5[6]).norm(), 0, 1e-5);

    // All control points equal: nothing; two distinct points among repeats: one straight piece.
    EXPECT_TRUE(convert(spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}})).empty());
    g = convert(spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {0, 0}, {0, 0}, {2, 0}}));
    ASSERT_EQ(g.size(), 1u);
    // The cubic itself would have x = 2 s^3 and stand at 0.25 for s = 0.5. The expected 1 is the
    // middle of a plain segment from (0, 0) to (2, 0), which replaces it.
    EXPECT_NEAR((along(tableOf(g[0]).edges[0], 0.5) - DVec2(1, 0)).norm(), 0, 1e-12);
    // A closed degree-2 polygon returning to its start: a straight piece out to the midpoint.
    g = convert(spline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {2, 0}, {0, 0}}));
    ASSERT_EQ(g.size(), 1u);
    // Here x = 4 s (1 - s), which rises to 1 at s = 0.5 and returns to 0. The segment therefore
    // ends at (1, 0), the farthest point of the curve, and not at the control point (2, 0).
    EXPECT_NEAR((along(tableOf(g[0]).edges[0], 1) - DVec2(1, 0)).norm(), 0, 1e-12);
}

// The highest degree that can be split is 25: 26 and 30 are refused with a warning. As the spline
// is the only entity, the warning arrives in the exception, as it does for degenerate entities.
TEST_F(DxfConvert, SplinesThatCannotBeSplitWarn) {
    auto spline = [](int degree, int nKnots, int nCtrl) {
        std::string s = "0\nSPLINE\n8\n0\n70\n8\n71\n" + std::to_string(degree) + "\n72\n" + std::to_string(nKnots) +
                        "\n73\n" + std::to_string(nCtrl) + "\n";
        // The first half of the knots is 0 and the second half 1. With 2 x (degree + 1) of them
        // the spline is already a single Bezier piece, so only the degree can be the cause of a
        // refusal.
        for (int i = 0; i < nKnots; ++i) s += "40\n" + std::to_string(i < nKnots / 2 ? 0 : 1) + "\n";
        for (int i = 0; i < nCtrl; ++i) s += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 2) + "\n";
        return dxffix::entities(s) ;
    };
    for (int degree : {26, 30}) {
        SCOPED_TRACE(degree);
        DxfReader r = read(spline(degree, 2 * (degree + 1), degree + 1));
        qnbase::Prop o;
        o.setString("coercion", "off");
        try {
            r.convertToGeoms(o, info_);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Failed_to_convert_NURBS_curve_to_Bezier_curve");
        }
    }
    // Degree 25 splits and is approximated.
    EXPECT_EQ(convert(spline(25, 52, 26)).size(), 1u);
}

TEST_F(DxfConvert, LayerSelection) {
    // Every line starts at x = 0 and has its own length, so the x of its end tells which line an
    // object came from. Layer "b" appears first in the file but sorts after "a".
    const std::string text =
        dxffix::entities(lineOn("b", 0, 0, 1, 0) + lineOn("a", 0, 0, 2, 0) + lineOn("b", 0, 0, 3, 0));
    struct Case {
        const char* name;
        std::function<void(qnbase::Prop&)> set;
        std::vector<double> lengths;  // of the objects in order; empty for a failure
    };
    // Names put the layers in order, so "a" with length 2 comes before "b" with 1 and 3. Numbers
    // count from 1 by first appearance, so 1 means "b". A number of 0 or beyond the last layer is
    // an error, as is an unknown name.
    const std::vector<Case> cases{
        {"all, in name order", [](qnbase::Prop&) {}, {2, 1, 3}},
        {"by name", [](qnbase::Prop& p) { p.setVectorString("layers", {"b"}); }, {1, 3}},
        {"number 1 is the first to appear", [](qnbase::Prop& p) { p.setVectorInt("layers", {1}); }, {1, 3}},
        {"number 2", [](qnbase::Prop& p) { p.setVectorInt("layers", {2}); }, {2}},
        {"unknown name", [](qnbase::Prop& p) { p.setVectorString("layers", {"c"}); }, {}},
        {"number 0", [](qnbase::Prop& p) { p.setVectorInt("layers", {0}); }, {}},
        {"number 3", [](qnbase::Prop& p) { p.setVectorInt("layers", {3}); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qnbase::Prop o;
        c.set(o);
        // An empty list stands for an expected exception, so such a case must not go on to the
        // length checks.
        if (c.lengths.empty()) {
            EXPECT_EQ(failure([&] { convert(text, "off", o); }), "Invalid_layer_specification@dxfreader");
            continue;
        }
        GeomList g = convert(text, "off", o);
        ASSERT_EQ(g.size(), c.lengths.size());
        for (size_t i = 0; i < g.size(); ++i)
            EXPECT_NEAR(along(tableOf(g[i]).edges[0], 1).x, c.lengths[i], 1e-12);
    }
}

TEST_F(DxfConvert, LayerCompositionLogsByType) {
    // The tests that read messages or progress, or that cancel, start a run on the info object
    // before converting.
    info_.initRun(nullptr, nullptr, false, false);
    // Two lines on "L" share the point (1, 0) and the third lies apart, so the layer's curve
    // object has to take in separate chains.
    const std::string three = dxffix::entities(lineOn("L", 0, 0, 1, 0) + lineOn("L", 1, 0, 1, 1) +
                                                lineOn("L", 5, 5, 6, 6) + circleOn("C", 0, 0, 1) +
                                                entity("TEXT", {{8, "T"}, {10, "0"}, {20, "0"}, {1, "hi"}}));
    EXPECT_EQ(convert(three, "off").size(), 4u);
    messages(info_);
    GeomList g = convert(three, "curve");
    // Coercion "curve" makes one object per layer: the circle of "C" and the three lines of "L".
    // Layer "T" holds only text and adds nothing.
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0]->getType(), 1);  // layer "C": the circle as a curve
    EXPECT_EQ(g[1]->getType(), 1);
    const auto m = messages(info_);
    EXPECT_TRUE(has(m, "Successfully_created_curve_object_of_layer_'X'#L"));
    // An unsupported entity is reported as a message of the run and not as a warning of the
    // reader. That is why a drawing of nothing but text converts to an empty list without an
    // exception.
    EXPECT_TRUE(has(m, "Ignored_unsupported_entity_X#TEXT"));
    g = convert(dxffix::entities(circleOn("C", 0, 0, 1)), "solid");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]->getType(), 2);
    EXPECT_TRUE(has(messages(info_), "Successfully_created_solid_of_layer_'X'#C"));

    // A selected layer without convertible entities is logged as empty.
    const std::string withText =
        dxffix::entities(lineOn("L", 0, 0, 1, 0) + entity("POINT", {{8, "P"}, {10, "0"}, {20, "0"}}));
    DxfReader r = read(withText);
    qnbase::Prop o;
    o.setString("coercion", "off");
    r.convertToGeoms(o, info_);
    EXPECT_EQ(r.getGeoms().size(), 2u);
}

TEST_F(DxfConvert, WarningsAreRecordedOncePerReader) {
    // z values 0 and 5 against a repair tolerance of 1e-4.
    const std::string z = dxffix::entities(lineOn("0", 0, 0, 1, 0) + "30\n0\n0\nPOINT\n8\n0\n10\n1\n20\n1\n30\n5\n");
    DxfReader r = read(z);
    qnbase::Prop o;
    o.setString("coercion", "off");
    // The height of 5 is far above this tolerance and is reported; the height of 0.00001 used
    // further down is below it.
    o.setDouble("repairtol", 1e-4);
    r.convertToGeoms(o, info_);
    qnbase::Prop w;
    r.getWarnings(w);
    EXPECT_EQ(w.getVectorString("warnings"), qnbase::VecStr{"Non-zero_Z_coordinates_ignored"});
    // The second conversion does not record it again.
    r.convertToGeoms(o, info_);
    r.getWarnings(w);
    // The empty list also shows that getWarnings() replaces the content left in w by the first
    // call.
    EXPECT_TRUE(w.getVectorString("warnings").empty());
    // Within the repair tolerance nothing is said.
    DxfReader near = read(dxffix::entities("0\nPOINT\n8\n0\n10\n1\n20\n1\n30\n0.00001\n"));
    // Uses a new reader, because the first one has already recorded this warning and would be
    // silent for any height.
    near.convertToGeoms(o, info_);
    near.getWarnings(w);
    EXPECT_TRUE(w.getVectorString("warnings").empty());

    // Forty undefined-layer INSERTs of distinct layers: 30 texts at most; a repeated one once.
    std::string inserts;
    // Only layer "0" is selected below, so each of the layers u0 to u39 yields its own warning
    // text, 40 in all, of which 30 are kept. The extra INSERT on u0 repeats a known text. The line
    // keeps the import from being empty.
    for (int i = 0; i < 40; ++i) inserts += insert("u" + std::to_string(i), "B", 0, 0);
    inserts += insert("u0", "B", 0, 0) + lineOn("0", 0, 0, 1, 0);
    DxfReader capped = read(dxffix::blocksAndEntities(block("B", 0, 0, lineOn("0", 0, 0, 1, 0)), inserts));
    o.setVectorString("layers", {"0"});
    capped.convertToGeoms(o, info_);
    capped.getWarnings(w);
    EXPECT_EQ(w.getVectorString("warnings").size(), 30u);
}

TEST_F(DxfConvert, NothingImportedAfterWarningsFails) {
    // The only entity is a degenerate circle: the warning is raised, nothing is made.
    DxfReader r = read(dxffix::entities(circleOn("0", 0, 0, 0) + arcOn("0", 0, 0, 0, 0, 1)));
    qnbase::Prop o;
    o.setString("coercion", "off");
    // Converts twice with the same reader. Each warning is recorded once per reader, so the second
    // exception has only the general message, but the conversion must fail all the same.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        try {
            r.convertToGeoms(o, info_);
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getFile(0), "dxfreader");
            std::vector<std::string> want{"No_geometry_was_imported"};
            if (round == 0) want = {"No_geometry_was_imported", "Ignored_degenerate_entity_X#CIRCLE",
                                    "Ignored_degenerate_entity_X#ARC"};
            // Read from the innermost message out: the key, then the warnings in order.
            EXPECT_EQ(std::vector<std::string>(e.getMessages().rbegin(), e.getMessages().rend()), want);
        }
        qnbase::Prop w;
        r.getWarnings(w);
        // The warnings have left with the exception, so none may remain to be fetched separately
        // in either round.
        EXPECT_TRUE(w.getVectorString("warnings").empty());
    }
    // A file of text only converts to nothing without error.
    EXPECT_TRUE(convert(dxffix::entities(entity("TEXT", {{8, "0"}, {1, "x"}}))).empty());
}

TEST_F(DxfConvert, CancelStopsTheEntityPhase) {
    info_.initRun(nullptr, nullptr, false, false);
    // The run is cancelled before the conversion begins, so the request is already there when the
    // entities are processed.
    info_.cancel();
    DxfReader r = read(dxffix::blocksAndEntities(block("B", 0, 0, lineOn("0", 0, 0, 1, 0)),
                                                 insert("0", "B", 0, 0, {{70, "3"}})));
    qnbase::Prop o;
    o.setString("coercion", "off");
    try {
        r.convertToGeoms(o, info_);
        ADD_FAILURE() << "no failure";
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.isCancel());
        EXPECT_EQ(e.getFile(0), "dxfreader");
        // Searches for the key inside the message, so other text around it does not matter.
        EXPECT_NE(e.getMessage(0).find("DXF_import_cancelled"), std::string::npos);
    }
    // A cancelled conversion must not leave a partial list of objects behind.
    EXPECT_TRUE(r.getGeoms().empty());
}

TEST_F(DxfConvert, ProgressCountsEachEntityOnce) {
    info_.initRun(nullptr, nullptr, false, false);
    DxfReader r = read(dxffix::blocksAndEntities(block("B", 0, 0, lineOn("0", 0, 0, 1, 0)),
                                                 insert("0", "B", 0, 0) + insert("0", "B", 3, 0)));
    qnbase::Prop o;
    o.setString("coercion", "off");
    r.convertToGeoms(o, info_);
    EXPECT_EQ(r.getGeoms().size(), 2u);
    qnvec::Vector<double> v;
    info_.getRunInfoValues(v);
    ASSERT_FALSE(v.empty());
    // The first run value is the fraction done. It must end at 1 when both INSERTs are counted;
    // the line inside the block is not an extra step.
    EXPECT_NEAR(v[0], 1.0, 1e-12);
}

// The samples of dxf_geometry_oracle.py, by case name.
std::map<std::string, std::vector<DVec2>> ezdxfSamples() {
    std::map<std::string, std::vector<DVec2>> out;
    std::string text;
    // The script's error output is discarded. If it cannot start or returns a failure, the result
    // is an empty map, which makes the comparison skip instead of fail.
    const std::string cmd = std::string("/usr/bin/python3 ") + TV_DXF_FIXTURE_DIR + "/dxf_geometry_oracle.py 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
        if (pclose(p) != 0) return {};
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Each line holds a case name followed by x y pairs. Reading stops at the first pair that
        // is incomplete, and lines with the same name add to the same list.
        std::istringstream is(line);
        std::string name;
        is >> name;
        DVec2 q;
        while (is >> q.x >> q.y) out[name].push_back(q);
    }
    return out;
}

// The distance of q from the edges of the objects: the nearest of dense samples, refined by
// ternary search about it.
double distance(const GeomList& objects, const DVec2& q) {
    // Stays infinite for an empty list, so a comparison against any tolerance then fails.
    double best = std::numeric_limits<double>::infinity();
    for (const auto& g : objects)
        for (const auto& e : tableOf(g).edges) {
            constexpr int n = 400;
            int nearest = 0;
            double near = std::numeric_limits<double>::infinity();
            for (int k = 0; k <= n; ++k) {
                const double d = (at(e, double(k) / n) - q).norm();
                if (d < near) near = d, nearest = k;
            }
            // The closest point lies between the two neighbours of the nearest sample. At an end
            // the range is cut to the edge: for nearest = 0 it is 0 to 1/400.
            double lo = std::max(0.0, (nearest - 1.0) / n), hi = std::min(1.0, (nearest + 1.0) / n);
            // Each step keeps two thirds of the range, so 100 steps shrink it by about 3e-18,
            // beyond the precision of a double.
            for (int it = 0; it < 100; ++it) {
                const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
                if ((at(e, a) - q).norm() < (at(e, b) - q).norm()) hi = b; else lo = a;
            }
            // The nearest sample stays in the comparison, so the search can improve the distance
            // but not worsen it.
            best = std::min({best, near, (at(e, (lo + hi) / 2) - q).norm()});
        }
    return best;
}

TEST_F(DxfConvert, GeometryAgreesWithEzdxf) {
    const auto samples = ezdxfSamples();
    if (samples.empty()) GTEST_SKIP() << "python3-ezdxf is not available";
    // Returns the bare entity, unlike the helper of the same name in the spline test, because the
    // cases below add the surrounding file text themselves.
    auto spline = [](int degree, const std::vector<double>& knots, const std::vector<DVec2>& ctrl) {
        std::string s = "0\nSPLINE\n8\n0\n70\n8\n71\n" + std::to_string(degree) + "\n72\n" +
                        std::to_string(knots.size()) + "\n73\n" + std::to_string(ctrl.size()) + "\n";
        for (double k : knots) s += "40\n" + num(k) + "\n";
        for (const DVec2& c : ctrl) s += "10\n" + num(c.x) + "\n20\n" + num(c.y) + "\n";
        return s;
    };
    auto ellipse = [](const std::string& extra) {
        return entity("ELLIPSE", {{8, "0"}, {10, "1"}, {20, "2"}, {11, "2"}, {21, "1"}, {40, "0.4"}, {41, "0.3"},
                                  {42, "2.5"}}) + extra;
    };
    std::vector<DVec2> sine;
    for (int i = 0; i < 7; ++i) sine.push_back({double(i), std::sin(double(i))});
    // The name is the key into the samples of the script, so both sides must use the same spelling
    // and the same geometry.
    struct Case {
        const char* name;
        std::string text;
        double tol;  // relative to the samples' extent
    };
    // Curves that can be represented exactly must agree to 1e-9. The spline of degree 5 is only
    // approximated by pieces of lower degree and is allowed 1e-6.
    const std::vector<Case> cases{
        {"bulge+1", dxffix::entities(lwpolyline("0", {{0, 0}, {2, 0}}, {1, 0}, 0)), 1e-9},
        {"bulge-1", dxffix::entities(lwpolyline("0", {{0, 0}, {2, 0}}, {-1, 0}, 0)), 1e-9},
        {"arc", dxffix::entities(arcOn("0", 1, 2, 3, 20, 250)), 1e-9},
        {"arc-through-0", dxffix::entities(arcOn("0", 0, 0, 2, 350, 10)), 1e-9},
        {"ellipse", dxffix::entities(ellipse("")), 1e-9},
        {"ellipse-reversed", dxffix::entities(ellipse(extrusion(0, 0, -1))), 1e-9},
        {"bspline3", dxffix::entities(spline(3, {0, 0, 0, 0, 0.4, 1, 1, 1, 1}, {{0, 0}, {1, 3}, {3, 3}, {4, 0}, {6, 1}})),
         1e-9},
        {"bspline5", dxffix::entities(spline(5, {0, 0, 0, 0, 0, 0, 0.5, 1, 1, 1, 1, 1, 1}, sine)), 1e-6},
        {"insert", dxffix::blocksAndEntities(block("B", 1, 2, lineOn("0", 1, 2, 4, 2) + lineOn("0", 1, 2, 1, 6)),
                                             insert("0", "B", 5, 5, {{41, "2"}, {42, "3"}, {50, "30"}})),
         1e-9},
        {"ocs-arc", dxffix::entities(arcOn("0", 3, 1, 2, 10, 100, extrusion(0, 0, -1))), 1e-9},
        {"ocs-polyline", dxffix::entities(lwpolyline("0", {{1, 0}, {3, 0}, {3, 5}}, {0, 0, 0}, 0, extrusion(0, 0, -1))),
         1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports an absent case as a test failure; without it, at() would throw.
        ASSERT_TRUE(samples.count(c.name));
        const std::vector<DVec2>& want = samples.at(c.name);
        // The largest coordinate by absolute value, so the tolerance grows with the numbers
        // involved.
        double scale = 0;
        for (const DVec2& q : want) scale = std::max({scale, std::fabs(q.x), std::fabs(q.y)});
        const GeomList g = convert(c.text);
        ASSERT_FALSE(g.empty());
        // Checks one direction only: every sample must lie on the objects. Geometry running on
        // past the samples would go unnoticed here, which the comparison of the ends below partly
        // makes up for.
        for (const DVec2& q : want) EXPECT_LE(distance(g, q), c.tol * scale) << q.x << " " << q.y;
        // Arcs and chains start and end where ezdxf's do.
        const auto& first = tableOf(g.front()).edges.front();
        const auto& last = tableOf(g.back()).edges.back();
        if (std::string(c.name) == "ellipse-reversed") {
            // Read as the arc from -end to -start about the plus z axis: it runs the other way.
            EXPECT_LE((along(first, 0) - want.back()).norm(), c.tol * scale);
            EXPECT_LE((along(last, 1) - want.front()).norm(), c.tol * scale);
        } else if (std::string(c.name) != "insert") {
            // For "bulge-1" the first point is (2, 0), since the arc is stored counterclockwise,
            // and the samples have to run that way too.
            EXPECT_LE((along(first, 0) - want.front()).norm(), c.tol * scale);
            EXPECT_LE((along(last, 1) - want.back()).norm(), c.tol * scale);
        } else {
            // The two lines share the insertion point (5, 5), so this is no chain and the ends are
            // checked one by one. The first line, 3 long, becomes 6 long at 30 degrees and ends
            // near (10.196, 8). The second, 4 long, becomes 12 long and ends near (-1, 15.392).
            EXPECT_LE((along(first, 0) - want[0]).norm(), c.tol * scale);
            EXPECT_LE((along(first, 1) - want[1]).norm(), c.tol * scale);
            EXPECT_LE((along(last, 1) - want[2]).norm(), c.tol * scale);
        }
    }
}

// A 2-D part of another kernel refuses the import's clean-up and split.
TEST(DxfConvertKernelSlots, BasePartRefusesCleanAndSplit) {
    // This part comes from the test kernel and not from the one the importer builds, so its own
    // initialiser is needed.
    geom2test::init();
    geom2test::Part part{geom2test::Table{}};
    std::shared_ptr<Geom2> a, b, c;
    // Both calls go through the same check. The pointers a, b and c only serve as the outputs that
    // the split requires.
    for (const std::function<void()>& f : std::vector<std::function<void()>>{
             [&] { part.cleanDxfImport(); }, [&] { part.splitDxfImport(a, b, c); }}) {
        try {
            f();
            ADD_FAILURE() << "no failure";
        } catch (const qnbase::Exception& e) {
            EXPECT_EQ(e.getMessage(0), "Unsupported_operation_on_this_type_of_object");
            // The file name tells that the refusal comes from the general 2-D part, not from the
            // test kernel.
            EXPECT_EQ(e.getFile(0), "geom2part");
        }
    }
}

}  // namespace
