// Tests of qngeom::DxfReader: pairs and line ends, numbers, sections, the ten entity kinds and
// their required codes, POLYLINE vertices, blocks, layers, moves, and every truncated prefix of
// the hand fixtures against the plain transcription of the rules.
#include "dxfreader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>
#include <locale>
#include <map>
#include <type_traits>

#include "dxffixtures.h"
#include "dxfreaderref.h"
#include "exception.h"
#include "initializegeom.h"
#include "meshfiletestutil.h"
#include "prop.h"
#include "utilserialfactory.h"

namespace {

using qngeom::DxfReader;

// Test fixture helper: it holds the scratch directory and turns a DXF text into either a reader or
// the key and line of its failure. Each test makes its own, so file numbering starts again at
// t0.dxf per object.
class DxfFiles {
public:
    DxfFiles() {
        // A function-local static runs its initializer once per process, so the first DxfFiles
        // made sets up both libraries and later ones do nothing. That holds whichever test runs
        // first, also when a filter picks a single test.
        static const bool initialized = [] {
            qnutil::initializeUtil();
            qngeom::initializeGeom();
            return true;
        }();
        (void)initialized;
    }

    // Writes the text to a file with a number not yet used by this object and opens that file. The
    // reader is returned as a temporary, which C++17 builds in place, so the type needs no copy
    // constructor for this.
    qngeom::DxfReader read(const std::string& text) {
        return qngeom::DxfReader(meshfiles::wide(dir_.write("t" + std::to_string(n_++) + ".dxf", text)));
    }

    // The key of the failure of reading text and its "Line_number" (-1 when none; the key is
    // empty when text reads).
    std::pair<std::string, int> failure(const std::string& text) {
        // The reader built here is dropped at once; the call matters for whether it throws.
        // Exceptions of other types are not caught and make the test fail through gtest.
        try {
            read(text);
        } catch (const qnbase::Exception& e) {
            // Checked on each failure, so every test that expects an error also checks that the
            // reader itself raised it.
            EXPECT_EQ(e.getFile(0), "dxfreader");
            int line = -1;
            // Parameters are searched by name, not by position, and the line stays -1 when the
            // exception has none, as for a file that cannot be opened.
            for (int j = 0; j < e.nParams(0); ++j)
                if (e.getParamFirst(0, j) == "Line_number") line = std::stoi(e.getParamSecond(0, j));
            return {e.getMessage(0), line};
        }
        // An empty key with -1 stands for a successful read, which lets tables of cases hold
        // successes and failures in one column.
        return {"", -1};
    }

private:
    meshfiles::ScratchDir dir_;
    int n_ = 0;
};

std::pair<std::string, int> parseError(int line) { return {"Error_parsing_file", line}; }

// Returns the single entity of r as the wanted kind. The reference points into r, so r must
// outlive it: tests that look at several fields keep the reader in a named variable, while those
// that take one value from a temporary reader do so within the same expression.
template <class Kind>
const Kind& only(const DxfReader& r) {
    // EXPECT does not stop the function, so with no entities the at(0) below throws instead of
    // reading out of range.
    EXPECT_EQ(r.getEntities().size(), 1u);
    const auto* k = dynamic_cast<const Kind*>(r.getEntities().at(0).get());
    // A function that returns a reference cannot use ASSERT, which needs a void return, so a wrong
    // kind ends the test by an exception.
    if (!k) throw std::runtime_error("entity of another kind");
    return *k;
}

// The text of a POINT on layer 0 with x given as its group 10 value.
std::string pointAt(const std::string& x) { return dxffix::entities("0\nPOINT\n8\n0\n10\n" + x + "\n20\n0\n"); }

// With no z value read, the range stays empty: the minimum is plus infinity and the maximum minus
// infinity, so a caller must test for this before using the range.
TEST(DxfReaderPairs, MinimalFileWithAndWithoutLastLineEnd) {
    DxfFiles files;
    for (const std::string& text : {dxffix::minimal, dxffix::minimalNoLastEnd}) {
        const DxfReader r = files.read(text);
        EXPECT_TRUE(r.getEntities().empty());
        EXPECT_TRUE(r.getBlocks().empty());
        EXPECT_EQ(r.getLayerCount(), 0);
        EXPECT_TRUE(r.getUnsupportedTypes().empty());
        EXPECT_TRUE(std::isinf(r.getMinZ()) && r.getMinZ() > 0);
        EXPECT_TRUE(std::isinf(r.getMaxZ()) && r.getMaxZ() < 0);
    }
    EXPECT_EQ(files.failure("0\nSECTION\n2\nENTITIES\n0\nENDSEC"), parseError(6));
}

TEST(DxfReaderPairs, LineEndsBlanksAndMarkers) {
    DxfFiles files;
    // The field what is used in the trace message alone; expected has the form that failure()
    // returns, so {"", -1} means the text must read.
    struct Case {
        const char* what;
        std::string text;
        std::pair<std::string, int> expected;
    };
    const std::string crlf = "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOINT\r\n8\r\nA\r\n10\r\n1\r\n20\r\n2\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
    std::string cr = crlf;
    // Taking out each LF leaves CR as the sole line end, including the last character of the text.
    std::erase(cr, '\n');
    const Case cases[] = {
        {"CR LF", crlf, {"", -1}},
        {"CR alone, also at the very end", cr, {"", -1}},
        {"group codes with leading blanks and tabs", "  0\nSECTION\n\t 2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", {"", -1}},
        {"text after a group code", "0 x\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", {"", -1}},
        {"trailing blank after SECTION", "0\nSECTION \n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", parseError(9)},
        {"section marker in lower case", "0\nsection\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", parseError(9)},
        {"tab inside the marker is dropped", "0\nSEC\tTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", {"", -1}},
        {"no group code", "SECTION\n0\n", parseError(1)},
        {"empty group-code line", "\n0\n", parseError(1)},
        {"group code beyond int", "0\nSECTION\n4294967298\nENTITIES\n", parseError(3)},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), parseError(1)},
        {"empty file", "", parseError(1)},
        {"no EOF pair", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", parseError(7)},
        {"no ENTITIES section", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", parseError(9)},
        {"value line missing", "0\nSECTION\n2\n", parseError(4)},
        {"pairs after EOF are not read", dxffix::minimal + "garbage\n", {"", -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(files.failure(c.text), c.expected);
    }
}

TEST(DxfReaderPairs, CannotOpen) {
    try {
        DxfReader r(u"");
        // Reached if the constructor does not throw; FAIL returns from the test at once.
        FAIL();
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Cannot_open_file");
        EXPECT_EQ(e.getFile(0), "dxfreader");
    }
    try {
        DxfReader r(u"/nonexistent/drawing.dxf");
        FAIL();
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), "Cannot_open_file");
        // The path is given as UTF-16 but must come back in the exception as a narrow string.
        EXPECT_EQ(e.getDetail(0), "/nonexistent/drawing.dxf");
    }
}

TEST(DxfReaderNumbers, DoublesAsClassicStreamExtraction) {
    DxfFiles files;
    // A number is taken from the front of the value and the rest is ignored: "1.5abc" gives 1.5,
    // "1,5" stops at the comma, and "0x1p3" stops at the x and gives 0. Underflow is accepted, so
    // "1e-999" is 0 and the subnormal 1e-310 is kept.
    const std::pair<const char*, double> reads[] = {
        {"1.5", 1.5},   {"+1.5", 1.5},  {".5", 0.5},       {"1.", 1.0},        {"1E+05", 1e5},
        {"1.5abc", 1.5}, {"  -2", -2.0}, {"1e-999", 0.0},   {"1e-310", 1e-310}, {"1,5", 1.0},
        {"0x1p3", 0.0}, {"1..5", 1.0},  {"7 8", 7.0},      {"1e5e", 1e5},
    };
    for (const auto& [text, value] : reads) {
        SCOPED_TRACE(text);
        const DxfReader r = files.read(pointAt(text));
        // The comparison is exact, without tolerance, because the parsed value must be the nearest
        // double, the same one the compiler makes from the literal.
        EXPECT_EQ(only<qngeom::DxfPoint>(r).x, value);
        // The same text goes through the reference, so a rule that reader and reference treat
        // differently shows up here and not first in the truncation test.
        EXPECT_EQ(dxfref::read(pointAt(text)).ok, true);
    }
    // The group-10 value is line 10.
    for (const char* text : {"", "abc", "1.5e", "1e+", "inf", "nan", "1e999", "-", ".", "+-1", "e5"}) {
        SCOPED_TRACE(text);
        // An exponent that is begun but has no digits fails, as in "1.5e", while "1e5e" above
        // reads because its exponent was complete. Overflow fails although underflow does not.
        EXPECT_EQ(files.failure(pointAt(text)), parseError(10));
        EXPECT_EQ(dxfref::read(pointAt(text)).line, 10);
    }
}

TEST(DxfReaderNumbers, IntsAsClassicStreamExtraction) {
    DxfFiles files;
    auto lw = [](const std::string& flags) {
        return dxffix::entities("0\nLWPOLYLINE\n8\n0\n70\n" + flags + "\n10\n0\n20\n0\n");
    };
    // Both ends of the 32-bit int range must read; the failing list below goes one past each end.
    // "1.9" gives 1 because extraction stops at the point, not because of rounding.
    const std::pair<const char*, int> reads[] = {
        {"1.9", 1}, {" +7", 7}, {"-2147483648", -2147483648}, {"2147483647", 2147483647}, {"3x", 3}};
    for (const auto& [text, value] : reads) {
        SCOPED_TRACE(text);
        EXPECT_EQ(only<qngeom::DxfLWPolyLine>(files.read(lw(text))).flags, value);
    }
    for (const char* text : {"", "2147483648", "-2147483649", "99999999999999999999", "x1", "+-1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(files.failure(lw(text)), parseError(10));
    }
}

TEST(DxfReaderNumbers, ProcessLocaleDoesNotMatter) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // setlocale returns a pointer to storage that a later setlocale call may overwrite, so the
    // name is copied before the locale is changed.
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale as it was, so skipping here needs no restoring.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The C locale steers functions such as strtod, the global C++ locale the streams made from
    // now on; both are German here, so either way of parsing would show its dependence. Following
    // that locale would give 1.25 for "1,25" instead of the expected 1.
    const std::locale oldGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
    DxfFiles files;
    const double x = only<qngeom::DxfPoint>(files.read(pointAt("1.25"))).x;
    const double comma = only<qngeom::DxfPoint>(files.read(pointAt("1,25"))).x;
    // The order matters: setting a named global C++ locale also sets the C locale, so the saved C
    // locale has to be put back last. The values were read into variables first, so the checks run
    // under the restored locale.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(x, 1.25);
    EXPECT_EQ(comma, 1.0);
}

TEST(DxfReaderKinds, FieldsOfEachKind) {
    DxfFiles files;
    {
        // The reader is named because e refers to an entity it owns; a temporary would be gone at
        // the end of the line.
        const DxfReader r_e = files.read(dxffix::line);
        const auto& e = only<qngeom::DxfLine>(r_e);
        EXPECT_EQ(e.layer, "0");
        EXPECT_EQ(std::vector<double>({e.startX, e.startY, e.endX, e.endY}), std::vector<double>({1, 2, 4, 6}));
        EXPECT_EQ(std::vector<double>({e.extrusionX, e.extrusionY, e.extrusionZ}), std::vector<double>({0, 0, 1}));
        EXPECT_FALSE(e.counted);
    }
    {
        const DxfReader r_e = files.read(dxffix::arc);
        const auto& e = only<qngeom::DxfArc>(r_e);
        EXPECT_EQ(e.layer, "arcs");
        // An end angle below the start angle is kept as stored: 350 to 10 is a 20 degree arc
        // through 0 and must not be swapped or normalised.
        EXPECT_EQ(std::vector<double>({e.centerX, e.centerY, e.radius, e.startAngle, e.endAngle}),
                  std::vector<double>({1, 2, 3, 350, 10}));
    }
    {
        const DxfReader r_e = files.read(dxffix::circle);
        const auto& e = only<qngeom::DxfCircle>(r_e);
        EXPECT_EQ(std::vector<double>({e.centerX, e.centerY, e.radius}), std::vector<double>({3, 0, 1.5}));
    }
    {
        const DxfReader r_e = files.read(dxffix::ellipse);
        const auto& e = only<qngeom::DxfEllipse>(r_e);
        EXPECT_EQ(std::vector<double>({e.centerX, e.centerY, e.majorX, e.majorY, e.ratio, e.startParam, e.endParam}),
                  std::vector<double>({1, 1, 2, 2, 0.5, 0, 3.141592653589793}));
    }
    {
        const DxfReader r_e = files.read(dxffix::point);
        const auto& e = only<qngeom::DxfPoint>(r_e);
        EXPECT_EQ(e.layer, "points");
        EXPECT_EQ(e.x, -2.5);
        EXPECT_EQ(e.y, 7.25);
    }
    {
        const DxfReader r_e = files.read(dxffix::solid);
        const auto& e = only<qngeom::DxfSolid>(r_e);
        // Corners stay in the order of groups 10 to 13: (0,0), (2,0), (0,1), (2,1). That is a
        // zigzag, not an outline, so code that draws the solid has to exchange the last two.
        EXPECT_EQ(std::vector<double>(e.xs, e.xs + 4), std::vector<double>({0, 2, 0, 2}));
        EXPECT_EQ(std::vector<double>(e.ys, e.ys + 4), std::vector<double>({0, 0, 1, 1}));
    }
    {
        const DxfReader r_e = files.read(dxffix::lwpolyline);
        const auto& e = only<qngeom::DxfLWPolyLine>(r_e);
        EXPECT_EQ(e.xs, std::vector<double>({0, 1, 1}));
        EXPECT_EQ(e.ys, std::vector<double>({0, 0, 1}));
        // Bulges run parallel to xs and ys, with 0 filled in for a vertex that has none, so all
        // three vectors have the same length.
        EXPECT_EQ(e.bulges, std::vector<double>({0, 1, 0}));
        EXPECT_EQ(e.flags, 1);
    }
    {
        const DxfReader r_e = files.read(dxffix::spline);
        const auto& e = only<qngeom::DxfSpline>(r_e);
        EXPECT_EQ(e.degree, 3);
        EXPECT_EQ(e.controlX, std::vector<double>({0, 1, 3, 4}));
        EXPECT_EQ(e.controlY, std::vector<double>({0, 2, 2, 0}));
        // Eight knots fit four control points of degree 3: 4 + 3 + 1.
        EXPECT_EQ(e.knots, std::vector<double>({0, 0, 0, 0, 1, 1, 1, 1}));
        EXPECT_EQ(e.weights, std::vector<double>({1, 1, 1, 1}));
    }
    {
        const DxfReader r_e = files.read(dxffix::extrusion);
        const auto& e = only<qngeom::DxfCircle>(r_e);
        EXPECT_EQ(std::vector<double>({e.extrusionX, e.extrusionY, e.extrusionZ}), std::vector<double>({0, 0, -1}));
    }
    {
        const DxfReader r = files.read(dxffix::entities("0\nINSERT\n8\n0\n2\n  B 1  \n10\n1\n20\n2\n30\nzzz\n"));
        const auto& e = only<qngeom::DxfInsert>(r);
        // Blanks around the name are dropped and the one inside is kept, so "  B 1  " becomes "B
        // 1". The group 30 value "zzz" would be an error on a LINE, but an INSERT passes over it.
        EXPECT_EQ(e.blockName, "B 1");
        // Scale, rotation and spacing are not in the text; these are the values they must have
        // when left out, namely scale 1 and 0 for the others.
        EXPECT_EQ(std::vector<double>({e.x, e.y, e.xScale, e.yScale, e.rotation, e.columnSpacing, e.rowSpacing}),
                  std::vector<double>({1, 2, 1, 1, 0, 0, 0}));
        EXPECT_EQ(e.columnCount, 1);
        EXPECT_EQ(e.rowCount, 1);
        EXPECT_EQ(r.getMaxZ(), -std::numeric_limits<double>::infinity()) << "an INSERT's group 30 is not a z value";
    }
}

TEST(DxfReaderKinds, LastValueOfRepeatedCodeAndLowerCaseTypes) {
    DxfFiles files;
    const DxfReader r = files.read(dxffix::entities("0\nline\n8\nA\n8\nB\n10\n1\n10\n5\n20\n0\n11\n0\n21\n0\n"
                                                   "0\nCiRcLe\n8\nB\n10\n0\n20\n0\n40\n1\n"));
    // ASSERT, not EXPECT, because the lines below index into the vector.
    ASSERT_EQ(r.getEntities().size(), 2u);
    const auto& line = dynamic_cast<const qngeom::DxfLine&>(*r.getEntities()[0]);
    // Group 10 occurs twice, with 1 and then 5, and the later value wins.
    EXPECT_EQ(line.startX, 5);
    EXPECT_EQ(line.layer, "B");
    // Type names match in any case, unlike the SECTION marker, which fails in lower case.
    EXPECT_NE(dynamic_cast<const qngeom::DxfCircle*>(r.getEntities()[1].get()), nullptr);
    EXPECT_EQ(r.getLayerCount(), 2) << "A was named too";
}

// Every required code of every kind left out fails at the value line of the next type name.
TEST(DxfReaderKinds, MissingRequiredCodes) {
    DxfFiles files;
    struct Kind {
        const char* type;
        std::vector<std::pair<int, const char*>> pairs;
    };
    // Each list is the smallest that reads, so leaving out any one pair must fail. The SPLINE has
    // degree 1, two control points and 2 + 1 + 1 = 4 knots; without one knot or one coordinate the
    // counts no longer agree.
    const Kind kinds[] = {
        {"ARC", {{8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"}}},
        {"CIRCLE", {{8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}}},
        {"ELLIPSE", {{8, "0"}, {10, "0"}, {11, "1"}, {20, "0"}, {21, "0"}, {40, "0.5"}, {41, "0"}, {42, "1"}}},
        {"INSERT", {{2, "B"}, {8, "0"}, {10, "0"}, {20, "0"}}},
        {"LINE", {{8, "0"}, {10, "0"}, {11, "1"}, {20, "0"}, {21, "0"}}},
        {"LWPOLYLINE", {{8, "0"}, {10, "0"}, {20, "0"}}},
        {"POINT", {{8, "0"}, {10, "0"}, {20, "0"}}},
        {"SOLID", {{8, "0"}, {10, "0"}, {11, "1"}, {12, "0"}, {13, "1"}, {20, "0"}, {21, "0"}, {22, "1"}, {23, "1"}}},
        {"SPLINE", {{8, "0"}, {71, "1"}, {10, "0"}, {20, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {10, "1"}, {20, "1"}}},
    };
    for (const Kind& k : kinds) {
        // The last round, with skip equal to the number of pairs, leaves nothing out and shows
        // that the full list reads; without it a mistake in the table could pass as an expected
        // failure.
        for (size_t skip = 0; skip <= k.pairs.size(); ++skip) {
            std::string body = std::string("0\n") + k.type + "\n";
            int lines = 6;  // SECTION, ENTITIES, the type
            for (size_t i = 0; i < k.pairs.size(); ++i) {
                if (i == skip) continue;
                body += std::to_string(k.pairs[i].first) + "\n" + k.pairs[i].second + "\n";
                lines += 2;
            }
            SCOPED_TRACE(std::string(k.type) + " without pair " + std::to_string(skip));
            const auto got = files.failure(dxffix::entities(body));
            // A SPLINE may lose one of its four knots or one coordinate of a control point.
            if (skip == k.pairs.size())
                EXPECT_EQ(got.first, "");
            else
                EXPECT_EQ(got, parseError(lines + 2)) << "the ENDSEC value line";
        }
    }
    EXPECT_EQ(files.failure(dxffix::entities("0\nLINE\n0\nPOINT\n8\n0\n10\n0\n20\n0\n")), parseError(8));
}

TEST(DxfReaderKinds, InsertNameAndSplineDegree) {
    DxfFiles files;
    // An empty name fails at its own value line, 10, and not at the end of the entity as a missing
    // name does.
    EXPECT_EQ(files.failure(dxffix::entities("0\nINSERT\n8\n0\n2\n   \n10\n0\n20\n0\n")), parseError(10));
    EXPECT_EQ(files.failure(dxffix::entities("0\nINSERT\n8\n0\n2\n\n10\n0\n20\n0\n")), parseError(10));
    auto spline = [](const std::string& degree, int knots) {
        std::string body = "0\nSPLINE\n8\n0\n71\n" + degree + "\n10\n0\n20\n0\n10\n1\n20\n1\n";
        for (int k = 0; k < knots; ++k) body += "40\n" + std::to_string(k) + "\n";
        return dxffix::entities(body);
    };
    EXPECT_EQ(files.failure(spline("1", 4)).first, "");
    EXPECT_EQ(files.failure(spline("1", 3)), parseError(26));
    EXPECT_EQ(files.failure(spline("1", 5)), parseError(30));
    EXPECT_EQ(files.failure(spline("0", 3)), parseError(26)) << "degree 0 with the matching knot count";
    EXPECT_EQ(files.failure(spline("-1", 1)), parseError(22));
    // With degree -3 the sum 2 - 3 + 1 is 0, which matches the zero knots given, so the count
    // alone would accept it; the degree has to be checked for itself.
    EXPECT_EQ(files.failure(spline("-3", 0)), parseError(20));
    // 2 + 2147483647 + 1 does not fit in a 32-bit int, so the knot count must be compared without
    // overflowing.
    EXPECT_EQ(files.failure(spline("2147483647", 2)), parseError(24));
    EXPECT_EQ(files.failure(spline("1", 4) + "\n").first, "");
    // One weight too few.
    EXPECT_EQ(files.failure(dxffix::entities("0\nSPLINE\n8\n0\n71\n1\n10\n0\n20\n0\n41\n1\n10\n1\n20\n1\n"
                                             "40\n0\n40\n0\n40\n1\n40\n1\n")),
              parseError(30));
}

TEST(DxfReaderPolyline, BulgesAndVertices) {
    DxfFiles files;
    EXPECT_EQ(only<qngeom::DxfLWPolyLine>(files.read(dxffix::bulges)).bulges, std::vector<double>({1, -1}));
    // A bulge before any vertex, and two bulges of one vertex.
    EXPECT_EQ(only<qngeom::DxfLWPolyLine>(
                  files.read(dxffix::entities("0\nLWPOLYLINE\n8\n0\n42\n3\n10\n0\n20\n0\n10\n1\n20\n0\n10\n2\n20\n2\n42\n4\n")))
                  .bulges,
              std::vector<double>({3, 0, 4}));
    EXPECT_EQ(files.failure(dxffix::entities("0\nLWPOLYLINE\n8\n0\n10\n0\n20\n0\n10\n1\n")), parseError(16));
    EXPECT_EQ(files.failure(dxffix::entities("0\nLWPOLYLINE\n8\n0\n")), parseError(10));

    const DxfReader r = files.read(dxffix::polyline);
    const auto& p = only<qngeom::DxfPolyLine>(r);
    EXPECT_EQ(p.xs, std::vector<double>({0, 3, 3}));
    EXPECT_EQ(p.ys, std::vector<double>({0, 0, 2}));
    EXPECT_EQ(p.bulges, std::vector<double>({0, 0.5, 0}));
    EXPECT_EQ(p.flags, 1);
    // VERTEX is not listed, since the polyline takes those records in. SEQEND ends the polyline
    // and is then met as a type of its own that no kind handles.
    EXPECT_EQ(r.getUnsupportedTypes(), std::set<std::string>({"SEQEND"}));

    const DxfReader r_frame = files.read(dxffix::splineFrame);
        const auto& frame = only<qngeom::DxfPolyLine>(r_frame);
    EXPECT_EQ(frame.xs, std::vector<double>({1, 2}));
    EXPECT_EQ(frame.ys, std::vector<double>({1, 1}));
}

TEST(DxfReaderPolyline, MalformedVertices) {
    DxfFiles files;
    const std::string head = "0\nPOLYLINE\n8\n0\n0\nVERTEX\n";  // lines 5 to 10
    struct Case {
        const char* what;
        std::string body;
        std::pair<std::string, int> expected;
    };
    // Counting errors show at the next code 0 pair, a bad number at its own line: the flag "x" is
    // reported at 16, before SEQEND. A repeated x fails here, whereas a LINE takes the last one.
    // In the final case the 10 after LINE must not count for the vertex, or it would be a second
    // x.
    const Case cases[] = {
        {"vertex without coordinates", head + "0\nSEQEND\n", parseError(12)},
        {"vertex without y", head + "10\n1\n0\nSEQEND\n", parseError(14)},
        {"vertex with two x", head + "10\n1\n10\n2\n20\n0\n0\nSEQEND\n", parseError(18)},
        {"vertex with two bulges", head + "10\n1\n20\n0\n42\n1\n42\n1\n0\nSEQEND\n", parseError(20)},
        {"bad vertex flag", head + "10\n1\n20\n0\n70\nx\n0\nSEQEND\n", parseError(16)},
        {"no layer", "0\nPOLYLINE\n70\n0\n0\nSEQEND\n", parseError(10)},
        {"foreign code-0 pair passed over", head + "10\n1\n20\n0\n0\nLINE\n10\n5\n0\nSEQEND\n", {"", -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(files.failure(dxffix::entities(c.body)), c.expected);
    }
    // Without SEQEND the polyline takes in the rest of the file and fails at its end.
    EXPECT_EQ(files.failure(dxffix::entities(head + "10\n1\n20\n0\n")), parseError(19));
}

TEST(DxfReaderBlocks, NamesBasePointsAndEntities) {
    DxfFiles files;
    const DxfReader r = files.read(dxffix::blocks);
    ASSERT_EQ(r.getBlocks().size(), 3u);
    EXPECT_EQ(r.getBlocks()[0].name, "U");
    EXPECT_EQ(r.getBlocks()[0].baseX, 1);
    EXPECT_EQ(r.getBlocks()[0].baseY, 1);
    ASSERT_EQ(r.getBlocks()[0].entities.size(), 2u);
    EXPECT_NE(dynamic_cast<const qngeom::DxfCircle*>(r.getBlocks()[0].entities[1].get()), nullptr);
    EXPECT_EQ(r.getBlocks()[1].name, "NEST");
    EXPECT_EQ(r.getBlocks()[1].entities.size(), 2u);
    EXPECT_EQ(r.getBlocks()[2].name, "SELF");
    ASSERT_EQ(r.getEntities().size(), 5u);
    const auto& array = dynamic_cast<const qngeom::DxfInsert&>(*r.getEntities()[4]);
    // The counts are ints and are cast because a braced list of doubles does not allow narrowing
    // from int variables. The array stays one INSERT record with 3 columns and 2 rows; it is not
    // expanded into six.
    EXPECT_EQ(std::vector<double>({double(array.columnCount), double(array.rowCount), array.columnSpacing,
                                   array.rowSpacing}),
              std::vector<double>({3, 2, 10, 5}));
    const auto& scaled = dynamic_cast<const qngeom::DxfInsert&>(*r.getEntities()[0]);
    EXPECT_EQ(scaled.xScale, 2);
    EXPECT_EQ(scaled.yScale, 3);
    EXPECT_EQ(dynamic_cast<const qngeom::DxfInsert&>(*r.getEntities()[1]).rotation, 90);
}

TEST(DxfReaderBlocks, BlockRules) {
    DxfFiles files;
    const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n";
    struct Case {
        const char* what;
        std::string text;
        std::pair<std::string, int> expected;
    };
    // BLOCKS opens on lines 1 to 4; the first BLOCK pair is lines 5 and 6.
    const Case cases[] = {
        {"entities without base point", dxffix::blocksAndEntities("0\nBLOCK\n2\nB\n" + line + "0\nENDBLK\n", ""),
         parseError(22)},
        {"entities without y of the base point",
         dxffix::blocksAndEntities("0\nBLOCK\n2\nB\n10\n0\n" + line + "0\nENDBLK\n", ""), parseError(24)},
        {"empty block without base point", dxffix::blocksAndEntities("0\nBLOCK\n2\nB\n0\nENDBLK\n", ""), {"", -1}},
        {"bad base point", dxffix::blocksAndEntities("0\nBLOCK\n10\nx\n0\nENDBLK\n", ""), parseError(8)},
        {"pair other than BLOCK", dxffix::blocksAndEntities("8\n0\n", ""), parseError(6)},
        {"pair other than BLOCK after a block",
         dxffix::blocksAndEntities("0\nBLOCK\n0\nENDBLK\n0\nLINE\n", ""), {"", -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(files.failure(c.text), c.expected);
        const dxfref::Result ref = dxfref::read(c.text);
        // Brings the reference's result into the form of failure(), so both are held against the
        // same expected value.
        EXPECT_EQ(ref.ok ? std::make_pair(std::string(), -1) : parseError(ref.line), c.expected);
    }
}

TEST(DxfReaderBlocks, HeaderPairsOnlyFromTheBlockRecord) {
    DxfFiles files;
    // A HATCH inside the block carries groups 2, 10 and 20 of its own; an ENDBLK's pairs and
    // what lies between ENDBLK and the next BLOCK are passed over.
    const DxfReader r = files.read(dxffix::blocksAndEntities(
        "999\nnote\n0\nBLOCK\n2\n  door one \n10\n2\n20\n3\n0\nHATCH\n2\nSOLID\n10\n9\n20\n9\n"
        "0\nPOINT\n8\n0\n10\n1\n20\n1\n2\nX\n0\nENDBLK\n2\nY\n0\nLINE\n"
        "0\nBLOCK\n2\nlast\n10\n0\n20\n0\n0\nPOINT\n8\n0\n10\n1\n20\n1\n",
        "0\nINSERT\n8\n0\n2\ndoor one\n10\n0\n20\n0\n"));
    // The second block has no ENDBLK and is closed by the end of the section. The 999 comment pair
    // ahead of the first BLOCK is allowed, though another pair there is an error, as the test
    // above shows.
    ASSERT_EQ(r.getBlocks().size(), 2u);
    // The block name and the INSERT's reference lose their outer blanks in the same way; otherwise
    // looking up a block by name would miss it.
    EXPECT_EQ(r.getBlocks()[0].name, "door one");
    EXPECT_EQ(r.getBlocks()[0].baseX, 2);
    EXPECT_EQ(r.getBlocks()[0].baseY, 3);
    // The POINT alone: the HATCH is noted as unsupported, and the LINE after ENDBLK belongs to no
    // block.
    EXPECT_EQ(r.getBlocks()[0].entities.size(), 1u);
    EXPECT_EQ(only<qngeom::DxfInsert>(r).blockName, r.getBlocks()[0].name);
    EXPECT_EQ(r.getUnsupportedTypes(), std::set<std::string>({"HATCH"}));
}

TEST(DxfReaderBlocks, BlockCutShortAndSectionsOutOfOrder) {
    DxfFiles files;
    // The last block ends at ENDSEC (a point without base point) and is kept.
    EXPECT_EQ(files.failure("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nPOINT\n8\n0\n10\n1\n20\n1\n0\nENDSEC\n" +
                            dxffix::minimal),
              parseError(18));
    // The same cut, but with no entity in the block, so the missing base point is no error and the
    // block is kept.
    const DxfReader cut =
        files.read("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nENDSEC\n" + dxffix::minimal);
    ASSERT_EQ(cut.getBlocks().size(), 1u);
    EXPECT_EQ(cut.getBlocks()[0].name, "B");
    // BLOCKS after ENTITIES is never read, nor a second ENTITIES section.
    const DxfReader late = files.read("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n"
                                      "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nPOINT\n0\nENDSEC\n0\nEOF\n");
    EXPECT_TRUE(late.getBlocks().empty());
    // The POINT in the second ENTITIES section lacks its required codes, so reading that section
    // would throw and not just add an entity.
    EXPECT_TRUE(late.getEntities().empty());
}

TEST(DxfReaderLayers, FirstAppearanceOrderAndNamesWithHighBytes) {
    DxfFiles files;
    auto point = [](const std::string& layer) { return "0\nPOINT\n8\n" + layer + "\n10\n0\n20\n0\n"; };
    // The literal is split because a hex escape takes all hex digits that follow, and b and e are
    // hex digits.
    const std::string latin1 = "\xDC" "ber";
    const std::string utf8 = "\xC3\x9C" "ber";
    const DxfReader r = files.read(dxffix::blocksAndEntities(
        "0\nBLOCK\n2\nB\n10\n0\n20\n0\n" + point("inner") + "0\nENDBLK\n",
        point("B") + point("A") + point(latin1) + point("B") + point(utf8) + point("\\U+00DCber") + point("ber") +
            point("\x7F" "t\tab\x01")));
    // Nine points carry eight different names, since B comes twice. "inner" is first because the
    // BLOCKS section is read before ENTITIES. Names are compared as bytes: the Latin-1, UTF-8 and
    // \U+ spellings stay three layers, with no decoding.
    EXPECT_EQ(r.getLayerCount(), 8);
    qnbase::Prop p;
    r.getLayers(p);
    ASSERT_TRUE(p.isVectorString("layers"));
    const qnbase::VecStr layers = p.getVectorString("layers");
    EXPECT_EQ(std::vector<std::string>(layers.begin(), layers.end()),
              std::vector<std::string>({"inner", "B", "A", latin1, utf8, "\\U+00DCber", "ber", "tab"}));
    // Other values lose their bytes above 127: a text type name with them reads as its ASCII rest.
    const DxfReader types = files.read(dxffix::entities("0\nPO\xC3\x9CINT\n8\n0\n10\n0\n20\n0\n"));
    // Dropping the two high bytes from the type name leaves POINT. Layer names are the exception,
    // which is why the list above keeps them.
    EXPECT_EQ(types.getEntities().size(), 1u);
}

TEST(DxfReaderLayers, ZRangeAndDrawing) {
    DxfFiles files;
    const DxfReader r = files.read(dxffix::drawing);
    EXPECT_EQ(r.getMinZ(), 2.5);
    EXPECT_EQ(r.getMaxZ(), 2.5);
    EXPECT_EQ(r.getLayerCount(), 2) << "neither the layer table nor the TEXT's layer counts";
    qnbase::Prop p;
    r.getLayers(p);
    const qnbase::VecStr layers = p.getVectorString("layers");
    EXPECT_EQ(std::vector<std::string>(layers.begin(), layers.end()),
              std::vector<std::string>({"doors", "walls"}));
    EXPECT_EQ(r.getEntities().size(), 3u);
    EXPECT_EQ(r.getUnsupportedTypes(), std::set<std::string>({"TEXT"}));
    ASSERT_EQ(r.getBlocks().size(), 1u);
    EXPECT_EQ(r.getBlocks()[0].name, "door");
    EXPECT_EQ(files.failure(dxffix::entities("0\nLINE\n8\n0\n10\n0\n20\n0\n30\nhigh\n11\n1\n21\n0\n")),
              parseError(14));
    EXPECT_EQ(files.failure(dxffix::entities("0\nLINE\n8\n0\n10\n0\n20\n0\n230\n\n11\n1\n21\n0\n")),
              parseError(14));
}

TEST(DxfReaderMove, MovedReaderKeepsRecordsAndOwnsItsEntities) {
    static_assert(!std::is_copy_constructible_v<DxfReader> && !std::is_copy_assignable_v<DxfReader>);
    DxfFiles files;
    DxfReader a = files.read(dxffix::blocks);
    // Each entity points back to its reader, so a move has to redirect these pointers, in the
    // block entities too; left alone they would point to the moved-from a.
    DxfReader b(std::move(a));
    EXPECT_EQ(b.getEntities().size(), 5u);
    EXPECT_EQ(b.getBlocks().size(), 3u);
    for (const auto& e : b.getEntities()) EXPECT_EQ(e->reader, &b);
    for (const auto& e : b.getBlocks()[0].entities) EXPECT_EQ(e->reader, &b);
    DxfReader c = files.read(dxffix::minimal);
    // Move assignment onto a reader that already holds a drawing: the records and the layer count
    // of b must replace those of c, and the pointers must now name c.
    c = std::move(b);
    EXPECT_EQ(c.getLayerCount(), 2);
    for (const auto& e : c.getEntities()) EXPECT_EQ(e->reader, &c);
}

// Every prefix of each fixture fails where the transcription of the rules fails, with the
// same line, or reads the same records.
TEST(DxfReaderTruncated, EveryPrefixOfTheFixtures) {
    const std::pair<const char*, std::string> fixtures[] = {
        {"minimal", dxffix::minimal}, {"line", dxffix::line},         {"arc", dxffix::arc},
        {"ellipse", dxffix::ellipse}, {"solid", dxffix::solid},       {"lwpolyline", dxffix::lwpolyline},
        {"polyline", dxffix::polyline}, {"splineFrame", dxffix::splineFrame}, {"spline", dxffix::spline},
        {"extrusion", dxffix::extrusion}, {"blocks", dxffix::blocks}, {"drawing", dxffix::drawing},
    };
    DxfFiles files;
    for (const auto& [name, text] : fixtures) {
        int legal = 0;
        // The bound is inclusive, so n runs from the empty text to the whole one.
        for (size_t n = 0; n <= text.size(); ++n) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(n));
            const std::string prefix = text.substr(0, n);
            const dxfref::Result ref = dxfref::read(prefix);
            try {
                const DxfReader r = files.read(prefix);
                // Reader and reference must agree on success in both directions; the catch block
                // below checks the other one.
                ASSERT_TRUE(ref.ok) << "reads where the rules fail at line " << ref.line;
                qnbase::Prop p;
                r.getLayers(p);
                const qnbase::VecStr layers = p.getVectorString("layers");
                EXPECT_EQ(std::vector<std::string>(layers.begin(), layers.end()), ref.layers);
                EXPECT_EQ(r.getUnsupportedTypes(), ref.unsupported);
                // The reference counts entities per kind, so the counts are summed before they are
                // compared with the size of the reader's list.
                EXPECT_EQ(r.getEntities().size(), [&] {
                    size_t k = 0;
                    for (const auto& [t, c] : ref.counts) k += c;
                    return k;
                }());
                EXPECT_EQ(r.getBlocks().size(), ref.blocks.size());
                ++legal;
            } catch (const qnbase::Exception& e) {
                ASSERT_FALSE(ref.ok) << e.getMessage(0);
                ASSERT_EQ(e.getMessage(0), "Error_parsing_file");
                // Takes parameter 0 by position, so the line number has to stay the first
                // parameter of the exception.
                EXPECT_EQ(e.getParamSecond(0, 0), std::to_string(ref.line));
            }
        }
        // The whole text, and the text without its last line end.
        EXPECT_EQ(legal, 2) << name;
    }
}

// The files that make_dxf_fixtures.py writes with ezdxf: R12 with the kinds it has, R2000 and
// R2018 with all ten, each with a layer "Über" (byte 0xDC, or UTF-8 in R2018).
TEST(DxfReaderEzdxfFiles, KindsAndLayers) {
    const DxfFiles init;  // registers the option checks the layer list is read through
    const std::string dir = std::string(TV_DXF_FIXTURE_DIR) + "/";
    // For each file, the bytes of the layer name it must contain and the set of entity kinds it
    // must hold.
    const std::map<std::string, std::pair<std::string, std::set<std::string>>> files = {
        {"r12.dxf", {"\xDC" "ber", {"ARC", "CIRCLE", "INSERT", "LINE", "POINT", "POLYLINE", "SOLID"}}},
        {"r2000.dxf",
         {"\xDC" "ber",
          {"ARC", "CIRCLE", "ELLIPSE", "INSERT", "LINE", "LWPOLYLINE", "POINT", "POLYLINE", "SOLID", "SPLINE"}}},
        {"r2018.dxf",
         {"\xC3\x9C" "ber",
          {"ARC", "CIRCLE", "ELLIPSE", "INSERT", "LINE", "LWPOLYLINE", "POINT", "POLYLINE", "SOLID", "SPLINE"}}},
    };
    int found = 0;
    for (const auto& [name, expected] : files) {
        SCOPED_TRACE(name);
        // A file that is not there is passed over, so with some of the three present the test
        // still runs on those.
        if (!std::filesystem::exists(dir + name)) continue;
        ++found;
        const DxfReader r(meshfiles::wide(dir + name));
        const dxfref::Result ref = dxfref::read(meshfiles::readAll(dir + name));
        ASSERT_TRUE(ref.ok);
        std::set<std::string> kinds;
        for (const auto& [t, c] : ref.counts) kinds.insert(t);
        // This checks the file's content through the reference, not the reader. The reader is
        // checked against the reference below, by layers, unsupported types and number of blocks.
        EXPECT_EQ(kinds, expected.second);
        qnbase::Prop p;
        r.getLayers(p);
        const qnbase::VecStr layers = p.getVectorString("layers");
        EXPECT_EQ(std::vector<std::string>(layers.begin(), layers.end()), ref.layers);
        EXPECT_NE(std::find(ref.layers.begin(), ref.layers.end(), expected.first), ref.layers.end());
        EXPECT_EQ(r.getUnsupportedTypes(), ref.unsupported);
        EXPECT_EQ(r.getBlocks().size(), ref.blocks.size());
    }
    // Without any file nothing was compared, so the test reports itself as skipped instead of
    // passed.
    if (found == 0) GTEST_SKIP() << "make_dxf_fixtures.py has not written the files (python3-ezdxf)";
}

}  // namespace
