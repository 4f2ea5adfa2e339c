// Tests of the retriangulation of a merged face and of its single steps.
#include "geom3virtual_render.h"

#include <gtest/gtest.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "renderdrawgeom.h"
#include "virtualtopo.h"

namespace {

using qnvec::DVec3;
using Tris = std::vector<RenderTriUpdate>;
using VtxTris = RenderFaceUpdate::VertexTriangles;

const DVec3 kUp(0, 0, 1);

// A planar triangulation under repair: vertex i stands for real point i.
struct Mesh {
    RenderVertexArray verts;
    // Runs parallel to verts: entry i is the real point of vertex i, and -1 marks a vertex made by
    // a bisection, which stands for no real point.
    std::vector<int> vtxOrig;
    Tris tris;

    // Both arrays must grow together. The next point number is taken from the length of vtxOrig,
    // so a vertex pushed by hand needs its own entry there, or later vertices get wrong points.
    int add(double x, double y, const DVec3& normal = kUp) {
        verts.push_back({DVec3(x, y, 0), normal});
        vtxOrig.push_back(static_cast<int>(vtxOrig.size()));
        return static_cast<int>(verts.size()) - 1;
    }
    // The normal is computed at once from the present positions, so the vertices must be there
    // before. In this plane a counterclockwise order gives +z.
    void tri(int a, int b, int c) { tris.emplace_back(a, b, c, verts); }
    // For each vertex the indices of the triangles that use it. This is a snapshot: code that
    // changes corners or adds triangles must update the lists itself or build them again. Dead
    // triangles are listed too, since the alive flags are not known here.
    VtxTris vtxTris() const {
        VtxTris out(verts.size());
        for (std::size_t t = 0; t < tris.size(); ++t)
            for (int i = 0; i < 3; ++i) out[static_cast<std::size_t>(tris[t].getVertices()[i])].insert(static_cast<int>(t));
        return out;
    }
};

// Corners in stored order, so a comparison also fails on a rotated or reversed triangle.
std::vector<int> corners(const RenderTriUpdate& t) {
    return {t.getVertices()[0], t.getVertices()[1], t.getVertices()[2]};
}

// Positive for a counterclockwise triangle seen from +z. Summing it over a mesh shows a gap as
// well as a triangle turned over, because the latter counts negative.
double signedArea(const Mesh& m, const RenderTriUpdate& t) {
    const DVec3& a = m.verts[static_cast<std::size_t>(t.getVertices()[0])].first;
    const DVec3& b = m.verts[static_cast<std::size_t>(t.getVertices()[1])].first;
    const DVec3& c = m.verts[static_cast<std::size_t>(t.getVertices()[2])].first;
    return 0.5 * qnvec::cross(b - a, c - a).z;
}

// The failure's key and file.
template <class F>
void expectFailure(F&& f, const char* key) {
    // Only the library's exception type is caught; another type goes through and fails the test by
    // itself.
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_EQ(e.getMessage(0), key);
        EXPECT_EQ(e.getFile(0), "geom3virtual_render");
    }
}

// Two triangles (0, 1, 2) and (2, 1, 3) on the unit square's diagonal 1-2.
Mesh twoTriangles() {
    // The diagonal runs 1 -> 2 in the first triangle and 2 -> 1 in the second, as it must when
    // both face the same way. The adjacency lookups tell the two sides of an edge apart by this
    // direction.
    Mesh m;
    m.add(0, 0);
    m.add(1, 0);
    m.add(0, 1);
    m.add(1, 1);
    m.tri(0, 1, 2);
    m.tri(2, 1, 3);
    return m;
}

TEST(RenderFaceUpdateRetriAdjacency, BothSidesOfAnEdgeAndTheBoundary) {
    const Mesh m = twoTriangles();
    const VtxTris vt = m.vtxTris();
    struct Case {
        int a, b, expected;
    };
    // The lookup goes by direction: 1 -> 2 belongs to triangle 0, 2 -> 1 to triangle 1. The edge 0
    // -> 1 has triangle 0 on one side, and its reverse 1 -> 0 gives -1 for the boundary. A pair
    // that is no edge, such as 0 -> 3, gives -1 too.
    for (const Case& c : {Case{1, 2, 0}, Case{2, 1, 1}, Case{0, 1, 0}, Case{1, 0, -1}, Case{1, 3, 1}, Case{3, 1, -1},
                          Case{0, 3, -1}}) {
        SCOPED_TRACE(testing::Message() << c.a << "->" << c.b);
        EXPECT_EQ(RenderFaceUpdate::getAdjTri(c.a, c.b, vt, m.tris), c.expected);
    }
    // The first two corners are read as a directed edge and the third is compared with the
    // triangle on that side. So (1, 0, 2) is false although triangle 0 has these three corners: no
    // triangle runs 1 -> 0.
    EXPECT_TRUE(RenderFaceUpdate::isTriangle(1, 2, 0, vt, m.tris));
    EXPECT_TRUE(RenderFaceUpdate::isTriangle(2, 1, 3, vt, m.tris));
    EXPECT_FALSE(RenderFaceUpdate::isTriangle(1, 2, 3, vt, m.tris));
    EXPECT_FALSE(RenderFaceUpdate::isTriangle(1, 0, 2, vt, m.tris));
}

TEST(RenderFaceUpdateRetriAdjacency, EdgePartitionNeedsAFreeEdgeWithTwoAliveTriangles) {
    // Each of the false cases breaks one condition alone: the edge is constrained, collapsed, has
    // a dead triangle, or has a single one. A check dropped by mistake therefore shows under its
    // own name.
    struct Case {
        const char* name;
        int a, b;
        bool constrained, collapsed, secondDead, expected;
    };
    for (const Case& c : {Case{"interior", 1, 2, false, false, false, true},
                          Case{"constrained", 1, 2, true, false, false, false},
                          Case{"collapsed", 2, 1, false, true, false, false},
                          Case{"dead neighbour", 1, 2, false, false, true, false},
                          Case{"boundary", 0, 1, false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        const Mesh m = twoTriangles();
        SortedIntPairHashMap<bool> constr;
        SortedIntPairHash<int> collapse;
        if (c.constrained) constr.getValue(constr.insert(c.a, c.b).first) = true;
        if (c.collapsed) collapse.insert(c.a, c.b);
        qnvec::TvBoolVector alive(2, true);
        if (c.secondDead) alive.clear(1);
        // Starting from 7, an index no triangle here has, proves that the pair was written. The
        // first entry is the triangle that runs a -> b, the second the one that runs b -> a.
        std::pair<int, int> tp{7, 7};
        EXPECT_EQ(RenderFaceUpdate::checkEdgPartition(c.a, c.b, constr, collapse, m.tris, m.vtxTris(), alive, tp),
                  c.expected);
        if (c.expected) {
            EXPECT_EQ(tp, std::make_pair(0, 1));
        }
    }
}

TEST(RenderFaceUpdateRetriBisect, SplitsBothTrianglesAndKeepsTheListsRight) {
    for (bool opposedNormals : {false, true}) {
        SCOPED_TRACE(opposedNormals ? "normals cancel" : "normals agree");
        Mesh m = twoTriangles();
        // The midpoint's normal is the sum of the end normals brought to unit length. Here the sum
        // is (1, 1, 2) / sqrt(2), so x and y agree. Opposed normals add up to zero, which must
        // stay a zero vector instead of being divided by its length.
        m.verts[1].second = DVec3(1, 0, 1) / std::sqrt(2.0);
        m.verts[2].second = opposedNormals ? m.verts[1].second * -1.0 : DVec3(0, 1, 1) / std::sqrt(2.0);
        VtxTris vt = m.vtxTris();
        qnvec::TvBoolVector alive(2, true);
        // The second triangle is dead before the split. It is split like the other one, and its
        // new half must be dead as well, or the bisection would bring removed area back.
        alive.clear(1);
        // Maps a triangle to a side number. The new halves 2 and 3 must get the entries of the
        // triangles 0 and 1 they were cut from.
        std::map<int, int> sides = {{0, 0}, {1, 1}};
        RenderFaceUpdate::bisectTriEdg({1, 2}, m.verts, m.vtxOrig, vt, m.tris, alive, sides);

        ASSERT_EQ(m.verts.size(), 5u);
        EXPECT_EQ(m.vtxOrig[4], -1);
        EXPECT_DOUBLE_EQ(m.verts[4].first.x, 0.5);
        EXPECT_DOUBLE_EQ(m.verts[4].first.y, 0.5);
        const DVec3 n = m.verts[4].second;
        if (opposedNormals) {
            EXPECT_EQ(n.norm2(), 0.0);
        } else {
            EXPECT_NEAR(n.norm(), 1.0, 1e-15);
            EXPECT_NEAR(n.x, n.y, 1e-15);
        }
        ASSERT_EQ(m.tris.size(), 4u);
        ASSERT_EQ(alive.size(), 4u);
        // The old triangle keeps its index and loses one end of the edge to the midpoint 4; the
        // other half is appended. Both keep the original direction round the triangle: (0, 1, 2)
        // becomes (0, 1, 4) and (0, 4, 2).
        EXPECT_EQ(corners(m.tris[0]), (std::vector<int>{0, 1, 4}));
        EXPECT_EQ(corners(m.tris[2]), (std::vector<int>{0, 4, 2}));
        EXPECT_TRUE(alive(2));
        EXPECT_FALSE(alive(3));  // the copy takes its triangle's flag
        EXPECT_EQ(sides[2], 0);
        EXPECT_EQ(sides[3], 1);
        // Dead triangles count here too: the four pieces together must still cover the unit
        // square, with none turned over.
        double area = 0;
        for (const RenderTriUpdate& t : m.tris) {
            EXPECT_GT(t.getNormal().z, 0);
            area += signedArea(m, t);
        }
        EXPECT_NEAR(area, 1.0, 1e-15);
        // The incremental lists name what a fresh build names.
        const VtxTris fresh = m.vtxTris();
        // Compared as sets because the order of insertion may differ. Vertex 2, for example, must
        // have lost triangle 0 and gained triangle 2.
        for (std::size_t v = 0; v < fresh.size(); ++v) {
            std::set<int> a(vt[v].begin(), vt[v].end()), b(fresh[v].begin(), fresh[v].end());
            EXPECT_EQ(a, b) << "vertex " << v;
        }
        EXPECT_TRUE(RenderFaceUpdate::isTriangle(4, 2, 0, vt, m.tris));
        EXPECT_TRUE(RenderFaceUpdate::isTriangle(2, 4, 3, vt, m.tris));
    }
}

TEST(RenderFaceUpdateRetriBisect, ThirdFaceOnAnEdgeGetsTheOnlyMidpoint) {
    // Edge 0-1 carries one triangle of each of the faces 10, 11 and 12.
    Mesh m;
    m.add(0, 0);
    m.add(1, 0);
    m.add(0.5, 1);
    m.add(0.5, -1);
    // Pushed by hand because add places its points at z = 0; the entry in vtxOrig on the next line
    // keeps the two arrays in step.
    m.verts.push_back({DVec3(0.5, 0, 1), kUp});
    m.vtxOrig.push_back(4);
    m.tri(0, 1, 2);
    m.tri(1, 0, 3);
    m.tri(0, 1, 4);
    m.add(1.5, 1);
    m.tri(1, 5, 2);  // edge 1-2 has two triangles of face 10 only
    // The face of each triangle, parallel to tris. The call appends to both, so that the new half
    // belongs to the face of the triangle it was cut from.
    std::vector<int> triFace = {10, 11, 12, 10};
    SortedIntPairHashMap<bool> constr;
    SortedIntPairHash<int> collapse;
    DirectLevelMap<int> pointVtx(6, -1);
    // An edge may keep the triangles of two faces. The third face's triangle (0, 1, 4) is cut at
    // the new vertex 6 into (0, 6, 4) and (6, 1, 4), so it no longer uses the edge 0-1, and the
    // triangles of the faces 10 and 11 stay whole.
    RenderFaceUpdate::bisectNonMfdTriEdg(collapse, constr, m.verts, pointVtx, m.vtxOrig, m.tris, triFace);
    ASSERT_EQ(m.verts.size(), 7u);
    EXPECT_EQ(m.vtxOrig[6], -1);
    ASSERT_EQ(m.tris.size(), 5u);
    EXPECT_EQ(triFace, (std::vector<int>{10, 11, 12, 10, 12}));
    EXPECT_EQ(corners(m.tris[2]), (std::vector<int>{0, 6, 4}));
    EXPECT_EQ(corners(m.tris[4]), (std::vector<int>{6, 1, 4}));
    EXPECT_EQ(corners(m.tris[0]), (std::vector<int>{0, 1, 2}));

    // A constrained edge is never split, and one face three times on an edge is refused.
    Mesh c = twoTriangles();
    std::vector<int> faces = {1, 2};
    // The same corners as triangle 0, rotated, which puts three triangles of three faces on the
    // edge 1-2. The edges 0-1 and 0-2 have two each, so the constraint on 1-2 alone decides that
    // nothing is split.
    c.tri(1, 2, 0);
    faces.push_back(3);
    SortedIntPairHashMap<bool> fixed;
    fixed.getValue(fixed.insert(1, 2).first) = true;
    RenderFaceUpdate::bisectNonMfdTriEdg(collapse, fixed, c.verts, pointVtx, c.vtxOrig, c.tris, faces);
    EXPECT_EQ(c.tris.size(), 3u);

    // The same three triangles, now all of face 1 and without a constraint. One face cannot have
    // three triangles on one edge, so this ends in an exception.
    Mesh t = twoTriangles();
    t.tri(1, 2, 0);
    std::vector<int> same = {1, 1, 1};
    expectFailure([&] { RenderFaceUpdate::bisectNonMfdTriEdg(collapse, constr, t.verts, pointVtx, t.vtxOrig, t.tris, same); },
                  "Internal_geometry_error");
}

TEST(RenderFaceUpdateRetriBisect, SpanningEdgeOfOneChainIsSplit) {
    // Collapsed pairs 0-1 and 1-2 form one chain; the triangle edge 0-2 spans it.
    Mesh m;
    m.add(0, 0);
    m.add(0.5, -0.1);
    m.add(1, 0);
    m.add(0.5, 1);
    // The edge 0-2 is the inner edge of the two triangles and is itself no collapsed pair, but
    // both its ends lie on the chain. Merging the chain would shrink it to a point together with
    // the triangle (0, 2, 3), whose area must not be lost.
    m.tri(0, 1, 2);
    m.tri(0, 2, 3);
    SortedIntPairHashMap<bool> constr;
    SortedIntPairHash<int> collapse;
    collapse.insert(0, 1);
    collapse.insert(1, 2);
    DirectLevelMap<int> pointVtx(4, 0);
    RenderFaceUpdate::bisectSpanningTriEdg(collapse, constr, m.verts, pointVtx, m.vtxOrig, m.tris);
    ASSERT_EQ(m.verts.size(), 5u);
    EXPECT_EQ(m.tris.size(), 4u);
    double area = 0;
    for (const RenderTriUpdate& t : m.tris) {
        // After the split each triangle has exactly one of the vertices 0 and 2, as the midpoint 4
        // stands between them.
        EXPECT_EQ(std::count(t.getVertices(), t.getVertices() + 3, 0) + std::count(t.getVertices(), t.getVertices() + 3, 2), 1);
        area += signedArea(m, t);
    }
    // The area must not change: 0.05 from (0, 1, 2), with height 0.1 below the edge, and 0.5 from
    // (0, 2, 3).
    EXPECT_NEAR(area, 0.5 * 0.1 + 0.5, 1e-15);
}

TEST(RenderFaceUpdateRetriPartition, InnerPointsSplitTheTriangleInOrder) {
    struct Case {
        const char* name;
        qngeom::Direction dir;
        bool triangleFromLarger;
    };
    // Whichever way the inner list and the triangle run, the pieces follow 0 - 0.3 - 0.5 - 1.
    for (const Case& c : {Case{"forward", qngeom::Forward, false}, Case{"reverse", qngeom::Reverse, false},
                          Case{"forward, edge run backwards", qngeom::Forward, true},
                          Case{"reverse, edge run backwards", qngeom::Reverse, true}}) {
        SCOPED_TRACE(c.name);
        Mesh m;
        m.add(0, 0);
        m.add(1, 0);
        m.add(0.5, 1);
        if (c.triangleFromLarger)
            m.tri(1, 0, 2);
        else
            m.tri(0, 1, 2);
        // With the edge running 1 -> 0, the third corner must lie below it for a counterclockwise
        // order. The triangle is built again because its normal was computed from the old
        // position.
        if (c.triangleFromLarger) {  // keep the triangle facing up
            m.verts[2].first.y = -1;
            m.tris[0] = RenderTriUpdate(1, 0, 2, m.verts);
        }
        // Real points 3 and 4 at 0.3 and 0.5 along 0-1, listed from 0 for Forward, from 1 for Reverse.
        std::vector<DVec3> pts = {m.verts[0].first, m.verts[1].first, m.verts[2].first, DVec3(0.3, 0, 0), DVec3(0.5, 0, 0)};
        // The order of insertion is the order along the edge, so the same two points go in as 3, 4
        // or as 4, 3 depending on the direction.
        qnvec::SmallSet<int, 2> inner;
        if (c.dir == qngeom::Forward) {
            inner.insert(3);
            inner.insert(4);
        } else {
            inner.insert(4);
            inner.insert(3);
        }
        RenderFaceUpdate::MergedSegMap segs;
        // The key has the smaller vertex first whichever way the triangle runs. The stored
        // direction tells from which end of the key the inner points are listed.
        segs[{0, 1}] = {c.dir, inner};
        SortedIntPairHashMap<bool> constr;
        constr.getValue(constr.insert(0, 1).first) = true;
        DirectLevelMap<int> pointVtx(5, -1);
        // Raising the level makes the entries invalid. Otherwise the points 3 and 4 would pass for
        // points already placed at vertex 0, and no vertices would be made for them.
        pointVtx.setLevel(0);
        for (int i = 0; i < 3; ++i) pointVtx.set(i, i);
        RenderFaceUpdate::partitionMergedTriEdg(segs, pts, m.verts, pointVtx, m.vtxOrig, m.tris, constr);

        // Two inner points cut the edge into three pieces, and each piece forms one triangle with
        // the opposite corner.
        ASSERT_EQ(m.tris.size(), 3u);
        ASSERT_EQ(m.verts.size(), 5u);
        const int v3 = pointVtx[3].value, v4 = pointVtx[4].value;
        EXPECT_EQ(m.vtxOrig[static_cast<std::size_t>(v3)], 3);
        EXPECT_DOUBLE_EQ(m.verts[static_cast<std::size_t>(v3)].first.x, 0.3);
        // The second value of find is true for a missing pair, so a pair counts as constrained
        // only when it is there and its value is true.
        auto constrained = [&](int a, int b) {
            const auto f = constr.find(a, b);
            return !f.second && constr.getValue(f.first);
        };
        // The whole edge stays in the table with its value set to false, while the three pieces
        // get true. A caller that only asks contains would still take 0-1 for constrained.
        EXPECT_TRUE(constr.contains(0, 1));
        EXPECT_FALSE(constrained(0, 1));
        EXPECT_TRUE(constrained(0, v3));
        EXPECT_TRUE(constrained(v3, v4));
        EXPECT_TRUE(constrained(v4, 1));
        // The pair would skip the point at 0.3; finding it constrained would mean that the inner
        // points were strung together in the wrong order.
        EXPECT_FALSE(constrained(0, v4));
        double area = 0;
        for (const RenderTriUpdate& t : m.tris) {
            EXPECT_GT(t.getNormal().z, 0);
            area += signedArea(m, t);
        }
        EXPECT_NEAR(area, 0.5, 1e-15);
    }
}

// The fan of vertex 0 over the polygon 1, 2, 3, 4 (vertex 2 reflex) after vertex 0 moved from
// (0, 0) to (1, 0.2): triangle (0, 2, 3) turned over; swapping 0-3 repairs it. mirrored: every
// triangle turned over.
Mesh movedFan(bool mirrored) {
    Mesh m;
    m.add(0, 0);
    m.add(2, 0);
    m.add(1, 0.5);
    m.add(2, 2);
    m.add(0, 2);
    m.tri(0, 1, 2);
    m.tri(0, 2, 3);
    m.tri(0, 3, 4);
    // The position is changed behind the triangles' backs, so they still hold the normals of the
    // old place. Without that old normal setVtx would have nothing to compare with and could not
    // flag the triangle.
    m.verts[0].first = DVec3(1, 0.2, 0);
    if (mirrored)
        for (auto& v : m.verts) v.first.x = -v.first.x;
    // The vertex index stays 0; the call serves to recompute the normal. For (0, 2, 3) the z
    // component is now 0 * 1.8 - 0.3 * 1 = -0.3, so its corner 0 is flagged. Vertex 0 is the first
    // corner in each triangle, hence the fixed slot.
    for (RenderTriUpdate& t : m.tris) t.setVtx(0, 0, m.verts);
    return m;
}

TEST(RenderFaceUpdateRetriSwap, TurnedOverTriangleIsRepairedUnlessConstrained) {
    struct Case {
        const char* name;
        bool constrained, mirrored, swapped;
    };
    for (const Case& c : {Case{"one turned over", false, false, true}, Case{"constrained edge", true, false, false},
                          Case{"all turned over", false, true, false}}) {
        SCOPED_TRACE(c.name);
        Mesh m = movedFan(c.mirrored);
        SortedIntPairHashMap<bool> constr;
        // With 0-3 fixed, the other edge of the flagged corner, 0-2, offers no way out: its swap
        // would give (1, 2, 3), which faces down because vertex 2 is reflex. The triangles must
        // then stay as they are.
        if (c.constrained) constr.getValue(constr.insert(0, 3).first) = true;
        const Tris before = m.tris;
        // The set of moved points is empty, so the flags raised by setVtx have to be enough to
        // find the edge.
        RenderFaceUpdate::swapTriEdg({}, constr, m.verts, m.vtxOrig, m.tris);
        ASSERT_EQ(m.tris.size(), 3u);
        if (!c.swapped) {
            for (std::size_t t = 0; t < 3; ++t) EXPECT_EQ(corners(m.tris[t]), corners(before[t]));
            continue;
        }
        // The swap replaces (0, 2, 3) and (0, 3, 4) by (0, 2, 4) and (2, 3, 4), with z components
        // 0.3 and 3. The edges are compared without direction, since the order of the new corners
        // is not fixed by this test.
        std::set<std::pair<int, int>> edges;
        for (const RenderTriUpdate& t : m.tris) {
            EXPECT_GT(t.getNormal().z, 0);
            EXPECT_GT(t.getNormalOrig().z, 0);
            for (int i = 0; i < 3; ++i) edges.insert(std::minmax(t.getVertices()[i], t.getVertices()[(i + 1) % 3]));
        }
        EXPECT_TRUE(edges.count({2, 4}));
        EXPECT_FALSE(edges.count({0, 3}));
    }
}

TEST(RenderFaceUpdateRetriSwap, DiagonalThatIsAlreadyAnEdgeIsNotTaken) {
    Mesh m = movedFan(false);
    // A fourth triangle already joins 2 and 4 (folded over the fan).
    m.tri(4, 2, 1);
    SortedIntPairHashMap<bool> constr;
    const Tris before = m.tris;
    // Taking the diagonal here would put three triangles on the edge 2-4, the two new ones and the
    // fourth. The turned over triangle is left in place instead.
    RenderFaceUpdate::swapTriEdg({}, constr, m.verts, m.vtxOrig, m.tris);
    for (std::size_t t = 0; t < before.size(); ++t) EXPECT_EQ(corners(m.tris[t]), corners(before[t]));
}

TEST(RenderFaceUpdateRetriCollapse, HoleClosedByALoopOfCollapsedEdges) {
    // A ring between the square (0,0)-(3,3) and the hole (1,1)-(2,2); the hole's four edges
    // collapse into a copy of its first corner.
    Mesh m;
    for (const auto& q : {std::pair{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 1}, {2, 1}, {2, 2}, {1, 2}}) m.add(q.first, q.second);
    const int o0 = 0, o1 = 1, o2 = 2, o3 = 3, i0 = 4, i1 = 5, i2 = 6, i3 = 7;
    m.tri(o0, o1, i1);
    m.tri(o0, i1, i0);
    m.tri(o1, o2, i2);
    m.tri(o1, i2, i1);
    m.tri(o2, o3, i3);
    m.tri(o2, i3, i2);
    m.tri(o3, o0, i0);
    m.tri(o3, i0, i3);
    // Vertex 8, at the place of the first hole corner. No triangle uses it yet; it enters the mesh
    // when the hole corners are replaced by it.
    const int copy = m.add(1, 1);
    DirectLevelMap<int> pointVtx(9, -1);
    pointVtx.setLevel(0);
    for (int i = 0; i < 9; ++i) pointVtx.set(i, i);
    // The keys and values are real points. Points and vertices have the same numbers here, which
    // the identity in pointVtx above says to the code.
    const std::map<int, int> pointMerge = {{i0, copy}, {i1, copy}, {i2, copy}, {i3, copy}};
    SortedIntPairHash<int> collapse;
    // The four pairs close to a loop, so this chain has no first and last vertex as an open one
    // does.
    collapse.insert(i0, i1);
    collapse.insert(i1, i2);
    collapse.insert(i2, i3);
    collapse.insert(i3, i0);
    SortedIntPairHashMap<bool> constr;
    for (int k = 0; k < 4; ++k) constr.getValue(constr.insert(k, (k + 1) % 4).first) = true;
    // Lists what has to survive: the square's corners and the copy. The four hole corners are left
    // out, which allows their triangles to go.
    QnIntHashSet keep(9, true);
    for (int k : {o0, o1, o2, o3, copy}) keep.insert(&k);
    qnvec::TvBoolVector alive(m.tris.size(), true);
    RenderFaceUpdate::removedCollapsedComponents(keep, collapse, pointMerge, constr, m.verts, pointVtx, m.vtxOrig,
                                                 m.tris, alive);
    double area = 0;
    int kept = 0;
    for (std::size_t t = 0; t < m.tris.size(); ++t) {
        // Removed triangles stay in the array and are only marked dead, so anything that reads
        // tris after this call has to look at the flags.
        if (!alive(t)) continue;
        ++kept;
        EXPECT_TRUE(std::count(m.tris[t].getVertices(), m.tris[t].getVertices() + 3, copy) == 1);
        EXPECT_GT(signedArea(m, m.tris[t]), 0);
        area += signedArea(m, m.tris[t]);
    }
    // The four triangles with two hole corners shrink to an edge and go. The four on the square's
    // sides remain as a fan round the copy. Their area is the full 3 * 3 = 9, the hole of area 1
    // included, where the ring had 8.
    EXPECT_EQ(kept, 4);
    EXPECT_DOUBLE_EQ(area, 9.0);
    // The square's sides stay constrained.
    for (int k = 0; k < 4; ++k) {
        const auto f = constr.find(k, (k + 1) % 4);
        ASSERT_FALSE(f.second);
        EXPECT_TRUE(constr.getValue(f.first));
    }
}

TEST(RenderFaceUpdateRetriCollapse, KeptCornerInTheWindowIsBisectedAround) {
    // The boundary chain 0-1-2 with K = 3 above 1 and P = 4 above K, both neighbours of 0 and
    // 2; Z = 5 beyond the edge 0-P. The first window (0 to 2 round P) would remove K, which
    // carries a vertex: the edge 0-P is bisected and the window then closes round K.
    Mesh m;
    for (const auto& q : {std::pair{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, 2}, {-1, 2}}) m.add(q.first, q.second);
    m.tri(0, 1, 3);
    m.tri(3, 1, 2);
    m.tri(0, 3, 4);
    m.tri(3, 2, 4);
    m.tri(0, 4, 5);
    VtxTris vt = m.vtxTris();
    // The order matters: the chain is listed along the boundary, with neighbours joined by the
    // collapsed pairs below. The merge leaves its first vertex 0 and replaces 1 and 2 by it.
    qnvec::SmallSet<int, 4> chain;
    for (int v : {0, 1, 2}) chain.insert(v);
    SortedIntPairHash<int> collapse;
    collapse.insert(0, 1);
    collapse.insert(1, 2);
    SortedIntPairHashMap<bool> constr;
    // K, P and Z must survive, so a window that would remove K's last triangles cannot be taken.
    QnIntHashSet keep(4, true);
    for (int k : {3, 4, 5}) keep.insert(&k);
    qnvec::TvBoolVector alive(m.tris.size(), true);
    // Without the midpoint, putting 0 for 2 in (3, 2, 4) would give (3, 0, 4) and a second
    // directed edge 0 -> 4 beside the one in (0, 4, 5). Cutting the edge 0-P first takes it away
    // from (0, 4, 5).
    RenderFaceUpdate::mergePointsAndRemoveTris(keep, collapse, chain, false, true, constr, m.verts, m.vtxOrig, vt,
                                               m.tris, alive);
    ASSERT_EQ(m.verts.size(), 7u);  // one midpoint, on 0-P
    EXPECT_DOUBLE_EQ(m.verts[6].first.x, 0.5);
    EXPECT_DOUBLE_EQ(m.verts[6].first.y, 1.0);
    // Each directed edge may occur once among the living triangles. A repeated one means two
    // triangles lie on the same side of an edge.
    std::set<std::pair<int, int>> directed;
    std::set<int> used;
    for (std::size_t t = 0; t < m.tris.size(); ++t) {
        if (!alive(t)) continue;
        const int* v = m.tris[t].getVertices();
        EXPECT_TRUE(v[0] != v[1] && v[1] != v[2] && v[2] != v[0]) << "triangle " << t;
        for (int i = 0; i < 3; ++i) {
            used.insert(v[i]);
            EXPECT_TRUE(directed.insert({v[i], v[(i + 1) % 3]}).second);
        }
    }
    // The merged vertices 1 and 2 are gone, and K is still there next to the new midpoint 6.
    EXPECT_EQ(used, (std::set<int>{0, 3, 4, 5, 6}));
}

TEST(RenderFaceUpdateRetriCollapse, SeveralCommonNeighboursNeedOneCountedOnce) {
    // Chain 0-1 with the common neighbours 2 and 3; the window's triangles decide which one
    // borders it: the neighbour whose edge to 0 occurs once.
    Mesh m;
    m.add(0, 0);
    m.add(1, 0);
    m.add(0.5, 1);
    m.add(0.5, 2);
    // The edge 0-2 is in both triangles and the edge 0-3 only in the second. With both marked for
    // removal, 0-2 lies inside the window and 0-3 on its border, so 3 is the neighbour that
    // counts.
    m.tri(0, 1, 2);
    m.tri(2, 3, 0);
    const VtxTris vt = m.vtxTris();
    qnvec::SmallSet<int, 4> chain;
    chain.insert(0);
    chain.insert(1);
    qnvec::SmallSet<int, 2> common;
    common.insert(2);
    common.insert(3);
    SortedIntPairHashMap<bool> constr;
    SortedIntPairHash<int> collapse;
    // Left empty, so no vertex stands in the way of removing the triangles.
    QnIntHashSet keep(1, true);
    qnvec::TvBoolVector alive(2, true);
    std::set<std::pair<int, int>> refused;
    // Starts as (0, 0), so the pair (-1, -1) checked below was written by the call; it says that
    // no edge has to be bisected first.
    std::pair<int, int> edge;
    struct Case {
        const char* name;
        std::vector<int> toRemove;
        bool fails;
    };
    // With no triangle marked, neither 0-2 nor 0-3 is counted once. No neighbour can be chosen
    // then, and the code treats this as a broken precondition and throws.
    for (const Case& c : {Case{"edge 0-2 twice, 0-3 once", {0, 1}, false}, Case{"no edge to 0 counted", {}, true}}) {
        SCOPED_TRACE(c.name);
        qnvec::SparseIndexSet<4> toRemove;
        for (int t : c.toRemove) toRemove.insert(t);
        auto run = [&] {
            return RenderFaceUpdate::checkTrisToRemove(chain, 0, 1, toRemove, common, keep, constr, collapse, m.tris,
                                                       m.vtxOrig, vt, alive, edge, refused);
        };
        if (c.fails) {
            expectFailure(run, "Tavrel_assertion_failure");
        } else {
            EXPECT_TRUE(run());
            EXPECT_EQ(edge, std::make_pair(-1, -1));
        }
    }
}

// The retriangulation of one virtual face from hand-made real render data.
struct FaceFixture {
    // The update built from these members only refers to them, so the fixture must live as long as
    // the update does. Members may be changed freely before update() is called.
    qngeom::VirtualTopo topo;
    qndatacarrier::RenderGeom3D real;
    std::vector<std::pair<int, qngeom::Direction>> faces;
    SortedIntPairHash<int> curveSegs;
    std::set<int> swapVtx, faceEdges;
    std::map<int, int> collapseEdgeMap, pointMerge, pointRenumber;
    std::vector<qnvec::SmallSet<std::pair<int, int>, 4>> edgeFaceAdj;
    // Both lists hold real point numbers: edgePoints the run of points along each edge,
    // sheetPoints the real point of each vertex of a sheet.
    std::vector<std::vector<int>> edgePoints, sheetPoints;
    qnvec::TvBoolVector faceUsed;
    std::vector<DVec3> pts;

    // One sheet over points 0 .. 3 (the unit square), triangles as given.
    FaceFixture(const std::vector<std::array<int, 3>>& triangles, qngeom::Direction dir) : faceUsed(1, true) {
        real.allocate(0, 1, 0, 4);
        pts = {DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(1, 1, 0), DVec3(0, 1, 0)};
        qndatacarrier::Sheet3D& s = real.sheet(0);
        // The sheet's vertices are stored as float while pts keeps double. The coordinates used
        // here, 0, 0.5 and 1, are exact in both, so comparisons need no tolerance.
        s.allocate(4, static_cast<int>(triangles.size()));
        for (int i = 0; i < 4; ++i)
            s.setVertex(i, static_cast<float>(pts[static_cast<std::size_t>(i)].x),
                        static_cast<float>(pts[static_cast<std::size_t>(i)].y), 0, 0, 0, 1);
        for (std::size_t t = 0; t < triangles.size(); ++t)
            s.setTriangle(static_cast<int>(t), triangles[t][0], triangles[t][1], triangles[t][2]);
        s.setValid(true);
        sheetPoints = {{0, 1, 2, 3}};
        faces = {{0, dir}};
    }
    RenderFaceUpdate update() const {
        return RenderFaceUpdate(topo, faces, real, curveSegs, swapVtx, collapseEdgeMap, faceEdges, edgeFaceAdj,
                                edgePoints, sheetPoints, faceUsed, pointMerge, pointRenumber);
    }
};

TEST(RenderFaceUpdateRetriFace, OneRealFaceComesOutAsItsSheet) {
    struct Case {
        const char* name;
        qngeom::Direction dir;
    };
    for (const Case& c : {Case{"forward", qngeom::Forward}, Case{"reversed", qngeom::Reverse}}) {
        SCOPED_TRACE(c.name);
        // The middle triangle repeats a vertex and is never copied.
        FaceFixture f({{0, 1, 2}, {0, 2, 2}, {0, 2, 3}}, c.dir);
        RenderVertexArray verts;
        DirectLevelMap<int> pointVtx(4, -1);
        // No point has a vertex yet. The level must be raised first, because the fresh entries
        // would otherwise be valid and send each point to vertex 0.
        pointVtx.setLevel(0);
        std::vector<int> vtxOrig, triFace;
        Tris tris;
        QnIntHashSet keep(1, true);
        f.update().updateTriangulation(keep, f.pts, verts, pointVtx, vtxOrig, tris, triFace, {});
        ASSERT_EQ(tris.size(), 2u);
        // Vertices are made for the real points 0 to 3, in that order, each of them once although
        // the two triangles share two corners.
        EXPECT_EQ(vtxOrig, (std::vector<int>{0, 1, 2, 3}));
        // A reversed face exchanges the first two corners of each triangle, (0, 1, 2) into (1, 0,
        // 2), and negates the vertex normals. Both have to change together, or shading and
        // orientation would disagree.
        const double sign = c.dir == qngeom::Reverse ? -1 : 1;
        for (const auto& v : verts) EXPECT_EQ(v.second.z, sign);
        if (c.dir == qngeom::Forward) {
            EXPECT_EQ(corners(tris[0]), (std::vector<int>{0, 1, 2}));
            EXPECT_EQ(corners(tris[1]), (std::vector<int>{0, 2, 3}));
        } else {
            EXPECT_EQ(corners(tris[0]), (std::vector<int>{1, 0, 2}));
            EXPECT_EQ(corners(tris[1]), (std::vector<int>{2, 0, 3}));
        }
        for (const RenderTriUpdate& t : tris) EXPECT_EQ(t.getNormal().z, sign);
        EXPECT_TRUE(triFace.empty());
    }
}

TEST(RenderFaceUpdateRetriFace, CollapsedEdgeShrinksToItsCopy) {
    // The square's bottom edge 0 - 4 - 1 (point 4 at (0.5, 0)) collapses into point 5, a copy
    // of point 4: of the fan (0, 4, 3), (4, 1, 2), (4, 2, 3) only the last one remains.
    FaceFixture f({{0, 4, 3}, {4, 1, 2}, {4, 2, 3}}, qngeom::Forward);
    // Points 4 and 5 have the same place but different roles: 4 is a vertex of the sheet, 5 is in
    // no sheet and enters through the merge alone.
    f.pts.push_back(DVec3(0.5, 0, 0));
    f.pts.push_back(DVec3(0.5, 0, 0));
    qndatacarrier::Sheet3D& s = f.real.sheet(0);
    // The fixture made room for four vertices, while this fan uses vertex 4, so the sheet is
    // allocated and filled again.
    s.allocate(5, 3);
    for (int i = 0; i < 5; ++i)
        s.setVertex(i, static_cast<float>(f.pts[static_cast<std::size_t>(i)].x),
                    static_cast<float>(f.pts[static_cast<std::size_t>(i)].y), 0, 0, 0, 1);
    s.setTriangle(0, 0, 4, 3);
    s.setTriangle(1, 4, 1, 2);
    s.setTriangle(2, 4, 2, 3);
    f.sheetPoints = {{0, 1, 2, 3, 4}};
    f.faceEdges = {0};
    f.edgeFaceAdj = {{}};
    f.edgeFaceAdj[0].insert({0, 1});
    // Edge 0 runs over the points 0, 4 and 1. The tables below must agree with it: the edge
    // collapses into point 5, and each of its three points is merged into 5.
    f.edgePoints = {{0, 4, 1}};
    f.collapseEdgeMap = {{0, 5}};
    f.pointMerge = {{0, 5}, {1, 5}, {4, 5}};
    f.swapVtx = {5};
    RenderVertexArray verts;
    DirectLevelMap<int> pointVtx(6, -1);
    pointVtx.setLevel(0);
    std::vector<int> vtxOrig, triFace;
    Tris tris;
    // The points 0, 1 and 4 are left out since they vanish in the copy; 2 and 3 are the far
    // corners and 5 is the copy.
    QnIntHashSet keep(4, true);
    for (int k : {2, 3, 5}) keep.insert(&k);
    f.update().updateTriangulation(keep, f.pts, verts, pointVtx, vtxOrig, tris, triFace, {});
    ASSERT_EQ(tris.size(), 1u);
    // Vertex numbers depend on the order in which vertices were made, so the corners are
    // translated back to real points. The triangles (0, 4, 3) and (4, 1, 2) have two corners
    // merged into 5 and disappear; (4, 2, 3) becomes (5, 2, 3).
    std::vector<int> origs;
    for (int i = 0; i < 3; ++i) origs.push_back(vtxOrig[static_cast<std::size_t>(tris[0].getVertices()[i])]);
    EXPECT_EQ(origs, (std::vector<int>{5, 2, 3}));
    EXPECT_GT(tris[0].getNormal().z, 0);
}

TEST(RenderFaceUpdateRetriFace, CurvePointOutsideTheSheetsFails) {
    FaceFixture f({{0, 1, 2}, {0, 2, 3}}, qngeom::Forward);
    f.faceEdges = {0};
    f.edgeFaceAdj = {{}};
    f.edgeFaceAdj[0].insert({0, 1});
    // The edge runs on to point 4, which the face's only sheet does not have. No vertex can be
    // found for it, and the update must fail instead of building the edge without it.
    f.edgePoints = {{0, 1, 4}};
    f.pts.push_back(DVec3(2, 0, 0));
    RenderVertexArray verts;
    DirectLevelMap<int> pointVtx(5, -1);
    pointVtx.setLevel(0);
    std::vector<int> vtxOrig, triFace;
    Tris tris;
    QnIntHashSet keep(1, true);
    expectFailure([&] { f.update().updateTriangulation(keep, f.pts, verts, pointVtx, vtxOrig, tris, triFace, {}); },
                  "Internal_geometry_error");
}

// Random collapses of short edges over a Delaunay triangulation of the unit square: points at
// least kD apart (some on the square's sides), plus chains of 2 to 4 points within kD / 50 of
// one of them, inside or along a side. Each chain's short edges are collapsed into a copy of
// its first point. (Clusters whose points span a triangle of their own, with one edge left
// uncollapsed, are beyond what the chain merge promises.)
namespace retri_random {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb>;
using Delaunay = CGAL::Delaunay_triangulation_2<K, Tds>;

// Least distance between the base points. The clusters are at most a fiftieth of it long, 0.0024,
// so they stay well apart from one another and from other points.
constexpr double kD = 0.12;

struct Case {
    Mesh mesh;
    // Point and vertex numbers are the same here. The copies come after all triangulated points
    // and are used by no triangle until the collapse.
    std::vector<std::vector<int>> clusters;  // point indices, first the cluster's first point
    std::vector<int> copies;                 // per cluster the vertex of its copy
    // Pairs are stored smaller first. The short edges are those to collapse; the hull edges form
    // the outline of the square.
    std::vector<std::pair<int, int>> shortEdges, hullEdges;
};

// The same seed gives the same case, so a failing seed can be run again alone; adding or
// reordering a draw changes all cases. False means that the seed gives no usable case, and the
// caller goes on to the next.
bool makeCase(unsigned seed, Case& c) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<DVec3> p = {DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(1, 1, 0), DVec3(0, 1, 0)};
    auto farFromAll = [&](const DVec3& q, double r) {
        return std::all_of(p.begin(), p.end(), [&](const DVec3& o) { return (o - q).norm() >= r; });
    };
    for (int attempt = 0; attempt < 80; ++attempt) {
        DVec3 q(u(rng), u(rng), 0);
        // One point in five goes onto a side, 5 percent for each. The coordinate is set to exactly
        // 0 or 1, so the outline passes through such points.
        const double side = u(rng);
        if (side < 0.05) q.x = 0;
        else if (side < 0.10) q.x = 1;
        else if (side < 0.15) q.y = 0;
        else if (side < 0.20) q.y = 1;
        // A point nearer than kD to an earlier one is dropped, so the number of base points
        // differs from seed to seed.
        if (farFromAll(q, kD)) p.push_back(q);
    }
    const int nBase = static_cast<int>(p.size());
    const int nClusters = 1 + static_cast<int>(rng() % 3);
    // A base drawn twice counts once, so there may be fewer clusters than drawn.
    std::set<int> bases;
    for (int k = 0; k < nClusters; ++k) bases.insert(static_cast<int>(rng() % static_cast<unsigned>(nBase)));
    for (int b : bases) {
        std::vector<int> cl = {b};
        const int extra = 1 + static_cast<int>(rng() % 3);
        // Along a short axis-parallel line (exactly collinear), into the square.
        const DVec3 base = p[static_cast<std::size_t>(b)];
        // A chain that starts on a side must run along it: on x = 0 or 1 upright, on y = 0 or 1
        // level. At a corner the upright direction wins. Only for an inner point is the direction
        // drawn.
        const bool vertical = base.x == 0 || base.x == 1 || (base.y != 0 && base.y != 1 && rng() % 2);
        double sign = rng() % 2 ? 1.0 : -1.0;
        // Near the end of a side the direction is turned round so that no chain point leaves the
        // square. The test uses kD / 50, the greatest length a chain can have.
        if ((vertical && base.y + sign * kD / 50 > 1) || (!vertical && base.x + sign * kD / 50 > 1)) sign = -1;
        if ((vertical && base.y + sign * kD / 50 < 0) || (!vertical && base.x + sign * kD / 50 < 0)) sign = 1;
        // Dividing by the number of extra points limits the whole chain, not one step: its length
        // is between 0.3 and 1 times 0.0024. Only one coordinate is changed afterwards, so the
        // points are exactly collinear.
        const double step = kD / 50 / extra * (0.3 + 0.7 * u(rng));
        for (int e = 1; e <= extra; ++e) {
            DVec3 q = base;
            (vertical ? q.y : q.x) += sign * step * e;
            cl.push_back(static_cast<int>(p.size()));
            p.push_back(q);
        }
        if (cl.size() > 1) c.clusters.push_back(cl);
    }
    if (c.clusters.empty()) return false;

    Delaunay dt;
    std::vector<Delaunay::Vertex_handle> vh;
    for (std::size_t i = 0; i < p.size(); ++i) {
        vh.push_back(dt.insert(K::Point_2(p[i].x, p[i].y)));
        // The index travels with the triangulation's vertex, because the faces give handles and
        // not the order of insertion.
        vh.back()->info() = static_cast<int>(i);
    }
    // Added in the order of p, so that the index stored in info is also the vertex number. CGAL
    // lists a finite face counterclockwise, hence the triangles below face +z.
    for (const DVec3& q : p) c.mesh.add(q.x, q.y);
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f)
        c.mesh.tri(f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info());
    // The neighbours of the infinite vertex are the hull vertices, met in order round the outline.
    // Consecutive ones, with the last joined to the first, are the hull edges.
    auto circ = dt.incident_vertices(dt.infinite_vertex()), done = circ;
    std::vector<int> hull;
    do hull.push_back(circ->info());
    while (++circ != done);
    for (std::size_t i = 0; i < hull.size(); ++i) c.hullEdges.push_back(std::minmax(hull[i], hull[(i + 1) % hull.size()]));

    // The spanning tree of each cluster (Prim); its edges must be Delaunay edges.
    for (const std::vector<int>& cl : c.clusters) {
        // Grows the tree from the first point by taking the closest outside point each time. A
        // cluster of four points gives three short edges, which tie it together without a loop.
        std::vector<int> in = {cl[0]}, out(cl.begin() + 1, cl.end());
        while (!out.empty()) {
            double best = 1e9;
            std::size_t bi = 0, bo = 0;
            for (std::size_t i = 0; i < in.size(); ++i)
                for (std::size_t o = 0; o < out.size(); ++o) {
                    const double dd = (p[static_cast<std::size_t>(in[i])] - p[static_cast<std::size_t>(out[o])]).norm();
                    if (dd < best) best = dd, bi = i, bo = o;
                }
            // Only an edge of the triangulation can be collapsed, so a case whose tree needs
            // another one is dropped.
            if (!dt.is_edge(vh[static_cast<std::size_t>(in[bi])], vh[static_cast<std::size_t>(out[bo])])) return false;
            c.shortEdges.push_back(std::minmax(in[bi], out[bo]));
            in.push_back(out[bo]);
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(bo));
        }
        c.copies.push_back(c.mesh.add(p[static_cast<std::size_t>(cl[0])].x, p[static_cast<std::size_t>(cl[0])].y));
    }
    return true;
}

}  // namespace retri_random

TEST(RenderFaceUpdateRetriRandom, CollapsedClustersLeaveAValidTriangulation) {
    using namespace retri_random;
    int cases = 0;
    // Runs until 2000 cases are done or the seeds are used up. Seeds without a usable case are
    // passed over and do not count.
    for (unsigned seed = 1; cases < 2000 && seed < 4000; ++seed) {
        Case c;
        if (!makeCase(seed, c)) continue;
        ++cases;
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Mesh& m = c.mesh;
        const int n = static_cast<int>(m.verts.size());
        DirectLevelMap<int> pointVtx(n, -1);
        pointVtx.setLevel(0);
        for (int i = 0; i < n; ++i) pointVtx.set(i, i);
        std::map<int, int> pointMerge;
        // The copies are where the merged vertices have moved to, so the swap step later looks at
        // the edges round them.
        std::set<int> sources, swapVtx(c.copies.begin(), c.copies.end());
        for (std::size_t k = 0; k < c.clusters.size(); ++k)
            for (int q : c.clusters[k]) {
                pointMerge[q] = c.copies[k];
                sources.insert(q);
            }
        SortedIntPairHash<int> collapse;
        for (const auto& e : c.shortEdges) collapse.insert(e.first, e.second);
        // The outline must not be swapped away, so its edges are constrained. Those of a chain
        // along a side are left out, since they are about to be collapsed.
        SortedIntPairHashMap<bool> constr;
        for (const auto& e : c.hullEdges)
            if (!collapse.contains(e.first, e.second)) constr.getValue(constr.insert(e.first, e.second).first) = true;
        // All vertices but the merged ones have to survive, the copies included.
        QnIntHashSet keep(static_cast<unsigned>(n), true);
        for (int i = 0; i < n; ++i)
            if (!sources.count(i)) keep.insert(&i);

        qnvec::TvBoolVector alive(m.tris.size(), true);
        // A failure in one case is recorded with its message and the loop goes on, so one run
        // shows all failing seeds.
        try {
            RenderFaceUpdate::removedCollapsedComponents(keep, collapse, pointMerge, constr, m.verts, pointVtx,
                                                         m.vtxOrig, m.tris, alive);
        } catch (const qnbase::Exception& e) {
            ADD_FAILURE() << e.toString();
            continue;
        }
        // The swap step gets no alive flags and would take dead triangles for neighbours, so they
        // are dropped before it.
        Tris kept;
        for (std::size_t t = 0; t < m.tris.size(); ++t)
            if (alive(t)) kept.push_back(m.tris[t]);
        m.tris = kept;
        RenderFaceUpdate::swapTriEdg(swapVtx, constr, m.verts, m.vtxOrig, m.tris);

        std::set<std::pair<int, int>> directed;
        std::map<std::pair<int, int>, int> undirected;
        std::set<int> used;
        // Counted per case and reported in one message at the end, so a bad case does not print a
        // line for each triangle.
        int degenerate = 0, facingAway = 0, repeatedEdges = 0, wrongUse = 0;
        for (const RenderTriUpdate& t : m.tris) {
            const int* v = t.getVertices();
            // The limit is relative to the spacing: 1e-6 * 0.12 * 0.12 = 1.44e-8. A negative area,
            // a triangle turned over, falls under it too.
            if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0] || signedArea(m, t) <= 1e-6 * kD * kD) ++degenerate;
            // The current normal must still have a positive product with the original one, so a
            // triangle turned over since it was made is noticed.
            if (t.getNormal() * t.getNormalOrig() <= 0) ++facingAway;
            for (int i = 0; i < 3; ++i) {
                used.insert(v[i]);
                if (!directed.insert({v[i], v[(i + 1) % 3]}).second) ++repeatedEdges;
                ++undirected[std::minmax(v[i], v[(i + 1) % 3])];
            }
        }
        // A merged point must be used by no triangle, and each other vertex, copies included, by
        // at least one.
        for (int i = 0; i < n; ++i)
            if (used.count(i) != (sources.count(i) ? 0u : 1u)) ++wrongUse;
        // For a connected patch without holes V - E + F is 1 when the outside is not counted. Two
        // triangles on a common edge give 4 - 5 + 2 = 1; a gap inside or a piece broken off
        // changes the sum.
        const long V = static_cast<long>(used.size()), E = static_cast<long>(undirected.size()),
                   F = static_cast<long>(m.tris.size());
        EXPECT_TRUE(degenerate == 0 && facingAway == 0 && repeatedEdges == 0 && wrongUse == 0 && V - E + F == 1)
            << "degenerate " << degenerate << ", facing away " << facingAway << ", repeated edges " << repeatedEdges
            << ", wrong use " << wrongUse << ", V - E + F " << V - E + F;
    }
    // Guards the test itself: if makeCase came to reject most seeds, the checks above would pass
    // without having seen much.
    EXPECT_GE(cases, 1000);
}

}  // namespace
