// Tests of readVrmlFile and qngeom::VrmlReader: the lexical and grammar forms, the walk of the
// scene (transforms, Separator, Switch, USE), the limits, and the reader's checks.
#include "vrmlreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <string>
#include <vector>

#include "catchexception.h"
#include "geom3.h"
#include "meshfiletestutil.h"
#include "meshimporttables.h"
#include "prop.h"
#include "runtestutil.h"
#include "tvtavrelgeom.h"
#include "vrmlparser.h"

#ifdef TV_HAVE_COIN
#include <Inventor/SbLinear.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace {

using meshfiles::ScratchDir;
using meshfiles::wide;

// Result of one parse call. When ok is false the lists stay empty, so a loop over them after a
// failed parse does nothing.
struct Parsed {
    // Set from the parser's int result, where any nonzero value means success.
    bool ok = false;
    // A flat list of x, y, z, so point v starts at 3 * v and the size is three times the number of
    // points.
    std::vector<double> coords;
    // Point indices with -1 closing each face, so a triangle takes four entries.
    std::vector<int> indices;
};

// Runs the parser on a string through an in-memory stream, so grammar cases need no files. The
// const_cast is harmless because mode "rb" never writes to the buffer.
Parsed parse(const std::string& text) {
    Parsed p;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    // A zero-length buffer is not something every fmemopen accepts. A new one-byte stream opened
    // with "w+" holds no data yet, so the parser meets end of file at once.
    if (text.empty()) f = fmemopen(nullptr, 1, "w+");
    double* c = nullptr;
    int nc = 0;
    int* ix = nullptr;
    int ni = 0;
    p.ok = qngeom::readVrmlFile(f, &c, &nc, &ix, &ni) != 0;
    std::fclose(f);
    // On success the caller owns both arrays, which are released with free, so they are copied
    // into vectors first. On failure the pointers are not touched. The counts are numbers of array
    // elements: "point 1 2 3" gives nc = 3, not 1.
    if (p.ok) {
        p.coords.assign(c, c + nc);
        p.indices.assign(ix, ix + ni);
        std::free(c);
        std::free(ix);
    }
    return p;
}

// The smallest scene that gives output: three points and one closed face, hence nine coordinates
// and four indices.
const std::string c_tri = "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n";

// One row of the table. The lists are looked at only when ok is true, and empty expected indices
// mean that the indices are not compared.
struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::vector<double> coords;
    std::vector<int> indices;
};

TEST(VrmlParser, LexicalAndGrammarForms) {
    // Numbers follow C notation: 0x10 is 16, 017 is octal 15, and a lone "-" or "." counts as 0.
    // Coordinates pass through single precision, so 0.1 comes back as double(0.1f) and 1e39 is
    // refused. An index that overflows fails in a face set, whose values are kept, but not in an
    // IndexedLineSet, whose values are dropped.
    const std::vector<Case> cases = {
        {"empty", "", true, {}, {}},
        {"comments only", "#VRML V1.0 ascii\n# nothing\n", true, {}, {}},
        {"indices", "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }", true, {}, {}},
        {"empty brackets", "IndexedFaceSet { coordIndex [ ] }", false, {}, {}},
        {"no comma", "Coordinate3 { point [ 0 0 0 1 1 1 ] }", false, {}, {}},
        {"trailing comma", "Coordinate3 { point [ 0 0 0, 1 1 1, ] }", true, {0, 0, 0, 1, 1, 1}, {}},
        {"single value", "Coordinate3 { point 1 2 3 }", true, {1, 2, 3}, {}},
        {"two point fields", "Coordinate3 { point 1 2 3 point 4 5 6 }", false, {}, {}},
        {"skipped node", "Unknown { fields [ SFFloat a ] a 1 } Coordinate3 { point 1 2 3 }", true, {1, 2, 3}, {}},
        // The brace in the string closes the block; the rest is one unterminated string.
        {"braces in strings", "Unknown { s \"}\" }\nCoordinate3 { point 1 2 3 }", true, {}, {}},
        {"bit mask", "Cone { parts ( SIDES | BOTTOM ) height 2 }", true, {}, {}},
        {"field declaration", "Cube { fields [ SFFloat width ] width 2 }", true, {}, {}},
        {"declaration in Group", "Group { fields [ ] }", false, {}, {}},
        {"number forms", "Coordinate3 { point [ +1.5 .5 5., 1E+2 -0 0x10, 017 - . ] }", true,
         {1.5, 0.5, 5, 100, -0.0, 16, 15, 0, 0}, {}},
        {"single precision", "Coordinate3 { point 0.1 0 0 }", true, {double(0.1f), 0, 0}, {}},
        {"float overflow", "Coordinate3 { point 1e39 0 0 }", false, {}, {}},
        {"index overflow", "IndexedFaceSet { coordIndex [ 4294967295 ] }", false, {}, {}},
        {"hex index overflow", "IndexedFaceSet { coordIndex [ 0xFFFFFFFF ] }", false, {}, {}},
        {"discarded overflow saturates", "IndexedLineSet { coordIndex [ 99999999999999999999999 ] }", true, {}, {}},
        {"real index", "IndexedFaceSet { coordIndex [ 1.5 ] }", false, {}, {}},
        {"unbound USE", "USE nothing", false, {}, {}},
        {"unclosed node", "Separator { Coordinate3 { point 1 2 3 }", false, {}, {}},
        {"unknown field", "Cube { radius 1 }", false, {}, {}},
        {"fields after children", "Separator { Cube { } renderCulling ON }", false, {}, {}},
        {"eof in string", "Info { string \"abc", false, {}, {}},
        {"image", "Texture2 { image 2 1 3 0xFF0000 0x00FF00 wrapS CLAMP }", true, {}, {}},
        {"DEF names", "DEF my-shape.1 Separator { " + c_tri + "}", true, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.ok, c.ok);
        // Stops for a row that should fail, and also for one that failed unexpectedly, which the
        // line above has already reported.
        if (!c.ok || !p.ok) continue;
        // Must be fatal, because the loop below indexes p.coords with the expected size.
        ASSERT_EQ(p.coords.size(), c.coords.size());
        // Exact comparison is intended, since the expected values are already rounded to single
        // precision. It cannot tell -0.0 from 0, as the two compare equal.
        for (size_t i = 0; i < c.coords.size(); ++i) EXPECT_EQ(p.coords[i], c.coords[i]) << i;
        if (!c.indices.empty()) {
            EXPECT_EQ(p.indices, c.indices);
        }
    }
    // The "indices" row expects nothing in its index list, which skips the comparison there, so
    // the four values are checked here.
    EXPECT_EQ(parse("IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }").indices, (std::vector<int>{0, 1, 2, -1}));
}

// Two kinds of growth are limited: depth of nesting, and the number of nodes walked through USE.
TEST(VrmlParser, NestingAndInstancingAreBounded) {
    std::string deep;
    // The braces balance, so the depth is the only thing wrong with this text. 1001 levels fail
    // and the 1000 levels below pass, which fixes the limit exactly.
    for (int i = 0; i < 1001; ++i) deep += "Separator {";
    for (int i = 0; i < 1001; ++i) deep += "}";
    EXPECT_FALSE(parse(deep).ok);
    std::string ok;
    for (int i = 0; i < 1000; ++i) ok += "Group {";
    for (int i = 0; i < 1000; ++i) ok += "}";
    EXPECT_TRUE(parse(ok).ok);
    // Each level uses the one before twice: 2^40 triangles from a few kilobytes.
    std::string bomb = "DEF L0 Separator { " + c_tri + "}\n";
    // Level i consists of two uses of level i - 1, so L1 holds 2 triangles, L2 holds 4 and L10
    // already 1024. The parser has to give up during the walk instead of expanding it all.
    for (int i = 1; i <= 40; ++i)
        bomb += "DEF L" + std::to_string(i) + " Separator { USE L" + std::to_string(i - 1) + " USE L" +
                std::to_string(i - 1) + " }\n";
    EXPECT_FALSE(parse(bomb).ok);
}

// The points of triangle k as written to the lists.
std::vector<std::array<double, 3>> corners(const Parsed& p) {
    // Expects each face to be three valid indices followed by -1; a longer face would shift all
    // the groups after it.
    std::vector<std::array<double, 3>> out;
    // The condition means k + 4 <= size, written without a subtraction because the size is
    // unsigned. For an empty list it reads 3 < 1 and the loop does not start.
    for (size_t k = 0; k + 3 < p.indices.size() + 1; k += 4)
        for (int i = 0; i < 3; ++i) {
            const int v = p.indices[k + i];
            out.push_back({p.coords[3 * v], p.coords[3 * v + 1], p.coords[3 * v + 2]});
        }
    return out;
}

TEST(VrmlParser, TheSceneIsWalkedAsABrowserDoes) {
    // Two parts with local indices, the second translated; a Separator restores the matrix.
    const Parsed p = parse("Separator { " + c_tri + "} Separator { Translation { translation 10 0 0 } " + c_tri +
                           "} " + "Switch { whichChild 1 Cube { } Separator { Scale { scaleFactor 2 2 2 } " + c_tri +
                           "} } Switch { " + c_tri + "}");
    // Fatal, since the corners read below do not exist after a failed parse.
    ASSERT_TRUE(p.ok);
    const auto c = corners(p);
    // Three triangles: one from each of the first two Separators and one from the first Switch,
    // whose whichChild 1 counts from zero and so picks the Separator after the Cube. The last
    // Switch has no whichChild and draws nothing.
    ASSERT_EQ(c.size(), 9u);
    // Corners 3 to 5 belong to the second part, so its origin has moved to x = 10.
    EXPECT_EQ(c[3], (std::array<double, 3>{10, 0, 0}));
    EXPECT_EQ(c[4], (std::array<double, 3>{11, 0, 0}));
    // Corner 7 is the point (1, 0, 0) of the scaled part. It lands at 2; had the earlier
    // translation stayed in force it would be at 12.
    EXPECT_EQ(c[7], (std::array<double, 3>{2, 0, 0}));
    // USE walks the bound node again, under the matrix in force there.
    const Parsed u = parse("DEF T Separator { " + c_tri + "} Transform { translation 0 0 5 rotation 0 0 1 1.5707963 } USE T");
    ASSERT_TRUE(u.ok);
    const auto d = corners(u);
    // Two triangles, because the DEF draws its node as well as naming it.
    ASSERT_EQ(d.size(), 6u);
    // The point (1, 0, 0) turns a quarter circle about z to (0, 1, 0) and then moves to z = 5. The
    // angle in the text is rounded, hence the tolerance.
    EXPECT_NEAR(d[4][0], 0, 1e-6);
    EXPECT_NEAR(d[4][1], 1, 1e-6);
    EXPECT_NEAR(d[4][2], 5, 1e-6);
    // A face set under another matrix than its coordinates uses a transformed copy, once.
    const Parsed m = parse("Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } Translation { translation 0 0 1 } "
                           "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } IndexedFaceSet { coordIndex [ 2, 1, 0, -1 ] }");
    ASSERT_TRUE(m.ok);
    // Nine numbers as read plus nine for the transformed copy. A second copy for the second face
    // set would make 27.
    EXPECT_EQ(m.coords.size(), 18u);
    // The copied points follow the originals as 3, 4 and 5, so the faces 0, 1, 2 and 2, 1, 0
    // become 3, 4, 5 and 5, 4, 3.
    EXPECT_EQ(m.indices, (std::vector<int>{3, 4, 5, -1, 5, 4, 3, -1}));
    // A matrix transform is written with row vectors: translation in the last row.
    const Parsed mt = parse("MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  7 8 9 1 } " + c_tri);
    ASSERT_TRUE(mt.ok);
    EXPECT_EQ(corners(mt)[0], (std::array<double, 3>{7, 8, 9}));
    // An index beyond the coordinates in force fails.
    EXPECT_FALSE(parse("Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 3, -1 ] }").ok);
}

TEST(VrmlParser, NumbersIgnoreADecimalCommaLocale) {
    // Also guards the next line, where the std::locale constructor throws if the name is unknown.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Both the C and the C++ locale are switched, so a conversion that depends on either one would
    // be noticed. Under a decimal comma such a conversion would stop at the point and read 1.5 as
    // 1.
    const std::locale before = std::locale::global(std::locale("de_DE.UTF-8"));
    const Parsed p = parse("Coordinate3 { point 1.5 2.25 1e-50 }");
    // The locales are put back before the first assertion, which could leave the test early and
    // pass the comma on to later tests.
    std::locale::global(before);
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(p.ok);
    // 1e-50 is too small for single precision and becomes 0 without an error, unlike 1e39, which
    // is too large and fails.
    EXPECT_EQ(p.coords, (std::vector<double>{1.5, 2.25, 0.0}));
}

// Reduces an exception to its first message. An empty exception gives "", which the tests below
// read as success.
std::string key(const qnbase::Exception& e) { return e.empty() ? "" : e.getMessage(0); }

TEST(VrmlReader, ReaderChecksFacesAndVersions) {
    ScratchDir dir;
    // Constructing the reader does the parsing and checking, so the object can be dropped at once.
    auto readKey = [&](const std::string& text) {
        const std::string path = dir.write("f.wrl", text);
        return key(catchException([&] { qngeom::VrmlReader r(wide(path)); }));
    };
    EXPECT_EQ(readKey("#VRML V1.0 ascii\n" + c_tri), "");
    // The version message needs more than the header: the same 2.0 line in front of contents that
    // parse is accepted just below.
    EXPECT_EQ(readKey("#VRML V2.0 utf8\nDEF X Transform { children [ ] }"),
              "VRML_version_2.0_is_not_supported");
    EXPECT_EQ(readKey("#VRML V2.0 utf8\n" + c_tri), "");
    // A closed face with four corners is refused, as the reader takes triangles only.
    EXPECT_EQ(readKey("Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 3, 2, -1 ] }"),
              "Error_parsing_file");
    // Here the final -1 is missing, which leaves three entries instead of a multiple of four.
    EXPECT_EQ(readKey("Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedFaceSet { coordIndex [ 0, 1, 2 ] }"),
              "Error_parsing_file");
    // The parser accepts a text of comments alone, so this refusal comes from the reader's own
    // checks.
    EXPECT_EQ(readKey("# no coordinates\n"), "Error_parsing_file");
    EXPECT_EQ(readKey("Separator {"), "Error_parsing_file");
    // A file that cannot be opened and an empty name are reported under different keys.
    EXPECT_EQ(key(catchException([&] { qngeom::VrmlReader r(wide(dir.path("missing.wrl"))); })), "Cannot_open_VRML_file");
    EXPECT_EQ(key(catchException([&] { qngeom::VrmlReader r(u""); })), "Internal_geometry_error");
}

TEST(VrmlReader, ConversionsReportAndCreate) {
    // The tests that only construct readers do without these two calls; they come first here
    // because conversions follow.
    meshtables::initialize();
    initializeTavrelGeom();
    ScratchDir dir;
    {
        // Points without any face pass the reader's checks, and the conversion then yields no
        // geometry instead of an error.
        qngeom::VrmlReader r(wide(dir.write("p.wrl", "Coordinate3 { point 1 2 3 }")));
        qnbase::Prop opts;
        runtest::ActiveRun run;
        r.convertToGeoms(opts, run.info);
        EXPECT_TRUE(r.getGeoms().empty());
    }
    std::vector<meshfiles::Facet> cube = meshfiles::cube();
    std::string pts = "Coordinate3 { point [";
    std::string idx = "IndexedFaceSet { coordIndex [";
    // Points x + 2y + 4z, the cube's facets by index.
    for (int i = 0; i < 8; ++i)
        pts += std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string((i >> 2) & 1) + ",";
    // Each corner coordinate is 0 or 1, so the sum gives the number of the matching point: (1, 0,
    // 1) becomes 1 + 0 + 4 = 5, and point 5 was written from the bits 1, 0, 1.
    for (const auto& f : cube)
        for (int c = 0; c < 3; ++c)
            idx += std::to_string(int(f[c][0]) + 2 * int(f[c][1]) + 4 * int(f[c][2])) + (c == 2 ? ", -1," : ",");
    // Both lists end with a comma before the bracket, a form the grammar allows.
    qngeom::VrmlReader r(wide(dir.write("c.wrl", "Separator { " + pts + "] } " + idx + "] } }")));
    // The second extent counts points and triangles. A cube has 8 corners, and 6 sides of two
    // triangles each.
    EXPECT_EQ(r.getPtCoord().extent(1), 8u);
    EXPECT_EQ(r.getTriangles().extent(1), 12u);
    qnbase::Prop opts;
    runtest::ActiveRun run;
    r.convertToGeoms(opts, run.info);
    ASSERT_EQ(r.getGeoms().size(), 1u);
    EXPECT_EQ(r.getGeoms()[0]->getType(), 3);
    r.convertToMeshData(opts, run.info);
    EXPECT_EQ(r.getDomTri().size(), 12u);
    qnvec::Vector<qnbase::UString> msgs;
    run.info.getMessages(msgs);
    bool text = false;
    for (const auto& m : msgs) {
        std::string t;
        m.getAsciiString(t);
        // Looks for a part of the text in every message, so neither the order of messages nor
        // words around it matter.
        text = text || t.find("VRML file contains 12 triangles.") != std::string::npos;
    }
    EXPECT_TRUE(text);
}

TEST(VrmlReaderFiles, DebianAndToolMadeFiles) {
    for (const char* name : {"Wuson.wrl", "MotionCaptureROM.WRL"}) {
        SCOPED_TRACE(name);
        const std::string path = meshfiles::debianFile("assimp-testmodels", name);
        // Missing samples are passed over here; the check for the spider model below decides
        // whether the test is skipped.
        if (path.empty()) continue;
        EXPECT_EQ(key(catchException([&] { qngeom::VrmlReader r(wide(path)); })), "VRML_version_2.0_is_not_supported");
    }
    const std::string spider = meshfiles::debianFile("assimp-testmodels", "Spider_binary.stl");
    if (spider.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    ScratchDir dir;
    struct Tool {
        std::string cmd;
        size_t points;
        size_t triangles;
    };
    // Each tool writes its own version of the same model, so the expected counts belong to the
    // tool and not to the model.
    std::vector<Tool> tools;
    if (!meshfiles::tool("admesh").empty())
        tools.push_back({"admesh --write-vrml=" + dir.path("admesh.wrl") + " " + spider + " >/dev/null 2>&1", 711, 1354});
    if (!meshfiles::tool("gmsh").empty())
        tools.push_back({"gmsh " + spider + " -0 -format wrl -o " + dir.path("gmsh.wrl") + " >/dev/null 2>&1", 722, 1312});
    // One installed tool is enough to go on.
    if (tools.empty()) GTEST_SKIP() << "neither admesh nor gmsh is installed";
    meshtables::initialize();
    initializeTavrelGeom();
    for (size_t t = 0; t < tools.size(); ++t) {
        SCOPED_TRACE(tools[t].cmd);
        ASSERT_EQ(std::system(tools[t].cmd.c_str()), 0);
        // Without admesh the first entry is gmsh's, so the position alone does not identify the
        // tool; the point count of 711 does.
        const std::string out = dir.path(t == 0 && tools[t].points == 711 ? "admesh.wrl" : "gmsh.wrl");
        qngeom::VrmlReader r(wide(out));
        EXPECT_EQ(r.getPtCoord().extent(1), tools[t].points);
        EXPECT_EQ(r.getTriangles().extent(1), tools[t].triangles);
        if (tools[t].points == 711) {
            qnbase::Prop opts;
            runtest::ActiveRun run;
            r.convertToGeoms(opts, run.info);
            EXPECT_EQ(r.getGeoms().size(), 1u);
            // Every prefix fails unless it ends after the last closing brace.
            const std::string text = meshfiles::readAll(out);
            const size_t last = text.rfind('}');
            std::vector<size_t> cuts;
            // Coarse samples over the whole file, as parsing every prefix would take time that
            // grows with the square of its length.
            for (size_t n = 0; n < text.size(); n += 997) cuts.push_back(n);
            // Near the end every length is tried, because the result has to change there. The
            // condition keeps the unsigned subtraction from wrapping in a short file.
            for (size_t n = last > 64 ? last - 64 : 0; n <= text.size(); ++n) cuts.push_back(n);
            for (const size_t n : cuts) {
                const Parsed p = parse(text.substr(0, n));
                bool readerOk = p.ok;
                // Repeats the reader's demands on top of the parser's: some points, and whole
                // groups of four. The empty prefix needs this, since it parses successfully but
                // has no points.
                if (p.ok) readerOk = !p.coords.empty() && p.indices.size() % 4 == 0;
                // n is a length and last a position, so the brace is included from n = last + 1.
                // With last = 100, a prefix of 100 bytes must fail and one of 101 must pass.
                EXPECT_EQ(readerOk, n > last) << n;
            }
        }
    }
}

// Hand-written scenes with several Separators, transforms, USE and Switch.
std::vector<std::string> scenes() {
    // Two triangles sharing the edge from 1 to 2. The second scene draws them four times, once by
    // DEF and three times by USE, which makes 8 triangles. The third gives 4: these two, one from
    // whichChild 1 and one from whichChild -3, which walks all children; its last Switch draws
    // nothing. There the Group, unlike a Separator, leaves its scale in force for the face set
    // after it.
    const std::string tri = "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 1 ] }\n"
                            "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 1, 3, 2, -1 ] }\n";
    return {
        "#VRML V1.0 ascii\nSeparator { Translation { translation 1 2 3 } " + tri + "}\n"
        "Separator { Rotation { rotation 1 1 0 0.7 } Scale { scaleFactor 2 0.5 3 } " + tri + "}\n",
        "#VRML V1.0 ascii\nSeparator { DEF Part Separator { " + tri + "}\n"
        "Transform { translation 4 0 0 rotation 0 1 0 1.2 scaleFactor 1 2 3 scaleOrientation 1 0 0 0.3 "
        "center 0.5 0.5 0 }\nUSE Part\nTransformSeparator { MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 "
        "5 6 7 1 } USE Part }\nUSE Part }\n",
        "#VRML V1.0 ascii\nSeparator { " + tri + "Switch { whichChild 1 Cube { } Separator { Translation { "
        "translation 0 0 9 } IndexedFaceSet { coordIndex [ 3, 2, 1, -1 ] } } }\nSwitch { whichChild -3 Group { "
        "Scale { scaleFactor 3 3 3 } } IndexedFaceSet { coordIndex [ 0, 2, 3, -1 ] } }\n"
        "Switch { IndexedFaceSet { coordIndex [ 0, 1, 3, -1 ] } } }\n",
        "#VRML V1.0 ascii\nSeparator { Translation { translation 0 1 0 } Separator { Rotation { rotation 0 0 1 "
        "1.5707963 } " + tri + "} Coordinate3 { point [ 2 2 2, 3 2 2, 2 3 2 ] } Translation { translation 1 0 0 } "
        "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n",
    };
}

using Tri = std::array<std::array<double, 3>, 3>;

// Makes triangles comparable whatever their order and starting corner. The direction of winding is
// lost, so 0, 1, 2 and 2, 1, 0 become the same triangle.
std::vector<Tri> sortedTriangles(std::vector<Tri> tris) {
    for (Tri& t : tris) std::sort(t.begin(), t.end());
    std::sort(tris.begin(), tris.end());
    return tris;
}

// Compares two sets of triangles within a tolerance. Sorting alone is not enough, since tiny
// rounding differences can change the order of nearly equal triangles, so each one searches the
// whole other list.
void expectSameTriangles(std::vector<Tri> a, std::vector<Tri> b) {
    a = sortedTriangles(a);
    b = sortedTriangles(b);
    ASSERT_EQ(a.size(), b.size());
    // A triangle of b can be matched once only. With equal sizes, duplicates must then occur
    // equally often on both sides.
    std::vector<bool> used(b.size(), false);
    for (const Tri& t : a) {
        bool matched = false;
        for (size_t j = 0; j < b.size() && !matched; ++j) {
            if (used[j]) continue;
            bool same = true;
            // The tolerance is 1e-6 up to a magnitude of 1 and grows with the value beyond that,
            // so a coordinate of 9 may differ by 9e-6.
            for (int i = 0; i < 3 && same; ++i)
                for (int c = 0; c < 3; ++c)
                    same = same && std::fabs(t[i][c] - b[j][i][c]) <= 1e-6 * std::max(1.0, std::fabs(t[i][c]));
            if (same) matched = used[j] = true;
        }
        EXPECT_TRUE(matched) << t[0][0] << " " << t[0][1] << " " << t[0][2];
    }
}

// Triangles from the parser under test. After a failed parse the list is empty, so the comparison
// with a reference fails as well.
std::vector<Tri> ours(const std::string& text) {
    const Parsed p = parse(text);
    EXPECT_TRUE(p.ok);
    std::vector<Tri> out;
    const auto c = corners(p);
    for (size_t i = 0; i + 2 < c.size(); i += 3) out.push_back({c[i], c[i + 1], c[i + 2]});
    return out;
}

TEST(VrmlParserOracles, HandWrittenScenesAreValidVrml1) {
    const std::string ivinfo = meshfiles::tool("ivinfo");
    const std::string tovrml = meshfiles::tool("tovrmlx3d");
    // Either program is enough to run the test.
    if (ivinfo.empty() && tovrml.empty()) GTEST_SKIP() << "neither ivinfo nor tovrmlx3d is installed";
    ScratchDir dir;
    auto output = [](const std::string& cmd) {
        std::string out;
        FILE* p = popen((cmd + " 2>&1").c_str(), "r");
        char buf[512];
        while (p && fgets(buf, sizeof buf, p)) out += buf;
        if (p) pclose(p);
        return out;
    };
    for (const std::string& s : scenes()) {
        const std::string path = dir.write("scene.wrl", s);
        if (!ivinfo.empty()) {
            // The helper adds stderr to the captured text, so complaints are found too. The node
            // count shows that the scene was read, and "error" must not appear beside it.
            const std::string text = output(ivinfo + " " + path);
            EXPECT_NE(text.find("number of nodes under root"), std::string::npos) << text;
            EXPECT_EQ(text.find("error"), std::string::npos) << text;
        }
        if (!tovrml.empty()) {
            const std::string text = output(tovrml + " " + path + " >/dev/null");
            EXPECT_EQ(text.find("Error"), std::string::npos) << text;
        }
    }
}

#ifdef TV_HAVE_COIN
// Called by Coin for each triangle; data is the vector that was registered along with the
// callback.
void collect(void* data, SoCallbackAction* action, const SoPrimitiveVertex* v1, const SoPrimitiveVertex* v2,
             const SoPrimitiveVertex* v3) {
    auto* out = static_cast<std::vector<Tri>*>(data);
    Tri t;
    const SoPrimitiveVertex* v[3] = {v1, v2, v3};
    for (int i = 0; i < 3; ++i) {
        SbVec3f w;
        // Coin hands over points in the shape's own coordinates. The matrix in force brings them
        // to world space, where the parser's output already is.
        action->getModelMatrix().multVecMatrix(v[i]->getPoint(), w);
        t[i] = {w[0], w[1], w[2]};
    }
    out->push_back(t);
}

TEST(VrmlParserOracles, WorldSpaceTrianglesEqualCoin3D) {
#if defined(__SANITIZE_ADDRESS__)
    // Coin keeps what its type system allocates at initialisation until the process ends.
    __lsan::ScopedDisabler coinKeepsItsTypes;
#endif
    // Coin must be initialised before any other use of its classes.
    SoDB::init();
    for (const std::string& s : scenes()) {
        SCOPED_TRACE(s);
        SoInput in;
        in.setBuffer(s.data(), s.size());
        SoSeparator* root = SoDB::readAll(&in);
        ASSERT_NE(root, nullptr);
        // Coin nodes start with a count of zero, so the root needs a reference while the action
        // works on it. The unref afterwards releases the scene; the triangles were copied by then.
        root->ref();
        std::vector<Tri> coin;
        SoCallbackAction action;
        // Registering for the base class SoShape covers every kind of shape. A drawn Cube would
        // therefore add triangles that the parser does not produce; the only Cube in the scenes
        // sits in a Switch that selects another child.
        action.addTriangleCallback(SoShape::getClassTypeId(), collect, &coin);
        action.apply(root);
        root->unref();
        expectSameTriangles(ours(s), coin);
    }
}
#endif

}  // namespace
