// RenderDrawGeom2DAlgo: the algorithms over the render data of 2-D geometries that the Java
// render-data bindings and detail removal call. Static members only: they read the carrier,
// keep no state and may run on one carrier from several threads.
#pragma once

#include <vector>

#include "tvgeom_export.h"

namespace qndatacarrier {
class RenderDrawGeom1D;
class RenderDrawGeom2D;
class RenderDrawGeom3D;
class RenderDrawProj2D;
}  // namespace qndatacarrier

class TVGEOM_API RenderDrawGeom2DAlgo {
public:
    RenderDrawGeom2DAlgo() = delete;

    // --- Measures and picking ---

    // The total measure of the listed entities: the length of curves (dimension 1) or the
    // signed area of faces (2); 0 when a listed entity is not valid, and for any other
    // dimension. A listed number outside 0 ... count - 1 throws "Tavrel_assertion_failure" when
    // it is reached.
    static double getMeasure(const qndatacarrier::RenderDrawGeom2D& rd, int dim, const std::vector<int>& entities);
    // Dimension 2: the length of the curves that bound exactly one of the listed faces (curves
    // with the same face on both sides do not count); 0 when such a curve is not valid, and for
    // any other dimension. Numbers are checked as by getMeasure.
    static double getBndMeasure(const qndatacarrier::RenderDrawGeom2D& rd, int dim,
                                const std::vector<int>& entities);

    // Picking of curves (dimension 1) or faces (2) among the listed numbers: with inside set
    // those lying wholly in the shape, otherwise those touching it. The find members append the
    // passing numbers to out in list order, duplicates kept; isIn is true when all pass (inside
    // set, true for an empty list) or when one passes (inside clear). In touch mode a box is
    // first clamped to the carrier's box widened by 10 % of its larger side. Throws "Invalid
    // entity dimension" for another dimension before any list entry is read (isInBox in touch
    // mode: "Invalid_entity_dimension"), "Invalid_function_argument" for a centre shorter than
    // 2 or a box shorter than 4 values (longer ones are cut), and "Tavrel_assertion_failure" for
    // a listed number outside 0 ... count - 1 when it is reached (hits before it stay in out).
    static void findEntitiesInBall(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& centre,
                                   double radius, int dim, bool inside, const std::vector<int>& entities,
                                   std::vector<int>& out);
    // box = (xmin, xmax, ymin, ymax).
    static void findEntitiesInBox(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& box,
                                  int dim, bool inside, const std::vector<int>& entities, std::vector<int>& out);
    // The annular sector about centre between the two radii, counter-clockwise from the start to
    // the end angle (radians from the x axis; a span above 2 pi is the full ring). Not clamped.
    static void findEntitiesInDisk(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& centre,
                                   double outerRadius, double innerRadius, double startAngle, double endAngle,
                                   int dim, bool inside, const std::vector<int>& entities, std::vector<int>& out);
    static bool isInBall(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& centre, double radius,
                         int dim, bool inside, const std::vector<int>& entities);
    static bool isInBox(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& box, int dim,
                        bool inside, const std::vector<int>& entities);
    static bool isInDisk(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& centre,
                         double outerRadius, double innerRadius, double startAngle, double endAngle, int dim,
                         bool inside, const std::vector<int>& entities);

    // --- Closest points, line hits, plane sections and point-in-solid ---

    // --- Flat arrays for Java ---

    // The whole render data as one point list: coords gets two rows (x, y) and lists nine index
    // lists. The points come first (list 0 the point's own number, list 1 the number + 1); each
    // valid curve's interior vertices follow as new points, its segments run from its start
    // point through them to its end point (lists 2 and 3, curve number + 1 in list 4); each face
    // vertex reuses the number of a point or curve interior point of the face that it matches
    // within the coordinate map's cells, else becomes a new point, and each triangle gives its
    // corners and face number + 1 (lists 5 to 8). Lists 2 to 8 are sized in advance; what is
    // left out (faces without vertices, triangles with a corner outside their face) leaves 0 at
    // the end. A curve with vertices but no end point, or two different points of a face that
    // coincide in its map, throw "Tavrel_assertion_failure". Both outputs are replaced.
    static void getMLRenderData(const qndatacarrier::RenderDrawGeom2D& rd, std::vector<std::vector<float>>& coords,
                                std::vector<std::vector<int>>& lists);
    // The number of points.
    static int getMLRenderVtxSize(const qndatacarrier::RenderDrawGeom2D& rd);
    // The number of segments of the valid curves (vertex count - 1 each, 0 for fewer than two).
    static int getMLRenderEdgSize(const qndatacarrier::RenderDrawGeom2D& rd);
    // The number of triangles of all faces.
    static int getMLRenderTriSize(const qndatacarrier::RenderDrawGeom2D& rd);
    // One entry per listed entity of dimension dim: {0} for a point (numbers not read), the local
    // vertex pairs (0, 1, 1, 2, ...) of a curve, the triangle array of a face; empty for an
    // invalid curve or face. A number outside [0, count) throws "Invalid_function_argument"
    // before anything is written; a dimension other than 0, 1, 2 "Unsupported_dimension".
    static void getRenderElements(const qndatacarrier::RenderDrawGeom2D& rd, int dim, const std::vector<int>& entities,
                                  std::vector<std::vector<int>>& out);
    // One entry per listed entity: x and y (floats) of a point, of every vertex of a valid curve
    // or face; empty for an invalid one. Failures as getRenderElements, numbers of points
    // checked too.
    static void getRenderVertices(const qndatacarrier::RenderDrawGeom2D& rd, int dim, const std::vector<int>& entities,
                                  std::vector<std::vector<float>>& out);
};
