// Face topology records: setupVirtFacTopo of gridBox(50) with each side composited into one
// face against the real geometry's own setupVirtFacTopo of the same real faces, each call on a
// fresh object with the edge polygons built beforehand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "edgepolygon.h"
#include "facparrep.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "tvtavrelgeom.h"
#include "virtualfixtures.h"

namespace {

// Times one call, setupVirtFacTopo, on two geometries that describe the same box. setup() builds
// both once, together with their edge polygons, and the two rows only read that shared state, so
// each iteration works on its own duplicate. main initializes the geometry library before any
// benchmark runs, because setup() does not do it itself.
constexpr int kGrid = 50;

qnvec::Vector<std::shared_ptr<EdgePolygon>> polygonsOf(const Geom& g) {
    qnvec::Vector<std::shared_ptr<EdgePolygon>> out(static_cast<std::size_t>(g.getNumEdg()));
    for (int e = 0; e < g.getNumEdg(); ++e) out[static_cast<std::size_t>(e)] = g.getEdgePolygon(e, false);
    return out;
}

struct Setup {
    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<Geom3Virtual> virt;
    qnvec::Vector<std::shared_ptr<EdgePolygon>> realPolygons, virtPolygons;
};

// Built on the first call, by whichever row runs first. Both rows call it ahead of their timing
// loop, so the construction is never measured.
const Setup& setup() {
    static const Setup s = [] {
        Setup out;
        out.real = virtualtest::gridBox(kGrid);
        // Three axes times two ends give six calls, one for each side of the box.
        out.virt = virtualtest::virtualOver(out.real, [&](virtualtest::TopoEditor& editor) {
            for (int axis = 0; axis < 3; ++axis)
                for (const bool high : {false, true})
                    virtualtest::compositeFaces(editor, *out.real, virtualtest::gridBoxSide(kGrid, axis, high));
        });
        out.realPolygons = polygonsOf(*out.real);
        // Taken from the composited geometry, because a polygon list is indexed by the edge
        // numbers of the geometry it came from. The two lists are not interchangeable.
        out.virtPolygons = polygonsOf(*out.virt);
        return out;
    }();
    return s;
}

void BM_FacTopo_ours(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        // A new duplicate for every iteration, so no call finds records left by an earlier one.
        auto fresh = std::static_pointer_cast<Geom3Virtual>(s.virt->duplicateVirt());
        state.ResumeTiming();
        fresh->setupVirtFacTopo(s.virtPolygons);
        benchmark::DoNotOptimize(fresh->getVirtFacTopo().data());
        state.PauseTiming();
        // Released while the clock is stopped; otherwise the destructor would run at the end of
        // the loop body, inside the timed part.
        fresh.reset();
        state.ResumeTiming();
    }
}

void BM_FacTopo_peer(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::static_pointer_cast<Geom3>(s.real->duplicate());
        state.ResumeTiming();
        fresh->setupVirtFacTopo(s.realPolygons);
        benchmark::DoNotOptimize(fresh->getVirtFacTopo().data());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_FacTopo_ours)->Name("FacTopo/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacTopo_peer)->Name("FacTopo/peer")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    try {
        initializeTavrelGeom();
        return tvbench::runWithRatios(argc, argv);
    } catch (const qnbase::Exception& e) {
        std::fprintf(stderr, "%s: %s (%s)\n", e.getMessage(0).c_str(), e.getDetail(0).c_str(), e.getFile(0).c_str());
        // Entry 0 is printed above, so the remaining messages start at 1 and are indented beneath
        // it.
        for (std::size_t i = 1; i < e.getMessages().size(); ++i) std::fprintf(stderr, "  %s: %s (%s)\n", e.getMessage(i).c_str(), e.getDetail(i).c_str(), e.getFile(i).c_str());
        return 1;
    }
}
