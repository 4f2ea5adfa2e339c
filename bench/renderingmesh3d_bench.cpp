// The rendering-mesh cache: render data of a cylinder and a sphere from a filled cache slot
// (getCachedRendering) against meshing the same primitive anew with Open CASCADE's
// BRepMesh_IncrementalMesh at the same deflection; the transfer (toRenderDrawGeom) and the
// filling of an empty slot (updateRenderingMeshCache) against a deep clone of the render data.
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax2.hxx>

#include <memory>

#include "bench_ratio.h"
#include "geom3real.h"
#include "initializegeom.h"
#include "renderdrawgeom.h"
#include "renderingmesh3d.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

// Used for meshing, for choosing the cache slot and, through c_renderDeflection13, for the peer's
// tolerance. That constant carries the level in its name, so a change here has to be matched in
// make().
constexpr int kLevel = 13;

// One test body in both worlds: part with its cache and render data rd, and shape, the Open
// CASCADE solid of the same size and position. It is handed out as const, yet part is a shared
// pointer, so a benchmark can still change the cache behind it, as updateOurs does.
struct Primitive {
    std::shared_ptr<qntavrel::Tavrel3Part> part;
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    TopoDS_Shape shape;
    double deflection = 0;
    int triangles = 0;
};

// Adds up the sheets; render data without sheets gives 0.
int countTriangles(const qndatacarrier::RenderDrawGeom3D& rd) {
    int n = 0;
    for (int f = 0; f < rd.getNumberOfSheets(); ++f) n += rd.getSheet(f).getNumberOfTriangles();
    return n;
}

Primitive make(bool sphere) {
    // make() runs twice, once for each primitive; the static keeps the initialisation to a single
    // run, ahead of the first part.
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
    Primitive p;
    const qnvec::DVec3 origin(0, 0, 0), z(0, 0, 1);
    p.part = std::make_shared<qntavrel::Tavrel3Part>(sphere ? qntavrel::makeSphere(origin, 1.0)
                                                            : qntavrel::makeCylinder(origin, z, 1.0, 1.0));
    p.part->generateRenderDrawGeom(p.rd, false, {}, kLevel);
    // Fills the slot that cachedOurs asks for and transferOurs dereferences. It needs the render
    // data generated on the line above.
    p.part->updateRenderingMeshCache(kLevel, false, *p.rd, {});
    p.triangles = countTriangles(*p.rd);
    // The constant is scaled by the size of the part, which turns it into an absolute length.
    // meshPeer passes it on with the relative flag off, so both meshes aim at the same tolerance.
    p.deflection = qntavrel::Tavrel3Part::c_renderDeflection13 * p.part->getGScale(GeomMesh::BOX0);
    const gp_Ax2 axes(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    // Radius 1, height 1 and the same axis as the part above, so that both sides mesh the same
    // surface.
    p.shape = sphere ? BRepPrimAPI_MakeSphere(axes, 1.0).Shape() : BRepPrimAPI_MakeCylinder(axes, 1.0, 1.0).Shape();
    return p;
}

const Primitive& primitive(bool sphere) {
    // Both primitives are built on the first call, whichever is asked for, so the calls ahead of
    // the timing loops absorb the whole set-up.
    static const Primitive cylinder = make(false), ball = make(true);
    return sphere ? ball : cylinder;
}

void cachedOurs(benchmark::State& state, bool sphere) {
    const Primitive& p = primitive(sphere);
    std::vector<std::vector<int>> missing;
    for (auto _ : state) {
        // The pointer starts empty in each round, and dropping the result at the end of the round
        // is part of the measured time.
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
        p.part->getCachedRendering(rd, missing, kLevel, false);
        benchmark::DoNotOptimize(rd.get());
    }
    state.counters["triangles"] = p.triangles;
}

void meshPeer(benchmark::State& state, bool sphere) {
    const Primitive& p = primitive(sphere);
    int triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopoDS_Shape shape = p.shape;
        // Copying a TopoDS_Shape shares the underlying geometry, so the mesh of the previous round
        // is still attached to it. Without this cleaning the mesher would find a fitting
        // triangulation and have little left to do. The timer is paused because the removal is not
        // part of meshing.
        BRepTools::Clean(shape);
        state.ResumeTiming();
        // The constructor does the meshing. The arguments after the deflection are: not relative
        // to edge size, an angular tolerance of 0.5 radians, and no parallel run, so the time is
        // that of one thread.
        BRepMesh_IncrementalMesh mesh(shape, p.deflection, false, 0.5, false);
        benchmark::DoNotOptimize(&mesh);
        state.PauseTiming();
        // Restarted in each round, so the counter shows the triangles of one mesh and not a sum
        // over the rounds.
        triangles = 0;
        for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
            TopLoc_Location loc;
            const Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc);
            // A face that received no mesh has a null triangulation and adds nothing.
            if (!t.IsNull()) triangles += t->NbTriangles();
        }
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
}

void transferOurs(benchmark::State& state) {
    const Primitive& p = primitive(true);
    // The slot must be filled, which make() has done; at() throws if the index lies outside the
    // cache, but an empty slot would be dereferenced here.
    const auto& mesh = *p.part->getRenderingMeshCache().at(static_cast<std::size_t>(qngeom::RenderingMesh3D::slotIndex(kLevel, false)));
    std::vector<std::vector<int>> missing;
    for (auto _ : state) {
        qndatacarrier::RenderGeom3D rd;
        qngeom::RenderingMesh3D::toRenderDrawGeom(mesh, *p.part, rd, missing);
        benchmark::DoNotOptimize(&rd);
    }
    // The rate is triangles times iterations divided by time, and kInvert turns it into time per
    // triangle in seconds. With 1000 triangles and 10 microseconds a round the rate is 1e8, and
    // its inverse 1e-8, which is 10 ns.
    state.counters["ns_per_triangle"] = benchmark::Counter(p.triangles, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}

void updateOurs(benchmark::State& state) {
    const Primitive& p = primitive(true);
    const std::size_t slot = static_cast<std::size_t>(qngeom::RenderingMesh3D::slotIndex(kLevel, false));
    auto& cache = p.part->getRenderingMeshCache();
    // A second owner of the mesh, so that emptying the slot below does not destroy the data the
    // other benchmarks rely on.
    const auto kept = cache.at(slot);
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied with the timer paused, so freeing the mesh of the previous round is not counted.
        // Without the reset, from the first round on, the update would meet a slot that is already
        // filled.
        cache[slot].reset();
        state.ResumeTiming();
        p.part->updateRenderingMeshCache(kLevel, false, *p.rd, {});
    }
    // Puts the original mesh back; transferOurs and cachedOurs use the same slot of the same part,
    // in whatever order the benchmarks are run.
    cache[slot] = kept;
    state.counters["ns_per_triangle"] = benchmark::Counter(p.triangles, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}

void clonePeer(benchmark::State& state) {
    const Primitive& p = primitive(true);
    for (auto _ : state) {
        // The copy dies at the end of the round, so the time covers allocation, copying and
        // release.
        auto copy = p.rd->clone();
        benchmark::DoNotOptimize(copy.get());
    }
    state.counters["ns_per_triangle"] = benchmark::Counter(p.triangles, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}

// The captured bool picks the primitive, and Name replaces the label the macro would otherwise
// generate.
BENCHMARK_CAPTURE(cachedOurs, cylinder, false)->Name("getCachedRendering_cylinder/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(meshPeer, cylinder, false)->Name("getCachedRendering_cylinder/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cachedOurs, sphere, true)->Name("getCachedRendering_sphere/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(meshPeer, sphere, true)->Name("getCachedRendering_sphere/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(transferOurs)->Name("toRenderDrawGeom_sphere/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(clonePeer)->Name("toRenderDrawGeom_sphere/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(updateOurs)->Name("updateRenderingMeshCache_sphere/ours")->Unit(benchmark::kMicrosecond);
// clonePeer is registered a second time: one clone of the sphere's render data is the yardstick
// for both the transfer and the filling of the slot.
BENCHMARK(clonePeer)->Name("updateRenderingMeshCache_sphere/peer")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
