// Geom3Virtual: detection of narrow face regions, their cut-out and collapse.
#include "geom3virtual.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../model/workerfailure.h"
#include "assochistory.h"
#include "attachthread.h"
#include "hashutil.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geomassoc.h"
#include "geom3real.h"
#include "geomreal.h"
#include "narrowdetector.h"
#include "narrowfaceregion.h"
#include "parallel.h"
#include "prop.h"
#include "qnarray.h"
#include "renderdrawgeom.h"
#include "runinfo.h"
#include "sparse.h"
#include "tvboolvector.h"
#include "virtcollapsefactopo.h"
#include "virtualtopo.h"

// Split off geom3virtual.cpp: failures name the source unit geom3virtual.
#undef QN_SRC
#define QN_SRC (std::string("geom3virtual"))

namespace {

// A negative index wraps to a huge value here, so callers that may hold one test the int before
// the cast.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Render data of another version of the geometry would be read outside their arrays.
void checkRender(const Geom3Virtual& g, const qndatacarrier::RenderDrawGeom3D& render,
                 const std::vector<qnvec::DVec3>& points, const std::vector<int>& edges) {
    // The curve and sheet counts are compared first, because the point check below indexes
    // curveVertexNumbers by edge number. Points are checked only for the edges passed in, the ones
    // whose curves will be read. Messages give edge numbers counted from one, so edge 0 is
    // reported as 1.
    const int nE = g.getNumEdg(), nF = g.getNumFac();
    if (render.curveVertexNumbers.size() != at(nE))
        QN_THROW("Internal_geometry_error", "The render data hold " + std::to_string(render.curveVertexNumbers.size()) +
                                                " curves for " + std::to_string(nE) + " edges.");
    if (render.getNumberOfSheets() != nF)
        QN_THROW("Internal_geometry_error", "The render data hold " + std::to_string(render.getNumberOfSheets()) +
                                                " sheets for " + std::to_string(nF) + " faces.");
    for (int e : edges)
        for (int p : render.curveVertexNumbers[at(e)])
            if (p < 0 || at(p) >= points.size())
                QN_THROW("Internal_geometry_error", "Render point " + std::to_string(p) + " of edge " +
                                                        std::to_string(e + 1) + " is not among the " +
                                                        std::to_string(points.size()) + " points.");
}

} // namespace

// Returns one entry for each face on which the detector found something, in the order of the faces
// given; faces without a find leave no null behind. Face indices count from zero and are checked
// before any work starts, while the error reports them counted from one.
std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>>
Geom3Virtual::determineNarrowFaceRegions(const std::vector<int>& faces, const qndatacarrier::RenderDrawGeom3D& render,
                                         const std::vector<qnvec::DVec3>& points, double width) const {
    const int nF = getNumFac(), nE = getNumEdg();
    for (int f : faces)
        if (f < 0 || f >= nF) QN_THROW("Face_index_not_valid", "Face", f + 1);

    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    std::vector<int> edges;
    // A list as long as the face count is taken to cover the whole geometry, so every edge is
    // taken and the adjacency walk is skipped. If such a list held duplicates, this would only add
    // edges that are not needed.
    if (faces.size() == at(nF)) {
        edges.resize(at(nE));
        for (int e = 0; e < nE; ++e) edges[at(e)] = e;
    } else {
        const qngeom::AdjList& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
        // An edge shared by two of the faces must enter the list once, so that its arc lengths are
        // not requested twice.
        std::vector<char> seen(at(nE), 0);
        for (int f : faces)
            for (const auto& [e, code] : facEdg[at(f)]) {
                if (code == 2 || e < 0 || e >= nE || seen[at(e)]) continue;
                seen[at(e)] = 1;
                edges.push_back(e);
            }
    }
    // This runs before the width test, so unsuitable render data are reported even for a width
    // that can give no region.
    checkRender(*this, render, points, edges);
    // No strip is narrower than a width of zero or below (nor NaN); the detector compares
    // squares, so a negative width would act as its magnitude.
    if (!(width > 0.0)) return {};
    computeEdgePolygons();

    // The outer vector has a slot for each edge of the geometry, not for each listed edge, so that
    // it can be indexed by edge number like the render curves.
    std::vector<std::vector<double>> arcLen(at(nE));
    computeEdgVtxArcLenPar(edges, render.curveVertexNumbers, points, getAbsTol(), arcLen);

    std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>> out;
    // Up to 19 faces are handled on the calling thread, where an exception from a detector leaves
    // directly. From 20 faces on, the parallel variant does the same work and gathers failures
    // itself.
    if (faces.size() < 20) {
        for (int f : faces) {
            qngeom::NarrowFaceRegionsDetector detector(*this, render, points, f, width, arcLen);
            if (std::shared_ptr<qngeom::NarrowFaceRegions> found = detector.detect()) out.push_back(std::move(found));
        }
        return out;
    }
    // Each face has its own slot, so the workers write without a lock, and the result follows the
    // order of faces no matter which worker finishes first.
    std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>> slots(faces.size());
    determineNarrowFaceRegionsPar(faces, render, points, width, arcLen, slots);
    for (std::shared_ptr<qngeom::NarrowFaceRegions>& s : slots)
        if (s) out.push_back(std::move(s));
    return out;
}

// Fills slots[p] for faces[p]; slots must already have the size of faces. A slot stays null where
// nothing was found, and also where work was skipped after a failure, but in that case the
// function throws and the caller does not use the slots.
void Geom3Virtual::determineNarrowFaceRegionsPar(const std::vector<int>& faces,
                                                 const qndatacarrier::RenderDrawGeom3D& render,
                                                 const std::vector<qnvec::DVec3>& points, double width,
                                                 const std::vector<std::vector<double>>& arcLen,
                                                 std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>>& slots) const {
    // The first failure of this call's workers, kept for this caller alone.
    std::mutex failureLock;
    std::optional<qnbase::Exception> failure;
    // The flag only cuts the remaining work short, so relaxed ordering is enough. The exception
    // itself is guarded by the mutex and is read once the parallel loop has returned.
    std::atomic<bool> failedAny{false};
    qnbase::parallelForBlocks(faces.size(), 1, 10000, [&](std::uint64_t b, std::uint64_t e) {
        for (std::uint64_t p = b; p < e && !failedAny.load(std::memory_order_relaxed); ++p) {
            try {
                qngeom::NarrowFaceRegionsDetector detector(*this, render, points, faces[p], width, arcLen);
                slots[p] = detector.detect();
            } catch (...) {
                // The exception is turned into a value inside the worker, so that it does not
                // escape from the loop body and can be thrown again on the calling thread.
                qnbase::Exception caught = qngeom::currentWorkerFailure(QN_SRC, __LINE__);
                std::lock_guard<std::mutex> guard(failureLock);
                // Several workers can fail before they see the flag; the one that takes the lock
                // first wins, and later failures are dropped.
                if (!failure) failure = std::move(caught);
                failedAny.store(true, std::memory_order_relaxed);
            }
            qnutil::AttachThread::clear();
        }
    });
    if (failure) throw *failure;
}

namespace {

using RegionLists = std::vector<std::shared_ptr<qngeom::NarrowFaceRegions>>;
using FailureMap = std::map<int, qnvec::SmallSet<int, 4>>;

// The arguments go from later to earlier: the result leads from the input of the earlier step to
// the output of the later one. Both operands stay unchanged, so a caller may assign the result
// over one of them.
std::shared_ptr<qngeom::GeomAssoc> composed(const qngeom::GeomAssoc& later, const qngeom::GeomAssoc& earlier) {
    auto out = std::make_shared<qngeom::GeomAssoc>();
    out->composeAssoc(later, earlier);
    return out;
}

// (old, new) pairs of map (d, d) of assoc, a reversed entry as ~new.
std::vector<std::pair<int, int>> pairsOf(const qngeom::GeomAssoc& assoc, int d) {
    std::vector<std::pair<int, int>> pairs;
    assoc.getAssocMapRef(d).getVectorPair(pairs);
    return pairs;
}

// Indexing creates the entry with an empty set. A face entry without region numbers means that the
// whole face failed, and the retry in collapseFacNarrowRegions then drops the face instead of
// single regions.
void failWholeFaces(const std::vector<int>& faces, FailureMap& failed) {
    for (int f : faces) failed[f];
}

// The geometry as the shared pointer that owns it; one not owned by a shared pointer fails
// with the assertion key.
std::shared_ptr<Geom3Virtual> selfOf(Geom3Virtual& g) {
    std::shared_ptr<Geom3Virtual> self = g.weak_from_this().lock();
    if (!self) QN_THROW("Tavrel_assertion_failure", "The geometry is not held by a shared pointer.");
    return self;
}

// Null entries inside a list are passed over, since a list keeps its slots, and so its region
// indices, when some of them hold no region. The lists themselves must not be null.
int regionCount(const RegionLists& lists) {
    int n = 0;
    for (const auto& l : lists)
        for (const auto& r : l->regions())
            if (r) ++n;
    return n;
}

} // namespace

// Takes arc length positions on an edge of length total, which must be above zero, and returns
// those that stay distinct as fractions of the length. With total 4 and positions 1, 1 and 3, the
// second 1 is refused by the map and the result is 0.25 and 0.75. The map keeps the unscaled
// positions with their index in the result, here 0 and 1, so that regions can later find the split
// point that belongs to a position.
std::vector<double> Geom3Virtual::thinEdgePositions(const std::vector<double>& positions, double total, double relTol,
                                                    std::shared_ptr<CoordHashMap>& map) {
    map = std::make_shared<CoordHashMap>(1, total, static_cast<unsigned>(positions.size()), false, relTol, 0.2);
    std::vector<double> kept;
    for (double x : positions)
        if (map->insert(&x, static_cast<int>(kept.size()), true).second) kept.push_back(x / total);
    return kept;
}

// Does one attempt: split edges, cut faces, collapse the cut-out pieces, then collapse short edges
// left over. The returned association leads from the geometry at entry to the final one. A null
// result means that failed names the regions or faces to leave out. By then, as after an
// exception, the geometry and the region lists may already be changed, so the caller must keep
// copies of both. On success nextFaces receives the remaining pieces in the final numbering.
std::shared_ptr<qngeom::GeomAssoc> Geom3Virtual::cutOutAndCollapseNarrowFaceRegions(
    const std::vector<int>& nEnt, const qngeom::DomAdj& adj, RegionLists& regions, GeomRealCopyWrapper& wrapper,
    bool force, FailureMap& failed, std::vector<int>& nextFaces) {
    const int nFacBefore = nEnt.at(2);

    // Edge partition where region sides end inside edges.
    std::shared_ptr<qngeom::GeomAssoc> assoc = qngeom::GeomAssoc::createIdentity(nEnt, false);
    {
        const int nE = getNumEdg();
        std::vector<std::vector<double>> positions(at(nE));
        bool any = false;
        // The call stands to the left of the "or" on purpose: with any first, short-circuiting
        // would skip every list after the first one that adds positions.
        for (const auto& list : regions) any = list->getEdgePartitionParams(positions) || any;
        if (any) {
            // maps is indexed by edge number and stays null for edges that are not split, while
            // edges and params run in parallel, one entry for each edge to split.
            std::vector<std::shared_ptr<CoordHashMap>> maps(at(nE));
            std::vector<int> edges;
            std::vector<std::vector<double>> params;
            for (int e = 0; e < nE; ++e) {
                std::vector<double>& p = positions[at(e)];
                if (p.empty()) continue;
                const double total = getEdgePolygon(e, false)->getTotArcLen();
                // An edge without length has no position to split at.
                if (!(total > 0.0)) continue;
                // Sorting gives increasing fractions and makes the thinning keep the lowest
                // position of a close group.
                std::sort(p.begin(), p.end());
                params.push_back(thinEdgePositions(p, total, 10 * getResTol(), maps[at(e)]));
                edges.push_back(e);
            }
            if (!edges.empty()) {
                // Splitting renumbers edges, so the lists are moved on through the images of the
                // old edges. adj still describes the geometry before the split, and the edge
                // polygons are rebuilt first because the update receives the changed geometry.
                assoc = partitionEdgesFromParam(edges, params, false, wrapper);
                const std::shared_ptr<qngeom::DomAdj> after = getDomAdj();
                const std::vector<qngeom::EdgeChain> images = assoc->getEdgInToOutPartMerg(adj, *after);
                computeEdgePolygons();
                for (const auto& list : regions) list->updateAfterPartition(*this, images, maps);
            }
        }
    }

    // Cut tools between the vertex pairs of the regions' straight sides.
    std::vector<int> cutFaces;
    // tools[i] holds the cutting objects for cutFaces[i]; a face without vertex pairs appears in
    // neither. The vertex coordinates are read after the edge partition, so that vertices made by
    // the split are included.
    std::vector<std::vector<std::shared_ptr<Geom>>> tools;
    {
        Array<double, 2> coords;
        getVtxCoord(coords);
        for (const auto& list : regions) {
            const std::set<std::pair<int, int>> pairs = list->collectBoundarySet();
            if (pairs.empty()) continue;
            cutFaces.push_back(list->face());
            tools.push_back(createPartitioningObjectsFromVtxPairs(list->face(), coords, pairs));
        }
    }

    // For each face number before the cut, the faces it has become.
    std::vector<std::set<int>> pieces(at(nFacBefore));
    std::shared_ptr<qngeom::GeomAssoc> cutAssoc;
    if (!cutFaces.empty()) {
        qnbase::Prop in, out;
        in.setInt("toolsassoc", 0);
        in.setInt("checkignore", 1);
        if (hasCadRep()) in.setString("geomrep", "cadps");
        // The cut's old edges are those after the edge partition.
        const int nEdgBeforeCut = getNumEdg();
        std::shared_ptr<Geom> self = selfOf(*this);
        std::vector<int> partFailed;
        qnutil::RunInfo runInfo;
        std::shared_ptr<Geom> result;
        try {
            // Without force, a failure of the cut, whether thrown, listed in partFailed or shown
            // by a null result, is charged to all the cut faces as a whole, since it is not traced
            // to single regions here. With force, an exception goes on to the caller with added
            // context.
            result = Geom::partitionEntities(self, 2, cutFaces, tools, !force, partFailed, in, out, runInfo);
        } catch (qnbase::Exception& e) {
            if (force) {
                e.add(QN_SRC, __LINE__, "Failed_to_determine_narrow_face_region");
                throw;
            }
            failWholeFaces(cutFaces, failed);
            return {};
        }
        if (!partFailed.empty() || !result) {
            failWholeFaces(cutFaces, failed);
            return {};
        }
        const std::shared_ptr<Geom3Virtual> cut = std::dynamic_pointer_cast<Geom3Virtual>(result);
        if (!cut || !cut->getAssocHistory())
            QN_THROW("Tavrel_assertion_failure", "The face cut gave no virtual 3-D geometry with a history.");
        cut->useFullMeshGeometry(true);
        // The parent map is taken from the cut result itself, and the result is then copied into
        // this object. The caches still describe the geometry before the cut, so they are dropped
        // before anything reads adjacency or polygons again.
        cutAssoc = cut->getAssocHistory()->getParentMap(0);
        cut->duplicateTo(*this, true);
        resetAdjCache();
        resetEdgePolygons();
        dropRenderCache();
        dropFacTopo();
        useFullMeshGeometry(true);
        // The copy has brought in the real geometry of the cut result, so the wrapper must be
        // pointed at it before the face collapse uses the wrapper.
        wrapper.setCopy(realGeom_);
        assoc = composed(*cutAssoc, *assoc);

        const int nE = getNumEdg();
        std::vector<qngeom::EdgeChain> edgeLists(at(nEdgBeforeCut));
        // Marks the edges that descend from an old edge. Those left unmarked were created by the
        // cut, which is how the cut edges are told apart further down.
        std::vector<char> imaged(at(nE), 0);
        for (const auto& [o, n] : pairsOf(*cutAssoc, 1)) {
            // A reversed image is stored as its complement: -4 is ~3 and means edge 3 run
            // backwards. The complement, unlike a minus sign, can also mark edge 0, as -1.
            const int e = n < 0 ? ~n : n;
            if (o < 0 || at(o) >= edgeLists.size() || e >= nE) continue;
            edgeLists[at(o)].emplace_back(e, n < 0 ? qngeom::Reverse : qngeom::Forward);
            imaged[at(e)] = 1;
        }
        for (const auto& [o, n] : pairsOf(*cutAssoc, 2)) {
            if (n < 0) QN_THROW("Tavrel_assertion_failure", "A cut face became a reversed face.");
            if (o >= 0 && o < nFacBefore) pieces[at(o)].insert(n);
        }
        const std::shared_ptr<qngeom::DomAdj> after = getDomAdj();
        const qngeom::AdjList& facEdg = after->getAdjForDimPair(2, 1, qngeom::MergeVoids);
        computeEdgePolygons();
        for (const auto& list : regions) {
            // Collects, over all pieces of this face, the bordering edges that have no old edge as
            // parent.
            std::set<int> cutEdges;
            for (int piece : pieces.at(at(list->face())))
                for (const auto& [e, code] : facEdg.at(at(piece)))
                    if (e >= 0 && e < nE && !imaged[at(e)]) cutEdges.insert(e);
            list->updateAfterCut(*this, edgeLists, cutEdges, failed);
        }
        // Failures are looked at only after every list is updated, so that one attempt reports as
        // many of them as it can.
        if (!failed.empty()) return {};
    }
    // A face with no recorded piece stands for itself. When no cut was needed, this gives each
    // region's face exactly one piece, its own number.
    for (const auto& list : regions)
        if (pieces.at(at(list->face())).empty()) pieces[at(list->face())].insert(list->face());

    // Plans of the cut-out pieces.
    useFullMeshGeometry(false);
    const std::shared_ptr<qngeom::DomAdj> physAdj = getDomAdj();
    useFullMeshGeometry(true);
    const std::shared_ptr<qngeom::DomAdj> meshAdj = getDomAdj();
    std::vector<std::shared_ptr<qngeom::VirtCollapseFacTopo>> plans;
    // Leads from the face of a plan back to its original face and region index, so that a plan the
    // collapse could not carry out can be reported as a failed region.
    std::map<int, std::pair<int, int>> owner;
    // Starts as all pieces and loses those that get a collapse plan; what remains is searched
    // again in the next pass.
    std::vector<std::set<int>> kept = pieces;
    for (const auto& list : regions) {
        const int f = list->face();
        for (int j = 0; j < static_cast<int>(list->regions().size()); ++j) {
            if (!list->regions()[at(j)]) continue;
            bool ok = true;
            // There are three outcomes: ok turned false is a failure of region j, a null plan with
            // ok still true means nothing to collapse, and otherwise the plan names the face to
            // remove. A plan together with a failure breaks this contract and throws.
            std::shared_ptr<qngeom::VirtCollapseFacTopo> plan =
                list->collapseRegion(j, *this, *physAdj, *meshAdj, pieces, ok);
            if (!ok) {
                if (plan) QN_THROW("Tavrel_assertion_failure", "A region gave a plan together with a failure.");
                failed[f].insert(j);
                continue;
            }
            if (!plan) continue;
            owner[plan->face] = {f, j};
            kept[at(f)].erase(plan->face);
            plans.push_back(std::move(plan));
        }
    }
    if (!failed.empty()) return {};

    // The face collapse.
    std::shared_ptr<qngeom::GeomAssoc> collAssoc;
    bool collapsed = false;
    {
        std::set<int> vtxSet, edgSet;
        qnvec::TvBoolVector done;
        try {
            collapsed = collapseFacImpl(plans, false, wrapper, *physAdj, *meshAdj, vtxSet, edgSet, done, collAssoc);
        } catch (qnbase::Exception& e) {
            e.add(QN_SRC, __LINE__, "Failed_to_determine_narrow_face_region", "Face collapse failed.");
            throw;
        }
        if (done.size() != plans.size())
            QN_THROW("Tavrel_assertion_failure", "The face collapse answered no flag per plan.");
        // The flags run parallel to plans, so an unset flag k is traced through the face of plan k
        // to its region. One unset flag is enough to make the whole attempt fail, and the caller
        // retries without that region.
        for (std::size_t k = 0; k < plans.size(); ++k) {
            if (done(k)) continue;
            const auto it = owner.find(plans[k]->face);
            if (it == owner.end()) QN_THROW("Tavrel_assertion_failure", "A plan face has no region.");
            failed[it->second.first].insert(it->second.second);
        }
        if (!failed.empty()) return {};
    }
    if (collapsed && collAssoc) {
        assoc = composed(*collAssoc, *assoc);
        std::vector<qngeom::EdgeChain> images;
        try {
            images = collAssoc->getEdgInToOutPartMerg(*meshAdj, *getDomAdj());
        } catch (qnbase::Exception& e) {
            e.add(QN_SRC, __LINE__, "Failed_to_determine_narrow_face_region", "Face collapse failed.");
            throw;
        }
        computeEdgePolygons();
        // The position maps are empty here because this step merges or removes edges and splits
        // none at chosen positions.
        for (const auto& list : regions) list->updateAfterPartition(*this, images, {});
    }

    // Short edges the regions leave behind.
    std::shared_ptr<qngeom::GeomAssoc> edgAssoc;
    {
        std::vector<int> n;
        getNEntMesh(n);
        // One flag for each edge in the mesh numbering. The lists set 1 on edges they want
        // collapsed, and without such a flag the edge collapse is skipped.
        std::vector<int> flags(at(n.at(1)), 0);
        for (const auto& list : regions) list->markRegionEdges(flags);
        if (std::find(flags.begin(), flags.end(), 1) != flags.end()) {
            useFullMeshGeometry(false);
            const std::shared_ptr<qngeom::DomAdj> phys = getDomAdj();
            useFullMeshGeometry(true);
            const std::shared_ptr<qngeom::DomAdj> mesh = getDomAdj();
            std::vector<int> merged;
            // Starting from an identity history makes the parent map read below describe the edge
            // collapse alone; the earlier steps are already in assoc and must not be composed
            // twice.
            setIdentityAssocHistory(false);
            bool did = false;
            try {
                did = collapseEdg(-1, -1, flags, *phys, *mesh, merged);
            } catch (qnbase::Exception& e) {
                e.add(QN_SRC, __LINE__, "Failed_to_determine_narrow_face_region");
                throw;
            }
            if (did) {
                edgAssoc = getAssocHistory()->getParentMap(0);
                assoc = composed(*edgAssoc, *assoc);
            }
        }
    }

    // The kept pieces in the final numbering.
    std::map<int, std::vector<int>> collImages, edgImages;
    if (collapsed && collAssoc)
        for (const auto& [o, n] : pairsOf(*collAssoc, 2)) collImages[o].push_back(n);
    if (edgAssoc)
        for (const auto& [o, n] : pairsOf(*edgAssoc, 2)) edgImages[o].push_back(n);
    // A face without an entry has no image in that step, so the empty list drops it from the
    // result.
    const auto imagesOf = [](const std::map<int, std::vector<int>>& m, int f) {
        const auto it = m.find(f);
        return it == m.end() ? std::vector<int>{} : it->second;
    };
    for (const auto& list : regions)
        for (int piece : kept.at(at(list->face()))) {
            // A step that did not run passes the number through unchanged. If piece 7 became 5 in
            // the face collapse and 5 became 4 in the edge collapse, 4 goes to nextFaces.
            std::vector<int> step1 = collapsed && collAssoc ? imagesOf(collImages, piece) : std::vector<int>{piece};
            for (int a : step1) {
                if (a < 0) QN_THROW("Tavrel_assertion_failure", "A kept piece became a reversed face.");
                const std::vector<int> step2 = edgAssoc ? imagesOf(edgImages, a) : std::vector<int>{a};
                for (int b : step2) {
                    if (b < 0) QN_THROW("Tavrel_assertion_failure", "A kept piece became a reversed face.");
                    nextFaces.push_back(b);
                }
            }
        }
    return assoc;
}

// Works in passes: find narrow regions on the work faces, remove them, and search the remaining
// pieces again. Inside a pass, attempts repeat with fewer regions until one succeeds or none are
// left. found and collapsed are totals over the passes, width returns the value used, and
// processed receives faces in the caller's numbering.
void Geom3Virtual::collapseFacNarrowRegions(const std::vector<int>& faces,
                                            const std::shared_ptr<qndatacarrier::RenderDrawGeom3D>& render, bool force,
                                            const std::shared_ptr<GeomMesh>& meshRender, double& width, int& found,
                                            int& collapsed, std::vector<int>& processed) {
    // NaN turns every comparison false, infinity makes a whole face narrow; the detector compares
    // squared distances, so a width whose square is no finite number is refused with them.
    if (!std::isfinite(width) || !std::isfinite(width * width))
        QN_THROW("Invalid_property_value", "Property_name", "collfacnarrowtol");
    if (!render) QN_THROW("Internal_geometry_error", "RenderDrawGeom3D object expected");
    const std::shared_ptr<qngeom::DomAdj> meshAdj = getDomAdj();
    useFullMeshGeometry(false);
    const std::shared_ptr<qngeom::DomAdj> physAdj = getDomAdj();
    useFullMeshGeometry(true);
    found = 0;
    collapsed = 0;

    std::vector<int> work;
    for (int f : faces) {
        // A face next to mesh control entities is left out quietly without force, and stops the
        // call with force, before the geometry is changed.
        if (!virtTopo_->isAdjToMeshControlEnt(2, f, *physAdj, *meshAdj)) {
            work.push_back(f);
            continue;
        }
        if (force)
            QN_THROW("Failed_to_determine_narrow_face_region", "Face", f + 1,
                     "Adjacent to mesh control entities. Move the operation above the operations defining mesh "
                     "control entities.");
    }
    if (work.empty()) return;
    // Exactly -1 asks for the default of a thousandth of the bounding box scale: a scale of 200
    // gives 0.2, which is handed back to the caller. Other negative widths stay as they are and
    // find no regions.
    if (width == -1.0) width = 0.001 * getGScale(GeomMesh::BOX0);
    // The steps of the same call before this one (composite domains, face collapse) left their
    // history: the step's association is composed after it, so that the history still reaches
    // back to the geometry the call began with. The passes replace the history as they go.
    const std::shared_ptr<AssocHistory> before = getAssocHistory();

    // duplicateTo leaves the caches, which describe the failed pass.
    const auto restore = [this](const Geom3Virtual& backup) {
        backup.duplicateTo(*this, true);
        resetAdjCache();
        resetEdgePolygons();
        dropRenderCache();
        dropFacTopo();
    };
    // Neither loop may run on when passes keep making pieces or failures that remove nothing.
    constexpr int maxRounds = 16;
    std::shared_ptr<qngeom::GeomAssoc> stepAssoc;
    for (int iteration = 0; iteration < maxRounds && !work.empty(); ++iteration) {
        // The caller's render data fit only the first pass. After a pass has changed the geometry,
        // numbers and points no longer match, so new data are generated from the current state.
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> rd = render;
        if (iteration > 0) {
            if (renderCache_) QN_THROW("Tavrel_assertion_failure", "A render cache is present in a later iteration.");
            if (!meshRender) QN_THROW("Internal_geometry_error", "No object to render the geometry with.");
            rd = std::dynamic_pointer_cast<qndatacarrier::RenderDrawGeom3D>(
                meshRender->generateRenderDraw(selfOf(*this), 0));
            if (!rd) QN_THROW("Internal_geometry_error", "RenderDrawGeom3D object expected");
        }
        const std::vector<qnvec::DVec3> points = rd->getAllVertices();
        RegionLists regions = determineNarrowFaceRegions(work, *rd, points, width);
        work.clear();
        // Without force, the lists for which this test holds are taken out before counting, so
        // they appear neither in found nor in collapsed.
        if (!force)
            regions.erase(std::remove_if(regions.begin(), regions.end(),
                                         [&](const auto& l) { return l->hasNarrowRegion(*this, width); }),
                          regions.end());
        // Counts regions when they are detected, including those given up later. If 5 are found
        // and 2 of them fail, the retry removes 3, so found grows by 5 and collapsed by 3.
        found += regionCount(regions);
        if (regions.empty()) break;

        // Taken once for each pass and still right for every attempt, because a failed attempt is
        // rolled back to this same state before the next one.
        std::vector<int> nEnt;
        getNEnt(nEnt);
        const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
        std::shared_ptr<qngeom::GeomAssoc> passAssoc;
        std::vector<int> next;
        int passRegions = 0;
        for (int attempt = 0; attempt < maxRounds && !regions.empty(); ++attempt) {
            auto backup = std::make_shared<Geom3Virtual>();
            duplicateTo(*backup, true);
            RegionLists snapshots;
            // The attempt updates the lists in place to new edge and face numbers. The snapshots
            // keep the numbering before the attempt, which fits the restored geometry and the
            // region indices reported in failed.
            for (const auto& l : regions) {
                l->resetUpdateCopy();
                snapshots.push_back(std::dynamic_pointer_cast<qngeom::NarrowFaceRegions>(l->getUpdateCopy()));
                if (!snapshots.back()) QN_THROW("Tavrel_assertion_failure", "A region list copy of another kind.");
            }
            passRegions = regionCount(snapshots);
            // Holds the real geometry for the whole attempt, since the face cut can replace
            // realGeom_ while the wrapper was made from the old object.
            const std::shared_ptr<GeomReal> source = realGeom_;
            GeomRealCopyWrapper wrapper(*source);
            FailureMap failed;
            next.clear();
            std::exception_ptr failure;
            try {
                passAssoc = cutOutAndCollapseNarrowFaceRegions(nEnt, *adj, regions, wrapper, force, failed, next);
            } catch (...) {
                // The exception is held back until the geometry is restored, so the caller gets it
                // with the state from before this attempt.
                failure = std::current_exception();
            }
            if (failure) {
                restore(*backup);
                std::rethrow_exception(failure);
            }
            if (failed.empty()) {
                // Only in the first pass do the face numbers belong to the geometry the caller
                // knows; later passes work on pieces with new numbers.
                if (iteration == 0)
                    for (const auto& s : snapshots)
                        if (regionCount({s}) > 0) processed.push_back(s->face());
                break;
            }
            passAssoc.reset();
            // The retry keeps the regions that did not fail.
            RegionLists retry;
            bool removedAny = false;
            for (const auto& s : snapshots) {
                const auto it = failed.find(s->face());
                if (it == failed.end()) {
                    retry.push_back(s);
                    continue;
                }
                bool dropFace = it->second.size() == 0;
                if (!dropFace) {
                    // Indices in the set refer to the uncompacted list, so compaction waits until
                    // all of them are removed. Indices out of range and slots already empty are
                    // passed over and do not count as progress.
                    for (int j : it->second)
                        if (j >= 0 && at(j) < s->regions().size() && s->regions()[at(j)]) {
                            s->removeRegion(j);
                            removedAny = true;
                        }
                    s->compactRegions();
                    dropFace = regionCount({s}) == 0;
                }
                if (!dropFace) {
                    retry.push_back(s);
                    continue;
                }
                removedAny = true;
                // With force, a face of the caller that loses its last region is an error. The
                // geometry is put back first, as this throw lies outside the catch above.
                if (iteration == 0 && force) {
                    restore(*backup);
                    QN_THROW("Failed_to_determine_narrow_face_region", "Face", s->face() + 1);
                }
            }
            restore(*backup);
            // A failure that names none of the regions counts for all of them.
            regions = removedAny ? std::move(retry) : RegionLists{};
        }
        // Null means that no attempt of this pass succeeded. The geometry is then back as it was
        // before the pass, and the results of earlier passes stay valid.
        if (!passAssoc) break;
        collapsed += passRegions;
        stepAssoc = stepAssoc ? composed(*passAssoc, *stepAssoc) : passAssoc;
        work = std::move(next);
    }
    // Without a successful pass there is nothing to record, so canonizing, history and type update
    // are skipped.
    if (!stepAssoc) return;

    // Only the virtual entities are put in order: canonizing the real geometry a face cut made
    // can reverse one of its entities, which canonizeVirtual refuses.
    const std::shared_ptr<qngeom::GeomAssoc> canon = canonizeVirtual(false);
    // The chain is put together from its end: the canonical ordering follows the passes, and the
    // history from before this step is then set in front of both.
    auto history = std::make_shared<AssocHistory>(composed(*canon, *stepAssoc));
    if (before) history->preCompose(*before);
    setAssocHistory(history);
    setType(-1);
    updateType();
}
