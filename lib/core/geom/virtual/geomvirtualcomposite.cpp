// GeomVirtual: ignoring vertices into composite edges, with the association of the step.
#include "geomvirtual.h"

#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "geomvirtualsubop.h"
#include "sparse.h"
#include "virtualtopo.h"

// Split off geomvirtual.cpp: failures name the source unit geomvirtual.
#undef QN_SRC
// Merges edges across ignored vertices into composite edges and records how the numbers changed.
// The topology does the merging and hands back a vertex map and the edge groups. These feed a
// render sub-operation, when there is a holder for one, and the association that becomes the
// geometry's new history.
#define QN_SRC (std::string("geomvirtual"))

void GeomVirtual::compositeEdg(const std::vector<int>& compEdg, qngeom::DomAdj& adj, std::vector<int>& ignoVtx,
                               std::vector<int>& edgOld2New, bool keepForMesh) {
    Geom& g = geomVirtual();
    Geom3Virtual* const render = renderCacheHolder(g, keepForMesh);
    // The edge count and the adjacency are read before the topology changes. The count later
    // bounds the group members, which carry old edge numbers.
    const int oldEdges = g.getNumEdg();
    const std::shared_ptr<qngeom::DomAdj> meshAdj = g.getDomAdj();
    qnvec::Vector<int> vtxOld2New;
    qngeom::VirtualTopo::Groups edgGroups;
    virtualTopo()->compositeEdg(*meshAdj, adj, compEdg, ignoVtx, edgOld2New, vtxOld2New, edgGroups, keepForMesh);
    useFullMeshGeometry(true);
    if (render) {
        std::vector<int> nEntMesh;
        render->getNEntMesh(nEntMesh);
        render->pushRenderSubOp(std::make_shared<qngeom::IgnoVtxCompEdg>(
            std::move(nEntMesh), std::vector<int>(vtxOld2New.begin(), vtxOld2New.end()), edgGroups));
    }

    // The step's association, over the entity counts after the change: vertices by the vertex
    // map, edges by the groups with their members' directions, the rest the identity.
    const int sdim = g.getSdim();
    std::vector<int> counts(static_cast<std::size_t>(sdim + 1));
    for (int d = 0; d <= sdim; ++d) counts[static_cast<std::size_t>(d)] = g.getNumEnt(d);
    std::shared_ptr<qngeom::GeomAssoc> assoc = qngeom::GeomAssoc::createIdentity(counts, false);
    assoc->setAssocMap(0, std::vector<int>(vtxOld2New.begin(), vtxOld2New.end()), g.getNumVtx());
    Sparse::IndexVector rows, cols;
    Sparse::DoubleVector vals;
    for (std::size_t k = 0; k < edgGroups.size(); ++k)
        for (const auto& [e, dir] : edgGroups[k]) {
            if (e < 0 || e >= oldEdges)
                QN_THROW("Tavrel_assertion_failure", "Edge", e + 1, "A composite edge names an edge outside the old edges.");
            // Rows are new edges and columns old ones: if composite edge 0 takes edge 4 forwards
            // and edge 7 reversed, the entries are (0, 4, 1) and (0, 7, -1).
            rows.push_back(k);
            cols.push_back(static_cast<std::uint64_t>(e));
            vals.push_back(dir == -1 ? -1.0 : 1.0);
        }
    assoc->setAssocMapFromTriplet(1, 1, rows, cols, vals, static_cast<int>(edgGroups.size()), oldEdges);

    auto history = std::make_shared<AssocHistory>(assoc);
    // Composing the existing history in keeps the earlier steps; deleteEntitiesVirtual depends on
    // this, as it sets its own association before it ignores vertices.
    if (const std::shared_ptr<AssocHistory> before = g.getAssocHistory()) history->preCompose(*before);
    g.setAssocHistory(history);
}
