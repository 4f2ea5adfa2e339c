// Table parts with many coplanar and collinear pieces for the tests, benchmarks and fuzz
// targets of virtual geometries: the block whose sides are grids of unit squares, and the unit
// square whose sides are chains of collinear edges. Free of any test framework.
#pragma once

#include <array>
#include <map>
#include <memory>

#include "real/cubegrid.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace virtualtest {

// The block [0, k]^3 (one domain) whose six sides are each a k x k grid of unit squares, one
// shared plane per side and one shared line per grid line: 6k^2 faces, 12k^2 edges and
// 6k^2 + 2 vertices. The entities are those of the k^3 cube grid (cubegrid.h) that lie on its
// boundary, renumbered in the grid's order; every face's normal points along its axis, so the
// faces of the sides at 0 have the domain above them and those at k below.
inline qntavrel::Part3Table gridBoxTable(int k) {
    const cubegrid::Grid g{k};
    const qntavrel::Part3Table grid = cubegrid::makeTable(k);
    qntavrel::Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    auto onSide = [k](int c) { return c == 0 || c == k; };
    std::map<int, int> vertexOf, edgeOf;
    for (int kk = 0; kk <= k; ++kk)
        for (int j = 0; j <= k; ++j)
            for (int i = 0; i <= k; ++i) {
                if (!onSide(i) && !onSide(j) && !onSide(kk)) continue;
                const int v = g.vertex(i, j, kk);
                vertexOf[v] = static_cast<int>(t.vertices.size());
                t.vertices.push_back(grid.vertices[static_cast<std::size_t>(v)]);
            }
    for (int e = 0; e < g.numEdg(); ++e) {
        const auto& edge = grid.edges[static_cast<std::size_t>(e)];
        const auto& a = grid.vertices[static_cast<std::size_t>(edge.start)].point;
        const auto& b = grid.vertices[static_cast<std::size_t>(edge.end)].point;
        // An edge lies on the boundary when a coordinate that it keeps is 0 or k.
        const bool boundary = (a.x == b.x && onSide(static_cast<int>(a.x))) ||
                              (a.y == b.y && onSide(static_cast<int>(a.y))) ||
                              (a.z == b.z && onSide(static_cast<int>(a.z)));
        if (!boundary) continue;
        edgeOf[e] = static_cast<int>(t.edges.size());
        auto copy = edge;
        copy.start = vertexOf.at(edge.start);
        copy.end = vertexOf.at(edge.end);
        t.edges.push_back(copy);
    }
    for (int a = 0; a < 3; ++a)
        for (int c : {0, k})
            for (int w = 0; w < k; ++w)
                for (int u = 0; u < k; ++u) {
                    auto f = grid.faces[static_cast<std::size_t>(g.face(a, c, u, w))];
                    f.up = c == 0 ? 1 : 0;
                    f.down = c == 0 ? 0 : 1;
                    for (auto& [edge, sense] : f.edges) edge = edgeOf.at(edge);
                    for (auto& p : f.vertexParams) p.vertex = vertexOf.at(p.vertex);
                    t.faces.push_back(f);
                }
    return t;
}

inline std::shared_ptr<qntavrel::Tavrel3Part> gridBox(int k) {
    return std::make_shared<qntavrel::Tavrel3Part>(gridBoxTable(k));
}

// The faces of gridBox(k) on the side of axis a (0 x, 1 y, 2 z) at coordinate 0 (high false) or
// k (high true), in the order u fastest.
inline std::vector<int> gridBoxSide(int k, int a, bool high) {
    std::vector<int> out;
    const int first = (2 * a + (high ? 1 : 0)) * k * k;
    for (int i = 0; i < k * k; ++i) out.push_back(first + i);
    return out;
}

// The unit square [0, 1]^2 in z = 0 as a surface object (type 2) of one face whose four sides
// are each n collinear edges on one shared line, counter-clockwise from the origin: 4n
// vertices (vertex i at the start of edge i; the corners are the vertices 0, n, 2n, 3n) and 4n
// edges.
inline qntavrel::Part3Table splitSquareTable(int n) {
    using qnvec::DVec3;
    qntavrel::Part3Table t;
    t.type = 2;
    const std::array<DVec3, 4> corner{DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(1, 1, 0), DVec3(0, 1, 0)};
    qntavrel::Part3Table::Face face;
    face.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0, 1, 0, 1);
    face.parBox = {0.0, 1.0, 0.0, 1.0};
    for (int s = 0; s < 4; ++s) {
        const DVec3 from = corner[static_cast<std::size_t>(s)], to = corner[static_cast<std::size_t>((s + 1) % 4)];
        const DVec3 dir = to - from;
        auto line = std::make_shared<qntavrel::TavrelLine3>(from, dir, 0.0, 1.0);
        for (int i = 0; i < n; ++i) {
            const double t0 = double(i) / n;
            qntavrel::Part3Table::Vertex v;
            v.point = from + dir * t0;
            t.vertices.push_back(v);
            const int index = s * n + i;
            face.vertexParams.push_back({index, v.point.x, v.point.y});
            qntavrel::Part3Table::Edge e;
            e.start = index;
            e.end = (index + 1) % (4 * n);
            e.curve = line;
            e.t0 = t0;
            e.t1 = double(i + 1) / n;
            t.edges.push_back(e);
            face.edges.push_back({index, 1});
        }
    }
    t.faces.push_back(face);
    return t;
}

inline std::shared_ptr<qntavrel::Tavrel3Part> splitSquare(int n) {
    return std::make_shared<qntavrel::Tavrel3Part>(splitSquareTable(n));
}

} // namespace virtualtest
