// TavrelMeshSurf, the kernel's surface made of the triangles of an imported mesh face.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "tavrelmanifolds.h"

namespace qntavrel {

// The surface of a set of triangles over its own points, with or without surface parameters
// (u, v) at the corners of each triangle. With parameters, (u, v) evaluates linearly in the
// parameter triangle that holds it, or in the nearest one when none does; triangles of zero
// parameter area are never chosen. Without parameters, evaluation throws
// "Unsupported_operation_on_this_type_of_manifold", the parameter range is [0, 0] x [0, 0],
// and the coordinate box, projection and normals still answer. The surface normal Su x Sv
// has the direction of the triangle's own normal (p1 - p0) x (p2 - p0) where the parameter
// triangle runs counter-clockwise, the opposite one where it runs clockwise. Any affine
// transform moves the points and keeps the parameters.
//
// Record numbers: the number of points and of triangles, 1 with parameters (else 0), the
// points' coordinates, the triangles' corner indices, then u0, v0, u1, v1, u2, v2 of each
// triangle. Indices out of range, non-integral counts and non-finite numbers throw
// "Internal_geometry_error".
class TVTAVRELGEOM_API TavrelMeshSurf final : public KernelSurf {
public:
    using Corners = std::array<int, 3>;
    using CornerParams = std::array<double, 6>;

    // One triangle of zero parameter area at the origin.
    TavrelMeshSurf();
    // params is empty or has one entry per triangle.
    TavrelMeshSurf(const qnvec::Vector<qnvec::DVec3>& points, const qnvec::Vector<Corners>& triangles,
                   const qnvec::Vector<CornerParams>& params);

    bool hasParameters() const { return !params_.empty(); }
    int getNumTriangles() const { return static_cast<int>(triangles_.size()); }
    const qnvec::Vector<qnvec::DVec3>& points() const { return points_; }
    const qnvec::Vector<Corners>& triangles() const { return triangles_; }
    const qnvec::Vector<CornerParams>& params() const { return params_; }

    double getParMin(int dir) const override { return dir == 0 ? parBox_[0] : parBox_[2]; }
    double getParMax(int dir) const override { return dir == 0 ? parBox_[1] : parBox_[3]; }
    void evaluate(double u, double v, int nDeriv, qnvec::DVec3* p, qnvec::DVec3* su, qnvec::DVec3* sv,
                  qnvec::DVec3* suu, qnvec::DVec3* suv, qnvec::DVec3* svv) const override;
    // The closest point of the triangles, whatever the bounds and the mode of the job; its
    // parameters, interpolated in its triangle, or NaN without parameters.
    void surfProjectImpl(const ProjectionData<GeomSurf>& d, qnvec::DVec2* uv, double* dist) const override;
    // Without parameters the box of all points for any non-empty box; with them the box of the
    // triangles whose parameter boxes meet parBox, or of the evaluated corners of parBox where
    // none does.
    std::shared_ptr<qngeom::Box> getCoordBoxFromParBox(const qngeom::Box& parBox) const override;
    // Up to 16 of the points.
    void getCoordForSpannedDim(Array<double, 2>& coords) const override;
    void transform(const qngeom::Transform& t) override;
    std::string getClassID() const override { return "TavrelMeshSurf"; }

    // The closest point of the triangles to pt, the triangle it lies on and that triangle's
    // unit normal (zero for a triangle of zero area); returns the distance.
    double closestPoint(const qnvec::DVec3& pt, qnvec::DVec3& foot, int& triangle, qnvec::DVec3& normal) const;
    // The unit normal of the triangle closest to pt.
    qnvec::DVec3 normalAt(const qnvec::DVec3& pt) const;

protected:
    void definingNumbers(qnvec::Vector<double>& out) const override;
    void setNumbers(const qnvec::Vector<double>& numbers) override;

private:
    // The parameter triangle holding (u, v), else the nearest one; -1 when every one has zero
    // parameter area.
    int parameterTriangle(double u, double v) const;
    void buildIndex();

    qnvec::Vector<qnvec::DVec3> points_;
    qnvec::Vector<Corners> triangles_;
    qnvec::Vector<CornerParams> params_;
    std::array<double, 4> parBox_{0.0, 0.0, 0.0, 0.0};
    // The coordinate box of each triangle (lower corner, upper corner).
    qnvec::Vector<std::array<qnvec::DVec3, 2>> triBoxes_;
    // A uniform grid over the parameter box: cells of gridN_ x gridN_, each listing the
    // triangles whose parameter boxes meet it (cellStart_ into cellTris_); gridN_ 0 without
    // parameters and where the lists would hold more than 16 entries per triangle.
    int gridN_ = 0;
    qnvec::Vector<int> cellStart_;
    qnvec::Vector<int> cellTris_;
};

} // namespace qntavrel
