// qngeom::VirtualTopo: the steps of composing a topology after a Boolean operation that place
// the entities the operation created and split or clean up the carried-over ones.
#include "virtualtopo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "concomp.h"
#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "geomassembly.h"
#include "geomreal.h"
#include "prop.h"
#include "tavrelassert.h"
#include "tvboolvector.h"
#include "virtualentity.h"

namespace qngeom {

namespace {

// The cast is unchecked: -1 becomes the largest std::size_t, so a value that may be negative or
// too large has to go through checked() instead.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

[[noreturn]] void refuse(const char* detail) { QN_THROW("Unsupported_operation_on_virtual_geometry", detail); }

// r as an index below n; "Tavrel_assertion_failure" naming what and r otherwise.
std::size_t checked(int r, std::size_t n, const char* what) {
    if (r < 0 || at(r) >= n)
        QN_THROW("Tavrel_assertion_failure", what, r, "The index lies outside the real result's lists.");
    return at(r);
}

// Row i of an adjacency list, checked.
const AdjSet& rowOf(const AdjList& list, int i, const char* what) { return list[checked(i, list.size(), what)]; }

// Columns 0 and 1 of real edge r in the edge-vertex array, checked.
std::size_t edgeColumn(const Array<int, 2>& edgVtx, int r) {
    // An array with fewer than two rows counts as having no columns, so each r is refused here
    // instead of startOf or endOf reading a row that does not exist.
    return checked(r, edgVtx.extent(0) < 2 ? 0 : static_cast<std::size_t>(edgVtx.extent(1)), "Edge");
}
int startOf(const Array<int, 2>& edgVtx, int r) { return edgVtx(0, edgeColumn(edgVtx, r)); }
int endOf(const Array<int, 2>& edgVtx, int r) { return edgVtx(1, edgeColumn(edgVtx, r)); }

// h = h x 31 + member over the ascending members, in unsigned 64-bit arithmetic.
std::uint64_t hashOf(const std::set<int>& s) {
    // The ascending order of std::set makes equal sets hash equally: {2, 5} gives 2, then 2 x 31 +
    // 5 = 67. The reverse does not hold, since {} and {0} both give 0, so callers use the hash to
    // find candidates and then compare the sets themselves.
    std::uint64_t h = 0;
    for (int m : s) h = h * 31u + static_cast<std::uint64_t>(static_cast<std::int64_t>(m));
    return h;
}

// The kind of r in a kind map, -1 when it has none.
int kindOf(const VirtualTopo::EntityKinds& kinds, int r) {
    const auto it = kinds.find(r);
    return it == kinds.end() ? -1 : it->second;
}

// Per result entity of dimension d (n of them) the inputs whose maps reach it.
void inputSetsOf(int d, int n, const VirtualTopo::CsgEntityMaps& maps, std::vector<std::set<int>>& out) {
    // If the maps of inputs 0 and 2 both have an image with number 7, out[7] becomes {0, 2}. An
    // entity that no input reaches keeps an empty set, which mustKeepVertex takes as no evidence
    // about its origin. A negative n gives an empty list.
    out.assign(at(std::max(n, 0)), {});
    for (std::size_t i = 0; i < maps.size(); ++i) {
        if (at(d) >= maps[i].size()) continue;
        for (const RealEntList& images : maps[i][at(d)])
            for (const auto& pr : images)
                if (pr.first != -1) out[checked(pr.first, out.size(), "Real entity")].insert(static_cast<int>(i));
    }
}

const std::set<int>& inputsOf(const VirtualTopo::InputSets& m, int e) {
    // The function returns a reference, so the empty answer must outlive the call. Using find also
    // keeps a lookup from inserting a key into m.
    static const std::set<int> none;
    const auto it = m.find(e);
    return it == m.end() ? none : it->second;
}

// Gathers the real entities of e without the -1 entries. Direction and order are lost on purpose
// of comparison: two entities give equal sets when they cover the same real ones, however they run
// through them.
std::set<int> realSet(const VirtualEnt& e, bool all, bool withCollapsed) {
    RealEntList reals;
    if (all) e.getAllRealEnt(withCollapsed, reals);
    else e.getRealEnt(withCollapsed, reals);
    std::set<int> out;
    for (const auto& pr : reals)
        if (pr.first != -1) out.insert(pr.first);
    return out;
}

} // namespace

// --- Segments and merge targets ---

namespace {

// 0 physics, 1 mesh-control, 2 ignored: the segment of meshEnt[d] in which index i lies.
int segmentOf(const VirtualTopo& t, int d, int i) {
    // The list of a dimension is stored as three consecutive segments. With 4 physics entities and
    // getNEntMesh giving 6, indices 0 to 3 answer 0, indices 4 and 5 answer 1, and the rest answer
    // 2. The counts are read at the call, so the answer holds only until the list changes.
    if (i < t.numPhysicsEnt[at(d)]) return 0;
    return i < t.getNEntMesh(d) ? 1 : 2;
}

// Per real vertex the kept vertex of the merged vertex holding it (ignored entities included),
// read from meshEnt[0] itself: the first entity that is not ignored holds a vertex, unless an
// ignored entity holds it too (the later one wins), as the composition's index maps give it.
void mergeTargets(const VirtualTopo& t, qnvec::Vector<int>& out) {
    const std::size_t n = at(t.numRealEnt[0]);
    std::vector<int> owner(n, -1);
    const VirtualEntList& list = t.meshEnt[0];
    RealEntList reals;
    for (std::size_t p = 0; p < list.size(); ++p) {
        if (list[p]->isIgnored()) continue;
        list[p]->getAllRealEnt(false, reals);
        for (const auto& pr : reals)
            if (pr.first != -1) {
                // The first holder stays in this pass, because a later entity finds o already set.
                int& o = owner[checked(pr.first, n, "Vertex")];
                if (o == -1) o = static_cast<int>(p);
            }
    }
    // This pass overwrites without looking. If entity 0 is kept and entities 5 and 7 are ignored,
    // and all three hold vertex 3, owner[3] goes from 0 to 5 to 7. It has to run after the first
    // pass, or the kept entities would find the slots taken.
    for (std::size_t p = 0; p < list.size(); ++p) {
        if (!list[p]->isIgnored()) continue;
        list[p]->getAllRealEnt(false, reals);
        for (const auto& pr : reals)
            if (pr.first != -1) owner[checked(pr.first, n, "Vertex")] = static_cast<int>(p);
    }
    // A vertex that no entity holds keeps -1. Callers read -1 as not merged and go on with the
    // vertex itself.
    out.assign(n, -1);
    for (std::size_t r = 0; r < n; ++r)
        if (owner[r] >= 0) list[at(owner[r])]->getMergeTarget(static_cast<int>(r), out[r]);
}

// The split replacement rule: pieces[0] takes index i, the others are added with kind.
void replaceBySplit(VirtualTopo& t, int d, int i, const VirtualEntList& pieces, int kind) {
    // The check protects pieces[0]. That piece is written while i still names the split entity,
    // before addEnt changes the list. Callers pass the segment of i as kind, so the pieces stay in
    // the segment of the entity they came from.
    if (pieces.empty()) QN_THROW("Tavrel_assertion_failure", "Entity", i, "A split entity answered no piece.");
    t.meshEnt[at(d)][at(i)] = pieces[0];
    for (std::size_t k = 1; k < pieces.size(); ++k) t.addEnt(d, pieces[k], kind);
    t.changed = true;
}

} // namespace

// --- Entities created by the operation ---

void VirtualTopo::getNewEntMask(int d, const CsgEntityMaps& maps, qnvec::TvBoolVector& mask) const {
    // The mask starts full and each entity that an input maps to is cleared, so what remains set
    // was created by the operation. With 5 real edges of which the inputs reach 0, 1 and 3, the
    // mask keeps 2 and 4.
    const std::size_t n = at(numRealEnt[checked(d, numRealEnt.size(), "Dimension")]);
    mask = qnvec::TvBoolVector(n, true);
    for (const auto& input : maps) {
        if (at(d) >= input.size()) continue;
        for (const RealEntList& images : input[at(d)])
            for (const auto& pr : images)
                if (pr.first != -1) mask.clear(checked(pr.first, n, "Real entity"));
    }
}

// Turns the new real edges into as few virtual edges as possible. Edges between the same virtual
// faces are grouped, each group is separated into connected manifold components, and each
// component becomes one entity, or two when it closes on itself. Faces must already have their
// entities, because the grouping and the kind of the new edges are read from them.
void VirtualTopo::addIntersectionEdges(const DomAdj& realAdj, const CsgEntityMaps& maps) {
    changed = true;
    qnvec::TvBoolVector fresh;
    getNewEntMask(1, maps, fresh);
    // The lookups with findVirtEntIx below depend on the current face list, so the map is
    // refreshed before the first of them.
    updateRealToVirtMap(2, true, true);
    const int p = numPhysicsEnt[2], m = getNEntMesh(2);
    const AdjList& edgFac = realAdj.getAdjForDimPair(1, 2, MergeVoids);

    // Groups of new edges with equal sets of virtual faces, in order of first appearance.
    std::vector<std::set<int>> groupFaces;
    std::vector<std::set<int>> groupEdges;
    std::unordered_multimap<std::uint64_t, std::size_t> byHash;
    for (std::size_t e = 0; e < fresh.size(); ++e) {
        if (!fresh(e)) continue;
        std::set<int> faces;
        for (const AdjItem& item : rowOf(edgFac, static_cast<int>(e), "Edge")) {
            const int f = findVirtEntIx(2, item.first, true, true);
            if (f == -1) refuse("Unsupported intersection with collapsed face.");
            // Indices from p up to m - 1 are the mesh-control segment. Ignored faces, from m on,
            // are allowed and take part in the grouping.
            if (f >= p && f < m) refuse("Intersection with mesh control face.");
            faces.insert(f);
        }
        const std::uint64_t h = hashOf(faces);
        // The size of the list stands for "no group found" and is also the index the new group
        // will get. The set comparison in the loop is needed because different sets can share a
        // hash. groupFaces and groupEdges grow together, so g is valid in both.
        std::size_t g = groupFaces.size();
        for (auto [it, end] = byHash.equal_range(h); it != end; ++it)
            if (groupFaces[it->second] == faces) {
                g = it->second;
                break;
            }
        if (g == groupFaces.size()) {
            byHash.emplace(h, g);
            groupFaces.push_back(std::move(faces));
            groupEdges.emplace_back();
        }
        groupEdges[g].insert(static_cast<int>(e));
    }

    for (std::size_t g = 0; g < groupFaces.size(); ++g) {
        // The count is over virtual faces, so several real faces of one virtual face count once.
        // With p = 4, the set {1, 3} counts 2 and gives kind 0, while {2} and {2, 6} count 1 and
        // give kind 2.
        const auto physics = std::count_if(groupFaces[g].begin(), groupFaces[g].end(), [p](int f) { return f < p; });
        // A curve between two physics faces is a physics edge; one inside a face is ignored.
        const int kind = physics > 1 ? 0 : 2;
        std::map<int, int> comp;
        const int nComp = realAdj.getMfdConComp(1, groupEdges[g], comp);
        std::vector<std::set<int>> components(at(nComp));
        // Component numbers in comp start at 1, so component 1 goes to slot 0. A number outside 1
        // to nComp is refused by checked().
        for (const auto& [e, c] : comp) components[checked(c - 1, components.size(), "Component")].insert(e);
        for (const std::set<int>& edges : components) {
            // A lone edge needs no chain and stays a plain RealEnt. It leaves before the closed
            // case below, which has to have two edges to divide.
            if (edges.size() == 1) {
                addEnt(1, std::make_shared<RealEnt>(*edges.begin()), kind);
                continue;
            }
            EdgeChain chain;
            std::vector<int> vertices;
            const bool closed = realAdj.getConsecutiveEdges(edges, chain, vertices);
            if (!closed) {
                addEnt(1, std::make_shared<CompositeEnt>(RealEntList(chain.begin(), chain.end())), kind);
                continue;
            }
            // A closed loop is two edges between two vertices.
            const std::size_t half = chain.size() / 2;
            // The division rounds down: a loop of 5 edges gives half = 2, so the first composite
            // takes 2 edges, the second takes 3, and they meet at vertices[0] and vertices[2]. The
            // test makes sure that neither composite is empty and that vertices[half] exists.
            if (half == 0 || vertices.size() <= half)
                QN_THROW("Tavrel_assertion_failure", "Edge", *edges.begin(), "A closed chain without its vertices.");
            addEnt(1, std::make_shared<CompositeEnt>(RealEntList(chain.begin(), chain.begin() + static_cast<long>(half))),
                   kind);
            addEnt(1, std::make_shared<CompositeEnt>(RealEntList(chain.begin() + static_cast<long>(half), chain.end())),
                   kind);
            // The two joints get the kind of the curve. addNewVertices passes over vertices that
            // already have an entity, so it does not judge these again when it runs after this
            // method.
            addEnt(0, std::make_shared<RealEnt>(vertices[0]), kind);
            addEnt(0, std::make_shared<RealEnt>(vertices[half]), kind);
        }
    }
}

// Sorts the edges or faces around a vertex into two views for mustKeepVertex: physics for its mode
// 0 and nonIgnored for its mode 1. A kind 0 entry goes into both and a kind 1 entry only into
// nonIgnored, while entries without a kind or with kind 2 are left out. The input sets are copied
// under the same keys.
void VirtualTopo::collectAdjByKind(int d, const AdjSet& row, const EntityKinds& kinds,
                                   const std::vector<std::set<int>>& inputs, std::set<int>& physics,
                                   InputSets& physicsInputs, std::set<int>& nonIgnored,
                                   InputSets& nonIgnoredInputs) const {
    const bool faces = d == 2 && sdim == 3;
    for (const AdjItem& item : row) {
        const int e = item.first;
        const int kind = kindOf(kinds, e);
        if (kind != -1 && kind != 2) {
            const std::set<int>& in = inputs[checked(e, inputs.size(), d == 1 ? "Edge" : "Face")];
            nonIgnored.insert(e);
            nonIgnoredInputs[e] = in;
            if (kind == 0) {
                physics.insert(e);
                physicsInputs[e] = in;
            }
        }
        // A collapsed face that no entity holds still separates what lies around it.
        if (faces && collapsedEnt[1].count(e) && findVirtEntIx(2, e, true, false) == -1) {
            // collapsedEnt starts at edges, so slot 0 holds collapsed edges and slot 1 collapsed
            // faces. Such a face is entered although it may have no kind, and only in the physics
            // view.
            physics.insert(e);
            physicsInputs[e] = inputs[checked(e, inputs.size(), "Face")];
        }
    }
}

// Decides whether vertex v marks a real change in what surrounds it. The edges are tested first:
// their number, their virtual edges, their inputs and their faces. After that come edges that
// leave the given faces, and last, faces that meet only at v. False means that v can be passed
// through without losing a boundary. The maps of dimensions 1 and 2 must be current, since
// getVirtEntIx is asked for both.
bool VirtualTopo::mustKeepVertex(int v, const std::set<int>& edges, const std::set<int>& faces,
                                 const InputSets& edgeInputs, const InputSets& faceInputs, const DomAdj& realAdj,
                                 int mode) const {
    // Three or more edges form a branching point, which a single chain cannot run through.
    if (edges.size() > 2) return true;
    const int p1 = numPhysicsEnt[1], p2 = sdim == 3 ? numPhysicsEnt[2] : 0;
    // In mode 0, w collects edges that are not physics edges or that lie beside a kept face that
    // is not a physics face. One such edge switches off the two "differs" tests below, and its
    // members are skipped again in the loop over the edges. In mode 1, w stays empty.
    std::set<int> w;
    if (edges.size() == 2) {
        const int e1 = *edges.begin(), e2 = *edges.rbegin();
        const int g1 = getVirtEntIx(1, e1), g2 = getVirtEntIx(1, e2);
        if (mode == 0) {
            if (g1 >= p1) w.insert(e1);
            if (g2 >= p1) w.insert(e2);
        }
        // Two different virtual edges end here, so v is their common end.
        if (w.empty() && g1 != g2) return true;
        const std::set<int>& in1 = inputsOf(edgeInputs, e1);
        const std::set<int>& in2 = inputsOf(edgeInputs, e2);
        // Edges from {0} and {1} share no input, so the operation joined them at v and v stays.
        // {0, 1} and {1} share input 1 and go on to the next test. An empty set belongs to an edge
        // the operation created and decides nothing.
        if (!in1.empty() && !in2.empty() &&
            std::none_of(in1.begin(), in1.end(), [&in2](int i) { return in2.count(i) != 0; }))
            return true;
        if (sdim != 3) return false;
        const AdjList& edgFac = realAdj.getAdjForDimPair(1, 2, MergeVoids);
        const int nMesh = getNEntMesh(2);
        std::set<int> faceSets[2];
        for (int k = 0; k < 2; ++k) {
            const int e = k == 0 ? e1 : e2;
            for (const AdjItem& item : rowOf(edgFac, e, "Edge")) {
                const int f = getVirtEntIx(2, item.first);
                if (f < 0)
                    QN_THROW("Tavrel_assertion_failure", "Face", item.first,
                             "A face beside an edge at a vertex has no virtual face.");
                // Ignored faces do not separate anything, so they must not make the two face sets
                // differ.
                if (f >= nMesh || meshEnt[2][at(f)]->isIgnored()) continue;
                faceSets[k].insert(f);
                if (mode == 0 && f >= p2) w.insert(e);
            }
        }
        // If one edge lies between virtual faces {1, 2} and the other between {1, 3}, the
        // surroundings change at v and a merged edge could not describe both sides.
        if (w.empty() && faceSets[0] != faceSets[1]) return true;
    } else if (sdim != 3) {
        // At this point there is one edge or none, and outside three dimensions there are no faces
        // left to ask.
        return false;
    }
    if (sdim != 3 || faces.empty()) return false;

    const AdjList& edgFac = realAdj.getAdjForDimPair(1, 2, MergeVoids);
    for (int e : edges) {
        // Edges set aside in w have already been found not to count as physics boundaries.
        if (w.count(e)) continue;
        const AdjSet& row = rowOf(edgFac, e, "Edge");
        if (std::any_of(row.begin(), row.end(), [&faces](const AdjItem& f) { return faces.count(f.first) != 0; }))
            continue;
        // An edge ending at v away from the faces kept around it.
        const AdjList& vtxFac = realAdj.getAdjForDimPair(0, 2, MergeVoids);
        // Before the vertex is kept for such an edge, the faces around v are searched for a
        // collapsed one, because that combination is refused rather than decided.
        for (const AdjItem& f : rowOf(vtxFac, v, "Vertex"))
            if (collapsedEnt[1].count(f.first)) refuse("Unsupported intersection with collapsed face.");
        return true;
    }
    if (faces.size() < 2) return false;
    // Groups the faces by the input they come from. A face with two inputs appears under both. If
    // fewer than two inputs are present, the faces did not come together through the operation and
    // v is not needed for them.
    std::map<int, std::vector<int>> byInput;
    for (int f : faces)
        for (int i : inputsOf(faceInputs, f)) byInput[i].push_back(f);
    if (byInput.size() < 2) return false;
    const AdjList& facEdg = realAdj.getAdjForDimPair(2, 1, MergeVoids);
    // all holds the virtual faces seen so far, and open those with a real face that has none of
    // the given edges on its boundary. If virtual face 1 from input 0 is open, all = {1} decides
    // nothing yet. Virtual face 2 from input 1 then makes all = {1, 2} and the answer true: the
    // faces touch at v without a common edge. Had both been virtual face 1, all would stay at one
    // member.
    std::set<int> all, open;
    for (const auto& [input, list] : byInput) {
        for (int f : list) {
            const int vf = getVirtEntIx(2, f);
            all.insert(vf);
            const AdjSet& row = rowOf(facEdg, f, "Face");
            if (std::none_of(row.begin(), row.end(), [&edges](const AdjItem& e) { return edges.count(e.first) != 0; }))
                open.insert(vf);
            if (open.size() > 1 || (open.size() == 1 && all.size() > 1)) return true;
        }
    }
    return false;
}

// Moves an ignored entity to the end of the physics segment and takes it out of its wrapper.
// Real-to-virtual maps built earlier no longer fit the dimension afterwards, so a caller that
// looks up indices again has to refresh them first.
void VirtualTopo::unignoreEnt(int d, int a) {
    VirtualEntList& list = meshEnt[checked(d, meshEnt.size(), "Dimension")];
    const std::size_t i = checked(a, list.size(), "Entity");
    changed = true;
    // Physics and mesh-control entities stay where they are; only the changed flag is set for
    // them.
    if (a < getNEntMesh(d)) return;
    // The pointer is copied, not referenced, because the erase below would otherwise take the
    // entity away from under it.
    VirtualEntPtr entity = list[i];
    if (entity->isIgnored()) {
        const auto ignored = std::dynamic_pointer_cast<IgnoEnt>(entity);
        if (!ignored || !ignored->wrappedEnt)
            QN_THROW("Tavrel_assertion_failure", "Entity", a, "An ignored entity without an entity cannot be restored.");
        entity = ignored->wrappedEnt;
    }
    forgetIdentity();
    // a lies behind the physics segment, so the erase does not move the insertion point. With 3
    // physics entities and a = 6, the entity goes to index 3, the former 3, 4 and 5 move to 4, 5
    // and 6, and index 7 is untouched. A loop that calls this with rising indices can therefore go
    // on at a + 1 without missing or repeating one.
    list.erase(list.begin() + a);
    list.insert(list.begin() + numPhysicsEnt[at(d)], entity);
    ++numPhysicsEnt[at(d)];
}

// Restores edges that were left out although too many physics faces meet at them, records them as
// kind 0 in edgeKinds for the steps that follow, and then cuts the virtual faces along the physics
// edges.
void VirtualTopo::unignoreNonManifoldEdges(const DomAdj& realAdj, const EntityKinds& faceKinds,
                                           EntityKinds& edgeKinds) {
    const AdjList& edgFac = realAdj.getAdjForDimPair(1, 2, MergeVoids);
    std::set<int> cut;
    // unignoreEnt removes one entry and inserts one, so the length stays the same during the loop.
    const int n = static_cast<int>(meshEnt[1].size());
    RealEntList reals;
    for (int i = numPhysicsEnt[1]; i < n; ++i) {
        const VirtualEntPtr entity = meshEnt[1][at(i)];
        entity->getRealEnt(false, reals);
        // The faces are read at the first real edge only, which stands for the whole entity. An
        // entity without a real edge has nothing to test.
        const auto first = std::find_if(reals.begin(), reals.end(), [](const auto& pr) { return pr.first != -1; });
        if (first == reals.end()) continue;
        int physics = 0;
        bool seam = false;
        for (const AdjItem& f : rowOf(edgFac, first->first, "Edge")) {
            const int kind = kindOf(faceKinds, f.first);
            if (kind == -1 || kind == 2) continue;
            if (kind == 0) ++physics;
            if (f.second == 2) seam = true;
        }
        // Two physics faces can share an edge that stays ignored inside a merged face, but three
        // cannot. Two are also too many when one of the adjacent faces that are not ignored is
        // marked with 2, since it then meets the edge more than once.
        if (physics > 2 || (physics == 2 && seam)) {
            unignoreEnt(1, i);
            // entity was copied before the move, so it is still the right one here, while index i
            // now names another entity. All its real edges are recorded, including merged ones, so
            // none of them keeps its old kind.
            entity->getAllRealEnt(false, reals);
            for (const auto& pr : reals)
                if (pr.first != -1) {
                    edgeKinds[pr.first] = 0;
                    cut.insert(pr.first);
                }
        }
    }
    // Without a restored edge the faces stay as they are. Otherwise the cut is widened to all
    // edges of kind 0, so that the faces are divided along the complete physics boundary and not
    // along the restored edges alone.
    if (cut.empty()) return;
    for (const auto& [e, kind] : edgeKinds)
        if (kind == 0) cut.insert(e);
    splitEntAtBoundary(2, cut, realAdj);
}

// Gives each new vertex without an entity one of the three kinds. The stricter view is asked
// first: needed by physics edges or faces gives kind 0, needed only when mesh-control neighbours
// count as well gives kind 1, and otherwise the vertex is added as ignored. edgeKinds and
// faceKinds must already cover the new edges and faces.
void VirtualTopo::addNewVertices(const DomAdj& realAdj, const CsgEntityMaps& maps, const EntityKinds& edgeKinds,
                                 const EntityKinds& faceKinds) {
    changed = true;
    qnvec::TvBoolVector fresh;
    getNewEntMask(0, maps, fresh);
    // The vertex map answers which vertices are already placed, and the edge and face maps are
    // what mustKeepVertex reads. The loop adds vertices only, so the edge and face maps stay valid
    // throughout.
    updateRealToVirtMap(0, true, false);
    updateRealToVirtMap(1, true, false);
    updateRealToVirtMap(2, true, true);
    std::vector<std::set<int>> edgeIn, faceIn;
    inputSetsOf(1, numRealEnt[1], maps, edgeIn);
    if (sdim == 3) inputSetsOf(2, numRealEnt[2], maps, faceIn);
    const AdjList& vtxEdg = realAdj.getAdjForDimPair(0, 1, MergeVoids);
    for (std::size_t v = 0; v < fresh.size(); ++v) {
        const int vi = static_cast<int>(v);
        // A new vertex can already have an entity, for example as a joint of a closed intersection
        // curve from addIntersectionEdges.
        if (!fresh(v) || getVirtEntIx(0, vi) != -1) continue;
        std::set<int> physE, allE, physF, allF;
        InputSets physEIn, allEIn, physFIn, allFIn;
        collectAdjByKind(1, rowOf(vtxEdg, vi, "Vertex"), edgeKinds, edgeIn, physE, physEIn, allE, allEIn);
        if (sdim == 3)
            collectAdjByKind(2, rowOf(realAdj.getAdjForDimPair(0, 2, MergeVoids), vi, "Vertex"), faceKinds, faceIn,
                             physF, physFIn, allF, allFIn);
        if (mustKeepVertex(vi, physE, physF, physEIn, physFIn, realAdj, 0))
            addEnt(0, std::make_shared<RealEnt>(vi), 0);
        else if (mustKeepVertex(vi, allE, allF, allEIn, allFIn, realAdj, 1))
            addEnt(0, std::make_shared<MeshKeepEnt>(std::make_shared<RealEnt>(vi)), 1);
        else
            addEnt(0, std::make_shared<RealEnt>(vi), 2);
    }
}

// Looks again at the carried-over vertices outside the physics segment, since the operation may
// have brought new edges or faces to them. Those that are now needed are restored, and afterwards
// the virtual edges running through them are split there.
void VirtualTopo::promoteVertices(const DomAdj& realAdj, const Array<int, 2>& edgVtx, const EntityKinds& edgeKinds,
                                  const EntityKinds& faceKinds, const CsgEntityMaps& maps) {
    std::vector<std::set<int>> edgeIn, faceIn;
    inputSetsOf(1, numRealEnt[1], maps, edgeIn);
    if (sdim == 3) inputSetsOf(2, numRealEnt[2], maps, faceIn);
    updateRealToVirtMap(1, true, true);
    updateRealToVirtMap(2, true, true);
    const AdjList& vtxEdg = realAdj.getAdjForDimPair(0, 1, MergeVoids);
    std::set<int> splitAt;
    const int n = static_cast<int>(meshEnt[0].size());
    RealEntList reals;
    for (int i = numPhysicsEnt[0]; i < n; ++i) {
        const VirtualEntPtr entity = meshEnt[0][at(i)];
        entity->getAllRealEnt(false, reals);
        // The first real vertex is the one that remains of a merged vertex. The later use of
        // first->first needs no test against end, because it is reached only for an entry other
        // than -1, and then first has found one.
        const auto first = std::find_if(reals.begin(), reals.end(), [](const auto& pr) { return pr.first != -1; });
        bool moved = false;
        for (const auto& pr : reals) {
            const int e = pr.first;
            if (e == -1) continue;
            std::set<int> physE, allE, physF, allF;
            InputSets physEIn, allEIn, physFIn, allFIn;
            collectAdjByKind(1, rowOf(vtxEdg, e, "Vertex"), edgeKinds, edgeIn, physE, physEIn, allE, allEIn);
            if (sdim == 3)
                collectAdjByKind(2, rowOf(realAdj.getAdjForDimPair(0, 2, MergeVoids), e, "Vertex"), faceKinds, faceIn,
                                 physF, physFIn, allF, allFIn);
            if (!mustKeepVertex(e, physE, physF, physEIn, physFIn, realAdj, 0)) continue;
            // Only the remaining vertex can be restored. If the operation needs a vertex that was
            // merged away, no entity could represent it, so the operation is refused.
            if (e != first->first) refuse("Overlap with merged (removed) vertex.");
            // The entity moves once; its later vertices are removed members (refused above).
            if (!moved) unignoreEnt(0, i);
            moved = true;
            splitAt.insert(e);
        }
    }
    // The edges are split after the loop, in one pass over all collected vertices, when the vertex
    // list no longer changes. mergeTargets then reads its final state.
    if (splitAt.empty()) return;
    EntityKinds kinds;
    for (int v : splitAt) kinds[v] = 0;
    splitEdgesAtVertices(kinds, edgVtx);
}

// --- Splitting and clean-up ---

void VirtualTopo::splitEdgesAtVertices(const EntityKinds& vertexKinds, const Array<int, 2>& edgVtx) {
    // Ignored vertices, kind 2, never cut an edge, so only the others are candidates.
    std::set<int> kept;
    for (const auto& [v, kind] : vertexKinds)
        if (kind != 2) kept.insert(v);
    qnvec::Vector<int> targets;
    mergeTargets(*this, targets);
    RealEntList reals;
    // The size is read again after every entity: pieces added behind are split too.
    for (std::size_t i = 0; i < meshEnt[1].size(); ++i) {
        const VirtualEntPtr entity = meshEnt[1][i];
        if (!entity->isVirtual()) continue;
        entity->getAllRealEnt(true, reals);
        std::set<int> split;
        for (const auto& pr : reals) {
            if (pr.first == -1) continue;
            // Both ends of each real edge are offered, which includes the outer ends of the whole
            // chain. That is why the kind checks below use the vertices returned in done and not
            // this set.
            for (int v : {startOf(edgVtx, pr.first), endOf(edgVtx, pr.first)})
                if (kept.count(v)) split.insert(v);
        }
        if (split.empty()) continue;
        VirtualEntList pieces;
        qnvec::Vector<int> done;
        entity->partitionEdgAtVtx(split, edgVtx, targets, pieces, done);
        // The segment is read before the list changes. A mesh-control vertex must not divide a
        // physics edge, and a physics vertex may divide a mesh-control edge only if that edge is a
        // mesh-keep entity. The pieces then go into the same segment.
        const int segment = segmentOf(*this, 1, static_cast<int>(i));
        for (int v : done) {
            const int kind = kindOf(vertexKinds, v);
            if (kind == 1 && segment == 0) refuse("Intersection of edge with mesh control entity.");
            if (kind == 0 && segment == 1 && !entity->isMeshKeep())
                refuse("Partitioning of edge adjacent to mesh control vertex with vertex.");
        }
        replaceBySplit(*this, 1, static_cast<int>(i), pieces, segment);
    }
}

// Cuts the virtual entities of dimension d along the real entities in cut. The first piece of each
// takes the old place, and the others wait in added together with their segment until all entities
// have been visited.
void VirtualTopo::splitEntAtBoundary(int d, const std::set<int>& cut, const DomAdj& realAdj) {
    VirtualEntList& list = meshEnt[checked(d, meshEnt.size(), "Dimension")];
    // Every entity is split in its own place first and the further pieces added afterwards,
    // so that added physics pieces do not move entities not yet visited out of the range.
    std::vector<std::pair<VirtualEntPtr, int>> added;
    const std::size_t n = list.size();
    // The segments' ends, read once: nothing is inserted before the loop ends.
    const int physics = numPhysicsEnt[at(d)], mesh = getNEntMesh(d);
    for (std::size_t i = 0; i < n; ++i) {
        if (!list[i]->isVirtual()) continue;
        VirtualEntList pieces;
        list[i]->partitionFac(d, cut, realAdj, pieces);
        if (pieces.empty())
            QN_THROW("Tavrel_assertion_failure", "Entity", static_cast<int>(i), "A split entity answered no piece.");
        const int k = static_cast<int>(i);
        // With 3 physics entities and mesh = 5, index 2 gives segment 0, index 4 gives 1 and index
        // 5 gives 2. The stored number is later the kind for addEnt, when these indices may have
        // moved.
        const int segment = k < physics ? 0 : k < mesh ? 1 : 2;
        list[i] = pieces[0];
        for (std::size_t k = 1; k < pieces.size(); ++k) added.emplace_back(pieces[k], segment);
    }
    changed = true;
    forgetIdentity();
    for (const auto& [piece, kind] : added) addEnt(d, piece, kind);
}

// An ignored edge can be a chain of real edges. This method splits the chain at each joint where
// the virtual faces or domains beside it change, because a single entity could not state its
// surroundings for both sides. The optional components extend the face comparison to imprinted
// partner edges.
void VirtualTopo::splitIgnoredEdges(const DomAdj& realAdj, const Array<int, 2>& edgVtx, const EntityKinds& faceKinds,
                                    const qnvec::Vector<int>& compIx, const std::vector<std::vector<int>>& compEnts) {
    if (sdim == 3) updateRealToVirtMap(2, true, true);
    updateRealToVirtMap(sdim, true, false);
    qnvec::Vector<int> targets;
    mergeTargets(*this, targets);
    // Outside three dimensions there is no separate face level: edgFac stays null, facesOf is not
    // called, and the comparison of domains decides alone.
    const AdjList* edgFac = sdim == 3 ? &realAdj.getAdjForDimPair(1, 2, MergeVoids) : nullptr;
    const AdjList& edgTop = realAdj.getAdjForDimPair(1, sdim, MergeVoids);

    // The virtual faces beside real edge e, of faces that are not ignored.
    auto facesOf = [&](int e, std::set<int>& out) {
        for (const AdjItem& f : rowOf(*edgFac, e, "Edge")) {
            const int kind = kindOf(faceKinds, f.first);
            if (kind == 0 || kind == 1) out.insert(findVirtEntIx(2, f.first, true, false));
        }
    };
    // set is taken by value, so adding the faces of the partner edges leaves the caller's set
    // alone. An edge with a negative component number has no partners and gets its set back
    // unchanged.
    auto withComponent = [&](int e, std::set<int> set) {
        const int c = compIx[checked(e, compIx.size(), "Edge")];
        if (c < 0) return set;
        for (int o : compEnts[checked(c, compEnts.size(), "Component")])
            if (o != e) facesOf(o, set);
        return set;
    };
    auto domainsOf = [&](int e) {
        std::set<int> out;
        // Domain entries count from 1, so entry 3 is real domain 2. Entries below 1 are skipped,
        // and two edges that differ only in such an entry compare equal.
        for (const AdjItem& n : rowOf(edgTop, e, "Edge"))
            if (n.first >= 1) out.insert(getVirtEntIx(sdim, n.first - 1));
        return out;
    };

    // The count is fixed before the loop. All joints of a chain are judged together, so its
    // further pieces do not need a visit of their own.
    const int n = static_cast<int>(meshEnt[1].size());
    RealEntList chain;
    for (int i = getNEntMesh(1); i < n; ++i) {
        const VirtualEntPtr entity = meshEnt[1][at(i)];
        entity->getRealEnt(false, chain);
        std::set<int> split;
        for (std::size_t k = 1; k < chain.size(); ++k) {
            const auto [prev, prevDir] = chain[k - 1];
            const auto [cur, curDir] = chain[k];
            // A -1 in the chain means that its neighbours are not joined here, so there is no
            // joint to judge.
            if (prev == -1 || cur == -1) continue;
            // The joint is where the current edge is entered. An edge from vertex 4 to 9 is
            // entered at 4 when it runs Forward and at 9 otherwise. If that vertex was merged, the
            // kept vertex replaces it, so that split names the vertex that still has a place in
            // the topology.
            int joint = curDir == Forward ? startOf(edgVtx, cur) : endOf(edgVtx, cur);
            const int target = targets[checked(joint, targets.size(), "Vertex")];
            if (target != -1) joint = target;
            bool differ = false;
            if (edgFac) {
                std::set<int> a, b;
                facesOf(prev, a);
                facesOf(cur, b);
                differ = a != b;
                // The partners are asked only when the edges' own faces agree, since a difference
                // there has already decided.
                if (!differ && !compIx.empty()) differ = withComponent(prev, a) != withComponent(cur, b);
            }
            if (!differ) differ = domainsOf(prev) != domainsOf(cur);
            if (differ) split.insert(joint);
        }
        if (split.empty()) continue;
        VirtualEntList pieces;
        qnvec::Vector<int> done;
        entity->partitionEdgAtVtx(split, edgVtx, targets, pieces, done);
        replaceBySplit(*this, 1, i, pieces, 2);
    }
}

namespace {

// Per removed member of a merged edge part, the first real edge of its part, over every edge
// entity of meshEnt[1].
std::map<int, int> removedEdgeMembers(const VirtualTopo& t) {
    // A part {5, 8, 9} gives 8 -> 5 and 9 -> 5, while 5 itself gets no entry. A removed edge met
    // again keeps its first assignment, because emplace does not overwrite.
    std::map<int, int> out;
    RealEntParts parts;
    for (const VirtualEntPtr& e : t.meshEnt[1]) {
        parts.clear();
        e->getRealEntParts(parts);
        for (const RealEntList& part : parts)
            for (std::size_t k = 1; k < part.size(); ++k)
                if (part[k].first != -1) out.emplace(part[k].first, part[0].first);
    }
    return out;
}

} // namespace

// The counterpart of splitIgnoredEdges for faces: an ignored face made of several real faces is
// split along the edges where its members lie between different virtual domains. Only three
// dimensions have such faces.
void VirtualTopo::splitIgnoredFaces(const DomAdj& realAdj) {
    if (sdim != 3) return;
    updateRealToVirtMap(3, true, false);
    const std::map<int, int> removed = removedEdgeMembers(*this);
    const AdjList& facEdg = realAdj.getAdjForDimPair(2, 1, MergeVoids);
    const AdjList& facDom = realAdj.getAdjForDimPair(2, 3, MergeVoids);
    auto domainsOf = [&](int f) {
        std::set<int> out;
        for (const AdjItem& n : rowOf(facDom, f, "Face"))
            if (n.first >= 1) out.insert(getVirtEntIx(3, n.first - 1));
        return out;
    };
    const int n = static_cast<int>(meshEnt[2].size());
    RealEntList faces;
    for (int i = getNEntMesh(2); i < n; ++i) {
        const VirtualEntPtr entity = meshEnt[2][at(i)];
        entity->getRealEnt(false, faces);
        // Lists for each edge the member faces that border it. A merged-away edge is filed under
        // the remaining edge of its part, so two faces that meet only through a merge still end up
        // in the same list.
        std::map<int, std::vector<int>> onFaces;
        for (const auto& [f, dir] : faces) {
            if (f == -1) continue;
            for (const AdjItem& e : rowOf(facEdg, f, "Face")) {
                // An edge entry marked 2 is left out: it does not lead from this face to another
                // member.
                if (e.second == 2) continue;
                const auto it = removed.find(e.first);
                std::vector<int>& list = onFaces[it == removed.end() ? e.first : it->second];
                // One face can arrive twice under the same key, through two edges that were
                // merged. Listed twice, it would look like two faces meeting at the edge.
                if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
            }
        }
        std::set<int> split;
        for (const auto& [e, list] : onFaces) {
            if (list.size() < 2) continue;
            const std::set<int> first = domainsOf(list[0]);
            // Comparing with the first face is enough, because if all agree with it they agree
            // with each other. One difference settles the edge.
            for (std::size_t k = 1; k < list.size(); ++k)
                if (domainsOf(list[k]) != first) {
                    split.insert(e);
                    break;
                }
        }
        if (split.empty()) continue;
        VirtualEntList pieces;
        entity->partitionFac(2, split, realAdj, pieces);
        replaceBySplit(*this, 2, i, pieces, 2);
    }
}

// When edges are merged, their end vertices have to be merged as well. For each merged edge the
// vertices that coincide at an end form a group. The method creates the merged vertex where one is
// still needed and numbers the groups in vertexGroups, from which collapseEdgesAtMergedVtx finds
// edges that have shrunk to a point.
void VirtualTopo::mergeVerticesOfMergedEdges(std::map<int, int>& vertexGroups, const Array<int, 2>& edgVtx) {
    const std::size_t nv = at(numRealEnt[0]);
    std::vector<std::vector<int>> holders(nv);
    RealEntList reals;
    for (std::size_t p = 0; p < meshEnt[0].size(); ++p) {
        meshEnt[0][p]->getAllRealEnt(true, reals);
        for (const auto& pr : reals) {
            if (pr.first == -1) continue;
            std::vector<int>& h = holders[checked(pr.first, nv, "Vertex")];
            // p only rises, so an entity that names the vertex twice can only repeat the last
            // entry. The list is therefore ascending and free of duplicates, and its front is the
            // first holder.
            if (h.empty() || h.back() != static_cast<int>(p)) h.push_back(static_cast<int>(p));
        }
    }
    vertexGroups.clear();
    qnvec::Vector<int> targets;
    mergeTargets(*this, targets);
    int number = 0;
    RealEntParts parts;
    for (const VirtualEntPtr& edge : meshEnt[1]) {
        if (!edge->hasMergedRealEnt()) continue;
        parts.clear();
        edge->getRealEntParts(parts);
        if (parts.empty()) QN_THROW("Internal_geometry_error", "A merged edge has no parts.");
        // edgeColumn is called for its range check alone, so that getPartBoundaryVtx receives only
        // edges that exist in edgVtx.
        for (const RealEntList& part : parts)
            for (const auto& pr : part)
                if (pr.first != -1) edgeColumn(edgVtx, pr.first);
        for (const std::vector<int>& group : getPartBoundaryVtx(parts, edgVtx, targets)) {
            if (group.size() < 2) continue;
            const int g0 = group[0];
            // A group is open while one of its vertices has no merge target yet. A group whose
            // vertices all have one was dealt with before and is only numbered.
            bool open = false;
            for (int v : group)
                if (v >= 0 && targets[checked(v, targets.size(), "Vertex")] == -1) open = true;
            if (open && g0 >= 0) {
                std::set<int> others;
                for (std::size_t k = 1; k < group.size(); ++k)
                    if (group[k] >= 0) others.insert(group[k]);
                // A group {4, 4} names a single vertex, so there is nothing to merge. {4, 9, 9}
                // leaves others = {9} and gives a merged vertex of 4 and 9, with 4 first as the
                // one that remains.
                if (!(others.size() == 1 && *others.begin() == g0)) {
                    others.erase(g0);
                    const std::vector<int>& h = holders[checked(g0, nv, "Vertex")];
                    if (h.empty())
                        QN_THROW("Tavrel_assertion_failure", "Vertex", g0, "No vertex entity holds the vertex.");
                    VirtualEntList members{std::make_shared<RealEnt>(g0)};
                    for (int o : others) members.push_back(std::make_shared<RealEnt>(o));
                    if (members.size() < 2)
                        QN_THROW("Tavrel_assertion_failure", "Vertex", g0, "A merged vertex needs two vertices.");
                    auto merged = std::make_shared<MergedVtx>(members);
                    // The merged vertex takes the place of the first entity that holds g0. If that
                    // entity is ignored, only the entity inside the wrapper is exchanged, so the
                    // vertex stays ignored. Entities of the other vertices remain in the list
                    // here; removeOverlappingEnt later drops a single vertex that a larger entity
                    // covers.
                    VirtualEntPtr& slot = meshEnt[0][at(h[0])];
                    if (slot->isIgnored()) {
                        auto ignored = std::dynamic_pointer_cast<IgnoEnt>(slot);
                        if (!ignored)
                            QN_THROW("Tavrel_assertion_failure", "Vertex", g0, "An ignored vertex of an unknown kind.");
                        ignored->wrappedEnt = merged;
                    } else {
                        slot = merged;
                    }
                    changed = true;
                    forgetIdentity();
                    // The targets are kept up to date by hand, so that the next merged edge ending
                    // at the same vertices finds the group closed and does not create a second
                    // merged vertex.
                    targets[at(g0)] = g0;
                    for (int o : others) targets[at(o)] = g0;
                }
            }
            // A vertex that already belongs to an earlier group keeps that number, since emplace
            // does not overwrite.
            for (int v : group)
                if (v >= 0) vertexGroups.emplace(v, number);
            ++number;
        }
    }
}

// Collapses each real edge whose two ends fell into the same group. If vertices 4 and 9 are both
// in group 0, an edge from 4 to 9 has no length left. It needs the groups from
// mergeVerticesOfMergedEdges, and without groups it changes nothing.
void VirtualTopo::collapseEdgesAtMergedVtx(const Array<int, 2>& edgVtx, const std::map<int, int>& vertexGroups) {
    if (vertexGroups.empty()) return;
    std::set<int>& collapsed = collapsedEnt[0];
    bool any = false;
    const int nEdges = edgVtx.extent(0) < 2 ? 0 : static_cast<int>(edgVtx.extent(1));
    for (int r = 0; r < nEdges; ++r) {
        if (collapsed.count(r)) continue;
        const auto a = vertexGroups.find(edgVtx(0, at(r))), b = vertexGroups.find(edgVtx(1, at(r)));
        if (a == vertexGroups.end() || b == vertexGroups.end() || a->second != b->second) continue;
        collapsed.insert(r);
        any = true;
    }
    if (!any) return;
    changed = true;
    forgetIdentity();
    // Each edge entity is replaced by its own answer to the complete set, which also contains
    // edges collapsed earlier.
    for (VirtualEntPtr& e : meshEnt[1]) e = e->collapse(collapsed);
}

// Removes entities that cover the same real ones as another. The first loop marks what has to go
// and raises all refusals, and the second loop rebuilds the lists from the marks. The order of the
// survivors does not change.
void VirtualTopo::removeOverlappingEnt() {
    // Every dimension is decided before any list changes, so that a refusal leaves them all.
    std::vector<std::vector<char>> marks(at(sdim + 1));
    for (int d = 0; d <= sdim; ++d) {
        VirtualEntList& list = meshEnt[at(d)];
        const std::size_t n = list.size();
        const std::set<int>* collapsed = (d == 1 || d == 2) && at(d - 1) < collapsedEnt.size() ? &collapsedEnt[at(d - 1)]
                                                                                                  : nullptr;
        std::vector<std::set<int>> all(n), own(n), kept(n);
        std::map<int, std::vector<int>> holders;
        std::vector<char> marked(n, 0);
        for (std::size_t l = 0; l < n; ++l) {
            // Three views of one entity are needed. all includes merged-away and collapsed
            // members, own is all without the collapsed ones and decides about overlap, and kept
            // holds only what remains visible.
            all[l] = realSet(*list[l], true, true);
            own[l] = all[l];
            if (collapsed)
                for (int r : *collapsed) own[l].erase(r);
            kept[l] = realSet(*list[l], false, false);
            for (int r : own[l]) holders[r].push_back(static_cast<int>(l));
            if (own[l].empty()) marked[l] = 1;
        }
        std::unordered_map<std::uint64_t, std::vector<int>> byHash;
        for (std::size_t i = 0; i < n; ++i) {
            // An entity holding nothing of its own goes and takes no part in the comparisons.
            if (own[i].empty()) continue;
            const int ii = static_cast<int>(i);
            // The hash selects the candidates; an earlier entity with an equal set decides.
            std::vector<int>& candidates = byHash[hashOf(own[i])];
            int equal = -1;
            for (int j : candidates)
                if (own[at(j)] == own[i]) {
                    equal = j;
                    break;
                }
            // No earlier entity has the same set, so only partial overlap is left to find. For
            // each real entity the first holder is compared. A holder behind i is skipped, because
            // the pair is examined when the later one has its turn.
            if (equal == -1) {
                candidates.push_back(ii);
                for (int r : own[i]) {
                    const std::vector<int>& h = holders[r];
                    if (h.size() == 1) {
                        if (h[0] != ii) QN_THROW("Tavrel_assertion_failure", "Real entity", r, "A holder list lost its entity.");
                        continue;
                    }
                    const int j = h[0];
                    if (j >= ii) continue;
                    // The sets differ but share r, so if one has a single member the other is
                    // larger and covers it. With {3, 4} at index 2 and {3} at index 5, index 5
                    // goes; with the two exchanged, index 2 goes. Two larger sets that overlap in
                    // part have no such answer and end in an exception.
                    if (own[i].size() < 2) {
                        marked[i] = 1;
                    } else if (own[at(j)].size() == 1) {
                        marked[at(j)] = 1;
                    } else if (d > 1) {
                        QN_THROW("Tavrel_assertion_failure", "Real entity", r, "Entities overlap in part.");
                    } else {
                        refuse("Overlapping merged (removed) entities.");
                    }
                }
                continue;
            }
            const int j = equal;
            // From here on both entities have equal own sets. A mesh-control entity among them is
            // refused, as is a pair in which different members remain visible, because dropping
            // either one would then change the result.
            if (segmentOf(*this, d, ii) == 1 || segmentOf(*this, d, j) == 1)
                refuse("Overlapping entities contain mesh control entities.");
            if (kept[i] != kept[at(j)]) refuse("Unsupported overlap of merged entities.");
            // The later entity goes if it adds nothing. If both own {2}, but the later one also
            // carries the collapsed 7 and the earlier one does not, the earlier one goes so that
            // the collapsed member is not lost. If both carry extra members and these differ,
            // neither can stand for the other.
            if (all[i] == all[at(j)] || all[i].size() == 1)
                marked[i] = 1;
            else if (all[at(j)].size() > 1)
                refuse("Overlapping entities contain collapsed or merged entities.");
            else
                marked[at(j)] = 1;
        }
        marks[at(d)] = std::move(marked);
    }
    changed = true;
    forgetIdentity();
    for (int d = 0; d <= sdim; ++d) {
        VirtualEntList& list = meshEnt[at(d)];
        const std::size_t n = list.size();
        const std::vector<char>& marked = marks[at(d)];
        VirtualEntList next;
        next.reserve(n);
        int physics = 0;
        for (std::size_t l = 0; l < n; ++l) {
            if (marked[l]) continue;
            // l is the old position, so it has to be compared with the old physics count, which is
            // replaced only after the loop. With 3 physics entities and marks on 1 and 4, the new
            // count is 2.
            if (static_cast<int>(l) < numPhysicsEnt[at(d)]) ++physics;
            next.push_back(list[l]);
        }
        list.swap(next);
        numPhysicsEnt[at(d)] = physics;
    }
}

// --- Imprinted entities of assemblies ---

namespace {

// The pair list of imprint under key, as the kernel wrote it: four lists, the offsets (lists 0
// and 2) from 0, non-decreasing and within their entity lists (1 and 3), list 2 equal to list
// 0 (one to one), and every entity inside 0 to n - 1. Anything else is no pair list to link
// entities by: "Internal_geometry_error" naming the key.
void checkImprintPairs(const std::string& key, const qnbase::Vec2Int& lists, int n) {
    // fail does not return, because it throws. The later checks rely on that: list indices are
    // used only once there are four lists, and the last offset is converted only after it is known
    // not to be negative.
    const auto fail = [&key](const std::string& what) {
        QN_THROW("Internal_geometry_error", "Key", key, "The imprint pair list " + what + ".");
    };
    if (lists.size() != 4) fail("does not hold four lists");
    for (std::size_t side = 0; side < 2; ++side) {
        const qnbase::VecInt& offsets = lists[2 * side];
        const qnbase::VecInt& entities = lists[2 * side + 1];
        // Empty offsets are accepted and mean that there are no pairs on this side.
        if (!offsets.empty()) {
            if (offsets[0] != 0) fail("does not start its offsets at 0");
            for (std::size_t q = 1; q < offsets.size(); ++q)
                if (offsets[q] < offsets[q - 1]) fail("has decreasing offsets");
            if (at(offsets.back()) > entities.size()) fail("has offsets past its entity list");
        }
        for (int e : entities)
            if (e < 0 || e >= n) fail("names an entity outside the real result");
    }
    // Equal offsets mean that position j in list 1 belongs to position j in list 3.
    // getImprintComponents relies on this and walks only list 0.
    if (lists[0] != lists[2]) fail("pairs the two sides other than one to one");
}

// The direction of real edge r in its component's direction map; "Tavrel_assertion_failure"
// when it has none.
int directionIn(const std::map<int, int>& map, int r) {
    const auto it = map.find(r);
    if (it == map.end())
        QN_THROW("Tavrel_assertion_failure", "Edge", r, "The imprinted edge has no direction in its component.");
    return it->second;
}

} // namespace

// Joins the real entities that the imprint paired into components, so that an entity paired with
// several others ends up with all of them together. For k = 0 the pairs are read from the key
// "pairs0".
int VirtualTopo::getImprintComponents(int k, int n, const qnbase::Prop& outProp, qnvec::Vector<int>& compIx,
                                      std::vector<std::vector<int>>& compEnts) {
    changed = true;
    const std::string key = "pairs" + std::to_string(k);
    if (!outProp.got(key))
        QN_THROW("Internal_geometry_error", "Key", key, "The imprint left no pair list.");
    const qnbase::Vec2Int lists = outProp.getVector2Int(key);
    checkImprintPairs(key, lists, n);
    const qnbase::VecInt &l0 = lists[0], &l1 = lists[1], &l3 = lists[3];
    qnvec::Vector<std::pair<int, int>> links;
    // Offsets {0, 1, 3} with lists {5, 6, 6} and {9, 10, 11} give the links 5-9, 6-10 and 6-11,
    // and so the components {5, 9} and {6, 10, 11}. The bound is written as q + 1 < size because
    // size - 1 would wrap around for an empty list.
    for (std::size_t q = 0; q + 1 < l0.size(); ++q)
        for (int j = l0[q]; j < l0[q + 1]; ++j) links.emplace_back(l1[at(j)], l3[at(j)]);
    const int count = ::conComp(compIx, n, links, true);
    compEnts.assign(at(count), {});
    // r rises, so the members of each component are in ascending order. compIx and compEnts thus
    // describe the same grouping from both directions.
    for (std::size_t r = 0; r < compIx.size(); ++r) compEnts[at(compIx[r])].push_back(static_cast<int>(r));
    return count;
}

// An imprint can leave real vertices or edges that no virtual entity holds yet. For each of them,
// the method takes an entity from the same component and builds its image in the part where the
// new one lies, following the same chain and direction. An entity that touches a physics partner
// becomes physics, and otherwise ignored.
void VirtualTopo::addImprintedEnt(int k, const GeomReal& real, const CompIx& compIx,
                                  const std::vector<std::vector<int>>& compEnts) {
    changed = true;
    // Only dimensions below the faces of the space are treated: vertices for sdim = 2, and
    // vertices and edges for sdim = 3.
    TAVREL_ASSERT(k >= 0 && k + 1 < sdim && at(k) < compIx.size());
    const qnvec::Vector<int>& ownIx = compIx[at(k)];
    const std::size_t n = at(numRealEnt[at(k)]);
    TAVREL_ASSERT(ownIx.size() == n);
    const AssemblyToPartMap& ass2part = geomassembly_cast(real.geomReal()).getAss2PartIx();
    TAVREL_ASSERT(at(k) < ass2part.size() && ass2part[at(k)].size() >= n);
    const auto partOf = [&](int r) { return ass2part[at(k)][checked(r, n, "Real entity")].first; };
    const auto componentOf = [&](int r) { return ownIx[checked(r, n, "Real entity")]; };

    const int p = numPhysicsEnt[at(k)], m = getNEntMesh(k);
    updateRealToVirtMap(k, true, false);
    Array<int, 2> edgVtx;
    real.geomReal().getEdgVtx(edgVtx);

    // Edges: the direction of every member relative to the first edge of its component, by
    // the components of their end vertices. An edge with an end -1 (a closed edge kept
    // without its vertex) cannot be compared and runs forward.
    std::vector<std::map<int, int>> directions(compEnts.size());
    if (k == 1) {
        TAVREL_ASSERT(!compIx.empty());
        const qnvec::Vector<int>& vtxIx = compIx[0];
        const auto vtxComponent = [&](int v) { return vtxIx[checked(v, vtxIx.size(), "Vertex")]; };
        for (std::size_t c = 0; c < compEnts.size(); ++c) {
            const std::vector<int>& members = compEnts[c];
            if (members.empty()) continue;
            const int a = startOf(edgVtx, members[0]), b = endOf(edgVtx, members[0]);
            directions[c][members[0]] = 1;
            // If the first edge runs from vertex component 2 to 5, a member running from 5 to 2 is
            // entered with -1 and one running from 2 to 5 with 1. Vertex components are compared,
            // not vertices, because the partner edges have vertices of their own.
            for (std::size_t i = 1; i < members.size(); ++i) {
                const int e = members[i];
                const int s = startOf(edgVtx, e), t = endOf(edgVtx, e);
                const bool comparable = a != -1 && b != -1 && s != -1 && t != -1;
                const bool reversed =
                    comparable && vtxComponent(s) == vtxComponent(b) && vtxComponent(t) == vtxComponent(a);
                directions[c][e] = reversed ? -1 : 1;
            }
        }
    }
    const auto directionOf = [&](int r) { return directionIn(directions[at(componentOf(r))], r); };

    RealEntList reals;
    for (std::size_t c = 0; c < compEnts.size(); ++c) {
        const std::vector<int>& members = compEnts[c];
        std::vector<int> fresh;
        // best starts above the three classes, so the first member with an entity is taken in any
        // case. After that a lower class wins, and among equals the last one.
        int representative = -1, best = 3;
        bool anyVirtual = false, meshPartner = false, physicsPartner = false;
        for (int o : members) {
            // A collapsed edge needs no entity and cannot serve as a model for one.
            if (k == 1 && collapsedEnt[0].count(o)) continue;
            const int v = getVirtEntIx(k, o);
            if (v == -1) {
                fresh.push_back(o);
                continue;
            }
            anyVirtual = true;
            const int cls = v < p ? 0 : (v < m ? 1 : 2);
            if (cls == 0) physicsPartner = true;
            if (cls == 1) meshPartner = true;
            if (cls <= best) {
                best = cls;
                representative = v;
            }
        }
        if (fresh.empty()) continue;
        // A vertex component without an entity may stay that way. For edges the same situation
        // goes on to the exception below.
        if (k == 0 && !anyVirtual) continue;
        if (meshPartner) refuse("Imprint with mesh control entity.");
        if (representative == -1)
            QN_THROW("Internal_geometry_error", "No pair information for real imprinted entity.");
        const VirtualEntPtr& rep = meshEnt[at(k)][checked(representative, meshEnt[at(k)].size(), "Entity")];
        if (rep->hasCollapsedRealEnt() || rep->hasMergedRealEnt())
            refuse("Imprint with entity containing collapsed or merged entities.");
        rep->getRealEnt(true, reals);
        // The model is copied before addEnt changes the list. rep refers into that list and must
        // not be used after the first addition.
        const RealEntList partner = reals;
        const int kind = physicsPartner ? 0 : 2;
        for (int b : fresh) {
            const int part = partOf(b);
            const auto counterpart = [&](int r) {
                for (int o : compEnts[at(componentOf(r))])
                    if (partOf(o) == part) return o;
                return -1;
            };
            // The model is a single real entity, so b becomes one as well. An edge that runs
            // against the model is stored as a composite with one Reverse member, so that both
            // virtual edges have the same direction.
            if (partner.size() == 1) {
                const int g = partner[0].first;
                const bool forward = k != 1 || directionIn(directions[c], g) == directionIn(directions[c], b);
                if (forward) {
                    addEnt(k, std::make_shared<RealEnt>(b), kind);
                } else {
                    addEnt(k, std::make_shared<CompositeEnt>(RealEntList{{b, Reverse}}), kind);
                }
                continue;
            }
            // The model is a chain. Each member is replaced by its counterpart in the part of b,
            // and a member without one ends the current run. If the middle one of three has no
            // counterpart, two separate entities result.
            std::vector<RealEntList> runs;
            RealEntList run;
            for (const auto& [r, dir] : partner) {
                const int cp = r == -1 ? -1 : counterpart(r);
                if (cp == -1) {
                    if (!run.empty()) runs.push_back(std::move(run));
                    run.clear();
                    continue;
                }
                const bool same = k != 1 || directionOf(r) == directionOf(cp);
                // If the counterpart runs against its model, the direction in the chain is turned
                // round, so that the new chain passes through in the same sense.
                run.emplace_back(cp, same ? dir : (dir == Forward ? Reverse : Forward));
            }
            if (!run.empty()) runs.push_back(std::move(run));
            for (const RealEntList& piece : runs) {
                if (piece.size() == 1 && piece[0].second == Forward)
                    addEnt(k, std::make_shared<RealEnt>(piece[0].first), kind);
                else
                    addEnt(k, std::make_shared<CompositeEnt>(piece), kind);
            }
        }
        // A run also takes in counterparts from other components. With the refreshed map they
        // count as held when their own component is reached, and are not added a second time.
        updateRealToVirtMap(k, true, false);
    }
}

// Restores ignored vertices and edges that the imprint has made significant, judged over the whole
// component and not over one member. Edges come before vertices, because a restored edge counts as
// physics when the vertices are judged. After each level the entities one dimension higher are
// split at what was restored.
void VirtualTopo::promoteImprintedEnt(const std::vector<KindMap>& kinds, const CompIx& compIx,
                                      const CompEnts& compEnts, const DomAdj& realAdj, const Array<int, 2>& edgVtx) {
    changed = true;
    TAVREL_ASSERT(kinds.size() >= 3);
    // These are copies, so kinds changed here remain inside the method and the caller's maps stay
    // as they were.
    KindMap vertexKinds = kinds[0], edgeKinds = kinds[1];
    const KindMap& faceKinds = kinds[2];
    // The representative of the component of real entity r of dimension d: the smallest entity
    // index over the component's members, each of which must have one.
    const auto representativeOf = [&](int d, int r) {
        const qnvec::Vector<int>& ix = compIx[at(d)];
        const int c = ix[checked(r, ix.size(), "Real entity")];
        int best = -1;
        for (int o : compEnts[at(d)][checked(c, compEnts[at(d)].size(), "Component")]) {
            const int v = getVirtEntIx(d, o);
            if (v == -1)
                QN_THROW("Tavrel_assertion_failure", "Real entity", o, "An imprinted entity has no entity.");
            if (best == -1 || v < best) best = v;
        }
        return std::make_pair(c, best);
    };
    const bool faceComponents = sdim == 3 && compIx.size() > 2 && compEnts.size() > 2;
    for (int L = sdim - 2; L >= 0; --L) {
        if (at(L) >= compEnts.size() || compEnts[at(L)].empty()) continue;
        // The maps are refreshed for each level, since the level before may have moved and split
        // entities.
        updateRealToVirtMap(L, true, false);
        if (L + 1 < sdim) updateRealToVirtMap(L + 1, true, false);
        if (faceComponents) updateRealToVirtMap(2, true, false);
        const AdjList* toFaces = faceComponents ? &realAdj.getAdjForDimPair(L, 2, MergeVoids) : nullptr;
        const AdjList* toEdges = L == 0 ? &realAdj.getAdjForDimPair(0, 1, MergeVoids) : nullptr;
        std::set<int> splitAt;
        for (const std::vector<int>& members : compEnts[at(L)]) {
            if (members.size() < 2) continue;
            // The counts are read again for each component, because restoring an entity moves the
            // limits of the segments.
            const int p = numPhysicsEnt[at(L)], m = getNEntMesh(L);
            int physics = 0, ignored = 0;
            bool noPhysicsEdge = false;
            std::map<int, int> faceSet, edgeSet;  // component -> representative
            for (int s : members) {
                const int v = getVirtEntIx(L, s);
                if (v == -1) continue;
                if (v < p) ++physics;
                else if (v >= m) ++ignored;
                // Once a physics member is known, an ignored member is reason enough to promote,
                // so neighbours are no longer collected.
                if (physics > 0) continue;
                if (L == 0) {
                    bool any = false;
                    for (const AdjItem& e : rowOf(*toEdges, s, "Vertex")) {
                        if (kindOf(edgeKinds, e.first) != 0) continue;
                        any = true;
                        edgeSet.insert(representativeOf(1, e.first));
                    }
                    if (!any) noPhysicsEdge = true;
                }
                if (faceComponents)
                    for (const AdjItem& f : rowOf(*toFaces, s, "Real entity"))
                        if (kindOf(faceKinds, f.first) == 0) faceSet.insert(representativeOf(2, f.first));
            }
            // Counts different representatives, not components: two edge components that belong to
            // the same virtual edge count as one neighbour.
            const auto distinct = [](const std::map<int, int>& reps) {
                std::set<int> values;
                for (const auto& [c, v] : reps) values.insert(v);
                return values.size();
            };
            const std::size_t faces = distinct(faceSet);
            // There are four grounds: the component mixes physics and ignored members, a vertex
            // has two different physics edges, a vertex member has no physics edge but at least
            // two physics faces meet there, or an edge lies on two different physics faces.
            const bool promote = (physics > 0 && ignored > 0) || (L == 0 && distinct(edgeSet) >= 2) ||
                                 (noPhysicsEdge && faces >= 2) || (L == 1 && faces >= 2);
            if (!promote) continue;
            // The affected members are collected as real numbers before anything moves, because m
            // and the virtual indices are valid only until the first unignoreEnt.
            std::vector<int> restored;
            for (int s : members) {
                const int v = getVirtEntIx(L, s);
                if (v != -1 && v >= m) restored.push_back(s);
            }
            for (int s : restored) {
                // The index is looked up again for each member, since the previous step may have
                // moved it. If two members share an entity, the second finds it already restored
                // and only joins splitAt.
                const int v = getVirtEntIx(L, s);
                if (v >= getNEntMesh(L)) {
                    unignoreEnt(L, v);
                    updateRealToVirtMap(L, true, false);
                }
                splitAt.insert(s);
                (L == 1 ? edgeKinds : vertexKinds)[s] = 0;
            }
        }
        if (splitAt.empty()) continue;
        // A restored edge divides the virtual faces it lies in, and a restored vertex divides the
        // virtual edges that run through it.
        if (L == 1) {
            splitEntAtBoundary(2, splitAt, realAdj);
        } else {
            KindMap at0;
            for (int s : splitAt) at0[s] = 0;
            splitEdgesAtVertices(at0, edgVtx);
        }
    }
}

} // namespace qngeom
