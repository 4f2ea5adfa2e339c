// Extraction of the lower half of the domains of a 20^3 grid of unit cubes (4000 of 8000
// domains, the faces between them dropped) through Geom3Part::extractEntitiesExplicit3D,
// the adjacency cached as it is in use, against what the same decision costs with Boost.Graph:
// connected_components over the domain graph joined by the faces left out, plus std::sort of
// the three closure lists.
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>

#include <algorithm>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "real/cubegrid.h"
#include "tvtavrelgeom.h"

namespace {

constexpr int N = 20;

struct Setup {
    std::shared_ptr<qntavrel::Tavrel3Part> part;
    std::vector<std::vector<int>> selection;
    // What the peer is given: the face pairs left out and the closure lists, shuffled.
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::vector<int>> shuffled;
};

const Setup& setup() {
    static const Setup s = [] {
        initializeTavrelGeom();
        Setup out;
        out.part = cubegrid::makePart(N);
        out.part->getDomAdj();
        out.selection.resize(4);
        for (int k = 1; k <= N * N * N / 2; ++k) out.selection[3].push_back(k);
        std::vector<std::vector<int>> lists, domains;
        out.part->extractEntitiesExplicit3D(out.selection, true, false, lists, domains);
        std::vector<char> kept(static_cast<std::size_t>(out.part->getNumFac()), 0);
        for (int f : lists[2]) kept[static_cast<std::size_t>(f)] = 1;
        for (std::size_t f = 0; f < kept.size(); ++f)
            if (!kept[f]) out.pairs.emplace_back(out.part->table().faces[f].up, out.part->table().faces[f].down);
        std::mt19937 rng(20);
        for (auto& l : lists) std::shuffle(l.begin(), l.end(), rng);
        out.shuffled = lists;
        return out;
    }();
    return s;
}

void extractOurs(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        std::vector<std::vector<int>> lists, domains;
        auto out = s.part->extractEntitiesExplicit3D(s.selection, true, false, lists, domains);
        benchmark::DoNotOptimize(out->getNumFac());
    }
}

void extractPeer(benchmark::State& state) {
    const Setup& s = setup();
    const int nNodes = N * N * N + 1;
    for (auto _ : state) {
        boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> graph(static_cast<std::size_t>(nNodes));
        for (const auto& [a, b] : s.pairs) boost::add_edge(a, b, graph);
        std::vector<int> comp(static_cast<std::size_t>(nNodes));
        benchmark::DoNotOptimize(boost::connected_components(graph, comp.data()));
        std::vector<std::vector<int>> lists = s.shuffled;
        for (auto& l : lists) std::sort(l.begin(), l.end());
        benchmark::DoNotOptimize(lists.data());
    }
}

}  // namespace

BENCHMARK(extractOurs)->Name("ExtractHalfGrid/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(extractPeer)->Name("ExtractHalfGrid/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
