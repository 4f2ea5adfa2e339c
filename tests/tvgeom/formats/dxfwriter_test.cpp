// Tests of DxfWriter: the empty file against the golden template, extents and handle seed,
// POINT and LWPOLYLINE records and their chaining, the curves' own records checked by ezdxf's
// reader, audit and construction tools and counted by libdxflib, the read-back through
// qngeom::DxfReader, the checks before a file is opened and the half-written file of a
// failing curve.
#include "dxfwriter.h"

#include <gtest/gtest.h>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dxfreader.h"
#include "dxfwriterfixtures.h"
#include "exception.h"
#include "foundation/kerneltestutil.h"
#include "geom2assembly.h"
#include "meshfiletestutil.h"
#include "real/geom2parts.h"
#include "runinfo.h"
#include "tavrel3part.h"

namespace {

using namespace dxfwritertest;
using GeomList = std::vector<std::shared_ptr<Geom>>;

// ezdxf reads the file, audits it and samples each entity of the model space: a LWPOLYLINE
// its points, a POINT its location, an ARC, ELLIPSE or CIRCLE nine points from its start to its
// end counterclockwise, a SPLINE nine points at parameters spread evenly over its knot range.
const char* const c_ezdxfOracle = R"(import sys
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("AUDIT", len(auditor.errors), len(auditor.fixes))
for f in auditor.fixes:
    print("FIX", f.code, f.message.replace(" ", "_"))
for e in doc.modelspace():
    t = e.dxftype()
    flag = 0
    if t == "LWPOLYLINE":
        pts = [(p[0], p[1]) for p in e.get_points("xy")]
        flag = int(e.closed)
    elif t == "POINT":
        pts = [e.dxf.location]
    elif t == "ARC":
        pts = list(e.vertices(e.angles(9)))
    elif t == "CIRCLE":
        pts = list(e.vertices([0, 90, 180, 270]))
    elif t == "ELLIPSE":
        pts = list(e.vertices(e.params(9)))
    elif t == "SPLINE":
        bs = e.construction_tool()
        k = bs.knots()
        a, b = k[bs.degree], k[len(k) - bs.degree - 1]
        pts = [bs.point(a + (b - a) * i / 8) for i in range(9)]
        flag = e.dxf.flags
    else:
        pts = []
    print("E", t, e.dxf.handle, flag, len(pts))
    for p in pts:
        print(repr(float(p[0])), repr(float(p[1])))
)";

// One "E" line of the script with the points that follow it. flag is the closed state of an
// LWPOLYLINE or the flags of a SPLINE and 0 for other types; the handle stays text, so tests
// compare it exactly as the file has it.
struct Entity {
    std::string type;
    std::string handle;
    int flag = 0;
    std::vector<DVec2> points;
};

// ran stays false when Python, ezdxf or the script fails; the other fields then say nothing about
// the file, and errors keeps its impossible count of -1.
struct EzdxfView {
    bool ran = false;
    int errors = -1;
    std::vector<std::string> fixes;
    std::vector<Entity> entities;
};

// Holds the scratch directory of a test and takes a drawing from tables to a file and on to ezdxf.
// The constructor runs init(), so tests that write through this class need not call it themselves.
class DxfOutput {
public:
    DxfOutput() { init(); }

    std::string path(const std::string& name) const { return dir_.path(name); }

    // Repeated calls with the default name replace the same file, so a test has to finish with one
    // drawing before it writes the next or pass a name of its own. The returned path is what the
    // readers below take.
    std::string write(const GeomList& geoms, const std::string& name = "out.dxf") {
        const std::string p = path(name);
        DxfWriter::write(geoms, meshfiles::wide(p));
        return p;
    }
    std::string write(const std::vector<Part2Table>& tables, const std::string& name = "out.dxf") {
        GeomList geoms;
        for (const auto& t : tables)
            geoms.push_back(part(t));
        return write(geoms, name);
    }

    EzdxfView ezdxf(const std::string& file) {
        EzdxfView v;
        // The script goes into the same directory as the drawings, so "oracle.py" is not free as a
        // drawing's name.
        const std::string script = dir_.write("oracle.py", c_ezdxfOracle);
        FILE* p = popen(("/usr/bin/python3 " + script + " " + file + " 2>/dev/null").c_str(), "r");
        if (!p)
            return v;
        std::string text;
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, got);
        // A Python error after some output still leaves ran false, so a half-read drawing does not
        // pass for a complete one.
        if (pclose(p) != 0)
            return v;
        std::istringstream is(text);
        std::string word;
        // Splits the output at white space. This works because the script replaces the blanks in
        // fix messages by underscores, so a message arrives as one word.
        while (is >> word) {
            if (word == "AUDIT") {
                // The number of fixes is read just to get past it; the messages come from the FIX
                // lines.
                int fixes;
                is >> v.errors >> fixes;
                // Set by the AUDIT line alone, so a run without output does not count as a view.
                v.ran = true;
            } else if (word == "FIX") {
                std::string code, message;
                is >> code >> message;
                v.fixes.push_back(message);
            } else if (word == "E") {
                Entity e;
                size_t n;
                is >> e.type >> e.handle >> e.flag >> n;
                // The header's point count tells how many coordinate pairs belong to this entity
                // before the next keyword.
                e.points.resize(n);
                for (auto& q : e.points)
                    is >> q.x >> q.y;
                v.entities.push_back(e);
            }
        }
        return v;
    }

private:
    meshfiles::ScratchDir dir_;
};

// ezdxf's view of file; skips the test when python3-ezdxf is missing. Every file audits without
// error; its only fixes are the owner handles of the template's three OBJECTS entries.
EzdxfView audited(DxfOutput& out, const std::string& file) {
    EzdxfView v = out.ezdxf(file);
    // Returns without an expectation, so a missing ezdxf does not fail the test; the caller looks
    // at ran and decides whether to skip or go on.
    if (!v.ran)
        return v;
    EXPECT_EQ(v.errors, 0);
    EXPECT_EQ(v.fixes, (std::vector<std::string>{"Fixed_invalid_owner_handle_in_DICTIONARY(#1A)",
                                                 "Fixed_invalid_owner_handle_in_DICTIONARY(#1B)",
                                                 "Fixed_invalid_owner_handle_in_MLINESTYLE(#1C)"}));
    return v;
}

// GTEST_SKIP returns from the enclosing function, so the macro belongs directly in a test body.
// Checks that can do without ezdxf go before it; their failures still count when the rest is
// skipped.
#define EZDXF_OR_SKIP(view)                                                                                  \
    if (!(view).ran)                                                                                         \
    GTEST_SKIP() << "/usr/bin/python3 with ezdxf is not available"

// libdxflib's reader, counting what it hands on.
class Counting : public DL_CreationAdapter {
public:
    void addPoint(const DL_PointData&) override { ++counts["POINT"]; }
    void addArc(const DL_ArcData&) override { ++counts["ARC"]; }
    void addCircle(const DL_CircleData&) override { ++counts["CIRCLE"]; }
    void addEllipse(const DL_EllipseData&) override { ++counts["ELLIPSE"]; }
    // libdxflib hands polylines of both the old and the lightweight kind to this callback; the
    // tests here feed it files written by DxfWriter.
    void addPolyline(const DL_PolylineData&) override { ++counts["LWPOLYLINE"]; }
    // Totals over the whole file, not per polyline; one square gives 4.
    void addVertex(const DL_VertexData&) override { ++vertices; }
    void addSpline(const DL_SplineData&) override { ++counts["SPLINE"]; }
    void addControlPoint(const DL_ControlPointData&) override { ++controlPoints; }
    std::map<std::string, int> counts;
    int vertices = 0;
    int controlPoints = 0;
};

Counting dxflibCounts(const std::string& file) {
    Counting c;
    DL_Dxf dxf;
    // A file that cannot be opened fails here without stopping the test, and the caller then sees
    // empty counts.
    EXPECT_TRUE(dxf.in(file, &c));
    return c;
}

std::map<std::string, int> typeCounts(const EzdxfView& v) {
    std::map<std::string, int> m;
    for (const auto& e : v.entities)
        ++m[e.type];
    return m;
}

// A tolerance of 0 asks for exactly equal coordinates.
void expectNear(DVec2 a, DVec2 b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// The edge's curve at n points spread evenly from t0 to t1.
std::vector<DVec2> samples(const GeomCurve2& c, double t0, double t1, int n) {
    // Both ends are included, so n must be at least 2: n = 9 divides the range into 8 steps, and n
    // = 1 would divide by zero.
    std::vector<DVec2> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        c.curveEval0(t0 + (t1 - t0) * i / (n - 1), out[static_cast<size_t>(i)]);
    return out;
}

// The same points in the same order or in reverse.
void expectSameSamples(const std::vector<DVec2>& ours, const std::vector<DVec2>& theirs, double tol) {
    ASSERT_EQ(ours.size(), theirs.size());
    // The first pair of points alone decides the direction. This lets a clockwise edge match a
    // record that runs counterclockwise. Both lists must hold at least one point.
    const bool reversed = std::hypot(ours[0].x - theirs[0].x, ours[0].y - theirs[0].y) > tol;
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(ours[reversed ? ours.size() - 1 - i : i], theirs[i], tol);
    }
}

std::string goldenEmpty() {
    return meshfiles::readAll(std::string(TV_DXF_FIXTURE_DIR) + "/written_empty.dxf");
}

// The text between "  2\nENTITIES\n" and the section's end.
std::string entitiesOf(const std::string& text) {
    const std::string open = "  2\nENTITIES\n";
    // The text must contain the ENTITIES marker. The search for the end starts right behind it, so
    // a section without entities gives an empty string.
    const size_t a = text.find(open) + open.size();
    return text.substr(a, text.find("  0\nENDSEC\n", a) - a);
}

// The value line after the first "  9\n<name>\n<code>\n" (the first pair of a header variable).
std::vector<std::string> headerValues(const std::string& text, const std::string& name, int pairs) {
    // The 5 covers the four characters of "  9" with its line end and the line end after the name:
    // for "$EXTMIN" the values start 5 + 7 = 12 characters after the match.
    std::istringstream is(text.substr(text.find("  9\n" + name + "\n") + 5 + name.size()));
    std::vector<std::string> out;
    std::string code, value;
    // Stops early when the text runs out; the shorter list then fails the comparison in the test.
    for (int i = 0; i < pairs && std::getline(is, code) && std::getline(is, value); ++i)
        out.push_back(value);
    return out;
}

TEST(DxfWriterTemplate, EmptyListWritesTheGoldenFile) {
    DxfOutput out;
    const std::string file = out.write(GeomList{});
    const std::string golden = goldenEmpty();
    // Keeps the test from passing on two empty texts.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(meshfiles::readAll(file), golden);
    // The file uses bare LF line ends, and the golden copy must not pick up CR LF in a checkout.
    EXPECT_EQ(golden.find('\r'), std::string::npos);
    const EzdxfView v = audited(out, file);
    EZDXF_OR_SKIP(v);
    EXPECT_TRUE(v.entities.empty());
}

TEST(DxfWriterTemplate, LocaleDoesNotChangeNumbers) {
    DxfOutput out;
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale() call may overwrite the string that old points
    // to.
    const std::string saved = old ? old : "C";
    // Also finds out whether the locale exists, since the std::locale constructor below throws for
    // an unknown name.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Streams created from here on start with German rules, where a decimal comma or digit
    // grouping would show in the file.
    std::locale::global(std::locale("de_DE.UTF-8"));
    const std::string file = out.write(GeomList{});
    // Both the C++ and the C locale are put back before the comparison, so a failed expectation
    // does not leave them changed for later tests.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(meshfiles::readAll(file), goldenEmpty());
}

TEST(DxfWriterTemplate, ExtentsViewAndHandleSeed) {
    DxfOutput out;
    // Squares at negative coordinates and with a hole: the extents span both; the seed counts
    // 30 + vertices + edges + straight pieces (4 + 4 + 4, then 4 + 5 + 4).
    const std::string file = out.write({negativeSquare(), squareWithHole()});
    audited(out, file);
    const std::string text = meshfiles::readAll(file);
    EXPECT_EQ(headerValues(text, "$EXTMIN", 3), (std::vector<std::string>{"-5", "-4", "0.0"}));
    EXPECT_EQ(headerValues(text, "$EXTMAX", 3), (std::vector<std::string>{"4", "4", "0.0"}));
    EXPECT_EQ(headerValues(text, "$HANDSEED", 1), (std::vector<std::string>{"55"}));
    // The view is centred on the extents: x is (-5 + 4) / 2 = -0.5 and y is (-4 + 4) / 2 = 0.
    EXPECT_NE(text.find(" 12\n-0.5\n 22\n0\n"), std::string::npos);
    // The view height is the y extent, 4 - (-4) = 8.
    EXPECT_NE(text.find(" 40\n8\n 41\n1.0\n"), std::string::npos);

    // With negative coordinates alone, a maximum that started from 0 would show up as 0 instead of
    // -3 and -2.
    const std::string negativeFile = out.write({negativeSquare()}, "neg.dxf");
    audited(out, negativeFile);
    const std::string negative = meshfiles::readAll(negativeFile);
    EXPECT_EQ(headerValues(negative, "$EXTMAX", 2), (std::vector<std::string>{"-3", "-2"}));
    // The centre of this square: (-5 - 3) / 2 = -4 and (-4 - 2) / 2 = -3.
    EXPECT_NE(negative.find(" 12\n-4\n 22\n-3\n"), std::string::npos);
}

TEST(DxfWriterTemplate, ComputedNumbersTakeFifteenDigits) {
    std::ostringstream os;
    // The sum is 0.30000000000000004 as a double; fifteen digits drop the tail and leave 0.3.
    DxfWriter::writeGroup(os, 10, 0.1 + 0.2);
    DxfWriter::writeGroup(os, 20, 1e-20);
    DxfWriter::writeGroup(os, 30, 123456789012345678.0);
    // A group code is padded on the left to three characters, so 5 becomes "  5" while 100 fills
    // the field.
    DxfWriter::writeGroup(os, 5, 30);
    DxfWriter::writeGroup(os, 100, "AcDbEntity");
    // An empty value still takes its own line; without it the next code would be read as the
    // value.
    DxfWriter::writeGroup(os, 1, "");
    EXPECT_EQ(os.str(), " 10\n0.3\n 20\n1e-20\n 30\n1.23456789012346e+17\n  5\n30\n100\nAcDbEntity\n  1\n\n");
}

TEST(DxfWriterTemplate, DoublesAsPrintfPrintsThem) {
    // printf's "%.15g" in the C locale is the reference, over magnitudes from 1e-300 to 1e300,
    // short decimals, integers, the %g switch points and the values that need rounding.
    std::mt19937_64 rnd(87);
    // The engine's seed is a constant, so a failing value comes back on the next run with the same
    // library.
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-300, 300), small(-8, 18);
    // With 15 digits %g changes to an exponent below 1e-4 and from 1e15 up: 0.0001 stays as it is,
    // 0.00001 becomes 1e-05. 1e15 - 0.5 needs 16 digits and rounds up across that switch to 1e+15.
    // The tiny values at the end are subnormal.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  0.0001,
                                  0.00001,
                                  1e14,
                                  1e15,
                                  999999999999999.0,
                                  1e15 - 0.5,
                                  123456.789,
                                  2.5e-5,
                                  6.283185307179586,
                                  1e300,
                                  5e-324,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::min(),
                                  1e-310,
                                  -3e-320};
    for (int i = 0; i < 20000; ++i) {
        values.push_back(mantissa(rnd) * std::pow(10.0, exponent(rnd)));
        // Rounds to four decimals and then shifts the point by -8 to 18 places, which gives
        // numbers with few digits on both sides of the switch to exponents.
        values.push_back(std::round(mantissa(rnd) * 1e4) / 1e4 * std::pow(10.0, small(rnd)));
    }
    for (double v : values) {
        char expected[64];
        // snprintf follows the C locale of the process, so this reference holds while the numeric
        // locale is "C"; a test that changes it must restore it.
        std::snprintf(expected, sizeof expected, "%.15g", v);
        std::ostringstream os;
        DxfWriter::writeGroup(os, 10, v);
        // ASSERT ends the test at the first difference instead of reporting thousands of them.
        ASSERT_EQ(os.str(), std::string(" 10\n") + expected + "\n") << v;
    }
}

TEST(DxfWriterEntities, UnitSquareIsOneClosedPolyline) {
    DxfOutput out;
    const std::string file = out.write({unitSquare()});
    // The four edges take the handles 30 to 33, so the polyline that joins them gets 34. The first
    // point is not repeated at the end; flag 1 closes the outline.
    EXPECT_EQ(entitiesOf(meshfiles::readAll(file)),
              "  0\nLWPOLYLINE\n  5\n34\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n4\n 70\n1\n"
              " 10\n0\n 20\n0\n 10\n1\n 20\n0\n 10\n1\n 20\n1\n 10\n0\n 20\n1\n");
    const EzdxfView v = audited(out, file);
    EZDXF_OR_SKIP(v);
    ASSERT_EQ(v.entities.size(), 1u);
    EXPECT_EQ(v.entities[0].flag, 1);
    EXPECT_EQ(v.entities[0].points.size(), 4u);
}

TEST(DxfWriterEntities, IsolatedVertexIsAPointWithZeroZ) {
    DxfOutput out;
    const std::string file = out.write({isolatedVertex()});
    // The table has just two coordinates; the writer adds the z of 0. Without edges the point gets
    // the first handle, 30.
    EXPECT_EQ(entitiesOf(meshfiles::readAll(file)),
              "  0\nPOINT\n  5\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbPoint\n 10\n2\n 20\n3\n 30\n0\n");
    // Read by libdxflib as well, so the record is still checked by a second program when ezdxf is
    // missing.
    EXPECT_EQ(dxflibCounts(file).counts, (std::map<std::string, int>{{"POINT", 1}}));
    const EzdxfView v = audited(out, file);
    EZDXF_OR_SKIP(v);
    ASSERT_EQ(v.entities.size(), 1u);
    expectNear(v.entities[0].points[0], {2, 3}, 0);
}

// Segments of one geometry in the order given; the polylines expected in order, each its
// points and closed flag.
struct ChainCase {
    const char* name;
    std::vector<std::pair<DVec2, DVec2>> segments;
    std::vector<std::pair<std::vector<DVec2>, int>> polylines;
};

TEST(DxfWriterChaining, Cases) {
    // The next double above 1. With fifteen digits it prints as 1 too, so in the file the two ends
    // look the same and just the number of polylines shows that they were not joined.
    const double nudged = std::nextafter(1.0, 2.0);
    // A chain starts with the first unused segment and grows at its end alone. In the case from
    // the middle outward, (1,0)-(2,0) picks up (3,0), but (0,0)-(1,0) touches the chain's start
    // and becomes a polyline of its own. A chain that returns to its first point is closed and
    // drops the repeated point.
    const std::vector<ChainCase> cases = {
        {"square in order",
         {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 0}}},
         {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1}}},
        {"from the middle outward",
         {{{1, 0}, {2, 0}}, {{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}},
         {{{{1, 0}, {2, 0}, {3, 0}}, 0}, {{{0, 0}, {1, 0}}, 0}}},
        {"a segment met at its end is taken backwards",
         {{{0, 0}, {1, 0}}, {{2, 0}, {1, 0}}},
         {{{{0, 0}, {1, 0}, {2, 0}}, 0}}},
        {"ends differing in the last bit stay apart",
         {{{0, 0}, {1, 0}}, {{nudged, 0}, {2, 0}}},
         {{{{0, 0}, {1, 0}}, 0}, {{{nudged, 0}, {2, 0}}, 0}}},
        {"at a branch the first in point order, equal points in collection order",
         {{{0, 0}, {1, 0}}, {{1, 0}, {1, 5}}, {{1, 0}, {1, -5}}},
         {{{{0, 0}, {1, 0}, {1, 5}}, 0}, {{{1, 0}, {1, -5}}, 0}}},
        {"a closed triangle given backwards and out of order",
         {{{0, 0}, {0, 1}}, {{1, 0}, {0, 0}}, {{0, 1}, {1, 0}}},
         {{{{0, 0}, {0, 1}, {1, 0}}, 1}}},
    };
    DxfOutput out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream expected;
        // Each segment is an edge that uses up a handle, so with four segments the first polyline
        // has 34; further polylines count on from there.
        int handle = 30 + static_cast<int>(c.segments.size());
        for (const auto& [pts, closed] : c.polylines) {
            // The expected text is built with the writer's own number formatting, which has its
            // own tests, so a difference here comes from the chaining, the handles or the fixed
            // lines of the record.
            DxfWriter::writeGroup(expected, 0, "LWPOLYLINE");
            DxfWriter::writeGroup(expected, 5, handle++);
            expected << "100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n";
            DxfWriter::writeGroup(expected, 90, static_cast<int>(pts.size()));
            DxfWriter::writeGroup(expected, 70, closed);
            for (const DVec2& p : pts) {
                DxfWriter::writeGroup(expected, 10, p.x);
                DxfWriter::writeGroup(expected, 20, p.y);
            }
        }
        const std::string file = out.write({segments(c.segments)});
        EXPECT_EQ(entitiesOf(meshfiles::readAll(file)), expected.str());
        audited(out, file);
    }
}

TEST(DxfWriterEntities, HandlesRunAcrossGeometries) {
    // Square with hole: edges 30 to 34 (the circle's CIRCLE is 34), its polyline 35; then the
    // point 36; then the arc's edge 37 with its ARC.
    DxfOutput out;
    const std::string file = out.write({squareWithHole(), isolatedVertex(), arc()});
    const EzdxfView v = audited(out, file);
    // Taken before the skip below, so the counts are checked without ezdxf too.
    const Counting c = dxflibCounts(file);
    EXPECT_EQ(c.counts,
              (std::map<std::string, int>{{"ARC", 1}, {"CIRCLE", 1}, {"LWPOLYLINE", 1}, {"POINT", 1}}));
    // The four corners of the outer square; the hole is a CIRCLE and contributes no vertices.
    EXPECT_EQ(c.vertices, 4);
    EZDXF_OR_SKIP(v);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& e : v.entities)
        seen.emplace_back(e.type, e.handle);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"CIRCLE", "34"}, {"LWPOLYLINE", "35"}, {"POINT", "36"}, {"ARC", "37"}}));
    // The hole has centre (2, 2) and radius 1, sampled at 0, 90, 180 and 270 degrees.
    expectSameSamples({{3, 2}, {2, 3}, {1, 2}, {2, 1}}, v.entities[0].points, 1e-15);
}

// Each curve's records: its entity as ezdxf samples it against the edge's curve over the edge,
// libdxflib's count, and qngeom::DxfReader's fields read back.
TEST(DxfWriterCurves, RecordsMatchTheEdges) {
    struct Case {
        const char* name;
        Part2Table table;
        std::string type;
        // The planar bit is 8 and the rational bit 4, so a spline with weights is expected to have
        // 12 and one without them 8.
        int splineFlags = 0;
    };
    // The cases vary what a record has to normalise: curves that run clockwise, an edge against
    // its curve, ranges that start below 0 or cross an axis, and splines cut inside their knot
    // range. The ellipse with axes (0, 3) and (1, 0) runs clockwise because the second axis lies
    // to the right of the first. The last spline is cut at 1.2 and 2.9, both within the span from
    // 1 to 3.
    const std::vector<Case> cases = {
        {"arc", arc(), "ARC"},
        {"clockwise arc", curveObject(circle(false), 0.5, 2.5), "ARC"},
        {"arc against its edge", curveObject(circle(true), 4.0, 6.0, -1), "ARC"},
        {"ellipse arc", ellipseArc(), "ELLIPSE"},
        {"ellipse arc across the major axis", curveObject(ellipse(), -1.0, 4.0), "ELLIPSE"},
        {"clockwise ellipse",
         curveObject(std::make_shared<qntavrel::TavrelEllipse2>(DVec2(0, 0), DVec2(0, 3), DVec2(1, 0)), 0.2,
                     1.0),
         "ELLIPSE"},
        {"rational spline", rationalSpline(), "SPLINE", 12},
        {"whole rational spline", curveObject(halfCircleSpline(), 0.0, 2.0), "SPLINE", 12},
        {"cubic spline inside one span",
         curveObject(std::make_shared<qntavrel::TavrelBSplineCurve2>(
                         3, qnvec::Vector<double>{0, 0, 0, 0, 1, 3, 3, 3, 3},
                         qnvec::Vector<DVec2>{{0, 0}, {1, 2}, {2, -1}, {3, 3}, {5, 0}},
                         qnvec::Vector<double>{}),
                     1.2, 2.9),
         "SPLINE", 8},
    };
    DxfOutput out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = out.write({c.table});
        EXPECT_EQ(dxflibCounts(file).counts, (std::map<std::string, int>{{c.type, 1}}));
        const auto& e = c.table.edges[0];
        // The project's own reader comes before ezdxf, so the record is read back on machines
        // without Python as well.
        qngeom::DxfReader back(meshfiles::wide(file));
        ASSERT_EQ(back.getEntities().size(), 1u);
        EXPECT_EQ(back.getEntities()[0]->layer, "0");
        const EzdxfView v = audited(out, file);
        // Goes on to the next case instead of skipping, so the checks above still run for the
        // remaining curves.
        if (!v.ran)
            continue;
        ASSERT_EQ(v.entities.size(), 1u);
        EXPECT_EQ(v.entities[0].type, c.type);
        // One edge and nothing before it, so the curve's record has the first handle.
        EXPECT_EQ(v.entities[0].handle, "30");
        if (c.type == "SPLINE") {
            // A cast to a reference throws std::bad_cast when the entity is of another kind, which
            // fails the test.
            const auto& spline = dynamic_cast<const qngeom::DxfSpline&>(*back.getEntities()[0]);
            EXPECT_EQ(v.entities[0].flag, c.splineFlags);
            // The writer cuts the spline to the edge: its knots run from t0 to t1, not over the
            // range of the source curve.
            EXPECT_DOUBLE_EQ(spline.knots.front(), e.t0);
            EXPECT_DOUBLE_EQ(spline.knots.back(), e.t1);
            EXPECT_EQ(spline.knots.size(), spline.controlX.size() + spline.degree + 1);
        }
        // Nine points spread evenly in the parameter on both sides, matching the nine the script
        // takes from these kinds. A spline cut correctly but with a changed parameter speed would
        // fail here.
        expectSameSamples(samples(*e.curve, e.t0, e.t1, 9), v.entities[0].points, 1e-9 * 5);
    }
}

TEST(DxfWriterCurves, RecordsTakeTheHandleAndLayerGivenAndLeaveTheCounter) {
    init();
    const std::vector<std::pair<std::shared_ptr<TavrelCurve2>, std::string>> cases = {
        {circle(true), "ARC\n  5\n77\n100\nAcDbEntity\n  8\nL1\n100\nAcDbCircle\n"},
        {ellipse(), "ELLIPSE\n  5\n77\n100\nAcDbEntity\n  8\nL1\n100\nAcDbEllipse\n"},
        {halfCircleSpline(), "SPLINE\n  5\n77\n100\nAcDbEntity\n  8\nL1\n100\nAcDbSpline\n"},
    };
    for (const auto& [curve, head] : cases) {
        SCOPED_TRACE(head.substr(0, head.find('\n')));
        std::ostringstream os;
        DxfWriter collector;
        int handle = 77;
        curve->exportDxf2D(0.5, 1.5, os, collector, handle, "L1");
        // The 4 is the length of "  0" with its line end, which stands before the type name. The
        // comparison ends with the subclass marker; the geometry behind it is not examined here.
        EXPECT_EQ(os.str().substr(0, 4 + head.size()), "  0\n" + head);
        // The curve uses the handle it is given and leaves counting to its caller; a curve that
        // advanced it too would make the numbers in the file jump.
        EXPECT_EQ(handle, 77);
    }
    // Lines and polylines write nothing themselves.
    std::ostringstream os;
    DxfWriter collector;
    int handle = 77;
    line({0, 0}, {1, 1})->exportDxf2D(0, 1, os, collector, handle, "L1");
    polylineCurve()->exportDxf2D(0, 3, os, collector, handle, "L1");
    EXPECT_EQ(os.str(), "");
    EXPECT_EQ(handle, 77);
}

TEST(DxfWriterCurves, PolylinePiecesJoinIntoOnePolyline) {
    DxfOutput out;
    struct Case {
        const char* name;
        Part2Table table;
        std::vector<DVec2> points;
    };
    // The parameter counts the pieces: 0.5 is the middle of the first and 2.5 the middle of the
    // third, so the corners at 1 and 2 lie between them. From 1.25 to 1.75 no corner is passed and
    // two points remain.
    const std::vector<Case> cases = {
        {"forwards", polyline(), {{0.5, 0}, {1, 0}, {1, 1}, {1.5, 1}}},
        {"against its edge",
         curveObject(polylineCurve(), 0.5, 2.5, -1),
         {{1.5, 1}, {1, 1}, {1, 0}, {0.5, 0}}},
        {"inside one piece", curveObject(polylineCurve(), 1.25, 1.75), {{1, 0.25}, {1, 0.75}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = part(c.table);
        // One for the edge plus one per straight piece. Three pieces have four points, so the
        // count equals the number of points.
        EXPECT_EQ(p->getNumDxfExtraEnt(), static_cast<int>(c.points.size()));
        const std::string file = out.write(GeomList{p});
        audited(out, file);
        qngeom::DxfReader back(meshfiles::wide(file));
        ASSERT_EQ(back.getEntities().size(), 1u);
        const auto& lw = dynamic_cast<const qngeom::DxfLWPolyLine&>(*back.getEntities()[0]);
        ASSERT_EQ(lw.xs.size(), c.points.size());
        // Tolerance 0: these coordinates are exact in binary and must survive the text unchanged.
        for (size_t i = 0; i < c.points.size(); ++i)
            expectNear({lw.xs[i], lw.ys[i]}, c.points[i], 0);
        EXPECT_EQ(lw.flags, 0);
    }
}

TEST(DxfWriterCurves, ClosedPolylineAndTheReaderOfAllKinds) {
    // A closed polyline edge over its period, beside one of every curve kind and a point.
    const auto ring = std::make_shared<qntavrel::TavrelPolyline2>(
        qnvec::Vector<DVec2>{{0, 0}, {2, 0}, {2, 2}, {0, 0}}, qnvec::Vector<double>{0, 1, 2, 3});
    Part2Table closed;
    closed.type = 1;
    closed.vertices = {{{0, 0}}};
    // Starts and ends at vertex 0 and covers the parameters 0 to 3, so the edge is a whole loop
    // with one vertex.
    closed.edges.push_back(edge(ring, 0, 3, 0, 0));
    DxfOutput out;
    const std::string file =
        out.write({closed, arc(), ellipseArc(), rationalSpline(), isolatedVertex(), squareWithHole()});
    const Counting c = dxflibCounts(file);
    EXPECT_EQ(
        c.counts,
        (std::map<std::string, int>{
            {"ARC", 1}, {"CIRCLE", 1}, {"ELLIPSE", 1}, {"LWPOLYLINE", 2}, {"POINT", 1}, {"SPLINE", 1}}));
    qngeom::DxfReader back(meshfiles::wide(file));
    // Six geometries give seven entities, because the square with the hole writes a CIRCLE and an
    // LWPOLYLINE. They follow the order of the list, which the fixed indices below rely on.
    ASSERT_EQ(back.getEntities().size(), 7u);
    const auto& lw = dynamic_cast<const qngeom::DxfLWPolyLine&>(*back.getEntities()[0]);
    EXPECT_EQ(lw.flags, 1);
    // The ring's last point equals its first and is left out; the closed flag stands for the last
    // side.
    EXPECT_EQ(lw.xs, (std::vector<double>{0, 2, 2}));
    const auto& a = dynamic_cast<const qngeom::DxfArc&>(*back.getEntities()[1]);
    EXPECT_NEAR(a.startAngle, 30, 1e-12);
    EXPECT_NEAR(a.endAngle, 120, 1e-12);
    EXPECT_EQ(a.radius, 3);
    const auto& el = dynamic_cast<const qngeom::DxfEllipse&>(*back.getEntities()[2]);
    // DXF gives the minor axis as a fraction of the major one, so the longer axis has to be
    // written as the major axis.
    EXPECT_LE(el.ratio, 1.0);
    const auto& sp = dynamic_cast<const qngeom::DxfSpline&>(*back.getEntities()[3]);
    EXPECT_EQ(sp.degree, 2);
    const auto& pt = dynamic_cast<const qngeom::DxfPoint&>(*back.getEntities()[4]);
    EXPECT_EQ(pt.x, 2);
    // The cast itself is the check: an entity of another kind throws. It shows that the circle
    // comes before the outline it was written with.
    dynamic_cast<const qngeom::DxfCircle&>(*back.getEntities()[5]);
    dynamic_cast<const qngeom::DxfLWPolyLine&>(*back.getEntities()[6]);
    const EzdxfView v = audited(out, file);
    EZDXF_OR_SKIP(v);
    EXPECT_EQ(
        typeCounts(v),
        (std::map<std::string, int>{
            {"ARC", 1}, {"CIRCLE", 1}, {"ELLIPSE", 1}, {"LWPOLYLINE", 2}, {"POINT", 1}, {"SPLINE", 1}}));
}

// A key "key@file" for each refused list; the file already on disk stays untouched.
TEST(DxfWriterFailures, RefusedListsWriteNothing) {
    init();
    auto withoutCurve = unitSquare();
    withoutCurve.edges[2].curve = nullptr;
    auto foreignCurve = unitSquare();
    // The shape is an ordinary straight line, so the refusal depends on the class of the curve and
    // not on its geometry.
    foreignCurve.edges[1].curve = std::make_shared<kerneltest::FuncCurve2>(
        kerneltest::straight<kerneltest::FuncCurve2>(DVec2(1, 0), DVec2(0, 1), 0, 1));
    // Where a valid square stands first, the writer has to look through the whole list before it
    // opens the file; finding the bad entry while writing would be too late.
    const std::vector<std::pair<std::string, GeomList>> cases = {
        {"Internal_geometry_error@dxfwriter", {part(unitSquare()), nullptr}},
        {"Only_2D_geometries_can_be_exported_as_DXF_files@dxfwriter",
         {part(unitSquare()), std::make_shared<qntavrel::Tavrel3Part>()}},
        {"Internal_geometry_error@geom2part", {part(unitSquare()), std::make_shared<Geom2Assembly>()}},
        {"Internal_geometry_error@dxfwriter", {part(withoutCurve)}},
        {"Unsupported_operation_on_this_type_of_manifold@dxfwriter", {part(foreignCurve)}},
    };
    DxfOutput out;
    const std::string file = out.path("kept.dxf");
    for (const auto& [key, geoms] : cases) {
        SCOPED_TRACE(key);
        // Written afresh for each case; the temporary stream closes at the end of the statement,
        // before the writer is called.
        std::ofstream(file) << "kept";
        EXPECT_EQ(kerneltest::keyOf([&] { DxfWriter::write(geoms, meshfiles::wide(file)); }), key);
        // Opening the file for writing would already have emptied it, so the old text proves that
        // the refusal came first.
        EXPECT_EQ(meshfiles::readAll(file), "kept");
    }
    EXPECT_EQ(kerneltest::detailOf([&] { DxfWriter::write({part(withoutCurve)}, meshfiles::wide(file)); }),
              "Edge without curve");
    // The null entry is at index 0, and the detail text has to contain that digit.
    EXPECT_NE(kerneltest::detailOf([&] { DxfWriter::write({nullptr}, meshfiles::wide(file)); }).find("0"),
              std::string::npos);
}

TEST(DxfWriterFailures, FileThatCannotBeCreated) {
    DxfOutput out;
    const std::string file = out.path("no/such/dir/x.dxf");
    // An empty list is valid, so the missing directory is the sole cause. The path follows "X#" as
    // the argument of the message key.
    EXPECT_EQ(kerneltest::keyOf([&] { DxfWriter::write({}, meshfiles::wide(file)); }),
              "Cannot_create_DXF_file_X#" + file + "@dxfwriter");
}

TEST(DxfWriterFailures, CurveWithoutExportLeavesTheFileWrittenSoFar) {
    // Begins with the isolated vertex, then adds two more vertices and an edge between them, so
    // there is a point to write before the curve that fails.
    Part2Table t = isolatedVertex();
    t.type = -1;
    t.vertices.push_back({{0, 0}});
    t.vertices.push_back({{1, 0}});
    t.edges.push_back(edge(std::make_shared<PlainCurve2>(), 0, 1, 1, 2));
    DxfOutput out;
    const std::string file = out.path("half.dxf");
    // The key names tavrelcurve2 and not dxfwriter: this curve passes the checks made in advance
    // and throws when asked to export itself, with the file already open.
    EXPECT_EQ(kerneltest::keyOf([&] { DxfWriter::write({part(t)}, meshfiles::wide(file)); }),
              "Unsupported_operation_on_this_type_of_manifold@tavrelcurve2");
    const std::string text = meshfiles::readAll(file);
    // The point, with handle 30, was written before the curve threw.
    EXPECT_NE(text.find("  2\nENTITIES\n  0\nPOINT\n  5\n30\n"), std::string::npos);
    // The closing EOF is missing, which marks the file as incomplete.
    EXPECT_EQ(text.find("EOF"), std::string::npos);
}

TEST(DxfWriterCounts, EdgesAndStraightPieces) {
    init();
    // The general 2D part does not support the count; the parts made by the fixtures do.
    EXPECT_EQ(kerneltest::keyOf([] { geom2test::part(geom2test::square())->getNumDxfExtraEnt(); }),
              "Unsupported_operation_on_this_type_of_object@geom2part");
    // Four edges and four straight pieces. The hole below adds an edge but no piece, giving 5 + 4
    // = 9; an arc is one edge, and a lone vertex counts nothing.
    EXPECT_EQ(part(unitSquare())->getNumDxfExtraEnt(), 8);
    EXPECT_EQ(part(squareWithHole())->getNumDxfExtraEnt(), 9);
    EXPECT_EQ(part(arc())->getNumDxfExtraEnt(), 1);
    EXPECT_EQ(part(isolatedVertex())->getNumDxfExtraEnt(), 0);
}

} // namespace

namespace {

// The point of edge e of a table at fraction s along it from its start vertex.
DVec2 alongEdge(const Part2Table::Edge& e, double s) {
    DVec2 q;
    // For an edge against its curve the fraction is mirrored: s = 0 then gives t1, where the edge
    // starts.
    const double f = e.sense > 0 ? s : 1 - s;
    e.curve->curveEval0(e.t0 + (e.t1 - e.t0) * f, q);
    return q;
}

}  // namespace

// Written, read back and converted without coercion, every fixture comes back: each sample of a
// source edge lies on an edge of the converted objects within 1e-9 of the scale.
TEST(DxfWriterRoundTrip, ConvertedEdgesRunThroughTheSourceEdges) {
    struct Case {
        const char* name;
        Part2Table table;
    };
    const std::vector<Case> cases = {{"unit square", unitSquare()},    {"square with hole", squareWithHole()},
                                     {"negative square", negativeSquare()}, {"arc", arc()},
                                     {"ellipse arc", ellipseArc()},   {"rational spline", rationalSpline()},
                                     {"polyline", polyline()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfOutput out;
        // A fresh directory per case and one geometry per file, so a match cannot come from
        // another fixture's edges.
        const std::string file = out.write(std::vector<Part2Table>{c.table}, "roundtrip.dxf");
        qngeom::DxfReader back(meshfiles::wide(file));
        qnbase::Prop options;
        options.setString("coercion", "off");
        qnutil::RunInfo info;
        back.convertToGeoms(options, info);
        std::vector<std::shared_ptr<Geom2>> converted;
        for (const auto& g : back.getGeoms())
            if (auto g2 = std::dynamic_pointer_cast<Geom2>(g)) converted.push_back(g2);
        ASSERT_FALSE(converted.empty());
        double scale = 1;
        // At least 1, else the largest vertex coordinate: the negative square reaches -5, so its
        // samples may be 5e-9 off.
        for (const auto& v : c.table.vertices) scale = std::max({scale, std::abs(v.point[0]), std::abs(v.point[1])});
        for (std::size_t e = 0; e < c.table.edges.size(); ++e)
            for (int k = 0; k <= 16; ++k) {
                // Seventeen samples, with both end vertices at k = 0 and k = 16.
                const DVec2 p = alongEdge(c.table.edges[e], k / 16.0);
                // Starts at infinity, so converted objects without edges fail instead of passing.
                double best = std::numeric_limits<double>::infinity();
                for (const auto& g : converted)
                    for (int j = 0; j < g->getNumEdg(); ++j) {
                        double t = 0, d = 0;
                        // Projects one point and returns its distance in d. Taking the minimum
                        // over the edges of all converted objects makes the test independent of
                        // their order, direction and division. It checks one way: extra converted
                        // edges would go unnoticed.
                        g->edgeProject(j, 1, &p, &t, &d);
                        best = std::min(best, d);
                    }
                EXPECT_LT(best, 1e-9 * scale) << "edge " << e << " sample " << k;
            }
    }
}
