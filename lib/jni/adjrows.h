// The reshaping of adjacency graphs into the rows that Java's adj methods return, shared by
// the mesh and geometry bindings.
#pragma once

#include <jni.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "adjacencygraph.h"
#include "domadj.h"
#include "exception.h"
#include "jniarrayutil.h"
#include "qnvecalloc.h"

namespace qnjni {

// A new int[3n][] for the n dimension pairs (row 0 and row 1 of pairs) and their graphs:
// rows 3i and 3i + 1 hold the first and second entries of graph i, row 3i + 2 its values when
// the two dimensions differ by exactly one and is empty otherwise. A graph not yet sorted is
// sorted in place by (first, second) and marked through qngeom::DomAdj::sortGraph, under its
// process-wide lock, before any of its records is read: graphs cached by a geometry or a mesh
// may be met by several threads at once. Another number of graphs than pairs throws key at
// (file, line) before anything is read.
template <class PairRows>
jobjectArray adjRows(JNIEnv* env, const PairRows& pairs, std::vector<std::shared_ptr<AdjacencyGraph<int>>>& graphs,
                     const std::string& file, int line, const char* key) {
    const std::size_t n = pairs.size() == 2 ? pairs[0].size() : 0;
    if (graphs.size() != n)
        throw qnbase::Exception(file, line, key,
                                "adj: " + std::to_string(graphs.size()) + " graphs for " + std::to_string(n) +
                                    " pairs");
    for (std::size_t i = 0; i < n; ++i) {
        if (!graphs[i]) throw qnbase::Exception(file, line, key, "adj: graph " + std::to_string(i) + " is null");
        qngeom::DomAdj::sortGraph(*graphs[i]);
    }
    std::vector<int> buf;
    return rowsOf(env, 1, 3 * n, "I", [&](std::size_t r) -> jintArray {
        const std::size_t i = r / 3, part = r % 3;
        const auto& records = graphs[i]->records;
        const bool values = std::abs(pairs[0][i] - pairs[1][i]) == 1;
        if (part == 2 && !values) return newArrayOf<std::int32_t>(env, nullptr, 0);
        buf.resize(records.size());
        for (std::size_t k = 0; k < records.size(); ++k)
            buf[k] = part == 0 ? records[k].first : part == 1 ? records[k].second : records[k].value;
        return newArrayOf<std::int32_t>(env, buf.data(), buf.size());
    });
}

}  // namespace qnjni
