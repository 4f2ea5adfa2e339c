// Differential geometry of geometry objects for outside meshers and post-processing: entity
// derivatives, curvature of curves, normals, fundamental forms and principal curvatures.
#pragma once

#include <memory>
#include <utility>

#include "array.h"
#include "dvec.h"
#include "qnvecalloc.h"
#include "tvgeom_export.h"

class Geom;

// Derivative arrays D(c, i, k) hold coordinate c of derivative slot k at point i: edges 0 the
// point, 1 the first and 2 the second derivative; faces 0 the point, 1 Su, 2 Sv, 3 Suu, 4 Suv,
// 5 Svv. Fundamental-form arrays are (2, 2, n), one symmetric matrix per point.
//
// Size failures throw "Incorrect_size_of_input_argument" (file geominfo) before any output is
// written. Degenerate input (zero derivatives, a singular first form) is not reported: it gives
// non-finite values.

// Points and derivatives up to order (0..2) of entities of dimension entDim of geom: entity i
// is ents(i) at parameter column i of pars (row 0 for edges, rows 0 and 1 for faces, ignored
// for vertices). Vertices give (sdim, n, 1) coordinates; 2-D edges (2, n, order + 1) in their
// own parameter; 3-D edges (3, n, order + 1) by arc length; faces (3, n, 1 / 3 / 6).
// "Internal_geometry_error" for an order outside 0..2, a vertex number outside the geometry's
// vertices (before anything is written), an entity dimension or space dimension without
// evaluation ("Internal_geometry_errror" for a 3-D entity dimension other than 0..2);
// "Tavrel_assertion_failure" when geom is not of space dimension sdim. Edge and face numbers
// are checked by the evaluations, which may throw after earlier entities are written.
TVGEOM_API void calcGeometryDeriv(const std::shared_ptr<Geom>& geom, int sdim, int entDim, int order,
                                  const Array<int, 1>& ents, const Array<double, 2>& pars, Array<double, 3>& out);

// Curvature of curves from 2 or 3 rows and exactly 3 slots: |x' y'' - y' x''| / |D1|^3 in 2-D,
// |D1 x D2| / |D1|^3 in 3-D.
TVGEOM_API void evalCurv(const Array<double, 3>& D, Array<double, 1>& k);

// Unit normals (-s y', s x') of 2-D edges (2 rows, at least 2 slots), s = sense[i].
TVGEOM_API void evalEdgeNormal(const Array<double, 3>& D, const qnvec::Vector<int>& sense, Array<double, 2>& normals);

// Su x Sv, unit when its length is positive, negated where sense[i] < 0 (3 rows, at least 3
// slots). The array form writes the normals as columns of a (rows of D) x n array.
TVGEOM_API void evalFaceNormal(const Array<double, 3>& D, const qnvec::Vector<int>& sense,
                               qnvec::Vector<qnvec::DVec3>& normals);
TVGEOM_API void evalFaceNormal(const Array<double, 3>& D, const qnvec::Vector<int>& sense, Array<double, 2>& normals);

// 1.0 per point of a 1-row derivative array (1 x n).
TVGEOM_API void evalVertexNormal(const Array<double, 3>& D, Array<double, 2>& normals);

// E = su.su, F = su.sv, G = sv.sv per point; equal counts.
TVGEOM_API void evalFirstFundamentalForm(const qnvec::Vector<qnvec::DVec3>& su, const qnvec::Vector<qnvec::DVec3>& sv,
                                         Array<double, 3>& I);

// L, M, N = unit(su x sv) . (suu, suv, svv) per point; all five counts equal.
TVGEOM_API void evalSecondFundamentalForm(qnvec::Vector<qnvec::DVec3> su, qnvec::Vector<qnvec::DVec3> sv,
                                          qnvec::Vector<qnvec::DVec3> suu, qnvec::Vector<qnvec::DVec3> suv,
                                          qnvec::Vector<qnvec::DVec3> svv, Array<double, 3>& II);

// Eigenvalues of the shape operator -(I^-1 II) per point as magnitudes (|k1|, |k2|), k1 >= k2
// before the magnitudes are taken; withDirections also gives per point a 2 x 2 array whose
// columns are the unit parameter directions of k1 and k2 (the unit vectors when the operator
// is diagonal). The point counts of I and II must agree.
TVGEOM_API void evalPrincipalCurvatures(const Array<double, 3>& I, const Array<double, 3>& II, bool withDirections,
                                        qnvec::Vector<std::pair<double, double>>& k,
                                        qnvec::Vector<Array<double, 2>>& dirs);
