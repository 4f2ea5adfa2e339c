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
    jobjectArray out = nullptr;
    newJavaObjectArray(env, 1, javaLength(3 * n), out, "I");
    qnutil::JObjectLocalRef held = qnutil::adoptLocalRef(env, out);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& records = graphs[i]->records;
        const jsize len = javaLength(records.size());
        const bool values = std::abs(pairs[0][i] - pairs[1][i]) == 1;
        // The graph's three rows are made, pinned together and filled in one pass over its
        // records, so that the records are read once and written nowhere but into Java.
        detail::PinnedRowBand<std::int32_t, 3> rows(env, 0);
        for (int part = 0; part < 3; ++part) {
            const jsize rowLength = part < 2 || values ? len : 0;
            rows.add(newZeroArray<std::int32_t>(env, rowLength), rowLength);
        }
        rows.pin();
        std::int32_t* const first = rows.data()[0];
        std::int32_t* const second = rows.data()[1];
        std::int32_t* const value = rows.data()[2];
        const jsize filled = rows.length(0);
        if (values) {
            for (jsize k = 0; k < filled; ++k) {
                first[k] = records[static_cast<std::size_t>(k)].first;
                second[k] = records[static_cast<std::size_t>(k)].second;
                value[k] = records[static_cast<std::size_t>(k)].value;
            }
        } else {
            for (jsize k = 0; k < filled; ++k) {
                first[k] = records[static_cast<std::size_t>(k)].first;
                second[k] = records[static_cast<std::size_t>(k)].second;
            }
        }
        rows.unpin();
        for (int part = 0; part < 3; ++part) {
            env->SetObjectArrayElement(out, javaLength(3 * i + static_cast<std::size_t>(part)),
                                       rows.row(static_cast<std::size_t>(part)));
            checkRegion(env);
        }
    }
    return static_cast<jobjectArray>(held.release());
}

}  // namespace qnjni
