// The render-data algorithms of 3-D geometries, each against the peer a user would run or the
// floor of the same work:
// - Volume1e6, Area1e6: the volume of one solid and the area of its sheets over a closed render
//   of about 10^6 triangles (a cube projected onto the unit sphere, one grid per cube side)
//   against CGAL's PMP::volume and PMP::area on a Surface_mesh of the same triangles built
//   beforehand;
// - PointInSolidSphere13: pointInSolid on the level-13 sphere against CGAL's Side_of_triangle_mesh
//   built on the welded mesh of the same triangles and queried once per point (what one pick
//   costs), with the query of a tree built beforehand beside it;
// - MLRenderData1e6: the flat render arrays for Java of a carrier of about 10^6 triangles against
//   copying the carrier's vertex, corner and vertex-number arrays into flat lists (the floor).
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cmath>
#include <cstddef>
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

namespace measure {

using VolumeArea1e6Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VolumeArea1e6Mesh = CGAL::Surface_mesh<VolumeArea1e6Kernel::Point_3>;

// Cells along one cube edge. A side has 290 x 290 = 84100 vertices of its own, while the welded
// mesh has 6 x 289^2 + 2 = 501128.
constexpr int kVolumeArea1e6Grid = 289;  // 6 x 2 x 289^2 = 1 002 252 triangles

// The same triangles in two forms: rd keeps a separate vertex grid per sheet, mesh shares the
// vertices along the cube edges. The index list holds 0 to 5, ready to pass to getMeasure for the
// area.
struct VolumeArea1e6Data {
    qndatacarrier::RenderDraw3D rd;
    VolumeArea1e6Mesh mesh;
    std::vector<int> sheets;
};

// Each cube side is one sheet with the exterior on its up side and the solid below, triangles
// facing outward; the mesh welds the sides' shared lattice points.
const VolumeArea1e6Data& volumeArea1e6Data() {
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid. The benchmarks fetch it ahead of their timing loops, which keeps the build out of the
    // measured time.
    static const VolumeArea1e6Data data = [] {
        VolumeArea1e6Data d;
        const int n = kVolumeArea1e6Grid;
        d.rd.allocate(1, 6, 0, 0);
        // Keyed by integer lattice coordinates, so points reached from different sides match
        // exactly, with no comparison of rounded floats. The corner (0, 0, 0) is reached from
        // three sides and becomes one mesh vertex.
        std::map<std::array<int, 3>, VolumeArea1e6Mesh::Vertex_index> welded;
        qndatacarrier::Adjacent::List solidToSheet(1);
        for (int side = 0; side < 6; ++side) {
            // Sides come in low and high pairs per axis: side 2 is the low y side with u = z and v
            // = x, side 5 the high z side with u = x and v = y. The cyclic choice of u and v is
            // what the triangle orientation below relies on.
            const int axis = side / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
            const bool high = side % 2 == 1;
            auto& sheet = d.rd.sheet(side);
            sheet.allocate((n + 1) * (n + 1), 2 * n * n);
            std::vector<VolumeArea1e6Mesh::Vertex_index> ids;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    std::array<int, 3> lattice;
                    lattice[axis] = high ? n : 0;
                    lattice[u] = i;
                    lattice[v] = j;
                    double p[3];
                    // Maps 0..n to -1..1: 0 gives -1, 144 gives -1/289 and 289 gives 1. One
                    // coordinate is always -1 or 1, so the length below is at least 1 and the
                    // division cannot meet zero.
                    for (int k = 0; k < 3; ++k) p[k] = 2.0 * lattice[k] / n - 1.0;
                    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                    // Rounded to float once, and these values go to both the sheet and the mesh,
                    // so the two sides measure identical triangles. On the unit sphere the
                    // position is also the normal, hence the repeated x, y, z.
                    const float x = float(p[0] / len), y = float(p[1] / len), z = float(p[2] / len);
                    sheet.setVertex(j * (n + 1) + i, x, y, z, x, y, z);
                    // The empty index is a placeholder that is replaced only when the key is new;
                    // otherwise the vertex made by an earlier side is reused. The ids list then
                    // leads from a sheet's vertex number to its mesh vertex, in the same j * (n +
                    // 1) + i order.
                    auto [it, added] = welded.emplace(lattice, VolumeArea1e6Mesh::Vertex_index());
                    if (added) it->second = d.mesh.add_vertex(VolumeArea1e6Kernel::Point_3(x, y, z));
                    ids.push_back(it->second);
                }
            // (u, v, axis) is right-handed: counter-clockwise in (u, v) faces +axis.
            int t = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Corners of cell (i, j) in a row length of n + 1: a at (i, j), b at (i + 1,
                    // j), c at (i + 1, j + 1), e at (i, j + 1). The first cell gives 0, 1, 291 and
                    // 290, split along the diagonal from a to c.
                    const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, e = a + n + 1;
                    const int quad[2][3] = {{a, b, c}, {a, c, e}};
                    for (const auto& q : quad) {
                        // A low side must face -axis, so its last two corners are swapped. Sheet
                        // and mesh take the same order; with mixed orientations neighbouring faces
                        // would run along a shared edge in the same direction, which a halfedge
                        // mesh cannot hold.
                        const int q1 = high ? q[1] : q[2], q2 = high ? q[2] : q[1];
                        sheet.setTriangle(t++, q[0], q1, q2);
                        d.mesh.add_face(ids[q[0]], ids[q1], ids[q2]);
                    }
                }
            // The box is that of the whole sphere, not of this side's patch, and is the same one
            // given to the solid and the carrier below.
            sheet.setBoundingBox(qndatacarrier::BoundingBox3D(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
            sheet.setUpSolid(-1);
            sheet.setDownSolid(0);
            sheet.setValid(true);
            sheet.setComplete(true);
            // Has to agree with the down solid set above: all six sheets bound solid 0, and
            // together they close it.
            solidToSheet[0].insert({side, 1});
            d.sheets.push_back(side);
        }
        d.rd.setSolidToSheetAdjacent(solidToSheet);
        d.rd.setBoundingBoxSolid(0, qndatacarrier::BoundingBox3D(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
        d.rd.setBoundingBox3D(qndatacarrier::BoundingBox3D(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
        return d;
    }();
    return data;
}

// Dimension 3 selects the volume, and {0} names the only solid. The counter is computed once more
// after the loop, outside the timing, to be compared with the peer's. A polyhedron inscribed in
// the unit sphere has slightly less than 4 pi / 3 = 4.18879.
void Volume1e6Ours(benchmark::State& state) {
    const auto& d = volumeArea1e6Data();
    for (auto _ : state) {
        bool valid;
        benchmark::DoNotOptimize(RenderDrawGeom3DAlgo::getMeasure(d.rd, 3, {0}, valid));
    }
    bool valid;
    state.counters["volume"] = RenderDrawGeom3DAlgo::getMeasure(d.rd, 3, {0}, valid);
}

// The volume is meaningful only for a closed mesh facing outward, which the welding and the corner
// swap in the data builder provide. The mesh is ready before the loop, so only the pass over its
// faces is timed.
void Volume1e6Peer(benchmark::State& state) {
    const auto& d = volumeArea1e6Data();
    for (auto _ : state) benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::volume(d.mesh));
    state.counters["volume"] = CGAL::to_double(CGAL::Polygon_mesh_processing::volume(d.mesh));
}

// Dimension 2 takes sheet indices instead of solid indices, here all six. The reported area should
// lie just under the sphere's 4 pi = 12.566, as the flat triangles cut inside the surface.
void Area1e6Ours(benchmark::State& state) {
    const auto& d = volumeArea1e6Data();
    for (auto _ : state) {
        bool valid;
        benchmark::DoNotOptimize(RenderDrawGeom3DAlgo::getMeasure(d.rd, 2, d.sheets, valid));
    }
    bool valid;
    state.counters["area"] = RenderDrawGeom3DAlgo::getMeasure(d.rd, 2, d.sheets, valid);
}

void Area1e6Peer(benchmark::State& state) {
    const auto& d = volumeArea1e6Data();
    for (auto _ : state) benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::area(d.mesh));
    state.counters["area"] = CGAL::to_double(CGAL::Polygon_mesh_processing::area(d.mesh));
}

// The name before the slash is the same within a pair and the ending tells the two sides apart, so
// keep them in step when renaming. The unit affects only how times are printed.
BENCHMARK(Volume1e6Ours)->Name("Volume1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Volume1e6Peer)->Name("Volume1e6/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(Area1e6Ours)->Name("Area1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Area1e6Peer)->Name("Area1e6/peer")->Unit(benchmark::kMillisecond);

}  // namespace measure

namespace query {

using PointInSolidSphere13Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using PointInSolidSphere13Mesh = CGAL::Surface_mesh<PointInSolidSphere13Kernel::Point_3>;
using PointInSolidSphere13Side = CGAL::Side_of_triangle_mesh<PointInSolidSphere13Mesh, PointInSolidSphere13Kernel>;

// The render and the mesh describe one sphere. Each query point is a vector of three doubles, the
// form pointInSolid is called with, and the triangle total is kept for the report.
struct PointInSolidSphere13Data {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    PointInSolidSphere13Mesh mesh;
    std::vector<std::vector<double>> points;
    int triangles = 0;
};

// The unit sphere at level 13, its sheets welded by global vertex number, and random points in
// its box.
const PointInSolidSphere13Data& pointInSolidSphere13Data() {
    static const PointInSolidSphere13Data data = [] {
        // The geometry set-up runs ahead of the first use of a part; keep it first in this
        // builder.
        initializeTavrelGeom();
        PointInSolidSphere13Data d;
        const auto part = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeSphere(qnvec::DVec3(0, 0, 0), 1.0));
        // The pointer is still empty here and is dereferenced right below, so this call has to
        // fill it.
        part->generateRenderDrawGeom(d.rd, false, {}, 13);
        // Sheets repeat the vertices on their common borders under one global number. The first
        // sheet to bring a number supplies the coordinates, and later ones reuse that vertex,
        // which joins the sheets into one connected mesh.
        std::map<int, PointInSolidSphere13Mesh::Vertex_index> vertex;
        for (int f = 0; f < d.rd->getNumberOfSheets(); ++f) {
            const auto& sheet = d.rd->getSheet(f);
            const auto& numbers = d.rd->sheetVertexNumbers[static_cast<std::size_t>(f)];
            for (int i = 0; i < sheet.getNumberOfVertices(); ++i) {
                const auto& v = sheet.getVertex(i);
                const int n = numbers[static_cast<std::size_t>(i)];
                if (!vertex.count(n)) vertex[n] = d.mesh.add_vertex({v.x, v.y, v.z});
            }
            for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
                // The array holds three corners per triangle, so triangle 2 starts at entry 6. A
                // corner is local to its sheet and goes through the global number to the mesh
                // vertex; the loop above has already entered every vertex of this sheet.
                const int* c = sheet.getTriangleArray() + 3 * t;
                d.mesh.add_face(vertex[numbers[static_cast<std::size_t>(c[0])]],
                                vertex[numbers[static_cast<std::size_t>(c[1])]],
                                vertex[numbers[static_cast<std::size_t>(c[2])]]);
            }
            d.triangles += sheet.getNumberOfTriangles();
        }
        // The fixed seed repeats the same 256 points on each run of a build. The ball fills pi / 6
        // of its box, so about 52 percent of the points fall inside and both answers are
        // exercised.
        std::mt19937 gen(1);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int k = 0; k < 256; ++k) d.points.push_back({u(gen), u(gen), u(gen)});
        return d;
    }();
    return data;
}

// Cycles through the points, so iteration 256 returns to point 0 and the time is an average over
// inside and outside queries. The last argument is the index of the solid.
void PointInSolidSphere13Ours(benchmark::State& state) {
    const auto& d = pointInSolidSphere13Data();
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderDrawGeom3DAlgo::pointInSolid(*d.rd, d.points[k++ % d.points.size()], 0));
    }
    state.counters["triangles"] = d.triangles;
}

void PointInSolidSphere13Peer(benchmark::State& state) {
    const auto& d = pointInSolidSphere13Data();
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& p = d.points[k++ % d.points.size()];
        // Constructed inside the loop on purpose: each iteration then pays for its own tree as
        // well as for the one query.
        const PointInSolidSphere13Side side(d.mesh);
        benchmark::DoNotOptimize(side({p[0], p[1], p[2]}));
    }
    state.counters["triangles"] = d.triangles;
}

void PointInSolidSphere13Prebuilt(benchmark::State& state) {
    const auto& d = pointInSolidSphere13Data();
    // One object serves the whole loop. The untimed query after it triggers the tree build, so the
    // loop measures queries alone.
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

}  // namespace query

namespace flat {

using MLRenderData1e6Floats = std::vector<std::vector<float>>;
using MLRenderData1e6Ints = std::vector<std::vector<int>>;

// 100 sheets side by side, each a grid of 71 x 71 vertices over [s, s + 1] x [0, 1] (9800
// triangles each, 980000 in all), the grid lines between them as curves and their ends as
// points; neighbouring sheets share the global vertices of their common line.
std::shared_ptr<qndatacarrier::RenderDraw3D> MLRenderData1e6Carrier() {
    constexpr int sheets = 100, n = 71;
    auto rd = std::make_shared<qndatacarrier::RenderDraw3D>();
    // One solid, 100 sheets, 101 lines between and around them, and two end points per line, 202
    // in all.
    rd->allocate(1, sheets, sheets + 1, 2 * (sheets + 1));
    // Numbers the vertices column by column over the whole strip. Sheet s spans columns 70 s to 70
    // s + 70, so column 70 is both the last of sheet 0 and the first of sheet 1.
    const auto global = [](int column, int j) { return column * n + j; };
    // Sized before the loop takes references to its elements; growing it later would invalidate
    // them.
    rd->sheetVertexNumbers.resize(sheets);
    for (int s = 0; s < sheets; ++s) {
        auto& sheet = rd->sheet(s);
        sheet.allocate(n * n, 2 * (n - 1) * (n - 1));
        auto& numbers = rd->sheetVertexNumbers[static_cast<std::size_t>(s)];
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // On a common line both sheets get exactly the same x: s + 70/70 from the left one
                // and s + 1 + 0/70 from the right one.
                sheet.setVertex(i * n + j, float(s + double(i) / (n - 1)), float(double(j) / (n - 1)), 0.0f, 0, 0, 1);
                // Appended in the order of the vertex index i * n + j, so entry k belongs to
                // vertex k. Sheet 0 at i = 70, j = 5 and sheet 1 at i = 0, j = 5 both yield 4975.
                numbers.push_back(global(s * (n - 1) + i, j));
            }
        int t = 0;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                // b is the neighbour of a in the next column and + 1 steps up in y. Both triangles
                // run counter-clockwise seen from +z, in agreement with the normal (0, 0, 1).
                const int a = i * n + j, b = a + n;
                sheet.setTriangle(t++, a, b, b + 1);
                sheet.setTriangle(t++, a, b + 1, a + 1);
            }
        sheet.setValid(true);
        sheet.setComplete(true);
        sheet.setDownSolid(0);
    }
    rd->curveVertexNumbers.resize(sheets + 1);
    for (int c = 0; c <= sheets; ++c) {
        auto& curve = rd->curve(c);
        for (int j = 0; j < n; ++j) {
            curve.appendVertex(float(c), float(double(j) / (n - 1)), 0.0f);
            rd->curveVertexNumbers[static_cast<std::size_t>(c)].push_back(global(c * (n - 1), j));
        }
        curve.setValid(true);
        // e = 0 is the end at y = 0 and e = 1 the end at y = 1. Numbers are appended in the order
        // of the index 2 c + e, which keeps the two lists parallel.
        for (int e = 0; e < 2; ++e) {
            rd->point(2 * c + e) = {double(c), double(e), 0.0};
            rd->pointVertexNumbers.push_back(global(c * (n - 1), e * (n - 1)));
        }
    }
    return rd;
}

const qndatacarrier::RenderDraw3D& MLRenderData1e6Shared() {
    static const std::shared_ptr<qndatacarrier::RenderDraw3D> rd = MLRenderData1e6Carrier();
    return *rd;
}

// The result vectors are new in each iteration, so allocating and freeing them is part of the
// time, as it is for the peer.
void MLRenderData1e6_ours(benchmark::State& state) {
    const qndatacarrier::RenderDraw3D& rd = MLRenderData1e6Shared();
    for (auto _ : state) {
        MLRenderData1e6Floats coords;
        MLRenderData1e6Ints lists;
        RenderDrawGeom3DAlgo::getMLRenderData(rd, coords, lists);
        benchmark::DoNotOptimize(coords.data());
        benchmark::DoNotOptimize(lists.data());
    }
    state.counters["triangles"] = RenderDrawGeom3DAlgo::getMLRenderTriSize(rd);
}

// The floor: every sheet's and curve's vertices, corners and vertex numbers and every point
// copied into flat lists, sized beforehand, with nothing shared or renumbered.
void MLRenderData1e6_peer(benchmark::State& state) {
    const qndatacarrier::RenderDraw3D& rd = MLRenderData1e6Shared();
    // Totals for the reserves: 202 points + 7171 curve vertices + 504100 sheet vertices = 511473,
    // 980000 triangles and 101 x 70 = 7070 segments. A curve needs at least one vertex for its
    // segment count to hold.
    std::size_t nv = static_cast<std::size_t>(rd.getNumberOfPoints()), nt = 0, ns = 0;
    for (int s = 0; s < rd.getNumberOfSheets(); ++s) {
        nv += static_cast<std::size_t>(rd.getSheet(s).getNumberOfVertices());
        nt += static_cast<std::size_t>(rd.getSheet(s).getNumberOfTriangles());
    }
    for (int c = 0; c < rd.getNumberOfCurves(); ++c) {
        nv += static_cast<std::size_t>(rd.getCurve(c).getNumberOfVertices());
        ns += static_cast<std::size_t>(rd.getCurve(c).getNumberOfVertices() - 1);
    }
    for (auto _ : state) {
        MLRenderData1e6Floats coords(3);
        // List 0 holds the global vertex numbers, 1 and 2 the segment ends, 3 to 5 the triangle
        // corners and 6 the sheet of each triangle.
        MLRenderData1e6Ints lists(7);
        for (auto& r : coords) r.reserve(nv);
        lists[0].reserve(nv);
        for (int l = 1; l <= 2; ++l) lists[static_cast<std::size_t>(l)].reserve(ns);
        for (int l = 3; l <= 5; ++l) lists[static_cast<std::size_t>(l)].reserve(nt);
        lists[6].reserve(nt);
        for (int i = 0; i < rd.getNumberOfPoints(); ++i) {
            const auto& p = rd.getPoint(i);
            coords[0].push_back(float(p.x)), coords[1].push_back(float(p.y)), coords[2].push_back(float(p.z));
            lists[0].push_back(rd.pointVertexNumbers[static_cast<std::size_t>(i)]);
        }
        for (int c = 0; c < rd.getNumberOfCurves(); ++c) {
            const auto& curve = rd.getCurve(c);
            // Offset of this curve's first vertex in the flat arrays. The points come first, so
            // curve 0 starts at 202 and its first segment is (202, 203).
            const int base = static_cast<int>(coords[0].size());
            for (int k = 0; k < curve.getNumberOfVertices(); ++k) {
                const auto& v = curve.getVertex(k);
                coords[0].push_back(v.x), coords[1].push_back(v.y), coords[2].push_back(v.z);
                if (k > 0) lists[1].push_back(base + k - 1), lists[2].push_back(base + k);
            }
            const auto& numbers = rd.curveVertexNumbers[static_cast<std::size_t>(c)];
            lists[0].insert(lists[0].end(), numbers.begin(), numbers.end());
        }
        for (int s = 0; s < rd.getNumberOfSheets(); ++s) {
            const auto& sheet = rd.getSheet(s);
            const int base = static_cast<int>(coords[0].size());
            for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
                const auto& v = sheet.getVertex(k);
                coords[0].push_back(v.x), coords[1].push_back(v.y), coords[2].push_back(v.z);
            }
            const int* t = sheet.getTriangleArray();
            for (int i = 0; i < sheet.getNumberOfTriangles(); ++i, t += 3) {
                // Sheet corners are local and need the offset: sheet 0 starts at 202 + 7171 =
                // 7373, so its first triangle (0, 71, 72) becomes (7373, 7444, 7445).
                lists[3].push_back(base + t[0]), lists[4].push_back(base + t[1]), lists[5].push_back(base + t[2]);
                // Sheets are numbered from 1 in this list, while s counts from 0.
                lists[6].push_back(s + 1);
            }
            const auto& numbers = rd.sheetVertexNumbers[static_cast<std::size_t>(s)];
            lists[0].insert(lists[0].end(), numbers.begin(), numbers.end());
        }
        benchmark::DoNotOptimize(coords.data());
        benchmark::DoNotOptimize(lists.data());
    }
    state.counters["triangles"] = static_cast<double>(nt);
}

BENCHMARK(MLRenderData1e6_ours)->Name("MLRenderData1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MLRenderData1e6_peer)->Name("MLRenderData1e6/peer")->Unit(benchmark::kMillisecond);

}  // namespace flat

}  // namespace

// The BENCHMARK lines register during static initialization, so all are known before main runs.
int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
