// Writing 10^4 closed ten-sided parts and 10^4 arcs as DXF: ours (DxfWriter::write) beside
// ezdxf adding and saving the same LWPOLYLINEs and ARCs (timed by dxfwriter_bench.py in the
// same run), and beside libdxflib's writer of the same entities. Files go to TV_BENCH_DIR
// (default /tmp/tvdxfbench).
#include <benchmark/benchmark.h>

#include <dxflib/dl_dxf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "dxfwriter.h"
#include "initializegeom.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "utilserialfactory.h"

namespace dxfwrite {

using qnvec::DVec2;

// Polygon and arc indices run from 0 to 9999, so k div 100 stays below 100 and each set fills a
// grid of 100 by 100. The command built in ezdxf() does not carry this count, so a change here
// does not reach the script through it.
constexpr int c_count = 10000;

// Directories that exist already are accepted, so each benchmark can call this; a real failure
// throws.
std::string dir() {
    const char* d = std::getenv("TV_BENCH_DIR");
    const std::string out = d ? d : "/tmp/tvdxfbench";
    std::filesystem::create_directories(out);
    return out;
}

// Polygon k: ten corners on the unit circle about (3 (k mod 100), 3 (k div 100)).
std::vector<DVec2> polygon(int k) {
    std::vector<DVec2> p;
    // Corners run counterclockwise in steps of 36 degrees and the first is not repeated, so
    // callers close the outline themselves: drawing() by wrapping the index, dxflib() by a flag.
    for (int i = 0; i < 10; ++i) {
        const double a = 2 * std::numbers::pi * i / 10;
        // The parentheses keep k / 100 an integer division: k = 205 has its centre at (15, 6) and
        // its first corner at (16, 6).
        p.emplace_back(3.0 * (k % 100) + std::cos(a), 3.0 * (k / 100) + std::sin(a));
    }
    return p;
}

struct Arc {
    DVec2 centre;
    double radius, start, end; // degrees
};

// Rows go downwards from y = -3, which keeps the arcs below the polygons. For k = 205 the centre
// is (15, -9), the radius 1.2 and the angles 15 and 225. Starts stay below 60 and ends at 200 or
// above, so the end always exceeds the start.
Arc arc(int k) {
    return {{3.0 * (k % 100), -3.0 * (k / 100) - 3.0}, 1.0 + 0.1 * (k % 7), 10.0 + k % 50, 200.0 + k % 90};
}

// Returns 10,001 parts: one for each polygon, then a single one holding all the arcs.
std::vector<std::shared_ptr<Geom>> drawing() {
    std::vector<std::shared_ptr<Geom>> geoms;
    for (int k = 0; k < c_count; ++k) {
        qntavrel::Part2Table t;
        t.type = 2;
        t.numDomains = 1;
        const auto pts = polygon(k);
        for (const DVec2& p : pts)
            t.vertices.push_back({p});
        for (int i = 0; i < 10; ++i) {
            qntavrel::Part2Table::Edge e;
            const DVec2 a = pts[i], b = pts[(i + 1) % 10];
            // The direction is the whole vector from corner to corner, not a unit vector, to go
            // with the parameter range 0 to 1.
            e.curve = std::make_shared<qntavrel::TavrelLine2>(a, DVec2(b.x - a.x, b.y - a.y), 0.0, 1.0);
            // Side 9 ends at vertex 0, which closes the outline.
            e.start = i, e.end = (i + 1) % 10, e.up = 1;
            t.edges.push_back(e);
        }
        geoms.push_back(std::make_shared<qntavrel::Tavrel2Part>(t));
    }
    qntavrel::Part2Table arcs;
    arcs.type = 1;
    for (int k = 0; k < c_count; ++k) {
        const Arc a = arc(k);
        // The circle is evaluated in radians, while Arc holds degrees.
        const double t0 = a.start * std::numbers::pi / 180, t1 = a.end * std::numbers::pi / 180;
        auto c = std::make_shared<qntavrel::TavrelCircle2>(a.centre, DVec2(1, 0), DVec2(0, 1), a.radius);
        // Taken before the two vertices are appended, so arc k owns vertices 2k and 2k + 1; arc 3
        // gets 6 and 7.
        const int v = static_cast<int>(arcs.vertices.size());
        DVec2 p0, p1;
        // Evaluating the circle itself makes the end vertices agree with the curve at t0 and t1.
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
    // Built once and shared by both registrations of this function, outside the timed loop.
    static const auto geoms = drawing();
    const std::string path = dir() + "/written_ours.dxf";
    const std::u16string name(path.begin(), path.end());
    for (auto _ : state)
        DxfWriter::write(geoms, name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

void ezdxf(benchmark::State& state) {
    const std::string cmd = std::string("/usr/bin/python3 ") + TV_DXFWRITER_BENCH_SCRIPT + " write " + dir() +
                            "/written_ezdxf.dxf 1 2>/dev/null";
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        // A negative time marks failure, whether the pipe did not open or the output did not begin
        // with a number.
        double seconds = -1;
        if (!p || std::fscanf(p, "%lf", &seconds) != 1)
            seconds = -1;
        if (p)
            pclose(p);
        if (seconds < 0) {
            state.SkipWithError("python3-ezdxf is not installed or failed");
            return;
        }
        // Only the time the script reports is counted, not the start of the interpreter; this
        // needs UseManualTime at registration.
        state.SetIterationTime(seconds);
    }
}

void dxflib(benchmark::State& state) {
    const std::string path = dir() + "/written_dxflib.dxf";
    const DL_Attributes attributes("0", 256, -1, "BYLAYER", 1.0);
    for (auto _ : state) {
        DL_Dxf dxf;
        // The writer is owned here and made anew for each iteration, so opening and closing the
        // file are part of the time.
        std::unique_ptr<DL_WriterA> dw(dxf.out(path.c_str(), DL_Codes::AC1015));
        if (!dw) {
            state.SkipWithError("libdxflib cannot create the file");
            return;
        }
        dxf.writeHeader(*dw);
        // writeHeader leaves its section open, so it must be ended before the entities begin.
        dw->sectionEnd();
        dw->sectionEntities();
        for (int k = 0; k < c_count; ++k) {
            // The 10 is written ahead of the vertices and must match the number that follow; the
            // final 1 marks the polyline as closed.
            dxf.writePolyline(*dw, DL_PolylineData(10, 0, 0, 1), attributes);
            for (const DVec2& p : polygon(k))
                dxf.writeVertex(*dw, DL_VertexData(p.x, p.y, 0, 0));
            dxf.writePolylineEnd(*dw);
        }
        for (int k = 0; k < c_count; ++k) {
            const Arc a = arc(k);
            // dxflib takes arc angles in degrees, so they pass unconverted.
            dxf.writeArc(*dw, DL_ArcData(a.centre.x, a.centre.y, 0, a.radius, a.start, a.end), attributes);
        }
        dw->sectionEnd();
        dxf.writeObjects(*dw);
        dxf.writeObjectsEnd(*dw);
        dw->dxfEOF();
        dw->close();
    }
}

} // namespace dxfwrite

int main(int argc, char** argv) {
    // The initialisers run before any benchmark builds geometry, which first happens inside
    // runWithRatios.
    qnutil::initializeUtil();
    qngeom::initializeGeom();
    initializeTavrelGeom();
    benchmark::RegisterBenchmark("DxfWrite/ours", dxfwrite::ours)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("DxfWrite/peer", dxfwrite::ezdxf)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    // The same function is registered again so that each peer has an entry of ours under its own
    // prefix.
    benchmark::RegisterBenchmark("DxfWriteDxflib/ours", dxfwrite::ours)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("DxfWriteDxflib/peer", dxfwrite::dxflib)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return tvbench::runWithRatios(argc, argv);
}
