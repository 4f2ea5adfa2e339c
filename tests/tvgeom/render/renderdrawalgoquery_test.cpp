// Tests of RenderDrawGeom3DAlgo's closest points, line hits, plane sections, point-in-solid test
// and work-plane display, against CGAL's AABB tree, Side_of_triangle_mesh and
// Polygon_mesh_slicer on the same single-precision render data.
#include "renderdrawgeom3dalgo.h"

#include <gtest/gtest.h>

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catchexception.h"
#include "postdataobject.h"
#include "real/parttables.h"
#include "render/rendertables.h"
#include "renderdrawgeom.h"
#include "transform.h"
#include "virtual/virtualfixtures.h"

namespace {

using qndatacarrier::RenderDrawGeom3D;
using qnvec::DVec2;
using qnvec::DVec3;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using Triangle = Kernel::Triangle_3;
using Mesh = CGAL::Surface_mesh<Point>;
using Soup = std::vector<Triangle>;
using SoupTree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, CGAL::AABB_triangle_primitive<Kernel, Soup::const_iterator>>>;
using Rd = std::shared_ptr<RenderDrawGeom3D>;

// rd goes in as an empty pointer and is returned as generateRenderDrawGeom left it. The two-box
// shape passes the same false, {}, 0, so the carriers are made under equal settings.
Rd render(const parttest::Part3Table& t) {
    Rd rd;
    parttest::part(t)->generateRenderDrawGeom(rd, false, {}, 0);
    return rd;
}

// name labels failures through SCOPED_TRACE and also selects shapes: the two slicer tests compare
// it with "sphere" and "block with hole". A renamed shape would be skipped there without any
// failure.
struct Shape {
    const char* name;
    Rd rd;
};

// The carriers are generated anew on each call, so one test cannot affect another through them.
// The two cubes share a face, which is the case where one sheet bounds two solids.
std::vector<Shape> shapes() {
    Rd pair;
    virtualtest::twoBoxes()->generateRenderDrawGeom(pair, false, {}, 0);
    return {{"cube", render(parttest::cube())},
            {"two cubes", pair},
            {"sphere", render(qntavrel::makeSphere(DVec3(0, 0, 0), 1.0))},
            {"block with hole", render(rendertest::blockWithHole())}};
}

Point pointOf(const qndatacarrier::VertexN3D& v) { return Point(v.x, v.y, v.z); }

// Every triangle of the valid sheets, with its sheet.
struct TriangleSoup {
    // SoupTree keeps iterators into this vector, so it must neither grow nor move once a tree has
    // been built on it.
    Soup triangles;
    // Runs parallel to triangles: entry i is the sheet number of triangle i, which lets a hit
    // reported by the tree be turned back into a sheet.
    std::vector<int> sheet;
};

TriangleSoup soupOf(const RenderDrawGeom3D& rd) {
    TriangleSoup s;
    for (int f = 0; f < rd.getNumberOfSheets(); ++f) {
        const auto& sheet = rd.getSheet(f);
        if (!sheet.isValid()) continue;
        // The triangle array is flat with three vertex indices per triangle, so triangle 2 reads
        // entries 6, 7 and 8. The indices are local to the sheet.
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
            const int* c = sheet.getTriangleArray() + 3 * t;
            s.triangles.emplace_back(pointOf(sheet.getVertex(c[0])), pointOf(sheet.getVertex(c[1])),
                                     pointOf(sheet.getVertex(c[2])));
            s.sheet.push_back(f);
        }
    }
    return s;
}

// The closed, outward mesh of one solid: its boundary sheets welded by global vertex number,
// a sheet with the solid on its up side turned over.
Mesh solidMesh(const RenderDrawGeom3D& rd, int solid) {
    Mesh mesh;
    // Maps a global vertex number to its mesh vertex. Sheets hold their own copies of the vertices
    // along a common curve; without this map neighbouring sheets would not share edges and the
    // mesh would stay open.
    std::map<int, Mesh::Vertex_index> vertex;
    const auto& adj = rd.getSolidToSheetAdjacent();
    for (int k = 0; k < adj.getNumberOfAdjacents(solid); ++k) {
        const int f = adj.getAdjacents(solid)[k];
        const auto& sheet = rd.getSheet(f);
        const auto& numbers = rd.sheetVertexNumbers[static_cast<std::size_t>(f)];
        // The first sheet that brings a global number supplies the coordinates, and later copies
        // of the same vertex are dropped.
        for (int i = 0; i < sheet.getNumberOfVertices(); ++i)
            if (!vertex.count(numbers[static_cast<std::size_t>(i)]))
                vertex[numbers[static_cast<std::size_t>(i)]] = mesh.add_vertex(pointOf(sheet.getVertex(i)));
        // Swapping the last two corners reverses the winding. A face between two solids needs this
        // for the solid on its up side, while the other solid takes it as stored.
        const bool flip = sheet.getUpSolid() == solid;
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
            const int* c = sheet.getTriangleArray() + 3 * t;
            // Goes from corner j to the sheet's local index, then to the global number, then to
            // the welded mesh vertex.
            auto v = [&](int j) { return vertex[numbers[static_cast<std::size_t>(c[j])]]; };
            const auto face = flip ? mesh.add_face(v(0), v(2), v(1)) : mesh.add_face(v(0), v(1), v(2));
            // add_face returns the null face when the triangle would break the manifold, for
            // example when a neighbour already uses an edge in the same direction. A sheet turned
            // the wrong way therefore shows up here.
            EXPECT_NE(face, Mesh::null_face());
        }
    }
    // EXPECT is used rather than ASSERT because a fatal assertion cannot return from a function
    // that yields a value. A mesh with a gap still goes back to the caller, with the test marked
    // as failed.
    EXPECT_TRUE(CGAL::is_closed(mesh));
    return mesh;
}

// The whole geometry's boundary welded: every sheet once, as its solid below sees it.
Mesh geometryMesh(const RenderDrawGeom3D& rd) { return solidMesh(rd, 0); }

// The longest side of the bounding box. Tests multiply their relative tolerances by it, so 1e-6 *
// scale means the same precision for a small and a large shape.
double scaleOf(const RenderDrawGeom3D& rd) {
    const auto& b = rd.getBoundingBox3D();
    return std::max({b.getMaxX() - b.getMinX(), b.getMaxY() - b.getMinY(), b.getMaxZ() - b.getMinZ()});
}

// A uniform point in the geometry's box widened by a quarter of its size on every side.
std::vector<double> randomPoint(const qndatacarrier::BoundingBox3D& b, std::mt19937& gen, double widen = 0.25) {
    // w is added on both ends, so for a side from 0 to 1 the default 0.25 draws from -0.25 to
    // 1.25, 0.0 stays within the box, and a negative -0.2 shrinks the range to 0.2 to 0.8.
    const auto u = [&](float lo, float hi) {
        const double w = widen * (hi - lo);
        return std::uniform_real_distribution<double>(lo - w, hi + w)(gen);
    };
    // A braced list is evaluated from left to right, so x, y and z take their numbers from the
    // generator in a fixed order.
    return {u(b.getMinX(), b.getMaxX()), u(b.getMinY(), b.getMaxY()), u(b.getMinZ(), b.getMaxZ())};
}

// Checks both the message key and the innermost recorded file name, so an exception with the right
// key that was raised elsewhere still fails. Both checks are non-fatal and the caller goes on.
void expectKey(const qnbase::Exception& e, const char* key) {
    EXPECT_TRUE(e.is(key)) << e.toString();
    EXPECT_EQ(e.getFile(0), "renderdrawgeom3dalgo");
}

// Lists invalid sheets as well; leaving those out is the job of the function under test.
std::vector<int> allSheets(const RenderDrawGeom3D& rd) {
    std::vector<int> s(static_cast<std::size_t>(rd.getNumberOfSheets()));
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = static_cast<int>(k);
    return s;
}

TEST(RenderDrawGeom3DAlgoQuery, ClosestPointMatchesAabbTree) {
    // A fixed seed repeats the same query points on every run, so a failure can be reproduced.
    std::mt19937 gen(7);
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        const RenderDrawGeom3D& rd = *s.rd;
        const TriangleSoup soup = soupOf(rd);
        SoupTree tree(soup.triangles.begin(), soup.triangles.end());
        // Builds the tree's extra search structure for distance queries before the 300 queries
        // that use it.
        tree.accelerate_distance_queries();
        const std::vector<int> sheets = allSheets(rd);
        for (int q = 0; q < 300; ++q) {
            const std::vector<double> x = randomPoint(rd.getBoundingBox3D(), gen);
            std::vector<double> closest;
            const int sheet = RenderDrawGeom3DAlgo::findClosestPoint(rd, x, sheets, closest);
            // Fatal, because the sheet number is handed back to the search below and three
            // coordinates are read from closest.
            ASSERT_GE(sheet, 0);
            ASSERT_EQ(closest.size(), 3u);
            const Point X(x[0], x[1], x[2]);
            // Distances are compared instead of points or sheets: a query may have several equally
            // close points, and a point on a common edge belongs to two sheets, so the two
            // searches may rightly differ there.
            const double d2 = CGAL::squared_distance(X, Point(closest[0], closest[1], closest[2]));
            const double expected = tree.squared_distance(X);
            // The relative part allows for rounding at larger distances, and the constant keeps
            // the tolerance above zero for a query that lies on the surface, where expected is 0.
            EXPECT_NEAR(d2, expected, 1e-6 * expected + 1e-12);
            // The point lies on the sheet returned: searching that sheet alone gives it again.
            std::vector<double> again;
            EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(rd, x, {sheet}, again), sheet);
            // Compared exactly, since the same sheet and the same query must produce the same
            // numbers whether or not other sheets were searched along with it.
            EXPECT_EQ(again, closest);
        }
    }
}

TEST(RenderDrawGeom3DAlgoQuery, ClosestPointListsAndErrors) {
    const Rd cube = render(parttest::cube());
    const RenderDrawGeom3D& rd = *cube;
    // Four stale values, so the checks below show that the output is replaced by exactly three and
    // not merely written over.
    std::vector<double> closest = {1, 2, 3, 4};
    // No sheet: -1 and three NaNs.
    EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.5, 0.5, 0.5}, {}, closest), -1);
    ASSERT_EQ(closest.size(), 3u);
    for (double c : closest) EXPECT_TRUE(std::isnan(c));
    // The centre is equally far from all six faces: the face listed first wins.
    EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.5, 0.5, 0.5}, {4, 1, 0, 5}, closest), 4);
    // The result of this call stays in closest and is the reference for the four-value query
    // below, which searches sheet 2 as well.
    EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.5, 0.5, 0.5}, {2, 4}, closest), 2);
    // A longer query vector is cut to its first three values.
    std::vector<double> cut;
    RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.5, 0.5, 0.5, 99}, {2}, cut);
    EXPECT_EQ(cut, closest);

    // Numbers outside the sheets: the faces before have been searched.
    struct Case {
        std::vector<int> list;
        // Whether a usable face stands before the bad number in list. If so, closest must hold
        // that face's result in spite of the exception; otherwise it holds NaNs.
        bool found;
    };
    // The cube's faces are 0 to 5, so 6 is the first number past the end. In {7, 0} the bad number
    // comes first and face 0 is never reached, so nothing is found.
    for (const Case& c : {Case{{0, 6}, true}, Case{{-1}, false}, Case{{1, -1}, true}, Case{{7, 0}, false}}) {
        SCOPED_TRACE(testing::Message() << c.list[0] << " " << c.list.back());
        // Emptied so that a size of 3 afterwards can only come from this call.
        closest.clear();
        expectKey(expectException([&] { RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.2, 0.3, 2.0}, c.list, closest); }),
                  "Invalid_face_number");
        ASSERT_EQ(closest.size(), 3u);
        EXPECT_EQ(!std::isnan(closest[0]), c.found);
    }
    // A short query vector is refused before the output is touched.
    closest = {7};
    expectKey(expectException([&] { RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.5, 0.5}, {0}, closest); }),
              "Invalid_function_argument");
    EXPECT_EQ(closest, std::vector<double>{7});

    // An invalid sheet contributes nothing.
    auto copy = std::make_shared<qndatacarrier::RenderGeom3D>(dynamic_cast<const qndatacarrier::RenderGeom3D&>(rd));
    // The sheets are switched off on a copy, because rd is const and is still the intact cube.
    for (int f = 0; f < copy->getNumberOfSheets(); ++f) copy->sheet(f).setValid(false);
    EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(*copy, {0.5, 0.5, 0.5}, allSheets(*copy), closest), -1);
    EXPECT_TRUE(std::isnan(closest[0]));
}

// The smallest barycentric coordinate of X in the triangle.
double minBarycentric(const Triangle& t, const Point& X) {
    // Each weight is the signed area of the part triangle opposite a corner, divided by that of
    // the whole. The centroid gives 1/3 for all three, a point on an edge gives 0, and a point
    // outside gives a negative minimum.
    const auto a = t[0], b = t[1], c = t[2];
    const auto n = CGAL::cross_product(b - a, c - a);
    // This is the squared length of the normal, four times the squared triangle area. It is the
    // right divisor because each numerator is a product of two doubled areas.
    const double area = n.squared_length();
    const double wa = CGAL::cross_product(c - b, X - b) * n / area, wb = CGAL::cross_product(a - c, X - c) * n / area;
    return std::min({wa, wb, 1.0 - wa - wb});
}

TEST(RenderDrawGeom3DAlgoQuery, LineHitsMatchAabbTree) {
    std::mt19937 gen(11);
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        const RenderDrawGeom3D& rd = *s.rd;
        const TriangleSoup soup = soupOf(rd);
        const SoupTree tree(soup.triangles.begin(), soup.triangles.end());
        // Count the lines really compared and the hits behind the first point, so the test cannot
        // pass by skipping everything or by seeing only hits with t at or above 0.
        int checked = 0, negative = 0;
        for (int q = 0; q < 300; ++q) {
            // Both points are drawn inside the box, so the line runs through the shape's
            // surroundings and usually leaves surface on both sides of a, which yields hits with
            // negative t.
            const std::vector<double> a = randomPoint(rd.getBoundingBox3D(), gen, 0.0),
                                      b = randomPoint(rd.getBoundingBox3D(), gen, 0.0);
            const Point A(a[0], a[1], a[2]), B(b[0], b[1], b[2]);
            const Kernel::Line_3 line(A, B);
            std::vector<std::pair<double, int>> expected;  // (t, sheet)
            // Set when a hit is too close to a triangle's border. Such a hit may be reported by
            // two triangles or by none, depending on rounding, so the number of hits is not
            // comparable and the whole line is left out.
            bool nearEdge = false;
            std::vector<SoupTree::Intersection_and_primitive_id<Kernel::Line_3>::Type> found;
            tree.all_intersections(line, std::back_inserter(found));
            for (const auto& [object, id] : found) {
                // An intersection that is not a point is a segment, which arises when the line
                // lies in the triangle's plane. No single t belongs to it.
                const Point* X = boost::get<Point>(&object);
                if (!X) {
                    nearEdge = true;
                    continue;
                }
                nearEdge = nearEdge || minBarycentric(*id, *X) < 1e-3;
                // Projects the hit onto the line so that t is 0 at a and 1 at b. With A = (0, 0,
                // 0), B = (2, 0, 0) and X = (3, 0, 0) this is 6 / 4 = 1.5.
                const double t = ((*X - A) * (B - A)) / (B - A).squared_length();
                // The primitive id is an iterator into soup.triangles, so its distance from the
                // start is the index that is also valid in soup.sheet.
                expected.emplace_back(t, soup.sheet[static_cast<std::size_t>(id - soup.triangles.begin())]);
            }
            if (nearEdge) continue;
            ++checked;
            // Pairs sort by t first. The tree reports hits in no useful order, while the function
            // under test is expected to return them by rising t.
            std::sort(expected.begin(), expected.end());
            std::vector<std::vector<double>> hits, plain;
            std::vector<int> sheets;
            RenderDrawGeom3DAlgo::findLineIntersections(rd, a, b, hits, sheets);
            RenderDrawGeom3DAlgo::findLineIntersections(rd, a, b, plain);
            // The overload without sheet numbers must return exactly the same hits, bit for bit.
            EXPECT_EQ(plain, hits);
            ASSERT_EQ(hits.size(), expected.size());
            ASSERT_EQ(sheets.size(), expected.size());
            for (std::size_t k = 0; k < hits.size(); ++k) {
                // A hit is laid out as t followed by the three components of the unit normal.
                ASSERT_EQ(hits[k].size(), 4u);
                EXPECT_NEAR(hits[k][0], expected[k].first, 1e-6);
                EXPECT_EQ(sheets[k], expected[k].second);
                EXPECT_NEAR(std::hypot(hits[k][1], hits[k][2], hits[k][3]), 1.0, 1e-6);
                if (k > 0) {
                    EXPECT_LE(hits[k - 1][0], hits[k][0]);
                }
                negative += hits[k][0] < 0;
            }
        }
        EXPECT_GT(checked, 100);
        EXPECT_GT(negative, 0);
    }
}

TEST(RenderDrawGeom3DAlgoQuery, LineHitsParallelAndShortVectors) {
    const Rd cube = render(parttest::cube());
    // Starts with a stale hit, which must not survive the call.
    std::vector<std::vector<double>> hits = {{1}};
    std::vector<int> sheets;
    // Along x at mid height: the faces x = 0 and x = 1 at t = 0 and t = 1 with normals -x and
    // +x; the top and bottom, parallel to the line, give nothing.
    RenderDrawGeom3DAlgo::findLineIntersections(*cube, {0, 0.3, 0.55}, {1, 0.3, 0.55}, hits, sheets);
    ASSERT_FALSE(hits.empty());
    // The number of hits is left open, because the line may meet the edge between two triangles of
    // one face. Each hit must still lie on one of the two end faces and carry that face's outward
    // normal.
    for (std::size_t k = 0; k < hits.size(); ++k) {
        const double t = hits[k][0];
        EXPECT_TRUE(std::fabs(t) < 1e-6 || std::fabs(t - 1) < 1e-6) << t;
        EXPECT_NEAR(hits[k][1], t < 0.5 ? -1.0 : 1.0, 1e-6);
    }
    // Above the cube, parallel to its top: nothing.
    RenderDrawGeom3DAlgo::findLineIntersections(*cube, {0, 0.3, 2}, {1, 0.3, 2}, hits, sheets);
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(sheets.empty());
    // One case with a short first point and one with a short second point, so both arguments are
    // checked on their own.
    for (const auto& [a, b] : {std::pair<std::vector<double>, std::vector<double>>{{0, 0}, {1, 1, 1}},
                               {{0, 0, 0}, {1}}}) {
        expectKey(expectException([&] { RenderDrawGeom3DAlgo::findLineIntersections(*cube, a, b, hits); }),
                  "Invalid_function_argument");
    }
}

// Packs three values into the zero-based one-dimensional array that the plane functions take for
// points and normals.
Array<double, 1> vec(double x, double y, double z) {
    Array<double, 1> a(3);
    a(0) = x;
    a(1) = y;
    a(2) = z;
    return a;
}

using Polylines = std::vector<std::vector<Point>>;

double polylineDistance(const Polylines& lines, const Point& X) {
    // Stays infinite when there are no polylines. A segment found where the slicer finds no
    // section therefore fails the distance check instead of slipping through.
    double best = std::numeric_limits<double>::infinity();
    for (const auto& line : lines)
        for (std::size_t k = 0; k + 1 < line.size(); ++k)
            best = std::min(best, std::sqrt(CGAL::squared_distance(X, Kernel::Segment_3(line[k], line[k + 1]))));
    return best;
}

double polylineLength(const Polylines& lines) {
    // The slicer repeats the first point at the end of a closed polyline, so the closing edge is
    // already part of the sum.
    double sum = 0;
    for (const auto& line : lines)
        for (std::size_t k = 0; k + 1 < line.size(); ++k) sum += std::sqrt(CGAL::squared_distance(line[k], line[k + 1]));
    return sum;
}

// The segments of the groups [first, last) as pairs of model points.
std::vector<std::pair<Point, Point>> segmentsOf(const qndatacarrier::PostDataObject& post, int first, int last) {
    std::vector<std::pair<Point, Point>> out;
    for (int g = first; g < last; ++g) {
        // vertices holds three arrays for x, y and z, and elementIndices holds two, for the start
        // and the end of each segment. Segment e runs from point E[0][e] to point E[1][e].
        const auto& V = *post.getGroup(g).vertices;
        const auto& E = *post.getGroup(g).elementIndices;
        const auto at = [&](int i) {
            const auto k = static_cast<std::size_t>(i);
            return Point(V[0][k], V[1][k], V[2][k]);
        };
        for (std::size_t e = 0; e < E[0].size(); ++e) out.emplace_back(at(E[0][e]), at(E[1][e]));
    }
    return out;
}

TEST(RenderDrawGeom3DAlgoQuery, PlaneSectionsOfTheCube) {
    const Rd cube = render(parttest::cube());
    qndatacarrier::PostDataObject post;
    RenderDrawGeom3DAlgo::findPlaneIntersections(*cube, vec(0.2, 0.7, 0.5), vec(0, 0, 3), post);
    // Six sheets and twelve curves get one group each, even when empty: groups 0 to 5 belong to
    // the sheets and 6 to 17 to the curves.
    ASSERT_EQ(post.getNumberOfGroups(), 18);
    double length = 0;
    for (const auto& [p, q] : segmentsOf(post, 0, 6)) length += std::sqrt(CGAL::squared_distance(p, q));
    // At z = 0.5 each of the four side faces contributes a total length of 1. The total is
    // compared because the number of segments depends on how the faces are split into triangles.
    EXPECT_NEAR(length, 4.0, 1e-6);
    // The plane only pierces the vertical edges, and a curve group holds segments lying in the
    // plane, so all curve groups are empty.
    EXPECT_TRUE(segmentsOf(post, 6, 18).empty());
    // At z = 0 the four bottom curves lie in the plane; an invalid sheet and an invalid curve
    // keep their (empty) groups. The normal's length does not matter; a longer vector is cut.
    auto copy = std::make_shared<qndatacarrier::RenderGeom3D>(dynamic_cast<const qndatacarrier::RenderGeom3D&>(*cube));
    copy->sheet(0).setValid(false);
    copy->curve(0).setValid(false);
    Array<double, 1> point(4);
    point(0) = point(1) = point(2) = 0;
    // The fourth value must be ignored; the plane still passes through the origin.
    point(3) = 5;
    qndatacarrier::PostDataObject bottom;
    RenderDrawGeom3DAlgo::findPlaneIntersections(*copy, point, vec(0, 0, -0.5), bottom);
    ASSERT_EQ(bottom.getNumberOfGroups(), 18);
    EXPECT_TRUE(segmentsOf(bottom, 0, 1).empty());
    EXPECT_TRUE(segmentsOf(bottom, 6, 7).empty());
    // Empty groups keep their layout of three coordinate arrays and two index arrays, so a reader
    // may index them without asking first.
    for (int g = 0; g < 18; ++g) {
        EXPECT_EQ(bottom.getGroup(g).vertices->size(), 3u);
        EXPECT_EQ(bottom.getGroup(g).elementIndices->size(), 2u);
        EXPECT_TRUE(bottom.getGroup(g).data->empty());
    }
    int inPlane = 0;
    for (int c = 0; c < 12; ++c) {
        const auto& curve = copy->getCurve(c);
        bool flat = true;
        // Derives from the curve's own vertices whether it lies in the plane, so the test does not
        // depend on how the cube numbers its edges. The bottom corners have z exactly 0, which
        // makes the exact comparison sound.
        for (int i = 0; i < curve.getNumberOfVertices(); ++i) flat = flat && curve.getVertex(i).z == 0;
        // Curve 0 was made invalid, so its group is empty whether or not it is flat; that was
        // checked above. Its vertices are still there, so it does count in inPlane.
        if (c > 0) {
            EXPECT_EQ(segmentsOf(bottom, 6 + c, 7 + c).empty(), !flat) << c;
        }
        inPlane += flat;
    }
    EXPECT_EQ(inPlane, 4);
    // Two values for the point in the first case and none for the normal in the second; both are
    // too short.
    for (const auto& [p, n] : {std::pair<Array<double, 1>, Array<double, 1>>{Array<double, 1>(2), vec(0, 0, 1)},
                               {vec(0, 0, 0), Array<double, 1>(0)}}) {
        expectKey(expectException([&] { RenderDrawGeom3DAlgo::findPlaneIntersections(*cube, p, n, post); }),
                  "Invalid_function_argument");
    }
}

TEST(RenderDrawGeom3DAlgoQuery, PlaneSectionsMatchTheSlicer) {
    std::mt19937 gen(5);
    for (const Shape& s : shapes()) {
        if (std::string(s.name) != "sphere" && std::string(s.name) != "block with hole") continue;
        SCOPED_TRACE(s.name);
        const RenderDrawGeom3D& rd = *s.rd;
        const Mesh mesh = geometryMesh(rd);
        CGAL::Polygon_mesh_slicer<Mesh, Kernel> slicer(mesh);
        const double scale = scaleOf(rd);
        // Three independent normal values form a vector whose direction is uniform over the
        // sphere. It is passed on without being scaled to length 1.
        std::normal_distribution<double> normal;
        for (int q = 0; q < 20; ++q) {
            // The negative widening keeps the point in the middle part of the box, 0.2 to 0.8 for
            // a unit side, so the planes pass well through the shape and not just past a corner.
            const std::vector<double> p = randomPoint(rd.getBoundingBox3D(), gen, -0.2);
            const double nx = normal(gen), ny = normal(gen), nz = normal(gen);
            qndatacarrier::PostDataObject post;
            RenderDrawGeom3DAlgo::findPlaneIntersections(rd, vec(p[0], p[1], p[2]), vec(nx, ny, nz), post);
            ASSERT_EQ(post.getNumberOfGroups(), rd.getNumberOfSheets() + rd.getNumberOfCurves());
            Polylines lines;
            slicer(Kernel::Plane_3(Point(p[0], p[1], p[2]), Kernel::Vector_3(nx, ny, nz)), std::back_inserter(lines));
            double length = 0;
            // Only the sheet groups are added up. A curve lying in the plane would appear again in
            // its own group and be counted twice.
            for (const auto& [a, b] : segmentsOf(post, 0, rd.getNumberOfSheets())) {
                length += std::sqrt(CGAL::squared_distance(a, b));
                EXPECT_LT(polylineDistance(lines, a), 1e-6 * scale);
                EXPECT_LT(polylineDistance(lines, b), 1e-6 * scale);
            }
            // The distance checks show that each segment lies on the slicer's section but not that
            // the section is complete. The equal length supplies that: a missing or repeated piece
            // would change it.
            EXPECT_NEAR(length, polylineLength(lines), 1e-6 * polylineLength(lines));
        }
    }
}

TEST(RenderDrawGeom3DAlgoQuery, PointInSolidMatchesSideOfTriangleMesh) {
    std::mt19937 gen(3);
    for (const Shape& s : shapes()) {
        const RenderDrawGeom3D& rd = *s.rd;
        const double scale = scaleOf(rd);
        for (int solid = 0; solid < rd.getNumberOfSolids(); ++solid) {
            SCOPED_TRACE(testing::Message() << s.name << " solid " << solid);
            const Mesh mesh = solidMesh(rd, solid);
            const CGAL::Side_of_triangle_mesh<Mesh, Kernel> side(mesh);
            CGAL::AABB_tree<CGAL::AABB_traits<Kernel, CGAL::AABB_face_graph_triangle_primitive<Mesh>>> tree(
                CGAL::faces(mesh).first, CGAL::faces(mesh).second, mesh);
            tree.accelerate_distance_queries();
            const CGAL::Bbox_3 b = tree.bbox();
            // BoundingBox3D takes the smallest and largest value axis by axis, whereas CGAL's box
            // hands out its values by name. The box is that of the one solid, so enough points
            // fall inside it even when the geometry has other solids.
            const qndatacarrier::BoundingBox3D box(b.xmin(), b.xmax(), b.ymin(), b.ymax(), b.zmin(), b.zmax());
            int compared = 0, inside = 0, wrong = 0;
            for (int q = 0; q < 10000; ++q) {
                const std::vector<double> p = randomPoint(box, gen, 0.0);
                const Point P(p[0], p[1], p[2]);
                // Points closer than 1e-6 of the geometry's size to the surface are skipped, since
                // rounding may decide their side. The limit is squared because the tree returns
                // squared distances.
                if (tree.squared_distance(P) < 1e-12 * scale * scale) continue;
                const bool expected = side(P) == CGAL::ON_BOUNDED_SIDE;
                // Mismatches are counted and checked once at the end, which gives a single failure
                // per solid rather than one for each of up to 10000 points.
                wrong += RenderDrawGeom3DAlgo::pointInSolid(rd, p, solid) != expected;
                ++compared;
                inside += expected;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(compared, 9000);
            // Guards against a comparison that sees almost no inside points. A ball fills pi / 6
            // of its box, so about 5200 of 10000 points are inside.
            EXPECT_GT(inside, 1000);
        }
    }
}

TEST(RenderDrawGeom3DAlgoQuery, PointInSolidEdgeCases) {
    Rd pair;
    virtualtest::twoBoxes()->generateRenderDrawGeom(pair, false, {}, 0);
    const RenderDrawGeom3D& rd = *pair;
    // On the boundary: a corner, a face centre and a point of the shared face count as inside
    // either cube.
    for (const std::vector<double>& p : std::vector<std::vector<double>>{{0, 0, 0}, {0.5, 0.5, 0}, {1, 0.25, 0.75}})
        EXPECT_TRUE(RenderDrawGeom3DAlgo::pointInSolid(rd, p, 0));
    // The same point on the shared face x = 1 was found inside solid 0 in the loop above, so the
    // two solids overlap in their common boundary.
    EXPECT_TRUE(RenderDrawGeom3DAlgo::pointInSolid(rd, {1, 0.25, 0.75}, 1));
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(rd, {1.5, 0.5, 0.5}, 0));
    // The fourth value is ignored, as it is in the closest point search.
    EXPECT_TRUE(RenderDrawGeom3DAlgo::pointInSolid(rd, {1.5, 0.5, 0.5, -7}, 1));
    // A point of NaNs is in nothing.
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(rd, {std::nan(""), 0.5, 0.5}, 1));
    // Without valid sheets nothing is inside.
    auto copy = std::make_shared<qndatacarrier::RenderGeom3D>(dynamic_cast<const qndatacarrier::RenderGeom3D&>(rd));
    for (int f = 0; f < copy->getNumberOfSheets(); ++f) copy->sheet(f).setValid(false);
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(*copy, {0.5, 0.5, 0.5}, 0));
    // A solid without boundary sheets, and adjacency entries outside the sheets, skipped.
    copy = std::make_shared<qndatacarrier::RenderGeom3D>(dynamic_cast<const qndatacarrier::RenderGeom3D&>(rd));
    // The copy was made anew and has valid sheets again, so the results below come from the
    // adjacency alone. Solid 0 gets an empty entry, and solid 1 gets the numbers 99 and -3,
    // neither of which is a sheet.
    qndatacarrier::Adjacent::List none(2);
    none[1].insert({99, 1});
    none[1].insert({-3, -1});
    copy->setSolidToSheetAdjacent(none);
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(*copy, {0.5, 0.5, 0.5}, 0));
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(*copy, {1.5, 0.5, 0.5}, 1));
    // The geometry has solids 0 and 1, so -1 and 2 are the nearest numbers outside on either side.
    for (int solid : {-1, 2}) {
        SCOPED_TRACE(solid);
        expectKey(expectException([&] { RenderDrawGeom3DAlgo::pointInSolid(rd, {0.5, 0.5, 0.5}, solid); }),
                  "Tavrel_assertion_failure");
    }
    expectKey(expectException([&] { RenderDrawGeom3DAlgo::pointInSolid(rd, {0.5, 0.5}, 0); }),
              "Invalid_function_argument");
}

// The work plane with the given origin and axis directions (columns origin, origin + u,
// origin + v).
Array<double, 2> workPlane(const DVec3& o, const DVec3& u, const DVec3& v) {
    // The second and third columns are points in the plane and not directions, hence the added
    // origin. For flat(0.5) the columns are (0, 0, 0.5), (1, 0, 0.5) and (0, 1, 0.5).
    Array<double, 2> w(3, 3);
    for (int i = 0; i < 3; ++i) {
        w(i, 0) = o[i];
        w(i, 1) = o[i] + u[i];
        w(i, 2) = o[i] + v[i];
    }
    return w;
}

// The horizontal plane at height z, whose plane coordinates are simply the model's x and y.
Array<double, 2> flat(double z) { return workPlane(DVec3(0, 0, z), DVec3(1, 0, 0), DVec3(0, 1, 0)); }

// Model to plane coordinates of a work plane through o with orthonormal axes u and v.
qngeom::Transform planeTransform(const DVec3& o, const DVec3& u, const DVec3& v) {
    // With the axes and normal as columns and the origin as shift, the transform first maps plane
    // to model coordinates, and inverting it gives the direction wanted. For the plane at z = 0.5
    // with axes x and y, (0.2, 0.3, 0.9) becomes (0.2, 0.3, 0.4); the third value is the signed
    // distance from the plane.
    Array<double, 2> A(3, 3), t(3, 1);
    const DVec3 n = qnvec::cross(u, v);
    for (int i = 0; i < 3; ++i) {
        A(i, 0) = u[i];
        A(i, 1) = v[i];
        A(i, 2) = n[i];
        t(i, 0) = o[i];
    }
    qngeom::Transform T(A, t, false);
    T.invert();
    return T;
}

// Points, curves and section segments of a display carrier by type.
struct Display {
    int points[4] = {0, 0, 0, 0};
    int curves[4] = {0, 0, 0, 0};
    int segments = 0;  // two-vertex curves of type 2 past the curve entries
    double segmentLength = 0;
};

TEST(RenderDrawGeom3DAlgoPlane, FlagTableOnTheCube) {
    const Rd cube = render(parttest::cube());
    // Entries by type: points (1, 2, 3), crossings (type 2 points beyond), curves (1, 2, 3);
    // sections: total length of the sheets' segments.
    struct Case {
        double z;
        bool coincident, intersection, projection;
        // How many entries of each type are expected. Crossings are counted apart because they
        // also carry type 2 but come after all the point entries.
        int points1, points2, points3, crossings, curves1, curves2, curves3;
        double section;
    };
    // A corner or edge in the plane takes type 1 if coincident is set, else type 2 if intersection
    // is set, else type 3 if projection is set; those off the plane can only be type 3. At z = 0
    // with all flags the four bottom corners are type 1, the four top ones type 3, and the section
    // still has length 4, from the side faces.
    const Case cases[] = {
        {0.5, false, false, true, 0, 0, 8, 0, 0, 0, 12, 0},
        {0.0, false, false, true, 0, 0, 8, 0, 0, 0, 12, 0},
        {0.5, true, false, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {0.0, true, false, false, 4, 0, 0, 0, 4, 0, 0, 0},
        {0.5, false, true, true, 0, 0, 8, 4, 0, 0, 12, 4},
        {0.0, false, true, true, 0, 4, 4, 0, 0, 4, 8, 4},
        {0.5, false, true, false, 0, 0, 0, 4, 0, 0, 0, 4},
        {0.0, false, true, false, 0, 4, 0, 0, 0, 4, 0, 4},
        {0.0, true, true, true, 4, 0, 4, 0, 4, 0, 8, 4},
        {0.0, true, false, true, 4, 0, 4, 0, 4, 0, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " flags " << c.coincident << c.intersection << c.projection);
        qndatacarrier::RenderDrawProj2D out;
        RenderDrawGeom3DAlgo::createRenderPlane(*cube, flat(c.z), c.coincident, c.intersection, c.projection, false,
                                                {}, {}, out);
        const int entries = c.points1 + c.points2 + c.points3;
        // Fatal, because the loops below split the points at entries: the carrier's own points
        // come first, then the crossings.
        ASSERT_EQ(out.getNumberOfPoints(), entries + c.crossings);
        int types[4] = {0, 0, 0, 0};
        for (int j = 0; j < entries; ++j) ++types[out.getPointType(j)];
        EXPECT_EQ(types[1], c.points1);
        EXPECT_EQ(types[2], c.points2);
        EXPECT_EQ(types[3], c.points3);
        for (int j = entries; j < out.getNumberOfPoints(); ++j) {
            EXPECT_EQ(out.getPointType(j), 2);
            // x * (1 - x) vanishes at x = 0 and at x = 1, so one check accepts either of the two
            // sides on which the vertical edges stand.
            EXPECT_NEAR(out.getPoint(j).x * (1 - out.getPoint(j).x), 0.0, 1e-6);  // a vertical edge's crossing
        }
        // The snap coordinates are the point entries only.
        ASSERT_EQ(out.getSnapCoord().size(), 2u);
        EXPECT_EQ(out.getSnapCoord()[0].size(), static_cast<std::size_t>(entries));
        const int curveEntries = c.curves1 + c.curves2 + c.curves3;
        ASSERT_GE(out.getNumberOfCurves(), curveEntries);
        int ctypes[4] = {0, 0, 0, 0};
        for (int k = 0; k < curveEntries; ++k) ++ctypes[out.getCurveType(k)];
        EXPECT_EQ(ctypes[1], c.curves1);
        EXPECT_EQ(ctypes[2], c.curves2);
        EXPECT_EQ(ctypes[3], c.curves3);
        double length = 0;
        // Everything past the curve entries is a section segment. Their number depends on the
        // triangles of the side faces, so only the summed length is compared.
        for (int k = curveEntries; k < out.getNumberOfCurves(); ++k) {
            const auto& curve = out.getCurve(k);
            EXPECT_EQ(out.getCurveType(k), 2);
            EXPECT_TRUE(curve.isValid());
            ASSERT_EQ(curve.getNumberOfVertices(), 2);
            length += std::hypot(curve.getVertex(1).x - curve.getVertex(0).x, curve.getVertex(1).y - curve.getVertex(0).y);
        }
        EXPECT_NEAR(length, c.section, 1e-6);
        // The box holds everything: here the unit square, or nothing.
        const auto& box = out.getBoundingBox2D();
        // A display without content has a box of zeros, not one left at infinite or reversed
        // limits.
        if (out.getNumberOfPoints() + out.getNumberOfCurves() == 0) {
            EXPECT_EQ(box.getMinX(), 0.0f);
            EXPECT_EQ(box.getMaxX(), 0.0f);
            EXPECT_EQ(box.getMinY(), 0.0f);
            EXPECT_EQ(box.getMaxY(), 0.0f);
        } else {
            EXPECT_NEAR(box.getMinX(), 0.0, 1e-6);
            EXPECT_NEAR(box.getMaxX(), 1.0, 1e-6);
            EXPECT_NEAR(box.getMinY(), 0.0, 1e-6);
            EXPECT_NEAR(box.getMaxY(), 1.0, 1e-6);
        }
    }
}

TEST(RenderDrawGeom3DAlgoPlane, CurvesAndSelection) {
    const Rd cube = render(parttest::cube());
    const RenderDrawGeom3D& rd = *cube;
    // A tilted plane through the bottom face's diagonal: plane coordinates of every vertex of
    // a projected curve equal the model point mapped, and each curve's box holds its vertices.
    const DVec3 o(1, 0, 0), u = DVec3(-1, 1, 0) * (1 / std::sqrt(2.0)), v(0, 0, 1);
    const qngeom::Transform T = planeTransform(o, u, v);
    qndatacarrier::RenderDrawProj2D out;
    // The axis points are given at 3 and 2 units from the origin, while T uses unit axes. Equal
    // results show that the axis lengths do not scale the plane coordinates.
    RenderDrawGeom3DAlgo::createRenderPlane(rd, workPlane(o, u * 3.0, v * 2.0), false, false, true, false, {}, {}, out);
    ASSERT_EQ(out.getNumberOfCurves(), rd.getNumberOfCurves());
    for (int k = 0; k < rd.getNumberOfCurves(); ++k) {
        const auto& c3 = rd.getCurve(k);
        const auto& c2 = out.getCurve(k);
        ASSERT_EQ(c2.getNumberOfVertices(), c3.getNumberOfVertices());
        for (int i = 0; i < c3.getNumberOfVertices(); ++i) {
            DVec3 p(c3.getVertex(i).x, c3.getVertex(i).y, c3.getVertex(i).z);
            // Transforms p in place; its third value, the distance from the plane, is dropped by
            // the projection and not compared.
            T.transformPoint(p);
            EXPECT_NEAR(c2.getVertex(i).x, p.x, 1e-6);
            EXPECT_NEAR(c2.getVertex(i).y, p.y, 1e-6);
            EXPECT_GE(c2.getVertex(i).x, c2.getBoundingBox().getMinX());
            EXPECT_LE(c2.getVertex(i).y, c2.getBoundingBox().getMaxY());
        }
    }
    // Selection: only the listed points and curves, numbers outside the carrier never match;
    // an invalid curve is never shown.
    auto copy = std::make_shared<qndatacarrier::RenderGeom3D>(dynamic_cast<const qndatacarrier::RenderGeom3D&>(rd));
    // Curve 5 is also in the selection list below, so validity must win over being selected.
    copy->curve(5).setValid(false);
    // Of the points, -1 and 8 do not exist and 6 is listed twice, which leaves 3 and 6. Of the
    // curves, 12 and -4 do not exist and 5 is invalid, which leaves 2.
    RenderDrawGeom3DAlgo::createRenderPlane(*copy, flat(0.5), false, false, true, true, {6, -1, 8, 3, 6},
                                            {12, 5, 2, -4}, out);
    ASSERT_EQ(out.getNumberOfPoints(), 2);
    // The points come out in the carrier's order, 3 before 6, and not in the order of the list;
    // the repeated 6 gives one entry.
    EXPECT_EQ(out.getPoint(0).x, static_cast<float>(rd.getPoint(3).x));
    EXPECT_EQ(out.getPoint(1).y, static_cast<float>(rd.getPoint(6).y));
    ASSERT_EQ(out.getNumberOfCurves(), 1);
    EXPECT_EQ(out.getCurve(0).getVertex(0).x, rd.getCurve(2).getVertex(0).x);
    // The snap coordinates equal the carrier's values without a cast to float, unlike the
    // displayed points above. They are stored as one array of x and one of y.
    EXPECT_EQ(out.getSnapCoord(), (std::vector<std::vector<double>>{{rd.getPoint(3).x, rd.getPoint(6).x},
                                                                     {rd.getPoint(3).y, rd.getPoint(6).y}}));
}

TEST(RenderDrawGeom3DAlgoPlane, ErrorsLeaveTheDisplayAlone) {
    const Rd cube = render(parttest::cube());
    qndatacarrier::RenderDrawProj2D out;
    // Fills the display with a valid plane first, so the unchanged counts after each failing call
    // show that the old content was kept.
    RenderDrawGeom3DAlgo::createRenderPlane(*cube, flat(0.5), false, false, true, false, {}, {}, out);
    const int points = out.getNumberOfPoints(), curves = out.getNumberOfCurves();
    ASSERT_GT(points, 0);
    // The singular plane has both axis points on one line through the origin, (1, 1, 0) and (2, 2,
    // 0), so it has no normal. The other array has a column too many.
    Array<double, 2> wide(3, 4), singular = workPlane(DVec3(0, 0, 0), DVec3(1, 1, 0), DVec3(2, 2, 0));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) wide(i, j) = i == j;
    struct Case {
        const char* key;
        Array<double, 2> plane;
        // Passed as both the intersection and the projection flag. With false no flag at all is
        // set, which is the error of the first case, whose plane is a good one.
        bool any;
    };
    const Case cases[] = {{"At least one of coincident, intersection, and projection must be true", flat(0.5), false},
                          {"Work_plane_must_be_3x3", wide, true},
                          {"Work_plane_must_be_3x3", Array<double, 2>(), true},
                          {"Work_plane_must_be_3x3", Array<double, 2>(2, 3), true},
                          {"Work_plane_is_singular", singular, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const qnbase::Exception e = expectException(
            [&] { RenderDrawGeom3DAlgo::createRenderPlane(*cube, c.plane, false, c.any, c.any, false, {}, {}, out); });
        EXPECT_TRUE(e.is(c.key)) << e.toString();
        EXPECT_EQ(out.getNumberOfPoints(), points);
        EXPECT_EQ(out.getNumberOfCurves(), curves);
        // For the singular plane only the key and the untouched display are checked, not the file
        // name.
        if (std::string(c.key) == "Work_plane_is_singular") continue;
        EXPECT_EQ(e.getFile(0), "renderdrawgeom3dalgo");
        // The first case concerns the flags, and calcProjectedBox takes none of them, so there is
        // nothing to repeat.
        if (!c.any) continue;
        // A marker value: on a bad plane the box must come back exactly as it went in.
        std::vector<float> box = {1};
        EXPECT_TRUE(expectException([&] { RenderDrawGeom3DAlgo::calcProjectedBox(*cube, c.plane, false, {}, {}, box); })
                        .is(c.key));
        EXPECT_EQ(box, std::vector<float>{1});
    }
}

// A carrier of one sheet holding one triangle.
Rd oneTriangle(const DVec3& a, const DVec3& b, const DVec3& c) {
    auto rd = std::make_shared<qndatacarrier::RenderGeom3D>();
    // Allocates a single sheet and no points or curves, so a section of this carrier can only
    // produce sheet segments.
    rd->allocate(0, 1, 0, 0);
    auto& sheet = rd->sheet(0);
    sheet.allocate(3, 1);
    const DVec3 corners[3] = {a, b, c};
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const DVec3& p = corners[k];
        sheet.setVertex(k, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 0, 0, 1);
        for (int i = 0; i < 3; ++i) {
            // The first corner starts both limits, so the zeros they were declared with never
            // enter the box.
            lo[i] = k == 0 ? p[i] : std::min(lo[i], p[i]);
            hi[i] = k == 0 ? p[i] : std::max(hi[i], p[i]);
        }
    }
    sheet.setTriangle(0, 0, 1, 2);
    // Needed because an invalid sheet contributes nothing.
    sheet.setValid(true);
    // The height range is fixed at -2 to 2, so the box meets the plane z = 0 in every case. A
    // missing segment is then due to the corner heights and not to the box being rejected.
    const qndatacarrier::BoundingBox3D box(lo[0], hi[0], lo[1], hi[1], -2.0, 2.0);
    sheet.setBoundingBox(box);
    rd->setBoundingBox3D(box);
    return rd;
}

TEST(RenderDrawGeom3DAlgoPlane, TriangleSections) {
    // Corners over (0, 0), (2, 0), (0, 2) at the heights given; the segment expected, or none.
    struct Case {
        double za, zb, zc;
        bool any;
        DVec2 p, q;
    };
    // In the first case corner a has height 1 and b height -1, so edge ab is cut at 1 / (1 + 1) =
    // 0.5 of its length, at (1, 0); edge ac is cut likewise at (0, 1).
    const Case cases[] = {
        {1, -1, -1, true, {1, 0}, {0, 1}},     // one above, two below: from the lone corner's edges
        {-1, 1, 1, true, {1, 0}, {0, 1}},      // one below, two above
        {1, -1, 1, true, {1, 0}, {1, 1}},      // the lone corner second
        {0, 1, -1, true, {0, 0}, {1, 1}},      // one on, one above, one below
        {0, -1, 1, true, {0, 0}, {1, 1}},
        {0, 0, 1, true, {0, 0}, {2, 0}},       // an edge in the plane
        {1, 0, 0, true, {2, 0}, {0, 2}},
        {0, 1, 1, false, {}, {}},              // touching in one corner
        {0, -1, -1, false, {}, {}},
        {0, 0, 0, false, {}, {}},              // the whole triangle in the plane
        {1, 1, 1, false, {}, {}},
        {-1, -2, -1, false, {}, {}},
    };
    // The plane z = 0 with the model's own axes, so plane coordinates equal model x and y and
    // corner heights equal distances from the plane.
    const qngeom::Transform T = planeTransform(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.za << " " << c.zb << " " << c.zc);
        const Rd rd = oneTriangle(DVec3(0, 0, c.za), DVec3(2, 0, c.zb), DVec3(0, 2, c.zc));
        std::vector<std::pair<DVec2, DVec2>> segments;
        std::vector<DVec2> crossings;
        RenderDrawGeom3DAlgo::createRenderPlaneIntersection(*rd, T, segments, crossings);
        // The carrier has no curves, and crossings come from curves, so there can be none.
        EXPECT_TRUE(crossings.empty());
        ASSERT_EQ(segments.size(), c.any ? 1u : 0u);
        if (!c.any) continue;
        const DVec2 &p = segments[0].first, &q = segments[0].second;
        // The order of a segment's two ends is not prescribed, so the expected pair is accepted
        // either way round.
        const bool same = std::hypot(p.x - c.p.x, p.y - c.p.y) + std::hypot(q.x - c.q.x, q.y - c.q.y) < 1e-9;
        const bool swapped = std::hypot(p.x - c.q.x, p.y - c.q.y) + std::hypot(q.x - c.p.x, q.y - c.p.y) < 1e-9;
        EXPECT_TRUE(same || swapped) << p.x << " " << p.y << " " << q.x << " " << q.y;
    }
}

TEST(RenderDrawGeom3DAlgoPlane, SectionsMatchTheSlicer) {
    std::mt19937 gen(9);
    for (const Shape& s : shapes()) {
        if (std::string(s.name) != "sphere" && std::string(s.name) != "block with hole") continue;
        SCOPED_TRACE(s.name);
        const RenderDrawGeom3D& rd = *s.rd;
        const Mesh mesh = geometryMesh(rd);
        CGAL::Polygon_mesh_slicer<Mesh, Kernel> slicer(mesh);
        const double scale = scaleOf(rd);
        const TriangleSoup soup = soupOf(rd);
        std::normal_distribution<double> normal;
        int checked = 0;
        // Planes passing too near a vertex are rejected below, so up to 200 are tried in order to
        // get 30 that can be compared.
        for (int q = 0; q < 200 && checked < 30; ++q) {
            const std::vector<double> p = randomPoint(rd.getBoundingBox3D(), gen, -0.2);
            const auto unit = [](const DVec3& a) { return a * (1 / a.norm()); };
            const DVec3 o(p[0], p[1], p[2]), n = unit(DVec3(normal(gen), normal(gen), normal(gen)));
            // The x axis serves as helper unless n is nearly parallel to it, in which case the
            // cross product would be close to zero and lose its precision; then the y axis is
            // used.
            const DVec3 u = unit(qnvec::cross(n, std::fabs(n.x) < 0.9 ? DVec3(1, 0, 0) : DVec3(0, 1, 0)));
            // With n and u at right angles and of unit length, this v makes cross(u, v) equal n
            // again, which is the normal planeTransform computes.
            const DVec3 v = qnvec::cross(n, u);
            const qngeom::Transform T = planeTransform(o, u, v);
            // Corners within the section's tolerance (1e-4 of the geometry's size) of the plane
            // count as on it and move their segment ends by as much: such planes are left out.
            double nearest = std::numeric_limits<double>::infinity();
            // (corner - o) * n is the signed distance from the plane. The smallest amount over all
            // corners decides whether the plane is used.
            for (const Triangle& t : soup.triangles)
                for (int k = 0; k < 3; ++k)
                    nearest = std::min(nearest, std::fabs((DVec3(t[k].x(), t[k].y(), t[k].z()) - o) * n));
            // Twice the section's own tolerance, so no corner of an accepted plane is treated as
            // lying on it.
            if (nearest < 2e-4 * scale) continue;
            ++checked;
            std::vector<std::pair<DVec2, DVec2>> segments;
            std::vector<DVec2> crossings;
            RenderDrawGeom3DAlgo::createRenderPlaneIntersection(rd, T, segments, crossings);
            Polylines lines;
            slicer(Kernel::Plane_3(Point(o.x, o.y, o.z), Kernel::Vector_3(n.x, n.y, n.z)), std::back_inserter(lines));
            // The way back from plane to model coordinates, so that the results can be measured
            // against the slicer's points in space.
            const auto model = [&](const DVec2& a) {
                const DVec3 X = o + u * a.x + v * a.y;
                return Point(X.x, X.y, X.z);
            };
            double length = 0;
            for (const auto& [a, b] : segments) {
                length += std::hypot(b.x - a.x, b.y - a.y);
                EXPECT_LT(polylineDistance(lines, model(a)), 1e-6 * scale);
                EXPECT_LT(polylineDistance(lines, model(b)), 1e-6 * scale);
            }
            EXPECT_NEAR(length, polylineLength(lines), 1e-6 * polylineLength(lines));
            // The curve crossings lie on the section too.
            for (const DVec2& c : crossings) EXPECT_LT(polylineDistance(lines, model(c)), 1e-6 * scale);
        }
        // Makes sure the rejection above did not leave too few planes for the comparison to mean
        // anything.
        EXPECT_GE(checked, 20);
    }
}

TEST(RenderDrawGeom3DAlgoPlane, BoxTestAndOneSidedGeometry) {
    const qngeom::Transform T = planeTransform(DVec3(0, 0, 0.5), DVec3(1, 0, 0), DVec3(0, 1, 0));
    struct Case {
        float z0, z1;
        bool meets;
    };
    // The plane is z = 0.5 and the tolerance 1e-4. A box starting at 0.50005 is only 5e-5 above it
    // and still meets it, while one starting at 0.6 does not; 0.49995 and 0.4 test the same from
    // below.
    for (const Case& c : {Case{0, 1, true}, Case{0.6f, 1, false}, Case{0.50005f, 1, true}, Case{-1, 0.4f, false},
                          Case{-1, 0.49995f, true}, Case{0.5f, 0.5f, true}}) {
        SCOPED_TRACE(testing::Message() << c.z0 << " " << c.z1);
        EXPECT_EQ(RenderDrawGeom3DAlgo::boundingBoxIntersectsWorkPlane(qndatacarrier::BoundingBox3D(0.f, 1.f, 0.f, 1.f, c.z0, c.z1),
                                                                       T, 1e-4),
                  c.meets);
    }
    // The cube wholly below z = 2: no section, no crossing, an empty display with box 0.
    const Rd cube = render(parttest::cube());
    qndatacarrier::RenderDrawProj2D out;
    RenderDrawGeom3DAlgo::createRenderPlane(*cube, flat(2), true, true, false, false, {}, {}, out);
    EXPECT_EQ(out.getNumberOfPoints(), 0);
    EXPECT_EQ(out.getNumberOfCurves(), 0);
    EXPECT_EQ(out.getBoundingBox2D().getMaxX(), 0.0f);
    EXPECT_EQ(out.getBoundingBox2D().getMinY(), 0.0f);
}

TEST(RenderDrawGeom3DAlgoPlane, ProjectedBox) {
    const Rd cube = render(parttest::cube());
    // The plane x = 0.3 with axes y and z: plane x is model y, plane y model z.
    const Array<double, 2> side = workPlane(DVec3(0.3, 2, 0), DVec3(0, 1, 0), DVec3(0, 0, 1));
    struct Case {
        bool selection;
        std::vector<int> points, curves;
        // Ordered smallest x, largest x, smallest y, largest y.
        std::vector<float> expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // With no selection the whole cube counts. Selecting point 7 and the nonexistent 99 gives a
    // box shrunk to that one point, and a selection that matches nothing leaves the limits at
    // their infinite starting values.
    const std::vector<Case> cases = {
        {false, {}, {}, {-2, -1, 0, 1}},
        {true, {7, 99}, {}, {static_cast<float>(cube->getPoint(7).y - 2), static_cast<float>(cube->getPoint(7).y - 2),
                             static_cast<float>(cube->getPoint(7).z), static_cast<float>(cube->getPoint(7).z)}},
        {true, {-1}, {40}, {inf, -inf, inf, -inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected[0]);
        // The four limits are appended to what the vector already holds, so the 5 stays in front
        // and the results start at index 1.
        std::vector<float> box = {5};
        RenderDrawGeom3DAlgo::calcProjectedBox(*cube, side, c.selection, c.points, c.curves, box);
        ASSERT_EQ(box.size(), 5u);
        for (std::size_t k = 0; k < 4; ++k) {
            // Infinite limits are compared for equality, because the difference of two equal
            // infinities is NaN and not 0.
            if (std::isinf(c.expected[k])) {
                EXPECT_EQ(box[k + 1], c.expected[k]);
            } else {
                EXPECT_NEAR(box[k + 1], c.expected[k], 1e-6);
            }
        }
    }
    // Without curves and points: the corners of the geometry's box.
    auto empty = std::make_shared<qndatacarrier::RenderGeom3D>();
    // Model y from 2 to 5 becomes plane x from 0 to 3, and z from -1 to 3 becomes plane y
    // unchanged. The x range is the distance from the plane and does not appear.
    empty->setBoundingBox3D(qndatacarrier::BoundingBox3D(0.f, 1.f, 2.f, 5.f, -1.f, 3.f));
    std::vector<float> box;
    RenderDrawGeom3DAlgo::calcProjectedBox(*empty, side, false, {}, {}, box);
    EXPECT_EQ(box, (std::vector<float>{0, 3, -1, 3}));
}

}  // namespace
