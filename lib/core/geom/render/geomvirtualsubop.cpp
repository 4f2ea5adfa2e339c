// The sub-operation records: construction, the maps they derive and their adjacency updates,
// with the call of the matching rendering-mesh update.
#include "geomvirtualsubop.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "renderingmesh3d.h"
#include "tavrelassert.h"

#undef QN_SRC
// Replays topology simplifications on a rendering mesh and on the adjacency that goes with it. A
// record holds the entity counts after its operation and the maps or groups that lead from old to
// new numbers; apply asserts that they fit the current adjacency, renumbers the adjacency lists
// and passes the changes on to the mesh. List entries pair an entity number with a sign: 1, -1, or
// 2 for an edge that a face meets in both senses. Records depend on order, because each expects
// the counts left by the one before. Whether mesh or adjacency is updated first differs between
// records and matters where the mesh update takes the adjacency.
#define QN_SRC (std::string("geomvirtualsubop"))

namespace qngeom {

namespace {

// Casts without a check: a negative i turns into a huge index, so markers such as -1 must be
// sorted out before the call.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

bool inRange(int i, std::size_t n) { return i >= 0 && static_cast<std::size_t>(i) < n; }

// Appends (e, 1) to out unless e is in it.
void addOnce(SubOpAdjSet& out, int e) {
    for (const auto& item : out)
        if (item.first == e) return;
    out.insert({e, 1});
}

// Rewrites every (f, s) of every set of list through map, dropping entries mapped to -1.
void remapFirst(SubOpAdjList& list, const std::vector<int>& map) {
    for (SubOpAdjSet& set : list) {
        SubOpAdjSet out;
        out.reserve(set.size());
        // Signs are kept. With map[4] = -1 and map[6] = 5, the set {(4, -1), (6, 1)} becomes {(5,
        // 1)}.
        for (const auto& [f, s] : set) {
            TAVREL_ASSERT(inRange(f, map.size()));
            if (map[at(f)] >= 0) out.insert({map[at(f)], s});
        }
        set = std::move(out);
    }
}

// Every count of adj matches its list lengths.
void checkShape(const MutableAdjData& adj) {
    // nFac has no part in this check, as no list here is indexed by face.
    TAVREL_ASSERT(adj.vtxEdg.size() == at(adj.nVtx) && adj.vtxFac.size() == at(adj.nVtx));
    TAVREL_ASSERT(adj.edgVtx.size() == at(adj.nEdg) && adj.edgFac.size() == at(adj.nEdg));
}

// Entries 0, 1 and 2 are the vertex, edge and face counts after the operation; the updates index
// them without a further check.
void checkCounts(const std::vector<int>& nEntMesh) { TAVREL_ASSERT(nEntMesh.size() >= 3); }

// An empty group is refused just like one with several members.
void checkSingleMembers(const SubOpGroups& groups) {
    for (const auto& g : groups)
        if (g.size() != 1)
            QN_THROW("Internal_geometry_error", "merging edges not implemented yet in incremental update of rendering mesh");
}

} // namespace

GeomVirtualSubOp::~GeomVirtualSubOp() = default;

// --- Vertices ignored, edges composited ---

IgnoVtxCompEdg::IgnoVtxCompEdg(std::vector<int> nEntMesh_, std::vector<int> vtxMap_, SubOpGroups edgGroups_)
    : nEntMesh(std::move(nEntMesh_)), vtxMap(std::move(vtxMap_)), edgGroups(std::move(edgGroups_)) {}

// Records for each old vertex, edge and face its new numbers and whether it is affected. It reads
// the adjacency in the old numbering, so it has to run before updateAdj.
void IgnoVtxCompEdg::entityChanges(const MutableAdjData& adj, EntityChanges& out) const {
    checkShape(adj);
    out.assign(3, {});
    std::vector<EntityChange>& vtx = out[0];
    std::vector<EntityChange>& edg = out[1];
    std::vector<EntityChange>& fac = out[2];
    vtx.resize(at(adj.nVtx));
    edg.resize(at(adj.nEdg));
    fac.resize(at(adj.nFac));
    // Faces keep their numbers in this operation; they can only be marked as changed, through an
    // ignored vertex or a composited edge on them.
    for (int f = 0; f < adj.nFac; ++f) fac[at(f)].targets.insert(f);
    const auto markFaces = [&](const SubOpAdjSet& faces) {
        for (const auto& [f, s] : faces) {
            TAVREL_ASSERT(inRange(f, fac.size()));
            fac[at(f)].changed = true;
        }
    };
    TAVREL_ASSERT(vtxMap.size() == at(adj.nVtx));
    for (int j = 0; j < adj.nVtx; ++j) {
        const int t = vtxMap[at(j)];
        // Only an ignored vertex counts as changed; one that merely gets a new number does not.
        // The -1 is stored as its target as well, so that updateAdj can tell it apart.
        vtx[at(j)].changed = t == -1;
        vtx[at(j)].targets.insert(t);
        if (t == -1) markFaces(adj.vtxFac[at(j)]);
    }
    for (std::size_t k = 0; k < edgGroups.size(); ++k)
        for (const auto& [e, dir] : edgGroups[k]) {
            TAVREL_ASSERT(inRange(e, edg.size()));
            // An edge that belongs to no group ends up without targets, which targetOf asserts
            // against as soon as updateAdj meets that edge.
            edg[at(e)].targets.insert(static_cast<int>(k));
            edg[at(e)].changed = edgGroups[k].size() != 1;
            if (edgGroups[k].size() > 1) markFaces(adj.edgFac[at(e)]);
        }
}

// Expects the changes that entityChanges derived from this same, still unmodified adjacency. The
// new lists are built aside and put in place at the end.
void IgnoVtxCompEdg::updateAdj(const EntityChanges& changes, MutableAdjData& adj) const {
    checkCounts(nEntMesh);
    TAVREL_ASSERT(adj.nFac == nEntMesh[2]);
    TAVREL_ASSERT(changes.size() == 3 && changes[0].size() == at(adj.nVtx) && changes[1].size() == at(adj.nEdg));
    TAVREL_ASSERT(edgGroups.size() == at(nEntMesh[1]));
    const int nVtx = nEntMesh[0], nEdg = nEntMesh[1];
    const std::vector<EntityChange>& vtx = changes[0];
    const std::vector<EntityChange>& edg = changes[1];
    const std::vector<EntityChange>& fac = changes[2];
    // The single target of an entity, asserted.
    const auto targetOf = [](const std::vector<EntityChange>& list, int i) {
        TAVREL_ASSERT(inRange(i, list.size()) && list[at(i)].targets.size() == 1);
        return list[at(i)].targets[0];
    };

    SubOpAdjList vtxEdg(at(nVtx)), vtxFac(at(nVtx));
    for (int j = 0; j < adj.nVtx; ++j) {
        if (vtx[at(j)].targets.size() != 1) continue;
        const int t = vtx[at(j)].targets[0];
        if (t < 0) continue;
        TAVREL_ASSERT(t < nVtx);
        SubOpAdjSet set;
        set.reserve(adj.vtxEdg[at(j)].size());
        for (const auto& [e, sign] : adj.vtxEdg[at(j)]) {
            const int e2 = targetOf(edg, e);
            TAVREL_ASSERT(e2 >= 0);
            // 0 stands for "not found", since the assertion below requires a direction other than
            // 0.
            int dir = 0;
            for (const auto& [m, d] : edgGroups[at(e2)])
                if (m == e) {
                    dir = d;
                    break;
                }
            TAVREL_ASSERT(dir != 0);
            // An edge that runs against its composite has its sign turned, so the entry describes
            // the composite's direction.
            set.insert({e2, dir == -1 ? -sign : sign});
        }
        vtxEdg[at(t)] = std::move(set);
        // Copied as it is, because face numbers do not change here.
        vtxFac[at(t)] = adj.vtxFac[at(j)];
    }

    SubOpAdjList edgVtx(at(nEdg)), edgFac(at(nEdg));
    std::map<int, int> faceSign;
    for (int k = 0; k < nEdg; ++k) {
        SubOpAdjSet& ends = edgVtx[at(k)];
        faceSign.clear();
        // Only the outer ends of a composite survive, as inner vertices map to -1. Take the group
        // {(4, 1), (7, -1)}, edge 4 with vertex 0 at + and 1 at -, edge 7 with 2 at + and 1 at -,
        // and vertex 1 ignored. Edge 4 gives (target of 0, 1); edge 7 is reversed and gives
        // (target of 2, -1).
        for (const auto& [e, dir] : edgGroups[at(k)]) {
            TAVREL_ASSERT(inRange(e, adj.edgVtx.size()));
            const SubOpAdjSet& old = adj.edgVtx[at(e)];
            TAVREL_ASSERT(old.size() == 2);
            const bool firstPlus = old[0].second == 1;
            const int plus = firstPlus ? old[0].first : old[1].first;
            const int minus = firstPlus ? old[1].first : old[0].first;
            const int tp = targetOf(vtx, plus), tm = targetOf(vtx, minus);
            const int a = dir == -1 ? tm : tp, b = dir == -1 ? tp : tm;
            if (a >= 0) ends.insert({a, 1});
            if (b >= 0) ends.insert({b, -1});
            for (const auto& [f, s] : adj.edgFac[at(e)]) {
                const int f2 = targetOf(fac, f);
                // Reversal turns 1 into -1 and back, but 2 covers both senses and stays.
                const int sign = dir == -1 && s != 2 ? -s : s;
                // All members of a composite must meet a given face with the same sign; a mismatch
                // would leave the composite without a defined sign there.
                const auto [it, added] = faceSign.emplace(f2, sign);
                TAVREL_ASSERT(added || it->second == sign);
            }
        }
        // Fails for a composite with an inner vertex that was not ignored, or with an end vertex
        // that was.
        TAVREL_ASSERT(ends.size() == 2);
        for (const auto& [f, s] : faceSign) edgFac[at(k)].insert({f, s});
    }

    // Counts are replaced last because the loops above still run over the old ones.
    adj.nVtx = nVtx;
    adj.nEdg = nEdg;
    adj.vtxEdg = std::move(vtxEdg);
    adj.vtxFac = std::move(vtxFac);
    adj.edgVtx = std::move(edgVtx);
    adj.edgFac = std::move(edgFac);
}

// The changes are computed first, so the mesh can be given old-to-new information even though the
// adjacency is already renumbered by then.
void IgnoVtxCompEdg::apply(RenderingMesh3D& mesh, MutableAdjData& adj) const {
    EntityChanges changes;
    entityChanges(adj, changes);
    updateAdj(changes, adj);
    mesh.updateForIgnoVtxCompEdg(changes, edgGroups);
}

// --- Edges ignored, faces composited ---

IgnoEdgCompFac::IgnoEdgCompFac(std::vector<int> nEntMesh_, std::vector<int> edgMap_, SubOpGroups facGroups_)
    : nEntMesh(std::move(nEntMesh_)), edgMap(std::move(edgMap_)), facGroups(std::move(facGroups_)) {}

// Drops the ignored edges, then replaces each face by its composite. Vertex numbers stay as they
// are.
void IgnoEdgCompFac::updateAdj(MutableAdjData& adj) const {
    checkShape(adj);
    checkCounts(nEntMesh);
    TAVREL_ASSERT(adj.nVtx == nEntMesh[0]);
    TAVREL_ASSERT(edgMap.size() == at(adj.nEdg));
    const int nEdg = nEntMesh[1];
    // Only the upper bound is asserted: negative entries are legal and mean that the edge is
    // dropped.
    for (int m : edgMap) TAVREL_ASSERT(m < nEdg);

    remapFirst(adj.vtxEdg, edgMap);

    // Holds for each old face its composite and its direction in it. The start value (-1, 0) marks
    // a face without a group, which after() refuses.
    std::vector<std::pair<int, int>> faceAfter(at(adj.nFac), {-1, 0});
    for (std::size_t j = 0; j < facGroups.size(); ++j)
        for (const auto& [f, dir] : facGroups[j]) {
            TAVREL_ASSERT(inRange(f, faceAfter.size()));
            faceAfter[at(f)] = {static_cast<int>(j), dir};
        }
    const auto after = [&](int f) {
        TAVREL_ASSERT(inRange(f, faceAfter.size()) && faceAfter[at(f)].first >= 0);
        return faceAfter[at(f)];
    };

    for (SubOpAdjSet& set : adj.vtxFac) {
        SubOpAdjSet out;
        // Several faces around a vertex may join the same composite, which must then be listed
        // once.
        for (const auto& [f, s] : set) addOnce(out, after(f).first);
        set = std::move(out);
    }

    SubOpAdjList edgVtx(at(nEdg)), edgFac(at(nEdg));
    for (int e = 0; e < adj.nEdg; ++e) {
        const int to = edgMap[at(e)];
        if (to < 0) continue;
        edgVtx[at(to)] = std::move(adj.edgVtx[at(e)]);
        SubOpAdjSet out;
        for (const auto& [f, s] : adj.edgFac[at(e)]) {
            const auto [f2, dir] = after(f);
            // The sign is taken relative to the composite: a face with direction -1 that had the
            // edge at 1 now yields -1, while 2 is unaffected by direction.
            const int sign = s == 2 ? 2 : dir * s;
            bool found = false;
            for (auto& item : out)
                if (item.first == f2) {
                    // A kept edge can have the same composite on both sides. If faces 0 and 1 form
                    // composite 0 with direction 1 and meet the edge at 1 and -1, the first
                    // inserts (0, 1) and the second turns it into (0, 2). Equal signs would mean
                    // inconsistent orientation, and a third meeting finds the 2 and fails.
                    TAVREL_ASSERT((item.second == 1 || item.second == -1) && item.second != sign);
                    item.second = 2;
                    found = true;
                    break;
                }
            if (!found) out.insert({f2, sign});
        }
        edgFac[at(to)] = std::move(out);
    }
    adj.edgVtx = std::move(edgVtx);
    adj.edgFac = std::move(edgFac);
    adj.nEdg = nEdg;
    adj.nFac = nEntMesh[2];
}

void IgnoEdgCompFac::apply(RenderingMesh3D& mesh, MutableAdjData& adj) const {
    updateAdj(adj);
    mesh.updateForIgnoEdgCompFac(nEntMesh, edgMap, facGroups);
}

// --- Faces ignored, domains composited ---

IgnoFacCompDom::IgnoFacCompDom(std::vector<int> nEntMesh_, std::vector<int> facMap_, SubOpGroups domGroups_)
    : nEntMesh(std::move(nEntMesh_)), facMap(std::move(facMap_)), domGroups(std::move(domGroups_)) {}

// Ignored faces vanish from the vertex and edge lists and the others are renumbered; vertex and
// edge counts must already match the record.
void IgnoFacCompDom::updateAdj(MutableAdjData& adj) const {
    checkShape(adj);
    checkCounts(nEntMesh);
    TAVREL_ASSERT(adj.nVtx == nEntMesh[0]);
    TAVREL_ASSERT(adj.nEdg == nEntMesh[1]);
    TAVREL_ASSERT(facMap.size() == at(adj.nFac));
    for (int m : facMap) TAVREL_ASSERT(m < nEntMesh[2]);
    remapFirst(adj.vtxFac, facMap);
    remapFirst(adj.edgFac, facMap);
    adj.nFac = nEntMesh[2];
}

void IgnoFacCompDom::apply(RenderingMesh3D& mesh, MutableAdjData& adj) const {
    updateAdj(adj);
    mesh.updateForIgnoFacCompDom(nEntMesh, facMap);
}

// --- Edges collapsed, vertices merged ---

MergVtxCollEdg::MergVtxCollEdg(std::vector<int> nEntMesh_, SubOpGroups vtxGroups_, SubOpGroups edgLists_,
                               std::vector<int> edgCollapsed_)
    : nEntMesh(std::move(nEntMesh_)), vtxGroups(std::move(vtxGroups_)), edgLists(std::move(edgLists_)),
      edgCollapsed(std::move(edgCollapsed_)) {}

// Turns the groups into lookups by old number: the merged vertex for each vertex, and the new
// number, or -1, for each edge.
void MergVtxCollEdg::deriveMaps(const MutableAdjData& adj, std::vector<VtxMerge>& vtxMerge,
                                std::vector<int>& edgMap) const {
    checkShape(adj);
    checkCounts(nEntMesh);
    TAVREL_ASSERT(vtxGroups.size() == at(nEntMesh[0]) && edgLists.size() == at(nEntMesh[1]));
    TAVREL_ASSERT(edgCollapsed.size() == at(adj.nEdg));
    vtxMerge.assign(at(adj.nVtx), VtxMerge{});
    for (std::size_t i = 0; i < vtxGroups.size(); ++i)
        for (std::size_t k = 0; k < vtxGroups[i].size(); ++k) {
            const int v = vtxGroups[i][k].first;
            TAVREL_ASSERT(inRange(v, vtxMerge.size()));
            // The first member of a group gets false and the later ones true, so member order
            // within vtxGroups matters.
            vtxMerge[at(v)] = {static_cast<int>(i), k > 0};
        }
    edgMap.assign(at(adj.nEdg), -1);
    for (std::size_t i = 0; i < edgLists.size(); ++i) {
        const std::pair<int, int>* taken = nullptr;
        for (const auto& pair : edgLists[i]) {
            TAVREL_ASSERT(inRange(pair.first, edgMap.size()));
            // The first edge not collapsed stands for the whole list; the others keep -1. If
            // edgLists[2] is {(5, 1), (3, 1)} and only edge 5 is collapsed, edgMap[3] becomes 2
            // and edgMap[5] stays -1. A list of collapsed edges alone fails the assertion.
            if (edgCollapsed[at(pair.first)] == 0) {
                taken = &pair;
                break;
            }
        }
        TAVREL_ASSERT(taken);
        TAVREL_ASSERT(taken->second == 1);
        edgMap[at(taken->first)] = static_cast<int>(i);
    }
}

// Relies on deriveMaps having run on the same adjacency: group members are used as indices here,
// and their range was asserted there.
void MergVtxCollEdg::updateAdj(const std::vector<VtxMerge>& vtxMerge, const std::vector<int>& edgMap,
                               MutableAdjData& adj) const {
    const int nVtx = nEntMesh[0], nEdg = nEntMesh[1];
    TAVREL_ASSERT(vtxMerge.size() == at(adj.nVtx) && edgMap.size() == at(adj.nEdg));
    SubOpAdjList vtxEdg(at(nVtx)), vtxFac(at(nVtx));
    for (int i = 0; i < nVtx; ++i)
        for (const auto& [v, dir] : vtxGroups[at(i)]) {
            for (const auto& [e, sign] : adj.vtxEdg[at(v)]) {
                TAVREL_ASSERT(inRange(e, edgMap.size()));
                // A merged vertex gathers the edges of all its members, less those without a new
                // number.
                if (edgMap[at(e)] >= 0) vtxEdg[at(i)].insert({edgMap[at(e)], sign});
            }
            // Members of a group can share faces, so each face is added only once.
            for (const auto& [f, s] : adj.vtxFac[at(v)]) addOnce(vtxFac[at(i)], f);
        }
    TAVREL_ASSERT(adj.nFac == nEntMesh[2]);
    SubOpAdjList edgVtx(at(nEdg)), edgFac(at(nEdg));
    for (int e = 0; e < adj.nEdg; ++e) {
        const int to = edgMap[at(e)];
        if (to < 0) continue;
        for (const auto& [v, sign] : adj.edgVtx[at(e)]) {
            TAVREL_ASSERT(inRange(v, vtxMerge.size()));
            edgVtx[at(to)].insert({vtxMerge[at(v)].vtx, sign});
        }
        TAVREL_ASSERT(edgVtx[at(to)].size() == 2);
        edgFac[at(to)] = std::move(adj.edgFac[at(e)]);
    }
    adj.nVtx = nVtx;
    adj.nEdg = nEdg;
    adj.vtxEdg = std::move(vtxEdg);
    adj.vtxFac = std::move(vtxFac);
    adj.edgVtx = std::move(edgVtx);
    adj.edgFac = std::move(edgFac);
}

// The mesh update comes before updateAdj because it takes the adjacency in the old numbering, and
// updateAdj moves the old edge lists away.
void MergVtxCollEdg::apply(RenderingMesh3D& mesh, MutableAdjData& adj) const {
    std::vector<VtxMerge> vtxMerge;
    std::vector<int> edgMap;
    deriveMaps(adj, vtxMerge, edgMap);
    mesh.updateForMergVtxCollEdg(*this, vtxMerge, edgMap, adj);
    updateAdj(vtxMerge, edgMap, adj);
}

// --- Degenerated faces removed ---

MergEdgCollFac::MergEdgCollFac(std::vector<int> nEntMesh_, SubOpGroups edgGroups_, std::vector<int> facCollapsed_)
    : nEntMesh(std::move(nEntMesh_)), edgGroups(std::move(edgGroups_)), facCollapsed(std::move(facCollapsed_)) {}

// Numbers the remaining faces without gaps in their old order: facCollapsed {0, 1, 0} gives {0,
// -1, 1}.
std::vector<int> MergEdgCollFac::faceMap() const {
    std::vector<int> out(facCollapsed.size(), -1);
    int next = 0;
    for (std::size_t f = 0; f < facCollapsed.size(); ++f)
        if (facCollapsed[f] == 0) out[f] = next++;
    return out;
}

// Vertices and edges keep their numbers; only the face entries are renumbered or dropped.
void MergEdgCollFac::updateAdj(const std::vector<int>& facMap, MutableAdjData& adj) const {
    checkSingleMembers(edgGroups);
    checkShape(adj);
    checkCounts(nEntMesh);
    TAVREL_ASSERT(adj.nVtx == nEntMesh[0]);
    TAVREL_ASSERT(adj.nEdg == nEntMesh[1]);
    TAVREL_ASSERT(facMap.size() == at(adj.nFac));
    remapFirst(adj.vtxFac, facMap);
    remapFirst(adj.edgFac, facMap);
    adj.nFac = nEntMesh[2];
}

// As with MergVtxCollEdg, the mesh is handed the adjacency before its faces are renumbered.
void MergEdgCollFac::apply(RenderingMesh3D& mesh, MutableAdjData& adj) const {
    checkCounts(nEntMesh);
    TAVREL_ASSERT(facCollapsed.size() == at(adj.nFac));
    const std::vector<int> facMap = faceMap();
    mesh.updateForMergEdgCollFac(nEntMesh, edgGroups, facMap, adj);
    updateAdj(facMap, adj);
}

} // namespace qngeom
