// Parts for the render tests: a block with a round through hole whose circles are each split
// into two edges, and one part of a block and a cylinder side by side (ten faces).
#pragma once

#include "real/parttables.h"

namespace rendertest {

// The block [0, 4] x [0, 4] x [0, 2] with a hole of radius 1 about the vertical axis through
// (2, 2): the hole's side is the tube of makeCylinder turned to face the axis (sense -1, the
// hole above, the domain below, edge values negated), its circles holes of the bottom and top
// faces.
inline parttest::Part3Table blockWithHole() {
    using qnvec::DVec3;
    parttest::Part3Table t = qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(4, 4, 2));
    const parttest::Part3Table tube = qntavrel::makeCylinder(DVec3(2, 2, 0), DVec3(0, 0, 1), 1.0, 2.0, 2);
    const int v0 = static_cast<int>(t.vertices.size()), e0 = static_cast<int>(t.edges.size());
    for (const auto& v : tube.vertices) t.vertices.push_back(v);
    for (auto e : tube.edges) {
        e.start += v0;
        e.end += v0;
        t.edges.push_back(e);
    }
    for (auto f : tube.faces) {
        for (auto& [e, value] : f.edges) {
            e += e0;
            value = -value;
        }
        for (auto& p : f.vertexParams) p.vertex += v0;
        f.sense = -1;
        f.up = 0;
        f.down = 1;
        t.faces.push_back(f);
    }
    // Bottom (face 4, normal -z): the circle counter-clockwise about +z is clockwise about the
    // normal, as a hole runs. Top (face 5, normal +z): the circle against its direction.
    auto& bottom = t.faces[4];
    auto& top = t.faces[5];
    bottom.edges.push_back({e0 + 0, 1});
    bottom.edges.push_back({e0 + 1, 1});
    top.edges.push_back({e0 + 2, -1});
    top.edges.push_back({e0 + 3, -1});
    for (int k = 0; k < 4; ++k) {
        const DVec3& p = tube.vertices[static_cast<std::size_t>(k)].point;
        (k < 2 ? bottom : top).vertexParams.push_back({v0 + k, p.x, p.y});
    }
    return t;
}

// makeBlock's unit cube and a cylinder beside it: two bodies, ten faces.
inline parttest::Part3Table blockAndCylinder() {
    return parttest::merge(parttest::cube(), qntavrel::makeCylinder(qnvec::DVec3(3, 0, 0), qnvec::DVec3(0, 0, 1), 1.0, 1.0));
}

}  // namespace rendertest
