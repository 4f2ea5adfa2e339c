// RenderDrawGeom3DAlgo: the algorithms over the render data of 3-D geometries that the Java
// render-data bindings and detail removal call. Static members only: they read the carrier,
// keep no state and may run on one carrier from several threads.
#pragma once

#include <vector>

#include "dvec.h"
#include "renderentities.h"
#include "tvgeom_export.h"

namespace qndatacarrier {
class RenderDrawGeom1D;
class RenderDrawGeom2D;
class RenderDrawGeom3D;
class RenderDrawProj2D;
}  // namespace qndatacarrier

class TVGEOM_API RenderDrawGeom3DAlgo {
public:
    RenderDrawGeom3DAlgo() = delete;

    // --- Measures and picking ---

    // The total measure of the listed entities: the length of curves (dimension 1), the area of
    // sheets (2) or the volume of the union of solids (3; sheets between two listed solids and
    // sheets with one solid on both sides drop out, measured from the centre of the carrier's
    // box). valid is set true first; a listed curve that is not valid, or a sheet that is not
    // complete, sets it false and gives 0. Any other dimension gives 0. A listed number outside
    // 0 ... count - 1 throws "Tavrel_assertion_failure" when it is reached.
    static double getMeasure(const qndatacarrier::RenderDrawGeom3D& rd, int dim, const std::vector<int>& entities,
                             bool& valid);
    // The measure of the boundary of the union of the listed entities: the length of the curves
    // that bound exactly one of the listed sheets (dimension 2; adjacency entries of orientation 2
    // are skipped) or the area of the sheets that bound exactly one of the listed solids (3).
    // 0 when such a curve or sheet is not valid, and for any other dimension. Numbers are checked
    // as by getMeasure.
    static double getBndMeasure(const qndatacarrier::RenderDrawGeom3D& rd, int dim,
                                const std::vector<int>& entities);

    // Picking of curves (dimension 1), sheets (2) or solids (3) among the listed numbers: with
    // inside set those lying wholly in the shape, otherwise those touching it (a solid also
    // when the shape's representative point lies in it). The find members append the passing
    // numbers to out in list order, duplicates kept; isIn is true when all pass (inside set,
    // true for an empty list) or when one passes (inside clear). In touch mode boxes and
    // cylinders are first clamped to the carrier's box widened by 10 %, so infinite bounds are
    // allowed there. Throws "Invalid entity dimension" for another dimension (before any list
    // entry is read), "Invalid_function_argument" for a centre, box, origin, axis or reference
    // shorter than 3, 6, 3, 3, 3 values (longer ones are cut), and "Tavrel_assertion_failure"
    // for a listed number outside 0 ... count - 1 when it is reached (hits before it stay in
    // out).
    static void findEntitiesInBall(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& centre,
                                   double radius, int dim, bool inside, const std::vector<int>& entities,
                                   std::vector<int>& out);
    // box = (xmin, xmax, ymin, ymax, zmin, zmax).
    static void findEntitiesInBox(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& box,
                                  int dim, bool inside, const std::vector<int>& entities, std::vector<int>& out);
    // The cylindrical sector about origin along axis, angles (radians) measured about the axis
    // from the reference direction, top and bottom axial coordinates from the origin. In touch
    // mode nothing is found when the inner radius exceeds the clamped outer radius, and a solid
    // is found through its representative point only when top and bottom are both finite.
    static void findEntitiesInCylinder(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& origin,
                                       const std::vector<double>& axis, const std::vector<double>& reference,
                                       double outerRadius, double innerRadius, double top, double bottom,
                                       double startAngle, double endAngle, int dim, bool inside,
                                       const std::vector<int>& entities, std::vector<int>& out);
    static bool isInBall(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& centre, double radius,
                         int dim, bool inside, const std::vector<int>& entities);
    static bool isInBox(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& box, int dim,
                        bool inside, const std::vector<int>& entities);
    static bool isInCylinder(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& origin,
                             const std::vector<double>& axis, const std::vector<double>& reference,
                             double outerRadius, double innerRadius, double top, double bottom, double startAngle,
                             double endAngle, int dim, bool inside, const std::vector<int>& entities);
    // The carrier's box seen from origin along axis (taken as given): (-R, R, -R, R, amin, amax)
    // with R the largest distance of a box corner from the axis line and [amin, amax] the range
    // of the corners' axial coordinates widened to contain 0.
    static qndatacarrier::BoundingBox3D getRotatedBoundingBox(const qndatacarrier::RenderDrawGeom3D& rd,
                                                              const qnvec::DVec3& origin, const qnvec::DVec3& axis);

    // --- Closest points, line hits, plane sections and point-in-solid ---

    // --- Display in a work plane ---

    // --- Flat arrays for Java ---
};
