// qngeom::VirtualTopo: the compositing primitives (vertex test, edge chains, old-to-new maps,
// mesh-keep entities, group alignment, groupings through ignored entities and their filters)
// and the topology change of ignoring vertices.
#include "virtualtopo.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "concomp.h"
#include "domadj.h"
#include "exception.h"
#include "tavrelassert.h"
#include "virtuallists.h"

// Split off virtualtopo.cpp: failures name the source unit virtualtopo.
#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The entry of a flag list, 0 past its end.
using vlist::flagOf;

// Whether a non-empty exclusion list excludes entity i.
bool excluded(const std::vector<int>& excl, int i) { return flagOf(excl, i) != 0; }

// The entity list of an adjacency row, or an empty one past the list's end.
using vlist::rowOf;

// The vertex of a chain edge whose code is `code` (-1 for none).
int vertexWithCode(const AdjSet& row, int code) {
    // The result -1 is not a vertex. The chain code reads a start of -1 as "not closed" and does
    // not split such a chain.
    for (const auto& [v, c] : row)
        if (c == code) return v;
    return -1;
}

// Lists a half of a split closed chain so that its smallest edge runs forward.
VirtualTopo::Group orientHalf(VirtualTopo::Group half) {
    // Reversing the order and negating each sign describes the same path walked backwards. For
    // {(5,1),(2,-1)} the smallest edge 2 runs backward, so the half becomes {(2,1),(5,-1)}.
    if (half.empty()) return half;
    const auto smallest = std::min_element(half.begin(), half.end(),
                                           [](const auto& a, const auto& b) { return a.first < b.first; });
    if (smallest->second == -1) {
        std::reverse(half.begin(), half.end());
        for (auto& m : half) m.second = -m.second;
    }
    return half;
}

// Gives -1 for an empty group, which sorts before any real edge number.
int smallestMember(const VirtualTopo::Group& g) {
    int s = g.empty() ? -1 : g.front().first;
    for (const auto& m : g) s = std::min(s, m.first);
    return s;
}

} // namespace

// --- Vertex test ---

bool VirtualTopo::canIgnoreVtx(int vtx, bool keepForMesh, const DomAdj& meshAdj, const DomAdj& physAdj) const {
    const AdjList& vtxEdg = meshAdj.getAdjForDimPair(0, 1, DropVoids);
    // An invalid vertex is a caller error and throws, rather than being answered with false.
    if (vtx < 0 || at(vtx) >= vtxEdg.size())
        QN_THROW("Tavrel_assertion_failure", "Vertex", vtx + 1, "The vertex lies outside the mesh adjacency.");
    const AdjSet& edges = vtxEdg[at(vtx)];
    const bool is3d = meshAdj.getSdim() == 3;
    int counted = 0, e0 = -1, e1 = -1;
    // With keepForMesh, edges that are already mesh-keep do not count, so a vertex with two
    // ordinary edges and one mesh-keep edge still passes as a joint of two. Only the first two
    // counted edges are remembered.
    for (const auto& [e, code] : edges) {
        if (keepForMesh && meshEnt.size() > 1 && at(e) < meshEnt[1].size() && meshEnt[1][at(e)]->isMeshKeep()) continue;
        if (counted == 0) e0 = e;
        if (counted == 1) e1 = e;
        ++counted;
    }
    // One edge means a free end, and three or more mean a branching point; neither can vanish into
    // a single curve. Zero counted edges goes on to the face test below.
    if (counted != 0 && counted != 2) return false;
    if (counted == 2) {
        const int numPhysEdg = physAdj.getNumEnt(1);
        // Maps a mesh edge to the physics edge it belongs to. Numbers below numPhysEdg stand for
        // themselves; others are looked up in the piece lists, so with a record 3 -> {3,12} edge
        // 12 gives 3. The result -1 makes the vertex stay.
        auto physicsEdge = [&](int e) {
            if (e < numPhysEdg) return e;
            if (geomToMeshGeom.size() > 1)
                for (const auto& [key, list] : geomToMeshGeom[1])
                    if (std::find(list.begin(), list.end(), e) != list.end()) return key;
            return -1;
        };
        const int p0 = physicsEdge(e0), p1 = physicsEdge(e1);
        if (p0 < 0 || p1 < 0) return false;
        const AdjList& edgVtx = physAdj.getAdjForDimPair(1, 0, DropVoids);
        // Requires an edge with exactly two vertices, one of them vtx. The code below relies on
        // this when it takes the second element of the row, and an edge number past the list fails
        // here too, because rowOf then gives an empty row.
        auto holds = [&](int e) {
            const AdjSet& row = rowOf(edgVtx, e);
            return row.size() == 2 && (row.begin()->first == vtx || std::next(row.begin())->first == vtx);
        };
        if (!holds(p0))
            QN_THROW("Tavrel_assertion_failure", "Edge", p0 + 1, "The first edge at the vertex does not join it to one other vertex.");
        if (!holds(p1))
            QN_THROW("Tavrel_assertion_failure", "Edge", p1 + 1, "The second edge at the vertex does not join it to one other vertex.");
        const AdjSet& first = edgVtx[at(p0)];
        const AdjSet& second = edgVtx[at(p1)];
        // The far end of the first edge. If the second edge also has it, joining the two would
        // give a closed curve without end points: edges (1,4) and (4,1) make vertex 4 stay. The
        // same test refuses two pieces that map to one physics edge.
        const int other = first.begin()->first == vtx ? std::next(first.begin())->first : first.begin()->first;
        for (const auto& [v, code] : second)
            if (v == other) return false;
        if (is3d) {
            const AdjList& edgFac = physAdj.getAdjForDimPair(1, 2, DropVoids);
            const AdjSet& f0 = rowOf(edgFac, p0);
            const AdjSet& f1 = rowOf(edgFac, p1);
            // In 3-D both edges must have the same faces, otherwise the joined edge would bound a
            // face along just a part of its length. The sizes are compared first because the loop
            // advances both iterators but checks the end of one. Codes are not compared, only face
            // numbers.
            if (f0.size() != f1.size()) return false;
            for (auto a = f0.begin(), b = f1.begin(); a != f0.end(); ++a, ++b)
                if (a->first != b->first) return false;
        }
    }
    if (!is3d) return true;
    const AdjSet& faces = rowOf(meshAdj.getAdjForDimPair(0, 2, DropVoids), vtx);
    // A face has one of the vertex's edges in its boundary when that edge lists the face: read
    // from the edges' side, so that the cost does not grow with the faces' boundaries.
    const AdjList& edgFac = meshAdj.getAdjForDimPair(1, 2, DropVoids);
    // Becomes true if some face lists the vertex while none of the vertex's edges lists that face,
    // meaning that the vertex sits in the face away from its edges.
    bool inside = false;
    for (const auto& [f, code] : faces) {
        bool touches = false;
        for (const auto& [e, c] : edges)
            for (const auto& [ef, efc] : rowOf(edgFac, e)) touches = touches || ef == f;
        if (!touches) inside = true;
    }
    if (!inside) return true;
    // A vertex inside a face may go if that is its sole face and it does not have two edges. A
    // lone point in one face passes; a point shared by two faces stays. Here edges.size() includes
    // the mesh-keep edges skipped in the count above.
    return !(faces.size() > 1 || edges.size() == 2);
}

// --- Edge chains ---

void VirtualTopo::compositeEdgChains(std::vector<int>& ignoVtx, const std::vector<int>& keepEdg,
                                     const std::vector<int>& edgRole, const AdjList& vtxEdg, const AdjList& edgVtx,
                                     Groups& chains, bool keepPositions) {
    // Walks from each unused edge across ignored vertices and collects the edges met, with their
    // order and sense. The vertex flags are both input and output: splitting a closed chain clears
    // two of them, so a caller must build its vertex map after this call.
    chains.clear();
    const int n = static_cast<int>(edgVtx.size());
    std::vector<char> used(at(n), 0);
    // Per edge the chain it was last appended to (a collapsed edge, never marked used, may
    // belong to several chains but to each once) and its sign there.
    std::vector<int> inChain(at(n), -1), sign(at(n), 1);
    // Per vertex the chain that expanded it.
    std::vector<int> expanded(vtxEdg.size(), -1);
    std::vector<std::pair<int, int>> chain; // (edge, position)
    struct Step {
        int edge, position, sign;
    };
    std::vector<Step> stack;
    // Without roles an edge belongs to a single chain. With roles, edges of role 1 never start a
    // chain, a chain grows only through edges of nonzero role, and those are not marked used, so
    // that later chains can take them again.
    const bool roles = !edgRole.empty();
    int chainId = 0;
    for (int f = 0; f < n; ++f) {
        // The edge was taken by an earlier chain. An empty group is left for it if the caller
        // asked to keep positions.
        if (used[at(f)]) {
            if (keepPositions) chains.emplace_back();
            continue;
        }
        if (roles && flagOf(edgRole, f) == 1) continue;
        const AdjSet& fv = edgVtx[at(f)];
        bool removable = false;
        for (const auto& [v, code] : fv) removable = removable || flagOf(ignoVtx, v) == 1;
        // An edge that is excluded, has not two distinct vertices, or has no ignored vertex cannot
        // grow, so it forms a forward chain of its own.
        if (excluded(keepEdg, f) || fv.size() != 2 || !removable) {
            used[at(f)] = 1;
            chains.push_back({{f, 1}});
            continue;
        }
        const int id = chainId++;
        chain.clear();
        // The seed edge gets position 0 and runs forward; the positions and signs of the others
        // follow from it.
        stack.assign(1, Step{f, 0, 1});
        while (!stack.empty()) {
            const Step s = stack.back();
            stack.pop_back();
            const int q = s.edge;
            // Checked again on popping, because an edge reachable through both of its vertices can
            // be pushed twice before it is first handled.
            if (used[at(q)] || inChain[at(q)] == id) continue;
            if (!roles || flagOf(edgRole, q) == 0) used[at(q)] = 1;
            inChain[at(q)] = id;
            chain.emplace_back(q, s.position);
            sign[at(q)] = s.sign;
            for (const auto& [w, a] : edgVtx[at(q)]) {
                // The chain ends at a vertex that stays. The stamp in expanded prevents a vertex
                // from being opened twice for one chain, which also lets the walk end on a closed
                // chain.
                if (flagOf(ignoVtx, w) == 0 || w < 0 || at(w) >= vtxEdg.size() || expanded[at(w)] == id) continue;
                for (const auto& [e, b] : vtxEdg[at(w)]) {
                    if (e == q || e < 0 || e >= n || used[at(e)] || excluded(keepEdg, e)) continue;
                    if (roles && flagOf(edgRole, e) == 0) continue;
                    // Here a and b are the codes of the shared vertex in q and in e. If q runs
                    // forward (sign 1) and leaves through w (a = -1), e comes next, at position +
                    // 1. With b = 1 its sign is -(-1 * 1 * 1) = 1, so it runs forward; with b = -1
                    // the sign is -1 and it is walked backward.
                    stack.push_back(Step{e, a * s.sign < 1 ? s.position + 1 : s.position - 1, -(a * b * s.sign)});
                }
                expanded[at(w)] = id;
            }
        }
        // The walk may extend the chain on both sides of the seed, so edges before it have
        // negative positions. Sorting turns the order of visiting into the order along the curve.
        std::stable_sort(chain.begin(), chain.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
        const int firstEdge = chain.front().first, lastEdge = chain.back().first;
        // The chain starts at the vertex whose code equals the first edge's sign and ends at the
        // one whose code is the opposite of the last edge's sign. Equal vertices mean that the
        // chain is closed.
        const int start = vertexWithCode(edgVtx[at(firstEdge)], sign[at(firstEdge)]);
        const int end = vertexWithCode(edgVtx[at(lastEdge)], -sign[at(lastEdge)]);
        Group group;
        group.reserve(chain.size());
        for (const auto& [e, p] : chain) group.emplace_back(e, sign[at(e)]);
        // An open chain is stored whole. A single edge has no inner vertex to split at and is
        // stored as it is.
        if (chain.size() == 1 || start != end || start < 0) {
            chains.push_back(std::move(group));
            continue;
        }
        // A closed chain: split at its start and at the start of its middle edge.
        const std::size_t mid = chain.size() / 2;
        const int midEdge = group[mid].first;
        const AdjSet& mv = edgVtx[at(midEdge)];
        if (mv.size() != 2)
            QN_THROW("Internal_geometry_error", "Edge", midEdge + 1, "The middle edge of a closed chain has not two vertices.");
        int positive = -1, negative = -1;
        DomAdj::getAdjPosNeg(*mv.begin(), *std::next(mv.begin()), positive, negative);
        const int midStart = group[mid].second == 1 ? positive : negative;
        // The two split points are now the end points of the halves, so they must survive. Left
        // flagged, they would be removed from under the new composite edges.
        if (start >= 0 && at(start) < ignoVtx.size()) ignoVtx[at(start)] = 0;
        if (midStart >= 0 && at(midStart) < ignoVtx.size()) ignoVtx[at(midStart)] = 0;
        Group a = orientHalf(Group(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(mid)));
        Group b = orientHalf(Group(group.begin() + static_cast<std::ptrdiff_t>(mid), group.end()));
        // The half with the smallest edge comes first, and each half runs forward along its own
        // smallest edge, so the result does not depend on where the walk began.
        if (smallestMember(b) < smallestMember(a)) std::swap(a, b);
        chains.push_back(std::move(a));
        chains.push_back(std::move(b));
    }
}

// --- Ignoring vertices ---

void VirtualTopo::compositeEdg(const DomAdj& meshAdj, DomAdj& physAdj, const std::vector<int>& compEdg,
                               std::vector<int>& ignoVtx, std::vector<int>& edgOld2New,
                               qnvec::Vector<int>& vtxOld2New, Groups& edgGroups, bool keepForMesh) {
    // Finds the vertices to ignore, chains the edges across them and then renumbers. The steps
    // build on each other: flags are complete before chaining, chaining may restore vertices, and
    // only then are the vertex maps made.
    changed = true;
    const int numPhysVtx = physAdj.getNumEnt(0), numPhysEdg = physAdj.getNumEnt(1);
    // One flag per vertex of the full mesh; vertices past the physics ones are mesh-control
    // vertices, which stay.
    ignoVtx.resize(at(std::max(meshAdj.getNumEnt(0), numPhysVtx)), 0);
    for (std::size_t j = at(numPhysVtx); j < ignoVtx.size(); ++j) ignoVtx[j] = 0;

    const AdjList& physEdgVtx = physAdj.getAdjForDimPair(1, 0, DropVoids);
    const AdjList& physVtxEdg = physAdj.getAdjForDimPair(0, 1, DropVoids);
    // A vertex is flagged when exactly two physics edges meet there and both are flagged 1. With
    // compEdg {1,1,0} the vertex between edges 0 and 1 is flagged; the one between edges 1 and 2
    // is not.
    for (int i = 0; i < numPhysEdg; ++i) {
        if (flagOf(compEdg, i) == 0) continue;
        for (const auto& [g, code] : rowOf(physEdgVtx, i)) {
            if (g < 0 || g >= numPhysVtx || ignoVtx[at(g)] == 1) continue;
            const AdjSet& row = rowOf(physVtxEdg, g);
            if (row.size() != 2) continue;
            bool both = true;
            for (const auto& [e, c] : row) both = both && flagOf(compEdg, e) == 1;
            if (both) ignoVtx[at(g)] = 1;
        }
    }
    // Vertices preset by the caller go through the same test as those found above, so a request to
    // ignore a branching point is dropped without an error.
    for (int j = 0; j < numPhysVtx; ++j)
        if (ignoVtx[at(j)] != 0 && !canIgnoreVtx(j, keepForMesh, meshAdj, physAdj)) ignoVtx[at(j)] = 0;

    Groups physChains;
    compositeEdgChains(ignoVtx, std::vector<int>(at(numPhysEdg), 0), {}, physVtxEdg, physEdgVtx, physChains, false);
    // Counted after closed chains were split, so a ring contributes two edges to the new number of
    // physics edges.
    const int c = static_cast<int>(physChains.size());

    // Copied after the chaining, because the split points of closed chains have been cleared by
    // now and must not be treated as ignored.
    const std::vector<int> flags = ignoVtx;
    if (keepForMesh) {
        getOld2NewMap(0, flags, vtxOld2New, 1);
        alignMeshEntGroups(1, physChains, edgGroups, 1);
        keepEntForMesh(0, flags);
        applyEntMap(0, vtxOld2New, false, false);
        compositeEntGroups(1, edgGroups, false);
    } else {
        const int numMeshEdg = meshAdj.getNumEnt(1);
        // Mesh-keep edges past the physics ones are excluded from chaining, so each comes out as a
        // group of its own.
        std::vector<int> excl(at(numMeshEdg), 0);
        for (int e = numPhysEdg; e < numMeshEdg; ++e)
            if (meshEnt.size() > 1 && at(e) < meshEnt[1].size() && meshEnt[1][at(e)]->isMeshKeep()) excl[at(e)] = 1;
        compositeEdgChains(ignoVtx, excl, {}, meshAdj.getAdjForDimPair(0, 1, DropVoids),
                           meshAdj.getAdjForDimPair(1, 0, DropVoids), edgGroups, false);
        // Uses ignoVtx itself and not the copy, since the chaining over the full mesh just above
        // can restore further vertices.
        getOld2NewMap(0, ignoVtx, vtxOld2New, 0);
        alignMeshEntGroups(1, physChains, edgGroups, 0);
        // If no vertex is left to ignore, neither the vertices nor the edges are replaced; the
        // maps and counts below are still filled in.
        if (std::any_of(ignoVtx.begin(), ignoVtx.end(), [](int f) { return f != 0; })) {
            applyEntMap(0, vtxOld2New, false, false);
            compositeEntGroups(1, edgGroups, false);
        }
    }

    // Gives the index of the group that holds each edge, or -1 for an edge in no group. Groups
    // {4,1},{0} give edges 4 and 1 the number 0 and edge 0 the number 1.
    edgOld2New.assign(at(meshAdj.getNumEnt(1)), -1);
    for (std::size_t k = 0; k < edgGroups.size(); ++k)
        for (const auto& [e, dir] : edgGroups[k])
            if (e >= 0 && at(e) < edgOld2New.size()) edgOld2New[at(e)] = static_cast<int>(k);
    // Set at the end because alignMeshEntGroups still reads the old count of physics edges.
    numPhysicsEnt[1] = c;
}

// --- Numbering and mesh-keep entities ---

int VirtualTopo::getOld2NewMap(int dim, const std::vector<int>& flags, qnvec::Vector<int>& old2new, int mode) const {
    // For five entities with 1 and 3 flagged, mode 0 gives {0,-1,1,-1,2} and returns 3, mode 1
    // gives {0,3,1,4,2} and returns 5, and any other mode gives {0,-1,2,-1,4} and returns 5. Flags
    // past the end of the list read as 0.
    const int n = getNEntMesh(dim);
    old2new.assign(at(n), -1);
    int next = 0;
    switch (mode) {
    case 0:
        for (int i = 0; i < n; ++i)
            if (flagOf(flags, i) == 0) old2new[at(i)] = next++;
        return next;
    case 1:
        for (int i = 0; i < n; ++i)
            if (flagOf(flags, i) == 0) old2new[at(i)] = next++;
        for (int i = 0; i < n; ++i)
            if (flagOf(flags, i) != 0) old2new[at(i)] = next++;
        return n;
    default:
        for (int i = 0; i < n; ++i)
            if (flagOf(flags, i) == 0) old2new[at(i)] = i;
        return n;
    }
}

// Turns the flagged entities into mesh-keep ones without moving them: a wrapper around the old
// entity takes its slot, so numbers stay valid until the caller applies its map. The flags must be
// 0 or 1, because the count drops by the entries equal to 1 while every nonzero entry is wrapped.
void VirtualTopo::keepEntForMesh(int dim, const std::vector<int>& flags) {
    forgetIdentity();
    VirtualEntList& list = meshEnt[at(dim)];
    numPhysicsEnt[at(dim)] -= static_cast<int>(std::count(flags.begin(), flags.end(), 1));
    const IndexMap* records = at(dim) < geomToMeshGeom.size() ? &geomToMeshGeom[at(dim)] : nullptr;
    auto wrap = [&list](int i) {
        if (i >= 0 && at(i) < list.size()) list[at(i)] = std::make_shared<MeshKeepEnt>(list[at(i)]);
    };
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] == 0) continue;
        wrap(static_cast<int>(i));
        if (!records) continue;
        const auto it = records->find(static_cast<int>(i));
        if (it == records->end()) continue;
        // The pieces of a record have to follow its entity, or some of them would remain ordinary
        // entities. The loop starts at 1 because the wrap above has already dealt with the entity
        // under its own number.
        for (std::size_t k = 1; k < it->second.size(); ++k) wrap(it->second[k]);
    }
    changed = true;
}

// --- Group alignment ---

void VirtualTopo::alignMeshEntGroups(int dim, const Groups& physGroups, Groups& groups, int mode) const {
    // The count before joining; callers must not update numPhysicsEnt[dim] until this has
    // returned.
    const int p = numPhysicsEnt[at(dim)];
    if (mode == 1) {
        const int n = getNEntMesh(dim);
        // Mode 1 discards the incoming groups and rebuilds them so that nothing is merged for
        // meshing. The first member of each physics group comes first, then the remaining members,
        // then the entities past the physics ones. With physGroups {0,1},{2}, p = 3 and n = 4 the
        // order is {0},{2},{1},{3}.
        groups.clear();
        groups.reserve(at(std::max(n, 0)));
        for (const Group& g : physGroups) groups.push_back(g.empty() ? Group{} : Group{g.front()});
        for (const Group& g : physGroups)
            for (std::size_t k = 1; k < g.size(); ++k) groups.push_back({g[k]});
        for (int i = p; i < n; ++i) groups.push_back({{i, 1}});
        return;
    }
    // Without records no physics entity is split into several pieces, so the order of the groups
    // is left as it is.
    if (at(dim) >= geomToMeshGeom.size() || geomToMeshGeom[at(dim)].empty()) return;
    std::map<int, int> groupOfMember;
    for (std::size_t k = 0; k < physGroups.size(); ++k)
        for (const auto& [e, dir] : physGroups[k]) groupOfMember.emplace(e, static_cast<int>(k));
    std::map<int, int> physOf;
    for (const auto& [key, list] : geomToMeshGeom[at(dim)])
        for (int e : list) physOf[e] = key;
    // Done after the pieces are entered, so that a physics number stands for itself even if it
    // also appears in a piece list.
    for (int i = 0; i < p; ++i) physOf[i] = i;
    // Per physics group the full groups assigned to it, in their old order.
    std::vector<std::vector<std::size_t>> assigned(physGroups.size());
    std::vector<std::size_t> aside;
    for (std::size_t h = 0; h < groups.size(); ++h) {
        // A group is placed by its first member alone. Empty groups and groups whose first member
        // has no physics entity are set aside for the end.
        const auto ph = groups[h].empty() ? physOf.end() : physOf.find(groups[h].front().first);
        if (ph == physOf.end()) {
            aside.push_back(h);
            continue;
        }
        const auto gm = groupOfMember.find(ph->second);
        // A physics entity found in no physics group is assigned to group 0.
        const std::size_t k = gm == groupOfMember.end() ? 0 : at(gm->second);
        if (k < assigned.size())
            assigned[k].push_back(h);
        else
            aside.push_back(h);
    }
    // One full group per physics group goes to the front, so that the front follows the physics
    // numbering; further pieces and the groups set aside come after. With groups 0 and 2 assigned
    // to physics group 0 and group 1 to physics group 1, the order is 0, 1, 2. Each index sits in
    // just one list, so no group is moved twice.
    Groups out;
    out.reserve(groups.size());
    for (const auto& list : assigned)
        if (!list.empty()) out.push_back(std::move(groups[list.front()]));
    for (const auto& list : assigned)
        for (std::size_t k = 1; k < list.size(); ++k) out.push_back(std::move(groups[list[k]]));
    for (std::size_t h : aside) out.push_back(std::move(groups[h]));
    groups.swap(out);
}

// --- Groupings through ignored entities ---

bool VirtualTopo::getCompositeGroups(const AdjList& lowToUp, const AdjList& upToLow, const std::vector<int>& exclUp,
                                     const std::vector<int>& lowFlags, bool perEntity, std::vector<int>& groupOf,
                                     std::vector<std::vector<int>>& groups) {
    // Joins upper entities that share an ignored lower one. Both outputs are cleared first, so
    // they are empty when false is returned because no flag equals 1.
    groupOf.clear();
    groups.clear();
    bool any = false;
    for (std::size_t i = 0; i < lowToUp.size() && i < lowFlags.size() && !any; ++i) any = lowFlags[i] == 1;
    if (!any) return false;
    const int numUp = static_cast<int>(upToLow.size());
    qnvec::Vector<std::pair<int, int>> joins;
    for (std::size_t i = 0; i < lowToUp.size() && i < lowFlags.size(); ++i) {
        if (lowFlags[i] != 1) continue;
        // Joins the first two entities that are not excluded. For a row {1,3,6} with 3 excluded
        // the join is (1,6); a further entity would not be joined through this one, so rows with
        // more than two should be filtered beforehand.
        int first = -1, count = 0;
        for (const auto& [u, code] : lowToUp[i]) {
            if (excluded(exclUp, u)) continue;
            if (count == 0) first = u;
            if (count == 1) joins.emplace_back(first, u);
            ++count;
        }
    }
    qnvec::Vector<int> comp;
    const int numGroups = conComp(comp, numUp, joins, true);
    groups.assign(at(numGroups), {});
    // Members are added in ascending order, so the front of each group is its smallest member. The
    // seeds and the per-entity numbering rely on this.
    for (int u = 0; u < numUp; ++u) groups[at(comp[at(u)])].push_back(u);
    if (perEntity) {
        // One slot per entity, filled at the smallest member of each group. Groups {0,2},{1} give
        // {0,1,-1} here and {0,1} in the other form, which has one slot per group.
        groupOf.assign(at(numUp), -1);
        for (int k = 0; k < numGroups; ++k) groupOf[at(groups[at(k)].front())] = k;
    } else {
        groupOf.resize(at(numGroups));
        for (int k = 0; k < numGroups; ++k) groupOf[at(k)] = k;
    }
    return true;
}

bool VirtualTopo::determineCompositeDom(const DomAdj& adj, const std::vector<int>& ignoFac, Groups& domGroups,
                                        bool perEntity) const {
    // Domains need no orientation, so every member gets the direction 1. If no face is ignored,
    // domGroups keeps its old content.
    std::vector<int> groupOf;
    std::vector<std::vector<int>> groups;
    if (!getCompositeGroups(adj.getAdjForDimPair(2, 3, DropVoids), adj.getAdjForDimPair(3, 2, DropVoids), {}, ignoFac,
                            perEntity, groupOf, groups))
        return false;
    domGroups.assign(groupOf.size(), {});
    for (std::size_t j = 0; j < groupOf.size(); ++j) {
        if (groupOf[j] < 0) continue;
        for (int d : groups[at(groupOf[j])]) domGroups[j].emplace_back(d, 1);
    }
    return true;
}

bool VirtualTopo::determineCompositeEnt2D(const DomAdj& adj, const std::vector<int>& exclEnt,
                                          const std::vector<int>& ignoEdg, Groups& entGroups, bool perEntity) const {
    // The connected groups give the seeds, but directions are found by walking from entity to
    // entity through the ignored edges. In 3-D each face must get a sense that agrees with its
    // neighbours, starting from 1 at the smallest member.
    const AdjList& edgEnt = adj.getAdjForDimPair(1, 2, DropVoids);
    const AdjList& entEdg = adj.getAdjForDimPair(2, 1, DropVoids);
    std::vector<int> groupOf;
    std::vector<std::vector<int>> groups;
    if (!getCompositeGroups(edgEnt, entEdg, exclEnt, ignoEdg, perEntity, groupOf, groups)) return false;
    const bool is3d = adj.getSdim() == 3;
    const std::size_t numEnt = entEdg.size();
    std::vector<char> visited(numEnt, 0);
    // Direction of an entity entered by walk `walk` (stamp), so that no map is cleared per walk.
    std::vector<int> dirOf(numEnt, 0), stamp(numEnt, -1);
    std::vector<std::pair<int, int>> stack, collected;
    auto meshKeep = [this](int f) {
        return meshEnt.size() > 2 && f >= 0 && at(f) < meshEnt[2].size() && meshEnt[2][at(f)]->isMeshKeep();
    };
    entGroups.assign(groupOf.size(), {});
    for (std::size_t i = 0; i < groupOf.size(); ++i) {
        if (groupOf[i] < 0) continue;
        const std::vector<int>& members = groups[at(groupOf[i])];
        const int s = members.front();
        if (visited[at(s)]) continue;
        Group& entry = entGroups[i];
        entry.reserve(members.size());
        // An excluded entity was joined to nothing, so it stands alone with direction 1.
        if (excluded(exclEnt, s)) {
            visited[at(s)] = 1;
            entry.emplace_back(s, 1);
            continue;
        }
        const int walk = static_cast<int>(i);
        stack.assign(1, {s, 1});
        dirOf[at(s)] = 1;
        stamp[at(s)] = walk;
        while (!stack.empty()) {
            const auto [t, u] = stack.back();
            stack.pop_back();
            visited[at(t)] = 1;
            entry.emplace_back(t, u);
            for (const auto& [e, codeTE] : entEdg[at(t)]) {
                if (flagOf(ignoEdg, e) == 0) continue;
                collected.clear();
                for (const auto& [f, code] : rowOf(edgEnt, e)) {
                    // Mesh-keep entities are passed over when there is one slot per group. Fewer
                    // than two remaining entities means that there is nobody to cross over to.
                    if (excluded(exclEnt, f) || (!perEntity && meshKeep(f))) continue;
                    collected.emplace_back(f, code);
                }
                if (collected.size() < 2) continue;
                const int h = collected[0].first != t ? collected[0].first : collected[1].first;
                if (h < 0 || at(h) >= numEnt) continue;
                int dir = u;
                if (is3d) {
                    int cH = 0, cT = 0;
                    for (const auto& [f, code] : collected) {
                        if (f == h) cH = code;
                        if (f == t) cT = code;
                    }
                    // Two faces that run through the edge in opposite senses keep their relative
                    // orientation; an entity missing from the edge's list joins nothing there.
                    if (cH == 0 || cT == 0) continue;
                    // Take u = 1 and cT = 1. If h uses the edge with code -1, the product is -1
                    // and h keeps direction 1; with code 1 both faces run the same way along the
                    // edge, so h is flipped to -1.
                    dir = cH * u * cT > 0 ? -1 : 1;
                }
                // First visit in this walk: fix the direction and go on from there. A later
                // arrival must find the same direction; a band with a half twist reaches a face
                // with both signs, and that throws because no common normal exists.
                if (stamp[at(h)] != walk) {
                    stamp[at(h)] = walk;
                    dirOf[at(h)] = dir;
                    stack.emplace_back(h, dir);
                } else if (dirOf[at(h)] != dir) {
                    if (is3d)
                        QN_THROW("Failed_to_create_composite_face", "Fac", t + 1, "Non-orientable composite");
                    QN_THROW("Internal_geometry_error", "Domain", t + 1,
                             "The domains joined through ignored edges cannot be oriented consistently.");
                }
            }
        }
    }
    return true;
}

// --- Filters ---

void VirtualTopo::filterIgnoEdg(const AdjList& edgEnt2, const AdjList& edgTop, const std::vector<int>& exclEnt,
                                std::vector<int>& ignoEdg, bool keepForMesh, bool checkRecords) const {
    // Clears the flags of edges that cannot vanish and never sets one. Records are consulted only
    // if the caller asks for it.
    const IndexMap* records = checkRecords && geomToMeshGeom.size() > 1 ? &geomToMeshGeom[1] : nullptr;
    std::vector<AdjItem> collected;
    for (std::size_t i = 0; i < ignoEdg.size(); ++i) {
        if (ignoEdg[i] != 1) continue;
        const int e = static_cast<int>(i);
        collected.clear();
        // With keepForMesh and no exclusion list nothing is collected, so the count test below
        // passes and the one question left is whether the edge belongs to any entity of the top
        // dimension.
        if (keepForMesh || !exclEnt.empty()) {
            if (!exclEnt.empty())
                for (const auto& item : rowOf(edgEnt2, e))
                    if (!excluded(exclEnt, item.first)) collected.push_back(item);
            if (keepForMesh && collected.size() + rowOf(edgTop, e).size() == 0) ignoEdg[i] = 0;
        } else {
            for (const auto& item : rowOf(edgEnt2, e)) collected.push_back(item);
        }
        // An edge can go when it separates two entities or lies within one. A row {(3,1),(5,-1)}
        // or {(3,2)} keeps the flag; {(3,1)} is an outer boundary and loses it, and so does any
        // edge with three or more entities.
        if (collected.size() > 2 || (collected.size() == 1 && collected[0].second != 2) ||
            (collected.size() == 2 && collected[0].second == 2))
            ignoEdg[i] = 0;
        // An edge with a record stands for several pieces in the mesh, so it stays when records
        // are checked.
        if (records && ignoEdg[i] == 1 && records->count(e)) ignoEdg[i] = 0;
    }
}

void VirtualTopo::filterIgnoFac(const AdjList& facDom, std::vector<int>& ignoFac, bool keepForMesh,
                                bool checkRecords) const {
    const IndexMap* records = checkRecords && geomToMeshGeom.size() > 2 ? &geomToMeshGeom[2] : nullptr;
    // Bounded by both lists, so flags past the adjacency are left unchanged.
    for (std::size_t i = 0; i < facDom.size() && i < ignoFac.size(); ++i) {
        if (ignoFac[i] != 1) continue;
        const AdjSet& row = facDom[i];
        // A face with a single domain and a code other than 2 is an outer boundary: {(0,1)} loses
        // its flag, while {(0,2)} lies within domain 0 and keeps it.
        if (row.size() == 1 && row.begin()->second != 2) ignoFac[i] = 0;
        // A face that belongs to no domain is kept when meshing entities are preserved; otherwise
        // it may still be ignored.
        if (keepForMesh && row.size() == 0) ignoFac[i] = 0;
        if (records && ignoFac[i] == 1 && records->count(static_cast<int>(i))) ignoFac[i] = 0;
    }
}

} // namespace qngeom
