// qngeom::CopyMapping2: edge chains, user maps, two-point similarities and the candidate search.
#include "copymapping2.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>

#include "dom2adj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geommesh.h"
#include "qnnan.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

// Finds the plane similarity that carries source edges or domains onto destination ones. For
// edges, a preset edge pair orients the source chain, the chain's two ends are mapped, and the
// transformation follows from them. For domains, pairs of source vertices are fitted to one pair
// of destination points, the fits are scored by how many vertices they match, and the best are
// sorted and checked in turn against vertices and edges. The stored transformation serves as
// working space and is overwritten for each candidate. Adjacency must be set before either route,
// and user maps before the domain search.
inline double dist2(const double* a, const double* b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
}

// Comparing x and then the vertex number after the key leaves no ties between different vertices,
// so the sorted order, and with it the record found first in scoring, does not depend on the input
// order.
inline bool keyLess(const CopyMapping2::VertexKey& a, const CopyMapping2::VertexKey& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.x != b.x) return a.x < b.x;
    return a.vertex < b.vertex;
}

// The entries of rows ascending with a positive count.
qnvec::Vector<int> positive(const std::vector<int>& count) {
    qnvec::Vector<int> out;
    for (std::size_t i = 0; i < count.size(); ++i)
        if (count[i] > 0) out.push_back(static_cast<int>(i));
    return out;
}

}  // namespace

CopyMapping2::CopyMapping2(const GeomMesh& src, const GeomMesh& dst, bool sameMeshWanted,
                           const qnvec::Vector<int>& srcEnt, const qnvec::Vector<int>& dstEnt,
                           const EdgeMap& edgMapInit)
    : CopyMapping(src, dst, sameMeshWanted, srcEnt, dstEnt, edgMapInit),
      srcEdgeMidpoint_(std::max(sdim_, 0)),
      dstEdgeMidpoint_(std::max(sdim_, 0)) {
    // The base class is constructed first, so sdim_ is known when the midpoints are sized. They
    // stay zero until setEdgeMapFromProp fills them, which hasEdgeMidpoints_ records.
    srcEdgeMidpoint_.fill(0.0);
    dstEdgeMidpoint_.fill(0.0);
}

CopyMapping2::~CopyMapping2() = default;

bool CopyMapping2::isSourceEntity(int edge) const {
    return std::find(srcEntities_.begin(), srcEntities_.end(), edge) != srcEntities_.end();
}

// --- Adjacency and input checks ---

void CopyMapping2::setAdjacency(const std::shared_ptr<Dom2Adj>& srcAdjacency,
                                const std::shared_ptr<Dom2Adj>& dstAdjacency) {
    // The first call wins: while the flag is set, further adjacencies are ignored and the tables
    // keep the lists they have.
    if (adjacencySet_) return;
    srcAdj_.assign(srcAdjacency);
    dstAdj_.assign(dstAdjacency);
    adjacencySet_ = true;
}

void CopyMapping2::checkInput(const std::shared_ptr<Dom2Adj>& srcAdjacency) {
    if (dstEntities_.size() != 1) QN_THROW("Failed_to_copy_mesh", "Only one destination edge can be specified ");
    if (srcEntities_.empty()) QN_THROW("Failed_to_copy_mesh", "The source edge must be specified ");
    // At most one destination edge may carry a preset chain, because initPointMap works with a
    // single start.
    int nonEmpty = 0;
    for (const auto& entry : edgMap_)
        if (!entry.empty()) ++nonEmpty;
    if (nonEmpty > 1) QN_THROW("Failed_to_copy_mesh", "Several specified edge pairs is not supported");
    TAVREL_ASSERT(adjacencySet_);
    const AdjList& edgVtx = srcAdj_(1, 0);
    std::map<int, int> count;
    for (int e : srcEntities_) {
        TAVREL_ASSERT(e >= 0 && static_cast<std::size_t>(e) < edgVtx.size());
        int s, t;
        if (!getEdgeEnds(edgVtx[static_cast<std::size_t>(e)], s, t)) continue;
        // A vertex may be the end of at most two source edges, so the chain cannot branch. A
        // closed edge counts its vertex twice and uses up both places.
        for (int v : {s, t})
            if (++count[v] > 2) QN_THROW("Failed_to_copy_mesh", "Incorrect topology of source domain");
    }
    TAVREL_ASSERT(srcAdjacency != nullptr);
    const std::set<int> edges(srcEntities_.begin(), srcEntities_.end());
    std::map<int, int> comp;
    // Together with the limit of two edges per vertex, a single component leaves just a simple
    // chain or a loop. The loop is turned away later, in initPointMap.
    if (srcAdjacency->getAdjConComp(1, edges, comp, std::vector<int>{1}) > 1)
        QN_THROW("Failed_to_copy_mesh", "The source domains must be connected.");
}

// --- User maps ---

void CopyMapping2::checkUserMapRanges() const {
    TAVREL_ASSERT(adjacencySet_);
    // The entities are checked as domains here, since the user maps look them up in the domain
    // adjacency. Doing this first lets the lookups after it index with entity + 1.
    if (dstEntities_.empty() || dstEntities_[0] < 0 || dstEntities_[0] >= dstMesh_->getNumEnt(2))
        QN_THROW("Internal_geometry_error");
    for (int s : srcEntities_)
        if (s < 0 || s >= srcMesh_->getNumEnt(sdim_)) QN_THROW("Internal_geometry_error");
}

void CopyMapping2::setEdgeMapFromProp(int srcEdge, int dstEdge, const std::string& direction) {
    checkUserMapRanges();
    // Domain rows are shifted by one, so domain d is read from row d + 1.
    const AdjSet& dstDom = dstAdj_(2, 1)[static_cast<std::size_t>(dstEntities_[0] + 1)];
    const bool inDst = std::any_of(dstDom.begin(), dstDom.end(), [&](const AdjItem& i) { return i.first == dstEdge; });
    if (!inDst) QN_THROW("Failed_to_copy_mesh", "Destination edge does not belong to destination domain (edge map prop)");
    bool inSrc = false;
    // One source domain that contains the edge is enough, as the source may consist of several
    // domains.
    for (int d : srcEntities_) {
        const AdjSet& dom = srcAdj_(2, 1)[static_cast<std::size_t>(d + 1)];
        if (std::any_of(dom.begin(), dom.end(), [&](const AdjItem& i) { return i.first == srcEdge; })) {
            inSrc = true;
            break;
        }
    }
    if (!inSrc) QN_THROW("Failed_to_copy_mesh", "Source edge does not belong to source domain (edg map prop)");
    int s0, s1, d0, d1;
    const bool srcEnds = getEdgeEnds(srcAdj_(1, 0)[static_cast<std::size_t>(srcEdge)], s0, s1);
    const bool dstEnds = getEdgeEnds(dstAdj_(1, 0)[static_cast<std::size_t>(dstEdge)], d0, d1);
    // An edge without vertices fixes no point.
    if (!srcEnds || !dstEnds) QN_THROW("Failed_to_copy_mesh", "The edges of an edge map must have end vertices.");
    // A new map replaces the point pairs of an earlier one instead of adding to them.
    pointPairs_.clear();
    if (direction == "opposite") {
        pointPairs_.emplace_back(s0, d1);
        pointPairs_.emplace_back(s1, d0);
    } else {
        // Any direction other than "opposite" pairs start with start and end with end, and this
        // includes "auto".
        pointPairs_.emplace_back(s0, d0);
        pointPairs_.emplace_back(s1, d1);
    }
    // For "auto" the reversed pairing is added behind the direct one, giving (s0, d0), (s1, d1),
    // (s1, d0), (s0, d1). generateCandidates reads the source vertices at even and odd places, so
    // it gets {s0, s1} and {s1, s0} and tries both directions against d0 and d1.
    if (direction == "auto") {
        pointPairs_.emplace_back(s1, d0);
        pointPairs_.emplace_back(s0, d1);
        userEdgePair_.assign(1, {srcEdge, dstEdge});
        hasEdgePair_ = true;
    }
    // The midpoint is taken at half the arc length, so it fits under a similarity whatever
    // parametrization the two edges have.
    auto midpoint = [&](const GeomMesh& mesh, int edge, Array<double, 1>& out) {
        const EdgePolygon& p = *checkedPolygon(mesh, edge);
        const double s = 0.5 * p.getTotArcLen();
        qnvec::DVec3 q;
        p.edgeChainEval(1, &s, 0, &q, nullptr, nullptr, nullptr);
        const double c[3] = {q.x, q.y, q.z};
        for (int i = 0; i < sdim_ && i < 3; ++i) out(i) = c[i];
    };
    midpoint(*srcMesh_, srcEdge, srcEdgeMidpoint_);
    midpoint(*dstMesh_, dstEdge, dstEdgeMidpoint_);
    // The midpoints let the search reject a fit that places the ends of the edge correctly but
    // bends it to the wrong side. They also allow a destination with fewer than two vertices in
    // deduceMapping.
    hasPointPairs_ = hasEdgeMidpoints_ = true;
}

void CopyMapping2::setVertexMapFromProp(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices) {
    checkUserMapRanges();
    auto domainVertices = [](const CopyAdjTable& adj, const qnvec::Vector<int>& domains) {
        // Vertices are reached through the edges of the domains, so a vertex that lies on none of
        // these edges is not accepted in a map.
        std::set<int> out;
        const AdjList& domEdg = adj(2, 1);
        const AdjList& edgVtx = adj(1, 0);
        for (int d : domains)
            for (const AdjItem& e : domEdg[static_cast<std::size_t>(d + 1)])
                for (const AdjItem& v : edgVtx[static_cast<std::size_t>(e.first)]) out.insert(v.first);
        return out;
    };
    const std::set<int> dstSet = domainVertices(dstAdj_, qnvec::Vector<int>{dstEntities_[0]});
    for (int v : dstVertices)
        if (!dstSet.count(v))
            QN_THROW("Failed_to_copy_mesh", "Destination vertex does not belong to destination domain (edg map prop)");
    const std::set<int> srcSet = domainVertices(srcAdj_, srcEntities_);
    for (int v : srcVertices)
        if (!srcSet.count(v))
            QN_THROW("Failed_to_copy_mesh", "Source vertex does not belong to source domain (edg map prop)");
    if (srcVertices.size() != dstVertices.size())
        QN_THROW("Failed_to_copy_mesh", "Source and destination vertex mapping failed.");
    pointPairs_.clear();
    // Pairs are formed by position, which is why the two lists must have equal length.
    for (std::size_t i = 0; i < srcVertices.size(); ++i) pointPairs_.emplace_back(srcVertices[i], dstVertices[i]);
    hasPointPairs_ = true;
}

// --- The edge case ---

void CopyMapping2::initPointMap(int direction) {
    TAVREL_ASSERT(adjacencySet_);
    const AdjList& srcEdgVtx = srcAdj_(1, 0);
    const AdjList& dstEdgVtx = dstAdj_(1, 0);
    const AdjList& srcVtxEdg = srcAdj_(0, 1);
    int dstStart = -1, dstEnd = -1, dstEdge = -1;
    int c = INT_MAX, d = -1;
    bool dstEnds = false;
    // Looks for the preset entry and takes its source edge with the lowest number as the place
    // from which the chain is explored.
    for (std::size_t e = 0; e < edgMap_.size(); ++e) {
        const auto& entry = edgMap_[e];
        if (entry.empty()) continue;
        TAVREL_ASSERT(e < dstEdgVtx.size());
        dstEnds = getEdgeEnds(dstEdgVtx[e], dstStart, dstEnd);
        dstEdge = static_cast<int>(e);
        // An entry too short to hold a pair still names the destination edge but leaves c unset,
        // and the test after the loop then throws.
        if (entry.size() < 2) continue;
        int l = 0, smallest = INT_MAX;
        for (std::size_t k = 0; k + 1 < entry.size(); k += 2) {
            c = std::min(c, entry[k]);
            if (entry[k] < smallest) {
                smallest = entry[k];
                l = entry[k + 1];
            }
        }
        TAVREL_ASSERT(c >= 0 && static_cast<std::size_t>(c) < srcEdgVtx.size());
        int cs, ce;
        getEdgeEnds(srcEdgVtx[static_cast<std::size_t>(c)], cs, ce);
        // The vertex d is where the chain enters edge c: its start when the edge runs forwards,
        // its end when it runs backwards. From there the walk goes away from c, towards the
        // beginning of the chain.
        if (l == 1 || direction == 1) d = cs;
        else if (l == -1 || direction == -1) d = ce;
        else d = cs;  // code 0 under direction 0 runs as direction 1
    }
    // A destination edge without vertices, or a chain without a start, has no point to map.
    if (dstEdge < 0 || !dstEnds || c == INT_MAX || d < 0) QN_THROW("Failed_to_deduce_transformation");

    auto nextEdge = [&](int vertex, int current) {
        TAVREL_ASSERT(vertex >= 0 && static_cast<std::size_t>(vertex) < srcVtxEdg.size());
        // The input check allows two source edges at most per vertex, so the first one that
        // differs from the current edge is the only way on. The result -1 marks a free end of the
        // chain.
        for (const AdjItem& item : srcVtxEdg[static_cast<std::size_t>(vertex)])
            if (item.first != current && isSourceEntity(item.first)) return item.first;
        return -1;
    };
    auto otherEnd = [&](int edge, int vertex) {
        int s, t;
        getEdgeEnds(srcEdgVtx[static_cast<std::size_t>(edge)], s, t);
        return s == vertex ? t : s;
    };

    // Walks back to the free end. With source edges 3 (vertices 10 to 11) and 5 (11 to 12) and the
    // preset {5, 1}, it starts at vertex 11, steps over edge 3 and stops at vertex 10.
    int e = d, cur = c;
    std::size_t steps = 0;
    for (int s = nextEdge(e, cur); s >= 0; s = nextEdge(e, cur)) {
        const int f = otherEnd(s, e);
        // Coming back to the starting vertex means that the source edges form a loop, which has no
        // free end to map to the start of the destination edge.
        if (f == d) QN_THROW("Failed_to_deduce_transformation", "Periodic source edges are not supported.");
        // The checked input is one simple chain, so the walk ends within the source edges.
        TAVREL_ASSERT(++steps <= srcEntities_.size());
        cur = s;
        e = f;
    }
    // The free end found by the walk belongs to the start of the destination edge. The other end
    // is known only after the chain has been run through forwards.
    vtxMap_[static_cast<std::size_t>(dstStart)] = e;

    const std::size_t nDstEdg = static_cast<std::size_t>(std::max(dstMesh_->getNumEnt(1), 0));
    // The preset has been used up and makes room for the full chain, so c, cur and d must be taken
    // from it before this point.
    for (auto& entry : edgMap_) entry.clear();
    edgMap_.resize(nDstEdg);
    TAVREL_ASSERT(static_cast<std::size_t>(dstEdge) < nDstEdg);
    auto& chain = edgMap_[static_cast<std::size_t>(dstEdge)];
    int f = e;
    // Runs through the chain from the free end and writes one pair per source edge. In the example
    // the entry becomes {3, 1, 5, 1}.
    for (std::size_t k = 0; k < srcEntities_.size(); ++k) {
        int s, t;
        getEdgeEnds(srcEdgVtx[static_cast<std::size_t>(cur)], s, t);
        chain.push_back(cur);
        // The direction is 1 when the edge is entered at its start vertex and -1 when it is
        // entered at its end.
        chain.push_back(f == s ? 1 : -1);
        e = otherEnd(cur, f);
        // No next edge is found at the last one; cur then keeps its value, and the loop ends
        // through its count.
        const int next = nextEdge(e, cur);
        if (next >= 0) cur = next;
        f = e;
    }
    // After the loop e is the far end of the last edge, vertex 12 in the example.
    vtxMap_[static_cast<std::size_t>(dstEnd)] = e;
}

int CopyMapping2::computeTransformation(const double* srcPoints, const double* dstPoints, int) {
    // Points are packed with three numbers each, so the second one starts at index 3. The third
    // coordinate is not used.
    const double sx = srcPoints[3] - srcPoints[0], sy = srcPoints[4] - srcPoints[1];
    const double dx = dstPoints[3] - dstPoints[0], dy = dstPoints[4] - dstPoints[1];
    const double s2 = sx * sx + sy * sy;
    // Two coinciding source points fix no rotation or scale. A return of 0 here or below leaves
    // the stored transformation unchanged.
    if (!(s2 > 0.0)) return 0;
    // Solves for a rotation with uniform scale from the two difference vectors. Source (0, 0), (1,
    // 0) and destination (1, 1), (1, 3) give the rows (0, -2) and (2, 0) and the translation (1,
    // 1), so (1, 0) goes to (1, 3). Mirrored fits do not come from here.
    const double m00 = (dx * sx + dy * sy) / s2, m01 = (dx * sy - dy * sx) / s2;
    const double m10 = -m01, m11 = m00;
    const double t0 = dstPoints[0] - (m00 * srcPoints[0] + m01 * srcPoints[1]);
    const double t1 = dstPoints[1] - (m10 * srcPoints[0] + m11 * srcPoints[1]);
    if (!std::isfinite(m00) || !std::isfinite(m01) || !std::isfinite(t0) || !std::isfinite(t1)) return 0;
    transfMatr_.resize(2);
    transfMatr_[0].resize(2);
    transfMatr_[1].resize(2);
    transfMatr_[0][0] = m00;
    transfMatr_[0][1] = m01;
    transfMatr_[1][0] = m10;
    transfMatr_[1][1] = m11;
    translVect_.resize(2);
    translVect_[0] = t0;
    translVect_[1] = t1;
    return 1;
}

int CopyMapping2::deduceTransformation() {
    double src[6] = {0, 0, 0, 0, 0, 0}, dst[6] = {0, 0, 0, 0, 0, 0};
    int found = 0;
    // The first two mapped vertices in ascending destination order are used, so the vertex map
    // must be filled beforehand, as initPointMap does with the two ends.
    for (std::size_t v = 0; v < vtxMap_.size() && found < 2; ++v) {
        const int s = vtxMap_[v];
        if (s == -1) continue;
        TAVREL_ASSERT(s >= 0 && static_cast<std::uint64_t>(s) < srcVtxCoords_.extent(1));
        for (int i = 0; i < 2; ++i) {
            src[3 * found + i] = srcVtxCoords_(i, s);
            dst[3 * found + i] = dstVtxCoords_(i, v);
        }
        ++found;
    }
    if (found < 2) return 0;
    return computeTransformation(src, dst, 0) != 0 ? 1 : 0;
}

// Tests the matrix and vector passed in rather than the stored ones. A fit through two vertices
// says nothing about the shape between them, so a point inside a source edge must also land on the
// destination edge.
bool CopyMapping2::checkEdgeMapping(const Matrix& m, const qnvec::Vector<double>& t) const {
    if (m.size() != 2 || m[0].size() != 2 || m[1].size() != 2 || t.size() != 2 || dstEntities_.empty()) return false;
    const qnvec::Vector<int>* entry = nullptr;
    // The last entry that is not empty is used; after initPointMap there is just one.
    for (const auto& e : edgMap_)
        if (!e.empty()) entry = &e;
    if (!entry || entry->size() < 2) return false;
    const std::size_t pairs = entry->size() / 2;
    // Takes the source edge of the middle pair: with three pairs this is index 2, the second edge
    // of the chain, and with one pair index 0.
    const int edge = (*entry)[2 * (pairs / 2)];
    const EdgePolygon& sp = *checkedPolygon(*srcMesh_, edge);
    // The point lies well away from the middle and the ends of the edge, so the test does not
    // merely repeat a vertex.
    const double s = 0.83457 * sp.getTotArcLen();
    qnvec::DVec2 p;
    sp.edgeChainEval(1, &s, 0, &p, nullptr, nullptr, nullptr);
    const qnvec::DVec2 q(m[0][0] * p.x + m[0][1] * p.y + t[0], m[1][0] * p.x + m[1][1] * p.y + t[1]);
    const double tol = dstMesh_->getGScale(GeomMesh::BOX0) * dstMesh_->getResTol();
    double par = 0.0, dist = 0.0;
    checkedPolygon(*dstMesh_, dstEntities_[0])->edgeProject(1, &q, &par, &dist, tol);
    // The projection gives the distance from the destination edge, and up to ten times the scaled
    // tolerance is allowed.
    return dist <= 10.0 * tol;
}

// --- Domains ---

void CopyMapping2::deduceMapping(TnVnCopyData& data, bool collectAll) {
    if (dstEntities_.size() != 1) QN_THROW("Failed_to_copy_mesh", "Only one destination edge can be specified.");
    if (srcEntities_.empty()) QN_THROW("Failed_to_copy_mesh", "A source edge must be specified.");
    // The row lookups below use entity + 1 without a test of their own and depend on this check.
    checkUserMapRanges();

    const AdjList& srcDomEdg = srcAdj_(2, 1);
    const AdjList& dstDomEdg = dstAdj_(2, 1);
    const AdjList& srcEdgDom = srcAdj_(1, 2);
    const AdjList& dstEdgDom = dstAdj_(1, 2);
    // Counts how many listed domains touch each edge. An edge with count 2 on the source side lies
    // between two source domains.
    std::vector<int> srcCount(srcEdgDom.size(), 0), dstCount(dstEdgDom.size(), 0);
    for (int d : srcEntities_)
        for (const AdjItem& item : srcDomEdg[static_cast<std::size_t>(d + 1)]) ++srcCount[static_cast<std::size_t>(item.first)];
    for (const AdjItem& item : dstDomEdg[static_cast<std::size_t>(dstEntities_[0] + 1)])
        ++dstCount[static_cast<std::size_t>(item.first)];
    const qnvec::Vector<int> srcBndEdges = positive(srcCount), dstBndEdges = positive(dstCount);
    auto loopEdges = [](const std::vector<int>& count, const AdjList& edgDom) {
        std::set<int> out;
        // The outline consists of edges touched once by the listed domains and with more than one
        // domain entry in the mesh. An edge between two listed domains has count 2 and falls out.
        for (std::size_t e = 0; e < count.size(); ++e)
            if (count[e] == 1 && edgDom[e].size() > 1) out.insert(static_cast<int>(e));
        return out;
    };
    const std::set<int> srcLoop = loopEdges(srcCount, srcEdgDom), dstLoop = loopEdges(dstCount, dstEdgDom);
    std::map<int, int> comp;
    const int srcLoops = srcMesh_->getDomAdj()->getAdjConComp(1, srcLoop, comp, std::vector<int>{});
    comp.clear();
    const int dstLoops = dstMesh_->getDomAdj()->getAdjConComp(1, dstLoop, comp, std::vector<int>{});
    // A similarity keeps the number of separate outlines, so a domain with one hole cannot map
    // onto one without. This saves the whole search for such input.
    if (srcLoops != dstLoops)
        QN_THROW("Failed_to_copy_mesh", "Source and destination domains have different number of boundary loops.");
    // The outline edges of the source are the ones that must be used in the edge map. Edges
    // between source domains may stay without a counterpart.
    const qnvec::Vector<int> srcLoopEdges(srcLoop.begin(), srcLoop.end());

    const bool same = isSameMesh();
    qnvec::Vector<int> commonEdges, commonVertices;
    if (same)
        for (std::size_t e = 0; e < srcCount.size() && e < dstCount.size(); ++e)
            if (srcCount[e] > 0 && dstCount[e] > 0) commonEdges.push_back(static_cast<int>(e));
    const AdjList& srcDomVtx = srcAdj_(2, 0);
    const AdjList& dstDomVtx = dstAdj_(2, 0);
    std::vector<int> srcVCount(srcVtxCoords_.extent(1), 0), dstVCount(dstVtxCoords_.extent(1), 0);
    for (int d : srcEntities_)
        for (const AdjItem& item : srcDomVtx[static_cast<std::size_t>(d + 1)]) ++srcVCount[static_cast<std::size_t>(item.first)];
    for (const AdjItem& item : dstDomVtx[static_cast<std::size_t>(dstEntities_[0] + 1)])
        ++dstVCount[static_cast<std::size_t>(item.first)];
    const qnvec::Vector<int> srcVertices = positive(srcVCount), dstVertices = positive(dstVCount);
    if (same)
        for (std::size_t v = 0; v < srcVCount.size() && v < dstVCount.size(); ++v)
            if (srcVCount[v] > 0 && dstVCount[v] > 0) commonVertices.push_back(static_cast<int>(v));
    // Within one mesh the source may have more edges and vertices than the destination, but not
    // fewer.
    if (same && (srcBndEdges.size() < dstBndEdges.size() || srcVertices.size() < dstVertices.size()))
        QN_THROW("Failed_to_copy_mesh", "Source and destination domains are not compatible.");
    // Two points are needed to fix a similarity, so with fewer than two vertices the midpoint of a
    // mapped edge has to help.
    if (dstVertices.size() < 2 && !hasEdgeMidpoints_) {
        if (showMappingHint_) QN_THROW("Failed_to_copy_mesh", "You need to specify an edge mapping.");
        QN_THROW("Failed_to_copy_mesh", "Not enough information available to compute an entity mapping.");
    }

    const double tol = 10.0 * resTol_;
    // Becomes the squared ratio of the diameters, the lower bound for the squared scale. Extra
    // source vertices can only enlarge the source diameter, so the ratio cannot come out too high
    // for a true match.
    double diam2 = getSquaredDiameter(srcVtxCoords_, srcVertices);
    if (diam2 > 0) diam2 = getSquaredDiameter(dstVtxCoords_, dstVertices) / diam2;
    // The shortest edges give the upper bound in the same way, since extra source edges can only
    // lower the source minimum.
    double edge = getShortestEdgeLength(*srcMesh_, srcBndEdges);
    if (edge > 0) edge = getShortestEdgeLength(*dstMesh_, dstBndEdges) / edge;
    const double edge2 = edge * edge;
    // Contradicting bounds end the search early. Squared diameters 4 and 16 give the lower bound
    // 4; shortest edges 1 and 1.5 give the upper bound 2.25, so the input is refused, while
    // shortest edges 1 and 2 give 4 and pass.
    if (diam2 > edge2 + 0.01) QN_THROW("Failed_to_copy_mesh", "Source and destination domains are not compatible.");

    if (collectAll) {
        data.transfMatrs.clear();
        data.translVects.clear();
        data.vtxMaps.clear();
        data.edgMaps.clear();
    }
    generateCandidates(srcVertices, dstVertices, diam2, edge2, tol, !commonEdges.empty(), commonVertices);
    if (candTransfMatr_.empty()) QN_THROW("Failed_to_copy_mesh", "Source and destination domains are not compatible.");

    bool transformed = false, accepted = false;
    Array<double, 2> h;
    // Candidates come sorted, so without collectAll the first one that passes both checks is taken
    // and the loop ends.
    for (std::size_t i = 0; i < candTransfMatr_.size() && (collectAll || !accepted); ++i) {
        // The candidate has to be stored in the members first, since both the homogeneous matrix
        // and the edge match read it from there.
        transfMatr_ = candTransfMatr_[i];
        translVect_ = candTranslVect_[i];
        getHomMatrix(h);
        try {
            checkTransformation(h, srcVertices, dstVertices, tol);
            // Set between the two checks, so the errors below can tell a failed vertex match from
            // a failed edge match.
            transformed = true;
            deduceEdgeMap(srcBndEdges, dstBndEdges, srcLoopEdges, srcAdj_(1, 0), dstAdj_(1, 0), srcAdj_(0, 1));
            accepted = true;
            if (collectAll) {
                // The four lists grow together, so an index names one complete mapping in all of
                // them.
                data.transfMatrs.push_back(transfMatr_);
                data.translVects.push_back(translVect_);
                data.vtxMaps.push_back(vtxMap_);
                data.edgMaps.push_back(edgMap_);
            }
        } catch (const qnbase::Exception&) {
        }
    }
    if (!transformed)
        QN_THROW("Transformation_does_not_map_source_onto_destination", "Source and destination domains are not compatible.");
    if (!accepted) QN_THROW("Failed_to_deduce_edge_mapping", "Source and destination domains are not compatible.");
    // Later candidates, accepted or not, have overwritten the members, so the first accepted
    // mapping is put back.
    if (collectAll) {
        transfMatr_ = data.transfMatrs[0];
        translVect_ = data.translVects[0];
        vtxMap_ = data.vtxMaps[0];
        edgMap_ = data.edgMaps[0];
    }
}

// --- Candidates ---

void CopyMapping2::generateCandidates(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices,
                                      double minScale2, double maxScale2, double tol, bool checkCommon,
                                      const qnvec::Vector<int>& commonVertices) {
    // The three arrays describe the same candidates by index and must be cleared and filled
    // together.
    candTransfMatr_.clear();
    candTranslVect_.clear();
    candInfo_.clear();
    const auto nSrc = srcVtxCoords_.extent(1), nDst = dstVtxCoords_.extent(1);
    auto srcPt = [&](int v, double* p) {
        TAVREL_ASSERT(v >= 0 && static_cast<std::uint64_t>(v) < nSrc);
        p[0] = srcVtxCoords_(0, v), p[1] = srcVtxCoords_(1, v), p[2] = 0.0;
    };
    auto dstPt = [&](int v, double* p) {
        TAVREL_ASSERT(v >= 0 && static_cast<std::uint64_t>(v) < nDst);
        p[0] = dstVtxCoords_(0, v), p[1] = dstVtxCoords_(1, v), p[2] = 0.0;
    };
    // The first and the second listed vertex of an edge (the one vertex twice for a closed edge).
    auto listed = [](const AdjList& edgVtx, int edge, int k) {
        const AdjSet& items = edgVtx[static_cast<std::size_t>(edge)];
        TAVREL_ASSERT(items.size() > 0);
        return items[std::min(k, items.size() - 1)].first;
    };
    double src0[3] = {0, 0, 0}, src1[3] = {0, 0, 0}, dst0[3] = {0, 0, 0}, dst1[3] = {0, 0, 0};
    bool dst0Fixed = false, dst1Fixed = false;
    const std::size_t nPairs = pointPairs_.size();
    // The first point pair fixes the first destination point. The source point set here serves
    // just to work out the scale when there is a second pair.
    if (nPairs >= 1) {
        srcPt(pointPairs_[0].first, src0);
        dstPt(pointPairs_[0].second, dst0);
        dst0Fixed = true;
    }
    // With fewer than two point pairs, the ends of a mapped edge supply both destination points
    // and replace one set above.
    if (nPairs < 2 && hasEdgePair_) {
        const int e = userEdgePair_[0].second;
        dstPt(listed(dstAdj_(1, 0), e, 0), dst0);
        dstPt(listed(dstAdj_(1, 0), e, 1), dst1);
        dst0Fixed = dst1Fixed = true;
    }
    if (nPairs >= 2) {
        srcPt(pointPairs_[1].first, src1);
        dstPt(pointPairs_[1].second, dst1);
        dst1Fixed = true;
        const double s2 = dist2(src0, src1);
        // Two pairs fix the scale, so both bounds shrink to one value: squared distances 16 and 4
        // give 4. Coinciding source points leave the bounds as passed in.
        if (s2 > 0) minScale2 = maxScale2 = dist2(dst0, dst1) / s2;
    }
    // The two destination points must be at least tol apart, since a fit through nearly equal
    // points would be ruled by rounding.
    const double tol2 = tol * tol;
    bool found = false;
    if (dst0Fixed && dst1Fixed) {
        found = dist2(dst0, dst1) >= tol2;
    } else if (dst0Fixed) {
        // Takes the first destination vertex far enough from the fixed point as the second one.
        for (int j : dstVertices) {
            dstPt(j, dst1);
            if (dist2(dst0, dst1) >= tol2) {
                found = true;
                break;
            }
        }
    } else {
        // One destination pair is enough: a true match must carry some pair of source vertices
        // onto it, and the loop over both source lists tries the pairs in either order.
        for (std::size_t i = 0; i < dstVertices.size() && !found; ++i) {
            dstPt(dstVertices[i], dst0);
            for (std::size_t j = 0; j < dstVertices.size(); ++j) {
                if (j == i) continue;
                dstPt(dstVertices[j], dst1);
                if (dist2(dst0, dst1) >= tol2) {
                    found = true;
                    break;
                }
            }
        }
    }
    if (!found) QN_THROW("Failed_to_copy_mesh", "Target vertex mapping failed.");

    qnvec::Vector<int> a, b;
    if (nPairs > 0) {
        // Even places hold source vertices for the first destination point, odd places those for
        // the second. The reversed pairing added for "auto" continues this pattern.
        for (std::size_t k = 0; k < nPairs; k += 2) a.push_back(pointPairs_[k].first);
    } else if (hasEdgePair_) {
        const int e = userEdgePair_[0].first;
        a = {listed(srcAdj_(1, 0), e, 0), listed(srcAdj_(1, 0), e, 1)};
    } else {
        a = srcVertices;
    }
    if (nPairs >= 2) {
        for (std::size_t k = 1; k < nPairs; k += 2) b.push_back(pointPairs_[k].first);
    } else if (hasEdgePair_) {
        const int e = userEdgePair_[0].first;
        b = {listed(srcAdj_(1, 0), e, 1), listed(srcAdj_(1, 0), e, 0)};
    } else {
        b = srcVertices;
    }

    // The vertex tables do not depend on the candidate, so they are built once, before the pair
    // loop.
    prepareScoring(srcVertices, dstVertices);
    int best = 0;
    const double d2 = dist2(dst0, dst1);
    Array<double, 2> h;
    // The coordinates of B once, packed, for the pair loop.
    qnvec::Vector<double> bxy(2 * b.size());
    for (std::size_t j = 0; j < b.size(); ++j) {
        srcPt(b[j], src1);
        bxy[2 * j] = src1[0], bxy[2 * j + 1] = src1[1];
    }
    for (int va : a) {
        srcPt(va, src0);
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (b[j] == va) continue;
            src1[0] = bxy[2 * j], src1[1] = bxy[2 * j + 1], src1[2] = 0.0;
            const double s2 = dist2(src0, src1);
            if (s2 == 0) continue;
            // This is the squared scale the pair would need. Testing it against the bounds drops
            // most unsuitable pairs before a matrix is built.
            const double k = d2 / s2;
            if (!(minScale2 <= k + tol && k - tol <= maxScale2)) continue;
            // Two point pairs allow two similarities, one that keeps the orientation and one that
            // mirrors, and both are tried.
            for (bool mirror : {false, true}) {
                computeCandidate(src0, src1, dst0, dst1, mirror);
                bool duplicate = false;
                for (std::size_t c = 0; c < candTransfMatr_.size() && !duplicate; ++c) {
                    const Matrix& m = candTransfMatr_[c];
                    const auto& t = candTranslVect_[c];
                    const double diff = std::fabs(m[0][0] - transfMatr_[0][0]) + std::fabs(m[0][1] - transfMatr_[0][1]) +
                                        std::fabs(m[1][0] - transfMatr_[1][0]) + std::fabs(m[1][1] - transfMatr_[1][1]) +
                                        std::fabs(t[0] - translVect_[0]) + std::fabs(t[1] - translVect_[1]);
                    // The differences of all six numbers are summed. Symmetric shapes reach the
                    // same map through several vertex pairs, and repeats would be checked again
                    // later for nothing.
                    duplicate = diff < resTol_;
                }
                if (duplicate) continue;
                if (hasEdgeMidpoints_ && !mapsPointWithin(srcEdgeMidpoint_, dstEdgeMidpoint_, tol)) continue;
                // The count may stop early once it cannot reach best. Such a partial count is
                // below best, so the candidate is dropped just as it would be with the full count.
                const int score = scoreAtLeast(best);
                // A higher score makes all candidates so far obsolete, while equal scores are
                // collected, so the lists hold only candidates with the best score.
                if (score > best) {
                    candTransfMatr_.clear();
                    candTranslVect_.clear();
                    candInfo_.clear();
                    best = score;
                }
                if (score < best) continue;
                candTransfMatr_.push_back(transfMatr_);
                candTranslVect_.push_back(translVect_);
                if (checkCommon && mirror) {
                    getHomMatrix(h);
                    // Mirrored candidates start with handedness 0. One that maps the shared
                    // vertices onto themselves gets 2 and sorts ahead of an unmirrored one with 1
                    // at equal scale; any other gets 1 and ties with it.
                    if (allPointsMatched(h, commonVertices, commonVertices, tol)) curInfo_.handedness += 2;
                    else curInfo_.handedness = 1 - curInfo_.handedness;
                }
                candInfo_.push_back(curInfo_);
            }
        }
    }
    sortCandidates();
    // Sorting puts the smallest scale first, so testing one record covers the rest. With a lower
    // bound of 4 for the squared scale, a scale below 1 is refused.
    if (!candInfo_.empty() && 0.5 * std::sqrt(minScale2) > candInfo_[0].scale)
        QN_THROW("Internal_mesh_error", "Scaling factor is too small.");
}

// Leaves its result in the stored transformation and in curInfo_, which the caller copies if the
// candidate is kept.
int CopyMapping2::computeCandidate(const double* src0, const double* src1, const double* dst0, const double* dst1,
                                   bool mirror) {
    const double sx = src1[0] - src0[0], sy = src1[1] - src0[1];
    const double dx = dst1[0] - dst0[0], dy = dst1[1] - dst0[1];
    const double s2 = sx * sx + sy * sy;
    double m00 = 0, m01 = 0, m10 = 0, m11 = 0;
    // Coinciding source points leave the matrix at zero, so every point would go to dst0 and the
    // scale is reported as 0.
    if (s2 > 0) {
        if (!mirror) {
            m00 = (dx * sx + dy * sy) / s2, m01 = (dx * sy - dy * sx) / s2;
            m10 = -m01, m11 = m00;
        } else {
            // The mirrored form has the rows (a, b) and (b, -a). Source direction (1, 0) and
            // destination direction (0, 2) give (0, 2) and (2, 0): (1, 0) goes to (0, 2) as in the
            // unmirrored fit, but (0, 1) goes to (2, 0) instead of (-2, 0).
            m00 = (dx * sx - dy * sy) / s2, m01 = (dx * sy + dy * sx) / s2;
            m10 = m01, m11 = -m00;
        }
    }
    transfMatr_.resize(2);
    transfMatr_[0].resize(2);
    transfMatr_[1].resize(2);
    transfMatr_[0][0] = m00, transfMatr_[0][1] = m01, transfMatr_[1][0] = m10, transfMatr_[1][1] = m11;
    translVect_.resize(2);
    translVect_[0] = dst0[0] - (m00 * src0[0] + m01 * src0[1]);
    translVect_[1] = dst0[1] - (m10 * src0[0] + m11 * src0[1]);
    curInfo_.scale = s2 > 0 ? std::sqrt((dx * dx + dy * dy) / s2) : 0.0;
    curInfo_.handedness = mirror ? 0 : 1;
    // For an unmirrored fit the trace is twice the scale times the cosine of the angle, so at
    // equal scale a larger trace means less rotation. For a mirrored fit it is zero.
    curInfo_.trace = m00 + m11;
    curInfo_.orientationCode = getOrientationCode();
    return 1;
}

// --- Scoring ---

void CopyMapping2::prepareScoring(const qnvec::Vector<int>& srcVertices, const qnvec::Vector<int>& dstVertices) {
    srcVertexPoints_.clear();
    dstVertexKeys_.clear();
    for (int v : srcVertices) srcVertexPoints_.push_back({srcVtxCoords_(0, v), srcVtxCoords_(1, v), v});
    for (int v : dstVertices) {
        const double x = dstVtxCoords_(0, v), y = dstVtxCoords_(1, v);
        // The sum x + y serves as a single sort key, with x kept beside it. Both together fix the
        // point, so y need not be stored.
        dstVertexKeys_.push_back({x + y, x, v});
    }
    std::sort(dstVertexKeys_.begin(), dstVertexKeys_.end(), keyLess);
    // Keeps scoreAtLeast from rebuilding the tables over all vertices of the entities.
    scoringReady_ = true;
}

void CopyMapping2::prepareScoringAllVertices() {
    auto collect = [](const CopyAdjTable& adj, const qnvec::Vector<int>& domains) {
        std::set<int> out;
        const AdjList& domEdg = adj(2, 1);
        const AdjList& edgVtx = adj(1, 0);
        for (int d : domains) {
            const auto row = static_cast<std::size_t>(d + 1);
            // Domain d is read from row d + 1, so the row is tested after the shift.
            TAVREL_ASSERT(d >= 0 && row < domEdg.size());
            for (const AdjItem& e : domEdg[row])
                for (const AdjItem& v : edgVtx[static_cast<std::size_t>(e.first)]) out.insert(v.first);
        }
        return qnvec::Vector<int>(out.begin(), out.end());
    };
    prepareScoring(collect(srcAdj_, srcEntities_), collect(dstAdj_, dstEntities_));
}

// A need of 0 can never trigger the early stop, so this gives the full count.
int CopyMapping2::scoreCandidate() { return scoreAtLeast(0); }

// The sweep's verdict on one source point depends only on the sorted destination keys: from the
// first key not below key - tol, the first record within tol in x (while keys stay below
// key + tol) decides. So each point is looked up on its own, in any order, and the count can
// stop as soon as it can no longer reach need.
int CopyMapping2::scoreAtLeast(int need) {
    // A caller that has not prepared the tables gets them built from all vertices on the edges of
    // the listed domains.
    if (!scoringReady_) prepareScoringAllVertices();
    TAVREL_ASSERT(hasTransformation() && sdim_ == 2);
    const double m00 = transfMatr_[0][0], m01 = transfMatr_[0][1], m10 = transfMatr_[1][0], m11 = transfMatr_[1][1];
    // A matrix with determinant zero squeezes the plane onto a line or a point, and matches found
    // that way would mean nothing.
    if (m11 * m00 == m01 * m10) return 0;
    const double t0 = translVect_[0], t1 = translVect_[1];
    const double tol = resTol_;
    const VertexKey* keys = dstVertexKeys_.data();
    const std::size_t n = dstVertexKeys_.size();
    int score = 0;
    int left = static_cast<int>(srcVertexPoints_.size());
    for (const VertexPoint& p : srcVertexPoints_) {
        // With need 5, a score of 2 and 2 points left, 4 is the most that can be reached, so the
        // count stops and returns a value below need.
        if (score + left < need) break;
        --left;
        const double x = m00 * p.x + m01 * p.y + t0, y = m10 * p.x + m11 * p.y + t1;
        const double key = x + y;
        // Skips the keys more than tol below the point's key, and the loop after it passes records
        // whose x is too far off. With tol 0.1, point (1, 2) has key 3: key 2.8 is skipped, key
        // 2.95 with x 1.5 is passed, and key 3 with x 1 is taken.
        std::size_t pos =
            std::partition_point(keys, keys + n, [&](const VertexKey& k) { return key - k.key > tol; }) - keys;
        while (pos < n && keys[pos].key - key < tol && std::fabs(keys[pos].x - x) > tol) ++pos;
        // The deviations in x and in the key are added and must stay below tol together. This also
        // turns down a record at which the loop stopped because its key was too large.
        if (pos < n && std::fabs(x - keys[pos].x) + std::fabs(keys[pos].key - key) < tol) ++score;
    }
    return score;
}

// Compares every pair, so the cost grows with the square of the vertex count. Fewer than two
// vertices give 0, and only the first two coordinates are used.
double CopyMapping2::getSquaredDiameter(const Array<double, 2>& coords, const qnvec::Vector<int>& vertices) {
    double best = 0.0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const double xi = coords(0, vertices[i]), yi = coords(1, vertices[i]);
        for (std::size_t j = i + 1; j < vertices.size(); ++j) {
            const double dx = xi - coords(0, vertices[j]), dy = yi - coords(1, vertices[j]);
            best = std::max(best, dx * dx + dy * dy);
        }
    }
    return best;
}

// --- Several entities ---

void CopyMapping2::mapMultipleEntities(int copyDim) {
    const double tol = 10.0 * resTol_;
    // Within one mesh the entities are paired one to one, so unequal counts cannot succeed.
    if (isSameMesh() && srcEntities_.size() != dstEntities_.size())
        QN_THROW("Failed_to_copy_mesh", "Number of source entities does not match number of destination entities.");
    TAVREL_ASSERT(adjacencySet_ && copyDim >= 1 && copyDim <= sdim_);
    qnvec::Vector<EntityGroup> srcGroups, dstGroups;
    qnvec::Vector<EntityEdges> srcRequired, dstRequired;
    // The groups and the required edges share their index, so srcRequired[k] belongs to
    // srcGroups[k].
    collectEntityGroups(srcAdj_, srcEntities_, copyDim, srcGroups, srcRequired);
    collectEntityGroups(dstAdj_, dstEntities_, copyDim, dstGroups, dstRequired);

    std::vector<double> srcDiam2, srcEdge2, dstDiam2, dstEdge2;
    double maxSrcDiam2 = 0, minSrcEdge2 = qnGetInf(), maxDstDiam2 = 0, minDstEdge2 = qnGetInf();
    for (const EntityGroup& g : srcGroups) {
        const double diam2 = getSquaredDiameter(srcVtxCoords_, g.vertices);
        const double edge = getShortestEdgeLength(*srcMesh_, g.edges);
        const double edge2 = edge * edge;
        // Source values become divisors below, so a group without extent or with an edge of zero
        // length is refused here.
        if (diam2 == 0 || edge2 == 0) QN_THROW("Internal_mesh_error", "Scaling factor evaluation failed");
        srcDiam2.push_back(diam2);
        srcEdge2.push_back(edge2);
        maxSrcDiam2 = std::max(maxSrcDiam2, diam2);
        minSrcEdge2 = std::min(minSrcEdge2, edge2);
    }
    for (const EntityGroup& g : dstGroups) {
        const double diam2 = getSquaredDiameter(dstVtxCoords_, g.vertices);
        const double edge = getShortestEdgeLength(*dstMesh_, g.edges);
        dstDiam2.push_back(diam2);
        dstEdge2.push_back(edge * edge);
        maxDstDiam2 = std::max(maxDstDiam2, diam2);
        minDstEdge2 = std::min(minDstEdge2, edge * edge);
    }
    // The upper bound for the squared scale is the ratio of the shortest edges over all groups.
    const double maxScale2 = minDstEdge2 / minSrcEdge2;
    auto allVertices = [](const qnvec::Vector<EntityGroup>& groups) {
        std::set<int> out;
        for (const EntityGroup& g : groups) out.insert(g.vertices.begin(), g.vertices.end());
        return qnvec::Vector<int>(out.begin(), out.end());
    };
    const qnvec::Vector<int> allSrc = allVertices(srcGroups), allDst = allVertices(dstGroups);
    const double d = getSquaredDiameter(srcVtxCoords_, allSrc);
    if (d == 0) QN_THROW("Internal_mesh_error", "Scaling factor evaluation failed");
    // The lower bound is the smaller of two ratios, that of the overall extents and that of the
    // largest single groups.
    const double minScale2 = std::min(getSquaredDiameter(dstVtxCoords_, allDst) / d, maxDstDiam2 / maxSrcDiam2);

    // Lists, for each destination group, the source groups that could map onto it: at least as
    // many vertices and edges, and ratios that do not contradict the bounds, with a margin of
    // 0.01.
    std::vector<std::vector<int>> compatible(dstGroups.size());
    for (std::size_t i = 0; i < dstGroups.size(); ++i)
        for (std::size_t l = 0; l < srcGroups.size(); ++l)
            if (srcGroups[l].vertices.size() >= dstGroups[i].vertices.size() &&
                srcGroups[l].edges.size() >= dstGroups[i].edges.size() &&
                dstDiam2[i] / srcDiam2[l] <= maxScale2 + 0.01 && dstEdge2[i] / srcEdge2[l] >= minScale2 - 0.01)
                compatible[i].push_back(static_cast<int>(l));
    // The destination group with the fewest possible partners is used to find the transformation,
    // which keeps the number of attempts low.
    std::size_t groupI = 0;
    for (std::size_t i = 1; i < dstGroups.size(); ++i)
        if (compatible[i].size() < compatible[groupI].size()) groupI = i;

    const AdjList& srcEdgVtx = srcAdj_(1, 0);
    const AdjList& dstEdgVtx = dstAdj_(1, 0);
    const AdjList& srcVtxEdg = srcAdj_(0, 1);
    const std::size_t nCompatible = dstGroups.empty() ? 0 : compatible[groupI].size();
    Array<double, 2> h;
    // The first attempts fit one compatible source group each. The next one fits the vertices of
    // all entities together, and the one after that throws, which ends the loop when nothing
    // worked.
    for (std::size_t attempt = 0;; ++attempt) {
        bool whole = false;
        int l = -1;
        try {
            if (attempt < nCompatible) {
                l = compatible[groupI][attempt];
                generateCandidates(srcGroups[static_cast<std::size_t>(l)].vertices, dstGroups[groupI].vertices,
                                   minScale2, maxScale2, tol, false, {});
            } else if (attempt == nCompatible) {
                whole = true;
                qnvec::Vector<int> srcAll, dstAll;
                collectAdjacent(srcAdj_, srcEntities_, copyDim, srcAll, 0);
                collectAdjacent(dstAdj_, dstEntities_, copyDim, dstAll, 0);
                generateCandidates(srcAll, dstAll, minScale2, maxScale2, tol, false, {});
            } else {
                QN_THROW("Failed_to_copy_mesh", std::string("Source and destination ") + (copyDim == 2 ? "domains" : "edges") +
                                                    " are not compatible. Split a single multiple copy operation into "
                                                    "several operations.");
            }
        } catch (const qnbase::Exception&) {
            // The error of the closing attempt goes to the caller. An earlier one just means that
            // this attempt has no candidates.
            if (attempt > nCompatible) throw;
            // generateCandidates can throw after it has filled the arrays, so leftovers are
            // removed before the loop below reads them.
            candTransfMatr_.clear();
            candTranslVect_.clear();
            candInfo_.clear();
        }
        for (std::size_t c = 0; c < candTransfMatr_.size(); ++c) {
            transfMatr_ = candTransfMatr_[c];
            translVect_ = candTranslVect_[c];
            getHomMatrix(h);
            // The flags start afresh for each candidate, since pairs found with another
            // transformation say nothing about this one.
            std::vector<char> srcLeft(srcGroups.size(), 1), dstLeft(dstGroups.size(), 1);
            tgtMapSrc_.assign(srcGroups.size(), 0);
            try {
                if (!whole) {
                    const auto ls = static_cast<std::size_t>(l);
                    // The pair that gave the candidate is checked first. If it fails, the
                    // candidate is dropped without trying the other groups.
                    checkTransformation(h, srcGroups[ls].vertices, dstGroups[groupI].vertices, tol);
                    deduceEdgeMap(srcGroups[ls].edges, dstGroups[groupI].edges, srcRequired[ls].edges, srcEdgVtx,
                                  dstEdgVtx, srcVtxEdg);
                    tgtMapSrc_[ls] = static_cast<int>(groupI);
                    srcLeft[ls] = dstLeft[groupI] = 0;
                }
                // Each remaining source group takes the first free destination group that fits,
                // and this choice is not revisited.
                for (std::size_t k = 0; k < srcGroups.size(); ++k) {
                    if (!srcLeft[k]) continue;
                    bool fit = false;
                    for (std::size_t m = 0; m < dstGroups.size() && !fit; ++m) {
                        if (!dstLeft[m]) continue;
                        try {
                            // Both calls rebuild vtxMap_ and edgMap_, so after a return these hold
                            // the pair checked last, while tgtMapSrc_ covers all pairs.
                            checkTransformation(h, srcGroups[k].vertices, dstGroups[m].vertices, tol);
                            deduceEdgeMap(srcGroups[k].edges, dstGroups[m].edges, srcRequired[k].edges, srcEdgVtx,
                                          dstEdgVtx, srcVtxEdg);
                            fit = true;
                            tgtMapSrc_[k] = static_cast<int>(m);
                            srcLeft[k] = dstLeft[m] = 0;
                        } catch (const qnbase::Exception&) {
                        }
                    }
                    // One source group without a partner rules out the whole candidate, and the
                    // next one is tried.
                    if (!fit) QN_THROW("Internal_mesh_error", "Transformation cannot be used for all given entities");
                }
                // The first candidate that fits all source groups is taken, and the stored
                // transformation is then the one they have in common.
                return;
            } catch (const qnbase::Exception&) {
            }
        }
    }
}

}  // namespace qngeom
