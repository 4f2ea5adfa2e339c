// The DXF reader and conversion on the drawings of librecad-data and openscad-testing-data:
// counts against a pass over ezdxf's tag loader, conversion in coercion "off", and the areas of
// the solids of single outlines against openscad's extrusion measured by admesh.
#include "dxfreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exception.h"
#include "geom.h"
#include "geomcurve2.h"
#include "initializegeom.h"
#include "meshfiletestutil.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrel2part.h"
#include "tvtavrelgeom.h"
#include "utilserialfactory.h"

namespace {

namespace fs = std::filesystem;
using qngeom::DxfReader;

// Reads the installed sample drawings with DxfReader and checks them against outside programs, all
// started through run(). A Python script gives one line of text per drawing, which summary() must
// match character for character; openscad and admesh give a volume, which area() must match within
// a tolerance. run() returns empty text when a command fails, so a missing tool shows up as
// missing output. The suite's setup must have run before a reader converts anything.
std::string run(const std::string& cmd) {
    std::string text;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
        // A failing exit status discards the text already read, so partial output is not taken for
        // an answer.
        if (pclose(p) != 0) return "";
    }
    return text;
}

std::vector<std::string> drawings() {
    std::vector<std::string> out;
    for (const char* root : {"/usr/share/librecad", TV_OPENSCAD_TESTDATA_DIR}) {
        std::error_code ec;
        // A package that is not installed adds no files instead of failing the test.
        if (!fs::is_directory(root, ec)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root, ec))
            if (e.is_regular_file() && e.path().extension() == ".dxf") out.push_back(e.path().string());
    }
    // Directory iteration has no fixed order; sorting makes runs comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// Hex digits keep commas, braces and non-ASCII bytes in a name from being mistaken for the
// separators of the summary: "A1" becomes "4131". Reading the bytes as unsigned keeps the index c
// >> 4 within 0 to 15.
std::string hexed(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h.push_back(digits[c >> 4]);
        h.push_back(digits[c & 15]);
    }
    return h;
}

const char* kindOf(const qngeom::DxfEntity& e) {
    // The first cast that succeeds decides, so a class derived from another one in this list has
    // to be tested before its base.
    if (dynamic_cast<const qngeom::DxfArc*>(&e)) return "ARC";
    if (dynamic_cast<const qngeom::DxfCircle*>(&e)) return "CIRCLE";
    if (dynamic_cast<const qngeom::DxfEllipse*>(&e)) return "ELLIPSE";
    if (dynamic_cast<const qngeom::DxfInsert*>(&e)) return "INSERT";
    if (dynamic_cast<const qngeom::DxfLine*>(&e)) return "LINE";
    if (dynamic_cast<const qngeom::DxfLWPolyLine*>(&e)) return "LWPOLYLINE";
    if (dynamic_cast<const qngeom::DxfPoint*>(&e)) return "POINT";
    if (dynamic_cast<const qngeom::DxfPolyLine*>(&e)) return "POLYLINE";
    if (dynamic_cast<const qngeom::DxfSolid*>(&e)) return "SOLID";
    if (dynamic_cast<const qngeom::DxfSpline*>(&e)) return "SPLINE";
    return "?";
}

std::string counted(const std::vector<std::shared_ptr<qngeom::DxfEntity>>& list) {
    // The map sorts the kinds by name, which gives text such as "ARC:2;LINE:5" whatever the order
    // in the drawing. An empty list gives an empty string.
    std::map<std::string, int> n;
    for (const auto& e : list) ++n[kindOf(*e)];
    std::string s;
    for (const auto& [k, c] : n) s += (s.empty() ? "" : ";") + k + ":" + std::to_string(c);
    return s;
}

// The oracle's line for what the reader read.
std::string summary(const DxfReader& r) {
    qnbase::Prop p;
    r.getLayers(p);
    std::string layers, blocks, unsupported;
    for (const std::string& l : p.getVectorString("layers")) layers += (layers.empty() ? "" : ",") + hexed(l);
    // A block named B that holds one line appears as "42{LINE:1}"; blocks keep the reader's order.
    for (const auto& b : r.getBlocks())
        blocks += (blocks.empty() ? "" : ",") + hexed(b.name) + "{" + counted(b.entities) + "}";
    for (const std::string& u : r.getUnsupportedTypes()) unsupported += (unsupported.empty() ? "" : ",") + hexed(u);
    return "layers=" + layers + " counts=" + counted(r.getEntities()) + " blocks=" + blocks +
           " unsupported=" + unsupported;
}

class DxfRealFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        initializeTavrelGeom();
    }
};

TEST_F(DxfRealFiles, ReadWithTheOraclesCountsAndConvert) {
    const std::vector<std::string> files = drawings();
    if (files.empty()) GTEST_SKIP() << "librecad-data and openscad-testing-data are not installed";
    meshfiles::ScratchDir dir;
    const std::string list = dir.path("list.txt");
    {
        // The inner scope closes the list file, so its text is on disk before the script opens it.
        std::ofstream f(list);
        for (const auto& p : files) f << p << "\n";
    }
    // The script's lines are matched to the files by position alone, so both sides must follow the
    // order of the list.
    std::istringstream oracle(
        run(std::string("/usr/bin/python3 ") + TV_DXF_FIXTURE_DIR + "/dxf_counts.py " + list + " 2>/dev/null"));
    int converted = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::string want;
        // Stops the test, because after a missing line the later files would have nothing to be
        // compared with.
        ASSERT_TRUE(std::getline(oracle, want)) << "the ezdxf pass gave no line";
        try {
            DxfReader r(meshfiles::wide(path));
            EXPECT_EQ(summary(r), want);
            qnbase::Prop o;
            o.setString("coercion", "off");
            qnutil::RunInfo info;
            r.convertToGeoms(o, info);
            ++converted;
        } catch (const qnbase::Exception& e) {
            // Recorded without stopping, so one drawing that fails does not hide the results of
            // the others.
            ADD_FAILURE() << e.toString();
        }
    }
    EXPECT_EQ(converted, static_cast<int>(files.size()));
}

// The area of the part's domains by Green's formula along each edge's curve.
double area(const qntavrel::Part2Table& t) {
    // Nodes and weights of five-point Gauss-Legendre quadrature on -1 to 1; the weights add up to
    // 2, the length of that interval.
    static const double nodes[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                    0.9061798459386640};
    static const double weights[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                      0.4786286704993665, 0.2369268850561891};
    double a = 0;
    for (const auto& e : t.edges) {
        // An edge counts when exactly one of its sides has a domain number above 0. Between two
        // domains the contributions would cancel, so such an edge gives 0 and is skipped.
        const int side = (e.up > 0 ? 1 : 0) - (e.down > 0 ? 1 : 0);
        if (side == 0) continue;
        constexpr int pieces = 64;
        const double h = (e.t1 - e.t0) / pieces;
        double integral = 0;
        for (int k = 0; k < pieces; ++k)
            for (int g = 0; g < 5; ++g) {
                qnvec::DVec2 p, d;
                // Maps a node from -1 to 1 onto piece k: -1 would fall on t0 + h * k and 1 on t0 +
                // h * (k + 1).
                e.curve->curveEval1(e.t0 + h * (k + 0.5 + 0.5 * nodes[g]), p, d);
                // 0.5 * h is the scale of that mapping. For a counterclockwise unit square at the
                // origin, the two edges on the axes give 0 and the other two 0.5 each, so the area
                // is 1.
                integral += weights[g] * 0.5 * h * (p.x * d.y - p.y * d.x) / 2;
            }
        // sense turns the sign when the edge runs against its curve.
        a += side * e.sense * integral;
    }
    return a;
}

TEST_F(DxfRealFiles, SolidAreasMatchOpenscad) {
    // The && makes the command fail when either program is missing, and run() then returns an
    // empty string.
    if (run("command -v openscad && command -v admesh").empty()) GTEST_SKIP() << "openscad or admesh missing";
    meshfiles::ScratchDir dir;
    for (const char* name :
         {"circle", "ellipse", "lwpolyline-closed", "polygon-concave", "polygon-concave-simple", "polygon8"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(TV_OPENSCAD_TESTDATA_DIR) + "/dxf/" + name + ".dxf";
        // Skipping leaves the whole test, so the names after a missing file are not checked
        // either.
        if (!fs::exists(path)) GTEST_SKIP() << path << " missing";
        DxfReader r(meshfiles::wide(path));
        qnbase::Prop o;
        o.setString("coercion", "solid");
        qnutil::RunInfo info;
        r.convertToGeoms(o, info);
        ASSERT_EQ(r.getGeoms().size(), 1u);
        EXPECT_EQ(r.getGeoms()[0]->getType(), 2);
        const double ours = area(dynamic_cast<const qntavrel::Tavrel2Part&>(*r.getGeoms()[0]).table());

        const std::string scad = dir.path(std::string(name) + ".scad"), stl = dir.path(std::string(name) + ".stl");
        // The temporary stream closes at the end of the statement, before openscad reads the
        // script. With height 1 the volume equals the area.
        std::ofstream(scad) << "$fn=720; linear_extrude(height=1) import(\"" << path << "\");\n";
        run("openscad -o " + stl + " " + scad + " >/dev/null 2>&1");
        const std::string report = run("admesh " + stl + " 2>/dev/null");
        const size_t at = report.find("Volume");
        // The exit status of openscad is not looked at; a failed export shows up here as a report
        // without a volume.
        ASSERT_NE(at, std::string::npos) << report;
        const double volume = std::stod(report.substr(report.find(':', at) + 1));
        // A circle drawn as a 720-sided polygon loses about 1.3e-5 of its area, well inside the
        // tolerance of 1e-4.
        EXPECT_NEAR(ours / volume, 1.0, 1e-4) << ours << " against " << volume;
    }
}

}  // namespace
