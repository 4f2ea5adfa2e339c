// Fillet2D100: the fillets at all corners of a regular 100-gon through Tavrel2Part::fillet against
// Open CASCADE's ChFi2d_FilletAPI run corner by corner on the same edges.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <ChFi2d_FilletAPI.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pln.hxx>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "prop.h"
#include "real/tavrel2tables.h"

namespace {

using qntavrel::Part2Table;
using qnvec::DVec2;

constexpr int c_corners = 100;
// A tenth of the side of the unit-radius polygon: every fillet fits.
const double c_radius = 0.1 * 2 * std::sin(std::numbers::pi / c_corners);

std::vector<DVec2> corners() {
    std::vector<DVec2> out;
    for (int k = 0; k < c_corners; ++k) {
        const double a = 2 * std::numbers::pi * k / c_corners;
        out.push_back({std::cos(a), std::sin(a)});
    }
    return out;
}

Part2Table polygon() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    for (const DVec2& p : corners()) t.vertices.push_back({p});
    // The modulo closes the ring: edge 99 runs from vertex 99 back to vertex 0. The vertices go in
    // first because the edges refer to them by index.
    for (int k = 0; k < c_corners; ++k) t.edges.push_back(table2test::segment(t, k, (k + 1) % c_corners, 1, 0));
    return t;
}

void Fillet2D100_ours(benchmark::State& state) {
    table2test::init();
    const Part2Table t = polygon();
    for (auto _ : state) {
        state.PauseTiming();
        // fillet changes the part in place, so each pass needs a fresh one from t; building it and
        // the options is kept out of the measured time.
        qntavrel::Tavrel2Part part(t);
        qnbase::Prop in, out;
        in.init("point", std::string("all"));
        in.init("radii", qnbase::VecDouble{c_radius});
        state.ResumeTiming();
        part.fillet(in, out);
        benchmark::DoNotOptimize(part.getNumEdg());
    }
}

void Fillet2D100_peer(benchmark::State& state) {
    const std::vector<DVec2> p = corners();
    std::vector<TopoDS_Vertex> v;
    for (const DVec2& q : p) v.push_back(BRepBuilderAPI_MakeVertex(gp_Pnt(q.x, q.y, 0)));
    std::vector<TopoDS_Edge> e;
    // Neighbouring edges are built on the same TopoDS_Vertex, so they share the corner itself and
    // not just its coordinates.
    for (int k = 0; k < c_corners; ++k) e.push_back(BRepBuilderAPI_MakeEdge(v[k], v[(k + 1) % c_corners]));
    const gp_Pln plane(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    for (auto _ : state) {
        for (int k = 0; k < c_corners; ++k) {
            // Corner k lies between this edge and edge k. Adding c_corners keeps the index
            // non-negative: k = 0 gives 99, where -1 % 100 would give -1.
            const int before = (k + c_corners - 1) % c_corners;
            ChFi2d_FilletAPI api(e[before], e[k], plane);
            if (!api.Perform(c_radius)) state.SkipWithError("fillet failed");
            // The shortened edges go to m1 and m2 and are dropped. e stays as built, so each
            // corner starts from full-length edges and no reset is needed between passes.
            TopoDS_Edge m1, m2;
            benchmark::DoNotOptimize(api.Result(gp_Pnt(p[k].x, p[k].y, 0), m1, m2));
        }
    }
}

}  // namespace

BENCHMARK(Fillet2D100_ours)->Name("Fillet2D100/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Fillet2D100_peer)->Name("Fillet2D100/peer")->Unit(benchmark::kMillisecond);
