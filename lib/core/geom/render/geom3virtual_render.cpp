// RenderTriUpdate, RenderFaceUpdate's record and its text dump of a triangulation.
#include "geom3virtual_render.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>

using qnvec::DVec3;

// Keeps a render triangle's corners, current normal and reference normal, and records which corner
// moves turned it over. Moving a corner through setVtx with the vertex array recomputes the normal
// and may set that corner's flag; addSwapEdges later turns flagged corners, or corners at moved
// points, into candidate edges for swapping. The reference normal is fixed at construction, so a
// later shape can be compared with the original orientation.
RenderTriUpdate::RenderTriUpdate() : vtx_{}, flipped_{} {}

RenderTriUpdate::RenderTriUpdate(int a, int b, int c, const RenderVertexArray& verts)
    : vtx_{a, b, c}, flipped_{false, false, false} {
    updateNormal(verts);
    // Without a given reference, the starting shape supplies it. The result of updateNormal is
    // ignored here, so a new triangle has no flipped corner.
    normalOrig_ = normal_;
}

// The reference normal is handed in, so a triangle made by an edge swap is judged by the direction
// of the pair it replaces and not by its own shape.
RenderTriUpdate::RenderTriUpdate(int a, int b, int c, const DVec3& normalOrig, const RenderVertexArray& verts)
    : vtx_{a, b, c}, normalOrig_(normalOrig), flipped_{false, false, false} {
    updateNormal(verts);
}

// Returns true when the normal turned by 90 degrees or more, or when the triangle is degenerate.
bool RenderTriUpdate::updateNormal(const RenderVertexArray& verts) {
    const DVec3& p0 = verts[static_cast<std::size_t>(vtx_[0])].first;
    const DVec3 u = verts[static_cast<std::size_t>(vtx_[1])].first - p0;
    const DVec3 v = verts[static_cast<std::size_t>(vtx_[2])].first - p0;
    const DVec3 n = qnvec::cross(u, v);
    const double nn = n * n;
    // The squared cross product is compared with the larger squared edge. Edges (1, 0, 0) and (0,
    // 2, 0) give n = (0, 0, 2) and 4 > 4e-14, so the normal is (0, 0, 1). With three equal points
    // 0 > 0 fails, which avoids a division by zero.
    if (nn > 1e-14 * std::max(u * u, v * v)) {
        const DVec3 previous = normal_;
        normal_ = n / std::sqrt(nn);
        // If the previous normal was zero the product is 0, so a triangle recovering from a
        // degenerate shape also reports a turn.
        return normal_ * previous <= 0;
    }
    normal_ = DVec3();
    return true;
}

void RenderTriUpdate::setVtx(int pos, int v, const RenderVertexArray& verts) {
    vtx_[pos] = v;
    // The flag is not cleared by a later move that turns the triangle back.
    if (updateNormal(verts)) flipped_[pos] = true;
}

// p must be a corner: a vertex that is neither corner 0 nor corner 1 is taken for corner 2 without
// a check.
int RenderTriUpdate::getNextP(int p) const {
    if (p == vtx_[0]) return vtx_[1];
    if (p == vtx_[1]) return vtx_[2];
    return vtx_[0];
}

bool RenderTriUpdate::addCornerEdges(unsigned mask, const SortedIntPairHashMap<bool>& constr,
                                     std::set<std::pair<int, int>>& swapEdges) const {
    // The two edges at corner k: the corner pairs (k, next) and (previous, k).
    static constexpr int kEdges[3][2][2] = {{{0, 1}, {0, 2}}, {{0, 1}, {1, 2}}, {{0, 2}, {1, 2}}};
    const std::size_t before = swapEdges.size();
    for (int k = 0; k < 3; ++k) {
        if (!(mask & (1u << k))) continue;
        for (const auto& e : kEdges[k]) {
            int a = vtx_[e[0]];
            int b = vtx_[e[1]];
            const auto found = constr.find(a, b);
            // find sets second when the pair is absent. A pair stored with the value false counts
            // as free, so its edge may be swapped.
            if (!found.second && constr.getValue(found.first)) continue;
            // Pairs are stored with the smaller vertex first, so an edge reached from both of its
            // triangles appears once. Corner 0 of triangle (7, 3, 5) yields (3, 7) and (5, 7).
            if (b < a) std::swap(a, b);
            swapEdges.insert({a, b});
        }
    }
    // Edges that were already in the set do not count, so true means that new work was added.
    return swapEdges.size() != before;
}

bool RenderTriUpdate::addSwapEdges(const SortedIntPairHashMap<bool>& constr,
                                   std::set<std::pair<int, int>>& swapEdges) const {
    const unsigned mask = (flipped_[0] ? 1u : 0u) | (flipped_[1] ? 2u : 0u) | (flipped_[2] ? 4u : 0u);
    if (mask == 0) return false;
    return addCornerEdges(mask, constr, swapEdges);
}

bool RenderTriUpdate::addSwapEdges(const std::set<int>& movedPts, const std::vector<int>& vtxOrig,
                                   const SortedIntPairHashMap<bool>& constr,
                                   std::set<std::pair<int, int>>& swapEdges) const {
    unsigned mask = 0;
    // movedPts holds point ids, not vertex indices, hence the step through vtxOrig.
    for (int k = 0; k < 3; ++k)
        if (movedPts.count(vtxOrig[static_cast<std::size_t>(vtx_[k])])) mask |= 1u << k;
    if (mask == 0) return false;
    return addCornerEdges(mask, constr, swapEdges);
}

RenderFaceUpdate::RenderFaceUpdate(const qngeom::VirtualTopo& topo,
                                   const std::vector<std::pair<int, qngeom::Direction>>& faces,
                                   const qndatacarrier::RenderDrawGeom3D& renderReal,
                                   const SortedIntPairHash<int>& curveSegs, const std::set<int>& swapVtx,
                                   const std::map<int, int>& collapseEdgeMap, const std::set<int>& faceEdges,
                                   const std::vector<qnvec::SmallSet<std::pair<int, int>, 4>>& edgeFaceAdj,
                                   const std::vector<std::vector<int>>& edgePoints,
                                   const std::vector<std::vector<int>>& sheetPoints,
                                   const qnvec::TvBoolVector& faceUsed, const std::map<int, int>& pointMerge,
                                   const std::map<int, int>& pointRenumber)
    : topo(topo),
      faces(faces),
      renderReal(renderReal),
      swapVtx(swapVtx),
      collapseEdgeMap(collapseEdgeMap),
      faceEdges(faceEdges),
      edgeFaceAdj(edgeFaceAdj),
      edgePoints(edgePoints),
      sheetPoints(sheetPoints),
      faceUsed(faceUsed),
      pointMerge(pointMerge),
      pointRenumber(pointRenumber),
      curveSegs(curveSegs) {}

void RenderFaceUpdate::saveToTextFile(const RenderVertexArray& verts, const std::vector<RenderTriUpdate>& tris,
                                      const std::string& fileName, const std::string& comment) {
    std::ofstream out(fileName);
    // The classic locale keeps a decimal point and leaves out digit grouping, whatever the global
    // locale is.
    out.imbue(std::locale::classic());
    out.precision(7);
    out << "# Debug dump. " << comment << "\n";
    out << "# Major & minor version\n0 1 \n1 # number of tags\n# Tags\n5 mesh1 \n1 # number of types\n# Types\n"
           "3 obj \n\n# --------- Object 0 ----------\n\n0 0 1 \n4 Mesh # class\n4 # version\n3 # sdim\n";
    out << verts.size() << " # number of mesh vertices\n"
        << "0 # lowest mesh vertex index\n\n# Mesh vertex coordinates\n";
    for (const auto& v : verts) out << v.first.x << ' ' << v.first.y << ' ' << v.first.z << "\n";
    out << "\n1 # number of element types\n\n# Type #0\n\n3 tri # type name\n\n\n3 # number of vertices per element\n";
    out << tris.size() << " # number of elements\n"
        << "# Elements\n";
    for (const RenderTriUpdate& t : tris) {
        // Corners are written as zero-based vertex indices, matching the lowest index declared
        // above.
        const int* v = t.getVertices();
        out << v[0] << ' ' << v[1] << ' ' << v[2] << "\n";
    }
    out << "\n0 # number of geometric entity indices\n";
    out.close();
}
