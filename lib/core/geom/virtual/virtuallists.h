// Reads of flag lists and adjacency rows that tolerate an index past the end, as the virtual
// topology's planners read lists that cover only part of the entities.
#pragma once

#include <cstddef>
#include <vector>

#include "domadj.h"

namespace qngeom::vlist {

// Flag i, 0 outside the list.
inline int flagOf(const std::vector<int>& flags, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < flags.size() ? flags[static_cast<std::size_t>(i)] : 0;
}

// Row i, an empty row outside the list.
inline const AdjSet& rowOf(const AdjList& list, int i) {
    static const AdjSet none;
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : none;
}

}  // namespace qngeom::vlist
