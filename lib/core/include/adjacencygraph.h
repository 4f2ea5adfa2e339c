// AdjacencyGraph<T>, the raw adjacency records of one pair of entity dimensions.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

// The records of one dimension pair (d1, d2): (entity of d1, entity of d2, value), at most one
// record per entity pair. Filled by appending pair lists with one value each; sorted ascending
// by (first, second) at most once, the value not being part of the key. Readers that need the
// records sorted go through qngeom::DomAdj::sortGraph, which sorts under a process-wide lock.
template <class T>
struct AdjacencyGraph {
    struct Record {
        int first;
        int second;
        T value;
    };

    std::vector<Record> records;
    bool sorted = false;

    // Appends (first, second, value) for every pair.
    void append(const std::vector<std::pair<int, int>>& pairs, T value) {
        records.reserve(records.size() + pairs.size());
        for (const auto& p : pairs) records.push_back(Record{p.first, p.second, value});
    }

    // Swaps first and second in every record; a sorted graph is sorted again.
    void reverse() {
        for (auto& r : records) std::swap(r.first, r.second);
        if (sorted) sortRecords();
    }

    // Sorts the records by (first, second) and marks the graph sorted. Not synchronised.
    void sortRecords() {
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        sorted = true;
    }
};
