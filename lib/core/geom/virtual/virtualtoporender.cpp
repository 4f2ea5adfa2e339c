// qngeom::VirtualTopo: which real vertices the renderer draws as one point, and the vertex
// into which each collapsed real edge shrinks.
#include "virtualtopo.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "concomp.h"
#include "domadj.h"
#include "exception.h"
#include "virtualentity.h"

// Split off virtualtopo.cpp: failures name the source unit virtualtopo.
#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The edge-vertex row of real edge r; an edge the adjacency does not hold is an inconsistency.
const AdjSet& edgeRow(const AdjList& edgVtx, int r) {
    if (r < 0 || at(r) >= edgVtx.size())
        QN_THROW("Tavrel_assertion_failure", "Edge", r, "The real edge lies outside the real adjacency.");
    return edgVtx[at(r)];
}

// (start, end) of a real edge from its edge-vertex row: a closed edge has its one vertex at
// both ends, an edge without vertices -1 at both.
std::pair<int, int> edgeEnds(const AdjSet& row) {
    if (row.size() == 0) return {-1, -1};
    if (row.size() == 1) return {row[0].first, row[0].first};
    if (row[0].second == -1) return {row[1].first, row[0].first};
    return {row[0].first, row[1].first};
}

} // namespace

void VirtualTopo::getRenderFaceData(const DomAdj& realAdj, std::map<int, int>& vtxRep,
                                    std::map<int, std::pair<int, int>>& edgPart) const {
    if (meshEnt.size() < 2 || numRealEnt.empty()) return;

    // Each further real edge of a part refers to the part's first one.
    RealEntParts parts;
    for (const VirtualEntPtr& e : meshEnt[1]) {
        e->getRealEntParts(parts);
        for (const RealEntList& part : parts) {
            if (part.size() < 2 || part[0].first < 0) continue;
            const auto [r0, s0] = part[0];
            for (std::size_t k = 1; k < part.size(); ++k)
                if (part[k].first >= 0) edgPart.emplace(part[k].first, std::make_pair(r0, s0 * part[k].second));
        }
    }

    // The identification graph: a link from a vertex that gives way (a source) to the vertex
    // it is drawn at (a target).
    const int nv = numRealEnt[0];
    auto vertex = [nv](int v) {
        if (v < 0 || v >= nv)
            QN_THROW("Tavrel_assertion_failure", "Vertex", v, "The real vertex lies outside the real vertex count.");
        return v;
    };
    qnvec::Vector<std::pair<int, int>> links;
    std::set<int> targets, sources;
    if (!edgPart.empty()) {
        const AdjList& edgVtx = realAdj.getAdjForDimPair(1, 0, MergeVoids);
        for (const auto& [r, ref] : edgPart) {
            const auto [a0, a1] = edgeEnds(edgeRow(edgVtx, r));
            const auto [b0, b1] = edgeEnds(edgeRow(edgVtx, ref.first));
            const std::pair<int, int> ends[2] = {{a0, ref.second == 1 ? b0 : b1}, {a1, ref.second == 1 ? b1 : b0}};
            for (const auto& [from, to] : ends) {
                if (from == to || from < 0 || to < 0) continue;
                links.emplace_back(vertex(from), vertex(to));
                targets.insert(to);
                sources.insert(from);
            }
        }
    }

    // A merged vertex draws every member at its kept vertex, which only receives.
    qnvec::Vector<int> mergeTarget;
    getMergedVtxMap(true, mergeTarget);
    for (int i = 0; i < nv && at(i) < mergeTarget.size(); ++i) {
        const int m = mergeTarget[at(i)];
        if (m == -1 || m == i) continue;
        links.emplace_back(i, vertex(m));
        targets.insert(m);
        sources.insert(i);
        targets.erase(i);
        sources.erase(m);
    }
    if (links.empty()) return;

    // Per class the highest vertex that only receives represents it, else the lowest vertex.
    qnvec::Vector<int> comp;
    const int count = conComp(comp, nv, links, true);
    std::vector<int> rep(at(count), -1);
    for (int v = 0; v < nv; ++v) {
        int& r = rep[at(comp[at(v)])];
        if (r == -1 || (targets.count(v) && !sources.count(v))) r = v;
    }
    for (int v = 0; v < nv; ++v) {
        const int r = rep[at(comp[at(v)])];
        if (r != v) vtxRep.emplace(v, r);
    }
}

void VirtualTopo::getRenderEdgeData(const DomAdj& realAdj, const std::map<int, int>& vtxRep,
                                    std::map<int, int>& collVtx) const {
    if (collapsedEnt.empty() || collapsedEnt[0].empty()) return;
    const std::set<int>& collapsed = collapsedEnt[0];

    // Components of the collapsed edges through shared vertices, over the edges the adjacency
    // holds (any other edge fails the vertex check of the walk when it is reached).
    const int ne = realAdj.getNumEnt(1);
    std::set<int> held;
    const bool allHeld = *collapsed.begin() >= 0 && *collapsed.rbegin() < ne;
    if (!allHeld)
        for (int e : collapsed)
            if (e >= 0 && e < ne) held.insert(e);
    std::map<int, int> comp;
    const int count = realAdj.getAdjConComp(1, allHeld ? collapsed : held, comp, std::vector<int>{});
    std::vector<std::vector<int>> members(at(count + 1));
    for (const auto& [e, c] : comp) members[at(c)].push_back(e);

    std::set<int> represents;
    for (const auto& kv : vtxRep) represents.insert(kv.second);
    const AdjList& edgVtx = realAdj.getAdjForDimPair(1, 0, MergeVoids);
    auto ends = [&edgVtx](int e) -> const AdjSet& {
        if (e < 0 || at(e) >= edgVtx.size() || edgVtx[at(e)].size() != 2)
            QN_THROW("Tavrel_assertion_failure", "Edge", e, "A collapsed real edge does not have exactly two vertices.");
        return edgVtx[at(e)];
    };
    auto assign = [&](int e, int v) {
        const auto it = comp.find(e);
        if (it == comp.end())
            QN_THROW("Tavrel_assertion_failure", "Edge", e, "A collapsed real edge has no component.");
        for (int x : members[at(it->second)]) collVtx.emplace(x, v);
    };

    // First a representative at either end, then a represented end, gives the whole component.
    for (int e : collapsed) {
        if (collVtx.count(e)) continue;
        const AdjSet& row = ends(e);
        for (int k = 0; k < 2; ++k)
            if (represents.count(row[k].first)) {
                assign(e, row[k].first);
                break;
            }
    }
    for (int e : collapsed) {
        if (collVtx.count(e)) continue;
        const AdjSet& row = ends(e);
        for (int k = 0; k < 2; ++k) {
            const auto it = vtxRep.find(row[k].first);
            if (it != vtxRep.end()) {
                assign(e, it->second);
                break;
            }
        }
    }
}

} // namespace qngeom
