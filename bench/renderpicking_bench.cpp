// The picking primitives against CGAL with Exact_predicates_inexact_constructions_kernel: the
// triangle-box and segment-box contact over 10^6 random pairs against do_intersect, the closest
// point and the line hits on a sheet of 10^6 triangles against building an AABB_tree and asking
// it once (the tree's query alone is reported too, for the break-even number of queries), and
// the sector tests per segment and per triangle.
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <cmath>
#include <list>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "renderpicking.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using qndatacarrier::Curve3D;
using qndatacarrier::Sheet3D;
using qndatacarrier::Vertex3D;
using namespace renderpicking;

// The sector benchmarks do not use the boxes, so for them this is also the number of items per
// round.
constexpr int kItems = 100000;  // entities; each meets 10 boxes: 10^6 pairs
constexpr int kBoxes = 10;

// Uniform in the cube from -r to r. Braced initialisers are evaluated left to right, so x, y and z
// take their draws in a fixed order and the same seed gives the same set.
Vertex3D randomPoint(std::mt19937& gen, double r) {
    std::uniform_real_distribution<double> c(-r, r);
    return {float(c(gen)), float(c(gen)), float(c(gen))};
}

// The same random input in the types of both libraries, as parallel vectors. Index i in sheets and
// triangles is one triangle, index i in curves and segments is the first edge of that triangle,
// and boxes match cuboids. The loops compare like with like only as long as these stay in step.
struct PairSet {
    std::vector<Sheet3D> sheets;
    std::vector<Curve3D> curves;
    std::vector<K::Triangle_3> triangles;
    std::vector<K::Segment_3> segments;
    std::vector<Box3> boxes;
    std::vector<K::Iso_cuboid_3> cuboids;
};

// Widening float to double is exact, so CGAL sees the very coordinates the sheets and curves hold.
K::Point_3 kp(const Vertex3D& v) { return K::Point_3(v.x, v.y, v.z); }

const PairSet& pairs() {
    // Built on the first call, which the benchmarks make ahead of their loops, and then shared
    // unchanged.
    static const PairSet set = [] {
        PairSet s;
        std::mt19937 gen(3);
        // Centres lie within 1 of the origin on each axis and half sizes run from 0.05 to 0.5, so
        // a box reaches out to 1.5 at most.
        std::uniform_real_distribution<double> c(-1, 1), h(0.05, 0.5);
        for (int b = 0; b < kBoxes; ++b) {
            const double x = c(gen), y = c(gen), z = c(gen), hx = h(gen), hy = h(gen), hz = h(gen);
            // Box3 takes low and high axis by axis, while the cuboid takes its two opposite
            // corners; mixing up the two orders would give different boxes to the two sides.
            s.boxes.push_back({x - hx, x + hx, y - hy, y + hy, z - hz, z + hz});
            s.cuboids.emplace_back(K::Point_3(x - hx, y - hy, z - hz), K::Point_3(x + hx, y + hy, z + hz));
        }
        for (int i = 0; i < kItems; ++i) {
            // A base within 1.2 plus offsets within 0.3 keeps the corners within 1.5, the same
            // reach as the boxes. The triangles are small against that space, so the set holds
            // both hits and misses.
            const Vertex3D base = randomPoint(gen, 1.2);
            Vertex3D p[3];
            // Starting from the infinities lets the first corner set both bounds without a special
            // case.
            float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
            for (auto& v : p) {
                const Vertex3D d = randomPoint(gen, 0.3);
                v = {base.x + d.x, base.y + d.y, base.z + d.z};
                const float q[3] = {v.x, v.y, v.z};
                for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], q[k]), hi[k] = std::max(hi[k], q[k]);
            }
            // The bounds of the three corners, ordered low and high per axis. The entity does not
            // get them from setVertex here; they are handed over by setBoundingBox below.
            const qndatacarrier::BoundingBox3D box(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
            Sheet3D sh;
            // Room for three vertices and one triangle, made before either is set.
            sh.allocate(3, 1);
            for (int k = 0; k < 3; ++k) sh.setVertex(k, p[k].x, p[k].y, p[k].z, 0, 0, 1);
            sh.setTriangle(0, 0, 1, 2);
            sh.setBoundingBox(box);
            sh.setValid(true);
            s.sheets.push_back(std::move(sh));
            s.triangles.emplace_back(kp(p[0]), kp(p[1]), kp(p[2]));
            Curve3D cu;
            cu.appendVertex(p[0].x, p[0].y, p[0].z);
            cu.appendVertex(p[1].x, p[1].y, p[1].z);
            // The curve gets the bounds of its own two ends. The triangle's box would also contain
            // them, but would be looser than the segment needs.
            const float a[3] = {p[0].x, p[0].y, p[0].z}, b[3] = {p[1].x, p[1].y, p[1].z};
            cu.setBoundingBox(qndatacarrier::BoundingBox3D(std::min(a[0], b[0]), std::max(a[0], b[0]),
                                                           std::min(a[1], b[1]), std::max(a[1], b[1]),
                                                           std::min(a[2], b[2]), std::max(a[2], b[2])));
            cu.setValid(true);
            s.curves.push_back(std::move(cu));
            s.segments.emplace_back(kp(p[0]), kp(p[1]));
        }
        return s;
    }();
    return set;
}

void TriangleBox_ours(benchmark::State& state) {
    const PairSet& s = pairs();
    for (auto _ : state) {
        int n = 0;
        // Boxes outside and entities inside, as in the peer, so both walk their data in the same
        // order. The hits are summed into n and n is kept alive, otherwise the compiler could drop
        // the tests.
        for (const Box3& b : s.boxes)
            for (const Sheet3D& sh : s.sheets) n += sheet3DTouchesBox(sh, b);
        benchmark::DoNotOptimize(n);
    }
}
void TriangleBox_peer(benchmark::State& state) {
    const PairSet& s = pairs();
    for (auto _ : state) {
        int n = 0;
        for (const K::Iso_cuboid_3& b : s.cuboids)
            for (const K::Triangle_3& t : s.triangles) n += CGAL::do_intersect(t, b);
        benchmark::DoNotOptimize(n);
    }
}
void SegmentBox_ours(benchmark::State& state) {
    const PairSet& s = pairs();
    for (auto _ : state) {
        int n = 0;
        // The same boxes as in the triangle test, now against the first edges, so the two results
        // can be read side by side.
        for (const Box3& b : s.boxes)
            for (const Curve3D& c : s.curves) n += curve3DTouchesBox(c, b);
        benchmark::DoNotOptimize(n);
    }
}
void SegmentBox_peer(benchmark::State& state) {
    const PairSet& s = pairs();
    for (auto _ : state) {
        int n = 0;
        for (const K::Iso_cuboid_3& b : s.cuboids)
            for (const K::Segment_3& t : s.segments) n += CGAL::do_intersect(t, b);
        benchmark::DoNotOptimize(n);
    }
}

// A wavy 1000 x 500 grid: 10^6 triangles.
struct BigSheet {
    // The grid once as a sheet and once as CGAL triangles, in the same order, so triangle t means
    // the same in both.
    Sheet3D sheet;
    std::vector<K::Triangle_3> triangles;
};

const BigSheet& bigSheet() {
    static const BigSheet big = [] {
        BigSheet b;
        // 1001 by 501 vertices, 501501 in all, bound 1000 by 500 cells; two triangles to a cell
        // make the 1000000 that allocate reserves.
        const int nx = 1001, ny = 501;
        b.sheet.allocate(nx * ny, 2 * (nx - 1) * (ny - 1));
        std::vector<Vertex3D> v(static_cast<size_t>(nx) * ny);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // A step of 0.01 lets x run from 0 to 10 and y from 0 to 5, with z within 0.1 of
                // zero.
                const float x = i * 0.01f, y = j * 0.01f, z = 0.1f * std::sin(x * 3.f) * std::cos(y * 2.f);
                v[size_t(j) * nx + i] = {x, y, z};
                b.sheet.setVertex(j * nx + i, x, y, z, 0, 0, 1);
            }
        int t = 0;
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i) {
                // The corners of one cell, with rows nx apart. For i = j = 0 they are a = 0, c =
                // 1, d = 1001 and e = 1002, giving the triangles (0, 1, 1002) and (0, 1002, 1001).
                // They share the diagonal a-e and turn the same way.
                const int a = j * nx + i, c = a + 1, d = a + nx, e = d + 1;
                b.sheet.setTriangle(t++, a, c, e);
                b.sheet.setTriangle(t++, a, e, d);
                b.triangles.emplace_back(kp(v[a]), kp(v[c]), kp(v[e]));
                b.triangles.emplace_back(kp(v[a]), kp(v[e]), kp(v[d]));
            }
        // Written by hand from the ranges above; a change of the grid size, the step or the wave
        // height has to be carried over here.
        b.sheet.setBoundingBox(qndatacarrier::BoundingBox3D(0.f, 10.f, 0.f, 5.f, -0.1f, 0.1f));
        b.sheet.setValid(true);
        b.sheet.setComplete(true);
        return b;
    }();
    return big;
}

using Primitive = CGAL::AABB_triangle_primitive<K, std::vector<K::Triangle_3>::const_iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;
// Above the middle part of the sheet: the surface stays within 0.1 of zero, so the closest point
// is at least 0.7 away.
const Point3 kQuery{3.3, 2.7, 0.8};

void ClosestPoint_ours(benchmark::State& state) {
    const BigSheet& b = bigSheet();
    for (auto _ : state) {
        Point3 c{};
        // Starts at infinity in each round, so no round begins with the distance an earlier one
        // found.
        double best = INFINITY;
        benchmark::DoNotOptimize(findClosestPointOnSheet(b.sheet, kQuery, c, best, -1));
        benchmark::DoNotOptimize(c);
    }
}
void ClosestPoint_peer(benchmark::State& state) {
    const BigSheet& b = bigSheet();
    for (auto _ : state) {
        // Built anew in each round, since the comparison is for a single question asked of fresh
        // data. The tree refers to the triangles by iterator, so the vector must outlive it.
        Tree tree(b.triangles.begin(), b.triangles.end());
        // Requests the extra search structure that supplies good starting points for closest-point
        // queries; its cost belongs to the build and is timed with it.
        tree.accelerate_distance_queries();
        benchmark::DoNotOptimize(tree.closest_point(K::Point_3(kQuery[0], kQuery[1], kQuery[2])));
    }
}
// The built tree's query alone: with the build above it gives the number of queries after
// which the tree wins.
void ClosestPointTreeQueryOnly(benchmark::State& state) {
    const BigSheet& b = bigSheet();
    Tree tree(b.triangles.begin(), b.triangles.end());
    tree.accelerate_distance_queries();
    // The tree and its search structure are built lazily by the first query.
    benchmark::DoNotOptimize(tree.closest_point(K::Point_3(0, 0, 0)));
    for (auto _ : state) benchmark::DoNotOptimize(tree.closest_point(K::Point_3(kQuery[0], kQuery[1], kQuery[2])));
}

void LineHits_ours(benchmark::State& state) {
    const BigSheet& b = bigSheet();
    for (auto _ : state) {
        std::vector<std::pair<double, int>> hits;
        std::vector<double> normals;
        // The line is given by two of its points. It passes z = 0 halfway, at (2.45, 2.2), well
        // inside the sheet, so there is something to hit.
        findLineIntersectionsOnSheet(b.sheet, {2.2, 1.3, -1}, {2.7, 3.1, 1}, hits, normals);
        benchmark::DoNotOptimize(hits.data());
    }
}
void LineHits_peer(benchmark::State& state) {
    const BigSheet& b = bigSheet();
    for (auto _ : state) {
        // No accelerate_distance_queries here: intersections do not use that structure, and
        // building it would burden the peer for nothing.
        Tree tree(b.triangles.begin(), b.triangles.end());
        std::list<Tree::Intersection_and_primitive_id<K::Line_3>::Type> out;
        tree.all_intersections(K::Line_3(K::Point_3(2.2, 1.3, -1), K::Point_3(2.7, 3.1, 1)), std::back_inserter(out));
        benchmark::DoNotOptimize(out.size());
    }
}

// The sector tests: ns per segment and per triangle (items processed per second).
const CylindricalSector& sector() {
    // Constructed on first use and then returned by reference, so both sector benchmarks test
    // against the same object.
    static const CylindricalSector s({0.1, -0.2, 0.05}, {0.2, 0.3, 1}, {1, 0, 0}, 1.1, 0.4, 0.8, -0.7, 0.4, 3.9);
    return s;
}
void SectorSegment(benchmark::State& state) {
    const PairSet& s = pairs();
    for (auto _ : state) {
        int n = 0;
        // The curves were built with exactly two vertices, so 0 and 1 are the whole segment.
        for (const Curve3D& c : s.curves) n += segmentIntersectsSector(sector(), c.getVertex(0), c.getVertex(1));
        benchmark::DoNotOptimize(n);
    }
    // Makes the report show items per second; its inverse is the cost of one test, for instance
    // 1e7 items per second means 100 ns.
    state.SetItemsProcessed(state.iterations() * kItems);
}
void SectorTriangle(benchmark::State& state) {
    const PairSet& s = pairs();
    for (auto _ : state) {
        int n = 0;
        for (const Sheet3D& sh : s.sheets) {
            // Takes the bare position out of the sheet's vertex, the type the sector test is
            // given. The single triangle was set with corners 0, 1 and 2, so the index array need
            // not be read.
            const auto p = [&](int k) { const auto& v = sh.getVertex(k); return Vertex3D{v.x, v.y, v.z}; };
            n += triangleIntersectsSector(sector(), p(0), p(1), p(2));
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

}  // namespace

// One round covers 10^6 pairs, so a reading of 1 ms stands for 1 ns per pair.
BENCHMARK(TriangleBox_ours)->Name("TriangleBox/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TriangleBox_peer)->Name("TriangleBox/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(SegmentBox_ours)->Name("SegmentBox/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SegmentBox_peer)->Name("SegmentBox/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(ClosestPoint_ours)->Name("ClosestPoint/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ClosestPoint_peer)->Name("ClosestPoint/peer")->Unit(benchmark::kMillisecond);
// In microseconds, unlike its neighbours, so convert before comparing. The break-even number is
// the build time divided by the gap between our time and the tree's query: a build of 500 ms, 5 ms
// for ours and a negligible query would give about 100 queries.
BENCHMARK(ClosestPointTreeQueryOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(LineHits_ours)->Name("LineHits/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LineHits_peer)->Name("LineHits/peer")->Unit(benchmark::kMillisecond);
// The sector tests have no CGAL counterpart here and are reported as absolute times.
BENCHMARK(SectorSegment)->Unit(benchmark::kMillisecond);
BENCHMARK(SectorTriangle)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
