// Tests of GeomMesh: the classification of straight edges and planar faces into common lines
// and planes, the edge polygons handed out at once and the resolution tolerance.
#include "geommesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "assoc/assoctest.h"
#include "edgepolygon.h"
#include "geom0.h"
#include "model/tablegeom.h"
#include "prop.h"

namespace {

using adjtest::thrown;
using modeltest::GeomTable;
using modeltest::TableEdge;
using qnvec::DVec3;

// A 2-D or 3-D table of free segments, segment i from a[i] to b[i].
GeomTable segments(int sdim, const std::vector<std::pair<DVec3, DVec3>>& ends) {
    GeomTable t;
    t.sdim = sdim;
    t.nDom = 0;
    for (const auto& [a, b] : ends) {
        TableEdge e;
        // Each segment gets two vertices of its own: segment i takes vertices 2i and 2i + 1 and
        // becomes edge i, so a position in ends serves as the edge index in the tests. Segments
        // that touch still share no vertex.
        e.start = static_cast<int>(t.vtx.size());
        e.end = e.start + 1;
        t.vtx.push_back(a);
        t.vtx.push_back(b);
        t.edges.push_back(e);
        t.upDown.push_back({{0, 0}});
    }
    return t;
}

// What one call reports: partition is parallel to the requested entities, with -1 for one that is
// curved, while points and directions hold one entry per class and are indexed by class number.
struct Classified {
    int num = 0;
    qnbase::VecInt partition;
    qnbase::Vec2Double points, directions;
};

Classified classify(const GeomMesh& g, int dim, const qnvec::Vector<int>& ents) {
    qnbase::Prop out;
    g.classifyLinearEntities(dim, ents, out);
    return {out.getInt("classifyplanar.numpartitions"), out.getVectorInt("classifyplanar.partition"),
            out.getVector2Double("classifyplanar.points"), out.getVector2Double("classifyplanar.directions")};
}

TEST(GeomMeshClassify, EdgesOnCommonLines) {
    GeomTable t = segments(2, {{DVec3(0, 0, 0), DVec3(1, 0, 0)},
                               {DVec3(0, 1, 0), DVec3(1, 1, 0)},
                               {DVec3(1000, 0, 0), DVec3(1002, 0, 0)},
                               {DVec3(5, 0, 0), DVec3(4, 0, 0)}});
    // An arc of the unit circle is not straight.
    TableEdge arc;
    // Both indices are taken before the two points are appended: the four segments used vertices 0
    // to 7, so the arc runs from 8 to 9. The points lie one unit right of and above the center,
    // which matches the quarter-turn span.
    arc.start = static_cast<int>(t.vtx.size());
    arc.end = arc.start + 1;
    arc.kind = modeltest::CurveKind::Arc;
    arc.center = DVec3(10, 10, 0);
    arc.span = M_PI / 2;
    t.vtx.push_back(DVec3(11, 10, 0));
    t.vtx.push_back(DVec3(10, 11, 0));
    t.edges.push_back(arc);
    t.upDown.push_back({{0, 0}});
    const modeltest::TableGeom g(t);
    const Classified c = classify(g, 1, {0, 1, 2, 4, 3, 0});
    EXPECT_EQ(c.num, 2);
    // Entries follow the request, not the edge index: the arc is edge 4 but stands fourth in the
    // list. Edge 2, a thousand units away, and edge 3, which runs backwards, both join edge 0 on y
    // = 0, and the repeated edge 0 gets its class again.
    EXPECT_EQ(c.partition, qnbase::VecInt({0, 1, 0, -1, 0, 0}));
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(c.points[1], qnbase::VecDouble({0, 1}));
    ASSERT_EQ(c.directions[0].size(), 2u);
    EXPECT_NEAR(c.directions[0][0], 1.0, 1e-12);
    EXPECT_NEAR(c.directions[0][1], 0.0, 1e-12);

    // An empty request must still store the four results, since classify reads them back.
    const Classified none = classify(g, 1, {});
    EXPECT_EQ(none.num, 0);
    EXPECT_TRUE(none.partition.empty());
    EXPECT_TRUE(none.points.empty());
    EXPECT_TRUE(none.directions.empty());
}

TEST(GeomMeshClassify, FacesOnCommonPlanes) {
    GeomTable t = modeltest::box3(DVec3(0, 0, 0), DVec3(2, 2, 2));
    // Face 1 (x = 2) gets a cylindrical surface; the rest stay planes.
    t.faces[1].kind = modeltest::SurfKind::Cylinder;
    const modeltest::TableGeom g(t);
    // Faces 0 and 4: normals -x and -z; 5 (+z at z = 2) is parallel to 4 but not coplanar.
    const Classified c = classify(g, 2, {0, 1, 4, 5, 0});
    // Classes are numbered in order of first appearance, and the cylinder uses up no number: face
    // 4 gets 1 and face 5 gets 2.
    EXPECT_EQ(c.partition, qnbase::VecInt({0, -1, 1, 2, 0}));
    ASSERT_EQ(c.points.size(), 3u);
    EXPECT_EQ(c.points[2].size(), 3u);
    EXPECT_EQ(c.directions[2], qnbase::VecDouble({0, 0, 1}));

    // Two coplanar faces with opposite normals are one class.
    GeomTable flipped = modeltest::box3();
    flipped.faces[4].normal = DVec3(0, 0, 1);
    // Anchoring face 5 at vertex 0 brings its plane onto that of face 4; with its own vertex it
    // would stay a separate parallel plane, as in the first half.
    flipped.faces[5].vertex = 0;
    flipped.faces[5].normal = DVec3(0, 0, -1);
    EXPECT_EQ(classify(modeltest::TableGeom(flipped), 2, {4, 5}).partition, qnbase::VecInt({0, 0}));
}

TEST(GeomMeshClassify, RefusedDimensions) {
    const modeltest::TableGeom plane(modeltest::rect2());
    const modeltest::TableGeom line(modeltest::interval1());
    const modeltest::TableGeom solid(modeltest::box3());
    const Geom0 point(0, 1, 0.0);
    // The dimension must be at least 1 and below the space dimension, so edges pass in 2-D and 3-D
    // and faces in 3-D.
    const struct {
        const char* name;
        const GeomMesh* g;
        int dim;
    } cases[] = {{"face of 2-D", &plane, 2}, {"edge of 1-D", &line, 1}, {"point", &point, 1}, {"domain of 3-D", &solid, 3},
                 {"vertex", &solid, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qnbase::Prop out;
        thrown("Unsupported_operation_on_this_type_of_object", "geommesh",
               [&] { c.g->classifyLinearEntities(c.dim, {0}, out); });
        // The refusal must come before a result is stored.
        EXPECT_FALSE(out.got("classifyplanar.numpartitions"));
    }
    // A bad entity index passes through from the geometry.
    qnbase::Prop out;
    // Edges of a 2-D geometry are accepted, so the error names tablegeom, where the index is
    // looked up, instead of geommesh.
    thrown("Edge_index_not_valid", "tablegeom", [&] { plane.classifyLinearEntities(1, {7}, out); });
}

// Segments on k well separated random lines give k classes, whatever their order.
TEST(GeomMeshClassify, RandomLinesGiveOneClassEach) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const int k = 1 + round % 5;
        std::vector<std::pair<DVec3, DVec3>> ends;
        std::vector<int> lineOf;
        std::vector<DVec3> origin, dir;
        for (int l = 0; l < k; ++l) {
            // Line l passes through (0, 10 l, 0) in a direction of its own.
            const double angle = 0.3 + 0.5 * l;
            origin.push_back(DVec3(0, 10.0 * l, 3.0 * l));
            dir.push_back(DVec3(std::cos(angle), std::sin(angle), 0.2 * l));
        }
        for (int i = 0; i < 4 * k; ++i) {
            const int l = static_cast<int>(rng() % k);
            // The start lies up to 50 direction lengths from the origin, while the segment spans
            // 0.5 to 1.5 of them. It is therefore short and far out, but never degenerate.
            const double s = 50 * u(rng), len = 0.5 + std::abs(u(rng));
            ends.emplace_back(origin[l] + dir[l] * s, origin[l] + dir[l] * (s + len));
            lineOf.push_back(l);
        }
        const modeltest::TableGeom g(segments(3, ends));
        qnvec::Vector<int> all;
        for (int i = 0; i < static_cast<int>(ends.size()); ++i) all.push_back(i);
        const Classified c = classify(g, 1, all);
        // A line may be drawn for no segment, so the expected count is that of the lines in use,
        // not k.
        std::set<int> used(lineOf.begin(), lineOf.end());
        EXPECT_EQ(c.num, static_cast<int>(used.size()));
        // Class numbers depend on the drawing order, so pairs are compared for being in the same
        // class or not. With a single line this would also accept -1 throughout, which the count
        // above rules out.
        for (std::size_t i = 0; i < ends.size(); ++i)
            for (std::size_t j = 0; j < ends.size(); ++j)
                EXPECT_EQ(c.partition[i] == c.partition[j], lineOf[i] == lineOf[j]) << i << " " << j;
    }
}

TEST(GeomMesh, EdgePolygonsAreSharedWithTheGeometry) {
    const modeltest::TableGeom g(modeltest::arcs2(60));
    qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;
    g.getEdgePolygons(polygons);
    ASSERT_EQ(polygons.size(), 60u);
    // Comparing shared pointers tests identity: both calls must hand out the same polygon object,
    // not equal copies.
    for (int e = 0; e < 60; ++e) EXPECT_EQ(polygons[static_cast<std::size_t>(e)], g.getEdgePolygon(e, false));
    // The vector still holds 60 polygons here, so a geometry without edges has to clear it.
    modeltest::TableGeom(modeltest::empty2()).getEdgePolygons(polygons);
    EXPECT_TRUE(polygons.empty());
    EXPECT_EQ(g.getResTol(), 1e-4);
}

} // namespace
