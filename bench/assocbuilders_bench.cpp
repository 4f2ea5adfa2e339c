// The association builders of the geometry manager. IntervalAssoc1e6: addIntervalAssoc of a
// rebuilt 1-D interval geometry of 10^6 vertices with a changed count, against its own
// ingredients run alone on the same data (the coordinate map's insertions and lookups and the
// association of the resulting pair lists), the floor the interval pass adds little to.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "array.h"
#include "assochistory.h"
#include "bench_ratio.h"
#include "geom1part.h"
#include "geomassoc.h"
#include "geommanager.h"
#include "hashutil.h"

namespace {

using qngeom::GeomAssoc;
using PairList = GeomAssoc::PairList;

// ------------------------------------------------------------------------------------------
// IntervalAssoc1e6

namespace intervalassoc {

constexpr int kVertices = 1000000;

// The previous geometry: vertices at 0, 1, .. 10^6 - 1. The rebuild drops every vertex at
// 7 modulo 1000 and adds one in the middle of every interval starting at 3 modulo 1000.
struct Data {
    std::shared_ptr<Geom1Part> previous, rebuilt;
    std::vector<double> oldX, newX;
    // The pairs the builder makes, for the floor's association.
    PairList vertices, intervals;
};

const Data& data() {
    static const Data d = [] {
        Data out;
        for (int k = 0; k < kVertices; ++k) {
            out.oldX.push_back(k);
            if (k % 1000 != 7) out.newX.push_back(k);
            if (k % 1000 == 3) out.newX.push_back(k + 0.5);
        }
        out.previous = std::make_shared<Geom1Part>(1, out.oldX.data(), static_cast<int>(out.oldX.size()), 1e-10);
        out.rebuilt = std::make_shared<Geom1Part>(1, out.newX.data(), static_cast<int>(out.newX.size()), 1e-10);
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, {kVertices, kVertices - 1});
        m.addIntervalAssoc(*out.rebuilt, *out.previous, {2}, {1});
        const auto& map = m.getAssocObject({2}).history->getParentMap(0);
        for (int dim = 0; dim < 2; ++dim) {
            const Sparse& s = map->getAssocMapRef(dim);
            PairList& pairs = dim == 0 ? out.vertices : out.intervals;
            const std::uint64_t* cp = s.getColPtr();
            const int* row = s.getRow();
            for (int j = 0; j < s.getN(); ++j)
                for (std::uint64_t k = cp[j]; k < cp[j + 1]; ++k) pairs.emplace_back(j, row[k]);
        }
        return out;
    }();
    return d;
}

void ours(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        GeomManager m;
        m.addAssocObject({1}, nullptr, {}, 0, {kVertices, kVertices - 1});
        m.addIntervalAssoc(*d.rebuilt, *d.previous, {2}, {1});
        benchmark::DoNotOptimize(m.getNAssocObjects());
    }
    state.counters["vertex pairs"] = static_cast<double>(d.vertices.size());
}

void peer(benchmark::State& state) {
    const Data& d = data();
    const int nOld = static_cast<int>(d.oldX.size()), nNew = static_cast<int>(d.newX.size());
    double m = 0;
    for (double x : d.oldX) m = std::max(m, std::abs(x));
    for (double x : d.newX) m = std::max(m, std::abs(x));
    for (auto _ : state) {
        CoordHashMap map(1, m, static_cast<unsigned>(nOld), true, 1e-9, 0.001);
        for (int i = 0; i < nOld; ++i) map.insert(d.oldX.data() + i, i, true);
        int hits = 0;
        for (int k = 0; k < nNew; ++k) hits += map.find(d.newX.data() + k) != nullptr;
        auto assoc = std::make_shared<GeomAssoc>(std::vector<const PairList*>{&d.vertices, &d.intervals},
                                                 std::vector<int>{nOld, nOld}, std::vector<int>{nNew, nNew});
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(assoc);
    }
}

BENCHMARK(ours)->Name("IntervalAssoc1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(peer)->Name("IntervalAssoc1e6/peer")->Unit(benchmark::kMillisecond);

}  // namespace intervalassoc

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
