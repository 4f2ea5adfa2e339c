// The kernel's static creators of new geometries.
#pragma once

#include <memory>

#include "tvtavrelgeom.h"

class Geom2;
class Geom3;

namespace qnbase {
class Prop;
}

namespace qngeom {

// Static creators; each returns a new geometry that nothing else holds.
class TVTAVRELGEOM_API GeomPrim {
public:
    GeomPrim() = delete;

    // The cubic interpolating spline through the points "ipolpoints" (sdim x n: one column per
    // point; sdim 2 here, 3 for the 3-D creator), with the chord-length parameters: point k at
    // the sum of the distances from point 0 to it. "ipolclosed" (int 0 or 1, default 0) 1: a
    // periodic C2 spline closing from the last point back to the first (a last point equal to
    // the first is read as that closure, not as a point of its own), written in clamped form.
    // "ipoltangents" (sdim x 2, open curves only): the directions of the curve at its first and
    // last point (their lengths are not used). The options are read as stored, checked by the
    // caller.
    //
    // The result is a curve object (type 1) of one edge on a cubic TavrelBSplineCurve2 or
    // TavrelBSplineCurve3 over [0, total chord length], from vertex 0 at the first point to
    // vertex 1 at the last, or from and to its one vertex at the first point when closed: a
    // Tavrel2Part with labels 0, a Tavrel3Part with the edge isolated in domain 0.
    //
    // Every check runs before any work: a missing "ipolpoints" gives the property list's key;
    // points of another row count, fewer than 2 points (3 when closed), numbers that are not
    // finite, neighbours that coincide (within 1e-10 of the points' scale, the closing pair
    // included), an "ipolclosed" other than 0 and 1, tangents of another shape, not finite,
    // zero, or given for a closed curve throw "Internal_geometry_error" with the option as
    // parameter. An interpolation that Open CASCADE reports as failed throws
    // "Internal_error_geometry_decomposition".
    static std::shared_ptr<Geom2> createInterpolationCurve2D(qnbase::Prop& prop);
    static std::shared_ptr<Geom3> createInterpolationCurve3D(qnbase::Prop& prop);
};

}  // namespace qngeom
