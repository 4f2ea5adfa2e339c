// qngeom::CopyMapping: point matching, edge-map deduction, candidate ordering and output.
#include "copymapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "edgepolygon.h"
#include "exception.h"
#include "geommesh.h"
#include "prop.h"
#include "qnnan.h"
#include "tavrelassert.h"
#include "tvboolvector.h"

namespace qngeom {

namespace {

// Holds the common machinery for mapping a source mesh entity onto a destination entity: a linear
// map with translation, a vertex map and an edge map, both indexed by destination entity.
// Transformed source vertices are matched with destination vertices to fill the vertex map. The
// edge map is then deduced by walking along source edges between the mapped end vertices, which
// needs both the vertex map and the stored transformation. Candidate transformations kept in
// parallel arrays are ordered here, and adjacency lookups go through a table that answers with a
// shared empty list where it has nothing.
const AdjList& emptyList() {
    static const AdjList empty;
    return empty;
}

}  // namespace

// --- CopyAdjTable ---

void CopyAdjTable::resize(int n) {
    // Dropping the owner goes together with nulling every list pointer below, since the pointers
    // lead into the owner's storage.
    owner_.reset();
    n_ = std::max(n, 0);
    lists_.assign(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_), nullptr);
}

void CopyAdjTable::assign(const std::shared_ptr<const DomAdj>& adj) {
    TAVREL_ASSERT(adj != nullptr);
    // The table stores bare pointers to lists inside adj, so it shares ownership to keep them
    // valid for as long as they are in use.
    owner_ = adj;
    // The pair (d1, d2) is stored at d1 * n_ + d2, so with three dimensions (2, 1) sits at 7. The
    // diagonal is skipped and stays null.
    for (int i = 0; i < n_; ++i)
        for (int j = 0; j < n_; ++j)
            if (i != j) lists_[static_cast<std::size_t>(i * n_ + j)] = &adj->getAdjForDimPair(i, j, MergeVoids);
}

const AdjList& CopyAdjTable::operator()(int d1, int d2) const {
    // Dimensions out of range, the diagonal and a table not yet assigned all give the empty list,
    // so callers check the size of a list and need no null test.
    if (d1 < 0 || d2 < 0 || d1 >= n_ || d2 >= n_) return emptyList();
    const AdjList* list = lists_[static_cast<std::size_t>(d1 * n_ + d2)];
    return list ? *list : emptyList();
}

// --- Construction ---

CopyMapping::CopyMapping(const GeomMesh& mesh)
    : srcMesh_(&mesh), dstMesh_(&mesh), sameMesh_(true), sdim_(mesh.getSdim()) {}

// Both conditions count for sameMesh_: two references to one mesh are still treated as different
// meshes when the caller does not ask for the same-mesh rules. The space dimension is taken from
// the destination.
CopyMapping::CopyMapping(const GeomMesh& src, const GeomMesh& dst, bool sameMeshWanted,
                         const qnvec::Vector<int>& srcEnt, const qnvec::Vector<int>& dstEnt, const EdgeMap& edgMapInit)
    : srcMesh_(&src),
      dstMesh_(&dst),
      sameMesh_(&src == &dst && sameMeshWanted),
      sdim_(dst.getSdim()),
      srcEntities_(srcEnt),
      dstEntities_(dstEnt),
      edgMap_(edgMapInit) {
    initMapping();
}

CopyMapping::~CopyMapping() = default;

void CopyMapping::initMapping() {
    srcMesh_->getVtxCoord(srcVtxCoords_);
    dstMesh_->getVtxCoord(dstVtxCoords_);
    // There is one entry per destination vertex, holding the matched source vertex, and -1 stands
    // for no match yet.
    vtxMap_.assign(static_cast<std::size_t>(std::max(dstMesh_->getNumEnt(0), 0)), -1);
    // Dimensions run from 0 to sdim_ inclusive, hence the extra one. The tables hold no lists
    // until they are assigned, which is what adjacencySet_ records.
    srcAdj_.resize(sdim_ + 1);
    dstAdj_.resize(sdim_ + 1);
    adjacencySet_ = false;
    showMappingHint_ = true;
    // The mesh's tolerance is multiplied by a scale of the destination geometry, so that resTol_
    // can be compared directly with coordinate differences.
    resTol_ = dstMesh_->getGScale(GeomMesh::BOX0) * dstMesh_->getResTol();
}

// --- Slots implemented here ---

void CopyMapping::setEdgeMap(const EdgeMap& map) {
    // The guard skips the copy when the caller passes the member itself.
    if (&map != &edgMap_) edgMap_ = map;
}

void CopyMapping::setOutput(qnbase::Prop& out) const {
    out.setVector2Double("transfMatr", transfMatr_);
    out.setVectorDouble("translVect", translVect_);
    out.setVectorInt("vtxmap", vtxMap_);
    out.setVector2Int("edgmap", edgMap_);
    auto h = std::make_shared<Array<double, 2>>();
    // getHomMatrix asserts that a complete transformation is stored, so this method must not be
    // called straight after resetMaps.
    getHomMatrix(*h);
    out.setArray2DDouble("matrixhom", h);
}

void CopyMapping::resetMaps() {
    // The entries are emptied but the outer size is kept, so indexing by destination edge still
    // works after a reset. Clearing the matrix and the vector makes hasTransformation return
    // false.
    for (auto& entry : edgMap_) entry.clear();
    std::fill(vtxMap_.begin(), vtxMap_.end(), -1);
    transfMatr_.clear();
    translVect_.clear();
}

// --- Helpers ---

bool CopyMapping::getEdgeEnds(const AdjSet& edgeVtx, int& start, int& end) {
    // Both ends are -1 when the edge has no vertices, and the result is then false. Callers that
    // ignore the result must know that the edge has at least one vertex.
    start = end = -1;
    const int n = edgeVtx.size();
    if (n == 0) return false;
    // A closed edge with a single vertex starts and ends there.
    if (n == 1) {
        start = end = edgeVtx[0].first;
        return true;
    }
    // The sign of the first item alone decides the order: -1 marks it as the end. Items (7, -1),
    // (4, 1) give start 4 and end 7.
    if (edgeVtx[0].second == -1) {
        start = edgeVtx[1].first;
        end = edgeVtx[0].first;
    } else {
        start = edgeVtx[0].first;
        end = edgeVtx[1].first;
    }
    return true;
}

const std::shared_ptr<EdgePolygon>& CopyMapping::checkedPolygon(const GeomMesh& mesh, int edge) {
    // Edge numbers are zero-based in the code and one-based in messages, hence the + 1 here and in
    // the other edge errors.
    if (edge < 0 || edge >= mesh.getNumEnt(1)) QN_THROW("Internal_geometry_error", "Edge", edge + 1);
    const std::shared_ptr<EdgePolygon>& p = mesh.getEdgePolygon(edge, false);
    TAVREL_ASSERT(p != nullptr);
    // An error recorded in the polygon surfaces here, before any length or point is taken from it.
    p->checkError();
    return p;
}

// Checks the shape alone: sdim_ rows of sdim_ numbers and a translation of sdim_ numbers. A
// singular matrix passes, and a partly filled one counts as no transformation.
bool CopyMapping::hasTransformation() const {
    if (sdim_ < 1 || static_cast<int>(transfMatr_.size()) != sdim_ || static_cast<int>(translVect_.size()) != sdim_)
        return false;
    for (const auto& row : transfMatr_)
        if (static_cast<int>(row.size()) != sdim_) return false;
    return true;
}

double CopyMapping::getShortestEdgeLength(const GeomMesh& mesh, const qnvec::Vector<int>& edges) {
    // An empty list gives infinity, which drops out when the result is combined with another
    // through std::min.
    double best = qnGetInf();
    for (int e : edges) best = std::min(best, checkedPolygon(mesh, e)->getTotArcLen());
    return best;
}

double CopyMapping::getPointTol(const qnvec::Vector<int>& srcEdges, const qnvec::Vector<int>& dstEdges) const {
    // The tolerance is a thousandth of the shortest edge on either side: shortest edges of 2 and
    // 0.5 give 0.0005. If just one list is empty, the other decides.
    return 0.001 * std::min(getShortestEdgeLength(*dstMesh_, dstEdges), getShortestEdgeLength(*srcMesh_, srcEdges));
}

// --- Homogeneous matrix ---

void CopyMapping::getHomMatrix(Array<double, 2>& h) const {
    // The matrix fills the upper left block, the translation the last column, and the last row is
    // zeros with a final 1. In 2D, translation (tx, ty) lands in h(0, 2) and h(1, 2).
    TAVREL_ASSERT(hasTransformation());
    const int n = sdim_;
    h.resize(n + 1, n + 1);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) h(i, j) = transfMatr_[i][j];
        h(i, n) = translVect_[i];
        h(n, i) = 0.0;
    }
    h(n, n) = 1.0;
}

void CopyMapping::setHomMatrix(const Array<double, 2>& h) {
    const int n = sdim_;
    // A larger array is accepted, but the translation is still read from column n and the rows
    // from n on are not read at all.
    TAVREL_ASSERT(n >= 1 && h.extent(0) >= static_cast<std::uint64_t>(n + 1) &&
                  h.extent(1) >= static_cast<std::uint64_t>(n + 1));
    transfMatr_.resize(static_cast<std::size_t>(n));
    translVect_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        transfMatr_[i].resize(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) transfMatr_[i][j] = h(i, j);
        translVect_[i] = h(i, n);
    }
}

// --- Point matching ---

void CopyMapping::transformVertices(const Array<double, 2>& h, const qnvec::Vector<int>& srcVertices,
                                    qnvec::Vector<double>& out) const {
    const int n = sdim_;
    TAVREL_ASSERT(n >= 1 && h.extent(0) >= static_cast<std::uint64_t>(n + 1) &&
                  h.extent(1) >= static_cast<std::uint64_t>(n + 1));
    const int nv = static_cast<int>(srcVtxCoords_.extent(1));
    // Points are packed in the order of srcVertices, n numbers each, so in 2D the third point
    // starts at index 4. The index in this packing leads back to the vertex number in srcVertices.
    out.resize(srcVertices.size() * static_cast<std::size_t>(n));
    double* o = out.data();
    for (int v : srcVertices) {
        TAVREL_ASSERT(v >= 0 && v < nv);
        for (int i = 0; i < n; ++i) {
            // The sum starts from the translation, and the products of the matrix row are added to
            // it.
            double s = h(i, n);
            for (int j = 0; j < n; ++j) s += h(i, j) * srcVtxCoords_(j, v);
            *o++ = s;
        }
    }
}

namespace {

// The listed point nearest to q (squared distance; ties to the lower index) among n packed
// points of dimension dim.
inline double nearest(const double* pts, std::size_t n, int dim, const double* q, std::size_t& best) {
    double bestD = qnGetInf();
    // The value n means that nothing was found. It stays for an empty list and when no distance
    // compares below infinity, as with NaN coordinates; the returned distance is then infinite.
    best = n;
    for (std::size_t k = 0; k < n; ++k) {
        const double* p = pts + k * static_cast<std::size_t>(dim);
        double d = 0.0;
        for (int i = 0; i < dim; ++i) {
            const double t = p[i] - q[i];
            d += t * t;
        }
        if (d < bestD) {
            bestD = d;
            best = k;
        }
    }
    return bestD;
}

}  // namespace

void CopyMapping::checkTransformation(const Array<double, 2>& h, const qnvec::Vector<int>& srcVertices,
                                      const qnvec::Vector<int>& dstVertices, double tol) {
    qnvec::Vector<double> b;
    transformVertices(h, srcVertices, b);
    const int n = sdim_;
    const int nd = static_cast<int>(dstVtxCoords_.extent(1));
    // The whole map is rebuilt on each call, so nothing from an earlier candidate remains. If the
    // call throws, the map is left partly filled, and the entry of the failing vertex may already
    // be set.
    vtxMap_.assign(static_cast<std::size_t>(nd), -1);
    // Distances are compared squared, which spares a square root per point.
    const double tol2 = tol * tol;
    double q[3] = {0, 0, 0};
    for (int v : dstVertices) {
        TAVREL_ASSERT(v >= 0 && v < nd && n <= 3);
        for (int i = 0; i < n; ++i) q[i] = dstVtxCoords_(i, v);
        std::size_t k;
        const double best = nearest(b.data(), srcVertices.size(), n, q, k);
        if (k < srcVertices.size()) vtxMap_[v] = srcVertices[k];
        // The negated comparison makes a NaN distance fail as well, where a plain "greater than"
        // would let it pass.
        if (!(best <= tol2)) QN_THROW("Transformation_does_not_map_source_onto_destination");
    }
}

// Makes the same test as checkTransformation but leaves vtxMap_ alone and answers with false
// instead of throwing. An empty destination list counts as matched.
bool CopyMapping::allPointsMatched(const Array<double, 2>& h, const qnvec::Vector<int>& srcVertices,
                                   const qnvec::Vector<int>& dstVertices, double tol) const {
    qnvec::Vector<double> b;
    transformVertices(h, srcVertices, b);
    const int n = sdim_;
    const int nd = static_cast<int>(dstVtxCoords_.extent(1));
    const double tol2 = tol * tol;
    double q[3] = {0, 0, 0};
    for (int v : dstVertices) {
        TAVREL_ASSERT(v >= 0 && v < nd && n <= 3);
        for (int i = 0; i < n; ++i) q[i] = dstVtxCoords_(i, v);
        std::size_t k;
        if (!(nearest(b.data(), srcVertices.size(), n, q, k) <= tol2)) return false;
    }
    return true;
}

// Uses the stored transformation rather than a matrix passed in, so the candidate to be tested
// must already be in transfMatr_ and translVect_.
bool CopyMapping::mapsPointWithin(const Array<double, 1>& srcPoint, const Array<double, 1>& dstPoint,
                                  double tol) const {
    TAVREL_ASSERT(hasTransformation() && srcPoint.size() >= static_cast<std::uint64_t>(sdim_) &&
                  dstPoint.size() >= static_cast<std::uint64_t>(sdim_));
    double d = 0.0;
    for (int i = 0; i < sdim_; ++i) {
        double q = translVect_[i];
        for (int j = 0; j < sdim_; ++j) q += transfMatr_[i][j] * srcPoint(j);
        d += (q - dstPoint(i)) * (q - dstPoint(i));
    }
    return d <= tol * tol;
}

// --- Edge maps ---

void CopyMapping::checkEdgeTransformation(const Array<double, 2>& h, const qnvec::Vector<int>& srcEdges,
                                          const qnvec::Vector<int>& dstEdges, bool vertexMapGiven) {
    // The matrix h serves the vertex match, while the edge match further down uses the stored
    // transformation, so the two must describe the same map.
    const AdjList& srcEdgeVtx = srcAdj_(1, 0);
    const AdjList& dstEdgeVtx = dstAdj_(1, 0);
    if (!vertexMapGiven) {
        auto vertices = [](const AdjList& list, const qnvec::Vector<int>& edges) {
            // The set removes vertices shared by neighbouring edges and gives them in ascending
            // order, which also settles which source vertex wins a tie.
            std::set<int> out;
            for (int e : edges) {
                TAVREL_ASSERT(e >= 0 && static_cast<std::size_t>(e) < list.size());
                for (const AdjItem& item : list[static_cast<std::size_t>(e)]) out.insert(item.first);
            }
            return qnvec::Vector<int>(out.begin(), out.end());
        };
        const qnvec::Vector<int> srcV = vertices(srcEdgeVtx, srcEdges), dstV = vertices(dstEdgeVtx, dstEdges);
        const double tol = getPointTol(srcEdges, dstEdges);
        checkTransformation(h, srcV, dstV, tol);
    }
    // No edges are passed as required, because the pair count below already shows whether the
    // source edges are used up.
    deduceEdgeMap(srcEdges, dstEdges, {}, srcEdgeVtx, dstEdgeVtx, srcAdj_(0, 1));
    std::size_t pairs = 0;
    for (int e : dstEdges) {
        if (e < 0 || static_cast<std::size_t>(e) >= edgMap_.size() || edgMap_[static_cast<std::size_t>(e)].empty())
            QN_THROW("Failed_to_deduce_edge_mapping");
        // An entry holds two numbers per source edge, the edge and its direction. Since
        // deduceEdgeMap uses a source edge at most once, a total equal to the number of distinct
        // source edges means that none is left over.
        pairs += edgMap_[static_cast<std::size_t>(e)].size() / 2;
    }
    if (pairs != srcEdges.size()) QN_THROW("Failed_to_deduce_edge_mapping");
}

void CopyMapping::deduceEdgeMap(const qnvec::Vector<int>& srcEdges, const qnvec::Vector<int>& dstEdges,
                                const qnvec::Vector<int>& requiredSrcEdges, const AdjList& srcEdgeVtx,
                                const AdjList& dstEdgeVtx, const AdjList& srcVtxEdge) {
    // Returning here leaves edgMap_ as it was. When just one of the lists is empty the work goes
    // on, so that required source edges can still be reported as unused.
    if (sdim_ < 2 || (srcEdges.empty() && dstEdges.empty())) return;
    const std::size_t nDstEdg = static_cast<std::size_t>(std::max(dstMesh_->getNumEnt(1), 0));
    for (auto& entry : edgMap_) entry.clear();
    edgMap_.resize(nDstEdg);
    // The scale comes from the vertex map, which must therefore be filled for this very
    // transformation beforehand. Infinity means that two usable vertices were missing.
    const double scale = getScaleFromVtxMap();
    if (std::isinf(scale)) QN_THROW("Failed_to_deduce_edge_mapping");

    const std::size_t nSrcEdg = srcEdgeVtx.size();
    // The first set holds the source edges that may be used, the second those already placed in a
    // chain. The second spans all destination edges, so no source edge can serve twice.
    qnvec::TvBoolVector given(nSrcEdg), used(nSrcEdg);
    for (int s : srcEdges) {
        TAVREL_ASSERT(s >= 0 && static_cast<std::size_t>(s) < nSrcEdg);
        given.set(static_cast<std::size_t>(s));
    }
    // This is 120 times the product that initMapping stores as resTol_.
    const double maxDist = dstMesh_->getGScale(GeomMesh::BOX0) * dstMesh_->getResTol() * 120.0;
    const std::size_t nSrcVtx = srcVtxEdge.size();

    for (int e : dstEdges) {
        TAVREL_ASSERT(e >= 0 && static_cast<std::size_t>(e) < nDstEdg && static_cast<std::size_t>(e) < dstEdgeVtx.size());
        int startV, endV;
        if (!getEdgeEnds(dstEdgeVtx[static_cast<std::size_t>(e)], startV, endV))
            QN_THROW("Failed_to_deduce_edge_mapping", "Edge", e + 1);
        // The walk runs from the source vertex matched to the start of the edge to the one matched
        // to its end, collecting source edges on the way.
        int cur = vtxMap_[static_cast<std::size_t>(startV)];
        const int last = vtxMap_[static_cast<std::size_t>(endV)];
        if (cur == -1 || last == -1) QN_THROW("Failed_to_deduce_edge_mapping", "Edge", e + 1);
        qnvec::Vector<int> chain;
        // The offset is the length of the destination edge already covered. With scale 2 and
        // source edges of length 1 and 1.5 it goes from 0 to 2 to 5.
        double offset = 0.0;
        // If both ends map to the same source vertex, the loop does not run and the chain stays
        // empty, which checkEdgeTransformation rejects.
        while (cur != last) {
            if (cur < 0 || static_cast<std::size_t>(cur) >= nSrcVtx || srcVtxEdge[static_cast<std::size_t>(cur)].size() == 0)
                QN_THROW("Failed_to_deduce_edge_mapping", "Edge", e + 1);
            int best = -1, bestSide = 0, bestFar = -1;
            double bestDist = qnGetInf();
            // The chain stores pairs, so the last edge is the second number from the end.
            const int previous = chain.empty() ? -1 : chain[chain.size() - 2];
            for (const AdjItem& item : srcVtxEdge[static_cast<std::size_t>(cur)]) {
                const int s = item.first;
                if (s == previous) continue;
                if (s < 0 || static_cast<std::size_t>(s) >= nSrcEdg) continue;
                if (!given(static_cast<std::size_t>(s)) || used(static_cast<std::size_t>(s))) continue;
                int s0, s1;
                getEdgeEnds(srcEdgeVtx[static_cast<std::size_t>(s)], s0, s1);
                const int far = s0 == cur ? s1 : s0;
                const double d = edgeMatchDistance(s, e, far, offset, item.second, scale);
                if (d < bestDist) {
                    best = s;
                    bestDist = d;
                    // A code of -1 at the current vertex means that the source edge ends there, so
                    // it is run through backwards. A chain {4, 1, 6, -1} takes edge 4 forwards and
                    // then edge 6 backwards.
                    bestSide = item.second == -1 ? -1 : 1;
                    bestFar = far;
                }
            }
            // The nearest edge is not enough by itself: it must also lie within maxDist, or the
            // whole deduction fails.
            if (best == -1 || bestDist > maxDist) QN_THROW("Failed_to_deduce_edge_mapping", "Edge", e + 1);
            chain.push_back(best);
            chain.push_back(bestSide);
            used.set(static_cast<std::size_t>(best));
            offset += checkedPolygon(*srcMesh_, best)->getTotArcLen() * scale;
            cur = bestFar;
        }
        edgMap_[static_cast<std::size_t>(e)] = std::move(chain);
    }
    // Source edges that are not required may stay unused, which lets interior edges of the source
    // have no counterpart in the destination.
    for (int r : requiredSrcEdges)
        if (r < 0 || static_cast<std::size_t>(r) >= nSrcEdg || !used(static_cast<std::size_t>(r)))
            QN_THROW("Failed_to_deduce_edge_mapping", "Edge", r + 1);
}

double CopyMapping::edgeMatchDistance(int srcEdge, int dstEdge, int srcFarVertex, double offset, int sideAtStart,
                                      double scale) const {
    TAVREL_ASSERT(hasTransformation() && sdim_ <= 3);
    const EdgePolygon& sp = *checkedPolygon(*srcMesh_, srcEdge);
    const EdgePolygon& dp = *checkedPolygon(*dstMesh_, dstEdge);
    const double ls = sp.getTotArcLen(), ld = dp.getTotArcLen();
    auto transform = [&](const double* p, double* q) {
        // Coordinates beyond sdim_ stay zero, so the distance can be taken over three components
        // in 2D as well.
        for (int i = 0; i < 3; ++i) q[i] = 0.0;
        for (int i = 0; i < sdim_; ++i) {
            q[i] = translVect_[i];
            for (int j = 0; j < sdim_; ++j) q[i] += transfMatr_[i][j] * p[j];
        }
    };
    auto dist2 = [](const double* a, const qnvec::DVec3& b) {
        return (a[0] - b.x) * (a[0] - b.x) + (a[1] - b.y) * (a[1] - b.y) + (a[2] - b.z) * (a[2] - b.z);
    };
    // The first probe lies at about a third of the edge, measured from the vertex where the walk
    // enters. For length 3.14 that is arc length 1, or 2.14 when the edge is entered at its end.
    double a = ls / 3.14;
    if (sideAtStart == -1) a = ls - a;
    qnvec::DVec3 p;
    sp.edgeChainEval(1, &a, 0, &p, nullptr, nullptr, nullptr);
    const double pp[3] = {p.x, p.y, p.z};
    double q[3];
    transform(pp, q);
    // The same fraction is scaled and shifted by the length already covered. Rounding can carry
    // the sum past the end of the destination edge, hence the cap at ld.
    const double b = std::min(ls * scale / 3.14 + offset, ld);
    qnvec::DVec3 r;
    dp.edgeChainEval(1, &b, 0, &r, nullptr, nullptr, nullptr);
    const double d1 = dist2(q, r);

    // The second probe is the far vertex of the source edge, compared with the point where the
    // scaled edge should stop on the destination edge.
    TAVREL_ASSERT(srcFarVertex >= 0 && static_cast<std::uint64_t>(srcFarVertex) < srcVtxCoords_.extent(1));
    double far[3] = {0, 0, 0};
    for (int i = 0; i < sdim_; ++i) far[i] = srcVtxCoords_(i, srcFarVertex);
    double q2[3];
    transform(far, q2);
    const double c = std::min(ls * scale + offset, ld);
    qnvec::DVec3 r2;
    dp.edgeChainEval(1, &c, 0, &r2, nullptr, nullptr, nullptr);
    const double d2 = dist2(q2, r2);
    // The larger distance counts, so an edge that merely ends in the right place but runs
    // elsewhere is told apart.
    return std::sqrt(std::max(d1, d2));
}

double CopyMapping::getScaleFromVtxMap() const {
    int a = -1, b = -1;
    // The first two mapped destination vertices are enough, because a similarity has the same
    // scale for any pair. The loop stops as soon as b is set.
    for (std::size_t v = 0; v < vtxMap_.size() && b < 0; ++v) {
        if (vtxMap_[v] == -1) continue;
        if (a < 0) a = static_cast<int>(v);
        else b = static_cast<int>(v);
    }
    if (b < 0) return qnGetInf();
    double dd = 0.0, ds = 0.0;
    const int sa = vtxMap_[static_cast<std::size_t>(a)], sb = vtxMap_[static_cast<std::size_t>(b)];
    for (int i = 0; i < sdim_; ++i) {
        const double t = dstVtxCoords_(i, a) - dstVtxCoords_(i, b);
        const double u = srcVtxCoords_(i, sa) - srcVtxCoords_(i, sb);
        dd += t * t;
        ds += u * u;
    }
    // Destination length over source length: points 6 apart that come from points 3 apart give
    // scale 2.
    return std::sqrt(dd) / std::sqrt(ds);
}

int CopyMapping::getOrientationCode() const {
    const int n = static_cast<int>(transfMatr_.size());
    if (n == 0) return 0;
    double sum = 0.0;
    for (const auto& row : transfMatr_)
        for (double m : row) sum += std::fabs(m);
    // Entries up to a millionth of the sum of all magnitudes count as zero, so rounding noise in a
    // rotation does not change the code.
    const double eps = sum / 1000000.0;
    int code = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < static_cast<int>(transfMatr_[i].size()); ++j) {
            const double m = transfMatr_[i][j];
            if (!(std::fabs(m) > eps)) continue;
            const int s = m > 0 ? 1 : -1;
            if ((i == 0 && j == 1) || (i == 1 && j == 2) || (i == 2 && j == 0)) code -= s;
            else code += 2 * s;
            // Diagonal entries get an extra weight that falls with the row. The 2D identity gives
            // (2 + 2) + (2 + 1) = 7, a quarter turn with -1 at (0, 1) and 1 at (1, 0) gives 1 + 2
            // = 3, so the identity sorts first.
            if (i == j) code += (n - i) * s;
        }
    return code;
}

void CopyMapping::sortCandidates() {
    if (candInfo_.empty()) return;
    double maxScale = 0.0, maxTrace = 0.0;
    for (std::size_t i = 0; i < candInfo_.size(); ++i) {
        // The matrices and translations live in separate arrays, and this index lets them follow
        // once the records are sorted.
        candInfo_[i].origIndex = static_cast<int>(i);
        maxScale = std::max(maxScale, std::fabs(candInfo_[i].scale));
        maxTrace = std::max(maxTrace, std::fabs(candInfo_[i].trace));
    }
    const double traceTol = maxTrace / 10000.0;
    const double scaleTol = std::min(maxScale / 100.0, dstMesh_->getResTol());
    // Values closer than the tolerance are replaced by the first one seen, so that rounding does
    // not decide the order. With a largest trace of 2 the tolerance is 0.0002, and 1.99995 becomes
    // 2. The comparison can then use exact equality and stays a valid ordering.
    auto snap = [](std::vector<double>& seen, double& value, double tol) {
        for (double s : seen)
            if (std::fabs(value - s) < tol) {
                value = s;
                return;
            }
        seen.push_back(value);
    };
    std::vector<double> traces, scales;
    for (CandidateInfo& c : candInfo_) {
        snap(traces, c.trace, traceTol);
        snap(scales, c.scale, scaleTol);
    }
    // The smallest scale comes first. Ties go to the higher handedness, then to the larger trace,
    // and last to the larger orientation code.
    std::sort(candInfo_.begin(), candInfo_.end(), [](const CandidateInfo& a, const CandidateInfo& b) {
        if (a.scale != b.scale) return a.scale < b.scale;
        if (a.handedness != b.handedness) return a.handedness > b.handedness;
        if (a.trace != b.trace) return a.trace > b.trace;
        return a.orientationCode > b.orientationCode;
    });
    qnvec::Vector<Matrix> matr(candInfo_.size());
    qnvec::Vector<qnvec::Vector<double>> transl(candInfo_.size());
    for (std::size_t i = 0; i < candInfo_.size(); ++i) {
        const auto k = static_cast<std::size_t>(candInfo_[i].origIndex);
        // Every origIndex occurs once, so no matrix is moved from twice.
        matr[i] = std::move(candTransfMatr_[k]);
        transl[i] = std::move(candTranslVect_[k]);
    }
    candTransfMatr_ = std::move(matr);
    candTranslVect_ = std::move(transl);
}

// --- Entity collections ---

void CopyMapping::collectAdjacent(const CopyAdjTable& adj, const qnvec::Vector<int>& entities, int dim,
                                  qnvec::Vector<int>& out, int toDim) {
    // With unsuitable dimensions the method returns without touching out, so earlier contents
    // remain.
    if (!(dim > 0 && dim < adj.size() && toDim >= 0 && toDim < adj.size())) return;
    out.clear();
    // Rows of the highest dimension are shifted by one: in 2D, domain 4 is in row 5 while edge 4
    // is in row 4.
    const int off = dim == adj.size() - 1 ? 1 : 0;
    const AdjList& list = adj(dim, toDim);
    std::set<int> found;
    for (int e : entities) {
        const auto row = static_cast<std::size_t>(e + off);
        TAVREL_ASSERT(e >= 0 && row < list.size());
        for (const AdjItem& item : list[row]) found.insert(item.first);
    }
    out.assign(found.begin(), found.end());
}

void CopyMapping::collectEntityGroups(const CopyAdjTable& adj, const qnvec::Vector<int>& entities, int dim,
                                      qnvec::Vector<EntityGroup>& groups, qnvec::Vector<EntityEdges>& boundaries) {
    if (!(dim > 0 && dim < adj.size())) return;
    groups.clear();
    boundaries.clear();
    const int off = dim == adj.size() - 1 ? 1 : 0;
    const AdjList& toVtx = adj(dim, 0);
    const AdjList& toEdg = adj(dim, 1);
    for (int i : entities) {
        const auto row = static_cast<std::size_t>(i + off);
        TAVREL_ASSERT(i >= 0 && row < toVtx.size());
        EntityGroup g;
        EntityEdges b;
        g.entity = b.entity = i;
        for (const AdjItem& item : toVtx[row]) g.vertices.push_back(item.first);
        // An edge is its own edge list and its own required edge, so no adjacency is needed.
        if (dim == 1) {
            g.edges = {i};
            b.edges = {i};
        } else {
            TAVREL_ASSERT(row < toEdg.size());
            for (const AdjItem& item : toEdg[row]) {
                g.edges.push_back(item.first);
                // Edges with code 2 belong to the face but not to its boundary, so they are left
                // out of the required ones. For dimension 3 this list stays empty.
                if (dim == 2 && item.second != 2) b.edges.push_back(item.first);
            }
        }
        groups.push_back(std::move(g));
        // Both arrays grow in step, so an index taken from one names the same entity in the other.
        boundaries.push_back(std::move(b));
    }
}

double CopyMapping::getBoundaryLength(const GeomMesh& mesh, const CopyAdjTable& adj,
                                      const qnvec::Vector<int>& faces) const {
    if (sdim_ != 3) QN_THROW("Not_implemnted");
    const AdjList& facEdg = adj(2, 1);
    const AdjList& edgFac = adj(1, 2);
    const std::set<int> listed(faces.begin(), faces.end());
    std::set<int> marked, embedded;
    for (int f : faces) {
        TAVREL_ASSERT(f >= 0 && static_cast<std::size_t>(f) < facEdg.size());
        for (const AdjItem& item : facEdg[static_cast<std::size_t>(f)]) {
            marked.insert(item.first);
            // One face that has the edge embedded is enough to exclude it from the length,
            // whatever the other listed faces say.
            if (item.second == 2) embedded.insert(item.first);
        }
    }
    double sum = 0.0;
    for (int e : marked) {
        if (embedded.count(e)) continue;
        TAVREL_ASSERT(e >= 0 && static_cast<std::size_t>(e) < edgFac.size());
        int count = 0;
        for (const AdjItem& item : edgFac[static_cast<std::size_t>(e)])
            if (listed.count(item.first)) ++count;
        // An edge counts when exactly one listed face touches it. Two unit squares side by side
        // have seven edges; the shared one is counted twice and dropped, which leaves the
        // perimeter 6.
        if (count == 1) sum += checkedPolygon(mesh, e)->getTotArcLen();
    }
    return sum;
}

double CopyMapping::getBoundaryLengthRatio(const CopyAdjTable& srcAdjacency, const CopyAdjTable& dstAdjacency,
                                           const qnvec::Vector<int>& srcFaces,
                                           const qnvec::Vector<int>& dstFaces) const {
    // Destination over source, the same direction as the scale from getScaleFromVtxMap.
    return getBoundaryLength(*dstMesh_, dstAdjacency, dstFaces) / getBoundaryLength(*srcMesh_, srcAdjacency, srcFaces);
}

void CopyMapping::setTgtMapSrcProp(qnbase::Prop& out) const { out.setVectorInt("tgtmapsrc", tgtMapSrc_); }

}  // namespace qngeom
