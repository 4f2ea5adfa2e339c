// ProjectionData, one point-projection job onto a curve or surface, and the start-guess grid.
#pragma once

#include <memory>

#include "dvec.h"
#include "qnvecalloc.h"

class GeomCurve2;
class GeomCurve3;
class GeomSurf;

// Point and parameter types of the projections onto manifold class M.
template <class M> struct ProjectionTypes;
template <> struct ProjectionTypes<GeomCurve2> {
    using Point = qnvec::DVec2;
    using Par = double;
};
template <> struct ProjectionTypes<GeomCurve3> {
    using Point = qnvec::DVec3;
    using Par = double;
};
template <> struct ProjectionTypes<GeomSurf> {
    using Point = qnvec::DVec3;
    using Par = qnvec::DVec2;
};

// One projection job. The pointers are not owned and outlive the job.
template <class M> struct ProjectionData {
    using Point = typename ProjectionTypes<M>::Point;
    using Par = typename ProjectionTypes<M>::Par;

    const Point* points = nullptr;
    int numPoints = 0;
    // Start parameters, read only in mode 1.
    const Par* startGuesses = nullptr;
    // A result closer than tol ends the search for its point.
    double tol = 0.0;
    // 0 coarse grid, 1 given start guess, 2 fine grid.
    int mode = 0;
    // Later points take their start guesses from earlier results.
    bool chain = false;
    bool singleGuess = false;
    // The stagnation distance of the Newton iteration.
    double maxDist = 0.0;
    // Skip the unbounded Newton run.
    bool boundedOnly = false;
    // Bounds of the bounded Newton run.
    Par lower{};
    Par upper{};
    // +1 (-1): after each point the lower (upper) bound moves to its result; other values keep
    // the bounds fixed.
    int direction = 0;
};

// A start-guess grid point: coordinates (z = 0 for plane curves) and parameters (curves use
// the first).
struct GridPoint {
    qnvec::DVec3 coord;
    qnvec::DVec2 par;
};

using ProjectionGrid = qnvec::Vector<GridPoint>;
