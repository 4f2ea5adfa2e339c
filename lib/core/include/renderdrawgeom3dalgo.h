// RenderDrawGeom3DAlgo: the algorithms over the render data of 3-D geometries that the Java
// render-data bindings and detail removal call. Static members only: they read the carrier,
// keep no state and may run on one carrier from several threads.
#pragma once

#include <utility>
#include <vector>

#include "array.h"
#include "dvec.h"
#include "renderentities.h"
#include "tvgeom_export.h"

namespace qndatacarrier {
class RenderDrawGeom1D;
class RenderDrawGeom2D;
class RenderDrawGeom3D;
class RenderDrawProj2D;
class BoundingBox3D;
class PostDataObject;
}  // namespace qndatacarrier

namespace qngeom {
class Transform;
}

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

    // The point of the listed sheets closest to x (its first three values; fewer throw
    // "Invalid_function_argument"): closest becomes that point and the number of its sheet is
    // returned; on equal distances the sheet listed first wins. Without a valid listed sheet
    // the result is -1 and closest three NaNs. A listed number outside the sheets throws
    // "Invalid_face_number" with closest holding the best point of the sheets before it.
    static int findClosestPoint(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& x,
                                const std::vector<int>& sheets, std::vector<double>& closest);
    // Every hit of the infinite line a + t (b - a) with the valid sheets' triangles, as rows
    // (t, nx, ny, nz) sorted by t (negative t included) with the unit normal interpolated from
    // the vertex normals; sheetOfHit gets the sheet of each row. A crossing on a shared edge may
    // be reported by both triangles. a and b need three values ("Invalid_function_argument").
    static void findLineIntersections(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& a,
                                      const std::vector<double>& b, std::vector<std::vector<double>>& hits);
    static void findLineIntersections(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& a,
                                      const std::vector<double>& b, std::vector<std::vector<double>>& hits,
                                      std::vector<int>& sheetOfHit);
    // Appends to data one group per sheet, then one per curve (empty ones included): the line
    // elements where the plane through point with the given normal cuts the sheets, and the
    // curve segments lying in it. point and normal need three values
    // ("Invalid_function_argument").
    static void findPlaneIntersections(const qndatacarrier::RenderDrawGeom3D& rd, const Array<double, 1>& point,
                                       const Array<double, 1>& normal, qndatacarrier::PostDataObject& data);
    // Whether p (three values, else "Invalid_function_argument") lies in the solid or on its
    // boundary sheets, by one ray cast in a direction chosen away from every triangle edge. A
    // solid without valid boundary sheets contains nothing. A solid number outside the solids
    // throws "Tavrel_assertion_failure".
    static bool pointInSolid(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<double>& p, int solid);

    // --- Display in a work plane ---

    // Fills out with the geometry seen in the work plane (3 x 3, columns origin, a point on the
    // first axis and one on the second; another shape throws "Work_plane_must_be_3x3"), in
    // plane coordinates: points and valid curves lying in the plane (type 1, or 2 without the
    // coincident flag), the section with the plane (type 2) and projected points and curves
    // (type 3), as the flags select; with selection only the listed points and curves take part
    // (numbers outside the carrier never match). All flags clear throw "At least one of
    // coincident, intersection, and projection must be true"; a singular plane
    // "Work_plane_is_singular". out is not touched before the work plane is accepted.
    static void createRenderPlane(const qndatacarrier::RenderDrawGeom3D& rd, const Array<double, 2>& workPlane,
                                  bool coincident, bool intersection, bool projection, bool selection,
                                  const std::vector<int>& points, const std::vector<int>& curves,
                                  qndatacarrier::RenderDrawProj2D& out);
    // Appends the section of the valid sheets with the plane z = 0 of toPlane (model to plane
    // coordinates) as segments, and the crossings of the valid curves as points, both in plane
    // (x, y).
    static void createRenderPlaneIntersection(const qndatacarrier::RenderDrawGeom3D& rd,
                                              const qngeom::Transform& toPlane,
                                              std::vector<std::pair<qnvec::DVec2, qnvec::DVec2>>& segments,
                                              std::vector<qnvec::DVec2>& crossings);
    // Whether the box meets the plane z = 0 of toPlane: a corner within tol of it, or corners
    // on both sides.
    static bool boundingBoxIntersectsWorkPlane(const qndatacarrier::BoundingBox3D& box,
                                               const qngeom::Transform& toPlane, double tol);
    // Appends (min x, max x, min y, max y) in plane coordinates of the points and curve
    // vertices taking part (all, or the listed ones with selection), with the corners of the
    // geometry's box when it has no curve; (+inf, -inf, +inf, -inf) when nothing is gathered.
    // The work plane as for createRenderPlane.
    static void calcProjectedBox(const qndatacarrier::RenderDrawGeom3D& rd, const Array<double, 2>& workPlane,
                                 bool selection, const std::vector<int>& points, const std::vector<int>& curves,
                                 std::vector<float>& out);

    // --- Flat arrays for Java ---

    // The whole render data as one point list. lists gets nine index lists: the global vertex
    // of each point and the point number + 1; the two ends of each segment of every valid curve
    // and the curve number + 1; the three corners of each triangle of every valid sheet and the
    // sheet number + 1. coords gets three rows (x, y and z as floats) of the global vertices
    // those lists use, in ascending global number, and the lists are renumbered to positions in
    // the rows. A triangle with a corner outside its sheet's vertices is left out. Vertex-number
    // tables that do not match their points, curves or sheets, or hold a negative number, throw
    // "Tavrel_assertion_failure". Both outputs are replaced.
    static void getMLRenderData(const qndatacarrier::RenderDrawGeom3D& rd, std::vector<std::vector<float>>& coords,
                                std::vector<std::vector<int>>& lists);
    // The number of points.
    static int getMLRenderVtxSize(const qndatacarrier::RenderDrawGeom3D& rd);
    // The number of segments of the valid curves (vertex count - 1 each, 0 for fewer than two).
    static int getMLRenderEdgSize(const qndatacarrier::RenderDrawGeom3D& rd);
    // The number of triangles of all sheets.
    static int getMLRenderTriSize(const qndatacarrier::RenderDrawGeom3D& rd);
    // One entry per listed entity of dimension dim: {0} for a point (numbers not read), the local
    // vertex pairs (0, 1, 1, 2, ...) of a curve, the triangle array of a sheet; empty for an
    // invalid curve or sheet. A number outside [0, count) throws "Invalid_function_argument"
    // before anything is written; a dimension other than 0, 1, 2 "Unsupported_dimension".
    static void getRenderElements(const qndatacarrier::RenderDrawGeom3D& rd, int dim, const std::vector<int>& entities,
                                  std::vector<std::vector<int>>& out);
    // One entry per listed entity: x, y and z (floats) of a point, of every vertex of a valid
    // curve or sheet; empty for an invalid one. Failures as getRenderElements, numbers of
    // points checked too.
    static void getRenderVertices(const qndatacarrier::RenderDrawGeom3D& rd, int dim, const std::vector<int>& entities,
                                  std::vector<std::vector<float>>& out);
    // One entry per listed sheet: the normal (x, y, z) of every vertex of a valid sheet, empty
    // for an invalid one; a number outside the sheets throws "Invalid_function_argument".
    static void getRenderNormals(const qndatacarrier::RenderDrawGeom3D& rd, const std::vector<int>& sheets,
                                 std::vector<std::vector<float>>& out);
};
