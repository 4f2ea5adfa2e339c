// MakeIso2e6: the iso maker's lines over 2 x 10^6 triangles (the unit square of 1000 x 1000
// cells) at 20 levels of a quadratic field ("/ours") against matplotlib's tricontour on the same
// triangulation and levels ("/peer": postisomaker_bench.py times it after building its
// Triangulation and prints the median of its own repetitions, the row's manual time).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "postdata.h"
#include "postisomaker.h"
#include "prop.h"
#include "runinfo.h"
#include "standinrecorder.h"
#include "tvpost.h"

namespace {

// With 1000 cells a side there are 1001 x 1001 = 1,002,001 points and, at two triangles per cell,
// 2,000,000 triangles.
constexpr int c_cells = 1000;
constexpr int c_levels = 20;

struct IsoField {
    IsoField();
    // The error_code overload keeps a failed removal from throwing out of the destructor. The one
    // field is a function static, so the directory lasts until the program exits.
    ~IsoField() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::shared_ptr<PostData> data = std::make_shared<PostData>();
    std::string dir;
};

// Writes the bare elements without a header or count, so a reader must know the element type; the
// suffixes f64 and i32 carry it. The temporary stream closes at the end of the statement, so the
// file is complete before the peer starts.
template <class T> void writeRaw(const std::string& path, const std::vector<T>& v) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
}

IsoField::IsoField() {
    qnpost::standin::recorder().setLogging(false);
    const int m = c_cells + 1;
    const std::size_t n = static_cast<std::size_t>(m) * m;
    auto& p = data->getP();
    p.assign(2, PostData::DoubleVec(n));
    data->getD().assign(1, PostData::DoubleVec(n));
    std::vector<double> xy(2 * n);
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
            // Points are numbered row by row with x running fastest, and the triangles below rely
            // on this: with m = 1001, i = 2 and j = 1 give k = 1003.
            const std::size_t k = static_cast<std::size_t>(j) * m + i;
            const double x = static_cast<double>(i) / c_cells, y = static_cast<double>(j) / c_cells;
            p[0][k] = xy[2 * k] = x;
            p[1][k] = xy[2 * k + 1] = y;
            data->getD()[0][k] = (x - 0.3) * (x - 0.3) + 2 * (y - 0.6) * (y - 0.6) + 0.5 * x * y;
        }
    auto& t = data->getT();
    t.assign(3, PostData::IntVec());
    std::vector<int> tri;
    tri.reserve(6 * static_cast<std::size_t>(c_cells) * c_cells);
    for (int j = 0; j < c_cells; ++j)
        for (int i = 0; i < c_cells; ++i) {
            // Corners of the cell in the order a, b, c, d around it, split along the diagonal a-c.
            // The first cell has a = 0, b = 1, c = 1002, d = 1001 and gives triangles (0, 1, 1002)
            // and (0, 1002, 1001).
            const int a = j * m + i, b = a + 1, c = a + m + 1, d = a + m;
            for (int v : {a, b, c, a, c, d})
                tri.push_back(v);
        }
    // PostData takes one array per corner, whereas the peer's file keeps the three corners of a
    // triangle together.
    for (std::size_t e = 0; e < tri.size() / 3; ++e)
        for (int r = 0; r < 3; ++r)
            t[r].push_back(tri[3 * e + r]);
    data->setCounts(2, static_cast<int>(n), static_cast<int>(n), 1, static_cast<int>(tri.size() / 3), 3, 0);

    // The peer's input: the same points, triangles, values and the maker's levels.
    char pattern[] = "/tmp/tvisobenchXXXXXX";
    // mkdtemp overwrites the X's in place, which is why pattern is a writable array.
    dir = mkdtemp(pattern);
    qnbase::Prop prop;
    qnutil::RunInfo run;
    // This run serves only to obtain the levels, which are read from prop afterwards; its lines
    // are discarded.
    PostIsoMaker(data).makeIso(std::make_shared<PostData>(), c_levels, {}, false, prop, run);
    const qnbase::VecDouble levels = prop.getVectorDouble("isolevels");
    writeRaw(dir + "/xy.f64", xy);
    writeRaw(dir + "/tri.i32", tri);
    writeRaw(dir + "/z.f64", std::vector<double>(data->getD()[0].begin(), data->getD()[0].end()));
    writeRaw(dir + "/levels.f64", std::vector<double>(levels.begin(), levels.end()));
}

const IsoField& isoField() {
    // Built on the first call and shared by both benchmarks, before either enters its timed loop.
    static const IsoField field;
    return field;
}

void BM_MakeIso2e6_ours(benchmark::State& state) {
    const IsoField& f = isoField();
    PostIsoMaker maker(f.data);
    qnbase::Prop prop;
    qnutil::RunInfo run;
    std::size_t points = 0;
    for (auto _ : state) {
        auto out = std::make_shared<PostData>();
        maker.makeIso(out, c_levels, {}, false, prop, run);
        points = out->getP()[0].size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["points"] = static_cast<double>(points);
}

void BM_MakeIso2e6_peer(benchmark::State& state) {
    const IsoField& f = isoField();
    const std::string command =
        std::string("/usr/bin/python3 ") + TV_BENCH_DIR + "/postisomaker_bench.py '" + f.dir + "' 3 2>&1";
    for (auto _ : state) {
        std::string text;
        // Stays -1 if popen fails, which WIFEXITED rejects, so that case is also reported as a
        // failed peer.
        int status = -1;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buf[512];
            std::size_t got;
            while ((got = fread(buf, 1, sizeof buf, p)) > 0)
                text.append(buf, got);
            status = pclose(p);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // Exit status 77 is reported as a missing matplotlib; any other failure shows the
            // script's output, error stream included.
            state.SkipWithError(WIFEXITED(status) && WEXITSTATUS(status) == 77
                                    ? "matplotlib is not installed"
                                    : ("peer failed: " + text).c_str());
            break;
        }
        // stod reads the leading number of the output as seconds, so successful output must start
        // with the time.
        state.SetIterationTime(std::stod(text));
    }
}

} // namespace

BENCHMARK(BM_MakeIso2e6_ours)->Name("MakeIso2e6/ours")->Unit(benchmark::kMillisecond);
// The script repeats its own measurement, so one iteration is enough; the manual time leaves out
// Python's start and the building of the triangulation.
BENCHMARK(BM_MakeIso2e6_peer)
    ->Name("MakeIso2e6/peer")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
