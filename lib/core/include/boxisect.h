// Box searches for meshers: the event sweep over grouped bounding boxes and the box tree.
#pragma once

#include <algorithm>
#include <array>
#include <iosfwd>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "box.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvboolvector.h"
#include "tvgeom_export.h"

namespace qngeom {

// A box with a number, a tolerance and the numbers of the groups it may meet. A member box
// belongs to a group box (belongsTo), whose type is the group number and whose isects list the
// groups whose members may meet its members. The bounded qngeom::Box is shared, not copied, by
// copies. Closed boxes (the state after construction) count touching as intersecting.
class TVGEOM_API BoundingBox {
public:
    // A box of dimension sdim with lower bounds +infinity and upper bounds -infinity, ready to
    // grow by extend.
    BoundingBox(int sdim, int type, double tol);
    // Shares or copies box; an empty box throws "Internal_error_geometry_decomposition".
    BoundingBox(int type, double tol, const std::shared_ptr<Box>& box);
    BoundingBox(int type, double tol, const Box& box);
    BoundingBox(const BoundingBox& other);
    BoundingBox& operator=(const BoundingBox& other);
    virtual ~BoundingBox();

    // Grows the shared box by other's.
    void extend(const BoundingBox& other) const;
    // Appends other's type to isects.
    void addIsect(BoundingBox& other);
    void belongsTo(const std::shared_ptr<BoundingBox>& group);

    int getType() const { return type_; }
    double getTol() const { return tol_; }
    int getId() const { return id_; }
    void setId(int id) { id_ = id; }
    bool isOpen() const { return closed_ == 0; }
    // Marks the box open (isOpen) or closed, choosing the touching rule of intersect.
    void setOpen(bool open) { closed_ = open ? 0 : 1; }
    int getSdim() const { return box_->getSdim(); }
    double getMinCoord(int axis) const { return box_->getMinCoord(axis); }
    double getMaxCoord(int axis) const { return box_->getMaxCoord(axis); }
    // upper - lower on axis exceeds tol.
    bool getSpan(int axis) const { return getMaxCoord(axis) - getMinCoord(axis) > tol_; }
    const std::shared_ptr<Box>& getBox() const { return box_; }
    std::ostream& toStream(std::ostream& os) const;

    // The group number of a member box; "Tavrel_assertion_failure" for a box without group.
    int getBelong() const;
    const std::shared_ptr<BoundingBox>& getGroup() const { return belong_; }
    // The candidate groups: the isects of the group box (a box without group has none).
    const int* beginCand() const;
    const int* endCand() const;
    const int* beginIsect() const { return isects_.data(); }
    const int* endIsect() const { return isects_.data() + isects_.size(); }

    // Whether the two boxes intersect: per axis, closed intervals widened by the tolerances when
    // either box is closed; the open rule of the shrunken intervals when both are open. Boxes
    // of different dimensions throw "Internal_error_geometry_decomposition".
    bool intersect(const BoundingBox& other) const;

private:
    int type_;
    double tol_;
    int closed_ = 1;
    qnvec::Vector<int> isects_;
    std::shared_ptr<BoundingBox> belong_;
    std::shared_ptr<Box> box_;
    int id_ = -1;
};

using BoundingBoxPtr = std::shared_ptr<BoundingBox>;

namespace bounds {

// Orders boxes by the address of the box object.
struct ByAddress {
    bool operator()(const BoundingBoxPtr& a, const BoundingBoxPtr& b) const { return a.get() < b.get(); }
};

// The active boxes of one group during a sweep, each once, in the order they entered (a removal
// moves the last box into the freed place). The bounds, tolerance and open flag of a box are
// read when it enters: a box changed while it is in the set keeps meeting as it did then.
class TVGEOM_API BoxSet {
public:
    using const_iterator = qnvec::Vector<BoundingBoxPtr>::const_iterator;

    // Adds box unless it is in the set; whether it was added.
    bool insert(const BoundingBoxPtr& box);
    // Removes box; the number of boxes removed (0 or 1).
    std::size_t erase(const BoundingBoxPtr& box);
    std::size_t count(const BoundingBoxPtr& box) const { return where_.count(box.get()); }
    std::size_t size() const { return boxes_.size(); }
    bool empty() const { return boxes_.empty(); }
    void clear();
    const_iterator begin() const { return boxes_.begin(); }
    const_iterator end() const { return boxes_.end(); }

    // Calls f(b) for every box b of the set for which b->intersect(box) holds, in set order;
    // f must not change the set.
    template <class F> void forEachIntersecting(const BoundingBox& box, F&& f) const {
        Entry q;
        const bool packed = pack(box, q);
        const std::size_t n = boxes_.size();
        if (packed && q.sdim == 3 && !q.open && irregular_ == 0) {
            // Every test is the closed rule on widened bounds: scan them without branches and
            // report the hits of each block.
            constexpr std::size_t block = 256;
            std::size_t hits[block];
            for (std::size_t start = 0; start < n; start += block) {
                const std::size_t stop = std::min(n, start + block);
                std::size_t k = 0;
                for (std::size_t i = start; i < stop; ++i) {
                    const int miss = int(hi_[0][i] < q.lo[0]) | int(q.hi[0] < lo_[0][i]) |
                                     int(hi_[1][i] < q.lo[1]) | int(q.hi[1] < lo_[1][i]) |
                                     int(hi_[2][i] < q.lo[2]) | int(q.hi[2] < lo_[2][i]);
                    hits[k] = i;
                    k += static_cast<std::size_t>(miss ^ 1);
                }
                for (std::size_t j = 0; j < k; ++j) f(boxes_[hits[j]]);
            }
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            // The closed rule on the widened bounds, as BoundingBox::intersect computes it.
            if (packed && sdim_[i] == q.sdim && !(open_[i] && q.open)) {
                if (hi_[0][i] < q.lo[0] || q.hi[0] < lo_[0][i] || hi_[1][i] < q.lo[1] || q.hi[1] < lo_[1][i] ||
                    hi_[2][i] < q.lo[2] || q.hi[2] < lo_[2][i])
                    continue;
                f(boxes_[i]);
            } else if (boxes_[i]->intersect(box)) {
                f(boxes_[i]);
            }
        }
    }

private:
    // Bounds widened by the tolerance, unused axes unbounded; sdim -1 for a box of more than
    // three axes, which is always tested by BoundingBox::intersect.
    struct Entry {
        double lo[3];
        double hi[3];
        int sdim;
        bool open;
    };
    static bool pack(const BoundingBox& box, Entry& e);

    // Per box, in set order: the box, its widened bounds per axis, its sdim and open flag.
    qnvec::Vector<BoundingBoxPtr> boxes_;
    qnvec::Vector<double> lo_[3];
    qnvec::Vector<double> hi_[3];
    qnvec::Vector<int> sdim_;
    qnvec::Vector<char> open_;
    // The number of boxes whose sdim is not 3.
    std::size_t irregular_ = 0;
    std::unordered_map<const BoundingBox*, std::size_t> where_;
};
// One active set per group.
using BoxSets = qnvec::Vector<std::shared_ptr<BoxSet>>;
using BoxPairs = qnvec::Vector<std::pair<BoundingBoxPtr, BoundingBoxPtr>>;

// An event of the sweep: a coordinate along each axis, an order among equal coordinates, and
// what the sweep does when it reaches the event (check against the active sets, then build
// them). Users derive further kinds, for example events that remove a box from its set.
class TVGEOM_API EventPoint {
public:
    virtual ~EventPoint();
    virtual double getCoord(int axis) const = 0;
    virtual int getSdim() const = 0;
    virtual int getOrder() const = 0;
    virtual BoundingBoxPtr getBox();
    virtual bool intersect(const BoundingBox& other) const = 0;
    virtual void build(BoxSets& sets) = 0;
    virtual void check(BoxSets& sets, BoxPairs& pairs);
    virtual std::ostream& toStream(std::ostream& os) const = 0;
};

// An event that holds one box.
class TVGEOM_API EventPointBox : public EventPoint {
public:
    explicit EventPointBox(BoundingBoxPtr box);
    ~EventPointBox() override;
    int getSdim() const override;
    BoundingBoxPtr getBox() override;
    std::ostream& toStream(std::ostream& os) const override;

protected:
    BoundingBoxPtr box_;
};

// The start of a box: at its lower bound minus its tolerance, before other events of that
// coordinate. It reports the active boxes of its candidate groups that meet its box and then
// enters its box into the set of its group.
class TVGEOM_API EventPointStart : public EventPointBox {
public:
    explicit EventPointStart(BoundingBoxPtr box);
    double getCoord(int axis) const override;
    int getOrder() const override;
    bool intersect(const BoundingBox& other) const override;
    void build(BoxSets& sets) override;
    // For each candidate group g and each box B active in it that meets the own box: the pair
    // (B, own) when g is below the own group, else (own, B).
    void check(BoxSets& sets, BoxPairs& pairs) override;
};

}  // namespace bounds

using EventPointPtr = std::shared_ptr<bounds::EventPoint>;
using EventPoints = qnvec::Vector<EventPointPtr>;

// Sorts the events stably by (coordinate, order) along the axis with the most distinct
// coordinates (the earlier on ties; axis 0 for 20 events or fewer) and returns that axis.
TVGEOM_API int queueSort(int sdim, EventPoints& events);
// Runs check then build for each event in order over nGroups empty sets, appending the pairs.
TVGEOM_API void queueSweep(int nGroups, const EventPoints& events, bounds::BoxPairs& out);
// Merges two lists sorted along axis (groups 0 and 1) into one sweep that processes every
// event of both; on a tie of coordinate and order the event of a comes first.
TVGEOM_API void dualBoxSweep(const EventPoints& a, const EventPoints& b, int axis, bounds::BoxPairs& out);

// A node of the box tree: its box, eight children (none for a leaf), the indices stored here
// and, per index, whether that box covers the node's whole box.
struct TVGEOM_API Node {
    Box3 box;
    std::array<std::shared_ptr<Node>, 8> children;
    qnvec::Vector<int> indices;
    qnvec::TvBoolVector covers;

    Node();
    bool isLeaf() const { return !children[0]; }
};

// An octree over a fixed array of Box3. A box is stored at the highest nodes it covers, else in
// the leaves it meets; a leaf of 16 or more boxes splits unless its largest side is at most
// 0.009 of the whole extent. Copies share the node tree. A tree of no boxes has no root.
class TVGEOM_API BoxTree {
public:
    explicit BoxTree(const qnvec::Vector<Box3>& boxes);
    BoxTree(const BoxTree& other);
    BoxTree& operator=(const BoxTree& other);
    ~BoxTree();

    // Appends the indices of the boxes that intersect box, then sorts out and removes duplicates.
    void calculateIntersectionsFor(const Box3& box, qnvec::Vector<int>& out) const;
    // Descends towards p through the nearest non-empty child and returns the stored index
    // nearest to p at the node reached, with its distance in dist; -1 and +infinity when that
    // node stores nothing. A guess: boxes stored elsewhere may be nearer.
    int getClosestBoxGuess(const qnvec::DVec3& p, double& dist) const;
    // Scales every box and every node's box by s (rMin is kept).
    void scale(double s);

    const qnvec::Vector<Box3>& getBoxes() const { return boxes_; }
    double getRMin() const { return rMin_; }
    // 3 when some box is non-empty, else 0.
    int getSDim() const { return sdim_; }
    const std::shared_ptr<Node>& getRoot() const { return root_; }

private:
    // The stored boxes again for the queries, each once: packed sixteen to a node, nodes
    // sixteen to a node above, by sorted tiles of their centres; the boxes of each level in one
    // array per bound. Shared and scaled as the node tree is.
    struct Packed;

    void insert(Node& node, int k);
    void split(Node& node);

    int sdim_ = 0;
    qnvec::Vector<Box3> boxes_;
    double rMin_ = 0;
    std::shared_ptr<Node> root_;
    std::shared_ptr<Packed> packed_;
};

}  // namespace qngeom
