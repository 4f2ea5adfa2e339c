// Prisms with n-gon ends as table parts of the kernel stand-in, and 3-D similarities, shared by
// the copy-mapping tests and benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

#include "array.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace prismtable {

using qntavrel::Part3Table;
using qnvec::DVec3;

// A prism over the regular n-gon of radius 1 in z = 0, height 1: `levels` rings of side faces
// stacked, each bottom side split into `split` edges. Face 0 is the bottom, face 1 the top, then
// the side faces level by level. The bottom ring's corner i is vertex i * split; vertices of
// higher rings follow.
inline Part3Table prismTable(int n, int levels = 1, int split = 1) {
    Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    auto corner = [&](int i, double z) {
        const double a = 2 * std::numbers::pi * i / n;
        return DVec3(std::cos(a), std::sin(a), z);
    };
    auto addVertex = [&](DVec3 p) {
        Part3Table::Vertex v;
        v.point = p;
        t.vertices.push_back(v);
        return static_cast<int>(t.vertices.size()) - 1;
    };
    auto addEdge = [&](int a, int b) {
        Part3Table::Edge e;
        e.start = a, e.end = b;
        const DVec3 p = t.vertices[a].point, d = t.vertices[b].point - p;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(p, d * (1.0 / d.norm()), 0.0, d.norm());
        e.t1 = d.norm();
        t.edges.push_back(e);
        return static_cast<int>(t.edges.size()) - 1;
    };
    // ring[k][i]: vertex of corner i at level k; bottom[j] the split bottom ring.
    std::vector<int> bottom;
    for (int i = 0; i < n; ++i)
        for (int s = 0; s < split; ++s) {
            const DVec3 a = corner(i, 0), b = corner(i + 1, 0);
            bottom.push_back(addVertex(a + (b - a) * (static_cast<double>(s) / split)));
        }
    std::vector<std::vector<int>> ring(static_cast<std::size_t>(levels + 1));
    for (int i = 0; i < n; ++i) ring[0].push_back(bottom[static_cast<std::size_t>(i * split)]);
    for (int k = 1; k <= levels; ++k)
        for (int i = 0; i < n; ++i) ring[k].push_back(addVertex(corner(i, static_cast<double>(k) / levels)));
    std::vector<int> bottomEdges;
    for (int j = 0; j < n * split; ++j) bottomEdges.push_back(addEdge(bottom[j], bottom[(j + 1) % (n * split)]));
    std::vector<std::vector<int>> ringEdges(static_cast<std::size_t>(levels + 1)), rungs(static_cast<std::size_t>(levels));
    for (int k = 1; k <= levels; ++k)
        for (int i = 0; i < n; ++i) ringEdges[k].push_back(addEdge(ring[k][i], ring[k][(i + 1) % n]));
    for (int k = 0; k < levels; ++k)
        for (int i = 0; i < n; ++i) rungs[k].push_back(addEdge(ring[k][i], ring[k + 1][i]));
    auto face = [&](DVec3 origin, DVec3 du, DVec3 dv, std::vector<std::pair<int, int>> edges) {
        Part3Table::Face f;
        std::set<int> verts;
        for (const auto& [e, s] : edges) verts.insert(t.edges[e].start), verts.insert(t.edges[e].end);
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (int v : verts) {
            const DVec3 r = t.vertices[v].point - origin;
            const double uv[2] = {dot(r, du), dot(r, dv)};
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], uv[k]), hi[k] = std::max(hi[k], uv[k]);
            f.vertexParams.push_back({v, uv[0], uv[1]});
        }
        f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, du, dv, lo[0], hi[0], lo[1], hi[1]);
        f.parBox = {lo[0], hi[0], lo[1], hi[1]};
        f.edges = std::move(edges);
        f.down = 1;
        t.faces.push_back(f);
    };
    const DVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    std::vector<std::pair<int, int>> be, te;
    for (int e : bottomEdges) be.emplace_back(e, -1);
    for (int e : ringEdges[levels]) te.emplace_back(e, 1);
    face(DVec3(0, 0, 0), y, x, be);
    face(DVec3(0, 0, 1), x, y, te);
    for (int k = 0; k < levels; ++k)
        for (int i = 0; i < n; ++i) {
            const DVec3 a = corner(i, 0), b = corner(i + 1, 0);
            const DVec3 du = (b - a) * (1.0 / (b - a).norm());
            std::vector<std::pair<int, int>> edges;
            if (k == 0) {
                for (int s = 0; s < split; ++s) edges.emplace_back(bottomEdges[i * split + s], 1);
            } else {
                edges.emplace_back(ringEdges[k][i], 1);
            }
            edges.emplace_back(rungs[k][(i + 1) % n], 1);
            edges.emplace_back(ringEdges[k + 1][i], -1);
            edges.emplace_back(rungs[k][i], -1);
            face(t.vertices[ring[k][i]].point, du, z, edges);
        }
    return t;
}

// The homogeneous 4 x 4 matrix of x -> s R x + t, R the rotation by angle about the unit axis.
inline Array<double, 2> similarity3(DVec3 axis, double angle, double s, DVec3 t) {
    axis = axis * (1.0 / axis.norm());
    const double c = std::cos(angle), si = std::sin(angle), k = 1 - c;
    const double r[3][3] = {{c + axis.x * axis.x * k, axis.x * axis.y * k - axis.z * si, axis.x * axis.z * k + axis.y * si},
                            {axis.y * axis.x * k + axis.z * si, c + axis.y * axis.y * k, axis.y * axis.z * k - axis.x * si},
                            {axis.z * axis.x * k - axis.y * si, axis.z * axis.y * k + axis.x * si, c + axis.z * axis.z * k}};
    Array<double, 2> h(4, 4);
    h.fill(0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) h(i, j) = s * r[i][j];
    h(0, 3) = t.x, h(1, 3) = t.y, h(2, 3) = t.z, h(3, 3) = 1.0;
    return h;
}

}  // namespace prismtable
