// qngeom::NarrowFaceRegionsDetector, which turns the narrow point pairs of one face into the
// face's narrow regions by tracing the band between the two banks of each pair.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "dvec.h"
#include "edgeloop.h"
#include "narrowfaceregion.h"
#include "narrowpairfinder.h"
#include "tvgeom_export.h"

class Geom3Virtual;

namespace qndatacarrier {
class RenderDrawGeom3D;
}

namespace qngeom {

// The narrow regions of one face of a Geom3Virtual, found from the face's narrow point pairs.
//
// The constructor runs the pair search (the finder, held by value, with the same arguments
// and render conventions) and builds one EdgeLoop per boundary loop of the face, numbered in
// the order of the adjacency's getEdgeLoops. A face whose boundary touches itself so that
// getEdgeLoops answers "Unsupported_topology_at_vertex", or one bounded by a closed edge
// without a vertex, gets no loops and no regions, without error; any other failure of
// getEdgeLoops is rethrown with "Tavrel_assertion_failure" (file narrowfaceregionsdetector)
// on top of its messages. Broken preconditions throw "Tavrel_assertion_failure"; failures of
// the geometry and of the loop objects pass through.
//
// A detector is built, used for one detect() and dropped; it only reads the geometry (whose
// edge polygons must be computed before detectors run on several threads), the carrier, the
// points and the arc lengths, so detectors of different faces may run at once. The regions
// that detect() answers share the detector's loops and outlive it.
class TVGEOM_API NarrowFaceRegionsDetector {
public:
    NarrowFaceRegionsDetector(const Geom3Virtual& geom, const qndatacarrier::RenderDrawGeom3D& render,
                              const std::vector<qnvec::DVec3>& points, int face, double width,
                              const std::vector<std::vector<double>>& arcLengths);
    NarrowFaceRegionsDetector(const NarrowFaceRegionsDetector&) = delete;
    NarrowFaceRegionsDetector& operator=(const NarrowFaceRegionsDetector&) = delete;

    // Grows a region from each pair not yet covered and folds it into the face's list; strips
    // that are dead-end pockets too short for their mouth are dropped at the end. Null when
    // the face has no loops or no region is left. Consumes the finder's pairs.
    std::shared_ptr<NarrowFaceRegions> detect();

    // The region grown from one pair, null for none (the pair's edges must be on loops).
    std::shared_ptr<NarrowFaceRegion> makeRegionFromPair(const NarrowPointPair& pair);
    // Whether pa on a and pb on b, at most the width apart, form a corner-type narrow place:
    // two stretches meeting at a sharp corner rather than the banks of a channel.
    bool isCornerPair(const EdgeLoop& a, const EdgeLoop& b, const EdgeArcPos& pa, const EdgeArcPos& pb) const;
    std::shared_ptr<NarrowFaceRegion> makeAnnulusRegion(const std::shared_ptr<EdgeLoop>& a,
                                                        const std::shared_ptr<EdgeLoop>& b,
                                                        const std::shared_ptr<NarrowBnd>& bnd);
    std::shared_ptr<NarrowFaceRegion> makeEdgeRegion(const std::shared_ptr<EdgeLoop>& a, const std::shared_ptr<EdgeLoop>& b,
                                                     const std::shared_ptr<NarrowBnd>& bnd);
    std::shared_ptr<NarrowFaceRegion> makeRegularRegion(const std::shared_ptr<EdgeLoop>& a,
                                                        const std::shared_ptr<EdgeLoop>& b,
                                                        const std::shared_ptr<NarrowBnd>& s1,
                                                        const std::shared_ptr<NarrowBnd>& s2);

    // Walks the band from posA on a (moving backwards) and posB on b (forwards) until it gets
    // wider than the width, a bank reaches a corner or the band closes; answers the side that
    // closes it there, null when no band starts here (the points farther apart than the width,
    // or the same point of one loop). type becomes 1 when the band closed round two loops,
    // else 0; lenA is the loop distance walked on a (from the final point to posA), lenB that
    // on b (from posB to the final point). The walk takes at most
    // ceil((La + Lb) / (0.05 m)) + 100 steps (m its first step) and then ends as at a corner.
    std::shared_ptr<NarrowBnd> traceBand(const std::shared_ptr<EdgeLoop>& a, const std::shared_ptr<EdgeLoop>& b,
                                         const EdgeArcPos& posA, const EdgeArcPos& posB, int& type, double& lenA,
                                         double& lenB);
    // Slides p on a and q on b until the chord between them is about perpendicular to both
    // loops. binA and binB carry the chord's cross products of the last accepted step (zero
    // for none). 0: accepted, positions and cross products updated; 1: failed, the positions
    // may have moved and are the caller's to restore; 2: neither position can move, cross
    // products updated.
    int relaxChord(const EdgeLoop& a, const EdgeLoop& b, double step, EdgeArcPos& p, EdgeArcPos& q,
                   qnvec::DVec3& binA, qnvec::DVec3& binB) const;
    // The side closing a pocket of one loop between p and q: the loop vertex enclosed when the
    // two points enclose exactly one, else the stretch from p to q; reversed.
    std::shared_ptr<NarrowBnd> makeLoopIntervalBnd(const std::shared_ptr<EdgeLoop>& loop, const EdgeArcPos& p,
                                                   const EdgeArcPos& q);

    const std::vector<std::shared_ptr<EdgeLoop>>& loops() const { return loops_; }
    // Edge to the number of the first loop holding it.
    const std::map<int, int>& loopOfEdge() const { return loopOfEdge_; }
    // Loop pairs (smaller number first) between which no more regions are made.
    const std::set<std::pair<int, int>>& closedLoopPairs() const { return closedLoopPairs_; }
    NarrowPointPairFinder& finder() { return finder_; }
    int face() const { return face_; }
    double width() const { return width_; }

private:
    const std::shared_ptr<EdgeLoop>& loopOf(int edge) const;
    std::pair<int, int> loopPairOf(const NarrowPointPair& pair) const;

    double gScale_;
    int face_;
    double width_;
    NarrowPointPairFinder finder_;
    std::vector<std::shared_ptr<EdgeLoop>> loops_;
    std::map<int, int> loopOfEdge_;
    std::set<std::pair<int, int>> closedLoopPairs_;
    // The squared chord length at the positions of the last relaxChord that did not fail.
    mutable double lastDist2_ = 0.0;
};

} // namespace qngeom
