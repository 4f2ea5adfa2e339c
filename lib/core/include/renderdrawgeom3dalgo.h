// RenderDrawGeom3DAlgo: the algorithms over the render data of 3-D geometries that the Java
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

class TVGEOM_API RenderDrawGeom3DAlgo {
public:
    RenderDrawGeom3DAlgo() = delete;

    // --- Measures and picking ---

    // --- Closest points, line hits, plane sections and point-in-solid ---

    // --- Display in a work plane ---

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
