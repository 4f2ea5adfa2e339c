// The kernel's static creators of new geometries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "tvtavrelgeom.h"

class Geom;
class GeomCurve2;
class Geom1;
class Geom2;
class Geom3;
class Geom3Real;
class GeomMfd;
class TavrelCurve2;
class TavrelCurve3;
class TavrelSurf;

namespace qnbase {
class Prop;
}
namespace qntavrel {
class Tavrel2Part;
}

namespace qngeom {

// Static creators; each returns a new geometry that nothing else holds.
class TVTAVRELGEOM_API GeomPrim {
public:
    GeomPrim() = delete;

    // An empty Tavrel2Part (sdim 2) or Tavrel3Part (sdim 3) given type through setType, whose
    // check refuses a type the part cannot have; another sdim throws "Internal_geometry_error"
    // with "sdim" as parameter.
    static std::shared_ptr<Geom> createTavrelPart(int sdim, int type);
    // An empty Geom1Assembly, Geom2Assembly or Geom3Assembly (sdim 1, 2, 3) given type through
    // setType; another sdim throws "Internal_geometry_error" with "sdim" as parameter.
    static std::shared_ptr<Geom> createGeomAssembly(int sdim, int type);
    // A Geom1Part of the n coordinates, sorted and merged, with gtol 0 (the part takes 1e-10).
    static std::shared_ptr<Geom1> createGeom1Part(int type, const double* coords, int n);
    // A Geom1Part of vertex i at coords[i] with up labels[0][i] and down labels[1][i], m the
    // length of the label rows, gtol 0 or as given (0 gives 1e-10). The constructor's failures
    // pass unchanged: m other than n, or fewer than two label rows,
    // "Input_parameters_has_incompatible_sizes".
    static std::shared_ptr<Geom1> createGeom1Part(int type, const double* coords, int n,
                                                  const std::vector<const int*>& labels, int m);
    static std::shared_ptr<Geom1> createGeom1Part(int type, const double* coords, int n,
                                                  const std::vector<const int*>& labels, int m, double gtol);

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

    // --- 2-D parts from the Java model's tables (tavrel2tables) ---
    // Tables per dimension 0 to 3: rows[d] the start addresses of dimension d's rows, cols[d]
    // their common length. vtx: the x and y rows of nVtx vertices. ints1: d 0 the isolation
    // domain of each vertex, d 1 start and end vertex of each edge; reals: d 1 the parameters at
    // start and end, d 2 empty or per edge centre x, centre y and radius (radius 0 a straight
    // edge; empty: every edge straight); ints2: d 1 up and down of each edge. Straight edges get a
    // TavrelLine2 through their vertices over their two parameters, circular ones a TavrelCircle2
    // by angle (sense +1 when the start parameter is the smaller). The tables of dimensions 2 and
    // 3 other than reals[2], and ints2[0], must be empty. The part is then made by
    // qntavrel::tableFromRows with gtol 1e-10, under its rules and refusals. Before that,
    // "Internal_geometry_error" with the Java argument's name ("a1" .. "a13") and the column:
    // a table that must be empty and is not, column counts that disagree, missing rows, a vertex
    // index outside -1..nVtx - 1 or one end -1 alone, parameters not finite or equal, a radius
    // negative or not finite, a straight edge without two distinct vertices.
    static std::shared_ptr<Geom2> createTavrel2Part23(int type, bool voidsLabeled, const std::vector<const double*>& vtx,
                                                      int nVtx, const std::vector<std::vector<const int*>>& ints1,
                                                      const std::vector<int>& ints1Cols,
                                                      const std::vector<std::vector<const double*>>& reals,
                                                      const std::vector<int>& realsCols,
                                                      const std::vector<std::vector<const int*>>& ints2,
                                                      const std::vector<int>& ints2Cols);
    // The rows of the one row reader qntavrel::tableFromRows, in its order.
    static std::shared_ptr<Geom2> createTavrel2Part31(int type, bool voidsLabeled, const double* const* vtx, int nVtx,
                                                      const int* vtxDomain, int nVtxDomain, const int* const* edgeVtx,
                                                      int nEdgeVtx, const double* const* edgePar, int nEdgePar,
                                                      const int* edgeCurve, int nEdgeCurve,
                                                      const int* const* edgeUpDown, int nEdgeUpDown,
                                                      const std::vector<std::shared_ptr<GeomCurve2>>& curves,
                                                      double tol);
    // The exchange tables as Tavrel2Part's getters give them (vtxDbl 2 x V, vtxInt 2 x V,
    // edgDbl 2 or 4 x E, edgInt 6 x E; each table may also be 0 x 0 when it has no columns) with
    // the curve list; "gtol" of prop (absent or 0: 1e-10), so that the getters' output gives a
    // part with the same checksum. Made by qntavrel::tableFromRows, under its rules and refusals,
    // the alternative intervals set after. Before that, "Internal_geometry_error" naming the
    // table and column: other row counts, column counts that disagree, an isolation flag other
    // than 0 and 1 or set for a vertex on an edge, a vertex index out of range, a sense other
    // than 1 and -1, an interval not finite and increasing; a "gtol" negative or not finite.
    static std::shared_ptr<Geom2> createTavrel2Part32(int type, bool voidsLabeled, const Array<double, 2>& vtxDbl,
                                                      const Array<int, 2>& vtxInt, const Array<double, 2>& edgDbl,
                                                      const Array<int, 2>& edgInt,
                                                      const std::vector<std::shared_ptr<GeomCurve2>>& curves,
                                                      qnbase::Prop& prop);

    // --- 2-D primitives (tavrel2primitives) ---
    // The arc of centre (cx, cy) and radius r from angle a0 to a1, counter-clockwise when ccw
    // (else clockwise), going round the given way (a1 below a0 counter-clockwise sweeps past
    // 2 pi): a curve object (type 1) of one edge on a TavrelCircle2 parametrised by the angle,
    // from vertex 0 at a0 to vertex 1 at a1. A sweep of 2 pi or more gives the full circle with
    // one vertex at a0. solid makes the sector (type 2, domain 1): the arc, then the radii from
    // its end to vertex 2 at the centre and back to its start; the full circle a disc. r not
    // positive, numbers not finite and a0 = a1 throw "Internal_geometry_error" naming the
    // argument.
    static std::shared_ptr<Geom2> createCircularArc(double cx, double cy, double r, double a0, double a1, bool ccw,
                                                    bool solid);
    // The kernel's ellipse and rectangle primitives (createEllipse and createRectangle), type the
    // object dimension 1 or 2; another type "Unsupported_operation_on_this_type_of_object".
    static std::shared_ptr<Geom2> createEllip(int type, const std::string& rep, double cx, double cy, double a,
                                              double b, double angle);
    static std::shared_ptr<Geom2> createRect(int type, const std::string& rep, double x0, double x1, double y0,
                                             double y1);
    // An empty virtual 2-D geometry (GeomVirtual::createGeomVirtual) given the type through
    // setType.
    static std::shared_ptr<Geom> createVirtual2D(int type);

    // --- 3-D parts from the Java model's tables (tavrel3tables) ---
    // In every creator: type the type code, which the part's type check must accept;
    // voidsLabeled the part's flag; the domain count the largest label met, the void count the
    // negated smallest. Shapes, indices, values and list entries are checked before anything is
    // built: "Internal_geometry_error" with the table as parameter name, the column as its value
    // and a detail naming the row; then the table passes checkTable.
    //
    // The tables of Tavrel3Part's getters (vtxDbl 3 x V, vtxInt 2 x V, edgDbl 2 x E, edgInt 5 x E,
    // facDbl 4 x F, facInt 4 x F, parVtxDbl and parVtxInt 2 x P, parEdgDbl 0 x I, parEdgInt 3 x I;
    // an empty table, 0 x 0, for no entities) with their curve and surface lists, so that the
    // part they were read from comes back with the same checksum; gtol "gtol" of prop (default
    // 1e-10). A vertex is isolated when its row says so, an edge when no incidence names it,
    // each in the domain its row gives; a vertex with parameters on a face but on none of the
    // face's edges lies inside the face. Parameter curves are not kept.
    static std::shared_ptr<Geom3Real> createTavrel3Part55(
        int type, bool voidsLabeled, const Array<double, 2>& vtxDbl, const Array<int, 2>& vtxInt,
        const Array<double, 2>& edgDbl, const Array<int, 2>& edgInt, const Array<double, 2>& facDbl,
        const Array<int, 2>& facInt, const Array<double, 2>& parVtxDbl, const Array<int, 2>& parVtxInt,
        const Array<double, 2>& parEdgDbl, const Array<int, 2>& parEdgInt,
        const std::vector<std::shared_ptr<TavrelCurve3>>& curves,
        const std::vector<std::shared_ptr<TavrelSurf>>& surfaces,
        const std::vector<std::shared_ptr<TavrelCurve2>>& parCurves, qnbase::Prop& prop);
    // The same ten tables with one manifold list that the edges' curve indices and the faces'
    // surface indices both name; an entry that is empty or of the wrong kind for its user (a
    // curve for a face, a surface for an edge) throws naming the table and column.
    static std::shared_ptr<Geom3Real> createTavrel3Part32(
        int type, bool voidsLabeled, const Array<double, 2>& vtxDbl, const Array<int, 2>& vtxInt,
        const Array<double, 2>& edgDbl, const Array<int, 2>& edgInt, const Array<double, 2>& facDbl,
        const Array<int, 2>& facInt, const Array<double, 2>& parVtxDbl, const Array<int, 2>& parVtxInt,
        const Array<double, 2>& parEdgDbl, const Array<int, 2>& parEdgInt,
        const std::vector<std::shared_ptr<GeomMfd>>& manifolds,
        const std::vector<std::shared_ptr<TavrelCurve2>>& parCurves, qnbase::Prop& prop);
    // A part from row tables, each given as its row addresses (a fixed number of rows) and the
    // common column count (0, with no rows needed, for an empty table):
    //   vtx 3 x nV coordinates; vtxDomain nVtxDomain values, 0 or nV: the isolation domain of a
    //   vertex on no edge and in no face (none given: 0);
    //   edgeVtx 2 x nE start and end vertex; edgePar 2 x nE the curve's parameters at the start
    //   and end vertex (sense +1 when the first is smaller); edgeCurve 1 x nE the curve's index
    //   in manifolds;
    //   face 3 x nF sense x (surface index in manifolds + 1), up, down;
    //   inc 5 x nI face, edge, value (1, -1, 2), parameter-curve index in parCurves or -1, a second
    //   such index for a seam or -1;
    //   extra 3 x nQ kind, a, b: kind 0 vertex a lies inside face b, kind 1 edge a is isolated
    //   in domain b;
    // tol the part's gtol (0: 1e-10). The faces' vertex parameters and boxes are found by
    // projecting the vertices and samples of the edges onto the faces' surfaces, by the box
    // rule of the conversion from shapes: periodic directions joined at the widest gap between
    // the samples, the free parameter of a collapsed side left out, a vertex on a seam at the
    // box's lower end and one where the surface collapses in the middle of that side.
    // Parameter curves are checked for their indices only and not kept.
    static std::shared_ptr<Geom3> createTavrel3Part31(
        int type, bool voidsLabeled, const double* const* vtx, int nV, const int* vtxDomain, int nVtxDomain,
        const int* const* edgeVtx, int nEdgeVtx, const double* const* edgePar, int nEdgePar,
        const int* const* edgeCurve, int nEdgeCurve, const int* const* face, int nFace, const int* const* inc,
        int nInc, const int* const* extra, int nExtra, const std::vector<std::shared_ptr<TavrelCurve2>>& parCurves,
        const std::vector<std::shared_ptr<GeomMfd>>& manifolds, double tol);
    // --- 3-D primitives and empty virtual geometry (tavrel3primitives) ---
    // objDim 3 gives the solid (domain 1 inside, normals outward), 2 the surface of the same
    // solid (labels 0); another objDim throws "Unsupported_operation_on_this_type_of_object"
    // ("objDim"). rep "bezier" and "analyticmfd" both give the kernel's analytic manifolds,
    // another "Unsupported_operation_on_this_type_of_object" ("Representation"). Sizes that are
    // not finite or not positive throw "Internal_geometry_error" naming the argument. Every check
    // runs before anything is built; every table is checked before it is kept.

    // The axis-parallel block from the origin to (a, b, c), as makeBlock builds it (8/12/6).
    static std::shared_ptr<Geom3> createBlock(int objDim, const std::string& rep, double a, double b, double c);
    // The circular cone about the z axis from base radius a at z = 0 to top radius b at z = h
    // (a, h positive, b not negative): b = 0 makeCone (3/4/3), b = a makeCylinder (4/6/4), any
    // other b the frustum with makeCylinder's numbering on one TavrelCone: vertices 0 and 1 at
    // (+-a, 0, 0), 2 and 3 at (+-b, 0, h), edges 0 to 3 the half circles from 0 to 1, 1 to 0,
    // 2 to 3 and 3 to 2, 4 and 5 the generators from 0 to 2 and from 1 to 3, faces 0 and 1 the
    // two side halves, 2 the base and 3 the top disc (4/6/4; the surface 4/6/2).
    static std::shared_ptr<Geom3> createCone(int objDim, double a, double b, double h);
    // The solid between base, a 2-D part placed in the plane z = 0 (embed), and its copy scaled
    // by f about the z axis at z = h, joined by ruled faces (the kernel's layered extrusion);
    // f = 0: each face closed by the ruled faces from its wires to the apex (0, 0, h)
    // (BRepOffsetAPI_ThruSections; a base of faces sharing an edge, or with free edges or
    // vertices, throws "Unsupported_operation_on_this_type_of_object" ("f")). No history. h must
    // be finite and positive, f finite and not negative ("Internal_geometry_error" naming them);
    // a null base throws "Internal_geometry_error" ("base"); embed's and extrude's failures pass
    // on, Open CASCADE's as "Internal_error_geometry_decomposition".
    static std::shared_ptr<Geom3> createCone(int objDim, const std::string& rep,
                                             const std::shared_ptr<qntavrel::Tavrel2Part>& base, double h, double f);
    // The unit sphere about the origin (qntavrel::createSphere, makeSphere's 6/12/8).
    static std::shared_ptr<Geom3> createSphere(int objDim, const std::string& rep);
    // The torus about the z axis of major radius R and minor radius r (R > r > 0) on one
    // TavrelTorus, u the angle about the axis from +x, v the angle about the tube from its
    // outside. angle 2 pi (within 1e-12 relative): the full torus of four quarter patches,
    // u and v in [0, pi] and [pi, 2 pi], vertices 0 to 3 at (u, v) = (0, 0), (pi, 0), (0, pi),
    // (pi, pi), edges 0 and 1 the outer halves (v = 0), 2 and 3 the inner halves (v = pi), 4 to
    // 7 the meridian halves at u = 0 and u = pi (4/8/4). angle in (0, 2 pi): the sector u in
    // [0, angle], vertices 0 and 1 at (0, 0) and (0, pi), 2 and 3 at (angle, 0) and (angle, pi),
    // edges 0 (outer) and 1 (inner) along u, 2 to 5 the meridian halves at u = 0 and u = angle,
    // faces 0 and 1 the tube's halves v in [0, pi] and [pi, 2 pi], 2 and 3 the end discs at u = 0
    // and u = angle (4/6/4; the surface 4/6/2). Another angle throws "Internal_geometry_error"
    // ("angle").
    static std::shared_ptr<Geom3> createTorus(int objDim, const std::string& rep, double R, double r, double angle);
    // An empty virtual 3-D geometry (GeomVirtual::createGeomVirtual(3)) given type through
    // setType, whose check refuses a type it cannot have.
    static std::shared_ptr<Geom> createVirtual3D(int type);
};

}  // namespace qngeom
