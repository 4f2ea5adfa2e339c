// StlSnapMesh: adjacency, cluster snapping, short-edge collapse and compaction of a welded STL mesh.
#include "stlsnapmesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "hashutil.h"
#include "stlreaderfail.h"

namespace qngeom {

namespace {

using qnvec::cross;
using qnvec::dot;
double dist2(const qnvec::DVec3& a, const qnvec::DVec3& b) { return dot(a - b, a - b); }

// Vertices met around a point with the number of times each was met.
using Counts = boost::container::small_vector<std::pair<int, int>, 32>;

void count(Counts& counts, int v) {
    for (auto& c : counts)
        if (c.first == v) {
            ++c.second;
            return;
        }
    counts.emplace_back(v, 1);
}

}  // namespace

bool StlSnapMesh::IntSet::contains(int x) const { return std::find(items.begin(), items.end(), x) != items.end(); }

void StlSnapMesh::IntSet::add(int x) {
    if (!contains(x)) items.push_back(x);
}

void StlSnapMesh::IntSet::remove(int x) {
    const auto it = std::find(items.begin(), items.end(), x);
    if (it == items.end()) return;
    *it = items.back();
    items.pop_back();
}

StlSnapMesh::StlSnapMesh(std::vector<qnvec::DVec3>& points, std::vector<Tri>& triangles)
    : points_(points),
      triangles_(triangles),
      neighbours_(points.size()),
      pointTriangles_(points.size()),
      retired_(points.size(), false),
      removed_(triangles.size(), false),
      active_(points.size(), true) {
    for (size_t t = 0; t < triangles_.size(); ++t) {
        const Tri& tri = triangles_[t];
        if (tri.v[0] == tri.v[1] || tri.v[1] == tri.v[2] || tri.v[2] == tri.v[0]) {
            removed_.set(t);
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            const int a = tri.v[i];
            const int b = tri.v[(i + 1) % 3];
            neighbours_[a].add(b);
            neighbours_[b].add(a);
            pointTriangles_[a].add(static_cast<int>(t));
        }
    }
    for (size_t p = 0; p < points_.size(); ++p)
        if (pointTriangles_[p].items.empty()) retired_.set(p);
    scale_ = scaleFactorOf(points_);
    scaled_.resize(points_.size());
    for (size_t p = 0; p < points_.size(); ++p) scaled_[p] = points_[p] * scale_;
}

double StlSnapMesh::scaleFactorOf(const std::vector<qnvec::DVec3>& points) {
    double largest = 0;
    for (const qnvec::DVec3& p : points) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    // A mesh at the origin only keeps its coordinates (an infinite factor would make NaNs).
    return largest > 0 ? 1.0 / largest : 1.0;
}

namespace {

// True when two of the points, scaled, lie closer than reach, or when that cannot be told
// cheaply. The points are counted into slabs across the axis of the largest extent, each at
// least reach wide, and each point is compared with the rest of its slab and the next one.
bool mayHaveNearPoints(const std::vector<qnvec::DVec3>& points, double scale, double reach) {
    const size_t n = points.size();
    if (n < 2) return false;
    if (!(reach > 0) || !std::isfinite(reach)) return true;
    double lo[3] = {points[0].x, points[0].y, points[0].z};
    double hi[3] = {lo[0], lo[1], lo[2]};
    for (const qnvec::DVec3& p : points) {
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
    const double origin = lo[axis] * scale;
    const double extent = (hi[axis] - lo[axis]) * scale;
    const double width = std::max(reach, extent / static_cast<double>(n));
    const size_t slabs = static_cast<size_t>(std::min(static_cast<double>(n), extent / width)) + 1;
    auto slabOf = [&](const qnvec::DVec3& p) {
        const double x = ((axis == 0 ? p.x : axis == 1 ? p.y : p.z) * scale - origin) / width;
        return std::min(slabs - 1, static_cast<size_t>(std::max(0.0, x)));
    };
    std::vector<uint32_t> start(slabs + 1, 0);
    for (const qnvec::DVec3& p : points) ++start[slabOf(p) + 1];
    for (size_t b = 0; b < slabs; ++b) start[b + 1] += start[b];
    std::vector<qnvec::DVec3> sorted;
    sorted.reserve(n);
    stlreader::adviseHugePages(sorted.data(), n * sizeof(qnvec::DVec3));
    sorted.resize(n);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (const qnvec::DVec3& p : points) sorted[fill[slabOf(p)]++] = p * scale;
    }
    const double reach2 = reach * reach;
    // Many points in a few slabs (a flat model across the axis) are left to the full run.
    size_t budget = 32 * n + 1024;
    for (size_t b = 0; b < slabs; ++b) {
        const size_t end = b + 2 <= slabs ? start[b + 2] : start[b + 1];
        for (size_t i = start[b]; i < start[b + 1]; ++i)
            for (size_t j = i + 1; j < end; ++j) {
                if (budget-- == 0) return true;
                if (dist2(sorted[i], sorted[j]) < reach2) return true;
            }
    }
    return false;
}

// Whether isClosedFan, on the adjacency just built, surely gets through point v without an
// error: tris are v's live triangles in ascending order. Where every other corner is met
// twice, the triangles around v form cycles through their shared edges, and the walk from
// the first one can only stop short where that one has a twin (the same three corners),
// the two alone on both of their edges at v; so v is let through unless the first triangle
// of more than two has a twin.
bool fanWalks(int v, const uint32_t* tris, size_t size, const std::vector<StlReader::Tri>& triangles) {
    if (size <= 2) return true;
    const StlReader::Tri& first = triangles[tris[0]];
    int x = -1;
    int y = -1;
    for (const int c : first.v)
        if (c != v) (x < 0 ? x : y) = c;
    for (size_t i = 1; i < size; ++i) {
        const StlReader::Tri& o = triangles[tris[i]];
        const bool hasX = o.v[0] == x || o.v[1] == x || o.v[2] == x;
        const bool hasY = o.v[0] == y || o.v[1] == y || o.v[2] == y;
        if (hasX && hasY) return false;
    }
    return true;
}

bool collapsed(const StlReader::Tri& t) { return t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[2] == t.v[0]; }

}  // namespace

bool StlSnapMesh::compactIfNothingToSnap(std::vector<qnvec::DVec3>& points, std::vector<Tri>& triangles, double tol,
                                         double scale) {
    // Snapping merges only points of one grid cell (three cells of at most the step across
    // per axis, and every step is below tol); the collapse only ends of edges below tol.
    if (!std::isfinite(tol) || mayHaveNearPoints(points, scale, 8 * std::fabs(tol))) return false;
    const size_t np = points.size();
    // The corners of the live triangles counted per point: a point is used where its count
    // is not 0, and the counts lay out the fans below.
    std::vector<uint32_t> start(np + 1, 0);
    size_t live = 0;
    for (const Tri& t : triangles)
        if (!collapsed(t)) {
            ++live;
            for (const int x : t.v) ++start[x + 1];
        }
    size_t used = 0;
    for (size_t p = 0; p < np; ++p) {
        used += start[p + 1] != 0;
        start[p + 1] += start[p];
    }
    if (1e-9 < tol) {
        // The first step tests every point's fan: where that would fail, the full run reports it.
        std::vector<uint32_t> fans;
        fans.reserve(start[np]);
        stlreader::adviseHugePages(fans.data(), start[np] * sizeof(uint32_t));
        fans.resize(start[np]);
        {
            std::vector<uint32_t> fill(start.begin(), start.end() - 1);
            for (size_t t = 0; t < triangles.size(); ++t)
                if (!collapsed(triangles[t]))
                    for (const int x : triangles[t].v) fans[fill[x]++] = static_cast<uint32_t>(t);
        }
        for (size_t p = 0; p < np; ++p)
            if (!fanWalks(static_cast<int>(p), fans.data() + start[p], start[p + 1] - start[p], triangles))
                return false;
    }
    // Every point used and every triangle live: the renumbering is the identity.
    if (used == np && live == triangles.size()) return true;
    std::vector<int> renumber(np, -1);
    used = 0;
    for (size_t p = 0; p < np; ++p)
        if (start[p + 1] != start[p]) {
            renumber[p] = static_cast<int>(used);
            points[used++] = points[p];
        }
    points.resize(used);
    size_t kept = 0;
    for (const Tri& t : triangles)
        if (!collapsed(t)) {
            Tri tri = t;
            for (int& x : tri.v) x = renumber[x];
            triangles[kept++] = tri;
        }
    triangles.resize(kept);
    return true;
}

void StlSnapMesh::edgeTriangles(int a, int b, SmallList& out) const {
    if (!out.empty()) stlreader::fail("Internal_error", "Triangle list not empty");
    for (const int t : pointTriangles_[a].items)
        if (pointTriangles_[b].contains(t)) out.push_back(t);
}

bool StlSnapMesh::sharesTriangle(int a, int b) const {
    for (const int t : pointTriangles_[a].items)
        if (pointTriangles_[b].contains(t)) return true;
    return false;
}

int StlSnapMesh::countOpenEdges(int v, int w) const {
    Counts counts;
    for (const int t : pointTriangles_[v].items)
        for (const int x : triangles_[t].v)
            if (x != v) count(counts, x);
    if (w >= 0)
        for (const int t : pointTriangles_[w].items)
            for (const int x : triangles_[t].v) {
                if (x == v) stlreader::fail("Internal_error", "Points to merge share a triangle");
                if (x != w) count(counts, x);
            }
    int open = 0;
    for (const auto& c : counts)
        if (c.second != 2) open += c.second;
    return open;
}

bool StlSnapMesh::isClosedFan(int v) const {
    const auto& tris = pointTriangles_[v].items;
    if (tris.empty()) return true;
    // Every triangle on an edge of v is one of v's: the edge from v to x carries as many
    // triangles as v's triangles hold x. Each neighbour must be met exactly twice.
    Counts around;
    for (const int t : tris)
        for (const int x : triangles_[t].v)
            if (x != v) count(around, x);
    if (around.size() != neighbours_[v].items.size()) return false;
    for (const auto& c : around)
        if (c.second != 2 || !neighbours_[v].contains(c.first)) return false;
    if (tris.size() == 2) return true;
    // Walk around v across its edges, each shared by exactly two triangles.
    const int first = tris[0];
    int current = first;
    int previous = -1;
    size_t visited = 0;
    do {
        if (++visited > tris.size()) stlreader::fail("Internal_error", "Fan walk does not close");
        int next = -1;
        for (const int x : triangles_[current].v) {
            if (x == v) continue;
            for (const int t : tris) {
                if (t == current) continue;
                const Tri& o = triangles_[t];
                if (o.v[0] != x && o.v[1] != x && o.v[2] != x) continue;
                if (t != previous) next = t;
                break;
            }
            if (next >= 0) break;
        }
        if (next < 0) stlreader::fail("Internal_error", "No next triangle around point");
        previous = current;
        current = next;
    } while (current != first);
    return visited == tris.size();
}

bool StlSnapMesh::wouldFold(int v, int target) const {
    for (const int t : pointTriangles_[v].items) {
        const Tri& tri = triangles_[t];
        qnvec::DVec3 p[3];
        qnvec::DVec3 q[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = scaled_[tri.v[i]];
            q[i] = tri.v[i] == v ? scaled_[target] : p[i];
        }
        const qnvec::DVec3 n = cross(p[1] - p[0], p[2] - p[0]);
        const qnvec::DVec3 m = cross(q[1] - q[0], q[2] - q[0]);
        if (dot(n, m) < -0.9999 * std::sqrt(dot(n, n) * dot(m, m))) return true;
    }
    return false;
}

void StlSnapMesh::snapClusters(double step) {
    std::vector<int> candidates;
    double largest = 0;
    for (size_t p = 0; p < points_.size(); ++p) {
        if (retired_(p) || !active_(p)) continue;
        if (isClosedFan(static_cast<int>(p))) {
            active_.clear(p);
            continue;
        }
        candidates.push_back(static_cast<int>(p));
        const auto& s = scaled_[p];
        largest = std::max({largest, std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    }
    if (candidates.size() < 2) return;
    CoordHashMap cells(3, largest, static_cast<unsigned>(std::min<size_t>(3 * triangles_.size(), 0x40000000u)),
                       false, step, 0.5 - step);
    std::vector<std::vector<int>> groups;
    for (const int p : candidates) {
        const double xyz[3] = {scaled_[p].x, scaled_[p].y, scaled_[p].z};
        const auto [value, isNew] = cells.insert(xyz, static_cast<int>(groups.size()), true);
        if (isNew)
            groups.push_back({p});
        else
            groups[*value].push_back(p);
    }
    const double step2 = step * step;
    struct Pair {
        double d2;
        int p;
        int q;
    };
    std::vector<Pair> pairs;
    for (const auto& group : groups) {
        if (group.size() < 2) continue;
        pairs.clear();
        for (size_t i = 0; i < group.size(); ++i)
            for (size_t j = i + 1; j < group.size(); ++j) {
                const int p = group[i];
                const int q = group[j];
                if (neighbours_[p].contains(q)) continue;
                const double d2 = dist2(scaled_[p], scaled_[q]);
                int m = 1;
                int o = 1;
                int t = 2;
                if (d2 > 0) {
                    m = countOpenEdges(p, -1);
                    o = countOpenEdges(q, -1);
                    t = countOpenEdges(p, q);
                }
                // d2 / step^2 * t / (o + m) > 1, without dividing by an empty star.
                if (d2 * t > step2 * (o + m)) continue;
                pairs.push_back({d2, p, q});
            }
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d2 < b.d2; });
        for (const Pair& pr : pairs) {
            if (retired_(pr.p) || retired_(pr.q)) continue;
            if (neighbours_[pr.p].contains(pr.q)) continue;
            if (wouldFold(pr.q, pr.p)) continue;
            mergeVertex(pr.q, pr.p, false);
        }
    }
}

void StlSnapMesh::collapseShortEdges(double tol) {
    const double tol2 = tol * tol;
    for (size_t t = 0; t < triangles_.size(); ++t) {
        if (removed_(t)) continue;
        const Tri& tri = triangles_[t];
        int best = 0;
        double bestLen = 0;
        for (int i = 0; i < 3; ++i) {
            const double len = dist2(scaled_[tri.v[i]], scaled_[tri.v[(i + 1) % 3]]);
            if (i == 0 || len < bestLen) {
                best = i;
                bestLen = len;
            }
        }
        if (bestLen < tol2) mergeVertex(tri.v[(best + 1) % 3], tri.v[best], true);
    }
}

void StlSnapMesh::mergeVertex(int remove, int keep, bool clearCaps) {
    if (clearCaps) {
        // A point of three triangles in one closed fan beside the edge would be left as a cap
        // of three triangles over one: merge it away first.
        bool again = true;
        while (again) {
            again = false;
            SmallList onEdge;
            edgeTriangles(remove, keep, onEdge);
            for (const int t : onEdge) {
                int r = -1;
                for (const int x : triangles_[t].v)
                    if (x != remove && x != keep) {
                        r = x;
                        break;
                    }
                if (r < 0 || pointTriangles_[r].items.size() != 3 || !isClosedFan(r)) continue;
                const Tri& firstTri = triangles_[pointTriangles_[r].items[0]];
                int into = -1;
                for (const int x : firstTri.v)
                    if (x != r) {
                        into = x;
                        break;
                    }
                mergeVertex(r, into, false);
                again = true;
                break;
            }
        }
    }
    for (const int t : pointTriangles_[remove].items) {
        Tri& tri = triangles_[t];
        for (int& x : tri.v)
            if (x == remove) {
                x = keep;
                break;
            }
        pointTriangles_[keep].add(t);
    }
    const auto removeNeighbours = neighbours_[remove].items;
    for (const int x : removeNeighbours) {
        if (x == keep) continue;
        neighbours_[keep].add(x);
        neighbours_[x].remove(remove);
        neighbours_[x].add(keep);
    }
    neighbours_[keep].remove(remove);
    neighbours_[remove].items.clear();
    pointTriangles_[remove].items.clear();
    retired_.set(remove);

    const auto keepTris = pointTriangles_[keep].items;
    for (const int t : keepTris) {
        const Tri& tri = triangles_[t];
        if (tri.v[0] != tri.v[1] && tri.v[1] != tri.v[2] && tri.v[2] != tri.v[0]) continue;
        removed_.set(t);
        for (const int x : tri.v) pointTriangles_[x].remove(t);
    }
    active_.set(keep);
    for (const int x : neighbours_[keep].items) active_.set(x);
    const auto keepNeighbours = neighbours_[keep].items;
    for (const int x : keepNeighbours) {
        if (sharesTriangle(keep, x)) continue;
        neighbours_[keep].remove(x);
        neighbours_[x].remove(keep);
        if (neighbours_[x].items.empty()) retired_.set(x);
    }
    if (neighbours_[keep].items.empty()) retired_.set(keep);
}

void StlSnapMesh::compact() {
    std::vector<int> renumber(points_.size(), -1);
    for (size_t t = 0; t < triangles_.size(); ++t)
        if (!removed_(t))
            for (const int x : triangles_[t].v) renumber[x] = 0;
    std::vector<qnvec::DVec3> used;
    for (size_t p = 0; p < points_.size(); ++p)
        if (renumber[p] == 0) {
            renumber[p] = static_cast<int>(used.size());
            used.push_back(points_[p]);
        }
    std::vector<Tri> live;
    live.reserve(triangles_.size() - removed_.count());
    for (size_t t = 0; t < triangles_.size(); ++t) {
        if (removed_(t)) continue;
        Tri tri = triangles_[t];
        for (int& x : tri.v) x = renumber[x];
        live.push_back(tri);
    }
    points_.swap(used);
    triangles_.swap(live);
}

}  // namespace qngeom
