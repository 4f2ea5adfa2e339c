// Real parts from the kernel's table parts for the tests of virtual entities and topologies,
// and the helpers that lay a topology over a part and edit it through its primitives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "domadj.h"
#include "edgepolygon.h"
#include "geom3virtual.h"
#include "real/parttables.h"
#include "real/planetables.h"
#include "real/tavrel2tables.h"
#include "virtualentity.h"
#include "virtualtopo.h"

namespace virtualtest {

using qngeom::RealEntList;
using qngeom::VirtualEntList;
using qngeom::VirtualEntPtr;
using qntavrel::Part2Table;
using qntavrel::Part3Table;
using qntavrel::Tavrel2Part;
using qntavrel::Tavrel3Part;
using qnvec::DVec2;
using qnvec::DVec3;

// Runs f and answers the key of the qnbase::Exception it throws ("" for none); file gets the
// thrower's source name, detail the newest detail.
template <class F> std::string keyOf(F&& f, std::string* file = nullptr, std::string* detail = nullptr) {
    try {
        f();
    } catch (const qnbase::Exception& e) {
        if (file) *file = e.getFile(0);
        if (detail) *detail = e.getDetail(0);
        return e.getMessages().empty() ? std::string("?") : e.getMessage(0);
    }
    return "";
}

// The answers of ask() on n POSIX threads started together, one per thread.
template <class Ask> auto answersOnThreads(int n, Ask&& ask) {
    std::vector<decltype(ask())> seen(static_cast<std::size_t>(n));
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < n; ++t)
        pool.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            seen[static_cast<std::size_t>(t)] = ask();
        });
    go = true;
    for (auto& t : pool) t.join();
    return seen;
}

// The index of the table edge from vertex s to vertex e (-1 when none).
template <class Table> int edgeBetween(const Table& t, int s, int e) {
    for (std::size_t i = 0; i < t.edges.size(); ++i)
        if (t.edges[i].start == s && t.edges[i].end == e) return static_cast<int>(i);
    return -1;
}

// --- 3-D parts ---

inline std::shared_ptr<Tavrel3Part> unitBox() { return parttest::part(parttest::cube()); }

// The block [0, 10] x [0, 1] x [0, 1] whose edge from vertex 0 to vertex 1 (along x, length 10)
// is made of three collinear real edges: edge 0 (x 0..3), then longEdgeChain[1] (3..6) and
// longEdgeChain[2] (6..10).
inline std::shared_ptr<Tavrel3Part> longEdgeBlock(std::vector<int>* longEdgeChain = nullptr) {
    auto p = parttest::part(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(10, 1, 1)));
    const int e = edgeBetween(p->table(), 0, 1);
    std::vector<int> vertices, edges;
    p->partitionEdgeFromParam(e, {0.3, 0.6}, true, vertices, edges);
    if (longEdgeChain) *longEdgeChain = {edges.at(0), edges.at(1), edges.at(2)};
    return p;
}

// Two unit cubes sharing the face x = 1 (domain 1 below x = 1, domain 2 above).
inline std::shared_ptr<Tavrel3Part> twoBoxes() {
    Part3Table t = parttest::merge(parttest::cube(), qntavrel::makeBlock(DVec3(1, 0, 0), DVec3(2, 1, 1)));
    // Face 6 is the second block's face x = 1, a copy of face 1 (normal +x, domain 1 below).
    t.faces.erase(t.faces.begin() + 6);
    t.faces[1].up = 2;
    t.faces[1].down = 1;
    return parttest::part(t);
}

using planetables::boxWithSplitTop;

// --- 2-D parts ---

inline std::shared_ptr<Tavrel2Part> rectangle() { return table2test::part(table2test::square({0, 0}, {10, 2})); }

// The rectangle [0, 10] x [0, 2] whose bottom edge is three collinear edges: edge 0 (x 0..3),
// bottomChain[1] (3..6) and bottomChain[2] (6..10).
inline std::shared_ptr<Tavrel2Part> rectangleWithSplitBottom(std::vector<int>* bottomChain = nullptr) {
    auto p = rectangle();
    std::vector<int> vertices, edges;
    p->partitionEdgeFromParam(0, {0.3, 0.6}, true, vertices, edges);
    if (bottomChain) *bottomChain = {edges.at(0), edges.at(1), edges.at(2)};
    return p;
}

inline std::shared_ptr<Tavrel2Part> twoRectangles() { return table2test::part(table2test::twoSquares()); }

// The unit disc bounded by four quarter arcs of one circle, counter-clockwise from (1, 0).
inline std::shared_ptr<Tavrel2Part> disc() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{1, 0}}, {{0, 1}}, {{-1, 0}}, {{0, -1}}};
    auto circle = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    for (int k = 0; k < 4; ++k) {
        Part2Table::Edge e;
        e.start = k;
        e.end = (k + 1) % 4;
        e.curve = circle;
        e.t0 = k * std::numbers::pi / 2;
        e.t1 = (k + 1) * std::numbers::pi / 2;
        e.up = 1;
        e.down = 0;
        t.edges.push_back(e);
    }
    return table2test::part(t);
}

// The disc of radius 2 about the origin bounded by one full circle without vertex (edge 0,
// counter-clockwise); a 2-D part, or in 3-D a surface object of one planar face in z = 0.
inline std::shared_ptr<Tavrel2Part> ringDisc2() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    Part2Table::Edge e;
    e.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 2.0);
    e.t0 = 0.0;
    e.t1 = 2 * std::numbers::pi;
    e.up = 1;
    e.down = 0;
    t.edges.push_back(e);
    return table2test::part(t);
}

inline std::shared_ptr<Tavrel3Part> ringDisc3() {
    const double r = 2.0;
    Part3Table t;
    t.type = 2;
    Part3Table::Edge e;
    e.curve = std::make_shared<qntavrel::TavrelCircle3>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), r);
    e.t0 = 0.0;
    e.t1 = 2 * std::numbers::pi;
    t.edges.push_back(e);
    Part3Table::Face disc;
    disc.surface = std::make_shared<qntavrel::TavrelPlane>(DVec3(0, 0, 0), DVec3(1, 0, 0), DVec3(0, 1, 0), -r, r, -r, r);
    disc.parBox = {-r, r, -r, r};
    disc.edges = {{0, 1}};
    t.faces.push_back(disc);
    return parttest::part(t);
}

// The square [0, 2]^2 with a slit from (1, 0) to (1, 1): edge 1 runs up its left lip from
// vertex 1 to the tip (vertex 2), edge 2 down its right lip to vertex 3, which lies on vertex 1.
inline std::shared_ptr<Tavrel2Part> slitSquare() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{1, 0}}, {{2, 0}}, {{2, 2}}, {{0, 2}}};
    for (int k = 0; k < 7; ++k) t.edges.push_back(table2test::segment(t, k, (k + 1) % 7, 1, 0));
    return table2test::part(t);
}

// A kernel line from a to b that reports a chosen number of mesh resolution points, which the
// kernel's own curves cannot be told.
template <int D> class ResolutionLine : public qntavrel::TavrelLine<D> {
public:
    using Point = typename qntavrel::TavrelLine<D>::Point;
    ResolutionLine(const Point& a, const Point& b, int points)
        : qntavrel::TavrelLine<D>(a, b - a, 0.0, 1.0), points_(points) {}
    int getMeshResPoints(int) const override { return points_; }

private:
    int points_;
};

// Curve objects of two collinear edges along the x axis: (0, 0) to (9.99, 0) with 10
// resolution points, then on to (10, 0) with 2.
inline std::shared_ptr<Tavrel2Part> resolutionWire() {
    Part2Table t;
    t.type = 1;
    t.numDomains = 0;
    t.vertices = {{{0, 0}}, {{9.99, 0}}, {{10, 0}}};
    const int counts[2] = {10, 2};
    for (int k = 0; k < 2; ++k) {
        Part2Table::Edge e = table2test::segment(t, k, k + 1, 0, 0);
        e.curve = std::make_shared<ResolutionLine<2>>(t.vertices[static_cast<std::size_t>(k)].point,
                                                      t.vertices[static_cast<std::size_t>(k) + 1].point, counts[k]);
        t.edges.push_back(e);
    }
    return table2test::part(t);
}

inline std::shared_ptr<Tavrel3Part> resolutionWire3() {
    Part3Table t;
    t.type = 1;
    t.numDomains = 0;
    t.vertices.resize(3);
    t.vertices[0].point = DVec3(0, 0, 0);
    t.vertices[1].point = DVec3(9.99, 0, 0);
    t.vertices[2].point = DVec3(10, 0, 0);
    const int counts[2] = {10, 2};
    for (int k = 0; k < 2; ++k) {
        Part3Table::Edge e;
        e.start = k;
        e.end = k + 1;
        e.isolated = true;
        e.curve = std::make_shared<ResolutionLine<3>>(t.vertices[static_cast<std::size_t>(k)].point,
                                                      t.vertices[static_cast<std::size_t>(k) + 1].point, counts[k]);
        t.edges.push_back(e);
    }
    return parttest::part(t);
}

// The lens between the upper half of the unit circle (edge 0, from (1, 0) to (-1, 0)) and the
// arc of radius sqrt(2) about (0, 1) below it (edge 1, back to (1, 0)).
inline std::shared_ptr<Tavrel2Part> lens() {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    t.vertices = {{{1, 0}}, {{-1, 0}}};
    Part2Table::Edge upper, lower;
    upper.start = 0, upper.end = 1, upper.up = 1, upper.down = 0;
    upper.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 0), DVec2(1, 0), DVec2(0, 1), 1.0);
    upper.t0 = 0, upper.t1 = std::numbers::pi;
    lower.start = 1, lower.end = 0, lower.up = 1, lower.down = 0;
    lower.curve = std::make_shared<qntavrel::TavrelCircle2>(DVec2(0, 1), DVec2(1, 0), DVec2(0, 1), std::sqrt(2.0));
    lower.t0 = 1.25 * std::numbers::pi, lower.t1 = 1.75 * std::numbers::pi;
    t.edges = {upper, lower};
    return table2test::part(t);
}

// The regular polygon of n corners on the circle of radius 10 about the origin, its edges
// counter-clockwise.
inline std::shared_ptr<Tavrel2Part> regularPolygon(int n) {
    Part2Table t;
    t.type = 2;
    t.numDomains = 1;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi * k / n;
        t.vertices.push_back({{10 * std::cos(a), 10 * std::sin(a)}});
    }
    for (int k = 0; k < n; ++k) t.edges.push_back(table2test::segment(t, k, (k + 1) % n, 1, 0));
    return table2test::part(t);
}

// --- Parts for collapsing edges ---

using planetables::planePolyhedron;

// The unit box with the corner at the origin cut off by the plane through (eps, 0, 0),
// (0, eps, 0) and (0, 0, eps): vertices 0, 1, 2 at those points, then the other seven corners
// of the box (3 to 9 in the order of makeBlock without its corner 0); one small triangle (face 6,
// edges 0-1, 0-2 and 1-2 short), three pentagons (faces 0, 2, 4 at x, y, z = 0) and three squares
// (faces 1, 3, 5 at x, y, z = 1): 10 vertices, 15 edges, 7 faces.
inline std::shared_ptr<Tavrel3Part> truncatedCornerBox(double eps) {
    const std::vector<DVec3> p = {DVec3(eps, 0, 0), DVec3(0, eps, 0), DVec3(0, 0, eps), DVec3(1, 0, 0),
                                  DVec3(0, 1, 0),   DVec3(1, 1, 0),   DVec3(0, 0, 1),   DVec3(1, 0, 1),
                                  DVec3(0, 1, 1),   DVec3(1, 1, 1)};
    return parttest::part(planePolyhedron(p, {{DVec3(-1, 0, 0), {1, 4, 8, 6, 2}},
                                              {DVec3(1, 0, 0), {3, 5, 9, 7}},
                                              {DVec3(0, -1, 0), {0, 3, 7, 6, 2}},
                                              {DVec3(0, 1, 0), {4, 5, 9, 8}},
                                              {DVec3(0, 0, -1), {0, 3, 5, 4, 1}},
                                              {DVec3(0, 0, 1), {6, 7, 9, 8}},
                                              {DVec3(-1, -1, -1), {0, 1, 2}}}));
}

// Three straight isolated edges 0-1, 1-2 and 2-0 between the vertices (0, 0, 0), (1, 0, 0) and
// (0, 1, 0): a wire triangle without a face.
inline std::shared_ptr<Tavrel3Part> wireTriangle3() {
    Part3Table t;
    t.type = 1;
    t.vertices.resize(3);
    t.vertices[1].point = DVec3(1, 0, 0);
    t.vertices[2].point = DVec3(0, 1, 0);
    for (int k = 0; k < 3; ++k) {
        Part3Table::Edge e;
        e.start = k;
        e.end = (k + 1) % 3;
        const DVec3 from = t.vertices[static_cast<std::size_t>(e.start)].point;
        const DVec3 to = t.vertices[static_cast<std::size_t>(e.end)].point;
        e.curve = std::make_shared<qntavrel::TavrelLine3>(from, to - from, 0.0, 1.0);
        e.isolated = true;
        t.edges.push_back(e);
    }
    return parttest::part(t);
}

// The two unit squares of twoSquares (domain 1 on [0, 1]^2, domain 2 on [1, 2] x [0, 1]) and a
// small triangle inside domain 1 as domain 3: vertices 6, 7, 8 at (0.4, 0.4), (0.6, 0.4) and
// (0.5, 0.55), edges 7 (6-7), 8 (7-8) and 9 (8-6) counter-clockwise with domain 3 on their
// left. Every edge of the triangle may collapse.
inline std::shared_ptr<Tavrel2Part> threeDomains2() {
    Part2Table t = table2test::twoSquares();
    t.numDomains = 3;
    t.vertices.push_back({{0.4, 0.4}});
    t.vertices.push_back({{0.6, 0.4}});
    t.vertices.push_back({{0.5, 0.55}});
    for (int k = 0; k < 3; ++k) t.edges.push_back(table2test::segment(t, 6 + k, 6 + (k + 1) % 3, 3, 1));
    return table2test::part(t);
}

// --- Topologies ---

// The edge-vertex table of a geometry.
inline Array<int, 2> edgVtxOf(const Geom& g) {
    Array<int, 2> out;
    g.getEdgVtx(out);
    return out;
}

// Edits a topology through its primitives the way the virtual operations do: every edit works
// on the full mesh lists and then derives the physics lists (no mesh-control entities), so
// that both lists, numPhysicsEnt and the ignored tail stay consistent.
class TopoEditor {
public:
    // A topology laid over real, one RealEnt per real entity.
    explicit TopoEditor(const Geom& real) { topo_.init(real); }

    qngeom::VirtualTopo& topo() { return topo_; }

    // Removes the listed entities of meshEnt[d] into the ignored tail; the others keep their
    // order.
    void ignore(int d, const std::vector<int>& entities) {
        const int n = topo_.getNEntMesh(d);
        qnvec::Vector<int> map(static_cast<std::size_t>(n));
        int next = 0;
        for (int i = 0; i < n; ++i)
            map[static_cast<std::size_t>(i)] = std::find(entities.begin(), entities.end(), i) != entities.end() ? -1 : next++;
        topo_.applyEntMap(d, map, false, false);
        topo_.useFullMeshEnt();
    }

    // Joins the (entity, direction) members of meshEnt[d] into one composite in the place of
    // its first member; the other entities keep their order.
    void composite(int d, const qngeom::VirtualTopo::Group& members) {
        std::vector<qngeom::VirtualTopo::Group> groups;
        const int n = topo_.getNEntMesh(d);
        for (int i = 0; i < n; ++i) {
            auto in = std::find_if(members.begin(), members.end(), [i](const auto& m) { return m.first == i; });
            if (in == members.begin()) {
                groups.push_back(members);
            } else if (in == members.end()) {
                groups.push_back({{i, 1}});
            }
        }
        topo_.numPhysicsEnt[static_cast<std::size_t>(d)] = static_cast<int>(groups.size());
        topo_.compositeEntGroups(d, groups, false);
        topo_.useFullMeshEnt();
    }

    // Makes entity e of meshEnt[d] a composite of itself taken backwards.
    void reverseAlone(int d, int e) {
        auto& slot = topo_.meshEnt[static_cast<std::size_t>(d)][static_cast<std::size_t>(e)];
        slot = std::make_shared<qngeom::CompositeEnt>(VirtualEntList{slot}, std::vector<int>{-1});
        topo_.useFullMeshEnt();
        topo_.updateRealToVirtMap(d, false, false);
    }

    // Merges the listed entities of meshEnt[d] (d 0 or 1) into one in the place of the first,
    // the others removed into the ignored tail as they would be by a merge.
    void merge(int d, const std::vector<int>& entities, const std::vector<int>& directions = {}) {
        auto& list = topo_.meshEnt[static_cast<std::size_t>(d)];
        VirtualEntList members;
        for (int i : entities) members.push_back(list[static_cast<std::size_t>(i)]);
        if (d == 0) {
            list[static_cast<std::size_t>(entities[0])] = std::make_shared<qngeom::MergedVtx>(members);
        } else {
            std::vector<int> dirs = directions.empty() ? std::vector<int>(members.size(), 1) : directions;
            list[static_cast<std::size_t>(entities[0])] = std::make_shared<qngeom::MergedEdg>(members, dirs);
        }
        // The other members live on inside the merged entity only, as after the topology's own
        // merge: they leave the list without an ignored copy in its tail.
        std::vector<int> gone(entities.begin() + 1, entities.end());
        std::sort(gone.rbegin(), gone.rend());
        for (int i : gone) {
            list.erase(list.begin() + i);
            if (i < topo_.numPhysicsEnt[static_cast<std::size_t>(d)]) --topo_.numPhysicsEnt[static_cast<std::size_t>(d)];
        }
        topo_.forgetIdentity();
        topo_.useFullMeshEnt();
    }

    // Collapses edge entity e: its real edges join collapsedEnt[0], the entity becomes a
    // collapsed one in the ignored tail, and its two end vertex entities (a and b) merge.
    void collapseEdge(int e, int a, int b) {
        qngeom::RealEntList reals;
        topo_.meshEnt[1][static_cast<std::size_t>(e)]->getAllRealEnt(true, reals);
        std::set<int> set;
        for (const auto& r : reals) set.insert(r.first);
        topo_.collapsedEnt[0].insert(set.begin(), set.end());
        auto& slot = topo_.meshEnt[1][static_cast<std::size_t>(e)];
        slot = slot->collapse(set);
        removeOnly(1, {e});
        merge(0, {a, b});
    }

    // Makes the listed physics entities of meshEnt[d] mesh-control entities (keepEntForMesh
    // wraps them) and moves them behind the physics entities; pieces are physics entities that
    // the kept ones split off a neighbour, moved there unwrapped, so that the physics rebuild
    // joins each to its neighbour again. numPhysicsEnt[d] drops by both counts, the entities
    // already past the physics ones stay after the moved ones, the ignored tail stays last,
    // and the physics lists show the full mesh.
    void keepForMesh(int d, const std::vector<int>& entities, const std::vector<int>& pieces = {}) {
        const std::size_t dim = static_cast<std::size_t>(d);
        const int n = topo_.getNEntMesh(d);
        const int p = topo_.numPhysicsEnt[dim];
        auto listed = [](const std::vector<int>& list, int i) { return std::find(list.begin(), list.end(), i) != list.end(); };
        std::vector<int> flags(static_cast<std::size_t>(n), 0);
        for (int i : entities) {
            if (i < 0 || i >= p || listed(pieces, i)) ADD_FAILURE() << "keepForMesh: entity " << i << " is no physics entity";
            else flags[static_cast<std::size_t>(i)] = 1;
        }
        for (int i : pieces)
            if (i < 0 || i >= p) ADD_FAILURE() << "keepForMesh: piece " << i << " is no physics entity";
        topo_.keepEntForMesh(d, flags);
        topo_.numPhysicsEnt[dim] -= static_cast<int>(pieces.size());
        qnvec::Vector<int> map(static_cast<std::size_t>(n), -1);
        int next = 0;
        for (int i = 0; i < p; ++i)
            if (!listed(entities, i) && !listed(pieces, i)) map[static_cast<std::size_t>(i)] = next++;
        std::vector<int> moved = pieces;
        std::sort(moved.begin(), moved.end());
        std::vector<int> kept = entities;
        std::sort(kept.begin(), kept.end());
        moved.insert(moved.end(), kept.begin(), kept.end());
        for (int i : moved) map[static_cast<std::size_t>(i)] = next++;
        for (int i = p; i < n; ++i) map[static_cast<std::size_t>(i)] = next++;
        topo_.applyEntMap(d, map, false, false);
        topo_.useFullMeshEnt();
    }

private:
    void removeOnly(int d, const std::vector<int>& entities) {
        const int n = topo_.getNEntMesh(d);
        qnvec::Vector<int> map(static_cast<std::size_t>(n));
        int next = 0;
        for (int i = 0; i < n; ++i)
            map[static_cast<std::size_t>(i)] = std::find(entities.begin(), entities.end(), i) != entities.end() ? -1 : next++;
        topo_.applyEntMap(d, map, false, false);
    }

    qngeom::VirtualTopo topo_;
};

// The invariants of a topology without mesh-control entities: ent[d] the same objects as
// meshEnt[d] up to its ignored tail, numPhysicsEnt that count, realToVirt from ent.
inline void expectConsistent(const qngeom::VirtualTopo& t) {
    ASSERT_EQ(t.ent.size(), static_cast<std::size_t>(t.sdim + 1));
    ASSERT_EQ(t.meshEnt.size(), t.ent.size());
    ASSERT_EQ(t.collapsedEnt.size(), static_cast<std::size_t>(t.sdim));
    for (int d = 0; d <= t.sdim; ++d) {
        SCOPED_TRACE(testing::Message() << "dimension " << d);
        const auto& e = t.ent[static_cast<std::size_t>(d)];
        const auto& m = t.meshEnt[static_cast<std::size_t>(d)];
        EXPECT_EQ(static_cast<int>(e.size()), t.getNEntMesh(d));
        EXPECT_EQ(t.numPhysicsEnt[static_cast<std::size_t>(d)], t.getNEntMesh(d));
        for (std::size_t i = 0; i < m.size(); ++i) {
            if (i < e.size()) {
                EXPECT_EQ(e[i], m[i]);
                EXPECT_FALSE(m[i]->isIgnored());
            } else {
                EXPECT_TRUE(m[i]->isIgnored());
            }
        }
        qngeom::RealToVirtMap expected;
        qngeom::RealEntList reals;
        for (std::size_t i = 0; i < e.size(); ++i) {
            e[i]->getAllRealEnt(false, reals);
            for (const auto& r : reals)
                if (r.first != -1) expected.emplace(r.first, static_cast<int>(i));
        }
        EXPECT_EQ(t.realToVirt[static_cast<std::size_t>(d)], expected);
    }
}

// --- Virtual geometries ---

// A virtual geometry over real with an identity topology, edited by edit when given.
inline std::shared_ptr<Geom3Virtual> virtualOver(const std::shared_ptr<Geom3Real>& real,
                                                 const std::function<void(TopoEditor&)>& edit = {}) {
    auto g = std::make_shared<Geom3Virtual>();
    g->initVirtual(real);
    if (edit) {
        TopoEditor editor(*real);
        edit(editor);
        g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    }
    return g;
}

// The listed real faces of real joined into one virtual face in the place of the first (each
// running forward, or backwards where listed in reversed). The edges between two of them and
// the vertices whose every edge is such an edge are ignored, so that the composite face is
// bounded by the edges around the group.
inline void compositeFaces(TopoEditor& editor, const Geom3Real& real, const std::vector<int>& faces,
                           const std::vector<int>& reversed = {}) {
    const auto adj = real.getDomAdj();
    const auto& edgFac = adj->getAdjForDimPair(1, 2, qngeom::DropVoids);
    const auto& vtxEdg = adj->getAdjForDimPair(0, 1, qngeom::DropVoids);
    auto member = [&faces](int f) { return std::find(faces.begin(), faces.end(), f) != faces.end(); };
    std::vector<int> inner;
    for (std::size_t e = 0; e < edgFac.size(); ++e) {
        int in = 0, all = 0;
        for (const auto& [f, code] : edgFac[e]) {
            ++all;
            in += member(f) ? 1 : 0;
        }
        if (all >= 2 && in == all) inner.push_back(static_cast<int>(e));
    }
    std::vector<int> innerVertices;
    for (std::size_t v = 0; v < vtxEdg.size(); ++v) {
        bool all = vtxEdg[v].size() > 0;
        for (const auto& [e, code] : vtxEdg[v]) all = all && std::find(inner.begin(), inner.end(), e) != inner.end();
        if (all) innerVertices.push_back(static_cast<int>(v));
    }
    qngeom::VirtualTopo::Group group;
    for (int f : faces) group.push_back({f, std::find(reversed.begin(), reversed.end(), f) != reversed.end() ? -1 : 1});
    editor.composite(2, group);
    if (!inner.empty()) editor.ignore(1, inner);
    if (!innerVertices.empty()) editor.ignore(0, innerVertices);
}

inline std::shared_ptr<Geom3Virtual> compositeFacesOver(const std::shared_ptr<Geom3Real>& real,
                                                        const std::vector<int>& faces,
                                                        const std::vector<int>& reversed = {}) {
    return virtualOver(real, [&](TopoEditor& editor) { compositeFaces(editor, *real, faces, reversed); });
}

// --- Topology oracle and parts for compositing ---

// The unit box with an isolated vertex (vertex 8) at the centre of its top face (face 5, z = 1).
inline std::shared_ptr<Tavrel3Part> boxWithFaceVertex() {
    Part3Table t = parttest::cube();
    Part3Table::Vertex v;
    v.point = DVec3(0.5, 0.5, 1.0);
    v.faces = {5};
    t.vertices.push_back(v);
    t.faces[5].vertexParams.push_back({8, 0.5, 0.5});
    return parttest::part(t);
}

// The midpoint by arc length of edge e.
inline DVec3 edgeMidpoint(const Geom& g, int e) {
    const auto& polygon = g.getEdgePolygon(e, false);
    const double s = polygon->getTotArcLen() / 2;
    DVec3 p;
    polygon->edgeChainEval(1, &s, 0, &p, nullptr, nullptr, nullptr);
    return p;
}

// Whether the virtual geometry virt has the topology of the reference part ref, by brute
// force: vertices matched by coordinates, edges by their end vertices (and their midpoints
// where two share both ends), every higher entity by the set of entities one dimension down
// that bound it; then the counts and, for every pair of dimensions, each entity's adjacent
// entities (values left out) compared through the matching. Vertices match within relTol times
// the reference's largest coordinate (at least 1).
inline void expectSameTopology(const Geom& virt, const Geom& ref, double relTol = 1e-9) {
    const int sdim = ref.getSdim();
    ASSERT_EQ(virt.getSdim(), sdim);
    for (int d = 0; d <= sdim; ++d) ASSERT_EQ(virt.getNumEnt(d), ref.getNumEnt(d)) << "dimension " << d;
    std::vector<std::vector<int>> match(static_cast<std::size_t>(sdim + 1));
    auto claim = [](std::vector<int>& taken, int r) {
        const bool free = taken[static_cast<std::size_t>(r)] == 0;
        taken[static_cast<std::size_t>(r)] = 1;
        return free;
    };

    Array<double, 2> vc, rc;
    virt.getVtxCoord(vc);
    ref.getVtxCoord(rc);
    double scale = 1.0;
    for (std::uint64_t k = 0; k < rc.size(); ++k) scale = std::max(scale, std::fabs(rc.data()[k]));
    const double tol = relTol * scale;
    const int nv = ref.getNumVtx();
    std::vector<int> taken(static_cast<std::size_t>(nv), 0);
    for (int i = 0; i < nv; ++i) {
        int found = -1;
        for (int j = 0; j < nv && found < 0; ++j) {
            double dist = 0.0;
            for (std::uint64_t k = 0; k < rc.extent(0); ++k)
                dist = std::max(dist, std::fabs(vc(k, static_cast<std::uint64_t>(i)) - rc(k, static_cast<std::uint64_t>(j))));
            if (dist <= tol) found = j;
        }
        ASSERT_GE(found, 0) << "vertex " << i << " has no counterpart";
        ASSERT_TRUE(claim(taken, found)) << "vertex " << i << " matches a vertex taken already";
        match[0].push_back(found);
    }

    if (sdim >= 1) {
        Array<int, 2> ve, re;
        virt.getEdgVtx(ve);
        ref.getEdgVtx(re);
        const int ne = ref.getNumEdg();
        auto ends = [](int a, int b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
        taken.assign(static_cast<std::size_t>(ne), 0);
        for (int i = 0; i < ne; ++i) {
            const std::uint64_t ii = static_cast<std::uint64_t>(i);
            const auto key = ends(match[0][static_cast<std::size_t>(ve(0, ii))], match[0][static_cast<std::size_t>(ve(1, ii))]);
            std::vector<int> candidates;
            for (int j = 0; j < ne; ++j)
                if (ends(re(0, static_cast<std::uint64_t>(j)), re(1, static_cast<std::uint64_t>(j))) == key) candidates.push_back(j);
            ASSERT_FALSE(candidates.empty()) << "edge " << i << " has no counterpart";
            int found = candidates[0];
            if (candidates.size() > 1) {
                const DVec3 mid = edgeMidpoint(virt, i);
                double best = -1.0;
                for (int j : candidates) {
                    const double dist = (edgeMidpoint(ref, j) - mid).norm();
                    if (best < 0 || dist < best) best = dist, found = j;
                }
                ASSERT_LE(best, 1e-6 * scale) << "edge " << i << " has no counterpart through its midpoint";
            }
            ASSERT_TRUE(claim(taken, found)) << "edge " << i << " matches an edge taken already";
            match[1].push_back(found);
        }
    }

    const auto va = virt.getDomAdj(), ra = ref.getDomAdj();
    auto image = [&](int d, const qngeom::AdjSet& row) {
        std::set<int> out;
        for (const auto& [x, code] : row) out.insert(match[static_cast<std::size_t>(d)][static_cast<std::size_t>(x)]);
        return out;
    };
    auto plain = [](const qngeom::AdjSet& row) {
        std::set<int> out;
        for (const auto& [x, code] : row) out.insert(x);
        return out;
    };
    for (int d = 2; d <= sdim; ++d) {
        const auto& vl = va->getAdjForDimPair(d, d - 1, qngeom::DropVoids);
        const auto& rl = ra->getAdjForDimPair(d, d - 1, qngeom::DropVoids);
        taken.assign(rl.size(), 0);
        for (std::size_t i = 0; i < vl.size(); ++i) {
            const std::set<int> bound = image(d - 1, vl[i]);
            int found = -1;
            for (std::size_t j = 0; j < rl.size() && found < 0; ++j)
                if (!taken[j] && plain(rl[j]) == bound) found = static_cast<int>(j);
            ASSERT_GE(found, 0) << "entity " << i << " of dimension " << d << " has no counterpart";
            taken[static_cast<std::size_t>(found)] = 1;
            match[static_cast<std::size_t>(d)].push_back(found);
        }
    }

    for (int d1 = 0; d1 <= sdim; ++d1)
        for (int d2 = 0; d2 <= sdim; ++d2) {
            if (d1 == d2) continue;
            const auto& vl = va->getAdjForDimPair(d1, d2, qngeom::DropVoids);
            const auto& rl = ra->getAdjForDimPair(d1, d2, qngeom::DropVoids);
            ASSERT_EQ(vl.size(), rl.size()) << "dimensions " << d1 << ", " << d2;
            for (std::size_t i = 0; i < vl.size(); ++i)
                EXPECT_EQ(image(d2, vl[i]), plain(rl[static_cast<std::size_t>(match[static_cast<std::size_t>(d1)][i])]))
                    << "dimensions " << d1 << ", " << d2 << ", entity " << i;
        }
}

} // namespace virtualtest
