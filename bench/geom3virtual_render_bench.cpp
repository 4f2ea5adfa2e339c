// The render-update benchmarks of virtual geometries, each row against the peer a user would run:
// - UpdateRenderGridBox100: updateRenderVirtual of gridBox(100) (60,000 faces) with every side
//   composited into one face, from its real render data at level 13, against Open CASCADE's
//   BRepMesh_IncrementalMesh of the same solid at the same deflection (what redrawing it costs
//   there); beside them a deep clone of the real render data, the floor of any copy, with the
//   time per triangle of each.
// The sorted int pair set of the render update against std::unordered_set over the same keys.

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <cstdio>
#include <memory>
#include <utility>
#include <unordered_set>
#include <random>
#include <cstdint>
#include <vector>

#include "bench_ratio.h"
#include "exception.h"
#include "geom3virtual.h"
#include "geom3virtual_render.h"
#include "gridbox.h"
#include "initializegeom.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

namespace updaterendergridbox {

constexpr int kSide = 100;
constexpr int kLevel = 13;

// The edges of the grid box inside one of its sides (fewer than two constant coordinates on the
// block's sides).
qnbase::VecInt innerEdges(const qntavrel::Part3Table& t, int k) {
    qnbase::VecInt out;
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
        const qnvec::DVec3& a = t.vertices[static_cast<std::size_t>(t.edges[e].start)].point;
        const qnvec::DVec3& b = t.vertices[static_cast<std::size_t>(t.edges[e].end)].point;
        const double ca[3] = {a.x, a.y, a.z}, cb[3] = {b.x, b.y, b.z};
        int onSides = 0;
        for (int c = 0; c < 3; ++c)
            if (ca[c] == cb[c] && (ca[c] == 0.0 || ca[c] == k))
                ++onSides;
        if (onSides < 2)
            out.push_back(static_cast<int>(e));
    }
    return out;
}

int triangleCount(const qndatacarrier::RenderDrawGeom3D& rd) {
    int n = 0;
    for (int f = 0; f < rd.getNumberOfSheets(); ++f)
        n += rd.getSheet(f).getNumberOfTriangles();
    return n;
}

// The composited grid box and the real render data it is drawn from, made once.
struct Setup {
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> virt;
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> render;
    int realTriangles = 0;
    double deflection = 0;
};

const Setup& setup() {
    static const Setup s = [] {
        initializeTavrelGeom();
        qngeom::initializeGeom();
        Setup out;
        const qntavrel::Part3Table table = virtualtest::gridBoxTable(kSide);
        out.real = std::make_shared<qntavrel::Tavrel3Part>(table);
        out.virt = std::make_shared<Geom3Virtual>();
        out.virt->initVirtual(out.real);
        qnbase::Prop in, res;
        in.init("ignoedg", innerEdges(table, kSide));
        in.initString("ignoadj", "on");
        out.virt->virtualize(in, res);
        out.real->generateRenderDrawGeom(out.render, false, {}, kLevel);
        out.realTriangles = triangleCount(*out.render);
        out.deflection = qntavrel::Tavrel3Part::c_renderDeflection13 * out.real->getGScale(GeomMesh::BOX0);
        return out;
    }();
    return s;
}

void perTriangle(benchmark::State& state, int triangles) {
    state.counters["triangles"] = triangles;
    state.counters["ns_per_triangle"] = benchmark::Counter(
        1e-9 * triangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ours(benchmark::State& state) {
    const Setup& s = setup();
    if (s.virt->getNumFac() != 6)
        state.SkipWithError("the grid box did not become the block");
    int triangles = 0;
    for (auto _ : state) {
        qndatacarrier::RenderGeom3D out;
        s.virt->updateRenderVirtual(*s.render, false, out);
        triangles = triangleCount(out);
        benchmark::DoNotOptimize(&out);
    }
    if (triangles != s.realTriangles)
        state.SkipWithError("the output lost triangles");
    perTriangle(state, triangles);
}

void floor(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        auto copy = s.render->clone();
        benchmark::DoNotOptimize(copy.get());
    }
    perTriangle(state, s.realTriangles);
}

// The grid box as an Open CASCADE solid with shared vertices and edges, one planar face per
// table face.
TopoDS_Solid solid() {
    const qntavrel::Part3Table t = virtualtest::gridBoxTable(kSide);
    std::vector<TopoDS_Vertex> vertices;
    for (const auto& v : t.vertices)
        vertices.push_back(BRepBuilderAPI_MakeVertex(gp_Pnt(v.point.x, v.point.y, v.point.z)));
    std::vector<TopoDS_Edge> edges;
    for (const auto& e : t.edges)
        edges.push_back(BRepBuilderAPI_MakeEdge(vertices[static_cast<std::size_t>(e.start)],
                                                vertices[static_cast<std::size_t>(e.end)]));
    BRep_Builder builder;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    for (const auto& f : t.faces) {
        BRepBuilderAPI_MakeWire wire;
        for (const auto& [e, sense] : f.edges)
            wire.Add(edges[static_cast<std::size_t>(e)]);
        builder.Add(shell, BRepBuilderAPI_MakeFace(wire.Wire(), true).Face());
    }
    TopoDS_Solid out;
    builder.MakeSolid(out);
    builder.Add(out, shell);
    return out;
}

void peer(benchmark::State& state) {
    const Setup& s = setup();
    TopoDS_Shape shape = solid();
    int triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BRepTools::Clean(shape);
        state.ResumeTiming();
        BRepMesh_IncrementalMesh mesh(shape, s.deflection, false, 0.5, false);
        benchmark::DoNotOptimize(&mesh);
        state.PauseTiming();
        triangles = 0;
        for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
            TopLoc_Location loc;
            const Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc);
            if (!t.IsNull())
                triangles += t->NbTriangles();
        }
        state.ResumeTiming();
    }
    perTriangle(state, triangles);
}

} // namespace updaterendergridbox

void BM_UpdateRenderGridBox100_ours(benchmark::State& state) {
    updaterendergridbox::ours(state);
}
void BM_UpdateRenderGridBox100_peer(benchmark::State& state) {
    updaterendergridbox::peer(state);
}
void BM_UpdateRenderGridBox100Clone(benchmark::State& state) {
    updaterendergridbox::floor(state);
}

} // namespace

BENCHMARK(BM_UpdateRenderGridBox100_ours)->Name("UpdateRenderGridBox100/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRenderGridBox100_peer)->Name("UpdateRenderGridBox100/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRenderGridBox100Clone)->Name("UpdateRenderGridBox100/clone")->Unit(benchmark::kMillisecond);

namespace sortedpairhash1e6 {

constexpr int kPairs = 1000000;

// 10^6 random pairs of vertex indices below 2^20, in either order.
const std::vector<std::pair<int, int>>& pairs() {
    static const std::vector<std::pair<int, int>> p = [] {
        std::mt19937 rng(79);
        std::uniform_int_distribution<int> u(0, (1 << 20) - 1);
        std::vector<std::pair<int, int>> out(kPairs);
        for (auto& q : out) q = {u(rng), u(rng)};
        return out;
    }();
    return p;
}

// 10^6 inserts into a table grown from its smallest size, then 10^6 finds.
void SortedPairHash1e6_ours(benchmark::State& state) {
    const auto& p = pairs();
    for (auto _ : state) {
        SortedIntPairHash<int> table;
        for (const auto& q : p) table.insert(q.first, q.second);
        int found = 0;
        for (const auto& q : p) found += table.contains(q.second, q.first);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPairs);
}

void SortedPairHash1e6_peer(benchmark::State& state) {
    const auto& p = pairs();
    for (auto _ : state) {
        std::unordered_set<std::uint64_t> table;
        for (const auto& q : p) table.insert(renderpairhash::sortedKey(q.first, q.second));
        int found = 0;
        for (const auto& q : p) found += table.count(renderpairhash::sortedKey(q.second, q.first)) != 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPairs);
}

BENCHMARK(SortedPairHash1e6_ours)->Name("SortedPairHash1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SortedPairHash1e6_peer)->Name("SortedPairHash1e6/peer")->Unit(benchmark::kMillisecond);

}  // namespace sortedpairhash1e6

int main(int argc, char** argv) {
    try {
        return tvbench::runWithRatios(argc, argv);
    } catch (const qnbase::Exception& e) {
        std::fprintf(stderr, "%s: %s (%s)\n", e.getMessage(0).c_str(), e.getDetail(0).c_str(),
                     e.getFile(0).c_str());
        return 1;
    }
}
