// qngeom::VirtualTopo: the physics lists rebuilt around mesh-control entities, the maps between
// the physics and the full mesh numbering, and the clean-up of the lists after a deletion.
#include "virtualtopo.h"

#include <algorithm>

#include "concomp.h"
#include "domadj.h"
#include "exception.h"
#include "geom.h"
#include "geomvirtual.h"
#include "tvboolvector.h"

#undef QN_SRC
#define QN_SRC (std::string("virtualtopo"))

namespace qngeom {

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The number of items of row e of the list (d1, d2), 0 for a row outside the list.
int countAdj(const DomAdj& adj, int d1, int d2, int e) {
    const AdjList& list = adj.getAdjForDimPair(d1, d2, MergeVoids);
    return e >= 0 && at(e) < list.size() ? static_cast<int>(list[at(e)].size()) : 0;
}

// Groups of the physics rebuild: cut or padded with empty groups to the physics count.
void fitGroups(std::vector<VirtualTopo::Group>& groups, int count) { groups.resize(at(std::max(count, 0))); }

// The map that removes the flagged entities of a list of n and keeps the others in place.
qnvec::Vector<int> removalMap(const std::vector<int>& flags, int n) {
    qnvec::Vector<int> map(at(n));
    for (int j = 0; j < n; ++j) map[at(j)] = at(j) < flags.size() && flags[at(j)] != 0 ? -1 : j;
    return map;
}

// Enters every group of two or more members into records: keyed by its first member, the
// members appended in their order.
void recordGroups(const std::vector<VirtualTopo::Group>& groups, VirtualTopo::IndexMap& records) {
    for (const VirtualTopo::Group& g : groups) {
        if (g.size() < 2) continue;
        qnvec::Vector<int>& list = records[g.front().first];
        for (const auto& member : g) list.push_back(member.first);
    }
}

} // namespace

void VirtualTopo::buildPhysicsEnt(const std::vector<qnvec::Vector<int>>& keep, bool shrink, GeomVirtual& geom) {
    copyFullMeshEnt();
    for (int d = 0; d <= sdim; ++d) updateRealToVirtMap(d, false, false);
    bool controlled = false;
    for (std::size_t d = 0; d < ent.size(); ++d)
        if (d < numPhysicsEnt.size() && ent[d].size() != at(numPhysicsEnt[d])) controlled = true;
    if (!controlled) return;

    // The adjacency of the full mesh lists, which ent shows now.
    static const DimPairs pairs3 = {{0, 1, 2, 2, 2, 3}, {1, 0, 0, 1, 3, 2}};
    static const DimPairs pairs2 = {{0, 1, 2, 2}, {1, 0, 0, 1}};
    const std::shared_ptr<DomAdj> adj = geom.geomVirtual().getDomAdjPartial(sdim == 3 ? pairs3 : pairs2);

    // The mesh-control entities to remove; the listed ones are kept.
    std::vector<std::vector<int>> flag(at(sdim));
    bool keepListRun = false;
    for (int d = 0; d < sdim; ++d) {
        const VirtualEntList& list = ent[at(d)];
        std::vector<int>& f = flag[at(d)];
        f.assign(list.size(), 0);
        for (std::size_t k = at(std::max(numPhysicsEnt[at(d)], 0)); k < list.size(); ++k)
            if (list[k]->isMeshKeep()) f[k] = 1;
        if (at(d) >= keep.size()) continue;
        for (int k : keep[at(d)]) {
            keepListRun = true;
            if (k >= 0 && at(k) < f.size()) f[at(k)] = 0;
        }
    }

    // Domains joined through the removed faces, except faces on the boundary of one domain.
    std::vector<int> facExcl;
    Groups domGroups;
    if (sdim == 3) {
        facExcl = flag[2];
        const AdjList& facDom = adj->getAdjForDimPair(2, 3, DropVoids);
        for (std::size_t j = 0; j < facExcl.size(); ++j)
            if (facExcl[j] && j < facDom.size() && facDom[j].size() == 1 && facDom[j].begin()->second != 2)
                facExcl[j] = 0;
        if (determineCompositeDom(*adj, facExcl, domGroups, true)) {
            if (shrink) fitGroups(domGroups, numPhysicsEnt[3]);
            applyEntMap(2, removalMap(facExcl, getNEntMesh(2)), true, shrink);
            compositeEntGroups(3, domGroups, true);
            for (std::size_t j = 0; j < facExcl.size(); ++j)
                if (facExcl[j]) flag[2][j] = 0;
        } else {
            domGroups.clear();
        }
    }

    // Faces (2-D: domains) joined through the removed edges that lie between two of them.
    std::vector<int> edgExcl = flag[1];
    filterIgnoEdg(adj->getAdjForDimPair(1, 2, DropVoids), AdjList(), facExcl, edgExcl, false, false);
    Groups entGroups;
    if (determineCompositeEnt2D(*adj, facExcl, edgExcl, entGroups, true)) {
        if (shrink) fitGroups(entGroups, numPhysicsEnt[2]);
        applyEntMap(1, removalMap(edgExcl, getNEntMesh(1)), true, shrink);
        compositeEntGroups(2, entGroups, true);
        for (std::size_t j = 0; j < edgExcl.size(); ++j)
            if (edgExcl[j]) flag[1][j] = 0;
    } else {
        entGroups.clear();
    }

    // Edges joined into chains through the removed vertices.
    Groups chains;
    compositeEdgChains(flag[0], edgExcl, {}, adj->getAdjForDimPair(0, 1, DropVoids),
                       adj->getAdjForDimPair(1, 0, DropVoids), chains, true);
    if (shrink) fitGroups(chains, numPhysicsEnt[1]);
    applyEntMap(0, removalMap(flag[0], getNEntMesh(0)), true, shrink);
    compositeEntGroups(1, chains, true);

    if (!keepListRun) {
        geomToMeshGeom.assign(at(sdim + 1), {});
        for (Group g : chains) {
            if (g.size() < 2) continue;
            std::sort(g.begin(), g.end());
            qnvec::Vector<int>& list = geomToMeshGeom[1][g.front().first];
            for (const auto& member : g) list.push_back(member.first);
        }
        recordGroups(entGroups, geomToMeshGeom[2]);
        if (sdim == 3) recordGroups(domGroups, geomToMeshGeom[3]);
        for (int d = 0; d <= sdim; ++d) buildFullMeshMap(d, *adj);
    }
    for (int d = 0; d <= sdim; ++d) updateRealToVirtMap(d, false, false);
}

void VirtualTopo::updatePhysicsEnt(GeomVirtual& geom) {
    buildPhysicsEnt(std::vector<qnvec::Vector<int>>(at(std::max(sdim, 0))), true, geom);
}

bool VirtualTopo::isAdjToMeshControlEnt(int d, int e, const DomAdj& physAdj, const DomAdj& meshAdj) const {
    // Both adjacencies number domains from 1, 0 being the exterior: a domain is entity e - 1
    // in the lists of this topology.
    auto split = [this](int dim, int index) {
        if (geomToMeshGeom.empty() || at(dim) >= geomToMeshGeom.size()) return false;
        const IndexMap& m = geomToMeshGeom[at(dim)];
        const auto it = m.find(dim == sdim ? index - 1 : index);
        return it != m.end() && it->second.size() >= 2;
    };
    auto fewer = [&](int d1, int d2, int index) {
        return countAdj(physAdj, d1, d2, index) < countAdj(meshAdj, d1, d2, index);
    };
    if (d < 0 || d > sdim) QN_THROW("Unsupported_dimension", "Dimension", d);
    if (d > 0) {
        if (split(d, e)) return true;
        if (d < sdim && !geomToMeshGeom.empty()) {
            const AdjList& up = physAdj.getAdjForDimPair(d, d + 1, MergeVoids);
            if (e >= 0 && at(e) < up.size())
                for (const auto& item : up[at(e)])
                    if (split(d + 1, item.first)) return true;
        }
        for (int c = d - 1; c >= 0; --c) {
            if (fewer(d, c, e)) return true;
            const AdjList& down = physAdj.getAdjForDimPair(d, c, MergeVoids);
            if (e < 0 || at(e) >= down.size()) continue;
            for (const auto& item : down[at(e)])
                for (int j = c + 1; j <= sdim; ++j)
                    if (fewer(c, j, item.first)) return true;
        }
        return false;
    }
    for (int j = 1; j <= sdim; ++j)
        if (fewer(0, j, e)) return true;
    return false;
}

void VirtualTopo::buildFullMeshMap(int d, const DomAdj& adj) {
    if (!meshEntCountsDiffer() || d <= 0 || d > sdim) return;
    if (fullMeshMap.empty()) fullMeshMap.resize(at(sdim + 1));
    IndexMap& out = fullMeshMap[at(d)];
    const int p = numPhysicsEnt[at(d)];
    const int c = static_cast<int>(ent[at(d)].size());
    if (p == c) {
        out = at(d) < geomToMeshGeom.size() ? geomToMeshGeom[at(d)] : IndexMap();
        return;
    }
    // The full-mesh entities joined across the removed entities of the dimension below; the
    // map is built anew, whatever an earlier rebuild left in it.
    const VirtualEntList& lower = ent[at(d - 1)];
    qnvec::TvBoolVector removed(lower.size());
    for (std::size_t j = 0; j < lower.size(); ++j)
        if (lower[j]->isIgnored()) removed.set(j);
    const int n = getNEntMesh(d);
    const VirtualEntList& mesh = meshEnt[at(d)];
    const AdjList& lowToUp = adj.getAdjForDimPair(d - 1, d, DropVoids);
    qnvec::Vector<std::pair<int, int>> links;
    for (std::size_t j = 0; j < removed.size(); ++j) {
        if (!removed(j) || j >= lowToUp.size()) continue;
        int pieces[2] = {-1, -1};
        int found = 0;
        for (const auto& [u, value] : lowToUp[j]) {
            (void)value;
            if (u < 0 || u >= n || mesh[at(u)]->isMeshKeep()) continue;
            if (found == 2)
                QN_THROW("Internal_geometry_error", "Entity", static_cast<int>(j) + 1,
                         "A removed entity lies between more than two full mesh entities.");
            pieces[found++] = u;
        }
        if (found == 2) links.push_back({pieces[0], pieces[1]});
    }
    qnvec::Vector<int> comp;
    const int count = conComp(comp, n, links, true);
    if (count != c)
        QN_THROW("Internal_geometry_error", "Dimension", d,
                 "The full mesh entities form another number of pieces than there are entities.");
    out.clear();
    for (int i = 0; i < n; ++i) out[comp[at(i)]].push_back(i);
}

void VirtualTopo::removeDeletedMeshEnt(int d) {
    forgetIdentity();
    VirtualEntList& list = meshEnt[at(d)];
    std::size_t next = at(getNEntMesh(d));
    RealEntList reals;
    for (std::size_t i = next; i < list.size(); ++i) {
        list[i]->getAllRealEnt(true, reals);
        const auto gone = std::count_if(reals.begin(), reals.end(), [](const auto& pr) { return pr.first < 0; });
        if (gone > 0 && gone == static_cast<std::ptrdiff_t>(reals.size())) continue;
        if (gone > 0)
            QN_THROW("Internal_geometry_error", "Entity", static_cast<int>(i) + 1,
                     "An ignored entity holds deleted and remaining real entities.");
        if (next != i) list[next] = std::move(list[i]);
        ++next;
    }
    list.resize(next);
}

void VirtualTopo::rebuildDomEnt() {
    forgetIdentity();
    RealEntList reals;
    for (VirtualEntPtr& entity : meshEnt[at(sdim)]) {
        if (entity->isRealEnt()) continue;
        entity->getAllRealEnt(true, reals);
        std::vector<int> distinct;
        distinct.reserve(reals.size());
        for (const auto& pr : reals) distinct.push_back(pr.first);
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        if (distinct.size() == reals.size()) continue;
        VirtualEntPtr rebuilt;
        if (distinct.size() == 1) {
            rebuilt = std::make_shared<RealEnt>(distinct[0]);
        } else {
            VirtualEntList members;
            for (int r : distinct) members.push_back(std::make_shared<RealEnt>(r));
            rebuilt = std::make_shared<CompositeEnt>(members, std::vector<int>(members.size(), 1));
        }
        // An entity of the ignored tail stays ignored, so that the tail stays behind the others.
        entity = entity->isIgnored() ? std::make_shared<IgnoEnt>(rebuilt) : rebuilt;
    }
    changed = true;
}

} // namespace qngeom
