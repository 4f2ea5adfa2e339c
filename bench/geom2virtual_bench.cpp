// Geom2Virtual::edgeEval on composites of 10 lines and arcs against EdgePolygon::edgeChainEval
// on the same polygons (the layer's own cost), and against Open CASCADE's BRepAdaptor_CompCurve
// D1 over the same chains built as wires.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include <BRepAdaptor_CompCurve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include "bench_ratio.h"
#include "edgepolygon.h"
#include "geom2virtual.h"
#include "real/tavrel2tables.h"
#include "virtualtopo.h"

namespace {

using qnvec::DVec2;

// The part has 2 * kCorners = 20 vertices and 20 edges. A composite takes kCorners consecutive
// edges, and because kCorners is even each one starts on an arc and holds as many arcs as lines.
constexpr int kCorners = 10;
constexpr double kCentres = 10.0;
constexpr double kRound = 1.0;
constexpr int kCalls = 1000000;

// The decagon about the origin with rounded corners: per corner k an arc (edge 2k) about the
// corner's centre, then the tangent line (edge 2k + 1) to the next arc; counter-clockwise.
qntavrel::Part2Table roundedDecagon() {
    qntavrel::Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    // Half the angle an arc turns through: pi / 10, so ten arcs of 2 * half close the full turn.
    const double half = std::numbers::pi / kCorners;
    auto centre = [](int k) {
        const double a = 2 * std::numbers::pi * k / kCorners;
        return DVec2(kCentres * std::cos(a), kCentres * std::sin(a));
    };
    auto normal = [](double a) { return DVec2(std::cos(a), std::sin(a)); };
    // Vertices 2k and 2k + 1 are the start and end of arc k. The end normal of arc k is at a +
    // half, which is also the start normal of arc k + 1, and that makes the joining line tangent
    // to both. Both vertices of every corner are stored before the edge loop hands the table to
    // segment.
    for (int k = 0; k < kCorners; ++k) {
        const double a = 2 * std::numbers::pi * k / kCorners;
        t.vertices.push_back({centre(k) + normal(a - half) * kRound});
        t.vertices.push_back({centre(k) + normal(a + half) * kRound});
    }
    for (int k = 0; k < kCorners; ++k) {
        const double a = 2 * std::numbers::pi * k / kCorners;
        qntavrel::Part2Table::Edge arc;
        arc.start = 2 * k, arc.end = 2 * k + 1, arc.up = 1, arc.down = 0;
        // With the axes along x and y the circle's parameter is the polar angle, so t0 and t1 can
        // be the same angles that placed the vertices. For k = 0 they are -pi/10 and pi/10.
        arc.curve = std::make_shared<qntavrel::TavrelCircle2>(centre(k), DVec2(1, 0), DVec2(0, 1), kRound);
        arc.t0 = a - half, arc.t1 = a + half;
        t.edges.push_back(arc);
        // The modulo closes the loop: for k = 9 the line runs from vertex 19 to 20 % 20 = 0.
        t.edges.push_back(table2test::segment(t, 2 * k + 1, (2 * k + 2) % (2 * kCorners), 1, 0));
    }
    return t;
}

struct Setup {
    std::shared_ptr<Geom2Virtual> virt;
    // The polygons of the two composites (edges 0 and 1 of virt).
    std::shared_ptr<EdgePolygon> polygons[2];
    double lengths[2];
    TopoDS_Wire wires[2];
};

// Built once by the first benchmark that asks and then shared read-only. The benchmarks call it
// ahead of their state loop, which keeps the construction out of the timing.
const Setup& setup() {
    static const Setup s = [] {
        Setup s;
        const qntavrel::Part2Table table = roundedDecagon();
        auto real = table2test::part(table);
        s.virt = std::make_shared<Geom2Virtual>();
        s.virt->initVirtual(real);
        // Two composites of ten real edges each: five arcs and five lines.
        auto topo = std::make_shared<qngeom::VirtualTopo>(*s.virt->virtualTopo());
        std::vector<qngeom::VirtualTopo::Group> groups(2);
        // Integer division sends edges 0 to 9 to group 0 and 10 to 19 to group 1, in chain order.
        // The wires below are cut at the same places.
        for (int e = 0; e < 2 * kCorners; ++e) groups[static_cast<std::size_t>(e / kCorners)].push_back({e, 1});
        topo->numPhysicsEnt[1] = 2;
        topo->compositeEntGroups(1, groups, false);
        topo->useFullMeshEnt();
        // The grouped topology has to be in place before the next two calls, since the arc lengths
        // and polygons read back below are those of the composites, not of the twenty real edges.
        s.virt->setVirtualTopo(topo);
        s.virt->setupArcLengthParameters();
        s.virt->computeEdgePolygons();
        for (int c = 0; c < 2; ++c) {
            s.polygons[c] = s.virt->getEdgePolygon(c, false);
            s.lengths[c] = s.polygons[c]->getTotArcLen();
            BRepBuilderAPI_MakeWire wire;
            // Edges are added in chain order because MakeWire can only attach an edge that meets
            // the wire built so far.
            for (int e = c * kCorners; e < (c + 1) * kCorners; ++e) {
                const auto& edge = table.edges[static_cast<std::size_t>(e)];
                const DVec2 p = table.vertices[static_cast<std::size_t>(edge.start)].point;
                const DVec2 q = table.vertices[static_cast<std::size_t>(edge.end)].point;
                if (e % 2 == 0) {
                    const int k = e / 2;
                    const double a = 2 * std::numbers::pi * k / kCorners;
                    // Normal along z and reference direction along x measure the angle
                    // counter-clockwise from x, so the table's t0 and t1 apply unchanged.
                    const gp_Circ circle(gp_Ax2(gp_Pnt(kCentres * std::cos(a), kCentres * std::sin(a), 0), gp::DZ(), gp::DX()),
                                         kRound);
                    wire.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(circle, edge.t0, edge.t1, true).Value()).Edge());
                } else {
                    wire.Add(BRepBuilderAPI_MakeEdge(gp_Pnt(p.x, p.y, 0), gp_Pnt(q.x, q.y, 0)).Edge());
                }
            }
            s.wires[c] = wire.Wire();
        }
        return s;
    }();
    return s;
}

// The parameters of the calls: kCalls values spread over [0, length), visited in order.
double parameter(int i, double length) { return length * static_cast<double>((static_cast<std::int64_t>(i) * 7919) % kCalls) / kCalls; }

void BM_EdgeEval_ours(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            const int e = i & 1;
            DVec2 p, d;
            // The stride 7919 shares no factor with kCalls, so the million indices give a million
            // different parameters; i = 127 gives 1005713 % 1000000 = 5713. Even i go to composite
            // 0 and odd i to composite 1, half a million points each.
            s.virt->edgeEval(e, parameter(i, s.lengths[e]), 1, &p, &d, nullptr, nullptr);
            benchmark::DoNotOptimize(p);
            benchmark::DoNotOptimize(d);
        }
}

void BM_EdgeEval_peer(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            const int e = i & 1;
            const double t = parameter(i, s.lengths[e]);
            DVec2 p, d;
            // The chain evaluator takes its parameters by pointer; handing it one at a time keeps
            // the call pattern of edgeEval.
            s.polygons[e]->edgeChainEval(1, &t, 1, &p, &d, nullptr, nullptr);
            benchmark::DoNotOptimize(p);
            benchmark::DoNotOptimize(d);
        }
}

void BM_CompCurveD1_peer(benchmark::State& state) {
    const Setup& s = setup();
    BRepAdaptor_CompCurve curves[2] = {BRepAdaptor_CompCurve(s.wires[0]), BRepAdaptor_CompCurve(s.wires[1])};
    double first[2], span[2];
    for (int c = 0; c < 2; ++c) {
        // The adaptor has its own parameter range, which is not arc length, so parameter is scaled
        // by the span and shifted by the first value instead of using lengths.
        first[c] = curves[c].FirstParameter();
        span[c] = curves[c].LastParameter() - first[c];
    }
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            const int e = i & 1;
            gp_Pnt p;
            gp_Vec d;
            curves[e].D1(first[e] + parameter(i, span[e]), p, d);
            benchmark::DoNotOptimize(p);
            benchmark::DoNotOptimize(d);
        }
}

BENCHMARK(BM_EdgeEval_ours)->Name("EdgeEval/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeEval_peer)->Name("EdgeEval/peer")->Unit(benchmark::kMillisecond);
// The same function is registered again so that this pair, too, has an ours entry under its own
// prefix.
BENCHMARK(BM_EdgeEval_ours)->Name("CompCurveD1/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompCurveD1_peer)->Name("CompCurveD1/peer")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
