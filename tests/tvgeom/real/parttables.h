// Table parts for the tests of the 3-D geometry classes: the kernel's builders, hand tables of
// the cases the builders do not make, and the brute-force adjacency of a table.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "assoc/adjfixture.h"
#include "real/voidblock.h"
#include "domadj.h"
#include "geom.h"
#include "geomassoc.h"
#include "initializegeom.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tvtavrelgeom.h"

namespace parttest {

using qntavrel::Part3Table;
using qntavrel::Tavrel3Part;
using qnvec::DVec3;

// Runs f, reporting a qnbase::Exception with its messages instead of an unknown exception.
template <class F> void reported(F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
}

inline void init() {
    static const bool once = [] {
        initializeTavrelGeom();
        return true;
    }();
    (void)once;
}

inline std::shared_ptr<Tavrel3Part> part(const Part3Table& t) {
    init();
    return std::make_shared<Tavrel3Part>(t);
}

// A curve object (type 1) of one isolated edge without a curve from (0, 0, 0) to (1, 0, 0)
// through the given points.
inline Part3Table curveObject(std::vector<DVec3> points) {
    Part3Table t;
    t.type = 1;
    t.vertices.resize(2);
    t.vertices[1].point = DVec3(1, 0, 0);
    Part3Table::Edge e;
    e.start = 0;
    e.end = 1;
    e.points = std::move(points);
    e.isolated = true;
    t.edges.push_back(std::move(e));
    return t;
}

inline Part3Table cube(int type = 3) { return qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1), type); }

// The curve object of the edges of p that join the given pairs of points (either way round):
// a polyline tool made of a builder's straight edges. Every pair must name an edge of p.
inline std::shared_ptr<Geom> edgesBetween(const Tavrel3Part& p, const std::vector<std::pair<DVec3, DVec3>>& ends) {
    const Part3Table& t = p.table();
    const auto at = [&](int v, const DVec3& q) {
        return (t.vertices.at(static_cast<std::size_t>(v)).point - q).norm2() < 1e-24;
    };
    std::vector<int> picked;
    for (const auto& [a, b] : ends)
        for (std::size_t e = 0; e < t.edges.size(); ++e) {
            const Part3Table::Edge& row = t.edges[e];
            if ((at(row.start, a) && at(row.end, b)) || (at(row.start, b) && at(row.end, a)))
                picked.push_back(static_cast<int>(e));
        }
    EXPECT_EQ(picked.size(), ends.size()) << "a pair without its edge";
    std::shared_ptr<qngeom::GeomAssoc> assoc;
    return static_cast<const Geom&>(p).extractEntities(1, picked, assoc);
}

// The topology of a table as the brute-force adjacency fixture takes it.
inline adjtest::Topo topoOf(const Part3Table& t) {
    adjtest::Topo topo;
    topo.sdim = 3;
    topo.nVtx = static_cast<int>(t.vertices.size());
    topo.nDom = t.numDomains;
    topo.nVoids = t.numVoids;
    for (const auto& e : t.edges) topo.edgVtx.push_back({e.start, e.end});
    topo.edgFac.resize(t.edges.size());
    for (std::size_t f = 0; f < t.faces.size(); ++f) {
        topo.upDown.push_back({t.faces[f].up, t.faces[f].down});
        for (const auto& [e, value] : t.faces[f].edges)
            topo.edgFac[static_cast<std::size_t>(e)].emplace_back(static_cast<int>(f), value);
    }
    for (std::size_t v = 0; v < t.vertices.size(); ++v) {
        if (t.vertices[v].isolated) topo.isolVtxDom.emplace_back(static_cast<int>(v), t.vertices[v].domain);
        for (int f : t.vertices[v].faces) topo.isolVtxFac.emplace_back(static_cast<int>(v), f);
    }
    for (std::size_t e = 0; e < t.edges.size(); ++e)
        if (t.edges[e].isolated) topo.isolEdgDom.emplace_back(static_cast<int>(e), t.edges[e].domain);
    return topo;
}

// Sorted (first, second, value) records of one pair.
inline std::vector<std::array<int, 3>> records(const qngeom::DomAdj& adj, int d1, int d2) {
    std::vector<qngeom::AdjGraphPtr> g;
    adj.getAdjGraphs({{d1}, {d2}}, g);
    std::vector<std::array<int, 3>> out;
    for (const auto& r : g.at(0)->records) out.push_back({r.first, r.second, r.value});
    std::sort(out.begin(), out.end());
    return out;
}

// Every pair of the complete adjacency against the brute force of the table.
inline void expectAdjacencyOfTable(const Tavrel3Part& p) {
    const auto expected = adjtest::makeAdj(topoOf(p.table()));
    const auto got = p.getDomAdj();
    const int pairs[10][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
    for (const auto& pr : pairs) {
        SCOPED_TRACE(testing::Message() << "pair (" << pr[0] << "," << pr[1] << ")");
        EXPECT_EQ(records(*got, pr[0], pr[1]), records(*expected, pr[0], pr[1]));
    }
    for (int d = 0; d <= 3; ++d) EXPECT_EQ(got->getNumEnt(d), expected->getNumEnt(d));
}

// The unit cube with an isolated vertex, an isolated edge inside the domain and a vertex
// inside face 5 (z = 1), and one more free vertex outside (type -1).
inline Part3Table cubeWithInnerEntities() {
    Part3Table t = cube();
    t.type = -1;
    Part3Table::Vertex a, b, c, d, onFace;
    a.point = DVec3(0.5, 0.5, 0.5);
    a.isolated = true;
    a.domain = 1;
    b.point = DVec3(0.2, 0.2, 0.2);
    c.point = DVec3(0.8, 0.2, 0.2);
    onFace.point = DVec3(0.5, 0.5, 1.0);
    onFace.faces = {5};
    d.point = DVec3(5, 5, 5);
    d.isolated = true;
    t.vertices.insert(t.vertices.end(), {a, b, c, onFace, d});
    Part3Table::Edge e;
    e.start = 9;
    e.end = 10;
    e.curve = std::make_shared<qntavrel::TavrelLine3>(b.point, DVec3(1, 0, 0), 0.0, 0.6);
    e.t0 = 0.0;
    e.t1 = 0.6;
    e.isolated = true;
    e.domain = 1;
    t.edges.push_back(e);
    t.faces[5].vertexParams.push_back({11, 0.5, 0.5});
    return t;
}

}  // namespace parttest

namespace parttest {

// a with the entities of b appended; vertices of b at a vertex of a (exactly) become that
// vertex, edges of b between two such vertices with the same curve interval ends become that
// edge. b's domain labels > 0 are shifted by a's domain count.
inline Part3Table merge(Part3Table a, const Part3Table& b) {
    std::vector<int> vmap, emap;
    for (const auto& v : b.vertices) {
        int found = -1;
        for (std::size_t i = 0; i < a.vertices.size(); ++i)
            if ((a.vertices[i].point - v.point).norm() == 0.0) found = static_cast<int>(i);
        if (found < 0) {
            found = static_cast<int>(a.vertices.size());
            a.vertices.push_back(v);
        }
        vmap.push_back(found);
    }
    for (auto e : b.edges) {
        const int s = vmap[static_cast<std::size_t>(e.start)], t = vmap[static_cast<std::size_t>(e.end)];
        int found = -1;
        for (std::size_t i = 0; i < a.edges.size(); ++i)
            if (a.edges[i].start == s && a.edges[i].end == t && a.edges[i].curve && e.curve &&
                dynamic_cast<const qntavrel::TavrelLine3*>(a.edges[i].curve.get()) &&
                dynamic_cast<const qntavrel::TavrelLine3*>(e.curve.get()))
                found = static_cast<int>(i);
        if (found < 0) {
            found = static_cast<int>(a.edges.size());
            e.start = s;
            e.end = t;
            a.edges.push_back(e);
        }
        emap.push_back(found);
    }
    const int shift = a.numDomains;
    for (auto f : b.faces) {
        for (auto& [e, value] : f.edges) e = emap[static_cast<std::size_t>(e)];
        for (auto& p : f.vertexParams) p.vertex = vmap[static_cast<std::size_t>(p.vertex)];
        if (f.up > 0) f.up += shift;
        if (f.down > 0) f.down += shift;
        a.faces.push_back(f);
    }
    a.numDomains += b.numDomains;
    return a;
}

// Two unit cubes (domains 1 and 2) touching along one edge, which four faces share.
inline Part3Table nonManifoldEdge() {
    return merge(cube(), qntavrel::makeBlock(DVec3(1, 1, 0), DVec3(2, 2, 1)));
}

// The square [0, 3]^2 in z = 0 with the hole [1, 2]^2, joined to it by a bridge edge from
// (0, 0) to (1, 1) that the face uses both ways; a surface object.
inline Part3Table faceWithHoleAndBridge() {
    Part3Table t;
    t.type = 2;
    const double outer[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, inner[4][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    for (const auto& p : outer) {
        Part3Table::Vertex v;
        v.point = DVec3(p[0], p[1], 0);
        t.vertices.push_back(v);
    }
    for (const auto& p : inner) {
        Part3Table::Vertex v;
        v.point = DVec3(p[0], p[1], 0);
        t.vertices.push_back(v);
    }
    auto line = [&](int a, int b) {
        Part3Table::Edge e;
        e.start = a;
        e.end = b;
        const DVec3 d = t.vertices[static_cast<std::size_t>(b)].point - t.vertices[static_cast<std::size_t>(a)].point;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(t.vertices[static_cast<std::size_t>(a)].point, d * (1.0 / d.norm()),
                                                          0.0, d.norm());
        e.t1 = d.norm();
        t.edges.push_back(e);
    };
    for (int k = 0; k < 4; ++k) line(k, (k + 1) % 4);
    for (int k = 0; k < 4; ++k) line(4 + k, 4 + (k + 1) % 4);
    line(0, 4);
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), 0, 3, 0, 3);
    f.parBox = {0, 3, 0, 3};
    for (int k = 0; k < 4; ++k) f.edges.emplace_back(k, 1);
    for (int k = 4; k < 8; ++k) f.edges.emplace_back(k, -1);
    f.edges.emplace_back(8, 2);
    for (int v = 0; v < 8; ++v)
        f.vertexParams.push_back({v, t.vertices[static_cast<std::size_t>(v)].point.x, t.vertices[static_cast<std::size_t>(v)].point.y});
    t.faces.push_back(f);
    return t;
}

// A tube of one face over the whole cylinder: bottom and top full circles as closed edges at
// vertices 0 and 1, the seam from 0 to 1 listed once with value 2; a surface object.
inline Part3Table seamTube() {
    Part3Table t;
    t.type = 2;
    const double h = 2.0, pi = M_PI;
    Part3Table::Vertex a, b;
    a.point = DVec3(1, 0, 0);
    b.point = DVec3(1, 0, h);
    t.vertices = {a, b};
    auto circle = [&](double z, int v, int sense) {
        Part3Table::Edge e;
        e.start = e.end = v;
        e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, z), DVec3(1, 0, 0), DVec3(0, 1, 0), 1.0);
        e.t0 = 0;
        e.t1 = 2 * pi;
        e.sense = sense;
        t.edges.push_back(e);
    };
    circle(0, 0, 1);
    circle(h, 1, 1);
    Part3Table::Edge seam;
    seam.start = 0;
    seam.end = 1;
    seam.curve = std::make_shared<qntavrel::TavrelLine3>(a.point, DVec3(0, 0, 1), 0.0, h);
    seam.t1 = h;
    t.edges.push_back(seam);
    Part3Table::Face f;
    f.surface = std::make_shared<qntavrel::TavrelCylinder>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0),
                                                           DVec3(0, 0, 1), 1.0, 0, 2 * pi, 0, h, true);
    f.parBox = {0, 2 * pi, 0, h};
    f.edges = {{0, 1}, {1, -1}, {2, 2}};
    f.vertexParams = {{0, 0, 0}, {1, 0, h}};
    t.faces.push_back(f);
    return t;
}

}  // namespace parttest

namespace parttest {

// The prism over the triangle (0, 0), (1, 0), (0, 1) from z = 0 to 1: vertices 0..2 below and
// 3..5 above, edges 0..2 and 3..5 around the triangles, 6..8 upwards; faces bottom, top, y = 0,
// x = 0 and the slanted one, normals outward, one domain.
inline Part3Table prism() {
    Part3Table t;
    t.type = 3;
    t.numDomains = 1;
    const DVec3 p[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    for (const DVec3& q : p) {
        Part3Table::Vertex v;
        v.point = q;
        t.vertices.push_back(v);
    }
    const int ends[9][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}, {0, 3}, {1, 4}, {2, 5}};
    for (const auto& e : ends) {
        Part3Table::Edge edge;
        edge.start = e[0];
        edge.end = e[1];
        const DVec3 d = p[e[1]] - p[e[0]];
        edge.curve = std::make_shared<qntavrel::TavrelLine3>(p[e[0]], d * (1.0 / d.norm()), 0.0, d.norm());
        edge.t1 = d.norm();
        t.edges.push_back(edge);
    }
    auto face = [&](DVec3 origin, DVec3 du, DVec3 dv, std::vector<std::pair<int, int>> edges, std::vector<int> verts) {
        Part3Table::Face f;
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (int v : verts) {
            const DVec3 r = p[v] - origin;
            const double uv[2] = {dot(r, du), dot(r, dv)};
            for (int k = 0; k < 2; ++k) {
                lo[k] = std::min(lo[k], uv[k]);
                hi[k] = std::max(hi[k], uv[k]);
            }
            f.vertexParams.push_back({v, uv[0], uv[1]});
        }
        f.surface = std::make_shared<qntavrel::TavrelPlane>(origin, du, dv, lo[0], hi[0], lo[1], hi[1]);
        f.parBox = {lo[0], hi[0], lo[1], hi[1]};
        f.edges = std::move(edges);
        f.down = 1;
        t.faces.push_back(f);
    };
    const DVec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), slant = DVec3(-1, 1, 0) * (1 / std::sqrt(2.0));
    face(p[0], y, x, {{0, -1}, {1, -1}, {2, -1}}, {0, 1, 2});
    face(p[3], x, y, {{3, 1}, {4, 1}, {5, 1}}, {3, 4, 5});
    face(p[0], x, z, {{0, 1}, {7, 1}, {3, -1}, {6, -1}}, {0, 1, 4, 3});
    face(p[0], z, y, {{6, 1}, {5, -1}, {8, -1}, {2, 1}}, {0, 3, 5, 2});
    face(p[1], slant, z, {{1, 1}, {8, 1}, {4, -1}, {7, -1}}, {1, 2, 5, 4});
    return t;
}

}  // namespace parttest
