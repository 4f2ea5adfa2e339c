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
