// Table parts for the face-collapse cases that Open CASCADE cannot make, and the plans of
// whole faces shrinking to a vertex that drive one collapse pass over them.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "detailfixtures.h"
#include "domadj.h"
#include "geom3virtual.h"
#include "real/parttables.h"
#include "virtcollapsefactopo.h"

namespace collapsetest {

using qnvec::DVec2;
using qnvec::DVec3;

// A sheet of two faces over A (0, 0), B (1, 0), C (0.5, 0.02) and D (0.5, 0.04) (vertices 0 to
// 3): face 0 the triangle A B C, face 1 the quadrilateral A C B D above it. Shrinking face 1
// to a vertex collapses the triangle's sides B C and C A and leaves it bounded by A B alone.
inline detailtest::PlanarFace oneEdgeNeighbour() {
    detailtest::PlanarSheetBuilder b;
    const int a = b.vertex({0, 0}), c = b.vertex({1, 0}), m = b.vertex({0.5, 0.02}), d = b.vertex({0.5, 0.04});
    b.face(a, {{c}, {m}, {a}});
    b.face(a, {{m}, {c}, {d}, {a}});
    return b.build();
}

// The unit cube with a square face [0.25, 0.75]^2 at z = 0.5 (face 6, edges 12 to 15, vertices 8
// to 11) embedded in its domain.
inline std::shared_ptr<Geom3Real> cubeWithEmbeddedFace() {
    qntavrel::Part3Table t = parttest::cube();
    const DVec3 corners[4] = {DVec3(0.25, 0.25, 0.5), DVec3(0.75, 0.25, 0.5), DVec3(0.75, 0.75, 0.5),
                              DVec3(0.25, 0.75, 0.5)};
    qntavrel::Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(corners[0], DVec3(1, 0, 0), DVec3(0, 1, 0), 0, 0.5, 0, 0.5);
    f.parBox = {0.0, 0.5, 0.0, 0.5};
    f.up = 1;
    f.down = 1;
    for (int k = 0; k < 4; ++k) {
        qntavrel::Part3Table::Vertex v;
        v.point = corners[k];
        t.vertices.push_back(v);
        qntavrel::Part3Table::Edge e;
        e.start = 8 + k;
        e.end = 8 + (k + 1) % 4;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(corners[k], corners[(k + 1) % 4] - corners[k], 0.0, 1.0);
        t.edges.push_back(e);
        f.edges.emplace_back(12 + k, 1);
        f.vertexParams.push_back({8 + k, corners[k].x - 0.25, corners[k].y - 0.25});
    }
    t.faces.push_back(f);
    return parttest::part(t);
}

// The plan of face f of g shrinking to one vertex: every vertex and edge of the face (the
// physics view's adjacency) merge and collapse.
inline qngeom::CollapsePlanPtr wholeFaceToVertex(const Geom3Virtual& g, int f) {
    const std::shared_ptr<qngeom::DomAdj> adj = g.getDomAdj();
    std::vector<int> vertices;
    for (const auto& [v, code] : adj->getAdjForDimPair(2, 0, qngeom::MergeVoids)[static_cast<std::size_t>(f)])
        vertices.push_back(v);
    std::set<int> edges;
    for (const auto& [e, code] : adj->getAdjForDimPair(2, 1, qngeom::MergeVoids)[static_cast<std::size_t>(f)])
        edges.insert(e);
    return std::make_shared<qngeom::VirtCollapseFacTopoVtx>(f, vertices, edges, g, *g.getDomAdjMeshGeom());
}

// The corridor face of detailtest::corridor(c, length) moved by x0 along x: a corridor of width
// c from x0 + 1 to x0 + 1 + length about y = 0, edges 2 and 8 its sides.
inline detailtest::PlanarFace corridorAt(double x0, double c, double length) {
    const double x1 = x0 + 1 + length, w = x0 + 2 + length;
    return detailtest::PlanarFaceBuilder()
        .loop(detailtest::polygon({{x0, -2}, {x0 + 1, -2}, {x0 + 1, -c / 2}, {x1, -c / 2}, {x1, -2}, {w, -2}, {w, 2},
                                   {x1, 2}, {x1, c / 2}, {x0 + 1, c / 2}, {x0 + 1, 2}, {x0, 2}}))
        .build();
}

// Sheets of corridors 0.1 wide and 2 long: faces[k] = 1 puts a vertex inside the corridor of
// face k, loose in it, so that the corridor's piece after the cut cannot collapse.
inline detailtest::PlanarFace corridors(const std::vector<int>& withVertex) {
    std::vector<detailtest::PlanarFace> faces;
    std::vector<std::pair<int, DVec2>> loose;
    for (std::size_t k = 0; k < withVertex.size(); ++k) {
        const double x0 = 6.0 * static_cast<double>(k);
        faces.push_back(corridorAt(x0, 0.1, 2.0));
        if (withVertex[k]) loose.emplace_back(static_cast<int>(k), DVec2(x0 + 2, 0));
    }
    return detailtest::sheetOf(faces, loose);
}

// An edge plan that records what it is given instead of its chains and caps: the vertex
// pairs to merge (each in both orders), the vertex scores (the lower one of a vertex kept) and
// the edges that shrink with its face. Its chains are given member-wise.
class ScriptedEdgPlan : public qngeom::VirtCollapseFacTopoEdg {
public:
    ScriptedEdgPlan(int face, const qngeom::EdgeChain& chain1, const std::vector<int>& vertices1,
                    const qngeom::EdgeChain& chain2, const std::vector<int>& vertices2)
        : VirtCollapseFacTopoEdg(face, chain1, vertices1, 1.0, chain2, vertices2, 1.0, {}, {}, {}, {}) {}

    void addToMergeLists(std::vector<int>& from, std::vector<int>& to, std::map<int, double>& scores,
                         std::map<int, std::vector<int>>& edgeFaces) const override {
        for (const auto& [a, b] : pairs) {
            from.push_back(a);
            to.push_back(b);
            from.push_back(b);
            to.push_back(a);
        }
        for (const auto& [v, s] : vertexScores) {
            const auto [it, fresh] = scores.emplace(v, s);
            if (!fresh) it->second = std::min(it->second, s);
        }
        for (int e : edges) edgeFaces[e].push_back(face);
    }

    std::vector<std::pair<int, int>> pairs;
    std::map<int, double> vertexScores;
    std::vector<int> edges;
};

// A sheet of two faces: face 0 the rectangle [0, 2] x [0, 1] through P0 (0, 0), M0 (1, 0), P1
// (2, 0), Q1 (2, 1), M1 (1, 1), Q0 (0, 1) (vertices 0 to 5, edges 0 to 5 in that order), face 1
// the pentagon right of it through P1, R0 (3, 0), R1 (3, 0.5), R2 (3, 0.51) (vertices 6 to 8)
// and Q1, whose edge R1 R2 is short. Two edge plans over the rectangle's sides: face 0 onto
// P0 P1 with M1 inside its other side; face 1 from M1 round by Q0 and P0 to M0 and back by P1
// and Q1. Each plan's ends lie inside two different chains of the other, so neither survives;
// the first plan shrinks R1 R2 into R1.
struct CrossedPlans {
    detailtest::PlanarFace sheet;
    qngeom::CollapsePlanList plans;
    int shortEdge;
};

inline CrossedPlans crossedPlans() {
    using qngeom::Forward;
    using qngeom::Reverse;
    detailtest::PlanarSheetBuilder b;
    const int p0 = b.vertex({0, 0}), m0 = b.vertex({1, 0}), p1 = b.vertex({2, 0}), q1 = b.vertex({2, 1}),
              m1 = b.vertex({1, 1}), q0 = b.vertex({0, 1});
    const int r0 = b.vertex({3, 0}), r1 = b.vertex({3, 0.5}), r2 = b.vertex({3, 0.51});
    b.face(p0, {{m0}, {p1}, {q1}, {m1}, {q0}, {p0}});
    b.face(p1, {{r0}, {r1}, {r2}, {q1}, {p1}});
    CrossedPlans out{b.build(), {}, -1};
    const Geom3Virtual& g = *out.sheet.geom;
    const auto e = [&](int a, int c) { return detailtest::edgeBetween(g, a, c); };
    out.shortEdge = e(r1, r2);
    auto first = std::make_shared<ScriptedEdgPlan>(0, qngeom::EdgeChain{{e(p0, m0), Forward}, {e(m0, p1), Forward}},
                                                   std::vector<int>{p0, m0, p1},
                                                   qngeom::EdgeChain{{e(m1, q0), Reverse}, {e(q1, m1), Reverse}},
                                                   std::vector<int>{q0, m1, q1});
    first->pairs = {{r1, r2}};
    first->vertexScores = {{r1, 0.0}, {r2, 1.0}};
    first->edges = {out.shortEdge};
    auto second = std::make_shared<ScriptedEdgPlan>(
        1, qngeom::EdgeChain{{e(m1, q0), Forward}, {e(q0, p0), Forward}, {e(p0, m0), Forward}},
        std::vector<int>{m1, q0, p0, m0},
        qngeom::EdgeChain{{e(m0, p1), Forward}, {e(p1, q1), Forward}, {e(q1, m1), Forward}},
        std::vector<int>{m0, p1, q1, m1});
    out.plans = {first, second};
    return out;
}

} // namespace collapsetest
