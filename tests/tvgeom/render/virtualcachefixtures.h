// Render caches attached to virtual geometries for the tests of the incremental rendering: the
// adjacency data of a geometry, a root cache over an identity geometry, child caches over
// derived copies, and the render data of the two routes reduced to comparable sets. Free of any
// test framework.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "domadj.h"
#include "geom3virtual.h"
#include "geom3virtualrendercache.h"
#include "geomvirtualsubop.h"
#include "render/virtualrenderfixtures.h"
#include "renderdrawgeom.h"
#include "renderingmesh3d.h"
#include "virtual/geom3virtualtest.h"

namespace virtualcachetest {

using qngeom::Geom3VirtualRenderCache;
using qngeom::MutableAdjData;

// The adjacency data of g as a root cache holds it: vtxEdg with its marks, vtxFac as (face, 1),
// edgVtx (vertex, +1 at the start, -1 at the end), edgFac with its codes.
inline MutableAdjData adjDataOf(const Geom3Virtual& g) {
    const std::shared_ptr<qngeom::DomAdj> adj = g.getDomAdj();
    MutableAdjData out;
    out.nVtx = g.getNumVtx();
    out.nEdg = g.getNumEdg();
    out.nFac = g.getNumFac();
    const auto list = [&](int a, int b, int n) {
        qngeom::SubOpAdjList l(static_cast<std::size_t>(n));
        const qngeom::AdjList& src = adj->getAdjForDimPair(a, b, qngeom::DropVoids);
        for (int i = 0; i < n && static_cast<std::size_t>(i) < src.size(); ++i)
            for (const auto& item : src[static_cast<std::size_t>(i)]) l[static_cast<std::size_t>(i)].insert(item);
        return l;
    };
    out.vtxEdg = list(0, 1, out.nVtx);
    out.vtxFac = list(0, 2, out.nVtx);
    for (auto& set : out.vtxFac)
        for (auto& item : set) item.second = 1;
    out.edgVtx = list(1, 0, out.nEdg);
    out.edgFac = list(1, 2, out.nEdg);
    return out;
}

// The slots of (level, flag).
struct Slot {
    int level;
    bool flag;
};

// Gives g, an identity geometry over real, a root cache: per slot the mesh built from the
// stand-in's render data of real at the slot's level, and g's adjacency data.
inline std::shared_ptr<Geom3VirtualRenderCache> attachRootCache(Geom3Virtual& g, const qntavrel::Tavrel3Part& real,
                                                                const std::vector<Slot>& slots = {{0, false},
                                                                                                  {13, false}}) {
    auto cache = std::make_shared<Geom3VirtualRenderCache>();
    const qngeom::RenderingMesh3D::Counts counts = {g.getNumVtx(), g.getNumEdg(), g.getNumFac()};
    for (const Slot& s : slots) {
        const auto rd = virtualrendertest::renderOf(real, s.level);
        const std::size_t i = static_cast<std::size_t>(qngeom::RenderingMesh3D::slotIndex(s.level, s.flag));
        if (cache->meshes.size() <= i) cache->meshes.resize(i + 1);
        cache->meshes[i] = std::make_shared<qngeom::RenderingMesh3D>(*rd, counts, s.flag);
    }
    cache->adjData = std::make_shared<MutableAdjData>(adjDataOf(g));
    Geom3VirtualTest::renderCache(g) = cache;
    return cache;
}

// A duplicateVirt of g whose cache is a new one with g's cache as parent.
inline std::shared_ptr<Geom3Virtual> childOf(const Geom3Virtual& g) {
    auto child = std::dynamic_pointer_cast<Geom3Virtual>(g.duplicateVirt());
    auto cache = std::make_shared<Geom3VirtualRenderCache>();
    cache->parent = Geom3VirtualTest::renderCache(const_cast<Geom3Virtual&>(g));
    Geom3VirtualTest::renderCache(*child) = cache;
    return child;
}

// --- Render data reduced to sets ---

using Pos = std::array<long, 3>;

inline Pos pos(double x, double y, double z) {
    const auto r = [](double v) { return std::lround(v * 1e5); };
    return {r(x), r(y), r(z)};
}

// The triple turned so that its smallest corner comes first (orientation kept).
inline std::array<Pos, 3> turned(std::array<Pos, 3> t) {
    const auto first = std::min_element(t.begin(), t.end()) - t.begin();
    std::rotate(t.begin(), t.begin() + first, t.end());
    return t;
}

// What two routes must agree on: point positions per vertex, the curve points per edge, the
// triangles per face as turned position triples; invalid entities are empty.
struct RenderSets {
    std::vector<Pos> points;
    std::vector<std::vector<Pos>> curves;
    std::vector<std::set<std::array<Pos, 3>>> sheets;
    bool operator==(const RenderSets&) const = default;
};

inline RenderSets setsOf(const qndatacarrier::RenderDrawGeom3D& rd) {
    RenderSets out;
    for (int i = 0; i < rd.getNumberOfPoints(); ++i) {
        const auto& p = rd.getPoint(i);
        out.points.push_back(pos(p.x, p.y, p.z));
    }
    for (int c = 0; c < rd.getNumberOfCurves(); ++c) {
        const auto& curve = rd.getCurve(c);
        out.curves.emplace_back();
        if (!curve.isValid()) continue;
        for (int k = 0; k < curve.getNumberOfVertices(); ++k) {
            const auto& v = curve.getVertex(k);
            out.curves.back().push_back(pos(v.x, v.y, v.z));
        }
    }
    for (int f = 0; f < rd.getNumberOfSheets(); ++f) {
        const auto& sheet = rd.getSheet(f);
        out.sheets.emplace_back();
        if (!sheet.isValid()) continue;
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
            const int* c = sheet.getTriangleArray() + 3 * t;
            std::array<Pos, 3> tri;
            for (int k = 0; k < 3; ++k) {
                const auto& v = sheet.getVertex(c[k]);
                tri[static_cast<std::size_t>(k)] = pos(v.x, v.y, v.z);
            }
            out.sheets.back().insert(turned(tri));
        }
    }
    return out;
}

// The adjacency data as sets per entity, for comparisons that ignore the order in a list.
struct AdjSets {
    std::vector<int> counts;
    std::array<std::vector<std::set<std::pair<int, int>>>, 4> lists;
    bool operator==(const AdjSets&) const = default;
};

inline AdjSets setsOf(const MutableAdjData& a) {
    AdjSets out;
    out.counts = {a.nVtx, a.nEdg, a.nFac};
    const qngeom::SubOpAdjList* lists[4] = {&a.vtxEdg, &a.vtxFac, &a.edgVtx, &a.edgFac};
    for (std::size_t k = 0; k < 4; ++k)
        for (const auto& set : *lists[k]) out.lists[k].emplace_back(set.begin(), set.end());
    return out;
}

} // namespace virtualcachetest
