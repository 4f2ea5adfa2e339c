// RenderDrawGeom1DAlgo: the algorithms over the render data of 1-D geometries that the Java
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

class TVGEOM_API RenderDrawGeom1DAlgo {
public:
    RenderDrawGeom1DAlgo() = delete;

    // --- Measures and picking ---

    // For any dimension other than 0 the sum of the listed curves' extents (their boxes; 0 for a
    // curve that is not valid); 0 for dimension 0. A listed number outside 0 ... count - 1 of the
    // curves throws "Tavrel_assertion_failure" when it is reached.
    static double getMeasure(const qndatacarrier::RenderDrawGeom1D& rd, int dim, const std::vector<int>& entities);
    // Always 0.
    static double getBndMeasure(const qndatacarrier::RenderDrawGeom1D& rd, int dim,
                                const std::vector<int>& entities);

    // Picking of curves that touch the interval box = (xmin, xmax) or [centre - radius,
    // centre + radius]: the find members append the touching listed numbers to out in list
    // order, duplicates kept; isIn is true when one touches. Only dimension 1 with inside clear
    // is served: anything else throws "Invalid entity dimension" before any list entry is read.
    // "Invalid_function_argument" for a box shorter than 2 or an empty centre (longer ones are
    // cut); "Tavrel_assertion_failure" for a listed number outside 0 ... count - 1 when it is
    // reached (hits before it stay in out).
    static void findEntitiesInBall(const qndatacarrier::RenderDrawGeom1D& rd, const std::vector<double>& centre,
                                   double radius, int dim, bool inside, const std::vector<int>& entities,
                                   std::vector<int>& out);
    static void findEntitiesInBox(const qndatacarrier::RenderDrawGeom1D& rd, const std::vector<double>& box,
                                  int dim, bool inside, const std::vector<int>& entities, std::vector<int>& out);
    static bool isInBall(const qndatacarrier::RenderDrawGeom1D& rd, const std::vector<double>& centre, double radius,
                         int dim, bool inside, const std::vector<int>& entities);
    static bool isInBox(const qndatacarrier::RenderDrawGeom1D& rd, const std::vector<double>& box, int dim,
                        bool inside, const std::vector<int>& entities);

    // --- Flat arrays for Java ---

    // The whole render data as one point list: coords gets one row (x) and lists five index
    // lists. The points come first (list 0 the point's own number, list 1 the number + 1); each
    // valid curve's interior vertices follow as new points, its segments run from its start
    // point through them to its end point (lists 2 and 3, curve number + 1 in list 4). Lists 2
    // to 4 are sized by getMLRenderEdgSize, so the segments of invalid curves leave 0 at the
    // end. A curve with vertices but no end point throws "Tavrel_assertion_failure". Both
    // outputs are replaced.
    static void getMLRenderData(const qndatacarrier::RenderDrawGeom1D& rd, std::vector<std::vector<float>>& coords,
                                std::vector<std::vector<int>>& lists);
    // The number of points.
    static int getMLRenderVtxSize(const qndatacarrier::RenderDrawGeom1D& rd);
    // The number of segments of all curves, valid or not (vertex count - 1 each, 0 for fewer
    // than two).
    static int getMLRenderEdgSize(const qndatacarrier::RenderDrawGeom1D& rd);
    // One entry {0} per listed point (numbers not read); another dimension throws
    // "Unsupported_dimension" after out is sized.
    static void getRenderElements(const qndatacarrier::RenderDrawGeom1D& rd, int dim, const std::vector<int>& entities,
                                  std::vector<std::vector<int>>& out);
    // One entry {x} per listed point. Every number is checked against the points first
    // ("Invalid_function_argument"), then a dimension other than 0 throws
    // "Unsupported_dimension".
    static void getRenderVertices(const qndatacarrier::RenderDrawGeom1D& rd, int dim, const std::vector<int>& entities,
                                  std::vector<std::vector<float>>& out);
};
