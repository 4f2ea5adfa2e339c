// The narrow regions of one face as a shared object graph: the face's list
// (qngeom::NarrowFaceRegions), its regions (qngeom::NarrowFaceRegion and its kinds) and their
// sides (qngeom::NarrowBnd and its kinds), with the rules that fold a new region into those
// already found and the steps that cut regions out of the face and plan their collapse.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "domadj.h"
#include "edgeloop.h"
#include "smallset.h"
#include "tvgeom_export.h"

class CoordHashMap;
class Geom3;
class Geom3Virtual;

namespace qngeom {

class FaceShapeData;
class VirtCollapseFacTopo;
class NarrowFaceRegion;

// Every object here is made with std::make_shared of its concrete class and shares intervals
// and positions with others of the same face: two regions, or a region and its side, may hold
// the very same interval or position object, and a copy of the face's list keeps that sharing
// (see NarrowFaceRegionsUpdateCopy). Every change first clears the cached copies it makes
// stale. Broken preconditions and the operations a kind does not support throw
// "Tavrel_assertion_failure" (file narrowfaceregion). Failures of the loop objects pass
// through.
//
// The update passes of the cut-out (partition update, cut update) follow the stamp rule of
// NarrowFaceRegionsUpdateCopy: an owner advances its stamp from old to old + 1 and updates a
// shared part (interval, side) only while the part's stamp is still old, so a part reached
// through several regions moves once per pass.

// One side of a region: a straight cut between two positions (NarrowBndPair), a stretch of the
// boundary (NarrowBndLoopInterval) or, after the face was cut, real edges (NarrowBndEdgeList).
class TVGEOM_API NarrowBnd : public NarrowFaceRegionsUpdateCopy, public std::enable_shared_from_this<NarrowBnd> {
public:
    enum Kind : int { PairKind = 0, LoopIntervalKind = 1, EdgeListKind = 2 };

    virtual int getKind() const = 0;
    // As the interval's classifyPoint for a side along the boundary; 0 for a straight cut.
    virtual int classifyPoint(const EdgeArcPos& p) const = 0;
    virtual std::shared_ptr<EdgeLoopPosition> getFirst() const = 0;
    virtual std::shared_ptr<EdgeLoopPosition> getSecond() const = 0;
    virtual void setFirst(std::shared_ptr<EdgeLoopPosition> p) = 0;
    virtual void setSecond(std::shared_ptr<EdgeLoopPosition> p) = 0;
    // Whether a side along the boundary overlaps one of the region's intervals on its loop.
    virtual bool overlapsRegionIntervals(const NarrowFaceRegion& region) const = 0;
    // The cut-out's vertex pair of a straight cut (both ends must be vertex positions).
    virtual void collectVertexPair(std::set<std::pair<int, int>>& pairs) const = 0;
    // Moves the side onto the split edges (edgeLists per old edge the pieces that replaced
    // it): a straight cut takes the given positions (the region's updated corners); a side
    // along the boundary moves its interval there unless the interval already moved in this
    // pass; an edge list follows its renumbered edges (emptied when none is left; an edge
    // replaced by several pieces, a piece against the old edge, entries that disagree, or a
    // list that was empty fail with the assertion key).
    virtual void updateAfterPartition(const std::shared_ptr<EdgeLoopPosition>& first,
                                      const std::shared_ptr<EdgeLoopPosition>& second,
                                      const std::vector<EdgeChain>& edgeLists) = 0;
    // The side to keep after the face was cut (vertexEdges the vertex-to-edge list of the cut
    // geometry, newEdges the edges the cut made): a straight cut becomes the edge list of the
    // first new edge at its first vertex that also ends at its second, run from first to
    // second; none fails with "Failed_to_determine_narrow_face_region", ends that are not
    // both vertices with the assertion key. A second call in the same pass answers the same
    // edge list. A side along the boundary answers itself.
    virtual std::shared_ptr<NarrowBnd> updateAfterCut(const AdjList& vertexEdges, const std::set<int>& newEdges) = 0;
    // The (edge, direction) pairs of the side: none for a straight cut.
    virtual EdgeChain getEdges() const = 0;
    // The same side run the other way.
    virtual void reverse() = 0;
};

// A straight cut from first to second (either may be absent).
class TVGEOM_API NarrowBndPair final : public NarrowBnd {
public:
    NarrowBndPair(std::shared_ptr<EdgeLoopPosition> first, std::shared_ptr<EdgeLoopPosition> second);

    void resetUpdateCopy() override;
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;
    int getKind() const override { return PairKind; }
    int classifyPoint(const EdgeArcPos&) const override { return 0; }
    std::shared_ptr<EdgeLoopPosition> getFirst() const override { return first_; }
    std::shared_ptr<EdgeLoopPosition> getSecond() const override { return second_; }
    void setFirst(std::shared_ptr<EdgeLoopPosition> p) override;
    void setSecond(std::shared_ptr<EdgeLoopPosition> p) override;
    bool overlapsRegionIntervals(const NarrowFaceRegion&) const override { return false; }
    void collectVertexPair(std::set<std::pair<int, int>>& pairs) const override;
    void updateAfterPartition(const std::shared_ptr<EdgeLoopPosition>& first,
                              const std::shared_ptr<EdgeLoopPosition>& second,
                              const std::vector<EdgeChain>& edgeLists) override;
    std::shared_ptr<NarrowBnd> updateAfterCut(const AdjList& vertexEdges, const std::set<int>& newEdges) override;
    EdgeChain getEdges() const override { return {}; }
    void reverse() override;

    // 0 when first and second equal the other's first and second (isEqual), 1 when they
    // equal them crosswise, 2 otherwise.
    int compareEnds(const NarrowBndPair& other) const;
    // The distance between the points of first and second.
    double getLength() const;

private:
    std::shared_ptr<EdgeLoopPosition> first_;
    std::shared_ptr<EdgeLoopPosition> second_;
    // The edge list this cut became in the last cut update (not copied).
    std::shared_ptr<NarrowBnd> cutSide_;
};

// A side along a boundary stretch: its start and end are the side's first and second.
class TVGEOM_API NarrowBndLoopInterval final : public NarrowBnd {
public:
    explicit NarrowBndLoopInterval(std::shared_ptr<EdgeLoopInterval> interval);

    void resetUpdateCopy() override;
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;
    int getKind() const override { return LoopIntervalKind; }
    int classifyPoint(const EdgeArcPos& p) const override;
    std::shared_ptr<EdgeLoopPosition> getFirst() const override;
    std::shared_ptr<EdgeLoopPosition> getSecond() const override;
    void setFirst(std::shared_ptr<EdgeLoopPosition> p) override;
    void setSecond(std::shared_ptr<EdgeLoopPosition> p) override;
    // The stretch needs both ends.
    bool overlapsRegionIntervals(const NarrowFaceRegion& region) const override;
    void collectVertexPair(std::set<std::pair<int, int>>&) const override {}
    void updateAfterPartition(const std::shared_ptr<EdgeLoopPosition>& first,
                              const std::shared_ptr<EdgeLoopPosition>& second,
                              const std::vector<EdgeChain>& edgeLists) override;
    std::shared_ptr<NarrowBnd> updateAfterCut(const AdjList& vertexEdges, const std::set<int>& newEdges) override;
    // The interval's whole items (its ends must be vertex positions).
    EdgeChain getEdges() const override;
    void reverse() override;

    const std::shared_ptr<EdgeLoopInterval>& interval() const { return interval_; }

private:
    std::shared_ptr<EdgeLoopInterval> interval_;
};

// A side of real edges, (edge, direction +1 or -1) pairs; made by the cut update with the
// pass's stamp. The operations on positions, the point class, the overlap test, the vertex
// pair, the cut update and the reversal fail with the assertion key.
class TVGEOM_API NarrowBndEdgeList final : public NarrowBnd {
public:
    explicit NarrowBndEdgeList(std::vector<std::pair<int, int>> edges, int stamp = 0);

    void resetUpdateCopy() override;
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;
    int getKind() const override { return EdgeListKind; }
    int classifyPoint(const EdgeArcPos& p) const override;
    std::shared_ptr<EdgeLoopPosition> getFirst() const override;
    std::shared_ptr<EdgeLoopPosition> getSecond() const override;
    void setFirst(std::shared_ptr<EdgeLoopPosition> p) override;
    void setSecond(std::shared_ptr<EdgeLoopPosition> p) override;
    bool overlapsRegionIntervals(const NarrowFaceRegion& region) const override;
    void collectVertexPair(std::set<std::pair<int, int>>& pairs) const override;
    void updateAfterPartition(const std::shared_ptr<EdgeLoopPosition>& first,
                              const std::shared_ptr<EdgeLoopPosition>& second,
                              const std::vector<EdgeChain>& edgeLists) override;
    std::shared_ptr<NarrowBnd> updateAfterCut(const AdjList& vertexEdges, const std::set<int>& newEdges) override;
    EdgeChain getEdges() const override;
    void reverse() override;

    const std::vector<std::pair<int, int>>& edges() const { return edges_; }

private:
    std::vector<std::pair<int, int>> edges_;
};

// A narrow region of a face: two facing boundary stretches, interval1 and interval2, whose
// starts face each other and whose ends face each other (their directions may differ).
class TVGEOM_API NarrowFaceRegion : public NarrowFaceRegionsUpdateCopy,
                                    public std::enable_shared_from_this<NarrowFaceRegion> {
public:
    enum Kind : int { RegularKind = 0, AnnulusKind = 1, EdgeKind = 2 };

    NarrowFaceRegion(std::shared_ptr<EdgeLoopInterval> interval1, std::shared_ptr<EdgeLoopInterval> interval2);

    virtual int getKind() const = 0;
    // Whether the point pair lies in the region (see the kinds).
    virtual bool coversPointPair(const NarrowPointPair& pair) const = 0;
    // The side joining the starts, and the one joining the ends (one side for a ring or a neck).
    virtual std::shared_ptr<NarrowBnd> getFirstBnd() const = 0;
    virtual std::shared_ptr<NarrowBnd> getSecondBnd() const = 0;
    // A strip between two loops that nearly closes round them becomes a ring (a new region);
    // otherwise this region.
    virtual std::shared_ptr<NarrowFaceRegion> closeToAnnulus(double width) = 0;
    // A dead-end pocket too short for its mouth.
    virtual bool isShortPocket() const = 0;
    virtual bool bordersThinDomain(int face, const Geom3Virtual& geom, double width) const = 0;
    // The vertex pairs that cuts must join: those of the straight sides (none for a ring).
    virtual void collectCutVertexPairs(std::set<std::pair<int, int>>& pairs) const = 0;
    // Moves the intervals and sides onto the split edges: loopIndexMaps[n] is the loop-vertex
    // map of loop number n (EdgeLoop::updateAfterPartition), edgeLists and paramMaps as the
    // positions take them.
    virtual void updateAfterPartition(const std::vector<std::vector<int>>& loopIndexMaps,
                                      const std::vector<EdgeChain>& edgeLists,
                                      const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps) = 0;
    // Moves the region onto the cut geometry of adjacency adj: straight sides become the new
    // edges of newEdges that join their vertices (a ring is not cut). Fails as the sides do.
    virtual void updateAfterCut(const DomAdj& adj, const std::set<int>& newEdges) = 0;
    // flags[edge] = 1 for the edges of the sides of a region without length along the
    // boundary (a neck, or a strip whose intervals are single points).
    virtual void markBndEdges(std::vector<int>& flags) const = 0;
    // The collapse plan of the cut-out piece among faces (the pieces of the region's face):
    // null when the region has nothing to collapse, or, with ok set false, when the piece
    // holds isolated entities. A piece next to mesh-control entities fails with
    // "Failed_to_determine_narrow_face_region"; broken preconditions with the assertion key.
    virtual std::shared_ptr<VirtCollapseFacTopo> makeCollapsePlan(const Geom3Virtual& geom, const DomAdj& adj,
                                                                  const DomAdj& adjFull, const std::set<int>& faces,
                                                                  bool& ok) const = 0;
    virtual void collectIgnoreEdges(double alignAngle, double creaseAngleTol, double maxSize, const Geom3Virtual& geom,
                                    std::map<int, std::shared_ptr<FaceShapeData>>& shapes,
                                    std::set<int>& ignoreEdges) const = 0;
    // Whether a side of this strip that runs along the boundary overlaps the other strip's
    // intervals.
    virtual bool overlapsLoopSide(const NarrowFaceRegion& other) const = 0;
    // Sets the sides' ends to the intervals' ends.
    virtual void syncBndEnds() = 0;
    // The same region with the other interval first.
    virtual void reverse() = 0;
    // Continues this region by other, which begins at this one's second side.
    virtual std::shared_ptr<NarrowFaceRegion> joinWith(NarrowFaceRegion& other) = 0;

    // Folds this new region into the existing one (the list entry, which may be replaced by a
    // snapshot taken before the merge): code 0 both stay, or the region returned replaces both;
    // 1 this region adds nothing; 2 this region supersedes the existing one.
    std::shared_ptr<NarrowFaceRegion> mergeWith(double width, std::shared_ptr<NarrowFaceRegion>& existing, int& code);
    // (smaller, larger) loop numbers of the two intervals.
    std::pair<int, int> getLoopPair() const;

    // Joins two regions that meet in a common straight side (after snapCorners), closing a
    // ring when the result nearly closes; none when they do not meet.
    static std::shared_ptr<NarrowFaceRegion> joinAdjacent(const std::shared_ptr<NarrowFaceRegion>& a, double width,
                                                          const std::shared_ptr<NarrowFaceRegion>& b);
    // Gives the corners of a and b that lie within three widths of each other along the loop
    // one common position. Not two necks, nor a ring.
    static void snapCorners(NarrowFaceRegion& a, double width, NarrowFaceRegion& b);

    const std::shared_ptr<EdgeLoopInterval>& interval1() const { return interval1_; }
    const std::shared_ptr<EdgeLoopInterval>& interval2() const { return interval2_; }

protected:
    // This region as a shared pointer; one not held by one fails with the assertion key.
    std::shared_ptr<NarrowFaceRegion> self();
    // Whether one point of the pair lies on the loop of interval1 and one on that of interval2.
    bool touchesLoops(const NarrowPointPair& pair) const;
    void resetIntervals();
    void reverseIntervals();

    std::shared_ptr<EdgeLoopInterval> interval1_;
    std::shared_ptr<EdgeLoopInterval> interval2_;
};

// A strip closed by two sides: side1 joins the starts, side2 the ends.
class TVGEOM_API NarrowFaceRegionRegular final : public NarrowFaceRegion {
public:
    // Fresh straight cuts between the intervals' starts and between their ends (the very
    // position objects of the intervals).
    NarrowFaceRegionRegular(std::shared_ptr<EdgeLoopInterval> interval1, std::shared_ptr<EdgeLoopInterval> interval2);
    NarrowFaceRegionRegular(std::shared_ptr<EdgeLoopInterval> interval1, std::shared_ptr<EdgeLoopInterval> interval2,
                            std::shared_ptr<NarrowBnd> side1, std::shared_ptr<NarrowBnd> side2);

    void resetUpdateCopy() override;
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;
    int getKind() const override { return RegularKind; }
    bool coversPointPair(const NarrowPointPair& pair) const override;
    std::shared_ptr<NarrowBnd> getFirstBnd() const override { return side1_; }
    std::shared_ptr<NarrowBnd> getSecondBnd() const override { return side2_; }
    std::shared_ptr<NarrowFaceRegion> closeToAnnulus(double width) override;
    bool isShortPocket() const override;
    bool bordersThinDomain(int face, const Geom3Virtual& geom, double width) const override;
    void collectCutVertexPairs(std::set<std::pair<int, int>>& pairs) const override;
    void updateAfterPartition(const std::vector<std::vector<int>>& loopIndexMaps, const std::vector<EdgeChain>& edgeLists,
                              const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps) override;
    void updateAfterCut(const DomAdj& adj, const std::set<int>& newEdges) override;
    void markBndEdges(std::vector<int>& flags) const override;
    std::shared_ptr<VirtCollapseFacTopo> makeCollapsePlan(const Geom3Virtual& geom, const DomAdj& adj,
                                                          const DomAdj& adjFull, const std::set<int>& faces,
                                                          bool& ok) const override;
    void collectIgnoreEdges(double alignAngle, double creaseAngleTol, double maxSize, const Geom3Virtual& geom,
                            std::map<int, std::shared_ptr<FaceShapeData>>& shapes,
                            std::set<int>& ignoreEdges) const override;
    bool overlapsLoopSide(const NarrowFaceRegion& other) const override;
    void syncBndEnds() override;
    void reverse() override;
    std::shared_ptr<NarrowFaceRegion> joinWith(NarrowFaceRegion& other) override;

    // The stretch of the one loop of both intervals that the sides along the boundary close
    // (a new interval, or the whole loop when both sides run along it); none on two loops or
    // without such a side.
    std::shared_ptr<EdgeLoopInterval> getLoopInterval() const;

    const std::shared_ptr<NarrowBnd>& side1() const { return side1_; }
    const std::shared_ptr<NarrowBnd>& side2() const { return side2_; }

private:
    std::shared_ptr<NarrowBnd> side1_;
    std::shared_ptr<NarrowBnd> side2_;
};

// A ring between two whole loops (both intervals without an end): side is the cut joining
// the two starts.
class TVGEOM_API NarrowFaceRegionAnnulus final : public NarrowFaceRegion {
public:
    NarrowFaceRegionAnnulus(std::shared_ptr<EdgeLoopInterval> interval1, std::shared_ptr<EdgeLoopInterval> interval2,
                            std::shared_ptr<NarrowBnd> side);

    void resetUpdateCopy() override;
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;
    int getKind() const override { return AnnulusKind; }
    bool coversPointPair(const NarrowPointPair& pair) const override;
    std::shared_ptr<NarrowBnd> getFirstBnd() const override { return side_; }
    std::shared_ptr<NarrowBnd> getSecondBnd() const override { return side_; }
    std::shared_ptr<NarrowFaceRegion> closeToAnnulus(double) override { return self(); }
    bool isShortPocket() const override { return false; }
    bool bordersThinDomain(int face, const Geom3Virtual& geom, double width) const override;
    void collectCutVertexPairs(std::set<std::pair<int, int>>&) const override {}
    void updateAfterPartition(const std::vector<std::vector<int>>& loopIndexMaps, const std::vector<EdgeChain>& edgeLists,
                              const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps) override;
    void updateAfterCut(const DomAdj& adj, const std::set<int>& newEdges) override;
    void markBndEdges(std::vector<int>&) const override {}
    std::shared_ptr<VirtCollapseFacTopo> makeCollapsePlan(const Geom3Virtual& geom, const DomAdj& adj,
                                                          const DomAdj& adjFull, const std::set<int>& faces,
                                                          bool& ok) const override;
    void collectIgnoreEdges(double, double, double, const Geom3Virtual&, std::map<int, std::shared_ptr<FaceShapeData>>&,
                            std::set<int>&) const override {}
    bool overlapsLoopSide(const NarrowFaceRegion&) const override { return false; }
    void syncBndEnds() override;
    void reverse() override;
    // A ring continues nothing: fails with the assertion key.
    std::shared_ptr<NarrowFaceRegion> joinWith(NarrowFaceRegion& other) override;

    const std::shared_ptr<NarrowBnd>& side() const { return side_; }

private:
    std::shared_ptr<NarrowBnd> side_;
};

// A neck without length along the boundary: both intervals single positions, side joining them.
class TVGEOM_API NarrowFaceRegionEdge final : public NarrowFaceRegion {
public:
    NarrowFaceRegionEdge(std::shared_ptr<EdgeLoopInterval> interval1, std::shared_ptr<EdgeLoopInterval> interval2,
                         std::shared_ptr<NarrowBnd> side);

    void resetUpdateCopy() override;
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;
    int getKind() const override { return EdgeKind; }
    bool coversPointPair(const NarrowPointPair& pair) const override;
    std::shared_ptr<NarrowBnd> getFirstBnd() const override { return side_; }
    std::shared_ptr<NarrowBnd> getSecondBnd() const override { return side_; }
    std::shared_ptr<NarrowFaceRegion> closeToAnnulus(double) override { return self(); }
    bool isShortPocket() const override { return false; }
    bool bordersThinDomain(int, const Geom3Virtual&, double) const override { return false; }
    void collectCutVertexPairs(std::set<std::pair<int, int>>& pairs) const override;
    void updateAfterPartition(const std::vector<std::vector<int>>& loopIndexMaps, const std::vector<EdgeChain>& edgeLists,
                              const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps) override;
    void updateAfterCut(const DomAdj& adj, const std::set<int>& newEdges) override;
    void markBndEdges(std::vector<int>& flags) const override;
    // A neck has no plan: empty.
    std::shared_ptr<VirtCollapseFacTopo> makeCollapsePlan(const Geom3Virtual&, const DomAdj&, const DomAdj&,
                                                          const std::set<int>&, bool&) const override {
        return nullptr;
    }
    void collectIgnoreEdges(double, double, double, const Geom3Virtual&, std::map<int, std::shared_ptr<FaceShapeData>>&,
                            std::set<int>&) const override {}
    bool overlapsLoopSide(const NarrowFaceRegion&) const override { return false; }
    void syncBndEnds() override;
    void reverse() override;
    // Another neck: this region; otherwise a new strip sharing the other strip's intervals and
    // sides.
    std::shared_ptr<NarrowFaceRegion> joinWith(NarrowFaceRegion& other) override;

    const std::shared_ptr<NarrowBnd>& side() const { return side_; }

private:
    std::shared_ptr<NarrowBnd> side_;
};

// The narrow regions of one face with the face's loops (loop number = index). An entry is
// empty after removeRegion until compactRegions. The list is used by one thread at a time.
class TVGEOM_API NarrowFaceRegions final : public NarrowFaceRegionsUpdateCopy {
public:
    // Failures of the cut update per face: the indices of the failed regions (none listed when
    // all failed).
    using FailureMap = std::map<int, qnvec::SmallSet<int, 4>>;

    NarrowFaceRegions(int face, std::vector<std::shared_ptr<EdgeLoop>> loops);

    // Clears this list's cached copy, then those of every loop and every non-empty region.
    void resetUpdateCopy() override;
    // A copy sharing nothing with this graph and keeping its sharing: after a full reset, the
    // loops' copies and the regions' copies in order (an empty entry stays empty).
    std::shared_ptr<NarrowFaceRegionsUpdateCopy> clone() override;

    void addRegion(std::shared_ptr<NarrowFaceRegion> region);
    // Releases the region at index; the entry stays, empty.
    void removeRegion(int index);
    // Moves the non-empty entries to the front in their order and drops the rest.
    void compactRegions();
    // Whether some region covers the pair (empty entries skipped).
    bool coversPointPair(const NarrowPointPair& pair) const;
    // Whether some region borders a thin part of a neighbouring domain.
    bool hasNarrowRegion(const Geom3Virtual& geom, double width) const;

    // --- The cut-out's steps, in the caller's order; the regions are visited in list order
    // (empty entries skipped) ---
    // Appends to paramsPerEdge[edge] (sized by the caller, one list per edge) the arc length
    // of every interval end that lies inside an edge: the start of interval1, its end unless
    // equal to the start, the same for interval2. Whether anything was appended. An edge
    // outside paramsPerEdge fails with the assertion key.
    bool getEdgePartitionParams(std::vector<std::vector<double>>& paramsPerEdge) const;
    // After the face's edges were split (edgeLists per old edge the pieces that replaced it,
    // paramMaps per split edge its split points by arc length valued by the index of the piece
    // ending there): moves every loop onto geom, then every region.
    void updateAfterPartition(const Geom3Virtual& geom, const std::vector<EdgeChain>& edgeLists,
                              const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps);
    // The vertex pairs that cuts must join, of every region.
    std::set<std::pair<int, int>> collectBoundarySet() const;
    // After the face was cut (newEdges the edges the cut made, edgeLists per old edge its
    // image): moves the loops onto geom and every region onto its adjacency. A region that
    // fails with a qnbase::Exception does not stop the others; when some failed,
    // failures[face()] becomes their indices, or the empty list when all failed.
    void updateAfterCut(const Geom3Virtual& geom, const std::vector<EdgeChain>& edgeLists, const std::set<int>& newEdges,
                        FailureMap& failures);
    // Sets flags[edge] = 1 (one flag per edge) for the cut edges of the regions without length
    // along the boundary.
    void markRegionEdges(std::vector<int>& flags) const;
    // The collapse plan of region index (ok set true first, see makeCollapsePlan):
    // facesPerFace[face] is the set of faces that the list's face became in the cut; adj is
    // the adjacency of geom, adjFull that of its full mesh view.
    std::shared_ptr<VirtCollapseFacTopo> collapseRegion(int index, const Geom3Virtual& geom, const DomAdj& adj,
                                                        const DomAdj& adjFull,
                                                        const std::vector<std::set<int>>& facesPerFace, bool& ok) const;

    int face() const { return face_; }
    const std::vector<std::shared_ptr<EdgeLoop>>& loops() const { return loops_; }
    const std::vector<std::shared_ptr<NarrowFaceRegion>>& regions() const { return regions_; }
    // The entry at index for the merge, which may replace it; clears the cached copy.
    std::shared_ptr<NarrowFaceRegion>& regionEntry(int index);

private:
    int face_;
    std::vector<std::shared_ptr<EdgeLoop>> loops_;
    std::vector<std::shared_ptr<NarrowFaceRegion>> regions_;
};

// Whether face of adj holds an isolated vertex, or an edge used from both sides whose kind
// (DomAdj::determineIsolEdgTypeFac) is other than IsolEdgConnected.
TVGEOM_API bool hasIsolatedEntities(int face, const DomAdj& adj);

// One corner of a narrow region for the thin-domain test: the vertex at the corner (-1 inside
// an edge), the boundary edge at it, the direction that points along the strip (see
// ThinDomainCorners) and the arc length of the corner on that edge from the edge's start.
struct ThinDomainCorner {
    int vertex = -1;
    int edge = -1;
    int dir = 1;
    double arc = 0.0;
};

// The input of isThinDomainEnd: the face carrying the region, one domain beside it, the side
// of the face the domain lies on (+1 for the face's side 1, else -1) and the four corners
// around the region: c[0] the start and c[1] the end of interval A, c[2] the end and c[3] the
// start of interval B. The edge of c[0] is A's first edge, of c[1] A's last, of c[2] B's last
// and of c[3] B's first; dir of c[0] and c[1] is the edge's direction within A, dir of c[2]
// and c[3] the negated direction within B.
struct ThinDomainCorners {
    int face = -1;
    int domain = -1;
    int side = 1;
    std::array<ThinDomainCorner, 4> c;
};

// Whether the region whose corners r gives is the narrow end face of a thin part of r.domain:
// at both ends the neighbour faces of r.domain at the corners (none of excludedFaces) fold away
// from the face by at least 60 degrees each and 162 degrees together. A missing or ambiguous
// neighbour, or an end without a direction or normal (the corners' tangents opposite), answers
// false; failures of the geometry queries pass through.
TVGEOM_API bool isThinDomainEnd(const Geom3& geom, const ThinDomainCorners& r, const std::set<int>& excludedFaces,
                                double width);

// Whether every edge of edges lies between the same two faces (two per edge, in either order)
// whose largest face angle along each edge is at most angleTol (radians), the two faces not a
// plane beside another shape. shapePair gets the (smaller, larger) shape codes of the two faces
// (FaceShape values; a face not recognised counts as NoShape); shapes caches the faces'
// shape records (filled on demand with getFaceShapeData of any shape). An edge used on both
// sides by both its entries fails with "Tavrel_assertion_failure" (file narrowfaceregion).
TVGEOM_API bool isSmoothCrease(const EdgeChain& edges, const Geom3Virtual& geom, double angleTol,
                               std::map<int, std::shared_ptr<FaceShapeData>>& shapes, std::pair<int, int>& shapePair);

// The chain of edges through (edge, direction) that lie between the edge's two faces (set into
// faces), walking from the edge backwards and forwards through the vertices while an edge
// other than the last one joins the same two faces; the edge itself occurs once, with
// direction. Each walk takes an edge at most once: a walk that comes back to the starting
// edge (a closed chain) gives the empty chain, one that meets another edge already taken ends
// there. An edge without exactly two faces, or an edge without two end vertices, fails with
// "Tavrel_assertion_failure" (file narrowfaceregion).
TVGEOM_API EdgeChain getEdgeChainBetweenFaces(int edge, Direction direction, const Geom3Virtual& geom,
                                              std::pair<int, int>& faces);

} // namespace qngeom
