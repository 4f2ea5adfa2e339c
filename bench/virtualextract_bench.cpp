// The extraction benchmarks of virtual geometries, each row against what a user would run
// without the virtual topology:
// - ExtractHalfDomains16: extractEntities of the lower half of the domains of the cube grid of
//   16^3 cubes whose every third interior face is ignored (composite domains), against
//   extractEntitiesExplicit of the same real domains on its real geometry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "domadj.h"
#include "exception.h"
#include "geom3virtual.h"
#include "geomreal.h"
#include "initializegeom.h"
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
