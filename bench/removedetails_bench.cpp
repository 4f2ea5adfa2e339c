// The remove-details process on a grid of 101,376 faces: construction with half of the domains
// selected against the floor of copying the adjacency rows it reads, and updateEntities over an
// identity association with a selection and full entity sets against copying the association's
// pair lists.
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
#include <set>
#include <utility>
#include <vector>

#include "automaticvirtualprocess.h"
#include "bench_ratio.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "initializegeom.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "runinfo.h"
#include "tvtavrelgeom.h"

// The entity sets of the process, reached as the tests reach them.
class AutomaticVirtualProcessTest {
public:
    static void fillSets(qngeom::AutomaticVirtualProcess& p, int nV, int nE, int nF) {
        for (int v = 0; v < nV; ++v) p.isolVtx_.insert(v);
        for (int e = 0; e < nE; ++e) p.isolEdg_.insert(e);
        for (int f = 0; f < nF; ++f) p.isolFac_.insert(f);
    }
};

namespace removedetails {

constexpr int kGrid = 32;

struct Grid {
    std::shared_ptr<Geom3Virtual> geom;
    qnbase::Prop options;
    std::vector<int> selectedRows;
};

const Grid& grid() {
    static const Grid g = [] {
        initializeTavrelGeom();
        Grid out;
        out.geom = std::make_shared<Geom3Virtual>();
        out.geom->initVirtual(cubegrid::makePart(kGrid));
        out.options.setDouble("maxrelsize", 0.01);
        out.options.setDouble("maxabssize", 0);
        out.options.setDouble("contangletol", 0.1);
        out.options.setInt("seldim", 3);
        qnbase::VecInt labels;
        for (int d = 1; d <= out.geom->getNumDom(); d += 2) labels.push_back(d);
        out.selectedRows.assign(labels.begin(), labels.end());
        out.options.setVectorInt("selection", labels);
        // Builds and caches the adjacency lists the process reads.
        qnbase::Prop opts = out.options;
        qngeom::AutomaticVirtualProcess::createProcess(*out.geom, out.geom, opts);
        return out;
    }();
    return g;
}

void BM_ProcessConstruction_ours(benchmark::State& state) {
    const Grid& g = grid();
    for (auto _ : state) {
        qnbase::Prop opts = g.options;
        auto p = qngeom::AutomaticVirtualProcess::createProcess(*g.geom, g.geom, opts);
        benchmark::DoNotOptimize(p.get());
    }
}

// One pass copying the rows the construction reads: the selected domains' faces, edges and
// vertices, every vertex's edges, every edge's faces and every face's domains.
void BM_ProcessConstruction_peer(benchmark::State& state) {
    const Grid& g = grid();
    const qngeom::DomAdj& adj = *g.geom->getDomAdj();
    for (auto _ : state) {
        std::vector<std::pair<int, int>> copied;
        copied.reserve(8u << 20);
        for (int d = 2; d >= 0; --d) {
            const qngeom::AdjList& rows = adj.getAdjForDimPair(3, d, qngeom::MergeVoids);
            for (int r : g.selectedRows)
                for (const auto& item : rows[static_cast<std::size_t>(r)]) copied.push_back(item);
        }
        for (auto [d1, d2] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}})
            for (const auto& row : adj.getAdjForDimPair(d1, d2, qngeom::MergeVoids))
                for (const auto& item : row) copied.push_back(item);
        benchmark::DoNotOptimize(copied.data());
    }
}

BENCHMARK(BM_ProcessConstruction_ours)->Name("ProcessConstructionGrid/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessConstruction_peer)->Name("ProcessConstructionGrid/peer")->Unit(benchmark::kMillisecond);

std::shared_ptr<qngeom::GeomAssoc> identityOf(const Geom3Virtual& g) {
    return qngeom::GeomAssoc::createIdentity({g.getNumVtx(), g.getNumEdg(), g.getNumFac(), g.getNumDom()}, false);
}

void BM_UpdateEntities_ours(benchmark::State& state) {
    const Grid& g = grid();
    qnbase::Prop opts = g.options;
    auto p = qngeom::AutomaticVirtualProcess::createProcess(*g.geom, g.geom, opts);
    AutomaticVirtualProcessTest::fillSets(*p, g.geom->getNumVtx(), g.geom->getNumEdg(), g.geom->getNumFac());
    const auto assoc = identityOf(*g.geom);
    for (auto _ : state) {
        p->updateEntities(*assoc);
        benchmark::DoNotOptimize(p.get());
    }
}

void BM_UpdateEntities_peer(benchmark::State& state) {
    const Grid& g = grid();
    const auto assoc = identityOf(*g.geom);
    for (auto _ : state) {
        std::vector<std::pair<int, int>> pairs[4];
        for (int d = 0; d < 4; ++d) assoc->getAssocMapRef(d).getVectorPair(pairs[d]);
        benchmark::DoNotOptimize(pairs[3].data());
    }
}

BENCHMARK(BM_UpdateEntities_ours)->Name("UpdateEntitiesGrid/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateEntities_peer)->Name("UpdateEntitiesGrid/peer")->Unit(benchmark::kMillisecond);

} // namespace removedetails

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
