// The narrow regions of a face, their sides and the face's list: copies, resets, covers, the
// merge of a new region into an existing one and the normalising of strips into rings.
#include "narrowfaceregion.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "exception.h"
#include "tavrelassert.h"

namespace qngeom {

namespace {

// Stands in for operations that a kind does not support. It never returns, which is why the
// functions below need no return value after it.
[[noreturn]] void notForKind(const char* what) { QN_THROW("Tavrel_assertion_failure", what); }

// A missing position equals nothing, not even another missing one.
bool equalPositions(const std::shared_ptr<EdgeLoopPosition>& p, const std::shared_ptr<EdgeLoopPosition>& q) {
    return p && q && p->isEqual(*q);
}

int loopNumberOf(const EdgeLoopInterval& i) { return i.loop()->loopNumber(); }

EdgeChain asChain(const std::vector<std::pair<int, int>>& edges) {
    EdgeChain out;
    out.reserve(edges.size());
    // A direction of zero or less becomes Reverse.
    for (const auto& [e, d] : edges) out.emplace_back(e, d > 0 ? Forward : Reverse);
    return out;
}

// A null pointer stays null. Otherwise the object's cached copy is used, so something reached
// along two paths is copied once and remains shared in the copy.
template <class T> std::shared_ptr<T> copyOf(const std::shared_ptr<T>& p) { return p ? updateCopyOf(p) : nullptr; }

// Returns null for a missing side as well as for another kind, so callers can test kind and
// presence in one step.
const NarrowBndPair* asPair(const std::shared_ptr<NarrowBnd>& side) {
    return side && side->getKind() == NarrowBnd::PairKind ? static_cast<const NarrowBndPair*>(side.get()) : nullptr;
}

} // namespace

// --- NarrowBndPair ---

NarrowBndPair::NarrowBndPair(std::shared_ptr<EdgeLoopPosition> first, std::shared_ptr<EdgeLoopPosition> second)
    : first_(std::move(first)), second_(std::move(second)) {}

// Cached copies are dropped down to the positions; a stale one further down would otherwise turn
// up in the next deep copy.
void NarrowBndPair::resetUpdateCopy() {
    clearUpdateCopy();
    if (first_) first_->resetUpdateCopy();
    if (second_) second_->resetUpdateCopy();
}

std::shared_ptr<NarrowFaceRegionsUpdateCopy> NarrowBndPair::clone() {
    // The positions are copied through their caches, so an interval and a side that share a corner
    // still share it after copying.
    return std::make_shared<NarrowBndPair>(copyOf(first_), copyOf(second_));
}

void NarrowBndPair::setFirst(std::shared_ptr<EdgeLoopPosition> p) {
    // The reset comes before the assignment so that it also reaches the position about to be
    // replaced.
    resetUpdateCopy();
    first_ = std::move(p);
}

void NarrowBndPair::setSecond(std::shared_ptr<EdgeLoopPosition> p) {
    resetUpdateCopy();
    second_ = std::move(p);
}

void NarrowBndPair::reverse() {
    resetUpdateCopy();
    std::swap(first_, second_);
}

// Returns 0 when the ends match in order, 1 when they match crosswise and 2 otherwise.
// joinAdjacent() uses 1 as the sign that one region has to be turned round.
int NarrowBndPair::compareEnds(const NarrowBndPair& other) const {
    if (equalPositions(first_, other.first_) && equalPositions(second_, other.second_)) return 0;
    if (equalPositions(first_, other.second_) && equalPositions(second_, other.first_)) return 1;
    return 2;
}

double NarrowBndPair::getLength() const {
    TAVREL_ASSERT(first_ && second_);
    // This is the straight distance between the banks, not a length along the loop.
    return (first_->getPoint() - second_->getPoint()).norm();
}

// --- NarrowBndLoopInterval ---

NarrowBndLoopInterval::NarrowBndLoopInterval(std::shared_ptr<EdgeLoopInterval> interval)
    : interval_(std::move(interval)) {
    // The other methods use the interval without a null test, so it must be present from the
    // start.
    TAVREL_ASSERT(interval_ != nullptr);
}

void NarrowBndLoopInterval::resetUpdateCopy() {
    clearUpdateCopy();
    interval_->resetUpdateCopy();
}

std::shared_ptr<NarrowFaceRegionsUpdateCopy> NarrowBndLoopInterval::clone() {
    return std::make_shared<NarrowBndLoopInterval>(updateCopyOf(interval_));
}

int NarrowBndLoopInterval::classifyPoint(const EdgeArcPos& p) const { return interval_->classifyPoint(p); }

std::shared_ptr<EdgeLoopPosition> NarrowBndLoopInterval::getFirst() const { return interval_->start(); }

std::shared_ptr<EdgeLoopPosition> NarrowBndLoopInterval::getSecond() const { return interval_->end(); }

void NarrowBndLoopInterval::setFirst(std::shared_ptr<EdgeLoopPosition> p) {
    // The interval is changed in place, so whoever else holds it sees the new end too; the cached
    // copies go first.
    resetUpdateCopy();
    interval_->setStart(std::move(p));
}

void NarrowBndLoopInterval::setSecond(std::shared_ptr<EdgeLoopPosition> p) {
    resetUpdateCopy();
    interval_->setEnd(std::move(p));
}

// Tells whether this side runs along a stretch of loop that the region already uses as a bank.
// Both the side and the region's intervals need an end, so rings are not accepted.
bool NarrowBndLoopInterval::overlapsRegionIntervals(const NarrowFaceRegion& region) const {
    const EdgeLoopInterval& s = *interval_;
    TAVREL_ASSERT(s.start() && s.end());
    const int loopNumber = loopNumberOf(s);
    const double u = s.start()->getLoopParam(), v = s.end()->getLoopParam();
    for (const auto& i : {region.interval1(), region.interval2()}) {
        if (loopNumberOf(*i) != loopNumber) continue;
        TAVREL_ASSERT(i->end() != nullptr);
        const double g = i->start()->getLoopParam(), h = i->end()->getLoopParam();
        // Ends are tested both ways because an interval may contain the other whole. For a side
        // from 3 to 4 and a bank from 1 to 8, only the side's ends lie inside the other.
        if (s.classifyParam(g) != 0 || s.classifyParam(h) != 0 || i->classifyParam(u) != 0 || i->classifyParam(v) != 0)
            return true;
    }
    return false;
}

EdgeChain NarrowBndLoopInterval::getEdges() const { return interval_->getEdges(); }

void NarrowBndLoopInterval::reverse() {
    resetUpdateCopy();
    interval_->reverse();
}

// --- NarrowBndEdgeList ---

NarrowBndEdgeList::NarrowBndEdgeList(std::vector<std::pair<int, int>> edges, int stamp)
    : NarrowBnd(), edges_(std::move(edges)) {
    // The base class is default-constructed, so the stamp is set here.
    setStamp(stamp);
}

// The list holds plain edge numbers and no shared positions, so there is nothing further down to
// reset.
void NarrowBndEdgeList::resetUpdateCopy() { clearUpdateCopy(); }

std::shared_ptr<NarrowFaceRegionsUpdateCopy> NarrowBndEdgeList::clone() {
    return std::make_shared<NarrowBndEdgeList>(edges_);
}

// An edge list keeps no positions, so point tests, end access, overlap tests, reversal and cutting
// all throw; of the geometric queries only getEdges() answers.
int NarrowBndEdgeList::classifyPoint(const EdgeArcPos&) const { notForKind("NarrowBndEdgeList::classifyPoint"); }

std::shared_ptr<EdgeLoopPosition> NarrowBndEdgeList::getFirst() const { notForKind("NarrowBndEdgeList::getFirst"); }

std::shared_ptr<EdgeLoopPosition> NarrowBndEdgeList::getSecond() const { notForKind("NarrowBndEdgeList::getSecond"); }

void NarrowBndEdgeList::setFirst(std::shared_ptr<EdgeLoopPosition>) { notForKind("NarrowBndEdgeList::setFirst"); }

void NarrowBndEdgeList::setSecond(std::shared_ptr<EdgeLoopPosition>) { notForKind("NarrowBndEdgeList::setSecond"); }

bool NarrowBndEdgeList::overlapsRegionIntervals(const NarrowFaceRegion&) const {
    notForKind("NarrowBndEdgeList::overlapsRegionIntervals");
}

void NarrowBndEdgeList::collectVertexPair(std::set<std::pair<int, int>>&) const {
    notForKind("NarrowBndEdgeList::collectVertexPair");
}

std::shared_ptr<NarrowBnd> NarrowBndEdgeList::updateAfterCut(const AdjList&, const std::set<int>&) {
    notForKind("NarrowBndEdgeList::updateAfterCut");
}

EdgeChain NarrowBndEdgeList::getEdges() const { return asChain(edges_); }

void NarrowBndEdgeList::reverse() { notForKind("NarrowBndEdgeList::reverse"); }

// --- NarrowFaceRegion ---

NarrowFaceRegion::NarrowFaceRegion(std::shared_ptr<EdgeLoopInterval> interval1, std::shared_ptr<EdgeLoopInterval> interval2)
    : interval1_(std::move(interval1)), interval2_(std::move(interval2)) {
    TAVREL_ASSERT(interval1_ && interval2_);
}

// Gives the region as a shared pointer that owns it together with the existing holders. A region
// that no shared_ptr holds, such as a local object, throws.
std::shared_ptr<NarrowFaceRegion> NarrowFaceRegion::self() {
    std::shared_ptr<NarrowFaceRegion> me = weak_from_this().lock();
    if (!me) QN_THROW("Tavrel_assertion_failure", "The narrow region is not held by a shared pointer");
    return me;
}

// A quick filter: at least one point must lie on the loop of each interval. If both intervals are
// on the same loop, one point on it satisfies both conditions.
bool NarrowFaceRegion::touchesLoops(const NarrowPointPair& pair) const {
    const EdgeLoop& l1 = *interval1_->loop();
    const EdgeLoop& l2 = *interval2_->loop();
    if (l1.getItemIndex(pair.first.edge) == -1 && l1.getItemIndex(pair.second.edge) == -1) return false;
    return l2.getItemIndex(pair.first.edge) != -1 || l2.getItemIndex(pair.second.edge) != -1;
}

void NarrowFaceRegion::resetIntervals() {
    interval1_->resetUpdateCopy();
    interval2_->resetUpdateCopy();
}

// Turns the region round: each interval is flipped and the banks trade places, so the old end of
// bank 2 becomes the start of bank 1. The callers must turn the sides to match.
void NarrowFaceRegion::reverseIntervals() {
    interval1_->reverse();
    interval2_->reverse();
    std::swap(interval1_, interval2_);
}

std::pair<int, int> NarrowFaceRegion::getLoopPair() const {
    const int a = loopNumberOf(*interval1_), b = loopNumberOf(*interval2_);
    // The order is the same as in the detector's loopPairOf(), so the result can be used as a key
    // there.
    return {std::min(a, b), std::max(a, b)};
}

// --- NarrowFaceRegionRegular ---

NarrowFaceRegionRegular::NarrowFaceRegionRegular(std::shared_ptr<EdgeLoopInterval> interval1,
                                                 std::shared_ptr<EdgeLoopInterval> interval2)
    : NarrowFaceRegion(std::move(interval1), std::move(interval2)),
      side1_(std::make_shared<NarrowBndPair>(interval1_->start(), interval2_->start())),
      side2_(std::make_shared<NarrowBndPair>(interval1_->end(), interval2_->end())) {}

// Takes ready-made sides, which may run along the loop. The other constructor joins the interval
// ends with plain pairs instead.
NarrowFaceRegionRegular::NarrowFaceRegionRegular(std::shared_ptr<EdgeLoopInterval> interval1,
                                                 std::shared_ptr<EdgeLoopInterval> interval2,
                                                 std::shared_ptr<NarrowBnd> side1, std::shared_ptr<NarrowBnd> side2)
    : NarrowFaceRegion(std::move(interval1), std::move(interval2)), side1_(std::move(side1)), side2_(std::move(side2)) {
    TAVREL_ASSERT(side1_ && side2_);
}

void NarrowFaceRegionRegular::resetUpdateCopy() {
    clearUpdateCopy();
    resetIntervals();
    side1_->resetUpdateCopy();
    side2_->resetUpdateCopy();
}

// The four parts are copied through their caches, so corners shared by intervals and sides stay
// shared in the copy.
std::shared_ptr<NarrowFaceRegionsUpdateCopy> NarrowFaceRegionRegular::clone() {
    return std::make_shared<NarrowFaceRegionRegular>(updateCopyOf(interval1_), updateCopyOf(interval2_),
                                                     updateCopyOf(side1_), updateCopyOf(side2_));
}

bool NarrowFaceRegionRegular::coversPointPair(const NarrowPointPair& pair) const {
    if (!touchesLoops(pair)) return false;
    // On an interval any nonzero class counts as covered, but on a side only class 3 does. Both
    // points have to pass.
    auto covered = [&](const EdgeArcPos& p) {
        int c = interval1_->classifyPoint(p);
        if (c == 0) c = interval2_->classifyPoint(p);
        return c != 0 || side1_->classifyPoint(p) == 3 || side2_->classifyPoint(p) == 3;
    };
    return covered(pair.first) && covered(pair.second);
}

// Restores the rule that side 1 joins the two starts and side 2 the two ends. It must follow every
// change of an interval end, or the sides keep pointing at the old corners.
void NarrowFaceRegionRegular::syncBndEnds() {
    clearUpdateCopy();
    side1_->setFirst(interval1_->start());
    side1_->setSecond(interval2_->start());
    side2_->setFirst(interval1_->end());
    side2_->setSecond(interval2_->end());
}

// After the intervals have been flipped and swapped, the old side 2 lies at the start. Each side
// is therefore reversed, to begin on the new bank 1, and then the two are exchanged.
void NarrowFaceRegionRegular::reverse() {
    resetUpdateCopy();
    reverseIntervals();
    side1_->reverse();
    side2_->reverse();
    std::swap(side1_, side2_);
}

// --- NarrowFaceRegionAnnulus ---

NarrowFaceRegionAnnulus::NarrowFaceRegionAnnulus(std::shared_ptr<EdgeLoopInterval> interval1,
                                                 std::shared_ptr<EdgeLoopInterval> interval2,
                                                 std::shared_ptr<NarrowBnd> side)
    : NarrowFaceRegion(std::move(interval1), std::move(interval2)), side_(std::move(side)) {
    TAVREL_ASSERT(side_ != nullptr);
}

void NarrowFaceRegionAnnulus::resetUpdateCopy() {
    clearUpdateCopy();
    resetIntervals();
    side_->resetUpdateCopy();
}

std::shared_ptr<NarrowFaceRegionsUpdateCopy> NarrowFaceRegionAnnulus::clone() {
    return std::make_shared<NarrowFaceRegionAnnulus>(updateCopyOf(interval1_), updateCopyOf(interval2_),
                                                     updateCopyOf(side_));
}

// A ring covers both of its loops completely, so reaching both loops is enough and the points need
// no classification.
bool NarrowFaceRegionAnnulus::coversPointPair(const NarrowPointPair& pair) const { return touchesLoops(pair); }

// A ring's intervals have no end, so its one side joins the two starts.
void NarrowFaceRegionAnnulus::syncBndEnds() {
    clearUpdateCopy();
    side_->setFirst(interval1_->start());
    side_->setSecond(interval2_->start());
}

void NarrowFaceRegionAnnulus::reverse() {
    resetUpdateCopy();
    reverseIntervals();
    side_->reverse();
}

// A ring has no open end to extend; joinAdjacent() turns rings away before it could get here.
std::shared_ptr<NarrowFaceRegion> NarrowFaceRegionAnnulus::joinWith(NarrowFaceRegion&) {
    notForKind("NarrowFaceRegionAnnulus::joinWith");
}

// --- NarrowFaceRegionEdge ---

NarrowFaceRegionEdge::NarrowFaceRegionEdge(std::shared_ptr<EdgeLoopInterval> interval1,
                                           std::shared_ptr<EdgeLoopInterval> interval2, std::shared_ptr<NarrowBnd> side)
    : NarrowFaceRegion(std::move(interval1), std::move(interval2)), side_(std::move(side)) {
    TAVREL_ASSERT(side_ != nullptr);
}

void NarrowFaceRegionEdge::resetUpdateCopy() {
    clearUpdateCopy();
    resetIntervals();
    side_->resetUpdateCopy();
}

std::shared_ptr<NarrowFaceRegionsUpdateCopy> NarrowFaceRegionEdge::clone() {
    return std::make_shared<NarrowFaceRegionEdge>(updateCopyOf(interval1_), updateCopyOf(interval2_),
                                                  updateCopyOf(side_));
}

// One point of class 3 is enough to cover the pair; with any weaker class both points must lie on
// the neck's intervals.
bool NarrowFaceRegionEdge::coversPointPair(const NarrowPointPair& pair) const {
    if (!touchesLoops(pair)) return false;
    auto classOf = [&](const EdgeArcPos& p) {
        const int c = interval1_->classifyPoint(p);
        return c != 0 ? c : interval2_->classifyPoint(p);
    };
    // Interval 1 is asked first, and interval 2 only decides for points that interval 1 does not
    // contain.
    const int a = classOf(pair.first), b = classOf(pair.second);
    return a == 3 || b == 3 || (a != 0 && b != 0);
}

void NarrowFaceRegionEdge::syncBndEnds() {
    // Only the region's own cached copy is cleared here; the side's setters below clear the
    // side's.
    clearUpdateCopy();
    side_->setFirst(interval1_->start());
    side_->setSecond(interval2_->start());
}

void NarrowFaceRegionEdge::reverse() {
    resetUpdateCopy();
    reverseIntervals();
    side_->reverse();
}

// --- NarrowFaceRegions ---

NarrowFaceRegions::NarrowFaceRegions(int face, std::vector<std::shared_ptr<EdgeLoop>> loops)
    : face_(face), loops_(std::move(loops)) {}

void NarrowFaceRegions::resetUpdateCopy() {
    clearUpdateCopy();
    // Loops are reset separately because the list can hold loops that none of its regions uses.
    for (const auto& l : loops_)
        if (l) l->resetUpdateCopy();
    for (const auto& r : regions_)
        if (r) r->resetUpdateCopy();
}

std::shared_ptr<NarrowFaceRegionsUpdateCopy> NarrowFaceRegions::clone() {
    // A full reset, loops included: a loop that no region reaches must not keep a copy cached
    // by an earlier deep copy, or two copies would share it.
    resetUpdateCopy();
    std::vector<std::shared_ptr<EdgeLoop>> loops;
    loops.reserve(loops_.size());
    for (const auto& l : loops_) loops.push_back(copyOf(l));
    auto copy = std::make_shared<NarrowFaceRegions>(face_, std::move(loops));
    copy->regions_.reserve(regions_.size());
    // Emptied entries are copied as null, so an index means the same region in both lists.
    for (const auto& r : regions_) copy->regions_.push_back(copyOf(r));
    return copy;
}

void NarrowFaceRegions::addRegion(std::shared_ptr<NarrowFaceRegion> region) {
    clearUpdateCopy();
    regions_.push_back(std::move(region));
}

// Leaves an empty entry behind so that indices held by a running loop stay valid; compactRegions()
// closes the gaps afterwards.
void NarrowFaceRegions::removeRegion(int index) {
    clearUpdateCopy();
    TAVREL_ASSERT(index >= 0 && static_cast<std::size_t>(index) < regions_.size());
    regions_[static_cast<std::size_t>(index)].reset();
}

void NarrowFaceRegions::compactRegions() {
    clearUpdateCopy();
    regions_.erase(std::remove(regions_.begin(), regions_.end(), nullptr), regions_.end());
}

// The caller may write through the reference, so the cached copy is dropped in advance. Adding or
// compacting regions can invalidate the reference.
std::shared_ptr<NarrowFaceRegion>& NarrowFaceRegions::regionEntry(int index) {
    clearUpdateCopy();
    TAVREL_ASSERT(index >= 0 && static_cast<std::size_t>(index) < regions_.size());
    return regions_[static_cast<std::size_t>(index)];
}

// Empty entries are skipped, so the list may be queried before it is compacted.
bool NarrowFaceRegions::coversPointPair(const NarrowPointPair& pair) const {
    for (const auto& r : regions_)
        if (r && r->coversPointPair(pair)) return true;
    return false;
}

bool NarrowFaceRegions::hasNarrowRegion(const Geom3Virtual& geom, double width) const {
    for (const auto& r : regions_)
        if (r && r->bordersThinDomain(face_, geom, width)) return true;
    return false;
}

// --- Merging and normalising ---

std::shared_ptr<EdgeLoopInterval> NarrowFaceRegionRegular::getLoopInterval() const {
    // Banks on two different loops enclose no single stretch, so there is nothing to return.
    if (loopNumberOf(*interval1_) != loopNumberOf(*interval2_)) return nullptr;
    const bool along1 = side1_->getKind() == NarrowBnd::LoopIntervalKind;
    const bool along2 = side2_->getKind() == NarrowBnd::LoopIntervalKind;
    // With both sides along the loop the region takes up all of it, and the interval without an
    // end says so.
    if (along1 && along2) return std::make_shared<EdgeLoopInterval>(interval1_->start());
    // Side 2 is the closed end. If bank 1 runs from 2 to 5, the side from 5 to 6 and bank 2 from 9
    // back to 6, the pocket takes up the loop from 2 to 9.
    if (along2) return std::make_shared<EdgeLoopInterval>(interval1_->start(), interval2_->start());
    if (along1) return std::make_shared<EdgeLoopInterval>(interval2_->end(), interval1_->end());
    return nullptr;
}

// A pocket has one straight side, its mouth, and one side along the loop. Strips open at both ends
// and regions closed at both ends are never short pockets.
bool NarrowFaceRegionRegular::isShortPocket() const {
    const NarrowBndPair* mouth = asPair(side1_);
    const NarrowBnd* along = side2_.get();
    if (!mouth) {
        mouth = asPair(side2_);
        along = side1_.get();
    }
    if (!mouth || along->getKind() != NarrowBnd::LoopIntervalKind) return false;
    const double c = mouth->getLength();
    const std::shared_ptr<EdgeLoopInterval> j = getLoopInterval();
    TAVREL_ASSERT(j != nullptr);
    const double length = j->getLength();
    // The length round the pocket is compared with the mouth. With a mouth of 1 and a length of 6,
    // a pocket of two smooth chains is short (6 < 10), while one of three is not (6 >= 1.8).
    return j->countSmoothChains() == 2 ? length < 10.0 * c : length < 1.8 * c;
}

bool NarrowFaceRegionRegular::overlapsLoopSide(const NarrowFaceRegion& other) const {
    // Only a strip has two intervals with ends, which the side's overlap test requires.
    if (other.getKind() != RegularKind) return false;
    return side1_->overlapsRegionIntervals(other) || side2_->overlapsRegionIntervals(other);
}

// Turns a strip between two loops into a ring when its ends almost meet: on one bank they share a
// vertex, and on the other the remaining gap is below three widths. In any other case the strip
// itself is returned.
std::shared_ptr<NarrowFaceRegion> NarrowFaceRegionRegular::closeToAnnulus(double width) {
    std::shared_ptr<NarrowFaceRegion> me = self();
    const std::shared_ptr<EdgeLoop>& a = interval1_->loop();
    const std::shared_ptr<EdgeLoop>& b = interval2_->loop();
    // Both banks lie on one loop, and a ring needs two.
    if (a->loopNumber() == b->loopNumber()) return me;
    resetUpdateCopy();
    const auto pA = interval1_->start(), qA = interval1_->end();
    const auto pB = interval2_->start(), qB = interval2_->end();
    TAVREL_ASSERT(qA && qB);
    const int vA = pA->getVertex(), wA = qA->getVertex(), vB = pB->getVertex(), wB = qB->getVertex();
    // Closes the ring: 'open' starts at p and both intervals become whole loops.
    auto close = [&](EdgeLoopInterval& open, const std::shared_ptr<EdgeLoopPosition>& p, EdgeLoopInterval& whole) {
        // The caches are cleared before each change, since the intervals and sides are changed in
        // place.
        resetUpdateCopy();
        open.setStart(p);
        open.setEnd(nullptr);
        syncBndEnds();
        resetUpdateCopy();
        whole.setEnd(nullptr);
        syncBndEnds();
        // Side 2 is left out: once closed, the ring needs only the one cut at its start, now at
        // the merged position.
        return std::make_shared<NarrowFaceRegionAnnulus>(interval1_, interval2_, side1_);
    };
    // A vertex of -1 means that bank 1 starts inside an edge. Bank 2 must then begin and end at
    // one vertex, and the gap is closed on bank 1; with width 0.5 it may be up to 1.5 long.
    if (vA == -1) {
        if (vB != -1 && vB == wB && a->forwardDistance(qA->getLoopParam(), pA->getLoopParam()) < 3.0 * width)
            return close(*interval1_, a->mergePositions(qA, pA), *interval2_);
    } else if (vA == wA) {
        // Bank 2 runs against its loop, so its gap is measured forward from its start to its end.
        if (b->forwardDistance(pB->getLoopParam(), qB->getLoopParam()) < 3.0 * width)
            return close(*interval2_, b->mergePositions(pB, qB), *interval1_);
    }
    return me;
}

// Appends the other region behind this one. The other's side 1 must already match this side 2,
// which joinAdjacent() checks first. This region is changed in place and returned, unless a ring
// results.
std::shared_ptr<NarrowFaceRegion> NarrowFaceRegionRegular::joinWith(NarrowFaceRegion& other) {
    std::shared_ptr<NarrowFaceRegion> me = self();
    resetUpdateCopy();
    interval1_->setEndFrom(*other.interval1());
    interval2_->setEndFrom(*other.interval2());
    side2_ = other.getSecondBnd();
    const NarrowBndPair* s1 = asPair(side1_);
    const NarrowBndPair* s2 = asPair(side2_);
    // If the new far side has the same ends as side 1, the strip has come back to its own start,
    // so both intervals lose their ends and one side remains.
    if (s1 && s2 && other.getKind() == RegularKind && s1->compareEnds(*s2) == 0) {
        // The strip closed on itself.
        interval1_->setEnd(nullptr);
        interval2_->setEnd(nullptr);
        return std::make_shared<NarrowFaceRegionAnnulus>(interval1_, interval2_, side1_);
    }
    return me;
}

// A neck adds no length, so joining it to a strip gives a strip with the other's intervals and
// sides, shared and not copied.
std::shared_ptr<NarrowFaceRegion> NarrowFaceRegionEdge::joinWith(NarrowFaceRegion& other) {
    if (other.getKind() == EdgeKind) return self();
    TAVREL_ASSERT(other.getKind() == RegularKind);
    const auto& o = static_cast<const NarrowFaceRegionRegular&>(other);
    return std::make_shared<NarrowFaceRegionRegular>(o.interval1(), o.interval2(), o.side1(), o.side2());
}

// When two regions already share a corner on one bank, their corners on the other bank may still
// lie slightly apart. This pulls such a pair together, so that compareEnds() can find a common
// side afterwards.
void NarrowFaceRegion::snapCorners(NarrowFaceRegion& a, double width, NarrowFaceRegion& b) {
    const int ka = a.getKind(), kb = b.getKind();
    TAVREL_ASSERT((ka == RegularKind || kb == RegularKind) && ka != AnnulusKind && kb != AnnulusKind);
    // The corners are read once. The cases below go on comparing these positions even after an
    // earlier case has moved an interval end.
    const auto a1s = a.interval1_->start(), a1e = a.interval1_->end();
    const auto a2s = a.interval2_->start(), a2e = a.interval2_->end();
    const auto b1s = b.interval1_->start(), b1e = b.interval1_->end();
    const auto b2s = b.interval2_->start(), b2e = b.interval2_->end();
    const int la1 = loopNumberOf(*a.interval1_), la2 = loopNumberOf(*a.interval2_);
    const int lb1 = loopNumberOf(*b.interval1_), lb2 = loopNumberOf(*b.interval2_);
    const double limit = 3.0 * width;
    using Pos = std::shared_ptr<EdgeLoopPosition>;
    // The position of a (p) and of b (q) that the two regions share: a neck keeps its own, two
    // strips merge them with the arguments in the given order.
    auto common = [&](const Pos& p, const Pos& q, const Pos& x, const Pos& y) -> Pos {
        // The neck's own position wins, as a neck has no length that could absorb a shift.
        if (ka == EdgeKind) return p;
        if (kb == EdgeKind) return q;
        return x->loop()->mergePositions(x, y);
    };
    auto near = [&](const Pos& x, const Pos& y) {
        // The distance runs only forward along the loop, so the order of the arguments matters: on
        // a loop of length 10, going from 2 to 3 is 1, but from 3 to 2 it is 9.
        return x->loop()->forwardDistance(x->getLoopParam(), y->getLoopParam()) < limit;
    };
    enum End { Start, EndPos };
    auto set = [](NarrowFaceRegion& r, EdgeLoopInterval& i, End which, const Pos& p) {
        // The reset reaches the old position only before the change, and the sides can follow only
        // after it.
        r.resetUpdateCopy();
        if (which == Start)
            i.setStart(p);
        else
            i.setEnd(p);
        r.syncBndEnds();
    };
    struct Case {
        const Pos &p1, &p2;  // equal corners
        int l1, l2;          // loops of the intervals to change
        const Pos &d1, &d2;  // forward distance from d1 to d2
        NarrowFaceRegion& ra;
        EdgeLoopInterval& ia;
        End ea;
        NarrowFaceRegion& rb;
        EdgeLoopInterval& ib;
        End eb;
        const Pos &p, &q;  // common(p of a, q of b)
        const Pos &x, &y;  // mergePositions(x, y) of two strips
    };
    EdgeLoopInterval &ai1 = *a.interval1_, &ai2 = *a.interval2_, &bi1 = *b.interval1_, &bi2 = *b.interval2_;
    // In the first row a starts on bank 1 where b ends. If both second banks lie on one loop and
    // b's end follows a's start there by less than the limit, the two corners become one. The
    // other rows are the remaining ways to meet.
    const Case cases[] = {
        {a1s, b1e, la2, lb2, a2s, b2e, a, ai2, Start, b, bi2, EndPos, a2s, b2e, a2s, b2e},
        {a1s, b2s, la2, lb1, a2s, b1s, a, ai2, Start, b, bi1, Start, a2s, b1s, a2s, b1s},
        {a1e, b1s, la2, lb2, b2s, a2e, a, ai2, EndPos, b, bi2, Start, a2e, b2s, b2s, a2e},
        {a1e, b2e, la2, lb1, b1e, a2e, a, ai2, EndPos, b, bi1, EndPos, a2e, b1e, b1e, a2e},
        {a2s, b1s, lb2, la1, b2s, a1s, b, bi2, Start, a, ai1, Start, a1s, b2s, b2s, a1s},
        {a2s, b2e, la1, lb1, b1e, a1s, b, bi1, EndPos, a, ai1, Start, a1s, b1e, b1e, a1s},
        {a2e, b1e, lb2, la1, a1e, b2e, a, ai1, EndPos, b, bi2, EndPos, a1e, b2e, a1e, b2e},
        {a2e, b2s, la1, lb1, a1e, b1s, a, ai1, EndPos, b, bi1, Start, a1e, b1s, a1e, b1s},
    };
    for (const Case& c : cases) {
        // The loop numbers are compared before the distance, because a forward distance makes
        // sense only on one loop.
        if (!c.p1 || !c.p2 || !c.d1 || !c.d2 || !c.p1->isEqual(*c.p2) || c.l1 != c.l2 || !near(c.d1, c.d2)) continue;
        const Pos m = common(c.p, c.q, c.x, c.y);
        set(c.ra, c.ia, c.ea, m);
        set(c.rb, c.ib, c.eb, m);
    }
}

// Joins two regions that meet at a side. Returns null if they share none, if one is a ring or if
// both are necks; snapCorners() asserts these last two conditions, so they are tested first.
std::shared_ptr<NarrowFaceRegion> NarrowFaceRegion::joinAdjacent(const std::shared_ptr<NarrowFaceRegion>& a, double width,
                                                                 const std::shared_ptr<NarrowFaceRegion>& b) {
    TAVREL_ASSERT(a && b);
    if (a->getKind() == AnnulusKind || b->getKind() == AnnulusKind) return nullptr;
    if (a->getKind() == EdgeKind && b->getKind() == EdgeKind) return nullptr;
    snapCorners(*a, width, *b);
    // The sides are read after the corners have been snapped, since snapping gives them new ends.
    const auto a1 = a->getFirstBnd(), a2 = a->getSecondBnd(), b1 = b->getFirstBnd(), b2 = b->getSecondBnd();
    const NarrowBndPair *pa1 = asPair(a1), *pa2 = asPair(a2), *pb1 = asPair(b1), *pb2 = asPair(b2);
    std::shared_ptr<NarrowFaceRegion> result;
    // The end of a meets the start of b in the same order, so b is simply appended. Sides that run
    // along the loop give null here and cannot be joined.
    if (pa2 && pb1) {
        const int c = pa2->compareEnds(*pb1);
        TAVREL_ASSERT(c != 1);
        if (c == 0) result = a->joinWith(*b);
    }
    if (!result && pa2 && pb2) {
        const int c = pa2->compareEnds(*pb2);
        TAVREL_ASSERT(c != 0);
        // The two regions meet end to end, so b is turned round to start at the common side.
        if (c == 1) {
            b->reverse();
            result = a->joinWith(*b);
        }
    }
    // Here b comes first, so it is the region that is extended, and a is appended to it.
    if (!result && pa1 && pb2) {
        const int c = pa1->compareEnds(*pb2);
        TAVREL_ASSERT(c != 1);
        if (c == 0) result = b->joinWith(*a);
    }
    if (!result && pa1 && pb1) {
        const int c = pa1->compareEnds(*pb1);
        TAVREL_ASSERT(c != 0);
        if (c == 1) {
            b->reverse();
            result = b->joinWith(*a);
        }
    }
    // The joined strip may now nearly close on itself, so the ring test is repeated.
    return result ? result->closeToAnnulus(width) : nullptr;
}

// Compares this new region with an existing one. A returned region stands for both. With null,
// code 1 drops the new region, code 2 drops the existing one, and 0 keeps them side by side.
std::shared_ptr<NarrowFaceRegion> NarrowFaceRegion::mergeWith(double width, std::shared_ptr<NarrowFaceRegion>& existing,
                                                              int& code) {
    std::shared_ptr<NarrowFaceRegion> n = self();
    TAVREL_ASSERT(existing != nullptr);
    const std::shared_ptr<NarrowFaceRegion> o = existing;
    const int n1 = loopNumberOf(*interval1_), n2 = loopNumberOf(*interval2_);
    const int o1 = loopNumberOf(*o->interval1_), o2 = loopNumberOf(*o->interval2_);
    code = 0;
    // Regions without a common loop cannot touch.
    if (o1 != n1 && o1 != n2 && o2 != n1 && o2 != n2) return nullptr;
    const bool sameLoops = (o1 == n1 && o2 == n2) || (o1 == n2 && o2 == n1);

    // Two pockets on one loop are compared by the whole stretch each takes up, closed end
    // included, before their banks are looked at separately.
    if (sameLoops && n1 == n2 && getKind() == RegularKind && o->getKind() == RegularKind) {
        const auto j = static_cast<const NarrowFaceRegionRegular&>(*this).getLoopInterval();
        const auto k = static_cast<const NarrowFaceRegionRegular&>(*o).getLoopInterval();
        if (j && k) {
            TAVREL_ASSERT(k->end() != nullptr);
            // The new pocket takes up the entire loop, so the existing one adds nothing.
            if (!j->end()) {
                code = 2;
                return nullptr;
            }
            // In the interval relations used here, 0 means apart, 2 overlapping or meeting at an
            // end, 3 that the existing one is larger, 4 that the new one is, and 1 that either can
            // stand for both.
            const int r = j->mergeWith(*k);
            if (r == 4) {
                code = 2;
                return nullptr;
            }
            if (r == 1 || r == 3) {
                code = 1;
                return nullptr;
            }
        }
    }
    // A closed end of one region runs along the loop where the other has a bank; the new region
    // gives way.
    if (overlapsLoopSide(*o) || o->overlapsLoopSide(*this)) {
        code = 1;
        return nullptr;
    }

    // The copy is taken before the steps below can change the existing region, so that restore()
    // can put it back unchanged.
    const auto snapshot = std::static_pointer_cast<NarrowFaceRegion>(o->getUpdateCopy());
    resetUpdateCopy();
    // The banks may be numbered the other way round. If this bank 1 relates to the other's bank 2,
    // the new region is reversed so that equal numbers face each other below.
    if (interval1_->mergeWith(*o->interval2_) != 0 || interval2_->mergeWith(*o->interval1_) != 0) reverse();
    const int f = interval1_->mergeWith(*o->interval1_);
    const int g = interval2_->mergeWith(*o->interval2_);
    if (f == 0 && g == 0) return nullptr;
    // Both regions' sides are set to the interval ends again before anything compares them.
    syncBndEnds();
    o->syncBndEnds();
    // Only one bank is shared, so no merge is possible. The new region is dropped if either
    // interval falls under relation 1, 3 or 4; a mere overlap keeps both.
    if (!sameLoops) {
        code = f == 1 || f == 3 || f == 4 || g == 1 || g == 3 || g == 4 ? 1 : 0;
        return nullptr;
    }
    auto restore = [&] {
        existing = snapshot;
        code = 1;
        return nullptr;
    };
    auto inside = [](int x) { return x == 1 || x == 3 || x == 4; };
    switch (f) {
    case 0:
        if (g == 2) return joinAdjacent(n, width, o);
        code = 1;
        return nullptr;
    case 1:
        // The banks 1 match and the new bank 2 is larger, so the existing region is redundant.
        if (g == 4) {
            code = 2;
            return nullptr;
        }
        return restore();
    case 2:
        if (g == 0) return joinAdjacent(n, width, o);
        if (inside(g)) {
            // Bank 1 is extended: the interval that comes first keeps its start and takes the
            // other's end. A new bank from 2 to 5 and an existing one from 4 to 9 give 2 to 9,
            // with the larger of the two banks 2.
            const int k = interval1_->getJoinSide(*o->interval1_);
            TAVREL_ASSERT(k != 0);
            const std::shared_ptr<EdgeLoopInterval> first = k == 1 ? interval1_ : o->interval1_;
            first->setEndFrom(k == 1 ? *o->interval1_ : *interval1_);
            return std::make_shared<NarrowFaceRegionRegular>(first, g == 3 ? o->interval2_ : interval2_);
        }
        {
            const int i = interval1_->getJoinSide(*o->interval1_);
            TAVREL_ASSERT(i != 0);
            const int h = interval2_->getJoinSide(*o->interval2_);
            TAVREL_ASSERT(h != 0);
            // The banks would have to be joined at opposite ends, which no single strip can do, so
            // the existing region is kept as it was.
            if (i * h == -1) return restore();
            return joinAdjacent(n, width, o);
        }
    case 3:
        // Each region is longer on one bank, so the result takes the longer interval from each and
        // gets new straight sides.
        if (g == 4) return std::make_shared<NarrowFaceRegionRegular>(o->interval1_, interval2_);
        return restore();
    case 4:
        // The new region is at least as large on both banks and replaces the existing one.
        if (g == 4 || g == 1) {
            code = 2;
            return nullptr;
        }
        // The mirror image of case 2: here bank 2 is extended and the new region's bank 1 is
        // already the larger.
        if (g == 2) {
            const int k = interval2_->getJoinSide(*o->interval2_);
            TAVREL_ASSERT(k != 0);
            const std::shared_ptr<EdgeLoopInterval> first = k == 1 ? interval2_ : o->interval2_;
            first->setEndFrom(k == 1 ? *o->interval2_ : *interval2_);
            return std::make_shared<NarrowFaceRegionRegular>(interval1_, first);
        }
        if (g == 3) return std::make_shared<NarrowFaceRegionRegular>(interval1_, o->interval2_);
        return restore();
    default:
        QN_THROW("Tavrel_assertion_failure", "An interval relation outside 0 to 4");
    }
}

} // namespace qngeom
