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
};
