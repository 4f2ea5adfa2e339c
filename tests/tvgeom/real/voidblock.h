// A kernel block with a finite void, shared by the geometry tests and the Java fixtures (no test
// framework here).
#pragma once

#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace parttest {

// A block with a second, smaller block inside it as a finite void (-1); outer faces 0..5,
// inner faces 6..11 with their normals pointing out of the void into the domain.
inline qntavrel::Part3Table blockWithVoid() {
    qntavrel::Part3Table outer = qntavrel::makeBlock(qnvec::DVec3(0, 0, 0), qnvec::DVec3(3, 3, 3));
    qntavrel::Part3Table inner = qntavrel::makeBlock(qnvec::DVec3(1, 1, 1), qnvec::DVec3(2, 2, 2));
    const int v0 = 8, e0 = 12;
    for (auto& v : inner.vertices) outer.vertices.push_back(v);
    for (auto e : inner.edges) {
        e.start += v0;
        e.end += v0;
        outer.edges.push_back(e);
    }
    for (auto f : inner.faces) {
        for (auto& [e, value] : f.edges) e += e0;
        for (auto& p : f.vertexParams) p.vertex += v0;
        f.up = 1;
        f.down = -1;
        outer.faces.push_back(f);
    }
    outer.numVoids = 1;
    return outer;
}

}  // namespace parttest
