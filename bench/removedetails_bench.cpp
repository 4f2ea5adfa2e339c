// The remove-details process on a grid of 101,376 faces: construction with half of the domains
// selected against the floor of copying the adjacency rows it reads, and updateEntities over an
// identity association with a selection and full entity sets against copying the association's
// pair lists.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "automaticvirtualprocess.h"
#include "bench_ratio.h"
#include "domadj.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "initializegeom.h"
#include "prop.h"
#include "real/cubegrid.h"
#include "tvtavrelgeom.h"

// The entity sets of the process, reached as the tests reach them.
class AutomaticVirtualProcessTest {
public:
    static void fillSets(qngeom::AutomaticVirtualProcess& p, int nV, int nE, int nF) {
        for (int v = 0; v < nV; ++v) p.isolVtx_.insert(v);
        for (int e = 0; e < nE; ++e) p.isolEdg_.insert(e);
        for (int f = 0; f < nF; ++f) p.isolFac_.insert(f);
    }
};

namespace removedetails {

constexpr int kGrid = 32;

struct Grid {
    std::shared_ptr<Geom3Virtual> geom;
    qnbase::Prop options;
    std::vector<int> selectedRows;
};

const Grid& grid() {
    static const Grid g = [] {
        initializeTavrelGeom();
        Grid out;
        out.geom = std::make_shared<Geom3Virtual>();
        out.geom->initVirtual(cubegrid::makePart(kGrid));
        out.options.setDouble("maxrelsize", 0.01);
        out.options.setDouble("maxabssize", 0);
        out.options.setDouble("contangletol", 0.1);
        out.options.setInt("seldim", 3);
        qnbase::VecInt labels;
        for (int d = 1; d <= out.geom->getNumDom(); d += 2) labels.push_back(d);
        out.selectedRows.assign(labels.begin(), labels.end());
        out.options.setVectorInt("selection", labels);
        // Builds and caches the adjacency lists the process reads.
        qnbase::Prop opts = out.options;
        qngeom::AutomaticVirtualProcess::createProcess(*out.geom, out.geom, opts);
        return out;
    }();
    return g;
}

void BM_ProcessConstruction_ours(benchmark::State& state) {
    const Grid& g = grid();
    for (auto _ : state) {
        qnbase::Prop opts = g.options;
        auto p = qngeom::AutomaticVirtualProcess::createProcess(*g.geom, g.geom, opts);
        benchmark::DoNotOptimize(p.get());
    }
}

// One pass copying the rows the construction reads: the selected domains' faces, edges and
// vertices, every vertex's edges, every edge's faces and every face's domains.
void BM_ProcessConstruction_peer(benchmark::State& state) {
    const Grid& g = grid();
    const qngeom::DomAdj& adj = *g.geom->getDomAdj();
    for (auto _ : state) {
        std::vector<std::pair<int, int>> copied;
        copied.reserve(8u << 20);
        for (int d = 2; d >= 0; --d) {
            const qngeom::AdjList& rows = adj.getAdjForDimPair(3, d, qngeom::MergeVoids);
            for (int r : g.selectedRows)
                for (const auto& item : rows[static_cast<std::size_t>(r)]) copied.push_back(item);
        }
        for (auto [d1, d2] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}})
            for (const auto& row : adj.getAdjForDimPair(d1, d2, qngeom::MergeVoids))
                for (const auto& item : row) copied.push_back(item);
        benchmark::DoNotOptimize(copied.data());
    }
}

BENCHMARK(BM_ProcessConstruction_ours)->Name("ProcessConstructionGrid/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessConstruction_peer)->Name("ProcessConstructionGrid/peer")->Unit(benchmark::kMillisecond);

std::shared_ptr<qngeom::GeomAssoc> identityOf(const Geom3Virtual& g) {
    return qngeom::GeomAssoc::createIdentity({g.getNumVtx(), g.getNumEdg(), g.getNumFac(), g.getNumDom()}, false);
}

void BM_UpdateEntities_ours(benchmark::State& state) {
    const Grid& g = grid();
    qnbase::Prop opts = g.options;
    auto p = qngeom::AutomaticVirtualProcess::createProcess(*g.geom, g.geom, opts);
    AutomaticVirtualProcessTest::fillSets(*p, g.geom->getNumVtx(), g.geom->getNumEdg(), g.geom->getNumFac());
    const auto assoc = identityOf(*g.geom);
    for (auto _ : state) {
        p->updateEntities(*assoc);
        benchmark::DoNotOptimize(p.get());
    }
}

void BM_UpdateEntities_peer(benchmark::State& state) {
    const Grid& g = grid();
    const auto assoc = identityOf(*g.geom);
    for (auto _ : state) {
        std::vector<std::pair<int, int>> pairs[4];
        for (int d = 0; d < 4; ++d) assoc->getAssocMapRef(d).getVectorPair(pairs[d]);
        benchmark::DoNotOptimize(pairs[3].data());
    }
}

BENCHMARK(BM_UpdateEntities_ours)->Name("UpdateEntitiesGrid/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateEntities_peer)->Name("UpdateEntitiesGrid/peer")->Unit(benchmark::kMillisecond);

} // namespace removedetails

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
