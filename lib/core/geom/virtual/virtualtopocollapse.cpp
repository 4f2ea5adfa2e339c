// qngeom::VirtualTopo: the collapse and merge primitives, which check a collapse of edges or
// faces and rewrite the full mesh lists into merged, collapsed and removed entities.
#include "virtualtopo.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "concomp.h"
#include "domadj.h"
#include "exception.h"
#include "geomvirtual.h"
#include "tavrelassert.h"
#include "virtualentity.h"
#include "virtuallists.h"

// Split off virtualtopo.cpp: failures name the source unit virtualtopo.
#undef QN_SRC
// Collapsing works in two stages: const methods check the request and plan it, and the apply
// methods then change the entity lists. For edges, collapseEdg settles the edge flags, builds
// vertex groups and edge chains, and flags the faces that vanish; applyCollapseEdg takes such
// groups, chains and flags and rewrites meshEnt. applyCollapseFac does the same kind of rewriting
// one dimension higher. The stages share index conventions: groups and flags refer to the lists as
// they stood during planning, so the lists must not be renumbered in between.
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

using vlist::endsOf;
using vlist::flagOf;

using vlist::rowOf;

// Looks for the entity whatever adjacency code is stored with it, hence the scan over the first
// members only.
bool holds(const AdjSet& row, int entity) {
    for (const auto& item : row)
        if (item.first == entity) return true;
    return false;
}

} // namespace

// Tells whether an edge may shrink to a point. It needs a valid index, no adjacent mesh control
// entity and two distinct end vertices; a failed condition returns false, except that mesh control
// throws when throwOnMeshControl is set.
bool VirtualTopo::checkCollapseEdgAllowed(int edge, const std::vector<int>& edgeFlags, const DomAdj& physAdj,
                                          const DomAdj& meshAdj, bool throwOnMeshControl) const {
    const AdjList& edgVtx = physAdj.getAdjForDimPair(1, 0, MergeVoids);
    if (edge < 0 || at(edge) >= edgVtx.size()) return false;
    if (isAdjToMeshControlEnt(1, edge, physAdj, meshAdj)) {
        if (throwOnMeshControl)
            QN_THROW("Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities", "Edge",
                     edge + 1);
        return false;
    }
    int a = -1, b = -1;
    if (!endsOf(edgVtx[at(edge)], a, b) || a == b) return false;
    // A second edge between the same two vertices that stays would become closed.
    const AdjList& vtxEdg = physAdj.getAdjForDimPair(0, 1, MergeVoids);
    const AdjSet& atB = rowOf(vtxEdg, b);
    // With edges 4 and 7 both joining vertices 1 and 2, flagging only 4 is refused because 7
    // stays; flagging both lets both pass this test.
    for (const auto& [e, code] : rowOf(vtxEdg, a))
        if (e != edge && flagOf(edgeFlags, e) != 1 && holds(atB, e)) return false;
    return true;
}

// Refuses an edge that has more than two mesh faces while at most two remain in faces, and an edge
// registered in geomToMeshGeom[1]. Without a slot for dimension 1 nothing can be registered, so
// the edge passes.
bool VirtualTopo::checkMeshControlEdg(int edge, const AdjSet& meshFaces, const AdjSet& faces) const {
    if (meshFaces.size() > 2 && faces.size() <= 2) return false;
    if (geomToMeshGeom.size() < 2) return true;
    return geomToMeshGeom[1].count(edge) == 0;
}

// Finds the faces, or the domains in 2-D, whose whole boundary collapses, flags them in facFlags
// and returns whether there was one. Results that would be invalid throw in strict mode; in loose
// mode the edges causing them go into excludedEdges and the work goes on. Mesh control next to a
// collapsing face throws in both modes.
bool VirtualTopo::collapseEnt(const std::vector<int>& edgeFlags, const DomAdj& physAdj, const DomAdj& meshAdj,
                              bool strict, std::vector<int>& facFlags, std::set<int>& excludedEdges) const {
    const AdjList& entEdg = physAdj.getAdjForDimPair(2, 1, MergeVoids);
    const AdjList& entVtx = physAdj.getAdjForDimPair(2, 0, MergeVoids);
    const AdjList& edgVtx = physAdj.getAdjForDimPair(1, 0, MergeVoids);
    const std::string word = getEntTypeName(sdim, 2, false);
    const std::string name = getEntTypeName(sdim, 2, true);
    // Reads excludedEdges at each call, so an edge excluded for one face no longer counts as
    // collapsing for the faces examined after it.
    auto collapses = [&](int e) { return flagOf(edgeFlags, e) == 1 && !excludedEdges.count(e); };

    // In 2-D the rows are domain labels, row 0 the exterior, and domain n is flagged at n - 1.
    const int first = sdim == 2 ? 1 : 0;
    bool collapsed = false;
    std::set<int> ends;
    for (int f = first; f < static_cast<int>(entEdg.size()); ++f) {
        const AdjSet& edges = entEdg[at(f)];
        const int n = static_cast<int>(edges.size());
        int inside = 0, c = 0;
        for (const auto& [e, code] : edges) {
            // Edges with code 2 lie inside the face and are not part of its boundary, so they are
            // left out of the collapse count.
            if (code == 2)
                ++inside;
            else if (collapses(e))
                ++c;
        }
        if (c == 0) continue;
        const int reported = sdim == 2 ? f : f + 1;
        const int slot = sdim == 2 ? f - 1 : f;
        // For a face with three boundary edges and none inside, c = 3 collapses it entirely, c = 2
        // would leave a boundary of one edge and is handled below, and c = 1 leaves two edges and
        // is accepted.
        if (c == n - inside) {
            bool interior = inside > 0;
            if (!interior) {
                // Without inside edges the face can still hold an isolated vertex: one adjacent to
                // the face that is not an end of any of its edges. Such a vertex would be lost
                // with the face, so it counts as interior too.
                ends.clear();
                for (const auto& [e, code] : edges)
                    for (const auto& v : rowOf(edgVtx, e)) ends.insert(v.first);
                for (const auto& v : rowOf(entVtx, f)) interior = interior || !ends.count(v.first);
            }
            if (interior) {
                if (strict)
                    QN_THROW("The_operation_resulted_in_an_invalid_geometry", word, reported,
                             "A collapsed " + name + " contains interior entities.");
                for (const auto& [e, code] : edges)
                    if (code != 2) excludedEdges.insert(e);
                continue;
            }
            if (isAdjToMeshControlEnt(2, f, physAdj, meshAdj))
                QN_THROW("Failed_to_update_mesh_control_entities_Move_the_operation_above_the_operations_defining_mesh_control_entities", word,
                         reported);
            TAVREL_ASSERT(at(slot) < facFlags.size());
            // The slot is the row itself for faces but one less for domains, so domain 3 sets
            // facFlags[2].
            facFlags[at(slot)] = 1;
            collapsed = true;
        } else if (c + 1 == n - inside) {
            if (strict)
                QN_THROW("The_operation_resulted_in_an_invalid_geometry", word, reported,
                         "The " + name + " boundary was degenerated.");
            for (const auto& [e, code] : edges)
                if (code != 2 && flagOf(edgeFlags, e) != 0) excludedEdges.insert(e);
        }
    }

    // Vertices joined by the collapsing edges share a label.
    const int nv = physAdj.getNumEnt(0);
    const int ne = static_cast<int>(edgVtx.size());
    // This must follow the face loop, since edges excluded there no longer join their end
    // vertices.
    qnvec::Vector<std::pair<int, int>> links;
    for (int e = 0; e < ne; ++e) {
        if (flagOf(edgeFlags, e) == 0 || excludedEdges.count(e)) continue;
        int a = -1, b = -1;
        TAVREL_ASSERT(endsOf(edgVtx[at(e)], a, b));
        links.emplace_back(a, b);
    }
    qnvec::Vector<int> label;
    conComp(label, nv, links, true);

    // An edge that stays with both ends in one component would become closed. An edge without
    // two end vertices (a ring, or one closed at a vertex) is closed already and cannot become so.
    // Loose mode excludes the collapsing edges of such a component, listed per label once.
    std::vector<std::vector<int>> byLabel;
    std::vector<char> labelDone;
    // With edges 0-1, 1-2 and 0-2, collapsing the first two gives all three vertices one label, so
    // the edge 0-2 that stays would start and end at the same point.
    for (int e = 0; e < ne; ++e) {
        if (collapses(e)) continue;
        int a = -1, b = -1;
        if (!endsOf(edgVtx[at(e)], a, b) || a == b) continue;
        const int l = label[at(a)];
        if (l != label[at(b)]) continue;
        if (strict) QN_THROW("The_operation_resulted_in_an_invalid_geometry", "Edge", e + 1, "Edge becomes closed.");
        // The lists of collapsing edges by label are built only when the first such edge turns up.
        // Both ends of a collapsing edge carry the same label, so one end is enough to file it.
        if (byLabel.empty()) {
            byLabel.resize(at(nv));
            labelDone.assign(at(nv), 0);
            for (int k = 0; k < ne; ++k) {
                if (flagOf(edgeFlags, k) == 0 || excludedEdges.count(k)) continue;
                int s = -1, t = -1;
                TAVREL_ASSERT(endsOf(edgVtx[at(k)], s, t) && label[at(s)] == label[at(t)]);
                byLabel[at(label[at(s)])].push_back(k);
            }
        }
        if (labelDone[at(l)]) continue;
        labelDone[at(l)] = 1;
        // Edges excluded here count as staying when the loop reaches them later; their label is
        // already marked done, so they are passed over.
        excludedEdges.insert(byLabel[at(l)].begin(), byLabel[at(l)].end());
    }
    return collapsed;
}

// Extends each group of merging vertices with ignored vertices that lie on the staying edges
// around it. These are found through the real edges behind each virtual edge and the real vertices
// of those. Groups of one vertex are skipped because nothing merges there.
void VirtualTopo::updateAdjAfterCollapse(const DomAdj& physAdj, const DomAdj& realAdj,
                                         const std::vector<int>& edgeFlags, DirGroups& groups) const {
    const AdjList& vtxEdg = physAdj.getAdjForDimPair(0, 1, MergeVoids);
    const AdjList& realEdgVtx = realAdj.getAdjForDimPair(1, 0, MergeVoids);
    const VirtualEntList& edges = ent[1];
    // The ignored vertex entities by real vertex, the first holder of each (as findVirtEntIx
    // searches them), made on first need.
    std::unordered_map<int, int> ignoredHolder;
    bool ignoredListed = false;
    auto hiddenIx = [&](int r) {
        // A real vertex that still has a visible virtual entity is not hidden and must not be
        // pulled into a group.
        if (getVirtEntIx(0, r) != -1) return -1;
        if (!ignoredListed) {
            ignoredListed = true;
            const VirtualEntList& list = meshEnt[0];
            RealEntList held;
            for (std::size_t p = ent[0].size(); p < list.size(); ++p) {
                if (!list[p]->isIgnored()) continue;
                list[p]->getAllRealEnt(false, held);
                for (const auto& [q, dir] : held) ignoredHolder.emplace(q, static_cast<int>(p));
            }
        }
        const auto it = ignoredHolder.find(r);
        return it == ignoredHolder.end() ? -1 : it->second;
    };
    // A hidden vertex joins the first group that reaches it only: one real vertex in two
    // merged vertices would leave the topology inconsistent.
    std::set<int> taken;
    RealEntList reals;
    for (DirGroup& group : groups) {
        if (group.size() == 1) continue;
        std::set<int> around;
        for (const auto& [v, dir] : group)
            for (const auto& [e, code] : rowOf(vtxEdg, v))
                if (flagOf(edgeFlags, e) != 1) around.insert(e);
        std::set<int> hidden;
        for (int e : around) {
            if (at(e) >= edges.size()) continue;
            edges[at(e)]->getAllRealEnt(true, reals);
            for (const auto& [r, dir] : reals)
                for (const auto& [rv, code] : rowOf(realEdgVtx, r)) {
                    const int ix = hiddenIx(rv);
                    if (ix != -1 && !taken.count(ix)) hidden.insert(ix);
                }
        }
        // Appending at the end leaves the first member, the vertex that survives the merge, in
        // place.
        for (int ix : hidden) group.emplace_back(ix, Forward);
        taken.insert(hidden.begin(), hidden.end());
    }
}

namespace {

// The members of one new entity of a merge; empty groups and members outside the list throw
// before anything changes.
void checkGroups(const VirtualTopo::DirGroups& groups, std::size_t size) {
    for (const auto& g : groups) {
        if (g.empty()) QN_THROW("Tavrel_assertion_failure", "A merge group has no member.");
        for (const auto& [m, dir] : g)
            if (m < 0 || at(m) >= size)
                QN_THROW("Tavrel_assertion_failure", "Entity", m, "A merge group names an entity outside the list.");
    }
}

} // namespace

// Rebuilds the vertex list with one entry per group, in group order, followed by the entries
// behind the mesh vertices that no group took. Group order therefore sets the new numbering, and
// each mesh vertex has to appear in one group, as an omitted one is not carried over. For five
// vertices, the groups {0}, {1, 3}, {2}, {4} give four entries and lower the physics count by one.
void VirtualTopo::mergeVtx(const DirGroups& groups) {
    TAVREL_ASSERT(!meshEnt.empty());
    VirtualEntList& list = meshEnt[0];
    checkGroups(groups, list.size());
    const std::size_t tail = at(getNEntMesh(0));
    VirtualEntList next;
    next.reserve(list.size());
    std::set<int> gone, takenIn;
    for (const auto& g : groups) {
        if (g.size() == 1) {
            next.push_back(list[at(g[0].first)]);
            if (at(g[0].first) >= tail) takenIn.insert(g[0].first);
            continue;
        }
        VirtualEntList members;
        members.reserve(g.size());
        for (const auto& [m, dir] : g) {
            members.push_back(list[at(m)]);
            if (at(m) >= tail) takenIn.insert(m);
        }
        // The first member stands for the merged vertex and keeps its place in the count. Ignored
        // members are not subtracted because they are not counted as physics vertices.
        for (std::size_t k = 1; k < g.size(); ++k)
            if (!list[at(g[k].first)]->isIgnored()) gone.insert(g[k].first);
        next.push_back(std::make_shared<MergedVtx>(members));
    }
    // A vertex already taken into a group must not be appended again, or it would be in the list
    // both on its own and as a member.
    for (std::size_t p = tail; p < list.size(); ++p)
        if (!takenIn.count(static_cast<int>(p))) next.push_back(list[p]);
    forgetIdentity();
    numPhysicsEnt[0] -= static_cast<int>(gone.size());
    list.swap(next);
    changed = true;
}

// Works like mergeVtx but also passes a direction per member. Groups should name only edges before
// the tail, because the tail is copied whole afterwards.
void VirtualTopo::mergeEdg(const DirGroups& groups) {
    TAVREL_ASSERT(meshEnt.size() > 1);
    VirtualEntList& list = meshEnt[1];
    checkGroups(groups, list.size());
    const std::size_t tail = at(getNEntMesh(1));
    VirtualEntList next;
    next.reserve(groups.size() + list.size() - tail);
    std::set<int> gone;
    for (const auto& g : groups) {
        if (g.size() == 1) {
            next.push_back(list[at(g[0].first)]);
            continue;
        }
        VirtualEntList members;
        std::vector<int> directions;
        members.reserve(g.size());
        directions.reserve(g.size());
        for (const auto& [m, dir] : g) {
            members.push_back(list[at(m)]);
            // Members {4, Forward} and {6, Reverse} give the directions 1 and -1, in the same
            // order as members.
            directions.push_back(dir == Reverse ? -1 : 1);
        }
        for (std::size_t k = 1; k < g.size(); ++k) gone.insert(g[k].first);
        next.push_back(std::make_shared<MergedEdg>(members, directions));
    }
    next.insert(next.end(), list.begin() + static_cast<std::ptrdiff_t>(tail), list.end());
    forgetIdentity();
    numPhysicsEnt[1] -= static_cast<int>(gone.size());
    list.swap(next);
    changed = true;
}

// Remembers the real entities behind entity e as collapsed. Vertices cannot collapse, so slot d -
// 1 serves dimension d: edges use slot 0 and faces slot 1. Call it while e still has its index and
// its original entity.
void VirtualTopo::recordCollapsedRealEnt(int d, int e) {
    TAVREL_ASSERT(d >= 1 && at(d - 1) < collapsedEnt.size() && at(d) < meshEnt.size());
    TAVREL_ASSERT(e >= 0 && at(e) < meshEnt[at(d)].size());
    RealEntList reals;
    meshEnt[at(d)][at(e)]->getAllRealEnt(false, reals);
    for (const auto& [r, dir] : reals)
        if (r != -1) collapsedEnt[at(d - 1)].insert(r);
}

// Wraps each flagged entity in a CollapsedEnt at its own position. Only the physics count drops;
// list length and indices stay, so groups planned with the old indices still fit the call that
// follows.
void VirtualTopo::collapseFlaggedEnt(int d, const std::vector<int>& flags) {
    TAVREL_ASSERT(d >= 1 && at(d) < meshEnt.size() && at(d) < ent.size());
    const std::size_t n = std::min({ent[at(d)].size(), meshEnt[at(d)].size(), flags.size()});
    forgetIdentity();
    changed = true;
    VirtualEntList& list = meshEnt[at(d)];
    for (std::size_t i = 0; i < n; ++i) {
        if (flags[i] != 1) continue;
        --numPhysicsEnt[at(d)];
        // The real entities are read from the list slot, so they are recorded before the next line
        // replaces its content.
        recordCollapsedRealEnt(d, static_cast<int>(i));
        list[i] = std::make_shared<CollapsedEnt>(list[i]);
    }
}

namespace {

// The old-to-new map over n entities that removes the flagged ones.
qnvec::Vector<int> removalMap(const std::vector<int>& flags, std::size_t n) {
    // Flags {0, 1, 0, 0} give the map {0, -1, 1, 2}. Entities beyond the end of flags are kept.
    qnvec::Vector<int> map(n);
    int next = 0;
    for (std::size_t i = 0; i < n; ++i) map[i] = i < flags.size() && flags[i] == 1 ? -1 : next++;
    return map;
}

bool anyFlagged(const std::vector<int>& flags) { return std::find(flags.begin(), flags.end(), 1) != flags.end(); }

} // namespace

// Carries out an edge collapse from the lowest dimension up: vertices merge, flagged edges are
// wrapped, the chains are composed, and then vanished faces and domains are removed. The chains
// rely on edge indices that the wrapping leaves alone.
void VirtualTopo::applyCollapseEdg(const DirGroups& vtxGroups, const Groups& edgeChains,
                                   const std::vector<int>& edgeFlags, const std::vector<int>& facFlags,
                                   const std::vector<int>& domFlags) {
    mergeVtx(vtxGroups);
    collapseFlaggedEnt(1, edgeFlags);
    compositeEntGroups(1, edgeChains, false);
    // In 2-D collapseEnt indexes its flags by domain, and domains are removed through domFlags
    // below, so this block is for 3-D faces only.
    if (sdim == 3 && anyFlagged(facFlags)) {
        const std::size_t n = ent[2].size();
        // Recording comes before applyEntMap, since the removal changes the indices that the flags
        // refer to.
        for (std::size_t f = 0; f < n && f < facFlags.size(); ++f)
            if (facFlags[f] == 1) recordCollapsedRealEnt(2, static_cast<int>(f));
        applyEntMap(2, removalMap(facFlags, n), false, false);
    }
    if (anyFlagged(domFlags)) applyEntMap(sdim, removalMap(domFlags, ent[at(sdim)].size()), false, false);
}

// Follows the same order as applyCollapseEdg, one dimension up: edges merge first, then flagged
// faces are wrapped and composed, and flagged domains are removed last.
void VirtualTopo::applyCollapseFac(const DirGroups& edgeGroups, const Groups& facGroups,
                                   const std::vector<int>& facFlags, const std::vector<int>& domFlags,
                                   const Array<int, 2>&) {
    mergeEdg(edgeGroups);
    collapseFlaggedEnt(2, facFlags);
    compositeEntGroups(2, facGroups, false);
    if (anyFlagged(domFlags)) applyEntMap(sdim, removalMap(domFlags, ent[at(sdim)].size()), false, false);
}

// Plans an edge collapse without changing the topology. Given two vertex indices it merges exactly
// that pair; if either is negative, the groups come from the flagged edges. Returns false when no
// edge may collapse, and then the groups, chains and face flags are left untouched.
bool VirtualTopo::collapseEdg(int keepVtx, int removeVtx, GeomVirtual& geom, const DomAdj& physAdj,
                              const DomAdj& meshAdj, const DomAdj& realAdj, std::vector<int>& edgeFlags,
                              std::vector<int>& facFlags, bool& facCollapsed, DirGroups& vtxGroups,
                              Groups& edgeChains) const {
    const AdjList& vtxEdg = physAdj.getAdjForDimPair(0, 1, MergeVoids);
    const AdjList& edgVtx = physAdj.getAdjForDimPair(1, 0, MergeVoids);
    const int nv = meshAdj.getNumEnt(0);
    const bool pair = keepVtx >= 0 && removeVtx >= 0;
    if (pair) {
        TAVREL_ASSERT(keepVtx != removeVtx && keepVtx < nv && removeVtx < nv);
        std::vector<int> common;
        DomAdj::getCommonEntities(rowOf(vtxEdg, keepVtx), rowOf(vtxEdg, removeVtx), common);
        // Only a single shared edge is flagged here; with none or several between the two vertices
        // the choice would be ambiguous, and edgeFlags stays as passed in.
        if (common.size() == 1 && at(common[0]) < edgeFlags.size()) edgeFlags[at(common[0])] = 1;
    }

    qnvec::Vector<int> from, to;
    for (int e = 0; e < static_cast<int>(edgeFlags.size()); ++e) {
        if (edgeFlags[at(e)] == 0) continue;
        if (!checkCollapseEdgAllowed(e, edgeFlags, physAdj, meshAdj, true)) {
            // Clearing the flag at once makes this edge count as staying when later edges are
            // checked for a parallel partner.
            edgeFlags[at(e)] = 0;
            continue;
        }
        int a = -1, b = -1;
        endsOf(edgVtx[at(e)], a, b);
        from.push_back(a);
        to.push_back(b);
        from.push_back(b);
        to.push_back(a);
    }
    if (!anyFlagged(edgeFlags)) return false;

    vtxGroups.clear();
    std::vector<int> removed(at(nv), 0);
    if (!pair) {
        qnvec::Vector<int> label(at(nv), 0);
        concomp(label, from, to);
        int labels = 0;
        for (int l : label) labels = std::max(labels, l);
        std::vector<std::vector<int>> members(at(labels));
        // The labels from concomp start at 1, so labels {1, 2, 1} yield the member lists {0, 2}
        // and {1}.
        for (int v = 0; v < nv; ++v) members[at(label[at(v)] - 1)].push_back(v);
        std::vector<std::pair<double, int>> scores;
        for (const auto& m : members) {
            if (m.size() == 1) {
                vtxGroups.push_back({{m[0], Forward}});
                continue;
            }
            computeEdgAngleData(geom, m, meshAdj, scores);
            TAVREL_ASSERT(!scores.empty());
            // The vertex with the lowest score survives; equal scores are decided by the lower
            // vertex index, which keeps the result deterministic.
            std::sort(scores.begin(), scores.end());
            const int kept = scores.front().second;
            // The survivor goes first because mergeVtx treats the first member as the one that
            // stays.
            DirGroup g{{kept, Forward}};
            for (int v : m)
                if (v != kept) {
                    g.emplace_back(v, Forward);
                    removed[at(v)] = 1;
                }
            vtxGroups.push_back(std::move(g));
        }
    } else {
        // The remaining vertices keep their order: with nv = 4, keepVtx = 1 and removeVtx = 2 the
        // groups are {0}, {1, 2}, {3}.
        for (int v = 0; v < nv; ++v) {
            if (v == removeVtx) continue;
            if (v == keepVtx)
                vtxGroups.push_back({{keepVtx, Forward}, {removeVtx, Forward}});
            else
                vtxGroups.push_back({{v, Forward}});
        }
        removed[at(removeVtx)] = 1;
    }

    // Needs the final edge flags and the finished groups, as it searches the staying edges around
    // each group.
    updateAdjAfterCollapse(physAdj, realAdj, edgeFlags, vtxGroups);
    compositeEdgChains(removed, {}, edgeFlags, meshAdj.getAdjForDimPair(0, 1, MergeVoids),
                       meshAdj.getAdjForDimPair(1, 0, MergeVoids), edgeChains, false);
    std::set<int> excluded;
    // In strict mode a bad collapse throws instead of excluding edges, so excluded stays empty and
    // the flags used for the groups and chains above still hold.
    facCollapsed = collapseEnt(edgeFlags, physAdj, meshAdj, true, facFlags, excluded);
    return true;
}

} // namespace qngeom
