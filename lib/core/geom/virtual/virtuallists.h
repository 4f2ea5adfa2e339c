// Reads of flag lists and adjacency rows that tolerate an index past the end, as the virtual
// topology's planners read lists that cover only part of the entities, and the ends of an edge's
// vertex row.
#pragma once

#include <cstddef>
#include <utility>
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

// The two end vertices of an edge's vertex row, the one of the first entry first unless that
// entry is negative; false unless the row has exactly two entries.
inline bool endsOf(const AdjSet& row, int& a, int& b) {
    if (row.size() != 2) return false;
    auto it = row.begin();
    a = it->first;
    const int first = it->second;
    b = (++it)->first;
    if (first < 0) std::swap(a, b);
    return true;
}

}  // namespace qngeom::vlist
