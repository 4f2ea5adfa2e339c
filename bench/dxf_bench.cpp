// The DXF rows. DxfRead: reading a drawing of some 28 MB (10^5 LINEs, 10^4 bulged
// LWPOLYLINEs, 10^4 ARCs, 10^4 CIRCLEs, 10^3 INSERTs, R2000), ours beside ezdxf.readfile,
// which dxfreader_bench.py times in the same run. The drawing is written once by that script
// into TV_BENCH_DIR (default /tmp/tvdxfbench) and read from the page cache. Without
// python3-ezdxf the peer is skipped and a drawing of the same entities, written here in
// ezdxf's layout, is read. DxfReadDxflib: the same read beside libdxflib's DL_Dxf::in handing
// each entity to an interface that only counts them. DxfConvertLines: convertToGeoms of 10^5
// LINEs beside the kernel's slots called on the same segments. DxfWrite: writing 10^4 closed
// ten-sided parts and 10^4 arcs, ours (DxfWriter::write) beside ezdxf adding and saving the
// same LWPOLYLINEs and ARCs, timed by dxfwriter_bench.py in the same run; DxfWriteDxflib: the
// same write beside libdxflib's writer of those entities. Written files go to TV_BENCH_DIR.
#include <benchmark/benchmark.h>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "dxfreader.h"
#include "dxfwriter.h"
#include "geom.h"
#include "geomcurve2.h"
#include "initializegeom.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "runinfo.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "utilserialfactory.h"

namespace {

std::string dir() {
    const char* d = std::getenv("TV_BENCH_DIR");
    return d ? d : "/tmp/tvdxfbench";
}

// The entities of dxfreader_bench.py's drawing in the pairs ezdxf writes for R2000.
void writeStandIn(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    // A fixed seed, so that the drawing does not change from run to run.
    std::mt19937_64 rnd(87);
    std::uniform_real_distribution<double> coord(-1000, 1000), unit(-1, 1), radius(0.1, 50), angle(0, 360);
    // Starts above the handles written literally below (C, 1F and 20 to 23, all hexadecimal), so
    // that no handle occurs twice.
    unsigned handle = 0x100;
    // Writes what all entities share, as pairs of a group code line and a value line: type,
    // handle, owner, layer and subclass marker. It uses up one handle per call, and the caller
    // must follow it with the entity's own groups.
    auto head = [&](const char* type, const char* sub, int layer) {
        std::fprintf(f, "  0\n%s\n  5\n%X\n330\n1F\n100\nAcDbEntity\n  8\nL%d\n100\n%s\n", type, handle++, layer, sub);
    };
    // AC1015 is the version mark of R2000.
    std::fprintf(f, "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n");
    // The block PAIR holds a unit line and a circle of radius 0.5. The INSERTs at the end refer to
    // it by name, so the two names must agree.
    std::fprintf(f, "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n20\n330\n1F\n100\nAcDbEntity\n  8\n0\n"
                    "100\nAcDbBlockBegin\n  2\nPAIR\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\nPAIR\n  1\n\n"
                    "  0\nLINE\n  5\n21\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n"
                    " 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n  0\nCIRCLE\n  5\n22\n330\n1F\n100\nAcDbEntity\n"
                    "  8\n0\n100\nAcDbCircle\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n0.5\n  0\nENDBLK\n  5\n23\n"
                    "330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n  0\nENDSEC\n");
    std::fprintf(f, "  0\nSECTION\n  2\nENTITIES\n");
    for (int i = 0; i < 100000; ++i) {
        // Spreads the entities evenly over the layers L0 to L4.
        head("LINE", "AcDbLine", i % 5);
        // Seventeen significant digits are enough to get the same double back when the text is
        // parsed.
        std::fprintf(f, " 10\n%.17g\n 20\n%.17g\n 30\n0.0\n 11\n%.17g\n 21\n%.17g\n 31\n0.0\n", coord(rnd), coord(rnd),
                     coord(rnd), coord(rnd));
    }
    for (int i = 0; i < 10000; ++i) {
        head("LWPOLYLINE", "AcDbPolyline", i % 5);
        // Group 90 announces ten vertices and must match the loop below; the 0 in group 70 leaves
        // the polyline open.
        std::fprintf(f, " 90\n10\n 70\n0\n 43\n0.0\n");
        const double x = coord(rnd), y = coord(rnd);
        // The vertices zigzag to the right in unit steps. Group 42 is the bulge, the tangent of a
        // quarter of the arc's angle; between -1 and 1 every segment bends by less than a half
        // circle, to either side.
        for (int k = 0; k < 10; ++k) std::fprintf(f, " 10\n%.17g\n 20\n%.17g\n 42\n%.17g\n", x + k, y + k % 2, unit(rnd));
    }
    for (int i = 0; i < 10000; ++i) {
        head("ARC", "AcDbCircle", i % 5);
        // Centre and radius belong to the circle subclass, the angles in degrees to the arc
        // subclass that follows it. An end below the start is valid, since arcs run
        // counterclockwise: 350 to 10 spans 20 degrees.
        std::fprintf(f, " 10\n%.17g\n 20\n%.17g\n 30\n0.0\n 40\n%.17g\n100\nAcDbArc\n 50\n%.17g\n 51\n%.17g\n",
                     coord(rnd), coord(rnd), radius(rnd), angle(rnd), angle(rnd));
    }
    for (int i = 0; i < 10000; ++i) {
        head("CIRCLE", "AcDbCircle", i % 5);
        std::fprintf(f, " 10\n%.17g\n 20\n%.17g\n 30\n0.0\n 40\n%.17g\n", coord(rnd), coord(rnd), radius(rnd));
    }
    for (int i = 0; i < 1000; ++i) {
        head("INSERT", "AcDbBlockReference", i % 5);
        std::fprintf(f, "  2\nPAIR\n 10\n%.17g\n 20\n%.17g\n 30\n0.0\n 50\n%.17g\n", coord(rnd), coord(rnd), angle(rnd));
    }
    std::fprintf(f, "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n  0\nENDSEC\n  0\nEOF\n");
    std::fclose(f);
}

// The flag tells the ezdxf row whether the file came from its own script; if not, that row is
// skipped.
struct Drawing {
    std::string path;
    bool byEzdxf = false;
};

const Drawing& drawing() {
    static const Drawing d = [] {
        Drawing out;
        std::filesystem::create_directories(dir());
        out.path = dir() + "/drawing.dxf";
        const std::string standIn = dir() + "/drawing_standin.dxf";
        // A drawing left by an earlier run is used again. After a change to the entities the old
        // file has to be deleted for the change to show.
        if (!std::filesystem::exists(out.path)) {
            const std::string cmd = std::string("/usr/bin/python3 ") + TV_DXF_BENCH_SCRIPT + " make " + out.path + " >/dev/null 2>&1";
            // Removes whatever a failed script left behind, as the mere existence of the file
            // decides below, and in later runs, whether ezdxf made it.
            if (std::system(cmd.c_str()) != 0) std::filesystem::remove(out.path);
        }
        out.byEzdxf = std::filesystem::exists(out.path);
        // This drawing has a file name of its own, so a later run that has ezdxf still finds the
        // first name free and makes the real one.
        if (!out.byEzdxf) {
            std::fprintf(stderr, "ezdxf did not write the drawing: reading a stand-in of the same entities\n");
            if (!std::filesystem::exists(standIn)) writeStandIn(standIn);
            out.path = standIn;
        }
        return out;
    }();
    return d;
}

void ours(benchmark::State& state) {
    const std::string& path = drawing().path;
    for (auto _ : state) {
        // A new reader for every pass, so each one reads the whole file. The path is widened byte
        // by byte, which suits ASCII names.
        qngeom::DxfReader r(std::u16string(path.begin(), path.end()));
        benchmark::DoNotOptimize(r.getEntities().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

void ezdxf(benchmark::State& state) {
    if (!drawing().byEzdxf) {
        state.SkipWithError("python3-ezdxf is not installed");
        return;
    }
    const std::string cmd = std::string("/usr/bin/python3 ") + TV_DXF_BENCH_SCRIPT + " read " + drawing().path + " 1";
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        double seconds = -1;
        // The script prints its own time as a number, and -1 stands for every failure: no process,
        // no output or output that is not a number.
        if (!p || std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
        if (p) pclose(p);
        if (seconds < 0) {
            state.SkipWithError("ezdxf.readfile failed");
            return;
        }
        // Only the time the script reports is counted, not the start of the process. This takes
        // effect because the row is registered with UseManualTime.
        state.SetIterationTime(seconds);
    }
}

// Counts what libdxflib hands on, so that the peer does no more than parse.
class Counting : public DL_CreationAdapter {
public:
    void addLine(const DL_LineData&) override { ++entities; }
    void addArc(const DL_ArcData&) override { ++entities; }
    void addCircle(const DL_CircleData&) override { ++entities; }
    void addPolyline(const DL_PolylineData&) override { ++entities; }
    // Polyline vertices arrive one call at a time, so they have their own counter; otherwise the
    // 10^4 polylines would add another 10^5 to the entities.
    void addVertex(const DL_VertexData&) override { ++vertices; }
    void addInsert(const DL_InsertData&) override { ++entities; }
    long entities = 0;
    long vertices = 0;
};

void dxflib(benchmark::State& state) {
    const std::string& path = drawing().path;
    long entities = 0;
    for (auto _ : state) {
        Counting counts;
        DL_Dxf dxf;
        if (!dxf.in(path, &counts)) {
            state.SkipWithError("libdxflib cannot read the drawing");
            return;
        }
        benchmark::DoNotOptimize(counts.vertices);
        // The counter object ends with each pass, so its result is carried out of the loop for the
        // report.
        entities = counts.entities;
    }
    state.counters["entities"] = static_cast<double>(entities);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

}  // namespace

// convertToGeoms in coercion "off" of 10^5 LINEs, against the kernel's Bezier-curve and part
// slots called in a loop on the same segments.
namespace convertlines {

// The file and the array hold the same segments, one for the reader and one for the direct kernel
// calls. Line i takes the four values from index 4 * i.
struct Segments {
    std::string path;
    std::vector<double> coords;  // x0, y0, x1, y1 per line
};

// Unlike the large drawing, this file is written afresh in every run, so it always matches the
// coordinates in memory.
const Segments& segments() {
    static const Segments s = [] {
        Segments out;
        std::filesystem::create_directories(dir());
        out.path = dir() + "/lines.dxf";
        std::mt19937_64 rnd(871);
        std::uniform_real_distribution<double> coord(-1000, 1000);
        FILE* f = std::fopen(out.path.c_str(), "w");
        if (!f) return out;
        std::fprintf(f, "  0\nSECTION\n  2\nENTITIES\n");
        for (int i = 0; i < 100000; ++i) {
            double c[4];
            // Drawing the four values one after another fixes their order as x0, y0, x1, y1, and
            // each goes both into the array and into the file.
            for (double& v : c) {
                v = coord(rnd);
                out.coords.push_back(v);
            }
            std::fprintf(f, "  0\nLINE\n  8\nL%d\n 10\n%.17g\n 20\n%.17g\n 30\n0.0\n 11\n%.17g\n 21\n%.17g\n 31\n0.0\n",
                         i % 5, c[0], c[1], c[2], c[3]);
        }
        std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
        std::fclose(f);
        return out;
    }();
    return s;
}

void ours(benchmark::State& state) {
    const std::string& path = segments().path;
    // The file is read once, before the loop. Each pass only converts the entities already in the
    // reader.
    qngeom::DxfReader reader(std::u16string(path.begin(), path.end()));
    qnutil::RunInfo info;
    for (auto _ : state) {
        qnbase::Prop options;
        options.setString("coercion", "off");
        reader.convertToGeoms(options, info);
        benchmark::DoNotOptimize(reader.getGeoms().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}

void peer(benchmark::State& state) {
    const std::vector<double>& c = segments().coords;
    // The same small tables serve every segment: one edge from vertex 0 to vertex 1, lying on
    // curve 0.
    const int vtxDomain[2] = {-1, -1}, edgeVtx[2] = {0, 1}, edgeCurve[1] = {0}, edgeUpDown[2] = {0, 0};
    // The edge covers the whole curve from 0 to 1. Equal weights make the curve of degree 1 a
    // plain straight segment with uniform parameter.
    const double edgePar[2] = {0.0, 1.0}, w[2] = {1.0, 1.0};
    for (auto _ : state) {
        std::vector<std::shared_ptr<Geom>> geoms;
        geoms.reserve(c.size() / 4);
        for (size_t i = 0; i < c.size(); i += 4) {
            const double x[2] = {c[i], c[i + 2]}, y[2] = {c[i + 1], c[i + 3]};
            // The vertex array holds both x values and then both y values: the line from (1, 2) to
            // (3, 4) gives 1, 3, 2, 4.
            const double vtx[4] = {c[i], c[i + 2], c[i + 1], c[i + 3]};
            std::vector<std::shared_ptr<GeomCurve2>> curves(1);
            // The curve has to exist before the part, which refers to it by its index in curves.
            tavrelGeomUtil().createBezierCurve2(curves[0], 1, x, y, w);
            std::shared_ptr<Geom> g;
            tavrelGeomUtil().createPart2FromDxf(g, 1, true, vtx, 4, vtxDomain, 2, edgeVtx, 2, edgePar, 2, edgeCurve, 1,
                                                edgeUpDown, 2, curves, 1e-10);
            geoms.push_back(std::move(g));
        }
        benchmark::DoNotOptimize(geoms.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}

// Rows are registered by call here, not by macro, so that the geometry kernel is initialized
// before any of them runs.
void registerRows() {
    initializeTavrelGeom();
    benchmark::RegisterBenchmark("DxfConvertLines/ours", ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DxfConvertLines/peer", peer)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace convertlines

// DxfWriter::write of 10^4 closed ten-sided parts and 10^4 arcs, the parts built by the kernel
// stand-in, beside ezdxf and libdxflib writing the same LWPOLYLINEs and ARCs.
namespace dxfwrite {

using qnvec::DVec2;

constexpr int c_count = 10000;

// Inside this namespace the names dir, drawing, ours, ezdxf and dxflib mean the functions defined
// here, not those at the top of the file. This dir also creates the directory, as the rows here
// write without calling the other drawing function.
std::string dir() {
    const char* d = std::getenv("TV_BENCH_DIR");
    const std::string out = d ? d : "/tmp/tvdxfbench";
    std::filesystem::create_directories(out);
    return out;
}

// Polygon k: ten corners on the unit circle about (3 (k mod 100), 3 (k div 100)).
std::vector<DVec2> polygon(int k) {
    // Corners run counterclockwise and the first is not repeated at the end. Centres are 3 apart
    // and the radius is 1, so the polygons never touch; k = 205 has its centre at (15, 6).
    std::vector<DVec2> p;
    for (int i = 0; i < 10; ++i) {
        const double a = 2 * std::numbers::pi * i / 10;
        p.emplace_back(3.0 * (k % 100) + std::cos(a), 3.0 * (k / 100) + std::sin(a));
    }
    return p;
}

struct Arc {
    DVec2 centre;
    double radius, start, end;  // degrees
};

// The rows of arcs go downwards from y = -3, away from the polygons' centres at y >= 0. Starts lie
// between 10 and 59 and ends between 200 and 289, so an end is always larger than its start. For k
// = 205 the centre is (15, -9), the radius 1.2 and the angles 15 and 225.
Arc arc(int k) {
    return {{3.0 * (k % 100), -3.0 * (k / 100) - 3.0}, 1.0 + 0.1 * (k % 7), 10.0 + k % 50, 200.0 + k % 90};
}

// Gives 10001 geometries: one part for each polygon and a last one that holds all the arcs.
std::vector<std::shared_ptr<Geom>> drawing() {
    std::vector<std::shared_ptr<Geom>> geoms;
    for (int k = 0; k < c_count; ++k) {
        qntavrel::Part2Table t;
        t.type = 2;
        t.numDomains = 1;
        const auto pts = polygon(k);
        for (const DVec2& p : pts) t.vertices.push_back({p});
        for (int i = 0; i < 10; ++i) {
            qntavrel::Part2Table::Edge e;
            // The remainder closes the outline: edge 9 runs from corner 9 back to corner 0.
            const DVec2 a = pts[i], b = pts[(i + 1) % 10];
            // The direction is the full difference of the corners, so parameter 0 is a and
            // parameter 1 is b.
            e.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
            e.start = i, e.end = (i + 1) % 10, e.up = 1;
            t.edges.push_back(e);
        }
        geoms.push_back(std::make_shared<qntavrel::Tavrel2Part>(t));
    }
    qntavrel::Part2Table arcs;
    arcs.type = 1;
    for (int k = 0; k < c_count; ++k) {
        const Arc a = arc(k);
        // The circle's parameter is an angle in radians, while the table above is in degrees as
        // DXF writes them.
        const double t0 = a.start * std::numbers::pi / 180, t1 = a.end * std::numbers::pi / 180;
        auto c = std::make_shared<qntavrel::TavrelCircle2>(a.centre, DVec2(1, 0), DVec2(0, 1), a.radius);
        // Taken before the two vertices are added, so it is the index of the first: arc k owns
        // vertices 2k and 2k + 1 and shares none.
        const int v = static_cast<int>(arcs.vertices.size());
        DVec2 p0, p1;
        // The end points are evaluated on the circle itself, so the vertices agree with the curve
        // at t0 and t1.
        c->curveEval0(t0, p0);
        c->curveEval0(t1, p1);
        arcs.vertices.push_back({p0});
        arcs.vertices.push_back({p1});
        qntavrel::Part2Table::Edge e;
        e.curve = c;
        e.t0 = t0, e.t1 = t1, e.start = v, e.end = v + 1;
        arcs.edges.push_back(e);
    }
    geoms.push_back(std::make_shared<qntavrel::Tavrel2Part>(arcs));
    return geoms;
}

void ours(benchmark::State& state) {
    // Built once for both rows that use this function, and outside the timing loop.
    static const auto geoms = drawing();
    const std::string path = dir() + "/written_ours.dxf";
    const std::u16string name(path.begin(), path.end());
    // Every pass writes the same file again, so the size taken after the loop is that of one pass.
    for (auto _ : state) DxfWriter::write(geoms, name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

void ezdxf(benchmark::State& state) {
    const std::string cmd = std::string("/usr/bin/python3 ") + TV_DXFWRITER_BENCH_SCRIPT + " write " + dir() +
                            "/written_ezdxf.dxf 1 2>/dev/null";
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        double seconds = -1;
        if (!p || std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
        if (p) pclose(p);
        // Error output is discarded by the command, so a script that cannot run shows only as a
        // number that never came.
        if (seconds < 0) {
            state.SkipWithError("python3-ezdxf is not installed or failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void dxflib(benchmark::State& state) {
    const std::string path = dir() + "/written_dxflib.dxf";
    // Layer 0 with colour, width and line type all taken from the layer; 256 and -1 are the DXF
    // codes for that.
    const DL_Attributes attributes("0", 256, -1, "BYLAYER", 1.0);
    for (auto _ : state) {
        DL_Dxf dxf;
        // The writer comes back as a raw pointer that the caller must delete, and is null when the
        // file cannot be opened.
        std::unique_ptr<DL_WriterA> dw(dxf.out(path.c_str(), DL_Codes::AC1015));
        if (!dw) {
            state.SkipWithError("libdxflib cannot create the file");
            return;
        }
        dxf.writeHeader(*dw);
        // writeHeader leaves its section open for further variables, so it has to be closed here
        // before the entities begin.
        dw->sectionEnd();
        dw->sectionEntities();
        for (int k = 0; k < c_count; ++k) {
            // Ten vertices and flag 1 for a closed polyline. The count is written ahead of the
            // vertices, so it must equal the number of corners that polygon gives.
            dxf.writePolyline(*dw, DL_PolylineData(10, 0, 0, 1), attributes);
            for (const DVec2& p : polygon(k)) dxf.writeVertex(*dw, DL_VertexData(p.x, p.y, 0, 0));
            dxf.writePolylineEnd(*dw);
        }
        for (int k = 0; k < c_count; ++k) {
            // Polygons and arcs are computed again in every pass, so that small cost is part of
            // this row's time.
            const Arc a = arc(k);
            dxf.writeArc(*dw, DL_ArcData(a.centre.x, a.centre.y, 0, a.radius, a.start, a.end), attributes);
        }
        dw->sectionEnd();
        dxf.writeObjects(*dw);
        dxf.writeObjectsEnd(*dw);
        dw->dxfEOF();
        dw->close();
    }
}

void registerRows() {
    initializeTavrelGeom();
    benchmark::RegisterBenchmark("DxfWrite/ours", ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    // Each iteration starts a Python process, so one is enough. The manual time makes the row use
    // the seconds the script reports.
    benchmark::RegisterBenchmark("DxfWrite/peer", ezdxf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("DxfWriteDxflib/ours", ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DxfWriteDxflib/peer", dxflib)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace dxfwrite

// The libraries are initialized first, then the rows are registered, and only then does the run
// start. The unqualified ours, ezdxf and dxflib here are the reading functions; the other two sets
// are reached through their own registerRows.
int main(int argc, char** argv) {
    qnutil::initializeUtil();
    qngeom::initializeGeom();
    benchmark::RegisterBenchmark("DxfRead/ours", ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DxfRead/peer", ezdxf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("DxfReadDxflib/ours", ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DxfReadDxflib/peer", dxflib)->Unit(benchmark::kMillisecond)->UseRealTime();
    convertlines::registerRows();
    dxfwrite::registerRows();
    return tvbench::runWithRatios(argc, argv);
}
