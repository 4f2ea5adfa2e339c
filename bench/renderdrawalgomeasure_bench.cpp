// The measures of 3-D render data against CGAL: the volume of one solid and the area of its
// sheets over a closed render of about 10^6 triangles (a cube projected onto the unit sphere,
// one grid per cube side) against PMP::volume and PMP::area on a Surface_mesh of the same
// triangles built beforehand.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "bench_ratio.h"
#include "renderdrawgeom.h"
#include "renderdrawgeom3dalgo.h"

namespace {

using VolumeArea1e6Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VolumeArea1e6Mesh = CGAL::Surface_mesh<VolumeArea1e6Kernel::Point_3>;

constexpr int kVolumeArea1e6Grid = 289;  // 6 x 2 x 289^2 = 1 002 252 triangles

// Holds both inputs together so that they come from one pass over the grid and cannot drift apart.
struct VolumeArea1e6Data {
    qndatacarrier::RenderDraw3D rd;
    VolumeArea1e6Mesh mesh;
    std::vector<int> sheets;
};

// Each cube side is one sheet with the exterior on its up side and the solid below, triangles
// facing outward; the mesh welds the sides' shared lattice points.
const VolumeArea1e6Data& volumeArea1e6Data() {
    static const VolumeArea1e6Data data = [] {
        VolumeArea1e6Data d;
        const int n = kVolumeArea1e6Grid;
        // One solid and six sheets, with no curves or points, as volume and area are asked for
        // solids and sheets only.
        d.rd.allocate(1, 6, 0, 0);
        std::map<std::array<int, 3>, VolumeArea1e6Mesh::Vertex_index> welded;
        qndatacarrier::Adjacent::List solidToSheet(1);
        for (int side = 0; side < 6; ++side) {
            const int axis = side / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
            const bool high = side % 2 == 1;
            auto& sheet = d.rd.sheet(side);
            sheet.allocate((n + 1) * (n + 1), 2 * n * n);
            std::vector<VolumeArea1e6Mesh::Vertex_index> ids;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    std::array<int, 3> lattice;
                    // The fixed coordinate is 0 or n and the other two run over the full range, so
                    // border points of adjoining sides get equal keys in the map.
                    lattice[axis] = high ? n : 0;
                    lattice[u] = i;
                    lattice[v] = j;
                    double p[3];
                    for (int k = 0; k < 3; ++k) p[k] = 2.0 * lattice[k] / n - 1.0;
                    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                    // The mesh point is built from these floats, not from the doubles, so rounding
                    // affects both measures alike.
                    const float x = float(p[0] / len), y = float(p[1] / len), z = float(p[2] / len);
                    sheet.setVertex(j * (n + 1) + i, x, y, z, x, y, z);
                    auto [it, added] = welded.emplace(lattice, VolumeArea1e6Mesh::Vertex_index());
                    if (added) it->second = d.mesh.add_vertex(VolumeArea1e6Kernel::Point_3(x, y, z));
                    // Appended for reused vertices too; otherwise the positions would no longer
                    // match the sheet's vertex numbers used by the faces below.
                    ids.push_back(it->second);
                }
            // (u, v, axis) is right-handed: counter-clockwise in (u, v) faces +axis.
            int t = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, e = a + n + 1;
                    const int quad[2][3] = {{a, b, c}, {a, c, e}};
                    for (const auto& q : quad) {
                        // On a high side (a, b, c) stays as it is; on a low side it becomes (a, c,
                        // b), which turns the face from +axis to -axis. The volume takes its sign
                        // from this order.
                        const int q1 = high ? q[1] : q[2], q2 = high ? q[2] : q[1];
                        sheet.setTriangle(t++, q[0], q1, q2);
                        d.mesh.add_face(ids[q[0]], ids[q1], ids[q2]);
                    }
                }
            sheet.setBoundingBox(qndatacarrier::BoundingBox3D(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
            // -1 stands for the exterior and 0 for the only solid.
            sheet.setUpSolid(-1);
            sheet.setDownSolid(0);
            sheet.setValid(true);
            sheet.setComplete(true);
            // Records the same relation from the solid's side, for all six sheets; the list is
            // handed to the carrier after the loop.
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

// The solid is picked by dimension 3 and index 0. The measure is taken again after the loop for
// the counter, so reporting it costs no measured time.
void Volume1e6Ours(benchmark::State& state) {
    const auto& d = volumeArea1e6Data();
    for (auto _ : state) {
        bool valid;
        benchmark::DoNotOptimize(RenderDrawGeom3DAlgo::getMeasure(d.rd, 3, {0}, valid));
    }
    bool valid;
    state.counters["volume"] = RenderDrawGeom3DAlgo::getMeasure(d.rd, 3, {0}, valid);
}

// Works on the welded mesh, where shared vertices make the surface closed. Its counter should
// agree with the other side's up to rounding, a little below 4.18879.
void Volume1e6Peer(benchmark::State& state) {
    const auto& d = volumeArea1e6Data();
    for (auto _ : state) benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::volume(d.mesh));
    state.counters["volume"] = CGAL::to_double(CGAL::Polygon_mesh_processing::volume(d.mesh));
}

// Measures the six sheets in one call, the whole sphere, so that it covers the same triangles as
// the mesh.
void Area1e6Ours(benchmark::State& state) {
    const auto& d = volumeArea1e6Data();
    for (auto _ : state) {
        bool valid;
        benchmark::DoNotOptimize(RenderDrawGeom3DAlgo::getMeasure(d.rd, 2, d.sheets, valid));
    }
    bool valid;
    state.counters["area"] = RenderDrawGeom3DAlgo::getMeasure(d.rd, 2, d.sheets, valid);
}

// Area does not depend on the faces' orientation, unlike the volume. The sum over the inscribed
// triangles stays a little below 12.566.
void Area1e6Peer(benchmark::State& state) {
    const auto& d = volumeArea1e6Data();
    for (auto _ : state) benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::area(d.mesh));
    state.counters["area"] = CGAL::to_double(CGAL::Polygon_mesh_processing::area(d.mesh));
}

// Each measure is registered under one prefix with the endings ours and peer, and times are shown
// in milliseconds.
BENCHMARK(Volume1e6Ours)->Name("Volume1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Volume1e6Peer)->Name("Volume1e6/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(Area1e6Ours)->Name("Area1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Area1e6Peer)->Name("Area1e6/peer")->Unit(benchmark::kMillisecond);

}  // namespace

// Registration has already happened through static objects by the time the runner gets the command
// line.
int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
