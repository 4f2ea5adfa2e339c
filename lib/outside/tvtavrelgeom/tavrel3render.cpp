// The render data of a Tavrel3Part: edge polylines at the level's resolution, planar faces
// triangulated by ear clipping with their holes bridged in, faces on cylinders, cones,
// spheres and tori as grids over their parameter boxes, faces of imported meshes as their own
// triangles.
#include <algorithm>
#include <cfloat>
#include <array>
#include <cmath>

#include "domadj.h"
#include "exception.h"
#include "geomcurve3.h"
#include "geomsurf.h"
#include "renderdrawgeom.h"
#include "tavrel3part.h"
#include "tavrelmanifolds.h"
#include "tavrelmeshsurf.h"

namespace qntavrel {

using qnvec::DVec2;
using qnvec::DVec3;

namespace {

struct Resolution {
    double angle;       // largest angle step along circles and angular surface directions
    double deflection;  // largest chord deviation of other curves
};

// For a step s on radius r the chord deviates by about r s^2 / 8. With r = 2 gScale and s^2 = 4
// rel that is rel x gScale. For rel = 0.01 the step would be 0.2 rad, or 32 chords on a full
// circle.
Resolution resolutionOf(int level, double gScale) {
    double rel;
    if (level == 0 || level == 1)
        rel = Tavrel3Part::c_renderDeflection0;
    else if (level == 13)
        rel = Tavrel3Part::c_renderDeflection13;
    else
        QN_THROW("Unsupported_operation_on_this_type_of_object", "Render level", level);
    // A circle of radius up to 2 gScale stays within rel x gScale at this step.
    return {std::sqrt(4.0 * rel), rel * gScale};
}

// The small subtraction keeps a span that is a whole multiple of the angle from gaining a step
// through rounding: a quotient of 4.0000000001 gives 4, not 5. The span's sign is ignored and the
// result is at least 1, so callers may divide by it.
int steps(double span, double angle) { return std::max(1, static_cast<int>(std::ceil(std::abs(span) / angle - 1e-9))); }

struct Box6 {
    // Starts inverted, so the first point added sets both bounds, and adding another box that is
    // still inverted changes nothing. A box that received no points is returned inverted.
    float b[6] = {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};
    void add(float x, float y, float z) {
        b[0] = std::min(b[0], x), b[1] = std::max(b[1], x);
        b[2] = std::min(b[2], y), b[3] = std::max(b[3], y);
        b[4] = std::min(b[4], z), b[5] = std::max(b[5], z);
    }
    void add(const qndatacarrier::BoundingBox3D& o) {
        b[0] = std::min(b[0], o.getMinX()), b[1] = std::max(b[1], o.getMaxX());
        b[2] = std::min(b[2], o.getMinY()), b[3] = std::max(b[3], o.getMaxY());
        b[4] = std::min(b[4], o.getMinZ()), b[5] = std::max(b[5], o.getMaxZ());
    }
    qndatacarrier::BoundingBox3D box() const { return {b[0], b[1], b[2], b[3], b[4], b[5]}; }
};

// The polyline of an edge from its start to its end vertex.
std::vector<DVec3> edgePolyline(const Part3Table& t, int e, const Resolution& res) {
    const Part3Table::Edge& row = t.edges[static_cast<std::size_t>(e)];
    // Edges without a curve carry their polyline themselves and are returned as stored, at any
    // level.
    if (!row.curve) return row.points;
    // With a sense other than 1 the edge runs against its curve. For t0 = 0 and t1 = 2 sampling
    // then goes from 2 down to 0, so that the first point still belongs to the start vertex.
    const double a = row.sense == 1 ? row.t0 : row.t1, b = row.sense == 1 ? row.t1 : row.t0;
    const auto at = [&](double s) {
        DVec3 p;
        row.curve->evaluate(s, 0, &p, nullptr, nullptr, nullptr);
        return p;
    };
    std::vector<double> params;
    if (const auto* poly = dynamic_cast<const TavrelPolyline3*>(row.curve.get())) {
        // A polyline at its own corners, whatever the level: the corners of imported mesh
        // faces lie there.
        const double lo = std::min(a, b), hi = std::max(a, b);
        // The corners are collected upward between the two limits and reversed at the end for a
        // backward edge. The strict comparisons keep a corner that coincides with a limit from
        // appearing twice.
        params.push_back(lo);
        for (double s : poly->params())
            if (s > lo && s < hi) params.push_back(s);
        params.push_back(hi);
        if (a > b) std::reverse(params.begin(), params.end());
    } else if (dynamic_cast<const TavrelLine3*>(row.curve.get())) {
        params = {a, b};
    } else if (dynamic_cast<const TavrelCircle3*>(row.curve.get())) {
        const int n = steps(b - a, res.angle);
        for (int k = 0; k <= n; ++k) params.push_back(a + (b - a) * k / n);
    } else {
        // Other curves: bisection until the middle of each chord lies within the deflection.
        const int n0 = 8;
        params.push_back(a);
        // Each accepted piece appends its upper end alone, so the parameters come out in order and
        // without repeats. The depth limit allows at most 1024 chords per starting piece, which
        // bounds the work at a kink where halving converges slowly.
        const auto refine = [&](auto&& self, double lo, double hi, int depth) -> void {
            const double mid = 0.5 * (lo + hi);
            if (depth < 10 && (at(mid) - (at(lo) + at(hi)) * 0.5).norm() > res.deflection) {
                self(self, lo, mid, depth + 1);
                self(self, mid, hi, depth + 1);
                return;
            }
            params.push_back(hi);
        };
        for (int k = 0; k < n0; ++k) refine(refine, a + (b - a) * k / n0, k + 1 == n0 ? b : a + (b - a) * (k + 1) / n0, 0);
    }
    std::vector<DVec3> points;
    points.reserve(params.size());
    for (double s : params) points.push_back(at(s));
    // The ends take the table's vertex positions instead of the evaluated ones, so that edges
    // meeting at a vertex agree there to the last bit.
    if (row.start >= 0) points.front() = t.vertices[static_cast<std::size_t>(row.start)].point;
    if (row.end >= 0) points.back() = t.vertices[static_cast<std::size_t>(row.end)].point;
    return points;
}

// A local triangulation: positions (double), triangles counter-clockwise about the face's
// normal.
struct LocalMesh {
    std::vector<DVec3> points;
    std::vector<DVec2> params;
    std::vector<std::array<int, 3>> triangles;
    // Unit normals per point where the face supplies them itself (mesh faces).
    std::vector<DVec3> normals;
};

// Twice the signed area of the triangle a, b, c, positive when they turn counter-clockwise and 0
// when they are in line.
double cross2(const DVec2& a, const DVec2& b, const DVec2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Reports a proper crossing alone: each segment must have the other's ends strictly on opposite
// sides. Touching at an end does not count, which planarFace needs, as a bridge starts and ends on
// ring vertices and so touches the edges next to them.
bool segmentsCross(const DVec2& a, const DVec2& b, const DVec2& c, const DVec2& d) {
    const double d1 = cross2(c, d, a), d2 = cross2(c, d, b), d3 = cross2(a, b, c), d4 = cross2(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Ear clipping of one simple polygon (indices into uv, counter-clockwise; an index may occur
// twice where a hole is bridged in). False when no ear is found.
bool earClip(std::vector<int> ring, const std::vector<DVec2>& uv, std::vector<std::array<int, 3>>& out) {
    std::size_t guard = 0;
    while (ring.size() > 3) {
        const std::size_t n = ring.size();
        bool found = false;
        for (std::size_t i = 0; i < n && !found; ++i) {
            const int ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
            const DVec2 &a = uv[static_cast<std::size_t>(ia)], &b = uv[static_cast<std::size_t>(ib)],
                        &c = uv[static_cast<std::size_t>(ic)];
            // A reflex or straight corner is no ear; cutting it would give a triangle outside the
            // polygon or one without area.
            if (cross2(a, b, c) <= 0) continue;
            bool empty = true;
            for (std::size_t j = 0; j < n && empty; ++j) {
                const int ip = ring[j];
                if (ip == ia || ip == ib || ip == ic) continue;
                const DVec2& p = uv[static_cast<std::size_t>(ip)];
                // A bridged ring visits the bridge's ends twice, and different indices may share a
                // place. Such a twin of a corner would count as inside the ear under the test
                // below, which includes the border, and would block it.
                if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y) || (p.x == c.x && p.y == c.y)) continue;
                if (cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0) empty = false;
            }
            if (!empty) continue;
            out.push_back({ia, ib, ic});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        }
        if (!found || ++guard > 1000000) return false;
    }
    if (ring.size() == 3) out.push_back({ring[0], ring[1], ring[2]});
    return true;
}

// Directed boundary loops of a face as vertex-index lists of points (each polyline's last
// point left out), or false for a face this renderer does not take (slits, open chains).
bool faceLoops(const Part3Table& t, const Part3Table::Face& f, const std::vector<std::vector<DVec3>>& polylines,
               std::vector<std::vector<DVec3>>& loops) {
    struct Piece {
        int from, to, edge, value;
    };
    std::vector<Piece> pieces;
    for (const auto& [e, value] : f.edges) {
        if (value != 1 && value != -1) return false;
        const auto& row = t.edges[static_cast<std::size_t>(e)];
        // Turns each edge into the direction in which the face runs through it, so that loops can
        // be chained from one piece's end to the next one's start.
        pieces.push_back(value == 1 ? Piece{row.start, row.end, e, 1} : Piece{row.end, row.start, e, -1});
    }
    std::vector<bool> used(pieces.size(), false);
    for (std::size_t s = 0; s < pieces.size(); ++s) {
        if (used[s]) continue;
        std::vector<DVec3> loop;
        std::size_t k = s;
        const int first = pieces[s].from;
        while (true) {
            used[k] = true;
            const auto& poly = polylines[static_cast<std::size_t>(pieces[k].edge)];
            // A backward piece is read from its far end: p0, p1, p2 yields p2, p1. The last point
            // is dropped because the next piece, or the loop's beginning, supplies it.
            for (std::size_t i = 0; i + 1 < poly.size(); ++i)
                loop.push_back(pieces[k].value == 1 ? poly[i] : poly[poly.size() - 1 - i]);
            // A closed edge without vertices has -1 at both ends. It forms a loop of its own, and
            // the added condition keeps -1 from being taken for a vertex where different pieces
            // meet.
            if (pieces[k].to == first && (first >= 0 || pieces[k].from == first)) break;
            std::size_t next = pieces.size();
            for (std::size_t j = 0; j < pieces.size(); ++j)
                if (!used[j] && pieces[j].from == pieces[k].to && pieces[j].from >= 0) {
                    next = j;
                    break;
                }
            // The chain ends with no piece to continue it, so the boundary is open and the face is
            // given up.
            if (next == pieces.size()) return false;
            k = next;
        }
        loops.push_back(std::move(loop));
    }
    return !loops.empty();
}

// A planar face: its loops in the plane's frame, holes bridged into the outer loop, clipped.
bool planarFace(const Part3Table& t, const Part3Table::Face& f, const std::vector<std::vector<DVec3>>& polylines,
                LocalMesh& out) {
    std::vector<std::vector<DVec3>> loops;
    if (!faceLoops(t, f, polylines, loops)) return false;
    DVec3 origin, su, sv;
    // A plane has the same derivatives everywhere, so one corner of the box is enough. With the
    // normal turned by the face's sense and e2 = n x e1, counter-clockwise in this frame is
    // counter-clockwise about the face's outward side, whatever the surface's own orientation.
    f.surface->evaluate(f.parBox[0], f.parBox[2], 1, &origin, &su, &sv, nullptr, nullptr, nullptr);
    DVec3 n = cross(su, sv) * static_cast<double>(f.sense);
    if (!(n.norm() > 0)) return false;
    n = n * (1.0 / n.norm());
    const DVec3 e1 = su * (1.0 / su.norm()), e2 = cross(n, e1);
    std::vector<std::vector<int>> rings;
    int outer = -1;
    for (const auto& loop : loops) {
        std::vector<int> ring;
        double area = 0;
        for (const DVec3& p : loop) {
            ring.push_back(static_cast<int>(out.points.size()));
            out.points.push_back(p);
            // These are lengths in the local frame (e1, e2), not the surface's u and v; they serve
            // the area and clipping tests here.
            out.params.emplace_back(dot(p - origin, e1), dot(p - origin, e2));
        }
        for (std::size_t k = 0; k < ring.size(); ++k)
            area += cross2(DVec2(0, 0), out.params[static_cast<std::size_t>(ring[k])],
                           out.params[static_cast<std::size_t>(ring[(k + 1) % ring.size()])]);
        // The sign of the area tells the loops apart: the outer one runs counter-clockwise, holes
        // clockwise. A second positive loop or none at all makes the face unusable here.
        if (area > 0) {
            if (outer >= 0) return false;
            outer = static_cast<int>(rings.size());
        }
        rings.push_back(std::move(ring));
    }
    if (outer < 0) return false;
    std::vector<int> merged = rings[static_cast<std::size_t>(outer)];
    // Holes by decreasing largest u, each bridged from its rightmost vertex to the nearest
    // vertex of the merged ring whose segment crosses no boundary.
    std::vector<int> holes;
    for (int r = 0; r < static_cast<int>(rings.size()); ++r)
        if (r != outer) holes.push_back(r);
    const auto rightmost = [&](int r) {
        const auto& ring = rings[static_cast<std::size_t>(r)];
        std::size_t best = 0;
        for (std::size_t k = 1; k < ring.size(); ++k)
            if (out.params[static_cast<std::size_t>(ring[k])].x > out.params[static_cast<std::size_t>(ring[best])].x) best = k;
        return best;
    };
    // Starting with the hole that reaches farthest right lets the later ones bridge to holes
    // already merged, which can be the nearest visible vertices.
    std::sort(holes.begin(), holes.end(), [&](int a, int b) {
        return out.params[static_cast<std::size_t>(rings[static_cast<std::size_t>(a)][rightmost(a)])].x >
               out.params[static_cast<std::size_t>(rings[static_cast<std::size_t>(b)][rightmost(b)])].x;
    });
    for (int h : holes) {
        const auto& ring = rings[static_cast<std::size_t>(h)];
        const std::size_t m = rightmost(h);
        const DVec2 p = out.params[static_cast<std::size_t>(ring[m])];
        std::size_t bestPos = merged.size();
        double bestDist = 0;
        for (std::size_t k = 0; k < merged.size(); ++k) {
            const DVec2 q = out.params[static_cast<std::size_t>(merged[k])];
            const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
            // Once a visible vertex is known, one that is not nearer is skipped before the costly
            // crossing tests; on a tie the earlier one stays.
            if (bestPos != merged.size() && d >= bestDist) continue;
            bool clear = true;
            const auto blocked = [&](const std::vector<int>& r) {
                for (std::size_t i = 0; i < r.size() && clear; ++i)
                    if (segmentsCross(p, q, out.params[static_cast<std::size_t>(r[i])],
                                      out.params[static_cast<std::size_t>(r[(i + 1) % r.size()])]))
                        clear = false;
            };
            blocked(merged);
            // Tests all holes, including the current one and those already merged, so a bridge
            // cannot cut through its own hole or one still waiting.
            for (int other : holes) blocked(rings[static_cast<std::size_t>(other)]);
            if (clear) bestPos = k, bestDist = d;
        }
        // No vertex can be seen from the hole, so the face is given up.
        if (bestPos == merged.size()) return false;
        // The walk goes out to the hole, once around it and back, so both ends of the bridge occur
        // twice. With merged 0, 1, 2, 3, bridging position 1 to vertex 6 of the hole 4, 5, 6 gives
        // 0, 1, 6, 4, 5, 6, 1, 2, 3. The loop's <= supplies the second 6.
        std::vector<int> bridged(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(bestPos) + 1);
        for (std::size_t i = 0; i <= ring.size(); ++i) bridged.push_back(ring[(m + i) % ring.size()]);
        bridged.insert(bridged.end(), merged.begin() + static_cast<std::ptrdiff_t>(bestPos), merged.end());
        merged = std::move(bridged);
    }
    return earClip(merged, out.params, out.triangles);
}

// A face on a surface with angular directions: a grid over its box, one vertex per collapsed
// side and per seam point.
bool gridFace(const Part3Table::Face& f, const Resolution& res, LocalMesh& out) {
    const double u0 = f.parBox[0], u1 = f.parBox[1], v0 = f.parBox[2], v1 = f.parBox[3];
    DVec3 p, su, sv, suu, suv, svv;
    f.surface->evaluate(0.5 * (u0 + u1), 0.5 * (v0 + v1), 2, &p, &su, &sv, &suu, &suv, &svv);
    // A direction counts as angular when the second derivative along it does not vanish at the
    // middle of the box. On a cylinder or cone that is u alone, and v gets one step; on a sphere
    // or torus it is both. These step counts match the circle edges in edgePolyline, which use the
    // same angle.
    const bool angularU = suu.norm() > 1e-12 * su.norm(), angularV = svv.norm() > 1e-12 * sv.norm();
    const int nu = angularU ? steps(u1 - u0, res.angle) : 1, nv = angularV ? steps(v1 - v0, res.angle) : 1;
    const double twoPi = 2 * M_PI;
    // Over a full turn the last column or row lies on the first one and reuses its points.
    const bool wrapU = angularU && std::abs(u1 - u0 - twoPi) < 1e-12, wrapV = angularV && std::abs(v1 - v0 - twoPi) < 1e-12;
    const auto at = [&](double u, double v) {
        DVec3 q;
        f.surface->evaluate(u, v, 0, &q, nullptr, nullptr, nullptr, nullptr, nullptr);
        return q;
    };
    const double tiny = 1e-12 * std::max(1.0, p.norm() + su.norm() + sv.norm());
    // The middle is tested as well as the ends, since the ends alone coincide on any full circle.
    // Collapsed rows are the poles of a sphere or the apex of a cone.
    const auto collapsedRow = [&](double v) { return (at(u0, v) - at(u1, v)).norm() < tiny && (at(0.5 * (u0 + u1), v) - at(u0, v)).norm() < tiny; };
    const auto collapsedColumn = [&](double u) { return (at(u, v0) - at(u, v1)).norm() < tiny && (at(u, 0.5 * (v0 + v1)) - at(u, v0)).norm() < tiny; };
    const bool rowLo = collapsedRow(v0), rowHi = collapsedRow(v1), colLo = collapsedColumn(u0), colHi = collapsedColumn(u1);
    std::vector<int> index(static_cast<std::size_t>((nu + 1) * (nv + 1)), -1);
    const auto id = [&](int i, int j) -> int& { return index[static_cast<std::size_t>(j * (nu + 1) + i)]; };
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            // Finds the grid position that owns this point. A shared position goes back to row or
            // column 0, which the row-by-row order has already numbered; the test for a negative
            // id below guards that order.
            int si = i, sj = j;
            if (wrapU && si == nu) si = 0;
            if (wrapV && sj == nv) sj = 0;
            if ((sj == 0 && rowLo) || (sj == nv && rowHi)) si = 0;
            if ((si == 0 && colLo) || (si == nu && colHi)) sj = 0;
            if (si != i || sj != j) {
                if (id(si, sj) < 0) return false;
                id(i, j) = id(si, sj);
                continue;
            }
            // The last row and column use u1 and v1 themselves, not the rounded formula.
            // generateRenderDrawGeom later compares the parameters with the box by ==, and a value
            // off by one bit would no longer count as lying on a side.
            const double u = i == nu ? u1 : u0 + (u1 - u0) * i / nu, v = j == nv ? v1 : v0 + (v1 - v0) * j / nv;
            // A collapsed side's vertex sits at the middle of that side (the table's rule).
            const bool mid = (j == 0 && rowLo) || (j == nv && rowHi);
            id(i, j) = static_cast<int>(out.points.size());
            out.params.emplace_back(mid ? 0.5 * (u0 + u1) : u, v);
            out.points.push_back(at(out.params.back().x, out.params.back().y));
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // The cell's corners counter-clockwise in (u, v), split along a to c. Where a side has
            // collapsed, two corners share a point and one triangle is dropped: at an upper pole c
            // equals d, and a, b, c is what remains. A reversed sense exchanges two corners to
            // turn the winding.
            const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            const auto add = [&](int x, int y, int z) {
                if (x == y || y == z || z == x) return;
                if (f.sense == 1)
                    out.triangles.push_back({x, y, z});
                else
                    out.triangles.push_back({x, z, y});
            };
            add(a, b, c);
            add(a, c, d);
        }
    return true;
}

// A face of an imported mesh: its own triangles, wound about the face's normal (the triangles'
// normal, reversed where the face's sense and the parameter triangles' turn disagree), with
// the area-weighted mean of the triangle normals at each point.
bool meshFace(const Part3Table::Face& f, const TavrelMeshSurf& s, LocalMesh& out) {
    const auto& pts = s.points();
    const auto& tris = s.triangles();
    if (pts.empty() || tris.empty()) return false;
    double turn = 1.0;
    if (s.hasParameters()) {
        double parArea = 0.0;
        // Each entry of params holds u and v of a triangle's three corners in turn, and the sum is
        // twice the signed area. A negative total means that the triangles run clockwise in the
        // parameter plane.
        for (const auto& q : s.params()) parArea += (q[2] - q[0]) * (q[5] - q[1]) - (q[3] - q[1]) * (q[4] - q[0]);
        if (parArea < 0) turn = -1.0;
    }
    // Two reversals cancel: with turn and sense both -1 the triangles keep their order.
    const bool reverse = turn * f.sense < 0;
    out.points.assign(pts.begin(), pts.end());
    out.normals.assign(pts.size(), DVec3(0, 0, 0));
    out.triangles.reserve(tris.size());
    for (const auto& c : tris) {
        for (int k : c)
            if (k < 0 || static_cast<std::size_t>(k) >= pts.size()) return false;
        const std::array<int, 3> t = reverse ? std::array<int, 3>{c[0], c[2], c[1]} : std::array<int, 3>{c[0], c[1], c[2]};
        // Left at its full length, which is twice the triangle's area; summing these vectors gives
        // the area weighting.
        const DVec3 n = cross(pts[static_cast<std::size_t>(t[1])] - pts[static_cast<std::size_t>(t[0])],
                              pts[static_cast<std::size_t>(t[2])] - pts[static_cast<std::size_t>(t[0])]);
        for (int k : t) out.normals[static_cast<std::size_t>(k)] += n;
        out.triangles.push_back(t);
    }
    for (DVec3& n : out.normals) {
        const double len = n.norm();
        // A point that no triangle uses, or whose normals cancel out, has no direction to offer,
        // and the whole face is given up.
        if (!(len > 0)) return false;
        n = n * (1.0 / len);
    }
    return true;
}

bool gridSurface(const GeomSurf& s) {
    return dynamic_cast<const TavrelCylinder*>(&s) || dynamic_cast<const TavrelCone*>(&s) ||
           dynamic_cast<const TavrelSphere*>(&s) || dynamic_cast<const TavrelTorus*>(&s);
}

}  // namespace

// With flag set no faces are rendered. lists[1] and lists[2] pick edges and faces; when both are
// empty, or there are fewer than three lists, everything is rendered. Vertex numbers are handed
// out in a fixed order: table vertices, then inner points of edges, then inner points of faces.
// Equal numbers mark the same point across entities. A face that cannot be meshed stays not valid
// without stopping the rest.
void Tavrel3Part::generateRenderDrawGeom(std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& out, bool flag,
                                         const std::vector<std::vector<int>>& lists, int level) const {
    const double gScale = getGScale(BOX0);
    const Resolution res = resolutionOf(level, gScale);
    const Part3Table& t = table_;
    const int nv = getNumVtx(), ne = getNumEdg(), nf = getNumFac(), nd = getNumDom();
    std::vector<bool> edgeWanted(static_cast<std::size_t>(ne), true), faceWanted(static_cast<std::size_t>(nf), !flag);
    // Naming entities of one kind switches the other off: a list of faces alone gives no valid
    // curves. Indices out of range are ignored.
    const bool listed = lists.size() >= 3 && (!lists[1].empty() || !lists[2].empty());
    if (listed) {
        edgeWanted.assign(edgeWanted.size(), false);
        faceWanted.assign(faceWanted.size(), false);
        for (int e : lists[1])
            if (e >= 0 && e < ne) edgeWanted[static_cast<std::size_t>(e)] = true;
        if (!flag)
            for (int f : lists[2])
                if (f >= 0 && f < nf) faceWanted[static_cast<std::size_t>(f)] = true;
    }

    auto rdOwner = std::make_shared<qndatacarrier::RenderGeom3D>();
    qndatacarrier::RenderGeom3D& rd = *rdOwner;
    rd.allocate(nd, nf, ne, nv);
    rd.setBoundingBox3D(qndatacarrier::BoundingBox3D(getMinCoord(0, BOX1), getMaxCoord(0, BOX1), getMinCoord(1, BOX1),
                                                     getMaxCoord(1, BOX1), getMinCoord(2, BOX1), getMaxCoord(2, BOX1)));
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    const auto list = [&](int a, int b) -> const qngeom::AdjList& { return adj->getAdjForDimPair(a, b, qngeom::DropVoids); };
    if (ne > 0 && nf > 0) {
        rd.setCurveToPointAdjacent(list(1, 0));
        rd.setPointToCurveAdjacent(list(0, 1));
    }
    if (nf > 0) {
        rd.setSheetToCurveAdjacent(list(2, 1));
        rd.setSheetToPointAdjacent(list(2, 0));
        rd.setPointToSheetAdjacent(list(0, 2));
        rd.setCurveToSheetAdjacent(list(1, 2));
    }
    if (nd > 0) {
        rd.setSolidToSheetAdjacent(list(3, 2));
        rd.setSolidToCurveAdjacent(list(3, 1));
        rd.setSolidToPointAdjacent(list(3, 0));
        rd.setPointToSolidAdjacent(list(0, 3));
        rd.setCurveToSolidAdjacent(list(1, 3));
        rd.setSheetToSolidAdjacent(list(2, 3));
    }

    rd.pointVertexNumbers.resize(static_cast<std::size_t>(nv));
    // Table vertices take the numbers 0 to nv - 1, equal to their own index, so edges can refer to
    // them through row.start and row.end directly.
    for (int i = 0; i < nv; ++i) {
        const DVec3& p = t.vertices[static_cast<std::size_t>(i)].point;
        rd.point(i) = {p.x, p.y, p.z};
        rd.pointVertexNumbers[static_cast<std::size_t>(i)] = i;
    }
    int counter = nv;

    // Every edge is sampled and numbered as in a full render, so that a partial render numbers
    // its entities the same way; curves not asked for stay not valid and keep no numbers
    // unless they bound a face asked for.
    std::vector<std::vector<DVec3>> polylines(static_cast<std::size_t>(ne));
    std::vector<std::vector<int>> curveNumbers(static_cast<std::size_t>(ne));
    for (int e = 0; e < ne; ++e) {
        auto& poly = polylines[static_cast<std::size_t>(e)];
        poly = edgePolyline(t, e, res);
        const auto& row = t.edges[static_cast<std::size_t>(e)];
        auto& numbers = curveNumbers[static_cast<std::size_t>(e)];
        const std::size_t n = poly.size();
        numbers.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // With two table vertices an edge of 5 points between them is numbered 0, 2, 3, 4, 1,
            // and the next edge goes on from 5. A closed edge without vertices repeats its first
            // number at the end when the two points coincide exactly.
            if (i == 0 && row.start >= 0)
                numbers[i] = row.start;
            else if (i + 1 == n && row.end >= 0)
                numbers[i] = row.end;
            else if (i + 1 == n && n > 1 && row.start < 0 && (poly.front() - poly.back()).norm() == 0)
                numbers[i] = numbers[0];
            else
                numbers[i] = counter++;
        }
        // The skip comes after the numbering, so an edge not asked for has still moved the counter
        // on.
        if (!edgeWanted[static_cast<std::size_t>(e)]) continue;
        auto& curve = rd.curve(e);
        curve.reserve(static_cast<int>(n));
        Box6 box;
        for (const DVec3& p : poly) {
            const float x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(p.z);
            curve.appendVertex(x, y, z);
            box.add(x, y, z);
        }
        curve.setBoundingBox(box.box());
        curve.setValid(true);
    }
    rd.curveVertexNumbers.assign(static_cast<std::size_t>(ne), {});
    for (int e = 0; e < ne; ++e)
        if (edgeWanted[static_cast<std::size_t>(e)]) rd.curveVertexNumbers[static_cast<std::size_t>(e)] = curveNumbers[static_cast<std::size_t>(e)];

    Array<int, 2> upDown;
    getUpDown(upDown, false);
    rd.sheetVertexNumbers.assign(static_cast<std::size_t>(nf), {});
    const qngeom::AdjList& faceEdges = list(2, 1);
    const double tol = 1e-9 * gScale;
    // Faces not asked for are meshed and numbered too, and dropped further down, for the same
    // reason as the edges.
    for (int f = 0; f < nf && !flag; ++f) {
        const Part3Table::Face& face = t.faces[static_cast<std::size_t>(f)];
        LocalMesh local;
        // Stays false for a surface of another kind, and such a face ends up with no more than a
        // bounding box.
        bool ok = false;
        if (dynamic_cast<const TavrelPlane*>(face.surface.get()))
            ok = planarFace(t, face, polylines, local);
        else if (gridSurface(*face.surface))
            ok = gridFace(face, res, local);
        else if (const auto* mesh = dynamic_cast<const TavrelMeshSurf*>(face.surface.get()))
            ok = meshFace(face, *mesh, local);
        // Each boundary vertex is matched to the vertex of one of the face's curves at its
        // place and takes that position and number; every curve vertex must find one.
        std::vector<int> numbers(local.points.size(), -1);
        if (ok) {
            // The points by x as made; a match moves a point by at most tol, so candidates lie
            // within 2 tol in x of the curve vertex.
            std::vector<std::pair<double, std::size_t>> byX(local.points.size());
            for (std::size_t k = 0; k < local.points.size(); ++k) byX[k] = {local.points[k].x, k};
            std::sort(byX.begin(), byX.end());
            for (const auto& [e, value] : face.edges) {
                const auto& poly = polylines[static_cast<std::size_t>(e)];
                for (std::size_t i = 0; i < poly.size() && ok; ++i) {
                    std::size_t best = local.points.size();
                    double bestDist = tol;
                    auto it = std::lower_bound(byX.begin(), byX.end(), std::make_pair(poly[i].x - 2 * tol, std::size_t{0}));
                    for (; it != byX.end() && it->first <= poly[i].x + 2 * tol; ++it) {
                        const std::size_t k = it->second;
                        const double d = (local.points[k] - poly[i]).norm();
                        // Starting from bestDist = tol, a point exactly at the tolerance is still
                        // accepted while there is no other. At equal distance the higher index
                        // wins, which makes the choice independent of the order in byX.
                        if (d < bestDist || (d == bestDist && (best == local.points.size() || k > best))) best = k, bestDist = d;
                    }
                    if (best == local.points.size()) {
                        ok = false;
                        break;
                    }
                    // Taking over the curve's position, not just its number, leaves no gap between
                    // the face and its edges.
                    local.points[best] = poly[i];
                    numbers[best] = curveNumbers[static_cast<std::size_t>(e)][i];
                }
            }
            // A grid vertex on a side of the box that no curve vertex took is a mismatch.
            if (ok && !local.params.empty() && gridSurface(*face.surface)) {
                const double u0 = face.parBox[0], u1 = face.parBox[1], v0 = face.parBox[2], v1 = face.parBox[3];
                for (std::size_t k = 0; k < local.points.size() && ok; ++k) {
                    const DVec2& q = local.params[k];
                    const bool side = q.x == u0 || q.x == u1 || q.y == v0 || q.y == v1;
                    if (side && numbers[k] < 0) ok = false;
                }
            }
        }
        // Inner points get fresh numbers after the matching has succeeded, so a face that failed
        // uses up none.
        for (std::size_t k = 0; k < numbers.size() && ok; ++k)
            if (numbers[k] < 0) numbers[k] = counter++;
        if (!ok) continue;
        const bool wanted = faceWanted[static_cast<std::size_t>(f)];
        if (!wanted) continue;
        auto& sheet = rd.sheet(f);
        // Shifted by one, so that 0 in upDown becomes -1 here.
        sheet.setUpSolid(upDown(0, static_cast<std::uint64_t>(f)) - 1);
        sheet.setDownSolid(upDown(1, static_cast<std::uint64_t>(f)) - 1);
        sheet.allocate(static_cast<int>(local.points.size()), static_cast<int>(local.triangles.size()));
        Box6 box;
        for (std::size_t k = 0; k < local.points.size(); ++k) {
            DVec3 n;
            if (!local.normals.empty()) {
                n = local.normals[k];
            } else if (!local.params.empty() && gridSurface(*face.surface)) {
                qngeom::Param2d par;
                par.u = local.params[k].x;
                par.v = local.params[k].y;
                par.face = f;
                faceNormal(f, par, n, false);
                if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) {
                    // An apex has no normal: take the one just inside the box.
                    par.u += 1e-3 * (0.5 * (face.parBox[0] + face.parBox[1]) - par.u);
                    par.v += 1e-3 * (0.5 * (face.parBox[2] + face.parBox[3]) - par.v);
                    faceNormal(f, par, n, false);
                }
            } else {
                // A plane has one normal, so the box corner serves for all its points; the sense
                // turns it to the same side about which the triangles were wound.
                DVec3 q, su, sv;
                face.surface->evaluate(face.parBox[0], face.parBox[2], 1, &q, &su, &sv, nullptr, nullptr, nullptr);
                n = cross(su, sv) * static_cast<double>(face.sense);
                n = n * (1.0 / n.norm());
            }
            const DVec3& p = local.points[k];
            const float x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(p.z);
            sheet.setVertex(static_cast<int>(k), x, y, z, static_cast<float>(n.x), static_cast<float>(n.y),
                            static_cast<float>(n.z));
            // The box grows by the rounded float values, so it encloses the vertices as they are
            // stored.
            box.add(x, y, z);
        }
        for (std::size_t k = 0; k < local.triangles.size(); ++k)
            sheet.setTriangle(static_cast<int>(k), local.triangles[k][0], local.triangles[k][1], local.triangles[k][2]);
        sheet.setBoundingBox(box.box());
        sheet.setValid(true);
        sheet.setComplete(true);
        rd.sheetVertexNumbers[static_cast<std::size_t>(f)] = numbers;
        // Gives the face's boundary curves their numbers even when the curves themselves were not
        // asked for.
        for (const auto& [e, o] : faceEdges[static_cast<std::size_t>(f)])
            rd.curveVertexNumbers[static_cast<std::size_t>(e)] = curveNumbers[static_cast<std::size_t>(e)];
    }
    // Faces without a mesh take the box of their valid curves; if there are none, it stays
    // inverted.
    for (int f = 0; f < nf; ++f) {
        if (rd.getSheet(f).isValid()) continue;
        Box6 box;
        for (const auto& [e, o] : faceEdges[static_cast<std::size_t>(f)])
            if (rd.getCurve(e).isValid()) box.add(rd.getCurve(e).getBoundingBox());
        rd.sheet(f).setBoundingBox(box.box());
    }
    if (nd > 0) {
        const qngeom::AdjList& domFaces = list(3, 2);
        const qngeom::AdjList& domEdges = list(3, 1);
        // A domain's box covers the sheets and curves that are valid, so in a partial render it
        // can be smaller than the domain.
        for (int j = 0; j < nd; ++j) {
            Box6 box;
            for (const auto& [f, o] : domFaces[static_cast<std::size_t>(j)])
                if (rd.getSheet(f).isValid()) box.add(rd.getSheet(f).getBoundingBox());
            for (const auto& [e, o] : domEdges[static_cast<std::size_t>(j)])
                if (rd.getCurve(e).isValid()) box.add(rd.getCurve(e).getBoundingBox());
            rd.setBoundingBoxSolid(j, box.box());
        }
    }
    // Handed over at the very end, so the caller's pointer keeps its old value if anything above
    // throws.
    out = std::move(rdOwner);
}

}  // namespace qntavrel
