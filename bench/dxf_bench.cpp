// Reading a DXF drawing of some 28 MB (10^5 LINEs, 10^4 bulged LWPOLYLINEs, 10^4 ARCs,
// 10^4 CIRCLEs, 10^3 INSERTs, R2000), ours beside ezdxf.readfile, which dxfreader_bench.py
// times in the same run. The drawing is written once by that script into TV_BENCH_DIR
// (default /tmp/tvdxfbench) and read from the page cache. Without python3-ezdxf the peer is
// skipped and a drawing of the same entities, written here in ezdxf's layout, is read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench_ratio.h"
#include "dxfreader.h"
#include "initializegeom.h"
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
    std::mt19937_64 rnd(87);
    std::uniform_real_distribution<double> coord(-1000, 1000), unit(-1, 1), radius(0.1, 50), angle(0, 360);
    unsigned handle = 0x100;
    auto head = [&](const char* type, const char* sub, int layer) {
        std::fprintf(f, "  0\n%s\n  5\n%X\n330\n1F\n100\nAcDbEntity\n  8\nL%d\n100\n%s\n", type, handle++, layer, sub);
    };
    std::fprintf(f, "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n");
    std::fprintf(f, "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n20\n330\n1F\n100\nAcDbEntity\n  8\n0\n"
                    "100\nAcDbBlockBegin\n  2\nPAIR\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\nPAIR\n  1\n\n"
                    "  0\nLINE\n  5\n21\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n"
                    " 30\n0.0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n  0\nCIRCLE\n  5\n22\n330\n1F\n100\nAcDbEntity\n"
                    "  8\n0\n100\nAcDbCircle\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n0.5\n  0\nENDBLK\n  5\n23\n"
                    "330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n  0\nENDSEC\n");
    std::fprintf(f, "  0\nSECTION\n  2\nENTITIES\n");
    for (int i = 0; i < 100000; ++i) {
        head("LINE", "AcDbLine", i % 5);
        std::fprintf(f, " 10\n%.17g\n 20\n%.17g\n 30\n0.0\n 11\n%.17g\n 21\n%.17g\n 31\n0.0\n", coord(rnd), coord(rnd),
                     coord(rnd), coord(rnd));
    }
    for (int i = 0; i < 10000; ++i) {
        head("LWPOLYLINE", "AcDbPolyline", i % 5);
        std::fprintf(f, " 90\n10\n 70\n0\n 43\n0.0\n");
        const double x = coord(rnd), y = coord(rnd);
        for (int k = 0; k < 10; ++k) std::fprintf(f, " 10\n%.17g\n 20\n%.17g\n 42\n%.17g\n", x + k, y + k % 2, unit(rnd));
    }
    for (int i = 0; i < 10000; ++i) {
        head("ARC", "AcDbCircle", i % 5);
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
        if (!std::filesystem::exists(out.path)) {
            const std::string cmd = std::string("/usr/bin/python3 ") + TV_DXF_BENCH_SCRIPT + " make " + out.path + " >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) std::filesystem::remove(out.path);
        }
        out.byEzdxf = std::filesystem::exists(out.path);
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
        if (!p || std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
        if (p) pclose(p);
        if (seconds < 0) {
            state.SkipWithError("ezdxf.readfile failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qnutil::initializeUtil();
    qngeom::initializeGeom();
    benchmark::RegisterBenchmark("DxfRead/ours", ours)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DxfRead/peer", ezdxf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    return tvbench::runWithRatios(argc, argv);
}
