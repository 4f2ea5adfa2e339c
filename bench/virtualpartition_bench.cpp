// Edge partitioning through an identity virtual geometry over the 10^3 cube grid, against the
// part's own partitioning with the same list (which also splits and canonizes).
#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>
#include <vector>

#include "bench_ratio.h"
#include "geom3virtual.h"
#include "geompart.h"
#include "initializegeom.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

// Splits the same list of edges through a virtual geometry and directly on a part, timing only the
// partition call. Both rows copy their part from one cached table, and both take the edge list and
// options from the same helpers, so their input is equal. Each run needs a new part because
// partitioning changes the geometry it is called on.
constexpr int kPartitionEdges1000Grid = 10;
constexpr int kPartitionEdges1000Edges = 1000;

// Initialization happens inside the static initializer, since main does not do it; it therefore
// runs once, before the table is made.
const qntavrel::Part3Table& partitionEdges1000Table() {
    static const qntavrel::Part3Table table = [] {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        return cubegrid::makeTable(kPartitionEdges1000Grid);
    }();
    return table;
}

// Edges 0 to 999, so the grid must have at least 1000 edges.
std::vector<int> partitionEdges1000List() {
    std::vector<int> edges(kPartitionEdges1000Edges);
    std::iota(edges.begin(), edges.end(), 0);
    return edges;
}

qnbase::Prop partitionEdges1000Options() {
    qnbase::Prop options;
    // Three interior cuts leave four pieces: 0 to 0.25, to 0.5, to 0.75 and to 1.
    options.setVectorDouble("arclenparam", qnbase::VecDouble{0.25, 0.5, 0.75});
    return options;
}

// Ours: partitionEdges on a fresh identity virtual geometry over a fresh grid.
void BM_PartitionEdges1000_ours(benchmark::State& state) {
    const std::vector<int> edges = partitionEdges1000List();
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(std::make_shared<qntavrel::Tavrel3Part>(partitionEdges1000Table()));
        qnbase::Prop options = partitionEdges1000Options();
        state.ResumeTiming();
        g->partitionEdges(edges, options);
        state.PauseTiming();
        // Read before the reset and with the clock stopped; the check below uses the value of the
        // last run.
        count = g->getNumEdg();
        g.reset();
        state.ResumeTiming();
    }
    // Four pieces in place of one add three edges, so 1000 split edges add 3000 to the count of an
    // untouched grid.
    if (count != cubegrid::makePart(kPartitionEdges1000Grid)->getNumEdg() + 3 * kPartitionEdges1000Edges)
        state.SkipWithError("the edges were not split in four");
}

// The peer: the part's own partitionEdgesPart on a fresh grid.
void BM_PartitionEdges1000_peer(benchmark::State& state) {
    const std::vector<int> edges = partitionEdges1000List();
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<Geom> part = std::make_shared<qntavrel::Tavrel3Part>(partitionEdges1000Table());
        qnbase::Prop options = partitionEdges1000Options();
        state.ResumeTiming();
        geompart_cast(part)->partitionEdgesPart(edges, options);
        state.PauseTiming();
        part.reset();
        state.ResumeTiming();
    }
}

} // namespace

// UseRealTime measures by wall clock instead of the main thread's CPU time.
BENCHMARK(BM_PartitionEdges1000_ours)->Name("PartitionEdges1000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartitionEdges1000_peer)->Name("PartitionEdges1000/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
