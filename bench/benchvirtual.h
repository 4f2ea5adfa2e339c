// Topologies for the benchmarks of virtual geometries.
#pragma once

#include <memory>
#include <vector>

#include "array.h"
#include "geom3real.h"
#include "virtualtopo.h"

namespace benchvirtual {

// A copy of topo (an identity topology over real) in which a third of the virtual edges are
// composites of two collinear real edges, end to start; the other edges stay plain.
inline std::shared_ptr<qngeom::VirtualTopo> compositeAThird(const qngeom::VirtualTopo& topo, const Geom3Real& real) {
    Array<int, 2> ev;
    real.getEdgVtx(ev);
    Array<double, 2> xyz;
    real.getVtxCoord(xyz);
    const int n = real.getNumEdg();
    // Lists the real edges by their start vertex, so the search for a continuation of e looks only
    // at edges that leave its end vertex.
    std::vector<std::vector<int>> starting(static_cast<std::size_t>(real.getNumVtx()));
    for (int e = 0; e < n; ++e) starting[static_cast<std::size_t>(ev(0, e))].push_back(e);
    // Component k of the end point minus the start point, not normalised, so it carries the edge's
    // length as well as its direction.
    auto direction = [&](int e, int k) { return xyz(k, ev(1, e)) - xyz(k, ev(0, e)); };
    std::vector<int> partner(static_cast<std::size_t>(n), -1);
    std::vector<char> used(static_cast<std::size_t>(n), 0);
    int pairs = 0;
    // A quarter of the edges as pairs gives the third: 12 edges with 3 pairs make 9 virtual edges,
    // 3 of them composite. This is an upper limit, and fewer pairs result when too few edges have
    // a free collinear successor.
    for (int e = 0; e < n && pairs < n / 4; ++e) {
        if (used[static_cast<std::size_t>(e)]) continue;
        for (int f : starting[static_cast<std::size_t>(ev(1, e))]) {
            if (used[static_cast<std::size_t>(f)]) continue;
            // The comparison is exact, so a partner must have the same length too: (0,0,0)-(1,0,0)
            // pairs with (1,0,0)-(2,0,0) but not with (1,0,0)-(3,0,0). Differences that vary by
            // rounding also rule a pair out.
            if (direction(e, 0) != direction(f, 0) || direction(e, 1) != direction(f, 1) ||
                direction(e, 2) != direction(f, 2))
                continue;
            partner[static_cast<std::size_t>(e)] = f;
            // Both edges are marked, so neither can enter a second pair, whether as the first edge
            // or as the continuation.
            used[static_cast<std::size_t>(e)] = used[static_cast<std::size_t>(f)] = 1;
            ++pairs;
            break;
        }
    }
    std::vector<qngeom::VirtualTopo::Group> groups;
    std::vector<char> grouped(static_cast<std::size_t>(n), 0);
    for (int e = 0; e < n; ++e) {
        if (grouped[static_cast<std::size_t>(e)]) continue;
        const int f = partner[static_cast<std::size_t>(e)];
        if (f >= 0) {
            groups.push_back({{e, 1}, {f, 1}});
            grouped[static_cast<std::size_t>(f)] = 1;
        } else {
            groups.push_back({{e, 1}});
        }
    }
    auto out = std::make_shared<qngeom::VirtualTopo>(topo);
    // Index 1 is the edge dimension, as in the call below; the count is that of the groups, not of
    // the real edges.
    out->numPhysicsEnt[1] = static_cast<int>(groups.size());
    out->compositeEntGroups(1, groups, false);
    out->useFullMeshEnt();
    return out;
}

} // namespace benchvirtual
