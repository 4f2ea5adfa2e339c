// The requests of the remove-details operations and the edge and vertex steps.
#include "removedetailsoperation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "automaticvirtualprocess.h"
#include "dom3adj.h"
#include "domadj.h"
#include "edgepolygon.h"
#include "errorlog.h"
#include "exception.h"
#include "geom3.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "prop.h"
#include "renderdrawgeom.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "virtualtopo.h"

#undef QN_SRC
// Turns lists of vertices, edges, faces or regions into virtualize requests, and finds the
// candidates for the edge and vertex steps. A request helper runs the operation, updates the
// counters, writes a record with one-based numbers, and on success carries the process's sets over
// to the new numbering, so indices found before a request are stale after it. The steps share the
// search for short edges and the chains that getShortEdgeChains builds through smooth, ignorable
// vertices. Short edges at corners are collapsed, smooth runs lose vertices, and edges beside a
// short edge are ignored so that it can join its continuation.
#define QN_SRC (std::string("removedetailsoperation"))

namespace qngeom {

namespace {

using Polygons = RemoveDetailsOperation::Polygons;
using PropertyList = AutomaticVirtualProcess::PropertyList;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The trace-log module of detail removal; registered on first use.
const qnutil::ModuleErrorLogger& removeDetailsLogger() {
    static const qnutil::ModuleErrorLogger logger(qnutil::ErrorLog::getInstance().registerModule("removedetails", nullptr),
                                                  0);
    return logger;
}

qnbase::VecInt toVecInt(const std::vector<int>& v) { return qnbase::VecInt(v.begin(), v.end()); }

std::vector<int> toVector(const qnbase::VecInt& v) { return std::vector<int>(v.begin(), v.end()); }

// The int vector of key in a virtualize result, empty when the result has none.
std::vector<int> resultList(const qnbase::Prop& result, const char* key) {
    return result.got(key) ? toVector(result.getVectorInt(key)) : std::vector<int>();
}

// Whether the edge's polygon was made without failure.
bool polygonValid(const Polygons& polygons, int e) {
    return at(e) < polygons.size() && polygons[at(e)] && polygons[at(e)]->isValid();
}

// The edge's length: its polygon's total arc length; a recorded failure is rethrown.
double edgeLength(const Polygons& polygons, int e) {
    TAVREL_ASSERT(at(e) < polygons.size() && polygons[at(e)]);
    return polygons[at(e)]->getTotArcLen();
}

// Whether the edge has two distinct end vertices; a closed edge (one vertex or none) has not.
bool hasTwoEnds(const AdjList& edgVtx, int e) {
    if (at(e) >= edgVtx.size()) return false;
    const AdjSet& ends = edgVtx[at(e)];
    return ends.size() == 2 && ends[0].first != ends[1].first;
}

// Whether the vertex may be ignored. The topology is asked only where every edge at the vertex
// has two distinct end vertices: a closed edge never joins a composite edge.
bool ignorable(const VirtualTopo& topo, int v, const DomAdj& adjFull, const DomAdj& adj) {
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, DropVoids);
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, DropVoids);
    // A vertex past the end of the table is refused. One without any edge passes the loop and is
    // left to the topology to judge.
    if (at(v) >= vtxEdg.size()) return false;
    for (const AdjItem& item : vtxEdg[at(v)])
        if (!hasTwoEnds(edgVtx, item.first)) return false;
    return topo.canIgnoreVtx(v, false, adjFull, adj);
}

// The tangent value at a vertex whose edge list holds two edge ends (values 1 or -1); none
// for any other list.
std::optional<double> tangentAt(const AdjSet& vertexEdges, const Polygons& polygons) {
    if (vertexEdges.size() != 2) return std::nullopt;
    // Other side values and failed polygons give no result instead of an error. Callers take the
    // missing value as no smooth passage, so they neither ignore the vertex nor treat the edges as
    // continuous.
    for (const AdjItem& item : vertexEdges)
        if ((item.second != 1 && item.second != -1) || !polygonValid(polygons, item.first)) return std::nullopt;
    return Geom3::getEdgTangentDeviationAtVtx(vertexEdges, polygons);
}

// The candidates of the short-edge steps: selected edges with a polygon made without failure
// whose length is below size (inclusive: at most size) and with two distinct end vertices. The
// polygons are read in place, so that a search that finds nothing copies none.
std::set<int> shortEdgeCandidates(const AutomaticVirtualProcess& process, const Geom3Virtual& geom,
                                  const AdjList& edgVtx, double size, bool inclusive) {
    std::set<int> edges;
    const int n = static_cast<int>(edgVtx.size());
    for (int e = 0; e < n; ++e) {
        if (!process.selected(1, e)) continue;
        const std::shared_ptr<EdgePolygon>& polygon = geom.getEdgePolygon(e, false);
        // A failed polygon would throw from getTotArcLen, so its edge is dropped here instead of
        // stopping the step.
        if (!polygon || !polygon->isValid()) continue;
        const double len = polygon->getTotArcLen();
        // Edges exactly as long as size differ by step: the vertex step includes them, the
        // collapse step leaves them out.
        if ((inclusive ? len <= size : len < size) && hasTwoEnds(edgVtx, e)) edges.insert(e);
    }
    return edges;
}

// The detail size and the short-edge angle tolerance of the iteration running.
double detailSize(const AutomaticVirtualProcess& process) {
    return process.getMaxAbsSize() * process.getDetailScale();
}

double shortEdgeAngle(const AutomaticVirtualProcess& process) {
    // The larger tolerance wins. Neither is multiplied by the detail scale here, unlike in the
    // steps for adjacent edges and continuous vertices.
    return std::max(process.getContAngleTol(), process.getContAngleTolShortEdg());
}

// Whether the face lists the edge as lying inside it (side value 2).
bool insideFace(const AdjSet& edgeFaces) {
    for (const AdjItem& item : edgeFaces)
        if (item.second == 2) return true;
    return false;
}

// The entity counts of a geometry, taken before a request.
struct Counts {
    int vertices, edges, faces, domains;
    static Counts of(const Geom3Virtual& g) { return {g.getNumVtx(), g.getNumEdg(), g.getNumFac(), g.getNumDom()}; }
};

// Carries the process's sets and selection over the association of the operation just run.
void updateAfter(AutomaticVirtualProcess& process, const Geom3Virtual& geom) {
    const std::shared_ptr<AssocHistory> history = geom.getAssocHistory();
    // The history read here is that of the operation just run, so this belongs after a request
    // that succeeded and before the next one.
    TAVREL_ASSERT(history != nullptr && history->getParentMap(0) != nullptr);
    process.updateEntities(*history->getParentMap(0));
}

// Restores the physics view when the full mesh view was switched on for a query.
class FullMeshView {
public:
    explicit FullMeshView(Geom3Virtual& g) : geom_(g) { geom_.useFullMeshGeometry(true); }
    // The destructor runs on an exception too, which keeps a failed query from leaving the full
    // view switched on.
    ~FullMeshView() { geom_.useFullMeshGeometry(false); }
    FullMeshView(const FullMeshView&) = delete;
    FullMeshView& operator=(const FullMeshView&) = delete;

private:
    Geom3Virtual& geom_;
};

// One segment of a chain of short edges: the chain positions it spans and its length, in a
// circular doubly linked list by index.
struct Segment {
    // Positions refer to the ordered chain. In a closed chain a merged segment may wrap, so last
    // can be smaller than first.
    int first;
    int last;
    double length;
    // Indices into the segment vector, not pointers; an absorbed segment stays in the vector but
    // no longer appears in the links.
    int prev;
    int next;
};

} // namespace

// --- Requests ---

bool RemoveDetailsOperation::tryVirtualize(Geom3Virtual& geom, qnbase::Prop& request, qnbase::Prop& result) {
    // The return value is true for failure. A qnbase exception becomes a warning and a flag for
    // the record; others pass through to the caller.
    try {
        geom.virtualize(request, result);
        return false;
    } catch (const qnbase::Exception& e) {
        qnutil::ErrorLog& log = qnutil::ErrorLog::getInstance();
        if (log.isLogged(qnutil::ErrorLog::warning, removeDetailsLogger()))
            log.log(qnutil::ErrorLog::warning, removeDetailsLogger(), "removedetailsoperation", __LINE__,
                    "A remove-details step failed, reported as hasError: %s", e.toString().c_str());
        return true;
    }
}

void RemoveDetailsOperation::writeOperationRecord(qnbase::Prop& out, const std::string& name,
                                                  const SelectionList& selections, const PropertyList& properties,
                                                  bool hasError) {
    qnbase::VecStr names, values, selectionNames;
    qnbase::Vec2Int entities;
    for (const auto& [option, text] : properties) {
        names.push_back(option);
        values.push_back(text);
    }
    for (const auto& [selection, list] : selections) {
        selectionNames.push_back(selection);
        qnbase::VecInt oneBased;
        oneBased.reserve(list.size());
        // The code counts from 0 and the record from 1: the list 0 4 is written as 1 5.
        for (int e : list) oneBased.push_back(e + 1);
        entities.push_back(std::move(oneBased));
    }
    out.setInt("VirtOpContinue", 1);
    out.setString("VirtOpName", name);
    out.setInt("hasError", hasError ? 1 : 0);
    out.setVectorString("VirtOpProperties", names);
    out.setVectorString("VirtOpValues", values);
    out.setVectorString("VirtOpSelections", selectionNames);
    out.setVector2Int("VirtOpSelectionEntities", entities);
}

RenderingMesh* RemoveDetailsOperation::getRendering(AutomaticVirtualProcess& process) const {
    // A step that asks for the rendering must declare a render level other than RenderNone. The
    // pointer stays owned by the process.
    TAVREL_ASSERT(getRenderLevel() != RenderingMesh::RenderNone);
    return process.rendering_.get();
}

void RemoveDetailsOperation::requestIgnoreVertices(const std::vector<int>& vertices, AutomaticVirtualProcess& process,
                                                   Geom3Virtual& geom, qnbase::Prop& out) {
    qnbase::Prop request, result;
    request.setVectorInt("ignovtx", toVecInt(vertices));
    request.setInt("keepformesh", 0);
    const Counts before = Counts::of(geom);
    const bool failed = tryVirtualize(geom, request, result);
    // The count comes from the geometry and not from the list, so it shows what the operation
    // really removed.
    if (!failed) process.nIgnoredVertices_ += before.vertices - geom.getNumVtx();
    // Written on failure too, with the requested list, so that hasError has an operation to refer
    // to. The update follows only on success, because after a failure there is no new numbering to
    // carry over.
    writeOperationRecord(out, "IgnoreVertices", {{"input", vertices}}, {}, failed);
    if (!failed) updateAfter(process, geom);
}

void RemoveDetailsOperation::requestIgnoreEdges(const std::vector<int>& edges, AutomaticVirtualProcess& process,
                                                Geom3Virtual& geom, qnbase::Prop& out) {
    qnbase::Prop request, result;
    request.setVectorInt("ignoedg", toVecInt(edges));
    request.setInt("ignoadj", 0);
    request.setInt("keepformesh", 0);
    const Counts before = Counts::of(geom);
    const bool failed = tryVirtualize(geom, request, result);
    if (!failed) {
        const int removed = before.edges - geom.getNumEdg();
        // With ignoadj at 0, one edge must go for each list entry. A list with a duplicate, or an
        // edge that stays, ends here. The throw comes after the geometry has changed and before
        // anything is counted or recorded.
        if (removed != static_cast<int>(edges.size()))
            QN_THROW("Internal_error_remove_details", "Ignoring edges removed another number of edges than requested.");
        process.nIgnoredEdges_ += removed;
    }
    PropertyList props;
    AutomaticVirtualProcess::set(props, "ignorevtx", false);
    writeOperationRecord(out, "IgnoreEdges", {{"input", edges}}, props, failed);
    if (!failed) updateAfter(process, geom);
}

void RemoveDetailsOperation::requestIgnoreFaces(const std::vector<int>& faces, AutomaticVirtualProcess& process,
                                                Geom3Virtual& geom, qnbase::Prop& out) {
    qnbase::Prop request, result;
    request.setVectorInt("ignofac", toVecInt(faces));
    request.setInt("ignoadj", 0);
    request.setInt("keepformesh", 0);
    const Counts before = Counts::of(geom);
    // Unlike the other requests, this one does not turn a failure into hasError: context is added
    // to the caught object and the same exception travels on.
    try {
        geom.virtualize(request, result);
    } catch (qnbase::Exception& e) {
        // Ignoring faces must not fail: the cause stays below the assertion.
        e.add(QN_SRC, __LINE__, "Tavrel_assertion_failure", "Ignoring the faces of a thin domain failed.");
        throw;
    }
    const int removed = before.faces - geom.getNumFac();
    if (removed != static_cast<int>(faces.size()))
        QN_THROW("Internal_error_remove_details", "Ignoring faces removed another number of faces than requested.");
    const int domains = geom.getNumDom();
    TAVREL_ASSERT(domains <= before.domains);
    // When domains vanish, the faces are not counted on their own. Going from 5 domains to 4 adds
    // 1 to the collapsed domains and leaves the ignored faces unchanged.
    if (domains == before.domains)
        process.nIgnoredFaces_ += removed;
    else
        process.nCollapsedDomains_ += before.domains - domains;
    PropertyList props;
    AutomaticVirtualProcess::set(props, "ignoreadj", false);
    writeOperationRecord(out, "IgnoreFaces", {{"input", faces}}, props, false);
    updateAfter(process, geom);
    TAVREL_ASSERT(process.getIgnoFacThinDom().empty());
}

bool RemoveDetailsOperation::requestCollapseEdges(const std::vector<int>& edges, AutomaticVirtualProcess& process,
                                                  Geom3Virtual& geom, qnbase::Prop& out) {
    // An empty list is the one case that returns false; a failed collapse still returns true, with
    // hasError in the record.
    if (edges.empty()) return false;
    qnbase::Prop request, result;
    request.setVectorInt("colledg", toVecInt(edges));
    request.setInt("keepformesh", 0);
    const Counts before = Counts::of(geom);
    const bool failed = tryVirtualize(geom, request, result);
    if (!failed) {
        const int domains = geom.getNumDom();
        TAVREL_ASSERT(domains <= before.domains);
        process.nCollapsedEdges_ += before.edges - geom.getNumEdg();
        process.nCollapsedDomains_ += before.domains - domains;
    }
    PropertyList props;
    AutomaticVirtualProcess::set(props, "ignoremerged", false);
    writeOperationRecord(out, "CollapseEdges", {{"input", edges}}, props, failed);
    if (!failed) updateAfter(process, geom);
    return true;
}

bool RemoveDetailsOperation::requestCollapseFaces(const std::vector<int>& faces, double size,
                                                  AutomaticVirtualProcess& process, Geom3Virtual& geom,
                                                  qnbase::Prop& out) {
    qnbase::Prop request, result;
    request.setVectorInt("collfac", toVecInt(faces));
    // The same doubled size goes into the record as maxfaceperimeter, so a change here must be
    // made there as well.
    request.setDouble("collfactovtxtol", 2.0 * size);
    request.setInt("keepformesh", 0);
    request.setInt("forcecollapse", 0);
    const Counts before = Counts::of(geom);
    const bool failed = tryVirtualize(geom, request, result);
    // On success the record names the faces that really collapsed, which can be fewer than
    // requested; on failure it names the request. If nothing collapsed, there is no record and no
    // update.
    const std::vector<int> recorded = failed ? faces : resultList(result, "collapsedfac");
    if (recorded.empty()) return false;
    if (!failed) {
        const int domains = geom.getNumDom();
        TAVREL_ASSERT(domains <= before.domains);
        process.nCollapsedFaces_ += static_cast<int>(recorded.size());
        process.nCollapsedDomains_ += before.domains - domains;
    }
    PropertyList props;
    AutomaticVirtualProcess::set(props, "ignoremerged", false);
    AutomaticVirtualProcess::set(props, "maxfaceperimeter", 2.0 * size);
    writeOperationRecord(out, "CollapseFaces", {{"input", recorded}}, props, failed);
    if (!failed) updateAfter(process, geom);
    return true;
}

bool RemoveDetailsOperation::requestCollapseFaceRegions(const std::vector<int>& faces, double width,
                                                        AutomaticVirtualProcess& process, Geom3Virtual& geom,
                                                        qnbase::Prop& out) {
    const RenderingMesh* rendering = process.rendering_.get();
    TAVREL_ASSERT(rendering != nullptr);
    qnbase::Prop request, result;
    request.init("render", std::shared_ptr<qndatacarrier::RenderDrawGeom>(rendering->getRenderDrawGeom()));
    request.init("meshrender", std::shared_ptr<GeomMesh>(process.getMeshForRender()));
    request.setVectorInt("collfacregions", toVecInt(faces));
    request.setDouble("collfacnarrowtol", width);
    request.setInt("keepformesh", 0);
    request.setInt("forcecollapse", 0);
    const Counts before = Counts::of(geom);
    const bool failed = tryVirtualize(geom, request, result);
    const std::vector<int> recorded = failed ? faces : resultList(result, "facprocessed");
    // Placed before the early return, because narrow regions can be found without a face being
    // processed.
    if (!failed && result.got("narrowfound") && result.getInt("narrowfound") > 0) process.detailFound();
    if (recorded.empty()) return false;
    if (!failed) {
        const int domains = geom.getNumDom();
        TAVREL_ASSERT(domains <= before.domains);
        if (result.got("narrowcoll")) process.nCollapsedFaceRegions_ += result.getInt("narrowcoll");
        process.nCollapsedDomains_ += before.domains - domains;
    }
    PropertyList props;
    AutomaticVirtualProcess::set(props, "maxwidth", width);
    writeOperationRecord(out, "CollapseFaceRegions", {{"input", recorded}}, props, failed);
    if (!failed) updateAfter(process, geom);
    return true;
}

// --- Short-edge chains ---

void RemoveDetailsOperation::getShortEdgeChains(const std::set<int>& shortEdges, const Polygons& polygons,
                                                double angleTol, const DomAdj& adj, const DomAdj& adjFull,
                                                const VirtualTopo& topo, std::vector<int>& vertexFlags,
                                                std::map<int, double>& tangents,
                                                std::vector<std::vector<int>>& chains) const {
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, DropVoids);
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, DropVoids);
    // Flags start at 0 and are set for the ends of short edges. At the end, a flag of 1 means that
    // the vertex may be ignored and its two edges run on smoothly.
    vertexFlags.assign(at(adj.getNumEnt(0)), 0);
    tangents.clear();
    chains.clear();
    for (int e : shortEdges) {
        TAVREL_ASSERT(hasTwoEnds(edgVtx, e));
        for (const AdjItem& end : edgVtx[at(e)]) vertexFlags[at(end.first)] = 1;
    }
    // The tangent value is compared with a cosine: for a tolerance of 0.1 the limit is about
    // 0.995, and a straight passage reaches 1.
    const double c = std::cos(angleTol);
    for (std::size_t v = 0; v < vertexFlags.size(); ++v) {
        if (vertexFlags[v] == 0) continue;
        const int vtx = static_cast<int>(v);
        std::optional<double> d;
        if (ignorable(topo, vtx, adjFull, adj)) d = tangentAt(vtxEdg[v], polygons);
        // Stored before the angle test, so tangents also holds vertices whose flag is cleared on
        // the next line.
        if (d) tangents[vtx] = *d;
        if (!d || *d < c) vertexFlags[v] = 0;
    }
    std::map<int, int> component;
    // Edges are joined only across flagged vertices, so a chain ends at corners, branches and
    // protected vertices. A short edge without such a neighbour forms a chain of its own.
    const int n = adj.getAdjConComp(1, shortEdges, component, std::vector<std::vector<int>>{vertexFlags});
    chains.resize(at(n));
    for (const auto& [e, k] : component) chains[at(k - 1)].push_back(e);
}

// --- Collapsing short edges ---

void RemoveDetailsCollapseShortEdg::findShortEdges(double size, double angleTol, Geom3Virtual& geom,
                                                   AutomaticVirtualProcess& process, std::vector<int>& edges) const {
    // Starts with the selected edges shorter than size and clears flags in turn: edges the
    // topology protects, edges that run on smoothly, loops that must not close up, and the short
    // ends of narrow faces. What keeps its flag is returned in ascending order.
    edges.clear();
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const DomAdj& adj = *adjPtr;
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, DropVoids);
    const int nEdg = static_cast<int>(edgVtx.size());
    const std::set<int> candidates = shortEdgeCandidates(process, geom, edgVtx, size, false);
    if (candidates.empty()) return;
    std::vector<int> flags(at(nEdg), 0);
    for (int e : candidates) {
        flags[at(e)] = 1;
        process.detailFound();
    }
    Polygons polygons;
    geom.getEdgePolygons(polygons);
    const std::shared_ptr<DomAdj> adjFullPtr = geom.getDomAdjMeshGeom();
    const DomAdj& adjFull = *adjFullPtr;
    const VirtualTopo& topo = geom.virtualTopoConstRef();
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, DropVoids);
    const AdjList& facEdg = adj.getAdjForDimPair(2, 1, DropVoids);

    // Corners: an edge that continues smoothly through an ignorable end is left to the vertex
    // step.
    const double c = std::cos(angleTol);
    for (int e = 0; e < nEdg; ++e) {
        if (flags[at(e)] == 0) continue;
        // The check receives the flags as they stand, with edges already cleared by this loop, so
        // the edge order can influence the result.
        if (!topo.checkCollapseEdgAllowed(e, flags, adj, adjFull, false)) {
            flags[at(e)] = 0;
            continue;
        }
        TAVREL_ASSERT(hasTwoEnds(edgVtx, e));
        for (const AdjItem& end : edgVtx[at(e)]) {
            if (!ignorable(topo, end.first, adjFull, adj)) continue;
            const std::optional<double> t = tangentAt(vtxEdg[at(end.first)], polygons);
            if (t && *t >= c) {
                flags[at(e)] = 0;
                break;
            }
        }
    }

    // Faces: at most one all-short loop of a face collapses, none of a face with isolated
    // entities, and the short ends of a narrow face stay for the face collapse.
    RenderingMesh* rendering = nullptr;
    bool renderingTaken = false;
    for (std::size_t f = 0; f < facEdg.size(); ++f) {
        const AdjSet& faceEdges = facEdg[f];
        if (faceEdges.size() == 0) continue;
        const int face = static_cast<int>(f);
        std::set<int> edgeSet;
        for (const AdjItem& item : faceEdges) edgeSet.insert(item.first);
        int k = 0;
        for (int e : edgeSet) k += flags[at(e)];
        const bool iv = adj.checkIsolVtxInEnt2(face);
        // Faces without a short edge need no test. A face whose edges are all short is passed over
        // too, so that it can shrink as a whole, unless an isolated vertex lies in it.
        if (k == 0 || (k >= static_cast<int>(edgeSet.size()) && !iv)) continue;
        const bool ie = adj.checkIsolEdgInEnt2(face);
        std::map<int, int> loopOf;
        const int nLoops = adj.getMfdConComp(1, edgeSet, loopOf);
        std::vector<std::vector<int>> loops(at(nLoops));
        for (const auto& [e, j] : loopOf) loops[at(j - 1)].push_back(e);
        std::vector<bool> marked(at(nLoops), false);
        // The shortest loop is sought among all loops, also those with long edges. Of two
        // all-short loops with lengths 0.3 and 0.5 the second is cleared; if a loop with a long
        // edge is the shortest, every marked loop is cleared.
        int shortest = -1;
        double shortestLength = std::numeric_limits<double>::infinity();
        for (int j = 0; j < nLoops; ++j) {
            bool allShort = true;
            double length = 0.0;
            for (int e : loops[at(j)]) {
                allShort = allShort && flags[at(e)] == 1;
                length += edgeLength(polygons, e);
            }
            if (length < shortestLength) {
                shortestLength = length;
                shortest = j;
            }
            if (!allShort) continue;
            if (!iv && !ie)
                marked[at(j)] = true;
            else
                for (int e : loops[at(j)]) flags[at(e)] = 0;
        }
        for (int j = 0; j < nLoops; ++j)
            if (marked[at(j)] && j != shortest)
                for (int e : loops[at(j)]) flags[at(e)] = 0;
        if (nLoops != 1) continue;
        if (!renderingTaken) {
            rendering = getRendering(process);
            renderingTaken = true;
        }
        TAVREL_ASSERT(rendering != nullptr);
        bool valid = false;
        const double area = rendering->getFacMeasure(face, valid);
        if (!valid || rectangleWidth(area, rendering->getFacBndMeasure(face)) > 2.0 * size) continue;
        std::map<int, int> chainOf;
        const int nChains = geom.getContinuousTangentEdgeCC(face, edgeSet, polygons, chainOf, 0.985);
        if (nChains != 3 && nChains != 4) continue;
        std::vector<bool> allFlagged(at(nChains), true);
        // A piece is spared only if all its edges are flagged, since it then makes up a whole side
        // of the narrow face. A piece with one unflagged edge leaves the flags of its other edges
        // as they are.
        for (const auto& [e, j] : chainOf)
            if (flags[at(e)] == 0) allFlagged[at(j)] = false;
        for (const auto& [e, j] : chainOf)
            if (allFlagged[at(j)]) flags[at(e)] = 0;
    }

    // Chains of short edges that together reach the size are not details.
    std::set<int> flagged;
    for (int e = 0; e < nEdg; ++e)
        if (flags[at(e)] == 1) flagged.insert(e);
    std::vector<int> vertexFlags;
    std::map<int, double> tangents;
    std::vector<std::vector<int>> chains;
    getShortEdgeChains(flagged, polygons, angleTol, adj, adjFull, topo, vertexFlags, tangents, chains);
    for (const std::vector<int>& chain : chains) {
        double total = 0.0;
        for (int e : chain) total += edgeLength(polygons, e);
        if (total >= size)
            for (int e : chain) flags[at(e)] = 0;
    }

    for (int e = 0; e < nEdg; ++e)
        if (flags[at(e)] == 1) edges.push_back(e);
}

bool RemoveDetailsCollapseShortEdg::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    std::vector<int> edges;
    findShortEdges(detailSize(process), shortEdgeAngle(process), geom, process, edges);
    if (edges.empty()) return false;
    requestCollapseEdges(edges, process, geom, out);
    return true;
}

// --- Ignoring vertices along chains of short edges ---

bool RemoveDetailsIgnoreVtxShortEdg::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    // Chains that reach the size are cut into segments of at least that size where merging allows
    // it, and the vertices between segments stay. Other chains give up all their flagged vertices,
    // or all but one. In flags, 1 means ignore, and the code below clears the vertices to be kept.
    const double size = detailSize(process);
    const double angle = shortEdgeAngle(process);
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const DomAdj& adj = *adjPtr;
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, DropVoids);
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, DropVoids);

    const std::set<int> shortEdges = shortEdgeCandidates(process, geom, edgVtx, size, true);
    if (shortEdges.empty()) return false;
    process.detailFound();
    Polygons polygons;
    geom.getEdgePolygons(polygons);
    const std::shared_ptr<DomAdj> adjFullPtr = geom.getDomAdjMeshGeom();
    std::vector<int> flags;
    std::map<int, double> tangents;
    std::vector<std::vector<int>> chains;
    getShortEdgeChains(shortEdges, polygons, angle, adj, *adjFullPtr, geom.virtualTopoConstRef(), flags, tangents,
                       chains);

    // Calls the geometry directly, without the checks in tangentAt, so it belongs only at vertices
    // with two edges; prevOpen and nextOpen see to that.
    const auto tangentOf = [&](int v) { return Geom3::getEdgTangentDeviationAtVtx(vtxEdg[at(v)], polygons); };
    for (const std::vector<int>& chain : chains) {
        double total = 0.0;
        for (int e : chain) total += edgeLength(polygons, e);
        const int n = static_cast<int>(chain.size());

        if (total >= size && n > 1) {
            EdgeChain ordered;
            std::vector<int> vertices;
            const bool closed = adj.getConsecutiveEdges(std::set<int>(chain.begin(), chain.end()), ordered, vertices);
            const int m = static_cast<int>(ordered.size());
            // For a closed chain x and y stay -1 and match no vertex, so the tests against the
            // chain ends below have no effect there.
            int x = -1, y = -1;
            if (!closed) {
                x = vertices.front();
                y = vertices.back();
                flags[at(x)] = 0;
                flags[at(y)] = 0;
            }
            // The vertex after the last position of a segment.
            const auto after = [&](int last) { return closed ? vertices[at((last + 1) % m)] : vertices[at(last + 1)]; };

            std::vector<Segment> segments(at(m));
            // Each edge starts as its own segment, linked in a circle even for an open chain: with
            // m equal to 4, segment 0 has the neighbours 3 and 1. The tests against x and y
            // prevent a merge across that seam.
            for (int i = 0; i < m; ++i)
                segments[at(i)] = {i, i, edgeLength(polygons, ordered[at(i)].first), (i + m - 1) % m, (i + 1) % m};
            int count = m;
            const auto shortestSegment = [&](int start) {
                int best = -1;
                // Starting at total, the strict comparison finds a segment as long as two or more
                // of positive length remain, and the first of equal ones wins.
                double bestLength = total;
                int s = start;
                for (int i = 0; i < count; ++i, s = segments[at(s)].next)
                    if (segments[at(s)].length < bestLength) {
                        bestLength = segments[at(s)].length;
                        best = s;
                    }
                return best;
            };
            int head = 0;
            int g = shortestSegment(head);
            TAVREL_ASSERT(g >= 0);
            // Merges the shortest segment with a neighbour until all reach the size. Take an open
            // chain of four edges of 0.6, size 1 and equal tangents: segment 0 absorbs 1 and has
            // 1.2; segment 2 then prefers 3, since 2.4 / 3.0 beats 2.4 / 3.6, and also has 1.2.
            // The loop stops; the middle vertex and both ends stay, and the other two are ignored.
            while (segments[at(g)].length < size) {
                const int a = vertices[at(segments[at(g)].first)];
                const int b = after(segments[at(g)].last);
                TAVREL_ASSERT(!(a == x && b == y) && a != y && b != x);
                const int prev = segments[at(g)].prev, next = segments[at(g)].next;
                const bool prevOpen = a != x && vtxEdg[at(a)].size() == 2;
                const bool nextOpen = b != y && vtxEdg[at(b)].size() == 2;
                // The first term lies above 0.5 and rises as the neighbour gets shorter; the
                // second rises as the passage gets straighter. With total 4, neighbours of 1 and 3
                // give 0.8 and about 0.57. A side that cannot merge gets -1, below any score of an
                // open side.
                const double prevScore = prevOpen ? total / (segments[at(prev)].length + total) + tangentOf(a) : -1.0;
                const double nextScore = nextOpen ? total / (segments[at(next)].length + total) + tangentOf(b) : -1.0;
                // An open chain's end is never merged across.
                const bool takePrev = prevScore > nextScore || (b == y && !closed);
                const int gone = takePrev ? prev : next;
                Segment& kept = segments[at(g)];
                if (takePrev)
                    kept.first = segments[at(gone)].first;
                else
                    kept.last = segments[at(gone)].last;
                kept.length += segments[at(gone)].length;
                segments[at(segments[at(gone)].prev)].next = segments[at(gone)].next;
                segments[at(segments[at(gone)].next)].prev = segments[at(gone)].prev;
                // The walks over the segments start at head, which must therefore still be in the
                // circle.
                if (head == gone) head = g;
                // A single segment has the length total, so another search would find nothing
                // below it and the assertion would fail.
                if (--count == 1) break;
                g = shortestSegment(head);
                TAVREL_ASSERT(g >= 0);
            }
            int s = head;
            for (int i = 0; i < count; ++i, s = segments[at(s)].next) {
                // Both bounds of every remaining segment are kept; vertices inside a segment keep
                // the flag 1 and go.
                flags[at(vertices[at(segments[at(s)].first)])] = 0;
                flags[at(after(segments[at(s)].last))] = 0;
            }
            continue;
        }

        // Handles a chain below the size, or a single edge. If one of its vertices already stays,
        // nothing is left to do. If all are flagged, one must be kept, or a closed run would lose
        // all its vertices and an open one would merge on both sides.
        bool walked = true;
        for (int e : chain) {
            TAVREL_ASSERT(hasTwoEnds(edgVtx, e));
            for (const AdjItem& end : edgVtx[at(e)])
                if (flags[at(end.first)] == 0) walked = false;
            if (!walked) break;
        }
        if (!walked) continue;
        std::set<int> ends;
        for (int e : chain)
            for (const AdjItem& end : edgVtx[at(e)]) ends.insert(end.first);
        int keep = -1;
        // A start value above any cosine lets the first vertex in. The smallest tangent value is
        // the sharpest passage, so that vertex stays; the margin below keeps the lower number when
        // two values are practically equal.
        double keepValue = 2.0;
        for (int v : ends) {
            const auto it = tangents.find(v);
            TAVREL_ASSERT(it != tangents.end());
            if (it->second < keepValue - 1e-6) {
                keepValue = it->second;
                keep = v;
            }
        }
        if (keep >= 0) flags[at(keep)] = 0;
    }

    std::vector<int> ignored;
    for (std::size_t v = 0; v < flags.size(); ++v)
        if (flags[v] == 1) ignored.push_back(static_cast<int>(v));
    if (ignored.empty()) return false;
    requestIgnoreVertices(ignored, process, geom, out);
    return true;
}

// --- Ignoring edges next to short edges ---

bool RemoveDetailsIgnoreEdgAdjShortEdg::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom,
                                              qnbase::Prop& out) {
    // For a short edge between two vertices that cannot be ignored, this looks at each end for one
    // smooth continuation and tests whether the remaining edges there could be ignored. If they
    // go, the vertex is left with two edges, the state in which a vertex step can consider it. Of
    // two usable ends, the one with the lower weight is taken.
    const double size = detailSize(process);
    const double angleTol = process.getContAngleTol() * process.getDetailScale();
    const double c = std::cos(angleTol);
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const Dom3Adj& adj = dom3adj_cast(*adjPtr);
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, DropVoids);
    const std::set<int> candidates = shortEdgeCandidates(process, geom, edgVtx, size, false);
    if (candidates.empty()) return false;
    Polygons polygons;
    geom.getEdgePolygons(polygons);
    const std::shared_ptr<DomAdj> adjFullPtr = geom.getDomAdjMeshGeom();
    const DomAdj& adjFull = *adjFullPtr;
    const VirtualTopo& topo = geom.virtualTopoConstRef();
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, DropVoids);
    const AdjList& edgFac = adj.getAdjForDimPair(1, 2, DropVoids);
    const AdjList& edgFacFull = adjFull.getAdjForDimPair(1, 2, DropVoids);
    const int nEdg = static_cast<int>(edgVtx.size());

    qnvec::TvBoolVector marked(at(nEdg), false);
    std::map<int, std::map<int, IsolEdgType>> isolTypes;
    // Types are worked out once for each face and reused by later candidates. The returned
    // reference stays valid when other faces are added, as map nodes do not move.
    const auto isolTypeIn = [&](int face) -> const std::map<int, IsolEdgType>& {
        auto it = isolTypes.find(face);
        if (it == isolTypes.end()) {
            it = isolTypes.emplace(face, std::map<int, IsolEdgType>()).first;
            adj.determineIsolEdgTypeFac(face, it->second);
        }
        return it->second;
    };

    struct End {
        // Stays -1 while no smooth partner is known and is set back to -1 after a failure, which
        // is how the code below recognises a usable end.
        int continuation = -1;
        // The edges to be ignored at this end with their weights. Read only if continuation is
        // set, because a failed end may have left a partial list.
        std::vector<std::pair<int, double>> sides;
    };

    for (int i : candidates) {
        process.detailFound();
        if (edgFac[at(i)].size() == 0 || insideFace(edgFac[at(i)])) continue;
        TAVREL_ASSERT(hasTwoEnds(edgVtx, i));
        int v1 = -1, v2 = -1;
        for (const AdjItem& end : edgVtx[at(i)]) (end.second == 1 ? v1 : v2) = end.first;
        TAVREL_ASSERT(v1 >= 0 && v2 >= 0);
        // If one end may already be ignored, that vertex is a matter for the vertex steps, and no
        // edge needs to be given up for it.
        if (ignorable(topo, v1, adjFull, adj) || ignorable(topo, v2, adjFull, adj)) continue;

        End ends[2];
        const int endVertex[2] = {v1, v2};
        for (int k = 0; k < 2; ++k) {
            const int v = endVertex[k];
            const AdjSet& atV = vtxEdg[at(v)];
            if (atV.size() <= 2) continue;
            AdjItem shortEnd{i, 0};
            for (const AdjItem& item : atV)
                if (item.first == i) shortEnd = item;
            End& end = ends[k];
            bool failed = false;
            for (const AdjItem& other : atV) {
                const int e = other.first;
                if (e == i) continue;
                // tangentAt wants exactly two edge ends, so the short edge is paired with one
                // other at a time, as if the vertex had no more edges.
                AdjSet pair;
                pair.insert(shortEnd);
                pair.insert(other);
                const std::optional<double> t = tangentAt(pair, polygons);
                if (t && *t >= c) {
                    // A second smooth partner leaves the choice open, and a partner marked for an
                    // earlier candidate will be gone. Either one spoils this end.
                    if (end.continuation >= 0 || marked(at(e))) {
                        failed = true;
                        break;
                    }
                    end.continuation = e;
                    continue;
                }
                const AdjSet& faces = edgFac[at(e)];
                const int n = faces.size();
                const bool inside = insideFace(faces);
                // Accepted are an edge between two faces and an edge lying inside a single face.
                // The outer border of one face, or a meeting of three faces, fails the whole end.
                if (!((n == 2 && !inside) || (n == 1 && inside)) ||
                    !topo.checkMeshControlEdg(e, edgFacFull[at(e)], faces)) {
                    failed = true;
                    break;
                }
                double weight = getUnitWeight();
                if (n == 1) {
                    const std::map<int, IsolEdgType>& types = isolTypeIn(faces[0].first);
                    const auto it = types.find(e);
                    TAVREL_ASSERT(it != types.end());
                    if (it->second == IsolEdgConnected) {
                        failed = true;
                        break;
                    }
                    weight = getZeroWeight();
                } else {
                    const int s = faces[0].first, r = faces[1].first;
                    const bool linearS = geom.isEntityLinear(2, s), linearR = geom.isEntityLinear(2, r);
                    // Three reasons refuse the edge before an angle is measured: no usable
                    // polygon, an edge that is itself short, and a linear face beside one that is
                    // not.
                    bool tooSharp = !polygonValid(polygons, e) || edgeLength(polygons, e) < size || linearS != linearR;
                    if (!tooSharp) {
                        std::vector<double> angles;
                        geom.edgeMaxFaceAngle({e}, {s}, {r}, angles, true);
                        tooSharp = angles.at(0) > angleTol;
                    }
                    if (tooSharp) {
                        failed = true;
                        break;
                    }
                    // Unless both faces are linear, an edge whose removal would leave an isolated
                    // edge is still allowed, but it enters the comparison of the two ends with its
                    // own weight.
                    if (!(linearS && linearR) && adj.checkIsolEdgAfterIgnoEdg(e)) weight = getIsolEdgWeight();
                }
                end.sides.emplace_back(e, weight);
            }
            if (failed) end.continuation = -1;
        }

        const bool has1 = ends[0].continuation >= 0, has2 = ends[1].continuation >= 0;
        if (!has1 && !has2) continue;
        int chosen = has1 ? 0 : 1;
        if (has1 && has2) {
            double sum[2] = {0.0, 0.0};
            for (int k = 0; k < 2; ++k)
                for (const auto& side : ends[k].sides) sum[k] += side.second;
            // One end is enough, and the second is taken only if its sum is strictly smaller.
            chosen = sum[1] < sum[0] ? 1 : 0;
        }
        for (const auto& side : ends[chosen].sides) marked.set(at(side.first));
    }

    std::vector<int> edges;
    for (int e = 0; e < nEdg; ++e)
        if (marked(at(e))) edges.push_back(e);
    if (edges.empty()) return false;
    requestIgnoreEdges(edges, process, geom, out);
    return true;
}

// --- Continuous and isolated vertices, isolated edges ---

bool RemoveDetailsIgnoreContVtx::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    // The tolerance grows with the detail scale, and the lower cosine then accepts sharper
    // vertices: an angle of 0.1 gives about 0.995, twice that about 0.980.
    const double c = std::cos(process.getContAngleTol() * process.getDetailScale());
    const VirtualTopo& topo = geom.virtualTopoConstRef();
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const AdjList& vtxEdg = adjPtr->getAdjForDimPair(0, 1, DropVoids);

    // The full mesh view and the polygons are taken at the first vertex of two selected edges.
    std::shared_ptr<DomAdj> adjFullPtr;
    Polygons polygons;
    std::vector<int> candidates;
    for (std::size_t v = 0; v < vtxEdg.size(); ++v) {
        const int vtx = static_cast<int>(v);
        const AdjSet& edges = vtxEdg[v];
        // The step goes by the selection of the edges, and both must be selected. A vertex with
        // one edge or with three is no passage along a curve.
        if (edges.size() != 2 || !process.selected(1, edges[0].first) || !process.selected(1, edges[1].first)) continue;
        if (!adjFullPtr) {
            {
                // The inner block ends the full view before the polygons are read, so these belong
                // to the normal view.
                FullMeshView full(geom);
                adjFullPtr = geom.getDomAdj();
            }
            geom.getEdgePolygons(polygons);
        }
        if (!ignorable(topo, vtx, *adjFullPtr, *adjPtr)) continue;
        const std::optional<double> t = tangentAt(edges, polygons);
        if (t && *t >= c) candidates.push_back(vtx);
    }
    if (candidates.empty()) return false;
    process.detailFound();
    requestIgnoreVertices(candidates, process, geom, out);
    return true;
}

bool RemoveDetailsIgnoreIsolVtx::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    const std::shared_ptr<DomAdj> adj = geom.getDomAdj();
    const AdjList& vtxEdg = adj->getAdjForDimPair(0, 1, DropVoids);
    const std::set<int>& kept = process.getIsolVtx();
    std::vector<int> candidates;
    // Vertices without an edge go, except those in the process's own set of isolated vertices.
    // Size plays no part, and no detail is reported.
    for (std::size_t v = 0; v < vtxEdg.size(); ++v)
        if (vtxEdg[v].size() == 0 && kept.count(static_cast<int>(v)) == 0) candidates.push_back(static_cast<int>(v));
    if (candidates.empty()) return false;
    requestIgnoreVertices(candidates, process, geom, out);
    return true;
}

bool RemoveDetailsIgnoreIsolEdg::apply(AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) {
    const std::shared_ptr<DomAdj> adjPtr = geom.getDomAdj();
    const Dom3Adj& adj = dom3adj_cast(*adjPtr);
    const AdjList& edgFac = adj.getAdjForDimPair(1, 2, DropVoids);
    const std::set<int>& kept = process.getIsolEdg();
    std::vector<int> candidates;
    // An edge without any face can go whatever its type, unless it is in the kept set.
    for (std::size_t e = 0; e < edgFac.size(); ++e)
        if (edgFac[e].size() == 0 && kept.count(static_cast<int>(e)) == 0) candidates.push_back(static_cast<int>(e));
    std::map<int, IsolEdgType> types;
    adj.determineIsolEdgType(types);
    for (const auto& [e, type] : types) {
        if (kept.count(e) != 0) continue;
        if (type == IsolEdgDangling) {
            candidates.push_back(e);
        } else if (type == IsolEdgConnected) {
            const AdjSet& faces = edgFac[at(e)];
            TAVREL_ASSERT(faces.size() > 0);
            // Dangling edges go in any face, but a connected one goes only if it lies in a single
            // linear face. Types other than these two are left alone.
            if (faces.size() <= 1 && geom.isEntityLinear(2, faces[0].first)) candidates.push_back(e);
        }
    }
    if (candidates.empty()) return false;
    requestIgnoreEdges(candidates, process, geom, out);
    return true;
}

} // namespace qngeom
