// Render data for the tests of the render-data algorithms: a hand-built 1-D carrier of three
// curves (one not valid), a hand-built 2-D square with a square hole, and the kernel's level-0
// renders of four solids (the unit cube, two cubes sharing a face, a sphere, a block with a
// through hole), each with the welded CGAL mesh of every solid's boundary.
#pragma once

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "real/parttables.h"
#include "render/rendertables.h"
#include "renderdrawgeom.h"
#include "virtual/virtualfixtures.h"

namespace algofixture {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point3 = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point3>;
using qndatacarrier::Adjacent;

// One adjacency row from (entity, orientation) pairs, kept in the order given.
inline Adjacent::List::value_type adjacentRow(std::initializer_list<std::pair<int, int>> entries) {
    Adjacent::List::value_type row;
    for (const auto& e : entries) row.insert(e);
    return row;
}

// The 1-D carrier. Points x = 0, 2, 5, 6 (points 0 .. 3); box [0, 6].
//   curve 0: point 0 -> point 1, vertices 0, 1, 2, valid, box [0, 2];
//   curve 1: point 2 -> point 1, vertices 5, 3.5, 2, valid, box [2, 5]; its curve-to-point row
//            lists the end first: (1, -1), (2, 1);
//   curve 2: point 2 -> point 3, vertices 5, 5.5, 6, box [5, 6], NOT valid.
// Valid lengths: 2 and 3; all curves together 5 (the invalid one measures 0).
inline std::shared_ptr<qndatacarrier::RenderGeom1D> threeCurves1D() {
    auto rd = std::make_shared<qndatacarrier::RenderGeom1D>();
    rd->allocate(3, 4);
    const float x[] = {0.0f, 2.0f, 5.0f, 6.0f};
    for (int i = 0; i < 4; ++i) rd->point(i).x = x[i];
    const std::vector<std::vector<float>> vertices = {{0.0f, 1.0f, 2.0f}, {5.0f, 3.5f, 2.0f}, {5.0f, 5.5f, 6.0f}};
    const std::pair<float, float> boxes[] = {{0.0f, 2.0f}, {2.0f, 5.0f}, {5.0f, 6.0f}};
    for (int c = 0; c < 3; ++c) {
        auto& curve = rd->curve(c);
        for (const float v : vertices[static_cast<std::size_t>(c)]) curve.appendVertex(v);
        curve.setBoundingBox(qndatacarrier::BoundingBox1D(boxes[c].first, boxes[c].second));
        curve.setValid(c != 2);
    }
    rd->setCurveToPointAdjacent({adjacentRow({{0, 1}, {1, -1}}), adjacentRow({{1, -1}, {2, 1}}),
                                 adjacentRow({{2, 1}, {3, -1}})});
    rd->setBoundingBox1D(qndatacarrier::BoundingBox1D(0.0f, 6.0f));
    return rd;
}

// The 2-D carrier: the square [0, 4] x [0, 4] with the hole [1, 3] x [1, 3], one face (face 0)
// of area 12 whose boundary is 24 long. Box [0, 4] x [0, 4].
// Points: 0 (0, 0), 1 (4, 0), 2 (4, 4), 3 (0, 4), 4 (1, 1), 5 (3, 1), 6 (3, 3), 7 (1, 3).
// Curves (start -> end; up and down are the faces left and right of the running direction):
//   0: 0 -> 1 with the interior vertex (2, 0)   up 0, down -1
//   1: 1 -> 2   up 0, down -1         4: 4 -> 7   up 0, down -1
//   2: 2 -> 3   up 0, down -1         5: 6 -> 7   up -1, down 0 (runs against the others)
//   3: 3 -> 0   up 0, down -1         6: 6 -> 5   up 0, down -1
//                                     7: 5 -> 4   up 0, down -1
// Curve 2's curve-to-point row lists the end first. Face-to-curve: curves 0 .. 7 with
// orientation 1, curve 5 with -1; face-to-point: points 0 .. 7.
// Face vertices (not in point order): 0 (2, 0) on curve 0's interior vertex, 1 (4, 0), 2 (4, 4),
// 3 (0, 4), 4 (0, 0), 5 (1, 1), 6 (3, 1), 7 (3, 3), 8 (1, 3), and 9 (0.5, 2) inside the face,
// where no point or curve vertex lies. Eleven counter-clockwise triangles.
inline std::shared_ptr<qndatacarrier::RenderGeom2D> squareWithHole2D() {
    auto rd = std::make_shared<qndatacarrier::RenderGeom2D>();
    rd->allocate(1, 8, 8);
    const float points[8][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
    for (int i = 0; i < 8; ++i) rd->point(i) = {points[i][0], points[i][1]};
    struct CurveRow {
        int start, end, up, down;
    };
    const CurveRow curves[8] = {{0, 1, 0, -1}, {1, 2, 0, -1}, {2, 3, 0, -1}, {3, 0, 0, -1},
                                {4, 7, 0, -1}, {6, 7, -1, 0}, {6, 5, 0, -1}, {5, 4, 0, -1}};
    Adjacent::List curveToPoint;
    for (int c = 0; c < 8; ++c) {
        const CurveRow& row = curves[c];
        auto& curve = rd->curve(c);
        const float* a = points[row.start];
        const float* b = points[row.end];
        curve.appendVertex(a[0], a[1]);
        if (c == 0) curve.appendVertex(2.0f, 0.0f);
        curve.appendVertex(b[0], b[1]);
        curve.setBoundingBox(qndatacarrier::BoundingBox2D(std::min(a[0], b[0]), std::max(a[0], b[0]),
                                                          std::min(a[1], b[1]), std::max(a[1], b[1])));
        curve.setUpFace(row.up);
        curve.setDownFace(row.down);
        curve.setValid(true);
        curveToPoint.push_back(c == 2 ? adjacentRow({{row.end, -1}, {row.start, 1}})
                                      : adjacentRow({{row.start, 1}, {row.end, -1}}));
    }
    rd->setCurveToPointAdjacent(curveToPoint);
    Adjacent::List faceToCurve(1), faceToPoint(1);
    for (int c = 0; c < 8; ++c) faceToCurve[0].insert({c, c == 5 ? -1 : 1});
    for (int p = 0; p < 8; ++p) faceToPoint[0].insert({p, 1});
    rd->setFaceToCurveAdjacent(faceToCurve);
    rd->setFaceToPointAdjacent(faceToPoint);

    const float vertices[10][2] = {{2, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {3, 1}, {3, 3}, {1, 3}, {0.5f, 2}};
    const int triangles[11][3] = {{4, 0, 5}, {0, 6, 5}, {0, 1, 6},                // bottom strip
                                  {1, 2, 7}, {1, 7, 6},                           // right strip
                                  {2, 3, 8}, {2, 8, 7},                           // top strip
                                  {4, 5, 9}, {5, 8, 9}, {8, 3, 9}, {3, 4, 9}};    // left strip
    auto& face = rd->face(0);
    face.allocate(10, 11);
    for (int k = 0; k < 10; ++k) face.setVertex(k, vertices[k][0], vertices[k][1]);
    for (int t = 0; t < 11; ++t) face.setTriangle(t, triangles[t][0], triangles[t][1], triangles[t][2]);
    face.setBoundingBox(qndatacarrier::BoundingBox2D(0.0f, 4.0f, 0.0f, 4.0f));
    face.setValid(true);
    rd->setBoundingBox2D(qndatacarrier::BoundingBox2D(0.0f, 4.0f, 0.0f, 4.0f));
    return rd;
}

// The boundary of render solid s as one closed, outward mesh: the valid sheets with s on
// exactly one side, welded by their global vertex numbers at the sheets' float positions; a
// sheet whose up side is s is turned over (a sheet's triangles face its up side). A number seen
// at two positions or a triangle CGAL cannot add is a test failure.
inline SurfaceMesh weldSolid(const qndatacarrier::RenderDrawGeom3D& rd, int s) {
    SurfaceMesh mesh;
    std::map<int, SurfaceMesh::Vertex_index> vertex;
    for (int f = 0; f < rd.getNumberOfSheets(); ++f) {
        const auto& sheet = rd.getSheet(f);
        const bool up = sheet.getUpSolid() == s, down = sheet.getDownSolid() == s;
        if (!sheet.isValid() || up == down) continue;
        const auto& numbers = rd.sheetVertexNumbers.at(static_cast<std::size_t>(f));
        for (int k = 0; k < sheet.getNumberOfVertices(); ++k) {
            const auto& v = sheet.getVertex(k);
            const Point3 p(v.x, v.y, v.z);
            const auto [it, added] = vertex.emplace(numbers.at(static_cast<std::size_t>(k)), SurfaceMesh::Vertex_index());
            if (added)
                it->second = mesh.add_vertex(p);
            else
                EXPECT_EQ(mesh.point(it->second), p) << "vertex number " << it->first << " at two positions";
        }
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
            const int* c = sheet.getTriangleArray() + 3 * t;
            const auto at = [&](int k) { return vertex.at(numbers.at(static_cast<std::size_t>(c[k]))); };
            const auto face = up ? mesh.add_face(at(0), at(2), at(1)) : mesh.add_face(at(0), at(1), at(2));
            EXPECT_NE(face, SurfaceMesh::null_face()) << "sheet " << f << " triangle " << t;
        }
    }
    return mesh;
}

// A level-0 render of a kernel part with the welded boundary of each render solid and the
// closed forms of the union of its solids.
struct Solid3DCase {
    std::string name;
    std::shared_ptr<qntavrel::Tavrel3Part> part;
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    // One per render solid (render solid j is domain j + 1): closed and facing outward.
    std::vector<SurfaceMesh> solids;
    double volume = 0.0;  // of the union of all solids, closed form
    double area = 0.0;    // of the union's boundary, closed form
    double chord = 0.0;   // the render's chord error bound in model units
};

inline Solid3DCase renderedSolid(std::string name, const std::shared_ptr<qntavrel::Tavrel3Part>& part, double volume,
                                 double area) {
    Solid3DCase c;
    c.name = std::move(name);
    c.part = part;
    part->generateRenderDrawGeom(c.rd, false, {}, 0);
    for (int s = 0; s < c.rd->getNumberOfSolids(); ++s) c.solids.push_back(weldSolid(*c.rd, s));
    c.volume = volume;
    c.area = area;
    c.chord = qntavrel::Tavrel3Part::c_renderDeflection0 * part->getGScale(GeomMesh::BOX0);
    return c;
}

// makeBlock's unit cube [0, 1]^3: one solid, six sheets, twelve curves, eight points.
inline Solid3DCase unitCube() { return renderedSolid("unit cube", parttest::part(parttest::cube()), 1.0, 6.0); }

// Two unit cubes [0, 1]^3 and [1, 2] x [0, 1]^2 sharing the face x = 1 (sheet 1: up solid 1,
// down solid 0): two solids, eleven sheets.
inline Solid3DCase twoCubes() { return renderedSolid("two cubes", virtualtest::twoBoxes(), 2.0, 10.0); }

// The unit sphere about (2, 0, 0).
inline Solid3DCase sphere() {
    return renderedSolid("sphere", parttest::part(qntavrel::makeSphere(qnvec::DVec3(2, 0, 0), 1.0)),
                         4.0 * std::numbers::pi / 3.0, 4.0 * std::numbers::pi);
}

// The block [0, 4] x [0, 4] x [0, 2] with a hole of radius 1 through it about x = y = 2.
inline Solid3DCase holedBlock() {
    return renderedSolid("holed block", parttest::part(rendertest::blockWithHole()), 32.0 - 2.0 * std::numbers::pi,
                         64.0 + 2.0 * std::numbers::pi);
}

inline std::vector<Solid3DCase> solidCases() { return {unitCube(), twoCubes(), sphere(), holedBlock()}; }

}  // namespace algofixture
