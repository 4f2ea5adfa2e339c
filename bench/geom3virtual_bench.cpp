// Geom3Virtual over an identity topology against the real 3-D part it lies on (array forms,
// faces at every edge, the adjacency build) on a grid of about 10^5 faces, and the cached edge
// polygon of a filled slot against reading a vector of shared pointers (one thread and a team),
// and the arc lengths of
// points along 2000 edges in a team against the same work edge by edge on one thread (the
// speed-up of the team that OMP_NUM_THREADS sizes).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "benchvirtual.h"
#include "edgepolygon.h"
#include "geom3virtual.h"
#include "parallel.h"
#include "real/cubegrid.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

// The private arc-length forms, reached as the tests reach them.
class Geom3VirtualTest {
public:
    // Passes straight through to the private static form for one polygon. `sp` and `sd` belong to
    // the caller, so a loop over many edges can hand in the same two vectors each time.
    static void arcLen(const EdgePolygon& p, const std::vector<int>& points, const std::vector<qnvec::DVec3>& coords,
                       double tol, std::vector<double>& out, std::vector<qnvec::DVec3>& sp, std::vector<double>& sd) {
        Geom3Virtual::computeEdgVtxArcLen(p, points, coords, tol, out, sp, sd);
    }
    static void arcLenPar(const Geom3Virtual& g, const std::vector<int>& edges,
                          const std::vector<std::vector<int>>& points, const std::vector<qnvec::DVec3>& coords,
                          double tol, std::vector<std::vector<double>>& out) {
        g.computeEdgVtxArcLenPar(edges, points, coords, tol, out);
    }
};

namespace {

// `virt` is an identity topology over `real`, so an edge number means the same edge in both.
// `polygons` is indexed by that number and holds the real part's polygons, one per edge.
struct Setup {
    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<Geom3Virtual> virt;
    std::vector<std::shared_ptr<EdgePolygon>> polygons;
};

// The 32 x 32 x 32 grid: 101376 faces.
const Setup& setup() {
    // A function-local static is built once, on the first call. The benchmarks reach it before
    // their timing loop starts, so building the grid is not part of a measured time.
    static const Setup s = [] {
        initializeTavrelGeom();
        Setup s;
        // The face count follows from 32 cells a side: three directions, each with 33 planes of 32
        // * 32 faces, give 3 * 33 * 1024 = 101376. The edges count 3 * 33 * 33 * 32 = 104544.
        s.real = cubegrid::makePart(32);
        s.virt = std::make_shared<Geom3Virtual>();
        s.virt->initVirtual(s.real);
        // Filled here so that the FilledPolygon rows time reading a slot and not computing the
        // polygon in it.
        s.virt->computeEdgePolygons();
        // The virtual queries read the real geometry's adjacency: build it before any timing.
        s.real->getDomAdj();
        for (int e = 0; e < s.real->getNumEdg(); ++e) s.polygons.push_back(s.real->getEdgePolygon(e, false));
        return s;
    }();
    return s;
}

// The same grid with a third of its virtual edges composites of two collinear real edges.
const Geom3Virtual& compositeGrid() {
    // A second virtual geometry over the same real part. The identity one in `setup()` stays as it
    // is, and the real adjacency built there also serves this one.
    static const std::shared_ptr<Geom3Virtual> g = [] {
        auto virt = std::make_shared<Geom3Virtual>();
        virt->initVirtual(setup().real);
        virt->setVirtualTopo(benchvirtual::compositeAThird(*virt->virtualTopo(), *setup().real));
        // Has to follow `setVirtualTopo`: the polygons belong to the edges of the composited
        // topology, not to those of the identity that `initVirtual` left.
        virt->computeEdgePolygons();
        return virt;
    }();
    return *g;
}

void arrayForms(const Geom& g, benchmark::State& state) {
    // The outputs live outside the loop, so later iterations can reuse their storage. The calls go
    // through the base class for both contenders, which keeps the dispatch the same.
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
void BM_ArrayFormsComposites_ours(benchmark::State& state) { arrayForms(compositeGrid(), state); }
// The composited rows are also measured against the plain real grid. Joining two real edges into
// one leaves the virtual side with fewer edges than the peer, so the two sides do not return
// arrays of equal length.
void BM_ArrayFormsComposites_peer(benchmark::State& state) { arrayForms(*setup().real, state); }

// One iteration is a full pass over the edges, so the reported time is per pass and not per edge.
// `out` is reused from edge to edge.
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
    // Dropped once, ahead of the loop, so the starting state does not depend on which benchmark
    // ran before in this process.
    setup().virt->resetAdjCache();
    edgeFaces(*setup().virt, state);
}
void BM_EdgAdjFac_peer(benchmark::State& state) { edgeFaces(*setup().real, state); }
void BM_EdgAdjFacComposites_ours(benchmark::State& state) {
    // The cast is well defined because the object was created non-const by `make_shared`; only the
    // accessor adds the const.
    const_cast<Geom3Virtual&>(compositeGrid()).resetAdjCache();
    edgeFaces(compositeGrid(), state);
}
void BM_EdgAdjFacComposites_peer(benchmark::State& state) { edgeFaces(*setup().real, state); }

void adjacency(Geom3& g, benchmark::State& state) {
    for (auto _ : state) {
        // Reset inside the timed loop, since otherwise only the first iteration would build the
        // adjacency and the rest would return the kept one.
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

void BM_AdjacencyBuildComposites_ours(benchmark::State& state) {
    adjacency(const_cast<Geom3Virtual&>(compositeGrid()), state);
}
void BM_AdjacencyBuildComposites_peer(benchmark::State& state) {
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
    // The floor for the comparison: an index into a vector and a pointer read, with no call into a
    // geometry. Neither side looks at the polygon's data.
    const auto& v = setup().polygons;
    const int n = static_cast<int>(v.size());
    for (auto _ : state)
        for (int e = 0; e < n; ++e) benchmark::DoNotOptimize(v[static_cast<std::size_t>(e)].get());
}

// A team reading every slot 64 times over (each item of the loop one pass over the edges).
template <class Read> void teamReads(benchmark::State& state, int n, Read read) {
    const std::uint64_t passes = 64;
    // The range shared out is the 64 passes, so threads read the same slots at the same time.
    // `read` is shared by reference between them and must not change anything. The second argument
    // is the total number of reads, 64 * 104544 = 6690816 for this grid.
    for (auto _ : state)
        qnbase::parallelFor(passes, passes * static_cast<std::uint64_t>(n), [&](std::uint64_t b, std::uint64_t e) {
            for (std::uint64_t k = b; k < e; ++k)
                for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(read(i));
        });
}

void BM_FilledPolygonTeam_ours(benchmark::State& state) {
    const Geom3Virtual& g = *setup().virt;
    teamReads(state, g.getNumEdg(), [&](int e) { return g.getEdgePolygon(e, false).get(); });
}
void BM_FilledPolygonTeam_peer(benchmark::State& state) {
    const auto& v = setup().polygons;
    teamReads(state, static_cast<int>(v.size()), [&](int e) { return v[static_cast<std::size_t>(e)].get(); });
}

// 2000 edges of the grid with 20 points each, at evenly spaced arc lengths of their polygons.
struct ArcLengthWork {
    // `points` is indexed by edge number and its entries are indices into `coords`.
    std::vector<int> edges;
    std::vector<std::vector<int>> points;
    std::vector<qnvec::DVec3> coords;
    double tol = 0.0;
};

const ArcLengthWork& arcLengthWork() {
    static const ArcLengthWork w = [] {
        const Geom3Virtual& g = *setup().virt;
        ArcLengthWork w;
        w.tol = g.getGScale(GeomMesh::BOX0) * g.getGTol();
        // Sized for all edges although only the first 2000 get points; the others keep empty
        // lists.
        w.points.resize(static_cast<std::size_t>(g.getNumEdg()));
        for (int e = 0; e < 2000; ++e) {
            w.edges.push_back(e);
            const EdgePolygon& p = *g.getEdgePolygon(e, false);
            for (int k = 0; k < 20; ++k) {
                // Dividing by 19 puts the first point at the start and the twentieth at the end.
                // The product is a double before the division, so nothing is truncated: on an edge
                // of length 1, k = 1 gives about 0.0526.
                const double s = p.getTotArcLen() * k / 19;
                qnvec::DVec3 x;
                p.edgeChainEval(1, &s, 0, &x, nullptr, nullptr, nullptr);
                // The index is taken before the push, so it names the point about to be added.
                // Edge 3 gets the indices 60 to 79.
                w.points[static_cast<std::size_t>(e)].push_back(static_cast<int>(w.coords.size()));
                w.coords.push_back(x);
            }
        }
        return w;
    }();
    return w;
}

void BM_ArcLengths_ours(benchmark::State& state) {
    const ArcLengthWork& w = arcLengthWork();
    // One result list per edge number, matching `points`, and kept across iterations.
    std::vector<std::vector<double>> out(w.points.size());
    for (auto _ : state) {
        Geom3VirtualTest::arcLenPar(*setup().virt, w.edges, w.points, w.coords, w.tol, out);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_ArcLengths_peer(benchmark::State& state) {
    const ArcLengthWork& w = arcLengthWork();
    const Geom3Virtual& g = *setup().virt;
    std::vector<std::vector<double>> out(w.points.size());
    // Scratch shared by all edges, which works only because this loop runs on one thread.
    std::vector<qnvec::DVec3> sp;
    std::vector<double> sd;
    for (auto _ : state) {
        for (int e : w.edges)
            Geom3VirtualTest::arcLen(*g.getEdgePolygon(e, false), w.points[static_cast<std::size_t>(e)], w.coords,
                                     w.tol, out[static_cast<std::size_t>(e)], sp, sd);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_ArrayForms_ours)->Name("ArrayForms/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayForms_peer)->Name("ArrayForms/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgAdjFac_ours)->Name("EdgAdjFac/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgAdjFac_peer)->Name("EdgAdjFac/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjacencyBuild_ours)->Name("AdjacencyBuild/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjacencyBuild_peer)->Name("AdjacencyBuild/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFormsComposites_ours)->Name("ArrayFormsThirdComposites/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFormsComposites_peer)->Name("ArrayFormsThirdComposites/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgAdjFacComposites_ours)->Name("EdgAdjFacThirdComposites/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgAdjFacComposites_peer)->Name("EdgAdjFacThirdComposites/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjacencyBuildComposites_ours)->Name("AdjacencyBuildThirdComposites/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjacencyBuildComposites_peer)->Name("AdjacencyBuildThirdComposites/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilledPolygon_ours)->Name("FilledPolygon/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilledPolygon_peer)->Name("FilledPolygon/peer")->Unit(benchmark::kMicrosecond);
// Team rows are timed by the wall clock: the CPU time of the calling thread would leave out the
// work of the other threads. The single-threaded ArcLengths peer uses it too, so that both sides
// are read on the same clock.
BENCHMARK(BM_FilledPolygonTeam_ours)->Name("FilledPolygonTeam/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilledPolygonTeam_peer)->Name("FilledPolygonTeam/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArcLengths_ours)->Name("ArcLengthsTeam/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArcLengths_peer)->Name("ArcLengthsTeam/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
