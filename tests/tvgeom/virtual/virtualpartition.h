// Helpers of the tests of edge partitioning on virtual geometries: the resolution tolerance a
// geometry keeps to itself, the entries of an entity map, and points and lengths along edges.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "dvec.h"
#include "edgepolygon.h"
#include "geom.h"
#include "geomassoc.h"
#include "geommesh.h"
#include "sparse.h"

namespace virtualtest {

// Sets the resolution tolerance of a geometry, which only the geometry classes set.
struct ResTolAccess : GeomMesh {
    static void set(GeomMesh& g, double resTol) { (g.*&ResTolAccess::setResTol)(resTol); }
};

// The stored entries of a map as (row, column, value) triples, ascending by column.
inline std::vector<std::tuple<int, int, int>> mapEntries(const Sparse& m) {
    std::vector<std::pair<int, int>> pairs;
    m.getVectorPair(pairs);
    std::vector<std::tuple<int, int, int>> out;
    for (const auto& [col, row] : pairs) out.emplace_back(row >= 0 ? row : ~row, col, row >= 0 ? 1 : -1);
    return out;
}

// The coordinates of every vertex of g (three per vertex, z = 0 in 2-D).
inline std::vector<qnvec::DVec3> vertexPoints(const Geom& g) {
    Array<double, 2> c;
    g.getVtxCoord(c);
    std::vector<qnvec::DVec3> out;
    for (std::uint64_t v = 0; v < c.extent(1); ++v)
        out.emplace_back(c(0, v), c(1, v), c.extent(0) > 2 ? c(2, v) : 0.0);
    return out;
}

// Whether one of points lies within tol of p.
inline bool hasPoint(const std::vector<qnvec::DVec3>& points, const qnvec::DVec3& p, double tol) {
    return std::any_of(points.begin(), points.end(), [&](const qnvec::DVec3& q) { return (q - p).norm() <= tol; });
}

inline double edgeLength(const Geom& g, int e) { return g.getEdgePolygon(e, false)->getTotArcLen(); }

} // namespace virtualtest
