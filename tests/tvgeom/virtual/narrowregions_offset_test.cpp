// No strip narrower than the width is left by the narrow-region step: checked with CGAL's interior
// offsets of the planar faces' polygons with holes, before and after the step.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_with_holes_2.h>
#include <CGAL/create_offset_polygons_from_polygon_with_holes_2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "detail/occtmodels.h"
#include "domadj.h"
#include "geom3virtual.h"
#include "narrowregionsfixtures.h"
#include "prop.h"
#include "renderdrawgeom.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Polygon = CGAL::Polygon_2<Kernel>;
using PolygonWithHoles = CGAL::Polygon_with_holes_2<Kernel>;

// The boundary loops of a face whose edges are straight segments, as vertex cycles.
std::vector<std::vector<int>> vertexLoops(const Geom3& g, int face) {
    const auto adj = g.getDomAdj();
    const auto& faceEdges = adj->getAdjForDimPair(2, 1, qngeom::DropVoids)[static_cast<std::size_t>(face)];
    const auto& edgeVertices = adj->getAdjForDimPair(1, 0, qngeom::DropVoids);
    std::multimap<int, std::pair<int, int>> from;  // vertex -> (edge, other vertex)
    for (const auto& [e, o] : faceEdges) {
        const auto& ev = edgeVertices[static_cast<std::size_t>(e)];
        if (ev.size() != 2) ADD_FAILURE() << "edge " << e << " of face " << face << " has " << ev.size() << " vertices";
        if (ev.size() != 2) continue;
        from.emplace(ev[0].first, std::make_pair(e, ev[1].first));
        from.emplace(ev[1].first, std::make_pair(e, ev[0].first));
    }
    std::vector<std::vector<int>> loops;
    std::map<int, bool> used;
    for (const auto& [e, o] : faceEdges) {
        if (used[e]) continue;
        const auto& ev = edgeVertices[static_cast<std::size_t>(e)];
        if (ev.size() != 2) continue;
        std::vector<int> loop{ev[0].first};
        int edge = e, at = ev[1].first;
        used[e] = true;
        while (at != loop.front()) {
            loop.push_back(at);
            int next = -1;
            for (auto [it, end] = from.equal_range(at); it != end; ++it)
                if (!used[it->second.first]) {
                    next = it->second.first;
                    at = it->second.second;
                    break;
                }
            if (next < 0) {
                ADD_FAILURE() << "open loop on face " << face;
                return loops;
            }
            used[next] = true;
            edge = next;
        }
        (void)edge;
        loops.push_back(std::move(loop));
    }
    return loops;
}

// The face's polygon with holes in its axis-aligned plane (the outer loop counter-clockwise),
// or false for a face that is not axis-aligned and planar.
bool planarPolygon(const Geom3Virtual& g, int face, PolygonWithHoles& out, int& innerLoops) {
    Array<double, 2> coords;
    g.getVtxCoord(coords);
    const std::vector<std::vector<int>> loops = vertexLoops(g, face);
    if (loops.empty()) return false;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const auto& l : loops)
        for (int v : l)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], coords(k, v));
                hi[k] = std::max(hi[k], coords(k, v));
            }
    int normal = -1;
    for (int k = 0; k < 3; ++k)
        if (hi[k] - lo[k] < 1e-9) normal = k;
    if (normal < 0) return false;
    const int a = (normal + 1) % 3, b = (normal + 2) % 3;
    std::vector<Polygon> polygons;
    for (const auto& l : loops) {
        Polygon p;
        for (int v : l) p.push_back(Kernel::Point_2(coords(a, v), coords(b, v)));
        polygons.push_back(p);
    }
    std::size_t outer = 0;
    for (std::size_t i = 1; i < polygons.size(); ++i)
        if (std::abs(polygons[i].area()) > std::abs(polygons[outer].area())) outer = i;
    if (polygons[outer].is_clockwise_oriented()) polygons[outer].reverse_orientation();
    out = PolygonWithHoles(polygons[outer]);
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (i == outer) continue;
        if (polygons[i].is_counterclockwise_oriented()) polygons[i].reverse_orientation();
        out.add_hole(polygons[i]);
    }
    innerLoops = static_cast<int>(polygons.size()) - 1;
    return true;
}

struct Offset {
    std::size_t polygons = 0;
    std::size_t holes = 0;
};

Offset interiorOffset(const PolygonWithHoles& p, double offset) {
    const auto result = CGAL::create_interior_skeleton_and_offset_polygons_with_holes_2(offset, p);
    Offset o;
    o.polygons = result.size();
    for (const auto& r : result) o.holes += static_cast<std::size_t>(r->number_of_holes());
    return o;
}

// The top face of the plate: the face at z = 1 with an inner loop (the boss footprint).
int topFace(const Geom3Virtual& g) {
    for (int f = 0; f < g.getNumFac(); ++f) {
        PolygonWithHoles p;
        int inner = 0;
        if (planarPolygon(g, f, p, inner) && inner == 1) return f;
    }
    return -1;
}

}  // namespace

// The ledge plate's strip (0.1 wide) vanishes in an interior offset of 0.075 of the top face
// before the step (the hole opens into the outline); after it, the same offset of every planar
// face keeps one polygon with as many holes as the face has inner loops.
TEST(NarrowRegionsOffset, NoStripNarrowerThanTheWidthIsLeft) {
    const occtmodels::Model m = occtmodels::ledgePlate();
    const double offset = (1 - 1e-6) * 0.075;
    const int top = topFace(*m.geom);
    ASSERT_GE(top, 0);
    {
        PolygonWithHoles p;
        int inner = 0;
        ASSERT_TRUE(planarPolygon(*m.geom, top, p, inner));
        const Offset o = interiorOffset(p, offset);
        EXPECT_EQ(o.polygons, 1u);
        EXPECT_EQ(o.holes, 0u);
    }
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd;
    m.real->generateRenderDrawGeom(rd, true, {{}, {}, {}}, 0);
    qnbase::Prop in, out;
    in.init("collfacregions", qnbase::VecInt{top});
    in.initInt("forcecollapse", 0);
    in.initDouble("collfacnarrowtol", 0.15);
    in.init("render", std::shared_ptr<qndatacarrier::RenderDrawGeom>(rd));
    in.init("meshrender", std::shared_ptr<GeomMesh>(std::make_shared<detailtest::GeomRenderer>()));
    m.geom->virtualize(in, out);
    EXPECT_EQ(out.getInt("narrowcoll"), 1);
    EXPECT_EQ((std::vector<int>{m.geom->getNumVtx(), m.geom->getNumEdg(), m.geom->getNumFac()}),
              (std::vector<int>{16, 25, 11}));
    int planar = 0;
    for (int f = 0; f < m.geom->getNumFac(); ++f) {
        PolygonWithHoles p;
        int inner = 0;
        if (!planarPolygon(*m.geom, f, p, inner)) continue;
        ++planar;
        const Offset o = interiorOffset(p, offset);
        EXPECT_EQ(o.polygons, 1u) << "face " << f;
        EXPECT_EQ(o.holes, static_cast<std::size_t>(inner)) << "face " << f;
    }
    // The side face y = 0 took the collapsed strip in: its top vertices stand at the strip's far
    // side, so it is the one face that is no longer planar.
    EXPECT_EQ(planar, m.geom->getNumFac() - 1);
}
