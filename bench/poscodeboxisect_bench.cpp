// PosCodeBoxIsect build and calculateIntersections on random 3-D boxes against CGAL's
// sequential box_self_intersection_d on the same closed boxes; both count the same pairs.
// Run one size at a time (--benchmark_filter) for a peak memory of that size alone.
#include "poscodeboxisect.h"

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "boxbench.h"

namespace {

void SelfIntersection_ours(benchmark::State& state, int n) {
    // The peer makes the same call with the same arguments, so both sides work on the same input.
    // Boxes and pointers are made outside the timed loop.
    const auto boxes = boxbench::randomBoxes(n, 1);
    const qngeom::PosCodeBoxIsect::BoxPtrs ptrs(boxes.begin(), boxes.end());
    std::size_t pairs = 0, bytes = 0;
    for (auto _ : state) {
        // The index and the result list are new in each iteration, so the time includes building,
        // filling and freeing both.
        const qngeom::PosCodeBoxIsect isect(ptrs);
        qngeom::PosCodeBoxIsect::IndexPairs out;
        isect.calculateIntersections(out, false);
        pairs = out.size();
        bytes = isect.getSizeInMemory();
    }
    // Reported by both sides, from the last iteration: differing counts would mean that the two
    // did not solve the same problem.
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["sizeMiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["peakRssMiB"] = boxbench::peakRssMiB();
}

void SelfIntersection_peer(benchmark::State& state, int n) {
    const auto boxes = boxbench::randomBoxes(n, 1);
    std::size_t pairs = 0;
    for (auto _ : state) {
        // CGAL reorders the range it is given, so each iteration needs a new set of boxes, and
        // making it counts towards the peer's time.
        auto cb = boxbench::cgalBoxes(boxes);
        std::vector<std::pair<int, int>> out;
        CGAL::box_self_intersection_d<CGAL::Sequential_tag>(
            cb.begin(), cb.end(), [&](const boxbench::CgalBox& a, const boxbench::CgalBox& b) {
                // The callback runs once for each intersecting pair. Storing the two ids makes the
                // peer pay for a result list too.
                out.emplace_back(a.info(), b.info());
            });
        pairs = out.size();
    }
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["peakRssMiB"] = boxbench::peakRssMiB();
}

}  // namespace

// The extra argument is the box count n. Name replaces the captured n1e5 label, leaving both sides
// with the same name up to the slash.
BENCHMARK_CAPTURE(SelfIntersection_ours, n1e5, 100'000)->Name("SelfIntersection1e5/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SelfIntersection_peer, n1e5, 100'000)->Name("SelfIntersection1e5/peer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SelfIntersection_ours, n1e6, 1'000'000)->Name("SelfIntersection1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SelfIntersection_peer, n1e6, 1'000'000)->Name("SelfIntersection1e6/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
