// GeomMesh: the resolution tolerance, the classification of linear entities and the edge
// polygons handed out at once.
#include "geommesh.h"

#include "exception.h"

GeomMesh::~GeomMesh() = default;

void GeomMesh::resetAdjCache() {}

std::shared_ptr<qndatacarrier::RenderDrawGeom> GeomMesh::generateRenderDraw(const std::shared_ptr<GeomMesh>&,
                                                                            int) const {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

void GeomMesh::classifyLinearEntities(int, const qnvec::Vector<int>&, qnbase::Prop&) const {
    QN_THROW("Not_yet_implemented");
}

void GeomMesh::classifyLinearEntities(int, const qnvec::Vector<int>&, qnvec::Vector<int>&,
                                      qnvec::Vector<LinearEntityData>&) const {
    QN_THROW("Not_yet_implemented");
}

void GeomMesh::getEdgePolygons(qnvec::Vector<std::shared_ptr<EdgePolygon>>&) const {
    QN_THROW("Not_yet_implemented");
}
