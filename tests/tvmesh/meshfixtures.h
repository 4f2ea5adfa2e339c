// Meshes shared by the mesh library's tests and the Java test hooks: a unit square of quads and
// of triangles, a unit cube of tets, a quarter arc, a cylinder band, a second-order patch and
// a mesh with incomplete elements. Free of any test framework.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh.h"

namespace meshfixtures {

struct ElementList {
    std::string type;
    // Per element its nodes, corners first.
    std::vector<std::vector<int>> nodes;
    std::vector<int> entities;
    std::vector<int> incomplete;  // element positions
};

// The vertex rows of points (sdim coordinates each).
inline Mesh::DoubleRows vertexRows(int sdim, const std::vector<std::vector<double>>& points) {
    Mesh::DoubleRows rows(static_cast<std::size_t>(sdim));
    for (const auto& p : points)
        for (int d = 0; d < sdim; ++d) rows[static_cast<std::size_t>(d)].push_back(p[static_cast<std::size_t>(d)]);
    return rows;
}

// A mesh built through the block setters from the vertices, the element lists and the up and
// down domains of the entities of dimension sdim - 1 (rows up and down, may be empty).
inline std::shared_ptr<Mesh> build(int sdim, const std::vector<std::vector<double>>& points,
                                   const std::vector<ElementList>& lists, const std::vector<int>& up = {},
                                   const std::vector<int>& down = {}) {
    auto mesh = std::make_shared<Mesh>(sdim);
    Mesh::DoubleRows rows = vertexRows(sdim, points);
    std::vector<JArray<double>> vviews;
    for (auto& r : rows) vviews.emplace_back(r.data(), static_cast<std::int64_t>(r.size()));
    mesh->setMeshVertexBlk(0, JArray<JArray<double>>(vviews.data(), static_cast<std::int64_t>(vviews.size())));
    for (const auto& l : lists) {
        if (l.nodes.empty()) continue;
        const std::size_t k = l.nodes[0].size();
        std::vector<std::vector<int>> nodeRows(k);
        for (const auto& e : l.nodes)
            for (std::size_t i = 0; i < k; ++i) nodeRows[i].push_back(e[i]);
        std::vector<JArray<int>> views;
        for (auto& r : nodeRows) views.emplace_back(r.data(), static_cast<std::int64_t>(r.size()));
        mesh->setElemBlk(l.type, 0, JArray<JArray<int>>(views.data(), static_cast<std::int64_t>(views.size())));
        std::vector<int> ents = l.entities;
        mesh->setElemEntityBlk(l.type, 0, JArray<int>(ents.data(), static_cast<std::int64_t>(ents.size())));
        for (int e : l.incomplete) mesh->setIncompleteElem(l.type, e, true);
    }
    if (!up.empty()) {
        Mesh::IntRows& ud = mesh->getUpDownRef();
        ud.assign(2, {});
        ud[0].assign(up.begin(), up.end());
        ud[1].assign(down.begin(), down.end());
    }
    return mesh;
}

// The unit square, vertices v = i + 3j at (i/2, j/2); "quad" elements (tensor order) or, with
// triangles, each quad split along its diagonal from (i, j) to (i+1, j+1); domain 1. Boundary
// "edg" elements on edges 0 (y = 0), 1 (x = 1), 2 (y = 1), 3 (x = 0), each running
// counter-clockwise; "vtx" elements at the corners: vertex 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1).
// Edges have domain 1 up and 0 down.
inline std::shared_ptr<Mesh> unitSquare(bool triangles = false) {
    std::vector<std::vector<double>> pts;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) pts.push_back({i / 2.0, j / 2.0});
    auto v = [](int i, int j) { return i + 3 * j; };
    ElementList cells{triangles ? "tri" : "quad", {}, {}, {}};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            if (triangles) {
                cells.nodes.push_back({v(i, j), v(i + 1, j), v(i + 1, j + 1)});
                cells.nodes.push_back({v(i, j), v(i + 1, j + 1), v(i, j + 1)});
                cells.entities.insert(cells.entities.end(), {1, 1});
            } else {
                cells.nodes.push_back({v(i, j), v(i + 1, j), v(i, j + 1), v(i + 1, j + 1)});
                cells.entities.push_back(1);
            }
        }
    ElementList edges{"edg",
                      {{v(0, 0), v(1, 0)},
                       {v(1, 0), v(2, 0)},
                       {v(2, 0), v(2, 1)},
                       {v(2, 1), v(2, 2)},
                       {v(2, 2), v(1, 2)},
                       {v(1, 2), v(0, 2)},
                       {v(0, 2), v(0, 1)},
                       {v(0, 1), v(0, 0)}},
                      {0, 0, 1, 1, 2, 2, 3, 3},
                      {}};
    ElementList corners{"vtx", {{v(0, 0)}, {v(2, 0)}, {v(2, 2)}, {v(0, 2)}}, {0, 1, 2, 3}, {}};
    return build(2, pts, {corners, edges, cells}, {1, 1, 1, 1}, {0, 0, 0, 0});
}

// The unit cube, numbered as the kernel's block: vertex v at (v & 1, v >> 1 & 1, v >> 2 & 1),
// face 2a + s the side s (0 low, 1 high) of axis a with its normal outward, domain 1 below
// every face (up 0, down 1). Six tets around the diagonal from vertex 0 to 7, positively
// oriented, and two triangles per face, oriented along the outward normal.
inline std::shared_ptr<Mesh> unitCube() {
    std::vector<std::vector<double>> pts;
    for (int v = 0; v < 8; ++v) pts.push_back({double(v & 1), double(v >> 1 & 1), double(v >> 2 & 1)});
    auto sub = [&](int a, int b, int k) { return pts[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)] - pts[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)]; };
    auto orient = [&](int a, int b, int c, int d) {
        const double u[3] = {sub(a, b, 0), sub(a, b, 1), sub(a, b, 2)};
        const double w[3] = {sub(a, c, 0), sub(a, c, 1), sub(a, c, 2)};
        const double x[3] = {sub(a, d, 0), sub(a, d, 1), sub(a, d, 2)};
        return u[0] * (w[1] * x[2] - w[2] * x[1]) - u[1] * (w[0] * x[2] - w[2] * x[0]) + u[2] * (w[0] * x[1] - w[1] * x[0]);
    };
    ElementList tets{"tet", {}, {}, {}};
    const int perms[6][3] = {{1, 2, 4}, {1, 4, 2}, {2, 1, 4}, {2, 4, 1}, {4, 1, 2}, {4, 2, 1}};
    for (const auto& p : perms) {
        std::vector<int> t = {0, p[0], p[0] + p[1], 7};
        if (orient(t[0], t[1], t[2], t[3]) < 0) std::swap(t[1], t[2]);
        tets.nodes.push_back(t);
        tets.entities.push_back(1);
    }
    ElementList tris{"tri", {}, {}, {}};
    for (int axis = 0; axis < 3; ++axis) {
        const int b = 1 << ((axis + 1) % 3), c = 1 << ((axis + 2) % 3);
        for (int side = 0; side < 2; ++side) {
            const int o = side ? 1 << axis : 0;
            // (b, c, axis) is right-handed: b x c points along +axis.
            int q[4] = {o, o + b, o + b + c, o + c};
            if (side == 0) std::swap(q[1], q[3]);
            tris.nodes.push_back({q[0], q[1], q[2]});
            tris.nodes.push_back({q[0], q[2], q[3]});
            tris.entities.insert(tris.entities.end(), {2 * axis + side, 2 * axis + side});
        }
    }
    return build(3, pts, {tris, tets}, std::vector<int>(6, 0), std::vector<int>(6, 1));
}

// A quarter of the unit circle about the origin in the plane, from (1, 0) to (0, 1): 17
// vertices, 16 "edg" elements of edge 0 in order, "vtx" elements of vertex 0 at (1, 0) and 1
// at (0, 1).
inline std::shared_ptr<Mesh> quarterArc(int segments = 16) {
    std::vector<std::vector<double>> pts;
    const double pi = std::acos(-1.0);
    for (int k = 0; k <= segments; ++k) {
        const double t = 0.5 * pi * k / segments;
        pts.push_back({std::cos(t), std::sin(t)});
    }
    ElementList edges{"edg", {}, {}, {}};
    for (int k = 0; k < segments; ++k) {
        edges.nodes.push_back({k, k + 1});
        edges.entities.push_back(0);
    }
    ElementList ends{"vtx", {{0}, {segments}}, {0, 1}, {}};
    return build(2, pts, {ends, edges});
}

// A band of the cylinder of radius 2 about the z axis, 0 <= z <= 1: 16 vertices around on
// each of the two circles, two "tri" elements of face 0 per quad.
inline std::shared_ptr<Mesh> cylinderBand(double radius = 2.0, int around = 16) {
    std::vector<std::vector<double>> pts;
    const double pi = std::acos(-1.0);
    for (int z = 0; z < 2; ++z)
        for (int k = 0; k < around; ++k) {
            const double t = 2 * pi * k / around;
            pts.push_back({radius * std::cos(t), radius * std::sin(t), double(z)});
        }
    ElementList tris{"tri", {}, {}, {}};
    for (int k = 0; k < around; ++k) {
        const int a = k, b = (k + 1) % around, c = a + around, d = b + around;
        tris.nodes.push_back({a, b, d});
        tris.nodes.push_back({a, d, c});
        tris.entities.insert(tris.entities.end(), {0, 0});
    }
    return build(3, pts, {tris});
}

// Two "tri2" elements of domain 1 on the unit square: corners 0 (0,0), 1 (1,0), 2 (1,1),
// 3 (0,1), then the midpoints of the edges 01, 12, 20, 23, 30 (vertices 4 to 8).
inline std::shared_ptr<Mesh> tri2Patch() {
    const std::vector<std::vector<double>> pts = {{0, 0},   {1, 0},   {1, 1}, {0, 1},  {0.5, 0},
                                                  {1, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 0.5}};
    ElementList tris{"tri2", {{0, 1, 2, 4, 5, 6}, {0, 2, 3, 6, 7, 8}}, {1, 1}, {}};
    return build(2, pts, {tris});
}

// The rectangle [0, 2] x [0, 1] of two unit squares, domain 1 left and 2 right, two "tri"
// elements each; those of domain 2 are incomplete.
inline std::shared_ptr<Mesh> incompleteDomain2() {
    const std::vector<std::vector<double>> pts = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    ElementList tris{"tri", {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}}, {1, 1, 2, 2}, {2, 3}};
    return build(2, pts, {tris});
}

}  // namespace meshfixtures
