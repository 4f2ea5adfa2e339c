// The face steps of detail removal: small and sliver faces collapsed or merged into a neighbour,
// and the narrow regions of faces ignored along crease edges or collapsed.
#include "removedetailsoperation.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "automaticvirtualprocess.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3virtual.h"
#include "narrowfaceregion.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "virtcollapsefactopo.h"
#include "virtualtopo.h"

#undef QN_SRC
// Finds faces whose area or width lies below the detail size and turns them into collapse or
// ignore requests, working on adjacency tables and on measures from the rendering mesh. The
// collapse step spares faces that keepSliverFace recognises as the end of a thin domain, and
// leaves out the side faces recorded by the thin-domain step, so that step belongs before it. The
// ignore step instead removes a long side of a sliver, which merges the face with its neighbour.
// The region steps look for narrow parts of the selected faces. The result of an apply tells
// whether an operation was recorded, not whether it succeeded.
#define QN_SRC (std::string("removedetailsoperation"))

namespace qngeom {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

double detailSize(const AutomaticVirtualProcess& process) {
    return process.getMaxAbsSize() * process.getDetailScale();
}

// Whether one of the face's edges has no vertex at all: such a face cannot be ordered into a
// loop and is left to the user.
bool hasVertexlessEdge(const AdjSet& faceEdges, const AdjList& edgVtx) {
    for (const AdjItem& item : faceEdges)
        if (at(item.first) >= edgVtx.size() || edgVtx[at(item.first)].size() == 0) return true;
    return false;
}

double polygonLength(const Geom3Virtual& geom, int e) {
    const std::shared_ptr<EdgePolygon>& polygon = geom.getEdgePolygon(e, false);
    TAVREL_ASSERT(polygon != nullptr);
    return polygon->getTotArcLen();
}

// The vertex where edge e starts (start true) or ends when walked in direction dir.
int walkedEnd(const AdjList& edgVtx, int e, int dir, bool start) {
    // An entry has the value 1 at the vertex where the edge starts in its own direction. Walking
    // with dir 1 and start true finds that entry; with dir -1 and start true it finds the one with
    // value -1, the edge's own end. A single entry means a closed edge, whose start and end are
    // the same vertex.
    const AdjSet& ends = edgVtx[at(e)];
    TAVREL_ASSERT(ends.size() > 0);
    if (ends.size() == 1) return ends[0].first;
    for (const AdjItem& end : ends)
        if ((end.second == dir) == start) return end.first;
    return ends[0].first;
}

// The first edge of the last run and the last edge of the first run of piece number id along
// the walk (positions in walking order); -1 for both when the piece is missing.
std::pair<int, int> sideEnds(const std::vector<int>& walk, const std::vector<int>& pieces, int id) {
    // The walk is circular but stored from some position, so a piece can be cut in two by the ends
    // of the array. With pieces 1 1 2 2 1 along the walk, piece 1 really runs from position 4 over
    // 0 to 1: its last run starts at 4 and its first run ends at 1. Piece 2 has one run and gives
    // 2 and 3.
    const int m = static_cast<int>(walk.size());
    int firstOfLast = -1, lastOfFirst = -1;
    bool inFirstRun = false, firstRunDone = false;
    for (int k = 0; k < m; ++k) {
        const bool in = pieces[at(walk[at(k)])] == id;
        const bool prevIn = k > 0 && pieces[at(walk[at(k - 1)])] == id;
        if (in && !prevIn) firstOfLast = walk[at(k)];
        if (in && !firstRunDone) {
            inFirstRun = true;
            lastOfFirst = walk[at(k)];
        } else if (!in && inFirstRun) {
            firstRunDone = true;
        }
    }
    return {firstOfLast, lastOfFirst};
}

// Whether the faces on both sides of edge e meet smoothly enough for e to be ignored.
bool removableEdge(const Geom3Virtual& geom, int e, const AdjList& edgFac, const AdjList& edgFacFull,
                   const VirtualTopo& topo, double angleTol) {
    // An edge that bounds one face, or is shared by three or more, has no single pair of sides to
    // merge.
    const AdjSet& faces = edgFac[at(e)];
    if (faces.size() != 2) return false;
    if (!topo.checkMeshControlEdg(e, edgFacFull[at(e)], faces)) return false;
    std::vector<double> angles;
    geom.edgeMaxFaceAngle({e}, {faces[0].first}, {faces[1].first}, angles, true);
    return angles.at(0) <= angleTol;
}

// The ring test of the ignore step: an annulus whose two boundary loops are joined by one
// open chain of edges inside the face. ring gets every edge's component (0..2) when it passes.
bool ringFace(const AdjSet& faceEdges, const std::map<int, int>& componentOf, const DomAdj& adj,
              std::map<int, int>& ring) {
    std::map<int, int> sideOf;
    for (const AdjItem& item : faceEdges) sideOf[item.first] = item.second;
    // Per component: 0 unset, 1 on one side, 2 inside.
    std::vector<int> kind(3, 0);
    std::vector<std::set<int>> members(3);
    for (const auto& [e, k] : componentOf) {
        TAVREL_ASSERT(k >= 1 && k <= 3);
        const int type = sideOf[e] == 2 ? 2 : 1;
        int& known = kind[at(k - 1)];
        if (known != 0 && known != type)
            QN_THROW("Tavrel_assertion_failure", "A ring face's edge component lies both on its boundary and inside.");
        known = type;
        members[at(k - 1)].insert(e);
    }
    // Exactly one component may lie inside. Two inner ones, or three boundary loops and no inner
    // one, are ordinary faces of another shape and give false without an error.
    int inner = -1;
    for (int k = 0; k < 3; ++k) {
        if (kind[at(k)] == 0) QN_THROW("Tavrel_assertion_failure", "A ring face has an empty edge component.");
        if (kind[at(k)] != 2) continue;
        if (inner >= 0) return false;
        inner = k;
    }
    if (inner < 0) return false;
    EdgeChain chain;
    std::vector<int> vertices;
    // Besides testing for closure, the call fills vertices in walking order, so that front and
    // back are the two ends of the slit.
    if (adj.getConsecutiveEdges(members[at(inner)], chain, vertices))
        QN_THROW("Tavrel_assertion_failure", "The edges inside a ring face form a closed loop.");
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, MergeVoids);
    // The boundary component (0-based) that a chain end touches; -1 for none.
    const auto touched = [&](int v) {
        int found = -1;
        for (const AdjItem& item : vtxEdg[at(v)]) {
            const auto it = componentOf.find(item.first);
            // Edges of other faces at this vertex are absent from componentOf, and the slit's own
            // edges belong to inner; neither says anything about the boundary.
            if (it == componentOf.end() || it->second - 1 == inner) continue;
            if (found >= 0 && found != it->second - 1)
                QN_THROW("Tavrel_assertion_failure", "A slit of a ring face touches both boundary loops at one end.");
            found = it->second - 1;
        }
        return found;
    };
    const int a = touched(vertices.front());
    const int b = touched(vertices.back());
    // A slit with a free end does not join the two loops, so the face is no ring for this purpose.
    if (a < 0 || b < 0) return false;
    if (a == b) QN_THROW("Tavrel_assertion_failure", "Both ends of a ring face's slit touch the same boundary loop.");
    ring.clear();
    // The numbers shift from 1..3 to 0..2, the piece numbering that the ignore step expects.
    for (const auto& [e, k] : componentOf) ring[e] = k - 1;
    return true;
}

} // namespace

// --- Small and sliver faces ---

bool RemoveDetailsCollapseSmallSliverFac::keepSliverFace(const Geom3Virtual& geom, int face,
                                                         const std::set<int>& planned, double size) {
    // A true result spares the face from collapsing. The boundary is ordered into one loop and cut
    // into two sides, and the four end points of these sides are tested against each domain next
    // to the face. A face whose shape does not allow this gives false and stays on the collapse
    // list.
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const DomAdj& adj = *adjPtr;
    const AdjList& facEdg = adj.getAdjForDimPair(2, 1, MergeVoids);
    const AdjList& edgFac = adj.getAdjForDimPair(1, 2, MergeVoids);
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    const AdjList& facDom = adj.getAdjForDimPair(2, 3, MergeVoids);
    TAVREL_ASSERT(face >= 0 && at(face) < facEdg.size());
    if (facEdg[at(face)].size() == 0 || hasVertexlessEdge(facEdg[at(face)], edgVtx)) return false;

    std::set<int> edges;
    for (const AdjItem& item : facEdg[at(face)]) edges.insert(item.first);
    EdgeChain loop;
    std::vector<int> vertices;
    if (!adj.getConsecutiveEdges(edges, loop, vertices)) return false;
    // The loop may have been walked in either sense. Its first edge is compared with the side the
    // face takes on that edge, and on a mismatch edges and vertices are reversed together. The
    // polygons are gathered after that, because they must run parallel to the loop.
    int orientation = -1;
    for (const AdjItem& item : edgFac[at(loop.front().first)])
        if (item.first == face) orientation = item.second == 1 ? 1 : -1;
    if (loop.front().second != orientation) DomAdj::reverseOrdering(loop, vertices);

    CollapsePolygons polygons;
    polygons.reserve(loop.size());
    for (const auto& [e, dir] : loop) polygons.push_back(geom.getEdgePolygon(e, false));
    std::vector<int> pieces;
    std::vector<double> corners;
    int startIx = -1;
    int n = geom.getContinuousTangentEdgeCC(face, loop, vertices, polygons, pieces, corners, startIx, 0.998);
    // Fewer than four smooth pieces cannot form two sides with an end between them at each turn.
    // After the split, pieces is read with the ids 1 and 2.
    if (n < 4 || !splitIntoTwoSides(loop, polygons, corners, n, pieces)) return false;

    const int m = static_cast<int>(loop.size());
    for (const AdjItem& entry : facDom[at(face)]) {
        const int domain = entry.first, l = entry.second;
        if (l == 2) continue;
        std::vector<int> walk(at(m));
        // From the other side of the face the same boundary is walked backwards: four edges give 0
        // 1 2 3 for l equal to 1 and 3 2 1 0 otherwise.
        for (int k = 0; k < m; ++k) walk[at(k)] = l == 1 ? k : m - 1 - k;
        const auto [first1, last1] = sideEnds(walk, pieces, 1);
        const auto [first2, last2] = sideEnds(walk, pieces, 2);
        TAVREL_ASSERT(first1 >= 0 && last1 >= 0 && first2 >= 0 && last2 >= 0);
        const auto corner = [&](int k, bool start) {
            const int e = loop[at(k)].first;
            const int dir = l * loop[at(k)].second;
            ThinDomainCorner c;
            c.vertex = walkedEnd(edgVtx, e, dir, start);
            c.edge = e;
            c.dir = dir;
            // The arc length is measured from the edge's own start. A forward edge starts at 0 and
            // ends at its full length; for a backward edge the two are exchanged.
            c.arc = (dir == 1) == start ? 0.0 : polygonLength(geom, e);
            return c;
        };
        ThinDomainCorners r;
        r.face = face;
        r.domain = domain;
        r.side = l == 1 ? 1 : -1;
        r.c[0] = corner(first1, true);
        r.c[1] = corner(last1, false);
        r.c[2] = corner(first2, true);
        r.c[3] = corner(last2, false);
        if (isThinDomainEnd(geom, r, planned, size)) return true;
    }
    return false;
}

bool RemoveDetailsCollapseSmallSliverFac::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom,
                                                qnbase::Prop& out) {
    const bool small = process.removeSmallFaces(), sliver = process.removeSliverFaces();
    TAVREL_ASSERT(small || sliver);
    RenderingMesh* rendering = getRendering(process);
    TAVREL_ASSERT(rendering != nullptr);
    const double size = detailSize(process);
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const DomAdj& adj = *adjPtr;
    const AdjList& facEdg = adj.getAdjForDimPair(2, 1, MergeVoids);
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    const std::set<int>& thinSides = process.getSliverFacThinDom();

    std::vector<int> candidates;
    const int nFac = geom.getNumFac();
    for (int f = 0; f < nFac; ++f) {
        if (!process.selected(2, f)) continue;
        // Side faces of thin domains are reported as details but never become candidates here,
        // even when the thin-domain step did not collapse them.
        if (thinSides.count(f) != 0) {
            process.detailFound();
            continue;
        }
        bool valid = false;
        const double area = rendering->getFacMeasure(f, valid);
        if (!valid) continue;
        // Area alone decides which switch applies: with size 0.1, a face of area 0.008 is below
        // 0.01 and depends on small, whatever its width. A larger face goes on to the width test
        // if sliver is set.
        const bool candidate = area < size * size
                                   ? small
                                   : sliver && rectangleWidth(area, rendering->getFacBndMeasure(f)) < size;
        if (!candidate) continue;
        if (at(f) < facEdg.size() && hasVertexlessEdge(facEdg[at(f)], edgVtx)) {
            process.detailFound();
            continue;
        }
        candidates.push_back(f);
    }
    if (candidates.empty()) return false;

    std::vector<std::set<int>> edgeSets(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) getFaceEdgeSet(candidates[i], adj, edgeSets[i]);
    const std::shared_ptr<DomAdj> adjFullPtr = geom.getDomAdjMeshGeom();
    std::vector<std::shared_ptr<FaceCollData>> entries;
    // The builder may return fewer entries than there are candidates, and from here on the entries
    // are used. The shortfall alone counts as a detail found below.
    buildFaceCollData(candidates, {}, {}, edgeSets, geom, geom.virtualTopoConstRef(), adj, *adjFullPtr, true, false,
                      entries);

    // The set holds all entries before the first keep test, so the answer for one face does not
    // depend on the order in which the faces are tested.
    std::set<int> planned;
    for (const std::shared_ptr<FaceCollData>& entry : entries) planned.insert(entry->face);
    std::vector<int> collapse;
    for (const std::shared_ptr<FaceCollData>& entry : entries)
        if (!keepSliverFace(geom, entry->face, planned, size)) collapse.push_back(entry->face);
    if (!collapse.empty() || entries.size() < candidates.size()) process.detailFound();
    return !collapse.empty() && requestCollapseFaces(collapse, size, process, geom, out);
}

// Works in two passes. The first collects the selected slivers by measure and loop count; the
// second takes them from the narrowest up and marks the edges of one long piece of each, if that
// whole piece may be ignored. A single request then covers all marks.
bool RemoveDetailsIgnoreEdgSliverFac::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    RenderingMesh* rendering = getRendering(process);
    TAVREL_ASSERT(rendering != nullptr);
    const double size = detailSize(process);
    const double angleTol = process.getContAngleTol() * process.getDetailScale();
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const DomAdj& adj = *adjPtr;
    const AdjList& facEdg = adj.getAdjForDimPair(2, 1, MergeVoids);
    const AdjList& edgFac = adj.getAdjForDimPair(1, 2, MergeVoids);
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    const VirtualTopo& topo = geom.virtualTopoConstRef();

    std::vector<std::pair<double, int>> slivers;
    std::map<int, std::map<int, int>> rings;
    const int nFac = std::min(geom.getNumFac(), static_cast<int>(facEdg.size()));
    for (int f = 0; f < nFac; ++f) {
        const AdjSet& faceEdges = facEdg[at(f)];
        if (!process.selected(2, f) || faceEdges.size() == 0) continue;
        // The measures come first: only a sliver needs its loops counted.
        bool valid = false;
        const double area = rendering->getFacMeasure(f, valid);
        if (!valid || area < size * size) continue;
        const double width = rectangleWidth(area, rendering->getFacBndMeasure(f));
        if (width >= size) continue;
        if (hasVertexlessEdge(faceEdges, edgVtx)) {
            process.detailFound();
            continue;
        }
        std::set<int> edges;
        for (const AdjItem& item : faceEdges) edges.insert(item.first);
        std::map<int, int> componentOf;
        // One component is a plain boundary, and three may be a ring with a slit. Two components,
        // such as an annulus without a slit, and more than three are passed over.
        const int k = adj.getMfdConComp(1, edges, componentOf);
        if (k == 2 || k > 3) continue;
        if (k == 3) {
            std::map<int, int> ring;
            if (!ringFace(faceEdges, componentOf, adj, ring)) continue;
            rings[f] = std::move(ring);
        }
        slivers.emplace_back(width, f);
    }
    if (slivers.empty()) return false;
    // Ordering by width, with the face number for ties, settles which sliver marks its edges
    // first. This matters because later slivers see the earlier marks.
    std::sort(slivers.begin(), slivers.end());
    process.detailFound();
    // The polygons and the full mesh view (built on a copy) only once there is a sliver.
    Polygons polygons;
    geom.getEdgePolygons(polygons);
    const std::shared_ptr<DomAdj> adjFullPtr = geom.getDomAdjMeshGeom();
    const AdjList& edgFacFull = adjFullPtr->getAdjForDimPair(1, 2, MergeVoids);

    const int nEdg = static_cast<int>(edgFac.size());
    qnvec::TvBoolVector marked(at(nEdg), false);
    for (const auto& [width, f] : slivers) {
        std::map<int, int> pieceOf;
        int n = 3;
        const auto ring = rings.find(f);
        if (ring != rings.end()) {
            pieceOf = ring->second;
        } else {
            std::set<int> edges;
            for (const AdjItem& item : facEdg[at(f)]) edges.insert(item.first);
            n = geom.getContinuousTangentEdgeCC(f, edges, polygons, pieceOf, 0.985);
            if (n > 4 || n == 1) continue;
        }
        std::vector<double> length(at(n), 0.0);
        std::vector<std::vector<int>> members(at(n));
        for (const auto& [e, p] : pieceOf) {
            TAVREL_ASSERT(p >= 0 && p < n);
            length[at(p)] += polygonLength(geom, e);
            members[at(p)].push_back(e);
        }
        std::vector<std::pair<double, int>> order;
        for (int p = 0; p < n; ++p) order.emplace_back(length[at(p)], p);
        std::sort(order.begin(), order.end());
        // A piece is ignored whole or not at all, so that no remnant of the side is left. Edges
        // that an earlier sliver marked pass without a new test, since they go anyway.
        const auto allRemovable = [&](int p) {
            for (int e : members[at(p)])
                if (!marked(at(e)) && !removableEdge(geom, e, edgFac, edgFacFull, topo, angleTol)) return false;
            return true;
        };
        const auto markAll = [&](int p) {
            for (int e : members[at(p)]) marked.set(at(e));
        };
        const int longest = order.back().second;
        if (allRemovable(longest)) {
            markAll(longest);
            continue;
        }
        // With three pieces the second longest is tried only if the shortest is clearly short.
        // Lengths 3, 5 and 5.5 stop here, because 3 exceeds 2.75; lengths 0.2, 5 and 5.1 go on,
        // because 0.2 is below 2.55.
        if (n < 2 || (n == 3 && order.front().first > 0.5 * order.back().first)) continue;
        const int second = order[order.size() - 2].second;
        if (allRemovable(second)) markAll(second);
    }

    std::vector<int> ignored;
    for (int e = 0; e < nEdg; ++e)
        if (marked(at(e))) ignored.push_back(e);
    if (ignored.empty()) return false;
    // The request records its own failure, so the step reports true even when the geometry was not
    // changed.
    requestIgnoreEdges(ignored, process, geom, out);
    return true;
}

// --- Narrow face regions ---

namespace {

// The selected faces of a narrow-region step; the step exists only with narrow regions on.
std::vector<int> regionFaces(const AutomaticVirtualProcess& process, const Geom3Virtual& geom) {
    TAVREL_ASSERT(process.collapseFaceRegions());
    std::vector<int> faces;
    const int nFac = geom.getNumFac();
    for (int f = 0; f < nFac; ++f)
        if (process.selected(2, f)) faces.push_back(f);
    return faces;
}

} // namespace

std::vector<int> RemoveDetailsIgnoreEdgFacRegions::findRegionEdges(const std::vector<int>& faces,
                                                                   AutomaticVirtualProcess& process,
                                                                   Geom3Virtual& geom) const {
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    std::shared_ptr<DomAdj> adjFull;
    // The view is a switch on the geometry itself, not on the adjacency taken from it. It must be
    // set back on both paths, also when building the adjacency throws.
    geom.useFullMeshGeometry(true);
    try {
        adjFull = geom.getDomAdj();
    } catch (...) {
        geom.useFullMeshGeometry(false);
        throw;
    }
    geom.useFullMeshGeometry(false);

    const VirtualTopo& topo = geom.virtualTopoConstRef();
    std::vector<int> candidates;
    for (int f : faces)
        if (!topo.isAdjToMeshControlEnt(2, f, *adj, *adjFull)) candidates.push_back(f);
    if (candidates.empty()) return {};

    const double width = detailSize(process);
    const RenderingMesh* rendering = getRendering(process);
    TAVREL_ASSERT(rendering != nullptr && rendering->getRenderDrawGeom() != nullptr);
    const qndatacarrier::RenderDrawGeom3D& render = *rendering->getRenderDrawGeom();
    const std::vector<qnvec::DVec3> points = render.getAllVertices();
    const std::vector<std::shared_ptr<NarrowFaceRegions>> lists =
        geom.determineNarrowFaceRegions(candidates, render, points, width);

    std::map<int, std::shared_ptr<FaceShapeData>> shapes;
    // A set, so an edge reported by two regions is requested once; the count check in
    // requestIgnoreEdges relies on a list without duplicates.
    std::set<int> edges;
    for (const std::shared_ptr<NarrowFaceRegions>& list : lists) {
        if (!list) continue;
        for (const std::shared_ptr<NarrowFaceRegion>& region : list->regions())
            if (region)
                region->collectIgnoreEdges(0.175, process.getContAngleTol(), process.getMaxAbsSize(), geom, shapes,
                                           edges);
    }
    return std::vector<int>(edges.begin(), edges.end());
}

bool RemoveDetailsIgnoreEdgFacRegions::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    const std::vector<int> faces = regionFaces(process, geom);
    if (faces.empty()) return false;
    const std::vector<int> edges = findRegionEdges(faces, process, geom);
    if (edges.empty()) return false;
    requestIgnoreEdges(edges, process, geom, out);
    return true;
}

// No search happens here: the selected faces go straight into the request, with the detail size as
// the width limit. The result is false when no face was processed, and then nothing is recorded.
bool RemoveDetailsCollapseFacRegions::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    const std::vector<int> faces = regionFaces(process, geom);
    if (faces.empty()) return false;
    return requestCollapseFaceRegions(faces, detailSize(process), process, geom, out);
}

} // namespace qngeom
