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

BoundingBox::BoundingBox(int sdim, int type, double tol) : type_(type), tol_(tol) {
    TAVREL_ASSERT(sdim >= 0);
    Array<double, 2> lo(sdim, 1), hi(sdim, 1);
    lo.fill(std::numeric_limits<double>::infinity());
    hi.fill(-std::numeric_limits<double>::infinity());
    box_ = std::make_shared<Box>(lo, hi);
}

BoundingBox::BoundingBox(int type, double tol, const std::shared_ptr<Box>& box) : type_(type), tol_(tol), box_(box) {
    if (!box || box->isEmpty()) QN_THROW("Internal_error_geometry_decomposition", "bounding box of an empty box");
}

BoundingBox::BoundingBox(int type, double tol, const Box& box) : type_(type), tol_(tol) {
    if (box.isEmpty()) QN_THROW("Internal_error_geometry_decomposition", "bounding box of an empty box");
    box_ = std::make_shared<Box>(box);
}

BoundingBox::BoundingBox(const BoundingBox& other) = default;
BoundingBox& BoundingBox::operator=(const BoundingBox& other) = default;
BoundingBox::~BoundingBox() = default;

void BoundingBox::extend(const BoundingBox& other) const { box_->extend(*other.box_); }

void BoundingBox::addIsect(BoundingBox& other) { isects_.push_back(other.type_); }

void BoundingBox::belongsTo(const std::shared_ptr<BoundingBox>& group) { belong_ = group; }

std::ostream& BoundingBox::toStream(std::ostream& os) const { return box_->toStream(os); }

int BoundingBox::getBelong() const {
    TAVREL_ASSERT(belong_);
    return belong_->type_;
}

const int* BoundingBox::beginCand() const { return belong_ ? belong_->beginIsect() : nullptr; }
const int* BoundingBox::endCand() const { return belong_ ? belong_->endIsect() : nullptr; }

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
        const bool flatP = p1 - p0 <= tP, flatQ = q1 - q0 <= tQ;
        const bool overlaps = (!flatP && ps < qs && qs < pe) || (!flatQ && qs < ps && ps < qe) ||
                              (!flatP && !flatQ && std::fabs(qs - ps) < tm);
        if (overlaps) continue;
        const bool touches = (flatP || flatQ) && (std::fabs(qs - ps) < tm || std::fabs(qe - pe) < tm);
        if (touches && touching < d - 1) {
            ++touching;
            continue;
        }
        return false;
    }
    return true;
}

namespace bounds {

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
    if (e.sdim != 3) ++irregular_;
    return true;
}

std::size_t BoxSet::erase(const BoundingBoxPtr& box) {
    const auto it = where_.find(box.get());
    if (it == where_.end()) return 0;
    const std::size_t at = it->second;
    where_.erase(it);
    if (sdim_[at] != 3) --irregular_;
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

double EventPointStart::getCoord(int axis) const { return box_->getMinCoord(axis) - box_->getTol(); }

int EventPointStart::getOrder() const { return -1; }

bool EventPointStart::intersect(const BoundingBox& other) const { return other.intersect(*box_); }

namespace {

BoxSet& groupSet(BoxSets& sets, int g) {
    TAVREL_ASSERT(g >= 0 && static_cast<std::size_t>(g) < sets.size() && sets[g]);
    return *sets[g];
}

}  // namespace

void EventPointStart::build(BoxSets& sets) { groupSet(sets, box_->getBelong()).insert(box_); }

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
    for (std::size_t i : at) sorted.push_back(std::move(events[i]));
    events.swap(sorted);
    std::size_t distinct = at.empty() ? 0 : 1;
    for (std::size_t i = 1; i < at.size(); ++i)
        if (keys[at[i]].coord != keys[at[i - 1]].coord) ++distinct;
    return distinct;
}

bounds::BoxSets emptySets(int n) {
    bounds::BoxSets sets(std::max(n, 0));
    for (auto& s : sets) s = std::make_shared<bounds::BoxSet>();
    return sets;
}

}  // namespace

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
    if (best != sdim - 1) sortAlong(best, events);
    return best;
}

void queueSweep(int nGroups, const EventPoints& events, bounds::BoxPairs& out) {
    auto sets = emptySets(nGroups);
    for (const auto& e : events) {
        e->check(sets, out);
        e->build(sets);
    }
}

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
            takeB = cx > cy || (cx == cy && b[j]->getOrder() < a[i]->getOrder());
        }
        const EventPointPtr& e = takeB ? b[j++] : a[i++];
        e->check(sets, out);
        e->build(sets);
    }
}

Node::Node() { indices.reserve(16); }

struct BoxTree::Flat {
    // One cache line a node.
    struct alignas(64) FlatNode {
        Box3 box;
        // The first of the eight children, -1 for a leaf.
        int firstChild = -1;
        // The node's own indices [begin, end), those of its subtree [begin, subtreeEnd).
        int begin = 0;
        int end = 0;
        int subtreeEnd = 0;
    };
    std::vector<FlatNode> nodes;
    qnvec::Vector<int> indices;
    qnvec::Vector<char> covers;
    // Per entry, the place of its box in the boxes ordered by first appearance in depth-first
    // order; order[place] is the box index.
    qnvec::Vector<int> places;
    qnvec::Vector<int> order;

    Flat(const Node& root, int nBoxes) {
        nodes.emplace_back();
        qnvec::Vector<int> placeOf(static_cast<std::size_t>(nBoxes), -1);
        fill(root, 0);
        places.reserve(indices.size());
        for (int k : indices) {
            if (placeOf[k] < 0) {
                placeOf[k] = static_cast<int>(order.size());
                order.push_back(k);
            }
            places.push_back(placeOf[k]);
        }
    }
    // Entries in depth-first order, so that each subtree's indices form one range.
    void fill(const Node& node, int at) {
        nodes[at].box = node.box;
        nodes[at].begin = static_cast<int>(indices.size());
        for (std::size_t i = 0; i < node.indices.size(); ++i) {
            indices.push_back(node.indices[i]);
            covers.push_back(node.covers(i) ? 1 : 0);
        }
        nodes[at].end = static_cast<int>(indices.size());
        if (!node.isLeaf()) {
            const int first = static_cast<int>(nodes.size());
            nodes[at].firstChild = first;
            nodes.resize(nodes.size() + 8);
            for (int c = 0; c < 8; ++c) fill(*node.children[c], first + c);
        }
        nodes[at].subtreeEnd = static_cast<int>(indices.size());
    }
};

BoxTree::BoxTree(const qnvec::Vector<Box3>& boxes) : boxes_(boxes) {
    if (boxes_.empty()) return;
    Box3 all;
    for (const auto& b : boxes_) {
        if (!b.isEmpty()) sdim_ = 3;
        all.extend(b);
    }
    rMin_ = 0.009 * all.getMaxLength();
    root_ = std::make_shared<Node>();
    root_->box = all;
    for (int k = 0; k < static_cast<int>(boxes_.size()); ++k) insert(*root_, k);
    flat_ = std::make_shared<Flat>(*root_, static_cast<int>(boxes_.size()));
    ordered_.reserve(flat_->order.size());
    for (int k : flat_->order) ordered_.push_back(boxes_[k]);
}

BoxTree::BoxTree(const BoxTree& other) = default;
BoxTree& BoxTree::operator=(const BoxTree& other) = default;
BoxTree::~BoxTree() = default;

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
            if ((c >> a) & 1) clo[a] += half[a];
        }
        const qnvec::DVec3 corners[2] = {clo, clo + half};
        auto child = std::make_shared<Node>();
        child->box = Box3(2, corners);
        node.children[c] = child;
    }
    qnvec::Vector<int> stay;
    qnvec::Vector<int> moved;
    for (std::size_t i = 0; i < node.indices.size(); ++i) {
        (node.covers(i) ? stay : moved).push_back(node.indices[i]);
    }
    node.indices = std::move(stay);
    node.covers = qnvec::TvBoolVector(node.indices.size(), true);
    for (int k : moved) {
        for (auto& c : node.children) insert(*c, k);
    }
}

// As the node tree would answer: a node without indices and children, or one that misses the
// query, adds nothing; one inside the query adds its subtree; else the stored boxes that cover
// the node or meet the query, then the children.
void BoxTree::collect(const Flat& flat, int n, const Box3& box, const qnvec::Vector<Box3>& ordered,
                      qnvec::Vector<int>& out) {
    const Flat::FlatNode& node = flat.nodes[n];
    if ((node.begin == node.end && node.firstChild < 0) || !node.box.intersects(box)) return;
    if (box.contains(node.box, 0.0)) {
        out.insert(out.end(), flat.indices.begin() + node.begin, flat.indices.begin() + node.subtreeEnd);
        return;
    }
    // Ask for the stored boxes and the children before testing the first box.
    for (int i = node.begin; i < node.end; ++i) __builtin_prefetch(&ordered[flat.places[i]]);
    if (node.firstChild >= 0)
        for (int c = 0; c < 8; ++c) __builtin_prefetch(&flat.nodes[node.firstChild + c]);
    for (int i = node.begin; i < node.end; ++i) {
        if (flat.covers[i] || ordered[flat.places[i]].intersects(box)) out.push_back(flat.indices[i]);
    }
    if (node.firstChild < 0) return;
    for (int c = 0; c < 8; ++c) collect(flat, node.firstChild + c, box, ordered, out);
}

void BoxTree::calculateIntersectionsFor(const Box3& box, qnvec::Vector<int>& out) const {
    if (flat_) collect(*flat_, 0, box, ordered_, out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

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
        if (!next) break;
        node = next;
    }
    int best = -1;
    for (int k : node->indices) {
        const double d = boxes_[k].getDistanceTo(p);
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

void BoxTree::scale(double s) {
    for (auto& b : boxes_) b.scale(s);
    for (auto& b : ordered_) b.scale(s);
    if (root_) scaleNodes(*root_, s);
    if (flat_)
        for (auto& node : flat_->nodes) node.box.scale(s);
}

}  // namespace qngeom
