// The rendering-mesh assembly of a derived geometry: AssembleSpheres64 fills the cache of the
// union of 64 disjoint spheres from their level-13 caches through the manager's parent maps
// (assembleRenderingMeshCache), against the renderer's cycle without it: rendering the union
// afresh with the kernel at level 13 and storing it in the cache slot.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "geom3real.h"
#include "renderdrawgeom.h"
#include "renderingmesh3d.h"
#include "render/renderassemblefixtures.h"

namespace assemblespheres64 {

constexpr int kLevel = 13;

const renderassembly::RenderedUnion& spheres() {
    static const renderassembly::RenderedUnion u = renderassembly::spheres64(kLevel);
    return u;
}

int countTriangles(const qngeom::RenderingMesh3D& mesh) {
    int n = 0;
    for (const auto& f : mesh.faceMeshes)
        if (f) n += static_cast<int>(f->mesh->triCorners[0].size());
    return n;
}

void BM_AssembleSpheres64_ours(benchmark::State& state) {
    const auto& u = spheres();
    const std::vector<std::shared_ptr<const Geom>> inputs = u.inputList();
    qnbase::Prop options = u.options();
    for (auto _ : state) {
        u.result->getRenderingMeshCache().clear();
        u.result->assembleRenderingMeshCache(inputs, u.manager, options);
        benchmark::DoNotOptimize(u.result->getRenderingMeshCache().data());
    }
    const auto slot = static_cast<std::size_t>(qngeom::RenderingMesh3D::slotIndex(kLevel, false));
    const auto& cache = u.result->getRenderingMeshCache();
    if (cache.size() <= slot || !cache[slot]) {
        state.SkipWithError("no mesh assembled");
        return;
    }
    state.counters["triangles"] = countTriangles(*cache[slot]);
}

void BM_AssembleSpheres64_peer(benchmark::State& state) {
    const auto& u = spheres();
    for (auto _ : state) {
        u.result->getRenderingMeshCache().clear();
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
        u.result->generateRenderDrawGeom(rd, false, {}, kLevel);
        u.result->updateRenderingMeshCache(kLevel, false, *rd, {});
        benchmark::DoNotOptimize(rd.get());
    }
    const auto slot = static_cast<std::size_t>(qngeom::RenderingMesh3D::slotIndex(kLevel, false));
    state.counters["triangles"] = countTriangles(*u.result->getRenderingMeshCache()[slot]);
}

BENCHMARK(BM_AssembleSpheres64_ours)->Name("AssembleSpheres64/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleSpheres64_peer)->Name("AssembleSpheres64/peer")->Unit(benchmark::kMillisecond);

}  // namespace assemblespheres64

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
