// EdgeLoop::getEdgeArc then getPoint at random loop parameters on a loop of 1,000 lines and
// arcs, against the floor of EdgePolygon::edgeChainEval on each item's own polygon with the
// item known, and against Open CASCADE's BRepAdaptor_CompCurve D0 over the same wire.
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

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
