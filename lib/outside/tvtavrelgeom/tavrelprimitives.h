// The kernel's primitives (rectangles, ellipses, the unit sphere, line tools, Bezier curves) and
// the embedding of a 2-D part into a work plane. Private to the kernel interface.
#pragma once

#include <memory>
#include <string>

#include "array.h"
#include "dvec.h"

namespace qnbase {
class Prop;
}
class Geom;
class Geom2;
class Geom3;
class GeomCurve2;
class GeomCurve3;
struct LinearEntityData;

namespace qntavrel {

class Tavrel2Part;
class Tavrel3Part;

// A curve object (type 1) of one edge on curve over [t0, t1] from vertex 0 at a to vertex 1 at b,
// or, when closed, from and to its one vertex at a (b not read): labels 0 on both sides in 2-D,
// the edge isolated in domain 0 in 3-D. The table is checked when the part is made.
std::shared_ptr<Tavrel2Part> curveObject2(const qnvec::DVec2& a, const qnvec::DVec2& b,
                                          std::shared_ptr<GeomCurve2> curve, double t0, double t1,
                                          bool closed = false);
std::shared_ptr<Tavrel3Part> curveObject3(const qnvec::DVec3& a, const qnvec::DVec3& b,
                                          std::shared_ptr<GeomCurve3> curve, double t0, double t1,
                                          bool closed = false);

// Representations "bezier" and "analyticmfd" both give the kernel's analytic manifolds; another
// one throws "Unsupported_operation_on_this_type_of_object" ("Representation"). Arguments that
// are not finite, or sizes that leave nothing (xMin >= xMax, yMin >= yMax, a or b not positive),
// throw "Internal_geometry_error" with the argument as parameter; an objDim the primitive does
// not offer throws "Unsupported_operation_on_this_type_of_object" ("objDim"). Every check runs
// before anything is built, and every table is checked before it is kept.

// The axis-parallel rectangle: vertices (xMin, yMin), (xMax, yMin), (xMax, yMax), (xMin, yMax),
// edge k a TavrelLine2 from vertex k to k + 1 (mod 4). objDim 2: domain 1 on the left of every
// edge (type 2); objDim 1: the boundary curve, labels 0 (type 1).
std::shared_ptr<Geom2> createRectangle(int objDim, const std::string& rep, double xMin, double xMax, double yMin,
                                       double yMax);

// The full ellipse about (cx, cy) with the semi-axis a along x and b along y; angle must be
// 2 pi ("Unsupported_operation_on_this_type_of_object" ("Angle") otherwise). Vertices at the
// parameters 0 and pi, edge 0 from vertex 0 to 1 and edge 1 back, both on one TavrelCircle2
// (a = b) or TavrelEllipse2. objDim 2: the disc of domain 1 (type 2); objDim 1: the curve (type 1).
std::shared_ptr<Geom2> createEllipse(int objDim, const std::string& rep, double cx, double cy, double a, double b,
                                     double angle);

// The sphere of radius 1 about the origin as makeSphere builds it: objDim 2 the surface, 3 the
// solid.
std::shared_ptr<Geom3> createSphere(int objDim, const std::string& rep);

// The straight curve object through line.point along line.direction (normalised) that reaches
// across box (sdim x 2: lower corner, extent; sdim 2 or 3 by its rows): the segment p + t d with
// t from the smallest to the largest (c - p) . d over the box's corners c. Two vertices, one edge
// on a TavrelLine2 (a Tavrel2Part, labels 0) or TavrelLine3 (a Tavrel3Part, the edge isolated in
// domain 0); type 1. A box of another shape, non-finite numbers, a zero direction or a box that
// the line crosses in a single point throw "Internal_geometry_error".
std::shared_ptr<Geom> createLine(const Array<double, 2>& box, const LinearEntityData& line);

// The curve of a rational Bezier control polygon: ctrl has degree + 1 rows (x, y, z, weight).
// Degree 1 with equal weights a TavrelLine3 segment, degrees up to 3 a TavrelBSplineCurve3 on the
// Bezier knots (rational for unequal weights); a curve object (type 1) of 2 vertices and 1 edge
// from the first to the last control point, isolated in domain 0. Another degree throws
// "Unsupported_operation_on_this_type_of_manifold" ("Degree"); another shape of ctrl, weights
// that are not positive, numbers that are not finite and ends that coincide throw
// "Internal_geometry_error" ("ctrl").
std::shared_ptr<Geom3> createBezierGeom(int degree, const Array<double, 2>& ctrl);

// A Tavrel2Part placed in the work plane "wrkpln" of opts (3 x 3, columns origin, a point on the
// first axis, a point fixing the plane; the xy-plane when absent): vertices and edges one to one
// (lines, circles and polylines to their 3-D classes, B-splines by their controls, an ellipse to
// its exact rational B-spline), domain d to face d - 1 on one TavrelPlane (sense +1, labels 0 and
// 0, edge values +1 where the domain lies left of the edge, -1 right, 2 both), vertices isolated
// in a domain inside its face, voids holes. The type stays; the history is one entry, the 2-D
// identity made 3-D (GeomAssoc::createEmbedMap). Fails before anything is built: a null or other
// geometry and curves the kernel cannot map "Unsupported_operation_on_this_type_of_object", an
// edge without curve "Internal_geometry_error" ("Edge"), a "wrkpln" of another shape
// "Work_plane_must_be_3x3", one that is not finite "Internal_geometry_error" ("wrkpln"), one with
// coinciding or collinear points "Work_plane_is_singular".
std::shared_ptr<Geom3> embed(const std::shared_ptr<const Geom>& geom2, qnbase::Prop& opts);

}  // namespace qntavrel
