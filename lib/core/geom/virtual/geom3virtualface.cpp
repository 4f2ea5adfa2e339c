// Face evaluation of Geom3Virtual: the forwards of plain faces to the real geometry, the
// operations on parameter points of real faces, and the box and shape of a face over all its
// real faces.
#include "geom3virtual.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "box.h"
#include "exception.h"
#include "faceshapedata.h"
#include "geom3real.h"
#include "geomsurf.h"
#include "virtualtopo.h"

#undef QN_SRC
// Answers geometric questions about virtual faces by asking the real geometry. Calls that take a
// virtual face number check its range and then translate it to a representative real face, while
// calls that take a parameter point use the real face named in the point directly. Box and shape
// go through the whole list of real faces behind a face, because one representative would not
// describe a composite; a shape is reported only when the members agree within a tolerance that
// scales with the model.
#define QN_SRC (std::string("geom3virtual"))

namespace {

using qnvec::DVec2;
using qnvec::DVec3;

// Face numbers outside the faces are refused before the topology is read.
void checkFace(const Geom3Virtual& g, int face) {
    if (face < 0 || face >= g.getNumFac()) QN_THROW("Face_index_not_valid", "Index", face);
}

// The parameters are laid out as one (u, v) column per listed face, so three faces need a 2 by 3
// array.
void checkParamArrays(const std::vector<int>& faces, const Array<double, 2>& params) {
    if (faces.size() != params.extent(1)) QN_THROW("Number_of_faces_and_parameter_values_disagree");
    if (params.extent(0) != 2) QN_THROW("There_must_be_two_rows_in_parameter_data");
}

// Returns pairs of real face and direction. The box asks for collapsed faces as well, the shape
// comparison leaves them out.
qngeom::RealEntList allRealFaces(const qngeom::VirtualTopo& topo, int face, bool withCollapsed) {
    qngeom::RealEntList out;
    topo.getAllRealEnt(2, face, out, withCollapsed);
    return out;
}

// Whether shape b is shape a within tol (both of kind kind); "Internal_geometry_error" for a
// kind outside the shapes.
bool sameShape(qngeom::FaceShape kind, const qngeom::FaceShapeData& a, const qngeom::FaceShapeData& b, double tol) {
    switch (kind) {
    case qngeom::PlaneShape: {
        const auto& p = static_cast<const qngeom::PlaneData&>(a);
        const auto& q = static_cast<const qngeom::PlaneData&>(b);
        // The absolute value makes opposite normals count as parallel. For unit vectors the limit
        // 0.9999 allows an angle of about 0.8 degrees.
        if (std::abs(p.normal * q.normal) < 0.9999) return false;
        // Only the offset along the normal counts: points (0,0,0) and (5,3,0) with normal (0,0,1)
        // give 0 and lie on the same plane.
        return !(std::abs((p.point - q.point) * p.normal) > tol);
    }
    case qngeom::CylinderShape: {
        const auto& p = static_cast<const qngeom::CylinderData&>(a);
        const auto& q = static_cast<const qngeom::CylinderData&>(b);
        if (std::abs(p.radius - q.radius) > tol) return false;
        if (std::abs(p.axis * q.axis) < 0.9999) return false;
        const DVec3 d = p.point - q.point;
        // The part of d along the axis is removed, since two cylinders may store different points
        // of one axis. Points 7 apart along a unit axis leave off at zero. Comparing squares saves
        // the root.
        const DVec3 off = d - p.axis * (d * p.axis);
        return !(off * off > tol * tol);
    }
    case qngeom::SphereShape: {
        const auto& p = static_cast<const qngeom::SphereData&>(a);
        const auto& q = static_cast<const qngeom::SphereData&>(b);
        if (std::abs(p.radius - q.radius) > tol) return false;
        const DVec3 d = p.center - q.center;
        return !(d * d > tol * tol);
    }
    case qngeom::NoShape: return true;
    default: QN_THROW("Internal_geometry_error", "Face shape", static_cast<int>(kind));
    }
}

} // namespace

// --- Plain-face forwards ---

void Geom3Virtual::faceEval(int face, double u, double v, int order, DVec3* p, DVec3* du, DVec3* dv, DVec3* duu,
                            DVec3* duv, DVec3* dvv) const {
    checkFace(*this, face);
    realGeom_->checkedSurface(getRealFacIx(face)).evaluate(u, v, order, p, du, dv, duu, duv, dvv);
}

void Geom3Virtual::faceDeriv(const std::vector<int>& faces, const Array<double, 2>& params, int order,
                             Array<double, 3>& out) const {
    checkParamArrays(faces, params);
    if (order < 0 || order > 2) QN_THROW("Internal_geometry_error", "Order", order);
    const std::size_t n = faces.size();
    // Order 0 gives 1 term, order 1 gives 2 * 3 / 2 = 3 and order 2 gives 3 * 4 / 2 = 6: the
    // point, du, dv, duu, duv, dvv, in the order of d below.
    const int terms = (order + 1) * (order + 2) / 2;
    out.resize(3, static_cast<std::int64_t>(n), terms);
    for (std::size_t j = 0; j < n; ++j) {
        checkFace(*this, faces[j]);
        const GeomSurf& surf = realGeom_->checkedSurface(getRealFacIx(faces[j]));
        DVec3 d[6];
        // Derivatives above the requested order are passed as null, and the copy loop stops at
        // terms, so the entries of d that were not requested are not read.
        surf.evaluate(params(0, j), params(1, j), order, &d[0], order >= 1 ? &d[1] : nullptr,
                      order >= 1 ? &d[2] : nullptr, order >= 2 ? &d[3] : nullptr, order >= 2 ? &d[4] : nullptr,
                      order >= 2 ? &d[5] : nullptr);
        for (int k = 0; k < terms; ++k) {
            out(0, j, k) = d[k].x;
            out(1, j, k) = d[k].y;
            out(2, j, k) = d[k].z;
        }
    }
}

void Geom3Virtual::faceFF2(const std::vector<int>& faces, const Array<double, 2>& params, Array<double, 3>& tangents,
                           Array<double, 3>& ff2) const {
    // The whole list is translated before the real call, so a bad face number throws while
    // tangents and ff2 are still untouched.
    std::vector<int> real(faces.size());
    for (std::size_t j = 0; j < faces.size(); ++j) {
        checkFace(*this, faces[j]);
        real[j] = getRealFacIx(faces[j]);
    }
    realGeom_->faceFF2(real, params, tangents, ff2);
}

void Geom3Virtual::evalNormal(const std::vector<int>& faces, const Array<double, 2>& params,
                              Array<double, 2>& normals) const {
    // As in faceFF2, translation comes first and the parameters pass through unchanged. The
    // normals are those the real geometry returns for the representative faces.
    std::vector<int> real(faces.size());
    for (std::size_t j = 0; j < faces.size(); ++j) {
        checkFace(*this, faces[j]);
        real[j] = getRealFacIx(faces[j]);
    }
    realGeom_->evalNormal(real, params, normals);
}

int Geom3Virtual::getBndMfdSense(int face) const {
    checkFace(*this, face);
    return realGeom_->getBndMfdSense(getRealFacIx(face));
}

std::shared_ptr<GeomSurf> Geom3Virtual::getFacMfd(int face) const {
    checkFace(*this, face);
    return realGeom_->getFacMfd(getRealFacIx(face));
}

void Geom3Virtual::getFacParBox(Array<double, 2>& out, int face) const {
    checkFace(*this, face);
    realGeom_->getFacParBox(out, getRealFacIx(face));
}

bool Geom3Virtual::isSingularFac(int face) const {
    checkFace(*this, face);
    return realGeom_->isSingularFac(getRealFacIx(face));
}

Array<double, 2> Geom3Virtual::faceParallelWorkPlane(int face, const std::string& text, bool flag) const {
    checkFace(*this, face);
    return realGeom_->faceParallelWorkPlane(getRealFacIx(face), text, flag);
}

Array<double, 2> Geom3Virtual::edgeFaceWorkPlane(int edge, int face, double angle, bool flag) const {
    // Both numbers are tested before either is translated. The edge is reported counted from one.
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge + 1);
    checkFace(*this, face);
    const int realEdge = getRealEdgIx(edge);
    return realGeom_->edgeFaceWorkPlane(realEdge, getRealFacIx(face), angle, flag);
}

void Geom3Virtual::getVtxParFac(int face, int vertex, DVec2& out) const {
    checkFace(*this, face);
    if (vertex < 0 || vertex >= getNumVtx()) QN_THROW("Vertex_index_is_not_valid", "Point", vertex + 1);
    const int realFace = getRealFacIx(face);
    const int realVertex = getRealVtxIx(vertex);
    // Only a vertex that is not virtual can be looked up on the real face directly.
    if (!isVirtual(0, vertex)) {
        realGeom_->getVtxParFac(realFace, realVertex, out);
        return;
    }
    // A merged vertex's representative need not lie on this face: its point is projected.
    Array<double, 1> coord;
    realGeom_->getVtxCoord(coord, realVertex);
    const DVec3 point(coord(0), coord(1), coord(2));
    DVec2 uv;
    double dist = 0.0;
    // The tolerance grows with the model scale. The distance is not examined, so the projected
    // parameters are returned however far the point lies from the surface, and out is written only
    // after the projection has returned.
    realGeom_->checkedSurface(realFace).surfProjectMany(1, &point, &uv, &dist, getGScale(BOX0) * getGTol(),
                                                        std::numeric_limits<double>::infinity(), true, false);
    out = uv;
}

// --- Parameter points of real faces ---

void Geom3Virtual::evalCoordFac(const qngeom::Param2d& par, DVec3& out) const {
    // par.face is already a real face number, so it must not go through getRealFacIx.
    realGeom_->checkedSurface(par.face).surfEval0(DVec2(par.u, par.v), out);
}

// The face argument is ignored; the real face in par decides. Its normal is negated when that real
// face is reversed in the virtual geometry, so the result follows the virtual face's orientation.
void Geom3Virtual::faceNormal(int, const qngeom::Param2d& par, DVec3& normal, bool flag) const {
    DVec3 n;
    realGeom_->faceNormal(par.face, par, n, flag);
    normal = getRealFacDirection(par.face) == qngeom::Reverse ? -n : n;
}

void Geom3Virtual::faceNormal(int face, const std::vector<qngeom::Param2d>& pars, std::vector<DVec3>& normals) const {
    // Filled in a local vector and moved at the end, so normals keeps its old content if one of
    // the points throws.
    std::vector<DVec3> out(pars.size());
    for (std::size_t j = 0; j < pars.size(); ++j) faceNormal(face, pars[j], out[j], true);
    normals = std::move(out);
}

bool Geom3Virtual::isSingularFac(const qngeom::Param2d& par) const {
    return realGeom_->checkedSurface(par.face).isSingular(DVec2(par.u, par.v), getGTol());
}

qngeom::SingularVertexType Geom3Virtual::singularParamFac(const qngeom::Param2d& par) const {
    // The surface offers this test for a batch of points, so a batch of one is sent and its single
    // answer returned.
    qnvec::Vector<qngeom::SingularVertexType> types;
    realGeom_->checkedSurface(par.face)
        .singularEdge(qnvec::Vector<DVec2>{DVec2(par.u, par.v)}, getGScale(BOX0) * 1e-8, 1e-4, types);
    return types[0];
}

// --- Over all real faces of a face ---

std::shared_ptr<qngeom::Box> Geom3Virtual::getFacBox(int face) const {
    checkFace(*this, face);
    std::shared_ptr<qngeom::Box> box;
    for (const auto& [r, direction] : allRealFaces(*virtTopo_, face, true)) {
        const std::shared_ptr<qngeom::Box> b = realGeom_->getFacBox(r);
        // The first box is copied because extend would otherwise change the object handed out by
        // the real geometry. Without any real face the result is null.
        if (!box)
            box = std::make_shared<qngeom::Box>(*b);
        else
            box->extend(*b);
    }
    return box;
}

std::shared_ptr<qngeom::FaceShapeData> Geom3Virtual::getFaceShapeData(int face, qngeom::Direction& dir,
                                                                      qngeom::FaceShape wanted) const {
    checkFace(*this, face);
    // A plain face has one real face to ask, whose data and direction are passed on without
    // comparison.
    if (!isVirtual(2, face)) return realGeom_->getFaceShapeData(getRealEntIx(2, face), dir, wanted);
    // The negative answer depends on the request: a caller who accepts any shape gets an empty
    // FaceShapeData, one who named a kind gets null. In both cases dir is left as it was.
    auto none = [wanted]() -> std::shared_ptr<qngeom::FaceShapeData> {
        return wanted == qngeom::NoShape ? std::make_shared<qngeom::FaceShapeData>() : nullptr;
    };
    const qngeom::RealEntList reals = allRealFaces(*virtTopo_, face, false);
    if (reals.empty()) return none();
    std::vector<std::shared_ptr<qngeom::FaceShapeData>> shapes(reals.size());
    qngeom::Direction firstDir = qngeom::Forward;
    for (std::size_t i = 0; i < reals.size(); ++i) {
        qngeom::Direction q = qngeom::Forward;
        shapes[i] = realGeom_->getFaceShapeData(reals[i].first, q, wanted);
        // One member without a shape is enough to deny the composite a common shape.
        if (!shapes[i]) return none();
        if (i == 0) firstDir = q;
    }
    qngeom::FaceShape kind = shapes[0]->getShape();
    // Mixed kinds, such as two planes and a cylinder, fall back to NoShape and are turned away
    // just below.
    for (const auto& s : shapes)
        if (s->getShape() != kind) kind = qngeom::NoShape;
    if ((wanted != qngeom::NoShape && wanted != kind) || kind == qngeom::NoShape) return none();
    const double tol = 10.0 * getGScale(BOX0) * getResTol();
    // Members are compared with the first one only, not with each other, so two later members may
    // differ by more than tol while both pass.
    for (std::size_t i = 1; i < shapes.size(); ++i)
        if (!sameShape(kind, *shapes[0], *shapes[i], tol)) return none();
    const bool reversed = reals[0].second != qngeom::Forward;
    std::shared_ptr<qngeom::FaceShapeData> out;
    // A new object is built, so turning the normal does not touch the data of the real face. Only
    // the plane needs a sign; cylinder and sphere data are carried over unchanged.
    switch (kind) {
    case qngeom::PlaneShape: {
        const auto& p = static_cast<const qngeom::PlaneData&>(*shapes[0]);
        out = std::make_shared<qngeom::PlaneData>(p.point, reversed ? -p.normal : p.normal);
        break;
    }
    case qngeom::CylinderShape: {
        const auto& c = static_cast<const qngeom::CylinderData&>(*shapes[0]);
        out = std::make_shared<qngeom::CylinderData>(c.point, c.radius, c.axis);
        break;
    }
    case qngeom::SphereShape: {
        const auto& s = static_cast<const qngeom::SphereData&>(*shapes[0]);
        out = std::make_shared<qngeom::SphereData>(s.center, s.radius);
        break;
    }
    // With a single real face sameShape never ran, so a kind other than these three is first
    // refused here.
    default: QN_THROW("Internal_geometry_error", "Face shape", static_cast<int>(kind));
    }
    dir = reals[0].second == qngeom::Reverse ? qngeom::Reverse : firstDir;
    return out;
}
