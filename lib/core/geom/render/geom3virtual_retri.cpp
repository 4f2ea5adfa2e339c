// RenderFaceUpdate's retriangulation of a merged face and its single steps.
#include "geom3virtual_render.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "concomp.h"
#include "exception.h"
#include "renderdrawgeom.h"
#include "virtualtopo.h"

// Split off geom3virtual_render.cpp: failures name the source unit geom3virtual_render.
#undef QN_SRC
// Joins the render sheets of several faces into one triangulation and closes the gaps left by
// collapsed edges and merged points. updateTriangulation first welds vertices by point id, then
// splits edges that would become ambiguous, removes triangles squeezed out between merging
// vertices, and finally swaps edges of triangles that turned over. The steps share four structures
// that must stay in step: verts with vtxOrig, tris with alive, the vertex-to-triangle lists, and
// constr, whose true pairs must not be swapped or swallowed. Triangles are cleared in alive during
// merging and compacted afterwards, so indices stay valid meanwhile.
#define QN_SRC (std::string("geom3virtual_render"))

using qnvec::DVec3;
using Chain = qnvec::SmallSet<int, 4>;
using IntPair = std::pair<int, int>;

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

IntPair sorted(int a, int b) { return a < b ? IntPair{a, b} : IntPair{b, a}; }

// The corner of t holding v, -1 when none.
int cornerOf(const RenderTriUpdate& t, int v) {
    const int* c = t.getVertices();
    for (int i = 0; i < 3; ++i)
        if (c[i] == v) return i;
    return -1;
}

bool hasCorner(const RenderTriUpdate& t, int v) { return cornerOf(t, v) >= 0; }

// A pair counts as constrained only if it is present and true. Edges that were split or moved stay
// in the map with the value false.
bool isConstrained(const SortedIntPairHashMap<bool>& constr, int a, int b) {
    const auto f = constr.find(a, b);
    return !f.second && constr.getValue(f.first);
}

bool inKeep(const QnIntHashSet& keepPts, int point) {
    // Midpoint vertices have the original id -1 and so are never kept points.
    if (point < 0) return false;
    int key = point;
    return keepPts.contains(&key);
}

// The normalised sum of two normals; zero when they cancel.
DVec3 normalSum(const DVec3& a, const DVec3& b) {
    DVec3 n = a + b;
    const double len = n.norm();
    return len > 0 ? n / len : DVec3();
}

// verts and vtxOrig grow together here, so vtxOrig can be indexed by vertex. orig is the point id,
// or -1 for a midpoint that belongs to no point.
int appendVertex(RenderVertexArray& verts, std::vector<int>& vtxOrig, const DVec3& pos, const DVec3& normal, int orig) {
    verts.emplace_back(pos, normal);
    vtxOrig.push_back(orig);
    return static_cast<int>(verts.size()) - 1;
}

RenderFaceUpdate::VertexTriangles buildVertexTriangles(std::size_t nVerts, const std::vector<RenderTriUpdate>& tris) {
    RenderFaceUpdate::VertexTriangles vtxTris(nVerts);
    for (std::size_t t = 0; t < tris.size(); ++t) {
        const int* c = tris[t].getVertices();
        for (int i = 0; i < 3; ++i) {
            // Two corners can share a vertex after welding; the triangle must still be listed once
            // per vertex, or walks over the list would visit it twice.
            if (i > 0 && c[i] == c[0]) continue;
            if (i > 1 && c[i] == c[1]) continue;
            vtxTris[at(c[i])].insert(static_cast<int>(t));
        }
    }
    return vtxTris;
}

// Merges vertex v into w: constrained edges at v move to w, the corners move, the triangles
// join w's list and v's list is emptied.
void mergeVertex(int v, int w, bool aliveOnly, SortedIntPairHashMap<bool>& constr, const RenderVertexArray& verts,
                 RenderFaceUpdate::VertexTriangles& vtxTris, std::vector<RenderTriUpdate>& tris,
                 const qnvec::TvBoolVector& alive) {
    if (v == w) return;
    // Works on a copy, so the walk does not depend on the lists that are changed below.
    const qnvec::SmallSet<int, 6> list = vtxTris[at(v)];
    for (int t : list) {
        if (aliveOnly && !alive(at(t))) continue;
        RenderTriUpdate& tri = tris[at(t)];
        const int pos = cornerOf(tri, v);
        if (pos < 0) continue;
        const int* c = tri.getVertices();
        for (int i = 0; i < 3; ++i) {
            const int a = c[i], b = c[(i + 1) % 3];
            if (a != v && b != v) continue;
            const auto f = constr.find(a, b);
            if (f.second || !constr.getValue(f.first)) continue;
            // The constraint moves with the edge: with v = 5 and w = 2, pair (5, 9) becomes false
            // and (2, 9) true. The second triangle at (5, 9) then finds false and passes on. An
            // edge between v and w itself shrinks to a point, so its constraint is dropped.
            constr.getValue(f.first) = false;
            const int other = a == v ? b : a;
            if (other != w) constr.getValue(constr.insert(other, w).first) = true;
        }
        // This overload recomputes the normal and flags the corner if the triangle turned over,
        // which is what swapTriEdg later starts from. The constraints had to be read first, since
        // c points at the triangle's own corners.
        tri.setVtx(pos, w, verts);
        vtxTris[at(w)].insert(t);
    }
    // With an empty list, getAdjTri no longer finds a triangle through v, and merging v again does
    // nothing.
    vtxTris[at(v)].clear();
}

// Splits every triangle at the first of its edges that has a midpoint under midOf, sweeping
// the appended copies again until a sweep appends none. The copy takes the midpoint at the
// edge's first corner, the triangle itself at its second; normals are left as they are.
template <class MidOf>
int splitAtMidpoints(std::vector<RenderTriUpdate>& tris, std::vector<int>* triFace, MidOf midOf) {
    // Triangle (4, 9, 2) with midpoint 20 on (4, 9) becomes (4, 20, 2), and the copy (20, 9, 2) is
    // appended. Both keep the original orientation.
    std::size_t begin = 0;
    int appended = 0;
    for (;;) {
        const std::size_t end = tris.size();
        for (std::size_t t = begin; t < end; ++t) {
            for (int i = 0; i < 3; ++i) {
                const int j = (i + 1) % 3;
                const int* c = tris[t].getVertices();
                const int m = midOf(static_cast<int>(t), c[i], c[j]);
                if (m < 0) continue;
                RenderTriUpdate copy = tris[t];
                copy.setVtx(i, m);
                tris[t].setVtx(j, m);
                tris.push_back(copy);
                // The copy inherits the face, so triFace stays parallel to tris and lookups by
                // face work in the next sweep.
                if (triFace) triFace->push_back((*triFace)[t]);
                ++appended;
                break;
            }
        }
        if (tris.size() == end) break;
        begin = end;
    }
    return appended;
}

}  // namespace

void RenderFaceUpdate::updateTriangulation(const QnIntHashSet& keepPts, const std::vector<DVec3>& pts,
                                           RenderVertexArray& verts, DirectLevelMap<int>& pointVtx,
                                           std::vector<int>& vtxOrig, std::vector<RenderTriUpdate>& tris,
                                           std::vector<int>& triFace, const MergedSegMap& mergedSegs) const {
    // Vertices.
    std::vector<std::vector<int>> local(faces.size());
    std::set<int> faceSet;
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        const int s = faces[fi].first;
        faceSet.insert(s);
        if (!faceUsed(at(s))) continue;
        const qndatacarrier::Sheet3D& sheet = renderReal.getSheet(s);
        const int n = sheet.getNumberOfVertices();
        // A reversed face contributes negated normals, matching the corner swap made when its
        // triangles are added.
        const double sign = faces[fi].second == qngeom::Reverse ? -1.0 : 1.0;
        local[fi].resize(at(n));
        for (int k = 0; k < n; ++k) {
            const int q = sheetPoints[at(s)][at(k)];
            const qndatacarrier::VertexN3D& sv = sheet.getVertex(k);
            const DVec3 normal(sign * sv.nx, sign * sv.ny, sign * sv.nz);
            // Vertices are shared by point id across faces, which is what welds the sheets
            // together. The first face to reach a point decides its normal.
            if (!pointVtx.isValid(q)) pointVtx.set(q, appendVertex(verts, vtxOrig, pts[at(q)], normal, q));
            const auto pm = pointMerge.find(q);
            // The target of a merge may lie on none of these sheets, but the merge needs a vertex
            // to move to, so it is created with the source's normal.
            if (pm != pointMerge.end() && !pointVtx.isValid(pm->second))
                pointVtx.set(pm->second, appendVertex(verts, vtxOrig, pts[at(pm->second)], normal, pm->second));
            local[fi][at(k)] = pointVtx[q].value;
        }
    }

    // Constrained and collapsed pairs.
    unsigned nSegs = 0;
    for (int e : faceEdges)
        if (!edgePoints[at(e)].empty()) nSegs += static_cast<unsigned>(edgePoints[at(e)].size() - 1);
    SortedIntPairHashMap<bool> constr(nSegs);
    SortedIntPairHash<int> collapse(1);
    for (int e : faceEdges) {
        // The first adjacent face found in the set stands for the edge. If its sheet is not used
        // the edge is skipped, as its points need not have vertices.
        int f = -1;
        for (const auto& fs : edgeFaceAdj[at(e)])
            if (faceSet.count(fs.first)) {
                f = fs.first;
                break;
            }
        if (f < 0 || !faceUsed(at(f))) continue;
        const std::vector<int>& points = edgePoints[at(e)];
        for (int p : points)
            if (!pointVtx.isValid(p))
                QN_THROW("Internal_geometry_error", "Edge", e, "a curve point has no vertex in the face's sheets");
        const bool collapsed = collapseEdgeMap.count(e) != 0;
        // Segments are treated in three ways: collapsed ones go into collapse, ignored ones are
        // left as ordinary inner edges, and the rest become constrained.
        const bool ignored = !collapsed && topo.isIgnored(1, e);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const int a = pointVtx[points[i - 1]].value, b = pointVtx[points[i]].value;
            if (collapsed) {
                collapse.insert(a, b);
            } else if (!ignored) {
                const auto ins = constr.insert(a, b);
                // A segment between the same two vertices may be entered only once, so two edges
                // with a common segment stop here.
                TAVREL_ASSERT(ins.second);
                constr.getValue(ins.first) = true;
            }
        }
    }

    // Triangles.
    std::size_t nTris = 0;
    for (const auto& fd : faces)
        if (faceUsed(at(fd.first))) nTris += at(renderReal.getSheet(fd.first).getNumberOfTriangles());
    triFace.reserve(triFace.size() + nTris);
    tris.reserve(tris.size() + nTris);
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        const int s = faces[fi].first;
        if (!faceUsed(at(s))) continue;
        const qndatacarrier::Sheet3D& sheet = renderReal.getSheet(s);
        const int* corners = sheet.getTriangleArray();
        const int nt = sheet.getNumberOfTriangles();
        for (int t = 0; t < nt; ++t) {
            const int i = corners[3 * t], j = corners[3 * t + 1], k = corners[3 * t + 2];
            // Triangles that repeat a sheet vertex have no area and are dropped before they reach
            // the edge counts.
            if (i == j || j == k || k == i) continue;
            const int a = local[fi][at(i)], b = local[fi][at(j)], c = local[fi][at(k)];
            if (faces[fi].second == qngeom::Reverse)
                tris.emplace_back(b, a, c, verts);
            else
                tris.emplace_back(a, b, c, verts);
            triFace.push_back(s);
        }
    }

    // Must run while triFace is still parallel to tris, because its splits are made per face. The
    // next two steps add triangles without extending triFace, so it is emptied right after.
    bisectNonMfdTriEdg(collapse, constr, verts, pointVtx, vtxOrig, tris, triFace);
    triFace.clear();
    bisectSpanningTriEdg(collapse, constr, verts, pointVtx, vtxOrig, tris);
    partitionMergedTriEdg(mergedSegs, pts, verts, pointVtx, vtxOrig, tris, constr);

    // Created after the splitting steps, so it covers their new triangles; from here on
    // bisectTriEdg extends both arrays together.
    qnvec::TvBoolVector alive(tris.size(), true);
    removedCollapsedComponents(keepPts, collapse, pointMerge, constr, verts, pointVtx, vtxOrig, tris, alive);
    TAVREL_ASSERT(alive.size() == tris.size());

    // Compacts in place: kept never exceeds t, so no triangle is overwritten before it is read.
    // Vertices are not compacted, so a merged-away vertex stays in verts without triangles.
    std::size_t kept = 0;
    for (std::size_t t = 0; t < tris.size(); ++t)
        if (alive(t)) {
            if (kept != t) tris[kept] = tris[t];
            ++kept;
        }
    tris.resize(kept);

    if (!pointMerge.empty()) swapTriEdg(swapVtx, constr, verts, vtxOrig, tris);
}

void RenderFaceUpdate::bisectNonMfdTriEdg(const SortedIntPairHash<int>& collapse,
                                          const SortedIntPairHashMap<bool>& constr, RenderVertexArray& verts,
                                          DirectLevelMap<int>&, std::vector<int>& vtxOrig,
                                          std::vector<RenderTriUpdate>& tris, std::vector<int>& triFace) {
    // About 1.5 distinct edges per triangle: room for two per triangle spares the growth.
    SortedIntPairHashMap<qnvec::SmallSet<int, 2>> edgeFaces(static_cast<unsigned>(2 * tris.size()));
    std::map<std::tuple<int, int, int>, int> mids;
    for (std::size_t t = 0; t < tris.size(); ++t) {
        // Read as a value per triangle; within one face the triangles are consecutive, so a face's
        // uses of an edge are adjacent in the list tested below.
        const int face = triFace[t];
        for (int i = 0; i < 3; ++i) {
            const int* c = tris[t].getVertices();
            const int a = c[i], b = c[(i + 1) % 3];
            if (isConstrained(constr, a, b) || collapse.contains(a, b)) continue;
            const auto ins = edgeFaces.insert(a, b);
            qnvec::SmallSet<int, 2>& list = edgeFaces.getValue(ins.first);
            const int before = list.size();
            TAVREL_ASSERT(ins.second || before >= 1);
            // Two uses by one face are a normal inner edge; a third use by the same face cannot be
            // resolved by giving that face its own midpoint.
            if (before >= 2 && list[before - 1] == face && list[before - 2] == face)
                QN_THROW("Internal_geometry_error", "Face", face, "a render edge is used three times by one face");
            list.insert(face);
            // From the third use on, the face gets a private midpoint. If faces 1, 1, 2, 2 use
            // edge (4, 9), the third use creates a midpoint for key (2, 9, 4) and the fourth finds
            // it there. Face 1 keeps the straight edge and face 2 goes through the midpoint, so
            // the two sheets no longer share it.
            if (before >= 2) {
                const auto key = std::make_tuple(face, std::max(a, b), std::min(a, b));
                if (mids.count(key)) continue;
                const DVec3 n = normalSum(verts[at(a)].second, verts[at(b)].second);
                // Opposite normals at the two ends cancel and would leave the midpoint without a
                // direction.
                TAVREL_ASSERT(n.norm2() > 0);
                mids[key] = appendVertex(verts, vtxOrig, (verts[at(a)].first + verts[at(b)].first) * 0.5, n, -1);
            }
        }
    }
    if (mids.empty()) return;
    std::set<std::tuple<int, int, int>> used;
    // triFace is captured by reference because it grows during the sweeps, and t may be an
    // appended copy.
    splitAtMidpoints(tris, &triFace, [&](int t, int a, int b) {
        const auto key = std::make_tuple(triFace[at(t)], std::max(a, b), std::min(a, b));
        const auto it = mids.find(key);
        if (it == mids.end()) return -1;
        used.insert(key);
        return it->second;
    });
    // A midpoint that no triangle took up would be a stray vertex, so that case is caught here.
    TAVREL_ASSERT(used.size() == mids.size());
}

void RenderFaceUpdate::bisectSpanningTriEdg(const SortedIntPairHash<int>& collapse,
                                            const SortedIntPairHashMap<bool>& constr, RenderVertexArray& verts,
                                            DirectLevelMap<int>&, std::vector<int>& vtxOrig,
                                            std::vector<RenderTriUpdate>& tris) {
    if (collapse.getNInserted() == 0) return;
    // Taken before midpoints are appended. The arrays below cover just these vertices, which is
    // enough since the triangles are not changed until the final split.
    const int n = static_cast<int>(verts.size());
    qnvec::Vector<IntPair> edges;
    std::vector<char> onPair(at(n), 0), collapseEnd(at(n), 0);
    for (int s = 0; s < static_cast<int>(constr.getHashSize()); ++s)
        if (constr.isUsed(s)) {
            const IntPair p = constr.getKey(s);
            edges.push_back(p);
            onPair[at(p.first)] = onPair[at(p.second)] = 1;
        }
    for (int s = 0; s < static_cast<int>(collapse.getHashSize()); ++s)
        if (collapse.isUsed(s)) {
            const IntPair p = collapse.getKey(s);
            edges.push_back(p);
            onPair[at(p.first)] = onPair[at(p.second)] = 1;
            collapseEnd[at(p.first)] = collapseEnd[at(p.second)] = 1;
        }
    qnvec::Vector<int> comp;
    conComp(comp, n, edges, true);

    std::map<IntPair, int> mids;
    for (const RenderTriUpdate& tri : tris) {
        const int* c = tri.getVertices();
        for (int i = 0; i < 3; ++i) {
            const int a = c[i], b = c[(i + 1) % 3];
            // Looks for an edge whose ends both lie on collapsed segments of one connected
            // component without being a segment itself. With collapsed pairs (1, 2) and (2, 3),
            // edge (1, 3) qualifies: its ends may merge into one vertex, and the midpoint keeps
            // its triangles from being flattened.
            if (a == b || !collapseEnd[at(a)] || !collapseEnd[at(b)] || comp[at(a)] != comp[at(b)]) continue;
            if (constr.contains(a, b) || collapse.contains(a, b)) continue;
            const IntPair key = sorted(a, b);
            if (mids.count(key)) continue;
            const DVec3 nrm = normalSum(verts[at(a)].second, verts[at(b)].second);
            TAVREL_ASSERT(nrm.norm2() > 0);
            mids[key] = appendVertex(verts, vtxOrig, (verts[at(a)].first + verts[at(b)].first) * 0.5, nrm, -1);
        }
    }
    if (mids.empty()) return;
    // No face list is passed, so the midpoint depends on the vertex pair alone and applies from
    // either side of the edge.
    splitAtMidpoints(tris, nullptr, [&](int, int a, int b) {
        const auto it = mids.find(sorted(a, b));
        return it == mids.end() ? -1 : it->second;
    });
}

void RenderFaceUpdate::partitionMergedTriEdg(const MergedSegMap& mergedSegs, const std::vector<DVec3>& pts,
                                             RenderVertexArray& verts, DirectLevelMap<int>& pointVtx,
                                             std::vector<int>& vtxOrig, std::vector<RenderTriUpdate>& tris,
                                             SortedIntPairHashMap<bool>& constr) {
    if (mergedSegs.empty()) return;
    auto insertTrue = [&](int a, int b) {
        const auto ins = constr.insert(a, b);
        // The triangle on the other side of a segment inserts the same pieces again, so an
        // existing pair is accepted as long as it is still true.
        TAVREL_ASSERT(ins.second || constr.getValue(ins.first));
        constr.getValue(ins.first) = true;
    };
    // Repeats until a full sweep changes nothing, because a triangle is left after its first split
    // although another of its edges may need one. Appended pieces are reached in the same sweep,
    // since the size is read anew.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t t = 0; t < tris.size(); ++t) {
            for (int i = 0; i < 3; ++i) {
                const int j = (i + 1) % 3;
                const int vi = tris[t].getVertices()[i], vj = tris[t].getVertices()[j];
                const int pi = vtxOrig[at(vi)], pj = vtxOrig[at(vj)];
                // Midpoints have no point id and so cannot be the end of a merged segment.
                if (pi < 0 || pj < 0) continue;
                const auto seg = mergedSegs.find(sorted(pi, pj));
                if (seg == mergedSegs.end() || seg->second.second.size() == 0) continue;
                std::vector<int> inner;
                const DVec3 n = normalSum(verts[at(vi)].second, verts[at(vj)].second);
                for (int p : seg->second.second) {
                    if (!pointVtx.isValid(p)) pointVtx.set(p, appendVertex(verts, vtxOrig, pts[at(p)], n, p));
                    inner.push_back(pointVtx[p].value);
                }
                int dir = seg->second.first;
                // The stored direction refers to going from the smaller point id to the larger. If
                // segment (3, 8) has the inner points 5, 6 in that sense, a triangle that runs
                // from 8 to 3 must take them as 6, 5.
                if (pi > pj) dir = -dir;
                if (dir == qngeom::Reverse) std::reverse(inner.begin(), inner.end());

                // The long edge gives up its constraint to its pieces. The neighbour is still
                // split, because it finds the segment by point ids and not through constr.
                const auto old = constr.insert(vi, vj);
                constr.getValue(old.first) = false;
                // Copied by value, because the push_back calls below may move the triangles in
                // memory.
                const RenderTriUpdate saved = tris[t];
                // The triangle becomes a fan around its third corner c: inner points 5, 6 on edge
                // 3 to 8 give (3, 5, c), (5, 6, c) and (6, 8, c). The first piece reuses slot t
                // and the others are appended.
                tris[t].setVtx(j, inner.front(), verts);
                insertTrue(vi, inner.front());
                for (std::size_t k = 1; k < inner.size(); ++k) {
                    RenderTriUpdate piece = saved;
                    piece.setVtx(i, inner[k - 1], verts);
                    piece.setVtx(j, inner[k], verts);
                    tris.push_back(piece);
                    insertTrue(inner[k - 1], inner[k]);
                }
                RenderTriUpdate last = saved;
                last.setVtx(i, inner.back(), verts);
                tris.push_back(last);
                insertTrue(inner.back(), vj);
                changed = true;
                break;
            }
        }
    }
}

void RenderFaceUpdate::removedCollapsedComponents(const QnIntHashSet& keepPts, const SortedIntPairHash<int>& collapse,
                                                  const std::map<int, int>& pointMerge,
                                                  SortedIntPairHashMap<bool>& constr, RenderVertexArray& verts,
                                                  const DirectLevelMap<int>& pointVtx, std::vector<int>& vtxOrig,
                                                  std::vector<RenderTriUpdate>& tris, qnvec::TvBoolVector& alive) {
    std::map<int, std::vector<int>> groups;
    for (const auto& [p, q] : pointMerge)
        if (pointVtx.isValid(p) && pointVtx.isValid(q)) groups[q].push_back(p);
    if (groups.empty()) return;
    VertexTriangles vtxTris = buildVertexTriangles(verts.size(), tris);

    for (const auto& [target, sources] : groups) {
        const int t = pointVtx[target].value;
        const int c = static_cast<int>(sources.size());
        // A lone source has no other source to form a chain with, so its corners are moved without
        // removing triangles.
        if (c == 1) {
            mergeVertex(pointVtx[sources[0]].value, t, false, constr, verts, vtxTris, tris, alive);
            continue;
        }
        std::map<int, int> localOf;
        std::vector<int> srcVtx(at(c));
        for (int i = 0; i < c; ++i) {
            srcVtx[at(i)] = pointVtx[sources[at(i)]].value;
            localOf[srcVtx[at(i)]] = i;
        }
        // Directed chain edges between sources, entered at their start (+1) and end (-1).
        struct Edge {
            int from, to;
            bool active;
        };
        std::vector<Edge> edges;
        std::vector<std::vector<std::pair<int, int>>> entries(at(c));
        // A collapsed segment is entered once for each triangle that runs along it. A segment
        // between two triangles therefore gives both i to j and j to i, while one on the boundary
        // gives a single direction. The entry counts at a source follow from this and tell the
        // chain types apart.
        for (int i = 0; i < c; ++i) {
            const int e = srcVtx[at(i)];
            for (int tri : vtxTris[at(e)]) {
                const int f = tris[at(tri)].getNextP(e);
                if (!collapse.contains(e, f)) continue;
                const auto lf = localOf.find(f);
                if (lf == localOf.end() || lf->second == i) continue;
                const int id = static_cast<int>(edges.size());
                edges.push_back({i, lf->second, true});
                entries[at(i)].push_back({id, 1});
                entries[at(lf->second)].push_back({id, -1});
            }
        }
        auto activeEntries = [&](int s) {
            std::vector<std::pair<int, int>> out;
            for (const auto& en : entries[at(s)])
                if (edges[at(en.first)].active) out.push_back(en);
            return out;
        };
        auto anyActive = [&] {
            return std::any_of(edges.begin(), edges.end(), [](const Edge& e) { return e.active; });
        };
        // Each round merges one chain or loop and switches off its edges, so a branched network is
        // taken apart piece by piece.
        while (anyActive()) {
            int end = -1, endEntry = 0, twoStart = -1, loopCand = -1;
            for (int s = 0; s < c && twoStart < 0; ++s) {
                const auto act = activeEntries(s);
                // One active entry marks the end of a one-sided chain. Its sign tells whether the
                // chain leaves from here (+1) or arrives here (-1).
                if (act.size() == 1) {
                    TAVREL_ASSERT(act[0].second != 0);
                    if (end < 0) {
                        end = s;
                        endEntry = act[0].second;
                    }
                } else if (act.size() == 2) {
                    TAVREL_ASSERT(act[0].second + act[1].second == 0);
                    const Edge& in = edges[at(act[0].second < 0 ? act[0].first : act[1].first)];
                    const Edge& out = edges[at(act[0].second > 0 ? act[0].first : act[1].first)];
                    TAVREL_ASSERT(in.to == s && out.from == s);
                    // Two entries that lead to the same neighbour are the end of a two-sided
                    // chain. Two entries with different neighbours are an inner point of a
                    // one-sided chain or a loop.
                    if (out.to == in.from)
                        twoStart = s;
                    else if (loopCand < 0)
                        loopCand = s;
                }
            }
            std::vector<int> walk;
            bool loop = false, twoSided = false, survivorFirst = false;
            // The one active edge of the given kind at s whose far end is not excluded, or -1
            // (also when there are several).
            auto soleEdge = [&](int s, int kind, int excluded, bool& several) {
                int found = -1;
                several = false;
                for (const auto& en : activeEntries(s)) {
                    if (en.second != kind) continue;
                    const int far = kind > 0 ? edges[at(en.first)].to : edges[at(en.first)].from;
                    if (far == excluded) continue;
                    if (found >= 0) several = true;
                    found = en.first;
                }
                return found;
            };
            // Two-sided ends are taken first, then one-sided ends; a loop is tried only if no end
            // is left. For sources 0, 1, 2 joined on both sides, the walk starts at 0, goes on at
            // 1, which has four entries reaching 0 and 2, and stops at 2, giving 0, 1, 2.
            if (twoStart >= 0) {
                twoSided = true;
                int prev = -1, cur = twoStart;
                walk.push_back(cur);
                for (;;) {
                    bool several = false;
                    // The previous source is excluded because the opposite edge of the segment
                    // just walked also leaves from here.
                    const int e = soleEdge(cur, 1, prev, several);
                    TAVREL_ASSERT(!several);
                    TAVREL_ASSERT(e >= 0);
                    const int next = edges[at(e)].to;
                    if (std::find(walk.begin(), walk.end(), next) != walk.end()) break;
                    walk.push_back(next);
                    const auto act = activeEntries(next);
                    std::set<int> reach;
                    for (const auto& en : act)
                        reach.insert(en.second > 0 ? edges[at(en.first)].to : edges[at(en.first)].from);
                    // Anything but two neighbours with two entries each is an end or a branch. It
                    // is still part of the walk but closes it.
                    if (act.size() != 4 || reach.size() != 2) break;
                    prev = cur;
                    cur = next;
                }
            } else if (end >= 0) {
                // The survivor is the vertex where the walk stopped, not the one where it began,
                // because the stop may be a branch that other chains still need. A walk made
                // against the edges is reversed below, which puts that vertex first.
                survivorFirst = endEntry < 0;
                int cur = end;
                walk.push_back(cur);
                for (;;) {
                    bool several = false;
                    const int e = soleEdge(cur, endEntry, -1, several);
                    if (e < 0 || several) break;
                    const int next = endEntry > 0 ? edges[at(e)].to : edges[at(e)].from;
                    if (std::find(walk.begin(), walk.end(), next) != walk.end()) break;
                    walk.push_back(next);
                    cur = next;
                }
                // After the reversal the walk follows the direction of the edges, which getAdjTri
                // needs to find the triangles beside them.
                if (endEntry < 0) std::reverse(walk.begin(), walk.end());
            } else if (loopCand >= 0) {
                int cur = loopCand;
                walk.push_back(cur);
                for (;;) {
                    bool several = false;
                    const int e = soleEdge(cur, 1, -1, several);
                    if (e < 0 || several) break;
                    const int next = edges[at(e)].to;
                    // Coming back to the start closes the loop. Meeting another visited source
                    // ends the walk as an open chain.
                    if (next == loopCand) {
                        loop = true;
                        break;
                    }
                    if (std::find(walk.begin(), walk.end(), next) != walk.end()) break;
                    walk.push_back(next);
                    cur = next;
                }
            }
            if (walk.size() < 2) break;  // nothing to merge: the rest stays as it is
            Chain chain;
            for (int s : walk) chain.insert(srcVtx[at(s)]);
            if (loop)
                mergePointsAndRemoveTrisLoop(chain, verts, constr, vtxTris, tris, alive);
            else
                mergePointsAndRemoveTris(keepPts, collapse, chain, twoSided, survivorFirst, constr, verts, vtxOrig,
                                         vtxTris, tris, alive);
            const std::size_t nw = walk.size();
            bool deactivated = false;
            for (Edge& e : edges) {
                if (!e.active) continue;
                // A loop has one more pair, from its last vertex back to the first. With three
                // vertices, k runs over 0 and 1 for a chain and over 0, 1 and 2 for a loop. Both
                // directions of a segment are switched off.
                for (std::size_t k = 0; k + 1 < nw + (loop ? 1 : 0); ++k) {
                    const int a = walk[k], b = walk[(k + 1) % nw];
                    if ((e.from == a && e.to == b) || (e.from == b && e.to == a)) {
                        e.active = false;
                        deactivated = true;
                        break;
                    }
                }
            }
            // Without this exit a round that switched off nothing would repeat without end.
            if (!deactivated) break;
        }
        // Moves the survivors, and sources that were in no chain, to the target. Vertices already
        // merged into a survivor have empty lists, so their turn has no effect.
        for (int i = 0; i < c; ++i)
            if (srcVtx[at(i)] != t) mergeVertex(srcVtx[at(i)], t, true, constr, verts, vtxTris, tris, alive);
    }
}

namespace {

// The corners of the alive triangles of v other than v, prev and next, each once.
qnvec::SmallSet<int, 4> chainNeighbours(int v, int prev, int next, const RenderFaceUpdate::VertexTriangles& vtxTris,
                                        const std::vector<RenderTriUpdate>& tris, const qnvec::TvBoolVector& alive) {
    qnvec::SmallSet<int, 4> out;
    for (int t : vtxTris[at(v)]) {
        if (!alive(at(t))) continue;
        for (int i = 0; i < 3; ++i) {
            const int x = tris[at(t)].getVertices()[i];
            // Neighbours along the chain are left out, because consecutive chain vertices would
            // otherwise count as neighbours that close a window.
            if (x == v || x == prev || x == next) continue;
            if (std::find(out.begin(), out.end(), x) == out.end()) out.insert(x);
        }
    }
    return out;
}

bool contains(const qnvec::SmallSet<int, 4>& s, int x) { return std::find(s.begin(), s.end(), x) != s.end(); }
bool contains(const qnvec::SmallSet<int, 2>& s, int x) { return std::find(s.begin(), s.end(), x) != s.end(); }

}  // namespace

void RenderFaceUpdate::mergePointsAndRemoveTris(const QnIntHashSet& keepPts, const SortedIntPairHash<int>& collapse,
                                                const Chain& chainIn, bool twoSided, bool survivorFirst,
                                                SortedIntPairHashMap<bool>& constr, RenderVertexArray& verts,
                                                std::vector<int>& vtxOrig, VertexTriangles& vtxTris,
                                                std::vector<RenderTriUpdate>& tris, qnvec::TvBoolVector& alive) {
    const int n = chainIn.size();
    if (n < 2) return;
    std::map<int, int> sideMap;
    // Records which triangle lies on which side of the chain: 0 for those that run along a segment
    // forwards, 1 for those that run backwards. The region grown on one side uses this to stop at
    // the chain instead of crossing it.
    if (twoSided)
        for (int k = 1; k < n; ++k) {
            const int t0 = getAdjTri(chainIn[k - 1], chainIn[k], vtxTris, tris);
            TAVREL_ASSERT(t0 >= 0);
            if (alive(at(t0))) sideMap[t0] = 0;
            const int t1 = getAdjTri(chainIn[k], chainIn[k - 1], vtxTris, tris);
            TAVREL_ASSERT(t1 >= 0);
            if (alive(at(t1))) sideMap[t1] = 1;
        }
    // The limit is fixed before bisecting adds triangles, so it does not grow with the work it
    // bounds.
    const std::size_t maxBisections = 4 * tris.size();
    std::size_t bisections = 0;
    // A two-sided chain is handled once per side. The second pass walks the chain backwards, so
    // the triangles to be removed again lie along its forward direction.
    for (int pass = 0; pass < (twoSided ? 2 : 1); ++pass) {
        Chain chain;
        for (int k = 0; k < n; ++k) chain.insert(pass == 0 ? chainIn[k] : chainIn[n - 1 - k]);
        std::vector<char> done(at(n), 0), known(at(n), 0);
        std::vector<qnvec::SmallSet<int, 4>> nbrs(at(n));
        std::set<IntPair> refused;
        auto fillNbrs = [&](int upTo) {
            for (int i = 0; i <= upTo; ++i)
                if (!known[at(i)]) {
                    nbrs[at(i)] = chainNeighbours(chain[i], i > 0 ? chain[i - 1] : -1, i + 1 < n ? chain[i + 1] : -1,
                                                  vtxTris, tris, alive);
                    known[at(i)] = 1;
                }
        };
        for (int k = 0; k + 1 < n; ++k) {
            if (done[at(k)]) continue;
            // Starts with the longest window, from k to the chain's end. determineTrisToRemove
            // shortens m to the furthest vertex that closes a window, and the shortened value
            // carries over to the next try.
            int m = n - 1;
            qnvec::SparseIndexSet<4> toRemove;
            for (;;) {
                fillNbrs(m);
                qnvec::SmallSet<int, 2> common;
                toRemove.clear();
                determineTrisToRemove(chain, k, pass, sideMap, nbrs, verts, vtxTris, tris, toRemove, m, common,
                                      refused);
                IntPair edge{-1, -1};
                if (checkTrisToRemove(chain, k, m, toRemove, common, keepPts, constr, collapse, tris, vtxOrig, vtxTris,
                                      alive, edge, refused))
                    break;
                // The window was turned down but can be changed by splitting one of its side
                // edges. The split changes neighbour lists, so they are collected again from k on
                // before the next try.
                if (edge.first >= 0) {
                    if (++bisections > maxBisections)
                        QN_THROW("Internal_geometry_error", "Bisections", static_cast<int>(bisections),
                                 "merging a collapsed chain needs more bisections than its triangles allow");
                    bisectTriEdg(edge, verts, vtxOrig, vtxTris, tris, alive, sideMap);
                    for (int i = k; i < n; ++i) known[at(i)] = 0;
                } else {
                    TAVREL_ASSERT(edge.second == -1);
                }
            }
            for (int t : toRemove) alive.clear(at(t));
            // With n = 4 and a window from 0 to 2, vertices 0 and 1 are done and the next window
            // starts at 2. The removed triangles also change the neighbours, so the lists are
            // dropped once more.
            for (int i = k; i < m; ++i) done[at(i)] = 1;
            for (int i = k; i < n; ++i) known[at(i)] = 0;
        }
    }
    // Corners are moved after both passes have chosen their triangles, because the searches rely
    // on the chain vertices still being separate.
    const int survivor = survivorFirst ? chainIn[0] : chainIn[n - 1];
    if (survivorFirst)
        for (int k = n - 1; k >= 1; --k) mergeVertex(chainIn[k], survivor, true, constr, verts, vtxTris, tris, alive);
    else
        for (int k = 0; k + 1 < n; ++k) mergeVertex(chainIn[k], survivor, true, constr, verts, vtxTris, tris, alive);
}

void RenderFaceUpdate::mergePointsAndRemoveTrisLoop(const Chain& chain, RenderVertexArray& verts,
                                                    SortedIntPairHashMap<bool>& constr, VertexTriangles& vtxTris,
                                                    std::vector<RenderTriUpdate>& tris, qnvec::TvBoolVector& alive) {
    const int n = chain.size();
    if (n < 2) return;
    std::set<int> onChain(chain.begin(), chain.end());
    // 1 marked for removal, 2 kept; region ids of the triangles being grown.
    std::map<int, int> mark, region;
    for (int k = 0; k < n; ++k) {
        const int d = chain[k], e = chain[(k + n - 1) % n], f = chain[(k + 1) % n];
        // Triangles that contain two consecutive loop vertices lose an edge when the loop shrinks,
        // so they are marked on either side of it.
        for (int t : vtxTris[at(d)])
            if (alive(at(t)) && (hasCorner(tris[at(t)], e) || hasCorner(tris[at(t)], f))) mark[t] = 1;
    }
    int nextRegion = 0;
    for (int k = 0; k < n; ++k) {
        for (int start : vtxTris[at(chain[k])]) {
            // Starts a region from a triangle that touches the loop but has no edge along it.
            if (!alive(at(start)) || mark.count(start)) continue;
            const int id = nextRegion++;
            std::vector<int> members{start};
            region[start] = id;
            bool boundary = false;
            for (std::size_t q = 0; q < members.size(); ++q) {
                const int* c = tris[at(members[q])].getVertices();
                for (int i = 0; i < 3; ++i) {
                    const int a = c[i], b = c[(i + 1) % 3];
                    // Growth does not cross an edge that touches the loop, so the triangles inside
                    // and outside are not joined through a loop vertex.
                    if (onChain.count(a) || onChain.count(b)) continue;
                    const int across = getAdjTri(b, a, vtxTris, tris);
                    // No triangle across means that the region reaches the border of the
                    // triangulation; it then lies outside the loop and is kept.
                    if (across < 0) {
                        boundary = true;
                        continue;
                    }
                    if (!alive(at(across)) || mark.count(across)) continue;
                    const auto r = region.find(across);
                    if (r != region.end()) {
                        // Finished regions are marked in full before the next one starts, so a
                        // triangle with a region but no mark can belong only to the current one.
                        TAVREL_ASSERT(r->second == id);
                        continue;
                    }
                    region[across] = id;
                    members.push_back(across);
                }
            }
            // A region without a border is enclosed, and it vanishes when the loop becomes a
            // point.
            for (int t : members) mark[t] = boundary ? 2 : 1;
        }
    }
    for (const auto& [t, mk] : mark)
        if (mk == 1) alive.clear(at(t));
    for (int k = 1; k < n; ++k) mergeVertex(chain[k], chain[0], true, constr, verts, vtxTris, tris, alive);
}

void RenderFaceUpdate::determineTrisToRemove(const Chain& chain, int k, int pass, const std::map<int, int>& sideMap,
                                             const std::vector<qnvec::SmallSet<int, 4>>& nbrs,
                                             const RenderVertexArray&, const VertexTriangles& vtxTris,
                                             const std::vector<RenderTriUpdate>& tris,
                                             qnvec::SparseIndexSet<4>& toRemove, int& m,
                                             qnvec::SmallSet<int, 2>& commonNbrs,
                                             const std::set<IntPair>& refused) {
    // An empty side map means a one-sided chain, or a two-sided one whose triangles were already
    // removed; the side tests are then left out.
    const bool twoSided = !sideMap.empty();
    const int other = pass == 0 ? 1 : 0;
    auto onOtherSide = [&](int t) {
        const auto s = sideMap.find(t);
        return s != sideMap.end() && s->second == other;
    };
    const int v = chain[k];
    // The triangles around v in turn, from the triangle of v to its chain successor towards
    // its third corner, up to the other side, the chain predecessor or the boundary. Of the
    // common neighbours of a two-sided window the first one met this way borders the
    // window on this pass's side; the others (the far side's apex of a window longer than one
    // segment passes the tests below) would let the window run round v.
    std::map<int, int> fanOrder;
    if (twoSided) {
        const int t0 = getAdjTri(v, chain[k + 1], vtxTris, tris);
        for (int t = t0; t >= 0 && !fanOrder.count(t) && !onOtherSide(t);) {
            // The position in the turn around v is stored. With triangles (v, 10, 11) and (v, 11,
            // 12) they get 0 and 1. Neighbour 11 is looked up through the triangle running from 11
            // to v, which is number 0, so it comes before 12.
            fanOrder.emplace(t, static_cast<int>(fanOrder.size()));
            const int* c = tris[at(t)].getVertices();
            const int b = c[(cornerOf(tris[at(t)], v) + 2) % 3];
            if (k > 0 && b == chain[k - 1]) break;
            t = getAdjTri(v, b, vtxTris, tris);
        }
    }
    bool vNeighboursEnd = false;
    int found = -1;
    commonNbrs.clear();
    // Searches from the far end towards v and stops at the first chain vertex that meets v again,
    // either through a shared neighbour or through a direct edge. This gives the longest window
    // that is still allowed.
    for (int i = m; i > k && found < 0; --i) {
        for (int x : nbrs[at(i)]) {
            // v can appear here only when i > k + 1, as it is left out as the chain predecessor of
            // k + 1. A direct edge then closes the window without a third vertex.
            if (x == v) {
                found = i;
                vNeighboursEnd = true;
                continue;
            }
            // Pairs in refused were turned down for this end index earlier in the pass, so the
            // search goes on with another neighbour or a shorter window.
            if (!contains(nbrs[at(k)], x) || refused.count({x, i})) continue;
            if (twoSided) {
                // Skips x if the triangle from v over x to the chain vertex lies on the other
                // side, since it belongs to the other pass.
                const int tvx = getAdjTri(v, x, vtxTris, tris);
                if (tvx >= 0 && tvx == getAdjTri(x, chain[i], vtxTris, tris) && onOtherSide(tvx)) continue;
                // The outline of a window runs along the chain from v to the end, then to x and
                // back to v. The triangles that run from the end to x and from x to v must
                // therefore exist on this side.
                if (getAdjTri(x, v, vtxTris, tris) < 0 || getAdjTri(chain[i], x, vtxTris, tris) < 0) continue;
            }
            found = i;
            commonNbrs.insert(x);
        }
    }
    TAVREL_ASSERT(found >= 0);
    if (twoSided && commonNbrs.size() > 1) {
        int first = -1, firstOrder = 0;
        for (int x : commonNbrs) {
            const auto o = fanOrder.find(getAdjTri(x, v, vtxTris, tris));
            if (o != fanOrder.end() && (first < 0 || o->second < firstOrder)) {
                first = x;
                firstOrder = o->second;
            }
        }
        // If no candidate was met in the turn around v they are all kept, and checkTrisToRemove
        // picks the outer one.
        if (first >= 0) {
            commonNbrs.clear();
            commonNbrs.insert(first);
        }
    }
    m = found;
    const int end = chain[m];
    toRemove.clear();
    for (int x : commonNbrs) {
        // The triangles just inside the outline are the seeds from which the fill below grows.
        const int t0 = getAdjTri(x, v, vtxTris, tris);
        TAVREL_ASSERT(t0 >= 0);
        toRemove.insert(t0);
        const int t1 = getAdjTri(end, x, vtxTris, tris);
        TAVREL_ASSERT(t1 >= 0);
        toRemove.insert(t1);
    }
    if (vNeighboursEnd) {
        const int t = getAdjTri(end, v, vtxTris, tris);
        TAVREL_ASSERT(t >= 0);
        toRemove.insert(t);
    }
    // toRemove is both the result and the work list: the index runs on while triangles are
    // appended, until the fill has reached the outline everywhere.
    for (int q = 0; q < toRemove.size(); ++q) {
        const int* c = tris[at(toRemove[q])].getVertices();
        for (int i = 0; i < 3; ++i) {
            const int a = c[i], b = c[(i + 1) % 3];
            // These are the outline edges from the end to a common neighbour and from a common
            // neighbour to v. Crossing them would remove triangles outside the window.
            if ((a == end && contains(commonNbrs, b)) || (b == v && contains(commonNbrs, a))) continue;
            if (a == end && b == v) {
                TAVREL_ASSERT(vNeighboursEnd);
                continue;
            }
            const int across = getAdjTri(b, a, vtxTris, tris);
            // No triangle across is the normal case along the segments of a one-sided chain.
            if (across < 0 || toRemove.contains(across)) continue;
            if (twoSided && onOtherSide(across)) continue;
            toRemove.insert(across);
        }
    }
}

bool RenderFaceUpdate::checkTrisToRemove(const Chain& chain, int k, int m, const qnvec::SparseIndexSet<4>& toRemove,
                                         const qnvec::SmallSet<int, 2>& commonNbrs, const QnIntHashSet& keepPts,
                                         const SortedIntPairHashMap<bool>& constr,
                                         const SortedIntPairHash<int>& collapse,
                                         const std::vector<RenderTriUpdate>& tris, const std::vector<int>& vtxOrig,
                                         const VertexTriangles& vtxTris, const qnvec::TvBoolVector& alive,
                                         IntPair& edge, std::set<IntPair>& refused) {
    edge = {-1, -1};
    const int v = chain[k], end = chain[m];
    int P = -1;
    if (commonNbrs.size() == 1) {
        P = commonNbrs[0];
    } else if (commonNbrs.size() > 1) {
        // With several common neighbours, P is the outermost. An inner edge from v to a neighbour
        // belongs to two removed triangles and is counted twice, while the outer one is counted
        // once.
        std::map<int, int> counts;
        for (int t : toRemove) {
            const int* c = tris[at(t)].getVertices();
            for (int i = 0; i < 3; ++i) {
                const int a = c[i], b = c[(i + 1) % 3];
                if (a != v && b != v) continue;
                const int x = a == v ? b : a;
                if (contains(commonNbrs, x)) ++counts[x];
            }
        }
        for (const auto& [x, cnt] : counts)
            if (cnt == 1) {
                TAVREL_ASSERT(P < 0);
                P = x;
            }
        TAVREL_ASSERT(P >= 0);
    }
    std::set<int> window;
    for (int i = k; i <= m; ++i) window.insert(chain[i]);
    if (P >= 0) window.insert(P);
    // These edges may be constrained without blocking the removal: the chain segments shrink to a
    // point, and the two edges to P fall together. For chain 10, 11, 12 and P = 30 the set is (10,
    // 11), (11, 12), (10, 30) and (12, 30).
    std::set<IntPair> border;
    for (int i = k; i < m; ++i) border.insert(sorted(chain[i], chain[i + 1]));
    if (P >= 0) {
        border.insert(sorted(P, v));
        border.insert(sorted(P, end));
    }
    bool refuse = false;
    for (int t : toRemove) {
        const int* c = tris[at(t)].getVertices();
        for (int i = 0; i < 3 && !refuse; ++i) {
            // A point that must be kept would lose its triangles if it lay inside the window.
            if (!window.count(c[i]) && inKeep(keepPts, vtxOrig[at(c[i])])) refuse = true;
            const int a = c[i], b = c[(i + 1) % 3];
            // A constrained edge inside the window would disappear together with the triangles
            // beside it.
            if (!border.count(sorted(a, b)) && isConstrained(constr, a, b)) refuse = true;
        }
        if (refuse) break;
    }
    if (!refuse) return true;
    IntPair tri;
    // Splitting v to P, or the end to P, puts a new vertex between them. P is then no longer a
    // neighbour of both, and the next search finds a different window.
    if (P >= 0 && checkEdgPartition(v, P, constr, collapse, tris, vtxTris, alive, tri)) {
        edge = {v, P};
    } else if (P >= 0 && checkEdgPartition(end, P, constr, collapse, tris, vtxTris, alive, tri)) {
        edge = {end, P};
    } else {
        edge = {-1, -1};
        TAVREL_ASSERT(refused.insert({P, m}).second);
    }
    return false;
}

bool RenderFaceUpdate::checkEdgPartition(int a, int b, const SortedIntPairHashMap<bool>& constr,
                                         const SortedIntPairHash<int>& collapse,
                                         const std::vector<RenderTriUpdate>& tris, const VertexTriangles& vtxTris,
                                         const qnvec::TvBoolVector& alive, IntPair& triPair) {
    triPair = {-1, -1};
    // Constrained and collapsed segments must stay whole, since constr and collapse know them only
    // by their two end vertices.
    if (isConstrained(constr, a, b) || collapse.contains(a, b)) return false;
    triPair.first = getAdjTri(a, b, vtxTris, tris);
    if (triPair.first < 0 || !alive(at(triPair.first))) return false;
    triPair.second = getAdjTri(b, a, vtxTris, tris);
    // Both sides need a living triangle, because bisectTriEdg splits one on either side and stops
    // if one is missing.
    return triPair.second >= 0 && alive(at(triPair.second));
}

void RenderFaceUpdate::bisectTriEdg(const IntPair& edge, RenderVertexArray& verts, std::vector<int>& vtxOrig,
                                    VertexTriangles& vtxTris, std::vector<RenderTriUpdate>& tris,
                                    qnvec::TvBoolVector& alive, std::map<int, int>& sideMap) {
    const int a = edge.first, b = edge.second;
    const DVec3 n = normalSum(verts[at(a)].second, verts[at(b)].second);
    const int nv = appendVertex(verts, vtxOrig, (verts[at(a)].first + verts[at(b)].first) * 0.5, n, -1);
    // The triangle lists are indexed by vertex and must grow with verts before the new vertex is
    // used.
    vtxTris.emplace_back();
    // Splits the triangle of x to y: it keeps x, its copy takes the new vertex in x's place.
    auto split = [&](int x, int y) {
        const int t = getAdjTri(x, y, vtxTris, tris);
        TAVREL_ASSERT(t >= 0);
        // Copied by value, since the slot is changed next and push_back may move the array.
        const RenderTriUpdate old = tris[at(t)];
        const int px = cornerOf(old, x), py = cornerOf(old, y);
        // The corner positions add up to 3, so 3 - px - py is the remaining one.
        const int third = old.getVertices()[3 - px - py];
        RenderTriUpdate copy = old;
        // With a = 1, b = 2 and new vertex 9, triangle (1, 2, 3) becomes (1, 9, 3) with the copy
        // (9, 2, 3). The other side, (2, 1, 4), becomes (2, 9, 4) with the copy (9, 1, 4).
        tris[at(t)].setVtx(py, nv, verts);
        copy.setVtx(px, nv, verts);
        const int ct = static_cast<int>(tris.size());
        tris.push_back(copy);
        // The copy takes over the state and the side of its original, so the fill still stops at
        // the chain.
        alive.push_back(alive(at(t)));
        const auto side = sideMap.find(t);
        if (side != sideMap.end()) sideMap[ct] = side->second;
        vtxTris[at(nv)].insert(t);
        vtxTris[at(nv)].insert(ct);
        vtxTris[at(third)].insert(ct);
        // y is now a corner of the copy instead of the original, so its entry is replaced in
        // place. x keeps t, and the third corner lies on both.
        for (int& u : vtxTris[at(y)])
            if (u == t) u = ct;
    };
    split(a, b);
    split(b, a);
}

// Finds the triangle that runs from a to b in its corner order; swapping the arguments gives the
// one across the edge. Removed triangles are found as well, so callers that need a living one must
// check alive. Returns -1 if there is none.
int RenderFaceUpdate::getAdjTri(int a, int b, const VertexTriangles& vtxTris, const std::vector<RenderTriUpdate>& tris) {
    const auto& lb = vtxTris[at(b)];
    for (int t : vtxTris[at(a)]) {
        if (std::find(lb.begin(), lb.end(), t) == lb.end()) continue;
        const int* c = tris[at(t)].getVertices();
        for (int i = 0; i < 3; ++i)
            if (c[i] == a && c[(i + 1) % 3] == b) return t;
    }
    return -1;
}

bool RenderFaceUpdate::isTriangle(int a, int b, int c, const VertexTriangles& vtxTris,
                                  const std::vector<RenderTriUpdate>& tris) {
    const int t = getAdjTri(a, b, vtxTris, tris);
    return t >= 0 && hasCorner(tris[at(t)], c);
}

void RenderFaceUpdate::swapTriEdg(const std::set<int>& swapVtx, const SortedIntPairHashMap<bool>& constr,
                                  RenderVertexArray& verts, const std::vector<int>& vtxOrig,
                                  std::vector<RenderTriUpdate>& tris) {
    std::set<IntPair> cands;
    // Only triangles with a corner flagged by setVtx supply the first candidates, so an untouched
    // triangulation returns at once.
    for (const RenderTriUpdate& t : tris) t.addSwapEdges(constr, cands);
    if (cands.empty()) return;

    std::map<IntPair, IntPair> edgeTris;
    std::set<IntPair> fixedEdges;
    for (std::size_t t = 0; t < tris.size(); ++t) {
        const int* c = tris[t].getVertices();
        for (int i = 0; i < 3; ++i) {
            const IntPair e = sorted(c[i], c[(i + 1) % 3]);
            if (isConstrained(constr, e.first, e.second)) {
                // Constrained edges stay out of edgeTris and are never swapped. They are
                // remembered separately, so that no new diagonal is laid over one of them.
                fixedEdges.insert(e);
                continue;
            }
            auto [it, fresh] = edgeTris.try_emplace(e, IntPair{static_cast<int>(t), -1});
            if (fresh) continue;
            // A swap needs exactly two triangles at an edge, so a third one makes the map
            // ambiguous.
            if (it->second.second >= 0)
                QN_THROW("Internal_geometry_error", "Vertex", e.first, "a render edge has more than two triangles");
            it->second.second = static_cast<int>(t);
        }
    }
    // Moves edge e of a swapped triangle from triangle from to triangle to.
    auto moveEdge = [&](int a, int b, int from, int to) {
        const auto it = edgeTris.find(sorted(a, b));
        // Constrained edges are not in the map, so they need no update when their triangle
        // changes.
        if (it == edgeTris.end()) return;
        if (it->second.first == from)
            it->second.first = to;
        else if (it->second.second == from)
            it->second.second = to;
        else
            QN_THROW("Internal_geometry_error", "Vertex", a, "the edge map misses a swapped triangle");
    };
    auto opposite = [](const RenderTriUpdate& t, const IntPair& e) {
        for (int i = 0; i < 3; ++i)
            if (t.getVertices()[i] != e.first && t.getVertices()[i] != e.second) return i;
        return -1;
    };

    std::set<IntPair> done;
    bool strict = true, idleStrict = false;
    while (!cands.empty()) {
        std::set<IntPair> next;
        bool swapped = false;
        for (const IntPair& e : cands) {
            // An edge that was swapped once is not swapped again, even if a later swap brings it
            // back. This keeps two diagonals from alternating without end.
            if (done.count(e)) continue;
            const auto et = edgeTris.find(e);
            if (et == edgeTris.end() || et->second.second < 0) continue;
            const int t1 = et->second.first, t2 = et->second.second;
            RenderTriUpdate& r1 = tris[at(t1)];
            RenderTriUpdate& r2 = tris[at(t2)];
            // If the reference normals are 90 degrees or more apart, their sum is no useful
            // direction for judging either triangle.
            if (r1.getNormalOrig() * r2.getNormalOrig() <= 0) continue;
            const DVec3 m = normalSum(r1.getNormalOrig(), r2.getNormalOrig());
            const bool ok1 = r1.getNormal() * m > 0, ok2 = r2.getNormal() * m > 0;
            // Both triangles already face the common direction, so the edge drops out of the next
            // round.
            if (ok1 && ok2) continue;
            next.insert(e);
            // If both face the wrong way a swap here is not tried. The edge stays a candidate, as
            // a swap nearby may correct one of them.
            if (!ok1 && !ok2) continue;
            const int j = opposite(r1, e), k = opposite(r2, e);
            TAVREL_ASSERT(j >= 0);
            TAVREL_ASSERT(k >= 0);
            // The triangles read (p, a, b) and (q, b, a) around the shared edge. The swap makes
            // (p, a, q) and (q, b, p), which keep the orientation and share the diagonal from p to
            // q.
            const int p = r1.getVertices()[j], a = r1.getVertices()[(j + 1) % 3];
            const int q = r2.getVertices()[k], b = r2.getVertices()[(k + 1) % 3];
            const IntPair diag = sorted(p, q);
            // An existing edge from p to q would get further triangles from the swap.
            if (p == q || edgeTris.count(diag) || fixedEdges.count(diag)) continue;
            const RenderTriUpdate n1(p, a, q, m, verts), n2(q, b, p, m, verts);
            const bool good1 = n1.getNormal() * m > 0, good2 = n2.getNormal() * m > 0;
            bool make = good1 && good2;
            // In a relaxed round one good triangle is enough, provided the bad one adds new
            // candidate edges at a moved point, through which a later swap can correct it.
            if (!make && !strict && good1 != good2)
                make = (good1 ? n2 : n1).addSwapEdges(swapVtx, vtxOrig, constr, next);
            if (!make) continue;
            // The new triangles carry m as reference normal and have no flipped corners. r1 and r2
            // stay valid because the array is not resized here.
            r1 = n1;
            r2 = n2;
            next.erase(e);
            edgeTris.erase(e);
            edgeTris[diag] = {t1, t2};
            done.insert(e);
            // Two outer edges change owner: (a, q) goes from t2 to t1 and (b, p) from t1 to t2.
            // Edges (p, a) and (q, b) stay where they are.
            moveEdge(a, q, t2, t1);
            moveEdge(b, p, t1, t2);
            swapped = true;
        }
        cands.swap(next);
        // A swap brings back the strict rule, a strict round without one allows the relaxed rule,
        // and a relaxed round without one ends the search. Triangles that still face the wrong way
        // are then left as they are.
        if (swapped) {
            strict = true;
            idleStrict = false;
        } else if (strict) {
            idleStrict = true;
            strict = false;
        } else {
            if (idleStrict) break;
            strict = true;
        }
    }
}
