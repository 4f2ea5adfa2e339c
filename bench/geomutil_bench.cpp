// Benchmark of the pair records between assembly parts: setPairsInProp over 10^5 touching
// edge pairs with adjacency, against sorting a copy of the pairs and labelling the same links
// with Boost.Graph's connected_components.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include "assoc/adjfixture.h"
#include "bench_ratio.h"
#include "domadj.h"
#include "geomutil.h"
#include "prop.h"

namespace {

constexpr int c_block = 1000;
constexpr int c_pairs = 100000;

// A chain of edges in blocks of 1000 alternating between parts 0 and 1; edge e of a part-0
// block touches edge e + 1000, so each block pair is one contact region of 1000 pairs.
struct Fixture {
    std::vector<std::pair<int, int>> pairs, ass2part;
    std::shared_ptr<qngeom::DomAdj> adj;
    std::vector<std::pair<int, int>> links;  // between pair indices, for the peer
    Fixture() {
        const int nE = 2 * c_pairs + c_block;
        std::vector<std::array<int, 2>> edges;
        for (int e = 0; e < nE; ++e) {
            edges.push_back({e, e + 1});
            ass2part.emplace_back((e / c_block) % 2, e);
        }
        adj = adjtest::makeAdj(adjtest::edges2(nE + 1, edges));
        for (int e = 0; e + c_block < nE && static_cast<int>(pairs.size()) < c_pairs; ++e)
            if ((e / c_block) % 2 == 0) pairs.emplace_back(e + c_block, e);
        std::mt19937 rng(5);
        std::shuffle(pairs.begin(), pairs.end(), rng);
        std::vector<std::pair<int, int>> sorted = pairs;
        for (auto& p : sorted) std::swap(p.first, p.second);
        std::sort(sorted.begin(), sorted.end());
        std::map<std::pair<int, int>, int> index;
        for (std::size_t i = 0; i < sorted.size(); ++i) index[sorted[i]] = static_cast<int>(i);
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            auto it = index.find({sorted[i].first + 1, sorted[i].second + 1});
            if (it != index.end()) links.emplace_back(static_cast<int>(i), it->second);
        }
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void SetPairsInProp_ours(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<std::pair<int, int>> pairs = f.pairs;
        qnbase::Prop out;
        qngeom::setPairsInProp(1, pairs, f.ass2part, f.adj, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * c_pairs);
}

void SetPairsInProp_peer(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<std::pair<int, int>> pairs = f.pairs;
        for (auto& p : pairs)
            if (f.ass2part[static_cast<std::size_t>(p.second)].first < f.ass2part[static_cast<std::size_t>(p.first)].first)
                std::swap(p.first, p.second);
        std::sort(pairs.begin(), pairs.end());
        boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> graph(pairs.size());
        for (const auto& [a, b] : f.links) boost::add_edge(static_cast<std::size_t>(a), static_cast<std::size_t>(b), graph);
        std::vector<int> comp(pairs.size());
        benchmark::DoNotOptimize(boost::connected_components(graph, comp.data()));
    }
    state.SetItemsProcessed(state.iterations() * c_pairs);
}

} // namespace

BENCHMARK(SetPairsInProp_ours)->Name("SetPairsInProp/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SetPairsInProp_peer)->Name("SetPairsInProp/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
