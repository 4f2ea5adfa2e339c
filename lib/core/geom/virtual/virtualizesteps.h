// Steps that the 2-D and 3-D virtualize drivers share.
#pragma once

#include <cstddef>
#include <vector>

#include "geom.h"
#include "virtualtopo.h"

namespace qngeom::virtualizesteps {

// The entries of list set to 1 in flags, flags first grown to n entries (new ones 0).
inline void flagAll(std::vector<int>& flags, int n, const std::vector<int>& list) {
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    if (flags.size() < at(n)) flags.resize(at(n), 0);
    for (int i : list)
        if (i >= 0 && at(i) < flags.size()) flags[at(i)] = 1;
}

// The first edge that a collapse left without real edges or without two distinct end vertices,
// -1 when every edge kept them.
inline int firstBrokenEdge(const VirtualTopo& topo, const std::vector<StartEnd>& ends) {
    for (std::size_t e = 0; e < ends.size(); ++e) {
        const StartEnd& se = ends[e];
        if (topo.getNumRealEnt(1, static_cast<int>(e), false) == 0 || se.start == -1 || se.end == -1 ||
            se.start == se.end)
            return static_cast<int>(e);
    }
    return -1;
}

} // namespace qngeom::virtualizesteps
