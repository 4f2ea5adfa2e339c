// The translations of a real geometry's data to the entities of a virtual geometry over it that
// the 2-D and 3-D virtual geometries share: mapRealEntityVector, mapRealEdgVtx and
// meshResPointsOverParts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "array.h"
#include "geom.h"
#include "virtualtopo.h"

namespace qngeom {

// Entry i of out is real's entry for the representative real entity of entity i of dimension
// dim of g (G: Geom2Virtual or Geom3Virtual), -1 for an entity without one or past the end of
// real. In the top dimension both vectors keep a leading entry for the exterior, copied as it
// stands.
template <class G>
void mapRealEntityVector(const G& g, int dim, const std::vector<int>& real, std::vector<int>& out) {
    const int n = g.virtualTopoConstRef().getNumEnt(dim);
    const std::size_t lead = dim == g.getSdim() ? 1 : 0;
    out.assign(static_cast<std::size_t>(n) + lead, -1);
    if (lead && !real.empty()) out[0] = real[0];
    for (int i = 0; i < n; ++i) {
        const int r = g.getRealEntIx(dim, i);
        // An entity without a representative has no part.
        if (r < 0) continue;
        const std::size_t slot = static_cast<std::size_t>(r) + lead;
        if (slot < real.size()) out[static_cast<std::size_t>(i) + lead] = real[slot];
    }
}

// The edge-vertex array (2 x n) of the n edges of topo from real, the real geometry's: per edge
// the start of its first real part and the end of its last, by the parts' senses, as virtual
// vertices; -1 at both ends of an edge without real parts. Returns -1, or the first edge one of
// whose real parts no longer exists (the edges before it filled), for the caller to throw.
inline int mapRealEdgVtx(const VirtualTopo& topo, int n, const Array<int, 2>& real, Array<int, 2>& edgVtx) {
    edgVtx.resize(2, n);
    RealEntList reals;
    for (int e = 0; e < n; ++e) {
        topo.getRealEnt(1, e, reals, false);
        if (reals.empty()) {
            edgVtx(0, e) = -1;
            edgVtx(1, e) = -1;
            continue;
        }
        const auto& first = reals.front();
        const auto& last = reals.back();
        if (first.first < 0 || last.first < 0) return e;
        const int s = real(first.second == -1 ? 1 : 0, first.first);
        const int t = real(last.second == -1 ? 0 : 1, last.first);
        edgVtx(0, e) = s < 0 ? s : topo.getVirtEntIx(0, s);
        edgVtx(1, e) = t < 0 ? t : topo.getVirtEntIx(0, t);
    }
    return -1;
}

// The mesh-resolution point count of an edge of virt made of the real parts reals (0 without
// parts): the densest part decides, parts shorter than 0.5 % of the edge counting as 0.5 %.
// edgeOf(r) is real edge r, asked for getNumMeshResPoints and for getApproxCurve with virt's
// resolution tolerance and scale.
template <class EdgeOf>
int meshResPointsOverParts(const Geom& virt, const RealEntList& reals, EdgeOf&& edgeOf) {
    if (reals.empty()) return 0;
    const double resTol = virt.getResTol();
    const double scale = virt.getGScale(GeomMesh::BOX0);
    std::vector<double> lengths;
    std::vector<int> counts;
    double total = 0.0;
    for (const auto& part : reals) {
        const auto& e = edgeOf(part.first);
        counts.push_back(e.getNumMeshResPoints());
        lengths.push_back(e.getApproxCurve(resTol, scale)->getParMax(0));
        total += lengths.back();
    }
    // Parts of length 0 throughout: the largest part count (0 / 0 has no integer value).
    if (!(total > 0.0)) return *std::max_element(counts.begin(), counts.end());
    double density = 0.0;
    for (std::size_t i = 0; i < counts.size(); ++i)
        density = std::max(density, counts[i] / std::max(lengths[i], 0.005 * total));
    return static_cast<int>(density * total + 0.5);
}

} // namespace qngeom
