// Geom2: the 2-D entity queries, the type check, the adjacency builder and its cache, boundary
// orientation, circular edges, the draw-edit record and the casts.
#include "geom2.h"

#include <algorithm>
#include <cstddef>

#include "../assoc/adjlistops.h"
#include "assochistory.h"
#include "dom2adj.h"
#include "draweditmanagerupdatedata.h"
#include "exception.h"
#include "geomcurve2.h"
#include "geomcurve3.h"
#include "geomutil.h"
#include "ibsplinecurve.h"
#include "prop.h"
#include "tavrelassert.h"
#include "tavrelcurve2.h"

using qngeom::adjlist::PairList;

namespace {

// Being noreturn, it can be the whole body of a function with a return value, as in getNumParts()
// and isSolid().
[[noreturn]] void unsupported() { QN_THROW("Unsupported_operation_on_this_type_of_object"); }

}  // namespace

Geom2::Geom2() = default;
Geom2::Geom2(int type) : Geom(type, 1e-10) {}
Geom2::Geom2(int type, double gtol) : Geom(type, gtol) {}
Geom2::Geom2(const Geom2& other) = default;
Geom2& Geom2::operator=(const Geom2& other) = default;
Geom2::~Geom2() = default;

void Geom2::getLinearEntityData(int dim, int ent, LinearEntityData& data) const {
    if (dim != 1) QN_THROW("Internal_geometry_error");
    getLinearEntityDataForEdge(ent, data);
}

// A dimension outside 0 to 2 gives 0 and does not throw, so callers may loop over dimensions
// freely.
int Geom2::getNumEnt(int dim) const {
    switch (dim) {
    case 0:
        return getNumVtx();
    case 1:
        return getNumEdg();
    case 2:
        return getNumDom();
    default:
        return 0;
    }
}

// Returns the adjacency for all dimension pairs, building it at the first request and serving it
// from the cache afterwards.
std::shared_ptr<qngeom::DomAdj> Geom2::getDomAdj() const {
    std::shared_ptr<qngeom::DomAdj> cached = domAdjCache_.get();
    if (cached) {
        // Catches a cache that outlived a change in the number of vertices or edges. A change that
        // keeps both counts, such as a reversed edge, goes unnoticed here, so code that edits the
        // topology has to call resetAdjCache().
        TAVREL_ASSERT(cached->getNumEnt(0) == getNumVtx() && cached->getNumEnt(1) == getNumEdg());
        return cached;
    }
    // Read by columns: (0,0), (0,1), (0,2), (1,1), (1,2), (2,2), each unordered pair of dimensions
    // once.
    static const DimPairs full = {{0, 0, 0, 1, 1, 2}, {0, 1, 2, 1, 2, 2}};
    return domAdjCache_.storeIfEmpty(getDomAdjPartial(full));
}

void Geom2::resetAdjCache() { domAdjCache_.clear(); }

int Geom2::getNumParts() const { unsupported(); }

bool Geom2::hasCadRep() const { return false; }

// One flag per edge, 1 if getCircularData finds a circle within the relative tolerance. The
// direction is required by the call but not used here.
std::vector<int> Geom2::isEdgeCircular() const {
    const int n = getNumEdg();
    std::vector<int> out(static_cast<std::size_t>(n), 0);
    for (int e = 0; e < n; ++e) {
        qngeom::Direction dir = qngeom::Direction(1);
        if (getCircularData(e, dir, qngeom::getCircularEdgeRelTol())) out[static_cast<std::size_t>(e)] = 1;
    }
    return out;
}

bool Geom2::isSolid() const { unsupported(); }

// A cached full adjacency is preferred, so the result may hold more pairs than asked for. A
// freshly built one is deliberately not stored: getDomAdj() would then hand out an incomplete
// result as the full one.
std::shared_ptr<qngeom::DomAdj> Geom2::getDomAdjPartial(const DimPairs& pairs) const {
    std::shared_ptr<qngeom::DomAdj> cached = domAdjCache_.get();
    if (cached) {
        TAVREL_ASSERT(cached->getNumEnt(0) == getNumVtx() && cached->getNumEnt(1) == getNumEdg());
        return cached;
    }
    std::vector<int> counts(3);
    for (int d = 0; d <= 2; ++d) counts[static_cast<std::size_t>(d)] = getNumEnt(d);
    AdjGraphs graphs;
    // Voids keep their own negative numbers here; the number of finite voids goes along to the
    // constructor next to the entity counts.
    adj(pairs, graphs, true);
    return std::make_shared<qngeom::Dom2Adj>(2, counts, pairs, graphs, getNumFiniteVoids());
}

// Produces one graph per column of pairs, in column order. Each relation is first collected as
// plain index pairs, with pos, neg and both telling the orientation apart, and then handed to
// appendGraph. Fewer than two rows give an empty result.
void Geom2::adj(const DimPairs& pairs, AdjGraphs& graphs, bool keepVoids) const {
    graphs.clear();
    if (pairs.size() < 2) return;
    using namespace qngeom::adjlist;
    bool haveEdgVtx = false, haveUpDown = false;
    Array<int, 2> edgVtx, upDown;
    // The edge tables are fetched only when a requested pair needs them, and at most once per
    // call.
    auto needEdgVtx = [&] {
        if (!haveEdgVtx) getEdgVtx(edgVtx), haveEdgVtx = true;
    };
    auto needUpDown = [&] {
        if (!haveUpDown) getUpDown(upDown, keepVoids), haveUpDown = true;
    };
    const int nEdg = getNumEdg();
    auto up = [&](int e) { return upDown(0, e); };
    auto down = [&](int e) { return upDown(1, e); };
    const std::size_t nCols = std::min(pairs[0].size(), pairs[1].size());
    // The column of each unordered pair built so far in this call, for the one of the other order.
    int builtColumn[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    for (std::size_t i = 0; i < nCols; ++i) {
        int d1 = pairs[0][i], d2 = pairs[1][i];
        if (d1 < 0 || d1 > 2 || d2 < 0 || d2 > 2)
            QN_THROW("Illegal_domain_type_in_adjacency_algorithm", "Dimension", d1 < 0 || d1 > 2 ? d1 : d2);
        // Each relation is written once, for the lower dimension first; for a pair such as (2,1)
        // the dimensions are swapped and appendGraph is told to reverse the result.
        const bool reversed = d1 > d2;
        if (reversed) std::swap(d1, d2);
        if (d1 != d2) {
            // Looks up the same relation in the opposite order. For columns (0,1) and (1,0), the
            // first is entered at [0][1] as column 0; the second looks at [0][1], finds it and
            // transposes that graph instead of collecting the pairs again. Graphs not marked
            // sorted are rebuilt.
            const int other = builtColumn[reversed ? d1 : d2][reversed ? d2 : d1];
            if (other >= 0 && graphs[static_cast<std::size_t>(other)]->sorted) {
                graphs.push_back(transposedSorted(*graphs[static_cast<std::size_t>(other)]));
                continue;
            }
            builtColumn[reversed ? d2 : d1][reversed ? d1 : d2] = static_cast<int>(graphs.size());
        }
        PairList pos, neg, both;
        // Since d1 <= d2 here, the six possible pairs give the distinct keys 0, 1, 2, 4, 5 and 8.
        switch (d1 * 3 + d2) {
        case 0: {  // (0,0)
            needEdgVtx();
            for (int e = 0; e < nEdg; ++e)
                if (edgVtx(0, e) != edgVtx(1, e)) {
                    // Neighbourhood goes both ways, so an edge from vertex 2 to 5 adds (2,5) and
                    // (5,2). Edges with equal ends, closed ones included, connect nothing.
                    pos.emplace_back(edgVtx(0, e), edgVtx(1, e));
                    pos.emplace_back(edgVtx(1, e), edgVtx(0, e));
                }
            sortUnique(pos);
            break;
        }
        case 1: {  // (0,1)
            needEdgVtx();
            for (int e = 0; e < nEdg; ++e) {
                // The start vertex goes to pos and the end vertex to neg: edge 4 from 1 to 3 gives
                // pos (1,4) and neg (3,4). If it is closed at vertex 2, it gives only (2,4) in
                // both. An edge without vertices adds nothing.
                const int s = edgVtx(0, e), t = edgVtx(1, e);
                if (s >= 0 && t >= 0 && s != t) {
                    pos.emplace_back(s, e);
                    neg.emplace_back(t, e);
                } else if (s >= 0 && s == t) {
                    both.emplace_back(s, e);
                }
            }
            sortUnique(pos);
            sortUnique(neg);
            sortUnique(both);
            break;
        }
        case 2: {  // (0,2) = VE o ED plus the isolated vertices
            needEdgVtx();
            needUpDown();
            PairList ve, ed;
            // If edge 4 has vertex 1 at one end, up 2 and down 0, the join through the edge gives
            // (1,2) and (1,0).
            for (int e = 0; e < nEdg; ++e) {
                if (edgVtx(0, e) >= 0 && edgVtx(1, e) >= 0) {
                    ve.emplace_back(edgVtx(0, e), e);
                    ve.emplace_back(edgVtx(1, e), e);
                }
                ed.emplace_back(e, up(e));
                ed.emplace_back(e, down(e));
            }
            sortUnique(ve);
            sortUnique(ed);
            pos = join(ve, ed);
            std::vector<std::pair<bool, int>> isolVtx;
            getVtxIsolDom(isolVtx, keepVoids);
            // An isolated vertex has no edge to be joined through, so its surrounding region is
            // added directly. These pairs go at the end, which is why the list is sorted again.
            for (std::size_t v = 0; v < isolVtx.size(); ++v)
                if (isolVtx[v].first) pos.emplace_back(static_cast<int>(v), isolVtx[v].second);
            sortUnique(pos);
            break;
        }
        case 4: {  // (1,1) = EW o WE without (e, e)
            needEdgVtx();
            PairList ew;
            for (int e = 0; e < nEdg; ++e) {
                if (edgVtx(0, e) >= 0) ew.emplace_back(e, edgVtx(0, e));
                if (edgVtx(1, e) >= 0) ew.emplace_back(e, edgVtx(1, e));
            }
            sortUnique(ew);
            // Going from an edge to its vertices and back finds the edges that share a vertex, but
            // also leads each edge back to itself; the diagonal is dropped for that reason.
            pos = join(ew, transpose(ew));
            dropDiagonal(pos);
            break;
        }
        case 5: {  // (1,2) as sets of (e, up) and (e, down)
            needUpDown();
            // An edge lying inside domain 2 has it as up and as down, so edge 3 would appear as
            // (3,2) in both lists; such pairs belong in both, not in pos or neg.
            PairList p, n;
            for (int e = 0; e < nEdg; ++e) {
                p.emplace_back(e, up(e));
                n.emplace_back(e, down(e));
            }
            sortUnique(p);
            sortUnique(n);
            splitPosNegBoth(p, n, pos, neg, both);
            break;
        }
        case 8: {  // (2,2)
            needUpDown();
            // Two regions are neighbours if an edge has one on each side. Edges inside a single
            // region are skipped, so no region becomes its own neighbour.
            for (int e = 0; e < nEdg; ++e)
                if (up(e) != down(e)) {
                    pos.emplace_back(up(e), down(e));
                    pos.emplace_back(down(e), up(e));
                }
            sortUnique(pos);
            break;
        }
        default:
            break;
        }
        appendGraph(graphs, pos, neg, both, reversed);
    }
}

void Geom2::setUseSurfaceNormal(bool) {}

// Reverses every edge, then calls regenerateMfds() once for all of them, and marks each edge as
// reversed in the history, if there is one.
void Geom2::swapBndOrient() {
    const int n = getNumEdg();
    for (int e = 0; e < n; ++e) swapEdgOrient(e);
    regenerateMfds();
    if (std::shared_ptr<AssocHistory> history = getAssocHistory())
        history->swapOutEntities(1, std::vector<int>(static_cast<std::size_t>(n), 1));
}

bool Geom2::isParallelEdgeEvalBuggy(int) const { return false; }

// Drops the cached adjacency ahead of the base class work, so that what was built before is not
// served afterwards.
void Geom2::canonize(qnbase::Prop& prop) {
    resetAdjCache();
    Geom::canonize(prop);
}

// Tests whether the contents fit a type; nothing is changed. Labels of 1 and above are domains,
// while 0 and the negative voids count as empty. Type -1 accepts any contents.
void Geom2::checkType(int type) const {
    switch (type) {
    case -1:
        return;
    case 0: {
        if (getNumEdg() > 0) QN_THROW("Internal_geometry_error", "Point objects must not contain edges");
        std::vector<std::pair<bool, int>> isol;
        getVtxIsolDomExt(isol);
        for (std::size_t v = 0; v < isol.size(); ++v)
            if (isol[v].first && isol[v].second >= 1)
                QN_THROW("Internal_geometry_error", "Point objects must not contain domains: Vertex", static_cast<int>(v));
        return;
    }
    case 1: {
        Array<int, 2> ud;
        getUpDownExt(ud);
        for (std::uint64_t e = 0; e < ud.extent(1); ++e)
            if (ud(0, e) >= 1 || ud(1, e) >= 1)
                QN_THROW("Internal_geometry_error", "Curve objects must not contain domains: Edge", static_cast<int>(e));
        std::vector<std::pair<bool, int>> isol;
        getVtxIsolDomExt(isol);
        for (std::size_t v = 0; v < isol.size(); ++v)
            if (isol[v].first)
                QN_THROW("Internal_geometry_error", "Curve objects must not contain isolated vertices: Vertex",
                         static_cast<int>(v));
        return;
    }
    case 2: {
        Array<int, 2> ud;
        getUpDownExt(ud);
        // One domain side is enough: up 1, down 0 passes, while up -1, down 0 is an edge
        // surrounded by emptiness and throws.
        for (std::uint64_t e = 0; e < ud.extent(1); ++e)
            if (ud(0, e) < 1 && ud(1, e) < 1)
                QN_THROW("Internal_geometry_error", "Solid objects must not contain isolated edges: Edge",
                         static_cast<int>(e));
        std::vector<std::pair<bool, int>> isol;
        getVtxIsolDomExt(isol);
        for (std::size_t v = 0; v < isol.size(); ++v)
            if (isol[v].first && isol[v].second < 1)
                QN_THROW("Internal_geometry_error", "Solid objects must not contain isolated vertices: Vertex",
                         static_cast<int>(v));
        return;
    }
    default:
        QN_THROW("Internal_geometry_error", "Invalid geometry object type", type);
    }
}

// Orients edges in two passes. An edge with a domain on just one side gets it on the down side;
// edges with domains on both sides or on neither are then aligned along their chains. The
// reversals are reported in prop and in the history.
void Geom2::orientBndAux(qnbase::Prop& prop) {
    const int n = getNumEdg();
    std::vector<int> flags(static_cast<std::size_t>(n), 0);
    Array<int, 2> ud;
    getUpDownExt(ud);
    std::vector<int> free;
    for (int e = 0; e < n; ++e) {
        const bool upDom = ud(0, e) >= 1, downDom = ud(1, e) >= 1;
        // Up 1, down 0 is reversed and so becomes up 0, down 1; an edge that already has its only
        // domain below is left as it is.
        if (upDom && !downDom) {
            swapEdgOrient(e);
            flags[static_cast<std::size_t>(e)] = 1;
        } else if (upDom == downDom) {
            free.push_back(e);
        }
    }
    if (!free.empty()) {
        // The signs are read once, before any reversal of this pass: each edge's sign in the
        // stack entry is relative to its orientation as listed.
        std::shared_ptr<qngeom::DomAdj> a = getDomAdjPartial({{0, 1}, {1, 0}});
        const qngeom::AdjList& vtxEdg = a->getAdjForDimPair(0, 1, qngeom::MergeVoids);
        const qngeom::AdjList& edgVtx = a->getAdjForDimPair(1, 0, qngeom::MergeVoids);
        std::vector<char> visited(static_cast<std::size_t>(n), 0);
        std::vector<std::pair<int, int>> stack;
        for (int seed : free) {
            if (visited[static_cast<std::size_t>(seed)]) continue;
            // The first edge of a chain keeps its direction, and the others follow it.
            stack.emplace_back(seed, 1);
            while (!stack.empty()) {
                const auto [x, s] = stack.back();
                stack.pop_back();
                // An edge can be put on the stack from both of its ends before it is handled. The
                // first visit decides, which also ends the walk around a closed chain.
                if (visited[static_cast<std::size_t>(x)]) continue;
                visited[static_cast<std::size_t>(x)] = 1;
                if (s < 0) {
                    swapEdgOrient(x);
                    flags[static_cast<std::size_t>(x)] = 1;
                }
                if (static_cast<std::size_t>(x) >= edgVtx.size()) continue;
                for (const qngeom::AdjItem& vt : edgVtx[static_cast<std::size_t>(x)]) {
                    const int v = vt.first, t = vt.second;
                    if (v < 0 || static_cast<std::size_t>(v) >= vtxEdg.size()) continue;
                    const qngeom::AdjSet& edges = vtxEdg[static_cast<std::size_t>(v)];
                    // The direction carries on only through a vertex with exactly two edges. At a
                    // loose end or a junction of three or more the chain stops, and the edges
                    // beyond start from their own seed.
                    if (edges.size() != 2) continue;
                    const qngeom::AdjItem& other = edges[0].first == x ? edges[1] : edges[0];
                    // Two edges run on in one direction if one ends where the other starts, that
                    // is, if their signs at the vertex differ. With s = 1 and signs -1 and 1 the
                    // result is 1, no reversal; with both -1 it is -1, and the neighbour gets
                    // reversed.
                    stack.emplace_back(other.first, -(s * other.second * t));
                }
            }
        }
    }
    // Done once after both passes, when all directions are settled.
    regenerateMfds();
    // One entry per edge, 1 where it was reversed; the same flags go to the history, so both tell
    // the same story.
    prop.setVectorInt("edgswap", qnbase::VecInt(flags.begin(), flags.end()));
    if (std::shared_ptr<AssocHistory> history = getAssocHistory()) history->swapOutEntities(1, flags);
}

// Requires a circular edge and throws for any other, so use isEdgeCircular() first when in doubt.
void Geom2::getCircularEdgeData(int edge, qnbase::Prop& prop) const {
    qngeom::Direction dir = qngeom::Direction(1);
    std::shared_ptr<CircularEdgeData> c = getCircularData(edge, dir, qngeom::getCircularEdgeRelTol());
    if (!c) QN_THROW("Internal_geometry_error");
    prop.setVectorDouble("center", {c->center.x, c->center.y});
    prop.setDouble("radius", c->radius);
}

// Describes each edge in a form for drawing and editing: kind 0 is a straight segment, 1 a
// circular arc and 2 a spline with its knots, control points and weights. The cases are tried in
// this order, so the simplest description that fits is the one recorded.
void Geom2::generateDrawEditRep(qnutil::FreeDrawEditGenericRep& rep) const {
    const int nv = getNumVtx();
    rep.numVertices = nv;
    rep.vertexCoords.assign(static_cast<std::size_t>(nv), qnvec::DVec2());
    for (int v = 0; v < nv; ++v) getVertexCoord(v, rep.vertexCoords[static_cast<std::size_t>(v)]);
    Array<int, 2> ev;
    getEdgVtx(ev);
    const int ne = getNumEdg();
    rep.numEdges = ne;
    rep.edges.assign(static_cast<std::size_t>(ne), qnutil::FreeDrawEditGenericRep::Edge());
    for (int e = 0; e < ne; ++e) {
        qnutil::FreeDrawEditGenericRep::Edge r;
        r.startVertex = ev(0, e);
        r.endVertex = ev(1, e);
        // Stays -1 unless the edge ends up as a spline.
        r.degree = -1;
        std::shared_ptr<GeomCurve2> curve;
        getEdgeCurve(e, curve, r.startParam, r.endParam);
        // Casting a null pointer gives null, so this is fine even when the edge has no curve.
        auto* kernelCurve = dynamic_cast<const TavrelCurve2*>(curve.get());
        if (!curve) {
            // No curve: a segment record over the edge's own interval.
        } else if (kernelCurve && dynamic_cast<const IStraight*>(kernelCurve)) {
            // A segment is given by its end vertices, so its parameter range is set to 0 to 1 in
            // place of the curve's own.
            r.kind = 0;
            r.startParam = 0;
            r.endParam = 1;
        } else {
            qngeom::Direction dir = qngeom::Direction(1);
            // Tried before the spline form, so that an arc keeps its centre and radius. The
            // tolerance is fixed here and is not the one isEdgeCircular() uses.
            if (std::shared_ptr<CircularEdgeData> c = getCircularData(e, dir, 1e-10)) {
                r.kind = 1;
                r.center = qnvec::DVec2(c->center.x, c->center.y);
                r.radius = c->radius;
                r.counterClockwise = dir == qngeom::Direction(1);
            } else if (kernelCurve) {
                std::shared_ptr<TavrelCurve2> spline = kernelCurve->getSplineForm();
                if (const auto* bs = dynamic_cast<const IBSplineCurve*>(spline.get())) {
                    const int count = bs->getNumCtrlPoints();
                    // Degree 1 with two control points is a straight line in spline form, so it is
                    // recorded like any other segment.
                    if (bs->getDegree() == 1 && count == 2) {
                        r.kind = 0;
                        r.startParam = 0;
                        r.endParam = 1;
                    } else {
                        r.kind = 2;
                        r.degree = bs->getDegree();
                        r.knots = bs->getKnots();
                        r.controlPoints.resize(static_cast<std::size_t>(count));
                        r.weights.resize(static_cast<std::size_t>(count));
                        for (int j = 0; j < count; ++j) {
                            r.controlPoints[static_cast<std::size_t>(j)] =
                                qnvec::DVec2(bs->getCtrlCoord(j, 0), bs->getCtrlCoord(j, 1));
                            // Curves without weights get 1.0 throughout, so the weights always
                            // match the control points in number.
                            r.weights[static_cast<std::size_t>(j)] = bs->isRational() ? bs->getWeight(j) : 1.0;
                        }
                    }
                }
            }
        }
        rep.edges[static_cast<std::size_t>(e)] = std::move(r);
    }
}

namespace {

[[noreturn]] void geom2Expected() { QN_THROW("Internal_geometry_error", "Geom2 object expected"); }

}  // namespace

// Short form for callers that want just the mapping in out: there is no progress object, and the
// copy data is discarded on return.
void Geom2::getCopyMapping(qnbase::Prop& in, qnbase::Prop& out) const {
    std::shared_ptr<qnutil::SimpleProgress> progress;
    TnVnCopyData data;
    getCopyMapping2d(*this, in, out, progress, data, false);
}

void Geom2::getCopyMapping(qnbase::Prop& in, qnbase::Prop& out, std::shared_ptr<qnutil::SimpleProgress>& progress,
                           TnVnCopyData& copyData, bool collect) const {
    getCopyMapping2d(*this, in, out, progress, copyData, collect);
}

// Works on the mesh geometry passed in; this object itself does not enter into the mapping.
void Geom2::getCopyMapping(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                           std::shared_ptr<qnutil::SimpleProgress>& progress) const {
    TnVnCopyData data;
    getCopyMapping2d(source, in, out, progress, data, false);
}

void Geom2::getCopyMapping(const GeomMesh& source, qnbase::Prop& in, qnbase::Prop& out,
                           std::shared_ptr<qnutil::SimpleProgress>& progress, TnVnCopyData& copyData,
                           bool collect) const {
    getCopyMapping2d(source, in, out, progress, copyData, collect);
}

// Throws for null, for another space dimension and for an object that is not a Geom2, so the
// result is never null. It shares ownership with the argument.
std::shared_ptr<Geom2> geom2_cast(const std::shared_ptr<Geom>& g) {
    if (!g || g->getSdim() != 2) geom2Expected();
    auto out = std::dynamic_pointer_cast<Geom2>(g);
    if (!out) geom2Expected();
    return out;
}

const Geom2& geom2_cast(const Geom& g) {
    // Casting the address gives null on a mismatch, so failure raises the same error as the
    // pointer versions; a reference cast would throw std::bad_cast.
    const auto* out = g.getSdim() == 2 ? dynamic_cast<const Geom2*>(&g) : nullptr;
    if (!out) geom2Expected();
    return *out;
}

std::shared_ptr<const Geom2> geom2_const_ptr_cast(const std::shared_ptr<const Geom>& g) {
    if (!g || g->getSdim() != 2) geom2Expected();
    auto out = std::dynamic_pointer_cast<const Geom2>(g);
    if (!out) geom2Expected();
    return out;
}
