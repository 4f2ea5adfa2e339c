// Reading and welding STL and VRML files of a closed mesh of 10^6 triangles, ours beside
// assimp (ReadFile with JoinIdenticalVertices), admesh (exact check and shared vertices),
// Coin3D (SoDB::readAll) and admesh --nearby on a cracked copy. numpy-stl and meshio are timed
// by stlreader_bench.py on the same files; this program runs it once for the numpy-stl weld
// (read and numpy.unique) and reports its median as the BinaryWeldNumpyStl peer. The files are
// made once in TV_BENCH_DIR (default /tmp/tvstlbench) and read from the page cache.
#include <admesh/stl.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/nodes/SoSeparator.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "initializegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "stlreader.h"
#include "utilserialfactory.h"
#include "vrmlreader.h"

namespace {

// Times whole-file reads of one generated torus by several libraries. main initialises our
// libraries, has files() create whatever input is missing, and then registers pairs of rows named
// "/ours" and "/peer", each binding a reader function to a path. A reader function opens and
// parses the file afresh in every pass and, where it reads in this process, derives the throughput
// from the file size. The inputs depend on each other: the VRML file is converted from the binary
// STL, so that one has to be written first. Rows whose input or external tool is not available are
// left out.
struct Mesh {
    std::vector<std::array<float, 3>> pts;
    std::vector<std::array<int, 3>> tris;
};

// A closed torus of 2 nu nv triangles.
Mesh torus(int nu, int nv) {
    Mesh m;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // The product is formed from the left in double, so there is no integer division. The
            // tube has radius 3 around a circle of radius 10.
            const double u = 2 * M_PI * i / nu;
            const double v = 2 * M_PI * j / nv;
            const double r = 10 + 3 * std::cos(v);
            m.pts.push_back({float(r * std::cos(u)), float(r * std::sin(u)), float(3 * std::sin(v))});
        }
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const int a = i * nv + j;
            // The modulo wraps the last ring onto the first, so the surface closes on the same
            // point indices and not on near copies. With nu = 1000 and nv = 500, i = 999 gives b =
            // j.
            const int b = ((i + 1) % nu) * nv + j;
            const int c = ((i + 1) % nu) * nv + (j + 1) % nv;
            const int d = i * nv + (j + 1) % nv;
            // Both triangles run the same way round the cell, so the diagonal is passed from c to
            // a in the first and from a to c in the second, as a consistently oriented surface
            // needs.
            m.tris.push_back({a, b, c});
            m.tris.push_back({a, c, d});
        }
    return m;
}

std::string dir() {
    const char* d = std::getenv("TV_BENCH_DIR");
    return d ? d : "/tmp/tvstlbench";
}

void writeBinary(const Mesh& m, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    // The header stays zero so that it cannot begin with "solid", the word that opens an ASCII STL
    // file.
    char header[80] = {};
    out.write(header, 80);
    const uint32_t n = static_cast<uint32_t>(m.tris.size());
    // The count and the floats go out in the byte order of the machine; STL wants little-endian. A
    // file of 10^6 triangles takes 84 + 50 * 10^6 bytes.
    out.write(reinterpret_cast<const char*>(&n), 4);
    for (const auto& t : m.tris) {
        // Elements 0 to 2 are the normal and stay zero. Coordinate k of corner i sits at 3 + 3i +
        // k, so the last one, i = 2 and k = 2, is element 11.
        float rec[12] = {};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) rec[3 + 3 * i + k] = m.pts[t[i]][k];
        out.write(reinterpret_cast<const char*>(rec), 48);
        // The two attribute bytes that complete the 50-byte record.
        out.write("\0\0", 2);
    }
}

// relCrack > 0: every corner of every second triangle moved by that much relative (doubles).
void writeAscii(const Mesh& m, const std::string& path, double relCrack) {
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "solid torus\n");
    for (size_t k = 0; k < m.tris.size(); ++k) {
        std::fprintf(f, "  facet normal 0 0 0\n    outer loop\n");
        for (int i = 0; i < 3; ++i) {
            const auto& p = m.pts[m.tris[k][i]];
            // Odd triangles are the second halves of the cells, and every edge of the torus lies
            // between an even and an odd triangle, so the crack opens along all edges.
            const double s = (relCrack > 0 && k % 2) ? 1 + relCrack : 1;
            // 17 digits keep a double exactly and 9 digits a float. The cracked copy needs the
            // doubles: at a coordinate of 13 the shift is 1.3e-9, while floats there are about
            // 1e-6 apart, so the crack would vanish.
            if (relCrack > 0)
                std::fprintf(f, "      vertex %.17g %.17g %.17g\n", p[0] * s, p[1] * s, p[2] * s);
            else
                std::fprintf(f, "      vertex %.9g %.9g %.9g\n", p[0], p[1], p[2]);
        }
        std::fprintf(f, "    endloop\n  endfacet\n");
    }
    std::fprintf(f, "endsolid torus\n");
    std::fclose(f);
}

struct Files {
    std::string binary, ascii, vrml, cracked;
};

// Runs its set-up once. A file that already exists is used as it is, so after changing torus() or
// a writer the old files have to be deleted by hand.
const Files& files() {
    static const Files f = [] {
        Files out;
        std::filesystem::create_directories(dir());
        out.binary = dir() + "/torus.stl";
        out.ascii = dir() + "/torus_ascii.stl";
        out.vrml = dir() + "/torus.wrl";
        out.cracked = dir() + "/cracked.stl";
        const Mesh m = torus(1000, 500);
        if (!std::filesystem::exists(out.binary)) writeBinary(m, out.binary);
        if (!std::filesystem::exists(out.ascii)) writeAscii(m, out.ascii, 0);
        // A smaller torus of 2 * 500 * 250 = 250,000 triangles.
        if (!std::filesystem::exists(out.cracked)) writeAscii(torus(500, 250), out.cracked, 1e-10);
        if (!std::filesystem::exists(out.vrml)) {
            const std::string cmd = "gmsh " + out.binary + " -0 -format wrl -o " + out.vrml + " >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "gmsh failed: no VRML benchmark\n");
        }
        return out;
    }();
    return f;
}

uint64_t fileSize(const std::string& p) { return std::filesystem::file_size(p); }

void oursWeld(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        // The reader is built inside the loop, so each pass pays for opening, parsing and freeing.
        // The path is widened byte by byte, which holds for ASCII paths.
        qngeom::StlReader r(std::u16string(path.begin(), path.end()));
        qnbase::Prop options;
        options.init("stltolabs", 0.0);
        qnbase::Prop result;
        qnutil::RunInfo info;
        Array<double, 2> pts;
        r.convertToMeshData(options, result, info, pts);
        benchmark::DoNotOptimize(pts.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

void oursRead(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        qngeom::StlReader r(std::u16string(path.begin(), path.end()));
        benchmark::DoNotOptimize(r.getPoints().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

void assimp(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        // The importer owns the scene it returns, so a new one per pass also counts the release of
        // the scene.
        Assimp::Importer imp;
        const aiScene* s = imp.ReadFile(path, aiProcess_JoinIdenticalVertices);
        if (!s || s->mNumMeshes == 0) state.SkipWithError("assimp failed");
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

void admesh(benchmark::State& state, const std::string& path) {
    std::string p = path;
    for (auto _ : state) {
        stl_file stl;
        std::memset(&stl, 0, sizeof stl);
        stl_open(&stl, p.data());
        // This check fills in the facet neighbours that the generation of shared vertices walks
        // along, so the order matters.
        stl_check_facets_exact(&stl);
        stl_generate_shared_vertices(&stl);
        benchmark::DoNotOptimize(stl.stats.shared_vertices);
        stl_close(&stl);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

void oursVrml(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        qngeom::VrmlReader r(std::u16string(path.begin(), path.end()));
        benchmark::DoNotOptimize(r.getPtCoord().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

void coin(benchmark::State& state, const std::string& path) {
    // Coin has to be initialised before any other use of it; done here, it stays out of the
    // timing.
    SoDB::init();
    for (auto _ : state) {
        SoInput in;
        if (!in.openFile(path.c_str())) state.SkipWithError("Coin cannot open the file");
        SoSeparator* root = SoDB::readAll(&in);
        if (!root) state.SkipWithError("Coin failed");
        // readAll returns a node with a reference count of zero. Taking and dropping one reference
        // deletes the scene, so scenes do not pile up over the passes.
        root->ref();
        root->unref();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

// The median in seconds that stlreader_bench.py wrote for the numpy-stl weld, or 0 when the
// script (or numpy-stl) is not at hand.
double numpyStlWeldSeconds() {
#ifdef TV_STLREADER_BENCH_PY
    const std::string out = dir() + "/numpystl_weld.txt";
    // Removes the result of an earlier run, so that a script that fails cannot pass off an old
    // number as new.
    std::filesystem::remove(out);
    const std::string cmd = std::string("/usr/bin/python3 ") + TV_STLREADER_BENCH_PY + " --weld-only >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(out);
        double seconds = 0;
        if (in >> seconds && seconds > 0) return seconds;
    }
#endif
    std::fprintf(stderr, "numpy-stl not available: no BinaryWeldNumpyStl row\n");
    return 0;
}

void numpyStl(benchmark::State& state, double seconds) {
    // Does no work of its own: it reports the given time, which is why the row is registered with
    // UseManualTime. Its five repetitions therefore show the same value.
    for (auto _ : state) state.SetIterationTime(seconds);
}

void admeshNearby(benchmark::State& state, const std::string& path) {
    // Runs as a separate process, so the row includes program start and the reading of the file.
    const std::string cmd = "admesh --nearby --tolerance=1e-5 --iterations=1 " + path + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("admesh failed");
}

}  // namespace

int main(int argc, char** argv) {
    qnutil::initializeUtil();
    qngeom::initializeGeom();
    const Files& f = files();
    // One iteration in each of five repetitions gives five separate samples of a long read. Real
    // time is needed because the processor time of a child process, as in admeshNearby, does not
    // count towards this one.
    auto reg = [](const char* name, void (*fn)(benchmark::State&, const std::string&), const std::string& path) {
        benchmark::RegisterBenchmark(name, fn, path)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(5)
            ->UseRealTime();
    };
    reg("BinaryWeldAssimp/ours", oursWeld, f.binary);
    reg("BinaryWeldAssimp/peer", assimp, f.binary);
    reg("BinaryWeldAdmesh/ours", oursWeld, f.binary);
    reg("BinaryWeldAdmesh/peer", admesh, f.binary);
    // The script runs here, before any benchmark starts. Both rows are registered together, so
    // "ours" does not appear without its peer.
    if (const double seconds = numpyStlWeldSeconds(); seconds > 0) {
        reg("BinaryWeldNumpyStl/ours", oursWeld, f.binary);
        benchmark::RegisterBenchmark("BinaryWeldNumpyStl/peer", numpyStl, seconds)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(5)
            ->UseManualTime();
    }
    reg("BinaryRead/ours", oursRead, f.binary);
    reg("AsciiReadAssimp/ours", oursRead, f.ascii);
    reg("AsciiReadAssimp/peer", assimp, f.ascii);
    reg("AsciiReadAdmesh/ours", oursRead, f.ascii);
    reg("AsciiReadAdmesh/peer", admesh, f.ascii);
    if (std::filesystem::exists(f.vrml)) {
        reg("VrmlCoin/ours", oursVrml, f.vrml);
        reg("VrmlCoin/peer", coin, f.vrml);
    }
    reg("SnapCrackedAdmeshNearby/ours", oursWeld, f.cracked);
    reg("SnapCrackedAdmeshNearby/peer", admeshNearby, f.cracked);
    return tvbench::runWithRatios(argc, argv);
}
