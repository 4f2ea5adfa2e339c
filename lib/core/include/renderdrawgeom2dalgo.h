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
};
