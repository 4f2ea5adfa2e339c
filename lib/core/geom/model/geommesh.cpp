// GeomMesh: the base answers of its slots, the classification of linear entities and the
// edge polygons handed out at once.
#include "geommesh.h"

#include <cmath>
#include <cstddef>

#include "edgepolygon.h"
#include "exception.h"
#include "prop.h"
#include "qnnan.h"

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

void GeomMesh::getCurvatureProperties(int dim, int ent, bool cylinder, qnbase::Prop& out) const {
    const int sdim = getSdim();
    if ((sdim != 2 && sdim != 3) || dim < 1 || dim > sdim - 1)
        QN_THROW("Internal_geometry_error", "Cannot compute curvature properties for entities of this dimension.");
    if (cylinder && sdim != 3) QN_THROW("Internal_geometry_error", "Cannot compute cylindrical curvature properties in 2D.");
    if (ent < 0 || ent >= getNumEnt(dim)) QN_THROW("Invalid_entity_number");
    double bounds[6] = {};
    getBounds(bounds, false);
    double diag = 0.0;
    for (int i = 0; i < sdim; ++i) diag += (bounds[2 * i + 1] - bounds[2 * i]) * (bounds[2 * i + 1] - bounds[2 * i]);
    const double tol = 1e-6 * std::sqrt(diag);

    Array<double, 2> points;
    Array<double, 1> p;
    getCurvaturePropertiesStartGuess(dim, ent, tol, cylinder, points, p);
    const std::uint64_t len = p.extent(0);
    const std::uint64_t iR = len - 2, iChange = len - 1;
    const auto fail = [&] { QN_THROW("Failed_evaluate_principal_curvatures", dim == 2 ? "Face" : "Edge", ent + 1); };
    // A radius that is not a number, or a centre off the finite numbers, is no answer (a
    // sample at the centre would give one).
    const auto centreFinite = [&] {
        for (int i = 0; i < sdim; ++i)
            if (!std::isfinite(p(static_cast<std::uint64_t>(i)))) return false;
        return true;
    };
    if (len != static_cast<std::uint64_t>(sdim + (cylinder ? 4 : 2)) || std::isnan(p(iR))) fail();
    const bool straight = qnIsInf(p(iR)) != 0;
    qnbase::VecDouble centre, axisOut;
    if (!straight) {
        if (!centreFinite()) fail();
        const std::uint64_t n = points.extent(1);
        double s[3] = {};
        for (std::uint64_t k = 0; k < n; ++k)
            for (int i = 0; i < sdim; ++i) s[i] += points(static_cast<std::uint64_t>(i), k);
        qnvec::DVec3 axis;
        if (cylinder) {
            const double theta = p(static_cast<std::uint64_t>(sdim)), phi = p(static_cast<std::uint64_t>(sdim) + 1);
            axis = qnvec::DVec3(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta));
        }
        for (int step = 0; step < 100000 && !(p(iChange) <= tol); ++step) {
            const qnvec::DVec3 c(p(0), p(1), sdim > 2 ? p(2) : 0.0);
            qnvec::DVec3 u;
            double sum = 0.0;
            for (std::uint64_t k = 0; k < n; ++k) {
                qnvec::DVec3 v(points(0, k) - c.x, points(1, k) - c.y, sdim > 2 ? points(2, k) - c.z : 0.0);
                if (cylinder) v -= axis * dot(axis, v);
                const double r = v.norm();
                u += v * (1.0 / r);
                sum += r;
            }
            const double radius = sum / static_cast<double>(n);
            const double uc[3] = {u.x, u.y, u.z}, cc[3] = {c.x, c.y, c.z};
            double move = 0.0;
            for (int i = 0; i < sdim; ++i) {
                const double next = (s[i] - uc[i] * radius) / static_cast<double>(n);
                move += (cc[i] - next) * (cc[i] - next);
                p(static_cast<std::uint64_t>(i)) = next;
            }
            p(iChange) = std::sqrt(move) + std::abs(p(iR) - radius);
            p(iR) = radius;
            if (!std::isfinite(radius) || !std::isfinite(p(iChange)) || !centreFinite()) fail();
        }
        if (!(p(iChange) <= tol)) fail();
        for (int i = 0; i < sdim; ++i) centre.push_back(p(static_cast<std::uint64_t>(i)));
        if (cylinder) axisOut = {axis.x, axis.y, axis.z};
    }
    out.setDouble("curvProp.radius", p(iR));
    out.setVectorDouble("curvProp.center", centre);
    out.setVectorDouble("curvProp.axis", axisOut);
}
