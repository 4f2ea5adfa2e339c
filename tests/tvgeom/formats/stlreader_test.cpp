// Tests of qngeom::StlReader: the ASCII and binary forms, welding, snapping, repair and the
// conversions, on hand-written files and on the STL files of Debian's test-model packages.
#include "stlreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "catchexception.h"
#include "geom3.h"
#include "meshfiletestutil.h"
#include "meshimporttables.h"
#include "prop.h"
#include "runinfo.h"
#include "runtestutil.h"
#include "stlasciiref.h"
#include "tvtavrelgeom.h"

namespace {

using meshfiles::Facet;
using meshfiles::ScratchDir;
using meshfiles::wide;
using qngeom::StlReader;

// Writes small STL files to a scratch folder, reads them with StlReader and checks points,
// triangles, labels and error keys. The constructor gives raw corners, three points per facet;
// meshData or convertToMeshData then welds the reader's own arrays in place, so the same getters
// answer differently before and after. ASCII texts are also compared with the stlref parser, the
// triangle repair is driven directly through Repair, and the last tests use files of installed
// Debian packages and skip when these are absent.
std::string key(const qnbase::Exception& e) { return e.empty() ? "" : e.getMessage(0); }
std::string detail(const qnbase::Exception& e) { return e.empty() ? "" : e.getDetail(0); }

// The constructor alone does the parsing, so its exception tells how the file was received; a file
// that reads gives an empty key.
std::string readKey(const std::string& path) {
    return key(catchException([&] { StlReader r(wide(path)); }));
}

std::vector<std::string> labels(const StlReader& r) {
    std::vector<std::string> l;
    r.getSelectionLabels(l);
    return l;
}

// Welds with the default tolerances into mesh data; the points come back.
Array<double, 2> meshData(StlReader& r, qnbase::Prop opts = qnbase::Prop()) {
    // r itself is changed: afterwards its points, triangles and labels are those of the welded
    // mesh. The options come by value, so the caller's list stays as it was.
    meshtables::initialize();
    qnbase::Prop result;
    runtest::ActiveRun run;
    Array<double, 2> pts;
    r.convertToMeshData(opts, result, run.info, pts);
    return pts;
}

// Every undirected edge of the triangles with its uses in each direction.
std::map<std::pair<int, int>, std::pair<int, int>> edgeUses(const std::vector<StlReader::Tri>& tris) {
    // The key is the smaller index, then the larger; first counts runs from small to large, second
    // the opposite. Triangle (0, 2, 3) adds to first for 0-2 and 2-3, and to second for 0-3, which
    // it runs from 3 to 0.
    std::map<std::pair<int, int>, std::pair<int, int>> uses;
    for (const auto& t : tris)
        for (int i = 0; i < 3; ++i) {
            const int a = t.v[i];
            const int b = t.v[(i + 1) % 3];
            auto& u = uses[{std::min(a, b), std::max(a, b)}];
            (a < b ? u.first : u.second)++;
        }
    return uses;
}

// Two neighbours of equal orientation run their common edge in opposite directions, so a closed
// mesh shows 1 and 1 everywhere. A border edge gives 1 and 0, a flipped neighbour 2 and 0. An
// empty list passes as well, which is why a count is checked beside it where that matters.
bool closedAndOriented(const std::vector<StlReader::Tri>& tris) {
    for (const auto& [e, u] : edgeUses(tris))
        if (u.first != 1 || u.second != 1) return false;
    return true;
}

TEST(StlReader, BinaryCubeWeldsToEightPointsAndTwelveTriangles) {
    meshtables::initialize();
    ScratchDir dir;
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // Trailing bytes after the records are allowed.
        StlReader r(wide(dir.write("cube.stl", meshfiles::binaryStl(meshfiles::cube(2, -1), big) + "tail")));
        // Before the weld the 12 facets have their own corners, 12 * 3 = 36, though the cube has
        // 8.
        EXPECT_EQ(r.getPoints().size(), 36u);
        EXPECT_EQ(labels(r), std::vector<std::string>{"unnamed"});
        const Array<double, 2> pts = meshData(r);
        EXPECT_EQ(pts.extent(1), 8u);
        EXPECT_EQ(r.getTriangles().size(), 12u);
        EXPECT_TRUE(closedAndOriented(r.getTriangles()));
        EXPECT_EQ(r.getDomTri().size(), 12u);
    }
}

TEST(StlReader, BinaryCountsAreCheckedAgainstTheFileSize) {
    ScratchDir dir;
    const std::string good = meshfiles::binaryStl(meshfiles::cube());
    // The whole file has 84 + 12 * 50 = 684 bytes. Steps of one byte go through the header, the
    // count and the first two records; beyond byte 200 steps of 37 cut the records at changing
    // places.
    for (size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 37)) {
        SCOPED_TRACE(n);
        EXPECT_EQ(readKey(dir.write("prefix.stl", good.substr(0, n))), "Error_parsing_file");
    }
    // A declared count far beyond the file fails before anything is allocated for it.
    EXPECT_EQ(readKey(dir.write("huge.stl", meshfiles::binaryStl(meshfiles::cube(), false, "", 0x7fffffff))),
              "Error_parsing_file");
    // As a 64-bit argument this count is positive and is written as given; read as a signed 32-bit
    // number it would be negative.
    EXPECT_EQ(readKey(dir.write("neg.stl", meshfiles::binaryStl(meshfiles::cube(), false, "", 0x80000000u))),
              "Error_parsing_file");
    std::vector<Facet> nan = meshfiles::cube();
    // The z of the second corner in the fourth facet: the check has to reach the coordinates, as
    // the sizes are right here.
    nan[3][1][2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(readKey(dir.write("nan.stl", meshfiles::binaryStl(nan))), "Error_parsing_file");
    nan[3][1][2] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(readKey(dir.write("inf.stl", meshfiles::binaryStl(nan))), "Error_parsing_file");
    EXPECT_EQ(readKey(dir.path("missing.stl")), "Cannot_open_STL_file");
    EXPECT_EQ(key(catchException([] { StlReader r(u""); })), "Internal_geometry_error");
}

TEST(StlReader, EmptyBinaryFileFailsOnlyInTheConversion) {
    meshtables::initialize();
    initializeTavrelGeom();
    ScratchDir dir;
    // Header and a zero count, 84 bytes in all, are well formed, so the constructor passes and the
    // conversion has to raise the error.
    StlReader r(wide(dir.write("empty.stl", meshfiles::binaryStl({}))));
    qnbase::Prop opts;
    runtest::ActiveRun run;
    const auto e = expectException([&] { r.convertToGeoms(opts, run.info); });
    EXPECT_EQ(key(e), "Error_parsing_file");
    EXPECT_EQ(detail(e), "STL file is empty.");
    EXPECT_EQ(e.getFile(0), "stlreader");
}

TEST(StlReader, BinaryHeaderStartingWithSolidReadsAsBinary) {
    ScratchDir dir;
    StlReader r(wide(dir.write("s.stl", meshfiles::binaryStl(meshfiles::cube(), false, "solid ascii lookalike"))));
    EXPECT_EQ(r.getTriangles().size(), 12u);
    // The label shows that the name in the header was not taken from the failed ASCII attempt.
    EXPECT_EQ(labels(r), std::vector<std::string>{"unnamed"});
    // Without any line end the ASCII attempt stops at its line bound and the binary one reads.
    std::string noLineEnd = meshfiles::binaryStl(std::vector<Facet>(2000, meshfiles::cube()[0]), false, "solid x");
    // The count 2000 is stored as the bytes d0 07 00 00 and the coordinates are 0 and 1, so no
    // record holds a line end that this could damage. With 84 + 2000 * 50 = 100084 bytes the file
    // is longer than the 65536 allowed for one text line.
    std::replace(noLineEnd.begin(), noLineEnd.end(), '\n', ' ');
    std::replace(noLineEnd.begin(), noLineEnd.end(), '\r', ' ');
    StlReader big(wide(dir.write("b.stl", noLineEnd)));
    EXPECT_EQ(big.getTriangles().size(), 2000u);
}

// One facet line block with the given vertex lines.
std::string facet(const std::string& v1, const std::string& v2, const std::string& v3) {
    // The vertex lines go in as given, so a case can pass blank lines, further text or a wrong
    // keyword through them.
    return " facet normal 0 0 1\n  outer loop\n" + v1 + "\n" + v2 + "\n" + v3 + "\n  endloop\n endfacet\n";
}
const std::string c_facet = facet("vertex 0 0 0", "vertex 1 0 0", "vertex 0 1 0");

// Reads text with the reader and with the transcription; both must agree.
void expectAsciiAgrees(const std::string& text, ScratchDir& dir) {
    const stlref::Result ref = stlref::readAscii(text);
    const std::string path = dir.write("a.stl", text);
    // Built inside the lambda but needed after it; it stays empty when the constructor throws,
    // which is how the two outcomes are told apart below.
    std::optional<StlReader> r;
    const auto e = catchException([&] { r.emplace(wide(path)); });
    // The reader goes on to the binary attempts; a text that happens to be valid binary is
    // not a disagreement of the ASCII rules.
    if (!ref.ok) {
        if (r) {
            // Joins bytes 80 to 83 into a little-endian count and asks whether that many records
            // fit. Ordinary text rarely does: four blanks there make 0x20202020, over 500 million
            // facets.
            const bool binaryLike = text.size() >= 84 && 84 + 50 * uint64_t(uint8_t(text[80]) | uint8_t(text[81]) << 8 |
                                                                     uint8_t(text[82]) << 16 | uint64_t(uint8_t(text[83])) << 24) <=
                                                            text.size();
            // A reading after a failed transcription is accepted when the size fits a binary file
            // or when the label is the one a binary file gets.
            EXPECT_TRUE(binaryLike || labels(*r) == std::vector<std::string>{"unnamed"});
        } else {
            EXPECT_EQ(key(e), "Error_parsing_file");
        }
        return;
    }
    // Must stop the function here, as r is dereferenced from now on.
    ASSERT_TRUE(r) << key(e);
    EXPECT_EQ(labels(*r), ref.names);
    ASSERT_EQ(r->getTriangles().size(), ref.facets.size());
    for (size_t k = 0; k < ref.facets.size(); ++k) {
        const auto& t = r->getTriangles()[k];
        EXPECT_EQ(t.solid, ref.solids[k]);
        for (int i = 0; i < 3; ++i) {
            // No weld has run yet, so the corners are compared in file order and without a
            // tolerance.
            const auto& p = r->getPoints()[t.v[i]];
            EXPECT_EQ(p.x, ref.facets[k][3 * i]);
            EXPECT_EQ(p.y, ref.facets[k][3 * i + 1]);
            EXPECT_EQ(p.z, ref.facets[k][3 * i + 2]);
        }
    }
}

// One text and the labels it must give. The fixed labels are a second check beside the
// transcription, so a mistake shared by both parsers still shows.
struct AsciiCase {
    const char* name;
    std::string text;
    std::vector<std::string> labels;  // empty: the file fails
};

// Facets over several read blocks whose lines end in turn with LF, CR and CR LF.
std::string mixedEndsOverBlocks() {
    const char* ends[] = {"\n", "\r", "\r\n"};
    std::string text = "solid mixed\n";
    const char* lines[] = {"facet normal 0 0 1", "outer loop", "vertex 0 0 0", "vertex 1 0 0", "vertex 0 1,5 0",
                           "endloop", "endfacet"};
    // Adds facets of seven lines until the text reaches 5 * 2^18 = 1310720 bytes. The end of line
    // i in facet k is ends[(k + i) % 3], so over three facets in a row the same line meets LF, CR
    // and CR LF.
    for (size_t k = 0; text.size() < (5u << 18); ++k)
        for (size_t i = 0; i < 7; ++i) (text += lines[i]) += ends[(k + i) % 3];
    return text + "endsolid";
}

// Some texts read further than they look. After "endsolid a" a new facet carries on in the last
// solid, so two blocks share the label "ab", while a line without "facet", such as "garbage", ends
// the reading with success and what follows it is ignored. An empty label list marks a text that
// has to fail.
std::vector<AsciiCase> asciiCases() {
    const std::string f = c_facet;
    return {
        {"mixed ends over blocks", mixedEndsOverBlocks(), {"mixed"}},
        {"plain", "solid cube\n" + f + "endsolid cube\n", {"cube"}},
        {"trailing blanks", "solid cube   \n" + f + "endsolid\n", {"cube"}},
        {"one-character name", "solid c\n" + f, {"unnamed"}},
        {"two nameless", "solid\n" + f + "endsolid\nsolid \n" + f + "endsolid\n", {"unnamed1", "unnamed2"}},
        {"leading blanks", "   solid part\n" + f, {"id part"}},
        {"tab after solid", "solid\tpart\n" + f, {"part"}},
        {"CR LF and CR ends", "solid ab\r\n facet\r  outer loop\r\nvertex 0 0 0\rvertex 1 0 0\r\nvertex 0 1 0\n"
                              "endloop\rendfacet\r\n", {"ab"}},
        {"blank lines", "solid ab\n\n" + facet("\nvertex 0 0 0\n", "vertex 1 0 0\n\n", "vertex 0 1 0"), {"ab"}},
        {"decimal comma", "solid ab\n" + facet("vertex 0,5 0 0", "vertex 1,5 0 0", "vertex 0 1,25 0"), {"ab"}},
        {"number forms", "solid ab\n" + facet("vertex +1.5 .5 5.", "vertex 1E+05 1e-3 -2", "vertex 0 1 1.5abc"), {"ab"}},
        {"text after numbers", "solid ab\n" + facet("vertex 0 0 0 9 9", "vertex 1 0 0 x", "vertex 0 1 0"), {"ab"}},
        {"facets after endsolid stay", "solid ab\n" + f + "endsolid a\n" + f, {"ab"}},
        {"rest after no facet ignored", "solid ab\n" + f + "garbage\n" + f, {"ab"}},
        {"two solids", "solid ab\n" + f + "endsolid ab\nsolid bc\n" + f + f + "endsolid b\n", {"ab", "bc"}},
        {"huge exponent", "solid ab\n" + facet("vertex 1e999 0 0", "vertex 1 0 0", "vertex 0 1 0"), {}},
        {"nan", "solid ab\n" + facet("vertex nan 0 0", "vertex 1 0 0", "vertex 0 1 0"), {}},
        {"inf", "solid ab\n" + facet("vertex inf 0 0", "vertex 1 0 0", "vertex 0 1 0"), {}},
        {"dangling exponent", "solid ab\n" + facet("vertex 1e 0 0", "vertex 1 0 0", "vertex 0 1 0"), {}},
        {"two numbers", "solid ab\n" + facet("vertex 1 0", "vertex 1 0 0", "vertex 0 1 0"), {}},
        {"capital keyword", "solid ab\n" + facet("Vertex 0 0 0", "vertex 1 0 0", "vertex 0 1 0"), {}},
        {"blank-only line", "solid ab\n facet\n   \n outer loop\n", {}},
        {"fourth vertex", "solid ab\n facet\n outer loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nvertex 1 1 0\n"
                          "endloop\nendfacet\n", {}},
        {"no solid line", c_facet, {}},
        {"empty solid", "solid ab\nendsolid a\n", {}},
        {"empty", "", {}},
        {"no outer loop", "solid ab\n facet\nvertex 0 0 0\n", {}},
        {"truncated", ("solid ab\n" + f).substr(0, 40), {}},
        {"long line", "solid ab\n" + facet("vertex 0 0 0" + std::string(70000, ' '), "vertex 1 0 0", "vertex 0 1 0"),
         {}},
    };
}

TEST(StlReader, AsciiLineRulesAgreeWithTheTranscription) {
    ScratchDir dir;
    for (const AsciiCase& c : asciiCases()) {
        SCOPED_TRACE(c.name);
        expectAsciiAgrees(c.text, dir);
        if (c.labels.empty()) {
            // Stricter than expectAsciiAgrees, which lets a binary reading through: here the
            // binary attempts have to fail too.
            EXPECT_EQ(readKey(dir.write("c.stl", c.text)), "Error_parsing_file");
        } else {
            StlReader r(wide(dir.write("c.stl", c.text)));
            EXPECT_EQ(labels(r), c.labels);
        }
    }
}

TEST(StlReader, AsciiNumbersAreReadInTheClassicLocaleWhateverTheProcessLocale) {
    // A null result means that the locale is missing; constructing the std::locale below would
    // then throw.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!german) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // setlocale governs the C conversions and the global std::locale the streams made from now on,
    // so both ways of parsing a number would expect a decimal comma.
    const std::locale before = std::locale::global(std::locale("de_DE.UTF-8"));
    ScratchDir dir;
    StlReader r(wide(dir.write("g.stl", "solid a\n" + facet("vertex 1.5 0 0", "vertex 2,25 0 0", "vertex 0 1 0"))));
    for (const AsciiCase& c : asciiCases()) {
        SCOPED_TRACE(c.name);
        expectAsciiAgrees(c.text, dir);
    }
    // Both settings hold for the whole process, so they are put back before the expectations and
    // for the tests that follow.
    std::locale::global(before);
    std::setlocale(LC_ALL, "C");
    // The file mixes "1.5" and "2,25": point and comma both count as the decimal sign, whatever
    // the locale.
    EXPECT_EQ(r.getPoints()[0].x, 1.5);
    EXPECT_EQ(r.getPoints()[1].x, 2.25);
}

TEST(StlReader, AsciiNumbersRoundAsTheFullConversion) {
    // Short and long mantissas, small and large exponents, signs, commas and leading zeros,
    // each compared bit for bit with the C library's conversion of the same text.
    std::mt19937_64 random(96);
    // The value and its power of ten are drawn apart, which spreads the magnitudes over about 60
    // decades; the fixed seed gives the same numbers in each run.
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> power(-30, 30);
    const char* formats[] = {"%.9g", "%.15g", "%.16g", "%.17g", "%.6f", "%.3e", "%.14e", "%+.12g", "%g"};
    // Includes values where a shortcut conversion may round wrongly: 1e22 is the largest power of
    // ten that a double holds exactly and 1e23 is not exact; 9007199254740993 is 2^53 + 1 and lies
    // halfway between two doubles; 4.9e-324 rounds to the smallest positive one.
    std::vector<std::string> texts = {"0",       "-0",       "+0.0",   "007.50",   "1e22",  "1e23",  "123456789012345",
                                      "1234567890123456", "0.000000000000000000000001", "9007199254740993",
                                      "4.9e-324", "1e-22",   "1,5e3",  "-2,75",    "1E+0004", "5e00001"};
    char buffer[64];
    for (int k = 0; k < 3000; ++k) {
        const double x = unit(random) * std::pow(10.0, power(random));
        // The longest form is "%.6f" near 1e30: a sign, 31 digits, the point and six decimals,
        // well within 64 bytes.
        std::snprintf(buffer, sizeof buffer, formats[k % std::size(formats)], x);
        texts.push_back(buffer);
    }
    while (texts.size() % 3) texts.push_back("1");
    std::string text = "solid n\n";
    // Takes three texts per facet, so their number must be a multiple of three: 16 + 3000 = 3016
    // is padded with two "1" to 3018.
    for (size_t i = 0; i < texts.size(); i += 3)
        text += facet("vertex " + texts[i] + " 0 0", "vertex " + texts[i + 1] + " 0 0", "vertex " + texts[i + 2] + " 0 0");
    ScratchDir dir;
    StlReader r(wide(dir.write("n.stl", text)));
    // Without a weld, point i is the vertex made from text i; the loop below relies on this.
    ASSERT_EQ(r.getPoints().size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        std::string dotted = texts[i];
        // strtod in the "C" locale would stop at a comma.
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        const double expected = std::strtod(dotted.c_str(), nullptr);
        const double got = r.getPoints()[i].x;
        // Comparing the bytes also tells -0 from 0, which == takes as equal.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " != " << expected;
    }
}

TEST(StlReader, AsciiPrefixesFailOrReadTheCompleteFacets) {
    ScratchDir dir;
    const std::string text = meshfiles::asciiStl(meshfiles::cube(1, 0.25f), "box");
    // A cut after a complete "endfacet" is a valid text, since the end of input counts as an empty
    // line without "facet". A cut inside the "facet" of the next block is valid for the same
    // reason; cuts within a block fail.
    for (size_t n = 0; n <= text.size(); n += 3) {
        SCOPED_TRACE(n);
        const std::string part = text.substr(0, n);
        expectAsciiAgrees(part, dir);
    }
}

TEST(StlReader, ExactWeldKeepsSignedZerosApartAndAcceptsEveryBitPattern) {
    meshtables::initialize();
    // Coordinates whose low 32 bits are those of INT_MIN (one float in eight) weld too.
    float odd = 1.0f;
    for (uint32_t m = 1; m < 64; ++m) {
        uint32_t bits = 0x3f800000u | m;
        float f;
        std::memcpy(&f, &bits, 4);
        const double d = f;
        uint64_t db;
        std::memcpy(&db, &d, 8);
        // Widening a float moves its 23 mantissa bits up by 29, so the low word of the double is
        // (m & 7) << 29. That is 0x80000000 first at m = 4, where the search stops.
        if (static_cast<uint32_t>(db) == 0x80000000u) {
            odd = f;
            break;
        }
    }
    ASSERT_NE(odd, 1.0f);
    ScratchDir dir;
    StlReader r(wide(dir.write("w.stl", meshfiles::binaryStl(meshfiles::cube(odd)))));
    EXPECT_EQ(meshData(r).extent(1), 8u);
    // -0.0 and 0.0 are different points to the exact weld; the snapping joins them.
    std::vector<Facet> two = {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{-0.0f, 0, 0}, {0, 1, 0}, {1, 0, 0}}}};
    StlReader z(wide(dir.write("z.stl", meshfiles::binaryStl(two))));
    qnbase::Prop opts;
    opts.init("stltolrel", 1e-12);
    // An exact weld would keep four points here, the origin with either sign of zero and the two
    // shared corners; three show that the signs were joined.
    EXPECT_EQ(meshData(z, opts).extent(1), 3u);
}

TEST(StlReader, SnappingWeldsCracksAndReportsTolerances) {
    meshtables::initialize();
    ScratchDir dir;
    // A cube whose every second facet has its corners moved by 1e-12 relative (ASCII
    // doubles): no exact weld there, the first snapping step closes the cracks.
    std::ostringstream text;
    // Seventeen significant digits bring a double back unchanged; the default of six would drop
    // the shift of 1e-12.
    text.precision(17);
    text << "solid cracked\n";
    const std::vector<Facet> cube = meshfiles::cube(1000);
    for (size_t k = 0; k < cube.size(); ++k) {
        text << "facet\nouter loop\n";
        for (const auto& v : cube[k]) {
            text << "vertex";
            // Facets with an odd number get 1000.000000001 in place of 1000, while zeros stay
            // zero.
            for (const float c : v) text << " " << (k % 2 ? double(c) * (1 + 1e-12) : double(c));
            text << "\n";
        }
        text << "endloop\nendfacet\n";
    }
    StlReader r(wide(dir.write("c.stl", text.str())));
    qnbase::Prop opts;
    opts.init("stltolabs", 0.0);
    qnbase::Prop result;
    runtest::ActiveRun run;
    Array<double, 2> pts;
    r.convertToMeshData(opts, result, run.info, pts);
    EXPECT_EQ(pts.extent(1), 8u);
    EXPECT_TRUE(closedAndOriented(r.getTriangles()));
    // The result list reports the tolerances used: 1e-8 relative, and absolute 1e-8 times the
    // largest coordinate 1000, which is 1e-5.
    EXPECT_DOUBLE_EQ(result.getDouble("stltolrel"), 1e-8);
    EXPECT_NEAR(result.getDouble("stltolabs"), 1e-5, 1e-15);
    qnvec::Vector<qnbase::UString> msgs;
    run.info.getMessages(msgs);
    std::vector<std::string> texts;
    for (const auto& m : msgs) {
        std::string t;
        m.getAsciiString(t);
        texts.push_back(t);
    }
    auto has = [&](const std::string& s) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(s) != std::string::npos; });
    };
    // In the ASCII form of a message its number follows the key after "#".
    EXPECT_TRUE(has("STL_file_contains_X_triangles#12"));
    EXPECT_TRUE(has("Number_of_points_after_snapping_X#8"));

    // An absolute tolerance beyond the largest coordinate is refused and changes nothing.
    StlReader again(wide(dir.path("c.stl")));
    qnbase::Prop tooLarge;
    tooLarge.init("stltolabs", 5000.0);
    const auto e = expectException([&] { meshData(again, tooLarge); });
    EXPECT_EQ(key(e), "Too_large_repair_tolerance");
    // Still the raw 36 corners: the tolerance has to be refused before the weld touches the
    // arrays.
    EXPECT_EQ(again.getPoints().size(), 36u);
    EXPECT_EQ(again.getTriangles().size(), 12u);
}

// ASCII text (doubles) of triangles given by points and corner triples.
std::string asciiOf(const std::vector<qnvec::DVec3>& p, const std::vector<std::array<int, 3>>& tris) {
    std::ostringstream text;
    // Enough digits to carry a gap of 1e-12 through the text.
    text.precision(17);
    text << "solid t\n";
    for (const auto& t : tris) {
        text << "facet\nouter loop\n";
        for (const int k : t) text << "vertex " << p[k].x << " " << p[k].y << " " << p[k].z << "\n";
        text << "endloop\nendfacet\n";
    }
    return text.str();
}

TEST(StlReader, CracksAlongALongStripCloseAtEveryGapBelowTheTolerance) {
    meshtables::initialize();
    ScratchDir dir;
    // Two strips of 100 quads along x; the second one's first row is the first one's last,
    // moved by gap relative in x and y. Whether points are near is decided along x here.
    const int n = 100;
    for (const double gap : {1e-12, 3e-9, 1e-6}) {
        std::vector<qnvec::DVec3> p;
        // Rows 1 and 2 are the same row twice, at y = 1.5; row 2 is scaled by f and forms the far
        // side of the crack.
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i <= n; ++i) {
                const double f = j == 2 ? 1 + gap : 1;
                p.emplace_back(i * f, (j < 2 ? j : j - 1) * f + 0.5, 0);
            }
        std::vector<std::array<int, 3>> tris;
        // Rows 0 and 2 start the two strips, so no triangle spans rows 1 and 2. In the first quad
        // a = 0 and c = 101, giving the triangles (0, 1, 102) and (0, 102, 101).
        for (const int row : {0, 2})
            for (int i = 0; i < n; ++i) {
                const int a = row * (n + 1) + i;
                const int c = a + n + 1;
                tris.push_back({a, a + 1, c + 1});
                tris.push_back({a, c + 1, c});
            }
        StlReader r(wide(dir.write("strip.stl", asciiOf(p, tris))));
        qnbase::Prop opts;
        opts.init("stltolabs", 0.0);
        // Gaps of 1e-12 and 3e-9 are below the relative tolerance of 1e-8 and leave three rows,
        // 303 points; a gap of 1e-6 keeps all four, 404 points. The triangles stay 2 * 100 * 2 =
        // 400 in each case, so joining must not cost one.
        EXPECT_EQ(meshData(r, opts).extent(1), static_cast<size_t>((gap < 1e-8 ? 3 : 4) * (n + 1))) << gap;
        EXPECT_EQ(r.getTriangles().size(), static_cast<size_t>(4 * n)) << gap;
    }
    // A point whose fan holds a triangle twice, far from every other point, still reaches
    // the fan walk's error; a triangle with a repeated corner is dropped with its lone point.
    const std::vector<qnvec::DVec3> q = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {5, 5, 5}};
    StlReader twice(wide(dir.write("twice.stl", asciiOf(q, {{0, 1, 2}, {0, 2, 1}, {0, 3, 4}, {0, 4, 3}}))));
    EXPECT_EQ(key(catchException([&] { meshData(twice); })), "Internal_error");
    StlReader lone(wide(dir.write("lone.stl", asciiOf(q, {{0, 1, 2}, {5, 5, 1}, {0, 2, 3}}))));
    EXPECT_EQ(meshData(lone).extent(1), 4u);
    ASSERT_EQ(lone.getTriangles().size(), 2u);
    // The four points left are numbered 0 to 3. The corner (-1, 0, 0) comes after the dropped (5,
    // 5, 5) in the file, so index 3 shows that the numbering closed the hole.
    EXPECT_EQ(lone.getTriangles()[1].v[2], 3);
}

TEST(StlReader, OneTriangleAndAMeshAtTheOriginAreReported) {
    meshtables::initialize();
    ScratchDir dir;
    StlReader one(wide(dir.write("one.stl", meshfiles::binaryStl({{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}))));
    qnbase::Prop opts;
    qnbase::Prop result;
    runtest::ActiveRun run;
    Array<double, 2> pts;
    one.convertToMeshData(opts, result, run.info, pts);
    qnvec::Vector<qnbase::UString> msgs;
    run.info.getMessages(msgs);
    bool found = false;
    for (const auto& m : msgs) {
        std::string t;
        m.getAsciiString(t);
        // A single triangle has a message key of its own instead of the one that takes a number.
        found = found || t.find("STL_file_contains_1_triangle") != std::string::npos;
    }
    EXPECT_TRUE(found);
    // Every corner at the origin: the scale is 1, no NaN reaches the snapping.
    StlReader origin(wide(dir.write("o.stl", meshfiles::binaryStl({{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}}))));
    qnbase::Prop o2;
    qnbase::Prop r2;
    const auto e = catchException([&] { origin.convertToMeshData(o2, r2, run.info, pts); });
    // A mesh without extent may fail in the conversion, but not because a coordinate became
    // invalid.
    EXPECT_TRUE(e.empty() || key(e) != "Coordinate_out_of_range") << key(e);
    // Read even when the conversion threw, so the tolerance must be stored before the step that
    // can fail; it is 1e-8 times the scale 1.
    EXPECT_DOUBLE_EQ(r2.getDouble("stltolabs"), 1e-8);
}

TEST(StlReader, ShortEdgeCollapsesWithTheTriangleAcrossIt) {
    meshtables::initialize();
    // Edge a-b is 1e-10 long: triangles abc and bad go, bec becomes aec, a keeps its place.
    ScratchDir dir;
    const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {1e-10f, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 1, 0}};
    StlReader r(wide(dir.write("p.stl", meshfiles::binaryStl(meshfiles::facetsOf(p, {{0, 1, 2}, {1, 0, 3}, {1, 4, 2}})))));
    qnbase::Prop opts;
    // With no absolute tolerance the relative one of 1e-8 applies to a largest coordinate of 1,
    // well above the edge length of 1e-10.
    opts.init("stltolabs", 0.0);
    const Array<double, 2> pts = meshData(r, opts);
    ASSERT_EQ(r.getTriangles().size(), 1u);
    // Corners a, e and c remain; the point (0, -1, 0) goes with its only triangle.
    ASSERT_EQ(pts.extent(1), 3u);
    const auto& t = r.getTriangles()[0];
    const auto& a = r.getPoints()[t.v[0]];
    EXPECT_EQ(a.x, 0.0);
    EXPECT_EQ(a.y, 0.0);
    EXPECT_EQ(r.getPoints()[t.v[1]].x, 1.0);
    EXPECT_EQ(r.getPoints()[t.v[2]].y, 1.0);
}

// The repair through the public overload on (x, y, z) and (corner 0, 1, 2) vectors.
struct Repair {
    // Stored by column: xyz[0][i] is the x of point i and tri[0][i] the first corner of triangle
    // i. The repair needs the three inner vectors in both, also when they are empty.
    std::vector<std::vector<double>> xyz{{}, {}, {}};
    std::vector<std::vector<int>> tri{{}, {}, {}};
    void point(double x, double y, double z) {
        xyz[0].push_back(x);
        xyz[1].push_back(y);
        xyz[2].push_back(z);
    }
    void triangle(int a, int b, int c) {
        tri[0].push_back(a);
        tri[1].push_back(b);
        tri[2].push_back(c);
    }
    std::vector<StlReader::Tri> tris() const {
        std::vector<StlReader::Tri> t;
        for (size_t i = 0; i < tri[0].size(); ++i) t.push_back({0, {tri[0][i], tri[1][i], tri[2][i]}});
        return t;
    }
    // Gathers the columns into one triple per triangle, in stored order, as the tests also check
    // which places the repair keeps and where it appends.
    std::vector<std::array<int, 3>> list() const {
        std::vector<std::array<int, 3>> t;
        for (size_t i = 0; i < tri[0].size(); ++i) t.push_back({tri[0][i], tri[1][i], tri[2][i]});
        return t;
    }
    // Changes both tables in place; a refused call is expected to leave the triangles as they
    // were.
    void run(double tol) { StlReader::removeDegeneratedTriangles(xyz, tri, tol); }
};

TEST(StlTriangleRepair, SliverAlongAnEdgeSplitsItsNeighbourKeepingOrientation) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as made");
        Repair m;
        m.point(0, 0, 0);
        m.point(2, 0, 0);
        m.point(1, 1, 0);
        m.point(1, 0, 0);  // on the edge 0-1
        m.point(1, -1, 0);
        // Healthy 0 1 2 above the edge, the sliver 0 3 1 on it, two below.
        if (!reversed) {
            m.triangle(0, 1, 2);
            m.triangle(0, 3, 1);
            m.triangle(0, 4, 3);
            m.triangle(3, 4, 1);
        } else {
            m.triangle(0, 2, 1);
            m.triangle(0, 1, 3);
            m.triangle(0, 3, 4);
            m.triangle(3, 1, 4);
        }
        m.run(1.0);
        // Point 3 already lies on the long edge, so splitting there needs no new point.
        EXPECT_EQ(m.xyz[0].size(), 5u);
        const auto t = m.list();
        // Sliver and healthy triangle go and two halves come, 4 - 2 + 2. The two triangles below
        // the edge move up to places 0 and 1.
        ASSERT_EQ(t.size(), 4u);
        // The healthy triangle is replaced at the end by two that meet at point 3.
        const std::array<int, 3> a = reversed ? std::array<int, 3>{2, 1, 3} : std::array<int, 3>{2, 0, 3};
        const std::array<int, 3> b = reversed ? std::array<int, 3>{2, 3, 0} : std::array<int, 3>{2, 3, 1};
        EXPECT_EQ(t[2], a);
        EXPECT_EQ(t[3], b);
        // Each interior edge is run once each way.
        std::map<std::pair<int, int>, int> directed;
        for (const auto& x : t)
            for (int i = 0; i < 3; ++i) directed[{x[i], x[(i + 1) % 3]}]++;
        for (const auto& [e, n] : directed) {
            // A directed edge met twice would mean a doubled triangle or two neighbours of
            // opposite orientation.
            EXPECT_EQ(n, 1);
        }
        // The edge 0-3 is now shared by an upper half and the triangle below it, once in each
        // direction: the former T-junction is closed.
        EXPECT_EQ(directed.count({0, 3}) + directed.count({3, 0}), 2u);
    }
}

TEST(StlTriangleRepair, CleanIsolatedAndCollapsedMeshes) {
    {
        // No sliver: unchanged and in order; the tolerance acts as at most 1e-12.
        Repair m;
        m.point(0, 0, 0);
        m.point(1e-5, 0, 0);
        m.point(0, 1e-5, 0);
        m.point(1, 1, 1);
        m.triangle(0, 1, 2);
        m.triangle(1, 3, 2);
        // Legs of 1e-5 are far shorter than the tolerance of 1.0 passed here, so the small
        // triangle survives only through that bound.
        m.run(1.0);
        EXPECT_EQ(m.list(), (std::vector<std::array<int, 3>>{{0, 1, 2}, {1, 3, 2}}));
    }
    {
        // An isolated sliver on the boundary goes alone.
        Repair m;
        m.point(0, 0, 0);
        m.point(1, 0, 0);
        m.point(0, 1, 0);
        m.point(2, 0, 0);
        m.triangle(0, 1, 2);
        // The long edge 0-3 of this sliver has no triangle on its other side, so there is nothing
        // to split. Its part 0-1 belongs to the healthy triangle, which has to stay.
        m.triangle(1, 0, 3);
        m.run(1e-12);
        EXPECT_EQ(m.list(), (std::vector<std::array<int, 3>>{{0, 1, 2}}));
    }
    {
        // A cluster shrunk to one spot is dropped whole instead of failing the repair.
        Repair m;
        m.point(0, 0, 0);
        // The three points lie within about 1.4e-14 of each other, below the tolerance, so no edge
        // of the triangle is long enough to keep; the separate triangle 3 4 5 must come through.
        m.point(1e-14, 0, 0);
        m.point(0, 1e-14, 0);
        m.point(5, 5, 5);
        m.point(6, 5, 5);
        m.point(5, 6, 5);
        m.triangle(0, 1, 2);
        m.triangle(3, 4, 5);
        m.run(1e-12);
        EXPECT_EQ(m.list(), (std::vector<std::array<int, 3>>{{3, 4, 5}}));
    }
    {
        // Empty vectors stay as they are; bad indices are refused untouched.
        Repair m;
        m.run(1);
        EXPECT_TRUE(m.xyz[0].empty());
        Repair bad;
        bad.point(0, 0, 0);
        // Corner 7 is past the single point in the table.
        bad.triangle(0, 0, 7);
        EXPECT_EQ(key(expectException([&] { bad.run(1); })), "Internal_error");
        EXPECT_EQ(bad.list(), (std::vector<std::array<int, 3>>{{0, 0, 7}}));
    }
}

TEST(StlReader, MeshDataLabelsNameTheirDomainsAfterAnEmptiedSolid) {
    meshtables::initialize();
    ScratchDir dir;
    std::string text = "solid first\n" + c_facet + "endsolid first\nsolid gone\n" +
                       facet("vertex 5 5 5", "vertex 5 5 5", "vertex 6 5 5") + "endsolid gone\nsolid last\n" +
                       facet("vertex 0 0 1", "vertex 1 0 1", "vertex 0 1 1") + "endsolid last\n";
    StlReader r(wide(dir.write("s.stl", text)));
    EXPECT_EQ(labels(r), (std::vector<std::string>{"first", "gone", "last"}));
    meshData(r);
    // The only facet of "gone" has two equal corners and is dropped by the weld, and its label
    // goes with it.
    EXPECT_EQ(labels(r), (std::vector<std::string>{"first", "last"}));
    const auto& dom = r.getDomTri();
    ASSERT_EQ(dom.size(), 2u);
    std::set<int> d(dom.begin(), dom.end());
    // Domains are renumbered without a gap, so that domain 1 is "last"; keeping the old number 2
    // would point past the two labels.
    EXPECT_EQ(d, (std::set<int>{0, 1}));
}

TEST(StlReader, ConvertToGeomsMakesAGeometryAndSetsTheOptions) {
    meshtables::initialize();
    initializeTavrelGeom();
    ScratchDir dir;
    StlReader r(wide(dir.write("cube.stl", meshfiles::asciiStl(meshfiles::cube(3), "cube"))));
    qnbase::Prop opts;
    // The conversion to geometries works on the caller's list: this value is replaced by 0, and
    // snaptol comes back as repairtol.
    opts.init("stltolabs", 0.5);
    opts.init("snaptol", 2e-4);
    runtest::ActiveRun run;
    r.convertToGeoms(opts, run.info);
    ASSERT_EQ(r.getGeoms().size(), 1u);
    EXPECT_EQ(r.getGeoms()[0]->getType(), 3);
    EXPECT_EQ(opts.getDouble("stltolabs"), 0.0);
    EXPECT_EQ(opts.getDouble("stltolrel"), 1e-8);
    EXPECT_EQ(opts.getDouble("repairtol"), 2e-4);
    EXPECT_EQ(opts.getInt("creategeom"), 1);
    // The same list partitions the welded mesh into faces in a later mesh-data conversion.
    qnbase::Prop result;
    Array<double, 2> pts;
    // Uses the list as convertToGeoms left it, including "creategeom" 1.
    r.convertToMeshData(opts, result, run.info, pts);
    EXPECT_EQ(pts.extent(1), 8u);
    const auto& dom = r.getDomTri();
    // One domain per side of the cube, although the file has a single solid.
    EXPECT_EQ(std::set<int>(dom.begin(), dom.end()).size(), 6u);
    // A copy is independent of the original.
    StlReader copy = r;
    EXPECT_EQ(copy.getGeoms().size(), 1u);
    EXPECT_EQ(copy.getPoints().size(), 8u);
}

// The STL files of the installed Debian packages; skipped where a package is absent.
struct RealFile {
    const char* package;
    const char* name;
    size_t points;     // after welding
    size_t triangles;  // after welding
};

TEST(StlReaderFiles, DebianModelsWeldToTheirKnownCounts) {
    const RealFile files[] = {
        {"assimp-testmodels", "Spider_ascii.stl", 722, 1312},
        {"assimp-testmodels", "Spider_binary.stl", 722, 1312},
        {"assimp-testmodels", "Wuson.stl", 2117, 3732},
        {"assimp-testmodels", "3DSMaxExport.STL", 1042, 2000},
        {"assimp-testmodels", "sphereWithHole.stl", 146, 285},
        {"openscad-testing-data", "import_bin_solid.stl", 25, 46},
        {"openscad-testing-data", "import.stl", 25, 46},
    };
    int found = 0;
    std::vector<std::vector<qnvec::DVec3>> spiders;
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = meshfiles::debianFile(f.package, f.name);
        // A missing file is passed over without a failure; found tells afterwards whether anything
        // was tested at all.
        if (path.empty()) continue;
        ++found;
        StlReader r(wide(path));
        meshData(r);
        EXPECT_EQ(r.getPoints().size(), f.points);
        EXPECT_EQ(r.getTriangles().size(), f.triangles);
        // rfind with position 0 tests just the start of the name, so this picks the ASCII and the
        // binary form of one model.
        if (std::string(f.name).rfind("Spider", 0) == 0) spiders.push_back(r.getPoints());
    }
    if (found == 0) GTEST_SKIP() << "no test-model package installed";
    if (spiders.size() == 2) {
        ASSERT_EQ(spiders[0].size(), spiders[1].size());
        // Compares by index, so both forms must weld to the same point order. The decimal text and
        // the stored floats may differ slightly, which the tolerance allows.
        for (size_t i = 0; i < spiders[0].size(); ++i) {
            EXPECT_NEAR(spiders[0][i].x, spiders[1][i].x, 5.1e-7);
            EXPECT_NEAR(spiders[0][i].y, spiders[1][i].y, 5.1e-7);
            EXPECT_NEAR(spiders[0][i].z, spiders[1][i].z, 5.1e-7);
        }
    }
}

// The number of distinct corners numpy-stl (python3-stl) finds with numpy.unique, or -1.
long numpyUniqueCorners(const std::string& path) {
    const std::string cmd = "/usr/bin/python3 -c 'import sys, numpy; from stl import mesh; "
                            "m = mesh.Mesh.from_file(sys.argv[1]); "
                            "print(len(numpy.unique(m.vectors.reshape(-1, 3), axis=0)))' " +
                            path + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    long n = -1;
    // When Python or a module is missing nothing is printed and the scan fails, which gives -1 as
    // well.
    if (std::fscanf(p, "%ld", &n) != 1) n = -1;
    // The pipe has to be closed in either case, and a number printed before a failing exit does
    // not count.
    return pclose(p) == 0 ? n : -1;
}

TEST(StlReaderFiles, ExactWeldCountsEqualNumpyUnique) {
    meshtables::initialize();
    int compared = 0;
    for (const char* name : {"Spider_ascii.stl", "Spider_binary.stl", "Wuson.stl", "3DSMaxExport.STL", "sphereWithHole.stl"}) {
        SCOPED_TRACE(name);
        const std::string path = meshfiles::debianFile("assimp-testmodels", name);
        if (path.empty()) continue;
        const long expected = numpyUniqueCorners(path);
        // Ends the whole test, not just this round, since the comparison needs the module for the
        // other files too.
        if (expected < 0) GTEST_SKIP() << "python3-stl is not installed";
        StlReader r(wide(path));
        // A relative tolerance of 1e-9 runs no snapping step: the exact weld alone.
        qnbase::Prop opts;
        opts.init("stltolabs", 0.0);
        opts.init("stltolrel", 1e-9);
        meshData(r, opts);
        EXPECT_EQ(static_cast<long>(r.getPoints().size()), expected);
        ++compared;
    }
    if (compared == 0) GTEST_SKIP() << "assimp-testmodels is not installed";
}

TEST(StlReaderFiles, DebianSolidsAndFailures) {
    const std::string two = meshfiles::debianFile("assimp-testmodels", "triangle_with_two_solids.stl");
    const std::string empty = meshfiles::debianFile("assimp-testmodels", "triangle_with_empty_solid.stl");
    const std::string scad = meshfiles::debianFile("openscad-testing-data", "unparseable.stl");
    // Skips when both packages are missing; with one of them present, its part below still runs.
    if (two.empty() && scad.empty()) GTEST_SKIP() << "no test-model package installed";
    if (!two.empty()) {
        StlReader r(wide(two));
        EXPECT_EQ(labels(r).size(), 2u);
        StlReader e(wide(empty));
        EXPECT_EQ(labels(e), (std::vector<std::string>{"testTriangle", "emptySolid"}));
        meshData(e);
        // As with a solid emptied by the weld, a solid that had no facets keeps its label after
        // reading and loses it in the conversion.
        EXPECT_EQ(labels(e), std::vector<std::string>{"testTriangle"});
    }
    if (!scad.empty())
        for (const char* name : {"empty.stl", "empty2.stl", "invalidvertex.stl", "toomanyvertices.stl", "unparseable.stl"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(readKey(meshfiles::debianFile("openscad-testing-data", name)), "Error_parsing_file");
        }
}

TEST(StlReaderFiles, ZeroAreaTriangleComesBackClosedBothWays) {
    const std::string path = meshfiles::debianFile("openscad-testing-data", "issue1580-zero-area-triangle.stl");
    if (path.empty()) GTEST_SKIP() << "openscad-testing-data is not installed";
    ScratchDir dir;
    StlReader plain(wide(path));
    // The same facets with every triangle's corners reversed.
    std::vector<Facet> flipped;
    for (const auto& t : plain.getTriangles()) {
        Facet f;
        for (int i = 0; i < 3; ++i) {
            // Taking corner 2 - i turns the order 0 1 2 into 2 1 0, which flips the facet and
            // keeps its points.
            const auto& p = plain.getPoints()[t.v[2 - i]];
            f[i] = {float(p.x), float(p.y), float(p.z)};
        }
        flipped.push_back(f);
    }
    StlReader reversed(wide(dir.write("r.stl", meshfiles::binaryStl(flipped))));
    // The repair must close the mesh whichever way the facets run, with the same number of
    // triangles.
    for (StlReader* r : {&plain, &reversed}) {
        meshData(*r);
        EXPECT_EQ(r->getTriangles().size(), 14u);
        EXPECT_TRUE(closedAndOriented(r->getTriangles()));
    }
}

TEST(StlReaderFiles, RealFilesBecomeGeometries) {
    meshtables::initialize();
    initializeTavrelGeom();
    int found = 0;
    for (const auto& [pkg, name] : {std::pair{"assimp-testmodels", "Spider_binary.stl"},
                                    std::pair{"openscad-testing-data", "import_bin_solid.stl"}}) {
        SCOPED_TRACE(name);
        const std::string path = meshfiles::debianFile(pkg, name);
        if (path.empty()) continue;
        ++found;
        StlReader r(wide(path));
        qnbase::Prop opts;
        runtest::ActiveRun run;
        r.convertToGeoms(opts, run.info);
        ASSERT_EQ(r.getGeoms().size(), 1u);
        ASSERT_TRUE(r.getGeoms()[0]);
        std::vector<int> n;
        r.getGeoms()[0]->getNEnt(n);
        // Stops the test before n[2] is read from a shorter vector.
        ASSERT_GE(n.size(), 3u);
        EXPECT_GT(n[2], 0);
    }
    if (found == 0) GTEST_SKIP() << "no test-model package installed";
}

}  // namespace
