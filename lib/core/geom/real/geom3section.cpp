// Geom3Part::extractCrossSection: the 2-D part of a 3-D part cut by a work plane, with its
// history from the cutting work-plane object and from the object cut.
#include "geom3part.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "assochistory.h"
#include "geom2part.h"
#include "geomassoc.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "sparse.h"
#include "tvboolvector.h"
// Last: the failures of this file name geom3part.
#include "geom3partsource.h"

namespace {

using qnbase::VecInt;
using qngeom::GeomAssoc;

std::vector<int> rowCounts(const Sparse& m) {
    std::vector<int> counts;
    m.rowNnz(counts);
    return counts;
}

Vector dense(const std::vector<int>& values) {
    Vector v(static_cast<int>(values.size()), false);
    for (std::size_t i = 0; i < values.size(); ++i) v.getdArr()(i) = values[i];
    return v;
}

Sparse absolute(Sparse m) {
    m.abs();
    return m;
}

// m without the entries of the columns whose flag is set.
Sparse withoutColumns(Sparse m, const std::vector<char>& drop) {
    qnvec::TvBoolVector flags(drop.size());
    for (std::size_t j = 0; j < drop.size(); ++j)
        if (drop[j]) flags.set(j);
    m.zeroCols(flags);
    return m;
}

// The one image of input entity j in map m (column j); another number is a broken invariant.
int singleImage(const Sparse& m, int j) {
    TAVREL_ASSERT(j < m.getN());
    const std::uint64_t* cols = m.getColPtr();
    TAVREL_ASSERT(cols[j + 1] - cols[j] == 1);
    return m.getRow()[cols[j]];
}

// Whether the output side of map fits the counts of this part (vertices, edges, faces, domains
// with the exterior).
bool fitsOutputs(const GeomAssoc& map, const std::vector<int>& counts) {
    if (map.getSdim() != 3 || map.getInputSdim() < 3) return false;
    for (int d = 0; d <= 3; ++d)
        if (map.getAssocMapRef(d).getM() != counts[static_cast<std::size_t>(d)] + (d == 3 ? 1 : 0))
            return false;
    return true;
}

}  // namespace

std::shared_ptr<Geom2Part> Geom3Part::extractCrossSection(qnbase::Prop& prop) {
    const std::shared_ptr<AssocHistory> history = getAssocHistory();
    if (!history || history->getNParents() < 2)
        QN_THROW("Internal_geometry_error", "Cross section needs a history of two parents");
    const std::shared_ptr<GeomAssoc> fromPlane = history->getParentMap(0);
    const std::shared_ptr<GeomAssoc> fromObject = history->getParentMap(1);
    const int nV = getNumVtx(), nE = getNumEdg(), nF = getNumFac(), nD = getNumDom();
    if (!fromPlane || !fromObject || !fitsOutputs(*fromPlane, {nV, nE, nF, nD}) ||
        !fitsOutputs(*fromObject, {nV, nE, nF, nD}))
        QN_THROW("Internal_geometry_error", "Cross section history does not fit the part");

    // H: the object's vertices, edges and faces to this part's.
    auto inPlane = std::make_shared<GeomAssoc>(2);
    for (int d = 0; d <= 2; ++d) inPlane->getAssocMapRef(d) = fromObject->getAssocMapRef(d);

    // Edges from the work-plane object (u), faces in the plane (t).
    const std::vector<int> planeEdges = rowCounts(fromPlane->getAssocMapRef(1));
    std::vector<int> planeFaces = rowCounts(fromPlane->getAssocMapRef(2));

    qnbase::Prop adjOut;
    adjSparse({{0, 1, 2, 0}, {1, 2, 3, 2}}, adjOut);
    const auto adj = boost::any_cast<std::shared_ptr<std::vector<Sparse>>>(adjOut.getAnyUnchecked("adj"));
    const Sparse a01 = absolute((*adj)[0]);
    const Sparse a12 = absolute((*adj)[1]);
    const Sparse a23 = absolute((*adj)[2]);
    const Sparse a02 = absolute((*adj)[3]);

    // Per vertex and per edge the number of adjacent plane faces.
    const Vector dv = a02 * dense(planeFaces);
    const Vector de = a12 * dense(planeFaces);
    std::vector<char> inPlaneEdge(static_cast<std::size_t>(nE)), planeFace(static_cast<std::size_t>(nF));
    for (int e = 0; e < nE; ++e) inPlaneEdge[static_cast<std::size_t>(e)] = de.getdArr()(e) != 0;
    for (int f = 0; f < nF; ++f)
        planeFace[static_cast<std::size_t>(f)] = planeFaces[static_cast<std::size_t>(f)] != 0;

    // K: the object's entities one dimension up to this part's. The incidences are taken
    // without their signs: an edge cut by the plane ends at the cut vertex on one side and
    // starts there on the other, and signed values would cancel into entries of value 0.
    auto shifted = std::make_shared<GeomAssoc>(2);
    shifted->getAssocMapRef(0) = withoutColumns(a01, inPlaneEdge) * fromObject->getAssocMapRef(1);
    shifted->getAssocMapRef(1) = withoutColumns(a12, planeFace) * fromObject->getAssocMapRef(2);
    shifted->getAssocMapRef(2) = a23 * fromObject->getAssocMapRef(3);

    // What this part loses: vertices on no plane face, edges on none, faces not in the plane.
    VecInt deadVertices, deadEdges, deadFaces;
    for (int v = 0; v < nV; ++v)
        if (dv.getdArr()(v) == 0) deadVertices.push_back(v);
    for (int e = 0; e < nE; ++e)
        if (!inPlaneEdge[static_cast<std::size_t>(e)]) deadEdges.push_back(e);
    for (int f = 0; f < nF; ++f)
        if (!planeFace[static_cast<std::size_t>(f)]) deadFaces.push_back(f);

    // Plane faces outside the object: neither from one of its faces nor beside one of its
    // domains. The exterior is no domain of the object: its row does not count.
    const std::vector<int> fromObjectFace = rowCounts(fromObject->getAssocMapRef(2));
    std::vector<int> fromObjectDomain = rowCounts(fromObject->getAssocMapRef(3));
    fromObjectDomain[0] = 0;
    const Vector besideDomain = a23 * dense(fromObjectDomain);
    for (int f = 0; f < nF; ++f)
        if (fromObjectFace[static_cast<std::size_t>(f)] != 0 || besideDomain.getdArr()(f) != 0)
            planeFaces[static_cast<std::size_t>(f)] = 0;

    qnbase::Prop delIn, delOut;
    delIn.setVectorInt("point", deadVertices);
    delIn.setVectorInt("edge", deadEdges);
    delIn.setVectorInt("face", deadFaces);
    del(delIn, delOut);
    const std::shared_ptr<AssocHistory> deletion = getAssocHistory();
    TAVREL_ASSERT(deletion && deletion->getNParents() >= 1);
    const GeomAssoc deleted = *deletion->getParentMap(0);

    // The 2-D numbers of the work-plane object's edges and of the plane faces outside the object.
    VecInt planeEdges2, outsideDomains;
    for (int e = 0; e < nE; ++e)
        if (planeEdges[static_cast<std::size_t>(e)] != 0)
            planeEdges2.push_back(singleImage(deleted.getAssocMapRef(1), e));
    for (int f = 0; f < nF; ++f)
        if (planeFaces[static_cast<std::size_t>(f)] != 0)
            outsideDomains.push_back(singleImage(deleted.getAssocMapRef(2), f) + 1);

    std::shared_ptr<Geom2Part> section;
    tavrelGeomUtil().createEmptyPart2(section);
    TAVREL_ASSERT(section);
    section->fillCrossSection(*this, prop);

    qnbase::Prop cleanIn, cleanOut;
    cleanIn.setVectorInt("edge", planeEdges2);
    cleanIn.setVectorInt("subdomain", outsideDomains);
    cleanIn.setInt("deladjent", 0);
    section->del(cleanIn, cleanOut);
    TAVREL_ASSERT(section->getAssocHistory() && section->getAssocHistory()->getNParents() >= 1);
    const std::shared_ptr<GeomAssoc> cleaned = section->getAssocHistory()->getParentMap(0);
    qnbase::Prop canonical;
    section->canonize(canonical);
    TAVREL_ASSERT(section->getAssocHistory() && section->getAssocHistory()->getNParents() >= 1);
    const std::shared_ptr<GeomAssoc> canonized = section->getAssocHistory()->getParentMap(0);

    // Y: this part's vertices, edges and faces before the deletion to the 2-D part's vertices,
    // edges and domains (domain 0, the exterior, has no face).
    GeomAssoc toSection;
    toSection.composeAssoc(*canonized, *cleaned);
    GeomAssoc fromPart(2);
    fromPart.getAssocMapRef(0) = toSection.getAssocMapRef(0) * deleted.getAssocMapRef(0);
    fromPart.getAssocMapRef(1) = toSection.getAssocMapRef(1) * deleted.getAssocMapRef(1);
    Sparse faceDomains;
    faceDomains.vcat(Sparse(1, nF), deleted.getAssocMapRef(2), false);
    fromPart.getAssocMapRef(2) = toSection.getAssocMapRef(2) * faceDomains;

    auto planeEntry = std::make_shared<GeomAssoc>();
    planeEntry->composeAssoc(fromPart, *inPlane);
    auto cutEntry = std::make_shared<GeomAssoc>();
    cutEntry->composeAssoc(fromPart, *shifted);
    section->setAssocHistory(
        std::make_shared<AssocHistory>(std::vector<std::shared_ptr<GeomAssoc>>{planeEntry, cutEntry}));
    return section;
}
