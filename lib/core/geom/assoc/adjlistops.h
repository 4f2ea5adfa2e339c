// The list operations of the adjacency builders: sorted unique pair lists, joins through a
// dense index of the second list's keys, and the split into positive, negative and both lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "adjacencygraph.h"

namespace qngeom::adjlist {

// (first, second) records, in builder order until sortUnique makes them a set.
using PairList = std::vector<std::pair<int, int>>;

// Sorts ascending by (first, second) and removes duplicates.
inline void sortUnique(PairList& list) {
    // Builders often produce their lists in order already; checking costs one pass.
    if (!std::is_sorted(list.begin(), list.end())) std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Every (b, a) for (a, b) of the list, sorted and unique.
inline PairList transpose(const PairList& list) {
    PairList out;
    out.reserve(list.size());
    for (const auto& [a, b] : list) out.emplace_back(b, a);
    sortUnique(out);
    return out;
}

// A o B: every (a, c) with (a, b) in A and (b, c) in B, sorted and unique. B is sorted first (a
// copy when it is not); the join finds the run of each key b through a dense index of the
// first position of every key, so keys must be at least 0 (records of A with a negative b,
// or a b that B does not hold, join with nothing).
inline PairList join(const PairList& a, const PairList& bIn) {
    PairList sortedCopy;
    const PairList* bp = &bIn;
    if (!std::is_sorted(bIn.begin(), bIn.end())) {
        sortedCopy = bIn;
        std::sort(sortedCopy.begin(), sortedCopy.end());
        bp = &sortedCopy;
    }
    const PairList& b = *bp;
    PairList out;
    if (b.empty() || a.empty()) return out;
    int maxKey = -1;
    for (const auto& r : b) maxKey = std::max(maxKey, r.first);
    // start[k] .. start[k + 1] is the run of key k in b.
    std::vector<std::size_t> start(static_cast<std::size_t>(maxKey) + 2, 0);
    for (const auto& r : b)
        if (r.first >= 0) ++start[static_cast<std::size_t>(r.first) + 1];
    std::size_t negatives = 0;
    for (const auto& r : b)
        if (r.first < 0) ++negatives;
    start[0] = negatives;
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    out.reserve(a.size() * 2);
    for (const auto& [x, key] : a) {
        if (key < 0 || key > maxKey) continue;
        for (std::size_t i = start[static_cast<std::size_t>(key)]; i < start[static_cast<std::size_t>(key) + 1]; ++i)
            out.emplace_back(x, b[i].second);
    }
    sortUnique(out);
    return out;
}

// Removes the pairs (x, x).
inline void dropDiagonal(PairList& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& r) { return r.first == r.second; }), list.end());
}

// From sorted unique P and N: both = P and N, positive = P without both, negative = N without
// both.
inline void splitPosNegBoth(const PairList& p, const PairList& n, PairList& positive, PairList& negative,
                            PairList& both) {
    positive.clear();
    negative.clear();
    both.clear();
    std::set_intersection(p.begin(), p.end(), n.begin(), n.end(), std::back_inserter(both));
    std::set_difference(p.begin(), p.end(), both.begin(), both.end(), std::back_inserter(positive));
    std::set_difference(n.begin(), n.end(), both.begin(), both.end(), std::back_inserter(negative));
}

// Appends a new graph holding positive with value 1, negative with -1 and both with 2, their
// first and second swapped when reversed.
inline void appendGraph(std::vector<std::shared_ptr<AdjacencyGraph<int>>>& graphs, const PairList& positive,
                        const PairList& negative, const PairList& both, bool reversed) {
    auto g = std::make_shared<AdjacencyGraph<int>>();
    g->append(positive, 1);
    g->append(negative, -1);
    g->append(both, 2);
    if (reversed) g->reverse();
    graphs.push_back(std::move(g));
}

}  // namespace qngeom::adjlist
