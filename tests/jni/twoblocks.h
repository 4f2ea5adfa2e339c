// The row of n unit blocks [i, i + 1] x [0, 1] x [0, 1] along x as one kernel table of n domains
// sharing their faces: the two blocks sharing a face of the CAD and manifold-body tests.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <utility>

#include "tavrel3part.h"
#include "tavrelmanifolds.h"

namespace cadtest {

// Block i is domain i + 1. Faces have the normal +e_a of their axis a, up the block on their +
// side and down the one on their - side (0 outside); planes and lines are parametrised by the
// coordinates they run along.
inline qntavrel::Part3Table blockRowTable(int n = 2) {
    using qnvec::DVec3;
    using P = std::array<int, 3>;
    qntavrel::Part3Table t;
    t.type = 3;
    t.numDomains = n;
    const auto unit = [](int a) { return DVec3(a == 0, a == 1, a == 2); };
    const auto at = [](const P& p) { return DVec3(p[0], p[1], p[2]); };
    std::map<P, int> vertexOf;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i <= n; ++i) {
                vertexOf[{i, j, k}] = static_cast<int>(t.vertices.size());
                t.vertices.push_back({});
                t.vertices.back().point = DVec3(i, j, k);
            }
    const P size = {n, 1, 1};
    std::map<std::pair<int, P>, int> edgeOf;
    for (int a = 0; a < 3; ++a)
        for (const auto& [p, v] : vertexOf) {
            if (p[static_cast<std::size_t>(a)] == size[static_cast<std::size_t>(a)]) continue;
            P q = p;
            ++q[static_cast<std::size_t>(a)];
            edgeOf[{a, p}] = static_cast<int>(t.edges.size());
            qntavrel::Part3Table::Edge e;
            e.start = v;
            e.end = vertexOf.at(q);
            e.curve = std::make_shared<qntavrel::TavrelLine3>(at(p), unit(a), 0.0, 1.0);
            t.edges.push_back(e);
        }
    const auto domainAt = [&](P cell) {
        for (int a = 0; a < 3; ++a)
            if (cell[static_cast<std::size_t>(a)] < 0 || cell[static_cast<std::size_t>(a)] >= size[static_cast<std::size_t>(a)])
                return 0;
        return cell[0] + 1;
    };
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        for (const auto& [p, v] : vertexOf) {
            (void)v;
            if (p[static_cast<std::size_t>(b)] == size[static_cast<std::size_t>(b)] ||
                p[static_cast<std::size_t>(c)] == size[static_cast<std::size_t>(c)])
                continue;
            qntavrel::Part3Table::Face f;
            DVec3 origin;
            (a == 0 ? origin.x : a == 1 ? origin.y : origin.z) = p[static_cast<std::size_t>(a)];
            const double pb = p[static_cast<std::size_t>(b)], pc = p[static_cast<std::size_t>(c)];
            f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, unit(b), unit(c), pb, pb + 1, pc, pc + 1);
            f.parBox = {pb, pb + 1, pc, pc + 1};
            P below = p;
            --below[static_cast<std::size_t>(a)];
            f.up = domainAt(p);
            f.down = domainAt(below);
            P pB = p, pC = p;
            ++pB[static_cast<std::size_t>(b)];
            ++pC[static_cast<std::size_t>(c)];
            f.edges = {{edgeOf.at({b, p}), 1}, {edgeOf.at({c, pB}), 1}, {edgeOf.at({b, pC}), -1}, {edgeOf.at({c, p}), -1}};
            P pBC = pB;
            ++pBC[static_cast<std::size_t>(c)];
            for (const P& q : {p, pB, pBC, pC})
                f.vertexParams.push_back({vertexOf.at(q), static_cast<double>(q[static_cast<std::size_t>(b)]),
                                          static_cast<double>(q[static_cast<std::size_t>(c)])});
            t.faces.push_back(f);
        }
    }
    return t;
}

}  // namespace cadtest
