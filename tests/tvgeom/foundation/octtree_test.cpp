// Tests of the octree's structure, its distance functions and its intersection predicates.
#include "octtree.h"

#include <gtest/gtest.h>

// CGAL's converters trip g++'s maybe-uninitialized analysis under the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>
#pragma GCC diagnostic pop
#include <random>

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

// Opens the protected members to the tests.
class Probe : public OctTree {
public:
    using OctTree::OctTree;
    using OctTree::aspect;
    using OctTree::checked;
    using OctTree::freeTriangles;
    using OctTree::inHalfPlane;
    using OctTree::localSegment;
    using OctTree::pointInTet;
    using OctTree::pointSegmentDistance2;
    using OctTree::root;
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

int depthOfLeafHolding(const OctTree::SubOct& o, int depth) {
    if (o.isLeaf()) return o.points.size() > 0 ? depth : -1;
    int best = -1;
    for (const auto& c : o.children) best = std::max(best, depthOfLeafHolding(c, depth + 1));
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
    EXPECT_TRUE(t.root.isLeaf());
    t.addPoint(31, 31);
    EXPECT_EQ(t.root.children.size(), 8u);
    EXPECT_EQ(t.root.children[7].center.x, 0.5);
    EXPECT_DOUBLE_EQ(t.root.children[0].radius2, (3 + 1e-8) / 4 + 1e-8);

    // 100 points at one place: the leaves holding them stop at depth 11 and keep them all.
    std::vector<DVec3> same(100, DVec3{0.3, 0.3, 0.3});
    same.push_back({0, 0, 0});
    same.push_back({1, 1, 1});
    Probe deep = unitTree(same);
    for (int i = 0; i < 100; ++i) deep.addPoint(i, i);
    EXPECT_EQ(depthOfLeafHolding(deep.root, 0), 11);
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
    ASSERT_FALSE(t.root.isLeaf());
    int octants = 0, empty = 0;
    t.calculate(octants, empty);
    EXPECT_GT(octants, 9);
    std::vector<const OctTree::SubOct*> path;
    EXPECT_TRUE(t.root.findTriIx(5, path));
    EXPECT_EQ(path.back(), &t.root);
    for (int i = 0; i < 32; ++i) t.removeTriangle(i);
    EXPECT_TRUE(t.root.isLeaf());
    t.calculate(octants, empty);
    EXPECT_EQ(octants, 1);
    EXPECT_EQ(empty, 1);
}

TEST(OctTreeStructure, TriangleOutsideTheRootSphereIsHeldByNoOctant) {
    std::vector<DVec3> pts = {{0, 0, 0}, {1, 1, 1}, {5, 5, 5}, {5.1, 5, 5}, {5, 5.1, 5}};
    Probe t = unitTree(pts);
    EXPECT_EQ(t.addTriangle(MeshTri(2, 3, 4), 7, false), 0);
    std::vector<const OctTree::SubOct*> path;
    EXPECT_FALSE(t.root.findTriIx(0, path));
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
    ASSERT_FALSE(t.root.isLeaf());
    Probe copy(t);
    t.removeTriangle(3);
    std::vector<const OctTree::SubOct*> path;
    EXPECT_TRUE(copy.root.findTriIx(3, path));
    path.clear();
    EXPECT_FALSE(t.root.findTriIx(3, path));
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
