// Tests of the measures and picking queries on 1-D, 2-D and 3-D render data: closed forms,
// CGAL's volume and area of the welded solids, brute force over the vertex arrays and CGAL's
// intersection and side-of-mesh tests on random shapes, the clamping of touch queries, and
// the refused arguments.
#include <gtest/gtest.h>

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/intersections.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "catchexception.h"
#include "renderdrawgeom1dalgo.h"
#include "renderdrawgeom2dalgo.h"
#include "renderdrawgeom3dalgo.h"
#include "render/algofixtures.h"

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using algofixture::Kernel;
using algofixture::Solid3DCase;
using algofixture::SurfaceMesh;
using qndatacarrier::RenderDrawGeom3D;
using Ints = std::vector<int>;
using Doubles = std::vector<double>;
using KP = Kernel::Point_3;

// Serves as the start value of the nearest-distance searches, where the first distance replaces
// it, and as the unbounded top or bottom of a cylinder.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The numbers 0 to n - 1, used as the list of all entities of one dimension; n = 0 gives an empty
// list.
Ints iota(int n) {
    Ints v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

// Runs the call, takes the exception it ends with, and checks its key and the name at file
// position 0. The text of the exception is shown when the key is another one.
void expectKey(const std::function<void()>& f, const std::string& key, const std::string& file) {
    const qnbase::Exception e = expectException(f);
    EXPECT_TRUE(e.is(key)) << e.toString();
    EXPECT_EQ(e.getFile(0), file);
}

// Relative to the second argument, so the reference value belongs there. The floor of 1e-300 keeps
// the division defined for a reference of 0: two zeros differ by 0, while a nonzero value against
// 0 gives a huge result and fails.
double relDiff(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

// Starts with valid false, so a call that forgot to set it would fail here. Use it only where the
// render data is complete; the cases with incomplete data call getMeasure directly.
double measure3(const RenderDrawGeom3D& rd, int dim, const Ints& list) {
    bool valid = false;
    const double m = RenderDrawGeom3DAlgo::getMeasure(rd, dim, list, valid);
    EXPECT_TRUE(valid);
    return m;
}

// --- measures ---------------------------------------------------------------------------

// Every fixture: the union volume and boundary area against CGAL on the welded solids and
// against the closed forms (the chord error bounds the render's deviation).
TEST(RenderDrawGeom3DAlgoMeasure, SolidsAgreeWithCgalAndClosedForms) {
    for (const Solid3DCase& c : algofixture::solidCases()) {
        SCOPED_TRACE(c.name);
        const RenderDrawGeom3D& rd = *c.rd;
        double cgalVolume = 0.0;
        for (const SurfaceMesh& m : c.solids) cgalVolume += PMP::volume(m);
        const double volume = measure3(rd, 3, iota(rd.getNumberOfSolids()));
        EXPECT_LT(relDiff(volume, cgalVolume), 1e-6) << volume << " " << cgalVolume;
        const double area = RenderDrawGeom3DAlgo::getBndMeasure(rd, 3, iota(rd.getNumberOfSolids()));
        // Comparing areas with the meshes works for one solid only. With two touching solids the
        // common sheet is no boundary of their union, but it would be counted in the area of both
        // meshes. For one solid the boundary is also the sum of all its sheets.
        if (rd.getNumberOfSolids() == 1) {
            EXPECT_LT(relDiff(area, PMP::area(c.solids[0])), 1e-6);
            EXPECT_LT(relDiff(measure3(rd, 2, iota(rd.getNumberOfSheets())), PMP::area(c.solids[0])), 1e-6);
        }
        // Flat sides are exact; the curved ones (radius 1) stay within the chord error.
        EXPECT_NEAR(volume, c.volume, c.area * c.chord + 1e-9);
        EXPECT_NEAR(area, c.area, 2.0 * c.chord * c.area + 1e-9);
    }
}

TEST(RenderDrawGeom3DAlgoMeasure, CubesByTheToggledSets) {
    const auto cube = algofixture::unitCube();
    const auto pair = algofixture::twoCubes();
    const RenderDrawGeom3D &one = *cube.rd, &two = *pair.rd;
    EXPECT_NEAR(measure3(one, 3, {0}), 1.0, 1e-12);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(one, 3, {0}), 6.0, 1e-12);
    EXPECT_NEAR(measure3(two, 3, {0, 1}), 2.0, 1e-12);
    EXPECT_NEAR(measure3(two, 3, {1}), 1.0, 1e-12);
    // Two cubes have 12 sides of area 1; the one where they meet lies between both listed solids
    // and drops out for each, which leaves 10. Cube 1 by itself keeps all six.
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(two, 3, {0, 1}), 10.0, 1e-12);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(two, 3, {1}), 6.0, 1e-12);
    // A solid listed twice is toggled in and out again, so nothing is selected and both volume and
    // boundary are 0. The lists act as sets under toggling here, not as sums.
    EXPECT_EQ(measure3(two, 3, {1, 1}), 0.0);
    EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(two, 3, {1, 1}), 0.0);
    // Twice six sides less the shared one, which the carrier holds once. With area 1 each, the
    // sheets sum to 11, against the boundary area of 10 above, where the shared sheet does not
    // count.
    ASSERT_EQ(two.getNumberOfSheets(), 11);
    EXPECT_NEAR(measure3(two, 2, iota(11)), 11.0, 1e-12);
    EXPECT_NEAR(measure3(one, 1, iota(one.getNumberOfCurves())), 12.0, 1e-6);
    // Two neighbouring sheets of the cube: seven curves, the common one not counted.
    const auto& adj = one.getSheetToCurveAdjacent();
    // Looks for the first sheet after 0 that has a curve in common with sheet 0. Starting at t = 1
    // keeps sheet 0 from matching itself, and the value -1 both means "none yet" and keeps the
    // outer loop going.
    int neighbour = -1;
    for (int t = 1; t < one.getNumberOfSheets() && neighbour < 0; ++t)
        for (int i = 0; i < adj.getNumberOfAdjacents(0); ++i)
            for (int j = 0; j < adj.getNumberOfAdjacents(t); ++j)
                if (adj.getAdjacents(0)[i] == adj.getAdjacents(t)[j]) neighbour = t;
    ASSERT_GT(neighbour, 0);
    // Two unit squares have 8 sides; the common curve is met twice and cancels, so 8 - 2 = 6
    // remain. A square by itself gives 4, and the same square listed twice cancels entirely.
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(one, 2, {0, neighbour}), 6.0, 1e-6);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(one, 2, {0}), 4.0, 1e-6);
    EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(one, 2, {0, 0}), 0.0);
    // Empty lists and other dimensions measure 0 with valid data.
    for (const int dim : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(dim);
        EXPECT_EQ(measure3(one, dim, {}), 0.0);
        EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(one, dim, {}), 0.0);
    }
    // For dimensions 0 and 4 the answer comes without a look at the list: 99 and -1 would be
    // refused for dimensions 1 to 3.
    EXPECT_EQ(measure3(one, 0, {0, 99}), 0.0);
    EXPECT_EQ(measure3(one, 4, {0, -1}), 0.0);
}

// Missing render data gives 0 and valid false; bad adjacency entries of the carrier are
// skipped, and so are sheet-to-curve entries of orientation 2.
TEST(RenderDrawGeom3DAlgoMeasure, MissingDataAndBadAdjacency) {
    const auto cube = algofixture::unitCube();
    // Each case changes a clone of the unit cube and then gives the dimension to measure, whether
    // the data must be reported as valid, and the expected value.
    struct Case {
        const char* name;
        std::function<void(qndatacarrier::RenderDrawGeom3D&)> change;
        int dim;
        bool valid;
        double measure;
    };
    // Sheets are judged by the complete flag and curves by the valid flag: a sheet that is invalid
    // but complete still counts in the volume, giving 1. When one listed entity lacks its data the
    // whole measure is 0, not the sum of the others.
    const Case cases[] = {
        {"incomplete sheet, area", [](RenderDrawGeom3D& rd) { rd.sheet(2).setComplete(false); }, 2, false, 0.0},
        {"incomplete sheet, volume", [](RenderDrawGeom3D& rd) { rd.sheet(2).setComplete(false); }, 3, false, 0.0},
        {"invalid curve, length", [](RenderDrawGeom3D& rd) { rd.curve(5).setValid(false); }, 1, false, 0.0},
        {"invalid sheet that is complete", [](RenderDrawGeom3D& rd) { rd.sheet(2).setValid(false); }, 3, true, 1.0},
        // The box centre is the cube's: the side left out is a sixth of the volume.
        {"sheet with the solid on both sides",
         [](RenderDrawGeom3D& rd) {
             rd.sheet(4).setUpSolid(0);
             rd.sheet(4).setDownSolid(0);
         },
         3, true, 5.0 / 6.0},
        {"sheets outside the count",
         [](RenderDrawGeom3D& rd) {
             // The real sheets 0 to 5 are kept and joined by -1 and 99, so the volume stays 1 only
             // if the two strangers are passed over and none of the real sheets is lost with them.
             auto list = algofixture::adjacentRow({{-1, 1}, {99, 1}});
             for (int t = 0; t < rd.getNumberOfSheets(); ++t) list.insert({t, 1});
             rd.setSolidToSheetAdjacent({list});
         },
         3, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rd = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
        c.change(*rd);
        const Ints all = iota(c.dim == 1 ? rd->getNumberOfCurves() : c.dim == 2 ? rd->getNumberOfSheets() : 1);
        // Starts as the opposite of the expected answer, so the comparison below passes only if
        // the call has set it.
        bool valid = !c.valid;
        EXPECT_NEAR(RenderDrawGeom3DAlgo::getMeasure(*rd, c.dim, all, valid), c.measure, 1e-12);
        EXPECT_EQ(valid, c.valid);
    }
    // The boundary measures: a sheet or curve of the boundary without render data gives 0.
    auto rd = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
    // With solid 0 on both sides, sheet 4 no longer separates inside from outside and leaves the
    // boundary: 6 - 1 = 5. Invalidating sheet 3, which is still on the boundary, then turns the
    // whole answer into 0.
    rd->sheet(4).setUpSolid(0);
    rd->sheet(4).setDownSolid(0);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(*rd, 3, {0}), 5.0, 1e-12);
    rd->sheet(3).setValid(false);
    EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(*rd, 3, {0}), 0.0);
    const int curve = rd->getSheetToCurveAdjacent().getAdjacents(0)[0];
    rd->curve(curve).setValid(false);
    EXPECT_EQ(RenderDrawGeom3DAlgo::getBndMeasure(*rd, 2, {0}), 0.0);
    // Sheet 0 bounded by curves out of range and by an orientation-2 entry: only its real
    // curves of orientation 1 or -1 count.
    rd = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
    const auto& adj = cube.rd->getSheetToCurveAdjacent();
    // One row per sheet, of which only row 0 is filled: its four real curves with orientation 1,
    // two numbers outside the curves, and one curve with orientation 2.
    qndatacarrier::Adjacent::List rows(static_cast<std::size_t>(rd->getNumberOfSheets()));
    std::set<int> own;
    for (int i = 0; i < adj.getNumberOfAdjacents(0); ++i) {
        rows[0].insert({adj.getAdjacents(0)[i], 1});
        own.insert(adj.getAdjacents(0)[i]);
    }
    rows[0].insert({-3, 1});
    rows[0].insert({1000, 1});
    // Finds the lowest curve that does not bound sheet 0. The search ends because the sheet has
    // only four of the twelve curves. If its orientation-2 entry were counted, the boundary would
    // measure 5 instead of 4.
    int spare = 0;
    while (own.count(spare)) ++spare;
    rows[0].insert({spare, 2});
    rd->setSheetToCurveAdjacent(rows);
    EXPECT_NEAR(RenderDrawGeom3DAlgo::getBndMeasure(*rd, 2, {0}), 4.0, 1e-6);
}

TEST(RenderDrawGeom3DAlgoMeasure, RefusedNumbers) {
    const auto cube = algofixture::unitCube();
    const RenderDrawGeom3D& rd = *cube.rd;
    // Indexed by dimension; entry 0 only fills the place, as the loop starts at 1. The numbers
    // tried are the two next to the valid range, the count itself and -1. For a solid of the cube
    // that means 1 and -1.
    const int counts[4] = {0, rd.getNumberOfCurves(), rd.getNumberOfSheets(), rd.getNumberOfSolids()};
    for (const int dim : {1, 2, 3}) {
        for (const int bad : {counts[dim], -1}) {
            SCOPED_TRACE(testing::Message() << dim << " " << bad);
            bool valid;
            expectKey([&] { RenderDrawGeom3DAlgo::getMeasure(rd, dim, {0, bad}, valid); }, "Tavrel_assertion_failure",
                      "renderdrawgeom3dalgo");
            if (dim > 1)
                expectKey([&] { RenderDrawGeom3DAlgo::getBndMeasure(rd, dim, {bad}); }, "Tavrel_assertion_failure",
                          "renderdrawgeom3dalgo");
        }
    }
    // A listed sheet without data ends the measure before a later bad number is reached.
    auto copy = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
    // The measure stops at sheet 0 and reports invalid data, so 99 is never looked at and nothing
    // is thrown. The order of the list decides between the two outcomes.
    copy->sheet(0).setComplete(false);
    bool valid = true;
    EXPECT_EQ(RenderDrawGeom3DAlgo::getMeasure(*copy, 2, {0, 99}, valid), 0.0);
    EXPECT_FALSE(valid);
}

TEST(RenderDrawGeom2DAlgoMeasure, SquareWithHole) {
    const auto rd = algofixture::squareWithHole2D();
    // A square of side 4 less a hole of side 2: 16 - 4 = 12. Listing the face twice adds it twice
    // here, whereas the boundary measure below toggles it away. The curves measure 16 + 8 = 24,
    // and all of them bound the face.
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*rd, 2, {0}), 12.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*rd, 2, {0, 0}), 24.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*rd, 1, iota(8)), 24.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*rd, 2, {0}), 24.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*rd, 2, {0, 0}), 0.0);
    for (const int dim : {0, 3, 4}) {
        EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*rd, dim, {0, 99}), 0.0);
        EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*rd, dim, {0, 99}), 0.0);
    }
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*rd, 1, {0}), 0.0);

    // A curve with the face on both sides (a slit) is no boundary; adjacency entries outside the
    // curves are skipped; a boundary curve or listed entity without data gives 0.
    auto copy = std::static_pointer_cast<qndatacarrier::RenderDrawGeom2D>(rd->clone());
    // The face now lies on both sides of curve 5, a side of the hole with length 2, so the
    // boundary falls from 24 to 22. The row below also carries -1 and 8, the numbers just outside
    // the eight curves.
    copy->curve(5).setUpFace(0);
    auto row = algofixture::adjacentRow({{-1, 1}, {8, 1}});
    for (int c = 0; c < 8; ++c) row.insert({c, 1});
    copy->setFaceToCurveAdjacent({row});
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*copy, 2, {0}), 22.0);
    // Curve 1 is on the boundary, so losing its data makes the boundary measure 0 as a whole. The
    // length of curves 0, 1 and 2 turns 0 for the same reason, even though two of them still have
    // data.
    copy->curve(1).setValid(false);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getBndMeasure(*copy, 2, {0}), 0.0);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*copy, 1, {0, 1, 2}), 0.0);
    copy->face(0).setValid(false);
    EXPECT_EQ(RenderDrawGeom2DAlgo::getMeasure(*copy, 2, {0}), 0.0);

    const struct {
        int dim, bad;
    } refused[] = {{1, -1}, {1, 8}, {2, -1}, {2, 1}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.dim << " " << r.bad);
        expectKey([&] { RenderDrawGeom2DAlgo::getMeasure(*rd, r.dim, {0, r.bad}); }, "Tavrel_assertion_failure",
                  "renderdrawgeom2dalgo");
        if (r.dim == 2)
            expectKey([&] { RenderDrawGeom2DAlgo::getBndMeasure(*rd, 2, {r.bad}); }, "Tavrel_assertion_failure",
                      "renderdrawgeom2dalgo");
    }
}

// The box extents of the listed curves, the invalid one measuring 0, for every dimension but 0.
TEST(RenderDrawGeom1DAlgoMeasure, BoxExtents) {
    const auto rd = algofixture::threeCurves1D();
    for (const int dim : {1, 2, 3, -5}) {
        SCOPED_TRACE(dim);
        // Curve 0 spans 0 to 2 and curve 1 spans 2 to 5. Repeated numbers are added again: {1, 0,
        // 1} gives 3 + 2 + 3 = 8. The invalid curve 2 adds 0 but leaves the sum of the others
        // standing, unlike the 2-D and 3-D measures.
        EXPECT_EQ(RenderDrawGeom1DAlgo::getMeasure(*rd, dim, {0}), 2.0);
        EXPECT_EQ(RenderDrawGeom1DAlgo::getMeasure(*rd, dim, {1, 0, 1}), 8.0);
        EXPECT_EQ(RenderDrawGeom1DAlgo::getMeasure(*rd, dim, {0, 1, 2}), 5.0);
    }
    // Dimension 0 answers before the list is read, so the number 99 is not refused.
    EXPECT_EQ(RenderDrawGeom1DAlgo::getMeasure(*rd, 0, {0, 1, 99}), 0.0);
    EXPECT_EQ(RenderDrawGeom1DAlgo::getBndMeasure(*rd, 1, {0, 1, 2}), 0.0);
    for (const int bad : {-1, 3})
        expectKey([&] { RenderDrawGeom1DAlgo::getMeasure(*rd, 1, {0, bad}); }, "Tavrel_assertion_failure",
                  "renderdrawgeom1dalgo");
}

// --- picking ----------------------------------------------------------------------------

using Side = CGAL::Side_of_triangle_mesh<SurfaceMesh, Kernel>;
using Box6 = std::array<double, 6>;
constexpr double kMargin = 1e-4;  // cases this close to contact are skipped

template <class V>
KP kp(const V& v) {
    // Works for any vertex type with members x, y and z.
    return KP(v.x, v.y, v.z);
}

// The vertices and the triangles or segments of one entity, for the brute force.
struct Shape3 {
    std::vector<KP> vertices;
    // Curves fill only the segments, sheets and solids only the triangles. The ball test relies on
    // this: an empty triangle list tells it that it has a curve.
    std::vector<Kernel::Segment_3> segments;
    std::vector<Kernel::Triangle_3> triangles;
};

Shape3 shapeOf(const qndatacarrier::Curve3D& c) {
    Shape3 s;
    for (int i = 0; i < c.getNumberOfVertices(); ++i) s.vertices.push_back(kp(c.getVertex(i)));
    // Starting at the second vertex and looking back avoids size() - 1, which would wrap around
    // for an empty curve. A curve with fewer than two vertices gets no segment.
    for (std::size_t i = 1; i < s.vertices.size(); ++i) s.segments.emplace_back(s.vertices[i - 1], s.vertices[i]);
    return s;
}
Shape3 shapeOf(const qndatacarrier::Sheet3D& t) {
    Shape3 s;
    for (int i = 0; i < t.getNumberOfVertices(); ++i) s.vertices.push_back(kp(t.getVertex(i)));
    for (int k = 0; k < t.getNumberOfTriangles(); ++k) {
        // Three indices per triangle, local to the sheet, and valid for s.vertices because the
        // vertices were copied in the sheet's order.
        const int* c = t.getTriangleArray() + 3 * k;
        s.triangles.emplace_back(s.vertices[c[0]], s.vertices[c[1]], s.vertices[c[2]]);
    }
    return s;
}
Shape3 shapeOf(const SurfaceMesh& m) {
    Shape3 s;
    for (const auto v : m.vertices()) s.vertices.push_back(m.point(v));
    for (const auto f : m.faces()) {
        // Collects the corners by walking round the face and takes the first three, which is the
        // whole face only because the welded meshes consist of triangles.
        std::vector<KP> p;
        for (const auto v : CGAL::vertices_around_face(m.halfedge(f), m)) p.push_back(m.point(v));
        s.triangles.emplace_back(p[0], p[1], p[2]);
    }
    return s;
}

// Brute force: 1 or 0, or -1 where the shape comes within kMargin of deciding otherwise.
int decide(double value, double limit, bool strict) {
    // The library and the brute force round differently, so cases next to the limit prove nothing.
    // With limit 1 a value of 0.99995 is undecided and gives -1, while 0.9 gives 1 and 1.1 gives
    // 0. Callers must treat -1 as "skip".
    if (std::fabs(value - limit) < kMargin) return -1;
    return strict ? value < limit : value <= limit;
}
int ballInside(const Shape3& s, const KP& c, double r) {
    // The farthest vertex decides for the whole shape: a ball is convex, so it holds a segment or
    // triangle as soon as it holds the corners.
    double far = 0;
    for (const KP& v : s.vertices) far = std::max(far, std::sqrt(CGAL::squared_distance(v, c)));
    return decide(far, r, false);
}
// Curves touch below r, sheets and solids at r; a solid also when the centre lies in it.
int ballTouches(const Shape3& s, const KP& c, double r, const Side* side) {
    double near = kInf;
    for (const auto& g : s.segments) near = std::min(near, std::sqrt(CGAL::squared_distance(c, g)));
    for (const auto& t : s.triangles) near = std::min(near, std::sqrt(CGAL::squared_distance(c, t)));
    // An empty triangle list means a curve, for which touching is strict. Since values near r come
    // back as -1, the two readings differ only within the margin.
    const int d = decide(near, r, s.triangles.empty());
    // The solid test runs only once the surface is known to be clear of the ball. Then the ball
    // lies entirely within or entirely outside the solid, and its centre speaks for all of it.
    if (d != 0 || !side) return d;
    return (*side)(c) == CGAL::ON_BOUNDED_SIDE;
}
// The box is stored as min and max per axis in turn: x at 0 and 1, y at 2 and 3, z at 4 and 5. A
// positive grow widens it on each side and a negative one shrinks it.
Kernel::Iso_cuboid_3 cuboid(const Box6& b, double grow) {
    return {KP(b[0] - grow, b[2] - grow, b[4] - grow), KP(b[1] + grow, b[3] + grow, b[5] + grow)};
}
// Tests a yes-or-no question on the shrunken and on the grown box. Equal answers mean that moving
// the faces by the margin changes nothing, so the answer stands; different ones mean the shape is
// within the margin of contact, and the result is -1.
int agree(bool shrunk, bool grown) { return shrunk == grown ? int(grown) : -1; }
int boxInside(const Shape3& s, const Box6& b) {
    // Checking the vertices is enough because a box is convex. Points on its surface count as
    // inside, since only the unbounded side is rejected.
    const auto in = [&](double g) {
        const auto q = cuboid(b, g);
        for (const KP& v : s.vertices)
            if (q.has_on_unbounded_side(v)) return false;
        return true;
    };
    return agree(in(-kMargin), in(kMargin));
}
int boxTouches(const Shape3& s, const Box6& b, const Side* side) {
    const auto meets = [&](double g) {
        const auto q = cuboid(b, g);
        for (const auto& e : s.segments)
            if (CGAL::do_intersect(e, q)) return true;
        for (const auto& t : s.triangles)
            if (CGAL::do_intersect(t, q)) return true;
        return false;
    };
    const int d = agree(meets(-kMargin), meets(kMargin));
    if (d != 0 || !side) return d;
    // Reached only when no triangle meets the grown box, so the box is wholly on one side of the
    // surface and its centre is as good as any other point of it.
    return (*side)(KP(0.5 * (b[0] + b[1]), 0.5 * (b[2] + b[3]), 0.5 * (b[4] + b[5]))) == CGAL::ON_BOUNDED_SIDE;
}

// Per fixture, the shapes of its curves, sheets and welded solids.
struct Entities3 {
    // Indexed by dimension and then by entity number; entry 0 stays empty. sides[i] belongs to
    // solid i and refers to that solid's mesh, so the fixture has to outlive this object. The
    // unique_ptr lets the vector grow without copying or moving a Side.
    std::vector<Shape3> byDim[4];
    std::vector<std::unique_ptr<Side>> sides;
};
Entities3 entitiesOf(const Solid3DCase& c) {
    Entities3 e;
    for (int i = 0; i < c.rd->getNumberOfCurves(); ++i) e.byDim[1].push_back(shapeOf(c.rd->getCurve(i)));
    for (int i = 0; i < c.rd->getNumberOfSheets(); ++i) e.byDim[2].push_back(shapeOf(c.rd->getSheet(i)));
    for (const SurfaceMesh& m : c.solids) {
        e.byDim[3].push_back(shapeOf(m));
        e.sides.push_back(std::make_unique<Side>(m));
    }
    return e;
}

// Random balls and boxes about each fixture, inside and touching, for curves, sheets and
// solids: each query's hits against the brute force, and isIn against all/any of them.
TEST(RenderDrawGeom3DAlgoPicking, RandomBallsAndBoxesAgreeWithBruteForce) {
    // A fixed seed, so a failing trial number can be run again with the same balls and boxes.
    std::mt19937 gen(78);
    int decided = 0;
    for (const Solid3DCase& c : algofixture::solidCases()) {
        SCOPED_TRACE(c.name);
        const RenderDrawGeom3D& rd = *c.rd;
        const Entities3 e = entitiesOf(c);
        const auto& g = rd.getBoundingBox3D();
        const double lo[3] = {g.getMinX(), g.getMinY(), g.getMinZ()}, hi[3] = {g.getMaxX(), g.getMaxY(), g.getMaxZ()};
        const double size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        std::uniform_real_distribution<double> unit(0, 1);
        // Spreads the centres over the carrier's box widened by a fifth of its largest side at
        // both ends: unit = 0 gives lo - 0.2 * size and unit = 1 gives hi + 0.2 * size. That mixes
        // hits, near misses and clear misses.
        const auto coordinate = [&](int k) { return lo[k] - 0.2 * size + unit(gen) * (hi[k] - lo[k] + 0.4 * size); };
        for (int trial = 0; trial < 120; ++trial) {
            const bool isBall = trial % 2 == 0;
            const Doubles centre = {coordinate(0), coordinate(1), coordinate(2)};
            // Radii run from 0.02 to 0.62 of the largest side. The half sides of the box are drawn
            // per axis from 0.02 to 0.52 of it, so the boxes are rarely cubes and stay much wider
            // than the margin by which they are shrunk.
            const double r = (0.02 + 0.6 * unit(gen)) * size;
            Box6 box;
            for (int k = 0; k < 3; ++k) {
                const double h = (0.02 + 0.5 * unit(gen)) * size;
                box[2 * k] = centre[k] - h;
                box[2 * k + 1] = centre[k] + h;
            }
            const KP kc(centre[0], centre[1], centre[2]);
            for (const int dim : {1, 2, 3}) {
                const auto& shapes = e.byDim[dim];
                const Ints all = iota(static_cast<int>(shapes.size()));
                for (const bool inside : {true, false}) {
                    SCOPED_TRACE(testing::Message() << "trial " << trial << " dim " << dim << " inside " << inside);
                    Ints found;
                    if (isBall)
                        RenderDrawGeom3DAlgo::findEntitiesInBall(rd, centre, r, dim, inside, all, found);
                    else
                        RenderDrawGeom3DAlgo::findEntitiesInBox(rd, Doubles(box.begin(), box.end()), dim, inside,
                                                                all, found);
                    std::set<int> hits(found.begin(), found.end());
                    // Each entity is listed once, so it may be found once at most; the set would
                    // hide a repeated hit from the comparisons below.
                    EXPECT_EQ(hits.size(), found.size());
                    bool sure = true, all_ = true, any = false;
                    for (int i = 0; i < static_cast<int>(shapes.size()); ++i) {
                        const Side* side = dim == 3 ? e.sides[static_cast<std::size_t>(i)].get() : nullptr;
                        const int want = isBall ? (inside ? ballInside(shapes[i], kc, r)
                                                          : ballTouches(shapes[i], kc, r, side))
                                                : (inside ? boxInside(shapes[i], box) : boxTouches(shapes[i], box, side));
                        if (want < 0) {
                            // One undecided entity is enough to make the combined answer doubtful,
                            // so it is only skipped here but bars the isIn comparison for the
                            // whole query further down.
                            sure = false;
                            continue;
                        }
                        ++decided;
                        EXPECT_EQ(hits.count(i) == 1, want == 1) << "entity " << i;
                        all_ = all_ && want == 1;
                        any = any || want == 1;
                    }
                    if (!sure) continue;
                    const bool isIn = isBall ? RenderDrawGeom3DAlgo::isInBall(rd, centre, r, dim, inside, all)
                                             : RenderDrawGeom3DAlgo::isInBox(rd, Doubles(box.begin(), box.end()),
                                                                             dim, inside, all);
                    // Inside mode asks whether all listed entities are in, touch mode whether at
                    // least one is touched. Both expected values come from the brute force, not
                    // from the list that the find call returned.
                    EXPECT_EQ(isIn, inside ? all_ : any);
                }
            }
        }
    }
    // Guards the test against running empty: if the margin skipped nearly everything, the loops
    // would pass without having compared much.
    EXPECT_GT(decided, 5000);
}

// Values that are not numbers never fail and give only listed numbers (the clamping of touch
// queries takes the carrier's bounds for them).
TEST(RenderDrawGeom3DAlgoPicking, NotANumberNeverFails) {
    const auto c = algofixture::sphere();
    const RenderDrawGeom3D& rd = *c.rd;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Doubles bad = {nan, 0, 0}, z = {0, 0, 1}, x = {1, 0, 0};
    for (const int dim : {1, 2, 3}) {
        SCOPED_TRACE(dim);
        const Ints all = iota(dim == 1 ? rd.getNumberOfCurves() : dim == 2 ? rd.getNumberOfSheets() : 1);
        Ints found;
        // The calls put the NaN in turn into the centre, the radius, one bound of the box, the
        // origin of the cylinder, and its outer radius, top and bottom together. Nothing is said
        // about which entities come back, as comparisons with NaN are false either way.
        RenderDrawGeom3DAlgo::findEntitiesInBall(rd, bad, 1, dim, false, all, found);
        RenderDrawGeom3DAlgo::findEntitiesInBall(rd, {2, 0, 0}, nan, dim, false, all, found);
        RenderDrawGeom3DAlgo::findEntitiesInBox(rd, {nan, 9, -9, 9, -9, 9}, dim, false, all, found);
        RenderDrawGeom3DAlgo::findEntitiesInCylinder(rd, bad, z, x, 2, 0, 1, -1, 0, 7, dim, false, all, found);
        RenderDrawGeom3DAlgo::findEntitiesInCylinder(rd, {2, 0, 0}, z, x, nan, 0, nan, nan, 0, 7, dim, false, all,
                                                     found);
        // What remains to be checked is the range: the numbers handed in run from 0 to size - 1,
        // so any other value would have been made up.
        for (const int n : found) EXPECT_TRUE(n >= 0 && n < static_cast<int>(all.size()));
    }
}

// A ball in a solid that meets none of its sheets touches it only through its centre; a ball
// around it holds it; duplicates are kept; empty lists give all (true) and any (false).
TEST(RenderDrawGeom3DAlgoPicking, BallsAboutTheSphere) {
    const auto c = algofixture::sphere();
    const RenderDrawGeom3D& rd = *c.rd;
    struct Case {
        double r;
        bool inside;
        Ints found;
    };
    // The sphere has radius 1 about (2, 0, 0). A ball of radius 0.3 there stays off the surface
    // and finds the solid only in touch mode, 1.5 holds it in both modes, and 0.999 falls just
    // short of holding it. Solid 0 is listed twice and must come back twice.
    const Case cases[] = {{0.3, false, {0, 0}}, {0.3, true, {}}, {1.5, true, {0, 0}}, {1.5, false, {0, 0}},
                          {0.999, true, {}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r << " " << k.inside);
        Ints found;
        // The centre carries a fourth number, 99, that must have no effect: longer vectors are
        // accepted and only the first three entries count.
        RenderDrawGeom3DAlgo::findEntitiesInBall(rd, {2, 0, 0, 99}, k.r, 3, k.inside, {0, 0}, found);
        EXPECT_EQ(found, k.found);
        EXPECT_EQ(RenderDrawGeom3DAlgo::isInBall(rd, {2, 0, 0}, k.r, 3, k.inside, {0}), !k.found.empty());
    }
    for (const int dim : {1, 2, 3}) {
        // An empty list decides by logic alone: "all of none" is true even for a tiny ball or a
        // box shrunk to a point, and "any of none" is false even for a ball that covers the whole
        // carrier.
        EXPECT_TRUE(RenderDrawGeom3DAlgo::isInBall(rd, {2, 0, 0}, 0.1, dim, true, {}));
        EXPECT_FALSE(RenderDrawGeom3DAlgo::isInBall(rd, {2, 0, 0}, 10, dim, false, {}));
        EXPECT_TRUE(RenderDrawGeom3DAlgo::isInBox(rd, {0, 0, 0, 0, 0, 0}, dim, true, {}));
        EXPECT_FALSE(RenderDrawGeom3DAlgo::isInBox(rd, {-9, 9, -9, 9, -9, 9}, dim, false, {}));
    }
}

// Touch boxes are cut to the carrier's box widened by a tenth of its largest side: bounds of
// +-1e300 pick as that box does, and a carrier whose box covers only a corner of the cube picks
// only the entities near that corner.
TEST(RenderDrawGeom3DAlgoPicking, TouchBoxesAreClamped) {
    for (const Solid3DCase& c : {algofixture::twoCubes(), algofixture::holedBlock()}) {
        SCOPED_TRACE(c.name);
        const RenderDrawGeom3D& rd = *c.rd;
        const auto& g = rd.getBoundingBox3D();
        // The margin of the cut, a tenth of the largest side of the carrier's box, the same for
        // all three axes. A cut box therefore still reaches past the carrier, and each entity of
        // these two fixtures is touched.
        const double m = 0.1 * std::max({g.getMaxX() - g.getMinX(), g.getMaxY() - g.getMinY(),
                                         g.getMaxZ() - g.getMinZ()});
        const Doubles huge = {-1e300, 1e300, -1e300, 1e300, -1e300, 1e300};
        const Doubles widened = {g.getMinX() - m, g.getMaxX() + m, g.getMinY() - m,
                                 g.getMaxY() + m, g.getMinZ() - m, g.getMaxZ() + m};
        for (const int dim : {1, 2, 3}) {
            const Ints all = iota(dim == 1 ? rd.getNumberOfCurves() : dim == 2 ? rd.getNumberOfSheets()
                                                                               : rd.getNumberOfSolids());
            Ints a, b;
            RenderDrawGeom3DAlgo::findEntitiesInBox(rd, huge, dim, false, all, a);
            RenderDrawGeom3DAlgo::findEntitiesInBox(rd, widened, dim, false, all, b);
            EXPECT_EQ(a, all);
            EXPECT_EQ(a, b);
        }
    }
    const auto cube = algofixture::unitCube();
    auto rd = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
    // The carrier's box is set by hand to a corner cube of side 0.1. Widened by a tenth of that,
    // the huge query box is cut to about -0.01 to 0.11 per axis, which the sheets at coordinate 1
    // do not reach.
    rd->setBoundingBox3D(qndatacarrier::BoundingBox3D(0.0f, 0.1f, 0.0f, 0.1f, 0.0f, 0.1f));
    Ints found;
    RenderDrawGeom3DAlgo::findEntitiesInBox(*rd, {-1e300, 1e300, -1e300, 1e300, -1e300, 1e300}, 2, false,
                                            iota(6), found);
    Ints expected;  // the sheets through the corner at the origin: a coordinate 0 everywhere
    for (int t = 0; t < 6; ++t) {
        const auto& b = rd->getSheet(t).getBoundingBox();
        // A side of the cube is flat along exactly one axis, seen by equal min and max in its box.
        // The chain finds that axis, x first, then y, otherwise z, and asks whether the side lies
        // at 0 rather than at 1.
        if (b.getMinX() == b.getMaxX() ? b.getMinX() == 0 : b.getMinY() == b.getMaxY() ? b.getMinY() == 0
                                                                                      : b.getMinZ() == 0)
            expected.push_back(t);
    }
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(found, expected);
    // Inside queries are not cut: the whole cube lies in the unbounded box.
    found.clear();
    RenderDrawGeom3DAlgo::findEntitiesInBox(*rd, {-1e300, 1e300, -1e300, 1e300, -1e300, 1e300}, 3, true, {0},
                                            found);
    EXPECT_EQ(found, Ints{0});
}

TEST(RenderDrawGeom3DAlgoPicking, RotatedBoxAgainstProjectedCorners) {
    const auto c = algofixture::holedBlock();
    const auto& g = c.rd->getBoundingBox3D();
    std::mt19937 gen(5);
    std::normal_distribution<double> n(0, 1);
    std::uniform_real_distribution<double> u(-3, 8);
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        // The last origins lie below the block along a vertical axis: axial range from 0.
        const bool below = trial >= 45;
        // For trials 45 to 49 the origin is at z = -46 to -50, well below the block, with the axis
        // straight up. All the corners then have positive heights, which the random origins do not
        // ensure.
        qnvec::DVec3 origin(u(gen), u(gen), below ? -1.0 - trial : u(gen));
        qnvec::DVec3 axis = below ? qnvec::DVec3(0, 0, 1) : qnvec::DVec3(n(gen), n(gen), n(gen));
        axis.normalize();
        // The axial range starts at 0 and can only widen, so it contains the origin even when the
        // block lies entirely to one side of it. With the origin below the block amin stays 0, as
        // checked at the end.
        double R = 0, amin = 0, amax = 0;
        for (const double x : {g.getMinX(), g.getMaxX()})
            for (const double y : {g.getMinY(), g.getMaxY()})
                for (const double z : {g.getMinZ(), g.getMaxZ()}) {
                    const qnvec::DVec3 d = qnvec::DVec3(x, y, z) - origin;
                    // The product of two vectors is the dot product, here the height of the corner
                    // along the unit axis. Taking that part away from d leaves the vector
                    // perpendicular to the axis, whose length is the distance from it.
                    const double a = d * axis;
                    R = std::max(R, (d - axis * a).norm());
                    amin = std::min(amin, a);
                    amax = std::max(amax, a);
                }
        const auto box = RenderDrawGeom3DAlgo::getRotatedBoundingBox(*c.rd, origin, axis);
        // The answer is a box in the frame of the axis: x and y run from -R to R, z over the
        // heights. The box stores floats and the expectation is in double, hence the comparison to
        // within a few float steps.
        EXPECT_FLOAT_EQ(box.getMaxX(), R);
        EXPECT_FLOAT_EQ(box.getMinX(), -R);
        EXPECT_FLOAT_EQ(box.getMaxY(), R);
        EXPECT_FLOAT_EQ(box.getMinY(), -R);
        EXPECT_FLOAT_EQ(box.getMinZ(), amin);
        EXPECT_FLOAT_EQ(box.getMaxZ(), amax);
        if (below) {
            EXPECT_EQ(box.getMinZ(), 0.0f);
        }
    }
}

struct Cylinder {
    // The axis need not have length 1 and the reference need not be perpendicular to it, but the
    // two must not be parallel, as the reference gives the direction of angle 0. Top and bottom
    // are heights along the axis from the origin; start and end are radians.
    Doubles origin, axis, reference;
    double outer, inner, top, bottom, start, end;
};

// Whether p lies in the sector (inclusive), with a full turn above 2 pi.
bool inCylinder(const Cylinder& s, const qnvec::DVec3& p) {
    qnvec::DVec3 a(s.axis[0], s.axis[1], s.axis[2]);
    a.normalize();
    qnvec::DVec3 r(s.reference[0], s.reference[1], s.reference[2]);
    // Removes the part of the reference along the axis, so that angles are measured in the plane
    // perpendicular to it. For the axis (1, 0.2, 0) and reference (0, 0, 1) there is nothing to
    // remove.
    r = r - a * (r * a);
    r.normalize();
    const qnvec::DVec3 d = p - qnvec::DVec3(s.origin[0], s.origin[1], s.origin[2]);
    const double h = d * a;
    const qnvec::DVec3 q = d - a * h;
    const double rho = q.norm();
    if (h < s.bottom || h > s.top || rho < s.inner || rho > s.outer) return false;
    // From here on the point has passed the height and radius limits, so with more than a full
    // turn the angle no longer matters. It also avoids an undefined direction for points on the
    // axis in that case.
    if (s.end - s.start > 2 * std::numbers::pi) return true;
    // The angle counts from r towards a x r. atan2 answers between -pi and pi, so it is lifted by
    // full turns until it is not below start: with start = -1.5 an angle of -2 becomes 4.28 and
    // lies past an end of 1.5. The starts used here are -1.5 or more, so lifting is enough.
    double angle = std::atan2(q * cross(a, r), q * r);
    while (angle < s.start) angle += 2 * std::numbers::pi;
    return angle <= s.end;
}

// Sampled brute force over the entity's segments or triangles: whether every sample lies in
// the sector (inside) and whether some does (touch). The table's cases keep clear of contact.
std::pair<bool, bool> sampled(const Shape3& e, const Cylinder& s) {
    const auto at = [](const KP& p) { return qnvec::DVec3(p.x(), p.y(), p.z()); };
    bool all = true, any = false;
    const auto visit = [&](const qnvec::DVec3& p) {
        const bool in = inCylinder(s, p);
        all = all && in;
        any = any || in;
    };
    // Forty steps per side: 41 points on a segment and 41 * 42 / 2 = 861 on a triangle, edges and
    // corners included. Contact finer than this grid would go unseen, so the cases have to be
    // chosen with room around the limits.
    const int n = 40;
    for (const auto& g : e.segments)
        for (int i = 0; i <= n; ++i) visit(at(g.source()) + (at(g.target()) - at(g.source())) * (double(i) / n));
    for (const auto& t : e.triangles)
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j)
                visit(at(t[0]) + (at(t[1]) - at(t[0])) * (double(i) / n) + (at(t[2]) - at(t[0])) * (double(j) / n));
    return {all, any};
}

// Cylindrical sectors on the cube and the sphere (full and partial turns, a ring, a tilted axis,
// a sector within the cube) against the sampled brute force; a solid also touches through the
// sector's mid point when top and bottom are finite and no sheet touches.
TEST(RenderDrawGeom3DAlgoPicking, CylindersAgreeWithSampling) {
    // Above 2 pi (about 6.283), so a sector from 0 to this value is a full cylinder without any
    // test of the angle.
    const double turn = 7.0;
    struct Case {
        const char* name;
        bool sphere;
        Cylinder s;
    };
    // Each line gives origin, axis and reference, then outer and inner radius, top and bottom,
    // start and end angle. The second axis has length 2 on purpose of scale: with heights counted
    // in units of the axis the result would differ. "thin in the cube" meets no sheet and finds
    // the solid only by the mid point.
    const Case cases[] = {
        {"around the cube", false, {{0.5, 0.5, -1}, {0, 0, 1}, {1, 0, 0}, 2, 0, 3, 0, 0, turn}},
        {"thin through the cube", false, {{0.5, 0.5, -1}, {0, 0, 2}, {1, 0, 0}, 0.1, 0, 3, 0, 0, turn}},
        {"thin in the cube", false, {{0.5, 0.5, 0.5}, {0, 0, 1}, {1, 0, 0}, 0.1, 0, 0.2, -0.2, 0, turn}},
        {"partial turn", false, {{0.5, 0.5, -1}, {0, 0, 1}, {1, 0, 0}, 2, 0, 3, 0, 0.2, 1.3}},
        {"ring", false, {{0.5, 0.5, -1}, {0, 0, 1}, {1, 0, 0}, 2, 0.3, 3, 0, 0, turn}},
        {"tilted", false, {{-1, 0.5, 0.5}, {1, 0.2, 0}, {0, 0, 1}, 0.3, 0, 3, 0, -1, 1}},
        {"through the sphere", true, {{2, 0, -2}, {0, 0, 1}, {1, 0, 0}, 0.5, 0, 4, 0, 0, turn}},
        {"half the sphere", true, {{2, 0, -2}, {0, 0, 1}, {0, 1, 0}, 3, 0.2, 4, 0, -1.5, 1.5}},
    };
    const auto cube = algofixture::unitCube(), ball = algofixture::sphere();
    const Entities3 cubeShapes = entitiesOf(cube), ballShapes = entitiesOf(ball);
    for (const Case& k : cases) {
        const RenderDrawGeom3D& rd = k.sphere ? *ball.rd : *cube.rd;
        const Entities3& e = k.sphere ? ballShapes : cubeShapes;
        const Cylinder& s = k.s;
        std::vector<std::pair<bool, bool>> verdicts[3];
        // Sampling is the slow part, so it runs once per curve and sheet and serves both modes.
        // The solids are judged from the verdicts of their sheets and need no sampling of their
        // own.
        for (const int dim : {1, 2})
            for (const Shape3& shape : e.byDim[dim]) verdicts[dim].push_back(sampled(shape, s));
        const auto verdict = [&](int dim, int i, bool inside) {
            const auto& v = verdicts[dim][static_cast<std::size_t>(i)];
            return inside ? v.first : v.second;
        };
        for (const int dim : {1, 2, 3}) {
            for (const bool inside : {true, false}) {
                SCOPED_TRACE(testing::Message() << k.name << " dim " << dim << " inside " << inside);
                const auto& shapes = e.byDim[dim];
                const Ints all = iota(static_cast<int>(shapes.size()));
                Ints want;
                for (int i = 0; i < static_cast<int>(shapes.size()); ++i) {
                    bool pass;
                    if (dim < 3) {
                        pass = verdict(dim, i, inside);
                    } else {
                        // A solid lies inside when all its sheets do; pass starts true and is
                        // lowered by the first sheet that fails. For touch mode only anySheet
                        // counts, and pass is set afresh in the branches below.
                        pass = true;
                        bool anySheet = false;
                        const auto& adj = rd.getSolidToSheetAdjacent();
                        for (int j = 0; j < adj.getNumberOfAdjacents(i); ++j) {
                            const bool p = verdict(2, adj.getAdjacents(i)[j], inside);
                            pass = pass && p;
                            anySheet = anySheet || p;
                        }
                        // No sheet is touched, so the sector lies wholly within or wholly outside
                        // the solid and one of its points settles which.
                        if (!inside && !anySheet) {
                            qnvec::DVec3 a(s.axis[0], s.axis[1], s.axis[2]), r(s.reference[0], s.reference[1],
                                                                              s.reference[2]);
                            a.normalize();
                            r = r - a * (r * a);
                            r.normalize();
                            const double mid = 0.5 * (s.start + s.end);
                            // The direction at the middle angle, in the same frame of r and a x r
                            // that inCylinder uses. The point then lies at mean height and mean
                            // radius: for the thin cylinder in the cube that is height 0 and 0.05
                            // from the centre, well within the cube.
                            const qnvec::DVec3 u = r * std::cos(mid) + cross(a, r) * std::sin(mid);
                            const qnvec::DVec3 p = qnvec::DVec3(s.origin[0], s.origin[1], s.origin[2]) +
                                                   a * (0.5 * (s.top + s.bottom)) + u * (0.5 * (s.outer + s.inner));
                            pass = (*e.sides[static_cast<std::size_t>(i)])(KP(p.x, p.y, p.z)) ==
                                   CGAL::ON_BOUNDED_SIDE;
                        } else if (!inside) {
                            // At least one sheet is touched, which is enough. Without this line
                            // pass would still demand that all the sheets are touched.
                            pass = true;
                        }
                    }
                    if (pass) want.push_back(i);
                }
                Ints found;
                RenderDrawGeom3DAlgo::findEntitiesInCylinder(rd, s.origin, s.axis, s.reference, s.outer, s.inner,
                                                             s.top, s.bottom, s.start, s.end, dim, inside, all,
                                                             found);
                EXPECT_EQ(found, want);
                EXPECT_EQ(RenderDrawGeom3DAlgo::isInCylinder(rd, s.origin, s.axis, s.reference, s.outer, s.inner,
                                                             s.top, s.bottom, s.start, s.end, dim, inside, all),
                          inside ? want.size() == all.size() : !want.empty());
            }
        }
    }
}

// With an unbounded top the sector's mid point is not tried: a sector within the cube that the
// clamped cylinder keeps clear of every sheet finds nothing, and finds the cube once its top is
// finite. An inner radius beyond the clamped outer radius finds nothing at once.
TEST(RenderDrawGeom3DAlgoPicking, CylinderClamping) {
    const auto cube = algofixture::unitCube();
    auto rd = std::static_pointer_cast<RenderDrawGeom3D>(cube.rd->clone());
    // A box of half side 0.1 about the centre. It is what an unbounded top is cut by, so the
    // sector stays far below the top of the cube, half a unit above the origin, and meets no sheet
    // either way.
    rd->setBoundingBox3D(qndatacarrier::BoundingBox3D(0.4f, 0.6f, 0.4f, 0.6f, 0.4f, 0.6f));
    const Doubles o = {0.5, 0.5, 0.5}, z = {0, 0, 1}, x = {1, 0, 0};
    for (const double top : {kInf, 0.05}) {
        SCOPED_TRACE(top);
        Ints found;
        RenderDrawGeom3DAlgo::findEntitiesInCylinder(*rd, o, z, x, 0.05, 0, top, -0.05, 0, 7, 3, false, {0}, found);
        // The two runs differ only in the top, infinite or 0.05, and neither touches a sheet. Only
        // the finite one has a mid point to try, which lies in the cube.
        EXPECT_EQ(found, top == kInf ? Ints{} : Ints{0});
        EXPECT_EQ(RenderDrawGeom3DAlgo::isInCylinder(*rd, o, z, x, 0.05, 0, top, -0.05, 0, 7, 3, false, {0}),
                  top != kInf);
        found.clear();
        RenderDrawGeom3DAlgo::findEntitiesInCylinder(*rd, o, z, x, 0.05, 0, top, -0.05, 0, 7, 2, false, iota(6),
                                                     found);
        EXPECT_EQ(found, Ints{});
    }
    // The unit cube seen from (0.5, 0.5, 0.5) along z: R = 0.5 sqrt 2, G = 0.1 sqrt 2, so the
    // outer radius is cut to 1 + 0.1 sqrt 2 (1.141); an inner radius of 1.2 leaves no ring.
    const RenderDrawGeom3D& full = *cube.rd;
    for (const int dim : {1, 2, 3}) {
        SCOPED_TRACE(dim);
        Ints found;
        // The list runs to 5 although the cube has only one solid. For dimension 3 the numbers 1
        // to 5 would be refused if they were read, so the empty answer also shows that an empty
        // ring ends the query before the list.
        RenderDrawGeom3DAlgo::findEntitiesInCylinder(full, o, z, x, 100, 1.2, kInf, -kInf, 0, 7, dim, false,
                                                     iota(6), found);
        EXPECT_EQ(found, Ints{});
        found.clear();
        // With an inner radius of 0.6 the ring still catches the corners of the cube, at 0.5 sqrt
        // 2 = 0.707 from the axis. Now the list is read, so it has to hold valid numbers: one
        // solid, or the first four curves or sheets.
        RenderDrawGeom3DAlgo::findEntitiesInCylinder(full, o, z, x, 100, 0.6, kInf, -kInf, 0, 7, dim, false,
                                                     iota(dim == 3 ? 1 : 4), found);
        EXPECT_FALSE(found.empty());
    }
}

// The refused arguments of every query: unsupported dimensions before the list is read, short
// vectors before anything is tested, numbers out of range when reached (earlier hits kept).
TEST(RenderDrawGeom3DAlgoPicking, RefusedArguments) {
    const auto cube = algofixture::unitCube();
    const RenderDrawGeom3D& rd = *cube.rd;
    const Doubles p3 = {0.5, 0.5, 0.5}, z = {0, 0, 1}, x = {1, 0, 0}, box = {-1, 2, -1, 2, -1, 2};
    const std::string file = "renderdrawgeom3dalgo";
    using Query = std::function<void(const Doubles&, const Doubles&, const Doubles&, const Doubles&, int, bool,
                                     const Ints&, Ints&)>;
    // One common signature for six queries: centre, box, axis, reference, dimension, mode, list
    // and output. Each wrapper takes what its query needs and ignores the rest; the isIn wrappers
    // leave the output alone. Radii and heights are fixed large enough to hold the whole cube.
    const std::pair<const char*, Query> queries[] = {
        {"ball",
         [&](const Doubles& c, const Doubles&, const Doubles&, const Doubles&, int dim, bool in, const Ints& l, Ints& o) {
             RenderDrawGeom3DAlgo::findEntitiesInBall(rd, c, 10, dim, in, l, o);
         }},
        {"box",
         [&](const Doubles&, const Doubles& b, const Doubles&, const Doubles&, int dim, bool in, const Ints& l, Ints& o) {
             RenderDrawGeom3DAlgo::findEntitiesInBox(rd, b, dim, in, l, o);
         }},
        {"cylinder",
         [&](const Doubles& c, const Doubles&, const Doubles& a, const Doubles& r, int dim, bool in, const Ints& l,
             Ints& o) { RenderDrawGeom3DAlgo::findEntitiesInCylinder(rd, c, a, r, 10, 0, 5, -5, 0, 7, dim, in, l, o); }},
        {"isInBall",
         [&](const Doubles& c, const Doubles&, const Doubles&, const Doubles&, int dim, bool in, const Ints& l, Ints&) {
             RenderDrawGeom3DAlgo::isInBall(rd, c, 10, dim, in, l);
         }},
        {"isInBox",
         [&](const Doubles&, const Doubles& b, const Doubles&, const Doubles&, int dim, bool in, const Ints& l, Ints&) {
             RenderDrawGeom3DAlgo::isInBox(rd, b, dim, in, l);
         }},
        {"isInCylinder",
         [&](const Doubles& c, const Doubles&, const Doubles& a, const Doubles& r, int dim, bool in, const Ints& l,
             Ints&) { RenderDrawGeom3DAlgo::isInCylinder(rd, c, a, r, 10, 0, 5, -5, 0, 7, dim, in, l); }},
    };
    for (const auto& [name, q] : queries) {
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(testing::Message() << name << " " << inside);
            Ints out;
            for (const int dim : {0, 4})
                expectKey([&] { q(p3, box, z, x, dim, inside, {}, out); }, "Invalid entity dimension", file);
            const int counts[4] = {0, rd.getNumberOfCurves(), rd.getNumberOfSheets(), rd.getNumberOfSolids()};
            for (const int dim : {1, 2, 3}) {
                for (const int bad : {-1, counts[dim]}) {
                    out.clear();
                    // isIn in touch mode answers at the first hit: the bad number comes first there.
                    const bool early = !inside && std::string(name).rfind("isIn", 0) == 0;
                    // Entity 0 lies within each of these shapes, so the find calls collect it
                    // twice and then meet the bad number; the 0 after it must not be reached. In
                    // inside mode the isIn calls go on as long as entities pass, and so get to the
                    // bad number as well.
                    expectKey([&] { q(p3, box, z, x, dim, inside, early ? Ints{bad} : Ints{0, 0, bad, 0}, out); },
                              "Tavrel_assertion_failure", file);
                    // rfind with position 0 only matches at the start, so this tests for the
                    // prefix "isIn". Those queries give no list; for the others the two hits
                    // before the refusal must still be in the output.
                    if (std::string(name).rfind("isIn", 0) != 0) {
                        EXPECT_EQ(out, (Ints{0, 0}));
                    }
                }
            }
        }
    }
    // Short vectors, refused before the dimension and the list are looked at.
    const Doubles two = {0, 0}, five = {0, 1, 0, 1, 0};
    Ints out;
    const std::pair<const char*, std::function<void()>> shortOnes[] = {
        {"centre", [&] { RenderDrawGeom3DAlgo::findEntitiesInBall(rd, two, 1, 0, false, {99}, out); }},
        {"centre", [&] { RenderDrawGeom3DAlgo::isInBall(rd, two, 1, 0, true, {99}); }},
        {"box", [&] { RenderDrawGeom3DAlgo::findEntitiesInBox(rd, five, 0, false, {99}, out); }},
        {"box", [&] { RenderDrawGeom3DAlgo::isInBox(rd, five, 0, true, {99}); }},
        {"origin",
         [&] { RenderDrawGeom3DAlgo::findEntitiesInCylinder(rd, two, z, x, 1, 0, 1, 0, 0, 7, 0, false, {99}, out); }},
        {"axis", [&] { RenderDrawGeom3DAlgo::isInCylinder(rd, p3, two, x, 1, 0, 1, 0, 0, 7, 0, false, {99}); }},
        {"reference",
         [&] { RenderDrawGeom3DAlgo::findEntitiesInCylinder(rd, p3, z, two, 1, 0, 1, 0, 0, 7, 0, true, {99}, out); }},
    };
    for (const auto& [arg, f] : shortOnes) {
        SCOPED_TRACE(arg);
        const qnbase::Exception e = expectException(f);
        EXPECT_TRUE(e.is("Invalid_function_argument")) << e.toString();
        EXPECT_EQ(e.getFile(0), file);
        // The detail text must name the argument at fault, since the key is the same for centre,
        // box, origin, axis and reference.
        EXPECT_NE(e.getDetail(0).find(arg), std::string::npos) << e.getDetail(0);
    }
}

// --- 2-D and 1-D picking ------------------------------------------------------------------

using K2 = Kernel;
using P2 = K2::Point_2;

struct Shape2 {
    std::vector<P2> vertices;
    // As with the 3-D shapes, a curve fills only the segments and a face only the triangles.
    std::vector<K2::Segment_2> segments;
    std::vector<K2::Triangle_2> triangles;
};

Shape2 shapeOf(const qndatacarrier::Curve2D& c) {
    Shape2 s;
    for (int i = 0; i < c.getNumberOfVertices(); ++i) s.vertices.emplace_back(c.getVertex(i).x, c.getVertex(i).y);
    for (std::size_t i = 1; i < s.vertices.size(); ++i) s.segments.emplace_back(s.vertices[i - 1], s.vertices[i]);
    return s;
}
Shape2 shapeOf(const qndatacarrier::Face2D& f) {
    Shape2 s;
    for (int i = 0; i < f.getNumberOfVertices(); ++i) s.vertices.emplace_back(f.getVertex(i).x, f.getVertex(i).y);
    for (int k = 0; k < f.getNumberOfTriangles(); ++k) {
        const int* c = f.getTriangleArray() + 3 * k;
        // The indices are local to the face and match s.vertices, which was filled in the same
        // order.
        s.triangles.emplace_back(s.vertices[c[0]], s.vertices[c[1]], s.vertices[c[2]]);
    }
    return s;
}

// Random disks and boxes over the square with a hole: curves and the face against the brute
// force (a face touches where its triangles do).
TEST(RenderDrawGeom2DAlgoPicking, RandomDisksAndBoxesAgreeWithBruteForce) {
    const auto rd = algofixture::squareWithHole2D();
    std::vector<Shape2> shapes[3];
    for (int c = 0; c < rd->getNumberOfCurves(); ++c) shapes[1].push_back(shapeOf(rd->getCurve(c)));
    shapes[2].push_back(shapeOf(rd->getFace(0)));
    std::mt19937 gen(2);
    // Centres range one unit beyond the square of side 4 on each side. Sizes from 0.05 to 2.5
    // include shapes that fit in the hole of side 2 and shapes that reach across it, and even the
    // smallest is far wider than the margin.
    std::uniform_real_distribution<double> u(-1, 5), h(0.05, 2.5);
    int decided = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const bool isDisk = trial % 2 == 0;
        const P2 c(u(gen), u(gen));
        // All three sizes are drawn in each trial, whether it uses the disk or the box, so the
        // random sequence does not depend on the kind of query.
        const double r = h(gen), hx = h(gen), hy = h(gen);
        const Doubles centre = {c.x(), c.y()}, box = {c.x() - hx, c.x() + hx, c.y() - hy, c.y() + hy};
        for (const int dim : {1, 2}) {
            const Ints all = iota(static_cast<int>(shapes[dim].size()));
            for (const bool inside : {true, false}) {
                SCOPED_TRACE(testing::Message() << "trial " << trial << " dim " << dim << " inside " << inside);
                Ints found;
                if (isDisk)
                    RenderDrawGeom2DAlgo::findEntitiesInBall(*rd, centre, r, dim, inside, all, found);
                else
                    RenderDrawGeom2DAlgo::findEntitiesInBox(*rd, box, dim, inside, all, found);
                const std::set<int> hits(found.begin(), found.end());
                bool sure = true, all_ = true, any = false;
                for (int i = 0; i < static_cast<int>(all.size()); ++i) {
                    const Shape2& s = shapes[dim][i];
                    int want;
                    if (isDisk) {
                        // Holds the farthest vertex in inside mode and the nearest distance in
                        // touch mode, where it starts at infinity so that the first distance
                        // replaces it.
                        double value = 0;
                        if (inside) {
                            for (const P2& v : s.vertices) value = std::max(value, std::sqrt(CGAL::squared_distance(v, c)));
                        } else {
                            value = kInf;
                            for (const auto& g : s.segments) value = std::min(value, std::sqrt(CGAL::squared_distance(c, g)));
                            for (const auto& t : s.triangles) value = std::min(value, std::sqrt(CGAL::squared_distance(c, t)));
                        }
                        // Only a curve in touch mode is compared strictly; the face and both
                        // inside questions count contact. Values within the margin of r come back
                        // as -1 and are skipped.
                        want = decide(value, r, !inside && dim == 1);
                    } else {
                        // The same question for a rectangle moved outwards by g, asked once shrunk
                        // and once grown. There is no fallback to the centre as for solids: a box
                        // lying wholly in the face meets its triangles, and one in the hole does
                        // not touch the face.
                        const auto test = [&](double g) {
                            const K2::Iso_rectangle_2 q(box[0] - g, box[2] - g, box[1] + g, box[3] + g);
                            if (inside) {
                                for (const P2& v : s.vertices)
                                    if (q.has_on_unbounded_side(v)) return false;
                                return true;
                            }
                            for (const auto& e : s.segments)
                                if (CGAL::do_intersect(e, q)) return true;
                            for (const auto& t : s.triangles)
                                if (CGAL::do_intersect(t, q)) return true;
                            return false;
                        };
                        want = agree(test(-kMargin), test(kMargin));
                    }
                    if (want < 0) {
                        sure = false;
                        continue;
                    }
                    ++decided;
                    EXPECT_EQ(hits.count(i) == 1, want == 1) << "entity " << i;
                    all_ = all_ && want == 1;
                    any = any || want == 1;
                }
                if (!sure) continue;
                EXPECT_EQ(isDisk ? RenderDrawGeom2DAlgo::isInBall(*rd, centre, r, dim, inside, all)
                                 : RenderDrawGeom2DAlgo::isInBox(*rd, box, dim, inside, all),
                          inside ? all_ : any);
            }
        }
    }
    EXPECT_GT(decided, 2000);
}

// Annular sectors about the hole's centre (2, 2): a disk in the hole, a disk over the hole's
// sides, a ring round the hole, a quarter turn with and without an inner radius.
TEST(RenderDrawGeom2DAlgoPicking, SectorsAboutTheHole) {
    const auto rd = algofixture::squareWithHole2D();
    struct Case {
        double outer, inner, start, end;
        Ints insideCurves, touchCurves;
        bool faceInside, faceTouches;
    };
    // The hole's sides are 1 from the centre and its corners 1.414; the outer sides are 2 away and
    // their corners 2.83. So 1.2 touches the hole's sides without holding them, and the ring from
    // 1.5 to 3 holds the outer curves and misses the hole's. Angles 0.1 to 1.4 leave only the
    // right and top sides.
    const Case cases[] = {
        {0.5, 0, 0, 7, {}, {}, false, false},
        {1.2, 0, 0, 7, {}, {4, 5, 6, 7}, false, true},
        {3, 1.5, 0, 7, {0, 1, 2, 3}, {0, 1, 2, 3}, false, true},
        {10, 0, 0.1, 1.4, {}, {1, 2, 5, 6}, false, true},
        {10, 1.5, 0.1, 1.4, {}, {1, 2}, false, true},
        {10, 0, 0, 7, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, true, true},
    };
    const Ints curves = iota(8);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.outer << " " << k.inner << " " << k.start << " " << k.end);
        for (const bool inside : {true, false}) {
            Ints found;
            // The third entry of the centre, 7, must have no effect, as only two are used. The
            // calls for the face give the centre with two entries and list face 0 twice, so a hit
            // has to appear twice.
            RenderDrawGeom2DAlgo::findEntitiesInDisk(*rd, {2, 2, 7}, k.outer, k.inner, k.start, k.end, 1, inside,
                                                     curves, found);
            EXPECT_EQ(found, inside ? k.insideCurves : k.touchCurves);
            const bool face = inside ? k.faceInside : k.faceTouches;
            found.clear();
            RenderDrawGeom2DAlgo::findEntitiesInDisk(*rd, {2, 2}, k.outer, k.inner, k.start, k.end, 2, inside, {0, 0},
                                                     found);
            EXPECT_EQ(found, face ? (Ints{0, 0}) : Ints{});
            EXPECT_EQ(RenderDrawGeom2DAlgo::isInDisk(*rd, {2, 2}, k.outer, k.inner, k.start, k.end, 2, inside, {0}),
                      face);
            EXPECT_EQ(RenderDrawGeom2DAlgo::isInDisk(*rd, {2, 2}, k.outer, k.inner, k.start, k.end, 1, inside, curves),
                      inside ? (inside ? k.insideCurves : k.touchCurves).size() == 8
                             : !(inside ? k.insideCurves : k.touchCurves).empty());
        }
    }
}

TEST(RenderDrawGeom2DAlgoPicking, ClampingAndRefusedArguments) {
    const auto rd = algofixture::squareWithHole2D();
    const Doubles huge = {-1e300, 1e300, -1e300, 1e300};
    Ints found;
    RenderDrawGeom2DAlgo::findEntitiesInBox(*rd, huge, 1, false, iota(8), found);
    EXPECT_EQ(found, iota(8));
    // A carrier box over the corner at the origin: the touch box becomes [-0.1, 1.1]^2.
    auto corner = std::static_pointer_cast<qndatacarrier::RenderDrawGeom2D>(rd->clone());
    corner->setBoundingBox2D(qndatacarrier::BoundingBox2D(0.0f, 1.0f, 0.0f, 1.0f));
    found.clear();
    RenderDrawGeom2DAlgo::findEntitiesInBox(*corner, huge, 1, false, iota(8), found);
    // The outer sides through the origin are curves 0 and 3, at y = 0 and x = 0. Curves 4 and 7
    // are the hole's sides at x = 1 and y = 1, just within the cut at 1.1. The remaining four lie
    // at 3 or 4.
    EXPECT_EQ(found, (Ints{0, 3, 4, 7}));
    // Inside queries use the box as given: all eight curves lie in it, though most of them reach
    // beyond the carrier's narrowed box.
    EXPECT_TRUE(RenderDrawGeom2DAlgo::isInBox(*corner, huge, 1, true, iota(8)));

    const std::string file = "renderdrawgeom2dalgo";
    for (const int dim : {0, 3}) {
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(testing::Message() << dim << " " << inside);
            Ints out;
            expectKey([&] { RenderDrawGeom2DAlgo::findEntitiesInBall(*rd, {2, 2}, 1, dim, inside, {}, out); },
                      "Invalid entity dimension", file);
            expectKey([&] { RenderDrawGeom2DAlgo::findEntitiesInBox(*rd, huge, dim, inside, {}, out); },
                      "Invalid entity dimension", file);
            expectKey([&] { RenderDrawGeom2DAlgo::findEntitiesInDisk(*rd, {2, 2}, 1, 0, 0, 7, dim, inside, {}, out); },
                      "Invalid entity dimension", file);
            expectKey([&] { RenderDrawGeom2DAlgo::isInBall(*rd, {2, 2}, 1, dim, inside, {}); },
                      "Invalid entity dimension", file);
            expectKey([&] { RenderDrawGeom2DAlgo::isInDisk(*rd, {2, 2}, 1, 0, 0, 7, dim, inside, {}); },
                      "Invalid entity dimension", file);
            // The key depends on the mode for this query: with blanks in inside mode and with
            // underscores in touch mode. Code that matches on the key has to know both spellings.
            expectKey([&] { RenderDrawGeom2DAlgo::isInBox(*rd, huge, dim, inside, {}); },
                      inside ? "Invalid entity dimension" : "Invalid_entity_dimension", file);
        }
    }
    const struct {
        int dim, bad;
    } refused[] = {{1, -1}, {1, 8}, {2, -1}, {2, 1}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.dim << " " << r.bad);
        Ints out;
        // Curve 0 or face 0 is found first and stays in the output when the next number is
        // refused. The inside query below passes entity 0, which lies in a disk of radius 10, and
        // so goes on to the bad number.
        expectKey([&] { RenderDrawGeom2DAlgo::findEntitiesInBox(*rd, huge, r.dim, false, {0, r.bad}, out); },
                  "Tavrel_assertion_failure", file);
        EXPECT_EQ(out, Ints{0});
        expectKey([&] { RenderDrawGeom2DAlgo::isInDisk(*rd, {2, 2}, 10, 0, 0, 7, r.dim, true, {0, r.bad}); },
                  "Tavrel_assertion_failure", file);
    }
    Ints out;
    // The dimension 0 and the number 9 are out of range too; the key shows that the length of the
    // vector is looked at before either of them.
    expectKey([&] { RenderDrawGeom2DAlgo::findEntitiesInBall(*rd, {2}, 1, 0, false, {9}, out); },
              "Invalid_function_argument", file);
    expectKey([&] { RenderDrawGeom2DAlgo::isInBox(*rd, {0, 1, 0}, 0, false, {9}); }, "Invalid_function_argument",
              file);
    expectKey([&] { RenderDrawGeom2DAlgo::isInDisk(*rd, {}, 1, 0, 0, 7, 0, false, {9}); },
              "Invalid_function_argument", file);
}

// Intervals over the three 1-D curves (the third not valid), contact counting.
TEST(RenderDrawGeom1DAlgoPicking, IntervalsAndRefusedArguments) {
    const auto rd = algofixture::threeCurves1D();
    const Ints all = {0, 1, 2};
    struct Case {
        double lo, hi;
        Ints found;
    };
    // Curve 0 covers 0 to 2 and curve 1 covers 2 to 5. The interval {2, 2} is a single point and
    // touches both, so contact counts. {5.2, 5.8} lies past curve 1 and finds nothing, and the
    // invalid curve 2 is absent even from {-9, 9}.
    const Case cases[] = {{1.5, 1.8, {0}}, {2, 2, {0, 1}}, {5.2, 5.8, {}}, {4.9, 7, {1}}, {-3, -1, {}}, {-9, 9, {0, 1}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.lo << " " << k.hi);
        Ints found;
        // The third entry, 99, is beyond the two bounds that are used and must change nothing.
        RenderDrawGeom1DAlgo::findEntitiesInBox(*rd, {k.lo, k.hi, 99}, 1, false, all, found);
        EXPECT_EQ(found, k.found);
        EXPECT_EQ(RenderDrawGeom1DAlgo::isInBox(*rd, {k.lo, k.hi}, 1, false, all), !k.found.empty());
        found.clear();
        // The same interval written as a ball: its middle as the centre and half its length as the
        // radius. {1.5, 1.8} becomes 1.65 and 0.15, and {2, 2} becomes a ball of radius 0, which
        // still has to touch both curves.
        RenderDrawGeom1DAlgo::findEntitiesInBall(*rd, {0.5 * (k.lo + k.hi)}, 0.5 * (k.hi - k.lo), 1, false, all,
                                                 found);
        EXPECT_EQ(found, k.found);
        EXPECT_EQ(RenderDrawGeom1DAlgo::isInBall(*rd, {0.5 * (k.lo + k.hi)}, 0.5 * (k.hi - k.lo), 1, false, all),
                  !k.found.empty());
    }
    Ints found;
    RenderDrawGeom1DAlgo::findEntitiesInBox(*rd, {0, 9}, 1, false, {1, 1, 2}, found);
    // A curve listed twice is reported twice, and the invalid curve 2 is passed over without an
    // error, unlike a number outside the range.
    EXPECT_EQ(found, (Ints{1, 1}));

    const std::string file = "renderdrawgeom1dalgo";
    // Only touch queries on curves are served in 1-D. Inside mode is refused with the dimension
    // key even for dimension 1, and the empty lists show that this happens before an entity is
    // looked at.
    const struct {
        int dim;
        bool inside;
    } dims[] = {{1, true}, {0, false}, {2, false}, {2, true}};
    for (const auto& d : dims) {
        SCOPED_TRACE(testing::Message() << d.dim << " " << d.inside);
        Ints out;
        expectKey([&] { RenderDrawGeom1DAlgo::findEntitiesInBox(*rd, {0, 9}, d.dim, d.inside, {}, out); },
                  "Invalid entity dimension", file);
        expectKey([&] { RenderDrawGeom1DAlgo::findEntitiesInBall(*rd, {0}, 9, d.dim, d.inside, {}, out); },
                  "Invalid entity dimension", file);
        expectKey([&] { RenderDrawGeom1DAlgo::isInBox(*rd, {0, 9}, d.dim, d.inside, {}); }, "Invalid entity dimension",
                  file);
        expectKey([&] { RenderDrawGeom1DAlgo::isInBall(*rd, {0}, 9, d.dim, d.inside, {}); },
                  "Invalid entity dimension", file);
    }
    for (const int bad : {-1, 3}) {
        Ints out;
        expectKey([&] { RenderDrawGeom1DAlgo::findEntitiesInBox(*rd, {0, 9}, 1, false, {0, bad}, out); },
                  "Tavrel_assertion_failure", file);
        EXPECT_EQ(out, Ints{0});
        // The ball covers 99 to 101 and misses curve 0, so the query has no early answer and goes
        // on to the bad number. Had curve 0 been touched, a touch query could answer before
        // reaching it.
        expectKey([&] { RenderDrawGeom1DAlgo::isInBall(*rd, {100}, 1, 1, false, {0, bad}); }, "Tavrel_assertion_failure",
                  file);
    }
    Ints out;
    expectKey([&] { RenderDrawGeom1DAlgo::findEntitiesInBox(*rd, {0}, 1, false, {}, out); }, "Invalid_function_argument",
              file);
    expectKey([&] { RenderDrawGeom1DAlgo::isInBall(*rd, {}, 1, 1, false, {}); }, "Invalid_function_argument", file);
}

}  // namespace
