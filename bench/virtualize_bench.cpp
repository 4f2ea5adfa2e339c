// virtualize compositing every side of the grid box (k x k unit squares a side) into one face,
// against Open CASCADE's ShapeUpgrade_UnifySameDomain merging the faces and edges of the same
// solid.
#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRep_Builder.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bench_ratio.h"
#include "geom3virtual.h"
#include "gridbox.h"
#include "initializegeom.h"
#include "prop.h"
#include "tvtavrelgeom.h"

namespace {

// The edges of the grid box between two coplanar faces: those with fewer than two of their
// constant coordinates on the block's sides.
qnbase::VecInt coplanarEdges(const qntavrel::Part3Table& t, int k) {
    qnbase::VecInt out;
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const qnvec::DVec3& a = t.vertices[static_cast<std::size_t>(t.edges[e].start)].point;
        const qnvec::DVec3& b = t.vertices[static_cast<std::size_t>(t.edges[e].end)].point;
        const double ca[3] = {a.x, a.y, a.z}, cb[3] = {b.x, b.y, b.z};
        int onSides = 0;
        for (int c = 0; c < 3; ++c)
            if (ca[c] == cb[c] && (ca[c] == 0.0 || ca[c] == k)) ++onSides;
        if (onSides < 2) out.push_back(static_cast<int>(e));
    }
    return out;
}

// Ours: a fresh virtual geometry (made outside the timing) over the grid box composited by one
// virtualize request. The real part is made once, with its edges' polygons and its adjacency, as
// the shape of the peer is: both are the real part's own cached data, which every virtual
// geometry over it shares and no virtual operation changes. With polygons (true) a fresh real part is made
// for every run instead, so that each run builds them.
void virtualizeOurs(benchmark::State& state, int k, bool withPolygons) {
    initializeTavrelGeom();
    qngeom::initializeGeom();
    const qntavrel::Part3Table table = virtualtest::gridBoxTable(k);
    const qnbase::VecInt ignored = coplanarEdges(table, k);
    auto shared = std::make_shared<qntavrel::Tavrel3Part>(table);
    shared->computeEdgePolygons();
    // Its adjacency is cached data of the same kind, which the peer's shape holds built too.
    (void)shared->getDomAdj();
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto real = withPolygons ? std::make_shared<qntavrel::Tavrel3Part>(table) : shared;
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        qnbase::Prop in, out;
        in.init("ignoedg", ignored);
        in.initString("ignoadj", "on");
        state.ResumeTiming();
        g->virtualize(in, out);
        faces = g->getNumFac();
        state.PauseTiming();
        g.reset();
        real.reset();
        state.ResumeTiming();
    }
    if (faces != 6) state.SkipWithError("the grid box did not become the block");
}

// The grid box as an Open CASCADE solid with shared vertices and edges: one planar face per
// table face on its four corners. Made directly with the builders: the checked conversion of
// the table analyses every vertex against every face, which is quadratic at this size.
TopoDS_Solid gridBoxSolid(int k) {
    const qntavrel::Part3Table t = virtualtest::gridBoxTable(k);
    std::vector<TopoDS_Vertex> vertices;
    for (const auto& v : t.vertices) vertices.push_back(BRepBuilderAPI_MakeVertex(gp_Pnt(v.point.x, v.point.y, v.point.z)));
    std::vector<TopoDS_Edge> edges;
    for (const auto& e : t.edges)
        edges.push_back(BRepBuilderAPI_MakeEdge(vertices[static_cast<std::size_t>(e.start)],
                                                vertices[static_cast<std::size_t>(e.end)]));
    BRep_Builder builder;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    for (const auto& f : t.faces) {
        BRepBuilderAPI_MakeWire wire;
        // The loop's edges in order, each connected to the one before.
        for (const auto& [e, sense] : f.edges) wire.Add(edges[static_cast<std::size_t>(e)]);
        builder.Add(shell, BRepBuilderAPI_MakeFace(wire.Wire(), true).Face());
    }
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    builder.Add(solid, shell);
    return solid;
}

// The peer: Open CASCADE's unification of faces and edges of one surface or curve on the same
// solid, built once outside the timing.
void virtualizePeer(benchmark::State& state, int k) {
    const TopoDS_Solid solid = gridBoxSolid(k);
    for (auto _ : state) {
        ShapeUpgrade_UnifySameDomain unify(solid, true, true, false);
        unify.Build();
        benchmark::DoNotOptimize(unify.Shape());
    }
    ShapeUpgrade_UnifySameDomain check(solid, true, true, false);
    check.Build();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(check.Shape(), TopAbs_FACE, faces);
    if (faces.Extent() != 6) state.SkipWithError("Open CASCADE did not leave six faces");
}

void BM_VirtualizeGridBox25_ours(benchmark::State& state) { virtualizeOurs(state, 25, false); }
void BM_VirtualizeGridBox25_peer(benchmark::State& state) { virtualizePeer(state, 25); }
void BM_VirtualizeGridBox50_ours(benchmark::State& state) { virtualizeOurs(state, 50, false); }
void BM_VirtualizeGridBox50_peer(benchmark::State& state) { virtualizePeer(state, 50); }
void BM_VirtualizeGridBox100_ours(benchmark::State& state) { virtualizeOurs(state, 100, false); }
// The same with the real part's polygons built in every run.
void BM_VirtualizeGridBoxPolygons50_ours(benchmark::State& state) { virtualizeOurs(state, 50, true); }
void BM_VirtualizeGridBoxPolygons50_peer(benchmark::State& state) { virtualizePeer(state, 50); }
void BM_VirtualizeGridBox100_peer(benchmark::State& state) { virtualizePeer(state, 100); }
BENCHMARK(BM_VirtualizeGridBox25_ours)->Name("VirtualizeGridBox25/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox25_peer)->Name("VirtualizeGridBox25/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox50_ours)->Name("VirtualizeGridBox50/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox50_peer)->Name("VirtualizeGridBox50/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox100_ours)->Name("VirtualizeGridBox100/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBox100_peer)->Name("VirtualizeGridBox100/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBoxPolygons50_ours)->Name("VirtualizeGridBoxPolygons50/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualizeGridBoxPolygons50_peer)->Name("VirtualizeGridBoxPolygons50/peer")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
