// Geom3: work planes from a base point and normal and from a circular edge, and the placement of
// primitives built along the z axis.
#include "geom3.h"

#include <cmath>
#include <numbers>

#include "prop.h"
#include "transform.h"

#include "geom3source.h"

// Builds a 3 x 3 work plane whose columns are a base point and that point moved by two
// perpendicular unit vectors, and places primitives that were modelled along z. The normal must
// have unit length, since the projection subtracts normal times its own component without dividing
// by its square. The edge variant throws instead of returning a plane that was not filled in.
void Geom3::createWorkPlaneFromBaseNormal(const qnvec::DVec3& base, const qnvec::DVec3& normal,
                                          Array<double, 2>& workPlane) {
    // The axis with the smallest normal component lies furthest from the normal, so its projection
    // cannot vanish. Normal (0, 0, 1) picks axis 0 and gives base, base + x and base + y. NaN
    // components fail the comparison and leave axis at -1.
    int axis = -1;
    double least = 1.0;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(normal[k]) < least) {
            least = std::fabs(normal[k]);
            axis = k;
        }
    TAVREL_ASSERT(axis >= 0);
    qnvec::DVec3 a1;
    a1[axis] = 1.0;
    a1 = a1 - normal * normal[axis];
    a1.normalize();
    const qnvec::DVec3 p1 = base + a1, p2 = base + qnvec::cross(normal, a1);
    workPlane.resize(3, 3);
    for (int i = 0; i < 3; ++i) {
        workPlane(i, 0) = base[i];
        workPlane(i, 1) = p1[i];
        workPlane(i, 2) = p2[i];
    }
}

Array<double, 2> Geom3::circularEdgeWorkPlane(int edge, bool flag) const {
    if (edge < 0 || edge >= getNumEdg()) QN_THROW("Edge_index_not_valid", "Edge", edge);
    Array<double, 2> wp(3, 3);
    if (!getWorkPlaneFromCircularEdge(edge, wp, flag)) QN_THROW("You_must_specify_a_circular_edge");
    return wp;
}

void Geom3::transformPrim(const double position[3], const double axis[3], double angle,
                          const Array<double, 2>& matrix) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(position[i]) || !std::isfinite(axis[i]))
            QN_THROW("Bad_transformation_inputs", "Position and axis must be finite");
    if (!std::isfinite(angle)) QN_THROW("Bad_transformation_inputs", "The angle must be finite");
    if (matrix.extent(0) != 4 || matrix.extent(1) != 4)
        QN_THROW("Bad_transformation_inputs", "The matrix must be 4 x 4");
    const double elevation = std::atan2(axis[2], std::hypot(axis[0], axis[1]));
    // atan2(0, -0.0) is pi, so an axis along z gets azimuth 0 explicitly, or the primitive could
    // gain a half turn.
    const double azimuth = axis[0] == 0.0 && axis[1] == 0.0 ? 0.0 : std::atan2(axis[1], axis[0]);
    qngeom::Transform t(3);
    // The spin must come first, while the primitive still stands on z. Axis (1, 0, 0) has
    // elevation 0, so the tilt of pi/2 about y then takes z to x.
    t.addRotation(angle, qnvec::DVec3(0, 0, 1));
    t.addRotation(std::numbers::pi / 2 - elevation, qnvec::DVec3(0, 1, 0));
    t.addRotation(azimuth, qnvec::DVec3(0, 0, 1));
    t.addTranslation(qnvec::DVec3(position[0], position[1], position[2]));
    t.leftMultiplication(qngeom::Transform(matrix, false));
    qnbase::Prop in, out;
    transform(t, in, out);
}
