// Knit2D10000: the 2-D knitting of 10^4 separate segments, a regular polygon whose segment ends
// miss each other by 1e-6, through the kernel's csg with kernelFlag1 against Open CASCADE's general
// fuse (BOPAlgo_Builder) of the same TopoDS edges alone.
#include <BOPAlgo_Builder.hxx>
#include <TopoDS_Edge.hxx>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "csgopts.h"
#include "itavrelgeomutil.h"
#include "occtbridge2.h"
#include "prop.h"
#include "real/tavrel2tables.h"
#include "runinfo.h"

namespace {

using qntavrel::Part2Table;
using qnvec::DVec2;

constexpr int c_segments = 10000;
constexpr double c_miss = 1e-6;
constexpr double c_repairTol = 1e-5;

// Segment k from corner k to corner k + 1 of the unit-radius polygon, its own two vertices, its
// start moved by c_miss along the polygon's tangent.
Part2Table segments() {
    Part2Table t;
    t.type = 1;
    const auto corner = [](int k) {
        const double a = 2 * std::numbers::pi * k / c_segments;
        return DVec2(std::cos(a), std::sin(a));
    };
    for (int k = 0; k < c_segments; ++k) {
        const DVec2 a = corner(k), b = corner(k + 1);
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const int v = static_cast<int>(t.vertices.size());
        t.vertices.push_back({DVec2(a.x + c_miss * (b.x - a.x) / len, a.y + c_miss * (b.y - a.y) / len)});
        t.vertices.push_back({b});
        t.edges.push_back(table2test::segment(t, v, v + 1, 0, 0));
    }
    return t;
}

void Knit2D10000_ours(benchmark::State& state) {
    table2test::init();
    std::vector<std::shared_ptr<Geom>> inputs{table2test::part(segments())};
    for (auto _ : state) {
        state.PauseTiming();
        qnbase::Prop in, out;
        in.init("csgopts", std::shared_ptr<qngeom::CsgOpts>(std::make_shared<qngeom::BooleanOpts>()));
        in.init("repairtol", c_repairTol);
        for (const char* name : {"csgopts", "repairtol"}) in.check(name, false);
        for (const char* name : {"gtol", "solidify"}) in.check(name, true);
        qnutil::RunInfo info;
        std::shared_ptr<Geom> result;
        state.ResumeTiming();
        tavrelGeomUtil().csg(result, inputs, 2, false, in, out, info);
        if (result->getNumVtx() != c_segments) state.SkipWithError("segments not knit");
        benchmark::DoNotOptimize(result->getNumEdg());
    }
}

void Knit2D10000_peer(benchmark::State& state) {
    table2test::init();
    const qntavrel::occt::TableShape2 shape = qntavrel::occt::tableToShape2(segments(), 1.0, false);
    TopTools_ListOfShape edges;
    for (const TopoDS_Edge& e : shape.edges) edges.Append(e);
    for (auto _ : state) {
        BOPAlgo_Builder fuse;
        fuse.SetArguments(edges);
        fuse.SetRunParallel(false);
        fuse.SetNonDestructive(true);
        fuse.SetFuzzyValue(c_repairTol);
        fuse.Perform();
        if (fuse.HasErrors()) state.SkipWithError("general fuse failed");
        benchmark::DoNotOptimize(fuse.Shape());
    }
}

}  // namespace

BENCHMARK(Knit2D10000_ours)->Name("Knit2D10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Knit2D10000_peer)->Name("Knit2D10000/peer")->Unit(benchmark::kMillisecond);
