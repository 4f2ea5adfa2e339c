// Tests of the partitioning tools made from selected edges, faces, vertices and vertex pairs
// (Geom2 and Geom3) through the stand-in kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "catchexception.h"
#include "curvedtables.h"
#include "geom2.h"
#include "geom3.h"
#include "geomassoc.h"
#include "geomcurve3.h"
#include "modellingfixtures.h"
#include "parttables.h"
#include "prop.h"
#include "sparse.h"
#include "tavrel2tables.h"

namespace {

using parttest::Part3Table;
using qntavrel::Part2Table;
using qnvec::DVec2;
using qnvec::DVec3;

constexpr double kPi = std::numbers::pi;

std::shared_ptr<Geom3> part3(const Part3Table& t) { return parttest::part(t); }
std::shared_ptr<Geom2> part2(const Part2Table& t) { return table2test::part(t); }

// Entity counts by rising dimension, domains last: {4, 4, 1, 0} is a 3-D object of 4 vertices, 4
// edges, 1 face and no domain, and a 2-D object gives three numbers.
std::vector<int> counts(const Geom& g) {
    std::vector<int> n;
    g.getNEnt(n);
    return n;
}

// Holds the mode and nothing else. The failure tests pass a bare Prop() where the key itself has
// to be absent.
qnbase::Prop with(const std::string& mode) {
    qnbase::Prop p;
    p.setString("partitionwith", mode);
    return p;
}

// The circle of radius r about c as a curve object of two half circles: edge 0 from vertex 0
// at c + (r, 0) to vertex 1 at c - (r, 0), edge 1 back, counter-clockwise.
Part2Table circleCurve(DVec2 c, double r) {
    Part2Table t;
    t.type = 1;
    t.vertices = {{{c.x + r, c.y}}, {{c.x - r, c.y}}};
    for (int k = 0; k < 2; ++k) {
        Part2Table::Edge e;
        e.start = k, e.end = 1 - k;
        e.t0 = k * kPi, e.t1 = (k + 1) * kPi;
        // Each half gets a circle object of its own made from the same numbers, so a test that
        // finds one tool for both halves does not rest on a shared curve pointer. The halves
        // differ in their parameter range, [0, pi] and [pi, 2 pi].
        e.curve = std::make_shared<qntavrel::TavrelCircle2>(c, DVec2(1, 0), DVec2(0, 1), r, 0.0, 2 * kPi);
        t.edges.push_back(e);
    }
    return t;
}

// Two segments on the x axis, (0, 0) to (1, 0) and (1, 0) to (2, 0); a curve object.
Part2Table collinearSegments() {
    Part2Table t;
    t.type = 1;
    t.vertices = {{{0, 0}}, {{1, 0}}, {{2, 0}}};
    t.edges = {table2test::segment(t, 0, 1, 0, 0), table2test::segment(t, 1, 2, 0, 0)};
    return t;
}

// The pentagon (0, 2), (0, 0), (1, 0), (3, 0), (3, 2) in z = 0 (vertices 0 to 4), edges around it
// counter-clockwise about +z: vertices 1, 2 and 3 lie on the x axis at 0, 1 and 3.
Part3Table pentagon() {
    Part3Table t;
    t.type = 2;
    const DVec3 p[5] = {{0, 2, 0}, {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {3, 2, 0}};
    for (const DVec3& q : p) {
        Part3Table::Vertex v;
        v.point = q;
        t.vertices.push_back(v);
    }
    Part3Table::Face f;
    for (int k = 0; k < 5; ++k) {
        // Edge k starts at vertex k + 1, not at k: edge 0 runs from vertex 1 to 2, edge 3 from 4
        // to 0 (the top) and edge 4 from 0 to 1. The tests that name edge 3 depend on this shift.
        const int a = (k + 1) % 5, b = (k + 2) % 5;
        Part3Table::Edge e;
        e.start = a;
        e.end = b;
        const DVec3 d = p[b] - p[a];
        // The direction is made a unit vector, so the curve parameter is the length along the edge
        // and t1 below is the edge's length, for example 2 for edge 1 from (1, 0) to (3, 0).
        e.curve = std::make_shared<qntavrel::TavrelLine3>(p[a], d * (1.0 / d.norm()), 0.0, d.norm());
        e.t1 = d.norm();
        t.edges.push_back(e);
        f.edges.emplace_back(k, 1);
    }
    f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0, 3, 0, 2);
    f.parBox = {0, 3, 0, 2};
    // The plane starts at the origin with the x and y axes as its directions, so a vertex's
    // surface parameters are simply its x and y.
    for (int v = 0; v < 5; ++v) f.vertexParams.push_back({v, p[v].x, p[v].y});
    t.faces = {f};
    return t;
}

// The pentagon with its top edge 3, from (3, 2) to (0, 2), bulging up to y = 2.5 on a quadratic
// B-spline.
Part3Table pentagonWithSplineEdge() {
    Part3Table t = pentagon();
    // The middle control point is not on the curve: at t = 0.5 the weights are 1/4, 1/2 and 1/4,
    // so y = 0.25 * 2 + 0.5 * 3 + 0.25 * 2 = 2.5. The end points equal vertices 4 and 0, which the
    // edge keeps as its start and end.
    const std::vector<DVec3> ctrl = {{3, 2, 0}, {1.5, 3, 0}, {0, 2, 0}};
    Part3Table::Edge& e = t.edges[3];
    e.curve = std::make_shared<qntavrel::TavrelBSplineCurve3>(
        2, qnvec::Vector<double>{0, 0, 0, 1, 1, 1}, qnvec::Vector<DVec3>(ctrl.begin(), ctrl.end()), qnvec::Vector<double>());
    e.t0 = 0;
    e.t1 = 1;
    // The bulge leaves the pentagon's box, so the upper bound of the second parameter rises from 2
    // to the curve's highest point.
    t.faces[0].parBox = {0, 3, 0, 2.5};
    return t;
}

DVec3 vertex3(const Geom3& g, int v) {
    Array<double, 1> p;
    g.getVtxCoord(p, v);
    return DVec3(p(0), p(1), p(2));
}

std::vector<DVec3> vertices3(const Geom3& g) {
    std::vector<DVec3> out;
    for (int v = 0; v < g.getNumVtx(); ++v) out.push_back(vertex3(g, v));
    return out;
}

DVec2 vertex2(const Geom2& g, int v) {
    DVec2 p;
    g.getVertexCoord(v, p);
    return p;
}

// The lower and upper corner of the points.
std::pair<DVec3, DVec3> bounds(const std::vector<DVec3>& points) {
    // The box starts inside out, so that the first point sets both corners. Without points it
    // stays so, with lo above hi, and a comparison with a real box fails.
    DVec3 lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
    for (const DVec3& p : points) {
        lo = DVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = DVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return {lo, hi};
}

// The tolerance holds for each coordinate separately, not for the distance between the points.
void expectNear(const DVec3& a, const DVec3& b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The stored entries (row, column, value) of a map, sorted.
std::vector<std::array<int, 3>> entries(const Sparse& m) {
    const auto n = static_cast<std::size_t>(m.getNnz());
    std::vector<int> rows(n), cols(n);
    std::vector<double> vals(n);
    // An empty map is not asked for its entries: the vectors then have no elements and their
    // data() may be null. The result is an empty list, which equals an expectation without
    // entries.
    if (n > 0) {
        m.getIdx(rows.data(), cols.data());
        m.getReal(vals.data());
    }
    std::vector<std::array<int, 3>> out;
    // The cast cuts the value off to an integer, so a stored 1.0 compares equal to the 1 of the
    // expected triples.
    for (std::size_t k = 0; k < n; ++k) out.push_back({rows[k], cols[k], static_cast<int>(vals[k])});
    // Sorting by row, then column, makes the comparison independent of the order in which the map
    // stores its entries.
    std::sort(out.begin(), out.end());
    return out;
}

// The tool has the entity counts n (domains last) and one history entry (parent, A) where, per
// dimension below the top, A maps the tool's entities from labels[d] of source (no entries
// when labels[d] is empty) and, at the top, the exterior and every domain of source to the
// tool's exterior.
void expectToolHistory(const Geom& tool, const std::vector<int>& n, int parent, const Geom& source,
                       const std::vector<std::vector<int>>& labels) {
    EXPECT_EQ(counts(tool), n);
    const std::shared_ptr<AssocHistory> h = tool.getAssocHistory();
    // A failed ASSERT leaves this helper only; the calling test goes on with its next tool.
    ASSERT_TRUE(h);
    ASSERT_EQ(h->getNParents(), 1);
    EXPECT_EQ(h->getParentIndex(0), parent);
    const qngeom::GeomAssoc& a = *h->getParentMap(0);
    const int sdim = source.getSdim();
    ASSERT_EQ(a.getSdim(), sdim);
    const std::vector<int> nIn = counts(source);
    for (int d = 0; d < sdim; ++d) {
        SCOPED_TRACE("dimension " + std::to_string(d));
        const Sparse& m = a.getAssocMapRef(d);
        EXPECT_EQ(m.getM(), n[static_cast<std::size_t>(d)]);
        EXPECT_EQ(m.getN(), nIn[static_cast<std::size_t>(d)]);
        std::vector<std::array<int, 3>> expected;
        // Row o is the tool's entity and the column is the source's. With labels {1, 1} for the
        // edges of a circle the expected entries are (0, 1, 1) and (1, 1, 1): both tool edges come
        // from source edge 1.
        for (std::size_t o = 0; o < labels[static_cast<std::size_t>(d)].size(); ++o)
            expected.push_back({static_cast<int>(o), labels[static_cast<std::size_t>(d)][o], 1});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(m), expected);
    }
    const Sparse& top = a.getAssocMapRef(sdim);
    EXPECT_EQ(top.getM(), 1);
    // Column 0 is the exterior and domain j has column j, hence one column more than the source
    // has domains. For a cube with one domain the loop below expects (0, 0, 1) and (0, 1, 1), all
    // in row 0 because the tool has no domain of its own.
    EXPECT_EQ(top.getN(), nIn[static_cast<std::size_t>(sdim)] + 1);
    std::vector<std::array<int, 3>> expected;
    for (int j = 0; j <= nIn[static_cast<std::size_t>(sdim)]; ++j) expected.push_back({0, j, 1});
    EXPECT_EQ(entries(top), expected);
}

void expectKey(const qnbase::Exception& e, const std::string& key, const std::string& file) {
    EXPECT_TRUE(e.is(key)) << e.toString();
    // The file is read from the first entry of the exception, so an exception without entries is
    // checked for its key alone.
    if (!e.empty()) {
        EXPECT_EQ(e.getFile(0), file);
    }
}

// An edge of the geometry between the two points, either way round.
int edgeBetween(const Geom3& g, const DVec3& a, const DVec3& b) {
    Array<int, 2> ev;
    g.getEdgVtx(ev);
    for (int e = 0; e < g.getNumEdg(); ++e) {
        const DVec3 s = vertex3(g, ev(0, static_cast<std::size_t>(e))), t = vertex3(g, ev(1, static_cast<std::size_t>(e)));
        // The end points are compared by position, within 1e-12, so the tests need not know how
        // the kernel numbers or directs the edges.
        if (((s - a).norm() < 1e-12 && (t - b).norm() < 1e-12) || ((s - b).norm() < 1e-12 && (t - a).norm() < 1e-12))
            return e;
    }
    // This failure does not stop the test: the caller receives -1 and passes it on as an edge
    // index, so further failures after this message follow from it.
    ADD_FAILURE() << "no such edge";
    return -1;
}

}  // namespace

// Every row of the association table: the tool's topology and the one-parent history.
TEST(PartitioningTools, AssociationOfEveryToolKind) {
    parttest::reported([] {
        // 2-D circle: both halves of one circle give one tool, labelled by the first selected.
        const std::shared_ptr<Geom2> circle = part2(circleCurve({1, 2}, 1.5));
        const std::shared_ptr<Geom> square = part2(table2test::square({0, 0}, {4, 4}));
        std::vector<std::shared_ptr<Geom2>> curves;
        // The selection order is 1, 0 and not 0, 1, so that the expected label of both tool edges,
        // 1, shows that the first selected edge counts and not the lowest.
        Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {circle}, {{1, 0}}, curves, with("analytic"));
        ASSERT_EQ(curves.size(), 1u);
        {
            SCOPED_TRACE("2-D circle");
            expectToolHistory(*curves[0], {2, 2, 0}, 0, *circle, {{}, {1, 1}});
        }

        // 3-D line and circle on planar faces, rectangles on a curved face.
        const std::shared_ptr<Geom3> cube = part3(parttest::cube());
        const int zTopEdge = edgeBetween(*cube, DVec3(0, 0, 1), DVec3(1, 0, 1));
        std::vector<std::vector<std::shared_ptr<Geom3>>> tools;
        // Face 5 of the cube is its top, z = 1, and the selected edge bounds it. The result has
        // one list per selected face, in it the tools of that face.
        cube->createPartitioningObjectsFromEdg({5}, {zTopEdge}, tools);
        ASSERT_EQ(tools.size(), 1u);
        ASSERT_EQ(tools[0].size(), 1u);
        {
            SCOPED_TRACE("3-D line");
            // Only the edge has a label. The line is longer than the edge it comes from, so its
            // two end vertices belong to no vertex of the cube.
            expectToolHistory(*tools[0][0], {2, 1, 0, 0}, 0, *cube, {{}, {zTopEdge}, {}});
        }

        const std::shared_ptr<Geom3> solidCylinder = part3(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2));
        // Face 2 is planar and edge 1 half of its rim, so the tool is the full circle of two
        // edges, both labelled with edge 1 below.
        solidCylinder->createPartitioningObjectsFromEdg({2}, {1}, tools);
        ASSERT_EQ(tools.size(), 1u);
        ASSERT_EQ(tools[0].size(), 1u);
        {
            SCOPED_TRACE("3-D circle");
            expectToolHistory(*tools[0][0], {2, 2, 0, 0}, 0, *solidCylinder, {{}, {1, 1}, {}});
        }

        const std::shared_ptr<Geom3> tube = part3(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2, 2));
        // Both edges lie on the curved face 0: edge 0 is an arc and edge 4 a straight generator.
        // One face gives one list, and the two tools stand in it in the order of the selection.
        tube->createPartitioningObjectsFromEdg({0}, {0, 4}, tools);
        ASSERT_EQ(tools.size(), 1u);
        ASSERT_EQ(tools[0].size(), 2u);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k == 0 ? "rectangle for a curved edge" : "rectangle for a straight edge");
            // A rectangle stands across the curved face and repeats none of the tube's entities,
            // so the maps below the top must have the right size but no entries.
            expectToolHistory(*tools[0][static_cast<std::size_t>(k)], {4, 4, 1, 0}, 0, *tube, {{}, {}, {}});
        }

        // Plane, cylinder and sphere for faces, the parent being the tool object's position.
        const std::shared_ptr<Geom3> sphere = part3(qntavrel::makeSphere(DVec3(1, 1, 1), 0.5));
        const std::shared_ptr<Geom> around = part3(qntavrel::makeBlock(DVec3(-1, -1, 0), DVec3(1, 1, 2)));
        std::vector<std::shared_ptr<Geom3>> surfaces;
        // One object with domain 1 against three tool objects. The output keeps the order of the
        // tool objects, and the parent index in each history is the position in that list: sphere
        // 0, cube 1, tube 2.
        Geom3::createPartitioningSurfFromFac({around}, {{1}}, {sphere, cube, tube}, {{3}, {5}, {0}}, surfaces,
                                             with("analytic"));
        ASSERT_EQ(surfaces.size(), 3u);
        {
            SCOPED_TRACE("sphere");
            // The whole sphere is made from one selected octant, so all eight faces of the tool
            // carry the label 3. Vertices and edges have no source.
            expectToolHistory(*surfaces[0], {6, 12, 8, 0}, 0, *sphere, {{}, {}, std::vector<int>(8, 3)});
        }
        {
            SCOPED_TRACE("plane");
            expectToolHistory(*surfaces[1], {4, 4, 1, 0}, 1, *cube, {{}, {}, {5}});
        }
        {
            SCOPED_TRACE("cylinder");
            expectToolHistory(*surfaces[2], {4, 6, 2, 0}, 2, *tube, {{}, {}, {0, 0}});
        }
    });
}

// Where the analytic tools lie: the lines across the enlarged boxes, the square about the
// projected box centre, the cylinder 1.2 h beyond the box on both sides, the sphere scaled and
// moved, the circle starting at its edge's start vertex.
TEST(PartitioningTools, AnalyticToolsCoverTheDomains) {
    parttest::reported([] {
        const std::shared_ptr<Geom> square = part2(table2test::square({0, 0}, {4, 4}));
        std::vector<std::shared_ptr<Geom2>> curves;
        // Edge 1 covers only x from 1 to 2, but the tool must cross the whole square: the extent 4
        // enlarged by 1.2 is 4.8, and about the centre x = 2 this runs from -0.4 to 4.4.
        Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {part2(collinearSegments())}, {{1}}, curves,
                                               with("analytic"));
        ASSERT_EQ(curves.size(), 1u);
        ASSERT_EQ(curves[0]->getNumVtx(), 2);
        const DVec2 a = vertex2(*curves[0], 0), b = vertex2(*curves[0], 1);
        // The smaller and larger x are compared, so the test does not fix which way the line runs.
        EXPECT_NEAR(std::min(a.x, b.x), -0.4, 1e-9);
        EXPECT_NEAR(std::max(a.x, b.x), 4.4, 1e-9);
        EXPECT_NEAR(a.y, 0, 1e-12);
        EXPECT_NEAR(b.y, 0, 1e-12);

        const std::shared_ptr<Geom3> cube = part3(parttest::cube());
        const std::shared_ptr<Geom3> tube = part3(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2, 2));
        const std::shared_ptr<Geom3> sphere = part3(qntavrel::makeSphere(DVec3(1, 1, 1), 0.5));
        // The box is 2 wide in each direction with its centre at (0, 0, 1); the expected positions
        // of the plane and the cylinder below follow from these numbers.
        const std::shared_ptr<Geom> around = part3(qntavrel::makeBlock(DVec3(-1, -1, 0), DVec3(1, 1, 2)));
        std::vector<std::shared_ptr<Geom3>> surfaces;
        Geom3::createPartitioningSurfFromFac({around}, {{1}}, {cube, tube, sphere}, {{5}, {0}, {3}}, surfaces,
                                             with("analytic"));
        ASSERT_EQ(surfaces.size(), 3u);
        // The plane z = 1 with the square of side 4 m = 8 about the box centre projected into it.
        const auto [lo, hi] = bounds(vertices3(*surfaces[0]));
        expectNear(lo, DVec3(-4, -4, 1));
        expectNear(hi, DVec3(4, 4, 1));
        // Radius 1 about the z axis, 1.2 h on both sides of the box centre (0, 0, 1).
        const double h = std::sqrt(12.0) / 2;
        for (const DVec3& p : vertices3(*surfaces[1])) EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-9);
        const auto [tlo, thi] = bounds(vertices3(*surfaces[1]));
        EXPECT_NEAR(tlo.z, 1 - 1.2 * h, 1e-9);
        EXPECT_NEAR(thi.z, 1 + 1.2 * h, 1e-9);
        // The sphere tool keeps the centre and radius of its source face; unlike the plane and the
        // cylinder it does not depend on the box.
        for (const DVec3& p : vertices3(*surfaces[2])) EXPECT_NEAR((p - DVec3(1, 1, 1)).norm(), 0.5, 1e-9);

        const std::shared_ptr<Geom3> solidCylinder = part3(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2));
        std::vector<std::vector<std::shared_ptr<Geom3>>> tools;
        solidCylinder->createPartitioningObjectsFromEdg({2}, {1}, tools);
        ASSERT_EQ(tools[0].size(), 1u);
        const Geom3& rim = *tools[0][0];
        Array<int, 2> ev;
        solidCylinder->getEdgVtx(ev);
        // Row 0 of the edge table holds start vertices and the column is the edge, so this is the
        // start of the selected edge 1.
        const DVec3 start = vertex3(*solidCylinder, ev(0, 1));
        bool atStart = false;
        for (const DVec3& p : vertices3(rim)) {
            EXPECT_NEAR(p.norm(), 1, 1e-9);
            EXPECT_NEAR(p.z, 0, 1e-12);
            atStart = atStart || (p - start).norm() < 1e-9;
        }
        // The circle may begin anywhere on the rim as far as the radius checks go. This one
        // demands that a tool vertex falls on the edge's start, so that the tool and the part meet
        // in a common vertex there.
        EXPECT_TRUE(atStart);

        // The line of a straight edge on a planar face across the face box enlarged by 1.2.
        const std::shared_ptr<Geom3> cube3 = part3(parttest::cube());
        cube3->createPartitioningObjectsFromEdg({5}, {edgeBetween(*cube3, DVec3(0, 0, 1), DVec3(1, 0, 1))}, tools);
        ASSERT_EQ(tools[0].size(), 1u);
        const auto [llo, lhi] = bounds(vertices3(*tools[0][0]));
        // The top face is 1 wide, enlarged by 1.2 about x = 0.5: 0.5 - 0.6 = -0.1 and 0.5 + 0.6 =
        // 1.1.
        expectNear(llo, DVec3(-0.1, 0, 1));
        expectNear(lhi, DVec3(1.1, 0, 1));

        // The rectangle through a generator of the tube contains the axis.
        tube->createPartitioningObjectsFromEdg({0}, {4}, tools);
        ASSERT_EQ(tools[0].size(), 1u);
        const std::vector<DVec3> corners = vertices3(*tools[0][0]);
        ASSERT_EQ(corners.size(), 4u);
        const DVec3 normal = qnvec::cross(corners[1] - corners[0], corners[2] - corners[0]);
        // Three corners give the plane, and the scalar product divided by the normal's length is
        // the signed distance from it. Two points on the z axis put the whole axis in the plane;
        // (0, 0, 5) lies well above the tube, whose top is at z = 2.
        for (const DVec3& p : {vertex3(*tube, 0), vertex3(*tube, 2), DVec3(0, 0, 0), DVec3(0, 0, 5)})
            EXPECT_NEAR((p - corners[0]) * normal / normal.norm(), 0, 1e-9);
    });
}

// Per tool object its distinct lines first, then its distinct circles; duplicates of one tool
// object are made once, in 2-D and in 3-D.
TEST(PartitioningTools, DistinctAnalyticToolsOnly) {
    parttest::reported([] {
        const std::shared_ptr<Geom> square = part2(table2test::square({0, 0}, {4, 4}));
        struct Case2 {
            const char* name;
            Part2Table tool;
            std::vector<int> edges;
            // The edges of each expected tool in output order, 1 for a line and 2 for a circle;
            // comparing the whole list checks the number of tools and their order together.
            std::vector<int> edgeCounts;
        };
        // Selecting an edge twice gives one tool, but two different edges on the same line give
        // two. In the third case the hole's edge 4 is selected first, yet the expected {1, 1, 2}
        // puts the lines of edges 0 and 2 ahead of its circle.
        const Case2 cases2[] = {
            {"one edge twice", collinearSegments(), {0, 0}, {1}},
            {"collinear, different starts", collinearSegments(), {0, 1}, {1, 1}},
            {"lines before circles", table2test::squareWithHole(), {4, 0, 2}, {1, 1, 2}},
            {"two halves of one circle", circleCurve({2, 2}, 1), {0, 1}, {2}},
        };
        for (const Case2& c : cases2) {
            SCOPED_TRACE(c.name);
            std::vector<std::shared_ptr<Geom2>> out;
            Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {part2(c.tool)}, {c.edges}, out, with("analytic"));
            std::vector<int> edgeCounts;
            for (const auto& g : out) edgeCounts.push_back(g->getNumEdg());
            EXPECT_EQ(edgeCounts, c.edgeCounts);
        }

        const std::shared_ptr<Geom> around = part3(qntavrel::makeBlock(DVec3(-1, -1, 0), DVec3(1, 1, 2)));
        struct Case3 {
            const char* name;
            Part3Table tool;
            std::vector<int> faces;
            std::vector<int> faceCounts;
        };
        // All octants of a sphere and both halves of a cylinder fall together into one tool with
        // the full number of faces. The six planes of the block are all different, so they stay
        // six tools of one face each.
        const Case3 cases3[] = {
            {"eight octants of one sphere", qntavrel::makeSphere(DVec3(0, 0, 1), 0.5), {0, 1, 2, 3, 4, 5, 6, 7}, {8}},
            {"two halves of one cylinder", qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2, 2), {1, 0}, {2}},
            {"six planes of a block", parttest::cube(), {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}},
        };
        for (const Case3& c : cases3) {
            SCOPED_TRACE(c.name);
            std::vector<std::shared_ptr<Geom3>> out;
            Geom3::createPartitioningSurfFromFac({around}, {{1}}, {part3(c.tool)}, {c.faces}, out, with("analytic"));
            std::vector<int> faceCounts;
            for (const auto& g : out) faceCounts.push_back(g->getNumFac());
            EXPECT_EQ(faceCounts, c.faceCounts);
        }
    });
}

// A circle tool runs as its edge does: reversed for a clockwise edge.
TEST(PartitioningTools, ClockwiseCircleIsReversed) {
    parttest::reported([] {
        const std::shared_ptr<Geom> square = part2(table2test::square({0, 0}, {4, 4}));
        for (const bool clockwise : {false, true}) {
            SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
            const std::shared_ptr<Geom2> circle = part2(circleCurve({2, 2}, 1));
            // Reversing the boundary turns the edges round while the circle stays where it is, so
            // the two passes differ in direction alone.
            if (clockwise) circle->swapBndOrient();
            qngeom::Direction source = qngeom::Forward;
            ASSERT_TRUE(circle->getCircularData(0, source, 0.001));
            // Checks the input first: if the swap had no effect, the comparison of tool and source
            // below would hold in both passes and show nothing about clockwise edges.
            EXPECT_EQ(source, clockwise ? qngeom::Reverse : qngeom::Forward);
            std::vector<std::shared_ptr<Geom2>> out;
            Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {circle}, {{0}}, out, with("analytic"));
            ASSERT_EQ(out.size(), 1u);
            for (int e = 0; e < out[0]->getNumEdg(); ++e) {
                qngeom::Direction dir = qngeom::Forward;
                ASSERT_TRUE(out[0]->getCircularData(e, dir, 0.001));
                // Both halves of the tool are compared with the source edge, so neither may run
                // against the other.
                EXPECT_EQ(dir, source);
            }
        }
    });
}

// A cylinder whose axis is farther than r + h from the box centre gives no tool; one that
// reaches the ball does.
TEST(PartitioningTools, CylinderOutOfReachGivesNoTool) {
    parttest::reported([] {
        const std::shared_ptr<Geom3> tube = part3(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2, 2));
        struct Case {
            const char* name;
            DVec3 lo, hi;
            std::size_t tools;
        };
        // Radius 1; unit boxes have the half diagonal h = sqrt(3) / 2 = 0.866.
        const Case cases[] = {
            {"far away", DVec3(10, 10, 0), DVec3(11, 11, 1), 0},
            {"axis just beyond r + h", DVec3(1.4, -0.5, 0), DVec3(2.4, 0.5, 1), 0},
            {"axis just within r + h", DVec3(1.3, -0.5, 0), DVec3(2.3, 0.5, 1), 1},
            {"ball inside the tube", DVec3(-0.5, -0.5, 0), DVec3(0.5, 0.5, 1), 0},
            {"ball about the axis reaching the wall", DVec3(-1, -1, 0), DVec3(1, 1, 1), 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::shared_ptr<Geom> object = part3(qntavrel::makeBlock(c.lo, c.hi));
            std::vector<std::shared_ptr<Geom3>> out;
            Geom3::createPartitioningSurfFromFac({object}, {{1}}, {tube}, {{0}}, out, with("analytic"));
            EXPECT_EQ(out.size(), c.tools);
        }
    });
}

// The square covers four times the largest extent about the box centre projected into the
// plane, 4 x 4 for a box of no extent.
TEST(PartitioningTools, RectangleAboutTheProjectedBoxCentre) {
    // No fixture part is made in this test, so init is called here before the first geometry call.
    parttest::init();
    parttest::reported([] {
        // Column 0 is the lower corner and column 1 the extent, not the upper corner.
        auto box = [](DVec3 corner, DVec3 extent) {
            Array<double, 2> b(3, 2);
            for (std::size_t i = 0; i < 3; ++i) {
                b(i, 0) = i == 0 ? corner.x : i == 1 ? corner.y : corner.z;
                b(i, 1) = i == 0 ? extent.x : i == 1 ? extent.y : extent.z;
            }
            return b;
        };
        // The columns are the origin, a point on the first axis and a third point that fixes the
        // plane; the points need not be at unit distance or at right angles.
        auto plane = [](DVec3 o, DVec3 p1, DVec3 p2) {
            Array<double, 2> w(3, 3);
            const DVec3 c[3] = {o, p1, p2};
            for (std::size_t j = 0; j < 3; ++j) {
                w(0, j) = c[j].x;
                w(1, j) = c[j].y;
                w(2, j) = c[j].z;
            }
            return w;
        };
        struct Case {
            const char* name;
            Array<double, 2> box, plane;
            DVec3 lo, hi;
        };
        // In the second case the box centre is (0.5, 1, 0.25) and the side 4 * 2 = 8, so the
        // square runs from -3.5 to 4.5 in x and from -3 to 5 in y, at z = 5. The first and third
        // boxes have no extent and give the side 4 about their projected corner, for instance 1 -
        // 2 = -1 to 1 + 2 = 3 in x.
        const Case cases[] = {
            {"zero extent, xy plane", box({1, 2, 3}, {0, 0, 0}), plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), {-1, 0, 0},
             {3, 4, 0}},
            {"largest extent 2, plane z = 5", box({0, 0, 0}, {1, 2, 0.5}), plane({0, 0, 5}, {2, 0, 5}, {3, 7, 5}),
             {-3.5, -3, 5}, {4.5, 5, 5}},
            {"plane x = 1 with skew points", box({0, 0, 0}, {0, 0, 0}), plane({1, 0, 0}, {1, 3, 0}, {1, 1, 1}),
             {1, -2, -2}, {1, 2, 2}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::shared_ptr<Geom3> square = Geom3::createPartitioningRectangle(c.box, c.plane);
            EXPECT_EQ(counts(*square), (std::vector<int>{4, 4, 1, 0}));
            // The bounding box describes the square fully only because its sides are parallel to
            // coordinate axes in all three cases.
            const auto [lo, hi] = bounds(vertices3(*square));
            expectNear(lo, c.lo);
            expectNear(hi, c.hi);
        }
    });
}

// Vertices at 0, 1 and 3 on a line: each takes its nearest, giving the pairs (1, 2) and (2, 3),
// and on a planar face the straight segments between them.
TEST(PartitioningTools, NearestVertexPairs) {
    parttest::reported([] {
        const std::shared_ptr<Geom3> face = part3(pentagon());
        std::vector<std::vector<std::shared_ptr<Geom>>> tools;
        std::vector<std::vector<int>> pairs;
        // The selection is out of order on purpose of the pairs: vertex 1 is nearest to 2 and 2 to
        // 1, both at distance 1, which makes one pair, and vertex 3 is nearest to 2 at distance 2.
        face->createPartitioningObjectsFromVtx({0}, {3, 1, 2}, tools, pairs);
        ASSERT_EQ(pairs.size(), 1u);
        // One flat list per face, two entries per pair, the smaller vertex first and the pairs in
        // rising order whatever the order of the selection.
        EXPECT_EQ(pairs[0], (std::vector<int>{1, 2, 2, 3}));
        ASSERT_EQ(tools.size(), 1u);
        ASSERT_EQ(tools[0].size(), 2u);
        const std::pair<int, int> expected[2] = {{1, 2}, {2, 3}};
        for (std::size_t k = 0; k < 2; ++k) {
            const Geom3& segment = geom3_cast(*tools[0][k]);
            EXPECT_EQ(counts(segment), (std::vector<int>{2, 1, 0, 0}));
            std::vector<DVec3> ends = vertices3(segment);
            ASSERT_EQ(ends.size(), 2u);
            // The segment's own vertices follow the pair's order, so end 0 is at the smaller
            // vertex index.
            expectNear(ends[0], vertex3(*face, expected[k].first));
            expectNear(ends[1], vertex3(*face, expected[k].second));
        }
    });
}

// On a curved face every pair gives a disc whose rim passes through both vertices, standing on
// the chord in the plane of the chord and the mean normal.
TEST(PartitioningTools, DiscsOnACurvedFace) {
    parttest::reported([] {
        const std::shared_ptr<Geom3> g = part3(parttest::helixOnCylinder());
        Array<double, 2> coords;
        g->getVtxCoord(coords);
        // The set iterates in rising order and the tools come back in the same order, which is
        // what lets the loop below walk both with one counter k.
        const std::set<std::pair<int, int>> pairs = {{0, 1}, {0, 2}, {1, 2}};
        const std::vector<std::shared_ptr<Geom>> tools = g->createPartitioningObjectsFromVtxPairs(0, coords, pairs);
        ASSERT_EQ(tools.size(), 3u);
        std::size_t k = 0;
        for (const auto& [a, b] : pairs) {
            SCOPED_TRACE(std::to_string(a) + "-" + std::to_string(b));
            const Geom3& disc = geom3_cast(*tools[k++]);
            EXPECT_EQ(counts(disc), (std::vector<int>{2, 2, 1, 0}));
            const DVec3 pa = vertex3(*g, a), pb = vertex3(*g, b), c = (pa + pb) / 2;
            const double r = (pb - pa).norm() / 2;
            std::vector<DVec3> rim = vertices3(disc);
            ASSERT_EQ(rim.size(), 2u);
            // The disc may begin at either vertex, so the first rim point decides which of the two
            // is compared with pa.
            const bool direct = (rim[0] - pa).norm() < 1e-9;
            expectNear(rim[direct ? 0 : 1], pa);
            expectNear(rim[direct ? 1 : 0], pb);
            DVec3 na, nb;
            g->getFacNormalInVtx(0, a, na);
            g->getFacNormalInVtx(0, b, nb);
            // The sum of the normals serves as well as their mean, because its length changes only
            // the length of the plane's normal and not its direction.
            const DVec3 planeNormal = qnvec::cross(pb - pa, na + nb);
            Array<double, 2> params;
            disc.getEdgParam(params);
            for (int e = 0; e < disc.getNumEdg(); ++e) {
                DVec3 mid;
                // Both rim vertices already lie on the circle, being the ends of the chord. A
                // point inside each half edge, at half the upper parameter, is needed to show that
                // the arc has radius r about the chord's middle and lies in the expected plane.
                disc.edgeEvalArcLenPar0(e, params(1, static_cast<std::size_t>(e)) / 2, mid);
                EXPECT_NEAR((mid - c).norm(), r, 1e-6);
                EXPECT_NEAR((mid - c) * planeNormal, 0, 1e-6);
            }
        }
    });
}

// "edges" and "faces": one extracted object per tool object, each history naming its own index.
TEST(PartitioningTools, ExtractionModes) {
    parttest::reported([] {
        // Starts with five empty pointers, so that the size 2 afterwards proves that the call
        // replaces the old content and does not append to it.
        std::vector<std::shared_ptr<Geom2>> curves(5);
        // The lists of objects and domains are empty: extraction copies the selected edges
        // themselves and needs no domain box to size a tool.
        Geom2::createPartitioningCurvesFromEdg({}, {}, {part2(table2test::square()), part2(table2test::twoSquares())},
                                               {{0, 1}, {3}}, curves, with("edges"));
        ASSERT_EQ(curves.size(), 2u);
        EXPECT_EQ(curves[0]->getNumEdg(), 2);
        EXPECT_EQ(curves[1]->getNumEdg(), 1);
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(curves[i]->getAssocHistory());
            ASSERT_EQ(curves[i]->getAssocHistory()->getNParents(), 1);
            EXPECT_EQ(curves[i]->getAssocHistory()->getParentIndex(0), static_cast<int>(i));
        }
        const Sparse& edgeMap = curves[1]->getAssocHistory()->getParentMap(0)->getAssocMapRef(1);
        // Edge 0 of the second extract comes from edge 3 of its own source, twoSquares, so the
        // only entry is (0, 3, 1).
        EXPECT_EQ(entries(edgeMap), (std::vector<std::array<int, 3>>{{0, 3, 1}}));

        std::vector<std::shared_ptr<Geom3>> surfaces;
        Geom3::createPartitioningSurfFromFac(
            {}, {}, {part3(parttest::cube()), part3(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2))},
            {{5}, {0, 1}}, surfaces, with("faces"));
        ASSERT_EQ(surfaces.size(), 2u);
        EXPECT_EQ(surfaces[0]->getNumFac(), 1);
        EXPECT_EQ(surfaces[1]->getNumFac(), 2);
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(surfaces[i]->getAssocHistory());
            ASSERT_EQ(surfaces[i]->getAssocHistory()->getNParents(), 1);
            EXPECT_EQ(surfaces[i]->getAssocHistory()->getParentIndex(0), static_cast<int>(i));
        }
    });
}

// Failures found before any tool is made leave the output as it was.
TEST(PartitioningTools, BadSelectionsFailBeforeAnyTool) {
    parttest::reported([] {
        const std::shared_ptr<Geom> square = part2(table2test::square({0, 0}, {4, 4}));
        const std::shared_ptr<Geom2> circle = part2(circleCurve({2, 2}, 1));
        const std::shared_ptr<Geom3> cube = part3(parttest::cube());
        const std::shared_ptr<Geom> block = cube;
        Array<double, 2> coords;
        cube->getVtxCoord(coords);
        struct Case {
            const char* name;
            std::function<void()> run;
            // A null key means that some exception must come, but neither its key nor its file is
            // checked.
            const char* key;
            const char* file;
        };
        // The same point twice, and two vertices on opposite sides of a half cylinder, where the
        // face normals cancel: neither pair spans a plane for its tool.
        Array<double, 2> oneSpot = coords;
        // Copies point 0 over column 2, so the pair (0, 2) used below has a chord of length 0.
        for (std::size_t r = 0; r < 3; ++r) oneSpot(r, 2) = oneSpot(r, 0);
        const std::shared_ptr<Geom3> tube = part3(qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2, 2));
        Array<double, 2> tubeCoords;
        tube->getVtxCoord(tubeCoords);
        // Finds a vertex by its position, within 1e-9, and returns -1 where there is none.
        auto tubeVertex = [&](const DVec3& p) {
            for (int v = 0; v < tube->getNumVtx(); ++v)
                if ((vertex3(*tube, v) - p).norm() < 1e-9) return v;
            return -1;
        };
        const int bottom = tubeVertex(vertex3(*tube, 0));
        const DVec3 p0 = vertex3(*tube, bottom);
        // The opposite vertex is found by turning x and y half round the axis and taking the other
        // end of the tube of height 2: z = 0 becomes 2 and z = 2 becomes 0.
        const std::pair<int, int> opposite(bottom, tubeVertex({-p0.x, -p0.y, 2 - p0.z}));
        // Both vertices must have been found, otherwise the case would fail for an invalid index
        // and not for its cancelling normals.
        ASSERT_GE(std::min(opposite.first, opposite.second), 0);
        const std::shared_ptr<Geom3> disc = part3(modelling::discWithClosedEdge());
        const std::shared_ptr<Geom3> torus = part3(parttest::torusPatch());
        const std::shared_ptr<Geom3> spline = part3(pentagonWithSplineEdge());
        const std::shared_ptr<Geom2> ellipse = part2(table2test::ellipseBounded());
        std::vector<std::shared_ptr<Geom2>> out2;
        std::vector<std::shared_ptr<Geom3>> out3;
        std::vector<std::vector<std::shared_ptr<Geom3>>> edgeTools;
        std::vector<std::vector<std::shared_ptr<Geom>>> vtxTools;
        std::vector<std::vector<int>> pairs;
        // The indices lie just outside the valid range: the circle has edges 0 and 1, the cube
        // faces 0 to 5 and vertices 0 to 7. The functions hold the parts and outputs above by
        // reference and must run before these locals end.
        const Case cases[] = {
            {"2-D objects without domain lists",
             [&] { Geom2::createPartitioningCurvesFromEdg({square, square}, {{1}}, {circle}, {{0}}, out2, with("x")); },
             "Internal_geometry_error", "geom2"},
            {"2-D tools without edge lists",
             [&] { Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {circle, circle}, {{0}}, out2, with("edges")); },
             "Internal_geometry_error", "geom2"},
            {"2-D edge outside its tool",
             [&] { Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {circle}, {{0, 2}}, out2, with("x")); },
             "Edge_index_not_valid", "geom2"},
            {"2-D without partitionwith",
             [&] { Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {circle}, {{0}}, out2, qnbase::Prop()); },
             nullptr, nullptr},
            {"2-D elliptic edge",
             [&] { Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {ellipse}, {{0}}, out2, with("x")); },
             "Internal_geometry_error", "geom2"},
            {"3-D objects without domain lists",
             [&] { Geom3::createPartitioningSurfFromFac({block}, {}, {cube}, {{0}}, out3, with("x")); },
             "Internal_geometry_error", "geom3"},
            {"3-D tools without face lists",
             [&] { Geom3::createPartitioningSurfFromFac({block}, {{1}}, {cube}, {{0}, {1}}, out3, with("faces")); },
             "Internal_geometry_error", "geom3"},
            {"3-D face outside its tool",
             [&] { Geom3::createPartitioningSurfFromFac({block}, {{1}}, {cube}, {{6}}, out3, with("x")); },
             "Face_index_not_valid", "geom3"},
            {"3-D face of no known shape",
             [&] { Geom3::createPartitioningSurfFromFac({block}, {{1}}, {torus}, {{0}}, out3, with("x")); },
             "Internal_geometry_error", "geom3"},
            {"edge tools: face outside", [&] { cube->createPartitioningObjectsFromEdg({6}, {0}, edgeTools); },
             "Face_index_not_valid", "geom3"},
            {"edge tools: edge outside", [&] { cube->createPartitioningObjectsFromEdg({0}, {-1}, edgeTools); },
             "Edge_index_not_valid", "geom3"},
            {"edge tools: face without selected edge",
             [&] { cube->createPartitioningObjectsFromEdg({0}, {edgeBetween(*cube, {1, 0, 0}, {1, 1, 0})}, edgeTools); },
             "Each_selected_edge_must_be_adjacent_to_a_selected_face", "geom3"},
            {"edge tools: spline edge of a planar face",
             [&] { spline->createPartitioningObjectsFromEdg({0}, {3}, edgeTools); },
             "Edge_adjacent_to_planar_face_must_be_straight_or_circular", "geom3"},
            {"edge tools: closed circular edge", [&] { disc->createPartitioningObjectsFromEdg({0}, {0}, edgeTools); },
             "Tavrel_assertion_failure", "geom3"},
            {"vertex tools: one vertex", [&] { cube->createPartitioningObjectsFromVtx({0}, {0}, vtxTools, pairs); },
             "Each_selected_face_must_be_adjacent_to_at_least_two_selected_vertices", "geom3"},
            {"vertex tools: vertex outside", [&] { cube->createPartitioningObjectsFromVtx({0}, {0, 8}, vtxTools, pairs); },
             "Vertex_index_not_valid", "geom3"},
            {"vertex pairs: column outside",
             [&] { cube->createPartitioningObjectsFromVtxPairs(0, coords, {{0, 2}, {2, 8}}); }, "Internal_geometry_error",
             "geom3"},
            {"vertex pairs: coordinates of 2 rows",
             [&] { cube->createPartitioningObjectsFromVtxPairs(0, Array<double, 2>(2, 8), {{0, 2}}); },
             "Internal_geometry_error", "geom3"},
            {"vertex pairs: face outside", [&] { cube->createPartitioningObjectsFromVtxPairs(-1, coords, {{0, 2}}); },
             "Face_index_not_valid", "geom3"},
            {"vertex pairs: coincident points", [&] { cube->createPartitioningObjectsFromVtxPairs(0, oneSpot, {{0, 2}}); },
             "Internal_geometry_error", "geom3"},
            {"vertex pairs: normals that cancel",
             [&] { tube->createPartitioningObjectsFromVtxPairs(0, tubeCoords, {opposite}); }, "Internal_geometry_error",
             "geom3"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The outputs are shared by all cases and are emptied first, so that what is found
            // after a run was left by that run.
            out2.clear();
            out3.clear();
            edgeTools.clear();
            vtxTools.clear();
            const qnbase::Exception e = expectException(c.run);
            if (c.key) expectKey(e, c.key, c.file);
            EXPECT_TRUE(out2.empty());
            EXPECT_TRUE(out3.empty());
            // The list per face may already have its slots when the error comes, so the outer size
            // is not checked; the slots themselves must all be empty pointers.
            for (const auto& tools : edgeTools)
                for (const auto& t : tools) EXPECT_FALSE(t);
            EXPECT_TRUE(vtxTools.empty());
        }
        // Runs the ellipse case once more for its detail text, because the table compares only key
        // and file.
        const qnbase::Exception e = expectException(
            [&] { Geom2::createPartitioningCurvesFromEdg({square}, {{1}}, {ellipse}, {{0}}, out2, with("x")); });
        EXPECT_EQ(e.getDetail(0), "Edge neither straight nor circular.");
    });
}

// The work plane of the square must span a plane: a first axis of length 0 or a third point on
// the first axis fail before the kernel is asked.
TEST(PartitioningTools, SingularWorkPlane) {
    Array<double, 2> box(3, 2);
    // A box without extent has the right shape and is valid, as the rectangle test shows, so the
    // failures below come from the plane.
    box.fill(0);
    // Each row holds the three points one after another and fills the columns of the plane. In
    // rows 0 and 1 the first axis has length 0; in row 2 the third point is on the axis, in row 3
    // it equals the origin and in row 4 it lies behind it, at -3 times the axis.
    const double planes[][9] = {
        {0, 0, 0, 0, 0, 0, 0, 1, 0},
        {1, 1, 1, 1, 1, 1, 1, 1, 1},
        {0, 0, 0, 1, 0, 0, 2, 0, 0},
        {0, 0, 0, 1, 0, 0, 0, 0, 0},
        {0, 0, 0, 1, 1, 1, -3, -3, -3},
    };
    for (const auto& p : planes) {
        Array<double, 2> w(3, 3);
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t i = 0; i < 3; ++i) w(i, j) = p[3 * j + i];
        expectKey(expectException([&] { Geom3::createPartitioningRectangle(box, w); }), "Work_plane_is_singular", "geom3");
    }
    // Wrong shapes have other keys than wrong points: a 3 x 2 plane has a key of its own, and a 2
    // x 2 box gives the general one.
    expectKey(expectException([&] { Geom3::createPartitioningRectangle(box, Array<double, 2>(3, 2)); }),
              "Work_plane_must_be_3x3", "geom3");
    expectKey(expectException([&] { Geom3::createPartitioningRectangle(Array<double, 2>(2, 2), Array<double, 2>(3, 3)); }),
              "Internal_geometry_error", "geom3");
}

// Selections checked once the tools are made keep those tools in the output.
TEST(PartitioningTools, SelectionsCheckedAfterTheTools) {
    parttest::reported([] {
        const std::shared_ptr<Geom3> cube = part3(parttest::cube());
        const int onTop = edgeBetween(*cube, DVec3(0, 0, 1), DVec3(1, 0, 1));
        const int onBottom = edgeBetween(*cube, DVec3(0, 0, 0), DVec3(1, 0, 0));
        // In the first list the second edge lies at z = 0, away from face 5. In the second list
        // the edge is adjacent, but its repetition counts as a selection without a face, so
        // duplicates are an error here, unlike in the analytic tools for faces.
        for (const std::vector<int>& edges : {std::vector<int>{onTop, onBottom}, std::vector<int>{onTop, onTop}}) {
            std::vector<std::vector<std::shared_ptr<Geom3>>> tools;
            expectKey(expectException([&] { cube->createPartitioningObjectsFromEdg({5}, edges, tools); }),
                      "Each_selected_edge_must_be_adjacent_to_a_selected_face", "geom3");
            ASSERT_EQ(tools.size(), 1u);
            // The error arises after the loop over the faces, so the tool of the valid edge is
            // already in the output and must still be there.
            ASSERT_EQ(tools[0].size(), 1u);
            EXPECT_TRUE(tools[0][0]);
        }
        const std::shared_ptr<Geom3> face = part3(pentagon());
        std::vector<std::vector<std::shared_ptr<Geom>>> tools;
        std::vector<std::vector<int>> pairs;
        // Vertex 2 is given twice. The pair (1, 2) and its segment are made, and only then does
        // the repeated vertex fail the check that each selected vertex belongs to a face.
        expectKey(expectException([&] { face->createPartitioningObjectsFromVtx({0}, {1, 2, 2}, tools, pairs); }),
                  "Each_selected_vertex_must_be_adjacent_to_a_selected_face", "geom3");
        ASSERT_EQ(tools.size(), 1u);
        EXPECT_EQ(tools[0].size(), 1u);
        EXPECT_EQ(pairs[0], (std::vector<int>{1, 2}));
    });
}

// The box of a domain of a 3-D part, behind the analytic tools' domain box: the union of the
// boxes of the faces bounding it.
TEST(PartitioningTools, DomainBoxOfAPart) {
    parttest::reported([] {
        // The blocks are separated by a gap from x = 1 to 2 and differ in their y extent, so a box
        // of the wrong domain or of both together cannot pass for that of domain 2.
        const std::shared_ptr<Geom3> blocks = part3(parttest::merge(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)),
                                                                    qntavrel::makeBlock(DVec3(2, 0, 0), DVec3(3, 2, 1))));
        ASSERT_EQ(blocks->getNumDom(), 2);
        Array<double, 2> lo, hi;
        blocks->getSubMinMaxCoord(2, lo, hi, GeomMesh::BOX0);
        ASSERT_EQ(lo.extent(0), 3u);
        expectNear(DVec3(lo(0, 0), lo(1, 0), lo(2, 0)), DVec3(2, 0, 0));
        expectNear(DVec3(hi(0, 0), hi(1, 0), hi(2, 0)), DVec3(3, 2, 1));
        Array<double, 2> box;
        // Here the domains are numbered from 1 and the result is the box around both, gap
        // included. Column 1 is an extent; it equals the upper corner (3, 2, 1) because the lower
        // corner is the origin.
        Geom::getDomBoundingBox({blocks}, {{1, 2}}, box, 1.0);
        expectNear(DVec3(box(0, 0), box(1, 0), box(2, 0)), DVec3(0, 0, 0));
        expectNear(DVec3(box(0, 1), box(1, 1), box(2, 1)), DVec3(3, 2, 1));
        // The exterior, 0, has no box, and 3 is the first number beyond the two domains.
        for (int bad : {0, 3})
            expectKey(expectException([&] { blocks->getSubMinMaxCoord(bad, lo, hi, GeomMesh::BOX0); }),
                      "Invalid_domain_number", "geom3");
        // A surface object has no domains, so that even number 1 is out of range.
        const std::shared_ptr<Geom3> surface = part3(parttest::cube(2));
        expectKey(expectException([&] { surface->getSubMinMaxCoord(1, lo, hi, GeomMesh::BOX0); }),
                  "Invalid_domain_number", "geom3");
    });
}

// Cylinder and sphere tools face the way the selected face does: outward for an outward face,
// inward once the face is reversed.
TEST(PartitioningTools, ToolNormalsFollowTheFace) {
    parttest::reported([] {
        const std::shared_ptr<Geom> around = part3(qntavrel::makeBlock(DVec3(-1, -1, 0), DVec3(1, 1, 2)));
        struct Case {
            const char* name;
            Part3Table table;
            DVec3 centre;  // radial directions are taken from here (for the tube: its axis)
            bool tube;
        };
        const Case cases[] = {
            {"tube", qntavrel::makeCylinder(DVec3(0, 0, 0), DVec3(0, 0, 1), 1, 2, 2), DVec3(0, 0, 0), true},
            {"sphere", qntavrel::makeSphere(DVec3(0, 0, 1), 0.5, 2), DVec3(0, 0, 1), false},
        };
        for (const Case& c : cases) {
            for (const bool reversed : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (reversed ? " reversed" : ""));
                const std::shared_ptr<Geom3> tool = part3(c.table);
                // Turns only the selected face 0; the radial direction used for comparison does
                // not change with it.
                if (reversed) tool->swapFacOrient(0);
                auto outward = [&](const Geom3& g, int face, int v) {
                    DVec3 p = vertex3(g, v) - c.centre, n;
                    // For the tube the radial direction starts from the axis and not from a point,
                    // so the part along z is dropped; the tube's axis is the z axis.
                    if (c.tube) p.z = 0;
                    g.getFacNormalInVtx(face, v, n);
                    // A positive scalar product means that the normal leads away from the centre
                    // or axis. One vertex is enough for a face, since the normals of a sphere or
                    // cylinder face all point to the same side.
                    return n * p > 0;
                };
                const qngeom::AdjList& facVtx = tool->getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
                const bool sourceOut = outward(*tool, 0, facVtx[0].begin()->first);
                // Confirms that the fixture faces outward and that the swap worked, so the
                // comparison below really covers both directions.
                EXPECT_EQ(sourceOut, !reversed);
                std::vector<std::shared_ptr<Geom3>> out;
                Geom3::createPartitioningSurfFromFac({around}, {{1}}, {tool}, {{0}}, out, with("analytic"));
                ASSERT_EQ(out.size(), 1u);
                const qngeom::AdjList& toolFacVtx = out[0]->getDomAdj()->getAdjForDimPair(2, 0, qngeom::MergeVoids);
                // The tool has more faces than were selected, two for the tube and eight for the
                // sphere, and each of them must face the way the one source face does.
                for (int f = 0; f < out[0]->getNumFac(); ++f)
                    EXPECT_EQ(outward(*out[0], f, toolFacVtx[static_cast<std::size_t>(f)].begin()->first), sourceOut);
            }
        }
    });
}
