// Fixtures of the edge and vertex steps of detail removal: processes made from options, the
// queue moved to one step, render data of the current geometry, a box with one edge split into
// three collinear pieces and a planar sheet whose boundary turns by a known small angle.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automaticvirtualprocess.h"
#include "detail/detailfixtures.h"
#include "geom3virtual.h"
#include "initializegeom.h"
#include "prop.h"
#include "removedetailsoperation.h"
#include "renderdrawgeom.h"
#include "tavrel3part.h"

namespace stepstest {

using qngeom::AutomaticVirtualProcess;
using qngeom::RemoveDetailsOperation;
using qntavrel::Part3Table;
using qnvec::DVec2;
using qnvec::DVec3;

// Options of a process: every switch off unless named, the three sizes given.
struct Options {
    qnbase::Prop prop;
    Options(double maxAbsSize, double contAngleTol, const std::vector<std::string>& on = {}) {
        for (const char* s : {"shortedges", "smallfaces", "sliverfaces", "contvertices", "narrowfaceregions", "thindomains"})
            prop.initString(s, "off");
        for (const std::string& s : on) prop.initString(s, "on");
        prop.initDouble("maxrelsize", 0.0);
        prop.initDouble("maxabssize", maxAbsSize);
        prop.initDouble("contangletol", contAngleTol);
    }
    Options& select(int dim, const std::vector<int>& labels) {
        prop.setInt("seldim", dim);
        prop.setVectorInt("selection", qnbase::VecInt(labels.begin(), labels.end()));
        return *this;
    }
};

inline std::shared_ptr<AutomaticVirtualProcess> processOf(const std::shared_ptr<Geom3Virtual>& g, Options o) {
    qngeom::initializeGeom();
    return AutomaticVirtualProcess::createProcess(*g, g, o.prop);
}

// Moves the queue on to the first operation of kind T in the iteration and answers it (null
// when there is none); the process's detail scale is then that iteration's.
template <class T> std::shared_ptr<RemoveDetailsOperation> advanceTo(AutomaticVirtualProcess& p, int iteration) {
    const auto lists = p.getOperations();
    for (int it = 0; it < static_cast<int>(lists.size()); ++it)
        for (std::size_t k = 0; k < lists[static_cast<std::size_t>(it)].size(); ++k) {
            const std::shared_ptr<RemoveDetailsOperation> op = p.getNextOperation();
            if (it == iteration && dynamic_cast<T*>(op.get())) return op;
        }
    return nullptr;
}

// The render data of the current geometry g over real at the level.
inline std::shared_ptr<qndatacarrier::RenderDrawGeom3D> renderOf(const qntavrel::Tavrel3Part& real,
                                                                 const Geom3Virtual& g, int level) {
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    real.generateRenderDrawGeom(rd, false, {}, level);
    auto out = std::make_shared<qndatacarrier::RenderGeom3D>();
    g.updateRenderVirtual(*rd, false, *out);
    return out;
}

// A geometry and its real part.
struct Model {
    std::shared_ptr<qntavrel::Tavrel3Part> real;
    std::shared_ptr<Geom3Virtual> geom;
};

inline Model identityOver(const Part3Table& t) {
    detailtest::initKernel();
    Model m;
    m.real = std::make_shared<qntavrel::Tavrel3Part>(t);
    m.geom = detailtest::identityGeom(m.real);
    return m;
}

// The box [0, 1.1] x [0, 3] x [0, 3] whose edge along x at y = z = 0 is made of the collinear
// pieces [0, 0.2], [0.2, 0.4] and [0.4, 1.1]; inner vertices 8 (x 0.2) and 9 (x 0.4), pieces
// chain[0..2].
struct SplitEdgeBox : Model {
    std::vector<int> chain;
};

inline SplitEdgeBox splitEdgeBox() {
    detailtest::initKernel();
    auto p = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1.1, 3, 3)));
    int e = -1;
    const Part3Table& t = p->table();
    for (std::size_t i = 0; i < t.edges.size(); ++i)
        if (t.edges[i].start == 0 && t.edges[i].end == 1) e = static_cast<int>(i);
    std::vector<int> vertices, edges;
    p->partitionEdgeFromParam(e, {0.2 / 1.1, 0.4 / 1.1}, true, vertices, edges);
    SplitEdgeBox b;
    static_cast<Model&>(b) = identityOver(p->table());
    b.chain = edges;
    return b;
}

// The planar sheet bounded by (0, 0) (the 90-degree corner), then four straight edges of
// length 2 turning left by turn at each of the three vertices between them, then straight up to
// y = 6 and back to x = 0 (large corners); with a hole of twelve edges of length holeSide about
// (3, 3), whose vertex at angle 0 is pushed out by bulge (the least smooth vertex of the hole).
// Vertices: outer 0 (corner), 1 to 3 (turning by turn), 4, 5, 6; hole 7 to 18.
inline detailtest::PlanarFace polygonSheet(double turn, double holeSide, double bulge = 0.0) {
    std::vector<DVec2> outer{{0, 0}};
    DVec2 p(0, 0);
    for (int k = 0; k < 4; ++k) {
        p = p + DVec2(2 * std::cos(k * turn), 2 * std::sin(k * turn));
        outer.push_back(p);
    }
    const DVec2 last = outer.back();
    outer.push_back(DVec2(last.x, 6));
    outer.push_back(DVec2(0, 6));
    std::vector<DVec2> hole;
    const double r = holeSide / (2 * std::sin(detailtest::kPi / 12));
    for (int k = 0; k < 12; ++k) {
        const double t = 2 * detailtest::kPi * k / 12;
        const double rk = k == 0 ? r * (1 + bulge) : r;
        hole.push_back(DVec2(3.5 + rk * std::cos(t), 3 + rk * std::sin(t)));
    }
    return detailtest::PlanarFaceBuilder().loop(detailtest::polygon(outer)).loop(detailtest::polygon(hole)).build();
}

// The int vector of a key of a record.
inline std::vector<int> ints(const qnbase::Prop& p, const char* key) {
    const qnbase::VecInt v = p.getVectorInt(key);
    return std::vector<int>(v.begin(), v.end());
}

} // namespace stepstest

namespace stepstest {

// The unit box whose top face (z = 1) is split at x = cut into two coplanar faces by the edge
// from m1 = (cut, 0, 1) to m2 = (cut, 1, 1); the top edges beyond the cut (x from cut to 1) are
// short for a size above 1 - cut, and at m1 and m2 they continue straight into the rest of
// their box edge, the splitting edge being the one side edge. splitter is that edge.
// With splitSplitter, the splitting edge is made of two real edges meeting at splitterVertex.
struct SplitTopBox : Model {
    int splitter = -1;
    int splitterVertex = -1;
};

inline SplitTopBox splitTopBox(double cut, bool splitSplitter = false) {
    detailtest::initKernel();
    auto p = std::make_shared<qntavrel::Tavrel3Part>(qntavrel::makeBlock(DVec3(0, 0, 0), DVec3(1, 1, 1)));
    const auto edgeBetween = [](const Part3Table& t, int s, int e) {
        for (std::size_t i = 0; i < t.edges.size(); ++i)
            if (t.edges[i].start == s && t.edges[i].end == e) return static_cast<int>(i);
        return -1;
    };
    std::vector<int> v1, e1, v2, e2;
    const int front = edgeBetween(p->table(), 4, 5), back = edgeBetween(p->table(), 6, 7);
    p->partitionEdgeFromParam(front, {cut}, true, v1, e1);
    p->partitionEdgeFromParam(back, {cut}, true, v2, e2);
    Part3Table t = p->table();
    const int m1 = v1.at(0), m2 = v2.at(0);
    const int side = edgeBetween(t, 5, 7), left = edgeBetween(t, 4, 6);
    Part3Table::Edge mid;
    mid.start = m1;
    mid.end = m2;
    mid.curve = std::make_shared<qntavrel::TavrelLine3>(DVec3(cut, 0, 1), DVec3(0, 1, 0), 0.0, 1.0);
    const int midEdge = static_cast<int>(t.edges.size());
    t.edges.push_back(mid);
    Part3Table::Face a = t.faces[5], b = t.faces[5];
    a.edges = {{front, 1}, {midEdge, 1}, {back, -1}, {left, -1}};
    a.parBox = {0.0, cut, 0.0, 1.0};
    a.vertexParams = {{4, 0, 0}, {m1, cut, 0}, {m2, cut, 1}, {6, 0, 1}};
    b.edges = {{e1.at(1), 1}, {side, 1}, {e2.at(1), -1}, {midEdge, -1}};
    b.parBox = {cut, 1.0, 0.0, 1.0};
    b.vertexParams = {{m1, cut, 0}, {5, 1, 0}, {7, 1, 1}, {m2, cut, 1}};
    t.faces[5] = a;
    t.faces.push_back(b);
    SplitTopBox out;
    out.splitter = midEdge;
    if (splitSplitter) {
        qntavrel::Tavrel3Part split(t);
        std::vector<int> vertices, edges;
        split.partitionEdgeFromParam(midEdge, {0.5}, true, vertices, edges);
        t = split.table();
        out.splitterVertex = vertices.at(0);
    }
    static_cast<Model&>(out) = identityOver(t);
    return out;
}

// The square sheet [0, 4]^2 with an edge from (1, 1) to (2, 1) lying loose inside it (edge 4,
// vertices 4 and 5), and without it.
inline detailtest::PlanarFace squareWithLooseEdge() {
    return detailtest::PlanarFaceBuilder().loop(detailtest::polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}})).bridge({1, 1}, {2, 1}).build();
}

// The square sheet [0, 4]^2 with a hole of radius r about (2, 2) bounded by one closed edge at
// one vertex (edge 4, vertex 4).
inline detailtest::PlanarFace squareWithRoundHole(double r) {
    return detailtest::PlanarFaceBuilder().loop(detailtest::polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}})).circle({2, 2}, r, true).build();
}

} // namespace stepstest
