// Tests of the per-entity picking, measuring and intersection primitives: the overlap tests,
// the closest point and the line hits against CGAL's exact predicates and constructions, the
// point-in-face test against Boost.Geometry, tables of entity cases, closed-form measures and
// plane sections, and the primitives run from several threads on one render data.
#include "renderpicking.h"

#include <gtest/gtest.h>

// GCC 12 with the sanitizers sees a std::pair inside CGAL's exact segment-cuboid test as maybe
// uninitialised (a false positive in inlined library code).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <boost/geometry.hpp>
#include <cmath>
#include <limits>
#include <pthread.h>
#include <random>

using namespace renderpicking;
using qndatacarrier::Curve1D;
using qndatacarrier::Curve2D;
using qndatacarrier::Curve3D;
using qndatacarrier::Face2D;
using qndatacarrier::Sheet3D;
using qndatacarrier::Vertex2D;
using qndatacarrier::Vertex3D;

namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
constexpr double kPi = 3.141592653589793;

// Folds the box from the same float vertices the curve stores, so box and vertices agree exactly.
// With valid false the vertices and the box are still set, so a test of an invalid curve depends
// on the flag alone.
Curve2D curve2(const std::vector<Vertex2D>& vs, bool valid = true) {
    Curve2D c;
    float lx = INFINITY, hx = -INFINITY, ly = INFINITY, hy = -INFINITY;
    for (const Vertex2D& v : vs) {
        c.appendVertex(v.x, v.y);
        lx = std::min(lx, v.x), hx = std::max(hx, v.x), ly = std::min(ly, v.y), hy = std::max(hy, v.y);
    }
    // With no vertices the folded range is still inverted (INFINITY down to -INFINITY), so it must
    // not be handed over as a box.
    if (!vs.empty()) c.setBoundingBox(qndatacarrier::BoundingBox2D(lx, hx, ly, hy));
    c.setValid(valid);
    return c;
}

// The spatial counterpart of curve2. The box constructor takes low and high in turn for x, y and
// z, not two corner points, so the order of the six arguments matters.
Curve3D curve3(const std::vector<Vertex3D>& vs, bool valid = true) {
    Curve3D c;
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const Vertex3D& v : vs) {
        c.appendVertex(v.x, v.y, v.z);
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    if (!vs.empty()) c.setBoundingBox(qndatacarrier::BoundingBox3D(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]));
    c.setValid(valid);
    return c;
}

// Copies the triangle indices without checking them against the vertex count.
// BadTriangleIndicesAreSkipped depends on that: it passes index 9 for a face of three vertices and
// leaves the range check to the primitives.
Face2D face(const std::vector<Vertex2D>& vs, const std::vector<std::array<int, 3>>& tris, bool valid = true) {
    Face2D f;
    // The storage must have its size before setVertex and setTriangle write into it by index.
    f.allocate(int(vs.size()), int(tris.size()));
    float lx = INFINITY, hx = -INFINITY, ly = INFINITY, hy = -INFINITY;
    for (size_t i = 0; i < vs.size(); ++i) {
        f.setVertex(int(i), vs[i].x, vs[i].y);
        lx = std::min(lx, vs[i].x), hx = std::max(hx, vs[i].x), ly = std::min(ly, vs[i].y), hy = std::max(hy, vs[i].y);
    }
    for (size_t t = 0; t < tris.size(); ++t) f.setTriangle(int(t), tris[t][0], tris[t][1], tris[t][2]);
    if (!vs.empty()) f.setBoundingBox(qndatacarrier::BoundingBox2D(lx, hx, ly, hy));
    f.setValid(valid);
    return f;
}

// Valid and complete are set separately because the primitives react to them differently: the
// picking tests expect an incomplete sheet to be found, while the area test expects 0 for it.
Sheet3D sheet(const std::vector<Vertex3D>& vs, const std::vector<std::array<int, 3>>& tris, bool valid = true,
              bool complete = true) {
    Sheet3D s;
    s.allocate(int(vs.size()), int(tris.size()));
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t i = 0; i < vs.size(); ++i) {
        // Each vertex gets the normal (0, 0, 1), whatever way the triangles face. The line test
        // uses this: the normal reported at a hit must come out as (0, 0, 1) even on a tilted
        // triangle.
        s.setVertex(int(i), vs[i].x, vs[i].y, vs[i].z, 0, 0, 1);
        const float p[3] = {vs[i].x, vs[i].y, vs[i].z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    for (size_t t = 0; t < tris.size(); ++t) s.setTriangle(int(t), tris[t][0], tris[t][1], tris[t][2]);
    if (!vs.empty()) s.setBoundingBox(qndatacarrier::BoundingBox3D(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]));
    s.setValid(valid);
    s.setComplete(complete);
    return s;
}

// The six side sheets of the unit cube, two triangles each, outward.
std::vector<Sheet3D> unitCube() {
    std::vector<Sheet3D> out;
    // Corners are numbered by bits: bit 0 is x, bit 1 is y, bit 2 is z. The sheets come in the
    // order z=0, z=1, y=0, y=1, x=0, x=1. Other tests rely on it: ThreeDTable takes sheet 0 as the
    // bottom, and the plane test expects the first two to give no section.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        std::vector<Vertex3D> vs;
        for (int k = 0; k < 4; ++k) {
            const int c = f[k];
            // Corner 6, binary 110, becomes (0, 1, 1).
            vs.push_back({float(c & 1), float((c >> 1) & 1), float((c >> 2) & 1)});
        }
        // Both triangles start at the first corner and share the diagonal to the third, so they
        // keep the winding of the quad.
        out.push_back(sheet(vs, {{0, 1, 2}, {0, 2, 3}}));
    }
    return out;
}

// Moves each side by the fraction grow of the box's own extent along that axis, outwards when
// positive. For a width of 0.5 and grow -1e-6 each x side moves in by 5e-7. A grow of 0 gives the
// box itself.
K::Iso_cuboid_3 cuboid(const Box3& b, double grow) {
    const double g[3] = {grow * (b[1] - b[0]), grow * (b[3] - b[2]), grow * (b[5] - b[4])};
    return K::Iso_cuboid_3(K::Point_3(b[0] - g[0], b[2] - g[1], b[4] - g[2]), K::Point_3(b[1] + g[0], b[3] + g[1], b[5] + g[2]));
}
// A float converts to the exact number type without rounding, so the reference works on the very
// points that the tested function receives.
K::Point_3 kp(const Vertex3D& v) { return K::Point_3(v.x, v.y, v.z); }

// The half extents are at least 0.05, so the box has thickness along each axis and still has it
// after the tiny shrinking in cuboid().
Box3 randomBox(std::mt19937& gen) {
    std::uniform_real_distribution<double> c(-1, 1), h(0.05, 0.8);
    const double x = c(gen), y = c(gen), z = c(gen), hx = h(gen), hy = h(gen), hz = h(gen);
    return {x - hx, x + hx, y - hy, y + hy, z - hz, z + hz};
}

// Draws from the cube of half side r about the origin. The braces fix the order of the three draws
// as x, y, z, which keeps a seeded sequence repeatable.
Vertex3D randomPoint(std::mt19937& gen, double r = 2) {
    std::uniform_real_distribution<double> c(-r, r);
    return {float(c(gen)), float(c(gen)), float(c(gen))};
}

}  // namespace

// Asks the exact kernel twice, with the box slightly shrunk and slightly grown. If both answers
// agree, that is also the exact answer for the box between them, and the tested function must give
// it. Cases between the two are left out, since rounding may turn them either way.
TEST(RenderPickingOverlapTest, SegmentBoxAgainstCGAL) {
    std::mt19937 gen(23);
    // Index 0 counts agreed misses and index 1 agreed hits; the bool result serves as the index.
    int decided[2] = {0, 0};
    for (int c = 0; c < 20000; ++c) {
        const Box3 b = randomBox(gen);
        const Vertex3D p = randomPoint(gen), q = randomPoint(gen);
        const K::Segment_3 s(kp(p), kp(q));
        const bool in = CGAL::do_intersect(s, cuboid(b, -1e-6)), out = CGAL::do_intersect(s, cuboid(b, 1e-6));
        if (in != out) continue;
        ++decided[in];
        ASSERT_EQ(segmentBoxOverlap3D(b, p, q), in) << c;
        // The same case in the xy plane.
        const Box2 b2{b[0], b[1], b[2], b[3]};
        const K::Segment_2 s2(K::Point_2(p.x, p.y), K::Point_2(q.x, q.y));
        // The flat version of cuboid(), using the x and y sides of the same box.
        const auto rect = [&](double g) {
            const double gx = g * (b[1] - b[0]), gy = g * (b[3] - b[2]);
            return K::Iso_rectangle_2(K::Point_2(b[0] - gx, b[2] - gy), K::Point_2(b[1] + gx, b[3] + gy));
        };
        const bool in2 = CGAL::do_intersect(s2, rect(-1e-6)), out2 = CGAL::do_intersect(s2, rect(1e-6));
        // The flat case needs its own agreement check: dropping z can turn a clear miss in space
        // into a hit, or into a near touch, in the plane.
        if (in2 == out2) {
            ASSERT_EQ(segmentBoxOverlap2D(b2, {p.x, p.y}, {q.x, q.y}), in2) << c;
        }
    }
    // Guards against a loop that passes because it compared hardly anything: both outcomes must
    // have come up often among the 20000 draws.
    EXPECT_GT(decided[0], 2000);
    EXPECT_GT(decided[1], 2000);

    // Touching counts on both sides.
    const Box3 unit{0, 1, 0, 1, 0, 1};
    const struct {
        const char* what;
        Vertex3D p, q;
    } touching[] = {{"ends on a face", {0.5f, 0.5f, 2}, {0.5f, 0.5f, 1}},
                    {"along an edge", {-1, 0, 0}, {2, 0, 0}},
                    {"through a corner", {1, 1, 1}, {2, 3, 4}},
                    {"degenerate on a face", {0.3f, 0, 0.4f}, {0.3f, 0, 0.4f}}};
    for (const auto& t : touching) {
        SCOPED_TRACE(t.what);
        // With a grow of 0 the exact kernel confirms that the row really is a touch, so the
        // expectation does not rest on the table alone.
        EXPECT_TRUE(CGAL::do_intersect(K::Segment_3(kp(t.p), kp(t.q)), cuboid(unit, 0)));
        EXPECT_TRUE(segmentBoxOverlap3D(unit, t.p, t.q));
    }
    // The first segment starts on the corner (1, 1), which counts as touching; the second has x of
    // 1.5 or more all along and so stays clear of the square.
    EXPECT_TRUE(segmentBoxOverlap2D({0, 1, 0, 1}, {1, 1}, {2, 0}));
    EXPECT_FALSE(segmentBoxOverlap2D({0, 1, 0, 1}, {1.5f, 1}, {2, 0}));
}

// Uses the same shrunk and grown box as the segment test, here against the exact triangle. It
// covers overlaps in which no vertex lies in the box, such as a large triangle cutting through it.
TEST(RenderPickingOverlapTest, TriangleBoxAgainstCGAL) {
    std::mt19937 gen(29);
    int decided[2] = {0, 0};
    for (int c = 0; c < 20000; ++c) {
        const Box3 b = randomBox(gen);
        const Vertex3D p = randomPoint(gen), q = randomPoint(gen), r = randomPoint(gen);
        const K::Triangle_3 t(kp(p), kp(q), kp(r));
        // Collinear corners define no plane for the exact triangle, so such a draw is dropped
        // before the reference is asked.
        if (t.is_degenerate()) continue;
        const bool in = CGAL::do_intersect(t, cuboid(b, -1e-6)), out = CGAL::do_intersect(t, cuboid(b, 1e-6));
        if (in != out) continue;
        ++decided[in];
        ASSERT_EQ(triangleBoxOverlap(b, p, q, r), in) << c;
    }
    EXPECT_GT(decided[0], 2000);
    EXPECT_GT(decided[1], 2000);
    const Box3 unit{0, 1, 0, 1, 0, 1};
    // Rows where strict comparisons would lose the contact. In the last one the triangle shares
    // only the cube edge x = 1, z = 1 and leads away to (2, 0.5, 2).
    const struct {
        const char* what;
        Vertex3D a, b, c;
    } touching[] = {{"vertex on a corner", {1, 1, 1}, {2, 1, 3}, {3, 4, 1}},
                    {"edge on a face", {0.2f, 0.2f, 1}, {0.8f, 0.2f, 1}, {0.5f, 0.5f, 3}},
                    {"lying in a face, outside the square", {0.5f, 0.5f, 1}, {3, 0.5f, 1}, {0.5f, 3, 1}},
                    {"plane through an edge only", {1, 0, 1}, {1, 1, 1}, {2, 0.5f, 2}}};
    for (const auto& t : touching) {
        SCOPED_TRACE(t.what);
        EXPECT_TRUE(CGAL::do_intersect(K::Triangle_3(kp(t.a), kp(t.b), kp(t.c)), cuboid(unit, 0)));
        EXPECT_TRUE(triangleBoxOverlap(unit, t.a, t.b, t.c));
    }
}

// Compares one search over a sheet of 60 separate triangles with an exact loop over the same
// triangles, checking both the squared distance and the point itself.
TEST(RenderPickingClosestTest, AgainstCGAL) {
    std::mt19937 gen(31);
    std::vector<Vertex3D> vs;
    std::vector<std::array<int, 3>> tris;
    for (int t = 0; t < 60; ++t) {
        const Vertex3D base = randomPoint(gen, 3);
        for (int k = 0; k < 3; ++k) {
            const Vertex3D d = randomPoint(gen, 0.7);
            vs.push_back({base.x + d.x, base.y + d.y, base.z + d.z});
        }
        // No vertex is shared: triangle t owns the vertices 3t to 3t + 2, so the triangles lie
        // loose in space and may cross each other.
        tris.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    const Sheet3D s = sheet(vs, tris);
    for (int c = 0; c < 300; ++c) {
        const Vertex3D x = randomPoint(gen, 4);
        const K::Point_3 X = kp(x);
        double exact = INFINITY;
        K::Point_3 exactPoint;
        for (const auto& t : tris) {
            const K::Triangle_3 tri(kp(vs[t[0]]), kp(vs[t[1]]), kp(vs[t[2]]));
            // The distance is computed exactly and rounded once, at this conversion. It is
            // squared, as is the best value of the tested function.
            const double d = CGAL::to_double(CGAL::squared_distance(X, tri));
            if (d < exact) {
                exact = d;
                // The projection onto the triangle is needed only when it improves on the nearest
                // one so far. The strict comparison keeps the first of equally near triangles.
                exactPoint = K().construct_projected_point_3_object()(tri, X);
            }
        }
        Point3 closest{};
        double best = INFINITY;
        // The last argument is the early-stop threshold. A squared distance cannot fall to -1, so
        // the whole sheet is searched.
        ASSERT_TRUE(findClosestPointOnSheet(s, {x.x, x.y, x.z}, closest, best, -1.0));
        // The bound is absolute for small distances and relative for large ones: at a squared
        // distance of 4 it allows 5e-9.
        ASSERT_NEAR(best, exact, 1e-9 * (1 + exact)) << c;
        const double dp = std::hypot(closest[0] - CGAL::to_double(exactPoint.x()),
                                     closest[1] - CGAL::to_double(exactPoint.y()),
                                     closest[2] - CGAL::to_double(exactPoint.z()));
        ASSERT_LT(dp, 1e-6) << c;
    }
}

// The best value goes in as well as out: a call returns true only when it improves on the value
// passed. So best is set back to INFINITY wherever a search has to start afresh, and kept where
// two sheets compete.
TEST(RenderPickingClosestTest, Cases) {
    const Sheet3D s = sheet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    Point3 closest{};
    double best = INFINITY;
    EXPECT_TRUE(findClosestPointOnSheet(s, {0.25, 0.25, 2}, closest, best, -1));
    // The query point lies above the inside of the triangle (0.25 + 0.25 is below 1), so the foot
    // of the perpendicular is the answer, at squared distance 2 * 2 = 4.
    EXPECT_EQ(closest, (Point3{0.25, 0.25, 0}));
    EXPECT_DOUBLE_EQ(best, 4.0);
    best = INFINITY;
    EXPECT_TRUE(findClosestPointOnSheet(s, {-1, -2, 0}, closest, best, -1));
    // Here the nearest point is a corner, with squared distance 1 * 1 + 2 * 2 = 5.
    EXPECT_EQ(closest, (Point3{0, 0, 0}));
    EXPECT_DOUBLE_EQ(best, 5.0);
    // A second sheet at the same distance does not replace the first (strict comparison).
    const Sheet3D twin = sheet({{-1, -2, 0}, {-1, -2, 0}, {-1, -2, 0}}, {{0, 1, 2}});
    // Its nearest corner (-2, -4, 0) is also at squared distance 5 from the query point (-1, -2,
    // 0), which makes an exact tie with the first sheet.
    const Sheet3D mirror = sheet({{-2, -4, 0}, {-3, -4, 0}, {-2, -5, 0}}, {{0, 1, 2}});
    closest = {};
    best = INFINITY;
    // Sets best to 5 from the first sheet. The next call goes on from that value and must leave
    // the point untouched.
    findClosestPointOnSheet(s, {-1, -2, 0}, closest, best, -1);
    EXPECT_FALSE(findClosestPointOnSheet(mirror, {-1, -2, 0}, closest, best, -1));
    EXPECT_EQ(closest, (Point3{0, 0, 0}));
    // A degenerate triangle (all corners equal): its edge parameters are not numbers and its
    // candidates are never taken; an invalid sheet gives false at once.
    best = INFINITY;
    EXPECT_FALSE(findClosestPointOnSheet(twin, {0, 0, 0}, closest, best, -1));
    EXPECT_EQ(best, INFINITY);
    // Since best is still INFINITY, any candidate would have improved on it; the false result
    // therefore comes from the invalid flag.
    EXPECT_FALSE(findClosestPointOnSheet(sheet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, false), {0, 0, 1},
                                         closest, best, -1));
    // The early stop: the first triangle within the threshold ends the search.
    const Sheet3D two = sheet({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}},
                              {{0, 1, 2}, {3, 4, 5}});
    best = INFINITY;
    // The first triangle has squared distance 1, within the threshold 4, so the search ends there
    // although the second triangle is nearer. The same search with threshold -1 goes on to the
    // second one and finds 0.5 * 0.5 = 0.25.
    EXPECT_TRUE(findClosestPointOnSheet(two, {0.1, 0.1, 0}, closest, best, 4.0));
    EXPECT_DOUBLE_EQ(best, 1.0);
    best = INFINITY;
    EXPECT_TRUE(findClosestPointOnSheet(two, {0.1, 0.1, 0}, closest, best, -1));
    EXPECT_DOUBLE_EQ(best, 0.25);
}

// Cuts the infinite line with the plane of the triangle exactly, drops unclear cases, then
// compares the number of hits, the position and the normal. The hand-made cases that follow fix
// the sign of the parameter, the edge tolerance and the parallel case.
TEST(RenderPickingLineTest, AgainstCGALAndCases) {
    std::mt19937 gen(37);
    int hitsSeen = 0;
    for (int c = 0; c < 6000; ++c) {
        const Vertex3D a = randomPoint(gen), b = randomPoint(gen), d = randomPoint(gen);
        const Vertex3D P = randomPoint(gen, 3), Q = randomPoint(gen, 3);
        const Sheet3D s = sheet({a, b, d}, {{0, 1, 2}});
        const K::Triangle_3 tri(kp(a), kp(b), kp(d));
        const K::Line_3 line(kp(P), kp(Q));
        // Has to come before supporting_plane(), because a triangle with collinear corners has no
        // plane.
        if (tri.is_degenerate()) continue;
        // Keep lines well away from the triangle's edges and from its plane's direction.
        const auto x = CGAL::intersection(line, tri.supporting_plane());
        // An empty result means that the line runs parallel to the plane and misses it.
        if (!x) continue;
        // The intersection can also be the whole line, when it lies in the plane. The pointer form
        // of get then gives null instead of throwing, and the case is skipped.
        const K::Point_3* onPlane = boost::get<K::Point_3>(&*x);
        if (!onPlane) continue;
        bool nearEdge = false;
        for (int e = 0; e < 3; ++e) {
            const K::Segment_3 edge(tri.vertex(e), tri.vertex((e + 1) % 3));
            // The bound applies to the squared distance, so hits closer than 1e-3 to an edge are
            // dropped. The tested function accepts points slightly beyond an edge, where an exact
            // answer would differ.
            nearEdge = nearEdge || CGAL::to_double(CGAL::squared_distance(*onPlane, edge)) < 1e-6;
        }
        if (nearEdge) continue;
        std::vector<std::pair<double, int>> hits;
        std::vector<double> normals;
        findLineIntersectionsOnSheet(s, {P.x, P.y, P.z}, {Q.x, Q.y, Q.z}, hits, normals);
        const bool expected = CGAL::do_intersect(line, tri);
        ASSERT_EQ(hits.size(), expected ? 1u : 0u) << c;
        if (!expected) continue;
        ++hitsSeen;
        const double t = hits[0].first;
        // The parameter belongs to P + t (Q - P) and may be negative or above 1. The cast makes
        // the subtraction run in double, so the check adds no float rounding of its own.
        const double px = P.x + t * (double(Q.x) - P.x), py = P.y + t * (double(Q.y) - P.y),
                     pz = P.z + t * (double(Q.z) - P.z);
        ASSERT_LT(std::hypot(px - CGAL::to_double(onPlane->x()), py - CGAL::to_double(onPlane->y()),
                             pz - CGAL::to_double(onPlane->z())),
                  1e-6)
            << c;
        ASSERT_EQ(normals.size(), 3u);
        // All vertex normals of the sheet are (0, 0, 1), so their interpolation must be too,
        // whatever the tilt of the triangle.
        EXPECT_DOUBLE_EQ(normals[2], 1.0);
    }
    EXPECT_GT(hitsSeen, 200);

    // Two triangles sharing the diagonal: a line through it hits both; a line slightly beyond
    // a triangle still hits it; a parallel line hits nothing; hits behind P and beyond Q count.
    const Sheet3D sq = sheet({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    std::vector<std::pair<double, int>> hits;
    std::vector<double> normals;
    findLineIntersectionsOnSheet(sq, {0.5, 0.5, 1}, {0.5, 0.5, 2}, hits, normals);
    ASSERT_EQ(hits.size(), 2u);
    // The height along the line is 1 + t, which reaches the plane z = 0 at t = -1, behind the
    // first point. The second number of a hit is the triangle index, and each hit adds three
    // normal components.
    EXPECT_DOUBLE_EQ(hits[0].first, -1.0);
    EXPECT_EQ(hits[1].second, 1);
    EXPECT_EQ(normals.size(), 6u);
    hits.clear();
    // The line runs 5e-6 outside the side x = 1. Only the triangle that owns this side is hit; the
    // other touches x = 1 just at the far corner. The height 3 - t gives t = 3, beyond the second
    // point.
    findLineIntersectionsOnSheet(sq, {1.000005, 0.5, 3}, {1.000005, 0.5, 2}, hits, normals);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_DOUBLE_EQ(hits[0].first, 3.0);
    hits.clear();
    findLineIntersectionsOnSheet(sq, {0, 0, 1}, {1, 1, 1}, hits, normals);
    // This line lies in the plane and passes right through the square, while the one before runs
    // above it. Hits are appended, so the single check after both calls covers both.
    findLineIntersectionsOnSheet(sq, {0.2, 0.1, 0}, {0.9, 0.1, 0}, hits, normals);
    EXPECT_TRUE(hits.empty());
}

// Builds the same star-shaped outline twice, as a triangle fan for the face and as a polygon for
// Boost, and compares the answers for random points. It also checks that only outline edges are
// reported as boundary.
TEST(RenderPickingFaceTest, PointInFaceAgainstBoost) {
    namespace bg = boost::geometry;
    using BPoint = bg::model::d2::point_xy<double>;
    std::mt19937 gen(41);
    std::uniform_real_distribution<double> u(-1.2, 1.2), rr(0.3, 1.0);
    int checked = 0;
    for (int c = 0; c < 100; ++c) {
        // A star-shaped face as a fan from its centre, counter-clockwise.
        const int n = 3 + c % 10;
        std::vector<Vertex2D> vs{{0, 0}};
        std::vector<std::array<int, 3>> tris;
        bg::model::polygon<BPoint, false> poly;
        bg::model::linestring<BPoint> outline;
        for (int i = 0; i < n; ++i) {
            // The vertices sit at equal angles, at most 120 degrees apart, so each fan triangle is
            // counter-clockwise and has area whatever the radii.
            const double a = 2 * kPi * i / n, r = rr(gen);
            vs.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
            // The polygon takes the vertices back from the float list, so both sides test the same
            // rounded shape.
            bg::append(poly.outer(), BPoint(vs.back().x, vs.back().y));
            // The modulo closes the fan: for n = 3 the last triangle is {0, 3, 1}.
            tris.push_back({0, 1 + i, 1 + (i + 1) % n});
        }
        // Boost expects this ring to be closed, so the first point is repeated at the end.
        bg::append(poly.outer(), BPoint(vs[1].x, vs[1].y));
        // The distance from a point to a polygon is zero all over its inside. The open line string
        // gives the distance to the outline itself, which the filter below needs.
        outline.assign(poly.outer().begin(), poly.outer().end());
        const Face2D f = face(vs, tris);
        std::set<std::pair<int, int>> edges;
        getBoundaryEdges(f, edges);
        // Each spoke from the centre belongs to two triangles and is therefore no boundary, which
        // leaves exactly the n outer edges.
        ASSERT_EQ(int(edges.size()), n);
        for (int k = 0; k < 200; ++k) {
            const BPoint pt(u(gen), u(gen));
            if (bg::distance(pt, outline) < 1e-6) continue;
            ++checked;
            ASSERT_EQ(pointInFace(f, pt.x(), pt.y()), bg::covered_by(pt, poly)) << c;
        }
    }
    // There are 100 * 200 = 20000 draws, so the outline filter may drop fewer than 1000 of them.
    EXPECT_GT(checked, 19000);
    // Clockwise triangles contain nothing; a degenerate triangle only its own segment.
    const Face2D cw = face({{0, 0}, {0, 1}, {1, 0}}, {{0, 1, 2}});
    EXPECT_FALSE(pointInFace(cw, 0.2, 0.2));
    const Face2D flat = face({{0, 0}, {1, 1}, {2, 2}}, {{0, 1, 2}});
    // All three corners lie on one line. The point (1.5, 1.5) is on it between the corners, while
    // (1.5, 1.4) is just beside it and must be refused.
    EXPECT_TRUE(pointInFace(flat, 1.5, 1.5));
    EXPECT_FALSE(pointInFace(flat, 1.5, 1.4));
}

// Fixes the boundary rules for curves. A disk must be entered, so a distance of exactly r is no
// contact, whereas touching a box is. A curve of one vertex has no segment: it can be inside a
// region but meets none.
TEST(RenderPickingEntityTest, CurveTable) {
    // Its nearest point to the origin is at distance 1 and its ends are at sqrt 2. The disk rows
    // use exactly these two numbers.
    const Curve2D segment = curve2({{-1, 1}, {1, 1}});
    const Curve2D single = curve2({{0.5f, 0.5f}});
    const Curve2D invalid = curve2({{-1, 0}, {1, 0}}, false);
    // The upper half of the ring between radius 1 and radius 3.
    const AnnularSector ring({0, 0}, 3, 1, 0, kPi);
    // The results are computed while the table is built, before the loop runs. The text of a row
    // is what identifies it when a check fails.
    const struct {
        const char* what;
        bool got, expected;
    } cases[] = {
        {"curve at exactly r does not meet the disk", curve2DTouchesBall(segment, {0, 0}, 1), false},
        {"curve closer than r meets the disk", curve2DTouchesBall(segment, {0, 0.01}, 1), true},
        {"curve inside a disk of radius sqrt 2", curve2DInsideBall(segment, {0, 0}, std::sqrt(2.0) + 1e-12), true},
        {"one-vertex curve inside the box", curve2DInsideBox(single, {0, 1, 0, 1}), true},
        {"one-vertex curve inside the disk", curve2DInsideBall(single, {0, 0}, 1), true},
        {"one-vertex curve meets nothing", curve2DTouchesBox(single, {0, 1, 0, 1}), false},
        {"one-vertex curve meets no disk", curve2DTouchesBall(single, {0.5, 0.5}, 1), false},
        {"invalid curve not inside", curve2DInsideBox(invalid, {-2, 2, -2, 2}), false},
        {"invalid curve meets nothing", curve2DTouchesBox(invalid, {-2, 2, -2, 2}), false},
        {"curve touching the box boundary", curve2DTouchesBox(segment, {-0.5, 0.5, 1, 2}), true},
        {"curve at exactly the inner radius is inside", curve2DInsideSector(segment, ring), true},
        {"curve dipping into the hole is not", curve2DInsideSector(curve2({{-1, 0.9f}, {1, 0.9f}}), ring), false},
        {"vertices in the sector, chord leaving its angles",
         curve2DInsideSector(curve2({{2.5f, 0.1f}, {-2.5f, 0.1f}}), AnnularSector({0, 0}, 3, 0, 0, kPi)), true},
        {"curve beyond the outer radius", curve2DInsideSector(curve2({{0, 2}, {0, 3.5f}}), ring), false},
        {"curve in the other half", curve2DTouchesSector(curve2({{-1, -2}, {1, -2}}), ring), false},
        {"curve across the ring", curve2DTouchesSector(curve2({{0, 0}, {0, 5}}), ring), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
    Curve1D line;
    line.appendVertex(0);
    line.appendVertex(2);
    line.setBoundingBox(qndatacarrier::BoundingBox1D(0.f, 2.f));
    line.setValid(true);
    // An interval that starts exactly at the end of the curve counts as met; one that starts at
    // 2.5 leaves a gap of 0.5.
    EXPECT_TRUE(curve1DTouchesInterval(line, {2, 3}));
    EXPECT_FALSE(curve1DTouchesInterval(line, {2.5, 3}));
    Curve1D one;
    one.appendVertex(1);
    one.setBoundingBox(qndatacarrier::BoundingBox1D(1.f, 1.f));
    one.setValid(true);
    // The single vertex 1 lies within [0, 2], but without a segment there is nothing to meet.
    EXPECT_FALSE(curve1DTouchesInterval(one, {0, 2}));
}

// Fixes the rules for faces, which have an inside as well as edges. A face may enclose a disk or
// box without any of its edges coming near, and a hole around the region must still give no
// contact.
TEST(RenderPickingEntityTest, FaceTable) {
    // A square [-2, 2]^2 as two triangles, and a square ring [-2, 2]^2 less [-1, 1]^2.
    const Face2D square = face({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, {{0, 1, 2}, {0, 2, 3}});
    std::vector<Vertex2D> rv{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Vertices 0 to 3 are the outer corners and 4 to 7 the inner ones; each side of the ring is a
    // pair of triangles. No triangle covers the inner square.
    const Face2D ring = face(rv, {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}});
    // Its lower edge y = 1 touches the inner circle of the sector at (0, 1). For a face this is
    // not inside, while the curve table accepts a curve along the same line.
    const Face2D upper = face({{-1, 1}, {1, 1}, {1, 2}, {-1, 2}}, {{0, 1, 2}, {0, 2, 3}});
    const AnnularSector half({0, 0}, 3, 1, 0, kPi);
    // A distance of exactly r counts as contact for a face, in contrast to a curve: the inner
    // edges of the ring are at distance 1 from the origin and meet the disk of radius 1.
    const struct {
        const char* what;
        bool got, expected;
    } cases[] = {
        {"face enclosing the disk meets it", face2DTouchesBall(square, {0, 0}, 0.5), true},
        {"face with a hole around the disk does not", face2DTouchesBall(ring, {0, 0}, 0.5), false},
        {"face edge at exactly r meets the disk", face2DTouchesBall(ring, {0, 0}, 1), true},
        {"face enclosing the box meets it", face2DTouchesBox(square, {-0.1, 0.1, -0.1, 0.1}), true},
        {"ring around the box does not", face2DTouchesBox(ring, {-0.1, 0.1, -0.1, 0.1}), false},
        {"face inside its own box", face2DInsideBox(square, {-2, 2, -2, 2}), true},
        {"face inside a disk", face2DInsideBall(square, {0, 0}, std::sqrt(8.0) + 1e-9), true},
        {"face edge at exactly the inner radius is not inside", face2DInsideSector(upper, half), false},
        {"face away from the hole is inside", face2DInsideSector(face({{-1, 1.5f}, {1, 1.5f}, {0, 2}}, {{0, 1, 2}}), half), true},
        {"face enclosing the sector meets it", face2DTouchesSector(face({{-9, -1}, {9, -1}, {0, 9}}, {{0, 1, 2}}), half), true},
        {"invalid face meets nothing", face2DTouchesBall(face({{-2, -2}, {2, -2}, {2, 2}}, {{0, 1, 2}}, false), {0, 0}, 5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
}

// Fixes the boundary rules in space. As in the plane, a surface at exactly the radius of a ball
// meets it and a curve does not. An incomplete sheet can still be picked, an invalid one cannot.
TEST(RenderPickingEntityTest, ThreeDTable) {
    const std::vector<Sheet3D> cube = unitCube();
    const Sheet3D& bottom = cube[0];  // z = 0
    const Curve3D edge = curve3({{0, 0, 1}, {1, 0, 1}});
    // The arguments after the reference direction are outer radius, inner radius, upper and lower
    // bound, then start and end angle. An end of 7 exceeds a full turn, so the angle excludes
    // nothing.
    const CylindricalSector around({0.5, 0.5, 0}, {0, 0, 1}, {1, 0, 0}, 2, 0, 2, -1, 0, 7);
    // The unit square about the axis has its side midpoints at distance 0.5 and its corners at
    // about 0.707. A hole of 0.6 therefore lets only the corners reach the sector, and the row
    // with a hole of 0.8 swallows the whole sheet.
    const CylindricalSector hole({0.5, 0.5, 0}, {0, 0, 1}, {1, 0, 0}, 2, 0.6, 2, -1, 0, 7);
    const struct {
        const char* what;
        bool got, expected;
    } cases[] = {
        {"sheet at exactly r meets the ball", sheet3DTouchesBall(bottom, {0.5, 0.5, -1}, 1), true},
        {"sheet beyond r does not", sheet3DTouchesBall(bottom, {0.5, 0.5, -1}, 0.999), false},
        {"curve at exactly r does not meet the ball", curve3DTouchesBall(edge, {0.5, 0, 0}, 1), false},
        {"curve inside the ball", curve3DInsideBall(edge, {0.5, 0, 1}, 0.5), true},
        {"sheet touching the box", sheet3DTouchesBox(bottom, {1, 2, 1, 2, -1, 0}), true},
        {"sheet inside its box", sheet3DInsideBox(bottom, {0, 1, 0, 1, 0, 0}), true},
        {"incomplete but valid sheet is still picked", sheet3DTouchesBox(sheet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, true, false), {0, 1, 0, 1, 0, 1}), true},
        {"invalid sheet meets nothing", sheet3DTouchesBox(sheet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, false), {0, 1, 0, 1, 0, 1}), false},
        {"curve across the cylinder", curve3DTouchesCylinder(edge, around), true},
        {"sheet inside the cylinder", sheet3DInsideCylinder(bottom, around), true},
        {"sheet over the hole is not inside", sheet3DInsideCylinder(bottom, hole), false},
        {"sheet ring beyond the hole meets the sector", sheet3DTouchesCylinder(bottom, hole), true},
        {"curve beyond the hole is inside", curve3DInsideCylinder(curve3({{0, -0.2f, 1}, {1, -0.2f, 1}}), hole), true},
        {"curve passing the hole closer than rho is not", curve3DInsideCylinder(edge, hole), false},
        {"sheet inside the hole meets nothing", sheet3DTouchesCylinder(bottom, CylindricalSector({0.5, 0.5, 0}, {0, 0, 1}, {1, 0, 0}, 2, 0.8, 2, -1, 0, 7)), false},
        {"curve across the hole is not", curve3DInsideCylinder(curve3({{0, 0.5f, 1}, {1, 0.5f, 1}}), hole), false},
        {"curve above the upper bound", curve3DTouchesCylinder(curve3({{0, 0, 3}, {1, 0, 3}}), around), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
}

// Checks areas against known values and lengths against a sum made in the same precision and
// order. The flags matter differently: an invalid face or curve measures 0, while the area of a
// sheet depends on complete and not on valid.
TEST(RenderPickingMeasureTest, ClosedFormsAndFloatReference) {
    const Face2D ccw = face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1, 2}, {0, 2, 3}});
    // The same square with both triangles reversed. The area of a face carries the sign of its
    // winding, so the result is -1.
    const Face2D cw = face({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 2, 1}, {0, 3, 2}});
    EXPECT_DOUBLE_EQ(face2DArea(ccw), 1.0);
    EXPECT_DOUBLE_EQ(face2DArea(cw), -1.0);
    EXPECT_EQ(face2DArea(face({{0, 0}, {1, 0}, {1, 1}}, {{0, 1, 2}}, false)), 0.0);
    double total = 0;
    for (const Sheet3D& s : unitCube()) total += sheet3DArea(s);
    EXPECT_DOUBLE_EQ(total, 6.0);
    EXPECT_EQ(sheet3DArea(sheet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, true, false)), 0.0);
    // The sheet is marked invalid but complete, and its area 0.5 * 1 * 1 is still expected.
    EXPECT_DOUBLE_EQ(sheet3DArea(sheet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, false, true)), 0.5);

    // Random polylines against the float reference (lengths in float, summed in double).
    std::mt19937 gen(43);
    std::vector<Vertex3D> pts;
    for (int i = 0; i < 500; ++i) pts.push_back(randomPoint(gen, 1000));
    double ref3 = 0, ref2 = 0;
    std::vector<Vertex2D> pts2;
    for (size_t i = 0; i < pts.size(); ++i) {
        pts2.push_back({pts[i].x, pts[i].y});
        if (i == 0) continue;
        const float dx = pts[i].x - pts[i - 1].x, dy = pts[i].y - pts[i - 1].y, dz = pts[i].z - pts[i - 1].z;
        // The arguments are floats, so the float square root is taken, and only the sum is held in
        // double. The comparison after the loop is exact, so the tested length has to round and
        // add in the same way.
        ref3 += std::sqrt(dx * dx + dy * dy + dz * dz);
        ref2 += std::sqrt(dx * dx + dy * dy);
    }
    EXPECT_EQ(curve3DLength(curve3(pts)), ref3);
    EXPECT_EQ(curve2DLength(curve2(pts2)), ref2);
    EXPECT_EQ(curve3DLength(curve3(pts, false)), 0.0);
    Curve1D c1;
    c1.setBoundingBox(qndatacarrier::BoundingBox1D(0.1f, 0.7f));
    c1.setValid(true);
    // The curve has no vertices: its length comes from the box alone, as a float difference
    // widened afterwards. Subtracting in double would give a slightly different number.
    EXPECT_EQ(curve1DLength(c1), double(0.7f - 0.1f));
}

// Each call appends one group to the same object, hit or not, so the group numbers used further
// down follow from the order of the calls. A call inserted in between shifts all later ones.
TEST(RenderPickingPlaneTest, SectionsOfCubeAndCurves) {
    qndatacarrier::PostDataObject post;
    const std::vector<Sheet3D> cube = unitCube();
    // The normal has length 2 on purpose for the check: the section must depend only on its
    // direction.
    for (const Sheet3D& s : cube) findPlaneIntersectionsOfSheet(s, {0, 0, 0.5}, {0, 0, 2}, post);
    ASSERT_EQ(post.getNumberOfGroups(), 6);
    int elements = 0;
    double length = 0;
    for (int g = 0; g < 6; ++g) {
        const auto& grp = post.getGroup(g);
        ASSERT_TRUE(grp.vertices && grp.elementIndices && grp.data);
        EXPECT_TRUE(grp.data->empty());
        const auto& v = *grp.vertices;
        const auto& e = *grp.elementIndices;
        // The two index lists hold the first and the second end of each line element.
        ASSERT_EQ(e.size(), 2u);
        // The first two sheets are z = 0 and z = 1, parallel to the cutting plane. Each of the
        // others has two triangles, and the plane cuts each of them once.
        if (g < 2) {
            EXPECT_TRUE(e[0].empty()) << "top and bottom sheets give nothing";
        } else {
            EXPECT_EQ(e[0].size(), 2u) << "two elements per side sheet";
        }
        for (size_t k = 0; k < e[0].size(); ++k) {
            const int a = e[0][k], b = e[1][k];
            EXPECT_DOUBLE_EQ(v[2][a], 0.5);
            EXPECT_DOUBLE_EQ(v[2][b], 0.5);
            for (int p : {a, b}) EXPECT_TRUE(v[0][p] == 0 || v[0][p] == 1 || v[1][p] == 0 || v[1][p] == 1);
            // Both ends have z = 0.5, so the distance in x and y is the full length. Over four
            // sides with two elements each this adds up to the perimeter 4.
            length += std::hypot(v[0][a] - v[0][b], v[1][a] - v[1][b]);
            ++elements;
        }
    }
    EXPECT_EQ(elements, 8);
    EXPECT_NEAR(length, 4.0, 1e-12);

    // Through a vertex and across the opposite edge: one element from the vertex; through an
    // edge: nothing.
    const Sheet3D tri = sheet({{0, 0, 0}, {1, -1, 0}, {1, 1, 0}}, {{0, 1, 2}});
    findPlaneIntersectionsOfSheet(tri, {0, 0, 0}, {0, 1, 0}, post);
    const auto& g1 = post.getGroup(6);
    // The reference is read before the next call appends a group to the object.
    ASSERT_EQ((*g1.elementIndices)[0].size(), 1u);
    // The element runs from the vertex at the origin to (1, 0, 0), the middle of the opposite
    // edge; these are the x values of its two ends.
    EXPECT_EQ((*g1.vertices)[0], (std::vector<double>{0, 1}));
    // The plane x = 1 contains the edge opposite the origin and leaves the rest of the triangle on
    // one side.
    findPlaneIntersectionsOfSheet(tri, {1, 0, 0}, {1, 0, 0}, post);
    EXPECT_TRUE((*post.getGroup(7).elementIndices)[0].empty());

    // A curve in the plane gives all its segments, one crossing it nothing, and a missed
    // entity still adds its group.
    const Curve3D inPlane = curve3({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}});
    findPlaneIntersectionsOfCurve(inPlane, {5, 5, 1}, {0, 0, 1}, post);
    const auto& g2 = post.getGroup(8);
    // Each segment stores its own two ends, so the shared middle vertex appears twice: the
    // segments are 0 to 1 and 2 to 3.
    EXPECT_EQ((*g2.elementIndices)[0], (std::vector<int>{0, 2}));
    EXPECT_EQ((*g2.elementIndices)[1], (std::vector<int>{1, 3}));
    findPlaneIntersectionsOfCurve(curve3({{0, 0, 0}, {0, 0, 2}}), {0, 0, 1}, {0, 0, 1}, post);
    EXPECT_TRUE((*post.getGroup(9).vertices)[0].empty());
    findPlaneIntersectionsOfSheet(cube[0], {0, 0, 9}, {0, 0, 1}, post);
    EXPECT_EQ(post.getNumberOfGroups(), 11);
    EXPECT_TRUE((*post.getGroup(10).elementIndices)[0].empty());
    // The tolerance scales with the extent: 1e-7 of a 1000-wide curve.
    findPlaneIntersectionsOfCurve(curve3({{0, 0, 1.00005f}, {1000, 0, 1}}), {0, 0, 1}, {0, 0, 1}, post);
    // The first vertex is about 5e-5 off the plane, within the tolerance 1e-7 * 1000 = 1e-4, so
    // the segment counts as lying in the plane.
    EXPECT_EQ((*post.getGroup(11).elementIndices)[0].size(), 1u);
}

// Feeds indices beyond and below the vertex range. A bad triangle has to be passed over without
// reading outside the vertex list and without ending the loop over the others.
TEST(RenderPickingRobustnessTest, BadTriangleIndicesAreSkipped) {
    Sheet3D s = sheet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1, 7}, {-1, 1, 2}});
    Point3 closest{};
    double best = INFINITY;
    EXPECT_TRUE(findClosestPointOnSheet(s, {0.2, 0.2, 1}, closest, best, -1));
    EXPECT_DOUBLE_EQ(sheet3DArea(s), 0.5);
    // The bad triangle comes first, so a loop that stopped at it would give area 0 instead of 0.5.
    const Face2D f = face({{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 9}, {0, 1, 2}});
    EXPECT_DOUBLE_EQ(face2DArea(f), 0.5);
    EXPECT_TRUE(face2DTouchesBall(f, {5, 5}, 20));
    qndatacarrier::PostDataObject post;
    findPlaneIntersectionsOfSheet(s, {0, 0.5, 0}, {0, 1, 0}, post);
    // The plane y = 0.5 cuts the one usable triangle once; the two bad ones must add no element.
    EXPECT_EQ((*post.getGroup(0).elementIndices)[0].size(), 1u);
}

namespace {

// Every primitive over one render data, folded into a list of results.
std::vector<double> runAll(const std::vector<Sheet3D>& sheets, const std::vector<Curve3D>& curves) {
    std::vector<double> out;
    // The axis is neither of unit length nor along a coordinate axis, which sends the calls
    // through the general, tilted case.
    const CylindricalSector cyl({0.5, 0.5, 0.5}, {0, 1, 1}, {1, 0, 0}, 0.6, 0.2, 0.5, -0.5, 0.3, 2.5);
    for (const Sheet3D& s : sheets) {
        out.push_back(sheet3DTouchesBox(s, {0.2, 0.6, 0.1, 0.4, 0.3, 0.9}));
        out.push_back(sheet3DTouchesBall(s, {0.4, 0.5, 0.6}, 0.45));
        out.push_back(sheet3DTouchesCylinder(s, cyl));
        out.push_back(sheet3DInsideCylinder(s, cyl));
        out.push_back(sheet3DArea(s));
        Point3 c{};
        double best = INFINITY;
        findClosestPointOnSheet(s, {0.3, 0.7, 0.2}, c, best, -1);
        out.push_back(best);
        std::vector<std::pair<double, int>> hits;
        std::vector<double> normals;
        findLineIntersectionsOnSheet(s, {0.3, 0.4, -1}, {0.35, 0.45, 2}, hits, normals);
        // The number of hits varies from sheet to sheet, so a lost or additional hit changes the
        // length of the list and the comparison notices it.
        for (const auto& h : hits) out.push_back(h.first);
    }
    for (const Curve3D& c : curves) {
        out.push_back(curve3DTouchesCylinder(c, cyl));
        out.push_back(curve3DTouchesBox(c, {0.2, 0.6, 0.1, 0.4, 0.3, 0.9}));
        out.push_back(curve3DLength(c));
    }
    return out;
}

// The input and output of one thread. The sheets and curves are shared by pointer and only read;
// the result belongs to one thread alone.
struct RaceInput {
    const std::vector<Sheet3D>* sheets;
    const std::vector<Curve3D>* curves;
    std::vector<double> result;
};

}  // namespace

// Runs all primitives from eight threads over the same sheets and curves. Hidden shared state,
// such as a cache filled during a call, could show up as a result that differs from the
// single-threaded one.
TEST(RenderPickingRace, EightThreadsGiveSingleThreadResults) {
    std::mt19937 gen(47);
    std::vector<Sheet3D> sheets;
    std::vector<Curve3D> curves;
    for (int k = 0; k < 40; ++k) {
        std::vector<Vertex3D> vs;
        std::vector<std::array<int, 3>> tris;
        for (int i = 0; i < 30; ++i) {
            const Vertex3D p = randomPoint(gen, 1);
            // Maps the range -1 to 1 onto the unit cube, where the fixed boxes, balls and lines of
            // runAll() lie.
            vs.push_back({0.5f + 0.5f * p.x, 0.5f + 0.5f * p.y, 0.5f + 0.5f * p.z});
        }
        // Each triangle shares two vertices with the next, which makes 28 triangles from 30
        // vertices.
        for (int t = 0; t + 2 < 30; ++t) tris.push_back({t, t + 1, t + 2});
        sheets.push_back(sheet(vs, tris));
        curves.push_back(curve3(vs));
    }
    const std::vector<double> expected = runAll(sheets, curves);
    // Sized once and left alone afterwards: the threads hold pointers to the elements, and a
    // reallocation would leave them dangling.
    std::vector<RaceInput> inputs(8, RaceInput{&sheets, &curves, {}});
    std::vector<pthread_t> threads(8);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(pthread_create(&threads[i], nullptr,
                                 [](void* arg) -> void* {
                                     auto* in = static_cast<RaceInput*>(arg);
                                     // Each repetition overwrites the last one. Repeating the work
                                     // lengthens the time in which the threads overlap.
                                     for (int rep = 0; rep < 5; ++rep) in->result = runAll(*in->sheets, *in->curves);
                                     return nullptr;
                                 },
                                 &inputs[i]),
                  0);
    // All threads must have ended before the results are read and before the shared vectors go out
    // of scope.
    for (pthread_t t : threads) pthread_join(t, nullptr);
    // The lists are compared exactly: the same calls on the same data in the same order must give
    // the same bits.
    for (const RaceInput& in : inputs) EXPECT_EQ(in.result, expected);
}
