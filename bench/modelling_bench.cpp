// Benchmarks of the modelling operations of the kernel: deletion of the interior faces of a
// cube grid against copying its table and checking the copy (the floor of reading every
// entity once).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_ratio.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

std::shared_ptr<qntavrel::Tavrel3Part> grid(int n) {
    initializeTavrelGeom();
    return cubegrid::makePart(n);
}

void delInteriorFacesOurs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::shared_ptr<qntavrel::Tavrel3Part> input = grid(n);
    for (auto _ : state) {
        state.PauseTiming();
        qntavrel::Tavrel3Part p(*input);
        qnbase::Prop in, out;
        in.setString("face", "all");
        state.ResumeTiming();
        p.del(in, out);
        benchmark::DoNotOptimize(p.getNumFac());
        if (p.getNumDom() != 1) state.SkipWithError("more than one domain left");
    }
}

void delInteriorFacesPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::shared_ptr<qntavrel::Tavrel3Part> input = grid(n);
    for (auto _ : state) {
        qntavrel::Part3Table copy = input->table();
        qntavrel::checkTable(copy);
        benchmark::DoNotOptimize(copy.faces.data());
    }
}

}  // namespace

BENCHMARK(delInteriorFacesOurs)->Name("DelInteriorFaces20/ours")->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(delInteriorFacesPeer)->Name("DelInteriorFaces20/peer")->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
