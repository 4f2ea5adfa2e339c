// The copy of a virtual topology against the allocation floor of as many std::make_shared
// entities; init and updateRealToVirtMap reported per entity.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "initializegeom.h"
#include "tavrel2part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"
#include "virtualtopo.h"

namespace {

using namespace qngeom;

constexpr int kReal = 1000000;

// A 2-D topology over 10^6 real edges: mostly real entities, composites of 2 to 8 members;
// both lists share their objects. Its entity object count in objects.
const VirtualTopo& topology(std::size_t* objects = nullptr) {
    // Static next to t, so the lambda adds to it without a capture and the total outlasts the
    // first call. A later caller gets the full count although the build does not run again.
    static std::size_t count = 0;
    static const VirtualTopo t = [] {
        VirtualTopo t(2);
        // A fixed seed gives the same topology in every run, so timings can be compared.
        std::mt19937 rng(9);
        t.numRealEnt = {2, kReal, 1};
        int r = 0;
        while (r < kReal) {
            // Four in five draws give a single real edge, the others 2 + (0 to 6) members, 5 on
            // average.
            const int n = rng() % 10 < 8 ? 1 : 2 + static_cast<int>(rng() % 7);
            // A composite that would pass the end becomes one real edge, so r stops exactly at
            // kReal. With r = 999998 and n = 5, edge 999998 is added alone.
            if (n == 1 || r + n > kReal) {
                t.meshEnt[1].push_back(std::make_shared<RealEnt>(r++));
                ++count;
                continue;
            }
            VirtualEntList m;
            std::vector<int> d;
            for (int k = 0; k < n; ++k) {
                m.push_back(std::make_shared<RealEnt>(r++));
                d.push_back(1);
            }
            t.meshEnt[1].push_back(std::make_shared<CompositeEnt>(m, d));
            // The members and the composite itself: n = 3 adds 4 objects.
            count += static_cast<std::size_t>(n) + 1;
        }
        t.meshEnt[0] = {std::make_shared<RealEnt>(0), std::make_shared<RealEnt>(1)};
        t.meshEnt[2] = {std::make_shared<RealEnt>(0)};
        count += 3;
        for (int d = 0; d <= 2; ++d) t.numPhysicsEnt[static_cast<std::size_t>(d)] = static_cast<int>(t.meshEnt[static_cast<std::size_t>(d)].size());
        // Must follow the filling of all three dimensions, since entities added to meshEnt later
        // would not appear in ent.
        t.ent = t.meshEnt;
        for (int d = 0; d <= 2; ++d) t.updateRealToVirtMap(d, false, false);
        return t;
    }();
    if (objects) *objects = count;
    return t;
}

void BM_CopyTopology_ours(benchmark::State& state) {
    const VirtualTopo& t = topology();
    for (auto _ : state) {
        // The copy is destroyed inside the loop, so the time covers releasing it as well as making
        // it.
        const VirtualTopo copy(t);
        benchmark::DoNotOptimize(copy.meshEnt.data());
    }
}

// As many entity objects made by std::make_shared, held in one list.
void BM_CopyTopology_peer(benchmark::State& state) {
    std::size_t objects = 0;
    // Called for the count alone; if this benchmark runs by itself, the topology is built here,
    // outside the timed loop.
    topology(&objects);
    for (auto _ : state) {
        VirtualEntList list;
        list.reserve(objects);
        for (std::size_t i = 0; i < objects; ++i) list.push_back(std::make_shared<RealEnt>(static_cast<int>(i)));
        benchmark::DoNotOptimize(list.data());
    }
}

void BM_UpdateRealToVirtMap(benchmark::State& state) {
    // A copy of its own, because the shared topology is const and the update changes its object.
    VirtualTopo t(topology());
    for (auto _ : state) t.updateRealToVirtMap(1, true, false);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(t.meshEnt[1].size()));
}

// init over a curve object of 2 x 10^5 straight edges (4 x 10^5 + 1 entities).
void BM_Init(benchmark::State& state) {
    initializeTavrelGeom();
    qntavrel::Part2Table table;
    table.type = 1;
    const int n = 200000;
    // One vertex more than edges, since edge i ends at vertex i + 1.
    for (int i = 0; i <= n; ++i) table.vertices.push_back({{static_cast<double>(i), 0.0}});
    for (int i = 0; i < n; ++i) {
        qntavrel::Part2Table::Edge e;
        e.start = i;
        e.end = i + 1;
        // The line matches the vertices of its edge: for i = 5 it starts at (5, 0), and parameter
        // 1 along (1, 0) gives (6, 0).
        e.curve = std::make_shared<qntavrel::TavrelLine2>(qnvec::DVec2(i, 0), qnvec::DVec2(1, 0), 0.0, 1.0);
        table.edges.push_back(e);
    }
    const qntavrel::Tavrel2Part part(table);
    std::int64_t entities = 0;
    for (int d = 0; d <= 2; ++d) entities += part.getNumEnt(d);
    for (auto _ : state) {
        VirtualTopo t;
        t.init(part);
        benchmark::DoNotOptimize(t.ent.data());
    }
    state.SetItemsProcessed(state.iterations() * entities);
}

BENCHMARK(BM_CopyTopology_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTopology_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRealToVirtMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Init)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
