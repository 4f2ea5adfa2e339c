// Input tables of the modelling tests (extrusion, revolution, cross sections, deletion): each
// fixture a function of its own returning a checked-format Part3Table.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace modelling {

using qntavrel::Part3Table;
using qnvec::DVec3;

namespace detail {

inline Part3Table::Vertex vertexAt(const DVec3& p) {
    Part3Table::Vertex v;
    v.point = p;
    return v;
}

// The straight edge from vertex a to vertex b, parametrized by length.
inline Part3Table::Edge segment(const Part3Table& t, int a, int b) {
    const DVec3 p = t.vertices[static_cast<std::size_t>(a)].point, q = t.vertices[static_cast<std::size_t>(b)].point;
    const double len = (q - p).norm();
    Part3Table::Edge e;
    e.start = a;
    e.end = b;
    e.curve = std::make_shared<qntavrel::TavrelLine3>(p, (q - p) * (1.0 / len), 0.0, len);
    e.t0 = 0.0;
    e.t1 = len;
    return e;
}

// A planar surface object (type 2, labels 0) of one face on the plane through origin with
// directions du and dv (sense +1, normal du x dv) over box, whose boundary is given as
// (edge, value) pairs; the vertex parameters are the vertices' coordinates in (du, dv).
inline void planarFace(Part3Table& t, const DVec3& origin, const DVec3& du, const DVec3& dv,
                       const std::array<double, 4>& box, std::vector<std::pair<int, int>> edges) {
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, du, dv, box[0], box[1], box[2], box[3]);
    f.parBox = box;
    f.edges = std::move(edges);
    for (std::size_t v = 0; v < t.vertices.size(); ++v) {
        const DVec3 d = t.vertices[v].point - origin;
        f.vertexParams.push_back({static_cast<int>(v), qnvec::dot(d, du), qnvec::dot(d, dv)});
    }
    t.type = 2;
    t.faces.push_back(std::move(f));
}

}  // namespace detail

// The square [0, 3] x [0, 3] in z = 0 with the square hole [1, 2] x [1, 2] (area 8): vertices
// 0..3 the outer corners and 4..7 the inner ones counter-clockwise from the lowest, edges 0..3
// and 4..7 from corner k to k + 1; normal +z.
inline Part3Table planarFaceWithHole() {
    Part3Table t;
    const double outer[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, inner[4][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    for (const auto& c : outer) t.vertices.push_back(detail::vertexAt(DVec3(c[0], c[1], 0)));
    for (const auto& c : inner) t.vertices.push_back(detail::vertexAt(DVec3(c[0], c[1], 0)));
    std::vector<std::pair<int, int>> boundary;
    for (int ring = 0; ring < 2; ++ring)
        for (int k = 0; k < 4; ++k) {
            t.edges.push_back(detail::segment(t, 4 * ring + k, 4 * ring + (k + 1) % 4));
            // Counter-clockwise around the outside, the hole's edges run against its boundary.
            boundary.emplace_back(4 * ring + k, ring == 0 ? 1 : -1);
        }
    detail::planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), {0, 3, 0, 3}, boundary);
    return t;
}

// The rectangle [1, 2] x [0, 1] of the xz-plane (x from 1 to 2, z from 0 to 1, y = 0): vertices
// (1, 0, 0), (2, 0, 0), (2, 0, 1), (1, 0, 1), edge k from vertex k to k + 1; normal -y.
inline Part3Table rectangleInXzPlane() {
    Part3Table t;
    const double corner[4][2] = {{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    for (const auto& c : corner) t.vertices.push_back(detail::vertexAt(DVec3(c[0], 0, c[1])));
    for (int k = 0; k < 4; ++k) t.edges.push_back(detail::segment(t, k, (k + 1) % 4));
    detail::planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), {1, 2, 0, 1}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    return t;
}

// The half disc x >= 0 of radius r about the origin in the xz-plane: vertex 0 at (0, 0, -r),
// vertex 1 at (0, 0, r), edge 0 the half circle from 0 through (r, 0, 0) to 1, edge 1 the
// diameter on the z axis from 1 back to 0; normal -y.
inline Part3Table halfDiscInXzPlane(double r = 1.0) {
    Part3Table t;
    t.vertices = {detail::vertexAt(DVec3(0, 0, -r)), detail::vertexAt(DVec3(0, 0, r))};
    Part3Table::Edge arc;
    arc.start = 0;
    arc.end = 1;
    arc.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(0, 0, -1), DVec3(1, 0, 0), r, 0.0, M_PI);
    arc.t0 = 0.0;
    arc.t1 = M_PI;
    t.edges.push_back(arc);
    t.edges.push_back(detail::segment(t, 1, 0));
    detail::planarFace(t, DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 0, 1), {0, r, -r, r}, {{0, 1}, {1, 1}});
    return t;
}

// The disc of radius r about centre in the plane of the orthonormal e1 and e2 (normal e1 x e2):
// vertices at centre + r e1 (0) and centre - r e1 (1), edges 0 and 1 the half circles from 0 to 1
// and back on one circle.
inline Part3Table planarDisc(const DVec3& centre, const DVec3& e1, const DVec3& e2, double r) {
    Part3Table t;
    t.vertices = {detail::vertexAt(centre + e1 * r), detail::vertexAt(centre - e1 * r)};
    auto circle = std::make_shared<qntavrel::TavrelCircle3>(centre, e1, e2, r);
    for (int k = 0; k < 2; ++k) {
        Part3Table::Edge e;
        e.start = k;
        e.end = 1 - k;
        e.curve = circle;
        e.t0 = k * M_PI;
        e.t1 = (k + 1) * M_PI;
        t.edges.push_back(e);
    }
    detail::planarFace(t, centre, e1, e2, {-r, r, -r, r}, {{0, 1}, {1, 1}});
    return t;
}

// Two unit blocks sharing the face x = 1: [0, 1]^3 is domain 1, [1, 2] x [0, 1]^2 domain 2
// (12 vertices, 20 edges, 11 faces); face 1, the shared one, has normal +x, up 2 and down 1.
// The second block's vertices, edges and face at x = 1 become the first block's.
inline Part3Table twoBlocksSharingFace() {
    Part3Table t = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1));
    const Part3Table b = qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1));
    std::vector<int> vertexOf, edgeOf;
    for (const auto& v : b.vertices) {
        int found = -1;
        for (std::size_t i = 0; i < t.vertices.size(); ++i)
            if ((t.vertices[i].point - v.point).norm() == 0.0) found = static_cast<int>(i);
        if (found < 0) {
            found = static_cast<int>(t.vertices.size());
            t.vertices.push_back(v);
        }
        vertexOf.push_back(found);
    }
    for (auto e : b.edges) {
        e.start = vertexOf[static_cast<std::size_t>(e.start)];
        e.end = vertexOf[static_cast<std::size_t>(e.end)];
        int found = -1;
        for (std::size_t i = 0; i < t.edges.size(); ++i)
            if (t.edges[i].start == e.start && t.edges[i].end == e.end) found = static_cast<int>(i);
        if (found < 0) {
            found = static_cast<int>(t.edges.size());
            t.edges.push_back(e);
        }
        edgeOf.push_back(found);
    }
    // Face 0 of the second block is its face at x = 1.
    for (std::size_t k = 1; k < b.faces.size(); ++k) {
        Part3Table::Face f = b.faces[k];
        for (auto& [e, value] : f.edges) e = edgeOf[static_cast<std::size_t>(e)];
        for (auto& p : f.vertexParams) p.vertex = vertexOf[static_cast<std::size_t>(p.vertex)];
        f.down = 2;
        t.faces.push_back(std::move(f));
    }
    t.faces[1].up = 2;
    t.numDomains = 2;
    return t;
}

// The unit disc in z = 0 (normal +z) bounded by one closed circular edge that starts and ends
// at its only vertex (1, 0, 0); a surface object.
inline Part3Table discWithClosedEdge() {
    Part3Table t;
    t.type = 2;
    t.vertices = {detail::vertexAt(DVec3(1, 0, 0))};
    Part3Table::Edge e;
    e.start = e.end = 0;
    e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0);
    e.t0 = 0;
    e.t1 = 2 * M_PI;
    t.edges = {e};
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -1, 1, -1, 1);
    f.parBox = {-1, 1, -1, 1};
    f.edges = {{0, 1}};
    f.vertexParams = {{0, 1, 0}};
    t.faces = {f};
    return t;
}

}  // namespace modelling
