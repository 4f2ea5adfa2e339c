// CurveSweep10: a disc swept along a spine of ten lines and arcs through Tavrel3Part::curveSweep
// against Open CASCADE's BRepOffsetAPI_MakePipe on the shapes of the same tables.
#include <BRepOffsetAPI_MakePipe.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <TopoDS.hxx>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "assochistory.h"
#include "geomcurve3.h"
#include "occtbridge.h"
#include "prop.h"
#include "real/modellingfixtures.h"

namespace {

using qntavrel::Part3Table;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

constexpr double c_radius = 0.5;

// Five pairs of a line of length 2 and a quarter arc of radius 2 in z = 0, the arcs turning right
// and left in turn, from the origin along +y: one tangent-continuous chain of ten edges.
Part3Table spine() {
    Part3Table t;
    t.type = 1;
    DVec3 p(0, 0, 0), d(0, 1, 0);
    t.vertices.push_back(modelling::detail::vertexAt(p));
    for (int k = 0; k < 5; ++k) {
        p += d * 2.0;
        t.vertices.push_back(modelling::detail::vertexAt(p));
        const int n = static_cast<int>(t.vertices.size());
        t.edges.push_back(modelling::detail::segment(t, n - 2, n - 1));
        const DVec3 side = k % 2 == 0 ? DVec3(d.y, -d.x, 0) : DVec3(-d.y, d.x, 0);
        const double r = 2.0;
        const DVec3 c = p + side * r, e1 = side * -1.0;
        Part3Table::Edge arc;
        arc.start = n - 1;
        arc.end = n;
        arc.curve = std::make_shared<qntavrel::TavrelCircle3>(c, e1, d, r);
        arc.t0 = 0.0;
        arc.t1 = std::numbers::pi / 2;
        t.edges.push_back(arc);
        p = c + d * r;
        d = e1 * -1.0;
        t.vertices.push_back(modelling::detail::vertexAt(p));
    }
    for (Part3Table::Edge& e : t.edges) e.isolated = true;
    return t;
}

// The disc of radius c_radius about the origin normal to the spine's start.
Part3Table disc() { return modelling::planarDisc(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), c_radius); }

void CurveSweep10_ours(benchmark::State& state) {
    parttest::init();
    const auto section = std::make_shared<Tavrel3Part>(disc());
    const auto path = std::make_shared<Tavrel3Part>(spine());
    const auto none = std::make_shared<Tavrel3Part>();
    qnbase::Prop prop;
    for (auto _ : state) {
        const std::shared_ptr<Tavrel3Part> out = Tavrel3Part::curveSweep(section, path, none, none, prop);
        benchmark::DoNotOptimize(out->table().faces.size());
    }
}

void CurveSweep10_peer(benchmark::State& state) {
    parttest::init();
    const Part3Table s = spine(), d = disc();
    const qntavrel::occt::TableShape path = qntavrel::occt::tableToShape(s, 20.0);
    const qntavrel::occt::TableShape section = qntavrel::occt::tableToShape(d, 1.0);
    BRepBuilderAPI_MakeWire wire;
    for (const TopoDS_Edge& e : path.edges) wire.Add(e);
    if (!wire.IsDone()) state.SkipWithError("spine failed");
    for (auto _ : state) {
        BRepOffsetAPI_MakePipe pipe(wire.Wire(), section.faces.front());
        if (!pipe.IsDone()) state.SkipWithError("pipe failed");
        benchmark::DoNotOptimize(pipe.Shape());
    }
}

}  // namespace

BENCHMARK(CurveSweep10_ours)->Name("CurveSweep10/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CurveSweep10_peer)->Name("CurveSweep10/peer")->Unit(benchmark::kMillisecond);
