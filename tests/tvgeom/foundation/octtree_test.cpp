// Tests of the octree's structure, its distance functions, its intersection predicates and its
// queries, from one thread, from OpenMP teams and from POSIX threads.
#include "octtree.h"

#include <gtest/gtest.h>
#include <omp.h>

// CGAL's converters trip g++'s maybe-uninitialized analysis under the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/intersections.h>
#pragma GCC diagnostic pop
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>

#include "exception.h"
#include "freshprocess.h"
#include "parallel.h"
#include "threadcount.h"

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

// Opens the protected members to the tests.
class Probe : public OctTree {
public:
    using OctTree::OctTree;
    using OctTree::aspect;
    using OctTree::points;
    using OctTree::segments;
    using OctTree::setRealCoordinates;
    using OctTree::transform;
    using OctTree::transformUniInv;
    using OctTree::freeTriangles;
    using OctTree::inHalfPlane;
    using OctTree::localSegment;
    using OctTree::pointInTet;
    using OctTree::pointSegmentDistance2;
    using OctTree::findTriIx;
    using OctTree::numOctants;
    using OctTree::octant;
    using OctTree::octantChild;
    using OctTree::octantPoints;
    using OctTree::octantTriangles;
    using OctTree::segment2DIntersect;
    using OctTree::segmentSegmentDistance2;
    using OctTree::segmentTriangleIntersection;
    using OctTree::sharedVertexTouches;
    using OctTree::sx;
    using OctTree::sy;
    using OctTree::sz;
    using OctTree::triangleIntersection;
    using OctTree::triangles;
    using OctTree::vertices;
    using Triangle = OctTree::Triangle;
};

// The unit cube as the normalising box, so normalised coordinates are 2x - 1.
Probe unitTree(const std::vector<DVec3>& pts, bool touches = true) {
    return Probe(0, 1, 0, 1, 0, 1, 0, pts, touches);
}

int depthOfLeafHolding(const Probe& t, int i, int depth) {
    if (t.octant(i).isLeaf()) return t.octantPoints(i).size() > 0 ? depth : -1;
    int best = -1;
    for (int k = 0; k < 8; ++k) best = std::max(best, depthOfLeafHolding(t, t.octantChild(i, k), depth + 1));
    return best;
}

}  // namespace

TEST(TvBoolVectorSparse, MarksClearAndGrowByBlocks) {
    qnvec::TvBoolVectorSparse<2048> m;
    EXPECT_EQ(m.shift(), 11);
    EXPECT_EQ(m.mask(), 2047);
    EXPECT_EQ(m.covered(), 0u);
    m.clear(5000);
    EXPECT_EQ(m.numBlocks(), 3u);
    EXPECT_FALSE(m.test(4097));
    m.mark(4097);
    m.mark(0);
    EXPECT_TRUE(m.test(4097));
    EXPECT_TRUE(m.test(0));
    EXPECT_FALSE(m.test(4096));
    EXPECT_FALSE(m.test(2048));
    m.clear(100);  // blocks never shrink; every block is clear again
    EXPECT_EQ(m.numBlocks(), 3u);
    EXPECT_FALSE(m.test(4097));
    EXPECT_FALSE(m.test(0));
    m.mark(1);
    EXPECT_TRUE(m.test(1));
    EXPECT_FALSE(m.test(0));  // stale bits were cleared on the first new mark
}

TEST(OctTreeStructure, NormalisationOfFlatAndDegenerateSets) {
    // Flat in z with dx = dy: z gets extent 2/50 widened upwards, aspect 50.
    std::vector<DVec3> flat = {{0, 0, 3}, {2, 2, 3}, {1, 0.5, 3}};
    Probe t(flat, true);
    EXPECT_DOUBLE_EQ(t.sx, 1.0);
    EXPECT_DOUBLE_EQ(t.sz, 2.0 / (2.0 / 50));
    EXPECT_DOUBLE_EQ(t.aspect, 50.0);
    EXPECT_DOUBLE_EQ(t.vertices[0].z, -1.0);  // the common z is the lower bound
    EXPECT_DOUBLE_EQ(t.vertices[1].x, 1.0);
    // One point, coincident points and no point give finite coordinates (extent 1 per axis).
    for (const auto& pts : {std::vector<DVec3>{{5, 6, 7}}, std::vector<DVec3>{{1, 1, 1}, {1, 1, 1}},
                            std::vector<DVec3>{}}) {
        SCOPED_TRACE(pts.size());
        Probe d(pts, true);
        EXPECT_DOUBLE_EQ(d.sx, 2.0);
        EXPECT_DOUBLE_EQ(d.aspect, 1.0);
        for (const DVec3& v : d.vertices) EXPECT_DOUBLE_EQ(v.x, -1.0);
    }
}

TEST(OctTreeStructure, SplitsAtThe32ndPointAndLeavesAtDepth11Grow) {
    std::vector<DVec3> pts;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 32; ++i) pts.push_back({u(rng), u(rng), u(rng)});
    Probe t = unitTree(pts);
    for (int i = 0; i < 31; ++i) t.addPoint(i, i);
    EXPECT_TRUE(t.octant(0).isLeaf());
    t.addPoint(31, 31);
    ASSERT_FALSE(t.octant(0).isLeaf());
    EXPECT_EQ(t.numOctants(), 9);
    EXPECT_EQ(t.octant(t.octantChild(0, 7)).center.x, 0.5);
    EXPECT_DOUBLE_EQ(t.octant(t.octantChild(0, 0)).radius2, (3 + 1e-8) / 4 + 1e-8);
    EXPECT_EQ(t.octantPoints(0).size(), 0u);

    // 100 points at one place: the leaves holding them stop at depth 11 and keep them all.
    std::vector<DVec3> same(100, DVec3{0.3, 0.3, 0.3});
    same.push_back({0, 0, 0});
    same.push_back({1, 1, 1});
    Probe deep = unitTree(same);
    deep.setRealCoordinates(same);
    for (int i = 0; i < 100; ++i) deep.addPoint(i, i);
    EXPECT_EQ(depthOfLeafHolding(deep, 0, 0), 11);
    OctTree::IdSet found;
    deep.findPointNearVertex(0, 1e-3, found);
    ASSERT_EQ(found.size(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(found[i], i);
}

TEST(OctTreeStructure, RemovedSlotsAreReusedLastInFirstOut) {
    std::vector<DVec3> pts = {{0.1, 0.1, 0.5}, {0.9, 0.1, 0.5}, {0.5, 0.9, 0.5}};
    Probe t = unitTree(pts);
    for (int i = 0; i < 12; ++i) t.addTriangle(MeshTri(0, 1, 2), i, i % 2 == 0);
    EXPECT_EQ(t.triangles[2].flags, 2);
    t.removeTriangle(4);
    t.removeTriangle(9);
    t.removeTriangle(9);  // a second removal of one slot changes nothing
    EXPECT_EQ(t.freeTriangles.size(), 2u);
    EXPECT_EQ(t.getNumTri(), 12);
    EXPECT_EQ(t.addTriangle(MeshTri(0, 1, 2), 50, false), 9);
    EXPECT_EQ(t.addTriangle(MeshTri(0, 1, 2), 51, false), 4);
    EXPECT_EQ(t.addTriangle(MeshTri(0, 1, 2), 52, false), 12);
    EXPECT_EQ(t.getData(4), 51);
}

TEST(OctTreeStructure, RemovingTheLastTriangleCollapsesTheSubtree) {
    std::vector<DVec3> pts = {{0.1, 0.1, 0.1}, {0.15, 0.1, 0.1}, {0.1, 0.15, 0.1}, {0.9, 0.9, 0.9},
                              {0.95, 0.9, 0.9}, {0.9, 0.95, 0.9}};
    Probe t = unitTree(pts);
    for (int i = 0; i < 32; ++i) t.addTriangle(MeshTri(0, 1, 2), i, false);
    ASSERT_FALSE(t.octant(0).isLeaf());
    int octants = 0, empty = 0;
    t.calculate(octants, empty);
    EXPECT_GT(octants, 9);
    std::vector<int> path;
    EXPECT_TRUE(t.findTriIx(5, path));
    EXPECT_EQ(path.back(), 0);
    for (int i = 0; i < 32; ++i) t.removeTriangle(i);
    EXPECT_TRUE(t.octant(0).isLeaf());
    t.calculate(octants, empty);
    EXPECT_EQ(octants, 1);
    EXPECT_EQ(empty, 1);
}

// Each octant's view, made from its index through its parents, is what the split of its
// parent gave it, also where a split reuses a block that a removal freed under another parent
// at another depth.
TEST(OctTreeStructure, OctantViewsFollowTheirParentsAfterBlocksAreReused) {
    std::vector<DVec3> pts = {{0.1, 0.1, 0.1}, {0.15, 0.1, 0.1}, {0.1, 0.15, 0.1}};
    for (int i = 0; i < 32; ++i) pts.push_back({0.9 + 0.001 * i, 0.9, 0.9});
    Probe t = unitTree(pts);
    for (int i = 0; i < 32; ++i) t.addTriangle(MeshTri(0, 1, 2), i, false);
    const int grown = t.numOctants();
    ASSERT_GT(grown, 17);
    for (int i = 0; i < 32; ++i) t.removeTriangle(i);
    ASSERT_TRUE(t.octant(0).isLeaf());
    for (int i = 0; i < 32; ++i) t.addPoint(3 + i, i);
    EXPECT_LE(t.numOctants(), grown);
    int inner = 0;
    std::function<void(int)> check = [&](int i) {
        const OctTree::SubOct o = t.octant(i);
        if (o.isLeaf()) return;
        ++inner;
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(testing::Message() << "octant " << i << " child " << k);
            const OctTree::SubOct c = t.octant(t.octantChild(i, k));
            const DVec3 centre = o.childCenter(k);
            EXPECT_EQ(c.depth, o.depth + 1);
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(c.center[a]), std::bit_cast<std::uint64_t>(centre[a]));
            EXPECT_EQ(c.radius2, o.radius2 / 4 + 1e-8);
            EXPECT_EQ(c.halfSize, o.halfSize / 2);
            EXPECT_EQ(c.diameter, o.diameter / 2);
            check(t.octantChild(i, k));
        }
    };
    check(0);
    EXPECT_GT(inner, 1);
}

// The points of a leaf lie apart from its triangles: a subtree whose triangles are all removed
// keeps a point it holds, in the leaves it had, and still finds it.
TEST(OctTreeStructure, RemovingTrianglesKeepsTheSubtreeOfAPoint) {
    std::vector<DVec3> pts = {{0.1, 0.1, 0.1}, {0.15, 0.1, 0.1}, {0.1, 0.15, 0.1}, {0.4, 0.4, 0.4}, {0.9, 0.9, 0.9}};
    Probe t = unitTree(pts);
    t.setRealCoordinates(pts);
    for (int i = 0; i < 32; ++i) t.addTriangle(MeshTri(0, 1, 2), i, false);
    t.addPoint(3, 7);
    const int before = t.numOctants();
    ASSERT_GT(before, 9);
    const int depth = depthOfLeafHolding(t, 0, 0);
    for (int i = 0; i < 32; ++i) t.removeTriangle(i);
    EXPECT_FALSE(t.octant(0).isLeaf());
    EXPECT_EQ(depthOfLeafHolding(t, 0, 0), depth);
    OctTree::IdSet found;
    t.findPointNearVertex(3, 0.05, found);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], 0);
    // A copy holds the point as well.
    const Probe copy(t);
    copy.findPointNearVertex(3, 0.05, found);
    EXPECT_EQ(found.size(), 1);
}

TEST(OctTreeStructure, TriangleOutsideTheRootSphereIsHeldByNoOctant) {
    std::vector<DVec3> pts = {{0, 0, 0}, {1, 1, 1}, {5, 5, 5}, {5.1, 5, 5}, {5, 5.1, 5}};
    Probe t = unitTree(pts);
    EXPECT_EQ(t.addTriangle(MeshTri(2, 3, 4), 7, false), 0);
    std::vector<int> path;
    EXPECT_FALSE(t.findTriIx(0, path));
    EXPECT_EQ(t.getNumTri(), 1);
}

TEST(OctTreeStructure, NormalsOfDegenerateTriangles) {
    struct Case {
        std::vector<DVec3> pts;
        DVec3 normal;
    } cases[] = {
        {{{0.2, 0.2, 0.2}, {0.2, 0.2, 0.2}, {0.2, 0.2, 0.2}}, {1, 0, 0}},
        {{{0.1, 0.5, 0.5}, {0.4, 0.5, 0.5}, {0.9, 0.5, 0.5}}, {0, -1, 0}},
        {{{0.1, 0.1, 0.5}, {0.9, 0.1, 0.5}, {0.1, 0.9, 0.5}}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normal.y);
        Probe t = unitTree(c.pts);
        t.addTriangle(MeshTri(0, 1, 2), 0, false);
        EXPECT_NEAR((t.triangles[0].normal - c.normal).norm(), 0, 1e-15);
    }
}

TEST(OctTreeStructure, CopyIsIndependent) {
    // 40 small triangles spread over the cube: the root splits once.
    std::vector<DVec3> pts;
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(0.05, 0.95);
    for (int i = 0; i < 40; ++i) {
        const DVec3 c{u(rng), u(rng), u(rng)};
        pts.push_back(c);
        pts.push_back(c + DVec3{0.01, 0, 0});
        pts.push_back(c + DVec3{0, 0.01, 0});
    }
    Probe t = unitTree(pts);
    for (int i = 0; i < 40; ++i) t.addTriangle(MeshTri(3 * i, 3 * i + 1, 3 * i + 2), i, false);
    ASSERT_FALSE(t.octant(0).isLeaf());
    Probe copy(t);
    t.removeTriangle(3);
    std::vector<int> path;
    EXPECT_TRUE(copy.findTriIx(3, path));
    path.clear();
    EXPECT_FALSE(t.findTriIx(3, path));
}

using EK = CGAL::Exact_predicates_inexact_constructions_kernel;

TEST(OctTreeDistance, PointTriangleAndSegmentMatchCgal) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    auto rnd = [&] { return DVec3{u(rng), u(rng), u(rng)}; };
    auto cg = [](const DVec3& v) { return EK::Point_3(v.x, v.y, v.z); };
    for (int i = 0; i < 2000; ++i) {
        const DVec3 p0 = rnd(), p1 = rnd(), p2 = rnd(), p = rnd() * 2.0;
        DVec2 st;
        const double d2 = OctTree::trianglePointDistance2(p0, p1, p2, p, st);
        const double ref = CGAL::to_double(CGAL::squared_distance(cg(p), EK::Triangle_3(cg(p0), cg(p1), cg(p2))));
        ASSERT_NEAR(d2, ref, 1e-9 * (1 + ref)) << i;
        EXPECT_GE(st.x, -1e-12);
        EXPECT_GE(st.y, -1e-12);
        EXPECT_LE(st.x + st.y, 1 + 1e-12);
        const OctTree::LocalSegment s(p0, p1);
        DVec3 closest;
        const double ds = Probe::pointSegmentDistance2(p, s, closest);
        const double refs = CGAL::to_double(CGAL::squared_distance(cg(p), EK::Segment_3(cg(p0), cg(p1))));
        ASSERT_NEAR(ds, refs, 1e-9 * (1 + refs)) << i;
        EXPECT_NEAR((closest - p).norm2(), ds, 1e-12);
        const OctTree::LocalSegment s2(p2, p);
        const double dss = Probe::segmentSegmentDistance2(s, s2);
        const double refss = CGAL::to_double(CGAL::squared_distance(EK::Segment_3(cg(p0), cg(p1)), EK::Segment_3(cg(p2), cg(p))));
        ASSERT_NEAR(dss, refss, 1e-9 * (1 + refss)) << i;
    }
    // Degenerate inputs: a zero-length segment and a triangle with det = 0 stay finite.
    const OctTree::LocalSegment dot({1, 2, 3}, {1, 2, 3});
    EXPECT_DOUBLE_EQ(Probe::pointSegmentDistance2({1, 2, 4}, dot), 1.0);
    DVec2 st;
    const double d = OctTree::trianglePointDistance2({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0.5, 1, 0}, st);
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_GE(d, 1.0 - 1e-12);
    // Above the interior: the squared height, (s, t) inside.
    EXPECT_NEAR(OctTree::trianglePointDistance2({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.3, 0.5}, st), 0.25, 1e-15);
    EXPECT_NEAR(st.x, 0.2, 1e-15);
    EXPECT_NEAR(st.y, 0.3, 1e-15);
}

TEST(OctTreePredicates, SegmentAgainstTriangle) {
    // Triangle (0,0,0) (1,0,0) (0,1,0) in the unit-cube tree: normalised coordinates 2x - 1.
    struct Case {
        const char* what;
        DVec3 a, b;
        OctTree::IntersectionType type;
    } cases[] = {
        {"pierces the interior, ends inside", {0.2, 0.2, 0.5}, {0.2, 0.2, 0}, OctTree::Crossing},
        {"ends on an edge", {0.5, 0, 0.5}, {0.5, 0, 0}, OctTree::EdgeTouch},
        {"ends on a corner", {0, 0, 0.5}, {0, 0, 0}, OctTree::VertexTouch},
        {"crosses an edge at its middle", {0.5, -0.0, 0.5}, {0.5, 0, -0.5}, OctTree::EdgeTouch},
        {"in the plane across an edge", {0.2, 0.2, 0}, {0.2, -0.5, 0}, OctTree::Coplanar},
        {"in the plane inside", {0.1, 0.1, 0}, {0.2, 0.2, 0}, OctTree::NoIntersection},
        {"parallel 1e-7 above", {0.1, 0.1, 1e-7}, {0.3, 0.3, 1e-7}, OctTree::NoIntersection},
        {"misses", {0.8, 0.8, 0.5}, {0.8, 0.8, -0.5}, OctTree::NoIntersection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Probe t = unitTree({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, c.a, c.b});
        t.addTriangle(MeshTri(0, 1, 2), 0, false);
        double param = -99;
        EXPECT_EQ(t.segmentTriangleIntersection(t.triangles[0], t.localSegment(3, 4), param), c.type);
    }
}

TEST(OctTreePredicates, TriangleAgainstTriangle) {
    struct Case {
        const char* what;
        std::vector<DVec3> pts;
        MeshTri a, b;
        bool touches;
        OctTree::IntersectionType type;
    } cases[] = {
        {"same ids", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {2, 0, 1}, true, OctTree::Coplanar},
        {"coplanar edge, opposite sides", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, -1, 0}}, {0, 1, 2}, {1, 0, 3}, true,
         OctTree::EdgeTouch},
        {"coplanar edge, folded", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0.3, 0}}, {0, 1, 2}, {1, 0, 3}, true,
         OctTree::Crossing},
        {"edge, not coplanar", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, -0.5, 0.7}}, {0, 1, 2}, {1, 0, 3}, true,
         OctTree::EdgeTouch},
        {"one vertex, touches set", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.2, -0.5}, {0.2, 0.2, 0.5}}, {0, 1, 2},
         {0, 3, 4}, true, OctTree::VertexTouch},
        {"one vertex, edge pierces", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.2, -0.5}, {0.2, 0.2, 0.5}}, {0, 1, 2},
         {0, 3, 4}, false, OctTree::Crossing},
        {"one vertex, apart", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.2, -0.2, -0.5}, {-0.2, -0.2, 0.5}}, {0, 1, 2},
         {0, 3, 4}, false, OctTree::VertexTouch},
        {"parallel planes 5e-4 apart", {{0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}, {0, 0, 0.5005}, {1, 0, 0.5005}, {0, 1, 0.5005}},
         {0, 1, 2}, {3, 4, 5}, true, OctTree::NoIntersection},
        {"coplanar, one inside the other", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.1, 0.1, 0}, {0.3, 0.1, 0}, {0.1, 0.3, 0}},
         {0, 1, 2}, {3, 4, 5}, true, OctTree::Crossing},
        {"coplanar, side by side", {{0, 0, 0}, {0.4, 0, 0}, {0, 0.4, 0}, {0.6, 0.6, 0}, {1, 0.6, 0}, {0.6, 1, 0}},
         {0, 1, 2}, {3, 4, 5}, true, OctTree::NoIntersection},
        {"crossing", {{0, 0, 0.5}, {1, 0, 0.5}, {0, 1, 0.5}, {0.2, 0.2, 0}, {0.3, 0.2, 1}, {0.2, 0.3, 1}}, {0, 1, 2},
         {3, 4, 5}, true, OctTree::Crossing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DVec3> pts = c.pts;
        pts.push_back({0, 0, 0});
        pts.push_back({1, 1, 1});
        Probe t = unitTree(pts, c.touches);
        t.addTriangle(c.a, 0, false);
        t.addTriangle(c.b, 1, false);
        EXPECT_EQ(t.triangleIntersection(t.triangles[0], t.triangles[1]), c.type);
    }
}

TEST(OctTreePredicates, TriangleAgainstTriangleMatchesCgalAwayFromContact) {
    using K = CGAL::Exact_predicates_exact_constructions_kernel;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    int agreed = 0;
    for (int i = 0; i < 3000; ++i) {
        std::vector<DVec3> pts;
        for (int k = 0; k < 6; ++k) pts.push_back({u(rng), u(rng), u(rng)});
        pts.push_back({0, 0, 0});
        pts.push_back({1, 1, 1});
        Probe t = unitTree(pts);
        t.addTriangle(MeshTri(0, 1, 2), 0, false);
        t.addTriangle(MeshTri(3, 4, 5), 1, false);
        auto cp = [&](int k) { return K::Point_3(t.vertices[k].x, t.vertices[k].y, t.vertices[k].z); };
        const K::Triangle_3 A(cp(0), cp(1), cp(2)), B(cp(3), cp(4), cp(5));
        // Keep configurations clear of the tolerance bands: every vertex well off the other plane.
        bool clear = true;
        for (int k = 0; k < 3; ++k) {
            clear = clear && std::fabs(t.triangles[1].normal * (t.vertices[k] - t.vertices[3])) > 1e-3 &&
                    std::fabs(t.triangles[0].normal * (t.vertices[k + 3] - t.vertices[0])) > 1e-3;
        }
        if (!clear || A.is_degenerate() || B.is_degenerate()) continue;
        // Edges kept off the other triangle's boundary: shrinking and growing agree with CGAL.
        const bool hit = CGAL::do_intersect(A, B);
        const bool ours = t.triangleIntersection(t.triangles[0], t.triangles[1]) != OctTree::NoIntersection;
        if (hit != ours) {
            // Accept disagreement only inside the tolerance band of an edge.
            double param;
            bool nearEdge = false;
            for (int e = 0; e < 3 && !nearEdge; ++e) {
                for (int tri = 0; tri < 2; ++tri) {
                    const auto& other = t.triangles[1 - tri];
                    const auto s = t.localSegment(t.triangles[tri].tri[e], t.triangles[tri].tri[(e + 1) % 3]);
                    const auto type = t.segmentTriangleIntersection(other, s, param);
                    nearEdge = nearEdge || type == OctTree::EdgeTouch || type == OctTree::VertexTouch;
                }
            }
            EXPECT_TRUE(nearEdge) << i;
        } else {
            ++agreed;
        }
    }
    EXPECT_GT(agreed, 1000);
}

TEST(OctTreePredicates, PlanarSegmentsHalfSpacesAndTetrahedra) {
    EXPECT_TRUE(Probe::segment2DIntersect({0, 0}, {1, 0}, {0, 0}, {2, 0}));  // same start, parallel
    EXPECT_FALSE(Probe::segment2DIntersect({0, 0}, {1, 0}, {0, 1}, {1, 1}));
    EXPECT_TRUE(Probe::segment2DIntersect({0, 0}, {1, 1}, {0, 1}, {1, 0}));
    EXPECT_FALSE(Probe::segment2DIntersect({0, 0}, {1, 1}, {2, 0}, {2, 3}));

    std::vector<DVec3> pts = {{0.25, 0.25, 0.25}, {0.9, 0.9, 0.9}, {0, 0, 0}, {1, 1, 1}};
    Probe t = unitTree(pts);
    // The corner tetrahedron x, y, z > -1, x + y + z < -1, oriented so the four tests hold inside.
    const std::array<DVec3, 4> tet = {DVec3{-1, -1, -1}, DVec3{1, -1, -1}, DVec3{-1, 1, -1}, DVec3{-1, -1, 1}};
    EXPECT_TRUE(t.pointInTet(0, tet));
    EXPECT_FALSE(t.pointInTet(1, tet));
    // A vertex inside but outside the range of the first two corners is not turned away.
    std::vector<DVec3> q = {{0.3, 0.2, 0.2}, {0, 0, 0}, {1, 1, 1}};
    Probe t2 = unitTree(q);
    EXPECT_TRUE(t2.pointInTet(0, tet));
    EXPECT_TRUE(t.inHalfPlane(0, tet[0], tet[1], tet[2]));
}

// ---- queries ----

namespace {

// Vertices in real coordinates with segments and triangles among them.
struct Scene {
    std::vector<DVec3> pts;
    std::vector<std::array<int, 2>> segs;
    std::vector<MeshTri> tris;
    double extent = 0;  // the largest extent of the set
};

// n base points of a kind ("uniform", "clustered", "tiny": extent 1e-3, "flat": one z), each
// with two satellites spanning a small triangle and a short segment; every tenth base point
// also gets a long segment and a large triangle to other base points.
Scene randomScene(const std::string& kind, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> g(0, 0.03);
    const double scale = kind == "tiny" ? 1e-3 : 1.0;
    const DVec3 shift = kind == "tiny" ? DVec3{5, -3, 2} : DVec3{0, 0, 0};
    std::vector<DVec3> centres;
    for (int k = 0; k < 5; ++k) centres.push_back({u(rng), u(rng), u(rng)});
    auto offset = [&](double size) {
        return DVec3{size * (u(rng) - 0.5), size * (u(rng) - 0.5), kind == "flat" ? 0 : size * (u(rng) - 0.5)};
    };
    Scene s;
    for (int i = 0; i < n; ++i) {
        DVec3 p = kind == "clustered" ? centres[rng() % 5] + DVec3{g(rng), g(rng), g(rng)}
                                      : DVec3{u(rng), u(rng), kind == "flat" ? 0.25 : u(rng)};
        p = p * scale + shift;
        const int b = static_cast<int>(s.pts.size());
        s.pts.push_back(p);
        s.pts.push_back(p + offset(0.04 * scale));
        s.pts.push_back(p + offset(0.04 * scale));
        s.segs.push_back({b, b + 1});
        s.tris.push_back(MeshTri(b, b + 1, b + 2));
        if (i % 10 == 9) {
            s.segs.push_back({b, 3 * static_cast<int>(rng() % (i + 1))});
            s.tris.push_back(MeshTri(b, 3 * static_cast<int>(rng() % i), 3 * static_cast<int>(rng() % i) + 1));
        }
    }
    DVec3 lo = s.pts[0], hi = s.pts[0];
    for (const DVec3& p : s.pts)
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    s.extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    return s;
}

// Every vertex as a point (data = vertex), the segments and the triangles; every seventh
// triangle is removed again so that freed slots are about.
Probe sceneTree(const Scene& s) {
    Probe t(s.pts, true);
    for (int v = 0; v < static_cast<int>(s.pts.size()); ++v) t.addPoint(v, v);
    for (const auto& g : s.segs) t.addSegment(g[0], g[1], 0);
    for (const MeshTri& tr : s.tris) t.addTriangle(tr, 0, false);
    for (int k = 3; k < t.getNumTri(); k += 7) t.removeTriangle(k);
    return t;
}

bool live(const Probe& t, int tri) { return (t.triangles[static_cast<std::size_t>(tri)].flags & 1) == 0; }

template <class Set>
auto sortedOf(const Set& set) {
    std::vector<typename Set::value_type> v(set.begin(), set.end());
    std::sort(v.begin(), v.end());
    return v;
}

using Contact = std::tuple<int, int, double>;  // id, type, param

std::vector<Contact> contactsOf(const OctTree::SegmentTriangleSet& set) {
    std::vector<Contact> v;
    for (const auto& c : set) v.emplace_back(c.tri, c.type, c.param);
    std::sort(v.begin(), v.end());
    return v;
}
std::vector<std::pair<int, int>> typesOf(const OctTree::TriangleSegmentSet& set) {
    std::vector<std::pair<int, int>> v;
    for (const auto& c : set) v.emplace_back(c.seg, c.type);
    std::sort(v.begin(), v.end());
    return v;
}
std::vector<std::pair<int, int>> typesOf(const OctTree::TriangleTriangleSet& set) {
    std::vector<std::pair<int, int>> v;
    for (const auto& c : set) v.emplace_back(c.tri, c.type);
    std::sort(v.begin(), v.end());
    return v;
}

// The segment search by brute force over the live triangles.
std::vector<Contact> bruteSegment(const Probe& t, const OctTree::LocalSegment& seg) {
    std::vector<Contact> v;
    for (int k = 0; k < t.getNumTri(); ++k) {
        if (!live(t, k)) continue;
        double param = 0;
        const auto type = t.segmentTriangleIntersection(t.triangles[static_cast<std::size_t>(k)], seg, param);
        if (type != OctTree::NoIntersection) v.emplace_back(k, type, param);
    }
    return v;
}

bool sameVertices(const qnvec::Vector<DVec3>& a, const qnvec::Vector<DVec3>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DVec3& p, const DVec3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; });
}

OctTree::Triangle queryTriangle(const Probe& t, const MeshTri& tri) {
    OctTree::Triangle q;
    q.tri = tri;
    q.init(t);
    return q;
}

template <class F>
void expectKey(const char* key, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        EXPECT_EQ(e.getFile(0), "octtree") << e.toString();
    }
}

}  // namespace

TEST(OctTreeQueries, NearSearchesMatchBruteForce) {
    for (const char* kind : {"uniform", "clustered", "tiny", "flat"}) {
        const Scene s = randomScene(kind, 600, 17);
        Probe t = sceneTree(s);
        ASSERT_FALSE(t.octant(0).isLeaf());
        for (double f : {0.004, 0.04, 0.35}) {  // below and above the size of a leaf
            SCOPED_TRACE(std::string(kind) + ", radius " + std::to_string(f));
            const double x = f * s.extent;
            for (int q = 0; q < static_cast<int>(s.pts.size()); q += 37) {
                const DVec3& p = s.pts[static_cast<std::size_t>(q)];
                std::vector<int> wantPoints;
                for (int k = 0; k < static_cast<int>(t.points.size()); ++k)
                    if ((s.pts[static_cast<std::size_t>(t.points[k].vertex)] - p).norm2() < x * x)
                        wantPoints.push_back(k);
                std::vector<std::pair<int, double>> wantSegs;
                std::vector<int> wantSegIds;
                double shortest = x;
                for (int k = 0; k < static_cast<int>(s.segs.size()); ++k) {
                    const auto& g = s.segs[static_cast<std::size_t>(k)];
                    const double d2 = Probe::pointSegmentDistance2(
                        p, OctTree::LocalSegment(s.pts[static_cast<std::size_t>(g[0])], s.pts[static_cast<std::size_t>(g[1])]));
                    if (d2 < x * x) wantSegs.emplace_back(k, d2), wantSegIds.push_back(k);
                    if (g[0] != q && g[1] != q && d2 < shortest * shortest) shortest = std::sqrt(d2);
                }
                std::vector<std::pair<int, double>> wantTris;
                for (int k = 0; k < t.getNumTri(); ++k) {
                    if (!live(t, k)) continue;
                    const MeshTri& tr = s.tris[static_cast<std::size_t>(k)];
                    DVec2 st;
                    const double d2 = OctTree::trianglePointDistance2(s.pts[static_cast<std::size_t>(tr[0])],
                                                                      s.pts[static_cast<std::size_t>(tr[1])],
                                                                      s.pts[static_cast<std::size_t>(tr[2])], p, st);
                    if (d2 < x * x) wantTris.emplace_back(k, d2);
                }

                OctTree::IdSet ids;
                t.findPointNearVertex(q, x, ids);
                ASSERT_EQ(sortedOf(ids), wantPoints) << q;
                OctTree::SegmentDistanceSet pairs;
                t.findSegmentNearVertex(q, x, pairs);
                ASSERT_EQ(sortedOf(pairs), wantSegs) << q;
                t.findSegmentNearVertex(q, x, ids);
                ASSERT_EQ(sortedOf(ids), wantSegIds) << q;
                ASSERT_EQ(t.findShortestSegmentDistanceVertex(q, x), shortest) << q;
                OctTree::TriangleDistanceSet tris;
                t.findTriangleNearPoint(q, x, tris);
                std::vector<std::pair<int, double>> gotTris;
                for (const auto& d : tris) gotTris.emplace_back(d.tri, d.dist2);
                std::sort(gotTris.begin(), gotTris.end());
                ASSERT_EQ(gotTris, wantTris) << q;
            }
        }
    }
}

TEST(OctTreeQueries, NearestFirstWalkFollowsTheSortedNearSearch) {
    for (const char* kind : {"uniform", "clustered", "tiny", "flat"}) {
        const Scene s = randomScene(kind, 600, 23);
        const Probe t = sceneTree(s);
        // By octant, the box of the ends of its segments of odd id (empty without one).
        struct Box {
            DVec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
            void add(const DVec3& p) {
                for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
            }
        };
        const std::vector<Box> odds = t.summariseSegments<Box>(
            [&](const int* ids, std::size_t count) {
                Box b;
                for (std::size_t i = 0; i < count; ++i)
                    if (ids[i] % 2)
                        for (int v : s.segs[static_cast<std::size_t>(ids[i])]) b.add(s.pts[static_cast<std::size_t>(v)]);
                return b;
            },
            [](Box& into, const Box& child) {
                if (child.lo.x <= child.hi.x) into.add(child.lo), into.add(child.hi);
            });
        for (double f : {0.004, 0.04, 0.35}) {
            SCOPED_TRACE(std::string(kind) + ", radius " + std::to_string(f));
            const double x = f * s.extent;
            for (int q = 0; q < static_cast<int>(s.pts.size()); q += 41) {
                OctTree::SegmentDistanceSet near;
                t.findSegmentNearVertex(q, x, near);
                std::vector<std::pair<double, int>> want;
                for (const auto& [id, d2] : near) want.emplace_back(d2, id);
                std::sort(want.begin(), want.end());
                const DVec3& p = s.pts[static_cast<std::size_t>(q)];
                // Everything, with queries of the tree between the visits; then the odd ids,
                // with every octant bounded by the box of its odd segments and one without
                // them turned away; then a walk stopped after three segments.
                std::vector<std::pair<double, int>> all, odd, first;
                OctTree::SegmentDistanceSet inner;
                auto any = [](int) { return true; };
                auto noBound = [](int) { return 0.0; };
                t.walkSegmentsNearVertex(q, x, noBound, any, [&](int id, double d2) {
                    if (all.size() % 10 == 0) t.findSegmentNearVertex(id % t.getNumPoints(), x, inner);
                    return all.emplace_back(d2, id), true;
                });
                ASSERT_EQ(all, want) << q;
                // The squared distance to the box, less a margin for rounding.
                auto boxBound = [&](int octant) {
                    const Box& b = odds[static_cast<std::size_t>(octant)];
                    if (b.lo.x > b.hi.x) return std::numeric_limits<double>::infinity();
                    double d2 = 0;
                    for (int k = 0; k < 3; ++k) {
                        const double gap = std::max({b.lo[k] - p[k], p[k] - b.hi[k], 0.0});
                        d2 += gap * gap;
                    }
                    return d2 * (1 - 1e-9);
                };
                t.walkSegmentsNearVertex(
                    q, x, boxBound,
                    [](int id) { return id % 2 == 1; }, [&](int id, double d2) { return odd.emplace_back(d2, id), true; });
                std::vector<std::pair<double, int>> wantOdd;
                for (const auto& e : want)
                    if (e.second % 2 == 1) wantOdd.push_back(e);
                ASSERT_EQ(odd, wantOdd) << q;
                t.walkSegmentsNearVertex(q, x, noBound, any, [&](int id, double d2) {
                    return first.emplace_back(d2, id), first.size() < 3;
                });
                want.resize(std::min<std::size_t>(want.size(), 3));
                ASSERT_EQ(first, want) << q;
            }
        }
    }
}

TEST(OctTreeQueries, NearSearchBoundariesAndOwnSegments) {
    // (3, 4, 0) lies exactly 5 from the origin.
    const std::vector<DVec3> pts = {{0, 0, 0}, {3, 4, 0}, {1, 0, 0}, {0, 1, 0}, {10, 10, 10}};
    Probe t(pts, true);
    t.addPoint(1, 0);
    t.addSegment(0, 2, 0);
    t.addSegment(3, 0, 0);
    t.addSegment(1, 4, 0);
    OctTree::IdSet ids;
    ids.insert(99);
    t.findPointNearVertex(0, 5.0, ids);
    EXPECT_EQ(ids.size(), 0);
    t.findPointNearVertex(0, std::nextafter(5.0, 6.0), ids);
    EXPECT_EQ(sortedOf(ids), std::vector<int>{0});
    // The vertex's own segments at distance 0; the shortest distance skips them.
    OctTree::SegmentDistanceSet pairs;
    t.findSegmentNearVertex(0, 2.0, pairs);
    EXPECT_EQ(sortedOf(pairs), (std::vector<std::pair<int, double>>{{0, 0.0}, {1, 0.0}}));
    EXPECT_EQ(t.findShortestSegmentDistanceVertex(0, 2.0), 2.0);
    EXPECT_EQ(t.findShortestSegmentDistanceVertex(0, 6.0), 5.0);
    EXPECT_EQ(t.findShortestSegmentDistanceVertex(2, 2.0), 1.0);
}

TEST(OctTreeQueries, NearSearchesNeedRealCoordinatesForEveryVertex) {
    const std::vector<DVec3> pts = {{0, 0, 0}, {1, 1, 1}};
    Probe box(0, 1, 0, 1, 0, 1, 0, pts);
    Probe grown(pts, true);
    grown.addVertex({0.5, 0.5, 0.5});
    for (Probe* t : {&box, &grown}) {
        t->addPoint(0, 0);
        t->addSegment(0, 1, 0);
        OctTree::IdSet ids;
        OctTree::SegmentDistanceSet pairs;
        OctTree::TriangleDistanceSet tris;
        expectKey("Internal_geometry_error", [&] { t->findPointNearVertex(0, 1.0, ids); });
        expectKey("Internal_geometry_error", [&] { t->findSegmentNearVertex(0, 1.0, ids); });
        expectKey("Internal_geometry_error", [&] { t->findSegmentNearVertex(0, 1.0, pairs); });
        expectKey("Internal_geometry_error", [&] { t->findShortestSegmentDistanceVertex(0, 1.0); });
        expectKey("Internal_geometry_error", [&] { t->findTriangleNearPoint(0, 1.0, tris); });
    }
    box.setRealCoordinates(pts);
    OctTree::IdSet ids;
    box.findPointNearVertex(0, 0.1, ids);
    EXPECT_EQ(sortedOf(ids), std::vector<int>{0});
}

TEST(OctTreeQueries, IntersectionSearchesMatchBruteForce) {
    for (const char* kind : {"uniform", "clustered", "flat"}) {
        SCOPED_TRACE(kind);
        const Scene s = randomScene(kind, 500, 23);
        Probe t = sceneTree(s);
        const int nv = static_cast<int>(s.pts.size());
        std::mt19937 rng(29);
        std::uniform_real_distribution<double> u(0, 1);
        auto realPoint = [&] {
            const DVec3& a = s.pts[rng() % s.pts.size()];
            const DVec3& b = s.pts[rng() % s.pts.size()];
            return a + (b - a) * u(rng);  // inside the box, also for the flat set
        };
        for (int i = 0; i < 150; ++i) {
            SCOPED_TRACE(i);
            // A segment given by real end points.
            const DVec3 a = realPoint(), b = realPoint();
            OctTree::SegmentTriangleSet found;
            const bool any = t.checkIntersection(a, b, found);
            DVec3 na, nb;
            t.transform(a, na);
            t.transform(b, nb);
            const auto want = bruteSegment(t, OctTree::LocalSegment(na, nb));
            ASSERT_EQ(contactsOf(found), want);
            EXPECT_EQ(any, !want.empty());

            // A segment between stored vertices: contacts with triangles at either end are left out.
            const int v0 = static_cast<int>(s.tris[rng() % s.tris.size()][0]), v1 = static_cast<int>(rng() % nv);
            t.checkIntersection(v0, v1, found);
            std::vector<Contact> wantIds;
            for (const Contact& c : bruteSegment(t, t.localSegment(v0, v1))) {
                const MeshTri& tr = t.getTriangle(std::get<0>(c));
                if (!tr.hasVertex(v0) && !tr.hasVertex(v1)) wantIds.push_back(c);
            }
            ASSERT_EQ(contactsOf(found), wantIds);

            // A stored triangle and a triangle on random vertices against segments and triangles.
            const MeshTri stored = t.getTriangle(static_cast<int>(rng() % t.getNumTri()));
            for (const MeshTri& tri : {stored, MeshTri(static_cast<int>(rng() % nv), static_cast<int>(rng() % nv),
                                                       static_cast<int>(rng() % nv))}) {
                if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) continue;
                const OctTree::Triangle q = queryTriangle(t, tri);
                std::vector<std::pair<int, int>> wantSegs, wantTris;
                for (int k = 0; k < static_cast<int>(s.segs.size()); ++k) {
                    double param;
                    const auto type = t.segmentTriangleIntersection(
                        q, t.localSegment(s.segs[static_cast<std::size_t>(k)][0], s.segs[static_cast<std::size_t>(k)][1]),
                        param);
                    if (type != OctTree::NoIntersection) wantSegs.emplace_back(k, type);
                }
                for (int k = 0; k < t.getNumTri(); ++k) {
                    if (!live(t, k)) continue;
                    const auto type = t.triangleIntersection(q, t.triangles[static_cast<std::size_t>(k)]);
                    if (type != OctTree::NoIntersection) wantTris.emplace_back(k, type);
                }
                OctTree::TriangleSegmentSet segHits;
                OctTree::TriangleTriangleSet triHits;
                EXPECT_EQ(t.checkIntersection(tri, segHits), !wantSegs.empty());
                EXPECT_EQ(t.checkIntersection(tri, triHits), !wantTris.empty());
                ASSERT_EQ(typesOf(segHits), wantSegs);
                ASSERT_EQ(typesOf(triHits), wantTris);
            }

            // Three corners in real coordinates: as the same triangle on added vertices, and the
            // vertex array as it was.
            const DVec3 corners[3] = {realPoint(), realPoint(), realPoint()};
            Probe withCorners(t);
            const int c0 = withCorners.addVertex(corners[0]), c1 = withCorners.addVertex(corners[1]),
                      c2 = withCorners.addVertex(corners[2]);
            OctTree::TriangleTriangleSet viaIds, viaCorners;
            withCorners.checkIntersection(MeshTri(c0, c1, c2), viaIds);
            const auto before = t.vertices;
            t.checkIntersection(corners, viaCorners);
            ASSERT_EQ(typesOf(viaCorners), typesOf(viaIds));
            ASSERT_TRUE(sameVertices(t.vertices, before));
        }
    }
}

// Degenerate triangles (collinear corners, one point) have no plane coordinates, so the segment
// predicate may report contacts away from their corners; and a point far outside the box
// constructor's box has normalised coordinates beyond a float. No prefilter of the searches
// may turn away what the deciding tests report.
TEST(OctTreeQueries, DegenerateTrianglesAndFarPointsAreNotTurnedAway) {
    std::vector<DVec3> pts;
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> u(0.05, 0.95);
    for (int i = 0; i < 60; ++i) {
        const DVec3 c{u(rng), u(rng), u(rng)};
        pts.push_back(c);
        pts.push_back(c + DVec3{0.02, 0, 0});
        pts.push_back(c + DVec3{0, 0.02, 0.01});
    }
    const int line = static_cast<int>(pts.size());
    pts.insert(pts.end(), {{0.1, 0.5, 0.5}, {0.4, 0.5, 0.5}, {0.9, 0.5, 0.5}, {0.3, 0.3, 0.3}});
    Probe t = unitTree(pts);
    for (int i = 0; i < 60; ++i) t.addTriangle(MeshTri(3 * i, 3 * i + 1, 3 * i + 2), i, false);
    t.addTriangle(MeshTri(line, line + 1, line + 2), 60, false);
    t.addTriangle(MeshTri(line + 3, line + 3, line + 3), 61, false);
    ASSERT_FALSE(t.octant(0).isLeaf());
    int reported[2] = {0, 0};
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        // Segments crossing the planes the degenerate triangles' normals give, short ones
        // (tested against the triangles' boxes) and longer ones (against the leaves' boxes).
        const double len = i % 4 < 2 ? 0.1 : 0.02;
        const DVec3 a{u(rng), i % 2 ? 0.5 - len / 2 : 0.25, u(rng)};
        const DVec3 b = a + DVec3{0.01 * (u(rng) - 0.5), len, 0.01 * (u(rng) - 0.5)};
        OctTree::SegmentTriangleSet found;
        t.checkIntersection(a, b, found);
        DVec3 na, nb;
        t.transform(a, na);
        t.transform(b, nb);
        const auto want = bruteSegment(t, OctTree::LocalSegment(na, nb));
        ASSERT_EQ(contactsOf(found), want);
        for (const Contact& c : want) reported[i % 4 < 2] += std::get<0>(c) >= 60;
    }
    // The predicate does report contacts of the degenerate triangles, on both paths.
    EXPECT_GT(reported[0], 0);
    EXPECT_GT(reported[1], 0);

    // The box of the unit cube, a point 1e40 away and its neighbour: the far pair finds itself.
    std::vector<DVec3> far = {{0.2, 0.2, 0.2}, {0.8, 0.8, 0.8}, {1e40, 0, 0}, {1e40, 1e24, 0}, {1e40, 3e24, 0}};
    Probe box(0, 1, 0, 1, 0, 1, 0, far);
    box.setRealCoordinates(far);
    for (int v = 0; v < 5; ++v) box.addPoint(v, v);
    OctTree::IdSet ids;
    box.findPointNearVertex(3, 2.5e24, ids);
    std::vector<int> got(ids.begin(), ids.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{2, 3, 4}));
}

TEST(OctTreeQueries, IntersectionSearchCases) {
    // Two triangles in z = 0.5 and one in z = 0.2; the segment runs from vertex 0 upwards
    // through all three, so the vertex-id form leaves out the first.
    const std::vector<DVec3> pts = {{0.2, 0.2, 0.5}, {0.8, 0.2, 0.5}, {0.2, 0.8, 0.5}, {0.2, 0.2, 0.0},
                                    {0.2, 0.2, 1.0}, {0.1, 0.1, 0.8}, {0.9, 0.1, 0.8}, {0.1, 0.9, 0.8},
                                    {0, 0, 0}, {1, 1, 1}};
    Probe t = unitTree(pts);
    t.addTriangle(MeshTri(0, 1, 2), 0, false);
    t.addTriangle(MeshTri(5, 6, 7), 0, false);
    OctTree::SegmentTriangleSet found;
    EXPECT_TRUE(t.checkIntersection(3, 4, found));
    EXPECT_EQ(found.size(), 2);
    EXPECT_TRUE(t.checkIntersection(0, 4, found));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].tri, 1);
    EXPECT_EQ(found[0].type, OctTree::Crossing);
    EXPECT_NEAR(found[0].param, 0.6, 1e-12);
    // A stored triangle's own ids are found with type 4; a tree without segments finds none.
    OctTree::TriangleTriangleSet tris;
    t.checkIntersection(MeshTri(1, 2, 0), tris);
    EXPECT_EQ(typesOf(tris), (std::vector<std::pair<int, int>>{{0, OctTree::Coplanar}}));
    OctTree::TriangleSegmentSet segs;
    segs.insert({7, OctTree::Crossing});
    EXPECT_FALSE(t.checkIntersection(MeshTri(0, 1, 2), segs));
    EXPECT_EQ(segs.size(), 0);
}

// ---- closed meshes: inside test and rays ----

namespace {

struct Mesh {
    std::vector<DVec3> pts;
    std::vector<MeshTri> tris;
};

// A cube (12 triangles), a sphere or a torus about (0.3, -0.2, 0.1), every normal pointing
// into the solid; two further vertices widen the box so that it holds outside points too.
Mesh closedMesh(const std::string& kind) {
    const DVec3 c{0.3, -0.2, 0.1};
    const double pi = 3.141592653589793;
    Mesh m;
    std::function<DVec3(const DVec3&)> inward;
    if (kind == "cube") {
        for (int k = 0; k < 8; ++k) m.pts.push_back(c + DVec3{k & 1 ? 1.0 : -1.0, k & 2 ? 1.0 : -1.0, k & 4 ? 1.0 : -1.0});
        const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& q : quads) {
            m.tris.push_back(MeshTri(q[0], q[1], q[2]));
            m.tris.push_back(MeshTri(q[0], q[2], q[3]));
        }
        inward = [c](const DVec3& p) { return c - p; };
    } else if (kind == "sphere") {
        const int rings = 12, around = 24;
        m.pts.push_back(c + DVec3{0, 0, 1});
        for (int i = 1; i < rings; ++i)
            for (int j = 0; j < around; ++j) {
                const double th = pi * i / rings, ph = 2 * pi * j / around;
                m.pts.push_back(c + DVec3{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)});
            }
        m.pts.push_back(c + DVec3{0, 0, -1});
        const int south = static_cast<int>(m.pts.size()) - 1;
        auto at = [&](int i, int j) { return 1 + (i - 1) * around + (j % around); };
        for (int j = 0; j < around; ++j) {
            m.tris.push_back(MeshTri(0, at(1, j), at(1, j + 1)));
            m.tris.push_back(MeshTri(south, at(rings - 1, j), at(rings - 1, j + 1)));
            for (int i = 1; i + 1 < rings; ++i) {
                m.tris.push_back(MeshTri(at(i, j), at(i + 1, j), at(i + 1, j + 1)));
                m.tris.push_back(MeshTri(at(i, j), at(i + 1, j + 1), at(i, j + 1)));
            }
        }
        inward = [c](const DVec3& p) { return c - p; };
    } else {
        const int around = 32, tube = 12;
        const double R = 1, r = 0.35;
        for (int i = 0; i < around; ++i)
            for (int j = 0; j < tube; ++j) {
                const double a = 2 * pi * i / around, b = 2 * pi * j / tube;
                m.pts.push_back(c + DVec3{(R + r * std::cos(b)) * std::cos(a), (R + r * std::cos(b)) * std::sin(a),
                                          r * std::sin(b)});
            }
        auto at = [&](int i, int j) { return (i % around) * tube + (j % tube); };
        for (int i = 0; i < around; ++i)
            for (int j = 0; j < tube; ++j) {
                m.tris.push_back(MeshTri(at(i, j), at(i + 1, j), at(i + 1, j + 1)));
                m.tris.push_back(MeshTri(at(i, j), at(i + 1, j + 1), at(i, j + 1)));
            }
        inward = [c, R](const DVec3& p) {
            const DVec3 d = p - c;
            const double len = std::hypot(d.x, d.y);
            return c + DVec3{R * d.x / len, R * d.y / len, 0} - p;
        };
    }
    for (MeshTri& t : m.tris) {
        const DVec3 &a = m.pts[t[0]], &b = m.pts[t[1]], &d = m.pts[t[2]];
        if (qnvec::cross(b - a, d - a) * inward((a + b + d) / 3) < 0) std::swap(t[1], t[2]);
    }
    m.pts.push_back(c - DVec3{1.5, 1.5, 1.5});
    m.pts.push_back(c + DVec3{1.5, 1.5, 1.5});
    return m;
}

using CgalMesh = CGAL::Surface_mesh<EK::Point_3>;
using CgalTriangles = std::vector<EK::Triangle_3>;
using CgalTree = CGAL::AABB_tree<CGAL::AABB_traits<EK, CGAL::AABB_triangle_primitive<EK, CgalTriangles::const_iterator>>>;

EK::Point_3 cgalPoint(const DVec3& p) { return EK::Point_3(p.x, p.y, p.z); }

CgalMesh cgalMesh(const Mesh& m) {
    CgalMesh out;
    std::vector<CgalMesh::Vertex_index> v;
    for (const DVec3& p : m.pts) v.push_back(out.add_vertex(cgalPoint(p)));
    for (const MeshTri& t : m.tris) out.add_face(v[t[0]], v[t[1]], v[t[2]]);
    return out;
}

// The triangles of the tree's live slots and, for each, its slot.
CgalTriangles cgalTriangles(const Probe& t, const std::vector<DVec3>& pts, std::vector<int>& slots) {
    CgalTriangles out;
    slots.clear();
    for (int k = 0; k < t.getNumTri(); ++k) {
        if (!live(t, k)) continue;
        const MeshTri tr = t.getTriangle(k);
        out.emplace_back(cgalPoint(pts[tr[0]]), cgalPoint(pts[tr[1]]), cgalPoint(pts[tr[2]]));
        slots.push_back(k);
    }
    return out;
}

Probe meshTree(const Mesh& m) {
    Probe t(m.pts, true);
    for (const MeshTri& tr : m.tris) t.addTriangle(tr, 0, false);
    return t;
}

// Random points of the mesh's box, each at least 1e-3 from the surface, with the CGAL side.
std::vector<std::pair<DVec3, bool>> sidedPoints(const Mesh& m, const CgalTree& tree, int n, unsigned seed) {
    const CgalMesh cm = cgalMesh(m);
    const CGAL::Side_of_triangle_mesh<CgalMesh, EK> side(cm);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    DVec3 lo = m.pts[0], hi = m.pts[0];
    for (const DVec3& p : m.pts)
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    std::vector<std::pair<DVec3, bool>> out;
    while (static_cast<int>(out.size()) < n) {
        const DVec3 p{lo.x + (hi.x - lo.x) * u(rng), lo.y + (hi.y - lo.y) * u(rng), lo.z + (hi.z - lo.z) * u(rng)};
        if (tree.squared_distance(cgalPoint(p)) < 1e-6) continue;
        out.emplace_back(p, side(cgalPoint(p)) == CGAL::ON_BOUNDED_SIDE);
    }
    return out;
}

}  // namespace

TEST(OctTreeQueries, NearAndSegmentSearchesMatchCgalAabbTree) {
    for (const char* kind : {"uniform", "clustered"}) {
        SCOPED_TRACE(kind);
        const Scene s = randomScene(kind, 800, 31);
        Probe t = sceneTree(s);
        std::vector<int> slots;
        const CgalTriangles triangles = cgalTriangles(t, s.pts, slots);
        CgalTree tree(triangles.begin(), triangles.end());
        tree.accelerate_distance_queries();
        const double x = 0.05 * s.extent;
        for (int q = 0; q < static_cast<int>(s.pts.size()); q += 11) {
            OctTree::TriangleDistanceSet found;
            t.findTriangleNearPoint(q, x, found);
            const double ref = tree.squared_distance(cgalPoint(s.pts[q]));
            if (found.size() == 0) {
                EXPECT_GE(ref, x * x * (1 - 1e-12)) << q;
                continue;
            }
            double best = found[0].dist2;
            for (const auto& d : found) best = std::min(best, d.dist2);
            EXPECT_NEAR(best, ref, 1e-12 * s.extent * s.extent) << q;
        }
        std::mt19937 rng(37);
        int crossings = 0;
        for (int i = 0; i < 300; ++i) {
            const DVec3 a = s.pts[rng() % s.pts.size()], b = s.pts[rng() % s.pts.size()];
            OctTree::SegmentTriangleSet found;
            t.checkIntersection(a, b, found);
            std::vector<CgalTree::Primitive_id> hit;
            tree.all_intersected_primitives(EK::Segment_3(cgalPoint(a), cgalPoint(b)), std::back_inserter(hit));
            std::vector<int> cgal;
            for (auto it : hit) cgal.push_back(slots[static_cast<std::size_t>(it - triangles.begin())]);
            // Every contact CGAL finds is ours; every proper crossing of ours is CGAL's. Grazing
            // contacts within the tolerance band may be either.
            for (int k : cgal)
                EXPECT_TRUE(std::any_of(found.begin(), found.end(), [k](const auto& c) { return c.tri == k; }))
                    << i << " misses " << k;
            for (const auto& c : found) {
                if (c.type != OctTree::Crossing) continue;
                ++crossings;
                EXPECT_NE(std::find(cgal.begin(), cgal.end(), c.tri), cgal.end()) << i << " extra " << c.tri;
            }
        }
        EXPECT_GT(crossings, 50);
    }
}

TEST(OctTreeQueries, IsInsideMatchesSideOfTriangleMesh) {
    for (const char* kind : {"cube", "sphere", "torus"}) {
        SCOPED_TRACE(kind);
        const Mesh m = closedMesh(kind);
        Probe t = meshTree(m);
        std::vector<int> slots;
        const CgalTriangles triangles = cgalTriangles(t, m.pts, slots);
        const CgalTree tree(triangles.begin(), triangles.end());
        int inside = 0;
        for (const auto& [p, in] : sidedPoints(m, tree, 400, 41)) {
            EXPECT_EQ(t.isInside(p), in) << p.x << " " << p.y << " " << p.z;
            inside += in;
        }
        EXPECT_GT(inside, 20);
        EXPECT_LT(inside, 360);
    }
}

TEST(OctTreeQueries, IsInsideCases) {
    // One triangle in the plane x = 0.5 of the unit box; the first ray runs towards +x.
    struct Case {
        const char* what;
        DVec3 p;
        MeshTri tri;
        bool insideMark;
        bool inside;
    } cases[] = {
        {"normal towards the point", {0.25, 0.3, 0.3}, {0, 2, 1}, false, true},
        {"normal away from the point", {0.25, 0.3, 0.3}, {0, 1, 2}, false, false},
        {"the inside mark decides", {0.25, 0.3, 0.3}, {0, 1, 2}, true, true},
        {"first ray misses", {0.25, 0.9, 0.9}, {0, 2, 1}, false, false},
        {"on the plane, no ray decides", {0.5, 0.3, 0.3}, {0, 1, 2}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Probe t = unitTree({{0.5, 0, 0}, {0.5, 1, 0}, {0.5, 0, 1}});
        t.addTriangle(c.tri, 0, c.insideMark);
        EXPECT_EQ(t.isInside(c.p), c.inside);
    }
}

TEST(OctTreeQueries, ShootFromPointsAndTriangles) {
    for (const char* kind : {"sphere", "torus"}) {
        SCOPED_TRACE(kind);
        const Mesh m = closedMesh(kind);
        Probe t = meshTree(m);
        std::vector<int> slots;
        const CgalTriangles triangles = cgalTriangles(t, m.pts, slots);
        const CgalTree tree(triangles.begin(), triangles.end());
        // From a point: reproducible, sorted, and with inward normals the sides alternate,
        // starting with 0 from inside and 1 from outside.
        for (const auto& [p, in] : sidedPoints(m, tree, 60, 43)) {
            std::vector<OctTree::ShootHit> hits, again;
            const bool decided = t.shoot(p, hits);
            EXPECT_EQ(t.shoot(p, again), decided);
            ASSERT_EQ(hits.size(), again.size());
            for (std::size_t k = 0; k < hits.size(); ++k) {
                EXPECT_EQ(hits[k].tri, again[k].tri);
                EXPECT_EQ(hits[k].param, again[k].param);
                if (k > 0) {
                    EXPECT_LE(hits[k - 1].param, hits[k].param);
                }
            }
            if (!decided) continue;
            EXPECT_EQ(hits.size() % 2, in ? 1u : 0u);
            for (std::size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(hits[k].side, static_cast<int>((k + (in ? 0 : 1)) % 2));
        }
        // From a triangle along its normal, both ways: the triangles CGAL finds on that ray.
        for (int tri = 0; tri < t.getNumTri(); tri += 7) {
            for (bool flip : {false, true}) {
                std::vector<OctTree::ShootHit> hits;
                t.shoot(tri, 1.0 / 3, 1.0 / 3, flip, hits);
                const MeshTri tr = t.getTriangle(tri);
                const DVec3 &a = m.pts[tr[0]], &b = m.pts[tr[1]], &d = m.pts[tr[2]];
                const DVec3 start = a + (b - a) / 3 + (d - a) / 3;
                DVec3 dir;
                t.transformUniInv(qnvec::cross(t.vertices[tr[1]] - t.vertices[tr[0]], t.vertices[tr[2]] - t.vertices[tr[0]]),
                                  dir);
                if (flip) dir = -dir;
                std::vector<CgalTree::Primitive_id> hit;
                tree.all_intersected_primitives(EK::Ray_3(cgalPoint(start), cgalPoint(start + dir)),
                                                std::back_inserter(hit));
                std::vector<int> want, got;
                for (auto it : hit)
                    if (slots[static_cast<std::size_t>(it - triangles.begin())] != tri)
                        want.push_back(slots[static_cast<std::size_t>(it - triangles.begin())]);
                for (const auto& h : hits) got.push_back(h.tri);
                std::sort(want.begin(), want.end());
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, want) << tri << (flip ? " flipped" : "");
            }
        }
    }
}

TEST(OctTreeQueries, ShootFromADegenerateTriangleLeavesHitsAlone) {
    Probe t = unitTree({{0.1, 0.5, 0.5}, {0.4, 0.5, 0.5}, {0.9, 0.5, 0.5}, {0.2, 0.2, 0.8}, {0.8, 0.2, 0.8}, {0.2, 0.8, 0.8}});
    t.addTriangle(MeshTri(0, 1, 2), 0, false);
    t.addTriangle(MeshTri(3, 4, 5), 0, false);
    std::vector<OctTree::ShootHit> hits = {{9, 1, 0.5}};
    EXPECT_FALSE(t.shoot(0, 0.2, 0.2, false, hits));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].tri, 9);
    // The other triangle shoots along +z out of the box: nothing to meet.
    EXPECT_TRUE(t.shoot(1, 0.2, 0.2, false, hits));
    EXPECT_TRUE(hits.empty());
}

// ---- concurrency ----

namespace {

// A torus with its vertices as points and its ring edges as segments.
struct ConcurrencyFixture {
    ConcurrencyFixture() : mesh(closedMesh("torus")), tree(mesh.pts, true) {
        for (int v = 0; v < static_cast<int>(mesh.pts.size()); ++v) tree.addPoint(v, v);
        for (const MeshTri& tr : mesh.tris) {
            tree.addTriangle(tr, 0, false);
            tree.addSegment(tr[0], tr[1], 0);
        }
    }
    Mesh mesh;
    Probe tree;
};

// Every const query for query number i, flattened into one list of numbers.
std::vector<double> answers(const OctTree& t, const Mesh& m, int i) {
    std::vector<double> out;
    const int nv = static_cast<int>(m.pts.size());
    const int v = (i * 7919) % nv, w = (i * 104729 + 3) % nv;
    const DVec3 mid = (m.pts[v] + m.pts[w]) * 0.5;
    const double x = 0.02 + 0.01 * (i % 20);
    OctTree::IdSet ids;
    t.findPointNearVertex(v, x, ids);
    out.insert(out.end(), ids.begin(), ids.end());
    t.findSegmentNearVertex(v, x, ids);
    out.insert(out.end(), ids.begin(), ids.end());
    OctTree::SegmentDistanceSet pairs;
    t.findSegmentNearVertex(v, x, pairs);
    for (const auto& p : pairs) out.push_back(p.first), out.push_back(p.second);
    out.push_back(t.findShortestSegmentDistanceVertex(v, x));
    OctTree::TriangleDistanceSet tris;
    t.findTriangleNearPoint(v, x, tris);
    for (const auto& d : tris) out.push_back(d.tri), out.push_back(d.dist2);
    OctTree::SegmentTriangleSet contacts;
    t.checkIntersection(m.pts[v], m.pts[w], contacts);
    for (const auto& c : contacts) out.push_back(c.tri), out.push_back(c.type), out.push_back(c.param);
    t.checkIntersection(v, w, contacts);
    for (const auto& c : contacts) out.push_back(c.tri), out.push_back(c.type), out.push_back(c.param);
    const MeshTri tri(v, w, (v + 1) % nv);
    OctTree::TriangleSegmentSet segHits;
    t.checkIntersection(tri, segHits);
    for (const auto& c : segHits) out.push_back(c.seg), out.push_back(c.type);
    OctTree::TriangleTriangleSet triHits;
    t.checkIntersection(tri, triHits);
    for (const auto& c : triHits) out.push_back(c.tri), out.push_back(c.type);
    out.push_back(t.isInside(mid));
    std::vector<OctTree::ShootHit> hits;
    out.push_back(t.shoot(mid, hits));
    for (const auto& h : hits) out.push_back(h.tri), out.push_back(h.side), out.push_back(h.param);
    out.push_back(t.shoot(i % t.getNumTri(), 0.25, 0.5, i % 2 == 1, hits));
    for (const auto& h : hits) out.push_back(h.tri), out.push_back(h.side), out.push_back(h.param);
    return out;
}

constexpr int kQueries = 240;

std::vector<std::vector<double>> oneThread(const OctTree& t, const Mesh& m) {
    std::vector<std::vector<double>> out;
    for (int i = 0; i < kQueries; ++i) out.push_back(answers(t, m, i));
    return out;
}

// The batch of queries on tree t through the parallel-loop helpers; team receives the size of
// the team that ran it.
std::vector<std::vector<double>> teamBatch(const OctTree& t, const Mesh& m, std::atomic<int>& team) {
    std::vector<std::vector<double>> got(kQueries);
    qnbase::parallelFor(kQueries, 1 << 20, [&](uint64_t b, uint64_t e) {
        team = omp_get_num_threads();  // the same in every thread of the team
        for (uint64_t i = b; i < e; ++i) got[i] = answers(t, m, static_cast<int>(i));
    });
    return got;
}

// Runs every query from a team of `threads` through the parallel-loop helpers, on the tree
// and on a copy made inside a team of 2, as a tree built inside one.
void queriesFromATeam(int threads) {
    omp_set_num_threads(threads);
    ConcurrencyFixture f;
    std::unique_ptr<Probe> copied;
    int copyTeam = 0;
#pragma omp parallel num_threads(2)
    {
#pragma omp single
        {
            copyTeam = omp_get_num_threads();
            copied = std::make_unique<Probe>(f.tree);
        }
    }
    EXPECT_EQ(copyTeam, 2);
    const auto want = oneThread(f.tree, f.mesh);
    for (const Probe* t : {&f.tree, copied.get()}) {
        std::atomic<int> team{0};
        const auto got = teamBatch(*t, f.mesh, team);
        EXPECT_EQ(team.load(), threads);
        for (int i = 0; i < kQueries; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]) << i;
    }
    // The three-corner search from the calling thread leaves the vertices as they were.
    const auto before = f.tree.vertices;
    const DVec3 corners[3] = {f.mesh.pts[0], f.mesh.pts[40], f.mesh.pts[100]};
    OctTree::TriangleTriangleSet hits;
    f.tree.checkIntersection(corners, hits);
    EXPECT_TRUE(sameVertices(f.tree.vertices, before));
}

// Two POSIX threads, each running the batch from a team of 4 on one tree at the same time:
// thread numbers repeat across the teams, the marks of the calling threads do not.
void twoTeamsAtOnce() {
    omp_set_num_threads(4);
    ASSERT_EQ(AVAILABLETHREADS(), 4);  // the team size, fixed before the other threads ask
    ConcurrencyFixture f;
    const auto want = oneThread(f.tree, f.mesh);
    std::vector<std::vector<double>> got[2];
    std::atomic<int> team[2] = {0, 0};
    std::thread first([&] { got[0] = teamBatch(f.tree, f.mesh, team[0]); });
    std::thread second([&] { got[1] = teamBatch(f.tree, f.mesh, team[1]); });
    first.join();
    second.join();
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(team[k].load(), 4);
        for (int i = 0; i < kQueries; ++i)
            ASSERT_EQ(got[k][static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)]) << k << " " << i;
    }
}

}  // namespace

TEST(OctTreeTeams, QueriesFromTeamsOf8And15EqualOneThread) {
    IN_FRESH_PROCESS(queriesFromATeam(8));
    IN_FRESH_PROCESS(queriesFromATeam(15));
}

TEST(OctTreeTeams, TwoTeamsAtOnceEqualOneThread) { IN_FRESH_PROCESS(twoTeamsAtOnce()); }

// Plain POSIX threads have no team: each query marks on its own thread's marks.
TEST(OctTreeRace, EightPosixThreadsQueryOneTree) {
    ConcurrencyFixture f;
    const auto want = oneThread(f.tree, f.mesh);
    std::vector<std::vector<std::vector<double>>> got(8);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            for (int i = 0; i < kQueries; ++i) got[k].push_back(answers(f.tree, f.mesh, (i + 31 * k) % kQueries));
        });
    for (auto& th : threads) th.join();
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < kQueries; ++i)
            ASSERT_EQ(got[k][static_cast<std::size_t>(i)], want[static_cast<std::size_t>((i + 31 * k) % kQueries)])
                << k << " " << i;
}
