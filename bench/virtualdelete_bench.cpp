// del of the lower half of the domains of the 16^3 cube grid through an identity virtual
// geometry, against the kernel's own del of the real part with the same "subdomain" list.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_ratio.h"
#include "geom3virtual.h"
#include "initializegeom.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

constexpr int kDeleteHalf16Side = 16;

// The domains of the lower half of the grid (k below n / 2), with the options of both rows.
qnbase::Prop deleteHalf16Request(int n) {
    const cubegrid::Grid grid{n};
    qnbase::VecInt domains;
    for (int k = 0; k < n / 2; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) domains.push_back(grid.domain(i, j, k));
    qnbase::Prop in;
    in.init("subdomain", domains);
    in.setInt("deladjent", 1);
    return in;
}

// Ours: a fresh virtual geometry over the real part, made outside the timing. The real part is
// made once with its adjacency, cached data that every virtual geometry over it shares and that
// the delete never changes.
void deleteHalf16Ours(benchmark::State& state) {
    initializeTavrelGeom();
    qngeom::initializeGeom();
    auto real = std::make_shared<qntavrel::Tavrel3Part>(cubegrid::makeTable(kDeleteHalf16Side));
    (void)real->getDomAdj();
    int domains = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        qnbase::Prop in = deleteHalf16Request(kDeleteHalf16Side), out;
        state.ResumeTiming();
        g->del(in, out);
        state.PauseTiming();
        domains = g->getNumDom();
        g.reset();
        state.ResumeTiming();
    }
    if (domains != kDeleteHalf16Side * kDeleteHalf16Side * kDeleteHalf16Side / 2)
        state.SkipWithError("the delete left another number of domains");
}

// The peer: the kernel's del on a fresh copy of the part, made outside the timing with its
// adjacency.
void deleteHalf16Peer(benchmark::State& state) {
    initializeTavrelGeom();
    qngeom::initializeGeom();
    const qntavrel::Part3Table table = cubegrid::makeTable(kDeleteHalf16Side);
    int domains = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto part = std::make_shared<qntavrel::Tavrel3Part>(table);
        (void)part->getDomAdj();
        qnbase::Prop in = deleteHalf16Request(kDeleteHalf16Side), out;
        state.ResumeTiming();
        part->del(in, out);
        state.PauseTiming();
        domains = part->getNumDom();
        part.reset();
        state.ResumeTiming();
    }
    if (domains != kDeleteHalf16Side * kDeleteHalf16Side * kDeleteHalf16Side / 2)
        state.SkipWithError("the kernel left another number of domains");
}

BENCHMARK(deleteHalf16Ours)->Name("DeleteHalf16/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(deleteHalf16Peer)->Name("DeleteHalf16/peer")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
