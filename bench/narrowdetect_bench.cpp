// The narrow point-pair search of one face: NarrowPointPairFinder on the serpentine channel
// sampled to 10^4 boundary points against the search that tests every segment without an
// index, and the finder at 10^5 points against itself at 10^3 points (time per point).
// The narrow-region detector of one face (pair search, bands, merging) on a serpentine
// channel of 40 straight edges against the narrow check a user would write with Open CASCADE:
// BRepExtrema_DistShapeShape over every pair of non-adjacent boundary edges of the same face,
// with ShapeAnalysis_CheckSmallFace::CheckStripFace on it reported beside. And detectors over
// 64 faces from a team of 4 through the parallel-loop helpers against the same on one thread.

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <ShapeAnalysis_CheckSmallFace.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <omp.h>

#include <map>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "detailfixtures.h"
#include "edgepolygon.h"
#include "narrowdetector.h"
#include "narrowpairfinder.h"
#include "parallel.h"

namespace pairsearch {

// The channel is 1 wide; pairs form across it for widths above 0.8.
constexpr double kWidth = 1.2;

struct Setup {
    detailtest::PlanarFace face;
    detailtest::SampledRender render;
};

// The serpentine face sampled evenly to about n boundary points.
const Setup& setup(int n) {
    static std::map<int, Setup> all;
    auto it = all.find(n);
    if (it != all.end()) return it->second;
    Setup s;
    s.face = detailtest::serpentine();
    double perimeter = 0;
    for (int e = 0; e < s.face.geom->getNumEdg(); ++e) perimeter += s.face.geom->getEdgePolygon(e, false)->getTotArcLen();
    s.render = detailtest::sampleRender(*s.face.geom, perimeter / n);
    return all.emplace(n, std::move(s)).first->second;
}

void runFinder(benchmark::State& state, int n) {
    const Setup& s = setup(n);
    for (auto _ : state) {
        qngeom::NarrowPointPairFinder finder(*s.face.geom, *s.render.render, s.render.points, 0, kWidth,
                                             s.render.arcLengths);
        benchmark::DoNotOptimize(finder.pairCount());
    }
    state.counters["points"] = static_cast<double>(s.render.points.size());
}

void BM_PairSearch1e4_ours(benchmark::State& state) { runFinder(state, 10000); }

void BM_PairSearch1e4_peer(benchmark::State& state) {
    const Setup& s = setup(10000);
    for (auto _ : state) {
        detailtest::BruteForcePairs brute(*s.face.geom, *s.render.render, s.render.points, 0, kWidth,
                                          s.render.arcLengths);
        benchmark::DoNotOptimize(brute.pairs().size());
    }
}

// The peer runs on 100 times fewer points: a ratio of 0.01 is linear growth.
void BM_PairSearchGrowth_ours(benchmark::State& state) { runFinder(state, 100000); }
void BM_PairSearchGrowth_peer(benchmark::State& state) { runFinder(state, 1000); }

BENCHMARK(BM_PairSearch1e4_ours)->Name("PairSearch1e4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairSearch1e4_peer)->Name("PairSearch1e4/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairSearchGrowth_ours)->Name("PairSearchGrowth/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairSearchGrowth_peer)->Name("PairSearchGrowth/peer")->Unit(benchmark::kMillisecond);

} // namespace pairsearch

namespace detectfaces {

constexpr double kWidth = 1.2;

struct Face {
    detailtest::PlanarFace face;
    detailtest::SampledRender render;
};

Face makeFace(int legs) {
    Face f;
    f.face = detailtest::serpentine(legs);
    f.render = detailtest::sampleRender(*f.face.geom, kWidth / 3);
    return f;
}

std::shared_ptr<qngeom::NarrowFaceRegions> detect(const Face& f) {
    qngeom::NarrowFaceRegionsDetector d(*f.face.geom, *f.render.render, f.render.points, 0, kWidth,
                                        f.render.arcLengths);
    return d.detect();
}

const Face& serpentine40() {
    static const Face f = makeFace(10);
    return f;
}

// The peer's face from the serpentine's corners, and its edges in loop order.
struct Peer {
    TopoDS_Face face;
    std::vector<TopoDS_Edge> edges;
};

const Peer& peer() {
    static const Peer p = [] {
        Peer p;
        const detailtest::PlanarFace& f = serpentine40().face;
        BRepBuilderAPI_MakePolygon poly;
        for (const detailtest::EdgeForm& e : f.forms) poly.Add(gp_Pnt(e.a.x, e.a.y, 0));
        poly.Close();
        p.face = BRepBuilderAPI_MakeFace(poly.Wire(), Standard_True).Face();
        for (TopExp_Explorer x(p.face, TopAbs_EDGE); x.More(); x.Next()) p.edges.push_back(TopoDS::Edge(x.Current()));
        return p;
    }();
    return p;
}

void BM_DetectFaces40_ours(benchmark::State& state) {
    const Face& f = serpentine40();
    for (auto _ : state) benchmark::DoNotOptimize(detect(f));
}

void BM_DetectFaces40_peer(benchmark::State& state) {
    const Peer& p = peer();
    const int n = static_cast<int>(p.edges.size());
    for (auto _ : state) {
        int narrow = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 2; j < n; ++j) {
                if (i == 0 && j == n - 1) continue;
                BRepExtrema_DistShapeShape dist(p.edges[static_cast<std::size_t>(i)], p.edges[static_cast<std::size_t>(j)]);
                if (dist.IsDone() && dist.Value() <= 1.25 * kWidth) ++narrow;
            }
        benchmark::DoNotOptimize(narrow);
    }
}

void BM_CheckStripFace(benchmark::State& state) {
    const Peer& p = peer();
    ShapeAnalysis_CheckSmallFace check;
    for (auto _ : state) {
        TopoDS_Edge e1, e2;
        benchmark::DoNotOptimize(check.CheckStripFace(p.face, e1, e2, kWidth));
    }
}

BENCHMARK(BM_DetectFaces40_ours)->Name("DetectFaces40/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectFaces40_peer)->Name("DetectFaces40/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckStripFace)->Name("DetectFaces40CheckStripFace")->Unit(benchmark::kMillisecond);

} // namespace detectfaces

namespace detectteam {

using detectfaces::Face;

const std::vector<Face>& faces() {
    static const std::vector<Face> all = [] {
        std::vector<Face> out;
        for (int k = 0; k < 64; ++k) out.push_back(detectfaces::makeFace(4 + k % 8));
        return out;
    }();
    return all;
}

// The team size is read once per process: set it before the first parallel loop asks.
void runTeam() {
    static const bool sized = [] {
        omp_set_num_threads(4);
        return true;
    }();
    (void)sized;
    const std::vector<Face>& all = faces();
    std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>> out(all.size());
    qnbase::parallelForBlocks(all.size(), 1, 10000, [&](std::uint64_t b, std::uint64_t e) {
        for (std::uint64_t i = b; i < e; ++i) out[i] = detectfaces::detect(all[i]);
    });
    benchmark::DoNotOptimize(out);
}

void BM_DetectTeam4_ours(benchmark::State& state) {
    faces();
    for (auto _ : state) runTeam();
}

// The same detectors one after the other on the calling thread.
void BM_DetectTeam4_peer(benchmark::State& state) {
    const std::vector<Face>& all = faces();
    for (auto _ : state) {
        std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>> out(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) out[i] = detectfaces::detect(all[i]);
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_DetectTeam4_ours)->Name("DetectTeam4/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetectTeam4_peer)->Name("DetectTeam4/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace detectteam

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
