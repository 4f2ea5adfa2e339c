// Operations that remove or cut entities of virtual geometries, each against the floor or the
// real operation it is measured by: collapsing edges of the grid box through virtualize against
// the passes the driver cannot avoid.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "bench_ratio.h"
#include "domadj.h"
#include "geom3virtual.h"
#include "geomvirtual.h"
#include "gridbox.h"
#include "initializegeom.h"
#include "prop.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

namespace {

// --- CollapseEdges1e4 ---

constexpr int kCollapseEdgesSide = 100;
constexpr std::size_t kCollapseEdgesCount = 10000;

// n edges of the grid box of side k, no two sharing a vertex or a face: on every side in turn,
// the edges along its first axis u from u0 to u0 + 1 with u0 odd and at most k - 3, at odd w,
// so that every vertex lies inside its side and the faces of two edges differ.
qnbase::VecInt collapseEdgesPicked(const qntavrel::Part3Table& t, int k, std::size_t n) {
    qnbase::VecInt out;
    auto coord = [](const qnvec::DVec3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; };
    for (int a = 0; a < 3 && out.size() < n; ++a)
        for (int c : {0, k})
            for (std::size_t e = 0; e < t.edges.size() && out.size() < n; ++e) {
                const qnvec::DVec3& p = t.vertices[static_cast<std::size_t>(t.edges[e].start)].point;
                const qnvec::DVec3& q = t.vertices[static_cast<std::size_t>(t.edges[e].end)].point;
                const int u = (a + 1) % 3, w = (a + 2) % 3;
                if (coord(p, a) != c || coord(q, a) != c || coord(p, w) != coord(q, w)) continue;
                const int u0 = static_cast<int>(std::min(coord(p, u), coord(q, u))), w0 = static_cast<int>(coord(p, w));
                if (u0 % 2 == 1 && u0 <= k - 3 && w0 % 2 == 1) out.push_back(static_cast<int>(e));
            }
    return out;
}

struct CollapseEdgesSetup {
    qntavrel::Part3Table table;
    qnbase::VecInt edges;

    CollapseEdgesSetup() {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        table = virtualtest::gridBoxTable(kCollapseEdgesSide);
        edges = collapseEdgesPicked(table, kCollapseEdgesSide, kCollapseEdgesCount);
    }

    // An identity geometry over a new real part with its polygons and adjacency built: they are
    // the real part's own cached data, shared by every virtual geometry over it and changed by
    // no virtual operation. Its face-angle memo starts empty, so that every run computes the
    // face angles of its vertex scores.
    std::shared_ptr<Geom3Virtual> fresh() const {
        auto real = std::make_shared<qntavrel::Tavrel3Part>(table);
        real->computeEdgePolygons();
        (void)real->getDomAdj();
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        return g;
    }
};

const CollapseEdgesSetup& collapseEdgesSetup() {
    static const CollapseEdgesSetup setup;
    return setup;
}

// Ours: "colledg" of the picked edges through virtualize on a fresh identity geometry (made
// outside the timing). The counter scores_share is the part of one run that the vertex scores
// (almost all of it their face angles) take, measured once after the runs on a fresh geometry.
void BM_CollapseEdges1e4_ours(benchmark::State& state) {
    const CollapseEdgesSetup& s = collapseEdgesSetup();
    if (s.edges.size() != kCollapseEdgesCount) state.SkipWithError("fewer edges than asked");
    const int before = 6 * kCollapseEdgesSide * kCollapseEdgesSide + 2;
    int vertices = 0;
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = s.fresh();
        qnbase::Prop in, out;
        in.init("colledg", s.edges);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        g->virtualize(in, out);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        vertices = g->getNumVtx();
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    if (vertices != before - static_cast<int>(kCollapseEdgesCount)) state.SkipWithError("not every edge collapsed");

    const auto g = s.fresh();
    const auto adj = g->getDomAdj();
    const auto& edgVtx = adj->getAdjForDimPair(1, 0, qngeom::DropVoids);
    std::vector<std::pair<double, int>> scores;
    std::vector<int> pair(2);
    const auto start = std::chrono::steady_clock::now();
    for (int e : s.edges) {
        auto it = edgVtx[static_cast<std::size_t>(e)].begin();
        pair[0] = it->first;
        pair[1] = std::next(it)->first;
        qngeom::computeEdgAngleData(*g, pair, *adj, scores);
        benchmark::DoNotOptimize(scores.data());
    }
    const double scoreTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0 && total > 0.0)
        state.counters["scores_share"] = scoreTime / (total / static_cast<double>(state.iterations()));
}

// The floor: one copy of the topology and one adjacency build of the virtual geometry, on the
// same fresh geometry.
void BM_CollapseEdges1e4_peer(benchmark::State& state) {
    const CollapseEdgesSetup& s = collapseEdgesSetup();
    for (auto _ : state) {
        state.PauseTiming();
        auto g = s.fresh();
        state.ResumeTiming();
        auto copy = std::make_shared<qngeom::VirtualTopo>(*g->virtualTopo());
        benchmark::DoNotOptimize(copy.get());
        benchmark::DoNotOptimize(g->getDomAdj().get());
        state.PauseTiming();
        copy.reset();
        g.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CollapseEdges1e4_ours)->Name("CollapseEdges1e4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseEdges1e4_peer)->Name("CollapseEdges1e4/peer")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
