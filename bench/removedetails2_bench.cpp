// One call of the remove-details driver that runs the level -1 steps of the first iteration
// (continuous vertices, vertices along short edges) and finds nothing on the 32 x 32 x 32 grid
// of unit cubes, polygons built beforehand; against the floor of one pass reading every vertex's
// edge list and every edge polygon's length. Beside it, Open CASCADE's ShapeAnalysis_Wire::CheckSmall
// over every edge of every wire of the grid's shape, the small-edge check a user would run.
#include <benchmark/benchmark.h>

#include <ShapeAnalysis_Wire.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>

#include <memory>
#include <vector>

#include "automaticvirtualprocess.h"
#include "bench_ratio.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "geom3virtual.h"
#include "initializegeom.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "runinfo.h"
#include "tvtavrelgeom.h"

namespace removedetailsdriver {

constexpr int kN = 32;
// Below every edge of the grid (length 1) at every detail scale.
constexpr double kMaxAbsSize = 1e-3;

struct Setup {
    std::shared_ptr<Geom3Virtual> geom;
    std::shared_ptr<qngeom::AutomaticVirtualProcess> process;
    qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;
};

const Setup& setup() {
    static const Setup s = [] {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        Setup s;
        s.geom = std::make_shared<Geom3Virtual>();
        s.geom->initVirtual(cubegrid::makePart(kN));
        s.geom->computeEdgePolygons();
        s.geom->getEdgePolygons(s.polygons);
        s.geom->getDomAdj()->getAdjForDimPair(0, 1, qngeom::DropVoids);
        qnbase::Prop options;
        for (const char* name : {"smallfaces", "sliverfaces", "narrowfaceregions", "thindomains"})
            options.initString(name, "off");
        options.initString("shortedges", "on");
        options.initString("contvertices", "on");
        options.initDouble("maxrelsize", 0.0);
        options.initDouble("maxabssize", kMaxAbsSize);
        options.initDouble("contangletol", 0.1);
        s.process = qngeom::AutomaticVirtualProcess::createProcess(*s.geom, s.geom, options);
        return s;
    }();
    return s;
}

void DriverLevelMinusOneGrid_ours(benchmark::State& state) {
    const Setup& s = setup();
    qnutil::RunInfo runInfo;
    for (auto _ : state) {
        state.PauseTiming();
        auto process = std::make_shared<qngeom::AutomaticVirtualProcess>(*s.process);
        qnbase::Prop in, out;
        in.init("virtopprocess", process);
        state.ResumeTiming();
        const bool applied = s.geom->automaticVirtualProcessing(in, out, runInfo);
        if (applied || out.getInt("VirtOpContinue") != 1 || process->getNextRenderLevel() != 13)
            state.SkipWithError("the level -1 steps found something");
        benchmark::DoNotOptimize(applied);
    }
}
BENCHMARK(DriverLevelMinusOneGrid_ours)->Name("DriverLevelMinusOneGrid/ours")->Unit(benchmark::kMillisecond);

void DriverLevelMinusOneGrid_peer(benchmark::State& state) {
    const Setup& s = setup();
    const qngeom::AdjList& vtxEdg = s.geom->getDomAdj()->getAdjForDimPair(0, 1, qngeom::DropVoids);
    for (auto _ : state) {
        long edges = 0;
        for (const qngeom::AdjSet& row : vtxEdg)
            for (const qngeom::AdjItem& item : row) edges += item.first;
        double length = 0.0;
        for (const auto& p : s.polygons) length += p->getTotArcLen();
        benchmark::DoNotOptimize(edges);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(DriverLevelMinusOneGrid_peer)->Name("DriverLevelMinusOneGrid/peer")->Unit(benchmark::kMillisecond);

// Open CASCADE's small-edge check over every edge of every wire of the grid's shape.
void DriverLevelMinusOneGrid_occt(benchmark::State& state) {
    static const TopoDS_Shape shape = [] {
        initializeTavrelGeom();
        return TopoDS_Shape(qntavrel::occt::tableToShape(cubegrid::makeTable(kN), kN).shape);
    }();
    for (auto _ : state) {
        int small = 0;
        for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
            const TopoDS_Face face = TopoDS::Face(f.Current());
            for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
                ShapeAnalysis_Wire check(TopoDS::Wire(w.Current()), face, 1e-7);
                for (int e = 1; e <= check.NbEdges(); ++e) small += check.CheckSmall(e, kMaxAbsSize) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(small);
    }
}
BENCHMARK(DriverLevelMinusOneGrid_occt)->Name("DriverLevelMinusOneGrid/occt")->Unit(benchmark::kMillisecond);

} // namespace removedetailsdriver

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
