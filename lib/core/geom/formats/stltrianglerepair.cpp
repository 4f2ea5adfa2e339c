// StlTriangleRepair: removal of sliver triangles and the split of their healthy neighbours.
#include "stltrianglerepair.h"

#include <algorithm>
#include <cmath>

#include "stlreaderfail.h"

namespace qngeom {

namespace {

// Removes triangles of next to no area from a mesh and closes the gaps they would leave by
// splitting their healthy neighbours. run() collects the slivers, indexes the triangles by
// undirected edge and then takes one connected cluster of slivers at a time: neighbours on a
// cluster edge are fanned through the cluster points lying along it, then the cluster goes.
// Triangles are appended but not erased until the last step, so the indices held in the edge map,
// the pending set and removed_ stay valid throughout. Points are only read.
double coord(const qnvec::DVec3& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

}  // namespace

// The cap of 1e-12 holds however large the tolerance is; eps_ then serves both as the area limit
// for slivers and as a length limit along an axis.
StlTriangleRepair::StlTriangleRepair(const std::vector<qnvec::DVec3>& points, std::vector<Tri>& triangles,
                                     double tolerance)
    : points_(points), triangles_(triangles), eps_(std::min(1e-12, tolerance)) {}

// The smaller index goes into the upper half, so 7-3 and 3-7 give the same key.
uint64_t StlTriangleRepair::edgeKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Half the length of the cross product of two sides is the area: sides of 1 and 1e-13 at a right
// angle give 5e-14, a sliver for an eps_ of 1e-12.
bool StlTriangleRepair::degenerate(const Tri& t) const {
    const qnvec::DVec3& p0 = points_[t.v[0]];
    const qnvec::DVec3& p1 = points_[t.v[1]];
    const qnvec::DVec3& p2 = points_[t.v[2]];
    const qnvec::DVec3 u = p1 - p0;
    const qnvec::DVec3 w = p2 - p1;
    const double cx = u.y * w.z - u.z * w.y;
    const double cy = u.z * w.x - u.x * w.z;
    const double cz = u.x * w.y - u.y * w.x;
    return std::sqrt(cx * cx + cy * cy + cz * cz) / 2 < eps_;
}

void StlTriangleRepair::addToEdges(int t) {
    const Tri& tri = triangles_[t];
    for (int i = 0; i < 3; ++i) edges_[edgeKey(tri.v[i], tri.v[(i + 1) % 3])].push_back(t);
}

// Emptied lists stay in the map, so edge() still finds an edge whose triangles have all gone.
void StlTriangleRepair::removeFromEdges(int t) {
    const Tri& tri = triangles_[t];
    for (int i = 0; i < 3; ++i) {
        TriList& list = edge(tri.v[i], tri.v[(i + 1) % 3]);
        const auto it = std::find(list.begin(), list.end(), t);
        if (it != list.end()) list.erase(it);
    }
}

StlTriangleRepair::TriList& StlTriangleRepair::edge(int a, int b) {
    const auto it = edges_.find(edgeKey(a, b));
    if (it == edges_.end()) stlreader::fail("Internal_error", "Edge not found");
    return it->second;
}

void StlTriangleRepair::run() {
    std::set<int> pending;
    const int n = static_cast<int>(triangles_.size());
    for (int t = 0; t < n; ++t)
        if (degenerate(triangles_[t])) pending.insert(t);
    if (pending.empty()) return;
    edges_.reserve(3 * static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) addToEdges(t);

    // Each pass erases its whole cluster from pending and adds nothing to it, so the loop ends.
    while (!pending.empty()) {
        // The connected cluster of slivers around the smallest pending one.
        std::vector<int> cluster{*pending.begin()};
        std::set<int> inCluster{cluster[0]};
        std::set<std::pair<int, int>> clusterEdges;
        std::set<int> clusterPoints;
        // The cluster grows while it is walked, hence the index instead of iterators.
        for (size_t k = 0; k < cluster.size(); ++k) {
            const Tri tri = triangles_[cluster[k]];
            for (int i = 0; i < 3; ++i) {
                const int a = std::min(tri.v[i], tri.v[(i + 1) % 3]);
                const int b = std::max(tri.v[i], tri.v[(i + 1) % 3]);
                clusterEdges.emplace(a, b);
                clusterPoints.insert(tri.v[i]);
                for (const int o : edge(a, b))
                    if (pending.count(o) && inCluster.insert(o).second) cluster.push_back(o);
            }
        }

        // The axis along which the cluster spreads: that of the largest coordinate difference
        // of the first pair of its points that lie further than eps apart.
        const std::vector<int> pts(clusterPoints.begin(), clusterPoints.end());
        int axis = -1;
        for (size_t i = 0; i < pts.size() && axis < 0; ++i)
            for (size_t j = i + 1; j < pts.size(); ++j) {
                const qnvec::DVec3 d = points_[pts[i]] - points_[pts[j]];
                const double diff[3] = {std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
                const int big = diff[0] >= diff[1] ? (diff[0] >= diff[2] ? 0 : 2) : (diff[1] >= diff[2] ? 1 : 2);
                if (diff[big] > eps_) {
                    axis = big;
                    break;
                }
            }

        // A cluster shrunk to one spot is dropped whole: there is no edge to split.
        if (axis >= 0) {
            std::vector<int> sorted = pts;
            // Points of equal coordinate stay in index order, which keeps the result reproducible.
            std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
                return coord(points_[a], axis) < coord(points_[b], axis);
            });
            for (const auto& [lo, hi] : clusterEdges) {
                const double h = coord(points_[lo], axis);
                const double k = coord(points_[hi], axis);
                // Both ends of the edge fall inside this range, so a line of two points means that
                // nothing lies between them and the edge needs no split.
                const double from = std::min(h, k) - eps_;
                const double to = std::max(h, k) + eps_;
                std::vector<int> line;
                for (const int p : sorted) {
                    const double c = coord(points_[p], axis);
                    if (c >= from && c <= to) line.push_back(p);
                }
                if (line.size() < 3) continue;
                // A copy, because addToEdges below may push into this very list.
                const TriList onEdge = edge(lo, hi);
                std::vector<int> split;
                for (const int t : onEdge) {
                    if (inCluster.count(t)) continue;
                    const Tri p = triangles_[t];
                    int at = 0;
                    while (p.v[at] == lo || p.v[at] == hi) ++at;
                    const int r = p.v[at];
                    // The new triangles turn the way the old one did: r, then the corner that
                    // follows r in the old triangle, then the other one.
                    const int after = p.v[(at + 1) % 3];
                    const size_t posAfter = std::find(line.begin(), line.end(), after) - line.begin();
                    const size_t posOther = std::find(line.begin(), line.end(), p.v[(at + 2) % 3]) - line.begin();
                    const bool forwards = posAfter < posOther;
                    // For a line a, m, b this yields r-a-m and r-m-b, or r-b-m and r-m-a when the
                    // old triangle ran the other way.
                    for (size_t j = 0; j + 1 < line.size(); ++j) {
                        Tri nt{p.solid, {r, line[j], line[j + 1]}};
                        if (!forwards) nt = Tri{p.solid, {r, line[line.size() - 1 - j], line[line.size() - 2 - j]}};
                        // New triangles never enter pending, so a sliver made here would survive
                        // the repair; it stops the run instead.
                        if (degenerate(nt)) stlreader::fail("Internal_error", "New triangle is degenerated");
                        triangles_.push_back(nt);
                        addToEdges(static_cast<int>(triangles_.size()) - 1);
                    }
                    split.push_back(t);
                }
                for (const int t : split) {
                    removed_.insert(t);
                    removeFromEdges(t);
                }
            }
        }
        for (const int t : cluster) {
            pending.erase(t);
            removed_.insert(t);
            removeFromEdges(t);
        }
    }

    std::vector<Tri> kept;
    // removed_ holds distinct indices into triangles_, so the difference can't go negative.
    kept.reserve(triangles_.size() - removed_.size());
    for (size_t t = 0; t < triangles_.size(); ++t)
        if (!removed_.count(static_cast<int>(t))) kept.push_back(triangles_[t]);
    triangles_.swap(kept);
}

}  // namespace qngeom
