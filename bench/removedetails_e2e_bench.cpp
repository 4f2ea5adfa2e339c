// Detail removal end to end and its face and domain steps. On the 32 x 32 x 32 grid of unit
// cubes (level 13 render data as the driver hands it over): the small and sliver face steps
// finding nothing, against the floor of measuring every face once through a fresh render
// record (area and boundary length); the thin-domain collapse step finding nothing, against
// the floor of its two normal groupings (0.07 rad and 99 degrees) over every domain's faces.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "automaticvirtualprocess.h"
#include "bench_ratio.h"
#include "domadj.h"
#include "geom3virtual.h"
#include "initializegeom.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "removedetailsoperation.h"
#include "renderdrawgeom.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace removedetailsgrid {

constexpr int kN = 32;
// Far below every face and domain of the grid at every detail scale.
constexpr double kMaxAbsSize = 1e-3;

struct Grid {
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> geom;
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> render;
    // Its queue moved to the first operation, so that a copy has its detail scale.
    std::shared_ptr<qngeom::AutomaticVirtualProcess> process;
};

const Grid& grid() {
    static const Grid g = [] {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        Grid out;
        out.real = cubegrid::makePart(kN);
        out.geom = std::make_shared<Geom3Virtual>();
        out.geom->initVirtual(out.real);
        out.geom->computeEdgePolygons();
        // The real edges' polygons too, which the face angles read.
        out.real->computeEdgePolygons();
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
        out.real->generateRenderDrawGeom(rd, false, {}, 13);
        auto virt = std::make_shared<qndatacarrier::RenderGeom3D>();
        out.geom->updateRenderVirtual(*rd, false, *virt);
        out.render = virt;
        qnbase::Prop options;
        for (const char* name : {"shortedges", "contvertices", "narrowfaceregions"}) options.initString(name, "off");
        for (const char* name : {"smallfaces", "sliverfaces", "thindomains"}) options.initString(name, "on");
        options.initDouble("maxrelsize", 0.0);
        options.initDouble("maxabssize", kMaxAbsSize);
        options.initDouble("contangletol", 0.2);
        out.process = qngeom::AutomaticVirtualProcess::createProcess(*out.geom, out.geom, options);
        (void)out.process->getNextOperation();
        // The adjacency lists the steps read, built once as in a running process.
        const auto adj = out.geom->getDomAdj();
        for (auto [a, b] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{1, 0}, std::pair{0, 1}, std::pair{3, 2},
                            std::pair{2, 3}, std::pair{2, 2}})
            adj->getAdjForDimPair(a, b, qngeom::MergeVoids);
        return out;
    }();
    return g;
}

// A copy of the process with a fresh render record, made outside the timing.
std::shared_ptr<qngeom::AutomaticVirtualProcess> freshProcess(benchmark::State& state, const Grid& g) {
    state.PauseTiming();
    auto p = std::make_shared<qngeom::AutomaticVirtualProcess>(*g.process);
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd = g.render;
    p->setRenderDrawGeom(rd, 13);
    state.ResumeTiming();
    return p;
}

void FaceStepsNothingGrid_ours(benchmark::State& state) {
    const Grid& g = grid();
    qngeom::RemoveDetailsCollapseSmallSliverFac collapse;
    qngeom::RemoveDetailsIgnoreEdgSliverFac ignore;
    for (auto _ : state) {
        auto p = freshProcess(state, g);
        qnbase::Prop out;
        const bool found = collapse.apply(*p, *g.geom, out) || ignore.apply(*p, *g.geom, out);
        if (found || p->isAnyDetailFound()) state.SkipWithError("the face steps found something");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(FaceStepsNothingGrid_ours)->Name("FaceStepsNothingGrid/ours")->Unit(benchmark::kMillisecond);

void FaceStepsNothingGrid_peer(benchmark::State& state) {
    const Grid& g = grid();
    const int nFac = g.geom->getNumFac();
    for (auto _ : state) {
        auto p = freshProcess(state, g);
        qngeom::RenderingMesh& rendering = *p->getRendering();
        double sum = 0.0;
        for (int f = 0; f < nFac; ++f) {
            bool valid = false;
            sum += rendering.getFacMeasure(f, valid) + rendering.getFacBndMeasure(f);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(FaceStepsNothingGrid_peer)->Name("FaceStepsNothingGrid/peer")->Unit(benchmark::kMillisecond);

void ThinDomainNothingGrid_ours(benchmark::State& state) {
    const Grid& g = grid();
    qngeom::RemoveDetailsCollapseFacThinDom step;
    for (auto _ : state) {
        auto p = freshProcess(state, g);
        qnbase::Prop out;
        const bool found = step.apply(*p, *g.geom, out);
        if (found || !p->getSliverFacThinDom().empty()) state.SkipWithError("the thin-domain step found something");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(ThinDomainNothingGrid_ours)->Name("ThinDomainNothingGrid/ours")->Unit(benchmark::kMillisecond);

// Its two groupings per domain: the faces by normal continuity at 0.07 rad, then at 99 degrees.
void ThinDomainNothingGrid_peer(benchmark::State& state) {
    const Grid& g = grid();
    const auto adj = g.geom->getDomAdj();
    const qngeom::AdjList& domFac = adj->getAdjForDimPair(3, 2, qngeom::MergeVoids);
    const int nDom = g.geom->getNumDom();
    for (auto _ : state) {
        // The same fresh process as the step's, made outside the timing.
        auto p = freshProcess(state, g);
        benchmark::DoNotOptimize(p.get());
        int groups = 0;
        for (int d = 0; d < nDom; ++d) {
            std::set<int> faces;
            for (const qngeom::AdjItem& item : domFac[static_cast<std::size_t>(d) + 1]) faces.insert(item.first);
            std::map<int, int> component;
            groups += g.geom->getContinuousNormalFaceCC(faces, *adj, component, 0.07);
            groups += g.geom->getContinuousNormalFaceCC(faces, *adj, component, 1.7278759594743864);
        }
        benchmark::DoNotOptimize(groups);
    }
}
BENCHMARK(ThinDomainNothingGrid_peer)->Name("ThinDomainNothingGrid/peer")->Unit(benchmark::kMillisecond);

} // namespace removedetailsgrid

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
