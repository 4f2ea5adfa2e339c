// Benchmarks of the geometry checksums and the identity history: the coordinate fold of
// calculateCheckSum over 10^6 vertices against XXH64 of the same bytes, the topology checksum
// of 10^6 unsorted triplets against std::sort of a copy, and setIdentityAssocHistory over
// 10^6 entities per dimension against Eigen's SparseMatrix::setIdentity for the same maps.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <xxhash.h>

#include <Eigen/SparseCore>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "assochistory.h"
#include "bench_ratio.h"
#include "dom2adj.h"
#include "filehash.h"
#include "model/tablegeom.h"

namespace {

constexpr int c_vertices = 1000000;
constexpr int c_chain = 250001;  // a 1-D chain of this many vertices has 10^6 folded triplets
constexpr int c_entities = 1000000;

using Record = AdjacencyGraph<int>::Record;

// A cloud of free 3-D vertices at random coordinates, without edges, faces or manifolds, so
// that the checksum is the coordinate fold and an empty topology.
const modeltest::TableGeom& cloud() {
    static const modeltest::TableGeom g = [] {
        modeltest::GeomTable t;
        t.sdim = 3;
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> coord(-1e3, 1e3);
        for (int v = 0; v < c_vertices; ++v) t.vtx.emplace_back(coord(rng), coord(rng), coord(rng));
        return modeltest::TableGeom(t);
    }();
    return g;
}

std::int64_t cloudBytes() { return static_cast<std::int64_t>(c_vertices) * 3 * 8; }

void CheckSum_ours(benchmark::State& state) {
    const auto& g = cloud();
    for (auto _ : state) benchmark::DoNotOptimize(g.calculateCheckSum());
    state.SetBytesProcessed(state.iterations() * cloudBytes());
}

// The same coordinate read, then XXH64 over the block.
void CheckSum_peer(benchmark::State& state) {
    const auto& g = cloud();
    for (auto _ : state) {
        Array<double, 2> coords;
        g.getVtxCoord(coords);
        benchmark::DoNotOptimize(XXH64(coords.data(), static_cast<std::size_t>(cloudBytes()), 0));
    }
    state.SetBytesProcessed(state.iterations() * cloudBytes());
}

const Array<double, 2>& cloudCoords() {
    static const Array<double, 2> coords = [] {
        Array<double, 2> c;
        cloud().getVtxCoord(c);
        return c;
    }();
    return coords;
}

// The fold alone over coordinates already read.
void CoordFold_ours(benchmark::State& state) {
    const auto& c = cloudCoords();
    for (auto _ : state) benchmark::DoNotOptimize(qnutil::processHash(7, c.data(), static_cast<std::int32_t>(cloudBytes())));
    state.SetBytesProcessed(state.iterations() * cloudBytes());
}

void CoordFold_peer(benchmark::State& state) {
    const auto& c = cloudCoords();
    for (auto _ : state) benchmark::DoNotOptimize(XXH64(c.data(), static_cast<std::size_t>(cloudBytes()), 0));
    state.SetBytesProcessed(state.iterations() * cloudBytes());
}

// A table geometry that answers the topology checksum from a given adjacency and reports
// chosen entity counts without tables behind them (the identity history reads only those).
class BenchGeom : public modeltest::TableGeom {
public:
    BenchGeom(modeltest::GeomTable t, std::shared_ptr<qngeom::DomAdj> adj, std::vector<int> counts)
        : TableGeom(std::move(t)), adj_(std::move(adj)), counts_(std::move(counts)) {}
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override { return adj_ ? adj_ : TableGeom::getDomAdj(); }
    int getNumEnt(int dim) const override {
        return counts_.empty() ? TableGeom::getNumEnt(dim) : counts_.at(static_cast<std::size_t>(dim));
    }
    using Geom::checksumTopology;

private:
    std::shared_ptr<qngeom::DomAdj> adj_;
    std::vector<int> counts_;
};

// The raw graphs of a 1-D chain: vertex i at x = i, domain i + 1 between vertices i and i + 1.
// (0, 0) holds both directions of every neighbour pair, (0, 1) each vertex's domains (up 1,
// down -1), (1, 1) the neighbouring domains; every graph shuffled and flagged unsorted.
std::shared_ptr<qngeom::DomAdj> shuffledChainAdj(int n) {
    std::vector<qngeom::AdjGraphPtr> graphs(3);
    for (auto& g : graphs) g = std::make_shared<AdjacencyGraph<int>>();
    for (int i = 0; i + 1 < n; ++i) {
        graphs[0]->records.push_back({i, i + 1, 1});
        graphs[0]->records.push_back({i + 1, i, 1});
        graphs[1]->records.push_back({i, i + 1, 1});
        graphs[1]->records.push_back({i + 1, i + 1, -1});
        if (i + 2 < n) {
            graphs[2]->records.push_back({i + 1, i + 2, 1});
            graphs[2]->records.push_back({i + 2, i + 1, 1});
        }
    }
    std::mt19937 rng(3);
    for (auto& g : graphs) std::shuffle(g->records.begin(), g->records.end(), rng);
    return std::make_shared<qngeom::Dom2Adj>(1, std::vector<int>{n, n - 1}, qngeom::DimPairs{{0, 0, 1}, {0, 1, 1}},
                                             graphs, 0);
}

const BenchGeom& chain() {
    static const BenchGeom g = [] {
        modeltest::GeomTable t;
        t.sdim = 1;
        return BenchGeom(t, shuffledChainAdj(c_chain), {});
    }();
    return g;
}

// The graphs the topology checksum folds: (0, 0) and (0, 1).
std::vector<qngeom::AdjGraphPtr> chainGraphs() {
    std::vector<qngeom::AdjGraphPtr> graphs;
    chain().getDomAdj()->getAdjGraphs({{0, 0}, {0, 1}}, graphs);
    return graphs;
}

std::int64_t tripletCount(const std::vector<qngeom::AdjGraphPtr>& graphs) {
    std::int64_t n = 0;
    for (const auto& g : graphs) n += static_cast<std::int64_t>(g->records.size());
    return n;
}

void Topology_ours(benchmark::State& state) {
    const BenchGeom& g = chain();
    for (auto _ : state) benchmark::DoNotOptimize(g.checksumTopology(5));
    state.SetItemsProcessed(state.iterations() * tripletCount(chainGraphs()));
}

void Topology_peer(benchmark::State& state) {
    const std::vector<qngeom::AdjGraphPtr> graphs = chainGraphs();
    for (auto _ : state) {
        std::vector<Record> copy;  // one per round, as the checksum's own
        for (const auto& graph : graphs) {
            copy = graph->records;
            std::sort(copy.begin(), copy.end(), [](const Record& a, const Record& b) {
                return a.first != b.first ? a.first < b.first : a.second < b.second;
            });
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * tripletCount(graphs));
}

// A 3-D geometry of 10^6 entities in every dimension.
BenchGeom& identityGeom() {
    static BenchGeom g = [] {
        modeltest::GeomTable t;
        t.sdim = 3;
        return BenchGeom(t, nullptr, std::vector<int>(4, c_entities));
    }();
    return g;
}

void identityOurs(benchmark::State& state, bool reversed) {
    BenchGeom& g = identityGeom();
    g.setIdentityAssocHistory(reversed);  // later rounds replace a history, as a repeated operation does
    for (auto _ : state) g.setIdentityAssocHistory(reversed);
    state.SetItemsProcessed(state.iterations() * 4 * c_entities);
}

// The same four maps, the domains with the outside added, the boundary map negated when
// reversed; the matrices of the previous round are released in the round, as ours are.
void identityPeer(benchmark::State& state, bool reversed) {
    auto maps = std::make_shared<std::vector<Eigen::SparseMatrix<double>>>();
    for (auto _ : state) {
        auto fresh = std::make_shared<std::vector<Eigen::SparseMatrix<double>>>(4);
        for (int d = 0; d < 4; ++d) {
            const int n = c_entities + (d == 3 ? 1 : 0);
            (*fresh)[static_cast<std::size_t>(d)].resize(n, n);
            (*fresh)[static_cast<std::size_t>(d)].setIdentity();
        }
        if (reversed) (*fresh)[2] *= -1.0;
        maps = std::move(fresh);
        benchmark::DoNotOptimize(maps.get());
    }
    state.SetItemsProcessed(state.iterations() * 4 * c_entities);
}

void IdentityHistory_ours(benchmark::State& state) { identityOurs(state, false); }
void IdentityHistory_peer(benchmark::State& state) { identityPeer(state, false); }
void ReversedIdentityHistory_ours(benchmark::State& state) { identityOurs(state, true); }
void ReversedIdentityHistory_peer(benchmark::State& state) { identityPeer(state, true); }

} // namespace

BENCHMARK(CheckSum_ours)->Name("CheckSum/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CheckSum_peer)->Name("CheckSum/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(CoordFold_ours)->Name("CoordFold/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CoordFold_peer)->Name("CoordFold/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(Topology_ours)->Name("Topology/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Topology_peer)->Name("Topology/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(IdentityHistory_ours)->Name("IdentityHistory/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(IdentityHistory_peer)->Name("IdentityHistory/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(ReversedIdentityHistory_ours)->Name("ReversedIdentityHistory/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ReversedIdentityHistory_peer)->Name("ReversedIdentityHistory/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // glibc raises its mapping threshold when a mapped block is freed, so whether a round gets
    // fresh pages would depend on what ran before; fixed at its default, every large block of
    // every round is mapped afresh, ours and the peers' alike. Settings given in GLIBC_TUNABLES
    // (a reused heap, say) are left as they are.
    if (!std::getenv("GLIBC_TUNABLES")) mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return tvbench::runWithRatios(argc, argv);
}
