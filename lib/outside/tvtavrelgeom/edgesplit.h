// The steps that the edge splits of the 2-D and 3-D table parts share: the split positions and
// the ends and intervals of the pieces.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "exception.h"

namespace qntavrel {

// The relative arc lengths at which an edge is split: the finite values in (resTol, 1 - resTol)
// in ascending order, each kept only when it lies more than resTol past the one kept before.
inline std::vector<double> splitPositions(const std::vector<double>& parameters, double resTol) {
    std::vector<double> r;
    for (double x : parameters)
        if (std::isfinite(x) && x > resTol && x < 1.0 - resTol) r.push_back(x);
    std::sort(r.begin(), r.end());
    std::vector<double> kept;
    for (double x : r)
        if (kept.empty() || x - kept.back() > resTol) kept.push_back(x);
    return kept;
}

// One piece of a split edge: its vertices and, on a curve, its interval t0 < t1.
struct EdgePiece {
    int start = -1;
    int end = -1;
    double t0 = 0.0;
    double t1 = 0.0;
};

// The pieces of an edge from vertex start to vertex end split at K points, the new vertices
// firstVertex .. firstVertex + K - 1 in order along the edge. along (empty for an edge without
// curve) holds the curve parameters along the edge: the start, the K split points, the end.
// Piece j runs from the j-th to the (j+1)-th point. A ring (a closed edge without vertex, its
// curve of the given period) has K pieces: piece 0 joins the last and the first piece across
// the edge's ends, from the last new vertex to the first, over [p_hi, p_lo + period] of the
// curve (p_hi and p_lo the highest and lowest split parameter). Pieces of equal ends on the
// curve throw "Internal_geometry_error" with the edge.
inline std::vector<EdgePiece> splitPieces(int edge, int start, int end, std::size_t K, int firstVertex,
                                          const std::vector<double>& along, bool ring, double period) {
    std::vector<EdgePiece> pieces(K + 1);
    for (std::size_t j = 0; j <= K; ++j) {
        EdgePiece& p = pieces[j];
        p.start = j == 0 ? start : firstVertex + static_cast<int>(j - 1);
        p.end = j == K ? end : firstVertex + static_cast<int>(j);
        if (along.empty()) continue;
        p.t0 = std::min(along[j], along[j + 1]);
        p.t1 = std::max(along[j], along[j + 1]);
        if (!(p.t0 < p.t1)) QN_THROW("Internal_geometry_error", "Edge", edge, "Split points coincide on the curve");
    }
    if (ring) {
        pieces[0].start = pieces[K].start;
        if (!along.empty()) {
            const auto [lo, hi] = std::minmax_element(along.begin() + 1, along.end() - 1);
            pieces[0].t0 = *hi;
            pieces[0].t1 = *lo + period;
        }
        pieces.pop_back();
    }
    return pieces;
}

}  // namespace qntavrel
