// The list operations of the adjacency builders: sorted unique pair lists, joins through a
// dense index of the second list's keys, and the split into positive, negative and both lists.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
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

// The records of a sorted graph with every first and second swapped, sorted again, in a new
// graph: a stable counting sort by the new first key keeps the new seconds ascending within
// each key. Keys spread far wider than the records are sorted by comparison instead.
template <class T> std::shared_ptr<AdjacencyGraph<T>> transposedSorted(const AdjacencyGraph<T>& g) {
    auto out = std::make_shared<AdjacencyGraph<T>>();
    out->sorted = true;
    const auto& records = g.records;
    if (records.empty()) return out;
    int lo = records.front().second, hi = lo;
    for (const auto& r : records) lo = std::min(lo, r.second), hi = std::max(hi, r.second);
    const std::size_t range = static_cast<std::size_t>(static_cast<long long>(hi) - lo) + 1;
    out->records.resize(records.size());
    if (range > 4 * records.size() + 1024) {
        for (std::size_t i = 0; i < records.size(); ++i)
            out->records[i] = {records[i].second, records[i].first, records[i].value};
        out->sortRecords();
        return out;
    }
    std::vector<std::size_t> start(range + 1, 0);
    for (const auto& r : records) ++start[static_cast<std::size_t>(r.second - lo) + 1];
    for (std::size_t k = 1; k <= range; ++k) start[k] += start[k - 1];
    for (const auto& r : records)
        out->records[start[static_cast<std::size_t>(r.second - lo)]++] = {r.second, r.first, r.value};
    return out;
}

// Appends a new graph holding positive with value 1, negative with -1 and both with 2, their
// first and second swapped when reversed. The builders hand sorted lists with no pair in two
// of them, so that merging them gives the records sorted, and the graph is marked so; lists
// that are not leave the graph to the readers' sort.
inline void appendGraph(std::vector<std::shared_ptr<AdjacencyGraph<int>>>& graphs, const PairList& positive,
                        const PairList& negative, const PairList& both, bool reversed) {
    auto g = std::make_shared<AdjacencyGraph<int>>();
    auto& records = g->records;
    records.reserve(positive.size() + negative.size() + both.size());
    const PairList* lists[3] = {&positive, &negative, &both};
    const int values[3] = {1, -1, 2};
    std::size_t at[3] = {0, 0, 0};
    for (;;) {
        int pick = -1;
        for (int k = 0; k < 3; ++k)
            if (at[k] < lists[k]->size() && (pick < 0 || (*lists[k])[at[k]] < (*lists[pick])[at[pick]])) pick = k;
        if (pick < 0) break;
        const auto& p = (*lists[pick])[at[pick]++];
        records.push_back({p.first, p.second, values[pick]});
    }
    g->sorted = std::is_sorted(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    if (reversed) {
        if (g->sorted)
            g = transposedSorted(*g);
        else
            g->reverse();
    }
    graphs.push_back(std::move(g));
}

}  // namespace qngeom::adjlist
