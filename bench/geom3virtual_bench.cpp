// Geom3Virtual over an identity topology against the real 3-D part it lies on (array forms,
// faces at every edge, the adjacency build) on a grid of about 10^5 faces, and the cached edge
// polygon of a filled slot against reading a vector of shared pointers.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "edgepolygon.h"
#include "geom3virtual.h"
#include "real/cubegrid.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

namespace {

struct Setup {
    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<Geom3Virtual> virt;
    std::vector<std::shared_ptr<EdgePolygon>> polygons;
};

// The 32 x 32 x 32 grid: 101376 faces.
const Setup& setup() {
    static const Setup s = [] {
        initializeTavrelGeom();
        Setup s;
        s.real = cubegrid::makePart(32);
        s.virt = std::make_shared<Geom3Virtual>();
        s.virt->initVirtual(s.real);
        s.virt->computeEdgePolygons();
        for (int e = 0; e < s.real->getNumEdg(); ++e) s.polygons.push_back(s.real->getEdgePolygon(e, false));
        return s;
    }();
    return s;
}

void arrayForms(const Geom& g, benchmark::State& state) {
    Array<int, 2> ev, ud;
    Array<double, 2> xyz;
    std::vector<std::pair<bool, int>> iso;
    for (auto _ : state) {
        g.getEdgVtx(ev);
        g.getUpDownExt(ud);
        g.getVtxCoord(xyz);
        g.getVtxIsolDomExt(iso);
        benchmark::DoNotOptimize(ev.data());
        benchmark::DoNotOptimize(ud.data());
    }
}

void BM_ArrayForms_ours(benchmark::State& state) { arrayForms(*setup().virt, state); }
void BM_ArrayForms_peer(benchmark::State& state) { arrayForms(*setup().real, state); }

void edgeFaces(const Geom3& g, benchmark::State& state) {
    Geom3::EdgAdjFac out;
    const int n = g.getNumEdg();
    for (auto _ : state)
        for (int e = 0; e < n; ++e) {
            g.getEdgAdjFac(e, out);
            benchmark::DoNotOptimize(out.size());
        }
}

void BM_EdgAdjFac_ours(benchmark::State& state) {
    setup().virt->resetAdjCache();
    edgeFaces(*setup().virt, state);
}
void BM_EdgAdjFac_peer(benchmark::State& state) { edgeFaces(*setup().real, state); }

void adjacency(Geom3& g, benchmark::State& state) {
    for (auto _ : state) {
        g.resetAdjCache();
        benchmark::DoNotOptimize(g.getDomAdj().get());
    }
}

void BM_AdjacencyBuild_ours(benchmark::State& state) { adjacency(*setup().virt, state); }
void BM_AdjacencyBuild_peer(benchmark::State& state) {
    // The virtual build reads the real geometry's own adjacency; keep it built there.
    auto copy = std::static_pointer_cast<Geom3>(setup().real->duplicate());
    adjacency(*copy, state);
}

void BM_FilledPolygon_ours(benchmark::State& state) {
    const Geom3Virtual& g = *setup().virt;
    const int n = g.getNumEdg();
    for (auto _ : state)
        for (int e = 0; e < n; ++e) benchmark::DoNotOptimize(g.getEdgePolygon(e, false).get());
}
void BM_FilledPolygon_peer(benchmark::State& state) {
    const auto& v = setup().polygons;
    const int n = static_cast<int>(v.size());
    for (auto _ : state)
        for (int e = 0; e < n; ++e) benchmark::DoNotOptimize(v[static_cast<std::size_t>(e)].get());
}

BENCHMARK(BM_ArrayForms_ours)->Name("ArrayForms/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayForms_peer)->Name("ArrayForms/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgAdjFac_ours)->Name("EdgAdjFac/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgAdjFac_peer)->Name("EdgAdjFac/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjacencyBuild_ours)->Name("AdjacencyBuild/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjacencyBuild_peer)->Name("AdjacencyBuild/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilledPolygon_ours)->Name("FilledPolygon/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilledPolygon_peer)->Name("FilledPolygon/peer")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
