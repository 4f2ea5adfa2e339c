// A small fixture maker of the adjacency tests: entity tables of 1-D, 2-D and 3-D topologies
// turned into the raw graphs and values that the geometries' builders produce.
#pragma once

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "dom2adj.h"
#include "dom3adj.h"

namespace adjtest {

using Pairs = std::vector<std::pair<int, int>>;

// The topology of a geometry as tables. Boundary entities (vertices in 1-D, edges in 2-D,
// faces in 3-D) carry (up, down) labels; in 3-D every edge lists its faces with the sense of use
// (1, -1, or 2 for both).
struct Topo {
    int sdim = 2;
    int nVtx = 0;
    int nDom = 1;
    int nVoids = 0;
    std::vector<std::array<int, 2>> edgVtx;
    std::vector<std::array<int, 2>> upDown;
    std::vector<Pairs> edgFac;
    Pairs isolVtxDom;  // (vertex, domain label)
    Pairs isolVtxFac;  // 3-D (vertex, face)
    Pairs isolEdgDom;  // 3-D (edge, domain label)
};

// The topology of a 2-D table (vertices with isolated and domain, edges with start, end, up
// and down, numDomains and numVoids), as the fixture takes it.
template <class Table> Topo topoOf2d(const Table& t) {
    Topo topo;
    topo.sdim = 2;
    topo.nVtx = static_cast<int>(t.vertices.size());
    topo.nDom = t.numDomains;
    topo.nVoids = t.numVoids;
    for (const auto& e : t.edges) {
        topo.edgVtx.push_back({e.start, e.end});
        topo.upDown.push_back({e.up, e.down});
    }
    for (std::size_t v = 0; v < t.vertices.size(); ++v)
        if (t.vertices[v].isolated) topo.isolVtxDom.emplace_back(static_cast<int>(v), t.vertices[v].domain);
    return topo;
}

inline Pairs uniq(Pairs p) {
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    return p;
}

inline Pairs join(const Pairs& a, const Pairs& b) {
    Pairs out;
    for (const auto& x : a)
        for (const auto& y : b)
            if (x.second == y.first) out.emplace_back(x.first, y.second);
    return uniq(out);
}

inline Pairs transpose(const Pairs& a) {
    Pairs out;
    for (const auto& x : a) out.emplace_back(x.second, x.first);
    return uniq(out);
}

inline Pairs minus(const Pairs& a, const Pairs& b) {
    Pairs out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

inline Pairs meet(const Pairs& a, const Pairs& b) {
    Pairs out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

inline Pairs withoutSelf(Pairs p) {
    p.erase(std::remove_if(p.begin(), p.end(), [](const auto& x) { return x.first == x.second; }), p.end());
    return p;
}

struct Built {
    std::vector<int> rows0, rows1;
    std::vector<qngeom::AdjGraphPtr> graphs;
    void add(int d1, int d2, const Pairs& pos, const Pairs& neg = {}, const Pairs& both = {}) {
        auto g = std::make_shared<AdjacencyGraph<int>>();
        g->append(uniq(pos), 1);
        g->append(uniq(neg), -1);
        g->append(uniq(both), 2);
        rows0.push_back(d1);
        rows1.push_back(d2);
        graphs.push_back(g);
    }
    // The three lists of a set-valued pair from its up and down pairs.
    void addSides(int d1, int d2, const Pairs& up, const Pairs& down) {
        Pairs a = uniq(up), b = uniq(down), both = meet(a, b);
        add(d1, d2, minus(a, both), minus(b, both), both);
    }
};

// The graphs in the order of the complete pair list of the dimension, and the adjacency.
inline std::shared_ptr<qngeom::DomAdj> makeAdj(const Topo& t) {
    Built b;
    const int nBnd = static_cast<int>(t.upDown.size());
    Pairs bndUp, bndDown, domDom;
    for (int x = 0; x < nBnd; ++x) {
        bndUp.emplace_back(x, t.upDown[x][0]);
        bndDown.emplace_back(x, t.upDown[x][1]);
        if (t.upDown[x][0] != t.upDown[x][1]) {
            domDom.emplace_back(t.upDown[x][0], t.upDown[x][1]);
            domDom.emplace_back(t.upDown[x][1], t.upDown[x][0]);
        }
    }
    std::vector<int> numEnt;
    if (t.sdim == 1) {
        Pairs vv;
        for (int i = 0; i + 1 < t.nVtx; ++i)
            if (t.upDown[i][0] > 0 && t.upDown[i + 1][1] > 0) {
                vv.emplace_back(i, i + 1);
                vv.emplace_back(i + 1, i);
            }
        b.add(0, 0, vv);
        b.addSides(0, 1, bndUp, bndDown);
        b.add(1, 1, domDom);
        numEnt = {t.nVtx, t.nDom};
        return std::make_shared<qngeom::Dom2Adj>(1, numEnt, qngeom::DimPairs{b.rows0, b.rows1}, b.graphs, t.nVoids);
    }
    const int nEdg = static_cast<int>(t.edgVtx.size());
    Pairs vv, vePos, veNeg, veBoth, VE, WE;
    for (int e = 0; e < nEdg; ++e) {
        int s = t.edgVtx[e][0], v = t.edgVtx[e][1];
        if (s != v) {
            if (s >= 0 && v >= 0) {
                vv.emplace_back(s, v);
                vv.emplace_back(v, s);
            }
        }
        if (s >= 0 && v >= 0 && s != v) {
            vePos.emplace_back(s, e);
            veNeg.emplace_back(v, e);
        }
        if (s >= 0 && s == v) veBoth.emplace_back(s, e);
        if (s >= 0 && v >= 0) {
            VE.emplace_back(s, e);
            VE.emplace_back(v, e);
        }
        if (s >= 0) WE.emplace_back(s, e);
        if (v >= 0) WE.emplace_back(v, e);
    }
    VE = uniq(VE);
    WE = uniq(WE);
    Pairs EW = transpose(WE);
    Pairs EE = withoutSelf(join(EW, WE));
    if (t.sdim == 2) {
        Pairs ED = uniq([&] { Pairs p = bndUp; p.insert(p.end(), bndDown.begin(), bndDown.end()); return p; }());
        Pairs VD = join(VE, ED);
        VD.insert(VD.end(), t.isolVtxDom.begin(), t.isolVtxDom.end());
        b.add(0, 0, vv);
        b.add(0, 1, vePos, veNeg, veBoth);
        b.add(0, 2, VD);
        b.add(1, 1, EE);
        b.addSides(1, 2, bndUp, bndDown);
        b.add(2, 2, domDom);
        numEnt = {t.nVtx, nEdg, t.nDom};
        return std::make_shared<qngeom::Dom2Adj>(2, numEnt, qngeom::DimPairs{b.rows0, b.rows1}, b.graphs, t.nVoids);
    }
    Pairs EF, P, N;
    for (int e = 0; e < static_cast<int>(t.edgFac.size()); ++e)
        for (const auto& [f, value] : t.edgFac[e]) {
            EF.emplace_back(e, f);
            if (value == 1 || value == 2) P.emplace_back(e, f);
            if (value != 1) N.emplace_back(e, f);
        }
    EF = uniq(EF);
    P = uniq(P);
    N = uniq(N);
    Pairs FE = transpose(EF);
    Pairs FD = uniq([&] { Pairs p = bndUp; p.insert(p.end(), bndDown.begin(), bndDown.end()); return p; }());
    Pairs VF = join(VE, EF);
    VF.insert(VF.end(), t.isolVtxFac.begin(), t.isolVtxFac.end());
    VF = uniq(VF);
    Pairs VD = join(VF, FD), ED = join(EF, FD);
    VD.insert(VD.end(), t.isolVtxDom.begin(), t.isolVtxDom.end());
    for (const auto& [e, label] : t.isolEdgDom) {
        ED.emplace_back(e, label);
        for (int v : t.edgVtx[e])
            if (v >= 0) VD.emplace_back(v, label);
    }
    Pairs both = meet(P, N);
    b.add(0, 0, vv);
    b.add(0, 1, vePos, veNeg, veBoth);
    b.add(0, 2, VF);
    b.add(0, 3, VD);
    b.add(1, 1, EE);
    b.add(1, 2, minus(P, both), minus(N, both), both);
    b.add(1, 3, ED);
    b.add(2, 2, withoutSelf(join(FE, EF)));
    b.addSides(2, 3, bndUp, bndDown);
    b.add(3, 3, domDom);
    numEnt = {t.nVtx, nEdg, nBnd, t.nDom};
    return std::make_shared<qngeom::Dom3Adj>(3, numEnt, qngeom::DimPairs{b.rows0, b.rows1}, b.graphs, t.nVoids);
}

// 1-D: vertex 0 at x = 0 and vertex 1 at x = 1 with one domain between them.
inline Topo interval() {
    Topo t;
    t.sdim = 1;
    t.nVtx = 2;
    t.upDown = {{1, 0}, {0, 1}};
    return t;
}

// A cube of 8 vertices (bit i of a vertex number is coordinate i), 12 edges from the lower to
// the higher vertex and 6 faces, appended to t with the given up and down labels; face edges
// carry the sense of a boundary loop counter-clockwise about the outward normal.
inline void addCube(Topo& t, int up, int down) {
    const int v0 = t.nVtx, e0 = static_cast<int>(t.edgVtx.size()), f0 = static_cast<int>(t.upDown.size());
    t.nVtx += 8;
    std::map<std::pair<int, int>, int> edgeOf;
    for (int v = 0; v < 8; ++v)
        for (int axis = 0; axis < 3; ++axis)
            if (!(v >> axis & 1)) {
                edgeOf[{v, v | 1 << axis}] = static_cast<int>(t.edgVtx.size()) - e0;
                t.edgVtx.push_back({v0 + v, v0 + (v | 1 << axis)});
            }
    t.edgFac.resize(t.edgVtx.size());
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            int f = f0 + axis * 2 + side;
            t.upDown.push_back({up, down});
            int b = (axis + 1) % 3, c = (axis + 2) % 3;
            int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            std::vector<int> ring;
            for (auto& q : corner) ring.push_back(side << axis | q[0] << b | q[1] << c);
            if (side == 0) std::reverse(ring.begin(), ring.end());
            for (int k = 0; k < 4; ++k) {
                int u = ring[k], w = ring[(k + 1) % 4];
                int e = e0 + edgeOf[{std::min(u, w), std::max(u, w)}];
                t.edgFac[e].emplace_back(f, u < w ? 1 : -1);
            }
        }
}

}  // namespace adjtest

#include <gtest/gtest.h>

#include "exception.h"

namespace adjtest {

// The failure of f, checked for key and source; an empty exception when f does not throw.
template <class F>
qnbase::Exception thrown(const char* key, const char* file, F&& f) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        EXPECT_EQ(e.getFile(0), file) << e.toString();
        return e;
    }
    ADD_FAILURE() << "no exception, expected " << key;
    return qnbase::Exception();
}

// Items of one list as plain pairs.
inline Pairs items(const qngeom::AdjSet& s) { return Pairs(s.begin(), s.end()); }

// A 2-D topology of edges only, each with domain 1 on the up side.
inline Topo edges2(int nVtx, std::vector<std::array<int, 2>> edges) {
    Topo t;
    t.sdim = 2;
    t.nVtx = nVtx;
    t.edgVtx = std::move(edges);
    t.upDown.assign(t.edgVtx.size(), {1, 0});
    return t;
}

}  // namespace adjtest
