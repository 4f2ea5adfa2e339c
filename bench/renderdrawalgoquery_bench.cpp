// The point-in-solid test on render data: RenderDrawGeom3DAlgo::pointInSolid on the level-13
// sphere against CGAL's Side_of_triangle_mesh built on the welded mesh of the same triangles
// and queried once per point (what one pick costs), and the query of a tree built beforehand.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "initializegeom.h"
#include "renderdrawgeom.h"
#include "renderdrawgeom3dalgo.h"
#include "tavrel3part.h"
#include "tvtavrelgeom.h"

namespace {

using PointInSolidSphere13Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using PointInSolidSphere13Mesh = CGAL::Surface_mesh<PointInSolidSphere13Kernel::Point_3>;
using PointInSolidSphere13Side = CGAL::Side_of_triangle_mesh<PointInSolidSphere13Mesh, PointInSolidSphere13Kernel>;

// The common input of the three timings: pointInSolid walks rd, CGAL's side test reads mesh, and
// both are asked about the same points, so the two sides answer the same questions about the same
// triangles. It is filled once by pointInSolidSphere13Data and read through a const reference
// afterwards.
struct PointInSolidSphere13Data {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    PointInSolidSphere13Mesh mesh;
    std::vector<std::vector<double>> points;
    // Summed over the sheets for the report; no query reads it.
    int triangles = 0;
};

// The unit sphere at level 13, its sheets welded by global vertex number, and random points in
// its box.
const PointInSolidSphere13Data& pointInSolidSphere13Data() {
    // A function-local static is built on the first call alone. The benchmarks call this function
    // ahead of their timing loops, so meshing and welding stay out of the measured time.
    static const PointInSolidSphere13Data data = [] {
        initializeTavrelGeom();
        PointInSolidSphere13Data d;
        const auto part = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeSphere(qnvec::DVec3(0, 0, 0), 1.0));
        // Fills d.rd, which the welding loop below dereferences without a null check, so this has
        // to come first.
        part->generateRenderDrawGeom(d.rd, false, {}, 13);
        // One map serves all sheets. A vertex on a seam has a local index in each sheet but one
        // global number, so it becomes a single mesh vertex. With a map per sheet the seams would
        // stay open borders, while Side_of_triangle_mesh requires a closed mesh.
        std::map<int, PointInSolidSphere13Mesh::Vertex_index> vertex;
        for (int f = 0; f < d.rd->getNumberOfSheets(); ++f) {
            const auto& sheet = d.rd->getSheet(f);
            // Runs parallel to the sheet's vertices: entry i is the global number of local vertex
            // i.
            const auto& numbers = d.rd->sheetVertexNumbers[static_cast<std::size_t>(f)];
            for (int i = 0; i < sheet.getNumberOfVertices(); ++i) {
                const auto& v = sheet.getVertex(i);
                const int n = numbers[static_cast<std::size_t>(i)];
                // The first sheet to bring a number supplies the coordinates; later copies of that
                // vertex are skipped.
                if (!vertex.count(n)) vertex[n] = d.mesh.add_vertex({v.x, v.y, v.z});
            }
            for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
                // The corner indices lie flat, three to a triangle: triangle 2 starts at entry 6
                // and owns entries 6, 7 and 8. They are local to the sheet, hence the step through
                // numbers before the map lookup.
                const int* c = sheet.getTriangleArray() + 3 * t;
                d.mesh.add_face(vertex[numbers[static_cast<std::size_t>(c[0])]],
                                vertex[numbers[static_cast<std::size_t>(c[1])]],
                                vertex[numbers[static_cast<std::size_t>(c[2])]]);
            }
            d.triangles += sheet.getNumberOfTriangles();
        }
        // The fixed seed gives the same points on each run, so timings of repeated runs stay
        // comparable.
        std::mt19937 gen(1);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // The unit ball fills pi/6, about 52 percent, of this box, so the 256 points hold a fair
        // mix of inside and outside answers.
        for (int k = 0; k < 256; ++k) d.points.push_back({u(gen), u(gen), u(gen)});
        return d;
    }();
    return data;
}

void PointInSolidSphere13Ours(benchmark::State& state) {
    const auto& d = pointInSolidSphere13Data();
    std::size_t k = 0;
    for (auto _ : state) {
        // The index wraps at the number of points: rounds 0 and 256 both ask for point 0. The
        // average thus covers near and far points instead of one favourable case.
        benchmark::DoNotOptimize(RenderDrawGeom3DAlgo::pointInSolid(*d.rd, d.points[k++ % d.points.size()], 0));
    }
    state.counters["triangles"] = d.triangles;
}

void PointInSolidSphere13Peer(benchmark::State& state) {
    const auto& d = pointInSolidSphere13Data();
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& p = d.points[k++ % d.points.size()];
        // Constructed inside the loop on purpose: the tree belongs to this object, so each round
        // pays for building it as well as for the one query. Moving it out would turn this into
        // the prebuilt case below.
        const PointInSolidSphere13Side side(d.mesh);
        benchmark::DoNotOptimize(side({p[0], p[1], p[2]}));
    }
    state.counters["triangles"] = d.triangles;
}

void PointInSolidSphere13Prebuilt(benchmark::State& state) {
    const auto& d = pointInSolidSphere13Data();
    // Lives across the whole loop, so the timed part is the query alone.
    const PointInSolidSphere13Side side(d.mesh);
    side({0.1, 0.2, 0.3});  // the tree is built on the first query
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& p = d.points[k++ % d.points.size()];
        benchmark::DoNotOptimize(side({p[0], p[1], p[2]}));
    }
}

BENCHMARK(PointInSolidSphere13Ours)->Name("PointInSolidSphere13/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PointInSolidSphere13Peer)->Name("PointInSolidSphere13/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(PointInSolidSphere13Prebuilt)->Name("PointInSolidSphere13/prebuilt")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
