// The extraction benchmarks of virtual geometries, each row against what a user would run
// without the virtual topology:
// - ExtractHalfDomains16: extractEntities of the lower half of the domains of the cube grid of
//   16^3 cubes whose every third interior face is ignored (composite domains), against
//   extractEntitiesExplicit of the same real domains on its real geometry.
// The benchmarks of the in-place and grouping operations of virtual geometries, each row against
// the same operation on the real geometries a user would otherwise run:
// - GroupImprintBoxes: Geom::group with imprint of the unit box standing on the top of the box
//   [0, 3] x [0, 3] x [0, 1], both virtual, against the same grouping of their real geometries;
// - SolidifySurfaceBox: solidify of the virtual surface object of a unit box with a composite
//   top against solidify of its real geometry (a fresh object per iteration, made untimed).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "domadj.h"
#include "exception.h"
#include "geom3virtual.h"
#include "geomreal.h"
#include "initializegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "tvtavrelgeom.h"
#include "virtualcsgfixtures.h"
#include "virtualtopo.h"

namespace {

namespace extracthalfdomains16 {

constexpr int kGrid = 16;

// The virtual grid with its adjacency and its real geometry's built, the lower half of its
// domains (from 1) and, for the peer, the real domains (from 1) they hold.
struct Setup {
    std::shared_ptr<Geom3Virtual> grid;
    std::vector<int> domains;
    std::vector<std::vector<int>> realSelection;
};

const Setup& setup() {
    static const Setup s = [] {
        Setup out;
        out.grid = csgtest::compositeGrid(kGrid);
        out.grid->getDomAdj();
        out.grid->geomRealConstRef().geomReal().getDomAdj();
        const qngeom::VirtualTopo& topo = out.grid->virtualTopoConstRef();
        out.realSelection.resize(4);
        qngeom::RealEntList reals;
        for (int k = 1; k <= out.grid->getNumDom() / 2; ++k) {
            out.domains.push_back(k);
            topo.ent[3][static_cast<std::size_t>(k - 1)]->getAllRealEnt(false, reals);
            for (const auto& r : reals) out.realSelection[3].push_back(r.first + 1);
        }
        std::sort(out.realSelection[3].begin(), out.realSelection[3].end());
        return out;
    }();
    return s;
}

void BM_ExtractHalfDomains16_ours(benchmark::State& state) {
    const Setup& s = setup();
    std::shared_ptr<Geom> r;
    for (auto _ : state) {
        std::vector<std::vector<int>> maps;
        r = s.grid->extractEntities(3, s.domains, maps);
        benchmark::DoNotOptimize(r.get());
    }
    if (!r || r->getNumDom() != static_cast<int>(s.domains.size()))
        state.SkipWithError("the extraction lost domains");
}

void BM_ExtractHalfDomains16_peer(benchmark::State& state) {
    const Setup& s = setup();
    const GeomReal& real = s.grid->geomRealConstRef();
    std::shared_ptr<Geom> r;
    for (auto _ : state) {
        std::vector<std::vector<int>> map, domainMap;
        r = real.extractEntitiesExplicit(s.realSelection, map, domainMap);
        benchmark::DoNotOptimize(r.get());
    }
    if (!r) state.SkipWithError("no extraction");
}

BENCHMARK(BM_ExtractHalfDomains16_ours)->Name("ExtractHalfDomains16/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractHalfDomains16_peer)->Name("ExtractHalfDomains16/peer")->Unit(benchmark::kMillisecond);

}  // namespace extracthalfdomains16

namespace groupimprintboxes {

struct Inputs {
    std::vector<std::shared_ptr<Geom>> virtuals, reals;
};

const Inputs& inputs() {
    static const Inputs in = [] {
        Inputs out;
        out.virtuals = {csgtest::virtualBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(3, 3, 1)),
                        csgtest::virtualBlock(qnvec::DVec3(1, 1, 1))};
        for (const auto& g : out.virtuals) {
            const std::shared_ptr<GeomReal> real = geomvirtual_cast(*g).geomRealPtr();
            out.reals.emplace_back(real, &real->geomReal());
        }
        return out;
    }();
    return in;
}

// Geom::group with imprint (the default options), each run on a copy of the list.
void group(benchmark::State& state, const std::vector<std::shared_ptr<Geom>>& list, bool virtualResult) {
    qnutil::RunInfo info;
    std::shared_ptr<Geom> r;
    for (auto _ : state) {
        std::vector<std::shared_ptr<Geom>> copy = list;
        qnbase::Prop in, out;
        in.initString("imprint", "on");
        r = Geom::group(copy, 3, in, out, info);
        benchmark::DoNotOptimize(r.get());
    }
    if (!r || r->isVirtual() != virtualResult || r->getNumEdg() != 28)
        state.SkipWithError("the grouping is not the imprinted assembly");
}

void BM_GroupImprintBoxes_ours(benchmark::State& state) { group(state, inputs().virtuals, true); }
void BM_GroupImprintBoxes_peer(benchmark::State& state) { group(state, inputs().reals, false); }

BENCHMARK(BM_GroupImprintBoxes_ours)->Name("GroupImprintBoxes/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupImprintBoxes_peer)->Name("GroupImprintBoxes/peer")->Unit(benchmark::kMillisecond);

}  // namespace groupimprintboxes

namespace solidifysurfacebox {

const std::shared_ptr<Geom3Virtual>& surface() {
    static const std::shared_ptr<Geom3Virtual> g = csgtest::surfaceSplitTopBox();
    return g;
}

// Solidifies a fresh object per iteration: fresh() runs untimed.
template <class Fresh> void solidify(benchmark::State& state, Fresh&& fresh) {
    std::shared_ptr<Geom> g;
    for (auto _ : state) {
        state.PauseTiming();
        g = fresh();
        state.ResumeTiming();
        g->solidify();
        benchmark::DoNotOptimize(g.get());
    }
    if (!g || g->getNumDom() != 1) state.SkipWithError("the solid has no domain");
}

// A sibling sharing the real geometry: the virtual solidify duplicates it itself.
void BM_SolidifySurfaceBox_ours(benchmark::State& state) {
    solidify(state, [] { return surface()->duplicateVirt(); });
}
void BM_SolidifySurfaceBox_peer(benchmark::State& state) {
    solidify(state, [] { return surface()->getGeomReal()->duplicate(); });
}

BENCHMARK(BM_SolidifySurfaceBox_ours)->Name("SolidifySurfaceBox/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidifySurfaceBox_peer)->Name("SolidifySurfaceBox/peer")->Unit(benchmark::kMillisecond);

}  // namespace solidifysurfacebox

}  // namespace

int main(int argc, char** argv) {
    try {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        return tvbench::runWithRatios(argc, argv);
    } catch (const qnbase::Exception& e) {
        std::fprintf(stderr, "%s: %s (%s)\n", e.getMessage(0).c_str(), e.getDetail(0).c_str(), e.getFile(0).c_str());
        return 1;
    }
}
