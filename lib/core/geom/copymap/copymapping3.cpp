// qngeom::CopyMapping3: input checks, boundary components, the three-point similarity, its
// verification, the boundary-matching strategies and the face map on domain boundaries of the
// 3-D copy mapping.
#include "copymapping3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "concomp.h"
#include "dom3adj.h"
#include "dvec.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3.h"
#include "geommesh.h"
#include "prop.h"
#include "qnnan.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

using V3 = std::array<double, 3>;

inline V3 sub(const double* a, const double* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Scans the whole list on each call, which suits the short boundary lists; loops that test many
// ids build a flag vector with marks instead.
bool contains(const qnvec::Vector<int>& list, int x) { return std::find(list.begin(), list.end(), x) != list.end(); }

// A flag per index of [0, n) set for the listed indices inside that range.
std::vector<char> marks(const qnvec::Vector<int>& list, int n) {
    // A negative n is taken as zero, giving an empty vector for which marked answers false on
    // every index. Ids of -1, used in the maps for "not mapped", are skipped, so a map such as
    // vtxMap_ can be passed in directly to flag its values.
    std::vector<char> m(static_cast<std::size_t>(std::max(n, 0)), 0);
    for (int x : list)
        if (x >= 0 && x < n) m[static_cast<std::size_t>(x)] = 1;
    return m;
}

// Out-of-range and negative ids count as not marked, so the -1 that otherEnd returns for an edge
// without ends can be tested here without a separate check.
inline bool marked(const std::vector<char>& m, int x) {
    return x >= 0 && static_cast<std::size_t>(x) < m.size() && m[static_cast<std::size_t>(x)];
}

// Cyclic index into a component of n entries that also works for negative positions, where the
// plain remainder would be negative: wrap(-1, 5) gives ((-1 % 5) + 5) % 5 = 4. n must not be zero,
// because it is the divisor.
inline std::size_t wrap(long long p, std::size_t n) {
    const long long m = static_cast<long long>(n);
    return static_cast<std::size_t>(((p % m) + m) % m);
}

}  // namespace

// --- Construction ---

CopyMapping3::CopyMapping3(const GeomMesh& mesh)
    : CopyMapping(mesh),
      srcFrame_(3, 3),
      dstFrame_(3, 3),
      srcFrameAdj_(3, 3),
      srcFrameInv_(3, 3) {
    // Turns the mesh's relative resolution into an absolute length by multiplying with its size.
    // The point and vertex tests in this class compare distances with resTol_ or a small multiple
    // of it.
    resTol_ = mesh.getGScale(GeomMesh::BOX0) * mesh.getResTol();
}

// facMap_ gets one entry per source face, with -1 meaning that no destination face is known.
// Entity counts and sdim_ are clamped at zero before they become sizes, since a negative value
// cast to an unsigned type would ask for a huge allocation.
CopyMapping3::CopyMapping3(const GeomMesh& src, const GeomMesh& dst, bool sameMeshWanted,
                           const qnvec::Vector<int>& srcEnt, const qnvec::Vector<int>& dstEnt,
                           const EdgeMap& edgMapInit)
    : CopyMapping(src, dst, sameMeshWanted, srcEnt, dstEnt, edgMapInit),
      facMap_(static_cast<std::size_t>(std::max(src.getNumEnt(2), 0)), -1),
      srcFrame_(std::max(sdim_, 0), std::max(sdim_, 0)),
      dstFrame_(std::max(sdim_, 0), std::max(sdim_, 0)),
      srcFrameAdj_(std::max(sdim_, 0), std::max(sdim_, 0)),
      srcFrameInv_(std::max(sdim_, 0), std::max(sdim_, 0)),
      srcEdgeMidpoint_(std::max(sdim_, 0)),
      dstEdgeMidpoint_(std::max(sdim_, 0)) {
    srcEdgeMidpoint_.fill(0.0);
    dstEdgeMidpoint_.fill(0.0);
}

CopyMapping3::~CopyMapping3() = default;

double CopyMapping3::arcLength(const GeomMesh& mesh, int edge) { return checkedPolygon(mesh, edge)->getTotArcLen(); }

// Gives the vertex reached when the edge is left at the end other than v, or -1 if the edge has no
// ends. If both ends are the same vertex, that vertex comes back. v must be an end of the edge:
// for any other vertex the start is returned without complaint.
int CopyMapping3::otherEnd(const AdjSet& edgeVtx, int v) {
    int s = -1, e = -1;
    if (!getEdgeEnds(edgeVtx, s, e)) return -1;
    return s == v ? e : s;
}

// Evaluates a single parameter value on the edge's polygon and asks for no derivatives.
// matchComponents passes arc lengths for s, so s should lie between 0 and the arcLength of the
// edge. p must have room for three values.
void CopyMapping3::pointAt(const GeomMesh& mesh, int edge, double s, double* p) {
    qnvec::DVec3 q;
    checkedPolygon(mesh, edge)->edgeChainEval(1, &s, 0, &q, nullptr, nullptr, nullptr);
    p[0] = q.x, p[1] = q.y, p[2] = q.z;
}

void CopyMapping3::setAdjacency(const std::shared_ptr<Dom3Adj>& srcAdjacency,
                                const std::shared_ptr<Dom3Adj>& dstAdjacency) {
    // The first call wins: later calls return without touching the tables, so adjacency cannot be
    // swapped once work has started on it. Other methods assert adjacencySet_ before they read
    // srcAdj_ or dstAdj_.
    if (adjacencySet_) return;
    srcDomAdj_ = srcAdjacency;
    srcAdj_.assign(srcAdjacency);
    dstDomAdj_ = dstAdjacency;
    dstAdj_.assign(dstAdjacency);
    adjacencySet_ = true;
}

// Fills the boundary lists that checkInput and the matching strategies read, so it has to run
// before them. The lists are appended to and not cleared; call it once, or the edge counts taken
// in checkInput double.
void CopyMapping3::collectBoundaryEntities() {
    TAVREL_ASSERT(adjacencySet_);
    // The set drops repeated source faces, so that each face adds its edges once. An edge between
    // two source faces still appears twice in srcBndEdg_, and checkInput depends on these repeats
    // to find edges where three faces meet.
    const std::set<int> faces(srcEntities_.begin(), srcEntities_.end());
    const AdjList& srcFacEdg = srcAdj_(2, 1);
    const AdjList& srcFacVtx = srcAdj_(2, 0);
    for (int f : faces) {
        if (f < 0 || static_cast<std::size_t>(f) >= srcFacEdg.size()) continue;
        for (const AdjItem& e : srcFacEdg[static_cast<std::size_t>(f)]) srcBndEdg_.push_back(e.first);
        for (const AdjItem& v : srcFacVtx[static_cast<std::size_t>(f)]) srcBndVtx_.push_back(v.first);
    }
    // An empty or invalid destination is no error at this point; the lists simply stay empty. Only
    // the first destination face is read, and checkInput rejects any number of destinations other
    // than one.
    if (dstEntities_.empty()) return;
    const int f = dstEntities_[0];
    const AdjList& dstFacEdg = dstAdj_(2, 1);
    const AdjList& dstFacVtx = dstAdj_(2, 0);
    if (f < 0 || static_cast<std::size_t>(f) >= dstFacEdg.size()) return;
    for (const AdjItem& e : dstFacEdg[static_cast<std::size_t>(f)]) dstBndEdg_.push_back(e.first);
    for (const AdjItem& v : dstFacVtx[static_cast<std::size_t>(f)]) dstBndVtx_.push_back(v.first);
}

// Throws on the first rule that is broken and changes nothing. It needs the boundary lists from
// collectBoundaryEntities and the source adjacency, so both must be in place first.
void CopyMapping3::checkInput() const {
    if (dstEntities_.size() != 1)
        QN_THROW("Failed_to_deduce_transformation", "Only one destination domain can be specified.");
    if (srcEntities_.empty()) QN_THROW("Failed_to_deduce_transformation", "The source domain must be specified.");
    int nonEmpty = 0;
    // An entry of edgMap_ belongs to one destination edge and holds pairs (source edge, direction)
    // in a flat list, hence the step of 2. The entry {7, 1, 9, -1} means that source edge 7
    // forwards and source edge 9 backwards cover this destination edge.
    for (std::size_t e = 0; e < edgMap_.size(); ++e) {
        const auto& entry = edgMap_[e];
        if (entry.empty()) continue;
        if (!contains(dstBndEdg_, static_cast<int>(e)))
            QN_THROW("Failed_to_deduce_transformation", "Incorrect specification of targetedg");
        for (std::size_t k = 0; k < entry.size(); k += 2)
            if (!contains(srcBndEdg_, entry[k]))
                QN_THROW("Failed_to_deduce_transformation", "Incorrect specification of sourceedg");
        ++nonEmpty;
    }
    // One destination edge may be given, but its entry may list several source edges; it is the
    // number of entries that is limited, not the number of pairs. mapEdgeComponents starts from
    // the first non-empty entry.
    if (nonEmpty > 1) QN_THROW("Failed_to_deduce_transformation", "Several specified edge pairs is not supported");
    std::vector<int> count(static_cast<std::size_t>(std::max(srcMesh_->getNumEnt(1), 0)), 0);
    // srcBndEdg_ holds an edge once per source face that it bounds. A count of 1 is an outer edge
    // and 2 an edge between two source faces; the third occurrence means that the faces branch
    // there and form no simple surface.
    for (int e : srcBndEdg_)
        if (e >= 0 && static_cast<std::size_t>(e) < count.size() && ++count[static_cast<std::size_t>(e)] == 3)
            QN_THROW("Failed_to_deduce_transformation", "Incorrect topology of source domain");
    TAVREL_ASSERT(srcDomAdj_ != nullptr);
    const std::set<int> faces(srcEntities_.begin(), srcEntities_.end());
    std::map<int, int> map;
    if (srcDomAdj_->getAdjConComp(2, faces, map, std::vector<int>{0, 1}) > 1)
        QN_THROW("Failed_to_deduce_transformation", "The source domains must be connected.");
}

// Stores both sets of chains in a common layout in which vertices, edges and directions have equal
// length and edge p joins vertex p to the next vertex. Closed chains wrap around to position 0.
// Open chains get a last vertex with edge -1 and direction 0. The component walks in this class
// depend on this layout.
void CopyMapping3::setEdgeComponents(const qnvec::Vector<EdgeComponent>& srcChains,
                                     const qnvec::Vector<EdgeComponent>& dstChains, const qnvec::TvBoolVector& srcClosed,
                                     const qnvec::TvBoolVector& dstClosed) {
    // The source may have more chains than the destination, but not fewer, and the number of
    // closed loops has to be the same on both sides.
    if (srcChains.size() < dstChains.size() || srcClosed.count() != dstClosed.count())
        QN_THROW("Failed_to_deduce_transformation", "Source and destination are not compatible.");
    auto convert = [](const qnvec::Vector<EdgeComponent>& chains, const qnvec::TvBoolVector& closed,
                      const CopyAdjTable& adj, qnvec::Vector<EdgeComponent>& out) {
        out.clear();
        const AdjList& edgVtx = adj(1, 0);
        for (std::size_t i = 0; i < chains.size(); ++i) {
            EdgeComponent c;
            c.edges = chains[i].edges;
            // Directions other than 1 and -1 become 0, so later comparisons see just these three
            // values.
            for (int d : chains[i].directions) c.directions.push_back(d == 1 || d == -1 ? d : 0);
            c.vertices = chains[i].vertices;
            // A chain beyond the end of the closed flags is treated as open.
            c.closed = i < closed.size() && closed(i);
            // Example: an open chain with vertices {1, 2} and edges {4, 7}, where edge 7 joins 2
            // and 3, becomes vertices {1, 2, 3} and edges {4, 7, -1}. The -1 marks the end, which
            // a walk must either stop at or step over before it goes on at the start.
            if (!c.closed && !c.edges.empty()) {
                const int last = c.edges.back();
                int a = -1, b = -1;
                if (last >= 0 && static_cast<std::size_t>(last) < edgVtx.size())
                    getEdgeEnds(edgVtx[static_cast<std::size_t>(last)], a, b);
                const int cur = c.vertices.empty() ? -1 : c.vertices.back();
                // The new vertex is the end of the last edge that the chain has not reached yet.
                // If both ends are the same vertex, that vertex is appended again.
                c.vertices.push_back(a != cur ? a : b);
                c.directions.push_back(0);
                c.edges.push_back(-1);
            }
            out.push_back(std::move(c));
        }
    };
    convert(srcChains, srcClosed, srcAdj_, srcEdgeComponents_);
    convert(dstChains, dstClosed, dstAdj_, dstEdgeComponents_);
}

void CopyMapping3::setIdentity() {
    transfMatr_.assign(static_cast<std::size_t>(sdim_), qnvec::Vector<double>(static_cast<std::size_t>(sdim_), 0.0));
    for (int i = 0; i < sdim_; ++i) transfMatr_[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 1.0;
    translVect_.assign(static_cast<std::size_t>(sdim_), 0.0);
}

// --- The similarity of three point pairs ---

int CopyMapping3::computeTransformation(const double* srcPoints, const double* dstPoints, int flag) {
    // Finds the map x -> T x + v that takes the first source point to the first destination point
    // and the two edge vectors of the source triangle to those of the destination. Both arrays
    // hold three points of three coordinates. Returns 0 when the triangles are not similar or are
    // degenerate, and a flag other than 0 asks for the mirrored solution.
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(srcPoints[i]) || !std::isfinite(dstPoints[i])) return 0;
    const double* p0 = srcPoints;
    const double* q0 = dstPoints;
    const V3 s0 = sub(srcPoints + 3, p0), s1 = sub(srcPoints + 6, p0);
    const V3 t0 = sub(dstPoints + 3, q0), t1 = sub(dstPoints + 6, q0);
    // The squared side lengths give the squared scale a without a root. Source side 2 and
    // destination side 6 give a = 36 / 4 = 9, that is, a scale of 3. The second side must give the
    // same squared ratio within ratioTol, which is capped at 0.01.
    const double ss0 = dot(s0, s0), ss1 = dot(s1, s1), tt0 = dot(t0, t0), tt1 = dot(t1, t1);
    const double a = tt0 / ss0;
    const double ratioTol = std::min(100.0 * dstMesh_->getResTol(), 0.01);
    // The test is written as a negated "less or equal" so that NaN also ends in a rejection. A
    // zero source side gives infinity or NaN here and is thereby refused without a check of its
    // own.
    if (!(std::fabs(tt1 / ss1 - a) <= ratioTol)) return 0;
    // Equal side ratios together with an equal angle between the sides make the triangles similar.
    // A destination side of length zero makes cosT NaN, which the negated comparison refuses.
    const double cosS = dot(s0, s1) / std::sqrt(ss0 * ss1), cosT = dot(t0, t1) / std::sqrt(tt0 * tt1);
    if (!(std::fabs(cosS - cosT) <= 0.01)) return 0;
    const V3 ns = cross(s0, s1);
    V3 nt = cross(t0, t1);
    // With scale k the cross product of the destination sides is k * k times as long as that of
    // the source sides. Dividing by k = root leaves a normal that is k times as long, like the
    // sides, so T scales equally in all directions. Reversing its sign turns the rotation into a
    // reflection.
    const double root = std::sqrt(a), sign = flag ? -1.0 : 1.0;
    for (double& x : nt) x = sign * x / root;
    for (Array<double, 2>* f : {&srcFrame_, &dstFrame_, &srcFrameAdj_, &srcFrameInv_})
        if (f->extent(0) != 3 || f->extent(1) != 3) f->resize(3, 3);
    // The columns of each frame are the two sides and the normal. T has to satisfy T * srcFrame_ =
    // dstFrame_, so it is dstFrame_ times the inverse of srcFrame_.
    for (int i = 0; i < 3; ++i) {
        srcFrame_(i, 0) = s0[i], srcFrame_(i, 1) = s1[i], srcFrame_(i, 2) = ns[i];
        dstFrame_(i, 0) = t0[i], dstFrame_(i, 1) = t1[i], dstFrame_(i, 2) = nt[i];
    }
    const Array<double, 2>& m = srcFrame_;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cyclic indices give each cofactor its sign without an explicit factor of -1. For i =
            // 0, j = 1 they are i1 = 1, i2 = 2, j1 = 2, j2 = 0, giving m(1,2) * m(2,0) - m(1,0) *
            // m(2,2). The table holds the cofactors untransposed; the swap of i and j takes place
            // in the division by det.
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            srcFrameAdj_(i, j) = m(i1, j1) * m(i2, j2) - m(i1, j2) * m(i2, j1);
        }
    // The third column is the cross product of the first two, so the determinant is the squared
    // length of that product. It is zero when the three source points lie on one line, and then no
    // inverse exists.
    const double det = m(0, 0) * srcFrameAdj_(0, 0) + m(0, 1) * srcFrameAdj_(0, 1) + m(0, 2) * srcFrameAdj_(0, 2);
    if (det == 0.0 || !std::isfinite(det)) return 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) srcFrameInv_(i, j) = srcFrameAdj_(j, i) / det;
    // The result is built in local variables so that a value that is not finite leaves transfMatr_
    // and translVect_ at their earlier contents. The four frame arrays have been overwritten by
    // then.
    double t[3][3], v[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double x = 0.0;
            for (int k = 0; k < 3; ++k) x += dstFrame_(i, k) * srcFrameInv_(k, j);
            if (!std::isfinite(x)) return 0;
            t[i][j] = x;
        }
    }
    // The translation is chosen so that the first source point lands on the first destination
    // point: v = q0 - T * p0. The other two points follow from the columns of the frames.
    for (int i = 0; i < 3; ++i) {
        v[i] = q0[i] - (t[i][0] * p0[0] + t[i][1] * p0[1] + t[i][2] * p0[2]);
        if (!std::isfinite(v[i])) return 0;
    }
    // Written in place when the shapes fit: the fit runs once per candidate triple.
    if (transfMatr_.size() != 3) transfMatr_.assign(3, qnvec::Vector<double>(3, 0.0));
    for (auto& row : transfMatr_)
        if (row.size() != 3) row.assign(3, 0.0);
    translVect_.resize(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) transfMatr_[i][j] = t[i][j];
        translVect_[i] = v[i];
    }
    return 1;
}

// Collects three mapped vertex pairs in the order of dstBndVtx_, with the destination points not
// on one line. It returns false if there are fewer, and the vectors may then hold one or two
// points that the caller must not use.
bool CopyMapping3::pickIndependentPointPairs(qnvec::Vector<double>& srcPts, qnvec::Vector<double>& dstPts) const {
    srcPts.clear();
    dstPts.clear();
    int found = 0;
    for (int v : dstBndVtx_) {
        if (found == 3) break;
        if (v < 0 || static_cast<std::size_t>(v) >= vtxMap_.size()) continue;
        const int s = vtxMap_[static_cast<std::size_t>(v)];
        if (s < 0 || static_cast<std::uint64_t>(s) >= srcVtxCoords_.extent(1)) continue;
        double q[3], p[3];
        for (int i = 0; i < 3; ++i) q[i] = dstVtxCoords_(i, v), p[i] = srcVtxCoords_(i, s);
        // The first two pairs are taken as they come and the third has to leave their line. After
        // (0,0,0) and (1,0,0), the point (2,0,0) has |cos| = 1 and is passed over, while (1,1,0)
        // has about 0.707 and is taken. A point equal to the first gives NaN and is passed over
        // too.
        if (found == 2) {
            const V3 d1 = sub(dstPts.data() + 3, dstPts.data()), d2 = sub(q, dstPts.data());
            const double c = std::fabs(dot(d1, d2)) / std::sqrt(dot(d1, d1) * dot(d2, d2));
            if (!(std::fabs(c - 1.0) >= 1e-4)) continue;
        }
        srcPts.insert(srcPts.end(), p, p + 3);
        dstPts.insert(dstPts.end(), q, q + 3);
        ++found;
    }
    return found == 3;
}

// The return value tells how far the result has been checked. 1 means that three pairs gave a
// similarity that is not yet verified, 2 that deduceTransformationFromVertices found and verified
// one from two pairs, and 0 that neither way was open. The second way can also throw.
int CopyMapping3::deduceTransformation() {
    qnvec::Vector<double> src, dst;
    if (pickIndependentPointPairs(src, dst) && computeTransformation(src.data(), dst.data(), 0)) return 1;
    auto mapped = [&](int v) { return v >= 0 && static_cast<std::size_t>(v) < vtxMap_.size() && vtxMap_[v] != -1; };
    for (std::size_t i = 0; i < dstBndVtx_.size(); ++i) {
        if (!mapped(dstBndVtx_[i])) continue;
        for (std::size_t j = i + 1; j < dstBndVtx_.size(); ++j) {
            if (!mapped(dstBndVtx_[j])) continue;
            const int vi = dstBndVtx_[i], vj = dstBndVtx_[j];
            // The first two mapped vertices are tried and no other pair after them: a failure
            // leaves as an exception. On success the vertex and edge maps may have been replaced
            // as well.
            deduceTransformationFromVertices({vtxMap_[vi], vtxMap_[vj]}, {vi, vj});
            return 2;
        }
    }
    return 0;
}

// --- Verification ---

void CopyMapping3::checkCurrentTransformation() {
    // Throws if the present transformation does not fit. Vertices are given ten times the usual
    // point tolerance here, which is wider than the limit that verifyTransformation applies.
    Array<double, 2> h;
    getHomMatrix(h);
    checkTransformation(h, srcBndVtx_, dstBndVtx_, 10.0 * resTol_);
    checkEdgeTransformation(h, srcBndEdg_, dstBndEdg_, true);
}

// Reports by its return value instead of throwing itself, but a missing transformation is deduced
// first, and that can throw. It demands a complete edge map and vertex map on the destination
// boundary.
bool CopyMapping3::verifyTransformation() {
    if (!hasTransformation() && deduceTransformation() == 0) return false;
    if (!hasTransformation()) return false;
    std::vector<char> used(static_cast<std::size_t>(std::max(srcMesh_->getNumEnt(1), 0)), 0);
    for (int e : dstBndEdg_) {
        if (e < 0 || static_cast<std::size_t>(e) >= edgMap_.size()) return false;
        const auto& entry = edgMap_[static_cast<std::size_t>(e)];
        if (entry.size() < 2) return false;
        // Picks the source edge in the middle of the chain. With three pairs the size is 6, so the
        // index is 2 * (3 / 2) = 2, the second pair. Two destination edges that share this middle
        // edge would cover the same part of the source, and the used flags reject that.
        const int mid = entry[2 * ((entry.size() / 2) / 2)];
        if (mid < 0 || static_cast<std::size_t>(mid) >= used.size() || used[static_cast<std::size_t>(mid)]) return false;
        used[static_cast<std::size_t>(mid)] = 1;
        if (!checkEdgeChainShape(e)) return false;
    }
    Array<double, 1> p(3), q(3);
    for (int v : dstBndVtx_) {
        if (v < 0 || static_cast<std::size_t>(v) >= vtxMap_.size()) return false;
        const int s = vtxMap_[static_cast<std::size_t>(v)];
        if (s < 0 || static_cast<std::uint64_t>(s) >= srcVtxCoords_.extent(1)) return false;
        for (int i = 0; i < 3; ++i) p(i) = srcVtxCoords_(i, s), q(i) = dstVtxCoords_(i, v);
        // The vertex map must agree with the geometry: the image of each mapped source vertex has
        // to lie within resTol_ of its destination vertex.
        if (!mapsPointWithin(p, q, resTol_)) return false;
    }
    return true;
}

// Checks that the source edges mapped to dstEdge form one connected chain whose image follows the
// edge. The entry for dstEdge must exist, since it is read without a range check;
// verifyTransformation tests this first.
bool CopyMapping3::checkEdgeChainShape(int dstEdge) const {
    const double l = arcLength(*dstMesh_, dstEdge);
    qnvec::Vector<std::pair<int, int>> chain;
    getMappedSourceChain(dstEdge, chain);
    std::set<int> entryEdges;
    const auto& entry = edgMap_[static_cast<std::size_t>(dstEdge)];
    for (std::size_t k = 0; k < entry.size(); k += 2) entryEdges.insert(entry[k]);
    // getMappedSourceChain stops where it can find no next edge, so a chain with fewer edges than
    // the entry means that the edges do not join up or that no start vertex was found.
    if (chain.size() != entryEdges.size()) return false;
    double ls = 0.0;
    for (const auto& [s, d] : chain) ls += arcLength(*srcMesh_, s);
    // Converts source length into destination length. For a destination edge of length 6 and
    // source edges of lengths 1 and 2 the ratio is 2, and the pieces start at 0 and at 1 * 2 = 2
    // along the destination edge.
    const double ratio = l / ls;
    const double tol = 10.0 * resTol_;
    const AdjList& edgVtx = srcAdj_(1, 0);
    double offset = 0.0;
    for (const auto& [s, d] : chain) {
        const AdjSet& ends = edgVtx[static_cast<std::size_t>(s)];
        if (ends.size() == 0) return false;
        // Picks the end vertex to pass on by comparing the walking direction with the side stored
        // for the first end: if they are equal the second end is used, otherwise the first. An
        // edge with a single end has no choice.
        const int w = ends.size() > 1 && d == ends[0].second ? ends[1].first : ends[0].first;
        if (!(edgeMatchDistance(s, dstEdge, w, offset * ratio, d, ratio) <= tol)) return false;
        offset += arcLength(*srcMesh_, s);
    }
    return true;
}

// Puts the source edges of one entry into walking order, from the source counterpart of the
// destination edge's start vertex. The directions come from the walk itself and not from the
// entry. pairs can be shorter than the entry, or empty, and callers have to compare the sizes.
void CopyMapping3::getMappedSourceChain(int dstEdge, qnvec::Vector<std::pair<int, int>>& pairs) const {
    pairs.clear();
    if (dstEdge < 0 || static_cast<std::size_t>(dstEdge) >= edgMap_.size()) return;
    const int nSrcEdg = srcMesh_->getNumEnt(1);
    std::set<int> s;
    const auto& entry = edgMap_[static_cast<std::size_t>(dstEdge)];
    for (std::size_t k = 0; k < entry.size(); k += 2)
        if (entry[k] >= 0 && entry[k] < nSrcEdg) s.insert(entry[k]);
    int v = -1, vEnd = -1;
    getEdgeEnds(dstAdj_(1, 0)[static_cast<std::size_t>(dstEdge)], v, vEnd);
    if (v < 0) return;
    int c = static_cast<std::size_t>(v) < vtxMap_.size() ? vtxMap_[static_cast<std::size_t>(v)] : -1;
    const AdjList& edgVtx = srcAdj_(1, 0);
    // Without a mapped start vertex the transformation decides: among the ends of the listed
    // edges, the one whose image is nearest to the destination start begins the walk. Squared
    // distances are enough for this comparison. With neither a map nor a transformation c stays -1
    // and the result is empty.
    if (c == -1 && hasTransformation()) {
        double best = qnGetInf();
        for (int e : s)
            for (const AdjItem& w : edgVtx[static_cast<std::size_t>(e)]) {
                double d = 0.0;
                for (int i = 0; i < 3; ++i) {
                    double x = translVect_[i];
                    for (int j = 0; j < 3; ++j) x += transfMatr_[i][j] * srcVtxCoords_(j, w.first);
                    d += (x - dstVtxCoords_(i, v)) * (x - dstVtxCoords_(i, v));
                }
                if (d < best) best = d, c = w.first;
            }
    }
    const AdjList& vtxEdg = srcAdj_(0, 1);
    // Every pass removes the edge it takes from the set, so the loop ends after at most as many
    // passes as there are edges, even if the chain closes on itself.
    while (!s.empty() && c >= 0 && static_cast<std::size_t>(c) < vtxEdg.size()) {
        int next = -1, side = 0;
        for (const AdjItem& e : vtxEdg[static_cast<std::size_t>(c)])
            if (s.count(e.first)) {
                next = e.first, side = e.second;
                break;
            }
        if (next < 0) break;
        pairs.emplace_back(next, side == 1 ? 1 : -1);
        s.erase(next);
        c = otherEnd(edgVtx[static_cast<std::size_t>(next)], c);
    }
}

// A negative fixedDstEdg_ means that no pair is prescribed, and any map passes. fixedDir_ = 0
// prescribes the pair but leaves its direction open. Otherwise the direction stored beside the
// source edge must be equal to it.
bool CopyMapping3::honoursFixedEdgePair() const {
    if (fixedDstEdg_ < 0) return true;
    if (static_cast<std::size_t>(fixedDstEdg_) >= edgMap_.size()) return false;
    const auto& entry = edgMap_[static_cast<std::size_t>(fixedDstEdg_)];
    for (std::size_t k = 0; k < entry.size(); k += 2)
        if (entry[k] == fixedSrcEdg_) return fixedDir_ == 0 || (k + 1 < entry.size() && entry[k + 1] == fixedDir_);
    return false;
}

// --- Strategies ---

bool CopyMapping3::matchVerticesByDistance() {
    // Pairs vertices whose coordinates already coincide, with no transformation applied. It is all
    // or nothing: one destination vertex without a partner clears the whole map.
    std::fill(vtxMap_.begin(), vtxMap_.end(), -1);
    // A limit for squared distances, equal to a deviation of resTol_ in each of three coordinates.
    // A resTol_ of 1e-6 gives 3e-12, a distance of about 1.73e-6.
    const double lim = 3.0 * resTol_ * resTol_;
    for (int v : dstBndVtx_) {
        double best = qnGetInf();
        int bestS = -1;
        for (int s : srcBndVtx_) {
            double d = 0.0;
            for (int i = 0; i < 3; ++i) d += (srcVtxCoords_(i, s) - dstVtxCoords_(i, v)) * (srcVtxCoords_(i, s) - dstVtxCoords_(i, v));
            if (d < best) best = d, bestS = s;
        }
        // The negated comparison also covers an empty source list, where best is still infinite.
        if (!(best < lim)) {
            std::fill(vtxMap_.begin(), vtxMap_.end(), -1);
            return false;
        }
        vtxMap_[static_cast<std::size_t>(v)] = bestS;
    }
    return true;
}

// An edge that lies on both boundaries is mapped to itself, forwards. The first such edge is
// enough, because mapEdgeComponents can extend a single entry to a whole component.
bool CopyMapping3::mapCommonEdge() {
    if (!sameMesh_) return false;
    const std::vector<char> src = marks(srcBndEdg_, srcMesh_->getNumEnt(1));
    for (int e : dstBndEdg_)
        if (marked(src, e)) {
            // edgMap_ may be shorter than the number of destination edges, so it is enlarged
            // before it is indexed.
            if (edgMap_.size() < static_cast<std::size_t>(dstMesh_->getNumEnt(1)))
                edgMap_.resize(static_cast<std::size_t>(dstMesh_->getNumEnt(1)));
            edgMap_[static_cast<std::size_t>(e)] = {e, 1};
            return true;
        }
    return false;
}

// Pairs each destination vertex with the source vertex at the far end of an edge that runs between
// the two boundaries. It needs both to be on one mesh, which is why the destination tables can
// serve for both sides.
bool CopyMapping3::matchVerticesByConnectingEdges() {
    if (!sameMesh_) return false;
    const int nEdg = dstMesh_->getNumEnt(1);
    const std::vector<char> dstE = marks(dstBndEdg_, nEdg), srcE = marks(srcBndEdg_, nEdg);
    const std::vector<char> srcV = marks(srcBndVtx_, dstMesh_->getNumEnt(0));
    const AdjList& vtxEdg = dstAdj_(0, 1);
    const AdjList& edgVtx = dstAdj_(1, 0);
    for (int a : dstBndVtx_) {
        for (const AdjItem& e : vtxEdg[static_cast<std::size_t>(a)]) {
            // Edges within either boundary are left out, since they connect vertices of the same
            // face and say nothing about the way across.
            if (marked(dstE, e.first) || marked(srcE, e.first)) continue;
            const int w = otherEnd(edgVtx[static_cast<std::size_t>(e.first)], a);
            if (marked(srcV, w)) {
                vtxMap_[static_cast<std::size_t>(a)] = w;
                break;
            }
        }
        // vtxMap_ is not cleared on entry, so a vertex that was mapped earlier passes here without
        // a connecting edge. One that is still at -1 makes the method fail and clears the whole
        // map.
        if (vtxMap_[static_cast<std::size_t>(a)] == -1) {
            std::fill(vtxMap_.begin(), vtxMap_.end(), -1);
            return false;
        }
    }
    return true;
}

// Drops entries of both maps from whatever step set them, including an edge pair present before
// the side-face search began.
void CopyMapping3::resetSideFaceMaps() {
    std::fill(vtxMap_.begin(), vtxMap_.end(), -1);
    edgMap_.assign(static_cast<std::size_t>(std::max(dstMesh_->getNumEnt(1), 0)), {});
}

// For each destination edge it crosses the neighbouring side face, walks round that face from one
// end of the edge to the other, and looks for source edges opposite. If the opposite edge is not
// on the source, the search goes on in the next face, so several layers of four-sided faces can
// lie between the two boundaries.
bool CopyMapping3::mapEdgesAcrossSideFaces() {
    if (!sameMesh_) return false;
    if (dstBndEdg_.empty()) return true;
    const int nEdg = dstMesh_->getNumEnt(1), nFac = dstMesh_->getNumEnt(2);
    const std::vector<char> srcE = marks(srcBndEdg_, nEdg);
    const AdjList& edgVtx = dstAdj_(1, 0);
    const AdjList& edgFac = dstAdj_(1, 2);
    const AdjList& facEdg = dstAdj_(2, 1);
    const AdjList& vtxEdg = dstAdj_(0, 1);
    auto fail = [&] {
        resetSideFaceMaps();
        return false;
    };
    if (edgMap_.size() < static_cast<std::size_t>(nEdg)) edgMap_.resize(static_cast<std::size_t>(nEdg));
    for (const int b0 : dstBndEdg_) {
        int e = -1, u = -1;
        getEdgeEnds(edgVtx[static_cast<std::size_t>(b0)], e, u);
        // An edge whose ends coincide has no two separate sides to walk along. This exit, like
        // those for faces with fewer than four edges and for walks of one step, returns without
        // resetSideFaceMaps, so entries recorded for earlier edges remain; fail clears them.
        if (e == u) return false;
        // e and u move on with each layer, so the ends of the original edge are kept for writing
        // the maps at the end.
        const int e0 = e, u0 = u;
        // leave is the face the search comes from, at first the destination face itself. The next
        // face is always the other one at the current edge.
        int b = b0, leave = dstEntities_[0];
        qnvec::Vector<int> chain;
        int start = -1, chainEnd = -1;
        bool found = false;
        for (int visited = 1; !found; ++visited) {
            // No path can cross more different faces than the mesh has, so this limit ends a
            // search that runs in a circle.
            if (visited > nFac) return fail();
            const AdjSet& faces = edgFac[static_cast<std::size_t>(b)];
            // The step across an edge is unique only if exactly two faces meet there.
            if (faces.size() != 2) return fail();
            const int f = faces[0].first != leave ? faces[0].first : faces[1].first;
            if (f == leave) return fail();
            const AdjSet& fEdges = facEdg[static_cast<std::size_t>(f)];
            const int nF = fEdges.size();
            if (nF < 4) return false;
            std::set<int> inF;
            for (const AdjItem& x : fEdges) inF.insert(x.first);
            // Example for a face with edges b, l, t, r: from the end e of b, step 1 follows l and
            // sets start. Step 2 follows t, and if t is a source edge the state becomes Open and t
            // joins the chain. Step 3 follows r, the state becomes Closed, and the walk arrives at
            // u.
            int cur = e, prev = b, steps = 0, second = -1, secondEnd = -1;
            enum { None, Open, Closed } state = None;
            chain.clear();
            while (true) {
                if (steps >= nF) return fail();
                int next = -1, meeting = 0;
                for (const AdjItem& x : vtxEdg[static_cast<std::size_t>(cur)])
                    if (inF.count(x.first)) {
                        ++meeting;
                        if (next < 0 && x.first != prev) next = x.first;
                    }
                // The walk has one possible continuation only if exactly two edges of the face
                // meet at the vertex. More would make the choice ambiguous, and fewer would be a
                // dead end.
                if (meeting != 2 || next < 0) return fail();
                const int far = otherEnd(edgVtx[static_cast<std::size_t>(next)], cur);
                ++steps;
                const bool isSrc = marked(srcE, next);
                if (steps == 1) {
                    start = far;
                } else if (steps == 2) {
                    if (next == b) return fail();
                    second = next, secondEnd = far;
                    if (isSrc) state = Open;
                } else if (state == Open && isSrc) {
                    if (next == b) return fail();
                } else if (state == Open) {
                    state = Closed;
                    // Source edges are collected without a gap from step 2 on, so at the first
                    // other edge their number must be steps - 2. In the four-sided example that is
                    // 3 - 2 = 1.
                    if (steps - 2 != static_cast<int>(chain.size() / 2)) return fail();
                }
                if (state == Open && isSrc && steps >= 2) {
                    int sStart = -1, sEnd = -1;
                    getEdgeEnds(srcAdj_(1, 0)[static_cast<std::size_t>(next)], sStart, sEnd);
                    chain.push_back(next);
                    // Direction 1 means that the walk enters the source edge at its own start
                    // vertex.
                    chain.push_back(sStart == cur ? 1 : -1);
                    chainEnd = far;
                }
                prev = next, cur = far;
                if (cur == u) break;
                // As long as no source edge has been met, the face must be four-sided: after three
                // steps the walk has to be at u, or there is no single opposite edge to continue
                // from.
                if (steps == 3 && state == None) return fail();
            }
            if (steps == 1) return false;
            // The walk reached u directly from a source edge, so there is no side edge that leads
            // back from the end of the chain to the destination.
            if (state == Open) return fail();
            if (state == Closed) {
                found = true;
                break;
            }
            // Moves one layer on: the opposite edge takes the place of b, its ends that of e and
            // u, and the face just crossed becomes the one to leave.
            b = second, e = start, u = secondEnd, leave = f;
        }
        // start and chainEnd come from the last face crossed, so with several layers the original
        // ends are mapped straight to the source boundary.
        vtxMap_[static_cast<std::size_t>(e0)] = start;
        vtxMap_[static_cast<std::size_t>(u0)] = chainEnd;
        edgMap_[static_cast<std::size_t>(b0)] = chain;
    }
    return true;
}

// Looks for a mapped vertex that has a suitable edge on both meshes and prescribes these two edges
// to each other for honoursFixedEdgePair, with the direction open. If no vertex qualifies, the
// fixed pair stays as it was.
void CopyMapping3::chooseFixedEdgePair() {
    const std::vector<char> srcMapped = marks(vtxMap_, srcMesh_->getNumEnt(0));
    std::vector<char> dstMapped(vtxMap_.size(), 0);
    for (std::size_t v = 0; v < vtxMap_.size(); ++v) dstMapped[v] = vtxMap_[v] != -1;
    auto pick = [](const CopyAdjTable& adj, int vertex, const std::vector<char>& mapped) {
        const AdjList& vtxEdg = adj(0, 1);
        const AdjList& edgVtx = adj(1, 0);
        for (const AdjItem& e : vtxEdg[static_cast<std::size_t>(vertex)]) {
            const AdjSet& ends = edgVtx[static_cast<std::size_t>(e.first)];
            // An edge with one end vertex is accepted at once, since vertex is that end. Any other
            // edge needs both ends among the mapped vertices.
            if (ends.size() == 1) return e.first;
            if (ends.size() == 2 && marked(mapped, ends[0].first) && marked(mapped, ends[1].first)) return e.first;
        }
        return -1;
    };
    for (std::size_t v = 0; v < vtxMap_.size(); ++v) {
        const int s = vtxMap_[v];
        if (s == -1) continue;
        const int se = pick(srcAdj_, s, srcMapped), de = pick(dstAdj_, static_cast<int>(v), dstMapped);
        if (se >= 0 && de >= 0) {
            fixedSrcEdg_ = se, fixedDstEdg_ = de, fixedDir_ = 0;
            return;
        }
    }
}

// Lists the edges of the source components that the vertex map touches: one mapped vertex suffices
// for an open component, a closed one needs two. The set sorts the result and removes repeats, and
// the -1 end marks of open chains are left out.
void CopyMapping3::collectMappedComponentEdges(qnvec::Vector<int>& out) const {
    const std::vector<char> mapped = marks(vtxMap_, srcMesh_->getNumEnt(0));
    std::set<int> edges;
    for (const EdgeComponent& c : srcEdgeComponents_) {
        int n = 0;
        for (int v : c.vertices) n += marked(mapped, v);
        if ((!c.closed && n >= 1) || (c.closed && n >= 2))
            for (int e : c.edges)
                if (e != -1) edges.insert(e);
    }
    out.assign(edges.begin(), edges.end());
}

// Works in two stages. With skipComponent = -1 it first tries a geometric fit. If that yields
// nothing usable, or if a component is to be skipped, it derives the edge map from the vertex map
// by walking along the components. Returns 1 on success and 0 if a component cannot be followed.
int CopyMapping3::fitAndCheckTransformation(int skipComponent) {
    if (skipComponent == -1) {
        const int r = deduceTransformation();
        // Result 2 has already gone through verifyTransformation. Result 1 comes straight from
        // three points and still needs the edge check below.
        if (r == 2) return 1;
        if (r == 1) {
            Array<double, 2> h;
            getHomMatrix(h);
            savedEdgMap_ = edgMap_;
            try {
                qnvec::Vector<int> edges;
                collectMappedComponentEdges(edges);
                checkEdgeTransformation(h, edges, dstBndEdg_, true);
                return 1;
            } catch (const qnbase::Exception&) {
                // The edge check can have altered the map before it threw, so the copy is put back
                // before the walk over the components starts.
                edgMap_ = savedEdgMap_;
            }
        }
    }
    const std::size_t nDst = static_cast<std::size_t>(std::max(dstMesh_->getNumEnt(1), 0));
    if (edgMap_.size() < nDst) edgMap_.resize(nDst);
    auto mapOf = [&](int v) {
        return v >= 0 && static_cast<std::size_t>(v) < vtxMap_.size() ? vtxMap_[static_cast<std::size_t>(v)] : -1;
    };
    for (std::size_t i = 0; i < dstEdgeComponents_.size(); ++i) {
        if (static_cast<int>(i) == skipComponent) continue;
        const EdgeComponent& dc = dstEdgeComponents_[i];
        if (dc.vertices.empty()) continue;
        // The walk starts at the image of the component's first vertex. The source position must
        // have an edge after it, so the closing vertex of an open chain does not qualify. An
        // unmapped first vertex has s = -1, finds no position and ends in a return of 0.
        const int s = mapOf(dc.vertices[0]);
        int g = -1;
        std::size_t n = 0;
        for (std::size_t k = 0; k < srcEdgeComponents_.size() && g < 0; ++k)
            for (std::size_t p = 0; p < srcEdgeComponents_[k].vertices.size(); ++p)
                if (srcEdgeComponents_[k].vertices[p] == s && s != -1 && srcEdgeComponents_[k].edges[p] != -1) {
                    g = static_cast<int>(k), n = p;
                    break;
                }
        if (g < 0) return 0;
        const EdgeComponent& sc = srcEdgeComponents_[static_cast<std::size_t>(g)];
        const std::size_t len = sc.vertices.size();
        // Follows the whole destination component while stepping through the source in one
        // direction, collecting the source edges passed on the way to the image of each next
        // vertex. savedEdgMap_ serves as scratch space and is emptied first, so a failed try
        // leaves nothing behind for the second.
        auto walk = [&](int dir) {
            savedEdgMap_.assign(nDst, {});
            std::size_t pos = n;
            for (std::size_t p = 0; p < dc.edges.size(); ++p) {
                const int e = dc.edges[p];
                if (e == -1) continue;
                const int target = mapOf(dc.vertices[(p + 1) % dc.vertices.size()]);
                if (target == -1) return false;
                std::size_t steps = 0;
                // At least one step is forced. If a destination edge begins and ends at the same
                // vertex, the target equals the start, and without this condition no source edge
                // would be collected.
                while (sc.vertices[pos] != target || steps == 0) {
                    // Stops a walk whose target does not lie on this source component.
                    if (++steps > len + 1) return false;
                    // Edge p lies between vertices p and p + 1, so going forwards uses the edge at
                    // pos and going backwards the one before it. With four entries and pos = 0,
                    // the backward step takes edge 3 and moves to vertex 3.
                    const std::size_t at = dir > 0 ? pos : wrap(static_cast<long long>(pos) - 1, len);
                    const int se = sc.edges[at];
                    // The end mark of an open chain: the walk may not jump from one end to the
                    // other.
                    if (se == -1) return false;
                    const bool same = sc.directions[at] == dc.directions[p];
                    savedEdgMap_[static_cast<std::size_t>(e)].push_back(se);
                    // The stored directions are relative to the order of each chain. Walking the
                    // source backwards reverses their meaning, so two edges that both have
                    // direction 1 give 1 on a forward walk and -1 on a backward one.
                    savedEdgMap_[static_cast<std::size_t>(e)].push_back((same == (dir > 0)) ? 1 : -1);
                    pos = dir > 0 ? wrap(static_cast<long long>(pos) + 1, len) : at;
                    if (sc.vertices[pos] == target) break;
                }
            }
            return true;
        };
        // Forward is tried first and the reverse only if that fails, so a component that fits both
        // ways is mapped forwards.
        if (!walk(1) && !walk(-1)) return 0;
        // The new pairs are appended to what the entry already holds. Components handled earlier
        // keep their entries even if a later one makes the method return 0.
        for (std::size_t e = 0; e < nDst; ++e)
            edgMap_[e].insert(edgMap_[e].end(), savedEdgMap_[e].begin(), savedEdgMap_[e].end());
    }
    return 1;
}

// Extends one known edge pair to the whole pair of components that contain it. Starting there, it
// steps along both and assigns to each destination edge as many source edges as its scaled length
// needs. The vertex pairs found on the way then determine the transformation. Returns 1 on
// success, otherwise 0, and throws for unsupported closed shapes.
int CopyMapping3::mapEdgeComponents(int direction) {
    const int nDstEdg = dstMesh_->getNumEnt(1), nSrcEdg = srcMesh_->getNumEnt(1);
    int eStar = -1;
    for (std::size_t e = 0; e < edgMap_.size() && e < static_cast<std::size_t>(nDstEdg); ++e)
        if (!edgMap_[e].empty()) {
            eStar = static_cast<int>(e);
            break;
        }
    if (eStar < 0) return 0;
    const auto& entry = edgMap_[static_cast<std::size_t>(eStar)];
    std::set<int> k;
    for (std::size_t i = 0; i < entry.size(); i += 2) {
        if (entry[i] < 0 || entry[i] >= nSrcEdg) return 0;
        k.insert(entry[i]);
    }
    const double l = arcLength(*dstMesh_, eStar);
    int o = -1, oEnd = -1;
    getEdgeEnds(dstAdj_(1, 0)[static_cast<std::size_t>(eStar)], o, oEnd);
    // With several source edges in the entry, the one with the smallest index represents the chain
    // and its stored direction counts for all.
    const int sStar = *k.begin();
    int dStar = 0;
    for (std::size_t i = 0; i < entry.size(); i += 2)
        if (entry[i] == sStar) {
            dStar = i + 1 < entry.size() ? entry[i + 1] : 0;
            break;
        }
    double ls = 0.0;
    for (int s : k) ls += arcLength(*srcMesh_, s);
    const AdjList& srcEdgVtx = srcAdj_(1, 0);
    const AdjList& srcVtxEdg = srcAdj_(0, 1);
    int v = -1;
    {
        int a = -1, b = -1;
        getEdgeEnds(srcEdgVtx[static_cast<std::size_t>(sStar)], a, b);
        // A 1 from either the entry or the argument is taken first, so -1 applies only if neither
        // of them is 1. v is the end of the source edge that belongs to the start of the
        // destination edge. With no direction from either side v stays -1 and the method gives up.
        if (dStar == 1 || direction == 1) {
            fixedSrcEdg_ = sStar, fixedDstEdg_ = eStar, fixedDir_ = 1;
            v = a;
        } else if (dStar == -1 || direction == -1) {
            fixedSrcEdg_ = sStar, fixedDstEdg_ = eStar, fixedDir_ = -1;
            v = b;
        }
    }
    if (v < 0) return 0;
    int g = v, cStar = sStar;
    // sStar need not be the first edge of the chain. From v the walk goes away from sStar over the
    // other listed edges until none follows, leaving g at the vertex where the chain begins and
    // cStar at its first edge. Coming back to v means that the listed edges form a loop, which is
    // refused.
    if (k.size() > 1) {
        std::set<int> taken;
        int last = sStar;
        while (true) {
            int next = -1;
            for (const AdjItem& x : srcVtxEdg[static_cast<std::size_t>(g)])
                if (x.first != last && k.count(x.first) && !taken.count(x.first)) {
                    next = x.first;
                    break;
                }
            if (next < 0) break;
            taken.insert(next);
            const int far = otherEnd(srcEdgVtx[static_cast<std::size_t>(next)], g);
            if (far == v)
                QN_THROW("Failed_to_deduce_transformation", "Periodic source edges are not supported.");
            g = far, last = next, cStar = next;
        }
    }
    // The position found must have an edge after it, so the closing vertex of an open chain is not
    // accepted as a start.
    auto findPos = [](const qnvec::Vector<EdgeComponent>& comps, int vertex, std::size_t& j, std::size_t& p) {
        for (j = 0; j < comps.size(); ++j)
            for (p = 0; p < comps[j].vertices.size(); ++p)
                if (comps[j].vertices[p] == vertex && comps[j].edges[p] != -1) return true;
        return false;
    };
    std::size_t j = 0, kPos = 0, lc = 0, m = 0;
    if (!findPos(srcEdgeComponents_, g, j, kPos) || !findPos(dstEdgeComponents_, o, lc, m)) return 0;
    // The starting entry is saved before the maps are emptied, since restore has to put it back
    // when the lengths do not fit. l, ls and the set k have been read from it by now.
    savedEdgMap_ = edgMap_;
    resetMaps();
    auto restore = [&] {
        resetMaps();
        edgMap_ = savedEdgMap_;
        return 0;
    };
    const double ratio = l / ls, t = dstMesh_->getResTol();
    const EdgeComponent& dc = dstEdgeComponents_[lc];
    const EdgeComponent& sc = srcEdgeComponents_[j];
    const std::size_t q = dc.edges.size(), ns = sc.edges.size();
    // Tells whether the starting edge lies after or before the starting vertex in the stored
    // order. Each side is then walked in its own sense, which allows components stored in opposite
    // orders.
    const bool dFwd = dc.edges[m] == eStar, sFwd = sc.edges[kPos] == cStar;
    qnvec::Vector<int> srcVerts, dstVerts;
    std::size_t sp = kPos, taken = 0;
    // Hands out the next source edge with its direction and the vertex reached. It refuses once
    // all slots are used or the next one is an end mark. Walking backwards from sp = 0 with ns = 4
    // takes edge 3 and reaches vertex 3.
    auto takeSource = [&](int& edge, int& dir, int& after) {
        if (taken >= ns) return false;
        const std::size_t at = sFwd ? sp : wrap(static_cast<long long>(sp) - 1, ns);
        edge = sc.edges[at];
        if (edge == -1) return false;
        dir = sc.directions[at];
        sp = sFwd ? wrap(static_cast<long long>(sp) + 1, ns) : at;
        after = sc.vertices[sp];
        ++taken;
        return true;
    };
    std::size_t dp = m;
    for (std::size_t step = 0; step < q; ++step) {
        const std::size_t at = dFwd ? dp : wrap(static_cast<long long>(dp) - 1, q);
        const int e = dc.edges[at];
        const int dDir = dc.directions[at];
        dp = dFwd ? wrap(static_cast<long long>(dp) + 1, q) : at;
        // The walk has come to the end of an open destination chain and goes on at its other end.
        // The source steps over one slot in parallel, and that slot counts as taken so that the
        // final comparison with ns works out.
        if (e == -1) {
            if (taken < ns) {
                sp = sFwd ? wrap(static_cast<long long>(sp) + 1, ns) : wrap(static_cast<long long>(sp) - 1, ns);
                ++taken;
            }
            continue;
        }
        const double le = arcLength(*dstMesh_, e);
        qnvec::Vector<int> got;
        double acc = 0.0;
        int se = -1, sd = 0, after = -1;
        if (!takeSource(se, sd, after)) return restore();
        got.push_back(se), got.push_back(sd);
        acc += arcLength(*srcMesh_, se);
        // Adds source edges until their scaled length reaches that of the destination edge. With
        // ratio 2, le = 6 and source edges 1 and 2, the quotient is first 6 / 2 = 3, so another
        // edge is taken, and then 6 / 6 = 1, which is accepted.
        while (le / (ratio * acc) > 10.0 * t + 1.0) {
            if (!takeSource(se, sd, after)) return restore();
            got.push_back(se), got.push_back(sd);
            acc += arcLength(*srcMesh_, se);
        }
        // The loop above stops once the sum is long enough; this test refuses a sum that is too
        // long. The destination vertex would then fall inside a source edge.
        if (std::fabs(le / (ratio * acc) - 1.0) > 10.0 * t) return restore();
        const int dAfter = dc.vertices[dp];
        vtxMap_[static_cast<std::size_t>(dAfter)] = after;
        srcVerts.push_back(after);
        dstVerts.push_back(dAfter);
        auto& out = edgMap_[static_cast<std::size_t>(e)];
        for (std::size_t i = 0; i < got.size(); i += 2) {
            const bool sameDir = got[i + 1] == dDir;
            out.push_back(got[i]);
            // sameDir compares the directions stored in the two chains. If one chain is walked
            // forwards and the other backwards, the meaning is reversed: equal stored directions
            // then give -1.
            out.push_back((dFwd == sFwd) == sameDir ? 1 : -1);
        }
    }
    // Source edges left over mean that the source component is longer than the destination one, so
    // the match is refused.
    if (taken < ns) return restore();
    if (!dc.closed) {
        if (sc.closed)
            QN_THROW("Failed_to_deduce_transformation", "Cannot map a closed edge component to an open component.");
        // A forward walk maps the vertex at the end of each edge and therefore never reaches the
        // first vertex of an open chain. It gets whichever end of the source chain is still free:
        // the last vertex, or the first if the last is already in use.
        const int first = dc.vertices[0];
        if (vtxMap_[static_cast<std::size_t>(first)] == -1) {
            const int lastV = sc.vertices.back();
            vtxMap_[static_cast<std::size_t>(first)] = contains(vtxMap_, lastV) ? sc.vertices[0] : lastV;
        }
    }
    if (!srcVerts.empty()) {
        try {
            // Vertex pairs with consistent lengths do not yet guarantee a similarity. A refusal
            // arrives as an exception and is turned into the return value 0.
            deduceTransformationFromVertices(srcVerts, dstVerts);
        } catch (const qnbase::Exception&) {
            return 0;
        }
        return 1;
    }
    bool anyUnmapped = false;
    for (int dv : dstBndVtx_) {
        if (vtxMap_[static_cast<std::size_t>(dv)] != -1) continue;
        anyUnmapped = true;
        if (!hasTransformation()) return restore();
        Array<double, 1> p(3), qd(3);
        for (int i = 0; i < 3; ++i) qd(i) = dstVtxCoords_(i, dv);
        int hit = -1;
        for (int s : srcBndVtx_) {
            for (int i = 0; i < 3; ++i) p(i) = srcVtxCoords_(i, s);
            if (mapsPointWithin(p, qd, resTol_)) {
                hit = s;
                break;
            }
        }
        if (hit < 0) return restore();
        vtxMap_[static_cast<std::size_t>(dv)] = hit;
    }
    return anyUnmapped ? fitAndCheckTransformation(-1) : 1;
}

// --- User vertex pairs ---

int CopyMapping3::findComponentOfVertex(const qnvec::Vector<EdgeComponent>& components, int vertex) {
    // A vertex that occurs in several components is reported for the first of them.
    for (std::size_t i = 0; i < components.size(); ++i)
        if (contains(components[i].vertices, vertex)) return static_cast<int>(i);
    return -1;
}

// Starting from the last given vertex pair, steps through the destination in stored order and
// through the source in the given direction, adding a vertex pair wherever the lengths agree.
// Destination lengths are divided by scale, so tol is a source length. It also adds one sample
// point pair per destination edge for the later fit.
bool CopyMapping3::matchComponents(const EdgeComponent& srcComp, const EdgeComponent& dstComp, double scale, double tol,
                                   int direction, qnvec::Vector<int>& srcVertices, qnvec::Vector<int>& dstVertices,
                                   qnvec::Vector<double>& srcSamples, qnvec::Vector<double>& dstSamples) const {
    srcSamples.clear();
    dstSamples.clear();
    if (srcVertices.empty() || dstVertices.empty()) return false;
    const std::size_t ns = srcComp.vertices.size(), nd = dstComp.vertices.size();
    if (ns == 0 || nd == 0) return false;
    auto posOf = [](const qnvec::Vector<int>& list, int x) {
        const auto it = std::find(list.begin(), list.end(), x);
        return it == list.end() ? -1LL : static_cast<long long>(it - list.begin());
    };
    long long d = posOf(srcComp.vertices, srcVertices.back());
    long long i = posOf(dstComp.vertices, dstVertices.back());
    if (d < 0 || i < 0) return false;
    // The given vertex is the closing one of an open destination chain. The walk restarts at the
    // chain's beginning and the source steps over its own end mark. With direction = -1, d = 0 and
    // ns = 3, d becomes -1, which wraps to position 2, the other end of the source.
    if (dstComp.edges[static_cast<std::size_t>(i)] == -1) d += direction, i = 0;
    auto dstLen = [&](long long at) {
        const int e = dstComp.edges[static_cast<std::size_t>(at)];
        return e == -1 ? 0.0 : arcLength(*dstMesh_, e) / scale;
    };
    double f = dstLen(i), sum = 0.0;
    bool sampled = false;
    // Each pass uses one source slot, so the loop goes once round the source component. End marks
    // that are stepped over are counted as well.
    for (std::size_t rep = 0; rep < ns; ++rep) {
        const std::size_t at = wrap(direction > 0 ? d : d - 1, ns);
        const int se = srcComp.edges[at];
        if (se == -1) return false;
        const double h = arcLength(*srcMesh_, se);
        sum += h;
        const int de = dstComp.edges[static_cast<std::size_t>(i)];
        // Taken once per destination edge, on the source edge that contains half of the scaled
        // length f. The tolerance lets an edge that ends almost exactly at the half qualify.
        if (!sampled && de != -1 && sum > (f - tol) * 0.5) {
            double q[3], p[3];
            pointAt(*dstMesh_, de, std::min(f * 0.5, arcLength(*dstMesh_, de)), q);
            // Turns the half length into a position on the current source edge. With f = 4 and
            // source edges of lengths 1 and 3, the second edge gives sum = 4 and h = 3, so local =
            // 2 - (4 - 3) = 1. If the edge is run through against its own direction, the position
            // is counted from the other end: 3 - 1 = 2.
            double local = std::clamp(f * 0.5 - (sum - h), 0.0, h);
            if (direction * (srcComp.directions[at] == 0 ? 1 : srcComp.directions[at]) < 0) local = h - local;
            pointAt(*srcMesh_, se, local, p);
            srcSamples.insert(srcSamples.end(), p, p + 3);
            dstSamples.insert(dstSamples.end(), q, q + 3);
            sampled = true;
        }
        d += direction;
        // The source has reached the end of the destination edge. For f = 3 and source edges 1 and
        // 2 the sum is first 1, which just continues, and then 3, which gives a vertex pair and
        // starts the next edge with a sum of zero.
        if (std::fabs(sum - f) < tol) {
            i = static_cast<long long>(wrap(i + 1, nd));
            if (dstComp.edges[static_cast<std::size_t>(i)] == -1) {
                i = 0;
                d += direction;
                ++rep;
            }
            srcVertices.push_back(srcComp.vertices[wrap(d, ns)]);
            dstVertices.push_back(dstComp.vertices[static_cast<std::size_t>(i)]);
            f = dstLen(i);
            sum = 0.0;
            sampled = false;
        } else if (sum > f) {
            // The sum went past the end of the destination edge by tol or more, so no source
            // vertex corresponds to the vertex there.
            return false;
        }
    }
    // sum is set to exactly zero at each match, so the comparison needs no tolerance. Any other
    // value means that the source ended in the middle of a destination edge.
    return sum == 0.0;
}

// Fits a similarity to three of the given pairs and checks it against the whole boundary, first as
// a rotation and then mirrored. On failure both maps are put back and message says which check
// refused it, but transfMatr_ and translVect_ keep the last fit that was computed.
bool CopyMapping3::fitTransformationToPointMap(const qnvec::Vector<int>& srcVertices,
                                               const qnvec::Vector<int>& dstVertices,
                                               const qnvec::Vector<double>& srcSamples,
                                               const qnvec::Vector<double>& dstSamples, std::string& message) {
    message.clear();
    const qnvec::Vector<int> keptVtx = vtxMap_;
    const EdgeMap keptEdg = edgMap_;
    qnvec::Vector<double> sp, dp;
    for (std::size_t k = 0; k < srcVertices.size() && k < dstVertices.size(); ++k) {
        for (int i = 0; i < 3; ++i) sp.push_back(srcVtxCoords_(i, srcVertices[k]));
        for (int i = 0; i < 3; ++i) dp.push_back(dstVtxCoords_(i, dstVertices[k]));
    }
    // Vertices come first and are preferred. The samples help when the vertices alone do not give
    // three independent points.
    sp.insert(sp.end(), srcSamples.begin(), srcSamples.end());
    dp.insert(dp.end(), dstSamples.begin(), dstSamples.end());
    const double a = resTol_;
    qnvec::Vector<double> s3, d3;
    const std::size_t n = std::min(sp.size(), dp.size()) / 3;
    for (std::size_t k = 0; k < n && d3.size() < 9; ++k) {
        // The third point must lie off the line through the first two, with both distances at
        // least resTol_. If the first two points are closer together than that, no third point is
        // accepted and the fit ends with too few points.
        if (d3.size() == 6) {
            const V3 d1 = sub(d3.data() + 3, d3.data()), d2 = sub(dp.data() + 3 * k, d3.data());
            const double l1 = std::sqrt(dot(d1, d1)), l2 = std::sqrt(dot(d2, d2));
            const double c = std::fabs(dot(d1, d2)) / (l1 * l2);
            if (!(l1 >= a && l2 >= a && std::fabs(c - 1.0) >= 1e-4)) continue;
        }
        s3.insert(s3.end(), sp.begin() + 3 * k, sp.begin() + 3 * k + 3);
        d3.insert(d3.end(), dp.begin() + 3 * k, dp.begin() + 3 * k + 3);
    }
    if (d3.size() < 9) {
        message = "Too few linearly independent points found.";
        return false;
    }
    // A bit set over both tries: 1 for no similarity, 2 for vertices that do not fit, 4 for edges
    // that do not fit. A value of 3 therefore reports the vertex map, and anything from 4 upwards
    // the edges.
    int flags = 0;
    for (int mirror = 0; mirror < 2; ++mirror) {
        if (!computeTransformation(s3.data(), d3.data(), mirror)) {
            flags |= 1;
            continue;
        }
        Array<double, 2> h;
        getHomMatrix(h);
        bool vertexOk = true;
        try {
            checkTransformation(h, srcBndVtx_, dstBndVtx_, a);
        } catch (const qnbase::Exception&) {
            flags |= 2;
            vertexOk = false;
        }
        try {
            qnvec::Vector<int> edges;
            collectMappedComponentEdges(edges);
            checkEdgeTransformation(h, edges, dstBndEdg_, vertexOk);
            // The edge check runs even after the vertices have failed, so that its bit is
            // recorded, but success requires both.
            if (vertexOk) return true;
        } catch (const qnbase::Exception&) {
            flags |= 4;
        }
    }
    vtxMap_ = keptVtx;
    edgMap_ = keptEdg;
    if (flags >= 4) message = "Failed to determine transformation from point map.";
    else if (flags == 1) message = "Failed to find edge map.";
    else message = "Failed to find vertex map.";
    return false;
}

// Turns given vertex pairs into a verified transformation with its vertex and edge maps, or
// throws. Which way round the source component runs is not known, so both directions are tried and
// compared.
void CopyMapping3::deduceTransformationFromVertices(const qnvec::Vector<int>& srcVertices,
                                                    const qnvec::Vector<int>& dstVertices) {
    const double tol = getPointTol(srcBndEdg_, dstBndEdg_);
    const auto nSrcV = static_cast<int>(srcVtxCoords_.extent(1)), nDstV = static_cast<int>(dstVtxCoords_.extent(1));
    for (int v : dstVertices)
        if (v < 0 || v >= nDstV) QN_THROW("Failed_to_deduce_transformation", "Vertex not found on destination edge component.");
    for (int v : srcVertices)
        if (v < 0 || v >= nSrcV) QN_THROW("Failed_to_deduce_transformation", "Vertex not found on source edge component.");
    double scale = 0.0;
    // One pair gives no distance to compare, so the scale comes from the boundary lengths. With
    // more pairs it is the ratio of the distances between the first two vertices: destination
    // distance 6 and source distance 2 give 3.
    if (srcVertices.size() == 1 && dstVertices.size() == 1) {
        scale = getBoundaryLengthRatio(srcAdj_, dstAdj_, srcEntities_, dstEntities_);
    } else {
        if (srcVertices.size() != dstVertices.size() || srcVertices.size() < 2)
            QN_THROW("Failed_to_deduce_transformation", "Wrong number of source and destination vertices specified.");
        double dd = 0.0, ds = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double x = dstVtxCoords_(i, dstVertices[0]) - dstVtxCoords_(i, dstVertices[1]);
            const double y = srcVtxCoords_(i, srcVertices[0]) - srcVtxCoords_(i, srcVertices[1]);
            dd += x * x, ds += y * y;
        }
        scale = std::sqrt(dd) / std::sqrt(ds);
    }
    // matchComponents continues from the last pair, so it is the last vertices that select the two
    // components.
    const int dComp = findComponentOfVertex(dstEdgeComponents_, dstVertices.back());
    if (dComp < 0) QN_THROW("Failed_to_deduce_transformation", "Vertex not found on destination edge component.");
    const int sComp = findComponentOfVertex(srcEdgeComponents_, srcVertices.back());
    if (sComp < 0) QN_THROW("Failed_to_deduce_transformation", "Vertex not found on source edge component.");
    const qnvec::Vector<int> keptVtx = vtxMap_;
    const EdgeMap keptEdg = edgMap_;
    struct Attempt {
        bool matched = false;
        bool good = false;
        double trace = 0.0;
        Matrix m;
        qnvec::Vector<double> t;
        qnvec::Vector<int> vtx;
        EdgeMap edg;
        std::string message;
    };
    auto attempt = [&](int direction) {
        Attempt r;
        // Both tries have to start from the same maps, because a try can change them even when it
        // is refused later.
        vtxMap_ = keptVtx;
        edgMap_ = keptEdg;
        qnvec::Vector<int> sv = srcVertices, dv = dstVertices;
        qnvec::Vector<double> ss, dsm;
        r.matched = matchComponents(srcEdgeComponents_[static_cast<std::size_t>(sComp)],
                                    dstEdgeComponents_[static_cast<std::size_t>(dComp)], scale, tol, direction, sv, dv,
                                    ss, dsm);
        if (!r.matched) return r;
        // The order counts: the fit sets the transformation and the edge map that
        // verifyTransformation checks, and the prescribed edge pair can be tested only on the
        // finished map.
        r.good = fitTransformationToPointMap(sv, dv, ss, dsm, r.message) && verifyTransformation() &&
                 honoursFixedEdgePair();
        if (r.good) {
            // For a scaled rotation the trace is k * (1 + 2 cos(angle)), so at equal scale a
            // larger trace means a smaller turn. The identity has 3, a half turn has -1.
            for (int i = 0; i < sdim_; ++i) r.trace += transfMatr_[i][i];
            r.m = transfMatr_, r.t = translVect_, r.vtx = vtxMap_, r.edg = edgMap_;
        }
        return r;
    };
    const Attempt plus = attempt(1);
    const Attempt minus = attempt(-1);
    // Needed for either winner: after the second try the members hold its state, and this copies
    // the chosen result back as a whole.
    auto keep = [&](const Attempt& a) {
        transfMatr_ = a.m, translVect_ = a.t, vtxMap_ = a.vtx, edgMap_ = a.edg;
    };
    if (minus.good) {
        // If both directions fit, as can happen with a symmetric boundary, the larger trace
        // decides. On a tie the forward direction is kept.
        keep(!plus.good || minus.trace > plus.trace ? minus : plus);
        return;
    }
    if (plus.good) {
        keep(plus);
        return;
    }
    if (minus.matched) QN_THROW("Failed_to_deduce_transformation", minus.message);
    QN_THROW("Failed_to_deduce_transformation", plus.message);
}

// --- Face map on domain boundaries ---

namespace {

// The (face, side) row of a domain in a domain-to-face list (rows shifted by one).
const AdjSet& domainFaces(const AdjList& domFac, int domain) {
    TAVREL_ASSERT(domain >= 0 && static_cast<std::size_t>(domain) + 1 < domFac.size());
    return domFac[static_cast<std::size_t>(domain) + 1];
}

inline bool isFinite(const qnvec::DVec3& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }

// The order by face is what findRecord needs for its binary search; the mapped flag only makes the
// order complete.
bool byFace(const CopyMapping3::FaceRecord& a, const CopyMapping3::FaceRecord& b) {
    return a.face != b.face ? a.face < b.face : a.mapped < b.mapped;
}

// The position of face in the records sorted by face; -1 when it has none.
long findRecord(const qnvec::Vector<CopyMapping3::FaceRecord>& records, int face) {
    // The records must be sorted by face. In an unsorted list a face that is present could go
    // unfound.
    const auto it = std::lower_bound(records.begin(), records.end(), face,
                                     [](const CopyMapping3::FaceRecord& r, int f) { return r.face < f; });
    return it != records.end() && it->face == face ? static_cast<long>(it - records.begin()) : -1;
}

}  // namespace

// Fills facMap_ in two stages: first by topology through the edge map, then by distance for the
// groups that stay undecided. Only the first destination domain decides which way is taken. The
// edge and vertex maps and the transformation should be in place beforehand.
void CopyMapping3::mapBoundaries(const qnvec::Vector<int>& srcDomains, const qnvec::Vector<int>& dstDomains) {
    TAVREL_ASSERT(adjacencySet_ && !dstDomains.empty());
    const int dstDomain = dstDomains[0];
    const AdjList& dstDomVtx = dstAdj_(3, 0);
    TAVREL_ASSERT(dstDomain >= 0 && static_cast<std::size_t>(dstDomain) + 1 < dstDomVtx.size());
    if (dstDomVtx[static_cast<std::size_t>(dstDomain) + 1].size() == 0) {
        // A destination boundary without vertices offers no edges to start from at a vertex, so
        // the faces are compared by inner points. The last argument is the shifted row, and the
        // callee subtracts the 1 again.
        mapFacesByInnerPoints(srcDomains, dstDomains, dstDomain + 1);
        return;
    }
    qnvec::Vector<qnvec::Vector<int>> candidates, groups;
    if (mapBoundaryFaceGroups(srcDomains, dstDomains, candidates, groups)) return;
    for (std::size_t j = 0; j < groups.size(); ++j) {
        const qnvec::Vector<int>& group = groups[j];
        // Groups the topological matching assigned keep their face.
        if (candidates[j].empty() || group.empty() || facMap_[static_cast<std::size_t>(group[0])] >= 0) continue;
        int c = -1;
        // The members of a group go to the same destination face, so the first member that yields
        // a usable face decides for all.
        for (std::size_t k = 0; k < group.size() && c == -1; ++k) c = findClosestCandidateFace(group[k], candidates[j]);
        if (c == -1) QN_THROW("Failed_to_copy_mesh", "Could not find a map on boundaries.");
        for (int f : group) facMap_[static_cast<std::size_t>(f)] = c;
    }
    // A face that bounds one source domain on one side must have found its destination face.
    const AdjList& srcDomFac = srcAdj_(3, 2);
    // A face listed once, and not with side 2, has one source domain on just one side and so lies
    // on the outside. Faces between two source domains are listed twice, and those with side 2
    // have the same domain on both sides; these may stay at -1.
    std::vector<int> listed(facMap_.size(), 0);
    std::vector<char> twice(facMap_.size(), 0);
    for (int d : srcDomains)
        for (const AdjItem& f : domainFaces(srcDomFac, d)) {
            ++listed[static_cast<std::size_t>(f.first)];
            if (f.second == 2) twice[static_cast<std::size_t>(f.first)] = 1;
        }
    for (std::size_t f = 0; f < facMap_.size(); ++f)
        if (listed[f] == 1 && !twice[f] && facMap_[f] < 0)
            QN_THROW("Failed_to_copy_mesh", "Could not find a map on boundaries.");
}

// Matches groups of source faces to destination faces through their mapped edges, repeating until
// all are settled or a pass changes nothing. Returns true only for a complete match. On false,
// candidates and groups keep what was found so that mapBoundaries can decide the rest by distance.
bool CopyMapping3::mapBoundaryFaceGroups(const qnvec::Vector<int>& srcDomains, const qnvec::Vector<int>& dstDomains,
                                         qnvec::Vector<qnvec::Vector<int>>& candidates,
                                         qnvec::Vector<qnvec::Vector<int>>& groups) {
    if (!adjacencySet_) return false;
    const auto nSrcFac = static_cast<std::size_t>(std::max(srcMesh_->getNumEnt(2), 0));
    facMap_.assign(nSrcFac, -1);
    qnvec::Vector<FaceRecord> a, b;
    std::vector<char> twice(nSrcFac, 0);
    for (int d : srcDomains)
        for (const AdjItem& f : domainFaces(srcAdj_(3, 2), d)) {
            a.push_back({f.first, false});
            if (f.second == 2) twice[static_cast<std::size_t>(f.first)] = 1;
        }
    for (int d : dstDomains)
        for (const AdjItem& f : domainFaces(dstAdj_(3, 2), d)) b.push_back({f.first, false});
    // A face met a second time in the rows of the source domains lies between two of them. It
    // disappears inside the combined source and needs no destination face.
    qnvec::TvBoolVector shared(nSrcFac);
    {
        std::vector<char> seen(nSrcFac, 0);
        for (const FaceRecord& r : a) {
            if (seen[static_cast<std::size_t>(r.face)]) shared.set(static_cast<std::size_t>(r.face));
            seen[static_cast<std::size_t>(r.face)] = 1;
        }
    }
    auto sortUnique = [](qnvec::Vector<FaceRecord>& v) {
        std::sort(v.begin(), v.end(), byFace);
        v.erase(std::unique(v.begin(), v.end(),
                            [](const FaceRecord& x, const FaceRecord& y) { return x.face == y.face && x.mapped == y.mapped; }),
                v.end());
    };
    // Sorting has to come before the grouping: groupOf refers to positions in a, and findRecord
    // searches both lists by binary search.
    sortUnique(a);
    sortUnique(b);
    qnvec::Vector<int> groupOf;
    groupSourceFaces(a, shared, groupOf, groups);
    candidates.assign(groups.size(), {});
    long remaining = 0;
    for (const FaceRecord& r : a)
        if (!shared(static_cast<std::size_t>(r.face))) ++remaining;
    // Settling one group takes its destination face away from the others. A group with two
    // candidates in the first pass can therefore have one in the next, which is why the passes are
    // repeated.
    for (;;) {
        if (remaining < 1) {
            for (const FaceRecord& r : b)
                if (!r.mapped) return false;
            for (const FaceRecord& r : a)
                if (!r.mapped && !shared(static_cast<std::size_t>(r.face))) return false;
            return true;
        }
        bool changed = false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].mapped || shared(static_cast<std::size_t>(a[i].face))) continue;
            const auto g = static_cast<std::size_t>(groupOf[i]);
            qnvec::Vector<int> list;
            const int r = findFaceForGroup(b, groups[g], list);
            candidates[g] = list;
            if (r >= 0) {
                for (int s : groups[g]) {
                    facMap_[static_cast<std::size_t>(s)] = r;
                    a[static_cast<std::size_t>(findRecord(a, s))].mapped = true;
                    --remaining;
                }
                b[static_cast<std::size_t>(findRecord(b, r))].mapped = true;
                changed = true;
            } else if (r == -2) {
                // No destination face fits. That is acceptable only for a face with the same
                // domain on both sides; it counts as settled and keeps -1 in facMap_.
                if (!twice[static_cast<std::size_t>(a[i].face)]) return false;
                a[i].mapped = true;
                --remaining;
            }
        }
        if (!changed) return false;
    }
}

// Source faces that meet at an edge without a counterpart on the destination must be parts of one
// destination face. If 2 and 5 meet at such an edge while the edge between 5 and 9 is mapped, the
// groups are {2, 5} and {9}. Shared faces get no links and stay alone.
void CopyMapping3::groupSourceFaces(const qnvec::Vector<FaceRecord>& a, const qnvec::TvBoolVector& shared,
                                    qnvec::Vector<int>& groupOf, qnvec::Vector<qnvec::Vector<int>>& groups) const {
    std::vector<char> imaged(static_cast<std::size_t>(std::max(srcMesh_->getNumEnt(1), 0)), 0);
    for (const auto& entry : edgMap_)
        for (std::size_t k = 0; k < entry.size(); k += 2)
            if (entry[k] >= 0 && static_cast<std::size_t>(entry[k]) < imaged.size())
                imaged[static_cast<std::size_t>(entry[k])] = 1;
    const AdjList& facEdg = srcAdj_(2, 1);
    const AdjList& edgFac = srcAdj_(1, 2);
    auto isShared = [&](int f) { return static_cast<std::size_t>(f) < shared.size() && shared(static_cast<std::size_t>(f)); };
    qnvec::Vector<std::pair<int, int>> links;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int m = a[i].face;
        if (isShared(m)) continue;
        for (const AdjItem& e : facEdg[static_cast<std::size_t>(m)]) {
            if (imaged[static_cast<std::size_t>(e.first)]) continue;
            for (const AdjItem& v : edgFac[static_cast<std::size_t>(e.first)]) {
                // Looking only at smaller face numbers records each pair once and leaves out the
                // face itself.
                if (v.first >= m || isShared(v.first)) continue;
                const long j = findRecord(a, v.first);
                if (j >= 0) links.emplace_back(static_cast<int>(i), static_cast<int>(j));
            }
        }
    }
    const int n = conComp(groupOf, static_cast<int>(a.size()), links, true);
    groups.assign(static_cast<std::size_t>(n), {});
    for (std::size_t i = 0; i < a.size(); ++i) groups[static_cast<std::size_t>(groupOf[i])].push_back(a[i].face);
}

// Intersects the destination faces found at the images of the group's edges, leaving out those
// already assigned. Returns the face if exactly one remains, -1 if several do, and -2 if there is
// none. The caller must pass in an empty candidates list.
int CopyMapping3::findFaceForGroup(const qnvec::Vector<FaceRecord>& b, const qnvec::Vector<int>& group,
                                   qnvec::Vector<int>& candidates) const {
    // Per source edge the first destination edge whose chain holds it.
    std::vector<int> image(static_cast<std::size_t>(std::max(srcMesh_->getNumEnt(1), 0)), -1);
    // Running from the highest index down lets the lowest destination edge write last and thereby
    // win.
    for (std::size_t k = edgMap_.size(); k-- > 0;)
        for (std::size_t j = 0; j < edgMap_[k].size(); j += 2) {
            const int s = edgMap_[k][j];
            if (s >= 0 && static_cast<std::size_t>(s) < image.size()) image[static_cast<std::size_t>(s)] = static_cast<int>(k);
        }
    const AdjList& facEdg = srcAdj_(2, 1);
    const AdjList& dstEdgFac = dstAdj_(1, 2);
    std::vector<int> count(b.size(), 0);
    int lists = 0;
    std::vector<long> list;
    for (int f : group)
        for (const AdjItem& e : facEdg[static_cast<std::size_t>(f)]) {
            const int k = image[static_cast<std::size_t>(e.first)];
            if (k < 0) continue;
            list.clear();
            for (const AdjItem& g : dstEdgFac[static_cast<std::size_t>(k)]) {
                const long p = findRecord(b, g.first);
                if (p >= 0 && !b[static_cast<std::size_t>(p)].mapped) list.push_back(p);
            }
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            // Every list adds at most 1 per face, so a face common to all lists ends with a count
            // equal to lists. Edges with faces {1, 4} and {4, 6} give face 4 a count of 2 out of 2
            // lists, and it alone remains.
            for (long p : list) ++count[static_cast<std::size_t>(p)];
            ++lists;
        }
    qnvec::Vector<int> found;
    // With no mapped edge in the group there is nothing to intersect. Without this condition each
    // count of 0 would equal lists and every destination face would seem to fit.
    if (lists > 0)
        for (std::size_t p = 0; p < b.size(); ++p)
            if (count[p] == lists) found.push_back(b[p].face);
    if (found.empty()) return -2;
    if (found.size() == 1) {
        candidates.push_back(found[0]);
        return found[0];
    }
    candidates = found;
    return -1;
}

// Maps one point of the source face and takes the nearest candidate that is not yet in use. No
// tolerance applies: the nearest face wins however far away it is. Returns -1 if every candidate
// is taken or the mapped point is not finite.
int CopyMapping3::findClosestCandidateFace(int srcFace, const qnvec::Vector<int>& candidates) const {
    std::vector<char> used(static_cast<std::size_t>(std::max(dstMesh_->getNumEnt(2), 0)), 0);
    for (int d : facMap_)
        if (d >= 0 && static_cast<std::size_t>(d) < used.size()) used[static_cast<std::size_t>(d)] = 1;
    const auto nSrcV = static_cast<std::size_t>(srcVtxCoords_.extent(1));
    std::vector<int> inverse(nSrcV, -1);
    for (std::size_t v = 0; v < vtxMap_.size(); ++v)
        if (vtxMap_[v] >= 0 && static_cast<std::size_t>(vtxMap_[v]) < nSrcV)
            inverse[static_cast<std::size_t>(vtxMap_[v])] = static_cast<int>(v);
    double p[3] = {0.0, 0.0, 0.0};
    bool found = false;
    // A vertex with no destination counterpart is preferred. A mapped one lands on a destination
    // vertex, where several candidates can meet at distance zero and so cannot be told apart.
    for (const AdjItem& v : srcAdj_(2, 0)[static_cast<std::size_t>(srcFace)])
        if (inverse[static_cast<std::size_t>(v.first)] < 0) {
            for (int i = 0; i < 3; ++i) p[i] = srcVtxCoords_(i, v.first);
            found = true;
            break;
        }
    if (!found) {
        // Never-set inner points count as not given.
        const auto f = static_cast<std::size_t>(srcFace);
        if (f >= facInnerPoints_.size() || !facInnerPoints_[f].given)
            QN_THROW("Internal_mesh_error", "Face mapping error.");
        for (int i = 0; i < 3; ++i) p[i] = facInnerPoints_[f].point[static_cast<std::size_t>(i)];
    }
    TAVREL_ASSERT(hasTransformation());
    qnvec::DVec3 q;
    double* qp[3] = {&q.x, &q.y, &q.z};
    for (int i = 0; i < 3; ++i) {
        double x = translVect_[static_cast<std::size_t>(i)];
        for (int j = 0; j < 3; ++j) x += transfMatr_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * p[j];
        *qp[i] = x;
    }
    const Geom3& geom = geom3_cast(*dstMesh_);
    int best = -1;
    double bestDist = std::numeric_limits<double>::infinity();
    // A point that is not finite lies on no face.
    if (!isFinite(q)) return -1;
    for (int c : candidates) {
        if (c < 0 || static_cast<std::size_t>(c) >= used.size() || used[static_cast<std::size_t>(c)]) continue;
        qngeom::Param2d out;
        const double d = geom.pointProjectFac(c, qngeom::Param2d{qnGetNaN(), qnGetNaN(), c}, q, out);
        if (best < 0 || d < bestDist) best = c, bestDist = d;
    }
    return best;
}

// Used when the destination boundary has no vertices. The inner point of each source face is
// transformed, and the face goes to the first destination face within ten times resTol_. Several
// source faces may get the same destination face. The inner points must have been set and a
// transformation must exist.
void CopyMapping3::mapFacesByInnerPoints(const qnvec::Vector<int>& srcDomains, const qnvec::Vector<int>& dstDomains,
                                         int dstDomainRow) {
    (void)dstDomains;
    const auto nSrcFac = static_cast<std::size_t>(std::max(srcMesh_->getNumEnt(2), 0));
    const auto nDstFac = static_cast<std::size_t>(std::max(dstMesh_->getNumEnt(2), 0));
    facMap_.assign(nSrcFac, -1);
    if (!adjacencySet_) QN_THROW("Internal_mesh_error", "Adjacency matrix was not found.");
    if (!facInnerPointsSet_)
        QN_THROW("Internal_mesh_error", "Array with inner point coordinates for each face was not specified.");
    qnvec::TvBoolVector srcFaces(nSrcFac), shared(nSrcFac), dstFaces(nDstFac), hit(nDstFac);
    for (int d : srcDomains)
        for (const AdjItem& f : domainFaces(srcAdj_(3, 2), d)) {
            const auto i = static_cast<std::size_t>(f.first);
            // The second listing of a face marks it as lying between two source domains; such a
            // face may end without a counterpart.
            if (srcFaces(i)) shared.set(i);
            srcFaces.set(i);
        }
    for (const AdjItem& f : domainFaces(dstAdj_(3, 2), dstDomainRow - 1)) dstFaces.set(static_cast<std::size_t>(f.first));
    TAVREL_ASSERT(hasTransformation());
    const Geom3& geom = geom3_cast(*dstMesh_);
    const double tol = 10.0 * resTol_;
    for (std::size_t h = 0; h < nSrcFac; ++h) {
        if (!srcFaces(h)) continue;
        if (h >= facInnerPoints_.size() || !facInnerPoints_[h].given) QN_THROW("Internal_mesh_error", "Face mapping error.");
        const qnvec::Vector<double>& p = facInnerPoints_[h].point;
        double x[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = translVect_[static_cast<std::size_t>(i)];
            for (int j = 0; j < 3; ++j)
                x[i] += transfMatr_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * p[static_cast<std::size_t>(j)];
        }
        const qnvec::DVec3 q(x[0], x[1], x[2]);
        // The test for finite coordinates is part of the loop condition, so a bad point skips the
        // search and the face stays unmapped for the final check.
        for (std::size_t i = 0; i < nDstFac && isFinite(q); ++i) {
            if (!dstFaces(i)) continue;
            qngeom::Param2d out;
            const int face = static_cast<int>(i);
            if (geom.pointProjectFac(face, qngeom::Param2d{qnGetNaN(), qnGetNaN(), face}, q, out) <= tol) {
                facMap_[h] = face;
                // Clearing the flag marks the source face as done, so what is left in srcFaces
                // after the loop is the unmapped rest.
                srcFaces.clear(h);
                hit.set(i);
                break;
            }
        }
    }
    // hit is set only for faces in dstFaces, so a difference means a destination face that no
    // source face reached.
    for (std::size_t i = 0; i < nDstFac; ++i)
        if (dstFaces(i) != hit(i)) QN_THROW("Internal_mesh_error", "Unmapped destination face was found.");
    for (std::size_t h = 0; h < nSrcFac; ++h)
        if (srcFaces(h) && !shared(h)) QN_THROW("Internal_mesh_error", "Unmapped boundary source face was found.");
}

// Copies one point per source face, cut to sdim_ coordinates. All checks come before the first
// change, so a call that throws leaves the object as it was.
void CopyMapping3::setFaceInnerPoints(const qnvec::Vector<qnvec::Vector<double>>& innerPoints,
                                      const qnvec::Vector<int>& isSet) {
    const auto n = static_cast<std::size_t>(std::max(srcMesh_->getNumEnt(2), 0));
    const auto dim = static_cast<std::size_t>(std::max(sdim_, 0));
    if (innerPoints.size() < n) QN_THROW("Internal_mesh_error", "faceInnerPoints has fewer entries than the source has faces.");
    if (isSet.size() < n)
        QN_THROW("Internal_mesh_error", "faceInnerPointsIsSet has fewer entries than the source has faces.");
    // A point needs all its coordinates only if it is flagged as set. For the others the content
    // does not matter, and missing coordinates are stored as zero with given = false.
    for (std::size_t i = 0; i < n; ++i)
        if (isSet[i] == 1 && innerPoints[i].size() < dim)
            QN_THROW("Internal_mesh_error", "faceInnerPoints holds a point with fewer than three coordinates.");
    facInnerPointsSet_ = true;
    for (std::size_t i = 0; i < n; ++i) {
        FacInnerPoint r;
        r.given = isSet[i] == 1;
        r.point.assign(dim, 0.0);
        for (std::size_t k = 0; k < dim && k < innerPoints[i].size(); ++k) r.point[k] = innerPoints[i][k];
        facInnerPoints_.push_back(std::move(r));
    }
}

void CopyMapping3::setFacMapProp(qnbase::Prop& out) const {
    // The entry "facmap" is indexed by source face and holds the destination face, or -1 where the
    // source face has no counterpart.
    setOutput(out);
    out.setVectorInt("facmap", facMap_);
}

}  // namespace qngeom
