// GeomMesh: the base answers of its slots, the classification of linear entities and the
// edge polygons handed out at once.
#include "geommesh.h"

#include <cmath>
#include <cstddef>

#include "edgepolygon.h"
#include "exception.h"
#include "prop.h"

GeomMesh::~GeomMesh() = default;

void GeomMesh::resetAdjCache() {}

std::shared_ptr<qndatacarrier::RenderDrawGeom> GeomMesh::generateRenderDraw(const std::shared_ptr<GeomMesh>&,
                                                                            int) const {
    QN_THROW("Unsupported_operation_on_this_type_of_object");
}

namespace {

constexpr double c_linearTol = 1e-4;
// Ten machine epsilons: an offset shorter than this is compared as it is, not scaled.
constexpr double c_shortOffset = 2.220446049250313e-15;

// The offset from the representative's point to the new one, of unit length unless short.
qnvec::DVec3 offset(const LinearEntityData& entity, const LinearEntityData& rep) {
    qnvec::DVec3 w = entity.point - rep.point;
    const double len = w.norm();
    if (len > c_shortOffset) w *= 1.0 / len;
    return w;
}

bool collinear(const LinearEntityData& entity, const LinearEntityData& rep) {
    if (cross(entity.direction, rep.direction).norm() >= c_linearTol) return false;
    return cross(entity.direction, offset(entity, rep)).norm() < c_linearTol;
}

bool coplanar(const LinearEntityData& entity, const LinearEntityData& rep) {
    if (cross(entity.direction, rep.direction).norm() >= c_linearTol) return false;
    return std::abs(dot(entity.direction, offset(entity, rep))) < c_linearTol;
}

} // namespace

void GeomMesh::classifyLinearEntities(int dim, const qnvec::Vector<int>& ents, qnvec::Vector<int>& partition,
                                      qnvec::Vector<LinearEntityData>& data) const {
    const int sdim = getSdim();
    if ((sdim != 2 && sdim != 3) || (dim != 1 && dim != 2) || dim >= sdim)
        QN_THROW("Unsupported_operation_on_this_type_of_object");
    bool (*const same)(const LinearEntityData&, const LinearEntityData&) = dim == 1 ? collinear : coplanar;
    partition.assign(ents.size(), -1);
    data.clear();
    for (std::size_t i = 0; i < ents.size(); ++i) {
        if (!isEntityLinear(dim, ents[i])) continue;
        LinearEntityData entity;
        getLinearEntityData(dim, ents[i], entity);
        int cls = -1;
        for (std::size_t k = 0; k < data.size(); ++k)
            if (same(entity, data[k])) cls = static_cast<int>(k);
        if (cls < 0) {
            cls = static_cast<int>(data.size());
            data.push_back(entity);
        }
        partition[i] = cls;
    }
}

void GeomMesh::classifyLinearEntities(int dim, const qnvec::Vector<int>& ents, qnbase::Prop& out) const {
    qnvec::Vector<int> partition;
    qnvec::Vector<LinearEntityData> data;
    classifyLinearEntities(dim, ents, partition, data);
    const int sdim = getSdim();
    qnbase::Vec2Double points, directions;
    for (const LinearEntityData& d : data) {
        const double p[3] = {d.point.x, d.point.y, d.point.z}, r[3] = {d.direction.x, d.direction.y, d.direction.z};
        points.emplace_back(p, p + sdim);
        directions.emplace_back(r, r + sdim);
    }
    out.setInt("classifyplanar.numpartitions", static_cast<int>(data.size()));
    out.setVectorInt("classifyplanar.partition", partition);
    out.setVector2Double("classifyplanar.points", points);
    out.setVector2Double("classifyplanar.directions", directions);
}

void GeomMesh::getEdgePolygons(qnvec::Vector<std::shared_ptr<EdgePolygon>>& polygons) const {
    computeEdgePolygons();
    const int nEdg = getNumEnt(1);
    polygons.resize(static_cast<std::size_t>(nEdg > 0 ? nEdg : 0));
    for (int i = 0; i < nEdg; ++i) polygons[static_cast<std::size_t>(i)] = getEdgePolygon(i, false);
}
