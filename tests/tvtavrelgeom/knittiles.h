// Faces to knit for the tests and benchmarks of the 3-D csg: planar quadrilaterals, each a surface
// object of its own, and a block's surface tiled into them with every other tile moved apart.
#pragma once

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace knittest {

using qntavrel::Part3Table;
using qnvec::DVec3;

// How far tiles() moves every other tile by default: below the repair tolerances that knit them.
inline constexpr double c_shift = 1e-6;

// The planar face o + s du + t dv, s and t in [0, 1], as a surface object of its own: normal
// du x dv, boundary counter-clockwise about it, its plane in an orthonormal frame as the
// kernel's builders make planes.
inline Part3Table quad(const DVec3& o, const DVec3& du, const DVec3& dv) {
    Part3Table t;
    t.type = 2;
    const DVec3 corners[4] = {o, o + du, o + du + dv, o + dv};
    for (const DVec3& c : corners) t.vertices.push_back({c, false, 0, {}, Part3Table::none});
    Part3Table::Face f;
    const double su = du.norm(), sv = dv.norm();
    f.surface = std::make_shared<qntavrel::TavrelPlane>(o, du * (1 / su), dv * (1 / sv), 0.0, su, 0.0, sv);
    f.parBox = {0.0, su, 0.0, sv};
    const double uv[4][2] = {{0, 0}, {su, 0}, {su, sv}, {0, sv}};
    for (int k = 0; k < 4; ++k) {
        const DVec3 d = corners[(k + 1) % 4] - corners[k];
        const double len = d.norm();
        Part3Table::Edge e;
        e.start = k;
        e.end = (k + 1) % 4;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(corners[k], d * (1.0 / len), 0.0, len);
        e.t0 = 0.0;
        e.t1 = len;
        t.edges.push_back(e);
        f.edges.emplace_back(k, 1);
        f.vertexParams.push_back({k, uv[k][0], uv[k][1]});
    }
    t.faces.push_back(f);
    return t;
}

// The surface of the block [0, a] x [0, b] x [0, c] tiled into n x n faces per side, normals
// outward, every other tile moved by apart along (1, 1, 1).
inline std::vector<Part3Table> tiles(double a, double b, double c, int n, double apart = c_shift) {
    const DVec3 size(a, b, c);
    const DVec3 unit[3] = {DVec3(1, 0, 0), DVec3(0, 1, 0), DVec3(0, 0, 1)};
    const DVec3 shift = DVec3(1, 1, 1) * (apart / std::sqrt(3.0));
    auto extent = [&](int axis) { return axis == 0 ? size.x : axis == 1 ? size.y : size.z; };
    std::vector<Part3Table> out;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            if (side == 0) std::swap(u, v);
            const DVec3 base = unit[axis] * (side * extent(axis));
            const DVec3 du = unit[u] * (extent(u) / n), dv = unit[v] * (extent(v) / n);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const DVec3 moved = out.size() % 2 ? shift : DVec3(0, 0, 0);
                    out.push_back(quad(base + du * i + dv * j + moved, du, dv));
                }
        }
    return out;
}

}  // namespace knittest
