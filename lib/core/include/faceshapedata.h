// qngeom::FaceShape and the recognised face shapes: FaceShapeData with PlaneData, CylinderData
// and SphereData.
#pragma once

#include <vector>

#include "dvec.h"
#include "tvgeom_export.h"

namespace qngeom {

// The shapes face recognition tells apart; NoShape also asks for any of them.
enum FaceShape : int { PlaneShape = 0, CylinderShape = 1, SphereShape = 2, NoShape = 3 };

// A face recognised as none of the shapes; the base of the shapes, held by shared pointer.
class TVGEOM_API FaceShapeData {
public:
    FaceShapeData() = default;
    FaceShapeData(const FaceShapeData&) = default;
    FaceShapeData& operator=(const FaceShapeData&) = default;

    virtual FaceShape getShape() const { return NoShape; }
    // Whether every point lies on the shape within tol; true here.
    virtual bool checkPoints(const std::vector<qnvec::DVec3>& points, double tol) const;
    virtual ~FaceShapeData();
};

// A plane through point with unit normal.
class TVGEOM_API PlaneData : public FaceShapeData {
public:
    PlaneData(const qnvec::DVec3& p, const qnvec::DVec3& n) : point(p), normal(n) {}
    FaceShape getShape() const override { return PlaneShape; }
    // Always true.
    bool checkPoints(const std::vector<qnvec::DVec3>& points, double tol) const override;

    qnvec::DVec3 point;
    qnvec::DVec3 normal;
};

// A cylinder of radius about the axis through point with the unit direction axis.
class TVGEOM_API CylinderData : public FaceShapeData {
public:
    CylinderData(const qnvec::DVec3& p, double r, const qnvec::DVec3& a) : point(p), radius(r), axis(a) {}
    FaceShape getShape() const override { return CylinderShape; }
    // False at the first point whose squared distance from the axis differs from radius^2 by
    // more than tol^2.
    bool checkPoints(const std::vector<qnvec::DVec3>& points, double tol) const override;

    qnvec::DVec3 point;
    double radius;
    qnvec::DVec3 axis;
};

// A sphere about center.
class TVGEOM_API SphereData : public FaceShapeData {
public:
    SphereData(const qnvec::DVec3& c, double r) : center(c), radius(r) {}
    FaceShape getShape() const override { return SphereShape; }
    // False at the first point whose squared distance from center differs from radius^2 by
    // more than tol^2.
    bool checkPoints(const std::vector<qnvec::DVec3>& points, double tol) const override;

    qnvec::DVec3 center;
    double radius;
};

}  // namespace qngeom
