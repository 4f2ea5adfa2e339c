// The bridge between the kernel's 2-D table and planar Open CASCADE shapes on the plane z = 0.
// Private to the kernel: no public header includes it.
#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include <Geom2d_Curve.hxx>
#include <Geom_Plane.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

#include "occtbridge.h"
#include "tavrel2part.h"

namespace qntavrel::occt {

// The shape of a 2-D table and the table entity behind each of its sub-shapes.
//
// Everything lies on plane, the xy-plane at z = 0 (x and y the table's, normal +z). vertices and
// edges hold the shape made for table entity i (edges FORWARD along their curve's parameter, with
// their curve on the plane and their 3-D curve built from it); faces are one per connected region
// of each domain, FORWARD (domain on the left of a FORWARD edge), faceDomain their domain. Edges
// inside a domain and vertices isolated in it are INTERNAL in the face of their region; free ones
// lie loose in the compound shape beside the faces. entityOf maps every vertex and edge to its
// table index and every face to its index in faces (orientation ignored); vertices made for
// closed edges without a vertex are only in madeVertices.
struct TableShape2 {
    TopoDS_Compound shape;
    Handle(Geom_Plane) plane;
    std::vector<TopoDS_Vertex> vertices;
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Face> faces;
    std::vector<int> faceDomain;
    TopTools_DataMapOfShapeInteger entityOf;
    TopTools_MapOfShape madeVertices;
    // Per edge: Open CASCADE's parameter is curveScale x ours + curveShift.
    std::vector<double> curveScale;
    std::vector<double> curveShift;
};

// The shape of a checked table at the given scale (tolerances gtol x scale). Lines, circles,
// ellipses and B-splines take Geom2d_Line, Geom2d_Circle, Geom2d_Ellipse (its principal axes; the
// parameter shifted) and Geom2d_BSplineCurve, polylines the B-spline of degree 1 through their
// points at their parameters, as the 3-D bridge converts them; another curve throws
// "Unsupported_operation_on_this_type_of_object". A shape that BRepCheck_Analyzer refuses throws
// "Internal_error_geometry_decomposition" naming the face; check false skips that analysis (whose
// cost grows with the square of a face's edges) for callers that check what they change
// themselves. Open CASCADE failures as guarded.
TVTAVRELGEOM_API TableShape2 tableToShape2(const Part2Table& table, double scale, bool check = true);

// One input of shapeToTable2: a table and its shape, and for every sub-shape that an operation
// changed, its images in the result in the operation's order (Modified of its history).
struct ShapeInput2 {
    const Part2Table* table;
    const TableShape2* shape;
    std::function<std::vector<TopoDS_Shape>(const TopoDS_Shape&)> images = nullptr;
};

// The table of a planar shape on the xy-plane whose sub-shapes are sub-shapes of the inputs'
// shapes or their images: vertices and edges in the order (input, input entity, place among the
// images), then new ones in TopExp::MapShapes order. An image of an input edge on the input's
// Open CASCADE curve keeps its curve and sense (a fuse only splits edges), its interval read from
// the shape, its alternative values where the interval is the input's; any other edge takes a
// TavrelLine2, TavrelCircle2 (fillet arcs), TavrelEllipse2 or TavrelBSplineCurve2 (degree up to
// 3) of its curve, sense +1 (another curve throws "Unsupported_operation_on_this_type_of_object").
// A closed edge on a vertex made for it keeps no vertex. Labels come from the faces' origins:
// the (input, domain) pairs met are numbered 1, 2, ... in input and domain order, faces of no
// input after them; a face off a plane throws "Internal_geometry_error"; an edge side in a face takes its domain, an edge inside a face
// (INTERNAL) has it on both sides, a side in no face keeps its input edge's void (numbered as the
// domains, -1, -2, ...) and is 0 otherwise; a vertex on no edge is isolated with the domain of
// the face holding it, else its input's void or 0. The table is checked (checkTable).
// history, when given, receives one EntityHistory per input (0 vertices, 1 edges, 2 domains at
// index d - 1; edge signs +1 where the image runs the input's way, compared at its middle where
// it left the input's curve). origins, when given,
// receives per dimension (0 vertices, 1 edges, 2 domains from index 0) the (input, input entity)
// behind each entity, (-1, -1) for one of no input. shapes, when given, receives the vertex and
// edge sub-shapes behind each table vertex and edge.
TVTAVRELGEOM_API Part2Table shapeToTable2(const TopoDS_Shape& shape, const std::vector<ShapeInput2>& inputs,
                                          int type, double gtol,
                                          std::array<std::vector<std::pair<int, int>>, 3>* origins = nullptr,
                                          std::vector<EntityHistory>* history = nullptr,
                                          std::array<std::vector<TopoDS_Shape>, 2>* shapes = nullptr);

}  // namespace qntavrel::occt
