// The point tests of the recognised face shapes.
#include "faceshapedata.h"

#include <cmath>

namespace qngeom {

FaceShapeData::~FaceShapeData() = default;

bool FaceShapeData::checkPoints(const std::vector<qnvec::DVec3>&, double) const { return true; }

// A plane accepts all point lists, as the base class does, without looking at the points or the
// tolerance.
bool PlaneData::checkPoints(const std::vector<qnvec::DVec3>&, double) const { return true; }

bool CylinderData::checkPoints(const std::vector<qnvec::DVec3>& points, double tol) const {
    for (const qnvec::DVec3& x : points) {
        const qnvec::DVec3 d = x - point;
        // Removing the part of d along the axis leaves the radial vector, which holds only for a
        // unit axis: with axis (0,0,1), d = (3,4,7) gives r = (3,4,0).
        const qnvec::DVec3 r = d - axis * (d * axis);
        if (std::abs(r * r - radius * radius) > tol * tol) return false;
    }
    return true;
}

bool SphereData::checkPoints(const std::vector<qnvec::DVec3>& points, double tol) const {
    for (const qnvec::DVec3& x : points)
        if (std::abs((x - center).norm2() - radius * radius) > tol * tol) return false;
    return true;
}

}  // namespace qngeom
