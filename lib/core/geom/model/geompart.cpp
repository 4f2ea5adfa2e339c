// GeomPart: the part mixin, its edge partitioning and its casts.
#include "geompart.h"

#include <numeric>

#include "assochistory.h"
#include "edgesplits.h"
#include "exception.h"
#include "geom.h"
#include "geom2part.h"
#include "geom3part.h"
#include "geomassoc.h"
#include "prop.h"

// Splits edges of a geometry part while keeping its association history, and converts between the
// part mixin and Geom. The two single-edge methods choose the 2D or 3D implementation by space
// dimension and throw for any other. partitionEdgesPart calls them once per split, then canonizes
// the geometry and installs one history that leads from the numbering before the first split to
// the final one. The casts pass null through and throw when the object is not of the wanted kind.
GeomPart::~GeomPart() = default;

void GeomPart::partitionEdgeFromParamPart(int edge, const std::vector<double>& parameters, bool flag,
                                          std::vector<int>& newVertices, std::vector<int>& newEdges) {
    Geom& g = geomPart();
    switch (g.getSdim()) {
    case 2: return geom2part_cast(g).partitionEdgeFromParam(edge, parameters, flag, newVertices, newEdges);
    case 3: return geom3part_cast(g).partitionEdgeFromParam(edge, parameters, flag, newVertices, newEdges);
    default: QN_THROW("Internal_geometry_error", "Sdim", g.getSdim(), "Edge partitioning needs a part of space dimension 2 or 3");
    }
}

void GeomPart::partitionEdgeFromCoordPart(int edge, const std::vector<double>& coordinates, bool flag,
                                          std::vector<int>& newVertices, std::vector<int>& newEdges) {
    Geom& g = geomPart();
    switch (g.getSdim()) {
    case 2: return geom2part_cast(g).partitionEdgeFromCoord(edge, coordinates, flag, newVertices, newEdges);
    case 3: return geom3part_cast(g).partitionEdgeFromCoord(edge, coordinates, flag, newVertices, newEdges);
    default: QN_THROW("Internal_geometry_error", "Sdim", g.getSdim(), "Edge partitioning needs a part of space dimension 2 or 3");
    }
}

void GeomPart::partitionEdgesPart(const std::vector<int>& edges, qnbase::Prop& prop) {
    namespace splits = qngeom::edgesplits;
    Geom& g = geomPart();
    const int sdim = g.getSdim();
    splits::checkOptions(prop);
    // Both counts must be read before the first split, because the splits change the geometry
    // while the maps below need the old sizes. labels names the original edge of each edge and
    // starts as the identity, {0, 1, 2} for three edges.
    const int v0 = g.getNumVtx(), e0 = g.getNumEdg();
    std::vector<int> labels(static_cast<std::size_t>(e0));
    std::iota(labels.begin(), labels.end(), 0);

    std::vector<int> vertices, created;
    splits::forEachSplit(prop, edges.size(), sdim, [&](std::size_t i, bool fromParam, const std::vector<double>& values) {
        const int e = edges[i];
        if (fromParam)
            partitionEdgeFromParamPart(e, values, true, vertices, created);
        else
            partitionEdgeFromCoordPart(e, values, true, vertices, created);
        if (!splits::recordOrigins(labels, created, e))
            QN_THROW("Tavrel_assertion_failure", "Edge", e, "The split reported a negative edge");
    });

    // Old vertex i is vertex i again, new vertices have no predecessor; every edge comes from
    // the edge it was split off.
    std::vector<int> counts;
    g.getNEnt(counts);
    const int orphan = splits::firstWithoutOrigin(labels, g.getNumEdg());
    if (orphan >= 0) QN_THROW("Internal_geometry_error", "Edge", orphan, "Edge without origin after splitting");
    // The identity is sized by the counts after splitting. Only its vertex and edge maps are
    // replaced below, so the higher dimensions keep the identity.
    const std::shared_ptr<qngeom::GeomAssoc> splitMap = qngeom::GeomAssoc::createIdentity(counts, false);
    std::vector<int> oldVertices(static_cast<std::size_t>(v0));
    std::iota(oldVertices.begin(), oldVertices.end(), 0);
    // With 4 old vertices and 2 new ones this passes {0, 1, 2, 3} and 6 outputs, which leaves
    // vertices 4 and 5 without an input.
    splitMap->setAssocMap(0, oldVertices, g.getNumVtx());
    splitMap->setAssocMapFromLabels(1, labels, e0);

    qnbase::Prop canonizeOptions;
    g.canonize(canonizeOptions);
    // The history found here covers the canonization alone. Composing it with splitMap, the later
    // map first, makes the stored history start at the geometry the caller passed in.
    const std::shared_ptr<AssocHistory> canonized = g.getAssocHistory();
    if (!canonized) QN_THROW("Tavrel_assertion_failure", "Canonization left no association history");
    auto total = std::make_shared<qngeom::GeomAssoc>(sdim);
    total->composeAssoc(*canonized->getParentMap(0), *splitMap);
    g.setAssocHistory(std::make_shared<AssocHistory>(total));
}

namespace {

[[noreturn]] void partExpected(int sdim) {
    QN_THROW("Internal_geometry_error", sdim == 2 ? "Geom2Part object expected" : "Geom3Part object expected");
}

} // namespace

std::shared_ptr<GeomPart> geompart_cast(std::shared_ptr<Geom>& g) {
    if (!g) return nullptr;
    auto part = std::dynamic_pointer_cast<GeomPart>(g);
    if (!part) partExpected(g->getSdim());
    return part;
}

std::shared_ptr<Geom> geom_cast(std::shared_ptr<GeomPart>& part) {
    if (!part) return nullptr;
    auto g = std::dynamic_pointer_cast<Geom>(part);
    // The failed cast left no Geom to ask, so the dimension for the message comes from the part
    // itself.
    if (!g) partExpected(part->geomPart().getSdim());
    return g;
}
