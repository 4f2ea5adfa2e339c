// The update-copy base, the edge loops of a face and the positions and intervals on them.
#include "edgeloop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3virtual.h"
#include "hashutil.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

// A negative index would turn into a huge one here, so the range checks below test for >= 0 before
// converting.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The cosine below which two items meet at a corner.
constexpr double kCornerCos = 0.9;

} // namespace

// --- NarrowFaceRegionsUpdateCopy ---

NarrowFaceRegionsUpdateCopy::~NarrowFaceRegionsUpdateCopy() = default;

// Raises the object's own stamp. Positions and intervals override this to take along the objects
// they refer to.
int NarrowFaceRegionsUpdateCopy::advanceStamp() { return ++stamp_; }

std::shared_ptr<NarrowFaceRegionsUpdateCopy> NarrowFaceRegionsUpdateCopy::getUpdateCopy() {
    // The clone is made on first request and handed out again until it is cleared. Objects that
    // share a position or loop can thereby share its copy too.
    if (!updateCopy_) updateCopy_ = clone();
    return updateCopy_;
}

// --- EdgeLoop: construction ---

EdgeLoop::EdgeLoop(const Geom3Virtual& geom, int face, int loopNumber, const EdgeChain& items)
    : geom_(&geom), face_(face), loopNumber_(loopNumber), items_(items) {
    TAVREL_ASSERT(!items_.empty());
    buildPositions(geom, false);
    // The first cumulative length is the length of item 0, so the loop starts at 1.
    double shortest = cumLength_[0];
    for (int k = 1; k < size(); ++k) shortest = std::min(shortest, itemLength(k));
    gScale_ = geom.getGScale(GeomMesh::BOX0);
    // The tolerance stays well below the shortest item, so that its two ends remain
    // distinguishable: a scale of 1 gives 1e-6, but a shortest item of 5e-6 lowers it to 5e-7.
    tol_ = std::min(1e-6 * gScale_, 0.1 * shortest);
}

// Copies the lookup tables instead of rebuilding them; the edge polygons are shared with the
// original. A field added to the class has to be added to this list by hand.
EdgeLoop::EdgeLoop(CopyTag, const EdgeLoop& other)
    : geom_(other.geom_), gScale_(other.gScale_), face_(other.face_), loopNumber_(other.loopNumber_),
      items_(other.items_), edgePolygons_(other.edgePolygons_), chainIds_(other.chainIds_),
      breakVertex_(other.breakVertex_), cumLength_(other.cumLength_), tol_(other.tol_),
      itemOfEdge_(other.itemOfEdge_), denseItem_(other.denseItem_), denseBase_(other.denseBase_),
      lengthBuckets_(other.lengthBuckets_), bucketScale_(other.bucketScale_), vertices_(other.vertices_) {
    copyUpdateState(other);
}

// Fills the polygons, cumulative lengths and start vertices of the items. cumLength_ holds the end
// of an item: lengths 2, 3, 1 give 2, 5, 6. With updateOnly the edge lookup and chain ids are left
// alone, since updateAfterPartition has already derived them from the old ones.
void EdgeLoop::buildPositions(const Geom3Virtual& geom, bool updateOnly) {
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    const std::size_t n = items_.size();
    qnvec::SmallSet<int, 4> excluded;
    if (!updateOnly) {
        const AdjList& facEdg = adj->getAdjForDimPair(2, 1, MergeVoids);
        TAVREL_ASSERT(face_ >= 0 && at(face_) < facEdg.size());
        // Edges entered with the value 2 in the face's row get no lookup entry, so itemOf returns
        // -1 for them, although they remain items and count in the lengths.
        for (const auto& [e, value] : facEdg[at(face_)])
            if (value == 2) excluded.insert(e);
        itemOfEdge_.clear();
    }
    auto isExcluded = [&](int e) { return std::find(excluded.begin(), excluded.end(), e) != excluded.end(); };
    edgePolygons_.resize(n);
    cumLength_.resize(n);
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const int e = items_[k].first;
        if (!updateOnly && !isExcluded(e)) itemOfEdge_.emplace_back(e, static_cast<int>(k));
        edgePolygons_[k] = geom.getEdgePolygon(e, false);
        TAVREL_ASSERT(edgePolygons_[k] != nullptr);
        edgePolygons_[k]->checkError();
        sum += edgePolygons_[k]->getTotArcLen();
        cumLength_[k] = sum;
    }
    indexLengths();
    if (!updateOnly) {
        // An edge listed twice keeps its first item.
        std::stable_sort(itemOfEdge_.begin(), itemOfEdge_.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        itemOfEdge_.erase(std::unique(itemOfEdge_.begin(), itemOfEdge_.end(),
                                      [](const auto& x, const auto& y) { return x.first == y.first; }),
                          itemOfEdge_.end());
        indexItems();
    }
    vertices_.resize(n);
    const AdjList& edgVtx = adj->getAdjForDimPair(1, 0, MergeVoids);
    for (std::size_t k = 0; k < n; ++k) {
        const auto [e, dir] = items_[k];
        TAVREL_ASSERT(e >= 0 && at(e) < edgVtx.size());
        const AdjSet& ends = edgVtx[at(e)];
        if (ends.size() == 1 && ends.begin()->second == 2) {
            // A closed edge at one vertex: that vertex is both its start and its end.
            vertices_[k] = ends.begin()->first;
            continue;
        }
        TAVREL_ASSERT(ends.size() == 2);
        const AdjItem& first = *ends.begin();
        const AdjItem& second = *(ends.begin() + 1);
        // The item starts at the end whose adjacency value equals its direction. vertices_[k] is
        // thus the vertex where item k begins, and the vertex where it ends is the entry of the
        // following item.
        vertices_[k] = dir == first.second ? first.first : second.first;
    }
    if (!updateOnly) {
        std::vector<double> angles;
        // Fills chainIds_ and breakVertex_; the angles are not used here. The cosine limit of 0.9
        // corresponds to a turn of about 26 degrees.
        geom.getContinuousTangentEdgeCC(face_, items_, vertices_, edgePolygons_, chainIds_, angles, breakVertex_,
                                        kCornerCos);
        // Has to follow the call above, which writes chainIds_.
        for (std::size_t k = 0; k < n; ++k)
            if (isExcluded(items_[k].first)) chainIds_[k] = -1;
    }
}

// --- EdgeLoop: coordinates ---

void EdgeLoop::indexItems() {
    // An empty table tells itemOf to use the binary search, so it is cleared before the early
    // returns.
    denseItem_.clear();
    denseBase_ = 0;
    if (itemOfEdge_.empty()) return;
    const int lo = itemOfEdge_.front().first, hi = itemOfEdge_.back().first;
    // A direct table where the loop's edge numbers lie close together.
    if (static_cast<std::int64_t>(hi) - lo >= 4 * static_cast<std::int64_t>(items_.size()) + 16) return;
    denseBase_ = lo;
    // Edge numbers in the gaps keep -1, the same answer the search gives for an unknown edge.
    denseItem_.assign(at(hi - lo + 1), -1);
    for (const auto& [e, k] : itemOfEdge_) denseItem_[at(e - lo)] = k;
}

// Returns the item of an edge, or -1 for an edge that is not in the loop or was excluded from the
// lookup. The callers that need an item assert on that.
int EdgeLoop::itemOf(int edge) const {
    if (!denseItem_.empty()) {
        const std::int64_t i = static_cast<std::int64_t>(edge) - denseBase_;
        return i >= 0 && i < static_cast<std::int64_t>(denseItem_.size()) ? denseItem_[static_cast<std::size_t>(i)] : -1;
    }
    const auto it = std::lower_bound(itemOfEdge_.begin(), itemOfEdge_.end(), edge,
                                     [](const std::pair<int, int>& x, int e) { return x.first < e; });
    return it != itemOfEdge_.end() && it->first == edge ? it->second : -1;
}

// Divides the loop into as many equal stretches as it has items and notes for each the first item
// ending beyond its start. Cumulative lengths 2, 5, 6 give stretches starting at 0, 2 and 4 and
// the table {0, 1, 1, 3}.
void EdgeLoop::indexLengths() {
    const std::size_t n = cumLength_.size();
    const double length = cumLength_.back();
    lengthBuckets_.assign(n + 1, static_cast<int>(n));
    bucketScale_ = length > 0.0 ? static_cast<double>(n) / length : 0.0;
    std::size_t k = 0;
    for (std::size_t b = 0; b < n; ++b) {
        const double lower = static_cast<double>(b) / bucketScale_;
        while (k < n && cumLength_[k] <= lower) ++k;
        lengthBuckets_[b] = static_cast<int>(k);
    }
}

// The first item whose cumulative length exceeds t (n for none): the buckets of equal length
// around t bound it, a bisection between their bounds finds it.
int EdgeLoop::firstItemEndingAfter(double t) const {
    const int n = size();
    const double scaled = t * bucketScale_;
    const int b = scaled < n ? static_cast<int>(scaled) : n - 1;
    // One stretch is added on either side, so that rounding in scaled cannot exclude the right
    // item. For lengths 2, 5, 6 and t = 5 the search runs over items 1 and 2 and finds 2, because
    // an item ending exactly at t does not count.
    const int lo = lengthBuckets_[at(std::max(b - 1, 0))], hi = lengthBuckets_[at(std::min(b + 2, n))];
    return static_cast<int>(std::upper_bound(cumLength_.begin() + lo, cumLength_.begin() + hi, t) - cumLength_.begin());
}

// Turns a loop parameter into an edge and an arc length. A parameter on a joint belongs to the
// item that begins there. The arc is measured in the edge's own direction: on a reversed item from
// 2 to 5, t = 3 gives arc 2.
EdgeArcPos EdgeLoop::getEdgeArc(double t) const {
    const double length = getLength();
    TAVREL_ASSERT(t >= 0.0 && t <= length);
    int k = 0;
    if (t > 0.0 && t < length) {
        k = firstItemEndingAfter(t);
        TAVREL_ASSERT(k < size());
    }
    const double s = itemStart(k), e = cumLength_[at(k)];
    TAVREL_ASSERT(s <= t && t < e);
    const auto [edge, dir] = items_[at(k)];
    return {edge, dir == Forward ? t - s : e - t};
}

double EdgeLoop::getLoopParam(const EdgeArcPos& p) const {
    const int k = itemOf(p.edge);
    TAVREL_ASSERT(k != -1);
    return getLoopParam(p, k);
}

// The inverse of getEdgeArc. On the last item a point at the loop's closing joint, within
// tolerance for the test, becomes 0, because vertex 0 has the parameter 0 and forwardDistance
// accepts no parameter equal to the length.
double EdgeLoop::getLoopParam(const EdgeArcPos& p, int k) const {
    TAVREL_ASSERT(k != -1);
    TAVREL_ASSERT(k >= 0 && k < size());
    const double s = itemStart(k), e = cumLength_[at(k)];
    const bool forward = items_[at(k)].second == Forward;
    if (k == size() - 1) {
        if (forward) return p.arc >= (e - s) - tol_ ? 0.0 : s + p.arc;
        return p.arc < tol_ ? 0.0 : e - p.arc;
    }
    return forward ? s + p.arc : e - p.arc;
}

// The way from a to b in loop direction, across the joint if needed: on a loop of length 6, from 5
// to 1 is 2. Equal parameters give 0, not a full turn.
double EdgeLoop::forwardDistance(double a, double b) const {
    const double length = getLength();
    TAVREL_ASSERT(a >= 0.0 && a < length && b >= 0.0 && b < length);
    return a <= b ? b - a : length - a + b;
}

double EdgeLoop::getDistance(const EdgeArcPos& p, const EdgeArcPos& q) const {
    return forwardDistance(getLoopParam(p), getLoopParam(q));
}

// Loop vertex k is the start of item k.
double EdgeLoop::getVertexParam(int k) const {
    TAVREL_ASSERT(k >= 0 && k < size());
    return itemStart(k);
}

// --- EdgeLoop: geometry ---

qnvec::DVec3 EdgeLoop::getPoint(const EdgeArcPos& p) const {
    const int k = itemOf(p.edge);
    TAVREL_ASSERT(k != -1);
    qnvec::DVec3 x;
    edgePolygons_[at(k)]->edgeChainEval(1, &p.arc, 0, &x, nullptr, nullptr, nullptr);
    return x;
}

// A unit vector in the direction of the loop, hence the sign change on reversed items. The
// derivative must not vanish there.
qnvec::DVec3 EdgeLoop::getTangent(const EdgeArcPos& p) const {
    const int k = itemOf(p.edge);
    TAVREL_ASSERT(k != -1);
    qnvec::DVec3 x, d;
    edgePolygons_[at(k)]->edgeChainEval(1, &p.arc, 1, &x, &d, nullptr, nullptr);
    if (items_[at(k)].second == Reverse) d = -d;
    return d * (1.0 / d.norm());
}

// The tangent arriving at loop vertex k from the previous item, then the one leaving along item k;
// vertex 0 looks back to the last item. If either edge is missing from the lookup, six zeros are
// returned.
std::array<double, 6> EdgeLoop::getVertexTangents(int k) const {
    TAVREL_ASSERT(k >= 0 && k < size());
    const int j = k < 1 ? size() - 1 : k - 1;
    std::array<double, 6> out{};
    const auto [ej, dj] = items_[at(j)];
    const auto [ek, dk] = items_[at(k)];
    if (itemOf(ej) == -1 || itemOf(ek) == -1) return out;
    const qnvec::DVec3 in = getTangent({ej, dj == Forward ? itemLength(j) : 0.0});
    const qnvec::DVec3 outgoing = getTangent({ek, dk == Forward ? 0.0 : itemLength(k)});
    out = {in.x, in.y, in.z, outgoing.x, outgoing.y, outgoing.z};
    return out;
}

// --- EdgeLoop: corners ---

bool EdgeLoop::isSmoothVertex(int k) const {
    TAVREL_ASSERT(k >= 0 && k < size());
    // The break vertex counts as a corner even when the chain ids on both sides agree, so it has
    // to be tested first.
    if (k == breakVertex_) return false;
    const int j = k == 0 ? size() - 1 : k - 1;
    return chainIds_[at(k)] == chainIds_[at(j)];
}

bool EdgeLoop::isSmoothToward(const EdgeArcPos& p, int side) const {
    TAVREL_ASSERT(side != 0);
    const int k = itemOf(p.edge);
    TAVREL_ASSERT(k != -1);
    const double len = itemLength(k);
    // True when moving to this side increases the arc on the edge. The end reached is then at arc
    // len, otherwise at 0; in loop terms it is vertex k + 1 for side 1 and vertex k for the other
    // side.
    const bool facing = side == items_[at(k)].second;
    // Exact comparisons: only a point exactly at the edge's end counts.
    if ((p.arc == len && facing) || (p.arc == 0.0 && !facing && len != 0.0))
        return isSmoothVertex(side == 1 ? (k + 1) % size() : k);
    return true;
}

// Moves p by the signed distance delta along the loop but not past a corner. If a corner stops it,
// p is placed there and delta is cut to the distance covered. With forward items of lengths 2 and
// 3, arc 1 on the first and delta 2.5, p ends at arc 1.5 on the second; with a corner between them
// it stops at arc 2 and delta becomes 1.
bool EdgeLoop::moveAlongChain(double& delta, EdgeArcPos& p) const {
    if (delta == 0.0) return false;
    TAVREL_ASSERT(std::abs(delta) < getLength());
    int k = itemOf(p.edge);
    TAVREL_ASSERT(k != -1);
    const int n = size();
    const bool forward = delta > 0.0;
    const double m = std::abs(delta);
    // Whether the move increases the arc on an item, which depends on both the item's direction
    // and the sign of delta.
    auto along = [&](int item) { return static_cast<int>(items_[at(item)].second) * delta > 0.0; };
    double rest;
    if (along(k)) {
        rest = m - (itemLength(k) - p.arc);
        if (rest <= 0.0) {
            p.arc += m;
            return true;
        }
    } else {
        rest = m - p.arc;
        if (rest <= 0.0) {
            p.arc -= m;
            return true;
        }
    }
    for (int step = 0; step < n; ++step) {
        const int next = forward ? (k + 1) % n : (k == 0 ? n - 1 : k - 1);
        // The joint about to be crossed: the start of the next item going forward, the start of
        // the current one going backward.
        const int v = forward ? next : k;
        if (!isSmoothVertex(v)) {
            const double old = p.arc;
            p = {items_[at(k)].first, along(k) ? itemLength(k) : 0.0};
            delta = forward ? delta - rest : delta + rest;
            // False when p already stood at the corner, so the caller can tell that nothing moved.
            return p.arc != old;
        }
        const double lenNext = itemLength(next);
        // With equality p stays at the far end of this item, and the joint beyond it is not
        // examined.
        if (lenNext >= rest) {
            p = {items_[at(next)].first, along(next) ? rest : lenNext - rest};
            return rest > 0.0;
        }
        rest -= lenNext;
        k = next;
    }
    QN_THROW("Tavrel_assertion_failure", "moveAlongChain went around the loop without stopping");
}

// --- EdgeLoop: items ---

int EdgeLoop::getItemIndex(int edge) const { return itemOf(edge); }

double EdgeLoop::getItemLength(int edge) const {
    const int k = itemOf(edge);
    TAVREL_ASSERT(k != -1);
    return itemLength(k);
}

// The whole loop, rotated to begin at item k.
EdgeChain EdgeLoop::getItemsFrom(int k) const {
    TAVREL_ASSERT(k >= 0 && k < size());
    const int n = size();
    EdgeChain out;
    out.reserve(at(n));
    for (int i = 0; i < n; ++i) out.push_back(items_[at((k + i) % n)]);
    return out;
}

// The items from loop vertex a forward to loop vertex b. On five items, a = 3 and b = 1 give items
// 3, 4, 0. Equal vertices give an empty chain, not the whole loop; getItemsFrom serves that case.
EdgeChain EdgeLoop::getItemRange(int a, int b) const {
    const int n = size();
    TAVREL_ASSERT(a >= 0 && a < n && b >= 0 && b < n);
    EdgeChain out;
    if (a == b) return out;
    const int count = a < b ? b - a : b + n - a;
    out.reserve(at(count));
    for (int i = 0; i < count; ++i) out.push_back(items_[at((a + i) % n)]);
    return out;
}

// A vertex that the loop passes more than once yields its first index.
int EdgeLoop::findVertexIndex(int v) const {
    const auto it = std::find(vertices_.begin(), vertices_.end(), v);
    TAVREL_ASSERT(it != vertices_.end());
    return static_cast<int>(it - vertices_.begin());
}

// --- EdgeLoop: partition update ---

std::vector<int> EdgeLoop::updateAfterPartition(const Geom3Virtual& geom, const std::vector<EdgeChain>& pieces) {
    // Replaces each item by the pieces of its edge and returns the new index of each old loop
    // vertex. pieces is indexed by edge number and lists the pieces in the edge's own direction;
    // an empty list removes the item. Positions on the loop are updated afterwards with the
    // returned map.
    const int n = size();
    std::size_t newCount = 0;
    for (const auto& [e, dir] : items_) {
        TAVREL_ASSERT(e >= 0 && at(e) < pieces.size());
        newCount += pieces[at(e)].size();
    }
    // A loop needs at least one item, and newCount is also the divisor for the wrap below.
    TAVREL_ASSERT(newCount >= 1);

    // A copy made earlier describes the items before the partition.
    resetUpdateCopy();
    setStamp(stamp() + 1);
    std::vector<int> indexMap(at(n));
    // A running sum of the piece counts: 2, 0 and 3 pieces give the map 0, 2, 2, so the two ends
    // of a removed item fall together.
    for (int k = 1; k < n; ++k)
        indexMap[at(k)] = indexMap[at(k - 1)] + static_cast<int>(pieces[at(items_[at(k - 1)].first)].size());
    // Loop vertices after the last remaining piece are loop vertex 0 again.
    for (int& v : indexMap) v %= static_cast<int>(newCount);

    EdgeChain newItems;
    std::vector<int> newChains;
    std::vector<std::pair<int, int>> newItemOfEdge;
    newItems.reserve(newCount);
    newChains.reserve(newCount);
    for (int k = 0; k < n; ++k) {
        const auto [e, dir] = items_[at(k)];
        const EdgeChain& p = pieces[at(e)];
        // Pieces of an edge without lookup entry get none either. itemOf still answers for the old
        // edges here, as the tables are replaced after the loop.
        const bool hasEntry = itemOf(e) != -1;
        auto append = [&](int edge, Direction d) {
            if (hasEntry) newItemOfEdge.emplace_back(edge, static_cast<int>(newItems.size()));
            newItems.emplace_back(edge, d);
            // Pieces inherit the chain id of their edge, so the new joints inside it are smooth.
            newChains.push_back(chainIds_[at(k)]);
        };
        if (dir == Forward) {
            for (const auto& [pe, pd] : p) append(pe, pd);
        } else {
            // On a reversed item the pieces are met from the last to the first and turned round:
            // forward pieces 7, 8 become 8, 7, both reversed.
            for (auto it = p.rbegin(); it != p.rend(); ++it) append(it->first, it->second == Forward ? Reverse : Forward);
        }
    }
    std::stable_sort(newItemOfEdge.begin(), newItemOfEdge.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    newItemOfEdge.erase(std::unique(newItemOfEdge.begin(), newItemOfEdge.end(),
                                    [](const auto& x, const auto& y) { return x.first == y.first; }),
                        newItemOfEdge.end());
    items_ = std::move(newItems);
    chainIds_ = std::move(newChains);
    itemOfEdge_ = std::move(newItemOfEdge);
    // Uses both the new lookup list and the new item count, so it follows the two moves.
    indexItems();
    geom_ = &geom;
    buildPositions(geom, true);
    // The break vertex was still an old index and is translated like the positions.
    if (breakVertex_ != -1) breakVertex_ = indexMap[at(breakVertex_)];
    return indexMap;
}

// --- EdgeLoop: update copies ---

std::shared_ptr<NarrowFaceRegionsUpdateCopy> EdgeLoop::clone() {
    return std::make_shared<EdgeLoop>(CopyTag{}, *this);
}

void EdgeLoop::resetUpdateCopy() { clearUpdateCopy(); }

// --- EdgeLoop: position factories ---

std::shared_ptr<EdgeLoop> EdgeLoop::self() {
    // Positions keep the loop alive through a shared pointer, so the loop itself must be owned by
    // one. Otherwise the lock yields null and this throws.
    std::shared_ptr<EdgeLoop> me = weak_from_this().lock();
    if (!me) QN_THROW("Tavrel_assertion_failure", "The edge loop is not held by a shared pointer");
    return me;
}

// Looks for a vertex near enough to replace a point on an edge and returns its loop index, or -1.
// The reach at either end is x or twice the vertex's own tolerance, whichever is larger.
int EdgeLoop::findNearVertex(const EdgeArcPos& p, double x) const {
    const int k = itemOf(p.edge);
    TAVREL_ASSERT(k != -1);
    const int n = size();
    const int next = (k + 1) % n;
    const bool forward = items_[at(k)].second == Forward;
    // sIdx is the loop vertex at arc 0 of the edge and eIdx the one at its full length; on a
    // reversed item they change places.
    const int sIdx = forward ? k : next, eIdx = forward ? next : k;
    const double tS = std::max(2.0 * geom_->getVtxAbsTol(vertices_[at(sIdx)], gScale_), x);
    const double tE = std::max(2.0 * geom_->getVtxAbsTol(vertices_[at(eIdx)], gScale_), x);
    edgePolygons_[at(k)]->checkError();
    const double len = edgePolygons_[at(k)]->getTotArcLen();
    TAVREL_ASSERT(p.arc >= 0.0 && p.arc <= tE + len);
    if (tS > p.arc) {
        if (tE > len - p.arc) return tE - (len - p.arc) > tS - p.arc ? sIdx : eIdx;
        return sIdx;
    }
    return tE > len - p.arc ? eIdx : -1;
}

// A point near a vertex becomes a vertex position, so that later comparisons work with indices
// instead of lengths.
std::shared_ptr<EdgeLoopPosition> EdgeLoop::makePosition(const EdgeArcPos& p) {
    std::shared_ptr<EdgeLoop> me = self();
    const int k = findNearVertex(p, tol_);
    if (k == -1) return std::make_shared<EdgeLoopPositionEdg>(std::move(me), p);
    return std::make_shared<EdgeLoopPositionVtx>(std::move(me), k);
}

// The middle of the stretch that begins at a and runs forward for g, moved to a vertex if one is
// near. On a loop of length 6, a = 5 and g = 2 give 6, which wraps to 0.
std::shared_ptr<EdgeLoopPosition> EdgeLoop::snappedMid(double a, double g) {
    std::shared_ptr<EdgeLoop> me = self();
    double m = a + 0.5 * g;
    if (m >= getLength()) m -= getLength();
    const EdgeArcPos q = getEdgeArc(m);
    // The reach is a fifth of the stretch, so with g = 2 a vertex within 0.4 is taken; on a very
    // short stretch, 2e-4 of the item's length applies instead.
    const double tol2 = std::max(0.2 * g, 2e-4 * getItemLength(q.edge));
    const int k = findNearVertex(q, tol2);
    if (k == -1) return std::make_shared<EdgeLoopPositionEdg>(std::move(me), q);
    return std::make_shared<EdgeLoopPositionVtx>(std::move(me), k);
}

// The order matters: on a loop of length 6, from 5 to 1 the middle is 0, from 1 to 5 it is 3.
std::shared_ptr<EdgeLoopPosition> EdgeLoop::makeMidPosition(double a, double b) {
    return snappedMid(a, forwardDistance(a, b));
}

// Finds one position to stand for both. The result is a or b itself or a new one, and a midpoint
// lies on the forward way from a to b, so the order of the arguments matters.
std::shared_ptr<EdgeLoopPosition> EdgeLoop::mergePositions(const std::shared_ptr<EdgeLoopPosition>& a,
                                                          const std::shared_ptr<EdgeLoopPosition>& b) {
    TAVREL_ASSERT(a && b);
    TAVREL_ASSERT(a->loop()->loopNumber() == loopNumber_ && b->loop()->loopNumber() == loopNumber_);
    // Called for its check alone, so that a loop without a shared owner is refused whichever
    // branch follows.
    self();
    const double c = a->getLoopParam(), d = b->getLoopParam();
    const double g = forwardDistance(c, d);
    const int ia = a->getVertexIndex(), ib = b->getVertexIndex();
    // The distance is tested in both directions, as b may lie just before a. Of two nearly equal
    // positions a is kept, unless b alone is a vertex.
    if (g <= tol_ || getLength() - g <= tol_) return ia != -1 || ib == -1 ? a : b;
    // Points inside an edge and smooth vertices may be moved, corners may not. One corner
    // therefore wins over a movable position; in the other cases the middle is taken.
    const bool ca = ia == -1 || isSmoothVertex(ia);
    const bool cb = ib == -1 || isSmoothVertex(ib);
    if (ca && !cb) return b;
    if (!ca && cb) return a;
    return snappedMid(c, g);
}

// --- EdgeLoopPosition ---

EdgeLoopPosition::EdgeLoopPosition(std::shared_ptr<EdgeLoop> loop, int stamp)
    : NarrowFaceRegionsUpdateCopy(stamp), loop_(std::move(loop)) {
    TAVREL_ASSERT(loop_ != nullptr);
}

EdgeLoopPosition::~EdgeLoopPosition() = default;

int EdgeLoopPosition::advanceStamp() {
    const int old = stamp();
    setStamp(old + 1);
    // The loop advances only if it still has the old stamp, so several positions on one loop raise
    // it once between them.
    if (loop_->stamp() == old) loop_->advanceStamp();
    return old + 1;
}

void EdgeLoopPosition::resetUpdateCopy() {
    clearUpdateCopy();
    loop_->resetUpdateCopy();
}

// Uses the loop's copy if one has been made and the loop itself otherwise; copying a position does
// not copy its loop.
std::shared_ptr<EdgeLoop> EdgeLoopPosition::loopForCopy() const {
    if (loop_->updateCopy()) return std::static_pointer_cast<EdgeLoop>(loop_->updateCopy());
    return loop_;
}

EdgeArcPos EdgeLoopPosition::getEdgeArc() const {
    // A vertex position has no single edge and gives a default value, so callers look at the
    // vertex index first.
    if (getVertex() != -1) return {};
    return loop_->getEdgeArc(getLoopParam());
}

qnvec::DVec3 EdgeLoopPosition::getPoint() const { return loop_->getPoint(loop_->getEdgeArc(getLoopParam())); }

// --- EdgeLoopPositionEdg ---

EdgeLoopPositionEdg::EdgeLoopPositionEdg(std::shared_ptr<EdgeLoop> loop, const EdgeArcPos& point, int stamp)
    : EdgeLoopPosition(std::move(loop), stamp), point_(point) {}

std::shared_ptr<NarrowFaceRegionsUpdateCopy> EdgeLoopPositionEdg::clone() {
    return std::make_shared<EdgeLoopPositionEdg>(loopForCopy(), point_);
}

// Loops are compared by number, not by address, so a position on a copy of the loop can equal one
// on the original. An edge position does not equal a vertex position, however close they are.
bool EdgeLoopPositionEdg::isEqual(const EdgeLoopPosition& other) const {
    if (&other == this) return true;
    if (other.loop()->loopNumber() != loop_->loopNumber() || other.getVertex() != -1) return false;
    const EdgeLoop& otherLoop = *other.loop();
    const EdgeArcPos q = otherLoop.getEdgeArc(other.getLoopParam());
    // Allows for the rounding of the way through the loop parameter; the bound grows with the loop
    // length once that exceeds 1.
    return q.edge == point_.edge && std::abs(point_.arc - q.arc) < 1e-14 * std::max(1.0, otherLoop.getLength());
}

double EdgeLoopPositionEdg::getLoopParam() const { return loop_->getLoopParam(point_); }

std::shared_ptr<EdgeLoopPosition> EdgeLoopPositionEdg::updateAfterPartition(
    const std::vector<int>&, const std::vector<EdgeChain>& pieces,
    const std::vector<std::shared_ptr<CoordHashMap>>& pointMaps) {
    // The partition has split the edge at this point, so the position turns into a vertex
    // position. The loop must have been updated before, because the piece is looked up among its
    // new items.
    resetUpdateCopy();
    const int old = stamp();
    const int e = point_.edge;
    if (e < 0 || at(e) >= pointMaps.size() || !pointMaps[at(e)])
        QN_THROW("Tavrel_assertion_failure", "No partition points for the edge of an edge position");
    // The map gives the piece that belongs to this arc length.
    const int* piece = pointMaps[at(e)]->insert(&point_.arc, 0, false).first;
    TAVREL_ASSERT(piece != nullptr);
    TAVREL_ASSERT(at(e) < pieces.size() && *piece >= 0 && at(*piece) < pieces[at(e)].size());
    const auto [pe, pd] = pieces[at(e)][at(*piece)];
    int g = loop_->getItemIndex(pe);
    TAVREL_ASSERT(g != -1);
    // The point is the end of that piece in the edge's direction. If the loop runs the same way,
    // that is the vertex after the item, otherwise the vertex where the item begins.
    if (pd == loop_->items()[at(g)].second) g = (g + 1) % loop_->size();
    // A new object is returned; the caller has to store it in place of the old one.
    return std::make_shared<EdgeLoopPositionVtx>(loop_, g, old + 1);
}

// --- EdgeLoopPositionVtx ---

EdgeLoopPositionVtx::EdgeLoopPositionVtx(std::shared_ptr<EdgeLoop> loop, int vertexIndex, int stamp)
    : EdgeLoopPosition(std::move(loop), stamp), vertexIndex_(vertexIndex) {
    TAVREL_ASSERT(vertexIndex_ >= 0 && vertexIndex_ < loop_->size());
}

std::shared_ptr<NarrowFaceRegionsUpdateCopy> EdgeLoopPositionVtx::clone() {
    return std::make_shared<EdgeLoopPositionVtx>(loopForCopy(), vertexIndex_);
}

// Compares loop indices, so two passes of the loop through the same vertex are different
// positions.
bool EdgeLoopPositionVtx::isEqual(const EdgeLoopPosition& other) const {
    return other.loop()->loopNumber() == loop_->loopNumber() && other.getVertexIndex() == vertexIndex_;
}

int EdgeLoopPositionVtx::getVertex() const { return loop_->vertices()[at(vertexIndex_)]; }

double EdgeLoopPositionVtx::getLoopParam() const { return loop_->getVertexParam(vertexIndex_); }

std::shared_ptr<EdgeLoopPosition> EdgeLoopPositionVtx::updateAfterPartition(
    const std::vector<int>& indexMap, const std::vector<EdgeChain>&, const std::vector<std::shared_ptr<CoordHashMap>>&) {
    std::shared_ptr<EdgeLoopPosition> me = weak_from_this().lock();
    if (!me) QN_THROW("Tavrel_assertion_failure", "The loop position is not held by a shared pointer");
    TAVREL_ASSERT(vertexIndex_ >= 0 && at(vertexIndex_) < indexMap.size());
    const int next = indexMap[at(vertexIndex_)];
    // Checked against the size of the loop after its update, which has to come first.
    TAVREL_ASSERT(next >= 0 && next < loop_->size());
    resetUpdateCopy();
    // The position is changed in place and returned itself. The raised stamp tells a second holder
    // of it that its index has already been translated.
    setStamp(stamp() + 1);
    vertexIndex_ = next;
    return me;
}

// --- EdgeLoop: interval factories ---

std::shared_ptr<EdgeLoopInterval> EdgeLoop::makeInterval(const EdgeArcPos& a, const EdgeArcPos& b) {
    return std::make_shared<EdgeLoopInterval>(makePosition(a), makePosition(b));
}

// Equal indices give an interval of a single point, not the whole loop.
std::shared_ptr<EdgeLoopInterval> EdgeLoop::makeVertexInterval(int k, int m) {
    std::shared_ptr<EdgeLoop> me = self();
    return std::make_shared<EdgeLoopInterval>(std::make_shared<EdgeLoopPositionVtx>(me, k),
                                              std::make_shared<EdgeLoopPositionVtx>(me, m));
}

std::shared_ptr<EdgeLoopInterval> EdgeLoop::makeVertexInterval(const EdgeArcPos& a, const EdgeArcPos& b) {
    self();
    // Two points on one edge are taken to enclose no loop vertex. The empty interval returned has
    // no positions, and methods that need its loop assert.
    if (a.edge == b.edge) return std::make_shared<EdgeLoopInterval>();
    const int i = itemOf(a.edge);
    TAVREL_ASSERT(i != -1);
    const int j = itemOf(b.edge);
    TAVREL_ASSERT(j != -1);
    const int n = size();
    // Exact comparisons: only a point exactly on the vertex encloses it.
    const bool aAtStart = items_[at(i)].second == Forward ? a.arc == 0.0 : a.arc == itemLength(i);
    const bool bAtEnd = items_[at(j)].second == Forward ? b.arc == itemLength(j) : b.arc == 0.0;
    // The vertex-to-vertex part inside the stretch: the start moves forward to the next vertex and
    // the end back to the previous one. From inside item 1 to inside item 4 that is vertex 2 to
    // vertex 4.
    return makeVertexInterval(aAtStart ? i : (i + 1) % n, bAtEnd ? (j + 1) % n : j);
}

int EdgeLoop::countSmoothChains(const std::shared_ptr<EdgeLoopPosition>& a,
                                const std::shared_ptr<EdgeLoopPosition>& b) const {
    TAVREL_ASSERT(a != nullptr);
    // Without an end the interval is the whole loop, and the largest chain id serves as the count.
    if (!b) return chainIds_.empty() ? 0 : *std::max_element(chainIds_.begin(), chainIds_.end());
    if (a->isEqual(*b)) return 0;
    const int n = size();
    int ia = a->getVertexIndex();
    if (ia == -1) {
        ia = itemOf(a->getEdgeArc().edge);
        TAVREL_ASSERT(ia != -1);
    }
    int jb;
    if (b->getVertexIndex() == -1) {
        jb = itemOf(b->getEdgeArc().edge);
        TAVREL_ASSERT(jb != -1);
    } else {
        // An interval ending at vertex k has item k - 1 as its last one; for vertex 0 that is the
        // last item of the loop.
        jb = b->getVertexIndex() == 0 ? n - 1 : b->getVertexIndex() - 1;
    }
    std::set<int> chains;
    for (int step = 0, k = ia; step < n; ++step, k = (k + 1) % n) {
        // A set, since the same chain can be met again after passing others. Items excluded from
        // the lookup carry -1 and count as one chain together.
        chains.insert(chainIds_[at(k)]);
        if (k == jb) break;
    }
    return static_cast<int>(chains.size());
}

// --- EdgeLoopInterval ---

EdgeLoopInterval::EdgeLoopInterval(std::shared_ptr<EdgeLoopPosition> start, std::shared_ptr<EdgeLoopPosition> end)
    : start_(std::move(start)), end_(std::move(end)), direction_(1) {
    // The interval runs from start to end, and direction 1 means along the loop. The constructor
    // sets 1; reverse() turns it.
    TAVREL_ASSERT(start_ && end_);
    TAVREL_ASSERT(start_->loop()->loopNumber() == end_->loop()->loopNumber());
}

// An interval without an end covers the whole loop, beginning and closing at start.
EdgeLoopInterval::EdgeLoopInterval(std::shared_ptr<EdgeLoopPosition> start) : start_(std::move(start)), direction_(1) {
    TAVREL_ASSERT(start_ != nullptr);
}

int EdgeLoopInterval::advanceStamp() {
    const int old = stamp();
    setStamp(old + 1);
    // Positions that have already advanced through another interval are left alone. If start and
    // end are the same object, the second test finds the raised stamp and does not advance it
    // again.
    if (start_ && start_->stamp() == old) start_->advanceStamp();
    if (end_ && end_->stamp() == old) end_->advanceStamp();
    return old + 1;
}

// Reaches the loop as well, since the positions pass the call on.
void EdgeLoopInterval::resetUpdateCopy() {
    clearUpdateCopy();
    if (start_) start_->resetUpdateCopy();
    if (end_) end_->resetUpdateCopy();
}

// Copies the ends through their update copies, so a position shared by two intervals, or by both
// ends of one, is shared again among the copies.
std::shared_ptr<NarrowFaceRegionsUpdateCopy> EdgeLoopInterval::clone() {
    std::shared_ptr<EdgeLoopInterval> copy;
    if (!start_) {
        copy = std::make_shared<EdgeLoopInterval>();
    } else if (end_) {
        std::shared_ptr<EdgeLoopPosition> e = updateCopyOf(end_);
        copy = std::make_shared<EdgeLoopInterval>(updateCopyOf(start_), std::move(e));
    } else {
        copy = std::make_shared<EdgeLoopInterval>(updateCopyOf(start_));
    }
    // The constructors with a start set the direction to 1, so it has to be carried over.
    copy->direction_ = direction_;
    return copy;
}

const std::shared_ptr<EdgeLoop>& EdgeLoopInterval::loop() const {
    TAVREL_ASSERT(start_ != nullptr);
    return start_->loop();
}

// Not to be confused with an interval without an end, which is the whole loop.
bool EdgeLoopInterval::isSinglePoint() const { return start_ && end_ && start_->isEqual(*end_); }

// The end from which the interval runs forward along the loop, whatever its own direction. Lengths
// and containment are measured from here to upperEnd(). Without an end both are the start.
const EdgeLoopPosition& EdgeLoopInterval::lowerEnd() const {
    TAVREL_ASSERT(start_ != nullptr);
    return direction_ == -1 && end_ ? *end_ : *start_;
}

const EdgeLoopPosition& EdgeLoopInterval::upperEnd() const {
    TAVREL_ASSERT(start_ != nullptr);
    return direction_ == -1 || !end_ ? *start_ : *end_;
}

// Two equal ends give 0, a missing end gives the full loop length.
double EdgeLoopInterval::getLength() const {
    const EdgeLoop& l = *loop();
    if (!end_) return l.getLength();
    return l.forwardDistance(lowerEnd().getLoopParam(), upperEnd().getLoopParam());
}

// Places a loop parameter relative to the interval: 0 outside, 1 at the start, 2 at the end, 3
// inside. On a loop of length 6, for the forward interval from 5 to 1, t = 0 is 1 away from the
// lower end out of 2 and gives 3; t = 3 is 4 away and gives 0.
int EdgeLoopInterval::classifyParam(double t) const {
    const EdgeLoop& l = *loop();
    const double length = l.getLength(), tol = l.tol();
    const double c = lowerEnd().getLoopParam();
    const double d = l.forwardDistance(c, t);
    // A point just before the lower end has a forward distance of almost the whole loop, hence the
    // second comparison.
    const bool atLower = std::abs(d) < tol || std::abs(d - length) < tol;
    if (!end_) return atLower ? 1 : 3;
    // Has to precede the general case, in which the upper end is a separate point.
    if (start_->isEqual(*end_)) return atLower ? 1 : 0;
    const double u = upperEnd().getLoopParam();
    const double x = l.forwardDistance(t, u);
    const double len = l.forwardDistance(c, u);
    // The codes refer to the interval's own start and end, which change places with respect to the
    // loop when it runs backward.
    if (atLower) return direction_ == 1 ? 1 : 2;
    if (std::abs(x) < tol || std::abs(x - length) < tol) return direction_ == 1 ? 2 : 1;
    return d < len ? 3 : 0;
}

int EdgeLoopInterval::classifyPoint(const EdgeArcPos& p) const {
    const EdgeLoop& l = *loop();
    const int k = l.getItemIndex(p.edge);
    // A point on an edge that the loop's lookup does not know counts as outside.
    if (k == -1) return 0;
    return classifyParam(l.getLoopParam(p, k));
}

// Gives 1 if other continues this interval at its end, -1 if it leads into its start, and 0
// otherwise. Both need two ends, the same loop and the same direction; if they join at both
// places, 1 is returned.
int EdgeLoopInterval::getJoinSide(const EdgeLoopInterval& other) const {
    TAVREL_ASSERT(start_ && end_ && other.start_ && other.end_);
    TAVREL_ASSERT(start_->loop()->loopNumber() == other.start_->loop()->loopNumber() &&
                  direction_ == other.direction_);
    if (end_->isEqual(*other.start_)) return 1;
    if (other.end_->isEqual(*start_)) return -1;
    return 0;
}

namespace {

// Reverses a chain and negates its Directions.
void reverseChain(EdgeChain& chain) {
    std::vector<int> noVertices;
    DomAdj::reverseOrdering(chain, noVertices);
}

Direction times(int direction, Direction d) { return direction * static_cast<int>(d) > 0 ? Forward : Reverse; }

} // namespace

// The items in the order the interval runs through them. Both ends must be at vertices. Equal ends
// give an empty chain, a missing end the whole loop.
EdgeChain EdgeLoopInterval::getEdges() const {
    const EdgeLoop& l = *loop();
    const int i = start_->getVertexIndex();
    TAVREL_ASSERT(i != -1);
    EdgeChain out;
    if (end_) {
        const int j = end_->getVertexIndex();
        TAVREL_ASSERT(j != -1);
        if (i == j) return out;
        if (direction_ == 1) return l.getItemRange(i, j);
        out = l.getItemRange(j, i);
    } else {
        out = l.getItemsFrom(i);
        if (direction_ == 1) return out;
    }
    // The loop hands out its items in forward order, so a backward interval needs them turned
    // round, with their directions.
    reverseChain(out);
    return out;
}

// Unlike getEdges this accepts ends inside an edge and includes the partly covered edges. The
// directions are those in which the interval runs through the edges. An interval of length 0 gives
// an empty list.
EdgeLoopInterval::EdgeList EdgeLoopInterval::getEdgeList() const {
    EdgeList out;
    if (getLength() == 0.0) return out;
    const EdgeLoop& l = *loop();
    const int n = l.size();
    int startEdge = -1;
    Direction startDir = Forward;
    int b = start_->getVertexIndex();
    if (b == -1) {
        startEdge = start_->getEdgeArc().edge;
        const int k = l.getItemIndex(startEdge);
        TAVREL_ASSERT(k != -1);
        startDir = times(direction_, l.items()[at(k)].second);
        // The first vertex behind the partly covered start edge, seen in the direction of the
        // interval: the item's far joint going forward, its own start going backward.
        b = direction_ == 1 ? (k + 1) % n : k;
    }
    int endEdge = -1;
    Direction endDir = Forward;
    const EdgeLoopPosition& c = end_ ? *end_ : *start_;
    int d = c.getVertexIndex();
    if (d == -1) {
        endEdge = c.getEdgeArc().edge;
        if (endEdge == startEdge) {
            endDir = startDir;
        } else {
            const int k2 = l.getItemIndex(endEdge);
            TAVREL_ASSERT(k2 != -1);
            // The counterpart at the other end: the last vertex before the partly covered end
            // edge.
            d = direction_ == 1 ? k2 : (k2 + 1) % n;
            endDir = times(direction_, l.items()[at(k2)].second);
        }
    }
    if (startEdge != -1) out.insert({startEdge, startDir});
    if (d != -1) {
        // A backward interval covers the items from d forward to b, so the arguments are swapped
        // and the chain is reversed afterwards.
        EdgeChain whole = !end_ ? l.getItemsFrom(b) : direction_ == 1 ? l.getItemRange(b, d) : l.getItemRange(d, b);
        if (direction_ == -1) reverseChain(whole);
        for (const auto& item : whole) out.insert(item);
    }
    if (endEdge != -1 && endEdge != startEdge) out.insert({endEdge, endDir});
    return out;
}

// Returns two directions at an end, both pointing away from it: first the one into the interval,
// then the one out of it. Inside an edge the same tangent serves both sides.
std::array<double, 6> EdgeLoopInterval::endTangents(const EdgeLoopPosition& p, bool atStart) const {
    const EdgeLoop& l = *loop();
    qnvec::DVec3 in, out;
    const int k = p.getVertexIndex();
    if (k == -1) {
        in = out = l.getTangent(p.getEdgeArc());
    } else {
        const std::array<double, 6> t = l.getVertexTangents(k);
        in = {t[0], t[1], t[2]};
        out = {t[3], t[4], t[5]};
    }
    // Into the interval first: forward at the lower end, backward at the upper end.
    const bool lower = atStart == (direction_ == 1);
    // The tangents follow the loop. At the lower end the interval lies ahead, so the leaving
    // tangent is taken as it is and the arriving one is negated; at the upper end it is the other
    // way round.
    const qnvec::DVec3 first = lower ? out : -in, second = lower ? -in : out;
    return {first.x, first.y, first.z, second.x, second.y, second.z};
}

std::array<double, 6> EdgeLoopInterval::getStartTangents() const {
    TAVREL_ASSERT(end_ && getLength() > 0.0);
    return endTangents(*start_, true);
}

std::array<double, 6> EdgeLoopInterval::getEndTangents() const {
    TAVREL_ASSERT(end_ && getLength() > 0.0);
    return endTangents(*end_, false);
}

int EdgeLoopInterval::countSmoothChains() const { return loop()->countSmoothChains(start_, end_); }

// Moves the start within the same loop object. If the interval was a single point, the end goes
// along and it stays one.
void EdgeLoopInterval::setStart(std::shared_ptr<EdgeLoopPosition> p) {
    resetUpdateCopy();
    TAVREL_ASSERT(p != nullptr);
    TAVREL_ASSERT(start_ && p->loop() == start_->loop());
    // Has to be read before start_ is overwritten.
    const bool wasPoint = end_ && start_->isEqual(*end_);
    if (wasPoint) end_ = p;
    start_ = std::move(p);
}

// The counterpart of setStart, with one difference: a null p is accepted and turns the interval
// into the whole loop from its start.
void EdgeLoopInterval::setEnd(std::shared_ptr<EdgeLoopPosition> p) {
    resetUpdateCopy();
    TAVREL_ASSERT(end_ != nullptr);
    TAVREL_ASSERT(!p || p->loop() == end_->loop());
    const bool wasPoint = start_->isEqual(*end_);
    if (wasPoint && p) start_ = p;
    end_ = std::move(p);
}

// Takes over the end as it is, also a missing one, and works on an interval that had none, where
// setEnd would assert.
void EdgeLoopInterval::setEndFrom(const EdgeLoopInterval& other) {
    resetUpdateCopy();
    end_ = other.end_;
}

// The covered stretch stays the same: exchanging the ends together with the sign leaves lowerEnd()
// and upperEnd() where they were.
void EdgeLoopInterval::reverse() {
    resetUpdateCopy();
    if (end_) std::swap(start_, end_);
    direction_ = -direction_;
}

// Compares two intervals and settles their common ends. It returns 0 if they are apart or on
// different loops, 1 if they coincide, 2 if they touch or partly overlap, 3 if this one lies
// within other, and 4 if other lies within this one. Ends that meet or overlap are replaced in
// both by one shared position, so both arguments may change.
int EdgeLoopInterval::mergeWith(EdgeLoopInterval& other) {
    EdgeLoopInterval& a = *this;
    EdgeLoopInterval& b = other;
    TAVREL_ASSERT(a.start_ && b.start_);
    if (a.start_->loop()->loopNumber() != b.start_->loop()->loopNumber()) return 0;
    // An interval without an end is the whole loop and contains the other; no position is changed.
    if (!a.end_) return 4;
    if (!b.end_) return 3;
    // e and f place the start and end of A relative to B, with the codes of classifyParam, and
    // select the case below. They are not recomputed when ends are moved.
    const int e = b.classifyParam(a.start_->getLoopParam());
    const int f = b.classifyParam(a.end_->getLoopParam());
    // A single point B at an end of A counts as touching, and both stay as they are.
    if (b.start_->isEqual(*b.end_) && (e == 1 || f == 1)) return 2;

    EdgeLoop& l = *a.start_->loop();
    const bool same = a.direction_ * b.direction_ == 1;
    const bool ap = a.direction_ == 1;
    auto m = [&](const std::shared_ptr<EdgeLoopPosition>& x, const std::shared_ptr<EdgeLoopPosition>& y) {
        return l.mergePositions(x, y);
    };
    // The merged position of two ends in the order that puts a midpoint on the overlap: (x, y)
    // when A runs forward, (y, x) otherwise.
    auto mo = [&](const std::shared_ptr<EdgeLoopPosition>& x, const std::shared_ptr<EdgeLoopPosition>& y) {
        return ap ? m(x, y) : m(y, x);
    };
    std::shared_ptr<EdgeLoopPosition> p;
    switch (e) {
    case 1:
        p = m(b.start_, a.start_);
        a.setStart(p);
        b.setStart(p);
        switch (f) {
        case 1:
            a.setEnd(p);
            b.setEnd(p);
            return 1;
        case 2:
            p = m(b.end_, a.end_);
            a.setEnd(p);
            b.setEnd(p);
            // Equal ends in the same direction mean the same stretch. In opposite directions the
            // intervals complete each other to the loop.
            return same ? 1 : 2;
        case 0:
            return same ? 4 : 2;
        default:
            if (same) return 3;
            p = mo(b.end_, a.end_);
            a.setEnd(p);
            b.setEnd(p);
            return 2;
        }
    case 2:
        p = m(b.end_, a.start_);
        a.setStart(p);
        b.setEnd(p);
        switch (f) {
        case 2:
            a.setEnd(p);
            b.setStart(p);
            return 1;
        case 1:
            p = m(b.start_, a.end_);
            a.setEnd(p);
            b.setStart(p);
            // The reverse of the case above: A starts at B's end and ends at B's start, so they
            // coincide when their directions differ.
            return same ? 2 : 1;
        case 0:
            return same ? 2 : 4;
        default:
            if (!same) return 3;
            p = mo(b.start_, a.end_);
            a.setEnd(p);
            b.setStart(p);
            return 2;
        }
    case 3:
        switch (f) {
        case 3: {
            // Both ends of A lie inside B. Either A lies within B, or the two overlap at both ends
            // and cover the loop together; B's start tells which. On a loop of length 10, with B
            // from 0 to 6 and A from 5 to 1, B's start lies inside A.
            const int g = a.classifyParam(b.start_->getLoopParam());
            if (g == 0) return 3;
            TAVREL_ASSERT(g == 3);
            if (same) {
                // Each of the two overlaps is reduced to one position. In that example they become
                // 5.5 and 0.5, if no corner or nearby vertex intervenes.
                p = mo(a.start_, b.end_);
                a.setStart(p);
                b.setEnd(p);
                p = mo(b.start_, a.end_);
                a.setEnd(p);
                b.setStart(p);
            } else {
                p = mo(a.start_, b.start_);
                a.setStart(p);
                b.setStart(p);
                p = mo(b.end_, a.end_);
                a.setEnd(p);
                b.setEnd(p);
            }
            return 2;
        }
        case 1:
            p = m(b.start_, a.end_);
            a.setEnd(p);
            b.setStart(p);
            if (!same) return 3;
            p = mo(a.start_, b.end_);
            a.setStart(p);
            b.setEnd(p);
            return 2;
        case 2:
            p = m(b.end_, a.end_);
            a.setEnd(p);
            b.setEnd(p);
            if (same) return 3;
            p = mo(a.start_, b.start_);
            a.setStart(p);
            b.setStart(p);
            return 2;
        default:
            if (same) {
                p = mo(a.start_, b.end_);
                a.setStart(p);
                b.setEnd(p);
            } else {
                p = mo(a.start_, b.start_);
                a.setStart(p);
                b.setStart(p);
            }
            return 2;
        }
    default:
        switch (f) {
        case 0: {
            // Both ends of A lie outside B, so B is either completely inside A or completely
            // outside it.
            const int g = a.classifyParam(b.start_->getLoopParam());
            TAVREL_ASSERT(g == 0 || g == 3);
            return g == 3 ? 4 : 0;
        }
        case 1:
            p = m(b.start_, a.end_);
            a.setEnd(p);
            b.setStart(p);
            return same ? 2 : 4;
        case 2:
            p = m(b.end_, a.end_);
            a.setEnd(p);
            b.setEnd(p);
            return same ? 4 : 2;
        default:
            // A's end has run into B. With both forward, A from 1 to 4 and B from 3 to 7, the
            // overlap from 3 to 4 shrinks to 3.5, if no corner or nearby vertex intervenes, and
            // the intervals then meet there.
            if (same) {
                p = mo(b.start_, a.end_);
                a.setEnd(p);
                b.setStart(p);
            } else {
                p = mo(b.end_, a.end_);
                a.setEnd(p);
                b.setEnd(p);
            }
            return 2;
        }
    }
}

// Carries the ends over to the partitioned loop. The loop must have been updated first, as the
// positions look up its new items and size.
void EdgeLoopInterval::updateAfterPartition(const std::vector<int>& indexMap, const std::vector<EdgeChain>& pieces,
                                            const std::vector<std::shared_ptr<CoordHashMap>>& pointMaps) {
    TAVREL_ASSERT(start_ != nullptr);
    resetUpdateCopy();
    const int old = stamp();
    setStamp(old + 1);
    // Noted before start_ is replaced: an edge position is exchanged for a new object, and a
    // shared end has to follow it to stay the same object.
    const bool shared = start_ == end_;
    // A position whose stamp has moved on was already updated through another holder; translating
    // its index twice would give a wrong vertex.
    if (start_->stamp() == old) start_ = start_->updateAfterPartition(indexMap, pieces, pointMaps);
    if (shared) {
        end_ = start_;
        return;
    }
    if (end_ && end_->stamp() == old) end_ = end_->updateAfterPartition(indexMap, pieces, pointMaps);
}

// Brings the stamps up to date without renumbering. The start must already be at a vertex.
void EdgeLoopInterval::updateAfterCut() {
    TAVREL_ASSERT(start_ != nullptr);
    resetUpdateCopy();
    const int old = stamp();
    setStamp(old + 1);
    TAVREL_ASSERT(start_->getVertex() != -1);
    for (const std::shared_ptr<EdgeLoopPosition>& p : {start_, end_}) {
        // Skips a missing end and positions already advanced, including an end that is the same
        // object as the start.
        if (!p || p->stamp() != old) continue;
        p->resetUpdateCopy();
        // The position's advance takes its loop along when the loop was at the same stamp.
        p->advanceStamp();
    }
}

} // namespace qngeom
