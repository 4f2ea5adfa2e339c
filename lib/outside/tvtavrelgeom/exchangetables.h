// What the exchange tables of the 2-D and 3-D table parts share.
#pragma once

#include <cstddef>

#include "array.h"

namespace qntavrel::exchange {

// A label as the tables give it: one below 0 becomes 0 unless keepNegative.
inline int label(int l, bool keepNegative) { return keepNegative || l > 0 ? l : 0; }

// The vertices' integer table of either part, 2 x n: 1 for an isolated vertex else 0; its
// domain's label, 0 when not isolated.
template <class Vertices>
void vertexInts(const Vertices& vertices, int n, Array<int, 2>& out, bool keepNegative) {
    out.resize(2, n);
    for (int i = 0; i < n; ++i) {
        const auto& v = vertices[static_cast<std::size_t>(i)];
        out(0, i) = v.isolated ? 1 : 0;
        out(1, i) = v.isolated ? label(v.domain, keepNegative) : 0;
    }
}

// The same table row by row: rows[0] and rows[1] take n entries each.
template <class Vertices>
void vertexInts(const Vertices& vertices, int n, int* const* rows, bool keepNegative) {
    for (int i = 0; i < n; ++i) {
        const auto& v = vertices[static_cast<std::size_t>(i)];
        rows[0][i] = v.isolated ? 1 : 0;
        rows[1][i] = v.isolated ? label(v.domain, keepNegative) : 0;
    }
}

}  // namespace qntavrel::exchange
