// Cutting narrow regions out of their faces: split parameters, the partition and cut updates
// of the list, its regions and sides, the cut vertex pairs, the edge marks and the per-region
// face-collapse plans.
#include "narrowfaceregion.h"

#include <cstddef>
#include <string>

#include "exception.h"
#include "geom3virtual.h"
#include "tavrelassert.h"
#include "virtcollapsefactopo.h"
#include "virtualtopo.h"

#undef QN_SRC
#define QN_SRC (std::string("narrowfaceregion"))

namespace qngeom {

namespace {

constexpr const char* kMeshControlDetail =
    "Adjacent to mesh control entities. Move the operation above the operations defining mesh control entities.";

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The vertex at which edge begins (atStart) or ends when run in direction d: value 1 in the
// edge-to-vertex list marks the edge's start; a closed edge at one vertex has it at both ends.
int edgeEnd(const AdjList& edgVtx, int edge, int d, bool atStart) {
    TAVREL_ASSERT(edge >= 0 && at(edge) < edgVtx.size());
    // An edge with two end vertices stores 1 at its start and -1 at its end, so the wanted value
    // follows from the direction. With d = -1 and atStart the search is for -1, the edge's own
    // end, because a reversed run begins there.
    const AdjSet& ends = edgVtx[at(edge)];
    if (ends.size() == 1 && ends.begin()->second == 2) return ends.begin()->first;
    TAVREL_ASSERT(ends.size() == 2);
    const int want = atStart ? d : -d;
    for (const AdjItem& item : ends)
        if (item.second == want) return item.first;
    QN_THROW("Tavrel_assertion_failure", "An edge without an end of the direction asked for");
}

// Drops the directions, so an edge that the chain runs twice, once each way, counts once in the
// result.
std::set<int> edgeSet(const EdgeChain& chain) {
    std::set<int> out;
    for (const auto& item : chain) out.insert(item.first);
    return out;
}

void appendEdgeParam(const EdgeLoopPosition& p, std::vector<std::vector<double>>& paramsPerEdge, bool& any) {
    // A position at a vertex needs no split, since the edge already ends there.
    if (p.getVertex() != -1) return;
    const EdgeArcPos point = p.getEdgeArc();
    TAVREL_ASSERT(point.edge >= 0 && at(point.edge) < paramsPerEdge.size());
    // Parameters are appended as they come, unsorted and with repeats when two regions share a
    // position. The flag is only ever raised here, so the caller has to start it at false.
    paramsPerEdge[at(point.edge)].push_back(point.arc);
    any = true;
}

void appendIntervalParams(const EdgeLoopInterval& i, std::vector<std::vector<double>>& paramsPerEdge, bool& any) {
    appendEdgeParam(*i.start(), paramsPerEdge, any);
    // The end may be null or equal to the start. In both cases the interval is a single position
    // and gives one parameter instead of two equal ones.
    if (i.end() && !i.end()->isEqual(*i.start())) appendEdgeParam(*i.end(), paramsPerEdge, any);
}

// Moves an interval of a region onto the split edges once per pass (old the region's stamp
// before the pass).
void updateInterval(EdgeLoopInterval& i, int old, const std::vector<std::vector<int>>& loopIndexMaps,
                    const std::vector<EdgeChain>& edgeLists,
                    const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps) {
    // Neighbouring regions can hold the same interval. Once the first of them has moved it, its
    // stamp no longer equals old, and a second move would look up already renumbered edges in maps
    // meant for the old numbers.
    if (i.stamp() != old) return;
    const int n = i.start()->loop()->loopNumber();
    TAVREL_ASSERT(n >= 0 && at(n) < loopIndexMaps.size());
    i.updateAfterPartition(loopIndexMaps[at(n)], edgeLists, paramMaps);
}

void updateSide(NarrowBnd& side, int old, const std::shared_ptr<EdgeLoopPosition>& first,
                const std::shared_ptr<EdgeLoopPosition>& second, const std::vector<EdgeChain>& edgeLists) {
    // The positions passed in must already be on the split edges, which is why the regions move
    // their intervals before they call this.
    if (side.stamp() == old) side.updateAfterPartition(first, second, edgeLists);
}

void markEdges(const EdgeChain& edges, std::vector<int>& flags) {
    for (const auto& [e, d] : edges) {
        TAVREL_ASSERT(e >= 0 && at(e) < flags.size());
        // Flags are set and never cleared here, so the marks of several regions add up in one
        // array. The array must already span the edge numbers in use.
        flags[at(e)] = 1;
    }
}

void cutInterval(EdgeLoopInterval& i, int old) {
    if (i.stamp() == old) i.updateAfterCut();
}

void advanceOnce(NarrowFaceRegionsUpdateCopy& part, int old) {
    // Moves the stamp on without touching the content, so that the comparison with the region's
    // own stamp still holds in the next pass.
    if (part.stamp() == old) part.advanceStamp();
}

// A straight side is cut once per pass however many regions hold it (the pair answers the
// same edge list again); the other kinds only while their stamp is still old.
void cutSide(std::shared_ptr<NarrowBnd>& side, int old, const AdjList& vertexEdges, const std::set<int>& newEdges) {
    // The pair must be asked even when its stamp has moved on. The first region's call replaced
    // only that region's pointer, while a second region still points to the pair and would
    // otherwise keep two bare positions instead of the cut edge.
    if (side->stamp() == old || side->getKind() == NarrowBnd::PairKind)
        side = side->updateAfterCut(vertexEdges, newEdges);
}

// The face among faces that borders the first edge of chain e1 with the chain's direction.
int pieceAtFirstEdge(const DomAdj& adj, const EdgeChain& e1, const std::set<int>& faces) {
    // The set can hold several pieces of one former face. The first edge of the chain picks out
    // the piece that lies along the region.
    TAVREL_ASSERT(!e1.empty());
    const auto [edge, d] = e1.front();
    TAVREL_ASSERT(d == Forward || d == Reverse);
    const AdjList& edgFac = adj.getAdjForDimPair(1, 2, MergeVoids);
    TAVREL_ASSERT(edge >= 0 && at(edge) < edgFac.size());
    int face = -1, value = 0;
    for (const AdjItem& item : edgFac[at(edge)]) {
        // The face on the far side of the edge is normally listed too. Skipping what is not in the
        // set leaves the piece, and the next check rejects two candidates.
        if (!faces.count(item.first)) continue;
        TAVREL_ASSERT(face == -1);
        face = item.first;
        value = item.second;
    }
    TAVREL_ASSERT(face != -1);
    // The piece must lie on the side that matches the chain's direction. A face listed with
    // another value, such as 2 for both sides, fails here.
    TAVREL_ASSERT(value == static_cast<int>(d));
    return face;
}

// The checks before a plan: mesh control fails, isolated entities give no plan.
bool checkPiece(const Geom3Virtual& geom, int face, const DomAdj& adj, const DomAdj& adjFull, bool& ok) {
    // The two obstacles are reported differently: mesh control throws with a message for the user,
    // while isolated entities return false and lower ok, so the caller can carry on without a
    // plan.
    if (geom.virtualTopoConstRef().isAdjToMeshControlEnt(2, face, adj, adjFull))
        QN_THROW("Failed_to_determine_narrow_face_region", kMeshControlDetail);
    if (hasIsolatedEntities(face, adj)) {
        ok = false;
        return false;
    }
    return true;
}

} // namespace

// True when the face has an isolated vertex, or when at least one of its isolated edges is of a
// kind other than IsolEdgConnected.
bool hasIsolatedEntities(int face, const DomAdj& adj) {
    if (adj.checkIsolVtxInEnt2(face)) return true;
    std::map<int, IsolEdgType> kinds;
    adj.determineIsolEdgTypeFac(face, kinds);
    for (const auto& [edge, kind] : kinds)
        if (kind != IsolEdgConnected) return true;
    return false;
}

// --- Sides ---

void NarrowBndPair::collectVertexPair(std::set<std::pair<int, int>>& pairs) const {
    // Both ends must already be vertices, so the partition has to be applied before the pairs are
    // collected. A side shared by two regions gives the same ordered pair twice, and the set keeps
    // it once.
    TAVREL_ASSERT(first_ && first_->getVertex() != -1);
    TAVREL_ASSERT(second_ && second_->getVertex() != -1);
    pairs.emplace(first_->getVertex(), second_->getVertex());
}

// Takes over the region's moved positions as they are. There is no stamp test inside, so a caller
// that can reach the pair twice in a pass must test first, as updateSide does.
void NarrowBndPair::updateAfterPartition(const std::shared_ptr<EdgeLoopPosition>& first,
                                         const std::shared_ptr<EdgeLoopPosition>& second,
                                         const std::vector<EdgeChain>&) {
    resetUpdateCopy();
    advanceStamp();
    first_ = first;
    second_ = second;
}

std::shared_ptr<NarrowBnd> NarrowBndPair::updateAfterCut(const AdjList& vertexEdges, const std::set<int>& newEdges) {
    // Reached again in the same pass through another region.
    if (cutSide_ && cutSide_->stamp() == stamp()) return cutSide_;
    resetUpdateCopy();
    const int stamp = advanceStamp();
    TAVREL_ASSERT(first_ && first_->getVertex() != -1);
    TAVREL_ASSERT(second_ && second_->getVertex() != -1);
    const int va = first_->getVertex(), vb = second_->getVertex();
    TAVREL_ASSERT(va >= 0 && at(va) < vertexEdges.size() && vb >= 0 && at(vb) < vertexEdges.size());
    const AdjSet& atB = vertexEdges[at(vb)];
    // Looks for an edge that is new from this cut and touches both end vertices; the first match
    // is taken. With ends 4 and 9, an older edge between them is passed over, while new edge 12
    // listed at both becomes the side. The newEdges test matters because the region's vertices may
    // already be joined by a boundary edge.
    for (const AdjItem& item : vertexEdges[at(va)]) {
        if (!newEdges.count(item.first)) continue;
        bool joins = false;
        for (const AdjItem& other : atB) joins = joins || other.first == item.first;
        if (!joins) continue;
        // The value listed at the first vertex is taken over as the edge's direction in the new
        // side, so it has to be a plain 1 or -1. The 2 of a closed edge is refused.
        TAVREL_ASSERT(item.second == 1 || item.second == -1);
        cutSide_ = std::make_shared<NarrowBndEdgeList>(std::vector<std::pair<int, int>>{item}, stamp);
        return cutSide_;
    }
    // The list's updateAfterCut handles regions one by one, so a side without its edge is recorded
    // against its region and the remaining regions are still updated.
    QN_THROW("Failed_to_determine_narrow_face_region", "No cut edge joins the ends of a narrow region's side");
}

void NarrowBndLoopInterval::updateAfterPartition(const std::shared_ptr<EdgeLoopPosition>& first,
                                                 const std::shared_ptr<EdgeLoopPosition>& second,
                                                 const std::vector<EdgeChain>&) {
    resetUpdateCopy();
    // advanceStamp returns the new stamp. The side and its interval move in step, so an interval
    // that already carries the new stamp has been moved in this pass.
    const int stamp = advanceStamp();
    // The interval is shared with a region that moved it in this pass.
    if (stamp == interval_->stamp()) return;
    interval_->setStart(first);
    interval_->setEnd(second);
    interval_->advanceStamp();
}

std::shared_ptr<NarrowBnd> NarrowBndLoopInterval::updateAfterCut(const AdjList&, const std::set<int>&) {
    resetUpdateCopy();
    // The old stamp is needed for the comparison below, so it is read before the advance. An
    // interval shared with a region that has already cut it is ahead of this value and is left
    // alone.
    const int old = stamp();
    advanceStamp();
    if (old == interval_->stamp()) interval_->updateAfterCut();
    // This kind of side stays the same object through a cut. shared_from_this requires that the
    // side is already held by a shared_ptr.
    return shared_from_this();
}

void NarrowBndEdgeList::updateAfterPartition(const std::shared_ptr<EdgeLoopPosition>&,
                                             const std::shared_ptr<EdgeLoopPosition>&,
                                             const std::vector<EdgeChain>& edgeLists) {
    resetUpdateCopy();
    advanceStamp();
    // A list emptied by an earlier partition cannot go through another one.
    TAVREL_ASSERT(!edges_.empty());
    bool anyReplaced = false;
    for (std::size_t k = 0; k < edges_.size(); ++k) {
        auto& [e, d] = edges_[k];
        TAVREL_ASSERT(e >= 0 && at(e) < edgeLists.size());
        const EdgeChain& pieces = edgeLists[at(e)];
        // The edges of a finished side may be renumbered or vanish, but must not be split: two
        // pieces for one entry would need a longer list.
        TAVREL_ASSERT(pieces.size() <= 1);
        const bool replaced = pieces.size() == 1;
        // Every entry is replaced, or none.
        if (k > 0) TAVREL_ASSERT(replaced == anyReplaced);
        // Holds the answer for the previous entry, so the check above compares neighbours and
        // thereby the whole list.
        anyReplaced = replaced;
        if (!replaced) continue;
        TAVREL_ASSERT(pieces.front().second == Forward);
        // The single piece runs forward along the old edge, so the stored direction stays valid.
        // With edgeLists[5] = {(8, Forward)}, the entry (5, -1) becomes (8, -1).
        e = pieces.front().first;
    }
    // None of the edges has a successor, so the side shrinks to nothing. The regular region's
    // collapse plan treats such an empty side as a single vertex.
    if (!anyReplaced) edges_.clear();
}

// --- Regions ---

void NarrowFaceRegionRegular::collectCutVertexPairs(std::set<std::pair<int, int>>& pairs) const {
    side1_->collectVertexPair(pairs);
    side2_->collectVertexPair(pairs);
}

void NarrowFaceRegionRegular::updateAfterPartition(const std::vector<std::vector<int>>& loopIndexMaps,
                                                   const std::vector<EdgeChain>& edgeLists,
                                                   const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps) {
    resetUpdateCopy();
    // Intervals and sides carry the region's stamp from before the pass, so it is saved ahead of
    // the advance. Read afterwards, it would match none of them and they would stay on the old
    // edges.
    const int old = stamp();
    advanceStamp();
    updateInterval(*interval1_, old, loopIndexMaps, edgeLists, paramMaps);
    updateInterval(*interval2_, old, loopIndexMaps, edgeLists, paramMaps);
    // The intervals have to be moved first, because the sides copy their new positions. The first
    // side joins the two starts, the second the two ends.
    updateSide(*side1_, old, interval1_->start(), interval2_->start(), edgeLists);
    updateSide(*side2_, old, interval1_->end(), interval2_->end(), edgeLists);
}

void NarrowFaceRegionRegular::updateAfterCut(const DomAdj& adj, const std::set<int>& newEdges) {
    resetUpdateCopy();
    const int old = stamp();
    advanceStamp();
    cutInterval(*interval1_, old);
    cutInterval(*interval2_, old);
    const AdjList& vertexEdges = adj.getAdjForDimPair(0, 1, MergeVoids);
    // The side pointers are passed by reference, since a pair is exchanged here for the edge list
    // that the cut created.
    cutSide(side1_, old, vertexEdges, newEdges);
    cutSide(side2_, old, vertexEdges, newEdges);
}

void NarrowFaceRegionRegular::markBndEdges(std::vector<int>& flags) const {
    // Marks edges when both intervals have shrunk to points. If just one has, nothing is marked,
    // and makeCollapsePlan gives no plan for such a region either.
    if (!interval1_->isSinglePoint() || !interval2_->isSinglePoint()) return;
    markEdges(side1_->getEdges(), flags);
    markEdges(side2_->getEdges(), flags);
}

std::shared_ptr<VirtCollapseFacTopo> NarrowFaceRegionRegular::makeCollapsePlan(const Geom3Virtual& geom,
                                                                               const DomAdj& adj,
                                                                               const DomAdj& adjFull,
                                                                               const std::set<int>& faces,
                                                                               bool& ok) const {
    // A null result has two meanings: here there is nothing to collapse and ok stays as it was,
    // while for isolated entities ok is set to false.
    if (interval1_->isSinglePoint() || interval2_->isSinglePoint()) return nullptr;
    const EdgeChain e1 = interval1_->getEdges(), e2 = interval2_->getEdges();
    EdgeChain s1 = side1_->getEdges(), s2 = side2_->getEdges();
    const int face = pieceAtFirstEdge(adj, e1, faces);
    if (!checkPiece(geom, face, adj, adjFull, ok)) return nullptr;

    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    TAVREL_ASSERT(!e2.empty());
    // The vertices where each chain begins and ends, in the chain's own running direction. Chain 1
    // has been checked for edges by pieceAtFirstEdge, chain 2 just above.
    const std::pair<int, int> ends1{edgeEnd(edgVtx, e1.front().first, e1.front().second, true),
                                    edgeEnd(edgVtx, e1.back().first, e1.back().second, false)};
    const std::pair<int, int> ends2{edgeEnd(edgVtx, e2.front().first, e2.front().second, true),
                                    edgeEnd(edgVtx, e2.back().first, e2.back().second, false)};
    double w1 = 0.0, w2 = 0.0;
    computeChainWeights(geom, adjFull, adj, ends1, edgeSet(e1), ends2, edgeSet(e2), w1, w2);

    std::vector<int> s1Vertices = s1.empty() ? std::vector<int>{} : getChainVertices(adj, s1);
    std::vector<int> s2Vertices = s2.empty() ? std::vector<int>{} : getChainVertices(adj, s2);
    // The chain with the smaller weight is passed first to the plan. With w1 = 2 and w2 = 5 that
    // is chain 1; on a tie, such as 3 and 3, it is chain 2.
    const bool firstSurvives = w2 > w1;
    if (firstSurvives) {
        // The caps run from chain 2 toward chain 1.
        DomAdj::reverseOrdering(s1, s1Vertices);
        DomAdj::reverseOrdering(s2, s2Vertices);
    }
    const EdgeChain& c1 = firstSurvives ? e1 : e2;
    const EdgeChain& c2 = firstSurvives ? e2 : e1;
    const std::vector<int> c1Vertices = getChainVertices(adj, c1), c2Vertices = getChainVertices(adj, c2);
    // An empty side means that the chains meet at that end. The plan still gets one vertex for it:
    // the first of the surviving chain for side 1, the last for side 2.
    if (s1.empty()) s1Vertices = {c1Vertices.front()};
    if (s2.empty()) s2Vertices = {c1Vertices.back()};
    return std::make_shared<VirtCollapseFacTopoEdg>(face, c1, c1Vertices, firstSurvives ? w1 : w2, c2, c2Vertices,
                                                    firstSurvives ? w2 : w1, s1, s1Vertices, s2, s2Vertices);
}

void NarrowFaceRegionAnnulus::updateAfterPartition(const std::vector<std::vector<int>>& loopIndexMaps,
                                                   const std::vector<EdgeChain>& edgeLists,
                                                   const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps) {
    resetUpdateCopy();
    const int old = stamp();
    advanceStamp();
    updateInterval(*interval1_, old, loopIndexMaps, edgeLists, paramMaps);
    updateInterval(*interval2_, old, loopIndexMaps, edgeLists, paramMaps);
    // The ring has one side, between the starts of its two intervals, and it too has to wait until
    // the intervals are moved.
    updateSide(*side_, old, interval1_->start(), interval2_->start(), edgeLists);
}

void NarrowFaceRegionAnnulus::updateAfterCut(const DomAdj&, const std::set<int>&) {
    resetUpdateCopy();
    const int old = stamp();
    advanceStamp();
    // A ring changes none of its edges in the cut. Its parts just advance their stamps, so that
    // they match the region's again in the next pass.
    advanceOnce(*interval1_, old);
    advanceOnce(*interval2_, old);
    advanceOnce(*side_, old);
}

std::shared_ptr<VirtCollapseFacTopo> NarrowFaceRegionAnnulus::makeCollapsePlan(const Geom3Virtual& geom,
                                                                               const DomAdj& adj,
                                                                               const DomAdj& adjFull,
                                                                               const std::set<int>& faces,
                                                                               bool& ok) const {
    TAVREL_ASSERT(!faces.empty());
    // A ring's face is expected to be one piece, so no search along a chain is needed. The
    // assertion before the plan is built enforces this.
    const int face = *faces.begin();
    if (!checkPiece(geom, face, adj, adjFull, ok)) return nullptr;
    EdgeChain e1 = interval1_->getEdges(), e2 = interval2_->getEdges();
    const std::set<int> sideEdges = edgeSet(side_->getEdges());
    TAVREL_ASSERT(!e1.empty() && !e2.empty());
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    int t = edgeEnd(edgVtx, e1.front().first, e1.front().second, true);
    int v = edgeEnd(edgVtx, e2.front().first, e2.front().second, true);
    double w1 = 0.0, w2 = 0.0;
    // Both chains are closed, so the same vertex is given as first and last end.
    computeChainWeights(geom, adjFull, adj, {t, t}, edgeSet(e1), {v, v}, edgeSet(e2), w1, w2);
    // Puts the chain with the smaller weight first, with ties going to chain 2 as in the regular
    // region. The start vertices have to swap along with the chains, because the rotation below
    // uses them.
    if (!(w2 > w1)) {
        std::swap(e1, e2);
        std::swap(w1, w2);
        std::swap(t, v);
    }
    std::vector<int> v1 = getChainVertices(adj, e1), v2 = getChainVertices(adj, e2);
    TAVREL_ASSERT(v1.front() == v1.back());
    TAVREL_ASSERT(v2.front() == v2.back());
    // The vertex list of a closed chain repeats its first vertex at the end. It is taken off so
    // that there is one vertex per edge while the loop is turned to begin at t or v, and then
    // added again: 3, 4, 5, 3 is turned as 3, 4, 5 and closed once more.
    v1.pop_back();
    v2.pop_back();
    DomAdj::rotateEdgeLoop(t, e1, v1);
    DomAdj::rotateEdgeLoop(v, e2, v2);
    v1.push_back(v1.front());
    v2.push_back(v2.front());
    TAVREL_ASSERT(faces.size() == 1);
    return std::make_shared<VirtCollapseFacTopoEdg>(face, e1, v1, w1, e2, v2, w2, sideEdges, adj);
}

void NarrowFaceRegionEdge::collectCutVertexPairs(std::set<std::pair<int, int>>& pairs) const {
    side_->collectVertexPair(pairs);
}

void NarrowFaceRegionEdge::updateAfterPartition(const std::vector<std::vector<int>>& loopIndexMaps,
                                                const std::vector<EdgeChain>& edgeLists,
                                                const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps) {
    resetUpdateCopy();
    const int old = stamp();
    advanceStamp();
    updateInterval(*interval1_, old, loopIndexMaps, edgeLists, paramMaps);
    updateInterval(*interval2_, old, loopIndexMaps, edgeLists, paramMaps);
    updateSide(*side_, old, interval1_->start(), interval2_->start(), edgeLists);
}

void NarrowFaceRegionEdge::updateAfterCut(const DomAdj& adj, const std::set<int>& newEdges) {
    resetUpdateCopy();
    const int old = stamp();
    advanceStamp();
    // This kind of region has a single side to cut. Its intervals keep their content and merely
    // follow the region's stamp.
    advanceOnce(*interval1_, old);
    advanceOnce(*interval2_, old);
    cutSide(side_, old, adj.getAdjForDimPair(0, 1, MergeVoids), newEdges);
}

// Unlike the regular region, this one marks its side without looking at the intervals.
void NarrowFaceRegionEdge::markBndEdges(std::vector<int>& flags) const { markEdges(side_->getEdges(), flags); }

// --- The face's list ---

bool NarrowFaceRegions::getEdgePartitionParams(std::vector<std::vector<double>>& paramsPerEdge) const {
    bool any = false;
    for (const auto& r : regions_) {
        // Slots may be empty. They are skipped and not removed, because regions are addressed by
        // their index, for example in the failure map and in collapseRegion.
        if (!r) continue;
        appendIntervalParams(*r->interval1(), paramsPerEdge, any);
        appendIntervalParams(*r->interval2(), paramsPerEdge, any);
    }
    return any;
}

void NarrowFaceRegions::updateAfterPartition(const Geom3Virtual& geom, const std::vector<EdgeChain>& edgeLists,
                                             const std::vector<std::shared_ptr<CoordHashMap>>& paramMaps) {
    resetUpdateCopy();
    advanceStamp();
    std::vector<std::vector<int>> perLoop;
    perLoop.reserve(loops_.size());
    // Intervals look up their map by loop number, so the entries of loops_ must stand in that
    // order. The loops are renewed first because the regions need these maps.
    for (const auto& l : loops_) perLoop.push_back(l->updateAfterPartition(geom, edgeLists));
    for (const auto& r : regions_)
        if (r) r->updateAfterPartition(perLoop, edgeLists, paramMaps);
}

// To be called between the partition and the cut: before the partition the sides' ends may lie
// inside edges, and after the cut the pairs have been replaced.
std::set<std::pair<int, int>> NarrowFaceRegions::collectBoundarySet() const {
    std::set<std::pair<int, int>> pairs;
    for (const auto& r : regions_)
        if (r) r->collectCutVertexPairs(pairs);
    return pairs;
}

void NarrowFaceRegions::updateAfterCut(const Geom3Virtual& geom, const std::vector<EdgeChain>& edgeLists,
                                       const std::set<int>& newEdges, FailureMap& failures) {
    resetUpdateCopy();
    advanceStamp();
    // The loops still have to follow the new edge numbers, but the index maps they return are not
    // needed here.
    for (const auto& l : loops_) l->updateAfterPartition(geom, edgeLists);
    // The sides search for new edges at their end vertices, so geom must already contain the cut.
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    TAVREL_ASSERT(adj != nullptr);
    qnvec::SmallSet<int, 4> failed;
    int count = 0;
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        if (!regions_[i]) continue;
        // Counts the occupied slots, so that the comparison below is with the regions that really
        // exist and not with the length of the list.
        ++count;
        try {
            regions_[i]->updateAfterCut(*adj, newEdges);
        } catch (const qnbase::Exception&) {
            failed.insert(static_cast<int>(i));
        }
    }
    if (failed.size() == 0) return;
    // An empty set under the face stands for a failure of all its regions. With three regions, a
    // failure of region 1 gives {1}, a failure of all three gives {}, and without any failure the
    // face gets no entry.
    if (failed.size() == count) failed.clear();
    failures[face_] = std::move(failed);
}

void NarrowFaceRegions::markRegionEdges(std::vector<int>& flags) const {
    for (const auto& r : regions_)
        if (r) r->markBndEdges(flags);
}

std::shared_ptr<VirtCollapseFacTopo> NarrowFaceRegions::collapseRegion(int index, const Geom3Virtual& geom,
                                                                       const DomAdj& adj, const DomAdj& adjFull,
                                                                       const std::vector<std::set<int>>& facesPerFace,
                                                                       bool& ok) const {
    TAVREL_ASSERT(index >= 0 && at(index) < regions_.size() && regions_[at(index)]);
    TAVREL_ASSERT(face_ >= 0 && at(face_) < facesPerFace.size());
    // The regions only ever lower ok, so it is raised here first. Null with ok still true means
    // nothing to collapse; null with ok false means that isolated entities prevented a plan.
    ok = true;
    // facesPerFace is indexed by the number of the face the list was made for and gives the pieces
    // among which the region finds its own.
    return regions_[at(index)]->makeCollapsePlan(geom, adj, adjFull, facesPerFace[at(face_)], ok);
}

} // namespace qngeom
