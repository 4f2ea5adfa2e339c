// GeomVirtual: ignoring edges into composite faces (composite domains in 2-D) with the
// association of the step, and the 2-D domain slot built on it.
#include "geomvirtual.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "exception.h"
#include "geom2virtual.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "geomvirtualsubop.h"
#include "qnvecalloc.h"
#include "sparse.h"
#include "virtualtopo.h"

// Split off geomvirtual.cpp: failures name the source unit geomvirtual.
#undef QN_SRC
#define QN_SRC (std::string("geomvirtual"))

void GeomVirtual::compositeEnt2D(const std::vector<int>& compEnt, bool ignoAdj, qngeom::DomAdj& adj,
                                 std::vector<int>& ignoVtx, std::vector<int>& ignoEdg, std::vector<int>& edgOld2New,
                                 bool keepForMesh) {
    Geom& g = geomVirtual();
    Geom3Virtual* const render = renderCacheHolder(g, keepForMesh);
    const int sdim = g.getSdim();
    const std::shared_ptr<qngeom::DomAdj> meshAdj = g.getDomAdj();
    const int oldEnt = g.getNumEnt(2);
    // The polygons are read only to join edges at vertices.
    qnvec::Vector<std::shared_ptr<EdgePolygon>> polygons;
    if (ignoAdj) g.getEdgePolygons(polygons);
    qngeom::VirtualTopo::Groups entGroups;
    if (!virtualTopo()->compositeEnt2D(compEnt, ignoAdj, polygons, *meshAdj, adj, ignoVtx, ignoEdg, edgOld2New,
                                       entGroups, keepForMesh))
        return;
    useFullMeshGeometry(true);
    if (render) {
        std::vector<int> nEntMesh;
        render->getNEntMesh(nEntMesh);
        render->pushRenderSubOp(std::make_shared<qngeom::IgnoEdgCompFac>(std::move(nEntMesh), edgOld2New, entGroups));
    }

    // The step's association over the entity counts after the change: vertices the identity,
    // edges by edgOld2New, the entities of dimension 2 by the groups with their members'
    // directions; in 2-D these are the domains, whose row and column 0 (the exterior) map the
    // exterior to itself, and in 3-D the domains are the identity.
    std::vector<int> counts(static_cast<std::size_t>(sdim + 1));
    for (int d = 0; d <= sdim; ++d) counts[static_cast<std::size_t>(d)] = g.getNumEnt(d);
    std::shared_ptr<qngeom::GeomAssoc> assoc = qngeom::GeomAssoc::createIdentity(counts, false);
    assoc->setAssocMap(1, edgOld2New, g.getNumEdg());
    const int s = sdim == 2 ? 1 : 0;
    Sparse::IndexVector rows, cols;
    Sparse::DoubleVector vals;
    if (s == 1) {
        rows.push_back(0);
        cols.push_back(0);
        vals.push_back(1.0);
    }
    for (std::size_t k = 0; k < entGroups.size(); ++k)
        for (const auto& [e, dir] : entGroups[k]) {
            if (e < 0 || e >= oldEnt)
                QN_THROW("Tavrel_assertion_failure", "Entity", e + 1,
                         "A composite entity names an entity outside the old entities.");
            rows.push_back(k + static_cast<std::size_t>(s));
            cols.push_back(static_cast<std::uint64_t>(e + s));
            vals.push_back(dir == -1 ? -1.0 : 1.0);
        }
    assoc->setAssocMapFromTriplet(2, 2, rows, cols, vals, static_cast<int>(entGroups.size()) + s, oldEnt + s);

    auto history = std::make_shared<AssocHistory>(assoc);
    if (const std::shared_ptr<AssocHistory> before = g.getAssocHistory()) history->preCompose(*before);
    g.setAssocHistory(history);
}

void Geom2Virtual::compositeDom(std::vector<int>& ignoEdg, bool ignoAdj, qngeom::DomAdj& adj, bool keepForMesh) {
    const std::vector<int> compEnt(static_cast<std::size_t>(adj.getNumEnt(2)), 0);
    std::vector<int> ignoVtx(static_cast<std::size_t>(adj.getNumEnt(0)), 0), edgOld2New;
    compositeEnt2D(compEnt, ignoAdj, adj, ignoVtx, ignoEdg, edgOld2New, keepForMesh);
}
