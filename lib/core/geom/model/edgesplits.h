// The split schedule shared by the edge partitioning of parts and assemblies: the option check,
// the pairing of listed edges with parameters or points, and the edge origin labels.
#pragma once

#include <cstddef>
#include <vector>

#include "prop.h"

namespace qngeom::edgesplits {

// Validates an unchecked "arclenparam" with the vocabulary's check; no default is stored.
inline void checkOptions(qnbase::Prop& options) { options.check("arclenparam", false); }

// The splits that options ask for on n listed edges of a geometry of space dimension sdim:
// with "arclenparam" every edge at all parameters; else with "vtxcoordproj" (sdim values per
// point) every edge at all points when n or the number of points is 1, edge i at point i when
// both numbers agree, and nothing otherwise. split(i, fromParam, values) is called for each
// split, in list order. "Property_not_given" when neither option is readable.
template <class Split>
void forEachSplit(const qnbase::Prop& options, std::size_t n, int sdim, Split&& split) {
    if (options.got("arclenparam")) {
        const qnbase::VecDouble stored = options.getVectorDouble("arclenparam");
        const std::vector<double> params(stored.begin(), stored.end());
        for (std::size_t i = 0; i < n; ++i) split(i, true, params);
        return;
    }
    const qnbase::VecDouble stored = options.getVectorDouble("vtxcoordproj");
    const std::vector<double> coords(stored.begin(), stored.end());
    const std::size_t s = sdim > 0 ? static_cast<std::size_t>(sdim) : 0;
    const std::size_t m = s > 0 ? coords.size() / s : 0;
    if (n == 1 || m == 1) {
        for (std::size_t i = 0; i < n; ++i) split(i, false, coords);
    } else if (n == m) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto first = coords.begin() + static_cast<std::ptrdiff_t>(i * s);
            split(i, false, std::vector<double>(first, first + static_cast<std::ptrdiff_t>(s)));
        }
    }
}

// labels[j] = origin for every edge j that a split reported, labels grown with -1 first. False
// (labels unchanged from there on) at a negative j.
inline bool recordOrigins(std::vector<int>& labels, const std::vector<int>& created, int origin) {
    for (int j : created) {
        if (j < 0) return false;
        if (labels.size() <= static_cast<std::size_t>(j)) labels.resize(static_cast<std::size_t>(j) + 1, -1);
        labels[static_cast<std::size_t>(j)] = origin;
    }
    return true;
}

// Grows labels with -1 to nEdges entries; returns the first edge still labelled -1, or -1 when
// every edge has its origin.
inline int firstWithoutOrigin(std::vector<int>& labels, int nEdges) {
    if (nEdges > 0 && labels.size() < static_cast<std::size_t>(nEdges)) labels.resize(static_cast<std::size_t>(nEdges), -1);
    for (std::size_t j = 0; j < labels.size(); ++j)
        if (labels[j] == -1) return static_cast<int>(j);
    return -1;
}

}  // namespace qngeom::edgesplits
