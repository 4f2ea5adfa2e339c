// mapRealEntityVector, the translation of a real geometry's per-entity vector to the entities
// of a virtual geometry over it, shared by the 2-D and 3-D virtual geometries.
#pragma once

#include <cstddef>
#include <vector>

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

} // namespace qngeom
