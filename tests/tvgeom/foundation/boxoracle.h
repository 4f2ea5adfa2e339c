// Random box sets and the two independent answers the box searches are checked against:
// brute force over all pairs and CGAL's box_intersection_d, both on closed boxes.
#pragma once

#include <CGAL/box_intersection_d.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "box.h"

namespace boxoracle {

using Pairs = std::vector<std::pair<int, int>>;

// n boxes of dimension dim on a coarse lattice, so that faces touch often; about one in ten is
// flat on some axis and one in twenty empty (nullptr-free: an empty qngeom::Box).
inline std::vector<std::shared_ptr<qngeom::Box>> randomBoxes(int n, int dim, unsigned seed) {
    std::mt19937 gen(seed);
    const int grid = std::max(8, static_cast<int>(std::pow(n, 1.0 / dim) * 4));
    std::uniform_int_distribution<int> pos(0, grid), side(0, 6), kind(0, 19);
    std::vector<std::shared_ptr<qngeom::Box>> boxes;
    for (int i = 0; i < n; ++i) {
        const int k = kind(gen);
        if (k == 0) {
            boxes.push_back(std::make_shared<qngeom::Box>());
            continue;
        }
        Array<double, 2> lo(dim, 1), hi(dim, 1);
        for (int j = 0; j < dim; ++j) {
            lo(j, 0) = pos(gen) * 0.5;
            hi(j, 0) = lo(j, 0) + (k <= 2 && j == k % dim ? 0 : side(gen) * 0.5);
        }
        boxes.push_back(std::make_shared<qngeom::Box>(lo, hi));
    }
    return boxes;
}

inline bool closedOverlap(const qngeom::Box& a, const qngeom::Box& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    for (int j = 0; j < a.getSdim(); ++j) {
        if (a.getMaxCoord(j) < b.getMinCoord(j) || b.getMaxCoord(j) < a.getMinCoord(j)) return false;
    }
    return true;
}

// Flat copies of the bounds (empty boxes marked) for fast all-pairs loops.
struct Flat {
    int dim = 0;
    std::vector<double> lo, hi;
    std::vector<char> empty;
    explicit Flat(const std::vector<std::shared_ptr<qngeom::Box>>& boxes, double widen = 0) {
        for (const auto& b : boxes) {
            if (!b->isEmpty()) dim = b->getSdim();
        }
        for (const auto& b : boxes) {
            empty.push_back(b->isEmpty());
            for (int j = 0; j < dim; ++j) {
                lo.push_back(b->isEmpty() ? 0 : b->getMinCoord(j) - widen);
                hi.push_back(b->isEmpty() ? 0 : b->getMaxCoord(j) + widen);
            }
        }
    }
    bool meet(int i, const Flat& o, int k) const {
        if (empty[i] || o.empty[k]) return false;
        for (int j = 0; j < dim; ++j) {
            if (hi[i * dim + j] < o.lo[k * dim + j] || o.hi[k * dim + j] < lo[i * dim + j]) return false;
        }
        return true;
    }
};

// Every intersecting pair (i, k) with i < k; each box widened by widen on every side.
inline Pairs bruteForce(const std::vector<std::shared_ptr<qngeom::Box>>& boxes, double widen = 0) {
    const Flat f(boxes, widen);
    Pairs out;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        for (int k = i + 1; k < static_cast<int>(boxes.size()); ++k) {
            if (f.meet(i, f, k)) out.emplace_back(i, k);
        }
    }
    return out;
}

// Every intersecting (index in a, index in b).
inline Pairs bruteForce(const std::vector<std::shared_ptr<qngeom::Box>>& a,
                        const std::vector<std::shared_ptr<qngeom::Box>>& b) {
    const Flat fa(a), fb(b);
    Pairs out;
    for (int i = 0; i < static_cast<int>(a.size()); ++i) {
        for (int k = 0; k < static_cast<int>(b.size()); ++k) {
            if (fa.meet(i, fb, k)) out.emplace_back(i, k);
        }
    }
    return out;
}

template <int D>
using CgalBox = CGAL::Box_intersection_d::Box_with_info_d<double, D, int>;

template <int D>
std::vector<CgalBox<D>> cgalBoxes(const std::vector<std::shared_ptr<qngeom::Box>>& boxes) {
    std::vector<CgalBox<D>> out;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        if (boxes[i]->isEmpty()) continue;
        double lo[D], hi[D];
        for (int j = 0; j < D; ++j) {
            lo[j] = boxes[i]->getMinCoord(j);
            hi[j] = boxes[i]->getMaxCoord(j);
        }
        out.emplace_back(lo, hi, i);
    }
    return out;
}

// CGAL's closed self-intersection, as (smaller index, larger index), sorted.
template <int D>
Pairs cgalSelf(const std::vector<std::shared_ptr<qngeom::Box>>& boxes) {
    auto cb = cgalBoxes<D>(boxes);
    Pairs out;
    CGAL::box_self_intersection_d(cb.begin(), cb.end(), [&](const CgalBox<D>& a, const CgalBox<D>& b) {
        out.emplace_back(std::min(a.info(), b.info()), std::max(a.info(), b.info()));
    });
    std::sort(out.begin(), out.end());
    return out;
}

// CGAL's closed bipartite intersection, as (index in a, index in b), sorted.
template <int D>
Pairs cgalBipartite(const std::vector<std::shared_ptr<qngeom::Box>>& a,
                    const std::vector<std::shared_ptr<qngeom::Box>>& b) {
    auto ca = cgalBoxes<D>(a);
    auto cb = cgalBoxes<D>(b);
    Pairs out;
    CGAL::box_intersection_d(ca.begin(), ca.end(), cb.begin(), cb.end(),
                             [&](const CgalBox<D>& x, const CgalBox<D>& y) { out.emplace_back(x.info(), y.info()); });
    std::sort(out.begin(), out.end());
    return out;
}

template <class P>
Pairs sortedPairs(const P& in, bool ordered = true) {
    Pairs out;
    for (const auto& p : in) {
        out.emplace_back(ordered ? std::min(p.first, p.second) : p.first,
                         ordered ? std::max(p.first, p.second) : p.second);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace boxoracle
