// Geom3Virtual: ignoring faces into composite domains with the association of the step, the
// grouping of faces for a face collapse and the check for self-intersecting composite faces.
#include "geom3virtual.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom3real.h"
#include "geomassoc.h"
#include "geomvirtualsubop.h"
#include "sparse.h"
#include "tavrelassert.h"
#include "virtualtopo.h"
#include "virtuallists.h"

// Split off geom3virtual.cpp: failures name the source unit geom3virtual.
#undef QN_SRC
// Merges domains across ignored faces, groups faces that are joined over flagged edges, and looks
// for composite faces that meet themselves along a real edge. Compositing changes the virtual
// topology first; only when that call returns true are the render sub-operation and the
// association history updated from the maps it filled. The grouping works on nothing but the
// adjacency lists and flags it is given, and the self-intersection test compares the virtual
// adjacency with the real one without changing either.
#define QN_SRC (std::string("geom3virtual"))

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

using qngeom::vlist::flagOf;

using qngeom::vlist::rowOf;

} // namespace

// --- Composite domains ---

void Geom3Virtual::compositeDom(std::vector<int>& ignoFac, bool ignoAdj, qngeom::DomAdj& adj, bool keepForMesh) {
    // With zero masks for domains, vertices and edges, ignoFac carries the whole request. The face
    // map is a throwaway here, since the callee has already put it into the association.
    const std::vector<int> compDom(at(adj.getNumEnt(3)), 0);
    std::vector<int> ignoVtx(at(adj.getNumEnt(0)), 0), ignoEdg(at(adj.getNumEnt(1)), 0), facOld2New;
    compositeDom3D(compDom, ignoAdj, adj, ignoVtx, ignoEdg, ignoFac, facOld2New, keepForMesh);
}

void Geom3Virtual::compositeDom3D(const std::vector<int>& compDom, bool ignoAdj, qngeom::DomAdj& adj,
                                  std::vector<int>& ignoVtx, std::vector<int>& ignoEdg, std::vector<int>& ignoFac,
                                  std::vector<int>& facOld2New, bool keepForMesh) {
    // Checked before the topology changes, so that a refusal leaves the geometry as it was.
    if (keepForMesh && renderCache_)
        QN_THROW("Tavrel_assertion_failure", "Mesh-control entities cannot be kept while a render cache exists.");
    // The adjacency and the domain count are read before the topology call because the domain map
    // below needs the old count for its columns, while its rows follow the new groups.
    const std::shared_ptr<qngeom::DomAdj> meshAdj = getDomAdj();
    const int oldDom = getNumDom();
    qngeom::VirtualTopo::Groups domGroups;
    // A false return leaves before any render sub-operation or history is recorded, so the
    // existing association stays in force.
    if (!virtTopo_->compositeDom(compDom, ignoAdj, *this, *meshAdj, adj, ignoVtx, ignoEdg, ignoFac, facOld2New,
                                 domGroups, keepForMesh))
        return;
    useFullMeshGeometry(true);
    if (renderCache_) {
        std::vector<int> nEntMesh;
        getNEntMesh(nEntMesh);
        // Both maps are passed without a move because the association built below still reads
        // them.
        pushRenderSubOp(std::make_shared<qngeom::IgnoFacCompDom>(std::move(nEntMesh), facOld2New, domGroups));
    }

    // Vertices and edges the identity, faces by facOld2New, domains by the groups: row k + 1
    // takes the members d + 1 of group k, and the exterior (row and column 0) maps to itself.
    const std::vector<int> counts = {getNumVtx(), getNumEdg(), getNumFac(), getNumDom()};
    std::shared_ptr<qngeom::GeomAssoc> assoc = qngeom::GeomAssoc::createIdentity(counts, false);
    assoc->setAssocMap(2, facOld2New, getNumFac());
    // For groups {0, 2} and {1} of three old domains the entries are (0,0), (1,1), (1,3) and (2,2)
    // in a 3 by 4 matrix.
    Sparse::IndexVector rows = {0}, cols = {0};
    Sparse::DoubleVector vals = {1.0};
    for (std::size_t k = 0; k < domGroups.size(); ++k)
        for (const auto& [d, dir] : domGroups[k]) {
            // Without this test a member -1 would land in column 0, the exterior, and a member
            // from oldDom upwards would lie outside the matrix.
            if (d < 0 || d >= oldDom)
                QN_THROW("Tavrel_assertion_failure", "Domain", d + 1,
                         "A composite domain names a domain outside the old domains.");
            rows.push_back(k + 1);
            cols.push_back(static_cast<std::uint64_t>(d + 1));
            vals.push_back(1.0);
        }
    assoc->setAssocMapFromTriplet(3, 3, rows, cols, vals, static_cast<int>(domGroups.size()) + 1, oldDom + 1);

    auto history = std::make_shared<AssocHistory>(assoc);
    if (const std::shared_ptr<AssocHistory> before = getAssocHistory()) history->preCompose(*before);
    setAssocHistory(history);
}

// --- Faces of a face collapse ---

void Geom3Virtual::determineCompositeFac(const std::vector<int>& edgFlags, const std::vector<int>& facRole,
                                         const qngeom::AdjList& edgFac, const qngeom::AdjList& facEdg,
                                         std::vector<std::vector<std::pair<int, int>>>& facGroups) {
    // Each group grows breadth-first from an unused face whose role is not 1. It starts to grow
    // only if that face has an edge flagged 1, but then crosses edges with any nonzero flag.
    // Entries are (face, direction relative to the first face).
    facGroups.clear();
    const int numFac = static_cast<int>(facEdg.size());
    std::vector<char> used(at(numFac), 0);
    std::vector<char> crossed(edgFac.size(), 0);
    std::vector<std::size_t> crossedList;
    std::map<int, int> dirOf;
    for (int e = 0; e < numFac; ++e) {
        if (used[at(e)] || flagOf(facRole, e) == 1) continue;
        std::vector<std::pair<int, int>> group = {{e, 1}};
        bool flagged = false;
        for (const auto& [x, c] : facEdg[at(e)]) flagged = flagged || flagOf(edgFlags, x) == 1;
        if (!flagged) {
            used[at(e)] = 1;
            facGroups.push_back(std::move(group));
            continue;
        }
        // Only the edges touched by the previous group are reset, which avoids clearing the whole
        // array per group.
        for (std::size_t x : crossedList) crossed[x] = 0;
        crossedList.clear();
        dirOf.clear();
        dirOf[e] = 1;
        for (std::size_t next = 0; next < group.size(); ++next) {
            // Copied by value, because emplace_back below may reallocate group while this entry is
            // in use.
            const auto [t, u] = group[next];
            // Faces of other roles stay unmarked here, so one of them can join several groups,
            // whereas a face of role 0 belongs to the single group it starts.
            if (flagOf(facRole, t) == 0) used[at(t)] = 1;
            for (const auto& [x, ct] : facEdg[at(t)]) {
                if (flagOf(edgFlags, x) == 0 || x < 0 || at(x) >= edgFac.size() || crossed[at(x)]) continue;
                for (const auto& [y, cy] : edgFac[at(x)]) {
                    if (y == t || y < 0 || y >= numFac || used[at(y)] || flagOf(facRole, y) == 0) continue;
                    // Two faces that use the shared edge with opposite signs agree: 1 * -1 * 1 =
                    // -1 gives 1. Equal signs give 1 * 1 * 1 = 1 and so -1, a face turned over.
                    const int dir = ct * cy * u == -1 ? 1 : -1;
                    const auto [it, inserted] = dirOf.emplace(y, dir);
                    if (inserted) {
                        group.emplace_back(y, dir);
                    } else if (it->second != dir) {
                        // A face reached again with the other direction keeps its first one. This
                        // is accepted only between faces of nonzero role; y already has one, so
                        // the assertion fails when t has role 0.
                        TAVREL_ASSERT(flagOf(facRole, t) != 0 && flagOf(facRole, y) != 0);
                    }
                }
                crossed[at(x)] = 1;
                crossedList.push_back(at(x));
            }
        }
        facGroups.push_back(std::move(group));
    }
}

// --- Self-intersecting composite faces ---

bool Geom3Virtual::selfIntersectingFac() const {
    const std::shared_ptr<qngeom::DomAdj> adj = getDomAdj();
    const std::shared_ptr<qngeom::DomAdj> realAdj = realGeom_->getDomAdj();
    const qngeom::AdjList& edgFac = adj->getAdjForDimPair(1, 2, qngeom::DropVoids);
    const qngeom::AdjList& realEdgFac = realAdj->getAdjForDimPair(1, 2, qngeom::DropVoids);
    qngeom::RealEntList faces, edges;
    std::set<int> members;
    for (std::size_t e = 0; e < edgFac.size(); ++e) {
        const qngeom::AdjSet& row = edgFac[e];
        // Only edges with a single adjacent face and code 2 are examined, that is, edges with the
        // same composite face on both sides.
        if (row.size() != 1 || row.begin()->second != 2) continue;
        virtTopo_->getAllRealEnt(2, row.begin()->first, faces, false);
        members.clear();
        for (const auto& [f, dir] : faces) members.insert(f);
        virtTopo_->getRealEnt(1, static_cast<int>(e), edges, false);
        for (const auto& [r, dir] : edges) {
            int count = 0;
            bool inside = false;
            for (const auto& [f, code] : rowOf(realEdgFac, r)) {
                if (!members.count(f)) continue;
                ++count;
                inside = inside || code == 2;
            }
            // Two member faces meeting once each at the real edge are an ordinary join: count 2,
            // inside false. Three members, or two of which one already has code 2, mean that more
            // than two sheets of the composite meet there.
            if (count > 2 || (count == 2 && inside)) return true;
        }
    }
    return false;
}
