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

namespace qnbase {
class Prop;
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
    // The arc of centre (cx, cy) and radius r from angle a0 to a1, counter-clockwise when ccw;
    // a span of 2 pi or more the full circle; solid the sector (the full circle a disc).
    static std::shared_ptr<Geom2> createCircularArc(double cx, double cy, double r, double a0, double a1, bool ccw,
                                                    bool solid);
    // The kernel's ellipse and rectangle primitives; type the object dimension 1 or 2.
    static std::shared_ptr<Geom2> createEllip(int type, const std::string& rep, double cx, double cy, double a,
                                              double b, double angle);
    static std::shared_ptr<Geom2> createRect(int type, const std::string& rep, double x0, double x1, double y0,
                                             double y1);
    // An empty virtual 2-D geometry of the type.
    static std::shared_ptr<Geom> createVirtual2D(int type);
};

}  // namespace qngeom
