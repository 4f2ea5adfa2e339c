// The event sweep over grouped bounding boxes and the box tree.
#include "boxisect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "exception.h"
#include "tavrelassert.h"

namespace qngeom {

// Minimum +infinity and maximum -infinity on every axis are the neutral start for extend: the
// first box merged in replaces both bounds. This constructor is the way to get an empty
// accumulator, since the other two throw on an empty box.
BoundingBox::BoundingBox(int sdim, int type, double tol) : type_(type), tol_(tol) {
    TAVREL_ASSERT(sdim >= 0);
    Array<double, 2> lo(sdim, 1), hi(sdim, 1);
    lo.fill(std::numeric_limits<double>::infinity());
    hi.fill(-std::numeric_limits<double>::infinity());
    box_ = std::make_shared<Box>(lo, hi);
}

// The Box is shared with the caller, not copied, so a later extend on this object also changes the
// Box the caller holds. The overload taking a const Box& makes its own copy instead.
BoundingBox::BoundingBox(int type, double tol, const std::shared_ptr<Box>& box) : type_(type), tol_(tol), box_(box) {
    if (!box || box->isEmpty()) QN_THROW("Internal_error_geometry_decomposition", "bounding box of an empty box");
}

BoundingBox::BoundingBox(int type, double tol, const Box& box) : type_(type), tol_(tol) {
    if (box.isEmpty()) QN_THROW("Internal_error_geometry_decomposition", "bounding box of an empty box");
    box_ = std::make_shared<Box>(box);
}

// The default copy copies the pointer, so both objects refer to one Box and extending either one
// widens both.
BoundingBox::BoundingBox(const BoundingBox& other) = default;
BoundingBox& BoundingBox::operator=(const BoundingBox& other) = default;
BoundingBox::~BoundingBox() = default;

// This can be const because it changes the Box pointed to and not the pointer itself.
void BoundingBox::extend(const BoundingBox& other) const { box_->extend(*other.box_); }

// Only the type number is kept, and only on this side. EventPointStart::check reads just the list
// of the arriving box's own group, so two groups that should be tested in either order of arrival
// must be added to each other. A number added twice would report its pairs twice.
void BoundingBox::addIsect(BoundingBox& other) { isects_.push_back(other.type_); }

void BoundingBox::belongsTo(const std::shared_ptr<BoundingBox>& group) { belong_ = group; }

std::ostream& BoundingBox::toStream(std::ostream& os) const { return box_->toStream(os); }

int BoundingBox::getBelong() const {
    TAVREL_ASSERT(belong_);
    return belong_->type_;
}

// The candidates are those of the group, shared by all its members. A box without a group yields
// two null pointers, which a loop from begin to end treats as an empty range.
const int* BoundingBox::beginCand() const { return belong_ ? belong_->beginIsect() : nullptr; }
const int* BoundingBox::endCand() const { return belong_ ? belong_->endIsect() : nullptr; }

// There are two tests. Unless both boxes are open, each is widened by its own tolerance and
// touching counts as meeting. If both are open, they are shrunk and must share interior. With
// tolerance 0.1, [0,1] and [1,2] meet as closed boxes because 1.1 is not below 0.9, but not as
// open ones, because the second starts at 1.1 and the first ends at 0.9.
bool BoundingBox::intersect(const BoundingBox& other) const {
    const int d = getSdim();
    if (other.getSdim() != d) QN_THROW("Internal_error_geometry_decomposition", "boxes of different dimensions");
    const double tP = tol_, tQ = other.tol_;
    if (!isOpen() || !other.isOpen()) {
        for (int i = 0; i < d; ++i) {
            if (getMaxCoord(i) + tP < other.getMinCoord(i) - tQ || other.getMaxCoord(i) + tQ < getMinCoord(i) - tP)
                return false;
        }
        return true;
    }
    const double tm = std::max(tP, tQ);
    int touching = 0;
    for (int i = 0; i < d; ++i) {
        const double p0 = getMinCoord(i), p1 = getMaxCoord(i);
        const double q0 = other.getMinCoord(i), q1 = other.getMaxCoord(i);
        const double ps = p0 + tP, pe = p1 - tP, qs = q0 + tQ, qe = q1 - tQ;
        // A side no longer than its tolerance has no interior once shrunk, since its start may
        // pass its end. It is therefore never used as the containing interval in the overlap test.
        const bool flatP = p1 - p0 <= tP, flatQ = q1 - q0 <= tQ;
        const bool overlaps = (!flatP && ps < qs && qs < pe) || (!flatQ && qs < ps && ps < qe) ||
                              (!flatP && !flatQ && std::fabs(qs - ps) < tm);
        if (overlaps) continue;
        // A flat side may lie on the other box's boundary. With tolerance 0.1, a flat [1,1]
        // against [0,1] has both shrunk ends at 0.9, so it touches.
        const bool touches = (flatP || flatQ) && (std::fabs(qs - ps) < tm || std::fabs(qe - pe) < tm);
        // At most d - 1 axes may merely touch, so at least one must truly overlap. In three
        // dimensions two touching axes are accepted and a third gives false; in one dimension
        // touching is never enough.
        if (touches && touching < d - 1) {
            ++touching;
            continue;
        }
        return false;
    }
    return true;
}

namespace bounds {

// Bounds are stored already widened by the tolerance. Axes beyond the box's dimension run from
// -infinity to +infinity, so a comparison on them cannot exclude anything. Above three dimensions
// the bounds do not fit: sdim becomes -1 and false is returned.
bool BoxSet::pack(const BoundingBox& box, Entry& e) {
    const int d = box.getSdim();
    e.open = box.isOpen();
    if (d > 3) {
        e.sdim = -1;
        return false;
    }
    e.sdim = d;
    const double t = box.getTol();
    for (int i = 0; i < 3; ++i) {
        e.lo[i] = i < d ? box.getMinCoord(i) - t : -std::numeric_limits<double>::infinity();
        e.hi[i] = i < d ? box.getMaxCoord(i) + t : std::numeric_limits<double>::infinity();
    }
    return true;
}

// where_ maps a box's address to its position in the parallel arrays, which must all keep the same
// length and order. Identity is the address, so two equal boxes at different addresses are both
// stored, while a repeated pointer returns false and changes nothing.
bool BoxSet::insert(const BoundingBoxPtr& box) {
    TAVREL_ASSERT(box);
    if (!where_.emplace(box.get(), boxes_.size()).second) return false;
    Entry e;
    pack(*box, e);
    boxes_.push_back(box);
    for (int i = 0; i < 3; ++i) {
        lo_[i].push_back(e.lo[i]);
        hi_[i].push_back(e.hi[i]);
    }
    sdim_.push_back(e.sdim);
    open_.push_back(e.open ? 1 : 0);
    // Counts every entry that is not three-dimensional, including those marked -1. erase must
    // apply the same condition to keep the count right.
    if (e.sdim != 3) ++irregular_;
    return true;
}

// Removal takes constant time by moving the last entry into the gap, so the order of entries is
// not kept. Erasing position 1 of 4 moves entry 3 to position 1 and shortens every array to 3.
// Returns the number removed, 0 or 1.
std::size_t BoxSet::erase(const BoundingBoxPtr& box) {
    const auto it = where_.find(box.get());
    if (it == where_.end()) return 0;
    const std::size_t at = it->second;
    where_.erase(it);
    if (sdim_[at] != 3) --irregular_;
    // When the erased entry is already the last, the move must be skipped: it would put the box
    // just removed back into where_.
    if (at + 1 != boxes_.size()) {
        boxes_[at] = std::move(boxes_.back());
        for (int i = 0; i < 3; ++i) {
            lo_[i][at] = lo_[i].back();
            hi_[i][at] = hi_[i].back();
        }
        sdim_[at] = sdim_.back();
        open_[at] = open_.back();
        where_[boxes_[at].get()] = at;
    }
    boxes_.pop_back();
    for (int i = 0; i < 3; ++i) {
        lo_[i].pop_back();
        hi_[i].pop_back();
    }
    sdim_.pop_back();
    open_.pop_back();
    return 1;
}

void BoxSet::clear() {
    boxes_.clear();
    for (int i = 0; i < 3; ++i) {
        lo_[i].clear();
        hi_[i].clear();
    }
    sdim_.clear();
    open_.clear();
    irregular_ = 0;
    where_.clear();
}

EventPoint::~EventPoint() = default;
BoundingBoxPtr EventPoint::getBox() { return nullptr; }
void EventPoint::check(BoxSets&, BoxPairs&) {}

EventPointBox::EventPointBox(BoundingBoxPtr box) : box_(std::move(box)) { TAVREL_ASSERT(box_); }
EventPointBox::~EventPointBox() = default;
int EventPointBox::getSdim() const { return box_->getSdim(); }
BoundingBoxPtr EventPointBox::getBox() { return box_; }
std::ostream& EventPointBox::toStream(std::ostream& os) const { return box_->toStream(os); }

EventPointStart::EventPointStart(BoundingBoxPtr box) : EventPointBox(std::move(box)) {}

// The event lies at the lower edge widened by the tolerance, the same lower bound that
// BoxSet::pack stores.
double EventPointStart::getCoord(int axis) const { return box_->getMinCoord(axis) - box_->getTol(); }

// At equal coordinates the lower order sorts first, so a start comes before any event whose order
// is 0 or more.
int EventPointStart::getOrder() const { return -1; }

bool EventPointStart::intersect(const BoundingBox& other) const { return other.intersect(*box_); }

namespace {

// Group numbers index the sets directly, so the number of sets passed to a sweep must exceed every
// group and candidate number in use.
BoxSet& groupSet(BoxSets& sets, int g) {
    TAVREL_ASSERT(g >= 0 && static_cast<std::size_t>(g) < sets.size() && sets[g]);
    return *sets[g];
}

}  // namespace

void EventPointStart::build(BoxSets& sets) { groupSet(sets, box_->getBelong()).insert(box_); }

// Tests the arriving box against the boxes now held in each candidate group. Pairs are put with
// the lower group number first, whichever box arrived later: a box of group 2 meeting one of group
// 0 is stored as (group 0, group 2). Within one group the arriving box comes first.
void EventPointStart::check(BoxSets& sets, BoxPairs& pairs) {
    const int own = box_->getBelong();
    for (const int* g = box_->beginCand(); g != box_->endCand(); ++g) {
        const bool below = *g < own;
        groupSet(sets, *g).forEachIntersecting(*box_, [&](const BoundingBoxPtr& b) {
            if (below)
                pairs.emplace_back(b, box_);
            else
                pairs.emplace_back(box_, b);
        });
    }
}

}  // namespace bounds

namespace {

// Sorts stably by (coordinate, order) along axis, each event asked for its key once; returns
// the number of distinct coordinates.
std::size_t sortAlong(int axis, EventPoints& events) {
    struct Key {
        double coord;
        int order;
    };
    std::vector<Key> keys;
    keys.reserve(events.size());
    // Keys must not be NaN, because the comparison below would then no longer be a consistent
    // ordering for the sort.
    for (const auto& e : events) keys.push_back({e->getCoord(axis), e->getOrder()});
    std::vector<std::size_t> at(keys.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&keys](std::size_t a, std::size_t b) {
        const double ca = keys[a].coord, cb = keys[b].coord;
        if (ca != cb) return ca < cb;
        return keys[a].order < keys[b].order;
    });
    EventPoints sorted;
    sorted.reserve(events.size());
    // Indices are sorted first and the pointers moved once afterwards. The events are null from
    // here until the swap.
    for (std::size_t i : at) sorted.push_back(std::move(events[i]));
    events.swap(sorted);
    std::size_t distinct = at.empty() ? 0 : 1;
    // Equal coordinates are adjacent after sorting, so counting changes is enough: 1, 1, 2, 5
    // gives 3.
    for (std::size_t i = 1; i < at.size(); ++i)
        if (keys[at[i]].coord != keys[at[i - 1]].coord) ++distinct;
    return distinct;
}

bounds::BoxSets emptySets(int n) {
    bounds::BoxSets sets(std::max(n, 0));
    // Each slot needs a set of its own; filling the vector with one pointer would make all groups
    // share a single set.
    for (auto& s : sets) s = std::make_shared<bounds::BoxSet>();
    return sets;
}

}  // namespace

// Sorts the events and returns the axis they end up sorted along. With at most 20 events, or no
// axis to choose from, axis 0 is used. Otherwise the axis with the most distinct coordinates wins,
// and ties go to the lower axis.
int queueSort(int sdim, EventPoints& events) {
    if (events.size() <= 20 || sdim < 1) {
        sortAlong(0, events);
        return 0;
    }
    int best = 0;
    std::size_t bestCount = 0;
    for (int axis = 0; axis < sdim; ++axis) {
        const std::size_t distinct = sortAlong(axis, events);
        if (axis == 0 || distinct > bestCount) {
            best = axis;
            bestCount = distinct;
        }
    }
    // Each trial sorts in place, so the events are now ordered along the last axis. With distinct
    // counts 4, 9, 9 the best axis is 1 and they must be sorted again.
    if (best != sdim - 1) sortAlong(best, events);
    return best;
}

// The events must already be in sweep order. check runs before build, so a box is not yet in its
// own set when tested: it never meets itself, and a pair is found only when its later box arrives.
void queueSweep(int nGroups, const EventPoints& events, bounds::BoxPairs& out) {
    auto sets = emptySets(nGroups);
    for (const auto& e : events) {
        e->check(sets, out);
        e->build(sets);
    }
}

// Merges two lists, each already sorted along axis, into one sweep. There are just two sets, so
// boxes must belong to group 0 or 1 and name only those as candidates. If either list is empty,
// nothing is reported, not even pairs within the other.
void dualBoxSweep(const EventPoints& a, const EventPoints& b, int axis, bounds::BoxPairs& out) {
    if (a.empty() || b.empty()) return;
    auto sets = emptySets(2);
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        bool takeB;
        if (i == a.size())
            takeB = true;
        else if (j == b.size())
            takeB = false;
        else {
            const double cx = a[i]->getCoord(axis), cy = b[j]->getCoord(axis);
            // A full tie takes from a. With equal orders, a at 0, 2 and b at 1, 2 are visited as
            // a0, b1, a2, b2.
            takeB = cx > cy || (cx == cy && b[j]->getOrder() < a[i]->getOrder());
        }
        const EventPointPtr& e = takeB ? b[j++] : a[i++];
        e->check(sets, out);
        e->build(sets);
    }
}

// Matches the count at which BoxTree::insert splits a leaf, so a leaf normally fills without
// reallocating.
Node::Node() { indices.reserve(16); }

// A static tree in flat arrays that answers box queries. Boxes are sorted so that neighbours in
// space are neighbours in the arrays, then runs are bounded level by level until at most c_fanout
// entries remain. 1000 boxes give levels of 1000, 63 and 4 entries.
struct BoxTree::Packed {
    static constexpr int c_fanout = 16;

    // Level 0 holds the stored boxes; an entry i of level l > 0 bounds the entries
    // [first[i], first[i + 1]) of level l - 1.
    struct Level {
        std::vector<double> lo[3], hi[3];
        std::vector<int> first;

        std::size_t size() const { return lo[0].size(); }
        void resize(std::size_t n) {
            for (int a = 0; a < 3; ++a) {
                lo[a].resize(n);
                hi[a].resize(n);
            }
        }
    };
    std::vector<Level> levels;
    // The box index of each entry of level 0.
    std::vector<int> index;

    explicit Packed(const qnvec::Vector<Box3>& boxes) {
        // Only a box that can meet something is stored: an empty one, or one with a NaN bound,
        // meets nothing.
        std::vector<int> items;
        for (int k = 0; k < static_cast<int>(boxes.size()); ++k) {
            const Box3& b = boxes[k];
            bool nan = false;
            for (int a = 0; a < 3; ++a) nan = nan || std::isnan(b.getMinCoord(a)) || std::isnan(b.getMaxCoord(a));
            if (!b.isEmpty() && !nan) items.push_back(k);
        }
        const auto centre = [&](int k, int a) {
            // The sum is twice the centre, which sorts the same way. A box from -infinity to
            // +infinity gives NaN, replaced by 0 because NaN would break the sort.
            const double c = boxes[k].getMinCoord(a) + boxes[k].getMaxCoord(a);
            return std::isnan(c) ? 0.0 : c;
        };
        tile(items, 0, items.size(), 0, [&](int k, int a) { return centre(k, a); });
        // Must be taken after tiling, so that index[i] names the box whose bounds are at entry i
        // of level 0.
        index = items;
        Level base;
        base.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            for (int a = 0; a < 3; ++a) {
                base.lo[a][i] = boxes[items[i]].getMinCoord(a);
                base.hi[a][i] = boxes[items[i]].getMaxCoord(a);
            }
        levels.push_back(std::move(base));
        while (levels.back().size() > static_cast<std::size_t>(c_fanout)) addLevel();
    }

    // Orders [begin, end) in sort-tile-recursive fashion: slabs along axis, each tiled along the
    // next axis, runs of c_fanout along the last.
    template <class Centre>
    static void tile(std::vector<int>& items, std::size_t begin, std::size_t end, int axis, const Centre& centre) {
        const std::size_t n = end - begin;
        // Such a range fits in one run, so its inner order does not matter.
        if (n <= static_cast<std::size_t>(c_fanout)) return;
        const auto less = [&](int x, int y) { return centre(x, axis) < centre(y, axis); };
        std::sort(items.begin() + static_cast<std::ptrdiff_t>(begin), items.begin() + static_cast<std::ptrdiff_t>(end), less);
        if (axis == 2) return;
        const double runs = std::ceil(static_cast<double>(n) / c_fanout);
        const auto slabs = static_cast<std::size_t>(std::ceil(std::pow(runs, 1.0 / (3 - axis))));
        // A slab is a whole number of runs, so runs cut later at multiples of c_fanout do not
        // straddle two slabs. For 1000 entries: 63 runs, 4 slabs, 16 runs each, so slabs of 256,
        // 256, 256 and 232.
        const std::size_t per = c_fanout * static_cast<std::size_t>(std::ceil(runs / static_cast<double>(slabs)));
        for (std::size_t s = begin; s < end; s += per) tile(items, s, std::min(end, s + per), axis + 1, centre);
    }

    // Bounds runs of c_fanout consecutive entries of the top level; entries of a node level are
    // tiled by their centres first (level 0 is tiled when made), their runs moving with them.
    void addLevel() {
        const std::size_t l = levels.size() - 1;
        const std::size_t n = levels[l].size();
        if (l > 0) {
            std::vector<int> order(n);
            for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
            const Level& lev = levels[l];
            tile(order, 0, n, 0, [&](int i, int a) {
                const auto k = static_cast<std::size_t>(i);
                const double c = lev.lo[a][k] + lev.hi[a][k];
                return std::isnan(c) ? 0.0 : c;
            });
            permute(l, order);
        }
        Level up;
        const std::size_t m = (n + c_fanout - 1) / c_fanout;
        up.resize(m);
        // One extra offset closes the last run. 63 entries give 4 runs with offsets 0, 16, 32, 48,
        // 63.
        up.first.resize(m + 1);
        for (std::size_t j = 0; j < m; ++j) up.first[j] = static_cast<int>(j * c_fanout);
        up.first[m] = static_cast<int>(n);
        levels.push_back(std::move(up));
        refresh(levels.size() - 1);
    }

    // Reorders the entries of level l by order (new entry i is old entry order[i]), with the
    // runs beneath them, down to level 0 and the box indices.
    void permute(std::size_t l, const std::vector<int>& order) {
        Level& lev = levels[l];
        Level moved;
        moved.resize(lev.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            for (int a = 0; a < 3; ++a) {
                moved.lo[a][i] = lev.lo[a][static_cast<std::size_t>(order[i])];
                moved.hi[a][i] = lev.hi[a][static_cast<std::size_t>(order[i])];
            }
        if (l == 0) {
            std::vector<int> reordered(order.size());
            for (std::size_t i = 0; i < order.size(); ++i) reordered[i] = index[static_cast<std::size_t>(order[i])];
            index.swap(reordered);
        } else {
            // Children follow their parents, so run lengths move too. With order 1, 0 and offsets
            // 0, 16, 20, the level below is reordered as 16 to 19, then 0 to 15, and the new
            // offsets are 0, 4, 20. This is why offsets are stored and not computed from c_fanout.
            std::vector<int> lowOrder;
            moved.first.resize(order.size() + 1);
            for (std::size_t i = 0; i < order.size(); ++i) {
                moved.first[i] = static_cast<int>(lowOrder.size());
                const auto o = static_cast<std::size_t>(order[i]);
                for (int j = lev.first[o]; j < lev.first[o + 1]; ++j) lowOrder.push_back(j);
            }
            moved.first[order.size()] = static_cast<int>(lowOrder.size());
            permute(l - 1, lowOrder);
        }
        // Assigned last, because the loops above still read the old offsets through lev.
        levels[l] = std::move(moved);
    }

    // The bounds of level l's entries from the level below.
    void refresh(std::size_t l) {
        Level& lev = levels[l];
        const Level& low = levels[l - 1];
        for (std::size_t i = 0; i + 1 < lev.first.size(); ++i)
            for (int a = 0; a < 3; ++a) {
                double lo = std::numeric_limits<double>::infinity(), hi = -lo;
                for (int j = lev.first[i]; j < lev.first[i + 1]; ++j) {
                    lo = std::min(lo, low.lo[a][static_cast<std::size_t>(j)]);
                    hi = std::max(hi, low.hi[a][static_cast<std::size_t>(j)]);
                }
                lev.lo[a][i] = lo;
                lev.hi[a][i] = hi;
            }
    }

    void scale(double s) {
        Level& base = levels[0];
        for (int a = 0; a < 3; ++a)
            for (std::size_t i = 0; i < base.size(); ++i) {
                base.lo[a][i] *= s;
                base.hi[a][i] *= s;
            }
        // Levels must be rebuilt upwards, as each takes its bounds from the one below.
        for (std::size_t l = 1; l < levels.size(); ++l) refresh(l);
    }

    // Appends the indices of the stored boxes that meet q: as Box3::intersects, closed
    // intervals on every axis and no empty box (an entry of level 0 with min x above max x).
    void query(const Box3& q, qnvec::Vector<int>& out) const {
        const double qlo[3] = {q.getMinCoord(0), q.getMinCoord(1), q.getMinCoord(2)};
        const double qhi[3] = {q.getMaxCoord(0), q.getMaxCoord(1), q.getMaxCoord(2)};
        const std::size_t top = levels.size() - 1;
        visit(top, 0, static_cast<int>(levels[top].size()), qlo, qhi, out);
    }

    // Tests one run and records hits as bits, then handles them. A run holds at most c_fanout
    // entries, here 16, so its bits fit the mask; raising c_fanout beyond the width of unsigned
    // would break the shift.
    void visit(std::size_t l, int begin, int end, const double* qlo, const double* qhi, qnvec::Vector<int>& out) const {
        const Level& lev = levels[l];
        const double* lx = lev.lo[0].data();
        const double* ly = lev.lo[1].data();
        const double* lz = lev.lo[2].data();
        const double* hx = lev.hi[0].data();
        const double* hy = lev.hi[1].data();
        const double* hz = lev.hi[2].data();
        unsigned mask = 0;
        for (int i = begin; i < end; ++i) {
            // The single & evaluates all comparisons without branching. Equality passes, so boxes
            // sharing just a face meet, and a NaN in the query makes its comparison false.
            const bool meets = (lx[i] <= qhi[0]) & (qlo[0] <= hx[i]) & (ly[i] <= qhi[1]) & (qlo[1] <= hy[i]) &
                               (lz[i] <= qhi[2]) & (qlo[2] <= hz[i]) & (l > 0 || lx[i] <= hx[i]);
            mask |= static_cast<unsigned>(meets) << (i - begin);
        }
        // Clearing the lowest set bit steps through the hits in order: mask 10100 in binary visits
        // begin + 2, then begin + 4. The loop condition also keeps zero away from __builtin_ctz,
        // whose result is undefined for it.
        for (; mask; mask &= mask - 1) {
            const int i = begin + __builtin_ctz(mask);
            if (l == 0) {
                out.push_back(index[static_cast<std::size_t>(i)]);
            } else {
                const auto k = static_cast<std::size_t>(i);
                visit(l - 1, lev.first[k], lev.first[k + 1], qlo, qhi, out);
            }
        }
    }
};

// Builds two structures over the same boxes: the node tree serves getClosestBoxGuess, the packed
// one serves calculateIntersectionsFor. With no boxes both pointers stay null, which the other
// methods check.
BoxTree::BoxTree(const qnvec::Vector<Box3>& boxes) : boxes_(boxes) {
    if (boxes_.empty()) return;
    Box3 all;
    for (const auto& b : boxes_) {
        if (!b.isEmpty()) sdim_ = 3;
        all.extend(b);
    }
    // Must be set before the first insert, as it stops splitting. Each split halves a node, so
    // nodes at 1/64 of the root's length may still split and those at 1/128 may not, which limits
    // the depth to seven levels below the root.
    rMin_ = 0.009 * all.getMaxLength();
    root_ = std::make_shared<Node>();
    root_->box = all;
    for (int k = 0; k < static_cast<int>(boxes_.size()); ++k) insert(*root_, k);
    packed_ = std::make_shared<Packed>(boxes_);
}

BoxTree::BoxTree(const BoxTree& other) = default;
BoxTree& BoxTree::operator=(const BoxTree& other) = default;
BoxTree::~BoxTree() = default;

// A box is stored in every leaf it meets, so one index can occur in several nodes. A box covering
// a whole node stays at that node, as it would otherwise go into all eight children. indices and
// covers run in parallel and must grow together.
void BoxTree::insert(Node& node, int k) {
    const Box3& b = boxes_[k];
    if (!b.intersects(node.box)) return;
    const bool covers = b.contains(node.box, 0.0);
    if (node.isLeaf() || covers) {
        node.indices.push_back(k);
        node.covers.push_back(covers);
        // A node with children keeps the covering boxes it collects.
        if (node.isLeaf() && node.indices.size() >= 16 && node.box.getMaxLength() > rMin_) split(node);
        return;
    }
    for (auto& c : node.children) insert(*c, k);
}

void BoxTree::split(Node& node) {
    qnvec::DVec3 lo, hi;
    node.box.getMinCoord(lo);
    node.box.getMaxCoord(hi);
    const qnvec::DVec3 half = (hi - lo) * 0.5;
    for (int c = 0; c < 8; ++c) {
        qnvec::DVec3 clo = lo;
        for (int a = 0; a < 3; ++a) {
            // Bit a of c selects the upper half along axis a: c = 5 is upper in x and z, lower in
            // y.
            if ((c >> a) & 1) clo[a] += half[a];
        }
        const qnvec::DVec3 corners[2] = {clo, clo + half};
        auto child = std::make_shared<Node>();
        child->box = Box3(2, corners);
        node.children[c] = child;
    }
    qnvec::Vector<int> stay;
    qnvec::Vector<int> moved;
    // The old flags are read here, so node.covers may be replaced only after this loop.
    for (std::size_t i = 0; i < node.indices.size(); ++i) {
        (node.covers(i) ? stay : moved).push_back(node.indices[i]);
    }
    node.indices = std::move(stay);
    node.covers = qnvec::TvBoolVector(node.indices.size(), true);
    // The children must exist before this step. Inserting may split a child in turn.
    for (int k : moved) {
        for (auto& c : node.children) insert(*c, k);
    }
}

// Hits are appended, then the whole of out is sorted and stripped of duplicates, including
// whatever the caller had in it. This happens even when box is empty and adds nothing.
void BoxTree::calculateIntersectionsFor(const Box3& box, qnvec::Vector<int>& out) const {
    if (packed_ && !box.isEmpty()) packed_->query(box, out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Walks down to the nearest child at each step without going back, so the result is a guess and a
// closer box may lie in another branch. Covering boxes kept at nodes passed on the way are not
// considered. Without a tree it returns -1 and an infinite distance.
int BoxTree::getClosestBoxGuess(const qnvec::DVec3& p, double& dist) const {
    dist = std::numeric_limits<double>::infinity();
    if (!root_) return -1;
    const Node* node = root_.get();
    while (!node->isLeaf()) {
        const Node* next = nullptr;
        double nextDist = 0;
        for (const auto& c : node->children) {
            if (c->indices.empty() && c->isLeaf()) continue;
            const double d = c->box.getDistanceTo(p);
            if (!next || d < nextDist) {
                next = c.get();
                nextDist = d;
            }
        }
        // Reached when all children are empty leaves, as after splitting a leaf whose boxes all
        // cover it; the node's own boxes are then used.
        if (!next) break;
        node = next;
    }
    int best = -1;
    for (int k : node->indices) {
        const double d = boxes_[k].getDistanceTo(p);
        // The test on best accepts the first box even if its distance is infinite, so a node with
        // boxes always yields an index.
        if (best < 0 || d < dist) {
            best = k;
            dist = d;
        }
    }
    return best;
}

namespace {

void scaleNodes(Node& node, double s) {
    node.box.scale(s);
    if (node.isLeaf()) return;
    for (auto& c : node.children) scaleNodes(*c, s);
}

}  // namespace

// The boxes, the nodes and the packed levels each hold their own coordinates, so all three must be
// scaled together. Only coordinates change: which box is stored in which node stays as built.
void BoxTree::scale(double s) {
    for (auto& b : boxes_) b.scale(s);
    if (root_) scaleNodes(*root_, s);
    // The query boxes follow this tree's boxes: a copy that shares them scales its own.
    if (packed_) {
        if (packed_.use_count() > 1) packed_ = std::make_shared<Packed>(*packed_);
        packed_->scale(s);
    }
}

}  // namespace qngeom
