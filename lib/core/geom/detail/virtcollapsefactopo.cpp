// Face-collapse plans, the collapse data of faces to collapse and the shape rules of a one-loop
// face.
#include "virtcollapsefactopo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "array.h"
#include "dvec.h"
#include "edgepolygon.h"
#include "exception.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geomvirtual.h"
#include "tavrelassert.h"
#include "virtualtopo.h"

namespace qngeom {

namespace {

using qnvec::DVec3;

// Turns faces chosen for removal into plans that merge each face's boundary along two facing
// chains of edges or into a single vertex. buildFaceCollData sorts the faces by the number of
// connected components of their edges and makes one data object per accepted face. For a
// one-component face without a selection, decide has to run before makePlan, because it fills the
// edge sets A, B and C from piece lengths and corner angles. makePlan weighs A against B, puts the
// lower weight first as chain 1 and passes C on as cap edges, which shrink away between the
// chains. The plans then add to merge lists that several faces can share, and gatherChainVertices
// renumbers a plan after the merge.
constexpr double kPi = std::numbers::pi;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

const AdjSet& rowOf(const AdjList& list, int i) {
    TAVREL_ASSERT(i >= 0 && at(i) < list.size());
    return list[at(i)];
}

// The two ends of an edge in its own direction; an edge at one vertex gives it twice.
std::pair<int, int> edgeEnds(const AdjList& edgVtx, int e) {
    const AdjSet& row = rowOf(edgVtx, e);
    TAVREL_ASSERT(row.size() > 0);
    // A closed edge has one entry in its row, so there is no second entry to read and the same
    // vertex serves as start and end.
    if (row.size() == 1) return {row.begin()->first, row.begin()->first};
    TAVREL_ASSERT(row.size() == 2);
    const AdjItem& a = *row.begin();
    const AdjItem& b = *std::next(row.begin());
    // The row's order says nothing about direction; the value does. Value 1 marks the start
    // vertex, so when the first entry carries another value the two are swapped.
    return a.second == 1 ? std::make_pair(a.first, b.first) : std::make_pair(b.first, a.first);
}

// A single vertex does not count as closed, although its front equals its back. The test relies on
// the closing vertex being repeated, so it does not work on the lists orderEdges returns.
bool isClosed(const std::vector<int>& vertices) { return vertices.size() > 1 && vertices.front() == vertices.back(); }

// A vertex can be weighted by several plans, or twice by one plan. The smallest weight wins, so
// the result does not depend on the order of the calls.
void keepLower(std::map<int, double>& weights, int v, double w) {
    auto [it, inserted] = weights.emplace(v, w);
    if (!inserted) it->second = std::min(it->second, w);
}

// Records the pair in both directions, a to b and b to a. The two lists stay parallel: entry i of
// one belongs to entry i of the other.
void pairBoth(std::vector<int>& mergeFrom, std::vector<int>& mergeTo, int a, int b) {
    mergeFrom.push_back(a);
    mergeFrom.push_back(b);
    mergeTo.push_back(b);
    mergeTo.push_back(a);
}

DVec3 vertexPoint(const Geom3& geom, int vertex) {
    Array<double, 1> c(3);
    geom.getVtxCoord(c, vertex);
    return {c(0), c(1), c(2)};
}

// A zero vector stays zero instead of dividing by zero, so every dot product with it is 0. In
// annulusCut such a direction therefore passes the upper limits on the absolute dot product.
DVec3 unit(const DVec3& v) {
    const double n = v.norm();
    return n > 0.0 ? v * (1.0 / n) : DVec3(0, 0, 0);
}

double polygonLength(const std::shared_ptr<EdgePolygon>& p) { return p ? p->getTotArcLen() : 0.0; }

// The unit tangent of edge e pointing away from the vertex at its start (value 1) or its end
// (value -1).
DVec3 tangentAway(const Geom3Virtual& geom, int e, int value) {
    TAVREL_ASSERT(value == 1 || value == -1);
    const std::shared_ptr<EdgePolygon>& polygon = geom.getEdgePolygon(e, false);
    // Without a polygon of at least two arc length entries there is no tangent to evaluate. The
    // zero vector returned here makes the loop count as not smooth at that vertex in annulusCut.
    if (!polygon || polygon->getArcLenCum().size() < 2) return {0, 0, 0};
    const double s = value == 1 ? 0.0 : polygon->getTotArcLen();
    DVec3 p, t;
    polygon->edgeChainEval(1, &s, 1, &p, &t, nullptr, nullptr);
    t = unit(t);
    // The evaluated tangent follows the edge's own direction. At the start that already leads away
    // from the vertex, at the end it leads into it and has to be flipped.
    return value == 1 ? t : t * -1.0;
}

// Orders edges into a chain or loop; a loop's vertex list does not repeat its start.
bool orderEdges(const DomAdj& adj, const std::set<int>& edges, EdgeChain& chain, std::vector<int>& vertices) {
    chain.clear();
    vertices.clear();
    // The result tells whether the edges close into a loop. Callers that need the start repeated
    // at the end, as isClosed expects, have to append it themselves.
    return adj.getConsecutiveEdges(edges, chain, vertices);
}

// The ring's loop vertices: edges ascending, each edge's vertices in adjacency order, first
// appearance kept.
std::vector<int> loopVertexList(const AdjList& edgVtx, const std::set<int>& loop) {
    std::vector<int> out;
    std::set<int> seen;
    for (int e : loop)
        for (const auto& item : rowOf(edgVtx, e))
            if (seen.insert(item.first).second) out.push_back(item.first);
    return out;
}

// The two edges of the loop at v as (edge, vertex value), in vertex-to-edge order.
std::vector<std::pair<int, int>> loopEdgesAt(const AdjList& vtxEdg, int v, const std::set<int>& loop) {
    std::vector<std::pair<int, int>> out;
    for (const auto& [e, value] : rowOf(vtxEdg, v))
        if (loop.count(e) != 0) out.emplace_back(e, value);
    return out;
}

// Whether the ring between loops a and b can be cut along the line between its nearest vertices;
// the cut vertices go to va and vb.
bool annulusCut(const Geom3Virtual& geom, const DomAdj& adj, int face, const std::set<int>& faceEdges,
                const std::map<int, int>& component, std::set<int>& loopA, std::set<int>& loopB, int& va, int& vb) {
    const AdjList& facEdg = adj.getAdjForDimPair(2, 1, MergeVoids);
    // Value 2 is the one that has no single orientation sign for the face; makePlan skips it too.
    // A ring cut needs two plain loops, so one such edge rules it out.
    for (const auto& item : rowOf(facEdg, face))
        if (item.second == 2) return false;
    const AdjList& facVtx = adj.getAdjForDimPair(2, 0, MergeVoids);
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, MergeVoids);
    int touching = -1;
    for (const auto& [v, value] : rowOf(facVtx, face)) {
        int count = 0;
        for (const auto& item : rowOf(vtxEdg, v))
            if (faceEdges.count(item.first) != 0) ++count;
        // Two face edges at a vertex mean one loop passes through it, four mean both loops meet
        // there. Any other count is a branch or a loose end and cannot be split into two simple
        // loops.
        if (count != 2 && count != 4) return false;
        if (count == 4) {
            // The loops may touch at one vertex at most; a second touching vertex would leave more
            // than one ring segment between them.
            if (touching != -1) return false;
            touching = v;
        }
    }
    loopA.clear();
    loopB.clear();
    const int first = component.begin()->second;
    for (const auto& [e, c] : component) (c == first ? loopA : loopB).insert(e);
    // Where the loops touch, the shared vertex is the cut itself. Its length is zero, so there is
    // no cut direction to test against the loops.
    if (touching != -1) {
        va = vb = touching;
        return true;
    }
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    const std::vector<int> listA = loopVertexList(edgVtx, loopA), listB = loopVertexList(edgVtx, loopB);
    TAVREL_ASSERT(listA.size() >= 2 && listB.size() >= 2);
    const Geom3& g = geom;
    std::vector<DVec3> pointsB;
    for (int b : listB) pointsB.push_back(vertexPoint(g, b));
    double best = std::numeric_limits<double>::infinity();
    va = vb = -1;
    for (int a : listA) {
        const DVec3 pa = vertexPoint(g, a);
        for (std::size_t j = 0; j < listB.size(); ++j) {
            const DVec3 d = pointsB[j] - pa;
            const double dd = d * d;
            // The strict comparison keeps the first of equally near pairs, so the outcome follows
            // the order of the two vertex lists. Squared distances are enough for finding the
            // minimum.
            if (dd < best) {
                best = dd;
                va = a;
                vb = listB[j];
            }
        }
    }
    TAVREL_ASSERT(va != -1 && vb != -1);
    const auto atA = loopEdgesAt(vtxEdg, va, loopA), atB = loopEdgesAt(vtxEdg, vb, loopB);
    TAVREL_ASSERT(atA.size() == 2 && atB.size() == 2);
    const DVec3 ta1 = tangentAway(geom, atA[0].first, atA[0].second);
    const DVec3 tb1 = tangentAway(geom, atA[1].first, atA[1].second);
    const DVec3 ta2 = tangentAway(geom, atB[0].first, atB[0].second);
    const DVec3 tb2 = tangentAway(geom, atB[1].first, atB[1].second);
    // Both tangents point away from the vertex, so on a straight run they are opposite and their
    // negated dot product is near 1. Above 0.99 the bend is less than about 8 degrees and the loop
    // counts as smooth there.
    const bool smoothA = -(ta1 * tb1) > 0.99, smoothB = -(ta2 * tb2) > 0.99;
    const DVec3 u = unit(vertexPoint(g, vb) - vertexPoint(g, va));
    // The difference of the two outward tangents gives the loop's running direction at the vertex.
    // For tangents (1,0,0) and (-1,0,0) it is (1,0,0), against which the cut direction u is
    // measured.
    const DVec3 d1 = unit(ta1 - tb1), d2 = unit(ta2 - tb2);
    // The dot product is the sine of the cut's deviation from the perpendicular, so 0.42 allows
    // about 25 degrees. With both vertices smooth, or both corners, the same limit holds on each
    // side.
    if (smoothA == smoothB) return std::abs(u * d1) <= 0.42 && std::abs(u * d2) <= 0.42;
    // With one smooth vertex and one corner, the smooth side must be crossed within about 10
    // degrees of the perpendicular (0.17). At the corner it is enough that one of the two edges is
    // within about 25 degrees of it.
    if (smoothA) return std::abs(u * d1) <= 0.17 && (std::abs(u * ta2) <= 0.42 || std::abs(u * tb2) <= 0.42);
    return std::abs(u * d2) <= 0.17 && (std::abs(u * ta1) <= 0.42 || std::abs(u * tb1) <= 0.42);
}

// Whether the face is two loops joined by a slit of isolated edges: outer, hole and slit sets and
// the slit's ends on each loop. A third loop is no slit.
bool slitCut(const DomAdj& adj, int face, const std::set<int>& faceEdges, const std::map<int, int>& component,
             std::set<int>& loopO, std::set<int>& loopH, std::set<int>& slit, int& endO, int& endH) {
    std::map<int, IsolEdgType> isolated;
    adj.determineIsolEdgTypeFac(face, isolated);
    loopO.clear();
    loopH.clear();
    slit.clear();
    int compO = 0, compH = 0;
    for (int e : faceEdges) {
        if (isolated.count(e) != 0) {
            slit.insert(e);
            continue;
        }
        const int c = component.at(e);
        // Zero stands for not yet set, so the component numbers have to start at 1. The first
        // non-slit edge in ascending order decides which loop becomes loopO; no length or area is
        // compared, so outer and hole are labels here.
        if (compO == 0) compO = c;
        if (c == compO) {
            loopO.insert(e);
            continue;
        }
        if (compH == 0) compH = c;
        if (c != compH) return false;
        loopH.insert(e);
    }
    if (slit.empty()) return false;
    const AdjList& facVtx = adj.getAdjForDimPair(2, 0, MergeVoids);
    const AdjList& vtxEdg = adj.getAdjForDimPair(0, 1, MergeVoids);
    endO = endH = -1;
    for (const auto& [v, value] : rowOf(facVtx, face)) {
        int inO = 0, inH = 0, inSlit = 0;
        for (const auto& item : rowOf(vtxEdg, v)) {
            inO += loopO.count(item.first) != 0 ? 1 : 0;
            inH += loopH.count(item.first) != 0 ? 1 : 0;
            inSlit += slit.count(item.first) != 0 ? 1 : 0;
        }
        // A slit end is a vertex where two edges of a loop meet one slit edge. Inner slit vertices
        // have no loop edges and ordinary loop vertices have no slit edge, so neither matches.
        if (inO == 2 && inSlit == 1) {
            TAVREL_ASSERT(endO == -1);
            endO = v;
        }
        if (inH == 2 && inSlit == 1) {
            TAVREL_ASSERT(endH == -1);
            endH = v;
        }
    }
    // Each loop has to have its own slit end, as the two ends become the cut vertices from which
    // the chains are started.
    TAVREL_ASSERT(endO != -1 && endH != -1 && endO != endH);
    return true;
}

} // namespace

// --- Plans ---

std::vector<int> getChainVertices(const DomAdj& adj, const EdgeChain& edges) {
    std::vector<int> out;
    if (edges.empty()) return out;
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    out.reserve(edges.size() + 1);
    for (const auto& [e, dir] : edges) {
        const auto [s, t] = edgeEnds(edgVtx, e);
        out.push_back(dir == Forward ? s : t);
    }
    // The loop above gives the vertex each edge is left from, so the last edge still has to add
    // the one it arrives at. Edge 1-2 taken forward and edge 3-2 taken backward give 1, 2, 3. A
    // closed chain thus ends with its first vertex repeated.
    const auto [s, t] = edgeEnds(edgVtx, edges.back().first);
    out.push_back(edges.back().second == Forward ? t : s);
    return out;
}

VirtCollapseFacTopo::VirtCollapseFacTopo(int f) : face(f) {}

VirtCollapseFacTopo::~VirtCollapseFacTopo() = default;

void VirtCollapseFacTopo::gatherChainVertices(const std::vector<int>& oldToNewVtx,
                                              const std::vector<int>& oldToNewEdg) {
    // Chains and caps exist only in the edge plan, so calling this on a vertex plan trips the
    // assertion.
    auto* plan = dynamic_cast<VirtCollapseFacTopoEdg*>(this);
    TAVREL_ASSERT(plan != nullptr);
    auto newVtx = [&](int v) {
        TAVREL_ASSERT(v >= 0 && at(v) < oldToNewVtx.size());
        return oldToNewVtx[at(v)];
    };
    auto mapVertices = [&](std::vector<int>& chain) {
        // Closedness is read before the mapping, because dropping repeated vertices also drops the
        // closing one. It is put back afterwards: 5, 7, 9, 5 with 5 mapped to 1 and both 7 and 9
        // mapped to 3 becomes 1, 3, 1.
        const bool closed = isClosed(chain);
        std::vector<int> out;
        std::set<int> seen;
        for (int v : chain) {
            const int n = newVtx(v);
            if (seen.insert(n).second) out.push_back(n);
        }
        if (closed && !out.empty()) out.push_back(out.front());
        chain = std::move(out);
        return closed;
    };
    auto mapEdges = [&](EdgeChain& chain) {
        EdgeChain out;
        for (const auto& [e, dir] : chain) {
            TAVREL_ASSERT(e >= 0 && at(e) < oldToNewEdg.size());
            // A negative new number means that the edge is gone, and it leaves the chain.
            // Surviving edges keep their direction flag.
            if (oldToNewEdg[at(e)] >= 0) out.emplace_back(oldToNewEdg[at(e)], dir);
        }
        chain = std::move(out);
    };
    const bool closed1 = mapVertices(plan->chain1Vertices);
    mapEdges(plan->chain1Edges);
    const bool closed2 = mapVertices(plan->chain2Vertices);
    mapEdges(plan->chain2Edges);
    // The two chains are to be matched along their whole length, so an open chain cannot be paired
    // with a closed one.
    TAVREL_ASSERT(closed1 == closed2);
    // The merge pairs from addToMergeLists join all vertices of a cap. What remains of the cap is
    // therefore one vertex without edges, taken here from its last entry; an empty cap stays
    // empty.
    auto shrink = [&](EdgeChain& edges, std::vector<int>& vertices) {
        edges.clear();
        if (!vertices.empty()) vertices = {newVtx(vertices.back())};
    };
    shrink(plan->startCapEdges, plan->startCapVertices);
    shrink(plan->endCapEdges, plan->endCapVertices);
}

VirtCollapseFacTopoVtx::VirtCollapseFacTopoVtx(int f, const std::vector<int>& vtx, const std::set<int>& edg,
                                               const Geom3Virtual& geom, const DomAdj& adjFull)
    : VirtCollapseFacTopo(f), vertices(vtx), edges(edg) {
    std::vector<std::pair<double, int>> records;
    computeEdgAngleData(geom, vertices, adjFull, records);
    // The weights are stored by position, so there has to be one record per vertex in the order of
    // the vertex list. The checks here and in the loop guard that pairing.
    TAVREL_ASSERT(records.size() == vertices.size());
    vertexWeights.reserve(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        TAVREL_ASSERT(records[k].second == vertices[k]);
        vertexWeights.push_back(records[k].first);
    }
}

void VirtCollapseFacTopoVtx::addToMergeLists(std::vector<int>& mergeFrom, std::vector<int>& mergeTo,
                                             std::map<int, double>& weights,
                                             std::map<int, std::vector<int>>& edgeFaces) const {
    TAVREL_ASSERT(vertexWeights.size() == vertices.size());
    // Every further vertex is paired with the first one, which is enough to join them all.
    // Vertices 4, 7, 9 give the pairs 4-7 and 4-9, each in both directions. A plan without
    // vertices adds nothing but its edges.
    if (!vertices.empty()) {
        const int a = vertices[0];
        keepLower(weights, a, vertexWeights[0]);
        for (std::size_t k = 1; k < vertices.size(); ++k) {
            keepLower(weights, vertices[k], vertexWeights[k]);
            pairBoth(mergeFrom, mergeTo, a, vertices[k]);
        }
    }
    // Each vanishing edge is filed under its face. Faces that share an edge append to the same
    // entry, so the list may hold several faces.
    for (int e : edges) edgeFaces[e].push_back(face);
}

VirtCollapseFacTopoEdg::VirtCollapseFacTopoEdg(int f, const EdgeChain& c1Edges, const std::vector<int>& c1Vertices,
                                               double c1Weight, const EdgeChain& c2Edges,
                                               const std::vector<int>& c2Vertices, double c2Weight,
                                               const std::set<int>& capEdges, const DomAdj& adj)
    : VirtCollapseFacTopo(f), chain1Edges(c1Edges), chain1Vertices(c1Vertices), chain1Weight(c1Weight),
      chain2Edges(c2Edges), chain2Vertices(c2Vertices), chain2Weight(c2Weight) {
    TAVREL_ASSERT(!chain1Vertices.empty());
    // d is the vertex where chain 2 has to begin. It starts as the front of chain 1 and moves to
    // the far end of the start cap if there is one. e, the end of chain 1, tells the end cap from
    // the start cap.
    int d = chain1Vertices.front();
    const int e = chain1Vertices.back();
    if (!capEdges.empty()) {
        std::map<int, int> component;
        const int n = adj.getMfdConComp(1, capEdges, component);
        // A strip between two chains has room for one cap at each end, so a third group of cap
        // edges cannot be placed. The face number is reported counting from 1.
        if (n > 2) QN_THROW("Internal_geometry_error", "Face", face + 1);
        if (n == 1) {
            orderEdges(adj, capEdges, startCapEdges, startCapVertices);
            // A single cap that touches the end of chain 1 is the end cap. For a closed chain 1, d
            // and e are the same vertex, so the slit of a ring lands here and d stays unchanged.
            if (startCapVertices.front() == e || startCapVertices.back() == e) {
                std::swap(startCapEdges, endCapEdges);
                std::swap(startCapVertices, endCapVertices);
                if (endCapVertices.front() == e) DomAdj::reverseOrdering(endCapEdges, endCapVertices);
            } else {
                // Caps run from chain 2 to chain 1, so a cap that begins on chain 1 is reversed.
                // addToMergeLists depends on this when it gives the front chain 2's weight and the
                // back chain 1's weight.
                if (startCapVertices.front() == d) DomAdj::reverseOrdering(startCapEdges, startCapVertices);
                d = startCapVertices.front();
            }
        } else {
            std::set<int> first, second;
            for (const auto& [edge, c] : component) {
                if (c == 1)
                    first.insert(edge);
                else if (c == 2)
                    second.insert(edge);
                else
                    QN_THROW("Internal_geometry_error", "Face", face + 1);
            }
            orderEdges(adj, first, startCapEdges, startCapVertices);
            orderEdges(adj, second, endCapEdges, endCapVertices);
            // The component numbers do not tell which cap lies at which end, so the one touching e
            // is moved to the end. With chain 1 as 1, 2, 3 and cap edges 1-6 and 3-4, the start
            // cap becomes 6, 1 and the end cap 4, 3.
            if (startCapVertices.front() == e || startCapVertices.back() == e) {
                std::swap(startCapEdges, endCapEdges);
                std::swap(startCapVertices, endCapVertices);
            }
            if (startCapVertices.front() == d) DomAdj::reverseOrdering(startCapEdges, startCapVertices);
            if (endCapVertices.front() == e) DomAdj::reverseOrdering(endCapEdges, endCapVertices);
            d = startCapVertices.front();
        }
    }
    // Chain 2 has to run side by side with chain 1, so it is turned around if it does not begin at
    // d. In the example above d is 6, and a chain 4, 5, 6 becomes 6, 5, 4. A closed chain is left
    // alone, as its direction was settled by the caller.
    if (!chain2Vertices.empty() && !isClosed(chain2Vertices) && chain2Vertices.front() != d)
        DomAdj::reverseOrdering(chain2Edges, chain2Vertices);
}

// Takes chains and caps exactly as given, without sorting or reversing. The caller has to supply
// both chains in the same sense and each cap running from chain 2 to chain 1.
VirtCollapseFacTopoEdg::VirtCollapseFacTopoEdg(int f, const EdgeChain& c1Edges, const std::vector<int>& c1Vertices,
                                               double c1Weight, const EdgeChain& c2Edges,
                                               const std::vector<int>& c2Vertices, double c2Weight,
                                               const EdgeChain& sEdges, const std::vector<int>& sVertices,
                                               const EdgeChain& eEdges, const std::vector<int>& eVertices)
    : VirtCollapseFacTopo(f), chain1Edges(c1Edges), chain1Vertices(c1Vertices), chain1Weight(c1Weight),
      chain2Edges(c2Edges), chain2Vertices(c2Vertices), chain2Weight(c2Weight), startCapEdges(sEdges),
      startCapVertices(sVertices), endCapEdges(eEdges), endCapVertices(eVertices) {}

void VirtCollapseFacTopoEdg::addToMergeLists(std::vector<int>& mergeFrom, std::vector<int>& mergeTo,
                                             std::map<int, double>& weights,
                                             std::map<int, std::vector<int>>& edgeFaces) const {
    // Merges only within the caps; the chains themselves are not paired here. Consecutive cap
    // vertices are linked, so cap 6, 8, 1 gives 6-8 and 8-1 in both directions. A cap of one
    // vertex adds no pairs, and that vertex gets the lower of the two chain weights.
    for (const std::vector<int>* cap : {&startCapVertices, &endCapVertices}) {
        if (cap->empty()) continue;
        for (std::size_t k = 0; k + 1 < cap->size(); ++k) pairBoth(mergeFrom, mergeTo, (*cap)[k], (*cap)[k + 1]);
        keepLower(weights, cap->front(), chain2Weight);
        keepLower(weights, cap->back(), chain1Weight);
    }
    for (const EdgeChain* cap : {&startCapEdges, &endCapEdges})
        for (const auto& [edge, dir] : *cap) edgeFaces[edge].push_back(face);
}

// --- Collapse data ---

FaceCollData::FaceCollData(int f, bool selection, std::set<int> a, std::set<int> b, std::set<int> c)
    : face(f), hasSelection(selection), edgesA(std::move(a)), edgesB(std::move(b)), edgesC(std::move(c)) {}

FaceCollData::~FaceCollData() = default;

bool FaceCollData::orderChains(const Geom3Virtual& geom, const DomAdj& adj, const DomAdj& adjFull,
                               EdgeChain& chain1Edges, std::vector<int>& chain1Vertices, double& chain1Weight,
                               EdgeChain& chain2Edges, std::vector<int>& chain2Vertices, double& chain2Weight) const {
    // With a selection these values stand, so edge set A, the edges to keep, becomes chain 1 with
    // weight 0 and set B gets weight 1. Otherwise the geometry decides, and the lower weight goes
    // first.
    double weightA = 0.0, weightB = 1.0;
    if (!hasSelection) computeChainWeights(geom, adjFull, adj, getEndsA(adj), edgesA, getEndsB(adj), edgesB, weightA, weightB);
    const bool aFirst = weightA < weightB;
    orderEdges(adj, aFirst ? edgesA : edgesB, chain1Edges, chain1Vertices);
    orderEdges(adj, aFirst ? edgesB : edgesA, chain2Edges, chain2Vertices);
    chain1Weight = aFirst ? weightA : weightB;
    chain2Weight = aFirst ? weightB : weightA;
    // The caller needs to know which set became chain 1 in order to pick the matching cut vertex,
    // as the chains no longer show it.
    return aFirst;
}

// All three sets start empty and are filled by decide. Without that call makePlan would see no
// edges and build a vertex plan with no vertices.
FaceCollDataOneEdgeComp::FaceCollDataOneEdgeComp(int f) : FaceCollData(f, false, {}, {}, {}) {}

// The selection fixes the roles: A is kept, B is removed and C holds the remaining edges. decide
// asserts that there is no selection, so it must not be called on such an object.
FaceCollDataOneEdgeComp::FaceCollDataOneEdgeComp(int f, const std::set<int>& keepEdges,
                                                 const std::set<int>& removeEdges, const std::set<int>& otherEdges)
    : FaceCollData(f, true, keepEdges, removeEdges, otherEdges) {}

namespace {

std::pair<int, int> chainEnds(const DomAdj& adj, const std::set<int>& edges) {
    EdgeChain chain;
    std::vector<int> vertices;
    const bool closed = orderEdges(adj, edges, chain, vertices);
    TAVREL_ASSERT(!vertices.empty());
    // The ordered list of a loop does not repeat its start, so its last entry would be a neighbour
    // rather than the end. A loop therefore reports its first vertex twice.
    return {vertices.front(), closed ? vertices.front() : vertices.back()};
}

} // namespace

std::pair<int, int> FaceCollDataOneEdgeComp::getEndsA(const DomAdj& adj) const { return chainEnds(adj, edgesA); }

std::pair<int, int> FaceCollDataOneEdgeComp::getEndsB(const DomAdj& adj) const { return chainEnds(adj, edgesB); }

CollapsePlanPtr FaceCollDataOneEdgeComp::makePlan(const Geom3Virtual& geom, const DomAdj& adj,
                                                  const DomAdj& adjFull) const {
    // An empty set A means collapse to a vertex, the state decide leaves after moving the whole
    // loop to C. Set B has to be empty as well, since the vertex plan has no place for it.
    if (!edgesA.empty()) {
        EdgeChain c1, c2;
        std::vector<int> v1, v2;
        double w1 = 0.0, w2 = 0.0;
        orderChains(geom, adj, adjFull, c1, v1, w1, c2, v2, w2);
        return std::make_shared<VirtCollapseFacTopoEdg>(face, c1, v1, w1, c2, v2, w2, edgesC, adj);
    }
    TAVREL_ASSERT(edgesB.empty());
    const AdjList& edgVtx = adj.getAdjForDimPair(1, 0, MergeVoids);
    // Neighbouring edges share vertices, and the set removes these repeats. It also sorts them, so
    // the lowest vertex number comes first and is the one the others are paired with.
    std::set<int> vertices;
    for (int e : edgesC) {
        const auto [s, t] = edgeEnds(edgVtx, e);
        vertices.insert(s);
        vertices.insert(t);
    }
    return std::make_shared<VirtCollapseFacTopoVtx>(face, std::vector<int>(vertices.begin(), vertices.end()), edgesC,
                                                    geom, adjFull);
}

FaceCollDataAnnulus::FaceCollDataAnnulus(int f, bool selection, std::set<int> a, std::set<int> b, std::set<int> c,
                                         int va, int vb)
    : FaceCollData(f, selection, std::move(a), std::move(b), std::move(c)), vtxA(va), vtxB(vb) {}

bool FaceCollDataAnnulus::decide(const Geom3Virtual&, const DomAdj&, const std::set<int>&, double, bool,
                                 std::vector<int>&) {
    // There is nothing left to decide: buildFaceCollData has already found the loops, the slit and
    // the cut vertices, so the arguments are ignored.
    return true;
}

std::pair<int, int> FaceCollDataAnnulus::getEndsA(const DomAdj&) const { return {vtxA, vtxA}; }

std::pair<int, int> FaceCollDataAnnulus::getEndsB(const DomAdj&) const { return {vtxB, vtxB}; }

CollapsePlanPtr FaceCollDataAnnulus::makePlan(const Geom3Virtual& geom, const DomAdj& adj,
                                              const DomAdj& adjFull) const {
    EdgeChain c1, c2;
    std::vector<int> v1, v2;
    double w1 = 0.0, w2 = 0.0;
    const bool aFirst = orderChains(geom, adj, adjFull, c1, v1, w1, c2, v2, w2);
    TAVREL_ASSERT(!c1.empty() && !c2.empty());
    // Both loops have to start at their cut vertex, so that position 0 of one faces position 0 of
    // the other. Which vertex belongs to which chain depends on the weights, hence aFirst.
    DomAdj::rotateEdgeLoop(aFirst ? vtxA : vtxB, c1, v1);
    DomAdj::rotateEdgeLoop(aFirst ? vtxB : vtxA, c2, v2);
    std::map<int, int> sign;
    for (const auto& [e, value] : rowOf(adj.getAdjForDimPair(2, 1, MergeVoids), face))
        if (value != 2) sign[e] = value == 1 ? 1 : -1;
    const auto s1 = sign.find(c1.front().first), s2 = sign.find(c2.front().first);
    TAVREL_ASSERT(s1 != sign.end());
    TAVREL_ASSERT(s2 != sign.end());
    // A direction times its sign tells whether the walk follows the face's orientation. The two
    // boundary loops of a ring are oriented against each other, so equal products mean that the
    // chains go around in opposite senses, and chain 2 is reversed to run alongside chain 1.
    if (c2.front().second * s2->second == c1.front().second * s1->second) DomAdj::reverseOrdering(c2, v2);
    // Closing the lists comes last, since orderEdges gives them without a repeated start. The
    // constructor recognises a closed chain 2 by this repeat and then leaves its direction alone.
    v1.push_back(v1.front());
    v2.push_back(v2.front());
    return std::make_shared<VirtCollapseFacTopoEdg>(face, c1, v1, w1, c2, v2, w2, edgesC, adj);
}

void buildFaceCollData(const std::vector<int>& faces, const std::set<int>& keepEdges,
                       const std::set<int>& removeEdges, const std::vector<std::set<int>>& faceEdgeSets,
                       const Geom3Virtual& geom, const VirtualTopo& topo, const DomAdj& adj, const DomAdj& adjFull,
                       bool singleLoopOnly, bool report, std::vector<std::shared_ptr<FaceCollData>>& out) {
    TAVREL_ASSERT(faceEdgeSets.size() == faces.size());
    std::set<int> meshControl, unsupported, isolatedVertices;
    // The output list may already hold entries from earlier calls, so its size now is what later
    // shows whether this call accepted a face.
    const std::size_t accepted0 = out.size();
    const AdjList& facEdg = adj.getAdjForDimPair(2, 1, MergeVoids);
    const bool selection = !keepEdges.empty();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const int f = faces[i];
        if (topo.isAdjToMeshControlEnt(2, f, adj, adjFull)) {
            // Rejected faces are collected with numbers counted from 1, for the messages at the
            // end. A face is filed under the first check it fails.
            meshControl.insert(f + 1);
            continue;
        }
        if (adj.checkIsolVtxInEnt2(f)) {
            isolatedVertices.insert(f + 1);
            continue;
        }
        std::map<int, int> component;
        const int n = adj.getMfdConComp(1, faceEdgeSets[i], component);
        if (n == 1) {
            // The selected edges may not cover the whole boundary. What is neither kept nor
            // removed becomes the cap set, the edges that shrink between the two chains.
            if (selection) {
                std::set<int> other;
                for (const auto& item : rowOf(facEdg, f))
                    if (keepEdges.count(item.first) == 0 && removeEdges.count(item.first) == 0) other.insert(item.first);
                out.push_back(std::make_shared<FaceCollDataOneEdgeComp>(f, keepEdges, removeEdges, other));
            } else {
                out.push_back(std::make_shared<FaceCollDataOneEdgeComp>(f));
            }
            continue;
        }
        // Two components can be a plain ring, and three can be two loops plus the slit joining
        // them. Other counts have no plan, and a caller that asks for single loops gets neither of
        // these.
        if (n < 1 || n > 3 || singleLoopOnly) {
            unsupported.insert(f + 1);
            continue;
        }
        std::set<int> loopA, loopB, slit;
        int va = -1, vb = -1;
        const bool cut = n == 2 ? annulusCut(geom, adj, f, faceEdgeSets[i], component, loopA, loopB, va, vb)
                                : slitCut(adj, f, faceEdgeSets[i], component, loopA, loopB, slit, va, vb);
        std::shared_ptr<FaceCollData> data;
        if (cut && !selection) {
            data = std::make_shared<FaceCollDataAnnulus>(f, false, loopA, loopB, slit, va, vb);
        } else if (cut && loopA == keepEdges && loopB == removeEdges) {
            data = std::make_shared<FaceCollDataAnnulus>(f, true, keepEdges, removeEdges, slit, va, vb);
        } else if (cut && loopA == removeEdges && loopB == keepEdges) {
            data = std::make_shared<FaceCollDataAnnulus>(f, true, keepEdges, removeEdges, slit, vb, va);
        }
        if (data)
            out.push_back(std::move(data));
        else
            unsupported.insert(f + 1);
    }
    if (!report) return;
    if (!meshControl.empty())
        QN_THROW("Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities",
                 "Face", meshControl);
    // With a selection it is enough that one face was accepted, and the others are passed over
    // without a message. Mesh control faces are reported before this and stop the operation either
    // way.
    if (!selection || out.size() == accepted0) {
        if (!unsupported.empty()) QN_THROW("Unsupported_face_topology", "Face", unsupported);
        if (!isolatedVertices.empty()) QN_THROW("Isolated_vertices_are_not_allowed", "Face", isolatedVertices);
    }
}

void computeChainWeights(const Geom3Virtual& geom, const DomAdj& adjFull, const DomAdj& adj,
                         std::pair<int, int> endsA, const std::set<int>& edgesA, std::pair<int, int> endsB,
                         const std::set<int>& edgesB, double& weightA, double& weightB) {
    const AdjList& edgFac = adjFull.getAdjForDimPair(1, 2, MergeVoids);
    // The largest number of faces at any edge of either chain is the common scale, so that the
    // weights of both chains can be compared.
    int most = 0;
    for (const std::set<int>* s : {&edgesA, &edgesB})
        for (int e : *s) most = std::max(most, static_cast<int>(rowOf(edgFac, e).size()));
    const AdjList& realEdgFac = geom.getGeomReal()->getDomAdj()->getAdjForDimPair(1, 2, DropVoids);
    Geom3Virtual::FaceAngleCache cache;
    const int numEdges = adj.getNumEnt(1);
    auto chainWeight = [&](const std::set<int>& edges, int& smallest) {
        double w = std::numeric_limits<double>::infinity();
        smallest = numEdges;
        for (int e : edges) {
            const AdjSet& faces = rowOf(edgFac, e);
            const int n = static_cast<int>(faces.size());
            // Edges with more faces get a lower weight, down to 0.1, and so tend to become chain
            // 1. With a largest count of 3, an edge with 3 faces gets 0.1 and one with 2 faces
            // gets 0.333. An edge with fewer than two faces gets 0.1 more.
            double t = most == 0 ? 0.1 : std::max(0.1, static_cast<double>(most - n) / static_cast<double>(most));
            if (n < 2) t += 0.1;
            if (n == 2) {
                const int f1 = faces.begin()->first, f2 = std::next(faces.begin())->first;
                const double alpha = geom.edgeMaxFacAngleCalc(e, f1, f2, true, realEdgFac, cache);
                // Between two faces the angle adds up to 0.1: an angle of pi adds the minimum
                // 0.01, pi / 2 adds 0.05. It refines the order set by the face counts.
                t += std::max(0.01, (kPi - alpha) * 0.1 / kPi);
            }
            // The best single edge decides for the whole chain. The lowest edge number is kept
            // alongside to break ties later.
            w = std::min(w, t);
            smallest = std::min(smallest, e);
        }
        return w;
    };
    int smallestA = 0, smallestB = 0;
    weightA = chainWeight(edgesA, smallestA);
    weightB = chainWeight(edgesB, smallestB);

    // A start or end vertex common to both chains is listed once, as the summing below credits it
    // to each chain it belongs to. For two closed loops with different cut vertices the list is
    // vA, vB, vA, vB, and the two halves add up to the full value.
    std::vector<int> ends{endsA.first};
    if (endsB.first != endsA.first) ends.push_back(endsB.first);
    ends.push_back(endsA.second);
    if (endsB.second != endsA.second) ends.push_back(endsB.second);
    std::vector<std::pair<double, int>> records;
    computeEdgAngleData(geom, ends, adjFull, records);
    TAVREL_ASSERT(records.size() == ends.size());
    double sA = 0.0, sB = 0.0;
    for (const auto& [w, v] : records) {
        if (v == endsA.first || v == endsA.second) sA += 0.5 * w;
        if (v == endsB.first || v == endsB.second) sB += 0.5 * w;
    }
    // The angle data at the ends is scaled by 0.01 with a floor of 0.001, so for moderate values
    // it matters mainly when the edge weights are close.
    weightA += std::max(0.001, 0.01 * sA);
    weightB += std::max(0.001, 0.01 * sB);
    const double count = static_cast<double>(std::max(numEdges, 1));
    // Rounding up to steps of 0.0001 turns nearly equal weights into equal ones, and the lowest
    // edge number then adds a fraction of one step. A weight of 0.34337 with lowest edge 5 of 20
    // becomes (3434 + 0.25) * 0.0001 = 0.343425. Chains without common edges have different lowest
    // edges, so the tie is broken.
    weightA = (std::ceil(weightA * 10000.0) + smallestA / count) * 0.0001;
    weightB = (std::ceil(weightB * 10000.0) + smallestB / count) * 0.0001;
    TAVREL_ASSERT(weightA != weightB);
}

// --- The shape of a one-loop face ---

namespace {

// Piece lengths by piece number (index 0 unused up to count).
std::vector<double> pieceLengths(const CollapsePolygons& polygons, const std::vector<int>& pieceIds, int count) {
    // One slot more than the count, because number 0 is a valid id too: splitIntoTwoSides gives it
    // to the short end pieces. An edge without a polygon adds length 0.
    std::vector<double> lengths(at(count + 1), 0.0);
    for (std::size_t k = 0; k < pieceIds.size(); ++k) {
        const int p = pieceIds[k];
        TAVREL_ASSERT(p >= 0 && p <= count);
        lengths[at(p)] += polygonLength(polygons[k]);
    }
    return lengths;
}

// The piece after p (1-based, cyclic over b pieces) and the one before it.
int nextPiece(int p, int b) { return p % b + 1; }
// Adding b - 2 before the remainder keeps the value from going negative for piece 1: with b = 5 it
// gives 4 % 5 + 1 = 5, and piece 3 gives 6 % 5 + 1 = 2.
int prevPiece(int p, int b) { return (p + b - 2) % b + 1; }

} // namespace

// Tests whether a loop of four or more pieces is a strip: two sides with equally many pieces that
// match in length and bend, closed at each end by a short piece or a sharp corner. On success the
// ids become 1 and 2 for the sides and 0 for the short ends, and pieceCount becomes 2. On failure
// both stay as they were.
bool splitIntoTwoSides(const EdgeChain& loopEdges, const CollapsePolygons& edgePolygons,
                       const std::vector<double>& cornerAngles, int& pieceCount, std::vector<int>& pieceIds) {
    const int b = pieceCount;
    TAVREL_ASSERT(b >= 4);
    TAVREL_ASSERT(edgePolygons.size() == loopEdges.size() && pieceIds.size() == loopEdges.size());
    TAVREL_ASSERT(cornerAngles.size() >= at(b));
    const std::vector<double> length = pieceLengths(edgePolygons, pieceIds, b);
    // Corner k lies at the end of piece k + 1.
    auto endCorner = [&](int p) { return cornerAngles[at(p - 1)]; };
    auto startCorner = [&](int p) { return cornerAngles[at(prevPiece(p, b) - 1)]; };

    std::vector<std::pair<double, int>> sorted;
    for (int p = 1; p <= b; ++p) sorted.emplace_back(length[at(p)], p);
    std::stable_sort(sorted.begin(), sorted.end());
    int k = 0;
    // Looks for the first jump by more than a factor of 5 in the sorted lengths; k is the number
    // of pieces below it. Lengths 1, 1.2, 10, 11 give k = 2, because 0.2 * 10 exceeds 1.2. Without
    // a jump k is 0, and a strip has at most two short ends.
    for (int j = 1; j < b; ++j)
        if (0.2 * sorted[at(j)].first > sorted[at(j - 1)].first) {
            k = j;
            break;
        }
    if (k > 2) return false;
    const int s1 = k >= 1 ? sorted[0].second : -1;
    const int s2 = k == 2 ? sorted[1].second : -1;

    if (k == 2) {
        const bool neighbours = nextPiece(s1, b) == s2 || nextPiece(s2, b) == s1;
        bool skewed = false;
        for (double a : {startCorner(s1), endCorner(s1), startCorner(s2), endCorner(s2)})
            skewed = skewed || std::abs(a - kPi / 2) > kPi / 3;
        // Short ends should lie apart and meet the sides within 60 degrees of a right angle.
        // Otherwise they pass only if the longer of them is under 2 percent of the next piece,
        // where the angles matter little.
        if ((neighbours || skewed) && sorted[1].first >= 0.02 * sorted[2].first) return false;
    }

    // The first side runs from piece c up to, but not including, piece end. The cases below differ
    // in what bounds it: two short pieces, one short piece and a sharp corner, or two sharp
    // corners.
    int c = -1, end = -1;
    if (k == 2) {
        c = nextPiece(s1, b);
        end = s2;
    } else if (k == 1) {
        c = nextPiece(s1, b);
        double smallest = kPi;
        int at0 = -1;
        for (int j = 0; j < b; ++j) {
            const double a = cornerAngles[at(j)];
            if (a < smallest) {
                smallest = a;
                at0 = j;
            } else if (a < kPi / 6) {
                return false;
            }
        }
        if (smallest > kPi / 6) return false;
        TAVREL_ASSERT(at0 != -1);
        // Corner at0 counts from 0 and lies at the end of piece at0 + 1, so the other side begins
        // with the piece after that one.
        end = nextPiece(at0 + 1, b);
    } else {
        // Without short pieces, the two smallest corners are the tips of the strip. The second
        // smallest still has to be at most 30 degrees, and the side then runs from one tip to the
        // other.
        double smallest = kPi, second = kPi;
        int at0 = -1, at1 = -1;
        for (int j = 0; j < b; ++j) {
            const double a = cornerAngles[at(j)];
            if (a < smallest) {
                second = smallest;
                at1 = at0;
                smallest = a;
                at0 = j;
            } else if (a < second) {
                second = a;
                at1 = j;
            } else if (a < kPi / 6) {
                return false;
            }
        }
        if (second > kPi / 6) return false;
        TAVREL_ASSERT(at0 != -1 && at1 != -1);
        c = nextPiece(at0 + 1, b);
        end = nextPiece(at1 + 1, b);
    }

    std::vector<int> side1;
    std::vector<double> side1Corners;
    for (int p = c, steps = 0; p != end; p = nextPiece(p, b), ++steps) {
        TAVREL_ASSERT(steps < b);
        // Collects the corners inside the side, so entry m - 1 is the corner between its pieces m
        // - 1 and m. The first piece adds none, as its start corner belongs to the strip's end.
        if (!side1.empty()) side1Corners.push_back(startCorner(p));
        side1.push_back(p);
    }
    const int l = static_cast<int>(side1.size());
    // Both sides need the same number of pieces, as they are compared one by one. With b = 6 and k
    // = 2 that means two on each side; an odd b - k cannot pass.
    if (l != b - l - k) return false;

    // Side 1 is walked forward and side 2 backward from the same end, so piece m and e face each
    // other at every step.
    int e = prevPiece(k >= 1 ? s1 : c, b);
    std::set<int> side2;
    for (int m = 0; m < l; ++m, e = prevPiece(e, b)) {
        const double l1 = length[at(side1[at(m)])];
        // Facing pieces may differ by half the length of the piece on side 1: for length 10 the
        // other may measure 5 to 15.
        if (std::abs(l1 - length[at(e)]) / l1 > 0.5) return false;
        // In a strip of even width, a bend that is wide on one side is narrow on the other, and
        // the two inner angles add up to 360 degrees. A corner of 200 degrees expects 160 opposite
        // it, with 30 degrees of tolerance.
        if (m > 0 && std::abs(side1Corners[at(m - 1)] - (2 * kPi - endCorner(e))) > kPi / 6) return false;
        side2.insert(e);
    }

    const std::set<int> one(side1.begin(), side1.end());
    // An absent short piece is -1, which matches no id, so the same line serves for zero, one or
    // two short ends.
    for (int& id : pieceIds) id = (id == s1 || id == s2) ? 0 : one.count(id) != 0 ? 1 : 2;
    pieceCount = 2;
    return true;
}

// Chooses between two facing chains and a collapse to one vertex. The loop is split into smooth
// pieces and their number f leads to the case: more than four is reduced or refused, three and
// four are judged by lengths and angles, two are compared directly, fewer go to a vertex.
// boundaryVertices receives the ordered loop as a by-product.
bool FaceCollDataOneEdgeComp::decide(const Geom3Virtual& geom, const DomAdj& adj, const std::set<int>& faceEdges,
                                     double tol, bool throwOnFail, std::vector<int>& boundaryVertices) {
    TAVREL_ASSERT(!hasSelection);
    auto fail = [&]() {
        if (throwOnFail)
            QN_THROW("Failed_to_determine_how_to_collapse_this_face_Use_the_Merge_Edges_or_Collapse_Edges_operation_instead",
                     "Face", face + 1);
        return false;
    };
    EdgeChain loop;
    orderEdges(adj, faceEdges, loop, boundaryVertices);
    if (!loop.empty()) {
        int orientation = -1;
        for (const auto& [g, value] : rowOf(adj.getAdjForDimPair(1, 2, MergeVoids), loop.front().first))
            if (g == face) orientation = value == 1 ? 1 : -1;
        // The loop has to follow the face's own orientation before the corner angles are computed.
        // The first edge is enough to tell, since reversing turns the whole loop.
        if (loop.front().second != orientation) DomAdj::reverseOrdering(loop, boundaryVertices);
    }
    CollapsePolygons polygons;
    polygons.reserve(loop.size());
    // Built after the loop has its final direction, so that polygons, pieceIds and loop share one
    // index.
    for (const auto& [e, dir] : loop) polygons.push_back(geom.getEdgePolygon(e, false));

    // Moves every loop edge to set C and leaves A empty, which is what makes makePlan build a
    // vertex plan.
    auto toVertex = [&]() {
        for (const auto& [e, dir] : loop) edgesC.insert(e);
        return true;
    };
    std::vector<int> pieceIds;
    std::vector<double> corners;
    int startIx = -1;
    int f = loop.empty() ? 0
                         : geom.getContinuousTangentEdgeCC(face, loop, boundaryVertices, polygons, pieceIds, corners,
                                                           startIx, 0.9);
    if (f > 4 && corners.size() >= 5) {
        std::vector<double> offs;
        for (double a : corners) offs.push_back(std::abs(a - kPi));
        std::sort(offs.begin(), offs.end(), std::greater<double>());
        // Four corners that turn by more than 60 degrees while the fifth turns by less than 30
        // suggest a four-sided face with a slight extra bend. The pieces are then found again with
        // cos(pi / 6), about 0.866, in place of 0.9, which matches the 30 degrees tested here.
        if (offs[4] < kPi / 6 && offs[3] > kPi / 3)
            f = geom.getContinuousTangentEdgeCC(face, loop, boundaryVertices, polygons, pieceIds, corners, startIx,
                                                std::sqrt(3.0) / 2);
    }
    auto piece = [&](int p) {
        std::set<int> out;
        for (std::size_t k = 0; k < loop.size(); ++k)
            if (pieceIds[k] == p) out.insert(loop[k].first);
        return out;
    };
    if (f > 3) {
        if (splitIntoTwoSides(loop, polygons, corners, f, pieceIds)) {
            // After the split, number 0 holds the short ends, which become caps. f is now 2, so
            // the code goes on with the two-piece case below.
            const std::set<int> ends = piece(0);
            edgesC.insert(ends.begin(), ends.end());
        }
        if (f > 4) return fail();
    }
    if (f == 3 || f == 4) {
        const std::vector<double> length = pieceLengths(polygons, pieceIds, f);
        double s = 0.0;
        for (int p = 1; p <= f; ++p) s += length[at(p)];
        // A boundary no longer than the tolerance in total is treated as a point, whatever its
        // shape.
        if (tol >= s) return toVertex();
        if (f == 4 && corners.size() == 4) {
            std::vector<std::pair<double, int>> byAngle;
            for (std::size_t j = 0; j < corners.size(); ++j) byAngle.emplace_back(corners[j], static_cast<int>(j));
            std::sort(byAngle.begin(), byAngle.end());
            // Two tips under 30 degrees and two corners within 45 degrees of straight describe a
            // sliver with two sides, each possibly bent once. It is handled as two pieces instead
            // of four.
            if (byAngle[1].first < kPi / 6 && std::abs(byAngle[2].first - kPi) < kPi / 4 &&
                std::abs(byAngle[3].first - kPi) < kPi / 4) {
                const std::set<int> sharp{byAngle[0].second, byAngle[1].second};
                std::vector<int> renumber(at(f + 1), 0);
                int number = 1;
                for (int p = 1; p <= f; ++p) {
                    renumber[at(p)] = number;
                    // The number switches between 1 and 2 after each piece that ends in a sharp
                    // corner. With sharp corners 0 and 2, pieces 1 to 4 become 1, 2, 2, 1, so the
                    // first and the last join across the start of the loop.
                    if (sharp.count(p - 1) != 0) number = 3 - number;
                }
                for (int& id : pieceIds) id = renumber[at(id)];
                f = 2;
            }
        }
        if (f == 3 || f == 4) {
            std::vector<std::pair<double, int>> byLength;
            for (int p = 1; p <= f; ++p) byLength.emplace_back(length[at(p)], p);
            std::stable_sort(byLength.begin(), byLength.end());
            // Lengths are in ascending order, so L(0) is the shortest piece and L(f - 1) the
            // longest.
            auto L = [&](int i) { return byLength[at(i)].first; };
            double amax = 0.0, amin = 2 * kPi;
            for (double a : corners) {
                amax = std::max(amax, a);
                amin = std::min(amin, a);
            }
            // A corner above 202.5 degrees makes the face strongly concave, and it is refused. It
            // is let through if the longest piece is less than 4 times the next and the piece two
            // places below the longest is under 1 percent of that next one.
            if (amax > 9 * kPi / 8 && !(L(f - 1) / L(f - 2) < 4 && L(f - 3) / L(f - 2) < 0.01)) return fail();
            auto take = [&](std::set<int>& to, int i) {
                const std::set<int> edges = piece(byLength[at(i)].second);
                to.insert(edges.begin(), edges.end());
            };
            if (f == 3) {
                // A flat triangle: one corner above 135 degrees, and two similar short sides that
                // together barely exceed the long one. The long side faces the other two. Lengths
                // 10, 5.2, 5.2 give ratios 1.04 and 1.04 and pass.
                if (amax > 3 * kPi / 4 && L(1) / L(0) < 2 && (L(0) + L(1)) / L(2) < 1.25) {
                    take(edgesA, 2);
                    take(edgesB, 1);
                    take(edgesB, 0);
                    return true;
                }
                // A narrow wedge: two long sides of similar length face each other and the short
                // one is the cap. Lengths 10, 9, 3 give 1.11 and 0.3 and pass if the smallest
                // corner is under 45 degrees.
                if (amin < kPi / 4 && L(2) / L(1) < 1.25 && L(0) / L(2) < 0.7) {
                    take(edgesA, 2);
                    take(edgesB, 1);
                    take(edgesC, 0);
                    return true;
                }
                // A triangle of neither kind has no clear pair of sides. When a failure would
                // throw, it collapses to a vertex instead; otherwise the caller just gets false.
                return throwOnFail ? toVertex() : false;
            }
            // With the longest side less than twice the shortest, no direction stands out and the
            // face shrinks to a vertex.
            if (L(3) / L(0) < 2) return toVertex();
            // The two longest pieces become the chains and the two shortest the caps. This needs
            // either corners that are all above 60 degrees, or two long pieces within a factor of
            // 2 with the third under a quarter of the second.
            if (amin > kPi / 3 || (L(3) / L(2) < 2 && L(1) / L(2) < 0.25)) {
                take(edgesA, 3);
                take(edgesB, 2);
                take(edgesC, 1);
                take(edgesC, 0);
                return true;
            }
            return fail();
        }
    }
    if (f == 2) {
        // Measured anew, because the piece numbers may have changed since the earlier lengths were
        // taken. Short ends sit in slot 0 and do not count here.
        const std::vector<double> length = pieceLengths(polygons, pieceIds, 2);
        const double l1 = length[1], l2 = length[2];
        // Sides that differ by more than a factor of 3 are not matched against each other: 10
        // against 3 collapses to a vertex, 10 against 4 becomes two chains.
        if (tol >= l1 + l2 || std::max(l1, l2) / std::min(l1, l2) > 3) return toVertex();
        const std::set<int> one = piece(1), two = piece(2);
        edgesA.insert(one.begin(), one.end());
        edgesB.insert(two.begin(), two.end());
        return true;
    }
    // Reached with fewer than two pieces, such as a loop without a corner or a face without edges,
    // where there are no two sides to bring together.
    return toVertex();
}

} // namespace qngeom
