// Small parts for the tests of collapsing and merging in a virtual topology: a wire triangle
// without a face and a 2-D part with a small triangle as a domain of its own.
#pragma once

#include <memory>

#include "real/parttables.h"
#include "real/tavrel2tables.h"

namespace collapsetest {

// The curve object of the three straight edges of the triangle (0, 0, 0), (1, 0, 0), (0, 1, 0):
// edge k runs from vertex k to vertex (k + 1) mod 3; no face.
inline std::shared_ptr<qntavrel::Tavrel3Part> wireTriangle() {
    qntavrel::Part3Table t;
    t.type = 1;
    t.numDomains = 0;
    const qnvec::DVec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const auto& q : p) {
        qntavrel::Part3Table::Vertex v;
        v.point = q;
        t.vertices.push_back(v);
    }
    for (int k = 0; k < 3; ++k) {
        const qnvec::DVec3 a = p[k], d = p[(k + 1) % 3] - p[k];
        qntavrel::Part3Table::Edge e;
        e.start = k;
        e.end = (k + 1) % 3;
        e.isolated = true;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(a, d * (1.0 / d.norm()), 0.0, d.norm());
        e.t1 = d.norm();
        t.edges.push_back(e);
    }
    return parttest::part(t);
}

// The two unit squares of table2test::twoSquares (domains 1 and 2, edges 0..6, vertices 0..5)
// and, apart from them, the small triangle (3, 0), (3.1, 0), (3, 0.1) as domain 3: vertices
// 6..8, edges 7..9 counter-clockwise around it.
inline std::shared_ptr<qntavrel::Tavrel2Part> squaresAndSmallTriangle() {
    qntavrel::Part2Table t = table2test::twoSquares();
    t.numDomains = 3;
    t.vertices.push_back({{3, 0}});
    t.vertices.push_back({{3.1, 0}});
    t.vertices.push_back({{3, 0.1}});
    for (int k = 0; k < 3; ++k) t.edges.push_back(table2test::segment(t, 6 + k, 6 + (k + 1) % 3, 3, 0));
    return table2test::part(t);
}

} // namespace collapsetest
