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

Rd render(const parttest::Part3Table& t) {
    Rd rd;
    parttest::part(t)->generateRenderDrawGeom(rd, false, {}, 0);
    return rd;
}

struct Shape {
    const char* name;
    Rd rd;
};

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
    Soup triangles;
    std::vector<int> sheet;
};

TriangleSoup soupOf(const RenderDrawGeom3D& rd) {
    TriangleSoup s;
    for (int f = 0; f < rd.getNumberOfSheets(); ++f) {
        const auto& sheet = rd.getSheet(f);
        if (!sheet.isValid()) continue;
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
    std::map<int, Mesh::Vertex_index> vertex;
    const auto& adj = rd.getSolidToSheetAdjacent();
    for (int k = 0; k < adj.getNumberOfAdjacents(solid); ++k) {
        const int f = adj.getAdjacents(solid)[k];
        const auto& sheet = rd.getSheet(f);
        const auto& numbers = rd.sheetVertexNumbers[static_cast<std::size_t>(f)];
        for (int i = 0; i < sheet.getNumberOfVertices(); ++i)
            if (!vertex.count(numbers[static_cast<std::size_t>(i)]))
                vertex[numbers[static_cast<std::size_t>(i)]] = mesh.add_vertex(pointOf(sheet.getVertex(i)));
        const bool flip = sheet.getUpSolid() == solid;
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
            const int* c = sheet.getTriangleArray() + 3 * t;
            auto v = [&](int j) { return vertex[numbers[static_cast<std::size_t>(c[j])]]; };
            const auto face = flip ? mesh.add_face(v(0), v(2), v(1)) : mesh.add_face(v(0), v(1), v(2));
            EXPECT_NE(face, Mesh::null_face());
        }
    }
    EXPECT_TRUE(CGAL::is_closed(mesh));
    return mesh;
}

// The whole geometry's boundary welded: every sheet once, as its solid below sees it.
Mesh geometryMesh(const RenderDrawGeom3D& rd) { return solidMesh(rd, 0); }

double scaleOf(const RenderDrawGeom3D& rd) {
    const auto& b = rd.getBoundingBox3D();
    return std::max({b.getMaxX() - b.getMinX(), b.getMaxY() - b.getMinY(), b.getMaxZ() - b.getMinZ()});
}

// A uniform point in the geometry's box widened by a quarter of its size on every side.
std::vector<double> randomPoint(const qndatacarrier::BoundingBox3D& b, std::mt19937& gen, double widen = 0.25) {
    const auto u = [&](float lo, float hi) {
        const double w = widen * (hi - lo);
        return std::uniform_real_distribution<double>(lo - w, hi + w)(gen);
    };
    return {u(b.getMinX(), b.getMaxX()), u(b.getMinY(), b.getMaxY()), u(b.getMinZ(), b.getMaxZ())};
}

void expectKey(const qnbase::Exception& e, const char* key) {
    EXPECT_TRUE(e.is(key)) << e.toString();
    EXPECT_EQ(e.getFile(0), "renderdrawgeom3dalgo");
}

std::vector<int> allSheets(const RenderDrawGeom3D& rd) {
    std::vector<int> s(static_cast<std::size_t>(rd.getNumberOfSheets()));
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = static_cast<int>(k);
    return s;
}

TEST(RenderDrawGeom3DAlgoQuery, ClosestPointMatchesAabbTree) {
    std::mt19937 gen(7);
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        const RenderDrawGeom3D& rd = *s.rd;
        const TriangleSoup soup = soupOf(rd);
        SoupTree tree(soup.triangles.begin(), soup.triangles.end());
        tree.accelerate_distance_queries();
        const std::vector<int> sheets = allSheets(rd);
        for (int q = 0; q < 300; ++q) {
            const std::vector<double> x = randomPoint(rd.getBoundingBox3D(), gen);
            std::vector<double> closest;
            const int sheet = RenderDrawGeom3DAlgo::findClosestPoint(rd, x, sheets, closest);
            ASSERT_GE(sheet, 0);
            ASSERT_EQ(closest.size(), 3u);
            const Point X(x[0], x[1], x[2]);
            const double d2 = CGAL::squared_distance(X, Point(closest[0], closest[1], closest[2]));
            const double expected = tree.squared_distance(X);
            EXPECT_NEAR(d2, expected, 1e-6 * expected + 1e-12);
            // The point lies on the sheet returned: searching that sheet alone gives it again.
            std::vector<double> again;
            EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(rd, x, {sheet}, again), sheet);
            EXPECT_EQ(again, closest);
        }
    }
}

TEST(RenderDrawGeom3DAlgoQuery, ClosestPointListsAndErrors) {
    const Rd cube = render(parttest::cube());
    const RenderDrawGeom3D& rd = *cube;
    std::vector<double> closest = {1, 2, 3, 4};
    // No sheet: -1 and three NaNs.
    EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.5, 0.5, 0.5}, {}, closest), -1);
    ASSERT_EQ(closest.size(), 3u);
    for (double c : closest) EXPECT_TRUE(std::isnan(c));
    // The centre is equally far from all six faces: the face listed first wins.
    EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.5, 0.5, 0.5}, {4, 1, 0, 5}, closest), 4);
    EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.5, 0.5, 0.5}, {2, 4}, closest), 2);
    // A longer query vector is cut to its first three values.
    std::vector<double> cut;
    RenderDrawGeom3DAlgo::findClosestPoint(rd, {0.5, 0.5, 0.5, 99}, {2}, cut);
    EXPECT_EQ(cut, closest);

    // Numbers outside the sheets: the faces before have been searched.
    struct Case {
        std::vector<int> list;
        bool found;
    };
    for (const Case& c : {Case{{0, 6}, true}, Case{{-1}, false}, Case{{1, -1}, true}, Case{{7, 0}, false}}) {
        SCOPED_TRACE(testing::Message() << c.list[0] << " " << c.list.back());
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
    for (int f = 0; f < copy->getNumberOfSheets(); ++f) copy->sheet(f).setValid(false);
    EXPECT_EQ(RenderDrawGeom3DAlgo::findClosestPoint(*copy, {0.5, 0.5, 0.5}, allSheets(*copy), closest), -1);
    EXPECT_TRUE(std::isnan(closest[0]));
}

// The smallest barycentric coordinate of X in the triangle.
double minBarycentric(const Triangle& t, const Point& X) {
    const auto a = t[0], b = t[1], c = t[2];
    const auto n = CGAL::cross_product(b - a, c - a);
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
        int checked = 0, negative = 0;
        for (int q = 0; q < 300; ++q) {
            const std::vector<double> a = randomPoint(rd.getBoundingBox3D(), gen, 0.0),
                                      b = randomPoint(rd.getBoundingBox3D(), gen, 0.0);
            const Point A(a[0], a[1], a[2]), B(b[0], b[1], b[2]);
            const Kernel::Line_3 line(A, B);
            std::vector<std::pair<double, int>> expected;  // (t, sheet)
            bool nearEdge = false;
            std::vector<SoupTree::Intersection_and_primitive_id<Kernel::Line_3>::Type> found;
            tree.all_intersections(line, std::back_inserter(found));
            for (const auto& [object, id] : found) {
                const Point* X = boost::get<Point>(&object);
                if (!X) {
                    nearEdge = true;
                    continue;
                }
                nearEdge = nearEdge || minBarycentric(*id, *X) < 1e-3;
                const double t = ((*X - A) * (B - A)) / (B - A).squared_length();
                expected.emplace_back(t, soup.sheet[static_cast<std::size_t>(id - soup.triangles.begin())]);
            }
            if (nearEdge) continue;
            ++checked;
            std::sort(expected.begin(), expected.end());
            std::vector<std::vector<double>> hits, plain;
            std::vector<int> sheets;
            RenderDrawGeom3DAlgo::findLineIntersections(rd, a, b, hits, sheets);
            RenderDrawGeom3DAlgo::findLineIntersections(rd, a, b, plain);
            EXPECT_EQ(plain, hits);
            ASSERT_EQ(hits.size(), expected.size());
            ASSERT_EQ(sheets.size(), expected.size());
            for (std::size_t k = 0; k < hits.size(); ++k) {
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
    std::vector<std::vector<double>> hits = {{1}};
    std::vector<int> sheets;
    // Along x at mid height: the faces x = 0 and x = 1 at t = 0 and t = 1 with normals -x and
    // +x; the top and bottom, parallel to the line, give nothing.
    RenderDrawGeom3DAlgo::findLineIntersections(*cube, {0, 0.3, 0.55}, {1, 0.3, 0.55}, hits, sheets);
    ASSERT_FALSE(hits.empty());
    for (std::size_t k = 0; k < hits.size(); ++k) {
        const double t = hits[k][0];
        EXPECT_TRUE(std::fabs(t) < 1e-6 || std::fabs(t - 1) < 1e-6) << t;
        EXPECT_NEAR(hits[k][1], t < 0.5 ? -1.0 : 1.0, 1e-6);
    }
    // Above the cube, parallel to its top: nothing.
    RenderDrawGeom3DAlgo::findLineIntersections(*cube, {0, 0.3, 2}, {1, 0.3, 2}, hits, sheets);
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(sheets.empty());
    for (const auto& [a, b] : {std::pair<std::vector<double>, std::vector<double>>{{0, 0}, {1, 1, 1}},
                               {{0, 0, 0}, {1}}}) {
        expectKey(expectException([&] { RenderDrawGeom3DAlgo::findLineIntersections(*cube, a, b, hits); }),
                  "Invalid_function_argument");
    }
}

Array<double, 1> vec(double x, double y, double z) {
    Array<double, 1> a(3);
    a(0) = x;
    a(1) = y;
    a(2) = z;
    return a;
}

using Polylines = std::vector<std::vector<Point>>;

double polylineDistance(const Polylines& lines, const Point& X) {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& line : lines)
        for (std::size_t k = 0; k + 1 < line.size(); ++k)
            best = std::min(best, std::sqrt(CGAL::squared_distance(X, Kernel::Segment_3(line[k], line[k + 1]))));
    return best;
}

double polylineLength(const Polylines& lines) {
    double sum = 0;
    for (const auto& line : lines)
        for (std::size_t k = 0; k + 1 < line.size(); ++k) sum += std::sqrt(CGAL::squared_distance(line[k], line[k + 1]));
    return sum;
}

// The segments of the groups [first, last) as pairs of model points.
std::vector<std::pair<Point, Point>> segmentsOf(const qndatacarrier::PostDataObject& post, int first, int last) {
    std::vector<std::pair<Point, Point>> out;
    for (int g = first; g < last; ++g) {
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
    ASSERT_EQ(post.getNumberOfGroups(), 18);
    double length = 0;
    for (const auto& [p, q] : segmentsOf(post, 0, 6)) length += std::sqrt(CGAL::squared_distance(p, q));
    EXPECT_NEAR(length, 4.0, 1e-6);
    EXPECT_TRUE(segmentsOf(post, 6, 18).empty());
    // At z = 0 the four bottom curves lie in the plane; an invalid sheet and an invalid curve
    // keep their (empty) groups. The normal's length does not matter; a longer vector is cut.
    auto copy = std::make_shared<qndatacarrier::RenderGeom3D>(dynamic_cast<const qndatacarrier::RenderGeom3D&>(*cube));
    copy->sheet(0).setValid(false);
    copy->curve(0).setValid(false);
    Array<double, 1> point(4);
    point(0) = point(1) = point(2) = 0;
    point(3) = 5;
    qndatacarrier::PostDataObject bottom;
    RenderDrawGeom3DAlgo::findPlaneIntersections(*copy, point, vec(0, 0, -0.5), bottom);
    ASSERT_EQ(bottom.getNumberOfGroups(), 18);
    EXPECT_TRUE(segmentsOf(bottom, 0, 1).empty());
    EXPECT_TRUE(segmentsOf(bottom, 6, 7).empty());
    for (int g = 0; g < 18; ++g) {
        EXPECT_EQ(bottom.getGroup(g).vertices->size(), 3u);
        EXPECT_EQ(bottom.getGroup(g).elementIndices->size(), 2u);
        EXPECT_TRUE(bottom.getGroup(g).data->empty());
    }
    int inPlane = 0;
    for (int c = 0; c < 12; ++c) {
        const auto& curve = copy->getCurve(c);
        bool flat = true;
        for (int i = 0; i < curve.getNumberOfVertices(); ++i) flat = flat && curve.getVertex(i).z == 0;
        if (c > 0) {
            EXPECT_EQ(segmentsOf(bottom, 6 + c, 7 + c).empty(), !flat) << c;
        }
        inPlane += flat;
    }
    EXPECT_EQ(inPlane, 4);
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
        std::normal_distribution<double> normal;
        for (int q = 0; q < 20; ++q) {
            const std::vector<double> p = randomPoint(rd.getBoundingBox3D(), gen, -0.2);
            const double nx = normal(gen), ny = normal(gen), nz = normal(gen);
            qndatacarrier::PostDataObject post;
            RenderDrawGeom3DAlgo::findPlaneIntersections(rd, vec(p[0], p[1], p[2]), vec(nx, ny, nz), post);
            ASSERT_EQ(post.getNumberOfGroups(), rd.getNumberOfSheets() + rd.getNumberOfCurves());
            Polylines lines;
            slicer(Kernel::Plane_3(Point(p[0], p[1], p[2]), Kernel::Vector_3(nx, ny, nz)), std::back_inserter(lines));
            double length = 0;
            for (const auto& [a, b] : segmentsOf(post, 0, rd.getNumberOfSheets())) {
                length += std::sqrt(CGAL::squared_distance(a, b));
                EXPECT_LT(polylineDistance(lines, a), 1e-6 * scale);
                EXPECT_LT(polylineDistance(lines, b), 1e-6 * scale);
            }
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
            const qndatacarrier::BoundingBox3D box(b.xmin(), b.xmax(), b.ymin(), b.ymax(), b.zmin(), b.zmax());
            int compared = 0, inside = 0, wrong = 0;
            for (int q = 0; q < 10000; ++q) {
                const std::vector<double> p = randomPoint(box, gen, 0.0);
                const Point P(p[0], p[1], p[2]);
                if (tree.squared_distance(P) < 1e-12 * scale * scale) continue;
                const bool expected = side(P) == CGAL::ON_BOUNDED_SIDE;
                wrong += RenderDrawGeom3DAlgo::pointInSolid(rd, p, solid) != expected;
                ++compared;
                inside += expected;
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(compared, 9000);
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
    EXPECT_TRUE(RenderDrawGeom3DAlgo::pointInSolid(rd, {1, 0.25, 0.75}, 1));
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(rd, {1.5, 0.5, 0.5}, 0));
    EXPECT_TRUE(RenderDrawGeom3DAlgo::pointInSolid(rd, {1.5, 0.5, 0.5, -7}, 1));
    // A point of NaNs is in nothing.
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(rd, {std::nan(""), 0.5, 0.5}, 1));
    // Without valid sheets nothing is inside.
    auto copy = std::make_shared<qndatacarrier::RenderGeom3D>(dynamic_cast<const qndatacarrier::RenderGeom3D&>(rd));
    for (int f = 0; f < copy->getNumberOfSheets(); ++f) copy->sheet(f).setValid(false);
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(*copy, {0.5, 0.5, 0.5}, 0));
    // A solid without boundary sheets, and adjacency entries outside the sheets, skipped.
    copy = std::make_shared<qndatacarrier::RenderGeom3D>(dynamic_cast<const qndatacarrier::RenderGeom3D&>(rd));
    qndatacarrier::Adjacent::List none(2);
    none[1].insert({99, 1});
    none[1].insert({-3, -1});
    copy->setSolidToSheetAdjacent(none);
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(*copy, {0.5, 0.5, 0.5}, 0));
    EXPECT_FALSE(RenderDrawGeom3DAlgo::pointInSolid(*copy, {1.5, 0.5, 0.5}, 1));
    for (int solid : {-1, 2}) {
        SCOPED_TRACE(solid);
        expectKey(expectException([&] { RenderDrawGeom3DAlgo::pointInSolid(rd, {0.5, 0.5, 0.5}, solid); }),
                  "Tavrel_assertion_failure");
    }
    expectKey(expectException([&] { RenderDrawGeom3DAlgo::pointInSolid(rd, {0.5, 0.5}, 0); }),
              "Invalid_function_argument");
}

}  // namespace
