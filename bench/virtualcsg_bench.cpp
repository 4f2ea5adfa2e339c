// The benchmarks of Boolean operations on virtual geometries, each row against what a user
// would run without the virtual topology:
// - CompVirtualBoxes20: Geom::comp of 20 virtual split-top boxes in a row, each overlapping its
//   neighbour by a quarter, against Geom::comp of their real geometries with the same options;
// - ComposeGrids16: the composition of the virtual topologies alone, over the join (no
//   intersection) of two cube grids of 16^3 cubes with composite sides and domains, against
//   virtualize of the joined real part with the inputs' lists carried over; the counter
//   per_entity is the time per real entity of the result.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "bench_ratio.h"
#include "csgopts.h"
#include "cubegrid.h"
#include "domadj.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "geomreal.h"
#include "initializegeom.h"
#include "prop.h"
#include "runinfo.h"
#include "transform.h"
#include "tvtavrelgeom.h"
#include "virtualcsgfixtures.h"
#include "virtualtopo.h"

namespace {

// The union of virtual boxes.
namespace compvirtualboxes {

constexpr int kBoxes = 20;

struct Inputs {
    std::vector<std::shared_ptr<Geom>> virtuals, reals;
};

const Inputs& inputs() {
    static const Inputs in = [] {
        Inputs out;
        for (int i = 0; i < kBoxes; ++i) {
            std::shared_ptr<Geom3Virtual> g = csgtest::splitTopBox(qnvec::DVec3(0.75 * i, 0, 0));
            const std::shared_ptr<GeomReal> real = g->geomRealPtr();
            out.virtuals.push_back(g);
            out.reals.emplace_back(real, &real->geomReal());
        }
        return out;
    }();
    return in;
}

// Geom::comp of the inputs with the default options, each run on a copy of the list.
void comp(benchmark::State& state, const std::vector<std::shared_ptr<Geom>>& list, bool virtualResult) {
    qnutil::RunInfo info;
    std::shared_ptr<Geom> r;
    for (auto _ : state) {
        std::vector<std::shared_ptr<Geom>> copy = list;
        qnbase::Prop in, out;
        r = Geom::comp(copy, 3, in, out, info);
        benchmark::DoNotOptimize(r.get());
    }
    if (!r || r->isVirtual() != virtualResult) state.SkipWithError("the union is not of the expected kind");
}

void BM_CompVirtualBoxes20_ours(benchmark::State& state) { comp(state, inputs().virtuals, true); }
void BM_CompVirtualBoxes20_peer(benchmark::State& state) { comp(state, inputs().reals, false); }

BENCHMARK(BM_CompVirtualBoxes20_ours)->Name("CompVirtualBoxes20/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompVirtualBoxes20_peer)->Name("CompVirtualBoxes20/peer")->Unit(benchmark::kMillisecond);

}  // namespace compvirtualboxes

// The composition alone over two joined cube grids.
namespace composegrids {

constexpr int kGrid = 16;

// The edges inside the outer sides of the grid (on one side, not on the block's edges) and a
// third of its interior faces, as virtualize lists.
struct Lists {
    qnbase::VecInt edges, faces;
};

Lists listsOf(int n) {
    const qntavrel::Part3Table t = cubegrid::makeTable(n);
    Lists out;
    auto onSide = [n](double c) { return c == 0.0 || c == n; };
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const qnvec::DVec3& a = t.vertices[static_cast<std::size_t>(t.edges[e].start)].point;
        const qnvec::DVec3& b = t.vertices[static_cast<std::size_t>(t.edges[e].end)].point;
        const double ca[3] = {a.x, a.y, a.z}, cb[3] = {b.x, b.y, b.z};
        int sides = 0;
        for (int k = 0; k < 3; ++k)
            if (ca[k] == cb[k] && onSide(ca[k])) ++sides;
        if (sides == 1) out.edges.push_back(static_cast<int>(e));
    }
    int interior = 0;
    for (std::size_t f = 0; f < t.faces.size(); ++f)
        if (t.faces[f].up != 0 && t.faces[f].down != 0 && interior++ % 3 == 0) out.faces.push_back(static_cast<int>(f));
    return out;
}

void virtualizeWith(Geom3Virtual& g, const Lists& lists) {
    qnbase::Prop in, out;
    in.init("ignoedg", lists.edges);
    in.init("ignofac", lists.faces);
    g.virtualize(in, out);
}

// The two virtual grids (the second moved clear of the first), their join and its entity maps,
// and the inputs' lists carried over to the joined part through the maps.
struct Setup {
    std::vector<std::shared_ptr<qngeom::VirtualTopo>> inputs;
    std::vector<std::shared_ptr<Geom3Virtual>> virtuals;
    std::shared_ptr<Geom> result;
    qngeom::VirtualTopo::InputEntityMaps maps;
    Lists carried;
    long entities = 0;
};

const Setup& setup() {
    static const Setup s = [] {
        Setup out;
        const Lists lists = listsOf(kGrid);
        std::vector<std::shared_ptr<Geom>> reals;
        std::vector<std::shared_ptr<qngeom::DomAdj>> adjacency;
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<qntavrel::Tavrel3Part> grid = cubegrid::makePart(kGrid);
            if (i == 1) {
                qngeom::Transform t(3);
                t.addTranslation(qnvec::DVec3(kGrid + 1, 0, 0));
                qnbase::Prop in, o;
                grid->transform(t, in, o);
            }
            auto g = std::make_shared<Geom3Virtual>();
            g->initVirtual(grid);
            virtualizeWith(*g, lists);
            out.virtuals.push_back(g);
            out.inputs.push_back(g->virtualTopo());
            reals.push_back(grid);
            adjacency.push_back(grid->getDomAdj());
        }
        auto join = std::make_shared<qngeom::BooleanOpts>();
        join->kernelFlag1 = false;
        qnbase::Prop in, o;
        in.init("csgopts", std::shared_ptr<qngeom::CsgOpts>(join));
        qnutil::RunInfo info;
        out.result = Geom::comp(reals, 3, in, o, info);
        GeomReal::getRealOpMultipleInputAssoc(*out.result->getAssocHistory(), adjacency, *out.result->getDomAdj(),
                                              out.result->hasCadRep(), out.maps);
        for (std::size_t i = 0; i < out.maps.size(); ++i) {
            for (int e : lists.edges)
                for (const auto& [r, dir] : out.maps[i][1][static_cast<std::size_t>(e)]) out.carried.edges.push_back(r);
            for (int f : lists.faces)
                for (const auto& [r, dir] : out.maps[i][2][static_cast<std::size_t>(f)]) out.carried.faces.push_back(r);
        }
        for (int d = 0; d <= 3; ++d) out.entities += out.result->getNumEnt(d);
        return out;
    }();
    return s;
}

// Per dimension the full mesh and physics counts of a topology.
std::vector<int> countsOf(const qngeom::VirtualTopo& t) {
    std::vector<int> out;
    for (int d = 0; d <= t.sdim; ++d) {
        out.push_back(t.getNEntMesh(d));
        out.push_back(t.numPhysicsEnt[static_cast<std::size_t>(d)]);
    }
    return out;
}

void perEntity(benchmark::State& state, long entities) {
    state.counters["per_entity"] = benchmark::Counter(static_cast<double>(entities),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// Ours: a fresh topology composed from the two input topologies over the joined part, with a
// fresh copy of the maps (which the composition may rewrite) and a wrapper of its own.
void BM_ComposeGrids16_ours(benchmark::State& state) {
    const Setup& s = setup();
    const std::shared_ptr<GeomReal> real = geomreal_cast(s.result);
    std::vector<int> counts;
    for (auto _ : state) {
        state.PauseTiming();
        qngeom::VirtualTopo::InputEntityMaps maps = s.maps;
        auto topo = std::make_shared<qngeom::VirtualTopo>(3);
        GeomRealCopyWrapper wrapper(*real);
        qnbase::Prop none;
        state.ResumeTiming();
        topo->composeVirtTopo(s.inputs, wrapper, false, false, false, none, maps);
        state.PauseTiming();
        counts = countsOf(*topo);
        topo.reset();
        maps.clear();
        state.ResumeTiming();
    }
    perEntity(state, s.entities);
    // The composition must give what virtualize of the joined part gives.
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    virtualizeWith(*g, s.carried);
    if (counts != countsOf(g->virtualTopoConstRef())) state.SkipWithError("the composition differs from virtualize");
}

// The peer: virtualize of a fresh virtual geometry (made outside the timing) over the joined
// part with the carried-over lists.
void BM_ComposeGrids16_peer(benchmark::State& state) {
    const Setup& s = setup();
    const std::shared_ptr<GeomReal> real = geomreal_cast(s.result);
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        state.ResumeTiming();
        virtualizeWith(*g, s.carried);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    perEntity(state, s.entities);
}

BENCHMARK(BM_ComposeGrids16_ours)->Name("ComposeGrids16/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeGrids16_peer)->Name("ComposeGrids16/peer")->Unit(benchmark::kMillisecond);

}  // namespace composegrids

}  // namespace

int main(int argc, char** argv) {
    try {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        return tvbench::runWithRatios(argc, argv);
    } catch (const qnbase::Exception& e) {
        std::fprintf(stderr, "%s: %s (%s)\n", e.getMessage(0).c_str(), e.getDetail(0).c_str(), e.getFile(0).c_str());
        for (std::size_t i = 1; i < e.getMessages().size(); ++i)
            std::fprintf(stderr, "  %s: %s (%s)\n", e.getMessage(i).c_str(), e.getDetail(i).c_str(), e.getFile(i).c_str());
        return 1;
    }
}
