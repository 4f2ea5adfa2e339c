// The render-cache benchmarks of virtual geometries, each row against the other route a user
// has to the same render data:
// - CacheBuildGridBox100: gridBox(100) at level 13 with a root cache over its identity geometry
//   and a child whose one record composites 375 blocks of 4 x 4 faces on one side (6,000 faces):
//   building the child's slot and writing it into render data, against updateRenderVirtual of
//   the same geometry from the real render data.
// - CacheSecondRequest: the built slot written again, against the real geometry's
//   getCachedRendering of its own cached mesh (both a transfer).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "exception.h"
#include "geom3virtual.h"
#include "geom3virtualrendercache.h"
#include "gridbox.h"
#include "initializegeom.h"
#include "render/virtualcachefixtures.h"
#include "renderdrawgeom.h"
#include "renderingmesh3d.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"
#include "virtual/virtualpeers.h"

namespace {

namespace cachebuild {

constexpr int kSide = 100;
constexpr int kLevel = 13;
constexpr int kBlock = 4;
constexpr int kBlockRows = 15;

struct Setup {
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> root;
    std::shared_ptr<Geom3Virtual> child;
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> render;
};

const Setup& setup() {
    static const Setup s = [] {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        Setup out;
        out.real = virtualtest::gridBox(kSide);
        out.real->generateRenderDrawGeom(out.render, false, {}, kLevel);
        out.root = std::make_shared<Geom3Virtual>();
        out.root->initVirtual(out.real);
        virtualcachetest::attachRootCache(*out.root, *out.real, {{kLevel, false}});
        out.child = virtualcachetest::childOf(*out.root);
        // The blocks on the side z = k: face first + u + k w belongs to block (u / 4, w / 4) of
        // the first 15 block rows; the edges between two faces of one block are ignored.
        const std::vector<int> side = virtualtest::gridBoxSide(kSide, 2, true);
        std::map<int, int> blockOf;
        for (int w = 0; w < kBlockRows * kBlock; ++w)
            for (int u = 0; u < kSide; ++u)
                blockOf[side[static_cast<std::size_t>(u + kSide * w)]] = (w / kBlock) * (kSide / kBlock) + u / kBlock;
        const auto adj = out.child->getDomAdj();
        const qngeom::AdjList& edgFac = adj->getAdjForDimPair(1, 2, qngeom::DropVoids);
        std::vector<int> ignoEdg(edgFac.size(), 0), ignoVtx(static_cast<std::size_t>(out.child->getNumVtx()), 0),
            edgOld2New;
        for (std::size_t e = 0; e < edgFac.size(); ++e) {
            if (edgFac[e].size() != 2) continue;
            const auto a = blockOf.find(edgFac[e][0].first), b = blockOf.find(edgFac[e][1].first);
            if (a != blockOf.end() && b != blockOf.end() && a->second == b->second) ignoEdg[e] = 1;
        }
        GeomVirtualTest::compositeEnt2D(*out.child, {}, false, *adj, ignoVtx, ignoEdg, edgOld2New, false);
        return out;
    }();
    return s;
}

bool expected(benchmark::State& state, const Setup& s) {
    const int faces = 6 * kSide * kSide - kBlockRows * (kSide / kBlock) * (kBlock * kBlock - 1);
    if (s.child->getNumFac() != faces || s.child->getVirtRenderCache()->subOps.size() != 1) {
        state.SkipWithError("the blocks were not composited");
        return false;
    }
    return true;
}

void ours(benchmark::State& state) {
    const Setup& s = setup();
    if (!expected(state, s)) return;
    qngeom::Geom3VirtualRenderCache& cache = *s.child->getVirtRenderCache();
    for (auto _ : state) {
        state.PauseTiming();
        cache.meshes.clear();
        cache.adjData.reset();
        state.ResumeTiming();
        qndatacarrier::RenderGeom3D out;
        if (!s.child->getRenderDrawGeomFromRenderingMeshCache(&out, kLevel, false))
            state.SkipWithError("no slot built");
        benchmark::DoNotOptimize(&out);
    }
}

void peer(benchmark::State& state) {
    const Setup& s = setup();
    if (!expected(state, s)) return;
    for (auto _ : state) {
        qndatacarrier::RenderGeom3D out;
        s.child->updateRenderVirtual(*s.render, false, out);
        benchmark::DoNotOptimize(&out);
    }
}

void secondOurs(benchmark::State& state) {
    const Setup& s = setup();
    if (!expected(state, s)) return;
    {
        qndatacarrier::RenderGeom3D first;
        s.child->getRenderDrawGeomFromRenderingMeshCache(&first, kLevel, false);
    }
    for (auto _ : state) {
        qndatacarrier::RenderGeom3D out;
        if (!s.child->getRenderDrawGeomFromRenderingMeshCache(&out, kLevel, false))
            state.SkipWithError("no slot built");
        benchmark::DoNotOptimize(&out);
    }
}

void secondPeer(benchmark::State& state) {
    const Setup& s = setup();
    // The real geometry's own mesh of the slot, without finished render data: a transfer.
    s.real->updateRenderingMeshCache(kLevel, false, *s.render, {});
    for (auto _ : state) {
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> out;
        std::vector<std::vector<int>> missing;
        if (!s.real->getCachedRendering(out, missing, kLevel, false)) state.SkipWithError("no cached rendering");
        benchmark::DoNotOptimize(out.get());
    }
}

void BM_CacheBuildGridBox100_ours(benchmark::State& state) { ours(state); }
void BM_CacheBuildGridBox100_peer(benchmark::State& state) { peer(state); }
void BM_CacheSecondRequest_ours(benchmark::State& state) { secondOurs(state); }
void BM_CacheSecondRequest_peer(benchmark::State& state) { secondPeer(state); }

BENCHMARK(BM_CacheBuildGridBox100_ours)->Name("CacheBuildGridBox100/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheBuildGridBox100_peer)->Name("CacheBuildGridBox100/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheSecondRequest_ours)->Name("CacheSecondRequest/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheSecondRequest_peer)->Name("CacheSecondRequest/peer")->Unit(benchmark::kMillisecond);

} // namespace cachebuild

} // namespace

int main(int argc, char** argv) {
    try {
        return tvbench::runWithRatios(argc, argv);
    } catch (const qnbase::Exception& e) {
        std::fprintf(stderr, "%s: %s (%s)\n", e.getMessage(0).c_str(), e.getDetail(0).c_str(),
                     e.getFile(0).c_str());
        return 1;
    }
}
