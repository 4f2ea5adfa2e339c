// Virtual faces and composite edges: projection of mesh nodes onto composite faces against
// projecting each node onto the real face that holds it, face angles along virtual edges
// against the real geometry's own call, and ignoring vertices into composite edges against
// Open CASCADE's merging of the same edges.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "geom3virtual.h"
#include "gridbox.h"

namespace {

// --- Graph projection ---



// --- Face angles ---



// --- Composite edges ---
} // namespace

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt.hxx>

#include "domadj.h"
#include "tvtavrelgeom.h"

// The friend through which this program reaches the protected ignoring of vertices.
class GeomVirtualTest {
public:
    static void compositeEdg(GeomVirtual& g, const std::vector<int>& compEdg, qngeom::DomAdj& adj,
                             std::vector<int>& ignoVtx, std::vector<int>& edgOld2New, bool keepForMesh) {
        g.compositeEdg(compEdg, adj, ignoVtx, edgOld2New, keepForMesh);
    }
};

namespace {

// Every vertex of splitSquare(n) but the four corners.
std::vector<int> innerSideVertices(int n) {
    std::vector<int> flags(static_cast<std::size_t>(4 * n));
    for (int v = 0; v < 4 * n; ++v) flags[static_cast<std::size_t>(v)] = v % n != 0;
    return flags;
}

// Ours: the virtual geometry over splitSquare(n) ignores every vertex but the corners. A fresh
// identity geometry and its adjacency (the caller's physics adjacency) are made outside the
// timing.
void compositeEdgOurs(benchmark::State& state, int n) {
    initializeTavrelGeom();
    const std::shared_ptr<qntavrel::Tavrel3Part> real = virtualtest::splitSquare(n);
    const std::vector<int> flags = innerSideVertices(n);
    int edges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(real);
        const std::shared_ptr<qngeom::DomAdj> adj = g->getDomAdj();
        std::vector<int> ignoVtx = flags, edgOld2New;
        state.ResumeTiming();
        GeomVirtualTest::compositeEdg(*g, {}, *adj, ignoVtx, edgOld2New, false);
        edges = g->getNumEdg();
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
    if (edges != 4) state.SkipWithError("the square did not keep four edges");
}

// The face of splitSquare(n) as an Open CASCADE shape: the plane face bounded by the closed
// polygon through the table's 4n vertices, one straight edge between each two. Made directly:
// the checked conversion of the table (qntavrel::occt::tableToShape) analyses every vertex
// against the whole face, minutes at 4 x 10^4 edges.
TopoDS_Face splitSquareFace(int n) {
    const qntavrel::Part3Table t = virtualtest::splitSquareTable(n);
    BRepBuilderAPI_MakePolygon polygon;
    for (const auto& v : t.vertices) polygon.Add(gp_Pnt(v.point.x, v.point.y, v.point.z));
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
}

// The peer: Open CASCADE's ShapeUpgrade_UnifySameDomain merging the same edges on the face's
// shape (edges unified, faces not), built once outside the timing.
void compositeEdgPeer(benchmark::State& state, int n) {
    const TopoDS_Face face = splitSquareFace(n);
    for (auto _ : state) {
        ShapeUpgrade_UnifySameDomain unify(face, true, false, false);
        unify.Build();
        benchmark::DoNotOptimize(unify.Shape());
    }
    ShapeUpgrade_UnifySameDomain check(face, true, false, false);
    check.Build();
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(check.Shape(), TopAbs_EDGE, edges);
    if (edges.Extent() != 4) state.SkipWithError("Open CASCADE did not leave four edges");
}

void BM_CompositeEdg1e3_ours(benchmark::State& state) { compositeEdgOurs(state, 1000); }
void BM_CompositeEdg1e3_peer(benchmark::State& state) { compositeEdgPeer(state, 1000); }
void BM_CompositeEdg1e4_ours(benchmark::State& state) { compositeEdgOurs(state, 10000); }
void BM_CompositeEdg1e4_peer(benchmark::State& state) { compositeEdgPeer(state, 10000); }
BENCHMARK(BM_CompositeEdg1e3_ours)->Name("CompositeEdg1e3/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeEdg1e3_peer)->Name("CompositeEdg1e3/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeEdg1e4_ours)->Name("CompositeEdg1e4/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompositeEdg1e4_peer)->Name("CompositeEdg1e4/peer")->Unit(benchmark::kMillisecond);



} // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
