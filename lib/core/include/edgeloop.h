// The boundary loops of a face as closed arc-length curves (qngeom::EdgeLoop), points and
// stretches on them (qngeom::EdgeLoopPosition and its kinds, qngeom::EdgeLoopInterval), the
// plain records qngeom::EdgeArcPos and qngeom::NarrowPointPair and the base of every object of
// a face's narrow-region graph, qngeom::NarrowFaceRegionsUpdateCopy.
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "direction.h"
#include "domadj.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "smallset.h"
#include "tvgeom_export.h"

class CoordHashMap;
class EdgePolygon;
class Geom3Virtual;

namespace qngeom {

// A point on an edge: the edge and the arc length from the edge's own start along its edge
// polygon; (-1, -1.0) for no point. Ordered by edge, then by arc.
struct EdgeArcPos {
    int edge = -1;
    double arc = -1.0;

    friend bool operator==(const EdgeArcPos&, const EdgeArcPos&) = default;
    friend auto operator<=>(const EdgeArcPos&, const EdgeArcPos&) = default;
};

// Two boundary points of a face facing each other across it, with their squared distance and
// a kind: 0 both at boundary vertices, 1 one at a vertex or at an end of its edge's polygon,
// 2 both inside their edges. The constructor orders the points so that first never orders
// after second. Pairs order by kind, then dist2, then first, then second.
struct NarrowPointPair {
    EdgeArcPos first;
    EdgeArcPos second;
    double dist2 = 0.0;
    int kind = 0;

    NarrowPointPair() = default;
    NarrowPointPair(const EdgeArcPos& a, const EdgeArcPos& b, double d2, int k)
        : first(a), second(b), dist2(d2), kind(k) {
        if (second.edge < first.edge || (second.edge == first.edge && first.arc > second.arc)) std::swap(first, second);
    }

    friend bool operator<(const NarrowPointPair& x, const NarrowPointPair& y) {
        if (x.kind != y.kind) return x.kind < y.kind;
        if (x.dist2 < y.dist2) return true;
        if (y.dist2 < x.dist2) return false;
        if (x.first != y.first) return x.first < y.first;
        return x.second < y.second;
    }
    // Equal when neither orders before the other.
    friend bool operator==(const NarrowPointPair& x, const NarrowPointPair& y) { return !(x < y) && !(y < x); }
};

// The base of the objects of one face's narrow-region graph, all held by std::shared_ptr and
// made with std::make_shared of their concrete class: an update stamp and a cached copy.
//
// A deep copy that keeps the sharing resets the cached copies from the top of the graph down
// (resetUpdateCopy) and then asks each owner's parts for getUpdateCopy, so an object reached
// along several paths is cloned once. An update pass resets the copies, advances the owner's
// stamp from old to old + 1 and updates only the parts whose stamp is still old. The cached
// copy is a strong reference: while it is set the object keeps its copy alive. No locks: one
// thread uses one graph at a time.
class TVGEOM_API NarrowFaceRegionsUpdateCopy {
public:
    NarrowFaceRegionsUpdateCopy() = default;
    // For an object made during an update pass: it starts with the pass's stamp.
    explicit NarrowFaceRegionsUpdateCopy(int stamp) : stamp_(stamp) {}
    NarrowFaceRegionsUpdateCopy(const NarrowFaceRegionsUpdateCopy&) = delete;
    NarrowFaceRegionsUpdateCopy& operator=(const NarrowFaceRegionsUpdateCopy&) = delete;
    virtual ~NarrowFaceRegionsUpdateCopy();

    // stamp += 1; answers the new stamp.
    virtual int advanceStamp();
    // The cached copy, made by clone on the first call after a reset; the same object until
    // the next resetUpdateCopy.
    virtual std::shared_ptr<NarrowFaceRegionsUpdateCopy> getUpdateCopy();
    // Clears the cached copy of this object and of every part it owns.
    virtual void resetUpdateCopy() = 0;
    // A new object of the same kind whose parts are the parts' getUpdateCopy results.
    virtual std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() = 0;

    int stamp() const { return stamp_; }
    // The cached copy, null when none is cached.
    const std::shared_ptr<NarrowFaceRegionsUpdateCopy>& updateCopy() const { return updateCopy_; }

protected:
    void setStamp(int stamp) { stamp_ = stamp; }
    void clearUpdateCopy() { updateCopy_.reset(); }
    // Takes over another object's stamp and cached-copy pointer (the loop's copy does).
    void copyUpdateState(const NarrowFaceRegionsUpdateCopy& other) {
        stamp_ = other.stamp_;
        updateCopy_ = other.updateCopy_;
    }

private:
    int stamp_ = 0;
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> updateCopy_;
};

// The cached copy of p as its own type (p must be of type T).
template <class T> std::shared_ptr<T> updateCopyOf(const std::shared_ptr<T>& p) {
    return std::static_pointer_cast<T>(p->getUpdateCopy());
}

class EdgeLoopPosition;
class EdgeLoopInterval;

// One closed boundary loop of one face of a Geom3Virtual with an arc-length coordinate.
//
// Item k is the k-th (edge, Direction) pair of the loop; loop vertex k is where item k starts
// in loop order. The loop parameter t in [0, L) is the arc length from loop vertex 0 in loop
// direction. An edge point (edge, arc) of item k lies at t = s_k + arc for Direction +1 and
// t = e_k - arc for -1, s_k and e_k being the cumulative lengths at the item's start and end.
// An edge that the face uses on both sides occurs twice and has no item entry
// (getItemIndex -1, chain number -1).
//
// The geometry is borrowed and outlives the loop; the edge polygons are shared with its cache
// and read without forcing their computation, so the geometry's polygons must be computed
// before loops are built on several threads. A loop is used by one thread at a time. Broken
// preconditions throw "Tavrel_assertion_failure" (file edgeloop); the queries change nothing
// when they fail. The factories need the loop to be held by a std::shared_ptr.
class TVGEOM_API EdgeLoop : public NarrowFaceRegionsUpdateCopy, public std::enable_shared_from_this<EdgeLoop> {
public:
    // The loop of the items (at least one) of face's boundary loop number loopNumber: tables
    // by buildPositions, tolerance min(1e-6 gScale, 0.1 x shortest item). An edge without
    // exactly two end-vertex entries (a closed edge at one vertex counts as both), and an edge
    // polygon's failure, fail the construction.
    EdgeLoop(const Geom3Virtual& geom, int face, int loopNumber, const EdgeChain& items);

    // Fills the polygons, cumulative lengths and vertices of the items; without updateOnly
    // also the item entries and the tangent chains (corners where the unit tangents' dot
    // product is below 0.9). A failure leaves the tables partly rebuilt.
    void buildPositions(const Geom3Virtual& geom, bool updateOnly);

    // --- Coordinates ---
    // The edge point of loop parameter t in [0, L); t = 0 is item 0's start. t outside
    // [0, L) fails.
    EdgeArcPos getEdgeArc(double t) const;
    // The loop parameter of an edge point of an item edge (of item k); a point within tol
    // before the loop's end maps to 0.
    double getLoopParam(const EdgeArcPos& p) const;
    double getLoopParam(const EdgeArcPos& p, int k) const;
    // The forward distance from a to b, both in [0, L).
    double forwardDistance(double a, double b) const;
    double getDistance(const EdgeArcPos& p, const EdgeArcPos& q) const;
    double getVertexParam(int k) const;

    // --- Geometry ---
    qnvec::DVec3 getPoint(const EdgeArcPos& p) const;
    // The unit tangent in loop direction.
    qnvec::DVec3 getTangent(const EdgeArcPos& p) const;
    // Incoming then outgoing unit tangent at loop vertex k (x, y, z each); zeros when an item
    // at the vertex has no entry.
    std::array<double, 6> getVertexTangents(int k) const;

    // --- Corners ---
    // False at breakVertex; else whether the items meeting at loop vertex k share a chain.
    bool isSmoothVertex(int k) const;
    // Whether p, when it lies exactly at its edge's end toward side (+1 forward, -1 backward
    // in loop order), sits at a smooth vertex; true elsewhere.
    bool isSmoothToward(const EdgeArcPos& p, int side) const;
    // Moves p by the signed arc length delta along the loop without passing a corner: stops
    // at the corner with delta shrunk to the distance moved. Answers whether p moved; delta 0
    // answers false. |delta| >= L fails before anything changes.
    bool moveAlongChain(double& delta, EdgeArcPos& p) const;

    // --- Items ---
    int getItemIndex(int edge) const;
    // The length of the item of an item edge; an edge without an entry fails.
    double getItemLength(int edge) const;
    // All items, starting with item k.
    EdgeChain getItemsFrom(int k) const;
    // The items from loop vertex a up to loop vertex b, cyclically; empty for a == b.
    EdgeChain getItemRange(int a, int b) const;
    // The first loop vertex at the vertex entity v; one not on the loop fails.
    int findVertexIndex(int v) const;

    // Replaces each item by the pieces of its edge (per old edge number, in that edge's own
    // direction, Directions relative to it; a collapsed edge lists none) and rebuilds the
    // tables over geom, which becomes the loop's geometry; answers the old-to-new loop-vertex
    // map. Every item's edge needs an entry in pieces and at least one piece must remain,
    // checked before anything changes. tol is kept.
    std::vector<int> updateAfterPartition(const Geom3Virtual& geom, const std::vector<EdgeChain>& pieces);

    // --- Positions (need the loop held by a std::shared_ptr) ---
    // The loop vertex at an end of p's edge within max(2 x the vertex's tolerance, x) of p,
    // the nearer by margin when both are; -1 for none.
    int findNearVertex(const EdgeArcPos& p, double x) const;
    // A vertex position when p lies within tol of an end of its edge, else an edge position.
    std::shared_ptr<EdgeLoopPosition> makePosition(const EdgeArcPos& p);
    // The position at the middle of the forward arc from a to b, snapped to a vertex within
    // max(0.2 x arc, 2e-4 x its edge's length).
    std::shared_ptr<EdgeLoopPosition> makeMidPosition(double a, double b);
    // One position for two that become one point: a vertex position or the first when they
    // lie within tol; else the one at a corner; else the snapped middle of the forward arc from
    // a to b. A result that is a or b is that object.
    std::shared_ptr<EdgeLoopPosition> mergePositions(const std::shared_ptr<EdgeLoopPosition>& a,
                                                     const std::shared_ptr<EdgeLoopPosition>& b);

    // --- Intervals (need the loop held by a std::shared_ptr) ---
    // The interval from makePosition(a) to makePosition(b), direction +1.
    std::shared_ptr<EdgeLoopInterval> makeInterval(const EdgeArcPos& a, const EdgeArcPos& b);
    // The interval between new vertex positions at loop vertices k and m, direction +1.
    std::shared_ptr<EdgeLoopInterval> makeVertexInterval(int k, int m);
    // The interval between the loop vertices enclosed by the edge points a and b (a vertex
    // counts when the point lies exactly on it); for two points of one edge the empty
    // interval (no positions, direction 0), which callers replace by makeInterval(a, b). An
    // edge without an item entry fails.
    std::shared_ptr<EdgeLoopInterval> makeVertexInterval(const EdgeArcPos& a, const EdgeArcPos& b);
    // The number of tangent chains met walking forward in loop order from a to b (items from
    // a's up to the one ending at b, at most all); 0 when a equals b. With b null the
    // loop's number of chains. An end inside an edge without an item entry fails.
    int countSmoothChains(const std::shared_ptr<EdgeLoopPosition>& a,
                          const std::shared_ptr<EdgeLoopPosition>& b) const;

    // --- Update copies ---
    // A loop equal in every table, sharing the edge polygons, with this loop's stamp.
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;
    void resetUpdateCopy() override;

    // --- Read access ---
    const Geom3Virtual* geom() const { return geom_; }
    double gScale() const { return gScale_; }
    int face() const { return face_; }
    int loopNumber() const { return loopNumber_; }
    int size() const { return static_cast<int>(items_.size()); }
    // L.
    double getLength() const { return cumLength_.back(); }
    double tol() const { return tol_; }
    int breakVertex() const { return breakVertex_; }
    const EdgeChain& items() const { return items_; }
    const qnvec::Vector<std::shared_ptr<EdgePolygon>>& edgePolygons() const { return edgePolygons_; }
    const std::vector<int>& chainIds() const { return chainIds_; }
    const std::vector<double>& cumLength() const { return cumLength_; }
    const std::vector<int>& vertices() const { return vertices_; }
    // (edge, item) ascending by edge.
    const std::vector<std::pair<int, int>>& itemOfEdge() const { return itemOfEdge_; }

private:
    struct CopyTag {};

public:
    // The copy constructor of clone (reachable only through it).
    EdgeLoop(CopyTag, const EdgeLoop& other);

private:
    // The item of an edge, -1 without an entry.
    int itemOf(int edge) const;
    // Fills the direct edge-to-item table from itemOfEdge_.
    void indexItems();
    // Fills the length buckets from cumLength_.
    void indexLengths();
    int firstItemEndingAfter(double t) const;
    double itemLength(int k) const { return cumLength_[static_cast<std::size_t>(k)] - itemStart(k); }
    double itemStart(int k) const { return k == 0 ? 0.0 : cumLength_[static_cast<std::size_t>(k - 1)]; }
    std::shared_ptr<EdgeLoop> self();
    std::shared_ptr<EdgeLoopPosition> snappedMid(double a, double g);

    const Geom3Virtual* geom_ = nullptr;
    double gScale_ = 1.0;
    int face_ = -1;
    int loopNumber_ = -1;
    EdgeChain items_;
    qnvec::Vector<std::shared_ptr<EdgePolygon>> edgePolygons_;
    std::vector<int> chainIds_;
    int breakVertex_ = -1;
    std::vector<double> cumLength_;
    double tol_ = 0.0;
    // Sorted by edge: a flat ordered map.
    std::vector<std::pair<int, int>> itemOfEdge_;
    // itemOfEdge_ as a table by edge - denseBase_ (-1 for none) where the edges lie close
    // together; empty otherwise.
    std::vector<int> denseItem_;
    int denseBase_ = 0;
    // n buckets of equal length L / n: bucket b holds the first item whose cumulative length
    // exceeds b L / n; entry n is n.
    std::vector<int> lengthBuckets_;
    double bucketScale_ = 0.0;
    std::vector<int> vertices_;
};

// A point on an edge loop kept as a shared object: the end of a boundary stretch or of a cut.
// Either inside an edge (EdgeLoopPositionEdg) or at a loop vertex (EdgeLoopPositionVtx). Many
// positions share one loop; two owners meeting at one point share one position object.
class TVGEOM_API EdgeLoopPosition : public NarrowFaceRegionsUpdateCopy,
                                    public std::enable_shared_from_this<EdgeLoopPosition> {
public:
    // Also advances the loop when the loop's stamp equals this position's stamp before.
    int advanceStamp() override;
    // Clears this position's cached copy and the loop's.
    void resetUpdateCopy() override;
    ~EdgeLoopPosition() override;

    // Positions of loops of one loop number compare; an edge position never equals a vertex
    // position.
    virtual bool isEqual(const EdgeLoopPosition& other) const = 0;
    // The loop vertex, -1 for an edge position.
    virtual int getVertexIndex() const = 0;
    // The vertex entity, -1 for an edge position.
    virtual int getVertex() const = 0;
    virtual double getLoopParam() const = 0;
    // The position after the loop's updateAfterPartition (indexMap its answer, pieces per old
    // edge, pointMaps per old edge the partition points by arc length, valued by the index of
    // the piece that ends there): a vertex position re-indexes itself; an edge position at a
    // partition point answers a new vertex position with the pass's stamp and stays as it was.
    virtual std::shared_ptr<EdgeLoopPosition> updateAfterPartition(
        const std::vector<int>& indexMap, const std::vector<EdgeChain>& pieces,
        const std::vector<std::shared_ptr<CoordHashMap>>& pointMaps) = 0;

    // The loop's edge point of getLoopParam for an edge position, (-1, -1.0) for a vertex one.
    EdgeArcPos getEdgeArc() const;
    // The point; an edge without an entry fails.
    qnvec::DVec3 getPoint() const;

    const std::shared_ptr<EdgeLoop>& loop() const { return loop_; }

protected:
    EdgeLoopPosition(std::shared_ptr<EdgeLoop> loop, int stamp);
    // The loop of a copy: the loop's cached copy when it has one, else the same loop.
    std::shared_ptr<EdgeLoop> loopForCopy() const;

    std::shared_ptr<EdgeLoop> loop_;
};

// A position inside an edge.
class TVGEOM_API EdgeLoopPositionEdg final : public EdgeLoopPosition {
public:
    EdgeLoopPositionEdg(std::shared_ptr<EdgeLoop> loop, const EdgeArcPos& point, int stamp = 0);

    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;
    // Equal to itself, and to an edge position of a loop of the same number whose edge point
    // has this edge and an arc within 1e-14 x max(1, L).
    bool isEqual(const EdgeLoopPosition& other) const override;
    int getVertexIndex() const override { return -1; }
    int getVertex() const override { return -1; }
    double getLoopParam() const override;
    std::shared_ptr<EdgeLoopPosition> updateAfterPartition(
        const std::vector<int>& indexMap, const std::vector<EdgeChain>& pieces,
        const std::vector<std::shared_ptr<CoordHashMap>>& pointMaps) override;

    const EdgeArcPos& point() const { return point_; }

private:
    EdgeArcPos point_;
};

// A position at a loop vertex.
class TVGEOM_API EdgeLoopPositionVtx final : public EdgeLoopPosition {
public:
    EdgeLoopPositionVtx(std::shared_ptr<EdgeLoop> loop, int vertexIndex, int stamp = 0);

    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;
    bool isEqual(const EdgeLoopPosition& other) const override;
    int getVertexIndex() const override { return vertexIndex_; }
    int getVertex() const override;
    double getLoopParam() const override;
    std::shared_ptr<EdgeLoopPosition> updateAfterPartition(
        const std::vector<int>& indexMap, const std::vector<EdgeChain>& pieces,
        const std::vector<std::shared_ptr<CoordHashMap>>& pointMaps) override;

private:
    int vertexIndex_;
};

// A stretch of an edge loop between two shared positions, kept as a shared object: a facing
// side of a narrow region. With direction +1 it runs forward (in loop direction) from start to
// end, with -1 backward, covering the forward arc from end to start. Without an end it is the
// whole loop from start. The lower end, from which the covered arc runs forward, is start for
// +1 (and without an end), end for -1. Start and end equal by isEqual make a single point; the
// setters keep a single point a single point. Start and end may be one object, and two
// intervals may share positions. Broken preconditions throw "Tavrel_assertion_failure" (file
// edgeloop); the failures of the positions and the loop pass through.
class TVGEOM_API EdgeLoopInterval final : public NarrowFaceRegionsUpdateCopy {
public:
    using EdgeList = qnvec::SmallSet<std::pair<int, Direction>, 4>;

    // The empty interval: no positions, direction 0 (only a marker, see makeVertexInterval).
    EdgeLoopInterval() = default;
    // From start to end, direction +1; the two loops need one loop number.
    EdgeLoopInterval(std::shared_ptr<EdgeLoopPosition> start, std::shared_ptr<EdgeLoopPosition> end);
    // The whole loop from start, direction +1.
    explicit EdgeLoopInterval(std::shared_ptr<EdgeLoopPosition> start);

    // Advances start and end when their stamps equal this interval's before.
    int advanceStamp() override;
    // Clears this interval's cached copy and those of its positions (and their loop).
    void resetUpdateCopy() override;
    // A new interval of the positions' update copies (end first), same direction, stamp 0.
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;

    // The arc length covered: L without an end.
    double getLength() const;
    // 0 outside, 1 at the start, 2 at the end, 3 strictly inside (within the loop's tol).
    int classifyParam(double t) const;
    // As classifyParam for an edge point; 0 for an edge of no item of the loop.
    int classifyPoint(const EdgeArcPos& p) const;
    // 1 when this end equals the other's start, -1 when the other's end equals this start,
    // else 0. Both need an end, one loop number and one direction.
    int getJoinSide(const EdgeLoopInterval& other) const;
    // The whole items covered, in interval direction; both ends must be vertex positions.
    EdgeChain getEdges() const;
    // The edges touched in interval direction, partial end edges included; an interval within
    // one edge lists that edge once; empty for zero length.
    EdgeList getEdgeList() const;
    // Unit tangents at the start (at the end): the one into the interval, then the one out of
    // it (x, y, z each). Need an end and a positive length.
    std::array<double, 6> getStartTangents() const;
    std::array<double, 6> getEndTangents() const;
    // The loop's countSmoothChains(start, end).
    int countSmoothChains() const;

    // Replace one end (the other too when this is a single point); the position must lie on
    // the very loop object of the end it replaces. setEnd(null) makes a whole-loop interval;
    // setEnd needs an end.
    void setStart(std::shared_ptr<EdgeLoopPosition> p);
    void setEnd(std::shared_ptr<EdgeLoopPosition> p);
    // Takes the other's end object.
    void setEndFrom(const EdgeLoopInterval& other);
    // Swaps start and end (when there is an end) and negates the direction: the same stretch.
    void reverse();

    // Relates and joins this interval A with B on one loop: 0 apart (or other loops), 1 the
    // same stretch (both now share both ends), 2 abutting (sharing one end, or both when they
    // cover the loop together; an overlap is cut at a merged position inside it), 3 A inside
    // B, 4 B inside A. Coinciding or overlapping ends become one shared position set into
    // both. A failure leaves the changes made before it.
    int mergeWith(EdgeLoopInterval& other);

    // The update pass after the loop's updateAfterPartition (arguments as for the positions):
    // each end whose stamp is the old one is updated once, a shared start-end object once.
    void updateAfterPartition(const std::vector<int>& indexMap, const std::vector<EdgeChain>& pieces,
                              const std::vector<std::shared_ptr<CoordHashMap>>& pointMaps);
    // The update pass after regions were cut out: nothing moves, stamps advance (positions,
    // and their loop once). The start must be a vertex position.
    void updateAfterCut();

    const std::shared_ptr<EdgeLoopPosition>& start() const { return start_; }
    const std::shared_ptr<EdgeLoopPosition>& end() const { return end_; }
    int direction() const { return direction_; }
    // The empty marker of makeVertexInterval.
    bool isEmpty() const { return start_ == nullptr; }
    // The loop of the start position.
    const std::shared_ptr<EdgeLoop>& loop() const;
    // Single point: an end equal to the start.
    bool isSinglePoint() const;

private:
    const EdgeLoopPosition& lowerEnd() const;
    const EdgeLoopPosition& upperEnd() const;
    std::array<double, 6> endTangents(const EdgeLoopPosition& p, bool atStart) const;

    std::shared_ptr<EdgeLoopPosition> start_;
    std::shared_ptr<EdgeLoopPosition> end_;
    int direction_ = 0;
};

} // namespace qngeom
