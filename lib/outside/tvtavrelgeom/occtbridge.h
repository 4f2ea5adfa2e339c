// The bridge between the kernel's 3-D table and Open CASCADE shapes. Private to the kernel: no
// public header includes it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <BRepCheck_Analyzer.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopTools_MapOfShape.hxx>
#include <gp_Pnt2d.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>

#include "exception.h"
#include "occtguard.h"
#include "tavrel3part.h"

namespace qntavrel::occt {

// A clamped Open CASCADE B-spline curve (Geom_BSplineCurve or Geom2d_BSplineCurve) from flat
// knots, rational when weights are given.
template <class BSpline, class Poles>
Handle(BSpline) clampedBSpline(int degree, const std::vector<double>& knots, const Poles& poles,
                               const std::vector<double>& weights) {
    std::vector<double> unique;
    std::vector<int> mults;
    for (double k : knots) {
        if (!unique.empty() && k == unique.back()) {
            ++mults.back();
        } else {
            unique.push_back(k);
            mults.push_back(1);
        }
    }
    TColStd_Array1OfReal k(1, static_cast<int>(unique.size()));
    TColStd_Array1OfInteger m(1, static_cast<int>(unique.size()));
    for (std::size_t i = 0; i < unique.size(); ++i) {
        k(static_cast<int>(i) + 1) = unique[i];
        m(static_cast<int>(i) + 1) = mults[i];
    }
    if (weights.empty()) return new BSpline(poles, k, m, degree);
    TColStd_Array1OfReal w(1, static_cast<int>(weights.size()));
    for (std::size_t i = 0; i < weights.size(); ++i) w(static_cast<int>(i) + 1) = weights[i];
    return new BSpline(poles, w, k, m, degree);
}

// The map of a face's parameters onto Open CASCADE's: exchanged (our u is Open CASCADE's v),
// v scaled (Open CASCADE's v is vScale x ours, after the exchange), or polar (a polar plane:
// (k v cos u, k v sin u) on the plane).
struct ParamMap {
    bool swap = false;
    double vScale = 1.0;
    double polarK = 0.0;
    gp_Pnt2d map(double u, double v) const;
    // Ours of Open CASCADE's; polar angles in [lo, lo + 2 pi).
    gp_Pnt2d unmap(const gp_Pnt2d& p, double lo = 0.0) const;
};

// The shape of a table and the table entity behind each of its sub-shapes.
//
// vertices, edges and faces hold the shape made for table entity i (faces as built, FORWARD on
// their surface; edges FORWARD along their curve's parameter); solids[d - 1] is domain d. The
// shape is a compound of the solids and the free entities. entityOf maps every vertex, edge and
// face (orientation ignored) to its table index; vertices made for closed edges without a vertex
// and the degenerated edges at collapsed sides of faces are not in it.
struct TableShape {
    TopoDS_Compound shape;
    std::vector<TopoDS_Vertex> vertices;
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Face> faces;
    std::vector<TopoDS_Solid> solids;
    TopTools_DataMapOfShapeInteger entityOf;
    // Vertices made for closed edges without one.
    TopTools_MapOfShape madeVertices;
    // Per edge: Open CASCADE's parameter over ours. Per face: the parameter map and +1 where
    // Open CASCADE's normal is ours (Su x Sv), -1 where it is the opposite.
    std::vector<double> curveScale;
    // The tolerances the conversion gave each vertex and edge (a vertex at least those of its edges).
    std::vector<double> vertexTol;
    std::vector<double> edgeTol;
    std::vector<ParamMap> paramMap;
    std::vector<int> normalSign;
};

// The names of the checks that a face, its wires or its edges failed in analyzer, each after a
// space ("" when none failed).
std::string refusedChecks(const BRepCheck_Analyzer& analyzer, const TopoDS_Face& face);

// The shape of a checked table at the given scale (tolerances gtol x scale at least). Manifolds
// that Open CASCADE cannot hold (mesh surfaces, curves of other kernels) throw
// "Unsupported_operation_on_this_type_of_object"; a shape that BRepCheck_Analyzer refuses
// throws "Internal_error_geometry_decomposition" naming the entity. Open CASCADE failures as
// guarded, with "Internal_error_geometry_decomposition".
TVTAVRELGEOM_API TableShape tableToShape(const Part3Table& table, double scale);

// What became of one input's entities, by dimension (0 vertices, 1 edges, 2 faces, 3 domains,
// domain d at index d - 1): for each entity its images as (result entity, sign), result domains
// by label, signs from the
// geometry (face normals and edge directions compared at a common point; vertices and domains
// +1); a removed entity has none.
using EntityHistory = std::array<std::vector<std::vector<std::pair<int, int>>>, 4>;

// One input of shapeToTable: a table and its shape, and for every sub-shape of the shape that an
// operation changed, its images in the result in the operation's order (Modified of its history).
struct ShapeInput {
    const Part3Table* table;
    const TableShape* shape;
    std::function<std::vector<TopoDS_Shape>(const TopoDS_Shape&)> images = nullptr;
};

// The table of a shape whose sub-shapes are sub-shapes of the inputs' shapes or their images:
// entities in the order (input, input entity, place among the images), then new ones in
// TopExp::MapShapes order. An image of one input entity on its manifold within the manifold's
// bounds keeps that manifold, sense and tolerance, its interval, box and vertex parameters read
// from the shape. An entity merged from several input entities, grown past its manifold's
// bounds or on other Open CASCADE geometry than its input's, where it lies on the first input
// entity's manifold, gets a manifold of that class over its extent (lines, circles, planes,
// cylinders along their axis; another class is kept where the entity lies within its bounds),
// its interval from the projection of its ends and middle, its box from projected boundary
// samples joined across a period, its vertex parameters by projection, with the seam and pole
// rules. Any other face on a plane gets a TavrelPlane over its extent, on a cylinder, sphere,
// cone or torus a TavrelCylinder, TavrelSphere, TavrelCone or TavrelTorus in the surface's frame
// over its box (boundary samples projected as above, the sense from the normals), any other edge
// on a line or circle a TavrelLine3 or TavrelCircle3, on another curve a TavrelOcctCurve3, any
// other face a TavrelOcctSurf (occt::wrapCurve, wrapSurface): over the surface itself where its
// B-spline form has its parameters, else (a surface of revolution, as sweeps make) over that form,
// the box, sense and vertex parameters found on it by projection as for the analytic classes (the
// pcurves of the shape made from such a table by projection too); the rest (a cone's face across its
// apex, a torus with R <= r) throws "Unsupported_operation_on_this_type_of_object". A face side
// inside a solid takes that solid's domain (domains numbered by their first face). The other
// sides face a finite void or the exterior: where the faces with such a side form one closed
// manifold shell per connected set and the sets do not face both inward and outward, a set
// whose free sides face inward bounds a void; otherwise the voids are the closed cells of all
// faces (BOPAlgo_MakerVolume without intersection) whose inner point lies in no solid
// (BRepClass3d_SolidClassifier), so that cells nested in a void face it too. Voids are
// numbered -1, -2, ... by their lowest face; with no solid,
// every label is 0. The table is checked (checkTable).
// history, when given, receives one EntityHistory per input. origins, when given, receives
// per dimension (0 vertices, 1 edges, 2 faces) the (input, input entity) behind each new
// entity, (-1, -1) for one of no input. shapes, when given, receives per dimension (0 vertices,
// 1 edges, 2 faces) the sub-shape behind each entity of the table.
TVTAVRELGEOM_API Part3Table shapeToTable(const TopoDS_Shape& shape, const std::vector<ShapeInput>& inputs, int type,
                                         double gtol, double scale,
                                         std::array<std::vector<std::pair<int, int>>, 3>* origins = nullptr,
                                         std::vector<EntityHistory>* history = nullptr,
                                         std::array<std::vector<TopoDS_Shape>, 3>* shapes = nullptr);

}  // namespace qntavrel::occt
