// Benchmarks of the domain adjacency on a grid of 10^6 quadrilateral faces: deriving lists
// against compressed rows by one sort (the floor) and against Boost.Graph's compressed sparse
// row graph, components against Boost.Graph, the cached list from many threads, the checksum.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/connected_components.hpp>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "dom3adj.h"

namespace {

using qngeom::AdjGraphPtr;

// Gives 10^6 faces, 1001 * 1001 = 1002001 vertices and 2 * 1000 * 1001 = 2002000 edges.
constexpr int kSide = 1000;  // faces per grid row

// Each record is a pair of entity numbers and a value. For vertex-edge and edge-face pairs the
// value is a sign for the direction; for the other two graphs it is 1.
struct Grid {
    int nVtx, nEdg, nFac;
    AdjacencyGraph<int> vtxEdg, edgFac, facFac, facDom;
};

// Edge numbers: horizontal edge (i, j) below face row j, then vertical edge (i, j) left of
// face column i. Records are shuffled, as builders leave them unsorted.
const Grid& grid() {
    static const Grid g = [] {
        Grid g;
        const int n = kSide;
        g.nVtx = (n + 1) * (n + 1);
        g.nFac = n * n;
        const int nH = n * (n + 1);
        g.nEdg = 2 * nH;
        auto vtx = [&](int i, int j) { return j * (n + 1) + i; };
        auto hEdge = [&](int i, int j) { return j * n + i; };
        // Vertical edges are numbered after all horizontal ones, so they take 1001000 to 2001999
        // and the two ranges do not overlap.
        auto vEdge = [&](int i, int j) { return nH + i * n + j; };
        // One loop nest makes both sorts of edge, with i and j swapped for the vertical ones. For
        // i = 2, j = 3 the horizontal edge 3002 joins vertices 3005 and 3006, and the vertical
        // edge 1004002 joins vertices 2005 and 3006.
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i < n; ++i) {
                g.vtxEdg.records.push_back({vtx(i, j), hEdge(i, j), 1});
                g.vtxEdg.records.push_back({vtx(i + 1, j), hEdge(i, j), -1});
                g.vtxEdg.records.push_back({vtx(j, i), vEdge(j, i), 1});
                g.vtxEdg.records.push_back({vtx(j, i + 1), vEdge(j, i), -1});
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                int f = j * n + i;
                // The signs follow a counterclockwise walk round the face: bottom and right edges
                // run with it, top and left edges against it. An inner edge therefore gets 1 from
                // one of its faces and -1 from the other.
                g.edgFac.records.push_back({hEdge(i, j), f, 1});
                g.edgFac.records.push_back({hEdge(i, j + 1), f, -1});
                g.edgFac.records.push_back({vEdge(i, j), f, -1});
                g.edgFac.records.push_back({vEdge(i + 1, j), f, 1});
                // Both faces of a neighbouring pair add a record, so each pair is listed in both
                // directions. The tests on i and j leave out neighbours beyond the border.
                if (i > 0) g.facFac.records.push_back({f, f - 1, 1});
                if (i + 1 < n) g.facFac.records.push_back({f, f + 1, 1});
                if (j > 0) g.facFac.records.push_back({f, f - n, 1});
                if (j + 1 < n) g.facFac.records.push_back({f, f + n, 1});
                g.facDom.records.push_back({f, 1, 1});
            }
        // A fixed seed repeats the same order on every run. The generator is shared, so the order
        // of the four graphs in the loop affects how each is shuffled.
        std::mt19937 rng(1);
        for (auto* graph : {&g.vtxEdg, &g.edgFac, &g.facFac, &g.facDom})
            std::shuffle(graph->records.begin(), graph->records.end(), rng);
        return g;
    }();
    return g;
}

// Each adjacency gets its own copies of the graphs, so nothing done to it can reach the shared
// grid.
std::shared_ptr<qngeom::Dom3Adj> makeAdj(bool withFacFac) {
    const Grid& g = grid();
    std::vector<AdjGraphPtr> graphs{std::make_shared<AdjacencyGraph<int>>(g.vtxEdg),
                                    std::make_shared<AdjacencyGraph<int>>(g.edgFac),
                                    std::make_shared<AdjacencyGraph<int>>(g.facDom)};
    // The two rows are read by column: column k holds the dimensions that graphs[k] relates, here
    // vertex-edge, edge-face and face-domain. A graph and its column must be appended together, as
    // is done for face-face below.
    qngeom::DimPairs pairs{{0, 1, 2}, {1, 2, 3}};
    if (withFacFac) {
        graphs.push_back(std::make_shared<AdjacencyGraph<int>>(g.facFac));
        pairs[0].push_back(2);
        pairs[1].push_back(2);
    }
    return std::make_shared<qngeom::Dom3Adj>(3, std::vector<int>{g.nVtx, g.nEdg, g.nFac, 1}, pairs, graphs, 0);
}

// Ours: sort, count and fill the edge-face and face-edge lists of a fresh adjacency.
void deriveOurs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // A new adjacency for every pass, because a list once derived is kept and a second request
        // would measure only the lookup.
        auto adj = makeAdj(false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(adj->getAdjForDimPair(1, 2, qngeom::MergeVoids).data());
        benchmark::DoNotOptimize(adj->getAdjForDimPair(2, 1, qngeom::MergeVoids).data());
        state.PauseTiming();
        // Released inside the pause; left to the end of the scope, the destruction would count as
        // deriving.
        adj.reset();
        state.ResumeTiming();
    }
}

// The floor: both lists as compressed rows, each by one sort and prefix sums.
void deriveFloor(benchmark::State& state) {
    const Grid& g = grid();
    for (auto _ : state) {
        state.PauseTiming();
        // The sort reorders the records, so it works on a copy. The second side starts from the
        // order left by the first.
        auto records = g.edgFac.records;
        state.ResumeTiming();
        for (int side = 0; side < 2; ++side) {
            const int rows = side == 0 ? g.nEdg : g.nFac;
            auto key = [side](const AdjacencyGraph<int>::Record& r) { return side == 0 ? r.first : r.second; };
            auto other = [side](const AdjacencyGraph<int>::Record& r) { return side == 0 ? r.second : r.first; };
            std::sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
                return key(a) != key(b) ? key(a) < key(b) : other(a) < other(b);
            });
            std::vector<int> start(static_cast<std::size_t>(rows) + 1, 0);
            // Counting one place further on makes the prefix sums the row starts. Keys 0, 0, 2 in
            // three rows count as 0, 2, 0, 1 and sum to 0, 2, 2, 3: row 1 is empty and the last
            // entry is the total.
            for (const auto& r : records) ++start[key(r) + 1];
            std::partial_sum(start.begin(), start.end(), start.begin());
            std::vector<std::pair<int, int>> items(records.size());
            // A moving write position for each row, kept apart from start so that the row bounds
            // survive the filling.
            std::vector<int> fill(start.begin(), start.end() - 1);
            for (const auto& r : records) items[fill[key(r)]++] = {other(r), r.value};
            benchmark::DoNotOptimize(items.data());
        }
    }
}

// Boost.Graph: both directions as compressed sparse row graphs from the same records.
void deriveBoost(benchmark::State& state) {
    const Grid& g = grid();
    using Csr = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, int>;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            std::vector<std::pair<int, int>> edges;
            std::vector<int> values;
            edges.reserve(g.edgFac.records.size());
            values.reserve(g.edgFac.records.size());
            for (const auto& r : g.edgFac.records) {
                // The graph has a single vertex numbering, so faces are shifted behind the edges:
                // face 0 becomes vertex 2002000. Side 0 has edges as sources, side 1 faces.
                // Building these pairs is part of the measured time.
                edges.emplace_back(side == 0 ? r.first : r.second + g.nEdg, side == 0 ? r.second + g.nEdg : r.first);
                values.push_back(r.value);
            }
            Csr csr(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(), values.begin(),
                    static_cast<std::size_t>(g.nEdg + g.nFac));
            benchmark::DoNotOptimize(&csr);
        }
    }
}

void conCompOurs(benchmark::State& state) {
    auto adj = makeAdj(true);
    std::set<int> all;
    // The faces arrive in ascending order, so the hint at the end makes each insertion constant
    // time on average.
    for (int f = 0; f < grid().nFac; ++f) all.insert(all.end(), f);
    // Asks for the face-face list before the loop, so that deriving it is not charged to the first
    // pass.
    adj->getAdjForDimPair(2, 2, qngeom::MergeVoids);
    for (auto _ : state) {
        std::map<int, int> map;
        benchmark::DoNotOptimize(adj->getAdjConComp(2, all, map, std::vector<int>{}));
    }
}

void conCompBoost(benchmark::State& state) {
    const Grid& g = grid();
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
    Graph graph(static_cast<std::size_t>(g.nFac));
    // The records name each pair twice, while an undirected graph stores one edge at both of its
    // ends. Keeping only the ascending direction avoids parallel edges.
    for (const auto& r : g.facFac.records)
        if (r.first < r.second) boost::add_edge(r.first, r.second, graph);
    for (auto _ : state) {
        std::vector<int> label(static_cast<std::size_t>(g.nFac));
        benchmark::DoNotOptimize(boost::connected_components(graph, label.data()));
    }
}

void cachedList(benchmark::State& state) {
    // The language runs this initializer once even when all threads arrive together; the others
    // wait for it. Every thread, and both thread counts, then use the same adjacency with its list
    // already derived.
    static std::shared_ptr<qngeom::Dom3Adj> adj = [] {
        auto a = makeAdj(false);
        a->getAdjForDimPair(2, 1, qngeom::MergeVoids);
        return a;
    }();
    // Takes the address of the returned reference, so that no list is copied.
    for (auto _ : state) benchmark::DoNotOptimize(&adj->getAdjForDimPair(2, 1, qngeom::MergeVoids));
}

void checksum(benchmark::State& state) {
    auto adj = makeAdj(false);
    // A first call outside the loop, so that anything it has to derive is not timed.
    adj->calcAdjChecksum();
    std::size_t records = 0;
    for (auto p : {std::pair{1, 0}, std::pair{1, 2}, std::pair{2, 3}})
        for (const auto& s : adj->getAdjForDimPair(p.first, p.second, qngeom::MergeVoids)) records += s.size();
    for (auto _ : state) benchmark::DoNotOptimize(adj->calcAdjChecksum());
    // The inverted rate is in seconds per record: 10 ms for 10^7 records comes out as 1e-9.
    state.counters["ns_per_record"] = benchmark::Counter(
        static_cast<double>(records) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(deriveOurs)->Name("DeriveFloor/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(deriveFloor)->Name("DeriveFloor/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
// The same function is registered again under a second name, so that each peer has a row of ours
// beside it.
BENCHMARK(deriveOurs)->Name("DeriveBoostCsr/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(deriveBoost)->Name("DeriveBoostCsr/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(conCompOurs)->Name("ConComp/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(conCompBoost)->Name("ConComp/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cachedList)->Name("CachedList")->Threads(1)->Threads(15)->UseRealTime();
BENCHMARK(checksum)->Name("Checksum")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
