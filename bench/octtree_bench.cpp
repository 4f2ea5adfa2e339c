// OctTree queries against the structures a user would otherwise pick: the radius search of
// 10^6 points against nanoflann's k-d tree, the nearest triangle and the segment contacts of a
// mesh of 10^6 triangles against CGAL's AABB tree, building that tree, rays per second, and
// the same queries from one thread and from a team through qnbase::parallelFor; the heap held
// by each index after building, and a mesher's pattern of adding, testing and replacing
// triangles.
#include "octtree.h"

#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#pragma GCC diagnostic pop
#include <nanoflann.hpp>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "parallel.h"
#include "threadcount.h"

using qnvec::DVec3;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangles = std::vector<K::Triangle_3>;
using AabbTree = CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, Triangles::const_iterator>>>;

K::Point_3 cgal(const DVec3& p) { return K::Point_3(p.x, p.y, p.z); }

// That is 16,384 queries. The fixtures hold one entry for each, and the single-query rows step
// through them modulo this count, so iteration 16,384 repeats query 0.
constexpr int kQueries = 1 << 14;

// 10^6 uniform points in the unit cube; the radius holds about 10 of them.
struct PointSet {
    // The seed is fixed, so each run searches the same points. The coordinates are complete before
    // the tree is made from them, and each point goes in under its own index in pts, which is also
    // how the queries name it.
    PointSet() {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> u(0, 1);
        for (int i = 0; i < 1'000'000; ++i) pts.push_back({u(rng), u(rng), u(rng)});
        tree = std::make_unique<OctTree>(pts, true);
        for (int i = 0; i < static_cast<int>(pts.size()); ++i) tree->addPoint(i, i);
        // A query is the index of a stored point and not a free position, so each search centre is
        // itself one of the 10^6 points. The same index may be drawn twice.
        for (int i = 0; i < kQueries; ++i) queries.push_back(static_cast<int>(rng() % pts.size()));
    }
    // nanoflann's dataset adaptor.
    std::size_t kdtree_get_point_count() const { return pts.size(); }
    // The library asks for one coordinate at a time, with d from 0 to 2, as the index is declared
    // with three dimensions.
    double kdtree_get_pt(std::size_t i, std::size_t d) const { return pts[i][static_cast<int>(d)]; }
    template <class B>
    bool kdtree_get_bbox(B&) const {
        // Returning false makes nanoflann work out the bounding box itself from the points.
        return false;
    }

    // This solves 10^6 * (4/3) * pi * r^3 = 10 for r, which gives about 0.0134. A sphere that
    // reaches over a face of the cube holds fewer points.
    const double radius = std::cbrt(10.0 / 1e6 * 3 / (4 * 3.141592653589793));
    std::vector<DVec3> pts;
    std::unique_ptr<OctTree> tree;
    std::vector<int> queries;
};

// The set is built at the first call and then shared. The library may call a benchmark function
// several times while it settles the iteration count, so building it in there would repeat the
// work each time.
const PointSet& pointSet() {
    static const PointSet s;
    return s;
}

using KdTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, PointSet>, PointSet, 3, std::size_t>;

// A torus of 1000 x 500 quadrilaterals, 10^6 triangles, with query points near its surface
// (at most half a cell off it) and segments through it.
struct TorusMesh {
    // The order of the steps matters. The grid points come first, as the triangles address them by
    // position; the query points are then appended to the same array, at indices 500,000 to
    // 516,383, where no triangle refers to them; the trees are built last, over the finished
    // arrays.
    TorusMesh() {
        const int around = 1000, tube = 500;
        const double R = 1, r = 0.35, pi = 3.141592653589793;
        for (int i = 0; i < around; ++i)
            for (int j = 0; j < tube; ++j) {
                const double a = 2 * pi * i / around, b = 2 * pi * j / tube;
                pts.push_back({(R + r * std::cos(b)) * std::cos(a), (R + r * std::cos(b)) * std::sin(a), r * std::sin(b)});
            }
        // The index runs along the tube first, then around the torus. The remainders close both
        // seams: at(1000, 0) and at(0, 500) are both point 0, so the surface has no boundary.
        auto at = [&](int i, int j) { return (i % around) * tube + (j % tube); };
        for (int i = 0; i < around; ++i)
            for (int j = 0; j < tube; ++j) {
                // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and run the same
                // way round. The first quadrilateral gives (0, 500, 501) and (0, 501, 1).
                tris.push_back(MeshTri(at(i, j), at(i + 1, j), at(i + 1, j + 1)));
                tris.push_back(MeshTri(at(i, j), at(i + 1, j + 1), at(i, j + 1)));
            }
        std::mt19937 rng(2);
        std::uniform_real_distribution<double> u(0, 1);
        for (int q = 0; q < kQueries; ++q) {
            // The distance h from the tube's centre line lies between 0.348 and 0.352, so a query
            // point is at most 0.002 from the ideal surface. The flat facets deviate from that
            // surface by only about 1e-5 more.
            const double a = 2 * pi * u(rng), b = 2 * pi * u(rng), h = r + 0.004 * (u(rng) - 0.5);
            // This is the unit normal of the tube at angles a and b. Together with centre, a point
            // on the circle the tube runs along, it turns a distance from that circle into a
            // position.
            const DVec3 dir{std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)};
            const DVec3 centre{R * std::cos(a), R * std::sin(a), 0};
            // The index is taken before the push, so it names the point added on the next line.
            queryVertex.push_back(static_cast<int>(pts.size()));
            pts.push_back(centre + dir * h);
            // The segment is 0.04 long and runs from 0.33 to 0.37 off the centre line, so it
            // starts inside the tube, ends outside and must cross the mesh.
            segA.push_back(centre + dir * (r - 0.02));
            segB.push_back(centre + dir * (r + 0.02));
            // At most 0.175 from the centre line, half the tube's radius, so a ray from here
            // starts inside the closed surface and has to meet it whichever way it goes.
            inner.push_back(centre + dir * (0.5 * r * u(rng)));
        }
        // The AABB tree's primitives are iterators into this vector, so it must be complete before
        // that tree is made and must not grow afterwards.
        for (const MeshTri& t : tris) cgalTris.emplace_back(cgal(pts[t[0]]), cgal(pts[t[1]]), cgal(pts[t[2]]));
        tree = build();
        aabb = std::make_unique<AabbTree>(cgalTris.begin(), cgalTris.end());
        aabb->build();
        aabb->accelerate_distance_queries();
        aabb->closest_point(cgal(pts[0]));  // builds the search tree of the distance queries
    }
    // Needs pts and tris filled. The constructor calls it once, and the build and heap rows call
    // it again for fresh trees over the same arrays.
    std::unique_ptr<OctTree> build() const {
        auto t = std::make_unique<OctTree>(pts, true);
        for (const MeshTri& tr : tris) t->addTriangle(tr, 0, false);
        return t;
    }

    // About a cell, and more than twice the largest distance of a query point from the surface.
    const double x = 0.005;
    std::vector<DVec3> pts;
    std::vector<MeshTri> tris;
    std::vector<int> queryVertex;
    // These run parallel to queryVertex: entry q of each belongs to query q, and inner shares the
    // angles of the segment but not its distance.
    std::vector<DVec3> segA, segB, inner;
    Triangles cgalTris;
    // Both trees are declared after the arrays they are built from, so they are destroyed before
    // them.
    std::unique_ptr<OctTree> tree;
    std::unique_ptr<AabbTree> aabb;
};

// Like pointSet, built once at the first call and shared by the torus rows, which fetch it before
// their timed loops.
const TorusMesh& torus() {
    static const TorusMesh m;
    return m;
}

// ---- one query per iteration ----

void PointNear_ours(benchmark::State& state) {
    const PointSet& s = pointSet();
    // The set lives outside the loop, so storage it has gained can serve the next query. The batch
    // rows make a new one for each query instead.
    OctTree::IdSet found;
    std::size_t i = 0, total = 0;
    for (auto _ : state) {
        s.tree->findPointNearVertex(s.queries[i++ % kQueries], s.radius, found);
        total += static_cast<std::size_t>(found.size());
    }
    // Mean hits per query. The peer reports the same counter, so the two rows can be checked for
    // doing comparable work.
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

void PointNear_peer(benchmark::State& state) {
    const PointSet& s = pointSet();
    // At most 10 points to a leaf. The index is built before the loop, so this row times searches
    // only.
    KdTree kd(3, s, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    kd.buildIndex();
    std::vector<std::pair<std::size_t, double>> found;
    // An eps of 0 asks for exact results, and false leaves the hits in the order found, so no
    // sorting is timed.
    const nanoflann::SearchParams unsorted(32, 0, false);
    std::size_t i = 0, total = 0;
    for (auto _ : state) {
        const DVec3& q = s.pts[static_cast<std::size_t>(s.queries[i++ % kQueries])];
        const double p[3] = {q.x, q.y, q.z};
        found.clear();
        // The L2 adaptor works in squared distances, so the radius is passed squared. The query
        // point is in the set at distance 0 and is counted with its neighbours.
        total += kd.radiusSearch(p, s.radius * s.radius, found, unsorted);
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

// Takes the triangles reported for reach x and returns the smallest squared distance. The search
// starts from x * x = 2.5e-5, so exactly that value comes back when nothing nearer was found; a
// point 0.002 off the surface gives about 4e-6.
double nearestOurs(const TorusMesh& m, std::size_t q, OctTree::TriangleDistanceSet& found) {
    m.tree->findTriangleNearPoint(m.queryVertex[q], m.x, found);
    double best = m.x * m.x;
    for (const auto& d : found) best = std::min(best, d.dist2);
    return best;
}

void NearestTriangle_ours(benchmark::State& state) {
    const TorusMesh& m = torus();
    OctTree::TriangleDistanceSet found;
    std::size_t i = 0;
    std::size_t missed = 0;
    // A result that has not dropped below x * x counts as a miss. The query points lie well within
    // reach, so the counter is expected to stay at 0.
    for (auto _ : state) missed += nearestOurs(m, i++ % kQueries, found) >= m.x * m.x;
    state.counters["missed"] = static_cast<double>(missed);
}

void NearestTriangle_peer(benchmark::State& state) {
    const TorusMesh& m = torus();
    std::size_t i = 0;
    for (auto _ : state) {
        const K::Point_3 p = cgal(m.pts[static_cast<std::size_t>(m.queryVertex[i++ % kQueries])]);
        // This search gets no reach, unlike ours. It returns the nearest position, from which the
        // squared distance is computed to match what nearestOurs returns.
        const K::Point_3 c = m.aabb->closest_point(p);
        benchmark::DoNotOptimize(CGAL::squared_distance(p, c));
    }
}

void SegmentContacts_ours(benchmark::State& state) {
    const TorusMesh& m = torus();
    OctTree::SegmentTriangleSet found;
    std::size_t i = 0, total = 0;
    for (auto _ : state) {
        const std::size_t q = i++ % kQueries;
        m.tree->checkIntersection(m.segA[q], m.segB[q], found);
        total += static_cast<std::size_t>(found.size());
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

void SegmentContacts_peer(benchmark::State& state) {
    const TorusMesh& m = torus();
    std::vector<AabbTree::Primitive_id> found;
    std::size_t i = 0, total = 0;
    for (auto _ : state) {
        const std::size_t q = i++ % kQueries;
        // The search appends through a back inserter, so without this the hits of earlier queries
        // would be counted again.
        found.clear();
        m.aabb->all_intersected_primitives(K::Segment_3(cgal(m.segA[q]), cgal(m.segB[q])), std::back_inserter(found));
        total += found.size();
    }
    state.counters["found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}

// Our full contact search against the peer's yes-or-no test.
void SegmentAny_ours(benchmark::State& state) { SegmentContacts_ours(state); }

void SegmentAny_peer(benchmark::State& state) {
    const TorusMesh& m = torus();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t q = i++ % kQueries;
        // Stops at the first triangle hit and collects nothing.
        benchmark::DoNotOptimize(m.aabb->do_intersect(K::Segment_3(cgal(m.segA[q]), cgal(m.segB[q]))));
    }
}

void Shoot(benchmark::State& state) {
    const TorusMesh& m = torus();
    std::vector<OctTree::ShootHit> hits;
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(m.tree->shoot(m.inner[i++ % kQueries], hits));
    // One ray per iteration, so the items per second are rays per second.
    state.SetItemsProcessed(state.iterations());
}

void Build_ours(benchmark::State& state) {
    const TorusMesh& m = torus();
    // The tree is a temporary, so releasing it is part of the time, as it is for the peer, whose
    // tree ends with the loop body.
    for (auto _ : state) benchmark::DoNotOptimize(m.build());
}

void Build_peer(benchmark::State& state) {
    const TorusMesh& m = torus();
    for (auto _ : state) {
        AabbTree t(m.cgalTris.begin(), m.cgalTris.end());
        // CGAL would otherwise put off the building until the first query.
        t.build();
        t.accelerate_distance_queries();
        benchmark::DoNotOptimize(t.size());
    }
}

// ---- heap held after building ----

// The heap in use (glibc's arenas and mapped blocks). ITBB_LEVEL must be unset so that the
// tree's vectors come from the ordinary heap too.
std::size_t heapInUse() {
    // mallinfo2 counts in size_t, where the fields of the older mallinfo are int and wrap on large
    // heaps.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

template <class Build>
void heapRow(benchmark::State& state, const char* per, double count, Build&& build) {
    // Being set is enough, even to an empty value. The row then reports an error in place of a
    // figure that would leave storage out.
    if (std::getenv("ITBB_LEVEL")) {
        state.SkipWithError("ITBB_LEVEL set: the tree's storage would not come from the ordinary heap");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        // The built object has to be returned and kept alive until the second reading. Working
        // storage that build has freed by then does not count, so the difference is what the
        // finished index holds; 64,000,000 bytes for 10^6 points would show as 64 MB and 64 bytes
        // per point.
        auto held = build();
        bytes = heapInUse() - before;
        benchmark::DoNotOptimize(held);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters[per] = static_cast<double>(bytes) / count;
}

void HeapPoints_octree(benchmark::State& state) {
    const PointSet& s = pointSet();
    // The fixture was made on the line above, so its own arrays and trees are already in the first
    // reading and drop out of the difference.
    heapRow(state, "bytes_per_point", static_cast<double>(s.pts.size()), [&] {
        auto t = std::make_unique<OctTree>(s.pts, true);
        for (int i = 0; i < static_cast<int>(s.pts.size()); ++i) t->addPoint(i, i);
        return t;
    });
}

void HeapPoints_nanoflann(benchmark::State& state) {
    const PointSet& s = pointSet();
    heapRow(state, "bytes_per_point", static_cast<double>(s.pts.size()), [&] {
        auto kd = std::make_unique<KdTree>(3, s, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        kd->buildIndex();
        return kd;
    });
}

// Ours with its normalised vertex copy; the peer's primitives refer to the triangle array,
// which is not counted, as the caller's real coordinates are not counted for ours.
void HeapTorus_octree(benchmark::State& state) {
    const TorusMesh& m = torus();
    heapRow(state, "bytes_per_triangle", static_cast<double>(m.tris.size()), [&] { return m.build(); });
}

void HeapTorus_aabb(benchmark::State& state) {
    const TorusMesh& m = torus();
    heapRow(state, "bytes_per_triangle", static_cast<double>(m.tris.size()), [&] {
        auto t = std::make_unique<AabbTree>(m.cgalTris.begin(), m.cgalTris.end());
        t->build();
        t->accelerate_distance_queries();
        // One distance query puts its search tree in place before the heap is read, as in
        // TorusMesh.
        t->closest_point(cgal(m.pts[0]));
        return t;
    });
}

// ---- a mesher's pattern ----

// A torus of 400 x 250 quadrilaterals (200,000 triangles): each triangle added and then tested
// against the stored ones, every hundredth removed and added again.
void MesherPattern(benchmark::State& state) {
    const int around = 400, tube = 250;
    const double R = 1, r = 0.35, pi = 3.141592653589793;
    std::vector<DVec3> pts;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const double a = 2 * pi * i / around, b = 2 * pi * j / tube;
            pts.push_back({(R + r * std::cos(b)) * std::cos(a), (R + r * std::cos(b)) * std::sin(a), r * std::sin(b)});
        }
    // The same numbering and split as in TorusMesh, with 250 points to a ring: at(400, 0) is point
    // 0 again.
    auto at = [&](int i, int j) { return (i % around) * tube + (j % tube); };
    std::vector<MeshTri> tris;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            tris.push_back(MeshTri(at(i, j), at(i + 1, j), at(i + 1, j + 1)));
            tris.push_back(MeshTri(at(i, j), at(i + 1, j + 1), at(i, j + 1)));
        }
    std::size_t contacts = 0;
    for (auto _ : state) {
        // Each iteration starts from an empty tree, whose construction and release are timed with
        // the rest.
        OctTree tree(pts, true);
        OctTree::TriangleTriangleSet found;
        for (std::size_t k = 0; k < tris.size(); ++k) {
            // The triangle goes in before it is tested, so the tree already holds k + 1 triangles
            // when triangle k is checked.
            int id = tree.addTriangle(tris[k], 0, false);
            tree.checkIntersection(tris[k], found);
            contacts += static_cast<std::size_t>(found.size());
            // True for k = 99, 199 and so on up to 199,999, which makes 2,000 replacements in a
            // pass. The removal goes by the id that addTriangle returned, and the triangle count
            // is the same afterwards.
            if (k % 100 == 99) {
                tree.removeTriangle(id);
                id = tree.addTriangle(tris[k], 0, false);
            }
        }
        benchmark::DoNotOptimize(tree.getNumTri());
    }
    state.counters["contacts"] = static_cast<double>(contacts) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tris.size()));
}

// ---- batches from one thread and from a team ----

// Runs the batch of kQueries queries through parallelFor: on the calling thread (team 0) or
// on the whole team (team 1).
template <class Query>
void batch(benchmark::State& state, Query&& query) {
    // With team 1 the query runs on several threads at once, so it may only read the shared
    // fixture and must keep its results in variables of its own.
    const bool team = state.range(0) != 0;
    for (auto _ : state)
        qnbase::parallelFor(kQueries, team ? 1 << 20 : 1, [&](uint64_t b, uint64_t e) {
            // Each call handles the half-open block from b to e.
            for (uint64_t q = b; q < e; ++q) query(static_cast<std::size_t>(q));
        });
    state.SetItemsProcessed(state.iterations() * kQueries);
    // For a team this is the number AVAILABLETHREADS() gives, not a count of the threads that took
    // part.
    state.counters["threads"] = team ? AVAILABLETHREADS() : 1;
}

void PointNearBatch(benchmark::State& state) {
    const PointSet& s = pointSet();
    batch(state, [&](std::size_t q) {
        // Local to the query, because a shared set would be written by several threads at once.
        // Its construction is therefore part of the time, unlike in PointNear_ours.
        OctTree::IdSet found;
        s.tree->findPointNearVertex(s.queries[q], s.radius, found);
        benchmark::DoNotOptimize(found.size());
    });
}

void NearestTriangleBatch(benchmark::State& state) {
    const TorusMesh& m = torus();
    batch(state, [&](std::size_t q) {
        OctTree::TriangleDistanceSet found;
        benchmark::DoNotOptimize(nearestOurs(m, q, found));
    });
}

void SegmentBatch(benchmark::State& state) {
    const TorusMesh& m = torus();
    batch(state, [&](std::size_t q) {
        OctTree::SegmentTriangleSet found;
        benchmark::DoNotOptimize(m.tree->checkIntersection(m.segA[q], m.segB[q], found));
    });
}

void ShootBatch(benchmark::State& state) {
    const TorusMesh& m = torus();
    batch(state, [&](std::size_t q) {
        std::vector<OctTree::ShootHit> hits;
        benchmark::DoNotOptimize(m.tree->shoot(m.inner[q], hits));
    });
}

}  // namespace

// The two rows of a comparison share the name before the slash and end in ours and peer.
BENCHMARK(PointNear_ours)->Name("PointNear1e6/ours");
BENCHMARK(PointNear_peer)->Name("PointNear1e6/peer");
BENCHMARK(NearestTriangle_ours)->Name("NearestTriangle1e6/ours");
BENCHMARK(NearestTriangle_peer)->Name("NearestTriangle1e6/peer");
BENCHMARK(SegmentContacts_ours)->Name("SegmentAllContacts1e6/ours");
BENCHMARK(SegmentContacts_peer)->Name("SegmentAllContacts1e6/peer");
BENCHMARK(SegmentAny_ours)->Name("SegmentDoIntersect1e6/ours");
BENCHMARK(SegmentAny_peer)->Name("SegmentDoIntersect1e6/peer");
BENCHMARK(Shoot)->Name("ShootFromPoint1e6");
// A fixed count of three builds replaces the library's own choice, which repeats a function until
// a minimum time is reached.
BENCHMARK(Build_ours)->Name("Build1e6/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Build_peer)->Name("Build1e6/peer")->Unit(benchmark::kMillisecond)->Iterations(3);
// One iteration gives one reading; with more, heapRow would report the last.
BENCHMARK(HeapPoints_octree)->Name("HeapAfterBuild/points1e6/octree")->Iterations(1);
BENCHMARK(HeapPoints_nanoflann)->Name("HeapAfterBuild/points1e6/nanoflann")->Iterations(1);
BENCHMARK(HeapTorus_octree)->Name("HeapAfterBuild/torus1e6/octree")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(HeapTorus_aabb)->Name("HeapAfterBuild/torus1e6/aabb")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MesherPattern)->Name("MesherPattern2e5")->Unit(benchmark::kMillisecond)->Iterations(1);
// Arg(0) and Arg(1) give a row on the calling thread and one on the team. Real time is used
// because the calling thread's CPU time would leave out the work of the others.
BENCHMARK(PointNearBatch)->ArgName("team")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NearestTriangleBatch)->ArgName("team")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SegmentBatch)->ArgName("team")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShootBatch)->ArgName("team")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }
