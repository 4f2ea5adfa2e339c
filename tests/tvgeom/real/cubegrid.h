// The n x n x n grid of unit cubes as one table part of n^3 domains sharing their faces, with
// the numbering of its entities; used by tests, fuzz targets and benchmarks alike.
#pragma once

#include <array>
#include <memory>

#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace cubegrid {

using qntavrel::Part3Table;
using qnvec::DVec3;

// Numbering of the grid of n cubes per side. Vertex (i, j, k) sits at (i, j, k). The edge of
// axis a from grid point p runs from p to p + e_a; the face of axis a at plane c (coordinate
// a = c) covers [u, u + 1] x [w, w + 1] in the next two axes b = a + 1 and d = a + 2 (mod 3),
// its normal +e_a, up the cube on its + side and down the cube on its - side (0 outside).
// Cube (i, j, k) is domain 1 + i + n (j + n k). Every grid line is one shared line, every
// grid plane one shared plane.
struct Grid {
    int n;

    int vertex(int i, int j, int k) const { return (k * (n + 1) + j) * (n + 1) + i; }
    int vertex(const std::array<int, 3>& p) const { return vertex(p[0], p[1], p[2]); }
    int domain(int i, int j, int k) const { return 1 + i + n * (j + n * k); }
    int edge(int a, const std::array<int, 3>& p) const {
        const int b = (a + 1) % 3, d = (a + 2) % 3;
        return a * n * (n + 1) * (n + 1) + (p[d] * (n + 1) + p[b]) * n + p[a];
    }
    int face(int a, int c, int u, int w) const { return a * (n + 1) * n * n + (c * n + w) * n + u; }
    int numVtx() const { return (n + 1) * (n + 1) * (n + 1); }
    int numEdg() const { return 3 * n * (n + 1) * (n + 1); }
    int numFac() const { return 3 * (n + 1) * n * n; }
    int numDom() const { return n * n * n; }
};

inline DVec3 unit(int a) { return DVec3(a == 0, a == 1, a == 2); }

// The table of the grid (type 3).
inline Part3Table makeTable(int n) {
    const Grid g{n};
    Part3Table t;
    t.type = 3;
    t.numDomains = g.numDom();
    t.vertices.resize(static_cast<std::size_t>(g.numVtx()));
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) t.vertices[static_cast<std::size_t>(g.vertex(i, j, k))].point = DVec3(i, j, k);
    t.edges.resize(static_cast<std::size_t>(g.numEdg()));
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, d = (a + 2) % 3;
        for (int w = 0; w <= n; ++w)
            for (int u = 0; u <= n; ++u) {
                std::array<int, 3> p{};
                p[static_cast<std::size_t>(b)] = u;
                p[static_cast<std::size_t>(d)] = w;
                auto line = std::make_shared<qntavrel::TavrelLine3>(DVec3(p[0], p[1], p[2]), unit(a), 0.0, n);
                for (int s = 0; s < n; ++s) {
                    std::array<int, 3> q = p;
                    q[static_cast<std::size_t>(a)] = s;
                    Part3Table::Edge& e = t.edges[static_cast<std::size_t>(g.edge(a, q))];
                    e.start = g.vertex(q);
                    ++q[static_cast<std::size_t>(a)];
                    e.end = g.vertex(q);
                    e.curve = line;
                    e.t0 = s;
                    e.t1 = s + 1;
                }
            }
    }
    t.faces.resize(static_cast<std::size_t>(g.numFac()));
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, d = (a + 2) % 3;
        for (int c = 0; c <= n; ++c) {
            DVec3 origin;
            (a == 0 ? origin.x : a == 1 ? origin.y : origin.z) = c;
            auto plane = std::make_shared<qntavrel::TavrelPlane>(origin, unit(b), unit(d), 0, n, 0, n);
            for (int w = 0; w < n; ++w)
                for (int u = 0; u < n; ++u) {
                    Part3Table::Face& f = t.faces[static_cast<std::size_t>(g.face(a, c, u, w))];
                    f.surface = plane;
                    f.parBox = {double(u), double(u + 1), double(w), double(w + 1)};
                    std::array<int, 3> cube{};
                    cube[static_cast<std::size_t>(b)] = u;
                    cube[static_cast<std::size_t>(d)] = w;
                    cube[static_cast<std::size_t>(a)] = c;
                    f.up = c < n ? g.domain(cube[0], cube[1], cube[2]) : 0;
                    cube[static_cast<std::size_t>(a)] = c - 1;
                    f.down = c > 0 ? g.domain(cube[0], cube[1], cube[2]) : 0;
                    // Counter-clockwise about +e_a: along +b, +d, -b, -d.
                    const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    for (int q = 0; q < 4; ++q) {
                        std::array<int, 3> p{};
                        p[static_cast<std::size_t>(a)] = c;
                        p[static_cast<std::size_t>(b)] = u + corner[q][0];
                        p[static_cast<std::size_t>(d)] = w + corner[q][1];
                        f.vertexParams.push_back({g.vertex(p), double(p[static_cast<std::size_t>(b)]),
                                                  double(p[static_cast<std::size_t>(d)])});
                    }
                    std::array<int, 3> p{};
                    p[static_cast<std::size_t>(a)] = c;
                    p[static_cast<std::size_t>(b)] = u;
                    p[static_cast<std::size_t>(d)] = w;
                    std::array<int, 3> pb = p, pd = p;
                    ++pb[static_cast<std::size_t>(b)];
                    ++pd[static_cast<std::size_t>(d)];
                    f.edges = {{g.edge(b, p), 1}, {g.edge(d, pb), 1}, {g.edge(b, pd), -1}, {g.edge(d, p), -1}};
                }
        }
    }
    return t;
}

// The grid as a kernel part (the kernel must be initialised).
inline std::shared_ptr<qntavrel::Tavrel3Part> makePart(int n) { return std::make_shared<qntavrel::Tavrel3Part>(makeTable(n)); }

}  // namespace cubegrid
