// The flat render arrays for Java of a 3-D carrier of about 10^6 triangles against the floor:
// copying the carrier's vertex, corner and vertex-number arrays into flat lists.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "renderdrawgeom.h"
#include "renderdrawgeom3dalgo.h"

namespace {

using MLRenderData1e6Floats = std::vector<std::vector<float>>;
using MLRenderData1e6Ints = std::vector<std::vector<int>>;

// 100 sheets side by side, each a grid of 71 x 71 vertices over [s, s + 1] x [0, 1] (9800
// triangles each, 980000 in all), the grid lines between them as curves and their ends as
// points; neighbouring sheets share the global vertices of their common line.
std::shared_ptr<qndatacarrier::RenderDraw3D> MLRenderData1e6Carrier() {
    // 71 vertices per direction make 70 cells, and the cell count n - 1 recurs below as the column
    // step from one sheet to the next.
    constexpr int sheets = 100, n = 71;
    auto rd = std::make_shared<qndatacarrier::RenderDraw3D>();
    rd->allocate(1, sheets, sheets + 1, 2 * (sheets + 1));
    // Gives a vertex one number for the whole strip, whichever sheet, curve or point refers to it.
    // There are 100 x 70 + 1 = 7001 columns, hence 497071 distinct numbers for 504100 sheet
    // vertices.
    const auto global = [](int column, int j) { return column * n + j; };
    rd->sheetVertexNumbers.resize(sheets);
    for (int s = 0; s < sheets; ++s) {
        auto& sheet = rd->sheet(s);
        sheet.allocate(n * n, 2 * (n - 1) * (n - 1));
        auto& numbers = rd->sheetVertexNumbers[static_cast<std::size_t>(s)];
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                sheet.setVertex(i * n + j, float(s + double(i) / (n - 1)), float(double(j) / (n - 1)), 0.0f, 0, 0, 1);
                // Must follow the order of setVertex, since a number is matched to its vertex by
                // position alone. The last column of sheet s and the first of sheet s + 1 produce
                // equal numbers.
                numbers.push_back(global(s * (n - 1) + i, j));
            }
        int t = 0;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                // A cell is cut along the diagonal from a to b + 1; in cell (0, 0) the triangles
                // are (0, 71, 72) and (0, 72, 1), both facing +z like the vertex normals.
                const int a = i * n + j, b = a + n;
                sheet.setTriangle(t++, a, b, b + 1);
                sheet.setTriangle(t++, a, b + 1, a + 1);
            }
        sheet.setValid(true);
        sheet.setComplete(true);
        sheet.setDownSolid(0);
    }
    // One more than the sheets, because the strip's two outer borders are lines too.
    rd->curveVertexNumbers.resize(sheets + 1);
    for (int c = 0; c <= sheets; ++c) {
        auto& curve = rd->curve(c);
        for (int j = 0; j < n; ++j) {
            curve.appendVertex(float(c), float(double(j) / (n - 1)), 0.0f);
            // Repeats the numbers of the sheet column at x = c, so curve and sheet vertices at one
            // place can be recognised as the same vertex.
            rd->curveVertexNumbers[static_cast<std::size_t>(c)].push_back(global(c * (n - 1), j));
        }
        curve.setValid(true);
        for (int e = 0; e < 2; ++e) {
            rd->point(2 * c + e) = {double(c), double(e), 0.0};
            // Point 2 c + e gets the number of the matching end of line c: for c = 3 and e = 1
            // this is 210 x 71 + 70 = 14980.
            rd->pointVertexNumbers.push_back(global(c * (n - 1), e * (n - 1)));
        }
    }
    return rd;
}

// The carrier is made on the first call and then shared read-only by both benchmarks, which ask
// for it before their loops start.
const qndatacarrier::RenderDraw3D& MLRenderData1e6Shared() {
    static const std::shared_ptr<qndatacarrier::RenderDraw3D> rd = MLRenderData1e6Carrier();
    return *rd;
}

// Starts each iteration from empty outer vectors, so the conversion has to size everything itself
// within the timed part. Passing the data pointers to DoNotOptimize keeps the compiler from
// dropping the results.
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
    // Counted outside the timing. Points, curves and sheets each add their own vertices to nv,
    // even where they share a global number, because the floor copies them all.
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
        MLRenderData1e6Ints lists(7);
        // The reserves are inside the loop, so the allocations are timed, but no list has to grow
        // while it is filled.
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
            // Taken before this curve's vertices are appended; afterwards it would point past
            // them. Curve 1 starts at 202 + 71 = 273.
            const int base = static_cast<int>(coords[0].size());
            for (int k = 0; k < curve.getNumberOfVertices(); ++k) {
                const auto& v = curve.getVertex(k);
                coords[0].push_back(v.x), coords[1].push_back(v.y), coords[2].push_back(v.z);
                // The first vertex only opens the curve, so 71 vertices give 70 segments, each
                // joining a vertex to the one before it.
                if (k > 0) lists[1].push_back(base + k - 1), lists[2].push_back(base + k);
            }
            const auto& numbers = rd.curveVertexNumbers[static_cast<std::size_t>(c)];
            lists[0].insert(lists[0].end(), numbers.begin(), numbers.end());
        }
        for (int s = 0; s < rd.getNumberOfSheets(); ++s) {
            const auto& sheet = rd.getSheet(s);
            // Sheets follow the points and curves: sheet 0 starts at 7373 and sheet 1 at 7373 +
            // 5041 = 12414.
            const int base = static_cast<int>(coords[0].size());
            for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
                const auto& v = sheet.getVertex(k);
                coords[0].push_back(v.x), coords[1].push_back(v.y), coords[2].push_back(v.z);
            }
            const int* t = sheet.getTriangleArray();
            for (int i = 0; i < sheet.getNumberOfTriangles(); ++i, t += 3) {
                lists[3].push_back(base + t[0]), lists[4].push_back(base + t[1]), lists[5].push_back(base + t[2]);
                lists[6].push_back(s + 1);
            }
            // Keeps list 0 parallel to the coordinates, which needs exactly one number per sheet
            // vertex.
            const auto& numbers = rd.sheetVertexNumbers[static_cast<std::size_t>(s)];
            lists[0].insert(lists[0].end(), numbers.begin(), numbers.end());
        }
        benchmark::DoNotOptimize(coords.data());
        benchmark::DoNotOptimize(lists.data());
    }
    // Taken from the sheets' own counts, whereas the other benchmark reports getMLRenderTriSize;
    // for this carrier the floor's figure is 980000.
    state.counters["triangles"] = static_cast<double>(nt);
}

}  // namespace

BENCHMARK(MLRenderData1e6_ours)->Name("MLRenderData1e6/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MLRenderData1e6_peer)->Name("MLRenderData1e6/peer")->Unit(benchmark::kMillisecond);

// The exit code is whatever the runner returns.
int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
