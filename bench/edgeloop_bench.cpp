// EdgeLoop::getEdgeArc then getPoint at random loop parameters on a loop of 1,000 lines and
// arcs, against the floor of EdgePolygon::edgeChainEval on each item's own polygon with the
// item known, and against Open CASCADE's BRepAdaptor_CompCurve D0 over the same wire. The
// sharing-preserving copy of a face's region list of 10^4 strips whose neighbours share
// positions, against the floor of one std::make_shared per object of the graph.
#include <benchmark/benchmark.h>

#include <BRepAdaptor_CompCurve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "detailfixtures.h"
#include "edgeloop.h"
#include "edgepolygon.h"
#include "narrowfaceregion.h"

namespace loopeval {

constexpr int kCalls = 1000000;

struct Setup {
    detailtest::PlanarFace face;
    std::shared_ptr<qngeom::EdgeLoop> loop;
    std::vector<double> params;
    // The item of each parameter and its arc on the item's polygon.
    std::vector<int> items;
    std::vector<double> arcs;
    TopoDS_Wire wire;
};

const Setup& setup() {
    static const Setup s = [] {
        Setup s;
        s.face = detailtest::arcsAndChords(500, 100.0);
        s.loop = detailtest::loopsOf(*s.face.geom)[0];
        const double L = s.loop->getLength();
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> u(0.0, L);
        for (int i = 0; i < kCalls; ++i) {
            const double t = u(rng);
            const qngeom::EdgeArcPos p = s.loop->getEdgeArc(t);
            s.params.push_back(t);
            s.items.push_back(s.loop->getItemIndex(p.edge));
            s.arcs.push_back(p.arc);
        }
        BRepBuilderAPI_MakeWire wire;
        for (const auto& [e, dir] : s.loop->items()) {
            const detailtest::EdgeForm& f = s.face.forms[static_cast<std::size_t>(e)];
            if (f.arc) {
                const gp_Circ circle(gp_Ax2(gp_Pnt(f.centre.x, f.centre.y, 0), gp::DZ(), gp::DX()), f.r);
                wire.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(circle, f.t0, f.t0 + f.sweep, true).Value()).Edge());
            } else {
                wire.Add(BRepBuilderAPI_MakeEdge(gp_Pnt(f.a.x, f.a.y, 0), gp_Pnt(f.b.x, f.b.y, 0)).Edge());
            }
        }
        s.wire = wire.Wire();
        return s;
    }();
    return s;
}

void BM_LoopEval_ours(benchmark::State& state) {
    const Setup& s = setup();
    const qngeom::EdgeLoop& loop = *s.loop;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            const qnvec::DVec3 x = loop.getPoint(loop.getEdgeArc(s.params[static_cast<std::size_t>(i)]));
            benchmark::DoNotOptimize(x);
        }
}

void BM_LoopEval_peer(benchmark::State& state) {
    const Setup& s = setup();
    const auto& polygons = s.loop->edgePolygons();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            qnvec::DVec3 x;
            polygons[static_cast<std::size_t>(s.items[static_cast<std::size_t>(i)])]->edgeChainEval(
                1, &s.arcs[static_cast<std::size_t>(i)], 0, &x, nullptr, nullptr, nullptr);
            benchmark::DoNotOptimize(x);
        }
}

// Open CASCADE's composite curve over the wire; its knots by curvilinear abscissa make the
// parameter proportional to the loop parameter on lines and circles.
void BM_LoopEvalCompCurve_peer(benchmark::State& state) {
    const Setup& s = setup();
    BRepAdaptor_CompCurve curve(s.wire, Standard_True);
    const double first = curve.FirstParameter(), scale = (curve.LastParameter() - first) / s.loop->getLength();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            gp_Pnt p;
            curve.D0(first + scale * s.params[static_cast<std::size_t>(i)], p);
            benchmark::DoNotOptimize(p);
        }
}

BENCHMARK(BM_LoopEval_ours)->Name("LoopEval/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopEval_peer)->Name("LoopEval/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopEval_ours)->Name("LoopEvalCompCurve/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopEvalCompCurve_peer)->Name("LoopEvalCompCurve/peer")->Unit(benchmark::kMillisecond);

} // namespace loopeval

namespace regionsclone {

constexpr int kRegions = 10000;

// Strip k runs from P_k to P_k+1 on the first half of the loop and from Q_k to Q_k+1 on the
// second, so neighbouring strips share the positions P_k+1 and Q_k+1 (and their cut sides
// hold those same position objects).
struct Setup {
    detailtest::PlanarFace face;
    std::shared_ptr<qngeom::NarrowFaceRegions> list;
    // Objects of the graph by size: loops, positions, intervals, sides, regions, the list.
    int positions = 0, intervals = 0, sides = 0;
};

Setup& setup() {
    static Setup s = [] {
        Setup s;
        s.face = detailtest::arcsAndChords(500, 100.0);
        auto loop = detailtest::loopsOf(*s.face.geom)[0];
        const double L = loop->getLength();
        std::vector<std::shared_ptr<qngeom::EdgeLoopPosition>> p, q;
        for (int k = 0; k <= kRegions; ++k) {
            const double t = 0.5 * L * (k + 0.5) / (kRegions + 1);
            p.push_back(loop->makePosition(loop->getEdgeArc(t)));
            q.push_back(loop->makePosition(loop->getEdgeArc(L - t)));
        }
        s.list = std::make_shared<qngeom::NarrowFaceRegions>(0, std::vector{loop});
        for (int k = 0; k < kRegions; ++k) {
            auto i1 = std::make_shared<qngeom::EdgeLoopInterval>(p[static_cast<std::size_t>(k)],
                                                                 p[static_cast<std::size_t>(k + 1)]);
            auto i2 = std::make_shared<qngeom::EdgeLoopInterval>(q[static_cast<std::size_t>(k + 1)],
                                                                 q[static_cast<std::size_t>(k)]);
            i2->reverse();
            s.list->addRegion(std::make_shared<qngeom::NarrowFaceRegionRegular>(i1, i2));
        }
        s.positions = 2 * (kRegions + 1);
        s.intervals = 2 * kRegions;
        s.sides = 2 * kRegions;
        return s;
    }();
    return s;
}

void BM_RegionsClone_ours(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        auto copy = s.list->clone();
        benchmark::DoNotOptimize(copy.get());
    }
    s.list->resetUpdateCopy();
}

template <std::size_t N> struct Blob {
    alignas(std::max_align_t) char bytes[N];
};

// As many make_shared calls as the copy makes, of objects of the same sizes, kept alive by
// their owners (here a vector) until the next round, as the source's cached copies are.
void BM_RegionsClone_peer(benchmark::State& state) {
    const Setup& s = setup();
    std::vector<std::shared_ptr<void>> owners;
    const std::size_t count = 2 + static_cast<std::size_t>(s.positions + s.intervals + s.sides + kRegions);
    owners.reserve(count);
    for (auto _ : state) {
        owners.clear();
        owners.push_back(std::make_shared<Blob<sizeof(qngeom::NarrowFaceRegions)>>());
        owners.push_back(std::make_shared<Blob<sizeof(qngeom::EdgeLoop)>>());
        for (int k = 0; k < s.positions; ++k) owners.push_back(std::make_shared<Blob<sizeof(qngeom::EdgeLoopPositionEdg)>>());
        for (int k = 0; k < s.intervals; ++k) owners.push_back(std::make_shared<Blob<sizeof(qngeom::EdgeLoopInterval)>>());
        for (int k = 0; k < s.sides; ++k) owners.push_back(std::make_shared<Blob<sizeof(qngeom::NarrowBndPair)>>());
        for (int k = 0; k < kRegions; ++k)
            owners.push_back(std::make_shared<Blob<sizeof(qngeom::NarrowFaceRegionRegular)>>());
        benchmark::DoNotOptimize(owners.data());
    }
}

BENCHMARK(BM_RegionsClone_ours)->Name("RegionsClone/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionsClone_peer)->Name("RegionsClone/peer")->Unit(benchmark::kMillisecond);

} // namespace regionsclone

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
