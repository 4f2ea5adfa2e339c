// Polyhedral table parts for the tests of composite faces and domains: two boxes whose top
// faces meet at a chosen angle, and a box with a face floating inside it.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "real/parttables.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace virtualtest {

// A planar face of a polyhedron: its corners counter-clockwise about the normal, the label on
// the side the normal points into (up) and on the other (down).
struct PlanarFace {
    std::vector<int> loop;
    int up = 0;
    int down = 1;
};

// The table of a part bounded by planar faces between the given points; every side of a loop
// becomes a straight edge (one per pair of points, in order of first use), faces keep their
// order.
inline qntavrel::Part3Table planarTable(const std::vector<qnvec::DVec3>& points, const std::vector<PlanarFace>& faces,
                                        int numDomains, int type = 3) {
    using qnvec::DVec3;
    qntavrel::Part3Table t;
    t.type = type;
    t.numDomains = numDomains;
    for (const DVec3& p : points) {
        qntavrel::Part3Table::Vertex v;
        v.point = p;
        t.vertices.push_back(v);
    }
    std::map<std::pair<int, int>, int> edgeOf;
    auto edge = [&](int a, int b) {
        const auto key = std::make_pair(std::min(a, b), std::max(a, b));
        const auto it = edgeOf.find(key);
        if (it != edgeOf.end()) return it->second;
        const DVec3 from = points[static_cast<std::size_t>(a)], dir = points[static_cast<std::size_t>(b)] - from;
        qntavrel::Part3Table::Edge e;
        e.start = a;
        e.end = b;
        e.t0 = 0.0;
        e.t1 = dir.norm();
        e.curve = std::make_shared<qntavrel::TavrelLine3>(from, dir * (1.0 / e.t1), 0.0, e.t1);
        t.edges.push_back(e);
        return edgeOf[key] = static_cast<int>(t.edges.size()) - 1;
    };
    for (const PlanarFace& pf : faces) {
        const std::size_t n = pf.loop.size();
        DVec3 normal(0, 0, 0);  // Newell's normal of the loop
        for (std::size_t k = 0; k < n; ++k) {
            const DVec3& p = points[static_cast<std::size_t>(pf.loop[k])];
            const DVec3& q = points[static_cast<std::size_t>(pf.loop[(k + 1) % n])];
            normal = normal + cross(p, q);
        }
        normal = normal * (1.0 / normal.norm());
        const DVec3 origin = points[static_cast<std::size_t>(pf.loop[0])];
        DVec3 u = points[static_cast<std::size_t>(pf.loop[1])] - origin;
        u = u * (1.0 / u.norm());
        const DVec3 v = cross(normal, u);
        qntavrel::Part3Table::Face f;
        f.up = pf.up;
        f.down = pf.down;
        double lo[2] = {0, 0}, hi[2] = {0, 0};
        for (std::size_t k = 0; k < n; ++k) {
            const int a = pf.loop[k], b = pf.loop[(k + 1) % n];
            const int e = edge(a, b);
            f.edges.emplace_back(e, t.edges[static_cast<std::size_t>(e)].start == a ? 1 : -1);
            const DVec3 d = points[static_cast<std::size_t>(a)] - origin;
            const double uv[2] = {dot(d, u), dot(d, v)};
            for (int c = 0; c < 2; ++c) lo[c] = std::min(lo[c], uv[c]), hi[c] = std::max(hi[c], uv[c]);
            f.vertexParams.push_back({a, uv[0], uv[1]});
        }
        f.parBox = {lo[0], hi[0], lo[1], hi[1]};
        f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, u, v, lo[0], hi[0], lo[1], hi[1]);
        t.faces.push_back(f);
    }
    return t;
}

// The two boxes of twoBoxes (domain 1 over x in [0, 1], domain 2 over [1, 2], the shared face
// 1 at x = 1) with the same numbering of faces, their top faces 5 and 10 tilted down away from
// the shared face, so that the normals of the two meet at `angle` (radians) along the shared
// face's top edge from (1, 0, 1) to (1, 1, 1). Angle 0 gives the boxes of twoBoxes.
inline std::shared_ptr<qntavrel::Tavrel3Part> bentTwoBoxes(double angle) {
    using qnvec::DVec3;
    const double low = 1.0 - std::tan(angle / 2);
    // Corner (x, y, top) of the grid x in {0, 1, 2}, y in {0, 1}.
    auto c = [](int x, int y, int top) { return 4 * x + 2 * y + top; };
    std::vector<DVec3> points;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            for (int top = 0; top < 2; ++top) points.emplace_back(x, y, top ? (x == 1 ? 1.0 : low) : 0.0);
    const std::vector<PlanarFace> faces = {
        {{c(0, 0, 0), c(0, 0, 1), c(0, 1, 1), c(0, 1, 0)}, 0, 1},
        {{c(1, 0, 0), c(1, 1, 0), c(1, 1, 1), c(1, 0, 1)}, 2, 1},
        {{c(0, 0, 0), c(1, 0, 0), c(1, 0, 1), c(0, 0, 1)}, 0, 1},
        {{c(0, 1, 0), c(0, 1, 1), c(1, 1, 1), c(1, 1, 0)}, 0, 1},
        {{c(0, 0, 0), c(0, 1, 0), c(1, 1, 0), c(1, 0, 0)}, 0, 1},
        {{c(0, 0, 1), c(1, 0, 1), c(1, 1, 1), c(0, 1, 1)}, 0, 1},
        {{c(2, 0, 0), c(2, 1, 0), c(2, 1, 1), c(2, 0, 1)}, 0, 2},
        {{c(1, 0, 0), c(2, 0, 0), c(2, 0, 1), c(1, 0, 1)}, 0, 2},
        {{c(1, 1, 0), c(1, 1, 1), c(2, 1, 1), c(2, 1, 0)}, 0, 2},
        {{c(1, 0, 0), c(1, 1, 0), c(2, 1, 0), c(2, 0, 0)}, 0, 2},
        {{c(1, 0, 1), c(2, 0, 1), c(2, 1, 1), c(1, 1, 1)}, 0, 2},
    };
    return parttest::part(planarTable(points, faces, 2));
}

// The unit box (faces 0 to 5 as makeBlock numbers them) with the square [0.25, 0.75]^2 at
// z = 0.5 floating inside its domain as face 6 (domain 1 on both sides), bounded by its own
// four edges 12 to 15 and vertices 8 to 11.
inline std::shared_ptr<qntavrel::Tavrel3Part> boxWithInnerFace() {
    using qnvec::DVec3;
    std::vector<DVec3> points;
    for (int v = 0; v < 8; ++v) points.emplace_back(v & 1, (v >> 1) & 1, (v >> 2) & 1);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}})
        points.emplace_back(x, y, 0.5);
    const std::vector<PlanarFace> faces = {
        {{0, 4, 6, 2}, 0, 1}, {{1, 3, 7, 5}, 0, 1}, {{0, 1, 5, 4}, 0, 1}, {{2, 6, 7, 3}, 0, 1},
        {{0, 2, 3, 1}, 0, 1}, {{4, 5, 7, 6}, 0, 1}, {{8, 9, 10, 11}, 1, 1},
    };
    return parttest::part(planarTable(points, faces, 1));
}

} // namespace virtualtest
