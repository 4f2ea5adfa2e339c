// The entity maps of the geometry manager: the index maps between the ends of a chain of 10^4
// operations against composing its associations directly, and the entities an array of 100
// copies reaches in its rebuild (one blocked product) against Eigen's products of the same
// stacked, transposed maps, with the same pairs in runs of two beside it.
// The rendering-mesh assembly of a derived geometry: AssembleSpheres64 fills the cache of the
// union of 64 disjoint spheres from their level-13 caches through the manager's parent maps
// (assembleRenderingMeshCache), against the renderer's cycle without it: rendering the union
// afresh with the kernel at level 13 and storing it in the cache slot.

#include <benchmark/benchmark.h>

#include <Eigen/SparseCore>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "assochistory.h"
#include "bench_ratio.h"
#include "geomassoc.h"
#include "geom3real.h"
#include "geommanager.h"
#include "renderdrawgeom.h"
#include "renderingmesh3d.h"
#include "sparse.h"

#include "render/renderassemblefixtures.h"

namespace {

using ID = GeomManager::ID;
using IDList = GeomManager::IDList;
using qngeom::GeomAssoc;

// A square association of counts.size() - 1 dimensions whose map (d, d) is a random
// permutation of counts[d] entities (the exterior kept at the top).
std::shared_ptr<GeomAssoc> permutation(const std::vector<int>& counts, std::mt19937& rng) {
    const int sdim = static_cast<int>(counts.size()) - 1;
    auto a = std::make_shared<GeomAssoc>(sdim);
    for (int d = 0; d <= sdim; ++d) {
        const int top = d == sdim ? 1 : 0;
        std::vector<int> perm(static_cast<std::size_t>(counts[d]));
        std::iota(perm.begin(), perm.end(), 0);
        std::shuffle(perm.begin(), perm.end(), rng);
        std::vector<int> inToOut(static_cast<std::size_t>(counts[d] + top));
        for (int j = 0; j < counts[d]; ++j) inToOut[j + top] = perm[j] + top;
        if (top) inToOut[0] = 0;
        a->setAssocMap(d, inToOut, counts[d] + top);
    }
    return a;
}

// ------------------------------------------------------------------------------------------
// ChainMaps1e4

namespace chainmaps {

constexpr int kSteps = 10000;
const std::vector<int> kCounts{1000, 1000, 1000, 1000};

// The chain {0} .. {kSteps - 1}; step k maps with steps[k % steps.size()].
struct Chain {
    GeomManager manager;
    std::vector<std::shared_ptr<GeomAssoc>> steps;
};

const Chain& chain() {
    static const Chain c = [] {
        Chain out;
        std::mt19937 rng(11);
        for (int k = 0; k < 16; ++k) out.steps.push_back(permutation(kCounts, rng));
        for (int k = 0; k < kSteps; ++k) {
            std::shared_ptr<AssocHistory> h;
            if (k > 0) h = std::make_shared<AssocHistory>(out.steps[k % out.steps.size()]);
            out.manager.addAssocObject({k}, h, k > 0 ? IDList{{k - 1}} : IDList{}, 0, kCounts);
        }
        return out;
    }();
    return c;
}

void ours(benchmark::State& state) {
    GeomManager& m = const_cast<GeomManager&>(chain().manager);
    IDList maps;
    for (auto _ : state) {
        m.calcEntityMaps({kSteps - 1}, {0}, nullptr, nullptr, maps);
        benchmark::DoNotOptimize(maps.data());
    }
}

// The floor: the same associations composed one after the other.
void peer(benchmark::State& state) {
    const Chain& c = chain();
    for (auto _ : state) {
        GeomAssoc acc(*c.steps[1]);
        for (int k = 2; k < kSteps; ++k) acc.composeAssoc(*c.steps[k % c.steps.size()], acc);
        benchmark::DoNotOptimize(&acc);
    }
}

}  // namespace chainmaps

// ------------------------------------------------------------------------------------------
// ArrayBlockedProduct100

namespace arrayblocked {

constexpr int kCopies = 100;
const std::vector<int> kCounts{100, 100, 100};
using EigenMap = Eigen::SparseMatrix<double>;

// An input {1}, its copies {100 + k} and their rebuilds {200 + k}, each a permutation of it;
// per dimension the copies' and the rebuilds' maps transposed and stacked side by side.
struct Array {
    GeomManager manager;
    IDList copies, rebuilds;
    std::vector<EigenMap> stackedCopies, stackedRebuilds;
};

EigenMap stacked(const std::vector<std::shared_ptr<GeomAssoc>>& maps, int d, bool top) {
    const int rows = maps[0]->getAssocMapRef(d).getN();
    const int cols = maps[0]->getAssocMapRef(d).getM();
    std::vector<Eigen::Triplet<double>> t;
    for (std::size_t k = 0; k < maps.size(); ++k) {
        const Sparse& s = maps[k]->getAssocMapRef(d);
        for (int j = 0; j < s.getN(); ++j)
            for (std::uint64_t e = s.getColPtr()[j]; e < s.getColPtr()[j + 1]; ++e)
                if (!(top && s.getRow()[e] == 0))
                    t.emplace_back(j, static_cast<int>(k) * cols + s.getRow()[e], s.getDoubleVal()[e]);
    }
    EigenMap out(rows, cols * static_cast<int>(maps.size()));
    out.setFromTriplets(t.begin(), t.end());
    return out;
}

const Array& array() {
    static const Array a = [] {
        Array out;
        std::mt19937 rng(5);
        out.manager.addAssocObject({1}, nullptr, {}, 0, kCounts);
        std::vector<std::shared_ptr<GeomAssoc>> copyMaps, rebuildMaps;
        for (int k = 0; k < kCopies; ++k) {
            copyMaps.push_back(permutation(kCounts, rng));
            rebuildMaps.push_back(permutation(kCounts, rng));
            out.copies.push_back({100 + k});
            out.rebuilds.push_back({200 + k});
            out.manager.addAssocObject(out.copies.back(), std::make_shared<AssocHistory>(copyMaps.back()), {{1}}, 0,
                                       kCounts);
            out.manager.addAssocObject(out.rebuilds.back(), std::make_shared<AssocHistory>(rebuildMaps.back()),
                                       {{1}}, 0, kCounts);
        }
        const int sdim = static_cast<int>(kCounts.size()) - 1;
        for (int d = 0; d <= sdim; ++d) {
            out.stackedCopies.push_back(stacked(copyMaps, d, d == sdim));
            out.stackedRebuilds.push_back(stacked(rebuildMaps, d, d == sdim));
        }
        return out;
    }();
    return a;
}

void ours(benchmark::State& state) {
    const Array& a = array();
    GeomManager& m = const_cast<GeomManager&>(a.manager);
    qnvec::Vector<IDList> out;
    for (auto _ : state) {
        m.mapObjectsToEntities(a.copies, 2, {}, a.rebuilds, out);
        benchmark::DoNotOptimize(out.data());
    }
}

// The products of the stacked maps, and per rebuild and dimension the sorted entities hit.
void peer(benchmark::State& state) {
    const Array& a = array();
    const int sdim = static_cast<int>(kCounts.size()) - 1;
    std::vector<std::vector<std::vector<int>>> out(kCopies, std::vector<std::vector<int>>(sdim + 1));
    for (auto _ : state) {
        for (int d = 0; d <= sdim; ++d) {
            const EigenMap product = EigenMap(a.stackedRebuilds[d].transpose()) * a.stackedCopies[d];
            const int n = kCounts[d] + (d == sdim ? 1 : 0);
            std::vector<char> hit(static_cast<std::size_t>(product.rows()), 0);
            for (int j = 0; j < product.outerSize(); ++j)
                for (EigenMap::InnerIterator it(product, j); it; ++it) hit[it.row()] = 1;
            for (int k = 0; k < kCopies; ++k) {
                out[k][d].clear();
                for (int r = d == sdim ? 1 : 0; r < n; ++r)
                    if (hit[k * n + r]) out[k][d].push_back(r);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// The same pairs in runs of two copies by two rebuilds: the pairwise form.
void pairwise(benchmark::State& state) {
    const Array& a = array();
    GeomManager& m = const_cast<GeomManager&>(a.manager);
    qnvec::Vector<IDList> out;
    for (auto _ : state) {
        for (int i = 0; i < kCopies; i += 2)
            for (int j = 0; j < kCopies; j += 2) {
                m.mapObjectsToEntities({a.copies[j], a.copies[j + 1]}, 2, {}, {a.rebuilds[i], a.rebuilds[i + 1]}, out);
                benchmark::DoNotOptimize(out.data());
            }
    }
}

}  // namespace arrayblocked

const int registered = [] {
    auto add = [](const char* name, void (*f)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, f)->Unit(benchmark::kMillisecond);
    };
    add("ChainMaps1e4/ours", chainmaps::ours);
    add("ChainMaps1e4/peer", chainmaps::peer);
    add("ArrayBlockedProduct100/ours", arrayblocked::ours);
    add("ArrayBlockedProduct100/peer", arrayblocked::peer);
    add("ArrayBlockedProduct100/pairwise", arrayblocked::pairwise);
    return 0;
}();

}  // namespace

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

int main(int argc, char** argv) {
    return tvbench::runWithRatios(argc, argv);
}
