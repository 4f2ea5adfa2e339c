// Table parts built from plane faces and straight edges, shared by the virtual-geometry, render
// and detail-removal fixtures. Free of GoogleTest, so that fuzz targets can include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "dvec.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace planetables {

using qntavrel::Part3Table;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

// The index of the table edge from vertex s to vertex e (-1 when none).
template <class Table> int edgeBetween(const Table& t, int s, int e) {
    for (std::size_t i = 0; i < t.edges.size(); ++i)
        if (t.edges[i].start == s && t.edges[i].end == e) return static_cast<int>(i);
    return -1;
}

inline std::shared_ptr<Tavrel3Part> part(const Part3Table& t) {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
    return std::make_shared<Tavrel3Part>(t);
}

// A closed polyhedron of plane faces and straight edges below every face (domain 1): each face
// lists its vertices in any order with its outward normal; the vertices are ordered
// counter-clockwise about it and each pair of neighbours makes one edge, shared between faces.
inline Part3Table planePolyhedron(const std::vector<DVec3>& points,
                                  const std::vector<std::pair<DVec3, std::vector<int>>>& faces) {
    Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    for (const DVec3& p : points) {
        Part3Table::Vertex v;
        v.point = p;
        t.vertices.push_back(v);
    }
    std::map<std::pair<int, int>, int> edgeOf;
    auto edge = [&](int a, int b) {
        const auto key = std::make_pair(std::min(a, b), std::max(a, b));
        auto it = edgeOf.find(key);
        if (it != edgeOf.end()) return it->second;
        const DVec3 from = points[static_cast<std::size_t>(key.first)], to = points[static_cast<std::size_t>(key.second)];
        const double len = (to - from).norm();
        Part3Table::Edge e;
        e.start = key.first;
        e.end = key.second;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(from, (to - from) * (1.0 / len), 0.0, len);
        e.t0 = 0.0;
        e.t1 = len;
        const int index = static_cast<int>(t.edges.size());
        t.edges.push_back(e);
        return edgeOf[key] = index;
    };
    for (const auto& [normalIn, ring] : faces) {
        const DVec3 n = normalIn * (1.0 / normalIn.norm());
        DVec3 centre(0, 0, 0);
        for (int v : ring) centre = centre + points[static_cast<std::size_t>(v)];
        centre = centre * (1.0 / static_cast<double>(ring.size()));
        const DVec3 origin = points[static_cast<std::size_t>(ring[0])];
        DVec3 du = origin - centre;
        du = du * (1.0 / du.norm());
        const DVec3 dv = cross(n, du);
        std::vector<int> sorted = ring;
        std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
            const DVec3 da = points[static_cast<std::size_t>(a)] - centre, db = points[static_cast<std::size_t>(b)] - centre;
            return std::atan2(da * dv, da * du) < std::atan2(db * dv, db * du);
        });
        Part3Table::Face f;
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        for (int v : sorted) {
            const DVec3 d = points[static_cast<std::size_t>(v)] - origin;
            const double u = d * du, w = d * dv;
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, w), v1 = std::max(v1, w);
            f.vertexParams.push_back({v, u, w});
        }
        f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, du, dv, u0, u1, v0, v1);
        f.parBox = {u0, u1, v0, v1};
        f.up = 0;
        f.down = 1;
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            const int a = sorted[k], b = sorted[(k + 1) % sorted.size()];
            f.edges.emplace_back(edge(a, b), a < b ? 1 : -1);
        }
        t.faces.push_back(f);
    }
    return t;
}

// The unit cube whose top face (z = 1) is split at x = 0.5 into two coplanar faces by the last
// edge, between vertices 8 (on the front edge) and 9 (on the back edge).
inline std::shared_ptr<Tavrel3Part> boxWithSplitTop() {
    auto p = part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
    std::vector<int> v1, e1, v2, e2;
    const int front = edgeBetween(p->table(), 4, 5), back = edgeBetween(p->table(), 6, 7);
    p->partitionEdgeFromParam(front, {0.5}, true, v1, e1);
    p->partitionEdgeFromParam(back, {0.5}, true, v2, e2);
    Part3Table t = p->table();
    const int m1 = v1.at(0), m2 = v2.at(0);
    const int side = edgeBetween(t, 5, 7), left = edgeBetween(t, 4, 6);
    Part3Table::Edge mid;
    mid.start = m1;
    mid.end = m2;
    mid.curve = std::make_shared<qntavrel::TavrelLine3>(DVec3(0.5, 0, 1), DVec3(0, 1, 0), 0.0, 1.0);
    const int midEdge = static_cast<int>(t.edges.size());
    t.edges.push_back(mid);
    Part3Table::Face top = t.faces[5];
    Part3Table::Face a = top, b = top;
    a.edges = {{front, 1}, {midEdge, 1}, {back, -1}, {left, -1}};
    a.parBox = {0.0, 0.5, 0.0, 1.0};
    a.vertexParams = {{4, 0, 0}, {m1, 0.5, 0}, {m2, 0.5, 1}, {6, 0, 1}};
    b.edges = {{e1.at(1), 1}, {side, 1}, {e2.at(1), -1}, {midEdge, -1}};
    b.parBox = {0.5, 1.0, 0.0, 1.0};
    b.vertexParams = {{m1, 0.5, 0}, {5, 1, 0}, {7, 1, 1}, {m2, 0.5, 1}};
    t.faces[5] = a;
    t.faces.push_back(b);
    return part(t);
}

}  // namespace planetables
