// Hand-built table parts under identity virtual geometries for the tests, fuzz target and
// benchmarks of automatic detail removal: a box with one edge split into collinear pieces, a
// polygon sheet of small turns with a hole of short edges, a thin rectangle, a face with a small
// round hole, a folded sheet of a tapered strip beside a wide face, a chamfered L bracket. Free
// of GoogleTest.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "detail/detailfixtures.h"
#include "dvec.h"
#include "geom3virtual.h"
#include "real/planetables.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace removedetailstest {

using detailtest::DVec2;
using detailtest::DVec3;
using detailtest::Part3Table;

// A virtual geometry over a table part with an identity topology and its edge polygons built.
inline std::shared_ptr<Geom3Virtual> identityOver(const Part3Table& t) {
    detailtest::initKernel();
    auto real = std::make_shared<qntavrel::Tavrel3Part>(t);
    auto g = detailtest::identityGeom(real);
    return g;
}

using planetables::planePolyhedron;

// The box [0, 1.1] x [0, 1] x [0, 1] (scaled by m) whose edge along x at y = z = 0 is split at
// x = 0.2 m and 0.4 m into three collinear edges of lengths 0.2 m, 0.2 m and 0.7 m. Vertices 0 to
// 7 are the corners (bit 0: x, bit 1: y, bit 2: z), 8 and 9 the split points; splitEdges (when
// given) receives the three pieces in order along x and innerVertices 8 and 9.
inline Part3Table splitEdgeBoxTable(double m = 1.0, std::vector<int>* splitEdges = nullptr) {
    std::vector<DVec3> p;
    for (int k = 0; k < 8; ++k) p.emplace_back(k & 1 ? 1.1 * m : 0.0, k & 2 ? m : 0.0, k & 4 ? m : 0.0);
    p.emplace_back(0.2 * m, 0.0, 0.0);
    p.emplace_back(0.4 * m, 0.0, 0.0);
    Part3Table t = planePolyhedron(p, {{DVec3(-1, 0, 0), {0, 2, 6, 4}},
                                       {DVec3(1, 0, 0), {1, 3, 7, 5}},
                                       {DVec3(0, -1, 0), {0, 8, 9, 1, 5, 4}},
                                       {DVec3(0, 1, 0), {2, 3, 7, 6}},
                                       {DVec3(0, 0, -1), {0, 8, 9, 1, 3, 2}},
                                       {DVec3(0, 0, 1), {4, 5, 7, 6}}});
    if (splitEdges) {
        splitEdges->clear();
        const int chain[4] = {0, 8, 9, 1};
        for (int k = 0; k < 3; ++k)
            for (std::size_t e = 0; e < t.edges.size(); ++e) {
                const int a = t.edges[e].start, b = t.edges[e].end;
                if (std::min(a, b) == std::min(chain[k], chain[k + 1]) && std::max(a, b) == std::max(chain[k], chain[k + 1]))
                    splitEdges->push_back(static_cast<int>(e));
            }
    }
    return t;
}

inline std::shared_ptr<Geom3Virtual> splitEdgeBox(double m = 1.0, std::vector<int>* splitEdges = nullptr) {
    return identityOver(splitEdgeBoxTable(m, splitEdges));
}

// The outer boundary of the polygon sheet: a 90-degree corner at the origin between an edge
// along +x and one arriving along -y, and n > 2 vertices between them, each turning left by
// 270 / n degrees, the edges between them of length s; the two edges at the corner have the
// length that closes the polygon.
inline std::vector<DVec2> smallTurnPolygon(int n, double s) {
    const double delta = 1.5 * std::numbers::pi / n;
    double m = 0;
    for (int k = 1; k < n; ++k) m += std::cos(k * delta - 0.75 * std::numbers::pi);
    const double corner = s * m / std::sqrt(2.0);
    std::vector<DVec2> pts = {DVec2(0, 0), DVec2(corner, 0)};
    for (int k = 1; k < n; ++k) pts.push_back(pts.back() + DVec2(s * std::cos(k * delta), s * std::sin(k * delta)));
    return pts;
}

// A planar sheet (a surface object, z = 0) bounded by smallTurnPolygon (n, s) with a hole of
// twelve edges of length h turning 30 degrees each, centred at a quarter of the corner edges'
// length from both of them. The outer loop's edges come first (edge k from point k to k + 1).
inline detailtest::PlanarFace polygonSheet(int n, double s, double h) {
    const std::vector<DVec2> outer = smallTurnPolygon(n, s);
    detailtest::PlanarFaceBuilder b;
    std::vector<detailtest::Segment> loop;
    for (const DVec2& q : outer) loop.push_back({q, {}});
    b.loop(loop);
    const double c = outer[1].x * 0.25, r = h / (2.0 * std::sin(std::numbers::pi / 12));
    std::vector<detailtest::Segment> hole;
    for (int k = 0; k < 12; ++k) {
        const double a = k * std::numbers::pi / 6;
        hole.push_back({DVec2(c + r * std::cos(a), c + r * std::sin(a)), {}});
    }
    b.loop(hole);
    return b.build();
}

// A thin planar rectangle [0, length] x [0, width]: two long sides and two short ends, four
// tangent chains.
inline detailtest::PlanarFace thinRectangle(double length, double width) {
    detailtest::PlanarFaceBuilder b;
    b.loop({{DVec2(0, 0), {}}, {DVec2(length, 0), {}}, {DVec2(length, width), {}}, {DVec2(0, width), {}}});
    return b.build();
}

// The unit square face with a round hole of radius r about (0.5, 0.5): one closed edge with one
// vertex.
inline detailtest::PlanarFace squareWithRoundHole(double r) {
    detailtest::PlanarFaceBuilder b;
    b.loop({{DVec2(0, 0), {}}, {DVec2(1, 0), {}}, {DVec2(1, 1), {}}, {DVec2(0, 1), {}}});
    b.circle(DVec2(0.5, 0.5), r, true);
    return b.build();
}

// The box [0, 1]^3 with one more vertex that touches no edge: vertex 8 at (2, 2, 2).
inline Part3Table boxWithIsolatedVertexTable() {
    Part3Table t = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1), 3);
    Part3Table::Vertex v;
    v.point = DVec3(2, 2, 2);
    t.vertices.push_back(v);
    return t;
}

// The box [0, 1]^3 with a free straight edge (no face) from (2, 0, 0) to (3, 0, 0) between two
// new vertices.
inline Part3Table boxWithFreeEdgeTable() {
    Part3Table t = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1), 3);
    const int a = static_cast<int>(t.vertices.size());
    Part3Table::Vertex v;
    v.point = DVec3(2, 0, 0);
    t.vertices.push_back(v);
    v.point = DVec3(3, 0, 0);
    t.vertices.push_back(v);
    Part3Table::Edge e;
    e.start = a;
    e.end = a + 1;
    e.curve = std::make_shared<qntavrel::TavrelLine3>(DVec3(2, 0, 0), DVec3(1, 0, 0), 0.0, 1.0);
    e.t0 = 0;
    e.t1 = 1;
    t.edges.push_back(e);
    return t;
}

// A surface object of two planar faces meeting at the fold edge 0 from (0, 0, 0) to (10, 0, 0)
// at the angle fold (radians) between their normals. Face 0 is the tapered strip in the plane
// turned about the x axis by fold: 0.05 wide at x = 0 and 0.5 wide at x = 10 (strip
// coordinates (x, v), v across), its free side (edge 2, from (10, 0.5) to (0, 0.05)) diverging
// from the fold by 0.045 rad; its ends are edges 1 (x = 10) and 3 (x = 0). Face 1 is the
// square [0, 10] x [-10, 0] of z = 0 (edges 4 bottom, 5 right, 0 the fold, 6 left). A band of
// the strip narrower than w ends inside the strip, where its sides run on nearly parallel.
// With splitFreeSide, vertex 6 at strip coordinates (5, 0.275) splits the free side into edge
// 2 (from (10, 0.5)) and edge 7 (on to (0, 0.05)).
inline Part3Table foldedSheetTable(double fold, bool splitFreeSide = false) {
    const double c = std::cos(fold), s = std::sin(fold);
    const DVec3 across(0, c, s);
    std::vector<DVec3> p{DVec3(0, 0, 0),   DVec3(10, 0, 0), DVec3(10, -10, 0),
                         DVec3(0, -10, 0), DVec3(10, 0, 0) + across * 0.5, across * 0.05};
    if (splitFreeSide) p.push_back(DVec3(5, 0, 0) + across * 0.275);
    Part3Table t;
    t.type = 2;
    for (const DVec3& q : p) {
        Part3Table::Vertex v;
        v.point = q;
        t.vertices.push_back(v);
    }
    std::vector<std::pair<int, int>> ends{{0, 1}, {1, 4}, {4, 5}, {5, 0}, {3, 2}, {2, 1}, {0, 3}};
    if (splitFreeSide) {
        ends[2] = {4, 6};
        ends.emplace_back(6, 5);
    }
    for (const auto& [a, b] : ends) {
        const DVec3 d = p[static_cast<std::size_t>(b)] - p[static_cast<std::size_t>(a)];
        const double len = d.norm();
        Part3Table::Edge e;
        e.start = a;
        e.end = b;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(p[static_cast<std::size_t>(a)], d * (1.0 / len), 0.0, len);
        e.t0 = 0;
        e.t1 = len;
        t.edges.push_back(e);
    }
    Part3Table::Face strip;
    strip.surface =
        std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), across, 0.0, 10.0, 0.0, 0.5);
    strip.parBox = {0.0, 10.0, 0.0, 0.5};
    strip.edges = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    strip.vertexParams = {{0, 0.0, 0.0}, {1, 10.0, 0.0}, {4, 10.0, 0.5}, {5, 0.0, 0.05}};
    if (splitFreeSide) {
        strip.edges.insert(strip.edges.begin() + 3, {7, 1});
        strip.vertexParams.push_back({6, 5.0, 0.275});
    }
    t.faces.push_back(strip);
    Part3Table::Face wide;
    wide.surface =
        std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0.0, 10.0, -10.0, 0.0);
    wide.parBox = {0.0, 10.0, -10.0, 0.0};
    wide.edges = {{4, 1}, {5, 1}, {0, -1}, {6, 1}};
    wide.vertexParams = {{0, 0.0, 0.0}, {1, 10.0, 0.0}, {2, 10.0, -10.0}, {3, 0.0, -10.0}};
    t.faces.push_back(wide);
    return t;
}

// An L bracket of planes: the profile (0, 0), (10, 0), (10, 1), (1, 1), (1, 8), (0, 8) of the
// (y, z) plane extruded 4 along x, its outer arm edge at (10, 1) chamfered by 0.03 (a sliver
// 0.042 wide whose ends are short edges) and its inner edge at (1, 1) by 0.05 (a strip 0.071
// wide). 16 vertices, 24 edges, 10 faces.
inline Part3Table bracketLikeTable() {
    return detailtest::prismAlongX(
        {{0, 0}, {10, 0}, {10, 0.97}, {9.97, 1}, {1.05, 1}, {1, 1.05}, {1, 8}, {0, 8}}, 4.0);
}

} // namespace removedetailstest
